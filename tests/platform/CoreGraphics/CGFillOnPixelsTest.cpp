// Rectangles of one colour or of a pattern's tiles, laid on row by row where they are square to
// the pixels and only the clip's boxes cut them: every byte is what Cairo's compositor gives for
// the same path, over any destination, for every colour, scale, clip, transformation, target
// format, alpha and blend mode, including those that still go through Cairo, on each set of row
// routines.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "CoreGraphics/CGBitmapContext.h"
#include "CoreGraphics/CGColor.h"
#include "CoreGraphics/CGContext.h"
#include "CoreGraphics/CGImage.h"
#include "CoreGraphics/CGPath.h"
#include "SamePixels.h"
#include "support/RowRoutines.h"

namespace {

constexpr size_t kWidth = 64, kHeight = 48;
constexpr CGBitmapInfo kWithAlpha = kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little;
// The top byte is skipped, which matches Cairo's CAIRO_FORMAT_RGB24 on the same bytes.
constexpr CGBitmapInfo kWithoutAlpha = kCGImageAlphaNoneSkipFirst | kCGBitmapByteOrder32Little;

// Advances the seed in place and returns only its upper 24 bits, so one seed always gives the same
// pixels. For example, seed 0 becomes 1013904223 and the call returns 3960563.
uint32_t nextSeed(uint32_t& seed) {
  seed = seed * 1664525u + 1013904223u;
  return seed >> 8;
}

// Premultiplied pixels of every alpha, clear and opaque ones among them; without alpha, any
// fourth byte (the compositor may keep or set it).
void scribble(void* data, size_t w, size_t h, size_t stride, uint32_t seed, bool withAlpha) {
  for (size_t y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(data) + y * stride);
    for (size_t x = 0; x < w; ++x) {
      // r holds 24 random bits; the channels below read overlapping slices of them.
      const uint32_t r = nextSeed(seed);
      if (!withAlpha) {
        // Without alpha, a second draw fills the top byte, so that byte holds arbitrary values
        // rather than a fixed 0xff.
        row[x] = r | (nextSeed(seed) << 24);
        continue;
      }
      // Alpha follows the diagonal x + y: remainder 0 of 11 gives clear, 1 to 3 give opaque, and 4
      // to 10 give r's low byte. For example, x = 2, y = 1 gives 3, so the pixel is opaque.
      const uint32_t a = (x + y) % 11 == 0 ? 0 : (x + y) % 11 < 4 ? 255 : r & 0xff;
      // Scaling each channel by a/255 keeps it at or below alpha, as premultiplied pixels require.
      // With a = 0 every channel is 0.
      auto channel = [&](int shift) { return ((r >> shift) & 0xff) * a / 255; };
      // Packs the pixel as A, R, G, B from the high byte down; the shifts 8, 13 and 3 take three
      // different slices of r.
      row[x] = (a << 24) | (channel(8) << 16) | (channel(13) << 8) | channel(3);
    }
  }
}

// The path as the context gives it to Cairo, point for point.
void emit(cairo_t* cr, const CGPath& path) {
  // Starts from an empty path so the clip's elements never carry over into the fill's path.
  cairo_new_path(cr);
  for (const CGPathElement& e : path.elements()) {
    switch (e.type) {
      case CGPathElementType::MoveToPoint:
        cairo_move_to(cr, e.points[0].x, e.points[0].y);
        break;
      case CGPathElementType::AddLineToPoint:
        cairo_line_to(cr, e.points[0].x, e.points[0].y);
        break;
      case CGPathElementType::AddCurveToPoint:
        cairo_curve_to(cr, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y,
                       e.points[2].x, e.points[2].y);
        break;
      case CGPathElementType::CloseSubpath:
        cairo_close_path(cr);
        break;
      case CGPathElementType::AddQuadCurveToPoint:
        // Rectangles and ellipses never produce quadratic elements here; if one ever appears, the
        // test fails instead of drawing something different.
        ADD_FAILURE() << "no quadratic curves here";
        break;
    }
  }
}

enum class Clip { None, Boxes, Round };

// What is drawn, and where, apart from the source.
struct Scene {
  CGFloat scale = 1;          // the context's pixels a point (a y-down space of points)
  CGRect rect;                // filled, in points
  Clip clip = Clip::None;     // `clips`, in points, as boxes or as the ellipses in them
  std::vector<CGRect> clips;  //
  CGAffineTransform extra = CGAffineTransformIdentity;  // after the clip, before the fill
  bool opaqueTarget = false;                            // pixels without alpha, as the screen's
  CGFloat alpha = 1;                                    // the state's
  CGBlendMode blend = CGBlendMode::Normal;
};

