// The reader's cache of recently made keys (see JXDecoder.cpp): a key repeated in every record
// of a list is made once and recognised again by its bytes.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "Common/JXKit/JXArena.h"
#include "Common/JXKit/JXKey.h"
#include "Common/JXKit/JXScan.h"

// One cached key: the object and what it was made from, and the last parse whose arena keeps
// it.
struct JXTokenCacheItem {
  JXKeyRef object;
  uint32_t hash = 0;
  uint32_t length = 0;
  uint64_t keptFor = 0;
  // The key's bytes, in quotes, read back as this very key: no quote, backslash or control byte.
  bool plain = false;
  // The key's text (object's), at hand for comparing.
  const char* bytes = nullptr;
};

// Recently made keys, so that the keys repeated in every record of a list are made once.  It
// also remembers which key came after which, so that the next record's keys, mostly the same
// in the same order, are recognised by comparing bytes, without reading them as a string,
// hashing and probing.
struct JXTokenCache {
  // Kind code of a string in the probe step.
  static constexpr unsigned kStringKindCode = 5;
  static constexpr unsigned kEntries = 1024;

  // JXDecoder::cacheProbeIndex, inlined where the reader probes.
  static unsigned probeIndex(uint32_t hash, size_t length, unsigned k) {
    return unsigned(hash + k * uint32_t(length + kStringKindCode + 3)) & (kEntries - 1);
  }

  // An entry index that names no entry: a key that found no room, or no key at all.
  static constexpr uint16_t kNone = kEntries;

  std::array<JXTokenCacheItem, kEntries> items;
  std::array<uint8_t, kEntries> age{};
  uint32_t prng = 1;
  // The entry of the key that last followed the key of an entry in the same object, and of
  // the key that last opened an object held under the key of an entry (an element of an array
  // counts as held under the array's key).
  std::array<uint16_t, kEntries + 1> keyAfter;
  std::array<uint16_t, kEntries + 1> firstKeyUnder;

  JXTokenCache() { forgetOrder(); }

  // 32-bit Galois shift register; names the entry whose age is halved.
  unsigned step() {
    prng = (prng >> 1) ^ ((0u - (prng & 1u)) & 0x80200003u);
    return prng & (kEntries - 1);
  }

  // A key found in entry i, kept by the arena of parse number `parse`.
  const JXKey* found(unsigned i, JXArena& arena, uint64_t parse) {
    JXTokenCacheItem& item = items[i];
    age[i] = uint8_t((age[i] << 1) | 1);
    if (item.keptFor != parse) {
      arena.keepKey(item.object);
      item.keptFor = parse;
    }
    return item.object.get();
  }

  // The key for these bytes, kept by the arena of parse number `parse`, and its entry (kNone
  // when it found no room).
  const JXKey* key(const char* bytes, size_t length, uint32_t hash, JXArena& arena, uint64_t parse,
                   uint16_t* entry) {
    JXTokenCacheItem* chosen = nullptr;
    size_t chosenIndex = 0;
    for (unsigned k = 0; k < 4; ++k) {
      const unsigned i = probeIndex(hash, length, k);
      JXTokenCacheItem& item = items[i];
      if (!item.object) {
        chosen = &item;
        chosenIndex = i;
        break;
      }
      if (item.hash == hash && item.length == length &&
          JXSameBytes(item.object->text().data(), bytes, length)) {
        *entry = uint16_t(i);
        return found(i, arena, parse);
      }
      if (!chosen) {
        if (age[i] == 0) {
          chosen = &item;
          chosenIndex = i;
        } else {
          age[i] >>= 1;
          age[step()] >>= 1;
          age[step()] >>= 1;
        }
      }
    }
    JXKeyRef made = JXKeyRef::make(std::string_view(bytes, length), hash);
    arena.keepKey(made);
    const JXKey* key = made.get();
    *entry = kNone;
    if (chosen) {
      chosen->object = std::move(made);
      chosen->hash = hash;
      chosen->length = uint32_t(length);
      chosen->keptFor = parse;
      chosen->bytes = chosen->object->text().data();
      chosen->plain = std::all_of(bytes, bytes + length, [](char c) {
        return static_cast<unsigned char>(c) >= 0x20 && c != '"' && c != '\\';
      });
      age[chosenIndex] = 0;
      *entry = uint16_t(chosenIndex);
    }
    return key;
  }

  void forgetOrder() {
    keyAfter.fill(kNone);
    firstKeyUnder.fill(kNone);
  }

  void clear() {
    for (auto& item : items) item = JXTokenCacheItem();
    age.fill(0);
    forgetOrder();
  }
};
