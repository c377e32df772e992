/*
 * A software layer tree: each layer keeps geometry and look properties, a list of sublayers held
 * by `shared_ptr` with a raw back pointer to its parent, and its running animations. `renderLayer`
 * walks the tree into a CGContext, redisplaying a layer's own picture when it is due and in view,
 * then drawing background, contents, sublayers by depth, and border. Property changes go through
 * `propertyChanged`, which marks the process-wide change flag and may add an implicit animation.
 * Animations are `Running` records whose main-run-loop timers end them. `CADrawImageStretched`
 * draws contents as up to nine cairo pieces, with caps and a stretched middle. A scoped
 * `DrawingScaleLimit` caps the scale that `display` draws at.
 */
#include "QuartzCore/CALayer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "Foundation/Clock.h"
#include "Foundation/NSClass.h"
#include "Foundation/NSRunLoop.h"
#include "Foundation/NSTimer.h"
#include "Foundation/ProcessState.h"

// Animation begin times and end timers both use the main run loop's clock, so they share one
// timeline.
double CACurrentMediaTime() {
  return NSRunLoop::mainRunLoop()->clock()->now();
}

// One added animation. `id` tells it apart from a later one under the same key, so a stale timer
// finds nothing. `ended` marks a finished animation that is kept to hold its end value.
struct CALayer::Running {
  uint64_t id;
  std::string key;
  std::shared_ptr<CAAnimation> animation;
  std::shared_ptr<NSTimer> timer;
  std::shared_ptr<CATransaction::Group> group;
  bool ended = false;
};

namespace {

// Shared by all layers, starting at 1 and only growing.
uint64_t nextAnimationId() {
  static uint64_t next = 1;
  return next++;
}

// The default shadow and border colour when none is set.
const CGColorRef& opaqueBlack() {
  static const CGColorRef black = CGColor::createGenericGray(0, 1);
  return black;
}

// True when the rectangle covers the unit square, so a `contentsCenter` like this means there are
// no caps.
bool isUnit(CGRect r) {
  return r.origin.x <= 0 && r.origin.y <= 0 && r.origin.x + r.size.width >= 1 &&
         r.origin.y + r.size.height >= 1;
}

// The layer's outline for its background, clip and border.
void addOutline(const CGContextRef& ctx, CGRect r, CGFloat radius) {
  if (radius > 0) {
    CGPath p;
    // The radius is limited to half the shorter side: a radius of 30 on a 40×100 rectangle becomes
    // 20.
    CGFloat c = std::min({radius, r.size.width / 2, r.size.height / 2});
    p.addRoundedRect(nullptr, r, c, c);
    ctx->addPath(p);
  } else {
    ctx->addRect(r);
  }
}

bool wholeNumber(double v) {
  return std::fabs(v - std::round(v)) < 1e-9;
}

// Whether every row (`across`) or every column of the w × h pixels at (x, y) of `surface` (32-bit
// pixels) is one colour: stretched that way, a filter gives that colour wherever it samples.
bool uniformPixels(cairo_surface_t* surface, int x, int y, int w, int h, bool across) {
  // Only 32-bit formats are read; any other format reports non-uniform pixels, so the caller keeps
  // its filter.
  const cairo_format_t format = cairo_image_surface_get_format(surface);
  if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return false;
  // RGB24 leaves the top byte unset: a filter reads it as opaque.
  const uint32_t used = format == CAIRO_FORMAT_RGB24 ? 0x00ffffffu : 0xffffffffu;
  // Flushes before reading raw memory, so pending drawing is in the data.
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  if (!data) return false;
  auto pixel = [&](int px, int py) {
    // `stride` is in bytes, so the row is found before indexing 32-bit pixels. Masking drops the
    // unset top byte of RGB24.
    return reinterpret_cast<const uint32_t*>(data + size_t(py) * size_t(stride))[px] & used;
  };
  for (int j = 0; j < h; ++j) {
    // Across: each pixel is compared with the first of its row. Otherwise, each pixel is compared
    // with the one in row 0 of its column. Column 0 is skipped here and checked below, so a 3×2
    // block with rows AAA/BBB is uniform across but not down.
    for (int i = 1; i < w; ++i) {
      const bool same =
          across ? pixel(x + i, y + j) == pixel(x, y + j) : pixel(x + i, y + j) == pixel(x + i, y);
      if (!same) return false;
    }
    if (!across && j > 0 && pixel(x, y + j) != pixel(x, y)) return false;
  }
  return true;
}

}  // namespace

CALayer::CALayer() = default;

// ---- the screen

namespace {

// `changed` starts true so that the observer is not called before the first `takeChanges`.
struct ChangeWatch {
  std::function<void()> observer;
  // Nothing is told until the first frame has taken the changes.
  bool changed = true;
};

// A window's observer and the changes it has not taken belong to one start of the process's
// state.
ChangeWatch& changeWatch() {
  // One slot per start of the process state, so a restarted state begins with no observer and
  // changes pending.
  static ProcessState::Slot<ChangeWatch> watch;
  return *watch;
}

}  // namespace

