/*
 * Scans UTF-8 text byte by byte for links, dates and phone numbers, turning each match into an
 * NSTextCheckingResult through the three factory functions. At every byte offset matchesInString
 * tries a link, then a yyyy-MM-dd date, then a phone number, limited to the kinds the detector
 * holds. The first kind that matches is recorded and the scan resumes at its end, so matches never
 * overlap. Each helper refuses a start preceded by a letter, digit or non-ASCII byte. Byte offsets
 * become UTF-16 ranges only when a result is recorded.
 */
#include "Foundation/NSDataDetector.h"

#include <cctype>

#include "Foundation/NSDate.h"

// Only resultType, range and URL are set; every other field keeps its default, so two link results
// compare equal when these three agree.
NSTextCheckingResult NSTextCheckingResult::linkCheckingResult(NSRange range, std::string url) {
  NSTextCheckingResult r;
  r.resultType = NSTextCheckingTypeLink;
  r.range = range;
  r.URL = std::move(url);
  return r;
}

NSTextCheckingResult NSTextCheckingResult::phoneNumberCheckingResult(NSRange range,
                                                                     std::string number) {
  NSTextCheckingResult r;
  r.resultType = NSTextCheckingTypePhoneNumber;
  r.range = range;
  r.phoneNumber = std::move(number);
  return r;
}

// The optional date becomes engaged only here; it holds seconds since 1970 as the caller computed
// them.
NSTextCheckingResult NSTextCheckingResult::dateCheckingResult(NSRange range, double date) {
  NSTextCheckingResult r;
  r.resultType = NSTextCheckingTypeDate;
  r.range = range;
  r.date = date;
  return r;
}

namespace {

bool isSpace(unsigned char c) {
  // ASCII white space only: the space plus tab, newline, vertical tab, form feed and carriage
  // return (0x09 to 0x0D).
  return c == ' ' || (c >= 0x09 && c <= 0x0D);
}
bool isASCIIDigit(unsigned char c) {
  return c >= '0' && c <= '9';
}
bool isWordByte(unsigned char c) {
  // Any byte of 0x80 or above counts as part of a word, so a UTF-8 letter or continuation byte
  // before a candidate blocks a match just as an ASCII letter does.
  return std::isalnum(c) || c >= 0x80;
}

bool startsWithNoCase(std::string_view text, size_t at, std::string_view prefix) {
  // The prefix must be given in lowercase, since only the text side is lowered; the size check
  // keeps every read inside text and needs at to be no more than text.size().
  if (text.size() - at < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[at + i])) != prefix[i]) return false;
  }
  return true;
}

// A link starting at `at`: its end (bytes), or 0.
size_t linkEnd(std::string_view text, size_t at, bool* www) {
  *www = false;
  size_t scheme = 0;
  if (startsWithNoCase(text, at, "http://")) {
    scheme = 7;
  } else if (startsWithNoCase(text, at, "https://")) {
    scheme = 8;
  } else if (startsWithNoCase(text, at, "www.")) {
    scheme = 4;
    *www = true;
  } else {
    return 0;
  }
  if (at > 0 && isWordByte(static_cast<unsigned char>(text[at - 1]))) return 0;
  size_t end = at + scheme;
  while (end < text.size() && !isSpace(static_cast<unsigned char>(text[end]))) ++end;
  return end > at + scheme ? end : 0;
}

size_t phoneEnd(std::string_view text, size_t at) {
  unsigned char first = static_cast<unsigned char>(text[at]);
  // A number may start only with a digit, '+' or '('.
  if (!(isASCIIDigit(first) || first == '+' || first == '(')) return 0;
  if (at > 0 && isWordByte(static_cast<unsigned char>(text[at - 1]))) return 0;
  // lastGood is the offset just past the last digit or closing parenthesis, so a trailing
  // separator or an unclosed '(' stays out of the match.
  size_t digits = 0, end = at, lastGood = 0;
  int open = 0;
  for (size_t i = at; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (isASCIIDigit(c)) {
      ++digits;
      lastGood = i + 1;
    } else if (c == '+' && i == at) {
    } else if (c == '(') {
      ++open;
    } else if (c == ')') {
      // A ')' with no open '(' ends the number before it.
      if (open == 0) break;
      --open;
      lastGood = i + 1;
    } else if (c == '-' || c == ' ' || c == '.') {
      // A separator must be followed by a digit or '(': in "555 1234." the final dot stops the
      // scan, and two spaces in a row end the number.
      if (i + 1 >= text.size() ||
          !(isASCIIDigit(static_cast<unsigned char>(text[i + 1])) || text[i + 1] == '(')) {
        break;
      }
    } else {
      break;
    }
    end = i + 1;
    // More than 15 digits rejects the whole run rather than cutting it short.
    if (digits > 15) return 0;
  }
  (void)end;
  // Example: "+1 (555) 123-4567" has 11 digits and lastGood just past the final 7, so all 17 bytes
  // are matched.
  if (digits < 7 || lastGood == 0) return 0;
  // A word byte right after the end refuses the match: "5551234abc" stops at 'a' with seven
  // digits, and that 'a' then rejects it.
  if (lastGood < text.size() && isWordByte(static_cast<unsigned char>(text[lastGood]))) return 0;
  return lastGood;
}

