// The pixels of a picture as premultiplied ARGB words in the machine's byte order, row by row
// from the top, for tests that compare or measure what was drawn.
#pragma once

#include <cstdint>
#include <vector>

#include "CoreGraphics/CGBitmapContext.h"
#include "CoreGraphics/CGImage.h"
#include "CoreGraphics/CGPixelLayout.h"

inline std::vector<uint32_t> pixelsOf(const CGImageRef& image) {
  size_t w = image->width(), h = image->height();
  std::vector<uint32_t> out(w * h);
  auto c = CGBitmapContext::create(out.data(), w, h, 8, w * 4, CGColorSpace::createDeviceRGB(),
                                   kCGImageAlphaPremultipliedFirst | CGNativeByteOrder32());
  c->setBlendMode(CGBlendMode::Copy);
  c->drawImage(CGRectMake(0, 0, CGFloat(w), CGFloat(h)), image);
  return out;
}
