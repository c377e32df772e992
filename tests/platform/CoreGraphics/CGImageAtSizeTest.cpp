// Pictures drawn at their size on whole pixels are laid on row by row: every pixel is what
// Cairo's compositor gives, over any destination, within any clip, partly outside the context,
// on each set of row routines.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CoreGraphics/CGBitmapContext.h"
#include "CoreGraphics/CGContext.h"
#include "SamePixels.h"
#include "support/RowRoutines.h"

namespace {

constexpr CGBitmapInfo kNative = kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little;
constexpr CGBitmapInfo kNativeWithoutAlpha =
    kCGImageAlphaNoneSkipFirst | kCGBitmapByteOrder32Little;

// Premultiplied pixels of every alpha from a small generator; clear and opaque runs (eight and
// more alike, as pictures have them) among single ones.
uint32_t next(uint32_t& seed) {
  seed = seed * 1664525u + 1013904223u;
  return seed >> 8;
}

uint32_t premultiplied(uint32_t& seed, int x) {
  const uint32_t r = next(seed);
  const uint32_t a = x % 29 < 8 ? 0 : x % 29 < 16 ? 255 : r & 0xff;
  auto channel = [&](int shift) { return ((r >> shift) & 0xff) * a / 255; };
  return (a << 24) | (channel(8) << 16) | (channel(13) << 8) | channel(3);
}

void fillPattern(void* data, size_t w, size_t h, size_t stride, uint32_t seed) {
  for (size_t y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(data) + y * stride);
    for (size_t x = 0; x < w; ++x) row[x] = premultiplied(seed, int(x + y * 7));
  }
}

struct Case {
  const char* name;
  int iw, ih;                     // the picture's pixels
  CGFloat scale;                  // the context's pixels a point
  int px, py;                     // where its top left lands, in device pixels
  std::vector<CGRect> clip = {};  // in points
  CGFloat alpha = 1;
  bool opaqueContext = false;  // pixels without alpha, as the screen's
};

const Case kCases[] = {
    {"inside", 37, 23, 1, 5, 6},
    {"at two pixels a point", 38, 24, 2, 10, 12},
    {"at three", 39, 24, 3, 9, 12},
    {"over the left and top edges", 37, 23, 1, -7, -5},
    {"over the right and bottom edges", 37, 23, 1, 50, 40},
    {"narrower than eight", 5, 9, 1, 3, 3},
    {"clipped to a box", 37, 23, 1, 5, 6, {CGRectMake(10, 8, 20, 11)}},
    {"clipped to a box past the context's edges", 37, 23, 1, 40, 30, {CGRectMake(30, 4, 60, 60)}},
    {"clipped to a box wider than the picture", 37, 23, 2, -9, 3, {CGRectMake(-4, 2, 40, 9)}},
    {"clipped to two boxes", 37, 23, 2, 4, 6, {CGRectMake(3, 3, 8, 5), CGRectMake(9, 7, 10, 8)}},
    {"clipped off whole pixels", 37, 23, 1, 5, 6, {CGRectMake(10.5, 8.25, 20, 11)}},
    {"clipped out", 37, 23, 1, 5, 6, {CGRectMake(50, 50, 4, 4)}},
    {"half transparent", 37, 23, 1, 5, 6, {}, 0.5},
    {"on pixels without alpha", 37, 23, 2, 5, 6, {}, 1, true},
    {"on pixels without alpha, clipped", 37, 23, 2, -5, 6, {CGRectMake(2, 3, 20, 11)}, 1, true},
};

constexpr size_t kContextWidth = 64, kContextHeight = 48;

// The case's picture drawn through a context over pixels of every alpha.
std::shared_ptr<CGBitmapContext> drawn(const Case& c) {
  auto picture = CGBitmapContext::create(nullptr, size_t(c.iw), size_t(c.ih), 8, 0,
                                         CGColorSpace::createDeviceRGB(), kNative);
  fillPattern(picture->data(), size_t(c.iw), size_t(c.ih), picture->bytesPerRow(), 7);
  const CGImageRef image = picture->createImage();
  auto ctx = CGBitmapContext::create(nullptr, kContextWidth, kContextHeight, 8, 0,
                                     CGColorSpace::createDeviceRGB(),
                                     c.opaqueContext ? kNativeWithoutAlpha : kNative);
  fillPattern(ctx->data(), kContextWidth, kContextHeight, ctx->bytesPerRow(), 99);
  ctx->setBaseCTM(CGAffineTransformMake(c.scale, 0, 0, -c.scale, 0, CGFloat(kContextHeight)));
  if (!c.clip.empty()) ctx->clipToRects(c.clip);
  ctx->setAlpha(c.alpha);
  // Upright in the y-down space, as layers draw their pictures.
  const CGFloat pw = c.iw / c.scale, ph = c.ih / c.scale;
  ctx->translateCTM(c.px / c.scale, c.py / c.scale + ph);
  ctx->scaleCTM(1, -1);
  ctx->drawImage(CGRectMake(0, 0, pw, ph), image);
  ctx->flush();
  return ctx;
}