void CALayer::setChangeObserver(std::function<void()> observer) {
  changeWatch().observer = std::move(observer);
}

// Reports whether anything changed since the last take and clears the flag; the first call always
// returns true.
bool CALayer::takeChanges() {
  return std::exchange(changeWatch().changed, false);
}

void CALayer::noteChange() {
  ChangeWatch& watch = changeWatch();
  // Only the first change after a take calls the observer; later ones coalesce until `takeChanges`
  // runs again.
  if (watch.changed) return;
  watch.changed = true;
  if (watch.observer) watch.observer();
}

CALayer::~CALayer() {
  // Sublayers may outlive this layer through other owners, so their raw back pointers are cleared.
  // The timers are stopped as well; their callbacks hold only weak pointers anyway.
  for (auto& l : sublayers_) l->superlayer_ = nullptr;
  for (auto& r : animations_)
    if (r->timer) r->timer->invalidate();
}

// ---- geometry

void CALayer::setBounds(CGRect bounds) {
  CGSize old = bounds_.size;
  // The old size is read before `change` overwrites `bounds_`. Redisplay is requested only when
  // `change` reports a change and the size differs, so moving the bounds origin alone does not
  // redraw.
  if (change("bounds", bounds_, bounds) && needsDisplayOnBoundsChange_ && old != bounds.size)
    setNeedsDisplay();
}

void CALayer::setPosition(CGPoint position) {
  change("position", position_, position);
}

void CALayer::setAnchorPoint(CGPoint anchor) {
  change("anchorPoint", anchorPoint_, anchor);
}

void CALayer::setTransform(const CATransform3D& t) {
  change("transform", transform_, t);
}

void CALayer::setAffineTransform(const CGAffineTransform& t) {
  setTransform(CATransform3DMakeAffineTransform(t));
}

// Places the bounds with the anchor at the origin, transforms them, and moves them to `position`.
// Bounds 100×50 with anchor (0.5, 0.5) at position (200, 100) give a frame origin of (150, 75).
CGRect CALayer::frame() const {
  CGSize s = bounds_.size;
  CGRect local{{-anchorPoint_.x * s.width, -anchorPoint_.y * s.height}, s};
  CGAffineTransform t = affineTransform();
  if (!CGAffineTransformIsIdentity(t)) local = CGRectApplyAffineTransform(local, t);
  return CGRectOffset(local, position_.x, position_.y);
}

void CALayer::setFrame(CGRect frame) {
  CGAffineTransform t = affineTransform();
  CGRect b = bounds_;
  if (CGAffineTransformIsIdentity(t)) {
    b.size = frame.size;
  } else if (t.b == 0 && t.c == 0 && t.a != 0 && t.d != 0) {
    b.size = {frame.size.width / std::fabs(t.a), frame.size.height / std::fabs(t.d)};
  }
  // The position that puts the middle of the derived frame on the middle of the given one.
  CGSize s = b.size;
  CGRect local{{-anchorPoint_.x * s.width, -anchorPoint_.y * s.height}, s};
  if (!CGAffineTransformIsIdentity(t)) local = CGRectApplyAffineTransform(local, t);
  setBounds(b);
  setPosition(
      {CGRectGetMidX(frame) - CGRectGetMidX(local), CGRectGetMidY(frame) - CGRectGetMidY(local)});
}

// Maps bounds coordinates to superlayer ones: it removes the bounds origin and anchor offset,
// applies the transform, then adds `position`.
CGAffineTransform CALayer::transformToSuperlayer() const {
  CGSize s = bounds_.size;
  CGAffineTransform t = CGAffineTransformMakeTranslation(
      -anchorPoint_.x * s.width - bounds_.origin.x, -anchorPoint_.y * s.height - bounds_.origin.y);
  t = CGAffineTransformConcat(t, affineTransform());
  return CGAffineTransformConcat(t, CGAffineTransformMakeTranslation(position_.x, position_.y));
}

// ---- look

void CALayer::setHidden(bool hidden) {
  change("hidden", hidden_, hidden);
}

void CALayer::setOpacity(float opacity) {
  // NaN becomes 0 and other values are clamped, so 1.5 becomes 1.
  change("opacity", opacity_, std::isnan(opacity) ? 0 : std::clamp(opacity, 0.0f, 1.0f));
}

void CALayer::setBackgroundColor(CGColorRef color) {
  change("backgroundColor", backgroundColor_, std::move(color));
}

void CALayer::setCornerRadius(CGFloat radius) {
  change("cornerRadius", cornerRadius_, radius);
}

void CALayer::setBorderWidth(CGFloat width) {
  change("borderWidth", borderWidth_, width);
}

void CALayer::setBorderColor(CGColorRef color) {
  change("borderColor", borderColor_, std::move(color));
}

void CALayer::setShadowOpacity(float opacity) {
  change("shadowOpacity", shadowOpacity_,
         std::isnan(opacity) ? 0 : std::clamp(opacity, 0.0f, 1.0f));
}

