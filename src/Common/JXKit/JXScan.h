// The JSON reader's two inner loops, over the runs of bytes it takes without a closer look: the
// content of a string and the blanks between tokens.  Each comes twice, with the same answers:
// sixteen bytes a step with SSE2 (part of every x86-64), and a byte at a time for any other
// machine.  The reader uses Native, the portable forms on a build with JX_PORTABLE_SCAN
// defined (cmake -DZEPT_JSON_PORTABLE=ON); tests hold either form to the same answers.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "Common/JXKit/JXUTF8.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace jxscan {

// Bytes a string can hold without a closer look: printable ASCII other than '"' and '\'.
struct PlainTable {
  bool plain[256];
  constexpr PlainTable() : plain() {
    for (int c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\';
  }
};
inline constexpr PlainTable kPlain;

struct Portable {
  // The first byte at or after q that ends a run of string content taken as it is: a quote, a
  // backslash, a control byte, or the start of a refused UTF-8 sequence (ill-formed, cut by
  // `end`, or a noncharacter); `end` when there is none.
  static const unsigned char* stringContent(const unsigned char* q, const unsigned char* end) {
    while (q < end) {
      if (kPlain.plain[*q]) {
        ++q;
      } else if (*q >= 0x80) {
        const size_t n = jxutf8::sequenceLength(q, end);
        if (!n) return q;
        q += n;
      } else {
        return q;
      }
    }
    return q;
  }

  // Copies the plain ASCII bytes from q on (printable, no quote or backslash) to `to`, which
  // has room for limit - q bytes, up to the first other byte or `limit`; gives where it stopped.
  static const unsigned char* copyPlainASCII(const unsigned char* q, const unsigned char* limit,
                                             char* to) {
    while (q < limit && kPlain.plain[*q]) *to++ = char(*q++);
    return q;
  }

  // The first byte at or after q that is no space, tab, CR or LF; the line breaks passed over
  // (CR LF counting as one) are added to `lines`.
  static const unsigned char* blanks(const unsigned char* q, const unsigned char* end,
                                     size_t& lines) {
    while (q < end) {
      const unsigned char c = *q;
      if (c == ' ' || c == '\t') {
        ++q;
      } else if (c == '\n') {
        ++lines;
        ++q;
      } else if (c == '\r') {
        ++lines;
        if (++q < end && *q == '\n') ++q;
      } else {
        break;
      }
    }
    return q;
  }
};

#if defined(__SSE2__)
struct SSE2 {
  static const unsigned char* stringContent(const unsigned char* q, const unsigned char* end) {
    while (end - q >= 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
      const unsigned special = unsigned(_mm_movemask_epi8(specialBytes(v)));
      const unsigned high = unsigned(_mm_movemask_epi8(v));
      if (!high) {
        if (special) return q + std::countr_zero(special);
        q += 16;
        continue;
      }
      const size_t n = multibyteRun(q, end, v, high, special);
      if (n == kRefused) return Portable::stringContent(q, end);
      if (n < 16 && ((special >> n) & 1)) return q + n;
      q += n;
    }
    return Portable::stringContent(q, end);
  }

  // A block is stored whole before its bytes are looked at: the room asked for covers it.
  static const unsigned char* copyPlainASCII(const unsigned char* q, const unsigned char* limit,
                                             char* to) {
    while (limit - q >= 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to), v);
      const unsigned other = unsigned(_mm_movemask_epi8(_mm_or_si128(specialBytes(v), v)));
      if (other) return q + std::countr_zero(other);
      q += 16;
      to += 16;
    }
    return Portable::copyPlainASCII(q, limit, to);
  }

  static const unsigned char* blanks(const unsigned char* q, const unsigned char* end,
                                     size_t& lines) {
    while (end - q >= 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
      const unsigned lf = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))));
      const unsigned cr = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))));
      const unsigned blank =
          unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')),
                                                  _mm_cmpeq_epi8(v, _mm_set1_epi8('\t'))))) |
          lf | cr;
      const unsigned other = ~blank & 0xFFFF;
      unsigned n = other ? unsigned(std::countr_zero(other)) : 16;
      // A CR in the last place may start a CR LF that the next block ends.
      if (n == 16 && (cr & 0x8000)) n = 15;
      const unsigned before = (1u << n) - 1;
      if ((lf | cr) & before)
        lines += size_t(std::popcount(lf & before) + std::popcount(cr & ~(lf >> 1) & before));
      q += n;
      if (other) return q;
    }
    return Portable::blanks(q, end, lines);
  }

 private:
  static constexpr size_t kRefused = size_t(-1);

  // The quotes, backslashes and control bytes of a block.
  static __m128i specialBytes(__m128i v) {
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1F)), v);
    return _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))),
        control);
  }

  // How many bytes of the block v at q (with bytes of 0x80 and above at the bits of `high`, and
  // quotes, backslashes and control bytes at those of `special`) are well-formed, accepted
  // UTF-8 and plain ASCII, up to the first special byte or the start of a sequence that runs
  // past the block; kRefused when a sequence before that is refused (the portable walk then
  // finds which).
  [[gnu::always_inline]] static size_t multibyteRun(const unsigned char* q,
                                                    const unsigned char* end, __m128i v,
                                                    unsigned high, unsigned special) {
    // Bits 6, 5 and 4 of each byte, shifted into its top bit.
    const unsigned c0 = unsigned(_mm_movemask_epi8(_mm_slli_epi16(v, 1))) & high;
    const unsigned e0 = unsigned(_mm_movemask_epi8(_mm_slli_epi16(v, 2))) & c0;
    const unsigned f0 = unsigned(_mm_movemask_epi8(_mm_slli_epi16(v, 3))) & e0;
    const unsigned continuation = high & ~c0;
    // A lead (C0 and up) asks for one continuation byte, one of E0 and up for another, one of
    // F0 and up for a third.  C0 and C1 lead no accepted sequence, nor do F5 to FF: the closer
    // look below refuses them.
    const unsigned crossing = (c0 & 0x8000) | (e0 & 0x4000) | (f0 & 0x2000);
    unsigned n = crossing ? unsigned(std::countr_zero(crossing)) : 16;
    if (special) n = std::min(n, unsigned(std::countr_zero(special)));
    const unsigned before = (1u << n) - 1;
    // The continuation bytes the leads before n ask for, and only those, stand behind them.
    const unsigned wanted = (c0 & before) << 1 | (e0 & before) << 2 | (f0 & before) << 3;
    if ((wanted ^ continuation) & (before | wanted)) return kRefused;
    // Leads whose second byte has a narrower range, those of noncharacters and those of no
    // sequence, one by one.
    const auto is = [&](__m128i bytes, int c) {
      return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(char(c)));
    };
    const __m128i closer = _mm_or_si128(
        _mm_or_si128(is(_mm_and_si128(v, _mm_set1_epi8(char(0xFE))), 0xC0), is(v, 0xE0)),
        _mm_or_si128(is(v, 0xED), is(v, 0xEF)));
    unsigned narrow = (unsigned(_mm_movemask_epi8(closer)) | f0) & before;
    for (; narrow; narrow &= narrow - 1)
      if (!jxutf8::sequenceLength(q + std::countr_zero(narrow), end)) return kRefused;
    return n;
  }
};
#endif

#if defined(__SSE2__) && !defined(JX_PORTABLE_SCAN)
using Native = SSE2;
#else
using Native = Portable;
#endif

}  // namespace jxscan
