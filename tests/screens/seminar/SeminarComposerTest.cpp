// The seminar composers: the question composer's prefix, count, host strip, kept text and
// sending; the ask screen's question and opinion; the write screen's recommendation with the
// follow of the official account; and the upcoming seminar's question tab.  And what the reader
// typed on storage that will not take it, or leaving the ask screen unsent: kept.
#include <gtest/gtest.h>

#include "Foundation/NSPropertyList.h"
#include "Foundation/NSUserDefaults.h"
#include "UIKit/NSValue+UIGeometry.h"
#include "UIKit/UIAlertView.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UIKeyboard.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationController.h"
#include "core/AccountDrafts.h"
#include "core/NSConfig.h"
#include "core/NSGlobe.h"
#include "core/NotificationNames.h"
#include "core/PendingWrites.h"
#include "core/StoredKeys.h"
#include "core/UIFilePath.h"
#include "net/api/ApiTestSupport.h"
#include "net/api/ClientPlatformAccount.h"
#include "screens/seminar/SeminarTestSupport.h"
#include "screens/seminar/UISTalkView.h"
#include "screens/seminar/UISeminiarAskViewCtrl.h"
#include "screens/seminar/UISeminiarWriteViewCtrl.h"
#include "screens/seminar/UIWriteView.h"
#include "support/BusRecorder.h"
#include "support/FileSizeLimit.h"
#include "support/ui/CountBesideClear.h"
#include "support/ui/GoldenImage.h"
#include "ui/widgets/UIZMTextView.h"

