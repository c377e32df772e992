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
    // A parsed reply's dictionaries are read slot by slot; others through their enumeration.
    if (typeid(dic) == typeid(JXDictionary)) {
      const auto& parsed = static_cast<const JXDictionary&>(dic);
      // The records of a list hold the same keys in the same slots: a dictionary that holds as
      // many pairs as the last one of its table size and count, each key in the slot it held
      // there, is read through that one's pairs; any other is walked slot by slot.
      thread_local std::array<Layout, 16> lasts;
      Layout& last = lasts[(parsed.capacity() + parsed.count()) % lasts.size()];
      if (!readAsLast(parsed, last)) readAndKeep(parsed, last);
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
  // The pairs of the last parsed dictionary of a table size and count: each occupied slot with
  // its key's address (compared as it is) and the key's place in Keys (Keys.size() for none),
  // the key counted so that no other key can take its address.
  struct Pair {
    size_t slot;
    const JXKey* key;
    size_t place;
    JXKeyRef counted;
  };
  struct Layout {
    size_t capacity = 0;
    std::vector<Pair> pairs;
  };

  // Reads the dictionary through the pairs of the last one when it holds the same keys in the
  // same slots; false (and nothing read) when it does not.
  bool readAsLast(const JXDictionary& parsed, const Layout& last) {
    if (last.capacity != parsed.capacity() || last.pairs.size() != parsed.count()) return false;
    for (const Pair& pair : last.pairs) {
      const JXHashTableEntry& entry = parsed.entryAtSlot(pair.slot);
      if (entry.key.get() != pair.key) {
        values_.fill(&Value::nil());
        return false;
      }
      if (pair.place < Keys.size()) values_[pair.place] = &entry.object;
    }
    return true;
  }

  // Reads the dictionary slot by slot, keeping its pairs as the last of its table size and count.
  void readAndKeep(const JXDictionary& parsed, Layout& last) {
    last.capacity = parsed.capacity();
    last.pairs.clear();
    for (size_t slot = 0; slot < parsed.capacity(); ++slot) {
      const JXHashTableEntry& entry = parsed.entryAtSlot(slot);
      if (!entry.key) continue;
      const size_t i = Keys.indexOf(entry.key->text(), entry.key->hash());
      last.pairs.push_back({slot, entry.key.get(), i, entry.key});
      if (i < Keys.size()) values_[i] = &entry.object;
    }
  }

  void place(std::string_view key, uint32_t hash, const Value& value) {
    if (const size_t i = Keys.indexOf(key, hash); i < values_.size()) values_[i] = &value;
  }

  std::array<const Value*, Keys.size()> values_;
};

}  // namespace parser_values
