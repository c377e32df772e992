// The walker on a small app of its own: a home screen with one button that pushes a second
// screen.  A sound second screen walks clean; each fault planted in it is found by its check,
// naming the screen, how it was reached and the view at fault.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "Foundation/NSClass.h"
#include "Foundation/NSNotificationCenter.h"
#include "ScreenWalker.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIApplicationDelegate.h"
#include "UIKit/UIApplicationDriver.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"
#include "support/MainLoop.h"

using apptest::ScreenWalker;

namespace {

// A screen whose view the test builds: white, with its title, over the window below the status
// strip.
class Page : public UIViewController {
  NS_CLASS(Page, UIViewController)
 public:
  // Without an argument the page takes the home page's title.
  explicit Page(std::string title = "主页") : title_(std::move(title)) {}
  // Run from viewDidLoad, after loadView has made the view, so the builder can add buttons to
  // view().
  std::function<void(Page&)> build;

  void loadView() override {
    // With the navigation bar hidden the page view sits at screen y 20, which is why a full-size
    // view planted in it is described at (0 20; 320 460).
    auto view = std::make_shared<UIView>(CGRectMake(0, 0, 320, 460));
    view->setBackgroundColor(UIColor::whiteColor());
    auto title = std::make_shared<UILabel>(CGRectMake(80, 10, 160, 24));
    title->setText(title_);
    view->addSubview(title);
    setView(view);
    setTitle(title_);
  }
  void viewDidLoad() override {
    // A page without a builder shows only its title.
    if (build) build(*this);
  }

  std::shared_ptr<UIButton> addButton(const std::string& text, CGRect frame,
                                      std::function<void()> action) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(frame);
    button->setTitle(text, UIControlStateNormal);
    button->setTitleColor(UIColor::blackColor(), UIControlStateNormal);
    button->setBackgroundColor(UIColor::colorWithRed(0.8, 0.8, 0.9, 1));
    // The action fires on touch up inside, which the walker's tap ends with.
    button->addTarget(
        UIControlAction{text, weak_from_this(), [action](UIControl&, UIEvent*) { action(); }},
        UIControlEventTouchUpInside);
    view()->addSubview(button);
    return button;
  }
  void addBack() {
    // The title passed here is the one listed in conventions.backTitles, so the walker treats this
    // button as the way back.
    addButton("返回", CGRectMake(10, 40, 60, 32),
              [this] { navigationController()->popViewControllerAnimated(true); });
  }

 private:
  std::string title_;
};

NS_CLASS_IMPLEMENTATION(Page) {}

struct Case {
  const char* name;
  // Builds the second screen; `root` is the navigation controller.
  std::function<void(Page&, UINavigationController& root)> second;
  // The check that fails ("" for none) and what its failure says.
  std::string check;
  std::string says;
};

// Lets gtest print a case by its name.
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

class ScreenWalkerTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    // The main loop is installed before the app is launched.
    MainLoop::install();
    UIApplicationDriver::launch(std::make_shared<UIApplicationDelegate>());
  }
};

