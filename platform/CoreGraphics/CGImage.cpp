/*
 * Images hold their pixels in one of three forms: a data provider's bytes in a described layout, a
 * Cairo image surface, or a decoder that runs on first use. surface() turns any of these into a
 * cached Cairo surface, either reading the provider's bytes in place or converting them.
 * maskSurface() derives a cached A8 alpha surface from that surface, and dataProvider() copies a
 * surface's bytes when the image has no provider. The cached members are filled under mutex_, and
 * each is made at most once. Cropping and masking build new images from existing ones, and data
 * providers can map files into memory.
 */
#include "CoreGraphics/CGImage.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "CoreGraphics/CGPixelLayout.h"
#include "CoreGraphics/CGSurfaceMemory.h"

// Every image the factories make is of this type.
struct CGImage::Made : CGImage {};

namespace {

// A new image surface of the format, nullptr when Cairo cannot make it.
cairo_surface_t* newSurface(cairo_format_t format, size_t width, size_t height) {
  cairo_surface_t* s = CGImageSurfaceCreate(format, int(width), int(height));
  // A surface whose status is not success is destroyed, and nullptr is returned in its place.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  return s;
}

CGColorSpaceModel modelOf(const CGColorSpaceRef& space) {
  return space ? space->model() : CGColorSpaceModel::Unknown;
}

bool sizeOk(size_t width, size_t height) {
  // Cairo's own limit on a side.
  return width > 0 && height > 0 && width <= 32767 && height <= 32767;
}

}  // namespace

