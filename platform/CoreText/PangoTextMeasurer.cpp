#include "CoreText/PangoTextMeasurer.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <hb.h>
#include FT_FREETYPE_H
#include <pango/pangocairo.h>
#include <pango/pangofc-font.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <list>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "CoreText/TextMaskBlend.h"
#include "CoreText/TextScan.h"
#include "Foundation/NSBundle.h"

namespace {

// The face every family maps to (the configuration pins it; the name only picks it out).
constexpr const char* kFamily = "WenQuanYi Micro Hei";

std::string bundleFontConfig() {
  return NSBundle::mainBundle()->pathForResource("fonts", "conf", "fonts");
}

// Sizes Pango can hold in its fixed-point units (a NaN becomes the smallest, so that it can
// key a map too).
CGFloat pangoSize(CGFloat pointSize) {
  return pointSize > 0.1 ? std::min<CGFloat>(pointSize, 10000) : 0.1;
}

std::tuple<CGFloat, bool, bool> fontKey(const TextFont& font) {
  return {pangoSize(font.pointSize), font.bold, font.italic};
}

CGFloat fromPango(int units) {
  return CGFloat(units) / PANGO_SCALE;
}

// The width a line takes: its advance, or for a slanted font the right end of its ink, which
// runs past the advance, so that what is drawn stays within what was measured.
CGFloat lineExtent(PangoLayoutLine* line, const TextFont& font) {
  PangoRectangle ink, logical;
  pango_layout_line_get_extents(line, font.italic ? &ink : nullptr, &logical);
  int right = logical.x + logical.width;
  if (font.italic && ink.width > 0) right = std::max(right, ink.x + ink.width);
  return fromPango(right);
}

}  // namespace

struct PangoTextMeasurer::Impl {
  std::mutex mutex;
  FcConfig* config = nullptr;
  PangoFontMap* fontMap = nullptr;
  // Measuring and drawing alike: unscaled, so that a font is resolved once whatever the scale
  // a context draws at (Cairo scales the glyphs; the metrics are unhinted).
  PangoContext* context = nullptr;
  std::map<std::tuple<CGFloat, bool, bool>, PangoFontDescription*> descriptions;
  // The same descriptions as attributes of a whole text, for itemizing without a layout.
  std::map<std::tuple<CGFloat, bool, bool>, PangoAttrList*> fontAttributes;
  std::map<std::tuple<CGFloat, bool, bool>, TextFontMetrics> metrics;
  // What scripts a text's runs are in, the scripts common to all (punctuation, digits, spaces)
  // left out: none, the one script all share, or many.
  static constexpr int kNoScript = -1, kManyScripts = -2;
  static int withScript(int scripts, int script) {
    if (script == kNoScript || script == PANGO_SCRIPT_COMMON || script == PANGO_SCRIPT_INHERITED ||
        script == PANGO_SCRIPT_INVALID_CODE || scripts == script)
      return scripts;
    return scripts == kNoScript ? script : kManyScripts;
  }
  // A character's pen position in Pango units, and whether a cut may fall before it.
  struct UnitCaret {
    size_t byte;
    int x;
    bool cuttable;
  };
  // Lines shaped lately, kept for the next measuring or drawing of the same text in the same
  // font (a label is measured, then drawn, then drawn again when its row comes back); the
  // least recently used goes first.
  //
  // A line is shaped into its runs directly, as a layout of one line would shape it, but
  // without the layout's extents: a layout computes every glyph's ink and each font's metrics
  // on the way, which the measurer never uses (its heights come from the face), and which make
  // the glyphs load twice, once for measuring and again for drawing.  The lines only a layout
  // gives right keep one: tabs and line breaks, text that is not all left to right, and slanted
  // fonts, whose width is the right end of their ink.
  struct Shaped {
    std::tuple<CGFloat, bool, bool, std::string> key;
    PangoLayout* layout = nullptr;
    // Without a layout: the runs in order, left to right, and the sum of their advances.
    std::vector<PangoGlyphItem> runs;
    std::vector<bool> cursorPositions;  // before each character and at the end
    int advance = 0;
    // The pen positions before each character and at the end, once asked for; and the
    // line's width as carets gives it.
    std::vector<UnitCaret> units;
    CGFloat end = 0;
    bool oneLine = false;
    size_t bytes = 0;  // what it holds, about, as last counted
    // The scripts of its runs (kNoScript, one script, or kManyScripts), common ones aside.
    int scripts = kNoScript;

