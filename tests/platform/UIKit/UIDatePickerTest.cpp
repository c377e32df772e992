// The date picker as the app's forms use it: date mode, bounds read as "yyyy-MM-dd", today
// shown, and a date picked by tapping the wheels' rows.
#include <gtest/gtest.h>

#include "Foundation/NSDate.h"
#include "UIKit/UIDatePicker.h"
#include "UIKitTestSupport.h"
#include "support/ui/ScreenDriver.h"

namespace {

using UIDatePickerTest = UIKitTest;

NSDateValue day(const char* text) {
  NSDateFormatter formatter;
  formatter.setDateFormat("yyyy-MM-dd");
  return formatter.dateFromString(text).value();
}

std::string dayOf(NSDateValue date) {
  NSDateFormatter formatter;
  formatter.setDateFormat("yyyy-MM-dd");
  return formatter.stringFromDate(date);
}

TEST_F(UIDatePickerTest, ADateModePickerStaysWithinItsBoundsAndTurnsTheTappedWheel) {
  auto window = showWindow();
  // The platform's height, whatever the frame says; today at first.
  auto picker = std::make_shared<UIDatePicker>(CGRectMake(0, 244, 320, 100));
  EXPECT_EQ(picker->frame(), CGRectMake(0, 244, 320, 216));
  EXPECT_EQ(picker->date(), NSDate::date());
  picker->setDatePickerMode(UIDatePickerMode::Date);
  picker->setMinimumDate(day("1900-01-01"));
  picker->setMaximumDate(day("2099-01-01"));
  picker->setDate(day("2012-01-31"));
  window->addSubview(picker);
  int changes = 0;
  picker->addTarget(freeSelector("changed:", [&](const Value&) { ++changes; }),
                    UIControlEventValueChanged);
  EXPECT_EQ(picker->dump(), "UIDatePicker frame=(0 244; 320 216) date=2012-01-31\n");

  // The month wheel (middle), one row below its middle: February, the day kept within it.
  CGFloat middle = 244 + 108;
  ScreenDriver::tap(CGPointMake(160, middle + UIDatePicker::kRowHeight));
  EXPECT_EQ(dayOf(picker->date()), "2012-02-29");
  EXPECT_EQ(changes, 1);
  // The day wheel goes round within the month; the year wheel two rows up.
  ScreenDriver::wait(1);
  ScreenDriver::tap(CGPointMake(290, middle + UIDatePicker::kRowHeight));
  EXPECT_EQ(dayOf(picker->date()), "2012-02-01");
  ScreenDriver::wait(1);
  ScreenDriver::tap(CGPointMake(60, middle - 2 * UIDatePicker::kRowHeight));
  EXPECT_EQ(dayOf(picker->date()), "2010-02-01");
  EXPECT_EQ(changes, 3);
  // The middle row and a drag change nothing.
  ScreenDriver::wait(1);
  ScreenDriver::tap(CGPointMake(60, middle));
  ScreenDriver::drag(CGPointMake(60, middle + 60), CGPointMake(60, middle - 60));
  EXPECT_EQ(dayOf(picker->date()), "2010-02-01");
  EXPECT_EQ(changes, 3);

  // Dates and wheels stop at the bounds; the program's changes send nothing.
  picker->setDate(day("1850-06-01"));
  EXPECT_EQ(dayOf(picker->date()), "1900-01-01");
  picker->setDate(day("2098-12-31"));
  ScreenDriver::wait(1);
  ScreenDriver::tap(CGPointMake(60, middle + UIDatePicker::kRowHeight));
  EXPECT_EQ(dayOf(picker->date()), "2099-01-01");
  EXPECT_EQ(changes, 4);
  picker->setMaximumDate(day("2000-01-01"));
  EXPECT_EQ(dayOf(picker->date()), "2000-01-01");
  EXPECT_EQ(changes, 4);
}

}  // namespace
