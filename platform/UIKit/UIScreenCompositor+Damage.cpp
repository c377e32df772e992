// What changed since the previous frame: the boxes of the layers that came, went or changed,
// before and now, less what a list that scrolled carries along by moving its pixels.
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
bool sameClipWhereKept(CGRect one, CGRect other, CGRect kept) {
  const CGRect oneKept = CGRectIntersection(one, kept), otherKept = CGRectIntersection(other, kept);
  const bool noneOfOne = CGRectIsNull(oneKept) || CGRectIsEmpty(oneKept);
  const bool noneOfOther = CGRectIsNull(otherKept) || CGRectIsEmpty(otherKept);
  return noneOfOne ? noneOfOther : !noneOfOther && oneKept == otherKept;
}

// Whether the layer `key` of the frame has an area that meets `area`.
bool meetsIn(const Frame& frame, const CALayer* key, CGRect area) {
  const Record* record = frame.find(key);
  return record && meets(record->area, area);
}

// Carried along by the move: the same look, moved by it.  A picture that changed only where the
// list comes into view (a row's part drawn as it comes) is painted with that strip.
bool carriedAlong(const Record& current, const Record& previous, const Scroll& scroll) {
  CGAffineTransform moved = previous.toDevice;
  moved.tx += scroll.dx;
  moved.ty += scroll.dy;
  const bool sameLook =
      current.look == previous.look ||
      (!current.shadow && !reachesKept(current.picture, current.exactClip, 0, 0, scroll.kept) &&
       !reachesKept(previous.picture, previous.exactClip, scroll.dx, scroll.dy, scroll.kept) &&
       current.look.sameApartFromContents(previous.look));
  return current.parent == previous.parent && current.toDevice == moved && sameLook &&
         sameClipWhereKept(current.clip, CGRectOffset(previous.clip, scroll.dx, scroll.dy),
                           scroll.kept);
}

// The strip of the list's box that comes into view.
void addStripComingIntoView(Changes& changes) {
  const Scroll& scroll = *changes.scroll;
  CGPixelRegion strip(cairoBox(scroll.box));
  if (!CGRectIsEmpty(scroll.kept)) strip.subtract(cairoBox(scroll.kept));
  changes.repaint.unite(strip);
  changes.belowList.unite(strip);
}

}  // namespace

// Everything, when the pixels hold nothing kept; else each change, first finding whether a list
// scrolled.  Marks the layers of `now` that kept their place and look.
Changes Composition::findChanges(Frame& now, const BarPlace& bar) {
  Changes changes;
  if (!kept_.valid) {
    add(changes, whole_);
    return changes;
  }
  const CGRect nowBarBox = barBox(bar);
  changes.scroll = findScroll(now, bar, nowBarBox);
  if (changes.scroll) addStripComingIntoView(changes);
  markSteady(now, changes.scroll);
  addChangedLayers(changes, now);
  addGoneLayers(changes, now);
  addBarChanges(changes, bar, nowBarBox);
  // A shadow is blurred from all its group draws: repainting part of its reach repaints it
  // whole (which may reach further shadows).
  growShadows(changes.repaint, now);
  growShadows(changes.belowList, now);
  return changes;
}

// The area, within the pixels, changed; `below`: also up to a scrolled list's last sublayer.
void Composition::add(Changes& changes, CGRect area, bool below) const {
  area = CGRectIntersection(area, whole_);
  if (CGRectIsNull(area) || CGRectIsEmpty(area)) return;
  const cairo_rectangle_int_t box = cairoBox(area);
  changes.repaint.unite(box);
  if (below) changes.belowList.unite(box);
}

// Where the move carries the previous frame's pixels of an area.
void Composition::addMoved(Changes& changes, CGRect area, bool below) const {
  if (!changes.scroll) return;
  const Scroll& scroll = *changes.scroll;
  const CGRect from = CGRectIntersection(area, CGRectOffset(scroll.kept, -scroll.dx, -scroll.dy));
  if (!CGRectIsNull(from)) add(changes, CGRectOffset(from, scroll.dx, scroll.dy), below);
}

// A list that scrolled: the largest, when there are several.
std::optional<Scroll> Composition::findScroll(const Frame& now, const BarPlace& bar,
                                              CGRect nowBarBox) {
  auto size = [](CGRect box) { return box.size.width * box.size.height; };
  std::optional<Scroll> largest;
  for (const Record& current : now) {
    const Record* previous = kept_.previous.find(current.key);
    if (!previous) continue;
    auto found = scrolled(current, *previous, now, kept_.tiles, bar.order, nowBarBox, whole_);
    if (found && (!largest || size(found->box) > size(largest->box))) largest = found;
  }
  return largest;
}

