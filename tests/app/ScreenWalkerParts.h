// The screen walker's shared pieces (ScreenWalker.cpp drives the app, ScreenWalkerChecks.cpp
// checks what it shows): how it reads views and windows, and the states of the app it compares
// before and after a tap.  Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CoreGraphics/CGBitmapContext.h"
#include "CoreGraphics/CGContext.h"
#include "CoreGraphics/CGPixelLayout.h"
#include "ScreenWalker.h"
#include "UIKit/UIActionSheet.h"
#include "UIKit/UIAlertView.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIApplicationDriver.h"
#include "UIKit/UIBarButtonItem.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIEventDriver.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationBar.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITableViewCell.h"
#include "UIKit/UITextField.h"
#include "UIKit/UITextView.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"
#include "support/MainLoop.h"
#include "support/ui/ScreenDriver.h"
#include "support/ui/ShownText.h"

namespace apptest {

namespace walker {

// Weak identities compare equal while they name the same object, alive or not.
template <class T>
bool same(const std::weak_ptr<T>& a, const std::weak_ptr<T>& b) {
  return !a.owner_before(b) && !b.owner_before(a);
}

template <class T>
bool sameList(const std::vector<std::weak_ptr<T>>& a, const std::vector<std::weak_ptr<T>>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!same(a[i], b[i])) return false;
  return true;
}

template <class T>
bool isPrefix(const std::vector<std::weak_ptr<T>>& a, const std::vector<std::weak_ptr<T>>& b) {
  if (a.size() > b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!same(a[i], b[i])) return false;
  return true;
}

template <class T, class U>
bool contains(const std::vector<std::weak_ptr<T>>& list, const std::shared_ptr<U>& item) {
  std::weak_ptr<T> w = item;
  for (const auto& x : list)
    if (same(x, w)) return true;
  return false;
}

inline bool shows(const UIView& v) {
  return !v.isHidden() && v.alpha() >= 0.01;
}

inline std::vector<std::shared_ptr<UIWindow>> shownWindows() {
  std::vector<std::shared_ptr<UIWindow>> out;
  for (const auto& w : UIApplication::sharedApplication()->windows())
    if (!w->isHidden()) out.push_back(w);
  return out;
}

inline std::string rectText(CGRect r) {
  char buffer[96];
  auto n = [](CGFloat v) {
    char b[24];
    std::snprintf(b, sizeof b, "%g", std::round(double(v) * 10) / 10);
    return std::string(b);
  };
  std::snprintf(buffer, sizeof buffer, "(%s %s; %s %s)", n(r.origin.x).c_str(),
                n(r.origin.y).c_str(), n(r.size.width).c_str(), n(r.size.height).c_str());
  return buffer;
}

// The view's rectangle in screen points.
inline CGRect onScreen(const UIView& view) {
  auto window = view.window();
  if (!window) return view.frame();
  CGRect r = view.convertRectToView(view.bounds(), window.get());
  CGRect f = window->frame();
  return CGRectOffset(r, f.origin.x, f.origin.y);
}

inline std::string imageOf(const UIView& v) {
  if (auto button = dynamic_cast<const UIButton*>(&v)) {
    if (auto image = button->currentImage(); image && !image->name().empty()) return image->name();
    if (auto image = button->currentBackgroundImage(); image && !image->name().empty())
      return image->name();
  }
  if (auto imageView = dynamic_cast<const UIImageView*>(&v))
    if (auto image = imageView->image()) return image->name();
  return {};
}

// The text a view shows, or else the first text shown inside it (a tile's name).
inline std::string shownText(const UIView& v) {
  std::string text;
  if (::shownText(v, text) && !text.empty()) return text;
  for (const auto& sub : v.subviews())
    if (shows(*sub))
      if (std::string inner = shownText(*sub); !inner.empty()) return inner;
  return {};
}

// A control's kind: controls of one kind do the same thing for different rows.
inline std::string kindOf(const UIView& v) {
  std::string text = shownText(v);
  if (dynamic_cast<const UITableViewCell*>(&v)) return "row";
  return v.className() + "|" + text + "|" + imageOf(v) + "|" + std::to_string(v.tag());
}

// A row by its place in its table (rows move when the list scrolls or reloads).
inline std::string rowKey(const std::shared_ptr<UIView>& view) {
  auto cell = std::static_pointer_cast<UITableViewCell>(view);
  for (auto v = view->superview(); v; v = v->superview())
    if (auto table = std::dynamic_pointer_cast<UITableView>(v))
      if (auto path = table->indexPathForCell(cell))
        return "row|" + std::to_string(path->section) + "." + std::to_string(path->row);
  return "row|" + rectText(onScreen(*view));
}

// Whether touches can reach the view: it and its superviews take them.
inline bool interactive(const UIView& view) {
  for (const UIView* v = &view; v; v = v->superview().get())
    if (!v->isUserInteractionEnabled() || !shows(*v)) return false;
  if (auto control = dynamic_cast<const UIControl*>(&view)) return control->isEnabled();
  return true;
}

// The premultiplied ARGB words of a picture, row by row.
inline std::vector<uint32_t> pixelsOf(const CGImageRef& image, size_t& width, size_t& height) {
  width = image->width();
  height = image->height();
  std::vector<uint32_t> out(width * height);
  auto c = CGBitmapContext::create(out.data(), width, height, 8, width * 4,
                                   CGColorSpace::createDeviceRGB(),
                                   kCGImageAlphaPremultipliedFirst | CGNativeByteOrder32());
  c->setBlendMode(CGBlendMode::Copy);
  c->drawImage(CGRectMake(0, 0, CGFloat(width), CGFloat(height)), image);
  return out;
}

// Whether the view, drawn alone with what lies in it, paints anything within the rectangle
// (screen points).
inline bool paintsIn(const std::shared_ptr<UIView>& view, CGRect area) {
  auto window = view->window();
  auto superview = view->superview();
  if (!window || !superview) return true;
  CGRect screen = UIScreen::mainScreen()->bounds();
  CGFloat scale = UIScreen::mainScreen()->scale();
  auto ctx = CGContext::createImageContext(screen.size, scale, false);
  CGPoint origin = superview->convertPointToView(CGPointZero, window.get());
  CGRect f = window->frame();
  ctx->translateCTM(origin.x + f.origin.x, origin.y + f.origin.y);
  view->layer()->renderInContext(ctx);
  auto image = ctx->makeImage();
  if (!image) return false;
  size_t w = 0, h = 0;
  auto pixels = pixelsOf(image, w, h);
  area = CGRectIntersection(area, screen);
  if (CGRectIsNull(area) || CGRectIsEmpty(area)) return false;
  long x0 = std::lround(CGRectGetMinX(area) * scale), x1 = std::lround(CGRectGetMaxX(area) * scale);
  long y0 = std::lround(CGRectGetMinY(area) * scale), y1 = std::lround(CGRectGetMaxY(area) * scale);
  for (long y = std::max(0L, y0); y < std::min(long(h), y1); ++y)
    for (long x = std::max(0L, x0); x < std::min(long(w), x1); ++x)
      if ((pixels[size_t(y) * w + size_t(x)] >> 24) != 0) return true;
  return false;
}

// A view that draws nothing anywhere on the screen: a reader cannot see it.  Asked again at
// the same moment of the clock (the walk asks often while nothing moves), the answer is kept.
inline bool invisible(const std::shared_ptr<UIView>& view) {
  static std::map<const UIView*, std::pair<double, bool>> known;
  const double now = MainLoop::now();
  auto it = known.find(view.get());
  if (it != known.end() && it->second.first == now) return it->second.second;
  if (known.size() > 256) known.clear();
  bool answer = !paintsIn(view, UIScreen::mainScreen()->bounds());
  known[view.get()] = {now, answer};
  return answer;
}

inline bool tapAt(CGPoint p) {
  if (!UIEventDriver::touches({{0, UITouchPhase::Began, p}})) return false;
  MainLoop::advance(ScreenDriver::kTapDuration);
  UIEventDriver::touches({{0, UITouchPhase::Ended, p}});
  return true;
}

inline constexpr CGFloat kStatusStrip = 20;

}  // namespace walker

