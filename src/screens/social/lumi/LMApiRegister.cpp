/*
 * Writes this application's entry into the shared registration pasteboard. The existing
 * property-list dictionary under "content" is read, the entry keyed by the app id is replaced, and
 * the whole dictionary is written back. The entry holds the icon bytes, the bundle identifier, the
 * display name and the app id, all taken from the main bundle.
 */
#include "screens/social/lumi/LMApiRegister.h"

#include "Foundation/NSBundle.h"
#include "Foundation/NSFileManager.h"
#include "UIKit/UIPasteboard.h"
#include "screens/social/lumi/LumiApiUtil.h"

namespace {

constexpr std::string_view kRegisterContentKey = "content";

std::string infoString(std::string_view key) {
  Value v = NSBundle::mainBundle()->objectForInfoDictionaryKey(key);
  return v.isString() ? std::string(v.string()) : std::string();
}

// Picks the icon file for the screen scale: the first listed name whose "@2x" matches the scale,
// else the last string listed, else the single CFBundleIconFile, else a default name.
std::string iconName() {
  bool twice = LumiApiUtil::is2xScreen();
  auto bundle = NSBundle::mainBundle();
  Value files = bundle->objectForInfoDictionaryKey("CFBundleIconFiles");
  if (files.isArray() && files.array()->count() > 0) {
    std::string last;
    for (const Value& name : *files.array()) {
      if (!name.isString()) continue;
      std::string text(name.string());
      bool retina = text.find("@2x") != std::string::npos;
      if (retina == twice) return text;
      last = text;
    }
    if (!last.empty()) return last;
  } else if (files.isNil()) {
    Value single = bundle->objectForInfoDictionaryKey("CFBundleIconFile");
    if (single.isString()) return std::string(single.string());
  }
  return twice ? "Icon@2x.png" : "Icon.png";
}

}  // namespace

Value LMApiRegister::getRegisterDictionary(const std::shared_ptr<UIPasteboard>& pasteboard) {
  if (!pasteboard) return {};
  Value plist =
      LumiApiUtil::propertyListFromData(pasteboard->dataForPasteboardType(kRegisterContentKey));
  // Anything that is not a dictionary, including unreadable data, gives an empty Value.
  return plist.isDictionary() ? plist : Value();
}

std::string LMApiRegister::getIconString() {
  return NSBundle::mainBundle()->bundlePath() + "/" + iconName();
}

ValueDictionary LMApiRegister::buildAppDictionary(std::string_view appId) {
  auto entry = makeDictionary();
  auto& files = NSFileManager::defaultManager();
  auto icon = files.contentsAtPath(getIconString());
  // If the chosen icon cannot be read, the plain "Icon.png" is tried, and with neither the entry
  // simply has no "appIcon".
  if (!icon) icon = files.contentsAtPath(NSBundle::mainBundle()->bundlePath() + "/Icon.png");
  if (icon) entry->setObject(Value::data(*icon), "appIcon");
  std::string identifier = infoString("CFBundleIdentifier");
  if (!identifier.empty()) entry->setObject(Value(identifier), "appIdentifier");
  std::string name = infoString("CFBundleDisplayName");
  // Falls back to CFBundleName when no display name is set.
  if (name.empty()) name = infoString("CFBundleName");
  if (!name.empty()) entry->setObject(Value(name), "appName");
  entry->setObject(Value(std::string(appId)), "appID");
  return entry;
}

bool LMApiRegister::registerApp(std::string_view appId) {
  if (appId.empty()) return false;
  auto board =
      UIPasteboard::pasteboardWithName(getRegisterPasteboardName(), true, kMostRegisterBytes);
  if (!board) return false;
  Value existing = getRegisterDictionary(board);
  ValueDictionary all =
      existing.isDictionary() ? existing.dictionary()->mutableCopy() : makeDictionary();
  all->setObject(Value(buildAppDictionary(appId)), appId);
  auto data = LumiApiUtil::dataFromPropertyList(Value(all));
  // If the dictionary cannot be serialised, nothing is written.
  if (!data) return false;
  // Filled before it is made persistent, so that a new pasteboard is written once.
  board->setData(*data, kRegisterContentKey);
  board->setPersistent(true);
  return true;
}
