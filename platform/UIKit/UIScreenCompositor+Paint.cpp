// The painting of what changed: a list kept apart from what lies over it (its pixels under the
// views over it kept, put back after its move and drawn over once), and the rest drawn afresh
// into the boxes that changed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "CoreGraphics/CGBitmapContext.h"
#include "UIKit/UIScreenCompositor+Composition.h"
#include "UIKit/UIWindow.h"

namespace uicompositor {

namespace {

bool meetsAny(CGRect area, const std::vector<UIPixelBox>& boxes) {
  return std::any_of(boxes.begin(), boxes.end(), [&](const UIPixelBox& box) {
    return meets(area, CGRectMake(box.x, box.y, box.width, box.height));
  });
}

// Which layers a repaint of some boxes draws, as this frame's walk recorded them: those whose
// area meets the boxes, of the part of the drawing asked for.  A layer the walk did not record
// is noted in `unknown` (and drawn, unless over a list kept apart).
class LayersToDraw {
 public:
  enum class Part {
    All,
    UpToTheList,  // up to the list's last sublayer
    OverTheList,  // what lies over it; its superlayers give their places and clips only
  };
  LayersToDraw(const Frame& frame, const std::vector<UIPixelBox>& boxes, Part part,
               size_t listTreeEnd, bool& unknown)
      : frame_(&frame),
        boxes_(&boxes),
        part_(part),
        listTreeEnd_(listTreeEnd),
        unknown_(&unknown) {}

  CALayer::Render operator()(const CALayer& layer) const {
    using Render = CALayer::Render;
    const Record* record = frame_->find(&layer);
    if (!record) {
      *unknown_ = true;
      return part_ == Part::OverTheList ? Render::Skip : Render::Draw;
    }
    switch (part_) {
      case Part::All:
        return meetsAny(record->area, *boxes_) ? Render::Draw : Render::Skip;
      case Part::UpToTheList:
        return record->order <= listTreeEnd_ && meetsAny(record->area, *boxes_) ? Render::Draw
                                                                                : Render::Skip;
      case Part::OverTheList:
        if (record->treeEnd <= listTreeEnd_ || !meetsAny(record->area, *boxes_))
          return Render::Skip;
        return record->order > listTreeEnd_ ? Render::Draw : Render::SublayersOnly;
    }
    return Render::Draw;
  }

