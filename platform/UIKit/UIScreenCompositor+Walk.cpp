// What the screen compositor records of the layers drawn in a frame, and the walk that records
// them in the order they are drawn.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "QuartzCore/CAGradientLayer.h"
#include "QuartzCore/CALayer.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIScreenCompositor+Composition.h"
#include "UIKit/UIStatusBar.h"
#include "UIKit/UIWindow.h"

namespace uicompositor {

Look::Look(const CALayer& l, const CAGradientLayer* gradientLayer)
    : bounds(l.bounds()),
      position(l.position()),
      anchor(l.anchorPoint()),
      zPosition(l.zPosition()),
      transform(l.transform()),
      sublayerTransform(l.sublayerTransform()),
      opacity(l.opacity()),
      masks(l.masksToBounds()),
      background(l.backgroundColor()),
      cornerRadius(l.cornerRadius()),
      borderWidth(l.borderWidth()),
      borderColor(l.borderColor()),
      shadowColor(l.shadowColor()),
      shadowOpacity(l.shadowOpacity()),
      shadowOffset(l.shadowOffset()),
      shadowRadius(l.shadowRadius()),
      contents(l.contents()),
      gravity(l.contentsGravity()),
      magnification(l.magnificationFilter()),
      minification(l.minificationFilter()),
      contentsScale(l.contentsScale()),
      contentsRect(l.contentsRect()),
      contentsCenter(l.contentsCenter()) {
  if (const CAGradientLayer* g = gradientLayer) {
    gradient = g->colors();
    locations = g->locations();
    start = g->startPoint();
    end = g->endPoint();
  }
}

bool Look::operator==(const Look& o) const {
  return !contents.owner_before(o.contents) && !o.contents.owner_before(contents) &&
         sameApartFromContents(o);
}

bool Look::sameApartFromContents(const Look& o) const {
  auto same = [](const CGColorRef& a, const CGColorRef& b) { return CGColor::equalToColor(a, b); };
  return bounds == o.bounds && position == o.position && anchor == o.anchor &&
         zPosition == o.zPosition && transform == o.transform &&
         sublayerTransform == o.sublayerTransform && opacity == o.opacity && masks == o.masks &&
         same(background, o.background) && cornerRadius == o.cornerRadius &&
         borderWidth == o.borderWidth && same(borderColor, o.borderColor) &&
         same(shadowColor, o.shadowColor) && shadowOpacity == o.shadowOpacity &&
         shadowOffset == o.shadowOffset && shadowRadius == o.shadowRadius && gravity == o.gravity &&
         magnification == o.magnification && minification == o.minification &&
         contentsScale == o.contentsScale && contentsRect == o.contentsRect &&
         contentsCenter == o.contentsCenter &&
         std::equal(gradient.begin(), gradient.end(), o.gradient.begin(), o.gradient.end(), same) &&
         locations == o.locations && start == o.start && end == o.end;
}

void Frame::index() {
  // Places a larger frame used hold on to nothing.
  records_.resize(size_);
  size_t capacity = 16;
  while (capacity < 2 * size_) capacity *= 2;
  slots_.assign(capacity, 0);
  for (size_t i = 0; i < size_; ++i)
    if (const CALayer* key = records_[i].key) {
      size_t slot = hash(key) & (capacity - 1);
      while (slots_[slot]) slot = (slot + 1) & (capacity - 1);
      slots_[slot] = uint32_t(i + 1);
    }
}

namespace {

// The box of a rectangle's corners, widened to whole pixels and one more for edges that are
// drawn smooth.
CGRect deviceBox(CGRect r, const CGAffineTransform& t) {
  CGRect b = CGRectApplyAffineTransform(r, t);
  if (CGRectIsNull(b) || !std::isfinite(b.origin.x) || !std::isfinite(b.origin.y) ||
      !std::isfinite(b.size.width) || !std::isfinite(b.size.height))
    return CGRectNull;
  double x0 = std::floor(b.origin.x) - 1, y0 = std::floor(b.origin.y) - 1;
  double x1 = std::ceil(CGRectGetMaxX(b)) + 1, y1 = std::ceil(CGRectGetMaxY(b)) + 1;
  return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}

CGRect unite(CGRect a, CGRect b) {
  if (CGRectIsNull(a) || CGRectIsEmpty(a)) return b;
  if (CGRectIsNull(b) || CGRectIsEmpty(b)) return a;
  return CGRectUnion(a, b);
}

// Where the layer's contents may land in its own space (they can pass its bounds unless a
// gravity fills them).
CGRect contentsBox(const CALayer& l) {
  CGRect b = l.bounds();
  const CGImageRef& c = l.contents();
  if (!c) return b;
  CGFloat scale = l.contentsPixelScale();
  CGFloat cw = CGFloat(c->width()) * l.contentsRect().size.width / scale;
  CGFloat ch = CGFloat(c->height()) * l.contentsRect().size.height / scale;
  // Centred on the bounds, as large as the contents either way: covers every gravity's place.
  CGFloat w = std::max(b.size.width, cw), h = std::max(b.size.height, ch);
  return unite(b, CGRectMake(b.origin.x - (w - b.size.width), b.origin.y - (h - b.size.height),
                             b.size.width + 2 * (w - b.size.width),
                             b.size.height + 2 * (h - b.size.height)));
}

// The exact device rectangle of r under an axis-aligned transform; null otherwise.
CGRect exactDeviceRect(CGRect r, const CGAffineTransform& t) {
  return isAxisAligned(t) ? CGRectApplyAffineTransform(r, t) : CGRectNull;
}

// Whether the layer paints anything of its own (a colour, a picture, a border, a shadow).
bool paintsItself(const CALayer& l, bool shadow, bool gradient) {
  const CGColorRef& background = l.backgroundColor();
  const CGColorRef& border = l.borderColor();
  return shadow || (background && background->alpha() > 0) || l.contents() || gradient ||
         (l.borderWidth() > 0 && (!border || border->alpha() > 0));
}

// Walks what renderLayer draws, in its order, letting due drawing passes run first.
class Walker {
 public:
  // `levels`: lists kept from frame to frame for the walk's own use.
  Walker(Frame& frame, CGFloat scale, std::deque<WalkLevel>& levels)
      : frame_(frame), scale_(scale), levels_(levels) {}

