// The string and collection operations: guarded appends, white-space tests, queries,
// escaping, version order and reading date texts.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "Foundation/NSUUID.h"
#include "uilib/core/NSArray+ULCategory.h"
#include "uilib/core/NSString+ULAdditions.h"

// stringByAppendingStringNormal appends only a non-empty string value. The loop checks that an
// empty string, an empty Value, a number and the null value each leave "ab" unchanged, and the
// streamed description names whichever case fails.
TEST(NSStringULAdditions, AppendingNormallyAddsOnlyText) {
  EXPECT_EQ(stringByAppendingStringNormal("ab", Value("cd")), "abcd");
  for (const Value& nothing : {Value(""), Value(), Value(12), Value::null()})
    EXPECT_EQ(stringByAppendingStringNormal("ab", nothing), "ab") << nothing.description();
}

// The two predicates differ only on line ends. " \n" is blank for isWhitespaceAndNewlines but not
// empty-or-whitespace for isEmptyOrWhitespace, and the empty string passes both.
TEST(NSStringULAdditions, WhiteSpaceTests) {
  const std::tuple<const char*, bool, bool> cases[] = {
      // text, isWhitespaceAndNewlines, isEmptyOrWhitespace
      {"", true, true},
      {" \t ", true, true},
      {" \n", true, false},          // a line end counts as content for the second
      {"\xe3\x80\x80", true, true},  // the ideographic space
      {" x ", false, false},
  };
  for (auto& [text, blank, empty] : cases) {
    EXPECT_EQ(isWhitespaceAndNewlines(text), blank) << text;
    EXPECT_EQ(isEmptyOrWhitespace(text), empty) << text;
  }
}

TEST(NSStringULAdditions, QueriesReadAndWrite) {
  // The query mixes '&' and ';' separators and has a repeated key, a bare key, a value holding '='
  // and a bad escape. Only a, b and c survive: the later "a" wins, and the bare key, "x=y=z" and
  // the bad escape are dropped.
  auto dict = queryDictionaryUsingEncoding("a=1&b=x%20y;c=%E4%B8%AD&a=2&bare&x=y=z&bad=%zz",
                                           NSUTF8StringEncoding);
  // The parsed dictionary comes back immutable, so callers cannot add to it.
  EXPECT_FALSE(dict->isMutable());
  EXPECT_EQ(dict->count(), 3u);
  EXPECT_EQ(dict->objectForKey("a").string(), "2");
  EXPECT_EQ(dict->objectForKey("b").string(), "x y");
  EXPECT_EQ(dict->objectForKey("c").string(), "\xe4\xb8\xad");

  // queryContents keeps every value of a repeated key, in order, as an array. It turns a bare key
  // into an array holding the null value and drops "x=y=z". Comparing descriptions checks the
  // whole nested structure in one assertion.
  auto contents = queryContentsUsingEncoding("a=1&a=2&b&x=y=z", NSUTF8StringEncoding);
  EXPECT_EQ(Value(contents).description(),
            Value(Value::dictionaryOf(
                      {{"a", Value::arrayOf({"1", "2"})}, {"b", Value::arrayOf({Value::null()})}}))
                .description());

  // Values are escaped, so '=' becomes %3D and '?' becomes %3F, and the number 5 is written as
  // text. The query starts with '?' on a bare URL and is joined with '&' when the URL already has
  // one; the keys appear as q, then n.
  auto query = makeDictionary({{"q", Value("a=b?c")}, {"n", Value(5)}});
  EXPECT_EQ(stringByAddingQueryDictionary("http://h/p", query), "http://h/p?q=a%3Db%3Fc&n=5");
  EXPECT_EQ(stringByAddingQueryDictionary("http://h/p?x=1", query),
            "http://h/p?x=1&q=a%3Db%3Fc&n=5");
}

TEST(NSStringULAdditions, TheTwoEscapesAndUnescaping) {
  // The two encoders differ. urlEncoded leaves the apostrophe and '+' as they are, while
  // URLEncodedString escapes both, along with newline, tab and quotes. Both write non-ASCII bytes
  // as uppercase percent pairs and leave '~' alone.
  EXPECT_EQ(urlEncoded("a b&c=d/e?f#g%h'i+j!*();:@$,[]\xe2\x80\x99\xe4\xb8\xad"),
            "a%20b%26c%3Dd%2Fe%3Ff%23g%25h'i+j%21%2A%28%29%3B%3A%40%24%2C%5B%5D%E2%80%99%E4%B8%AD");
  EXPECT_EQ(URLEncodedString("a b=c,!$&'()*+;@?\n\"<>#\t:/~\xef\xbf\xbc"),
            "a%20b%3Dc%2C%21%24%26%27%28%29%2A%2B%3B%40%3F%0A%22%3C%3E%23%09%3A%2F~%EF%BF%BC");
  // Decoding keeps '+' as a plus rather than turning it into a space.
  EXPECT_EQ(URLDecodedString("a%20b%E4%B8%AD+"), "a b\xe4\xb8\xad+");
  // A '%' without two hex digits after it fails the whole decode with nullopt instead of returning
  // a partial text.
  EXPECT_EQ(URLDecodedString("100%"), std::nullopt);
}

