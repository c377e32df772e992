/*
 * Keeps a per-thread stack of drawing contexts, where both UIGraphicsPushContext and the
 * image-context calls add entries. Image entries record that they came from an image context and
 * their scale, so getting the picture and ending act only on them. Every push first arms a
 * forgetter that clears the main thread's stack when the process's state restarts. The rect
 * helpers draw into whichever context is on top and do nothing when there is none.
 */
#include "UIKit/UIGraphics.h"

#include <cmath>
#include <vector>

#include "CoreGraphics/CGBitmapContext.h"
#include "CoreGraphics/CGPixelLayout.h"
#include "Foundation/ProcessState.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIScreen.h"

namespace {

// ctx is null for an image context whose size rounded to zero pixels; image lets End pop only
// entries that Begin pushed; scale becomes the produced UIImage's scale.
struct Entry {
  CGContextRef ctx;
  bool image = false;
  CGFloat scale = 1;
};

std::vector<Entry>& contextStack() {
  // Each thread gets its own stack, so image work on one thread never sees another thread's
  // contexts.
  thread_local std::vector<Entry> stack;
  return stack;
}

// A context left pushed on the main thread (drawing cut short) goes when the process's state
// restarts there; another thread's contexts belong to the work that begins and ends them.
void armPopAll() {
  static ProcessState::Forgetter popAll([] { contextStack().clear(); });
  popAll.arm();
}

}  // namespace

CGContextRef UIGraphicsGetCurrentContext() {
  auto& s = contextStack();
  // Null both for an empty stack and for a zero-size image context on top.
  return s.empty() ? nullptr : s.back().ctx;
}

void UIGraphicsPushContext(CGContextRef ctx) {
  armPopAll();
  contextStack().push_back({std::move(ctx), false, 1});
}

void UIGraphicsPopContext() {
  auto& s = contextStack();
  // Popping an empty stack does nothing, so an extra pop is harmless.
  if (!s.empty()) s.pop_back();
}

void UIGraphicsBeginImageContext(CGSize size) {
  UIGraphicsBeginImageContextWithOptions(size, false, 1);
}

void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, CGFloat scale) {
  // The negated test also catches negatives and NaN, not just 0, and sends them all to the
  // screen's scale.
  if (!(scale > 0)) scale = UIScreen::mainScreen()->scale();
  // Points become whole pixels rounded up, e.g. a width of 10.3 at scale 2 gives ceil(20.6) = 21;
  // negative sizes clamp to 0.
  size_t w = size_t(std::max(0.0, std::ceil(size.width * scale)));
  size_t h = size_t(std::max(0.0, std::ceil(size.height * scale)));
  auto ctx = CGBitmapContext::create(
      nullptr, w, h, 8, 0, CGColorSpace::createDeviceRGB(),
      (opaque ? kCGImageAlphaNoneSkipFirst : kCGImageAlphaPremultipliedFirst) |
          CGNativeByteOrder32());
  if (ctx) {
    // Scales points to pixels and flips y: with h = 20 and scale 2, point y = 0 maps to 20 and y =
    // 10 maps to 0, giving a top-left origin.
    ctx->setBaseCTM(CGAffineTransformMake(scale, 0, 0, -scale, 0, CGFloat(h)));
  }
  // A zero size gives no context, but the push keeps begin and end paired.
  armPopAll();
  contextStack().push_back({ctx, true, scale});
}

std::shared_ptr<UIImage> UIGraphicsGetImageFromCurrentImageContext() {
  auto& s = contextStack();
  if (s.empty() || !s.back().image || !s.back().ctx) return nullptr;
  // Image entries with a context hold only ones made by CGBitmapContext::create, so the cast
  // matches.
  auto bitmap = std::static_pointer_cast<CGBitmapContext>(s.back().ctx);
  return UIImage::imageWithCGImage(bitmap->createImage(), s.back().scale);
}

void UIGraphicsEndImageContext() {
  auto& s = contextStack();
  // A plain pushed context on top blocks the end, and the image context stays until that one is
  // popped.
  if (!s.empty() && s.back().image) s.pop_back();
}

void UIRectFill(CGRect rect) {
  if (auto ctx = UIGraphicsGetCurrentContext()) ctx->fillRect(rect);
}

void UIRectFillUsingBlendMode(CGRect rect, CGBlendMode mode) {
  auto ctx = UIGraphicsGetCurrentContext();
  if (!ctx) return;
  // Saving and restoring keeps the blend mode from outlasting this one fill.
  ctx->saveGState();
  ctx->setBlendMode(mode);
  ctx->fillRect(rect);
  ctx->restoreGState();
}

void UIRectFrame(CGRect rect) {
  auto ctx = UIGraphicsGetCurrentContext();
  if (!ctx) return;
  // A one-point line inside the rectangle, in the fill colour.
  ctx->saveGState();
  // Top and bottom strips span the full width, and the side strips skip the two corner pixels
  // already filled: a 10x10 rect gives two 10x1 and two 1x8 fills.
  ctx->fillRect(CGRectMake(rect.origin.x, rect.origin.y, rect.size.width, 1));
  ctx->fillRect(CGRectMake(rect.origin.x, CGRectGetMaxY(rect) - 1, rect.size.width, 1));
  ctx->fillRect(CGRectMake(rect.origin.x, rect.origin.y + 1, 1, rect.size.height - 2));
  ctx->fillRect(CGRectMake(CGRectGetMaxX(rect) - 1, rect.origin.y + 1, 1, rect.size.height - 2));
  ctx->restoreGState();
}

void UIRectClip(CGRect rect) {
  // The clip stays until the caller restores an earlier graphics state.
  if (auto ctx = UIGraphicsGetCurrentContext()) ctx->clipToRect(rect);
}
