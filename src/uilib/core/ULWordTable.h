// A table of a few fixed words (short byte runs read as one number, as std::memcpy reads them),
// made when the program is compiled: a multiplier found then gives each word a slot of its
// own, so that finding a word is a multiplication, a look and a compare.  Used where a reader
// meets the same few names or codes at every step (reply dates, a status's escapes).
//
// Thread rule: none; a table is a constant.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

template <class Word, size_t N, unsigned Bits>
class ULWordTable {
  static_assert(std::is_unsigned_v<Word> && Bits < sizeof(Word) * 8);
  static_assert(N * 2 <= size_t(1) << Bits, "room for every word with slots to spare");

 public:
  // `words` are distinct.
  consteval explicit ULWordTable(const std::array<Word, N>& words) {
    // Odd multipliers from the golden ratio's bits up, until no two words share a slot.
    for (multiplier_ = Word(0x9E3779B97F4A7C15u >> (64 - sizeof(Word) * 8)); !fill(words);
         multiplier_ += 2) {
    }
  }

  // The word's place in the words the table was made of, or -1.
  int indexOf(Word word) const {
    const Slot& slot = slots_[place(word)];
    return slot.word == word ? slot.index : -1;
  }

  // The bytes as the table's word: the first sizeof(Word) of them, in memory order.
  static constexpr Word wordOf(const std::array<char, sizeof(Word)>& bytes) {
    return std::bit_cast<Word>(bytes);
  }

 private:
  struct Slot {
    Word word = 0;
    int index = -1;
  };
  constexpr size_t place(Word word) const {
    return size_t(Word(word * multiplier_) >> (sizeof(Word) * 8 - Bits));
  }
  constexpr bool fill(const std::array<Word, N>& words) {
    slots_ = {};
    for (size_t i = 0; i < N; ++i) {
      Slot& slot = slots_[place(words[i])];
      if (slot.index >= 0) return false;
      slot = {words[i], int(i)};
    }
    return true;
  }
  Word multiplier_ = 0;
  std::array<Slot, size_t(1) << Bits> slots_{};
};
