// The category functions over strings, data, arrays and dictionaries.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Common/JXKit/JXDecoder.h"
#include "Common/JXKit/NSArray+JXKitSerializing.h"
#include "Common/JXKit/NSData+JXKitDeserializing.h"
#include "Common/JXKit/NSDictionary+JXKitSerializing.h"
#include "Common/JXKit/NSString+JXKitDeserializing.h"
#include "Common/JXKit/NSString+JXKitSerializing.h"

namespace {

// One decoder per thread and option set, so that a reply read after another reuses the
// reader's working memory; only its key cache carries over (keys are immutable texts).  Calls
// may run on any thread.
JXDecoder& threadDecoder(JXParseOptionFlags options) {
  // Option values above JXReadValidFlags are turned away by the decoder's constructor, which
  // raises, so the index below stays inside the array.
  if (options > JXReadValidFlags) JXDecoder refused(options);  // raises
  // Each thread has one slot per option value, freed with the thread's array at thread exit.
  thread_local std::array<std::unique_ptr<JXDecoder>, JXReadValidFlags + 1> decoders;
  auto& decoder = decoders[options];
  // A decoder is made on first use of its option set on this thread.
  if (!decoder) decoder = std::make_unique<JXDecoder>(options);
  return *decoder;
}

Value parseString(std::string_view json, JXParseOptionFlags options, bool mutableResults,
                  NSErrorPtr* error) {
  JXDecoder& decoder = threadDecoder(options);
  // A string_view with no data pointer is read as an empty text.
  const char* bytes = json.data() ? json.data() : "";
  // mutableResults only picks which decoder entry point runs.
  return mutableResults ? decoder.mutableObjectWithUTF8String(bytes, json.size(), error)
                        : decoder.objectWithUTF8String(bytes, json.size(), error);
}

Value parseData(const Value& data, JXParseOptionFlags options, bool mutableResults,
                NSErrorPtr* error) {
  // Nil data gives a nil result without reading.
  if (data.isNil()) return Value();
  JXDecoder& decoder = threadDecoder(options);
  return mutableResults ? decoder.mutableObjectWithData(data, error)
                        : decoder.objectWithData(data, error);
}

constexpr JXEncodeOptionType kCollectionAsData = JXEncodeOptionAsData | JXEncodeOptionCollectionObj;
constexpr JXEncodeOptionType kCollectionAsString =
    JXEncodeOptionAsString | JXEncodeOptionCollectionObj;

// Every serializing category function ends here, differing only in options, form, block and error
// out-parameter.
Value serialize(Value object, JXSerializeOptionFlags options, JXEncodeOptionType form,
                const JXUnsupportedClassBlock& block, NSErrorPtr* error) {
  return JXSerializer::serializeObject(object, options, form, block, nullptr, {}, error);
}

// Worked: JXEncodeOptionAsString with includeQuotes false gives AsString | StringObj |
// StringObjTrimQuotes; with true the trim flag is left out.
JXEncodeOptionType stringForm(JXEncodeOptionType as, bool includeQuotes) {
  return as | JXEncodeOptionStringObj | (includeQuotes ? 0 : JXEncodeOptionStringObjTrimQuotes);
}

}  // namespace

// ---- NSString(JXKitDeserializing) ----

