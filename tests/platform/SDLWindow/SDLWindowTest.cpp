// The desktop window on SDL's offscreen video driver: events go through SDL's queue and the
// main loop's waiter, frames into the window's own surface, with no display.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/ProcessState.h"
#include "SDLWindow/SDLWindow.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIApplicationDelegate.h"
#include "UIKit/UIApplicationDriver.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIEventDriver.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIScreenCompositor.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UITapGestureRecognizer.h"
#include "UIKit/UITextField.h"
#include "UIKit/UITouch.h"
#include "UIKit/UIWindow.h"
#include "support/MainLoop.h"

namespace {

using Log = std::vector<std::string>;

// Writes where each touch of it began and ended, in its own points.
class TouchPad : public UIView {
 public:
  explicit TouchPad(CGRect frame, std::shared_ptr<Log> log) : UIView(frame), log_(std::move(log)) {}
  void touchesBegan(const UITouchSet& touches, UIEvent*) override { add("began", touches); }
  void touchesMoved(const UITouchSet& touches, UIEvent*) override { add("moved", touches); }
  void touchesEnded(const UITouchSet& touches, UIEvent*) override { add("ended", touches); }
  void touchesCancelled(const UITouchSet& touches, UIEvent*) override { add("cancelled", touches); }

 private:
  void add(const char* what, const UITouchSet& touches) {
    CGPoint p = touches.anyObject()->locationInView(this);
    log_->push_back(std::string(what) + " " + std::to_string(int(p.x)) + "," +
                    std::to_string(int(p.y)));
  }
  std::shared_ptr<Log> log_;
};

// Return ends the editing.
class ReturnEnds : public UITextFieldDelegate {
 public:
  bool textFieldShouldReturn(const std::shared_ptr<UITextField>& field) override {
    ++returns;
    field->resignFirstResponder();
    return false;
  }
  int returns = 0;
};

class LifeLog : public UIApplicationDelegate {
 public:
  void applicationDidEnterBackground(UIApplication&) override { log.push_back("background"); }
  void applicationWillEnterForeground(UIApplication&) override { log.push_back("foreground"); }
  void applicationDidReceiveMemoryWarning(UIApplication&) override { log.push_back("memory"); }
  void applicationWillTerminate(UIApplication&) override { log.push_back("terminate"); }
  Log log;
};

class SDLWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // The window draws into its own surface by itself: nothing goes through GL, which here
    // would load the machine's EGL and unload it at the end, leaving what that held
    // unreachable.
    MainLoop::install();
    UIApplicationDriver::launch(app_);
    screen_ = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    screen_->makeKeyAndVisible();
  }
  void TearDown() override { window_.reset(); }

  void open(int scale, SDLWindow::Options options = {}) {
    options.scale = scale;
    std::string error;
    window_ = SDLWindow::open(std::move(options), &error);
    ASSERT_TRUE(window_) << error;
    ASSERT_EQ(window_->driver(), "offscreen");
    ASSERT_EQ(window_->presenter(), "its own surface");
  }

  // Events as SDL queues them for the window, at window pixels.
  void mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.windowID = window_->windowID();
      e.motion.x = x;
      e.motion.y = y;
      e.motion.state = SDL_BUTTON_LMASK;
    } else {
      e.button.windowID = window_->windowID();
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.clicks = 1;
      e.button.x = x;
      e.button.y = y;
    }
    ASSERT_TRUE(SDLWindow::pushEvent(e));
  }
  void key(SDL_Keycode code) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = window_->windowID();
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = code;
    ASSERT_TRUE(SDLWindow::pushEvent(e));
  }
  void text(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = window_->windowID();
    SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
    ASSERT_TRUE(SDLWindow::pushEvent(e));
  }
  void wheel(int x, int y, int notchesDown) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = window_->windowID();
    e.wheel.y = -notchesDown;
    e.wheel.preciseY = float(-notchesDown);
    e.wheel.mouseX = x;
    e.wheel.mouseY = y;
    ASSERT_TRUE(SDLWindow::pushEvent(e));
  }
  void windowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = window_->windowID();
    e.window.event = what;
    ASSERT_TRUE(SDLWindow::pushEvent(e));
  }

  // How many pixels the window shows otherwise than the screen composed from scratch at the
  // window's density does.
  int pixelsNotAsTheScreen() {
    const int w = 320 * window_->scale(), h = 480 * window_->scale();
    std::vector<uint32_t> fresh(size_t(w) * size_t(h), 0);
    UIScreenCompositor anew;
    if (anew.compose({reinterpret_cast<uint8_t*>(fresh.data()), w, h, w * 4}).empty()) return -1;
    int differing = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        differing += shownPixel(x, y) != (fresh[size_t(y) * size_t(w) + size_t(x)] & 0xffffff);
    return differing;
  }

  // The window's pixel at window pixels (x, y), as its surface holds it: 0xRRGGBB.
  Uint32 shownPixel(int x, int y) {
    SDL_Surface* surface = SDL_GetWindowSurface(SDL_GetWindowFromID(window_->windowID()));
    EXPECT_NE(surface, nullptr) << SDL_GetError();
    if (!surface) return 0;
    const auto* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
    return reinterpret_cast<const Uint32*>(row)[x] & 0xffffff;
  }

  // A digest of the status bar's pixels, to tell two of its pictures apart.
  Uint32 shownPixelsOfTheBar() {
    Uint32 digest = 0;
    for (int y = 0; y < 20 * window_->scale(); ++y)
      for (int x = 0; x < 320 * window_->scale(); ++x) digest = digest * 31 + shownPixel(x, y);
    return digest;
  }

  std::shared_ptr<LifeLog> app_ = std::make_shared<LifeLog>();
  std::shared_ptr<UIWindow> screen_;
  std::unique_ptr<SDLWindow> window_;
};

