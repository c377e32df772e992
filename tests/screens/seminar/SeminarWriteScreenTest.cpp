// The seminar page's own composers, 推荐给好友 and a host's 向TA提问, opened from the live
// seminar's page as a reader opens them, against the local content server: what was typed
// survives a send that fails, on a home that takes writes, on a full one and on one that cannot
// be written, and comes back when the screen opens again (a question only for its host); the
// failure is told in the bar for long enough to read; a post that went out takes its draft with
// it; 返回 keeps what was typed too.  And the follow of the official account that goes with a send:
// the reader counts as following only once the platform says so, and a follow that failed is told
// and offered again.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/NSPropertyList.h"
#include "Foundation/NSString.h"
#include "Foundation/NSUserDefaults.h"
#include "UIKit/UIButton.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITableViewCell.h"
#include "core/NSConfig.h"
#include "core/PendingWrites.h"
#include "core/StoredKeys.h"
#include "net/api/KeychainUtils.h"
#include "screens/seminar/SeminarTestSupport.h"
#include "screens/seminar/UISeminiarAskViewCtrl.h"
#include "screens/seminar/UISeminiarWriteViewCtrl.h"
#include "screens/seminar/UIWriteView.h"
#include "support/ContentServerBinding.h"
#include "support/RefusingStorage.h"
#include "ui/widgets/UIZMTextView.h"

namespace {

using seminartest::seminar;

constexpr const char* kQuestionPrefix = "#在线研讨会#提问：@童品渠道研究 ";
constexpr const char* kFirstHostsPrefix = "#在线研讨会#提问：@暖阳母婴连锁 ";
// Where the questions to the two hosts are kept (the page's hosts have no platform id: by name),
// and where an earlier version kept the seminar's one question.
constexpr const char* kQuestionKey = "write_seminar_id_is_1_ask_童品渠道研究";
constexpr const char* kFirstHostsKey = "write_seminar_id_is_1_ask_暖阳母婴连锁";
constexpr const char* kSharedQuestionKey = "write_seminar_id_is_1_ask";
constexpr int64_t kFollowingReader = 3100000001;

// A home that takes writes, or storage that refuses them (null when this machine cannot make it).
struct WriteScreenHome {
  const char* name;
  std::function<std::shared_ptr<void>()> refuse;
  const char* draftPrompt;  // what the reader is told of the draft; "" when it is saved
};

std::shared_ptr<void> homeTakingWrites() {
  return std::make_shared<int>(0);
}

// What the window showed, sampled every tenth of a second.
struct ShownWhileWaiting {
  std::vector<std::string> bars;     // the status bar's texts after "正在发送…", in order
  std::vector<std::string> prompts;  // the prompts, in order
  // The longest run of tenths each text was readable for.
  std::map<std::string, int> tenths;
};

class SeminarWriteScreenTest : public seminartest::SeminarScreenTest {
 protected:
  bool servesContent() const override { return true; }

  // The reader bound with a token the platform server issued (the platform started).
  void bindReaderAtPlatform() {
    auto net = NSWeiBoNet::getNetEngine();
    auto engine = net->weiboEngine();
    ClientPlatformAccount::setCurrent(engine);
    const std::string service = engine->serviceName();
    KeychainUtils::storeUsername(std::string("WeiBoUserID"), std::to_string(kFollowingReader),
                                 service, true);
    KeychainUtils::storeUsername(std::string("WeiBoAccessToken"),
                                 platform().issueToken(kFollowingReader), service, true);
    KeychainUtils::storeUsername(std::string("WeiBoExpireTime"), "1900000000", service, true);
    engine->readAuthorizeDataFromKeychain();
  }

