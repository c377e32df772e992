/*
 * Parses fuzzed JSON with the decoder and checks its errors, repeatability and round trips. The
 * first byte, masked with JXReadValidFlags, gives the parse options, and the rest is the text. A
 * failed parse must carry a well-formed error, and a successful one must be a container. Three
 * other readings must agree with the first: the same decoder parsing again, a mutable parse, and,
 * under strict options, the member-at-a-time array reader. A successful tree must also survive
 * writing and strict reading under three sets of writer options.
 */
#include "json/JsonReaderFuzzCheck.h"

#include <string_view>
#include <vector>

#include "Common/JXKit/JXDecoder.h"
#include "Common/JXKit/JXKit.h"
#include "Common/JXKit/NSArray+JXKitSerializing.h"
#include "Common/JXKit/NSDictionary+JXKitSerializing.h"
#include "Common/JXKit/NSString+JXKitDeserializing.h"

namespace {

// Chooses the array or dictionary writer by the tree's kind; callers pass only containers.
Value write(const Value& tree, JXSerializeOptionFlags options, NSErrorPtr* error) {
  if (tree.isArray()) return JSONStringWithOptions(tree.array(), options, error);
  return JSONStringWithOptions(tree.dictionary(), options, error);
}

// Writes the tree, reads the text back strictly and requires an equal tree. Returns a description
// of the stage that failed, or an empty string.
std::string roundTrip(const Value& tree, JXSerializeOptionFlags options) {
  NSErrorPtr error;
  Value text = write(tree, options, &error);
  if (!text.isString())
    return "writer failed (options " + std::to_string(options) +
           "): " + (error ? error->localizedDescription() : std::string("no error"));
  Value again = objectFromJSONStringWithParseOptions(text.string(), JXReadStrict, &error);
  if (again.isNil())
    return "written text does not read back (options " + std::to_string(options) +
           "): " + (error ? error->localizedDescription() : std::string("no error"));
  if (!again.isEqual(tree))
    return "written text reads back different: " + std::string(text.string());
  return {};
}

}  // namespace

std::string jsonReaderFuzzCheck(const uint8_t* data, size_t size) {
  if (size == 0) return {};
  const JXParseOptionFlags options = data[0] & JXReadValidFlags;
  const char* json = reinterpret_cast<const char*>(data + 1);
  const size_t length = size - 1;

  JXDecoder decoder(options);
  NSErrorPtr error;
  Value tree = decoder.objectWithUTF8String(json, length, &error);
  if (tree.isNil()) {
    if (!error) return "nil result without an error";
    if (error->domain() != JXErrorDomain || error->code() != -1) return "wrong error domain";
    if (error->localizedDescription().empty()) return "empty error message";
    // The error index may equal the length, meaning an error at the end of the input, but may not
    // go past it. Line numbers start at 1.
    if (error->userInfo()[JXAtIndexKey].unsignedLongLongValue() > length)
      return "error index beyond the input";
    if (error->userInfo()[JXLineNumberKey].unsignedLongLongValue() < 1) return "line number 0";
  } else if (!tree.isArray() && !tree.isDictionary()) {
    return "top-level value is not a container";
  }

  // The same decoder again (its key cache now warm), and a mutable parse, agree.
  NSErrorPtr secondError;
  Value second = decoder.objectWithUTF8String(json, length, &secondError);
  if (second.isNil() != tree.isNil() || (!tree.isNil() && !second.isEqual(tree)))
    return "second parse with the same decoder differs";
  // Here both parses have failed, so their messages must match.
  if (tree.isNil() && secondError->localizedDescription() != error->localizedDescription())
    return "second parse reports a different error";
  // The mutable parse passes no error pointer; only its result is compared.
  Value mutableTree = decoder.mutableObjectWithUTF8String(json, length, nullptr);
  if (mutableTree.isNil() != tree.isNil() || (!tree.isNil() && !mutableTree.isEqual(tree)))
    return "mutable parse differs";
  // An array read a member at a time takes what the strict reader takes, with its members.
  if (options == JXReadStrict) {
    std::vector<Value> members;
    bool read = forEachJSONArrayMember(std::string_view(json, length),
                                       [&](const Value& m) { members.push_back(m); });
    // It must accept the text exactly when the strict parse gave an array.
    if (read != tree.isArray()) return "reading a member at a time disagrees on the text";
    if (read) {
      if (members.size() != tree.count()) return "reading a member at a time counts differently";
      for (size_t i = 0; i < members.size(); ++i)
        if (!members[i].isEqual(tree.arrayPointer()->objectAtIndex(i)))
          return "reading a member at a time gives another member";
    }
  }
  if (tree.isNil()) return {};

  // Writes plainly, indented with ASCII only, and slash-escaped with ASCII only. Each text is read
  // back under JXReadStrict, whatever options the first parse used.
  for (JXSerializeOptionFlags o : {JXWriteOptionNone, JXWriteIndented | JXWriteAsciiOnly,
                                   JXWriteSlashEscaped | JXWriteAsciiOnly}) {
    std::string fault = roundTrip(tree, o);
    if (!fault.empty()) return fault;
  }
  return {};
}
