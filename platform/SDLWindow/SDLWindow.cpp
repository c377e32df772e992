#include "SDLWindow/SDLWindow.h"

#include <cairo.h>
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "Foundation/Clock.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSRunLoop.h"
#include "Foundation/NSTimer.h"
#include "QuartzCore/CALayer.h"
#include "SDLWindow/SDLEventWaiter.h"
#include "SDLWindow/SDLLibrary.h"
#include "SDLWindow/SDLWindowSystem.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIApplicationDriver.h"
#include "UIKit/UIEventDriver.h"
#include "UIKit/UIKeyboard.h"
#include "UIKit/UIResponder.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIScreenCapture.h"
#include "UIKit/UIScreenCompositor.h"
#include "UIKit/UIWindow.h"

namespace {

// How far one notch of the wheel moves the content, in points.
constexpr double kWheelStep = 40;
// What the window's title bar and borders take, in window pixels, when choosing the scale.
constexpr int kWindowDecoration = 64;
// How bright the screen stays while the app is in the background (of 255).
constexpr Uint8 kBackgroundDim = 90;

bool gOpen = false;

// Loaded by open() before any other call.
const SDLLibrary& sdl() {
  return *SDLLibrary::loaded();
}

bool askedFor(const char* driver) {
  const char* wanted = std::getenv("SDL_VIDEODRIVER");
  return wanted && ::strcasecmp(wanted, driver) == 0;
}

std::string currentDriver() {
  const char* name = sdl().SDL_GetCurrentVideoDriver();
  return name ? name : "";
}

// Starts SDL's video.  An X server that has just seen this process's last window go may refuse
// the next connection for a moment, and SDL then falls back to a driver without a display: with
// a display named, it is asked again a few times, a little later each time.
bool initVideo() {
  const char* display = std::getenv("DISPLAY");
  bool named = display && *display;
  for (int attempt = 1;; ++attempt) {
    if (sdl().SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    std::string driver = currentDriver();
    bool displayless = (driver == "offscreen" || driver == "dummy") && !askedFor(driver.c_str());
    if (!displayless || !named || attempt == 5) return true;
    sdl().SDL_QuitSubSystem(SDL_INIT_VIDEO);
    std::this_thread::sleep_for(std::chrono::milliseconds(20 * attempt));
  }
}

}  // namespace

std::unique_ptr<SDLWindow> SDLWindow::open(Options options, std::string* error) {
  auto fail = [&](std::string why) -> std::unique_ptr<SDLWindow> {
    if (error) *error = std::move(why);
    return nullptr;
  };
  if (gOpen) return fail("a window is already open");
  std::string why;
  if (!SDLLibrary::load(&why)) return fail(why);
  // The process reads SIGINT and SIGTERM itself.
  sdl().SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  sdl().SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  // Desktop compositors are left running.
  sdl().SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // The window's surface is the display's own (shared memory on X11), not a GL texture.
  sdl().SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (!initVideo()) return fail(sdl().SDL_GetError());
  std::unique_ptr<SDLWindow> w(new SDLWindow);
  gOpen = true;
  w->options_ = std::move(options);

  std::string driver = w->driver();
  if ((driver == "offscreen" || driver == "dummy") && !askedFor(driver.c_str()))
    return fail("no display");

  CGRect bounds = UIScreen::mainScreen()->bounds();
  w->pointsWide_ = bounds.size.width;
  w->pointsHigh_ = bounds.size.height;
  int scale = w->options_.scale;
  if (scale != 1 && scale != 2) {
    SDL_Rect usable{};
    scale = sdl().SDL_GetDisplayUsableBounds(0, &usable) == 0 &&
                    usable.h >= int(2 * w->pointsHigh_) + kWindowDecoration &&
                    usable.w >= int(2 * w->pointsWide_)
                ? 2
                : 1;
  }
  w->scale_ = scale;
  w->window_ =
      sdl().SDL_CreateWindow(w->options_.title.c_str(), SDL_WINDOWPOS_CENTERED,
                             SDL_WINDOWPOS_CENTERED, int(std::lround(w->pointsWide_ * scale)),
                             int(std::lround(w->pointsHigh_ * scale)), SDL_WINDOW_SHOWN);
  if (!w->window_) return fail(sdl().SDL_GetError());
  // Frames are pixels the CPU draws: straight into the window's surface when SDL gives one
  // (shared memory on X11), else through the software renderer, which copies them there; SDL's
  // default renderer on a machine without a GPU runs GL in software on threads of its own and
  // costs several times the composing itself.
  if (!w->takeSurface()) {
    w->renderer_ = sdl().SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_SOFTWARE);
    if (!w->renderer_) w->renderer_ = sdl().SDL_CreateRenderer(w->window_, -1, 0);
    if (!w->renderer_) return fail(sdl().SDL_GetError());
  }

