// The content-server client's own reply handlers: what comments, reposts, shares, product
// feedback, seminar posts and location reports post on the bus and show in the status bar;
// the channel lists of the wizard and of the server reaching the channel catalogue (the full
// list and finished channel pictures on worker threads); the banner list stored with its
// pictures; follow prompts; the parser's text cleaning and the tracked advert links.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "Foundation/NSBundle.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSString.h"
#include "Foundation/NSThread.h"
#include "Foundation/NSURL.h"
#include "UIKit/UIAlertView.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIImage.h"
#include "core/CommentDrafts.h"
#include "core/StoredKeys.h"
#include "core/UIFilePath.h"
#include "model/ChannelCatalogueFixture.h"
#include "model/ChannelItem.h"
#include "model/NSAdInfo.h"
#include "model/NSChannelAdDB.h"
#include "net/api/ApplicationHelper.h"
#include "net/api/NSHxHttpRequest.h"
#include "net/api/ServerResult.h"
#include "net/api/WriteTestSupport.h"
#include "net/http/HXHTTPRequest.h"
#include "uilib/core/NSData+ULCategory.h"

namespace {

using namespace writetest;
using zept::server::EndpointScript;
using Events = std::vector<std::string>;

// The file the all-channels reply is staged into, in the documents folder; the staging test reads
// entries from it and deletes it through unstage to start over.
std::string stagedCataloguePath() {
  return stringByAppendingPathComponent(NSDocumentDirectory(), kStagedChannelItemsFileName);
}

// Whether an all-channels list is staged ("channelNews" "1").
bool allChannelsStaged() {
  // Used directly as a waitFor predicate. Any stored value other than "1" counts as not staged,
  // including the "0" that unstage writes.
  return NSConfig::readCacheValueWithKey(kChannelNewsKey, kChannelConfigStoreName) == Value("1");
}

// Resets both signs of a staging, the flag and the file. After this, a later allChannelsStaged or
// fileExistsAtPath check can only pass through what the next callback writes.
void unstage() {
  NSConfig::setCacheValue(Value("0"), kChannelNewsKey, kChannelConfigStoreName);
  NSFileManager::defaultManager().removeItemAtPath(stagedCataloguePath());
}

// The dictionary of channel pictures still awaited, keyed "channel:kind:md5" as the picture test
// writes them; an entry is taken out once its downloaded file is accepted.
Value pendingPictureDownloads() {
  return NSConfig::readDicWrithKey(kChannelMd5NewKey, kChannelConfigStoreName);
}

// Two channels, 101 and 104, used as the reply body by the staging, setup and profile tests.
// Channel 105 is not in it, which lets the staging test tell a second staging apart from the
// first.
constexpr const char* kChannelList =
    R"([{"ID":101,"Name":"行业要闻","TemplateId":"EditorSuggestion"},)"
    R"({"ID":104,"Name":"渠道零售","TemplateId":"EditorSuggestion"}])";

// A post of no case, with a draft of its own.
constexpr int64_t kOtherPost = 3589120000077777;

// WriteTest supplies the bus, the scripted server, the sender and the wait helpers. SetUp
// subscribes to the four notifications these tests later read with bus.messages.
class ReplyHandlersTest : public WriteTest {
 protected:
  void SetUp() override {
    WriteTest::SetUp();
    bus.observe(kCommentResult);
    bus.observe(kSeminarSendData);
    bus.observe(kChannelRefresh);
    bus.observe(kNewChannelsAdded);
  }
  // Looks in the record of status bars shown so far for an exact match of the event text, such as
  // "ok:评论成功!".
  bool barShowed(const std::string& event) const {
    auto bar = ShownFeedback::shownStatusBars();
    return std::find(bar.begin(), bar.end(), event) != bar.end();
  }
  // Reads from the default store, not from "channel_config", and turns the value into text with
  // description, so callers compare with strings like "1" or "".
  static std::string cacheValue(std::string_view key) {
    return NSConfig::readCacheValueWithKey(key).description();
  }
};

// Table-driven. Each case keeps a draft for its own post and one for kOtherPost, sends the request
// and waits for the server's answer. It then checks what "comment_result" carried, the status bar,
// and which drafts remain.
TEST_F(ReplyHandlersTest, CommentsRepostsAndProductFeedbackReportOnTheBusAndInTheStatusBar) {
  struct Case {
    const char* name;
    RequestType type;
    Value data;
    // What "comment_result" carries afterwards ("type" or "type:data", several joined by ",");
    // "" for nothing.
    std::string result;
    // The status-bar event that tells the reader the outcome; "" when none is due.
    std::string bar;
    // Whether the draft of the post that went out, which is the text sent, is forgotten.
    bool clearsDraft;
  };
  const std::vector<Case> cases = {
      {"comment", RequestType::CommentStatus, strings({kCommentedStatus, "数据很扎实"}), "32",
       "ok:评论成功!", true},
      {"reply to a comment", RequestType::ReplyToComment,
       strings({kFirstComment, kCommentedStatus, "同意楼上"}), "32", "ok:评论成功!", true},
      {"comment on a deleted status", RequestType::CommentStatus, strings({kGoneStatus, "还在吗"}),
       "", "message:该微博已被作者删除", false},
      {"reply to a comment of another status", RequestType::ReplyToComment,
       strings({kFirstComment, "3589120000010001", "答非所问"}), "", "message:评论失败!", false},
      {"repost with comment", RequestType::RepostStatus,
       strings({kCommentedStatus, "推荐阅读", "1"}), "31", "", true},
      {"repost", RequestType::RepostStatus, strings({kCommentedStatus, "", "0"}), "11", "", true},
      {"repost with comment of a deleted status", RequestType::RepostStatus,
       strings({kGoneStatus, "推荐阅读", "1"}), "", "message:该微博已被作者删除", false},
      {"repost of a deleted status", RequestType::RepostStatus, strings({kGoneStatus, "", "0"}), "",
       "", false},
      {"seminar comment", RequestType::SeminarComment,
       strings({kCommentedStatus, "同问", "3", "1"}), "31", "", true},
      {"seminar repost", RequestType::SeminarRepost,
       strings({kCommentedStatus, "转给同行", "3", "1", "0"}), "11", "", true},
      // A seminar comment answers 31 too: the repost is told first, then its comment.
      {"seminar repost with comment", RequestType::SeminarRepost,
       strings({kCommentedStatus, "转给同行", "3", "1", "1"}), "11,31", "", true},
      {"product feedback", RequestType::ProductFeedback, strings({"好用", kProduct}), "117", "",
       false},
      {"feedback on no product", RequestType::ProductFeedback, strings({"好用", "1"}), "117", "",
       false},
      {"share an article", RequestType::ShareArticleToPlatform,
       strings({"9", "奶粉新政解读", "http://t.ziza.example/Mb7kQ2"}), "", "ok:分享成功 ！", false},
      {"share nothing", RequestType::ShareArticleToPlatform, strings({"9", "奶粉新政解读", ""}), "",
       "message:分享失败 ！", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bus.clear();
    // The post's draft is the text sent; another post's draft is another text.
    const bool reply = c.type == RequestType::ReplyToComment;
    // A reply's data starts with the comment id, so its post id and text sit at indices 1 and 2;
    // every other type uses 0 and 1. For "product feedback", strtoll("好用") gives 0 and the "text"
    // is the product id. For "share an article" the post is 9 and the text is the title.
    const int64_t postId = std::strtoll(textOf(c.data[reply ? 1 : 0]).c_str(), nullptr, 10);
    const std::string sent = textOf(c.data[reply ? 2 : 1]);
    CommentDrafts::keep(postId, {sent, "0"});
    CommentDrafts::keep(kOtherPost, {"另一条的草稿", "0"});
    // Only this case's requests are kept, so the wait below is for this request. A status other
    // than 0 on the last request means the server has answered it.
    server.clearRequests();
    post(c.type, c.data);
    ASSERT_TRUE(waitFor([&] {
      auto seen = server.requests();
      return !seen.empty() && seen.back().status != 0;
    }));
    if (!c.result.empty()) {
      ASSERT_TRUE(waitFor([&] { return !bus.messages(kCommentResult).empty(); }));
      std::string expected = c.result;
      // For "32" the message is "32:" followed by the comment JSON, hence substr(3); only one
      // message may arrive, and its text must be the text sent.
      if (expected == "32") {
        // The comment as the server made it.
        auto messages = bus.messages(kCommentResult);
        ASSERT_EQ(messages.size(), 1u);
        Value comment = objectFromJSONString(messages[0].substr(3));
        EXPECT_EQ(comment["text"], c.data[c.type == RequestType::ReplyToComment ? 2 : 1]);
        EXPECT_NE(comment["id"].longLongValue(), 0);
      } else {
        Events all;
        // Splits the expected result on commas. For "11,31" (size 5): from 0, to 2 gives "11";
        // from 3, to is clamped to 5 and gives "31"; from 6 ends the loop. A result without a
        // comma gives one entry.
        for (size_t from = 0, to; from <= expected.size(); from = to + 1) {
          to = std::min(expected.find(',', from), expected.size());
          all.push_back(expected.substr(from, to - from));
        }
        // Waits for at least as many messages as expected, then compares exactly, so an extra
        // message or a different order fails.
        ASSERT_TRUE(waitFor([&] { return bus.messages(kCommentResult).size() >= all.size(); }));
        EXPECT_EQ(bus.messages(kCommentResult), all);
      }
    }
    if (!c.bar.empty()) {
      EXPECT_TRUE(waitFor([&] { return barShowed(c.bar); }))
          << ::testing::PrintToString(ShownFeedback::shownStatusBars());
    }
    // A predicate that never holds turns waitFor into a plain 0.1 s pause, leaving time for a late
    // message before the "nothing posted" check.
    waitFor([] { return false; }, 0.1);
    if (c.result.empty()) {
      EXPECT_TRUE(bus.messages(kCommentResult).empty());
    }
    // The draft should survive only when it is not cleared, has text and has a nonzero post. For
    // example, "repost" sent "" and expects no draft. "feedback on no product" parsed post 0 and
    // expects none. "share an article" (post 9, not cleared) expects its draft kept.
    EXPECT_EQ(CommentDrafts::of(postId).has_value(),
              !c.clearsDraft && !sent.empty() && postId != 0);
    // The other post's draft must survive every case, whatever the outcome.
    ASSERT_TRUE(CommentDrafts::of(kOtherPost));
    EXPECT_EQ(CommentDrafts::of(kOtherPost)->text, "另一条的草稿");
    // Forgets this case's draft so the next case starts without it, then moves the test clock on
    // 1.5 s before that case.
    CommentDrafts::forget(postId);
    advance(1.5);
  }
}

// Seminar drafts are stored under the prefix plus the seminar id. Posting to seminar 99 answers
// "0" and keeps its draft. Posting to seminar 1 answers "1" and empties only draft1.
TEST_F(ReplyHandlersTest, ASeminarPostTellsTheWriteViewAndClearsOnlyItsSeminarsDraft) {
  const std::string draft1 = std::string(kSeminarDraftKeyPrefix) + "1";
  const std::string draft99 = std::string(kSeminarDraftKeyPrefix) + "99";
  NSConfig::setCacheValue(Value("会员积分怎么设计？"), draft1);
  NSConfig::setCacheValue(Value("没有这场研讨"), draft99);
  // The write view names the client's handler and no sender.
  auto send = [&](const char* text, const char* seminar) {
    bus.clear();
    // The weak_ptr is empty, so no sender is named; the answer must come through kSeminarSendData,
    // and sender->replies has to stay empty.
    postNotification(kGlobeRequest, strings({text, "1", seminar}), RequestType::SeminarPost,
                     sender->action("postDialogCallback:"), std::weak_ptr<NSObject>());
    EXPECT_TRUE(waitFor([&] { return !bus.messages(kSeminarSendData).empty(); }));
    return bus.messages(kSeminarSendData);
  };
  EXPECT_EQ(send("会员积分怎么设计？", "99"), Events{"0"});
  EXPECT_EQ(cacheValue(draft99), "没有这场研讨");
  EXPECT_EQ(send("会员积分怎么设计？", "1"), Events{"1"});
  EXPECT_EQ(cacheValue(draft1), "");
  EXPECT_EQ(cacheValue(draft99), "没有这场研讨");
  EXPECT_TRUE(sender->replies.empty());
  // The question is among the seminar's questions.
  Value posts = replyTo(RequestType::SeminarPosts, strings({"1", "1", "0", "1"}));
  EXPECT_EQ(posts["statuses"][0]["c_ziza_blogcontent"]["text"], Value("会员积分怎么设计？"));
}

TEST_F(ReplyHandlersTest, ALocationReplyRefreshesTheChannelOrMarksTheLocationRefused) {
  // A set location with state 0 lets the upload go out; the reply is posted as "113:" followed by
  // the reply JSON, and the state stays 0.
  NSGlobe::getEngine()->setCurLocation({116.4, 39.9});
  NSGlobe::getEngine()->setLocationState(0);
  post(RequestType::UploadLocation, Value());
  ASSERT_TRUE(waitFor([&] { return !bus.messages(kChannelRefresh).empty(); }));
  auto refresh = bus.messages(kChannelRefresh);
  ASSERT_EQ(refresh.size(), 1u);
  ASSERT_EQ(refresh[0].substr(0, 4), "113:");
  Value reply = objectFromJSONString(refresh[0].substr(4));
  EXPECT_EQ(reply["ResultObj"]["group_name"], Value("华北"));
  EXPECT_EQ(NSGlobe::getEngine()->locationState(), 0);

  struct Case {
    const char* name;
    RequestType type;
    std::string reply;
    int state;
  };
  // Each failed upload posts no refresh. A refusal or a body that is no JSON sets state 3 for
  // UploadLocation; the same refusal after UploadLocationAfterError leaves state 0.
  const std::vector<Case> refusals = {
      {"refused", RequestType::UploadLocation,
       R"({"ResultBoolean":false,"ResultCode":2,"ResultMsg":"无法定位"})", 3},
      {"no envelope", RequestType::UploadLocation, "<html>maintenance</html>", 3},
      {"refused again", RequestType::UploadLocationAfterError,
       R"({"ResultBoolean":false,"ResultCode":2,"ResultMsg":"无法定位"})", 0},
  };
  for (const Case& c : refusals) {
    SCOPED_TRACE(c.name);
    bus.clear();
    NSGlobe::getEngine()->setLocationState(0);
    // State reset to 0 and only this case's reply scripted, so the expected state can come only
    // from this reply.
    server.clearScripts();
    server.script("/Locate/UserGroup.aspx", EndpointScript::replyWith(c.reply));
    postAndWait(c.type, Value(), "/Locate/UserGroup.aspx");
    // Fixed pause so that a late refresh would still be caught by the check below.
    waitFor([] { return false; }, 0.2);
    EXPECT_TRUE(bus.messages(kChannelRefresh).empty());
    EXPECT_EQ(NSGlobe::getEngine()->locationState(), c.state);
  }
}

TEST_F(ReplyHandlersTest, TheFullChannelListIsStagedOnAWorkerThread) {
  // The temporary update date is expected in the default store once staging succeeds.
  NSConfig::setCacheTempValue(Value("2013-06-05 08:00:00"), kChannelUpdateDateKey);
  auto client = ClientRequest::create();
  client->getAllChannels();
  ASSERT_TRUE(waitFor(allChannelsStaged));
  EXPECT_EQ(cacheValue(kChannelUpdateDateKey), "2013-06-05 08:00:00");
  // The first staging comes from the server's own list, which contains 105. The second comes from
  // kChannelList, which does not, so 105 vanishing shows the file was rewritten.
  EXPECT_TRUE(channel_test::entryIn(stagedCataloguePath(), 105).isDictionary());

  // The staging takes the "channel_config" lock first.  Held by the main thread, it would not
  // stop a staging on the main thread (the lock is recursive); a worker waits for it.
  unstage();
  {
    // The callback returns while this thread holds the store lock. The flag stays unset for 100 ms
    // and is set only after the guard goes out of scope, which shows the staging runs on another
    // thread.
    std::lock_guard held(NSConfig::storeLock(kChannelConfigStoreName));
    client->getAllChannelsCallback(Value(kChannelList));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(allChannelsStaged());
  }
  ASSERT_TRUE(waitFor(allChannelsStaged));
  EXPECT_TRUE(channel_test::entryIn(stagedCataloguePath(), 104).isDictionary());
  EXPECT_FALSE(channel_test::entryIn(stagedCataloguePath(), 105).isDictionary());

  // A reply without channels stages nothing.
  unstage();
  // Both an empty list and the client's error JSON must leave the flag at "0" and no staged file.
  client->getAllChannelsCallback(Value("[]"));
  client->getAllChannelsCallback(Value(ClientRequest::getErrorJsonString()));
  waitFor([] { return false; }, 0.2);
  EXPECT_FALSE(allChannelsStaged());
  EXPECT_FALSE(NSFileManager::defaultManager().fileExistsAtPath(stagedCataloguePath()));
}

// The stored setup state and the reply decide the new state. "0" with channels gives "1" and
// applies the list. "0" with an empty list or a refusal gives "2". "2" with channels gives "1"
// without applying. "2" with a failure or no channels stays "2".
TEST_F(ReplyHandlersTest, TheSetupChoiceIsAcceptedOnlyForAReplyWithChannels) {
  const std::vector<int> before = channel_test::numbersOf(ChannelItem::getChannelList());
  // Precondition: 101 is not first yet, so finding 101 first later shows the chosen channels were
  // put in front.
  ASSERT_NE(before.front(), 101);
  struct Case {
    const char* name;
    const char* stored;
    std::string reply;
    const char* after;
    bool applied;
  };
  const std::vector<Case> cases = {
      {"channels", "0", kChannelList, "1", true},
      {"no channels", "0", "[]", "2", false},
      {"refused", "0", R"({"ResultBoolean":false,"ResultCode":1,"ResultMsg":"请选择您的行业"})",
       "2", false},
      // The choice sent again at start-up.
      {"resent, channels", "2", kChannelList, "1", false},
      {"resent, transport failure", "2", ClientRequest::getErrorJsonString(), "2", false},
      {"resent, no channels", "2", "[]", "2", false},
  };
  auto client = ClientRequest::create();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bus.clear();
    // Busy views and animation are started for every case; after advance(0.5) no busy box may be
    // left, whatever the reply was.
    createBusyViews();
    startBusyAnimation();
    NSConfig::setCacheValue(Value(c.stored), kUserSetupInfoKey);
    client->userSelectSetupCallBack(Value(c.reply));
    EXPECT_EQ(cacheValue(kUserSetupInfoKey), c.after);
    std::vector<int> numbers = channel_test::numbersOf(ChannelItem::getChannelList());
    if (c.applied) {
      // The bus records a notification without message text as "(no message)".
      EXPECT_EQ(bus.messages(kNewChannelsAdded), Events{"(no message)"});
      // The stored channels the server's choice did not mention stay after the chosen ones.
      ASSERT_EQ(numbers.size(), before.size() + 2);
      EXPECT_EQ(std::vector<int>(numbers.begin(), numbers.begin() + 2),
                (std::vector<int>{101, 104}));
      EXPECT_EQ(std::vector<int>(numbers.begin() + 2, numbers.end()), before);
    } else {
      EXPECT_TRUE(bus.messages(kNewChannelsAdded).empty());
    }
    advance(0.5);
    EXPECT_EQ(ShownFeedback::shownBusyBox(), "");
  }

  // The wizard's profile reply replaces the catalogue with the server's channels; the fixed
  // tiles and the channel editor's, which it does not list, stay after them.
  bus.clear();
  NSConfig::setCacheValue(Value("0"), kUserSetupInfoKey);
  // The profile callback returns whether it accepted the reply: false for an empty list, with
  // state and notifications untouched; true for channels, with state "1".
  EXPECT_FALSE(client->userSelectProfileCallBack(Value("[]")));
  EXPECT_EQ(cacheValue(kUserSetupInfoKey), "0");
  EXPECT_TRUE(bus.messages(kNewChannelsAdded).empty());
  EXPECT_TRUE(client->userSelectProfileCallBack(Value(kChannelList)));
  EXPECT_EQ(cacheValue(kUserSetupInfoKey), "1");
  EXPECT_EQ(channel_test::numbersOf(ChannelItem::getChannelList()),
            (std::vector<int>{101, 104, 1, 4, 5, 16}));
  auto added = bus.messages(kNewChannelsAdded);
  ASSERT_EQ(added.size(), 1u);
  // Unlike the setup reply's bare notification, this one carries "125:" followed by a payload.
  EXPECT_EQ(added[0].substr(0, 4), "125:");
}

TEST_F(ReplyHandlersTest, TheStartUpResendOfTheIndustryChoiceReachesTheClientsHandler) {
  // Snapshot of the catalogue file, compared at the end to show the accepted resend left the
  // channels alone.
  const std::string catalogue = channel_test::contents(ChannelItem::filePath());
  // The resend names no sender: the client takes the reply itself.
  NSConfig::setCacheValue(Value("2"), kUserSetupInfoKey);
  // The first resend is scripted to fail with HTTP 500 and must leave the state at "2"; the pause
  // gives the handler time to run before the check.
  server.script("/Profile/UserIndustrySectorSaveV2.aspx", EndpointScript::failWith(500));
  postNotification(kGlobeRequest, strings({",母婴零售", ",企业管理者", ""}),
                   RequestType::SaveIndustryProfile);
  ASSERT_TRUE(server.waitForRequests("/Profile/UserIndustrySectorSaveV2.aspx", 1));
  waitFor([] { return false; }, 0.3);
  EXPECT_EQ(cacheValue(kUserSetupInfoKey), "2");

  // With the script cleared, the same resend is answered normally and the state turns "1".
  server.clearScripts();
  postNotification(kGlobeRequest, strings({",母婴零售", ",企业管理者", ""}),
                   RequestType::SaveIndustryProfile);
  ASSERT_TRUE(waitFor([&] { return cacheValue(kUserSetupInfoKey) == "1"; }));
  // Accepted without touching the channels.
  EXPECT_TRUE(bus.messages(kNewChannelsAdded).empty());
  EXPECT_EQ(channel_test::contents(ChannelItem::filePath()), catalogue);
}

TEST_F(ReplyHandlersTest, TheNewChannelsReplyReplacesTheDownloadedChannels) {
  auto client = ClientRequest::engine();
  ChannelItem::setImageDownloader(client);
  // Adds channel 103 to the last page and stores the catalogue, giving a downloaded channel for
  // the reply to replace. A failed ASSERT here leaves only the lambda.
  auto storeWithDownloaded = [] {
    auto pages = ChannelItem::channelItems().value_or(ChannelItemPages{});
    ASSERT_FALSE(pages.empty());
    pages.back().push_back(channel_test::channel(103));
    channel_test::storeCatalogue(pages);
  };
  // A reply that is no list only takes the downloaded channels away, and says so at once.
  for (const char* reply : {"<html>busy</html>", R"({"ResultBoolean":false})"}) {
    SCOPED_TRACE(reply);
    storeWithDownloaded();
    bus.clear();
    client->getNewChannelsCallback(Value(reply));
    EXPECT_EQ(bus.messages(kNewChannelsAdded), Events{"(no message)"});
    EXPECT_FALSE(ChannelItem::getChannelItemByChannelId(103));
  }

  // A list brings its channels, announced once their pictures are on disk.
  storeWithDownloaded();
  bus.clear();
  // The three picture URLs point at the test server's folder for channel 102, and the reply JSON
  // is built around them.
  const std::string img = server.url("/img/channel/102/");
  client->getNewChannelsCallback(
      Value(R"([{"ID":102,"Name":"进口食品","TemplateId":"EditorSuggestion",)"
            R"("Logo":")" +
            img + R"(icon@2x.png","Background":")" + img + R"(background@2x.png","NaviTitle":")" +
            img + R"(navigation@2x.png"}])"));
  // Nothing is announced when the callback returns. The announcement comes later, and by then 103
  // is replaced by 102 and the three picture files exist.
  EXPECT_TRUE(bus.messages(kNewChannelsAdded).empty());
  ASSERT_TRUE(waitFor([&] { return !bus.messages(kNewChannelsAdded).empty(); }));
  EXPECT_FALSE(ChannelItem::getChannelItemByChannelId(103));
  EXPECT_TRUE(ChannelItem::getChannelItemByChannelId(102));
  for (auto path :
       {UIFilePath::getNewChannelImageIcon(102), UIFilePath::getNewChannelImageBackground(102),
        UIFilePath::getNewChannelImageNavigation(102)})
    EXPECT_TRUE(NSFileManager::defaultManager().fileExistsAtPath(path)) << path;
}

