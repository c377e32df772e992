/*
 * Measures and draws single lines of text with Pango over Cairo, using a private fontconfig
 * configuration and one pinned family. Impl's constructor sets up the configuration, font map and
 * context, while description and attributes build and cache the per-font Pango objects that
 * shaping uses. Each public method locks the mutex, tries where it can to answer from a longer
 * line already shaped, then shapes or reuses the line's own entry. Such an entry is drawn run by
 * run, or as a layout when runs could not be made. Carets are computed lazily for an entry, which
 * is then charged again for them.
 */
#include "CoreText/PangoTextMeasurer.h"

#include <fontconfig/fontconfig.h>
#include <hb.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "CoreText/PangoTextMeasurerInternal.h"
#include "Foundation/NSBundle.h"

namespace {

// The face every family maps to (the configuration pins it; the name only picks it out).
constexpr const char* kFamily = "WenQuanYi Micro Hei";

std::string bundleFontConfig() {
  return NSBundle::mainBundle()->pathForResource("fonts", "conf", "fonts");
}

// The width a line takes: its advance, or for a slanted font the right end of its ink, which
// runs past the advance, so that what is drawn stays within what was measured.
CGFloat lineExtent(PangoLayoutLine* line, const TextFont& font) {
  // Ink extents are asked for only when the font is italic.
  PangoRectangle ink, logical;
  pango_layout_line_get_extents(line, font.italic ? &ink : nullptr, &logical);
  int right = logical.x + logical.width;
  if (font.italic && ink.width > 0) right = std::max(right, ink.x + ink.width);
  return CGFloat(right) / PANGO_SCALE;
}

}  // namespace

// Loading fails when the path is empty or missing, or when fontconfig cannot parse the file or
// build its font list; the warning is printed and the font map below still uses this
// configuration.
PangoTextMeasurer::Impl::Impl(const std::string& file) {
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
  // At a resolution of 72, one point is one device unit.
  pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(fontMap), 72);

  cairo_font_options_t* options = cairo_font_options_create();
  // Unhinted metrics and outlines, together with glyph positions left unrounded below, keep widths
  // fractional rather than snapped to the pixel grid.
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  context = pango_font_map_create_context(fontMap);
  pango_cairo_context_set_font_options(context, options);
  pango_context_set_round_glyph_positions(context, FALSE);
  // This is the language itemLanguage tries first for each script.
  pango_context_set_language(context, pango_language_from_string("zh-cn"));
  cairo_font_options_destroy(options);

  // Checks that the family the configuration resolves kFamily to is that family, and only warns
  // otherwise.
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