  // Typing goes on with the keyboard.
  sdl().SDL_StopTextInput();
  SDLWindow* self = w.get();
  auto token = std::make_shared<int>(0);
  w->keyboardObserver_ = token;
  auto center = NSNotificationCenter::defaultCenter();
  center->addObserver(
      token, [self](const NSNotificationPtr&) { self->textInputFollowsKeyboard(true); },
      UIKeyboardWillShowNotification);
  center->addObserver(
      token, [self](const NSNotificationPtr&) { self->textInputFollowsKeyboard(false); },
      UIKeyboardWillHideNotification);

  auto loop = NSRunLoop::mainRunLoop();
  w->events_ = std::make_shared<RunLoopSource>([self] { self->readEvents(); });
  loop->addSource(w->events_, NSRunLoopCommonModes);
  int fd = SDLEventWaiter::displayDescriptor(w->window_);
  // The offscreen driver's events are only those pushed (pushEvent wakes the loop).
  int interval = driver == "offscreen" ? -1 : SDLEventWaiter::kPumpInterval;
  w->waiter_ = std::make_shared<SDLEventWaiter>(w->events_, fd, interval);
  loop->setWaiter(w->waiter_);
  // A window another client destroys ends the app as a closed one does, on the loop's next
  // pass: the news may come from inside one of SDL's calls.
  SDLWindowSystem::watch(w->window_, [self, events = w->events_] {
    NSRunLoop::mainRunLoop()->performBlock([self, events] {
      if (events->isValid()) self->close();
    });
  });

  CALayer::setChangeObserver([self] { self->scheduleDraw(); });
  w->draw();
  return w;
}

SDLWindow::~SDLWindow() {
  if (waiter_) {
    auto loop = NSRunLoop::mainRunLoop();
    if (loop->waiter() == waiter_) loop->setWaiter(nullptr);
  }
  if (events_) events_->invalidate();
  if (minute_) minute_->invalidate();
  if (window_) CALayer::setChangeObserver(nullptr);
  keyboardObserver_.reset();
  if (texture_) sdl().SDL_DestroyTexture(texture_);
  if (renderer_) sdl().SDL_DestroyRenderer(renderer_);
  if (window_) sdl().SDL_DestroyWindow(window_);
  SDLWindowSystem::unwatch();
  sdl().SDL_QuitSubSystem(SDL_INIT_VIDEO);
  gOpen = false;
}

uint32_t SDLWindow::windowID() const {
  return sdl().SDL_GetWindowID(window_);
}

std::string SDLWindow::driver() const {
  return currentDriver();
}

std::string SDLWindow::presenter() const {
  if (surface_) return "its own surface";
  SDL_RendererInfo info{};
  if (!renderer_ || sdl().SDL_GetRendererInfo(renderer_, &info) != 0 || !info.name) return "";
  return std::string("SDL's ") + info.name + " renderer";
}

bool SDLWindow::takeSurface() {
  surface_ = nullptr;
  SDL_Surface* s = sdl().SDL_GetWindowSurface(window_);
  // Words of xRGB in native order, as the compositor draws them.
  if (!s || !s->pixels || !s->format || s->format->format != SDL_PIXELFORMAT_RGB888 ||
      SDL_MUSTLOCK(s))
    return false;
  // Screen pixels at the window's density.
  if (UIScreenPixelsAPoint(s->w, s->h) != scale_) return false;
  surface_ = s;
  if (!compositor_) compositor_ = std::make_unique<UIScreenCompositor>();
  compositor_->invalidate();
  return true;
}