// Only the modes the cases use are mapped. Everything else, Normal included, becomes OVER.
cairo_operator_t operatorOf(CGBlendMode mode) {
  switch (mode) {
    case CGBlendMode::Copy:
      return CAIRO_OPERATOR_SOURCE;
    case CGBlendMode::Multiply:
      return CAIRO_OPERATOR_MULTIPLY;
    case CGBlendMode::SourceIn:
      return CAIRO_OPERATOR_IN;
    case CGBlendMode::Clear:
      return CAIRO_OPERATOR_CLEAR;
    default:
      return CAIRO_OPERATOR_OVER;
  }
}

// A context of the scene's kind over pixels of every alpha, its clip, transformation, alpha and
// blend mode set.
std::shared_ptr<CGBitmapContext> contextOf(const Scene& s) {
  // No data is passed, so the context allocates its own pixels. The stride is read back from the
  // context afterwards instead of being assumed.
  auto ctx =
      CGBitmapContext::create(nullptr, kWidth, kHeight, 8, 0, CGColorSpace::createDeviceRGB(),
                              s.opaqueTarget ? kWithoutAlpha : kWithAlpha);
  if (!ctx) return nullptr;
  // Seed 99 is used for every scene, so each case starts from the same destination pixels, with
  // alpha or without.
  scribble(ctx->data(), kWidth, kHeight, ctx->bytesPerRow(), 99, !s.opaqueTarget);
  ctx->setBaseCTM(CGAffineTransformMake(s.scale, 0, 0, -s.scale, 0, kHeight));
  if (s.clip == Clip::Boxes) ctx->clipToRects(s.clips);
  if (s.clip == Clip::Round) {
    ctx->beginPath();
    for (const CGRect& r : s.clips) ctx->addEllipseInRect(r);
    ctx->clip();
  }
  ctx->concatCTM(s.extra);
  // The state's alpha and blend mode are set last, after the clip and transformations.
  ctx->setAlpha(s.alpha);
  ctx->setBlendMode(s.blend);
  return ctx;
}

// Fills the scene's rectangle through the context, with `source` set on it, and through Cairo
// alone on a copy of the same pixels, with `cairoSource` setting the source there (after the
// user transformation); every byte must agree.
void expectCairosPixels(const std::string& name, const Scene& s,
                        const std::function<void(CGContext&)>& source,
                        const std::function<void(cairo_t*)>& cairoSource) {
  SCOPED_TRACE(name);
  auto ctx = contextOf(s);
  ASSERT_TRUE(ctx);
  const size_t stride = ctx->bytesPerRow();
  // The copy is taken before the source is set or the fill runs, so Cairo draws over exactly the
  // bytes the context started from.
  std::vector<uint8_t> expected(static_cast<uint8_t*>(ctx->data()),
                                static_cast<uint8_t*>(ctx->data()) + kHeight * stride);
  source(*ctx);
  ctx->fillRect(s.rect);
  ctx->flush();

  const CGAffineTransform base = CGAffineTransformMake(s.scale, 0, 0, -s.scale, 0, kHeight);
  // The same in Cairo's device space, from the same points.
  const CGAffineTransform flip = CGAffineTransformMake(1, 0, 0, -1, 0, kHeight);
  // Applies base, then flip: (x, y) → (s·x, kHeight − s·y) → (s·x, s·y). Cairo's device space is
  // therefore the points scaled, y down; at scale 2, the point (3, 4) lands on (6, 8).
  const CGAffineTransform atClip = CGAffineTransformConcat(base, flip);
  // Applies `extra` first. With kFlipped at scale 2, (x, y) → (x, 24 − y) → (2x, 48 − 2y), so
  // `inside` covers device rows 18 to 40.
  const CGAffineTransform atFill = CGAffineTransformConcat(s.extra, atClip);
  // Cairo draws directly into `expected`, using the context's stride and the format that matches
  // its bitmap info.
  cairo_surface_t* target = cairo_image_surface_create_for_data(
      expected.data(), s.opaqueTarget ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, int(kWidth),
      int(kHeight), int(stride));
  cairo_t* cr = cairo_create(target);
  // The clip path is emitted while Cairo's matrix is still the identity, so its points are device
  // pixels, exactly as atClip gives them.
  if (s.clip != Clip::None) {
    CGPath clip;
    for (const CGRect& r : s.clips) {
      if (s.clip == Clip::Boxes) clip.addRect(&atClip, r);
      if (s.clip == Clip::Round) clip.addEllipseInRect(&atClip, r);
    }
    emit(cr, clip);
    cairo_clip(cr);
  }
  CGPath filled;
  // The fill's path is likewise added in device pixels, already transformed by atFill.
  filled.addRect(&atFill, s.rect);
  emit(cr, filled);
  // The matrix is set only after the path exists, so it leaves the path where it is and only
  // places the source (a pattern's tiles) in the user space.
  cairo_matrix_t m;
  cairo_matrix_init(&m, atFill.a, atFill.b, atFill.c, atFill.d, atFill.tx, atFill.ty);
  cairo_set_matrix(cr, &m);
  cairo_set_operator(cr, operatorOf(s.blend));
  // cairoSource must both set the source and fill or paint, because the path is left for it.
  cairoSource(cr);
  cairo_destroy(cr);
  // Finishing flushes Cairo's drawing into `expected` before the surface is destroyed and the
  // bytes are read.
  cairo_surface_finish(target);
  cairo_surface_destroy(target);

  EXPECT_TRUE(samePixels(static_cast<const uint8_t*>(ctx->data()), expected, stride));
}

