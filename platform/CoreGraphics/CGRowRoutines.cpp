/*
 * Holds both row-routine sets and the process-wide choice between them. The plain set works a
 * pixel at a time with CGPixelMath's rounding; the wide set does the same arithmetic eight pixels
 * per AVX2 register and finishes short rows through masks or plain code, so both give the same
 * bytes. CGRows hands the drawing the set held in one atomic pointer, which starts as the wide set
 * when the processor runs AVX2 and changes only through CGUseRowRoutines.
 */
#include "CoreGraphics/CGRowRoutines.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "CoreGraphics/CGPixelMath.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// ---- the plain set

void overRowsPlain(uint8_t* to, size_t toStride, const uint8_t* from, size_t fromStride, int n,
                   int rows) {
  for (int row = 0; row < rows; ++row) {
    auto* d = reinterpret_cast<uint32_t*>(to + size_t(row) * toStride);
    const auto* s = reinterpret_cast<const uint32_t*>(from + size_t(row) * fromStride);
    for (int x = 0; x < n; ++x) {
      const uint32_t p = s[x];
      // An opaque source pixel is copied and an all-zero one skipped, since over of clear gives d
      // unchanged; only the rest go through CGOverPixel.
      if (p >> 24 == 255)
        d[x] = p;
      else if (p != 0)
        d[x] = CGOverPixel(p, d[x]);
    }
  }
}

void overColorRowsPlain(uint8_t* to, size_t stride, uint32_t pixel, int n, int rows) {
  for (int row = 0; row < rows; ++row) {
    auto* d = reinterpret_cast<uint32_t*>(to + size_t(row) * stride);
    // No shortcut for clear or opaque: the contract says `pixel` is neither, so every pixel needs
    // the blend.
    for (int x = 0; x < n; ++x) d[x] = CGOverPixel(pixel, d[x]);
  }
}

void opaqueRowsPlain(uint8_t* to, size_t stride, const uint8_t* from, ptrdiff_t fromStride,
                     uint32_t pixel, int n, int rows) {
  for (int row = 0; row < rows; ++row) {
    auto* d = reinterpret_cast<uint32_t*>(to + size_t(row) * stride);
    if (from) {
      // fromStride is signed, so a negative value walks back from `from`, reading its rows bottom
      // to top.
      const auto* s = reinterpret_cast<const uint32_t*>(from + ptrdiff_t(row) * fromStride);
      for (int x = 0; x < n; ++x) d[x] = s[x] | pixel;
    } else {
      std::fill_n(d, n, pixel);
    }
  }
}

void coveredRowsPlain(uint8_t* to, size_t toStride, const uint8_t* mask, size_t maskStride,
                      uint32_t pixel, int n, int rows) {
  for (int row = 0; row < rows; ++row) {
    auto* d = reinterpret_cast<uint32_t*>(to + size_t(row) * toStride);
    const uint8_t* m = mask + size_t(row) * maskStride;
    for (int x = 0; x < n; ++x)
      if (m[x]) d[x] = CGOverPixel(CGChannelsTimes(pixel, m[x]), d[x]);
  }
}

// From x on: four at a time with SSE2 (every x86-64 has it), the rest one by one.
void meanOfTwoRowsFrom(int x, uint32_t* out, const uint32_t* a, const uint32_t* b, int n,
                       uint32_t set) {
#if defined(__SSE2__)
  const __m128i one = _mm_set1_epi8(1), alpha = _mm_set1_epi32(int(set));
  // For example, bytes 3 and 4 average to 4 rounded up; their low bits differ, so 1 comes off,
  // leaving 3.
  for (; x + 4 <= n; x += 4) {
    const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
    // The mean rounded up, less the bit an odd sum drops.
    const __m128i mean =
        _mm_sub_epi8(_mm_avg_epu8(va, vb), _mm_and_si128(_mm_xor_si128(va, vb), one));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_or_si128(mean, alpha));
  }
