#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Foundation/NSFileManager.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSPropertyList.h"
#include "support/PropertyListBytes.h"

namespace {

using namespace testsupport;

// Every kind a property list holds, nested, with text that needs escaping in XML.
Value sample(double date) {
  std::string bytes("\x00\x01\xff<&>", 6);
  return Value::dictionaryOf({
      {"text", "\u4e2d\u6587 <a href=\"x\">&amp;</a> \U0001F600"},
      {"empty", ""},
      {"int", 42},
      {"negative", -7},
      {"big", (long long)std::numeric_limits<int64_t>::max()},
      {"small", (long long)std::numeric_limits<int64_t>::min()},
      {"yes", true},
      {"no", false},
      {"real", 0.1},
      {"huge", 1e300},
      {"data", Value::data(bytes)},
      {"date", Value::date(date)},
      {"list", Value::arrayOf({"a", 1, Value::arrayOf(), Value::dictionaryOf()})},
      {"nested", Value::dictionaryOf({{"z", 1}, {"a", Value::dictionaryOf({{"k", "v"}})}})},
  });
}

std::vector<std::string> keysOf(const Value& v) {
  return v.dictionary()->allKeys();
}

}  // namespace

TEST(PropertyList, RoundTripsInBothFormats) {
  struct Case {
    NSPropertyListFormat format;
    double date;  // XML keeps whole seconds, binary the fraction too
  };
  const Case cases[] = {{NSPropertyListFormat::XML, 1367373600},
                        {NSPropertyListFormat::Binary, 1367373600.25},
                        {NSPropertyListFormat::Binary, 978307200 - 86400.5}};
  for (const Case& c : cases) {
    Value original = sample(c.date);
    NSErrorPtr error;
    std::optional<std::string> bytes =
        NSPropertyListSerialization::dataWithPropertyList(original, c.format, &error);
    ASSERT_TRUE(bytes) << (error ? error->description() : "");
    NSPropertyListFormat read{};
    Value back = NSPropertyListSerialization::propertyListWithData(*bytes, &read, &error);
    ASSERT_TRUE(back.isDictionary());
    EXPECT_EQ(read, c.format);
    EXPECT_TRUE(back.isEqual(original)) << back.description();
    EXPECT_EQ(keysOf(back), keysOf(original));  // the writer's order survives
    EXPECT_EQ(back["yes"].kind(), Value::Kind::Bool);
    EXPECT_EQ(back["int"].kind(), Value::Kind::Int);
    EXPECT_EQ(back["small"].longLongValue(), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(back["real"].kind(), Value::Kind::Double);
    EXPECT_EQ(back["real"].doubleValue(), 0.1);
    EXPECT_EQ(back["data"].kind(), Value::Kind::Data);
    EXPECT_EQ(back["date"].dateSeconds(), c.date);
    // What is read back can be edited, like the platform's mutable containers.
    back.dictionary()->setObject("changed", "text");
    back["list"].array()->addObject(3);
  }
}

TEST(PropertyList, IdenticalListsHaveTheSameKindsAndValuesWhateverTheKeyOrder) {
  Value record = Value::dictionaryOf({{"id", "x"}, {"list", Value::arrayOf({1, "a"})}});
  struct Case {
    const char* name;
    Value a, b;
    bool identical;
  } cases[] = {
      {"same text", Value("1"), Value("1"), true},
      {"text and number", Value("1"), Value(1), false},
      {"boolean and integer", Value(true), Value(1), false},
      {"integer and real", Value(1), Value(1.0), false},
      {"nil and nil", Value(), Value(), true},
      {"nil and empty text", Value(), Value(""), false},
      {"keys in another order", record,
       Value::dictionaryOf({{"list", Value::arrayOf({1, "a"})}, {"id", "x"}}), true},
      {"a nested kind differs", record,
       Value::dictionaryOf({{"id", "x"}, {"list", Value::arrayOf({true, "a"})}}), false},
      {"a key more", record,
       Value::dictionaryOf({{"id", "x"}, {"list", Value::arrayOf({1, "a"})}, {"k", 0}}), false},
      {"arrays in another order", Value::arrayOf({1, 2}), Value::arrayOf({2, 1}), false},
      {"dates", Value::date(1.5), Value::date(1.5), true},
      {"data", Value::data("ab"), Value::data("ab"), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(propertyListsIdentical(c.a, c.b), c.identical) << c.name;
    EXPECT_EQ(propertyListsIdentical(c.b, c.a), c.identical) << c.name;
  }
}

TEST(PropertyList, TopLevelArraysAndScalars) {
  for (auto format : {NSPropertyListFormat::XML, NSPropertyListFormat::Binary}) {
    Value list = Value::arrayOf({"1234", "5678"});
    auto bytes = NSPropertyListSerialization::dataWithPropertyList(list, format);
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(NSPropertyListSerialization::propertyListWithData(*bytes).isEqual(list));
    auto scalar = NSPropertyListSerialization::dataWithPropertyList(Value("alone"), format);
    ASSERT_TRUE(scalar);
    EXPECT_EQ(NSPropertyListSerialization::propertyListWithData(*scalar).string(), "alone");
  }
  // A character number is written as an integer.
  auto bytes = NSPropertyListSerialization::dataWithPropertyList(
      Value::arrayOf({Value::character(1)}), NSPropertyListFormat::XML);
  EXPECT_NE(bytes->find("<integer>1</integer>"), std::string::npos);
}

TEST(PropertyList, RefusesWhatItCannotStoreFaithfully) {
  const Value bad[] = {
      Value::dictionaryOf({{"null", Value::null()}}),
      Value::arrayOf({Value(18446744073709551615ull)}),
      Value::arrayOf({Value::date(64092211200.0)}),  // the distant future: beyond the format
      Value(std::string("a\0b", 3)),
      Value::arrayOf({Value("\xff\xfe not UTF-8")}),
      Value::dictionaryOf({{"\xc3", Value(1)}}),
      Value(),
  };
  for (const Value& v : bad) {
    for (auto format : {NSPropertyListFormat::XML, NSPropertyListFormat::Binary}) {
      NSErrorPtr error;
      EXPECT_FALSE(NSPropertyListSerialization::dataWithPropertyList(v, format, &error))
          << v.description();
      ASSERT_TRUE(error);
      EXPECT_EQ(error->code(), NSPropertyListWriteInvalidError);
    }
    EXPECT_FALSE(NSPropertyListSerialization::propertyList(v));
  }
}

// The format keeps whole seconds from 2001 in 32 bits (1933 to 2069); a file may hold any
// date.  One beyond the range reads as the range's nearest end, never as a date that cannot be
// written back.  (A time that is no number is no date: such a file reads as corrupt.)
TEST(PropertyList, DatesBeyondTheFormatReadAsItsEndsAndWriteBack) {
  using namespace testsupport;
  const double first = -2147483648.0, last = 2147483647.0;
  struct Case {
    const char* name;
    std::string data;
    double since2001;
  };
  const Case cases[] = {
      {"half a second before the first", binaryPropertyList({bplistDate(first - 0.5)}), first},
      {"1906", binaryPropertyList({bplistDate(-3e9)}), first},
      {"far past", binaryPropertyList({bplistDate(-1e300)}), first},
      {"far future", binaryPropertyList({bplistDate(1e300)}), last + 0.999999},
      {"XML 1900", xmlPropertyList("<date>1900-01-01T00:00:00Z</date>"), first},
      {"XML 2100", xmlPropertyList("<date>2100-12-31T23:59:59Z</date>"), last + 0.999999},
      {"the last second", binaryPropertyList({bplistDate(last + 0.5)}), last + 0.5},
      {"the first second", binaryPropertyList({bplistDate(first + 0.5)}), first + 0.5},
  };
  constexpr double kEpoch2001 = 978307200.0;
  for (const Case& c : cases) {
    Value date = NSPropertyListSerialization::propertyListWithData(c.data);
    ASSERT_TRUE(date.isDate()) << c.name;
    double since2001 = date.dateSeconds() - kEpoch2001;
    EXPECT_GE(since2001, first) << c.name;
    EXPECT_LT(since2001, last + 1) << c.name;
    EXPECT_DOUBLE_EQ(since2001, c.since2001) << c.name;
    for (auto format : {NSPropertyListFormat::XML, NSPropertyListFormat::Binary}) {
      auto written = NSPropertyListSerialization::dataWithPropertyList(date, format);
      ASSERT_TRUE(written) << c.name;
      EXPECT_TRUE(NSPropertyListSerialization::propertyListWithData(*written).isDate()) << c.name;
    }
  }
}

TEST(PropertyList, CorruptDataReadsAsNil) {
  auto xml =
      NSPropertyListSerialization::dataWithPropertyList(sample(0), NSPropertyListFormat::XML);
  auto bin =
      NSPropertyListSerialization::dataWithPropertyList(sample(0), NSPropertyListFormat::Binary);
  const std::string corrupt[] = {
      "",
      "hello",
      "{\"json\": 1}",
      xml->substr(0, xml->size() / 2),
      bin->substr(0, bin->size() / 2),
      std::string("bplist00") + std::string(40, '\xff'),
  };
  for (const std::string& data : corrupt) {
    NSErrorPtr error;
    EXPECT_TRUE(NSPropertyListSerialization::propertyListWithData(data, nullptr, &error).isNil());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), NSPropertyListReadCorruptError);
  }
}

