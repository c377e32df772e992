#include "CoreText/TextMaskBlend.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CoreGraphics/CGPixelClip.h"
#include "CoreGraphics/CGPixelMath.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// `src` times the coverage m, over `d`, saturated.
uint32_t coveredOver(uint32_t src, uint32_t m, uint32_t d) {
  const uint32_t s = CGChannelsTimes(src, m);
  const uint32_t under = CGChannelsTimes(d, 255 - (s >> 24));
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8)
    out |= std::min<uint32_t>(((s >> shift) & 0xff) + ((under >> shift) & 0xff), 255) << shift;
  return out;
}

void coveredRowsPlain(uint8_t* to, size_t toStride, const uint8_t* mask, size_t maskStride,
                      uint32_t src, int n, int rows) {
  for (int row = 0; row < rows; ++row) {
    auto* d = reinterpret_cast<uint32_t*>(to + size_t(row) * toStride);
    const uint8_t* m = mask + size_t(row) * maskStride;
    for (int x = 0; x < n; ++x)
      if (m[x]) d[x] = coveredOver(src, m[x], d[x]);
  }
}

#if defined(__x86_64__)
// Eight pixels at a time: uncovered ones (most of a run's box) are passed over eight at once.
__attribute__((target("avx2"))) void coveredRowsWide(uint8_t* to, size_t toStride,
                                                     const uint8_t* mask, size_t maskStride,
                                                     uint32_t src, int n, int rows) {
  const __m256i zero = _mm256_setzero_si256(), ones = _mm256_set1_epi8(-1);
  const __m256i half = _mm256_set1_epi16(0x80), spreadByte = _mm256_set1_epi16(0x101);
  const __m256i source = _mm256_unpacklo_epi8(_mm256_set1_epi32(int(src)), zero);
  const __m256i solid = _mm256_set1_epi32(int(src));
  const bool opaque = src >> 24 == 255;
  // The low byte of each pixel (its coverage) to all four; the alpha byte to all four.
  const __m256i spreadLow = _mm256_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12, 0,
                                             0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12);
  const __m256i spreadAlpha =
      _mm256_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15, 3, 3, 3, 3, 7, 7, 7,
                       7, 11, 11, 11, 11, 15, 15, 15, 15);
  // a × b / 255 in sixteen bits: (t + t / 256) / 256 of t = a × b + 128.
  auto times = [&](__m256i a, __m256i b) __attribute__((target("avx2"))) {
    return _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(a, b), half), spreadByte);
  };
  const int whole = n / 8 * 8;
  for (int row = 0; row < rows; ++row) {
    auto* d = reinterpret_cast<uint32_t*>(to + size_t(row) * toStride);
    const uint8_t* m = mask + size_t(row) * maskStride;
    for (int x = 0; x < whole; x += 8) {
      uint64_t eight;
      std::memcpy(&eight, m + x, sizeof eight);
      if (eight == 0) continue;
      if (opaque && eight == ~uint64_t(0)) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), solid);
        continue;
      }
      const __m256i cover = _mm256_shuffle_epi8(
          _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(eight))), spreadLow);
      const __m256i s = _mm256_packus_epi16(times(source, _mm256_unpacklo_epi8(cover, zero)),
                                            times(source, _mm256_unpackhi_epi8(cover, zero)));
      const __m256i rest = _mm256_xor_si256(_mm256_shuffle_epi8(s, spreadAlpha), ones);
      const __m256i dst = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + x));
      const __m256i under = _mm256_packus_epi16(
          times(_mm256_unpacklo_epi8(dst, zero), _mm256_unpacklo_epi8(rest, zero)),
          times(_mm256_unpackhi_epi8(dst, zero), _mm256_unpackhi_epi8(rest, zero)));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), _mm256_adds_epu8(s, under));
    }
    for (int x = whole; x < n; ++x)
      if (m[x]) d[x] = coveredOver(src, m[x], d[x]);
  }
}
#endif

void coveredRows(uint8_t* to, size_t toStride, const uint8_t* mask, size_t maskStride, uint32_t src,
                 int n, int rows) {
#if defined(__x86_64__)
  if (CGHasAVX2()) {
    coveredRowsWide(to, toStride, mask, maskStride, src, n, rows);
    return;
  }
#endif
  coveredRowsPlain(to, toStride, mask, maskStride, src, n, rows);
}

// The premultiplied pixel Cairo makes of a solid colour, as it fills with it: taken from Cairo
// itself once per colour, so that its rounding is the compositor's.
uint32_t solidPixel(double r, double g, double b, double a) {
  struct Last {
    double r = -1, g = -1, b = -1, a = -1;
    uint32_t pixel = 0;
  };
  static thread_local Last last;
  if (last.r == r && last.g == g && last.b == b && last.a == a) return last.pixel;
  uint32_t pixel = 0;
  cairo_surface_t* one = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(&pixel), CAIRO_FORMAT_ARGB32, 1, 1, sizeof pixel);
  cairo_t* cr = cairo_create(one);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, r, g, b, a);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_finish(one);
  cairo_surface_destroy(one);
  last = {r, g, b, a, pixel};
  return pixel;
}

}  // namespace

bool CTMaskSolidOnWholePixels(cairo_t* cr, const uint8_t* mask, int stride, int x, int y, int width,
                              int height) {
  cairo_surface_t* target = cairo_get_target(cr);
  cairo_pattern_t* source = cairo_get_source(cr);
  if (cairo_get_group_target(cr) != target || cairo_get_operator(cr) != CAIRO_OPERATOR_OVER ||
      cairo_pattern_get_type(source) != CAIRO_PATTERN_TYPE_SOLID ||
      cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
      (cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32 &&
       cairo_image_surface_get_format(target) != CAIRO_FORMAT_RGB24))
    return false;
  double ox = 0, oy = 0, sx = 0, sy = 0;
  cairo_surface_get_device_offset(target, &ox, &oy);
  cairo_surface_get_device_scale(target, &sx, &sy);
  if (ox != 0 || oy != 0 || sx != 1 || sy != 1) return false;
  double r = 0, g = 0, b = 0, a = 0;
  cairo_pattern_get_rgba(source, &r, &g, &b, &a);
  const uint32_t src = solidPixel(r, g, b, a);
  if (src == 0) return true;  // a clear colour over anything leaves it

  // The boxes drawn: within the clip, the mask and the pixels, none twice.
  const cairo_rectangle_int_t covered{x, y, width, height};
  cairo_region_t* region = CGClipOnWholePixels(cr, covered);
  bool simple = region != nullptr;
  if (simple) {
    cairo_surface_flush(target);
    uint8_t* to = cairo_image_surface_get_data(target);
    const int toStride = cairo_image_surface_get_stride(target);
    simple = to != nullptr;
    for (int i = 0; simple && i < cairo_region_num_rectangles(region); ++i) {
      cairo_rectangle_int_t box;
      cairo_region_get_rectangle(region, i, &box);
      coveredRows(to + size_t(box.y) * size_t(toStride) + size_t(box.x) * 4, size_t(toStride),
                  mask + size_t(box.y - y) * size_t(stride) + size_t(box.x - x), size_t(stride),
                  src, box.width, box.height);
      cairo_surface_mark_dirty_rectangle(target, box.x, box.y, box.width, box.height);
    }
  }
  if (region) cairo_region_destroy(region);
  return simple;
}
