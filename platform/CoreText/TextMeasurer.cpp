#include "CoreText/TextMeasurer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "CoreText/PangoTextMeasurer.h"
#include "CoreText/TextScan.h"
#include "Foundation/NSString.h"
#include "Foundation/ProcessState.h"

namespace {

// Floating sums of advances land a hair above whole values; rounding up must not turn 42 into
// 43 for that.
constexpr CGFloat kEpsilon = 1e-6;
constexpr CGFloat kNoLimit = 1e7;
constexpr size_t kLongestCachedText = 64 * 1024;
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // …

bool isLimit(CGFloat v) {
  return v > 0 && v < kNoLimit;
}

std::mutex& currentMutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<TextMeasurer>& defaultMeasurer() {
  static std::shared_ptr<TextMeasurer> m;
  return m;
}

std::shared_ptr<TextMeasurer>& currentMeasurer() {
  static std::shared_ptr<TextMeasurer> m;
  return m;
}

// The rest of a paragraph from `start`, up to its line break.
std::string_view paragraphFrom(std::string_view text, size_t start) {
  for (size_t i = start; i < text.size(); ++i)
    if (textscan::lineBreakLength(text, i)) return text.substr(start, i - start);
  return text.substr(start);
}

// The rest of the text with every line break turned into one space.
std::string joinedFrom(std::string_view text, size_t start) {
  std::string out;
  out.reserve(text.size() - start);
  for (size_t i = start; i < text.size();) {
    if (size_t n = textscan::lineBreakLength(text, i)) {
      out += ' ';
      i += n;
    } else {
      out += text[i++];
    }
  }
  return out;
}

// About what a kept layout of the text holds, in bytes: the text, the lines with their texts,
// and the entry and its place in the index.
size_t layoutBytes(std::string_view text, const TextLayout& layout) {
  constexpr size_t kAllocation = 16;  // what the allocator adds to each block
  size_t bytes =
      text.size() + sizeof(TextLayout) + 256 + layout.lines.capacity() * sizeof(TextLine);
  for (const TextLine& line : layout.lines)
    if (line.text.capacity() > std::string().capacity())
      bytes += line.text.capacity() + 1 + kAllocation;
  return bytes;
}

}  // namespace

std::shared_ptr<TextMeasurer> TextMeasurer::current() {
  std::lock_guard lock(currentMutex());
  auto& current = currentMeasurer();
  if (!current) {
    auto& fallback = defaultMeasurer();
    if (!fallback) fallback = std::make_shared<PangoTextMeasurer>();
    current = fallback;
  }
  return current;
}

void TextMeasurer::setCurrent(std::shared_ptr<TextMeasurer> measurer) {
  std::lock_guard lock(currentMutex());
  // An installed measurer lasts until the process's state restarts.
  static ProcessState::Forgetter uninstall([] { TextMeasurer::setCurrent(nullptr); });
  if (measurer) uninstall.arm();
  currentMeasurer() = std::move(measurer);
}

size_t TextMeasurer::KeyHash::operator()(const KeyView& k) const {
  size_t h = std::hash<std::string_view>()(k.text);
  auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
  mix(std::hash<std::string_view>()(k.font->name));
  mix(std::hash<CGFloat>()(k.font->pointSize));
  mix(std::hash<CGFloat>()(k.constraint.width));
  mix(std::hash<CGFloat>()(k.constraint.height));
  mix(size_t(k.mode) | size_t(k.font->bold) << 8 | size_t(k.font->italic) << 9);
  return h;
}

