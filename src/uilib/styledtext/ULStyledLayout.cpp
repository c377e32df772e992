/*
 * Lays a styled node tree out into a tree of frames, line by line, within a width. layout walks
 * the nodes. An element resolves a style and a font and opens a block or inline box frame. An
 * image becomes an image frame, which may be inline, floating or absolute. Text is split into
 * words whose runs fill the current line. The frames of the current line chain from
 * lineFirstFrame_. breakLine applies inline padding, aligns the frames by descender, shifts them
 * for centre or right alignment, advances height_ and reopens the open inline frames on the next
 * line.
 */
#include "uilib/styledtext/ULStyledLayout.h"

#include <algorithm>
#include <cmath>

#include "Foundation/NSClass.h"
#include "UIKit/NSString+UIKit.h"
#include "UIKit/UIImage.h"
#include "uilib/style/UIFont+ULCategory.h"
#include "uilib/style/ULBoxStyle.h"
#include "uilib/style/ULStyleSheet.h"
#include "uilib/style/ULTextStyle.h"

namespace {

// The measurer's "no limit".
constexpr CGFloat kNoLimit = 1e7;

size_t characterLength(std::string_view text, size_t i) {
  auto c = static_cast<unsigned char>(text[i]);
  // Gives the length of a UTF-8 sequence from its lead byte, cut to the bytes that are left. A
  // lead of 0xE2 gives 3, or fewer at the end of the text. A stray continuation byte counts as 1,
  // so a scan always advances.
  size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  return std::min(n, text.size() - i);
}

// Whitespace and newlines end a word (and belong to it).
bool isWhitespaceAt(std::string_view text, size_t i) {
  auto c = static_cast<unsigned char>(text[i]);
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return true;
  // Beyond ASCII, a few two- and three-byte space characters are matched by their bytes, and each
  // check first makes sure those bytes exist.
  if (c == 0xC2 && i + 1 < text.size()) {
    auto c1 = static_cast<unsigned char>(text[i + 1]);
    return c1 == 0x85 || c1 == 0xA0;
  }
  if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80) {
    auto c2 = static_cast<unsigned char>(text[i + 2]);
    return (c2 >= 0x80 && c2 <= 0x8A) || c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF;
  }
  if (c == 0xE3 && i + 2 < text.size()) {
    return static_cast<unsigned char>(text[i + 1]) == 0x80 &&
           static_cast<unsigned char>(text[i + 2]) == 0x80;
  }
  return false;
}

std::shared_ptr<ULBoxStyle> boxStyleOf(const ULStylePtr& style) {
  if (!style) return nullptr;
  // Answers nullptr when there is no style or when the chain holds no ULBoxStyle.
  return std::static_pointer_cast<ULBoxStyle>(style->firstStyleOfClass(ULBoxStyle::classObject()));
}

CGFloat descenderOf(const std::shared_ptr<UIFont>& font) {
  return font ? font->descender() : 0;
}

}  // namespace

ULStyledLayout::ULStyledLayout(std::shared_ptr<ULStyledNode> rootNode)
    : rootNode_(std::move(rootNode)) {}

ULStyledLayout::ULStyledLayout(CGFloat x, CGFloat width, CGFloat height)
    : x_(x), minX_(x), width_(width), height_(height) {}

const std::shared_ptr<UIFont>& ULStyledLayout::font() {
  if (!font_) {
    // The font is asked of the global sheet by name, so an installed sheet's choice is used; when
    // that yields none, the system font at its standard size is used.
    setFont(ULStyleSheet::globalStyleSheet()->performSelector("font").object<UIFont>());
    if (!font_) setFont(UIFont::systemFontOfSize(UIFont::systemFontSize()));
  }
  return font_;
}

void ULStyledLayout::setFont(std::shared_ptr<UIFont> font) {
  // Setting the same font keeps the derived bold and italic fonts. A different font clears them,
  // so they are rebuilt at its point size.
  if (font == font_) return;
  font_ = std::move(font);
  boldFont_.reset();
  italicFont_.reset();
}

const std::shared_ptr<UIFont>& ULStyledLayout::boldFont() {
  // Bold and italic are the system fonts at the current font's size, not variants of the current
  // font.
  if (!boldFont_) boldFont_ = UIFont::boldSystemFontOfSize(font()->pointSize());
  return boldFont_;
}

