#include "support/ui/TextContrast.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "UIKit/UIApplication.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UISegmentedControl.h"
#include "UIKit/UITextField.h"
#include "UIKit/UIToolbar.h"
#include "UIKit/UIWebView.h"
#include "UIKit/UIWindow.h"
#include "WebCore/WebPage.h"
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
  std::shared_ptr<UIImageView> glyph;  // a tool bar button's picture, or
  std::shared_ptr<UIView> drawer;      // a view that draws `drawn` itself
  std::shared_ptr<UIButton> button;    // the button it belongs to, if any
  DrawnText drawn;
  std::string kind;  // what draws it, for the description
};

// No words: nothing, or a rule drawn with full stops or dashes.
bool isRule(const std::string& text) {
  return text.find_first_not_of(" .-_") == std::string::npos;
}

// A text field's text, or while it is empty its placeholder (in the field's own grey).
std::optional<DrawnText> fieldText(const std::shared_ptr<UITextField>& field) {
  std::string text = field->text(), placeholder = field->placeholder();
  if (!text.empty())
    return DrawnText{text, field->textColor() ? field->textColor() : UIColor::blackColor(),
                     field->font(),
                     [field] {
                       field->setPlaceholder("");
                       field->setText("");
                     },
                     [field, text, placeholder] {
                       field->setText(text);
                       field->setPlaceholder(placeholder);
                     }};
  if (placeholder.empty()) return std::nullopt;
  return DrawnText{placeholder, nullptr, field->font(), [field] { field->setPlaceholder(""); },
                   [field, placeholder] { field->setPlaceholder(placeholder); }};
}

void collect(const std::shared_ptr<UIView>& view, const std::vector<DrawnTextReader>& readers,
             std::vector<Candidate>& out, std::vector<std::shared_ptr<UIWebDocumentView>>& pages,
             std::vector<std::shared_ptr<UIView>>& indexes) {
  if (!showsItself(*view)) return;
  if (auto label = std::dynamic_pointer_cast<UILabel>(view); label && !isRule(label->text()))
    out.push_back(
        {label, nullptr, nullptr, std::dynamic_pointer_cast<UIButton>(view->superview()), {}, ""});
  if (auto button = std::dynamic_pointer_cast<UIButton>(view);
      button && std::dynamic_pointer_cast<UIToolbar>(view->superview()) &&
      (!button->currentTitle() || button->currentTitle()->empty()) && button->currentImage()) {
    auto picture = button->imageView();
    if (picture && showsItself(*picture))
      out.push_back({nullptr, picture, nullptr, button, {}, ""});
  }
  if (auto field = std::dynamic_pointer_cast<UITextField>(view)) {
    if (auto text = fieldText(field))
      out.push_back({nullptr, nullptr, view, nullptr, *text,
                     field->text().empty() ? "UITextField placeholder" : "UITextField text"});
  } else if (auto control = std::dynamic_pointer_cast<UISegmentedControl>(view)) {
    for (long i = 0; i < control->numberOfSegments(); ++i) {
      std::string title = control->titleForSegmentAtIndex(i);
      if (isRule(title) || control->imageForSegmentAtIndex(i)) continue;
      out.push_back({nullptr, nullptr, view, nullptr,
                     DrawnText{title, nullptr, nullptr, [control, i] { control->setTitle("", i); },
                               [control, i, title] { control->setTitle(title, i); }},
                     "UISegmentedControl segment"});
    }
  } else if (view->className() == "UITableViewIndex") {
    indexes.push_back(view);
  } else {
    for (const auto& read : readers)
      if (auto text = read(view)) {
        if (!text->text.empty())
          out.push_back({nullptr, nullptr, view, nullptr, *text, view->className()});
        break;
      }
  }
  if (auto document = std::dynamic_pointer_cast<UIWebDocumentView>(view);
      document && document->page())
    pages.push_back(document);
  for (const auto& sub : view->subviews()) collect(sub, readers, out, pages, indexes);
}

// The texts a page draws, as its engine records them: a line's run of one style at a time.
struct PageText {
  std::string text;
  CGRect rect = CGRectZero;  // page coordinates
  Colour colour;
  double alpha = 1;
  double size = 0;
  bool bold = false;
};

