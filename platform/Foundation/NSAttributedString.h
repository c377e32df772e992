// Text with attributes over ranges of it (in UTF-16 units, as the platform counts): a font, a
// colour, an underline, a link... by name, each a Value.  The attributes are kept as runs that
// cover the whole text, neighbours with equal attributes merged.
//
// A range that reaches past the text is cut to it, and one that starts past it changes nothing:
// bad ranges from callers never raise.  Value type; not shared between threads while changed.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/NSString.h"
#include "Foundation/Value.h"

using NSAttributes = std::map<std::string, Value, std::less<>>;

class NSAttributedString {
 public:
  NSAttributedString() = default;
  explicit NSAttributedString(std::string text, NSAttributes attributes = {});

  const std::string& string() const { return text_; }
  size_t length() const { return length_; }
  // The attributes at a UTF-16 index, and the run of equal attributes around it; none past the
  // end (the range is then {index, 0}).
  const NSAttributes& attributesAtIndex(size_t index, NSRange* effectiveRange = nullptr) const;
  Value attributeAtIndex(std::string_view name, size_t index,
                         NSRange* effectiveRange = nullptr) const;
  // The runs in order, each with its range.
  struct Run {
    NSRange range;
    NSAttributes attributes;
    bool operator==(const Run&) const = default;
  };
  const std::vector<Run>& runs() const { return runs_; }
  // The text of a UTF-16 range (cut to the text).
  std::string substring(NSRange range) const;
  NSAttributedString attributedSubstring(NSRange range) const;

  void addAttribute(const std::string& name, const Value& value, NSRange range);
  void addAttributes(const NSAttributes& attributes, NSRange range);
  void removeAttribute(std::string_view name, NSRange range);
  void setAttributes(const NSAttributes& attributes, NSRange range);
  void append(const NSAttributedString& other);

  bool operator==(const NSAttributedString& other) const {
    return text_ == other.text_ && runs_ == other.runs_;
  }

 private:
  // Cuts a range to the text; false when nothing of it is left.
  bool clamp(NSRange& range) const;
  // Splits runs so that `index` starts one; answers that run's position.
  size_t splitAt(size_t index);
  void merge();
  template <class Change>
  void change(NSRange range, Change&& change);

  std::string text_;
  size_t length_ = 0;
  std::vector<Run> runs_;
};
