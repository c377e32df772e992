// The measures and small views that the feed item view's source files (UIHomeViewCell*.cpp)
// share.  Main thread.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "CoreGraphics/CGGeometry.h"
#include "Foundation/NSBundle.h"
#include "Foundation/ProcessState.h"
#include "UIKit/NSString+UIKit.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "core/UIBkImageView.h"

namespace home_cell {

// The width of a row's content.
inline constexpr CGFloat kWidth = 290;

inline std::shared_ptr<UIColor> borderGrey() {
  return UIColor::colorWithRed(182.0 / 255, 182.0 / 255, 182.0 / 255, 1);
}

// A themed picture name: "<base>" in the day theme, "<base>_theme1" otherwise.
inline std::string themed(std::string_view base, bool day, std::string_view extension = "") {
  std::string name(base);
  if (!day) name += "_theme1";
  return name + std::string(extension);
}

// The repost bubble of the theme, stretchable, decoded once for each start of the process's
// state (whose bundle may be another): every repost row shows it.
inline std::shared_ptr<UIImage> repostBubble(bool day) {
  static ProcessState::Slot<std::map<std::string, std::shared_ptr<UIImage>>> decoded;
  std::string path = NSBundle::mainBundle()->pathForResource(day ? "pop" : "pop_theme1@2x", "png");
  auto& image = (*decoded)[path];
  if (!image)
    if (auto file = UIImage::imageWithContentsOfFile(path))
      image = file->stretchableImageWithLeftCapWidth(60, 30);
  return image;
}

// A comment or repost count, in the night theme's font colour at night.
inline std::shared_ptr<UILabel> countLabel(CGRect frame, int count,
                                           const std::shared_ptr<UIFont>& font, bool day) {
  auto label = std::make_shared<UILabel>(frame);
  label->setFont(font);
  label->setBackgroundColor(UIColor::clearColor());
  if (!day) label->setTextColor(UIBkImageView::getFontColor());
  label->setText(std::to_string(count));
  return label;
}

inline std::shared_ptr<UIImageView> iconView(CGRect frame, std::string_view name) {
  auto icon = std::make_shared<UIImageView>(frame);
  icon->setImage(UIImage::imageNamed(name));
  return icon;
}

inline CGFloat textWidth(std::string_view text, const std::shared_ptr<UIFont>& font,
                         CGFloat within) {
  return text.empty() ? 0 : sizeWithFont(text, font, CGSizeMake(within, 10000)).width;
}

}  // namespace home_cell
