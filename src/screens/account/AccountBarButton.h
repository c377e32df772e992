// The titled picture buttons of the account screens' own bars (back, save, local pictures): the
// bar picture behind the title, in the theme's font colour.  Main thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "CoreGraphics/CGGeometry.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImage.h"
#include "UIKit/UILabel.h"
#include "core/UIBkImageView.h"

namespace account_screens {

inline std::shared_ptr<UIButton> barButton(CGRect frame, std::string_view image,
                                           const std::string& title, CGFloat fontSize) {
  auto button = UIButton::buttonWithType(UIButtonType::Custom);
  button->setFrame(frame);
  button->setBackgroundImage(UIImage::imageNamed(image), UIControlStateNormal);
  button->setTitle(title, UIControlStateNormal);
  button->titleLabel()->setFont(UIFont::systemFontOfSize(fontSize));
  button->setTitleColor(UIBkImageView::getFontColor(), UIControlStateNormal);
  return button;
}

}  // namespace account_screens
