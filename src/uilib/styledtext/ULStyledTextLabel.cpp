/*
 * Shows a ULStyledText in a view. The label passes its font and alignment to the text, and at each
 * layoutSubviews it sets the text's width to the bounds less the content inset. The label is the
 * text's delegate, so each picture that arrives ends in setNeedsDisplay. A touch goes through the
 * text's hit test, shifted by the inset, to a box frame whose style is swapped for its highlighted
 * state. Releasing outside a table view opens the link's or button's URL, or runs the node's
 * default action. Accessibility elements are built lazily from one walk over the laid-out frames,
 * and are dropped when the text or its width changes.
 */
#include "uilib/styledtext/ULStyledTextLabel.h"

#include <algorithm>
#include <unordered_map>

#include "Foundation/NSClass.h"
#include "UIKit/UIPasteboard.h"
#include "UIKit/UITouch.h"
#include "uilib/navigator/ULNavigator.h"
#include "uilib/style/ULStyleSheet.h"
#include "uilib/styledtext/ULTableView.h"
#include "uilib/views/UIView+ULCategory.h"

NS_CLASS_IMPLEMENTATION(ULStyledTextLabel) {}

namespace {

std::shared_ptr<UIColor> sheetColor(const char* name) {
  // Colours come from the global style sheet by selector name; textColor and highlightedTextColor
  // fetch them lazily.
  return ULStyleSheet::globalStyleSheet()->performSelector(name).object<UIColor>();
}

// Points into the node's own URL string. Elements that are neither a link nor a button give
// nullptr, and touchesEnded then runs their default action.
const std::string* urlOf(const std::shared_ptr<ULStyledElement>& element) {
  if (auto link = std::dynamic_pointer_cast<ULStyledLinkNode>(element)) return &link->URL();
  if (auto button = std::dynamic_pointer_cast<ULStyledButtonNode>(element)) return &button->URL();
  return nullptr;
}

// The style on every line's piece of the frame's element.
void setStyleOnPieces(const std::shared_ptr<ULStyledBoxFrame>& frame, const ULStylePtr& style) {
  // A frame that is not inline has only one piece, so only it gets the style.
  auto piece = std::dynamic_pointer_cast<ULStyledInlineFrame>(frame);
  if (!piece) {
    frame->setStyle(style);
    return;
  }
  while (auto previous = piece->inlinePreviousFrame()) piece = previous;
  for (; piece; piece = piece->inlineNextFrame()) piece->setStyle(style);
}

}  // namespace

ULStyledTextLabel::ULStyledTextLabel(CGRect frame) : UIView(frame) {
  font_ = ULStyleSheet::globalStyleSheet()->performSelector("font").object<UIFont>();
  setBackgroundColor(sheetColor("backgroundColor"));
  // Redraw mode makes the view draw again when its bounds change, instead of stretching the old
  // drawing.
  setContentMode(UIViewContentMode::Redraw);
}

ULStyledTextLabel::~ULStyledTextLabel() = default;

void ULStyledTextLabel::setText(std::shared_ptr<ULStyledText> text) {
  if (text == text_) return;
  // Clearing the old text's delegate cancels its picture loads, through ULStyledText::setDelegate.
  if (text_) text_->setDelegate(nullptr);
  // The cached accessibility elements and the highlight point into the old text's nodes and
  // frames.
  accessibilityElements_.reset();
  highlightedFrame_.reset();
  highlightedNode_.reset();
  text_ = std::move(text);
  if (text_) {
    text_->setDelegate(self<ULStyledTextLabel>());
    text_->setFont(font_);
    text_->setTextAlignment(textAlignment_);
  }
  setNeedsLayout();
  setNeedsDisplay();
}

std::string ULStyledTextLabel::html() const {
  // The plain text from description(), not the markup.
  return text_ ? text_->description() : std::string();
}

void ULStyledTextLabel::setHtml(const std::string& markup) {
  setText(ULStyledText::textFromXHTML(markup));
}

void ULStyledTextLabel::setFont(std::shared_ptr<UIFont> font) {
  if (font == font_) return;
  font_ = std::move(font);
  if (text_) text_->setFont(font_);
  setNeedsLayout();
}

