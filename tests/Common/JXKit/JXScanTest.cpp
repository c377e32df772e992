// The reader's inner loops in both their forms, sixteen bytes a step and a byte at a time:
// each stops where a plain byte-by-byte reading of the rules stops, wherever in a block of
// sixteen the byte that stops it lies, and wherever the text starts and ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Common/JXKit/JXKitTestSupport.h"
#include "Common/JXKit/JXScan.h"
#include "Common/JXKit/JXUTF8.h"

namespace {

using Bytes = const unsigned char*;

// The rules spelled out: string content runs to a quote, a backslash, a control byte or a
// refused UTF-8 sequence.
size_t contentLength(const std::string& text) {
  Bytes begin = reinterpret_cast<Bytes>(text.data());
  Bytes end = begin + text.size();
  Bytes q = begin;
  while (q < end) {
    const unsigned char c = *q;
    if (c == '"' || c == '\\' || c < 0x20) break;
    if (c < 0x80) {
      ++q;
      continue;
    }
    const size_t n = jxutf8::sequenceLength(q, end);
    if (!n) break;
    q += n;
  }
  return size_t(q - begin);
}

// Blanks run to anything else; CR LF is one line break, a lone CR or LF one each.
size_t blankLength(const std::string& text, size_t* lines) {
  size_t i = 0;
  *lines = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++*lines;
      i += 2;
    } else if (c == '\r' || c == '\n') {
      ++*lines;
      ++i;
    } else if (c == ' ' || c == '\t') {
      ++i;
    } else {
      break;
    }
  }
  return i;
}

// Each form on a copy of the text of its own, so that a read past the end shows under the
// sanitizers.
template <class Form>
size_t scannedContent(const std::string& text) {
  std::vector<unsigned char> copy(text.begin(), text.end());
  Bytes begin = copy.data();
  return size_t(Form::stringContent(begin, begin + copy.size()) - begin);
}

template <class Form>
size_t scannedBlanks(const std::string& text, size_t* lines) {
  std::vector<unsigned char> copy(text.begin(), text.end());
  Bytes begin = copy.data();
  *lines = 0;
  return size_t(Form::blanks(begin, begin + copy.size(), *lines) - begin);
}

void expectContentAsTheRules(const std::string& text, const std::string& what) {
  const size_t expected = contentLength(text);
  EXPECT_EQ(scannedContent<jxscan::Portable>(text), expected) << what;
#if defined(__SSE2__)
  EXPECT_EQ(scannedContent<jxscan::SSE2>(text), expected) << what;
#endif
}

void expectBlanksAsTheRules(const std::string& text, const std::string& what) {
  size_t expectedLines = 0;
  const size_t expected = blankLength(text, &expectedLines);
  size_t lines = 0;
  EXPECT_EQ(scannedBlanks<jxscan::Portable>(text, &lines), expected) << what;
  EXPECT_EQ(lines, expectedLines) << what;
#if defined(__SSE2__)
  EXPECT_EQ(scannedBlanks<jxscan::SSE2>(text, &lines), expected) << what;
  EXPECT_EQ(lines, expectedLines) << what;
#endif
}

// Accepted text of every sequence length, with the leads whose second byte is narrower.
const std::vector<std::string> kAccepted = {
    "a",
    "~",
    "\x7F",
    "\xC2\x80",
    "\xDF\xBF",
    "é",
    "行",
    "，",
    "\xE0\xA0\x80",
    "\xED\x9F\xBF",
    "\xEF\xB7\x8F",
    "\xEF\xB7\xB0",
    "\xEF\xBF\xBD",
    "\xF0\x90\x80\x80",
    "\xF0\x9F\x98\x80",
    "\xF4\x8F\xBF\xBD",
    "\xF3\xBF\xBF\xBD",
};

// What stops a run: the special bytes, and every kind of refused sequence.
const std::vector<std::string> kStops = {
    "\"",
    "\\",
    std::string(1, '\0'),
    "\x1F",
    "\n",
    "\x80",  // a continuation with no lead
    "\xBF",
    "\xC0\x80",  // overlong leads
    "\xC1\xBF",
    "\xF5\x80\x80\x80",  // above U+10FFFF
    "\xFF",
    "\xC3\x28",  // a lead without its continuation
    "\xE4\xB8\x28",
    "\xF0\x9F\x98\x28",
    "\xE4\xB8",      // a lead cut short by the next lead
    "\xE0\x80\x80",  // overlong
    "\xF0\x8F\xBF\xBF",
    "\xED\xA0\x80",      // surrogate
    "\xF4\x90\x80\x80",  // above U+10FFFF
    "\xEF\xB7\x90",      // noncharacters
    "\xEF\xB7\xAF",
    "\xEF\xBF\xBE",
    "\xEF\xBF\xBF",
    "\xF0\x9F\xBF\xBE",
    "\xF4\x8F\xBF\xBF",
};

// A run of exactly `length` bytes of accepted text, its pieces taken in turn from `from` and
// the rest filled with ASCII.
std::string acceptedRun(size_t length, size_t from) {
  std::string run;
  for (size_t i = from;; ++i) {
    const std::string& piece = kAccepted[i % kAccepted.size()];
    if (run.size() + piece.size() > length) break;
    run += piece;
  }
  run.append(length - run.size(), 'a');
  return run;
}

