// Action sheets and alerts whose buttons carry URLs, opened through the navigator like any
// screen; and the split view whose panes have navigators of their own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PopupTestSupport.h"
#include "UIKit/UIActionSheet.h"
#include "UIKit/UIBarButtonItem.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UINavigationItem.h"
#include "support/ui/ScreenDriver.h"
#include "uilib/navigator/ULActionSheetController.h"
#include "uilib/navigator/ULSplitViewController.h"

namespace {

// A screen a button's URL opens.
class SheetTargetScreen : public ULViewController {
  // No behavior of its own. Both the target URL and the mail URL open it, so tests tell them apart
  // only by topURL().
  NS_CLASS(SheetTargetScreen, ULViewController)
};
NS_CLASS_IMPLEMENTATION(SheetTargetScreen) {}

// Writes down the platform's calls and the URLs it is asked about; vetoes `veto`.
class SheetListener : public NSObject,
                      public ULActionSheetControllerDelegate,
                      public ULAlertViewControllerDelegate {
 public:
  // Writes down the index and the URL, with "none" for an empty one. Returning false for the
  // `veto` URL stops that URL from being opened; the tests then find the host still on top.
  bool actionSheetControllerDidDismissWithButtonIndex(ULActionSheetController&, long index,
                                                      const std::string& url) override {
    heard.push_back("sheet " + std::to_string(index) + " URL " + (url.empty() ? "none" : url));
    return url != veto;
  }
  // The platform's own sheet calls. The tests show "clicked" heard before the controller's call
  // and "dismissed" after it.
  void actionSheetClickedButtonAtIndex(const std::shared_ptr<UIActionSheet>&, long i) override {
    heard.push_back("clicked " + std::to_string(i));
  }
  void actionSheetDidDismissWithButtonIndex(const std::shared_ptr<UIActionSheet>&,
                                            long i) override {
    heard.push_back("dismissed " + std::to_string(i));
  }
  bool alertViewControllerDidDismissWithButtonIndex(ULAlertViewController&, long index,
                                                    const std::string& url) override {
    heard.push_back("alert " + std::to_string(index) + " URL " + (url.empty() ? "none" : url));
    return url != veto;
  }
  void alertViewDidDismissWithButtonIndex(const std::shared_ptr<UIAlertView>&, long i) override {
    heard.push_back("dismissed " + std::to_string(i));
  }
  std::vector<std::string> heard;
  std::string veto;
};

// The sheet a URL opens: two buttons with URLs, one without, a cancel one.
class ShareSheet : public ULActionSheetController {
  NS_CLASS(ShareSheet, ULActionSheetController)
 public:
  // Registered below under its selector name, so opening the URL can call it with the query. The
  // query may be null, in which case no delegate is set.
  void initWithNavigatorURL(const std::shared_ptr<NSURL>&, const ValueDictionary& query) {
    if (query) setDelegate(query->objectForKey("delegate").object<SheetListener>());
    actionSheet()->setTitle("分享到");
    // The buttons get indices in the order they are added: 0 and 1 carry URLs, 2 has none, and the
    // cancel button is 3.
    addButtonWithTitle("微博", "zept-demo://target");
    addButtonWithTitle("邮件", "zept-demo://mail");
    addButtonWithTitle("复制链接");
    addCancelButtonWithTitle("取消");
  }
};
NS_CLASS_IMPLEMENTATION(ShareSheet) {
  c.method("initWithNavigatorURL:query:", &ShareSheet::initWithNavigatorURL);
}

class SheetControllersTest : public PopupTest {
 protected:
  void SetUp() override {
    PopupTest::SetUp();
    // The sheet and both targets are mapped with fromToViewController, not the shared mapping used
    // for the host.
    navigator->URLMap().fromToViewController("zept-demo://share", &ShareSheet::classObject());
    navigator->URLMap().fromToViewController("zept-demo://target",
                                             &SheetTargetScreen::classObject());
    navigator->URLMap().fromToViewController("zept-demo://mail", &SheetTargetScreen::classObject());
  }
  std::shared_ptr<ShareSheet> openSheet(std::shared_ptr<UIBarButtonItem> from = nullptr) {
    auto query = std::make_shared<NSMutableDictionary>();
    query->setObject(Value(std::static_pointer_cast<NSObject>(listener)), "delegate");
    auto action = ULURLAction::actionWithURLPath("zept-demo://share")->applyQuery(query);
    // With a source button the sheet is shown from it. FromABarButton... shows that it then does
    // not become the host's popup.
    if (from) action->applySourceButton(from);
    auto sheet = std::dynamic_pointer_cast<ShareSheet>(navigator->openURLAction(action));
    EXPECT_NE(sheet, nullptr);
    return sheet;
  }
  std::string topURL() { return ULNavigatorURL(*navigator->topViewController()); }

