// Runs with TZ=Asia/Shanghai (UTC+8, no daylight saving), as every test process does.
#include <gtest/gtest.h>

#include <memory>

#include "Foundation/Clock.h"
#include "Foundation/NSDate.h"

namespace {

// 2013-05-01 02:00:00 UTC = 10:00:00 in Shanghai, a Wednesday.
constexpr double kMayDay = 1367373600;

// A Clock whose now() always returns the time it was built with, and which reports itself as
// virtual.
class FixedClock : public Clock {
 public:
  explicit FixedClock(double t) : t_(t) {}
  double now() const override { return t_; }
  bool isVirtual() const override { return true; }

 private:
  double t_;
};

// A new formatter with only the pattern set, so it uses the process's default zone and locale;
// {seconds} is a date given in seconds since 1970.
std::string format(const char* pattern, double seconds) {
  NSDateFormatter f;
  f.setDateFormat(pattern);
  return f.stringFromDate({seconds});
}

}  // namespace

TEST(DateFormatter, LocalPatternsUseTheProcessZone) {
  EXPECT_EQ(NSTimeZone::localTimeZone().name(), "Asia/Shanghai");
  EXPECT_EQ(format("yyyy-MM-dd HH:mm:ss", kMayDay), "2013-05-01 10:00:00");
  // Fifty-nine seconds later still reads 10:00, because a pattern without seconds drops them and
  // does not round.
  EXPECT_EQ(format("yyyy-MM-dd HH:mm", kMayDay + 59), "2013-05-01 10:00");
  EXPECT_EQ(format("yyMMddHHmmss", kMayDay + 5), "130501100005");
  EXPECT_EQ(format("yyMMdd", kMayDay), "130501");
  // Local midnight is 16:00 UTC of the day before.
  EXPECT_EQ(format("yyMMdd", kMayDay - 10 * 3600 - 1), "130430");
  // Ten hours back from 10:00 local is 00:00:00 on 1 May; one second earlier is still 30 April, as
  // the line above shows.
  EXPECT_EQ(format("yyMMdd", kMayDay - 10 * 3600), "130501");
}

TEST(DateFormatter, EnglishNamesInGMT) {
  NSDateFormatter f;
  f.setLocale("en_US");
  f.setTimeZone(*NSTimeZone::timeZoneWithName("GMT"));
  f.setDateFormat("EEE, d MMM yyyy HH:mm:ss");
  // The pattern has no zone field, so " GMT" is appended to compare against the full header form.
  EXPECT_EQ(f.stringFromDate({kMayDay}) + " GMT", "Wed, 1 May 2013 02:00:00 GMT");

  NSDateFormatter rfc;
  rfc.setLocale("en_US_POSIX");
  rfc.setTimeZone(NSTimeZone::timeZoneForSecondsFromGMT(0));
  rfc.setDateFormat("EEE, dd MMM yyyy HH:mm:ss z");
  // With a zero offset, z prints "GMT"; 784111777 is 08:49:37 UTC on that November day.
  EXPECT_EQ(rfc.stringFromDate({784111777}), "Sun, 06 Nov 1994 08:49:37 GMT");
}

TEST(DateFormatter, ReadsRFC1123Dates) {
  struct Case {
    const char* pattern;
    const char* text;
    double expected;
  };
  // The second case has no seconds field, so it is 37 s earlier; the third gives 16:49:37 at
  // +08:00, which is the same instant as the first.
  const Case cases[] = {
      {"EEE, dd MMM yyyy HH:mm:ss z", "Sun, 06 Nov 1994 08:49:37 GMT", 784111777},
      {"dd MMM yyyy HH:mm z", "06 Nov 1994 08:49 GMT", 784111740},
      {"EEE, dd MMM yyyy HH:mm:ss z", "Sun, 06 Nov 1994 16:49:37 GMT+08:00", 784111777},
  };
  for (const Case& c : cases) {
    NSDateFormatter f;
    f.setLocale("en_US_POSIX");
    f.setDateFormat(c.pattern);
    std::optional<NSDateValue> d = f.dateFromString(c.text);
    ASSERT_TRUE(d.has_value()) << c.text;
    EXPECT_EQ(d->secondsSince1970, c.expected) << c.text;
  }
}

TEST(DateFormatter, ParsingNeedsTheWholeTextAndValidFields) {
  NSDateFormatter full;
  full.setDateFormat("yyyy-MM-dd HH:mm:ss");
  NSDateFormatter shortForm;
  shortForm.setDateFormat("yyyy-MM-dd HH:mm");

  // Without a zone set, the text is read as Shanghai time, so 10:00 local gives kMayDay.
  EXPECT_EQ(full.dateFromString("2013-05-01 10:00:00")->secondsSince1970, kMayDay);
  // Seconds missing: only the short pattern reads it (the fallback the update poll uses).
  EXPECT_FALSE(full.dateFromString("2013-05-01 10:00").has_value());
  EXPECT_EQ(shortForm.dateFromString("2013-05-01 10:00")->secondsSince1970, kMayDay);
  // Trailing text is not ignored.
  EXPECT_FALSE(shortForm.dateFromString("2013-05-01 10:00:30").has_value());
  // Month 13 and 30 February are rejected outright instead of rolling over into the next month.
  EXPECT_FALSE(full.dateFromString("2013-13-01 10:00:00").has_value());
  EXPECT_FALSE(full.dateFromString("2013-02-30 10:00:00").has_value());
  EXPECT_FALSE(full.dateFromString("not a date").has_value());
  EXPECT_FALSE(full.dateFromString("").has_value());

  NSDateFormatter stamp;
  stamp.setDateFormat("yyMMddHHmmss");
  // The two-digit year 13 is read as 2013.
  EXPECT_EQ(stamp.dateFromString("130501100000")->secondsSince1970, kMayDay);
}

