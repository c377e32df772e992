// Drawing into bitmap contexts, checked pixel by pixel: the byte layouts the pixel code relies
// on, the y-up device space and the flipped one of the platform's own contexts, clips and image
// masks, shadows, transparency layers, blend modes, gradients and the recording context.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "CoreGraphics/CGBitmapContext.h"
#include "CoreGraphics/CGContext.h"
#include "CoreGraphics/CGShiftedCopy.h"
#include "support/RowRoutines.h"

namespace {

using Pixel = std::array<int, 4>;

// An RGBA (premultiplied last, big-endian: bytes R G B A) context of w × h pixels.
std::shared_ptr<CGBitmapContext> rgbaContext(size_t w, size_t h) {
  return CGBitmapContext::create(nullptr, w, h, 8, 0, CGColorSpace::createDeviceRGB(),
                                 kCGImageAlphaPremultipliedLast | kCGBitmapByteOrder32Big);
}

// The pixel in memory row y (0 = first row in memory) of an RGBA context.
Pixel at(const std::shared_ptr<CGBitmapContext>& c, size_t x, size_t y) {
  const uint8_t* p = static_cast<const uint8_t*>(c->data()) + y * c->bytesPerRow() + x * 4;
  return {p[0], p[1], p[2], p[3]};
}

// A context whose user space is flipped (top-left origin) like the platform's own ones.
std::shared_ptr<CGBitmapContext> flippedContext(size_t w, size_t h) {
  auto c = rgbaContext(w, h);
  c->setBaseCTM(CGAffineTransformMake(1, 0, 0, -1, 0, CGFloat(h)));
  return c;
}

TEST(CGBitmapContextTest, ColoursLandInTheBytesOfEachLayout) {
  struct Case {
    const char* name;
    CGColorSpaceRef space;
    CGBitmapInfo info;
    size_t bytesPerPixel;
    std::vector<int> bytes;  // of one pixel filled with (R, G, B, A) = (255, 128, 0, 255)
  };
  auto rgb = CGColorSpace::createDeviceRGB();
  const Case cases[] = {
      {"RGBA premultiplied last, big-endian",
       rgb,
       kCGImageAlphaPremultipliedLast | kCGBitmapByteOrder32Big,
       4,
       {255, 128, 0, 255}},
      {"ARGB premultiplied first, big-endian",
       rgb,
       kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Big,
       4,
       {255, 255, 128, 0}},
      {"BGRA premultiplied first, little-endian",
       rgb,
       kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little,
       4,
       {0, 128, 255, 255}},
      // Skipped byte, blue, green, red: the grey filter reads green as the third byte.
      {"skip last, little-endian",
       rgb,
       kCGImageAlphaNoneSkipLast | kCGBitmapByteOrder32Little,
       4,
       {255, 0, 128, 255}},
      {"RGBX skip last, default order", rgb, kCGImageAlphaNoneSkipLast, 4, {255, 128, 0, 255}},
      {"grey", CGColorSpace::createDeviceGray(), kCGImageAlphaNone, 1, {151}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto ctx = CGBitmapContext::create(nullptr, 2, 2, 8, 0, c.space, c.info);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(ctx->bitsPerPixel(), c.bytesPerPixel * 8);
    ctx->setRGBFillColor(1, 128 / 255.0, 0, 1);
    ctx->fillRect(CGRectMake(0, 0, 2, 2));
    const uint8_t* p = static_cast<const uint8_t*>(ctx->data());
    std::vector<int> got(p, p + c.bytesPerPixel);
    EXPECT_EQ(got, c.bytes);
  }
  // Premultiplied: half-transparent red is stored as (128, 0, 0, 128).
  auto half = rgbaContext(1, 1);
  half->setRGBFillColor(1, 0, 0, 0.5);
  half->fillRect(CGRectMake(0, 0, 1, 1));
  EXPECT_EQ(at(half, 0, 0), (Pixel{128, 0, 0, 128}));
}

TEST(CGBitmapContextTest, UnsupportedLayoutsAndSizesGiveNoContext) {
  auto rgb = CGColorSpace::createDeviceRGB();
  EXPECT_EQ(CGBitmapContext::create(nullptr, 4, 4, 8, 0, rgb, kCGImageAlphaLast), nullptr);
  EXPECT_EQ(CGBitmapContext::create(nullptr, 4, 4, 16, 0, rgb, kCGImageAlphaPremultipliedLast),
            nullptr);
  EXPECT_EQ(CGBitmapContext::create(nullptr, 0, 4, 8, 0, rgb, kCGImageAlphaPremultipliedLast),
            nullptr);
  EXPECT_EQ(CGBitmapContext::create(nullptr, 4, 4, 8, 8, rgb, kCGImageAlphaPremultipliedLast),
            nullptr);  // rows too short
  EXPECT_EQ(CGBitmapContext::create(nullptr, 4, 4, 8, 0, nullptr, kCGImageAlphaPremultipliedLast),
            nullptr);
  EXPECT_NE(CGBitmapContext::create(nullptr, 4, 4, 8, 0, nullptr, kCGImageAlphaOnly), nullptr);
}

TEST(CGBitmapContextTest, BytesTheCallerWritesAreKeptAndDrawnOver) {
  std::vector<uint8_t> memory(4 * 2 * 1, 0);
  auto ctx = CGBitmapContext::create(memory.data(), 2, 1, 8, 8, CGColorSpace::createDeviceRGB(),
                                     kCGImageAlphaPremultipliedLast | kCGBitmapByteOrder32Big);
  ASSERT_EQ(ctx->data(), memory.data());
  // The caller paints the left pixel blue by hand, then draws half-transparent red over all.
  memory[2] = 255;
  memory[3] = 255;
  ctx->setRGBFillColor(1, 0, 0, 0.5);
  ctx->fillRect(CGRectMake(0, 0, 2, 1));
  EXPECT_EQ(std::vector<int>(memory.begin(), memory.begin() + 4),
            (std::vector<int>{128, 0, 127, 255}));
  EXPECT_EQ(std::vector<int>(memory.begin() + 4, memory.end()), (std::vector<int>{128, 0, 0, 128}));
  // The image of the context copies the bytes in the same layout.
  auto image = ctx->createImage();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->bitmapInfo(), kCGImageAlphaPremultipliedLast | kCGBitmapByteOrder32Big);
  EXPECT_EQ(image->dataProvider()->data(), std::string(memory.begin(), memory.end()));
}

TEST(CGDataProviderTest, AFilesBytesAfterItsHeaderDrawAsAnImageAndOutliveTheFilesReplacement) {
  const std::string path = testing::TempDir() + "cg-provider-pixels";
  const std::string newer = path + ".new";
  // A 4-byte header, then one opaque red and one half-transparent blue pixel (RGBA, premultiplied).
  const std::string header = "HEAD";
  const std::string pixels = {'\xff', 0, 0, '\xff', 0, 0, '\x80', '\x80'};
  auto write = [](const std::string& to, const std::string& bytes) {
    FILE* f = std::fopen(to.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  };
  write(path, header + pixels);
  auto file = CGDataProvider::createWithFilename(path);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->data(), header + pixels);
  auto payload = CGDataProvider::createWithSubdata(file, header.size());
  file.reset();  // the part keeps the mapping
  // The file replaced whole, as the app replaces its files: the mapped bytes stay the old ones.
  write(newer, header + std::string(pixels.size(), '\0'));
  ASSERT_EQ(std::rename(newer.c_str(), path.c_str()), 0);
  EXPECT_EQ(payload->data(), pixels);
  auto image = CGImage::create(2, 1, 8, 32, 8, CGColorSpace::createDeviceRGB(),
                               kCGImageAlphaPremultipliedLast | kCGBitmapByteOrder32Big, payload);
  ASSERT_NE(image, nullptr);
  auto ctx = rgbaContext(2, 1);
  ctx->drawImage(CGRectMake(0, 0, 2, 1), image);
  EXPECT_EQ(at(ctx, 0, 0), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(at(ctx, 1, 0), (Pixel{0, 0, 128, 128}));
  // Nothing to map, and a part past the end.
  EXPECT_EQ(CGDataProvider::createWithFilename(path + ".missing"), nullptr);
  write(newer, "");
  EXPECT_EQ(CGDataProvider::createWithFilename(newer), nullptr);
  EXPECT_EQ(CGDataProvider::createWithFilename(testing::TempDir()), nullptr);
  EXPECT_EQ(CGDataProvider::createWithSubdata(payload, 100)->data(), "");
  std::remove(path.c_str());
  std::remove(newer.c_str());
}

TEST(CGContextTest, BitmapSpaceIsYUpAndThePlatformsOwnContextsAreFlipped) {
  auto up = rgbaContext(4, 4);
  up->setRGBFillColor(1, 0, 0, 1);
  up->fillRect(CGRectMake(0, 0, 1, 1));
  EXPECT_EQ(at(up, 0, 3), (Pixel{255, 0, 0, 255}));  // the bottom row is last in memory
  EXPECT_EQ(at(up, 0, 0)[3], 0);
  EXPECT_EQ(up->getCTM(), CGAffineTransformIdentity);

  auto flipped = flippedContext(4, 4);
  flipped->setRGBFillColor(1, 0, 0, 1);
  flipped->fillRect(CGRectMake(0, 0, 1, 1));
  EXPECT_EQ(at(flipped, 0, 0), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(flipped->getCTM(), CGAffineTransformMake(1, 0, 0, -1, 0, 4));
  EXPECT_EQ(flipped->convertPointToDeviceSpace(CGPointMake(1, 1)), CGPointMake(1, 3));

  // The transformation moves with translate and scale, and restores with the state.
  flipped->saveGState();
  flipped->translateCTM(2, 2);
  flipped->scaleCTM(2, 2);
  flipped->setRGBFillColor(0, 0, 1, 1);
  flipped->fillRect(CGRectMake(0, 0, 1, 1));
  flipped->restoreGState();
  EXPECT_EQ(at(flipped, 3, 3), (Pixel{0, 0, 255, 255}));
  EXPECT_EQ(at(flipped, 1, 1)[3], 0);
  EXPECT_EQ(flipped->getCTM(), CGAffineTransformMake(1, 0, 0, -1, 0, 4));
}

// A 2 × 2 image whose top row is red, green and bottom row blue, white.
CGImageRef quadrantImage() {
  auto c = flippedContext(2, 2);
  const std::pair<CGRect, std::array<CGFloat, 3>> fills[] = {{CGRectMake(0, 0, 1, 1), {1, 0, 0}},
                                                             {CGRectMake(1, 0, 1, 1), {0, 1, 0}},
                                                             {CGRectMake(0, 1, 1, 1), {0, 0, 1}},
                                                             {CGRectMake(1, 1, 1, 1), {1, 1, 1}}};
  for (const auto& [r, rgb] : fills) {
    c->setRGBFillColor(rgb[0], rgb[1], rgb[2], 1);
    c->fillRect(r);
  }
  return c->createImage();
}

TEST(CGContextTest, ImagesDrawUprightInYUpSpaceAndUpsideDownInAFlippedOne) {
  CGImageRef image = quadrantImage();
  ASSERT_NE(image, nullptr);
  auto up = rgbaContext(2, 2);
  up->setInterpolationQuality(CGInterpolationQuality::None);
  up->drawImage(CGRectMake(0, 0, 2, 2), image);
  EXPECT_EQ(at(up, 0, 0), (Pixel{255, 0, 0, 255}));  // top-left stays top-left
  EXPECT_EQ(at(up, 1, 1), (Pixel{255, 255, 255, 255}));

  auto flipped = flippedContext(2, 2);
  flipped->setInterpolationQuality(CGInterpolationQuality::None);
  flipped->drawImage(CGRectMake(0, 0, 2, 2), image);
  EXPECT_EQ(at(flipped, 0, 0), (Pixel{0, 0, 255, 255}));  // the bottom row comes first

  // The usual remedy: flip the space about the rectangle before drawing.
  auto fixed = flippedContext(2, 2);
  fixed->setInterpolationQuality(CGInterpolationQuality::None);
  fixed->translateCTM(0, 2);
  fixed->scaleCTM(1, -1);
  fixed->drawImage(CGRectMake(0, 0, 2, 2), image);
  EXPECT_EQ(at(fixed, 0, 0), (Pixel{255, 0, 0, 255}));

  // Scaled up without interpolation each pixel becomes a block.
  auto big = rgbaContext(4, 4);
  big->setInterpolationQuality(CGInterpolationQuality::None);
  big->drawImage(CGRectMake(0, 0, 4, 4), image);
  EXPECT_EQ(at(big, 1, 1), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(at(big, 2, 1), (Pixel{0, 255, 0, 255}));
  EXPECT_EQ(at(big, 3, 3), (Pixel{255, 255, 255, 255}));
}

TEST(CGContextTest, CroppingAndMaskingImages) {
  CGImageRef image = quadrantImage();
  auto crop = CGImage::createWithImageInRect(image, CGRectMake(1, 0, 5, 1));
  ASSERT_NE(crop, nullptr);
  EXPECT_EQ(crop->width(), 1u);
  EXPECT_EQ(crop->height(), 1u);
  auto drawn = rgbaContext(1, 1);
  drawn->drawImage(CGRectMake(0, 0, 1, 1), crop);
  EXPECT_EQ(at(drawn, 0, 0), (Pixel{0, 255, 0, 255}));
  EXPECT_EQ(CGImage::createWithImageInRect(image, CGRectMake(5, 5, 1, 1)), nullptr);

  // A grey mask: black is transparent, white opaque (the border mask of the picture tools).
  auto maskContext = CGBitmapContext::create(nullptr, 2, 2, 8, 0, CGColorSpace::createDeviceGray(),
                                             kCGImageAlphaNone);
  maskContext->setGrayFillColor(0, 1);
  maskContext->fillRect(CGRectMake(0, 0, 2, 2));
  maskContext->setGrayFillColor(1, 1);
  maskContext->fillRect(CGRectMake(0, 1, 1, 1));  // y-up: the top-left pixel
  auto mask = maskContext->createImage();
  auto masked = CGImage::createWithMask(image, mask);
  ASSERT_NE(masked, nullptr);
  auto out = rgbaContext(2, 2);
  out->setInterpolationQuality(CGInterpolationQuality::None);
  out->drawImage(CGRectMake(0, 0, 2, 2), masked);
  EXPECT_EQ(at(out, 0, 0), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(at(out, 1, 0)[3], 0);
  EXPECT_EQ(at(out, 1, 1)[3], 0);

  // An image mask paints where its samples are 0.
  std::string samples = {char(0), char(255), char(255), char(255)};
  auto imageMask = CGImage::createMask(2, 2, 8, 8, 2, CGDataProvider::createWithData(samples));
  ASSERT_NE(imageMask, nullptr);
  auto painted = rgbaContext(2, 2);
  painted->setInterpolationQuality(CGInterpolationQuality::None);
  painted->setRGBFillColor(0, 0, 1, 1);
  painted->drawImage(CGRectMake(0, 0, 2, 2), imageMask);
  EXPECT_EQ(at(painted, 0, 0), (Pixel{0, 0, 255, 255}));
  EXPECT_EQ(at(painted, 1, 0)[3], 0);
  // A colour image cannot mask another.
  EXPECT_EQ(CGImage::createWithMask(image, image), nullptr);
}

TEST(CGContextTest, ClipsToPathsRectanglesAndImageMasks) {
  auto c = flippedContext(4, 4);
  c->setShouldAntialias(false);
  c->clipToRect(CGRectMake(1, 1, 2, 2));
  EXPECT_EQ(c->getClipBoundingBox(), CGRectMake(1, 1, 2, 2));
  c->setRGBFillColor(0, 1, 0, 1);
  c->fillRect(CGRectMake(0, 0, 4, 4));
  EXPECT_EQ(at(c, 0, 0)[3], 0);
  EXPECT_EQ(at(c, 1, 1), (Pixel{0, 255, 0, 255}));
  EXPECT_EQ(at(c, 3, 3)[3], 0);

  // An image as a clip mask: its alpha decides (the tinting recipe: clip, then fill).
  auto shape = flippedContext(2, 2);
  shape->setRGBFillColor(0, 0, 0, 1);
  shape->fillRect(CGRectMake(0, 0, 1, 2));  // left column opaque
  auto tinted = flippedContext(2, 2);
  tinted->clipToMask(CGRectMake(0, 0, 2, 2), shape->createImage());
  tinted->setRGBFillColor(1, 0, 0, 1);
  tinted->fillRect(CGRectMake(0, 0, 2, 2));
  EXPECT_EQ(at(tinted, 0, 0), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(at(tinted, 1, 0)[3], 0);
  // Nothing outside the mask's rectangle is drawn.
  auto outside = flippedContext(4, 1);
  outside->clipToMask(CGRectMake(0, 0, 2, 1), quadrantImage());
  outside->setRGBFillColor(1, 1, 1, 1);
  outside->fillRect(CGRectMake(0, 0, 4, 1));
  EXPECT_EQ(at(outside, 1, 0)[3], 255);
  EXPECT_EQ(at(outside, 3, 0)[3], 0);

  // The clip is part of the saved state.
  auto saved = flippedContext(2, 1);
  saved->saveGState();
  saved->clipToRect(CGRectMake(0, 0, 1, 1));
  saved->restoreGState();
  saved->setRGBFillColor(1, 1, 1, 1);
  saved->fillRect(CGRectMake(0, 0, 2, 1));
  EXPECT_EQ(at(saved, 1, 0)[3], 255);
}

TEST(CGContextTest, AStrokedPathClipsToTheStrokeOnly) {
  auto c = flippedContext(10, 10);
  c->setShouldAntialias(false);
  c->addRect(CGRectMake(2, 2, 6, 6));
  c->setLineWidth(2);
  c->replacePathWithStrokedPath();
  c->clip();
  c->setRGBFillColor(1, 0, 0, 1);
  c->fillRect(CGRectMake(0, 0, 10, 10));
  EXPECT_EQ(at(c, 5, 5)[3], 0);    // the inside
  EXPECT_EQ(at(c, 5, 1)[3], 255);  // on the line (y 1 ... 3)
  EXPECT_EQ(at(c, 5, 2)[3], 255);
  EXPECT_EQ(at(c, 5, 0)[3], 0);
}

TEST(CGContextTest, ShadowsFallDownOnScreenAndUpInABitmapSpace) {
  // A 2 × 2 black square at (4, 4) with a shadow offset (0, 3) and no blur, in red.
  auto draw = [](const std::shared_ptr<CGBitmapContext>& c) {
    c->setShouldAntialias(false);
    c->setShadowWithColor(CGSizeMake(0, 3), 0, CGColor::createGenericRGB(1, 0, 0, 1));
    c->setRGBFillColor(0, 0, 0, 1);
    c->fillRect(CGRectMake(4, 4, 2, 2));
  };
  auto screen = flippedContext(10, 12);
  draw(screen);
  EXPECT_EQ(at(screen, 4, 4), (Pixel{0, 0, 0, 255}));
  EXPECT_EQ(at(screen, 4, 7), (Pixel{255, 0, 0, 255}));  // below, on the flipped screen
  EXPECT_EQ(at(screen, 4, 2)[3], 0);

  auto bitmap = rgbaContext(10, 12);
  draw(bitmap);
  // y-up: the square covers memory rows 6 and 7; its shadow is 3 rows higher (rows 3, 4).
  EXPECT_EQ(at(bitmap, 4, 6), (Pixel{0, 0, 0, 255}));
  EXPECT_EQ(at(bitmap, 4, 3), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(at(bitmap, 4, 9)[3], 0);

  // A blur spreads the shadow's alpha beyond the shape, fading outwards.
  auto blurred = flippedContext(30, 30);
  blurred->setShadowWithColor(CGSizeMake(0, 0), 6, CGColor::createGenericGray(0, 1));
  blurred->setRGBFillColor(1, 1, 1, 1);
  blurred->fillRect(CGRectMake(10, 10, 10, 10));
  EXPECT_EQ(at(blurred, 15, 15), (Pixel{255, 255, 255, 255}));
  int near = at(blurred, 15, 8)[3], far = at(blurred, 15, 5)[3];
  EXPECT_GT(near, far);
  EXPECT_GT(far, 0);
  EXPECT_LT(near, 255);
  EXPECT_EQ(at(blurred, 15, 0)[3], 0);
}

TEST(CGContextTest, ATransparencyLayerCompositesOnceWithItsAlphaAndShadow) {
  // Two overlapping half-covering squares in one layer at alpha 0.5: the overlap is no darker.
  auto c = flippedContext(6, 2);
  c->setShouldAntialias(false);
  c->setAlpha(0.5);
  c->beginTransparencyLayer();
  c->setRGBFillColor(0, 0, 1, 1);
  c->fillRect(CGRectMake(0, 0, 4, 2));
  c->fillRect(CGRectMake(2, 0, 4, 2));
  c->endTransparencyLayer();
  EXPECT_EQ(at(c, 0, 0), at(c, 3, 0));
  EXPECT_EQ(at(c, 3, 0)[3], 128);

  // Without the layer the overlap is denser.
  auto plain = flippedContext(6, 2);
  plain->setShouldAntialias(false);
  plain->setAlpha(0.5);
  plain->setRGBFillColor(0, 0, 1, 1);
  plain->fillRect(CGRectMake(0, 0, 4, 2));
  plain->fillRect(CGRectMake(2, 0, 4, 2));
  EXPECT_GT(at(plain, 3, 0)[3], at(plain, 0, 0)[3]);

  // The layer casts one shadow for everything drawn in it; inside, shadows are off.
  auto shadowed = flippedContext(8, 8);
  shadowed->setShouldAntialias(false);
  shadowed->setShadowWithColor(CGSizeMake(2, 2), 0, CGColor::createGenericRGB(1, 0, 0, 1));
  shadowed->beginTransparencyLayer();
  shadowed->setRGBFillColor(0, 0, 0, 1);
  shadowed->fillRect(CGRectMake(0, 0, 2, 2));
  shadowed->fillRect(CGRectMake(1, 1, 2, 2));
  shadowed->endTransparencyLayer();
  EXPECT_EQ(at(shadowed, 4, 4), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(at(shadowed, 2, 2), (Pixel{0, 0, 0, 255}));
  // An unbalanced end does nothing; restoring inside a layer stops at the layer.
  shadowed->endTransparencyLayer();
}

TEST(CGContextTest, BlendModesTheDrawingCodeUses) {
  auto base = [] {
    auto c = flippedContext(2, 1);
    c->setShouldAntialias(false);
    c->setRGBFillColor(0, 0, 1, 1);
    c->fillRect(CGRectMake(0, 0, 1, 1));  // left opaque blue, right transparent
    c->setRGBFillColor(1, 0, 0, 1);
    return c;
  };
  auto atop = base();
  atop->setBlendMode(CGBlendMode::SourceAtop);
  atop->fillRect(CGRectMake(0, 0, 2, 1));
  EXPECT_EQ(at(atop, 0, 0), (Pixel{255, 0, 0, 255}));  // only where something was
  EXPECT_EQ(at(atop, 1, 0)[3], 0);

  auto copy = base();
  copy->setBlendMode(CGBlendMode::Copy);
  copy->setRGBFillColor(1, 0, 0, 0.5);
  copy->fillRect(CGRectMake(0, 0, 1, 1));
  EXPECT_EQ(at(copy, 0, 0), (Pixel{128, 0, 0, 128}));  // replaced, not blended

  auto cleared = base();
  cleared->setBlendMode(CGBlendMode::Clear);
  cleared->fillEllipseInRect(CGRectMake(0, 0, 1, 1));
  EXPECT_EQ(at(cleared, 0, 0)[3], 0);

  auto clearRect = base();
  clearRect->setAlpha(0.1);
  clearRect->clearRect(CGRectMake(0, 0, 2, 1));
  EXPECT_EQ(at(clearRect, 0, 0), (Pixel{0, 0, 0, 0}));

  auto multiply = base();
  multiply->setBlendMode(CGBlendMode::Multiply);
  multiply->setRGBFillColor(1, 1, 1, 1);
  multiply->fillRect(CGRectMake(0, 0, 1, 1));
  EXPECT_EQ(at(multiply, 0, 0), (Pixel{0, 0, 255, 255}));
}

TEST(CGContextTest, GradientsRunBetweenTheirEndsAndExtendOnlyWhenAsked) {
  auto gradient = CGGradient::createWithColorComponents(CGColorSpace::createDeviceRGB(),
                                                        {0, 0, 0, 1, 1, 1, 1, 1}, {}, 2);
  ASSERT_NE(gradient, nullptr);
  auto linear = [&](CGGradientDrawingOptions options) {
    auto c = flippedContext(20, 1);
    c->drawLinearGradient(gradient, CGPointMake(5, 0), CGPointMake(15, 0), options);
    return c;
  };
  auto none = linear(0);
  EXPECT_EQ(at(none, 0, 0)[3], 0);
  EXPECT_EQ(at(none, 19, 0)[3], 0);
  EXPECT_NEAR(at(none, 10, 0)[0], 134, 8);
  EXPECT_LT(at(none, 5, 0)[0], 20);
  auto after = linear(kCGGradientDrawsAfterEndLocation);
  EXPECT_EQ(at(after, 0, 0)[3], 0);
  EXPECT_EQ(at(after, 19, 0), (Pixel{255, 255, 255, 255}));
  auto both = linear(kCGGradientDrawsBeforeStartLocation | kCGGradientDrawsAfterEndLocation);
  EXPECT_EQ(at(both, 0, 0), (Pixel{0, 0, 0, 255}));
  EXPECT_EQ(at(both, 19, 0), (Pixel{255, 255, 255, 255}));

  // The dimming of the progress box: transparent black at the centre to black at alpha 0.75
  // at the edge, continuing past its end.
  auto dim = CGGradient::createWithColorComponents(CGColorSpace::createDeviceRGB(),
                                                   {0, 0, 0, 0, 0, 0, 0, 0.75}, {0, 1}, 2);
  auto radial = flippedContext(20, 20);
  radial->drawRadialGradient(dim, CGPointMake(10, 10), 0, CGPointMake(10, 10), 5,
                             kCGGradientDrawsAfterEndLocation);
  EXPECT_LT(at(radial, 10, 10)[3], 40);  // a pixel centre 0.7 from the centre
  EXPECT_EQ(at(radial, 0, 0)[3], 191);

  // A white-level colour and an RGB colour blend as grey expanded to three channels.
  auto mixed = CGGradient::createWithColors(
      nullptr, {CGColor::createGenericGray(0.5, 1), CGColor::createGenericRGB(1, 0, 0, 1)}, {});
  ASSERT_NE(mixed, nullptr);
  EXPECT_EQ(mixed->stops()[0].color, (CGRGBA{0.5, 0.5, 0.5, 1}));
  EXPECT_EQ(mixed->stops()[1].location, 1);
}

TEST(CGContextTest, StrokesFollowWidthCapsAndDashes) {
  auto c = flippedContext(12, 3);
  c->setShouldAntialias(false);
  c->setRGBStrokeColor(0, 0, 0, 1);
  c->setLineWidth(2);
  c->setLineDash(0, {2, 2});
  c->moveToPoint(0, 1);
  c->addLineToPoint(12, 1);
  c->strokePath();
  std::string dashes;
  for (size_t x = 0; x < 12; ++x) dashes += at(c, x, 0)[3] ? '#' : '.';
  EXPECT_EQ(dashes, "##..##..##..");
  EXPECT_TRUE(c->isPathEmpty());  // painting clears the path

  auto capped = flippedContext(12, 3);
  capped->setShouldAntialias(false);
  capped->setLineWidth(2);
  capped->setLineCap(CGLineCap::Square);
  capped->moveToPoint(4, 1);
  capped->addLineToPoint(8, 1);
  capped->strokePath();
  EXPECT_EQ(at(capped, 3, 0)[3], 255);  // the square cap reaches a half width past the end
  EXPECT_EQ(at(capped, 1, 0)[3], 0);
}

// A w × h tile of distinct pixels (half of them half see-through, when asked), laid side by
// side `copies` times.
CGImageRef tileOf(cairo_format_t format, int w, int h, int copies, bool seeThrough) {
  cairo_surface_t* s = cairo_image_surface_create(format, w * copies, h);
  cairo_surface_flush(s);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) +
                                            y * cairo_image_surface_get_stride(s));
    for (int x = 0; x < w * copies; ++x) {
      const uint32_t k = uint32_t((x % w) * 40 + y * 70);
      const uint32_t alpha = seeThrough && (x % w + y) % 2 ? 0x80 : 0xff;
      // Premultiplied: no channel above the alpha.
      row[x] = alpha << 24 | std::min(k & 0xff, alpha) << 16 |
               std::min((k * 3) & 0xff, alpha) << 8 | std::min((k * 7) & 0xff, alpha);
    }
  }
  cairo_surface_mark_dirty(s);
  CGImageRef image = CGImage::createWithSurface(s);
  cairo_surface_destroy(s);
  return image;
}

// The tiles the pattern tests paint.
struct PatternCase {
  const char* name;
  cairo_format_t format;
  bool seeThrough;
  CGFloat alpha;
};
const PatternCase kPatternCases[] = {{"opaque", CAIRO_FORMAT_ARGB32, false, 1},
                                     {"opaque at 60 %", CAIRO_FORMAT_ARGB32, false, 0.6},
                                     {"see-through", CAIRO_FORMAT_ARGB32, true, 1},
                                     {"no alpha", CAIRO_FORMAT_RGB24, false, 1}};

// However the tile repeats inside, a pattern paints the pixels of its tile laid end to end: a
// small tile the same as the same tile already laid side by side.
TEST(CGContextTest, APatternPaintsItsTileRepeatedPixelForPixel) {
  onEachRowRoutines([&] {
    for (const auto& c : kPatternCases) {
      auto fill = [&](int copies) {
        auto ctx = flippedContext(150, 20);
        ctx->setRGBFillColor(0.2, 0.5, 0.7, 1);
        ctx->fillRect(CGRectMake(0, 0, 150, 20));
        ctx->translateCTM(3, 7);
        ctx->setFillColorWithColor(
            CGColor::createPattern(tileOf(c.format, 5, 3, copies, c.seeThrough), 1, c.alpha));
        ctx->fillRect(CGRectMake(-3, -7, 150, 20));
        return ctx;
      };
      auto small = fill(1), wide = fill(13);
      for (size_t y = 0; y < 20; ++y)
        for (size_t x = 0; x < 150; ++x)
          ASSERT_EQ(at(small, x, y), at(wide, x, y)) << c.name << " at " << x << ", " << y;
    }
  });
}

// Blown up a whole number of times (a tile of one pixel a point on a screen of two or three),
// a pattern paints each pixel of its tile as a square of that many pixels each way: the same
// as the tile blown up by hand and painted at its own size.
TEST(CGContextTest, APatternBlownUpAWholeNumberOfTimesPaintsEachTilePixelAsASquare) {
  onEachRowRoutines([&] {
    // The tile with each pixel a square of `times` pixels.
    auto blownUp = [](const CGImageRef& tile, int times) {
      cairo_surface_t* from = tile->surface();
      const int w = cairo_image_surface_get_width(from), h = cairo_image_surface_get_height(from);
      cairo_surface_t* s =
          cairo_image_surface_create(cairo_image_surface_get_format(from), w * times, h * times);
      cairo_surface_flush(s);
      for (int y = 0; y < h * times; ++y)
        for (int x = 0; x < w * times; ++x)
          reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) +
                                      y * cairo_image_surface_get_stride(s))[x] =
              reinterpret_cast<const uint32_t*>(
                  cairo_image_surface_get_data(from) +
                  (y / times) * cairo_image_surface_get_stride(from))[x / times];
      cairo_surface_mark_dirty(s);
      CGImageRef image = CGImage::createWithSurface(s);
      cairo_surface_destroy(s);
      return image;
    };
    for (const auto& c : kPatternCases) {
      for (int times : {2, 3}) {
        CGImageRef tile = tileOf(c.format, 5, 3, 1, c.seeThrough);
        auto fill = [&](const CGImageRef& pattern, CGFloat scale) {
          auto ctx = flippedContext(150, 40);
          ctx->setRGBFillColor(0.2, 0.5, 0.7, 1);
          ctx->fillRect(CGRectMake(0, 0, 150, 40));
          // The tile's corner at (3, 7) points of the scaled space either way.
          ctx->scaleCTM(scale, scale);
          const CGFloat k = CGFloat(times) / scale;
          ctx->translateCTM(3 * k, 7 * k);
          ctx->setFillColorWithColor(CGColor::createPattern(pattern, 1, c.alpha));
          ctx->fillRect(CGRectMake(-3 * k, -7 * k, 150, 40));
          return ctx;
        };
        auto scaled = fill(tile, times), byHand = fill(blownUp(tile, times), 1);
        // An opaque tile's own pixels, each a square, from its corner on.
        auto own = [&](size_t x, size_t y) {
          const int tx = ((int(x) - 3 * times) / times % 5 + 5) % 5;
          const int ty = ((int(y) - 7 * times) / times % 3 + 3) % 3;
          cairo_surface_t* t = tile->surface();
          const uint32_t p = reinterpret_cast<const uint32_t*>(
              cairo_image_surface_get_data(t) + ty * cairo_image_surface_get_stride(t))[tx];
          return Pixel{int(p >> 16 & 0xff), int(p >> 8 & 0xff), int(p & 0xff), 255};
        };
        const bool opaque = !c.seeThrough && c.alpha == 1;
        for (size_t y = 0; y < 40; ++y) {
          for (size_t x = 0; x < 150; ++x) {
            ASSERT_EQ(at(scaled, x, y), at(byHand, x, y))
                << c.name << " " << times << " times, at " << x << ", " << y;
            if (opaque && x >= size_t(3 * times) && y >= size_t(7 * times))
              ASSERT_EQ(at(scaled, x, y), own(x, y)) << c.name << " " << times << " times";
          }
        }
      }
    }
  });
}

// Shrunk to half (a tile of two pixels a point on a screen of one), a pattern paints what the
// filter makes of its tile, from a corner on a whole pixel or between two, of an even or an
// odd size, over a clip that cuts its pixels or not.
TEST(CGContextTest, APatternShrunkToHalfPaintsWhatTheFilterMakesOfItsTile) {
  onEachRowRoutines([&] {
    for (const auto& c : kPatternCases) {
      for (CGSize size : {CGSize{6, 4}, CGSize{5, 3}}) {
        for (CGPoint corner : {CGPoint{3, 7}, CGPoint{3.5, 7}}) {
          for (bool clipped : {false, true}) {
            CGImageRef tile = tileOf(c.format, int(size.width), int(size.height), 1, c.seeThrough);
            auto ctx = flippedContext(60, 30);
            ctx->setRGBFillColor(0.2, 0.5, 0.7, 1);
            ctx->fillRect(CGRectMake(0, 0, 60, 30));
            const CGRect box = clipped ? CGRectMake(1.5, 2, 50, 20.5) : CGRectMake(0, 0, 60, 30);
            ctx->clipToRect(box);
            ctx->translateCTM(corner.x, corner.y);
            ctx->setFillColorWithColor(CGColor::createPattern(tile, 2, c.alpha));
            ctx->fillRect(CGRectMake(-corner.x, -corner.y, 60, 30));
            // The same through Cairo's own filter, straight onto pixels of its own.
            cairo_surface_t* want = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 60, 30);
            cairo_t* cr = cairo_create(want);
            cairo_set_source_rgb(cr, 0.2, 0.5, 0.7);
            cairo_paint(cr);
            cairo_rectangle(cr, box.origin.x, box.origin.y, box.size.width, box.size.height);
            cairo_clip(cr);
            cairo_pattern_t* p = cairo_pattern_create_for_surface(tile->surface());
            cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
            cairo_pattern_set_filter(p, CAIRO_FILTER_GOOD);
            cairo_matrix_t m;
            cairo_matrix_init_scale(&m, 2, 2);
            cairo_matrix_translate(&m, -corner.x, -corner.y);
            cairo_pattern_set_matrix(p, &m);
            cairo_set_source(cr, p);
            cairo_paint_with_alpha(cr, c.alpha);
            cairo_pattern_destroy(p);
            cairo_destroy(cr);
            cairo_surface_flush(want);
            auto wanted = [&](size_t x, size_t y) {
              const uint32_t w = reinterpret_cast<const uint32_t*>(
                  cairo_image_surface_get_data(want) +
                  y * size_t(cairo_image_surface_get_stride(want)))[x];
              return Pixel{int(w >> 16 & 0xff), int(w >> 8 & 0xff), int(w & 0xff), int(w >> 24)};
            };
            for (size_t y = 0; y < 30; ++y)
              for (size_t x = 0; x < 60; ++x)
                ASSERT_EQ(at(ctx, x, y), wanted(x, y))
                    << c.name << " " << size.width << "x" << size.height << " from " << corner.x
                    << (clipped ? " clipped" : "") << " at " << x << ", " << y;
            cairo_surface_destroy(want);
          }
        }
      }
    }
  });
}

// A picture of w × h pixels of every kind of alpha (clear, opaque and between, premultiplied);
// an RGB24 one with noise in its unused byte.
CGImageRef noiseOf(cairo_format_t format, int w, int h) {
  cairo_surface_t* s = cairo_image_surface_create(format, w, h);
  cairo_surface_flush(s);
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0xff;
  };
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) +
                                            y * cairo_image_surface_get_stride(s));
    for (int x = 0; x < w; ++x) {
      const uint32_t pick = next();
      uint32_t alpha = pick < 40 ? 0 : pick < 120 ? 0xff : next();
      if (format == CAIRO_FORMAT_RGB24) alpha = 0xff;
      const uint32_t top = format == CAIRO_FORMAT_RGB24 ? next() : alpha;
      row[x] =
          top << 24 | next() * alpha / 255 << 16 | next() * alpha / 255 << 8 | next() * alpha / 255;
    }
  }
  cairo_surface_mark_dirty(s);
  CGImageRef image = CGImage::createWithSurface(s);
  cairo_surface_destroy(s);
  return image;
}

