/*
 * Runs the platform's web sign-in in two steps. startAuthorize shows the authorisation dialog with
 * this object as its delegate, and the dialog hands back either a code or an error code. A code is
 * exchanged by a POST to the token endpoint, whose reply comes back through requestFinished or
 * requestFailed. Outcomes reach the weak delegate as success or failure calls. At most one
 * exchange is held in request_ at a time, and the object must be owned by a shared_ptr because the
 * callbacks use shared_from_this and weak self.
 */
#include "net/api/WBAuthorize.h"

#include "CFNetwork/NSHTTPCookie.h"
#include "Common/JXKit/NSString+JXKitDeserializing.h"
#include "Foundation/NSString.h"
#include "Foundation/NSURL.h"
#include "core/FeedbackPresenter.h"
#include "core/NSConfig.h"
#include "net/api/URLHelper.h"
#include "net/api/WBAuthorizeWebView.h"
#include "net/api/WBEngine.h"
#include "net/http/HXHTTPRequest.h"

namespace {

// Seconds the token exchange may take before it ends in requestFailed.
constexpr double kExchangeTimeout = 120;
// Code in WBEngine's error domain, reported when the token reply lacks a token or uid, including a
// reply that is not JSON at all.
constexpr long kTokenReplyWithoutToken = 101;

// A text of a JSON value that names an id or a token: strings as they are, numbers in decimal.
std::optional<std::string> idText(const Value& v) {
  // A uid sent as the number 1234 and one sent as "1234" both give "1234"; any other JSON kind,
  // such as null or a dictionary, counts as missing.
  if (v.isString()) return std::string(v.string());
  if (v.isNumber()) return v.description();
  return std::nullopt;
}

}  // namespace

WBAuthorize::WBAuthorize(std::string appKey, std::string appSecret)
    : appKey_(std::move(appKey)), appSecret_(std::move(appSecret)) {}

WBAuthorize::~WBAuthorize() {
  // Detaches and cancels a pending exchange so that no reply is routed once the authorizer is
  // gone.
  if (request_) request_->clearDelegatesAndCancel();
}

std::string WBAuthorize::oauthURL(std::string_view path) {
  return "https://" + NSConfig::platformApiHost() + std::string(path);
}

void WBAuthorize::startAuthorize() {
  // The dialog looks for code= or error_code= only on redirects to redirectURI_, so redirectURI_
  // must be set before this call.
  auto params = Value::dictionaryOf({{"client_id", Value(appKey_)},
                                     {"response_type", Value("code")},
                                     {"redirect_uri", Value(redirectURI_)},
                                     {"display", Value("mobile")},
                                     {"with_offical_account", Value("1")}})
                    .dictionary();
  std::string url = URLHelper::getURL(oauthURL("/oauth2/authorize"), params);
  // setUp builds the views that loadRequestWithURL and show use, so it must run first.
  auto dialog = std::make_shared<WBAuthorizeWebView>();
  dialog->setUp();
  dialog->setDelegate(std::dynamic_pointer_cast<WBAuthorizeWebViewDelegate>(shared_from_this()));
  dialog->setRedirectURI(redirectURI_);
  dialog->loadRequestWithURL(NSURL::URLWithString(url));
  dialog->show(true);
}

void WBAuthorize::authorizeWebViewDidReceiveAuthorizeCode(WBAuthorizeWebView& webView,
                                                          const std::string& code) {
  // Holds this object for the call, because a delegate reacting to the outcome may drop its last
  // reference.
  auto keep = shared_from_this();
  webView.hide(true);
  // Read as the code arrives, so the follow switch's state stays available through needAttend()
  // after the dialog is gone.
  needAttend_ = webView.needAttend();
  requestAccessTokenWithAuthorizeCode(code);
}

void WBAuthorize::authorizeWebViewDidReceiveErrorCode(WBAuthorizeWebView& webView,
                                                      const std::string& errorCode) {
  auto keep = shared_from_this();
  webView.hide(true);
  needAttend_ = webView.needAttend();
  auto delegate = delegate_.lock();
  if (!delegate) return;
  // A reader's cancel becomes a null error, as the delegate's contract says; another code such as
  // "21327" becomes an NSError with code 21327 whose userInfo keeps the text.
  if (errorCode == kCancelledCode) {
    delegate->authorizeDidFail(*this, nullptr);
    return;
  }
  Value code(errorCode);
  delegate->authorizeDidFail(*this,
                             NSError::errorWithDomain(WBEngine::kErrorDomain, code.intValue(),
                                                      Value::dictionaryOf({{"error_code", code}})));
}

void WBAuthorize::cancelExchange() {
  if (!request_) return;
  request_->clearDelegatesAndCancel();
  request_ = nullptr;
}

