// Shaping a whole text into runs as Pango's layout of one line does, and the pen positions of
// the runs shaped.
#include <hb.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-font.h>

#include <algorithm>
#include <utility>

#include "CoreText/PangoTextMeasurerInternal.h"
#include "CoreText/TextScan.h"

// Makes a deep copy of a run: the item and glyph string are new, owned by the caller and freed
// apart from the original, while the three offsets are taken as they are.
PangoGlyphItem PangoTextMeasurer::Impl::copyOfRun(const PangoGlyphItem& run) {
  return {pango_item_copy(run.item), pango_glyph_string_copy(run.glyphs), run.y_offset,
          run.start_x_offset, run.end_x_offset};
}

// Gives one caret per code point of text, with its byte, its pen position in Pango units and its
// cut flag. The flag is the cursor flag at the same character index, or false beyond cursor's end.
// A closing caret at text.size() holds the total advance. Each run's per-character logical widths
// are added to the units starting at the first whose byte is at or after the run's offset, then
// summed into positions. For "aé" with widths 5 and 6, byte 0 sits at 0 and byte 1 at 5, and the
// closing caret is byte 3 at 11.
std::vector<PangoTextMeasurer::Impl::UnitCaret> PangoTextMeasurer::Impl::unitCarets(
    std::string_view text, const std::vector<const PangoGlyphItem*>& runs,
    const std::vector<bool>& cursor) {
  std::vector<UnitCaret> units;
  for (size_t i = 0, k = 0; i < text.size(); ++k) {
    units.push_back({i, 0, k < cursor.size() && cursor[k]});
    i += textscan::decode(text, i).length;
  }
  std::vector<int> advances(units.size(), 0);
  for (const PangoGlyphItem* run : runs) {
    auto first = std::lower_bound(units.begin(), units.end(), size_t(run->item->offset),
                                  [](const UnitCaret& c, size_t byte) { return c.byte < byte; });
    // The count is clamped at zero, and the loop below also stops at the last unit, so a run
    // claiming more characters than remain adds nothing past the end.
    std::vector<int> widths(size_t(std::max(run->item->num_chars, 0)));
    pango_glyph_item_get_logical_widths(const_cast<PangoGlyphItem*>(run), text.data(),
                                        widths.data());
    for (size_t j = 0, k = size_t(first - units.begin()); j < widths.size() && k < units.size();
         ++j, ++k)
      advances[k] += widths[j];
  }
  int x = 0;
  for (size_t k = 0; k < units.size(); ++k) {
    units[k].x = x;
    x += advances[k];
  }
  units.push_back({text.size(), x, true});
  return units;
}

// Shapes text into runs in logical order, appending cursor flags and folding the scripts met into
// scripts when those are asked for. It returns false and adds no runs for text with a control
// character or separator, and for text that any item puts right to left, so the caller can shape
// it another way. Empty text returns true with no runs.
bool PangoTextMeasurer::Impl::shapeRuns(std::string_view text, const TextFont& font,
                                        std::vector<PangoGlyphItem>& runs,
                                        std::vector<bool>* cursorPositions, int* scripts) {
  const int length = int(text.size());
  if (text.empty()) return true;
  // The text is valid UTF-8 (the layout checked it where it came in): one look at its bytes
  // finds the control characters and the line and paragraph separators (E2 80 A8, E2 80 A9).
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return false;
    if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xA8)
      return false;
  }
  // Text made only of characters eachCharacterAlone accepts is itemized by face first. When a face
  // lacks one of its characters, itemizeInFace returns null and Pango's own itemizer is used
  // instead.
  const bool alone = eachCharacterAlone(text);
  // The context's weak left-to-right direction resolves a paragraph as a layout does: by its
  // first strong character, left to right where there is none.
  GList* items = alone ? itemizeInFace(text, font) : nullptr;
  if (!items) items = pango_itemize(context, text.data(), 0, length, attributes(font), nullptr);
  bool leftToRight = true;
  int characters = 0;
  for (GList* i = items; i; i = i->next) {
    auto* item = static_cast<PangoItem*>(i->data);
    // An odd embedding level means right to left, and one such item sends the whole text down the
    // other branch.
    leftToRight = leftToRight && item->analysis.level % 2 == 0;
    characters += item->num_chars;
    if (scripts) *scripts = withScript(*scripts, item->analysis.script);
  }
  if (leftToRight) {
    // Cursor positions as the layout finds them: the default breaks, tailored item by item;
    // between any two characters where each is a cluster of its own.
    logAttrs.assign(size_t(characters) + 1, PangoLogAttr{});
    int offset = 0;
    if (alone) {
      for (PangoLogAttr& a : logAttrs) a.is_cursor_position = true;
    } else {
      pango_default_break(text.data(), length, nullptr, logAttrs.data(), int(logAttrs.size()));
      for (GList* i = items; i; i = i->next) {
        auto* item = static_cast<PangoItem*>(i->data);
        // Each item tailors its own slice, starting at the attribute for its first character and
        // spanning its characters plus the position after them.
        pango_tailor_break(text.data() + item->offset, item->length, &item->analysis, item->offset,
                           logAttrs.data() + offset, item->num_chars + 1);
        offset += item->num_chars;
      }
    }
    // Flags are appended to whatever cursorPositions already holds.
    if (cursorPositions)
      for (const PangoLogAttr& a : logAttrs) cursorPositions->push_back(a.is_cursor_position);
    offset = 0;
    for (GList* i = items; i; i = i->next) {
      auto* item = static_cast<PangoItem*>(i->data);
      PangoGlyphString* glyphs = pango_glyph_string_new();
      if (alone)
        shapeItemInFace(item, text, logAttrs.data() + offset, glyphs);
      else
        pango_shape_item(item, text.data(), length, logAttrs.data() + offset, glyphs,
                         PANGO_SHAPE_NONE);
      offset += item->num_chars;
      // The run takes ownership of the item, so only the list cells are freed below; on the
      // right-to-left branch the items are freed one by one.
      runs.push_back({item, glyphs, 0, 0, 0});
    }
  } else {
    for (GList* i = items; i; i = i->next) pango_item_free(static_cast<PangoItem*>(i->data));
  }
  g_list_free(items);
  return leftToRight;
}

