// The screen compositor's own parts (private to UIScreenCompositor*.cpp): what it records of
// every drawn layer frame after frame (UIScreenCompositor+Walk.cpp), how it finds a list that
// scrolled (UIScreenCompositor+Scroll.cpp), and one frame's composition in its steps: the walk,
// what changed (UIScreenCompositor+Damage.cpp), the list kept apart from what lies over it and
// the painting (UIScreenCompositor+Paint.cpp).  Main thread.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CoreGraphics/CGPixelRegion.h"
#include "QuartzCore/CAGradientLayer.h"
#include "QuartzCore/CALayer.h"
#include "UIKit/UIScreenCompositor.h"
#include "UIKit/UIStatusBar.h"

class UIWindow;

namespace uicompositor {

// ---- geometry on the device's pixels

inline bool isWhole(double value) {
  return std::fabs(value - std::round(value)) < 1e-6;
}

inline bool onWholePixels(CGRect rect) {
  return !CGRectIsNull(rect) && isWhole(rect.origin.x) && isWhole(rect.origin.y) &&
         isWhole(rect.size.width) && isWhole(rect.size.height);
}

inline bool within(CGRect inner, CGRect outer) {
  return !CGRectIsNull(inner) && !CGRectIsNull(outer) && CGRectContainsRect(outer, inner);
}

inline bool meets(CGRect one, CGRect other) {
  return !CGRectIsNull(one) && !CGRectIsNull(other) &&
         !CGRectIsEmpty(CGRectIntersection(one, other));
}

inline bool isAxisAligned(const CGAffineTransform& transform) {
  return transform.b == 0 && transform.c == 0 && transform.a > 0 && transform.d > 0;
}

// The whole pixels a rectangle touches; null stays null.
inline CGRect wholePixels(CGRect rect) {
  if (CGRectIsNull(rect)) return rect;
  const double left = std::floor(rect.origin.x), top = std::floor(rect.origin.y);
  return CGRectMake(left, top, std::ceil(CGRectGetMaxX(rect)) - left,
                    std::ceil(CGRectGetMaxY(rect)) - top);
}

// A rectangle of whole pixels as a box.
inline cairo_rectangle_int_t cairoBox(CGRect rect) {
  return {int(rect.origin.x), int(rect.origin.y), int(rect.size.width), int(rect.size.height)};
}

inline UIPixelBox pixelBox(const cairo_rectangle_int_t& box) {
  return {box.x, box.y, box.width, box.height};
}

std::vector<UIPixelBox> boxesOf(const CGPixelRegion& region);

// The pixels the status bar paints: its frame's (it draws nothing outside it).
inline CGRect barPixels(CGRect frame, const CGAffineTransform& points) {
  return wholePixels(CGRectApplyAffineTransform(frame, points));
}

// ---- what is recorded of a drawn layer

// Everything of a layer's own that decides how it and its sublayers are drawn.
struct Look {
  CGRect bounds;
  CGPoint position, anchor;
  CGFloat zPosition = 0;
  CATransform3D transform, sublayerTransform;
  float opacity = 1;
  bool masks = false;
  CGColorRef background;
  CGFloat cornerRadius = 0, borderWidth = 0;
  CGColorRef borderColor, shadowColor;
  float shadowOpacity = 0;
  CGSize shadowOffset;
  CGFloat shadowRadius = 0;
  // Not kept alive: a picture held only by its layer stays reusable (a video's spare frame).
  std::weak_ptr<const CGImage> contents;
  std::string gravity, magnification, minification;
  CGFloat contentsScale = 1;
  CGRect contentsRect, contentsCenter;
  // A gradient layer's own drawing.
  std::vector<CGColorRef> gradient;
  std::vector<CGFloat> locations;
  CGPoint start, end;

  Look() = default;
  // `gradientLayer`: the layer as a gradient layer, when it is one.
  Look(const CALayer& layer, const CAGradientLayer* gradientLayer);

