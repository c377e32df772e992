/*
 * Draws attributed text itself and turns ranges of it into tappable links. Any setText ends in
 * attributedText_, which marks the cached framesetter stale; framesetter() rebuilds it lazily from
 * the text, font, alignment, break mode and paragraph values, and drops the highlighted copy along
 * with it. drawTextInRect places the text with textRectWith, may swap in a recoloured or shrunk
 * framesetter, draws each line run by run, hands a cut last line to drawTruncatedLine, and then
 * strikes struck runs. Touches map a point to a character index and then to a link; the pressed
 * link is restyled over a saved copy of the text, and the delegate is told when the touch ends on
 * that same link.
 */
#include "ui/feed/ATAttributedLabel.h"

#include <algorithm>
#include <cmath>

#include "Foundation/NSClass.h"
#include "Foundation/NSString.h"
#include "UIKit/NSString+UIKit.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UITouch.h"

NS_CLASS_IMPLEMENTATION(ATAttributedLabel) {}

namespace {

// Returns null when the attributes carry no foreground colour; callers then use a fallback colour.
std::shared_ptr<UIColor> colorOf(const NSAttributes& attributes) {
  auto it = attributes.find(kCTForegroundColorAttributeName);
  return it == attributes.end() ? nullptr : it->second.object<UIColor>();
}

// Written as a difference so that location + length is never formed; an empty range contains no
// index.
bool contains(NSRange range, size_t index) {
  return index >= range.location && index - range.location < range.length;
}

// A word-wrapped text breaks before the edge: on n lines it needs more than n widths' worth of
// its one-line width.
constexpr CGFloat kWordWrapWidening = 1.1557273497909217;

// Any value not listed falls through to natural alignment.
CTTextAlignment alignmentFor(UITextAlignment alignment) {
  switch (alignment) {
    case UITextAlignmentLeft:
      return kCTLeftTextAlignment;
    case UITextAlignmentCenter:
      return kCTCenterTextAlignment;
    case UITextAlignmentRight:
      return kCTRightTextAlignment;
  }
  return kCTNaturalTextAlignment;
}

}  // namespace

// Links start blue and underlined and turn red while pressed; only one touch is followed.
ATAttributedLabel::ATAttributedLabel(CGRect frame) : UILabel(frame) {
  linkAttributes_ = {{kCTForegroundColorAttributeName, Value(UIColor::blueColor())},
                     {kCTUnderlineStyleAttributeName, Value(1)}};
  activeLinkAttributes_ = {{kCTForegroundColorAttributeName, Value(UIColor::redColor())},
                           {kCTUnderlineStyleAttributeName, Value(1)}};
  setUserInteractionEnabled(true);
  setMultipleTouchEnabled(false);
}

// A missing font or colour leaves its key out, so the framesetter's base font and the drawing
// fallback colour apply instead.
NSAttributes ATAttributedLabel::labelAttributes() const {
  NSAttributes attributes;
  if (font()) attributes[kCTFontAttributeName] = Value(font());
  if (textColor()) attributes[kCTForegroundColorAttributeName] = Value(textColor());
  return attributes;
}

void ATAttributedLabel::setText(const std::string& text) {
  setText(NSAttributedString(text, labelAttributes()));
}

void ATAttributedLabel::setText(const NSAttributedString& text) {
  // The attributed text is set first, so detected links are clamped to its length and styled on
  // it; every earlier link is dropped, manual ones included.
  setAttributedText(text);
  links_.clear();
  if (dataDetector_) {
    for (const auto& result : dataDetector_->matchesInString(text.string())) {
      addLinkWithTextCheckingResult(result);
    }
  }
  UILabel::setText(text.string());
}

void ATAttributedLabel::setText(
    const std::string& text,
    const std::function<NSAttributedString(NSAttributedString)>& configure) {
  // configure receives the text in the label's font and colour and returns what is shown; an empty
  // function shows it unchanged.
  NSAttributedString base(text, labelAttributes());
  setText(configure ? configure(std::move(base)) : base);
}

