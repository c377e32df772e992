/*
 * Holds a tree of styled nodes with the font, width and alignment it is laid out with, and turns
 * it into a chain of frames on demand. A setter that changes one of the three drops the root
 * frame, and the next call to rootFrame(), height(), drawing or hit-testing lays the text out
 * again. Each layout hands over the image nodes still lacking a picture. loadImages fills those
 * from the URL cache or starts one request per node, and keeps each request paired with a weak
 * reference to its node until a request callback takes the pair out. Stopping the requests puts
 * their nodes back on the pending list, so a later delegate or layout can ask for them again.
 */
#include "uilib/styledtext/ULStyledText.h"

#include <cmath>

#include "Foundation/NSClass.h"
#include "UIKit/UIGraphics.h"
#include "uilib/network/ULURLCache.h"
#include "uilib/network/ULURLResponse.h"
#include "uilib/style/ULStyleDrawing.h"
#include "uilib/styledtext/ULStyledTextParser.h"

NS_CLASS_IMPLEMENTATION(ULStyledText) {}

ULStyledText::~ULStyledText() {
  // Cancels every running request and moves its node back onto the pending list.
  stopLoadingImages();
}

std::shared_ptr<ULStyledText> ULStyledText::textFromXHTML(const std::string& markup,
                                                          bool lineBreaks, bool urls) {
  auto parser = std::make_shared<ULStyledTextParser>();
  parser->setParseLineBreaks(lineBreaks);
  parser->setParseURLs(urls);
  parser->parseXHTML(markup);
  // Empty markup gives none: "<x></x>" only holds the wrapper tag, which makes no node.
  if (!parser->rootNode()) return nullptr;
  return std::make_shared<ULStyledText>(parser->rootNode());
}

std::shared_ptr<ULStyledText> ULStyledText::textWithURLs(const std::string& text, bool lineBreaks) {
  auto parser = std::make_shared<ULStyledTextParser>();
  parser->setParseLineBreaks(lineBreaks);
  // URL parsing is forced on here, whatever the parser's default is.
  parser->setParseURLs(true);
  parser->parseText(text);
  if (!parser->rootNode()) return nullptr;
  return std::make_shared<ULStyledText>(parser->rootNode());
}

std::string ULStyledText::description() const {
  // Every top-level node's text: the root alone would leave out all but the first run.
  std::string text;
  // Walks the top-level sibling chain; each node's outerText brings in its children.
  for (auto node = rootNode_.get(); node; node = node->nextSibling().get()) {
    text += node->outerText();
  }
  return text;
}

void ULStyledText::setFont(std::shared_ptr<UIFont> font) {
  // The fonts are compared by pointer, so setting the same font object again keeps the current
  // layout.
  if (font == font_) return;
  font_ = std::move(font);
  setNeedsLayout();
}

void ULStyledText::setTextAlignment(long alignment) {
  if (alignment == textAlignment_) return;
  textAlignment_ = alignment;
  setNeedsLayout();
}

void ULStyledText::setWidth(CGFloat width) {
  if (width == width_) return;
  width_ = width;
  setNeedsLayout();
}

// An empty rootFrame_ is the needs-layout flag that needsLayout() tests, so the next
// layoutIfNeeded runs layoutFrames.
void ULStyledText::setNeedsLayout() {
  rootFrame_.reset();
  height_ = 0;
}

void ULStyledText::layoutIfNeeded() {
  if (needsLayout()) layoutFrames();
}

// Always lays out, even when the frames are current; layoutIfNeeded is the guarded way in.
void ULStyledText::layoutFrames() {
  ULStyledLayout layout(rootNode_);
  layout.setWidth(width_);
  // Without a font of its own the text runs are measured in the style sheet's.
  if (font_) layout.setFont(font_);
  layout.setTextAlignment(textAlignment_);
  layout.layout(rootNode_);
  rootFrame_ = layout.rootFrame();
  // The height is rounded up to a whole point, e.g. 20.3 becomes 21.
  height_ = std::ceil(layout.height());
  invalidImages_ = layout.invalidImages();
  // loadImages first stops the running requests, which adds their nodes to the list the layout
  // just gave, so they are asked for again.
  loadImages();
}

const std::shared_ptr<ULStyledFrame>& ULStyledText::rootFrame() {
  layoutIfNeeded();
  return rootFrame_;
}

CGFloat ULStyledText::height() {
  layoutIfNeeded();
  return height_;
}

void ULStyledText::drawAtPoint(CGPoint point, bool) {
  CGContext* ctx = ULCurrentContext();
  // Lays the text out before the context check, so the frames exist even when there is nothing to
  // draw into.
  const auto& root = rootFrame();
  if (!ctx) return;
  ctx->saveGState();
  ctx->translateCTM(point.x, point.y);
  // Each top-level frame draws in its own bounds, offset by the translation to the given point.
  for (auto frame = root.get(); frame; frame = frame->nextFrame().get()) {
    frame->drawInRect(frame->bounds());
  }
  ctx->restoreGState();
}

std::shared_ptr<ULStyledBoxFrame> ULStyledText::hitTest(CGPoint point) {
  const auto& root = rootFrame();
  // The point is in the text's own coordinates. There is no result while the text has no root
  // frame, e.g. when it has no nodes.
  return root ? root->hitTest(point) : nullptr;
}

std::shared_ptr<ULStyledFrame> ULStyledText::getFrameForNode(
    const std::shared_ptr<ULStyledNode>& node) const {
  // Does not lay out. Before the first layout rootFrame_ is empty and the answer is nullptr.
  return getFrameForNode(node, rootFrame_);
}

