/*
 * Lays out a label's text as a run of pieces: plain text drawn with a line pen, emoticon names in
 * brackets shown as animated GIF subviews, and web links and @ names shown as tappable MyLabel
 * subviews that may wrap over several lines. tokenise and cutLinks cut the text, recording which
 * pieces are links, then layoutPieces places each piece in order and rebuilds linkArray_ and
 * mutiLineLabel_ from scratch. A link cut over lines is kept as one NSLabelsItem whose parts share
 * an index, so pressing one part colours the others and a tap or long press passes the joined text
 * to the delegate. getHttpStr reads the laid-out links, laying out again first when the text or
 * width has changed.
 */
#include "ui/feed/UIRichTextLabel.h"

#include <cmath>

#include "Foundation/NSBundle.h"
#include "Foundation/NSClass.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSString.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIImageView.h"
#include "core/UIFilePath.h"
#include "ui/feed/UIYMLabel.h"
#include "ui/feed/UIZMLabel.h"
#include "ui/widgets/GifAnimatedShow.h"

namespace {

// The two keys cutLinks searches for: web links first, then @ names in the text between them.
constexpr std::string_view kHttp = "http://";
constexpr std::string_view kAt = "@";

// Replaces every byte equal to from, so only single-byte characters can be swapped.
std::string replaceAll(std::string text, char from, char to) {
  for (char& c : text)
    if (c == from) c = to;
  return text;
}

}  // namespace

UIRichTextLabel::UIRichTextLabel(CGRect frame) : UILabel(frame) {}

void UIRichTextLabel::setTextFont(std::shared_ptr<UIFont> font) {
  setFont(std::move(font));
  // Emoticons are drawn as squares of the font's leading, truncated to whole points.
  imgWH_ = long(this->font()->leading());
}

void UIRichTextLabel::setModifyText(std::string_view text) {
  // Line breaks become spaces, so the text is laid out as one flow with no forced breaks.
  setText(replaceAll(replaceAll(std::string(text), '\n', ' '), '\r', ' '));
}

// ---- cutting

UIRichTextLabel::Pieces UIRichTextLabel::tokenise(std::string_view text) const {
  // Example: "hi[smile] x[y" gives "hi", then "[smile]" as a piece if it is in the list, then "
  // x", then "[y" with no name. Emoticon pieces are never recorded as links.
  Pieces out;
  size_t open = text.find('[');
  cutLinks(text.substr(0, open), out);
  while (open != std::string_view::npos) {
    size_t next = text.find('[', open + 1);
    std::string_view part = text.substr(
        open + 1, next == std::string_view::npos ? std::string_view::npos : next - open - 1);
    size_t close = part.find(']');
    // A segment with no "]" or with two of them has no name, so the whole segment, "[" included,
    // is cut as text.
    if (close == std::string_view::npos || part.find(']', close + 1) != std::string_view::npos) {
      // No name here: the "[" stays with the text.
      cutLinks(text.substr(open, part.size() + 1), out);
    } else {
      std::string bracketed = "[" + std::string(part.substr(0, close)) + "]";
      if (UIFilePath::isInBiaoQingList(part.substr(0, close)))
        out.pieces.push_back(bracketed);
      else
        cutLinks(bracketed, out);
      if (close + 1 < part.size()) cutLinks(part.substr(close + 1), out);
    }
    open = next;
  }
  return out;
}