    explicit Shaped(std::tuple<CGFloat, bool, bool, std::string> k) : key(std::move(k)) {}
    Shaped(const Shaped&) = delete;
    Shaped& operator=(const Shaped&) = delete;
    ~Shaped() {
      if (layout) g_object_unref(layout);
      for (PangoGlyphItem& run : runs) {
        pango_item_free(run.item);
        pango_glyph_string_free(run.glyphs);
      }
    }
  };
  static constexpr size_t kShapedCapacity = 512;
  // A long text's glyphs and pen positions take some 40 bytes a character: past this many
  // bytes the least recent lines go, whatever their number (a composer's body, typed into, is
  // a new line at each keystroke).
  static constexpr size_t kShapedBytes = 16 << 20;
  std::list<Shaped> recent;
  size_t shapedBytes = 0;
  // Keys compared as views, so that a line is looked up by its text without a copy.
  struct ShapedKeyLess {
    using is_transparent = void;
    template <class Key>
    static std::tuple<CGFloat, bool, bool, std::string_view> view(const Key& k) {
      return {std::get<0>(k), std::get<1>(k), std::get<2>(k), std::get<3>(k)};
    }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      return view(a) < view(b);
    }
  };
  std::map<std::tuple<CGFloat, bool, bool, std::string>, std::list<Shaped>::iterator, ShapedKeyLess>
      shaped;

  explicit Impl(const std::string& file) {
    config = FcConfigCreate();
    bool loaded =
        !file.empty() && std::filesystem::exists(file) &&
        FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(file.c_str()), FcTrue) &&
        FcConfigBuildFonts(config);
    if (!loaded)
      std::fprintf(stderr, "text: cannot load the font configuration \"%s\"\n", file.c_str());
    // Ours is the process's configuration too: Pango would otherwise load the machine's own
    // (which it never uses for our font map, and whose loading leaks inside fontconfig).
    if (loaded) FcConfigSetCurrent(config);
    fontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fontMap), config);
    pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(fontMap), 72);

    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    context = pango_font_map_create_context(fontMap);
    pango_cairo_context_set_font_options(context, options);
    pango_context_set_round_glyph_positions(context, FALSE);
    pango_context_set_language(context, pango_language_from_string("zh-cn"));
    cairo_font_options_destroy(options);

    if (loaded) {
      PangoFontDescription* probe = pango_font_description_from_string(kFamily);
      PangoFont* font = pango_font_map_load_font(fontMap, context, probe);
      PangoFontDescription* found = font ? pango_font_describe(font) : nullptr;
      const char* family = found ? pango_font_description_get_family(found) : nullptr;
      if (!family || std::string_view(family) != kFamily)
        std::fprintf(stderr, "text: the font \"%s\" is not installed (scripts/setup)\n", kFamily);
      if (found) pango_font_description_free(found);
      if (font) g_object_unref(font);
      pango_font_description_free(probe);
    }
  }

  ~Impl() {
    for (auto& [key, d] : descriptions) pango_font_description_free(d);
    for (auto& [key, a] : fontAttributes) pango_attr_list_unref(a);
    for (auto& [key, f] : firstFonts)
      if (f.font) g_object_unref(f.font);
    for (auto& [font, plain] : plainFaces) g_object_unref(font);
    forgetGlyphs();
    recent.clear();
    g_object_unref(context);
    g_object_unref(fontMap);
    FcConfigDestroy(config);
  }

  const PangoFontDescription* description(const TextFont& font) {
    auto key = fontKey(font);
    auto it = descriptions.find(key);
    if (it != descriptions.end()) return it->second;
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family_static(d, kFamily);
    pango_font_description_set_absolute_size(d, std::get<0>(key) * PANGO_SCALE);
    pango_font_description_set_weight(d, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(d, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    descriptions.emplace(key, d);
    return d;
  }

  PangoAttrList* attributes(const TextFont& font) {
    auto key = fontKey(font);
    auto it = fontAttributes.find(key);
    if (it != fontAttributes.end()) return it->second;
    PangoAttrList* list = pango_attr_list_new();
    pango_attr_list_insert(list, pango_attr_font_desc_new(description(font)));
    fontAttributes.emplace(key, list);
    return list;
  }

  // One line of text without a width, shaped once while it is in use.
  Shaped& shapedEntry(std::string_view text, const TextFont& font) {
    auto [size, bold, italic] = fontKey(font);
    if (auto it = shaped.find(std::make_tuple(size, bold, italic, text)); it != shaped.end()) {
      recent.splice(recent.begin(), recent, it->second);
      return *it->second;
    }
    while (recent.size() >= kShapedCapacity) letGoOfLeastRecent();
    Shaped& entry = recent.emplace_front(std::make_tuple(size, bold, italic, std::string(text)));
    shaped.emplace(entry.key, recent.begin());
    if (italic || (!shapeEdited(text, font, entry) &&
                   !shapeRuns(text, font, entry.runs, &entry.cursorPositions, &entry.scripts))) {
      entry.layout = pango_layout_new(context);
      pango_layout_set_font_description(entry.layout, description(font));
      pango_layout_set_text(entry.layout, text.empty() ? "" : text.data(), int(text.size()));
    }
    for (const PangoGlyphItem& run : entry.runs)
      entry.advance += pango_glyph_string_get_width(run.glyphs);
    if (entry.oneLine) entry.end = fromPango(entry.advance);
    counted(entry);
    return entry;
  }

  // About what a shaped line holds, in bytes: its text (twice: the index keeps its own key), its
  // runs, its pen positions, or its layout.
  static size_t heldBytes(const Shaped& entry) {
    const size_t text = std::get<3>(entry.key).size();
    size_t bytes = 2 * text + 256 + entry.cursorPositions.size() / 8 +
                   entry.units.capacity() * sizeof(UnitCaret);
    for (const PangoGlyphItem& run : entry.runs)
      bytes += sizeof(PangoGlyphItem) + sizeof(PangoItem) + sizeof(PangoGlyphString) + 96 +
               size_t(run.glyphs->num_glyphs) * (sizeof(PangoGlyphInfo) + sizeof(int));
    if (entry.layout) bytes += 32 * text;
    return bytes;
  }
  // Counts the entry's bytes again (it was shaped, or its pen positions were found), then keeps
  // the lines within their bytes; the most recent, this one, stays.
  void counted(Shaped& entry) {
    const size_t bytes = heldBytes(entry);
    shapedBytes = shapedBytes - entry.bytes + bytes;
    entry.bytes = bytes;
    while (recent.size() > 1 && shapedBytes > kShapedBytes) letGoOfLeastRecent();
  }
  void letGoOfLeastRecent() {
    if (lastWhole == &recent.back()) lastWhole = nullptr;
    shapedBytes -= recent.back().bytes;
    shaped.erase(recent.back().key);
    recent.pop_back();
  }

  // A long text edited in one stretch (a character typed into a composer's body, or one taken
  // out) is shaped from a text shaped lately that it was edited from: what lies before and after
  // the stretch takes that text's glyphs, cut where shaping either side alone gives the same
  // glyphs (cutAt, in both texts), and only the stretch between is shaped.  A keystroke then
  // costs the shaping of a few words rather than of the whole text.  False, having changed
  // nothing, when no text shaped lately shares most of this one, when the stretch is not one
  // shapeRuns shapes (the whole then needs a layout), or when it holds paired punctuation in a
  // text of several scripts (a closing bracket takes the script of the one that opened it,
  // which may lie outside the stretch, and an edited bracket pairs the brackets after it
  // anew).
  static constexpr size_t kShortestEditedText = 1024;  // bytes; a shorter one is shaped at once
  static constexpr size_t kEditedLookback = 32;        // the lines shaped lately looked in
  static constexpr size_t kCutSearch = 256;  // bytes from the edit within which a cut is sought

  // The stretch `text` replaces in `old`: text[head, tail) in place of old[head, oldTail).
  struct Stretch {
    size_t head = 0, tail = 0, oldTail = 0;
  };
  Stretch editedStretch(std::string_view old, std::string_view text, const TextFont& font) {
    const size_t shorter = std::min(old.size(), text.size());
    const size_t same = size_t(
        std::mismatch(old.begin(), old.begin() + std::ptrdiff_t(shorter), text.begin()).first -
        old.begin());
    size_t sameEnd = 0;
    while (sameEnd < shorter - same &&
           old[old.size() - 1 - sameEnd] == text[text.size() - 1 - sameEnd])
      ++sameEnd;
    auto boundary = [](std::string_view s, size_t byte) {
      return byte >= s.size() || (uint8_t(s[byte]) & 0xC0) != 0x80;
    };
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

  bool shapeEdited(std::string_view text, const TextFont& font, Shaped& entry) {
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
      if (s != size || b != bold || i || line.layout || line.runs.empty() ||
          old.size() < kShortestEditedText)
        continue;
      stretch = editedStretch(old, text, font);
      if (2 * (stretch.tail - stretch.head) <= text.size()) {
        from = &line;
        break;
      }
    }
    if (!from) return false;
    const std::string& old = std::get<3>(from->key);
    const size_t oldCharacters = size_t(g_utf8_strlen(old.data(), gssize(old.size())));
    if (from->cursorPositions.size() != oldCharacters + 1) return false;

    // The old text's pen positions, when known, at the stretch's ends.
    const std::vector<UnitCaret>& units = from->units;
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
    if (!middle.empty() && !shapeRuns(middle, font, shapedMiddle, &middleCursor, &scripts))
      return false;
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
        entry.units.push_back(
            {c->byte - stretch.oldTail + stretch.tail, c->x + shift, c->cuttable});
      entry.oneLine = true;
    }

    // The old text's runs before the stretch, cut at its head.
    for (const PangoGlyphItem& run : from->runs) {
      const size_t start = size_t(run.item->offset), end = start + size_t(run.item->length);
      if (start >= stretch.head) break;
      PangoGlyphItem piece = copyOfRun(run);
      if (end > stretch.head) {
        PangoGlyphItem* before =
            pango_glyph_item_split(&piece, old.c_str(), int(stretch.head - start));
        std::swap(piece, *before);
        pango_glyph_item_free(before);
      }
      entry.runs.push_back(piece);
    }
    for (PangoGlyphItem& run : shapedMiddle) {
      run.item->offset += int(stretch.head);
      entry.runs.push_back(run);
    }
    // Its runs after the stretch, cut at its tail and moved to where they now stand.
    for (const PangoGlyphItem& run : from->runs) {
      const size_t start = size_t(run.item->offset), end = start + size_t(run.item->length);
      if (end <= stretch.oldTail) continue;
      PangoGlyphItem piece = copyOfRun(run);
      if (start < stretch.oldTail)
        pango_glyph_item_free(
            pango_glyph_item_split(&piece, old.c_str(), int(stretch.oldTail - start)));
      piece.item->offset = piece.item->offset - int(stretch.oldTail) + int(stretch.tail);
      entry.runs.push_back(piece);
    }

    const size_t headCharacters = size_t(g_utf8_strlen(old.data(), gssize(stretch.head)));
    const size_t tailCharacters =
        headCharacters +
        size_t(g_utf8_strlen(old.data() + stretch.head, gssize(stretch.oldTail - stretch.head)));
    const std::vector<bool>& cursor = from->cursorPositions;
    entry.cursorPositions.assign(cursor.begin(), cursor.begin() + std::ptrdiff_t(headCharacters));
    if (!middle.empty())
      entry.cursorPositions.insert(entry.cursorPositions.end(), middleCursor.begin(),
                                   middleCursor.end() - 1);
    entry.cursorPositions.insert(entry.cursorPositions.end(),
                                 cursor.begin() + std::ptrdiff_t(tailCharacters), cursor.end());
    return true;
  }

  static PangoGlyphItem copyOfRun(const PangoGlyphItem& run) {
    return {pango_item_copy(run.item), pango_glyph_string_copy(run.glyphs), run.y_offset,
            run.start_x_offset, run.end_x_offset};
  }

  // The pen positions of a text shaped into runs, in Pango units: before each character and at
  // the end, each character taking its share of its cluster's advance, in logical order whatever
  // the direction of the runs; and whether a cursor may stand before it.
  static std::vector<UnitCaret> unitCarets(std::string_view text,
                                           const std::vector<const PangoGlyphItem*>& runs,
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

  // Shapes one line into its runs as a layout of the text without a width does: items in the
  // font as a layout's own attribute, broken and shaped item by item.  False, with no runs, for a
  // text a layout lays out differently: one with tabs or line breaks, or not all left to right.
  bool shapeRuns(std::string_view text, const TextFont& font, std::vector<PangoGlyphItem>& runs,
                 std::vector<bool>* cursorPositions, int* scripts = nullptr) {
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
    const bool alone = eachCharacterAlone(text);
    // The context's weak left-to-right direction resolves a paragraph as a layout does: by its
    // first strong character, left to right where there is none.
    GList* items = alone ? itemizeInFace(text, font) : nullptr;
    if (!items) items = pango_itemize(context, text.data(), 0, length, attributes(font), nullptr);
    bool leftToRight = true;
    int characters = 0;
    for (GList* i = items; i; i = i->next) {
      auto* item = static_cast<PangoItem*>(i->data);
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
          pango_tailor_break(text.data() + item->offset, item->length, &item->analysis,
                             item->offset, logAttrs.data() + offset, item->num_chars + 1);
          offset += item->num_chars;
        }
      }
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
        runs.push_back({item, glyphs, 0, 0, 0});
      }
    } else {
      for (GList* i = items; i; i = i->next) pango_item_free(static_cast<PangoItem*>(i->data));
    }
    g_list_free(items);
    return leftToRight;
  }
  std::vector<PangoLogAttr> logAttrs;  // scratch: the characters of the line being shaped

  // Shapes an item of itemizeInFace's as pango_shape_item does, giving each character that
  // stands alone between two others that do its glyph and advance from the face directly:
  // shaping gives such a character nothing else (the face neither substitutes, kerns nor
  // positions it), and what shaping costs is mostly spent on the ideographs of the news.  The
  // rest is shaped in pieces cut where shaping the whole would not differ, between two
  // characters that stand alone.
  void shapeItemInFace(PangoItem* item, std::string_view text, PangoLogAttr* attrs,
                       PangoGlyphString* glyphs) {
    const std::string_view itemText = text.substr(size_t(item->offset), size_t(item->length));
    hb_font_t* face = pango_font_get_hb_font(item->analysis.font);
    std::vector<ItemCharacter>& chars = itemCharacters;
    chars.clear();
    for (size_t i = 0; i < itemText.size();) {
      const textscan::Decoded d = textscan::decode(itemText, i);
      hb_codepoint_t glyph = 0;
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
        info.geometry.width = hb_font_get_glyph_h_advance(face, chars[k].glyph);
        info.attr.is_cluster_start = 1;
        infos.push_back(info);
        clusters.push_back(int(chars[k].byte));
        ++k;
        continue;
      }
      size_t end = k + 1;
      while (end < chars.size() && !direct(end)) ++end;
      const size_t from = chars[k].byte,
                   to = end < chars.size() ? chars[end].byte : itemText.size();
      PangoItem* piece = pango_item_copy(item);
      piece->offset = item->offset + int(from);
      piece->length = int(to - from);
      piece->num_chars = int(end - k);
      PangoGlyphString* shaped = pango_glyph_string_new();
      pango_shape_item(piece, text.data(), int(text.size()), attrs + k, shaped, PANGO_SHAPE_NONE);
      for (int g = 0; g < shaped->num_glyphs; ++g) {
        infos.push_back(shaped->glyphs[g]);
        clusters.push_back(shaped->log_clusters[g] + int(from));
      }
      pango_glyph_string_free(shaped);
      pango_item_free(piece);
      k = end;
    }
    pango_glyph_string_set_size(glyphs, int(infos.size()));
    std::copy(infos.begin(), infos.end(), glyphs->glyphs);
    std::copy(clusters.begin(), clusters.end(), glyphs->log_clusters);
  }
  // scratch: the glyphs of the item being shaped, and where their clusters begin
  std::vector<PangoGlyphInfo> itemGlyphs;
  std::vector<int> itemClusters;
  // scratch: the characters of the item being shaped
  struct ItemCharacter {
    size_t byte;
    hb_codepoint_t glyph;
    bool alone;  // stands alone, and the face has it
  };
  std::vector<ItemCharacter> itemCharacters;

  // The items pango_itemize gives a text of characters that each stand alone (none of them
  // right to left, an emoji or a control) and that the pinned face all has: the text's script
  // runs, each in the first font of the fontset for its language.  Pango's itemizer looks every
  // character's font up in the fontset afresh for each text, most of what shaping a short line
  // costs.  nullptr for any other text.
  GList* itemizeInFace(std::string_view text, const TextFont& font) {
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
      if (!covered) break;
      // Split off the front, so that each item keeps its character offset as Pango's do.
      PangoItem* item = end < text.data() + text.size()
                            ? pango_item_split(rest, int(end - start), characters)
                            : std::exchange(rest, nullptr);
      item->analysis.font = PANGO_FONT(g_object_ref(face.font));
      item->analysis.level = 0;
      item->analysis.gravity = PANGO_GRAVITY_SOUTH;
      item->analysis.script = guint8(script);
      item->analysis.language = language;
      items = g_list_prepend(items, item);
    } while (pango_script_iter_next(scripts));
    pango_script_iter_free(scripts);
    if (rest) pango_item_free(rest);
    if (!covered) {
      g_list_free_full(items,
                       [](gpointer item) { pango_item_free(static_cast<PangoItem*>(item)); });
      return nullptr;
    }
    return g_list_reverse(items);
  }

  // The first font of the fontset for a font and language, and the characters it has (as
  // pango_font_has_char finds them, without looking its coverage up for each character); kept
  // for the measurer's life.
  struct FirstFont {
    PangoFont* font = nullptr;
    FcCharSet* characters = nullptr;  // the font's own
    bool has(gunichar c) const {
      return characters ? FcCharSetHasChar(characters, c) : font && pango_font_has_char(font, c);
    }
  };
  const FirstFont& firstFont(const TextFont& font, PangoLanguage* language) {
    auto key = std::make_pair(fontKey(font), language);
    if (auto it = firstFonts.find(key); it != firstFonts.end()) return it->second;
    PangoFontset* fontset =
        pango_font_map_load_fontset(fontMap, context, description(font), language);
    FirstFont first;
    if (fontset) {
      pango_fontset_foreach(
          fontset,
          [](PangoFontset*, PangoFont* f, gpointer out) -> gboolean {
            if (!f) return FALSE;
            *static_cast<PangoFont**>(out) = PANGO_FONT(g_object_ref(f));
            return TRUE;
          },
          &first.font);
      g_object_unref(fontset);
    }
    if (first.font && PANGO_IS_FC_FONT(first.font))
      if (FcPattern* pattern = pango_fc_font_get_pattern(PANGO_FC_FONT(first.font));
          !pattern ||
          FcPatternGetCharSet(pattern, FC_CHARSET, 0, &first.characters) != FcResultMatch)
        first.characters = nullptr;
    return firstFonts.emplace(key, first).first->second;
  }
  std::map<std::pair<std::tuple<CGFloat, bool, bool>, PangoLanguage*>, FirstFont> firstFonts;

  // Whether every character of the text is a grapheme cluster of its own, whatever its
  // neighbours, in scripts that no tailoring of the breaks touches: printable ASCII, Latin up
  // to the combining marks, general punctuation, CJK punctuation and kana without their
  // combining marks, ideographs and full-width forms (the news and the posts, mostly).
  static bool eachCharacterAlone(std::string_view text) {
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

  // The shaped lines looked in for a text that lies within one of them.
  static constexpr size_t kWithinLookback = 8;

  // A line shaped lately in the same upright font that holds the text, and where, when
  // shaping the text alone gives the same glyphs: both its ends are cuts between two
  // characters neither of which the face kerns or joins with its neighbours.  The pages' texts
  // are measured whole and then in parts (what fits beside a picture, the rest below it), and
  // drawn line by line, so most parts are found here rather than shaped again.  `measured`
  // asks for a line whose pen positions are known.
  struct Within {
    Shaped* whole = nullptr;
    size_t at = 0;
  };
  //
  // A paragraph is drawn long after it was measured, when many other lines have been shaped
  // since, but its lines come one after another: besides the lines shaped lately, the line
  // that held the last part found and a line that begins with the text are looked in.
  Within within(std::string_view text, const TextFont& font, bool measured) {
    const auto key = fontKey(font);
    const CGFloat size = std::get<0>(key);
    const bool bold = std::get<1>(key), italic = std::get<2>(key);
    if (text.empty() || italic) return {};
    // The text within this line, if it lies in it: its place, or npos.
    auto place = [&](Shaped& line) {
      const auto& [s, b, i, whole] = line.key;
      if (s != size || b != bold || i || whole.size() <= text.size()) return std::string::npos;
      if (measured ? !line.oneLine : (line.layout != nullptr)) return std::string::npos;
      return whole.find(text);
    };
    auto cutsAlone = [&](const Shaped& line, size_t at) {
      const std::string& whole = std::get<3>(line.key);
      return isolatedCut(whole, at) && isolatedCut(whole, at + text.size());
    };
    auto found = [&](Shaped& line, size_t at) {
      lastWhole = &line;
      return Within{&line, at};
    };
    if (lastWhole)
      if (const size_t at = place(*lastWhole); at != std::string::npos && cutsAlone(*lastWhole, at))
        return found(*lastWhole, at);
    if (auto it = shaped.upper_bound(std::make_tuple(size, bold, italic, text));
        it != shaped.end() && std::get<3>(it->first).compare(0, text.size(), text) == 0)
      if (place(*it->second) == 0 && cutsAlone(*it->second, 0)) return found(*it->second, 0);
    size_t looked = 0;
    for (auto it = recent.begin(); it != recent.end() && looked < kWithinLookback; ++it, ++looked) {
      const size_t at = place(*it);
      if (at == std::string::npos) continue;
      if (!cutsAlone(*it, at)) return {};
      return found(*it, at);
    }
    return {};
  }
  // The line the last part found lay in (cleared when it is let go).
  Shaped* lastWhole = nullptr;

  // The carets of a text within a line shaped lately, taken from that line's.
  bool caretsWithin(std::string_view text, const TextFont& font, std::vector<Caret>& out) {
    const Within found = within(text, font, true);
    if (!found.whole) return false;
    const std::vector<UnitCaret>& units = found.whole->units;
    auto byByte = [](const UnitCaret& c, size_t byte) { return c.byte < byte; };
    auto first = std::lower_bound(units.begin(), units.end(), found.at, byByte);
    auto last = std::lower_bound(first, units.end(), found.at + text.size(), byByte);
    if (first == units.end() || first->byte != found.at || last == units.end() ||
        last->byte != found.at + text.size())
      return false;
    for (auto c = first; c != last; ++c)
      out.push_back({c->byte - found.at, fromPango(c->x - first->x), c == first || c->cuttable});
    out.push_back({text.size(), fromPango(last->x - first->x), true});
    return true;
  }

  // Draws a text within a line shaped lately from that line's glyphs, as drawLine draws a
  // line's own; false when there is none.
  bool drawWithin(cairo_t* cr, std::string_view text, const TextFont& font, CGFloat x,
                  CGFloat baseline) {
    const Within found = within(text, font, false);
    if (!found.whole) return false;
    const std::string& whole = std::get<3>(found.whole->key);
    const size_t from = found.at, to = found.at + text.size();
    int before = 0;
    for (const PangoGlyphItem& run : found.whole->runs) {
      const size_t start = size_t(run.item->offset), end = start + size_t(run.item->length);
      if (end <= from || start >= to) continue;
      PangoGlyphItem* piece = pango_glyph_item_copy(const_cast<PangoGlyphItem*>(&run));
      if (start < from)
        pango_glyph_item_free(pango_glyph_item_split(piece, whole.c_str(), int(from - start)));
      if (end > to) {
        PangoGlyphItem* head =
            pango_glyph_item_split(piece, whole.c_str(), int(to - size_t(piece->item->offset)));
        pango_glyph_item_free(piece);
        piece = head;
      }
      showRun(cr, whole.c_str(), piece, x, baseline, before);
      before += pango_glyph_string_get_width(piece->glyphs);
      pango_glyph_item_free(piece);
    }
    return true;
  }

  // Draws a run with its left end `before` Pango units right of the point, to the same pixels
  // as pango_cairo_show_glyph_item with the run moved there.
  void showRun(cairo_t* cr, const char* text, PangoGlyphItem* run, CGFloat x, CGFloat baseline,
               int before) {
    cairo_move_to(cr, x, baseline);
    if (showPlainRun(cr, run, before)) return;
    PangoGlyphString* glyphs = run->glyphs;
    for (int g = 0; g < glyphs->num_glyphs; ++g) glyphs->glyphs[g].geometry.x_offset += before;
    pango_cairo_show_glyph_item(cr, text, run);
    for (int g = 0; g < glyphs->num_glyphs; ++g) glyphs->glyphs[g].geometry.x_offset -= before;
  }

  // Runs of a plain outline face in a solid colour are drawn from glyph images of our own,
  // each glyph loaded and rendered once.  Cairo's glyph path loads every new glyph twice (first
  // for its box, at the face's design size, then again to render it) and keeps two copies of
  // its image (its own and its compositor's).  Ours are Cairo's images (the same load of the
  // same face at the same size, the same rasterizer, at the same rounded pixel), added into
  // one coverage mask per run that is painted through at once, which gives the pixels of
  // painting them one by one as long as no two glyphs cover one pixel.  Where two do (Cairo
  // then paints them one by one or through a mask, by whether their boxes overlap), or the
  // clip is not whole pixels, or the colour, operator or surface is not the plain case, the
  // run is drawn by Pango and Cairo.
  //
  // Whether the font's runs may be drawn from images of our own: an outline face, not
  // emboldened.  Cairo bounds an emboldened glyph by a box that leaves out some of its ink, so
  // that synthesised bold stays with Cairo and keeps its pixels.
  bool plainFace(PangoFont* font) {
    if (auto it = plainFaces.find(font); it != plainFaces.end()) return it->second;
    FcPattern* pattern = PANGO_IS_FC_FONT(font) && PANGO_IS_CAIRO_FONT(font)
                             ? pango_fc_font_get_pattern(PANGO_FC_FONT(font))
                             : nullptr;
    FcBool outline = FcFalse, color = FcFalse, embolden = FcFalse;
    const bool plain =
        pattern && FcPatternGetBool(pattern, FC_OUTLINE, 0, &outline) == FcResultMatch && outline &&
        (FcPatternGetBool(pattern, FC_COLOR, 0, &color) != FcResultMatch || !color) &&
        (FcPatternGetBool(pattern, FC_EMBOLDEN, 0, &embolden) != FcResultMatch || !embolden);
    return plainFaces.emplace(PANGO_FONT(g_object_ref(font)), plain).first->second;
  }
  // Held, so that no other font comes to the same address.
  std::map<PangoFont*, bool> plainFaces;

  // A glyph's coverage, rows of `pitch` bytes (its width padded with nothing to whole blocks,
  // so that rows are added a block at a time), and where its top left lies from its origin.
  static constexpr int kBlock = 16;
  struct GlyphImage {
    std::vector<uint8_t> coverage;
    int width = 0, height = 0, pitch = 0, left = 0, top = 0;
  };
  // The images of each scaled font (as Cairo makes one for a font at a context's scale), held.
  std::map<cairo_scaled_font_t*, std::unordered_map<unsigned, GlyphImage>> glyphImages;
  size_t glyphImageBytes = 0;
  static constexpr size_t kGlyphImageCapacity = 8 << 20;  // bytes, some thousands of glyphs
  // Glyphs larger than this many pixels to the em are left to Cairo (which draws the largest
  // as paths).
  static constexpr double kLargestEm = 512;
  void forgetGlyphs() {
    for (auto& [font, images] : glyphImages) cairo_scaled_font_destroy(font);
    glyphImages.clear();
    glyphImageBytes = 0;
  }

  // The glyph's image in the scaled font, rendered as Cairo renders it; nullptr on failure.
  const GlyphImage* glyphImage(cairo_scaled_font_t* font, unsigned glyph) {
    auto fontIt = glyphImages.find(font);
    if (fontIt != glyphImages.end())
      if (auto it = fontIt->second.find(glyph); it != fontIt->second.end()) return &it->second;
    FT_Face face = cairo_ft_scaled_font_lock_face(font);
    if (!face) return nullptr;
    GlyphImage image;
    // A face with pictures of some sizes is drawn from them by Cairo.
    bool rendered =
        !FT_HAS_FIXED_SIZES(face) &&
        FT_Load_Glyph(face, glyph,
                      FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH |
                          FT_LOAD_TARGET_LIGHT) == 0 &&
        face->glyph->format == FT_GLYPH_FORMAT_OUTLINE;
    rendered = rendered && FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0 &&
               face->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY &&
               face->glyph->bitmap.num_grays == 256;
    if (rendered) {
      const FT_Bitmap& bitmap = face->glyph->bitmap;
      image.width = int(bitmap.width);
      image.height = int(bitmap.rows);
      image.left = face->glyph->bitmap_left;
      image.top = face->glyph->bitmap_top;
      image.pitch = (image.width + kBlock - 1) / kBlock * kBlock;
      image.coverage.assign(size_t(image.pitch) * size_t(image.height), 0);
      for (int row = 0; row < image.height; ++row)
        std::copy_n(bitmap.buffer + std::ptrdiff_t(row) * bitmap.pitch, image.width,
                    image.coverage.begin() + std::ptrdiff_t(row) * image.pitch);
    }
    cairo_ft_scaled_font_unlock_face(font);
    if (!rendered) return nullptr;
    if (fontIt == glyphImages.end())
      fontIt = glyphImages.emplace(cairo_scaled_font_reference(font), 0).first;
    glyphImageBytes += image.coverage.size() + sizeof(GlyphImage);
    return &fontIt->second.emplace(glyph, std::move(image)).first->second;
  }

  // Draws a run from the current point as showRun does, from glyph images of our own; false,
  // having drawn nothing, where Cairo's glyph path must draw it.
  bool showPlainRun(cairo_t* cr, PangoGlyphItem* run, int before) {
    PangoFont* font = run->item->analysis.font;
    if (!font || !plainFace(font)) return false;
    PangoGlyphString* glyphs = run->glyphs;
    for (int g = 0; g < glyphs->num_glyphs; ++g)
      if (glyphs->glyphs[g].glyph != PANGO_GLYPH_EMPTY &&
          (glyphs->glyphs[g].glyph & PANGO_GLYPH_UNKNOWN_FLAG))
        return false;  // Pango draws the boxes of missing characters
    cairo_surface_t* target = cairo_get_group_target(cr);
    double scaleX = 0, scaleY = 0;
    cairo_surface_get_device_scale(target, &scaleX, &scaleY);
    if (cairo_get_operator(cr) != CAIRO_OPERATOR_OVER ||
        cairo_pattern_get_type(cairo_get_source(cr)) != CAIRO_PATTERN_TYPE_SOLID ||
        cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE || scaleX != 1 || scaleY != 1)
      return false;
    // A clip Cairo can give as rectangles is whole pixels.
    cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
    const bool wholePixels = clip->status == CAIRO_STATUS_SUCCESS;
    cairo_rectangle_list_destroy(clip);
    if (!wholePixels) return false;
    cairo_scaled_font_t* own = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font));
    if (!own || cairo_scaled_font_status(own) != CAIRO_STATUS_SUCCESS) return false;
    // Let go of the images between runs, never while a run holds some.
    if (glyphImageBytes >= kGlyphImageCapacity) forgetGlyphs();

    // Pango starts from the current point as Cairo gives it back, rounded to its fixed point.
    double baseX = 0, baseY = 0;
    cairo_get_current_point(cr, &baseX, &baseY);
    cairo_save(cr);
    cairo_set_scaled_font(cr, own);
    cairo_scaled_font_t* device = cairo_get_scaled_font(cr);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_scaled_font_get_font_options(device, options);
    const cairo_antialias_t antialias = cairo_font_options_get_antialias(options);
    const bool plainOptions =
        cairo_font_options_get_hint_style(options) == CAIRO_HINT_STYLE_NONE &&
        (antialias == CAIRO_ANTIALIAS_GRAY || antialias == CAIRO_ANTIALIAS_DEFAULT) &&
        cairo_scaled_font_get_type(device) == CAIRO_FONT_TYPE_FT &&
        cairo_scaled_font_status(device) == CAIRO_STATUS_SUCCESS;
    cairo_font_options_destroy(options);
    cairo_matrix_t em;
    cairo_scaled_font_get_scale_matrix(device, &em);
    const bool modest =
        std::hypot(em.xx, em.yx) <= kLargestEm && std::hypot(em.xy, em.yy) <= kLargestEm;
    if (!plainOptions || !modest) {
      cairo_restore(cr);
      return false;
    }
    // Each glyph where Cairo puts it: its origin in device space rounded half up, its image's
    // top left from there.
    placed.clear();
    int left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    int position = before;
    bool failed = false;
    for (int g = 0; g < glyphs->num_glyphs && !failed; ++g) {
      const PangoGlyphInfo& info = glyphs->glyphs[g];
      if (info.glyph != PANGO_GLYPH_EMPTY) {
        double gx = baseX + double(position + info.geometry.x_offset) / PANGO_SCALE;
        double gy = info.geometry.y_offset == 0
                        ? baseY
                        : baseY + double(info.geometry.y_offset) / PANGO_SCALE;
        cairo_user_to_device(cr, &gx, &gy);
        const GlyphImage* image = glyphImage(device, info.glyph);
        if (!image) {
          failed = true;
        } else if (image->width > 0 && image->height > 0 && std::abs(gx) < 1e6 &&
                   std::abs(gy) < 1e6) {
          const int px = int(std::floor(gx + 0.5)) + image->left;
          const int py = int(std::floor(gy + 0.5)) - image->top;
          placed.push_back({image, px, py});
          left = std::min(left, px);
          top = std::min(top, py);
          right = std::max(right, px + image->width);
          bottom = std::max(bottom, py + image->height);
        }
      }
      position += info.geometry.width;
    }
    // A run far longer or taller than a screen (clipped, mostly) is left to Cairo, which
    // renders only what its clip shows.
    if (failed || (!placed.empty() && (right - left > kMaskSide || bottom - top > kMaskSide))) {
      cairo_restore(cr);
      return false;
    }
    if (!placed.empty()) {
      const int width = right - left, height = bottom - top;
      // Room for the last glyph's padding past the right end.
      const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, width + kBlock);
      runMask.assign(size_t(stride) * size_t(height), 0);
      // Where two glyphs cover one pixel, Cairo's pixels depend on whether their boxes overlap
      // by its own measure: such a run is left to it.
      bool shared = false;
