// Reshaping an edited text from a text shaped lately that it was edited from: only the stretch
// between two cuts around the edit is shaped anew.
#include <glib.h>
#include <hb.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <string>

#include "CoreText/PangoTextMeasurerInternal.h"
#include "CoreText/TextScan.h"

namespace {

// Where the character just before `byte` (a character's first byte, not the text's first) begins.
size_t characterStartBefore(std::string_view text, size_t byte) {
  // Steps back over UTF-8 continuation bytes; byte must be above 0.
  size_t start = byte - 1;
  while (start > 0 && (uint8_t(text[start]) & 0xC0) == 0x80) --start;
  return start;
}

}  // namespace

PangoTextMeasurer::Impl::Stretch PangoTextMeasurer::Impl::editedStretch(std::string_view old,
                                                                        std::string_view text,
                                                                        const TextFont& font) {
  const size_t shorter = std::min(old.size(), text.size());
  // same is the length of the common prefix. Example: old "abcdef" and text "abXdef" give same =
  // 2.
  const size_t same =
      size_t(std::mismatch(old.begin(), old.begin() + std::ptrdiff_t(shorter), text.begin()).first -
             old.begin());
  size_t sameEnd = 0;
  // The common suffix may not reach into the prefix. Example: old "aa" and text "aaa" give same =
  // 2 and a suffix of 0. In the earlier example the suffix is 3 ("def").
  while (sameEnd < shorter - same &&
         old[old.size() - 1 - sameEnd] == text[text.size() - 1 - sameEnd])
    ++sameEnd;
  auto boundary = [](std::string_view s, size_t byte) {
    return byte >= s.size() || (uint8_t(s[byte]) & 0xC0) != 0x80;
  };
  // A cut must fall on a character boundary in both texts and be a safe cut point in both.
  auto cut = [&](size_t inOld, size_t inText) {
    return boundary(old, inOld) && boundary(text, inText) && cutAt(old, inOld, font) &&
           cutAt(text, inText, font);
  };
  Stretch s;
  s.head = same;
  while (s.head > 0 && same - s.head < kCutSearch && !cut(s.head, s.head)) --s.head;
  if (!cut(s.head, s.head)) s.head = 0;
  s.tail = text.size() - sameEnd;
  s.oldTail = old.size() - sameEnd;
  // tail and oldTail move forward together; s.tail + sameEnd − text.size() is how far they have
  // moved, at most kCutSearch. Without a cut they fall to the texts' ends.
  while (s.tail < text.size() && s.tail + sameEnd - text.size() < kCutSearch &&
         !cut(s.oldTail, s.tail)) {
    ++s.tail;
    ++s.oldTail;
  }
  if (!cut(s.oldTail, s.tail)) {
    s.tail = text.size();
    s.oldTail = old.size();
  }
  return s;
}