const std::shared_ptr<UIFont>& ULStyledLayout::italicFont() {
  if (!italicFont_) italicFont_ = UIFont::italicSystemFontOfSize(font()->pointSize());
  return italicFont_;
}

const ULStylePtr& ULStyledLayout::linkStyle() {
  // The flag records that the lookup was made, so a sheet that answers nullptr is not asked again.
  if (!linkStyleLooked_) {
    linkStyle_ = ULStyleSheet::globalStyleSheet()->styleWithSelector("linkText:");
    linkStyleLooked_ = true;
  }
  return linkStyle_;
}

const std::shared_ptr<ULStyledNode>& ULStyledLayout::lastNode() {
  if (!lastNodeFound_) {
    lastNodeFound_ = true;
    // Finds the deepest last node. At each level it takes the last sibling and goes down into it
    // while it is an element. An element with no children ends the search with nullptr. The result
    // is worked out once.
    auto node = rootNode_;
    while (node) {
      auto last = ULStyledNode::findLastSibling(node);
      if (!std::dynamic_pointer_cast<ULStyledElement>(last)) {
        lastNode_ = last;
        break;
      }
      node = std::static_pointer_cast<ULStyledElement>(last)->firstChild();
    }
  }
  return lastNode_;
}

// ---- frames

void ULStyledLayout::addFrame(const std::shared_ptr<ULStyledFrame>& frame) {
  // The very first frame becomes the root. The first frame inside a newly pushed box becomes that
  // box's first child. Every later frame is linked after lastFrame_.
  if (!rootFrame_) {
    rootFrame_ = frame;
  } else if (topFrame_ && !topFrame_->firstChildFrame()) {
    topFrame_->setFirstChildFrame(frame);
  } else if (lastFrame_) {
    lastFrame_->setNextFrame(frame);
  }
  lastFrame_ = frame;
}

void ULStyledLayout::pushFrame(const std::shared_ptr<ULStyledBoxFrame>& frame) {
  addFrame(frame);
  // addFrame runs before topFrame_ changes, so the box is linked into its enclosing box and not
  // into itself.
  frame->setParentFrame(topFrame_);
  topFrame_ = frame;
}

void ULStyledLayout::popFrame() {
  if (!topFrame_) return;
  // With the closed box as lastFrame_, the next frame becomes the box's sibling rather than a
  // sibling of its last child.
  lastFrame_ = topFrame_;
  topFrame_ = topFrame_->parentFrame();
}

void ULStyledLayout::addContentFrame(const std::shared_ptr<ULStyledFrame>& frame, CGFloat width) {
  addFrame(frame);
  // The line's first content frame is where breakLine starts its baseline and alignment passes.
  if (!lineFirstFrame_) lineFirstFrame_ = frame;
  x_ += width;
}

void ULStyledLayout::addContentFrame(const std::shared_ptr<ULStyledFrame>& frame, CGFloat width,
                                     CGFloat height) {
  frame->setBounds(CGRectMake(x_, height_, width, height));
  addContentFrame(frame, width);
}

void ULStyledLayout::addAbsoluteFrame(const std::shared_ptr<ULStyledFrame>& frame, CGFloat width,
                                      CGFloat height) {
  // An absolute frame takes its bounds at the pen but does not advance x_ and does not join the
  // line.
  frame->setBounds(CGRectMake(x_, height_, width, height));
  addFrame(frame);
}

std::shared_ptr<ULStyledInlineFrame> ULStyledLayout::addInlineFrame(
    const ULStylePtr& style, const std::shared_ptr<ULStyledElement>& element, CGFloat width,
    CGFloat height) {
  auto frame = std::make_shared<ULStyledInlineFrame>(element);
  frame->setStyle(style);
  frame->setBounds(CGRectMake(x_, height_, width, height));
  pushFrame(frame);
  // An inline frame starts at size 0 and grows through expandLineWidth and inflateLineHeight while
  // it or one of its inner frames is inlineFrame_.
  if (!lineFirstFrame_) lineFirstFrame_ = frame;
  return frame;
}

