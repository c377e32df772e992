/*
 * Drives sharing to Lumi: each share method calls readyToShare, then either builds a web-page
 * message with sendWebPage and hands it to LMApi, or sends plain text when there is nothing to
 * link. Page addresses come from the engine's share server, a kind, the configured appId and the
 * item's id. Thumbnails come from cached pictures re-encoded as JPEG within kMessageThumbLimit.
 * registerEngine registers under the bundle's first URL scheme on each launch, and posts the
 * install report only while the "lumi" cache value is not a non-empty string. Incoming show
 * requests reach onReq, which puts the message in an alert.
 */
#include "screens/social/lumi/LMEngine.h"

#include "Foundation/NSBundle.h"
#include "Foundation/NSString.h"
#include "UIKit/UIAlertView.h"
#include "UIKit/UIImage.h"
#include "core/NSConfig.h"
#include "core/NSMsgSend.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/UIFilePath.h"
#include "model/NSProduct.h"
#include "model/Status.h"
#include "model/User.h"
#include "net/api/ClientRequest.h"
#include "net/api/PlatformShortLink.h"
#include "ui/framework/PHProgressHUD.h"

namespace {

constexpr int32_t kShareEvent = 35;
constexpr int32_t kInstallEvent = 906;
constexpr std::string_view kInstallReportedKey = "lumi";
// thumbnailOfImageURL accepts only encodings of at most this many bytes.
constexpr size_t kMessageThumbLimit = 32768;

// The first URL scheme the bundle declares.
std::string firstURLScheme() {
  // Anything but a string at CFBundleURLTypes[0].CFBundleURLSchemes[0] gives an empty scheme, and
  // registerEngine registers that empty scheme as is.
  Value types = NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleURLTypes");
  Value first = types[0]["CFBundleURLSchemes"][0];
  return first.isString() ? std::string(first.string()) : std::string();
}

// The event type and its data travel together in one NSMsgSend posted on kLogAction.
void postUsage(int32_t type, Value data) {
  auto msg = std::make_shared<NSMsgSend>();
  msg->type = type;
  msg->data = std::move(data);
  postNotificationObject(kLogAction, msg);
}

// Post event 35 and check Lumi is there.
bool readyToShare() {
  // The event goes out before the check, so it is posted even when Lumi is missing and nothing is
  // sent.
  LMEngine::recordLumi();
  if (LMEngine::isCanSendWX()) return true;
  PHProgressHUD::showPrompt("未安装路米或者版本不支持！");
  return false;
}

// Strings come back as they are, nil as an empty string, and any other value as its description.
std::string configValue(std::string_view key) {
  Value v = NSConfig::readValueWithKey(key);
  return v.isString() ? std::string(v.string()) : v.isNil() ? std::string() : v.description();
}

// Without an engine configuration the server part is empty, and page addresses then start with
// "/".
std::string shareServer() {
  auto config = NSConfig::engine();
  return config ? config->shareServerURL() : std::string();
}

// For example, kind "shopitem" and id 42 give "<server>/shopitem/<appId>/42/".
std::string pageURL(std::string_view kind, int64_t id) {
  return shareServer() + "/" + std::string(kind) + "/" + configValue("appId") + "/" +
         std::to_string(id) + "/";
}

void sendWebPage(std::string title, std::string description, std::string_view image,
                 std::string page) {
  auto message = LMMediaMessage::message();
  message->title = std::move(title);
  message->description = std::move(description);
  // With no image, or a picture that is not cached or never fits the limit, the thumbnail stays
  // absent.
  if (!image.empty()) message->thumbData = LMEngine::thumbnailOfImageURL(image);
  auto object = LMWebpageObject::object();
  // An empty page string still sets an address, which the records send; only nullopt would be
  // refused.
  object->webpageUrl = std::move(page);
  message->mediaObject = object;
  auto request = std::make_shared<SendMessageToLMReq>();
  request->message = message;
  // A refused share ends silently.
  LMApi::sendReq(request);
}

std::string unescapeLineBreaks(std::string text) {
  // The two-character sequences backslash-r and backslash-n become real CR and LF, so an escaped
  // pair such as backslash-r backslash-n turns into one CR LF break.
  replaceAll(text, "\\r", "\r");
  replaceAll(text, "\\n", "\n");
  return text;
}

}  // namespace

void LMEngine::registerEngine() {
  LMApi::registerApp(firstURLScheme());
  Value reported = NSConfig::readCacheValueWithKey(kInstallReportedKey);
  // Any non-empty string counts as already reported; the mark is written only after the event has
  // been posted.
  if (reported.isString() && !reported.string().empty()) return;
  postUsage(kInstallEvent,
            Value(makeArray({Value(int64_t(kInstallEvent)), Value(isCanSendWX() ? "1" : "0")})));
  NSConfig::setCacheValue(Value("1"), kInstallReportedKey);
}

bool LMEngine::isCanSendWX() {
  return LMApi::isLMAppInstalled() && LMApi::isLMAppSupportApi();
}

void LMEngine::recordLumi() {
  postUsage(kShareEvent, Value(makeArray({Value(int64_t(kShareEvent))})));
}

bool LMEngine::handleOpenURL(const std::shared_ptr<NSURL>& url,
                             const std::weak_ptr<LMApiDelegate>& delegate) {
  return LMApi::handleOpenURL(url, delegate);
}

void LMEngine::onReq(const std::shared_ptr<BaseReq>& request) {
  // Only a show request is handled; every other request is ignored.
  if (auto show = std::dynamic_pointer_cast<ShowMessageFromLMReq>(request))
    viewContent(show->message);
}

