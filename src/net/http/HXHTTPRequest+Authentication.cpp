// Answering the challenges of servers (401) and proxies (407): credentials sent before any
// challenge, where credentials are looked for, how they are applied and remembered, and who is
// asked when none are known (the delegate or queue, a closure, the credentials dialog).
#include "CFNetwork/CFHTTPAuthentication.h"
#include "CFNetwork/CFHTTPMessage.h"
#include "CFNetwork/CFHTTPReadStream.h"
#include "CFNetwork/NSURLCredentialStorage.h"
#include "Foundation/NSString.h"
#include "Foundation/NSURL.h"
#include "net/http/HXAuthenticationDialog.h"
#include "net/http/HXHTTPRequest.h"
#include "net/http/HXHTTPRequestDelegate.h"
#include "net/http/HXHTTPRequestInternal.h"

using namespace hxrequest;

namespace {

// The credential dictionary the platform takes; the domain only when the scheme needs one.
// nil without a user name or a password.
ValueDictionary credentialDictionary(std::string user, std::string password,
                                     const std::optional<std::string>& domain) {
  // Both a user name and a password are needed; an empty one gives a null dictionary, which
  // callers read as no credentials found.
  if (user.empty() || password.empty()) return nullptr;
  auto d = makeDictionary({{std::string(kCFHTTPAuthenticationUsername), Value(std::move(user))},
                           {std::string(kCFHTTPAuthenticationPassword), Value(password)}});
  if (domain) d->setObject(Value(*domain), kCFHTTPAuthenticationAccountDomain);
  return d;
}

// "DOMAIN\user" names a user of an account domain.
bool splitDomainUser(const std::string& user, std::string* domain, std::string* name) {
  // "CORP\alice" splits into domain "CORP" and name "alice"; a name with no backslash, or with
  // two, is left whole and false is returned.
  auto parts = componentsSeparatedByString(user, "\\");
  if (parts.size() != 2) return false;
  *domain = parts[0];
  *name = parts[1];
  return true;
}

NSErrorPtr applyCredentialsError(bool proxy) {
  return NSError::withDescription(kHXHTTPRequestErrorDomain,
                                  HXInternalErrorWhileApplyingCredentialsType,
                                  proxy ? "Failed to apply proxy credentials to request"
                                        : "Failed to apply credentials to request");
}

}  // namespace

// ---- before the challenge ---------------------------------------------------------------------

void HXHTTPRequest::addBasicAuthenticationHeaderWithUsername(const std::string& user,
                                                             const std::string& pass) {
  // Sends the base64 of "user:pass" and records the Basic scheme, which applyAuthorizationHeader
  // tests before sending the header again.
  addRequestHeader("Authorization", "Basic " + base64forData(user + ":" + pass));
  authenticationScheme_ = std::string(kCFHTTPAuthenticationSchemeBasic);
}

bool HXHTTPRequest::applySessionEntry(const ValueDictionary& entry, bool proxy) {
  ValueDictionary credentials = entry->objectForKey("Credentials").dictionary();
  auto authentication = entry->objectForKey("Authentication").object<CFHTTPAuthentication>();
  // An entry without an authentication object holds Basic credentials stored earlier; such an
  // entry cannot be used for a proxy.
  if (!authentication) {
    // Basic credentials that the server took when they were sent before its challenge.
    if (proxy) return false;
    addBasicAuthenticationHeaderWithUsername(stringOf(credentials, kCFHTTPAuthenticationUsername),
                                             stringOf(credentials, kCFHTTPAuthenticationPassword));
    return true;
  }
  // The stored challenge object applies the credentials to the outgoing message; on success the
  // entry's scheme becomes the request's scheme.
  if (CFHTTPMessageApplyCredentialDictionary(*request_, authentication, credentials)) {
    (proxy ? proxyAuthenticationScheme_ : authenticationScheme_) =
        stringOf(entry, "AuthenticationScheme");
    return true;
  }
  // Credentials that the stored challenge refuses are dropped from the session store so that later
  // requests do not try them.
  if (proxy)
    removeProxyAuthenticationCredentialsFromSessionStore(credentials);
  else
    removeAuthenticationCredentialsFromSessionStore(credentials);
  return false;
}