void UIRichTextLabel::cutLinks(std::string_view whole, Pieces& out) const {
  if (whole.empty()) return;
  // Without hyperlinks the text stays one piece and no link is recorded.
  if (!needHyperlink_) {
    out.pieces.emplace_back(whole);
    return;
  }
  // Web links first, then names in the text between them; the tail is cut again with the
  // same key until nothing is left.
  auto cut = [&](std::string_view start, std::string_view key, auto& self) -> void {
    std::string text(start);
    while (true) {
      size_t at = text.find(key);
      if (at == std::string_view::npos) {
        // Text with no web link left is cut again for @ names; with no name left it becomes one
        // plain piece.
        if (key == kHttp)
          self(text, kAt, self);
        else
          out.pieces.emplace_back(text);
        return;
      }
      std::string prefix(text.substr(0, at));
      std::string_view rest = std::string_view(text).substr(at);
      NSRange end =
          key == kHttp ? UIHomeViewCell::isHttpString(rest) : UIHomeViewCell::isAtDrawString(rest);
      std::string token, tail;
      bool hasTail = end.location != NSNotFound;
      if (hasTail) {
        // The UTF-16 index is turned into a byte offset before the UTF-8 string is split.
        size_t split = byteOffsetOfUTF16Index(rest, end.location);
        token = std::string(rest.substr(0, split));
        tail = std::string(rest.substr(split));
      } else {
        token = std::string(rest);
      }
      // A token of one UTF-16 unit, such as a lone "@", is not a link and joins the preceding
      // text.
      if (utf16Length(token) == 1) {
        prefix += token;
        token.clear();
      }
      if (!prefix.empty()) {
        if (key == kHttp)
          self(prefix, kAt, self);
        else
          out.pieces.push_back(prefix);
      }
      if (!token.empty()) {
        // The link is recorded by the index it is about to take in pieces, which layoutPieces
        // matches in ascending order.
        out.links.push_back(out.pieces.size());
        out.pieces.push_back(token);
      }
      if (!hasTail) return;
      if (tail.empty()) {
        out.pieces.emplace_back();
        return;
      }
      text = std::move(tail);
    }
  };
  cut(whole, kHttp, cut);
}

// ---- layout

LinePen UIRichTextLabel::pen() const {
  LinePen pen;
  pen.font = font();
  pen.width = bounds().size.width;
  pen.height = bounds().size.height;
  pen.lineHeight = lineHeight();
  pen.nudgeLeftEdge = true;
  return pen;
}

long UIRichTextLabel::getLenByStr(std::string_view text, CGFloat width) const {
  // Counts how much of text fits within width, using the label's own font and line height.
  return pen().fitLength(text, width);
}

void UIRichTextLabel::drawRect(CGRect) {
  layoutPieces(true);
}

void UIRichTextLabel::layoutPieces(bool paint) {
  // Without setTextFont the emoticon size falls back to the reading line height.
  if (imgWH_ == 0) imgWH_ = long(readingLineHeight());
  if (paint && textColor()) textColor()->set();
  // Iterates a copy, since removing a subview changes the list; all emoticon and link views are
  // rebuilt on every layout.
  for (auto& v : std::vector(subviews())) v->removeFromSuperview();
  mutiLineLabel_.clear();
  linkArray_.clear();
  setUserInteractionEnabled(true);
  CGFloat L = lineHeight();
  if (frame().size.height < L) {
    CGRect f = frame();
    f.size.height = L;
    setFrame(f);
  }
  // Records what was laid out, so getHttpStr can tell when its link labels are stale.
  laidOut_ = std::make_pair(text(), bounds().size.width);
  pen_ = pen();
  pen_.paint = paint;
  if (text().empty() || L < 1) return;
  Pieces cut = tokenise(text());
  size_t nextLink = 0;
  for (size_t i = 0; i < cut.pieces.size(); ++i) {
    const std::string& piece = cut.pieces[i];
    // A bracketed piece with no known emoticon or GIF file falls through and is drawn as text.
    if (piece.size() >= 2 && piece.front() == '[' && piece.back() == ']' && drawEmoticon(piece))
      continue;
    if (nextLink < cut.links.size() && cut.links[nextLink] == i) {
      ++nextLink;
      if (needHyperlink_) {
        drawLinkString(piece);
        continue;
      }
    }
    pen_.drawString(piece);
  }
}