void ATAttributedLabel::setAttributedText(const NSAttributedString& text) {
  // An equal text returns early, so neither the framesetter nor the display is invalidated.
  if (text == attributedText_) return;
  attributedText_ = text;
  needsFramesetter_ = true;
  setNeedsDisplay();
}

void ATAttributedLabel::setTextColorWithRange(const std::shared_ptr<UIColor>& color,
                                              NSRange range) {
  NSAttributedString current = attributedText_;
  // configure ignores the fresh base and recolours the current attributed text, so its other
  // attributes survive; going through setText still rebuilds the links, keeping only those the
  // data detector finds again.
  setText(current.string(), [&](NSAttributedString text) {
    text = current;
    text.removeAttribute(kCTForegroundColorAttributeName, range);
    text.addAttribute(kCTForegroundColorAttributeName, Value(color), range);
    return text;
  });
}

void ATAttributedLabel::setDataDetectorTypes(unsigned types) {
  // Only the next setText runs the detector; the current text is not scanned again. Zero drops the
  // detector, so later texts get no automatic links.
  dataDetectorTypes_ = types;
  if (types == 0) {
    dataDetector_.reset();
    return;
  }
  NSTextCheckingType kinds = 0;
  if (types & ATDataDetectorTypePhoneNumber) kinds |= NSTextCheckingTypePhoneNumber;
  if (types & ATDataDetectorTypeLink) kinds |= NSTextCheckingTypeLink;
  if (types & ATDataDetectorTypeAddress) kinds |= NSTextCheckingTypeAddress;
  if (types & ATDataDetectorTypeCalendarEvent) kinds |= NSTextCheckingTypeDate;
  dataDetector_.emplace(kinds);
}

void ATAttributedLabel::addLinkWithTextCheckingResult(
    const NSTextCheckingResult& given, const std::optional<NSAttributes>& attributes) {
  // A range past the text is cut to it: no index beyond the text ever finds a link.
  NSTextCheckingResult result = given;
  // With a text of 10 units, {8, 5} becomes {8, 2} and {12, 3} becomes {10, 0}.
  size_t length = attributedText_.length();
  result.range.location = std::min(result.range.location, length);
  result.range.length = std::min(result.range.length, length - result.range.location);
  // The link is stored even without attributes or with a range left empty by the clamp; an empty
  // range never matches a touch.
  links_.push_back(result);
  // Styling goes through setAttributedText, which rebuilds the framesetter; UILabel's plain text
  // is left as it was.
  if (attributes && !attributes->empty()) {
    NSAttributedString text = attributedText_;
    text.addAttributes(*attributes, result.range);
    setAttributedText(text);
  }
}

void ATAttributedLabel::addLinkWithTextCheckingResult(const NSTextCheckingResult& result) {
  // Links added without attributes get the label's linkAttributes_.
  addLinkWithTextCheckingResult(result, linkAttributes_);
}

void ATAttributedLabel::addLinkToURL(const std::string& url, NSRange range) {
  addLinkWithTextCheckingResult(NSTextCheckingResult::linkCheckingResult(range, url));
}

void ATAttributedLabel::addLinkToPhoneNumber(const std::string& number, NSRange range) {
  addLinkWithTextCheckingResult(NSTextCheckingResult::phoneNumberCheckingResult(range, number));
}

void ATAttributedLabel::addLinkToDate(double date, NSRange range) {
  addLinkWithTextCheckingResult(NSTextCheckingResult::dateCheckingResult(range, date));
}

void ATAttributedLabel::addLinkToDate(double date, const std::string& timeZone, double duration,
                                      NSRange range) {
  auto result = NSTextCheckingResult::dateCheckingResult(range, date);
  result.timeZone = timeZone;
  result.duration = duration;
  addLinkWithTextCheckingResult(result);
}

