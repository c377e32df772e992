// The text of a record's field: immutable, shared by reference, and cheap to copy.  A record
// read from a reply shares the reply's own bytes instead of copying them (and so keeps the
// reply's memory as long as it lives); a part of a text shares the whole.  Reads like a
// std::string_view; assigning a string makes a counted copy of it.
//
// A record placed in a reply's memory (see RecordPlace) keeps that memory through its own
// allocation, so the texts it takes from there are borrowed: they count nothing, and a copy or
// a move of one out of the record is counted like any other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "Foundation/Value.h"

class RecordText {
 public:
  static constexpr size_t npos = std::string_view::npos;

  RecordText() = default;
  RecordText(std::string_view text) : RecordText(ValueText::make(text)) {}
  RecordText(const std::string& text) : RecordText(std::string_view(text)) {}
  RecordText(const char* text) : RecordText(std::string_view(text ? text : "")) {}
  explicit RecordText(ValueText text)
      : text_(std::move(text)), owner_(kCountedText), view_(text_.view()) {}

  // Copies and moves are counted: a borrowed text leaves its record only so.
  RecordText(const RecordText& o) : text_(o.text_), owner_(o.owner_), view_(o.view_) {
    if (owner()) {
      owner_ |= kCountsOwner;
      owner()->retainText();
    }
  }
  RecordText(RecordText&& o) noexcept : RecordText() {
    if (o.isBorrowed()) {
      owner_ = o.owner_ | kCountsOwner;
      owner()->retainText();
      view_ = o.view_;
    } else {
      swap(o);
    }
  }
  RecordText& operator=(RecordText o) noexcept {
    swap(o);
    return *this;
  }
  // A page's records are mostly borrowed or empty texts, which hold no count: one look at
  // owner_ sees them.  letGo() leaves text_ empty, so its destructor has nothing to do and is
  // not run (see text_).
  ~RecordText() {
    if (owner_ & kHoldsCount) letGo();
  }

  // A string value's text, shared with it; empty for anything else.
  static RecordText stringOf(const Value& value) { return RecordText(value.stringText()); }
  // As textOf gives it: a string's text (shared), a number's decimal text, else empty.
  static RecordText textOf(const Value& value) {
    if (value.isNumber()) return RecordText(value.description());
    return stringOf(value);
  }

  // Holds `text` borrowed: bytes in the memory of `owner` that the record holding this field
  // keeps while it lives (a record placed in a reply's memory, a text in that memory).
  void borrow(ValueText::Owner& owner, std::string_view text) {
    reset();
    owner_ = reinterpret_cast<uintptr_t>(&owner);
    view_ = text;
  }
  // Empties the text.
  void clear() {
    reset();
    view_ = {"", 0};
  }
  // `part` (a view into the bytes of `whole`, or empty) sharing whole's storage: borrowed when
  // whole is, for a field of the same record.
  void setPart(const RecordText& whole, std::string_view part) {
    if (part.empty()) {
      clear();
    } else if (whole.owner_ & kHoldsCount) {
      setCountedPart(whole, part);
    } else {  // borrowed: a whole that holds nothing has no bytes to take a part of
      borrow(*whole.owner(), part);
    }
  }

  std::string_view view() const { return view_; }
  operator std::string_view() const { return view_; }
  std::string str() const { return std::string(view_); }
  const char* data() const { return view_.data(); }
  size_t size() const { return view_.size(); }
  size_t length() const { return view_.size(); }
  bool empty() const { return view_.empty(); }
  char operator[](size_t i) const { return view_[i]; }
  auto begin() const { return view_.begin(); }
  auto end() const { return view_.end(); }
  size_t find(std::string_view part, size_t from = 0) const { return view_.find(part, from); }
  size_t rfind(std::string_view part, size_t from = npos) const { return view_.rfind(part, from); }

  // Bytes [pos, pos + n) of the text, sharing its storage.
  RecordText substr(size_t pos, size_t n = npos) const& {
    RecordText part(*this);
    part.view_ = view_.substr(pos, n);
    return part;
  }
  RecordText substr(size_t pos, size_t n = npos) && {
    RecordText part(std::move(*this));
    part.view_ = part.view_.substr(pos, n);
    return part;
  }

  friend bool operator==(const RecordText& a, const RecordText& b) { return a.view_ == b.view_; }
  friend bool operator==(const RecordText& a, std::string_view b) { return a.view_ == b; }
  friend bool operator==(const RecordText& a, const std::string& b) { return a.view_ == b; }
  friend bool operator==(const RecordText& a, const char* b) { return a.view_ == b; }
  friend std::string operator+(std::string a, const RecordText& b) { return a.append(b.view_); }
  friend std::string operator+(const RecordText& a, std::string_view b) {
    return std::string(a.view_).append(b);
  }
  friend std::ostream& operator<<(std::ostream& out, const RecordText& t) { return out << t.view_; }

 private:
  // What the text holds a count on, marked below the owner's address in owner_.
  static constexpr uintptr_t kCountsOwner = 1;  // a count on owner()
  static constexpr uintptr_t kCountedText = 2;  // text_ may hold a text
  static constexpr uintptr_t kHoldsCount = kCountsOwner | kCountedText;
  ValueText::Owner* owner() const {
    return reinterpret_cast<ValueText::Owner*>(owner_ & ~kHoldsCount);
  }
  bool isBorrowed() const { return owner_ && !(owner_ & kHoldsCount); }
  // Lets go of what keeps the bytes (view_ stays); a text that holds none (as a new record's)
  // is seen at once.
  void reset() noexcept {
    if (owner_ & kHoldsCount) letGo();
    owner_ = 0;
  }
  // setPart of a counted whole, out of line so that setPart of a borrowed one (a record in a
  // reply's memory) is a few instructions, not a copy's and a swap's.
  [[gnu::noinline]] void setCountedPart(const RecordText& whole, std::string_view part) {
    if (this != &whole) *this = whole;
    view_ = part;
  }
  // Out of line, so that ~RecordText and reset(), which mostly find nothing to let go of, are
  // one look where they are inlined (a record's destructor) rather than a call.
  [[gnu::noinline]] void letGo() noexcept {
    if (owner_ & kCountsOwner) owner()->releaseText();
    if (owner_ & kCountedText) ValueText().swap(text_);
    owner_ = 0;
  }
  void swap(RecordText& o) noexcept {
    text_.swap(o.text_);
    std::swap(owner_, o.owner_);
    std::swap(view_, o.view_);
  }

  // What keeps the bytes of view_: a counted text (kCountedText), a count on the owner whose
  // memory holds them (kCountsOwner), or nothing: a borrowed text (owner_ is its owner alone)
  // or an empty one (owner_ is 0).
  //
  // text_ is empty unless owner_ has kCountedText.  It is in a union so that ~RecordText does
  // not run ValueText's destructor, which would look at it again.
  union {
    ValueText text_{};
  };
  uintptr_t owner_ = 0;  // a ValueText::Owner*, with kCountsOwner or not, or kCountedText
  std::string_view view_{"", 0};
};
