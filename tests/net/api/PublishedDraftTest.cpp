// A launch that finds the post composer's draft asks the platform for the reader's own latest
// posts, and the draft goes only when one of them was made after the draft was last saved and
// begins with its text: an older post that begins with it, a post that only holds it, or a
// draft the reader changed while the answer was on its way leave the draft as it is.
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
  // The reader's timeline as the platform answers it: one post of the text made then.
  void answerWithPost(const std::string& text, const std::string& createdAt) {
    const std::string reply = R"({"statuses":[{"id":3600000000000099,"created_at":")" + createdAt +
                              R"(","text":")" + text +
                              R"(","user":{"id":3100000001,"screen_name":"阅读者小周"}}]})";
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

TEST_F(PublishedDraftTest, OnlyAPostMadeSinceTheDraftThatBeginsWithItTakesTheDraft) {
  bindReader();
  struct Case {
    const char* name;
    const char* post;
    const char* createdAt;
    bool forgotten;
  } cases[] = {
      {"made since, beginning with it", "展会第一天，人很多", "Mon Jun 03 09:05:00 +0800 2013",
       true},
      {"made since, the draft alone", "展会第一天", "Mon Jun 03 09:01:00 +0800 2013", true},
      {"made before the draft", "展会第一天，人很多", "Mon Jun 03 07:00:00 +0800 2013", false},
      {"holding it but not beginning with it", "昨天：展会第一天", "Mon Jun 03 09:05:00 +0800 2013",
       false},
  };
  auto defaults = NSUserDefaults::standardUserDefaults();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    keepDraft("展会第一天");
    answerWithPost(c.post, c.createdAt);
    ASSERT_NO_FATAL_FAILURE(askAndWait());
    for (auto key : {kWriteTextKey, kWriteImageKey, kWriteTextTimeKey})
      EXPECT_EQ(defaults->objectForKey(key).isNil(), c.forgotten) << key;
  }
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
