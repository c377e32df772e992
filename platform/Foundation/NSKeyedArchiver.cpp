/*
 * Flattens a Value graph into the "$objects" table of a keyed archive and rebuilds it from that
 * table. The archiver walks the graph depth first through reference, which returns one-entry UID
 * dictionaries pointing into the table. Each container's entry is appended before its members, so
 * its index is fixed before its children are written. NSCoding objects fill their own entry
 * through encodeObject and encodeBool while current_ names it. The unarchiver walks the same table
 * from "$top"/"root" through resolve and decode, memoizing each finished index so shared entries
 * come back as one Value.
 */
#include "Foundation/NSKeyedArchiver.h"

#include <cmath>
#include <utility>

#include "Foundation/NSClass.h"
#include "Foundation/NSDate.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSPropertyList.h"

namespace {

constexpr std::string_view kUIDKey = kPropertyListUIDKey;
// Deeper graphs than this are refused both ways, like the property lists that carry them.
constexpr int kMaxDepth = 512;

// A reference to an entry of $objects; uid(0) names the "$null" entry and so stands for nil.
Value uid(long index) {
  return Value::dictionaryOf({{std::string(kUIDKey), Value((long long)index)}});
}

// The index a reference names, or -1 when the value is no reference.
long uidOf(const Value& v) {
  // A reference is a dictionary with exactly one entry; a boolean is refused even though it counts
  // as a number, and a negative index reads as no reference.
  if (!v.isDictionary() || v.count() != 1) return -1;
  Value index = v[kUIDKey];
  if (!index.isNumber() || index.kind() == Value::Kind::Bool) return -1;
  long long n = index.longLongValue();
  return n < 0 ? -1 : long(n);
}

// What an archive holds as it is, without an entry of its own.  Dates are objects of their own
// in the platform's archives; one written as it is (by this archiver before) still reads.
bool isPlainValue(const Value& v) {
  return v.isString() || v.isNumber() || v.isData() || v.isDate();
}

}  // namespace

// Index 0 is always "$null", so the first real entry gets index 1 and uid(0) can mean nil.
NSKeyedArchiver::NSKeyedArchiver() : objects_(makeArray({"$null"})) {}

std::optional<std::string> NSKeyedArchiver::archivedDataWithRootObject(const Value& root) {
  NSKeyedArchiver archiver;
  Value top = archiver.reference(root);
  // One unarchivable value anywhere in the graph fails the whole archive rather than leaving a
  // hole in it.
  if (archiver.failed_) return std::nullopt;
  Value archive = Value::dictionaryOf({{"$version", 100000},
                                       {"$archiver", "NSKeyedArchiver"},
                                       {"$top", Value::dictionaryOf({{"root", top}})},
                                       {"$objects", Value(archiver.objects_)}});
  return NSPropertyListSerialization::dataWithPropertyList(archive, NSPropertyListFormat::Binary);
}

bool NSKeyedArchiver::archiveRootObjectToFile(const Value& root, std::string_view path) {
  std::optional<std::string> data = archivedDataWithRootObject(root);
  return data && writeToFile(path, *data, true);
}

void NSKeyedArchiver::encodeObject(const Value& object, std::string_view key) {
  // Outside encodeWithCoder there is no entry to write into, so the call is ignored.
  if (!current_) return;
  current_->setObject(reference(object), key);
}

void NSKeyedArchiver::encodeBool(bool value, std::string_view key) {
  if (!current_) return;
  current_->setObject(Value(value), key);
}

// Each class is written once: the first request appends its entry and records the index by name,
// and later requests return that index, so two archived arrays share one NSMutableArray entry.
long NSKeyedArchiver::classReference(std::string_view name, std::vector<std::string> chain) {
  if (auto found = classes_.find(name); found != classes_.end()) return found->second;
  ValueArray names = makeArray();
  for (std::string& n : chain) names->addObject(std::move(n));
  long index = long(objects_->count());
  objects_->addObject(
      Value::dictionaryOf({{"$classname", std::string(name)}, {"$classes", Value(names)}}));
  classes_.emplace(std::string(name), index);
  return index;
}