// Share results are neither shown nor logged.
void LMEngine::onResp(const std::shared_ptr<BaseResp>&) {}

void LMEngine::viewContent(const std::shared_ptr<LMMediaMessage>& message) {
  if (!message) return;
  // Extra info is read only when the media object is an app-extend object; otherwise it prints as
  // "(null)".
  auto extend = std::dynamic_pointer_cast<LMAppExtendObject>(message->mediaObject);
  auto nullable = [](const LMText& text) { return text ? *text : std::string("(null)"); };
  // Absent title or description prints as "(null)", and a missing thumbnail as 0 bytes.
  std::string body =
      "Title:" + nullable(message->title) + " \nContent:" + nullable(message->description) +
      " \nMessage:" + (extend ? nullable(extend->extInfo) : std::string("(null)")) +
      " \nThumb:" + std::to_string(message->thumbData ? message->thumbData->size() : 0) +
      " bytes\n\n";
  auto alert = std::make_shared<UIAlertView>("Message from Lumi", body,
                                             std::weak_ptr<UIAlertViewDelegate>(), "OK");
  alert->show();
}

void LMEngine::sendTextContent(const std::string& text) {
  // Goes straight to LMApi with no usage event and no installation check; sendWeibo reaches it
  // only after its own readyToShare.
  auto request = std::make_shared<SendMessageToLMReq>();
  request->bText = true;
  request->text = text;
  LMApi::sendReq(request);
}

void LMEngine::sendWebMessage(const std::string& title, const std::string& text, const std::string&,
                              const std::string& webUrl) {
  if (!readyToShare()) return;
  sendWebPage("[好文分享]", title + "-" + text, {}, webUrl);
}

void LMEngine::sendWeibo(const std::shared_ptr<Status>& status) {
  // The readiness check runs before the null test, so a null status still posts event 35.
  if (!readyToShare() || !status) return;
  std::string name = status->user ? status->user->screenName : std::string();
  std::string text = status->text.str();
  std::string description = "@" + name + ":\r\n" + text;
  std::string plainTitle = "[" + NSLocalizedString("ShardOdoZu") + "]\n@" + name + ":\n" + text;
  const auto& retweet = status->retweetedStatus;
  if (retweet) {
    std::string retweetName = retweet->user ? retweet->user->screenName : std::string();
    std::string retweetText = retweet->text.str();
    // For a repost, a platform link in either text, or a picture on the reposted status, makes a
    // web page; otherwise both texts go out as plain text.
    auto link = getLinkByContent(text + " " + retweetText);
    if (!link && retweet->thumbnailPic.empty()) {
      sendTextContent(plainTitle + "\n//@" + retweetName + ":\n" + retweetText);
      return;
    }
    description = "@" + name + ":\n" + text + "\n//@" + retweetName + ":\n" + retweetText;
  } else if (!getLinkByContent(text) && status->thumbnailPic.empty()) {
    sendTextContent(plainTitle);
    return;
  }
  // The status's own picture wins over the reposted one; with neither, sendWebPage gets an empty
  // image and sets no thumbnail.
  std::string picture = !status->thumbnailPic.empty() ? status->thumbnailPic.str()
                        : retweet                     ? retweet->thumbnailPic.str()
                                                      : std::string();
  // The page is the status's own share page, also when it is a repost.
  sendWebPage("[" + NSLocalizedString("ShardOdoZu") + "]", description, picture,
              pageURL("share", status->statusId));
}

void LMEngine::sendTessamorn(const std::shared_ptr<NSProduct>& product) {
  if (!readyToShare() || !product) return;
  sendWebPage("[精品推荐]", product->info, product->imageSPath,
              pageURL("shopitem", product->productId));
}

void LMEngine::sendTessamorn(const std::string& text, const std::string& image,
                             const std::string& webPage) {
  if (!readyToShare()) return;
  sendWebPage(NSLocalizedString("ShareTheme"), "好东西推荐:" + text, image, webPage);
}

void LMEngine::sendXinPinShiYong(const std::shared_ptr<NSProduct>& product) {
  // Escaped line breaks in the product info become real ones; this runs before the checks, so it
  // happens even when nothing is sent.
  std::string info = product ? unescapeLineBreaks(product->getProductInfo()) : std::string();
  if (!readyToShare() || !product) return;
  sendWebPage("[新品推荐，免费试用]", info, product->imageSPath,
              pageURL("shopitem", product->productId));
}

void LMEngine::sendXinPinShiYong(const std::string& text, const std::string& image) {
  if (!readyToShare()) return;
  // No page is given, so the message carries an empty address.
  sendWebPage("[新品推荐，免费试用]", unescapeLineBreaks(text), image, "");
}

std::optional<std::string> LMEngine::getLinkByContent(std::string_view text) {
  return firstPlatformShortLink(text);
}

std::optional<std::string> LMEngine::thumbnailOfImageURL(std::string_view url) {
  // nullopt when no cached file is found for the URL or the file does not load as an image.
  auto path = UIFilePath::getImageWithPath(url, 0);
  if (!path) return std::nullopt;
  auto image = UIImage::imageWithContentsOfFile(*path);
  if (!image) return std::nullopt;
  // The bytes that passed the size test are the thumbnail: encoding the picture again could
  // grow past Lumi's limit and get the whole share refused.
  for (CGFloat quality : {0.25, 0.9, 0.5, 0.1, 0.01, 0.001}) {
    auto jpeg = UIImageJPEGRepresentation(image, quality);
    if (jpeg && jpeg->size() <= kMessageThumbLimit) return jpeg;
  }
  return std::nullopt;
}

std::string LMEngine::registeredAppId() {
  return LMApi::registeredAppId();
}