#endif
  // Takes what SSE2 left (fewer than four) or the whole row without SSE2; CGMeanOfTwo rounds down
  // the same way.
  for (; x < n; ++x) out[x] = CGMeanOfTwo(a[x], b[x]) | set;
}

void meanOfTwoRowsPlain(uint32_t* out, const uint32_t* a, const uint32_t* b, int n, uint32_t set) {
  meanOfTwoRowsFrom(0, out, a, b, n, set);
}

// Positional initialisation, so the order must follow CGRowRoutines' fields.
constexpr CGRowRoutines kPlainRows{overRowsPlain, overColorRowsPlain, opaqueRowsPlain,
                                   coveredRowsPlain, meanOfTwoRowsPlain};

// ---- the wide set

#if defined(__x86_64__)
#define WIDE __attribute__((target("avx2")))

// Eight premultiplied pixels over eight: src + dst × (255 − alpha of src) / 255 in sixteen bits,
// (t + t / 256) / 256 of t = dst × rest + 128, added with saturation.
WIDE inline __m256i overEight(__m256i src, __m256i dst) {
  // Picks bytes 3, 7, 11 and 15, each pixel's alpha, into all four of its bytes. The shuffle works
  // within each 128-bit half, so the upper half repeats the same indices.
  const __m256i spread = _mm256_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15, 3,
                                          3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
  const __m256i ones = _mm256_set1_epi8(-1), zero = _mm256_setzero_si256();
  const __m256i half = _mm256_set1_epi16(0x80), spreadByte = _mm256_set1_epi16(0x101);
  // XOR with all ones turns each alpha into 255 − alpha.
  const __m256i rest = _mm256_xor_si256(_mm256_shuffle_epi8(src, spread), ones);
  // Unpacking works per 128-bit half: lo holds pixels 0–1 and 4–5, hi holds 2–3 and 6–7. t is at
  // most 255 × 255 + 128 = 65153, which fits unsigned sixteen bits, and mulhi by 0x101, (t × 257)
  // >> 16, floors to the same value as the scalar (t + (t >> 8)) >> 8.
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
  // Packing also works per half, so it puts the pixels back in order. The saturating add matches
  // CGOverPixel's min with 255.
  return _mm256_adds_epu8(src, _mm256_packus_epi16(lo, hi));
}

// The mask of the last n % 8 pixels of a row, eight at a time.
WIDE inline __m256i lastFew(int n) {
  // For example, n = 13 leaves 5, so lanes 0–4 are all ones and 5–7 are zero.
  return _mm256_cmpgt_epi32(_mm256_set1_epi32(n - n / 8 * 8),
                            _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// Eight pixels at a time, the last few through a mask: clear ones leave the row as it is,
// opaque ones replace it.
WIDE void overRowsWide(uint8_t* to, size_t toStride, const uint8_t* from, size_t fromStride, int n,
                       int rows) {
  const __m256i alphas = _mm256_set1_epi32(int(0xff000000u));
  const int whole = n / 8 * 8;
  const __m256i mask = lastFew(n);
  for (int row = 0; row < rows; ++row) {
    auto* d = reinterpret_cast<uint32_t*>(to + size_t(row) * toStride);
    const auto* s = reinterpret_cast<const uint32_t*>(from + size_t(row) * fromStride);
    for (int x = 0; x < whole; x += 8) {
      const __m256i src = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x));
      if (_mm256_testz_si256(src, src)) continue;
      // testc is true only when every alpha byte is 0xff, so all eight pixels are opaque and
      // replace d.
      if (_mm256_testc_si256(src, alphas)) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), src);
        continue;
      }
      const __m256i dst = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + x));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), overEight(src, dst));
    }
    if (whole == n) continue;
    // The blend gives opaque and clear pixels as they are: the last few go through it whatever.
    const __m256i src = _mm256_maskload_epi32(reinterpret_cast<const int*>(s + whole), mask);
    if (_mm256_testz_si256(src, src)) continue;
    // maskload gives zero in the unmasked lanes, and maskstore writes only the n % 8 masked ones,
    // so nothing past the row's end is read or written.
    const __m256i dst = _mm256_maskload_epi32(reinterpret_cast<const int*>(d + whole), mask);
    _mm256_maskstore_epi32(reinterpret_cast<int*>(d + whole), mask, overEight(src, dst));
  }
}

