/*
 * Archives and unarchives AppRegisterInfo through three key tables, one per field kind, each
 * pairing an archive key with a member pointer. encodeWithCoder and initWithCoder walk the same
 * tables, so a field listed in a table is both written and read. Texts are written only when
 * present, while flags and numbers are always written.
 */
#include "screens/social/lumi/AppRegisterInfo.h"

#include "Foundation/NSClass.h"

namespace {

// The archive's keys of the texts and of the integers, with their fields.
struct RegisterTextKey {
  const char* key;
  LMText AppRegisterInfo::*field;
};
// Some keys differ from their member names; for example "appurl" fills appInstallUrl and
// "description" fills appDescription.
constexpr RegisterTextKey kRegisterTexts[] = {
    {"appID", &AppRegisterInfo::appID},
    {"appIdentifier", &AppRegisterInfo::appIdentifier},
    {"appName", &AppRegisterInfo::appName},
    {"appName4ZhTw", &AppRegisterInfo::appName4ZhTw},
    {"appName4EnUs", &AppRegisterInfo::appName4EnUs},
    {"description", &AppRegisterInfo::appDescription},
    {"description4ZhTw", &AppRegisterInfo::appDescription4ZhTw},
    {"description4EnUs", &AppRegisterInfo::appDescription4EnUs},
    {"appurl", &AppRegisterInfo::appInstallUrl},
    {"appiconurl", &AppRegisterInfo::appIconUrl},
    {"appwatermarkurl", &AppRegisterInfo::appWatermarkUrl},
};

struct RegisterFlagKey {
  const char* key;
  bool AppRegisterInfo::*field;
};
constexpr RegisterFlagKey kRegisterFlags[] = {
    {"added", &AppRegisterInfo::appAddedByUser},
    {"needUpdateInfo", &AppRegisterInfo::needUpdateInfo},
    {"needUpdateIcon", &AppRegisterInfo::needUpdateIcon},
    {"needUpdateWaterMark", &AppRegisterInfo::needUpdateWatermark},
};

struct RegisterNumberKey {
  const char* key;
  uint32_t AppRegisterInfo::*field;
};
constexpr RegisterNumberKey kRegisterNumbers[] = {
    {"appInfoVer", &AppRegisterInfo::appInfoVer},
    {"lastUpdateInfoTime", &AppRegisterInfo::lastUpdateInfoTime},
    {"lastUpdateWatermarkTime", &AppRegisterInfo::lastUpdateWatermarkTime},
    {"lastUpdateIconTime", &AppRegisterInfo::lastUpdateIconTime},
};

}  // namespace

NS_CLASS_IMPLEMENTATION(AppRegisterInfo) {}

std::string AppRegisterInfo::description() const {
  // Each absent text shows as "(null)", so a record with neither text gives "{ name:(null)
  // appid:(null)}".
  return "{ name:" + appName.value_or("(null)") + " appid:" + appID.value_or("(null)") + "}";
}

void AppRegisterInfo::encodeWithCoder(NSKeyedArchiver& coder) const {
  for (const auto& [key, field] : kRegisterTexts)
    if (const LMText& text = this->*field) coder.encodeObject(Value(*text), key);
  for (const auto& [key, field] : kRegisterFlags) coder.encodeBool(this->*field, key);
  // Numbers are archived as objects, not integers, so initWithCoder decodes them as objects.
  for (const auto& [key, field] : kRegisterNumbers) coder.encodeObject(Value(this->*field), key);
}

void AppRegisterInfo::initWithCoder(const NSKeyedUnarchiver& coder) {
  for (const auto& [key, field] : kRegisterTexts) {
    Value v = coder.decodeObjectForKey(key);
    // A missing key or any non-string value clears the field.
    this->*field = v.isString() ? LMText(std::string(v.string())) : std::nullopt;
  }
  for (const auto& [key, field] : kRegisterFlags) this->*field = coder.decodeBoolForKey(key);
  for (const auto& [key, field] : kRegisterNumbers) {
    Value v = coder.decodeObjectForKey(key);
    // Another kind, or a number out of range, reads as absent.
    long long n = v.isNumber() && v.kind() != Value::Kind::Bool ? v.longLongValue() : 0;
    // A value outside the uint32_t range becomes 0; for example -1 and 4294967296 both read as 0.
    this->*field = n >= 0 && n <= UINT32_MAX ? uint32_t(n) : 0;
  }
}
