// What a drawing context keeps and the small conversions its files share (private to
// CGContext.cpp, CGContext+Painting.cpp and CGContext+Images.cpp): the graphics state, transparency
// layers, a stroked path kept as coverage, and the mapping of the platform's modes onto Cairo's.
#pragma once

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "CoreGraphics/CGContext.h"

namespace cgcontext {

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using SurfacePtr = std::shared_ptr<cairo_surface_t>;

inline SurfacePtr adopt(cairo_surface_t* s) {
  return SurfacePtr(s, SurfaceDeleter());
}

inline cairo_matrix_t toCairo(const CGAffineTransform& t) {
  cairo_matrix_t m;
  cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
  return m;
}

// Cairo device space (y down) <-> the platform's device space (y up) of a surface `h` high.
inline CGAffineTransform flipOf(size_t h) {
  return CGAffineTransformMake(1, 0, 0, -1, 0, CGFloat(h));
}

inline cairo_operator_t operatorFor(CGBlendMode mode) {
  switch (mode) {
    case CGBlendMode::Normal:
    case CGBlendMode::PlusDarker:
      return CAIRO_OPERATOR_OVER;
    case CGBlendMode::Multiply:
      return CAIRO_OPERATOR_MULTIPLY;
    case CGBlendMode::Screen:
      return CAIRO_OPERATOR_SCREEN;
    case CGBlendMode::Overlay:
      return CAIRO_OPERATOR_OVERLAY;
    case CGBlendMode::Darken:
      return CAIRO_OPERATOR_DARKEN;
    case CGBlendMode::Lighten:
      return CAIRO_OPERATOR_LIGHTEN;
    case CGBlendMode::ColorDodge:
      return CAIRO_OPERATOR_COLOR_DODGE;
    case CGBlendMode::ColorBurn:
      return CAIRO_OPERATOR_COLOR_BURN;
    case CGBlendMode::SoftLight:
      return CAIRO_OPERATOR_SOFT_LIGHT;
    case CGBlendMode::HardLight:
      return CAIRO_OPERATOR_HARD_LIGHT;
    case CGBlendMode::Difference:
      return CAIRO_OPERATOR_DIFFERENCE;
    case CGBlendMode::Exclusion:
      return CAIRO_OPERATOR_EXCLUSION;
    case CGBlendMode::Hue:
      return CAIRO_OPERATOR_HSL_HUE;
    case CGBlendMode::Saturation:
      return CAIRO_OPERATOR_HSL_SATURATION;
    case CGBlendMode::Color:
      return CAIRO_OPERATOR_HSL_COLOR;
    case CGBlendMode::Luminosity:
      return CAIRO_OPERATOR_HSL_LUMINOSITY;
    case CGBlendMode::Clear:
      return CAIRO_OPERATOR_CLEAR;
    case CGBlendMode::Copy:
      return CAIRO_OPERATOR_SOURCE;
    case CGBlendMode::SourceIn:
      return CAIRO_OPERATOR_IN;
    case CGBlendMode::SourceOut:
      return CAIRO_OPERATOR_OUT;
    case CGBlendMode::SourceAtop:
      return CAIRO_OPERATOR_ATOP;
    case CGBlendMode::DestinationOver:
      return CAIRO_OPERATOR_DEST_OVER;
    case CGBlendMode::DestinationIn:
      return CAIRO_OPERATOR_DEST_IN;
    case CGBlendMode::DestinationOut:
      return CAIRO_OPERATOR_DEST_OUT;
    case CGBlendMode::DestinationAtop:
      return CAIRO_OPERATOR_DEST_ATOP;
    case CGBlendMode::XOR:
      return CAIRO_OPERATOR_XOR;
    case CGBlendMode::PlusLighter:
      return CAIRO_OPERATOR_ADD;
  }
  return CAIRO_OPERATOR_OVER;
}

inline cairo_filter_t filterFor(CGInterpolationQuality q, bool interpolate) {
  if (!interpolate) return CAIRO_FILTER_NEAREST;
  switch (q) {
    case CGInterpolationQuality::None:
      return CAIRO_FILTER_NEAREST;
    case CGInterpolationQuality::Low:
      return CAIRO_FILTER_FAST;
    case CGInterpolationQuality::High:
      return CAIRO_FILTER_BEST;
    default:
      return CAIRO_FILTER_GOOD;
  }
}

inline std::string num(CGFloat v) {
  if (std::fabs(v) < 5e-4) return "0";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

inline CGRect boxOf(double x0, double y0, double x1, double y1) {
  return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}

inline const CGColorRef& opaqueBlack() {
  static const CGColorRef black = CGColor::createGenericGray(0, 1);
  return black;
}

}  // namespace cgcontext

// A clip a deferred context made before it painted: to be set again on its pixels.
struct CGContext::ClipStep {
  CGPath devicePath;
  bool evenOdd = false;
  std::shared_ptr<const ClipStep> before;  // the clips made before it
};

struct CGContext::GState {
  CGAffineTransform ctm;  // user -> Cairo device
  CGColorRef fill = cgcontext::opaqueBlack();
  CGColorRef stroke = cgcontext::opaqueBlack();
  CGFloat alpha = 1;
  CGFloat lineWidth = 1;
  CGLineCap cap = CGLineCap::Butt;
  CGLineJoin join = CGLineJoin::Miter;
  CGFloat miterLimit = 10;
  std::vector<double> dash;
  CGFloat dashPhase = 0;
  CGBlendMode blend = CGBlendMode::Normal;
  bool antialias = true;
  bool allowsAntialias = true;
  CGInterpolationQuality interpolation = CGInterpolationQuality::Default;
  CGSize shadowOffset;
  CGFloat shadowBlur = 0;
  CGColorRef shadowColor;      // nullptr: no shadow
  cgcontext::SurfacePtr mask;  // A8 over the whole surface; nullptr: no mask clip
  // The clips in force, newest first, while a deferred context has no pixels yet.
  std::shared_ptr<const ClipStep> clips;
  // A Cairo save stands for this state (saveCairoState), which its restore takes back.
  bool cairoSaved = false;
  // The clip was cut to several rectangles (clipToRects): drawings are made box by box.
  bool severalClipBoxes = false;

  bool shadowActive() const {
    return shadowColor && shadowColor->alpha() > 0 &&
           (shadowBlur > 0 || shadowOffset.width != 0 || shadowOffset.height != 0);
  }
};

struct CGContext::Layer {
  size_t depth;  // states_.size() after the layer's own save
};

// The area a stroke covers, kept as coverage (replacePathWithStrokedPath).
struct CGContext::StrokedArea {
  cgcontext::SurfacePtr coverage;  // A8 over the whole surface
  CGRect deviceBounds;
};
