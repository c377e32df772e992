/*
 * Runs one seminar's page: the bottom tab bar, the single tab view above it, the navigation bar's
 * right button, a screen-wide pan gesture, and the calendar and mail side screens. toolBarType_,
 * the seminar's status, decides the tab titles and icons, the view class for each tab, which tabs
 * take the swipe, and what the right button says and does. naviTabSelect tears down the current
 * tab view before building the next one. It sets the right button before the new view loads its
 * data, so a view that changes the button while loading keeps that change. The bind notification
 * subscribed in create() either opens the ask screen or is handed to the tab view.
 */
#include "screens/seminar/UISeminarToolViewCtrl.h"

#include <vector>

#include "Foundation/NSClass.h"
#include "Foundation/NSDate.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImage.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIPanGestureRecognizer.h"
#include "UIKit/UIScreen.h"
#include "core/FeedbackPresenter.h"
#include "core/NSGlobe.h"
#include "core/NSMsgSend.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/UIBkImageView.h"
#include "net/api/NSWeiBoNet.h"
#include "screens/seminar/UISActivityView.h"
#include "screens/seminar/UISMoreViewCtrl.h"
#include "screens/seminar/UISPreordainView.h"
#include "screens/seminar/UISQuestionView.h"
#include "screens/seminar/UISTalkView.h"
#include "screens/seminar/UISeminiarAskViewCtrl.h"
#include "ui/framework/NSStatusShow.h"
#include "ui/framework/ScreenOpeners.h"

NS_CLASS_IMPLEMENTATION(UISeminarToolViewCtrl) {}

namespace {

// Title and image name of one bottom-bar tab; both point at string literals.
struct Tab {
  const char* title;
  const char* icon;
};

// The five tabs of each status.
const std::vector<Tab>& tabsOf(int status) {
  // The lists are built once, on the first call, and returned by reference. An unknown status
  // returns the empty list, which gives an empty tab bar.
  static const std::vector<Tab> live = {{"活动介绍", "tapInfo"},
                                        {"嘉宾发言", "tapfayan"},
                                        {"热门讨论", "tapwenda"},
                                        {"我的关注", "tapgenzong"},
                                        {"预订资料", "tapziliao"}};
  static const std::vector<Tab> upcoming = {{"活动介绍", "tapInfo"},
                                            {"现有发言", "taptiwenList"},
                                            {"我要提问", "taptiwen"},
                                            {"我的关注", "tapgenzong"},
                                            {"预先登记", "tapdengji"}};
  static const std::vector<Tab> ended = {{"活动介绍", "tapInfo"},
                                         {"嘉宾发言", "tapfayan"},
                                         {"热门讨论", "tapwenda"},
                                         {"我的关注", "tapgenzong"},
                                         {"信息订阅", "tapxiazai"}};
  static const std::vector<Tab> none;
  switch (status) {
    case kSeminarLive:
      return live;
    case kSeminarUpcoming:
      return upcoming;
    case kSeminarEnded:
      return ended;
    default:
      return none;
  }
}

// Which tabs also close the screen on a swipe.
bool swipes(int status, long tab) {
  // Tab 0 never takes the swipe. For an upcoming seminar, tabs 1 and 4 do; for any other status,
  // tabs 1, 2 and 3 do.
  switch (tab) {
    case 1:
      return true;
    case 2:
    case 3:
      return status != kSeminarUpcoming;
    case 4:
      return status == kSeminarUpcoming;
    default:
      return false;
  }
}

std::shared_ptr<UISeminarBaseView> makeTabView(int status, long tab, CGRect frame) {
  // Tabs 1 and 3 fall to the default and get a question view. Only an upcoming seminar's tab 2
  // becomes a talk view, and tab 4 is a preordain view whatever the status.
  switch (tab) {
    case 0:
      return UISeminarBaseView::make<UISActivityView>(frame);
    case 2:
      if (status == kSeminarUpcoming) return UISeminarBaseView::make<UISTalkView>(frame);
      return UISeminarBaseView::make<UISQuestionView>(frame);
    case 4:
      return UISeminarBaseView::make<UISPreordainView>(frame);
    default:
      return UISeminarBaseView::make<UISQuestionView>(frame);
  }
}

// An unknown status gives an empty title, so the button shows no text.
const char* rightTitle(int status) {
  switch (status) {
    case kSeminarLive:
      return "我要发言";
    case kSeminarUpcoming:
      return "设置日历";
    case kSeminarEnded:
      return "更多";
    default:
      return "";
  }
}

// A seminar time; nullopt for a text that does not read.
std::optional<NSDateValue> seminarTime(const std::string& text) {
  // An empty time returns before any formatter is built. A text that does not read in this exact
  // format also yields nullopt, and openCalendar then leaves that date as the new event had it.
  if (text.empty()) return std::nullopt;
  NSDateFormatter formatter;
  formatter.setDateFormat("yyyy-MM-dd HH:mm:ss");
  return formatter.dateFromString(text);
}

}  // namespace