TEST(PropertyList, FilesAreWrittenAtomicallyAndReadByKind) {
  std::string path = NSLibraryDirectory() + "/store.plist";
  Value dict = Value::dictionaryOf(
      {{"channelNews", "1"}, {"channel_md5_new", Value::dictionaryOf({{"1:2:x", "src"}})}});
  ASSERT_TRUE(writePropertyListToFile(dict, path));
  ValueDictionary read = dictionaryWithContentsOfFile(path);
  ASSERT_TRUE(read);
  EXPECT_TRUE(Value(read).isEqual(dict));
  EXPECT_FALSE(arrayWithContentsOfFile(path));

  ASSERT_TRUE(
      writePropertyListToFile(Value::arrayOf({"id1"}), path, true, NSPropertyListFormat::Binary));
  EXPECT_FALSE(dictionaryWithContentsOfFile(path));
  ASSERT_TRUE(arrayWithContentsOfFile(path));
  EXPECT_EQ(arrayWithContentsOfFile(path)->count(), 1u);

  EXPECT_FALSE(dictionaryWithContentsOfFile(NSLibraryDirectory() + "/missing.plist"));
  NSErrorPtr error;
  EXPECT_FALSE(writePropertyListToFile(Value::arrayOf({Value::null()}), path, true,
                                       NSPropertyListFormat::XML, &error));
  EXPECT_TRUE(error);
  EXPECT_EQ(arrayWithContentsOfFile(path)->count(), 1u);  // the failed write left the file alone
}

