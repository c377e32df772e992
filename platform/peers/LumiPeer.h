// The Lumi app as it stands on the device for tests: installed, it takes "lumiapp" URLs (and,
// with API support, "lumi"), and writes "lumi_sdk_infomation" when given a version.
//
// When an application opens "lumiapp://app/<id>/" the peer reads "lumi_register" (leaving it as
// it is), takes the application's entry from "lumi_data" and the bytes of "lumi_file", empties
// both, checks the entry against the wire format and keeps it with what it found wrong.  It
// answers only when the test says so: it writes its message into the pasteboards, then opens
// "<id>://..." through UIApplicationDriver::openURL and returns the application's answer.
// A receiver, when set, hears of each message as it is kept (the app program prints them when
// it runs with the peer installed).
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Value.h"

class LumiPeer {
 public:
  struct Received {
    std::string appId;
    // The entry as read; nil when "lumi_data" held none for the id.
    Value message;
    // The ids of the other applications' entries "lumi_data" held beside it.
    std::vector<std::string> others;
    std::string fileData;
    // What breaks the wire format ("thumbData too large", ...); empty when nothing does.
    std::vector<std::string> faults;
  };

  // Installs the peer; a non-empty version is written to "lumi_sdk_infomation".
  static std::shared_ptr<LumiPeer> install(bool apiSupport = true, std::string_view version = {});
  // Uninstalls it and removes its pasteboards.
  void uninstall();

  const std::vector<Received>& received() const { return received_; }
  void setReceiver(std::function<void(const Received&)> receiver) {
    receiver_ = std::move(receiver);
  }
  // The registration entries read at the last opening ("lumi_register").
  const Value& registrations() const { return registrations_; }

  // ---- answers; each returns the application's answer to the URL opened.
  // A send-message response (2020, or 2010 when `fromOldLumi`) with "result" and, when not
  // empty, "account".
  bool sendResponse(std::string_view appId, int result, std::string_view account = {},
                    bool fromOldLumi = false);
  // A show-message request (1010) of the object type with its texts, ext info and thumbnail.
  bool showRequest(std::string_view appId, int objectType, std::string_view title,
                   std::string_view description, std::string_view extInfo,
                   std::string_view thumbData = {});
  // A get-message request (2000).
  bool getRequest(std::string_view appId);
  // Opens "<id>://timeline/auth/<allow|deny>?<query>".
  bool authorisation(std::string_view appId, bool allow, std::string_view query);
  // Writes the raw bytes into "lumi_data" (and "lumi_file"), then opens "<id>://<path>".
  bool sendRaw(std::string_view appId, std::string_view dataBytes, std::string_view fileBytes = {},
               std::string_view path = "app/");
  // Writes the entries (app id -> message dictionary) as a binary property list, then opens.
  bool sendEntries(std::string_view appId, const Value& entries, std::string_view fileBytes = {});

 private:
  void receive(const std::string& url);
  std::vector<Received> received_;
  Value registrations_;
  std::function<void(const Received&)> receiver_;
};
