// Whether the app's reader and a peer library read the same JSON text into the same tree: the
// same kinds (null, boolean, whole number, fraction, string, array, object), values, strings
// byte for byte, arrays in order, and objects with the same members (by name: the reader's
// dictionaries keep their own slot order).  Whole numbers compare by value whatever width
// each side keeps them in; fractions exactly (a zero's sign too), or within a unit of the last
// place where the peer rounds its own way (RapidJSON without its full-precision flag).
//
// treeDifference names the first place where the trees differ (".statuses[3].user.name: ...")
// and is empty when they are the same; sameTree only says whether they are.
#pragma once

#include <rapidjson/document.h>
#include <simdjson.h>

#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "Foundation/Value.h"
#include "support/WrongResult.h"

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
  // A zero keeps its sign.
  if (std::signbit(mine) != std::signbit(d)) return false;
  if (mine == d) return true;
  return peerRoundsItsOwnWay && (std::nextafter(d, mine) == mine);
}
inline bool stringIs(const Value& ours, std::string_view s) {
  return ours.isString() && ours.string() == s;
}

// Where a walk over the two trees is, and what it found first: the path of the place that
// differs, built as the walk returns from it.  A walk without a place to write to only says
// whether the trees are the same.
class Differs {
 public:
  explicit Differs(std::string* found) : found_(found) {}

  // False, noting what differs at this place.
  bool at(const Value& ours, std::string_view peerIs) const {
    if (found_) {
      if (ours.isString() && peerIs.starts_with('"'))
        *found_ =
            ": " + zeptbench::differingBytes("ours beside the peer's",
                                             peerIs.substr(1, peerIs.size() - 2), ours.string());
      else
        *found_ = ": ours " + shown(ours) + " where the peer has " + std::string(peerIs);
    }
    return false;
  }
  // False after a difference inside an element or member, putting its place before the path.
  bool inside(std::string_view place) const {
    if (found_) found_->insert(0, place);
    return false;
  }
  static std::string index(size_t i) { return "[" + std::to_string(i) + "]"; }
  static std::string member(std::string_view name) { return "." + std::string(name); }
  explicit operator bool() const { return found_ != nullptr; }

 private:
  static std::string shown(const Value& v) {
    if (v.isString()) return "\"" + std::string(v.string()) + "\"";
    if (v.isArray()) return "an array of " + std::to_string(v.count());
    if (v.isDictionary()) return "an object of " + std::to_string(v.count());
    if (v.kind() == Value::Kind::Double) return zeptbench::shownNumber(v.doubleValue(), 17);
    return v.description();
  }
  std::string* found_;
};

inline std::string inQuotes(std::string_view s) {
  return "\"" + std::string(s) + "\"";
}

// ---- RapidJSON

inline bool sameTree(const Value& ours, const rapidjson::Value& peer, const Differs& d) {
  switch (peer.GetType()) {
    case rapidjson::kNullType:
      return ours.isNull() || d.at(ours, "null");
    case rapidjson::kFalseType:
    case rapidjson::kTrueType:
      return (ours.kind() == Value::Kind::Bool && ours.boolValue() == peer.GetBool()) ||
             d.at(ours, peer.GetBool() ? "true" : "false");
    case rapidjson::kStringType: {
      const std::string_view s(peer.GetString(), peer.GetStringLength());
      return stringIs(ours, s) || d.at(ours, inQuotes(s));
    }
    case rapidjson::kNumberType:
      if (peer.IsInt64())
        return wholeNumberIs(ours, int64_t(peer.GetInt64())) ||
               d.at(ours, std::to_string(peer.GetInt64()));
      if (peer.IsUint64())
        return wholeNumberIs(ours, uint64_t(peer.GetUint64())) ||
               d.at(ours, std::to_string(peer.GetUint64()));
      return fractionIs(ours, peer.GetDouble(), true) ||
             d.at(ours, zeptbench::shownNumber(peer.GetDouble(), 17));
    case rapidjson::kArrayType: {
      const NSArray* list = ours.arrayPointer();
      if (!list || list->count() != peer.Size())
        return d.at(ours, "an array of " + std::to_string(peer.Size()));
      for (rapidjson::SizeType i = 0; i < peer.Size(); ++i)
        if (!sameTree(list->objectAtIndex(i), peer[i], d)) return d.inside(Differs::index(i));
      return true;
    }
    case rapidjson::kObjectType: {
      const NSDictionary* members = ours.dictionaryPointer();
      if (!members || members->count() != peer.MemberCount())
        return d.at(ours, "an object of " + std::to_string(peer.MemberCount()));
      for (const auto& m : peer.GetObject()) {
        const std::string_view name(m.name.GetString(), m.name.GetStringLength());
        const Value& mine = members->objectRefForKey(name);
        if (mine.isNil()) return d.at(ours, "a member " + inQuotes(name));
        if (!sameTree(mine, m.value, d)) return d.inside(Differs::member(name));
      }
      return true;
    }
  }
  return false;
}

// ---- simdjson's DOM

