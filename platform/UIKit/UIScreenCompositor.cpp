#include "UIKit/UIScreenCompositor.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "QuartzCore/CALayer.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIScreenCompositor+Composition.h"
#include "UIKit/UIStatusBar.h"
#include "UIKit/UIWindow.h"

using uicompositor::Composition;

void UIMovePixels(const UIScreenPixels& pixels, const UIPixelMove& move) {
  const UIPixelBox& to = move.to;
  auto row = [&](int y) { return pixels.data + long(y) * pixels.stride + long(to.x) * 4; };
  const size_t bytes = size_t(to.width) * 4;
  // Rows are taken before they are written over: from the bottom up when moving down.
  if (move.dy > 0) {
    for (int j = to.height - 1; j >= 0; --j)
      std::memmove(row(to.y + j), row(to.y + j - move.dy) - move.dx * 4, bytes);
  } else {
    for (int j = 0; j < to.height; ++j)
      std::memmove(row(to.y + j), row(to.y + j - move.dy) - move.dx * 4, bytes);
  }
}

CGFloat UIScreenPixelsAPoint(int width, int height) {
  auto screen = UIScreen::mainScreen();
  const CGSize points = screen->bounds().size;
  auto fits = [&](CGFloat k) {
    return width > 0 && height > 0 && width == int(std::ceil(points.width * k)) &&
           height == int(std::ceil(points.height * k));
  };
  if (fits(screen->scale())) return screen->scale();
  for (CGFloat k = 1; k < screen->scale(); ++k)
    if (fits(k)) return k;
  return 0;
}

void uicompositor::composeWindows(const std::shared_ptr<UIWindow>& lowest, const CGContextRef& ctx,
                                  const CALayer::RenderFilter& draws, bool overBlack, bool withBar,
                                  bool layOut) {
  if (overBlack) {
    ctx->setGrayFillColor(0, 1);
    ctx->fillRect(UIScreen::mainScreen()->bounds());
  }
  // The status bar lies over the windows below its level and under those at or above it.
  bool statusBarDrawn = !withBar || lowest->windowLevel() >= UIWindowLevelStatusBar;
  for (const auto& window : stackFrom(lowest)) {
    if (!statusBarDrawn && window->windowLevel() >= UIWindowLevelStatusBar) {
      UIStatusBar::drawInContext(ctx);
      statusBarDrawn = true;
    }
    if (layOut) window->layoutIfNeeded();
    window->layer()->renderInContext(ctx, draws);
  }
  if (!statusBarDrawn) UIStatusBar::drawInContext(ctx);
}

void UIComposeWindows(const std::shared_ptr<UIWindow>& lowest, const CGContextRef& ctx,
                      const CALayer::RenderFilter& draws) {
  uicompositor::composeWindows(lowest, ctx, draws, true, true);
}

struct UIScreenCompositor::State : uicompositor::Kept {};

UIScreenCompositor::UIScreenCompositor() : state_(std::make_unique<State>()) {}

UIScreenCompositor::~UIScreenCompositor() = default;

void UIScreenCompositor::invalidate() {
  state_->valid = false;
}

const std::optional<UIPixelMove>& UIScreenCompositor::lastMove() const {
  return state_->move;
}

const std::vector<UIPixelBox>& UIScreenCompositor::lastPainted() const {
  return state_->painted;
}

std::vector<UIPixelBox> UIScreenCompositor::compose(const UIScreenPixels& pixels) {
  const CGFloat scale = UIScreenPixelsAPoint(pixels.width, pixels.height);
  if (!pixels.data || scale <= 0) return {};
  // Pixels of another density hold nothing this compositor kept.
  if (scale != state_->scale) state_->valid = false;
  state_->scale = scale;
  state_->move.reset();
  state_->painted.clear();
  // The layers' own pictures are drawn at the pixels' density, not drawn finer and shrunk.
  CALayer::DrawingScaleLimit drawnAt(scale);
  return Composition(*state_, pixels, scale).compose();
}

namespace uicompositor {

Composition::Composition(Kept& kept, const UIScreenPixels& pixels, CGFloat scale)
    : kept_(kept),
      pixels_(pixels),
      scale_(scale),
      width_(pixels.width),
      height_(pixels.height),
      bounds_(UIScreen::mainScreen()->bounds()),
      whole_(CGRectMake(0, 0, pixels.width, pixels.height)),
      points_(CGAffineTransformMakeScale(scale, scale)) {}

std::vector<UIPixelBox> Composition::compose() {
  walk();
  findChanges();
  keepFrame();
  holdList();
  moveKeptPixels();
  kept_.painted = boxesOf(damage_);
  std::vector<UIPixelBox> boxes = changedBoxes();
  if (kept_.painted.empty()) {
    if (fresh_) kept_.held.reset();
    return boxes;
  }
  paint();
  if (unknown_ || failed_) {
    // Not all drawn as it should be: the next frame repaints from scratch.
    kept_.valid = false;
    kept_.held.reset();
  }
  if (failed_) {
    kept_.move.reset();
    kept_.painted.clear();
    return {};
  }
  return boxes;
}

// Due layouts and drawing passes, then where each drawn layer lands and how it looks.
void Composition::walk() {
  lowest_ = lowestShown();
  now_ = std::move(kept_.spare);
  now_.reset();
  if (lowest_) bar_ = walkWindows(lowest_, now_, scale_, kept_.levels, whole_);
  now_.index();
}

// The frame becomes the last; the frame before the last lends its memory to the next.
void Composition::keepFrame() {
  kept_.spare = std::move(kept_.last);
  kept_.last = std::move(now_);
  kept_.lastBar = std::move(bar_.look);
  kept_.lastBarIndex = bar_.index;
  wasValid_ = kept_.valid;
  kept_.valid = true;
}

// A list that scrolled has the pixels of its box moved.
void Composition::moveKeptPixels() {
  if (!scroll_ || CGRectIsEmpty(scroll_->kept)) return;
  kept_.move = UIPixelMove{pixelBox(cairoBox(scroll_->kept)), scroll_->dx, scroll_->dy};
  UIMovePixels(pixels_, *kept_.move);
}

// What changed: what is painted and what moved.
std::vector<UIPixelBox> Composition::changedBoxes() const {
  if (!kept_.move) return kept_.painted;
  CGPixelRegion changed = damage_;
  changed.unite(cairoBox(scroll_->kept));
  return boxesOf(changed);
}

}  // namespace uicompositor