TEST_P(ScreenWalkerTest, FindsThePlantedFaultOnTheScreenReachedFromHome) {
  const Case& c = GetParam();
  auto home = std::make_shared<Page>();
  std::shared_ptr<UINavigationController> root;
  home->build = [&](Page& page) {
    // The button at y 200 in the page view shows at screen (100 220), as the expected reached
    // entry states.
    page.addButton("打开", CGRectMake(100, 200, 120, 44), [&] {
      auto second = std::make_shared<Page>("第二页");
      // c and root are captured by reference; root is assigned before any tap can run this.
      second->build = [&](Page& p) { c.second(p, *root); };
      root->pushViewController(second, true);
    });
  };
  root = std::make_shared<UINavigationController>(home);
  // With the bar hidden, only the page's own buttons lead anywhere.
  root->setNavigationBarHidden(true);
  auto window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  window->layoutIfNeeded();

  // One back title; one key the code looks up that is missing from the strings file; and one
  // string whose text differs from its key, so the back title itself is not flagged.
  ScreenWalker::Conventions conventions;
  conventions.backTitles = {"返回"};
  conventions.codeKeys = {"HomePagePrompt"};
  conventions.strings = {{"UIBackBarItem", "返回"}};
  ScreenWalker walker(root, conventions);
  // "start" is the label that begins every path in the reached list and in the failure labels.
  walker.walkFront("start");

  // Exactly two screens are expected to be reached: home and the second page.
  ASSERT_EQ(walker.reached().size(), 2u)
      << walker.reachedList() << walker.report() << window->dump();
  EXPECT_EQ(walker.reached()[1],
            "  Page \"第二页\" — start › UIButton \"打开\" at (100 220; 120 44)");
  // A case with no check expects no failure from any check.
  if (c.check.empty()) {
    EXPECT_TRUE(walker.failures().empty()) << walker.report();
    return;
  }
  bool found = false;
  // A match needs the right check, the expected words in the detail, and a screen label showing it
  // was reached through the home button.
  for (const auto& f : walker.failures())
    found = found || (f.check == c.check && f.detail.find(c.says) != std::string::npos &&
                      f.screen.find("start › UIButton \"打开\"") != std::string::npos);
  EXPECT_TRUE(found) << walker.report() << walker.reachedList();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ScreenWalkerTest,
    ::testing::Values(
        Case{"Sound", [](Page& p, UINavigationController&) { p.addBack(); }, "", ""},
        Case{"NoWayBack", [](Page&, UINavigationController&) {}, "back", "no way back"},
        Case{"BackLeadsElsewhere",
             [](Page& p, UINavigationController& root) {
               p.addButton("返回", CGRectMake(10, 40, 60, 32), [&root] {
                 root.pushViewController(std::make_shared<Page>("第三页"), false);
               });
             },
             "back", "leads to Page \"第三页\", not back"},
        Case{"InvisibleViewTakesTheTaps",
             [](Page& p, UINavigationController&) {
               p.addBack();
               p.addButton("评论", CGRectMake(100, 300, 120, 44), [] {});
               // A plain full-size view that draws nothing, added last, so it lies over both
               // buttons and takes their taps.
               p.view()->addSubview(std::make_shared<UIView>(CGRectMake(0, 0, 320, 460)));
             },
             "reach",
             "an invisible UIView at (0 20; 320 460) takes the taps meant for the controls"},
        Case{"ButtonOutsideItsSuperview",
             [](Page& p, UINavigationController&) {
               p.addBack();
               // The bar is 300 wide and the button starts at x 290, so the button's centre at x
               // 310 lies outside the bar and the tap reaches the page view.
               auto bar = std::make_shared<UIView>(CGRectMake(0, 400, 300, 44));
               p.view()->addSubview(bar);
               auto more = UIButton::buttonWithType(UIButtonType::Custom);
               more->setFrame(CGRectMake(290, 0, 40, 44));
               more->setTitle(std::string("更多"), UIControlStateNormal);
               bar->addSubview(more);
             },
             "reach", "\"更多\" at (290 420; 40 44) reaches UIView at (0 20; 320 460) below it"},
        Case{"BlackScreen",
             [](Page& p, UINavigationController&) {
               p.addBack();
               // A black background leaves nearly all of the frame below the strip black.
               p.view()->setBackgroundColor(UIColor::blackColor());
             },
             "drawn", "black"},
        Case{"RawKey",
             [](Page& p, UINavigationController&) {
               p.addBack();
               auto label = std::make_shared<UILabel>(CGRectMake(20, 100, 280, 24));
               // This text is listed in codeKeys but missing from the strings file.
               label->setText("HomePagePrompt");
               p.view()->addSubview(label);
             },
             "key", "shows \"HomePagePrompt\", a key the code looks up"},
        Case{"OverTheStatusStrip",
             [](Page& p, UINavigationController&) {
               p.addBack();
               // At y -15 in the page view the bar lies at screen y 5 to 20, inside the strip, and
               // being black it paints there.
               auto bar = std::make_shared<UIView>(CGRectMake(0, -15, 320, 15));
               bar->setBackgroundColor(UIColor::blackColor());
               p.view()->addSubview(bar);
             },
             "geometry", "UIView at (0 5; 320 15) draws over the status strip"},
        Case{"BelowTheScreen",
             [](Page& p, UINavigationController&) {
               p.addBack();
               // At y 440 and 44 high the label lies at screen y 460 to 504, past the 480-point
               // screen.
               auto counts = std::make_shared<UILabel>(CGRectMake(20, 440, 280, 44));
               counts->setText("转发:23 评论:5");
               p.view()->addSubview(counts);
             },
             "geometry",
             "UILabel \"转发:23 评论:5\" at (20 460; 280 44) lies across the screen's edge"},
        Case{"MemoryWarningTakesTheBar",
             [](Page& p, UINavigationController&) {
               p.addBack();
               auto keep = p.addButton("刷新", CGRectMake(250, 40, 60, 32), [] {});
               std::weak_ptr<UIView> weak = keep;
               // The observer removes the button on a memory warning, so it is gone when the
               // walker compares controls; the lambda holds only a weak reference to the button.
               NSNotificationCenter::defaultCenter()->addObserver(
                   keep,
                   [weak](const NSNotificationPtr&) {
                     if (auto v = weak.lock()) v->removeFromSuperview();
                   },
                   UIApplicationDidReceiveMemoryWarningNotification);
             },
             "memory", "UIButton \"刷新\" at (250 60; 60 32)"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