// At its own size or half of it but off whole pixels (a list's row resting between them), a
// picture drawn again and again over the same backdrop lays the same pixels as when filtered
// where it lies (it is laid on from a copy, made once), wherever the fraction falls (half a pixel
// across, down or both, which the copy takes in halves, or elsewhere), with or without alpha, of
// any size down to a pixel, and under a clip that cuts through the same pixels as its edge.
TEST(CGContextTest, APictureOffWholePixelsDrawnAgainLaysTheSamePixels) {
  onEachRowRoutines([&] {
    struct Case {
      cairo_format_t format;
      CGFloat size;  // of the picture's own
      bool clipped;
      bool noise;
      int w, h;
    };
    std::vector<Case> cases;
    for (cairo_format_t format : {CAIRO_FORMAT_ARGB32, CAIRO_FORMAT_RGB24})
      for (CGFloat size : {1.0, 0.5})
        for (bool clipped : {false, true}) {
          cases.push_back({format, size, clipped, false, 10, 8});
          for (auto [w, h] : {std::pair{13, 9}, std::pair{1, 6}, std::pair{6, 1}, std::pair{2, 2}})
            cases.push_back({format, size, clipped, true, w, h});
        }
    for (const Case& c : cases) {
      for (CGPoint corner : {CGPoint{3.5, 2}, CGPoint{2, 4.5}, CGPoint{3.5, 4.5},
                             CGPoint{3.25, 4.75}, CGPoint{3.25, 4.5}}) {
        CGImageRef image = c.noise ? noiseOf(c.format, c.w, c.h)
                                   : tileOf(c.format, c.w, c.h, 1, c.format == CAIRO_FORMAT_ARGB32);
        auto draw = [&](bool filteredWhereItLies) {
          // y up, as a layer's picture is laid on: upright.
          auto ctx = rgbaContext(20, 16);
          ctx->setRGBFillColor(0.2, 0.5, 0.7, 1);
          ctx->fillRect(CGRectMake(0, 0, 20, 16));
          // A clip off whole pixels, far from the picture, keeps it from being laid on from a copy.
          if (filteredWhereItLies) ctx->clipToRect(CGRectMake(0.5, 0.5, 19, 15));
          const CGRect box = CGRectMake(corner.x, corner.y, c.w * c.size, c.h * c.size);
          if (c.clipped) ctx->clipToRect(box);
          ctx->drawImage(box, image);
          return ctx;
        };
        auto first = draw(true);
        for (int again = 1; again <= 3; ++again) {
          auto later = draw(false);
          for (size_t y = 0; y < 16; ++y)
            for (size_t x = 0; x < 20; ++x)
              ASSERT_EQ(at(later, x, y), at(first, x, y))
                  << c.format << (c.noise ? " noise " : " tile ") << c.w << "x" << c.h << " at "
                  << corner.x << ", " << corner.y << " times " << c.size
                  << (c.clipped ? " clipped" : "") << ", drawn " << again << " more, pixel " << x
                  << ", " << y;
        }
      }
    }
  });
}

