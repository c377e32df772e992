// Painting through a context: fills and strokes, the shadow, mask clip and blend mode they go
// through, clipping, transparency layers, gradients, images and drawing by others.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "CoreGraphics/CGBlur.h"
#include "CoreGraphics/CGContext+State.h"
#include "CoreGraphics/CGContext.h"
#include "CoreGraphics/CGPixelClip.h"
#include "CoreGraphics/CGPixelMath.h"
#include "CoreGraphics/CGShiftedCopy.h"
#include "CoreGraphics/CGSurfaceMemory.h"

namespace {

// Guards the copies kept with pictures (their user data): contexts on other threads may draw
// the same picture.
std::mutex& keptCopiesMutex() {
  static std::mutex mutex;
  return mutex;
}

// A picture made from another once and kept with it (it goes when that one goes): `make`
// gives it, or nullptr.
cairo_surface_t* keptWith(cairo_surface_t* owner, const cairo_user_data_key_t* key,
                          const std::function<cairo_surface_t*()>& make) {
  std::lock_guard lock(keptCopiesMutex());
  if (auto* kept = static_cast<cairo_surface_t*>(cairo_surface_get_user_data(owner, key)))
    return kept;
  cairo_surface_t* made = make();
  if (made && cairo_surface_set_user_data(owner, key, made, [](void* s) {
                cairo_surface_destroy(static_cast<cairo_surface_t*>(s));
              }) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(made);
    return nullptr;
  }
  return made;
}

// New pixels to write such a picture into, or nullptr; left as they come where the caller
// writes every one (`filled`), else clear.
cairo_surface_t* newPixels(cairo_format_t format, int w, int h, bool filled = false) {
  cairo_surface_t* s =
      filled ? CGImageSurfaceCreateToFill(format, w, h) : CGImageSurfaceCreate(format, w, h);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  cairo_surface_flush(s);
  return s;
}

// A tile as it repeats on the device: `times` pixels for each of its own each way (its pixels
// blown up a whole number of times), so that it repeats without a transformation, whose
// per-pixel lookup costs many times a copy.  A small tile also goes side by side and one above
// the other into a larger one: it repeats as the same pixels in far fewer, shorter copies.  An
// opaque tile becomes RGB24, which is copied rather than blended.  Kept with the tile's own
// surface; the tile itself (scale 1) when there is no gain or no room.
struct Repeating {
  cairo_surface_t* surface;
  int scale;
};

Repeating repeatingSurface(cairo_surface_t* tile, int times) {
  constexpr int kWide = 256, kTall = 64;
  constexpr int kMostTimes = 4;
  constexpr size_t kLargest = size_t(4) << 20;  // bytes
  const Repeating itself{tile, 1};
  if (cairo_surface_get_type(tile) != CAIRO_SURFACE_TYPE_IMAGE) return itself;
  const cairo_format_t format = cairo_image_surface_get_format(tile);
  const int w = cairo_image_surface_get_width(tile), h = cairo_image_surface_get_height(tile);
  if ((format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) || w <= 0 || h <= 0 ||
      times < 1 || times > kMostTimes || (times == 1 && w * 4 >= kWide))
    return itself;
  const int across = std::max(1, (kWide + w * times - 1) / (w * times));
  const int down = std::max(1, (kTall + h * times - 1) / (h * times));
  const int wideW = w * times * across, wideH = h * times * down;
  if (size_t(wideW) * size_t(wideH) * 4 > kLargest) return itself;
  static cairo_user_data_key_t keys[kMostTimes];
  cairo_surface_t* wide = keptWith(tile, &keys[times - 1], [&]() -> cairo_surface_t* {
    cairo_surface_flush(tile);
    const uint8_t* from = cairo_image_surface_get_data(tile);
    const int fromStride = cairo_image_surface_get_stride(tile);
    if (!from) return nullptr;
    bool opaque = format == CAIRO_FORMAT_RGB24;
    if (!opaque) {
      opaque = true;
      for (int y = 0; y < h && opaque; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(from + size_t(y) * size_t(fromStride));
        for (int x = 0; x < w && opaque; ++x) opaque = (row[x] >> 24) == 0xff;
      }
    }
    cairo_surface_t* made = newPixels(opaque ? CAIRO_FORMAT_RGB24 : format, wideW, wideH);
    if (!made) return nullptr;
    uint8_t* to = cairo_image_surface_get_data(made);
    const int toStride = cairo_image_surface_get_stride(made);
    // Each of the tile's rows widened once, then copied to the rows it fills.
    for (int y = 0; y < h; ++y) {
      const auto* source = reinterpret_cast<const uint32_t*>(from + size_t(y) * size_t(fromStride));
      auto* first = reinterpret_cast<uint32_t*>(to + size_t(y) * size_t(times) * size_t(toStride));
      for (int x = 0; x < wideW; ++x) first[x] = source[(x / times) % w];
      for (int r = 1; r < times; ++r)
        std::memcpy(to + size_t(y * times + r) * size_t(toStride), first, size_t(wideW) * 4);
    }
    for (int y = h * times; y < wideH; ++y)
      std::memcpy(to + size_t(y) * size_t(toStride),
                  to + size_t(y % (h * times)) * size_t(toStride), size_t(wideW) * 4);
    cairo_surface_mark_dirty(made);
    return made;
  });
  return wide ? Repeating{wide, times} : itself;
}

// A picture at half its size each way, each pixel the mean of four (rounded down, as Cairo's
// filter gives them at exactly half the size; an odd last column or row takes its own pixels
// twice): drawn at half its size square to the pixels, a picture is laid on from this copy,
// made once and kept with it, rather than filtered on every draw (a screen of one pixel a point
// draws every layer's picture so).  nullptr when it has no such copy (no room).
cairo_surface_t* halfSurface(cairo_surface_t* image) {
  if (cairo_surface_get_type(image) != CAIRO_SURFACE_TYPE_IMAGE) return nullptr;
  const cairo_format_t format = cairo_image_surface_get_format(image);
  const int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
  if ((format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) || w < 2 || h < 2)
    return nullptr;
  static cairo_user_data_key_t key;
  return keptWith(image, &key, [&]() -> cairo_surface_t* {
    cairo_surface_flush(image);
    const uint8_t* from = cairo_image_surface_get_data(image);
    const int fromStride = cairo_image_surface_get_stride(image);
    cairo_surface_t* half = from ? newPixels(format, (w + 1) / 2, (h + 1) / 2) : nullptr;
    if (!half) return nullptr;
    uint8_t* to = cairo_image_surface_get_data(half);
    const int toStride = cairo_image_surface_get_stride(half);
    for (int y = 0; y < (h + 1) / 2; ++y) {
      const auto* top =
          reinterpret_cast<const uint32_t*>(from + size_t(2 * y) * size_t(fromStride));
      const auto* bottom = reinterpret_cast<const uint32_t*>(
          from + size_t(std::min(2 * y + 1, h - 1)) * size_t(fromStride));
      auto* out = reinterpret_cast<uint32_t*>(to + size_t(y) * size_t(toStride));
      int x = 0;
#if defined(__SSE2__)
      // Two at a time where four whole pixels of each row lie under them: each channel of
      // the four summed in sixteen bits, then a quarter of it.
      const __m128i zero = _mm_setzero_si128();
      for (; 2 * x + 3 < w; x += 2) {
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 2 * x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 2 * x));
        const __m128i left = _mm_add_epi16(_mm_unpacklo_epi8(t, zero), _mm_unpacklo_epi8(b, zero));
        const __m128i right = _mm_add_epi16(_mm_unpackhi_epi8(t, zero), _mm_unpackhi_epi8(b, zero));
        const __m128i sum =
            _mm_add_epi16(_mm_unpacklo_epi64(left, right), _mm_unpackhi_epi64(left, right));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x),
                         _mm_packus_epi16(_mm_srli_epi16(sum, 2), zero));
      }
#endif
      for (; x < (w + 1) / 2; ++x) {
        const int right = std::min(2 * x + 1, w - 1);
        out[x] = CGMeanOfFour(top[2 * x], top[right], bottom[2 * x], bottom[right]);
      }
    }
    cairo_surface_mark_dirty(half);
    return half;
  });
}