std::shared_ptr<ULStyledFrame> ULStyledText::getFrameForNode(
    const std::shared_ptr<ULStyledNode>& node, const std::shared_ptr<ULStyledFrame>& in) {
  if (!node) return nullptr;
  // Depth first: a box's child frames are searched before the frames after it, and the first match
  // in that order wins.
  for (auto frame = in; frame; frame = frame->nextFrame()) {
    if (auto box = std::dynamic_pointer_cast<ULStyledBoxFrame>(frame)) {
      if (box->element() == node) return frame;
      if (auto found = getFrameForNode(node, box->firstChildFrame())) return found;
    } else if (auto text = std::dynamic_pointer_cast<ULStyledTextFrame>(frame)) {
      if (text->node() == node) return frame;
    } else if (auto image = std::dynamic_pointer_cast<ULStyledImageFrame>(frame)) {
      if (image->imageNode() == node) return frame;
    }
  }
  return nullptr;
}

void ULStyledText::addChild(std::shared_ptr<ULStyledNode> node) {
  // Null nodes are ignored. The node goes at the end of the top-level chain and the current frames
  // are kept.
  if (!node) return;
  if (!rootNode_) {
    rootNode_ = std::move(node);
  } else {
    ULStyledNode::findLastSibling(rootNode_)->setNextSibling(std::move(node));
  }
}

void ULStyledText::addText(std::string text) {
  addChild(std::make_shared<ULStyledTextNode>(std::move(text)));
}

void ULStyledText::insertChild(std::shared_ptr<ULStyledNode> node, size_t index) {
  if (!node) return;
  // With index 0 the new node's next sibling becomes the old root, and any siblings it had before
  // are let go.
  if (index == 0 || !rootNode_) {
    node->setNextSibling(std::move(rootNode_));
    rootNode_ = std::move(node);
    return;
  }
  auto before = rootNode_;
  // Example: chain A,B,C with index 2 stops at B and gives A,B,N,C. Index 10 stops at C and
  // appends N.
  for (size_t i = 1; i < index && before->nextSibling(); ++i) before = before->nextSibling();
  node->setNextSibling(before->nextSibling());
  before->setNextSibling(std::move(node));
}

std::shared_ptr<ULStyledElement> ULStyledText::getElementByClassName(std::string_view name) const {
  return ULStyledElement::elementByClassNameInChain(rootNode_, name);
}

// ---- pictures

void ULStyledText::setDelegate(const std::shared_ptr<ULStyledTextDelegate>& delegate) {
  // Same delegate: nothing to do. Clearing the delegate still runs loadImages, which cancels the
  // running requests and keeps their nodes pending.
  if (delegate == delegate_.lock()) return;
  delegate_ = delegate;
  loadImages();
}

void ULStyledText::loadImages() {
  // Stopping first keeps a node from being requested twice: its running request is cancelled and
  // the node rejoins the pending list taken below.
  stopLoadingImages();
  auto d = delegate();
  // With no delegate or no pending list, the list is kept for a later call.
  if (!d || !invalidImages_) return;
  auto images = std::move(invalidImages_);
  invalidImages_.reset();
  bool fromMemory = false;
  auto self = this->self<ULStyledText>();
  for (const auto& weakNode : *images) {
    auto node = weakNode.lock();
    // Nodes that are gone or have no URL are dropped from the pending list for good.
    if (!node || node->URL().empty()) continue;
    if (auto cached = ULURLCache::sharedCache()->imageForURL(node->URL(), false)) {
      // A memory-cache hit is set at once; a single redraw for all such hits comes after the loop.
      node->setImage(cached);
      fromMemory = true;
      continue;
    }
    auto request = ULURLRequest::requestWithURL(node->URL(), self);
    request->setResponse(std::make_shared<ULURLImageResponse>());
    // Recorded before send(), so that an answer given during send() is already found by
    // takeRequest.
    imageRequests_.emplace_back(request, node);
    // Answered at once (from the cache) or later, the request reports back to this text.
    request->send();
  }
  if (fromMemory) d->styledTextNeedsDisplay(*this);
}

void ULStyledText::stopLoadingImages() {
  // The running requests are moved out and the member emptied before any cancel, so a cancel
  // callback calling takeRequest does not erase from the vector this loop walks.
  auto running = std::move(imageRequests_);
  imageRequests_.clear();
  for (auto& [request, weakNode] : running) {
    // The pending list is created only when there is a node to put on it.
    if (!invalidImages_) invalidImages_ = std::make_shared<ULStyledImageList>();
    invalidImages_->push_back(weakNode);
    request->cancel();
  }
}

std::shared_ptr<ULStyledImageNode> ULStyledText::takeRequest(
    const std::shared_ptr<ULURLRequest>& request) {
  // Linear search; only the first matching pair is removed. The answer is nullptr when the request
  // is unknown or its node has been freed.
  for (auto it = imageRequests_.begin(); it != imageRequests_.end(); ++it) {
    if (it->first != request) continue;
    auto node = it->second.lock();
    imageRequests_.erase(it);
    return node;
  }
  return nullptr;
}

void ULStyledText::requestDidFinishLoad(const std::shared_ptr<ULURLRequest>& request) {
  auto node = takeRequest(request);
  auto response = std::dynamic_pointer_cast<ULURLImageResponse>(request->response());
  if (node && response && response->image()) node->setImage(response->image());
  // The delegate is asked to redraw even when no image arrived.
  if (auto d = delegate()) d->styledTextNeedsDisplay(*this);
}

void ULStyledText::requestDidFailLoadWithError(const std::shared_ptr<ULURLRequest>& request,
                                               const NSErrorPtr&) {
  // A failed request is only forgotten: its node keeps its default image and is not put back on
  // the pending list.
  takeRequest(request);
}

void ULStyledText::requestDidCancelLoad(const std::shared_ptr<ULURLRequest>& request) {
  takeRequest(request);
}
