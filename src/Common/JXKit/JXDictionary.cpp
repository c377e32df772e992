/*
 * Implements the reader's hash dictionary: table sizes from a fixed list, a heap table or slots
 * laid behind the dictionary in one block, probing from a home slot for lookup and insertion, and
 * removal that re-seats the rest of the cluster. Only setObject and removeObjectForKey change
 * pairs; both first require a mutable dictionary and then bump mutations_, which enumerate and
 * KeyIterator compare against to detect change. A dictionary placed in an arena is counted through
 * the arena's keeper, any other through shared_from_this, and releaseTable picks delete[] or
 * per-slot destruction by ownsTable_.
 */
#include "Common/JXKit/JXDictionary.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>
#include <memory>
#include <new>
#include <utility>

#include "Common/JXKit/JXArena.h"
#include "Common/JXKit/JXDictionaryEnumerator.h"
#include "Foundation/NSClass.h"
#include "Foundation/NSException.h"

namespace {

// Table sizes; the load stays at about three quarters or less.
constexpr size_t kCapacities[] = {
    0,        3,        7,        13,       23,        41,        71,        127,
    191,      251,      383,      631,      1087,      1723,      2803,      4523,
    7351,     11959,    19447,    31231,    50683,     81919,     132607,    214519,
    346607,   561109,   907759,   1468927,  2376191,   3845119,   6221311,   10066421,
    16287743, 26354171, 42641881, 68996069, 111638519, 180634607, 292272623, 472907251,
};

// Shares its value with kNoSlot; findSlot gives it for an absent key or an empty table.
constexpr size_t kNotFound = size_t(-1);

// Builds the head of an exception reason, e.g. "*** -[JXDictionary removeObjectForKey:]: " for cls
// JXDictionary.
std::string dictionaryReasonPrefix(const std::string& cls, const char* selector) {
  return "*** -[" + cls + " " + selector + "]: ";
}

// Worked: n = 10 gives 0 × 133 + 1330 / 100 = 13, and lower_bound picks 13; n = 3 gives 3 slots; n
// = 0 gives 0, a table with no allocation.
constexpr size_t capacityBySearch(size_t n) {
  // floor(n × 1.33), in integers so that it is exact.
  size_t wanted = n / 100 * 133 + n % 100 * 133 / 100;
  const size_t* end = std::end(kCapacities);
  const size_t* it = std::lower_bound(std::begin(kCapacities), end, wanted);
  // Past the largest listed size the result is 0, which setObject reports as an allocation
  // failure.
  return it == end ? 0 : *it;
}

// The sizes of the tables of most records, looked up without a search.
constexpr auto kSmallCapacities = [] {
  // Each of the 64 sizes fits uint16_t: n = 63 asks for 83 and gets 127.
  std::array<uint16_t, 64> sizes{};
  for (size_t n = 0; n < sizes.size(); ++n) sizes[n] = uint16_t(capacityBySearch(n));
  return sizes;
}();

}  // namespace

size_t JXDictionary::capacityForCount(size_t n) {
  // Both paths give the same size for any n; the array only saves the binary search for counts
  // below 64.
  return n < kSmallCapacities.size() ? kSmallCapacities[n] : capacityBySearch(n);
}

// mutations_ starts at 1 for a mutable dictionary and 0 for an immutable one, which is what
// isMutable reads; this table is owned, so releaseTable frees it with delete[].
JXDictionary::JXDictionary(Token, size_t capacity, bool isMutable) : mutations_(isMutable ? 1 : 0) {
  setCapacity(capacity);
  if (capacity_) {
    entry_ = new JXHashTableEntry[capacity_];
    ownsTable_ = true;
  }
}

// The allocator has already written the table's address through table.table; ownsTable_ stays
// false, so releaseTable destroys pairs one by one and leaves the memory to the block.
JXDictionary::JXDictionary(InlineTable table, size_t capacity, bool isMutable)
    : mutations_(isMutable ? 1 : 0) {
  setCapacity(capacity);
  if (capacity_) {
    entry_ = static_cast<JXHashTableEntry*>(*table.table);
    // Each slot empty: no key, and nil, which needs no zeroed bytes.
    std::uninitialized_default_construct_n(entry_, capacity_);
  }
}

