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

Look::Look(const CALayer& layer, const CAGradientLayer* gradientLayer)
    : bounds(layer.bounds()),
      position(layer.position()),
      anchor(layer.anchorPoint()),
      zPosition(layer.zPosition()),
      transform(layer.transform()),
      sublayerTransform(layer.sublayerTransform()),
      opacity(layer.opacity()),
      masks(layer.masksToBounds()),
      background(layer.backgroundColor()),
      cornerRadius(layer.cornerRadius()),
      borderWidth(layer.borderWidth()),
      borderColor(layer.borderColor()),
      shadowColor(layer.shadowColor()),
      shadowOpacity(layer.shadowOpacity()),
      shadowOffset(layer.shadowOffset()),
      shadowRadius(layer.shadowRadius()),
      contents(layer.contents()),
      gravity(layer.contentsGravity()),
      magnification(layer.magnificationFilter()),
      minification(layer.minificationFilter()),
      contentsScale(layer.contentsScale()),
      contentsRect(layer.contentsRect()),
      contentsCenter(layer.contentsCenter()) {
  if (gradientLayer) {
    gradient = gradientLayer->colors();
    locations = gradientLayer->locations();
    start = gradientLayer->startPoint();
    end = gradientLayer->endPoint();
  }
}

bool Look::operator==(const Look& other) const {
  return !contents.owner_before(other.contents) && !other.contents.owner_before(contents) &&
         sameApartFromContents(other);
}

bool Look::sameApartFromContents(const Look& other) const {
  auto same = [](const CGColorRef& one, const CGColorRef& another) {
    return CGColor::equalToColor(one, another);
  };
  return bounds == other.bounds && position == other.position && anchor == other.anchor &&
         zPosition == other.zPosition && transform == other.transform &&
         sublayerTransform == other.sublayerTransform && opacity == other.opacity &&
         masks == other.masks && same(background, other.background) &&
         cornerRadius == other.cornerRadius && borderWidth == other.borderWidth &&
         same(borderColor, other.borderColor) && same(shadowColor, other.shadowColor) &&
         shadowOpacity == other.shadowOpacity && shadowOffset == other.shadowOffset &&
         shadowRadius == other.shadowRadius && gravity == other.gravity &&
         magnification == other.magnification && minification == other.minification &&
         contentsScale == other.contentsScale && contentsRect == other.contentsRect &&
         contentsCenter == other.contentsCenter &&
         std::equal(gradient.begin(), gradient.end(), other.gradient.begin(), other.gradient.end(),
                    same) &&
         locations == other.locations && start == other.start && end == other.end;
}

void Frame::index() {
  // Places a larger frame used hold on to nothing.
  records_.resize(size_);
  size_t capacity = 16;
  while (capacity < 2 * size_) capacity *= 2;
  slots_.assign(capacity, 0);
  for (size_t place = 0; place < size_; ++place)
    if (const CALayer* key = records_[place].key) {
      size_t slot = hash(key) & (capacity - 1);
      while (slots_[slot]) slot = (slot + 1) & (capacity - 1);
      slots_[slot] = uint32_t(place + 1);
    }
}