// Files no writer of ours makes but a damaged or hostile one can: each reads as corrupt, with
// the process and its stack intact, and without making more of it than a few times its size.
TEST(PropertyList, DamagedOrHostileFilesReadAsCorrupt) {
  struct Case {
    const char* name;
    std::string data;
  };
  const std::string nul("\0", 1);
  std::vector<std::string> chain;  // 40 arrays, each holding the next one twice
  for (uint64_t i = 0; i < 40; ++i) chain.push_back(bplistArray({i + 1, i + 1}));
  chain.push_back(bplistInteger(7));
  // Two chains of 300 arrays under one array, the second ending in the first: each within the
  // bound alone, 601 deep together.
  std::vector<std::string> nested = {bplistArray({1, 301}, 2)};
  for (uint64_t i = 1; i <= 600; ++i)
    nested.push_back(bplistArray({i == 300 ? 601 : i == 600 ? 1 : i + 1}, 2));
  nested.push_back(bplistInteger(1));
  // A dictionary whose key of 100,000 bytes is copied into each of 1,000 copies of it.
  const std::string longKeyShared = binaryPropertyList(
      {bplistLongArray(std::vector<uint64_t>(1000, 1)), bplistDictionary({2}, {3}),
       bplistLongText(std::string(100000, 'k')), bplistInteger(1)});
  const Case cases[] = {
      {"XML string holding NUL",
       xmlPropertyList("<dict><key>k</key><string>a" + nul + "b</string></dict>")},
      {"XML key holding NUL", xmlPropertyList("<dict><key>k" + nul + "z</key><true/></dict>")},
      {"NUL after the document", xmlPropertyList("<array/>") + nul},
      {"binary ASCII string holding NUL",
       binaryPropertyList(
           {bplistDictionary({1}, {2}), bplistASCII("k"), bplistASCII("a" + nul + "b")})},
      {"binary UTF-16 string holding NUL",
       binaryPropertyList({bplistArray({1}), bplistUTF16(std::u16string(u"a\0b", 3))})},
      {"binary UTF-16 key holding NUL",
       binaryPropertyList({bplistDictionary({1}, {2}), bplistUTF16(std::u16string(u"k\0z", 3)),
                           bplistInteger(1)})},
      {"XML string that is not UTF-8", xmlPropertyList("<string>caf\xe9</string>")},
      {"XML key that is not UTF-8", xmlPropertyList("<dict><key>\xff</key><true/></dict>")},
      {"binary ASCII string beyond ASCII",
       binaryPropertyList({bplistArray({1}), bplistASCII("caf\xe9")})},
      {"XML 513 deep", deepXMLPropertyList(513)},
      {"XML 50,000 deep", deepXMLPropertyList(50000)},
      {"binary 513 deep", deepBinaryPropertyList(513)},
      {"binary 50,000 deep", deepBinaryPropertyList(50000)},
      {"binary array holding itself", binaryPropertyList({bplistArray({0})})},
      {"binary arrays shared 2^40 times over", binaryPropertyList(chain)},
      {"binary chain shared from deep inside another", binaryPropertyList(nested, 2)},
      {"binary long key copied 1,000 times", longKeyShared},
      {"binary date that is no number", binaryPropertyList({bplistDate(std::nan(""))})},
      {"XML entity of no such name", xmlPropertyList("<string>a&nbsp;b</string>")},
      {"XML character reference to a surrogate", xmlPropertyList("<string>&#xD800;</string>")},
      {"XML character reference to NUL", xmlPropertyList("<string>&#0;</string>")},
      {"XML text ending in a bare ampersand", xmlPropertyList("<string>a&</string>")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NSErrorPtr error;
    EXPECT_TRUE(NSPropertyListSerialization::propertyListWithData(c.data, nullptr, &error).isNil());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), NSPropertyListReadCorruptError);
  }
}