void CALayer::setContents(CGImageRef image) {
  // Cleared so that these contents are scaled by `contentsScale` rather than `drawnScale_`, and so
  // that a later `display` that paints nothing does not drop them.
  contentsFromDisplay_ = false;
  change("contents", contents_, std::move(image));
}

void CALayer::setContentsScale(CGFloat scale) {
  // Zero, negative and NaN scales are ignored.
  if (scale > 0) set(contentsScale_, scale);
}

namespace {

// The most pixels a point layers draw their own pictures at; 0 for no limit.
CGFloat& drawingScaleLimit() {
  static CGFloat limit = 0;
  return limit;
}

}  // namespace

// Installs the new limit and keeps the previous one; the destructor restores it, so nested limits
// unwind in order.
CALayer::DrawingScaleLimit::DrawingScaleLimit(CGFloat scale)
    : outer_(std::exchange(drawingScaleLimit(), scale)) {}

CALayer::DrawingScaleLimit::~DrawingScaleLimit() {
  drawingScaleLimit() = outer_;
}

CGFloat CALayer::drawingScale() const {
  const CGFloat limit = drawingScaleLimit();
  // A `contentsScale` of 3 under a limit of 2 draws at 2.
  return limit > 0 ? std::min(contentsScale_, limit) : contentsScale_;
}

CGFloat CALayer::contentsPixelScale() const {
  // A picture made by `display` uses the scale it was drawn at; other contents use
  // `contentsScale`, or 1 if that is not positive.
  if (contentsFromDisplay_) return drawnScale_;
  return contentsScale_ > 0 ? contentsScale_ : 1;
}

// ---- the tree

std::shared_ptr<CALayer> CALayer::superlayer() const {
  // The parent must be owned by a `shared_ptr` for `shared_from_this` to work.
  return superlayer_ ? std::static_pointer_cast<CALayer>(superlayer_->shared_from_this()) : nullptr;
}

bool CALayer::isDescendantOf(const CALayer* layer) const {
  // The walk starts at this layer itself, so adding a layer to itself or to its own descendant is
  // refused by the callers.
  for (const CALayer* l = this; l; l = l->superlayer_)
    if (l == layer) return true;
  return false;
}

void CALayer::detach() {
  CALayer* parent = superlayer_;
  if (!parent) return;
  // Notes the change before erasing, since the erase may destroy this layer.
  noteChange();
  auto& list = parent->sublayers_;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& l) { return l.get() == this; });
  superlayer_ = nullptr;
  if (it != list.end()) list.erase(it);  // may release this layer: touch nothing after
}

void CALayer::attach(std::shared_ptr<CALayer> layer, size_t index) {
  // When the layer is re-added to the same parent it is taken out first, so `index` counts the
  // other sublayers. The `layer` argument keeps it alive meanwhile.
  if (layer->superlayer_ == this) {
    sublayers_.erase(std::find(sublayers_.begin(), sublayers_.end(), layer));
  } else {
    layer->detach();
  }
  // An index past the end appends.
  index = std::min(index, sublayers_.size());
  noteChange();
  layer->superlayer_ = this;
  sublayers_.insert(sublayers_.begin() + long(index), std::move(layer));
}

void CALayer::addSublayer(const std::shared_ptr<CALayer>& layer) {
  if (!layer || isDescendantOf(layer.get())) return;
  attach(layer, sublayers_.size());
}

void CALayer::insertSublayer(const std::shared_ptr<CALayer>& layer, size_t index) {
  if (!layer || isDescendantOf(layer.get())) return;
  attach(layer, index);
}

void CALayer::insertSublayerAbove(const std::shared_ptr<CALayer>& layer,
                                  const std::shared_ptr<CALayer>& sibling) {
  insertBeside(layer, sibling, true);
}

void CALayer::insertSublayerBelow(const std::shared_ptr<CALayer>& layer,
                                  const std::shared_ptr<CALayer>& sibling) {
  insertBeside(layer, sibling, false);
}

void CALayer::insertBeside(const std::shared_ptr<CALayer>& layer,
                           const std::shared_ptr<CALayer>& sibling, bool above) {
  if (!layer || layer == sibling || isDescendantOf(layer.get())) return;
  // A copy keeps the layer, and the pointer used below, valid even when the caller's pointer is
  // the very element erased from `sublayers_`.
  auto keep = layer;
  if (keep->superlayer_ == this) {
    // Out first, so that the sibling's index counts the others.
    sublayers_.erase(std::find(sublayers_.begin(), sublayers_.end(), keep));
    keep->superlayer_ = nullptr;
  }
  auto it = std::find(sublayers_.begin(), sublayers_.end(), sibling);
  // A sibling that is not a sublayer puts the layer at the end, whether above or below was asked.
  size_t index = it == sublayers_.end() ? sublayers_.size()
                                        : size_t(it - sublayers_.begin()) + (above ? 1 : 0);
  attach(keep, index);
}