  // The write screen opened from the live seminar's page as the reader opens it: 推荐给好友 in
  // the page's head (send type 0), or 向TA提问 on a host's row (send type 1: the second host's
  // unless another row is named); null when none opened.
  std::shared_ptr<UISeminiarWriteViewCtrl> openWrite(int sendType, int hostRow = 2) {
    ShownFeedback::dismissPrompt();
    if (sendType == 0) {
      if (!ScreenDriver::tapText("推荐给好友")) return nullptr;
    } else {
      auto cell =
          page_->seminarView()->ctableView()->cellForRowAtIndexPath(NSIndexPath{0, hostRow});
      std::shared_ptr<UIButton> ask;
      std::function<void(const std::shared_ptr<UIView>&)> find =
          [&](const std::shared_ptr<UIView>& v) {
            for (const auto& sub : v->subviews()) {
              auto b = std::dynamic_pointer_cast<UIButton>(sub);
              if (b && b->titleForState(UIControlStateNormal) == "向TA提问") ask = b;
              find(sub);
            }
          };
      if (cell) find(cell);
      if (!ask || !ScreenDriver::tap(ask)) return nullptr;
    }
    MainLoop::advance(0.5);
    window->layoutIfNeeded();
    auto write = std::dynamic_pointer_cast<UISeminiarWriteViewCtrl>(top());
    EXPECT_TRUE(write) << window->dump();
    return write;
  }
  // The live seminar's page, shown to a reader whose client the server knows, bound to a
  // platform account (as the app holds it, and the server too).
  void openPage(const std::string& reader) {
    const std::string key = content.addClient();
    NSUserDefaults::standardUserDefaults()->setObject(Value(key), "registerClientKey");
    seminartest::bindReader(reader);
    bindAtContentServer(content, key, reader);
    // (the demo world's live seminar, which the server takes posts to)
    auto live = seminar(kSeminarLive);
    live->seminarId = 1;
    page_ = open(live);
  }
  bool onPage() const { return top() == page_ && !navigation->isMovingScreens(); }
  // 返回, back to the page.
  void back() {
    ASSERT_TRUE(ScreenDriver::tapText("返回"));
    MainLoop::advance(1);
    ASSERT_TRUE(onPage());
  }
  // The follow box of the screen, ticked or not, as the reader sees it: null when none is shown.
  static std::shared_ptr<UIButton> followBox() {
    return std::dynamic_pointer_cast<UIButton>(ScreenDriver::findLabel("关注"));
  }

  // What the window says over the next seconds.
  static ShownWhileWaiting watch(double seconds) {
    ShownWhileWaiting seen;
    std::map<std::string, int> run;
    auto note = [&](std::vector<std::string>& into, const std::string& text) {
      if (!text.empty() && (into.empty() || into.back() != text)) into.push_back(text);
    };
    for (int i = 0; i < int(seconds * 10); ++i) {
      std::set<std::string> now;
      for (const std::string& bar : ShownFeedback::shownStatusBars())
        if (bar != "message:正在发送…") {
          note(seen.bars, bar);
          now.insert(bar);
        }
      std::string prompt = ShownFeedback::readablePrompt();
      note(seen.prompts, ShownFeedback::shownPrompt());
      if (!prompt.empty()) now.insert(prompt);
      for (auto& [text, tenths] : run)
        if (!now.count(text)) tenths = 0;
      for (const auto& text : now) {
        int& tenths = run[text];
        ++tenths;
        seen.tenths[text] = std::max(seen.tenths[text], tenths);
      }
      MainLoop::runUntil([] { return false; }, 0.02);
      MainLoop::advance(0.1);
    }
    return seen;
  }