namespace {

using seminartest::seminar;

class SeminarComposerTest : public seminartest::SeminarScreenTest {
 protected:
  void SetUp() override {
    SeminarScreenTest::SetUp();
    bus = BusRecorder::observing({kGlobeRequest});
  }
  std::vector<std::vector<std::string>> sent(RequestType type) const {
    std::vector<std::vector<std::string>> out;
    for (const auto& p : bus->posts)
      if (p.type == toInt(type)) out.push_back(BusRecorder::texts(p.data));
    return out;
  }
  // A composer on the root screen, as the talk tab holds it.
  std::shared_ptr<UIWriteView> composer(int writeType, bool hosts = true) {
    auto write = UIWriteView::initWithFrame(CGRectMake(0, 44, 320, 372));
    write->setWriteType(writeType);
    write->setEventId(42);
    write->initBodyText("#在线研讨会# 提问：");
    if (hosts) write->setHostList(*seminar(kSeminarLive)->hostList);
    root->view()->addSubview(write);
    return write;
  }
  static void sendData(int type) {
    auto msg = std::make_shared<NSMsgSend>();
    msg->type = type;
    postNotificationObject(kSeminarSendData, msg);
  }
  std::shared_ptr<BusRecorder> bus;
};

TEST_F(SeminarComposerTest, TheFirstGuestIsChosenAndThePrefixCannotBeEditedAway) {
  auto write = composer(1);
  auto text = [&] { return write->bodyTextView()->text(); };
  EXPECT_EQ(write->userString().value_or(""), "@童品渠道研究");
  EXPECT_EQ(text(), "#在线研讨会# 提问：@童品渠道研究 ");
  EXPECT_TRUE(ScreenDriver::findText("@给："));
  EXPECT_TRUE(ScreenDriver::findText("主持人"));
  EXPECT_TRUE(ScreenDriver::findText("嘉宾"));
  ASSERT_TRUE(write->selectView());
  EXPECT_EQ(write->selectView()->frame(), CGRectMake(120, 2, 40, 40));

  // Typing after the prefix; deleting the blank before the text puts it back, keeping the text.
  ASSERT_TRUE(write->bodyTextView()->becomeFirstResponder());
  ASSERT_TRUE(ScreenDriver::typeText("多少钱"));
  EXPECT_EQ(text(), "#在线研讨会# 提问：@童品渠道研究 多少钱");
  EXPECT_EQ(write->restCountLabel()->text(), std::to_string(140 - NSGlobe::convertToInt(text())));
  size_t prefix = utf16Length("#在线研讨会# 提问：@童品渠道研究 ");
  write->bodyTextView()->setSelectedRange(NSMakeRange(prefix, 0));
  ASSERT_TRUE(ScreenDriver::deleteBackward());
  EXPECT_EQ(text(), "#在线研讨会# 提问：@童品渠道研究 多少钱");
  // A caret put inside the prefix goes to its end.
  write->bodyTextView()->setSelectedRange(NSMakeRange(3, 0));
  EXPECT_EQ(write->bodyTextView()->selectedRange().location, prefix);
  // One character typed right after a damaged prefix stays.
  write->bodyTextView()->setText("#在线研讨会# 提问：@童品渠道研究 ");
  write->bodyTextView()->setSelectedRange(NSMakeRange(prefix, 0));
  ASSERT_TRUE(ScreenDriver::typeText("x"));
  write->bodyTextView()->setSelectedRange(NSMakeRange(prefix, 0));
  ASSERT_TRUE(ScreenDriver::deleteBackward());
  EXPECT_EQ(text(), "#在线研讨会# 提问：@童品渠道研究 x");

  // Choosing the host puts that host's name in the prefix.
  auto strip = write->viewWithTag(UIWriteView::kStripTag);
  write->selectAction(Value(std::static_pointer_cast<NSObject>(strip->viewWithTag(0))));
  EXPECT_EQ(text(), "#在线研讨会# 提问：@暖阳母婴连锁 x");
  EXPECT_EQ(write->selectView()->frame(), CGRectMake(70, 2, 40, 40));
}

TEST_F(SeminarComposerTest, WithoutHostsThePrefixIsTheDefaultTextAlone) {
  auto write = composer(0, false);
  EXPECT_FALSE(write->userString());
  EXPECT_FALSE(ScreenDriver::findText("提问给："));
  EXPECT_EQ(write->bodyTextView()->text(), "#在线研讨会# 提问：");
  // A list whose only guest is third: that guest is chosen.
  auto other = composer(0, false);
  other->setHostList({seminartest::host(1, 1, "甲"), seminartest::host(2, 1, "乙"),
                      seminartest::host(3, 2, "丙")});
  EXPECT_EQ(other->userString().value_or(""), "@丙");
  EXPECT_EQ(other->selectView()->frame(), CGRectMake(170, 2, 40, 40));
}

// The strip, the text area, the counter and the clear button move with the keyboard: one
// animation of the keyboard's own duration and curve, whatever the keyboard says they are.
TEST_F(SeminarComposerTest, TheComposerMovesWithTheKeyboardInItsDurationAndCurve) {
  struct Case {
    std::string_view notification;
    CGFloat keyboardHeight;  // of the end frame; a hide counts 216 whatever it says
    double duration;
    UIViewAnimationCurve curve;
    CGFloat stripY;
  } cases[] = {
      {UIKeyboardWillShowNotification, 252, 0.4, UIViewAnimationCurve::Linear, 372 - 252 - 44},
      {UIKeyboardWillHideNotification, 0, 0.3, UIViewAnimationCurve::EaseIn, 372 - 216 - 44},
      {UIKeyboardWillShowNotification, 216, 0.25, UIViewAnimationCurve::EaseOut, 372 - 216 - 44},
  };
  auto write = composer(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.notification) + " " + std::to_string(int(c.curve)));
    CGRect end = CGRectMake(0, 480 - c.keyboardHeight, 320, c.keyboardHeight);
    NSNotificationCenter::defaultCenter()->postNotificationName(
        c.notification, {},
        Value::dictionaryOf(
            {{std::string(UIKeyboardFrameEndUserInfoKey), valueWithCGRect(end)},
             {std::string(UIKeyboardAnimationDurationUserInfoKey), Value(c.duration)},
             {std::string(UIKeyboardAnimationCurveUserInfoKey), Value(int(c.curve))}}));
    auto animations = UIView::runningAnimations();
    ASSERT_FALSE(animations.empty());
    EXPECT_DOUBLE_EQ(animations.back().duration, c.duration);
    EXPECT_EQ(animations.back().curve, c.curve);
    EXPECT_EQ(write->viewWithTag(200)->frame().origin.y, c.stripY);
    EXPECT_EQ(write->bodyTextView()->frame().size.height, c.stripY - 25);
    EXPECT_EQ(write->restCountLabel()->frame().origin.y, c.stripY - 25);
    EXPECT_EQ(write->viewWithTag(202)->frame().origin.y, c.stripY - 22);
    MainLoop::advance(1);
  }
}

