#include "UIKit/UIScreenCompositor.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <unordered_map>

#include "CoreGraphics/CGBitmapContext.h"
#include "QuartzCore/CAGradientLayer.h"
#include "QuartzCore/CALayer.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIStatusBar.h"
#include "UIKit/UIWindow.h"

namespace {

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

  explicit Look(const CALayer& l)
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
    if (auto g = dynamic_cast<const CAGradientLayer*>(&l)) {
      gradient = g->colors();
      locations = g->locations();
      start = g->startPoint();
      end = g->endPoint();
    }
  }

  bool operator==(const Look& o) const {
    auto same = [](const CGColorRef& a, const CGColorRef& b) {
      return CGColor::equalToColor(a, b);
    };
    return bounds == o.bounds && position == o.position && anchor == o.anchor &&
           zPosition == o.zPosition && transform == o.transform &&
           sublayerTransform == o.sublayerTransform && opacity == o.opacity && masks == o.masks &&
           same(background, o.background) && cornerRadius == o.cornerRadius &&
           borderWidth == o.borderWidth && same(borderColor, o.borderColor) &&
           same(shadowColor, o.shadowColor) && shadowOpacity == o.shadowOpacity &&
           shadowOffset == o.shadowOffset && shadowRadius == o.shadowRadius &&
           !contents.owner_before(o.contents) && !o.contents.owner_before(contents) &&
           gravity == o.gravity && magnification == o.magnification &&
           minification == o.minification && contentsScale == o.contentsScale &&
           contentsRect == o.contentsRect && contentsCenter == o.contentsCenter &&
           std::equal(gradient.begin(), gradient.end(), o.gradient.begin(), o.gradient.end(),
                      same) &&
           locations == o.locations && start == o.start && end == o.end;
  }
};

// A drawn layer in one frame.
struct Record {
  std::weak_ptr<CALayer> layer;  // holds its address for the next frame's comparison
  const CALayer* parent = nullptr;
  size_t index = 0;  // its place in its parent's drawing order
  CGAffineTransform toDevice;
  CGRect clip;
  Look look;
  // The device box of what it and its sublayers may paint (a shadow's reach included).
  CGRect area;
  bool shadow = false;

  bool samePlaceAndLook(const Record& o) const {
    return parent == o.parent && index == o.index && toDevice == o.toDevice && clip == o.clip &&
           look == o.look;
  }
};

using Frame = std::unordered_map<const CALayer*, Record>;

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
  CGFloat scale = l.contentsScale() > 0 ? l.contentsScale() : 1;
  CGFloat cw = CGFloat(c->width()) * l.contentsRect().size.width / scale;
  CGFloat ch = CGFloat(c->height()) * l.contentsRect().size.height / scale;
  // Centred on the bounds, as large as the contents either way: covers every gravity's place.
  CGFloat w = std::max(b.size.width, cw), h = std::max(b.size.height, ch);
  return unite(b, CGRectMake(b.origin.x - (w - b.size.width), b.origin.y - (h - b.size.height),
                             b.size.width + 2 * (w - b.size.width),
                             b.size.height + 2 * (h - b.size.height)));
}

// Walks what renderLayer draws, in its order, letting due drawing passes run first.
class Walker {
 public:
  Walker(Frame& frame, CGFloat scale) : frame_(frame), scale_(scale) {}