// The copy of a picture moved by halves, written a row at a time, has every byte the filter
// gives drawing the picture there, edged or fading, whichever way it moves, of any size down to a
// pixel, with or without alpha, over pixels that held anything before.
TEST(CGContextTest, ACopyMovedByHalvesHasTheFiltersBytes) {
  onEachRowRoutines([&] {
    for (cairo_format_t format : {CAIRO_FORMAT_ARGB32, CAIRO_FORMAT_RGB24})
      for (int w : {1, 2, 3, 7, 8, 9, 33})
        for (int h : {1, 2, 5})
          for (bool edged : {true, false})
            for (auto [across, down] : {std::pair{false, false}, std::pair{true, false},
                                        std::pair{false, true}, std::pair{true, true}}) {
              CGImageRef image = noiseOf(format, w, h);
              cairo_surface_t* made = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w + 1, h + 1);
              cairo_surface_flush(made);
              std::memset(cairo_image_surface_get_data(made), 0xa5,
                          size_t(cairo_image_surface_get_stride(made)) * size_t(h + 1));
              cairo_surface_mark_dirty(made);
              CGShiftByHalves(made, image->surface(), across, down, edged);
              cairo_surface_flush(made);

              cairo_surface_t* want = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w + 1, h + 1);
              CGDrawShifted(want, image->surface(), across ? 0.5 : 0, down ? 0.5 : 0, edged);

              for (int y = 0; y <= h; ++y) {
                const auto* got = reinterpret_cast<const uint32_t*>(
                    cairo_image_surface_get_data(made) + y * cairo_image_surface_get_stride(made));
                const auto* wanted = reinterpret_cast<const uint32_t*>(
                    cairo_image_surface_get_data(want) + y * cairo_image_surface_get_stride(want));
                for (int x = 0; x <= w; ++x)
                  ASSERT_EQ(got[x], wanted[x])
                      << (format == CAIRO_FORMAT_RGB24 ? "RGB24 " : "ARGB32 ") << w << "x" << h
                      << (edged ? " edged" : " fading") << (across ? " across" : "")
                      << (down ? " down" : "") << ", pixel " << x << ", " << y;
              }
              cairo_surface_destroy(want);
              cairo_surface_destroy(made);
            }
  });
}