TEST_F(SeminarComposerTest, SendingRefusesBlankAndLongTextsAndWaitsForABinding) {
  auto write = composer(1);
  // Unbound: the bind prompt; nothing is sent until "bind_account_ok" 162.
  write->bodyTextView()->setText("#在线研讨会# 提问：@童品渠道研究 多少钱");
  EXPECT_FALSE(write->sendText());
  EXPECT_EQ(UIAlertView::visibleAlerts().size(), 1u);
  EXPECT_TRUE(sent(RequestType::SeminarPost).empty());
  UIAlertView::removeAllVisibleAlerts();
  seminartest::bindReader("2010000007");
  auto msg = std::make_shared<NSMsgSend>();
  msg->type = UIWriteView::kBindSend;
  postNotificationObject(kBindAccountOk, msg);
  ASSERT_EQ(sent(RequestType::SeminarPost),
            (std::vector<std::vector<std::string>>{
                {"#在线研讨会# 提问：@童品渠道研究 多少钱", "1", "42"}}));
  EXPECT_EQ(bus->posts.back().type, toInt(RequestType::SeminarPost));

  // The prefix alone says nothing; the prefix counts towards the limit.
  write->bodyTextView()->setText("#在线研讨会# 提问：@童品渠道研究 ");
  EXPECT_FALSE(write->sendText());
  EXPECT_EQ(feedback->shownPrompt(), "请输入内容");
  MainLoop::advance(5);
  write->bodyTextView()->setText("#在线研讨会# 提问：@童品渠道研究 " + std::string(260, 'a'));
  EXPECT_FALSE(write->sendText());
  EXPECT_EQ(feedback->shownPrompt(), "内容超过字数限制");
  write->checkText();
  EXPECT_EQ(write->restCountLabel()->textColor(), UIColor::redColor());
  EXPECT_EQ(sent(RequestType::SeminarPost).size(), 1u);

  // An opinion is kind "3"; success resets the text to the prefix, failure keeps it.
  write->setWriteType(2);
  write->bodyTextView()->setText("#在线研讨会# 提问：@童品渠道研究 好");
  EXPECT_TRUE(write->sendText());
  EXPECT_EQ(sent(RequestType::SeminarPost).back()[1], "3");
  sendData(0);
  EXPECT_EQ(write->bodyTextView()->text(), "#在线研讨会# 提问：@童品渠道研究 好");
  sendData(1);
  EXPECT_EQ(write->bodyTextView()->text(), "#在线研讨会# 提问：@童品渠道研究 ");
  EXPECT_EQ(write->restCountLabel()->text(),
            std::to_string(140 - NSGlobe::convertToInt("#在线研讨会# 提问：@童品渠道研究 ")));
}

// A question asked with no account waits for a binding.  An account that binds with a question
// of its own waiting for the seminar finds that one in the composer, and nothing goes out that it
// did not ask for; an account with none takes the reader's question, and it goes out.
TEST_F(SeminarComposerTest, AQuestionWaitingForABindingGoesOutOnlyAsTheAccountThatTookIt) {
  const std::string withOwn = "2010000008", withNone = "2010000007";
  const std::string prefix = "#在线研讨会# 提问：@童品渠道研究 ";
  auto bound = [&](const std::string& account) {
    seminartest::bindReader(account);
    AccountDrafts::switchTo(account);
    auto msg = std::make_shared<NSMsgSend>();
    msg->type = UIWriteView::kBindSend;
    postNotificationObject(kBindAccountOk, msg);
  };
  AccountDrafts::switchTo(withOwn);
  {
    auto earlier = composer(1);
    earlier->bodyTextView()->setText(prefix + "我自己的问题");
    ASSERT_TRUE(earlier->saveStatus(42));
    earlier->removeFromSuperview();
  }
  AccountDrafts::switchTo("");
  auto write = composer(1);
  write->bodyTextView()->setText(prefix + "多少钱");
  EXPECT_FALSE(write->keepAndSend());
  UIAlertView::removeAllVisibleAlerts();

  bound(withOwn);
  EXPECT_EQ(write->bodyTextView()->text(), prefix + "我自己的问题");
  EXPECT_TRUE(sent(RequestType::SeminarPost).empty());

  // 注销: the reader with no account's question is back.
  NSWeiBoNet::getNetEngine()->weiboEngine()->logOut();
  EXPECT_EQ(write->bodyTextView()->text(), prefix + "多少钱");
  EXPECT_FALSE(write->keepAndSend());
  UIAlertView::removeAllVisibleAlerts();
  bound(withNone);
  EXPECT_EQ(sent(RequestType::SeminarPost),
            (std::vector<std::vector<std::string>>{{prefix + "多少钱", "1", "42"}}));
}