void HXHTTPRequest::applyAuthorizationHeader() {
  if (!shouldPresentCredentialsBeforeChallenge_) return;
  // An Authorization header set by the caller is left alone; otherwise the request's own Basic
  // credentials are preferred over a session entry.
  if (!requestHeaders_ || requestHeaders_->objectForKey("Authorization").isNil()) {
    if (!username_.empty() && !password_.empty() &&
        authenticationScheme_ == kCFHTTPAuthenticationSchemeBasic) {
      addBasicAuthenticationHeaderWithUsername(username_, password_);
    } else if (useSessionPersistence_) {
      if (auto entry = findSessionAuthenticationCredentials()) applySessionEntry(entry, false);
    }
  }
  // Proxy credentials are applied whether or not an Authorization header exists.
  if (useSessionPersistence_) {
    if (auto entry = findSessionProxyAuthenticationCredentials()) applySessionEntry(entry, true);
  }
}

// ---- where credentials come from --------------------------------------------------------------

ValueDictionary HXHTTPRequest::findCredentials() {
  std::string user, pass;
  // The first complete pair wins: a source with an empty user or password is skipped, and once a
  // user is taken, later sources are ignored. Example: a URL with a user but no password falls
  // through to the main request's pair.
  auto take = [&](const std::string& u, const std::string& p) {
    if (!user.empty() || u.empty() || p.empty()) return;
    user = u;
    pass = p;
  };
  if (url_) take(url_->user().value_or(""), url_->password().value_or(""));
  if (auto main = mainRequest()) take(main->username(), main->password());
  take(username_, password_);
  // The keychain is asked only when no earlier source gave a pair, keyed by host, port (0 when the
  // URL names none), scheme and realm.
  if (user.empty() && useKeychainPersistence_ && url_) {
    if (auto saved = savedCredentialsForHost(url_->host().value_or(""), url_->port().value_or(0),
                                             url_->scheme().value_or(""), authenticationRealm_))
      take(saved->user(), saved->password());
  }
  std::optional<std::string> accountDomain;
  if (requestAuthentication_ && requestAuthentication_->requiresAccountDomain()) {
    accountDomain = domain_;
    std::string d, name;
    if (domain_.empty() && splitDomainUser(user, &d, &name)) {
      accountDomain = d;
      user = name;
    }
  }
  return credentialDictionary(user, pass, accountDomain);
}

ValueDictionary HXHTTPRequest::findProxyCredentials() {
  std::string user, pass;
  auto take = [&](const std::string& u, const std::string& p) {
    if (!user.empty() || u.empty() || p.empty()) return;
    user = u;
    pass = p;
  };
  if (auto main = mainRequest()) take(main->proxyUsername(), main->proxyPassword());
  take(proxyUsername_, proxyPassword_);
  // With an NTLM proxy, the request's server credentials are tried after the proxy's own ones.
  if (proxyAuthenticationScheme_ == kCFHTTPAuthenticationSchemeNTLM) take(username_, password_);
  if (user.empty() && url_) {
    if (auto saved = savedCredentialsForProxy(proxyHost_, proxyPort_, url_->scheme().value_or(""),
                                              proxyAuthenticationRealm_))
      take(saved->user(), saved->password());
  }
  std::optional<std::string> accountDomain;
  if (proxyAuthentication_ && proxyAuthentication_->requiresAccountDomain()) {
    std::string d, name;
    if (!proxyDomain_.empty()) {
      accountDomain = proxyDomain_;
    } else if (splitDomainUser(user, &d, &name)) {
      accountDomain = d;
      user = name;
    } else {
      accountDomain = domain_;
    }
  }
  return credentialDictionary(user, pass, accountDomain);
}

// ---- applying ---------------------------------------------------------------------------------

bool HXHTTPRequest::applyCredentials(const ValueDictionary& credentials) {
  // The count rises on every call, failed ones included; answerChallenge reads it to stop NTLM
  // after repeated tries.
  authenticationRetryCount_++;
  if (!credentials || !requestAuthentication_ || !request_) return false;
  if (!CFHTTPMessageApplyCredentialDictionary(*request_, requestAuthentication_, credentials)) {
    // Rejected credentials leave the session store so that they are not offered again.
    removeAuthenticationCredentialsFromSessionStore(credentials);
    return false;
  }
  if (useKeychainPersistence_) saveCredentialsToKeychain(credentials);
  if (useSessionPersistence_) {
    auto entry = makeDictionary({{"Authentication", Value(requestAuthentication_)},
                                 {"Credentials", Value(credentials)},
                                 {"URL", Value(url_)},
                                 {"AuthenticationScheme", Value(authenticationScheme_)}});
    // The realm is added only when known; answerChallenge leaves it empty for schemes with an
    // account domain.
    if (!authenticationRealm_.empty())
      entry->setObject(Value(authenticationRealm_), "AuthenticationRealm");
    storeAuthenticationCredentialsInSessionStore(entry);
  }
  // Kept so that a later valid challenge reapplies these credentials instead of looking them up
  // again.
  requestCredentials_ = credentials;
  return true;
}