  bool operator==(const Look& other) const;
  bool sameApartFromContents(const Look& other) const;
};

// A drawn layer in one frame.
struct Record {
  const CALayer* key = nullptr;  // none: an empty place (the status bar's)
  std::weak_ptr<CALayer> layer;  // holds its address for the next frame's comparison
  const CALayer* parent = nullptr;
  // The siblings drawn before it that its area meets: its place in the drawing order, as far as
  // it shows (a list's rows change places among the sublayers as they are reused).
  std::vector<const CALayer*> below;
  CGAffineTransform toDevice;
  CGRect clip;
  Look look;
  // The device box of what it and its sublayers may paint (a shadow's reach included).
  CGRect area;
  bool shadow = false;
  // Its place in the frame's drawing order, and that of the last layer drawn in its tree (its
  // own when it has no sublayers).
  size_t order = 0, treeEnd = 0;
  // What it paints itself (nothing: null), its bounds on the device exactly (null when turned
  // or sheared), the exact clip its superlayers give it (null when not known exactly), and
  // whether it and every superlayer are drawn straight, not as a group (opaque, no shadow).
  CGRect paints = CGRectNull;
  CGRect exactBox = CGRectNull;
  CGRect exactClip = CGRectNull;
  // The whole pixels its contents may touch (null when turned or sheared).
  CGRect picture = CGRectNull;
  bool straight = true;
  // Kept its place and look since the previous frame (apart from its order among its siblings).
  bool steady = false;

  // The same place and look, whatever its order among its siblings.
  bool samePlace(const Record& other) const {
    return parent == other.parent && toDevice == other.toDevice && clip == other.clip &&
           look == other.look;
  }
  // Whether `inner` is drawn in its tree, below it.
  bool contains(const Record& inner) const { return inner.order > order && inner.order <= treeEnd; }
};

// The layers drawn in one frame, at their places in the drawing order, found by address.  Its
// records and their vectors are filled again frame after frame rather than made anew.
class Frame {
 public:
  // Starts a frame.
  void reset() {
    size_ = 0;
    slots_.clear();
  }
  // The record of what is drawn at `order`, to fill.
  Record& at(size_t order) {
    if (order >= records_.size()) records_.resize(order + 1);
    size_ = std::max(size_, order + 1);
    return records_[order];
  }
  // Leaves the place empty (the status bar takes it).
  void skip(size_t order) { at(order).key = nullptr; }
  // What is drawn at `order`; null for none.
  const Record* atOrder(size_t order) const {
    return order < size_ && records_[order].key ? &records_[order] : nullptr;
  }
  size_t size() const { return size_; }

  // Makes find() answer, once every record is filled.
  void index();
  Record* find(const CALayer* key) {
    if (slots_.empty() || !key) return nullptr;
    const size_t mask = slots_.size() - 1;
    for (size_t slot = hash(key) & mask; slots_[slot]; slot = (slot + 1) & mask) {
      Record& record = records_[slots_[slot] - 1];
      if (record.key == key) return &record;
    }
    return nullptr;
  }
  const Record* find(const CALayer* key) const { return const_cast<Frame*>(this)->find(key); }
  bool contains(const CALayer* key) const { return find(key) != nullptr; }

  // The records in drawing order, empty places left out.
  template <typename RecordType>
  class Iterator {
   public:
    Iterator(RecordType* at, RecordType* end) : at_(at), end_(end) { pass(); }
    RecordType& operator*() const { return *at_; }
    Iterator& operator++() {
      ++at_;
      pass();
      return *this;
    }
    bool operator!=(const Iterator& other) const { return at_ != other.at_; }

   private:
    void pass() {
      while (at_ != end_ && !at_->key) ++at_;
    }
    RecordType *at_, *end_;
  };
  Iterator<Record> begin() { return {records_.data(), records_.data() + size_}; }
  Iterator<Record> end() { return {records_.data() + size_, records_.data() + size_}; }
  Iterator<const Record> begin() const { return {records_.data(), records_.data() + size_}; }
  Iterator<const Record> end() const { return {records_.data() + size_, records_.data() + size_}; }

