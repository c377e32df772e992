// Stretched (nine-part) pictures: drawn piece by piece at their cost, they give every pixel the
// filtered drawing of each piece gives, whatever the caps, size, scale, alpha and clip.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "CoreGraphics/CGBitmapContext.h"
#include "QuartzCore/CALayer.h"
#include "support/MainLoop.h"

namespace {

class StretchedImageTest : public ::testing::Test {
 protected:
  void SetUp() override { MainLoop::install(); }
};

enum class Kind {
  Translucent,  // caps of every alpha, middles alike along their stretch (as pictures are)
  Opaque,       // the same, every pixel opaque
  Mixed,        // middles of differing pixels: filtered across them
  NoAlpha,      // a picture without an alpha channel
};

// An iw × ih picture with caps of l, t, r, b pixels.
CGImageRef picture(Kind kind, int iw, int ih, int l, int t, int r, int b) {
  const bool noAlpha = kind == Kind::NoAlpha;
  auto c = CGBitmapContext::create(
      nullptr, size_t(iw), size_t(ih), 8, 0, CGColorSpace::createDeviceRGB(),
      (noAlpha ? kCGImageAlphaNoneSkipLast : kCGImageAlphaPremultipliedLast) |
          kCGBitmapByteOrder32Big);
  auto* data = static_cast<uint8_t*>(c->data());
  for (int y = 0; y < ih; ++y) {
    for (int x = 0; x < iw; ++x) {
      int px = x, py = y;
      if (kind != Kind::Mixed) {
        // The middle repeats its first column and row.
        if (x >= l && x < iw - r) px = l;
        if (y >= t && y < ih - b) py = t;
      }
      const unsigned h = unsigned(px * 73 + py * 151 + px * py * 7);
      const int a = kind == Kind::Translucent || kind == Kind::Mixed ? int(h % 256) : 255;
      uint8_t* p = data + size_t(y) * c->bytesPerRow() + size_t(x) * 4;
      p[0] = uint8_t((h >> 3) % 256 * a / 255);
      p[1] = uint8_t((h >> 5) % 256 * a / 255);
      p[2] = uint8_t((h * 11) % 256 * a / 255);
      p[3] = uint8_t(a);
    }
  }
  return c->createImage();
}

struct Case {
  Kind kind;
  int iw, ih, l, t, r, b;  // the picture and its caps in pixels
  CGFloat pictureScale;    // its pixels a point
  CGFloat screenScale;     // the context's pixels a point
  CGRect rect;             // where it is drawn, in points
  CGFloat alpha = 1;
  std::optional<CGRect> clip = std::nullopt;
};

std::string describe(const Case& c) {
  char s[200];
  std::snprintf(s, sizeof s, "kind %d, %dx%d caps %d,%d,%d,%d at %gx on %gx into %g,%g %gx%g",
                int(c.kind), c.iw, c.ih, c.l, c.t, c.r, c.b, c.pictureScale, c.screenScale,
                c.rect.origin.x, c.rect.origin.y, c.rect.size.width, c.rect.size.height);
  return s;
}

// A y-down RGBA context of 60 × 40 points at `scale`, cleared to a half-transparent grey.
std::shared_ptr<CGBitmapContext> scaledCanvas(CGFloat scale) {
  const size_t w = size_t(60 * scale), h = size_t(40 * scale);
  auto c = CGBitmapContext::create(nullptr, w, h, 8, 0, CGColorSpace::createDeviceRGB(),
                                   kCGImageAlphaPremultipliedLast | kCGBitmapByteOrder32Big);
  auto* data = static_cast<uint8_t*>(c->data());
  for (size_t i = 0; i < h * c->bytesPerRow(); i += 4) {
    data[i] = data[i + 1] = data[i + 2] = 60;
    data[i + 3] = 128;
  }
  c->setBaseCTM(CGAffineTransformMake(scale, 0, 0, -scale, 0, CGFloat(h)));
  return c;
}

void prepare(const std::shared_ptr<CGBitmapContext>& ctx, const Case& c) {
  if (c.clip) ctx->clipToRect(*c.clip);
  ctx->setAlpha(c.alpha);
}

// What each piece filtered gives: the picture's caps at their size in points, shrunk together
// where they do not fit, the middle stretched, every piece sampled through the filter.
void drawFiltered(const std::shared_ptr<CGBitmapContext>& ctx, const CGImageRef& image,
                  const Case& c) {
  const double sx[4] = {0, double(c.l), double(c.iw - c.r), double(c.iw)};
  const double sy[4] = {0, double(c.t), double(c.ih - c.b), double(c.ih)};
  double dx[4], dy[4];
  auto edges = [&](const double s[4], double d0, double len, double out[4]) {
    double a = (s[1] - s[0]) / c.pictureScale, b = (s[3] - s[2]) / c.pictureScale;
    if (s[2] - s[1] <= 0 && a + b > 0) {
      a = len * a / (a + b);
      b = len - a;
    } else if (a + b > len) {
      const double k = len / (a + b);
      a *= k;
      b *= k;
    }
    out[0] = d0;
    out[1] = d0 + a;
    out[2] = d0 + len - b;
    out[3] = d0 + len;
  };
  edges(sx, c.rect.origin.x, c.rect.size.width, dx);
  edges(sy, c.rect.origin.y, c.rect.size.height, dy);
  cairo_t* cr = ctx->beginCairoDrawing(c.rect);
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      const double sw = sx[col + 1] - sx[col], sh = sy[row + 1] - sy[row];
      const double dw = dx[col + 1] - dx[col], dh = dy[row + 1] - dy[row];
      if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) continue;
      cairo_surface_t* piece =
          cairo_surface_create_for_rectangle(image->surface(), sx[col], sy[row], sw, sh);
      cairo_pattern_t* p = cairo_pattern_create_for_surface(piece);
      cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
      cairo_pattern_set_filter(p, CAIRO_FILTER_GOOD);
      cairo_matrix_t m;
      cairo_matrix_init_scale(&m, sw / dw, sh / dh);
      cairo_matrix_translate(&m, -dx[col], -dy[row]);
      cairo_pattern_set_matrix(p, &m);
      cairo_save(cr);
      cairo_rectangle(cr, dx[col], dy[row], dw, dh);
      cairo_clip(cr);
      cairo_set_source(cr, p);
      cairo_paint_with_alpha(cr, ctx->alpha());
      cairo_restore(cr);
      cairo_pattern_destroy(p);
      cairo_surface_destroy(piece);
    }
  }
  ctx->endCairoDrawing();
}

