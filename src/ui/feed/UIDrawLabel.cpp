#include "ui/feed/UIDrawLabel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <vector>

#include "CoreText/TextMeasurer.h"
#include "CoreText/TextScan.h"
#include "Foundation/NSClass.h"
#include "Foundation/NSString.h"
#include "Foundation/ProcessState.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"

namespace {

// The integer at the start of a text, as the platform reads one: blanks, a sign, digits; 0
// when there is none.
int leadingInt(std::string_view text) {
  std::string s(text);
  return int(std::strtol(s.c_str(), nullptr, 10));
}

CGFloat measuredHeight(std::string_view text, const std::shared_ptr<UIFont>& font, CGFloat width,
                       UILineBreakMode mode) {
  return sizeWithFont(text, font, CGSizeMake(width, 10000), mode).height;
}

// A cut at `n` (UTF-16 units) where no line may begin, before "。" or inside "12.6%", moved back
// to the nearest place where one may: the rest of the text starts a line below.  Unchanged
// when there is none.
size_t backToLineStart(std::string_view text, size_t n) {
  std::vector<bool> mayStart = textscan::lineStarts(text, true);
  std::vector<size_t> units;  // UTF-16 offset of each character
  units.reserve(mayStart.size());
  size_t unit = 0, k = 0;
  for (size_t i = 0; i < text.size(); ++k) {
    auto d = textscan::decode(text, i);
    units.push_back(unit);
    unit += d.cp >= 0x10000 ? 2 : 1;
    i += d.length;
  }
  size_t at = std::lower_bound(units.begin(), units.end(), n) - units.begin();
  if (at >= units.size() || units[at] != n || mayStart[at]) return n;
  for (size_t j = at; j-- > 1;)
    if (mayStart[j]) return units[j];
  return n;
}

// Fitting lengths found lately.  A row's text is fitted beside its picture when the table asks
// the row's height (again at each reload) and once more when the row's view is made; the search
// measures many heads of the text, so each text is fitted once while it is on the page.  The
// lengths hold for one measurer: another one installed empties the list.
struct FittedHead {
  std::string text;
  TextFont font;
  CGSize size;
  UILineBreakMode mode;
  size_t length;
};
struct FittedHeads {
  std::weak_ptr<TextMeasurer> measurer;
  std::deque<FittedHead> recent;  // most recent first
};
constexpr size_t kFittedHeadsKept = 128;

FittedHeads& fittedHeads() {
  static ProcessState::Slot<FittedHeads> heads;
  auto measurer = TextMeasurer::current();
  if (heads->measurer.lock() != measurer) *heads = {measurer, {}};
  return *heads;
}

}  // namespace

UIDrawLabel::UIDrawLabel(CGRect frame)
    : UIView(frame),
      font_(UIFont::systemFontOfSize(UIFont::labelFontSize())),
      textColor_(UIColor::blackColor()) {}

void UIDrawLabel::setOffset(CGFloat offset) {
  offset_ = offset;
  setNeedsDisplay();
}

void UIDrawLabel::setHttpLinkTypes(std::string_view types) {
  size_t dash = types.find('-');
  if (types.empty() || dash == std::string_view::npos || dash == 0 || dash + 1 == types.size())
    return;
  linkShowType_ = leadingInt(types.substr(0, dash));
  webShowType_ = leadingInt(types.substr(dash + 1));
}

size_t UIDrawLabel::getLenByStr(std::string_view text, CGSize size,
                                const std::shared_ptr<UIFont>& font, UILineBreakMode mode) {
  if (!font || text.empty()) return utf16Length(text);
  FittedHeads& heads = fittedHeads();
  for (const FittedHead& h : heads.recent)
    if (h.size == size && h.mode == mode && h.text == text && h.font == font->textFont())
      return h.length;
  const size_t length = fitHead(text, size, font, mode);
  if (heads.recent.size() >= kFittedHeadsKept) heads.recent.pop_back();
  heads.recent.push_front({std::string(text), font->textFont(), size, mode, length});
  return length;
}

