// What changed since the last frame: the boxes of the layers that came, went or changed, before
// and now, less what a list that scrolled carries along by moving its pixels.
#include <optional>

#include "UIKit/UIScreenCompositor+Composition.h"

namespace uicompositor {

namespace {

// Whether a picture's whole pixels (null: turned, not known) within its clip (null: none known),
// moved by (dx, dy), reach the pixels a move keeps.
bool reachesKept(CGRect picture, CGRect clip, CGFloat dx, CGFloat dy, CGRect kept) {
  if (CGRectIsNull(picture)) return true;
  if (!CGRectIsNull(clip)) picture = CGRectIntersection(picture, clip);
  return meets(CGRectOffset(picture, dx, dy), kept);
}

// Whether two clips cut the same out of the pixels a move keeps.
bool sameClipWhereKept(CGRect a, CGRect b, CGRect kept) {
  CGRect x = CGRectIntersection(a, kept), y = CGRectIntersection(b, kept);
  bool noX = CGRectIsNull(x) || CGRectIsEmpty(x), noY = CGRectIsNull(y) || CGRectIsEmpty(y);
  return noX ? noY : !noY && x == y;
}

// Whether the layer `key` of the frame has an area that meets `area`.
bool meetsIn(const Frame& frame, const CALayer* key, CGRect area) {
  const Record* r = frame.find(key);
  return r && meets(r->area, area);
}

}  // namespace

// Everything, when the pixels hold nothing kept; else each change, first finding whether a list
// scrolled.
void Composition::findChanges() {
  if (!kept_.valid) {
    add(whole_);
    return;
  }
  barBox_ = bar_.look ? barPixels(bar_.look->frame, points_) : CGRectNull;
  lastBarBox_ = kept_.lastBar ? barPixels(kept_.lastBar->frame, points_) : CGRectNull;
  findScroll();
  if (scroll_) addStripComingIntoView();
  markSteady();
  addChangedLayers();
  addGoneLayers();
  addBarChanges();
  // A shadow is blurred from all its group draws: repainting part of its reach repaints it
  // whole (which may reach further shadows).
  growShadows(damage_, now_);
  growShadows(changedBelow_, now_);
}

// The area, within the pixels, changed; `below`: also up to a scrolled list's last sublayer.
void Composition::add(CGRect area, bool below) {
  area = CGRectIntersection(area, whole_);
  if (CGRectIsNull(area) || CGRectIsEmpty(area)) return;
  const cairo_rectangle_int_t box = cairoBox(area);
  damage_.unite(box);
  if (below) changedBelow_.unite(box);
}

// Where the move carries the last frame's pixels of an area.
void Composition::addMoved(CGRect area, bool below) {
  if (!scroll_) return;
  const CGRect from =
      CGRectIntersection(area, CGRectOffset(scroll_->kept, -scroll_->dx, -scroll_->dy));
  if (!CGRectIsNull(from)) add(CGRectOffset(from, scroll_->dx, scroll_->dy), below);
}

// A list that scrolled: the largest, when there are several.
void Composition::findScroll() {
  auto size = [](CGRect box) { return box.size.width * box.size.height; };
  for (const Record& r : now_) {
    const Record* o = kept_.last.find(r.key);
    if (!o) continue;
    auto found = scrolled(r, *o, now_, kept_.tiles, bar_.order, barBox_, whole_);
    if (found && (!scroll_ || size(found->box) > size(scroll_->box))) scroll_ = found;
  }
}

// The strip of the list's box that comes into view.
void Composition::addStripComingIntoView() {
  CGPixelRegion strip(cairoBox(scroll_->box));
  if (!CGRectIsEmpty(scroll_->kept)) strip.subtract(cairoBox(scroll_->kept));
  damage_.unite(strip);
  changedBelow_.unite(strip);
}

// The layers that kept their place and look, apart from their order among their siblings:
// carried along by the move inside the list, else where they were.  Only among these does a
// change of order need a repaint: a sibling that came, went or moved is repainted where it was
// and is, which covers wherever it met another.
void Composition::markSteady() {
  if (scroll_) now_.find(scroll_->now->key)->steady = true;
  for (Record& r : now_) {
    const Record* last = kept_.last.find(r.key);
    if (!last || (scroll_ && &r == scroll_->now)) continue;
    const Record& o = *last;
    const bool inside = scroll_ && scroll_->now->contains(r);
    const bool wasInside = scroll_ && scroll_->last->contains(o);
    r.steady = inside && wasInside ? carriedAlong(r, o) : !inside && !wasInside && r.samePlace(o);
  }
}

// Carried along by the move: the same look, moved by it.  A picture that changed only where the
// list comes into view (a row's part drawn as it comes) is painted with that strip.
bool Composition::carriedAlong(const Record& r, const Record& o) const {
  const Scroll& scroll = *scroll_;
  CGAffineTransform moved = o.toDevice;
  moved.tx += scroll.dx;
  moved.ty += scroll.dy;
  const bool sameLook = r.look == o.look ||
                        (!r.shadow && !reachesKept(r.picture, r.exactClip, 0, 0, scroll.kept) &&
                         !reachesKept(o.picture, o.exactClip, scroll.dx, scroll.dy, scroll.kept) &&
                         r.look.sameApartFromContents(o.look));
  return r.parent == o.parent && r.toDevice == moved && sameLook &&
         sameClipWhereKept(r.clip, CGRectOffset(o.clip, scroll.dx, scroll.dy), scroll.kept);
}

bool Composition::isSteady(const CALayer* layer) const {
  const Record* r = now_.find(layer);
  return r && r->steady;
}

// Whether the layer keeps its order among the steady siblings it meets now and met before
// (where they begin or cease to meet, the move brings the meeting in or out of view: the strip
// painted, or gone).
bool Composition::keepsOrder(const Record& r, const Record& o) const {
  auto i = r.below.begin(), j = o.below.begin();
  for (;;) {
    while (i != r.below.end() && !(isSteady(*i) && meetsIn(kept_.last, *i, o.area))) ++i;
    while (j != o.below.end() && !(isSteady(*j) && meetsIn(now_, *j, r.area))) ++j;
    if (i == r.below.end() || j == o.below.end()) return i == r.below.end() && j == o.below.end();
    if (*i++ != *j++) return false;
  }
}

// Each layer that came, or changed its place, look or order: where it is and where it was (or
// where the move took what it was).
void Composition::addChangedLayers() {
  for (const Record& r : now_) {
    const Record* last = kept_.last.find(r.key);
    if (!last) {
      add(r.area);
      continue;
    }
    const Record& o = *last;
    if (scroll_ && &r == scroll_->now) continue;
    const bool wasInside = scroll_ && scroll_->last->contains(o);
    if (!r.steady || !keepsOrder(r, o)) {
      add(r.area);
      // What a list held lay in its box: the move took it along.
      if (!wasInside) add(o.area);
      addMoved(o.area);
    } else if (scroll_ && r.order > scroll_->now->last && meets(r.paints, scroll_->box)) {
      // Drawn over the list: the move carried off what it paints, where it stays (its
      // sublayers see to their own).
      add(CGRectIntersection(r.paints, scroll_->kept), false);
      addMoved(o.paints, false);
    }
  }
}

// Each layer that went: where it was.
void Composition::addGoneLayers() {
  for (const Record& o : kept_.last) {
    if (now_.contains(o.key)) continue;
    if (!scroll_ || !scroll_->last->contains(o)) add(o.area);
    addMoved(o.area);
  }
}

// The status bar, where it changed (its look, or its place among the windows).
void Composition::addBarChanges() {
  if (bar_.look != kept_.lastBar || (bar_.look && bar_.index != kept_.lastBarIndex)) {
    add(barBox_);
    add(lastBarBox_);
  }
  // Drawn over the list, as any view over it.
  if (scroll_ && bar_.order != kNotDrawn && bar_.order > scroll_->now->last &&
      meets(barBox_, scroll_->box)) {
    add(CGRectIntersection(barBox_, scroll_->kept), false);
    addMoved(lastBarBox_, false);
  }
}

// Adds the whole reach of every shadow of the frame that part of the region meets, until none
// is met only in part.
void Composition::growShadows(CGPixelRegion& region, const Frame& frame) const {
  for (bool grew = true; grew;) {
    grew = false;
    for (const Record& r : frame) {
      if (!r.shadow || !meets(r.area, whole_)) continue;
      const cairo_rectangle_int_t box = cairoBox(CGRectIntersection(r.area, whole_));
      if (region.overlap(box) == CAIRO_REGION_OVERLAP_PART) {
        region.unite(box);
        grew = true;
      }
    }
  }
}

}  // namespace uicompositor