// ---- states and the screen in front -----------------------------------------------------------

struct ScreenWalker::State {
  std::vector<std::weak_ptr<UIViewController>> stack;
  std::vector<std::weak_ptr<UIViewController>> modals;
  std::vector<std::weak_ptr<UIView>> overlays;
  std::vector<std::weak_ptr<UIView>> alerts;
  std::vector<std::weak_ptr<UIView>> sheets;
  std::vector<std::weak_ptr<UIView>> covers;
  std::vector<std::string> overlayNames;

  bool operator==(const State& o) const {
    return walker::sameList(stack, o.stack) && walker::sameList(modals, o.modals) &&
           walker::sameList(overlays, o.overlays) && walker::sameList(alerts, o.alerts) &&
           walker::sameList(sheets, o.sheets) && walker::sameList(covers, o.covers);
  }
  bool operator!=(const State& o) const { return !(*this == o); }
  // Everything of `o` is still there, under what was added.
  bool extends(const State& o) const {
    return walker::isPrefix(o.stack, stack) && walker::isPrefix(o.modals, modals) &&
           walker::isPrefix(o.overlays, overlays) && walker::isPrefix(o.alerts, alerts) &&
           walker::isPrefix(o.sheets, sheets) && walker::isPrefix(o.covers, covers);
  }
  // The same screens as `o`, an overlay its screen built again (after a memory warning) taken
  // for the one it replaces when it has the same name.
  bool sameScreens(const State& o) const {
    return walker::sameList(stack, o.stack) && walker::sameList(modals, o.modals) &&
           walker::sameList(alerts, o.alerts) && walker::sameList(sheets, o.sheets) &&
           walker::sameList(covers, o.covers) &&
           (walker::sameList(overlays, o.overlays) || overlayNames == o.overlayNames);
  }
  // `o` less its top modal screen, which went as it opened what the reader left (the status
  // search hands over to its results and is dismissed).
  bool handedOver(const State& o) const {
    return !o.modals.empty() && walker::sameList(stack, o.stack) &&
           walker::sameList(modals, std::vector<std::weak_ptr<UIViewController>>(
                                        o.modals.begin(), o.modals.end() - 1)) &&
           alerts.empty() && sheets.empty();
  }
  // The same screens as `o`, with one or more of the alerts, sheets or covers on top of them
  // answered: where a reader is after an alert's button took them elsewhere and back.
  bool answered(const State& o) const {
    return *this != o && walker::sameList(stack, o.stack) && walker::sameList(modals, o.modals) &&
           walker::sameList(overlays, o.overlays) && walker::isPrefix(alerts, o.alerts) &&
           walker::isPrefix(sheets, o.sheets) && walker::isPrefix(covers, o.covers);
  }
  // Taps away from the start: screens, modal screens, alerts and sheets (overlays are part of
  // the screen they lie on).
  int depth() const {
    return int(stack.empty() ? 0 : stack.size() - 1) + int(modals.size()) + int(alerts.size()) +
           int(sheets.size()) + int(covers.size());
  }
};

struct ScreenWalker::Front {
  enum class Kind { Screen, Overlay, Alert, Sheet, Cover } kind = Kind::Screen;
  std::shared_ptr<UIViewController> controller;
  // The root of what the front shows (the controller's view, the overlay, the alert, the sheet).
  std::shared_ptr<UIView> view;
  std::string overlayName;
};

}  // namespace apptest