std::shared_ptr<const TextLayout> TextMeasurer::layout(std::string_view text, const TextFont& font,
                                                       CGSize constraint, CTLineBreakMode mode) {
  // Every way of saying "no limit" shares one cache entry.
  if (!isLimit(constraint.width)) constraint.width = 0;
  if (!isLimit(constraint.height)) constraint.height = 0;
  // A NaN size equals nothing, not even itself: such a key could never be found or evicted.
  // A very long text is not kept either: the cache would hold a copy of it for as long.
  if (std::isnan(font.pointSize) || text.size() > kLongestCachedText)
    return std::make_shared<const TextLayout>(makeLayout(text, font, constraint, mode));
  KeyView key{text, &font, constraint, mode};
  // A layout within a height that the whole text fits is the layout without one: a label
  // measured within its lines and then drawn in the height it measured, or a text measured
  // with room to spare and drawn in its own height, is laid out once.
  KeyView unlimited{text, &font, {constraint.width, 0}, mode};
  auto fits = [&](const TextLayout& whole) {
    const CGFloat lineHeight = whole.lineHeight > 0 ? whole.lineHeight : 1;
    const size_t room =
        std::max<size_t>(1, size_t(std::floor(constraint.height / lineHeight + 1e-9)));
    return whole.lines.size() <= room;
  };
  {
    std::lock_guard lock(cacheMutex_);
    if (auto it = index_.find(key); it != index_.end()) {
      recent_.splice(recent_.begin(), recent_, it->second);
      return it->second->layout;
    }
    if (constraint.height > 0)
      if (auto it = index_.find(unlimited); it != index_.end() && fits(*it->second->layout)) {
        recent_.splice(recent_.begin(), recent_, it->second);
        return it->second->layout;
      }
  }
  auto built = std::make_shared<const TextLayout>(makeLayout(text, font, constraint, mode));
  std::lock_guard lock(cacheMutex_);
  if (auto it = index_.find(key); it != index_.end()) return it->second->layout;
  auto remember = [&](CGSize under) {
    recent_.push_front(
        Entry{std::string(text), font, under, mode, built, layoutBytes(text, *built)});
    const Entry& e = recent_.front();
    index_.emplace(KeyView{e.text, &e.font, e.constraint, e.mode}, recent_.begin());
    cacheBytes_ += e.bytes;
    while (recent_.size() > kCacheCapacity || (cacheBytes_ > kCacheBytes && recent_.size() > 1)) {
      const Entry& old = recent_.back();
      cacheBytes_ -= old.bytes;
      index_.erase(KeyView{old.text, &old.font, old.constraint, old.mode});
      recent_.pop_back();
    }
  };
  remember(constraint);
  if (constraint.height > 0 && !built->truncated && !index_.count(unlimited))
    remember({constraint.width, 0});
  return built;
}

void TextMeasurer::clearCache() {
  std::lock_guard lock(cacheMutex_);
  index_.clear();
  recent_.clear();
  cacheBytes_ = 0;
  kept_ = {};
}

std::shared_ptr<const TextMeasurer::Breakable> TextMeasurer::keptBreakable(
    std::string_view paragraph, const TextFont& font, bool byCharacter) {
  std::lock_guard lock(cacheMutex_);
  if (!kept_.breakable || kept_.byCharacter != byCharacter || kept_.paragraph != paragraph ||
      !(kept_.font == font))
    return nullptr;
  return kept_.breakable;
}

void TextMeasurer::keepBreakable(std::string_view paragraph, const TextFont& font, bool byCharacter,
                                 std::shared_ptr<const Breakable> breakable) {
  KeptBreakable kept{std::string(paragraph), font, byCharacter, std::move(breakable)};
  std::lock_guard lock(cacheMutex_);
  std::swap(kept_, kept);
  // The one let go is freed outside the lock.
}

