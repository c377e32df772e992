/*
 * Draws one line of text and, while animating, a moving soft spotlight that redraws the text in a
 * second colour through a radial mask. A repeating timer advances spotlightPoint_, a fraction of
 * the text width, and requests redraws. drawRect paints the text, then clips to a radial gradient
 * image centred at that fraction and paints the text again in the spotlight colour. The bitmap
 * behind the mask is cached and rebuilt only when the bounds' size changes. The setters only store
 * their value and mark the view for redraw.
 */
#include "uilib/search/ULSearchlightLabel.h"

#include <cfloat>
#include <cmath>

#include "CoreGraphics/CGGradient.h"
#include "Foundation/NSClass.h"
#include "UIKit/NSString+UIKit.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIGraphics.h"
#include "uilib/style/ULDefaultStyleSheet.h"

ULSearchlightLabel::ULSearchlightLabel(CGRect frame) : UIView(frame) {
  // Falls back to a 14-point system font when the global sheet is not a ULDefaultStyleSheet.
  auto sheet = std::dynamic_pointer_cast<ULDefaultStyleSheet>(ULStyleSheet::globalStyleSheet());
  font_ = sheet ? sheet->font() : UIFont::systemFontOfSize(14);
  textColor_ = UIColor::colorWithWhite(0.25, 1);
  spotlightColor_ = UIColor::whiteColor();
  setBackgroundColor(UIColor::clearColor());
  // Center content mode puts the baseline near mid-height in drawRect.
  setContentMode(UIViewContentMode::Center);
}

ULSearchlightLabel::~ULSearchlightLabel() {
  // Invalidating stops the repeating timer, which would otherwise keep firing after the label is
  // gone.
  if (auto timer = timer_.lock()) timer->invalidate();
}

void ULSearchlightLabel::setText(std::string text) {
  text_ = std::move(text);
  setNeedsDisplay();
}

void ULSearchlightLabel::setFont(std::shared_ptr<UIFont> font) {
  font_ = std::move(font);
  setNeedsDisplay();
}

void ULSearchlightLabel::setTextColor(std::shared_ptr<UIColor> color) {
  textColor_ = std::move(color);
  setNeedsDisplay();
}

void ULSearchlightLabel::setSpotlightColor(std::shared_ptr<UIColor> color) {
  spotlightColor_ = std::move(color);
  setNeedsDisplay();
}

void ULSearchlightLabel::setTextAlignment(int alignment) {
  textAlignment_ = alignment;
  setNeedsDisplay();
}

void ULSearchlightLabel::startAnimating() {
  // Starting twice keeps the running timer and the spotlight's current position.
  if (isAnimating()) return;
  std::weak_ptr<ULSearchlightLabel> weak =
      std::static_pointer_cast<ULSearchlightLabel>(shared_from_this());
  timer_ = NSTimer::scheduledTimerWithTimeInterval(kStepInterval, true,
                                                   [weak](const std::shared_ptr<NSTimer>&) {
                                                     if (auto self = weak.lock())
                                                       self->updateSpotlight();
                                                   });
  // The spotlight starts half a text width to the left of the text, so it enters from off the
  // text.
  spotlightPoint_ = -0.5;
}

void ULSearchlightLabel::stopAnimating() {
  // The mask cache is dropped only when a timer was running. The redraw that follows paints plain
  // text.
  if (auto timer = timer_.lock()) {
    timer->invalidate();
    timer_.reset();
    mask_.reset();
  }
  setNeedsDisplay();
}

void ULSearchlightLabel::updateSpotlight() {
  // The spotlight moves kStep per tick from -0.5 and wraps back once past 2. Between 1.5 and 2 no
  // redraw is requested, which gives a pause with the spotlight past the text's right end before
  // the next sweep.
  spotlightPoint_ += kStep;
  if (spotlightPoint_ > 2) spotlightPoint_ = -0.5;
  if (spotlightPoint_ <= 1.5) setNeedsDisplay();
}

