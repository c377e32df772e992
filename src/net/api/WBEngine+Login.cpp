// The platform client's login: single sign-on through the platform's app, the web login's
// engine side, and completing a login (token stored, profile fetched, "weibo_login" posted).
#include <cstdlib>
#include <regex>

#include "Common/JXKit/NSString+JXKitDeserializing.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSDate.h"
#include "Foundation/NSURL.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIDevice.h"
#include "core/FeedbackPresenter.h"
#include "core/NSObject+UIViewBusy.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/UIFilePath.h"
#include "model/User.h"
#include "model/ZizaJsonStatusParser.h"
#include "net/api/WBEngine.h"
#include "net/http/Reachability.h"

namespace {

// Event code recorded with the failure text when the web login fails.
constexpr int kLoginFailedEvent = 905;
// The profile fetch's timeout; being 60, the GET path keeps it.
constexpr int kProfileTimeOutSec = 60;
// Error code of the NSError sent when the platform's app reports invalid parameters.
constexpr long kInvalidSsoParams = 202;
// Kind passed to UIFilePath::localPath to find where the profile JSON is saved.
constexpr int kProfileFileKind = 5;

double nowSince1970() {
  return NSDate::timeIntervalSince1970(NSDate::date());
}

// The expiry of a token valid for the text's seconds; 0 seconds (or none at all) is a token
// without end.
double expiryAfter(const std::optional<std::string>& seconds) {
  // atoll turns text that is not a number into 0, so "abc" gives a token without end, while "7200"
  // gives now + 7200 seconds.
  long long s = seconds ? std::atoll(seconds->c_str()) : 0;
  if (s == 0) return NSDate::timeIntervalSince1970(NSDate::distantFuture());
  return nowSince1970() + double(s);
}

// The text without the queries of the addresses it names: a failed exchange's address carries
// the app secret and the code, and neither belongs in the usage log.
std::string withoutQueries(const std::string& text) {
  static const std::regex address(R"((\w+://[^\s"'?#]*)[?#][^\s"']*)");
  return std::regex_replace(text, address, "$1");
}

}  // namespace

// Being logged in already only tells the delegate; the login still goes ahead.
void WBEngine::logIn() {
  if (isLoggedIn()) tellDelegate([this](WBEngineDelegate& d) { d.engineAlreadyLoggedIn(*this); });
  if (!Reachability::isConnectedToNetwork()) {
    showPrompt(NSBundle::mainBundle()->localizedStringForKey("NetworkError"));
    return;
  }
  // The web login runs only when no platform app could be opened for single sign-on.
  if (ssoLogin()) return;
  authorize_ = std::make_shared<WBAuthorize>(appKey_, appSecret_);
  authorize_->setDelegate(std::dynamic_pointer_cast<WBAuthorizeDelegate>(shared_from_this()));
  authorize_->setRedirectURI(redirectURI_.empty() ? std::string("http://") : redirectURI_);
  authorize_->startAuthorize();
}

// The flag is true only when a platform app was actually opened; handleOpenURL and
// applicationDidBecomeActive act only while it is true. On iPad the HD app's scheme is tried
// first, and the phone scheme is the fallback.
bool WBEngine::ssoLogin() {
  ssoLoggingIn_ = false;
  auto device = UIDevice::currentDevice();
  if (!device->isMultitaskingSupported()) return false;
  auto params = Value::dictionaryOf({{"client_id", Value(appKey_)},
                                     {"redirect_uri", Value(redirectURI_)},
                                     {"callback_uri", Value(ssoCallbackScheme_)},
                                     {"with_offical_account", Value("1")}})
                    .dictionary();
  auto app = UIApplication::sharedApplication();
  // Gives false when the URL cannot be built or the system refuses to open it.
  auto open = [&](std::string_view base) {
    auto url = NSURL::URLWithString(WBAuthorize::serializeURL(base, params, "GET"));
    return url && app->openURL(url);
  };
  if (device->userInterfaceIdiom() == UIUserInterfaceIdiom::Pad)
    ssoLoggingIn_ = open("zizaweibohdsso://login");
  if (!ssoLoggingIn_) ssoLoggingIn_ = open("zizaweibosso://login");
  return ssoLoggingIn_;
}

bool WBEngine::handleOpenURL(const std::string& url) {
  // The callback scheme is matched as a prefix; any other URL is returned unclaimed for other
  // handlers.
  if (url.rfind(ssoCallbackScheme_, 0) != 0) return false;
  // A callback with no sign-on in progress is claimed and ignored.
  if (!ssoLoggingIn_) return true;
  ssoLoggingIn_ = false;
  auto param = [&](std::string_view name) { return WBAuthorize::getParamValueFromUrl(url, name); };
  // The keys are checked in a fixed order: user cancel, invalid parameters, platform error code,
  // and success only when none of them is present.
  if (param("sso_error_user_cancelled")) {
    tellDelegate([this](WBEngineDelegate& d) { d.zizaweiboLogInDidCancel(*this); });
  } else if (param("sso_error_invalid_params")) {
    auto error = NSError::withDescription(kErrorDomain, kInvalidSsoParams, "Invalid sso params");
    tellDelegate([&](WBEngineDelegate& d) { d.zizaweiboLogInDidFailWithError(*this, error); });
  } else if (param("error_code")) {
    auto info = std::make_shared<NSMutableDictionary>();
    for (const char* key : {"error", "error_uri", "error_code", "error_description"}) {
      if (auto v = param(key)) info->setObject(Value(*v), key);
    }
    logInDidFailWithErrorInfo(Value(info));
  } else {
    auto info = std::make_shared<NSMutableDictionary>();
    for (const char* key : {"access_token", "expires_in", "remind_in", "refresh_token", "uid"}) {
      if (auto v = param(key)) info->setObject(Value(*v), key);
    }
    logInDidFinishWithAuthInfo(Value(info));
    // Set even when logInDidFinishWithAuthInfo returned early for a missing token or uid.
    isBindBySso_ = true;
  }
  return true;
}