void ATAttributedLabel::addLinkToAddress(
    std::vector<std::pair<std::string, std::string>> components, NSRange range) {
  NSTextCheckingResult result;
  result.resultType = NSTextCheckingTypeAddress;
  result.range = range;
  result.addressComponents = std::move(components);
  addLinkWithTextCheckingResult(result);
}

const NSTextCheckingResult* ATAttributedLabel::linkAtCharacterIndex(size_t index) const {
  for (const auto& link : links_) {
    // Where ranges overlap, the link added first wins.
    if (contains(link.range, index)) return &link;
  }
  return nullptr;
}

std::shared_ptr<CTFramesetter> ATAttributedLabel::makeFramesetter(const NSAttributedString& text,
                                                                  const TextFont* shrunk) const {
  // shrunkToFit passes its smaller font; otherwise the label's font is used, or 17-point system
  // when the label has none.
  TextFont base = shrunk   ? *shrunk
                  : font() ? font()->textFont()
                           : TextFont{"system", 17, false, false};
  // Only a one-line label lays out with its own break mode; multi-line text always wraps by word
  // here, and drawTextInRect cuts the last line itself.
  CTLineBreakMode mode = numberOfLines() == 1 ? static_cast<CTLineBreakMode>(lineBreakMode())
                                              : kCTLineBreakByWordWrapping;
  CTParagraphStyle paragraph{leading_, lineHeightMultiple_, firstLineIndent_};
  return std::make_shared<CTFramesetter>(text, base, alignmentFor(textAlignment()), mode,
                                         paragraph);
}

void ATAttributedLabel::paragraphChanged() {
  // Every paragraph setter ends here; their equality checks avoid needless rebuilds.
  needsFramesetter_ = true;
  setNeedsDisplay();
}

void ATAttributedLabel::setLeading(CGFloat leading) {
  if (leading == leading_) return;
  leading_ = leading;
  paragraphChanged();
}

void ATAttributedLabel::setLineHeightMultiple(CGFloat multiple) {
  if (multiple == lineHeightMultiple_) return;
  lineHeightMultiple_ = multiple;
  paragraphChanged();
}

void ATAttributedLabel::setFirstLineIndent(CGFloat indent) {
  if (indent == firstLineIndent_) return;
  firstLineIndent_ = indent;
  paragraphChanged();
}

const std::shared_ptr<CTFramesetter>& ATAttributedLabel::framesetter() {
  // Rebuilding also drops the highlighted copy, which otherwise lives until the text changes;
  // drawTextInRect calls this before it reads highlightFramesetter_.
  if (needsFramesetter_ || !framesetter_) {
    framesetter_ = makeFramesetter(attributedText_);
    highlightFramesetter_.reset();
    needsFramesetter_ = false;
  }
  return framesetter_;
}

CGRect ATAttributedLabel::textRectForBounds(CGRect bounds, long lines) const {
  // Uses a fresh framesetter rather than the cache, so it stays const and matches the current text
  // even before a redraw.
  return textRectWith(*makeFramesetter(attributedText_), bounds, lines);
}

CGRect ATAttributedLabel::textRectWith(const CTFramesetter& setter, CGRect bounds, long) const {
  CGRect rect = UIEdgeInsetsInsetRect(bounds, textInsets_);
  // The whole text's height, whatever the line limit: the lines drawn stand where they stand in
  // the whole text.
  CGSize size = setter.suggestFrameSize(CGSizeMake(rect.size.width, 0));
  CGFloat height = std::ceil(size.height);
  // Text shorter than the inset rect is placed by verticalAlignment_: 0 centres it, 2 puts it at
  // the bottom, and any other value at the top. With 100 points of room and 40.3 points of text
  // (41 after ceil), centring moves it down floor(59 / 2) = 29.
  if (height < rect.size.height) {
    if (verticalAlignment_ == 0) {
      rect.origin.y += std::floor((rect.size.height - height) / 2);
    } else if (verticalAlignment_ == 2) {
      rect.origin.y += rect.size.height - height;
    }
    rect.size.height = height;
  }
  return rect;
}