namespace {

// The deepest nesting the structure scan follows before the text goes to the whole reader.
constexpr int kShallow = 64;

// The four whitespace characters JSON allows between tokens.
bool isJSONBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The members of a top-level array, found by its structure alone: `found` gets the byte range of
// each; false when the text is not plainly an array of members (the whole reader then decides).
// Strings are skipped over by their quotes and escapes; containers by their brackets.
bool scanArrayMembers(std::string_view json, const std::function<void(std::string_view)>& found) {
  size_t i = 0;
  const size_t n = json.size();
  auto skipBlanks = [&] {
    while (i < n && isJSONBlank(json[i])) ++i;
  };
  // From an opening quote to after its closing one; false when the text ends first.
  auto skipString = [&] {
    // A backslash skips the character after it, so in "a\"b" the escaped quote does not end the
    // string.
    for (++i; i < n && json[i] != '"'; ++i)
      if (json[i] == '\\') ++i;
    // Text that ends inside a string is not plainly an array.
    if (i >= n) return false;
    ++i;
    return true;
  };
  skipBlanks();
  // Only a text opening with '[' after blanks is scanned.
  if (i == n || json[i] != '[') return false;
  ++i;
  skipBlanks();
  // "[]" has no members; only trailing blanks may follow it.
  if (i < n && json[i] == ']') {
    ++i;
  } else {
    for (;;) {
      skipBlanks();
      if (i == n) return false;
      const size_t start = i;
      // A container member ends where its bracket depth returns to 0; strings inside it are
      // skipped whole, so brackets in them do not count.
      if (json[i] == '{' || json[i] == '[') {
        int depth = 0;
        while (i < n) {
          const char c = json[i];
          if (c == '"') {
            if (!skipString()) return false;
            continue;
          }
          ++i;
          if (c == '{' || c == '[') {
            // Deep nesting is the whole reader's to judge: it bounds the depth of the text.
            if (++depth > kShallow) return false;
          } else if ((c == '}' || c == ']') && --depth == 0) {
            break;
          }
        }
        // Non-zero depth here means the text ended before the container closed.
        if (depth != 0) return false;
      } else if (json[i] == '"') {
        if (!skipString()) return false;
      } else {
        while (i < n && json[i] != ',' && json[i] != ']' && !isJSONBlank(json[i])) ++i;
      }
      // An empty member, as in "[,1]" or "[1,]", fails the scan.
      if (i == start) return false;
      // The range handed on has no surrounding blanks.
      found(json.substr(start, i - start));
      skipBlanks();
      if (i == n) return false;
      if (json[i] == ']') {
        ++i;
        break;
      }
      // Worked: "[1 2]" ends the first member at the blank, then finds '2' instead of ',' and
      // fails.
      if (json[i] != ',') return false;
      ++i;
    }
  }
  skipBlanks();
  // Anything but blanks after the closing bracket fails, e.g. "[1] x".
  return i == n;
}

}  // namespace

bool forEachJSONArrayMember(std::string_view json,
                            const std::function<void(const Value&)>& member) {
  // The structure first, whole: a text that is not plainly an array goes to the whole reader
  // before any member is handed on.  Then each member is read alone.
  if (!scanArrayMembers(json, [](std::string_view) {})) {
    // The strict reader judges the whole text; a result that is not an array gives false before
    // any member is handed on, and an array hands each member on in order.
    Value whole = objectFromJSONString(json);
    if (!whole.isArray()) return false;
    for (const Value& m : *whole.arrayPointer()) member(m);
    return true;
  }
  // Members already handed on stay so: after the first member that fails to read, ok turns false,
  // the rest are skipped and false is returned.
  bool ok = true;
  // Reused for each scalar member so its buffer carries over.
  std::string wrapped;
  // The same scan over the same text already succeeded, so its result needs no check.
  scanArrayMembers(json, [&](std::string_view range) {
    if (!ok) return;
    // The reader takes only a container as a whole text: any other member is read inside one.
    if (range.front() == '{' || range.front() == '[') {
      // Each container member is read strictly on its own.
      Value read = objectFromJSONString(range);
      if (read.isNil()) {
        ok = false;
        return;
      }
      member(read);
    } else {
      // Worked: member 42 becomes "[42]", read as an array of one, and its only element is handed
      // on; a string member "a" is wrapped the same way.
      wrapped.assign(1, '[');
      wrapped += range;
      wrapped += ']';
      Value read = objectFromJSONString(wrapped);
      // Anything but an array of exactly one member counts as a failed read.
      if (!read.isArray() || read.count() != 1) {
        ok = false;
        return;
      }
      member(read.arrayPointer()->objectAtIndex(0));
    }
  });
  // True here means every member was read and handed on.
  return ok;
}

Value objectFromJSONString(std::string_view json) {
  // The forms without options read with JXReadStrict; those without an error out-parameter pass
  // none.
  return parseString(json, JXReadStrict, false, nullptr);
}
Value objectFromJSONStringWithParseOptions(std::string_view json, JXParseOptionFlags options) {
  return parseString(json, options, false, nullptr);
}
Value objectFromJSONStringWithParseOptions(std::string_view json, JXParseOptionFlags options,
                                           NSErrorPtr* error) {
  return parseString(json, options, false, error);
}
Value mutableObjectFromJSONString(std::string_view json) {
  // The mutable forms differ only in asking the decoder for mutable containers.
  return parseString(json, JXReadStrict, true, nullptr);
}
Value mutableObjectFromJSONStringWithParseOptions(std::string_view json,
                                                  JXParseOptionFlags options) {
  return parseString(json, options, true, nullptr);
}
Value mutableObjectFromJSONStringWithParseOptions(std::string_view json, JXParseOptionFlags options,
                                                  NSErrorPtr* error) {
  return parseString(json, options, true, error);
}