void CALayer::replaceSublayer(const std::shared_ptr<CALayer>& old,
                              const std::shared_ptr<CALayer>& layer) {
  if (!old || old->superlayer_ != this || !layer || old == layer) return;
  auto it = std::find(sublayers_.begin(), sublayers_.end(), old);
  // The index is taken before `detach`, which shifts later sublayers down by one, so the new layer
  // lands in the old one's place.
  size_t index = size_t(it - sublayers_.begin());
  auto keepOld = old;
  keepOld->detach();
  insertSublayer(layer, index);
}

void CALayer::removeFromSuperlayer() {
  // `detach` may release the last owner; the locked pointer keeps the layer alive until return.
  auto keep = weak_from_this().lock();
  detach();
}

// ---- delegate and drawing

std::shared_ptr<CALayerDelegate> CALayer::delegate() const {
  return delegate_.lock();
}

void CALayer::setDelegate(std::weak_ptr<CALayerDelegate> delegate) {
  delegate_ = std::move(delegate);
}

void CALayer::setNeedsDisplay() {
  needsDisplay_ = true;
  noteChange();
}

bool CALayer::displayDue() const {
  // A picture made by `display` is also redrawn when the drawing scale changes, for instance when
  // a limit is lifted.
  return needsDisplay_ || (contentsFromDisplay_ && drawnScale_ != drawingScale());
}

void CALayer::displayIfNeeded() {
  if (!displayDue()) return;
  needsDisplay_ = false;
  display();
}

void CALayer::display() {
  needsDisplay_ = false;
  // With an owner the delegate is never consulted, even if the owner declines to display the
  // layer.
  if (owner_ && owner_->displayLayer(*this)) return;
  if (!owner_) {
    if (auto d = delegate(); d && d->displayLayer(*this)) return;
  }
  // Pixels are taken only when something is painted.
  const CGFloat scale = drawingScale();
  // A deferred context takes pixels only if something paints. A picture from an earlier `display`
  // is dropped when nothing paints, but contents set by `setContents` are kept.
  auto ctx = CGContext::createDeferred(bounds_.size, scale);
  ctx->translateCTM(-bounds_.origin.x, -bounds_.origin.y);
  drawInContext(ctx);
  if (ctx->paintCount() > 0) {
    contents_ = ctx->makeImage();
    contentsFromDisplay_ = true;
    drawnScale_ = scale;
  } else if (contentsFromDisplay_) {
    contents_ = nullptr;
    contentsFromDisplay_ = false;
  }
}

void CALayer::drawInContext(const CGContextRef& ctx) {
  if (owner_) {
    owner_->drawLayerInContext(*this, ctx);
  } else if (auto d = delegate()) {
    d->drawLayerInContext(*this, ctx);
  }
}

void CALayer::renderInContext(const CGContextRef& ctx, const RenderFilter& draws) {
  if (!ctx) return;
  ctx->saveGState();
  // An empty filter becomes null, meaning every layer draws.
  renderLayer(ctx, draws ? &draws : nullptr);
  ctx->restoreGState();
}

void CALayer::drawContents(const CGContextRef& ctx) {
  if (!contents_) return;
  CGRect b = bounds_;
  const CGFloat scale = contentsPixelScale();
  // Sizes in points are pixels times the `contentsRect` fraction, divided by the scale: 200 px at
  // scale 2 with full width gives 100 points.
  CGFloat cw = CGFloat(contents_->width()) * contentsRect_.size.width / scale;
  CGFloat ch = CGFloat(contents_->height()) * contentsRect_.size.height / scale;
  CGRect r = b;
  const std::string& g = contentsGravity_;
  if (g == kCAGravityResizeAspect || g == kCAGravityResizeAspectFill) {
    if (cw > 0 && ch > 0) {
      // Aspect fits with the smaller ratio and fills with the larger. With bounds 100×50 and
      // contents 50×50, fit gives k = 1 (50×50 at x 25), and fill gives k = 2 (100×100 at y −25).
      CGFloat k = g == kCAGravityResizeAspect ? std::min(b.size.width / cw, b.size.height / ch)
                                              : std::max(b.size.width / cw, b.size.height / ch);
      r.size = {cw * k, ch * k};
      r.origin = {b.origin.x + (b.size.width - r.size.width) / 2,
                  b.origin.y + (b.size.height - r.size.height) / 2};
    }
  } else if (g == kCAGravityResize) {
    // A picture the layer drew for its bounds covers them rounded up to whole pixels: laid on
    // pixel for pixel rather than stretched onto them, which would filter it (text blurred a
    // little, its pixels depending on where the drawing starts).
    if (contentsFromDisplay_ && contentsRect_ == CGRectMake(0, 0, 1, 1) &&
        CGFloat(contents_->width()) == std::ceil(b.size.width * scale) &&
        CGFloat(contents_->height()) == std::ceil(b.size.height * scale))
      r.size = {cw, ch};
  } else {
    r.size = {cw, ch};
    // The other gravities keep the natural size. A side named in the gravity pins that edge, and
    // no side named on an axis centres it. Top means the smaller y.
    bool left = g == kCAGravityLeft || g == kCAGravityTopLeft || g == kCAGravityBottomLeft;
    bool right = g == kCAGravityRight || g == kCAGravityTopRight || g == kCAGravityBottomRight;
    bool top = g == kCAGravityTop || g == kCAGravityTopLeft || g == kCAGravityTopRight;
    bool bottom = g == kCAGravityBottom || g == kCAGravityBottomLeft || g == kCAGravityBottomRight;
    r.origin.x = left    ? b.origin.x
                 : right ? CGRectGetMaxX(b) - cw
                         : b.origin.x + (b.size.width - cw) / 2;
    r.origin.y = top      ? b.origin.y
                 : bottom ? CGRectGetMaxY(b) - ch
                          : b.origin.y + (b.size.height - ch) / 2;
  }
  // The filter that applies: enlarging or shrinking the contents' pixels on the device.
  CGRect device = ctx->convertRectToDeviceSpace(r);
  // Compares the drawn device width with the source pixels to choose the filter; an equal size
  // counts as enlarging.
  bool enlarging =
      std::fabs(device.size.width) >= CGFloat(contents_->width()) * contentsRect_.size.width;
  bool nearest = (enlarging ? magnificationFilter_ : minificationFilter_) == kCAFilterNearest;
  if (nearest) {
    ctx->saveGState();
    ctx->setInterpolationQuality(CGInterpolationQuality::None);
  }
  CADrawImageStretched(ctx, contents_, r, contentsRect_, contentsCenter_, scale);
  if (nearest) ctx->restoreGState();
}