bool HXHTTPRequest::applyProxyCredentials(const ValueDictionary& credentials) {
  proxyAuthenticationRetryCount_++;
  if (!credentials || !proxyAuthentication_ || !request_) return false;
  if (!CFHTTPMessageApplyCredentialDictionary(*request_, proxyAuthentication_, credentials)) {
    removeProxyAuthenticationCredentialsFromSessionStore(credentials);
    return false;
  }
  // Proxy credentials that worked are kept for the proxy whatever the request's switch says,
  // as they are looked up whatever it says.
  saveProxyCredentialsToKeychain(credentials);
  if (useSessionPersistence_) {
    storeProxyAuthenticationCredentialsInSessionStore(
        makeDictionary({{"Authentication", Value(proxyAuthentication_)},
                        {"Credentials", Value(credentials)},
                        {"Host", Value(proxyHost_)},
                        {"Port", Value(proxyPort_)},
                        {"AuthenticationScheme", Value(proxyAuthenticationScheme_)}}));
  }
  proxyCredentials_ = credentials;
  return true;
}

void HXHTTPRequest::saveCredentialsToKeychain(const ValueDictionary& credentials) {
  if (!url_) return;
  auto credential = NSURLCredential::credentialWithUser(
      stringOf(credentials, kCFHTTPAuthenticationUsername),
      stringOf(credentials, kCFHTTPAuthenticationPassword), NSURLCredentialPersistence::Permanent);
  // Stored permanently under the URL's host, port, scheme and current realm, the same keys that
  // findCredentials looks up.
  saveCredentialsForHost(credential, url_->host().value_or(""), url_->port().value_or(0),
                         url_->scheme().value_or(""), authenticationRealm_);
}

void HXHTTPRequest::saveProxyCredentialsToKeychain(const ValueDictionary& credentials) {
  auto credential = NSURLCredential::credentialWithUser(
      stringOf(credentials, kCFHTTPAuthenticationUsername),
      stringOf(credentials, kCFHTTPAuthenticationPassword), NSURLCredentialPersistence::Permanent);
  saveCredentialsForProxy(credential, proxyHost_, proxyPort_, proxyAuthenticationRealm_);
}

// ---- after a challenge ------------------------------------------------------------------------

void HXHTTPRequest::attemptToApplyCredentialsAndResume() {
  if (error_ || isCancelled()) return;
  // An authenticationNeeded_ of 2 takes the proxy form; any other value answers the server.
  answerChallenge(authenticationNeeded_ == 2);
}

void HXHTTPRequest::attemptToApplyProxyCredentialsAndResume() {
  if (error_ || isCancelled()) return;
  answerChallenge(true);
}