namespace {

// The box of a rectangle's corners, widened to whole pixels and one more for edges that are
// drawn smooth.
CGRect deviceBox(CGRect rect, const CGAffineTransform& toDevice) {
  CGRect onDevice = CGRectApplyAffineTransform(rect, toDevice);
  if (CGRectIsNull(onDevice) || !std::isfinite(onDevice.origin.x) ||
      !std::isfinite(onDevice.origin.y) || !std::isfinite(onDevice.size.width) ||
      !std::isfinite(onDevice.size.height))
    return CGRectNull;
  double left = std::floor(onDevice.origin.x) - 1, top = std::floor(onDevice.origin.y) - 1;
  double right = std::ceil(CGRectGetMaxX(onDevice)) + 1;
  double bottom = std::ceil(CGRectGetMaxY(onDevice)) + 1;
  return CGRectMake(left, top, right - left, bottom - top);
}

CGRect unite(CGRect one, CGRect other) {
  if (CGRectIsNull(one) || CGRectIsEmpty(one)) return other;
  if (CGRectIsNull(other) || CGRectIsEmpty(other)) return one;
  return CGRectUnion(one, other);
}

// Where the layer's contents may land in its own space (they can pass its bounds unless a
// gravity fills them).
CGRect contentsBox(const CALayer& layer) {
  const CGRect bounds = layer.bounds();
  const CGImageRef& contents = layer.contents();
  if (!contents) return bounds;
  const CGFloat scale = layer.contentsPixelScale();
  const CGFloat contentsWidth =
      CGFloat(contents->width()) * layer.contentsRect().size.width / scale;
  const CGFloat contentsHeight =
      CGFloat(contents->height()) * layer.contentsRect().size.height / scale;
  // Centred on the bounds, as large as the contents either way: covers every gravity's place.
  const CGFloat width = std::max(bounds.size.width, contentsWidth);
  const CGFloat height = std::max(bounds.size.height, contentsHeight);
  return unite(bounds, CGRectMake(bounds.origin.x - (width - bounds.size.width),
                                  bounds.origin.y - (height - bounds.size.height),
                                  bounds.size.width + 2 * (width - bounds.size.width),
                                  bounds.size.height + 2 * (height - bounds.size.height)));
}

// The exact device rectangle of `rect` under an axis-aligned transform; null otherwise.
CGRect exactDeviceRect(CGRect rect, const CGAffineTransform& toDevice) {
  return isAxisAligned(toDevice) ? CGRectApplyAffineTransform(rect, toDevice) : CGRectNull;
}

// Whether the layer paints anything of its own (a colour, a picture, a border, a shadow).
bool paintsItself(const CALayer& layer, bool shadow, bool gradient) {
  const CGColorRef& background = layer.backgroundColor();
  const CGColorRef& border = layer.borderColor();
  return shadow || (background && background->alpha() > 0) || layer.contents() || gradient ||
         (layer.borderWidth() > 0 && (!border || border->alpha() > 0));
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
    const CALayer& drawn = *layer;
    const size_t order = next_++;
    CGAffineTransform toDevice =
        CGAffineTransformConcat(drawn.transformToSuperlayer(), under.toDevice);
    // Its picture shows only within its clip: one outside the window (a pull-down header above
    // a list) is drawn in the frame it comes into view, which finds its look changed.
    const CGRect clip = CGRectIsNull(under.exactClip) ? under.clip : under.exactClip;
    if (layer->displayDue() &&
        CGRectIntersectsRect(CGRectApplyAffineTransform(drawn.bounds(), toDevice), clip))
      layer->displayIfNeeded();
    const CGRect contents = contentsBox(drawn);
    CGRect own = deviceBox(contents, toDevice);
    CGRect exactBox = exactDeviceRect(drawn.bounds(), toDevice);
    CGRect inner = under.clip, exactInner = under.exactClip;
    if (drawn.masksToBounds()) {
      inner = CGRectIntersection(inner, deviceBox(drawn.bounds(), toDevice));
      exactInner = drawn.cornerRadius() > 0 ? CGRectNull : CGRectIntersection(exactInner, exactBox);
    }
    CGRect area = CGRectIntersection(own, inner);
    const CGColorRef& shadowColor = drawn.shadowColor();
    bool shadow = drawn.shadowOpacity() > 0 && (!shadowColor || shadowColor->alpha() > 0);
    bool straight = under.straight && drawn.opacity() >= 1 && !shadow;
    const auto* gradient = dynamic_cast<const CAGradientLayer*>(&drawn);
    CGRect paints = paintsItself(drawn, shadow, gradient) ? area : CGRectNull;

    const auto& sublayers = drawn.sublayers();
    if (!sublayers.empty()) {
      CGAffineTransform childBase = toDevice;
      CATransform3D sublayerTransform = drawn.sublayerTransform();
      if (!CATransform3DIsIdentity(sublayerTransform)) {
        const CGRect bounds = drawn.bounds();
        const CGPoint anchor{bounds.origin.x + drawn.anchorPoint().x * bounds.size.width,
                             bounds.origin.y + drawn.anchorPoint().y * bounds.size.height};
        childBase = CGAffineTransformConcat(CGAffineTransformMakeTranslation(anchor.x, anchor.y),
                                            childBase);
        childBase =
            CGAffineTransformConcat(CATransform3DGetAffineTransform(sublayerTransform), childBase);
        childBase = CGAffineTransformConcat(CGAffineTransformMakeTranslation(-anchor.x, -anchor.y),
                                            childBase);
      }
      // Each depth has its own lists, filled again for every layer at that depth.
      if (depth_ == levels_.size()) levels_.emplace_back();
      WalkLevel& level = levels_[depth_++];
      auto& ordered = level.ordered;
      ordered.assign(sublayers.begin(), sublayers.end());  // a drawing pass may change the tree
      auto byDepth = [](const auto& one, const auto& other) {
        return one->zPosition() < other->zPosition();
      };
      // Nearly always at one depth: sorting them again would only cost.
      if (!std::is_sorted(ordered.begin(), ordered.end(), byDepth))
        std::stable_sort(ordered.begin(), ordered.end(), byDepth);
      const Under children{childBase, inner, exactInner, straight};
      level.drawn.clear();
      for (const auto& sublayer : ordered)
        area = unite(area, walkAmong(sublayer, children, &drawn, level.drawn));
      placeAmongSiblings(level.drawn);
      ordered.clear();
      --depth_;
    }

    if (shadow && !CGRectIsNull(area) && !drawn.masksToBounds()) {
      // As CGContext blurs: sigma = blur / 2 in device pixels, the plane widened by 3 sigma.
      double reach = std::ceil(3 * drawn.shadowRadius() * scale_ / 2) + 1 +
                     std::ceil(std::max(std::fabs(drawn.shadowOffset().width),
                                        std::fabs(drawn.shadowOffset().height)) *
                               scale_) +
                     1;
      area = CGRectIntersection(CGRectInset(area, -reach, -reach), under.clip);
      paints = area;
    }
    Record& record = frame_.at(order);
    record.key = &drawn;
    record.layer = layer;
    record.parent = parent;
    record.below.clear();
    record.toDevice = toDevice;
    record.clip = under.clip;
    record.look = Look(drawn, gradient);
    record.area = area;
    record.shadow = shadow;
    record.order = order;
    record.treeEnd = next_ - 1;
    record.paints = paints;
    record.exactBox = exactBox;
    record.exactClip = under.exactClip;
    record.picture = wholePixels(exactDeviceRect(contents, toDevice));
    record.straight = straight;
    record.steady = false;
    return area;
  }

