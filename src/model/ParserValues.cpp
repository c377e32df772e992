/*
 * Implements the out-of-line readers that ParserValues.h declares. The plain key readings fetch
 * the value once with objectRefForKey and pass it to the inline value conversions. The typed
 * readers with a default hand the dictionary's address to the getters of NSDictionary+Values.
 * writeJSONFile turns only a dictionary or an array into JSON text before UIFilePath writes it.
 */
#include "model/ParserValues.h"

#include "Common/Additions/NSDictionary+Values.h"
#include "Common/JXKit/NSArray+JXKitSerializing.h"
#include "Common/JXKit/NSDictionary+JXKitSerializing.h"
#include "Common/JXKit/NSString+JXKitDeserializing.h"
#include "core/UIFilePath.h"
#include "uilib/core/NSArray+ULCategory.h"

namespace parser_values {

Value parseReply(std::string_view reply) {
  return objectFromJSONString(reply);
}

std::string strText(const Value& dic, std::string_view key) {
  // dictionaryPointer is dereferenced only after isDictionary holds, so a string, number or nil
  // receiver yields the empty text.
  return dic.isDictionary() ? strText(*dic.dictionaryPointer(), key) : std::string();
}

int64_t int64Of(const NSDictionary& dic, std::string_view key) {
  return int64Of(dic.objectRefForKey(key));
}

int32_t int32Of(const NSDictionary& dic, std::string_view key) {
  return int32Of(dic.objectRefForKey(key));
}

bool truthOf(const NSDictionary& dic, std::string_view key) {
  return truthOf(dic.objectRefForKey(key));
}

bool writeJSONFile(std::string_view path, const Value& object) {
  if (path.empty()) return false;
  Value json;
  // For any value that is neither container, json stays nil, so the isString test below returns
  // false.
  if (object.isDictionary())
    json = JSONString(object.dictionary());
  else if (object.isArray())
    json = JSONString(object.array());
  // Also false when JSONString gives back no string for a container it cannot serialize.
  if (!json.isString()) return false;
  return UIFilePath::writeFile(path, json.string());
}

Value strValue(const NSDictionary& dic, std::string_view key, std::string_view defaultValue) {
  return getStringValueForKey(&dic, key, Value(defaultValue));
}

std::string strText(const NSDictionary& dic, std::string_view key, std::string_view defaultValue) {
  // As textOf(strValue(...)), without copying the value first.
  const Value& v = dic.objectRefForKey(key);
  // Absent (nil) and JSON null both yield the default; every other value, number included, goes
  // through textOf.
  if (v.isNil() || v.isNull()) return std::string(defaultValue);
  return textOf(v);
}

int32_t intValue(const NSDictionary& dic, std::string_view key, int32_t defaultValue) {
  return getIntValueForKey(&dic, key, defaultValue);
}

int64_t llValue(const NSDictionary& dic, std::string_view key, int64_t defaultValue) {
  return getLongLongValueValueForKey(&dic, key, defaultValue);
}

bool boolValue(const NSDictionary& dic, std::string_view key, bool defaultValue) {
  return getBoolValueForKey(&dic, key, defaultValue);
}

int64_t timeValue(const NSDictionary& dic, std::string_view key, int64_t defaultValue) {
  // The inline timeValue tries the reply's date form first and only then falls back to
  // getTimeValueForKey.
  return timeValue(dic.objectRefForKey(key), defaultValue);
}

}  // namespace parser_values