CGSize ULSearchlightLabel::sizeThatFits(CGSize) const {
  if (text_.empty() || !font_) return CGSizeZero;
  return sizeWithFont(text_, font_);
}

std::shared_ptr<CGBitmapContext> ULSearchlightLabel::maskContext() {
  // Sizes are rounded up and clamped at zero. For example, 100.4 by 20 bounds give a 101 by 20
  // bitmap with 404 bytes per row.
  size_t w = size_t(std::max<CGFloat>(0, std::ceil(bounds().size.width)));
  size_t h = size_t(std::max<CGFloat>(0, std::ceil(bounds().size.height)));
  // Empty bounds have no mask, so drawRect skips the spotlight.
  if (w == 0 || h == 0) {
    mask_.reset();
    return nullptr;
  }
  if (!mask_ || mask_->width() != w || mask_->height() != h) {
    mask_ = CGBitmapContext::create(nullptr, w, h, 8, 4 * w, CGColorSpace::createDeviceRGB(),
                                    kCGImageAlphaPremultipliedLast);
  }
  return mask_;
}

CGImageRef ULSearchlightLabel::newSpotlightMask(CGRect rect, CGPoint center, CGFloat radius) {
  auto mask = maskContext();
  if (!mask) return nullptr;
  mask->clearRect(rect);
  // Two stops: opaque white at the centre, fading to fully transparent at the radius.
  auto gradient = CGGradient::createWithColorComponents(CGColorSpace::createDeviceRGB(),
                                                        {1, 1, 1, 1, 0, 0, 0, 0}, {0, 1}, 2);
  // No extend options are passed, so pixels beyond the radius stay cleared.
  mask->drawRadialGradient(gradient, center, 0, center, radius, 0);
  return mask->createImage();
}

void ULSearchlightLabel::drawRect(CGRect rect) {
  if (text_.empty() || !font_) return;
  CGSize size = sizeThatFits(CGSizeZero);
  CGFloat frameWidth = bounds().size.width;
  CGFloat x = 0;
  // A value of 1 centres the text, 2 right-aligns it, and any other value draws from the left
  // edge. Centred, a 120-point text in a 200-point view starts at ceil(100 - 60) = 40.
  if (textAlignment_ == 1)
    x = std::ceil(frameWidth / 2 - size.width / 2);
  else if (textAlignment_ == 2)
    x = frameWidth - size.width;
  CGFloat capHeight = font_->capHeight();
  CGFloat baseline;
  // Centred, a 20-point rect and a 10-point cap height put the baseline at ceil(10 + 5) = 15.
  if (contentMode() == UIViewContentMode::Center)
    baseline = std::ceil(rect.size.height / 2 + capHeight / 2);
  else if (contentMode() == UIViewContentMode::Bottom)
    baseline = rect.size.height + font_->descender();
  else
    baseline = capHeight;
  // The platform's drawing places a line by its top; the baseline is the ascender below it.
  CGPoint at = CGPointMake(x, baseline - font_->ascender());

  auto ctx = UIGraphicsGetCurrentContext();
  if (!ctx) return;
  textColor_->set();
  drawAtPoint(text_, at, font_);
  // Without animation, only the plain text is drawn.
  if (!isAnimating()) return;
  // The centre sits at spotlightPoint_ of the text width and half a cap height above the baseline.
  // The radius is twice the cap height.
  CGPoint center =
      CGPointMake(x + size.width * spotlightPoint_, baseline - std::ceil(capHeight / 2));
  CGImageRef mask = newSpotlightMask(bounds(), center, 2 * capHeight);
  if (!mask) return;
  // Clipping happens inside a saved state, so only the second draw is masked and later drawing is
  // not clipped.
  ctx->saveGState();
  ctx->clipToMask(bounds(), mask);
  spotlightColor_->set();
  drawAtPoint(text_, at, font_);
  ctx->restoreGState();
}

NS_CLASS_IMPLEMENTATION(ULSearchlightLabel) {}