CGSize ATAttributedLabel::sizeThatFits(CGSize size) const {
  auto setter = makeFramesetter(attributedText_);
  // One line runs as long as it is; a width of 0 is no limit either.  With a line limit, up to
  // the end of the last line it allows.
  CGFloat width = numberOfLines() == 1 ? 0 : size.width;
  CTFrame frame = setter->createFrame(CGRectMake(0, 0, width, 0));
  size_t count = frame.lines.size();
  // A limit of 0 means no limit.
  if (numberOfLines() > 0) count = std::min(count, static_cast<size_t>(numberOfLines()));
  // Empty text measures as zero size.
  if (count == 0) return CGSizeZero;
  CGFloat widest = 0;
  for (size_t k = 0; k < count; ++k)
    widest = std::max(widest, frame.lines[k].headIndent + frame.lines[k].width);
  // 1e-6 is taken off before rounding up, so 20.0000001 gives 20 while 20.3 gives 21.
  return CGSizeMake(std::ceil(widest - 1e-6), std::ceil(setter->heightOfLines(count) - 1e-6));
}

std::shared_ptr<CTFramesetter> ATAttributedLabel::shrunkToFit(const CTFramesetter& setter) const {
  long lines = numberOfLines();
  // Shrinking needs adjustsFontSizeToFitWidth and a line limit of at least one.
  if (!adjustsFontSizeToFitWidth() || lines < 1) return nullptr;
  // sizeThatFits with a zero size lays the text out with no width limit, so this is its natural
  // width.
  CGFloat needed = sizeThatFits(CGSizeZero).width;
  if (lines > 1 && lineBreakMode() == UILineBreakModeWordWrap) needed *= kWordWrapWidening;
  // For example, one line, text 300 wide and a frame 200 wide give a ratio of 2/3, and a 17-point
  // font becomes floor(11.33) = 11, raised to minimumFontSize when that is larger.
  CGFloat available = frame().size.width * static_cast<CGFloat>(lines);
  if (!(needed > 0 && needed > available)) return nullptr;
  CGFloat ratio = available / needed;
  auto shrink = [&](CGFloat size) { return std::max(std::floor(size * ratio), minimumFontSize()); };
  NSAttributedString text = setter.attributedString();
  // Every run with its own font is scaled by the same ratio and floored and clamped separately, so
  // sizes keep roughly their proportions.
  for (const auto& run : setter.attributedString().runs()) {
    auto it = run.attributes.find(kCTFontAttributeName);
    auto runFont = it == run.attributes.end() ? nullptr : it->second.object<UIFont>();
    if (runFont)
      text.addAttribute(kCTFontAttributeName,
                        Value(runFont->fontWithSize(shrink(runFont->pointSize()))), run.range);
  }
  TextFont base = setter.font();
  base.pointSize = shrink(base.pointSize);
  return makeFramesetter(text, &base);
}