bool PangoTextMeasurer::Impl::shapeEdited(std::string_view text, const TextFont& font,
                                          Shaped& entry) {
  // Texts under kShortestEditedText, and italic fonts, are always shaped whole.
  if (text.size() < kShortestEditedText) return false;
  const auto [size, bold, italic] = fontKey(font);
  if (italic) return false;
  // The latest text it was edited from: the most recent that shares most of it (shaping
  // more than half the text anew gains little over shaping it whole).
  Shaped* from = nullptr;
  Stretch stretch;
  size_t looked = 0;
  for (Shaped& line : recent) {
    if (&line == &entry) continue;
    if (++looked > kEditedLookback) break;
    const auto& [s, b, i, old] = line.key;
    // Only entries in the same size and weight, not italic, with runs and no layout, and long
    // enough are candidates, among at most kEditedLookback entries besides this one.
    if (s != size || b != bold || i || line.layout || line.runs.empty() ||
        old.size() < kShortestEditedText)
      continue;
    stretch = editedStretch(old, text, font);
    // Example: a 100-byte text accepts a stretch of up to 50 bytes; 51 is rejected and the search
    // goes on.
    if (2 * (stretch.tail - stretch.head) <= text.size()) {
      from = &line;
      break;
    }
  }
  if (!from) return false;
  const std::string& old = std::get<3>(from->key);
  const size_t oldCharacters = size_t(g_utf8_strlen(old.data(), gssize(old.size())));
  // The old entry needs one cursor flag per character plus one for the end, or its flags cannot be
  // spliced.
  if (from->cursorPositions.size() != oldCharacters + 1) return false;

  // The old text's pen positions, when known, at the stretch's ends.
  const std::vector<UnitCaret>& units = from->units;
  // lower_bound needs units in byte order. The result is the caret at exactly that byte, or end
  // when there is none.
  auto at = [&](size_t byte) {
    auto c = std::lower_bound(units.begin(), units.end(), byte,
                              [](const UnitCaret& u, size_t b) { return u.byte < b; });
    return c != units.end() && c->byte == byte ? c : units.end();
  };
  const auto headAt = at(stretch.head), tailAt = at(stretch.oldTail);
  const bool knownUnits = headAt != units.end() && tailAt != units.end();

  const std::string_view middle = text.substr(stretch.head, stretch.tail - stretch.head);
  std::vector<PangoGlyphItem> shapedMiddle;
  std::vector<bool> middleCursor;
  int scripts = from->scripts;
  // The old entry's scripts seed the count, which shapeRuns may update; a failed shape means the
  // whole text is shaped instead.
  if (!middle.empty() && !shapeRuns(middle, font, shapedMiddle, &middleCursor, &scripts))
    return false;
  // With many scripts, paired punctuation in either the new or the old stretch makes the splice
  // unreliable, so the middle runs are freed and the text is shaped whole.
  if (scripts == kManyScripts &&
      (holdsPairedPunctuation(middle) || holdsPairedPunctuation(std::string_view(old).substr(
                                             stretch.head, stretch.oldTail - stretch.head)))) {
    for (PangoGlyphItem& run : shapedMiddle) {
      pango_item_free(run.item);
      pango_glyph_string_free(run.glyphs);
    }
    return false;
  }
  entry.scripts = scripts;

  // The pen positions: the old text's before and after the stretch, the stretch's between.
  if (knownUnits) {
    std::vector<const PangoGlyphItem*> middleRuns;
    for (const PangoGlyphItem& run : shapedMiddle) middleRuns.push_back(&run);
    const std::vector<UnitCaret> between = unitCarets(middle, middleRuns, middleCursor);
    entry.units.reserve(units.size() + between.size());
    entry.units.assign(units.begin(), headAt);
    const int headX = headAt->x;
    for (size_t k = 0; k + 1 < between.size(); ++k)
      entry.units.push_back(
          {stretch.head + between[k].byte, headX + between[k].x, between[k].cuttable});
    const int shift = headX + between.back().x - tailAt->x;
    for (auto c = tailAt; c != units.end(); ++c)
      entry.units.push_back({c->byte - stretch.oldTail + stretch.tail, c->x + shift, c->cuttable});
    entry.oneLine = true;
  }

  // The old text's runs before the stretch, cut at its head.
  for (const PangoGlyphItem& run : from->runs) {
    const size_t start = size_t(run.item->offset), end = start + size_t(run.item->length);
    if (start >= stretch.head) break;
    PangoGlyphItem piece = copyOfRun(run);
    // pango_glyph_item_split returns the part before the split and leaves the rest in piece; the
    // swap keeps the part before head, and the rest is freed.
    if (end > stretch.head) {
      PangoGlyphItem* before =
          pango_glyph_item_split(&piece, old.c_str(), int(stretch.head - start));
      std::swap(piece, *before);
      pango_glyph_item_free(before);
    }
    entry.runs.push_back(piece);
  }
  for (PangoGlyphItem& run : shapedMiddle) {
    // Middle runs were shaped from offset 0 and move to head; entry.runs takes them over.
    run.item->offset += int(stretch.head);
    entry.runs.push_back(run);
  }
  // Its runs after the stretch, cut at its tail and moved to where they now stand.
  for (const PangoGlyphItem& run : from->runs) {
    const size_t start = size_t(run.item->offset), end = start + size_t(run.item->length);
    if (end <= stretch.oldTail) continue;
    PangoGlyphItem piece = copyOfRun(run);
    // Here the part before oldTail is split off and freed, keeping what follows.
    if (start < stretch.oldTail)
      pango_glyph_item_free(
          pango_glyph_item_split(&piece, old.c_str(), int(stretch.oldTail - start)));
    // Moves the run by tail − oldTail, the change in the edited stretch's length.
    piece.item->offset = piece.item->offset - int(stretch.oldTail) + int(stretch.tail);
    entry.runs.push_back(piece);
  }

  // Character counts of the old text before head and before oldTail locate the old cursor flags to
  // keep.
  const size_t headCharacters = size_t(g_utf8_strlen(old.data(), gssize(stretch.head)));
  const size_t tailCharacters =
      headCharacters +
      size_t(g_utf8_strlen(old.data() + stretch.head, gssize(stretch.oldTail - stretch.head)));
  const std::vector<bool>& cursor = from->cursorPositions;
  entry.cursorPositions.assign(cursor.begin(), cursor.begin() + std::ptrdiff_t(headCharacters));
  // The middle's last flag is its end position; the old text's flag at oldTail takes that place.
  if (!middle.empty())
    entry.cursorPositions.insert(entry.cursorPositions.end(), middleCursor.begin(),
                                 middleCursor.end() - 1);
  entry.cursorPositions.insert(entry.cursorPositions.end(),
                               cursor.begin() + std::ptrdiff_t(tailCharacters), cursor.end());
  return true;
}

