// The checks the screen walker runs on every screen it reaches, and the memory warnings it
// sends them (see ScreenWalker.h).
#include <algorithm>
#include <cmath>
#include <iterator>
#include <sstream>

#include "ScreenWalkerParts.h"

namespace apptest {

using namespace walker;

// ---- checks -----------------------------------------------------------------------------------

void ScreenWalker::checkFront(const std::string& how) {
  // The four checks run in this order and none stops the others, so one screen can collect
  // failures from several checks; the label joins the front's name and how it was reached, as in
  // "Page "第二页" — start › …".
  Front f = front();
  std::string screen = nameOf(f) + " — " + how;
  checkDrawn(f, screen);
  checkReach(f, screen);
  checkTexts(screen);
  checkGeometry(screen);
}

void ScreenWalker::checkDrawn(const Front& f, const std::string& screen) {
  // An alert or sheet must first lie in a shown window with a visible point; when it does not, the
  // failure returns at once and the frame is not examined.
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
  // The first pixel row below the status strip: with kStatusStrip 20 at scale 2 this is row 40; a
  // frame no taller than that is not checked.
  size_t top = size_t(std::lround(kStatusStrip * UIScreen::mainScreen()->scale()));
  if (top >= height) return;
  // The reference colour is the leftmost pixel of that first row below the strip.
  const uint32_t first = pixels[top * width];
  size_t sameAsFirst = 0, black = 0, count = 0;
  for (size_t i = top * width; i < pixels.size(); ++i, ++count) {
    uint32_t p = pixels[i];
    if (p == first) ++sameAsFirst;
    // A pixel counts as black when its red, green and blue bytes of the ARGB word from pixelsOf
    // are each below 24 of 255.
    if (((p >> 16) & 0xFF) < 24 && ((p >> 8) & 0xFF) < 24 && (p & 0xFF) < 24) ++black;
  }
  char colour[16];
  std::snprintf(colour, sizeof colour, "#%06x", first & 0xFFFFFF);
  // The one-colour test comes first, so an all-black frame is reported as one colour, not as
  // black.
  if (sameAsFirst == count) {
    fail("drawn", screen, std::string("the frame is one colour, ") + colour);
  } else if (black * 100 >= count * 90) {
    fail("drawn", screen,
         "the frame is black: " + std::to_string(black * 100 / count) +
             "% of it below the status strip");
  }
}

void ScreenWalker::checkReach(const Front& f, const std::string& screen) {
  // A front with no view or no window has nothing to hit-test.
  if (!f.view || !f.view->window()) return;
  std::vector<std::shared_ptr<UIView>> controls = controlsToTap(f);
  if (auto back = wayBack(f)) controls.push_back(back);
  // Taps taken by one invisible view are reported together.
  std::map<std::string, std::vector<std::string>> takenBy;
  for (const auto& control : controls) {
    CGPoint p;
    // Controls with no visible point are left out of this check.
    if (!ScreenDriver::visiblePoint(control, p)) continue;
    auto w = control->window();
    CGRect wf = w->frame();
    // The point from visiblePoint is in screen points, so the window's origin is taken off before
    // hit testing in window coordinates.
    auto hit = w->hitTest(CGPointMake(p.x - wf.origin.x, p.y - wf.origin.y), nullptr);
    // A tap that lands on the control or on any view inside it reaches it.
    if (hit && hit->isDescendantOfView(control)) continue;
    if (!hit) {
      fail("reach", screen, "a tap at the centre of " + describe(control) + " reaches no view");
      continue;
    }
    // When the hit view is an ancestor of the control, hit testing stopped above it, which happens
    // when the control's centre lies outside a superview's bounds.
    if (control->isDescendantOfView(hit)) {
      fail("reach", screen,
           "a tap at the centre of " + describe(control) + " reaches " + describe(hit) +
               " below it: it lies outside a superview's bounds");
      continue;
    }
    // Climb from the hit view to its highest ancestor that still does not contain the control, so
    // every control hidden by one container is reported under that container.
    auto cover = hit;
    while (cover->superview() && !control->isDescendantOfView(cover->superview()))
      cover = cover->superview();
    // A view that draws (a prompt over the screen) covers the control for the reader too.
    if (!invisible(cover)) continue;
    // The key names the cover and, when it differs, the view actually hit, so the std::map gathers
    // every control one cover takes.
    takenBy[describe(cover) + (cover != hit ? " (through " + describe(hit) + ")" : "")].push_back(
        describe(control));
  }
  // One failure per cover, listing at most three controls: five controls read "(5 controls: a; b;
  // c; …)".
  for (const auto& [cover, list] : takenBy) {
    std::string controls = " (" + std::to_string(list.size()) + " controls: ";
    for (size_t i = 0; i < list.size() && i < 3; ++i) controls += (i ? "; " : "") + list[i];
    controls += list.size() > 3 ? "; …)" : ")";
    fail("reach", screen + controls,
         "an invisible " + cover + " takes the taps meant for the controls under it");
  }
}

void ScreenWalker::checkTexts(const std::string& screen) {
  // Text is a key when the strings file maps it to a different text (a text mapped to itself is
  // not), or when the code looks it up but the strings file lacks it.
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
        // A hidden or near-transparent view is skipped together with all its subviews.
        if (!shows(*v)) return;
        std::string text, why;
        CGPoint p;
        // A view is reported only if it has a visible point, yet its subviews are still visited
        // either way.
        if (::shownText(*v, text) && !text.empty() && isKey(text, why) &&
            ScreenDriver::visiblePoint(v, p))
          fail("key", screen, "shows \"" + text + "\", " + why + ", in " + describe(v));
        for (const auto& sub : v->subviews()) visitView(sub);
      };
  for (const auto& w : shownWindows()) visitView(w);
  // Alert texts are checked from the alert's title, message and button titles, with no
  // visible-point test.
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
  // With the status bar hidden the strip is 0 high, so no view can draw over it.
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
        const auto& tags = conventions_.overStatusStripTags;
        // underStrip is passed down, so once a view matches a class name or tag from the
        // conventions, its whole subtree may lie under the strip.
        underStrip =
            underStrip ||
            std::find(conventions_.overStatusStrip.begin(), conventions_.overStatusStrip.end(),
                      v->className()) != conventions_.overStatusStrip.end() ||
            std::find(tags.begin(), tags.end(), v->tag()) != tags.end();
        CGRect r = onScreen(*v);
        CGRect seen = CGRectIntersection(r, clip);
        // Windows themselves are never reported, but their subviews are visited.
        bool isWindow = dynamic_cast<UIWindow*>(v.get()) != nullptr;
        if (!isWindow && !CGRectIsNull(seen) && !CGRectIsEmpty(seen) &&
            CGRectIntersectsRect(seen, bounds)) {
          // What lies under the strip by design may run past the top edge, under it too.
          bool across = seen.origin.x < bounds.origin.x - 0.5 ||
                        (seen.origin.y < bounds.origin.y - 0.5 && !underStrip) ||
                        CGRectGetMaxX(seen) > CGRectGetMaxX(bounds) + 0.5 ||
                        CGRectGetMaxY(seen) > CGRectGetMaxY(bounds) + 0.5;
          // Returning after a failure skips the subtree, so one fault is not reported again by
          // each of its subviews.
          if (across && readerNeeds(*v)) {
            fail("geometry", screen, describe(v) + " lies across the screen's edge, unclipped");
            return;
          }
          // A view reaching above the strip fails only if it paints pixels there: a black bar at
          // screen y 5, 15 high, lies wholly in the 20-point strip.
          if (!underStrip && seen.origin.y < strip - 0.5 &&
              paintsIn(v, CGRectIntersection(seen, stripArea))) {
            fail("geometry", screen, describe(v) + " draws over the status strip");
            return;
          }
        }
        // Only a view that clips to its bounds narrows the clip for its subviews; an empty clip
        // means nothing below it can be seen.
        CGRect inner = v->clipsToBounds() && !isWindow ? CGRectIntersection(clip, r) : clip;
        if (CGRectIsNull(inner) || CGRectIsEmpty(inner)) return;
        for (const auto& sub : v->subviews()) visitView(sub, inner, underStrip);
      };
  for (const auto& w : shownWindows()) {
    // The windows for the status strip itself lie there by design.
    if (w->windowLevel() >= UIWindowLevelStatusBar && w->windowLevel() < UIWindowLevelAlert)
      continue;
    // The starting clip is far larger than any screen, so at the top only the screen's own bounds
    // limit what counts as seen.
    visitView(w, CGRectMake(-1e6, -1e6, 2e6, 2e6), false);
  }
}

