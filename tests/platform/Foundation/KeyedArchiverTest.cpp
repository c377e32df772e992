// Keyed archives: objects and booleans by key through a binary property list and back, shared
// objects kept shared, and what cannot be archived or read.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Foundation/NSClass.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSPropertyList.h"
#include "support/PropertyListBytes.h"

namespace {

// Tile archives three object fields, one bool and a link to another tile under fixed keys, and
// leaves badge out so a round trip can show that an unencoded field returns at its default.
class Tile : public NSObject, public NSCoding {
  NS_CLASS(Tile, NSObject)
 public:
  Value title, image, style;
  bool canDelete = false;
  Value next;     // another tile, archived
  int badge = 0;  // not archived

  // Each key written here must match one read in initWithCoder; a key renamed on one side only
  // would decode as nil, or false for the bool.
  void encodeWithCoder(NSKeyedArchiver& coder) const override {
    coder.encodeObject(title, "title");
    coder.encodeObject(image, "image");
    coder.encodeObject(style, "style");
    coder.encodeBool(canDelete, "canDelete");
    coder.encodeObject(next, "next");
  }
  // Each field is assigned from its key, and a key the archive lacks gives nil (false for
  // canDelete), which is how a nil style comes back nil.
  void initWithCoder(const NSKeyedUnarchiver& coder) override {
    title = coder.decodeObjectForKey("title");
    image = coder.decodeObjectForKey("image");
    style = coder.decodeObjectForKey("style");
    canDelete = coder.decodeBoolForKey("canDelete");
    next = coder.decodeObjectForKey("next");
  }
};
NS_CLASS_IMPLEMENTATION(Tile) {}

// Registered, but it does not adopt NSCoding.
class Plain : public NSObject {
  NS_CLASS(Plain, NSObject)
};
NS_CLASS_IMPLEMENTATION(Plain) {}

// Builds a tile with the given title and canDelete, a fixed image string, and badge 5, so a later
// check can see badge come back as 0.
std::shared_ptr<Tile> tile(std::string title, bool canDelete) {
  auto t = std::make_shared<Tile>();
  t->title = Value(std::move(title));
  t->image = "bundle://icon.png";
  t->canDelete = canDelete;
  t->badge = 5;
  return t;
}

}  // namespace

TEST(KeyedArchiver, AnObjectComesBackWithItsObjectsAndBooleansByKey) {
  // Runs with both values of canDelete, so a decoder that gave the same bool every time would fail
  // one pass.
  for (bool canDelete : {true, false}) {
    auto original = tile("要闻", canDelete);
    // Encodes the whole graph reached from the root tile; an empty optional means archiving
    // failed.
    std::optional<std::string> data = NSKeyedArchiver::archivedDataWithRootObject(Value(original));
    ASSERT_TRUE(data);
    NSPropertyListFormat format{};
    // Reads the archive back as a plain property list to check its outer shape: binary format, the
    // archiver's name, and "$null" at index 0 of "$objects".
    Value archive = NSPropertyListSerialization::propertyListWithData(*data, &format);
    EXPECT_EQ(format, NSPropertyListFormat::Binary);
    EXPECT_EQ(archive["$archiver"].string(), "NSKeyedArchiver");
    EXPECT_EQ(archive["$objects"][0].string(), "$null");

    // object<Tile>() yields null when the root did not decode as a Tile, which the next assertion
    // catches.
    auto back = NSKeyedUnarchiver::unarchiveObjectWithData(*data).object<Tile>();
    ASSERT_TRUE(back);
    // The decoded tile is a new object, not the pointer that was archived.
    EXPECT_NE(back, original);
    EXPECT_EQ(back->title.string(), "要闻");
    EXPECT_EQ(back->image.string(), "bundle://icon.png");
    EXPECT_TRUE(back->style.isNil());  // nil stays nil
    EXPECT_EQ(back->canDelete, canDelete);
    EXPECT_EQ(back->badge, 0);  // what is not archived is lost
  }
}

