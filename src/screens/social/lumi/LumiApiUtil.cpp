#include "screens/social/lumi/LumiApiUtil.h"

#include "Foundation/NSPropertyList.h"
#include "Foundation/NSURL.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIPasteboard.h"
#include "UIKit/UIScreen.h"

namespace {

constexpr std::string_view kSDKPasteboard = "lumi_sdk_infomation";
constexpr std::string_view kApiContentKey = "content";

// A string that does not parse as a URL counts as not openable.
bool canOpen(const std::string& url) {
  auto u = NSURL::URLWithString(url);
  return u && UIApplication::sharedApplication()->canOpenURL(u);
}

}  // namespace

bool LumiApiUtil::is2xScreen() {
  // Asked each time: the device (and its screen's scale) may be another in a later start of the
  // process's state.
  auto screen = UIScreen::mainScreen();
  return screen && screen->scale() == 2.0;
}

Value LumiApiUtil::propertyListFromData(const std::optional<std::string>& data) {
  if (!data) return {};
  return NSPropertyListSerialization::propertyListWithData(*data);
}

std::optional<std::string> LumiApiUtil::dataFromPropertyList(const Value& plist) {
  // Nil is never serialised; it maps straight to nullopt.
  if (plist.isNil()) return std::nullopt;
  return NSPropertyListSerialization::dataWithPropertyList(plist, NSPropertyListFormat::Binary);
}

std::string LumiApiUtil::getLumiUrl(std::string_view appId) {
  return "lumiapp://app/" + std::string(appId) + "/";
}

std::string LumiApiUtil::getAppUrl(std::string_view appId) {
  return std::string(appId) + "://";
}

bool LumiApiUtil::isAppOpenUrl(std::string_view url, std::string_view appId) {
  std::string prefix = getAppUrl(appId);
  return url.substr(0, prefix.size()) == prefix;
}

bool LumiApiUtil::isAppInstalled(std::string_view appId) {
  return canOpen(getLumiUrl(appId));
}

bool LumiApiUtil::launchApp(std::string_view appId) {
  auto url = NSURL::URLWithString(getLumiUrl(appId));
  return url && UIApplication::sharedApplication()->openURL(url);
}

bool LumiApiUtil::isLMAppSupportApi() {
  return canOpen("lumi://");
}

std::string LumiApiUtil::_internal_getSDKVersion() {
  // With create set to false, a missing pasteboard is not made, and the version is then empty.
  auto board = UIPasteboard::pasteboardWithName(kSDKPasteboard, false);
  if (!board) return {};
  Value info = propertyListFromData(board->dataForPasteboardType(kApiContentKey));
  if (!info.isDictionary()) return {};
  Value version = info["version"];
  return version.isString() ? std::string(version.string()) : version.description();
}

std::string LumiApiUtil::getSDKVersion() {
  std::string version = _internal_getSDKVersion();
  // A "(null)" version is treated like an empty one.
  if (!version.empty() && version != "(null)") return version;
  return isLMAppSupportApi() ? "1.0" : "";
}