// Shapes one item. A character gets its face's nominal glyph and advance directly when it and both
// neighbours can stand alone; each stretch of other characters goes to Pango's shaper as a
// narrowed copy of the item. For a b c d e f where only c cannot stand alone, a, e and f are
// placed directly, and b to d are shaped together, so the shaper sees each character's neighbours.
// Clusters are byte offsets from the item's start, as in a Pango glyph string.
void PangoTextMeasurer::Impl::shapeItemInFace(PangoItem* item, std::string_view text,
                                              PangoLogAttr* attrs, PangoGlyphString* glyphs) {
  const std::string_view itemText = text.substr(size_t(item->offset), size_t(item->length));
  hb_font_t* face = pango_font_get_hb_font(item->analysis.font);
  // These buffers are members, cleared here and reused from call to call.
  std::vector<ItemCharacter>& chars = itemCharacters;
  chars.clear();
  for (size_t i = 0; i < itemText.size();) {
    const textscan::Decoded d = textscan::decode(itemText, i);
    hb_codepoint_t glyph = 0;
    // A character stands alone only with a face, a code point standsAlone accepts and a glyph of
    // its own in that face; a missing glyph sends it to the shaper.
    const bool alone = face && standsAlone(d.cp) && hb_font_get_nominal_glyph(face, d.cp, &glyph);
    chars.push_back({i, glyph, alone});
    i += d.length;
  }
  auto direct = [&](size_t k) {
    return chars[k].alone && (k == 0 || chars[k - 1].alone) &&
           (k + 1 == chars.size() || chars[k + 1].alone);
  };
  std::vector<PangoGlyphInfo>& infos = itemGlyphs;
  std::vector<int>& clusters = itemClusters;
  infos.clear();
  clusters.clear();
  for (size_t k = 0; k < chars.size();) {
    if (direct(k)) {
      PangoGlyphInfo info{};
      info.glyph = chars[k].glyph;
      // The face's horizontal advance becomes the glyph width unchanged, with no offsets.
      info.geometry.width = hb_font_get_glyph_h_advance(face, chars[k].glyph);
      info.attr.is_cluster_start = 1;
      infos.push_back(info);
      clusters.push_back(int(chars[k].byte));
      ++k;
      continue;
    }
    size_t end = k + 1;
    while (end < chars.size() && !direct(end)) ++end;
    // The stretch ends at the next direct character or at the item's end.
    const size_t from = chars[k].byte, to = end < chars.size() ? chars[end].byte : itemText.size();
    PangoItem* piece = pango_item_copy(item);
    piece->offset = item->offset + int(from);
    piece->length = int(to - from);
    piece->num_chars = int(end - k);
    PangoGlyphString* shaped = pango_glyph_string_new();
    // attrs + k points at the stretch's first character, because log attributes are counted in
    // characters while from and to are bytes.
    pango_shape_item(piece, text.data(), int(text.size()), attrs + k, shaped, PANGO_SHAPE_NONE);
    for (int g = 0; g < shaped->num_glyphs; ++g) {
      infos.push_back(shaped->glyphs[g]);
      // The shaper counts clusters from the piece's start; adding from moves them to the item's
      // start.
      clusters.push_back(shaped->log_clusters[g] + int(from));
    }
    pango_glyph_string_free(shaped);
    pango_item_free(piece);
    k = end;
  }
  // Resizing makes room for every glyph and cluster before both arrays are copied in.
  pango_glyph_string_set_size(glyphs, int(infos.size()));
  std::copy(infos.begin(), infos.end(), glyphs->glyphs);
  std::copy(clusters.begin(), clusters.end(), glyphs->log_clusters);
}

