// The action sheet and the alert that hold the popup controller showing them: kept alive while
// on the screen, let go once the event that took them away has been handled.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "UIKit/UIViewController.h"
#include "ViewsTestSupport.h"
#include "support/ui/ScreenDriver.h"
#include "uilib/views/ULActionSheet.h"

namespace {

// Checks, when the dismissal reaches it, that the controller is still there.
struct Watcher : UIActionSheetDelegate, UIAlertViewDelegate {
  // A weak reference, so the watcher never keeps the controller alive itself; expired() at
  // dismissal time tells whether the sheet's hold was still in place.
  std::weak_ptr<UIViewController> controller;
  std::vector<std::string> heard;
  // Each call appends one entry, and the tests compare the whole vector, so a second dismissal
  // callback would show up as an extra element.
  void actionSheetDidDismissWithButtonIndex(const std::shared_ptr<UIActionSheet>&, long) override {
    heard.push_back(controller.expired() ? "dismissed, controller gone"
                                         : "dismissed, controller alive");
  }
  void alertViewDidDismissWithButtonIndex(const std::shared_ptr<UIAlertView>&, long) override {
    heard.push_back(controller.expired() ? "dismissed, controller gone"
                                         : "dismissed, controller alive");
  }
};

using PopupSheetsTest = ViewsTest;

// The test's own reference is dropped right after showing, so the sheet's hold is the only one
// left; the checks then show that the controller outlives the dismissal callback and goes only
// after a later pump.
TEST_F(PopupSheetsTest, ATappedSheetLetsItsControllerGoOnlyAfterTheTapWasHandled) {
  auto window = showWindow();
  auto watcher = std::make_shared<Watcher>();
  auto sheet = std::make_shared<ULActionSheet>("分享到", watcher);
  sheet->addButtonWithTitle("微博");
  auto controller = std::make_shared<UIViewController>();
  watcher->controller = controller;
  sheet->setPopupViewController(controller);
  sheet->showInView(window);
  // From here on, weak expiry reflects only what the sheet and the library keep.
  controller.reset();
  // Runs the virtual clock through the show animation, so the check below sees the sheet fully on
  // screen.
  MainLoop::advance(UIActionSheet::kAnimationDuration);
  EXPECT_FALSE(watcher->controller.expired()) << "held while on the screen";

  ASSERT_TRUE(ScreenDriver::tapText("微博"));
  ScreenDriver::wait(UIActionSheet::kAnimationDuration);
  EXPECT_EQ(watcher->heard, std::vector<std::string>{"dismissed, controller alive"});
  // The accessor is already empty here, yet expiry is expected only after the pump below runs
  // pending main-loop work.
  EXPECT_EQ(sheet->popupViewController(), nullptr);
  MainLoop::pump();
  EXPECT_TRUE(watcher->controller.expired());
}

// Even without animation, a dismissal made in code does not drop the controller before the call
// returns; the following pump does.
TEST_F(PopupSheetsTest, ASheetDismissedInCodeStillHoldsItsControllerWhenTheCallReturns) {
  auto window = showWindow();
  auto sheet = std::make_shared<ULActionSheet>();
  sheet->addButtonWithTitle("取消");
  auto controller = std::make_shared<UIViewController>();
  std::weak_ptr<UIViewController> weak = controller;
  // Moving leaves the sheet as the only strong owner, so weak tracks exactly the sheet's hold.
  sheet->setPopupViewController(std::move(controller));
  sheet->showInView(window);
  sheet->dismissWithClickedButtonIndex(0, false);
  EXPECT_FALSE(weak.expired());
  MainLoop::pump();
  EXPECT_TRUE(weak.expired());
}

// Nothing queues a release for a sheet that was never shown, so a pump leaves the controller
// alone; only destroying the sheet frees it.
TEST_F(PopupSheetsTest, ASheetNeverShownKeepsItsControllerUntilItGoesItself) {
  auto sheet = std::make_shared<ULActionSheet>();
  auto controller = std::make_shared<UIViewController>();
  std::weak_ptr<UIViewController> weak = controller;
  sheet->setPopupViewController(std::move(controller));
  MainLoop::pump();
  EXPECT_FALSE(weak.expired());
  // Destroying the sheet drops the last owner, and expiry follows at once without a pump.
  sheet.reset();
  EXPECT_TRUE(weak.expired());
}

TEST_F(PopupSheetsTest, AnAlertUnderANewerOneKeepsItsControllerUntilItIsAnswered) {
  auto window = showWindow();
  auto watcher = std::make_shared<Watcher>();
  auto older = std::make_shared<ULAlertView>("旧", "", watcher);
  older->addButtonWithTitle("好");
  auto controller = std::make_shared<UIViewController>();
  watcher->controller = controller;
  older->setPopupViewController(std::move(controller));
  older->show();
  // The newer alert gets an empty delegate, so none of its events reach the watcher, and heard can
  // only ever hold the older alert's entry.
  auto newer =
      std::make_shared<UIAlertView>("新", "", std::weak_ptr<UIAlertViewDelegate>(), "关闭");
  newer->show();
  MainLoop::pump();
  EXPECT_FALSE(watcher->controller.expired()) << "waiting under the newer alert";

  // Answering the alert on top must not release the controller of the one still waiting
  // underneath.
  ASSERT_TRUE(newer->tapButtonAtIndex(0));
  MainLoop::pump();
  EXPECT_FALSE(watcher->controller.expired());
  ASSERT_TRUE(ScreenDriver::tapText("好"));
  // Exactly one entry: the controller was still alive when the older alert's dismissal was
  // reported.
  EXPECT_EQ(watcher->heard, std::vector<std::string>{"dismissed, controller alive"});
  MainLoop::pump();
  EXPECT_TRUE(watcher->controller.expired());
}

}  // namespace