  // The area the layer and its sublayers cover; null when nothing is drawn.
  CGRect walk(const std::shared_ptr<CALayer>& layer, const CGAffineTransform& parentToDevice,
              CGRect clip, const CALayer* parent, size_t index) {
    if (layer->isHidden() || layer->opacity() <= 0) return CGRectNull;
    layer->displayIfNeeded();
    const CALayer& l = *layer;
    CGAffineTransform toDevice = CGAffineTransformConcat(l.transformToSuperlayer(), parentToDevice);
    CGRect own = deviceBox(contentsBox(l), toDevice);
    CGRect inner = clip;
    if (l.masksToBounds()) inner = CGRectIntersection(inner, deviceBox(l.bounds(), toDevice));
    CGRect area = CGRectIntersection(own, inner);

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
      auto ordered = sublayers;  // a drawing pass may change the tree
      std::stable_sort(ordered.begin(), ordered.end(), [](const auto& x, const auto& y) {
        return x->zPosition() < y->zPosition();
      });
      size_t i = 0;
      for (const auto& s : ordered) area = unite(area, walk(s, childBase, inner, &l, i++));
    }

    const CGColorRef& shadowColor = l.shadowColor();
    bool shadow = l.shadowOpacity() > 0 && (!shadowColor || shadowColor->alpha() > 0);
    if (shadow && !CGRectIsNull(area) && !l.masksToBounds()) {
      // As CGContext blurs: sigma = blur / 2 in device pixels, the plane widened by 3 sigma.
      double reach = std::ceil(3 * l.shadowRadius() * scale_ / 2) + 1 +
                     std::ceil(std::max(std::fabs(l.shadowOffset().width),
                                        std::fabs(l.shadowOffset().height)) *
                               scale_) +
                     1;
      area = CGRectIntersection(CGRectInset(area, -reach, -reach), clip);
    }
    Record r{layer, parent, index, toDevice, clip, Look(l), area, shadow};
    frame_.insert_or_assign(&l, std::move(r));
    return area;
  }

 private:
  Frame& frame_;
  CGFloat scale_;
};

// The windows drawn: `lowest` and those above it.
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

}  // namespace

void UIComposeWindows(const std::shared_ptr<UIWindow>& lowest, const CGContextRef& ctx) {
  CGRect bounds = UIScreen::mainScreen()->bounds();
  ctx->setGrayFillColor(0, 1);
  ctx->fillRect(bounds);
  // The status bar lies over the windows below its level and under those at or above it.
  bool statusBarDrawn = lowest->windowLevel() >= UIWindowLevelStatusBar;
  for (const auto& window : stackFrom(lowest)) {
    if (!statusBarDrawn && window->windowLevel() >= UIWindowLevelStatusBar) {
      UIStatusBar::drawInContext(ctx);
      statusBarDrawn = true;
    }
    window->layoutIfNeeded();
    window->layer()->renderInContext(ctx);
  }
  if (!statusBarDrawn) UIStatusBar::drawInContext(ctx);
}

struct UIScreenCompositor::State {
  Frame last;
  std::optional<UIStatusBar::Look> lastBar;
  size_t lastBarIndex = 0;
  bool valid = false;
};

UIScreenCompositor::UIScreenCompositor() : state_(std::make_unique<State>()) {}

UIScreenCompositor::~UIScreenCompositor() = default;

void UIScreenCompositor::invalidate() {
  state_->valid = false;
}