WIDE void overColorRowsWide(uint8_t* to, size_t stride, uint32_t pixel, int n, int rows) {
  const __m256i src = _mm256_set1_epi32(int(pixel));
  const int whole = n / 8 * 8;
  const __m256i mask = lastFew(n);
  for (int row = 0; row < rows; ++row) {
    auto* d = reinterpret_cast<uint32_t*>(to + size_t(row) * stride);
    for (int x = 0; x < whole; x += 8) {
      auto* at = reinterpret_cast<__m256i*>(d + x);
      _mm256_storeu_si256(at, overEight(src, _mm256_loadu_si256(at)));
    }
    if (whole == n) continue;
    const __m256i dst = _mm256_maskload_epi32(reinterpret_cast<const int*>(d + whole), mask);
    _mm256_maskstore_epi32(reinterpret_cast<int*>(d + whole), mask, overEight(src, dst));
  }
}

// Thirty-two a step, then eight, the last few through a mask.
WIDE void opaqueRowsWide(uint8_t* to, size_t stride, const uint8_t* from, ptrdiff_t fromStride,
                         uint32_t pixel, int n, int rows) {
  const __m256i bits = _mm256_set1_epi32(int(pixel));
  const int whole = n / 8 * 8;
  const __m256i mask = lastFew(n);
  for (int row = 0; row < rows; ++row) {
    auto* out = reinterpret_cast<__m256i*>(to + size_t(row) * stride);
    int x = 0;
    if (from) {
      const auto* in = reinterpret_cast<const __m256i*>(from + ptrdiff_t(row) * fromStride);
      // Four registers, 32 pixels, per step; `in` and `out` step in whole registers, so the
      // eight-pixel loop and the tail go on from where this stopped.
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
      // Without `from`, every pixel is `pixel` itself.
      if (whole != n) _mm256_maskstore_epi32(reinterpret_cast<int*>(out), mask, bits);
    }
  }
}

// a × b / 255 in sixteen bits: (t + t / 256) / 256 of t = a × b + 128.
WIDE inline __m256i timesWide(__m256i a, __m256i b) {
  const __m256i half = _mm256_set1_epi16(0x80), spreadByte = _mm256_set1_epi16(0x101);
  return _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(a, b), half), spreadByte);
}