// Releases the cached descriptions, attribute lists and font references, then the glyph caches and
// shaped lines while the context and font map are still held. The context and font map go after
// them, and the configuration last.
PangoTextMeasurer::Impl::~Impl() {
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

// Cached per font key, with the size taken from the key, so fonts sharing a key share one
// description. The family is set without a copy because kFamily is a literal that outlives it.
const PangoFontDescription* PangoTextMeasurer::Impl::description(const TextFont& font) {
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

PangoAttrList* PangoTextMeasurer::Impl::attributes(const TextFont& font) {
  auto key = fontKey(font);
  auto it = fontAttributes.find(key);
  if (it != fontAttributes.end()) return it->second;
  PangoAttrList* list = pango_attr_list_new();
  // pango_attr_font_desc_new copies the description, so the list does not refer to the cached one.
  pango_attr_list_insert(list, pango_attr_font_desc_new(description(font)));
  fontAttributes.emplace(key, list);
  return list;
}

// The default reads the fonts configuration from the main bundle's resources.
PangoTextMeasurer::PangoTextMeasurer() : PangoTextMeasurer(bundleFontConfig()) {}

PangoTextMeasurer::PangoTextMeasurer(const std::string& fontConfigFile)
    : impl_(std::make_unique<Impl>(fontConfigFile)) {}

PangoTextMeasurer::~PangoTextMeasurer() = default;

// Results are cached per font key under the lock. Ascender and descender follow HarfBuzz's sign,
// with the descender negative below the baseline; Pango's descent is positive, so the fallback
// negates it.
TextFontMetrics PangoTextMeasurer::metrics(const TextFont& font) {
  std::lock_guard lock(impl_->mutex);
  auto key = Impl::fontKey(font);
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
    m.ascender = Impl::fromPango(extents.ascender);
    m.descender = Impl::fromPango(extents.descender);
  } else {
    PangoFontMetrics* pm = pango_context_get_metrics(impl_->context, d, nullptr);
    m.ascender = Impl::fromPango(pango_font_metrics_get_ascent(pm));
    m.descender = -Impl::fromPango(pango_font_metrics_get_descent(pm));
    pango_font_metrics_unref(pm);
  }
  // The span is rounded up and kept at least 1, and the small subtraction stops float error in a
  // span like 12.0000004 from giving 13. An ascender of 9.2 and a descender of -2.3 give 11.5, so
  // 12.
  m.lineHeight = std::max<CGFloat>(1, std::ceil(m.ascender - m.descender - 1e-6));

  // Cap and x heights are the ink tops of "H" and "x" above the baseline: their glyphs' own
  // extents in the face, as a layout of either alone would give them.
  auto inkTop = [&](char32_t c) {
    hb_codepoint_t glyph = 0;
    if (!face || !hb_font_get_nominal_glyph(face, c, &glyph)) return CGFloat(0);
    PangoRectangle ink;
    pango_font_get_glyph_extents(loaded, glyph, &ink, nullptr);
    // Pango's y grows downward, so ink above the baseline has negative y: an ink.y of -7000 gives
    // fromPango(7000).
    return Impl::fromPango(-ink.y);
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

// Returns carets for a line, each with its byte, its x in points and whether it is a cut, ending
// with one at line.size() that holds the line's end.
std::vector<TextMeasurer::Caret> PangoTextMeasurer::carets(std::string_view line,
                                                           const TextFont& font) {
  std::vector<Caret> out;
  std::lock_guard lock(impl_->mutex);
  if (impl_->caretsWithin(line, font, out)) return out;
  Impl::Shaped& entry = impl_->shapedEntry(line, font);
  // Empty units mark an entry whose carets were never computed, so this block runs once per entry.
  if (entry.units.empty()) {
    std::vector<const PangoGlyphItem*> runs;
    GSList* lines = nullptr;
    if (entry.layout) {
      int count = 0;
      // The layout's cursor flags replace whatever shaping stored, and runs are gathered from
      // every line of the layout.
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
      // A layout counts as one line only when it has exactly one; its end is then that line's
      // extent, which reaches the ink's right end for italics, and otherwise the closing caret's
      // position.
      entry.oneLine = lines && !lines->next;
      entry.end = entry.oneLine ? lineExtent(static_cast<PangoLayoutLine*>(lines->data), font)
                                : Impl::fromPango(x);
    } else {
      entry.oneLine = true;
      entry.end = Impl::fromPango(entry.advance);
    }
    // Units add to the bytes held, so the entry is charged again.
    impl_->counted(entry);
  }
  out.reserve(entry.units.size());
  for (size_t k = 0; k + 1 < entry.units.size(); ++k)
    out.push_back(
        {entry.units[k].byte, Impl::fromPango(entry.units[k].x), entry.units[k].cuttable});
  // The last caret takes end rather than the closing unit's x, so for a one-line italic layout it
  // matches lineWidth.
  out.push_back({line.size(), entry.end, true});
  return out;
}

// Run-shaped text measures as its summed advance, and a layout as its first line.
CGFloat PangoTextMeasurer::lineWidth(std::string_view line, const TextFont& font) {
  std::lock_guard lock(impl_->mutex);
  Impl::Shaped& entry = impl_->shapedEntry(line, font);
  if (!entry.layout) return Impl::fromPango(entry.advance);
  return lineExtent(pango_layout_get_line_readonly(entry.layout, 0), font);
}

void PangoTextMeasurer::drawLine(cairo_t* cr, std::string_view line, const TextFont& font,
                                 CGFloat x, CGFloat baseline) {
  // Empty text draws nothing and returns before taking the lock.
  if (line.empty()) return;
  std::lock_guard lock(impl_->mutex);
  if (impl_->drawWithin(cr, line, font, x, baseline)) return;
  Impl::Shaped& entry = impl_->shapedEntry(line, font);
  if (entry.layout) {
    // Only the layout's first line is drawn, starting at x on the baseline.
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