TEST(CGImageAtSizeTest, APictureAtItsSizeGivesThePixelsCairoGives) {
  onEachRowRoutines([] {
    for (const Case& c : kCases) {
      SCOPED_TRACE(c.name);
      auto ctx = drawn(c);
      // The same picture through Cairo alone, over the same pixels.
      auto picture = CGBitmapContext::create(nullptr, size_t(c.iw), size_t(c.ih), 8, 0,
                                             CGColorSpace::createDeviceRGB(), kNative);
      fillPattern(picture->data(), size_t(c.iw), size_t(c.ih), picture->bytesPerRow(), 7);
      std::vector<uint8_t> expected(kContextHeight * ctx->bytesPerRow());
      fillPattern(expected.data(), kContextWidth, kContextHeight, ctx->bytesPerRow(), 99);
      cairo_surface_t* target = cairo_image_surface_create_for_data(
          expected.data(), c.opaqueContext ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32,
          int(kContextWidth), int(kContextHeight), int(ctx->bytesPerRow()));
      cairo_t* cr = cairo_create(target);
      for (const CGRect& r : c.clip)
        cairo_rectangle(cr, r.origin.x * c.scale, r.origin.y * c.scale, r.size.width * c.scale,
                        r.size.height * c.scale);
      if (!c.clip.empty()) cairo_clip(cr);
      const CGImageRef image = picture->createImage();
      cairo_set_source_surface(cr, image->surface(), c.px, c.py);
      cairo_paint_with_alpha(cr, c.alpha);
      cairo_destroy(cr);
      cairo_surface_finish(target);
      cairo_surface_destroy(target);

      EXPECT_TRUE(
          samePixels(static_cast<const uint8_t*>(ctx->data()), expected, ctx->bytesPerRow()));
    }
  });
}

// Opaque, within a clip of boxes on whole pixels, a picture at its size is laid on by the row
// routines, on exactly its pixels within the clip and the context; half transparent, or cut by
// a clip through pixels, it is left to Cairo.
TEST(CGImageAtSizeTest, APictureAtItsSizeIsLaidOnByTheRowRoutines) {
  struct Laid {
    const char* name;
    CGRect box;  // device pixels, y down; null: none laid on
  };
  const Laid expected[] = {
      {"inside", CGRectMake(5, 6, 37, 23)},
      {"over the left and top edges", CGRectMake(0, 0, 30, 18)},
      {"clipped to a box", CGRectMake(10, 8, 20, 11)},
      {"on pixels without alpha", CGRectMake(5, 6, 37, 23)},
      {"clipped off whole pixels", CGRectNull},
      {"half transparent", CGRectNull},
  };
  for (const Laid& laid : expected) {
    SCOPED_TRACE(laid.name);
    const Case& c = *std::find_if(std::begin(kCases), std::end(kCases),
                                  [&](const Case& k) { return std::string(k.name) == laid.name; });
    WatchingRowRoutines::calls().clear();
    std::shared_ptr<CGBitmapContext> ctx;
    {
      UsingRowRoutines watching(WatchingRowRoutines::routines());
      ctx = drawn(c);
    }
    std::vector<bool> pixels(kContextWidth * kContextHeight);
    for (size_t y = 0; y < kContextHeight; ++y)
      for (size_t x = 0; x < kContextWidth; ++x)
        pixels[y * kContextWidth + x] =
            CGRectContainsPoint(laid.box, CGPointMake(x + 0.5, y + 0.5));
    for (const RowRoutineCall& call : WatchingRowRoutines::calls()) EXPECT_EQ(call.routine, "over");
    EXPECT_TRUE(pixelsWritten(WatchingRowRoutines::calls(), ctx->data(), ctx->bytesPerRow(),
                              kContextWidth, kContextHeight) == pixels);
  }
}

}  // namespace