bool UIRichTextLabel::drawEmoticon(const std::string& piece) {
  auto number = UIFilePath::getBiaoQingByName(std::string_view(piece).substr(1, piece.size() - 2));
  if (!number) return false;
  std::string path = NSBundle::mainBundle()->pathForResource("face" + *number, "gif");
  // A missing GIF returns false, so the name is drawn as plain text instead.
  if (path.empty() || !NSFileManager::defaultManager().fileExistsAtPath(path)) return false;
  CGFloat reading = readingLineHeight();
  // Wraps when the emoticon would pass the right edge; it advances by the reading height, not by
  // imgWH_.
  if (pen_.x + reading > pen_.width) pen_.newLine();
  addSubview(
      GifAnimatedShow::getAnimationForGifAtName(path, CGRectMake(pen_.x, pen_.y, imgWH_, imgWH_)));
  pen_.x += reading;
  pen_.endOfLine();
  return true;
}

std::shared_ptr<MyLabel> UIRichTextLabel::linkLabel(CGRect frame, long index, std::string text) {
  // index is -1 for a one-line link; otherwise it is the item's place in mutiLineLabel_, which
  // itemOf reads back.
  auto self = std::static_pointer_cast<UIView>(shared_from_this());
  return MyLabel::initWithFrame(frame, self, weakSelf<UIRichTextLabel>(), 0, index, font(),
                                std::move(text));
}

void UIRichTextLabel::drawLinkString(const std::string& piece) {
  if (!drawsLinkLabels()) {
    drawLinkImage();
    return;
  }
  LinePen& p = pen_;
  const CGFloat W = p.width, L = p.lineHeight;
  CGFloat x0 = std::trunc(p.x);
  CGFloat w = p.measure(piece, 10000, L).width;
  // A link that fits the line, or overshoots it by less than one point, becomes one label.
  if (w <= W - p.x || w - (W - p.x) < 1) {
    auto label = linkLabel(CGRectMake(x0, p.y, p.measure(piece, W, L).width, L), -1, piece);
    linkArray_.push_back(label);
    p.x += w;
  } else {
    long over = long(w - (W - p.x)), whole = std::max(1L, long(W));
    // Example: W 290, x 200, w 500 gives over 410, so 1 + 2 = 3 lines: an upper part, one middle
    // line and a lower part.
    long lines = over / whole + (over % whole != 0 ? 2 : 1);
    auto item = std::make_shared<NSLabelsItem>();
    item->itemType = piece.find("http") != std::string::npos ? 1
                     : piece.find('@') != std::string::npos  ? 2
                                                             : 0;
    long index = long(mutiLineLabel_.size());
    long n = p.fitLength(piece, W - p.x);
    // When not one character fits after x, the link starts on a fresh line at full width.
    if (n == 0) {
      p.newLine();
      n = p.fitLength(piece, W);
    }
    item->upLabel =
        linkLabel(CGRectMake(p.x, p.y, W - p.x, L), index, substringToIndex(piece, size_t(n)));
    p.newLine();
    size_t count = size_t(n), length = utf16Length(piece);
    if (lines >= 3) {
      long m = lines - 2;
      // Each middle line takes as many characters as fit the full width, clamped to the link's
      // length.
      for (long i = 0; i < m && count < length; ++i)
        count += size_t(p.fitLength(substringFromIndex(piece, count), W));
      count = std::min(count, length);
      item->middleLabel = linkLabel(CGRectMake(p.x, p.y, W, CGFloat(m) * L), index,
                                    substringWithRange(piece, NSMakeRange(size_t(n), count - n)));
      p.y += CGFloat(m) * L;
    }
    std::string rest = substringFromIndex(piece, count);
    CGFloat restWidth = p.measure(rest, W, L).width;
    item->downLabel = linkLabel(CGRectMake(p.x, p.y, restWidth, L), index, rest);
    // The lower part starts at the left edge, so the pen resumes right after it.
    p.x = restWidth;
    mutiLineLabel_.push_back(item);
    linkArray_.push_back(item);
  }
  p.endOfLine();
}

