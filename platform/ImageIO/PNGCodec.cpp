// PNG through libpng's simplified interface, which reports errors by return value.
#include <png.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "CoreGraphics/CGSurfaceMemory.h"
#include "ImageIO/ImageCodecs.h"

namespace imageio {

namespace {

constexpr bool kHostLittleEndian = std::endian::native == std::endian::little;

uint8_t mul(unsigned c, unsigned a) {
  unsigned t = c * a + 0x80;
  return uint8_t((t + (t >> 8)) >> 8);
}

// One pixel premultiplied by its alpha; without alpha, made opaque.
[[gnu::always_inline]] inline uint32_t premultiplied(uint32_t p, bool alpha) {
  const unsigned a = p >> 24;
  if (a == 255) return p;
  if (!alpha) return p | 0xFF000000u;
  return (uint32_t(a) << 24) | (uint32_t(mul((p >> 16) & 0xFF, a)) << 16) |
         (uint32_t(mul((p >> 8) & 0xFF, a)) << 8) | mul(p & 0xFF, a);
}

// A row of pixels premultiplied in place.  Most pixels of a picture are opaque and stay as they
// are: four are looked at a step where the machine allows, and only a step with another one
// goes pixel by pixel.
void premultiplyRow(uint32_t* row, uint32_t width, bool alpha) {
  uint32_t x = 0;
#if defined(__SSE2__)
  const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
  for (; x + 4 <= width; x += 4) {
    const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(four, opaque), opaque)) == 0xFFFF) continue;
    for (uint32_t k = x; k < x + 4; ++k) row[k] = premultiplied(row[k], alpha);
  }
#endif
  for (; x < width; ++x) row[x] = premultiplied(row[x], alpha);
}

}  // namespace

Format sniff(std::string_view d) {
  if (d.size() >= 8 && std::memcmp(d.data(), "\x89PNG\r\n\x1a\n", 8) == 0) return Format::PNG;
  if (d.size() >= 3 && static_cast<unsigned char>(d[0]) == 0xFF &&
      static_cast<unsigned char>(d[1]) == 0xD8 && static_cast<unsigned char>(d[2]) == 0xFF)
    return Format::JPEG;
  if (d.size() >= 6 && (d.substr(0, 6) == "GIF87a" || d.substr(0, 6) == "GIF89a"))
    return Format::GIF;
  return Format::Unknown;
}

