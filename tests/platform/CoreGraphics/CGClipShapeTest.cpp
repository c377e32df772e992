// A fill or a stroke square to the pixels comes out the same whatever the shape of the clip that
// cuts it: within a clip of several boxes on whole pixels (as a window repaints what changed),
// every pixel is what the same drawing without a clip makes there, for rectangles whose edges
// cut pixels in part, at one and two pixels a point.  A rounded rectangle whose curves the boxes
// do not cut does too.  (A curve that a box's edge cuts may still differ there by a unit: Cairo
// rasterises it within the box.)
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "CoreGraphics/CGBitmapContext.h"
#include "CoreGraphics/CGColor.h"
#include "CoreGraphics/CGContext.h"
#include "CoreGraphics/CGPath.h"

namespace {

constexpr int kClipTestWidth = 96, kClipTestHeight = 80;

struct ClippedShape {
  const char* name;
  std::function<void(CGContext&)> draw;
};

// The pixels of the drawing at `scale` pixels a point over a plain backdrop, cut by `clip` (in
// points; none: no clip).
std::vector<uint32_t> drawnWithin(const ClippedShape& shape, CGFloat scale,
                                  const std::vector<CGRect>& clip) {
  std::vector<uint32_t> pixels(size_t(kClipTestWidth) * kClipTestHeight, 0);
  auto ctx = CGBitmapContext::create(pixels.data(), kClipTestWidth, kClipTestHeight, 8,
                                     kClipTestWidth * 4, CGColorSpace::createDeviceRGB(),
                                     kCGImageAlphaNoneSkipFirst | kCGBitmapByteOrder32Little);
  ctx->setFillColorWithColor(CGColor::createGenericRGB(0.97, 0.97, 0.96, 1));
  ctx->fillRect(CGRectMake(0, 0, kClipTestWidth, kClipTestHeight));
  ctx->setBaseCTM(CGAffineTransformMake(scale, 0, 0, -scale, 0, kClipTestHeight));
  if (!clip.empty()) ctx->clipToRects(clip);
  shape.draw(*ctx);
  ctx->flush();
  return pixels;
}

TEST(CGClipShapeTest, WithinAClipOfSeveralBoxesEveryPixelIsTheUnclippedDrawings) {
  const auto colour = CGColor::createGenericRGB(0.95, 0.94, 0.92, 1);
  const auto ink = CGColor::createGenericRGB(0.2, 0.4, 0.7, 1);
  const std::vector<ClippedShape> shapes = {
      {"a rectangle a quarter off whole points",
       [&](CGContext& c) {
         c.setFillColorWithColor(colour);
         c.fillRect(CGRectMake(3.3, 10.25, 30, 20.5));
       }},
      {"a see-through rectangle",
       [&](CGContext& c) {
         c.setFillColorWithColor(CGColor::createGenericRGB(0.3, 0.6, 0.9, 0.5));
         c.fillRect(CGRectMake(2.75, 9.5, 31, 21.25));
       }},
      {"a stroked rectangle",
       [&](CGContext& c) {
         c.setStrokeColorWithColor(ink);
         c.setLineWidth(1);
         c.strokeRect(CGRectMake(4.25, 11.25, 28, 18));
       }},
      {"a rounded rectangle",
       [&](CGContext& c) {
         c.setFillColorWithColor(colour);
         CGPath outline;
         outline.addRoundedRect(nullptr, CGRectMake(3.3, 10.25, 30, 20.5), 6, 6);
         c.beginPath();
         c.addPath(outline);
         c.fillPath();
       }},
  };
  for (const CGFloat scale : {1.0, 2.0}) {
    // Boxes on whole pixels at both scales, two of them side by side and two one over the other.
    const std::vector<CGRect> boxes = {CGRectMake(0, 8, 20, 6), CGRectMake(20, 8, 10, 6),
                                       CGRectMake(8, 14, 12, 10), CGRectMake(8, 24, 12, 10),
                                       CGRectMake(28, 26, 16, 8)};
    for (const ClippedShape& shape : shapes) {
      SCOPED_TRACE(std::string(shape.name) + " at " + std::to_string(int(scale)) +
                   " pixels a point");
      const std::vector<uint32_t> whole = drawnWithin(shape, scale, {});
      const std::vector<uint32_t> cut = drawnWithin(shape, scale, boxes);
      int differing = 0;
      std::string first;
      for (const CGRect& box : boxes)
        for (int y = int(box.origin.y * scale); y < int(CGRectGetMaxY(box) * scale); ++y)
          for (int x = int(box.origin.x * scale); x < int(CGRectGetMaxX(box) * scale); ++x) {
            const size_t i = size_t(y) * kClipTestWidth + size_t(x);
            if ((whole[i] & 0xffffff) == (cut[i] & 0xffffff)) continue;
            if (differing++ == 0) {
              char what[96];
              std::snprintf(what, sizeof what, "pixel (%d, %d): clipped %06x, whole %06x", x, y,
                            cut[i] & 0xffffff, whole[i] & 0xffffff);
              first = what;
            }
          }
      EXPECT_EQ(differing, 0) << first;
    }
  }
}

}  // namespace
