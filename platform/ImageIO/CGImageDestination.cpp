/*
 * Encodes one picture as PNG or JPEG. createWithData picks the format, addImage stores the picture
 * and any quality, and finalize runs the matching one-call encoder and keeps its bytes. The
 * one-call forms make a colour surface through colorSurface, pass it to the imageio encoders, then
 * drop their reference to it.
 */
#include "ImageIO/CGImageDestination.h"

#include <algorithm>

#include "CoreGraphics/CGSurfaceMemory.h"
#include "ImageIO/ImageCodecs.h"

// As a nested class, Made may call the private constructor, so make_shared can build a destination
// while outside code cannot.
struct CGImageDestination::Made : CGImageDestination {};

std::shared_ptr<CGImageDestination> CGImageDestination::createWithData(std::string_view type) {
  if (type != kUTTypePNG && type != kUTTypeJPEG) return nullptr;
  auto d = std::make_shared<Made>();
  d->png_ = type == kUTTypePNG;
  return d;
}

// A later call replaces the picture. The quality changes only when properties hold a number, and
// it is clamped, so 1.5 becomes 1.0.
void CGImageDestination::addImage(CGImageRef image, const Value& properties) {
  image_ = std::move(image);
  Value q = properties[kCGImageDestinationLossyCompressionQuality];
  if (q.isNumber()) quality_ = std::clamp(q.doubleValue(), 0.0, 1.0);
}

bool CGImageDestination::finalize() {
  // Cleared first, so a failed finalize leaves no bytes from an earlier call.
  data_.clear();
  if (!image_) return false;
  auto out = png_ ? encodePNG(image_) : encodeJPEG(image_, quality_);
  if (!out) return false;
  data_ = std::move(*out);
  return true;
}

namespace {

// The picture as an ARGB32 or RGB24 surface (masks and alpha-only pictures are drawn black).
cairo_surface_t* colorSurface(const CGImageRef& image) {
  // Both successful paths return a reference that the caller must destroy: the picture's own
  // surface, or a new one.
  cairo_surface_t* s = image ? image->surface() : nullptr;
  if (!s) return nullptr;
  cairo_format_t f = cairo_image_surface_get_format(s);
  if (f == CAIRO_FORMAT_ARGB32 || f == CAIRO_FORMAT_RGB24) return cairo_surface_reference(s);
  cairo_surface_t* out =
      CGImageSurfaceCreate(CAIRO_FORMAT_ARGB32, int(image->width()), int(image->height()));
  cairo_t* cr = cairo_create(out);
  cairo_set_source_rgb(cr, 0, 0, 0);
  // Paints black through the picture's alpha, so a mask becomes black wherever it covers.
  cairo_mask_surface(cr, s, 0, 0);
  cairo_destroy(cr);
  return out;
}

}  // namespace

namespace {

std::optional<std::string> encodePNGWith(const CGImageRef& image, imageio::PNGEffort effort) {
  cairo_surface_t* s = colorSurface(image);
  if (!s) return std::nullopt;
  auto out = imageio::encodePNG(s, effort);
  cairo_surface_destroy(s);
  return out;
}

}  // namespace

std::optional<std::string> CGImageDestination::encodePNG(const CGImageRef& image) {
  return encodePNGWith(image, imageio::PNGEffort::Small);
}

std::optional<std::string> CGImageDestination::encodePNGQuickly(const CGImageRef& image) {
  return encodePNGWith(image, imageio::PNGEffort::Quick);
}

std::optional<std::string> CGImageDestination::encodeJPEG(const CGImageRef& image, double quality) {
  cairo_surface_t* s = colorSurface(image);
  if (!s) return std::nullopt;
  auto out = imageio::encodeJPEG(s, std::clamp(quality, 0.0, 1.0));
  cairo_surface_destroy(s);
  return out;
}
