/*
 * Implements the styled-text node tree: linking siblings and children, appending and replacing
 * children, finding elements by class name, building text and markup, and giving image nodes their
 * images from the shared URL cache. Children hang from firstChild_ and then from each nextSibling_
 * as owning links, while parentNode_ and lastChild_ are weak back links, so every edit here
 * rewrites both kinds together. Destruction and serialisation walk the chains in loops, not by
 * recursion.
 */
#include "uilib/styledtext/ULStyledNode.h"

#include <vector>

#include "Foundation/NSClass.h"
#include "uilib/network/ULURLCache.h"

NS_CLASS_IMPLEMENTATION(ULStyledNode) {}
NS_CLASS_IMPLEMENTATION(ULStyledTextNode) {}
NS_CLASS_IMPLEMENTATION(ULStyledElement) {}
NS_CLASS_IMPLEMENTATION(ULStyledInline) {}
NS_CLASS_IMPLEMENTATION(ULStyledBoldNode) {}
NS_CLASS_IMPLEMENTATION(ULStyledItalicNode) {}
NS_CLASS_IMPLEMENTATION(ULStyledLinkNode) {}
NS_CLASS_IMPLEMENTATION(ULStyledInlineBlock) {}
NS_CLASS_IMPLEMENTATION(ULStyledButtonNode) {}
NS_CLASS_IMPLEMENTATION(ULStyledBlock) {}
NS_CLASS_IMPLEMENTATION(ULStyledLineBreakNode) {}
NS_CLASS_IMPLEMENTATION(ULStyledImageNode) {}

ULStyledNode::ULStyledNode(std::shared_ptr<ULStyledNode> next) : nextSibling_(std::move(next)) {}

ULStyledNode::~ULStyledNode() {
  // Nodes that only this one keeps alive are emptied before they go, so that no destructor
  // recurses into the next.
  std::vector<std::shared_ptr<ULStyledNode>> pending;
  if (nextSibling_) pending.push_back(std::move(nextSibling_));
  if (firstChild_) pending.push_back(std::move(firstChild_));
  while (!pending.empty()) {
    auto node = std::move(pending.back());
    pending.pop_back();
    // A node that something else still owns is skipped with its links intact. A node owned only
    // here has its links moved out, so it is freed at the end of this pass with nothing left to
    // destroy. For A -> B -> C, A's destructor queues B, then B hands C to the queue before B
    // goes, so the stack never grows beyond one destructor.
    if (node.use_count() != 1) continue;
    if (node->nextSibling_) pending.push_back(std::move(node->nextSibling_));
    if (node->firstChild_) pending.push_back(std::move(node->firstChild_));
  }
}

void ULStyledNode::setNextSibling(std::shared_ptr<ULStyledNode> next) {
  if (next == nextSibling_) return;
  nextSibling_ = std::move(next);
  // Only the new sibling itself gets the parent; siblings already chained after it keep whatever
  // parent they had.
  if (nextSibling_) nextSibling_->parentNode_ = parentNode_;
}

std::string ULStyledNode::outerHTML() const {
  std::string html;
  for (const ULStyledNode* node = this; node; node = node->nextSibling_.get()) {
    html += node->ownHTML();
  }
  return html;
}

std::shared_ptr<ULStyledNode> ULStyledNode::ancestorOrSelfWithClass(const NSClass& cls) {
  for (std::shared_ptr<ULStyledNode> node = self<ULStyledNode>(); node; node = node->parentNode()) {
    if (node->isKindOfClass(cls)) return node;
  }
  return nullptr;
}

std::shared_ptr<ULStyledNode> ULStyledNode::findLastSibling(std::shared_ptr<ULStyledNode> node) {
  while (node && node->nextSibling_) node = node->nextSibling_;
  return node;
}

// ---- elements