std::shared_ptr<JXDictionary> JXDictionary::make(Token, JXArena* arena, size_t capacity,
                                                 bool isMutable) {
  // The allocator runs before the constructor and leaves the table's address here.
  void* table = nullptr;
  // The allocator takes capacity × sizeof(JXHashTableEntry) extra bytes and writes their address
  // into table for the constructor; arena_ stays null, so counted() uses shared_from_this.
  return std::allocate_shared<JXDictionary>(
      JXArenaAllocator<JXDictionary>(arena, capacity * sizeof(JXHashTableEntry), &table),
      InlineTable(&table), capacity, isMutable);
}

JXDictionary* JXDictionary::place(Token, JXArena* arena, size_t capacity) {
  void* table = nullptr;
  auto* dictionary = arena->place<JXDictionary>(capacity * sizeof(JXHashTableEntry), &table,
                                                InlineTable(&table), capacity, false);
  // Always immutable; setting arena_ makes counted() share ownership with the arena's keeper.
  dictionary->arena_ = arena;
  return dictionary;
}

ValueDictionary JXDictionary::retainPlaced() const {
  return std::const_pointer_cast<JXDictionary>(counted());
}

std::shared_ptr<const JXDictionary> JXDictionary::counted() const {
  // The aliasing shared_ptr points at this dictionary but owns the keeper, so any holder keeps the
  // whole arena, and this table with it, alive.
  if (arena_) return std::shared_ptr<const JXDictionary>(arena_->keeper(), this);
  return shared_from_this();
}

JXDictionary::~JXDictionary() {
  releaseTable();
}

void JXDictionary::releaseTable() {
  if (ownsTable_) {
    // A grown table or the heap constructor's; delete[] runs every slot's destructors.
    delete[] entry_;
  } else if (entry_) {
    // The table goes with the arena: only what a pair owns elsewhere is released.
    for (size_t slot = 0; slot < capacity_; ++slot) {
      JXHashTableEntry& e = entry_[slot];
      // Only a slot with a key holds a pair; an object that does not own its storage is left to
      // the arena.
      if (!e.key) continue;
      if (e.object.ownsStorage()) std::destroy_at(&e.object);
      std::destroy_at(&e.key);
    }
  }
  // The reset makes a second call do nothing.
  entry_ = nullptr;
  ownsTable_ = false;
}

void JXDictionary::setCapacity(size_t capacity) {
  capacity_ = capacity;
  // modMagic_ is ceil(2^64 / capacity) for homeSlot's multiply-and-shift remainder. With capacity
  // 3 it is 6148914691236517206; hash 4 gives 6148914691236517208 mod 2^64, and that × 3 shifted
  // right 64 bits is 1, which is 4 mod 3.
  modMagic_ = capacity ? UINT64_MAX / capacity + 1 : 0;
}

void JXDictionary::requireMutable(const char* selector) const {
  // Raised before any change, so an immutable dictionary's table is never touched.
  if (mutations_ == 0)
    NSException::raise(
        NSInternalInconsistencyException,
        dictionaryReasonPrefix(className(), selector) + "mutating method sent to immutable object");
}

void JXDictionary::mutated() {
  // Wrapping to 1, not 0, keeps a mutable dictionary from ever reading as immutable.
  mutations_ = mutations_ == UINT32_MAX ? 1 : mutations_ + 1;
}

void JXDictionary::raiseMutatedWhileEnumerating() const {
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  NSException::raise(NSGenericException, "*** Collection <" + className() + ": " + address +
                                             "> was mutated while being enumerated.");
}