std::shared_ptr<ULStyledBoxFrame> ULStyledLayout::addBlockFrame(
    const ULStylePtr& style, const std::shared_ptr<ULStyledElement>& element, CGFloat width,
    CGFloat height) {
  auto frame = std::make_shared<ULStyledBoxFrame>(element);
  frame->setStyle(style);
  frame->setBounds(CGRectMake(x_, height_, width, height));
  pushFrame(frame);
  return frame;
}

std::shared_ptr<ULStyledInlineFrame> ULStyledLayout::cloneInlineFrame(
    const std::shared_ptr<ULStyledInlineFrame>& frame) {
  // The outermost piece opens first, so that the new pieces nest as the old ones did.
  if (auto parent = frame->inlineParentFrame()) cloneInlineFrame(parent);
  // Each clone starts empty at the new line's pen and is linked both ways with the piece it
  // continues.
  auto clone = addInlineFrame(frame->style(), frame->element(), 0, 0);
  clone->setInlinePreviousFrame(frame);
  frame->setInlineNextFrame(clone);
  return clone;
}

void ULStyledLayout::addFrameForText(std::string_view text,
                                     const std::shared_ptr<ULStyledElement>& element,
                                     const std::shared_ptr<ULStyledTextNode>& node, CGFloat width,
                                     CGFloat height) {
  auto frame = std::make_shared<ULStyledTextFrame>(std::string(text), element, node);
  frame->setFont(font());
  addContentFrame(frame, width, height);
}

void ULStyledLayout::expandLineWidth(CGFloat width) {
  lineWidth_ += width;
  // Every open inline frame, from the innermost outward, widens with the line, so a span over
  // several words measures their total width.
  for (auto f = inlineFrame_; f; f = f->inlineParentFrame()) f->setWidth(f->width() + width);
}

void ULStyledLayout::inflateLineHeight(CGFloat height) {
  lineHeight_ = std::max(lineHeight_, height);
  for (auto f = inlineFrame_; f; f = f->inlineParentFrame()) {
    // Heights only grow: each open frame keeps the tallest item it has held.
    if (f->height() < height) f->setHeight(height);
  }
}

void ULStyledLayout::offsetFrame(ULStyledFrame& frame, CGFloat dy) {
  frame.setY(frame.y() + dy);
  // Children move only with an inline frame; any other frame moves alone.
  if (auto* box = dynamic_cast<ULStyledInlineFrame*>(&frame)) {
    for (auto child = box->firstChildFrame().get(); child; child = child->nextFrame().get()) {
      offsetFrame(*child, dy);
    }
  }
}

void ULStyledLayout::offsetFrameX(ULStyledFrame& frame, CGFloat dx) {
  frame.setX(frame.x() + dx);
  if (auto* box = dynamic_cast<ULStyledInlineFrame*>(&frame)) {
    for (auto child = box->firstChildFrame().get(); child; child = child->nextFrame().get()) {
      offsetFrameX(*child, dx);
    }
  }
}

// ---- lines