long NSKeyedArchiver::classReference(const NSClass& cls) {
  std::vector<std::string> chain;
  // The chain starts at the class itself and climbs superclass() to the root, so "$classes" lists
  // the most specific name first.
  for (const NSClass* c = &cls; c; c = c->superclass()) chain.push_back(c->name());
  return classReference(cls.name(), std::move(chain));
}

Value NSKeyedArchiver::reference(const Value& value) {
  if (failed_) return uid(0);
  if (value.isNil() || value.isNull()) return uid(0);
  if (value.isDate()) {
    // The date's entry is appended before its class entry, so the first date written takes the
    // lower index.
    long index = long(objects_->count());
    ValueDictionary entry = makeDictionary();
    objects_->addObject(Value(entry));
    entry->setObject(Value(value.dateSeconds() - NSTimeIntervalSince1970), "NS.time");
    entry->setObject(uid(classReference("NSDate", {"NSDate", "NSObject"})), "$class");
    return uid(index);
  }
  // Plain values are appended each time they are met, not shared: the same text encoded twice
  // takes two entries.
  if (isPlainValue(value)) {
    objects_->addObject(value);
    return uid(long(objects_->count()) - 1);
  }
  // Only arrays, dictionaries and objects count toward the depth; depth_ is decremented on every
  // exit below.
  if (++depth_ > kMaxDepth) {
    failed_ = true;
    --depth_;
    return uid(0);
  }
  // The entry is appended before its members are referenced, so it keeps this index. Example: the
  // root ["a"] gives $objects = ["$null", array entry (1), "a" (2), NSMutableArray class (3)],
  // with NS.objects = [uid 2] and $class = uid 3.
  long index = long(objects_->count());
  if (value.isArray()) {
    ValueDictionary entry = makeDictionary();
    objects_->addObject(Value(entry));
    ValueArray members = makeArray();
    for (const Value& member : *value.array()) members->addObject(reference(member));
    entry->setObject(Value(members), "NS.objects");
    entry->setObject(
        uid(classReference("NSMutableArray", {"NSMutableArray", "NSArray", "NSObject"})), "$class");
  } else if (value.isDictionary()) {
    ValueDictionary entry = makeDictionary();
    objects_->addObject(Value(entry));
    ValueArray keys = makeArray(), members = makeArray();
    ValueDictionary dictionary = value.dictionary();
    for (const std::string& key : dictionary->allKeys()) {
      keys->addObject(reference(Value(key)));
      members->addObject(reference(dictionary->objectForKey(key)));
    }
    entry->setObject(Value(keys), "NS.keys");
    entry->setObject(Value(members), "NS.objects");
    entry->setObject(uid(classReference("NSMutableDictionary",
                                        {"NSMutableDictionary", "NSDictionary", "NSObject"})),
                     "$class");
  } else {
    std::shared_ptr<NSObject> object = value.object();
    auto coding = std::dynamic_pointer_cast<NSCoding>(object);
    // An object whose class cannot make a fresh instance could never be read back, so it fails
    // like one that does not adopt NSCoding.
    if (!coding || !object->objectClass().makeInstance()) {
      failed_ = true;
    } else if (auto seen = written_.find(object.get()); seen != written_.end()) {
      // An object met again reuses its first index, so it is written once.
      index = seen->second;
    } else {
      ValueDictionary entry = makeDictionary();
      objects_->addObject(Value(entry));
      // Recorded before encodeWithCoder runs, so a member pointing back at this object finds its
      // index instead of recursing.
      written_.emplace(object.get(), index);
      // current_ is swapped so this object's encoded values land in its own entry, then restored
      // for the enclosing object.
      ValueDictionary outer = std::exchange(current_, entry);
      coding->encodeWithCoder(*this);
      current_ = std::move(outer);
      entry->setObject(uid(classReference(object->objectClass())), "$class");
    }
  }
  --depth_;
  // A failure anywhere in the subtree makes this reference nil as well.
  return uid(failed_ ? 0 : index);
}

// ---- reading

NSKeyedUnarchiver::NSKeyedUnarchiver(ValueArray objects) : objects_(std::move(objects)) {}

Value NSKeyedUnarchiver::unarchiveObjectWithData(std::string_view data) {
  Value archive = NSPropertyListSerialization::propertyListWithData(data);
  if (archive["$archiver"].string() != "NSKeyedArchiver") return Value();
  Value objects = archive["$objects"];
  if (!objects.isArray()) return Value();
  NSKeyedUnarchiver unarchiver(objects.array());
  return unarchiver.resolve(archive["$top"]["root"]);
}

