#include "ScreenWalker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <sstream>

#include "CoreGraphics/CGBitmapContext.h"
#include "CoreGraphics/CGContext.h"
#include "CoreGraphics/CGPixelLayout.h"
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

namespace {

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

bool shows(const UIView& v) {
  return !v.isHidden() && v.alpha() >= 0.01;
}

std::vector<std::shared_ptr<UIWindow>> shownWindows() {
  std::vector<std::shared_ptr<UIWindow>> out;
  for (const auto& w : UIApplication::sharedApplication()->windows())
    if (!w->isHidden()) out.push_back(w);
  return out;
}

std::string rectText(CGRect r) {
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
CGRect onScreen(const UIView& view) {
  auto window = view.window();
  if (!window) return view.frame();
  CGRect r = view.convertRectToView(view.bounds(), window.get());
  CGRect f = window->frame();
  return CGRectOffset(r, f.origin.x, f.origin.y);
}

std::string imageOf(const UIView& v) {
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
std::string shownText(const UIView& v) {
  std::string text;
  if (::shownText(v, text) && !text.empty()) return text;
  for (const auto& sub : v.subviews())
    if (shows(*sub))
      if (std::string inner = shownText(*sub); !inner.empty()) return inner;
  return {};
}

// A control's kind: controls of one kind do the same thing for different rows.
std::string kindOf(const UIView& v) {
  std::string text = shownText(v);
  if (dynamic_cast<const UITableViewCell*>(&v)) return "row";
  return v.className() + "|" + text + "|" + imageOf(v) + "|" + std::to_string(v.tag());
}

// A row by its place in its table (rows move when the list scrolls or reloads).
std::string rowKey(const std::shared_ptr<UIView>& view) {
  auto cell = std::static_pointer_cast<UITableViewCell>(view);
  for (auto v = view->superview(); v; v = v->superview())
    if (auto table = std::dynamic_pointer_cast<UITableView>(v))
      if (auto path = table->indexPathForCell(cell))
        return "row|" + std::to_string(path->section) + "." + std::to_string(path->row);
  return "row|" + rectText(onScreen(*view));
}

// Whether touches can reach the view: it and its superviews take them.
bool interactive(const UIView& view) {
  for (const UIView* v = &view; v; v = v->superview().get())
    if (!v->isUserInteractionEnabled() || !shows(*v)) return false;
  if (auto control = dynamic_cast<const UIControl*>(&view)) return control->isEnabled();
  return true;
}

// The premultiplied ARGB words of a picture, row by row.
std::vector<uint32_t> pixelsOf(const CGImageRef& image, size_t& width, size_t& height) {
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
bool paintsIn(const std::shared_ptr<UIView>& view, CGRect area) {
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
bool invisible(const std::shared_ptr<UIView>& view) {
  static std::map<const UIView*, std::pair<double, bool>> known;
  const double now = MainLoop::now();
  auto it = known.find(view.get());
  if (it != known.end() && it->second.first == now) return it->second.second;
  if (known.size() > 256) known.clear();
  bool answer = !paintsIn(view, UIScreen::mainScreen()->bounds());
  known[view.get()] = {now, answer};
  return answer;
}

bool tapAt(CGPoint p) {
  if (!UIEventDriver::touches({{0, UITouchPhase::Began, p}})) return false;
  MainLoop::advance(ScreenDriver::kTapDuration);
  UIEventDriver::touches({{0, UITouchPhase::Ended, p}});
  return true;
}

constexpr CGFloat kStatusStrip = 20;

}  // namespace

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
    return sameList(stack, o.stack) && sameList(modals, o.modals) &&
           sameList(overlays, o.overlays) && sameList(alerts, o.alerts) &&
           sameList(sheets, o.sheets) && sameList(covers, o.covers);
  }
  bool operator!=(const State& o) const { return !(*this == o); }
  // Everything of `o` is still there, under what was added.
  bool extends(const State& o) const {
    return isPrefix(o.stack, stack) && isPrefix(o.modals, modals) &&
           isPrefix(o.overlays, overlays) && isPrefix(o.alerts, alerts) &&
           isPrefix(o.sheets, sheets) && isPrefix(o.covers, covers);
  }
  // The same screens as `o`, an overlay its screen built again (after a memory warning) taken
  // for the one it replaces when it has the same name.
  bool sameScreens(const State& o) const {
    return sameList(stack, o.stack) && sameList(modals, o.modals) && sameList(alerts, o.alerts) &&
           sameList(sheets, o.sheets) && sameList(covers, o.covers) &&
           (sameList(overlays, o.overlays) || overlayNames == o.overlayNames);
  }
  // `o` less its top modal screen, which went as it opened what the reader left (the status
  // search hands over to its results and is dismissed).
  bool handedOver(const State& o) const {
    return !o.modals.empty() && sameList(stack, o.stack) &&
           sameList(modals, std::vector<std::weak_ptr<UIViewController>>(o.modals.begin(),
                                                                         o.modals.end() - 1)) &&
           alerts.empty() && sheets.empty();
  }
  // The same screens as `o`, with one or more of the alerts, sheets or covers on top of them
  // answered: where a reader is after an alert's button took them elsewhere and back.
  bool answered(const State& o) const {
    return *this != o && sameList(stack, o.stack) && sameList(modals, o.modals) &&
           sameList(overlays, o.overlays) && isPrefix(alerts, o.alerts) &&
           isPrefix(sheets, o.sheets) && isPrefix(covers, o.covers);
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

namespace {

std::vector<std::shared_ptr<UIViewController>> modalChain(
    const std::shared_ptr<UINavigationController>& root) {
  std::vector<std::shared_ptr<UIViewController>> chain;
  auto next = [](const std::shared_ptr<UIViewController>& c) -> std::shared_ptr<UIViewController> {
    if (auto m = c->modalViewController()) return m;
    if (auto nav = std::dynamic_pointer_cast<UINavigationController>(c))
      if (auto top = nav->topViewController()) return top->modalViewController();
    return nullptr;
  };
  for (auto c = next(root); c; c = next(c)) {
    chain.push_back(c);
    if (chain.size() > 8) break;
  }
  return chain;
}

// The controller a modal screen shows in front (a presented navigation controller's top).
std::shared_ptr<UIViewController> shownBy(const std::shared_ptr<UIViewController>& c) {
  if (auto nav = std::dynamic_pointer_cast<UINavigationController>(c))
    if (auto top = nav->topViewController()) return top;
  return c;
}

}  // namespace

// Views the app lays straight on its window over the whole screen (the platform's
// authorisation page, a guide), lowest first: screens of their own.  A controller's view, a
// first-time help picture, a passing prompt and a view that draws nothing are not.
std::vector<std::shared_ptr<UIView>> ScreenWalker::covers() const {
  std::vector<std::shared_ptr<UIView>> out;
  auto w = window();
  if (!w) return out;
  CGRect screen = UIScreen::mainScreen()->bounds();
  for (const auto& v : w->subviews()) {
    if (!shows(*v) || std::dynamic_pointer_cast<UIViewController>(v->nextResponder())) continue;
    const auto& skip = conventions_.notScreenTags;
    if (std::find(skip.begin(), skip.end(), v->tag()) != skip.end()) continue;
    CGRect r = CGRectIntersection(onScreen(*v), screen);
    if (CGRectIsNull(r) ||
        r.size.width * r.size.height < 0.75 * screen.size.width * screen.size.height)
      continue;
    // One that draws nothing is no screen a reader sees: the reach check tells of it.
    if (invisible(v)) continue;
    out.push_back(v);
  }
  return out;
}

ScreenWalker::ScreenWalker(std::shared_ptr<UINavigationController> root, Conventions conventions)
    : root_(std::move(root)), conventions_(std::move(conventions)) {}

ScreenWalker::~ScreenWalker() = default;

std::shared_ptr<UIWindow> ScreenWalker::window() const {
  return root_ && root_->isViewLoaded() ? root_->view()->window() : nullptr;
}

ScreenWalker::State ScreenWalker::state() const {
  State s;
  for (const auto& c : root_->viewControllers()) s.stack.push_back(c);
  for (const auto& c : modalChain(root_)) s.modals.push_back(c);
  if (conventions_.overlays)
    for (const auto& o : conventions_.overlays()) {
      s.overlays.push_back(o.view);
      s.overlayNames.push_back(o.name);
    }
  for (const auto& a : UIAlertView::visibleAlerts()) s.alerts.push_back(a);
  for (const auto& a : UIActionSheet::visibleActionSheets()) s.sheets.push_back(a);
  for (const auto& c : covers()) s.covers.push_back(c);
  return s;
}

ScreenWalker::Front ScreenWalker::front() const {
  Front f;
  auto sheets = UIActionSheet::visibleActionSheets();
  auto alerts = UIAlertView::visibleAlerts();
  auto modals = modalChain(root_);
  std::vector<Overlay> overlays;
  if (conventions_.overlays) overlays = conventions_.overlays();
  f.controller = modals.empty() ? root_->topViewController() : shownBy(modals.back());
  auto shownCovers = covers();
  auto cover = shownCovers.empty() ? nullptr : shownCovers.back();
  if (!sheets.empty()) {
    f.kind = Front::Kind::Sheet;
    f.view = sheets.back();
  } else if (!alerts.empty()) {
    f.kind = Front::Kind::Alert;
    f.view = alerts.back();
  } else if (cover) {
    f.kind = Front::Kind::Cover;
    f.view = cover;
  } else if (modals.empty() && !overlays.empty()) {
    f.kind = Front::Kind::Overlay;
    f.view = overlays.back().view;
    f.overlayName = overlays.back().name;
  } else if (f.controller && f.controller->isViewLoaded()) {
    f.view = f.controller->view();
  }
  return f;
}

std::string ScreenWalker::nameOf(const Front& f) const {
  switch (f.kind) {
    case Front::Kind::Sheet: {
      auto sheet = std::static_pointer_cast<UIActionSheet>(f.view);
      std::string name = "UIActionSheet";
      if (!sheet->title().empty()) name += " \"" + sheet->title() + "\"";
      for (long i = 0; i < sheet->numberOfButtons(); ++i)
        name += (i ? " / " : " [") + sheet->buttonTitleAtIndex(i);
      return name + (sheet->numberOfButtons() ? "]" : "");
    }
    case Front::Kind::Alert: {
      auto alert = std::static_pointer_cast<UIAlertView>(f.view);
      std::string name = "UIAlertView \"" + alert->title() + "\"";
      for (long i = 0; i < alert->numberOfButtons(); ++i)
        name += (i ? " / " : " [") + alert->buttonTitleAtIndex(i);
      return name + (alert->numberOfButtons() ? "]" : "");
    }
    case Front::Kind::Overlay:
      return f.overlayName;
    case Front::Kind::Cover:
      return f.view->className() + " (over the window)";
    case Front::Kind::Screen:
      break;
  }
  if (!f.controller) return "(no screen)";
  std::string name =
      conventions_.screenName ? conventions_.screenName(*f.controller) : f.controller->className();
  std::string title = f.controller->title();
  if (title.empty()) title = f.controller->navigationItem()->title();
  if (title.empty() && f.view) {
    // The title of a bar the screen draws itself (the themed bars' title label, tag 8888).
    if (auto label = std::dynamic_pointer_cast<UILabel>(f.view->viewWithTag(8888)))
      title = label->text();
  }
  if (!title.empty()) name += " \"" + title + "\"";
  return name;
}

std::string ScreenWalker::describe(const std::shared_ptr<UIView>& view) {
  if (!view) return "(nothing)";
  std::string out = view->className();
  if (view->tag() != 0) out += " tag=" + std::to_string(view->tag());
  // A control or row is named by its own text or the first text inside it (a tile's name).
  std::string text;
  if (dynamic_cast<UIControl*>(view.get()) || dynamic_cast<UITableViewCell*>(view.get()))
    text = shownText(*view);
  else
    ::shownText(*view, text);
  if (!text.empty()) {
    if (text.size() > 40) text = text.substr(0, text.find_first_of("\n", 30)).substr(0, 40) + "…";
    out += " \"" + text + "\"";
  }
  std::string image = imageOf(*view);
  if (!image.empty()) out += " image=\"" + image + "\"";
  return out + " at " + rectText(onScreen(*view));
}

void ScreenWalker::fail(const std::string& check, const std::string& screen,
                        const std::string& detail) {
  if (!failureKeys_.insert(check + "\n" + screen + "\n" + detail).second) return;
  failures_.push_back({check, screen, detail});
}

// ---- time and taps --------------------------------------------------------------------------

void ScreenWalker::settle(double seconds) {
  const int steps = std::max(1, int(std::lround(seconds / 0.25)));
  for (int i = 0; i < steps; ++i) {
    // Real time for the local servers' replies, then the virtual clock's share.
    MainLoop::runUntil([] { return false; }, 0.015);
    MainLoop::advance(seconds / steps);
  }
  MainLoop::pump();
}

void ScreenWalker::dismissHelp() {
  for (long tag : conventions_.helpTags) {
    auto w = window();
    auto help = w ? w->viewWithTag(tag) : nullptr;
    CGPoint p;
    if (!help || !ScreenDriver::visiblePoint(help, p)) continue;
    tapAt(p);
    settle(0.5);
  }
}

bool ScreenWalker::tapThrough(const std::shared_ptr<UIView>& control, const std::string& screen) {
  CGPoint p;
  if (!ScreenDriver::visiblePoint(control, p)) return false;
  auto w = control->window();
  // A prompt that goes by itself is waited for, as a reader waits for it.
  for (int i = 0; i < 3; ++i) {
    bool passing = false;
    for (long tag : conventions_.notScreenTags)
      if (auto v = w->viewWithTag(tag); v && v->superview() == w && shows(*v)) passing = true;
    if (!passing) break;
    settle(1.0);
  }
  CGRect wf = w->frame();
  auto hit = w->hitTest(CGPointMake(p.x - wf.origin.x, p.y - wf.origin.y), nullptr);
  // A view above that draws nothing there: the reach check has said so; the tap goes through
  // it so that the walk goes on to the faults behind it.
  std::shared_ptr<UIView> through;
  if (!hit || !hit->isDescendantOfView(control)) {
    if (!hit || control->isDescendantOfView(hit)) {
      trace("the tap reaches " + describe(hit));
      return false;
    }
    auto cover = hit;
    while (cover->superview() && !control->isDescendantOfView(cover->superview()))
      cover = cover->superview();
    if (!invisible(cover)) {
      trace("covered by " + describe(cover));
      return false;
    }
    through = cover;
    through->setUserInteractionEnabled(false);
  }
  try {
    tapAt(p);
  } catch (const std::exception& e) {
    fail("crash", screen, "tapping " + describe(control) + " threw: " + e.what());
  }
  if (through) through->setUserInteractionEnabled(true);
  return true;
}

// ---- the walk ---------------------------------------------------------------------------------

void ScreenWalker::trace(const std::string& what) {
  const char* dump = std::getenv("ZEPT_WALK_DUMP");
  if (dump && std::string(dump) == "1") std::printf("---- %s\n", what.c_str());
}

void ScreenWalker::dumpIfAsked(const std::string& screen) {
  const char* dump = std::getenv("ZEPT_WALK_DUMP");
  if (!dump || std::string(dump) != "1") return;
  std::printf("==== %s\n", screen.c_str());
  for (const auto& w : shownWindows()) std::printf("%s", w->dump().c_str());
}

void ScreenWalker::walkFront(const std::string& how) {
  walk(how, 0, true);
}

bool ScreenWalker::open(const std::shared_ptr<UIView>& control, const std::string& how) {
  auto before = std::make_shared<State>(state());
  std::string screen = nameOf(front());
  if (!tapThrough(control, screen)) {
    fail("reach", screen, "cannot tap " + describe(control) + " (" + how + ")");
    return false;
  }
  settle();
  if (state() == *before) return false;
  dismissHelp();
  Front f = front();
  reached_.push_back(std::string(size_t(2 * state().depth()), ' ') + nameOf(f) + " — " + how);
  dumpIfAsked(nameOf(f) + " — " + how);
  checkFront(how);
  opened_.emplace_back(before, how);
  return true;
}

bool ScreenWalker::back() {
  if (opened_.empty()) return false;
  auto [before, how] = opened_.back();
  opened_.pop_back();
  return goBack(*before, nameOf(front()) + " — " + how);
}

void ScreenWalker::walk(const std::string& how, int nesting, bool force) {
  dismissHelp();
  Front f = front();
  std::string name = nameOf(f);
  std::string screen = name + " — " + how;
  State here = state();
  reached_.push_back(std::string(size_t(2 * here.depth()), ' ') + screen);
  dumpIfAsked(screen);
  checkFront(how);
  if (here.depth() >= conventions_.maxDepth || nesting > 4) return;
  if (!walked_.insert(name).second && !force) return;

  bool coveredWarningDone = !conventions_.memoryWarnings;
  std::set<std::string>& tapped = tapped_[name];
  auto count = [&](bool rows) {
    int n = 0;
    for (const auto& k : tapped) n += (k.rfind("row|", 0) == 0) == rows;
    return n;
  };
  for (int round = 0; round < 64; ++round) {
    // The controls are found again after every visit: the screen may have laid itself out anew.
    auto controls = controlsToTap(front());
    std::shared_ptr<UIView> next;
    std::string key;
    for (const auto& c : controls) {
      bool row = dynamic_cast<UITableViewCell*>(c.get()) != nullptr;
      key = row ? rowKey(c) : kindOf(*c);
      if (tapped.count(key)) continue;
      if (row ? count(true) >= conventions_.maxRows : count(false) >= conventions_.maxControls)
        continue;
      next = c;
      break;
    }
    if (!next) {
      trace("nothing more to tap on " + name);
      break;
    }
    tapped.insert(key);
    std::string label = describe(next);

    Snapshot underneath;
    if (!coveredWarningDone) underneath = snapshot(how);
    State before = state();
    if (!tapThrough(next, screen)) {
      trace("cannot tap " + label + " on " + name);
      continue;
    }
    settle();
    State after = state();
    if (after == before) {
      trace("tapped " + label + " on " + name + ": the same screen");
      continue;
    }
    // The control closed this screen: nothing more to walk here.
    if (before.extends(after)) {
      trace("tapped " + label + " on " + name + ": it closed the screen");
      return;
    }
    std::string childHow = how + " › " + label;
    walk(childHow, nesting + 1, false);
    Front child = front();
    std::string childScreen = nameOf(child) + " — " + childHow;
    bool coveredByScreen = child.kind == Front::Kind::Screen && state().extends(before) &&
                           state().depth() > before.depth();
    if (!coveredWarningDone && coveredByScreen) {
      // The screen below may let its view go while covered; it must come back as it was.
      coveredWarningDone = true;
      UIApplicationDriver::receiveMemoryWarning();
      settle(0.5);
      if (goBack(before, childScreen))
        sameAs(underneath, "memory", "back after a memory warning under " + nameOf(child));
    } else {
      goBack(before, childScreen);
    }
    // The control answered the alert or cover this is (and the screen it opened led back under
    // it): there is no more of it to walk.
    if (state().answered(before)) {
      trace("tapped " + label + " on " + name + ": it answered it");
      return;
    }
    // The control handed this screen over to what it opened: there is no more of it to walk.
    if (state().handedOver(before)) {
      trace("tapped " + label + " on " + name + ": it handed over");
      return;
    }
    if (!state().sameScreens(before)) restore(before);
    if (!state().sameScreens(before)) {
      fail("back", screen, "the walk could not return to it; the rest of it is not walked");
      return;
    }
  }
  // Last, so that what a memory warning breaks does not hide the rest of the screen.  An
  // overlay's warning would break the screen under it before its other rows are walked: the
  // caller warns over an overlay when it is done with the screen below.
  if (conventions_.memoryWarnings && front().kind != Front::Kind::Overlay) memoryWarning(how);
}

std::vector<std::shared_ptr<UIView>> ScreenWalker::controlsToTap(const Front& f) {
  std::vector<std::shared_ptr<UIView>> out;
  if (!f.view) return out;
  auto back = wayBack(f);
  std::function<void(const std::shared_ptr<UIView>&)> collect =
      [&](const std::shared_ptr<UIView>& v) {
        if (!shows(*v) || !v->isUserInteractionEnabled()) return;
        bool control = dynamic_cast<UIControl*>(v.get()) != nullptr;
        bool row = dynamic_cast<UITableViewCell*>(v.get()) != nullptr;
        if ((control || row) && v != back) {
          CGPoint p;
          if (interactive(*v) && ScreenDriver::visiblePoint(v, p)) out.push_back(v);
        }
        if (control) return;
        for (const auto& sub : v->subviews()) collect(sub);
      };
  collect(f.view);
  if (f.kind == Front::Kind::Screen && !root_->isNavigationBarHidden() && modalChain(root_).empty())
    collect(root_->navigationBar());
  return out;
}

std::shared_ptr<UIView> ScreenWalker::wayBack(const Front& f) const {
  if (!f.view) return nullptr;
  auto usable = [](const std::shared_ptr<UIView>& v) {
    CGPoint p;
    return v && interactive(*v) && ScreenDriver::visiblePoint(v, p);
  };
  // The navigation bar's left button, when the bar shows.
  if (f.kind == Front::Kind::Screen && f.controller && !root_->isNavigationBarHidden() &&
      modalChain(root_).empty() && root_->viewControllers().size() > 1) {
    if (auto item = f.controller->navigationItem()->leftBarButtonItem())
      if (usable(item->customView())) return item->customView();
  }
  std::shared_ptr<UIView> found;
  std::function<void(const std::shared_ptr<UIView>&)> search =
      [&](const std::shared_ptr<UIView>& v) {
        if (found || !shows(*v)) return;
        if (dynamic_cast<UIControl*>(v.get()) && usable(v)) {
          std::string text;
          ::shownText(*v, text);
          std::string image = imageOf(*v);
          auto has = [](const auto& list, const auto& x) {
            return std::find(list.begin(), list.end(), x) != list.end();
          };
          if (has(conventions_.backTags, v->tag()) ||
              (!text.empty() && has(conventions_.backTitles, text)) ||
              (!image.empty() && has(conventions_.backImages, image))) {
            found = v;
            return;
          }
        }
        for (const auto& sub : v->subviews()) search(sub);
      };
  search(f.view);
  // A presented navigation controller (a system composer) keeps its cancel button on its bar.
  if (!found && f.kind == Front::Kind::Screen) {
    auto modals = modalChain(root_);
    if (!modals.empty())
      if (auto nav = std::dynamic_pointer_cast<UINavigationController>(modals.back()))
        if (!nav->isNavigationBarHidden() && nav->navigationBar()) search(nav->navigationBar());
  }
  return found;
}

bool ScreenWalker::goBack(const State& before, const std::string& screen) {
  if (state().sameScreens(before)) return true;
  Front f = front();
  auto back = wayBack(f);
  if (!back) {
    if (f.kind == Front::Kind::Alert && !f.view->window())
      fail("back", screen, "the alert's buttons are not drawn: no way to answer it");
    else if (brokenByMemoryWarning_.count(nameOf(f)))
      fail("back", screen, "no way back after the memory warning (see [memory])");
    else
      fail("back", screen, "no way back: no shown 返回, close or cancel button");
    restore(before);
    return false;
  }
  std::string label = describe(back);
  if (!tapThrough(back, screen)) {
    fail("back", screen, "its way back " + label + " cannot be tapped");
    restore(before);
    return false;
  }
  settle();
  if (state().sameScreens(before)) return true;
  // An alert or cover answered by the tap that opened this screen is gone: its screen is back.
  if (state().answered(before)) {
    trace("back from " + screen + " under what its opener answered");
    return false;
  }
  if (state().handedOver(before)) {
    trace("back from " + screen + " under the screen that handed over to it");
    return false;
  }
  Front now = front();
  fail("back", screen, "tapping " + label + " leads to " + nameOf(now) + ", not back");
  restore(before);
  return false;
}

void ScreenWalker::restore(const State& before) {
  for (int round = 0; round < 3 && !state().sameScreens(before); ++round) {
    for (const auto& sheet : UIActionSheet::visibleActionSheets())
      if (!contains(before.sheets, sheet))
        sheet->dismissWithClickedButtonIndex(std::max(0L, sheet->cancelButtonIndex()), false);
    for (const auto& alert : UIAlertView::visibleAlerts())
      if (!contains(before.alerts, alert))
        alert->dismissWithClickedButtonIndex(std::max(0L, alert->cancelButtonIndex()), false);
    for (const auto& c : covers())
      if (!contains(before.covers, c)) c->removeFromSuperview();
    if (conventions_.overlays) {
      auto overlays = conventions_.overlays();
      for (auto it = overlays.rbegin(); it != overlays.rend(); ++it)
        if (!contains(before.overlays, it->view) && it->close) it->close();
    }
    auto chain = modalChain(root_);
    if (chain.size() > before.modals.size()) {
      auto presented = chain[before.modals.size()];
      if (auto presenter = presented->presentingViewController())
        presenter->dismissModalViewControllerAnimated(false);
    }
    if (!before.stack.empty()) {
      auto top = before.stack.back().lock();
      const auto& stack = root_->viewControllers();
      if (top && std::find(stack.begin(), stack.end(), top) != stack.end() && stack.back() != top)
        root_->popToViewController(top, false);
    }
    settle(0.5);
  }
}

// ---- checks -----------------------------------------------------------------------------------

void ScreenWalker::checkFront(const std::string& how) {
  Front f = front();
  std::string screen = nameOf(f) + " — " + how;
  checkDrawn(f, screen);
  checkReach(f, screen);
  checkTexts(screen);
  checkGeometry(screen);
}

void ScreenWalker::checkDrawn(const Front& f, const std::string& screen) {
  if (f.kind == Front::Kind::Alert || f.kind == Front::Kind::Sheet) {
    auto w = f.view ? f.view->window() : nullptr;
    CGPoint p;
    if (!w || w->isHidden() || !ScreenDriver::visiblePoint(f.view, p)) {
      fail("drawn", screen, "it is not drawn: it lies in no shown window");
      return;
    }
  }
  auto w = window();
  auto frame = w ? w->compositeFrame() : nullptr;
  if (!frame) {
    fail("drawn", screen, "no frame could be drawn");
    return;
  }
  size_t width = 0, height = 0;
  auto pixels = pixelsOf(frame, width, height);
  size_t top = size_t(std::lround(kStatusStrip * UIScreen::mainScreen()->scale()));
  if (top >= height) return;
  const uint32_t first = pixels[top * width];
  size_t sameAsFirst = 0, black = 0, count = 0;
  for (size_t i = top * width; i < pixels.size(); ++i, ++count) {
    uint32_t p = pixels[i];
    if (p == first) ++sameAsFirst;
    if (((p >> 16) & 0xFF) < 24 && ((p >> 8) & 0xFF) < 24 && (p & 0xFF) < 24) ++black;
  }
  char colour[16];
  std::snprintf(colour, sizeof colour, "#%06x", first & 0xFFFFFF);
  if (sameAsFirst == count) {
    fail("drawn", screen, std::string("the frame is one colour, ") + colour);
  } else if (black * 100 >= count * 90) {
    fail("drawn", screen,
         "the frame is black: " + std::to_string(black * 100 / count) +
             "% of it below the status strip");
  }
}

void ScreenWalker::checkReach(const Front& f, const std::string& screen) {
  if (!f.view || !f.view->window()) return;
  std::vector<std::shared_ptr<UIView>> controls = controlsToTap(f);
  if (auto back = wayBack(f)) controls.push_back(back);
  // Taps taken by one invisible view are reported together.
  std::map<std::string, std::vector<std::string>> takenBy;
  for (const auto& control : controls) {
    CGPoint p;
    if (!ScreenDriver::visiblePoint(control, p)) continue;
    auto w = control->window();
    CGRect wf = w->frame();
    auto hit = w->hitTest(CGPointMake(p.x - wf.origin.x, p.y - wf.origin.y), nullptr);
    if (hit && hit->isDescendantOfView(control)) continue;
    if (!hit) {
      fail("reach", screen, "a tap at the centre of " + describe(control) + " reaches no view");
      continue;
    }
    if (control->isDescendantOfView(hit)) {
      fail("reach", screen,
           "a tap at the centre of " + describe(control) + " reaches " + describe(hit) +
               " below it: it lies outside a superview's bounds");
      continue;
    }
    auto cover = hit;
    while (cover->superview() && !control->isDescendantOfView(cover->superview()))
      cover = cover->superview();
    // A view that draws (a prompt over the screen) covers the control for the reader too.
    if (!invisible(cover)) continue;
    takenBy[describe(cover) + (cover != hit ? " (through " + describe(hit) + ")" : "")].push_back(
        describe(control));
  }
  for (const auto& [cover, list] : takenBy) {
    std::string controls = " (" + std::to_string(list.size()) + " controls: ";
    for (size_t i = 0; i < list.size() && i < 3; ++i) controls += (i ? "; " : "") + list[i];
    controls += list.size() > 3 ? "; …)" : ")";
    fail("reach", screen + controls,
         "an invisible " + cover + " takes the taps meant for the controls under it");
  }
}

void ScreenWalker::checkTexts(const std::string& screen) {
  auto isKey = [&](const std::string& text, std::string& why) {
    auto it = conventions_.strings.find(text);
    if (it != conventions_.strings.end()) {
      if (it->second == text) return false;
      why = "the key of \"" + it->second + "\"";
      return true;
    }
    if (conventions_.codeKeys.count(text)) {
      why = "a key the code looks up, missing from the strings file";
      return true;
    }
    return false;
  };
  std::function<void(const std::shared_ptr<UIView>&)> visitView =
      [&](const std::shared_ptr<UIView>& v) {
        if (!shows(*v)) return;
        std::string text, why;
        CGPoint p;
        if (::shownText(*v, text) && !text.empty() && isKey(text, why) &&
            ScreenDriver::visiblePoint(v, p))
          fail("key", screen, "shows \"" + text + "\", " + why + ", in " + describe(v));
        for (const auto& sub : v->subviews()) visitView(sub);
      };
  for (const auto& w : shownWindows()) visitView(w);
  for (const auto& alert : UIAlertView::visibleAlerts()) {
    std::vector<std::string> texts{alert->title(), alert->message()};
    for (long i = 0; i < alert->numberOfButtons(); ++i)
      texts.push_back(alert->buttonTitleAtIndex(i));
    for (const auto& text : texts) {
      std::string why;
      if (!text.empty() && isKey(text, why))
        fail("key", screen, "the alert \"" + alert->title() + "\" shows \"" + text + "\", " + why);
    }
  }
}

void ScreenWalker::checkGeometry(const std::string& screen) {
  CGRect bounds = UIScreen::mainScreen()->bounds();
  CGFloat strip = UIApplication::sharedApplication()->isStatusBarHidden() ? 0 : kStatusStrip;
  CGRect stripArea = CGRectMake(0, 0, bounds.size.width, strip);
  // What a reader reads or taps must lie on the screen: controls, texts and scrolling content
  // (a picture or a plain container may run past the edge, as a background does).
  auto readerNeeds = [](const UIView& v) {
    return dynamic_cast<const UIControl*>(&v) || dynamic_cast<const UIScrollView*>(&v) ||
           (dynamic_cast<const UILabel*>(&v) && !shownText(v).empty());
  };
  // `clip`: what the clipping superviews leave of the screen for this view.
  // `underStrip`: the view or a superview lies under the strip by design.
  std::function<void(const std::shared_ptr<UIView>&, CGRect, bool)> visitView =
      [&](const std::shared_ptr<UIView>& v, CGRect clip, bool underStrip) {
        if (!shows(*v)) return;
        underStrip = underStrip || std::find(conventions_.overStatusStrip.begin(),
                                             conventions_.overStatusStrip.end(),
                                             v->className()) != conventions_.overStatusStrip.end();
        CGRect r = onScreen(*v);
        CGRect seen = CGRectIntersection(r, clip);
        bool isWindow = dynamic_cast<UIWindow*>(v.get()) != nullptr;
        if (!isWindow && !CGRectIsNull(seen) && !CGRectIsEmpty(seen) &&
            CGRectIntersectsRect(seen, bounds)) {
          bool across = seen.origin.x < bounds.origin.x - 0.5 ||
                        seen.origin.y < bounds.origin.y - 0.5 ||
                        CGRectGetMaxX(seen) > CGRectGetMaxX(bounds) + 0.5 ||
                        CGRectGetMaxY(seen) > CGRectGetMaxY(bounds) + 0.5;
          if (across && readerNeeds(*v)) {
            fail("geometry", screen, describe(v) + " lies across the screen's edge, unclipped");
            return;
          }
          if (!underStrip && seen.origin.y < strip - 0.5 &&
              paintsIn(v, CGRectIntersection(seen, stripArea))) {
            fail("geometry", screen, describe(v) + " draws over the status strip");
            return;
          }
        }
        CGRect inner = v->clipsToBounds() && !isWindow ? CGRectIntersection(clip, r) : clip;
        if (CGRectIsNull(inner) || CGRectIsEmpty(inner)) return;
        for (const auto& sub : v->subviews()) visitView(sub, inner, underStrip);
      };
  for (const auto& w : shownWindows()) {
    // The windows for the status strip itself lie there by design.
    if (w->windowLevel() >= UIWindowLevelStatusBar && w->windowLevel() < UIWindowLevelAlert)
      continue;
    visitView(w, CGRectMake(-1e6, -1e6, 2e6, 2e6), false);
  }
}

// ---- memory warnings --------------------------------------------------------------------------

ScreenWalker::Snapshot ScreenWalker::snapshot(const std::string& how) {
  Snapshot s;
  Front f = front();
  s.front = nameOf(f);
  s.screen = s.front + " — " + how;
  for (const auto& c : controlsToTap(f)) s.controls.push_back(describe(c));
  if (auto back = wayBack(f)) s.controls.push_back(describe(back));
  std::sort(s.controls.begin(), s.controls.end());
  return s;
}

bool ScreenWalker::sameAs(const Snapshot& before, const std::string& check,
                          const std::string& after) {
  Snapshot now = snapshot({});
  if (now.front != before.front) {
    fail(check, before.screen, after + ", the screen in front is " + now.front);
    return false;
  }
  std::vector<std::string> gone;
  std::set_difference(before.controls.begin(), before.controls.end(), now.controls.begin(),
                      now.controls.end(), std::back_inserter(gone));
  if (gone.empty()) return true;
  std::string detail =
      after + ", " + std::to_string(gone.size()) + " of its controls are gone or moved: ";
  for (size_t i = 0; i < gone.size() && i < 6; ++i) detail += (i ? "; " : "") + gone[i];
  if (gone.size() > 6) detail += "; …";
  std::vector<std::string> came;
  std::set_difference(now.controls.begin(), now.controls.end(), before.controls.begin(),
                      before.controls.end(), std::back_inserter(came));
  if (!came.empty()) detail += "; shown instead: ";
  for (size_t i = 0; i < came.size() && i < 6; ++i) detail += (i ? "; " : "") + came[i];
  if (came.size() > 6) detail += "; …";
  fail(check, before.screen, detail);
  return false;
}

void ScreenWalker::memoryWarning(const std::string& how) {
  State before = state();
  Snapshot shown = snapshot(how);
  const std::string& screen = shown.screen;
  UIApplicationDriver::receiveMemoryWarning();
  // An overlay built again opens as it did the first time, bars last.
  settle(1.5);
  if (!state().sameScreens(before)) {
    fail("memory", screen, "a memory warning took it away: " + nameOf(front()) + " shows instead");
    brokenByMemoryWarning_.insert(nameOf(front()));
    restore(before);
    return;
  }
  // A screen built again may ask the server again for what it showed (a detail's comments):
  // its replies have a few real seconds to come.
  for (int round = 0; round < 40; ++round) {
    Snapshot now = snapshot(how);
    if (now.front == shown.front && now.controls == shown.controls) break;
    MainLoop::runUntil([] { return false; }, 0.05);
    settle(0.25);
  }
  if (!sameAs(shown, "memory", "after a memory warning"))
    brokenByMemoryWarning_.insert(shown.front);
}

// ---- results ----------------------------------------------------------------------------------

std::string ScreenWalker::report() const {
  std::ostringstream out;
  for (const char* check :
       {"crash", "drawn", "back", "reach", "key", "geometry", "memory", "silent"}) {
    // One fault seen on several screens is told once, with the screens.
    std::vector<std::pair<std::string, std::vector<std::string>>> details;
    for (const auto& f : failures_) {
      if (f.check != check) continue;
      auto it = std::find_if(details.begin(), details.end(),
                             [&](const auto& d) { return d.first == f.detail; });
      if (it == details.end()) {
        details.push_back({f.detail, {f.screen}});
      } else {
        it->second.push_back(f.screen);
      }
    }
    if (details.empty()) continue;
    out << "[" << check << "]\n";
    for (const auto& [detail, screens] : details) {
      out << "  " << detail << "\n";
      for (const auto& screen : screens) out << "      on " << screen << "\n";
    }
  }
  return out.str();
}

std::string ScreenWalker::reachedList() const {
  std::string out;
  for (const auto& r : reached_) out += "  " + r + "\n";
  return out;
}

}  // namespace apptest
