#include "UIKit/UIScreenCompositor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

  Look() = default;
  // `gradientLayer`: the layer as a gradient layer, when it is one.
  Look(const CALayer& l, const CAGradientLayer* gradientLayer)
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

  bool operator==(const Look& o) const {
    return !contents.owner_before(o.contents) && !o.contents.owner_before(contents) &&
           sameApartFromContents(o);
  }
  bool sameApartFromContents(const Look& o) const {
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
  // Its place in the frame's drawing order, and that of its last sublayer (itself without).
  size_t order = 0, last = 0;
  // What it paints itself (nothing: null), its bounds on the device exactly (null when turned
  // or sheared), the exact clip its superlayers give it (null when not known exactly), and
  // whether it and every superlayer are drawn straight, not as a group (opaque, no shadow).
  CGRect paints = CGRectNull;
  CGRect exactBox = CGRectNull;
  CGRect exactClip = CGRectNull;
  // The whole pixels its contents may touch (null when turned or sheared).
  CGRect picture = CGRectNull;
  bool straight = true;
  // Kept its place and look since the last frame (apart from its order among its siblings).
  bool steady = false;

  // The same place and look, whatever its order among its siblings.
  bool samePlace(const Record& o) const {
    return parent == o.parent && toDevice == o.toDevice && clip == o.clip && look == o.look;
  }
  bool contains(const Record& r) const { return r.order > order && r.order <= last; }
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
  void index() {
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
  Record* find(const CALayer* key) {
    if (slots_.empty() || !key) return nullptr;
    const size_t mask = slots_.size() - 1;
    for (size_t slot = hash(key) & mask; slots_[slot]; slot = (slot + 1) & mask) {
      Record& r = records_[slots_[slot] - 1];
      if (r.key == key) return &r;
    }
    return nullptr;
  }
  const Record* find(const CALayer* key) const { return const_cast<Frame*>(this)->find(key); }
  bool contains(const CALayer* key) const { return find(key) != nullptr; }

  // The records in drawing order, empty places left out.
  template <typename R>
  class Iterator {
   public:
    Iterator(R* at, R* end) : at_(at), end_(end) { pass(); }
    R& operator*() const { return *at_; }
    Iterator& operator++() {
      ++at_;
      pass();
      return *this;
    }
    bool operator!=(const Iterator& o) const { return at_ != o.at_; }

   private:
    void pass() {
      while (at_ != end_ && !at_->key) ++at_;
    }
    R *at_, *end_;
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

bool isAxisAligned(const CGAffineTransform& t) {
  return t.b == 0 && t.c == 0 && t.a > 0 && t.d > 0;
}

// The exact device rectangle of r under an axis-aligned transform; null otherwise.
CGRect exactDeviceRect(CGRect r, const CGAffineTransform& t) {
  return isAxisAligned(t) ? CGRectApplyAffineTransform(r, t) : CGRectNull;
}

// The whole pixels a rectangle touches; null stays null.
CGRect wholePixels(CGRect r) {
  if (CGRectIsNull(r)) return r;
  const double x0 = std::floor(r.origin.x), y0 = std::floor(r.origin.y);
  return CGRectMake(x0, y0, std::ceil(CGRectGetMaxX(r)) - x0, std::ceil(CGRectGetMaxY(r)) - y0);
}

// Whether the layer paints anything of its own (a colour, a picture, a border, a shadow).
bool paintsItself(const CALayer& l, bool shadow, bool gradient) {
  const CGColorRef& background = l.backgroundColor();
  const CGColorRef& border = l.borderColor();
  return shadow || (background && background->alpha() > 0) || l.contents() || gradient ||
         (l.borderWidth() > 0 && (!border || border->alpha() > 0));
}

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

void UIMovePixels(const UIScreenPixels& pixels, const UIPixelMove& move) {
  const UIPixelBox& to = move.to;
  auto row = [&](int y) { return pixels.data + long(y) * pixels.stride + long(to.x) * 4; };
  const size_t bytes = size_t(to.width) * 4;
  // Rows are taken before they are written over: from the bottom up when moving down.
  if (move.dy > 0) {
    for (int j = to.height - 1; j >= 0; --j)
      std::memmove(row(to.y + j), row(to.y + j - move.dy) - move.dx * 4, bytes);
  } else {
    for (int j = 0; j < to.height; ++j)
      std::memmove(row(to.y + j), row(to.y + j - move.dy) - move.dx * 4, bytes);
  }
}

CGFloat UIScreenPixelsAPoint(int width, int height) {
  auto screen = UIScreen::mainScreen();
  const CGSize points = screen->bounds().size;
  auto fits = [&](CGFloat k) {
    return width > 0 && height > 0 && width == int(std::ceil(points.width * k)) &&
           height == int(std::ceil(points.height * k));
  };
  if (fits(screen->scale())) return screen->scale();
  for (CGFloat k = 1; k < screen->scale(); ++k)
    if (fits(k)) return k;
  return 0;
}

namespace {

// UIComposeWindows, over black or over what the context holds, with or without the status bar;
// `layOut`: the windows' due layouts run first (a compositor's frame ran them before its walk).
void composeWindows(const std::shared_ptr<UIWindow>& lowest, const CGContextRef& ctx,
                    const CALayer::RenderFilter& draws, bool overBlack, bool withBar,
                    bool layOut = true) {
  if (overBlack) {
    ctx->setGrayFillColor(0, 1);
    ctx->fillRect(UIScreen::mainScreen()->bounds());
  }
  // The status bar lies over the windows below its level and under those at or above it.
  bool statusBarDrawn = !withBar || lowest->windowLevel() >= UIWindowLevelStatusBar;
  for (const auto& window : stackFrom(lowest)) {
    if (!statusBarDrawn && window->windowLevel() >= UIWindowLevelStatusBar) {
      UIStatusBar::drawInContext(ctx);
      statusBarDrawn = true;
    }
    if (layOut) window->layoutIfNeeded();
    window->layer()->renderInContext(ctx, draws);
  }
  if (!statusBarDrawn) UIStatusBar::drawInContext(ctx);
}

}  // namespace

void UIComposeWindows(const std::shared_ptr<UIWindow>& lowest, const CGContextRef& ctx,
                      const CALayer::RenderFilter& draws) {
  composeWindows(lowest, ctx, draws, true, true);
}

namespace {

constexpr size_t kNotDrawn = SIZE_MAX;

// How the last backdrop tile asked about repeats, from its pixels (a scrolling list's backdrop
// is asked about every frame).
struct TileSteps {
  std::weak_ptr<const CGImage> tile;
  bool opaque = false;
  std::pair<int, int> own;  // the steps its own pixels repeat by, across and down
};

// A list kept apart from what lies over it (a title, buttons): the pixels of what is drawn up
// to its last sublayer (backdrop, list, rows) where the views over it paint, so that when it
// scrolls, the pixels those views left moved with the list are put back, and they are drawn
// once, over the list's pixels, rather than with everything under them, twice.
struct HeldList {
  std::weak_ptr<CALayer> list;
  CGRect box = CGRectNull;
  // Of the screen's size; holds the list's pixels under `over`.
  std::vector<uint8_t> under;
  cairo_region_t* over = nullptr;
  HeldList() = default;
  HeldList(const HeldList&) = delete;
  HeldList& operator=(const HeldList&) = delete;
  ~HeldList() {
    if (over) cairo_region_destroy(over);
  }
};
}  // namespace

struct UIScreenCompositor::State {
  CGFloat scale = 0;  // pixels a point
  Frame last;
  // The frame before the last, whose memory the next frame fills again; the walk's lists.
  Frame spare;
  std::deque<WalkLevel> levels;
  TileSteps tiles;
  std::optional<UIStatusBar::Look> lastBar;
  size_t lastBarIndex = 0;
  bool valid = false;
  std::optional<UIPixelMove> move;
  std::vector<UIPixelBox> painted;
  // A list kept apart from what lies over it, while there is one (above).
  std::optional<HeldList> held;
};

namespace {

bool isWhole(double v) {
  return std::fabs(v - std::round(v)) < 1e-6;
}

bool onWholePixels(CGRect r) {
  return !CGRectIsNull(r) && isWhole(r.origin.x) && isWhole(r.origin.y) && isWhole(r.size.width) &&
         isWhole(r.size.height);
}

bool within(CGRect inner, CGRect outer) {
  return !CGRectIsNull(inner) && !CGRectIsNull(outer) && CGRectContainsRect(outer, inner);
}

bool meets(CGRect a, CGRect b) {
  return !CGRectIsNull(a) && !CGRectIsNull(b) && !CGRectIsEmpty(CGRectIntersection(a, b));
}

// Whether every pixel of the picture is opaque.
bool isOpaqueImage(const CGImage& image) {
  cairo_surface_t* s = image.surface();
  if (!s || cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE) return false;
  cairo_format_t format = cairo_image_surface_get_format(s);
  if (format == CAIRO_FORMAT_RGB24) return true;
  if (format != CAIRO_FORMAT_ARGB32) return false;
  cairo_surface_flush(s);
  const uint8_t* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < cairo_image_surface_get_height(s); ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(data + long(y) * stride);
    for (int x = 0; x < cairo_image_surface_get_width(s); ++x)
      if ((row[x] >> 24) != 0xff) return false;
  }
  return true;
}

// The smallest steps, across and down, by which a picture's pixels repeat within it (each a
// divisor of its size; its size when they do not).  Large pictures are not searched.
std::pair<int, int> repeatsEvery(const CGImage& image) {
  cairo_surface_t* s = image.surface();
  const int w = int(image.width()), h = int(image.height());
  if (!s || cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE || w <= 0 || h <= 0 ||
      long(w) * h > 128 * 128)
    return {w, h};
  cairo_surface_flush(s);
  const uint8_t* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  auto pixel = [&](int x, int y) {
    return reinterpret_cast<const uint32_t*>(data + long(y) * stride)[x];
  };
  auto repeats = [&](int dx, int dy) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (pixel(x, y) != pixel((x + dx) % w, (y + dy) % h)) return false;
    return true;
  };
  int across = w, down = h;
  for (int p = 1; p < w; ++p)
    if (w % p == 0 && repeats(p, 0)) {
      across = p;
      break;
    }
  for (int p = 1; p < h; ++p)
    if (h % p == 0 && repeats(0, p)) {
      down = p;
      break;
    }
  return {across, down};
}

// The smallest step in whole device pixels by which a tile repeating every `own` of its
// `size` pixels repeats on the device at `scale` device pixels to one of its own; 0 when none.
int deviceStep(int own, int size, double scale) {
  for (int step = own; step > 0 && step <= size; step += own) {
    const double device = step * scale;
    if (size % step == 0 && isWhole(device) && device >= 1) return int(std::round(device));
  }
  return 0;
}

// A list scrolled since the last frame: a layer that clips to its bounds and differs from
// then only in its bounds' origin, by whole pixels, over a backdrop that repeats by that step
// (one colour, or a picture tiled in steps that divide it).  The pixels of its box are the
// last frame's moved by (dx, dy), but for the strip that comes into view and whatever of its
// sublayers changed otherwise: those are repainted.
struct Scroll {
  const Record* now = nullptr;
  const Record* last = nullptr;
  CGRect box;   // its bounds on the device, whole pixels
  CGRect kept;  // the part of the box that shows moved pixels
  int dx = 0, dy = 0;
};

// The step (in device pixels) by which the backdrop's look repeats across, and down; 0 when
// it is no plain backdrop.
std::pair<int, int> backdropStep(const Record& b, CGRect box, TileSteps& known) {
  const Look& look = b.look;
  const CGColorRef& fill = look.background;
  if (!b.straight || !fill || look.cornerRadius > 0 || look.borderWidth > 0 ||
      !look.contents.expired() || !look.gradient.empty() || !within(box, b.exactBox) ||
      !within(box, b.exactClip))
    return {0, 0};
  if (!fill->isPattern()) return fill->alpha() >= 1 ? std::pair{1, 1} : std::pair{0, 0};
  // A tile repeats at its size on the device, from a corner that stays where the layer is, or
  // at a smaller step its own pixels repeat by (a line every few rows).
  const auto& tile = fill->patternImage();
  if (!tile || fill->alpha() < 1 || fill->patternScale() <= 0) return {0, 0};
  if (known.tile.lock() != tile) {
    known.tile = tile;
    known.opaque = isOpaqueImage(*tile);
    known.own = known.opaque ? repeatsEvery(*tile) : std::pair{0, 0};
  }
  if (!known.opaque) return {0, 0};
  const auto [ownAcross, ownDown] = known.own;
  const int across = deviceStep(ownAcross, int(tile->width()), b.toDevice.a / fill->patternScale());
  const int down = deviceStep(ownDown, int(tile->height()), b.toDevice.d / fill->patternScale());
  return across && down ? std::pair{across, down} : std::pair{0, 0};
}

// Whether the layer of `r` (`o` in the last frame) is a list that scrolled, over what.
std::optional<Scroll> scrolled(const Record& r, const Record& o, const Frame& frame,
                               TileSteps& tiles, size_t barOrder, CGRect barBox, CGRect whole) {
  const Look& look = r.look;
  if (!look.masks || !r.straight || r.parent != o.parent || r.below != o.below ||
      !(r.clip == o.clip) || !(r.exactClip == o.exactClip) ||
      !(look.bounds.size == o.look.bounds.size) || look.bounds.origin == o.look.bounds.origin ||
      look.cornerRadius > 0 || look.borderWidth > 0 || !look.contents.expired() ||
      !look.gradient.empty())
    return std::nullopt;
  Look moved = o.look;
  moved.bounds.origin = look.bounds.origin;
  if (!(moved == look)) return std::nullopt;
  const CGAffineTransform &t = r.toDevice, &u = o.toDevice;
  if (!isAxisAligned(t) || t.a != u.a || t.b != u.b || t.c != u.c || t.d != u.d)
    return std::nullopt;
  // Moved by whole pixels, its sublayers stand where they stood against the pixels (off them
  // as much as before, as a list resting past its end by a fraction does): the pixels kept
  // are what a whole frame draws there.
  const double dx = t.tx - u.tx, dy = t.ty - u.ty;
  CGRect box = CGRectIntersection(r.exactBox, whole);
  if (!isWhole(dx) || !isWhole(dy) || !onWholePixels(box) || CGRectIsEmpty(box) ||
      !within(box, r.exactClip) || std::fabs(dx) >= box.size.width ||
      std::fabs(dy) >= box.size.height)
    return std::nullopt;
  Scroll scroll{&r,
                &o,
                box,
                CGRectIntersection(box, CGRectOffset(box, dx, dy)),
                int(std::round(dx)),
                int(std::round(dy))};
  // Its own colour, when it covers the box, is the backdrop; otherwise the nearest thing drawn
  // below it in its box must be (the status bar is no backdrop).
  const CGColorRef& fill = look.background;
  if (fill && !fill->isPattern() && fill->alpha() >= 1) return scroll;
  if (fill && fill->isPattern()) return std::nullopt;
  for (size_t i = r.order; i-- > 0;) {
    if (i == barOrder && meets(barBox, box)) return std::nullopt;
    const Record* below = frame.atOrder(i);
    if (!below || !meets(below->paints, box)) continue;
    auto [across, down] = backdropStep(*below, box, tiles);
    if (across == 0 || scroll.dx % across != 0 || scroll.dy % down != 0) return std::nullopt;
    return scroll;
  }
  return std::nullopt;
}

// The box of whole pixels a list kept apart fills (its bounds on the device, within its clip):
// it and its superlayers drawn straight and square, so that what lies over it can be drawn
// over its pixels alone; null otherwise.
CGRect heldBox(const Record& r, CGRect whole) {
  if (!r.look.masks || !r.straight || r.look.cornerRadius > 0 || !isAxisAligned(r.toDevice))
    return CGRectNull;
  CGRect box = CGRectIntersection(r.exactBox, whole);
  if (!onWholePixels(box) || CGRectIsEmpty(box) || !within(box, r.exactClip)) return CGRectNull;
  return box;
}

std::vector<UIPixelBox> boxesOf(cairo_region_t* region) {
  std::vector<UIPixelBox> boxes;
  const int count = cairo_region_num_rectangles(region);
  for (int i = 0; i < count; ++i) {
    cairo_rectangle_int_t b;
    cairo_region_get_rectangle(region, i, &b);
    boxes.push_back({b.x, b.y, b.width, b.height});
  }
  return boxes;
}

// The pixels the status bar paints: its frame's (it draws nothing outside it).
CGRect barPixels(CGRect frame, const CGAffineTransform& points) {
  return wholePixels(CGRectApplyAffineTransform(frame, points));
}

cairo_rectangle_int_t cairoBox(CGRect r) {
  return {int(r.origin.x), int(r.origin.y), int(r.size.width), int(r.size.height)};
}

}  // namespace

UIScreenCompositor::UIScreenCompositor() : state_(std::make_unique<State>()) {}

UIScreenCompositor::~UIScreenCompositor() = default;

void UIScreenCompositor::invalidate() {
  state_->valid = false;
}

const std::optional<UIPixelMove>& UIScreenCompositor::lastMove() const {
  return state_->move;
}

const std::vector<UIPixelBox>& UIScreenCompositor::lastPainted() const {
  return state_->painted;
}

std::vector<UIPixelBox> UIScreenCompositor::compose(const UIScreenPixels& pixels) {
  auto screen = UIScreen::mainScreen();
  CGRect bounds = screen->bounds();
  const CGFloat scale = UIScreenPixelsAPoint(pixels.width, pixels.height);
  if (!pixels.data || scale <= 0) return {};
  const int width = pixels.width, height = pixels.height;
  // Pixels of another density hold nothing this compositor kept.
  if (scale != state_->scale) state_->valid = false;
  state_->scale = scale;
  const CGRect whole = CGRectMake(0, 0, width, height);
  const CGAffineTransform points = CGAffineTransformMakeScale(scale, scale);
  state_->move.reset();
  state_->painted.clear();
  // The layers' own pictures are drawn at the pixels' density, not drawn finer and shrunk.
  CALayer::DrawingScaleLimit drawnAt(scale);

  // Due layouts and drawing passes, then where each drawn layer lands and how it looks.
  auto lowest = lowestShown();
  Frame now = std::move(state_->spare);
  now.reset();
  std::optional<UIStatusBar::Look> bar;
  // The status bar's place in the drawing order (none when it is not drawn).
  size_t barIndex = 0, barOrder = kNotDrawn;
  if (lowest) {
    Walker walker(now, scale, state_->levels);
    auto stack = stackFrom(lowest);
    bool barPlaced = lowest->windowLevel() >= UIWindowLevelStatusBar;
    size_t index = 0;
    std::vector<Drawn> drawn;
    for (const auto& window : stack) {
      if (!barPlaced && window->windowLevel() >= UIWindowLevelStatusBar) {
        barPlaced = true;
        barIndex = index;
        barOrder = walker.takeOrder();
      }
      window->layoutIfNeeded();
      walker.walkAmong(window->layer(), {points, whole, whole, true}, nullptr, drawn);
      ++index;
    }
    walker.placeAmongSiblings(drawn);
    if (!barPlaced) {
      barIndex = index;
      barOrder = walker.takeOrder();
    }
    bar = UIStatusBar::look();
  }
  now.index();

  // What changed: the boxes of layers that came, went or changed, before and now.
  cairo_region_t* damage = cairo_region_create();
  // Of that, where what is drawn up to a scrolled list's last sublayer may have changed (all
  // but what lies over the list, moved off by the move).
  cairo_region_t* changedBelow = cairo_region_create();
  auto add = [&](CGRect r, bool below = true) {
    r = CGRectIntersection(r, whole);
    if (CGRectIsNull(r) || CGRectIsEmpty(r)) return;
    cairo_rectangle_int_t box{int(r.origin.x), int(r.origin.y), int(r.size.width),
                              int(r.size.height)};
    cairo_region_union_rectangle(damage, &box);
    if (below) cairo_region_union_rectangle(changedBelow, &box);
  };
  State& s = *state_;
  std::optional<Scroll> scroll;
  if (!s.valid) {
    add(whole);
  } else {
    const CGRect barBox = bar ? barPixels(bar->frame, points) : CGRectNull;
    const CGRect lastBarBox = s.lastBar ? barPixels(s.lastBar->frame, points) : CGRectNull;
    // A list that scrolled: the largest, when there are several.
    for (const Record& r : now) {
      const Record* o = s.last.find(r.key);
      if (!o) continue;
      auto found = scrolled(r, *o, now, s.tiles, barOrder, barBox, whole);
      if (found && (!scroll || found->box.size.width * found->box.size.height >
                                   scroll->box.size.width * scroll->box.size.height))
        scroll = found;
    }
    // Where the move carries the last frame's pixels of an area.
    auto addMoved = [&](CGRect area, bool below = true) {
      if (!scroll) return;
      CGRect from = CGRectIntersection(area, CGRectOffset(scroll->kept, -scroll->dx, -scroll->dy));
      if (!CGRectIsNull(from)) add(CGRectOffset(from, scroll->dx, scroll->dy), below);
    };
    auto sameClipWhereKept = [&](CGRect a, CGRect b) {
      CGRect x = CGRectIntersection(a, scroll->kept), y = CGRectIntersection(b, scroll->kept);
      bool noX = CGRectIsNull(x) || CGRectIsEmpty(x), noY = CGRectIsNull(y) || CGRectIsEmpty(y);
      return noX ? noY : !noY && x == y;
    };
    if (scroll) {
      // The strip that comes into view.
      cairo_rectangle_int_t box{int(scroll->box.origin.x), int(scroll->box.origin.y),
                                int(scroll->box.size.width), int(scroll->box.size.height)};
      cairo_region_t* strip = cairo_region_create_rectangle(&box);
      if (!CGRectIsEmpty(scroll->kept)) {
        cairo_rectangle_int_t kept{int(scroll->kept.origin.x), int(scroll->kept.origin.y),
                                   int(scroll->kept.size.width), int(scroll->kept.size.height)};
        cairo_region_subtract_rectangle(strip, &kept);
      }
      cairo_region_union(damage, strip);
      cairo_region_union(changedBelow, strip);
      cairo_region_destroy(strip);
    }
    // The layers that kept their place and look, apart from their order among their siblings:
    // carried along by the move inside the list, else where they were.  Only among these does
    // a change of order need a repaint: a sibling that came, went or moved is repainted where
    // it was and is, which covers wherever it met another.
    if (scroll) now.find(scroll->now->key)->steady = true;
    for (Record& r : now) {
      const Record* last = s.last.find(r.key);
      if (!last || (scroll && &r == scroll->now)) continue;
      const Record& o = *last;
      const bool inside = scroll && scroll->now->contains(r);
      const bool wasInside = scroll && scroll->last->contains(o);
      bool kept;
      if (inside && wasInside) {
        // Carried along by the move: the same look, moved by it.
        CGAffineTransform moved = o.toDevice;
        moved.tx += scroll->dx;
        moved.ty += scroll->dy;
        // A picture that changed only where the list comes into view (a row's part drawn as
        // it comes) is painted with that strip.
        auto reachesKept = [&](CGRect picture, CGRect clip, CGFloat dx, CGFloat dy) {
          if (CGRectIsNull(picture)) return true;  // turned: not known
          if (!CGRectIsNull(clip)) picture = CGRectIntersection(picture, clip);
          return meets(CGRectOffset(picture, dx, dy), scroll->kept);
        };
        const bool sameLook =
            r.look == o.look || (!r.shadow && !reachesKept(r.picture, r.exactClip, 0, 0) &&
                                 !reachesKept(o.picture, o.exactClip, scroll->dx, scroll->dy) &&
                                 r.look.sameApartFromContents(o.look));
        kept = r.parent == o.parent && r.toDevice == moved && sameLook &&
               sameClipWhereKept(r.clip, CGRectOffset(o.clip, scroll->dx, scroll->dy));
      } else {
        kept = !inside && !wasInside && r.samePlace(o);
      }
      r.steady = kept;
    }
    auto steady = [&](const CALayer* x) {
      const Record* r = now.find(x);
      return r && r->steady;
    };
    // Whether the layer keeps its order among the steady siblings it meets now and met before
    // (where they begin or cease to meet, the move brings the meeting in or out of view: the
    // strip painted, or gone).
    auto sameOrder = [&](const Record& r, const Record& o) {
      auto metBefore = [&](const CALayer* x) {
        const Record* b = s.last.find(x);
        return b && meets(b->area, o.area);
      };
      auto meetsNow = [&](const CALayer* x) {
        const Record* b = now.find(x);
        return b && meets(b->area, r.area);
      };
      auto i = r.below.begin(), j = o.below.begin();
      for (;;) {
        while (i != r.below.end() && !(steady(*i) && metBefore(*i))) ++i;
        while (j != o.below.end() && !(steady(*j) && meetsNow(*j))) ++j;
        if (i == r.below.end() || j == o.below.end())
          return i == r.below.end() && j == o.below.end();
        if (*i++ != *j++) return false;
      }
    };
    for (const Record& r : now) {
      const Record* last = s.last.find(r.key);
      if (!last) {
        add(r.area);
        continue;
      }
      const Record& o = *last;
      if (scroll && &r == scroll->now) continue;
      const bool wasInside = scroll && scroll->last->contains(o);
      if (!r.steady || !sameOrder(r, o)) {
        add(r.area);
        // What a list held lay in its box: the move took it along.
        if (!wasInside) add(o.area);
        addMoved(o.area);
      } else if (scroll && r.order > scroll->now->last && meets(r.paints, scroll->box)) {
        // Drawn over the list: the move carried off what it paints, where it stays (its
        // sublayers see to their own).
        add(CGRectIntersection(r.paints, scroll->kept), false);
        addMoved(o.paints, false);
      }
    }
    for (const Record& o : s.last) {
      if (now.contains(o.key)) continue;
      if (!scroll || !scroll->last->contains(o)) add(o.area);
      addMoved(o.area);
    }
    if (bar != s.lastBar || (bar && barIndex != s.lastBarIndex)) {
      add(barBox);
      add(lastBarBox);
    }
    if (scroll && barOrder != kNotDrawn && barOrder > scroll->now->last &&
        meets(barBox, scroll->box)) {
      add(CGRectIntersection(barBox, scroll->kept), false);
      addMoved(lastBarBox, false);
    }
    // A shadow is blurred from all its group draws: repainting part of its reach repaints it
    // whole (which may reach further shadows).
    for (bool grew = true; grew;) {
      grew = false;
      for (const Record& r : now) {
        if (!r.shadow || CGRectIsNull(r.area) || CGRectIsEmpty(r.area)) continue;
        cairo_rectangle_int_t box{int(r.area.origin.x), int(r.area.origin.y),
                                  int(r.area.size.width), int(r.area.size.height)};
        for (cairo_region_t* region : {damage, changedBelow})
          if (cairo_region_contains_rectangle(region, &box) == CAIRO_REGION_OVERLAP_PART) {
            cairo_region_union_rectangle(region, &box);
            grew = true;
          }
      }
    }
  }
  // The frame before the last lends its memory to the next.
  s.spare = std::move(s.last);
  s.last = std::move(now);
  s.lastBar = std::move(bar);
  s.lastBarIndex = barIndex;
  const bool wasValid = s.valid;
  s.valid = true;

  // The list kept apart this frame: the one that scrolled, or the one kept last frame where
  // it still stands.  Another list scrolling, or this one moving otherwise, starts afresh.
  const Record* list = nullptr;
  CGRect listBox = CGRectNull;
  if (scroll) {
    list = scroll->now;
  } else if (s.held) {
    list = s.last.find(s.held->list.lock().get());
  }
  if (list) listBox = heldBox(*list, whole);
  if (CGRectIsNull(listBox)) list = nullptr;
  const size_t bytes = size_t(width) * size_t(height) * 4;
  bool fresh = list && (!wasValid || !s.held || s.held->list.lock() != list->layer.lock() ||
                        !(s.held->box == listBox) || s.held->under.size() != bytes);
  if (!list) s.held.reset();

  // What lies over the list paints these pixels of its box; the kept pixels under them are the
  // list's own.
  cairo_region_t* over = cairo_region_create();
  if (list) {
    const size_t listLast = list->last;
    for (const Record& r : s.last)
      if (r.order > listLast && meets(r.paints, listBox)) {
        cairo_rectangle_int_t p = cairoBox(CGRectIntersection(r.paints, listBox));
        cairo_region_union_rectangle(over, &p);
      }
    if (barOrder != kNotDrawn && barOrder > listLast && s.lastBar) {
      CGRect reach = CGRectIntersection(barPixels(s.lastBar->frame, points), listBox);
      if (!CGRectIsNull(reach) && !CGRectIsEmpty(reach)) {
        cairo_rectangle_int_t p = cairoBox(reach);
        cairo_region_union_rectangle(over, &p);
      }
    }
    // What is drawn both inside the box and outside it is drawn in two parts: a shadow (blurred
    // from all its group draws) or a picture off whole pixels would not come out as drawn
    // whole.  Such a frame is drawn from scratch, and the list kept afresh after.
    for (const Record& r : s.last) {
      if (&r == list || list->contains(r) || !meets(r.paints, listBox) || within(r.paints, listBox))
        continue;
      cairo_rectangle_int_t p = cairoBox(CGRectIntersection(r.paints, whole));
      if (!fresh && cairo_region_contains_rectangle(damage, &p) == CAIRO_REGION_OVERLAP_OUT)
        continue;
      const bool picture = !r.look.contents.expired() || !r.look.gradient.empty();
      if (r.shadow || (picture && !onWholePixels(r.exactBox))) {
        list = nullptr;
        fresh = false;
        s.held.reset();
        break;
      }
    }
    // The move carries what lies over the list: it is drawn again wherever it lies.
    if (list && !fresh && scroll && !CGRectIsEmpty(scroll->kept)) cairo_region_union(damage, over);
  }
  if (scroll && !CGRectIsEmpty(scroll->kept)) {
    s.move = UIPixelMove{{int(scroll->kept.origin.x), int(scroll->kept.origin.y),
                          int(scroll->kept.size.width), int(scroll->kept.size.height)},
                         scroll->dx,
                         scroll->dy};
    UIMovePixels(pixels, *s.move);
  }
  std::vector<UIPixelBox>& painted = s.painted;
  painted = boxesOf(damage);
  // What changed: what is painted and what moved.
  std::vector<UIPixelBox> boxes = painted;
  if (scroll && !CGRectIsEmpty(scroll->kept)) {
    cairo_region_t* changed = cairo_region_copy(damage);
    cairo_rectangle_int_t kept = cairoBox(scroll->kept);
    cairo_region_union_rectangle(changed, &kept);
    boxes = boxesOf(changed);
    cairo_region_destroy(changed);
  }
  if (painted.empty()) {
    if (fresh) s.held.reset();
    for (cairo_region_t* r : {damage, changedBelow, over}) cairo_region_destroy(r);
    return boxes;
  }

  // Draws what `draws` lets through into the boxes of `target`.
  bool failed = false;
  auto paintInto = [&](const UIScreenPixels& target, const std::vector<UIPixelBox>& into,
                       const CALayer::RenderFilter& draws, bool overBlack, bool withBar) {
    if (into.empty() || failed) return;
    auto ctx = CGBitmapContext::create(target.data, size_t(width), size_t(height), 8,
                                       size_t(target.stride), CGColorSpace::createDeviceRGB(),
                                       kCGImageAlphaNoneSkipFirst | kCGBitmapByteOrder32Little);
    if (!ctx) {
      failed = true;
      return;
    }
    ctx->setBaseCTM(CGAffineTransformMake(scale, 0, 0, -scale, 0, CGFloat(height)));
    std::vector<CGRect> clip;
    for (const auto& b : into)
      clip.push_back(CGRectMake(b.x / scale, b.y / scale, b.width / scale, b.height / scale));
    ctx->clipToRects(clip);
    if (lowest) {
      composeWindows(lowest, ctx, draws, overBlack, withBar, false);
    } else {
      ctx->setGrayFillColor(0, 1);
      ctx->fillRect(bounds);
    }
    ctx->flush();
  };
  auto meetsAny = [](CGRect area, const std::vector<UIPixelBox>& in) {
    return std::any_of(in.begin(), in.end(), [&](const UIPixelBox& b) {
      return meets(area, CGRectMake(b.x, b.y, b.width, b.height));
    });
  };
  const CGRect barReach = s.lastBar ? barPixels(s.lastBar->frame, points) : CGRectNull;
  // What lies wholly outside the boxes paints nothing there: it is left out, sublayers and all.
  // A layer this frame did not walk is drawn (left out over a list kept apart), and the next
  // frame starts afresh.
  bool unknown = false;
  // What is drawn up to a list's last sublayer.
  auto upToTheList = [&s, &unknown, meetsAny](size_t listLast, const std::vector<UIPixelBox>& in) {
    return [&s, &unknown, &in, meetsAny, listLast](const CALayer& layer) {
      const Record* found = s.last.find(&layer);
      if (!found) {
        unknown = true;
        return CALayer::Render::Draw;
      }
      const Record& r = *found;
      return r.order <= listLast && meetsAny(r.area, in) ? CALayer::Render::Draw
                                                         : CALayer::Render::Skip;
    };
  };
  // Drawn from scratch: everything, or what the list's box does not take.
  std::vector<UIPixelBox> outside = painted;
  if (fresh) {
    // The list's pixels under what lies over it, drawn apart (with every shadow that falls
    // there whole); this frame is drawn from scratch.
    for (bool grew = true; grew;) {
      grew = false;
      for (const Record& r : s.last) {
        if (!r.shadow || !meets(r.area, whole)) continue;
        cairo_rectangle_int_t a = cairoBox(CGRectIntersection(r.area, whole));
        if (cairo_region_contains_rectangle(over, &a) == CAIRO_REGION_OVERLAP_PART) {
          cairo_region_union_rectangle(over, &a);
          grew = true;
        }
      }
    }
    s.held.emplace();
    s.held->list = list->layer;
    s.held->box = listBox;
    s.held->under.assign(bytes, 0);
    s.held->over = cairo_region_copy(over);
    const std::vector<UIPixelBox> apart = boxesOf(over);
    paintInto({s.held->under.data(), width, height, width * 4}, apart,
              upToTheList(list->last, apart), true,
              barOrder < list->order && meetsAny(barReach, apart));
  } else if (list) {
    // In the box: the pixels moved off what lay over the list are the kept ones again; what
    // changed up to the list's last sublayer is drawn; the pixels that lie under what is over
    // the list are kept for the next frame; what is over the list is drawn over them.
    const cairo_rectangle_int_t box = cairoBox(listBox);
    cairo_region_t* in = cairo_region_copy(damage);
    cairo_region_intersect_rectangle(in, &box);
    cairo_region_t* back = cairo_region_copy(s.held->over);
    const int dx = s.move ? s.move->dx : 0, dy = s.move ? s.move->dy : 0;
    if (s.move) {
      // Wherever the move took them, painted this frame or not (what lay over the list may
      // be gone, the status bar hidden).
      cairo_region_translate(back, dx, dy);
      cairo_rectangle_int_t kept{s.move->to.x, s.move->to.y, s.move->to.width, s.move->to.height};
      cairo_region_intersect_rectangle(back, &kept);
    } else {
      cairo_region_intersect(back, in);
    }
    for (const auto& b : boxesOf(back))
      for (int y = b.y; y < b.y + b.height; ++y)
        std::memcpy(pixels.data + long(y) * pixels.stride + long(b.x) * 4,
                    s.held->under.data() + (long(y - dy) * width + (b.x - dx)) * 4,
                    size_t(b.width) * 4);
    cairo_region_destroy(back);
    cairo_region_t* below = cairo_region_copy(in);
    cairo_region_intersect(below, changedBelow);
    const std::vector<UIPixelBox> inside = boxesOf(in), under = boxesOf(below);
    cairo_region_destroy(below);
    cairo_region_t* out = cairo_region_copy(damage);
    cairo_region_subtract_rectangle(out, &box);
    outside = boxesOf(out);
    cairo_region_destroy(out);

    const size_t listOrder = list->order, listLast = list->last;
    paintInto(pixels, under, upToTheList(listLast, under), true,
              barOrder < listOrder && meetsAny(barReach, under));
    cairo_region_t* keep = cairo_region_copy(over);
    cairo_region_intersect(keep, in);
    for (const auto& b : boxesOf(keep))
      for (int y = b.y; y < b.y + b.height; ++y)
        std::memcpy(s.held->under.data() + (long(y) * width + b.x) * 4,
                    pixels.data + long(y) * pixels.stride + long(b.x) * 4, size_t(b.width) * 4);
    cairo_region_destroy(keep);
    cairo_region_destroy(in);
    cairo_region_destroy(s.held->over);
    s.held->over = cairo_region_copy(over);
    // Its superlayers give their places and clips without painting again.
    paintInto(
        pixels, inside,
        [&s, &inside, &unknown, meetsAny, listLast](const CALayer& layer) {
          const Record* found = s.last.find(&layer);
          if (!found) {
            unknown = true;
            return CALayer::Render::Skip;
          }
          const Record& r = *found;
          if (r.last <= listLast || !meetsAny(r.area, inside)) return CALayer::Render::Skip;
          return r.order > listLast ? CALayer::Render::Draw : CALayer::Render::SublayersOnly;
        },
        false, barOrder != kNotDrawn && barOrder > listLast && meetsAny(barReach, inside));
  }
  for (cairo_region_t* r : {damage, changedBelow, over}) cairo_region_destroy(r);
  paintInto(
      pixels, outside,
      [&s, &outside, &unknown, meetsAny](const CALayer& layer) {
        const Record* found = s.last.find(&layer);
        if (!found) {
          unknown = true;
          return CALayer::Render::Draw;
        }
        return meetsAny(found->area, outside) ? CALayer::Render::Draw : CALayer::Render::Skip;
      },
      true, meetsAny(barReach, outside));
  if (unknown || failed) {
    // Not all drawn as it should be: the next frame repaints from scratch.
    s.valid = false;
    s.held.reset();
  }
  if (failed) {
    s.move.reset();
    painted.clear();
    return {};
  }
  return boxes;
}