TEST(JXScanTest, StringContentStopsWhereTheRulesStopAtEveryPlaceOfABlock) {
  for (const std::string& stop : kStops) {
    for (size_t before = 0; before < 40; ++before) {
      for (size_t from : {0, 5, 11}) {
        std::string run = acceptedRun(before, from);
        for (const std::string& after :
             {std::string(), std::string("tail text of some length"), acceptedRun(20, from + 3)}) {
          expectContentAsTheRules(run + stop + after, "stop " + std::to_string(stop[0] & 0xFF) +
                                                          " after " + std::to_string(run.size()) +
                                                          " bytes");
        }
      }
    }
  }
}

TEST(JXScanTest, StringContentRunsToTheEndAndStopsAtASequenceTheEndCuts) {
  for (size_t length = 0; length < 50; ++length) {
    for (size_t from = 0; from < kAccepted.size(); ++from) {
      const std::string run = acceptedRun(length, from);
      expectContentAsTheRules(run, "whole run of " + std::to_string(run.size()));
      // Each multibyte piece cut after its first byte, and after all but its last.
      for (const std::string& piece : kAccepted) {
        if (piece.size() < 2) continue;
        expectContentAsTheRules(run + piece.substr(0, 1), "cut lead");
        expectContentAsTheRules(run + piece.substr(0, piece.size() - 1), "cut sequence");
      }
    }
  }
}

// Mixed text from a fixed sequence of pieces, each text cut at every length.
TEST(JXScanTest, StringContentAgreesOnMixedText) {
  JXFixedSequence sequence;
  const auto next = [&] { return sequence.next(); };
  for (int n = 0; n < 3000; ++n) {
    std::string text;
    const uint32_t pieces = 1 + next() % 24;
    for (uint32_t i = 0; i < pieces; ++i) {
      const uint32_t pick = next() % 100;
      if (pick < 90)
        text += kAccepted[next() % kAccepted.size()];
      else
        text += kStops[next() % kStops.size()];
    }
    expectContentAsTheRules(text, "mixed text " + std::to_string(n));
  }
}

// What an escaped string's decoding copies as it is: both forms copy the plain ASCII up to the
// first other byte or the limit, and write nothing at or past the limit (the room given).
template <class Form>
std::string copiedPlainASCII(const std::string& text, size_t limit) {
  std::vector<unsigned char> copy(text.begin(), text.end());
  std::vector<char> room(limit);
  Bytes begin = copy.data();
  const size_t copied = size_t(Form::copyPlainASCII(begin, begin + limit, room.data()) - begin);
  return std::string(room.data(), copied);
}

TEST(JXScanTest, PlainASCIIIsCopiedUpToTheFirstOtherByteOrTheLimit) {
  const std::vector<std::string> others = {"\"",   "\\",       std::string(1, '\0'), "\n",  "\x1F",
                                           "\x80", "\xC3\xA9", "\xE8\xA1\x8C",       "\xFF"};
  for (const std::string& other : others) {
    for (size_t before = 0; before < 40; ++before) {
      // Printable ASCII of every kind, DEL included.
      const std::string plain = "http: ww.example/ {a=1} [z] ~#'\x7F";
      std::string run;
      for (size_t i = 0; i < before; ++i) run += plain[i % plain.size()];
      const std::string text = run + other + "tail text of some length";
      for (size_t limit : {text.size(), before + 1, before, before / 2}) {
        const std::string expected = run.substr(0, std::min(before, limit));
        const std::string what = "stop " + std::to_string(other[0] & 0xFF) + " after " +
                                 std::to_string(before) + " bytes, limit " + std::to_string(limit);
        EXPECT_EQ(copiedPlainASCII<jxscan::Portable>(text, limit), expected) << what;
#if defined(__SSE2__)
        EXPECT_EQ(copiedPlainASCII<jxscan::SSE2>(text, limit), expected) << what;
#endif
      }
    }
  }
}

TEST(JXScanTest, BlanksCountLineBreaksAtEveryPlaceOfABlock) {
  const std::vector<std::string> breaks = {"\n", "\r", "\r\n", "\n\r", "\r\r\n", "\t"};
  for (const std::string& lineBreak : breaks) {
    for (size_t before = 0; before < 36; ++before) {
      for (size_t after : {0, 1, 15, 16, 17}) {
        const std::string blanks = std::string(before, ' ') + lineBreak + std::string(after, ' ');
        for (const std::string& then : {std::string(), std::string("x"), std::string("\"a\""),
                                        std::string("\xE2\x80\xA8"), std::string("/")}) {
          expectBlanksAsTheRules(blanks + then, "break after " + std::to_string(before) +
                                                    " blanks, " + std::to_string(after) +
                                                    " behind");
        }
      }
    }
  }
  // Many breaks in one block and across blocks, CR LF split by a block's edge.
  std::string lines;
  for (int i = 0; i < 40; ++i) lines += i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : " \r";
  for (size_t cut = 0; cut <= lines.size(); ++cut) {
    expectBlanksAsTheRules(lines.substr(0, cut), "the first " + std::to_string(cut) + " bytes");
    expectBlanksAsTheRules(lines.substr(cut) + "]", "from byte " + std::to_string(cut));
  }
}

}  // namespace
