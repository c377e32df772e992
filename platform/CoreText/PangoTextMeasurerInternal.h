// Internal to the Pango measurer's source files (PangoTextMeasurer*.cpp): the measurer's state
// and work, in one structure behind its one lock (`mutex`, taken by the public calls; nothing
// below takes another).  Where each part lives:
//   PangoTextMeasurer.cpp            the font configuration, fonts, metrics and the public calls
//   PangoTextMeasurer+Shaping.cpp    shaping a whole text into runs, and its pen positions
//   PangoTextMeasurer+Edits.cpp      reshaping an edited text from the text it was edited from
//   PangoTextMeasurer+Lines.cpp      the lines shaped lately, and texts found within them
//   PangoTextMeasurer+Drawing.cpp    drawing runs, from glyph images of our own where it can
#pragma once

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <hb.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "CoreText/PangoTextMeasurer.h"

struct PangoTextMeasurer::Impl {
  // Sizes Pango can hold in its fixed-point units (a NaN becomes the smallest, so that it can
  // key a map too).
  static CGFloat pangoSize(CGFloat pointSize) {
    return pointSize > 0.1 ? std::min<CGFloat>(pointSize, 10000) : 0.1;
  }
  static std::tuple<CGFloat, bool, bool> fontKey(const TextFont& font) {
    return {pangoSize(font.pointSize), font.bold, font.italic};
  }
  static CGFloat fromPango(int units) { return CGFloat(units) / PANGO_SCALE; }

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

  explicit Impl(const std::string& file);
  ~Impl();

  // The font's description, and the same as the attribute of a whole text; kept.
  const PangoFontDescription* description(const TextFont& font);
  PangoAttrList* attributes(const TextFont& font);

  // One line of text without a width, shaped once while it is in use.
  Shaped& shapedEntry(std::string_view text, const TextFont& font);

  // About what a shaped line holds, in bytes: its text (twice: the index keeps its own key), its
  // runs, its pen positions, or its layout.
  static size_t heldBytes(const Shaped& entry);
  // Counts the entry's bytes again (it was shaped, or its pen positions were found), then keeps
  // the lines within their bytes; the most recent, this one, stays.
  void counted(Shaped& entry);
  void letGoOfLeastRecent();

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
  Stretch editedStretch(std::string_view old, std::string_view text, const TextFont& font);
  bool shapeEdited(std::string_view text, const TextFont& font, Shaped& entry);
  static PangoGlyphItem copyOfRun(const PangoGlyphItem& run);

  // The pen positions of a text shaped into runs, in Pango units: before each character and at
  // the end, each character taking its share of its cluster's advance, in logical order whatever
  // the direction of the runs; and whether a cursor may stand before it.
  static std::vector<UnitCaret> unitCarets(std::string_view text,
                                           const std::vector<const PangoGlyphItem*>& runs,
                                           const std::vector<bool>& cursor);

  // Shapes one line into its runs as a layout of the text without a width does: items in the
  // font as a layout's own attribute, broken and shaped item by item.  False, with no runs, for a
  // text a layout lays out differently: one with tabs or line breaks, or not all left to right.
  bool shapeRuns(std::string_view text, const TextFont& font, std::vector<PangoGlyphItem>& runs,
                 std::vector<bool>* cursorPositions, int* scripts = nullptr);
  std::vector<PangoLogAttr> logAttrs;  // scratch: the characters of the line being shaped

  // Shapes an item of itemizeInFace's as pango_shape_item does, giving each character that
  // stands alone between two others that do its glyph and advance from the face directly:
  // shaping gives such a character nothing else (the face neither substitutes, kerns nor
  // positions it), and what shaping costs is mostly spent on the ideographs of the news.  The
  // rest is shaped in pieces cut where shaping the whole would not differ, between two
  // characters that stand alone.
  void shapeItemInFace(PangoItem* item, std::string_view text, PangoLogAttr* attrs,
                       PangoGlyphString* glyphs);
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
  GList* itemizeInFace(std::string_view text, const TextFont& font);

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
  const FirstFont& firstFont(const TextFont& font, PangoLanguage* language);
  std::map<std::pair<std::tuple<CGFloat, bool, bool>, PangoLanguage*>, FirstFont> firstFonts;