TEST_F(SeminarComposerTest, TheUnsentTextIsKeptPerSeminarAndPutBackOnce) {
  auto write = composer(1);
  write->bodyTextView()->setText("#在线研讨会# 提问：@童品渠道研究 还有名额吗");
  write->saveStatus(42);
  EXPECT_EQ(NSConfig::readCacheValueWithKey("write_seminar_id_is_42"), Value(" 还有名额吗"));
  auto again = composer(1);
  again->setLastStr();
  EXPECT_EQ(again->bodyTextView()->text(), "#在线研讨会# 提问：@童品渠道研究 还有名额吗");
  // Clearing a text that is only the prefix asks nothing; otherwise it asks first.
  write->bodyTextView()->setText("#在线研讨会# 提问：@童品渠道研究 ");
  write->clearAction(Value());
  EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
  again->clearAction(Value());
  ASSERT_EQ(UIAlertView::visibleAlerts().size(), 1u);
  again->alertViewDidDismissWithButtonIndex(UIAlertView::visibleAlerts()[0], 1);
  EXPECT_EQ(again->bodyTextView()->text(), "#在线研讨会# 提问：@童品渠道研究 ");
}

TEST_F(SeminarComposerTest, TheAskScreenSendsAQuestionOrAnOpinionAndLeaves) {
  seminartest::bindReader("2010000007");
  auto ask = std::make_shared<UISeminiarAskViewCtrl>();
  ask->setEventId(1);
  show(ask);
  ask->setHostList(*seminar(kSeminarLive)->hostList);
  NSConfig::setCacheValue(Value(""), "write_seminar_id_is_1");
  ask->setLastStr();
  auto write = ask->writeView();
  ASSERT_TRUE(write);
  EXPECT_EQ(write->frame(), CGRectMake(0, 44, 320, 416));
  EXPECT_EQ(write->writeType(), 1);
  EXPECT_EQ(write->bodyTextView()->text(), "#在线研讨会# 提问：@童品渠道研究 ");
  EXPECT_TRUE(ScreenDriver::findText("@给："));
  std::string dump = ask->view()->dump();
  EXPECT_NE(dump.find("seminarSelectView"), std::string::npos) << dump;

  // The opinion tab changes the prefix and the kind.
  ASSERT_TRUE(ScreenDriver::tapLabel("观点"));
  EXPECT_EQ(ask->sendType(), 1);
  EXPECT_EQ(write->writeType(), 2);
  EXPECT_EQ(write->bodyTextView()->text(), "#在线研讨会# 观点：@童品渠道研究 ");
  ASSERT_TRUE(ScreenDriver::tapLabel("提问"));
  EXPECT_EQ(write->bodyTextView()->text(), "#在线研讨会# 提问：@童品渠道研究 ");

  write->bodyTextView()->setText("#在线研讨会# 提问：@童品渠道研究 多少钱");
  ASSERT_TRUE(ScreenDriver::tapText("发送"));
  MainLoop::advance(0.5);
  ASSERT_EQ(sent(RequestType::SeminarPost),
            (std::vector<std::vector<std::string>>{
                {"#在线研讨会# 提问：@童品渠道研究 多少钱", "1", "1"}}));
  EXPECT_EQ(top(), root);
  EXPECT_EQ(NSConfig::readCacheValueWithKey("write_seminar_id_is_1"), Value(" 多少钱"));
}

