// The binary writer's bytes, object by object as the files the app has kept were written: the
// same objects shared (equal texts, keys and scalars once; data and containers each their own),
// in the same order, with the same sizes of integers, reals, references and offsets.  Small
// lists are compared byte for byte; large ones by their size and MD5 digest.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Foundation/NSDate.h"
#include "Foundation/NSPropertyList.h"
#include "support/Md5Hex.h"

namespace {

// Turns each byte into two lowercase hex digits; two holds both digits plus the NUL that snprintf
// writes. Going through unsigned char keeps a byte such as 0xff from sign-extending into
// "ffffffff". Empty input gives "".
std::string hexOf(const std::string& bytes) {
  std::string out;
  char two[3];
  for (unsigned char c : bytes) {
    std::snprintf(two, sizeof two, "%02x", c);
    out += two;
  }
  return out;
}

// Writes v in the binary format. On failure, it records a non-fatal test failure with the error's
// description and returns "", so the byte comparison in the caller fails as well.
std::string binaryOf(const Value& v) {
  NSErrorPtr error;
  std::optional<std::string> bytes =
      NSPropertyListSerialization::dataWithPropertyList(v, NSPropertyListFormat::Binary, &error);
  // EXPECT and not ASSERT, since gtest's ASSERT macros can only be used in functions returning
  // void.
  EXPECT_TRUE(bytes) << (error ? error->description() : "");
  return bytes.value_or("");
}

// Calls item for 0 to n-1 in that order, so element i is item(i); n of 0 gives an empty array.
Value arrayOfCount(size_t n, const std::function<Value(size_t)>& item) {
  std::vector<Value> items;
  for (size_t i = 0; i < n; ++i) items.push_back(item(i));
  return Value(std::make_shared<NSMutableArray>(std::move(items)));
}

// Keys run "key 0" to "key n-1", so no two calls share a key and the value for key i is item(i).
Value dictionaryOfCount(size_t n, const std::function<Value(size_t)>& item) {
  auto d = std::make_shared<NSMutableDictionary>();
  for (size_t i = 0; i < n; ++i) d->setObject(item(i), "key " + std::to_string(i));
  return Value(d);
}

// 2001-01-01 plus the seconds.
Value since2001(double seconds) {
  // Value::date takes seconds since 1970, so the 2001 offset is added; negative seconds give dates
  // before 2001, as the dates case uses.
  return Value::date(NSTimeIntervalSince1970 + seconds);
}

}  // namespace

