/*
 * Each run starts with the chosen background at 3 and no own-picture file. The bytes are then
 * decoded as an image and handed to the picker's save. A failed decode or save must leave both the
 * file and the setting as they were. A save that succeeds must store a decodable picture as
 * background 10, no wider than 640.
 */
#include "background/OwnBackgroundFuzzCheck.h"

#include <cmath>
#include <filesystem>
#include <string_view>

#include "Foundation/NSUserDefaults.h"
#include "FuzzHome.h"
#include "UIKit/UIImage.h"
#include "core/UIFilePath.h"
#include "screens/account/UIBackGrounViewController.h"

std::string ownBackgroundFuzzCheck(const uint8_t* data, size_t size) {
  ensureFuzzHome();
  constexpr std::string_view kKey = "main_background_image";
  auto defaults = NSUserDefaults::standardUserDefaults();
  defaults->setInteger(3, kKey);
  const std::string file = UIFilePath::getMainBackGroundImagePath(10);
  std::error_code ec;
  // The error_code overload keeps a missing file from throwing.
  std::filesystem::remove(file, ec);

  auto picked = UIImage::imageWithData(std::string(reinterpret_cast<const char*>(data), size));
  bool saved = UIBackGrounViewController::saveOwnBackground(picked);
  bool stored = std::filesystem::exists(file, ec);
  if (!picked || !saved) {
    if (saved) return "nothing decoded, yet it says stored";
    if (stored) return "a picture was stored though the change failed";
    if (defaults->integerForKey(kKey) != 3) return "the background changed without a picture";
    return {};
  }
  if (!stored) return "stored, yet no file";
  if (defaults->integerForKey(kKey) != 10) return "the own picture is not the background";
  auto back = UIImage::imageWithContentsOfFile(file);
  if (!back) return "the stored picture does not decode";
  CGSize in = picked->size(), out = back->size();
  if (out.width > 640) return "the stored picture is " + std::to_string(out.width) + " wide";
  if (in.width <= 640 && (out.width != in.width || out.height != in.height))
    return "a picture no wider than 640 was resized";
  // For example, 1280 by 720 in must come back 640 wide and 360 high, give or take one point.
  if (in.width > 640 && std::fabs(out.height - in.height * 640 / in.width) > 1)
    return "the stored picture lost its proportions";
  return {};
}