// A picture at its size and upright but a fraction (fx, fy) of a pixel right of and below whole
// pixels, filtered as drawing it there filters it (`edged`: clipped to its box, its edge pixels
// spread; else bilinear, fading into nothing), one pixel wider and taller: laid on at whole
// pixels it gives the same pixels without being filtered again (a list's rows resting between
// pixels are laid on in every frame that repaints part of them).  Made at the second draw at
// the same fraction, so that a picture drawn once costs no filtered copy, or at the first when
// shifted by halves (averaged, its copy costs less than filtering it once); one fraction is kept
// at a time.  A reference the caller lets go of (another thread may put another fraction in its
// place meanwhile); nullptr when there is none yet (or no room).
cairo_surface_t* shiftedSurface(cairo_surface_t* image, double fx, double fy, bool edged) {
  if (cairo_surface_get_type(image) != CAIRO_SURFACE_TYPE_IMAGE) return nullptr;
  struct Shifted {
    double fx = 0, fy = 0;
    cairo_surface_t* pixels = nullptr;  // none at the first draw
  };
  static cairo_user_data_key_t key;
  std::lock_guard lock(keptCopiesMutex());
  auto* kept = static_cast<Shifted*>(cairo_surface_get_user_data(image, &key));
  if (kept && kept->fx == fx && kept->fy == fy && kept->pixels)
    return cairo_surface_reference(kept->pixels);
  cairo_surface_t* made = nullptr;
  const cairo_format_t format = cairo_image_surface_get_format(image);
  const bool halves = (fx == 0 || fx == 0.5) && (fy == 0 || fy == 0.5) &&
                      (format == CAIRO_FORMAT_ARGB32 || format == CAIRO_FORMAT_RGB24);
  if (halves || (kept && kept->fx == fx && kept->fy == fy)) {
    const int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
    made = newPixels(CAIRO_FORMAT_ARGB32, w + 1, h + 1, halves);
    if (!made) return nullptr;
    cairo_surface_flush(image);
    if (halves)
      CGShiftByHalves(made, image, fx != 0, fy != 0, edged);
    else
      CGDrawShifted(made, image, fx, fy, edged);
  }
  auto* next = new Shifted{fx, fy, made};
  if (cairo_surface_set_user_data(image, &key, next, [](void* data) {
        auto* s = static_cast<Shifted*>(data);
        if (s->pixels) cairo_surface_destroy(s->pixels);
        delete s;
      }) != CAIRO_STATUS_SUCCESS) {
    if (made) cairo_surface_destroy(made);
    delete next;
    return nullptr;
  }
  return made ? cairo_surface_reference(made) : nullptr;
}

// Each channel of premultiplied `s` over `d`: s + d × (255 − alpha of s) / 255, rounded and
// saturated as the compositor does it, so that laying a picture on here gives its pixels.
uint32_t overPixel(uint32_t s, uint32_t d) {
  const uint32_t rest = 255 - (s >> 24);
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t t = ((d >> shift) & 0xff) * rest + 0x80;
    out |= std::min<uint32_t>(((s >> shift) & 0xff) + ((t + (t >> 8)) >> 8), 255) << shift;
  }
  return out;
}