 private:
  const Frame* frame_;
  const std::vector<UIPixelBox>* boxes_;
  Part part_;
  size_t listTreeEnd_;
  bool* unknown_;
};

// Copies the pixels of the boxes into `to` from `from`, where they stood (dx, dy) back; rows
// `toStride` and `fromStride` bytes apart.
void copyBoxes(const CGPixelRegion& boxes, uint8_t* to, size_t toStride, const uint8_t* from,
               size_t fromStride, int dx, int dy) {
  for (const cairo_rectangle_int_t& box : boxes)
    for (int row = box.y; row < box.y + box.height; ++row)
      std::memcpy(to + ptrdiff_t(row) * ptrdiff_t(toStride) + ptrdiff_t(box.x) * 4,
                  from + ptrdiff_t(row - dy) * ptrdiff_t(fromStride) + ptrdiff_t(box.x - dx) * 4,
                  size_t(box.width) * 4);
}

}  // namespace

// The list kept apart this frame: the one that scrolled, or the one kept the previous frame where
// it still stands.  Another list scrolling, or this one moving otherwise, starts afresh.  What lies
// over a list that moved its pixels is repainted.
std::optional<ListApart> Composition::holdList(const Walked& now, Changes& changes) {
  std::optional<HeldList>& held = kept_.held;
  const Record* list = nullptr;
  if (changes.scroll)
    list = changes.scroll->current;
  else if (held)
    list = now.layers.find(held->list.lock().get());
  const CGRect box = list ? heldBox(*list, whole_) : CGRectNull;
  if (CGRectIsNull(box)) {
    held.reset();
    return std::nullopt;
  }
  const size_t bytes = size_t(width_) * size_t(height_) * 4;
  ListApart apart{list, box,
                  !kept_.valid || !held || held->list.lock() != list->layer.lock() ||
                      !(held->box == box) || held->under.size() != bytes,
                  findOverTheList(now, *list, box)};
  // What is drawn both inside the box and outside it is drawn in two parts: a shadow (blurred
  // from all its group draws) or a picture off whole pixels would not come out as drawn whole.
  // Such a frame is drawn from scratch, and the list kept afresh after.
  if (drawnAcrossTheListsEdge(now.layers, apart, changes.repaint)) {
    held.reset();
    return std::nullopt;
  }
  // The move carries what lies over the list: it is drawn again wherever it lies.
  if (!apart.fresh && changes.scroll && !CGRectIsEmpty(changes.scroll->kept))
    changes.repaint.unite(apart.over);
  return apart;
}

// What lies over the list paints these pixels of its box; the kept pixels under them are the
// list's own.
CGPixelRegion Composition::findOverTheList(const Walked& now, const Record& list,
                                           CGRect box) const {
  CGPixelRegion over;
  for (const Record& layer : now.layers)
    if (layer.order > list.treeEnd && meets(layer.paints, box))
      over.unite(cairoBox(CGRectIntersection(layer.paints, box)));
  if (now.bar.order != kNotDrawn && now.bar.order > list.treeEnd && now.bar.look) {
    const CGRect reach = CGRectIntersection(barBox(now.bar), box);
    if (!CGRectIsNull(reach) && !CGRectIsEmpty(reach)) over.unite(cairoBox(reach));
  }
  return over;
}

// Whether something painted this frame (or any, when the list is kept afresh) lies both inside
// the list's box and outside it, and cannot be drawn in two parts.
bool Composition::drawnAcrossTheListsEdge(const Frame& now, const ListApart& apart,
                                          const CGPixelRegion& repaint) const {
  for (const Record& layer : now) {
    if (&layer == apart.list || apart.list->contains(layer) || !meets(layer.paints, apart.box) ||
        within(layer.paints, apart.box))
      continue;
    const cairo_rectangle_int_t paints = cairoBox(CGRectIntersection(layer.paints, whole_));
    if (!apart.fresh && repaint.overlap(paints) == CAIRO_REGION_OVERLAP_OUT) continue;
    const bool picture = !layer.look.contents.expired() || !layer.look.gradient.empty();
    if (layer.shadow || (picture && !onWholePixels(layer.exactBox))) return true;
  }
  return false;
}

// Draws what changed where it changed.
PaintOutcome Composition::paint(const Walked& now, const Changes& changes,
                                std::optional<ListApart> apart,
                                const std::vector<UIPixelBox>& painted,
                                const std::optional<UIPixelMove>& move) {
  PaintOutcome outcome;
  // Drawn from scratch: everything, or what the list's box does not take.
  std::vector<UIPixelBox> outside = painted;
  if (apart && apart->fresh) {
    paintHeldApart(outcome, now, *apart);
  } else if (apart) {
    outside = paintAroundTheList(outcome, now, changes, *apart, move);
  }
  paintInto(outcome, now, pixels_, outside,
            LayersToDraw(now.layers, outside, LayersToDraw::Part::All, 0, outcome.unknownLayer),
            true, meetsAny(barBox(now.bar), outside));
  return outcome;
}

// Draws what `draws` lets through into the boxes of `target`.
void Composition::paintInto(PaintOutcome& outcome, const Walked& now, const UIScreenPixels& target,
                            const std::vector<UIPixelBox>& into, const CALayer::RenderFilter& draws,
                            bool overBlack, bool withBar) const {
  if (into.empty() || outcome.failed) return;
  auto ctx = CGBitmapContext::create(target.data, size_t(width_), size_t(height_), 8,
                                     size_t(target.stride), CGColorSpace::createDeviceRGB(),
                                     kCGImageAlphaNoneSkipFirst | kCGBitmapByteOrder32Little);
  if (!ctx) {
    outcome.failed = true;
    return;
  }
  ctx->setBaseCTM(CGAffineTransformMake(scale_, 0, 0, -scale_, 0, CGFloat(height_)));
  std::vector<CGRect> clip;
  for (const auto& box : into)
    clip.push_back(
        CGRectMake(box.x / scale_, box.y / scale_, box.width / scale_, box.height / scale_));
  ctx->clipToRects(clip);
  if (now.lowest) {
    composeWindows(now.lowest, ctx, draws, overBlack, withBar, false);
  } else {
    ctx->setGrayFillColor(0, 1);
    ctx->fillRect(bounds_);
  }
  ctx->flush();
}

// The list's pixels under what lies over it, drawn apart (with every shadow that falls there
// whole) and kept; this frame is drawn from scratch.
void Composition::paintHeldApart(PaintOutcome& outcome, const Walked& now, ListApart& apart) {
  growShadows(apart.over, now.layers);
  HeldList& held = kept_.held.emplace();
  held.list = apart.list->layer;
  held.box = apart.box;
  held.under.assign(size_t(width_) * size_t(height_) * 4, 0);
  held.over = apart.over;
  const std::vector<UIPixelBox> underOver = boxesOf(apart.over);
  paintInto(outcome, now, {held.under.data(), width_, height_, width_ * 4}, underOver,
            LayersToDraw(now.layers, underOver, LayersToDraw::Part::UpToTheList,
                         apart.list->treeEnd, outcome.unknownLayer),
            true, now.bar.order < apart.list->order && meetsAny(barBox(now.bar), underOver));
}

// In the box: the pixels moved off what lay over the list are the kept ones again; what changed
// up to the list's last sublayer is drawn; the pixels that lie under what is over the list are
// kept for the next frame; what is over the list is drawn over them.  Returns the boxes that
// changed outside the list's box.
std::vector<UIPixelBox> Composition::paintAroundTheList(PaintOutcome& outcome, const Walked& now,
                                                        const Changes& changes,
                                                        const ListApart& apart,
                                                        const std::optional<UIPixelMove>& move) {
  HeldList& held = *kept_.held;
  const cairo_rectangle_int_t box = cairoBox(apart.box);
  CGPixelRegion inBox = changes.repaint;
  inBox.intersect(box);
  // Wherever the move took them, painted this frame or not (what lay over the list may be gone,
  // the status bar hidden).
  CGPixelRegion putBack = held.over;
  const int dx = move ? move->dx : 0, dy = move ? move->dy : 0;
  if (move) {
    putBack.translate(dx, dy);
    const UIPixelBox& to = move->to;
    putBack.intersect({to.x, to.y, to.width, to.height});
  } else {
    putBack.intersect(inBox);
  }
  const size_t heldStride = size_t(width_) * 4;
  copyBoxes(putBack, pixels_.data, size_t(pixels_.stride), held.under.data(), heldStride, dx, dy);

  CGPixelRegion belowInBox = inBox;
  belowInBox.intersect(changes.belowList);
  const std::vector<UIPixelBox> inside = boxesOf(inBox), under = boxesOf(belowInBox);
  CGPixelRegion outsideBox = changes.repaint;
  outsideBox.subtract(box);

  const Record& list = *apart.list;
  const CGRect nowBarBox = barBox(now.bar);
  paintInto(outcome, now, pixels_, under,
            LayersToDraw(now.layers, under, LayersToDraw::Part::UpToTheList, list.treeEnd,
                         outcome.unknownLayer),
            true, now.bar.order < list.order && meetsAny(nowBarBox, under));
  CGPixelRegion keep = apart.over;
  keep.intersect(inBox);
  copyBoxes(keep, held.under.data(), heldStride, pixels_.data, size_t(pixels_.stride), 0, 0);
  held.over = apart.over;
  paintInto(
      outcome, now, pixels_, inside,
      LayersToDraw(now.layers, inside, LayersToDraw::Part::OverTheList, list.treeEnd,
                   outcome.unknownLayer),
      false,
      now.bar.order != kNotDrawn && now.bar.order > list.treeEnd && meetsAny(nowBarBox, inside));
  return boxesOf(outsideBox);
}

}  // namespace uicompositor