void ULStyledLayout::breakLine() {
  // Applies each styled open inline frame's vertical padding to that frame and to all its
  // ancestors. With top 2 and bottom 3, each of them rises by 2 and grows by 5, so outer frames
  // enclose the inner padding.
  for (auto f = inlineFrame_; f; f = f->inlineParentFrame()) {
    auto box = boxStyleOf(f->style());
    if (!box) continue;
    CGFloat top = box->padding().top, bottom = box->padding().bottom;
    for (auto g = f; g; g = g->inlineParentFrame()) {
      g->setY(g->y() - top);
      g->setHeight(g->height() + top + bottom);
    }
  }

  // Baseline alignment is done only when the line's first frame has a frame chained after it.
  if (lineFirstFrame_ && lineFirstFrame_->nextFrame()) {
    CGFloat lowest = 0;
    bool first = true;
    for (auto f = lineFirstFrame_.get(); f; f = f->nextFrame().get()) {
      auto fontOfFrame = f->font();
      CGFloat d = descenderOf(fontOfFrame ? fontOfFrame : font());
      // lowest is the smallest descender on the line, which is the deepest one, since descenders
      // are zero or negative.
      lowest = first ? d : std::min(lowest, d);
      first = false;
    }
    for (auto f = lineFirstFrame_.get(); f; f = f->nextFrame().get()) {
      if (f->height() >= lineHeight_) continue;
      auto fontOfFrame = f->font();
      CGFloat d = descenderOf(fontOfFrame ? fontOfFrame : font());
      offsetFrame(*f, lineHeight_ - f->height() - (d - lowest));
    }
  }

  if (textAlignment_ != 0 && lineFirstFrame_) {
    // Right alignment shifts the line by all the unused width, and centre by half of it: a width
    // of 300 and a line of 200 give 100 or 50.
    CGFloat dx = width_ - lineWidth_;
    if (textAlignment_ == 1) dx /= 2;
    for (auto f = lineFirstFrame_.get(); f; f = f->nextFrame().get()) offsetFrameX(*f, dx);
  }

  height_ += lineHeight_;
  // This runs after height_ grows, so a float ends as soon as the text passes its bottom.
  checkFloats();
  lineWidth_ = 0;
  lineHeight_ = 0;
  x_ = minX_;
  lineFirstFrame_.reset();

  if (inlineFrame_) {
    while (std::dynamic_pointer_cast<ULStyledInlineFrame>(topFrame_)) popFrame();
    inlineFrame_ = cloneInlineFrame(inlineFrame_);
  }
}

void ULStyledLayout::checkFloats() {
  // A float ends once height_ is past floatHeight_, the lowest float bottom. The reserved widths
  // return to the left edge and to the width, and all float state resets at once, so overlapping
  // floats end together with the tallest.
  if (floatHeight_ != 0 && floatHeight_ < height_) {
    minX_ -= floatLeftWidth_;
    width_ += floatLeftWidth_ + floatRightWidth_;
    floatLeftWidth_ = floatRightWidth_ = floatHeight_ = 0;
  }
}

// ---- nodes

void ULStyledLayout::layout(const std::shared_ptr<ULStyledNode>& node) {
  layout(node, nullptr);
  // A last line that still holds content is closed, so its height counts.
  if (lineWidth_ != 0) breakLine();
}

void ULStyledLayout::layout(const std::shared_ptr<ULStyledNode>& first,
                            const std::shared_ptr<ULStyledElement>& container) {
  // Images are tested first, so a node that is both an image and an element takes the image path.
  for (auto node = first; node; node = node->nextSibling()) {
    if (auto image = std::dynamic_pointer_cast<ULStyledImageNode>(node)) {
      layoutImage(image, container);
    } else if (auto element = std::dynamic_pointer_cast<ULStyledElement>(node)) {
      layoutElement(element);
    } else if (auto text = std::dynamic_pointer_cast<ULStyledTextNode>(node)) {
      layoutText(text, container);
    }
  }
}