// The two forms differ only in the fields they use; `proxy` picks them.
void HXHTTPRequest::answerChallenge(bool proxy) {
  auto self = selfPtr();
  auto& authentication = proxy ? proxyAuthentication_ : requestAuthentication_;
  auto& applied = proxy ? proxyCredentials_ : requestCredentials_;
  auto& scheme = proxy ? proxyAuthenticationScheme_ : authenticationScheme_;
  auto& realm = proxy ? proxyAuthenticationRealm_ : authenticationRealm_;
  // Held by reference, so a read after apply() sees the count that apply() raised.
  const int& retries = proxy ? proxyAuthenticationRetryCount_ : authenticationRetryCount_;
  auto apply = [&](const ValueDictionary& c) {
    return proxy ? applyProxyCredentials(c) : applyCredentials(c);
  };
  auto sessionEntry = [&] {
    return proxy ? findSessionProxyAuthenticationCredentials()
                 : findSessionAuthenticationCredentials();
  };
  // Builds a fresh challenge object from the read stream's response header; it is null when there
  // is no stream or no header.
  auto challengeOfResponse = [&]() -> std::shared_ptr<CFHTTPAuthentication> {
    auto header = readStream_ ? readStream_->responseHeader() : nullptr;
    return header ? CFHTTPAuthentication::createFromResponse(*header) : nullptr;
  };
  // Asks whoever may supply credentials; false when nobody will.
  auto ask = [&] {
    lastActivityTime_ = 0;  // no timeout while waiting
    if (proxy ? willAskDelegateForProxyCredentials() : willAskDelegateForCredentials()) return true;
    return proxy ? showProxyAuthenticationDialog() : showAuthenticationDialog();
  };

  // On a request's first challenge, the object and its scheme come from the response.
  if (!authentication) {
    authentication = challengeOfResponse();
    if (!authentication) {
      cancelLoad();
      failWithError(NSError::withDescription(
          kHXHTTPRequestErrorDomain, HXInternalErrorWhileApplyingCredentialsType,
          "Failed to get authentication object from response headers"));
      return;
    }
    scheme = authentication->copyMethod();
  }
  realm.clear();
  // The realm is kept only for schemes without an account domain; for the others it stays empty,
  // so keychain lookups and saves use an empty realm.
  if (!authentication->requiresAccountDomain()) realm = authentication->copyRealm().value_or("");

  long invalid = 0;
  // An invalid challenge means the peer refused the credentials last sent, and invalid tells why.
  if (!authentication->isValid(&invalid)) {
    // The peer refused what was sent.
    authentication.reset();
    // Only a bad user name or password is worth another try; any other refusal fails the request
    // at once.
    if (invalid != kCFStreamErrorHTTPAuthenticationBadUserName &&
        invalid != kCFStreamErrorHTTPAuthenticationBadPassword) {
      cancelLoad();
      failWithError(cls().authenticationError);
      return;
    }
    // The prompt lock is held while the session store is read and changed, so requests refused at
    // the same time take turns.
    std::unique_lock<std::recursive_mutex> lock(cls().credentialPromptLock);
    if (proxy)
      removeProxyAuthenticationCredentialsFromSessionStore(applied);
    else
      removeAuthenticationCredentialsFromSessionStore(applied);
    // Cleared so that the valid-challenge branch further down does not reapply the refused
    // credentials.
    applied = nullptr;
    if (error_ || isCancelled()) return;
    // Another request may have stored credentials that work meanwhile.
    if (auto entry = useSessionPersistence_ ? sessionEntry() : nullptr) {
      // A new challenge object is needed because the refused one was reset above.
      authentication = challengeOfResponse();
      if (authentication && apply(entry->objectForKey("Credentials").dictionary())) {
        lock.unlock();
        cancelLoad();
        startRequest();
        return;
      }
      authentication.reset();
    }
    if (proxy && !proxyStepStartedOver_) {
      // The proxy form starts its step over at once, with what the lookup finds (the refused
      // credentials again when nothing else is known); a refusal of that asks.  Asking first
      // would let the request run on while the one asked writes its credentials, and leave a
      // sheet up for a request that went through after all.
      proxyStepStartedOver_ = true;
      lock.unlock();
      answerChallenge(true);
      return;
    }
    // When someone will answer, the request is left waiting for retryUsingSuppliedCredentials or
    // cancelAuthentication; the unique_lock is released on return.
    if (ask()) return;
    lock.unlock();
    cancelLoad();
    failWithError(cls().authenticationError);
    return;
  }

  // For a valid challenge, the current load stops before the message is changed and sent again.
  cancelLoad();
  const bool ntlm = scheme == kCFHTTPAuthenticationSchemeNTLM;
  if (applied) {
    // NTLM may reapply its credentials only while the retry count is at most 1. Example: at count
    // 1, apply raises the count to 2, and a failure gives the authentication error. At count 2,
    // apply is skipped with the same error. Above 2, apply is skipped with the apply error.
    if ((ntlm && retries > 1) || !apply(applied)) {
      failWithError(ntlm && retries == 2 ? cls().authenticationError
                                         : applyCredentialsError(proxy));
      return;
    }
    startRequest();
    return;
  }

  if (!authentication->requiresUserNameAndPassword()) {
    // A scheme that wants something else than a user and a password cannot be answered.
    failWithError(cls().authenticationError);
    return;
  }
  // Sources are tried in order: the session store, then findCredentials or findProxyCredentials,
  // then whoever may be asked.
  std::unique_lock<std::recursive_mutex> lock(cls().credentialPromptLock);
  if (error_ || isCancelled()) return;
  if (auto entry = useSessionPersistence_ ? sessionEntry() : nullptr) {
    if (apply(entry->objectForKey("Credentials").dictionary())) {
      lock.unlock();
      startRequest();
      return;
    }
  }
  // A found pair that the challenge rejects fails the request with the apply error instead of
  // asking anyone.
  if (auto found = proxy ? findProxyCredentials() : findCredentials()) {
    lock.unlock();
    if (apply(found))
      startRequest();
    else
      failWithError(applyCredentialsError(proxy));
    return;
  }
  if (ask()) return;
  lock.unlock();
  failWithError(cls().authenticationError);
}