TEST_F(SDLWindowTest, AClickOnTheWindowIsAFingerOnTheViewUnderItAtTheWindowsScale) {
  auto log = std::make_shared<Log>();
  screen_->addSubview(std::make_shared<TouchPad>(CGRectMake(100, 200, 100, 100), log));
  open(2);
  int w = 0, h = 0;
  SDL_GetWindowSize(SDL_GetWindowFromID(window_->windowID()), &w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 960);

  // Window pixels (240, 460) are screen point (120, 230): (20, 30) in the pad.
  mouse(SDL_MOUSEBUTTONDOWN, 240, 460);
  mouse(SDL_MOUSEMOTION, 260, 480);
  mouse(SDL_MOUSEBUTTONUP, 260, 480);
  MainLoop::pump();
  EXPECT_EQ(*log, (Log{"began 20,30", "moved 30,40", "ended 30,40"}));

  // Motion without the button down is no finger; a click beside the pad does not reach it.
  log->clear();
  mouse(SDL_MOUSEMOTION, 250, 470);
  mouse(SDL_MOUSEBUTTONDOWN, 20, 20);
  mouse(SDL_MOUSEBUTTONUP, 20, 20);
  MainLoop::pump();
  EXPECT_EQ(*log, Log{});
}

// A help picture over the screen that a tap takes away, as the app's first-run guides are: the
// click that takes it away, or that it leaves under the pointer by going while the button is
// down, reaches nothing under it, also when SDL reports the mouse as a finger as well (as it does
// with SDL_MOUSE_TOUCH_EVENTS set, or a touch screen's finger as a mouse too).
TEST_F(SDLWindowTest, AClickStaysWithTheViewItBeganOnWhenThatViewGoes) {
  auto log = std::make_shared<Log>();
  screen_->addSubview(std::make_shared<TouchPad>(CGRectMake(0, 0, 320, 480), log));
  auto cover = std::make_shared<UIView>(CGRectMake(0, 20, 320, 460));
  std::weak_ptr<UIView> weakCover = cover;
  int closes = 0;
  cover->addGestureRecognizer(
      std::make_shared<UITapGestureRecognizer>(freeSelector("close:", [&](const Value&) {
        ++closes;
        if (auto c = weakCover.lock()) c->removeFromSuperview();
      })));
  screen_->addSubview(cover);
  cover.reset();
  open(1);
  auto finger = [&](Uint32 type, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = SDL_MOUSE_TOUCHID;
    e.tfinger.fingerId = 0;
    e.tfinger.x = x / 320;
    e.tfinger.y = y / 480;
    e.tfinger.pressure = type == SDL_FINGERUP ? 0 : 1;
    e.tfinger.windowID = window_->windowID();
    ASSERT_TRUE(SDLWindow::pushEvent(e));
  };
  mouse(SDL_MOUSEBUTTONDOWN, 100, 200);
  finger(SDL_FINGERDOWN, 100, 200);
  mouse(SDL_MOUSEBUTTONUP, 100, 200);
  finger(SDL_FINGERUP, 100, 200);
  MainLoop::pump();
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(weakCover.expired());
  EXPECT_EQ(*log, Log{});
  EXPECT_EQ(UIEventDriver::fingersDown(), 0u);

  // A cover that goes by itself while the button is down (its time is up) keeps the release:
  // the view under it never saw the press.
  auto timed = std::make_shared<UIView>(CGRectMake(0, 20, 320, 460));
  screen_->addSubview(timed);
  mouse(SDL_MOUSEBUTTONDOWN, 100, 200);
  MainLoop::pump();
  timed->removeFromSuperview();
  timed.reset();
  mouse(SDL_MOUSEMOTION, 102, 201);
  mouse(SDL_MOUSEBUTTONUP, 102, 201);
  MainLoop::pump();
  EXPECT_EQ(*log, Log{});
  EXPECT_EQ(UIEventDriver::fingersDown(), 0u);

  // With nothing over it the pad takes the next click, once.
  mouse(SDL_MOUSEBUTTONDOWN, 100, 200);
  finger(SDL_FINGERDOWN, 100, 200);
  mouse(SDL_MOUSEBUTTONUP, 100, 200);
  finger(SDL_FINGERUP, 100, 200);
  MainLoop::pump();
  EXPECT_EQ(*log, (Log{"began 100,200", "ended 100,200"}));
}

