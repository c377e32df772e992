/*
 * Implements the reader's array, whose members sit in room reserved next to the object itself.
 * make() and place() both hand the allocator a pointer that receives that room's address, and the
 * constructor adopts it through InlineObjects. The reader must then build every member before the
 * array is used. A mutable array's first growth moves its members to a heap block it owns, tracked
 * by ownsObjects_. mutations_ both marks mutability and counts changes, and every mutator checks
 * it first.
 */
#include "Common/JXKit/JXArray.h"

#include <memory>
#include <new>
#include <utility>

#include "Common/JXKit/JXArena.h"
#include "Foundation/NSClass.h"
#include "Foundation/NSException.h"

namespace {

// Slots added each time a mutable array runs full.
constexpr size_t kGrowthSlots = 16;

// Builds the start of every exception reason; for class JXArray and "objectAtIndex:" it gives "***
// -[JXArray objectAtIndex:]: ".
std::string reasonPrefix(const std::string& cls, const char* selector) {
  return "*** -[" + cls + " " + selector + "]: ";
}

}  // namespace

std::shared_ptr<JXArray> JXArray::make(Token, JXArena* arena, size_t count, bool isMutable) {
  // The allocator runs before the constructor and leaves the members' address here.
  void* objects = nullptr;
  return std::allocate_shared<JXArray>(
      JXArenaAllocator<JXArray>(arena, count * sizeof(Value), &objects), InlineObjects(&objects),
      count, isMutable);
}

JXArray* JXArray::place(Token, JXArena* arena, size_t count) {
  void* objects = nullptr;
  auto* array =
      arena->place<JXArray>(count * sizeof(Value), &objects, InlineObjects(&objects), count, false);
  // The constructor never sees the arena, so it is recorded here. Arrays from make() keep a null
  // arena_, and copy() relies on that to choose how to retain itself.
  array->arena_ = arena;
  return array;
}

ValueArray JXArray::retainPlaced() const {
  // The arena's keeper is what holds the placed array alive; the const_cast is needed only because
  // ValueArray takes a non-const pointer.
  return ValueArray(arena_->keeper(), const_cast<JXArray*>(this));
}

JXArray::JXArray(InlineObjects objects, size_t count, bool isMutable)
    : count_(count), capacity_(count), mutations_(isMutable ? 1 : 0) {
  // With a count of zero no room was reserved, so objects_ stays null and releaseObjects has
  // nothing to walk.
  if (capacity_) objects_ = static_cast<Value*>(*objects.objects);
}

JXArray::~JXArray() {
  releaseObjects();
}

void JXArray::releaseObjects() {
  if (ownsObjects_) {
    delete[] objects_;
  } else if (objects_) {
    // The room goes with the arena: only what a member owns elsewhere is released.
    for (size_t i = 0; i < count_; ++i)
      if (objects_[i].ownsStorage()) std::destroy_at(&objects_[i]);
  }
  objects_ = nullptr;
  ownsObjects_ = false;
}

void JXArray::requireMutable(const char* selector) const {
  if (mutations_ == 0)
    NSException::raise(
        NSInternalInconsistencyException,
        reasonPrefix(className(), selector) + "mutating method sent to immutable object");
}

void JXArray::raiseIndex(const char* selector, size_t index, size_t bound) const {
  NSException::raise(NSRangeException, reasonPrefix(className(), selector) + "index (" +
                                           std::to_string(index) + ") beyond bounds (" +
                                           std::to_string(bound) + ")");
}

void JXArray::mutated() {
  // Wraps from UINT32_MAX to 1 rather than 0, so a mutable array never starts reporting itself as
  // immutable.
  mutations_ = mutations_ == UINT32_MAX ? 1 : mutations_ + 1;
}

const Value& JXArray::objectAtIndex(size_t index) const {
  if (index >= count_) raiseIndex("objectAtIndex:", index, count_);
  return objects_[index];
}

void JXArray::getObjects(Value* objects, size_t location, size_t length) const {
  const char* sel = "getObjects:range:";
  size_t end = location + length;
  // Catches wrap-around in location + length before the bounds test below could be fooled by a
  // small sum.
  if (end < location) raiseIndex(sel, SIZE_MAX, count_);
  if (!objects && end > 0)
    NSException::raise(NSRangeException,
                       reasonPrefix(className(), sel) +
                           "pointer to objects array is NULL but range length is " +
                           std::to_string(end));
  if (end > count_) raiseIndex(sel, end, count_);
  for (size_t i = 0; i < length; ++i) objects[i] = objects_[location + i];
}

void JXArray::insertObject(Value object, size_t index) {
  const char* sel = "insertObject:atIndex:";
  requireMutable(sel);
  if (object.isNil())
    NSException::raise(NSInvalidArgumentException,
                       reasonPrefix(className(), sel) + "attempt to insert nil");
  // Inserting at count_ appends, so the bound reported is count_ + 1.
  if (index > count_) raiseIndex(sel, index, count_ + 1);
  // Grows while a slot is still free. For example, an array made with 3 members has capacity 3, so
  // the first insert moves it to a block of 19.
  if (count_ + 1 >= capacity_) {
    Value* grown = nullptr;
    try {
      grown = new Value[capacity_ + kGrowthSlots];
    } catch (const std::bad_alloc&) {
      NSException::raise(NSMallocException, "Unable to resize objects array.");
    }
    for (size_t i = 0; i < count_; ++i) grown[i] = std::move(objects_[i]);
    // The room in the arena stays with the reply until that is freed.
    const size_t count = count_;
    // After the moves, this frees the previous heap block, or releases what the arena-held members
    // still own.
    releaseObjects();
    objects_ = grown;
    ownsObjects_ = true;
    count_ = count;
    capacity_ += kGrowthSlots;
  }
  // Shifts from the top down, so no member is overwritten before it has been moved.
  for (size_t i = count_; i > index; --i) objects_[i] = std::move(objects_[i - 1]);
  objects_[index] = std::move(object);
  ++count_;
  mutated();
}

void JXArray::removeObjectAtIndex(size_t index) {
  const char* sel = "removeObjectAtIndex:";
  requireMutable(sel);
  if (index >= count_) raiseIndex(sel, index, count_);
  for (size_t i = index; i + 1 < count_; ++i) objects_[i] = std::move(objects_[i + 1]);
  // Resetting the vacated last slot drops whatever it still held.
  objects_[--count_] = Value();
  mutated();
}

void JXArray::replaceObjectAtIndex(size_t index, Value object) {
  const char* sel = "replaceObjectAtIndex:withObject:";
  requireMutable(sel);
  if (object.isNil())
    NSException::raise(NSInvalidArgumentException,
                       reasonPrefix(className(), sel) + "attempt to insert nil");
  if (index >= count_) raiseIndex(sel, index, count_);
  objects_[index] = std::move(object);
  mutated();
}

ValueArray JXArray::copy() const {
  if (mutations_ == 0)
    return arena_ ? retainPlaced() : std::const_pointer_cast<JXArray>(shared_from_this());
  return std::make_shared<NSMutableArray>(toVector(), false);
}

NS_CLASS_IMPLEMENTATION(JXArray) {}