  // Each fixture instance makes a new listener, so `heard` and `veto` start empty in every test.
  std::shared_ptr<SheetListener> listener = std::make_shared<SheetListener>();
};

TEST_F(SheetControllersTest, AButtonWithAURLOpensItAndTheSheetHoldsItsControllerWhileShown) {
  auto sheet = openSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(ULPopupViewControllerOf(*host), sheet);
  EXPECT_TRUE(sheet->actionSheet()->isVisible());
  EXPECT_EQ(sheet->actionSheet()->popupViewController(), sheet);
  EXPECT_EQ(sheet->actionSheet()->cancelButtonIndex(), 3);
  // After the test drops its pointer, the sheet is still alive once the show animation ends: the
  // shown sheet holds its controller until a button is tapped.
  std::weak_ptr<ShareSheet> weak = sheet;
  sheet.reset();
  MainLoop::advance(UIActionSheet::kAnimationDuration);
  ASSERT_FALSE(weak.expired());

  ASSERT_TRUE(ScreenDriver::tapText("微博"));
  ScreenDriver::wait(1);
  // The order of calls is: the platform's click, the controller's call with the URL, then the
  // platform's dismissal.
  EXPECT_EQ(listener->heard, (std::vector<std::string>{
                                 "clicked 0", "sheet 0 URL zept-demo://target", "dismissed 0"}));
  EXPECT_EQ(topURL(), "zept-demo://target");
  // The controller is released after the dismissal, having held itself only while shown.
  EXPECT_TRUE(weak.expired());
}

TEST_F(SheetControllersTest, AButtonWithoutURLOrAVetoedOneOpensNothing) {
  listener->veto = "zept-demo://mail";
  // One button without a URL, one whose URL is vetoed, and the cancel button. None of them changes
  // the top screen.
  for (const char* button : {"复制链接", "邮件", "取消"}) {
    SCOPED_TRACE(button);
    listener->heard.clear();
    openSheet();
    MainLoop::advance(UIActionSheet::kAnimationDuration);
    ASSERT_TRUE(ScreenDriver::tapText(button));
    ScreenDriver::wait(1);
    ASSERT_EQ(listener->heard.size(), 3u);
    // rfind at position 0 returns 0 only when the last entry starts with "dismissed ".
    EXPECT_EQ(listener->heard.back().rfind("dismissed ", 0), 0u) << "the dismissal is heard";
    EXPECT_EQ(topURL(), "zept-demo://host");
  }
}

TEST_F(SheetControllersTest, ButtonURLsAreAnsweredByIndexAndNoneOutsideTheButtons) {
  auto sheet = ULActionSheetController::initWithTitle("标题");
  EXPECT_EQ(sheet->actionSheet()->title(), "标题");
  // add calls return the new button's index, starting at 0. The destructive button also becomes
  // destructiveButtonIndex.
  EXPECT_EQ(sheet->addDestructiveButtonWithTitle("删除", "zept-demo://delete"), 0);
  EXPECT_EQ(sheet->addButtonWithTitle("保留"), 1);
  EXPECT_EQ(sheet->actionSheet()->destructiveButtonIndex(), 0);
  EXPECT_EQ(sheet->buttonURLAtIndex(0), "zept-demo://delete");
  EXPECT_EQ(sheet->buttonURLAtIndex(1), "");
  // Indices past the last button, and negative ones, give an empty URL.
  EXPECT_EQ(sheet->buttonURLAtIndex(2), "");
  EXPECT_EQ(sheet->buttonURLAtIndex(-1), "");
  // A sheet puts nothing into the history: persistView returns false.
  EXPECT_FALSE(sheet->persistView(std::make_shared<NSMutableDictionary>()));

  auto alert = ULAlertViewController::initWithTitle("提示", "内容");
  EXPECT_EQ(alert->alertView()->message(), "内容");
  EXPECT_EQ(alert->addButtonWithTitle("打开", "zept-demo://target"), 0);
  EXPECT_EQ(alert->addCancelButtonWithTitle("关闭"), 1);
  EXPECT_EQ(alert->alertView()->cancelButtonIndex(), 1);
  EXPECT_EQ(alert->buttonURLAtIndex(-1), "");
  EXPECT_EQ(alert->buttonURLAtIndex(5), "");
}

TEST_F(SheetControllersTest, FromABarButtonTheSheetShowsWithoutBeingLinkedToTheHost) {
  auto item = std::make_shared<UIBarButtonItem>(UIBarButtonSystemItemAction, Selector());
  auto sheet = openSheet(item);
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->actionSheet()->isVisible());
  EXPECT_EQ(ULPopupViewControllerOf(*host), nullptr);
  // Dismissing from code reports the cancel index, 3, with no URL. "clicked" is not heard, because
  // no button was tapped.
  sheet->dismissPopupViewControllerAnimated(false);
  EXPECT_FALSE(sheet->actionSheet()->isVisible());
  EXPECT_EQ(listener->heard, (std::vector<std::string>{"sheet 3 URL none", "dismissed 3"}));
}