  std::shared_ptr<UISeminarToolViewCtrl> page_;
};

class SeminarWriteDraftTest : public SeminarWriteScreenTest,
                              public ::testing::WithParamInterface<WriteScreenHome> {};

// Both composers, sent to a server that has stopped, on each kind of home: the screen leaves as
// after any send, the bar says 发送失败 for a second and a half at least, and the screen opened
// again shows what was typed; a storage that refuses the draft says so, and the draft reaches
// the disk once the storage takes it.
TEST_P(SeminarWriteDraftTest, WhatWasTypedSurvivesASendThatFailedAndIsThereWhenItOpensAgain) {
  openPage("2010000007");
  struct Kind {
    int sendType;
    const char* words;
    std::string shown;  // the whole text sent and shown again
    const char* key;
  };
  const Kind kinds[] = {
      {1, "会后有回放吗", std::string(kQuestionPrefix) + "会后有回放吗", kQuestionKey},
      {0, "，欢迎报名", "一起来提问吧，欢迎报名", "write_seminar_id_is_1_recommend"},
  };
  content.stop();
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.shown);
    auto write = openWrite(kind.sendType);
    ASSERT_TRUE(write) << window->dump();
    // (the follow is another test's: not now)
    ASSERT_TRUE(ScreenDriver::tap(followBox()));
    ASSERT_TRUE(ScreenDriver::tap(write->bodyTextView()));
    ASSERT_TRUE(ScreenDriver::typeText(kind.words));
    ASSERT_EQ(write->bodyTextView()->text(), kind.shown);
    {
      auto refusal = GetParam().refuse();
      if (!refusal) GTEST_SKIP() << "this machine cannot make " << GetParam().name;
      ASSERT_TRUE(ScreenDriver::tapText("发送"));
      write.reset();
      ShownWhileWaiting seen = watch(3.5);
      EXPECT_TRUE(onPage());
      EXPECT_EQ(seen.bars, std::vector<std::string>{"message:发送失败"});
      EXPECT_GE(seen.tenths["message:发送失败"], 15);
      // (the page's own lists fail as well, and say so)
      const std::string draftPrompt = GetParam().draftPrompt;
      EXPECT_EQ(std::count(seen.prompts.begin(), seen.prompts.end(),
                           draftPrompt.empty() ? "存储空间不足，草稿未能保存" : draftPrompt),
                draftPrompt.empty() ? 0 : 1)
          << ::testing::PrintToString(seen.prompts);

      write = openWrite(kind.sendType);
      ASSERT_TRUE(write);
      EXPECT_EQ(write->bodyTextView()->text(), kind.shown);
      EXPECT_NE(window->dump().find(kind.words), std::string::npos);
      if (!draftPrompt.empty()) {
        // 返回 keeps the text as the draft: refused, the first stays, saying why.
        ShownFeedback::dismissPrompt();
        ASSERT_TRUE(ScreenDriver::tapText("返回"));
        MainLoop::advance(1);
        EXPECT_EQ(top(), write);
        EXPECT_EQ(ShownFeedback::shownPrompt(), draftPrompt);
        ShownFeedback::dismissPrompt();
      }
      back();
      write.reset();
    }
    MainLoop::advance(PendingWrites::kRetryInterval + 0.5);
    EXPECT_EQ(propertyListWithContentsOfFile(
                  NSConfig::getCacheConfigPath(kCacheConfigStoreName))[std::string(kind.key)],
              Value(kind.shown));
  }
}