#if defined(__SSE2__)
      static_assert(kBlock == 16, "a block is one vector");
      __m128i both = _mm_setzero_si128();  // nonzero where a pixel was covered already
      for (const Placed& p : placed) {
        uint8_t* to = runMask.data() + std::ptrdiff_t(p.y - top) * stride + (p.x - left);
        const uint8_t* from = p.image->coverage.data();
        for (int row = 0; row < p.image->height; ++row, to += stride, from += p.image->pitch)
          for (int k = 0; k < p.image->pitch; k += kBlock) {
            const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + k));
            const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k));
            both = _mm_or_si128(both, _mm_min_epu8(t, f));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k), _mm_or_si128(t, f));
          }
      }
      shared = _mm_movemask_epi8(_mm_cmpeq_epi8(both, _mm_setzero_si128())) != 0xffff;
#else
      uint8_t both[kBlock] = {};  // nonzero where a pixel was covered already
      for (const Placed& p : placed) {
        uint8_t* to = runMask.data() + std::ptrdiff_t(p.y - top) * stride + (p.x - left);
        const uint8_t* from = p.image->coverage.data();
        for (int row = 0; row < p.image->height; ++row, to += stride, from += p.image->pitch)
          for (int k = 0; k < p.image->pitch; k += kBlock)
            for (int b = 0; b < kBlock; ++b) {
              both[b] |= std::min(to[k + b], from[k + b]);
              to[k + b] |= from[k + b];
            }
      }
      shared = std::any_of(std::begin(both), std::end(both), [](uint8_t c) { return c; });