bool SDLWindow::pushEvent(SDL_Event& event) {
  const SDLLibrary* library = SDLLibrary::loaded();
  if (!library || library->SDL_PushEvent(&event) != 1) return false;
  NSRunLoop::mainRunLoop()->wakeUp();
  return true;
}

// ---- drawing

void SDLWindow::scheduleDraw() {
  // A frame dropped unrun (a restart empties the main loop's queue) goes with the layers'
  // change observer and their changes, which the restart lets go of too.
  auto draw = drawQueued_.take([self = this, events = events_] {
    // The window may have closed meanwhile: its source is invalid then.
    if (events->isValid()) self->draw();
  });
  if (draw) NSRunLoop::mainRunLoop()->performBlock(std::move(draw));
}

void SDLWindow::scheduleMinute() {
  if (minute_ && minute_->isValid()) return;
  // A little past the minute, so that the clock read then is in it.
  const double now = ClockNow(), next = (std::floor(now / 60) + 1) * 60;
  minute_ = NSTimer::timerWithTimeInterval(
      next - now + 0.001, false, [self = this, events = events_](const std::shared_ptr<NSTimer>&) {
        // The window may have closed meanwhile: its source is invalid then.
        if (events->isValid()) self->scheduleDraw();
      });
  // In every mode: the clock moves on while a list is dragged too.
  NSRunLoop::mainRunLoop()->addTimer(minute_, NSRunLoopCommonModes);
}

void SDLWindow::drawIfChanged() {
  // takeChanges() is left to draw(): a change now still schedules (or has scheduled) a frame.
  draw();
}

void SDLWindow::draw() {
  if (!surface_ && !renderer_) return;
  // The status bar's clock shows the time of this frame until the next minute.
  scheduleMinute();
  if (surface_) {
    drawIntoSurface();
    // What the frame was drawn from; later changes schedule the next one.
    CALayer::takeChanges();
    return;
  }
  CGImageRef frame = UIScreenCaptureFrame();
  // What the frame was drawn from; later changes schedule the next one.
  CALayer::takeChanges();
  cairo_surface_t* surface = frame ? frame->surface() : nullptr;
  if (surface && cairo_image_surface_get_data(surface)) {
    int width = cairo_image_surface_get_width(surface);
    int height = cairo_image_surface_get_height(surface);
    if (!texture_ || width != textureWidth_ || height != textureHeight_) {
      if (texture_) sdl().SDL_DestroyTexture(texture_);
      // Cairo's ARGB32 and RGB24 are both native-endian 32-bit words, as is SDL's ARGB8888.
      texture_ = sdl().SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_STREAMING, width, height);
      textureWidth_ = texture_ ? width : 0;
      textureHeight_ = texture_ ? height : 0;
      if (texture_) sdl().SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    }
    if (texture_) {
      cairo_surface_flush(surface);
      sdl().SDL_UpdateTexture(texture_, nullptr, cairo_image_surface_get_data(surface),
                              cairo_image_surface_get_stride(surface));
    }
  }
  present();
}

namespace {

void dim(uint8_t* pixels, int width, int height, int pitch, Uint8 level) {
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(pixels + size_t(y) * size_t(pitch));
    for (int x = 0; x < width; ++x) {
      uint32_t p = row[x], out = 0;
      for (int shift = 0; shift < 24; shift += 8)
        out |= ((((p >> shift) & 0xff) * level + 127) / 255) << shift;
      row[x] = out;
    }
  }
}

}  // namespace

void SDLWindow::drawIntoSurface() {
  bool background =
      UIApplication::sharedApplication()->applicationState() == UIApplicationState::Background;
  auto* pixels = static_cast<uint8_t*>(surface_->pixels);
  // The surface holds the last frame, unless it was dimmed.
  if (surfaceDimmed_) compositor_->invalidate();
  std::vector<UIPixelBox> boxes =
      compositor_->compose({pixels, surface_->w, surface_->h, surface_->pitch});
  if (background) {
    dim(pixels, surface_->w, surface_->h, surface_->pitch, kBackgroundDim);
    boxes = {{0, 0, surface_->w, surface_->h}};
  }
  surfaceDimmed_ = background;
  showState();
  if (boxes.empty()) return;
  std::vector<SDL_Rect> rects;
  rects.reserve(boxes.size());
  for (const auto& b : boxes) rects.push_back({b.x, b.y, b.width, b.height});
  sdl().SDL_UpdateWindowSurfaceRects(window_, rects.data(), int(rects.size()));
}