bool PangoTextMeasurer::Impl::standsAlone(char32_t c) {
  // The excluded code points are combining marks attached to the preceding character; they never
  // count as standing alone even inside the ranges below.
  if ((c >= 0x302A && c <= 0x302F) || c == 0x3099 || c == 0x309A) return false;  // marks
  return (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7AF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
         (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

bool PangoTextMeasurer::Impl::isolatedCut(std::string_view whole, size_t byte) {
  // The text's start and end are always cuts; elsewhere both neighbours must stand alone.
  if (byte == 0 || byte >= whole.size()) return true;
  return standsAlone(textscan::decode(whole, characterStartBefore(whole, byte)).cp) &&
         standsAlone(textscan::decode(whole, byte).cp);
}

bool PangoTextMeasurer::Impl::cutAt(std::string_view whole, size_t byte, const TextFont& font) {
  return isolatedCut(whole, byte) || spaceCut(whole, byte, font);
}

// Accepted only inside the listed ranges, alphabetic by GLib, and of a specific script rather than
// Common or Inherited.
bool PangoTextMeasurer::Impl::plainLetter(char32_t c) {
  const bool ranged = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                      (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) ||
                      (c >= 0x370 && c <= 0x4FF) || (c >= 0x3041 && c <= 0x3096) ||
                      (c >= 0x30A1 && c <= 0x30FA) || (c >= 0x3400 && c <= 0x4DBF) ||
                      (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3);
  if (!ranged || !g_unichar_isalpha(c)) return false;
  const GUnicodeScript script = g_unichar_get_script(c);
  return script != G_UNICODE_SCRIPT_COMMON && script != G_UNICODE_SCRIPT_INHERITED;
}

bool PangoTextMeasurer::Impl::spaceCut(std::string_view whole, size_t byte, const TextFont& font) {
  // The cut must follow an ASCII space with at least one character before it. The letter before
  // the space, the letter after, and HarfBuzz shaping alike apart must all hold.
  if (byte < 2 || byte >= whole.size() || whole[byte - 1] != ' ') return false;
  const char32_t after = textscan::decode(whole, byte).cp;
  return plainLetter(textscan::decode(whole, characterStartBefore(whole, byte - 1)).cp) &&
         plainLetter(after) && shapesApart(whole, byte, font, after);
}

// True for ASCII brackets and for any Unicode open, close, initial or final punctuation.
bool PangoTextMeasurer::Impl::holdsPairedPunctuation(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const textscan::Decoded d = textscan::decode(text, i);
    i += d.length;
    if (d.cp < 0x80) {
      if (std::string_view("()<>[]{}").find(char(d.cp)) != std::string_view::npos) return true;
      continue;
    }
    switch (g_unichar_type(d.cp)) {
      case G_UNICODE_OPEN_PUNCTUATION:
      case G_UNICODE_CLOSE_PUNCTUATION:
      case G_UNICODE_INITIAL_PUNCTUATION:
      case G_UNICODE_FINAL_PUNCTUATION:
        return true;
      default:
        break;
    }
  }
  return false;
}

bool PangoTextMeasurer::Impl::shapesApart(std::string_view whole, size_t byte, const TextFont& font,
                                          char32_t after) {
  size_t from = byte, to = byte;
  // The window reaches up to kApartWindow characters on each side of the cut, fewer at the text's
  // ends.
  for (int k = 0; k < kApartWindow && from > 0; ++k) from = characterStartBefore(whole, from);
  for (int k = 0; k < kApartWindow && to < whole.size(); ++k)
    to += textscan::decode(whole, to).length;
  auto [size, bold, italic] = fontKey(font);
  // The key's first byte is the cut's offset within the window, so equal windows cut at different
  // places get different entries.
  std::string window(1, char(byte - from));
  window += whole.substr(from, to - from);
  auto key = std::make_tuple(size, bold, italic, std::move(window));
  if (auto it = apart.find(key); it != apart.end()) return it->second;
  // A full cache is emptied whole rather than trimmed.
  if (apart.size() >= kApartCapacity) apart.clear();
  const auto script = PangoScript(g_unichar_get_script(after));
  PangoLanguage* language = itemLanguage(script);
  const FirstFont& face = firstFont(font, language);
  // With no first font, or one lacking the character after the cut, the answer is false and is
  // cached as such.
  hb_font_t* shaper = face.font && face.has(after) ? pango_font_get_hb_font(face.font) : nullptr;
  const bool alike = shaper && shapedAlikeApart(shaper, whole.substr(from, to - from), byte - from,
                                                script, language);
  apart.emplace(std::move(key), alike);
  return alike;
}

// The buffer is shaped left to right with the given script and language. Clusters are shifted by
// `at` so the second half's clusters line up with the whole text's.
void PangoTextMeasurer::Impl::shapeWithHarfBuzz(hb_font_t* face, std::string_view text, unsigned at,
                                                PangoScript script, PangoLanguage* language,
                                                std::vector<HarfBuzzGlyph>& out) {
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf8(buffer, text.data(), int(text.size()), 0, int(text.size()));
  hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
  hb_buffer_set_script(
      buffer, hb_script_from_iso15924_tag(g_unicode_script_to_iso15924(GUnicodeScript(script))));
  hb_buffer_set_language(buffer, hb_language_from_string(pango_language_to_string(language), -1));
  hb_shape(face, buffer, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, nullptr);
  for (unsigned g = 0; g < count; ++g)
    out.push_back(
        {infos[g].codepoint, infos[g].cluster + at, positions[g].x_advance, positions[g].y_advance,
         positions[g].x_offset, positions[g].y_offset,
         (hb_glyph_info_get_glyph_flags(&infos[g]) & HB_GLYPH_FLAG_UNSAFE_TO_BREAK) != 0});
  hb_buffer_destroy(buffer);
}

// The two halves are appended to one list and must equal the whole-text shaping glyph for glyph.
// In addition, no glyph at the cut's cluster may be marked unsafe to break.
bool PangoTextMeasurer::Impl::shapedAlikeApart(hb_font_t* face, std::string_view text, size_t cut,
                                               PangoScript script, PangoLanguage* language) {
  std::vector<HarfBuzzGlyph> together, separate;
  shapeWithHarfBuzz(face, text, 0, script, language, together);
  shapeWithHarfBuzz(face, text.substr(0, cut), 0, script, language, separate);
  shapeWithHarfBuzz(face, text.substr(cut), unsigned(cut), script, language, separate);
  if (together != separate) return false;
  return std::none_of(together.begin(), together.end(),
                      [&](const HarfBuzzGlyph& g) { return g.cluster == cut && g.unsafeToBreak; });
}
