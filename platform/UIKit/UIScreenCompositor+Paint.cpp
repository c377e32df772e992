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
  return std::any_of(boxes.begin(), boxes.end(), [&](const UIPixelBox& b) {
    return meets(area, CGRectMake(b.x, b.y, b.width, b.height));
  });
}

// Which layers a repaint of some boxes draws, as the last walk recorded them: those whose area
// meets the boxes, of the part of the drawing asked for.  A layer the walk did not record is
// noted in `unknown` (and drawn, unless over a list kept apart).
class LayersToDraw {
 public:
  enum class Part {
    All,
    UpToTheList,  // up to the list's last sublayer
    OverTheList,  // what lies over it; its superlayers give their places and clips only
  };
  LayersToDraw(const Frame& frame, const std::vector<UIPixelBox>& boxes, Part part, size_t listLast,
               bool& unknown)
      : frame_(&frame), boxes_(&boxes), part_(part), listLast_(listLast), unknown_(&unknown) {}

  CALayer::Render operator()(const CALayer& layer) const {
    using Render = CALayer::Render;
    const Record* r = frame_->find(&layer);
    if (!r) {
      *unknown_ = true;
      return part_ == Part::OverTheList ? Render::Skip : Render::Draw;
    }
    switch (part_) {
      case Part::All:
        return meetsAny(r->area, *boxes_) ? Render::Draw : Render::Skip;
      case Part::UpToTheList:
        return r->order <= listLast_ && meetsAny(r->area, *boxes_) ? Render::Draw : Render::Skip;
      case Part::OverTheList:
        if (r->last <= listLast_ || !meetsAny(r->area, *boxes_)) return Render::Skip;
        return r->order > listLast_ ? Render::Draw : Render::SublayersOnly;
    }
    return Render::Draw;
  }

 private:
  const Frame* frame_;
  const std::vector<UIPixelBox>* boxes_;
  Part part_;
  size_t listLast_;
  bool* unknown_;
};

// Copies the pixels of the boxes into `to` from `from`, where they stood (dx, dy) back; rows
// `toStride` and `fromStride` bytes apart.
void copyBoxes(const CGPixelRegion& boxes, uint8_t* to, size_t toStride, const uint8_t* from,
               size_t fromStride, int dx, int dy) {
  for (const cairo_rectangle_int_t& b : boxes)
    for (int y = b.y; y < b.y + b.height; ++y)
      std::memcpy(to + ptrdiff_t(y) * ptrdiff_t(toStride) + ptrdiff_t(b.x) * 4,
                  from + ptrdiff_t(y - dy) * ptrdiff_t(fromStride) + ptrdiff_t(b.x - dx) * 4,
                  size_t(b.width) * 4);
}

}  // namespace

// The list kept apart this frame: the one that scrolled, or the one kept last frame where it
// still stands.  Another list scrolling, or this one moving otherwise, starts afresh.
void Composition::holdList() {
  Kept& s = kept_;
  if (scroll_) {
    list_ = scroll_->now;
  } else if (s.held) {
    list_ = s.last.find(s.held->list.lock().get());
  }
  if (list_) listBox_ = heldBox(*list_, whole_);
  if (CGRectIsNull(listBox_)) list_ = nullptr;
  const size_t bytes = size_t(width_) * size_t(height_) * 4;
  fresh_ = list_ && (!wasValid_ || !s.held || s.held->list.lock() != list_->layer.lock() ||
                     !(s.held->box == listBox_) || s.held->under.size() != bytes);
  if (!list_) {
    s.held.reset();
    return;
  }
  findOverTheList();
  // What is drawn both inside the box and outside it is drawn in two parts: a shadow (blurred
  // from all its group draws) or a picture off whole pixels would not come out as drawn whole.
  // Such a frame is drawn from scratch, and the list kept afresh after.
  if (drawnAcrossTheListsEdge()) {
    list_ = nullptr;
    fresh_ = false;
    s.held.reset();
    return;
  }
  // The move carries what lies over the list: it is drawn again wherever it lies.
  if (!fresh_ && scroll_ && !CGRectIsEmpty(scroll_->kept)) damage_.unite(over_);
}

// What lies over the list paints these pixels of its box; the kept pixels under them are the
// list's own.
void Composition::findOverTheList() {
  const size_t listLast = list_->last;
  for (const Record& r : kept_.last)
    if (r.order > listLast && meets(r.paints, listBox_))
      over_.unite(cairoBox(CGRectIntersection(r.paints, listBox_)));
  if (bar_.order != kNotDrawn && bar_.order > listLast && kept_.lastBar) {
    const CGRect reach = CGRectIntersection(barPixels(kept_.lastBar->frame, points_), listBox_);
    if (!CGRectIsNull(reach) && !CGRectIsEmpty(reach)) over_.unite(cairoBox(reach));
  }
}

// Whether something painted this frame (or any, when the list is kept afresh) lies both inside
// the list's box and outside it, and cannot be drawn in two parts.
bool Composition::drawnAcrossTheListsEdge() const {
  for (const Record& r : kept_.last) {
    if (&r == list_ || list_->contains(r) || !meets(r.paints, listBox_) ||
        within(r.paints, listBox_))
      continue;
    const cairo_rectangle_int_t p = cairoBox(CGRectIntersection(r.paints, whole_));
    if (!fresh_ && damage_.overlap(p) == CAIRO_REGION_OVERLAP_OUT) continue;
    const bool picture = !r.look.contents.expired() || !r.look.gradient.empty();
    if (r.shadow || (picture && !onWholePixels(r.exactBox))) return true;
  }
  return false;
}