  // Whether every character of the text is a grapheme cluster of its own, whatever its
  // neighbours, in scripts that no tailoring of the breaks touches: printable ASCII, Latin up
  // to the combining marks, general punctuation, CJK punctuation and kana without their
  // combining marks, ideographs and full-width forms (the news and the posts, mostly).
  static bool eachCharacterAlone(std::string_view text);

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
  Within within(std::string_view text, const TextFont& font, bool measured);
  // The line the last part found lay in (cleared when it is let go).
  Shaped* lastWhole = nullptr;

  // The carets of a text within a line shaped lately, taken from that line's.
  bool caretsWithin(std::string_view text, const TextFont& font, std::vector<Caret>& out);

  // Draws a text within a line shaped lately from that line's glyphs, as drawLine draws a
  // line's own; false when there is none.
  bool drawWithin(cairo_t* cr, std::string_view text, const TextFont& font, CGFloat x,
                  CGFloat baseline);

  // Draws a run with its left end `before` Pango units right of the point, to the same pixels
  // as pango_cairo_show_glyph_item with the run moved there.
  void showRun(cairo_t* cr, const char* text, PangoGlyphItem* run, CGFloat x, CGFloat baseline,
               int before);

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
  bool plainFace(PangoFont* font);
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
  void forgetGlyphs();

  // The glyph's image in the scaled font, rendered as Cairo renders it; nullptr on failure.
  const GlyphImage* glyphImage(cairo_scaled_font_t* font, unsigned glyph);

  // Draws a run from the current point as showRun does, from glyph images of our own; false,
  // having drawn nothing, where Cairo's glyph path must draw it.
  bool showPlainRun(cairo_t* cr, PangoGlyphItem* run, int before);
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
  static bool standsAlone(char32_t c);
  // Whether the text can be cut before the byte without changing how either side shapes.
  static bool isolatedCut(std::string_view whole, size_t byte);

  // Whether an edited text may be cut before the byte (a character's first) without changing
  // how either side shapes: between two characters that stand alone, or after a space between
  // two letters that the face neither kerns nor joins across it.
  bool cutAt(std::string_view whole, size_t byte, const TextFont& font);

  // Letters of a script of their own (so that the itemizer puts a space before them in the run
  // of the letter before it, alone or not) that begin a grapheme cluster after a space and that
  // no tailoring of the breaks touches: Latin, Greek, Cyrillic, kana, ideographs, Hangul.
  static bool plainLetter(char32_t c);

  // A cut after a space (U+0020) between two plain letters.  The letter before makes the space
  // part of its run on either side of the cut, the letter after begins the run after it as it
  // would in the whole text; and shaping a few characters either side together gives the glyphs
  // of shaping the two sides alone, neither marked unsafe to break there (shapesApart).
  bool spaceCut(std::string_view whole, size_t byte, const TextFont& font);

  // Characters the script itemizer pairs (brackets and quotes that open and close), and more:
  // every opening, closing, initial and final punctuation, and "<" and ">".
  static bool holdsPairedPunctuation(std::string_view text);

  // The language the itemizer gives a run of the script, derived from the context's.
  PangoLanguage* itemLanguage(PangoScript script);

  // Whether the characters around the byte (a few either side) shape together in the face the
  // letter after it is itemized in as they do cut there: the same glyphs at the same positions,
  // none at the cut marked unsafe to break.  Kept by the characters, their cut and the font.
  static constexpr int kApartWindow = 4;  // characters either side
  bool shapesApart(std::string_view whole, size_t byte, const TextFont& font, char32_t after);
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
                                std::vector<HarfBuzzGlyph>& out);
  static bool shapedAlikeApart(hb_font_t* face, std::string_view text, size_t cut,
                               PangoScript script, PangoLanguage* language);
};