void ATAttributedLabel::drawTextInRect(CGRect) {
  CGContextRef ctx = UIGraphicsGetCurrentContext();
  if (!ctx) return;
  auto setter = framesetter();
  if (isHighlighted() && highlightedTextColor()) {
    // The recoloured copy is built once and reused until framesetter() rebuilds.
    if (!highlightFramesetter_) {
      NSAttributedString recoloured = attributedText_;
      recoloured.addAttribute(kCTForegroundColorAttributeName, Value(highlightedTextColor()),
                              NSMakeRange(0, recoloured.length()));
      highlightFramesetter_ = makeFramesetter(recoloured);
    }
    setter = highlightFramesetter_;
  }
  // A label too narrow for its text draws a shrunk copy; its own text stays.
  if (auto shrunk = shrunkToFit(*setter)) setter = shrunk;
  // The rect is taken from the framesetter in use, so a shrunk text is placed by its own smaller
  // height.
  CGRect rect = textRectWith(*setter, bounds(), numberOfLines());
  const NSAttributedString& text = setter->attributedString();
  CTFrame frame = setter->createFrame(CGRectMake(0, 0, rect.size.width, rect.size.height));
  size_t count = frame.lines.size();
  if (numberOfLines() > 0) count = std::min(count, static_cast<size_t>(numberOfLines()));
  auto fontOfLines = UIFont::fontWithName(setter->font().name, setter->font().pointSize);
  auto fallbackColor = textColor() ? textColor() : UIColor::blackColor();

  ctx->saveGState();
  if (shadowColor() && !isHighlighted()) {
    ctx->setShadowWithColor(shadowOffset(), shadowRadius_, shadowColor()->CGColor());
  }
  for (size_t k = 0; k < count; ++k) {
    const CTLine& line = frame.lines[k];
    // Line origins count up from the frame's bottom; this turns a baseline into a top edge
    // measured down from the rect's top.
    CGFloat top = rect.origin.y + rect.size.height - line.origin.y - line.ascent;
    CGFloat left = rect.origin.x + line.origin.x;
    size_t end = line.stringRange.location + line.stringRange.length;
    bool truncating = lineBreakMode() == UILineBreakModeHeadTruncation ||
                      lineBreakMode() == UILineBreakModeTailTruncation ||
                      lineBreakMode() == UILineBreakModeMiddleTruncation;
    // Only the last drawn line is cut, and only when text remains after it; multi-line labels
    // always cut at the tail, while one-line labels may cut at the head or the middle.
    if (truncating && k + 1 == count && end < text.length()) {
      CTLineBreakMode mode = kCTLineBreakByTruncatingTail;
      if (numberOfLines() == 1 && lineBreakMode() == UILineBreakModeHeadTruncation) {
        mode = kCTLineBreakByTruncatingHead;
      } else if (numberOfLines() == 1 && lineBreakMode() == UILineBreakModeMiddleTruncation) {
        mode = kCTLineBreakByTruncatingMiddle;
      }
      drawTruncatedLine(*setter, line, mode, rect.size.width - line.headIndent,
                        CGPointMake(left, top), fontOfLines, fallbackColor);
      continue;
    }
    // Each run of the line in its own colour.
    for (size_t at = line.stringRange.location; at < end;) {
      NSRange run;
      const auto& attributes = text.attributesAtIndex(at, &run);
      // A zero-length run is taken as one unit so the loop always advances, and no piece runs past
      // the line's end.
      size_t runEnd = std::min(end, run.location + std::max<size_t>(run.length, 1));
      auto color = colorOf(attributes);
      (color ? color : fallbackColor)->setFill();
      ::drawAtPoint(text.substring(NSMakeRange(at, runEnd - at)),
                    CGPointMake(left + line.offsetForStringIndex(at), top), fontOfLines);
      at = runEnd;
    }
  }
  ctx->restoreGState();
  // Strikes are drawn after the shadow state is restored, so they cast no shadow.
  drawStrike(frame, rect);
}