TEST_F(ReplyHandlersTest, TheBannerListIsStoredAndItsMissingPicturesDownloaded) {
  NSConfig::setCacheTempValue(Value("2013-06-10 09:00:00"), kBannerListUpdateDataKey);
  ClientRequest::engine()->getBannerList();
  // The local file of a banner is found from its server URL; value_or("") gives an empty path when
  // there is none, and the wait below keeps failing.
  auto fileOf = [&](const std::string& name) {
    return UIFilePath::getImageWithPath(server.url("/img/banner/" + name)).value_or("");
  };
  const std::string summer = fileOf("banner_summer.jpg"), expo = fileOf("banner_expo.jpg");
  auto& files = NSFileManager::defaultManager();
  ASSERT_TRUE(
      waitFor([&] { return files.fileExistsAtPath(summer) && files.fileExistsAtPath(expo); }));
  EXPECT_TRUE(UIImage::imageWithContentsOfFile(summer));
  EXPECT_EQ(cacheValue(kBannerListUpdateDataKey), "2013-06-10 09:00:00");

  // The "list" table holds the banners as NSAdInfo items; ids are sorted because the table's order
  // is not checked.
  NSChannelAdDB table("list");
  std::vector<int64_t> ids;
  for (auto& item : table.queryItems()) {
    if (auto ad = std::dynamic_pointer_cast<NSAdInfo>(item)) ids.push_back(ad->adId);
  }
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<int64_t>{501, 502, 503}));

  // Pictures that are there are not fetched again; the list is updated in place.
  waitFor([] { return false; }, 0.2);
  size_t downloads = server.requests("/img/banner/banner_summer.jpg").size();
  EXPECT_EQ(downloads, 1u);
  ClientRequest::engine()->getBannerList();
  ASSERT_TRUE(server.waitForRequests("/AD/GetBannerList.aspx", 2));
  waitFor([] { return false; }, 0.3);
  EXPECT_EQ(server.requests("/img/banner/banner_summer.jpg").size(), downloads);
  EXPECT_EQ(table.count(), 3);
}