TEST(BinaryPropertyListWriter, WritesTheBytesTheFilesKeptWereWrittenWith) {
  // hex is the whole expected output in the lowercase form that hexOf produces; name only labels a
  // failure.
  struct Case {
    const char* name;
    Value value;
    const char* hex;
  };
  // Used for two data objects with equal bytes in the data case, which must still be written as
  // two separate objects.
  const std::string data20(20, '\x7f');
  // Each expected string is compared whole, so any change to sharing, object order or integer,
  // reference or offset width shows up as a mismatch.
  const Case cases[] = {
      {"true", true,
       "62706c697374303009080000000000000101000000000000000100000000000000000000000000000009"},
      {"false", false,
       "62706c697374303008080000000000000101000000000000000100000000000000000000000000000009"},
      {"integers of every width",
       Value::arrayOf({0, 1, 255, 256, 65535, 65536, 16777215, 16777216, 4294967295LL, 4294967296LL,
                       -1, (long long)std::numeric_limits<int64_t>::min(),
                       (long long)std::numeric_limits<int64_t>::max(), Value((unsigned long long)7),
                       Value(char('c'))}),
       "62706c6973743030af100f0102030405060708090a0b0c0d0e0f1000100110ff11010011ffff12000100001200f"
       "fffff120100000012ffffffff13000000010000000013ffffffffffffffff138000000000000000137fffffffff"
       "ffffff10071063081a1c1e2023262b30353a434c555e60000000000000010100000000000000100000000000000"
       "0000000000000000062"},
      {"reals",
       Value::arrayOf({0.5, 0.1, -0.0, 0.0, 1e300, std::numeric_limits<double>::infinity(),
                       std::nan(""), 3.0, 16777217.0}),
       "62706c6973743030a9010203040506070809223f000000233fb999999999999a22800000002200000000237e37e"
       "43c8800759c227f800000237ff8000000000000224040000023417000001000000008121720252a333841460000"
       "000000000101000000000000000a0000000000000000000000000000004f"},
      {"dates",
       Value::arrayOf({since2001(0), since2001(1.25), since2001(-86400.5),
                       since2001(1e9 + 0.000001), since2001(-2e9)}),
       "62706c6973743030a50102030405330000000000000000333ff400000000000033c0f51808000000003341cdcd6"
       "50000000833c1ddcd6500000000080e172029320000000000000101000000000000000600000000000000000000"
       "00000000003b"},
      {"texts",
       Value::arrayOf({"", "short", "fifteen chars!!", std::string(300, 'a'), "\u4e2d\u6587",
                       "\U0001F600 smile", std::string(40, 'x') + "\u00e9"}),
       "62706c6973743030a701020304050607505573686f72745f100f6669667465656e20636861727321215f11012c6"
       "1616161616161616161616161616161616161616161616161616161616161616161616161616161616161616161"
       "6161616161616161616161616161616161616161616161616161616161616161616161616161616161616161616"
       "1616161616161616161616161616161616161616161616161616161616161616161616161616161616161616161"
       "6161616161616161616161616161616161616161616161616161616161616161616161616161616161616161616"
       "1616161616161616161616161616161616161616161616161616161616161616161616161616161616161616161"
       "6161616161616161616161616161616161616161616161616161616161616161616161616161616161616161616"
       "16161616161616161616161616161616161616161616161616161624e2d658768d83dde0000200073006d006900"
       "6c00656f10290078007800780078007800780078007800780078007800780078007800780078007800780078007"
       "80078007800780078007800780078007800780078007800780078007800780078007800780078007800e9000800"
       "100011001700290159015e016f00000000000002010000000000000008000000000000000000000000000001c"
       "4"},
      {"data", Value::arrayOf({Value::data(""), Value::data(data20), Value::data(data20)}),
       "62706c6973743030a3010203404f10147f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f4f10147f7f7f7f7f7f7"
       "f7f7f7f7f7f7f7f7f7f7f7f7f7f080c0d2400000000000001010000000000000004000000000000000000000000"
       "0000003b"},
      {"equal texts, keys and scalars shared",
       Value::arrayOf({"a", "a", 1, 1, true, true, 0.5, 0.5,
                       Value::dictionaryOf({{"a", "a"}, {"b", 1}}),
                       Value::dictionaryOf({{"a", "b"}, {"b", true}})}),
       "62706c6973743030aa010102020303040405085161100109223f000000d20607010251615162d20607090351620"
       "8131517181d2224262b0000000000000101000000000000000a0000000000000000000000000000002d"},
      {"equal containers each their own",
       Value::arrayOf(
           {Value::arrayOf(), Value::arrayOf(), Value::dictionaryOf(), Value::dictionaryOf()}),
       "62706c6973743030a401020304a0a0d0d0080d0e0f1000000000000001010000000000000005000000000000000"
       "00000000000000011"},
      {"archive references",
       Value::arrayOf(
           {Value::dictionaryOf({{"CF$UID", 0}}), Value::dictionaryOf({{"CF$UID", 255}}),
            Value::dictionaryOf({{"CF$UID", 256}}), Value::dictionaryOf({{"CF$UID", 70000}}),
            Value::dictionaryOf({{"CF$UID", 4294967295LL}}), Value::dictionaryOf({{"CF$UID", -1}}),
            Value::dictionaryOf({{"CF$UID", "1"}}),
            Value::dictionaryOf({{"CF$UID", 1}, {"other", 2}})}),
       "62706c6973743030a8010203040506090b800080ff810100830001117083ffffffffd107085643462455494413f"
       "fffffffffffffffd1070a5131d2070d0c0e1001556f74686572100208111315181d22252c35383a3f4147000000"
       "0000000101000000000000000f00000000000000000000000000000049"},
      {"equal archive references shared",
       Value::arrayOf(
           {Value::dictionaryOf({{"CF$UID", 3}}), Value::dictionaryOf({{"CF$UID", 3}}), 3}),
       "62706c6973743030a301010280031003080c0e00000000000001010000000000000003000000000000000000000"
       "00000000010"},
      {"counts around the marker's own",
       Value::arrayOf({arrayOfCount(14, [](size_t i) { return Value((long long)i); }),
                       arrayOfCount(15, [](size_t i) { return Value((long long)i); }),
                       arrayOfCount(16, [](size_t) { return Value("same"); })}),
       "62706c6973743030a3011012ae02030405060708090a0b0c0d0e0f1000100110021003100410051006100710081"
       "009100a100b100c100daf100f02030405060708090a0b0c0d0e0f11100eaf101013131313131313131313131313"
       "1313135473616d65080c1b1d1f21232527292b2d2f31333537494b5e00000000000001010000000000000014000"
       "00000000000000000000000000063"},
      {"a dictionary of fifteen",
       dictionaryOfCount(15, [](size_t i) { return Value(i % 2 ? "odd" : "even"); }),
       "62706c6973743030df100f010305060708090a0b0c0d0e0f1011020402040204020402040204020402556b65792"
       "030546576656e556b65792031536f6464556b65792032556b65792033556b65792034556b65792035556b657920"
       "36556b65792037556b65792038556b65792039566b6579203130566b6579203131566b6579203132566b6579203"
       "133566b657920313408292f343a3e444a50565c62686e757c838a00000000000001010000000000000012000000"
       "00000000000000000000000091"},
      {"nested",
       Value::dictionaryOf({{"z", Value::arrayOf({Value::dictionaryOf({{"z", "z"}})})},
                            {"y", Value::arrayOf({"z"})}}),
       "62706c6973743030d201050206517aa103d10104517a5179a104080d0f111416180000000000000101000000000"
       "00000070000000000000000000000000000001a"},
  };
  // EXPECT and not ASSERT, so that one mismatching case does not hide the rest.
  for (const Case& c : cases) EXPECT_EQ(hexOf(binaryOf(c.value)), c.hex) << c.name;
}

