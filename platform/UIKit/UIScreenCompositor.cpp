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
  auto rowAt = [&](int y) { return pixels.data + long(y) * pixels.stride + long(to.x) * 4; };
  const size_t bytes = size_t(to.width) * 4;
  // Rows are taken before they are written over: from the bottom up when moving down.
  if (move.dy > 0) {
    for (int row = to.height - 1; row >= 0; --row)
      std::memmove(rowAt(to.y + row), rowAt(to.y + row - move.dy) - move.dx * 4, bytes);
  } else {
    for (int row = 0; row < to.height; ++row)
      std::memmove(rowAt(to.y + row), rowAt(to.y + row - move.dy) - move.dx * 4, bytes);
  }
}

CGFloat UIScreenPixelsAPoint(int width, int height) {
  auto screen = UIScreen::mainScreen();
  const CGSize points = screen->bounds().size;
  auto fits = [&](CGFloat density) {
    return width > 0 && height > 0 && width == int(std::ceil(points.width * density)) &&
           height == int(std::ceil(points.height * density));
  };
  if (fits(screen->scale())) return screen->scale();
  for (CGFloat density = 1; density < screen->scale(); ++density)
    if (fits(density)) return density;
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
  return state_->changed.move;
}

const std::vector<UIPixelBox>& UIScreenCompositor::lastPainted() const {
  return state_->changed.painted;
}

std::vector<UIPixelBox> UIScreenCompositor::compose(const UIScreenPixels& pixels) {
  const CGFloat scale = UIScreenPixelsAPoint(pixels.width, pixels.height);
  if (!pixels.data || scale <= 0) return {};
  // Pixels of another density hold nothing this compositor kept.
  if (scale != state_->scale) state_->valid = false;
  state_->scale = scale;
  state_->changed = {};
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
  Walked now = walk();
  Changes changes = findChanges(now.layers, now.bar);
  std::optional<ListApart> apart = holdList(now, changes);
  std::optional<UIPixelMove> move = moveKeptPixels(changes);
  std::vector<UIPixelBox> painted = boxesOf(changes.repaint);
  // What changed: what is painted and what moved.
  std::vector<UIPixelBox> changed = painted;
  if (move) {
    CGPixelRegion movedOrPainted = changes.repaint;
    movedOrPainted.unite(cairoBox(changes.scroll->kept));
    changed = boxesOf(movedOrPainted);
  }
  // From here the pixels hold this frame, unless its painting goes wrong.
  kept_.valid = true;
  PaintOutcome outcome;
  if (painted.empty()) {
    if (apart && apart->fresh) kept_.held.reset();
  } else {
    outcome = paint(now, changes, std::move(apart), painted, move);
  }
  keepFrame(std::move(now));
  if (outcome.unknownLayer || outcome.failed) {
    // Not all drawn as it should be: the next frame repaints from scratch.
    kept_.valid = false;
    kept_.held.reset();
  }
  if (outcome.failed) return {};
  kept_.changed = {move, std::move(painted)};
  return changed;
}

// Due layouts and drawing passes, then where each drawn layer lands and how it looks.
Walked Composition::walk() {
  Walked now{lowestShown(), std::move(kept_.spare), {}};
  now.layers.reset();
  if (now.lowest) now.bar = walkWindows(now.lowest, now.layers, scale_, kept_.levels, whole_);
  now.layers.index();
  return now;
}

// The frame becomes the previous one; the frame before it lends its memory to the next.
void Composition::keepFrame(Walked now) {
  kept_.spare = std::move(kept_.previous);
  kept_.previous = std::move(now.layers);
  kept_.previousBar = std::move(now.bar);
}

// A list that scrolled has the pixels of its box moved.
std::optional<UIPixelMove> Composition::moveKeptPixels(const Changes& changes) const {
  const std::optional<Scroll>& scroll = changes.scroll;
  if (!scroll || CGRectIsEmpty(scroll->kept)) return std::nullopt;
  const UIPixelMove move{pixelBox(cairoBox(scroll->kept)), scroll->dx, scroll->dy};
  UIMovePixels(pixels_, move);
  return move;
}

CGRect Composition::barBox(const BarPlace& bar) const {
  return bar.look ? barPixels(bar.look->frame, points_) : CGRectNull;
}

}  // namespace uicompositor
