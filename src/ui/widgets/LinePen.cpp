/*
 * Lays out a run of text from the pen position (x, y) inside width and height, drawing each line
 * with drawInRect in character-wrap mode. drawString decides whether the run can start on the
 * current line or must move to a new one. fitLength counts how many UTF-16 units fit a width,
 * using the measurer's own line breaks. drawSubStr draws whole lines and advances y. In the second
 * pass drawRest draws the lines instead and returns the width of its last line, so x can continue
 * after it.
 */
#include "ui/widgets/LinePen.h"

#include <algorithm>
#include <cmath>

#include "Foundation/NSString.h"

long LinePen::fitLength(std::string_view text, CGFloat w) const {
  long length = long(utf16Length(text));
  CGFloat oneLine = measure(text, 10000, lineHeight).width;
  // Text that fits on one line is returned whole.
  if (w >= oneLine) return length;
  // The characters of the lines the measurer gives the whole text within one pen line, not the
  // longest prefix that would fit alone: a prefix ending before "。" or inside "12.6%" fits,
  // but would leave the next line starting with what may not start one.
  auto layout = TextMeasurer::current()->layout(text, font->textFont(), CGSizeMake(w, 10000),
                                                kCTLineBreakByCharWrapping);
  // A pen line can hold several measurer lines. A pen height of 40 over a measurer line of 20
  // gives 2, so the result is where the third measurer line starts. A measurer line height of 0
  // counts as 1.
  size_t lines = layout->lineHeight > 0 ? size_t(lineHeight / layout->lineHeight) : 1;
  lines = std::max<size_t>(lines, 1);
  if (layout->lines.size() <= lines) return length;
  return long(layout->lines[lines].utf16Start);
}

void LinePen::drawLine(std::string_view text) const {
  if (!paint || text.empty()) return;
  drawInRect(text, CGRectMake(x, y, width - x, lineHeight), font, UILineBreakModeCharacterWrap);
}

void LinePen::drawString(std::string_view run) {
  if (run.empty() || lineHeight < 1) return;
  // At the start of a line, or when the run fits the rest of the line, it is drawn directly.
  if (x == 0 || measure(run, width - x, height).height <= lineHeight) {
    drawSubStr(run);
    return;
  }
  long n = fitLength(run, width - x);
  // When fewer than 2 units fit, the run starts on a new line.
  if (n < 2) {
    newLine();
    drawSubStr(run);
  } else if (n < long(utf16Length(run))) {
    drawLine(substringToIndex(run, size_t(n)));
    newLine();
    drawSubStr(substringFromIndex(run, size_t(n)));
  } else {
    drawLine(run);
    newLine();
  }
  endOfLine();
}

void LinePen::drawSubStr(std::string_view text) {
  if (lineHeight < 1) return;
  std::string run(text);
  long room = long(height - y);
  // With no room left below y, one line of room is assumed.
  if (room < 1) room = long(lineHeight);
  CGSize size = measure(run, width - x, room);
  CGFloat lineWidth = std::floor(size.width);
  // The last measured line is left for x to continue on. Example: a height of 61 with lines of 20
  // gives 62/20 − 1 = 2 full lines.
  long fullLines = long(size.height + 1) / long(lineHeight) - 1;
  for (long i = 0; i < fullLines && !run.empty(); ++i) {
    long n = fitLength(run, lineWidth);
    // The loop stops when the rest fits the width but still measures taller than one line.
    if (n >= long(utf16Length(run)) && measure(run, lineWidth, height).height > lineHeight) break;
    drawLine(substringToIndex(run, size_t(n)));
    y += lineHeight;
    run = substringFromIndex(run, size_t(n));
  }
  if (secondPass) {
    x += drawRest(run);
    if (x == 0) x = 20;
  } else if (!run.empty()) {
    drawLine(run);
    x += measure(run, width - x, lineHeight).width;
  }
  if (nudgeLeftEdge && x == 0) x = 20;
  endOfLine();
}

CGFloat LinePen::drawRest(std::string run) {
  if (run.empty()) return 0;
  CGFloat room = std::max(std::floor(height - y), lineHeight);
  CGSize size = measure(run, width - x, room);
  if (size.height <= lineHeight) {
    drawLine(run);
    return size.width;
  }
  // Example: a measured height of 45 with lines of 20 gives 46/20 = 2 lines.
  long lines = long(size.height + 1) / long(lineHeight);
  CGFloat lineWidth = std::floor(size.width);
  CGFloat restWidth = size.width;
  for (long i = 0; i < lines; ++i) {
    long n = fitLength(run, lineWidth);
    if (n > 0) {
      drawLine(substringToIndex(run, size_t(n)));
      y += lineHeight;
    }
    run = substringFromIndex(run, size_t(n));
    // With one line left, the width of what remains is taken, and that width is returned for x.
    if (lines - i - 1 == 1) restWidth = measure(run, width - x, room).width;
  }
  // y steps back so that the last line drawn stays the current line.
  y -= lineHeight;
  return restWidth;
}
