// The application's only entry to the Lumi app.  At start-up it registers the application with
// Lumi and reports once per installation (usage event 906) whether Lumi can be used; it turns a
// status, an article or a product into a Lumi share and hands it to LMApi; it shows what Lumi
// asks to show.
//
// What callers rely on:
// - registerEngine runs once per launch, after the configuration store and the bus exist.
// - Every share but sendTextContent first posts usage event 35 on "log_action", then, when Lumi
//   is missing or too old, shows "未安装路米或者版本不支持！" and sends nothing.
// - A share that Lumi's limits refuse ends silently; share results are neither shown nor logged.
// Main thread only; the engine has no state of its own besides the persistent "lumi" mark.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "screens/social/lumi/LMApi.h"

class NSURL;
struct NSProduct;
struct Status;

class LMEngine {
 public:
  static void registerEngine();
  static bool isCanSendWX();
  static void recordLumi();
  static bool handleOpenURL(const std::shared_ptr<NSURL>& url,
                            const std::weak_ptr<LMApiDelegate>& delegate);
  static void onReq(const std::shared_ptr<BaseReq>& request);
  static void onResp(const std::shared_ptr<BaseResp>& response);
  static void viewContent(const std::shared_ptr<LMMediaMessage>& message);

  static void sendTextContent(const std::string& text);
  // An article as a web page: title "[好文分享]", description "<title>-<text>"; the image is not
  // used.
  static void sendWebMessage(const std::string& title, const std::string& text,
                             const std::string& image, const std::string& webUrl);
  static void sendWeibo(const std::shared_ptr<Status>& status);
  static void sendTessamorn(const std::shared_ptr<NSProduct>& product);
  static void sendTessamorn(const std::string& text, const std::string& image,
                            const std::string& webPage);
  static void sendXinPinShiYong(const std::shared_ptr<NSProduct>& product);
  static void sendXinPinShiYong(const std::string& text, const std::string& image);

  // The first platform short link in the text, or nullopt.
  static std::optional<std::string> getLinkByContent(std::string_view text);

  // The JPEG bytes of the cached picture of the URL for a share's thumbnail: the first encoding
  // (qualities 0.25, 0.9, 0.5, 0.1, 0.01, 0.001) of at most 32,768 bytes; nullopt when the
  // picture is not cached or none fits.
  static std::optional<std::string> thumbnailOfImageURL(std::string_view url);

  // The id registered with (empty before registerEngine).
  static std::string registeredAppId();
};