#if defined(__x86_64__)
// Eight pixels at a time, the last few through a mask: clear ones leave the row as it is,
// opaque ones replace it.
__attribute__((target("avx2"))) void overRowsWide(uint8_t* to, size_t toStride, const uint8_t* from,
                                                  size_t fromStride, int n, int rows) {
  const __m256i alphas = _mm256_set1_epi32(int(0xff000000u));
  const __m256i spread = _mm256_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15, 3,
                                          3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
  const __m256i ones = _mm256_set1_epi8(-1), zero = _mm256_setzero_si256();
  const __m256i half = _mm256_set1_epi16(0x80), spreadByte = _mm256_set1_epi16(0x101);
  // d × rest / 255 in sixteen bits, (t + t / 256) / 256 of t = d × rest + 128, plus src.
  auto blend = [&](__m256i src, __m256i dst) __attribute__((target("avx2"))) {
    const __m256i rest = _mm256_xor_si256(_mm256_shuffle_epi8(src, spread), ones);
    const __m256i lo = _mm256_mulhi_epu16(
        _mm256_add_epi16(
            _mm256_mullo_epi16(_mm256_unpacklo_epi8(dst, zero), _mm256_unpacklo_epi8(rest, zero)),
            half),
        spreadByte);
    const __m256i hi = _mm256_mulhi_epu16(
        _mm256_add_epi16(
            _mm256_mullo_epi16(_mm256_unpackhi_epi8(dst, zero), _mm256_unpackhi_epi8(rest, zero)),
            half),
        spreadByte);
    return _mm256_adds_epu8(src, _mm256_packus_epi16(lo, hi));
  };
  // The mask of the last few pixels of a row.
  const int whole = n / 8 * 8;
  const __m256i mask =
      _mm256_cmpgt_epi32(_mm256_set1_epi32(n - whole), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  for (int row = 0; row < rows; ++row) {
    auto* d = reinterpret_cast<uint32_t*>(to + size_t(row) * toStride);
    const auto* s = reinterpret_cast<const uint32_t*>(from + size_t(row) * fromStride);
    for (int x = 0; x < whole; x += 8) {
      const __m256i src = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x));
      if (_mm256_testz_si256(src, src)) continue;
      if (_mm256_testc_si256(src, alphas)) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), src);
        continue;
      }
      const __m256i dst = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + x));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), blend(src, dst));
    }
    if (whole == n) continue;
    // The blend gives opaque and clear pixels as they are: the last few go through it whatever.
    const __m256i src = _mm256_maskload_epi32(reinterpret_cast<const int*>(s + whole), mask);
    if (_mm256_testz_si256(src, src)) continue;
    const __m256i dst = _mm256_maskload_epi32(reinterpret_cast<const int*>(d + whole), mask);
    _mm256_maskstore_epi32(reinterpret_cast<int*>(d + whole), mask, blend(src, dst));
  }
}
#endif

// Lays rows of n pixels from `from` over those at `to`.
void overRows(uint8_t* to, size_t toStride, const uint8_t* from, size_t fromStride, int n,
              int rows) {
#if defined(__x86_64__)
  if (CGHasAVX2()) {
    overRowsWide(to, toStride, from, fromStride, n, rows);
    return;
  }
#endif
  for (int row = 0; row < rows; ++row) {
    auto* d = reinterpret_cast<uint32_t*>(to + size_t(row) * toStride);
    const auto* s = reinterpret_cast<const uint32_t*>(from + size_t(row) * fromStride);
    for (int x = 0; x < n; ++x) {
      const uint32_t p = s[x];
      if (p >> 24 == 255)
        d[x] = p;
      else if (p != 0)
        d[x] = overPixel(p, d[x]);
    }
  }
}

// Lays an ARGB32 picture over the context's own pixels (ARGB32 or RGB24, whose unused byte is
// blended as the compositor blends it) with its top left at device pixel (atX, atY), unscaled, as
// Cairo would, where a clip of boxes on whole pixels lets it: a picture laid on at its size is
// a blend of rows, cheaper here than through the general compositor.
// False, having drawn nothing, where it is not so simple (a group, another operator or format,
// a clip of another shape).
bool overOnWholePixels(cairo_t* cr, cairo_surface_t* image, double atX, double atY) {
  if (atX != std::floor(atX) || atY != std::floor(atY) || std::fabs(atX) > 1e9 ||
      std::fabs(atY) > 1e9)
    return false;
  const int x = int(atX), y = int(atY);
  cairo_surface_t* target = cairo_get_target(cr);
  if (cairo_get_group_target(cr) != target || cairo_get_operator(cr) != CAIRO_OPERATOR_OVER ||
      cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_surface_get_type(image) != CAIRO_SURFACE_TYPE_IMAGE ||
      (cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32 &&
       cairo_image_surface_get_format(target) != CAIRO_FORMAT_RGB24) ||
      cairo_image_surface_get_format(image) != CAIRO_FORMAT_ARGB32)
    return false;
  double ox = 0, oy = 0;
  cairo_surface_get_device_offset(target, &ox, &oy);
  if (ox != 0 || oy != 0) return false;
  // The boxes that are drawn: within the clip, the picture and the pixels, none twice.
  const cairo_rectangle_int_t picture{x, y, cairo_image_surface_get_width(image),
                                      cairo_image_surface_get_height(image)};
  cairo_region_t* region = CGClipOnWholePixels(cr, picture);
  bool simple = region != nullptr;
  if (simple) {
    cairo_surface_flush(target);
    cairo_surface_flush(image);
    uint8_t* to = cairo_image_surface_get_data(target);
    const uint8_t* from = cairo_image_surface_get_data(image);
    const int toStride = cairo_image_surface_get_stride(target),
              fromStride = cairo_image_surface_get_stride(image);
    simple = to && from;
    for (int i = 0; simple && i < cairo_region_num_rectangles(region); ++i) {
      cairo_rectangle_int_t r;
      cairo_region_get_rectangle(region, i, &r);
      overRows(to + size_t(r.y) * size_t(toStride) + size_t(r.x) * 4, size_t(toStride),
               from + size_t(r.y - y) * size_t(fromStride) + size_t(r.x - x) * 4,
               size_t(fromStride), r.width, r.height);
      cairo_surface_mark_dirty_rectangle(target, r.x, r.y, r.width, r.height);
    }
  }
  if (region) cairo_region_destroy(region);
  return simple;
}

