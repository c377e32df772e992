// What the Lumi tests share: a fresh device (no Lumi pasteboards, only the system apps) with the
// application registered under its Lumi id, and a delegate noting what Lumi's answers deliver.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Foundation/NSPropertyList.h"
#include "UIKit/UIApplicationDriver.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIPasteboard.h"
#include "screens/social/lumi/LMApi.h"

namespace lumitest {

inline constexpr const char* kAppId = "lm2718093456";

inline void clearLumiPasteboards() {
  for (const char* name : {"lumi_register", "lumi_data", "lumi_file", "lumi_sdk_infomation"})
    UIPasteboard::removePasteboardWithName(name);
}

inline std::optional<std::string> pasteboardBytes(std::string_view name) {
  auto board = UIPasteboard::pasteboardWithName(name, false);
  return board ? board->dataForPasteboardType("content") : std::nullopt;
}

inline Value pasteboardPlist(std::string_view name) {
  auto bytes = pasteboardBytes(name);
  return bytes ? NSPropertyListSerialization::propertyListWithData(*bytes) : Value();
}

// A JPEG of a picture of the size in two colours, at the quality.
inline std::string jpegOf(int width, int height, CGFloat quality = 0.9) {
  UIGraphicsBeginImageContextWithOptions(CGSizeMake(width, height), true, 1);
  auto ctx = UIGraphicsGetCurrentContext();
  ctx->setFillColorWithColor(UIColor::redColor()->CGColor());
  ctx->fillRect(CGRectMake(0, 0, width, height));
  ctx->setFillColorWithColor(UIColor::blueColor()->CGColor());
  ctx->fillRect(CGRectMake(0, 0, width / 2.0, height / 3.0));
  auto image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return UIImageJPEGRepresentation(image, quality).value_or("");
}

class RecordingDelegate : public LMApiDelegate {
 public:
  std::vector<std::shared_ptr<BaseReq>> requests;
  std::vector<std::shared_ptr<BaseResp>> responses;
  void onReq(const std::shared_ptr<BaseReq>& r) override { requests.push_back(r); }
  void onResp(const std::shared_ptr<BaseResp>& r) override { responses.push_back(r); }
};

}  // namespace lumitest
