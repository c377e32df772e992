// The application's side of the exchange with the Lumi app, which runs as a separate app on the
// device.  A message goes out as a binary property list on the "lumi_data" pasteboard (file data
// on "lumi_file") and Lumi is opened with "lumiapp://app/<appId>/"; Lumi answers the same way and
// opens "<appId>://...", which handleOpenURL reads and delivers to the delegate.
//
// What callers rely on:
// - registerApp runs once per launch, before anything is sent; every other call needs it.
// - sendReq / sendResp are YES only when the message was accepted, written and Lumi opened; a
//   refused message (over-long text, too large or undecodable thumbnail) leaves the pasteboards
//   as they were.
// - The "account" of the last message read from Lumi goes with the next message sent, and is
//   forgotten whenever Lumi is opened.
// - Failures are reported only by the results; nothing is shown or logged here.
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "Foundation/Value.h"
#include "screens/social/lumi/LMMessageRecords.h"

class NSURL;

// What Lumi sends back; both optional.
class LMApiDelegate {
 public:
  virtual ~LMApiDelegate() = default;
  virtual void onReq(const std::shared_ptr<BaseReq>& /*request*/) {}
  virtual void onResp(const std::shared_ptr<BaseResp>& /*response*/) {}
};

class LMApi {
 public:
  // NO for an empty id; otherwise keeps it and writes the registration entry.
  static bool registerApp(std::string_view appId);
  static bool isLMAppInstalled();
  static bool isLMAppSupportApi();
  static std::string getLMAppSupportMaxApiVersion();
  static std::string getApiVersion() { return "1.2"; }
  static std::string getLMAppInstallUrl();
  static bool openLMApp();
  static bool returnLMApp() { return openLMApp(); }
  static bool sendReq(const std::shared_ptr<BaseReq>& request);
  static bool sendResp(const std::shared_ptr<BaseResp>& response);
  // Whether the URL was Lumi's for this application.
  static bool handleOpenURL(const std::shared_ptr<NSURL>& url,
                            const std::weak_ptr<LMApiDelegate>& delegate);
  static bool handleAuthOpenUrl(const std::shared_ptr<NSURL>& url,
                                const std::weak_ptr<LMApiDelegate>& delegate);
  // The pairs of a query: "&"-separated, the key as it stands, the value everything after the
  // first "=" percent-decoded as UTF-8 ("" for a pair without "=").
  static ValueDictionary parseURLParams(std::string_view query);

  // The registered id (empty before registerApp).
  static std::string registeredAppId();
  // The account held for the next message (empty when none).
  static std::string conversationAccount();
};
