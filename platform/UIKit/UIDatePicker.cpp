/*
 * Handles the picker's bounds, drawing and taps. Every date that comes in through setDate,
 * setMinimumDate or setMaximumDate is clamped against the optional bounds. In date mode, a tap
 * that ends close to where it began becomes a count of rows from the middle. turnWheel applies
 * that count to the local calendar fields, rebuilds the date through a formatter and passes it
 * back through setDate. drawRect reads the same date_ and mode_ to paint five rows per wheel, or
 * one formatted line, under a highlighted middle band. endTrackingWithTouch depends on
 * beginTrackingWithTouch having stored touchStart_ first.
 */
#include "UIKit/UIDatePicker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Foundation/NSClass.h"
#include "Foundation/NSDate.h"
#include "UIKit/NSString+UIKit.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIDrawingHelpers.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UITouch.h"

namespace {

// The share of the width of each date wheel: year, month, day.
constexpr CGFloat kWheelShare[] = {0.4, 0.3, 0.3};
// The white panel of the wheels inside the grey frame.
constexpr CGFloat kPickerInset = 8;
// A finger that moves farther than this spins nothing: only taps turn wheels.
constexpr CGFloat kTapSlop = 10;

// Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
bool isLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
  // Indexed by month - 1, so month 1 reads 31 and month 2 reads 28 unless the leap-year branch
  // above returned 29.
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && isLeapYear(year)) return 29;
  return kDays[(month - 1) % 12];
}

// The date of local calendar fields, through the formatter so that the zone's rules apply.
std::optional<NSDateValue> dateOf(const NSDateComponents& c) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day, c.hour,
                c.minute, c.second);
  NSDateFormatter formatter;
  formatter.setDateFormat("yyyy-MM-dd HH:mm:ss");
  // An empty result here makes turnWheel leave the date untouched.
  return formatter.dateFromString(text);
}

// n modulo the count, into 1 ... count.
int wrap(int n, int count) {
  // Works for values at or below zero too: n = 13 gives 1, n = 0 gives 12 and n = -1 gives 11 when
  // count is 12.
  return ((n - 1) % count + count) % count + 1;
}

}  // namespace

// The height is always kHeight whatever the frame says, and the picker starts at the current clock
// time.
UIDatePicker::UIDatePicker(CGRect frame)
    : UIControl(CGRectMake(frame.origin.x, frame.origin.y, frame.size.width, kHeight)),
      date_(NSDate::date()) {
  // The grey frame colour; drawRect paints the white panel inside it.
  setBackgroundColor(UIColor::colorWithRed(0.8, 0.82, 0.86, 1));
}

void UIDatePicker::setFrame(CGRect frame) {
  // Keeps the fixed height here too, so resizing never changes it.
  UIControl::setFrame(CGRectMake(frame.origin.x, frame.origin.y, frame.size.width, kHeight));
}

CGSize UIDatePicker::sizeThatFits(CGSize size) const {
  // A width of zero or less falls back to 320.
  return {size.width > 0 ? size.width : 320, kHeight};
}

void UIDatePicker::setDatePickerMode(UIDatePickerMode mode) {
  mode_ = mode;
  // Only a redraw is needed: the date itself is kept the same way in every mode and is not
  // re-clamped.
  setNeedsDisplay();
}

NSDateValue UIDatePicker::clamped(NSDateValue date) const {
  // The maximum is checked second, so when the bounds cross it wins: with minimum 100 and maximum
  // 50, a date of 70 becomes 100 and then 50.
  if (minimum_ && date.secondsSince1970 < minimum_->secondsSince1970) date = *minimum_;
  if (maximum_ && date.secondsSince1970 > maximum_->secondsSince1970) date = *maximum_;
  return date;
}

// The animated flag is ignored, and no value-changed action is sent.
void UIDatePicker::setDate(NSDateValue date, bool) {
  date_ = clamped(date);
  setNeedsDisplay();
}

void UIDatePicker::setMinimumDate(std::optional<NSDateValue> date) {
  minimum_ = date;
  // Re-clamps the current date against the new bound; clearing a bound leaves the date where it
  // was.
  setDate(date_);
}

void UIDatePicker::setMaximumDate(std::optional<NSDateValue> date) {
  maximum_ = date;
  setDate(date_);
}

void UIDatePicker::turnWheel(int wheel, int steps) {
  NSDateComponents c = NSCalendar::components(date_);
  switch (wheel) {
    case 0:
      // Years stop at 1 and 9999 rather than going round.
      c.year = std::clamp(c.year + steps, 1, 9999);
      break;
    case 1:
      c.month = wrap(c.month + steps, 12);
      break;
    case 2:
      // The day goes round within the current month: January 31 turned one row on becomes January
      // 1.
      c.day = wrap(c.day + steps, daysInMonth(c.year, c.month));
      break;
    default:
      return;
  }
  // After a year or month turn the day may not exist, as in January 31 moved to February; it stops
  // at the month's last day, 28 or 29.
  c.day = std::min(c.day, daysInMonth(c.year, c.month));
  // setDate clamps the result, so a turn past a bound lands on that bound.
  if (auto date = dateOf(c)) setDate(*date);
}