void ULStyledLayout::layoutElement(const std::shared_ptr<ULStyledElement>& element) {
  auto sheet = ULStyleSheet::globalStyleSheet();
  bool isLink = static_cast<bool>(std::dynamic_pointer_cast<ULStyledLinkNode>(element));
  ULStylePtr style;
  // The element's class name picks a style by name. A link without one, or with a name that yields
  // no style, falls back to the link style.
  if (!element->className().empty()) style = sheet->styleWithSelector(element->className());
  if (!style && isLink) style = linkStyle();

  std::shared_ptr<UIFont> elementFont;
  if (style) {
    if (auto text = std::static_pointer_cast<ULTextStyle>(
            style->firstStyleOfClass(ULTextStyle::classObject()))) {
      elementFont = text->font();
    }
  }
  // When the style gives no font, links and bold nodes get the bold font, italic nodes the italic
  // one, and anything else keeps the current font.
  if (!elementFont) {
    if (isLink || std::dynamic_pointer_cast<ULStyledBoldNode>(element)) {
      elementFont = boldFont();
    } else if (std::dynamic_pointer_cast<ULStyledItalicNode>(element)) {
      elementFont = italicFont();
    } else {
      elementFont = font();
    }
  }
  auto savedFont = font();
  setFont(elementFont);
  auto box = boxStyleOf(style);

  // Positions 1 to 3 (absolute, left float and right float, as for images) lay the children out in
  // a separate layout that starts at minX_ and height_, and place the result here as one content
  // frame.
  if (box && box->position() >= 1 && box->position() <= 3) {
    auto frame = addBlockFrame(style, element, width_, height_);
    UIEdgeInsets margin = box->margin(), padding = box->padding();
    if (element->firstChild()) {
      ULStyledLayout nested(minX_, 0, height_);
      nested.setFont(font());
      nested.setInvalidImages(invalidImages_);
      nested.layout(element->firstChild());
      // The nested layout shares this layout's invalid-image list, and its own list is adopted
      // when this layout had none.
      if (!invalidImages_) invalidImages_ = nested.invalidImages();
      // nh is the height of the nested content alone, since the nested layout began at height_.
      CGFloat nw = nested.width(), nh = nested.height() - height_;
      CGFloat mw = margin.left + margin.right + nw;
      CGFloat mh = margin.top + margin.bottom + nh;
      if (auto content = nested.rootFrame()) {
        addContentFrame(content, nw);
        // A left float is placed past the earlier left floats and reserves its margin box from the
        // left edge until height_ passes its bottom.
        if (box->position() == 2) {
          content->setX(content->x() + floatLeftWidth_);
          floatLeftWidth_ += mw;
          floatHeight_ = std::max(floatHeight_, mh + height_);
          minX_ += mw;
          width_ -= mw;
        } else if (box->position() == 3) {
          // A right float is placed inside the earlier right floats: with width 300, mw 80 and no
          // right floats, the content moves 220 to the right.
          content->setX(content->x() + width_ - (mw + floatRightWidth_));
          floatRightWidth_ += mw;
          floatHeight_ = std::max(floatHeight_, mh + height_);
          x_ -= mw;
          width_ -= mw;
        }
      }
      // The box frame's size includes the padding but not the margin.
      frame->setWidth(nw + padding.left + padding.right);
      frame->setHeight(nh + padding.top + padding.bottom);
    }
    setFont(savedFont);
    popFrame();
    return;
  }

  // These are restored after the children, so width and float changes made inside a block end with
  // it.
  CGFloat savedMinX = minX_, savedWidth = width_;
  CGFloat savedFloatLeft = floatLeftWidth_, savedFloatRight = floatRightWidth_,
          savedFloatHeight = floatHeight_;
  bool isBlock = static_cast<bool>(std::dynamic_pointer_cast<ULStyledBlock>(element));
  std::shared_ptr<ULStyledBoxFrame> blockFrame;
  std::shared_ptr<ULStyledInlineFrame> openedInline;

  if (isBlock) {
    if (box) {
      x_ += box->margin().left;
      minX_ += box->margin().left;
      width_ -= box->margin().left + box->margin().right;
      height_ += box->margin().top;
    }
    // A block starts a new line unless nothing has been laid out yet.
    if (lastFrame_) {
      if (lineHeight_ == 0 && std::dynamic_pointer_cast<ULStyledLineBreakNode>(element)) {
        // A line-break element on an empty line gets one font line of height, so consecutive
        // breaks make blank lines.
        lineHeight_ = ulLineHeight(*font());
      }
      breakLine();
    }
    if (style) blockFrame = addBlockFrame(style, element, width_, height_);
  } else {
    if (box) {
      x_ += box->margin().left;
      height_ += box->margin().top;
    }
    if (style) {
      openedInline = addInlineFrame(style, element, 0, 0);
      inlineFrame_ = openedInline;
    }
  }

  if (box) {
    UIEdgeInsets padding = box->padding();
    // Block padding moves the left edge for every line; inline padding moves only the pen and
    // widens the current line.
    if (isBlock) minX_ += padding.left;
    width_ -= padding.left + padding.right;
    x_ += padding.left;
    expandLineWidth(padding.left);
    if (isBlock) height_ += padding.top;
  }

  layout(element->firstChild(), element);

  if (isBlock) {
    minX_ = savedMinX;
    width_ = savedWidth;
    floatLeftWidth_ = savedFloatLeft;
    floatRightWidth_ = savedFloatRight;
    floatHeight_ = savedFloatHeight;
    // The block's last line is closed before its bottom padding and minimum height are applied.
    breakLine();
    if (box) {
      height_ += box->padding().bottom;
      if (blockFrame) {
        blockFrame->setHeight(height_ - blockFrame->y());
        CGFloat minHeight = box->minSize().height;
        // With a minimum of 40 and content of 25, height_ grows by 15 and the frame becomes 40
        // high.
        if (blockFrame->height() < minHeight) {
          height_ += minHeight - blockFrame->height();
          blockFrame->setHeight(minHeight);
        }
      }
      height_ += box->margin().bottom;
    } else if (blockFrame) {
      blockFrame->setHeight(height_ - blockFrame->y());
    }
    setFont(savedFont);
    if (blockFrame) popFrame();
    return;
  }

  // An element without a style opened no frame, so there is nothing to close.
  if (!style) {
    setFont(savedFont);
    return;
  }
  if (box) {
    UIEdgeInsets padding = box->padding(), margin = box->margin();
    x_ += padding.right + margin.right;
    lineWidth_ += padding.right + margin.right;
    for (auto f = inlineFrame_; f; f = f->inlineParentFrame()) {
      // The innermost frame gets its right padding; its ancestors also take the right margin,
      // which lies inside them.
      f->setWidth(f->width() + padding.right + (f == inlineFrame_ ? 0 : margin.right));
      f->setY(f->y() - padding.top);
      f->setHeight(f->height() + padding.top + padding.bottom);
    }
  }
  // Steps out to the enclosing inline frame, which now grows with the line.
  if (inlineFrame_) inlineFrame_ = inlineFrame_->inlineParentFrame();
  setFont(savedFont);
  popFrame();
}