  struct Under {
    CGAffineTransform toDevice;
    CGRect clip;
    CGRect exactClip;
    bool straight;
  };

  // The area the layer and its sublayers cover; null when nothing is drawn.
  CGRect walk(const std::shared_ptr<CALayer>& layer, const Under& under, const CALayer* parent) {
    if (layer->isHidden() || layer->opacity() <= 0) return CGRectNull;
    const CALayer& l = *layer;
    const size_t order = next_++;
    CGAffineTransform toDevice = CGAffineTransformConcat(l.transformToSuperlayer(), under.toDevice);
    // Its picture shows only within its clip: one outside the window (a pull-down header above
    // a list) is drawn in the frame it comes into view, which finds its look changed.
    const CGRect clip = CGRectIsNull(under.exactClip) ? under.clip : under.exactClip;
    if (layer->displayDue() &&
        CGRectIntersectsRect(CGRectApplyAffineTransform(l.bounds(), toDevice), clip))
      layer->displayIfNeeded();
    const CGRect contents = contentsBox(l);
    CGRect own = deviceBox(contents, toDevice);
    CGRect exactBox = exactDeviceRect(l.bounds(), toDevice);
    CGRect inner = under.clip, exactInner = under.exactClip;
    if (l.masksToBounds()) {
      inner = CGRectIntersection(inner, deviceBox(l.bounds(), toDevice));
      exactInner = l.cornerRadius() > 0 ? CGRectNull : CGRectIntersection(exactInner, exactBox);
    }
    CGRect area = CGRectIntersection(own, inner);
    const CGColorRef& shadowColor = l.shadowColor();
    bool shadow = l.shadowOpacity() > 0 && (!shadowColor || shadowColor->alpha() > 0);
    bool straight = under.straight && l.opacity() >= 1 && !shadow;
    const auto* gradient = dynamic_cast<const CAGradientLayer*>(&l);
    CGRect paints = paintsItself(l, shadow, gradient) ? area : CGRectNull;

    const auto& sublayers = l.sublayers();
    if (!sublayers.empty()) {
      CGAffineTransform childBase = toDevice;
      CATransform3D st = l.sublayerTransform();
      if (!CATransform3DIsIdentity(st)) {
        CGRect b = l.bounds();
        CGPoint c{b.origin.x + l.anchorPoint().x * b.size.width,
                  b.origin.y + l.anchorPoint().y * b.size.height};
        childBase = CGAffineTransformConcat(CGAffineTransformMakeTranslation(c.x, c.y), childBase);
        childBase = CGAffineTransformConcat(CATransform3DGetAffineTransform(st), childBase);
        childBase =
            CGAffineTransformConcat(CGAffineTransformMakeTranslation(-c.x, -c.y), childBase);
      }
      // Each depth has its own lists, filled again for every layer at that depth.
      if (depth_ == levels_.size()) levels_.emplace_back();
      WalkLevel& level = levels_[depth_++];
      auto& ordered = level.ordered;
      ordered.assign(sublayers.begin(), sublayers.end());  // a drawing pass may change the tree
      auto byDepth = [](const auto& x, const auto& y) { return x->zPosition() < y->zPosition(); };
      // Nearly always at one depth: sorting them again would only cost.
      if (!std::is_sorted(ordered.begin(), ordered.end(), byDepth))
        std::stable_sort(ordered.begin(), ordered.end(), byDepth);
      const Under children{childBase, inner, exactInner, straight};
      level.drawn.clear();
      for (const auto& s : ordered) area = unite(area, walkAmong(s, children, &l, level.drawn));
      placeAmongSiblings(level.drawn);
      ordered.clear();
      --depth_;
    }

    if (shadow && !CGRectIsNull(area) && !l.masksToBounds()) {
      // As CGContext blurs: sigma = blur / 2 in device pixels, the plane widened by 3 sigma.
      double reach = std::ceil(3 * l.shadowRadius() * scale_ / 2) + 1 +
                     std::ceil(std::max(std::fabs(l.shadowOffset().width),
                                        std::fabs(l.shadowOffset().height)) *
                               scale_) +
                     1;
      area = CGRectIntersection(CGRectInset(area, -reach, -reach), under.clip);
      paints = area;
    }
    Record& r = frame_.at(order);
    r.key = &l;
    r.layer = layer;
    r.parent = parent;
    r.below.clear();
    r.toDevice = toDevice;
    r.clip = under.clip;
    r.look = Look(l, gradient);
    r.area = area;
    r.shadow = shadow;
    r.order = order;
    r.last = next_ - 1;
    r.paints = paints;
    r.exactBox = exactBox;
    r.exactClip = under.exactClip;
    r.picture = wholePixels(exactDeviceRect(contents, toDevice));
    r.straight = straight;
    r.steady = false;
    return area;
  }

