// A view that shows a styled text (ULStyledText.h): laid out to the view's width less the
// content inset, drawn in the text colour (the highlighted one while the label is
// highlighted).  A touch on a link or a button switches every line's piece of it to the
// highlighted state of its style (a link without a class uses "linkText:"; a class name
// without ':' has no states, so such an element is neither highlighted nor opened); the
// release opens the link's URL through the navigator.  Inside a ULTableView the table opens
// it instead, so that the touch does not also select the row.
//
// Accessibility: the label is a container whose elements are its links and its lines of text,
// in screen coordinates.  copy() puts the plain text on the general pasteboard.
//
// Main thread only.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "UIKit/UIAccessibilityElement.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIView.h"
#include "uilib/styledtext/ULStyledText.h"

inline constexpr std::string_view ULStyledTextPasteboardType = "public.utf8-plain-text";

class ULStyledTextLabel : public UIView, public ULStyledTextDelegate {
  NS_CLASS(ULStyledTextLabel, UIView)
 public:
  explicit ULStyledTextLabel(CGRect frame = CGRectZero);
  ~ULStyledTextLabel() override;

  const std::shared_ptr<ULStyledText>& text() const { return text_; }
  void setText(std::shared_ptr<ULStyledText> text);
  // The plain text shown; setHtml: shows the markup.
  std::string html() const;
  void setHtml(const std::string& markup);

  const std::shared_ptr<UIFont>& font() const { return font_; }
  void setFont(std::shared_ptr<UIFont> font);
  long textAlignment() const { return textAlignment_; }
  void setTextAlignment(long alignment);
  const std::shared_ptr<UIColor>& textColor();
  void setTextColor(std::shared_ptr<UIColor> color);
  const std::shared_ptr<UIColor>& highlightedTextColor();
  void setHighlightedTextColor(std::shared_ptr<UIColor> color) {
    highlightedTextColor_ = std::move(color);
  }
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted) { highlighted_ = highlighted; }
  UIEdgeInsets contentInset() const { return contentInset_; }
  void setContentInset(UIEdgeInsets inset) { contentInset_ = inset; }

  const std::shared_ptr<ULStyledElement>& highlightedNode() const { return highlightedNode_; }
  // Nothing clears the highlight.
  void setHighlightedNode(std::shared_ptr<ULStyledElement> node);

  // copy: the plain text, on the general pasteboard.
  void copy();

  long accessibilityElementCount();
  std::shared_ptr<UIAccessibilityElement> accessibilityElementAtIndex(long index);
  long indexOfAccessibilityElement(const std::shared_ptr<UIAccessibilityElement>& element);

  void styledTextNeedsDisplay(ULStyledText& text) override;
  void layoutSubviews() override;
  CGSize sizeThatFits(CGSize size) const override;
  void drawRect(CGRect rect) override;
  void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
  void touchesEnded(const UITouchSet& touches, UIEvent* event) override;

 private:
  void setHighlightedFrame(const std::shared_ptr<ULStyledBoxFrame>& frame);
  std::shared_ptr<class ULTableView> enclosingTableView() const;
  const std::vector<std::shared_ptr<UIAccessibilityElement>>& accessibilityElements();
  void addAccessibilityElements(const std::shared_ptr<ULStyledNode>& first);
  void addAccessibilityElements(
      const std::shared_ptr<ULStyledNode>& first,
      const std::function<std::shared_ptr<ULStyledFrame>(const std::shared_ptr<ULStyledNode>&)>&
          firstFrameOf);

  std::shared_ptr<ULStyledText> text_;
  std::shared_ptr<UIColor> textColor_;
  std::shared_ptr<UIColor> highlightedTextColor_;
  std::shared_ptr<UIFont> font_;
  long textAlignment_ = 0;
  UIEdgeInsets contentInset_ = UIEdgeInsetsZero;
  bool highlighted_ = false;
  std::shared_ptr<ULStyledElement> highlightedNode_;
  std::shared_ptr<ULStyledBoxFrame> highlightedFrame_;
  std::optional<std::vector<std::shared_ptr<UIAccessibilityElement>>> accessibilityElements_;
};
