// Whether the reader reads in the day theme right now (theme 1; every other number is night),
// as the app-wide state holds it.  Main thread.
#pragma once

#include "core/NSGlobe.h"

inline bool isDayTheme() {
  return NSGlobe::getEngine()->getCurThemeSelect() == 1;
}