void ULStyledTextLabel::setTextAlignment(long alignment) {
  if (alignment == textAlignment_) return;
  textAlignment_ = alignment;
  if (text_) text_->setTextAlignment(alignment);
  setNeedsLayout();
}

const std::shared_ptr<UIColor>& ULStyledTextLabel::textColor() {
  // Cached once fetched; a null colour from the sheet is asked for again on each call.
  if (!textColor_) textColor_ = sheetColor("textColor");
  return textColor_;
}

void ULStyledTextLabel::setTextColor(std::shared_ptr<UIColor> color) {
  if (color == textColor_) return;
  textColor_ = std::move(color);
  setNeedsDisplay();
}

const std::shared_ptr<UIColor>& ULStyledTextLabel::highlightedTextColor() {
  if (!highlightedTextColor_) highlightedTextColor_ = sheetColor("highlightedTextColor");
  return highlightedTextColor_;
}

void ULStyledTextLabel::setHighlightedNode(std::shared_ptr<ULStyledElement> node) {
  if (node == highlightedNode_) return;
  // A non-null node is only stored: no frame or style changes. Null clears the current highlight
  // through setHighlightedFrame(nullptr).
  if (node) {
    highlightedNode_ = std::move(node);
  } else {
    setHighlightedFrame(nullptr);
  }
}

void ULStyledTextLabel::setHighlightedFrame(const std::shared_ptr<ULStyledBoxFrame>& frame) {
  if (frame == highlightedFrame_) return;
  // When clearing, the class name is taken from the frame that is highlighted now.
  const auto& looked = frame ? frame : highlightedFrame_;
  // Clearing with no frame highlighted still drops any node set through setHighlightedNode.
  if (!looked) {
    highlightedNode_.reset();
    return;
  }
  auto element = looked->element();
  std::string name = element ? element->className() : std::string();
  if (name.empty() && std::dynamic_pointer_cast<ULStyledLinkNode>(element)) name = "linkText:";
  // Only a style that takes a state can show a highlight.
  if (name.find(':') == std::string::npos) return;

  auto sheet = ULStyleSheet::globalStyleSheet();
  // A new highlight first puts the one left by a cancelled touch back to normal.
  if (frame && highlightedFrame_) setHighlightedFrame(nullptr);
  if (frame) {
    // The style's highlighted state goes on every line's piece of the element.
    setStyleOnPieces(frame, sheet->styleWithSelector(name, UIControlStateHighlighted));
    highlightedFrame_ = frame;
    highlightedNode_ = element;
  } else {
    // Back to the normal state on every piece, taking the same selector that was used to
    // highlight.
    setStyleOnPieces(highlightedFrame_, sheet->styleWithSelector(name, UIControlStateNormal));
    highlightedFrame_.reset();
    highlightedNode_.reset();
  }
  if (auto table = enclosingTableView()) {
    // The table is given the label while a frame is highlighted and nothing once it is cleared, so
    // the table can open the link itself.
    table->setHighlightedLabel(frame ? self<ULStyledTextLabel>() : nullptr);
  }
  setNeedsDisplay();
}

std::shared_ptr<ULTableView> ULStyledTextLabel::enclosingTableView() const {
  for (auto view = superview(); view; view = view->superview()) {
    if (auto table = std::dynamic_pointer_cast<ULTableView>(view)) return table;
  }
  return nullptr;
}

void ULStyledTextLabel::styledTextNeedsDisplay(ULStyledText&) {
  setNeedsDisplay();
}

void ULStyledTextLabel::layoutSubviews() {
  UIView::layoutSubviews();
  // Example: bounds 320 wide with insets 10 and 10 leave 300 for the text.
  CGFloat width = bounds().size.width - (contentInset_.left + contentInset_.right);
  if (!text_) return;
  // A new width rebuilds the frames, so a highlight and accessibility frames from the old layout
  // are dropped.
  if (width != text_->width()) {
    setHighlightedNode(nullptr);
    accessibilityElements_.reset();
  }
  text_->setWidth(width);
}

CGSize ULStyledTextLabel::sizeThatFits(CGSize) const {
  // Runs the view's layout, which sets the text's width, so the size reflects the current bounds.
  // The proposed size is not used.
  auto self = const_cast<ULStyledTextLabel*>(this);
  self->layoutIfNeeded();
  if (!text_) {
    return CGSizeMake(contentInset_.left + contentInset_.right,
                      contentInset_.top + contentInset_.bottom);
  }
  // Example: text width 300, height 40.2 (41 after rounding), insets left/right 10 and top/bottom
  // 5 give 320 by 51.
  return CGSizeMake(text_->width() + contentInset_.left + contentInset_.right,
                    text_->height() + contentInset_.top + contentInset_.bottom);
}

