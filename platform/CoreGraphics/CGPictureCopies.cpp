/*
 * Builds derived copies of a Cairo image and keeps each as user data on that image, so Cairo
 * releases it when the image is destroyed. keptWith looks a copy up or makes it under one
 * process-wide mutex. CGRepeatingTileOf and CGHalfSizeCopy go through it, each with its own static
 * key (one per scale for tiles), while CGShiftedCopyOf keeps a record of the fraction and pixels
 * under the same lock. Only ARGB32 and RGB24 images are copied. Pixels are read and written raw,
 * so sources are flushed before reading and results marked dirty after writing.
 */
#include "CoreGraphics/CGPictureCopies.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "CoreGraphics/CGPixelMath.h"
#include "CoreGraphics/CGShiftedCopy.h"
#include "CoreGraphics/CGSurfaceMemory.h"

namespace {

// Guards the copies kept with pictures (their user data): contexts on other threads may draw
// the same picture.
std::mutex& keptCopiesMutex() {
  // A function-local static is built on its first call, which C++11 makes thread-safe, and the one
  // mutex serves every kind of copy.
  static std::mutex mutex;
  return mutex;
}

// A picture made from another once and kept with it (it goes when that one goes): `make`
// gives it, or nullptr.
cairo_surface_t* keptWith(cairo_surface_t* owner, const cairo_user_data_key_t* key,
                          const std::function<cairo_surface_t*()>& make) {
  // The lock is held while make runs, so two threads asking for the same copy build it only once.
  std::lock_guard lock(keptCopiesMutex());
  // A kept copy is returned as the owner holds it, with no reference added.
  if (auto* kept = static_cast<cairo_surface_t*>(cairo_surface_get_user_data(owner, key)))
    return kept;
  cairo_surface_t* made = make();
  // The destroy function releases the copy when the owner goes. If the copy cannot be attached it
  // is dropped and nullptr returned; a nullptr from make is not stored, so the next call tries
  // again.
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
  // Flushed before the caller writes its raw data.
  cairo_surface_flush(s);
  return s;
}

}  // namespace

CGRepeatingTile CGRepeatingTileOf(cairo_surface_t* tile, int times) {
  constexpr int kWide = 256, kTall = 64;
  constexpr int kMostTimes = 4;
  constexpr size_t kLargest = size_t(4) << 20;  // bytes
  const CGRepeatingTile itself{tile, 1};
  if (cairo_surface_get_type(tile) != CAIRO_SURFACE_TYPE_IMAGE) return itself;
  const cairo_format_t format = cairo_image_surface_get_format(tile);
  const int w = cairo_image_surface_get_width(tile), h = cairo_image_surface_get_height(tile);
  // The tile itself is returned when it is not an image, has another format, is empty, has times
  // outside 1 to 4, or at scale 1 is already at least 64 pixels wide.
  if ((format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) || w <= 0 || h <= 0 ||
      times < 1 || times > kMostTimes || (times == 1 && w * 4 >= kWide))
    return itself;
  // Copies across and down until the copy is at least 256 by 64 pixels. A 10 by 10 tile at times 2
  // is 20 by 20 blown up, so across = 13 and down = 4, giving 260 by 80 pixels and 83,200 bytes,
  // under the 4 MiB cap.
  const int across = std::max(1, (kWide + w * times - 1) / (w * times));
  const int down = std::max(1, (kTall + h * times - 1) / (h * times));
  const int wideW = w * times * across, wideH = h * times * down;
  if (size_t(wideW) * size_t(wideH) * 4 > kLargest) return itself;
  // One key per scale, so a tile drawn at several scales keeps a copy for each.
  static cairo_user_data_key_t keys[kMostTimes];
  cairo_surface_t* wide = keptWith(tile, &keys[times - 1], [&]() -> cairo_surface_t* {
    cairo_surface_flush(tile);
    const uint8_t* from = cairo_image_surface_get_data(tile);
    const int fromStride = cairo_image_surface_get_stride(tile);
    if (!from) return nullptr;
    bool opaque = format == CAIRO_FORMAT_RGB24;
    // The tile is opaque when every pixel's top byte, its alpha in ARGB32, is 0xff.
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
      // x / times repeats each source pixel times over, and % w wraps back to the tile's start: at
      // times 2 and w 10, x = 25 takes column 2.
      for (int x = 0; x < wideW; ++x) first[x] = source[(x / times) % w];
      for (int r = 1; r < times; ++r)
        std::memcpy(to + size_t(y * times + r) * size_t(toStride), first, size_t(wideW) * 4);
    }
    // Rows below the first blown-up tile repeat the row at y % (h · times).
    for (int y = h * times; y < wideH; ++y)
      std::memcpy(to + size_t(y) * size_t(toStride),
                  to + size_t(y % (h * times)) * size_t(toStride), size_t(wideW) * 4);
    cairo_surface_mark_dirty(made);
    return made;
  });
  // On any failure the tile itself at scale 1.
  return wide ? CGRepeatingTile{wide, times} : itself;
}