TEST_F(StretchedImageTest, EveryPixelIsWhatFilteringEachPieceGives) {
  const std::vector<Case> cases = {
      // A picture of two pixels a point on a screen of two: caps laid on, middles stretched.
      {Kind::Translucent, 26, 14, 12, 6, 12, 6, 2, 2, CGRectMake(3, 4, 29, 13.2)},
      {Kind::Translucent, 26, 14, 12, 6, 12, 6, 2, 2, CGRectMake(2.5, 1.5, 40, 20)},
      {Kind::Translucent, 26, 14, 12, 6, 12, 6, 2, 2, CGRectMake(3.25, 4.75, 31.3, 17.1)},
      {Kind::Translucent, 26, 14, 12, 6, 12, 6, 2, 2, CGRectMake(3, 4, 13, 7)},     // its size
      {Kind::Translucent, 26, 14, 12, 6, 12, 6, 2, 2, CGRectMake(3, 4, 9, 5)},      // caps shrink
      {Kind::Translucent, 26, 14, 12, 6, 12, 6, 2, 2, CGRectMake(-5, -3, 30, 20)},  // outside
      {Kind::Translucent, 26, 14, 12, 6, 12, 6, 2, 2, CGRectMake(45, 30, 30, 20)},
      {Kind::Translucent, 26, 14, 12, 6, 12, 6, 2, 2, CGRectMake(3, 4, 40, 20), 0.5},
      {Kind::Translucent, 26, 14, 12, 6, 12, 6, 2, 2, CGRectMake(3, 4, 40, 20), 1,
       CGRectMake(10.5, 6.25, 20, 11)},
      {Kind::Translucent, 26, 14, 12, 6, 12, 6, 2, 2, CGRectMake(3, 4, 40, 20), 0.7,
       CGRectMake(0, 0, 20, 11)},
      // One pixel a point, three, and a picture of another scale than the screen's.
      {Kind::Translucent, 9, 7, 4, 3, 4, 3, 1, 1, CGRectMake(1, 2, 50, 30)},
      {Kind::Translucent, 9, 7, 4, 3, 4, 3, 1, 1, CGRectMake(1.5, 2.3, 50.2, 30.7)},
      {Kind::Translucent, 37, 22, 18, 9, 18, 12, 3, 3, CGRectMake(2, 2, 40, 30)},
      {Kind::Translucent, 37, 22, 18, 9, 18, 12, 3, 3, CGRectMake(2.1, 2.6, 40.4, 30.2)},
      {Kind::Translucent, 37, 22, 18, 9, 18, 12, 3, 3, CGRectMake(2, 2, 12.3, 7.3)},
      {Kind::Translucent, 26, 14, 12, 6, 12, 6, 2, 3, CGRectMake(3, 4, 29, 13)},
      {Kind::Translucent, 9, 7, 4, 3, 4, 3, 1, 2, CGRectMake(3, 4, 29, 13)},
      {Kind::Translucent, 26, 14, 12, 6, 12, 6, 2, 1, CGRectMake(3, 4, 29, 13)},
      // Stretched one way only, or with no middle at all.
      {Kind::Translucent, 26, 14, 12, 0, 12, 0, 2, 2, CGRectMake(3, 4, 40, 9)},
      {Kind::Translucent, 26, 14, 0, 6, 0, 6, 2, 2, CGRectMake(3, 4, 10, 25)},
      {Kind::Translucent, 24, 14, 12, 6, 12, 6, 2, 2, CGRectMake(3, 4, 40, 20)},
      // Opaque, without alpha, and middles of differing pixels.
      {Kind::Opaque, 26, 14, 12, 6, 12, 6, 2, 2, CGRectMake(3, 4, 40, 20)},
      {Kind::Opaque, 26, 14, 12, 6, 12, 6, 2, 2, CGRectMake(3.5, 4.5, 40, 20), 0.6},
      {Kind::NoAlpha, 26, 14, 12, 6, 12, 6, 2, 2, CGRectMake(3, 4, 40, 20)},
      {Kind::NoAlpha, 26, 14, 12, 6, 12, 6, 2, 2, CGRectMake(3.3, 4, 40, 20.4)},
      {Kind::Mixed, 26, 14, 12, 6, 12, 6, 2, 2, CGRectMake(3, 4, 40, 20)},
      {Kind::Mixed, 26, 14, 12, 6, 12, 6, 2, 2, CGRectMake(3, 4, 13, 7)},
      {Kind::Mixed, 30, 20, 10, 5, 10, 5, 2, 2, CGRectMake(3, 4, 40, 20)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(describe(c));
    const CGImageRef image = picture(c.kind, c.iw, c.ih, c.l, c.t, c.r, c.b);
    const CGRect center =
        CGRectMake(double(c.l) / c.iw, double(c.t) / c.ih, double(c.iw - c.l - c.r) / c.iw,
                   double(c.ih - c.t - c.b) / c.ih);
    auto drawn = scaledCanvas(c.screenScale), filtered = scaledCanvas(c.screenScale);
    prepare(drawn, c);
    prepare(filtered, c);
    CADrawImageStretched(drawn, image, c.rect, CGRectMake(0, 0, 1, 1), center, c.pictureScale);
    drawFiltered(filtered, image, c);
    drawn->flush();
    filtered->flush();
    const size_t bytes = drawn->height() * drawn->bytesPerRow();
    const auto* a = static_cast<const uint8_t*>(drawn->data());
    const auto* b = static_cast<const uint8_t*>(filtered->data());
    size_t differing = 0, first = bytes;
    for (size_t i = 0; i < bytes; i += 4) {
      if (std::memcmp(a + i, b + i, 4) != 0) {
        ++differing;
        if (first == bytes) first = i;
      }
    }
    auto rgba = [&](const uint8_t* p) {
      return std::to_string(p[first]) + "," + std::to_string(p[first + 1]) + "," +
             std::to_string(p[first + 2]) + "," + std::to_string(p[first + 3]);
    };
    EXPECT_EQ(differing, 0u) << "first at pixel (" << first % drawn->bytesPerRow() / 4 << ", "
                             << first / drawn->bytesPerRow() << "): " << rgba(a) << " against "
                             << rgba(b);
    // Something was drawn: the comparison is not of two untouched canvases.
    const auto untouched = scaledCanvas(c.screenScale);
    EXPECT_NE(std::memcmp(a, untouched->data(), bytes), 0);
  }
}

}  // namespace
