// The shared texts that records keep: read from a reply without a copy, kept alive by the
// record after the reply is gone, and never changed behind a holder's back.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "Common/JXKit/NSString+JXKitDeserializing.h"
#include "model/RecordText.h"
#include "model/ZizaJsonStatusParser.h"

namespace {

TEST(RecordText, AStringValuesTextIsSharedAndANumberReadsAsItsDecimalText) {
  const Value reply = objectFromJSONString(R"({"s":"上海 徐汇区","n":1893458120,"z":null})");
  ASSERT_TRUE(reply.isDictionary());
  const Value& s = reply.dictionary()->objectRefForKey("s");
  const RecordText shared = RecordText::stringOf(s);
  EXPECT_EQ(shared, "上海 徐汇区");
  EXPECT_EQ(shared.data(), s.string().data()) << "the reply's bytes, not a copy";

  const Value& n = reply.dictionary()->objectRefForKey("n");
  EXPECT_TRUE(RecordText::stringOf(n).empty());
  EXPECT_EQ(RecordText::textOf(n), "1893458120");
  EXPECT_TRUE(RecordText::textOf(reply.dictionary()->objectRefForKey("z")).empty());
  EXPECT_TRUE(RecordText::textOf(Value()).empty());
}

TEST(RecordText, APartSharesTheWholeAndAStringIsCopied) {
  std::string source = "http://ww2.img.example/thumbnail/1.jpg";
  const RecordText whole(source);
  source.assign(source.size(), 'x');
  EXPECT_EQ(whole, "http://ww2.img.example/thumbnail/1.jpg") << "a later change of the string";

  const RecordText part = whole.substr(7, 15);
  EXPECT_EQ(part, "ww2.img.example");
  EXPECT_EQ(part.data(), whole.data() + 7);
  RecordText moved = RecordText(whole).substr(23);
  EXPECT_EQ(moved, "thumbnail/1.jpg");
  EXPECT_EQ(whole, "http://ww2.img.example/thumbnail/1.jpg") << "a part leaves the whole";

  const RecordText empty;
  EXPECT_TRUE(empty.empty());
  EXPECT_NE(empty.data(), nullptr);
  EXPECT_EQ("@" + whole.substr(0, 4) + ":", "@http:");
  EXPECT_EQ(empty, RecordText(""));
}

// Every text of the records below is shared with the reply, which the parser has dropped by
// the time it returns; the records alone keep the bytes (a memory checker sees a mistake).
TEST(RecordText, ARecordKeepsItsTextsAfterTheReplyAndItsCopiesAfterTheRecord) {
  const std::string reply =
      R"({"id":1,"text":"多晶硅价格回升 [来源：能源报] http://pic.example/2013/1.jpg ",)"
      R"("source":"<a href=\"http://app.example/u/1\" rel=\"nofollow\">行业资讯客户端</a>",)"
      R"("user":{"id":5,"location":"上海 徐汇区","description":"专注光伏",)"
      R"("profile_image_url":"http://tp1.img.example/5/50/1.jpg"},)"
      R"("retweeted_status":{"id":2,"text":"风电%ef%bc%8c同比增长",)"
      R"("thumbnail_pic":"http://ww2.img.example/thumbnail/2.jpg"}})";
  StatusPtr status = ZizaJsonStatusParser::parseToStatus(reply);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->source, "行业资讯客户端");
  ASSERT_TRUE(status->user);
  EXPECT_EQ(status->user->location, "上海 徐汇区");
  EXPECT_EQ(status->user->description, "专注光伏");
  EXPECT_EQ(status->user->profileImageUrl, "http://tp1.img.example/5/50/1.jpg");
  ASSERT_TRUE(status->retweetedStatus);
  const Status& repost = *status->retweetedStatus;
  EXPECT_EQ(repost.text, "风电，同比增长");
  EXPECT_EQ(repost.bmiddlePic, "http://ww2.img.example/bmiddle/2.jpg");
  EXPECT_EQ(repost.originalPic, "http://ww2.img.example/large/2.jpg");

  const RecordText text = status->text;
  const RecordText location = status->user->location;
  status.reset();
  EXPECT_EQ(text, "多晶硅价格回升 [来源：能源报] http://pic.example/2013/1.jpg ");
  EXPECT_EQ(location, "上海 徐汇区");
}

