/*
 * Parses the input as styled markup, then lays it out, draws it, hit-tests it and builds its
 * label's accessibility elements. It then runs a data detector over the same markup. Bits 0 and 1
 * of the first byte choose line-break and URL handling.
 */
#include "styledtext/StyledTextFuzzCheck.h"

#include <cmath>
#include <memory>
#include <string_view>

#include "CoreGraphics/CGContext.h"
#include "CoreText/FixedMetricsTextMeasurer.h"
#include "Foundation/NSDataDetector.h"
#include "UIKit/UIGraphics.h"
#include "uilib/styledtext/ULStyledText.h"
#include "uilib/styledtext/ULStyledTextLabel.h"

std::string styledTextFuzzCheck(const uint8_t* data, size_t size) {
  if (size == 0) return "";
  // Set on each call, so layout uses fixed metrics.
  TextMeasurer::setCurrent(std::make_shared<FixedMetricsTextMeasurer>());
  bool lineBreaks = data[0] & 1, urls = data[0] & 2;
  std::string markup(reinterpret_cast<const char*>(data + 1), size - 1);

  auto text = ULStyledText::textFromXHTML(markup, lineBreaks, urls);
  if (text) {
    text->setFont(UIFont::systemFontOfSize(14));
    // Widths 0 and 1 force heavy wrapping, and each width must give a whole, non-negative height.
    for (CGFloat width : {0.0, 1.0, 300.0}) {
      text->setWidth(width);
      CGFloat height = text->height();
      if (!std::isfinite(height) || height < 0 || height != std::ceil(height)) {
        return "a layout height that is not a whole number of points";
      }
      auto ctx = CGContext::createRecording(CGSizeMake(320, 200));
      UIGraphicsPushContext(ctx);
      text->drawAtPoint(CGPointMake(0, 0));
      UIGraphicsPopContext();
      // Includes y = height - 1, which is -1 for an empty layout.
      for (CGFloat y : {0.0, 5.0, height / 2, height - 1}) text->hitTest(CGPointMake(3, y));
    }
    (void)text->rootNode()->outerHTML();
    (void)text->description();
    auto label = std::make_shared<ULStyledTextLabel>(CGRectMake(0, 0, 300, 200));
    label->setText(text);
    label->layoutIfNeeded();
    long count = label->accessibilityElementCount();
    for (long i = 0; i < count; ++i) {
      if (!label->accessibilityElementAtIndex(i)) return "a missing accessibility element";
    }
  }

  // Detector ranges are in UTF-16 units, so the bound is the markup's UTF-16 length, not its byte
  // count.
  size_t length = utf16Length(markup);
  NSDataDetector detector(NSTextCheckingTypeLink | NSTextCheckingTypePhoneNumber |
                          NSTextCheckingTypeDate | NSTextCheckingTypeAddress);
  for (const auto& match : detector.matchesInString(markup)) {
    if (match.range.length == 0 || match.range.location + match.range.length > length) {
      return "a detected range outside the text";
    }
  }
  TextMeasurer::setCurrent(nullptr);
  return "";
}
