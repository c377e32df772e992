// A one-line label whose text a spotlight can sweep: while animating, a radial highlight in the
// spotlight colour moves across the text from half a text width before it to one and a half
// widths along, pauses off to the right, and starts again, 32 steps a second.
//
// Every character of the text is drawn (in the font, through the platform's text drawing).
// The spotlight's mask is as large as the label and follows its size; a label of no size has
// none and draws no spotlight.  Main thread only.
#pragma once

#include <memory>
#include <string>

#include "CoreGraphics/CGBitmapContext.h"
#include "Foundation/NSTimer.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIView.h"

class ULSearchlightLabel : public UIView {
  NS_CLASS(ULSearchlightLabel, UIView)

 public:
  static constexpr double kStepInterval = 1.0 / 32;
  static constexpr CGFloat kStep = 0.040625;

  ULSearchlightLabel() : ULSearchlightLabel(CGRectZero) {}
  // initWithFrame:
  explicit ULSearchlightLabel(CGRect frame);
  ~ULSearchlightLabel() override;

  const std::string& text() const { return text_; }
  void setText(std::string text);
  const std::shared_ptr<UIFont>& font() const { return font_; }
  void setFont(std::shared_ptr<UIFont> font);
  const std::shared_ptr<UIColor>& textColor() const { return textColor_; }
  void setTextColor(std::shared_ptr<UIColor> color);
  const std::shared_ptr<UIColor>& spotlightColor() const { return spotlightColor_; }
  void setSpotlightColor(std::shared_ptr<UIColor> color);
  // 0 left, 1 centre, 2 right.
  int textAlignment() const { return textAlignment_; }
  void setTextAlignment(int alignment);

  bool isAnimating() const { return timer_.lock() != nullptr; }
  void startAnimating();
  void stopAnimating();
  // One step of the sweep (the timer's).
  void updateSpotlight();
  // The spotlight's position as a fraction of the text's width.
  CGFloat spotlightPoint() const { return spotlightPoint_; }

  CGSize sizeThatFits(CGSize size) const override;
  void drawRect(CGRect rect) override;

 protected:
  bool isAccessibilityElementByDefault() const override { return true; }
  std::string defaultAccessibilityLabel() const override { return text_; }

 private:
  // The mask for the label's current size; nullptr at no size.
  std::shared_ptr<CGBitmapContext> maskContext();
  CGImageRef newSpotlightMask(CGRect rect, CGPoint center, CGFloat radius);

  std::string text_;
  std::shared_ptr<UIFont> font_;
  std::shared_ptr<UIColor> textColor_;
  std::shared_ptr<UIColor> spotlightColor_;
  int textAlignment_ = 0;
  std::weak_ptr<NSTimer> timer_;
  CGFloat spotlightPoint_ = 0;
  std::shared_ptr<CGBitmapContext> mask_;
};