#endif
      if (shared) {
        cairo_restore(cr);
        return false;
      }
      if (!CTMaskSolidOnWholePixels(cr, runMask.data(), stride, left, top, width, height)) {
        cairo_surface_t* mask = cairo_image_surface_create_for_data(runMask.data(), CAIRO_FORMAT_A8,
                                                                    width, height, stride);
        cairo_identity_matrix(cr);
        double mx = left, my = top;
        cairo_device_to_user(cr, &mx, &my);
        cairo_mask_surface(cr, mask, mx, my);
        cairo_surface_finish(mask);
        cairo_surface_destroy(mask);
      }
    }
    cairo_restore(cr);
    return true;
  }
  struct Placed {
    const GlyphImage* image;
    int x, y;
  };
  std::vector<Placed> placed;    // scratch: the glyphs of the run being drawn, in device pixels
  std::vector<uint8_t> runMask;  // scratch: their coverage added up
  static constexpr int kMaskSide = 4096;

  // Characters whose glyphs this face neither kerns (its pair kerning covers Latin, Greek,
  // Cyrillic and general punctuation, all below U+2E80) nor combines with a neighbour: CJK
  // ideographs, radicals, symbols and punctuation, kana, Hangul, full-width forms.
  static bool standsAlone(char32_t c) {
    if ((c >= 0x302A && c <= 0x302F) || c == 0x3099 || c == 0x309A) return false;  // marks
    return (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
  }
  // Whether the text can be cut before the byte without changing how either side shapes.
  static bool isolatedCut(std::string_view whole, size_t byte) {
    if (byte == 0 || byte >= whole.size()) return true;
    size_t previous = byte - 1;
    while (previous > 0 && (uint8_t(whole[previous]) & 0xC0) == 0x80) --previous;
    return standsAlone(textscan::decode(whole, previous).cp) &&
           standsAlone(textscan::decode(whole, byte).cp);
  }

  // Whether an edited text may be cut before the byte (a character's first) without changing
  // how either side shapes: between two characters that stand alone, or after a space between
  // two letters that the face neither kerns nor joins across it.
  bool cutAt(std::string_view whole, size_t byte, const TextFont& font) {
    return isolatedCut(whole, byte) || spaceCut(whole, byte, font);
  }

  // Letters of a script of their own (so that the itemizer puts a space before them in the run
  // of the letter before it, alone or not) that begin a grapheme cluster after a space and that
  // no tailoring of the breaks touches: Latin, Greek, Cyrillic, kana, ideographs, Hangul.
  static bool plainLetter(char32_t c) {
    const bool ranged = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) ||
                        (c >= 0x370 && c <= 0x4FF) || (c >= 0x3041 && c <= 0x3096) ||
                        (c >= 0x30A1 && c <= 0x30FA) || (c >= 0x3400 && c <= 0x4DBF) ||
                        (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3);
    if (!ranged || !g_unichar_isalpha(c)) return false;
    const GUnicodeScript script = g_unichar_get_script(c);
    return script != G_UNICODE_SCRIPT_COMMON && script != G_UNICODE_SCRIPT_INHERITED;
  }

  // A cut after a space (U+0020) between two plain letters.  The letter before makes the space
  // part of its run on either side of the cut, the letter after begins the run after it as it
  // would in the whole text; and shaping a few characters either side together gives the glyphs
  // of shaping the two sides alone, neither marked unsafe to break there (shapesApart).
  bool spaceCut(std::string_view whole, size_t byte, const TextFont& font) {
    if (byte < 2 || byte >= whole.size() || whole[byte - 1] != ' ') return false;
    size_t previous = byte - 2;
    while (previous > 0 && (uint8_t(whole[previous]) & 0xC0) == 0x80) --previous;
    const char32_t after = textscan::decode(whole, byte).cp;
    return plainLetter(textscan::decode(whole, previous).cp) && plainLetter(after) &&
           shapesApart(whole, byte, font, after);
  }

  // Characters the script itemizer pairs (brackets and quotes that open and close), and more:
  // every opening, closing, initial and final punctuation, and "<" and ">".
  static bool holdsPairedPunctuation(std::string_view text) {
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

  // The language the itemizer gives a run of the script, derived from the context's.
  PangoLanguage* itemLanguage(PangoScript script) {
    PangoLanguage* language = pango_context_get_language(context);
    if (pango_language_includes_script(language, script)) return language;
    language = pango_script_get_sample_language(script);
    return language ? language : pango_language_from_string("xx");
  }

  // Whether the characters around the byte (a few either side) shape together in the face the
  // letter after it is itemized in as they do cut there: the same glyphs at the same positions,
  // none at the cut marked unsafe to break.  Kept by the characters, their cut and the font.
  static constexpr int kApartWindow = 4;  // characters either side
  bool shapesApart(std::string_view whole, size_t byte, const TextFont& font, char32_t after) {
    size_t from = byte, to = byte;
    for (int k = 0; k < kApartWindow && from > 0; ++k) do
        --from;
      while (from > 0 && (uint8_t(whole[from]) & 0xC0) == 0x80);
    for (int k = 0; k < kApartWindow && to < whole.size(); ++k)
      to += textscan::decode(whole, to).length;
    auto [size, bold, italic] = fontKey(font);
    std::string window(1, char(byte - from));
    window += whole.substr(from, to - from);
    auto key = std::make_tuple(size, bold, italic, std::move(window));
    if (auto it = apart.find(key); it != apart.end()) return it->second;
    if (apart.size() >= kApartCapacity) apart.clear();
    const auto script = PangoScript(g_unichar_get_script(after));
    PangoLanguage* language = itemLanguage(script);
    const FirstFont& face = firstFont(font, language);
    hb_font_t* shaper = face.font && face.has(after) ? pango_font_get_hb_font(face.font) : nullptr;
    const bool alike = shaper && shapedAlikeApart(shaper, whole.substr(from, to - from),
                                                  byte - from, script, language);
    apart.emplace(std::move(key), alike);
    return alike;
  }
  static constexpr size_t kApartCapacity = 4096;
  std::map<std::tuple<CGFloat, bool, bool, std::string>, bool> apart;

  struct HarfBuzzGlyph {
    hb_codepoint_t glyph;
    unsigned cluster;
    hb_position_t xAdvance, yAdvance, xOffset, yOffset;
    bool unsafeToBreak;
    bool operator==(const HarfBuzzGlyph& o) const {
      return glyph == o.glyph && cluster == o.cluster && xAdvance == o.xAdvance &&
             yAdvance == o.yAdvance && xOffset == o.xOffset && yOffset == o.yOffset;
    }
  };
  // The text shaped left to right in the face, as the script's run, its clusters moved by `at`.
  static void shapeWithHarfBuzz(hb_font_t* face, std::string_view text, unsigned at,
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
          {infos[g].codepoint, infos[g].cluster + at, positions[g].x_advance,
           positions[g].y_advance, positions[g].x_offset, positions[g].y_offset,
           (hb_glyph_info_get_glyph_flags(&infos[g]) & HB_GLYPH_FLAG_UNSAFE_TO_BREAK) != 0});
    hb_buffer_destroy(buffer);
  }
  static bool shapedAlikeApart(hb_font_t* face, std::string_view text, size_t cut,
                               PangoScript script, PangoLanguage* language) {
    std::vector<HarfBuzzGlyph> together, separate;
    shapeWithHarfBuzz(face, text, 0, script, language, together);
    shapeWithHarfBuzz(face, text.substr(0, cut), 0, script, language, separate);
    shapeWithHarfBuzz(face, text.substr(cut), unsigned(cut), script, language, separate);
    if (together != separate) return false;
    return std::none_of(together.begin(), together.end(), [&](const HarfBuzzGlyph& g) {
      return g.cluster == cut && g.unsafeToBreak;
    });
  }
};

