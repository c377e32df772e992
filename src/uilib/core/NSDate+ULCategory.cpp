/*
 * Turns dates into display strings, either as fixed patterns or as relative phrases chosen by how
 * far the date lies from now. Each pattern's formatter is made once per start of the process's
 * state. The pattern is first passed through the library's string table and the formatter gets the
 * user's language locale, so later calls reuse it. The distance-based functions measure whole
 * seconds from the current time and pick a form by thresholds, moving from phrases to dates as the
 * gap grows.
 */
#include <cmath>
#include <map>
#include <memory>

#include "Foundation/NSString.h"
#include "Foundation/ProcessState.h"
#include "uilib/core/NSDate+ULCategory.h"
#include "uilib/core/ULGlobal.h"

namespace {

// The formatter of a pattern, made on first use (main thread only, as every caller is).
const NSDateFormatter& formatter(const char* pattern) {
  // Made in the user's language of the time: a restart makes them again.
  static ProcessState::Slot<std::map<std::string, std::unique_ptr<NSDateFormatter>>> formatters;
  // operator[] inserts an empty pointer for a new pattern, which the check below fills. The key is
  // the untranslated pattern.
  auto& f = (*formatters)[pattern];
  if (!f) {
    f = std::make_unique<NSDateFormatter>();
    // The pattern is looked up as a localized string, so a translation may change the order of the
    // fields.
    f->setDateFormat(ULLibraryLocalizedString(pattern));
    f->setLocale(ULUserLanguageLocale());
  }
  return *f;
}

std::string format(const char* pattern, NSDateValue date) {
  return formatter(pattern).stringFromDate(date);
}

std::string phrase(const char* text) {
  return ULLibraryLocalizedString(text);
}

std::string phrase(const char* text, long long number) {
  return stringWithFormat(ULLibraryLocalizedString(text), number);
}

double secondsFromNow(NSDateValue date) {
  return NSDate::timeIntervalSinceNow(date);
}

// Whole seconds away, in either direction.
long long absoluteSeconds(NSDateValue date) {
  // The sign is dropped, so past and future dates at the same distance format alike. The cast
  // truncates, so 59.9 seconds becomes 59.
  return (long long)std::fabs(secondsFromNow(date));
}

}  // namespace

NSDateValue dateWithToday() {
  NSDateValue now = NSDate::date();
  // Local midnight today: the whole seconds now, less the seconds already gone since local
  // midnight.
  return {std::floor(now.secondsSince1970) - NSCalendar::secondsSinceLocalMidnight(now)};
}

std::string formatTime(NSDateValue date) {
  return format("h:mm a", date);
}

std::string formatDate(NSDateValue date) {
  return format("EEEE, LLLL d, YYYY", date);
}

std::string formatShortTime(NSDateValue date) {
  long long s = absoluteSeconds(date);
  // Up to one second short of a day (86400 - 1) shows the time of day. Up to just under five days
  // (5 × 86400 - 1 = 431999) shows the weekday. Anything further shows a numeric date.
  if (s <= 86399) return formatTime(date);
  if (s <= 431999) return format("EEEE", date);
  return format("M/d/yy", date);
}

std::string formatDateTime(NSDateValue date) {
  long long s = absoluteSeconds(date);
  if (s <= 86399) return formatTime(date);
  if (s <= 431999) return format("EEE h:mm a", date);
  return format("MMM d h:mm a", date);
}

std::string formatMonth(NSDateValue date) {
  return format("MMMM", date);
}

std::string formatYear(NSDateValue date) {
  return format("yyyy", date);
}

std::string formatDay(NSDateValue date, const NSDateComponents& today,
                      const NSDateComponents& yesterday) {
  // Only day, month and year are compared, so any time on the same calendar day matches. The
  // caller supplies today and yesterday.
  NSDateComponents c = NSCalendar::components(date);
  auto sameDay = [&](const NSDateComponents& d) {
    return c.day == d.day && c.month == d.month && c.year == d.year;
  };
  if (sameDay(today)) return phrase("Today");
  if (sameDay(yesterday)) return phrase("Yesterday");
  return format("MMMM d", date);
}

std::string formatRelativeTime(NSDateValue date) {
  double s = secondsFromNow(date);
  if (s > 0) {
    // A date exactly now (s == 0) skips this branch and reads as "just a moment ago" below.
    if (s <= 1) return phrase("in just a moment");
    if (s < 60) return phrase("in %d seconds", (long long)s);
    if (s < 120) return phrase("in about a minute");
    if (s < 3600) return phrase("in %d minutes", (long long)(s / 60));
    if (s < 5400) return phrase("in about an hour");
    // Adding half an hour rounds to the nearest hour: 5400 s gives (5400 + 1800) / 3600 = 2 hours.
    if (s < 86400) return phrase("in %d hours", (long long)((s + 1800) / 3600));
    return formatDateTime(date);
  }
  if (s >= -1) return phrase("just a moment ago");
  if (s > -60) return phrase("%d seconds ago", (long long)-s);
  if (s > -120) return phrase("about a minute ago");
  if (s > -3600) return phrase("%d minutes ago", (long long)(-s / 60));
  if (s > -5400) return phrase("about an hour ago");
  // This mirrors the future rounding: s = -5400 gives (1800 + 5400) / 3600 = 2 hours.
  if (s > -86400) return phrase("%d hours ago", (long long)((1800 - s) / 3600));
  return formatDateTime(date);
}

std::string formatShortRelativeTime(NSDateValue date) {
  long long a = absoluteSeconds(date);
  if (a < 60) return phrase("<1m");
  // Minutes truncate, so 119 s gives 1m. Hours and days below add half a unit to round, so 129600
  // s (a day and a half) gives (129600 + 43200) / 86400 = 2d.
  if (a < 3600) return phrase("%dm", (long long)(double(a) / 60));
  if (a <= 86399) return phrase("%dh", (long long)(double(a + 1800) / 3600));
  if (a <= 604799) return phrase("%dd", (long long)(double(a + 43200) / 86400));
  return formatShortTime(date);
}