// "yyyy-MM-dd" at `at`: the date (midnight, local time), or nothing.
std::optional<double> dateAt(std::string_view text, size_t at) {
  // Fewer than ten bytes left cannot hold a date.
  if (text.size() - at < 10) return std::nullopt;
  if (at > 0 && isWordByte(static_cast<unsigned char>(text[at - 1]))) return std::nullopt;
  for (size_t i = 0; i < 10; ++i) {
    bool dash = i == 4 || i == 7;
    unsigned char c = static_cast<unsigned char>(text[at + i]);
    // Offsets 4 and 7 must be dashes and the other eight bytes digits.
    if (dash ? c != '-' : !isASCIIDigit(c)) return std::nullopt;
  }
  // A word byte after the tenth byte, such as an eleventh digit, refuses the date.
  if (at + 10 < text.size() && isWordByte(static_cast<unsigned char>(text[at + 10]))) {
    return std::nullopt;
  }
  auto number = [&](size_t from, size_t n) {
    int v = 0;
    for (size_t i = 0; i < n; ++i) v = v * 10 + (text[at + from + i] - '0');
    return v;
  };
  int y = number(0, 4), m = number(5, 2), d = number(8, 2);
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Gregorian rule: a year divisible by 100 is leap only if also divisible by 400, which decides
  // whether day 29 of month 2 is accepted.
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (m < 1 || m > 12 || d < 1 || d > kDays[m - 1] + (m == 2 && leap ? 1 : 0)) {
    return std::nullopt;
  }
  // Days from 1970-01-01 to the date (civil calendar).
  int yy = y - (m <= 2 ? 1 : 0);
  // yy counts years from March, putting the leap day last; era is the 400-year cycle, rounded down
  // for the yy of -1 that year 0 with month 1 or 2 gives.
  int era = (yy >= 0 ? yy : yy - 399) / 400;
  int yoe = yy - era * 400;
  // doy is the day within the March-based year: for April the month index is 1, and (153 * 1 + 2)
  // / 5 = 31 days before it.
  int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  // doe is the day within the 400-year era: 365 per year plus a leap day every fourth year except
  // centuries, with yoe in 0 to 399.
  int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 146097 is the number of days in 400 Gregorian years; subtracting 719468 makes the epoch day 0,
  // and times 86400 gives seconds at UTC midnight.
  double utc = (static_cast<double>(era) * 146097 + doe - 719468) * 86400.0;
  // The zone's offset is taken at that UTC instant and subtracted to reach local midnight; at
  // +28800 seconds, local midnight falls 28800 seconds before UTC midnight.
  int offset = NSTimeZone::localTimeZone().secondsFromGMTForDate(NSDateValue{utc});
  return utc - offset;
}

}  // namespace

std::vector<NSTextCheckingResult> NSDataDetector::matchesInString(std::string_view text) const {
  std::vector<NSTextCheckingResult> results;
  // Converts a byte span to a UTF-16 start and length through utf16IndexOfByteOffset, matching the
  // header's UTF-16 ranges.
  auto range = [&](size_t from, size_t to) {
    size_t start = utf16IndexOfByteOffset(text, from);
    return NSMakeRange(start, utf16IndexOfByteOffset(text, to) - start);
  };
  for (size_t at = 0; at < text.size();) {
    bool www = false;
    if (types_ & NSTextCheckingTypeLink) {
      if (size_t end = linkEnd(text, at, &www)) {
        std::string url(text.substr(at, end - at));
        results.push_back(
            NSTextCheckingResult::linkCheckingResult(range(at, end), www ? "http://" + url : url));
        at = end;
        continue;
      }
    }
    if (types_ & NSTextCheckingTypeDate) {
      // Dates come before phone numbers because phoneEnd would also accept "yyyy-MM-dd", which has
      // eight digits joined by dashes.
      if (auto date = dateAt(text, at)) {
        results.push_back(NSTextCheckingResult::dateCheckingResult(range(at, at + 10), *date));
        at += 10;
        continue;
      }
    }
    if (types_ & NSTextCheckingTypePhoneNumber) {
      if (size_t end = phoneEnd(text, at)) {
        results.push_back(NSTextCheckingResult::phoneNumberCheckingResult(
            range(at, end), std::string(text.substr(at, end - at))));
        at = end;
        continue;
      }
    }
    // On to the next word (a match never starts inside one).
    ++at;
  }
  return results;
}