// Mirrors y about 12 points: y → 24 − y.
const CGAffineTransform kFlipped = CGAffineTransformMake(1, 0, 0, -1, 0, 24);
// A quarter turn: (x, y) → (40 − y, x).
const CGAffineTransform kTurned = CGAffineTransformMake(0, 1, -1, 0, 40, 0);
// Mirrors x: x → 50 − x.
const CGAffineTransform kMirrored = CGAffineTransformMake(-1, 0, 0, 1, 50, 0);
// 0.3 radians is not a multiple of a quarter turn, so edges no longer follow pixel rows.
const CGAffineTransform kRotated = CGAffineTransformMakeRotation(0.3);

TEST(CGFillOnPixelsTest, AColourGivesTheBytesCairoGives) {
  // Alphas at the extremes: 0, 0.002 and 0.999 sit next to the usual ones, where rounding most
  // often differs.
  const CGRGBA opaque{0.2, 0.6, 0.9, 1}, translucent{0.8, 0.3, 0.55, 0.43}, clear{1, 1, 1, 0},
      faint{0.3, 0.9, 0.1, 0.002}, nearlyOpaque{0.7, 0.1, 0.4, 0.999};
  const CGRect inside = CGRectMake(3, 4, 17, 11);
  struct Case {
    const char* name;
    CGRGBA color;
    Scene scene;
  };
  // Each scene is filled in the order of Scene's fields: scale, rect, clip kind, clip boxes,
  // extra, opaqueTarget, alpha, blend.
  const Case cases[] = {
      {"opaque", opaque, {1, inside}},
      {"translucent", translucent, {1, inside}},
      {"clear", clear, {1, inside}},
      {"faint", faint, {1, inside}},
      {"nearly opaque", nearlyOpaque, {1, inside}},
      {"at two pixels a point", translucent, {2, CGRectMake(1.5, 2, 20, 9.5)}},
      {"at three", translucent, {3, CGRectMake(1, 2.0 / 3, 13 + 1.0 / 3, 9)}},
      {"off whole pixels", translucent, {1, CGRectMake(3.5, 4.25, 17, 11)}},
      {"off whole pixels at two", opaque, {2, CGRectMake(1.25, 2, 20, 9)}},
      {"over the left and top edges", translucent, {1, CGRectMake(-7, -5, 30, 20)}},
      {"over every edge", opaque, {2, CGRectMake(-100, -80, 400, 300)}},
      {"wholly outside", translucent, {1, CGRectMake(70, 10, 10, 10)}},
      {"empty", translucent, {1, CGRectMake(5, 5, 0, 10)}},
      {"far out", opaque, {1, CGRectMake(-1e7, -1e7, 2e7, 2e7)}},
      {"clipped to a box", translucent, {1, inside, Clip::Boxes, {CGRectMake(6, 2, 9, 30)}}},
      {"clipped to two boxes",
       translucent,
       {2, inside, Clip::Boxes, {CGRectMake(2, 3, 8, 5), CGRectMake(9, 7, 10, 8)}}},
      {"clipped to boxes within, the rectangle off whole pixels",
       opaque,
       {2,
        CGRectMake(0.3, 0.3, 30.1, 20.2),
        Clip::Boxes,
        {CGRectMake(4, 3, 8, 5), CGRectMake(9, 12, 10, 5)}}},
      {"clipped to a box the rectangle cuts off whole pixels",
       translucent,
       {1, CGRectMake(3.5, 4, 17, 11), Clip::Boxes, {CGRectMake(2, 2, 30, 30)}}},
      {"clipped off whole pixels",
       translucent,
       {1, inside, Clip::Boxes, {CGRectMake(6.5, 2.25, 9, 30)}}},
      {"clipped to a box at a third", opaque, {3, inside, Clip::Boxes, {CGRectMake(5, 5, 7.5, 6)}}},
      {"clipped out", translucent, {1, inside, Clip::Boxes, {CGRectMake(40, 40, 5, 5)}}},
      {"clipped round", translucent, {2, inside, Clip::Round, {CGRectMake(4, 3, 14, 12)}}},
      {"clipped round, the rectangle around it",
       opaque,
       {1, CGRectMake(0, 0, 64, 48), Clip::Round, {CGRectMake(4, 3, 30, 22)}}},
      {"flipped", translucent, {2, inside, Clip::None, {}, kFlipped}},
      {"turned a quarter",
       translucent,
       {2, inside, Clip::Boxes, {CGRectMake(3, 2, 20, 15)}, kTurned}},
      {"mirrored", opaque, {1, inside, Clip::None, {}, kMirrored}},
      {"rotated", translucent, {1, inside, Clip::None, {}, kRotated}},
      {"on pixels without alpha", translucent, {2, inside, Clip::None, {}, {}, true}},
      {"opaque on pixels without alpha", opaque, {1, inside, Clip::None, {}, {}, true}},
      {"on pixels without alpha, clipped",
       translucent,
       {1, inside, Clip::Boxes, {CGRectMake(6, 2, 9, 30)}, {}, true}},
      {"half transparent", opaque, {1, inside, Clip::None, {}, {}, false, 0.5}},
      {"half transparent and translucent",
       translucent,
       {2, inside, Clip::None, {}, {}, false, 0.5}},
      {"copied", opaque, {1, inside, Clip::None, {}, {}, false, 1, CGBlendMode::Copy}},
      {"copied translucent",
       translucent,
       {1, inside, Clip::None, {}, {}, false, 1, CGBlendMode::Copy}},
      {"copied, clipped",
       opaque,
       {2, inside, Clip::Boxes, {CGRectMake(6, 2, 9, 30)}, {}, true, 1, CGBlendMode::Copy}},
      {"multiplied", translucent, {1, inside, Clip::None, {}, {}, false, 1, CGBlendMode::Multiply}},
      {"source in, clipped",
       translucent,
       {1, inside, Clip::Boxes, {CGRectMake(6, 2, 9, 30)}, {}, false, 1, CGBlendMode::SourceIn}},
      {"cleared", opaque, {1, inside, Clip::None, {}, {}, false, 1, CGBlendMode::Clear}},
  };
  // The whole table runs once for each set of row routines that onEachRowRoutines provides.
  onEachRowRoutines([&] {
    for (const Case& c : cases) {
      expectCairosPixels(
          c.name, c.scene,
          [&](CGContext& ctx) { ctx.setRGBFillColor(c.color.r, c.color.g, c.color.b, c.color.a); },
          [&](cairo_t* cr) {
            // Cairo has no separate alpha for the state, so it is folded into the colour's alpha.
            // For example, translucent at half alpha gives 0.43 × 0.5 = 0.215.
            cairo_set_source_rgba(cr, c.color.r, c.color.g, c.color.b, c.color.a * c.scene.alpha);
            cairo_fill(cr);
          });
    }
  });
}