namespace {

// Reads the header into `image`; false (with nothing left to free) where it is bad or the
// picture too large.
bool beginPNG(std::string_view data, png_image& image) {
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) return false;
  if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide ||
      uint64_t(image.width) * image.height > kMaxPixels) {
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace

std::optional<StillSize> sizeOfPNG(std::string_view data) {
  png_image image;
  if (!beginPNG(data, image)) return std::nullopt;
  StillSize size{image.width, image.height, (image.format & PNG_FORMAT_FLAG_ALPHA) != 0};
  png_image_free(&image);
  return size;
}

std::optional<Still> decodePNG(std::string_view data) {
  png_image image;
  if (!beginPNG(data, image)) return std::nullopt;
  bool alpha = image.format & PNG_FORMAT_FLAG_ALPHA;
  // Native ARGB32 words: B G R A in memory on little-endian machines.
  image.format = kHostLittleEndian ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
  Surface out(CGImageSurfaceCreate(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24,
                                   int(image.width), int(image.height)));
  if (cairo_surface_status(out.s) != CAIRO_STATUS_SUCCESS) {
    png_image_free(&image);
    return std::nullopt;
  }
  uint8_t* pixels = cairo_image_surface_get_data(out.s);
  int stride = cairo_image_surface_get_stride(out.s);
  if (!png_image_finish_read(&image, nullptr, pixels, stride, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  // Premultiply (the reader gives straight alpha); opaque pictures keep 0xFF in the unused byte.
  for (uint32_t y = 0; y < image.height; ++y)
    premultiplyRow(reinterpret_cast<uint32_t*>(pixels + size_t(y) * size_t(stride)), image.width,
                   alpha);
  cairo_surface_mark_dirty(out.s);
  Still still;
  still.surface = std::move(out);
  return still;
}

std::optional<Pixels> encodablePixels(cairo_surface_t* surface) {
  if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return std::nullopt;
  cairo_surface_flush(surface);
  cairo_format_t format = cairo_image_surface_get_format(surface);
  int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  if (w <= 0 || h <= 0 || (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24))
    return std::nullopt;
  return Pixels{cairo_image_surface_get_data(surface), w, h,
                size_t(cairo_image_surface_get_stride(surface)), format == CAIRO_FORMAT_ARGB32};
}

namespace {

// One row of the surface as straight RGBA (or RGB) for the writer.
void straightRow(const Pixels& pixels, int y, uint8_t* out) {
  const uint32_t* row =
      reinterpret_cast<const uint32_t*>(pixels.data + size_t(y) * size_t(pixels.stride));
  const bool alpha = pixels.alpha;
  const int width = pixels.width;  // read once: the writes through `out` might alias it
  int x = 0;
  if (!alpha && kHostLittleEndian) {
    // An opaque pixel's word is 0xXXRRGGBB: shifted up and byte-swapped, it lies in memory as
    // R G B and a spare byte, stored whole, the spare byte overwritten by the next pixel.  The
    // last pixel goes byte by byte below, so that nothing is written past the row.
    for (; x + 1 < width; ++x) {
      const uint32_t rgb = __builtin_bswap32(row[x] << 8);
      std::memcpy(out, &rgb, sizeof rgb);
      out += 3;
    }
  }
  for (; x < width; ++x) {
    uint32_t p = row[x];
    unsigned a = alpha ? p >> 24 : 255, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    if (alpha && a != 255) {
      if (a == 0) {
        r = g = b = 0;
      } else {
        r = std::min(255u, (r * 255 + a / 2) / a);
        g = std::min(255u, (g * 255 + a / 2) / a);
        b = std::min(255u, (b * 255 + a / 2) / a);
      }
    }
    *out++ = uint8_t(r);
    *out++ = uint8_t(g);
    *out++ = uint8_t(b);
    if (alpha) *out++ = uint8_t(a);
  }
}

size_t rowBytes(const Pixels& pixels) {
  return size_t(pixels.width) * (pixels.alpha ? 4 : 3);
}

struct Sink {
  std::string bytes;
};

void appendBytes(png_structp png, png_bytep data, size_t length) {
  static_cast<Sink*>(png_get_io_ptr(png))
      ->bytes.append(reinterpret_cast<const char*>(data), length);
}

void flushNothing(png_structp) {}

[[noreturn]] void writeFailed(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

// zlib's fastest level and no filter: about a tenth of the default effort for files about a
// quarter larger (measured on screen frames).  Unfiltered rows compress faster and smaller than
// rows less the row above on screens with pictured backgrounds (the home screen: 93 KB against
// 228 KB, and a fifth fewer instructions for a start's two captures).  Rows are converted one at
// a time, so that no copy of the whole picture is made.
std::optional<std::string> writeQuickly(const Pixels& pixels) {
  std::vector<uint8_t> row(rowBytes(pixels));
  Sink sink;
  // Room for what a screen usually comes to (untouched room costs nothing), so that the file
  // is not copied as it grows.
  sink.bytes.reserve(row.size() * size_t(pixels.height) / 4);
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, writeFailed, ignoreWarning);
  if (!png) return std::nullopt;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return std::nullopt;
  }
  png_set_write_fn(png, &sink, appendBytes, flushNothing);
  png_set_IHDR(png, info, png_uint_32(pixels.width), png_uint_32(pixels.height), 8,
               pixels.alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_write_info(png, info);
  for (int y = 0; y < pixels.height; ++y) {
    straightRow(pixels, y, row.data());
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::move(sink.bytes);
}

}  // namespace

std::optional<std::string> encodePNG(cairo_surface_t* surface, PNGEffort effort) {
  auto pixels = encodablePixels(surface);
  if (!pixels) return std::nullopt;
  if (effort == PNGEffort::Quick) return writeQuickly(*pixels);
  std::vector<uint8_t> rows(rowBytes(*pixels) * size_t(pixels->height));
  for (int y = 0; y < pixels->height; ++y)
    straightRow(*pixels, y, rows.data() + size_t(y) * rowBytes(*pixels));
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(pixels->width);
  image.height = png_uint_32(pixels->height);
  image.format = pixels->alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  // Room for the largest file the rows can make, so that they are compressed once (asked
  // for its size first, the writer would compress them twice); left uncleared, as only what
  // is written is kept.
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
  std::unique_ptr<char[]> room(new char[size]);
  if (!png_image_write_to_memory(&image, room.get(), &size, 0, rows.data(), 0, nullptr))
    return std::nullopt;
  return std::string(room.get(), size);
}

}  // namespace imageio