TEST_F(ReplyHandlersTest, AFinishedChannelPictureIsCheckedByTheCatalogueOffTheMainThread) {
  const std::string picture =
      channel_test::contents(NSBundle::mainBundle()->resourcePath() + "/iconID1@2x.png");
  // The upper-case MD5 of the bundled icon is the key suffix of both pending entries. The good
  // file has exactly those bytes; the bad file holds HTML.
  const std::string md5 = uppercaseString(md5Hash(picture));
  const std::string good = UIFilePath::getNewChannelImageIcon(101);
  const std::string bad = UIFilePath::getNewChannelImageNavigation(101);
  UIFilePath::makeSureFolderOf(good);
  ASSERT_TRUE(writeToFile(good, picture, true));
  ASSERT_TRUE(writeToFile(bad, "<html>busy</html>", true));
  auto pending = std::make_shared<NSMutableDictionary>();
  pending->setObject(Value("icon.png"), "101:0:" + md5);
  pending->setObject(Value("navigation.png"), "101:2:" + md5);
  NSConfig::setDicValue(Value(ValueDictionary(pending)), kChannelMd5NewKey,
                        kChannelConfigStoreName);
  // Builds a finished download as the catalogue names it: destination path, picture kind as tag,
  // channel 101 as mtag, and the expected MD5 in the local info. It is passed as the HXHTTPRequest
  // base pointer.
  auto finished = [&](const std::string& path, int kind) {
    auto request = NSHxHttpRequest::initRequestDNS("", nullptr, server.url("/pic/a.jpg"), 0);
    request->setDownloadDestinationPath(path);
    request->setTag(kind);
    request->setMtag(101);
    request->setLocalInfo(Value(makeArray({Value(md5)})));
    return Value(std::static_pointer_cast<HXHTTPRequest>(request));
  };

  // The download action the catalogue's downloads name.  The check takes the "channel_config"
  // lock, which the main thread holds meanwhile: a check on the main thread would go through.
  Selector handler = ClientRequest::engine()->replyHandlerNamed("imageAllFinish:");
  {
    // While this thread holds the lock, both calls return and the pending count is still 2 after
    // 100 ms, so the checks wait for the lock elsewhere.
    std::lock_guard held(NSConfig::storeLock(kChannelConfigStoreName));
    handler(finished(good, kChannelImageIcon));
    handler(finished(bad, kChannelImageNavigation));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(pendingPictureDownloads().count(), 2u);
  }
  // The picture of the announced MD5 is no longer pending; the page that is no picture is
  // deleted and stays pending.
  ASSERT_TRUE(waitFor([] { return pendingPictureDownloads().count() == 1; }));
  EXPECT_TRUE(pendingPictureDownloads()["101:2:" + md5].isString());
  EXPECT_TRUE(waitFor([&] { return !NSFileManager::defaultManager().fileExistsAtPath(bad); }));
  EXPECT_TRUE(NSFileManager::defaultManager().fileExistsAtPath(good));
}

