// The Lumi exchange's helpers: its URLs, the property-list coding of the pasteboards, the screen
// scale and the API version the installed Lumi app supports.
// Main thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Value.h"

class LumiApiUtil {
 public:
  // Whether the main screen has scale 2; asked once per process.
  static bool is2xScreen();
  // Nil for absent or undecodable bytes.
  static Value propertyListFromData(const std::optional<std::string>& data);
  // Binary property list; nullopt for nil or a value that cannot be written.
  static std::optional<std::string> dataFromPropertyList(const Value& plist);
  // "lumiapp://app/<appId>/": opens Lumi for this application.
  static std::string getLumiUrl(std::string_view appId);
  // "<appId>://": the prefix of the URLs Lumi opens this application with.
  static std::string getAppUrl(std::string_view appId);
  static bool isAppOpenUrl(std::string_view url, std::string_view appId);
  static bool isAppInstalled(std::string_view appId);
  static bool launchApp(std::string_view appId);
  static bool isLMAppSupportApi();
  // The "version" Lumi left in "lumi_sdk_infomation"; empty when there is none.
  static std::string _internal_getSDKVersion();
  // That version; else "1.0" when Lumi answers "lumi://", else "".
  static std::string getSDKVersion();
};
