// Internal to the HTTP streams: a growable run of response body bytes that a connection can
// receive into directly (room() hands out space at the end that is not cleared first, grew()
// counts what was put there), so that a body's bytes are not copied on their way in.
// One thread at a time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

class CFHTTPBodyBuffer {
 public:
  const char* data() const { return bytes_.get(); }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  size_t capacity() const { return capacity_; }
  std::string_view view() const { return {bytes_.get(), size_}; }

  // Space for `n` more bytes at the end, valid until the buffer next changes.
  char* room(size_t n) {
    if (capacity_ - size_ < n) grow(size_ + n);
    return bytes_.get() + size_;
  }
  // `n` bytes were written into the room.
  void grew(size_t n) { size_ += n; }
  void append(std::string_view bytes) {
    if (bytes.empty()) return;
    std::memcpy(room(bytes.size()), bytes.data(), bytes.size());
    size_ += bytes.size();
  }
  // Empty, keeping the room for the next bytes.
  void clear() { size_ = 0; }
  // Empty, giving the room back.
  void release() {
    bytes_.reset();
    size_ = capacity_ = 0;
  }
  void swap(CFHTTPBodyBuffer& other) {
    std::swap(bytes_, other.bytes_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

 private:
  void grow(size_t needed) {
    size_t capacity = std::max(needed, capacity_ * 2);
    auto bytes = std::make_unique_for_overwrite<char[]>(capacity);
    if (size_) std::memcpy(bytes.get(), bytes_.get(), size_);
    bytes_ = std::move(bytes);
    capacity_ = capacity;
  }

  std::unique_ptr<char[]> bytes_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};