PangoTextMeasurer::PangoTextMeasurer() : PangoTextMeasurer(bundleFontConfig()) {}

PangoTextMeasurer::PangoTextMeasurer(const std::string& fontConfigFile)
    : impl_(std::make_unique<Impl>(fontConfigFile)) {}

PangoTextMeasurer::~PangoTextMeasurer() = default;

TextFontMetrics PangoTextMeasurer::metrics(const TextFont& font) {
  std::lock_guard lock(impl_->mutex);
  auto key = fontKey(font);
  if (auto it = impl_->metrics.find(key); it != impl_->metrics.end()) return it->second;

  TextFontMetrics m;
  const PangoFontDescription* d = impl_->description(font);
  PangoFont* loaded = pango_font_map_load_font(impl_->fontMap, impl_->context, d);
  // The face's own extents, which are what Pango's metrics for the context come to with the
  // one face the configuration allows, without the sample text Pango shapes for its widths.
  hb_font_t* face = loaded ? pango_font_get_hb_font(loaded) : nullptr;
  hb_font_extents_t extents{};
  if (face) {
    hb_font_get_h_extents(face, &extents);
    m.ascender = fromPango(extents.ascender);
    m.descender = fromPango(extents.descender);
  } else {
    PangoFontMetrics* pm = pango_context_get_metrics(impl_->context, d, nullptr);
    m.ascender = fromPango(pango_font_metrics_get_ascent(pm));
    m.descender = -fromPango(pango_font_metrics_get_descent(pm));
    pango_font_metrics_unref(pm);
  }
  m.lineHeight = std::max<CGFloat>(1, std::ceil(m.ascender - m.descender - 1e-6));

  // Cap and x heights are the ink tops of "H" and "x" above the baseline: their glyphs' own
  // extents in the face, as a layout of either alone would give them.
  auto inkTop = [&](char32_t c) {
    hb_codepoint_t glyph = 0;
    if (!face || !hb_font_get_nominal_glyph(face, c, &glyph)) return CGFloat(0);
    PangoRectangle ink;
    pango_font_get_glyph_extents(loaded, glyph, &ink, nullptr);
    return fromPango(-ink.y);
  };
  m.capHeight = inkTop('H');
  m.xHeight = inkTop('x');

  if (loaded) {
    PangoFontDescription* described = pango_font_describe(loaded);
    if (const char* family = pango_font_description_get_family(described)) m.familyName = family;
    pango_font_description_free(described);
    g_object_unref(loaded);
  }
  impl_->metrics.emplace(key, m);
  return m;
}