void ULStyledLayout::layoutImage(const std::shared_ptr<ULStyledImageNode>& image,
                                 const std::shared_ptr<ULStyledElement>& container) {
  // An image not yet loaded but having a URL is recorded in invalidImages_.
  if (!image->image() && !image->URL().empty()) {
    if (!invalidImages_) invalidImages_ = std::make_shared<ULStyledImageList>();
    invalidImages_->push_back(image);
  }
  ULStylePtr style;
  if (!image->className().empty()) {
    style = ULStyleSheet::globalStyleSheet()->styleWithSelector(image->className());
  }
  auto box = boxStyleOf(style);
  CGSize own = image->image() ? image->image()->size() : CGSizeZero;
  // A size set on the node wins; otherwise the loaded image's size is used, or 0 while no image is
  // loaded.
  CGFloat w = image->width() != 0 ? image->width() : own.width;
  CGFloat h = image->height() != 0 ? image->height() : own.height;
  long position = box ? box->position() : 0;
  UIEdgeInsets margin = box ? box->margin() : UIEdgeInsetsZero;

  CGFloat outerWidth = w, outerHeight = h;
  // An absolute image uses its margins only as an offset; any other image reserves them around
  // itself.
  if (box && position != 1) {
    x_ += margin.left;
    outerWidth = w + margin.left + margin.right;
    outerHeight = h + margin.top + margin.bottom;
  }
  // Only inline images wrap. With a width of 300, a line of 250 and an image of 80, the line is
  // broken first.
  if (position == 0 && width_ < outerWidth + lineWidth_) {
    // An image alone on its line may widen the text.
    if (lineWidth_ == 0) {
      width_ = outerWidth;
    } else {
      breakLine();
    }
  }

  auto frame = std::make_shared<ULStyledImageFrame>(container, image);
  frame->setStyle(style);
  switch (position) {
    case 1:
      // An absolute image is placed at the pen plus its margins and leaves the line untouched.
      addAbsoluteFrame(frame, w, h);
      frame->setX(frame->x() + margin.left);
      frame->setY(frame->y() + margin.top);
      break;
    case 2:
      addContentFrame(frame, w, h);
      frame->setX(frame->x() + floatLeftWidth_);
      floatLeftWidth_ += outerWidth;
      floatHeight_ = std::max(floatHeight_, outerHeight + height_);
      minX_ += outerWidth;
      width_ -= outerWidth;
      break;
    case 3:
      addContentFrame(frame, w, h);
      frame->setX(frame->x() + width_ - (outerWidth + floatRightWidth_));
      floatRightWidth_ += outerWidth;
      floatHeight_ = std::max(floatHeight_, outerHeight + height_);
      x_ -= outerWidth;
      width_ -= outerWidth;
      break;
    default:
      addContentFrame(frame, w, h);
      // An inline image grows the line by its full margin box.
      expandLineWidth(outerWidth);
      inflateLineHeight(outerHeight);
      break;
  }
  // The top margin moves the image down, and the right margin advances the pen past it.
  if (box && position != 1) {
    frame->setY(frame->y() + margin.top);
    x_ += margin.right;
  }
}