TextLayout TextMeasurer::makeLayout(std::string_view given, const TextFont& font, CGSize constraint,
                                    CTLineBreakMode mode) {
  TextFontMetrics m = metrics(font);
  TextLayout result;
  result.lineHeight = m.lineHeight;
  result.ascender = m.ascender;
  if (given.empty()) return result;

  // Valid UTF-8, the common case, is laid out as it is: a long text is not copied for it.
  std::string repairedText;
  std::string_view text = given;
  if (!isValidUTF8(given)) {
    repairedText = textscan::repaired(given);
    text = repairedText;
  }
  CGFloat maxWidth = constraint.width;
  size_t maxLines = std::numeric_limits<size_t>::max();
  if (constraint.height > 0)
    maxLines = std::max<size_t>(1, size_t(std::floor(constraint.height / m.lineHeight + 1e-9)));

  // The wrapping modes drop the lines that do not fit: a text far longer than its room (a huge
  // description in a three-line label) is laid out only as far as one line past the room.
  const bool wrapping = mode == kCTLineBreakByWordWrapping || mode == kCTLineBreakByCharWrapping;
  const size_t limit = wrapping && maxLines < std::numeric_limits<size_t>::max()
                           ? maxLines + 1
                           : std::numeric_limits<size_t>::max();
  std::vector<TextLine> lines =
      wrapLines(text, font, maxWidth, mode == kCTLineBreakByCharWrapping, limit);
  // A line break that ends the text opens no line of its own.
  if (lines.size() > 1 && lines.back().length == 0 && lines.back().start == text.size())
    lines.pop_back();
  if (wrapping && lines.size() > maxLines) {
    result.truncated = true;
    lines.resize(maxLines);
  }
  for (TextLine& line : lines) line.text = std::string(text.substr(line.start, line.length));

  if (lines.size() > maxLines) {
    result.truncated = true;
    if (mode == kCTLineBreakByWordWrapping || mode == kCTLineBreakByCharWrapping) {
      lines.resize(maxLines);
    } else {
      size_t start = lines[maxLines - 1].start;
      lines.resize(maxLines - 1);
      TextLine last;
      if (mode == kCTLineBreakByClipping) {
        std::string_view rest = paragraphFrom(text, start);
        last = fitLine(rest, font, maxWidth, mode);
        last.length = rest.size();
      } else {
        last = fitLine(joinedFrom(text, start), font, maxWidth, mode);
        last.length = text.size() - start;
      }
      last.start = start;
      lines.push_back(std::move(last));
    }
  }

  // UTF-16 ranges, counted along the text once.
  size_t byte = 0, unit = 0;
  for (TextLine& line : lines) {
    unit += utf16Length(text.substr(byte, line.start - byte));
    line.utf16Start = unit;
    line.utf16Length = utf16Length(text.substr(line.start, line.length));
    unit += line.utf16Length;
    byte = line.start + line.length;
  }

  CGFloat widest = 0;
  for (const TextLine& line : lines) widest = std::max(widest, line.width);
  CGFloat width = std::ceil(widest - kEpsilon);
  if (width < 0) width = 0;
  if (maxWidth > 0) width = std::min(width, maxWidth);
  result.size = {width, CGFloat(lines.size()) * m.lineHeight};
  result.lines = std::move(lines);
  return result;
}

std::vector<TextLine> TextMeasurer::wrapLines(std::string_view text, const TextFont& font,
                                              CGFloat maxWidth, bool byCharacter, size_t limit) {
  std::vector<TextLine> lines;
  if (text.empty()) return lines;
  for (size_t start = 0;;) {
    size_t end = start, breakLength = 0;
    while (end < text.size() && !(breakLength = textscan::lineBreakLength(text, end))) ++end;
    wrapParagraph(text.substr(start, end - start), start, font, maxWidth, byCharacter, limit,
                  lines);
    if (end >= text.size() || lines.size() >= limit) break;
    start = end + breakLength;
    if (start == text.size()) {
      lines.push_back({start, 0, 0, 0, {}, 0});
      break;
    }
  }
  return lines;
}

void TextMeasurer::wrapParagraph(std::string_view paragraph, size_t offset, const TextFont& font,
                                 CGFloat maxWidth, bool byCharacter, size_t limit,
                                 std::vector<TextLine>& lines) {
  const size_t have = lines.size();
  if (have >= limit) return;
  const size_t wanted = limit - have;
  // A long paragraph is wrapped a growing part at a time.  A part that gives two lines more than
  // wanted decided the wanted ones as the whole paragraph would: the lines far from the cut
  // break where they would without it.  A part that gives fewer grows until it is the whole.
  constexpr size_t kFewLines = 1 << 20;
  if (maxWidth > 0 && wanted < kFewLines) {
    size_t part = std::max<size_t>(4096, (wanted + 3) * 64);
    while (part < paragraph.size()) {
      size_t cut = part;
      while (cut > 0 && (uint8_t(paragraph[cut]) & 0xC0) == 0x80) --cut;
      std::vector<TextLine> partLines;
      wrapWholeParagraph(paragraph.substr(0, cut), offset, font, maxWidth, byCharacter, partLines);
      if (partLines.size() >= wanted + 3) {
        partLines.resize(wanted);
        lines.insert(lines.end(), partLines.begin(), partLines.end());
        return;
      }
      part *= 2;
    }
  }
  wrapWholeParagraph(paragraph, offset, font, maxWidth, byCharacter, lines);
}