// Draws what changed where it changed.
void Composition::paint() {
  const CGRect barReach = kept_.lastBar ? barPixels(kept_.lastBar->frame, points_) : CGRectNull;
  // Drawn from scratch: everything, or what the list's box does not take.
  std::vector<UIPixelBox> outside = kept_.painted;
  if (fresh_) {
    paintHeldApart(barReach);
  } else if (list_) {
    outside = paintAroundTheList(barReach);
  }
  paintInto(pixels_, outside,
            LayersToDraw(kept_.last, outside, LayersToDraw::Part::All, 0, unknown_), true,
            meetsAny(barReach, outside));
}

// Draws what `draws` lets through into the boxes of `target`.
void Composition::paintInto(const UIScreenPixels& target, const std::vector<UIPixelBox>& into,
                            const CALayer::RenderFilter& draws, bool overBlack, bool withBar) {
  if (into.empty() || failed_) return;
  auto ctx = CGBitmapContext::create(target.data, size_t(width_), size_t(height_), 8,
                                     size_t(target.stride), CGColorSpace::createDeviceRGB(),
                                     kCGImageAlphaNoneSkipFirst | kCGBitmapByteOrder32Little);
  if (!ctx) {
    failed_ = true;
    return;
  }
  ctx->setBaseCTM(CGAffineTransformMake(scale_, 0, 0, -scale_, 0, CGFloat(height_)));
  std::vector<CGRect> clip;
  for (const auto& b : into)
    clip.push_back(CGRectMake(b.x / scale_, b.y / scale_, b.width / scale_, b.height / scale_));
  ctx->clipToRects(clip);
  if (lowest_) {
    composeWindows(lowest_, ctx, draws, overBlack, withBar, false);
  } else {
    ctx->setGrayFillColor(0, 1);
    ctx->fillRect(bounds_);
  }
  ctx->flush();
}

// The list's pixels under what lies over it, drawn apart (with every shadow that falls there
// whole); this frame is drawn from scratch.
void Composition::paintHeldApart(CGRect barReach) {
  growShadows(over_, kept_.last);
  HeldList& held = kept_.held.emplace();
  held.list = list_->layer;
  held.box = listBox_;
  held.under.assign(size_t(width_) * size_t(height_) * 4, 0);
  held.over = over_;
  const std::vector<UIPixelBox> apart = boxesOf(over_);
  paintInto({held.under.data(), width_, height_, width_ * 4}, apart,
            LayersToDraw(kept_.last, apart, LayersToDraw::Part::UpToTheList, list_->last, unknown_),
            true, bar_.order < list_->order && meetsAny(barReach, apart));
}

// In the box: the pixels moved off what lay over the list are the kept ones again; what changed
// up to the list's last sublayer is drawn; the pixels that lie under what is over the list are
// kept for the next frame; what is over the list is drawn over them.  Returns the boxes that
// changed outside the list's box.
std::vector<UIPixelBox> Composition::paintAroundTheList(CGRect barReach) {
  HeldList& held = *kept_.held;
  const cairo_rectangle_int_t box = cairoBox(listBox_);
  CGPixelRegion in = damage_;
  in.intersect(box);
  // Wherever the move took them, painted this frame or not (what lay over the list may be gone,
  // the status bar hidden).
  CGPixelRegion back = held.over;
  const int dx = kept_.move ? kept_.move->dx : 0, dy = kept_.move ? kept_.move->dy : 0;
  if (kept_.move) {
    back.translate(dx, dy);
    const UIPixelBox& to = kept_.move->to;
    back.intersect({to.x, to.y, to.width, to.height});
  } else {
    back.intersect(in);
  }
  const size_t heldStride = size_t(width_) * 4;
  copyBoxes(back, pixels_.data, size_t(pixels_.stride), held.under.data(), heldStride, dx, dy);

  CGPixelRegion below = in;
  below.intersect(changedBelow_);
  const std::vector<UIPixelBox> inside = boxesOf(in), under = boxesOf(below);
  CGPixelRegion out = damage_;
  out.subtract(box);

  const size_t listOrder = list_->order, listLast = list_->last;
  paintInto(pixels_, under,
            LayersToDraw(kept_.last, under, LayersToDraw::Part::UpToTheList, listLast, unknown_),
            true, bar_.order < listOrder && meetsAny(barReach, under));
  CGPixelRegion keep = over_;
  keep.intersect(in);
  copyBoxes(keep, held.under.data(), heldStride, pixels_.data, size_t(pixels_.stride), 0, 0);
  held.over = over_;
  paintInto(pixels_, inside,
            LayersToDraw(kept_.last, inside, LayersToDraw::Part::OverTheList, listLast, unknown_),
            false, bar_.order != kNotDrawn && bar_.order > listLast && meetsAny(barReach, inside));
  return boxesOf(out);
}

}  // namespace uicompositor
