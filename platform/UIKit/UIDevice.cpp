/*
 * Answers device questions from a single profile. A profile given to setProfile wins; otherwise
 * the property list at the path from ZEPT_DEVICE_PROFILE, or the Preferences file in the library
 * directory, is read once under the lock and cached. fromValue copies only the keys whose values
 * have the expected type and leaves defaults for the rest. Every accessor goes through profile(),
 * so it works on a copy taken under the mutex. resetProfile clears both the set and the loaded
 * profile, so the next query reads the file again. Orientation is held separately and announced to
 * the application and to observers when it changes.
 */
#include "UIKit/UIDevice.h"

#include <cstdlib>
#include <mutex>

#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSPropertyList.h"
#include "Foundation/ProcessState.h"
#include "UIKit/UIApplication.h"

namespace {

// The mutex guards both optionals; each access to them takes it.
struct ProfileState {
  std::mutex lock;
  std::optional<UIDeviceProfile> set;     // by a test
  std::optional<UIDeviceProfile> loaded;  // from the file, read once
};

ProfileState& profileState() {
  static ProfileState s;
  // A set profile, and the one read from the home's file, last until the process's state
  // restarts (ProcessState).
  static ProcessState::Forgetter forget(&UIDevice::resetProfile);
  forget.arm();
  return s;
}

std::string profilePath() {
  // The environment variable is used only when it is set and not empty.
  if (const char* p = std::getenv("ZEPT_DEVICE_PROFILE"); p && *p) return p;
  return NSLibraryDirectory() + "/Preferences/device-profile.plist";
}

UIDeviceProfile loadProfile() {
  Value v = propertyListWithContentsOfFile(profilePath());
  // Anything that is not a dictionary yields the default profile.
  return v.isDictionary() ? UIDeviceProfile::fromValue(v) : UIDeviceProfile{};
}

void readString(const Value& d, std::string_view key, std::string& out) {
  Value v = d[key];
  // An absent key or a non-string value leaves out unchanged.
  if (v.isString()) out = v.string();
}

void readNumber(const Value& d, std::string_view key, double& out) {
  Value v = d[key];
  // Zero, negative or non-numeric values keep the default, so a scale of 0 is never stored.
  if (v.isNumber() && v.doubleValue() > 0) out = v.doubleValue();
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // -1 marks any character that is not a hex digit; parseMac rejects it.
  return -1;
}

// Accepts exactly twelve hex digits, ignoring ':', '-' and spaces anywhere. A thirteenth digit
// fails at the n >= 6 check, and eleven digits fail because half a byte is left in high.
std::optional<std::array<uint8_t, 6>> parseMac(const std::string& text) {
  std::array<uint8_t, 6> mac{};
  size_t n = 0;
  int high = -1;
  for (char c : text) {
    if (c == ':' || c == '-' || c == ' ') continue;
    int d = hexDigit(c);
    if (d < 0 || n >= 6) return std::nullopt;
    if (high < 0) {
      high = d;
    } else {
      // Two digits make one byte: "1A" gives 1 * 16 + 10 = 26.
      mac[n++] = uint8_t(high * 16 + d);
      high = -1;
    }
  }
  if (n != 6 || high >= 0) return std::nullopt;
  return mac;
}

}  // namespace