template <typename Line>
size_t TextMeasurer::breakLines(const Breakable& b, size_t n, CGFloat maxWidth, Line&& line) {
  const std::vector<Caret>& c = b.carets;
  size_t from = 0, lastBreak = 0;
  for (size_t k = 0; k < n; ++k) {
    if (k > from && b.mayStart[k]) lastBreak = k;
    // A line's first character always stays on it; spaces hang.
    if (k == from || b.hanging[k] || c[k + 1].x - c[from].x <= maxWidth + kEpsilon) continue;
    // Character k runs past the edge: break at the last place the rules allow; where there is
    // none (a word or number wider than the line), before the character, keeping clusters whole.
    size_t to = lastBreak;
    if (to <= from) {
      to = k;
      while (to > from + 1 && !c[to].cuttable) --to;
      if (!c[to].cuttable) {
        to = k + 1;
        while (to < n && !c[to].cuttable) ++to;
      }
    }
    if (to >= n) break;
    if (!line(from, to)) break;
    from = lastBreak = to;
    k = from;  // the loop's ++k passes the new line's first character, which always fits
  }
  return from;
}

TextMeasurer::Breakable TextMeasurer::breakable(std::string_view paragraph, const TextFont&,
                                                bool byCharacter, std::vector<Caret> carets) {
  Breakable b{std::move(carets), textscan::lineStarts(paragraph, byCharacter), {}};
  const size_t n = b.carets.size() - 1;
  b.hanging.resize(n);
  for (size_t k = 0; k < n; ++k) {
    b.mayStart[k] = b.mayStart[k] && b.carets[k].cuttable;
    b.hanging[k] = textscan::isHangingSpace(textscan::decode(paragraph, b.carets[k].byte).cp);
  }
  return b;
}

void TextMeasurer::wrapWholeParagraph(std::string_view paragraph, size_t offset,
                                      const TextFont& font, CGFloat maxWidth, bool byCharacter,
                                      std::vector<TextLine>& lines) {
  // Its carets, where lines may start and what hangs do not depend on the width: a paragraph
  // wrapped just before at another width is not looked at again.
  std::shared_ptr<const Breakable> kept = keptBreakable(paragraph, font, byCharacter);
  std::vector<Caret> given;
  if (!kept) given = carets(paragraph, font);
  const std::vector<Caret>& whole = kept ? kept->carets : given;
  const size_t n = whole.size() - 1;
  auto emit = [&](const std::vector<Caret>& c, size_t from, size_t to, CGFloat width) {
    lines.push_back({offset + c[from].byte, c[to].byte - c[from].byte, 0, 0, {}, width});
  };
  if (maxWidth <= 0 || whole[n].x - kEpsilon <= maxWidth) {
    emit(whole, 0, n, whole[n].x);
    return;
  }
  if (!kept) {
    kept = std::make_shared<const Breakable>(
        breakable(paragraph, font, byCharacter, std::move(given)));
    keepBreakable(paragraph, font, byCharacter, kept);
  }

  const Breakable& b = *kept;
  const std::vector<Caret>& c = b.carets;
  // A line ended by a break: the spaces before the break hang past it.
  const size_t from = breakLines(b, n, maxWidth, [&](size_t from, size_t to) {
    size_t visible = to;
    while (visible > from && b.hanging[visible - 1]) --visible;
    CGFloat width = c[visible].x - c[from].x;
    // Slanted glyphs' ink runs past their advance; the line alone says how far.
    if (font.italic)
      width = lineWidth(paragraph.substr(c[from].byte, c[visible].byte - c[from].byte), font);
    emit(c, from, to, width);
    return true;
  });
  emit(c, from, n, c[n].x - c[from].x);
}