TEST_F(SeminarComposerTest, TheRecommendationAsksToFollowTheOfficialAccount) {
  seminartest::bindReader("2010000007");
  NSUserDefaults::standardUserDefaults()->removeObjectForKey(kAttendUserIdKey);
  auto write = std::make_shared<UISeminiarWriteViewCtrl>();
  write->setSendType(0);
  write->setEventId(42);
  show(write);
  write->bodyTextView()->setText("一起来提问吧");
  write->checkText();
  EXPECT_TRUE(ScreenDriver::findText("推荐给好友"));
  EXPECT_TRUE(write->bAttendtion());
  EXPECT_TRUE(ScreenDriver::findText("关注Zept资讯"));
  EXPECT_TRUE(ScreenDriver::findLabel("@好友"));
  EXPECT_EQ(write->restCountLabel()->text(), "134");

  // 281 letters are one unit too many.
  write->bodyTextView()->setText(std::string(281, 'a'));
  write->checkText();
  EXPECT_EQ(write->restCountLabel()->text(), "-1");
  ASSERT_TRUE(ScreenDriver::tapText("发送"));
  EXPECT_EQ(feedback->shownPrompt(), "内容超过字数限制");
  EXPECT_TRUE(sent(RequestType::SeminarPost).empty());
  MainLoop::advance(5);

  write->bodyTextView()->setText("一起来提问吧");
  write->checkText();
  ASSERT_TRUE(ScreenDriver::tapText("发送"));
  MainLoop::advance(0.5);
  std::vector<std::pair<int, std::vector<std::string>>> posts;
  for (const auto& p : bus->posts) posts.emplace_back(p.type, BusRecorder::texts(p.data));
  ASSERT_GE(posts.size(), 2u);
  EXPECT_EQ(posts[posts.size() - 2],
            (std::pair<int, std::vector<std::string>>{toInt(RequestType::SeminarPost),
                                                      {"一起来提问吧", "3", "42"}}));
  EXPECT_EQ(posts.back().first, toInt(RequestType::PlatformFollowByNameQueued));
  EXPECT_EQ(posts.back().second[0], "Zept官方微博");
  EXPECT_EQ(top(), root);

  // A reader remembered as following the account (once the platform said so) is offered no
  // box: a question to a host shows no bottom bar at all.
  NSUserDefaults::standardUserDefaults()->setObject(Value("2010000007"), kAttendUserIdKey);
  auto question = std::make_shared<UISeminiarWriteViewCtrl>();
  question->setSendType(1);
  show(question);
  EXPECT_TRUE(question->hasAttended());
  EXPECT_FALSE(question->view()->viewWithTag(UISeminiarWriteViewCtrl::kBarTag));
  EXPECT_FALSE(question->bAttendtion());
}

TEST_F(SeminarComposerTest, ABlankTextOfAnyLengthKeepsTheWholeCountAndIsRefusedAsEmpty) {
  seminartest::bindReader("2010000007");
  auto write = std::make_shared<UISeminiarWriteViewCtrl>();
  write->setSendType(1);
  write->setEventId(42);
  show(write);
  // 300 blanks would be 150 units if blanks counted: over the limit, in red.
  write->bodyTextView()->setText(std::string(300, ' '));
  write->checkText();
  EXPECT_EQ(write->restCountLabel()->text(), "140");
  EXPECT_EQ(write->restCountLabel()->textColor(), UIColor::blackColor());
  EXPECT_FALSE(write->sendButton()->isEnabled());
  write->sendAction(Value());
  EXPECT_EQ(feedback->shownPrompt(), "请输入内容");
  EXPECT_TRUE(sent(RequestType::SeminarPost).empty());
}

TEST_F(SeminarComposerTest, TheUpcomingSeminarsQuestionTabHoldsTheComposer) {
  auto screen = open(seminar(kSeminarUpcoming));
  ASSERT_TRUE(tapTab("我要提问"));
  auto talk = std::dynamic_pointer_cast<UISTalkView>(screen->seminarView());
  ASSERT_TRUE(talk);
  EXPECT_EQ(talk->tableViewNumberOfRowsInSection(talk->ctableView(), 0), 1);
  EXPECT_FALSE(talk->ctableView()->isScrollEnabled());
  auto write = talk->writeView();
  ASSERT_TRUE(write);
  EXPECT_EQ(write->frame(), CGRectMake(0, 0, 320, 372));
  EXPECT_EQ(write->writeType(), 0);
  EXPECT_EQ(write->bodyTextView()->text(), "#在线研讨会# 提问：@童品渠道研究 ");
  EXPECT_TRUE(ScreenDriver::findText("提问给："));
  write->bodyTextView()->setText("#在线研讨会# 提问：@童品渠道研究 几点开始");
  seminartest::bindReader("2010000007");
  ASSERT_TRUE(ScreenDriver::tapText("发送"));
  EXPECT_EQ(NSConfig::readCacheValueWithKey("write_seminar_id_is_42"), Value(" 几点开始"));
  ASSERT_EQ(sent(RequestType::SeminarPost),
            (std::vector<std::vector<std::string>>{
                {"#在线研讨会# 提问：@童品渠道研究 几点开始", "1", "42"}}));
}

