// Pictures drawn through a context: laid on from a copy kept with them or straight on the
// pixels where that gives the filter's pixels, else through Cairo's filter.
#include <cmath>
#include <optional>
#include <string>

#include "CoreGraphics/CGContext+State.h"
#include "CoreGraphics/CGContext.h"
#include "CoreGraphics/CGOnWholePixels.h"
#include "CoreGraphics/CGPictureCopies.h"
#include "CoreGraphics/CGPixelClip.h"

void CGContext::drawImage(CGRect rect, const CGImageRef& image) {
  drawImageInternal(rect, image, false);
}

void CGContext::drawTiledImage(CGRect rect, const CGImageRef& image) {
  drawImageInternal(rect, image, true);
}

void CGContext::drawImageInternal(CGRect rect, const CGImageRef& image, bool tiled) {
  if (!image || rect.size.width == 0 || rect.size.height == 0) return;
  cairo_surface_t* surface = image->surface();
  if (!surface) return;
  CGRect device = deviceRectFromUser(rect);
  log(tiled ? "drawTiledImage" : "drawImage", device, [&] {
    std::string d = "image=";
    d += image->sourceName().empty() ? "?" : "\"" + image->sourceName() + "\"";
    d += " size=" + std::to_string(image->width()) + "x" + std::to_string(image->height());
    if (image->isMask()) {
      d += " " + colorText(true);
    } else if (state().alpha != 1) {
      d += " alpha=" + cgcontext::num(state().alpha);
    }
    return d;
  });
  double iw = double(image->width()), ih = double(image->height());
  // Where the image's pixels land on the device: at exactly half their size and upright, they
  // come from the copy of their means (off whole pixels, or of an odd size, spread over their
  // neighbours as any picture's filter spreads them).
  const cairo_filter_t filter =
      cgcontext::filterFor(state().interpolation, image->shouldInterpolate());
  const CGAffineTransform onDevice = CGAffineTransformConcat(
      CGAffineTransformMake(rect.size.width / iw, 0, 0, -rect.size.height / ih, rect.origin.x,
                            rect.origin.y + rect.size.height),
      state().ctm);
  auto whole = [](CGFloat v) { return std::fabs(v - std::round(v)) < 1e-9; };
  cairo_surface_t* half = nullptr;
  if (!tiled && !image->isMask() && filter == CAIRO_FILTER_GOOD && onDevice.a == 0.5 &&
      onDevice.d == 0.5 && onDevice.b == 0 && onDevice.c == 0)
    half = CGHalfSizeCopy(surface);
  const bool halfOnPixels =
      half && whole(onDevice.tx) && whole(onDevice.ty) && int(iw) % 2 == 0 && int(ih) % 2 == 0;
  // Off whole pixels, at its size (or half of it, from the copy of its means) and upright: laid
  // on from a copy filtered once, where no clip cuts through pixels (the copy's edge is cut
  // alone).
  const double fx = onDevice.tx - std::floor(onDevice.tx),
               fy = onDevice.ty - std::floor(onDevice.ty);
  const bool mayShift = !tiled && !image->isMask() && filter == CAIRO_FILTER_GOOD &&
                        onDevice.b == 0 && onDevice.c == 0 && (fx != 0 || fy != 0) &&
                        state().alpha == 1 && state().blend == CGBlendMode::Normal &&
                        ((half && !halfOnPixels) || (!half && onDevice.a == 1 && onDevice.d == 1));
  // At its size, upright on whole pixels, laid on as it is: no filter changes its pixels.
  const bool atSize = !tiled && !image->isMask() && onDevice.a == 1 && onDevice.d == 1 &&
                      onDevice.b == 0 && onDevice.c == 0 && whole(onDevice.tx) &&
                      whole(onDevice.ty) && state().alpha == 1;
  cairo_surface_t* shifted = nullptr;
  paint(
      [&] {
        const GState& g = state();
        if (halfOnPixels && g.alpha == 1 &&
            CGPictureOnWholePixels(cr_, half, std::round(onDevice.tx), std::round(onDevice.ty)))
          return;
        if (halfOnPixels) {
          cairo_identity_matrix(cr_);
          cairo_translate(cr_, std::round(onDevice.tx), std::round(onDevice.ty));
          cairo_rectangle(cr_, 0, 0, iw / 2, ih / 2);
          cairo_clip(cr_);
          cairo_set_source_surface(cr_, half, 0, 0);
          cairo_paint_with_alpha(cr_, g.alpha);
          return;
        }
        if (mayShift && CGClipIsOnWholePixels(cr_))
          shifted =
              half ? CGShiftedCopyOf(half, fx, fy, false) : CGShiftedCopyOf(surface, fx, fy, true);
        if (shifted &&
            CGPictureOnWholePixels(cr_, shifted, std::floor(onDevice.tx), std::floor(onDevice.ty)))
          return;
        if (shifted) {
          cairo_identity_matrix(cr_);
          cairo_set_source_surface(cr_, shifted, std::floor(onDevice.tx), std::floor(onDevice.ty));
          cairo_paint(cr_);
          return;
        }
        if (half) {
          cairo_identity_matrix(cr_);
          cairo_translate(cr_, onDevice.tx, onDevice.ty);
          cairo_pattern_t* p = cairo_pattern_create_for_surface(half);
          cairo_pattern_set_filter(p, CAIRO_FILTER_BILINEAR);
          cairo_set_source(cr_, p);
          cairo_paint_with_alpha(cr_, g.alpha);
          cairo_pattern_destroy(p);
          return;
        }
        if (atSize &&
            CGPictureOnWholePixels(cr_, surface, std::round(onDevice.tx), std::round(onDevice.ty)))
          return;
        applyUserMatrix();
        cairo_translate(cr_, rect.origin.x, rect.origin.y + rect.size.height);
        cairo_scale(cr_, rect.size.width / iw, -rect.size.height / ih);
        cairo_pattern_t* p = cairo_pattern_create_for_surface(surface);
        cairo_pattern_set_filter(p, filter);
        cairo_pattern_set_extend(p, tiled ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
        if (!tiled) {
          cairo_rectangle(cr_, 0, 0, iw, ih);
          cairo_clip(cr_);
        }
        if (image->isMask()) {
          CGRGBA c = g.fill ? g.fill->rgba() : CGRGBA{0, 0, 0, 1};
          cairo_set_source_rgba(cr_, c.r, c.g, c.b, c.a * g.alpha);
          cairo_mask(cr_, p);
        } else {
          cairo_set_source(cr_, p);
          cairo_paint_with_alpha(cr_, g.alpha);
        }
        cairo_pattern_destroy(p);
      },
      tiled ? std::nullopt : std::optional<CGRect>(device));
  if (shifted) cairo_surface_destroy(shifted);
}
