// The values of a dictionary under the keys a record reads, gathered in one pass.  A status or
// a user reads nearly every pair of its dictionary: one walk over the pairs, placing each by
// its key in the record's KeySet, costs far less than hashing each key and probing the
// dictionary for it (a missing key probes longest).
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "Common/JXKit/JXDictionary.h"
#include "Foundation/Value.h"
#include "model/KeySet.h"

namespace parser_values {

// `Keys` is a KeySet of static storage.  Each value reads as objectRefForKey would give it:
// the stored value, valid while the dictionary lives unchanged, or nil when the key is absent.
template <const auto& Keys>
class RecordValues {
 public:
  // A key of the set, placed when the program is compiled.
  struct Key {
    consteval Key(const char* key) : index(Keys.at(key)) {}
    size_t index;
  };

  explicit RecordValues(const NSDictionary& dic) {
    values_.fill(&Value::nil());
    // A parsed reply's dictionaries are walked slot by slot; others through their enumeration.
    if (typeid(dic) == typeid(JXDictionary)) {
      const auto& parsed = static_cast<const JXDictionary&>(dic);
      // The records of a list hold the same keys in the same slots: each slot's key is looked
      // up only when it is not the one the slot held last time in a table of this size.
      thread_local std::array<SlotKeys, 8> lasts;
      SlotKeys& last = lasts[parsed.capacity() % lasts.size()];
      const size_t capacity = parsed.capacity();
      if (last.keys.size() < capacity) {
        last.keys.resize(capacity);
        last.places.resize(capacity, kNoPlace);
      }
      JXKeyRef* keys = last.keys.data();
      uint8_t* places = last.places.data();
      for (size_t slot = 0; slot < capacity; ++slot) {
        const JXHashTableEntry& pair = parsed.entryAtSlot(slot);
        if (pair.key.get() != keys[slot].get()) {
          keys[slot] = pair.key;
          places[slot] =
              pair.key ? uint8_t(Keys.indexOf(pair.key->text(), pair.key->hash())) : kNoPlace;
        }
        if (const uint8_t i = places[slot]; i < Keys.size()) values_[i] = &pair.object;
      }
    } else {
      dic.enumerate([this](const std::string& key, const Value& value) {
        place(key, JXStringHash(key), value);
      });
    }
  }
  RecordValues(const RecordValues&) = delete;
  RecordValues& operator=(const RecordValues&) = delete;

  const Value& operator[](Key key) const { return *values_[key.index]; }

 private:
  // The key each slot of the last parsed dictionary held, counted (so that no other key can
  // take its address), and its place in Keys (Keys.size() for none).
  struct SlotKeys {
    std::vector<JXKeyRef> keys;
    std::vector<uint8_t> places;
  };
  static constexpr uint8_t kNoPlace = uint8_t(Keys.size());

  void place(std::string_view key, uint32_t hash, const Value& value) {
    if (const size_t i = Keys.indexOf(key, hash); i < values_.size()) values_[i] = &value;
  }

  std::array<const Value*, Keys.size()> values_;
};

}  // namespace parser_values