// Every seminar composer's count stands clear of its clear button's cross, also once the
// keyboard has moved them: the question tab's, 我要发言's and 向TA提问's.
TEST_F(SeminarComposerTest, TheCountStandsClearOfTheClearButtonInEveryComposer) {
  seminartest::bindReader("2010000007");
  auto check = [&](const std::shared_ptr<UILabel>& count, const std::shared_ptr<UIView>& clear) {
    auto button = std::dynamic_pointer_cast<UIButton>(clear);
    ASSERT_TRUE(count && button) << window->dump();
    window->layoutIfNeeded();
    EXPECT_GE(roomBeforeCross(count, button), 5) << window->dump();
  };
  auto screen = open(seminar(kSeminarUpcoming));
  ASSERT_TRUE(tapTab("我要提问"));
  auto talk = std::dynamic_pointer_cast<UISTalkView>(screen->seminarView());
  ASSERT_TRUE(talk && talk->writeView());
  check(talk->writeView()->restCountLabel(),
        talk->writeView()->viewWithTag(UIWriteView::kClearTag));
  ASSERT_TRUE(talk->writeView()->bodyTextView()->becomeFirstResponder());
  MainLoop::advance(1);
  check(talk->writeView()->restCountLabel(),
        talk->writeView()->viewWithTag(UIWriteView::kClearTag));

  auto ask = std::make_shared<UISeminiarAskViewCtrl>();
  ask->setEventId(1);
  show(ask);
  MainLoop::advance(1);
  check(ask->writeView()->restCountLabel(), ask->writeView()->viewWithTag(UIWriteView::kClearTag));

  auto question = std::make_shared<UISeminiarWriteViewCtrl>();
  question->setSendType(1);
  question->setEventId(42);
  show(question);
  MainLoop::advance(1);
  check(question->restCountLabel(),
        question->view()->viewWithTag(UISeminiarWriteViewCtrl::kClearTag));
}

// The composers with the content server behind them (stopped by the tests that need it).
class SeminarDraftTest : public SeminarComposerTest {
 protected:
  bool servesContent() const override { return true; }
  // The prompts shown over two seconds, in order.
  static std::vector<std::string> promptsShown() {
    std::vector<std::string> seen;
    for (int i = 0; i < 20; ++i) {
      std::string now = ShownFeedback::shownPrompt();
      if (!now.empty() && (seen.empty() || seen.back() != now)) seen.push_back(now);
      MainLoop::runUntil([] { return false; }, 0.02);
      MainLoop::advance(0.1);
    }
    return seen;
  }
  static Value storedDraft(const std::string& key) {
    return propertyListWithContentsOfFile(NSConfig::getCacheConfigPath(kCacheConfigStoreName))[key];
  }
};

