// The screen kept between frames for a window backend: the shown windows and the status bar
// composed into pixels the backend owns (its window's own buffer), repainting only what changed
// since the frame before, and saying where, so that the backend hands its window only that.
//
// What callers rely on:
// - The pixels are of the screen's size at its scale, or at fewer whole pixels a point (a
//   window at one pixel a point): the windows are composed at that density; the pictures layers
//   draw themselves are drawn at it while compose() runs (CALayer::DrawingScaleLimit), others
//   (images) shrunk to it.
// - After compose() the pixels are exactly what composing the shown windows from scratch at
//   their density makes (at the screen's scale: UIWindow::compositeFrame, UIScreenCaptureFrame),
//   provided they held this compositor's last frame (or invalidate() was called since).
// - What changed is found by comparing every drawn layer with the last frame: where it lands on
//   the screen, its clip, its place among its siblings and everything that decides its look
//   (geometry, colours, border, shadow, opacity, contents picture, gradient).  Its place among
//   its siblings counts against those that kept theirs and that it meets now and met before (a
//   list reuses its rows: one that came, went or moved is repainted anyway).  A layer that
//   changed, came or went repaints the boxes it and its sublayers covered before and cover now;
//   a shadow's whole group is repainted whenever any of its reach is, so that its blur sees all
//   it is cast by.  A repaint draws the whole tree clipped to those boxes.
// - A list that scrolled by whole pixels (a layer that clips to its bounds and changed only its
//   bounds' origin, over one colour or a tile that repeats by that step, also while it rests a
//   fraction of a pixel off them past its end) has the pixels of its box moved rather than
//   drawn again: only the strip that comes into view and what changed otherwise are painted
//   (lastMove, lastPainted).  What lies over such a list (a title, buttons over its box) is
//   drawn once, over the list's pixels kept from under it, rather than repainted with
//   everything under it where it is and where the move took its pixels; a frame where a shadow
//   or a picture off whole pixels reaches across the list's edge is drawn as any other.
// - The status bar is drawn only where it meets what is repainted.
// - Layouts and drawing passes that are due run first, as for any frame.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "CoreGraphics/CGContext.h"
#include "QuartzCore/CALayer.h"

class UIWindow;

// Pixels of the screen's size: 32-bit words of xRGB in native byte order (Cairo's RGB24).
struct UIScreenPixels {
  uint8_t* data = nullptr;
  int width = 0, height = 0;
  int stride = 0;  // bytes a row
};

// A box of pixels, y down.
struct UIPixelBox {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const UIPixelBox&) const = default;
};

// Pixels moved by (dx, dy): `to` is the box they fill now.
struct UIPixelMove {
  UIPixelBox to;
  int dx = 0, dy = 0;
  bool operator==(const UIPixelMove&) const = default;
};

class UIScreenCompositor {
 public:
  UIScreenCompositor();
  ~UIScreenCompositor();
  UIScreenCompositor(const UIScreenCompositor&) = delete;
  UIScreenCompositor& operator=(const UIScreenCompositor&) = delete;

  // Brings the pixels up to what the shown windows look like now; the boxes repainted, none
  // when nothing changed.  Pixels of any other size are left alone (no boxes).
  std::vector<UIPixelBox> compose(const UIScreenPixels& pixels);
  // The next compose() repaints everything (someone else changed the pixels, or they are new).
  void invalidate();
  // How the last compose() changed the pixels: first moved these (when a list scrolled), then
  // painted those boxes.  Its result covers both.
  const std::optional<UIPixelMove>& lastMove() const;
  const std::vector<UIPixelBox>& lastPainted() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// How many pixels a point pixels of this size hold: the screen's scale, or a smaller whole
// number; 0 when they are no screen's.
CGFloat UIScreenPixelsAPoint(int width, int height);

// Moves the pixels of `move.to` from where they were, (dx, dy) away (both boxes within the
// pixels).
void UIMovePixels(const UIScreenPixels& pixels, const UIPixelMove& move);

// Draws `lowest` and the windows above it, with the status bar among them at its level, over
// black, into a context of the screen's size in points, at any density (what
// UIWindow::compositeFrame draws at the screen's);
// the windows' layers as CALayer::renderInContext draws them with `draws`.
void UIComposeWindows(const std::shared_ptr<UIWindow>& lowest, const CGContextRef& ctx,
                      const CALayer::RenderFilter& draws = nullptr);
