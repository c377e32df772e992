#include "UIKit/UIStatusBar.h"

#include <cmath>

#include "Foundation/Clock.h"
#include "Foundation/NSDate.h"
#include "UIKit/NSString+UIKit.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIDevice.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIGraphics.h"

namespace {

constexpr CGFloat kStatusMargin = 6;
constexpr int kSignalBars = 5;

}  // namespace

std::string UIStatusBar::carrierText() {
  auto carrier = UIDevice::profile().carrier;
  return carrier && !carrier->carrierName.empty() ? carrier->carrierName : "No SIM";
}

std::string UIStatusBar::timeText() {
  // Formatted once a second of the clock rather than every frame.
  static double second = NAN;
  static std::string text;
  double now = std::floor(ClockNow());
  if (now != second) {
    NSDateFormatter formatter;
    formatter.setDateFormat("HH:mm");
    text = formatter.stringFromDate(NSDate::date());
    second = now;
  }
  return text;
}

std::optional<UIStatusBar::Look> UIStatusBar::look() {
  auto app = UIApplication::sharedApplication();
  CGRect bar = app->statusBarFrame();
  // Turned to a side it would be a column: the stand-in draws the portrait bar only.
  if (CGRectIsEmpty(bar) || bar.size.width < bar.size.height) return std::nullopt;
  return Look{bar, app->statusBarStyle(), bool(UIDevice::profile().carrier), carrierText(),
              timeText()};
}

namespace {

void drawLook(const CGContextRef& ctx, const UIStatusBar::Look& look) {
  CGRect bar = look.frame;
  bool dark = look.style != 0;
  CGFloat ink = dark ? 1 : 0;

  ctx->saveGState();
  // Nothing outside the frame: the compositor counts on it to know where the bar paints.
  ctx->clipToRect(bar);
  ctx->setGrayFillColor(dark ? 0 : 0.84, look.style == 1 ? 0.6 : 1);
  ctx->fillRect(bar);
  // A hairline under the light bar sets it off from a light screen.
  if (!dark) {
    ctx->setGrayFillColor(0.62, 1);
    ctx->fillRect(CGRectMake(bar.origin.x, CGRectGetMaxY(bar) - 0.5, bar.size.width, 0.5));
  }
  ctx->setGrayFillColor(ink, 1);

  auto font = UIFont::boldSystemFontOfSize(UIStatusBar::kFontSize);
  CGFloat textY = bar.origin.y + (UIStatusBar::kHeight - font->lineHeight()) / 2;
  CGFloat x = bar.origin.x + kStatusMargin;
  // The carrier's signal: five rising bars.
  if (look.signal) {
    for (int i = 0; i < kSignalBars; ++i) {
      CGFloat h = 3 + 2 * i;
      ctx->fillRect(CGRectMake(x + 4 * i, bar.origin.y + 15 - h, 3, h));
    }
    x += 4 * kSignalBars + 3;
  }
  UIGraphicsPushContext(ctx);
  drawAtPoint(look.carrier, CGPointMake(x, textY), font);
  CGSize timeSize = sizeWithFont(look.time, font);
  drawAtPoint(look.time, CGPointMake(bar.origin.x + (bar.size.width - timeSize.width) / 2, textY),
              font);
  UIGraphicsPopContext();

  // A full battery: its outline, its charge and the nub of its pole.
  CGRect battery = CGRectMake(CGRectGetMaxX(bar) - kStatusMargin - 2 - 22,
                              bar.origin.y + (UIStatusBar::kHeight - 10) / 2, 22, 10);
  ctx->setGrayStrokeColor(ink, 1);
  ctx->setLineWidth(1);
  ctx->strokeRect(CGRectInset(battery, 0.5, 0.5));
  ctx->fillRect(CGRectInset(battery, 2, 2));
  ctx->fillRect(CGRectMake(CGRectGetMaxX(battery), battery.origin.y + 3, 2, 4));
  ctx->restoreGState();
}

}  // namespace

void UIStatusBar::drawInContext(const CGContextRef& ctx) {
  auto now = look();
  if (ctx && now) drawLook(ctx, *now);
}