// The upcoming seminar's question, sent on a full disk to a server that has stopped: the reader
// is told that it was not saved, the failed send leaves it in the composer, the tab left and
// shown again brings it back, and it reaches the disk once the disk takes it.
TEST_F(SeminarDraftTest, AQuestionSentToAStoppedServerOnAFullDiskIsKeptAndTheReaderTold) {
  seminartest::bindReader("2010000007");
  auto screen = open(seminar(kSeminarUpcoming));
  ASSERT_TRUE(tapTab("我要提问"));
  auto talk = std::dynamic_pointer_cast<UISTalkView>(screen->seminarView());
  ASSERT_TRUE(talk);
  auto write = talk->writeView();
  ASSERT_TRUE(write);
  ASSERT_TRUE(ScreenDriver::tap(write->bodyTextView()));
  ASSERT_TRUE(ScreenDriver::typeText("会后有回放吗"));
  const std::string question = "#在线研讨会# 提问：@童品渠道研究 会后有回放吗";
  ASSERT_EQ(write->bodyTextView()->text(), question);
  content.stop();
  {
    testsupport::FileSizeLimit full(0);
    if (!full.applied()) GTEST_SKIP() << "this machine cannot make a full disk";
    ASSERT_TRUE(ScreenDriver::tapText("发送"));
    EXPECT_EQ(promptsShown(), std::vector<std::string>{"存储空间不足，草稿未能保存"});
    // The send failed and is over: the bar says so, and no more that it is sending.
    EXPECT_EQ(sent(RequestType::SeminarPost).size(), 1u);
    EXPECT_EQ(ShownFeedback::shownStatusBars(), std::vector<std::string>{"message:发送失败"});
    EXPECT_EQ(write->bodyTextView()->text(), question);

    // Another tab, and back: the question.
    ASSERT_TRUE(tapTab("活动介绍"));
    EXPECT_NE(ShownFeedback::shownPrompt(), "存储空间不足，草稿未能保存");
    write.reset();
    talk.reset();
    ASSERT_TRUE(tapTab("我要提问"));
    talk = std::dynamic_pointer_cast<UISTalkView>(screen->seminarView());
    ASSERT_TRUE(talk);
    write = talk->writeView();
    ASSERT_TRUE(write);
    EXPECT_EQ(write->bodyTextView()->text(), question);
    EXPECT_NE(screen->view()->dump().find("会后有回放吗"), std::string::npos);
    EXPECT_TRUE(storedDraft("write_seminar_id_is_42").isNil() ||
                storedDraft("write_seminar_id_is_42") == Value(""));
  }
  MainLoop::advance(PendingWrites::kRetryInterval + 0.5);
  EXPECT_EQ(storedDraft("write_seminar_id_is_42"), Value(" 会后有回放吗"));
}

// 我要发言 of a live seminar: 返回 keeps the question as the question tab keeps its own, and
// 我要发言 again shows it.  On a full disk 返回 first stays, saying why, with the question;
// the second 返回 leaves, and the question still comes back.
TEST_F(SeminarDraftTest, BackFromTheAskScreenKeepsTheQuestion) {
  seminartest::bindReader("2010000007");
  auto screen = open(seminar(kSeminarLive));
  auto askScreen = [&]() -> std::shared_ptr<UISeminiarAskViewCtrl> {
    if (!ScreenDriver::tapText("我要发言")) return nullptr;
    MainLoop::advance(1);
    window->layoutIfNeeded();
    return std::dynamic_pointer_cast<UISeminiarAskViewCtrl>(top());
  };
  auto back = [&] {
    ShownFeedback::dismissPrompt();
    EXPECT_TRUE(ScreenDriver::tapText("返回"));
    MainLoop::advance(1);
  };
  // Left by 返回 with the words typed, and opened again by 我要发言: the words.
  auto leftAndOpenedAgain = [&](const std::string& words) {
    back();
    EXPECT_EQ(top(), screen);
    auto again = askScreen();
    if (again)
      EXPECT_EQ(again->writeView()->bodyTextView()->text(),
                "#在线研讨会# 提问：@童品渠道研究 " + words);
    EXPECT_NE(window->dump().find(words), std::string::npos);
    return again;
  };
  auto ask = askScreen();
  ASSERT_TRUE(ask) << window->dump();
  ASSERT_TRUE(ScreenDriver::tap(ask->writeView()->bodyTextView()));
  ASSERT_TRUE(ScreenDriver::typeText("现场有回放吗"));
  ask = leftAndOpenedAgain("现场有回放吗");
  ASSERT_TRUE(ask);

  ASSERT_TRUE(ScreenDriver::tap(ask->writeView()->bodyTextView()));
  ASSERT_TRUE(ScreenDriver::typeText("，几点"));
  {
    testsupport::FileSizeLimit full(0);
    if (!full.applied()) GTEST_SKIP() << "this machine cannot make a full disk";
    ASSERT_TRUE(ScreenDriver::tapText("返回"));
    EXPECT_EQ(promptsShown(), std::vector<std::string>{"存储空间不足，草稿未能保存"});
    EXPECT_EQ(top(), ask);
    ask = leftAndOpenedAgain("现场有回放吗，几点");
    ASSERT_TRUE(ask);
    back();
  }
  MainLoop::advance(PendingWrites::kRetryInterval + 0.5);
  EXPECT_EQ(storedDraft("write_seminar_id_is_42"), Value(" 现场有回放吗，几点"));
}