void SDLWindow::present() {
  bool background =
      UIApplication::sharedApplication()->applicationState() == UIApplicationState::Background;
  if (surface_) {
    // A new state's picture is drawn; else the surface is shown again as it is.
    if (background != surfaceDimmed_) {
      draw();
    } else {
      sdl().SDL_UpdateWindowSurface(window_);
    }
    return;
  }
  if (!renderer_) return;
  sdl().SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  sdl().SDL_RenderClear(renderer_);
  if (texture_) {
    Uint8 level = background ? kBackgroundDim : 255;
    sdl().SDL_SetTextureColorMod(texture_, level, level, level);
    sdl().SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  }
  sdl().SDL_RenderPresent(renderer_);
  showState();
}

void SDLWindow::showState() {
  bool background =
      UIApplication::sharedApplication()->applicationState() == UIApplicationState::Background;
  if (background == dimmed_) return;
  dimmed_ = background;
  std::string title = options_.title;
  if (background) title += " (in the background: F1 opens it)";
  sdl().SDL_SetWindowTitle(window_, title.c_str());
}

// ---- events

double SDLWindow::toPointsX(int x) const {
  int w = 0, h = 0;
  sdl().SDL_GetWindowSize(window_, &w, &h);
  return w > 0 ? std::clamp(x * pointsWide_ / w, 0.0, pointsWide_) : 0;
}

double SDLWindow::toPointsY(int y) const {
  int w = 0, h = 0;
  sdl().SDL_GetWindowSize(window_, &w, &h);
  return h > 0 ? std::clamp(y * pointsHigh_ / h, 0.0, pointsHigh_) : 0;
}

void SDLWindow::readEvents() {
  waiter_->eventsTaken();
  // A bounded batch, so that timers and descriptors are served between floods of events.
  SDL_Event event;
  for (int i = 0; i < 512; ++i) {
    if (!sdl().SDL_PollEvent(&event)) return;
    handle(event);
    if (!window_ || closing_) return;
  }
  // More are queued: the waiter signals again before the loop waits.
}

