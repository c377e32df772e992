// The node tree of a styled text: text runs, inline and block elements, links, buttons and
// images.  The markup parser (ULStyledTextParser.h) builds it, the layout (ULStyledLayout.h)
// turns it into frames.
//
// Ownership: a node owns its next sibling and, as an element, its first child; the back links
// (parentNode, lastChild) are weak.  Chains of any length are freed without recursion, so a text
// of 100,000 runs frees as safely as one of three.  outerText and outerHTML walk the sibling
// chain in a loop for the same reason.
//
// Every element kind serialises as a div in outerHTML: the tree's shape is what it shows, not
// the tags it came from.  Main thread only.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "CoreGraphics/CGGeometry.h"
#include "Foundation/NSObject.h"

class ULStyledElement;
class UIImage;

class ULStyledNode : public NSObject {
  NS_CLASS(ULStyledNode, NSObject)
 public:
  ULStyledNode() = default;
  // initWithNextSibling:
  explicit ULStyledNode(std::shared_ptr<ULStyledNode> next);
  ~ULStyledNode() override;

  const std::shared_ptr<ULStyledNode>& nextSibling() const { return nextSibling_; }
  // A new sibling joins the receiver's parent.
  void setNextSibling(std::shared_ptr<ULStyledNode> next);
  std::shared_ptr<ULStyledElement> parentNode() const { return parentNode_.lock(); }
  void setParentNode(const std::shared_ptr<ULStyledElement>& parent) { parentNode_ = parent; }

  // This node's own text (its children's for an element), without its siblings.
  virtual std::string outerText() const { return {}; }
  // This node and its following siblings as markup.
  std::string outerHTML() const;
  // The receiver when it is of the class (or below it), else the nearest such ancestor.
  std::shared_ptr<ULStyledNode> ancestorOrSelfWithClass(const NSClass& cls);
  virtual void performDefaultAction() {}
  // The last node of the sibling chain that starts at `node`; nullptr for nullptr.
  static std::shared_ptr<ULStyledNode> findLastSibling(std::shared_ptr<ULStyledNode> node);

  // This node alone as markup (outerHTML is this over the chain).
  virtual std::string ownHTML() const { return {}; }

 protected:
  friend class ULStyledElement;
  std::shared_ptr<ULStyledNode> nextSibling_;
  // Held here rather than in ULStyledElement so that the destructor can free children and
  // siblings in one loop; empty for nodes that are not elements.
  std::shared_ptr<ULStyledNode> firstChild_;
  std::weak_ptr<ULStyledElement> parentNode_;
};
using ULStyledNodePtr = std::shared_ptr<ULStyledNode>;

class ULStyledTextNode : public ULStyledNode {
  NS_CLASS(ULStyledTextNode, ULStyledNode)
 public:
  ULStyledTextNode() = default;
  explicit ULStyledTextNode(std::string text, std::shared_ptr<ULStyledNode> next = nullptr)
      : ULStyledNode(std::move(next)), text_(std::move(text)) {}
  const std::string& text() const { return text_; }
  void setText(std::string text) { text_ = std::move(text); }
  std::string description() const override { return text_; }
  std::string outerText() const override { return text_; }
  std::string ownHTML() const override { return text_; }

 private:
  std::string text_;
};

class ULStyledElement : public ULStyledNode {
  NS_CLASS(ULStyledElement, ULStyledNode)
 public:
  ULStyledElement() = default;
  // initWithText:next: creation only: the text child is added by make().
  template <class T>
  static std::shared_ptr<T> make(std::string_view text = {},
                                 std::shared_ptr<ULStyledNode> next = nullptr) {
    auto element = std::make_shared<T>();
    element->setNextSibling(std::move(next));
    if (!text.empty()) element->addText(std::string(text));
    return element;
  }

  const std::shared_ptr<ULStyledNode>& firstChild() const { return firstChild_; }
  std::shared_ptr<ULStyledNode> lastChild() const { return lastChild_.lock(); }
  const std::string& className() const { return className_; }
  void setClassName(std::string name) { className_ = std::move(name); }

  // Appends the node and the rest of its sibling chain.
  void addChild(std::shared_ptr<ULStyledNode> child);
  void addText(std::string text);
  // replaceChild:withChild: `replacement` may be nullptr (the child is only taken out).
  void replaceChild(const std::shared_ptr<ULStyledNode>& old,
                    std::shared_ptr<ULStyledNode> replacement);
  std::shared_ptr<ULStyledElement> getElementByClassName(std::string_view name) const;
  // Depth first over the chain from `first`: the first element of that class name.
  static std::shared_ptr<ULStyledElement> elementByClassNameInChain(
      const std::shared_ptr<ULStyledNode>& first, std::string_view name);