size_t JXDictionary::findSlot(std::string_view key, uint32_t hash) const {
  // Probes linearly and stops at the first empty slot, since insertion takes the first free slot
  // and removal closes holes; hash and length are compared before the bytes, and at most capacity_
  // slots are visited, so a full table still ends.
  if (capacity_ == 0) return kNotFound;
  size_t slot = homeSlot(hash);
  for (size_t i = 0; i < capacity_; ++i) {
    const JXHashTableEntry& e = entry_[slot];
    if (!e.key) return kNotFound;
    if (e.key->hash() == hash && e.key->text().size() == key.size() &&
        JXSameBytes(e.key->text().data(), key.data(), key.size()))
      return slot;
    if (++slot == capacity_) slot = 0;
  }
  return kNotFound;
}

size_t JXDictionary::slotForKey(uint32_t hash, JXKeyRef&& key) {
  if (capacity_ == 0) return kNoSlot;
  size_t slot = homeSlot(hash);
  for (size_t i = 0; i < capacity_; ++i) {
    JXHashTableEntry& e = entry_[slot];
    // An equal key, by object or by hash and text, has its old pair removed so the new one
    // replaces it; the same slot is then looked at again.
    if (e.key && (e.key == key || (e.key->hash() == hash && e.key->text() == key->text())))
      removeEntryAtSlot(slot);
    // Removal may have moved another pair of the cluster into this slot.
    if (!e.key) {
      // The slot was empty, so the swap leaves the caller's key empty and the slot's object nil
      // for the caller to set.
      e.key.swap(key);
      ++count_;
      return slot;
    }
    if (++slot == capacity_) slot = 0;
  }
  return kNoSlot;
}

void JXDictionary::insertEntry(uint32_t hash, JXKeyRef&& key, Value&& object) {
  // With kNoSlot the object is not stored.
  if (const size_t slot = slotForKey(hash, std::move(key)); slot != kNoSlot)
    entry_[slot].object = std::move(object);
}

void JXDictionary::removeEntryAtSlot(size_t slot) {
  // Clearing first makes a hole that re-inserted pairs may fill.
  entry_[slot] = JXHashTableEntry();
  --count_;
  // Re-seat the rest of the cluster from their home slots, so that no later key sits behind
  // the hole and becomes unreachable.
  size_t next = slot;
  // Worked, capacity 7: A and B both home at 2 sit in 2 and 3, C home 3 sits in 4; removing A
  // clears 2, B is re-inserted at 2, C at 3, and empty slot 5 ends the walk.
  for (size_t i = 0; i < capacity_; ++i) {
    if (++next == capacity_) next = 0;
    JXHashTableEntry& e = entry_[next];
    if (!e.key) break;
    JXHashTableEntry moved = std::move(e);
    // Emptying the slot lets the pair land back in it when no nearer slot is free.
    e = JXHashTableEntry();
    // insertEntry counts the pair again, so it is uncounted first.
    --count_;
    insertEntry(moved.key->hash(), std::move(moved.key), std::move(moved.object));
  }
}

const Value& JXDictionary::objectRefForKey(std::string_view key) const {
  // JXStringHash must match the hash JXKeyRef::make stores in each key.
  size_t slot = findSlot(key, JXStringHash(key));
  return slot == kNotFound ? Value::nil() : entry_[slot].object;
}

void JXDictionary::enumerate(const std::function<void(const std::string&, const Value&)>& f) const {
  // For an immutable dictionary mutations_ stays 0. The check before each slot catches a change
  // made by f on the previous one; the one after the loop catches the last call.
  const uint32_t start = mutations_;
  for (size_t slot = 0; slot < capacity_; ++slot) {
    if (mutations_ != start) raiseMutatedWhileEnumerating();
    const JXHashTableEntry& e = entry_[slot];
    if (e.key) f(e.key->text(), e.object);
  }
  if (mutations_ != start) raiseMutatedWhileEnumerating();
}

void JXDictionary::getObjects(std::vector<Value>* objects, std::vector<std::string>* keys) const {
  for (size_t slot = 0; slot < capacity_; ++slot) {
    const JXHashTableEntry& e = entry_[slot];
    if (!e.key) continue;
    // Both vectors grow in the same slot order, so the i-th object belongs to the i-th key.
    if (objects) objects->push_back(e.object);
    if (keys) keys->push_back(e.key->text());
  }
}