TEST_F(ReplyHandlersTest, AFollowReplyAsksToFollowTheServicesAccountWhenTheReaderDoesNot) {
  auto client = ClientRequest::engine();
  // A reader already followed, a reply without a target, and a body that is no JSON all show no
  // alert.
  client->relationshipCallback(Value(R"({"target":{"followed_by":true}})"));
  client->relationshipCallback(Value(R"({"source":{}})"));
  client->relationshipCallback(Value("not json"));
  EXPECT_TRUE(UIAlertView::visibleAlerts().empty());

  // A target without followed_by prompts; pressing button 1 sends the follow request to the
  // server.
  client->relationshipCallback(Value(R"({"target":{"id":5}})"));
  auto alerts = UIAlertView::visibleAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0]->title(), "温馨提示");
  EXPECT_EQ(alerts[0]->message(), "是否关注" + apitest::localized("SourceSubject"));
  EXPECT_EQ(alerts[0]->buttonTitleAtIndex(1), "确定");
  alerts[0]->dismissWithClickedButtonIndex(1, false);
  EXPECT_TRUE(server.waitForRequests("/Accounts/AttentionI.aspx", 1));

  // A reply with an id shows the success prompt and "{}" shows the failure one. The second is
  // shown only after the first has had 2.05 s.
  client->attentionCallBack(Value(R"({"id":2010000004,"name":"hemiao"})"));
  client->attentionCallBack(Value("{}"));
  // The second prompt waits for the first.
  EXPECT_EQ(ShownFeedback::shownPrompt(), "添加关注成功");
  advance(2.05);
  EXPECT_EQ(ShownFeedback::shownPrompt(), "添加关注失败");
}