// Lists too large to compare byte by byte are checked by their length and MD5 digest, then read
// back to catch output that has the right size but wrong structure.
TEST(BinaryPropertyListWriter, LargeListsAreWrittenAsBeforeWithWiderReferencesAndOffsets) {
  struct Case {
    const char* name;
    // A factory and not a stored value, so the value can be built once to write and once more,
    // fresh, to compare with what is read back.
    std::function<Value()> make;
    // The exact byte count of the output; a single wider or narrower reference or offset changes
    // it.
    size_t size;
    const char* md5;
  };
  const Case cases[] = {
      {"300 texts",
       [] {
         // Texts "text 0" to "text 299" are all different, so none of them can be shared.
         return arrayOfCount(300, [](size_t i) { return Value("text " + std::to_string(i)); });
       },
       3836, "ce629ac01401e0ac8543a66b79f5eb72"},
      {"70,000 integers",
       [] { return arrayOfCount(70000, [](size_t i) { return Value((long long)(3 * i)); }); },
       726271, "4450e0ee14b0ae8558929217d28b9d29"},
      {"20,000 dictionaries of one key",
       [] {
         // Every dictionary uses the same key "k", which can be written once, while the 20,000
         // dictionaries and their values 0 to 19,999 each stay separate.
         return arrayOfCount(20000, [](size_t i) {
           return Value::dictionaryOf({{"k", Value((long long)i)}});
         });
       },
       319796, "3f05da1dbae1ee987f25a096ed761920"},
      {"a text of 70 KB after a short one",
       [] {
         // A 70,000-byte text between a short text and an integer, so the offsets of the objects
         // after it need wider entries.
         return Value::arrayOf({"short", std::string(70000, 'w'), 1});
       },
       70070, "2d0e18c39824172f3ef540cb75d5a507"},
      {"data of 17 MB before a dictionary",
       [] {
         // 17 << 20 is 17,825,792 bytes, so all but 76 of the expected 17,825,868 bytes are the
         // data itself.
         return Value::arrayOf(
             {Value::data(std::string(17 << 20, '\x01')), Value::dictionaryOf({{"k", "v"}})});
       },
       17825868, "754835460843bd508a9d558af8aa6da9"},
  };
  for (const Case& c : cases) {
    // Built once here to write; c.make() below builds a second, independent value to compare
    // against.
    const std::string bytes = binaryOf(c.make());
    EXPECT_EQ(bytes.size(), c.size) << c.name;
    EXPECT_EQ(testsupport::md5Hex(bytes), c.md5) << c.name;
    // Reading the bytes back must give a value equal to a freshly built one, which checks the
    // structure as well as the digest.
    EXPECT_TRUE(NSPropertyListSerialization::propertyListWithData(bytes).isEqual(c.make()))
        << c.name;
  }
}
