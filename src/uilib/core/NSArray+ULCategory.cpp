#include <locale.h>
#include <time.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "uilib/core/NSArray+ULCategory.h"
#include "uilib/core/ULGlobal.h"

namespace {

// Date texts carry English day and month names whatever the device's language.
locale_t cLocale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(0));
  return loc;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + int64_t(doe) - 719468;
}

// Three letters as one number, for comparing a name at once.
constexpr uint32_t packed(const char* p) {
  return uint32_t(uint8_t(p[0])) | uint32_t(uint8_t(p[1])) << 8 | uint32_t(uint8_t(p[2])) << 16;
}

// Three-letter names, found with one look into a table keyed by the sum of their letters: the
// day names and the month names each take places of their own (checked when compiled).
class NameTable {
 public:
  template <size_t N>
  consteval explicit NameTable(const char* const (&names)[N]) {
    index_.fill(-1);
    for (size_t i = 0; i < N; ++i) {
      const size_t at = place(names[i]);
      if (index_[at] >= 0) throw "two names in one place";
      index_[at] = int8_t(i);
      packed_[at] = packed(names[i]);
    }
  }
  // The place of the three letters at `p` among the names, or -1.
  int indexOf(const char* p) const {
    const size_t at = place(p);
    return packed_[at] == packed(p) ? index_[at] : -1;
  }

 private:
  static constexpr size_t place(const char* p) {
    return (unsigned(uint8_t(p[0])) + uint8_t(p[1]) + uint8_t(p[2])) % 64;
  }
  std::array<int8_t, 64> index_{};
  std::array<uint32_t, 64> packed_{};  // 0 (no name) where index_ is -1
};

// The reply form's digit places ('9').
constexpr std::string_view kReplyDateDigits = "___ ___ 99 99:99:99 _9999 9999";

// Whether every digit place of the 30 bytes at `p` holds a digit: sixteen places a step where
// the machine allows.
bool digitsInPlace(const char* p) {
#if defined(__SSE2__)
  // Bit k set where byte k of the sixteen at `at` is a digit, or a place of the form is one.
  const auto digitsAt = [](const char* at) {
    const __m128i less =
        _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), _mm_set1_epi8('0'));
    return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(less, _mm_set1_epi8(9)), less)));
  };
  constexpr auto placesAt = [](size_t from) {
    unsigned mask = 0;
    for (size_t k = 0; k < 16; ++k) mask |= unsigned(kReplyDateDigits[from + k] == '9') << k;
    return mask;
  };
  // The digits stand in bytes 8 to 29.
  constexpr unsigned kFirst = placesAt(8), kSecond = placesAt(14);
  return (digitsAt(p + 8) & kFirst) == kFirst && (digitsAt(p + 14) & kSecond) == kSecond;
#else
  for (size_t i = 0; i < kReplyDateDigits.size(); ++i)
    if (kReplyDateDigits[i] == '9' && (p[i] < '0' || p[i] > '9')) return false;
  return true;
#endif
}

// The number of the two digits at `p`.
unsigned twoDigits(const char* p) {
  return unsigned(p[0] - '0') * 10 + unsigned(p[1] - '0');
}

// The form every reply carries, "Sat Dec 07 10:00:00 +0800 2013", read field by field.  Only
// the plain, valid form is taken here (canonical names, a real calendar day, times and offsets
// in range, nothing after the year); anything else is left to the general reader, which then
// decides as it always did.
bool parseReplyDate(std::string_view text, int64_t& seconds) {
  if (text.size() != 30) return false;
  const char* p = text.data();
  if (p[3] != ' ' || p[7] != ' ' || p[10] != ' ' || p[13] != ':' || p[16] != ':' || p[19] != ' ' ||
      p[25] != ' ')
    return false;
  static constexpr const char* kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  static constexpr NameTable kDays(kDayNames), kMonths(kMonthNames);
  const int month = kMonths.indexOf(p + 4);
  if (kDays.indexOf(p) < 0 || month < 0) return false;
  if (!digitsInPlace(p)) return false;
  const unsigned mday = twoDigits(p + 8), hour = twoDigits(p + 11), minute = twoDigits(p + 14),
                 second = twoDigits(p + 17), offsetHours = twoDigits(p + 21),
                 offsetMinutes = twoDigits(p + 23), century = twoDigits(p + 26),
                 yearInCentury = twoDigits(p + 28);
  if (p[20] != '+' && p[20] != '-') return false;
  const unsigned mon = unsigned(month) + 1;
  const int64_t year = int64_t(century) * 100 + yearInCentury;
  static constexpr unsigned kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const unsigned monthDays = kMonthDays[mon - 1] + (mon == 2 && leap ? 1 : 0);
  if (year < 1900 || mday < 1 || mday > monthDays || hour > 23 || minute > 59 || second > 59 ||
      offsetHours > 12 || offsetMinutes > 59)
    return false;
  int64_t offset = int64_t(offsetHours) * 3600 + int64_t(offsetMinutes) * 60;
  if (p[20] == '-') offset = -offset;
  seconds =
      daysFromCivil(year, mon, mday) * 86400 + int64_t(hour) * 3600 + minute * 60 + second - offset;
  return true;
}