TEST_F(SDLWindowTest, AFingerDownWhenTheWindowLosesFocusIsCancelled) {
  auto log = std::make_shared<Log>();
  screen_->addSubview(std::make_shared<TouchPad>(CGRectMake(0, 0, 320, 480), log));
  open(1);
  mouse(SDL_MOUSEBUTTONDOWN, 10, 100);
  windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  mouse(SDL_MOUSEBUTTONUP, 10, 100);
  MainLoop::pump();
  EXPECT_EQ(*log, (Log{"began 10,100", "cancelled 10,100"}));
  EXPECT_EQ(UIEventDriver::fingersDown(), 0u);
}

TEST_F(SDLWindowTest, TextEventsTypeIntoTheFieldBeingEditedAndKeysEditIt) {
  auto field = std::make_shared<UITextField>(CGRectMake(20, 100, 280, 30));
  auto delegate = std::make_shared<ReturnEnds>();
  field->setDelegate(delegate);
  screen_->addSubview(field);
  open(1);
  EXPECT_FALSE(SDL_IsTextInputActive()) << "no text input while no keyboard shows";
  // Typed with nothing being edited, text goes nowhere.
  text("x");
  MainLoop::pump();

  ASSERT_TRUE(field->becomeFirstResponder());
  MainLoop::pump();
  EXPECT_TRUE(SDL_IsTextInputActive()) << "the keyboard came up";
  // An input method commits a phrase at once.
  text("你好");
  text("ab");
  key(SDLK_BACKSPACE);
  key(SDLK_LEFT);
  text("c");
  MainLoop::pump();
  EXPECT_EQ(field->text(), "你好ca");

  // Return asks the field's delegate, which ends the editing here: the keyboard goes.
  key(SDLK_RETURN);
  MainLoop::pump();
  EXPECT_EQ(delegate->returns, 1);
  EXPECT_EQ(field->text(), "你好ca");
  EXPECT_FALSE(field->isFirstResponder());
  EXPECT_FALSE(SDL_IsTextInputActive());
}

TEST_F(SDLWindowTest, TheWheelScrollsTheScrollViewUnderThePointer) {
  auto scroll = std::make_shared<UIScrollView>(CGRectMake(0, 0, 320, 480));
  scroll->setContentSize({320, 2000});
  screen_->addSubview(scroll);
  open(1);
  wheel(100, 100, 2);  // two notches down: the content moves up
  MainLoop::pump();
  EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 80));
  MainLoop::advance(UIScrollView::kWheelRest + 0.01);
  EXPECT_FALSE(scroll->isDragging());
}

TEST_F(SDLWindowTest, TheWindowShowsTheScreenAndRedrawsWhenAViewChanges) {
  auto box = std::make_shared<UIView>(CGRectMake(0, 0, 160, 240));
  box->setBackgroundColor(UIColor::colorWithRed(1, 0, 0, 1));
  screen_->setBackgroundColor(UIColor::colorWithRed(0, 0, 1, 1));
  screen_->addSubview(box);
  open(1);
  // (The status bar lies over the top 20 points.)
  EXPECT_EQ(shownPixel(10, 30), 0xff0000u);
  EXPECT_EQ(shownPixel(300, 400), 0x0000ffu);

  box->setBackgroundColor(UIColor::colorWithRed(0, 1, 0, 1));
  EXPECT_EQ(shownPixel(10, 30), 0xff0000u) << "drawn on the loop's next pass";
  MainLoop::pump();
  EXPECT_EQ(shownPixel(10, 30), 0x00ff00u);
}

