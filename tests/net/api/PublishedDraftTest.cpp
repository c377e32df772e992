// A launch that finds drafts of posts asks the platform for the reader's own latest posts, and
// a draft goes only when one of them is what its composer sent from it: the post composer's text
// as sent (the draft itself, or after a topic composer's "#topic# "), a seminar composer's as it
// sends it, made once the draft was written as it is.  A draft saved as it was sent allows a few
// seconds' difference of clocks; one saved while the reader typed or left was never sent, and
// only a post made since takes it.  A repost of the same words is no post of the draft; the
// post's picture takes the draft's only when it has one.  An earlier post, one that only begins
// with the draft, or a draft the reader changed while the answer was on its way leave the draft
// as it is.
#include <gtest/gtest.h>

#include <string>

#include "Foundation/NSUserDefaults.h"
#include "core/NSConfig.h"
#include "core/SeminarDrafts.h"
#include "core/StoredKeys.h"
#include "net/api/PlatformTestSupport.h"

namespace {

using platformtest::kReader;

// "Mon Jun 03 09:00:00 +0800 2013": when the draft was last saved.
constexpr double kDraftSaved = 1370221200;

class PublishedDraftTest : public platformtest::PlatformTest {
 protected:
  // The post composer's draft, saved as it was sent, or (sent false) while the reader typed.
  static void keepDraft(const std::string& text, bool sent = true, double saved = kDraftSaved) {
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(Value(text), kWriteTextKey);
    defaults->setObject(Value::data("jpeg"), kWriteImageKey);
    defaults->setObject(Value(saved), kWriteTextTimeKey);
    if (sent)
      defaults->setObject(Value(saved), kWriteTextSentTimeKey);
    else
      defaults->removeObjectForKey(kWriteTextSentTimeKey);
  }
  // The reader's timeline as the platform answers it: one post of the text made then, with a
  // picture or without, reposting another's or not.
  void answerWithPost(const std::string& text, const std::string& createdAt, bool picture = false,
                      bool repost = false) {
    const std::string pictures =
        picture ? R"("thumbnail_pic":"http://pic.zept.example/thumbnail/a.jpg",)"
                  R"("original_pic":"http://pic.zept.example/large/a.jpg",)"
                : "";
    const std::string reposted =
        repost ? R"("retweeted_status":{"id":3600000000000001,"created_at":")" + createdAt +
                     R"(","text":"原帖","user":{"id":3100000002,"screen_name":"行业编辑部"}},)"
               : "";
    const std::string reply = R"({"statuses":[{"id":3600000000000099,"created_at":")" + createdAt +
                              R"(","text":")" + text + R"(",)" + pictures + reposted +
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
    bool textForgotten;     // the draft's text and its times
    bool pictureForgotten;  // the draft's picture
    bool repost = false;    // the post reposts another's
    bool savedAsSent = true;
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
      {"a repost of another's post in the same words", "展会第一天",
       "Mon Jun 03 09:00:03 +0800 2013", false, false, false, true},
      // Saved while the reader typed, never sent: only a post made since is it.
      {"typed: made a few seconds before", "展会第一天", "Mon Jun 03 08:59:57 +0800 2013", true,
       false, false, false, false},
      {"typed: made in the second it was saved", "展会第一天", "Mon Jun 03 09:00:00 +0800 2013",
       true, true, true, false, false},
      {"typed: sent since, with the storage refusing the send's save", "展会第一天",
       "Mon Jun 03 09:03:00 +0800 2013", true, true, true, false, false},
      {"typed: a repost made since in the same words", "展会第一天",
       "Mon Jun 03 09:03:00 +0800 2013", false, false, false, true, false},
  };
  auto defaults = NSUserDefaults::standardUserDefaults();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    keepDraft("展会第一天", c.savedAsSent);
    answerWithPost(c.post, c.createdAt, c.picture, c.repost);
    ASSERT_NO_FATAL_FAILURE(askAndWait());
    for (auto key : {kWriteTextKey, kWriteTextTimeKey, kWriteTextSentTimeKey})
      EXPECT_EQ(defaults->objectForKey(key).isNil(),
                c.textForgotten || (key == kWriteTextSentTimeKey && !c.savedAsSent))
          << key;
    EXPECT_EQ(defaults->objectForKey(kWriteImageKey).isNil(), c.pictureForgotten);
  }
}

