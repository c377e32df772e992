// A seminar's page: its tabs and right button by status, tab taps, the bind prompt and the
// resumed ask, the calendar entry through the event editor, the swipes and the more screen.
#include <gtest/gtest.h>

#include "EventKit/EKEventEditViewController.h"
#include "EventKit/EKEventStore.h"
#include "Foundation/NSFileManager.h"
#include "UIKit/UIAlertView.h"
#include "UIKit/UIKeyboard.h"
#include "UIKit/UINavigationController.h"
#include "core/NSMsgSend.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "net/api/ApiTestSupport.h"
#include "net/api/ClientPlatformAccount.h"
#include "screens/seminar/SeminarTestSupport.h"
#include "screens/seminar/UISActivityView.h"
#include "screens/seminar/UISMoreViewCtrl.h"
#include "screens/seminar/UISPreordainView.h"
#include "screens/seminar/UISQuestionView.h"
#include "screens/seminar/UISTalkView.h"
#include "screens/seminar/UISeminiarAskViewCtrl.h"
#include "screens/seminar/UISeminiarWriteViewCtrl.h"
#include "screens/seminar/UIWriteView.h"
#include "support/BusRecorder.h"
#include "ui/widgets/UIZMTextView.h"

namespace {

using seminartest::seminar;
using seminartest::SeminarScreenTest;

// Posts the bind-success notification as account binding would; the message type picks which
// refused action resumes: kBindSpeak is taken by the screen, kBindAsk by the tab view.
void bindingArrives(int event) {
  auto msg = std::make_shared<NSMsgSend>();
  msg->type = event;
  postNotificationObject(kBindAccountOk, msg);
}

// Walks the five tabs of each status that has them, checking which view index each tap selects and
// what the right button then shows.
TEST_F(SeminarScreenTest, EachStatusHasItsTabsAndRightButton) {
  struct Case {
    int status;
    std::vector<std::string> tabs;
    // The right button on tabs 0 to 4: its title, or "hidden".
    std::vector<std::string> button;
  } cases[] = {
      {kSeminarLive,
       {"活动介绍", "嘉宾发言", "热门讨论", "我的关注", "预订资料"},
       {"我要发言", "我要发言", "我要发言", "我要发言", "我要发言"}},
      {kSeminarUpcoming,
       {"活动介绍", "现有发言", "我要提问", "我的关注", "预先登记"},
       {"hidden", "hidden", "发送", "hidden", "设置日历"}},
      {kSeminarEnded,
       {"活动介绍", "嘉宾发言", "热门讨论", "我的关注", "信息订阅"},
       {"更多", "更多", "更多", "更多", "更多"}},
  };
  // Bound, so that the tabs needing an account show no bind prompt.
  ClientPlatformAccount::setCurrent(std::make_shared<apitest::BoundAccount>());
  // No content server runs here: the lists' requests fail, whenever the failure comes back.  A
  // failure is no empty follow list, which would put the question composer and its send button
  // on that tab (SeminarQuestionListTest).
  for (const auto& c : cases) {
    // Each status opens its own screen, popped at the end of the loop so the next one starts from
    // the same stack.
    auto screen = open(seminar(c.status));
    ASSERT_TRUE(screen->tapView());
    // The tab bar sits at the bottom: y 416 plus height 44 ends at 460, the seminar view's height.
    EXPECT_EQ(screen->tapView()->frame(), CGRectMake(0, 416, 320, 44));
    for (size_t t = 0; t < 5; ++t) {
      ASSERT_TRUE(tapTab(c.tabs[t])) << c.status << " " << c.tabs[t];
      // Lets the tab switch and the button update settle before they are read.
      MainLoop::advance(0.1);
      // The tab's position in the bar is the view index: tapping the third caption gives 2.
      ASSERT_EQ(screen->seminarView()->indexType(), int(t)) << c.status;
      auto button = screen->rightButton();
      ASSERT_TRUE(button);
      // Upcoming seminars hide the button on three tabs; live and ended ones show the same title
      // on all five.
      EXPECT_EQ(button->isHidden() ? "hidden" : rightTitle(screen), c.button[t])
          << c.status << " tab " << t;
    }
    navigation->popViewControllerAnimated(false);
  }
  // Any other status: no tabs, an empty button.
  auto other = open(seminar(0));
  EXPECT_FALSE(ScreenDriver::findText("活动介绍"));
  EXPECT_EQ(rightTitle(other), "");
  EXPECT_TRUE(std::dynamic_pointer_cast<UISActivityView>(other->seminarView()));
}

TEST_F(SeminarScreenTest, ATabTapStopsTheOldViewAndShowsTheNewOneBehindTheBars) {
  auto bus = BusRecorder::observing({kGlobeRequest});
  ClientPlatformAccount::setCurrent(std::make_shared<apitest::BoundAccount>());
  auto screen = open(seminar(kSeminarUpcoming));
  auto first = screen->seminarView();
  EXPECT_EQ(first->frame(), CGRectMake(0, 0, 320, 460));
  EXPECT_EQ(first->ctableView()->frame(), CGRectMake(0, 44, 320, 372));
  // Counted first, since opening the page may already have posted cancels; the tap must add
  // exactly one, for the old view's requests.
  int cancels = bus->count(kGlobeRequest, RequestType::Cancel);
  ASSERT_TRUE(tapTab("我要提问"));
  EXPECT_EQ(bus->count(kGlobeRequest, RequestType::Cancel), cancels + 1);
  // The old view is taken out of the view tree, not only hidden.
  EXPECT_FALSE(first->superview());
  EXPECT_TRUE(std::dynamic_pointer_cast<UISTalkView>(screen->seminarView()));
  // The new view is the first subview, so the top bar and tab bar drawn after it stay on top; its
  // table starts at 44 and is 372 high, ending at 416 where the tab bar begins.
  EXPECT_EQ(screen->view()->subviews().front(), screen->seminarView());
  ASSERT_TRUE(tapTab("预先登记"));
  EXPECT_TRUE(std::dynamic_pointer_cast<UISPreordainView>(screen->seminarView()));
  ASSERT_TRUE(tapTab("现有发言"));
  // The tab's tip is its first row.
  EXPECT_EQ(screen->seminarView()->textInfo().value_or(""), "提问请尽量具体。");
  EXPECT_TRUE(ScreenDriver::findText("提问请尽量具体。"));
}

TEST_F(SeminarScreenTest, SpeakingNeedsABoundAccountAndResumesAfterBinding) {
  // Clears alerts left from before, so the count below sees only this tap's bind prompt.
  UIAlertView::removeAllVisibleAlerts();
  auto s = seminar(kSeminarLive);
  auto screen = open(s);
  // No account is bound yet: the tap shows one bind prompt and pushes nothing.
  ASSERT_TRUE(ScreenDriver::tapText("我要发言"));
  EXPECT_EQ(UIAlertView::visibleAlerts().size(), 1u);
  EXPECT_EQ(top(), screen);
  UIAlertView::removeAllVisibleAlerts();

  ClientPlatformAccount::setCurrent(std::make_shared<apitest::BoundAccount>());
  // Binding now, with the speak type, makes the screen push the ask screen it refused before.
  bindingArrives(UISeminarToolViewCtrl::kBindSpeak);
  MainLoop::advance(0.5);
  auto ask = std::dynamic_pointer_cast<UISeminiarAskViewCtrl>(top());
  ASSERT_TRUE(ask);
  // The ask screen and its write view carry seminar 42 and its host list.
  EXPECT_EQ(ask->eventId(), 42);
  ASSERT_TRUE(ask->writeView());
  EXPECT_EQ(ask->writeView()->eventId(), 42);
  EXPECT_EQ(ask->writeView()->hostList(), *s->hostList);
  navigation->popViewControllerAnimated(false);

  // Bound: the button opens it at once.
  ASSERT_TRUE(ScreenDriver::tapText("我要发言"));
  MainLoop::advance(0.5);
  EXPECT_TRUE(std::dynamic_pointer_cast<UISeminiarAskViewCtrl>(top()));
}

TEST_F(SeminarScreenTest, ARefusedQuestionToAHostIsAskedOfThatHostAfterBinding) {
  UIAlertView::removeAllVisibleAlerts();
  auto screen = open(seminar(kSeminarLive));
  // Live seminars show ask buttons on host rows; row 2 is the second host's.
  auto asks = ScreenDriver::findText("向TA提问");
  ASSERT_TRUE(asks);
  // The second host's button (row 2).
  auto activity = screen->seminarView();
  auto cell = activity->ctableView()->cellForRowAtIndexPath(NSIndexPath{0, 2});
  ASSERT_TRUE(cell);
  std::shared_ptr<UIView> button;
  // Searches the cell's view tree depth first; if several buttons match, the last one found is
  // kept.
  std::function<void(const std::shared_ptr<UIView>&)> find = [&](const std::shared_ptr<UIView>& v) {
    for (const auto& sub : v->subviews()) {
      auto b = std::dynamic_pointer_cast<UIButton>(sub);
      if (b && b->titleForState(UIControlStateNormal) == "向TA提问") button = b;
      find(sub);
    }
  };
  find(cell);
  ASSERT_TRUE(button);
  ASSERT_TRUE(ScreenDriver::tap(button));
  // Unbound, the tap shows the bind prompt instead of a composer.
  EXPECT_EQ(UIAlertView::visibleAlerts().size(), 1u);
  UIAlertView::removeAllVisibleAlerts();

  // Another type goes to the tab view, which asks the host it kept.
  ClientPlatformAccount::setCurrent(std::make_shared<apitest::BoundAccount>());
  // The ask type goes to the tab view, which kept the host from the refused tap.
  bindingArrives(UISeminarBaseView::kBindAsk);
  MainLoop::advance(0.5);
  auto write = std::dynamic_pointer_cast<UISeminiarWriteViewCtrl>(top());
  ASSERT_TRUE(write);
  EXPECT_EQ(write->sendType(), 1);
  EXPECT_EQ(write->eventId(), 42);
  // The composer is prefilled with the question prefix and the second host's name, and that text
  // is also its default string.
  EXPECT_EQ(write->bodyTextView()->text(), "#在线研讨会#提问：@童品渠道研究 ");
  EXPECT_EQ(write->defaultString(), write->bodyTextView()->text());
  navigation->popViewControllerAnimated(false);
  MainLoop::advance(0.5);

  // Nothing kept: a second binding opens nothing.
  bindingArrives(UISeminarBaseView::kBindAsk);
  MainLoop::advance(0.5);
  EXPECT_EQ(top(), screen);
}

// Calendar tests start from an empty store: set-up deletes the calendar file that saved events go
// to.
class SeminarCalendarTest : public SeminarScreenTest {
 protected:
  void SetUp() override {
    SeminarScreenTest::SetUp();
    NSFileManager::defaultManager().removeItemAtPath(EKEventStore::calendarPath());
  }
  // Opens the upcoming seminar's registration tab, taps "设置日历" and answers the editor with
  // the button of its bar ("存储" or "取消").
  std::shared_ptr<UISeminarToolViewCtrl> answerEditor(const char* button,
                                                      NSSeminarPtr s = seminar(kSeminarUpcoming)) {
    auto screen = open(s);
    EXPECT_TRUE(tapTab("预先登记"));
    EXPECT_TRUE(ScreenDriver::tapText("设置日历"));
    // Gives the editor time to come up as a modal before its bar is tapped.
    MainLoop::advance(1.0);
    EXPECT_TRUE(
        std::dynamic_pointer_cast<EKEventEditViewController>(screen->modalViewController()));
    EXPECT_TRUE(ScreenDriver::tapText(button));
    MainLoop::advance(1.0);
    return screen;
  }
};

TEST_F(SeminarCalendarTest, TheEditorShowsTheSeminarAndSavingPutsItIntoTheCalendar) {
  auto screen = open(seminar(kSeminarUpcoming));
  ASSERT_TRUE(tapTab("预先登记"));
  ASSERT_TRUE(ScreenDriver::tapText("设置日历"));
  MainLoop::advance(1.0);
  auto editor = std::dynamic_pointer_cast<EKEventEditViewController>(screen->modalViewController());
  ASSERT_TRUE(editor);
  // What the reader sees: the event's title, place, start, end and notes, and the bar.
  std::string dump = editor->view()->dump();
  for (const char* shown :
       {"text=\"添加事件\"", "text=\"母婴门店会员运营实战\"", "placeholder=\"位置\"",
        "text=\"2013年6月20日 14:00\"", "text=\"2013年6月20日 16:00\"",
        "text=\"分享会员分层与复购经验\"", "title=\"取消\"", "title=\"存储\""})
    EXPECT_NE(dump.find(shown), std::string::npos) << shown << "\n" << dump;
  // The reader names the place before saving.
  ASSERT_TRUE(ScreenDriver::tapLabel("位置"));
  ASSERT_TRUE(ScreenDriver::typeText("线上直播间"));
  ASSERT_TRUE(ScreenDriver::tapText("存储"));
  MainLoop::advance(1.0);
  // Saving dismisses the editor and puts the keyboard away.
  EXPECT_FALSE(screen->modalViewController());
  EXPECT_FALSE(UIKeyboard::isVisible());
  // A fresh store reads what the save wrote, so this checks the stored calendar, not the editor's
  // event.
  EKEventStore store;
  ASSERT_EQ(store.events().size(), 1u);
  const auto& event = store.events()[0];
  EXPECT_EQ(event->title, "母婴门店会员运营实战");
  EXPECT_EQ(event->notes, "分享会员分层与复购经验");
  // Formatted in local time: the seminar's times are taken as local, so 14:00 stays 14:00.
  NSDateFormatter local;
  local.setDateFormat("yyyy-MM-dd HH:mm");
  EXPECT_EQ(local.stringFromDate(event->startDate), "2013-06-20 14:00");
  EXPECT_EQ(local.stringFromDate(event->endDate), "2013-06-20 16:00");
  EXPECT_EQ(event->location, "线上直播间");
  // One status bar message, recorded with its kind.
  EXPECT_EQ(feedback->shownStatusBars(), std::vector<std::string>{"ok:设置成功!"});
  // The seminar's page answers again: its tabs change.
  ASSERT_TRUE(tapTab("活动介绍"));
  EXPECT_TRUE(std::dynamic_pointer_cast<UISActivityView>(screen->seminarView()));
}

TEST_F(SeminarCalendarTest, CancellingStoresNothingAndARefusedSaveSaysSo) {
  // Cancelling stores nothing and shows no message.
  auto screen = answerEditor("取消");
  EXPECT_TRUE(EKEventStore().events().empty());
  EXPECT_TRUE(feedback->shownStatusBars().empty());
  navigation->popViewControllerAnimated(false);

  // Every save now fails; clearing the feedback keeps the first round's messages out of the check.
  EKEventStore::setSaveError(NSError::errorWithDomain("EKErrorDomain", 1, Value()));
  feedback->clear();
  answerEditor("存储");
  EXPECT_TRUE(EKEventStore().events().empty());
  EXPECT_EQ(feedback->shownStatusBars(), std::vector<std::string>{"ok:设置失败!"});
  // The failure shows a message but plays no sound.
  EXPECT_TRUE(feedback->sounds().empty());
}

TEST_F(SeminarCalendarTest, DeletingRemovesTheEventAndUnreadTimesKeepTheEditorsOwn) {
  auto s = seminar(kSeminarUpcoming);
  // An empty start and an end that doesn't fit the seminar's date format are both left unread.
  s->timeStart = "";
  s->timeEnd = "2013-06-20 4pm";
  auto screen = open(s);
  ASSERT_TRUE(tapTab("预先登记"));
  ASSERT_TRUE(ScreenDriver::tapText("设置日历"));
  MainLoop::advance(1.0);
  auto editor = std::dynamic_pointer_cast<EKEventEditViewController>(screen->modalViewController());
  ASSERT_TRUE(editor);
  // The editor's own dates: from now, an hour long.
  EXPECT_EQ(editor->event()->endDate.secondsSince1970 - editor->event()->startDate.secondsSince1970,
            3600);
  // Calls the delegate directly: Saved writes the event to the store, Deleted takes it out again.
  screen->eventEditViewControllerDidCompleteWithAction(editor, EKEventEditViewAction::Saved);
  ASSERT_EQ(EKEventStore().events().size(), 1u);
  screen->eventEditViewControllerDidCompleteWithAction(editor, EKEventEditViewAction::Deleted);
  EXPECT_TRUE(EKEventStore().events().empty());
}

TEST_F(SeminarScreenTest, ARightSwipeOfMoreThan100PointsLeaves) {
  auto screen = open(seminar(kSeminarLive));
  ASSERT_TRUE(tapTab("嘉宾发言"));
  letTheTabSettle();
  // Recorded only after the tab has settled, so the tab's own cancels are not counted.
  auto bus = BusRecorder::observing({kGlobeRequest});
  // A drag of exactly 100 points is not enough: the page stays and nothing is cancelled.
  ASSERT_TRUE(ScreenDriver::drag(CGPointMake(100, 300), CGPointMake(200, 300)));
  MainLoop::advance(0.5);
  EXPECT_EQ(top(), screen);
  EXPECT_EQ(bus->count(kGlobeRequest, RequestType::Cancel), 0);
  // 101 points leaves the page, and leaving posts one Cancel for its requests.
  ASSERT_TRUE(ScreenDriver::drag(CGPointMake(100, 300), CGPointMake(201, 300)));
  MainLoop::advance(0.5);
  EXPECT_NE(top(), screen);
  EXPECT_EQ(bus->count(kGlobeRequest, RequestType::Cancel), 1);
}

TEST_F(SeminarScreenTest, InADetailARightSwipeClosesTheDetailNotTheScreen) {
  auto screen = open(seminar(kSeminarLive));
  ASSERT_TRUE(tapTab("嘉宾发言"));
  letTheTabSettle();
  auto tab = screen->seminarView();
  // Marks the tab as showing a detail, as opening one would.
  tab->setIsInDetail(true);
  ASSERT_TRUE(ScreenDriver::drag(CGPointMake(100, 300), CGPointMake(201, 300)));
  MainLoop::advance(1.0);
  EXPECT_EQ(top(), screen);
  // The swipe only leaves the detail; the screen stays on top.
  EXPECT_FALSE(tab->isInDetail());
}

TEST_F(SeminarScreenTest, ASeminarWithoutHostsTipsOrTimesStillShowsItsPage) {
  auto s = seminar(kSeminarUpcoming);
  s->hostList.reset();
  s->tipList.reset();
  s->timeStart = s->timeEnd = "";
  auto screen = open(s);
  // With no hosts the activity table keeps a single row, the one with the recommend action.
  EXPECT_EQ(screen->seminarView()->ctableView()->numberOfRowsInSection(0), 1);
  EXPECT_TRUE(ScreenDriver::findText("推荐给好友"));
  for (const char* tab : {"现有发言", "我要提问", "我的关注", "预先登记"}) {
    ASSERT_TRUE(tapTab(tab)) << tab;
    // With no tips, no tab has a tip text.
    EXPECT_FALSE(screen->seminarView()->textInfo()) << tab;
  }
  // Leaves no alert behind for the tests that follow.
  UIAlertView::removeAllVisibleAlerts();
}

TEST_F(SeminarScreenTest, TheEndedSeminarsMoreScreenLoadsItsRegistrationViewHalfASecondLater) {
  auto s = seminar(kSeminarEnded);
  auto tip = std::make_shared<NSTextInfo>();
  tip->index = 0;
  tip->c_tip = "欢迎订阅嘉宾资料。";
  // Added to the default tips; index 0 is the one the more screen's registration view shows.
  s->tipList->push_back(tip);
  open(s);
  ASSERT_TRUE(ScreenDriver::tapText("更多"));
  // At 0.4 seconds the more screen is up, but its registration view has not loaded its tip yet.
  MainLoop::advance(0.4);
  auto more = std::dynamic_pointer_cast<UISMoreViewCtrl>(top());
  ASSERT_TRUE(more);
  auto preordain = std::dynamic_pointer_cast<UISPreordainView>(more->view()->subviews().front());
  ASSERT_TRUE(preordain);
  EXPECT_EQ(preordain->frame(), CGRectMake(0, 0, 320, 460));
  // The registration view holds the same seminar object the page was opened with.
  EXPECT_EQ(preordain->seminar(), s);
  EXPECT_TRUE(ScreenDriver::findText("更多"));
  EXPECT_FALSE(preordain->textInfo());
  // 0.2 seconds more, 0.6 in all, passes the half-second delay, and the tip appears.
  MainLoop::advance(0.2);
  EXPECT_EQ(preordain->textInfo().value_or(""), "欢迎订阅嘉宾资料。");
}

}  // namespace
