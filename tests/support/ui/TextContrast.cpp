#include "support/ui/TextContrast.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "UIKit/UIApplication.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIToolbar.h"
#include "UIKit/UIWindow.h"
#include "support/ui/ImagePixels.h"

namespace textcontrast {
namespace {

// A pixel's channel difference from another's at which it counts as drawn by the text.
constexpr int kGlyphDifference = 24;
// The share of a text's glyph pixels that may stand out less than the ratio asks.
constexpr double kLenientShare = 0.25;

struct Colour {
  double r = 0, g = 0, b = 0;
};

Colour fromPixel(uint32_t p) {
  return {((p >> 16) & 255) / 255.0, ((p >> 8) & 255) / 255.0, (p & 255) / 255.0};
}

uint32_t toPixel(const Colour& c) {
  auto byte = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  return (byte(c.r) << 16) | (byte(c.g) << 8) | byte(c.b);
}

double linear(double c) {
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const Colour& c) {
  return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

double ratioOf(const Colour& a, const Colour& b) {
  double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Colour over(const Colour& top, double alpha, const Colour& below) {
  return {top.r * alpha + below.r * (1 - alpha), top.g * alpha + below.g * (1 - alpha),
          top.b * alpha + below.b * (1 - alpha)};
}

std::string hex(uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", unsigned(rgb & 0xffffff));
  return text;
}

bool showsItself(const UIView& v) {
  return !v.isHidden() && v.alpha() >= 0.01;
}

// The screen as composited now, pixel by pixel.
struct Screen {
  std::shared_ptr<UIWindow> bottom;
  size_t width = 0, height = 0;
  double scale = 2;
  std::vector<uint32_t> pixels;

  void grab() {
    auto frame = bottom->compositeFrame();
    width = frame->width();
    height = frame->height();
    pixels = pixelsOf(frame);
  }
  uint32_t at(size_t x, size_t y) const { return pixels[y * width + x]; }
};

int difference(uint32_t a, uint32_t b) {
  int most = 0;
  // Alpha counts too: a black glyph drawn alone differs from the clear pixels in alpha only.
  for (int shift : {0, 8, 16, 24})
    most = std::max(most, std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
  return most;
}

// The part of the view on the screen, in points, inside its clipping superviews and its
// window; empty when it does not show.
CGRect shownRect(const std::shared_ptr<UIView>& view) {
  auto window = view->window();
  if (!window || window->isHidden()) return CGRectNull;
  CGRect r = view->convertRectToView(view->bounds(), window);
  for (auto v = view->superview(); v; v = v->superview())
    if (v->clipsToBounds() || v == window)
      r = CGRectIntersection(r, v->convertRectToView(v->bounds(), window));
  if (CGRectIsNull(r) || CGRectIsEmpty(r)) return CGRectNull;
  CGRect f = window->frame();
  return CGRectOffset(r, f.origin.x, f.origin.y);
}

// The pixel box of a rectangle in points, within the screen.
struct Box {
  size_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

Box boxOf(CGRect r, const Screen& s) {
  auto clampTo = [](double v, size_t most) { return size_t(std::clamp(v, 0.0, double(most))); };
  return {clampTo(std::floor(CGRectGetMinX(r) * s.scale), s.width),
          clampTo(std::floor(CGRectGetMinY(r) * s.scale), s.height),
          clampTo(std::ceil(CGRectGetMaxX(r) * s.scale), s.width),
          clampTo(std::ceil(CGRectGetMaxY(r) * s.scale), s.height)};
}

// The pixels of the box that differ between two frames: where the text was drawn.
std::vector<std::pair<size_t, size_t>> drawnBy(const Screen& with, const Screen& without,
                                               const Box& box) {
  std::vector<std::pair<size_t, size_t>> out;
  for (size_t y = box.y0; y < box.y1; ++y)
    for (size_t x = box.x0; x < box.x1; ++x)
      if (difference(with.at(x, y), without.at(x, y)) >= kGlyphDifference) out.emplace_back(x, y);
  return out;
}

// The product of the view's alpha and its superviews'.
double shownAlpha(const std::shared_ptr<UIView>& view) {
  double alpha = 1;
  for (auto v = view; v; v = v->superview()) alpha *= v->alpha();
  return alpha;
}

bool showsInChain(const std::shared_ptr<UIView>& view) {
  for (auto v = view; v; v = v->superview())
    if (!showsItself(*v)) return false;
  return true;
}

// The colour the label draws its text in, as UILabel::drawTextInRect picks it.
std::shared_ptr<UIColor> drawnColour(const UILabel& label) {
  if (label.isHighlighted() && label.highlightedTextColor()) return label.highlightedTextColor();
  if (!label.isEnabled()) return UIColor::colorWithWhite(0.56, 1);
  return label.textColor() ? label.textColor() : UIColor::blackColor();
}

bool rgbaOf(const std::shared_ptr<UIColor>& colour, Colour& rgb, double& alpha) {
  CGFloat r = 0, g = 0, b = 0, a = 1;
  if (!colour || !colour->getRed(&r, &g, &b, &a)) return false;
  rgb = {r, g, b};
  alpha = a;
  return true;
}

std::string placeOf(const std::string& what, CGRect r) {
  char text[96];
  std::snprintf(text, sizeof text, " (%g %g; %g %g)", r.origin.x, r.origin.y, r.size.width,
                r.size.height);
  return what + text;
}

// The ratio that all but the lenient share of the pixels reach, with the colours of the
// median pixel behind.
struct Measure {
  double ratio = 0;
  uint32_t colour = 0, behind = 0;
};

Measure measureText(const Colour& text, double alpha, const Screen& without,
                    const std::vector<std::pair<size_t, size_t>>& glyphs) {
  std::vector<std::pair<double, uint32_t>> ratios;  // ratio, pixel behind
  for (auto [x, y] : glyphs) {
    Colour behind = fromPixel(without.at(x, y));
    ratios.emplace_back(ratioOf(over(text, alpha, behind), behind), without.at(x, y));
  }
  std::sort(ratios.begin(), ratios.end());
  const auto& low = ratios[size_t(double(ratios.size() - 1) * kLenientShare)];
  Colour behind = fromPixel(low.second);
  return {low.first, toPixel(over(text, alpha, behind)), low.second};
}

struct Candidate {
  std::shared_ptr<UILabel> label;      // a text, or
  std::shared_ptr<UIImageView> glyph;  // a tool bar button's picture
  std::shared_ptr<UIButton> button;    // the button it belongs to, if any
};

void collect(const std::shared_ptr<UIView>& view, std::vector<Candidate>& out) {
  if (!showsItself(*view)) return;
  if (auto label = std::dynamic_pointer_cast<UILabel>(view); label && !label->text().empty())
    out.push_back({label, nullptr, std::dynamic_pointer_cast<UIButton>(view->superview())});
  if (auto button = std::dynamic_pointer_cast<UIButton>(view);
      button && std::dynamic_pointer_cast<UIToolbar>(view->superview()) &&
      (!button->currentTitle() || button->currentTitle()->empty()) && button->currentImage()) {
    auto picture = button->imageView();
    if (picture && showsItself(*picture)) out.push_back({nullptr, picture, button});
  }
  for (const auto& sub : view->subviews()) collect(sub, out);
}

}  // namespace
}  // namespace textcontrast

using namespace textcontrast;

std::string ShownTextContrast::describe() const {
  char ratios[160];
  if (disabled)
    std::snprintf(ratios, sizeof ratios, "%.2f : 1 disabled, %.2f : 1 enabled", ratio,
                  enabledRatio);
  else
    std::snprintf(ratios, sizeof ratios, "%.2f : 1, needs %.1f : 1", ratio, needed);
  return "\"" + text + "\" " + where + ": " + colour + " on " + behind + ", " + ratios;
}

double contrastRatio(uint32_t a, uint32_t b) {
  return ratioOf(fromPixel(a), fromPixel(b));
}

std::vector<ShownTextContrast> measureShownTexts(const std::function<bool(const UILabel&)>& skip) {
  std::vector<ShownTextContrast> out;
  std::vector<std::shared_ptr<UIWindow>> windows;
  for (const auto& w : UIApplication::sharedApplication()->windows())
    if (!w->isHidden()) windows.push_back(w);
  if (windows.empty()) return out;
  for (const auto& w : windows) w->layoutIfNeeded();
  Screen with;
  with.bottom = windows.front();
  with.scale = UIScreen::mainScreen()->scale();
  with.grab();

  std::vector<Candidate> candidates;
  for (const auto& w : windows) collect(w, candidates);
  for (const auto& c : candidates) {
    std::shared_ptr<UIView> view = c.label ? std::static_pointer_cast<UIView>(c.label) : c.glyph;
    if (!showsInChain(view) || (c.label && skip && skip(*c.label))) continue;
    CGRect rect = shownRect(view);
    if (CGRectIsNull(rect)) continue;
    Screen without = with;
    if (c.label) {
      std::string text = c.label->text();
      c.label->setText("");
      without.grab();
      c.label->setText(text);
    } else {
      CGFloat alpha = c.glyph->alpha();
      c.glyph->setAlpha(0);
      without.grab();
      c.glyph->setAlpha(alpha);
    }
    auto glyphs = drawnBy(with, without, boxOf(rect, with));
    if (glyphs.empty()) continue;

    ShownTextContrast shown;
    shown.frame = rect;
    if (c.glyph) {
      if (c.button && !c.button->isEnabled()) continue;
      // The picture's own colours: where it differs most from what lies behind it.
      std::vector<std::pair<int, std::pair<size_t, size_t>>> strength;
      for (auto p : glyphs)
        strength.emplace_back(difference(with.at(p.first, p.second), without.at(p.first, p.second)),
                              p);
      std::sort(strength.begin(), strength.end());
      int strongest = strength.back().first;
      std::vector<std::pair<double, std::pair<uint32_t, uint32_t>>> core;
      for (const auto& [d, p] : strength)
        if (d * 2 >= strongest) {
          uint32_t a = with.at(p.first, p.second), b = without.at(p.first, p.second);
          core.push_back({luminance(fromPixel(a)), {a, b}});
        }
      std::sort(core.begin(), core.end());
      auto [a, b] = core[core.size() / 2].second;
      shown.text = c.button->accessibilityLabel().empty()
                       ? "picture " + (c.button->currentImage()->name())
                       : c.button->accessibilityLabel();
      shown.where = placeOf("tool bar button picture", rect);
      shown.ratio = contrastRatio(a, b);
      shown.needed = 3;
      shown.colour = hex(a);
      shown.behind = hex(b);
      out.push_back(std::move(shown));
      continue;
    }

    Colour text;
    double alpha = 1;
    if (!rgbaOf(drawnColour(*c.label), text, alpha)) continue;
    alpha *= shownAlpha(c.label);
    auto measured = measureText(text, alpha, without, glyphs);
    shown.text = c.label->text();
    shown.where = placeOf(c.button ? c.button->className() + " title" : c.label->className(), rect);
    shown.ratio = measured.ratio;
    shown.colour = hex(measured.colour);
    shown.behind = hex(measured.behind);
    auto font = c.label->font();
    bool large = font && (font->pointSize() >= 18 || (font->isBold() && font->pointSize() >= 14));
    shown.needed = large ? 3 : 4.5;
    if (c.button && !c.button->isEnabled()) {
      shown.disabled = true;
      // Only a button with a colour of its own for the disabled state says how it would look
      // enabled; one that recolours its normal state when it turns off (a composer's send
      // button) does not.
      auto normal = c.button->titleColorForState(UIControlStateNormal);
      auto off = c.button->titleColorForState(UIControlStateDisabled);
      Colour enabled;
      double enabledAlpha = 1;
      if (off && normal && !off->isEqual(*normal) && rgbaOf(normal, enabled, enabledAlpha))
        shown.enabledRatio =
            measureText(enabled, enabledAlpha * shownAlpha(c.label), without, glyphs).ratio;
    }
    out.push_back(std::move(shown));
  }
  return out;
}

std::string unreadableTexts(const std::vector<ShownTextContrast>& texts,
                            const std::string& screen) {
  std::string out;
  for (const auto& t : texts)
    if (!t.readable()) out += screen + ": " + t.describe() + "\n";
  return out;
}

double shownShareOfText(const std::shared_ptr<UILabel>& label) {
  if (!label || !label->window() || label->text().empty()) return 0;
  CGRect rect = shownRect(label);
  if (CGRectIsNull(rect)) return 0;
  std::vector<std::shared_ptr<UIWindow>> windows;
  for (const auto& w : UIApplication::sharedApplication()->windows())
    if (!w->isHidden()) windows.push_back(w);
  Screen screen;
  screen.bottom = windows.front();
  screen.scale = UIScreen::mainScreen()->scale();
  // The pixels the text changes on the screen as it is, and with every view drawn after it
  // (above it) faded out for a moment: the text's glyphs as nothing covers them.
  auto glyphCount = [&] {
    Screen without = screen;
    screen.grab();
    std::string text = label->text();
    label->setText("");
    without.grab();
    label->setText(text);
    return drawnBy(screen, without, boxOf(rect, screen)).size();
  };
  size_t shown = glyphCount();
  std::vector<std::pair<std::shared_ptr<UIView>, CGFloat>> faded;
  auto fade = [&](const std::shared_ptr<UIView>& view) {
    if (view->alpha() <= 0) return;
    faded.emplace_back(view, view->alpha());
    view->setAlpha(0);
  };
  for (std::shared_ptr<UIView> v = label; auto parent = v->superview(); v = parent) {
    const auto& siblings = parent->subviews();
    auto at = std::find(siblings.begin(), siblings.end(), v);
    for (auto it = at == siblings.end() ? at : at + 1; it != siblings.end(); ++it) fade(*it);
  }
  auto own = std::find(windows.begin(), windows.end(), label->window());
  for (auto it = own == windows.end() ? own : own + 1; it != windows.end(); ++it) fade(*it);
  size_t whole = glyphCount();
  for (auto it = faded.rbegin(); it != faded.rend(); ++it) it->first->setAlpha(it->second);
  return whole ? std::min(1.0, double(shown) / double(whole)) : 0;
}