// Containers nest 512 deep at most, as in JSON: written and read back to that depth, refused
// beyond it both ways.
TEST(PropertyList, NestingIsBoundedAt512) {
  auto nested = [](size_t depth) {
    Value v(1);
    for (size_t i = 0; i < depth; ++i) v = Value::arrayOf({v});
    return v;
  };
  for (auto format : {NSPropertyListFormat::XML, NSPropertyListFormat::Binary}) {
    auto bytes = NSPropertyListSerialization::dataWithPropertyList(nested(512), format);
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(NSPropertyListSerialization::propertyListWithData(*bytes).isEqual(nested(512)));
    NSErrorPtr error;
    EXPECT_FALSE(NSPropertyListSerialization::dataWithPropertyList(nested(513), format, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), NSPropertyListWriteInvalidError);
  }
  EXPECT_TRUE(
      NSPropertyListSerialization::propertyListWithData(deepXMLPropertyList(512)).isArray());
  EXPECT_TRUE(
      NSPropertyListSerialization::propertyListWithData(deepBinaryPropertyList(512)).isArray());
  // Objects shared by reference are fine while what they add up to stays small.
  Value shared = NSPropertyListSerialization::propertyListWithData(binaryPropertyList(
      {bplistArray({1, 1, 1}), bplistDictionary({2}, {3}), bplistASCII("k"), bplistASCII("v")}));
  ASSERT_TRUE(shared.isArray());
  EXPECT_EQ(shared.count(), 3u);
  EXPECT_EQ(shared[2]["k"].string(), "v");
}