// Whether the clip in force is made of boxes on whole device pixels.
bool clipOnWholePixels(cairo_t* cr) {
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_rectangle_list_t* boxes = cairo_copy_clip_rectangle_list(cr);
  cairo_restore(cr);
  auto whole = [](double v) { return v == std::floor(v); };
  bool onPixels = boxes->status == CAIRO_STATUS_SUCCESS;
  for (int i = 0; onPixels && i < boxes->num_rectangles; ++i) {
    const cairo_rectangle_t& b = boxes->rectangles[i];
    onPixels = whole(b.x) && whole(b.y) && whole(b.width) && whole(b.height);
  }
  cairo_rectangle_list_destroy(boxes);
  return onPixels;
}

// Renders the coverage of the current Cairo path into an A8 surface of the target's size.
cgcontext::SurfacePtr coverageOf(cairo_t* source, size_t w, size_t h, bool stroke) {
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
    std::vector<double> dashes(size_t(std::max(n, 0)));
    double offset = 0;
    if (n > 0) cairo_get_dash(source, dashes.data(), &offset);
    cairo_set_dash(cr, dashes.data(), n, offset);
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
  if (!into) return mask;
  int w = cairo_image_surface_get_width(mask.get()), h = cairo_image_surface_get_height(mask.get());
  cgcontext::SurfacePtr out = cgcontext::adopt(cairo_image_surface_create(CAIRO_FORMAT_A8, w, h));
  cairo_t* cr = cairo_create(out.get());
  cairo_set_source_surface(cr, mask.get(), 0, 0);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_IN);
  cairo_set_source_surface(cr, into.get(), 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(out.get());
  return out;
}

}  // namespace

void CGContext::replacePathWithStrokedPath() {
  if (path_.isEmpty()) return;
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
  area->coverage = coverageOf(cr_, pixelWidth_, pixelHeight_, true);
  area->deviceBounds = bounds.value_or(CGRectZero);
  cairo_new_path(cr_);
  cairo_restore(cr_);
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
    double k = std::sqrt(std::fabs(t.a * t.d - t.b * t.c)) / c->patternScale();
    bool whole = std::fabs(k - std::round(k)) < 1e-6 && std::round(k) >= 1 && t.b == 0 && t.c == 0;
    // A sharp tile takes each pixel from one of its own, whichever copy of it repeats.
    cairo_surface_t* tile = c->patternImage()->surface();
    // Shrunk to exactly half, square to the pixels, from a corner on a whole one, each pixel
    // is the mean of four of the tile's (a screen of one pixel a point): the tile's kept means
    // repeat as plain pixels rather than being filtered pixel by pixel.
    double shrink = 1;
    const bool even = cairo_image_surface_get_width(tile) % 2 == 0 &&
                      cairo_image_surface_get_height(tile) % 2 == 0;
    if (!whole && even && std::fabs(k - 0.5) < 1e-6 && t.b == 0 && t.c == 0 &&
        std::fabs(std::fabs(t.a) - std::fabs(t.d)) < 1e-9 && t.tx == std::floor(t.tx) &&
        t.ty == std::floor(t.ty)) {
      if (cairo_surface_t* half = halfSurface(tile)) {
        tile = half;
        shrink = 0.5;
        whole = true;
        k = 1;
      }
    }
    const Repeating source =
        whole ? repeatingSurface(tile, int(std::round(k))) : Repeating{tile, 1};
    cairo_pattern_t* p = cairo_pattern_create_for_surface(source.surface);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
    cairo_matrix_t m;
    const double toTile = c->patternScale() * shrink * source.scale;
    cairo_matrix_init_scale(&m, toTile, toTile);
    cairo_pattern_set_matrix(p, &m);
    cairo_pattern_set_filter(p, whole ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    cairo_set_source(cr_, p);
    cairo_pattern_destroy(p);
    return;
  }
  CGRGBA rgba = c ? c->rgba() : CGRGBA{};
  cairo_set_source_rgba(cr_, rgba.r, rgba.g, rgba.b, rgba.a * g.alpha * extraAlpha);
}