void ATAttributedLabel::drawTruncatedLine(const CTFramesetter& setter, const CTLine& line,
                                          CTLineBreakMode mode, CGFloat width, CGPoint at,
                                          const std::shared_ptr<UIFont>& font,
                                          const std::shared_ptr<UIColor>& fallbackColor) const {
  const NSAttributedString& text = setter.attributedString();
  const size_t from = line.stringRange.location;
  const size_t cutAt = from + line.stringRange.length;
  // At the end: the line's own text, without its line break, and the token "…" in the
  // attributes of the text where the line ends, cut at the end.  Cut at the start or in the
  // middle (a one-line label), that would show the line's own end and a second "…" rather than
  // the text's: there the rest of the text is cut instead, its line breaks read as spaces.
  const bool ownLine = mode == kCTLineBreakByTruncatingTail;
  std::string own = text.substring(ownLine ? line.stringRange : NSMakeRange(from, NSNotFound));
  if (ownLine) {
    if (!own.empty() && (own.back() == '\n' || own.back() == '\r')) own.pop_back();
  } else {
    for (char& c : own)
      if (c == '\n' || c == '\r') c = ' ';
  }
  const std::string token = "\u2026";
  const std::string whole = ownLine ? own + token : own;
  CTLine cut = setter.truncatedLine(whole, width, mode);
  // An empty result from the framesetter still shows the bare token.
  const std::string shown = cut.text.empty() ? token : cut.text;
  // The shown text is the whole one with one stretch taken out and "…" put in its place: what
  // both share at their start and at their end keeps its own colour; the "…" put in takes the
  // colour of the text where it cuts (the token's, at the end).
  auto isStart = [](const std::string& s, size_t i) {
    // A byte starts a character unless it is a UTF-8 continuation byte (10xxxxxx); the end of the
    // string also counts as a start.
    return i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
  };
  size_t head = 0;
  while (head < shown.size() && head < whole.size() && shown[head] == whole[head]) ++head;
  while (head > 0 && !isStart(shown, head)) --head;
  size_t tail = 0;
  // Capped by what is left after head, so the shared start and end never overlap. Cutting "hello
  // world" to "hello w…" gives head 7 and tail 3, the bytes of "…", which then take the colour
  // where the line ends.
  while (tail < shown.size() - head && tail < whole.size() - head &&
         shown[shown.size() - 1 - tail] == whole[whole.size() - 1 - tail])
    ++tail;
  while (tail > 0 && !isStart(shown, shown.size() - tail)) --tail;
  auto colorOfWhole = [&](size_t i) {
    if (i >= own.size()) return colorOf(text.attributesAtIndex(cutAt > 0 ? cutAt - 1 : 0));
    return colorOf(text.attributesAtIndex(from + utf16IndexOfByteOffset(own, i)));
  };
  auto colorAt = [&](size_t i) {
    if (i < head) return colorOfWhole(i);
    if (i >= shown.size() - tail) return colorOfWhole(whole.size() - (shown.size() - i));
    // Between the shared start and end, the inserted "…" takes the token's colour for a tail cut,
    // and otherwise the colour of the whole text at the head offset.
    return colorOfWhole(ownLine ? whole.size() : head);
  };
  // Each stretch of one colour where the text before it ends.
  for (size_t start = 0; start < shown.size();) {
    auto color = colorAt(start);
    size_t stop = start + 1;
    while (stop < shown.size() && (!isStart(shown, stop) || colorAt(stop) == color)) ++stop;
    (color ? color : fallbackColor)->setFill();
    // Each stretch's x is the measured width of everything shown before it, in the line's font.
    CGFloat x = start == 0 ? 0 : sizeWithFont(std::string_view(shown).substr(0, start), font).width;
    ::drawAtPoint(shown.substr(start, stop - start), CGPointMake(at.x + x, at.y), font);
    start = stop;
  }
}