// The seminars' drafts go out as the reader's posts too: the write screen's question to a host
// as it is kept, the question tab's after its prefix and the host chosen.  Each goes when a post
// of it was made since it was written, and the content server lists that post under the draft's
// seminar (the same words asked on another seminar are no send of it); no other draft goes with
// it.
TEST_F(PublishedDraftTest, ASeminarDraftGoesWhenItsPostWasMadeSinceItWasWritten) {
  // The content server's client, registered, as the app has it from its start: it asks which
  // seminar a post is of.
  NSUserDefaults::standardUserDefaults()->setObject(Value(key), kRegisterClientKey);
  bindReader();
  const std::string question = "#在线研讨会#提问：@童品渠道研究 会后有回放吗";
  struct Case {
    const char* name;
    std::string key;
    std::string draft;
    const char* posted;
    const char* createdAt;
    bool forgotten;
    bool listedUnderItsSeminar = true;  // the post, by the content server
  } cases[] = {
      {"a question to a host, posted since", "write_seminar_id_is_1_ask_2010000005", question,
       "#在线研讨会#提问：@童品渠道研究 会后有回放吗", "Mon Jun 03 09:01:00 +0800 2013", true},
      {"a question to a host, posted before", "write_seminar_id_is_1_ask_2010000005", question,
       "#在线研讨会#提问：@童品渠道研究 会后有回放吗", "Mon Jun 03 08:59:58 +0800 2013", false},
      {"the question tab's, posted since", "write_seminar_id_is_1", " 会后有回放吗",
       "#在线研讨会# 提问：@童品渠道研究 会后有回放吗", "Mon Jun 03 09:01:00 +0800 2013", true},
      {"the question tab's, another post ending alike", "write_seminar_id_is_1", " 会后有回放吗",
       "昨天有人问：会后有回放吗", "Mon Jun 03 09:01:00 +0800 2013", false},
      {"the question tab's, the same words asked on another seminar", "write_seminar_id_is_1",
       " 会后有回放吗", "#在线研讨会# 提问：@童品渠道研究 会后有回放吗",
       "Mon Jun 03 09:01:00 +0800 2013", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    keepDraft("展会第一天", false);
    NSConfig::setCacheValue(Value(c.draft), c.key);
    NSConfig::setCacheValue(Value(kDraftSaved), c.key, kSeminarDraftTimesStoreName);
    answerWithPost(c.posted, c.createdAt);
    // Seminar 1's newest posts, as the content server lists them.
    server.clearScripts();
    server.script("/Dialog/GetDialogPost.aspx",
                  zept::server::EndpointScript::replyWith(
                      std::string(R"({"ResultBoolean":true,"statuses":[{"Id":7,"c_event_Id":1,)") +
                      R"("c_ziza_blog_Id":)" +
                      (c.listedUnderItsSeminar ? "3600000000000099" : "3600000000000042") + "}]}"));
    const size_t listed = server.requests("/Dialog/GetDialogPost.aspx").size();
    ASSERT_NO_FATAL_FAILURE(askAndWait());
    // (asked only for a post of the draft's words)
    waitFor([&] { return server.requests("/Dialog/GetDialogPost.aspx").size() > listed; }, 2);
    waitFor([] { return false; }, 0.3);
    EXPECT_EQ(SeminarDrafts::text(c.key), c.forgotten ? "" : c.draft);
    EXPECT_EQ(SeminarDrafts::changedAt(c.key).has_value(), !c.forgotten);
    EXPECT_EQ(NSUserDefaults::standardUserDefaults()->stringForKey(kWriteTextKey), "展会第一天");
    SeminarDrafts::keep(c.key, "");
  }
  // One kept by an earlier version, with no time, asks nothing and stays.
  NSUserDefaults::standardUserDefaults()->removeObjectForKey(kWriteTextKey);
  NSConfig::setCacheValue(Value(question), "write_seminar_id_is_1_ask_2010000005");
  const size_t asked = platform->requests("/2/statuses/user_timeline.json").size();
  net->forgetPublishedDraft();
  waitFor([] { return false; }, 0.5);
  EXPECT_EQ(platform->requests("/2/statuses/user_timeline.json").size(), asked);
  EXPECT_EQ(SeminarDrafts::text("write_seminar_id_is_1_ask_2010000005"), question);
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