// The write screen's two kinds and 我要发言, sent to the server, which takes them, on each kind
// of home: the bar says they went out, and nothing is said of a draft not saved (nothing of the
// reader's is at risk).
TEST_P(SeminarWriteDraftTest, ASendThatWentOutSaysNothingOfItsDraft) {
  openPage("2010000007");
  auto opened = [&](int kind) -> std::shared_ptr<UITextView> {
    if (kind < 2) {
      auto write = openWrite(kind);
      // (the follow is another test's: not now)
      if (!write || !ScreenDriver::tap(followBox())) return nullptr;
      return write->bodyTextView();
    }
    if (!ScreenDriver::tapText("我要发言")) return nullptr;
    MainLoop::advance(1);
    window->layoutIfNeeded();
    auto ask = std::dynamic_pointer_cast<UISeminiarAskViewCtrl>(top());
    return ask ? ask->writeView()->bodyTextView() : nullptr;
  };
  for (int kind : {1, 0, 2}) {
    SCOPED_TRACE(kind);
    auto text = opened(kind);
    ASSERT_TRUE(text) << window->dump();
    ASSERT_TRUE(ScreenDriver::tap(text));
    ASSERT_TRUE(ScreenDriver::typeText("存储不收也发出去了"));
    text.reset();
    auto refusal = GetParam().refuse();
    if (!refusal) GTEST_SKIP() << "this machine cannot make " << GetParam().name;
    ASSERT_TRUE(ScreenDriver::tapText("发送"));
    ShownWhileWaiting seen = watch(3.5);
    EXPECT_TRUE(onPage());
    ASSERT_FALSE(seen.bars.empty());
    EXPECT_EQ(seen.bars.back().rfind("ok:", 0), 0u) << seen.bars.back();
    for (const auto& prompt : seen.prompts)
      EXPECT_EQ(prompt.find("草稿"), std::string::npos) << prompt;
  }
}