// The status bar's clock moves on at the minute though nothing else changes: the idle window
// shows the new minute, as the screen composed then does.
TEST_F(SDLWindowTest, TheIdleWindowShowsTheStatusBarsClockMovingOnAtTheMinute) {
  screen_->setBackgroundColor(UIColor::whiteColor());
  for (int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    window_.reset();
    // Half a second before 11:00 (the default start is a midnight).
    MainLoop::clock()->setNow(VirtualClock::kDefaultStart + 10 * 3600 + 59 * 60 + 59.5);
    open(scale);
    MainLoop::pump();
    EXPECT_EQ(pixelsNotAsTheScreen(), 0);
    const Uint32 before = shownPixelsOfTheBar();
    MainLoop::advance(1);
    EXPECT_NE(shownPixelsOfTheBar(), before) << "the bar's clock did not move on";
    EXPECT_EQ(pixelsNotAsTheScreen(), 0);
  }
}

// A restart empties the main loop's queue, the frame a change queued with it, and lets go of
// the layers' change observer with the app's windows: a window kept open across it is told
// nothing of the next start, and one opened in that start draws it and its changes.
TEST_F(SDLWindowTest, ARestartLetsGoOfTheWindowsChangeObserverAndTheNextWindowDraws) {
  auto box = std::make_shared<UIView>(CGRectMake(0, 0, 160, 240));
  box->setBackgroundColor(UIColor::colorWithRed(1, 0, 0, 1));
  screen_->addSubview(box);
  open(1);
  box->setBackgroundColor(UIColor::colorWithRed(0, 1, 0, 1));
  ProcessState::restart();
  // The restart ended the app and took its windows away: the next start shows them again.
  UIApplicationDriver::launch(app_);
  screen_->makeKeyAndVisible();
  box->setBackgroundColor(UIColor::colorWithRed(0, 0, 1, 1));
  MainLoop::pump();
  EXPECT_EQ(shownPixel(10, 30), 0xff0000u) << "the earlier start's window was told of a change";
  window_.reset();
  open(1);
  EXPECT_EQ(shownPixel(10, 30), 0x0000ffu);
  box->setBackgroundColor(UIColor::colorWithRed(0, 1, 0, 1));
  MainLoop::pump();
  EXPECT_EQ(shownPixel(10, 30), 0x00ff00u);
}

// At two pixels a point the window holds the screen's own frame; at one, the screen composed
// at one pixel a point, each layer's picture at the means of its fours.
TEST_F(SDLWindowTest, TheSurfaceHoldsTheScreenComposedAtTheWindowsDensity) {
  screen_->setBackgroundColor(UIColor::colorWithRed(0.9, 0.8, 0.7, 1));
  auto label = std::make_shared<UILabel>(CGRectMake(10, 40, 300, 40));
  label->setText("行业新闻 Industry news");
  screen_->addSubview(label);
  auto line = std::make_shared<UIView>(CGRectMake(20, 100.5, 200, 0.5));
  line->setBackgroundColor(UIColor::blackColor());
  screen_->addSubview(line);
  open(2);
  EXPECT_EQ(pixelsNotAsTheScreen(), 0);
  window_.reset();
  open(1);
  EXPECT_EQ(pixelsNotAsTheScreen(), 0);
  // The label's picture at one pixel a point: its text shows, in the means of its pixels.
  int inked = 0;
  for (int x = 10; x < 310; ++x) inked += shownPixel(x, 60) != shownPixel(5, 60);
  EXPECT_GT(inked, 20);
}

// The window moves what it shows of a scrolled list, as the screen's pixels move: at either
// scale it shows what a frame made from scratch shows, notch after notch.
TEST_F(SDLWindowTest, AScrolledListShowsWhatTheScreenShows) {
  screen_->setBackgroundColor(UIColor::colorWithRed(0.9, 0.8, 0.7, 1));
  auto list = std::make_shared<UIScrollView>(CGRectMake(0, 60, 320, 380));
  list->setBackgroundColor(UIColor::whiteColor());
  list->setContentSize({320, 3000});
  for (int i = 0; i < 60; ++i) {
    auto row = std::make_shared<UILabel>(CGRectMake(8, i * 50 + 3, 304, 44));
    row->setText("第" + std::to_string(i) + "行 row " + std::to_string(i));
    row->setBackgroundColor(i % 2 ? UIColor::whiteColor() : UIColor::lightGrayColor());
    list->addSubview(row);
  }
  screen_->addSubview(list);
  auto over = std::make_shared<UIView>(CGRectMake(100, 400, 120, 60));
  over->setBackgroundColor(UIColor::colorWithRed(0.2, 0.4, 0.9, 0.7));
  screen_->addSubview(over);
  for (int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    window_.reset();
    open(scale);
    for (int notches : {1, 3, -2, 2, -4}) {
      wheel(160, 200, notches);
      MainLoop::pump();
      EXPECT_EQ(pixelsNotAsTheScreen(), 0) << list->contentOffset().y;
    }
    MainLoop::advance(UIScrollView::kWheelRest + 0.01);
  }
}

