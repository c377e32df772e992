/*
 * Builds a drawing context over a Cairo surface, keeps its stack of graphics states, turns the
 * platform's path and transform calls into Cairo terms, and logs drawing operations as text when
 * recording. Image contexts draw straight into an image surface; recordings and deferred contexts
 * start on a Cairo recording surface, and a deferred one may later swap in pixels through
 * takePixels, setting its remembered clips again. Each state's ctm maps user space into Cairo
 * device space (y down), while getCTM reports in the platform's y-up device space by adding the
 * flip once more. Path points are stored already in Cairo device space, so queries that return
 * user coordinates invert the current ctm. Records are kept in base space, the space base_ maps
 * from.
 */
#include "CoreGraphics/CGContext.h"

#include <algorithm>
#include <cmath>

#include "CoreGraphics/CGContext+State.h"
#include "CoreGraphics/CGSurfaceMemory.h"

namespace {

// Each component goes through num, so red at half opacity reads "rgba(1 0 0 0.5)".
std::string rgbaText(const CGRGBA& c) {
  return "rgba(" + cgcontext::num(c.r) + " " + cgcontext::num(c.g) + " " + cgcontext::num(c.b) +
         " " + cgcontext::num(c.a) + ")";
}

}  // namespace

// ---- construction

CGContext::CGContext(cairo_surface_t* target, size_t pixelWidth, size_t pixelHeight)
    : target_(cairo_surface_reference(target)),
      cr_(cairo_create(target)),
      pixelWidth_(pixelWidth),
      pixelHeight_(pixelHeight) {
  // Until setBaseCTM runs, the base is the flip alone: with a height of 100, a user point at y =
  // 10 lands at Cairo y = 90.
  base_ = cgcontext::flipOf(pixelHeight);
  // Layers nest their saves a few deep: one allocation, not one each time the stack doubles.
  states_.reserve(32);
  // One state always exists; restoreGState never pops below it.
  states_.emplace_back();
  states_.back().ctm = base_;
}

CGContext::~CGContext() {
  cairo_destroy(cr_);
  cairo_surface_destroy(target_);
}

namespace {

// A context over a surface of its own (a recording, or an image for one drawing pass).
struct RecordingContext : CGContext {
  RecordingContext(cairo_surface_t* s, size_t w, size_t h) : CGContext(s, w, h) {}
};

}  // namespace

// Size in points times scale is rounded up to whole pixels: 10.2 × 3 at scale 2 gives 21 × 6. A
// scale that is zero, negative or NaN becomes 1, and a negative or NaN size becomes 0.
std::shared_ptr<CGContext> CGContext::createRecording(CGSize size, CGFloat scale) {
  if (!(scale > 0)) scale = 1;
  size_t w = size_t(std::max(0.0, std::ceil(size.width * scale)));
  size_t h = size_t(std::max(0.0, std::ceil(size.height * scale)));
  cairo_rectangle_t extents{0, 0, double(w), double(h)};
  cairo_surface_t* s = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
  auto ctx = std::make_shared<RecordingContext>(s, w, h);
  // The constructor took its own reference to the surface, so the one from creation is dropped
  // here.
  cairo_surface_destroy(s);
  ctx->recording_ = true;
  // Combined with the flip in setBaseCTM, this base is a plain scale into Cairo space: user (1, 1)
  // at scale 2 lands at Cairo (2, 2), with the user origin at the top left.
  ctx->setBaseCTM(CGAffineTransformMake(scale, 0, 0, -scale, 0, CGFloat(h)));
  return ctx;
}

// Draws on the recording surface like a recording but keeps no records; pixels are pending only
// for sizes from 1 to 32767 on both sides.
std::shared_ptr<CGContext> CGContext::createDeferred(CGSize size, CGFloat scale) {
  auto ctx = createRecording(size, scale);
  ctx->recording_ = false;
  ctx->pixelsPending_ = ctx->pixelWidth_ > 0 && ctx->pixelHeight_ > 0 &&
                        ctx->pixelWidth_ <= 32767 && ctx->pixelHeight_ <= 32767;
  return ctx;
}