INSTANTIATE_TEST_SUITE_P(Homes, SeminarWriteDraftTest,
                         ::testing::Values(WriteScreenHome{"Writable", homeTakingWrites, ""},
                                           WriteScreenHome{"FullDisk", testsupport::fullDisk,
                                                           "存储空间不足，草稿未能保存"},
                                           WriteScreenHome{"ReadOnlyHome",
                                                           testsupport::readOnlyHome,
                                                           "存储无法写入，草稿未能保存"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A question kept for one host waits for that host: the other host's 向TA提问 starts from its
// own prefix.  Sent again once the server is back, it goes out and its draft goes with it.
// 返回 with a text typed and not sent keeps it, as 我要发言 keeps its own: the question and the
// recommendation each come back when their screen opens again.
TEST_F(SeminarWriteScreenTest, BackFromTheWriteScreensKeepsWhatWasTyped) {
  openPage("2010000007");
  auto question = openWrite(1);
  ASSERT_TRUE(question);
  ASSERT_TRUE(ScreenDriver::tap(question->bodyTextView()));
  ASSERT_TRUE(ScreenDriver::typeText("有样品吗"));
  question.reset();
  back();
  question = openWrite(1);
  ASSERT_TRUE(question);
  EXPECT_EQ(question->bodyTextView()->text(), std::string(kQuestionPrefix) + "有样品吗");
  EXPECT_NE(window->dump().find("有样品吗"), std::string::npos);
  question.reset();
  back();

  auto recommend = openWrite(0);
  ASSERT_TRUE(recommend);
  const std::string shared = recommend->bodyTextView()->text();
  ASSERT_TRUE(ScreenDriver::tap(recommend->bodyTextView()));
  ASSERT_TRUE(ScreenDriver::typeText("值得一听"));
  recommend.reset();
  back();
  recommend = openWrite(0);
  ASSERT_TRUE(recommend);
  EXPECT_EQ(recommend->bodyTextView()->text(), shared + "值得一听");
}

TEST_F(SeminarWriteScreenTest, AKeptQuestionIsOnlyItsHostsAndGoesOnceItWentOut) {
  openPage("2010000007");
  auto write = openWrite(1);
  ASSERT_TRUE(write);
  ASSERT_TRUE(ScreenDriver::tap(followBox()));
  ASSERT_TRUE(ScreenDriver::tap(write->bodyTextView()));
  ASSERT_TRUE(ScreenDriver::typeText("几点开始"));
  content.stop();
  ASSERT_TRUE(ScreenDriver::tapText("发送"));
  write.reset();
  watch(3);

  // The first host's button: its own prefix.
  std::shared_ptr<UIButton> first;
  std::function<void(const std::shared_ptr<UIView>&)> find = [&](const std::shared_ptr<UIView>& v) {
    for (const auto& sub : v->subviews()) {
      auto b = std::dynamic_pointer_cast<UIButton>(sub);
      if (b && b->titleForState(UIControlStateNormal) == "向TA提问" && !first) first = b;
      find(sub);
    }
  };
  find(page_->seminarView()->ctableView()->cellForRowAtIndexPath(NSIndexPath{0, 1}));
  ASSERT_TRUE(first);
  ASSERT_TRUE(ScreenDriver::tap(first));
  MainLoop::advance(0.5);
  write = std::dynamic_pointer_cast<UISeminiarWriteViewCtrl>(top());
  ASSERT_TRUE(write);
  EXPECT_EQ(write->bodyTextView()->text(), "#在线研讨会#提问：@暖阳母婴连锁 ");
  back();

  // The server is back: the question goes out, and opened again the screen starts afresh.
  content.start();
  pointConfigurationAt(content.baseURL());
  write = openWrite(1);
  ASSERT_TRUE(write);
  ASSERT_EQ(write->bodyTextView()->text(), std::string(kQuestionPrefix) + "几点开始");
  ASSERT_TRUE(ScreenDriver::tap(followBox()));
  ASSERT_TRUE(ScreenDriver::tapText("发送"));
  write.reset();
  ASSERT_TRUE(
      MainLoop::runUntil([&] { return !content.requests("/Dialog/DialogPost.aspx").empty(); }, 10));
  ShownWhileWaiting seen = watch(2);
  EXPECT_EQ(seen.bars.front(), "ok:发送成功") << ::testing::PrintToString(seen.bars);
  write = openWrite(1);
  ASSERT_TRUE(write);
  EXPECT_EQ(write->bodyTextView()->text(), kQuestionPrefix);
  EXPECT_EQ(NSConfig::readCacheValueWithKey(kQuestionKey), Value(""));
}

// Each host's question is kept for that host: typed to one host and left with 返回, typed to the
// other and left, sent to the other and failed, each host's 向TA提问 opens with its own, and the
// stored file holds both.  A question an earlier version kept for the whole seminar opens for
// the host it names, and only there.
TEST_F(SeminarWriteScreenTest, AQuestionToOneHostNeverReplacesAnothers) {
  NSConfig::setCacheValue(Value(std::string(kQuestionPrefix) + "旧版本的问题"), kSharedQuestionKey);
  openPage("2010000007");
  auto write = openWrite(1, 1);
  ASSERT_TRUE(write);
  EXPECT_EQ(write->bodyTextView()->text(), kFirstHostsPrefix);
  ASSERT_TRUE(ScreenDriver::tap(write->bodyTextView()));
  ASSERT_TRUE(ScreenDriver::typeText("几点开始"));
  write.reset();
  back();
  write = openWrite(1);
  ASSERT_TRUE(write);
  EXPECT_EQ(write->bodyTextView()->text(), std::string(kQuestionPrefix) + "旧版本的问题");
  // (the earlier question goes: the reader types another one to this host)
  ASSERT_TRUE(ScreenDriver::tap(write->bodyTextView()));
  write->bodyTextView()->setSelectedRange(NSMakeRange(write->bodyTextView()->textLength(), 0));
  ASSERT_TRUE(ScreenDriver::deleteBackward(utf16Length("旧版本的问题")));
  ASSERT_TRUE(ScreenDriver::typeText("有样品吗"));
  write.reset();
  back();

  auto shownFor = [&](int row) {
    auto screen = openWrite(1, row);
    std::string text = screen ? screen->bodyTextView()->text() : std::string("(none)");
    screen.reset();
    back();
    return text;
  };
  EXPECT_EQ(shownFor(1), std::string(kFirstHostsPrefix) + "几点开始");
  EXPECT_EQ(shownFor(2), std::string(kQuestionPrefix) + "有样品吗");

  // Sent to the second host and failed: kept for it, and the first host's stays.
  content.stop();
  write = openWrite(1);
  ASSERT_TRUE(write);
  ASSERT_TRUE(ScreenDriver::tap(followBox()));
  ASSERT_TRUE(ScreenDriver::tap(write->bodyTextView()));
  ASSERT_TRUE(ScreenDriver::typeText("，多少钱"));
  ASSERT_TRUE(ScreenDriver::tapText("发送"));
  write.reset();
  watch(3);
  EXPECT_EQ(shownFor(1), std::string(kFirstHostsPrefix) + "几点开始");
  EXPECT_EQ(shownFor(2), std::string(kQuestionPrefix) + "有样品吗，多少钱");

  Value stored =
      propertyListWithContentsOfFile(NSConfig::getCacheConfigPath(kCacheConfigStoreName));
  EXPECT_EQ(stored[std::string(kFirstHostsKey)],
            Value(std::string(kFirstHostsPrefix) + "几点开始"));
  EXPECT_EQ(stored[std::string(kQuestionKey)],
            Value(std::string(kQuestionPrefix) + "有样品吗，多少钱"));
  EXPECT_EQ(stored[std::string(kSharedQuestionKey)], Value(""));
}

// The follow box ticked, the platform out of reach: the send goes on, the failed follow is told
// for long enough to read, and the screen opened again offers the box again.  With the platform
// there the follow goes through, and only then does the box leave for good.
TEST_F(SeminarWriteScreenTest, TheOfficialAccountCountsAsFollowedOnlyOnceThePlatformSaysSo) {
  NSUserDefaults::standardUserDefaults()->removeObjectForKey(kAttendUserIdKey);
  openPage(std::to_string(kFollowingReader));
  for (int sendType : {0, 1}) {
    SCOPED_TRACE(sendType);
    auto write = openWrite(sendType);
    ASSERT_TRUE(write);
    ASSERT_TRUE(followBox()) << window->dump();
    EXPECT_TRUE(write->bAttendtion());
    ASSERT_TRUE(ScreenDriver::tap(write->bodyTextView()));
    ASSERT_TRUE(ScreenDriver::typeText("请问"));
    ASSERT_TRUE(ScreenDriver::tapText("发送"));
    write.reset();
    ShownWhileWaiting seen = watch(4);
    EXPECT_TRUE(onPage());
    ASSERT_FALSE(seen.prompts.empty());
    EXPECT_EQ(seen.prompts.front(), "添加关注失败");
    EXPECT_GE(seen.tenths["添加关注失败"], 15);
    EXPECT_EQ(NSUserDefaults::standardUserDefaults()->stringForKey(kAttendUserIdKey).value_or(""),
              "");
  }
  auto write = openWrite(1);
  ASSERT_TRUE(write);
  EXPECT_TRUE(followBox()) << window->dump();
  EXPECT_TRUE(ScreenDriver::findText("关注Zept资讯"));
  back();

  // The platform answers: followed, and 向TA提问 has no box any more.
  bindReaderAtPlatform();
  write = openWrite(1);
  ASSERT_TRUE(write);
  ASSERT_TRUE(ScreenDriver::tap(write->bodyTextView()));
  ASSERT_TRUE(ScreenDriver::typeText("请问"));
  ASSERT_TRUE(ScreenDriver::tapText("发送"));
  write.reset();
  ASSERT_TRUE(MainLoop::runUntil(
      [] {
        return NSUserDefaults::standardUserDefaults()
                   ->stringForKey(kAttendUserIdKey)
                   .value_or("") == std::to_string(kFollowingReader);
      },
      10));
  watch(2);
  write = openWrite(1);
  ASSERT_TRUE(write);
  EXPECT_FALSE(followBox()) << window->dump();
  EXPECT_FALSE(write->view()->viewWithTag(UISeminiarWriteViewCtrl::kBarTag));
}

// A reader who follows the official account already (followed with a question once, and the
// binding made anew since, which forgets whom the app saw follow) is not offered the follow: the
// platform says so as the screen opens, and the box goes.  Where the platform cannot say, the box
// is offered, and its "already followed" counts as followed: no failure is told, and the box
// does not come back.
TEST_F(SeminarWriteScreenTest, AReaderWhoFollowsTheOfficialAccountIsNotOfferedTheFollow) {
  constexpr int64_t kOfficialAccount = 3100000004;
  NSUserDefaults::standardUserDefaults()->removeObjectForKey(kAttendUserIdKey);
  openPage(std::to_string(kFollowingReader));
  bindReaderAtPlatform();
  auto attended = [] {
    return NSUserDefaults::standardUserDefaults()->stringForKey(kAttendUserIdKey).value_or("");
  };
  auto write = openWrite(1);
  ASSERT_TRUE(write);
  ASSERT_TRUE(ScreenDriver::tap(write->bodyTextView()));
  ASSERT_TRUE(ScreenDriver::typeText("请问"));
  ASSERT_TRUE(followBox()) << window->dump();
  ASSERT_TRUE(ScreenDriver::tapText("发送"));
  write.reset();
  ASSERT_TRUE(
      MainLoop::runUntil([&] { return attended() == std::to_string(kFollowingReader); }, 10));
  ASSERT_TRUE(platform().follows(kFollowingReader, kOfficialAccount));
  watch(2);
  // (as a binding leaves it)
  NSUserDefaults::standardUserDefaults()->setObject(Value(""), kAttendUserIdKey);

  const size_t follows = platform().requests("/2/friendships/create.json").size();
  for (int sendType : {1, 0}) {
    SCOPED_TRACE(sendType);
    write = openWrite(sendType);
    ASSERT_TRUE(write);
    EXPECT_TRUE(MainLoop::runUntil([&] { return !followBox(); }, 10)) << window->dump();
    EXPECT_FALSE(ScreenDriver::findText("关注Zept资讯"));
    EXPECT_EQ(write->view()->viewWithTag(UISeminiarWriteViewCtrl::kBarTag) != nullptr,
              sendType == 0);
    EXPECT_EQ(attended(), std::to_string(kFollowingReader));
    ASSERT_TRUE(ScreenDriver::tap(write->bodyTextView()));
    ASSERT_TRUE(ScreenDriver::typeText("还有问题"));
    ASSERT_TRUE(ScreenDriver::tapText("发送"));
    write.reset();
    ShownWhileWaiting seen = watch(3);
    EXPECT_EQ(std::count(seen.prompts.begin(), seen.prompts.end(), "添加关注失败"), 0);
    NSUserDefaults::standardUserDefaults()->setObject(Value(""), kAttendUserIdKey);
  }
  EXPECT_EQ(platform().requests("/2/friendships/create.json").size(), follows);

  // The platform cannot say: offered, and "already followed" is followed.
  platform().script("/2/friendships/show.json", zept::server::EndpointScript::failWith(500));
  write = openWrite(1);
  ASSERT_TRUE(write);
  MainLoop::runUntil([] { return false; }, 1);
  ASSERT_TRUE(followBox()) << window->dump();
  ASSERT_TRUE(ScreenDriver::tap(write->bodyTextView()));
  ASSERT_TRUE(ScreenDriver::typeText("最后一问"));
  ASSERT_TRUE(ScreenDriver::tapText("发送"));
  write.reset();
  ShownWhileWaiting seen = watch(4);
  EXPECT_EQ(std::count(seen.prompts.begin(), seen.prompts.end(), "添加关注失败"), 0)
      << ::testing::PrintToString(seen.prompts);
  EXPECT_EQ(platform().requests("/2/friendships/create.json").size(), follows + 1);
  EXPECT_EQ(attended(), std::to_string(kFollowingReader));
  write = openWrite(1);
  ASSERT_TRUE(write);
  EXPECT_FALSE(followBox()) << window->dump();
}

}  // namespace