std::shared_ptr<UISeminarToolViewCtrl> UISeminarToolViewCtrl::create() {
  auto screen = std::make_shared<UISeminarToolViewCtrl>();
  // The selector holds the screen weakly, so the subscription does not keep the screen alive; the
  // destructor removes it.
  addObserverWithSelector(screen->weak_from_this(),
                          selector(screen->weakSelf<UISeminarToolViewCtrl>(),
                                   &UISeminarToolViewCtrl::bindAccountOk, "bindAccountOk:"),
                          kBindAccountOk);
  return screen;
}

UISeminarToolViewCtrl::~UISeminarToolViewCtrl() {
  removeObserver(weak_from_this());
}

void UISeminarToolViewCtrl::viewDidLoad() {
  UINavibarBaseViewCtrl::viewDidLoad();
  setTitle(seminar_ ? seminar_->theme : std::string());
  // The bar is built only when missing, so a reloaded view reuses the existing bar and its tabs.
  if (!tapView_) {
    std::vector<std::string> icons, titles;
    for (const auto& tab : tabsOf(toolBarType_)) {
      icons.emplace_back(tab.icon);
      titles.emplace_back(tab.title);
    }
    tapView_ = UINaviTabView::initWithToolBar(icons, titles);
    tapView_->setTapDelegate(weakSelf<UINaviTabViewDelegate>());
  }
  CGRect f = tapView_->frame();
  // Pins the bar to the bottom by subtracting 20 and the bar's 44 from the screen height: on a
  // 480-point screen it sits at y 416.
  f.origin.y = UIScreen::mainScreen()->bounds().size.height - 20 - 44;
  tapView_->setFrame(f);
  view()->addSubview(tapView_);
  // Each load of the view starts on tab 0.
  naviTabSelect(0);
}

void UISeminarToolViewCtrl::naviTabSelect(long tab) {
  // cancelViewCtrl lets the old view stop its own work before it leaves the hierarchy and this
  // screen drops its reference.
  if (seminarView_) {
    seminarView_->cancelViewCtrl();
    seminarView_->removeFromSuperview();
    seminarView_.reset();
  }
  // Tab views are 320 wide and as high as the screen less 20, so the bottom bar overlaps their
  // lowest 44 points.
  CGFloat height = UIScreen::mainScreen()->bounds().size.height - 20;
  auto tabView = makeTabView(toolBarType_, tab, CGRectMake(0, 0, 320, height));
  seminarView_ = tabView;
  tabView->setViewCtrl(weakSelf<UIViewController>());
  tabView->addPanGesture();
  tabView->setToolBarType(toolBarType_);
  tabView->setIndexType(int(tab));
  tabView->setSeminar(seminar_);
  view()->addSubview(tabView);
  if (toolBarType_ == kSeminarUpcoming) setTitle(seminar_ ? seminar_->theme : std::string());
  // Before the tab loads: a follow list that lays its question input at once (an unbound
  // reader's) makes the button its own.
  setTabRightBtn(tab);
  // The view is fully configured (controller, status, index, seminar) before it loads, since
  // loading may depend on any of these.
  tabView->initLoadData();
  // Sends the view to the back, so the tab bar added in viewDidLoad stays on top of it.
  view()->sendSubviewToBack(tabView);

  // Iterates over a copy of the list, so removing recognizers cannot disturb the loop. Every
  // recognizer on the root view is removed, not only a previous pan.
  for (const auto& recognizer :
       std::vector<std::shared_ptr<UIGestureRecognizer>>(view()->gestureRecognizers()))
    view()->removeGestureRecognizer(recognizer);
  // A tab that does not swipe is left with no pan at all.
  if (swipes(toolBarType_, tab)) {
    auto pan = std::make_shared<UIPanGestureRecognizer>(selector(
        weakSelf<UISeminarToolViewCtrl>(), &UISeminarToolViewCtrl::userPinned, "userPinned:"));
    view()->addGestureRecognizer(pan);
  }
}