void ULStyledElement::addChild(std::shared_ptr<ULStyledNode> child) {
  if (!child) return;
  auto last = findLastSibling(child);
  auto self = this->self<ULStyledElement>();
  // Every node of the appended chain gets this element as parent, not just its head.
  for (auto node = child.get(); node; node = node->nextSibling_.get()) node->parentNode_ = self;
  if (!firstChild_) {
    firstChild_ = std::move(child);
  } else if (auto tail = lastChild()) {
    tail->nextSibling_ = std::move(child);
  } else {
    findLastSibling(firstChild_)->nextSibling_ = std::move(child);
  }
  // `last` was found before `child` was moved from, so it is still the end of the appended chain.
  lastChild_ = last;
}

void ULStyledElement::addText(std::string text) {
  addChild(std::make_shared<ULStyledTextNode>(std::move(text)));
}

void ULStyledElement::replaceChild(const std::shared_ptr<ULStyledNode>& old,
                                   std::shared_ptr<ULStyledNode> replacement) {
  if (!old) return;
  // Checked before any link changes, since afterwards `old` is no longer in the chain.
  bool wasLast = lastChild() == old;
  if (old == firstChild_) {
    auto after = std::move(old->nextSibling_);
    old->parentNode_.reset();
    if (replacement) {
      replacement->nextSibling_ = std::move(after);
      replacement->parentNode_ = self<ULStyledElement>();
      if (wasLast) lastChild_ = replacement;
      firstChild_ = std::move(replacement);
    } else {
      // Taking the first child out leaves the rest of the children in place.
      firstChild_ = std::move(after);
      // The removed child was the only one, so the element is left with no children.
      if (wasLast) lastChild_.reset();
    }
    return;
  }
  std::shared_ptr<ULStyledNode> before = firstChild_;
  while (before && before->nextSibling_ != old) before = before->nextSibling_;
  // `old` is not a child of this element, so nothing changes.
  if (!before) return;
  auto after = std::move(old->nextSibling_);
  old->parentNode_.reset();
  if (replacement) {
    replacement->nextSibling_ = std::move(after);
    replacement->parentNode_ = self<ULStyledElement>();
    before->nextSibling_ = replacement;
    if (wasLast) lastChild_ = replacement;
  } else {
    before->nextSibling_ = std::move(after);
    // Removing the last child makes the node before it the new last child.
    if (wasLast) lastChild_ = before;
  }
}

std::shared_ptr<ULStyledElement> ULStyledElement::elementByClassNameInChain(
    const std::shared_ptr<ULStyledNode>& first, std::string_view name) {
  // Each element is checked by its own class name before its descendants, and only then the
  // following siblings, so the first match in document order wins.
  for (auto node = first; node; node = node->nextSibling()) {
    auto element = std::dynamic_pointer_cast<ULStyledElement>(node);
    if (!element) continue;
    if (element->className() == name) return element;
    if (auto found = element->getElementByClassName(name)) return found;
  }
  return nullptr;
}

std::shared_ptr<ULStyledElement> ULStyledElement::getElementByClassName(
    std::string_view name) const {
  return elementByClassNameInChain(firstChild_, name);
}

std::string ULStyledElement::childDescription() const {
  return firstChild_ ? firstChild_->description() : std::string();
}

std::string ULStyledElement::description() const {
  return childDescription();
}

std::string ULStyledElement::outerText() const {
  std::string text;
  for (auto node = firstChild_.get(); node; node = node->nextSibling_.get()) {
    text += node->outerText();
  }
  return text;
}

std::string ULStyledElement::ownHTML() const {
  if (!firstChild_) return "<div/>";
  return "<div>" + firstChild_->outerHTML() + "</div>";
}

// ---- images

std::shared_ptr<ULStyledImageNode> ULStyledImageNode::make(std::string url) {
  auto node = std::make_shared<ULStyledImageNode>();
  node->setURL(std::move(url));
  return node;
}

void ULStyledImageNode::setURL(std::string url) {
  // Setting the same non-empty URL again keeps the current image, including one set through
  // setImage. An empty URL always clears the image.
  if (!URL_.empty() && url == URL_) return;
  URL_ = std::move(url);
  image_ = URL_.empty() ? nullptr : ULURLCache::sharedCache()->imageForURL(URL_, false);
}
