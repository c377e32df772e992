// The system's status bar, as the window compositor draws it over the windows below the status
// bar's level (the app's message window and alerts lie over it).  It fills the application's
// statusBarFrame and paints nothing outside it (the compositor counts on that): the device
// profile's carrier (with its signal bars) or "No SIM" on the left, the process clock's time
// ("HH:mm" in the process time zone, so a test's virtual clock gives the same picture every run) in
// the middle and a full battery on the right.  Style 0 is light grey with black text, the black
// styles (1 and 2) black with white text.  Nothing is drawn while the status bar is hidden or
// turned to a side.  The clock's text is formatted once a second of the clock.  Main thread.
#pragma once

#include <optional>
#include <string>

#include "CoreGraphics/CGContext.h"

class UIStatusBar {
 public:
  static constexpr CGFloat kHeight = 20;
  static constexpr CGFloat kFontSize = 12;

  // What the bar shows now, left to right: the carrier's text and the time.
  static std::string carrierText();
  static std::string timeText();

  // Everything the bar's picture depends on: two equal looks are drawn alike.
  struct Look {
    CGRect frame;
    int style = 0;
    bool signal = false;  // a carrier's bars
    std::string carrier;
    std::string time;
    bool operator==(const Look&) const = default;
  };
  // What the bar shows now; nothing while nothing is drawn.
  static std::optional<Look> look();

  // Draws the bar into the context (in screen points), as the application's state says.
  static void drawInContext(const CGContextRef& ctx);
};
