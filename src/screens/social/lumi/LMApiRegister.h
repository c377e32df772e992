// Writes this application's registration entry into "lumi_register", the pasteboard where Lumi
// finds the applications that may share to it: a binary property list mapping each app id to its
// entry {"appID", "appIdentifier", "appName", "appIcon"}.  Other applications' entries are kept.
// Main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "Foundation/Value.h"

class UIPasteboard;

class LMApiRegister {
 public:
  static std::string_view getRegisterPasteboardName() { return "lumi_register"; }
  // The most the pasteboard's file may take to be read.  Every app of the device writes there,
  // and this app reads and writes it at each start before its first screen: some fifty apps'
  // entries with their icons take well under it, while a board of 10 MB took half a second.  A
  // larger board is not read, and this app's entry alone is written in its place.
  static constexpr size_t kMostRegisterBytes = 1 << 20;
  // The decoded dictionary on the pasteboard (read without emptying it); nil otherwise.
  static Value getRegisterDictionary(const std::shared_ptr<UIPasteboard>& pasteboard);
  // The path of the application's icon file for this screen.
  static std::string getIconString();
  static ValueDictionary buildAppDictionary(std::string_view appId);
  static bool registerApp(std::string_view appId);
};
