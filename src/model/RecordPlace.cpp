#include "model/RecordPlace.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>

#include "Common/JXKit/JXArray.h"
#include "Common/JXKit/JXDictionary.h"

// The reader's immutable containers lie in the reply's arena (a mutable reply's do not).
RecordPlace RecordPlace::ofReply(const Value& reply) {
  if (const NSDictionary* dictionary = reply.dictionaryPointer()) return ofReply(*dictionary);
  if (const auto* array = dynamic_cast<const JXArray*>(reply.arrayPointer()))
    return RecordPlace(array->arena());
  return RecordPlace();
}

RecordPlace RecordPlace::ofReply(const NSDictionary& reply) {
  if (const auto* dictionary = dynamic_cast<const JXDictionary*>(&reply))
    return RecordPlace(dictionary->arena());
  return RecordPlace();
}

// The heap block of one record's texts: each text placed in it holds it, and the last lets it
// go.  The record's own reference, held while texts are made, is dropped by ~RecordTexts.
class RecordTexts::Block final : public ValueText::Owner {
 public:
  static Block* create(size_t room) {
    void* memory = ::operator new(sizeof(Block) + room);
    return new (memory) Block(room);
  }
  // Null when the text does not fit.
  ValueText place(std::string_view text) {
    const size_t size = (ValueText::blockSize(text.size()) + 7) & ~size_t(7);
    if (room_ - used_ < size) return ValueText();
    const ValueText borrowed = ValueText::borrowPlaced(bytes() + used_, this, text);
    used_ += size;
    ValueText counted(borrowed);  // a copy is counted
    return counted;
  }
  void retainText() noexcept override { refs_.fetch_add(1, std::memory_order_relaxed); }
  void releaseText() noexcept override {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      this->~Block();
      ::operator delete(this);
    }
  }

 private:
  explicit Block(size_t room) : room_(room) {}
  ~Block() = default;
  char* bytes() { return reinterpret_cast<char*>(this + 1); }

  std::atomic<size_t> refs_{1};
  size_t room_;
  size_t used_ = 0;
};

char* RecordTexts::scratch(size_t size) {
  thread_local std::unique_ptr<char[]> bytes;
  thread_local size_t capacity = 0;
  if (capacity < size) {
    capacity = std::max(size, 2 * capacity);
    bytes = std::make_unique_for_overwrite<char[]>(capacity);
  }
  return bytes.get();
}

RecordTexts::~RecordTexts() {
  if (block_) block_->releaseText();
}

void RecordTexts::set(RecordText& field, std::string_view text) {
  if (text.empty()) {
    field = RecordText();
  } else if (arena_) {
    field.borrow(*arena_, arena_->borrowedText(text).view());
  } else {
    // Room for every text's header, its end and its alignment besides the bytes themselves.
    constexpr size_t kTexts = 4;
    if (!block_) block_ = Block::create(room_ + kTexts * (ValueText::blockSize(0) + 8));
    if (ValueText placed = block_->place(text); !placed.view().empty())
      field = RecordText(std::move(placed));
    else
      field = RecordText(text);
  }
}