void UISeminarToolViewCtrl::setTabRightBtn(long tab) {
  // Rebuilds the button from scratch with the status's title, then adjusts it for the tab. For an
  // upcoming seminar, tab 2 shows 发送, tab 4 shows 设置日历, and other tabs hide it. An ended seminar
  // always reads 更多, and a live one keeps 我要发言.
  setRightBtn(toolBarType_);
  auto button = rightButton();
  if (!button) return;
  if (toolBarType_ == kSeminarUpcoming) {
    button->setHidden(tab != 2 && tab != 4);
    if (tab == 2) button->setTitle(std::string("发送"), UIControlStateNormal);
    if (tab == 4) button->setTitle(std::string("设置日历"), UIControlStateNormal);
  } else if (toolBarType_ == kSeminarEnded) {
    button->setTitle(std::string("更多"), UIControlStateNormal);
  }
}

std::shared_ptr<UIButton> UISeminarToolViewCtrl::rightButton() const {
  // The button is found by its tag, so this is null when there is no bar or setRightBtn has not
  // added one.
  auto bar = const_cast<UISeminarToolViewCtrl*>(this)->getNavigationBar();
  return std::dynamic_pointer_cast<UIButton>(bar ? bar->viewWithTag(kRightButtonTag) : nullptr);
}

void UISeminarToolViewCtrl::setRightBtn(int status) {
  auto bar = getNavigationBar();
  if (!bar) return;
  // Any earlier button with the tag is removed first, so repeated tab switches do not pile up
  // buttons.
  if (auto old = bar->viewWithTag(kRightButtonTag)) old->removeFromSuperview();
  auto button = UIButton::buttonWithType(UIButtonType::Custom);
  button->setTag(kRightButtonTag);
  button->setFrame(CGRectMake(262, 6, 56, 32));
  // Theme 1 uses the sendBtn image; every other theme uses sendBtn_theme1.
  bool day = NSGlobe::getEngine()->getCurThemeSelect() == 1;
  button->setBackgroundImage(UIImage::imageNamed(day ? "sendBtn" : "sendBtn_theme1"),
                             UIControlStateNormal);
  button->titleLabel()->setFont(UIFont::systemFontOfSize(12));
  button->setTitleColor(UIBkImageView::getFontColor(), UIControlStateNormal);
  button->setTitle(std::string(rightTitle(status)), UIControlStateNormal);
  button->addTarget(selector(weakSelf<UISeminarToolViewCtrl>(), &UISeminarToolViewCtrl::rightAction,
                             "rightAction:"),
                    UIControlEventTouchUpInside);
  bar->setUserInteractionEnabled(true);
  bar->addSubview(button);
}

void UISeminarToolViewCtrl::setQueSendBtn() {
  // Does nothing when no right button is on the bar.
  if (auto button = rightButton()) {
    button->setTitle(std::string("发送"), UIControlStateNormal);
    button->setHidden(false);
  }
}

// pushFirst decides whether the event id is set before or after the push. Set before, the id is
// stored and reaches the composer when the view loads. Set after, it also goes straight to the
// composer if the view has loaded by then. setHostList and setLastStr always come after the push.
void UISeminarToolViewCtrl::openAsk(bool pushFirst) {
  auto ask = std::make_shared<UISeminiarAskViewCtrl>();
  // With no seminar or no host list, the host list is empty and the event id is 0.
  auto hosts = seminar_ && seminar_->hostList ? *seminar_->hostList : std::vector<NSSHostPtr>();
  int64_t id = seminar_ ? seminar_->seminarId : 0;
  auto navigation = navigationController();
  if (!pushFirst) ask->setEventId(id);
  if (navigation) navigation->pushViewController(ask, true);
  if (pushFirst) ask->setEventId(id);
  ask->setHostList(hosts);
  ask->setLastStr();
}

void UISeminarToolViewCtrl::rightAction(const Value& sender) {
  auto view = seminarView_;
  switch (toolBarType_) {
    case kSeminarLive:
      // When the check fails nothing more happens here; a later bindAccountOk carrying kBindSpeak
      // calls openAsk(true).
      if (!NSWeiBoNet::isLogined(kBindSpeak)) return;
      // On tab 3, a view that can send its watch text sends it instead of opening the ask screen.
      if (view && view->indexType() == 3 && view->canSendWatch()) {
        view->sendWatch();
        return;
      }
      openAsk(false);
      return;
    case kSeminarUpcoming:
      if (!view) return;
      // Dispatches on the tab view's own index: 2 sends its text, 4 opens the calendar editor, 3
      // sends the watch text, and any other index does nothing.
      if (view->indexType() == 2)
        view->sendText();
      else if (view->indexType() == 4)
        openCalendar();
      else if (view->indexType() == 3)
        view->sendWatch();
      return;
    case kSeminarEnded: {
      auto button = sender.object<UIButton>();
      // The ended button normally reads 更多. When a tab has retitled it 发送 through setQueSendBtn,
      // it sends the watch text instead of pushing the more screen.
      if (button && button->titleForState(UIControlStateNormal) == "发送") {
        if (view) view->sendWatch();
        return;
      }
      auto more = std::make_shared<UISMoreViewCtrl>();
      more->setData(seminar_);
      if (auto navigation = navigationController()) navigation->pushViewController(more, true);
      return;
    }
    default:
      return;
  }
}