// shared is placed in the array directly and also as a's next, so one object is reached twice
// within one archive.
TEST(KeyedArchiver, ContainersNumbersAndSharedObjectsSurvive) {
  auto shared = tile("shared", true);
  auto a = tile("a", false);
  a->next = Value(shared);
  Value root = Value::arrayOf({Value(a), Value(shared), 42, true, 2.5,
                               Value::dictionaryOf({{"k", "v"}, {"list", Value::arrayOf({1})}})});
  auto data = NSKeyedArchiver::archivedDataWithRootObject(root);
  ASSERT_TRUE(data);
  Value back = NSKeyedUnarchiver::unarchiveObjectWithData(*data);
  ASSERT_EQ(back.count(), 6u);
  auto backA = back[0].object<Tile>();
  ASSERT_TRUE(backA);
  // Pointer equality shows both references to shared decoded into a single object rather than two
  // copies.
  EXPECT_EQ(backA->next.object<Tile>(), back[1].object<Tile>());  // still one object
  // 42 and true must keep distinct kinds, Int and Bool, after the round trip.
  EXPECT_EQ(back[2].kind(), Value::Kind::Int);
  EXPECT_EQ(back[3].kind(), Value::Kind::Bool);
  EXPECT_EQ(back[4].doubleValue(), 2.5);
  EXPECT_TRUE(back[5].isEqual(Value::dictionaryOf({{"k", "v"}, {"list", Value::arrayOf({1})}})));
}

// Writes and reads a file in the temporary directory, then feeds hand-built inputs that must each
// unarchive to nil.
TEST(KeyedArchiver, AFileRoundTripsAndUnreadableInputGivesNil) {
  std::string path = NSTemporaryDirectory() + "/tile.archive";
  ASSERT_TRUE(NSKeyedArchiver::archiveRootObjectToFile(Value(tile("file", true)), path));
  auto back = NSKeyedUnarchiver::unarchiveObjectWithFile(path).object<Tile>();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->title.string(), "file");

  // Serializes a Value as binary property list bytes; the result is dereferenced, so serialization
  // is expected to succeed.
  auto plist = [](const Value& v) {
    return *NSPropertyListSerialization::dataWithPropertyList(v, NSPropertyListFormat::Binary);
  };
  // Wraps an objects array and a root in the outer dictionary an archive has, with no "$version"
  // key.
  auto archiveOf = [&](Value objects, Value root) {
    return plist(Value::dictionaryOf({{"$archiver", "NSKeyedArchiver"},
                                      {"$top", Value::dictionaryOf({{"root", root}})},
                                      {"$objects", objects}}));
  };
  // A reference written as a dictionary whose "CF$UID" holds an index into "$objects".
  auto ref = [](long long n) { return Value::dictionaryOf({{"CF$UID", n}}); };
  // Object 1 is an NSArray whose only element refers back to object 1 itself.
  Value selfCycle = Value::arrayOf(
      {"$null", Value::dictionaryOf({{"NS.objects", Value::arrayOf({ref(1)})}, {"$class", ref(2)}}),
       Value::dictionaryOf({{"$classname", "NSArray"}})});
  // Object 1 names class 2, whose class name is not registered.
  Value unknownClass = Value::arrayOf({"$null", Value::dictionaryOf({{"$class", ref(2)}}),
                                       Value::dictionaryOf({{"$classname", "NoSuchClass"}})});
  // Object 1 names the registered class Plain, which cannot be decoded because it lacks NSCoding.
  Value plainClass = Value::arrayOf({"$null", Value::dictionaryOf({{"$class", ref(2)}}),
                                     Value::dictionaryOf({{"$classname", "Plain"}})});
  // what is streamed after a failed expectation to name the case.
  struct Case {
    const char* what;
    std::string data;
  } cases[] = {
      {"no property list", "not an archive"},
      {"another property list", plist(Value::dictionaryOf({{"a", 1}}))},
      {"root out of range", archiveOf(Value::arrayOf({"$null"}), ref(7))},
      {"root not a reference", archiveOf(Value::arrayOf({"$null", "x"}), "x")},
      {"unknown class", archiveOf(unknownClass, ref(1))},
      {"class without NSCoding", archiveOf(plainClass, ref(1))},
  };
  // Each case must give nil: bytes that are no property list, a property list without archive
  // keys, root index 7 past a one-element "$objects", a root that is a string rather than a
  // reference, an unknown class, and Plain.
  for (const Case& c : cases)
    EXPECT_TRUE(NSKeyedUnarchiver::unarchiveObjectWithData(c.data).isNil()) << c.what;
  // A container holding itself closes as nil instead of recursing.
  Value cycle = NSKeyedUnarchiver::unarchiveObjectWithData(archiveOf(selfCycle, ref(1)));
  // The outer array is still produced with its reference to itself dropped, so it holds zero
  // elements.
  ASSERT_TRUE(cycle.isArray());
  EXPECT_EQ(cycle.count(), 0u);
}

