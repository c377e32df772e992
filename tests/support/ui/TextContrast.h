// How well each text a reader sees stands out from what is drawn behind it, measured on the
// screen as it is composited: for every shown label (button titles included) the text's colour
// is taken from the view (its label's colour as the label draws it: grey when disabled, faded
// by its own and its superviews' alpha), and what lies behind it from the pixels under its
// glyphs in a frame drawn once more without its text.  The ratio is the one of the web's
// accessibility guidelines, (L1 + 0.05) / (L2 + 0.05) of the two colours' relative luminances;
// a text needs 4.5 : 1, a large (18 points or more) or bold (14 points or more) one 3 : 1.
// Pictures on a tool bar's buttons (the browser's arrows) are glyphs too: each is measured from
// the pixels alone (the glyph's own against those drawn without it) and needs 3 : 1.
//
//   auto texts = measureShownTexts(window);
//   EXPECT_EQ(unreadableTexts(texts), "") << describe...;
//
// Texts drawn by views other than labels are measured as well: a text field's text or, while it
// is empty, its placeholder; a segmented control's titles; a table's section index (its letters
// against the colour most of its column's middle has); each text a shown web page draws (its
// colour, size and weight as the page engine draws it, against the colour most of the pixels of its
// box have); and the texts of the views a reader passed in recognises (a list item's own text
// view), taken away for a moment as a label's are.
//
// A disabled button's title needs no ratio of its own: where the button has a title colour of its
// own for the disabled state, that must stand out less than its enabled colour would on the same
// pixels, so that the button that works is the one a reader sees first.
// A text none of whose glyphs shows (wholly under another view, or scrolled away) is left out, as
// is a label that draws a rule of full stops or dashes.
//
// Main thread only; the views and windows are left as they were found.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CoreGraphics/CGGeometry.h"

class UIColor;
class UIFont;
class UILabel;
class UIView;
class UIWindow;

struct ShownTextContrast {
  std::string text;
  // What shows it and where on the screen, in points: "UIButton title (20 440; 60 30)".
  std::string where;
  CGRect frame = CGRectZero;
  // The text's colour and the one behind it, as "#RRGGBB".
  std::string colour, behind;
  double ratio = 0;
  double needed = 4.5;
  // A disabled button's title, with the ratio its enabled colour would have on the same pixels
  // (0 when the button does not say).
  bool disabled = false;
  double enabledRatio = 0;
  bool readable() const {
    if (disabled) return enabledRatio == 0 || ratio < enabledRatio;
    return ratio + 1e-9 >= needed;
  }
  // "\"后退\" UIButton title (20 440; 60 30): #FFFFFF on #D9DCE1, 1.3 : 1, needs 4.5 : 1".
  std::string describe() const;
};

// The text a view draws of its own (not through a label): what it says, its colour and font
// (no colour: taken from the pixels), and how to draw the view without it and with it again.
struct DrawnText {
  std::string text;
  std::shared_ptr<UIColor> colour;
  std::shared_ptr<UIFont> font;
  std::function<void()> hide, show;
};
// The view's own text, or nothing for a view of another kind.
using DrawnTextReader = std::function<std::optional<DrawnText>(const std::shared_ptr<UIView>&)>;

// Every shown text and tool bar glyph of the shown windows (the lowest shown window and those
// above it, as the screen shows them), back to front; labels `skip` answers true for are left
// out; `readers` recognise the views that draw texts of their own.
std::vector<ShownTextContrast> measureShownTexts(
    const std::function<bool(const UILabel&)>& skip = nullptr,
    const std::vector<DrawnTextReader>& readers = {});

// One line for each that cannot be read, prefixed by `screen`; empty when all can.
std::string unreadableTexts(const std::vector<ShownTextContrast>& texts, const std::string& screen);

// The WCAG contrast ratio of two colours given as 0xRRGGBB.
double contrastRatio(uint32_t a, uint32_t b);

// The share (0 to 1) of the label's glyph pixels on the screen that show: 1 for a text nothing
// covers, less where a view drawn after it (or a window above) lies over part of it, 0 for a
// text that does not show at all (hidden, scrolled away or wholly outside the screen).
double shownShareOfText(const std::shared_ptr<UILabel>& label);