// A few colours of each kind over every kind of pixel: a change of rounding shows.
TEST(CGFillOnPixelsTest, EveryLevelOfAColourGivesTheBytesCairoGives) {
  onEachRowRoutines([] {
    // The 41 levels step v by 0.025. The blue and alpha values wrap with fmod, so they sweep their
    // range several times; level 40 gives alpha fmod(3.35, 1) = 0.35.
    for (int level = 0; level <= 40; ++level) {
      const double v = level / 40.0;
      const CGRGBA color{v, 1 - v, std::fmod(v * 7, 1), std::fmod(0.05 + v * 3.3, 1)};
      for (bool opaqueTarget : {false, true}) {
        // A rectangle on whole pixels covering most of the context, so every kind of destination
        // pixel from scribble lies under it.
        Scene scene{1, CGRectMake(2, 3, 59, 40)};
        scene.opaqueTarget = opaqueTarget;
        expectCairosPixels(
            "level " + std::to_string(level) + (opaqueTarget ? " without alpha" : ""), scene,
            [&](CGContext& ctx) { ctx.setRGBFillColor(color.r, color.g, color.b, color.a); },
            [&](cairo_t* cr) {
              cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
              cairo_fill(cr);
            });
      }
    }
  });
}

enum class Tile { Translucent, Opaque, WithoutAlpha };