 private:
  static size_t hash(const CALayer* key) {
    return size_t((reinterpret_cast<uintptr_t>(key) >> 4) * 0x9E3779B97F4A7C15ull >> 32);
  }
  std::vector<Record> records_;
  size_t size_ = 0;
  // Open addressing: a record's place in `records_` plus one; 0 for a free slot.
  std::vector<uint32_t> slots_;
};

// ---- the walk over what is drawn

// A layer as its superlayer's walk saw it: its area and its place in the drawing order.
struct Drawn {
  const CALayer* layer;
  CGRect area;
  size_t order;  // kNotWalked when it was not drawn
};
constexpr size_t kNotWalked = SIZE_MAX;

// The sublayers of a layer the walk is in, at one depth.
struct WalkLevel {
  std::vector<std::shared_ptr<CALayer>> ordered;
  std::vector<Drawn> drawn;
};

// The windows drawn: `lowest` and those above it.
std::vector<std::shared_ptr<UIWindow>> stackFrom(const std::shared_ptr<UIWindow>& lowest);
std::shared_ptr<UIWindow> lowestShown();

// The status bar as a frame's walk placed it among the windows.
constexpr size_t kNotDrawn = SIZE_MAX;
struct BarPlace {
  std::optional<UIStatusBar::Look> look;
  size_t index = 0;          // among the windows
  size_t order = kNotDrawn;  // in the drawing order; kNotDrawn when it is not drawn
};

// Records into `frame` what the windows from `lowest` up draw at `scale` pixels a point, letting
// due layouts and drawing passes run first; `levels`: lists kept for the walk from frame to frame.
BarPlace walkWindows(const std::shared_ptr<UIWindow>& lowest, Frame& frame, CGFloat scale,
                     std::deque<WalkLevel>& levels, CGRect whole);

// UIComposeWindows, over black or over what the context holds, with or without the status bar;
// `layOut`: the windows' due layouts run first (a compositor's frame ran them before its walk).
void composeWindows(const std::shared_ptr<UIWindow>& lowest, const CGContextRef& ctx,
                    const CALayer::RenderFilter& draws, bool overBlack, bool withBar,
                    bool layOut = true);

// ---- a list that scrolled

// How the last backdrop tile asked about repeats, from its pixels (a scrolling list's backdrop
// is asked about every frame).
struct TileSteps {
  std::weak_ptr<const CGImage> tile;
  bool opaque = false;
  std::pair<int, int> own;  // the steps its own pixels repeat by, across and down
};

// A list scrolled since the previous frame: a layer that clips to its bounds and differs from
// then only in its bounds' origin, by whole pixels, over a backdrop that repeats by that step
// (one colour, or a picture tiled in steps that divide it).  The pixels of its box are the
// previous frame's moved by (dx, dy), but for the strip that comes into view and whatever of its
// sublayers changed otherwise: those are repainted.
struct Scroll {
  const Record* current = nullptr;   // the list in this frame
  const Record* previous = nullptr;  // and in the previous one
  CGRect box;                        // its bounds on the device, whole pixels
  CGRect kept;                       // the part of the box that shows moved pixels
  int dx = 0, dy = 0;
};

// Whether the layer of `current` (`previous` in the previous frame) is a list that scrolled,
// over what `frame` draws below it.
std::optional<Scroll> scrolled(const Record& current, const Record& previous, const Frame& frame,
                               TileSteps& tiles, size_t barOrder, CGRect barBox, CGRect whole);

// The box of whole pixels a list kept apart fills (its bounds on the device, within its clip):
// it and its superlayers drawn straight and square, so that what lies over it can be drawn
// over its pixels alone; null otherwise.
CGRect heldBox(const Record& list, CGRect whole);

// A list kept apart from what lies over it (a title, buttons): the pixels of what is drawn up
// to its last sublayer (backdrop, list, rows) where the views over it paint, so that when it
// scrolls, the pixels those views left moved with the list are put back, and they are drawn
// once, over the list's pixels, rather than with everything under them, twice.
struct HeldList {
  std::weak_ptr<CALayer> list;
  CGRect box = CGRectNull;
  // Of the screen's size; holds the list's pixels under `over`.
  std::vector<uint8_t> under;
  CGPixelRegion over;
};

// How a compose() changed the pixels: first moved these (when a list scrolled), then painted
// those boxes.
struct PixelChanges {
  std::optional<UIPixelMove> move;
  std::vector<UIPixelBox> painted;
};

// What the compositor keeps from frame to frame.
struct Kept {
  CGFloat scale = 0;  // pixels a point
  // Whether the pixels hold the previous frame as it was drawn.
  bool valid = false;
  // The previous frame's layers and status bar: what the next frame is compared with.
  Frame previous;
  BarPlace previousBar;
  // The frame before the previous one, whose memory the next frame fills again; the walk's lists.
  Frame spare;
  std::deque<WalkLevel> levels;
  TileSteps tiles;
  // A list kept apart from what lies over it, while there is one (above).
  std::optional<HeldList> held;
  // What the last compose() did to the pixels (UIScreenCompositor::lastMove, lastPainted).
  PixelChanges changed;
};

// ---- one frame

// One frame as the walk found it: the lowest window shown (none: no window is), the layers drawn
// and the status bar's place among them.
struct Walked {
  std::shared_ptr<UIWindow> lowest;
  Frame layers;
  BarPlace bar;
};

// What changed since the previous frame.
struct Changes {
  // The boxes to paint: those of the layers that came, went or changed, before and now.
  CGPixelRegion repaint;
  // Of those, where what is drawn up to a scrolled list's last sublayer may have changed (all but
  // what lies over the list, moved off by the move).
  CGPixelRegion belowList;
  // A list that scrolled, whose pixels are moved rather than painted.
  std::optional<Scroll> scroll;
};

// The list kept apart from what lies over it this frame.
struct ListApart {
  const Record* list = nullptr;  // in this frame
  CGRect box = CGRectNull;       // heldBox
  // Kept afresh this frame (another list, or a new place): its pixels under what lies over it are
  // drawn apart, and the rest of the frame from scratch.
  bool fresh = false;
  // Where what lies over the list paints in its box.
  CGPixelRegion over;
};

// What went wrong while painting: a layer the walk did not see was drawn, or the drawing failed.
struct PaintOutcome {
  bool unknownLayer = false;
  bool failed = false;
};

// One compose(): the pixels brought up to what the shown windows look like now, in steps, each
// taking what the steps before it found and giving what it finds.
class Composition {
 public:
  Composition(Kept& kept, const UIScreenPixels& pixels, CGFloat scale);
  Composition(const Composition&) = delete;
  Composition& operator=(const Composition&) = delete;