std::vector<TextMeasurer::Caret> PangoTextMeasurer::carets(std::string_view line,
                                                           const TextFont& font) {
  std::vector<Caret> out;
  std::lock_guard lock(impl_->mutex);
  if (impl_->caretsWithin(line, font, out)) return out;
  Impl::Shaped& entry = impl_->shapedEntry(line, font);
  if (entry.units.empty()) {
    std::vector<const PangoGlyphItem*> runs;
    GSList* lines = nullptr;
    if (entry.layout) {
      int count = 0;
      const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(entry.layout, &count);
      entry.cursorPositions.clear();
      for (int k = 0; k < count; ++k) entry.cursorPositions.push_back(attrs[k].is_cursor_position);
      lines = pango_layout_get_lines_readonly(entry.layout);
      for (GSList* it = lines; it; it = it->next)
        for (GSList* r = static_cast<PangoLayoutLine*>(it->data)->runs; r; r = r->next)
          runs.push_back(static_cast<const PangoGlyphItem*>(r->data));
    } else {
      for (const PangoGlyphItem& run : entry.runs) runs.push_back(&run);
    }
    entry.units = Impl::unitCarets(line, runs, entry.cursorPositions);
    const int x = entry.units.back().x;
    if (entry.layout) {
      entry.oneLine = lines && !lines->next;
      entry.end = entry.oneLine ? lineExtent(static_cast<PangoLayoutLine*>(lines->data), font)
                                : fromPango(x);
    } else {
      entry.oneLine = true;
      entry.end = fromPango(entry.advance);
    }
    impl_->counted(entry);
  }
  out.reserve(entry.units.size());
  for (size_t k = 0; k + 1 < entry.units.size(); ++k)
    out.push_back({entry.units[k].byte, fromPango(entry.units[k].x), entry.units[k].cuttable});
  out.push_back({line.size(), entry.end, true});
  return out;
}