void CALayer::renderLayer(const CGContextRef& ctx, const RenderFilter* draws) {
  // Hidden or fully transparent layers skip their whole subtree without consulting the filter.
  if (hidden_ || opacity_ <= 0) return;
  // `Skip` drops the subtree and `Draw` draws everything; any other choice draws only the
  // sublayers.
  const Render choice = draws ? (*draws)(*this) : Render::Draw;
  if (choice == Render::Skip) return;
  const bool own = choice == Render::Draw;
  bool recording = ctx->isRecording();
  // A picture drawn for the bounds shows only where they meet the clip: one wholly outside it
  // (a pull-down header above a list) is drawn when it comes into view.
  if (!recording && displayDue() &&
      CGRectIntersectsRect(CGRectApplyAffineTransform(bounds_, transformToSuperlayer()),
                           ctx->getClipBoundingBox()))
    displayIfNeeded();
  ctx->saveGState();
  ctx->concatCTM(transformToSuperlayer());
  CGRect b = bounds_;
  const CGColorRef& shadowColor = shadowColor_ ? shadowColor_ : opaqueBlack();
  bool shadow = shadowOpacity_ > 0 && shadowColor->alpha() > 0;
  // The clip is set before the transparency layer, so the shadow is clipped too.
  if (masksToBounds_) {
    // The clip takes the shadow with it, as on the platform.
    addOutline(ctx, b, cornerRadius_);
    ctx->clip();
  }
  // With a group, opacity and shadow apply once to the layer and its sublayers composited
  // together, not to each piece.
  bool group = opacity_ < 1 || shadow;
  if (shadow)
    ctx->setShadowWithColor(
        shadowOffset_, shadowRadius_,
        CGColor::createCopyWithAlpha(shadowColor, shadowColor->alpha() * shadowOpacity_));
  if (group) {
    ctx->setAlpha(opacity_);
    ctx->beginTransparencyLayer();
  }
  if (own && backgroundColor_ && backgroundColor_->alpha() > 0) {
    ctx->setFillColorWithColor(backgroundColor_);
    if (cornerRadius_ > 0) {
      ctx->beginPath();
      addOutline(ctx, b, cornerRadius_);
      ctx->fillPath();
    } else {
      ctx->fillRect(b);
    }
  }
  // While recording, a picture made by `display` is replaced by the `drawInContext` calls
  // themselves.
  if (own && !(recording && contentsFromDisplay_)) drawContents(ctx);
  if (own && recording) {
    // A log shows what the layer draws, where, rather than its cached picture.
    ctx->saveGState();
    ctx->clipToRect(b);
    drawInContext(ctx);
    ctx->restoreGState();
  }
  if (own) renderOwnContent(ctx);
  if (!sublayers_.empty()) {
    ctx->saveGState();
    // The sublayer transform is applied about the anchor point in bounds coordinates.
    if (!CATransform3DIsIdentity(sublayerTransform_)) {
      CGPoint c{b.origin.x + anchorPoint_.x * b.size.width,
                b.origin.y + anchorPoint_.y * b.size.height};
      ctx->translateCTM(c.x, c.y);
      ctx->concatCTM(CATransform3DGetAffineTransform(sublayerTransform_));
      ctx->translateCTM(-c.x, -c.y);
    }
    // Iterates over a copy, since drawing may change `sublayers_`.
    auto ordered = sublayers_;  // drawing may change the tree (a layout in a display)
    auto byDepth = [](const auto& x, const auto& y) { return x->zPosition_ < y->zPosition_; };
    // Nearly always at one depth: sorting them again would only cost.
    if (!std::is_sorted(ordered.begin(), ordered.end(), byDepth))
      std::stable_sort(ordered.begin(), ordered.end(), byDepth);
    for (const auto& l : ordered) l->renderLayer(ctx, draws);
    ctx->restoreGState();
  }
  // Drawn after the sublayers, so the border lies on top of them. The stroke is inset by half its
  // width to lie inside the bounds. With a width of 4 and a radius of 10, the path is inset 2 with
  // a radius of 8.
  if (own && borderWidth_ > 0) {
    const CGColorRef& color = borderColor_ ? borderColor_ : opaqueBlack();
    if (color->alpha() > 0) {
      ctx->setStrokeColorWithColor(color);
      ctx->setLineWidth(borderWidth_);
      ctx->beginPath();
      CGRect inset = CGRectInset(b, borderWidth_ / 2, borderWidth_ / 2);
      // A border wider than the bounds yields a null inset and is not stroked.
      if (!CGRectIsNull(inset)) {
        addOutline(ctx, inset, std::max<CGFloat>(0, cornerRadius_ - borderWidth_ / 2));
        ctx->strokePath();
      }
    }
  }
  if (group) ctx->endTransparencyLayer();
  ctx->restoreGState();
}