// At exactly half its size, square to the pixels and on whole ones, a picture shows the mean
// of each four of its pixels (rounded down, premultiplied), with or without alpha; elsewhere it
// is filtered as any picture is.
TEST(CGContextTest, AnImageDrawnAtHalfItsSizeShowsTheMeansOfItsFours) {
  onEachRowRoutines([&] {
    for (cairo_format_t format : {CAIRO_FORMAT_ARGB32, CAIRO_FORMAT_RGB24}) {
      // Of 8 columns, and of 10 (the means are taken two at a time where they can be).
      for (int width : {8, 10}) {
        CGImageRef image = tileOf(format, width, 6, 1, format == CAIRO_FORMAT_ARGB32);
        cairo_surface_t* s = image->surface();
        auto source = [&](int x, int y) {
          uint32_t p = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                                         y * cairo_image_surface_get_stride(s))[x];
          return format == CAIRO_FORMAT_RGB24 ? p | 0xff000000u : p;
        };
        auto drawn = rgbaContext(12, 10);
        // y up: the picture's top row lands on the context's top pixel row (memory row 0) + 2.
        drawn->drawImage(CGRectMake(3, 5, width / 2, 3), image);
        for (int y = 0; y < 3; ++y) {
          for (int x = 0; x < width / 2; ++x) {
            Pixel want{};
            for (int channel = 0; channel < 4; ++channel) {
              // ARGB words; the context holds R G B A.
              const int shift = channel == 3 ? 24 : 16 - 8 * channel;
              int sum = 0;
              for (int k = 0; k < 4; ++k)
                sum += (source(2 * x + k % 2, 2 * y + k / 2) >> shift) & 0xff;
              want[size_t(channel)] = sum / 4;
            }
            EXPECT_EQ(at(drawn, size_t(3 + x), size_t(2 + y)), want)
                << format << " of " << width << ", " << x << ", " << y;
          }
        }
        if (width != 8) continue;
        // Half a pixel off the pixels: filtered, it spreads over one more column.
        auto off = rgbaContext(12, 10);
        off->drawImage(CGRectMake(3.5, 5, 4, 3), image);
        EXPECT_GT(at(off, 7, 3)[3], 0);
        EXPECT_EQ(at(drawn, 7, 3)[3], 0);
      }
    }
  });
}