// Eight pixels at a time: uncovered ones (most of a run's box) are passed over eight at once.
WIDE void coveredRowsWide(uint8_t* to, size_t toStride, const uint8_t* mask, size_t maskStride,
                          uint32_t pixel, int n, int rows) {
  const __m256i zero = _mm256_setzero_si256(), ones = _mm256_set1_epi8(-1);
  // The pixel's channels widened to sixteen bits, two pixels' worth per 128-bit half, to line up
  // with the unpacked coverage below.
  const __m256i source = _mm256_unpacklo_epi8(_mm256_set1_epi32(int(pixel)), zero);
  const __m256i solid = _mm256_set1_epi32(int(pixel));
  const bool opaque = pixel >> 24 == 255;
  // The low byte of each pixel (its coverage) to all four; the alpha byte to all four.
  const __m256i spreadLow = _mm256_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12, 0,
                                             0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12);
  const __m256i spreadAlpha =
      _mm256_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15, 3, 3, 3, 3, 7, 7, 7,
                       7, 11, 11, 11, 11, 15, 15, 15, 15);
  const int whole = n / 8 * 8;
  for (int row = 0; row < rows; ++row) {
    auto* d = reinterpret_cast<uint32_t*>(to + size_t(row) * toStride);
    const uint8_t* m = mask + size_t(row) * maskStride;
    for (int x = 0; x < whole; x += 8) {
      uint64_t eight;
      // Reads the eight coverage bytes as one word through memcpy, which needs no alignment; zero
      // means none of the eight is covered.
      std::memcpy(&eight, m + x, sizeof eight);
      if (eight == 0) continue;
      // Full coverage of an opaque pixel gives that pixel over anything, so it is stored outright.
      if (opaque && eight == ~uint64_t(0)) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), solid);
        continue;
      }
      // Each coverage byte goes into the low byte of its pixel's lane, then spreadLow copies it to
      // all four channels.
      const __m256i cover = _mm256_shuffle_epi8(
          _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(eight))), spreadLow);
      const __m256i s = _mm256_packus_epi16(timesWide(source, _mm256_unpacklo_epi8(cover, zero)),
                                            timesWide(source, _mm256_unpackhi_epi8(cover, zero)));
      const __m256i rest = _mm256_xor_si256(_mm256_shuffle_epi8(s, spreadAlpha), ones);
      const __m256i dst = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + x));
      const __m256i under = _mm256_packus_epi16(
          timesWide(_mm256_unpacklo_epi8(dst, zero), _mm256_unpacklo_epi8(rest, zero)),
          timesWide(_mm256_unpackhi_epi8(dst, zero), _mm256_unpackhi_epi8(rest, zero)));
      // Uncovered pixels among the eight give s = 0, so rest is 255 and under is dst exactly: they
      // stay as they were.
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), _mm256_adds_epu8(s, under));
    }
    // The tail uses the plain set's arithmetic, so the bytes still match.
    for (int x = whole; x < n; ++x)
      if (m[x]) d[x] = CGOverPixel(CGChannelsTimes(pixel, m[x]), d[x]);
  }
}

// Eight at a time, the rest as the plain set takes them.
WIDE void meanOfTwoRowsWide(uint32_t* out, const uint32_t* a, const uint32_t* b, int n,
                            uint32_t set) {
  const __m256i one = _mm256_set1_epi8(1), alpha = _mm256_set1_epi32(int(set));
  int x = 0;
  for (; x + 8 <= n; x += 8) {
    const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + x));
    const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + x));
    const __m256i mean =
        _mm256_sub_epi8(_mm256_avg_epu8(va, vb), _mm256_and_si256(_mm256_xor_si256(va, vb), one));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_or_si256(mean, alpha));
  }
  // Fewer than eight pixels remain, so this takes at most one SSE2 step, then single pixels.
  meanOfTwoRowsFrom(x, out, a, b, n, set);
}

#undef WIDE

constexpr CGRowRoutines kWideRows{overRowsWide, overColorRowsWide, opaqueRowsWide, coveredRowsWide,
                                  meanOfTwoRowsWide};
#endif

const CGRowRoutines* wideIfRun() {
#if defined(__x86_64__)
  // Sets up the processor data that __builtin_cpu_supports reads, which may not be ready when this
  // runs during static initialisation.
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return &kWideRows;
#endif
  return nullptr;
}

std::atomic<const CGRowRoutines*>& inUse() {
  // A function-local static is initialised once, on first use, even with threads; it starts with
  // the wide set where one exists.
  static std::atomic<const CGRowRoutines*> routines{CGWideRowRoutines() ? CGWideRowRoutines()
                                                                        : &kPlainRows};
  return routines;
}

}  // namespace

const CGRowRoutines& CGPlainRowRoutines() {
  return kPlainRows;
}

const CGRowRoutines* CGWideRowRoutines() {
  // Detection runs once; later calls return the cached answer.
  static const CGRowRoutines* const wide = wideIfRun();
  return wide;
}

const CGRowRoutines& CGRows() {
  // Relaxed suffices: the sets are constants, and the header's contract rules out changing the set
  // while another thread draws.
  return *inUse().load(std::memory_order_relaxed);
}

const CGRowRoutines& CGUseRowRoutines(const CGRowRoutines& routines) {
  // Returns the set in use before, so a test can put it back when done.
  return *inUse().exchange(&routines);
}
