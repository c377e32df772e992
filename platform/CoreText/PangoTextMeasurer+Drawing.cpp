// Drawing shaped runs, from glyph images of our own where that gives Cairo's pixels.
#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <pango/pangocairo.h>
#include <pango/pangofc-font.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "CoreText/PangoTextMeasurerInternal.h"
#include "CoreText/TextMaskBlend.h"

// The move sets the current point both paths start from. In the fallback, every glyph's x_offset
// is shifted by `before` (Pango units) so Pango draws that much further along, then shifted back
// so the run is left as it was.
void PangoTextMeasurer::Impl::showRun(cairo_t* cr, const char* text, PangoGlyphItem* run, CGFloat x,
                                      CGFloat baseline, int before) {
  cairo_move_to(cr, x, baseline);
  if (showPlainRun(cr, run, before)) return;
  PangoGlyphString* glyphs = run->glyphs;
  for (int g = 0; g < glyphs->num_glyphs; ++g) glyphs->glyphs[g].geometry.x_offset += before;
  pango_cairo_show_glyph_item(cr, text, run);
  for (int g = 0; g < glyphs->num_glyphs; ++g) glyphs->glyphs[g].geometry.x_offset -= before;
}

// The answer is cached per font, and the cache takes a reference on the font. Only outline faces
// qualify, and only when fontconfig does not mark them colour or emboldened; a missing colour or
// embolden property counts as not set.
bool PangoTextMeasurer::Impl::plainFace(PangoFont* font) {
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

// Releases the reference taken on each scaled font when its first image was cached, and resets the
// byte count that showPlainRun checks.
void PangoTextMeasurer::Impl::forgetGlyphs() {
  for (auto& [font, images] : glyphImages) cairo_scaled_font_destroy(font);
  glyphImages.clear();
  glyphImageBytes = 0;
}

// Looks up the scaled font, then the glyph. On a miss it renders with FreeType: no hinting, no
// embedded bitmaps, light target, 256-level gray. A failure returns null and is not cached, so the
// caller falls back to Cairo and the render is retried next time.
const PangoTextMeasurer::Impl::GlyphImage* PangoTextMeasurer::Impl::glyphImage(
    cairo_scaled_font_t* font, unsigned glyph) {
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
    // The pitch is rounded up to whole blocks so rows can be copied and merged a block at a time.
    // Example: width 21 with kBlock 16 gives pitch 32, with zeros past the glyph.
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
  // The count covers pixels and per-image overhead and drives forgetGlyphs at kGlyphImageCapacity.
  glyphImageBytes += image.coverage.size() + sizeof(GlyphImage);
  return &fontIt->second.emplace(glyph, std::move(image)).first->second;
}

bool PangoTextMeasurer::Impl::showPlainRun(cairo_t* cr, PangoGlyphItem* run, int before) {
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
  // The own path is taken only for OVER with a solid source onto an image surface at device scale
  // 1; anything else goes to Cairo.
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
  // This is the point showRun moved to.
  cairo_get_current_point(cr, &baseX, &baseY);
  cairo_save(cr);
  cairo_set_scaled_font(cr, own);
  // The scaled font Cairo gives back for this context is the one whose options and matrix are
  // checked, and the one images are rendered from.
  cairo_scaled_font_t* device = cairo_get_scaled_font(cr);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_scaled_font_get_font_options(device, options);
  const cairo_antialias_t antialias = cairo_font_options_get_antialias(options);
  // Only unhinted gray (or default) antialiasing of a FreeType font in a good status matches the
  // images glyphImage renders.
  const bool plainOptions =
      cairo_font_options_get_hint_style(options) == CAIRO_HINT_STYLE_NONE &&
      (antialias == CAIRO_ANTIALIAS_GRAY || antialias == CAIRO_ANTIALIAS_DEFAULT) &&
      cairo_scaled_font_get_type(device) == CAIRO_FONT_TYPE_FT &&
      cairo_scaled_font_status(device) == CAIRO_STATUS_SUCCESS;
  cairo_font_options_destroy(options);
  cairo_matrix_t em;
  cairo_scaled_font_get_scale_matrix(device, &em);
  // Each column of the scale matrix must be at most kLargestEm long, which bounds glyph sizes
  // whatever the rotation or skew.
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
      // Pen positions are in Pango units, accumulated from `before` plus each glyph's own offset,
      // then mapped into device space.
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
        // floor(v + 0.5) rounds half up: 3.5 gives 4 and −2.5 gives −2. bitmap_top counts upward,
        // hence the subtraction.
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
    // The min of the existing and new coverage is nonzero only where two glyphs both cover a
    // pixel; padding bytes are zero and never count.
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
    // The run is shared if any of the 16 lanes in `both` is nonzero.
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
    // The same test as the vector path: any covered-twice byte marks the run as shared.
    shared = std::any_of(std::begin(both), std::end(both), [](uint8_t c) { return c; });
#endif
    if (shared) {
      cairo_restore(cr);
      return false;
    }
    // CTMaskSolidOnWholePixels is tried first. When it declines, Cairo masks with a surface that
    // wraps runMask in place.
    if (!CTMaskSolidOnWholePixels(cr, runMask.data(), stride, left, top, width, height)) {
      cairo_surface_t* mask = cairo_image_surface_create_for_data(runMask.data(), CAIRO_FORMAT_A8,
                                                                  width, height, stride);
      // With the matrix reset, user space matches device space, so the mask lands at pixel (left,
      // top). cairo_restore brings the matrix back.
      cairo_identity_matrix(cr);
      double mx = left, my = top;
      cairo_device_to_user(cr, &mx, &my);
      cairo_mask_surface(cr, mask, mx, my);
      // The surface wraps runMask without owning it; it is finished before being destroyed.
      cairo_surface_finish(mask);
      cairo_surface_destroy(mask);
    }
  }
  cairo_restore(cr);
  return true;
}