int UIDatePicker::wheelAt(CGPoint point) const {
  if (mode_ != UIDatePickerMode::Date) return -1;
  // Wheels split the inset panel 0.4/0.3/0.3. With a width of 320 the panel runs from 8 to 312:
  // year up to 129.6, month up to 220.8, day up to 312. Points at 312 and beyond, and any point in
  // another mode, give -1.
  CGRect panel = CGRectInset(bounds(), kPickerInset, kPickerInset);
  if (point.x < panel.origin.x) return -1;
  CGFloat left = panel.origin.x;
  for (int wheel = 0; wheel < 3; ++wheel) {
    left += kWheelShare[wheel] * panel.size.width;
    if (point.x < left) return wheel;
  }
  return -1;
}

bool UIDatePicker::beginTrackingWithTouch(UITouch& touch, UIEvent*) {
  // Only the start point is kept; it is compared with the end point when the touch ends.
  touchStart_ = touch.locationInView(this);
  return true;
}

void UIDatePicker::endTrackingWithTouch(UITouch* touch, UIEvent* event) {
  if (!touch) return;
  CGPoint end = touch->locationInView(this);
  // Anything moving more than kTapSlop is a drag and turns nothing.
  if (std::hypot(end.x - touchStart_.x, end.y - touchStart_.y) > kTapSlop) return;
  int wheel = wheelAt(end);
  // Rows are counted from the vertical middle. With a height of 216 the middle is 108: a tap at y
  // = 170 gives 62 / 44, about 1.41, rounded to 1 step on; a tap at y = 20 gives -2 steps back.
  int steps = int(std::lround((end.y - bounds().size.height / 2) / kRowHeight));
  if (wheel < 0 || steps == 0) return;
  NSDateValue before = date_;
  turnWheel(wheel, steps);
  // No event when the turn or the clamping left the date as it was, for example a year wheel
  // already at 9999.
  if (!(date_ == before)) sendActions(UIControlEventValueChanged, event);
}

void UIDatePicker::drawRect(CGRect) {
  auto ctx = UIGraphicsGetCurrentContext();
  CGRect b = bounds();
  CGRect panel = CGRectInset(b, kPickerInset, kPickerInset);
  ctx->beginPath();
  addRoundedRect(ctx, panel, 6);
  ctx->setGrayFillColor(1, 1);
  ctx->fillPath();
  CGFloat middle = CGRectGetMidY(b);
  auto font = UIFont::boldSystemFontOfSize(20);
  CGFloat lineHeight = font->lineHeight();
  auto row = [&](const std::string& text, CGRect column, int offset) {
    // Each row's text is centred vertically on middle + offset * kRowHeight.
    CGFloat y = middle + offset * kRowHeight - lineHeight / 2;
    // The chosen middle row is black and the rows around it are grey.
    ctx->setGrayFillColor(offset == 0 ? 0 : 0.55, 1);
    drawInRect(text, CGRectMake(column.origin.x, y, column.size.width, lineHeight), font,
               UILineBreakModeClip, UITextAlignmentCenter);
  };
  if (mode_ == UIDatePickerMode::Date) {
    NSDateComponents c = NSCalendar::components(date_);
    CGFloat left = panel.origin.x;
    for (int wheel = 0; wheel < 3; ++wheel) {
      CGFloat width = kWheelShare[wheel] * panel.size.width;
      CGRect column = CGRectMake(left, panel.origin.y, width, panel.size.height);
      for (int offset = -2; offset <= 2; ++offset) {
        int value = 0;
        std::string unit;
        if (wheel == 0) {
          value = c.year + offset;
          unit = "年";
          // Years outside 1 to 9999 leave that row blank.
          if (value < 1 || value > 9999) continue;
        } else if (wheel == 1) {
          value = wrap(c.month + offset, 12);
          unit = "月";
        } else {
          // Day rows go round within the length of the date's current month, matching turnWheel.
          value = wrap(c.day + offset, daysInMonth(c.year, c.month));
          unit = "日";
        }
        row(std::to_string(value) + unit, column, offset);
      }
      left += width;
      // Draws a separator only between wheels: two lines for three wheels.
      if (wheel < 2) {
        ctx->setGrayFillColor(0.75, 1);
        ctx->fillRect(CGRectMake(left - 0.5, panel.origin.y, 1, panel.size.height));
      }
    }
  } else {
    NSDateFormatter formatter;
    // Time mode shows only the hour and minute. Every other mode outside date mode, countdown
    // included, shows the date and time.
    formatter.setDateFormat(mode_ == UIDatePickerMode::Time ? "HH:mm" : "yyyy-MM-dd HH:mm");
    row(formatter.stringFromDate(date_), panel, 0);
  }
  // The chosen row's band.
  CGRect band = CGRectMake(b.origin.x, middle - kRowHeight / 2, b.size.width, kRowHeight);
  ctx->setRGBFillColor(0.45, 0.55, 0.75, 0.25);
  ctx->fillRect(band);
  ctx->setRGBStrokeColor(0.45, 0.55, 0.75, 0.8);
  ctx->strokeRect(CGRectInset(band, 0.5, 0.5));
}

void UIDatePicker::describeAttributes(std::string& line) const {
  UIControl::describeAttributes(line);
  NSDateFormatter formatter;
  // Date mode dumps only the day; the other modes include the time down to the second.
  formatter.setDateFormat(mode_ == UIDatePickerMode::Date ? "yyyy-MM-dd" : "yyyy-MM-dd HH:mm:ss");
  line += " date=" + formatter.stringFromDate(date_);
}

NS_CLASS_IMPLEMENTATION(UIDatePicker) {}
