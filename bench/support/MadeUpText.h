// Made-up Chinese text for the benchmarks' rows: characters drawn from a set by a seeded
// generator, so that every run measures the same text, with a pause mark every so many
// characters and, when asked, a Latin capital every 31st.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Foundation/NSString.h"

namespace benchtext {

// The commonest characters of written Chinese, most common first.
inline constexpr std::u32string_view kCommonCharacters =
    U"的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能"
    U"下过子说产种面而方后多定行学法所民得经十三之进着等部度家电力里如水化高自二理起小物现实加量";

struct TextShape {
  std::u32string_view characters = kCommonCharacters;
  char32_t pause = U'，';
  int pauseEvery = 23;
  bool latinCapitals = false;
};

// `length` characters; `seed` moves on, for the next text.
inline std::string madeUpText(uint32_t& seed, int length, const TextShape& shape = {}) {
  std::string out;
  for (int i = 0; i < length; ++i) {
    seed = seed * 1664525u + 1013904223u;
    char32_t c = shape.characters[(seed >> 8) % shape.characters.size()];
    if (i % shape.pauseEvery == shape.pauseEvery - 1) c = shape.pause;
    if (shape.latinCapitals && i % 31 == 30) c = U'A' + (seed >> 20) % 26;
    appendUTF8(out, c);
  }
  return out;
}

}  // namespace benchtext