void UISeminarToolViewCtrl::setNavigationBarHide(bool hidden) {
  UINavibarBaseViewCtrl::setNavigationBarHide(hidden);
  if (tapView_) tapView_->setHidden(hidden);
}

void UISeminarToolViewCtrl::userPinned(const Value& sender) {
  auto pan = sender.object<UIPanGestureRecognizer>();
  // Acts only when the pan ends, on its total horizontal travel. For example, +150 goes back out
  // of a detail or off the screen, -150 reopens the detail's article, and -60 does nothing.
  if (!pan || pan->state() != UIGestureRecognizerState::Ended) return;
  CGFloat x = pan->translationInView(view().get()).x;
  auto tabView = seminarView_;
  if (x > 100) {
    if (tabView && tabView->isInDetail())
      tabView->returnAction(Value());
    else
      cancel();
  } else if (x < -100) {
    if (tabView && tabView->isInDetail())
      if (auto article = tabView->getArticle()) tabView->openArticleView(article, false);
  }
}

void UISeminarToolViewCtrl::bindAccountOk(const Value& notification) {
  auto msg = NSMsgSend::fromNotification(notification);
  // kBindSpeak marks the live 我要发言 path, which reopens the ask screen with the id set after the
  // push. Any other bind result goes to the current tab view.
  if (msg && msg->type == kBindSpeak) {
    openAsk(true);
    return;
  }
  if (seminarView_) seminarView_->bindAccountOk(notification);
}

// ---- mail

void UISeminarToolViewCtrl::mail(const StatusPtr& status) {
  // mailVC_ holds the opened mail screen until sendEmailOver releases it.
  OpenMailShare request;
  request.status = status;
  request.delegate = weakSelf<SendMailDelegate>();
  mailVC_ = openScreen(selfPtr(), std::move(request));
}

void UISeminarToolViewCtrl::shareEmail(const StatusPtr& status) {
  mail(status);
}

void UISeminarToolViewCtrl::sendEmailData(const StatusPtr& status) {
  mail(status);
}

void UISeminarToolViewCtrl::sendEmailOver(int) {
  mailVC_.reset();
}

// ---- the calendar

void UISeminarToolViewCtrl::openCalendar() {
  // Each call makes a new event store, which the completion handler later reads back from the
  // editor.
  auto editor = std::make_shared<EKEventEditViewController>();
  editor->setEventStore(std::make_shared<EKEventStore>());
  auto event = editor->event();
  if (seminar_) {
    event->title = seminar_->theme;
    event->notes = seminar_->info;
    if (auto start = seminarTime(seminar_->timeStart)) event->startDate = *start;
    if (auto end = seminarTime(seminar_->timeEnd)) event->endDate = *end;
  }
  presentModalViewController(editor, true);
  // The delegate is set after presenting; the completion handler is what dismisses the editor.
  editor->setEditViewDelegate(weakSelf<EKEventEditViewDelegate>());
}

void UISeminarToolViewCtrl::eventEditViewControllerDidCompleteWithAction(
    const std::shared_ptr<EKEventEditViewController>& controller, EKEventEditViewAction action) {
  // A null controller, store or event skips the store entirely, but the editor is still dismissed.
  auto store = controller ? controller->eventStore() : nullptr;
  auto event = controller ? controller->event() : nullptr;
  if (store && event) {
    if (action == EKEventEditViewAction::Saved) {
      // Only a save the store accepts shows 设置成功! and plays the sound. Any action other than Saved
      // or Deleted leaves the store untouched.
      if (store->saveEvent(event, EKSpan::ThisEvent)) {
        NSStatusShow::engine()->showMsgOK("设置成功!");
        NSStatusShow::engine()->playAudio(true);
      } else {
        NSStatusShow::engine()->showMsgOK("设置失败!");
      }
    } else if (action == EKEventEditViewAction::Deleted) {
      store->removeEvent(event, EKSpan::ThisEvent);
    }
  }
  dismissModalViewControllerAnimated(true);
}

void UISeminarToolViewCtrl::cancel() {
  // Stops the tab view before the base takes the screen away.
  if (seminarView_) seminarView_->cancelViewCtrl();
  UINavibarBaseViewCtrl::cancel();
}
