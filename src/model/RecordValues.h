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
    // A parsed reply's dictionaries are read slot by slot; others through their enumeration.
    // The reader's dictionary is told by its type's own record (one compare, where comparing
    // the types costs a call); a program holding a second record of the type reads such
    // dictionaries the long way, with the same values.
    if (&typeid(dic) == &typeid(JXDictionary)) {
      const auto& parsed = static_cast<const JXDictionary&>(dic);
      // The records of a list hold the same keys in the same slots: a dictionary that holds as
      // many pairs as the last one of its table size and count, each key in the slot it held
      // there, is read through that one's pairs; any other is walked slot by slot.
      thread_local std::array<Layout, 16> lasts;
      Layout& last = lasts[(parsed.capacity() + parsed.count()) % lasts.size()];
      if (!readAsLast(parsed, last)) readAndKeep(parsed, last);
    } else {
      readEnumerated(dic);
    }
  }
  RecordValues(const RecordValues&) = delete;
  RecordValues& operator=(const RecordValues&) = delete;

  const Value& operator[](Key key) const { return *values_[key.index]; }

 private:
  // The pairs of the last parsed dictionary of a table size and count: each occupied slot with
  // its key's address (compared as it is) and the key's place in values_ (the spare one for a
  // key not in Keys), the key counted so that no other key can take its address.
  struct Pair {
    size_t offset;  // of the slot's entry from the first slot's, in bytes
    const JXKey* key;
    size_t place;
    JXKeyRef counted;
  };
  struct Layout {
    size_t capacity = 0;
    std::vector<Pair> pairs;
    const Value* nil = nullptr;  // kept here, where reading it takes no call
  };

  // Reads the dictionary through the pairs of the last one when it holds the same keys in the
  // same slots; false when it does not.
  bool readAsLast(const JXDictionary& parsed, const Layout& last) {
    if (last.capacity != parsed.capacity() || last.pairs.size() != parsed.count() ||
        parsed.count() == 0)
      return false;
    fillWithNil(last.nil);
    // Each entry is found by its distance in bytes, which spares a multiplication a pair.
    const char* const slots = reinterpret_cast<const char*>(&parsed.entryAtSlot(0));
    // Four pairs a step: the loop's own test and count cost nearly as much as a pair.
#pragma GCC unroll 4
    for (const Pair& pair : last.pairs) {
      const auto& entry = *reinterpret_cast<const JXHashTableEntry*>(slots + pair.offset);
      if (entry.key.get() != pair.key) return false;
      values_[pair.place] = &entry.object;
    }
    return true;
  }

  // Reads the dictionary slot by slot, keeping its pairs as the last of its table size and count.
  // Out of line, as readEnumerated: seldom taken, they would crowd the record reader's own code.
  [[gnu::noinline]] void readAndKeep(const JXDictionary& parsed, Layout& last) {
    last.nil = &Value::nil();
    fillWithNil(last.nil);
    last.capacity = parsed.capacity();
    last.pairs.clear();
    for (size_t slot = 0; slot < parsed.capacity(); ++slot) {
      const JXHashTableEntry& entry = parsed.entryAtSlot(slot);
      if (!entry.key) continue;
      const size_t i = Keys.indexOf(entry.key->text(), entry.key->hash());
      last.pairs.push_back({slot * sizeof entry, entry.key.get(), i, entry.key});
      values_[i] = &entry.object;
    }
  }

  // Unrolled: a few stores of two places at a time, where a loop would cost twice as many.
  void fillWithNil(const Value* nil) {
#pragma GCC unroll 32
    for (const Value*& value : values_) value = nil;
  }

  [[gnu::noinline]] void readEnumerated(const NSDictionary& dic) {
    values_.fill(&Value::nil());
    dic.enumerate([this](const std::string& key, const Value& value) {
      values_[Keys.indexOf(key)] = &value;
    });
  }

  // A key outside Keys takes the spare place after the set's, which nothing reads, so that
  // the pairs are placed without a test.
  std::array<const Value*, Keys.size() + 1> values_;
};

}  // namespace parser_values