  // The boxes changed (moved or painted); none when nothing changed or the drawing failed.
  std::vector<UIPixelBox> compose();

 private:
  // The steps, in order.
  Walked walk();
  Changes findChanges(Frame& now, const BarPlace& bar);
  std::optional<ListApart> holdList(const Walked& now, Changes& changes);
  std::optional<UIPixelMove> moveKeptPixels(const Changes& changes) const;
  PaintOutcome paint(const Walked& now, const Changes& changes, std::optional<ListApart> apart,
                     const std::vector<UIPixelBox>& painted,
                     const std::optional<UIPixelMove>& move);
  void keepFrame(Walked now);

  // The pixels of the status bar's frame; null when it is not drawn.
  CGRect barBox(const BarPlace& bar) const;

  // Finding what changed (UIScreenCompositor+Damage.cpp).
  void add(Changes& changes, CGRect area, bool below = true) const;
  void addMoved(Changes& changes, CGRect area, bool below = true) const;
  std::optional<Scroll> findScroll(const Frame& now, const BarPlace& bar, CGRect nowBarBox);
  void markSteady(Frame& now, const std::optional<Scroll>& scroll) const;
  bool keepsOrder(const Frame& now, const Record& current, const Record& previous) const;
  void addChangedLayers(Changes& changes, const Frame& now) const;
  void addGoneLayers(Changes& changes, const Frame& now) const;
  void addBarChanges(Changes& changes, const BarPlace& bar, CGRect nowBarBox) const;
  void growShadows(CGPixelRegion& region, const Frame& frame) const;

  // The list kept apart and the painting (UIScreenCompositor+Paint.cpp).
  CGPixelRegion findOverTheList(const Walked& now, const Record& list, CGRect box) const;
  bool drawnAcrossTheListsEdge(const Frame& now, const ListApart& apart,
                               const CGPixelRegion& repaint) const;
  void paintInto(PaintOutcome& outcome, const Walked& now, const UIScreenPixels& target,
                 const std::vector<UIPixelBox>& into, const CALayer::RenderFilter& draws,
                 bool overBlack, bool withBar) const;
  void paintHeldApart(PaintOutcome& outcome, const Walked& now, ListApart& apart);
  std::vector<UIPixelBox> paintAroundTheList(PaintOutcome& outcome, const Walked& now,
                                             const Changes& changes, const ListApart& apart,
                                             const std::optional<UIPixelMove>& move);

  // What lives from frame to frame, and this frame's pixels.
  Kept& kept_;
  const UIScreenPixels& pixels_;
  const CGFloat scale_;
  const int width_, height_;
  const CGRect bounds_, whole_;
  const CGAffineTransform points_;
};

}  // namespace uicompositor