inline bool sameTree(const Value& ours, simdjson::dom::element peer, const Differs& d) {
  using simdjson::dom::element_type;
  switch (peer.type()) {
    case element_type::NULL_VALUE:
      return ours.isNull() || d.at(ours, "null");
    case element_type::BOOL:
      return (ours.kind() == Value::Kind::Bool && ours.boolValue() == bool(peer.get_bool())) ||
             d.at(ours, bool(peer.get_bool()) ? "true" : "false");
    case element_type::STRING: {
      const std::string_view s(peer.get_string());
      return stringIs(ours, s) || d.at(ours, inQuotes(s));
    }
    case element_type::INT64:
      return wholeNumberIs(ours, int64_t(peer.get_int64())) ||
             d.at(ours, std::to_string(int64_t(peer.get_int64())));
    case element_type::UINT64:
      return wholeNumberIs(ours, uint64_t(peer.get_uint64())) ||
             d.at(ours, std::to_string(uint64_t(peer.get_uint64())));
    case element_type::DOUBLE:
      return fractionIs(ours, double(peer.get_double())) ||
             d.at(ours, zeptbench::shownNumber(double(peer.get_double()), 17));
    case element_type::ARRAY: {
      const NSArray* list = ours.arrayPointer();
      simdjson::dom::array items = peer.get_array();
      if (!list || list->count() != items.size())
        return d.at(ours, "an array of " + std::to_string(items.size()));
      size_t i = 0;
      for (simdjson::dom::element item : items) {
        if (!sameTree(list->objectAtIndex(i), item, d)) return d.inside(Differs::index(i));
        ++i;
      }
      return true;
    }
    case element_type::OBJECT: {
      const NSDictionary* members = ours.dictionaryPointer();
      simdjson::dom::object fields = peer.get_object();
      if (!members || members->count() != fields.size())
        return d.at(ours, "an object of " + std::to_string(fields.size()));
      for (auto field : fields) {
        const Value& mine = members->objectRefForKey(field.key);
        if (mine.isNil()) return d.at(ours, "a member " + inQuotes(field.key));
        if (!sameTree(mine, field.value, d)) return d.inside(Differs::member(field.key));
      }
      return true;
    }
  }
  return false;
}

// ---- nlohmann/json

inline bool sameTree(const Value& ours, const nlohmann::json& peer, const Differs& d) {
  switch (peer.type()) {
    case nlohmann::json::value_t::null:
      return ours.isNull() || d.at(ours, "null");
    case nlohmann::json::value_t::boolean:
      return (ours.kind() == Value::Kind::Bool && ours.boolValue() == peer.get<bool>()) ||
             d.at(ours, peer.get<bool>() ? "true" : "false");
    case nlohmann::json::value_t::string: {
      const std::string& s = peer.get_ref<const std::string&>();
      return stringIs(ours, s) || d.at(ours, inQuotes(s));
    }
    case nlohmann::json::value_t::number_integer:
      return wholeNumberIs(ours, peer.get<int64_t>()) ||
             d.at(ours, std::to_string(peer.get<int64_t>()));
    case nlohmann::json::value_t::number_unsigned:
      return wholeNumberIs(ours, peer.get<uint64_t>()) ||
             d.at(ours, std::to_string(peer.get<uint64_t>()));
    case nlohmann::json::value_t::number_float:
      return fractionIs(ours, peer.get<double>()) ||
             d.at(ours, zeptbench::shownNumber(peer.get<double>(), 17));
    case nlohmann::json::value_t::array: {
      const NSArray* list = ours.arrayPointer();
      if (!list || list->count() != peer.size())
        return d.at(ours, "an array of " + std::to_string(peer.size()));
      for (size_t i = 0; i < peer.size(); ++i)
        if (!sameTree(list->objectAtIndex(i), peer[i], d)) return d.inside(Differs::index(i));
      return true;
    }
    case nlohmann::json::value_t::object: {
      const NSDictionary* members = ours.dictionaryPointer();
      if (!members || members->count() != peer.size())
        return d.at(ours, "an object of " + std::to_string(peer.size()));
      for (const auto& [name, value] : peer.items()) {
        const Value& mine = members->objectRefForKey(name);
        if (mine.isNil()) return d.at(ours, "a member " + inQuotes(name));
        if (!sameTree(mine, value, d)) return d.inside(Differs::member(name));
      }
      return true;
    }
    default:
      return d.at(ours, "a value of no JSON kind");
  }
}

template <class PeerTree>
bool sameTree(const Value& ours, const PeerTree& peer) {
  return sameTree(ours, peer, Differs(nullptr));
}

// Empty when the trees are the same; else the path of the first difference and what differs
// there, e.g. "the tree.statuses[3].text: byte 5 of 90 is ...".
template <class PeerTree>
std::string treeDifference(const Value& ours, const PeerTree& peer) {
  std::string found;
  if (sameTree(ours, peer, Differs(&found))) return {};
  return "the tree" + found;
}

}  // namespace jsonbench
