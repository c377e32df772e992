// Whether the app's reader and a peer library read the same JSON text into the same tree: the
// same kinds (null, boolean, whole number, fraction, string, array, object), values, strings
// byte for byte, arrays in order, and objects with the same members (by name: the reader's
// dictionaries keep their own slot order).  Whole numbers compare by value whatever width
// each side keeps them in; fractions exactly, or within a unit of the last place where the
// peer rounds its own way (RapidJSON without its full-precision flag).
#pragma once

#include <rapidjson/document.h>
#include <simdjson.h>

#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

#include "Foundation/Value.h"

namespace jsonbench {

inline bool wholeNumberIs(const Value& ours, int64_t n) {
  if (ours.kind() == Value::Kind::Int) return ours.longLongValue() == n;
  return ours.kind() == Value::Kind::UInt && n >= 0 && ours.unsignedLongLongValue() == uint64_t(n);
}
inline bool wholeNumberIs(const Value& ours, uint64_t n) {
  if (ours.kind() == Value::Kind::UInt) return ours.unsignedLongLongValue() == n;
  return ours.kind() == Value::Kind::Int && ours.longLongValue() >= 0 &&
         uint64_t(ours.longLongValue()) == n;
}
inline bool fractionIs(const Value& ours, double d, bool peerRoundsItsOwnWay = false) {
  if (ours.kind() != Value::Kind::Double) return false;
  const double mine = ours.doubleValue();
  if (mine == d) return true;
  return peerRoundsItsOwnWay && (std::nextafter(d, mine) == mine);
}
inline bool stringIs(const Value& ours, std::string_view s) {
  return ours.isString() && ours.string() == s;
}

// ---- RapidJSON

inline bool sameTree(const Value& ours, const rapidjson::Value& peer) {
  switch (peer.GetType()) {
    case rapidjson::kNullType:
      return ours.isNull();
    case rapidjson::kFalseType:
    case rapidjson::kTrueType:
      return ours.kind() == Value::Kind::Bool && ours.boolValue() == peer.GetBool();
    case rapidjson::kStringType:
      return stringIs(ours, {peer.GetString(), peer.GetStringLength()});
    case rapidjson::kNumberType:
      if (peer.IsInt64()) return wholeNumberIs(ours, int64_t(peer.GetInt64()));
      if (peer.IsUint64()) return wholeNumberIs(ours, uint64_t(peer.GetUint64()));
      return fractionIs(ours, peer.GetDouble(), true);
    case rapidjson::kArrayType: {
      const NSArray* list = ours.arrayPointer();
      if (!list || list->count() != peer.Size()) return false;
      for (rapidjson::SizeType i = 0; i < peer.Size(); ++i)
        if (!sameTree(list->objectAtIndex(i), peer[i])) return false;
      return true;
    }
    case rapidjson::kObjectType: {
      const NSDictionary* members = ours.dictionaryPointer();
      if (!members || members->count() != peer.MemberCount()) return false;
      for (const auto& m : peer.GetObject()) {
        const Value& mine =
            members->objectRefForKey({m.name.GetString(), m.name.GetStringLength()});
        if (mine.isNil() || !sameTree(mine, m.value)) return false;
      }
      return true;
    }
  }
  return false;
}

// ---- simdjson's DOM

inline bool sameTree(const Value& ours, simdjson::dom::element peer) {
  using simdjson::dom::element_type;
  switch (peer.type()) {
    case element_type::NULL_VALUE:
      return ours.isNull();
    case element_type::BOOL:
      return ours.kind() == Value::Kind::Bool && ours.boolValue() == bool(peer.get_bool());
    case element_type::STRING:
      return stringIs(ours, std::string_view(peer.get_string()));
    case element_type::INT64:
      return wholeNumberIs(ours, int64_t(peer.get_int64()));
    case element_type::UINT64:
      return wholeNumberIs(ours, uint64_t(peer.get_uint64()));
    case element_type::DOUBLE:
      return fractionIs(ours, double(peer.get_double()));
    case element_type::ARRAY: {
      const NSArray* list = ours.arrayPointer();
      simdjson::dom::array items = peer.get_array();
      if (!list || list->count() != items.size()) return false;
      size_t i = 0;
      for (simdjson::dom::element item : items)
        if (!sameTree(list->objectAtIndex(i++), item)) return false;
      return true;
    }
    case element_type::OBJECT: {
      const NSDictionary* members = ours.dictionaryPointer();
      simdjson::dom::object fields = peer.get_object();
      if (!members || members->count() != fields.size()) return false;
      for (auto field : fields) {
        const Value& mine = members->objectRefForKey(field.key);
        if (mine.isNil() || !sameTree(mine, field.value)) return false;
      }
      return true;
    }
  }
  return false;
}

// ---- nlohmann/json

inline bool sameTree(const Value& ours, const nlohmann::json& peer) {
  switch (peer.type()) {
    case nlohmann::json::value_t::null:
      return ours.isNull();
    case nlohmann::json::value_t::boolean:
      return ours.kind() == Value::Kind::Bool && ours.boolValue() == peer.get<bool>();
    case nlohmann::json::value_t::string:
      return stringIs(ours, peer.get_ref<const std::string&>());
    case nlohmann::json::value_t::number_integer:
      return wholeNumberIs(ours, peer.get<int64_t>());
    case nlohmann::json::value_t::number_unsigned:
      return wholeNumberIs(ours, peer.get<uint64_t>());
    case nlohmann::json::value_t::number_float:
      return fractionIs(ours, peer.get<double>());
    case nlohmann::json::value_t::array: {
      const NSArray* list = ours.arrayPointer();
      if (!list || list->count() != peer.size()) return false;
      for (size_t i = 0; i < peer.size(); ++i)
        if (!sameTree(list->objectAtIndex(i), peer[i])) return false;
      return true;
    }
    case nlohmann::json::value_t::object: {
      const NSDictionary* members = ours.dictionaryPointer();
      if (!members || members->count() != peer.size()) return false;
      for (const auto& [name, value] : peer.items()) {
        const Value& mine = members->objectRefForKey(name);
        if (mine.isNil() || !sameTree(mine, value)) return false;
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace jsonbench