std::vector<PageText> textsOfPage(WebPage& page) {
  std::vector<PageText> out;
  if (page.width() <= 0 || page.height() <= 0) return out;
  auto recording = CGContext::createRecording(CGSizeMake(page.width(), page.height()), 1);
  page.draw(*recording, CGRectMake(0, 0, page.width(), page.height()));
  std::string lastStyle;
  for (const auto& r : recording->records()) {
    if (r.op != "drawText") continue;
    // "\"text\" font=<name> <size>[ bold] rgba(r g b a)"
    const std::string& d = r.detail;
    size_t quoteEnd = d.rfind("\" font="), colourAt = d.rfind(" rgba(");
    if (d.empty() || d[0] != '"' || quoteEnd == std::string::npos || colourAt == std::string::npos)
      continue;
    PageText t;
    t.text = d.substr(1, quoteEnd - 1);
    t.rect = r.rect;
    if (std::sscanf(d.c_str() + colourAt, " rgba(%lf %lf %lf %lf)", &t.colour.r, &t.colour.g,
                    &t.colour.b, &t.alpha) != 4)
      continue;
    std::string font = d.substr(0, colourAt);
    t.bold = font.size() > 5 && font.compare(font.size() - 5, 5, " bold") == 0;
    if (t.bold) font.resize(font.size() - 5);
    t.size = std::atof(font.c_str() + font.rfind(' ') + 1);
    std::string style = d.substr(quoteEnd);
    // The next piece of the same line in the same style joins the run.
    if (!out.empty() && style == lastStyle && out.back().rect.origin.y == t.rect.origin.y &&
        out.back().rect.size.height == t.rect.size.height &&
        std::abs(CGRectGetMaxX(out.back().rect) - t.rect.origin.x) <= t.size) {
      out.back().text += t.text;
      out.back().rect = CGRectUnion(out.back().rect, t.rect);
      continue;
    }
    lastStyle = style;
    out.push_back(std::move(t));
  }
  return out;
}

// The colour most pixels of the box have, and whether any pixel differs from it as a glyph's
// would.
std::pair<uint32_t, bool> groundOf(const Screen& with, const Box& box) {
  std::map<uint32_t, size_t> counts;
  for (size_t y = box.y0; y < box.y1; ++y)
    for (size_t x = box.x0; x < box.x1; ++x) ++counts[with.at(x, y)];
  if (counts.empty()) return {0, false};
  uint32_t ground = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                      return a.second < b.second;
                    })->first;
  bool drawn = false;
  for (const auto& [pixel, n] : counts)
    drawn = drawn || difference(pixel, ground) >= kGlyphDifference;
  return {ground, drawn};
}

// A table's section index: its letters, drawn by the index itself down the middle of its column,
// against the colour most of that middle has (the index's own track).
void measureIndex(const std::shared_ptr<UIView>& index, const Screen& with,
                  std::vector<ShownTextContrast>& out) {
  CGRect shown = shownRect(index);
  if (CGRectIsNull(shown)) return;
  CGRect middle = CGRectMake(CGRectGetMidX(shown) - 6, shown.origin.y, 12, shown.size.height);
  Box box = boxOf(middle, with);
  auto [ground, drawn] = groundOf(with, box);
  if (!drawn) return;
  std::vector<std::pair<int, uint32_t>> ink;
  for (size_t y = box.y0; y < box.y1; ++y)
    for (size_t x = box.x0; x < box.x1; ++x)
      if (int d = difference(with.at(x, y), ground); d >= kGlyphDifference)
        ink.emplace_back(d, with.at(x, y));
  std::sort(ink.begin(), ink.end());
  uint32_t colour = ink[ink.size() - 1 - (ink.size() - 1) / 10].second;
  ShownTextContrast s;
  s.text = "section index";
  s.where = placeOf("UITableViewIndex", shown);
  s.frame = shown;
  s.ratio = contrastRatio(colour, ground);
  s.colour = hex(colour);
  s.behind = hex(ground);
  out.push_back(std::move(s));
}