// A deferred pass paints into pixels of its own from its first painting call: what it draws
// is what an image context draws, with the clips made before it painted (saved and restored,
// even-odd too, among saves that clip nothing) in force.  A transparency layer begun before
// anything was painted, and a pass that paints nothing, draw the same too.
TEST(CGContextTest, ADeferredPassDrawsWhatAnImageContextDraws) {
  const std::vector<std::pair<std::string, std::function<void(CGContext&)>>> passes = {
      {"clips made before the first paint",
       [](CGContext& c) {
         c.clipToRect(CGRectMake(2, 2, 36, 26));
         c.saveGState();
         c.beginPath();
         c.addRect(CGRectMake(0, 0, 30, 30));
         c.addEllipseInRect(CGRectMake(6, 6, 14, 14));
         c.eoClip();
         c.saveGState();
         c.clipToRect(CGRectMake(0, 0, 4, 4));  // undone before anything is painted
         c.restoreGState();
         c.setRGBFillColor(0.9, 0.2, 0.1, 0.8);
         c.fillRect(CGRectMake(0, 0, 40, 30));
         c.restoreGState();
         c.setRGBFillColor(0.1, 0.3, 0.9, 0.5);
         c.fillEllipseInRect(CGRectMake(20, 5, 20, 20));
       }},
      {"saves that clip nothing among those that do",
       [](CGContext& c) {
         c.saveGState();
         c.saveGState();
         c.clipToRect(CGRectMake(4, 4, 30, 20));
         c.saveGState();
         c.setAlpha(0.7);
         c.saveGState();
         c.clipToRect(CGRectMake(0, 0, 12, 12));
         c.setRGBFillColor(0.9, 0.2, 0.1, 1);
         c.fillRect(CGRectMake(0, 0, 40, 30));
         c.restoreGState();
         c.restoreGState();
         c.setRGBFillColor(0.1, 0.3, 0.9, 0.5);
         c.fillRect(CGRectMake(8, 0, 40, 30));
         c.restoreGState();
         c.restoreGState();
         c.setRGBFillColor(0.2, 0.8, 0.2, 0.5);
         c.fillRect(CGRectMake(0, 20, 40, 10));
       }},
      {"a transparency layer first",
       [](CGContext& c) {
         c.setAlpha(0.5);
         c.beginTransparencyLayer();
         c.setRGBFillColor(0, 0.6, 0.2, 1);
         c.fillRect(CGRectMake(3, 3, 20, 20));
         c.fillRect(CGRectMake(13, 13, 20, 12));
         c.endTransparencyLayer();
         c.setRGBFillColor(0.5, 0.5, 0.5, 1);
         c.fillRect(CGRectMake(30, 0, 10, 10));
       }},
      {"nothing painted",
       [](CGContext& c) {
         c.clipToRect(CGRectMake(2, 2, 3, 3));
         c.setRGBFillColor(1, 0, 0, 1);
       }},
  };
  for (const auto& [what, pass] : passes) {
    auto deferred = CGContext::createDeferred(CGSizeMake(20, 15), 2);
    auto pixels = CGContext::createImageContext(CGSizeMake(20, 15), 2, false);
    deferred->scaleCTM(0.5, 0.5);
    pixels->scaleCTM(0.5, 0.5);
    pass(*deferred);
    pass(*pixels);
    EXPECT_EQ(deferred->paintCount(), pixels->paintCount()) << what;
    CGImageRef a = deferred->makeImage(), b = pixels->makeImage();
    ASSERT_TRUE(a && b) << what;
    cairo_surface_t *sa = a->surface(), *sb = b->surface();
    cairo_surface_flush(sa);
    cairo_surface_flush(sb);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x)
        ASSERT_EQ(reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(sa) +
                                                    y * cairo_image_surface_get_stride(sa))[x],
                  reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(sb) +
                                                    y * cairo_image_surface_get_stride(sb))[x])
            << what << " at " << x << ", " << y;
  }
}