TEST(DateFormatter, ZonesAndFormatChanges) {
  NSDateFormatter f;
  f.setDateFormat("HH:mm");
  EXPECT_EQ(f.stringFromDate({kMayDay}), "10:00");
  // Five and a half hours behind GMT: 02:00 UTC becomes 20:30 the evening before.
  f.setTimeZone(NSTimeZone::timeZoneForSecondsFromGMT(-5 * 3600 - 30 * 60));
  EXPECT_EQ(f.stringFromDate({kMayDay}), "20:30");
  f.setTimeZone(*NSTimeZone::timeZoneWithName("UTC"));
  EXPECT_EQ(f.stringFromDate({kMayDay}), "02:00");
  f.setDateFormat("yyyy");
  // Even the distant future formats as an ordinary four-digit year in UTC.
  EXPECT_EQ(f.stringFromDate(NSDate::distantFuture()), "4001");
  // An unknown zone name gives no value instead of falling back to GMT.
  EXPECT_FALSE(NSTimeZone::timeZoneWithName("Nowhere/Atlantis").has_value());
  EXPECT_EQ(NSTimeZone::localTimeZone().secondsFromGMTForDate({kMayDay}), 8 * 3600);
}

TEST(Date, NowReadsTheProcessClock) {
  // Installs the fixed clock for the whole process, so every date() below reads kMayDay.
  setProcessClock(std::make_shared<FixedClock>(kMayDay));
  EXPECT_EQ(NSDate::date().secondsSince1970, kMayDay);
  EXPECT_EQ(NSDate::dateWithTimeIntervalSinceNow(300).secondsSince1970, kMayDay + 300);
  EXPECT_EQ(NSDate::timeIntervalSinceNow({kMayDay - 60}), -60);
  // Cleared before the test ends so that later tests do not read the fixed time; afterwards date()
  // gives real time, which is later than 2013.
  setProcessClock(nullptr);
  EXPECT_GT(NSDate::date().secondsSince1970, kMayDay);
  // distantFuture is measured from the 2001 reference date, hence the subtraction.
  EXPECT_EQ(NSDate::distantFuture().secondsSince1970 - NSTimeIntervalSince1970, 63113904000.0);
}

TEST(Calendar, SecondsSinceLocalMidnight) {
  // 2013-01-02 00:00:00 in Shanghai.
  const double midnight = 1357056000;
  struct Case {
    double offset;
    int expected;
  };
  // A full day of 86400 s lands on the next local midnight and wraps to 0.
  const Case cases[] = {{0, 0}, {123, 123}, {36000, 36000}, {86399, 86399}, {86400, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(NSCalendar::secondsSinceLocalMidnight({midnight + c.offset}), c.expected) << c.offset;

  NSDateComponents may = NSCalendar::components({kMayDay});
  EXPECT_EQ(may.year, 2013);
  EXPECT_EQ(may.month, 5);
  EXPECT_EQ(may.day, 1);
  EXPECT_EQ(may.hour, 10);
  EXPECT_EQ(may.weekday, 4);  // Wednesday, counting Sunday as 1
  // The same instant read in GMT is eight hours earlier: hour 2.
  EXPECT_EQ(NSCalendar::components({kMayDay}, *NSTimeZone::timeZoneWithName("GMT")).hour, 2);
}

TEST(DateFormatter, TheDayHalvesTakeTheSymbolsGiven) {
  NSDateFormatter f;
  f.setLocale("zh_CN");
  // hh is the 12-hour clock, so 15:00 local prints as 03; a gives the day half.
  f.setDateFormat("MM/dd/yyyy hh:mm:a");
  f.setAMSymbol("AM");
  f.setPMSymbol("PM");
  EXPECT_EQ(f.stringFromDate({kMayDay}), "05/01/2013 10:00:AM");
  EXPECT_EQ(f.stringFromDate({kMayDay + 5 * 3600}), "05/01/2013 03:00:PM");
  // A custom symbol replaces the locale's own even when it is not English.
  f.setPMSymbol("下午");
  EXPECT_EQ(f.stringFromDate({kMayDay + 5 * 3600}), "05/01/2013 03:00:下午");
}

TEST(DateFormatter, ShortStylesTakeTheProcessLocalesPattern) {
  NSDateFormatter f;
  f.setDateStyle(NSDateFormatterStyle::Short);
  f.setTimeStyle(NSDateFormatterStyle::Short);
  // Tests run in the C locale, which ICU takes as POSIX English: month/day/year, 12-hour time
  // with a narrow no-break space before the day period.
  EXPECT_EQ(f.stringFromDate({kMayDay}), "5/1/13, 10:00\u202FAM");
  // Setting both styles still reports the date style that was set.
  EXPECT_EQ(f.dateStyle(), NSDateFormatterStyle::Short);

  NSDateFormatter timeOnly;
  timeOnly.setTimeStyle(NSDateFormatterStyle::Short);
  // Five hours after 10:00 local is 15:00, shown in 12-hour form as 3:00 PM.
  EXPECT_EQ(timeOnly.stringFromDate({kMayDay + 3600 * 5}), "3:00\u202FPM");

  NSDateFormatter neither;
  neither.setDateFormat("yyyy");
  // A style of No, set after an explicit pattern, leaves that pattern in use.
  neither.setDateStyle(NSDateFormatterStyle::No);
  EXPECT_EQ(neither.stringFromDate({kMayDay}), "2013");
}