// Keyed archives' references have a kind of object of their own in the binary format; they
// read as the dictionary the XML format spells them with, and that dictionary writes back as
// one.  Dictionaries that only look alike stay dictionaries.
TEST(PropertyList, ArchiveReferencesReadAndWriteAsTheBinaryFormatsUIDs) {
  std::string handMade =
      binaryPropertyList({bplistDictionary({1}, {2}), bplistASCII("root"), bplistUID(3)});
  Value read = NSPropertyListSerialization::propertyListWithData(handMade);
  EXPECT_TRUE(propertyListsIdentical(read["root"], Value::dictionaryOf({{"CF$UID", 3}})))
      << read.description();

  auto binary = [](const Value& v) {
    return *NSPropertyListSerialization::dataWithPropertyList(v, NSPropertyListFormat::Binary);
  };
  const std::string uidMarker("\x80\x03", 2);
  Value reference = Value::dictionaryOf({{"root", Value::dictionaryOf({{"CF$UID", 3}})}});
  std::string written = binary(reference);
  EXPECT_NE(written.find(uidMarker), std::string::npos);
  EXPECT_TRUE(propertyListsIdentical(NSPropertyListSerialization::propertyListWithData(written),
                                     reference));

  for (Value lookalike :
       {Value::dictionaryOf({{"CF$UID", -3}}), Value::dictionaryOf({{"CF$UID", "3"}}),
        Value::dictionaryOf({{"CF$UID", true}}), Value::dictionaryOf({{"CF$UID", 3}, {"more", 1}}),
        Value::dictionaryOf({{"CF$UID", (long long)1 << 33}})}) {
    std::string bytes = binary(lookalike);
    Value back = NSPropertyListSerialization::propertyListWithData(bytes);
    EXPECT_TRUE(propertyListsIdentical(back, lookalike)) << lookalike.description();
  }
}

// Text reads as UTF-8 whatever the format held it as: a UTF-16 pair as one character, a lone
// surrogate as U+FFFD (as the platform's strings from UTF-16 units), no units as the empty
// text; an XML document with its byte-order mark, its character references and CDATA.
TEST(PropertyList, TextReadsAsUTF8) {
  struct Case {
    const char* name;
    std::string data;
    std::string text;
  };
  const Case cases[] = {
      {"a UTF-16 pair", binaryPropertyList({bplistUTF16(u"\U0001F600")}), "\U0001F600"},
      {"a lone surrogate", binaryPropertyList({bplistUTF16({u'a', char16_t(0xD800), u'b'})}),
       "a\uFFFDb"},
      {"no UTF-16 units", binaryPropertyList({bplistUTF16(u"")}), ""},
      {"XML with a byte-order mark", "\xEF\xBB\xBF" + xmlPropertyList("<string>x</string>"), "x"},
      {"XML references", xmlPropertyList("<string>&#x4e2d;&#25991;&lt;&amp;&quot;</string>"),
       "\u4e2d\u6587<&\""},
      {"XML CDATA and comments",
       xmlPropertyList("<string>a<!-- b --><![CDATA[<c>&amp;]]></string>"), "a<c>&amp;"},
  };
  for (const Case& c : cases) {
    Value v = NSPropertyListSerialization::propertyListWithData(c.data);
    EXPECT_TRUE(v.isString()) << c.name;
    EXPECT_EQ(v.string(), c.text) << c.name;
  }
}