// ---- memory warnings --------------------------------------------------------------------------

ScreenWalker::Snapshot ScreenWalker::snapshot(const std::string& how) {
  // The control descriptions are sorted so that sameAs can compare two snapshots with
  // std::set_difference.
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
  // The current snapshot needs no label: only its front name and controls are compared, and
  // failures use the earlier screen's label.
  Snapshot now = snapshot({});
  if (now.front != before.front) {
    fail(check, before.screen, after + ", the screen in front is " + now.front);
    return false;
  }
  std::vector<std::string> gone;
  // gone holds what the earlier snapshot had and the current one lacks; a control that moved
  // counts as gone, since its description includes where it lies.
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
  // Controls that appeared are listed only as context; new controls alone never fail, because an
  // empty gone returns true.
  if (!came.empty()) detail += "; shown instead: ";
  for (size_t i = 0; i < came.size() && i < 6; ++i) detail += (i ? "; " : "") + came[i];
  if (came.size() > 6) detail += "; …";
  fail(check, before.screen, detail);
  return false;
}

void ScreenWalker::memoryWarning(const std::string& how) {
  // The state and snapshot are taken before the warning so that both can be compared after it.
  State before = state();
  Snapshot shown = snapshot(how);
  const std::string& screen = shown.screen;
  UIApplicationDriver::receiveMemoryWarning();
  // An overlay built again opens as it did the first time, bars last.
  settle(1.5);
  // sameScreens accepts an overlay rebuilt under the same name; otherwise the new front is
  // recorded, the earlier state is restored and the control comparison is skipped.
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
    // The predicate never holds, so the loop always runs for the full 0.05.
    MainLoop::runUntil([] { return false; }, 0.05);
    settle(0.25);
  }
  // Controls still missing after the waiting are reported, and the front's name is recorded as
  // broken by the memory warning.
  if (!sameAs(shown, "memory", "after a memory warning"))
    brokenByMemoryWarning_.insert(shown.front);
}

}  // namespace apptest