// 我要发言 opens with the keyboard up under the question: what the reader types goes after the
// prefix at once, no tap on the text first (golden looked at).
TEST_F(SeminarDraftTest, Golden_TheAskScreenOpensWithTheKeyboardUpAndTakesWhatIsTyped) {
  seminartest::bindReader("2010000007");
  open(seminar(kSeminarLive));
  ASSERT_TRUE(ScreenDriver::tapText("我要发言"));
  MainLoop::advance(1);
  window->layoutIfNeeded();
  auto ask = std::dynamic_pointer_cast<UISeminiarAskViewCtrl>(top());
  ASSERT_TRUE(ask) << window->dump();
  auto text = ask->writeView()->bodyTextView();
  EXPECT_TRUE(text->isFirstResponder());
  EXPECT_TRUE(UIKeyboard::isVisible());
  ASSERT_TRUE(UIKeyboard::window());
  const std::string keyboard = UIKeyboard::window()->dump();
  EXPECT_NE(keyboard.find("UIKeyboard"), std::string::npos) << keyboard;
  EXPECT_EQ(UIKeyboard::frameOnScreen(), CGRectMake(0, 264, 320, 216));
  // The host strip stands on the keyboard, the text and its count above it.
  EXPECT_EQ(ask->writeView()->viewWithTag(UIWriteView::kStripTag)->frame().origin.y, 200 - 44);
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "seminar-ask-keyboard"));
  ASSERT_TRUE(ScreenDriver::typeText("现场有回放吗"));
  EXPECT_EQ(text->text(), "#在线研讨会# 提问：@童品渠道研究 现场有回放吗");
  EXPECT_EQ(ask->writeView()->restCountLabel()->text(), "117");
}

// 我要发言 sent to a server that has stopped: the screen leaves as after any send, so the status
// bar must say the question did not go out; 我要发言 again shows it.
TEST_F(SeminarDraftTest, AQuestionFromTheAskScreenThatNeverReachedTheServerSaysSo) {
  seminartest::bindReader("2010000007");
  auto screen = open(seminar(kSeminarLive));
  ASSERT_TRUE(ScreenDriver::tapText("我要发言"));
  MainLoop::advance(1);
  window->layoutIfNeeded();
  auto ask = std::dynamic_pointer_cast<UISeminiarAskViewCtrl>(top());
  ASSERT_TRUE(ask) << window->dump();
  ASSERT_TRUE(ScreenDriver::tap(ask->writeView()->bodyTextView()));
  ASSERT_TRUE(ScreenDriver::typeText("现场有回放吗"));
  content.stop();
  ASSERT_TRUE(ScreenDriver::tapText("发送"));
  ask.reset();
  // The bars as they show between tenths of a second, for up to three seconds.
  std::vector<std::string> bars;
  for (int i = 0; i < 30; ++i) {
    for (const std::string& bar : ShownFeedback::shownStatusBars())
      if (bars.empty() || bars.back() != bar) bars.push_back(bar);
    MainLoop::runUntil([] { return false; }, 0.02);
    MainLoop::advance(0.1);
  }
  EXPECT_EQ(bars, (std::vector<std::string>{"message:正在发送…", "message:发送失败"}));
  EXPECT_TRUE(ShownFeedback::shownStatusBars().empty());
  EXPECT_EQ(top(), screen);
  ASSERT_TRUE(ScreenDriver::tapText("我要发言"));
  MainLoop::advance(1);
  window->layoutIfNeeded();
  ask = std::dynamic_pointer_cast<UISeminiarAskViewCtrl>(top());
  ASSERT_TRUE(ask);
  EXPECT_EQ(ask->writeView()->bodyTextView()->text(),
            "#在线研讨会# 提问：@童品渠道研究 现场有回放吗");
}

}  // namespace
