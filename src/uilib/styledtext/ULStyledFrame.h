// The frames of a laid-out styled text: positioned pieces of the node tree (ULStyledNode.h),
// one or more per node.  Frames of one level form a chain through nextFrame; a box frame (a
// block, or one line's piece of an inline element) holds a chain of child frames.  Bounds are
// in the text's coordinates, and every frame draws itself into its own bounds.
//
// Ownership: a frame owns its next frame and, as a box, its first child frame; the links back
// to the nodes and to the parent frame are weak.  Chains are freed without recursion.  Main
// thread only.
#pragma once
#include <memory>
#include <string>

#include "CoreGraphics/CGGeometry.h"
#include "Foundation/NSObject.h"
#include "UIKit/UIFont.h"
#include "uilib/style/ULStyle.h"
#include "uilib/style/ULStyleDelegate.h"
#include "uilib/styledtext/ULStyledNode.h"

class ULStyledFrame : public NSObject {
  NS_CLASS(ULStyledFrame, NSObject)
 public:
  ULStyledFrame() = default;
  // initWithElement:
  explicit ULStyledFrame(const std::shared_ptr<ULStyledElement>& element) : element_(element) {}
  ~ULStyledFrame() override;

  std::shared_ptr<ULStyledElement> element() const { return element_.lock(); }
  const std::shared_ptr<ULStyledFrame>& nextFrame() const { return nextFrame_; }
  void setNextFrame(std::shared_ptr<ULStyledFrame> next) { nextFrame_ = std::move(next); }

  CGRect bounds() const { return bounds_; }
  void setBounds(CGRect bounds) { bounds_ = bounds; }
  CGFloat x() const { return bounds_.origin.x; }
  void setX(CGFloat x) { bounds_.origin.x = x; }
  CGFloat y() const { return bounds_.origin.y; }
  void setY(CGFloat y) { bounds_.origin.y = y; }
  CGFloat width() const { return bounds_.size.width; }
  void setWidth(CGFloat w) { bounds_.size.width = w; }
  CGFloat height() const { return bounds_.size.height; }
  void setHeight(CGFloat h) { bounds_.size.height = h; }

  virtual std::shared_ptr<UIFont> font() const { return nullptr; }
  virtual void drawInRect(CGRect rect) {}
  // The innermost box frame under the point, along the chain from this frame (plain frames
  // never answer for themselves); nullptr when none is.
  std::shared_ptr<class ULStyledBoxFrame> hitTest(CGPoint point);

 protected:
  std::weak_ptr<ULStyledElement> element_;
  std::shared_ptr<ULStyledFrame> nextFrame_;
  // Held here rather than in ULStyledBoxFrame so that the destructor can free both chains in
  // one loop; empty for frames that are not boxes.
  std::shared_ptr<ULStyledFrame> firstChildFrame_;
  CGRect bounds_ = CGRectZero;
};
using ULStyledFramePtr = std::shared_ptr<ULStyledFrame>;

class ULStyledBoxFrame : public ULStyledFrame, public ULStyleDelegate {
  NS_CLASS(ULStyledBoxFrame, ULStyledFrame)
 public:
  using ULStyledFrame::ULStyledFrame;

  std::shared_ptr<ULStyledBoxFrame> parentFrame() const { return parentFrame_.lock(); }
  void setParentFrame(const std::shared_ptr<ULStyledBoxFrame>& parent) { parentFrame_ = parent; }
  const std::shared_ptr<ULStyledFrame>& firstChildFrame() const { return firstChildFrame_; }
  void setFirstChildFrame(std::shared_ptr<ULStyledFrame> f) { firstChildFrame_ = std::move(f); }
  const ULStylePtr& style() const { return style_; }
  void setStyle(ULStylePtr style) { style_ = std::move(style); }

  std::shared_ptr<UIFont> font() const override;
  void drawInRect(CGRect rect) override;
  void drawSubframes();
  bool drawLayer(ULStyleContext& context, ULStyle& style) override;

 private:
  std::weak_ptr<ULStyledBoxFrame> parentFrame_;
  ULStylePtr style_;
};

class ULStyledInlineFrame : public ULStyledBoxFrame {
  NS_CLASS(ULStyledInlineFrame, ULStyledBoxFrame)
 public:
  using ULStyledBoxFrame::ULStyledBoxFrame;
  // The parent frame when it is itself an inline frame.
  std::shared_ptr<ULStyledInlineFrame> inlineParentFrame() const;
  std::shared_ptr<ULStyledInlineFrame> inlinePreviousFrame() const {
    return inlinePreviousFrame_.lock();
  }
  void setInlinePreviousFrame(const std::shared_ptr<ULStyledInlineFrame>& f) {
    inlinePreviousFrame_ = f;
  }
  std::shared_ptr<ULStyledInlineFrame> inlineNextFrame() const { return inlineNextFrame_.lock(); }
  void setInlineNextFrame(const std::shared_ptr<ULStyledInlineFrame>& f) { inlineNextFrame_ = f; }

 private:
  std::weak_ptr<ULStyledInlineFrame> inlinePreviousFrame_;
  std::weak_ptr<ULStyledInlineFrame> inlineNextFrame_;
};

class ULStyledTextFrame : public ULStyledFrame {
  NS_CLASS(ULStyledTextFrame, ULStyledFrame)
 public:
  // initWithText:element:node:
  ULStyledTextFrame(std::string text, const std::shared_ptr<ULStyledElement>& element,
                    const std::shared_ptr<ULStyledTextNode>& node)
      : ULStyledFrame(element), node_(node), text_(std::move(text)) {}
  std::shared_ptr<ULStyledTextNode> node() const { return node_.lock(); }
  const std::string& text() const { return text_; }
  std::shared_ptr<UIFont> font() const override { return font_; }
  void setFont(std::shared_ptr<UIFont> font) { font_ = std::move(font); }
  // The text in the current fill colour, clipped at the rectangle's edge.
  void drawInRect(CGRect rect) override;

 private:
  std::weak_ptr<ULStyledTextNode> node_;
  std::string text_;
  std::shared_ptr<UIFont> font_;
};

class ULStyledImageFrame : public ULStyledFrame, public ULStyleDelegate {
  NS_CLASS(ULStyledImageFrame, ULStyledFrame)
 public:
  // initWithElement:node:
  ULStyledImageFrame(const std::shared_ptr<ULStyledElement>& element,
                     const std::shared_ptr<ULStyledImageNode>& node)
      : ULStyledFrame(element), imageNode_(node) {}
  std::shared_ptr<ULStyledImageNode> imageNode() const { return imageNode_.lock(); }
  const ULStylePtr& style() const { return style_; }
  void setStyle(ULStylePtr style) { style_ = std::move(style); }

  // The node's image (its default image while it has none), fitted into the rectangle.
  void drawImage(CGRect rect);
  void drawInRect(CGRect rect) override;
  bool drawLayer(ULStyleContext& context, ULStyle& style) override;

 private:
  std::weak_ptr<ULStyledImageNode> imageNode_;
  ULStylePtr style_;
};
