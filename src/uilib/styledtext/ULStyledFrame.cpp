/*
 * Draws the frame tree built by the layout, hit-tests it and tears it down. A box or image frame
 * that has a style makes a style context with itself as delegate and lets the style draw. The
 * style calls drawLayer back, which draws the children or the image under the style's clip, colour
 * and shadow. If the context reports no content drawn, the frame draws its children or image
 * directly. A text frame draws its run clipped to its rectangle.
 */
#include "uilib/styledtext/ULStyledFrame.h"

#include <vector>

#include "Foundation/NSClass.h"
#include "UIKit/NSString+UIKit.h"
#include "UIKit/UIImage.h"
#include "uilib/style/UIImage+ULCategory.h"
#include "uilib/style/ULImageStyle.h"
#include "uilib/style/ULStyleContext.h"
#include "uilib/style/ULStyleDrawing.h"
#include "uilib/style/ULTextStyle.h"

NS_CLASS_IMPLEMENTATION(ULStyledFrame) {}
NS_CLASS_IMPLEMENTATION(ULStyledBoxFrame) {}
NS_CLASS_IMPLEMENTATION(ULStyledInlineFrame) {}
NS_CLASS_IMPLEMENTATION(ULStyledTextFrame) {}
NS_CLASS_IMPLEMENTATION(ULStyledImageFrame) {}

ULStyledFrame::~ULStyledFrame() {
  // The owned links are moved onto an explicit stack, so a long chain is freed in a loop rather
  // than through one nested destructor call per frame.
  std::vector<std::shared_ptr<ULStyledFrame>> pending;
  if (nextFrame_) pending.push_back(std::move(nextFrame_));
  if (firstChildFrame_) pending.push_back(std::move(firstChildFrame_));
  while (!pending.empty()) {
    auto frame = std::move(pending.back());
    pending.pop_back();
    // A frame still shared elsewhere keeps its links. A frame whose last owner is this loop has
    // its links moved out first, so its own destructor finds them empty.
    if (frame.use_count() != 1) continue;
    if (frame->nextFrame_) pending.push_back(std::move(frame->nextFrame_));
    if (frame->firstChildFrame_) pending.push_back(std::move(frame->firstChildFrame_));
  }
}

// Along the chain in a loop (a chain holds as many frames as the text has runs); down into a
// box only as deep as the boxes nest.
static std::shared_ptr<ULStyledBoxFrame> hitTestChain(ULStyledFrame* first, CGPoint point) {
  for (ULStyledFrame* frame = first; frame; frame = frame->nextFrame().get()) {
    auto* box = dynamic_cast<ULStyledBoxFrame*>(frame);
    // Text and image frames are skipped, so only box frames are ever returned. Every level is
    // tested in the same text coordinates.
    if (!box || !CGRectContainsPoint(box->bounds(), point)) continue;
    // A child box under the point wins over its parent, and the search goes depth-first into the
    // first matching box.
    if (auto inner = hitTestChain(box->firstChildFrame().get(), point)) return inner;
    return box->self<ULStyledBoxFrame>();
  }
  return nullptr;
}

std::shared_ptr<ULStyledBoxFrame> ULStyledFrame::hitTest(CGPoint point) {
  return hitTestChain(this, point);
}

// ---- boxes

std::shared_ptr<UIFont> ULStyledBoxFrame::font() const {
  return firstChildFrame_ ? firstChildFrame_->font() : nullptr;
}

void ULStyledBoxFrame::drawInRect(CGRect rect) {
  // A box with empty bounds skips its style and draws only its children.
  if (style_ && !CGRectIsEmpty(bounds_)) {
    auto context = std::make_shared<ULStyleContext>();
    context->setDelegate(self<ULStyledBoxFrame>());
    context->setFrame(rect);
    context->setContentFrame(rect);
    style_->draw(*context);
    // Returning here when the style drew the content keeps the children from being drawn a second
    // time.
    if (context->didDrawContent()) return;
  }
  drawSubframes();
}

void ULStyledBoxFrame::drawSubframes() {
  for (auto frame = firstChildFrame_.get(); frame; frame = frame->nextFrame().get()) {
    frame->drawInRect(frame->bounds());
  }
}

bool ULStyledBoxFrame::drawLayer(ULStyleContext& context, ULStyle& style) {
  auto* textStyle = dynamic_cast<ULTextStyle*>(&style);
  if (!textStyle) {
    drawSubframes();
    return true;
  }
  // The text style's font, fill colour and shadow apply to the children only; the graphics state
  // and the context's font are restored afterwards.
  auto previousFont = context.font();
  context.setFont(textStyle->font());
  CGContext* ctx = ULCurrentContext();
  if (ctx) ctx->saveGState();
  if (ctx && textStyle->color()) ctx->setFillColorWithColor(textStyle->color()->CGColor());
  if (ctx && textStyle->shadowColor()) {
    CGSize offset = textStyle->shadowOffset();
    // The shadow offset's height is passed negated, with no blur.
    ctx->setShadowWithColor(CGSizeMake(offset.width, -offset.height), 0,
                            textStyle->shadowColor()->CGColor());
  }
  drawSubframes();
  if (ctx) ctx->restoreGState();
  context.setFont(previousFont);
  return true;
}

std::shared_ptr<ULStyledInlineFrame> ULStyledInlineFrame::inlineParentFrame() const {
  return std::dynamic_pointer_cast<ULStyledInlineFrame>(parentFrame());
}

// ---- text and images

void ULStyledTextFrame::drawInRect(CGRect rect) {
  ::drawInRect(text_, rect, font_, UILineBreakModeClip);
}

void ULStyledImageFrame::drawImage(CGRect rect) {
  auto node = imageNode();
  if (!node) return;
  // The default image stands in while the node has no image.
  auto picture = node->image() ? node->image() : node->defaultImage();
  CGContext* ctx = ULCurrentContext();
  if (!picture || !ctx) return;
  ctx->saveGState();
  // The clip is undone by restoreGState, so it does not reach later drawing.
  ctx->clipToRect(rect);
  drawInRectContentMode(*picture, rect, UIViewContentMode::ScaleAspectFit);
  ctx->restoreGState();
}

void ULStyledImageFrame::drawInRect(CGRect rect) {
  if (style_) {
    auto context = std::make_shared<ULStyleContext>();
    context->setDelegate(self<ULStyledImageFrame>());
    context->setFrame(rect);
    context->setContentFrame(rect);
    style_->draw(*context);
    if (context->didDrawContent()) return;
  }
  drawImage(rect);
}

bool ULStyledImageFrame::drawLayer(ULStyleContext& context, ULStyle& style) {
  auto node = imageNode();
  auto picture = node ? (node->image() ? node->image() : node->defaultImage()) : nullptr;
  CGContext* ctx = ULCurrentContext();
  if (!ctx) return true;
  ctx->saveGState();
  // The picture is clipped to the style's shape at the frame and then placed in the content frame,
  // which the style may have inset.
  context.shape()->addToPath(context.frame());
  ctx->clip();
  auto mode = UIViewContentMode::ScaleAspectFit;
  // Only an exact ULImageStyle supplies its content mode; any other style, subclasses included,
  // keeps aspect-fit.
  if (style.isMemberOfClass(ULImageStyle::classObject())) {
    mode = static_cast<ULImageStyle&>(style).contentMode();
  }
  if (picture) drawInRectContentMode(*picture, context.contentFrame(), mode);
  ctx->restoreGState();
  return true;
}