TEST(CGContextTest, TheRecordingContextLogsWhatIsDrawnWhere) {
  auto c = CGContext::createRecording(CGSizeMake(100, 50), 2);
  ASSERT_TRUE(c->isRecording());
  c->setRGBFillColor(1, 0, 0, 1);
  c->fillRect(CGRectMake(10, 5, 20, 10));
  c->translateCTM(50, 0);
  c->setLineWidth(2);
  c->setGrayStrokeColor(0, 0.5);
  c->strokeRect(CGRectMake(0, 0, 10, 10));
  c->setAlpha(0.5);
  auto image = quadrantImage();
  image->setSourceName("quadrants");
  c->drawImage(CGRectMake(0, 20, 4, 4), image);
  c->record("drawText", CGRectMake(0, 30, 40, 12), "\"hi\"");
  EXPECT_EQ(c->recordsText(),
            "fillRect (10 5; 20 10) fill=rgba(1 0 0 1)\n"
            "strokeRect (50 0; 10 10) stroke=rgba(0 0 0 0.5) width=2\n"
            "drawImage (50 20; 4 4) image=\"quadrants\" size=2x2 alpha=0.5\n"
            "drawText (50 30; 40 12) \"hi\"\n");
  // Recording contexts have a flipped space of points.
  EXPECT_EQ(c->pixelWidth(), 200u);
  EXPECT_EQ(c->getCTM().d, -2);
}

