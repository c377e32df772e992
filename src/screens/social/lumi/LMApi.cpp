/*
 * Implements the static LMApi calls on shared state: the registered app id and the account from
 * the last message read. Sending builds an AppCommunicateData, converts the record, stores it
 * through AppCommunicate under the app id and opens Lumi. Receiving goes the other way from
 * handleOpenURL, which first tries the authorisation URLs and then reads the stored message for
 * the app id. Opening Lumi clears the held account, so the account travels only with the message
 * sent next after a read.
 */
#include "screens/social/lumi/LMApi.h"

#include "Foundation/NSDate.h"
#include "Foundation/NSString.h"
#include "Foundation/NSURL.h"
#include "Foundation/ProcessState.h"
#include "screens/social/lumi/AppCommunicate.h"
#include "screens/social/lumi/AppCommunicateData.h"
#include "screens/social/lumi/LMApiRegister.h"
#include "screens/social/lumi/LumiApiUtil.h"

namespace {

struct State {
  std::string appId;
  LMText account;
};

// The registration and the account of one start of the process's state.
State& state() {
  static ProcessState::Slot<State> s;
  return *s;
}

bool send(const std::shared_ptr<AppCommunicateData>& data) {
  // Lumi is opened only after the message is stored; if storing fails, Lumi is not opened.
  if (!AppCommunicate::setAppCommunicateData(data, state().appId)) return false;
  return LMApi::openLMApp();
}

std::string queryOf(const std::string& url) {
  size_t mark = url.find('?');
  return mark == std::string::npos ? std::string() : url.substr(mark + 1);
}

LMText textValue(const ValueDictionary& params, std::string_view key) {
  Value v = params->objectForKey(key);
  return v.isString() ? LMText(std::string(v.string())) : std::nullopt;
}

void deliver(const std::weak_ptr<LMApiDelegate>& delegate,
             const std::shared_ptr<BaseResp>& response) {
  // A delegate that has been released gets nothing.
  if (auto d = delegate.lock()) d->onResp(response);
}

}  // namespace

bool LMApi::registerApp(std::string_view appId) {
  if (appId.empty()) return false;
  // The id is stored before registering, so it is kept even when writing the registration entry
  // fails.
  state().appId = std::string(appId);
  return LMApiRegister::registerApp(appId);
}

bool LMApi::isLMAppInstalled() {
  return !state().appId.empty() && LumiApiUtil::isAppInstalled(state().appId);
}

bool LMApi::isLMAppSupportApi() {
  return LumiApiUtil::isLMAppSupportApi();
}

std::string LMApi::getLMAppSupportMaxApiVersion() {
  return LumiApiUtil::getSDKVersion();
}

std::string LMApi::getLMAppInstallUrl() {
  return "http://apps.lumi.example/install";
}

bool LMApi::openLMApp() {
  // The account is cleared even when no app is registered.
  state().account.reset();
  if (state().appId.empty()) return false;
  return LumiApiUtil::launchApp(state().appId);
}

bool LMApi::sendReq(const std::shared_ptr<BaseReq>& request) {
  if (!request) return false;
  auto data = std::make_shared<AppCommunicateData>();
  // The account is set before ReqToData because initCommonField writes it at that point.
  data->setConversationAccount(state().account);
  if (!data->ReqToData(request)) return false;
  return send(data);
}

bool LMApi::sendResp(const std::shared_ptr<BaseResp>& response) {
  if (!response) return false;
  auto data = std::make_shared<AppCommunicateData>();
  data->setConversationAccount(state().account);
  // returnFromApp and the result are set before RespToData because initCommonField writes them at
  // that point.
  data->setReturnFromApp(true);
  data->setResult(response->errCode);
  if (!data->RespToData(response)) return false;
  return send(data);
}

bool LMApi::handleOpenURL(const std::shared_ptr<NSURL>& url,
                          const std::weak_ptr<LMApiDelegate>& delegate) {
  // Nothing is handled for an expired delegate, not even the authorisation URLs.
  if (!url || delegate.expired()) return false;
  if (handleAuthOpenUrl(url, delegate)) return true;
  const std::string& appId = state().appId;
  if (appId.empty() || !LumiApiUtil::isAppOpenUrl(url->absoluteString(), appId)) return false;
  auto data = AppCommunicate::appCommunicateDataForAppID(appId);
  if (!data) return false;
  // The account is remembered for any stored message, including commands that are then ignored.
  state().account = data->conversationAccount();
  auto d = delegate.lock();
  switch (data->command()) {
    case AppCommunicateData::kMediaMessage: {
      auto request = data->DataToReq();
      // A media message that does not map to a request, such as one without an app-extend object,
      // counts as not handled.
      if (!request) return false;
      if (d) d->onReq(request);
      return true;
    }
    case AppCommunicateData::kGetMessageRequest:
      if (d) d->onReq(data->DataToReq());
      return true;
    case AppCommunicateData::kSendResponseFromLumi:
    case AppCommunicateData::kSendResponse:
    case AppCommunicateData::kAuthResponse:
      if (d) d->onResp(data->DataToResp());
      return true;
    default:
      // Unknown commands still count as handled.
      return true;
  }
}

bool LMApi::handleAuthOpenUrl(const std::shared_ptr<NSURL>& url,
                              const std::weak_ptr<LMApiDelegate>& delegate) {
  const std::string& appId = state().appId;
  if (!url || appId.empty()) return false;
  std::string text = url->absoluteString();
  auto startsWith = [&](const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
  };
  if (startsWith(appId + "://timeline/auth/allow")) {
    auto params = parseURLParams(queryOf(text));
    auto response = std::make_shared<SendAuthResp>();
    response->userName = textValue(params, "username");
    response->token = textValue(params, "access_token");
    long long seconds = params->objectForKey("expires_in").longLongValue();
    // An expiry of 0 is treated as never expiring; otherwise it is seconds from now, so 3600 gives
    // a date one hour ahead.
    response->expireDate = seconds == 0 ? NSDate::distantFuture()
                                        : NSDate::dateWithTimeIntervalSinceNow(double(seconds));
    response->state = textValue(params, "state");
    deliver(delegate, response);
    return true;
  }
  if (startsWith(appId + "://timeline/auth/deny")) {
    auto params = parseURLParams(queryOf(text));
    auto response = std::make_shared<SendAuthResp>();
    response->errCode = -4;
    response->errStr = textValue(params, "reason");
    response->state = textValue(params, "state");
    deliver(delegate, response);
    // This reports false after delivering, so handleOpenURL goes on to its own URL checks.
    return false;
  }
  return false;
}

ValueDictionary LMApi::parseURLParams(std::string_view query) {
  auto params = makeDictionary();
  for (const std::string& pair : componentsSeparatedByString(query, "&")) {
    // Empty pairs, as in "a=1&&b=2", are skipped.
    if (pair.empty()) continue;
    size_t equals = pair.find('=');
    // A pair without '=' uses the whole pair as the key.
    std::string key = pair.substr(0, equals);
    std::string value;
    if (equals != std::string::npos) {
      std::string raw = pair.substr(equals + 1);
      // When percent-decoding fails, the raw text is kept.
      value = stringByReplacingPercentEscapesUsingEncoding(raw, NSUTF8StringEncoding).value_or(raw);
    }
    // A repeated key keeps its last value.
    params->setObject(Value(value), key);
  }
  return params;
}

std::string LMApi::registeredAppId() {
  return state().appId;
}

std::string LMApi::conversationAccount() {
  return state().account.value_or(std::string());
}