TEST_F(ReplyHandlersTest, TheParserEscapesItsSpecialPunctuation) {
  // Null and empty give "". Currency signs and bullets become entities. "^_^" spaced with U+2006
  // becomes "&smile;" with its outer spaces kept, while ordinary spaces leave the face unchanged.
  const std::vector<std::pair<Value, std::string>> cases = {
      {Value(), ""},
      {Value(""), ""},
      {Value("€5 £3 ¥8"), "&EUR$;5 &pound;3 &yuan;8"},
      {Value("•要点•"), "&dian;要点&dian;"},
      {Value("好\u2006^\u2006_\u2006^\u2006"), "好\u2006&smile;\u2006"},
      {Value("^ _ ^"), "^ _ ^"},
  };
  for (const auto& [text, escaped] : cases) {
    SCOPED_TRACE(text.description());
    EXPECT_EQ(ClientRequest::stringReplaceSpecialPunctuation(text), escaped);
  }
}

TEST_F(ReplyHandlersTest, AdvertLinksCarryTheKeyTheVersionAndTheAdvert) {
  auto ad = std::make_shared<NSAdInfo>();
  ad->adId = 601;
  ad->c_link_url = "http://ads.example/p";
  // The key comes from the fixture. Parameters follow in a fixed order: eid if not empty,
  // channelid, keys and std, the advert id, then source and ref_id when set.
  const std::string kv = "keys=" + key + "&std=2.0";
  // Empty source info and ids add no source parameters to the links below.
  NSGlobe::getEngine()->setSourceInfo("");
  NSGlobe::getEngine()->setSourceIds("");
  EXPECT_EQ(ClientRequest::addParameToUrl("http://x.example/a", ad, Value("101")),
            "http://x.example/a?channelid=101&" + kv + "&id=601");
  EXPECT_EQ(ClientRequest::getAdInfoUrl(ad), "http://ads.example/p?" + kv + "&id=601");
  EXPECT_EQ(ClientRequest::addAdParameToUrl(ad, Value("7"), Value("101")),
            "http://ads.example/p?eid=7&channelid=101&" + kv + "&id=601");
  EXPECT_EQ(ClientRequest::addAdParameToUrl(ad, Value(""), Value("101")),
            "http://ads.example/p?channelid=101&" + kv + "&id=601");
  // Given no advert, the link carries no id; an empty or null eid is left out.
  EXPECT_EQ(ClientRequest::addParameToUrl("http://x.example/a", Value("7"), Value("101")),
            "http://x.example/a?eid=7&channelid=101&" + kv);
  EXPECT_EQ(ClientRequest::addParameToUrl("http://x.example/a", Value(), Value("101")),
            "http://x.example/a?channelid=101&" + kv);
  NSGlobe::getEngine()->setSourceInfo("search");
  NSGlobe::getEngine()->setSourceIds("5");
  EXPECT_EQ(ClientRequest::addAdParameToUrl(ad, Value("7"), Value("101")),
            "http://ads.example/p?eid=7&channelid=101&" + kv + "&id=601&source=search&ref_id=5");
}

}  // namespace