Value NSKeyedUnarchiver::unarchiveObjectWithFile(std::string_view path) {
  std::optional<std::string> data = dataWithContentsOfFile(path);
  return data ? unarchiveObjectWithData(*data) : Value();
}

// A value that is not a reference, such as a missing key, resolves to nil.
Value NSKeyedUnarchiver::resolve(const Value& reference) const {
  long index = uidOf(reference);
  return index < 0 ? Value() : decode(index);
}

Value NSKeyedUnarchiver::decode(long index) const {
  // Index 0 is "$null" and indexes past the table name nothing; both give nil.
  if (index <= 0 || size_t(index) >= objects_->count()) return Value();
  // A finished index returns its earlier result, so an object referenced twice comes back as the
  // same object.
  if (auto done = read_.find(index); done != read_.end()) return done->second;
  Value entry = objects_->objectAtIndex(size_t(index));
  if (isPlainValue(entry)) return entry;
  // An index still in reading_ is being decoded further up the stack, so a cycle reads as nil
  // where it closes; depth_ stops over-deep nesting in the same way.
  if (!entry.isDictionary() || reading_.count(index) || depth_ >= kMaxDepth) return Value();
  long classIndex = uidOf(entry["$class"]);
  Value classEntry = classIndex > 0 && size_t(classIndex) < objects_->count()
                         ? objects_->objectAtIndex(size_t(classIndex))
                         : Value();
  std::string className(classEntry["$classname"].string());
  if (className.empty()) return Value();

  reading_.insert(index);
  ++depth_;
  Value result;
  Value members = entry["NS.objects"];
  if (className == "NSMutableArray" || className == "NSArray") {
    ValueArray array = makeArray();
    if (members.isArray()) {
      for (const Value& member : *members.array()) {
        Value v = resolve(member);
        // Members that resolve to nil are dropped, so an array holding an unreadable member comes
        // back shorter.
        if (!v.isNil()) array->addObject(std::move(v));
      }
    }
    result = Value(array);
  } else if (className == "NSMutableDictionary" || className == "NSDictionary") {
    ValueDictionary dictionary = makeDictionary();
    ValueArray keys = entry["NS.keys"].array();
    // Keys and members pair by position; when their counts differ the dictionary comes back empty,
    // and pairs with a non-text key or a nil member are skipped.
    if (keys && members.isArray() && keys->count() == members.count()) {
      for (size_t i = 0; i < keys->count(); ++i) {
        Value key = resolve(keys->objectAtIndex(i));
        Value v = resolve(members[i]);
        if (key.isString() && !v.isNil()) dictionary->setObject(std::move(v), key.string());
      }
    }
    result = Value(dictionary);
  } else if (className == "NSDate") {
    Value time = entry["NS.time"];
    // A missing or non-finite time leaves the date nil.
    if (time.isNumber() && std::isfinite(time.doubleValue()))
      result = Value::date(NSTimeIntervalSince1970 + time.doubleValue());
  } else if (const NSClass* cls = NSClassFromString(className)) {
    std::shared_ptr<NSObject> object = cls->makeInstance();
    if (auto coding = std::dynamic_pointer_cast<NSCoding>(object)) {
      ValueDictionary outer = std::exchange(current_, entry.dictionary());
      coding->initWithCoder(*this);
      current_ = std::move(outer);
      result = Value(object);
    }
  }
  --depth_;
  reading_.erase(index);
  // Memoized after decoding, nil results included, so a failed index is not decoded again.
  read_.emplace(index, result);
  return result;
}

Value NSKeyedUnarchiver::decodeObjectForKey(std::string_view key) const {
  return current_ ? resolve(current_->objectForKey(key)) : Value();
}

bool NSKeyedUnarchiver::decodeBoolForKey(std::string_view key) const {
  if (!current_) return false;
  Value v = current_->objectForKey(key);
  // A missing or non-number value decodes as NO.
  return v.isNumber() && v.boolValue();
}

bool NSKeyedUnarchiver::containsValueForKey(std::string_view key) const {
  return current_ && !current_->objectForKey(key).isNil();
}