std::optional<TextMeasurer::Heads> TextMeasurer::heads(std::string_view text, const TextFont& font,
                                                       CGFloat width, CTLineBreakMode mode) {
  // Longer paragraphs are wrapped a part at a time (wrapParagraph), which heads do not follow.
  constexpr size_t kLongestText = 4096;
  if (text.size() > kLongestText || !isValidUTF8(text)) return std::nullopt;
  Heads heads;
  heads.maxWidth_ = isLimit(width) ? width : 0;
  const bool byCharacter = mode == kCTLineBreakByCharWrapping;
  for (size_t start = 0;;) {
    size_t end = start, breakLength = 0;
    while (end < text.size() && !(breakLength = textscan::lineBreakLength(text, end))) ++end;
    Heads::Paragraph p;
    p.start = start;
    p.end = end;
    p.next = end + breakLength;
    const std::string_view paragraph = text.substr(start, end - start);
    std::vector<Caret> c = carets(paragraph, font);
    if (heads.maxWidth_ > 0 && c.back().x - kEpsilon > heads.maxWidth_) {
      p.breakable = breakable(paragraph, font, byCharacter, std::move(c));
      breakLines(p.breakable, p.breakable.carets.size() - 1, heads.maxWidth_, [&](size_t, size_t) {
        ++p.wholeLines;
        return true;
      });
    }
    heads.paragraphs_.push_back(std::move(p));
    if (end >= text.size()) break;
    start = end + breakLength;
    if (start == text.size()) break;
  }
  return heads;
}

std::optional<size_t> TextMeasurer::Heads::lines(size_t bytes, size_t atMost) const {
  size_t count = 0;
  for (const Paragraph& p : paragraphs_) {
    // A head that ends where a paragraph starts ends with a line break, which opens no line.
    if (bytes <= p.start || count > atMost) break;
    const std::vector<Caret>& c = p.breakable.carets;
    if (bytes >= p.end || c.empty()) {
      count += p.wholeLines;
      continue;
    }
    // The head ends inside this paragraph: the lines of its first m characters.
    const size_t m =
        size_t(std::lower_bound(c.begin(), c.end(), bytes - p.start,
                                [](const Caret& caret, size_t byte) { return caret.byte < byte; }) -
               c.begin());
    if (!c[m].cuttable) return std::nullopt;
    size_t lines = 1;
    if (c[m].x - kEpsilon > maxWidth_)
      breakLines(p.breakable, m, maxWidth_, [&](size_t, size_t) { return ++lines <= atMost; });
    count += lines;
    break;
  }
  return std::min(count, atMost + 1);
}

TextLine TextMeasurer::fitLine(std::string_view rest, const TextFont& font, CGFloat maxWidth,
                               CTLineBreakMode mode) {
  TextLine line;
  if (mode == kCTLineBreakByClipping || maxWidth <= 0) {
    line.text = std::string(rest);
    line.width = lineWidth(rest, font);
    return line;
  }
  std::vector<Caret> c = carets(rest, font);
  const size_t n = c.size() - 1;
  const CGFloat total = c[n].x;
  if (total <= maxWidth + kEpsilon) {
    line.text = std::string(rest);
    line.width = total;
    return line;
  }
  const CGFloat room = maxWidth - lineWidth(kEllipsis, font) + kEpsilon;
  // Kept characters: [0, head) and [tail, n).
  size_t head = 0, tail = n;
  auto used = [&](size_t h, size_t t) { return c[h].x + (total - c[t].x); };
  auto nextHead = [&](size_t h) {
    do ++h;
    while (h < tail && !c[h].cuttable);
    return h;
  };
  auto nextTail = [&](size_t t) {
    do --t;
    while (t > head && !c[t].cuttable);
    return t;
  };
  if (mode == kCTLineBreakByTruncatingTail) {
    tail = n;
    while (head < n) {
      size_t h = nextHead(head);
      if (used(h, tail) > room) break;
      head = h;
    }
  } else if (mode == kCTLineBreakByTruncatingHead) {
    while (tail > 0) {
      size_t t = nextTail(tail);
      if (used(head, t) > room) break;
      tail = t;
    }
  } else {
    // Middle: characters are kept alternately from the start and from the end while they fit.
    bool fromStart = true;
    for (;;) {
      size_t h = nextHead(head), t = nextTail(tail);
      bool startFits = head < tail && h <= tail && used(h, tail) <= room;
      bool endFits = head < tail && t >= head && used(head, t) <= room;
      if (fromStart ? startFits : endFits) {
        (fromStart ? head : tail) = fromStart ? h : t;
      } else if (fromStart ? endFits : startFits) {
        (fromStart ? tail : head) = fromStart ? t : h;
      } else {
        break;
      }
      fromStart = !fromStart;
    }
  }
  line.text = std::string(rest.substr(0, c[head].byte));
  line.text += kEllipsis;
  line.text += rest.substr(c[tail].byte);
  line.width = lineWidth(line.text, font);
  return line;
}