// A small picture of the kind; its pixels are premultiplied.
CGImageRef patternTile(Tile kind, size_t w, size_t h) {
  auto tile = CGBitmapContext::create(nullptr, w, h, 8, 0, CGColorSpace::createDeviceRGB(),
                                      kind == Tile::WithoutAlpha ? kWithoutAlpha : kWithAlpha);
  // Only Translucent tiles get scribble's alpha pattern. The other two kinds start with an
  // arbitrary top byte.
  scribble(tile->data(), w, h, tile->bytesPerRow(), 7, kind == Tile::Translucent);
  // Forcing alpha to 255 keeps any channel values valid premultiplied pixels.
  if (kind == Tile::Opaque) {
    for (size_t y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(tile->data()) +
                                              y * tile->bytesPerRow());
      for (size_t x = 0; x < w; ++x) row[x] |= 0xff000000u;
    }
  }
  return tile->createImage();
}

TEST(CGFillOnPixelsTest, APatternOfTilesGivesTheBytesCairoGives) {
  const CGRect inside = CGRectMake(3, 4, 17, 11);
  struct Case {
    const char* name;
    Tile tile;
    size_t tw, th;
    // The tile's pixels per point. Together with the scene's scale, it sets how many device pixels
    // each tile pixel covers.
    CGFloat tileScale;  // the tiles' pixels a point
    Scene scene;
    CGFloat patternAlpha = 1;
  };
  const Case cases[] = {
      {"translucent tiles", Tile::Translucent, 5, 3, 1, {1, inside}},
      {"opaque tiles", Tile::Opaque, 5, 3, 1, {1, inside}},
      {"tiles without alpha", Tile::WithoutAlpha, 7, 4, 1, {1, inside}},
      {"wide tiles", Tile::Translucent, 300, 9, 1, {1, CGRectMake(-3, 2, 60, 30)}},
      {"at two pixels a point", Tile::Translucent, 6, 4, 2, {2, CGRectMake(1.5, 2, 20, 9.5)}},
      {"blown up twice", Tile::Translucent, 5, 3, 1, {2, CGRectMake(1.5, 2, 20, 9.5)}},
      {"opaque, blown up three times", Tile::Opaque, 5, 3, 1, {3, CGRectMake(1, 2, 15, 9)}},
      {"off whole pixels", Tile::Translucent, 5, 3, 1, {1, CGRectMake(3.5, 4.25, 17, 11)}},
      {"over every edge", Tile::Opaque, 5, 3, 1, {2, CGRectMake(-10, -8, 60, 40)}},
      {"clipped to two boxes",
       Tile::Translucent,
       5,
       3,
       1,
       {2, inside, Clip::Boxes, {CGRectMake(2, 3, 8, 5), CGRectMake(9, 7, 10, 8)}}},
      {"clipped off whole pixels",
       Tile::Opaque,
       5,
       3,
       1,
       {1, inside, Clip::Boxes, {CGRectMake(6.5, 2.25, 9, 30)}}},
      {"clipped round",
       Tile::Translucent,
       5,
       3,
       1,
       {2, inside, Clip::Round, {CGRectMake(4, 3, 14, 12)}}},
      {"flipped", Tile::Translucent, 5, 3, 1, {2, inside, Clip::None, {}, kFlipped}},
      {"opaque, flipped", Tile::Opaque, 5, 3, 1, {2, inside, Clip::None, {}, kFlipped}},
      {"wide tiles, flipped",
       Tile::Translucent,
       300,
       9,
       1,
       {1, CGRectMake(-3, 2, 60, 30), Clip::None, {}, CGAffineTransformMake(1, 0, 0, -1, 0, 40)}},
      {"turned a quarter", Tile::Opaque, 5, 3, 1, {1, inside, Clip::None, {}, kTurned}},
      {"mirrored", Tile::Translucent, 5, 3, 1, {1, inside, Clip::None, {}, kMirrored}},
      {"shifted by half a device pixel",
       Tile::Translucent,
       5,
       3,
       1,
       {2, inside, Clip::None, {}, CGAffineTransformMakeTranslation(0.25, 0)}},
      {"translucent tiles on pixels without alpha",
       Tile::Translucent,
       5,
       3,
       1,
       {2, inside, Clip::None, {}, {}, true}},
      {"opaque tiles on pixels without alpha",
       Tile::Opaque,
       5,
       3,
       1,
       {1, inside, Clip::Boxes, {CGRectMake(6, 2, 9, 30)}, {}, true}},
      {"tiles without alpha on pixels without alpha",
       Tile::WithoutAlpha,
       7,
       4,
       1,
       {1, inside, Clip::None, {}, {}, true}},
      {"half transparent", Tile::Translucent, 5, 3, 1, {1, inside, Clip::None, {}, {}, false, 0.5}},
      {"a half transparent pattern", Tile::Opaque, 5, 3, 1, {1, inside}, 0.5},
      {"multiplied",
       Tile::Translucent,
       5,
       3,
       1,
       {1, inside, Clip::None, {}, {}, false, 1, CGBlendMode::Multiply}},
  };
  onEachRowRoutines([&] {
    for (const Case& c : cases) {
      const CGImageRef tile = patternTile(c.tile, c.tw, c.th);
      const CGColorRef pattern = CGColor::createPattern(tile, c.tileScale, c.patternAlpha);
      // Each of the tile's pixels over whole device pixels: no filter changes them.
      const double times = c.scene.scale / c.tileScale;
      expectCairosPixels(
          c.name, c.scene, [&](CGContext& ctx) { ctx.setFillColorWithColor(pattern); },
          [&](cairo_t* cr) {
            cairo_save(cr);
            cairo_clip(cr);
            cairo_pattern_t* p = cairo_pattern_create_for_surface(tile->surface());
            cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
            // NEAREST is used only for a whole magnification with no turn or shear and a nonzero
            // scale in `extra`. For example, "shifted by half a device pixel" gives times 2, b = c
            // = 0 and a·d = 1, so it uses NEAREST. Everything else uses GOOD.
            cairo_pattern_set_filter(p, times == std::round(times) && c.scene.extra.b == 0 &&
                                                c.scene.extra.c == 0 &&
                                                c.scene.extra.a * c.scene.extra.d != 0
                                            ? CAIRO_FILTER_NEAREST
                                            : CAIRO_FILTER_GOOD);
            cairo_matrix_t m;
            // Cairo's pattern matrix maps user space to pattern space, so one point spans
            // tileScale tile pixels.
            cairo_matrix_init_scale(&m, c.tileScale, c.tileScale);
            cairo_pattern_set_matrix(p, &m);
            cairo_set_source(cr, p);
            // For example, "a half transparent pattern" paints at 0.5 × 1 and "half transparent"
            // at 1 × 0.5.
            cairo_paint_with_alpha(cr, c.patternAlpha * c.scene.alpha);
            cairo_pattern_destroy(p);
            cairo_restore(cr);
          });
    }
  });
}

