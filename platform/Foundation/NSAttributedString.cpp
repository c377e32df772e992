/*
 * Keeps the text, its UTF-16 length and runs sorted by start. Every edit goes through change,
 * which cuts the range to the text and splits runs so the range begins and ends on run boundaries.
 * It then edits the runs inside and merges equal neighbours. Substring operations map UTF-16
 * indices to UTF-8 byte offsets.
 */
#include "Foundation/NSAttributedString.h"

#include <algorithm>

namespace {
const NSAttributes kNoAttributes;
}

NSAttributedString::NSAttributedString(std::string text, NSAttributes attributes)
    : text_(std::move(text)), length_(utf16Length(text_)) {
  // Empty text gets no run, so lookups on it always find none.
  if (length_ > 0) runs_.push_back({NSMakeRange(0, length_), std::move(attributes)});
}

const NSAttributes& NSAttributedString::attributesAtIndex(size_t index,
                                                          NSRange* effectiveRange) const {
  // upper_bound finds the first run starting after index, and the one before it covers index: with
  // runs at 0, 3 and 7, index 5 finds 7 and steps back to 3.
  auto it = std::upper_bound(runs_.begin(), runs_.end(), index,
                             [](size_t i, const Run& run) { return i < run.range.location; });
  if (it == runs_.begin() || index >= length_) {
    if (effectiveRange) *effectiveRange = NSMakeRange(index, 0);
    return kNoAttributes;
  }
  --it;
  if (effectiveRange) *effectiveRange = it->range;
  return it->attributes;
}

Value NSAttributedString::attributeAtIndex(std::string_view name, size_t index,
                                           NSRange* effectiveRange) const {
  const auto& attributes = attributesAtIndex(index, effectiveRange);
  auto it = attributes.find(name);
  return it == attributes.end() ? Value() : it->second;
}

std::string NSAttributedString::substring(NSRange range) const {
  if (!clamp(range)) return {};
  size_t from = byteOffsetOfUTF16Index(text_, range.location);
  size_t to = byteOffsetOfUTF16Index(text_, range.location + range.length);
  return text_.substr(from, to - from);
}

NSAttributedString NSAttributedString::attributedSubstring(NSRange range) const {
  NSAttributedString out;
  if (!clamp(range)) return out;
  out.text_ = substring(range);
  out.length_ = utf16Length(out.text_);
  // Each run is clipped to the range and shifted to start from zero: a run [2,6) cut by the range
  // [4,10) becomes [0,2).
  size_t end = range.location + range.length;
  for (const auto& run : runs_) {
    size_t from = std::max(run.range.location, range.location);
    size_t to = std::min(run.range.location + run.range.length, end);
    if (from >= to) continue;
    out.runs_.push_back({NSMakeRange(from - range.location, to - from), run.attributes});
  }
  return out;
}

bool NSAttributedString::clamp(NSRange& range) const {
  // A range {3, 10} on text of length 5 becomes {3, 2}; one starting at 5 or later, or of length
  // 0, is refused.
  if (range.location >= length_) return false;
  range.length = std::min(range.length, length_ - range.location);
  return range.length > 0;
}

// Splitting [0,5) at 2 gives [0,2) and [2,5) and answers 1; an index already starting a run, or
// one at the text's end, splits nothing.
size_t NSAttributedString::splitAt(size_t index) {
  for (size_t i = 0; i < runs_.size(); ++i) {
    Run& run = runs_[i];
    if (run.range.location == index) return i;
    size_t end = run.range.location + run.range.length;
    if (index > run.range.location && index < end) {
      Run tail{NSMakeRange(index, end - index), run.attributes};
      run.range.length = index - run.range.location;
      runs_.insert(runs_.begin() + static_cast<long>(i) + 1, std::move(tail));
      return i + 1;
    }
  }
  return runs_.size();
}

void NSAttributedString::merge() {
  std::vector<Run> merged;
  for (auto& run : runs_) {
    if (!merged.empty() && merged.back().attributes == run.attributes) {
      merged.back().range.length += run.range.length;
    } else {
      merged.push_back(std::move(run));
    }
  }
  runs_ = std::move(merged);
}

template <class Change>
void NSAttributedString::change(NSRange range, Change&& change) {
  if (!clamp(range)) return;
  // The start is split first: splitting at the end then inserts only after it, so first stays a
  // valid index, and the runs from first up to last are exactly those inside the range.
  size_t first = splitAt(range.location);
  size_t last = splitAt(range.location + range.length);
  for (size_t i = first; i < last; ++i) change(runs_[i].attributes);
  merge();
}

void NSAttributedString::addAttribute(const std::string& name, const Value& value, NSRange range) {
  change(range, [&](NSAttributes& a) { a[name] = value; });
}

void NSAttributedString::addAttributes(const NSAttributes& attributes, NSRange range) {
  change(range, [&](NSAttributes& a) {
    for (const auto& [k, v] : attributes) a[k] = v;
  });
}

void NSAttributedString::removeAttribute(std::string_view name, NSRange range) {
  change(range, [&](NSAttributes& a) {
    if (auto it = a.find(name); it != a.end()) a.erase(it);
  });
}

void NSAttributedString::setAttributes(const NSAttributes& attributes, NSRange range) {
  change(range, [&](NSAttributes& a) { a = attributes; });
}

void NSAttributedString::append(const NSAttributedString& other) {
  for (const auto& run : other.runs_) {
    // The other's runs are moved past the current end, and merge joins the run at the seam when
    // its attributes equal ours.
    runs_.push_back({NSMakeRange(run.range.location + length_, run.range.length), run.attributes});
  }
  text_ += other.text_;
  length_ += other.length_;
  merge();
}
