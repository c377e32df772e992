// The two pasteboards that carry messages between this application and Lumi: "lumi_data", a
// binary property list mapping each app id to its message dictionary, and "lumi_file", the raw
// file data of the message in it (one slot for every application).  Reading either empties it:
// reading "lumi_data" consumes every application's entry, as the other side expects.
// Main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Value.h"

class AppCommunicateData;
class UIPasteboard;

class AppCommunicate {
 public:
  static std::string_view getDataPasteboardName() { return "lumi_data"; }
  // The most "lumi_data" may take to be read.  Every app of the device writes there, and this
  // app reads it whole at each share and each answer from Lumi: an app's message takes well under
  // 100 KB (a 32 KB thumbnail and short texts), while a board of 10 MB took two seconds and half
  // a gigabyte to read and write again.  A larger board is not read: a share writes its entry
  // alone in its place, and Lumi's answer on it is not taken.
  static constexpr size_t kMostDataBytes = 1 << 20;
  static std::string_view getFilePasteboardName() { return "lumi_file"; }
  static std::shared_ptr<UIPasteboard> getDataPasteboard();
  static std::shared_ptr<UIPasteboard> getFilePasteboard();

  // The whole dictionary of "lumi_data" (which is then emptied); nil when absent, unreadable or
  // larger than its bound.
  static Value propertyListForAllApp();
  static bool setPropertyList(const Value& plist, std::string_view appId);
  static Value propertyListForAppID(std::string_view appId);
  static bool setAppCommunicateData(const std::shared_ptr<AppCommunicateData>& data,
                                    std::string_view appId);
  static std::shared_ptr<AppCommunicateData> appCommunicateDataForAppID(std::string_view appId);
  // Empty data for nullopt; the app id picks no slot.
  static bool setFileData(const std::optional<std::string>& data, std::string_view appId);
  // What "lumi_file" held (then emptied).
  static std::optional<std::string> fileDataForAppID(std::string_view appId);
};
