// A styled text: a node tree (ULStyledNode.h) with a font, a width and an alignment, laid out
// into frames (ULStyledLayout.h) when first asked for its frames or height and again after any
// of the three changes; drawn at a point; hit-tested for the link or box under a point; able
// to fetch the pictures it names through the URL request queue.
//
// Pictures: a layout collects the image nodes still without an image; once the text has a
// delegate they are taken from the memory cache or requested, and the delegate is asked to
// redraw as they arrive.  A picture that fails leaves the node's default image.  A loaded
// picture is only drawn: the text keeps its laid-out size until the next layout.
//
// Main thread only.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/NSObject.h"
#include "UIKit/UIFont.h"
#include "uilib/network/ULURLRequest.h"
#include "uilib/network/ULURLRequestDelegate.h"
#include "uilib/styledtext/ULStyledFrame.h"
#include "uilib/styledtext/ULStyledLayout.h"
#include "uilib/styledtext/ULStyledNode.h"

class ULStyledText;

class ULStyledTextDelegate {
 public:
  virtual ~ULStyledTextDelegate() = default;
  virtual void styledTextNeedsDisplay(ULStyledText& text) {}
};

class ULStyledText : public NSObject, public ULURLRequestDelegate {
  NS_CLASS(ULStyledText, NSObject)
 public:
  // initWithNode:
  explicit ULStyledText(std::shared_ptr<ULStyledNode> rootNode = nullptr)
      : rootNode_(std::move(rootNode)) {}
  ~ULStyledText() override;

  // textFromXHTML:lineBreaks:URLs: markup; nullptr when it holds no node.
  static std::shared_ptr<ULStyledText> textFromXHTML(const std::string& markup,
                                                     bool lineBreaks = false, bool urls = true);
  // textWithURLs:lineBreaks: plain text with its web addresses as links.
  static std::shared_ptr<ULStyledText> textWithURLs(const std::string& text,
                                                    bool lineBreaks = false);

  // The plain text of the whole tree.
  std::string description() const override;

  const std::shared_ptr<ULStyledNode>& rootNode() const { return rootNode_; }
  const std::shared_ptr<UIFont>& font() const { return font_; }
  void setFont(std::shared_ptr<UIFont> font);
  long textAlignment() const { return textAlignment_; }
  void setTextAlignment(long alignment);
  CGFloat width() const { return width_; }
  void setWidth(CGFloat width);

  void setNeedsLayout();
  bool needsLayout() const { return !rootFrame_; }
  void layoutIfNeeded();
  void layoutFrames();
  const std::shared_ptr<ULStyledFrame>& rootFrame();
  CGFloat height();

  void drawAtPoint(CGPoint point, bool highlighted = false);
  std::shared_ptr<ULStyledBoxFrame> hitTest(CGPoint point);
  // The first frame of the node in the frames laid out so far (none are laid out for it).
  std::shared_ptr<ULStyledFrame> getFrameForNode(const std::shared_ptr<ULStyledNode>& node) const;
  static std::shared_ptr<ULStyledFrame> getFrameForNode(const std::shared_ptr<ULStyledNode>& node,
                                                        const std::shared_ptr<ULStyledFrame>& in);

  // Tree changes; none of them lays the text out again.
  void addChild(std::shared_ptr<ULStyledNode> node);
  void addText(std::string text);
  // Index 0 (or an empty text) puts the node first; index k ≥ 1 puts it at index k, at the end
  // when k reaches the end.
  void insertChild(std::shared_ptr<ULStyledNode> node, size_t index);
  std::shared_ptr<ULStyledElement> getElementByClassName(std::string_view name) const;

  std::shared_ptr<ULStyledTextDelegate> delegate() const { return delegate_.lock(); }
  // A new delegate starts the pictures' loading.
  void setDelegate(const std::shared_ptr<ULStyledTextDelegate>& delegate);
  const std::shared_ptr<ULStyledImageList>& invalidImages() const { return invalidImages_; }

  // ULURLRequestDelegate
  void requestDidFinishLoad(const std::shared_ptr<ULURLRequest>& request) override;
  void requestDidFailLoadWithError(const std::shared_ptr<ULURLRequest>& request,
                                   const NSErrorPtr& error) override;
  void requestDidCancelLoad(const std::shared_ptr<ULURLRequest>& request) override;

 private:
  void loadImages();
  void stopLoadingImages();
  // Takes the request out of the running ones and answers its node.
  std::shared_ptr<ULStyledImageNode> takeRequest(const std::shared_ptr<ULURLRequest>& request);

  std::shared_ptr<ULStyledNode> rootNode_;
  std::shared_ptr<ULStyledFrame> rootFrame_;
  std::shared_ptr<UIFont> font_;
  long textAlignment_ = 0;
  CGFloat width_ = 0;
  CGFloat height_ = 0;
  std::shared_ptr<ULStyledImageList> invalidImages_;
  std::vector<std::pair<std::shared_ptr<ULURLRequest>, std::weak_ptr<ULStyledImageNode>>>
      imageRequests_;
  std::weak_ptr<ULStyledTextDelegate> delegate_;
};