void ATAttributedLabel::drawStrike(const CTFrame& frame, CGRect rect) {
  CGContextRef ctx = UIGraphicsGetCurrentContext();
  // Strikes are read from attributedText_, run by run like the text; a run counts when its
  // ULTStrikeOutAttribute value is true, and the thickness follows the label font's underline, or
  // the framesetter's font when the label has none.
  if (!ctx || !framesetter_) return;
  const NSAttributedString& text = attributedText_;
  CGFloat thickness =
      CTFramesetter::underlineThickness(font() ? font()->textFont() : framesetter_->font());
  for (const CTLine& line : frame.lines) {
    size_t end = line.stringRange.location + line.stringRange.length;
    CGFloat baseline = rect.origin.y + rect.size.height - line.origin.y;
    for (size_t at = line.stringRange.location; at < end;) {
      NSRange run;
      const auto& attributes = text.attributesAtIndex(at, &run);
      size_t runEnd = std::min(end, run.location + std::max<size_t>(run.length, 1));
      auto strike = attributes.find(ULTStrikeOutAttribute);
      if (strike != attributes.end() && strike->second.boolValue()) {
        CGFloat x = rect.origin.x + line.origin.x + line.offsetForStringIndex(at);
        CGFloat w = line.offsetForStringIndex(runEnd) - line.offsetForStringIndex(at);
        // A strike is never wider than its line.
        w = std::min(w, line.width);
        // Halfway between the top of the ascent and the bottom of the descent; superscript 1 and
        // -1 shift this by 0.47 and 0.25 of the ascent.
        CGFloat middle = baseline + (line.descent - line.ascent) / 2;
        auto sup = attributes.find(kCTSuperscriptAttributeName);
        long superscript = sup == attributes.end() ? 0 : sup->second.intValue();
        if (superscript == 1) middle += line.ascent * 0.47;
        if (superscript == -1) middle -= line.ascent * 0.25;
        CGFloat ys = std::round(middle);
        auto color = colorOf(attributes);
        ctx->saveGState();
        // Runs with no colour of their own strike in opaque black.
        ctx->setStrokeColorWithColor((color ? color : UIColor::colorWithWhite(0, 1))->CGColor());
        ctx->setLineWidth(thickness);
        ctx->strokeLineSegments({CGPointMake(x, ys), CGPointMake(x + w, ys)});
        ctx->restoreGState();
      }
      at = runEnd;
    }
  }
}

size_t ATAttributedLabel::characterIndexAtPoint(CGPoint p) {
  // NSNotFound for a point outside the bounds or outside the placed text rect.
  if (!CGRectContainsPoint(bounds(), p)) return NSNotFound;
  CGRect r = textRectForBounds(bounds(), numberOfLines());
  if (!CGRectContainsPoint(r, p)) return NSNotFound;
  CGFloat x = p.x - r.origin.x;
  // y is turned to count up from the rect's bottom, the way line origins do.
  CGFloat y = r.size.height - (p.y - r.origin.y);
  CTFrame frame = framesetter()->createFrame(CGRectMake(0, 0, r.size.width, r.size.height));
  size_t count = frame.lines.size();
  if (numberOfLines() >= 1) count = std::min(count, static_cast<size_t>(numberOfLines()));
  for (size_t k = 0; k < count; ++k) {
    const CTLine& line = frame.lines[k];
    CGFloat top = std::ceil(line.origin.y + line.ascent);
    CGFloat bottom = std::floor(line.origin.y - line.descent);
    // Lines run from top to bottom, so a point above the current line's top lies above it or
    // between lines and matches none.
    if (y > top) return NSNotFound;
    // Points left or right of the line's drawn width also miss.
    if (y >= bottom && x >= line.origin.x && x <= line.origin.x + line.width) {
      return line.stringIndexForPosition(CGPointMake(x - line.origin.x, y - line.origin.y));
    }
  }
  return NSNotFound;
}

const NSTextCheckingResult* ATAttributedLabel::linkAtPoint(CGPoint point) {
  size_t index = characterIndexAtPoint(point);
  return index == NSNotFound ? nullptr : linkAtCharacterIndex(index);
}

// ---- touches

void ATAttributedLabel::setActiveLink(std::optional<NSTextCheckingResult> link) {
  activeLink_ = std::move(link);
  // The text is saved once before the first restyle, and later calls restyle that saved copy, so
  // active attributes never pile up; with empty activeLinkAttributes_ nothing is saved or
  // restyled.
  if (activeLink_ && !activeLinkAttributes_.empty()) {
    if (!inactiveAttributedText_) inactiveAttributedText_ = attributedText_;
    NSAttributedString text = *inactiveAttributedText_;
    text.addAttributes(activeLinkAttributes_, activeLink_->range);
    setAttributedText(text);
  } else if (inactiveAttributedText_) {
    // Clearing the link puts the saved text back.
    setAttributedText(*inactiveAttributedText_);
    inactiveAttributedText_.reset();
  }
}

