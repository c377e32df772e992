#include "ScreenWalker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <sstream>

#include "ScreenWalkerParts.h"

namespace apptest {

using namespace walker;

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
