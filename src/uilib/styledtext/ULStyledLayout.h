// Lays a styled-text node tree (ULStyledNode.h) out into frames (ULStyledFrame.h) for a width:
// text broken into lines word by word (character by character for a word wider than the
// whole width), inline elements wrapped in inline frames split and continued across lines,
// blocks stacked, boxes of the style sheet's classes given their margins, paddings and minimum
// heights, each line's runs set on one baseline and aligned, images placed inline, absolutely
// or floating left or right.  Images that still have to be loaded are collected for the
// styled text (ULStyledText.h) to fetch.
//
// A layout object serves one pass and is then dropped.  Main thread only.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "UIKit/UIFont.h"
#include "uilib/style/ULStyle.h"
#include "uilib/styledtext/ULStyledFrame.h"
#include "uilib/styledtext/ULStyledNode.h"

// Image nodes still without an image; not kept alive by the list.
using ULStyledImageList = std::vector<std::weak_ptr<ULStyledImageNode>>;

class ULStyledLayout {
 public:
  // initWithRootNode:
  explicit ULStyledLayout(std::shared_ptr<ULStyledNode> rootNode);
  // initWithX:width:height: for the nested layout of a positioned box.
  ULStyledLayout(CGFloat x, CGFloat width, CGFloat height);

  // Lays out the chain from the node, then ends the last line.
  void layout(const std::shared_ptr<ULStyledNode>& node);

  // The font text runs are measured in: the style sheet's font until one is set.
  const std::shared_ptr<UIFont>& font();
  void setFont(std::shared_ptr<UIFont> font);
  const std::shared_ptr<UIFont>& boldFont();
  const std::shared_ptr<UIFont>& italicFont();

  CGFloat width() const { return width_; }
  void setWidth(CGFloat width) { width_ = width; }
  CGFloat height() const { return height_; }
  void setHeight(CGFloat height) { height_ = height; }
  // 0 left, 1 centre, any other value right.
  long textAlignment() const { return textAlignment_; }
  void setTextAlignment(long alignment) { textAlignment_ = alignment; }
  const std::shared_ptr<ULStyledFrame>& rootFrame() const { return rootFrame_; }
  const std::shared_ptr<ULStyledImageList>& invalidImages() const { return invalidImages_; }
  void setInvalidImages(std::shared_ptr<ULStyledImageList> list) {
    invalidImages_ = std::move(list);
  }

 private:
  void layout(const std::shared_ptr<ULStyledNode>& node,
              const std::shared_ptr<ULStyledElement>& container);
  void layoutElement(const std::shared_ptr<ULStyledElement>& element);
  void layoutImage(const std::shared_ptr<ULStyledImageNode>& image,
                   const std::shared_ptr<ULStyledElement>& container);
  void layoutText(const std::shared_ptr<ULStyledTextNode>& node,
                  const std::shared_ptr<ULStyledElement>& container);
  void breakLine();
  void checkFloats();
  const ULStylePtr& linkStyle();
  const std::shared_ptr<ULStyledNode>& lastNode();

  void addFrame(const std::shared_ptr<ULStyledFrame>& frame);
  void pushFrame(const std::shared_ptr<ULStyledBoxFrame>& frame);
  void popFrame();
  void addContentFrame(const std::shared_ptr<ULStyledFrame>& frame, CGFloat width);
  void addContentFrame(const std::shared_ptr<ULStyledFrame>& frame, CGFloat width, CGFloat height);
  void addAbsoluteFrame(const std::shared_ptr<ULStyledFrame>& frame, CGFloat width, CGFloat height);
  std::shared_ptr<ULStyledInlineFrame> addInlineFrame(const ULStylePtr& style,
                                                      const std::shared_ptr<ULStyledElement>& e,
                                                      CGFloat width, CGFloat height);
  std::shared_ptr<ULStyledBoxFrame> addBlockFrame(const ULStylePtr& style,
                                                  const std::shared_ptr<ULStyledElement>& e,
                                                  CGFloat width, CGFloat height);
  std::shared_ptr<ULStyledInlineFrame> cloneInlineFrame(
      const std::shared_ptr<ULStyledInlineFrame>& frame);
  void addFrameForText(std::string_view text, const std::shared_ptr<ULStyledElement>& element,
                       const std::shared_ptr<ULStyledTextNode>& node, CGFloat width,
                       CGFloat height);
  void expandLineWidth(CGFloat width);
  void inflateLineHeight(CGFloat height);
  static void offsetFrame(ULStyledFrame& frame, CGFloat dy);
  static void offsetFrameX(ULStyledFrame& frame, CGFloat dx);

  CGFloat x_ = 0, minX_ = 0, width_ = 0, height_ = 0;
  CGFloat lineWidth_ = 0, lineHeight_ = 0;
  CGFloat floatLeftWidth_ = 0, floatRightWidth_ = 0, floatHeight_ = 0;
  std::shared_ptr<ULStyledFrame> rootFrame_;
  std::shared_ptr<ULStyledFrame> lineFirstFrame_;
  std::shared_ptr<ULStyledInlineFrame> inlineFrame_;
  std::shared_ptr<ULStyledBoxFrame> topFrame_;
  std::shared_ptr<ULStyledFrame> lastFrame_;
  std::shared_ptr<UIFont> font_, boldFont_, italicFont_;
  long textAlignment_ = 0;
  ULStylePtr linkStyle_;
  bool linkStyleLooked_ = false;
  std::shared_ptr<ULStyledNode> rootNode_;
  std::shared_ptr<ULStyledNode> lastNode_;
  bool lastNodeFound_ = false;
  std::shared_ptr<ULStyledImageList> invalidImages_;
};