// An XML document reads as the property-list library read it: numbers as C reads them, a key
// outside a dictionary as a string, the last of two equal keys, nothing after the top value.
TEST(PropertyList, XMLReadsAsTheLibraryReadIt) {
  struct Case {
    const char* body;
    Value value;
  };
  const Case cases[] = {
      {"<integer>0x1F</integer>", Value(31)},
      {"<integer> -12 </integer>", Value(-12)},
      {"<integer/>", Value(0)},
      {"<real>1e-3</real>", Value(0.001)},
      {"<date>2013-05-01T02:00:00Z</date>", Value::date(1367373600)},
      {"<data>AAEC\n\tAwQ=</data>", Value::data(std::string("\0\1\2\3\4", 5))},
      {"<array><key>k</key><true/></array>", Value::arrayOf({"k", true})},
      {"<dict><key>a</key><true/><key>a</key><false/></dict>", Value::dictionaryOf({{"a", false}})},
      {"<dict><key>a</key></dict>", Value::dictionaryOf()},
      {"<true/><string>not read</string>", Value(true)},
  };
  for (const Case& c : cases) {
    Value v = NSPropertyListSerialization::propertyListWithData(xmlPropertyList(c.body));
    EXPECT_TRUE(propertyListsIdentical(v, c.value)) << c.body << " read as " << v.description();
  }
}

// A list whose members all name one object reads in one pass: the object is decoded once and
// every member shares the text read, so that a list costs time in proportion to its length.
// Containers named many times are made anew for each member, as the platform's mutable ones.
TEST(PropertyList, AListOfManyReferencesToOneObjectReadsInOnePass) {
  const size_t members = 200000;
  const std::vector<uint64_t> references(members, 1);
  Value texts = NSPropertyListSerialization::propertyListWithData(
      binaryPropertyList({bplistLongArray(references), bplistText("the one member")}));
  ASSERT_TRUE(texts.isArray());
  ASSERT_EQ(texts.count(), members);
  const char* shared = texts[0].string().data();
  size_t sharing = 0;
  for (const Value& v : *texts.array())
    sharing += v.string() == "the one member" && v.string().data() == shared;
  EXPECT_EQ(sharing, members);

  Value records = NSPropertyListSerialization::propertyListWithData(
      binaryPropertyList({bplistLongArray(references), bplistDictionary({2}, {3}), bplistASCII("k"),
                          bplistASCII("v")}));
  ASSERT_EQ(records.count(), members);
  records[0].dictionary()->setObject("changed", "k");
  EXPECT_EQ(records[1]["k"].string(), "v");
  EXPECT_EQ(records[members - 1]["k"].string(), "v");
}

// The XML format in one pass too: a text of three million entities, a dictionary of 200,000
// keys.
TEST(PropertyList, ALargeXMLDocumentReadsInOnePass) {
  const size_t entities = 3000000;
  std::string text = "<string>";
  for (size_t i = 0; i < entities; ++i) text += "&lt;";
  Value v = NSPropertyListSerialization::propertyListWithData(xmlPropertyList(text + "</string>"));
  EXPECT_EQ(v.string(), std::string(entities, '<'));

  std::string dict = "<dict>";
  for (size_t i = 0; i < 200000; ++i) dict += "<key>" + std::to_string(i) + "</key><true/>";
  Value d = NSPropertyListSerialization::propertyListWithData(xmlPropertyList(dict + "</dict>"));
  ASSERT_EQ(d.count(), 200000u);
  EXPECT_TRUE(d["199999"].boolValue());
}
