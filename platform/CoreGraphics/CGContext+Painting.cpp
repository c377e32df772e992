// Painting through a context: fills and strokes, the shadow, mask clip and blend mode they go
// through, clipping, transparency layers, gradients and drawing by others (pictures:
// CGContext+Images.cpp).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "CoreGraphics/CGBlur.h"
#include "CoreGraphics/CGContext+State.h"
#include "CoreGraphics/CGContext.h"
#include "CoreGraphics/CGOnWholePixels.h"
#include "CoreGraphics/CGPictureCopies.h"
#include "CoreGraphics/CGPixelClip.h"
#include "CoreGraphics/CGPixelMath.h"

namespace {

// Renders the coverage of the current Cairo path into an A8 surface of the target's size.
cgcontext::SurfacePtr coverageOf(cairo_t* source, size_t w, size_t h, bool stroke) {
  // Each call creates a fresh A8 surface the size of the whole target. The path is appended under
  // the identity matrix, and the source's matrix is set afterwards, so line width and dashes are
  // measured as on the source.
  cgcontext::SurfacePtr s =
      cgcontext::adopt(cairo_image_surface_create(CAIRO_FORMAT_A8, int(w), int(h)));
  cairo_t* cr = cairo_create(s.get());
  cairo_path_t* path = cairo_copy_path(source);
  cairo_matrix_t m;
  cairo_get_matrix(source, &m);
  cairo_identity_matrix(cr);
  cairo_append_path(cr, path);
  cairo_path_destroy(path);
  cairo_set_matrix(cr, &m);
  cairo_set_antialias(cr, cairo_get_antialias(source));
  if (stroke) {
    cairo_set_line_width(cr, cairo_get_line_width(source));
    cairo_set_line_cap(cr, cairo_get_line_cap(source));
    cairo_set_line_join(cr, cairo_get_line_join(source));
    cairo_set_miter_limit(cr, cairo_get_miter_limit(source));
    int n = cairo_get_dash_count(source);
    // With a dash count of zero, the list stays empty and dashing is off in the copy as well.
    std::vector<double> dashes(size_t(std::max(n, 0)));
    double offset = 0;
    if (n > 0) cairo_get_dash(source, dashes.data(), &offset);
    cairo_set_dash(cr, dashes.data(), n, offset);
    // Only coverage is drawn: an A8 surface keeps alpha alone, so the default opaque source gives
    // full coverage inside the stroke or fill.
    cairo_stroke(cr);
  } else {
    cairo_set_fill_rule(cr, cairo_get_fill_rule(source));
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  cairo_surface_flush(s.get());
  return s;
}

// Multiplies `mask` (A8, whole surface) into `into` (may be nullptr: then a copy of mask).
cgcontext::SurfacePtr intersectMasks(const cgcontext::SurfacePtr& into,
                                     const cgcontext::SurfacePtr& mask) {
  // With no earlier mask, the result is `mask` itself, the same surface shared rather than a copy.
  if (!into) return mask;
  int w = cairo_image_surface_get_width(mask.get()), h = cairo_image_surface_get_height(mask.get());
  cgcontext::SurfacePtr out = cgcontext::adopt(cairo_image_surface_create(CAIRO_FORMAT_A8, w, h));
  cairo_t* cr = cairo_create(out.get());
  cairo_set_source_surface(cr, mask.get(), 0, 0);
  cairo_paint(cr);
  // IN keeps the first mask only where the second has alpha, so each pixel becomes the product of
  // the two; 0.5 and 0.5 give 0.25.
  cairo_set_operator(cr, CAIRO_OPERATOR_IN);
  cairo_set_source_surface(cr, into.get(), 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(out.get());
  return out;
}

}  // namespace

void CGContext::replacePathWithStrokedPath() {
  // An empty path leaves any earlier stroked area in place.
  if (path_.isEmpty()) return;
  // These bounds include the stroke width; they go to the log and are kept with the area.
  auto bounds = deviceBoundsOfPath(true);
  log("strokedPath", bounds.value_or(CGRectZero),
      [&] { return "width=" + cgcontext::num(state().lineWidth); });
  cairo_save(cr_);
  cairo_identity_matrix(cr_);
  cairo_new_path(cr_);
  emitPath(path_);
  applyUserMatrix();
  applyStrokeStyle();
  auto area = std::make_shared<StrokedArea>();
  // The stroke becomes an A8 coverage of the whole target; later fills and clips use this coverage
  // instead of a path.
  area->coverage = coverageOf(cr_, pixelWidth_, pixelHeight_, true);
  area->deviceBounds = bounds.value_or(CGRectZero);
  cairo_new_path(cr_);
  cairo_restore(cr_);
  // The path is emptied, so fill, stroke and clip now act on strokedPath_.
  path_ = CGPath();
  strokedPath_ = std::move(area);
}

// ---- painting

void CGContext::setSource(bool fill, double extraAlpha) const {
  const GState& g = state();
  const CGColorRef& c = fill ? g.fill : g.stroke;
  if (c && c->isPattern() && c->patternImage() && c->patternImage()->surface()) {
    // Tiles blown up a whole number of times stay sharp, as the platform draws them.
    const CGAffineTransform& t = g.ctm;
    // k is device pixels per tile pixel: the square root of the ctm's area scale, divided by the
    // pattern scale. A ctm scaling by 2 with a pattern scale of 1 gives k = 2.
    double k = std::sqrt(std::fabs(t.a * t.d - t.b * t.c)) / c->patternScale();
    // k counts as whole when it is within 1e-6 of a whole number of at least 1 and the ctm has no
    // rotation or shear; such tiles are drawn with nearest-neighbour filtering.
    bool whole = std::fabs(k - std::round(k)) < 1e-6 && std::round(k) >= 1 && t.b == 0 && t.c == 0;
    // A sharp tile takes each pixel from one of its own, whichever copy of it repeats.
    cairo_surface_t* tile = c->patternImage()->surface();
    // Shrunk to exactly half, square to the pixels, from a corner on a whole one, each pixel
    // is the mean of four of the tile's (a screen of one pixel a point): the tile's kept means
    // repeat as plain pixels rather than being filtered pixel by pixel.
    double shrink = 1;
    const bool even = cairo_image_surface_get_width(tile) % 2 == 0 &&
                      cairo_image_surface_get_height(tile) % 2 == 0;
    // The half-size copy needs k of 0.5, an even tile size, no rotation, equal scale on both axes,
    // and a translation on whole pixels.
    if (!whole && even && std::fabs(k - 0.5) < 1e-6 && t.b == 0 && t.c == 0 &&
        std::fabs(std::fabs(t.a) - std::fabs(t.d)) < 1e-9 && t.tx == std::floor(t.tx) &&
        t.ty == std::floor(t.ty)) {
      // If no half copy is made, the tile stays on the filtered path.
      if (cairo_surface_t* half = CGHalfSizeCopy(tile)) {
        tile = half;
        shrink = 0.5;
        whole = true;
        k = 1;
      }
    }
    const CGRepeatingTile source =
        whole ? CGRepeatingTileOf(tile, int(std::round(k))) : CGRepeatingTile{tile, 1};
    cairo_pattern_t* p = cairo_pattern_create_for_surface(source.surface);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
    cairo_matrix_t m;
    // The pattern matrix maps user space to tile space: the pattern scale, times 0.5 for a half
    // copy, times the repeating tile's own scale.
    const double toTile = c->patternScale() * shrink * source.scale;
    cairo_matrix_init_scale(&m, toTile, toTile);
    cairo_pattern_set_matrix(p, &m);
    cairo_pattern_set_filter(p, whole ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    cairo_set_source(cr_, p);
    cairo_pattern_destroy(p);
    return;
  }
  // A missing colour gives CGRGBA's default value. The colour's alpha is multiplied by the state's
  // alpha and by extraAlpha, so 1 × 0.5 × 0.5 gives 0.25.
  CGRGBA rgba = c ? c->rgba() : CGRGBA{};
  cairo_set_source_rgba(cr_, rgba.r, rgba.g, rgba.b, rgba.a * g.alpha * extraAlpha);
}

namespace {

bool isPatternColor(const CGColorRef& c) {
  return c && c->isPattern();
}

}  // namespace

void CGContext::fillCurrentPath(bool evenOdd, const char* op, std::optional<CGRect> userRect) {
  // There is nothing to fill only when there is neither a path nor a stroked area.
  if (path_.isEmpty() && !strokedPath_) return;
  auto bounds = deviceBoundsOfPath(false);
  log(op, bounds.value_or(CGRectZero), [&] { return colorText(true); });
  // The path and the stroked area are taken before painting, so the current path is empty
  // afterwards, as after any fill.
  CGPath path = std::move(path_);
  auto stroked = std::move(strokedPath_);
  path_ = CGPath();
  (void)userRect;
  paint(
      [&] {
        const GState& g = state();
        bool pattern = isPatternColor(g.fill);
        // A stroked area is filled through its coverage: the fill source, masked in device space
        // by the A8 surface made when the path was stroked.
        if (stroked) {
          applyUserMatrix();
          if (pattern) {
            // A pattern is first flattened into a group with its alpha applied and then used as
            // the source, because the mask call takes no extra alpha.
            cairo_push_group(cr_);
            setSource(true);
            cairo_paint_with_alpha(cr_, g.fill->alpha() * g.alpha);
            cairo_pop_group_to_source(cr_);
          } else {
            setSource(true);
          }
          cairo_identity_matrix(cr_);
          cairo_mask_surface(cr_, stroked->coverage.get(), 0, 0);
          return;
        }
        // A rectangle square to the pixels, of one colour or of tiles at their size, is laid
        // on row by row where nothing but the clip's boxes cuts it.  The tiles' source, once set,
        // serves Cairo too where they are not laid on so: it keeps the user space it was set in.
        bool sourceSet = false;
        if (const auto box = CGFilledBoxOf(path)) {
          const CGRGBA color = g.fill ? g.fill->rgba() : CGRGBA{};
          // A solid-colour box goes straight onto whole pixels when CGColorOnWholePixels accepts
          // it; otherwise it falls through to Cairo below.
          if (!pattern &&
              CGColorOnWholePixels(cr_, *box,
                                   CGSolidPixel(color.r, color.g, color.b, color.a * g.alpha)))
            return;
          // Tiles are laid on directly only when the combined alpha is exactly 1.
          if (pattern && g.fill->alpha() * g.alpha == 1) {
            applyUserMatrix();
            setSource(true);
            sourceSet = true;
            if (CGTilesOnWholePixels(cr_, *box)) return;
          }
        }
        cairo_identity_matrix(cr_);
        cairo_new_path(cr_);
        emitPath(path);
        cairo_set_fill_rule(cr_, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        cairo_set_antialias(
            cr_, g.antialias && g.allowsAntialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
        applyUserMatrix();
        // Patterns are painted through a clip of the path so that paint_with_alpha can apply both
        // the colour's alpha and the state's alpha; plain colours carry their alpha in the source.
        if (pattern) {
          cairo_save(cr_);
          cairo_clip(cr_);
          if (!sourceSet) setSource(true);
          cairo_paint_with_alpha(cr_, g.fill->alpha() * g.alpha);
          cairo_restore(cr_);
        } else {
          setSource(true);
          cairo_fill(cr_);
        }
        cairo_new_path(cr_);
      },
      bounds);
}

void CGContext::strokeCurrentPath(const char* op, std::optional<CGRect> userRect) {
  (void)userRect;
  if (strokedPath_) {
    // A stroked area is an area: stroking it fills it.
    fillCurrentPath(false, op, std::nullopt);
    return;
  }
  if (path_.isEmpty()) return;
  auto bounds = deviceBoundsOfPath(true);
  // The log gets bounds without the stroke width, while painting uses the wider bounds.
  log(op, deviceBoundsOfPath(false).value_or(CGRectZero),
      [&] { return colorText(false) + " width=" + cgcontext::num(state().lineWidth); });
  CGPath path = std::move(path_);
  path_ = CGPath();
  paint(
      [&] {
        const GState& g = state();
        cairo_identity_matrix(cr_);
        cairo_new_path(cr_);
        emitPath(path);
        applyUserMatrix();
        applyStrokeStyle();
        // A pattern stroke is drawn into a group first, so the colour's alpha and the state's
        // alpha apply to the stroked group as a whole.
        if (isPatternColor(g.stroke)) {
          cairo_push_group(cr_);
          setSource(false);
          cairo_stroke(cr_);
          cairo_pop_group_to_source(cr_);
          cairo_paint_with_alpha(cr_, g.stroke->alpha() * g.alpha);
        } else {
          setSource(false);
          cairo_stroke(cr_);
        }
        cairo_new_path(cr_);
      },
      bounds);
}

void CGContext::fillPath() {
  fillCurrentPath(false, "fillPath", std::nullopt);
}

void CGContext::eoFillPath() {
  fillCurrentPath(true, "eoFillPath", std::nullopt);
}

void CGContext::strokePath() {
  strokeCurrentPath("strokePath", std::nullopt);
}

void CGContext::drawPath(CGPathDrawingMode mode) {
  switch (mode) {
    case CGPathDrawingMode::Fill:
      fillPath();
      return;
    case CGPathDrawingMode::EOFill:
      eoFillPath();
      return;
    case CGPathDrawingMode::Stroke:
      strokePath();
      return;
    case CGPathDrawingMode::FillStroke:
    case CGPathDrawingMode::EOFillStroke: {
      // Filling consumes the path, so copies of the path and the stroked area are put back before
      // stroking them.
      CGPath keep = path_;
      auto stroked = strokedPath_;
      fillCurrentPath(mode == CGPathDrawingMode::EOFillStroke, "fillPath", std::nullopt);
      path_ = std::move(keep);
      strokedPath_ = std::move(stroked);
      strokePath();
      return;
    }
  }
}

void CGContext::fillRect(CGRect rect) {
  // The caller's current path and stroked area are set aside and restored afterwards, so fillRect
  // leaves them as they were.
  CGPath keep = std::move(path_);
  auto stroked = std::move(strokedPath_);
  path_ = CGPath();
  // The rectangle is added through the ctm, matching the device-space path that emitPath draws
  // under an identity matrix.
  path_.addRect(&state().ctm, rect);
  fillCurrentPath(false, "fillRect", rect);
  path_ = std::move(keep);
  strokedPath_ = std::move(stroked);
}

void CGContext::fillRects(const std::vector<CGRect>& rects) {
  for (const CGRect& r : rects) fillRect(r);
}

void CGContext::strokeRect(CGRect rect) {
  CGPath keep = std::move(path_);
  auto stroked = std::move(strokedPath_);
  path_ = CGPath();
  path_.addRect(&state().ctm, rect);
  strokeCurrentPath("strokeRect", rect);
  path_ = std::move(keep);
  strokedPath_ = std::move(stroked);
}

void CGContext::strokeRectWithWidth(CGRect rect, CGFloat width) {
  // The width is set inside a saved state, so the context's own line width returns afterwards.
  saveGState();
  setLineWidth(width);
  strokeRect(rect);
  restoreGState();
}

void CGContext::fillEllipseInRect(CGRect rect) {
  // Unlike fillRect, the ellipse replaces the current path, which is gone afterwards.
  beginPath();
  addEllipseInRect(rect);
  fillCurrentPath(false, "fillEllipse", rect);
}

void CGContext::strokeEllipseInRect(CGRect rect) {
  beginPath();
  addEllipseInRect(rect);
  strokeCurrentPath("strokeEllipse", rect);
}

void CGContext::strokeLineSegments(const std::vector<CGPoint>& points) {
  beginPath();
  // Points are taken in pairs: an odd last point is ignored, and fewer than two points leave the
  // path empty, so nothing is stroked.
  for (size_t i = 0; i + 1 < points.size(); i += 2) {
    moveToPoint(points[i].x, points[i].y);
    addLineToPoint(points[i + 1].x, points[i + 1].y);
  }
  strokeCurrentPath("strokeLineSegments", std::nullopt);
}

void CGContext::clearRect(CGRect rect) {
  CGRect device = deviceRectFromUser(rect);
  log("clearRect", device, [] { return std::string(); });
  // clearRect bypasses paint(): no shadow, no blend mode and no per-box drawing, only CLEAR within
  // the clip and the mask.
  if (pixelsPending_) takePixels();
  willPaint();
  ++paintCount_;
  cairo_save(cr_);
  cairo_identity_matrix(cr_);
  cairo_new_path(cr_);
  CGPath p;
  p.addRect(&state().ctm, rect);
  emitPath(p);
  cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
  if (state().mask) {
    cairo_clip(cr_);
    // With a mask clip, the rectangle becomes a clip and the mask's coverage scales how much is
    // cleared.
    cairo_mask_surface(cr_, state().mask.get(), 0, 0);
  } else {
    cairo_fill(cr_);
  }
  cairo_restore(cr_);
  didPaint();
}

// ---- the painting core: shadow, mask clip and blend mode

void CGContext::paint(const std::function<void()>& draw, std::optional<CGRect> deviceBounds) {
  if (pixelsPending_) takePixels();
  willPaint();
  ++paintCount_;
  const GState& g = state();
  cairo_operator_t op = cgcontext::operatorFor(g.blend);
  cairo_save(cr_);
  // Without a shadow or mask, the drawing goes straight onto the target with the blend operator.
  // Otherwise it is drawn with OVER into a group, which compositeGroup then shadows, masks and
  // blends on as one piece.
  if (!g.shadowActive() && !g.mask) {
    cairo_set_operator(cr_, op);
    drawInEachClipBox(draw, deviceBounds);
  } else {
    cairo_push_group(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
    drawInEachClipBox(draw, deviceBounds);
    cairo_pattern_t* content = cairo_pop_group(cr_);
    compositeGroup(content, deviceBounds);
    cairo_pattern_destroy(content);
  }
  cairo_restore(cr_);
  didPaint();
}

namespace {

// Whether what an operator changes lies within what is drawn (Cairo's "bounded by mask").
bool changesOnlyWhereDrawn(cairo_operator_t op) {
  // IN, OUT, DEST_IN and DEST_ATOP also change pixels where nothing is drawn, so drawing with them
  // cannot be confined to its bounds.
  return op != CAIRO_OPERATOR_IN && op != CAIRO_OPERATOR_OUT && op != CAIRO_OPERATOR_DEST_IN &&
         op != CAIRO_OPERATOR_DEST_ATOP;
}

}  // namespace

void CGContext::drawInEachClipBox(const std::function<void()>& draw,
                                  std::optional<CGRect> deviceBounds) {
  cairo_surface_t* target = cairo_get_target(cr_);
  // Drawing is split by box only on an image surface whose clip was made from several rectangles;
  // everything else is drawn once.
  if (!state().severalClipBoxes || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) {
    draw();
    return;
  }
  cairo_rectangle_int_t reach{0, 0, cairo_image_surface_get_width(target),
                              cairo_image_surface_get_height(target)};
  if (deviceBounds && changesOnlyWhereDrawn(cairo_get_operator(cr_))) {
    // With a pixel more each way for the edges Cairo smooths.
    const CGRect r = *deviceBounds;
    // The bounds are widened to whole pixels plus one on each side: a span from 10.5 to 20.2
    // reaches 9 to 22.
    const double left = std::floor(r.origin.x) - 1, top = std::floor(r.origin.y) - 1;
    const double right = std::ceil(CGRectGetMaxX(r)) + 1, bottom = std::ceil(CGRectGetMaxY(r)) + 1;
    // Bounds too large for int, or NaN, fall back to drawing once.
    if (!(left > -1e9 && top > -1e9 && right < 1e9 && bottom < 1e9)) {
      draw();
      return;
    }
    reach = {int(left), int(top), int(right - left), int(bottom - top)};
  }
  // The boxes read and clipped to in device space; `draw` sets its own matrix.
  cairo_identity_matrix(cr_);
  // A drawing that meets one box at most: Cairo cuts the clip down to what it meets itself.
  std::vector<cairo_rectangle_int_t> boxes;
  // If the boxes cannot be read, or the clip has at most one box, the drawing is done once as it
  // is.
  if (!CGClipBoxesOnWholePixels(cr_, reach, boxes) || boxes.size() <= 1) {
    draw();
    return;
  }
  // The drawing is repeated once for each box, each time clipped to that box inside a saved state.
  for (const cairo_rectangle_int_t& box : boxes) {
    cairo_save(cr_);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, box.x, box.y, box.width, box.height);
    cairo_clip(cr_);
    draw();
    cairo_restore(cr_);
  }
}

void CGContext::compositeGroup(cairo_pattern_t* content, std::optional<CGRect> deviceBounds) {
  const GState& g = state();
  cairo_operator_t op = cgcontext::operatorFor(g.blend);
  cairo_identity_matrix(cr_);
  // With a mask, the shadow and the content are first gathered into a group so the mask cuts both,
  // and the blend mode applies only when that group is laid on.
  if (g.mask) cairo_push_group(cr_);
  cairo_set_operator(cr_, g.mask ? CAIRO_OPERATOR_OVER : op);
  if (g.shadowActive()) {
    // Offset and blur are in the base space.
    const CGAffineTransform& b = base_;
    // The shadow offset goes through only the linear part of the base transform, without its
    // translation.
    CGFloat dx = b.a * g.shadowOffset.width + b.c * g.shadowOffset.height;
    CGFloat dy = b.b * g.shadowOffset.width + b.d * g.shadowOffset.height;
    CGFloat scale = std::sqrt(std::fabs(b.a * b.d - b.b * b.c));
    // sigma is half the blur times the base's area scale, and the spread covers the blur's tail: a
    // blur of 4 at scale 2 gives sigma 4 and a spread of 13.
    double sigma = g.shadowBlur * scale / 2;
    double spread = std::ceil(3 * sigma) + 1;
    // The region whose alpha is blurred: what was drawn, widened by the blur, within the clip.
    double cx0, cy0, cx1, cy1;
    cairo_clip_extents(cr_, &cx0, &cy0, &cx1, &cy1);
    CGRect clipBox = cgcontext::boxOf(cx0, cy0, cx1, cy1);
    CGRect drawn = deviceBounds ? CGRectIntersection(*deviceBounds, clipBox) : clipBox;
    CGRect region = CGRectIntegral(CGRectInset(drawn, -spread, -spread));
    // An empty region, or one of 32768 pixels or more on a side, gets no shadow, only the content.
    if (!CGRectIsEmpty(region) && region.size.width < 32768 && region.size.height < 32768) {
      int w = int(region.size.width), h = int(region.size.height);
      cgcontext::SurfacePtr alpha =
          cgcontext::adopt(cairo_image_surface_create(CAIRO_FORMAT_A8, w, h));
      cairo_t* acr = cairo_create(alpha.get());
      cairo_translate(acr, -region.origin.x, -region.origin.y);
      cairo_set_source(acr, content);
      // Only the content's alpha reaches the A8 plane, shifted so the region's corner sits at 0,0.
      cairo_paint(acr);
      cairo_destroy(acr);
      cairo_surface_flush(alpha.get());
      CGBlurAlphaPlane(cairo_image_surface_get_data(alpha.get()), w, h,
                       cairo_image_surface_get_stride(alpha.get()), sigma);
      cairo_surface_mark_dirty(alpha.get());
      CGRGBA c = g.shadowColor->rgba();
      cairo_set_source_rgba(cr_, c.r, c.g, c.b, c.a);
      // The blurred alpha masks the shadow colour, placed back at the region's corner plus the
      // offset.
      cairo_mask_surface(cr_, alpha.get(), region.origin.x + dx, region.origin.y + dy);
    }
  }
  // The content is laid on after the shadow, so it lies above it.
  cairo_set_source(cr_, content);
  cairo_paint(cr_);
  if (g.mask) {
    cairo_pattern_t* both = cairo_pop_group(cr_);
    cairo_set_operator(cr_, op);
    cairo_set_source(cr_, both);
    cairo_mask_surface(cr_, g.mask.get(), 0, 0);
    cairo_pattern_destroy(both);
  }
}

// ---- clipping

void CGContext::clip() {
  // A stroked area clips by multiplying its coverage into the mask clip, not through a Cairo clip.
  if (strokedPath_) {
    log("clipToStrokedPath", strokedPath_->deviceBounds, [] { return std::string(); });
    state().mask = intersectMasks(state().mask, strokedPath_->coverage);
    strokedPath_.reset();
    path_ = CGPath();
    return;
  }
  saveCairoState();
  cairo_identity_matrix(cr_);
  cairo_new_path(cr_);
  emitPath(path_);
  cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
  cairo_clip(cr_);
  // While pixels are pending, each clip step is also recorded as a chain in the state.
  if (pixelsPending_)
    state().clips = std::make_shared<const ClipStep>(ClipStep{path_, false, state().clips});
  path_ = CGPath();
}

void CGContext::eoClip() {
  if (strokedPath_) {
    // A stroked area clips the same way under either fill rule.
    clip();
    return;
  }
  saveCairoState();
  cairo_identity_matrix(cr_);
  cairo_new_path(cr_);
  emitPath(path_);
  cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_clip(cr_);
  // The fill rule is set back to winding for the drawing that follows.
  cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
  if (pixelsPending_)
    state().clips = std::make_shared<const ClipStep>(ClipStep{path_, true, state().clips});
  path_ = CGPath();
}

void CGContext::clipToRect(CGRect rect) {
  beginPath();
  addRect(rect);
  clip();
}

void CGContext::clipToRects(const std::vector<CGRect>& rects) {
  beginPath();
  addRects(rects);
  clip();
  // Set after clip(), so drawInEachClipBox splits later drawing by box; a single rectangle stays
  // one box.
  if (rects.size() > 1) state().severalClipBoxes = true;
}

void CGContext::clipToMask(CGRect rect, const CGImageRef& image) {
  cairo_surface_t* mask = image ? image->maskSurface() : nullptr;
  // The coverage starts all zero, so a missing image or an empty rect clips everything away.
  cgcontext::SurfacePtr coverage = cgcontext::adopt(
      cairo_image_surface_create(CAIRO_FORMAT_A8, int(pixelWidth_), int(pixelHeight_)));
  if (mask && rect.size.width != 0 && rect.size.height != 0) {
    cairo_t* cr = cairo_create(coverage.get());
    cairo_matrix_t m = cgcontext::toCairo(state().ctm);
    cairo_set_matrix(cr, &m);
    // The image is flipped so that its first row lands at the top of rect.
    cairo_translate(cr, rect.origin.x, rect.origin.y + rect.size.height);
    cairo_scale(cr, rect.size.width / double(image->width()),
                -rect.size.height / double(image->height()));
    cairo_pattern_t* p = cairo_pattern_create_for_surface(mask);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(
        p, cgcontext::filterFor(state().interpolation, image->shouldInterpolate()));
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
    cairo_rectangle(cr, 0, 0, double(image->width()), double(image->height()));
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(coverage.get());
  }
  state().mask = intersectMasks(state().mask, coverage);
}

CGRect CGContext::getClipBoundingBox() const {
  // The clip is read in device space and mapped back through the inverse ctm; under a rotation,
  // the result is the bounding box of the rotated box.
  cairo_save(cr_);
  cairo_identity_matrix(cr_);
  double x0, y0, x1, y1;
  cairo_clip_extents(cr_, &x0, &y0, &x1, &y1);
  cairo_restore(cr_);
  CGRect device = cgcontext::boxOf(x0, y0, x1, y1);
  return CGRectApplyAffineTransform(device, CGAffineTransformInvert(state().ctm));
}

// ---- transparency layers

void CGContext::beginTransparencyLayer() {
  saveGState();
  startLayer();
}

void CGContext::beginTransparencyLayerWithRect(CGRect rect) {
  saveGState();
  clipToRect(rect);
  startLayer();
}

void CGContext::startLayer() {
  // The layer records the state depth after saveGState, so endTransparencyLayer can unwind any
  // states saved inside the layer and left open.
  layers_.push_back({states_.size()});
  GState& g = state();
  // Inside the layer, drawing starts with no alpha, blend mode, shadow or mask; the saved state
  // keeps these, and they apply when the layer is composited.
  g.alpha = 1;
  g.blend = CGBlendMode::Normal;
  g.shadowColor.reset();
  g.mask.reset();
  saveCairoState();
  cairo_push_group(cr_);
}

void CGContext::endTransparencyLayer() {
  // An end without a matching begin does nothing.
  if (layers_.empty()) return;
  size_t depth = layers_.back().depth;
  // States saved inside the layer and not restored are popped, each one undoing its own Cairo
  // save.
  while (states_.size() > depth) {
    if (state().cairoSaved) cairo_restore(cr_);
    states_.pop_back();
  }
  // The layer's own save, made before its group.
  cairo_pattern_t* content = cairo_pop_group(cr_);
  layers_.pop_back();
  // Popping the state saved at begin brings back the alpha, blend mode, shadow and mask that paint
  // then applies to the whole layer.
  if (state().cairoSaved) cairo_restore(cr_);
  states_.pop_back();
  double x0, y0, x1, y1;
  cairo_save(cr_);
  cairo_identity_matrix(cr_);
  cairo_clip_extents(cr_, &x0, &y0, &x1, &y1);
  cairo_restore(cr_);
  log("transparencyLayer", cgcontext::boxOf(x0, y0, x1, y1), [] { return std::string(); });
  // Painted without bounds, so the shadow region and per-box drawing cover the whole clip.
  paint(
      [&] {
        cairo_identity_matrix(cr_);
        cairo_set_source(cr_, content);
        cairo_paint_with_alpha(cr_, state().alpha);
      },
      std::nullopt);
  cairo_pattern_destroy(content);
}

// ---- gradients

void CGContext::drawGradient(cairo_pattern_t* pattern, CGGradientDrawingOptions options,
                             bool linear, CGPoint p0, CGFloat r0, CGPoint p1, CGFloat r1,
                             const char* op) {
  bool before = options & kCGGradientDrawsBeforeStartLocation;
  bool after = options & kCGGradientDrawsAfterEndLocation;
  // If either end is extended, both ends are padded and the side not asked for is clipped away
  // below; with neither, the gradient draws only between its ends.
  cairo_pattern_set_extend(pattern, before || after ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
  double x0, y0, x1, y1;
  cairo_save(cr_);
  cairo_identity_matrix(cr_);
  cairo_clip_extents(cr_, &x0, &y0, &x1, &y1);
  cairo_restore(cr_);
  log(op, cgcontext::boxOf(x0, y0, x1, y1), [] { return std::string(); });
  paint(
      [&] {
        applyUserMatrix();
        // One end extended and not the other: cut away the side that must stay empty.
        if (before != after) {
          const double far = 1e6;
          if (linear) {
            CGFloat dx = p1.x - p0.x, dy = p1.y - p0.y, len = std::hypot(dx, dy);
            if (len > 0) {
              dx /= len;
              dy /= len;
              // Keep the half-plane beyond the start (after only) or before the end.
              CGPoint o = before ? p1 : p0;
              // s is the direction to keep from o, and n is its normal; the four points form a
              // huge rectangle on that side.
              CGFloat sx = before ? -dx : dx, sy = before ? -dy : dy;
              CGFloat nx = -sy, ny = sx;
              cairo_move_to(cr_, o.x + nx * far, o.y + ny * far);
              cairo_line_to(cr_, o.x - nx * far, o.y - ny * far);
              cairo_line_to(cr_, o.x - nx * far + sx * far, o.y - ny * far + sy * far);
              cairo_line_to(cr_, o.x + nx * far + sx * far, o.y + ny * far + sy * far);
              cairo_close_path(cr_);
              cairo_clip(cr_);
            }
          } else if (after && r0 > 0) {
            // Everything outside the start circle.
            cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
            cairo_rectangle(cr_, -far, -far, 2 * far, 2 * far);
            cairo_new_sub_path(cr_);
            // Under the even-odd rule, the circle becomes a hole in the huge rectangle.
            cairo_arc(cr_, p0.x, p0.y, r0, 0, 2 * M_PI);
            cairo_clip(cr_);
            cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
          } else if (before) {
            // Everything inside the end circle.
            cairo_new_sub_path(cr_);
            // A negative end radius is treated as zero.
            cairo_arc(cr_, p1.x, p1.y, std::max<CGFloat>(r1, 0), 0, 2 * M_PI);
            cairo_clip(cr_);
          }
        }
        cairo_set_source(cr_, pattern);
        cairo_paint_with_alpha(cr_, state().alpha);
      },
      std::nullopt);
}

namespace {

void addStops(cairo_pattern_t* p, const CGGradientRef& gradient) {
  for (const auto& s : gradient->stops())
    cairo_pattern_add_color_stop_rgba(p, s.location, s.color.r, s.color.g, s.color.b, s.color.a);
}

}  // namespace

void CGContext::drawLinearGradient(const CGGradientRef& gradient, CGPoint start, CGPoint end,
                                   CGGradientDrawingOptions options) {
  if (!gradient) return;
  cairo_pattern_t* p = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
  addStops(p, gradient);
  drawGradient(p, options, true, start, 0, end, 0, "drawLinearGradient");
  cairo_pattern_destroy(p);
}

void CGContext::drawRadialGradient(const CGGradientRef& gradient, CGPoint startCenter,
                                   CGFloat startRadius, CGPoint endCenter, CGFloat endRadius,
                                   CGGradientDrawingOptions options) {
  if (!gradient) return;
  // Negative radii are clamped to zero for Cairo, while drawGradient receives them as given.
  cairo_pattern_t* p =
      cairo_pattern_create_radial(startCenter.x, startCenter.y, std::max<CGFloat>(0, startRadius),
                                  endCenter.x, endCenter.y, std::max<CGFloat>(0, endRadius));
  addStops(p, gradient);
  drawGradient(p, options, false, startCenter, startRadius, endCenter, endRadius,
               "drawRadialGradient");
  cairo_pattern_destroy(p);
}

void CGContext::flush() {
  cairo_surface_flush(target_);
}

// ---- drawing by others on this context

cairo_t* CGContext::beginCairoDrawing(std::optional<CGRect> userBounds) {
  if (pixelsPending_) takePixels();
  willPaint();
  ++paintCount_;
  ++externalDepth_;
  cairo_save(cr_);
  const GState& g = state();
  // endCairoDrawing checks the state again to decide whether to pop a group, so the shadow and
  // mask must stay unchanged between the two calls.
  bool grouped = g.shadowActive() || g.mask;
  if (grouped) {
    cairo_push_group(cr_);
  } else {
    cairo_set_operator(cr_, cgcontext::operatorFor(g.blend));
  }
  // The bounds are kept in device space for the shadow region computed at the end.
  cairoBounds_ = userBounds ? std::optional<CGRect>(deviceRectFromUser(*userBounds)) : std::nullopt;
  applyUserMatrix();
  // The caller starts with the fill colour as source, the user matrix and an empty path.
  setSource(true);
  cairo_set_antialias(
      cr_, g.antialias && g.allowsAntialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  cairo_new_path(cr_);
  return cr_;
}

void CGContext::endCairoDrawing() {
  // An end without a matching begin does nothing.
  if (externalDepth_ == 0) return;
  --externalDepth_;
  const GState& g = state();
  if (g.shadowActive() || g.mask) {
    cairo_pattern_t* content = cairo_pop_group(cr_);
    compositeGroup(content, cairoBounds_);
    cairo_pattern_destroy(content);
  }
  cairo_restore(cr_);
  // Matches the willPaint made in beginCairoDrawing.
  didPaint();
}