void WBAuthorize::requestAccessTokenWithAuthorizeCode(const std::string& code) {
  // A newer code replaces any exchange still running, so only the latest request's reply reaches
  // requestFinished.
  cancelExchange();
  auto params = Value::dictionaryOf({{"client_id", Value(appKey_)},
                                     {"client_secret", Value(appSecret_)},
                                     {"grant_type", Value("authorization_code")},
                                     {"redirect_uri", Value(redirectURI_)},
                                     {"code", Value(code)}})
                    .dictionary();
  auto url = NSURL::URLWithString(URLHelper::getURL(oauthURL("/oauth2/access_token"), params));
  // If the address cannot be built, the exchange ends here with no delegate call.
  if (!url) return;
  auto request = HXHTTPRequest::requestWithURL(url);
  request->setRequestMethod("POST");
  request->setDelegate(weakSelf<NSObject>());
  // The callbacks hold only a weak self, so a pending request does not keep the authorizer alive;
  // once it is gone they do nothing.
  auto self = weakSelf<WBAuthorize>();
  request->setDidFinishSelector(Selector("requestFinished:", self, [self](const Value& r) {
    if (auto s = self.lock()) s->requestFinished(r.object<HXHTTPRequest>());
  }));
  request->setDidFailSelector(Selector("requestFailed:", self, [self](const Value& r) {
    if (auto s = self.lock()) s->requestFailed(r.object<HXHTTPRequest>());
  }));
  request->setTimeOutSeconds(kExchangeTimeout);
  request_ = request;
  request->startAsynchronous();
}

void WBAuthorize::requestFinished(const std::shared_ptr<HXHTTPRequest>& request) {
  auto keep = shared_from_this();
  // A missing request or body leaves reply empty, which takes the failure branch below.
  auto body = request ? request->responseString() : nullptr;
  Value reply = body ? objectFromJSONString(*body) : Value();
  auto delegate = delegate_.lock();
  auto token = reply.isDictionary() ? idText(reply["access_token"]) : std::nullopt;
  auto uid = reply.isDictionary() ? idText(reply["uid"]) : std::nullopt;
  // Both a token and a uid are required; expires_in is read only after both are found.
  if (token && uid) {
    long long expiresIn = reply["expires_in"].longLongValue();
    if (delegate) delegate->authorizeDidSucceed(*this, *token, *uid, expiresIn);
    // The sign-in is forgotten, so that the next one starts afresh; the platform's device
    // cookie is kept, or the next sign-in would be held by someone else's guesses.
    auto& cookies = NSHTTPCookieStorage::sharedHTTPCookieStorage();
    // Every other cookie, including those of other hosts, is deleted; only kDeviceCookie on the
    // API host remains.
    for (auto& cookie : cookies.cookies())
      if (cookie->name() != kDeviceCookie || cookie->domain() != NSConfig::platformApiHost())
        cookies.deleteCookie(cookie);
    return;
  }
  if (delegate) {
    delegate->authorizeDidFail(
        *this,
        NSError::errorWithDomain(WBEngine::kErrorDomain, kTokenReplyWithoutToken,
                                 Value::dictionaryOf({{"WeiBoSDKErrorCodeKey", Value("203")}})));
  }
  // Runs after the delegate has already heard of the failure, and only for this one error code in
  // a JSON reply.
  if (reply.isDictionary() && reply["error_code"].intValue() == 21325) showPrompt("请重新绑定！");
}

void WBAuthorize::requestFailed(const std::shared_ptr<HXHTTPRequest>& request) {
  auto keep = shared_from_this();
  // A missing request gives a null error, which the delegate reads as a cancel.
  if (auto delegate = delegate_.lock())
    delegate->authorizeDidFail(*this, request ? request->error() : nullptr);
}

std::string WBAuthorize::serializeURL(std::string_view base, const ValueDictionary& params,
                                      std::string_view) {
  std::string out(base);
  bool first = true;
  // With no params the base comes back unchanged; the HTTP method argument is never read.
  if (!params) return out;
  params->enumerate([&](const std::string& key, const Value& value) {
    if (value.isData() || value.isObject()) return;
    // The first pair gets "?", or "&" when the base already has a query; e.g. base ".../p?x=1"
    // with {a:"b c"} gives ".../p?x=1&a=b%20c".
    out += first ? (out.find('?') != std::string::npos ? "&" : "?") : "&";
    first = false;
    // If escaping fails, the pair is written as "key=" with an empty value.
    out += key + "=" +
           CFURLCreateStringByAddingPercentEscapes(value.description(), {}, "!*'();:@&=+$,/?%#[]",
                                                   NSUTF8StringEncoding)
               .value_or("");
  });
  return out;
}

std::optional<std::string> WBAuthorize::getParamValueFromUrl(std::string_view url,
                                                             std::string_view name) {
  std::string key(name);
  // "code" becomes "code=", a name already ending in "=" is kept as is, and an empty name searches
  // for "=".
  if (key.empty() || key.back() != '=') key += '=';
  size_t at = url.find(key);
  // The first occurrence decides, as the platform's apps read their replies.
  if (at == std::string_view::npos) return std::nullopt;
  if (at > 0) {
    char before = url[at - 1];
    // For "...?error_code=21330", the search for "code=" first lands inside "error_code=", after
    // "_", so asking for "code" gives nullopt rather than a wrong value.
    if (before != '?' && before != '&' && before != '#') return std::nullopt;
  }
  size_t start = at + key.size();
  size_t end = url.find('&', start);
  // The value runs to the next "&" or to the end and is then percent-decoded; e.g.
  // "code=ab%20c&s=1" gives "ab c".
  std::string_view raw = url.substr(start, end == std::string_view::npos ? url.npos : end - start);
  return stringByReplacingPercentEscapesUsingEncoding(raw, NSUTF8StringEncoding);
}