std::shared_ptr<JXDictionaryEnumerator> JXDictionary::keyEnumerator() const {
  // counted() lets the enumerator keep this dictionary, and a placed one's arena, alive.
  return JXDictionaryEnumerator::initWithJXDictionary(counted());
}

void JXDictionary::setObject(Value object, std::string_view key) {
  const char* sel = "setObject:forKey:";
  // All checks come before any allocation, so a refused call leaves the table as it was.
  requireMutable(sel);
  if (object.isNil())
    NSException::raise(NSInvalidArgumentException,
                       dictionaryReasonPrefix(className(), sel) +
                           "attempt to insert nil value (key: " + std::string(key) + ")");
  // Sized for one more pair even when the key is present, so a replacement can also grow the
  // table.
  size_t wanted = capacityForCount(count_ + 1);
  if (wanted == 0)
    NSException::raise(NSMallocException, "Unable to allocate memory for hash table.");
  JXKeyRef copied;
  try {
    copied = JXKeyRef::make(key);
    if (capacity_ < wanted) {
      JXHashTableEntry* grown = new JXHashTableEntry[wanted];
      JXHashTableEntry* old = entry_;
      const size_t oldCapacity = capacity_;
      const bool ownedOld = ownsTable_;
      // Swapped in only once allocated, so a bad_alloc from new[] leaves the old table untouched.
      entry_ = grown;
      ownsTable_ = true;
      setCapacity(wanted);
      // Each pair is re-inserted from its home slot in the new size, and insertEntry counts it
      // again.
      count_ = 0;
      for (size_t slot = 0; slot < oldCapacity; ++slot) {
        JXHashTableEntry& e = old[slot];
        if (e.key) insertEntry(e.key->hash(), std::move(e.key), std::move(e.object));
      }
      // An inline table's memory stays with the dictionary's block until that is freed.
      if (ownedOld)
        delete[] old;
      else if (old)
        std::destroy_n(old, oldCapacity);
    }
  } catch (const std::bad_alloc&) {
    // A failed key copy or table allocation becomes NSMallocException.
    NSException::raise(NSMallocException, "Unable to allocate memory for hash table.");
  }
  uint32_t hash = copied->hash();
  // Through slotForKey, any pair with an equal key is replaced.
  insertEntry(hash, std::move(copied), std::move(object));
  mutated();
}

void JXDictionary::removeObjectForKey(std::string_view key) {
  // Checked before the lookup, so even an absent key raises on an immutable dictionary.
  requireMutable("removeObjectForKey:");
  size_t slot = findSlot(key, JXStringHash(key));
  // Nothing removed leaves mutations_ as it is, so running enumerations go on.
  if (slot == kNotFound) return;
  removeEntryAtSlot(slot);
  mutated();
}

ValueDictionary JXDictionary::copy() const {
  // An immutable dictionary is its own copy; a mutable one takes the base class's copy.
  if (mutations_ == 0) return std::const_pointer_cast<JXDictionary>(counted());
  return NSDictionary::copy();
}

// ---- Fast enumeration ----

JXDictionary::KeyIterator::KeyIterator(const JXDictionary* d, size_t slot)
    : d_(d), slot_(slot), mutations_(d->mutations_) {
  // Lands on the first occupied slot; end() starts at capacity_, where this stops at once.
  // Iterators compare by slot alone.
  skipEmpty();
}

void JXDictionary::KeyIterator::check() const {
  if (d_->mutations_ != mutations_) d_->raiseMutatedWhileEnumerating();
}

void JXDictionary::KeyIterator::skipEmpty() {
  while (slot_ < d_->capacity_ && !d_->entry_[slot_].key) ++slot_;
}

const std::string& JXDictionary::KeyIterator::operator*() const {
  // Raises before reading once the dictionary has changed since the iterator was made.
  check();
  return d_->entry_[slot_].key->text();
}

JXDictionary::KeyIterator& JXDictionary::KeyIterator::operator++() {
  // Checked before moving, so advancing past a change raises too.
  check();
  ++slot_;
  skipEmpty();
  return *this;
}

NS_CLASS_IMPLEMENTATION(JXDictionary) {}