// Itemizes text by script runs alone, giving each run the first font of its language's fontset and
// making all items left to right. It returns null, freeing what it made, as soon as a run holds a
// character that font does not cover. Items are split off the front of one item spanning the text,
// with the last run taking that item itself, and are then reversed into logical order.
GList* PangoTextMeasurer::Impl::itemizeInFace(std::string_view text, const TextFont& font) {
  PangoScriptIter* scripts = pango_script_iter_new(text.data(), int(text.size()));
  PangoItem* rest = pango_item_new();
  rest->offset = 0;
  rest->length = int(text.size());
  rest->num_chars = int(g_utf8_strlen(text.data(), gssize(text.size())));
  GList* items = nullptr;
  bool covered = true;
  do {
    const char *start = nullptr, *end = nullptr;
    PangoScript script = PANGO_SCRIPT_COMMON;
    pango_script_iter_get_range(scripts, &start, &end, &script);
    PangoLanguage* language = itemLanguage(script);
    const FirstFont& face = firstFont(font, language);
    int characters = 0;
    for (const char* p = start; p < end && covered; p = g_utf8_next_char(p), ++characters)
      covered = face.has(g_utf8_get_char(p));
    // The loop above stops at the first uncovered character, and covered becomes false only there.
    if (!covered) break;
    // Split off the front, so that each item keeps its character offset as Pango's do.
    PangoItem* item = end < text.data() + text.size()
                          ? pango_item_split(rest, int(end - start), characters)
                          : std::exchange(rest, nullptr);
    // The item holds its own reference to the font and level 0, left to right, so shapeRuns keeps
    // it.
    item->analysis.font = PANGO_FONT(g_object_ref(face.font));
    item->analysis.level = 0;
    item->analysis.gravity = PANGO_GRAVITY_SOUTH;
    item->analysis.script = guint8(script);
    item->analysis.language = language;
    items = g_list_prepend(items, item);
  } while (pango_script_iter_next(scripts));
  pango_script_iter_free(scripts);
  // rest is left only when the loop stopped early; otherwise the last run took it.
  if (rest) pango_item_free(rest);
  if (!covered) {
    g_list_free_full(items, [](gpointer item) { pango_item_free(static_cast<PangoItem*>(item)); });
    return nullptr;
  }
  return g_list_reverse(items);
}

// Finds, once per font key and language, the first font of the fontset Pango would load, keeping a
// reference in the cache. Beside it goes that font's fontconfig character set, which stays null
// for a font that is not a fontconfig font or has no set. An empty result is cached too.
const PangoTextMeasurer::Impl::FirstFont& PangoTextMeasurer::Impl::firstFont(
    const TextFont& font, PangoLanguage* language) {
  auto key = std::make_pair(fontKey(font), language);
  if (auto it = firstFonts.find(key); it != firstFonts.end()) return it->second;
  PangoFontset* fontset =
      pango_font_map_load_fontset(fontMap, context, description(font), language);
  FirstFont first;
  if (fontset) {
    pango_fontset_foreach(
        fontset,
        [](PangoFontset*, PangoFont* f, gpointer out) -> gboolean {
          // Returning TRUE stops the walk, so only the first non-null font is kept.
          if (!f) return FALSE;
          *static_cast<PangoFont**>(out) = PANGO_FONT(g_object_ref(f));
          return TRUE;
        },
        &first.font);
    g_object_unref(fontset);
  }
  if (first.font && PANGO_IS_FC_FONT(first.font))
    if (FcPattern* pattern = pango_fc_font_get_pattern(PANGO_FC_FONT(first.font));
        !pattern || FcPatternGetCharSet(pattern, FC_CHARSET, 0, &first.characters) != FcResultMatch)
      first.characters = nullptr;
  return firstFonts.emplace(key, first).first->second;
}

// True when every code point lies in these ranges: printable ASCII, Latin from U+00A0 to the
// spacing modifiers, most general punctuation, CJK symbols, kana, CJK ideographs and fullwidth
// forms. The gaps leave out controls, combining marks such as U+0300 and U+3099, and the
// separators and direction controls from U+2028 to U+202F. Empty text gives true.
bool PangoTextMeasurer::Impl::eachCharacterAlone(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const textscan::Decoded d = textscan::decode(text, i);
    const char32_t c = d.cp;
    i += d.length;
    if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0x2FF) || (c >= 0x2010 && c <= 0x2027) ||
        (c >= 0x2030 && c <= 0x205E) || (c >= 0x3000 && c <= 0x3029) ||
        (c >= 0x3030 && c <= 0x3098) || (c >= 0x309B && c <= 0x30FF) ||
        (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
        (c >= 0xFF01 && c <= 0xFF9D))
      continue;
    return false;
  }
  return true;
}

// Returns the context's language when it covers the script, else the script's sample language,
// else a fixed fallback tag.
PangoLanguage* PangoTextMeasurer::Impl::itemLanguage(PangoScript script) {
  PangoLanguage* language = pango_context_get_language(context);
  if (pango_language_includes_script(language, script)) return language;
  language = pango_script_get_sample_language(script);
  return language ? language : pango_language_from_string("xx");
}
