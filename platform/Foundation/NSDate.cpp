/*
 * Backs NSDate, NSTimeZone, NSDateFormatter and NSCalendar with ICU. Dates are plain seconds since
 * 1970 and become ICU's millisecond UDate on each call into ICU. Time zones are kept as identifier
 * strings, and every operation that needs a zone builds a fresh icu::TimeZone from the name.
 * NSDateFormatter stores its settings in fields and builds an icu::SimpleDateFormat lazily in
 * rebuild. Every setter drops the built formatter, so the next format or parse rebuilds it from
 * the current fields.
 */
#include "Foundation/NSDate.h"

#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Foundation/Clock.h"

namespace {

// The caller owns the returned zone. For an unknown name ICU still returns a zone, carrying the
// unknown-zone identifier, which timeZoneWithName checks for.
std::unique_ptr<icu::TimeZone> icuZone(const std::string& name) {
  return std::unique_ptr<icu::TimeZone>(
      icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(name)));
}

std::string hostZoneName() {
  // The zone is asked of the host on each call, so a changed TZ shows in the next localTimeZone.
  std::unique_ptr<icu::TimeZone> tz(icu::TimeZone::detectHostTimeZone());
  icu::UnicodeString id;
  tz->getID(id);
  std::string out;
  id.toUTF8String(out);
  return out;
}

UDate toUDate(NSDateValue d) {
  // ICU counts milliseconds: 1.5 seconds becomes UDate 1500.
  return d.secondsSince1970 * 1000.0;
}

}  // namespace

// ---- NSDate ----

NSDateValue NSDate::date() {
  return {ClockNow()};
}

NSDateValue NSDate::dateWithTimeIntervalSinceNow(double seconds) {
  return {ClockNow() + seconds};
}

double NSDate::timeIntervalSinceNow(NSDateValue d) {
  // Positive for a date in the future.
  return d.secondsSince1970 - ClockNow();
}

// ---- NSTimeZone ----

std::optional<NSTimeZone> NSTimeZone::timeZoneWithName(std::string_view name) {
  if (name.empty()) return std::nullopt;
  std::unique_ptr<icu::TimeZone> tz = icuZone(std::string(name));
  icu::UnicodeString id;
  tz->getID(id);
  // An unknown identifier is recognised by the unknown-zone id ICU gives back in its place.
  if (id == icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID)) return std::nullopt;
  // The name is kept as the caller wrote it, not ICU's canonical form.
  return NSTimeZone(std::string(name));
}

NSTimeZone NSTimeZone::timeZoneForSecondsFromGMT(int seconds) {
  if (seconds == 0) return NSTimeZone("GMT");
  int a = std::abs(seconds);
  char buf[32];
  // Seconds are written only when the offset is not a whole minute: -19800 gives "GMT-05:30", and
  // 3661 gives "GMT+01:01:01".
  if (a % 60) {
    std::snprintf(buf, sizeof buf, "GMT%c%02d:%02d:%02d", seconds < 0 ? '-' : '+', a / 3600,
                  (a / 60) % 60, a % 60);
  } else {
    std::snprintf(buf, sizeof buf, "GMT%c%02d:%02d", seconds < 0 ? '-' : '+', a / 3600,
                  (a / 60) % 60);
  }
  return NSTimeZone(buf);
}

NSTimeZone NSTimeZone::localTimeZone() {
  return NSTimeZone(hostZoneName());
}

int NSTimeZone::secondsFromGMTForDate(NSDateValue date) const {
  std::unique_ptr<icu::TimeZone> tz = icuZone(name_);
  int32_t raw = 0, dst = 0;
  UErrorCode st = U_ZERO_ERROR;
  // false means the date is UTC, not wall time; the result is the standard offset plus any
  // daylight-saving offset at that instant, in seconds, or 0 if ICU reports a failure.
  tz->getOffset(toUDate(date), false, raw, dst, st);
  if (U_FAILURE(st)) return 0;
  return (raw + dst) / 1000;
}

// ---- NSDateFormatter ----

struct NSDateFormatter::Impl {
  // Stays null when the pattern or locale cannot be built. The Impl still exists then, so rebuild
  // does not retry until a setter resets impl_.
  std::unique_ptr<icu::SimpleDateFormat> format;
};

// The host zone is read once here; a later change of the host zone does not reach this formatter.
NSDateFormatter::NSDateFormatter() : zone_(NSTimeZone::localTimeZone()) {}

NSDateFormatter::~NSDateFormatter() = default;
NSDateFormatter::NSDateFormatter(NSDateFormatter&&) noexcept = default;
NSDateFormatter& NSDateFormatter::operator=(NSDateFormatter&&) noexcept = default;

void NSDateFormatter::setDateFormat(std::string_view pattern) {
  // Styles are left as they were; a later setDateStyle or setTimeStyle replaces this pattern.
  pattern_ = std::string(pattern);
  impl_.reset();
}

namespace {
icu::DateFormat::EStyle icuStyle(NSDateFormatterStyle style) {
  switch (style) {
    case NSDateFormatterStyle::No:
      return icu::DateFormat::kNone;
    case NSDateFormatterStyle::Short:
      return icu::DateFormat::kShort;
    case NSDateFormatterStyle::Medium:
      return icu::DateFormat::kMedium;
    case NSDateFormatterStyle::Long:
      return icu::DateFormat::kLong;
    case NSDateFormatterStyle::Full:
      return icu::DateFormat::kFull;
  }
  return icu::DateFormat::kNone;
}
}  // namespace

void NSDateFormatter::setDateStyle(NSDateFormatterStyle style) {
  dateStyle_ = style;
  applyStyles();
}