// ---- links

std::optional<std::string> UIRichTextLabel::getHttpStr(int n) {
  // n counts from 1 and only web links count; a layout without painting refreshes the labels when
  // text or width changed.
  if (!laidOut_ || laidOut_->first != text() || laidOut_->second != bounds().size.width)
    layoutPieces(false);
  int seen = 0;
  for (auto& view : linkArray_) {
    std::optional<std::string> link;
    if (auto* item = std::get_if<std::shared_ptr<NSLabelsItem>>(&view)) {
      if ((*item)->itemType == 1) {
        std::string joined;
        for (auto& part : {(*item)->upLabel, (*item)->middleLabel, (*item)->downLabel})
          if (auto l = std::dynamic_pointer_cast<MyLabel>(part)) joined += l->text();
        link = joined;
      }
    } else if (auto label = std::get<std::shared_ptr<MyLabel>>(view);
               label->text().find("http") != std::string::npos) {
      link = label->text();
    }
    if (link && ++seen == n) return link;
  }
  return std::nullopt;
}

std::shared_ptr<NSLabelsItem> UIRichTextLabel::itemOf(const MyLabel& label) const {
  long i = label.index();
  // Single-line labels (index -1) and stale indexes have no item.
  if (i < 0 || i >= long(mutiLineLabel_.size())) return nullptr;
  return mutiLineLabel_[size_t(i)];
}

void UIRichTextLabel::colourOthers(const MyLabel& label, bool pressed) {
  auto item = itemOf(label);
  if (!item) return;
  for (auto& part : {item->upLabel, item->middleLabel, item->downLabel}) {
    auto l = std::dynamic_pointer_cast<MyLabel>(part);
    // Parts that are not MyLabel and the pressed label itself are skipped.
    if (!l || l.get() == &label) continue;
    if (pressed)
      l->setSelectColor();
    else
      l->setUnselectColor();
  }
}

std::string UIRichTextLabel::linkTextOf(const MyLabel& label) const {
  auto item = itemOf(label);
  // A one-line link's text is the label's own text; a wrapped link joins its parts.
  if (!item) return label.text();
  std::string joined;
  for (auto& part : {item->upLabel, item->middleLabel, item->downLabel})
    if (auto l = std::dynamic_pointer_cast<MyLabel>(part)) joined += l->text();
  return joined;
}

void UIRichTextLabel::beginLabel(MyLabel& label) {
  colourOthers(label, true);
}

void UIRichTextLabel::endLabel(MyLabel& label) {
  colourOthers(label, false);
}

void UIRichTextLabel::clickLabel(MyLabel& label) {
  std::string text = linkTextOf(label);
  // Nothing is sent when the delegate is gone or the link text is empty.
  if (auto d = delegate_.lock(); d && !text.empty()) d->openURL(text);
}

void UIRichTextLabel::longPress(MyLabel& label) {
  std::string text = linkTextOf(label);
  if (auto d = delegate_.lock(); d && !text.empty()) d->longPressAction(text);
}

bool UIRichTextLabel::respondsToSelector(std::string_view selector) const {
  // No selectors of its own here; the ones it takes are listed with c.answers below.
  return UILabel::respondsToSelector(selector);
}

NS_CLASS_IMPLEMENTATION(UIRichTextLabel) {
  c.method("setNeedHyperlink:", &UIRichTextLabel::setNeedHyperlink);
  // The link labels' reports it takes.
  c.answers("clickLabel:", &UIRichTextLabel::clickLabel)
      .answers("longPress:", &UIRichTextLabel::longPress);
}
// UIZMLabel registers only setLinkShowType:, and UIYMLabel registers nothing.
NS_CLASS_IMPLEMENTATION(UIZMLabel) {
  c.method("setLinkShowType:", &UIZMLabel::setLinkShowType);
}
NS_CLASS_IMPLEMENTATION(UIYMLabel) {}