TEST_F(SheetControllersTest, AnAlertOpensItsButtonsURLUnlessTheDelegateSaysNo) {
  auto alert = ULAlertViewController::initWithTitle("新版本", "去看看?", listener);
  alert->addButtonWithTitle("查看", "zept-demo://target");
  alert->addCancelButtonWithTitle("以后");
  // Shown with no view. The alert's view holds the controller as its popup, the way the sheet's
  // does.
  alert->showInView(nullptr, true);
  EXPECT_EQ(alert->alertView()->popupViewController(), alert);
  std::weak_ptr<ULAlertViewController> weak = alert;
  alert.reset();
  // "以后" is the cancel button at index 1, and it has no URL.
  ASSERT_TRUE(ScreenDriver::tapText("以后"));
  EXPECT_EQ(listener->heard, (std::vector<std::string>{"alert 1 URL none", "dismissed 1"}));
  // The controller is released only after one pump of the loop, once the tap has been handled.
  MainLoop::pump();
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(topURL(), "zept-demo://host");

  listener->heard.clear();
  // The veto makes "查看" open nothing, even though it carries the target URL.
  listener->veto = "zept-demo://target";
  alert = ULAlertViewController::initWithTitle("新版本", "", listener);
  alert->addButtonWithTitle("查看", "zept-demo://target");
  alert->showInView(nullptr, false);
  ASSERT_TRUE(ScreenDriver::tapText("查看"));
  EXPECT_EQ(topURL(), "zept-demo://host");

  listener->veto.clear();
  alert = ULAlertViewController::initWithTitle("新版本", "", listener);
  alert->addButtonWithTitle("查看", "zept-demo://target");
  alert->showInView(nullptr, false);
  ASSERT_TRUE(ScreenDriver::tapText("查看"));
  // With the veto cleared, the same tap opens the target once the loop has run.
  MainLoop::advance(1);
  EXPECT_EQ(topURL(), "zept-demo://target");
}

TEST_F(SheetControllersTest, TheSplitButtonIsTitledAfterTheLeftPaneOnceTheRightPaneHasARoot) {
  auto split = ULSplitViewController::create();
  ULURLMap& left = split->leftNavigator()->URLMap();
  ULURLMap& right = split->rightNavigator()->URLMap();
  left.fromToViewController("zept-demo://menu", &SheetTargetScreen::classObject());
  right.fromToViewController("zept-demo://detail", &SheetTargetScreen::classObject());
  // Each pane's navigator has its own persistence key, so the two panes save their histories
  // apart.
  EXPECT_EQ(split->leftNavigator()->persistenceKey(), "splitNavPersistenceLeft");
  EXPECT_EQ(split->rightNavigator()->persistenceKey(), "splitNavPersistenceRight");

  auto button = std::make_shared<UIBarButtonItem>("", UIBarButtonItemStyle::Bordered, Selector());
  auto popover = std::make_shared<UIPopoverController>();
  // Before the right pane has a root, the title of the button handed over stays as it was.
  split->splitViewControllerWillHideViewController(*split, nullptr, button, popover);
  EXPECT_EQ(button->title(), "") << "no right root yet: left alone";

  auto detail =
      split->rightNavigator()->openURLAction(ULURLAction::actionWithURLPath("zept-demo://detail"));
  ASSERT_NE(detail, nullptr);
  // Opening the detail makes its pane the right navigator's root, and that pane is the split
  // view's second controller.
  auto pane = split->viewControllers().at(1);
  EXPECT_EQ(pane, split->rightNavigator()->rootViewController());
  EXPECT_EQ(split->getNavigatorForController(pane), split->rightNavigator());
  // getNavigatorForController matches only the pane itself, so the detail inside it gives null.
  // navigatorForView still finds the right navigator from the detail's view.
  EXPECT_EQ(split->getNavigatorForController(detail), nullptr);
  EXPECT_EQ(ULBaseNavigator::navigatorForView(detail->view()), split->rightNavigator());
  // With the left pane still empty, the button gets "Default Title".
  EXPECT_EQ(button->title(), "Default Title");
  // The detail was pushed after its pane became the root: the split view puts the button on
  // it when it appears.
  split->viewDidAppear(false);
  EXPECT_EQ(detail->navigationItem()->leftBarButtonItem(), button);

  auto menu =
      split->leftNavigator()->openURLAction(ULURLAction::actionWithURLPath("zept-demo://menu"));
  ASSERT_NE(menu, nullptr);
  menu->setTitle("频道");
  // Renaming the menu does not reach the button until updateSplitViewButton reads the left pane's
  // title again.
  split->updateSplitViewButton();
  EXPECT_EQ(button->title(), "频道");

  // Showing the left pane drops the button: it is cleared from the split view and from the
  // detail's navigation item.
  split->splitViewControllerWillShowViewController(*split, nullptr, button);
  EXPECT_EQ(split->splitViewButton(), nullptr);
  EXPECT_EQ(detail->navigationItem()->leftBarButtonItem(), nullptr);

  // The popover is kept while it presents, and the menu becomes its content.
  split->splitViewControllerPopoverControllerWillPresentViewController(*split, popover, menu);
  EXPECT_EQ(split->popoverSplitController(), popover);
  EXPECT_EQ(popover->contentViewController(), menu);
}

}  // namespace
