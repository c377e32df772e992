// The parsers' readings of one value: the plain readings by their rule, and the typed readers
// as the general readers they stand for, over a value of every kind.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <tuple>
#include <vector>

#include "Common/Additions/NSDictionary+Values.h"
#include "model/ParserValues.h"
#include "uilib/core/NSArray+ULCategory.h"

namespace {

using namespace parser_values;

TEST(ParserValues, PlainReadingsTakeNumbersAndNumericTextsAndNothingElse) {
  // value, int64, int32, truth
  const std::tuple<Value, int64_t, int32_t, bool> cases[] = {
      {Value(), 0, 0, false},
      {Value::null(), 0, 0, false},
      {Value(true), 1, 1, true},
      {Value(false), 0, 0, false},
      {Value::character(2), 2, 2, true},
      {Value(42), 42, 42, true},
      {Value(-7), -7, -7, true},
      {Value((1LL << 40) + 5), (1LL << 40) + 5, 5, true},
      {Value(ULLONG_MAX), -1, -1, true},
      {Value(2.75), 2, 2, true},
      {Value(0.0), 0, 0, false},
      {Value(""), 0, 0, false},
      {Value(" -12px"), -12, -12, true},
      {Value("0"), 0, 0, false},
      {Value("YES"), 0, 0, true},
      {Value("99999999999"), 99999999999, INT_MAX, true},
      {Value::data("12"), 0, 0, false},
      {Value::date(5), 0, 0, false},
      {Value::arrayOf({Value(1)}), 0, 0, false},
      {Value::dictionaryOf({{"a", Value(1)}}), 0, 0, false},
  };
  for (const auto& [value, wide, narrow, truth] : cases) {
    SCOPED_TRACE(value.description());
    EXPECT_EQ(int64Of(value), wide);
    EXPECT_EQ(int32Of(value), narrow);
    EXPECT_EQ(truthOf(value), truth);
    // The typed readers of a value read it as the dictionary readers read a key's value.
    EXPECT_EQ(intValue(value, 77), getIntValue(value, 77));
    EXPECT_EQ(timeValue(value, -1), getTimeValueForKey(value, -1));
  }
}

TEST(ParserValues, TimeOfATextIsTheGeneralReadersEitherForm) {
  const char* texts[] = {
      "Sat Dec 07 10:00:00 +0800 2013",  "Fri Dec 06 22:15:00 -0530 2013",
      "Sat, 07 Dec 2013 10:00:00 +0800", "Sat Dec 07 10:00:00 +1400 2013",
      "sat dec 07 10:00:00 +0800 2013",  "Sat Dec 07 10:00:60 +0800 2013",
      "Sat Dec 07 24:00:00 +0800 2013",  "Sat Dec 07 10:00:00 +0800 1899",
      "Sat Dec 07 10:00:00 +0800 2013 ", "not a date",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(timeValue(Value(text), -1), getTimeValueForKey(Value(text), -1));
    const Value dic = Value::dictionaryOf({{"t", Value(text)}});
    EXPECT_EQ(timeValue(*dic.dictionaryPointer(), "t", -1), getTimeValueForKey(Value(text), -1));
  }
  EXPECT_EQ(timeValue(Value("Sat Dec 07 10:00:00 +0800 2013"), -1), 1386381600);
}

}  // namespace