// Where nothing but the clip's boxes cuts it, a rectangle of one colour or of tiles at their
// size is laid on by the row routines, on exactly its pixels within the clip; anything else
// (a fraction of a pixel, a turn, a round clip, a translucent pattern, another blend mode) is
// left to Cairo, no row routine called.
TEST(CGFillOnPixelsTest, ARectangleOnWholePixelsIsLaidOnByTheRowRoutines) {
  struct Box {
    // Device pixels, y down, the same space as atClip in expectCairosPixels.
    int x, y, width, height;  // device pixels, y down
  };
  struct Case {
    const char* name;
    std::function<void(CGContext&)> source;
    Scene scene;
    // Deduplicated in order of first call. An empty list means Cairo did the whole fill.
    std::vector<std::string> routines;  // those called, in order of first call; none: Cairo's
    std::vector<Box> laid;              // the pixels they wrote
  };
  const CGRect inside = CGRectMake(3, 4, 17, 11);
  auto colour = [](CGFloat r, CGFloat g, CGFloat b, CGFloat a) {
    return [=](CGContext& ctx) { ctx.setRGBFillColor(r, g, b, a); };
  };
  // Each call makes a new 5×3 pattern at one tile pixel a point with full alpha.
  auto tiles = [](Tile kind) {
    const CGColorRef pattern = CGColor::createPattern(patternTile(kind, 5, 3), 1, 1);
    return [=](CGContext& ctx) { ctx.setFillColorWithColor(pattern); };
  };
  auto opaque = colour(0.2, 0.6, 0.9, 1), translucent = colour(0.8, 0.3, 0.55, 0.43);
  // Expected boxes come from the clip intersected with the rectangle at scale. In "clipped to two
  // boxes", `inside` covers x 6 to 40 and y 8 to 30, and the box (2, 3, 8, 5) covers x 4 to 20 and
  // y 6 to 16. That leaves {6, 8, 14, 8}.
  const Case cases[] = {
      {"an opaque colour", opaque, {1, inside}, {"opaque"}, {{3, 4, 17, 11}}},
      {"a translucent colour at two pixels a point",
       translucent,
       {2, CGRectMake(1.5, 2, 20, 9.5)},
       {"overColor"},
       {{3, 4, 40, 19}}},
      {"a translucent colour clipped to two boxes",
       translucent,
       {2, inside, Clip::Boxes, {CGRectMake(2, 3, 8, 5), CGRectMake(9, 7, 10, 8)}},
       {"overColor"},
       {{6, 8, 14, 8}, {18, 14, 20, 16}}},
      {"an opaque colour copied on pixels without alpha",
       opaque,
       {1, inside, Clip::None, {}, {}, true, 1, CGBlendMode::Copy},
       {"opaque"},
       {{3, 4, 17, 11}}},
      {"opaque tiles", tiles(Tile::Opaque), {1, inside}, {"opaque"}, {{3, 4, 17, 11}}},
      {"translucent tiles, flipped",
       tiles(Tile::Translucent),
       {2, inside, Clip::None, {}, kFlipped},
       {"over"},
       {{6, 18, 34, 22}}},
      {"a colour off whole pixels", translucent, {1, CGRectMake(3.5, 4.25, 17, 11)}, {}, {}},
      {"a colour turned", translucent, {1, inside, Clip::None, {}, kRotated}, {}, {}},
      {"a colour clipped round",
       opaque,
       {1, inside, Clip::Round, {CGRectMake(4, 3, 14, 12)}},
       {},
       {}},
      {"a colour multiplied",
       translucent,
       {1, inside, Clip::None, {}, {}, false, 1, CGBlendMode::Multiply},
       {},
       {}},
      {"half transparent tiles",
       tiles(Tile::Opaque),
       {1, inside, Clip::None, {}, {}, false, 0.5},
       {},
       {}},
  };
  // This test does not use onEachRowRoutines; it installs the watching set itself for each case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto ctx = contextOf(c.scene);
    ASSERT_TRUE(ctx);
    // The source is set before the record is cleared, so only fillRect's calls are counted.
    c.source(*ctx);
    WatchingRowRoutines::calls().clear();
    {
      // The fill is the only call made while `watching` is alive.
      UsingRowRoutines watching(WatchingRowRoutines::routines());
      ctx->fillRect(c.scene.rect);
    }
    // Keeps each routine's name once, in the order of its first call, to compare with the case's
    // list.
    std::vector<std::string> routines;
    for (const RowRoutineCall& call : WatchingRowRoutines::calls())
      if (std::find(routines.begin(), routines.end(), call.routine) == routines.end())
        routines.push_back(call.routine);
    EXPECT_EQ(routines, c.routines);
    // The expected mask: true for every device pixel inside one of the case's boxes. Boxes are
    // assumed to lie within the context.
    std::vector<bool> laid(kWidth * kHeight);
    for (const Box& b : c.laid)
      for (int y = b.y; y < b.y + b.height; ++y)
        for (int x = b.x; x < b.x + b.width; ++x) laid[size_t(y) * kWidth + size_t(x)] = true;
    // The written pixels must match the mask exactly, so a routine that writes outside the clip,
    // or misses a pixel inside it, fails.
    EXPECT_TRUE(pixelsWritten(WatchingRowRoutines::calls(), ctx->data(), ctx->bytesPerRow(), kWidth,
                              kHeight) == laid);
  }
}

}  // namespace