// ---- asking -----------------------------------------------------------------------------------

bool HXHTTPRequest::willAskDelegateForCredentials() {
  return willAsk(false);
}

bool HXHTTPRequest::willAskDelegateForProxyCredentials() {
  return willAsk(true);
}

namespace {
std::string_view credentialsSelector(bool proxy) {
  return proxy ? "proxyAuthenticationNeededForRequest:" : "authenticationNeededForRequest:";
}

// The delegate (the queue when there is none) when it answers the selector.
HXHTTPRequestDelegate* credentialsReceiver(const std::shared_ptr<NSObject>& receiver, bool proxy) {
  auto* protocol = dynamic_cast<HXHTTPRequestDelegate*>(receiver.get());
  return protocol && protocol->respondsToSelector(credentialsSelector(proxy)) ? protocol : nullptr;
}
}  // namespace

bool HXHTTPRequest::willAsk(bool proxy) {
  // A synchronous request never asks; showDialog refuses it too, so answerChallenge then fails the
  // request.
  if (isSynchronous_) return false;
  std::shared_ptr<NSObject> receiver = delegate();
  if (!receiver) receiver = queue();
  // A delegate, or the queue when there is no delegate, that answers the selector comes first; a
  // closure, read under mutex_, is the fallback.
  bool answers = credentialsReceiver(receiver, proxy) != nullptr;
  if (!answers) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers =
        blocks_ && bool(proxy ? blocks_->proxyAuthenticationNeeded : blocks_->authenticationNeeded);
  }
  if (!answers) return false;
  // Only schedules the question on the main thread; returning true tells answerChallenge to leave
  // the request waiting.
  performOnMain(proxy ? &HXHTTPRequest::askDelegateForProxyCredentials
                      : &HXHTTPRequest::askDelegateForCredentials);
  return true;
}

void HXHTTPRequest::askDelegateForCredentials() {
  askDelegate(false);
}

void HXHTTPRequest::askDelegateForProxyCredentials() {
  askDelegate(true);
}

// Chooses the receiver again when run, preferring an object that answers the protocol over the
// closure.
void HXHTTPRequest::askDelegate(bool proxy) {
  auto self = selfPtr();
  std::shared_ptr<NSObject> receiver = delegate();
  if (!receiver) receiver = queue();
  if (auto* protocol = credentialsReceiver(receiver, proxy)) {
    callProtocol(*protocol, credentialsSelector(proxy), self, {});
    return;
  }
  if (auto b = block(proxy ? &Blocks::proxyAuthenticationNeeded : &Blocks::authenticationNeeded))
    b();
}

bool HXHTTPRequest::showAuthenticationDialog() {
  return showDialog(false);
}

bool HXHTTPRequest::showProxyAuthenticationDialog() {
  return showDialog(true);
}

bool HXHTTPRequest::showDialog(bool proxy) {
  if (isSynchronous_) return false;
  // Each form has its own switch; when it is off, no dialog appears and answerChallenge fails the
  // request.
  if (!(proxy ? shouldPresentProxyAuthenticationDialog_ : shouldPresentAuthenticationDialog_))
    return false;
  auto self = selfPtr();
  performOnMainThread(
      [self] { HXAuthenticationDialog::presentAuthenticationDialogForRequest(self); });
  return true;
}

// ---- the answer, from any thread --------------------------------------------------------------

void HXHTTPRequest::retryUsingSuppliedCredentials() {
  // Runs on the request's thread, whichever thread supplied the answer.
  performOnRequestThread([](HXHTTPRequest& r) {
    // The answer goes next; a refusal of it starts the proxy form over once more.
    r.proxyStepStartedOver_ = false;
    // When a message has been built, the challenge is answered again with the new credentials;
    // without one, the request starts over through main().
    if (r.request_)
      r.attemptToApplyCredentialsAndResume();
    else
      r.main();
  });
}

void HXHTTPRequest::cancelAuthentication() {
  performOnRequestThread([](HXHTTPRequest& r) { r.failAuthentication(); });
}

void HXHTTPRequest::failAuthentication() {
  // An answer that arrives after the request has already failed or been cancelled does nothing.
  if (error_ || isCancelled()) return;
  cancelLoad();
  failWithError(cls().authenticationError);
}