// Each text the page in the document view shows whole on the screen, against the colour most
// pixels of its box have (the page's own backgrounds are flat behind its texts).
void measurePage(const std::shared_ptr<UIWebDocumentView>& document, const Screen& with,
                 std::vector<ShownTextContrast>& out) {
  CGRect shown = shownRect(document);
  auto window = document->window();
  if (CGRectIsNull(shown) || !window) return;
  double alpha = shownAlpha(document);
  // The screen without the page: a text whose box the page does not change lies under a view
  // or window drawn over it.
  Screen without = with;
  CGFloat documentAlpha = document->alpha();
  document->setAlpha(0);
  without.grab();
  document->setAlpha(documentAlpha);
  for (const auto& t : textsOfPage(*document->page())) {
    CGRect r = document->convertRectToView(t.rect, window);
    r = CGRectOffset(r, window->frame().origin.x, window->frame().origin.y);
    if (!CGRectContainsRect(CGRectInset(shown, -0.5, -0.5), r)) continue;
    Box box = boxOf(r, with);
    if (drawnBy(with, without, box).empty()) continue;
    auto [behind, drawn] = groundOf(with, box);
    if (!drawn) continue;
    Colour back = fromPixel(behind);
    Colour text = over(t.colour, t.alpha * alpha, back);
    ShownTextContrast s;
    s.text = t.text;
    s.where = placeOf("web page text", r);
    s.frame = r;
    s.ratio = ratioOf(text, back);
    s.colour = hex(toPixel(text));
    s.behind = hex(behind);
    s.needed = t.size >= 18 || (t.bold && t.size >= 14) ? 3 : 4.5;
    out.push_back(std::move(s));
  }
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

std::vector<ShownTextContrast> measureShownTexts(const std::function<bool(const UILabel&)>& skip,
                                                 const std::vector<DrawnTextReader>& readers) {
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
  std::vector<std::shared_ptr<UIWebDocumentView>> pages;
  std::vector<std::shared_ptr<UIView>> indexes;
  for (const auto& w : windows) collect(w, readers, candidates, pages, indexes);
  for (const auto& page : pages)
    if (showsInChain(page)) measurePage(page, with, out);
  for (const auto& index : indexes)
    if (showsInChain(index)) measureIndex(index, with, out);
  for (const auto& c : candidates) {
    std::shared_ptr<UIView> view = c.label    ? std::static_pointer_cast<UIView>(c.label)
                                   : c.drawer ? c.drawer
                                              : c.glyph;
    if (!showsInChain(view) || (c.label && skip && skip(*c.label))) continue;
    CGRect rect = shownRect(view);
    if (CGRectIsNull(rect)) continue;
    Screen without = with;
    if (c.label) {
      std::string text = c.label->text();
      c.label->setText("");
      without.grab();
      c.label->setText(text);
    } else if (c.drawer) {
      c.drawn.hide();
      without.grab();
      c.drawn.show();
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
    if (c.drawer && !c.drawn.colour) {
      // The colour the view drew its text in: its glyphs' strongest pixels.
      std::vector<std::pair<int, std::pair<size_t, size_t>>> strength;
      for (auto p : glyphs)
        strength.emplace_back(difference(with.at(p.first, p.second), without.at(p.first, p.second)),
                              p);
      std::sort(strength.begin(), strength.end());
      auto core = strength[strength.size() - 1 - (strength.size() - 1) / 10].second;
      text = fromPixel(with.at(core.first, core.second));
    } else if (!rgbaOf(c.drawer ? c.drawn.colour : drawnColour(*c.label), text, alpha)) {
      continue;
    }
    alpha *= shownAlpha(view);
    auto measured = measureText(text, alpha, without, glyphs);
    shown.text = c.drawer ? c.drawn.text : c.label->text();
    shown.where = placeOf(c.drawer   ? c.kind
                          : c.button ? c.button->className() + " title"
                                     : c.label->className(),
                          rect);
    shown.ratio = measured.ratio;
    shown.colour = hex(measured.colour);
    shown.behind = hex(measured.behind);
    auto font = c.drawer ? c.drawn.font : c.label->font();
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
