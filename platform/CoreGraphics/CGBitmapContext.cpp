/*
 * Turns caller-supplied or self-allocated pixel memory into a Cairo drawing target. When the pixel
 * layout has a native Cairo format with a usable stride, Cairo draws straight into the bytes.
 * Otherwise drawing goes to an ARGB32 working surface: willPaint converts the bytes into it before
 * each paint, and didPaint converts the result back afterwards. lastExported_ holds the bytes as
 * they were last written back, so willPaint converts again only when the caller has changed them
 * in between.
 */
#include "CoreGraphics/CGBitmapContext.h"

#include <cstring>

#include "CoreGraphics/CGSurfaceMemory.h"

struct CGBitmapContext::Made : CGBitmapContext {
  Made(cairo_surface_t* s, size_t w, size_t h) : CGBitmapContext(s, w, h) {}
};

CGBitmapContext::CGBitmapContext(cairo_surface_t* surface, size_t width, size_t height)
    : CGContext(surface, width, height) {}

CGBitmapContext::~CGBitmapContext() {
  // Only the converting case owns a working surface.
  if (working_) cairo_surface_destroy(working_);
}

std::shared_ptr<CGBitmapContext> CGBitmapContext::create(void* data, size_t width, size_t height,
                                                         size_t bitsPerComponent,
                                                         size_t bytesPerRow,
                                                         const CGColorSpaceRef& space,
                                                         CGBitmapInfo bitmapInfo) {
  // Each side must be between 1 and 32767 pixels.
  if (width == 0 || height == 0 || width > 32767 || height > 32767) return nullptr;
  CGImageAlphaInfo alpha = CGImageAlphaInfo(bitmapInfo & kCGBitmapAlphaInfoMask);
  CGColorSpaceModel model = space ? space->model() : CGColorSpaceModel::Unknown;
  // Alpha-only and monochrome bitmaps use 8 bits per pixel; all others use 32.
  size_t bpp = alpha == kCGImageAlphaOnly || model == CGColorSpaceModel::Monochrome ? 8 : 32;
  // Without a colour space, only an alpha-only bitmap can be made.
  if (model == CGColorSpaceModel::Unknown && alpha != kCGImageAlphaOnly) return nullptr;
  auto layout = CGPixelLayout::make(model, bitsPerComponent, bpp, bitmapInfo, true);
  if (!layout) return nullptr;
  size_t minRow = width * layout->bytesPerPixel;
  // A row length of zero is derived from the width, rounded up to a multiple of 4: 10 pixels of 4
  // bytes give 40, and 10 pixels of 1 byte give 12.
  if (bytesPerRow == 0) bytesPerRow = (minRow + 3) & ~size_t(3);
  if (bytesPerRow < minRow) return nullptr;

  std::vector<uint8_t> owned;
  uint8_t* bytes = static_cast<uint8_t*>(data);
  if (!bytes) {
    // Without caller memory, the context allocates zeroed bytes of bytesPerRow * height and keeps
    // them in owned_.
    owned.assign(bytesPerRow * height, 0);
    bytes = owned.data();
  }
  cairo_format_t native = layout->nativeFormat();
  // Cairo can use the bytes in place only with a native format, a row length divisible by 4, and a
  // row at least as long as Cairo's stride for the width.
  bool direct = native != CAIRO_FORMAT_INVALID && bytesPerRow % 4 == 0 &&
                bytesPerRow >= size_t(cairo_format_stride_for_width(native, int(width)));
  cairo_surface_t* surface;
  if (direct) {
    surface = cairo_image_surface_create_for_data(bytes, native, int(width), int(height),
                                                  int(bytesPerRow));
  } else {
    surface = CGImageSurfaceCreate(CAIRO_FORMAT_ARGB32, int(width), int(height));
  }
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  auto ctx = std::make_shared<Made>(surface, width, height);
  ctx->owned_ = std::move(owned);
  // Moving a vector keeps its buffer, so owned_.data() is the same memory the direct surface was
  // created on.
  ctx->data_ = ctx->owned_.empty() ? bytes : ctx->owned_.data();
  if (!direct) {
    ctx->working_ = surface;  // the reference made above
  } else {
    cairo_surface_destroy(surface);  // the context holds its own
  }
  ctx->width_ = width;
  ctx->height_ = height;
  ctx->bytesPerRow_ = bytesPerRow;
  ctx->space_ = space;
  ctx->bitmapInfo_ = bitmapInfo;
  ctx->layout_ = *layout;
  // Sized like data_, so the memcmp in willPaint compares the whole buffer.
  if (!direct) ctx->lastExported_.assign(bytesPerRow * height, 0xA5);  // forces the first import
  return ctx;
}

void CGBitmapContext::willPaint() {
  if (!working_) {
    // The caller may have written the bytes since the last drawing.
    cairo_surface_mark_dirty(target_);
    return;
  }
  size_t size = bytesPerRow_ * height_;
  // If the bytes are unchanged since the last write-back, the working surface already holds these
  // pixels and is left as it is.
  if (std::memcmp(lastExported_.data(), data_, size) == 0) return;
  cairo_surface_flush(working_);
  CGPixelsToARGB32(layout_, data_, bytesPerRow_, cairo_image_surface_get_data(working_),
                   size_t(cairo_image_surface_get_stride(working_)), width_, height_);
  cairo_surface_mark_dirty(working_);
}

void CGBitmapContext::didPaint() {
  if (!working_) {
    cairo_surface_flush(target_);
    return;
  }
  cairo_surface_flush(working_);
  CGPixelsFromARGB32(layout_, cairo_image_surface_get_data(working_),
                     size_t(cairo_image_surface_get_stride(working_)), data_, bytesPerRow_, width_,
                     height_);
  // Remembers what was written, so the next willPaint can tell whether the caller has changed the
  // bytes.
  std::memcpy(lastExported_.data(), data_, bytesPerRow_ * height_);
}

CGImageRef CGBitmapContext::createImage() {
  flush();
  if (!working_) cairo_surface_flush(target_);
  // The bytes are copied into the provider, so later drawing does not change the image.
  auto provider = CGDataProvider::createWithData(
      std::string(reinterpret_cast<const char*>(data_), bytesPerRow_ * height_));
  // An alpha-only layout gives an image without a colour space.
  CGColorSpaceRef space = layout_.model == CGPixelLayout::Model::AlphaOnly ? nullptr : space_;
  return CGImage::create(width_, height_, 8, layout_.bitsPerPixel, bytesPerRow_, space, bitmapInfo_,
                         provider);
}