size_t UIDrawLabel::fitHead(std::string_view text, CGSize size, const std::shared_ptr<UIFont>& font,
                            UILineBreakMode mode) {
  const size_t length = utf16Length(text);
  const CGFloat leading = font->leading();
  // The text and every head tried are counted from the whole text's one layout, not laid out
  // one by one.
  const auto heads = leading > 0
                         ? TextMeasurer::current()->heads(text, font->textFont(), size.width,
                                                          CTLineBreakModeFromUILineBreakMode(mode))
                         : std::nullopt;
  // Heights as measuredHeight gives them: whole lines, as many as 10000 points hold.  Lines are
  // counted only until the height passes `limit`.
  const CGFloat line = std::max<CGFloat>(leading, 1);
  const size_t room = std::max<size_t>(1, size_t(std::floor(10000 / line + 1e-9)));
  auto height = [&](std::string_view head, CGFloat limit) {
    const size_t atMost = std::min(room, size_t(std::max<CGFloat>(0, std::floor(limit / line))));
    const auto lines = heads ? heads->lines(head.size(), atMost) : std::nullopt;
    return lines ? CGFloat(std::min(*lines, room)) * leading
                 : measuredHeight(head, font, size.width, mode);
  };
  if (height(text, size.height) <= size.height) return length;
  size_t lines = leading > 0 ? size_t(std::floor(size.height / leading)) : 0;
  CGFloat oneLine = sizeWithFont(text, font, CGSizeMake(10000, leading), mode).width;
  size_t estimate = length;
  if (oneLine > 0)
    estimate = std::min(length, lines * size_t(std::floor(size.width * CGFloat(length) / oneLine)));
  // Back from the estimate three characters at a time: the first prefix that fits, or nearly.
  const CGFloat nearly = size.height + kFitSlack;
  for (long n = long(estimate); n >= 1; n -= 3) {
    std::string head = substringToIndex(text, size_t(n));
    if (height(head, nearly) <= nearly) return backToLineStart(text, utf16Length(head));
  }
  return estimate;
}

size_t UIDrawLabel::getLenByStr(std::string_view text, CGSize size) const {
  return getLenByStr(text, size, font_, lineBreakMode_);
}

void UIDrawLabel::setImgSize(CGSize size) {
  imgSize_ = size;
  textLenth_ = utf16Length(text_);
  CGFloat width = bounds().size.width;
  if (drawType_ == kPictureLeft || drawType_ == kPictureRight) {
    if (drawType_ == kPictureLeft) {
      startx_ = imgSize_.width + offset_;
      drawW_ = width - startx_;
    } else {
      startx_ = 0;
      drawW_ = width - imgSize_.width - offset_;
    }
    drawH_ = imgSize_.height + offset_ / 2;
    firstDrawSize_ = CGSizeMake(drawW_, drawH_);
    firstLen_ = getLenByStr(text_, firstDrawSize_);
    std::string rest = substringFromIndex(text_, firstLen_);
    subDrawSize_ = rest.empty()
                       ? CGSizeZero
                       : sizeWithFont(rest, font_, CGSizeMake(width, 10000), lineBreakMode_);
  }
  setNeedsDisplay();
}

CGFloat UIDrawLabel::getContentHeight() {
  CGFloat height = firstDrawSize_.height + subDrawSize_.height;
  CGRect f = frame();
  f.size.height = height;
  setFrame(f);
  imgStart_.y = starty_;
  return height;
}

CGFloat UIDrawLabel::getContentHeightByText(std::string_view text, CGFloat maxWidth,
                                            const std::shared_ptr<UIFont>& font) {
  const CGFloat besideHeight = kDefaultPictureSide + kDefaultOffset / 2;
  size_t n = getLenByStr(
      text, CGSizeMake(maxWidth - kDefaultPictureSide - kDefaultOffset, besideHeight), font);
  std::string rest = substringFromIndex(text, n);
  if (rest.empty()) return besideHeight;
  return besideHeight + measuredHeight(rest, font, maxWidth, UILineBreakModeWordWrap);
}

void UIDrawLabel::drawRect(CGRect rect) {
  if (text_.empty()) return;
  if (textColor_) textColor_->set();
  if (drawType_ != kPictureLeft && drawType_ != kPictureRight) {
    drawInRect(text_, rect, font_, lineBreakMode_);
    return;
  }
  drawInRect(substringToIndex(text_, firstLen_), CGRectMake(startx_, starty_, drawW_, drawH_),
             font_, lineBreakMode_);
  if (firstLen_ >= textLenth_) return;
  std::string rest = substringFromIndex(text_, firstLen_);
  if (rest.empty()) return;
  CGFloat top = drawH_ + starty_;
  drawInRect(rest, CGRectMake(0, top, bounds().size.width, bounds().size.height - top), font_,
             lineBreakMode_);
}

void UIDrawLabel::describeAttributes(std::string& line) const {
  UIView::describeAttributes(line);
  if (!text_.empty()) line += " text=" + quoted(text_);
  if (drawType_ != kPlain) line += " drawType=" + std::to_string(drawType_);
}

NS_CLASS_IMPLEMENTATION(UIDrawLabel) {}