// ---- animations

void CALayer::propertyChanged(std::string_view key, CAValue from, CAValue to) {
  noteChange();
  // With actions disabled the change is still noted, but no animation is added.
  if (CATransaction::disableActions()) return;
  std::optional<std::shared_ptr<CAAnimation>> action;
  // An empty optional means no answer, while a present null means no animation. With an owner that
  // gives no answer, no default animation is made; without an owner, a basic from→to animation is.
  if (owner_) {
    action = owner_->actionForLayer(*this, key);
  } else if (auto d = delegate()) {
    action = d->actionForLayer(*this, key);
  }
  std::shared_ptr<CAAnimation> animation;
  if (action) {
    animation = *action;
  } else if (!owner_) {
    auto basic = CABasicAnimation::animationWithKeyPath(key);
    basic->setFromValue(std::move(from));
    basic->setToValue(std::move(to));
    animation = basic;
  }
  if (animation) addAnimation(animation, key);
}

void CALayer::addAnimation(const std::shared_ptr<CAAnimation>& animation, std::string_view key) {
  if (!animation) return;
  std::string name(key);
  if (name.empty() && dynamic_cast<const CATransition*>(animation.get())) name = "transition";
  // Works on a copy so that later edits to the caller's object do not reach the running animation.
  auto copy = animation->copy();
  // A duration of 0 takes the transaction's duration, and a begin time of 0 means now.
  if (copy->duration() == 0) copy->setDuration(CATransaction::animationDuration());
  double now = CACurrentMediaTime();
  if (copy->beginTime() == 0) copy->setBeginTime(now);
  // Same key: the earlier animation is ended as unfinished. Unnamed animations never replace one
  // another.
  if (!name.empty()) removeAnimationForKey(name);

  auto running = std::make_unique<Running>();
  running->id = nextAnimationId();
  running->key = name;
  running->animation = copy;
  running->group = CATransaction::currentGroup();
  double end = copy->beginTime() + copy->activeDuration();
  // An infinite end, such as endless repeats, gets no timer and runs until removed.
  if (std::isfinite(end)) {
    // The timer holds only a weak pointer and the id, so it neither keeps the layer alive nor ends
    // a replacement under the same key.
    std::weak_ptr<CALayer> weak = std::static_pointer_cast<CALayer>(weak_from_this().lock());
    uint64_t id = running->id;
    running->timer = NSTimer::timerWithTimeInterval(std::max(0.0, end - now), false,
                                                    [weak, id](const std::shared_ptr<NSTimer>&) {
                                                      if (auto self = weak.lock())
                                                        self->endAnimation(id, true);
                                                    });
    NSRunLoop::mainRunLoop()->addTimer(running->timer, NSRunLoopCommonModes);
  }
  animations_.push_back(std::move(running));
  if (auto d = copy->delegate()) {
    // `animationDidStart` is posted to the run loop rather than called from within `addAnimation`.
    NSRunLoop::mainRunLoop()->performBlock([d, copy] { d->animationDidStart(copy); });
  }
}

void CALayer::endAnimation(uint64_t id, bool finished) {
  auto it = std::find_if(animations_.begin(), animations_.end(),
                         [id](const auto& r) { return r->id == id; });
  // The `ended` check keeps a kept finished animation from being stopped, and reported, twice.
  if (it == animations_.end() || (*it)->ended) return;
  Running& r = **it;
  r.ended = true;
  if (r.timer) r.timer->invalidate();
  // Copies are taken before the erase destroys `r`.
  auto animation = r.animation;
  auto group = r.group;
  // A finished animation that is not removed on completion stays (holding its end value).
  if (!finished || animation->isRemovedOnCompletion()) animations_.erase(it);
  // The delegate is told after the bookkeeping, and the transaction group is told last.
  if (auto d = animation->delegate()) d->animationDidStop(animation, finished);
  CATransaction::animationEnded(group);
}

