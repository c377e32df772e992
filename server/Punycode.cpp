/*
 * Converts between Unicode text and its Punycode form using RFC 3492's bootstring method.
 * punycodeOf copies the ASCII code points, then writes each remaining code point, smallest first,
 * as a variable-length base-36 number: how far a position counter must advance to reach it.
 * textOfPunycode reads those numbers back and inserts each code point at the position they name.
 * The two directions stay inverses only because they share the digit mapping, the per-digit
 * threshold and the bias adaptation after each code point. Both refuse input over
 * kLongestPunycodeInput and return none when a checked step would overflow 32 bits.
 */
#include "server/Punycode.h"

#include <cstdint>

namespace zept::server {

namespace {

// The parameters RFC 3492 gives for domain names.
constexpr uint32_t kPunyBase = 36, kPunyTMin = 1, kPunyTMax = 26, kPunySkew = 38, kPunyDamp = 700;
constexpr uint32_t kPunyInitialBias = 72, kPunyInitialN = 0x80;
constexpr uint32_t kPunyMaxInt = UINT32_MAX;
constexpr char32_t kPunyLastCodePoint = 0x10FFFF;

char punyDigitOf(uint32_t d) {
  // Values 0 to 25 become 'a' to 'z' and 26 to 35 become '0' to '9', so 27 gives '1'.
  return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26));
}

// The value of a digit; kPunyBase for a character that is none.
uint32_t punyValueOf(char c) {
  // Undoes punyDigitOf and also accepts upper case, so 'B' and 'b' both give 1.
  if (c >= '0' && c <= '9') return uint32_t(c - '0') + 26;
  if (c >= 'a' && c <= 'z') return uint32_t(c - 'a');
  if (c >= 'A' && c <= 'Z') return uint32_t(c - 'A');
  return kPunyBase;
}

// Damps delta by kPunyDamp for the first code point and by half after that, lets it grow with the
// points so far, then counts base-36 steps. For example, delta 700, points 1 and first give
// 700/700=1, then 2, and finally a bias of 36*2/40=1.
uint32_t adaptedBias(uint32_t delta, uint32_t points, bool first) {
  delta = first ? delta / kPunyDamp : delta / 2;
  delta += delta / points;
  uint32_t k = 0;
  while (delta > ((kPunyBase - kPunyTMin) * kPunyTMax) / 2) {
    delta /= kPunyBase - kPunyTMin;
    k += kPunyBase;
  }
  return k + (kPunyBase - kPunyTMin + 1) * delta / (delta + kPunySkew);
}

uint32_t punyThreshold(uint32_t k, uint32_t bias) {
  // Clamps k - bias into [1, 26]; with bias 72, k 36 gives 1 and k 108 gives 26.
  return k <= bias ? kPunyTMin : k >= bias + kPunyTMax ? kPunyTMax : k - bias;
}

}  // namespace

std::optional<std::string> punycodeOf(std::u32string_view text) {
  if (text.size() > kLongestPunycodeInput) return std::nullopt;
  std::string out;
  for (char32_t c : text) {
    if (c > kPunyLastCodePoint) return std::nullopt;
    if (c < 0x80) out += static_cast<char>(c);
  }
  const uint32_t basic = static_cast<uint32_t>(out.size());
  uint32_t handled = basic;
  // The hyphen ends the copied ASCII and is left out when nothing was copied, which is why the
  // decoder splits on the last hyphen.
  if (basic > 0) out += '-';
  uint32_t n = kPunyInitialN, delta = 0, bias = kPunyInitialBias;
  while (handled < text.size()) {
    // The smallest code point not yet handled.
    uint32_t m = kPunyMaxInt;
    for (char32_t c : text)
      if (c >= n && c < m) m = c;
    // Refuses the input if adding (m - n) * (handled + 1) would pass UINT32_MAX.
    if (m - n > (kPunyMaxInt - delta) / (handled + 1)) return std::nullopt;
    delta += (m - n) * (handled + 1);
    n = m;
    for (char32_t c : text) {
      // Each smaller code point moves the counter one place; a wrap to 0 means overflow.
      if (c < n && ++delta == 0) return std::nullopt;
      if (c != n) continue;
      uint32_t q = delta;
      for (uint32_t k = kPunyBase;; k += kPunyBase) {
        const uint32_t t = punyThreshold(k, bias);
        if (q < t) break;
        out += punyDigitOf(t + (q - t) % (kPunyBase - t));
        q = (q - t) / (kPunyBase - t);
      }
      out += punyDigitOf(q);
      // handled == basic marks the first encoded code point, the one damped by kPunyDamp.
      bias = adaptedBias(delta, handled + 1, handled == basic);
      delta = 0;
      ++handled;
    }
    ++delta;
    ++n;
  }
  return out;
}

std::optional<std::u32string> textOfPunycode(std::string_view encoded) {
  if (encoded.size() > kLongestPunycodeInput) return std::nullopt;
  std::u32string out;
  // The ASCII characters are those before the last hyphen.
  const size_t hyphen = encoded.rfind('-');
  size_t at = 0;
  if (hyphen != std::string_view::npos) {
    for (char c : encoded.substr(0, hyphen)) {
      if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
      out += static_cast<char32_t>(c);
    }
    at = hyphen + 1;
  }
  // Worked trace for "a": digit 0 is below t 1 at k 36, so the number ends with i 0 and points 1.
  // n stays 0x80, which gives U+0080, the same text punycodeOf writes as "a".
  uint32_t n = kPunyInitialN, i = 0, bias = kPunyInitialBias;
  while (at < encoded.size()) {
    const uint32_t before = i;
    uint32_t w = 1;
    for (uint32_t k = kPunyBase;; k += kPunyBase) {
      if (at >= encoded.size()) return std::nullopt;
      const uint32_t digit = punyValueOf(encoded[at++]);
      if (digit >= kPunyBase || digit > (kPunyMaxInt - i) / w) return std::nullopt;
      i += digit * w;
      const uint32_t t = punyThreshold(k, bias);
      if (digit < t) break;
      if (w > kPunyMaxInt / (kPunyBase - t)) return std::nullopt;
      w *= kPunyBase - t;
    }
    // Dividing i by points splits it into how far n advances and where the new code point is
    // inserted.
    const auto points = static_cast<uint32_t>(out.size() + 1);
    bias = adaptedBias(i - before, points, before == 0);
    if (i / points > kPunyMaxInt - n) return std::nullopt;
    n += i / points;
    i %= points;
    // Surrogates and values past U+10FFFF are no code points of text, so the input is refused.
    if (n > kPunyLastCodePoint || (n >= 0xD800 && n <= 0xDFFF) || n < kPunyInitialN) return std::nullopt;
    out.insert(out.begin() + i, static_cast<char32_t>(n));
    ++i;
  }
  return out;
}

}  // namespace zept::server