UIDeviceProfile UIDeviceProfile::fromValue(const Value& d) {
  UIDeviceProfile p;
  // A value that is not a dictionary gives an all-default profile.
  if (!d.isDictionary()) return p;
  readString(d, "name", p.name);
  readString(d, "model", p.model);
  readString(d, "localizedModel", p.localizedModel);
  readString(d, "systemName", p.systemName);
  readString(d, "systemVersion", p.systemVersion);
  readString(d, "machine", p.machine);
  readNumber(d, "screenWidth", p.screenWidth);
  readNumber(d, "screenHeight", p.screenHeight);
  readNumber(d, "screenScale", p.screenScale);
  if (Value idiom = d["userInterfaceIdiom"]; idiom.isString()) {
    // Idiom strings other than these two keep the default.
    if (idiom.string() == "pad") p.userInterfaceIdiom = UIUserInterfaceIdiom::Pad;
    if (idiom.string() == "phone") p.userInterfaceIdiom = UIUserInterfaceIdiom::Phone;
  }
  readString(d, "interfaceName", p.interfaceName);
  if (Value mac = d["macAddress"]; mac.isString()) {
    // A MAC string that does not parse leaves the default address.
    if (auto parsed = parseMac(std::string(mac.string()))) p.macAddress = *parsed;
  }
  readString(d, "identifierForVendor", p.identifierForVendor);
  // The carrier is stored only when its value is a dictionary; its fields follow the same type
  // checks as the top level.
  if (Value c = d["carrier"]; c.isDictionary()) {
    UICarrierProfile carrier;
    readString(c, "carrierName", carrier.carrierName);
    readString(c, "mobileCountryCode", carrier.mobileCountryCode);
    readString(c, "mobileNetworkCode", carrier.mobileNetworkCode);
    readString(c, "isoCountryCode", carrier.isoCountryCode);
    // allowsVOIP is taken from any number through boolValue.
    if (Value voip = c["allowsVOIP"]; voip.isNumber()) carrier.allowsVOIP = voip.boolValue();
    p.carrier = carrier;
  }
  return p;
}

std::shared_ptr<UIDevice> UIDevice::currentDevice() {
  // One instance for the life of the process; its answers change with the profile, not with the
  // instance.
  static auto device = std::make_shared<UIDevice>();
  return device;
}

UIUserInterfaceIdiom UIDevice::userInterfaceIdiom() const {
  return profile().userInterfaceIdiom;
}

bool UIDevice::isMultitaskingSupported() const {
  return profile().multitaskingSupported;
}

UIDeviceProfile UIDevice::profile() {
  ProfileState& s = profileState();
  std::lock_guard<std::mutex> guard(s.lock);
  // A set profile wins, and the file is never read while it is set.
  if (s.set) return *s.set;
  // The file is read lazily while the lock is held, so concurrent first callers wait for a single
  // read.
  if (!s.loaded) s.loaded = loadProfile();
  // Returned by value, so callers keep a copy after the lock is released.
  return *s.loaded;
}

void UIDevice::setProfile(UIDeviceProfile profile) {
  ProfileState& s = profileState();
  std::lock_guard<std::mutex> guard(s.lock);
  // The loaded profile stays cached; it shows again only after resetProfile clears both.
  s.set = std::move(profile);
}

void UIDevice::resetProfile() {
  ProfileState& s = profileState();
  std::lock_guard<std::mutex> guard(s.lock);
  s.set.reset();
  s.loaded.reset();
}

std::string UIDevice::name() const {
  return profile().name;
}
std::string UIDevice::model() const {
  return profile().model;
}
std::string UIDevice::localizedModel() const {
  return profile().localizedModel;
}
std::string UIDevice::systemName() const {
  return profile().systemName;
}
std::string UIDevice::systemVersion() const {
  return profile().systemVersion;
}
std::string UIDevice::identifierForVendor() const {
  return profile().identifierForVendor;
}

namespace {

// Main thread only.  The device stands upright again when the process's state restarts.
struct HeldOrientation {
  UIDeviceOrientation held = UIDeviceOrientation::Portrait;
};

UIDeviceOrientation& heldOrientation() {
  static ProcessState::Slot<HeldOrientation> orientation;
  return orientation->held;
}

}  // namespace

UIDeviceOrientation UIDevice::orientation() const {
  return heldOrientation();
}

void UIDevice::setOrientation(UIDeviceOrientation orientation) {
  // Setting the same orientation again does nothing and posts no notification.
  if (orientation == heldOrientation()) return;
  heldOrientation() = orientation;
  // The application hears of the change before the notification reaches observers.
  UIApplication::sharedApplication()->deviceOrientationDidChange(orientation);
  NSNotificationCenter::defaultCenter()->postNotificationName(
      UIDeviceOrientationDidChangeNotification);
}

std::string UIDevice::hardwareMachine() {
  return profile().machine;
}

std::optional<std::array<uint8_t, 6>> UIDevice::linkLevelAddress(std::string_view interfaceName) {
  UIDeviceProfile p = profile();
  // An empty name, or any interface other than the profile's, has no address; the profile's own
  // macAddress is returned as it stands.
  if (interfaceName.empty() || interfaceName != p.interfaceName) return std::nullopt;
  return p.macAddress;
}
