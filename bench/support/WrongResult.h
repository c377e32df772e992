// What a benchmark's check after its timing says when the timed steps made something other than
// the expected result: the first place where the two differ, and how much differs.  Each
// helper answers an empty text when the two are the same.  A wrong result ends the benchmark
// with an error (BenchMain then fails the program), said on the standard error too.  In a
// program whose benchmarks run several repetitions, it ends the program at once, failing it
// with the message: the benchmark library (1.7) cannot sum the repetitions of a benchmark whose
// first repetition failed (it falls over, the message unsaid), and one wrong result makes the
// run's figures worth nothing.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "support/BenchMode.h"

namespace zeptbench {

// Ends the benchmark with `wrong` as its error, unless it is empty; whether it was not.  A
// check of what a failed run made (the benchmark already ended with an error) is not needed:
// callers skip it (state.error_occurred()).
inline bool failOnWrongResult(benchmark::State& state, const std::string& wrong) {
  if (wrong.empty()) return false;
  // An error said before stands: the library takes one a run.
  if (state.error_occurred()) return true;
  std::fprintf(stderr, "wrong result: %s\n", wrong.c_str());
  if (repeated()) {
    std::fprintf(stderr, "benchmark failed: %s (a failed repetition ends the run)\n",
                 wrong.c_str());
    std::fflush(nullptr);
    // Its temporary folder goes too (TemporaryFolder.h); nothing else is left to end well.
    std::quick_exit(1);
  }
  state.SkipWithError(wrong.c_str());
  return true;
}
// The same with what was made put before what is wrong with it ("the page's records: ...").
inline bool failOnWrongResult(benchmark::State& state, std::string_view what,
                              const std::string& wrong) {
  return !wrong.empty() && failOnWrongResult(state, std::string(what) + ": " + wrong);
}

// A number for a message, to `digits` significant digits at most.
inline std::string shownNumber(double v, int digits = 10) {
  char text[40];
  std::snprintf(text, sizeof text, "%.*g", digits, v);
  return text;
}

// A piece of text for a message: its characters as they are, control characters and bytes that
// are not UTF-8 as \xNN, cut after 60 bytes.
inline std::string shownBytes(std::string_view bytes) {
  std::string out;
  size_t i = 0;
  while (i < bytes.size() && i < 60) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    for (size_t k = 1; k < length; ++k)
      if (i + k >= bytes.size() || (static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80)
        length = 0;
    if (length == 0 || (length == 1 && (c < 0x20 || c == 0x7f))) {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02x", c);
      out += code;
      ++i;
      continue;
    }
    out.append(bytes.substr(i, length));
    i += length;
  }
  if (i < bytes.size()) out += "...";
  return out;
}

// Where the bytes made differ from those expected: the first differing byte with what comes
// from it on each side.
inline std::string differingBytes(std::string_view what, std::string_view expected,
                                  std::string_view made) {
  if (expected == made) return {};
  const size_t at =
      size_t(std::mismatch(expected.begin(), expected.end(), made.begin(), made.end()).first -
             expected.begin());
  const size_t from = at > 20 ? at - 20 : 0;
  return std::string(what) + ": " + std::to_string(made.size()) + " bytes where " +
         std::to_string(expected.size()) + " were expected, the first difference at byte " +
         std::to_string(at) + ": expected \"" + shownBytes(expected.substr(from)) + "\", made \"" +
         shownBytes(made.substr(from)) + "\"";
}

// Where a list made differs from the one expected, item by item: the first item that differs,
// shown by `show`, and how many do.
template <class T, class Show>
std::string differingItems(std::string_view what, const std::vector<T>& expected,
                           const std::vector<T>& made, Show show) {
  size_t differing = 0, first = 0;
  const size_t common = std::min(expected.size(), made.size());
  for (size_t i = common; i-- > 0;)
    if (!(expected[i] == made[i])) {
      ++differing;
      first = i;
    }
  if (differing == 0 && expected.size() == made.size()) return {};
  std::string out = std::string(what) + ": " + std::to_string(made.size()) + " made where " +
                    std::to_string(expected.size()) + " were expected";
  if (differing == 0) {
    const bool more = made.size() > expected.size();
    return out + ", the first " + (more ? "extra" : "missing") + " one " +
           show(more ? made[common] : expected[common]);
  }
  return out + ", " + std::to_string(differing) + " differing, the first at " +
         std::to_string(first) + ": expected " + show(expected[first]) + ", made " +
         show(made[first]);
}

}  // namespace zeptbench
