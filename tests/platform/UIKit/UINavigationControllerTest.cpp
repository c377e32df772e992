#include <gtest/gtest.h>

#include "UIKit/UIButton.h"
#include "UIKit/UIEventDriver.h"
#include "UIKit/UIKeyboard.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UITextField.h"
#include "UIKit/UIToolbar.h"
#include "UIKit/UIWindow.h"
#include "UIKitTestSupport.h"
#include "support/ui/ScreenDriver.h"

namespace {

class NavigationTest : public UIKitTest {
 protected:
  std::shared_ptr<LoggingController> make(std::string name) {
    return std::make_shared<LoggingController>(std::move(name), log);
  }
  // A key window showing a navigation controller whose root is "home"; the log starts empty.
  void showNavigation() {
    home = make("home");
    nav = std::make_shared<UINavigationController>(home);
    window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    log->clear();
  }
  // The screen, with a button over its top that counts its taps in `taps`.
  std::shared_ptr<UIViewController> withButton(std::shared_ptr<UIViewController> screen) {
    auto button = std::make_shared<UIButton>(CGRectMake(0, 0, 320, 100));
    button->addTarget(freeSelector("tapped:", [this](const Value&) { ++taps; }),
                      UIControlEventTouchUpInside);
    screen->view()->addSubview(button);
    return screen;
  }
  Log take() {
    Log out = *log;
    log->clear();
    return out;
  }