TEST(CGContextTest, TheRecordingContextLogsTangentArcsStrokedClipsAndBlendModes) {
  auto c = CGContext::createRecording(CGSizeMake(100, 50));
  c->translateCTM(10, 0);
  c->moveToPoint(0, 0);
  c->addArcToPoint(20, 0, 20, 20, 5);
  // The path is kept in user space and can be read back.
  CGPath copy = c->copyPath();
  ASSERT_FALSE(copy.isEmpty());
  EXPECT_TRUE(CGPointEqualToPoint(copy.elements().front().points[0], CGPointMake(0, 0)));
  c->setLineWidth(2);
  c->replacePathWithStrokedPath();
  c->clip();
  c->setBlendMode(CGBlendMode::SourceAtop);
  c->setBlendMode(CGBlendMode::SourceAtop);  // no change, no record
  c->setBlendMode(CGBlendMode::Overlay);
  c->setBlendMode(CGBlendMode::Copy);
  std::vector<std::string> ops;
  for (const auto& r : c->records()) ops.push_back(r.description());
  ASSERT_EQ(ops.size(), 6u);
  EXPECT_EQ(ops[0], "arcToPoint (30 0; 0 0) toward=(30 20) radius=5");
  EXPECT_EQ(ops[1].rfind("strokedPath", 0), 0u);
  EXPECT_NE(ops[1].find("width=2"), std::string::npos);
  EXPECT_EQ(ops[2].rfind("clipToStrokedPath", 0), 0u);
  EXPECT_EQ(ops[3], "blendMode (0 0; 0 0) mode=20");
  EXPECT_EQ(ops[4], "blendMode (0 0; 0 0) mode=3");
  EXPECT_EQ(ops[5], "blendMode (0 0; 0 0) mode=17");
}

}  // namespace