  std::string description() const override;
  std::string outerText() const override;
  std::string ownHTML() const override;

 protected:
  // The description of the first child ("" without one).
  std::string childDescription() const;

 private:
  std::weak_ptr<ULStyledNode> lastChild_;
  std::string className_;
};

class ULStyledInline : public ULStyledElement {
  NS_CLASS(ULStyledInline, ULStyledElement)
};

class ULStyledBoldNode : public ULStyledInline {
  NS_CLASS(ULStyledBoldNode, ULStyledInline)
 public:
  std::string description() const override { return "*" + childDescription() + "*"; }
};

class ULStyledItalicNode : public ULStyledInline {
  NS_CLASS(ULStyledItalicNode, ULStyledInline)
 public:
  std::string description() const override { return "/" + childDescription() + "/"; }
};

class ULStyledLinkNode : public ULStyledInline {
  NS_CLASS(ULStyledLinkNode, ULStyledInline)
 public:
  static std::shared_ptr<ULStyledLinkNode> make(std::string url, std::string_view text = {},
                                                std::shared_ptr<ULStyledNode> next = nullptr) {
    auto link = ULStyledElement::make<ULStyledLinkNode>(text, std::move(next));
    link->setURL(std::move(url));
    return link;
  }
  const std::string& URL() const { return URL_; }
  void setURL(std::string url) { URL_ = std::move(url); }
  bool highlighted() const { return highlighted_; }
  void setHighlighted(bool h) { highlighted_ = h; }
  std::string description() const override { return "<" + childDescription() + ">"; }

 private:
  std::string URL_;
  bool highlighted_ = false;
};

class ULStyledInlineBlock : public ULStyledElement {
  NS_CLASS(ULStyledInlineBlock, ULStyledElement)
};

class ULStyledButtonNode : public ULStyledInlineBlock {
  NS_CLASS(ULStyledButtonNode, ULStyledInlineBlock)
 public:
  static std::shared_ptr<ULStyledButtonNode> make(std::string url, std::string_view text = {},
                                                  std::shared_ptr<ULStyledNode> next = nullptr) {
    auto button = ULStyledElement::make<ULStyledButtonNode>(text, std::move(next));
    button->setURL(std::move(url));
    return button;
  }
  const std::string& URL() const { return URL_; }
  void setURL(std::string url) { URL_ = std::move(url); }
  bool highlighted() const { return highlighted_; }
  void setHighlighted(bool h) { highlighted_ = h; }
  std::string description() const override { return "<" + childDescription() + ">"; }

 private:
  std::string URL_;
  bool highlighted_ = false;
};

class ULStyledBlock : public ULStyledElement {
  NS_CLASS(ULStyledBlock, ULStyledElement)
};

class ULStyledLineBreakNode : public ULStyledBlock {
  NS_CLASS(ULStyledLineBreakNode, ULStyledBlock)
};

class ULStyledImageNode : public ULStyledElement {
  NS_CLASS(ULStyledImageNode, ULStyledElement)
 public:
  ULStyledImageNode() = default;
  // initWithURL:
  static std::shared_ptr<ULStyledImageNode> make(std::string url);

  const std::string& URL() const { return URL_; }
  // A new URL takes the image the shared URL cache holds in memory for it (or none); the URL
  // already set keeps the image it has.
  void setURL(std::string url);
  const std::shared_ptr<UIImage>& image() const { return image_; }
  void setImage(std::shared_ptr<UIImage> image) { image_ = std::move(image); }
  const std::shared_ptr<UIImage>& defaultImage() const { return defaultImage_; }
  void setDefaultImage(std::shared_ptr<UIImage> image) { defaultImage_ = std::move(image); }
  // 0: the image's own size applies.
  CGFloat width() const { return width_; }
  void setWidth(CGFloat w) { width_ = w; }
  CGFloat height() const { return height_; }
  void setHeight(CGFloat h) { height_ = h; }

  std::string description() const override { return "(" + URL_ + ")"; }
  std::string ownHTML() const override { return "<img src=\"" + URL_ + "\"/>"; }

 private:
  std::string URL_;
  std::shared_ptr<UIImage> image_;
  std::shared_ptr<UIImage> defaultImage_;
  CGFloat width_ = 0;
  CGFloat height_ = 0;
};