namespace {

bool isPatternColor(const CGColorRef& c) {
  return c && c->isPattern();
}

// The box, in device pixels, a path of one rectangle square to the pixels fills: the pixels it
// touches (`outer`) and those it covers wholly (`inner`, the same on whole pixels).  nullopt for
// any other path, or one too far out to be pixels.
struct FilledBox {
  cairo_rectangle_int_t outer, inner;
};

std::optional<FilledBox> filledBoxOf(const CGPath& path) {
  const auto& e = path.elements();
  if (e.size() != 5 || e[0].type != CGPathElementType::MoveToPoint ||
      e[1].type != CGPathElementType::AddLineToPoint ||
      e[2].type != CGPathElementType::AddLineToPoint ||
      e[3].type != CGPathElementType::AddLineToPoint ||
      e[4].type != CGPathElementType::CloseSubpath)
    return std::nullopt;
  const CGPoint p[4] = {e[0].points[0], e[1].points[0], e[2].points[0], e[3].points[0]};
  const bool square =
      (p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x) ||
      (p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y);
  if (!square) return std::nullopt;
  const double x0 = std::min(p[0].x, p[2].x), x1 = std::max(p[0].x, p[2].x);
  const double y0 = std::min(p[0].y, p[2].y), y1 = std::max(p[0].y, p[2].y);
  // Cairo's own coordinates reach no further; NaN fails here too.
  constexpr double kFar = 1 << 22;
  if (!(x0 > -kFar && x1 < kFar && y0 > -kFar && y1 < kFar)) return std::nullopt;
  auto box = [](double left, double top, double right, double bottom) {
    return cairo_rectangle_int_t{int(left), int(top), std::max(0, int(right) - int(left)),
                                 std::max(0, int(bottom) - int(top))};
  };
  return FilledBox{box(std::floor(x0), std::floor(y0), std::ceil(x1), std::ceil(y1)),
                   box(std::ceil(x0), std::ceil(y0), std::floor(x1), std::floor(y1))};
}

// The boxes of the context's own pixels that a fill of `box` covers wholly within the clip,
// none twice, where that is all it paints: the target is the context's image of 32-bit pixels
// (no group, no device offset), the clip is boxes on whole pixels and the box covers every pixel
// of it that the box touches.  nullptr otherwise; the caller destroys the region.  Leaves the
// identity matrix set.
cairo_region_t* wholePixelsFilled(cairo_t* cr, const FilledBox& box) {
  cairo_surface_t* target = cairo_get_target(cr);
  if (cairo_get_group_target(cr) != target ||
      cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
      (cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32 &&
       cairo_image_surface_get_format(target) != CAIRO_FORMAT_RGB24))
    return nullptr;
  double ox = 0, oy = 0;
  cairo_surface_get_device_offset(target, &ox, &oy);
  if (ox != 0 || oy != 0) return nullptr;
  // The clip is read in device space; a fill that goes on to Cairo sets its matrix again.
  cairo_identity_matrix(cr);
  cairo_region_t* region = CGClipOnWholePixels(cr, box.outer);
  if (!region) return nullptr;
  cairo_rectangle_int_t reach;
  cairo_region_get_extents(region, &reach);
  const bool covered =
      cairo_region_is_empty(region) || (reach.x >= box.inner.x && reach.y >= box.inner.y &&
                                        reach.x + reach.width <= box.inner.x + box.inner.width &&
                                        reach.y + reach.height <= box.inner.y + box.inner.height);
  if (!covered) {
    cairo_region_destroy(region);
    return nullptr;
  }
  return region;
}

// A colour as the compositor lays it on: premultiplied 8-bit channels from Cairo's sixteen-bit
// ones, each the nearest to the colour's (channels kept within 0 ... 1 first).
uint32_t compositorPixel(const CGRGBA& c, double alpha) {
  auto within = [](double v) { return v < 0 ? 0.0 : v > 1 ? 1.0 : v; };
  auto channel = [](double v) { return uint32_t(uint16_t(v * 65535.0 + 0.5)) >> 8; };
  const double a = within(c.a * alpha);
  return channel(a) << 24 | channel(within(c.r) * a) << 16 | channel(within(c.g) * a) << 8 |
         channel(within(c.b) * a);
}

#if defined(__x86_64__)
// Rows of n opaque pixels at `to`: those of `from` (its rows `fromStride` bytes apart, backwards
// where that is negative) with the bits of `pixel` added, or `pixel` itself where there is no
// `from`; thirty-two a step, then eight, the last few through a mask.
__attribute__((target("avx2"))) void opaqueRowsWide(uint8_t* to, size_t stride, const uint8_t* from,
                                                    ptrdiff_t fromStride, uint32_t pixel, int n,
                                                    int rows) {
  const __m256i bits = _mm256_set1_epi32(int(pixel));
  const int whole = n / 8 * 8;
  const __m256i mask =
      _mm256_cmpgt_epi32(_mm256_set1_epi32(n - whole), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  for (int row = 0; row < rows; ++row) {
    auto* out = reinterpret_cast<__m256i*>(to + size_t(row) * stride);
    int x = 0;
    if (from) {
      const auto* in = reinterpret_cast<const __m256i*>(from + ptrdiff_t(row) * fromStride);
      for (; x + 32 <= n; x += 32, in += 4, out += 4) {
        _mm256_storeu_si256(out, _mm256_or_si256(_mm256_loadu_si256(in), bits));
        _mm256_storeu_si256(out + 1, _mm256_or_si256(_mm256_loadu_si256(in + 1), bits));
        _mm256_storeu_si256(out + 2, _mm256_or_si256(_mm256_loadu_si256(in + 2), bits));
        _mm256_storeu_si256(out + 3, _mm256_or_si256(_mm256_loadu_si256(in + 3), bits));
      }
      for (; x < whole; x += 8, ++in, ++out)
        _mm256_storeu_si256(out, _mm256_or_si256(_mm256_loadu_si256(in), bits));
      if (whole != n)
        _mm256_maskstore_epi32(
            reinterpret_cast<int*>(out), mask,
            _mm256_or_si256(_mm256_maskload_epi32(reinterpret_cast<const int*>(in), mask), bits));
    } else {
      for (; x + 32 <= n; x += 32, out += 4) {
        _mm256_storeu_si256(out, bits);
        _mm256_storeu_si256(out + 1, bits);
        _mm256_storeu_si256(out + 2, bits);
        _mm256_storeu_si256(out + 3, bits);
      }
      for (; x < whole; x += 8, ++out) _mm256_storeu_si256(out, bits);
      if (whole != n) _mm256_maskstore_epi32(reinterpret_cast<int*>(out), mask, bits);
    }
  }
}
#endif

// Rows of n opaque pixels at `to`, as opaqueRowsWide lays them.
void opaqueRows(uint8_t* to, size_t stride, const uint8_t* from, ptrdiff_t fromStride,
                uint32_t pixel, int n, int rows) {
#if defined(__x86_64__)
  if (CGHasAVX2()) {
    opaqueRowsWide(to, stride, from, fromStride, pixel, n, rows);
    return;
  }
#endif
  for (int row = 0; row < rows; ++row) {
    auto* d = reinterpret_cast<uint32_t*>(to + size_t(row) * stride);
    if (from) {
      const auto* s = reinterpret_cast<const uint32_t*>(from + ptrdiff_t(row) * fromStride);
      for (int x = 0; x < n; ++x) d[x] = s[x] | pixel;
    } else {
      std::fill_n(d, n, pixel);
    }
  }
}

// Lays `pixel` (premultiplied) on rows of n pixels at `to`, as the compositor lays a colour on
// with the operator over.
void colorRows(uint8_t* to, size_t stride, uint32_t pixel, int n, int rows) {
  if (pixel == 0) return;
  if (pixel >> 24 == 255) {
    opaqueRows(to, stride, nullptr, 0, pixel, n, rows);
    return;
  }
  // The picture blend, every row from the same row of the colour.
  const std::vector<uint32_t> colour(size_t(n), pixel);
  overRows(to, stride, reinterpret_cast<const uint8_t*>(colour.data()), 0, n, rows);
}

// Fills `box` with the context's colour (the operator over, or copy with an opaque colour)
// straight into its pixels, where wholePixelsFilled finds that simple.  False, having drawn
// nothing, elsewhere.
bool colorOnWholePixels(cairo_t* cr, const FilledBox& box, uint32_t pixel) {
  const cairo_operator_t op = cairo_get_operator(cr);
  if (op != CAIRO_OPERATOR_OVER && !(op == CAIRO_OPERATOR_SOURCE && pixel >> 24 == 255))
    return false;
  cairo_region_t* region = wholePixelsFilled(cr, box);
  if (!region) return false;
  cairo_surface_t* target = cairo_get_target(cr);
  cairo_surface_flush(target);
  uint8_t* data = cairo_image_surface_get_data(target);
  const size_t stride = size_t(cairo_image_surface_get_stride(target));
  const bool drawn = data != nullptr;
  for (int i = 0; drawn && i < cairo_region_num_rectangles(region); ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(region, i, &r);
    colorRows(data + size_t(r.y) * stride + size_t(r.x) * 4, stride, pixel, r.width, r.height);
    cairo_surface_mark_dirty_rectangle(target, r.x, r.y, r.width, r.height);
  }
  cairo_region_destroy(region);
  return drawn;
}

// Fills `box` with the source Cairo holds, a picture repeated at its size square to the pixels
// and whole pixels from them (a pattern colour's tiles at a whole number of pixels a point),
// straight into the context's pixels with the operator over, where wholePixelsFilled finds
// that simple: each row is the tile's row, repeated.  False, having drawn nothing, elsewhere.
bool tilesOnWholePixels(cairo_t* cr, const FilledBox& box) {
  if (cairo_get_operator(cr) != CAIRO_OPERATOR_OVER) return false;
  cairo_pattern_t* source = cairo_get_source(cr);
  cairo_surface_t* tile = nullptr;
  if (cairo_pattern_get_type(source) != CAIRO_PATTERN_TYPE_SURFACE ||
      cairo_pattern_get_extend(source) != CAIRO_EXTEND_REPEAT ||
      cairo_pattern_get_filter(source) != CAIRO_FILTER_NEAREST ||
      cairo_pattern_get_surface(source, &tile) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_get_type(tile) != CAIRO_SURFACE_TYPE_IMAGE ||
      tile == cairo_get_target(cr))  // Cairo reads such a tile from a copy
    return false;
  const cairo_format_t format = cairo_image_surface_get_format(tile);
  const int tw = cairo_image_surface_get_width(tile), th = cairo_image_surface_get_height(tile);
  if ((format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) || tw <= 0 || th <= 0)
    return false;
  // Device pixels to the tile's: across as they are, down either way, by whole pixels.
  cairo_matrix_t toTile, user;
  cairo_pattern_get_matrix(source, &toTile);
  cairo_get_matrix(cr, &user);
  if (cairo_matrix_invert(&user) != CAIRO_STATUS_SUCCESS) return false;
  cairo_matrix_multiply(&toTile, &user, &toTile);
  auto near = [](double v, double to) { return std::fabs(v - to) < 1e-6; };
  const double x0 = std::round(toTile.x0), y0 = std::round(toTile.y0);
  if (!near(toTile.xx, 1) || !near(toTile.xy, 0) || !near(toTile.yx, 0) ||
      !(near(toTile.yy, 1) || near(toTile.yy, -1)) || !near(toTile.x0, x0) ||
      !near(toTile.y0, y0) || std::fabs(x0) > 1e9 || std::fabs(y0) > 1e9)
    return false;
  const int down = toTile.yy > 0 ? 1 : -1;
  cairo_region_t* region = wholePixelsFilled(cr, box);
  if (!region) return false;
  cairo_surface_t* target = cairo_get_target(cr);
  cairo_surface_flush(target);
  cairo_surface_flush(tile);
  uint8_t* data = cairo_image_surface_get_data(target);
  const uint8_t* pixels = cairo_image_surface_get_data(tile);
  const size_t stride = size_t(cairo_image_surface_get_stride(target)),
               tileStride = size_t(cairo_image_surface_get_stride(tile));
  const bool drawn = data && pixels;
  // An opaque tile's pixels are copied; its unused byte reads as opaque on pixels with alpha.
  const bool opaque = format == CAIRO_FORMAT_RGB24;
  const uint32_t set =
      cairo_image_surface_get_format(target) == CAIRO_FORMAT_ARGB32 ? 0xff000000u : 0;
  auto wrap = [](long long v, int n) { return int(((v % n) + n) % n); };
  for (int i = 0; drawn && i < cairo_region_num_rectangles(region); ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(region, i, &r);
    // The sample at each pixel's centre: no filter moves it off the tile's pixel.  Every row
    // takes the same columns of its tile row; the rows go down (or up) the tile until it
    // starts again.
    const int firstRow = wrap(
        down > 0 ? (long long)(r.y) + (long long)(y0) : (long long)(y0) - (long long)(r.y) - 1, th);
    for (int x = r.x, tx = wrap((long long)(r.x) + (long long)(x0), tw); x < r.x + r.width;
         tx = 0) {
      const int n = std::min(tw - tx, r.x + r.width - x);
      const int restart = down > 0 ? 0 : th - 1;  // the tile row each later run starts at
      for (int y = r.y, ty = firstRow; y < r.y + r.height; ty = restart) {
        const int run = std::min(down > 0 ? th - ty : ty + 1, r.y + r.height - y);
        uint8_t* at = data + size_t(y) * stride + size_t(x) * 4;
        const uint8_t* tileAt = pixels + size_t(ty) * tileStride + size_t(tx) * 4;
        if (opaque) {
          opaqueRows(at, stride, tileAt, down * ptrdiff_t(tileStride), set, n, run);
        } else if (down > 0) {
          overRows(at, stride, tileAt, tileStride, n, run);
        } else {
          for (int k = 0; k < run; ++k)
            overRows(at + size_t(k) * stride, stride, tileAt - size_t(k) * tileStride, tileStride,
                     n, 1);
        }
        y += run;
      }
      x += n;
    }
    cairo_surface_mark_dirty_rectangle(target, r.x, r.y, r.width, r.height);
  }
  cairo_region_destroy(region);
  return drawn;
}

}  // namespace

void CGContext::fillCurrentPath(bool evenOdd, const char* op, std::optional<CGRect> userRect) {
  if (path_.isEmpty() && !strokedPath_) return;
  auto bounds = deviceBoundsOfPath(false);
  log(op, bounds.value_or(CGRectZero), [&] { return colorText(true); });
  CGPath path = std::move(path_);
  auto stroked = std::move(strokedPath_);
  path_ = CGPath();
  (void)userRect;
  paint(
      [&] {
        const GState& g = state();
        bool pattern = isPatternColor(g.fill);
        if (stroked) {
          applyUserMatrix();
          if (pattern) {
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
        // on row by row where nothing but the clip's boxes cuts it.
        if (const auto box = filledBoxOf(path)) {
          if (!pattern &&
              colorOnWholePixels(cr_, *box,
                                 compositorPixel(g.fill ? g.fill->rgba() : CGRGBA{}, g.alpha)))
            return;
          if (pattern && g.fill->alpha() * g.alpha == 1) {
            applyUserMatrix();
            setSource(true);
            if (tilesOnWholePixels(cr_, *box)) return;
          }
        }
        cairo_identity_matrix(cr_);
        cairo_new_path(cr_);
        emitPath(path);
        cairo_set_fill_rule(cr_, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        cairo_set_antialias(
            cr_, g.antialias && g.allowsAntialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
        applyUserMatrix();
        if (pattern) {
          cairo_save(cr_);
          cairo_clip(cr_);
          setSource(true);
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
  CGPath keep = std::move(path_);
  auto stroked = std::move(strokedPath_);
  path_ = CGPath();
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
  saveGState();
  setLineWidth(width);
  strokeRect(rect);
  restoreGState();
}

void CGContext::fillEllipseInRect(CGRect rect) {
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
  for (size_t i = 0; i + 1 < points.size(); i += 2) {
    moveToPoint(points[i].x, points[i].y);
    addLineToPoint(points[i + 1].x, points[i + 1].y);
  }
  strokeCurrentPath("strokeLineSegments", std::nullopt);
}

void CGContext::clearRect(CGRect rect) {
  CGRect device = deviceRectFromUser(rect);
  log("clearRect", device, [] { return std::string(); });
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
  if (!g.shadowActive() && !g.mask) {
    cairo_set_operator(cr_, op);
    draw();
  } else {
    cairo_push_group(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
    draw();
    cairo_pattern_t* content = cairo_pop_group(cr_);
    compositeGroup(content, deviceBounds);
    cairo_pattern_destroy(content);
  }
  cairo_restore(cr_);
  didPaint();
}

void CGContext::compositeGroup(cairo_pattern_t* content, std::optional<CGRect> deviceBounds) {
  const GState& g = state();
  cairo_operator_t op = cgcontext::operatorFor(g.blend);
  cairo_identity_matrix(cr_);
  if (g.mask) cairo_push_group(cr_);
  cairo_set_operator(cr_, g.mask ? CAIRO_OPERATOR_OVER : op);
  if (g.shadowActive()) {
    // Offset and blur are in the base space.
    const CGAffineTransform& b = base_;
    CGFloat dx = b.a * g.shadowOffset.width + b.c * g.shadowOffset.height;
    CGFloat dy = b.b * g.shadowOffset.width + b.d * g.shadowOffset.height;
    CGFloat scale = std::sqrt(std::fabs(b.a * b.d - b.b * b.c));
    double sigma = g.shadowBlur * scale / 2;
    double spread = std::ceil(3 * sigma) + 1;
    // The region whose alpha is blurred: what was drawn, widened by the blur, within the clip.
    double cx0, cy0, cx1, cy1;
    cairo_clip_extents(cr_, &cx0, &cy0, &cx1, &cy1);
    CGRect clipBox = cgcontext::boxOf(cx0, cy0, cx1, cy1);
    CGRect drawn = deviceBounds ? CGRectIntersection(*deviceBounds, clipBox) : clipBox;
    CGRect region = CGRectIntegral(CGRectInset(drawn, -spread, -spread));
    if (!CGRectIsEmpty(region) && region.size.width < 32768 && region.size.height < 32768) {
      int w = int(region.size.width), h = int(region.size.height);
      cgcontext::SurfacePtr alpha =
          cgcontext::adopt(cairo_image_surface_create(CAIRO_FORMAT_A8, w, h));
      cairo_t* acr = cairo_create(alpha.get());
      cairo_translate(acr, -region.origin.x, -region.origin.y);
      cairo_set_source(acr, content);
      cairo_paint(acr);
      cairo_destroy(acr);
      cairo_surface_flush(alpha.get());
      CGBlurAlphaPlane(cairo_image_surface_get_data(alpha.get()), w, h,
                       cairo_image_surface_get_stride(alpha.get()), sigma);
      cairo_surface_mark_dirty(alpha.get());
      CGRGBA c = g.shadowColor->rgba();
      cairo_set_source_rgba(cr_, c.r, c.g, c.b, c.a);
      cairo_mask_surface(cr_, alpha.get(), region.origin.x + dx, region.origin.y + dy);
    }
  }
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
  if (pixelsPending_)
    state().clips = std::make_shared<const ClipStep>(ClipStep{path_, false, state().clips});
  path_ = CGPath();
}

void CGContext::eoClip() {
  if (strokedPath_) {
    clip();
    return;
  }
  saveCairoState();
  cairo_identity_matrix(cr_);
  cairo_new_path(cr_);
  emitPath(path_);
  cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_clip(cr_);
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
}

void CGContext::clipToMask(CGRect rect, const CGImageRef& image) {
  cairo_surface_t* mask = image ? image->maskSurface() : nullptr;
  cgcontext::SurfacePtr coverage = cgcontext::adopt(
      cairo_image_surface_create(CAIRO_FORMAT_A8, int(pixelWidth_), int(pixelHeight_)));
  if (mask && rect.size.width != 0 && rect.size.height != 0) {
    cairo_t* cr = cairo_create(coverage.get());
    cairo_matrix_t m = cgcontext::toCairo(state().ctm);
    cairo_set_matrix(cr, &m);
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
  layers_.push_back({states_.size()});
  GState& g = state();
  g.alpha = 1;
  g.blend = CGBlendMode::Normal;
  g.shadowColor.reset();
  g.mask.reset();
  saveCairoState();
  cairo_push_group(cr_);
}

void CGContext::endTransparencyLayer() {
  if (layers_.empty()) return;
  size_t depth = layers_.back().depth;
  while (states_.size() > depth) {
    if (state().cairoSaved) cairo_restore(cr_);
    states_.pop_back();
  }
  // The layer's own save, made before its group.
  cairo_pattern_t* content = cairo_pop_group(cr_);
  layers_.pop_back();
  if (state().cairoSaved) cairo_restore(cr_);
  states_.pop_back();
  double x0, y0, x1, y1;
  cairo_save(cr_);
  cairo_identity_matrix(cr_);
  cairo_clip_extents(cr_, &x0, &y0, &x1, &y1);
  cairo_restore(cr_);
  log("transparencyLayer", cgcontext::boxOf(x0, y0, x1, y1), [] { return std::string(); });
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
            cairo_arc(cr_, p0.x, p0.y, r0, 0, 2 * M_PI);
            cairo_clip(cr_);
            cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
          } else if (before) {
            // Everything inside the end circle.
            cairo_new_sub_path(cr_);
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
  cairo_pattern_t* p =
      cairo_pattern_create_radial(startCenter.x, startCenter.y, std::max<CGFloat>(0, startRadius),
                                  endCenter.x, endCenter.y, std::max<CGFloat>(0, endRadius));
  addStops(p, gradient);
  drawGradient(p, options, false, startCenter, startRadius, endCenter, endRadius,
               "drawRadialGradient");
  cairo_pattern_destroy(p);
}

// ---- images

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
    half = halfSurface(surface);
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
            overOnWholePixels(cr_, half, std::round(onDevice.tx), std::round(onDevice.ty)))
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
        if (mayShift && clipOnWholePixels(cr_))
          shifted =
              half ? shiftedSurface(half, fx, fy, false) : shiftedSurface(surface, fx, fy, true);
        if (shifted &&
            overOnWholePixels(cr_, shifted, std::floor(onDevice.tx), std::floor(onDevice.ty)))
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
            overOnWholePixels(cr_, surface, std::round(onDevice.tx), std::round(onDevice.ty)))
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
  bool grouped = g.shadowActive() || g.mask;
  if (grouped) {
    cairo_push_group(cr_);
  } else {
    cairo_set_operator(cr_, cgcontext::operatorFor(g.blend));
  }
  cairoBounds_ = userBounds ? std::optional<CGRect>(deviceRectFromUser(*userBounds)) : std::nullopt;
  applyUserMatrix();
  setSource(true);
  cairo_set_antialias(
      cr_, g.antialias && g.allowsAntialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  cairo_new_path(cr_);
  return cr_;
}

void CGContext::endCairoDrawing() {
  if (externalDepth_ == 0) return;
  --externalDepth_;
  const GState& g = state();
  if (g.shadowActive() || g.mask) {
    cairo_pattern_t* content = cairo_pop_group(cr_);
    compositeGroup(content, cairoBounds_);
    cairo_pattern_destroy(content);
  }
  cairo_restore(cr_);
  didPaint();
}
