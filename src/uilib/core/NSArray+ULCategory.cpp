#include <locale.h>
#include <time.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "uilib/core/NSArray+ULCategory.h"
#include "uilib/core/ULGlobal.h"
#include "uilib/core/ULWordTable.h"

namespace {

// Date texts carry English day and month names whatever the device's language.
locale_t cLocale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(0));
  return loc;
}

// The reply form: a digit where it shows one, no larger than that one (the tens of a day, an hour,
// a minute ... so that only a few values need a look of their own); '_' a name's letter or the
// offset's sign (read apart); any other byte as it stands.
constexpr std::string_view kReplyDateForm = "___ ___ 39 29:59:59 _1959 9999";

// The form as each byte's base and the most it may stand above it: a digit up to its cap above
// '0', a separator 0 above itself, a letter or the sign anything.
struct ReplyDateFormBytes {
  std::array<uint8_t, kReplyDateForm.size()> base{}, most{};
  consteval ReplyDateFormBytes() {
    for (size_t k = 0; k < kReplyDateForm.size(); ++k) {
      const char c = kReplyDateForm[k];
      const bool digit = c >= '0' && c <= '9';
      base[k] = uint8_t(digit ? '0' : c);
      most[k] = digit ? uint8_t(c - '0') : c == '_' ? 0xff : 0;
    }
  }
};
constexpr ReplyDateFormBytes kReplyDateFormBytes;

// Whether the 30 bytes at `p` fit the form (names and sign aside).
bool fitsReplyDateForm(const char* p) {
#if defined(__SSE2__)
  // Sixteen bytes a step, the second step overlapping the first: a bit for each byte that fits.
  const auto fitting = [p](size_t from) {
    const auto load = [](const void* at) {
      return _mm_loadu_si128(static_cast<const __m128i*>(at));
    };
    const __m128i above =
        _mm_sub_epi8(load(p + from), load(kReplyDateFormBytes.base.data() + from));
    const __m128i most = load(kReplyDateFormBytes.most.data() + from);
    return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(above, most), above)));
  };
  return (fitting(0) & fitting(kReplyDateForm.size() - 16)) == 0xffff;
#else
  for (size_t k = 0; k < kReplyDateForm.size(); ++k)
    if (uint8_t(p[k] - kReplyDateFormBytes.base[k]) > kReplyDateFormBytes.most[k]) return false;
  return true;
#endif
}

// Day and month names by their four bytes with the space after them.
template <size_t N>
consteval ULWordTable<uint32_t, N, 5> nameTable(const char* const (&names)[N]) {
  std::array<uint32_t, N> words{};
  for (size_t i = 0; i < N; ++i)
    words[i] = ULWordTable<uint32_t, N, 5>::wordOf({names[i][0], names[i][1], names[i][2], ' '});
  return ULWordTable<uint32_t, N, 5>(words);
}

// The place among a table's names of the name and space at `p`, or -1.
template <size_t N>
int nameAt(const ULWordTable<uint32_t, N, 5>& names, const char* p) {
  uint32_t word;
  std::memcpy(&word, p, sizeof word);
  return names.indexOf(word);
}

// The number of the two digits at `p`.
unsigned twoDigits(const char* p) {
  return unsigned(p[0] - '0') * 10 + unsigned(p[1] - '0');
}

// Days from 1970-01-01 to a day of a year from 1900 on (month 0 for January); a day past its
// month's end runs on into the next months, as it does for the general reader.
int64_t daysSince1970(unsigned year, unsigned month, unsigned day) {
  // Years are counted from March, so that a leap day ends its year: the days from March 1 to
  // the first of each month.
  static constexpr unsigned kDaysBefore[] = {306, 337, 0, 31, 61, 92, 122, 153, 184, 214, 245, 275};
  const unsigned y = year - (month < 2), centuries = y / 100;
  const unsigned days = y * 365 + y / 4 - centuries + centuries / 4 + kDaysBefore[month] + day - 1;
  return int64_t(days) - 719468;  // the days from 0000-03-01 to 1970-01-01
}

}  // namespace

bool readReplyDate(std::string_view text, int64_t& seconds) {
  if (text.size() != kReplyDateForm.size()) return false;
  const char* p = text.data();
  static constexpr const char* kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  static constexpr auto kDays = nameTable(kDayNames);
  static constexpr auto kMonths = nameTable(kMonthNames);
  const int month = nameAt(kMonths, p + 4);
  if (!fitsReplyDateForm(p) || nameAt(kDays, p) < 0 || month < 0 || (p[20] != '+' && p[20] != '-'))
    return false;
  const unsigned day = twoDigits(p + 8), hour = twoDigits(p + 11), minute = twoDigits(p + 14),
                 second = twoDigits(p + 17), offsetHours = twoDigits(p + 21),
                 offsetMinutes = twoDigits(p + 23),
                 year = twoDigits(p + 26) * 100 + twoDigits(p + 28);
  // The general reader takes any day 1 to 31; the rest (leap seconds, early years, far
  // offsets) is left to it.  Minutes and seconds, the offset's too, are in range by the form.
  if (day < 1 || day > 31 || hour > 23 || offsetHours > 12 || year < 1900) return false;
  const int64_t offset = int64_t(offsetHours * 3600 + offsetMinutes * 60);
  seconds = daysSince1970(year, unsigned(month), day) * 86400 + hour * 3600 + minute * 60 + second -
            (p[20] == '-' ? -offset : offset);
  return true;
}

namespace {

bool parseDateText(const std::string& text, const char* format, int64_t& seconds) {
  struct tm tm {};
  if (!strptime_l(text.c_str(), format, &tm, cLocale())) return false;
  // The offset the text names is applied, not the device's zone (see the header).  timegm
  // normalises the fields and may clear the offset, so keep it first.
  long offset = tm.tm_gmtoff;
  seconds = int64_t(timegm(&tm)) - offset;
  return true;
}

}  // namespace

int64_t getTimeValueForKey(const Value& obj, int64_t defaultValue) {
  if (obj.isNil()) return defaultValue;
  int64_t seconds = 0;
  if (obj.isString() && readReplyDate(obj.string(), seconds)) return seconds;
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