void TextMeasurer::drawLayout(cairo_t* cr, const TextLayout& layout, const TextFont& font,
                              CGPoint origin, CGFloat width, CTTextAlignment alignment,
                              const TextColor* color) {
  if (!cr || layout.lines.empty()) return;
  // The caller's path survives: showing glyphs moves the current point and the fixed metrics
  // fill rectangles.
  cairo_path_t* path = cairo_copy_path(cr);
  cairo_new_path(cr);
  cairo_save(cr);
  if (color) cairo_set_source_rgba(cr, color->red, color->green, color->blue, color->alpha);
  for (size_t i = 0; i < layout.lines.size(); ++i) {
    const TextLine& line = layout.lines[i];
    CGFloat x = origin.x;
    if (width > 0 && line.width < width) {
      if (alignment == kCTCenterTextAlignment)
        x += (width - line.width) / 2;
      else if (alignment == kCTRightTextAlignment)
        x += width - line.width;
    }
    drawLine(cr, line.text, font, x, origin.y + CGFloat(i) * layout.lineHeight + layout.ascender);
  }
  cairo_restore(cr);
  cairo_new_path(cr);
  cairo_append_path(cr, path);
  cairo_path_destroy(path);
}

CGSize TextMeasurer::drawInRect(cairo_t* cr, std::string_view text, const TextFont& font,
                                CGRect rect, CTLineBreakMode mode, CTTextAlignment alignment,
                                const TextColor* color) {
  auto laidOut = layout(text, font, rect.size, mode);
  if (!cr) return laidOut->size;
  bool clip = mode == kCTLineBreakByClipping && isLimit(rect.size.width);
  if (clip) {
    cairo_save(cr);
    cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width,
                    std::max(rect.size.height, laidOut->size.height));
    cairo_clip(cr);
  }
  drawLayout(cr, *laidOut, font, rect.origin, isLimit(rect.size.width) ? rect.size.width : 0,
             alignment, color);
  if (clip) cairo_restore(cr);
  return laidOut->size;
}

CGSize TextMeasurer::drawAtPoint(cairo_t* cr, std::string_view text, const TextFont& font,
                                 CGPoint point, CGFloat width, CTLineBreakMode mode,
                                 const TextColor* color) {
  CGFloat lineHeight = metrics(font).lineHeight;
  return drawInRect(cr, text, font, {point, {width, lineHeight}}, mode, kCTLeftTextAlignment,
                    color);
}

CGFloat TextMeasurer::fittingFontSize(std::string_view text, const TextFont& font,
                                      CGFloat minimumSize, CGFloat width) {
  if (minimumSize <= 0 || minimumSize >= font.pointSize || !isLimit(width)) return font.pointSize;
  TextFont sized = font;
  for (CGFloat size = font.pointSize;; size -= 1) {
    sized.pointSize = std::max(size, minimumSize);
    // A height of one point keeps one line: the text's first line at its natural width.
    if (measure(text, sized, {0, 1}, kCTLineBreakByWordWrapping).width <= width ||
        sized.pointSize == minimumSize)
      return sized.pointSize;
  }
}

std::vector<std::pair<size_t, CGFloat>> TextMeasurer::caretPositions(std::string_view line,
                                                                     const TextFont& font) {
  std::vector<std::pair<size_t, CGFloat>> out;
  for (const auto& caret : carets(line, font)) out.emplace_back(caret.byte, caret.x);
  return out;
}
