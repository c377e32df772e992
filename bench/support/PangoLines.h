// The lines of a text as plain Pango lays it out, to hold the app's own line breaking against
// after a benchmark's timing: where each line starts in the text's bytes, how many it covers
// (without the line break) and its width in points.
#pragma once

#include <pango/pangocairo.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "support/WrongResult.h"

namespace zeptbench {

struct LaidLine {
  size_t start = 0;
  size_t length = 0;
  double width = 0;
  bool operator==(const LaidLine&) const = default;
};

inline std::string shownLine(const LaidLine& line) {
  return "a line of bytes " + std::to_string(line.start) + " to " +
         std::to_string(line.start + line.length) + ", " + shownNumber(line.width) + " points wide";
}

// The lines of the layout as it stands.
inline std::vector<LaidLine> pangoLines(PangoLayout* layout) {
  std::vector<LaidLine> lines;
  for (GSList* l = pango_layout_get_lines_readonly(layout); l; l = l->next) {
    auto* line = static_cast<PangoLayoutLine*>(l->data);
    PangoRectangle logical;
    pango_layout_line_get_extents(line, nullptr, &logical);
    lines.push_back(
        {size_t(line->start_index), size_t(line->length), double(logical.width) / PANGO_SCALE});
  }
  return lines;
}

// The height of a line of the layout's font in whole points, as the app's measurer gives it:
// the face's ascent and descent, rounded up.
inline double wholeLineHeight(PangoLayout* layout) {
  PangoFontMetrics* metrics = pango_context_get_metrics(
      pango_layout_get_context(layout), pango_layout_get_font_description(layout), nullptr);
  const double height = std::ceil(
      double(pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics)) /
          PANGO_SCALE -
      1e-6);
  pango_font_metrics_unref(metrics);
  return height;
}

}  // namespace zeptbench