// The activity count never goes below 0: more decreases than increases leave it at 0 with the
// indicator hidden, and the next request counts from there.
TEST_F(ReplyHandlersTest, MoreDecreasesThanIncreasesLeaveTheActivityCountAtZero) {
  auto application = UIApplication::sharedApplication();
  // Starting at zero makes the counts below absolute.
  ASSERT_EQ(ApplicationHelper::networkActivityCount(), 0);
  ApplicationHelper::increaseNetworkActivityIndicator();
  ApplicationHelper::increaseNetworkActivityIndicator();
  EXPECT_TRUE(application->isNetworkActivityIndicatorVisible());
  for (int i = 0; i < 3; ++i) ApplicationHelper::decreaseNetworkActivityIndicator();
  EXPECT_EQ(ApplicationHelper::networkActivityCount(), 0);
  EXPECT_FALSE(application->isNetworkActivityIndicatorVisible());
  ApplicationHelper::increaseNetworkActivityIndicator();
  EXPECT_EQ(ApplicationHelper::networkActivityCount(), 1);
  EXPECT_TRUE(application->isNetworkActivityIndicatorVisible());
  ApplicationHelper::decreaseNetworkActivityIndicator();
  // A single decrease from 1 hides the indicator again.
  EXPECT_FALSE(application->isNetworkActivityIndicatorVisible());
}
