#include "CoreGraphics/CGShiftedCopy.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "CoreGraphics/CGPixelMath.h"
#include "CoreGraphics/CGRowRoutines.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// out[i] = the mean of a[i], a[i + 1], b[i] and b[i + 1] for i < n, with the bits of `set` set.
void meanOfFourRows(uint32_t* out, const uint32_t* a, const uint32_t* b, int n, uint32_t set) {
  int x = 0;
#if defined(__SSE2__)
  // Each channel of the four summed in sixteen bits, then a quarter of it.
  const __m128i zero = _mm_setzero_si128(), alpha = _mm_set1_epi32(int(set));
  auto widened = [&](const uint32_t* at) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return std::pair{_mm_unpacklo_epi8(v, zero), _mm_unpackhi_epi8(v, zero)};
  };
  for (; x + 4 <= n; x += 4) {
    auto [a0, a1] = widened(a + x);
    auto [b0, b1] = widened(a + x + 1);
    auto [c0, c1] = widened(b + x);
    auto [d0, d1] = widened(b + x + 1);
    const __m128i lo =
        _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(a0, b0), _mm_add_epi16(c0, d0)), 2);
    const __m128i hi =
        _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(a1, b1), _mm_add_epi16(c1, d1)), 2);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                     _mm_or_si128(_mm_packus_epi16(lo, hi), alpha));
  }
#endif
  for (; x < n; ++x) out[x] = CGMeanOfFour(a[x], a[x + 1], b[x], b[x + 1]) | set;
}

// out[i] = a[i] with the bits of `set` set, for i < n.
void copyRow(uint32_t* out, const uint32_t* a, int n, uint32_t set) {
  if (set == 0) {
    std::memcpy(out, a, size_t(n) * 4);
    return;
  }
  for (int x = 0; x < n; ++x) out[x] = a[x] | set;
}

// Each pixel of a row times m / 255 (m up to 128: the products fit sixteen bits).
void coverRow(uint32_t* row, int n, uint32_t m) {
  int x = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), times = _mm_set1_epi16(short(m));
  const __m128i half = _mm_set1_epi16(0x80);
  auto scaled = [&](__m128i c) {
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(c, times), half);
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
  };
  for (; x + 4 <= n; x += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(row + x),
        _mm_packus_epi16(scaled(_mm_unpacklo_epi8(v, zero)), scaled(_mm_unpackhi_epi8(v, zero))));
  }
#endif
  for (; x < n; ++x) row[x] = CGChannelsTimes(row[x], m);
}

// Each channel of a pixel halved, rounded down: its mean with a clear one.
uint32_t halved(uint32_t p) {
  return (p >> 1) & 0x7f7f7f7fu;
}

}  // namespace

void CGShiftByHalves(cairo_surface_t* made, cairo_surface_t* image, bool across, bool down,
                     bool edged) {
  const int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
  const uint8_t* from = cairo_image_surface_get_data(image);
  const int fromStride = cairo_image_surface_get_stride(image);
  uint8_t* to = cairo_image_surface_get_data(made);
  const int toStride = cairo_image_surface_get_stride(made);
  if (w == 0 || h == 0 || !from) {
    std::memset(to, 0, size_t(toStride) * size_t(h + 1));
    cairo_surface_mark_dirty(made);
    return;
  }
  // RGB24 leaves the top byte unset: read as opaque, as the filter reads it.
  const uint32_t set =
      cairo_image_surface_get_format(image) == CAIRO_FORMAT_RGB24 ? 0xff000000u : 0;
  auto row = [&](int y) {
    return reinterpret_cast<const uint32_t*>(from + size_t(y) * size_t(fromStride));
  };
  const int a = across ? 1 : 0;
  const CGRowRoutines& rows = CGRows();
  for (int y = 0; y <= h; ++y) {
    auto* line = reinterpret_cast<uint32_t*>(to + size_t(y) * size_t(toStride));
    if (!down && y == h) {
      // Below the picture, covered by none of it.
      std::memset(line, 0, size_t(w + 1) * 4);
      continue;
    }
    // The source rows the samples fall between; the first and last row of a copy moved down
    // (the rim) sample half beyond the picture: its edge row again, which `edged` keeps only
    // the half of that the picture covers and which the other takes with clear beyond.
    const bool rim = down && (y == 0 || y == h);
    const uint32_t* upper = row(down ? std::max(y - 1, 0) : y);
    const uint32_t* lower = row(std::min(y, h - 1));
    if (across) {
      if (upper == lower)
        rows.meanOfTwo(line + 1, lower, lower + 1, w - 1, set);
      else
        meanOfFourRows(line + 1, upper, lower, w - 1, set);
      // The first and last columns sample half beyond the picture likewise.
      line[0] = CGMeanOfTwo(upper[0], lower[0]) | set;
      line[w] = CGMeanOfTwo(upper[w - 1], lower[w - 1]) | set;
    } else {
      if (upper == lower)
        copyRow(line, lower, w, set);
      else
        rows.meanOfTwo(line, upper, lower, w, set);
      line[w] = 0;  // right of the picture
    }
    if (rim && edged)
      coverRow(line + a, w - a, 128);
    else if (rim)
      for (int x = a; x < w; ++x) line[x] = halved(line[x]);
    if (!across) continue;
    for (uint32_t* p : {line, line + w}) {
      if (edged)
        *p = CGChannelsTimes(*p, rim ? 64 : 128);
      else
        *p = rim ? halved(halved(*p)) : halved(*p);
    }
  }
  cairo_surface_mark_dirty(made);
}

void CGDrawShifted(cairo_surface_t* into, cairo_surface_t* image, double fx, double fy,
                   bool edged) {
  cairo_t* cr = cairo_create(into);
  cairo_translate(cr, fx, fy);
  cairo_pattern_t* p = cairo_pattern_create_for_surface(image);
  if (edged) {
    cairo_pattern_set_filter(p, CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    cairo_rectangle(cr, 0, 0, cairo_image_surface_get_width(image),
                    cairo_image_surface_get_height(image));
    cairo_clip(cr);
  } else {
    cairo_pattern_set_filter(p, CAIRO_FILTER_BILINEAR);
  }
  cairo_set_source(cr, p);
  cairo_paint(cr);
  cairo_pattern_destroy(p);
  cairo_destroy(cr);
  cairo_surface_flush(into);
}