TEST(RecordText, ARepostPictureLeavesTheTextAndTheLargerPicturesShareIt) {
  StatusPtr status = ZizaJsonStatusParser::parseToStatus(
      R"({"id":1,"text":"多晶硅价格回升 [来源：能源报] http://pic.example/2013/1.jpg "})");
  ASSERT_TRUE(status);
  EXPECT_EQ(status->text, "多晶硅价格回升 [来源：能源报]");
  EXPECT_EQ(status->thumbnailPic, "http://pic.example/2013/1.jpg");
  EXPECT_EQ(status->bmiddlePic, status->thumbnailPic);
  EXPECT_EQ(status->originalPic, status->thumbnailPic);
  EXPECT_EQ(status->bmiddlePic.data(), status->thumbnailPic.data()) << "one copy for all three";
}

// Records read from a reply the parser read itself lie in the reply's memory with their texts;
// they keep it, after the page and after one another, wherever they are let go.
TEST(RecordText, APagesRecordsKeepTheReplyOnAnyThread) {
  std::string reply = R"({"statuses":[)";
  for (int i = 0; i < 50; ++i) {
    if (i) reply += ",";
    reply += R"({"id":)" + std::to_string(i) +
             R"(,"text":"多晶硅&yuan;16.5万%ef%bc%8c","user":{"id":)" + std::to_string(i) +
             R"(,"description":"a<br />b","location":"上海"},"retweeted_status":{"id":1,)"
             R"("text":"风电","thumbnail_pic":"http://ww2.img.example/thumbnail/)" +
             std::to_string(i) + R"(.jpg"}})";
  }
  reply += "]}";
  auto page = ZizaJsonStatusParser::parseDicToStatusesInfo(reply);
  ASSERT_TRUE(page && page->statuses);
  ASSERT_EQ(page->statuses->size(), 50u);
  StatusPtr kept = (*page->statuses)[7];
  UserPtr user = (*page->statuses)[9]->user;
  const RecordText picture = (*page->statuses)[11]->retweetedStatus->originalPic;
  page.reset();
  reply.assign(reply.size(), 'x');
  EXPECT_EQ(kept->text, "多晶硅¥16.5万，");
  EXPECT_EQ(kept->retweetedStatus->bmiddlePic, "http://ww2.img.example/bmiddle/7.jpg");
  std::thread([&] { kept.reset(); }).join();
  EXPECT_EQ(user->description, "ab");
  EXPECT_EQ(user->location, "上海");
  std::thread([&] { user.reset(); }).join();
  EXPECT_EQ(picture, "http://ww2.img.example/large/11.jpg");
}

// A record in a reply's memory holds the texts it takes from there without counting them: one
// moved or swapped out of it is counted like a copy, and keeps its bytes after the record, the
// reply and the reading of another reply into the same memory.
TEST(RecordText, ATextMovedOrSwappedOutOfARecordKeepsItsBytes) {
  const auto read = [](const std::string& word) {
    auto page = ZizaJsonStatusParser::parseDicToStatusesInfo(
        R"({"statuses":[{"id":1,"text":")" + word + R"(%ef%bc%8c","source":")" + word +
        R"(","user":{"id":2,"location":")" + word + R"("}}]})");
    return page && page->statuses && page->statuses->size() == 1 ? page->statuses->front()
                                                                 : nullptr;
  };
  // The memory of replies let go serves the next ones read on this thread.
  const auto readOthers = [&] {
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(read(std::string(40, 'x')));
  };
  StatusPtr a = read("多晶硅价格回升"), b = read("风电新增并网容量");
  ASSERT_TRUE(a && b && a->user && b->user);
  std::swap(a->text, b->text);
  RecordText source = std::move(a->source);
  RecordText location;
  location = std::move(b->user->location);
  b.reset();
  readOthers();
  EXPECT_EQ(a->text, "风电新增并网容量，");
  a.reset();
  readOthers();
  EXPECT_EQ(source, "多晶硅价格回升");
  EXPECT_EQ(location, "风电新增并网容量");
}

// A record read from a dictionary of another kind makes its texts on the heap, all in one
// block, which its texts keep.
TEST(RecordText, TheTextsARecordMakesShareOneBlock) {
  const Value parsed = objectFromJSONString(
      R"({"id":1,"text":"风电%ef%bc%8c同比增长&yuan;","thumbnail_pic":"http://a.example/thumbnail/2.jpg",)"
      R"("user":{"id":5,"description":"a\r\nb"}})");
  ASSERT_TRUE(parsed.isDictionary());
  StatusPtr status = ZizaJsonStatusParser::dicToStatus(*parsed.dictionary()->mutableCopy());
  ASSERT_TRUE(status);
  const RecordText text = status->text, bmiddle = status->bmiddlePic,
                   original = status->originalPic;
  EXPECT_EQ(text, "风电，同比增长¥");
  EXPECT_EQ(bmiddle, "http://a.example/bmiddle/2.jpg");
  EXPECT_EQ(original, "http://a.example/large/2.jpg");
  EXPECT_LT(text.data(), bmiddle.data());
  EXPECT_LT(bmiddle.data(), original.data());
  EXPECT_LT(original.data() - text.data(), 512) << "one block";
  EXPECT_EQ(status->user->description, "ab");
  status.reset();
  EXPECT_EQ(text, "风电，同比增长¥");
  EXPECT_EQ(original, "http://a.example/large/2.jpg");
}

}  // namespace