void NSDateFormatter::setTimeStyle(NSDateFormatterStyle style) {
  timeStyle_ = style;
  applyStyles();
}

void NSDateFormatter::applyStyles() {
  // With both styles No, the pattern and the locale stay as they were.
  if (dateStyle_ == NSDateFormatterStyle::No && timeStyle_ == NSDateFormatterStyle::No) return;
  const icu::Locale& locale = icu::Locale::getDefault();
  std::unique_ptr<icu::DateFormat> format(
      icu::DateFormat::createDateTimeInstance(icuStyle(dateStyle_), icuStyle(timeStyle_), locale));
  auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format.get());
  // Only a SimpleDateFormat exposes its pattern; any other kind leaves every field unchanged.
  if (!simple) return;
  icu::UnicodeString pattern;
  simple->toPattern(pattern);
  pattern_.clear();
  pattern.toUTF8String(pattern_);
  locale_ = locale.getName();
  impl_.reset();
}

void NSDateFormatter::setTimeZone(const NSTimeZone& zone) {
  zone_ = zone;
  impl_.reset();
}

void NSDateFormatter::setLocale(std::string_view identifier) {
  locale_ = std::string(identifier);
  impl_.reset();
}

void NSDateFormatter::setAMSymbol(std::string_view symbol) {
  amSymbol_ = std::string(symbol);
  impl_.reset();
}

void NSDateFormatter::setPMSymbol(std::string_view symbol) {
  pmSymbol_ = std::string(symbol);
  impl_.reset();
}

void NSDateFormatter::rebuild() const {
  // Runs from the const format and parse methods, which is why impl_ is mutable; an existing Impl
  // means nothing changed since the last build.
  if (impl_) return;
  impl_ = std::make_unique<Impl>();
  UErrorCode st = U_ZERO_ERROR;
  auto f = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(pattern_),
                                                   icu::Locale(locale_.c_str()), st);
  if (U_FAILURE(st)) return;
  // The formatter takes ownership of the zone, hence release.
  f->adoptTimeZone(icuZone(zone_.name()).release());
  // Non-lenient parsing refuses out-of-range fields such as month 13 instead of rolling them over.
  f->setLenient(false);
  if (!amSymbol_.empty() || !pmSymbol_.empty()) {
    // Works on a copy of the locale's symbols and replaces only the AM or PM text that was set;
    // "AM" and "PM" fill in only when the locale lists fewer than two.
    icu::DateFormatSymbols symbols(*f->getDateFormatSymbols());
    int32_t count = 0;
    const icu::UnicodeString* ampm = symbols.getAmPmStrings(count);
    icu::UnicodeString texts[2] = {count > 0 ? ampm[0] : icu::UnicodeString("AM"),
                                   count > 1 ? ampm[1] : icu::UnicodeString("PM")};
    if (!amSymbol_.empty()) texts[0] = icu::UnicodeString::fromUTF8(amSymbol_);
    if (!pmSymbol_.empty()) texts[1] = icu::UnicodeString::fromUTF8(pmSymbol_);
    symbols.setAmPmStrings(texts, 2);
    f->setDateFormatSymbols(symbols);
  }
  impl_->format = std::move(f);
}

std::string NSDateFormatter::stringFromDate(NSDateValue date) const {
  rebuild();
  // An unbuildable formatter formats every date as empty text.
  if (!impl_->format) return {};
  icu::UnicodeString out;
  impl_->format->format(toUDate(date), out);
  std::string s;
  out.toUTF8String(s);
  return s;
}

std::optional<NSDateValue> NSDateFormatter::dateFromString(std::string_view text) const {
  rebuild();
  if (!impl_->format || text.empty()) return std::nullopt;
  icu::UnicodeString u =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
  icu::ParsePosition pos(0);
  UDate d = impl_->format->parse(u, pos);
  // The parse must use up every UTF-16 unit of the text, so trailing characters fail it.
  if (pos.getErrorIndex() >= 0 || pos.getIndex() != u.length()) return std::nullopt;
  return NSDateValue{d / 1000.0};
}

// ---- NSCalendar ----

NSDateComponents NSCalendar::components(NSDateValue date) {
  return components(date, NSTimeZone::localTimeZone());
}

NSDateComponents NSCalendar::components(NSDateValue date, const NSTimeZone& zone) {
  UErrorCode st = U_ZERO_ERROR;
  // The calendar takes the zone; en_US_POSIX keeps the calendar setup apart from the process
  // locale.
  icu::GregorianCalendar cal(icuZone(zone.name()).release(), icu::Locale("en_US_POSIX"), st);
  NSDateComponents c;
  // If the calendar cannot be built, every field stays 0.
  if (U_FAILURE(st)) return c;
  cal.setTime(toUDate(date), st);
  // The extended year counts years before 1 as 0, -1, and so on, with no era.
  c.year = cal.get(UCAL_EXTENDED_YEAR, st);
  // ICU counts months from 0.
  c.month = cal.get(UCAL_MONTH, st) + 1;
  c.day = cal.get(UCAL_DATE, st);
  c.hour = cal.get(UCAL_HOUR_OF_DAY, st);
  c.minute = cal.get(UCAL_MINUTE, st);
  c.second = cal.get(UCAL_SECOND, st);
  c.weekday = cal.get(UCAL_DAY_OF_WEEK, st);
  return c;
}

int NSCalendar::secondsSinceLocalMidnight(NSDateValue date) {
  NSDateComponents c = components(date);
  return c.hour * 3600 + c.minute * 60 + c.second;
}