void ULStyledLayout::layoutText(const std::shared_ptr<ULStyledTextNode>& node,
                                const std::shared_ptr<ULStyledElement>& container) {
  const std::string& text = node->text();
  const auto& textFont = font();

  // A lone text root is measured as one wrapped block and becomes a single frame.
  if (!node->nextSibling() && node == rootNode_) {
    CGSize size =
        sizeWithFont(text, textFont, CGSizeMake(width_, kNoLimit), UILineBreakModeWordWrap);
    addFrameForText(text, container, node, size.width, size.height);
    height_ += size.height;
    return;
  }
  if (text.empty()) return;

  std::string_view all(text);
  CGFloat runHeight = ulLineHeight(*textFont);
  // addRun makes one frame for the bytes from..to in the current font, one line high; an empty
  // range adds nothing.
  auto addRun = [&](size_t from, size_t to) {
    if (to <= from) return;
    std::string_view run = all.substr(from, to - from);
    addFrameForText(run, container, node, sizeWithFont(std::string(run), textFont).width,
                    runHeight);
  };

  // p is the start of the current word and s the first byte that has no frame yet. Words pile up
  // and become one run only at a line break or at the end of the text.
  size_t p = 0, s = 0;
  while (p < all.size()) {
    size_t end = p;
    // A word runs through its trailing whitespace, so the space is measured as part of the word.
    while (end < all.size()) {
      bool space = isWhitespaceAt(all, end);
      end += characterLength(all, end);
      if (space) break;
    }
    std::string word(all.substr(p, end - p));
    CGSize wordSize = sizeWithFont(word, textFont);

    // A word wider than the whole width is split by characters. At each character that would
    // overflow, the pending run is closed and the line is broken.
    if (wordSize.width > width_) {
      for (size_t o = p; o < end;) {
        size_t n = characterLength(all, o);
        CGFloat cw = sizeWithFont(std::string(all.substr(o, n)), textFont).width;
        if (width_ < cw + lineWidth_) {
          addRun(s, o);
          if (lineWidth_ != 0) breakLine();
          s = o;
        }
        expandLineWidth(cw);
        // The line takes the height of the whole word, not of each character.
        inflateLineHeight(wordSize.height);
        o += n;
      }
      addRun(s, end);
      s = end;
    } else {
      // The word moves to the next line, and the pending run ends just before it.
      if (width_ < wordSize.width + lineWidth_) {
        addRun(s, p);
        s = p;
        if (lineWidth_ != 0) breakLine();
      }
      // When a line starts empty in the text's last node, the rest of the text is measured as one
      // wrapped block and added as a single frame, which ends this text's word loop. With a width
      // of 0 the block is measured without a limit.
      if (lineWidth_ == 0 && node == lastNode()) {
        std::string rest(all.substr(s));
        CGSize size =
            sizeWithFont(rest, textFont, CGSizeMake(width_ != 0 ? width_ : kNoLimit, kNoLimit),
                         UILineBreakModeWordWrap);
        addFrameForText(rest, container, node, size.width, size.height);
        height_ += size.height;
        // The open inline frames take the frame in, so that a link ending the text can still
        // be touched and highlighted.
        CGRect added = lastFrame_->bounds();
        for (auto f = inlineFrame_; f; f = f->inlineParentFrame()) {
          f->setBounds(f->width() == 0 && f->height() == 0 ? added
                                                           : CGRectUnion(f->bounds(), added));
        }
        return;
      }
      expandLineWidth(wordSize.width);
      inflateLineHeight(wordSize.height);
      // At the end of the text the pending run is closed.
      if (end >= all.size()) {
        addRun(s, all.size());
        s = all.size();
      }
    }
    p = end;
  }
}