void ULStyledTextLabel::drawRect(CGRect rect) {
  UIView::drawRect(rect);
  // Sets the current fill colour before the text draws; a null colour leaves the fill unchanged.
  if (highlighted_) {
    if (const auto& color = highlightedTextColor()) color->setFill();
  } else {
    if (const auto& color = textColor()) color->setFill();
  }
  if (text_) {
    text_->drawAtPoint(
        CGPointMake(rect.origin.x + contentInset_.left, rect.origin.y + contentInset_.top),
        highlighted_);
  }
}

void ULStyledTextLabel::touchesBegan(const UITouchSet& touches, UIEvent* event) {
  auto touch = touches.anyObject();
  if (touch && text_) {
    CGPoint point = touch->locationInView(this);
    // Moves the touch from view coordinates into the text's, whose origin sits at the inset.
    point.x -= contentInset_.left;
    point.y -= contentInset_.top;
    // A touch that hits no box frame leaves the highlight as it was.
    if (auto frame = text_->hitTest(point)) setHighlightedFrame(frame);
  }
  UIView::touchesBegan(touches, event);
}

void ULStyledTextLabel::touchesEnded(const UITouchSet& touches, UIEvent* event) {
  // Inside a table view nothing is opened here; the table was told about the label when the
  // highlight was set.
  if (!enclosingTableView() && highlightedNode_) {
    auto node = highlightedNode_;
    // Holds the label alive while the highlight is cleared and the URL is opened.
    auto keep = self<ULStyledTextLabel>();
    // The highlight is cleared before the link opens, so the element is shown in its normal state
    // again.
    setHighlightedFrame(nullptr);
    if (const std::string* url = urlOf(node)) {
      ULOpenURLString(*url);
    } else {
      node->performDefaultAction();
    }
  }
  UIView::touchesEnded(touches, event);
}

void ULStyledTextLabel::copy() {
  // The plain text from description(), not the markup, under the plain-text pasteboard type.
  UIPasteboard::generalPasteboard()->setData(html(), ULStyledTextPasteboardType);
}

// ---- accessibility

long ULStyledTextLabel::accessibilityElementCount() {
  return static_cast<long>(accessibilityElements().size());
}

std::shared_ptr<UIAccessibilityElement> ULStyledTextLabel::accessibilityElementAtIndex(long index) {
  const auto& elements = accessibilityElements();
  // An index out of range gives nullptr.
  if (index < 0 || index >= static_cast<long>(elements.size())) return nullptr;
  return elements[static_cast<size_t>(index)];
}

long ULStyledTextLabel::indexOfAccessibilityElement(
    const std::shared_ptr<UIAccessibilityElement>& element) {
  const auto& elements = accessibilityElements();
  auto it = std::find(elements.begin(), elements.end(), element);
  // -1 when the element is not one of this label's.
  return it == elements.end() ? -1 : static_cast<long>(it - elements.begin());
}

const std::vector<std::shared_ptr<UIAccessibilityElement>>&
ULStyledTextLabel::accessibilityElements() {
  // An empty optional means not built yet. emplace puts in an empty vector, so a label without
  // text reports zero elements and is not rebuilt on each call.
  if (!accessibilityElements_) {
    accessibilityElements_.emplace();
    if (text_) {
      // The frames must exist before elements can take their bounds.
      text_->layoutIfNeeded();
      addAccessibilityElements(text_->rootNode());
    }
  }
  return *accessibilityElements_;
}

