// What Lumi keeps about a registered application, as a keyed-archive record.  Texts absent
// (nil) stay absent through the archive; a key missing or holding another kind reads as
// nil / NO / 0.  The application never makes one.
// A plain value; share it between threads only read-only.
#pragma once

#include <cstdint>
#include <string>

#include "Foundation/NSKeyedArchiver.h"
#include "Foundation/NSObject.h"
#include "screens/social/lumi/LMMessageRecords.h"

class AppRegisterInfo : public NSObject, public NSCoding {
  NS_CLASS(AppRegisterInfo, NSObject)

 public:
  uint32_t appInfoVer = 0;
  bool needUpdateInfo = false;
  bool needUpdateIcon = false;
  LMText appName, appName4ZhTw, appName4EnUs, appID, appIdentifier;
  bool needUpdateWatermark = false;
  bool appAddedByUser = false;
  LMText appDescription, appDescription4ZhTw, appDescription4EnUs;
  LMText appInstallUrl, appIconUrl, appWatermarkUrl;
  uint32_t lastUpdateInfoTime = 0;
  uint32_t lastUpdateWatermarkTime = 0;
  uint32_t lastUpdateIconTime = 0;

  // "{ name:<appName> appid:<appID>}", "(null)" for an absent one.
  std::string description() const override;

  void encodeWithCoder(NSKeyedArchiver& coder) const override;
  void initWithCoder(const NSKeyedUnarchiver& coder) override;
};