// A plain version sorts after any of its alphas ("1.0" is descending against "1.0a2"). Alpha
// numbers compare as numbers, so a2 comes before a10. The leading part compares as text, which
// puts "1.10" before "1.9".
TEST(NSStringULAdditions, VersionsCompareFirstPartsAsTextThenAlphas) {
  const std::tuple<const char*, const char*, NSComparisonResult> cases[] = {
      {"1.0", "1.0", NSOrderedSame},         {"1.0", "1.0a2", NSOrderedDescending},
      {"1.0a2", "1.0", NSOrderedAscending},  {"1.0a2", "1.0a10", NSOrderedAscending},
      {"1.10", "1.9", NSOrderedAscending},  // plain string order, as written
      {"2.0a1", "1.9", NSOrderedDescending},
  };
  for (auto& [a, b, order] : cases) EXPECT_EQ(versionStringCompare(a, b), order) << a << " " << b;
}

TEST(NSStringULAdditions, DigestsAndGuids) {
  // Digests are expected as lowercase hex text.
  EXPECT_EQ(md5Hash("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(sha1Hash("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  // An empty input gives the empty text, not a digest.
  EXPECT_EQ(md5Hash(""), "");
  // A guid is 36 characters, and two calls give different values.
  std::string guid = generateGuid();
  EXPECT_EQ(guid.size(), 36u);
  EXPECT_NE(guid, generateGuid());
}

// All three texts name one instant: the two layouts at +0800, and the same moment written at
// +0000. Anything that is not a date text, including null, the empty value and a number, returns
// the default -1 passed as the second argument.
TEST(NSArrayULCategory, DateTextsReadWithTheirOffset) {
  // 2013-06-01 10:00:00 in UTC+8.
  constexpr int64_t kTime = 1370052000;
  const std::pair<Value, int64_t> cases[] = {
      {Value("Sat Jun 01 10:00:00 +0800 2013"), kTime},
      {Value("Sat, 01 Jun 2013 10:00:00 +0800"), kTime},
      {Value("Sat Jun 01 02:00:00 +0000 2013"), kTime},
      {Value("not a date"), -1},
      {Value::null(), -1},
      {Value(), -1},
      {Value(42), -1},
  };
  for (auto& [text, seconds] : cases)
    EXPECT_EQ(getTimeValueForKey(text, -1), seconds) << text.description();
}

// For each month the test builds "Day Mon 15 12:00:00 +0000 2020" with all seven day names and
// expects timegm of the same broken-down time. The day name is therefore not checked against the
// real weekday.
TEST(NSArrayULCategory, EveryDayAndMonthNameReads) {
  const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int month = 0; month < 12; ++month) {
    struct tm tm {};
    tm.tm_year = 2020 - 1900;
    tm.tm_mon = month;
    tm.tm_mday = 15;
    tm.tm_hour = 12;
    const int64_t expected = int64_t(timegm(&tm));
    for (const char* day : days) {
      const std::string text = std::string(day) + " " + months[month] + " 15 12:00:00 +0000 2020";
      EXPECT_EQ(getTimeValueForKey(Value(text), -1), expected) << text;
    }
  }
  // One wrong letter in the month name or the day name makes the text unreadable, and the default
  // comes back.
  EXPECT_EQ(getTimeValueForKey(Value("Sat Jux 15 12:00:00 +0000 2020"), -1), -1);
  EXPECT_EQ(getTimeValueForKey(Value("Sbt Jun 15 12:00:00 +0000 2020"), -1), -1);
}

// Only "a" is kept. Both helpers skip the empty string, the number and the empty value, so the
// dictionary's single key is "k" followed by "a"'s description.
TEST(NSArrayULCategory, OnlyNonEmptyStringsAreAdded) {
  auto array = makeArray();
  auto dict = std::make_shared<NSMutableDictionary>();
  for (const Value& v : {Value("a"), Value(""), Value(1), Value()}) {
    addNonEmptyString(*array, v);
    setNonEmptyString(*dict, v, "k" + v.description());
  }
  EXPECT_EQ(array->count(), 1u);
  EXPECT_EQ(dict->allKeys(), std::vector<std::string>{"ka"});
}