  // A layer drawn among its siblings (or a window among the windows): walks it and notes it in
  // `drawn`, in drawing order.
  CGRect walkAmong(const std::shared_ptr<CALayer>& layer, const Under& under, const CALayer* parent,
                   std::vector<Drawn>& drawn) {
    const size_t order = next_;
    const CGRect area = walk(layer, under, parent);
    drawn.push_back({layer.get(), area, next_ > order ? order : kNotWalked});
    return area;
  }

  // The place in the drawing order the next thing drawn takes (the status bar's).
  size_t takeOrder() {
    frame_.skip(next_);
    return next_++;
  }

  // Tells each of a layer's sublayers (or the windows), in drawing order with their areas,
  // which of those before it its area meets.
  void placeAmongSiblings(const std::vector<Drawn>& drawn) {
    for (size_t place = 1; place < drawn.size(); ++place) {
      const CGRect area = drawn[place].area;
      if (CGRectIsNull(area) || CGRectIsEmpty(area) || drawn[place].order == kNotWalked) continue;
      Record& record = frame_.at(drawn[place].order);
      for (size_t before = 0; before < place; ++before)
        if (!CGRectIsNull(drawn[before].area) && CGRectIntersectsRect(drawn[before].area, area))
          record.below.push_back(drawn[before].layer);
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
  for (const auto& window : UIApplication::sharedApplication()->windows())
    if (!window->isHidden()) return window;
  return nullptr;
}

std::vector<UIPixelBox> boxesOf(const CGPixelRegion& region) {
  std::vector<UIPixelBox> boxes;
  boxes.reserve(size_t(region.count()));
  for (const cairo_rectangle_int_t& box : region) boxes.push_back(pixelBox(box));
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
