// A launch that finds the post composer's draft asks the platform for the reader's own latest
// posts, and the draft goes only when one of them is what the composer sent from it: its text as
// sent (the draft itself, or after a topic composer's "#topic# "), made once the draft was saved
// (a few seconds' difference of clocks allowed); its picture goes only when that post has one.
// An earlier post, one that only begins with the draft, or a draft the reader changed while the
// answer was on its way leave the draft as it is.
#include <gtest/gtest.h>

#include <string>

#include "Foundation/NSUserDefaults.h"
#include "core/StoredKeys.h"
#include "net/api/PlatformTestSupport.h"

namespace {

using platformtest::kReader;

// "Mon Jun 03 09:00:00 +0800 2013": when the draft was last saved.
constexpr double kDraftSaved = 1370221200;

class PublishedDraftTest : public platformtest::PlatformTest {
 protected:
  static void keepDraft(const std::string& text) {
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(Value(text), kWriteTextKey);
    defaults->setObject(Value::data("jpeg"), kWriteImageKey);
    defaults->setObject(Value(kDraftSaved), kWriteTextTimeKey);
  }
  // The reader's timeline as the platform answers it: one post of the text made then, with a
  // picture or without.
  void answerWithPost(const std::string& text, const std::string& createdAt, bool picture = false) {
    const std::string pictures =
        picture ? R"("thumbnail_pic":"http://pic.zept.example/thumbnail/a.jpg",)"
                  R"("original_pic":"http://pic.zept.example/large/a.jpg",)"
                : "";
    const std::string reply = R"({"statuses":[{"id":3600000000000099,"created_at":")" + createdAt +
                              R"(","text":")" + text + R"(",)" + pictures +
                              R"("user":{"id":3100000001,"screen_name":"阅读者小周"}}]})";
    platform->clearScripts();
    platform->script("/2/statuses/user_timeline.json",
                     zept::server::EndpointScript::replyWith(reply));
  }
  // Asks, and waits for the platform's answer to have been taken.
  void askAndWait() {
    const size_t asked = platform->requests("/2/statuses/user_timeline.json").size();
    net->forgetPublishedDraft();
    ASSERT_TRUE(waitFor(
        [&] { return platform->requests("/2/statuses/user_timeline.json").size() == asked + 1; }));
    waitFor([] { return false; }, 0.3);
  }
};

TEST_F(PublishedDraftTest, OnlyThePostSentFromTheDraftTakesIt) {
  bindReader();
  struct Case {
    const char* name;
    const char* post;
    const char* createdAt;
    bool picture;           // the post has one
    bool textForgotten;     // the draft's text and its time
    bool pictureForgotten;  // the draft's picture
  } cases[] = {
      {"the draft as sent, with its picture", "展会第一天", "Mon Jun 03 09:00:03 +0800 2013", true,
       true, true},
      {"sent from a topic's composer", "#展会# 展会第一天", "Mon Jun 03 09:00:02 +0800 2013", true,
       true, true},
      {"sent without a picture", "展会第一天", "Mon Jun 03 09:00:02 +0800 2013", false, true,
       false},
      {"made a few seconds before, as clocks differ", "展会第一天",
       "Mon Jun 03 08:59:57 +0800 2013", true, true, true},
      {"made a minute before the draft", "展会第一天", "Mon Jun 03 08:59:00 +0800 2013", true,
       false, false},
      {"made since, beginning with it", "展会第一天，人很多", "Mon Jun 03 09:05:00 +0800 2013",
       true, false, false},
      {"made since, holding it after a text", "昨天：展会第一天", "Mon Jun 03 09:05:00 +0800 2013",
       true, false, false},
      {"made since, after a mark that is no topic's", "#展会#展会第一天",
       "Mon Jun 03 09:05:00 +0800 2013", true, false, false},
  };
  auto defaults = NSUserDefaults::standardUserDefaults();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    keepDraft("展会第一天");
    answerWithPost(c.post, c.createdAt, c.picture);
    ASSERT_NO_FATAL_FAILURE(askAndWait());
    for (auto key : {kWriteTextKey, kWriteTextTimeKey})
      EXPECT_EQ(defaults->objectForKey(key).isNil(), c.textForgotten) << key;
    EXPECT_EQ(defaults->objectForKey(kWriteImageKey).isNil(), c.pictureForgotten);
  }
}

// A one-character draft is no beginning of every post that starts with that character.
TEST_F(PublishedDraftTest, AShortDraftStaysWhateverThePostsBeginWith) {
  bindReader();
  keepDraft("好");
  answerWithPost("好消息：展会延期", "Mon Jun 03 09:00:30 +0800 2013");
  ASSERT_NO_FATAL_FAILURE(askAndWait());
  EXPECT_EQ(NSUserDefaults::standardUserDefaults()->stringForKey(kWriteTextKey), "好");
}

TEST_F(PublishedDraftTest, ADraftChangedWhileThePlatformAnswersStays) {
  bindReader();
  keepDraft("展会第一天");
  answerWithPost("展会第一天，人很多", "Mon Jun 03 09:05:00 +0800 2013");
  const size_t asked = platform->requests("/2/statuses/user_timeline.json").size();
  net->forgetPublishedDraft();
  NSUserDefaults::standardUserDefaults()->setObject(Value("展会第一天，明天再来"), kWriteTextKey);
  ASSERT_TRUE(waitFor(
      [&] { return platform->requests("/2/statuses/user_timeline.json").size() == asked + 1; }));
  waitFor([] { return false; }, 0.3);
  EXPECT_EQ(NSUserDefaults::standardUserDefaults()->stringForKey(kWriteTextKey),
            "展会第一天，明天再来");
}

TEST_F(PublishedDraftTest, NothingIsAskedWithoutABoundAccountOrADraftTime) {
  keepDraft("展会第一天");
  net->forgetPublishedDraft();
  bindReader();
  NSUserDefaults::standardUserDefaults()->removeObjectForKey(kWriteTextTimeKey);
  net->forgetPublishedDraft();
  waitFor([] { return false; }, 0.5);
  EXPECT_TRUE(platform->requests("/2/statuses/user_timeline.json").empty());
  EXPECT_EQ(NSUserDefaults::standardUserDefaults()->stringForKey(kWriteTextKey), "展会第一天");
}

}  // namespace
