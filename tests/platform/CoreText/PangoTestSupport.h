// What the Pango measurer's tests hold it to: Pango's own layout of one line over the bundle's
// fonts, the measurer's carets with where cuts may fall, and the pixels of a drawing.
#pragma once

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "CoreText/PangoTextMeasurer.h"
#include "Foundation/NSBundle.h"

inline TextFont pangoFont(CGFloat size, bool bold = false, bool italic = false) {
  return TextFont{"Helvetica", size, bold, italic};
}

// The pixels of a drawing in points at a scale, on a surface of the size in points.
inline std::string pixelsOf(CGSize size, double scale, const std::function<void(cairo_t*)>& draw,
                            cairo_format_t format = CAIRO_FORMAT_ARGB32) {
  const int width = int(std::ceil(size.width * scale)),
            height = int(std::ceil(size.height * scale));
  cairo_surface_t* s = cairo_image_surface_create(format, width, height);
  cairo_t* cr = cairo_create(s);
  cairo_scale(cr, scale, scale);
  cairo_set_source_rgb(cr, 0.1, 0.2, 0.3);
  draw(cr);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  std::string pixels(reinterpret_cast<const char*>(cairo_image_surface_get_data(s)),
                     size_t(cairo_image_surface_get_stride(s)) * size_t(height));
  cairo_surface_destroy(s);
  return pixels;
}

// Pango's own layout of one line over the bundle's fonts, set up as the measurer's context is:
// what the measurer's lines must come out as, to the pixel.
class LayoutOfOneLine {
 public:
  LayoutOfOneLine() {
    FcConfig* config = FcConfigCreate();
    const std::string file = NSBundle::mainBundle()->pathForResource("fonts", "conf", "fonts");
    FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(file.c_str()), FcTrue);
    FcConfigBuildFonts(config);
    fontMap_ = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fontMap_), config);
    FcConfigDestroy(config);
    pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(fontMap_), 72);
    context_ = pango_font_map_create_context(fontMap_);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context_, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context_, FALSE);
    pango_context_set_language(context_, pango_language_from_string("zh-cn"));
  }
  ~LayoutOfOneLine() {
    g_object_unref(context_);
    g_object_unref(fontMap_);
  }
  LayoutOfOneLine(const LayoutOfOneLine&) = delete;
  LayoutOfOneLine& operator=(const LayoutOfOneLine&) = delete;

  // The layout of the text in the font, without a width; the caller unrefs it.
  PangoLayout* layout(const std::string& text, const TextFont& font) const {
    PangoLayout* l = pango_layout_new(context_);
    PangoFontDescription* d = pango_font_description_from_string("WenQuanYi Micro Hei");
    pango_font_description_set_absolute_size(d, font.pointSize * PANGO_SCALE);
    pango_font_description_set_weight(d, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(d, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_layout_set_font_description(l, d);
    pango_font_description_free(d);
    pango_layout_set_text(l, text.data(), int(text.size()));
    return l;
  }

  // The pen position before each character and at the end, as the layout places them (the
  // characters' shares of their clusters' advances; the end is the first line's advance, or for
  // a slanted font the right end of its ink where that lies further), and whether the layout
  // has a cursor position there.
  using Caret = std::tuple<size_t, CGFloat, bool>;
  std::vector<Caret> carets(const std::string& text, const TextFont& font) {
    PangoLayout* l = layout(text, font);
    std::vector<size_t> starts;
    for (const char* p = text.data(); p < text.data() + text.size(); p = g_utf8_next_char(p))
      starts.push_back(size_t(p - text.data()));
    std::vector<int> widths(starts.size(), 0);
    for (GSList* line = pango_layout_get_lines_readonly(l); line; line = line->next) {
      for (GSList* r = static_cast<PangoLayoutLine*>(line->data)->runs; r; r = r->next) {
        auto* run = static_cast<PangoGlyphItem*>(r->data);
        std::vector<int> share(size_t(run->item->num_chars));
        pango_glyph_item_get_logical_widths(run, text.data(), share.data());
        size_t first =
            size_t(std::lower_bound(starts.begin(), starts.end(), size_t(run->item->offset)) -
                   starts.begin());
        for (size_t j = 0; j < share.size(); ++j) widths[first + j] += share[j];
      }
    }
    int count = 0;
    const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(l, &count);
    std::vector<Caret> out;
    int x = 0;
    for (size_t k = 0; k < starts.size(); ++k) {
      out.emplace_back(starts[k], CGFloat(x) / PANGO_SCALE, attrs[k].is_cursor_position);
      x += widths[k];
    }
    int end = x;
    if (pango_layout_get_line_count(l) == 1) {
      PangoRectangle ink, logical;
      pango_layout_line_get_extents(pango_layout_get_line_readonly(l, 0), &ink, &logical);
      end = logical.x + logical.width;
      if (font.italic && ink.width > 0) end = std::max(end, ink.x + ink.width);
    }
    out.emplace_back(text.size(), CGFloat(end) / PANGO_SCALE, true);
    g_object_unref(l);
    return out;
  }

  // Ink top of a one-character text above the baseline.
  CGFloat inkTop(const std::string& glyph, const TextFont& font) {
    PangoLayout* l = layout(glyph, font);
    PangoRectangle ink;
    pango_layout_get_extents(l, &ink, nullptr);
    CGFloat top = CGFloat(pango_layout_get_baseline(l) - ink.y) / PANGO_SCALE;
    g_object_unref(l);
    return top;
  }

  // The layout's first line drawn with its baseline's left end at the point.
  void draw(cairo_t* cr, const std::string& text, const TextFont& font, CGFloat x,
            CGFloat baseline) {
    PangoLayout* l = layout(text, font);
    cairo_move_to(cr, x, baseline);
    pango_cairo_show_layout_line(cr, pango_layout_get_line_readonly(l, 0));
    g_object_unref(l);
  }

 private:
  PangoFontMap* fontMap_;
  PangoContext* context_;
};

// The measurer's carets with where cuts may fall.
class MeasurerWithCarets : public PangoTextMeasurer {
 public:
  std::vector<LayoutOfOneLine::Caret> caretsOf(const std::string& text, const TextFont& font) {
    std::vector<LayoutOfOneLine::Caret> out;
    for (const Caret& c : carets(text, font)) out.emplace_back(c.byte, c.x, c.cuttable);
    return out;
  }
};