void ULStyledTextLabel::addAccessibilityElements(const std::shared_ptr<ULStyledNode>& first) {
  // The first frame of every node, found in one walk over the frames (asking the text for each
  // node would walk them once per node).
  std::unordered_map<const ULStyledNode*, std::shared_ptr<ULStyledFrame>> firstFrames;
  // Held in std::function so the lambda can call itself for a box's child frames. A box is
  // recorded before its children, and emplace keeps the first frame seen for each node.
  std::function<void(std::shared_ptr<ULStyledFrame>)> collect =
      [&](std::shared_ptr<ULStyledFrame> frame) {
        for (; frame; frame = frame->nextFrame()) {
          std::shared_ptr<ULStyledNode> node;
          if (auto box = std::dynamic_pointer_cast<ULStyledBoxFrame>(frame)) {
            node = box->element();
            if (node) firstFrames.emplace(node.get(), frame);
            collect(box->firstChildFrame());
            continue;
          }
          if (auto run = std::dynamic_pointer_cast<ULStyledTextFrame>(frame)) {
            node = run->node();
          } else if (auto image = std::dynamic_pointer_cast<ULStyledImageFrame>(frame)) {
            node = image->imageNode();
          }
          if (node) firstFrames.emplace(node.get(), frame);
        }
      };
  collect(text_->rootFrame());
  auto firstFrameOf = [&](const std::shared_ptr<ULStyledNode>& node) {
    auto it = firstFrames.find(node.get());
    // nullptr for a node that got no frame in this layout.
    return it == firstFrames.end() ? nullptr : it->second;
  };
  addAccessibilityElements(first, firstFrameOf);
}

void ULStyledTextLabel::addAccessibilityElements(
    const std::shared_ptr<ULStyledNode>& first,
    const std::function<std::shared_ptr<ULStyledFrame>(const std::shared_ptr<ULStyledNode>&)>&
        firstFrameOf) {
  // The label's screen origin, added to every frame so the elements are in screen coordinates.
  CGFloat sx = screenViewX(*this), sy = screenViewY(*this);
  auto add = [&](CGRect frame, UIAccessibilityTraits traits, std::string label) {
    auto element = std::make_shared<UIAccessibilityElement>(weak_from_this());
    element->setAccessibilityFrame(CGRectOffset(frame, sx, sy));
    element->setAccessibilityTraits(traits);
    element->setAccessibilityLabel(std::move(label));
    accessibilityElements_->push_back(std::move(element));
  };
  for (auto node = first; node; node = node->nextSibling()) {
    // A link gets one element over its first frame only, labelled with all its text; a link with
    // no frame gets a zero rect.
    if (std::dynamic_pointer_cast<ULStyledLinkNode>(node)) {
      auto frame = firstFrameOf(node);
      add(frame ? frame->bounds() : CGRectZero, UIAccessibilityTraitLink, node->outerText());
    } else if (std::dynamic_pointer_cast<ULStyledTextNode>(node)) {
      auto start = std::dynamic_pointer_cast<ULStyledTextFrame>(firstFrameOf(node));
      // A text node with no laid-out run gets no element.
      if (!start) continue;
      CGFloat top = start->y(), left = start->x();
      CGFloat bottom = top + start->height(), right = left + start->width();
      std::string label = start->text();
      // The node's own runs only: the runs of the nodes after it are their own elements.
      for (auto frame = std::dynamic_pointer_cast<ULStyledTextFrame>(start->nextFrame());
           frame && frame->node() == node;
           frame = std::dynamic_pointer_cast<ULStyledTextFrame>(frame->nextFrame())) {
        // A run at or left of the group's left edge is on a new line (a text node's runs on
        // lines below one another all start at the same edge).
        if (frame->x() <= left) {
          // Example: a group from x 120 to 200 is followed by a run at x 0, since 0 <= 120. The
          // group is added and a new line starts at x 0. A run at x 200 would have been added to
          // the group instead, widening it.
          add(CGRectMake(left, top, right - left, bottom - top), UIAccessibilityTraitStaticText,
              label);
          top = frame->y();
          left = frame->x();
          bottom = top + frame->height();
          right = left + frame->width();
          label = frame->text();
          continue;
        }
        // A run further right on the same line widens the group, and its text is appended to the
        // label.
        right = std::max(right, frame->x() + frame->width());
        bottom = std::max(bottom, frame->y() + frame->height());
        label += frame->text();
      }
      add(CGRectMake(left, top, right - left, bottom - top), UIAccessibilityTraitStaticText, label);
    } else if (auto element = std::dynamic_pointer_cast<ULStyledElement>(node)) {
      // Other elements add no element of their own; their children are walked in the same way.
      addAccessibilityElements(element->firstChild(), firstFrameOf);
    }
  }
}
