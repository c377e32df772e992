// The grey of a grouped row's detail text in the day theme.  The platform's mid grey stays
// under 4 : 1 against any light background, white included: this grey is dark enough to be
// read on the day background and still lighter than the row's black text.  Main thread.
#pragma once

#include <memory>

#include "UIKit/UIColor.h"

inline std::shared_ptr<UIColor> dayDetailGrey() {
  return UIColor::colorWithWhite(0.4, 1);
}