// a's next is a Plain, which has no encodeWithCoder.
TEST(KeyedArchiver, AnObjectThatCannotBeArchivedFailsTheWholeArchive) {
  auto a = tile("a", true);
  a->next = Value(std::make_shared<Plain>());
  // Archiving fails both when the bad object hangs off the root tile and when that tile sits
  // inside an array: one object that cannot be encoded anywhere in the graph yields no data.
  EXPECT_FALSE(NSKeyedArchiver::archivedDataWithRootObject(Value(a)));
  EXPECT_FALSE(NSKeyedArchiver::archivedDataWithRootObject(Value::arrayOf({Value(a)})));
}

// An archive as the platform writes it (made byte by byte here, not by our archiver): UIDs for
// references, an NSDictionary, an NSDate object.
TEST(KeyedArchiver, AnArchiveOfThePlatformsOwnMakeReadsWithItsTextsAndDates) {
  // testsupport builds the bytes of a keyed archive holding a dictionary with a string and a date
  // of 400000000.5 seconds.
  std::string bytes = testsupport::keyedArchiveOfDictionary(
      {{"name", "shared record"}, {"when", testsupport::KeyedArchiveValue::date(400000000.5)}});
  Value back = NSKeyedUnarchiver::unarchiveObjectWithData(bytes);
  ASSERT_TRUE(back.isDictionary()) << back.description();
  EXPECT_EQ(back.count(), 2u);
  EXPECT_EQ(back["name"], Value("shared record"));
  ASSERT_TRUE(back["when"].isDate());
  // The test expects the decoded date to be 978307200.0 plus the stored seconds.
  EXPECT_DOUBLE_EQ(back["when"].dateSeconds(), 978307200.0 + 400000000.5);
}

// What this archiver writes has the platform's shape too, and what it wrote before (references
// as dictionaries, dates as plain values) still reads.
TEST(KeyedArchiver, DatesAreWrittenAsDateObjectsAndOldArchivesStillRead) {
  // The date is 12.25 seconds past 978307200.0, so the NS.time written should be 12.25.
  Value when = Value::date(978307200.0 + 12.25);
  auto data = NSKeyedArchiver::archivedDataWithRootObject(Value::dictionaryOf({{"when", when}}));
  ASSERT_TRUE(data);
  // A find result of npos would mean that byte pair appears nowhere in the data.
  EXPECT_NE(data->find(std::string("\x80\x01", 2)), std::string::npos);  // root is a UID
  Value objects = NSPropertyListSerialization::propertyListWithData(*data)["$objects"];
  bool dateObject = false;
  // Scans "$objects" for dictionaries with a numeric NS.time; dateObject keeps the result of the
  // last one found, true only when it holds 12.25.
  for (const Value& o : *objects.array())
    if (o.isDictionary() && o["NS.time"].isNumber())
      dateObject = o["NS.time"].doubleValue() == 12.25;
  EXPECT_TRUE(dateObject) << objects.description();
  // Decoding must restore a date Value equal to the original, not the dictionary that stood for
  // it.
  EXPECT_TRUE(NSKeyedUnarchiver::unarchiveObjectWithData(*data)["when"].isEqual(when));

  auto ref = [](long long n) { return Value::dictionaryOf({{"CF$UID", n}}); };
  Value then = Value::date(978307200.0 + 12);  // XML keeps whole seconds
  // Hand-built archive in the older layout: CF$UID dictionaries as references, key "when" at index
  // 2, the date stored directly at index 3, and the class at index 4.
  Value old = Value::dictionaryOf(
      {{"$archiver", "NSKeyedArchiver"},
       {"$version", 100000},
       {"$top", Value::dictionaryOf({{"root", ref(1)}})},
       {"$objects",
        Value::arrayOf({"$null",
                        Value::dictionaryOf({{"NS.keys", Value::arrayOf({ref(2)})},
                                             {"NS.objects", Value::arrayOf({ref(3)})},
                                             {"$class", ref(4)}}),
                        "when", then,
                        Value::dictionaryOf({{"$classname", "NSMutableDictionary"}})})}});
  // Written as XML, whose references are dictionaries whatever the writer.
  auto oldBytes = NSPropertyListSerialization::dataWithPropertyList(old, NSPropertyListFormat::XML);
  // XML serialization must succeed before its bytes can be decoded.
  ASSERT_TRUE(oldBytes);
  // The older layout must still decode, with the date read straight from "$objects".
  EXPECT_TRUE(NSKeyedUnarchiver::unarchiveObjectWithData(*oldBytes)["when"].isEqual(then));
}