// ---- NSData(JXKitDeserializing) ----

Value objectFromJSONData(const Value& data) {
  // Data is read as the string forms are: strict by default, with nil data giving nil.
  return parseData(data, JXReadStrict, false, nullptr);
}
Value objectFromJSONDataWithParseOptions(const Value& data, JXParseOptionFlags options) {
  return parseData(data, options, false, nullptr);
}
Value objectFromJSONDataWithParseOptions(const Value& data, JXParseOptionFlags options,
                                         NSErrorPtr* error) {
  return parseData(data, options, false, error);
}
Value mutableObjectFromJSONData(const Value& data) {
  // As objectFromJSONData, but with mutable containers in the result.
  return parseData(data, JXReadStrict, true, nullptr);
}
Value mutableObjectFromJSONDataWithParseOptions(const Value& data, JXParseOptionFlags options) {
  return parseData(data, options, true, nullptr);
}
Value mutableObjectFromJSONDataWithParseOptions(const Value& data, JXParseOptionFlags options,
                                                NSErrorPtr* error) {
  return parseData(data, options, true, error);
}

// ---- NSArray / NSDictionary (JXKitSerializing, JXKitSerializingBlockAdditions) ----

#define JX_COLLECTION_SERIALIZING(Type)                                                  \
  Value JSONData(const Type& object) {                                                   \
    return serialize(Value(object), 0, kCollectionAsData, {}, nullptr);                  \
  }                                                                                      \
  Value JSONDataWithOptions(const Type& object, JXSerializeOptionFlags options,          \
                            NSErrorPtr* error) {                                         \
    return serialize(Value(object), options, kCollectionAsData, {}, error);              \
  }                                                                                      \
  Value JSONDataWithOptions(const Type& object, JXSerializeOptionFlags options,          \
                            const JXUnsupportedClassBlock& block, NSErrorPtr* error) {   \
    return serialize(Value(object), options, kCollectionAsData, block, error);           \
  }                                                                                      \
  Value JSONString(const Type& object) {                                                 \
    return serialize(Value(object), 0, kCollectionAsString, {}, nullptr);                \
  }                                                                                      \
  Value JSONStringWithOptions(const Type& object, JXSerializeOptionFlags options,        \
                              NSErrorPtr* error) {                                       \
    return serialize(Value(object), options, kCollectionAsString, {}, error);            \
  }                                                                                      \
  Value JSONStringWithOptions(const Type& object, JXSerializeOptionFlags options,        \
                              const JXUnsupportedClassBlock& block, NSErrorPtr* error) { \
    return serialize(Value(object), options, kCollectionAsString, block, error);         \
  }

// Expands to JSONData and JSONString, three overloads each, for arrays and for dictionaries; the
// forms without options pass 0, an empty block and no error out-parameter.
JX_COLLECTION_SERIALIZING(ValueArray)
JX_COLLECTION_SERIALIZING(ValueDictionary)

#undef JX_COLLECTION_SERIALIZING

// ---- NSString(JXKitSerializing) ----

Value JSONData(std::string_view string) {
  // The plain string forms keep the quotes around the output.
  return serialize(Value(string), 0, stringForm(JXEncodeOptionAsData, true), {}, nullptr);
}
Value JSONDataWithOptions(std::string_view string, JXSerializeOptionFlags options,
                          bool includeQuotes, NSErrorPtr* error) {
  // includeQuotes false adds the trim flag through stringForm.
  return serialize(Value(string), options, stringForm(JXEncodeOptionAsData, includeQuotes), {},
                   error);
}
Value JSONString(std::string_view string) {
  // As JSONData, but asking for the output as a string.
  return serialize(Value(string), 0, stringForm(JXEncodeOptionAsString, true), {}, nullptr);
}
Value JSONStringWithOptions(std::string_view string, JXSerializeOptionFlags options,
                            bool includeQuotes, NSErrorPtr* error) {
  return serialize(Value(string), options, stringForm(JXEncodeOptionAsString, includeQuotes), {},
                   error);
}