// Runs at most once per pending state, since the flag is cleared first. With a layer open, or if
// the image surface cannot be made, the context stays on the recording surface; either way the
// remembered clips are dropped from every state.
void CGContext::takePixels() {
  pixelsPending_ = false;
  // A group begun on the recording stays there.
  cairo_surface_t* s = layers_.empty() ? CGImageSurfaceCreate(CAIRO_FORMAT_ARGB32, int(pixelWidth_),
                                                              int(pixelHeight_))
                                       : nullptr;
  if (s && cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    // The new Cairo context is made before the old one is destroyed; target_ releases the
    // recording surface's reference and takes over the one from creation.
    cairo_t* recording = cr_;
    cairo_surface_destroy(target_);
    target_ = s;
    cr_ = cairo_create(s);
    cairo_destroy(recording);
    // Each saved state's clips on top of those of the state below it, as they were made.
    cairo_identity_matrix(cr_);
    const ClipStep* below = nullptr;
    // State chains share their older steps, so each state adds only the steps above the chain of
    // the state below. State 0 with clip A and state 1 with B before A: state 0 sets A, state 1
    // stops at A and sets B, oldest first.
    for (size_t i = 0; i < states_.size(); ++i) {
      // The Cairo save is repeated where the state had one, so its later restore pops the matching
      // level.
      if (states_[i].cairoSaved) cairo_save(cr_);
      std::vector<const ClipStep*> added;
      for (const ClipStep* c = states_[i].clips.get(); c && c != below; c = c->before.get())
        added.push_back(c);
      for (auto c = added.rbegin(); c != added.rend(); ++c) {
        cairo_new_path(cr_);
        emitPath((*c)->devicePath);
        cairo_set_fill_rule(cr_,
                            (*c)->evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        cairo_clip(cr_);
      }
      // Put back so the next fill does not inherit an even-odd rule from the last clip.
      cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
      below = states_[i].clips.get();
    }
  } else if (s) {
    cairo_surface_destroy(s);
  }
  for (GState& g : states_) g.clips.reset();
}

// An empty size or a side over 32767 falls back to a deferred context. Opaque contexts use RGB24,
// which has no alpha channel.
std::shared_ptr<CGContext> CGContext::createImageContext(CGSize size, CGFloat scale, bool opaque) {
  if (!(scale > 0)) scale = 1;
  size_t w = size_t(std::max(0.0, std::ceil(size.width * scale)));
  size_t h = size_t(std::max(0.0, std::ceil(size.height * scale)));
  if (w == 0 || h == 0 || w > 32767 || h > 32767) return createDeferred(size, scale);
  cairo_surface_t* s =
      CGImageSurfaceCreate(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, int(w), int(h));
  auto ctx = std::make_shared<RecordingContext>(s, w, h);
  cairo_surface_destroy(s);
  ctx->setBaseCTM(CGAffineTransformMake(scale, 0, 0, -scale, 0, CGFloat(h)));
  return ctx;
}

// The previous image's pixels are drawn into again when the format and pixel size match; otherwise
// a fresh context is made. Since `previous` is taken by value, its count is 1 only if the caller
// handed over its reference.
std::shared_ptr<CGContext> CGContext::createImageContext(CGSize size, CGFloat scale, bool opaque,
                                                         CGImageRef previous) {
  if (!(scale > 0)) scale = 1;
  size_t w = size_t(std::max(0.0, std::ceil(size.width * scale)));
  size_t h = size_t(std::max(0.0, std::ceil(size.height * scale)));
  // Only this call holds the image, and only the image holds its pixels.
  cairo_surface_t* s = previous && previous.use_count() == 1 ? previous->surface() : nullptr;
  if (!s || cairo_surface_get_reference_count(s) != 1 ||
      cairo_image_surface_get_format(s) != (opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32) ||
      size_t(cairo_image_surface_get_width(s)) != w ||
      size_t(cairo_image_surface_get_height(s)) != h)
    return createImageContext(size, scale, opaque);
  // The surface is referenced before the image is released, so it outlives the image.
  cairo_surface_reference(s);
  previous.reset();
  auto ctx = std::make_shared<RecordingContext>(s, w, h);
  cairo_surface_destroy(s);
  ctx->setBaseCTM(CGAffineTransformMake(scale, 0, 0, -scale, 0, CGFloat(h)));
  return ctx;
}

// Returns nullptr for an empty context or when the copy surface cannot be made. An image target is
// handed to the image directly, while a recording target is first played into a new ARGB32
// surface.
CGImageRef CGContext::makeImage() const {
  if (pixelWidth_ == 0 || pixelHeight_ == 0) return nullptr;
  // Pending drawing reaches the surface before it is read.
  cairo_surface_flush(target_);
  if (cairo_surface_get_type(target_) == CAIRO_SURFACE_TYPE_IMAGE)
    return CGImage::createWithSurface(target_);
  cairo_surface_t* s =
      CGImageSurfaceCreate(CAIRO_FORMAT_ARGB32, int(pixelWidth_), int(pixelHeight_));
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  cairo_t* cr = cairo_create(s);
  // Copied rather than laid over: Cairo then plays the recording straight into the new
  // pixels, where over a surface it does not know to be clear it would first play it into a
  // picture of its own of the same size and lay that over.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, target_, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  auto image = CGImage::createWithSurface(s);
  cairo_surface_destroy(s);
  return image;
}

CGContext::GState& CGContext::state() {
  return states_.back();
}

const CGContext::GState& CGContext::state() const {
  return states_.back();
}

// `ctm` is given in the platform's y-up device space; adding the flip turns it into Cairo space.
// This also resets the current state's ctm, dropping any transform made on it before.
void CGContext::setBaseCTM(const CGAffineTransform& ctm) {
  base_ = CGAffineTransformConcat(ctm, cgcontext::flipOf(pixelHeight_));
  state().ctm = base_;
}

// ---- graphics state

void CGContext::saveGState() {
  // The copy has no Cairo save of its own yet; saveCairoState makes one on demand.
  states_.push_back(states_.back());
  states_.back().cairoSaved = false;
}

void CGContext::restoreGState() {
  // Inside a layer, the floor is the layer's depth, so a restore cannot pop the save the layer
  // made.
  size_t floor = layers_.empty() ? 1 : layers_.back().depth;
  if (states_.size() <= floor) return;
  if (state().cairoSaved) cairo_restore(cr_);
  states_.pop_back();
}

void CGContext::saveCairoState() {
  // The first state is never restored.
  if (states_.size() > 1 && !state().cairoSaved) {
    cairo_save(cr_);
    state().cairoSaved = true;
  }
}

// ---- transformation

void CGContext::translateCTM(CGFloat tx, CGFloat ty) {
  concatCTM(CGAffineTransformMakeTranslation(tx, ty));
}

void CGContext::scaleCTM(CGFloat sx, CGFloat sy) {
  concatCTM(CGAffineTransformMakeScale(sx, sy));
}

void CGContext::rotateCTM(CGFloat angle) {
  concatCTM(CGAffineTransformMakeRotation(angle));
}

void CGContext::concatCTM(const CGAffineTransform& t) {
  // The new transform acts first, in user space: after translate(10, 0) and then scale(2, 2), user
  // (1, 0) scales to (2, 0) and then moves to (12, 0) before the base applies.
  state().ctm = CGAffineTransformConcat(t, state().ctm);
}

CGAffineTransform CGContext::getCTM() const {
  // With the scale-2 base of an image context h pixels high, user (0, 0) is reported as (0, h).
  return CGAffineTransformConcat(state().ctm, cgcontext::flipOf(pixelHeight_));
}

CGPoint CGContext::convertPointToDeviceSpace(CGPoint p) const {
  return CGPointApplyAffineTransform(p, getCTM());
}

CGPoint CGContext::convertPointToUserSpace(CGPoint p) const {
  return CGPointApplyAffineTransform(p, CGAffineTransformInvert(getCTM()));
}

CGRect CGContext::convertRectToDeviceSpace(CGRect r) const {
  return CGRectApplyAffineTransform(r, getCTM());
}

CGRect CGContext::convertRectToUserSpace(CGRect r) const {
  return CGRectApplyAffineTransform(r, CGAffineTransformInvert(getCTM()));
}

void CGContext::applyUserMatrix() const {
  cairo_matrix_t m = cgcontext::toCairo(state().ctm);
  // A singular transformation would put Cairo in an error state: draw nothing instead.
  if (cairo_matrix_invert(&m) != CAIRO_STATUS_SUCCESS) {
    cairo_matrix_init_scale(&m, 1e-9, 1e-9);
    cairo_set_matrix(cr_, &m);
    return;
  }
  m = cgcontext::toCairo(state().ctm);
  cairo_set_matrix(cr_, &m);
}

// ---- path

void CGContext::beginPath() {
  // Also drops a stroked coverage, so the next path starts empty.
  path_ = CGPath();
  strokedPath_.reset();
}

void CGContext::moveToPoint(CGFloat x, CGFloat y) {
  // Points are mapped by the ctm when added, so later changes to the CTM do not move them.
  path_.moveToPoint(&state().ctm, x, y);
}

void CGContext::addLineToPoint(CGFloat x, CGFloat y) {
  path_.addLineToPoint(&state().ctm, x, y);
}

void CGContext::addCurveToPoint(CGFloat cp1x, CGFloat cp1y, CGFloat cp2x, CGFloat cp2y, CGFloat x,
                                CGFloat y) {
  path_.addCurveToPoint(&state().ctm, cp1x, cp1y, cp2x, cp2y, x, y);
}

void CGContext::addQuadCurveToPoint(CGFloat cpx, CGFloat cpy, CGFloat x, CGFloat y) {
  path_.addQuadCurveToPoint(&state().ctm, cpx, cpy, x, y);
}

void CGContext::closePath() {
  path_.closeSubpath();
}

void CGContext::addRect(CGRect rect) {
  path_.addRect(&state().ctm, rect);
}

void CGContext::addRects(const std::vector<CGRect>& rects) {
  path_.addRects(&state().ctm, rects);
}

void CGContext::addLines(const std::vector<CGPoint>& points) {
  path_.addLines(&state().ctm, points);
}

void CGContext::addEllipseInRect(CGRect rect) {
  path_.addEllipseInRect(&state().ctm, rect);
}

void CGContext::addArc(CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle, CGFloat endAngle,
                       bool clockwise) {
  path_.addArc(&state().ctm, x, y, radius, startAngle, endAngle, clockwise);
}

void CGContext::addArcToPoint(CGFloat x1, CGFloat y1, CGFloat x2, CGFloat y2, CGFloat radius) {
  // Q takes the same route that record gives the rect: user to Cairo device by the ctm, then back
  // through base_.
  if (recording_) {
    // The corner P as the record's point, the point Q it turns toward in the detail (both in
    // the base space, as every record).
    CGPoint q = CGPointApplyAffineTransform(CGPointMake(x2, y2), state().ctm);
    q = CGPointApplyAffineTransform(q, CGAffineTransformInvert(base_));
    record("arcToPoint", CGRectMake(x1, y1, 0, 0),
           "toward=(" + cgcontext::num(q.x) + " " + cgcontext::num(q.y) +
               ") radius=" + cgcontext::num(radius));
  }
  path_.addArcToPoint(&state().ctm, x1, y1, x2, y2, radius);
}

void CGContext::addPath(const CGPath& path) {
  path_.addPath(&state().ctm, path);
}

bool CGContext::isPathEmpty() const {
  // A path replaced by its stroked coverage counts as non-empty.
  return path_.isEmpty() && !strokedPath_;
}

CGPath CGContext::copyPath() const {
  // Uses the ctm in force now, so if the CTM changed after the path was built, the result is in
  // the new user space.
  return path_.transformed(CGAffineTransformInvert(state().ctm));
}

CGPoint CGContext::getPathCurrentPoint() const {
  auto p = path_.currentPoint();
  if (!p) return CGPointZero;
  return CGPointApplyAffineTransform(*p, CGAffineTransformInvert(state().ctm));
}

CGRect CGContext::getPathBoundingBox() const {
  if (strokedPath_)
    return CGRectApplyAffineTransform(strokedPath_->deviceBounds,
                                      CGAffineTransformInvert(state().ctm));
  CGRect box = path_.pathBoundingBox();
  // A null box is returned as it is rather than pushed through the inverse transform.
  if (CGRectIsNull(box)) return box;
  return CGRectApplyAffineTransform(box, CGAffineTransformInvert(state().ctm));
}

bool CGContext::pathContainsPoint(CGPoint point, CGPathDrawingMode mode) const {
  CGPoint device = CGPointApplyAffineTransform(point, state().ctm);
  if (mode == CGPathDrawingMode::Stroke) {
    cairo_save(cr_);
    // The stored path is already in device space, so it is laid down with the identity matrix; the
    // test point is then also given in device space.
    cairo_identity_matrix(cr_);
    cairo_new_path(cr_);
    emitPath(path_);
    applyUserMatrix();
    applyStrokeStyle();
    cairo_identity_matrix(cr_);
    bool in = cairo_in_stroke(cr_, device.x, device.y);
    cairo_new_path(cr_);
    cairo_restore(cr_);
    return in;
  }
  bool evenOdd = mode == CGPathDrawingMode::EOFill || mode == CGPathDrawingMode::EOFillStroke;
  // Fill tests run on the stored device path with no further transform.
  return path_.containsPoint(nullptr, device, evenOdd);
}

// Elements are emitted as stored, with no transform, so the caller sets the Cairo matrix. `pen`
// tracks the current point because the quadratic-to-cubic step needs the curve's start.
void CGContext::emitPath(const CGPath& path) const {
  CGPoint pen{};
  for (const CGPathElement& e : path.elements()) {
    switch (e.type) {
      case CGPathElementType::MoveToPoint:
        cairo_move_to(cr_, e.points[0].x, e.points[0].y);
        pen = e.points[0];
        break;
      case CGPathElementType::AddLineToPoint:
        cairo_line_to(cr_, e.points[0].x, e.points[0].y);
        pen = e.points[0];
        break;
      case CGPathElementType::AddQuadCurveToPoint: {
        CGPoint c = e.points[0], end = e.points[1];
        // The cubic controls sit two thirds of the way from each end to the quadratic control:
        // start (0,0), control (3,3), end (6,0) give controls (2,2) and (4,2).
        cairo_curve_to(cr_, pen.x + 2.0 / 3 * (c.x - pen.x), pen.y + 2.0 / 3 * (c.y - pen.y),
                       end.x + 2.0 / 3 * (c.x - end.x), end.y + 2.0 / 3 * (c.y - end.y), end.x,
                       end.y);
        pen = end;
        break;
      }
      case CGPathElementType::AddCurveToPoint:
        cairo_curve_to(cr_, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y,
                       e.points[2].x, e.points[2].y);
        pen = e.points[2];
        break;
      case CGPathElementType::CloseSubpath: {
        // After closing, Cairo's current point is the start of the subpath, which becomes the new
        // pen.
        cairo_close_path(cr_);
        double x, y;
        cairo_get_current_point(cr_, &x, &y);
        pen = {x, y};
        break;
      }
    }
  }
}

void CGContext::applyStrokeStyle() const {
  const GState& g = state();
  cairo_set_line_width(cr_, g.lineWidth);
  cairo_set_line_cap(cr_, g.cap == CGLineCap::Round    ? CAIRO_LINE_CAP_ROUND
                          : g.cap == CGLineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                       : CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr_, g.join == CGLineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                           : g.join == CGLineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                         : CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(cr_, g.miterLimit);
  // An empty dash list turns dashing off in Cairo.
  cairo_set_dash(cr_, g.dash.data(), int(g.dash.size()), g.dashPhase);
  // Turning off either flag draws without antialiasing.
  cairo_set_antialias(
      cr_, g.antialias && g.allowsAntialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

std::optional<CGRect> CGContext::deviceBoundsOfPath(bool stroke) const {
  if (strokedPath_) return strokedPath_->deviceBounds;
  if (path_.isEmpty()) return std::nullopt;
  CGRect box = path_.pathBoundingBox();
  if (stroke) {
    // The pen's reach in device pixels, generously (miter joins).
    const CGAffineTransform& t = state().ctm;
    // The square root of the determinant is the average scale: width 2, scale 2, miter limit 10
    // give 2 × 2 × 10 / 2 + 1 = 21 pixels on each side.
    CGFloat scale = std::sqrt(std::fabs(t.a * t.d - t.b * t.c));
    CGFloat reach = state().lineWidth * scale * std::max<CGFloat>(1, state().miterLimit) / 2 + 1;
    box = CGRectInset(box, -reach, -reach);
  }
  return box;
}

// ---- colours and style

void CGContext::setFillColorWithColor(const CGColorRef& color) {
  // A null colour resets to opaque black.
  state().fill = color ? color : cgcontext::opaqueBlack();
}

void CGContext::setStrokeColorWithColor(const CGColorRef& color) {
  state().stroke = color ? color : cgcontext::opaqueBlack();
}

void CGContext::setRGBFillColor(CGFloat r, CGFloat g, CGFloat b, CGFloat a) {
  state().fill = CGColor::createGenericRGB(r, g, b, a);
}

void CGContext::setRGBStrokeColor(CGFloat r, CGFloat g, CGFloat b, CGFloat a) {
  state().stroke = CGColor::createGenericRGB(r, g, b, a);
}

void CGContext::setGrayFillColor(CGFloat gray, CGFloat a) {
  state().fill = CGColor::createGenericGray(gray, a);
}

void CGContext::setGrayStrokeColor(CGFloat gray, CGFloat a) {
  state().stroke = CGColor::createGenericGray(gray, a);
}

CGColorRef CGContext::fillColor() const {
  return state().fill;
}

CGColorRef CGContext::strokeColor() const {
  return state().stroke;
}

void CGContext::setAlpha(CGFloat alpha) {
  // NaN becomes 0 and anything else is clamped to [0, 1].
  state().alpha = std::isnan(alpha) ? 0 : std::clamp(alpha, 0.0, 1.0);
}

CGFloat CGContext::alpha() const {
  return state().alpha;
}

void CGContext::setLineWidth(CGFloat width) {
  // Negative widths become 0; so does NaN, since the comparison with it is false.
  state().lineWidth = std::max<CGFloat>(0, width);
}

void CGContext::setLineCap(CGLineCap cap) {
  state().cap = cap;
}

void CGContext::setLineJoin(CGLineJoin join) {
  state().join = join;
}

void CGContext::setMiterLimit(CGFloat limit) {
  state().miterLimit = limit;
}

void CGContext::setLineDash(CGFloat phase, const std::vector<CGFloat>& lengths) {
  GState& g = state();
  g.dash.clear();
  bool anyPositive = false;
  for (CGFloat l : lengths) {
    // Any negative length makes the line solid and returns before the phase is set, which leaves
    // the old phase: {4, -1} draws solid.
    if (l < 0) {
      g.dash.clear();
      return;
    }
    anyPositive |= l > 0;
    g.dash.push_back(l);
  }
  // Lengths that are all zero, such as {0, 0}, also give a solid line.
  if (!anyPositive) g.dash.clear();
  g.dashPhase = phase;
}

void CGContext::setBlendMode(CGBlendMode mode) {
  // A record is kept only when the mode changes, with the mode written as its enum's integer
  // value.
  if (recording_ && mode != state().blend)
    records_.push_back({"blendMode", CGRectZero, "mode=" + std::to_string(int(mode))});
  state().blend = mode;
}

void CGContext::setShouldAntialias(bool antialias) {
  state().antialias = antialias;
}

void CGContext::setAllowsAntialiasing(bool allows) {
  state().allowsAntialias = allows;
}

void CGContext::setInterpolationQuality(CGInterpolationQuality quality) {
  state().interpolation = quality;
}

CGInterpolationQuality CGContext::interpolationQuality() const {
  return state().interpolation;
}

void CGContext::setShadow(CGSize offset, CGFloat blur) {
  // The default shadow is black at a third of full opacity.
  setShadowWithColor(offset, blur, CGColor::createGenericGray(0, 1.0 / 3));
}

void CGContext::setShadowWithColor(CGSize offset, CGFloat blur, const CGColorRef& color) {
  GState& g = state();
  g.shadowOffset = offset;
  // A negative blur becomes 0; a null colour makes shadowActive false.
  g.shadowBlur = std::max<CGFloat>(0, blur);
  g.shadowColor = color;
}

// ---- records

CGRect CGContext::deviceRectFromUser(CGRect userRect) const {
  return CGRectApplyAffineTransform(userRect, state().ctm);
}

// Base space makes records independent of scale: at scale 2, the device rect (2, 2; 4, 4) is
// recorded as (1, 1; 2, 2).
CGRect CGContext::baseRectFromDevice(CGRect deviceRect) const {
  return CGRectApplyAffineTransform(deviceRect, CGAffineTransformInvert(base_));
}

// Alpha, blend mode and shadow are added only when they differ from the defaults.
std::string CGContext::colorText(bool fill) const {
  const GState& g = state();
  const CGColorRef& c = fill ? g.fill : g.stroke;
  std::string s = fill ? "fill=" : "stroke=";
  if (c && c->isPattern()) {
    s += "pattern";
    if (c->patternImage() && !c->patternImage()->sourceName().empty())
      s += "(\"" + c->patternImage()->sourceName() + "\")";
  } else {
    s += rgbaText(c ? c->rgba() : CGRGBA{});
  }
  if (g.alpha != 1) s += " alpha=" + cgcontext::num(g.alpha);
  if (g.blend != CGBlendMode::Normal) s += " blend=" + std::to_string(int(g.blend));
  if (g.shadowActive()) s += " shadow";
  return s;
}

// `detail` is called only while recording, so its text costs nothing otherwise.
void CGContext::log(const char* op, CGRect deviceRect, const std::function<std::string()>& detail) {
  if (!recording_) return;
  records_.push_back({op, baseRectFromDevice(deviceRect), detail()});
}

// Unlike log, this takes a user-space rect and maps it through the ctm first.
void CGContext::record(std::string op, CGRect userRect, std::string detail) {
  if (!recording_) return;
  records_.push_back(
      {std::move(op), baseRectFromDevice(deviceRectFromUser(userRect)), std::move(detail)});
}

std::string CGDrawingRecord::description() const {
  // num prints at most three decimals and trims trailing zeros, so 1.500 becomes "1.5", and values
  // under 5e-4 print as "0": "op (1.5 0; 10 20) detail".
  std::string s = op + " (" + cgcontext::num(rect.origin.x) + " " + cgcontext::num(rect.origin.y) +
                  "; " + cgcontext::num(rect.size.width) + " " + cgcontext::num(rect.size.height) +
                  ")";
  if (!detail.empty()) s += " " + detail;
  return s;
}

std::string CGContext::recordsText() const {
  std::string out;
  // One record per line, each ending in a newline.
  for (const auto& r : records_) out += r.description() + "\n";
  return out;
}