CGDataProviderRef CGDataProvider::createWithFilename(std::string_view path) {
  const std::string p(path);
  // The descriptor is closed as soon as the file is mapped; a mapping stays valid after its
  // descriptor is closed.
  const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  void* start = MAP_FAILED;
  // Only a non-empty regular file is mapped. An empty file, a directory or a failed stat leaves
  // MAP_FAILED, and the call returns nullptr.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    // Writable but private: a stray write (none is meant) copies its page, never reaching the
    // file or faulting.
    start = ::mmap(nullptr, size_t(st.st_size), PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (start == MAP_FAILED) return nullptr;
  const size_t length = size_t(st.st_size);
  // The deleter unmaps exactly the mapped length when the last holder of the data lets go.
  std::shared_ptr<const void> mapping(
      start, [length](const void* s) { ::munmap(const_cast<void*>(s), length); });
  return CGDataProviderRef(
      new CGDataProvider(std::move(mapping), {static_cast<const char*>(start), length}));
}

CGDataProviderRef CGDataProvider::createWithSubdata(const CGDataProviderRef& data, size_t offset) {
  if (!data) return nullptr;
  // The part shares the whole's life.
  return CGDataProviderRef(
      new CGDataProvider(std::shared_ptr<const void>(data, data.get()),
                         data->data().substr(std::min(offset, data->data().size()))));
}

CGImage::~CGImage() {
  if (surface_) cairo_surface_destroy(surface_);
  if (maskSurface_) cairo_surface_destroy(maskSurface_);
}

CGImageRef CGImage::create(size_t width, size_t height, size_t bitsPerComponent,
                           size_t bitsPerPixel, size_t bytesPerRow, const CGColorSpaceRef& space,
                           CGBitmapInfo bitmapInfo, const CGDataProviderRef& provider,
                           const CGFloat* decode, bool shouldInterpolate,
                           CGColorRenderingIntent intent) {
  // An image given a decode array is refused (nullptr), as is an empty or oversized one.
  if (!provider || decode || !sizeOk(width, height)) return nullptr;
  CGColorSpaceModel model = modelOf(space);
  // An alpha-only image ignores its colour space: the model becomes Unknown, and space_ is then
  // stored as nullptr.
  if ((bitmapInfo & kCGBitmapAlphaInfoMask) == kCGImageAlphaOnly)
    model = CGColorSpaceModel::Unknown;
  auto layout = CGPixelLayout::make(model, bitsPerComponent, bitsPerPixel, bitmapInfo, false);
  if (!layout) return nullptr;
  if (bytesPerRow < width * layout->bytesPerPixel) return nullptr;
  // The last row needs only its pixels, not a whole stride. For example, height 2, stride 16 and
  // width 3 at 4 bytes need 16 + 12 = 28 bytes.
  if (provider->data().size() < (height - 1) * bytesPerRow + width * layout->bytesPerPixel)
    return nullptr;
  // Nothing is converted here; the bytes stay in the provider until surface() is asked for.
  auto image = std::make_shared<Made>();
  image->width_ = width;
  image->height_ = height;
  image->bitsPerComponent_ = bitsPerComponent;
  image->bitsPerPixel_ = bitsPerPixel;
  image->bytesPerRow_ = bytesPerRow;
  image->space_ = model == CGColorSpaceModel::Unknown ? nullptr : space;
  image->bitmapInfo_ = bitmapInfo;
  image->shouldInterpolate_ = shouldInterpolate;
  image->intent_ = intent;
  image->provider_ = provider;
  return image;
}

CGImageRef CGImage::createMask(size_t width, size_t height, size_t bitsPerComponent,
                               size_t bitsPerPixel, size_t bytesPerRow,
                               const CGDataProviderRef& provider, const CGFloat* decode,
                               bool shouldInterpolate) {
  if (!provider || bitsPerComponent != 8 || bitsPerPixel != 8 || !sizeOk(width, height) ||
      bytesPerRow < width)
    return nullptr;
  if (provider->data().size() < (height - 1) * bytesPerRow + width) return nullptr;
  auto image = std::make_shared<Made>();
  image->width_ = width;
  image->height_ = height;
  image->bitsPerComponent_ = 8;
  image->bitsPerPixel_ = 8;
  image->bytesPerRow_ = bytesPerRow;
  image->isMask_ = true;
  // Only the decode array {1, 0} is recognised, and it is kept as a flag that surface() reads when
  // it builds the alpha.
  image->maskDecodeInverted_ = decode && decode[0] == 1 && decode[1] == 0;
  image->shouldInterpolate_ = shouldInterpolate;
  image->provider_ = provider;
  return image;
}

CGImageRef CGImage::createWithSurface(cairo_surface_t* surface) {
  // Only image surfaces in ARGB32, RGB24 or A8 are accepted; anything else gives nullptr.
  if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return nullptr;
  cairo_format_t format = cairo_image_surface_get_format(surface);
  int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  if (w <= 0 || h <= 0) return nullptr;
  auto image = std::make_shared<Made>();
  image->width_ = size_t(w);
  image->height_ = size_t(h);
  image->bytesPerRow_ = size_t(cairo_image_surface_get_stride(surface));
  switch (format) {
    case CAIRO_FORMAT_ARGB32:
      image->space_ = CGColorSpace::createDeviceRGB();
      image->bitmapInfo_ = kCGImageAlphaPremultipliedFirst | CGNativeByteOrder32();
      break;
    case CAIRO_FORMAT_RGB24:
      image->space_ = CGColorSpace::createDeviceRGB();
      image->bitmapInfo_ = kCGImageAlphaNoneSkipFirst | CGNativeByteOrder32();
      break;
    case CAIRO_FORMAT_A8:
      image->bitsPerPixel_ = 8;
      image->bitmapInfo_ = kCGImageAlphaOnly;
      break;
    default:
      return nullptr;
  }
  // The flush makes any pending Cairo drawing reach memory. The image then shares the surface's
  // pixels through a new reference instead of copying them.
  cairo_surface_flush(surface);
  image->surface_ = cairo_surface_reference(surface);
  return image;
}

CGImageRef CGImage::createDecodedOnUse(size_t width, size_t height, bool opaque,
                                       std::function<cairo_surface_t*()> decode) {
  const cairo_format_t format = opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
  // Limiting the width to INT32_MAX / 4 keeps width * 4 within an int for Cairo's stride; an
  // ARGB32 width of 10 gives a stride of 40.
  const int stride =
      width > 0 && width <= INT32_MAX / 4 ? cairo_format_stride_for_width(format, int(width)) : -1;
  if (stride <= 0 || height == 0 || height > INT32_MAX || !decode) return nullptr;
  auto image = std::make_shared<Made>();
  image->width_ = width;
  image->height_ = height;
  image->bytesPerRow_ = size_t(stride);
  image->space_ = CGColorSpace::createDeviceRGB();
  image->bitmapInfo_ = (opaque ? kCGImageAlphaNoneSkipFirst : kCGImageAlphaPremultipliedFirst) |
                       CGNativeByteOrder32();
  image->decode_ = std::move(decode);
  return image;
}

// Called with mutex_ held. A decoded surface is kept only when its type, format, size and stride
// match what was recorded at creation. Otherwise a new surface of that shape takes its place.
void CGImage::decodeLocked() const {
  if (surface_ || !decode_) return;
  const cairo_format_t format =
      alphaInfo() == kCGImageAlphaNoneSkipFirst ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
  cairo_surface_t* s = decode_();
  // What the decoder holds (the file's bytes) goes with it.
  decode_ = nullptr;
  if (s && (cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE ||
            cairo_image_surface_get_format(s) != format ||
            size_t(cairo_image_surface_get_width(s)) != width_ ||
            size_t(cairo_image_surface_get_height(s)) != height_ ||
            size_t(cairo_image_surface_get_stride(s)) != bytesPerRow_)) {
    cairo_surface_destroy(s);
    s = nullptr;
  }
  if (!s) s = newSurface(format, width_, height_);
  if (!s) return;
  cairo_surface_flush(s);
  surface_ = s;
}

// A surface-backed image copies stride * height bytes of its surface into a provider once, and
// later calls return that same provider.
CGDataProviderRef CGImage::dataProvider() const {
  std::lock_guard lock(mutex_);
  decodeLocked();
  if (!provider_ && surface_) {
    const uint8_t* data = cairo_image_surface_get_data(surface_);
    provider_ = CGDataProvider::createWithData(
        std::string(reinterpret_cast<const char*>(data), bytesPerRow_ * height_));
  }
  return provider_;
}

cairo_surface_t* CGImage::surface() const {
  std::lock_guard lock(mutex_);
  decodeLocked();
  if (surface_ || !provider_) return surface_;
  const auto* src = reinterpret_cast<const uint8_t*>(provider_->data().data());
  // A mask's samples become coverage, inverted unless the decode was {1, 0}: a sample of 0 paints
  // fully (alpha 255) and a sample of 255 paints nothing.
  if (isMask_) {
    cairo_surface_t* s = newSurface(CAIRO_FORMAT_A8, width_, height_);
    if (!s) return nullptr;
    uint8_t* dst = cairo_image_surface_get_data(s);
    size_t stride = size_t(cairo_image_surface_get_stride(s));
    for (size_t y = 0; y < height_; ++y)
      for (size_t x = 0; x < width_; ++x) {
        uint8_t sample = src[y * bytesPerRow_ + x];
        dst[y * stride + x] = maskDecodeInverted_ ? sample : uint8_t(255 - sample);
      }
    cairo_surface_mark_dirty(s);
    surface_ = s;
    return s;
  }
  CGColorSpaceModel model = space_ ? space_->model() : CGColorSpaceModel::Unknown;
  auto layout = CGPixelLayout::make(model, bitsPerComponent_, bitsPerPixel_, bitmapInfo_, false);
  cairo_format_t native = layout->nativeFormat();
  if (native != CAIRO_FORMAT_INVALID && native != CAIRO_FORMAT_A8 &&
      bytesPerRow_ == size_t(cairo_format_stride_for_width(native, int(width_)))) {
    // The bytes are already Cairo's: read them where they are.  The provider is kept alive by
    // this image and never written.
    surface_ = cairo_image_surface_create_for_data(const_cast<uint8_t*>(src), native, int(width_),
                                                   int(height_), int(bytesPerRow_));
    return surface_;
  }
  // Any other layout is converted pixel by pixel into ARGB32 when it has alpha, and into RGB24
  // otherwise.
  cairo_format_t format = layout->hasAlpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24;
  cairo_surface_t* s = newSurface(format, width_, height_);
  if (!s) return nullptr;
  CGPixelsToARGB32(*layout, src, bytesPerRow_, cairo_image_surface_get_data(s),
                   size_t(cairo_image_surface_get_stride(s)), width_, height_);
  cairo_surface_mark_dirty(s);
  surface_ = s;
  return s;
}

cairo_surface_t* CGImage::maskSurface() const {
  // surface() takes the same lock, so it is called before this lock is held.
  cairo_surface_t* base = surface();
  std::lock_guard lock(mutex_);
  if (maskSurface_) return maskSurface_;
  if (!base) return nullptr;
  // An A8 surface already is alpha, so it is shared by reference.
  if (cairo_image_surface_get_format(base) == CAIRO_FORMAT_A8) {
    maskSurface_ = cairo_surface_reference(base);
    return maskSurface_;
  }
  cairo_surface_t* s = newSurface(CAIRO_FORMAT_A8, width_, height_);
  if (!s) return nullptr;
  // A grey image without alpha masks by its sample, an opaque RGB24 surface masks fully, and any
  // other image masks by its alpha byte, the top byte of each 32-bit pixel.
  bool gray = space_ && space_->model() == CGColorSpaceModel::Monochrome &&
              alphaInfo() == kCGImageAlphaNone;
  bool opaque = cairo_image_surface_get_format(base) == CAIRO_FORMAT_RGB24;
  const uint8_t* src = cairo_image_surface_get_data(base);
  size_t srcStride = size_t(cairo_image_surface_get_stride(base));
  uint8_t* dst = cairo_image_surface_get_data(s);
  size_t dstStride = size_t(cairo_image_surface_get_stride(s));
  for (size_t y = 0; y < height_; ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(src + y * srcStride);
    for (size_t x = 0; x < width_; ++x) {
      uint32_t p = row[x];
      // A grey image's red channel is its sample.
      dst[y * dstStride + x] = gray ? uint8_t((p >> 16) & 0xFF) : opaque ? 255 : uint8_t(p >> 24);
    }
  }
  cairo_surface_mark_dirty(s);
  maskSurface_ = s;
  return s;
}

CGImageRef CGImage::createWithImageInRect(const CGImageRef& image, CGRect rect) {
  if (!image) return nullptr;
  // The rectangle is rounded outward to whole pixels and cut to the image. For example, (1.5, 0;
  // 2, 2) becomes (1, 0; 3, 2) on a 4 × 4 image.
  CGRect r = CGRectIntersection(CGRectIntegral(rect),
                                CGRectMake(0, 0, CGFloat(image->width_), CGFloat(image->height_)));
  if (CGRectIsEmpty(r)) return nullptr;
  size_t x0 = size_t(r.origin.x), y0 = size_t(r.origin.y);
  size_t w = size_t(r.size.width), h = size_t(r.size.height);
  auto provider = image->dataProvider();
  size_t bytesPerPixel = image->bitsPerPixel_ / 8;
  size_t stride = w * bytesPerPixel;
  // Cairo wants 32-bit aligned rows.
  stride = (stride + 3) & ~size_t(3);
  std::string bytes(stride * h, '\0');
  // Each row copies only the crop's bytes from the source provider's rows, at offset x0 *
  // bytesPerPixel.
  for (size_t y = 0; y < h; ++y)
    std::memcpy(bytes.data() + y * stride,
                provider->data().data() + (y0 + y) * image->bytesPerRow_ + x0 * bytesPerPixel,
                w * bytesPerPixel);
  auto data = CGDataProvider::createWithData(std::move(bytes));
  CGImageRef out;
  if (image->isMask_) {
    // Passing {1, 0} again keeps the source mask's inverted decode on the crop.
    CGFloat inverted[2] = {1, 0};
    out = createMask(w, h, 8, 8, stride, data, image->maskDecodeInverted_ ? inverted : nullptr,
                     image->shouldInterpolate_);
  } else {
    out = create(w, h, image->bitsPerComponent_, image->bitsPerPixel_, stride, image->space_,
                 image->bitmapInfo_, data, nullptr, image->shouldInterpolate_, image->intent_);
  }
  if (out) out->setSourceName(image->sourceName_);
  return out;
}

CGImageRef CGImage::createWithMask(const CGImageRef& image, const CGImageRef& mask) {
  if (!image || !mask || image->isMask_) return nullptr;
  bool grayMask = mask->space_ && mask->space_->model() == CGColorSpaceModel::Monochrome &&
                  mask->alphaInfo() == kCGImageAlphaNone;
  // The mask must be an image mask or a grey image without alpha, and the masked image must not
  // itself be a mask.
  if (!mask->isMask_ && !grayMask) return nullptr;
  cairo_surface_t* src = image->surface();
  cairo_surface_t* alpha = mask->maskSurface();
  if (!src || !alpha) return nullptr;
  cairo_surface_t* out = newSurface(CAIRO_FORMAT_ARGB32, image->width_, image->height_);
  if (!out) return nullptr;
  cairo_t* cr = cairo_create(out);
  cairo_set_source_surface(cr, src, 0, 0);
  cairo_pattern_t* m = cairo_pattern_create_for_surface(alpha);
  cairo_matrix_t scale;
  // The pattern matrix maps image pixels onto mask pixels: a 50-wide mask over a 100-wide image
  // scales by 0.5, and pad extends the mask's edges past it.
  cairo_matrix_init_scale(&scale, double(mask->width_) / double(image->width_),
                          double(mask->height_) / double(image->height_));
  cairo_pattern_set_matrix(m, &scale);
  cairo_pattern_set_extend(m, CAIRO_EXTEND_PAD);
  // cairo_mask multiplies the source by the mask's alpha, so the result is premultiplied ARGB32.
  cairo_mask(cr, m);
  cairo_pattern_destroy(m);
  cairo_destroy(cr);
  auto result = createWithSurface(out);
  // createWithSurface took its own reference, so the local one is released here.
  cairo_surface_destroy(out);
  if (result) result->setSourceName(image->sourceName_);
  return result;
}
