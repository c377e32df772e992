// Whether a view tree is the tree expected, by its dump (UIView::dump: one line a view, its
// class, frame, tag and what it shows), built here line by line from what the benchmark worked
// out: the first line that differs comes back with both versions of it, an empty answer when
// the two dumps are the same, byte for byte.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "CoreGraphics/CGGeometry.h"
#include "UIKit/UIView.h"

namespace zeptbench {

// A number as a dump writes it: a whole number without a point, any other to six significant
// digits (UIView's own formatting is local to it).
inline std::string dumpNumber(double v) {
  if (v == 0) return "0";
  char text[32];
  if (std::fabs(v - std::round(v)) < 1e-9 && std::fabs(v) < 1e15)
    std::snprintf(text, sizeof text, "%.0f", std::round(v));
  else
    std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

// Text in double quotes with quotes, backslashes and line breaks escaped: the dump's own
// quoting, reached as a view class reaches it.
struct DumpQuoting : UIView {
  using UIView::quoted;
};
inline std::string dumpQuoted(std::string_view text) {
  return DumpQuoting::quoted(text);
}

// The dump a tree should give, a line a view in the order of the tree.
class ExpectedDump {
 public:
  // A view at `depth` (0 the root): its class, frame and tag (0: none), then its own
  // attributes as the view's class writes them (see text, image).
  void line(int depth, std::string_view className, CGRect frame, long tag = 0,
            std::string_view attributes = {}) {
    out_.append(size_t(depth) * 2, ' ');
    out_ += std::string(className) + " frame=(" + dumpNumber(frame.origin.x) + " " +
            dumpNumber(frame.origin.y) + "; " + dumpNumber(frame.size.width) + " " +
            dumpNumber(frame.size.height) + ")";
    if (tag != 0) out_ += " tag=" + std::to_string(tag);
    out_ += attributes;
    out_ += "\n";
  }
  static std::string text(std::string_view t) { return t.empty() ? "" : " text=" + dumpQuoted(t); }
  static std::string image(std::string_view name) { return " image=" + dumpQuoted(name); }

  const std::string& str() const { return out_; }

 private:
  std::string out_;
};

// A dump moved `depth` levels deeper, as it shows inside another view.
inline std::string indented(std::string_view dump, int depth) {
  std::string out;
  const std::string indent(size_t(depth) * 2, ' ');
  while (!dump.empty()) {
    const size_t end = dump.find('\n');
    out += indent;
    out += dump.substr(0, end == std::string_view::npos ? dump.size() : end + 1);
    dump.remove_prefix(end == std::string_view::npos ? dump.size() : end + 1);
  }
  return out;
}

// Empty when the dumps are the same; else the first line that differs and what was expected
// there.
inline std::string dumpDifference(std::string_view made, std::string_view expected) {
  size_t line = 1;
  while (!made.empty() || !expected.empty()) {
    const size_t m = made.find('\n'), e = expected.find('\n');
    const std::string_view mine = made.substr(0, m), wanted = expected.substr(0, e);
    if (mine != wanted)
      return "line " + std::to_string(line) + " is [" + std::string(mine) + "] where [" +
             std::string(wanted) + "] was expected";
    made.remove_prefix(m == std::string_view::npos ? made.size() : m + 1);
    expected.remove_prefix(e == std::string_view::npos ? expected.size() : e + 1);
    ++line;
  }
  return {};
}

}  // namespace zeptbench
