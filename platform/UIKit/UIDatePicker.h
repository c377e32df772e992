// A date picker of the platform's size (the frame's width, 216 points high whatever height it is
// given).  In date mode it shows three wheels, year, month and day, in the process time zone;
// the other modes keep their date the same way but show the date and time as one line.
//
// What callers rely on:
// - date() is never outside the bounds: setDate, setMinimumDate and setMaximumDate clamp it
//   (when the bounds cross, the maximum wins).
// - A new picker shows now (the process clock) in date-and-time mode.
// - In date mode a tap on a row of a wheel turns the wheel to that row (the rows above the
//   middle one go back, those below go on; months and days go round, a day past the month's
//   end stops at its last day); the picker then sends value changed when its date changed.
//   setDate sends nothing.
// Main thread only.
#pragma once

#include <optional>
#include <string>

#include "Foundation/Value.h"
#include "UIKit/UIControl.h"

enum class UIDatePickerMode { Time = 0, Date = 1, DateAndTime = 2, CountDownTimer = 3 };

class UIDatePicker : public UIControl {
 public:
  static constexpr CGFloat kHeight = 216;
  // Each wheel's row height; the middle row is the chosen value.
  static constexpr CGFloat kRowHeight = 44;

  UIDatePicker() : UIDatePicker(CGRectZero) {}
  explicit UIDatePicker(CGRect frame);

  NS_CLASS(UIDatePicker, UIControl)
 public:
  UIDatePickerMode datePickerMode() const { return mode_; }
  void setDatePickerMode(UIDatePickerMode mode);

  NSDateValue date() const { return date_; }
  // Kept within the bounds; sends nothing.
  void setDate(NSDateValue date, bool animated = false);
  const std::optional<NSDateValue>& minimumDate() const { return minimum_; }
  void setMinimumDate(std::optional<NSDateValue> date);
  const std::optional<NSDateValue>& maximumDate() const { return maximum_; }
  void setMaximumDate(std::optional<NSDateValue> date);

  // Every frame is 216 points high.
  void setFrame(CGRect frame) override;
  CGSize sizeThatFits(CGSize size) const override;
  void drawRect(CGRect rect) override;
  bool beginTrackingWithTouch(UITouch& touch, UIEvent* event) override;
  void endTrackingWithTouch(UITouch* touch, UIEvent* event) override;

 protected:
  void describeAttributes(std::string& line) const override;

 private:
  // Turns a date-mode wheel (0 year, 1 month, 2 day) by `steps` rows, within the bounds.
  void turnWheel(int wheel, int steps);
  // The wheel under a point of the bounds, or -1.
  int wheelAt(CGPoint point) const;
  NSDateValue clamped(NSDateValue date) const;

  UIDatePickerMode mode_ = UIDatePickerMode::DateAndTime;
  NSDateValue date_;
  std::optional<NSDateValue> minimum_;
  std::optional<NSDateValue> maximum_;
  CGPoint touchStart_{};
};