  // A layer drawn among its siblings (or a window among the windows): walks it and notes it in
  // `drawn`, in drawing order.
  CGRect walkAmong(const std::shared_ptr<CALayer>& layer, const Under& under, const CALayer* parent,
                   std::vector<Drawn>& drawn) {
    const size_t order = next_;
    const CGRect a = walk(layer, under, parent);
    drawn.push_back({layer.get(), a, next_ > order ? order : kNotWalked});
    return a;
  }

  // The place in the drawing order the next thing drawn takes (the status bar's).
  size_t takeOrder() {
    frame_.skip(next_);
    return next_++;
  }

  // Tells each of a layer's sublayers (or the windows), in drawing order with their areas,
  // which of those before it its area meets.
  void placeAmongSiblings(const std::vector<Drawn>& drawn) {
    for (size_t i = 1; i < drawn.size(); ++i) {
      const CGRect a = drawn[i].area;
      if (CGRectIsNull(a) || CGRectIsEmpty(a) || drawn[i].order == kNotWalked) continue;
      Record& r = frame_.at(drawn[i].order);
      for (size_t j = 0; j < i; ++j)
        if (!CGRectIsNull(drawn[j].area) && CGRectIntersectsRect(drawn[j].area, a))
          r.below.push_back(drawn[j].layer);
    }
  }

 private:
  Frame& frame_;
  CGFloat scale_;
  size_t next_ = 0;
  // Lists for each depth of the walk, kept from layer to layer (a deque: a deeper level
  // added leaves those in use where they are).
  std::deque<WalkLevel>& levels_;
  size_t depth_ = 0;
};

}  // namespace

std::vector<std::shared_ptr<UIWindow>> stackFrom(const std::shared_ptr<UIWindow>& lowest) {
  std::vector<std::shared_ptr<UIWindow>> stack;
  auto windows = UIApplication::sharedApplication()->windows();
  auto it = std::find(windows.begin(), windows.end(), lowest);
  if (it == windows.end()) {
    stack.push_back(lowest);
  } else {
    stack.assign(it, windows.end());
  }
  return stack;
}

std::shared_ptr<UIWindow> lowestShown() {
  for (const auto& w : UIApplication::sharedApplication()->windows())
    if (!w->isHidden()) return w;
  return nullptr;
}

std::vector<UIPixelBox> boxesOf(const CGPixelRegion& region) {
  std::vector<UIPixelBox> boxes;
  boxes.reserve(size_t(region.count()));
  for (const cairo_rectangle_int_t& b : region) boxes.push_back(pixelBox(b));
  return boxes;
}

BarPlace walkWindows(const std::shared_ptr<UIWindow>& lowest, Frame& frame, CGFloat scale,
                     std::deque<WalkLevel>& levels, CGRect whole) {
  BarPlace bar;
  Walker walker(frame, scale, levels);
  const CGAffineTransform points = CGAffineTransformMakeScale(scale, scale);
  // The status bar lies over the windows below its level and under those at or above it.
  bool barPlaced = lowest->windowLevel() >= UIWindowLevelStatusBar;
  size_t index = 0;
  std::vector<Drawn> drawn;
  for (const auto& window : stackFrom(lowest)) {
    if (!barPlaced && window->windowLevel() >= UIWindowLevelStatusBar) {
      barPlaced = true;
      bar.index = index;
      bar.order = walker.takeOrder();
    }
    window->layoutIfNeeded();
    walker.walkAmong(window->layer(), {points, whole, whole, true}, nullptr, drawn);
    ++index;
  }
  walker.placeAmongSiblings(drawn);
  if (!barPlaced) {
    bar.index = index;
    bar.order = walker.takeOrder();
  }
  bar.look = UIStatusBar::look();
  return bar;
}

}  // namespace uicompositor