  std::shared_ptr<Log> log = std::make_shared<Log>();
  std::shared_ptr<LoggingController> home;
  std::shared_ptr<UINavigationController> nav;
  std::shared_ptr<UIWindow> window;
  int taps = 0;
};

TEST_F(NavigationTest, TheRootAppearsWhenTheWindowIsShown) {
  home = make("home");
  nav = std::make_shared<UINavigationController>(home);
  EXPECT_FALSE(home->isViewLoaded());
  EXPECT_EQ(home->navigationController(), nav);
  window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
  window->setRootViewController(nav);
  EXPECT_EQ(take(), Log{"home.viewDidLoad"});  // loaded, but the window is still hidden
  window->makeKeyAndVisible();
  EXPECT_EQ(take(), (Log{"home.viewWillAppear", "home.viewDidAppear"}));
  EXPECT_TRUE(window->isKeyWindow());
  EXPECT_EQ(UIApplication::sharedApplication()->keyWindow(), window);

  // The navigation view fills the window below the status bar; the top view sits below the bar.
  EXPECT_EQ(nav->view()->frame(), CGRectMake(0, 20, 320, 460));
  EXPECT_EQ(home->view()->frame(), CGRectMake(0, 44, 320, 416));
  EXPECT_EQ(window->dump(),
            "UIWindow frame=(0 0; 320 480)\n"
            "  UILayoutContainerView frame=(0 20; 320 460)\n"
            "    UIView frame=(0 44; 320 416)\n"
            "    UINavigationBar frame=(0 0; 320 44)\n"
            "    UIToolbar frame=(0 416; 320 44) hidden\n");

  nav->setNavigationBarHidden(true, false);
  EXPECT_EQ(home->view()->frame(), CGRectMake(0, 0, 320, 460));
  EXPECT_TRUE(nav->navigationBar()->isHidden());
}

TEST_F(NavigationTest, AFullScreenScreenLiesUnderTheStatusBarAndAHiddenOrTranslucentBar) {
  showNavigation();
  home->setWantsFullScreenLayout(true);
  struct Case {
    int barStyle;
    bool barHidden;
    CGRect frame;
  } cases[] = {
      {0, false, CGRectMake(0, 44, 320, 416)},  // an opaque bar keeps it below
      {1, false, CGRectMake(0, 44, 320, 416)},
      {2, false, CGRectMake(0, -20, 320, 480)},
      {0, true, CGRectMake(0, -20, 320, 480)},
  };
  for (const Case& c : cases) {
    nav->navigationBar()->setBarStyle(c.barStyle);
    nav->setNavigationBarHidden(c.barHidden, false);
    EXPECT_EQ(home->view()->frame(), c.frame) << c.barStyle << " " << c.barHidden;
  }
}

TEST_F(NavigationTest, AnimatedPushCallsTheDidMethodsWhenTheTransitionEnds) {
  showNavigation();
  auto detail = make("detail");
  nav->pushViewController(detail, true);
  EXPECT_EQ(take(), (Log{"detail.viewDidLoad", "home.viewWillDisappear(animated)",
                         "detail.viewWillAppear(animated)"}));
  // The views have swapped already.
  EXPECT_EQ(home->view()->window(), nullptr);
  EXPECT_EQ(detail->view()->window(), window);
  EXPECT_EQ(detail->view()->frame(), CGRectMake(0, 44, 320, 416));
  EXPECT_EQ(nav->topViewController(), detail);
  EXPECT_EQ(detail->navigationController(), nav);
  EXPECT_EQ(detail->parentViewController(), nav);

  MainLoop::advance(UIViewController::kTransitionDuration - 0.01);
  EXPECT_TRUE(take().empty());
  MainLoop::advance(0.02);
  EXPECT_EQ(take(), (Log{"home.viewDidDisappear(animated)", "detail.viewDidAppear(animated)"}));
}

// A tap on a spot where a push or pop began lands on a screen only once the transition has
// ended, not on the screen coming nor the one going while it runs.
TEST_F(NavigationTest, TouchesWaitWhileAPushOrPopMovesTheScreens) {
  showNavigation();
  withButton(home);
  const CGPoint spot = CGPointMake(160, 100);  // on the top screen's button, below the bar
  for (bool push : {true, false}) {
    SCOPED_TRACE(push ? "push" : "pop");
    nav->pushViewController(withButton(make("detail")), push);
    if (!push) nav->popViewControllerAnimated(true);
    taps = 0;
    ASSERT_TRUE(ScreenDriver::tap(spot));
    EXPECT_EQ(taps, 0);
    ScreenDriver::wait(UIViewController::kTransitionDuration);
    ASSERT_TRUE(ScreenDriver::tap(spot));
    EXPECT_EQ(taps, 1);
    if (push) nav->popViewControllerAnimated(false);
  }
}

// A screen that, as it starts to appear, opens another at once (as a screen that needs a
// sign-in first does): a second push begun while the first is still being set up.
class OpensAnotherAsItAppears : public LoggingController {
 public:
  using LoggingController::LoggingController;
  std::shared_ptr<UIViewController> next;
  void viewWillAppear(bool animated) override {
    LoggingController::viewWillAppear(animated);
    if (auto screen = std::exchange(next, nullptr))
      navigationController()->pushViewController(screen, true);
  }
};

// A push or pop begun while another still moves the screens (from code, or by a screen as it
// appears) keeps touches away until the last of them has ended.
TEST_F(NavigationTest, TouchesWaitForTheLastOfOverlappingPushesAndPops) {
  showNavigation();
  withButton(home);
  const CGPoint spot = CGPointMake(160, 100);
  const double half = UIViewController::kTransitionDuration / 2;
  struct Case {
    const char* name;
    std::function<void()> start;  // the last transition begins as it returns
  } cases[] = {
      {"a pop during a push",
       [&] {
         nav->pushViewController(withButton(make("detail")), true);
         ScreenDriver::wait(half);
         nav->popViewControllerAnimated(true);
       }},
      {"a push during a pop",
       [&] {
         nav->pushViewController(withButton(make("detail")), false);
         nav->popViewControllerAnimated(true);
         ScreenDriver::wait(half);
         nav->pushViewController(withButton(make("other")), true);
       }},
      {"a push a screen makes as it appears",
       [&] {
         auto opener = std::make_shared<OpensAnotherAsItAppears>("opener", log);
         opener->next = withButton(make("sign-in"));
         nav->pushViewController(withButton(opener), true);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    nav->popToRootViewControllerAnimated(false);
    ScreenDriver::wait(UIViewController::kTransitionDuration);
    c.start();
    taps = 0;
    // Past the end of the first transition, before the end of the last.
    ScreenDriver::wait(half + ScreenDriver::kFrame);
    EXPECT_TRUE(nav->isMovingScreens());
    ASSERT_TRUE(ScreenDriver::tap(spot));
    EXPECT_EQ(taps, 0);
    ScreenDriver::wait(UIViewController::kTransitionDuration);
    EXPECT_FALSE(nav->isMovingScreens());
    ASSERT_TRUE(ScreenDriver::tap(spot));
    EXPECT_EQ(taps, 1);
  }
}

TEST_F(NavigationTest, PopTakesTheTopOffAndTheRootStays) {
  showNavigation();
  auto detail = make("detail");
  nav->pushViewController(detail, false);
  take();

  auto popped = nav->popViewControllerAnimated(false);
  EXPECT_EQ(popped, detail);
  EXPECT_EQ(take(), (Log{"detail.viewWillDisappear", "home.viewWillAppear",
                         "detail.viewDidDisappear", "home.viewDidAppear"}));
  EXPECT_EQ(detail->navigationController(), nullptr);
  EXPECT_EQ(detail->view()->superview(), nullptr);
  EXPECT_EQ(home->view()->window(), window);
  EXPECT_EQ(nav->viewControllers().size(), 1u);

  EXPECT_EQ(nav->popViewControllerAnimated(true), nullptr);
  EXPECT_TRUE(nav->popToRootViewControllerAnimated(true).empty());
  EXPECT_TRUE(take().empty());
}

TEST_F(NavigationTest, TheBackButtonNamesTheScreenBelowAndTakesTheTopOff) {
  showNavigation();
  auto bar = nav->navigationBar();
  // The title of the back button the bar shows, "" for none.
  auto back = [&]() -> std::string {
    bar->layoutIfNeeded();
    for (const auto& view : bar->subviews()) {
      auto button = std::dynamic_pointer_cast<UIButton>(view);
      if (button && button->frame().origin.x == 5) return button->currentTitle().value_or("");
    }
    return "";
  };
  EXPECT_EQ(back(), "") << "nothing below the root";
  auto detail = make("detail");
  nav->pushViewController(detail, false);
  EXPECT_EQ(back(), "Back") << "an untitled screen below";
  home->setTitle("Home");
  EXPECT_EQ(back(), "Home");
  home->navigationItem()->setBackBarButtonItem(
      std::make_shared<UIBarButtonItem>("Photo", UIBarButtonItemStyle::Plain, Selector()));
  EXPECT_EQ(back(), "Photo");
  // A left item of the top screen's own takes the place.
  auto own = std::make_shared<UIBarButtonItem>("Own", UIBarButtonItemStyle::Plain, Selector());
  detail->navigationItem()->setLeftBarButtonItem(own);
  EXPECT_EQ(back(), "Own");
  detail->navigationItem()->setLeftBarButtonItem(nullptr);
  ASSERT_EQ(back(), "Photo");

  take();
  CGRect button;
  for (const auto& view : bar->subviews())
    if (view->frame().origin.x == 5) button = view->convertRectToView(view->bounds(), nullptr);
  CGPoint middle = CGPointMake(CGRectGetMidX(button), CGRectGetMidY(button));
  ASSERT_TRUE(UIEventDriver::touchDown(middle));
  ASSERT_TRUE(UIEventDriver::touchUp(middle));
  MainLoop::advance(1);
  EXPECT_EQ(nav->topViewController(), home);
  EXPECT_EQ(back(), "");
}

TEST_F(NavigationTest, ToolbarsDrawTheirStyleWithoutATint) {
  // The middle pixel of a 10 x 10 bar of that style over white.
  auto middle = [](int style) {
    auto bar = std::make_shared<UIToolbar>(CGRectMake(0, 0, 10, 10));
    bar->setBarStyle(style);
    auto canvas = CGBitmapContext::create(nullptr, 10, 10, 8, 0, CGColorSpace::createDeviceRGB(),
                                          kCGImageAlphaPremultipliedLast | kCGBitmapByteOrder32Big);
    canvas->setRGBFillColor(1, 1, 1, 1);
    canvas->fillRect(CGRectMake(0, 0, 10, 10));
    UIGraphicsPushContext(canvas);
    bar->drawRect(bar->bounds());
    UIGraphicsPopContext();
    const uint8_t* p = static_cast<const uint8_t*>(canvas->data()) + 5 * canvas->bytesPerRow() + 20;
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  auto plain = middle(0), black = middle(1), translucent = middle(2);
  EXPECT_LT(plain[0], plain[2]) << "the platform's blue grey";
  EXPECT_LT(black[0], 40);
  EXPECT_EQ(black[0], black[2]);
  // The white below shows through.
  EXPECT_GT(translucent[0], black[0] + 40);
  EXPECT_EQ(translucent[0], translucent[2]);
}

TEST_F(NavigationTest, PopToRootSkipsTheControllersInBetween) {
  showNavigation();
  auto a = make("a"), b = make("b"), c = make("c");
  nav->pushViewController(a, false);
  nav->pushViewController(b, false);
  nav->pushViewController(c, false);
  take();
  auto popped = nav->popToRootViewControllerAnimated(true);
  ASSERT_EQ(popped.size(), 3u);
  EXPECT_EQ(popped[0], a);
  EXPECT_EQ(popped[2], c);
  MainLoop::advance(1);
  EXPECT_EQ(take(), (Log{"c.viewWillDisappear(animated)", "home.viewWillAppear(animated)",
                         "c.viewDidDisappear(animated)", "home.viewDidAppear(animated)"}));
  for (auto& p : popped) EXPECT_EQ(p->navigationController(), nullptr);

  // popToViewController with a controller not on the stack does nothing.
  EXPECT_TRUE(nav->popToViewController(a, false).empty());
}

TEST_F(NavigationTest, ANewTransitionFinishesTheOneStillRunning) {
  showNavigation();
  auto a = make("a"), b = make("b");
  nav->pushViewController(a, true);
  nav->pushViewController(b, true);
  EXPECT_EQ(take(),
            (Log{"a.viewDidLoad", "home.viewWillDisappear(animated)", "a.viewWillAppear(animated)",
                 "home.viewDidDisappear(animated)", "a.viewDidAppear(animated)", "b.viewDidLoad",
                 "a.viewWillDisappear(animated)", "b.viewWillAppear(animated)"}));
  MainLoop::advance(1);
  EXPECT_EQ(take(), (Log{"a.viewDidDisappear(animated)", "b.viewDidAppear(animated)"}));
}

TEST_F(NavigationTest, OffScreenChangesWaitForTheNextAppearance) {
  home = make("home");
  nav = std::make_shared<UINavigationController>(home);
  auto detail = make("detail");
  nav->pushViewController(detail, true);
  nav->pushViewController(detail, true);  // twice: ignored
  nav->pushViewController(nav, true);     // itself: ignored
  EXPECT_TRUE(take().empty());
  EXPECT_EQ(nav->viewControllers().size(), 2u);

  window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  // Only the top is loaded and appears.
  EXPECT_EQ(take(), (Log{"detail.viewDidLoad", "detail.viewWillAppear", "detail.viewDidAppear"}));
  EXPECT_FALSE(home->isViewLoaded());

  auto other = std::make_shared<UINavigationController>(make("x"));
  other->pushViewController(detail, false);  // already on a stack: ignored
  EXPECT_EQ(other->viewControllers().size(), 1u);
}

TEST_F(NavigationTest, ModalPresentationCoversTheNavigationAndGoesAway) {
  showNavigation();
  auto web = make("web");
  home->presentModalViewController(web, true);
  EXPECT_EQ(take(), (Log{"web.viewDidLoad", "home.viewWillDisappear(animated)",
                         "web.viewWillAppear(animated)"}));
  EXPECT_EQ(home->modalViewController(), web);
  EXPECT_EQ(web->presentingViewController(), home);
  EXPECT_EQ(web->parentViewController(), home);
  EXPECT_EQ(web->view()->superview(), window);
  EXPECT_EQ(web->view()->frame(), CGRectMake(0, 20, 320, 460));
  EXPECT_EQ(window->subviews().back(), web->view());
  EXPECT_EQ(nav->visibleViewController(), web);
  MainLoop::advance(1);
  EXPECT_EQ(take(), (Log{"home.viewDidDisappear(animated)", "web.viewDidAppear(animated)"}));

  home->presentModalViewController(make("second"), false);  // already presenting: ignored
  EXPECT_TRUE(take().empty());

  // Sent to the presented controller, dismissal goes to its presenter.
  web->dismissModalViewControllerAnimated(false);
  EXPECT_EQ(take(), (Log{"web.viewWillDisappear", "home.viewWillAppear", "web.viewDidDisappear",
                         "home.viewDidAppear"}));
  EXPECT_EQ(home->modalViewController(), nullptr);
  EXPECT_EQ(web->presentingViewController(), nullptr);
  EXPECT_EQ(web->view()->superview(), nullptr);
}

// A screen presented over a text being edited covers it: the text stops being edited and the
// keyboard goes, as when a view leaves its window, instead of standing over the new screen.
TEST_F(NavigationTest, APresentedScreenTakesTheKeyboardAwayFromTheTextItCovers) {
  showNavigation();
  auto field = std::make_shared<UITextField>(CGRectMake(10, 100, 300, 30));
  home->view()->addSubview(field);
  ASSERT_TRUE(field->becomeFirstResponder());
  ASSERT_TRUE(UIKeyboard::isVisible());
  // A text of the presented screen's own keeps its keyboard.
  auto picker = make("picker");
  auto own = std::make_shared<UITextField>(CGRectMake(10, 100, 300, 30));
  picker->view()->addSubview(own);
  home->presentModalViewController(picker, true);
  MainLoop::advance(1);
  EXPECT_FALSE(field->isFirstResponder());
  EXPECT_FALSE(UIKeyboard::isVisible());
  ASSERT_TRUE(own->becomeFirstResponder());
  EXPECT_TRUE(UIKeyboard::isVisible());
  picker->dismissModalViewControllerAnimated(false);
  EXPECT_FALSE(UIKeyboard::isVisible());
  // Back on the screen, a tap on the text brings the keyboard again.
  ASSERT_TRUE(ScreenDriver::tap(field));
  EXPECT_TRUE(field->isFirstResponder());
  EXPECT_TRUE(UIKeyboard::isVisible());
}

// A title view given before the bar has its width keeps its own width once the bar is laid out.
TEST_F(NavigationTest, ATitleViewGivenBeforeTheBarHasItsWidthKeepsItsOwn) {
  auto list = make("list");
  auto title = std::make_shared<UILabel>(CGRectMake(0, 0, 60, 20));
  title->setText("照片");
  list->navigationItem()->setTitleView(title);
  nav = std::make_shared<UINavigationController>(list);
  window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  window->layoutIfNeeded();
  EXPECT_EQ(title->superview(), nav->navigationBar());
  EXPECT_EQ(title->frame(), CGRectMake(130, 12, 60, 20));
}

TEST_F(NavigationTest, DismissingTakesAwayEverythingPresentedAbove) {
  showNavigation();
  auto first = make("first"), second = make("second");
  home->presentModalViewController(first, false);
  first->presentModalViewController(second, false);
  take();
  home->dismissModalViewControllerAnimated(false);
  EXPECT_EQ(take(), (Log{"second.viewWillDisappear", "home.viewWillAppear",
                         "second.viewDidDisappear", "home.viewDidAppear"}));
  EXPECT_EQ(first->view()->superview(), nullptr);
  EXPECT_EQ(second->view()->superview(), nullptr);
  EXPECT_EQ(window->subviews().size(), 1u);
}

TEST_F(NavigationTest, MemoryWarningsReachLoadedControllers) {
  UIApplicationDriver::launch(std::make_shared<UIApplicationDelegate>());
  showNavigation();
  auto unloaded = make("unloaded");
  UIApplicationDriver::receiveMemoryWarning();
  EXPECT_EQ(take(), Log{"home.didReceiveMemoryWarning"});
}

TEST_F(NavigationTest, ControllersGoAwayWithTheirContainer) {
  std::weak_ptr<LoggingController> weakHome, weakDetail;
  {
    showNavigation();
    auto detail = make("detail");
    nav->pushViewController(detail, true);  // a transition still pending
    weakHome = home;
    weakDetail = detail;
    window->setRootViewController(nullptr);
    window.reset();
    nav.reset();
    home.reset();
  }
  EXPECT_TRUE(weakHome.expired());
  EXPECT_TRUE(weakDetail.expired());
  MainLoop::advance(1);  // the transition's timer finds nothing
}

}  // namespace

namespace {

TEST_F(NavigationTest, EachNewScreenIsToldOnceItsTransitionHasEnded) {
  Log shown;
  UIViewController::setScreenShownObserver(
      [&](const std::shared_ptr<UIViewController>& screen, UIScreenChange change) {
        static const char* const kChanges[] = {"root", "push", "pop", "present", "dismiss"};
        auto c = std::dynamic_pointer_cast<LoggingController>(screen);
        shown.push_back(std::string(kChanges[int(change)]) + " " +
                        (c ? c->name() : screen->className()));
      });
  showNavigation();
  EXPECT_EQ(shown, Log{"root home"});

  auto detail = make("detail");
  nav->pushViewController(detail, true);
  EXPECT_EQ(shown.size(), 1u) << "not before the transition ends";
  MainLoop::advance(UIViewController::kTransitionDuration);
  EXPECT_EQ(shown.back(), "push detail");

  nav->popViewControllerAnimated(false);
  EXPECT_EQ(shown.back(), "pop home");

  auto sheet = make("sheet");
  nav->presentModalViewController(sheet, false);
  EXPECT_EQ(shown.back(), "present sheet");
  // A presented navigation controller stands for its top.
  auto inner = make("inner");
  sheet->presentModalViewController(std::make_shared<UINavigationController>(inner), true);
  MainLoop::advance(UIViewController::kTransitionDuration);
  EXPECT_EQ(shown.back(), "present inner");
  nav->dismissModalViewControllerAnimated(true);
  MainLoop::advance(UIViewController::kTransitionDuration);
  EXPECT_EQ(shown.back(), "dismiss home");
  EXPECT_EQ(shown.size(), 6u);

  // Changes off screen show nothing.
  auto away = std::make_shared<UINavigationController>(make("a"));
  away->view();
  away->pushViewController(make("b"), false);
  away->popViewControllerAnimated(false);
  EXPECT_EQ(shown.size(), 6u);
  UIViewController::setScreenShownObserver(nullptr);
}

}  // namespace