bool parseDateText(const std::string& text, const char* format, int64_t& seconds) {
  struct tm tm {};
  if (!strptime_l(text.c_str(), format, &tm, cLocale())) return false;
  // timegm normalises the fields and may clear the offset, so keep it first.
  long offset = tm.tm_gmtoff;
  seconds = int64_t(timegm(&tm)) - offset;
  return true;
}

}  // namespace

int64_t getTimeValueForKey(const Value& obj, int64_t defaultValue) {
  if (obj.isNil()) return defaultValue;
  int64_t seconds = 0;
  if (obj.isString() && parseReplyDate(obj.string(), seconds)) return seconds;
  std::string text = obj.isNull()     ? std::string()
                     : obj.isString() ? std::string(obj.string())
                                      : obj.description();
  if (parseDateText(text, "%a %b %d %H:%M:%S %z %Y", seconds)) return seconds;
  if (parseDateText(text, "%a, %d %b %Y %H:%M:%S %z", seconds)) return seconds;
  return defaultValue;
}

void addNonEmptyString(NSArray& array, const Value& string) {
  if (ULStringHasText(string)) array.addObject(string);
}

void setNonEmptyString(NSDictionary& dictionary, const Value& string, std::string_view key) {
  if (ULStringHasText(string)) dictionary.setObject(string, key);
}

namespace {

// The elements that are objects answering the selector, from a copy of the array.
std::vector<std::shared_ptr<NSObject>> answering(const NSArray& array, std::string_view selector) {
  std::vector<std::shared_ptr<NSObject>> out;
  for (const Value& element : array.toVector())
    if (auto object = element.object(); object && object->respondsToSelector(selector))
      out.push_back(std::move(object));
  return out;
}

void performOnAll(const NSArray& array, std::string_view selector,
                  const std::vector<Value>& arguments) {
  for (auto& object : answering(array, selector)) object->performSelector(selector, arguments);
}

// Every object element of the array itself, by index, so that a change of the array meanwhile
// neither skips past its end nor stops the walk.
void sendToAll(const NSArray& array, std::string_view selector,
               const std::vector<Value>& arguments) {
  for (size_t i = 0; i < array.count(); ++i)
    if (auto object = array.objectAtIndex(i).object()) object->performSelector(selector, arguments);
}

}  // namespace

void perform(const NSArray& array, std::string_view selector) {
  performOnAll(array, selector, {});
}

void perform(const NSArray& array, std::string_view selector, const Value& first) {
  performOnAll(array, selector, {first});
}

void perform(const NSArray& array, std::string_view selector, const Value& first,
             const Value& second) {
  performOnAll(array, selector, {first, second});
}

void perform(const NSArray& array, std::string_view selector, const Value& first,
             const Value& second, const Value& third) {
  performOnAll(array, selector, {first, second, third});
}

void makeObjectsPerformSelector(const NSArray& array, std::string_view selector, const Value& first,
                                const Value& second) {
  sendToAll(array, selector, {first, second});
}

void makeObjectsPerformSelector(const NSArray& array, std::string_view selector, const Value& first,
                                const Value& second, const Value& third) {
  sendToAll(array, selector, {first, second, third});
}

Value objectWithValue(const NSArray& array, const Value& value, std::string_view key) {
  for (const Value& element : array.toVector()) {
    Value candidate;
    if (auto object = element.object())
      candidate = object->valueForKey(key);
    else if (element.isDictionary())
      candidate = element[key];
    else
      continue;
    if (candidate.isEqual(value)) return element;
  }
  return {};
}

Value objectWithClass(const NSArray& array, const NSClass& cls) {
  for (const Value& element : array.toVector())
    if (auto object = element.object(); object && object->isKindOfClass(cls)) return element;
  return {};
}

bool containsObject(const NSArray& array, const Value& object, std::string_view selector) {
  for (auto& element : answering(array, selector))
    if (element->performSelector(selector, {object}).boolValue()) return true;
  return false;
}