CGFloat PangoTextMeasurer::lineWidth(std::string_view line, const TextFont& font) {
  std::lock_guard lock(impl_->mutex);
  Impl::Shaped& entry = impl_->shapedEntry(line, font);
  if (!entry.layout) return fromPango(entry.advance);
  return lineExtent(pango_layout_get_line_readonly(entry.layout, 0), font);
}

void PangoTextMeasurer::drawLine(cairo_t* cr, std::string_view line, const TextFont& font,
                                 CGFloat x, CGFloat baseline) {
  if (line.empty()) return;
  std::lock_guard lock(impl_->mutex);
  if (impl_->drawWithin(cr, line, font, x, baseline)) return;
  Impl::Shaped& entry = impl_->shapedEntry(line, font);
  if (entry.layout) {
    cairo_move_to(cr, x, baseline);
    pango_cairo_show_layout_line(cr, pango_layout_get_line_readonly(entry.layout, 0));
    return;
  }
  // Each run from the line's start, its glyphs moved by the runs before it, so that every
  // glyph lands where the layout's line would put it, to the same fraction of a pixel.
  int before = 0;
  for (PangoGlyphItem& run : entry.runs) {
    impl_->showRun(cr, line.data(), &run, x, baseline, before);
    before += pango_glyph_string_get_width(run.glyphs);
  }
}