std::vector<UIPixelBox> UIScreenCompositor::compose(const UIScreenPixels& pixels) {
  auto screen = UIScreen::mainScreen();
  CGRect bounds = screen->bounds();
  CGFloat scale = screen->scale();
  int width = int(std::ceil(bounds.size.width * scale));
  int height = int(std::ceil(bounds.size.height * scale));
  if (!pixels.data || pixels.width != width || pixels.height != height || width <= 0 || height <= 0)
    return {};
  const CGRect whole = CGRectMake(0, 0, width, height);

  // Due layouts and drawing passes, then where each drawn layer lands and how it looks.
  auto lowest = lowestShown();
  Frame now;
  std::optional<UIStatusBar::Look> bar;
  size_t barIndex = 0;
  if (lowest) {
    Walker walker(now, scale);
    auto stack = stackFrom(lowest);
    bool barPlaced = lowest->windowLevel() >= UIWindowLevelStatusBar;
    size_t index = 0;
    const CGAffineTransform points = CGAffineTransformMakeScale(scale, scale);
    for (const auto& window : stack) {
      if (!barPlaced && window->windowLevel() >= UIWindowLevelStatusBar) {
        barPlaced = true;
        barIndex = index++;
      }
      window->layoutIfNeeded();
      walker.walk(window->layer(), points, whole, nullptr, index++);
    }
    if (!barPlaced) barIndex = index;
    bar = UIStatusBar::look();
  }

  // What changed: the boxes of layers that came, went or changed, before and now.
  cairo_region_t* damage = cairo_region_create();
  auto add = [&](CGRect r) {
    r = CGRectIntersection(r, whole);
    if (CGRectIsNull(r) || CGRectIsEmpty(r)) return;
    cairo_rectangle_int_t box{int(r.origin.x), int(r.origin.y), int(r.size.width),
                              int(r.size.height)};
    cairo_region_union_rectangle(damage, &box);
  };
  State& s = *state_;
  if (!s.valid) {
    add(whole);
  } else {
    for (const auto& [key, r] : now) {
      auto it = s.last.find(key);
      if (it == s.last.end()) {
        add(r.area);
      } else if (!r.samePlaceAndLook(it->second)) {
        add(r.area);
        add(it->second.area);
      }
    }
    for (const auto& [key, r] : s.last)
      if (!now.count(key)) add(r.area);
    if (bar != s.lastBar || (bar && barIndex != s.lastBarIndex)) {
      if (bar) add(deviceBox(bar->frame, CGAffineTransformMakeScale(scale, scale)));
      if (s.lastBar) add(deviceBox(s.lastBar->frame, CGAffineTransformMakeScale(scale, scale)));
    }
    // A shadow is blurred from all its group draws: repainting part of its reach repaints it
    // whole (which may reach further shadows).
    for (bool grew = true; grew;) {
      grew = false;
      for (const auto& [key, r] : now) {
        if (!r.shadow || CGRectIsNull(r.area) || CGRectIsEmpty(r.area)) continue;
        cairo_rectangle_int_t box{int(r.area.origin.x), int(r.area.origin.y),
                                  int(r.area.size.width), int(r.area.size.height)};
        if (cairo_region_contains_rectangle(damage, &box) == CAIRO_REGION_OVERLAP_PART) {
          cairo_region_union_rectangle(damage, &box);
          grew = true;
        }
      }
    }
  }
  s.last = std::move(now);
  s.lastBar = std::move(bar);
  s.lastBarIndex = barIndex;
  s.valid = true;

  std::vector<UIPixelBox> boxes;
  int count = cairo_region_num_rectangles(damage);
  for (int i = 0; i < count; ++i) {
    cairo_rectangle_int_t b;
    cairo_region_get_rectangle(damage, i, &b);
    boxes.push_back({b.x, b.y, b.width, b.height});
  }
  cairo_region_destroy(damage);
  if (boxes.empty()) return boxes;

  auto ctx = CGBitmapContext::create(pixels.data, size_t(width), size_t(height), 8,
                                     size_t(pixels.stride), CGColorSpace::createDeviceRGB(),
                                     kCGImageAlphaNoneSkipFirst | kCGBitmapByteOrder32Little);
  if (!ctx) {
    // Nothing painted: the next frame repaints from scratch.
    s.valid = false;
    return {};
  }
  ctx->setBaseCTM(CGAffineTransformMake(scale, 0, 0, -scale, 0, CGFloat(height)));
  std::vector<CGRect> clip;
  for (const auto& b : boxes)
    clip.push_back(CGRectMake(b.x / scale, b.y / scale, b.width / scale, b.height / scale));
  ctx->clipToRects(clip);
  if (lowest) {
    UIComposeWindows(lowest, ctx);
  } else {
    ctx->setGrayFillColor(0, 1);
    ctx->fillRect(bounds);
  }
  ctx->flush();
  return boxes;
}