void ATAttributedLabel::touchesBegan(const UITouchSet& touches, UIEvent* event) {
  auto touch = touches.anyObject();
  const NSTextCheckingResult* link = touch ? linkAtPoint(touch->locationInView(this)) : nullptr;
  // Only a touch that starts on a link is kept from UILabel; all other touches go on as usual.
  if (!link) {
    UILabel::touchesBegan(touches, event);
    return;
  }
  setActiveLink(*link);
}

void ATAttributedLabel::touchesMoved(const UITouchSet& touches, UIEvent* event) {
  if (!activeLink_) {
    UILabel::touchesMoved(touches, event);
    return;
  }
  auto touch = touches.anyObject();
  const NSTextCheckingResult* link = touch ? linkAtPoint(touch->locationInView(this)) : nullptr;
  // shown means the pressed styling is on. Dragging off the link restores the text but keeps
  // activeLink_, so coming back restyles it, and the release is still handled here.
  bool over = link && *link == *activeLink_;
  bool shown = inactiveAttributedText_.has_value();
  if (over && !shown) {
    setActiveLink(*activeLink_);
  } else if (!over && shown) {
    auto keep = activeLink_;
    setActiveLink(std::nullopt);
    activeLink_ = keep;
  }
}

void ATAttributedLabel::touchesEnded(const UITouchSet& touches, UIEvent* event) {
  if (!activeLink_) {
    UILabel::touchesEnded(touches, event);
    return;
  }
  auto touch = touches.anyObject();
  const NSTextCheckingResult* link = touch ? linkAtPoint(touch->locationInView(this)) : nullptr;
  // Copied first, since setActiveLink resets activeLink_.
  auto pressed = *activeLink_;
  setActiveLink(std::nullopt);
  // Only a release on the same link that was pressed selects it; a release anywhere else just
  // restores the text.
  if (link && *link == pressed) notifyDelegate(pressed);
}

void ATAttributedLabel::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
  if (!activeLink_) {
    UILabel::touchesCancelled(touches, event);
    return;
  }
  // Cancelling restores the text and tells no delegate.
  setActiveLink(std::nullopt);
}

void ATAttributedLabel::notifyDelegate(const NSTextCheckingResult& link) {
  auto d = delegate();
  if (!d) return;
  auto keep = self<ATAttributedLabel>();
  bool taken = false;
  // The typed callback is tried first. When it returns false, or the kind has no typed callback,
  // the general text-checking callback gets the link. A date with no value is sent as 0, and a
  // time zone picks the overload with zone and duration.
  switch (link.resultType) {
    case NSTextCheckingTypeLink:
      taken = d->attributedLabelDidSelectLinkWithURL(*this, link.URL);
      break;
    case NSTextCheckingTypeAddress:
      taken = d->attributedLabelDidSelectLinkWithAddress(*this, link.addressComponents);
      break;
    case NSTextCheckingTypePhoneNumber:
      taken = d->attributedLabelDidSelectLinkWithPhoneNumber(*this, link.phoneNumber);
      break;
    case NSTextCheckingTypeDate:
      taken = link.timeZone ? d->attributedLabelDidSelectLinkWithDate(*this, link.date.value_or(0),
                                                                      *link.timeZone, link.duration)
                            : d->attributedLabelDidSelectLinkWithDate(*this, link.date.value_or(0));
      break;
    default:
      break;
  }
  if (!taken) d->attributedLabelDidSelectLinkWithTextCheckingResult(*this, link);
}