// The layers that kept their place and look, apart from their order among their siblings:
// carried along by the move inside the list, else where they were.  Only among these does a
// change of order need a repaint: a sibling that came, went or moved is repainted where it was
// and is, which covers wherever it met another.
void Composition::markSteady(Frame& now, const std::optional<Scroll>& scroll) const {
  if (scroll) now.find(scroll->current->key)->steady = true;
  for (Record& current : now) {
    const Record* previous = kept_.previous.find(current.key);
    if (!previous || (scroll && &current == scroll->current)) continue;
    const bool inside = scroll && scroll->current->contains(current);
    const bool wasInside = scroll && scroll->previous->contains(*previous);
    current.steady = inside && wasInside ? carriedAlong(current, *previous, *scroll)
                                         : !inside && !wasInside && current.samePlace(*previous);
  }
}

// Whether the layer keeps its order among the steady siblings it meets now and met before
// (where they begin or cease to meet, the move brings the meeting in or out of view: the strip
// painted, or gone).
bool Composition::keepsOrder(const Frame& now, const Record& current,
                             const Record& previous) const {
  auto isSteady = [&](const CALayer* layer) {
    const Record* record = now.find(layer);
    return record && record->steady;
  };
  auto below = current.below.begin(), wasBelow = previous.below.begin();
  for (;;) {
    while (below != current.below.end() &&
           !(isSteady(*below) && meetsIn(kept_.previous, *below, previous.area)))
      ++below;
    while (wasBelow != previous.below.end() &&
           !(isSteady(*wasBelow) && meetsIn(now, *wasBelow, current.area)))
      ++wasBelow;
    if (below == current.below.end() || wasBelow == previous.below.end())
      return below == current.below.end() && wasBelow == previous.below.end();
    if (*below++ != *wasBelow++) return false;
  }
}

// Each layer that came, or changed its place, look or order: where it is and where it was (or
// where the move took what it was).
void Composition::addChangedLayers(Changes& changes, const Frame& now) const {
  const std::optional<Scroll>& scroll = changes.scroll;
  for (const Record& current : now) {
    const Record* previous = kept_.previous.find(current.key);
    if (!previous) {
      add(changes, current.area);
      continue;
    }
    if (scroll && &current == scroll->current) continue;
    const bool wasInside = scroll && scroll->previous->contains(*previous);
    if (!current.steady || !keepsOrder(now, current, *previous)) {
      add(changes, current.area);
      // What a list held lay in its box: the move took it along.
      if (!wasInside) add(changes, previous->area);
      addMoved(changes, previous->area);
    } else if (scroll && current.order > scroll->current->treeEnd &&
               meets(current.paints, scroll->box)) {
      // Drawn over the list: the move carried off what it paints, where it stays (its
      // sublayers see to their own).
      add(changes, CGRectIntersection(current.paints, scroll->kept), false);
      addMoved(changes, previous->paints, false);
    }
  }
}

// Each layer that went: where it was.
void Composition::addGoneLayers(Changes& changes, const Frame& now) const {
  const std::optional<Scroll>& scroll = changes.scroll;
  for (const Record& previous : kept_.previous) {
    if (now.contains(previous.key)) continue;
    if (!scroll || !scroll->previous->contains(previous)) add(changes, previous.area);
    addMoved(changes, previous.area);
  }
}

// The status bar, where it changed (its look, or its place among the windows).
void Composition::addBarChanges(Changes& changes, const BarPlace& bar, CGRect nowBarBox) const {
  const BarPlace& previousBar = kept_.previousBar;
  const CGRect previousBarBox = barBox(previousBar);
  if (bar.look != previousBar.look || (bar.look && bar.index != previousBar.index)) {
    add(changes, nowBarBox);
    add(changes, previousBarBox);
  }
  // Drawn over the list, as any view over it.
  const std::optional<Scroll>& scroll = changes.scroll;
  if (scroll && bar.order != kNotDrawn && bar.order > scroll->current->treeEnd &&
      meets(nowBarBox, scroll->box)) {
    add(changes, CGRectIntersection(nowBarBox, scroll->kept), false);
    addMoved(changes, previousBarBox, false);
  }
}

// Adds the whole reach of every shadow of the frame that part of the region meets, until none
// is met only in part.
void Composition::growShadows(CGPixelRegion& region, const Frame& frame) const {
  for (bool grew = true; grew;) {
    grew = false;
    for (const Record& layer : frame) {
      if (!layer.shadow || !meets(layer.area, whole_)) continue;
      const cairo_rectangle_int_t box = cairoBox(CGRectIntersection(layer.area, whole_));
      if (region.overlap(box) == CAIRO_REGION_OVERLAP_PART) {
        region.unite(box);
        grew = true;
      }
    }
  }
}

}  // namespace uicompositor
