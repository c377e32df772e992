// Where the reply parsers put the records they read and the texts those records make of the
// reply's own (a text without its entities, a picture address in another size): in the memory
// of the reply itself (its JSON arena) when the parser read the reply and holds it alone, so
// that a page of records takes no allocation of its own; else on the heap, the texts of each
// record in one block.  Records share the reply's own texts either way (see RecordText), so a
// record kept keeps the whole reply's memory.
//
// Thread rule: a RecordPlace of a reply is used by the thread that read the reply, while it
// alone holds it (the arena takes no locks).
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "Common/JXKit/JXArena.h"
#include "Foundation/Value.h"
#include "model/RecordText.h"

class RecordPlace {
 public:
  // Records and texts on the heap.
  RecordPlace() = default;
  // In the arena of `reply`, a tree the JSON reader made and the caller holds alone; on the heap
  // for any other value.
  static RecordPlace ofReply(const Value& reply);
  static RecordPlace ofReply(const NSDictionary& reply);

  // A new record of type T.
  template <class T>
  std::shared_ptr<T> make() const {
    if (!arena_) return std::make_shared<T>();
    return std::allocate_shared<T>(JXArenaAllocator<T>(arena_, 0, nullptr));
  }

  JXArena* arena() const { return arena_; }

  // Sets a text field of a record made here to a string value's text, shared with the reply
  // (borrowed from it when the record lies in the reply's memory); empty for any other value.
  void setString(RecordText& field, const Value& value) const {
    if (!value.isString())
      field.clear();
    else if (arena_ && !value.ownsStorage())  // held borrowed: it lies in the reply's memory
      field.borrow(*arena_, value.string());
    else
      field = RecordText::stringOf(value);
  }

 private:
  explicit RecordPlace(JXArena* arena) : arena_(arena) {}
  JXArena* arena_ = nullptr;
};

// The texts one record makes: in the reply's arena (borrowed by the record placed there), or in
// one heap block for the record, made with the first text and kept while any of its texts is.
class RecordTexts {
 public:
  // `room`: at least the bytes of all the texts the record will make (a text beyond that gets
  // a block of its own).
  RecordTexts(const RecordPlace& place, size_t room) : arena_(place.arena()), room_(room) {}
  RecordTexts(const RecordTexts&) = delete;
  RecordTexts& operator=(const RecordTexts&) = delete;
  ~RecordTexts();

  // Sets a text field of the record to a copy of `text`.
  void set(RecordText& field, std::string_view text);
  // Sets a text field of the record to the text that `write(char* room)` puts in a room of
  // `most` bytes and whose size it gives: built in place in the reply's memory when the record
  // lies there, else copied in as set() does.
  template <class Write>
  void write(RecordText& field, size_t most, Write&& write) {
    char* room = arena_ ? static_cast<char*>(arena_->allocate(most)) : scratch(most);
    const size_t size = write(room);
    if (!arena_)
      set(field, std::string_view(room, size));
    else if (size == 0)
      field.clear();
    else
      field.borrow(*arena_, std::string_view(room, size));
  }

 private:
  class Block;
  // A buffer of at least `size` bytes that the thread keeps.
  static char* scratch(size_t size);
  JXArena* arena_;
  size_t room_;
  Block* block_ = nullptr;
};