void SDLWindow::handle(const SDL_Event& e) {
  auto app = UIApplication::sharedApplication();
  bool background = app->applicationState() == UIApplicationState::Background;
  switch (e.type) {
    case SDL_QUIT:
      close();
      break;
    case SDL_SYSWMEVENT:
      SDLWindowSystem::destroyedBy(e);
      break;
    case SDL_WINDOWEVENT:
      if (e.window.windowID != windowID()) break;
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          close();
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          present();
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          // A new size comes with a new surface.
          if (surface_ && !takeSurface()) {
            renderer_ = sdl().SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
            if (!renderer_)
              std::fprintf(stderr, "zept: window: no surface and no renderer after a resize: %s\n",
                           sdl().SDL_GetError());
          }
          surface_ ? draw() : present();
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_HIDDEN:
          if (fingerDown_) UIEventDriver::touchCancel();
          fingerDown_ = statusBarPress_ = false;
          break;
        default:
          break;
      }
      break;
    case SDL_MOUSEBUTTONDOWN: {
      if (e.button.windowID != windowID() || e.button.button != SDL_BUTTON_LEFT || background)
        break;
      if (fingerDown_) break;
      CGPoint p{toPointsX(e.button.x), toPointsY(e.button.y)};
      if (CGRectContainsPoint(app->statusBarFrame(), p)) {
        statusBarPress_ = true;
      } else {
        fingerDown_ = true;
        UIEventDriver::touchDown(p);
      }
      break;
    }
    case SDL_MOUSEMOTION:
      if (fingerDown_ && e.motion.windowID == windowID())
        UIEventDriver::touchMove({toPointsX(e.motion.x), toPointsY(e.motion.y)});
      break;
    case SDL_MOUSEBUTTONUP: {
      if (e.button.windowID != windowID() || e.button.button != SDL_BUTTON_LEFT) break;
      CGPoint p{toPointsX(e.button.x), toPointsY(e.button.y)};
      if (fingerDown_) {
        fingerDown_ = false;
        UIEventDriver::touchUp(p);
      } else if (statusBarPress_) {
        statusBarPress_ = false;
        if (CGRectContainsPoint(app->statusBarFrame(), p)) UIEventDriver::tapStatusBar();
      }
      break;
    }
    case SDL_MOUSEWHEEL: {
      if (e.wheel.windowID != windowID() || background || fingerDown_) break;
      float dx = e.wheel.preciseX, dy = e.wheel.preciseY;
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
        dx = -dx;
        dy = -dy;
      }
      // Turning the wheel up (or right) shows what is above (or to the right): the content
      // moves down (or left).
      CGPoint moved{-dx * kWheelStep, dy * kWheelStep};
      UIEventDriver::scrollWheel({toPointsX(e.wheel.mouseX), toPointsY(e.wheel.mouseY)}, moved);
      break;
    }
    case SDL_TEXTEDITING:
      // An input method is composing: its box follows the field typed into.
      if (e.edit.windowID == windowID() && e.edit.start == 0) placeInputMethod();
      break;
    case SDL_TEXTINPUT:
      if (e.text.windowID == windowID() && !background) UIEventDriver::insertText(e.text.text);
      break;
    case SDL_KEYDOWN: {
      if (e.key.windowID != windowID()) break;
      SDL_Keycode key = e.key.keysym.sym;
      if (key == SDLK_F1 && !e.key.repeat) {
        homeButton();
        break;
      }
      if (background) break;
      switch (key) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
          if (!e.key.repeat) UIEventDriver::pressReturn();
          break;
        case SDLK_BACKSPACE:
          UIEventDriver::deleteBackward();
          break;
        case SDLK_LEFT:
          UIEventDriver::moveInsertionPoint(-1);
          break;
        case SDLK_RIGHT:
          UIEventDriver::moveInsertionPoint(1);
          break;
        case SDLK_F2:
          if (!e.key.repeat) UIEventDriver::shake();
          break;
        case SDLK_F3:
          if (!e.key.repeat) UIApplicationDriver::receiveMemoryWarning();
          break;
        case SDLK_F12:
        case SDLK_PRINTSCREEN:
          if (!e.key.repeat && options_.onScreenshot) options_.onScreenshot();
          break;
        default:
          break;
      }
      break;
    }
    default:
      break;
  }
}

void SDLWindow::homeButton() {
  if (fingerDown_) UIEventDriver::touchCancel();
  fingerDown_ = statusBarPress_ = false;
  auto app = UIApplication::sharedApplication();
  if (app->applicationState() == UIApplicationState::Background) {
    UIApplicationDriver::enterForeground();
  } else {
    UIApplicationDriver::enterBackground();
  }
  present();
}

void SDLWindow::textInputFollowsKeyboard(bool showing) {
  if (!showing) {
    sdl().SDL_StopTextInput();
    return;
  }
  placeInputMethod();
  sdl().SDL_StartTextInput();
}

void SDLWindow::placeInputMethod() {
  // The input method's box goes below the field being typed into.
  if (auto view = std::dynamic_pointer_cast<UIView>(UIResponder::firstResponder())) {
    if (auto window = view->window()) {
      CGRect r = view->convertRectToView(view->bounds(), window.get());
      CGRect f = window->frame();
      double k = scale_;
      SDL_Rect rect{int((r.origin.x + f.origin.x) * k), int((r.origin.y + f.origin.y) * k),
                    int(r.size.width * k), int(r.size.height * k)};
      sdl().SDL_SetTextInputRect(&rect);
    }
  }
}

void SDLWindow::close() {
  if (closing_) return;
  closing_ = true;
  if (fingerDown_) UIEventDriver::touchCancel();
  fingerDown_ = false;
  if (options_.onClose) {
    options_.onClose();
    return;
  }
  UIApplicationDriver::terminate();
  UIApplication::stopMainLoop(0);
}