std::shared_ptr<CAAnimation> CALayer::animationForKey(std::string_view key) const {
  for (const auto& r : animations_)
    if (!key.empty() && r->key == key) return r->animation;
  return nullptr;
}

void CALayer::removeAnimationForKey(std::string_view key) {
  if (key.empty()) return;
  for (const auto& r : animations_) {
    if (r->key == key) {
      if (r->ended) {
        // A kept finished animation goes quietly.
        std::string k(key);
        std::erase_if(animations_, [&](const auto& x) { return x->key == k; });
        return;
      }
      // A running animation is ended as unfinished, so its delegate hears `finished == false`.
      endAnimation(r->id, false);
      return;
    }
  }
}

void CALayer::removeAllAnimations() {
  // Ids are collected first, since `endAnimation` erases from `animations_`. Kept finished
  // animations are dropped silently.
  std::vector<uint64_t> ids;
  for (const auto& r : animations_)
    if (!r->ended) ids.push_back(r->id);
  std::erase_if(animations_, [](const auto& r) { return r->ended; });
  for (uint64_t id : ids) endAnimation(id, false);
}

std::vector<std::string> CALayer::animationKeys() const {
  std::vector<std::string> keys;
  // Unnamed animations are not listed.
  for (const auto& r : animations_)
    if (!r->key.empty()) keys.push_back(r->key);
  return keys;
}

// ---- stretched contents