TEST_F(SDLWindowTest, TheWindowDimsWhileTheAppIsInTheBackground) {
  screen_->setBackgroundColor(UIColor::whiteColor());
  for (int scale : {2, 1}) {
    open(scale);
    EXPECT_EQ(shownPixel(100, 200), 0xffffffu) << scale;
    key(SDLK_F1);
    MainLoop::pump();
    EXPECT_EQ(shownPixel(100, 200), 0x5a5a5au) << scale;
    key(SDLK_F1);
    MainLoop::pump();
    EXPECT_EQ(shownPixel(100, 200), 0xffffffu) << scale;
    window_.reset();
  }
}

TEST_F(SDLWindowTest, FunctionKeysAreTheSystemsEventsAndClosingEndsTheApp) {
  open(1);
  key(SDLK_F3);
  key(SDLK_F1);
  MainLoop::pump();
  EXPECT_EQ(UIApplication::sharedApplication()->applicationState(), UIApplicationState::Background);
  key(SDLK_F1);
  MainLoop::pump();
  EXPECT_EQ(UIApplication::sharedApplication()->applicationState(), UIApplicationState::Active);

  windowEvent(SDL_WINDOWEVENT_CLOSE);
  MainLoop::pump();
  EXPECT_EQ(app_->log, (Log{"memory", "background", "foreground", "terminate"}));
  EXPECT_TRUE(UIApplicationDriver::isTerminated());
}

TEST_F(SDLWindowTest, TheCloseAndScreenshotHandlersReplaceTheDefaults) {
  int closes = 0, screenshots = 0;
  SDLWindow::Options options;
  options.onClose = [&] { ++closes; };
  options.onScreenshot = [&] { ++screenshots; };
  open(1, std::move(options));
  key(SDLK_F12);
  windowEvent(SDL_WINDOWEVENT_CLOSE);
  windowEvent(SDL_WINDOWEVENT_CLOSE);  // closing once is enough
  MainLoop::pump();
  EXPECT_EQ(screenshots, 1);
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(UIApplicationDriver::isTerminated());
}

TEST_F(SDLWindowTest, AnEventPushedFromAnotherThreadWakesTheWaitingLoop) {
  auto log = std::make_shared<Log>();
  screen_->addSubview(std::make_shared<TouchPad>(CGRectMake(0, 0, 320, 480), log));
  open(1);
  std::thread other([&] {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = window_->windowID();
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 5;
    e.button.y = 60;
    SDLWindow::pushEvent(e);
  });
  // runUntil waits in the loop's waiter between passes.
  EXPECT_TRUE(MainLoop::runUntil([&] { return !log->empty(); }));
  other.join();
  EXPECT_EQ(*log, Log{"began 5,60"});
}

TEST_F(SDLWindowTest, EventsWaitOutANestedRunOfAPrivateModeAndComeAfter) {
  auto log = std::make_shared<Log>();
  screen_->addSubview(std::make_shared<TouchPad>(CGRectMake(0, 0, 320, 480), log));
  open(1);
  mouse(SDL_MOUSEBUTTONDOWN, 5, 60);
  // A private mode (a request waited for in place, say) runs without the window's events.
  NSRunLoop::mainRunLoop()->runInMode("zept.test.private", 0.05, false, 0.05);
  EXPECT_EQ(*log, Log{});
  MainLoop::pump();
  EXPECT_EQ(*log, Log{"began 5,60"});
}

TEST_F(SDLWindowTest, OneWindowAtATimeAndNoneWithoutADisplay) {
  open(1);
  std::string error;
  EXPECT_FALSE(SDLWindow::open({}, &error));
  EXPECT_EQ(error, "a window is already open");
  window_.reset();
  EXPECT_EQ(NSRunLoop::mainRunLoop()->waiter(), nullptr) << "the plain waiter is back";

  // SDL falls back to its offscreen driver when there is no display; that is not a window
  // anyone sees.
  unsetenv("SDL_VIDEODRIVER");
  setenv("SDL_VIDEO_X11_DISPLAY", "", 1);
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  auto none = SDLWindow::open({}, &error);
  EXPECT_FALSE(none);
  EXPECT_FALSE(error.empty());
}

}  // namespace