// The flag is still set only if no callback URL has cleared it, so becoming active again counts as
// a cancelled sign-on.
void WBEngine::applicationDidBecomeActive() {
  if (!ssoLoggingIn_) return;
  ssoLoggingIn_ = false;
  tellDelegate([this](WBEngineDelegate& d) { d.zizaweiboLogInDidCancel(*this); });
}

void WBEngine::logInDidFinishWithAuthInfo(const Value& info) {
  Value token = info["access_token"], uid = info["uid"];
  // A reply without both a token string and a uid string is dropped, and the delegate hears
  // nothing.
  if (!token.isString() || !uid.isString()) return;
  // The platform's app names the token's life in "remind_in", older ones in "expires_in"; a
  // reply with neither still brings a token that works until the platform says otherwise.
  Value life = info["remind_in"].isString() ? info["remind_in"] : info["expires_in"];
  // For example, remind_in "3600" gives now + 3600 seconds.
  expireTime_ =
      expiryAfter(life.isString() ? std::optional<std::string>(life.string()) : std::nullopt);
  accessToken_ = token.string();
  userID_ = uid.string();
  // Without a new refresh token, the stored one is kept.
  if (info["refresh_token"].isString()) refreshToken_ = info["refresh_token"].string();
  completeLogin();
}

void WBEngine::logInDidFailWithErrorInfo(const Value& info) {
  Value code = info["error_code"];
  // The error code "21330" takes the cancel path rather than being reported as an error.
  if (code.isString() && code.string() == "21330") {
    logInDidCancel();
    return;
  }
  Value description = info["error_description"];
  auto userInfo = Value::dictionaryOf(
      {{"error", info},
       {"NSLocalizedDescription", description.isString() ? description : Value("")}});
  auto error = NSError::errorWithDomain(kErrorDomain, code.intValue(), userInfo);
  tellDelegate([&](WBEngineDelegate& d) { d.zizaweiboLogInDidFailWithError(*this, error); });
}

void WBEngine::logInDidCancel() {
  tellDelegate([this](WBEngineDelegate& d) { d.zizaweiboLogInDidCancel(*this); });
}

void WBEngine::authorizeDidSucceed(WBAuthorize&, const std::string& accessToken,
                                   const std::string& userID, long long expiresIn) {
  accessToken_ = accessToken;
  userID_ = userID;
  // Unlike expiryAfter, 0 here gives an expiry of now, not a token without end.
  expireTime_ = nowSince1970() + double(expiresIn);
  completeLogin();
}

void WBEngine::authorizeDidFail(WBAuthorize&, const NSErrorPtr& error) {
  // Holds the engine alive in case the delegate releases it during the callback.
  auto keep = shared_from_this();
  tellDelegate([&](WBEngineDelegate& d) { d.engineDidFailToLogInWithError(*this, error); });
  // A null error is logged as "(null)".
  recordeUserInfo(Value(error ? withoutQueries(error->description()) : std::string("(null)")),
                  kLoginFailedEvent);
}

// Saves the caller's delegate in tempDel_, then points the reply of the profile fetch at the
// engine's own userInfoCallBack, which puts the delegate back.
void WBEngine::completeLogin() {
  tempDel_ = delegate_;
  saveAuthorizeDataToKeychain();
  timeOutSec_ = kProfileTimeOutSec;
  setAction(selector(weakSelf<WBEngine>(), &WBEngine::userInfoCallBack, "userInfoCallBack:"),
            weakSelf<NSObject>());
  getUserInfo(Value(userID()));
  stopActivityIndicatorViewAnimation();
}

void WBEngine::userInfoCallBack(const Value& reply) {
  std::string text = reply.isString() ? std::string(reply.string()) : std::string();
  // Only a user record replaces the profile: a failure text or an error reply leaves the
  // profile the account had.
  Value parsed = objectFromJSONString(text);
  if (parsed.isDictionary() && parsed["error_code"].isNil() && !parsed["id"].isNil()) {
    if (auto user = ZizaJsonStatusParser::parseToUser(text)) {
      std::string path = UIFilePath::localPath(kProfileFileKind);
      // An empty path skips the save, but the parsed user is still kept.
      if (!path.empty()) UIFilePath::saveToFile(text, path);
      user_ = user;
    }
  }
  // Posted whether or not the profile was replaced.
  postNotification(kWeiboLogin, Value(self<NSObject>()));
  // The delegate is restored before it hears of the login, so the engineDidLogIn call reaches the
  // original caller.
  delegate_ = tempDel_;
  tellDelegate([this](WBEngineDelegate& d) { d.engineDidLogIn(*this); });
}