void CADrawImageStretched(const CGContextRef& ctx, const CGImageRef& image, CGRect rect,
                          CGRect contentsRect, CGRect center, CGFloat scale) {
  // Nothing is drawn for a null context, a null image, or a non-positive size.
  if (!ctx || !image || rect.size.width <= 0 || rect.size.height <= 0) return;
  double iw = double(image->width()), ih = double(image->height());
  // `contentsRect` fractions become source pixels clipped to the image: a width of 0.5 on a 200 px
  // image is 100 px.
  CGRect src =
      CGRectIntersection(CGRectMake(contentsRect.origin.x * iw, contentsRect.origin.y * ih,
                                    contentsRect.size.width * iw, contentsRect.size.height * ih),
                         CGRectMake(0, 0, iw, ih));
  if (CGRectIsEmpty(src)) return;
  // No caps, the whole image, and not a mask: one flipped `drawImage` suffices.
  if (isUnit(center) && src == CGRectMake(0, 0, iw, ih) && !image->isMask()) {
    // The whole picture, upright in the y-down space.
    ctx->saveGState();
    ctx->translateCTM(rect.origin.x, rect.origin.y + rect.size.height);
    ctx->scaleCTM(1, -1);
    ctx->drawImage(CGRectMake(0, 0, rect.size.width, rect.size.height), image);
    ctx->restoreGState();
    return;
  }
  cairo_surface_t* surface = image->surface();
  if (!surface) return;
  if (scale <= 0) scale = 1;
  // Pixel columns and rows of the source: caps and the stretched middle.
  double sx[4], sy[4];
  // With no caps, edges 0 and 1 and edges 2 and 3 meet, so only the middle piece has a size, and
  // it spans the whole rectangle.
  if (isUnit(center)) {
    sx[0] = sx[1] = src.origin.x;
    sx[2] = sx[3] = CGRectGetMaxX(src);
    sy[0] = sy[1] = src.origin.y;
    sy[2] = sy[3] = CGRectGetMaxY(src);
  } else {
    sx[0] = src.origin.x;
    // Centre fractions are clamped to [0, 1].
    sx[1] = src.origin.x + std::clamp(center.origin.x, 0.0, 1.0) * src.size.width;
    sx[2] =
        src.origin.x + std::clamp(center.origin.x + center.size.width, 0.0, 1.0) * src.size.width;
    sx[3] = CGRectGetMaxX(src);
    sy[0] = src.origin.y;
    sy[1] = src.origin.y + std::clamp(center.origin.y, 0.0, 1.0) * src.size.height;
    sy[2] =
        src.origin.y + std::clamp(center.origin.y + center.size.height, 0.0, 1.0) * src.size.height;
    sy[3] = CGRectGetMaxY(src);
  }
  // Unit fractions times the size miss whole pixels by a rounding error (12/26 + 2/26 of 26 is
  // a hair over 14): a piece cut there would start a pixel late, losing its first column.
  for (double* edge : {sx, sx + 1, sx + 2, sx + 3, sy, sy + 1, sy + 2, sy + 3})
    if (wholeNumber(*edge)) *edge = std::round(*edge);
  // Caps keep their size in points unless they do not fit, then they shrink together.
  auto destEdges = [scale](double s0, double s1, double s2, double s3, double d0, double len,
                           double out[4]) {
    // Caps are measured in points. For a 60 px image with centre x 0.25 and width 0.5 at scale 2,
    // sx is 0, 15, 45, 60 and each cap is 7.5. At 100 wide the edges are 0, 7.5, 92.5, 100. At 10
    // wide, k = 2/3 and each cap is 5.
    double a = (s1 - s0) / scale, b = (s3 - s2) / scale;
    double middle = s2 - s1;
    if (middle <= 0 && a + b > 0) {
      // No middle: the caps share the length.
      a = len * a / (a + b);
      b = len - a;
    } else if (a + b > len) {
      double k = len / (a + b);
      a *= k;
      b *= k;
    }
    out[0] = d0;
    out[1] = d0 + a;
    out[2] = d0 + len - b;
    out[3] = d0 + len;
  };
  double dx[4], dy[4];
  destEdges(sx[0], sx[1], sx[2], sx[3], rect.origin.x, rect.size.width, dx);
  destEdges(sy[0], sy[1], sy[2], sy[3], rect.origin.y, rect.size.height, dy);
  // A recording gets one log entry for the whole stretched draw.
  if (ctx->isRecording()) {
    std::string name = image->sourceName().empty() ? "?" : "\"" + image->sourceName() + "\"";
    ctx->record("drawImage", rect, "image=" + name + " stretched");
  }
  cairo_t* cr = ctx->beginCairoDrawing(rect);
  cairo_filter_t filter = ctx->interpolationQuality() == CGInterpolationQuality::None
                              ? CAIRO_FILTER_NEAREST
                              : CAIRO_FILTER_GOOD;
  // Square to the device and upright, with caps on whole source pixels, a piece filtering
  // cannot change is laid on unfiltered: the caps at their size as plain copies, the edges
  // and middle stretched from pixels all alike as repeats, not sampled twice a pixel.
  cairo_matrix_t device;
  cairo_get_matrix(cr, &device);
  // Unfiltered pieces are considered only under the good filter, not for masks, and only with no
  // rotation or flip, positive scale, and whole-pixel source edges.
  const bool square = filter == CAIRO_FILTER_GOOD && !image->isMask() && device.xy == 0 &&
                      device.yx == 0 && device.xx > 0 && device.yy > 0 &&
                      std::all_of(sx, sx + 4, wholeNumber) && std::all_of(sy, sy + 4, wholeNumber);
  double alpha = ctx->alpha();
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      double sw = sx[col + 1] - sx[col], sh = sy[row + 1] - sy[row];
      double dw = dx[col + 1] - dx[col], dh = dy[row + 1] - dy[row];
      if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) continue;
      cairo_filter_t pieceFilter = filter;
      if (square) {
        // `kx` and `ky` are device pixels per source pixel for this piece.
        const double kx = device.xx * dw / sw, ky = device.yy * dh / sh;
        const double startX = device.xx * dx[col] + device.x0,
                     startY = device.yy * dy[row] + device.y0;
        // One way across, sampling with no filter gives what the filter gives where the
        // piece lies on whole device pixels at its size (each sample at a source pixel's
        // centre), or where it is stretched, not shrunk, from pixels all alike that way.
        auto exact = [&](double k, double start, bool across) {
          return (std::fabs(k - 1) < 1e-9 && wholeNumber(start)) ||
                 (k >= 1 &&
                  uniformPixels(surface, int(sx[col]), int(sy[row]), int(sw), int(sh), across));
        };
        if (exact(kx, startX, true) && exact(ky, startY, false)) pieceFilter = CAIRO_FILTER_NEAREST;
      }
      cairo_surface_t* piece =
          cairo_surface_create_for_rectangle(surface, sx[col], sy[row], sw, sh);
      cairo_pattern_t* p = cairo_pattern_create_for_surface(piece);
      // Padding repeats the piece's edge pixels where the filter samples past its border, instead
      // of fading to transparent.
      cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
      cairo_pattern_set_filter(p, pieceFilter);
      cairo_matrix_t m;
      // Maps user space to piece pixels: the translation applies first, so user x at `dx[col]`
      // samples piece x 0, then the scale turns `dw` points into `sw` pixels.
      cairo_matrix_init_scale(&m, sw / dw, sh / dh);
      cairo_matrix_translate(&m, -dx[col], -dy[row]);
      cairo_pattern_set_matrix(p, &m);
      cairo_save(cr);
      cairo_rectangle(cr, dx[col], dy[row], dw, dh);
      // Clipped to the piece's own rectangle so that the padding paints nothing outside it.
      cairo_clip(cr);
      if (image->isMask()) {
        // The fill colour set by beginCairoDrawing paints through the mask.
        cairo_mask(cr, p);
      } else {
        cairo_set_source(cr, p);
        cairo_paint_with_alpha(cr, alpha);
      }
      cairo_restore(cr);
      cairo_pattern_destroy(p);
      cairo_surface_destroy(piece);
    }
  }
  ctx->endCairoDrawing();
}

NS_CLASS_IMPLEMENTATION(CALayer) {}