cairo_surface_t* CGHalfSizeCopy(cairo_surface_t* image) {
  if (cairo_surface_get_type(image) != CAIRO_SURFACE_TYPE_IMAGE) return nullptr;
  const cairo_format_t format = cairo_image_surface_get_format(image);
  const int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
  // Needs at least 2 by 2 pixels. The copy is (w + 1) / 2 by (h + 1) / 2, so a width of 5 gives 3.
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
      // Each pass reads pixels 2x to 2x + 3 from both rows. Widening to sixteen bits leaves room
      // for four 255s (1020). The 64-bit unpacks pair pixel 0 with 1 and 2 with 3 before the add,
      // and the shift and pack write two output pixels, eight bytes.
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
      // The remaining pixels, including an odd last column, which takes its own pixel twice
      // through right.
      for (; x < (w + 1) / 2; ++x) {
        const int right = std::min(2 * x + 1, w - 1);
        out[x] = CGMeanOfFour(top[2 * x], top[right], bottom[2 * x], bottom[right]);
      }
    }
    cairo_surface_mark_dirty(half);
    return half;
  });
}

cairo_surface_t* CGShiftedCopyOf(cairo_surface_t* image, double fx, double fy, bool edged) {
  if (cairo_surface_get_type(image) != CAIRO_SURFACE_TYPE_IMAGE) return nullptr;
  struct Shifted {
    double fx = 0, fy = 0;
    cairo_surface_t* pixels = nullptr;  // none at the first draw
  };
  static cairo_user_data_key_t key;
  std::lock_guard lock(keptCopiesMutex());
  auto* kept = static_cast<Shifted*>(cairo_surface_get_user_data(image, &key));
  // A reference is added for the caller, since the kept record holds its own.
  if (kept && kept->fx == fx && kept->fy == fy && kept->pixels)
    return cairo_surface_reference(kept->pixels);
  cairo_surface_t* made = nullptr;
  const cairo_format_t format = cairo_image_surface_get_format(image);
  // A fraction of 0 or 0.5 on both axes, in a 32-bit format, is made at once. Any other fraction
  // is made only when a record for that same fraction already exists without pixels, that is, at
  // its second draw.
  const bool halves = (fx == 0 || fx == 0.5) && (fy == 0 || fy == 0.5) &&
                      (format == CAIRO_FORMAT_ARGB32 || format == CAIRO_FORMAT_RGB24);
  if (halves || (kept && kept->fx == fx && kept->fy == fy)) {
    const int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
    // One pixel wider and taller than the image, always ARGB32.
    made = newPixels(CAIRO_FORMAT_ARGB32, w + 1, h + 1, halves);
    if (!made) return nullptr;
    cairo_surface_flush(image);
    if (halves)
      CGShiftByHalves(made, image, fx != 0, fy != 0, edged);
    else
      CGDrawShifted(made, image, fx, fy, edged);
  }
  // A record is stored even when nothing was made, so the first draw at a fraction is remembered.
  // A call at (0.3, 0) returns nullptr and records it; the next call at (0.3, 0) makes the copy. A
  // call at another fraction in between replaces the record.
  auto* next = new Shifted{fx, fy, made};
  // Setting the key replaces any earlier record, whose destroy function releases its pixels.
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
