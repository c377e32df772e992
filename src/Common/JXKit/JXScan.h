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
    // The places at the start of this block that sequences begun in the block before ask to
    // hold continuation bytes.
    unsigned carried = 0;
    while (end - q >= 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
      const unsigned special = unsigned(_mm_movemask_epi8(specialBytes(v)));
      const unsigned high = unsigned(_mm_movemask_epi8(v));
      if (!(high | carried)) {
        if (special) return q + std::countr_zero(special);
        q += 16;
        continue;
      }
      // Bits 6, 5 and 4 of each byte, shifted into its top bit: the leads of two bytes or more
      // (C0 and up), of three or more (E0 and up) and of four (F0 and up).  C0 and C1 lead no
      // accepted sequence, nor do F5 to FF: the closer look below refuses them.
      const unsigned c0 = unsigned(_mm_movemask_epi8(_mm_slli_epi16(v, 1))) & high;
      const unsigned e0 = unsigned(_mm_movemask_epi8(_mm_slli_epi16(v, 2))) & c0;
      const unsigned f0 = unsigned(_mm_movemask_epi8(_mm_slli_epi16(v, 3))) & e0;
      // The places that must hold continuation bytes, and only those; bits 16 to 18 are places
      // of the next block.
      const unsigned wanted = carried | c0 << 1 | e0 << 2 | f0 << 3;
      const unsigned continuation = high & ~c0;
      // The content runs to the first special byte, which counts too: a lead it cuts short
      // wants it for a continuation byte.
      const unsigned counted = special ? special ^ (special - 1) : 0xFFFF;
      if ((wanted ^ continuation) & counted) return refused(q, end, carried);
      // Leads whose second byte has a narrower range, those of noncharacters and those of no
      // sequence, one by one.
      unsigned narrow = (unsigned(_mm_movemask_epi8(closerLeads(v))) | f0) & counted;
      for (; narrow; narrow &= narrow - 1)
        if (!jxutf8::sequenceLength(q + std::countr_zero(narrow), end))
          return refused(q, end, carried);
      if (special) return q + std::countr_zero(special);
      carried = wanted >> 16;
      q += 16;
    }
    return Portable::stringContent(carried ? sequenceStart(q) : q, end);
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
  // The quotes, backslashes and control bytes of a block.
  static __m128i specialBytes(__m128i v) {
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1F)), v);
    return _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))),
        control);
  }

  // The leads below F0 that the structure of a sequence does not settle: C0 and C1, E0, ED
  // and EF.
  static __m128i closerLeads(__m128i v) {
    const auto is = [](__m128i bytes, int c) {
      return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(char(c)));
    };
    return _mm_or_si128(
        _mm_or_si128(is(_mm_and_si128(v, _mm_set1_epi8(char(0xFE))), 0xC0), is(v, 0xE0)),
        _mm_or_si128(is(v, 0xED), is(v, 0xEF)));
  }

  // Where the sequence that runs from the block before into the one at q starts: the bytes
  // before q back to its lead were taken as its continuation bytes.
  static const unsigned char* sequenceStart(const unsigned char* q) {
    do --q;
    while ((*q & 0xC0) == 0x80);
    return q;
  }

  // A block with a refused sequence (or one cut short): the portable walk from the block's
  // first sequence finds where the content stops.
  [[gnu::noinline]] static const unsigned char* refused(const unsigned char* q,
                                                        const unsigned char* end,
                                                        unsigned carried) {
    return Portable::stringContent(carried ? sequenceStart(q) : q, end);
  }
};
#endif

#if defined(__SSE2__) && !defined(JX_PORTABLE_SCAN)
using Native = SSE2;
#else
using Native = Portable;
#endif

}  // namespace jxscan
