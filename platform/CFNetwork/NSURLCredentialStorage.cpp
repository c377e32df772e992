/*
 * Keeps credentials in memory, grouped by protection space, with one mutex guarding the list of
 * spaces. Each space holds at most one credential per user name and may name one of those users as
 * its default. Setting a default first stores the credential through setCredential and then
 * records its user, so removing that user's credential also drops the default. The shared storage
 * is created once and never deleted, and a ProcessState forgetter empties its spaces.
 */
#include "CFNetwork/NSURLCredentialStorage.h"

#include <algorithm>

#include "Foundation/NSString.h"
#include "Foundation/ProcessState.h"

std::shared_ptr<NSURLCredential> NSURLCredential::credentialWithUser(
    std::string user, std::string password, NSURLCredentialPersistence persistence) {
  return std::make_shared<NSURLCredential>(std::move(user), std::move(password), persistence);
}

std::string NSURLCredential::description() const {
  // Never the password.
  return "<NSURLCredential: user: " + user_ + ">";
}

NSURLProtectionSpace NSURLProtectionSpace::forServer(std::string host, int port,
                                                     std::string protocol, std::string realm,
                                                     std::string authenticationMethod) {
  NSURLProtectionSpace s;
  s.host_ = std::move(host);
  s.port_ = port;
  s.protocol_ = std::move(protocol);
  s.realm_ = std::move(realm);
  s.authenticationMethod_ = std::move(authenticationMethod);
  return s;
}

// Records a proxy type where forServer records a protocol, and marks the space as a proxy, so it
// never equals a server space with the same host and port.
NSURLProtectionSpace NSURLProtectionSpace::forProxy(std::string host, int port,
                                                    std::string proxyType, std::string realm,
                                                    std::string authenticationMethod) {
  NSURLProtectionSpace s;
  s.host_ = std::move(host);
  s.port_ = port;
  s.proxyType_ = std::move(proxyType);
  s.realm_ = std::move(realm);
  s.authenticationMethod_ = std::move(authenticationMethod);
  s.isProxy_ = true;
  return s;
}

// Only the host ignores ASCII case, so "Host.Local" matches "host.local"; the realm and every
// other field must match exactly.
bool NSURLProtectionSpace::operator==(const NSURLProtectionSpace& o) const {
  return isProxy_ == o.isProxy_ && equalsIgnoringASCIICase(host_, o.host_) && port_ == o.port_ &&
         protocol_ == o.protocol_ && proxyType_ == o.proxyType_ && realm_ == o.realm_ &&
         authenticationMethod_ == o.authenticationMethod_;
}

NSURLCredentialStorage& NSURLCredentialStorage::sharedCredentialStorage() {
  // Allocated on the first call and never deleted, so the returned reference stays valid for the
  // rest of the process.
  static NSURLCredentialStorage* storage = new NSURLCredentialStorage;
  // Kept in memory for one start of the process's state, as for a process.
  static ProcessState::Forgetter forgetCredentials([] {
    std::lock_guard<std::mutex> lock(storage->mutex_);
    storage->spaces_.clear();
  });
  // Armed on every call to sharedCredentialStorage, not only the first.
  forgetCredentials.arm();
  return *storage;
}

// Linear search using operator==; each caller holds mutex_ while calling it.
NSURLCredentialStorage::Space* NSURLCredentialStorage::find(const NSURLProtectionSpace& space) {
  for (auto& s : spaces_)
    if (s.space == space) return &s;
  return nullptr;
}

const NSURLCredentialStorage::Space* NSURLCredentialStorage::find(
    const NSURLProtectionSpace& space) const {
  for (auto& s : spaces_)
    if (s.space == space) return &s;
  return nullptr;
}

void NSURLCredentialStorage::setCredential(const std::shared_ptr<NSURLCredential>& credential,
                                           const NSURLProtectionSpace& space) {
  // A null credential is ignored and creates no space.
  if (!credential) return;
  std::lock_guard<std::mutex> lock(mutex_);
  Space* s = find(space);
  if (!s) {
    // A new space starts with no credentials, an empty default user and no default.
    spaces_.push_back({space, {}, {}, false});
    s = &spaces_.back();
  }
  // One credential per user: any earlier credential of the same user name is dropped, and the new
  // one goes to the end of the list.
  std::erase_if(s->credentials, [&](const auto& c) { return c->user() == credential->user(); });
  s->credentials.push_back(credential);
}

void NSURLCredentialStorage::setDefaultCredential(
    const std::shared_ptr<NSURLCredential>& credential, const NSURLProtectionSpace& space) {
  if (!credential) return;
  setCredential(credential, space);
  // setCredential takes and releases the lock itself, so the lock is taken again here; the check
  // covers the list having been emptied in between, for example by the forgetter.
  std::lock_guard<std::mutex> lock(mutex_);
  if (Space* s = find(space)) {
    s->defaultUser = credential->user();
    s->hasDefault = true;
  }
}

std::shared_ptr<NSURLCredential> NSURLCredentialStorage::defaultCredentialForProtectionSpace(
    const NSURLProtectionSpace& space) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const Space* s = find(space);
  // The default is stored as a user name, so replacing that user's credential makes the newer
  // credential the default.
  if (!s || !s->hasDefault) return nullptr;
  for (auto& c : s->credentials)
    if (c->user() == s->defaultUser) return c;
  return nullptr;
}

std::vector<std::shared_ptr<NSURLCredential>> NSURLCredentialStorage::credentialsForProtectionSpace(
    const NSURLProtectionSpace& space) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const Space* s = find(space);
  // Returns the list by value, so the caller can keep using it after the lock is released.
  return s ? s->credentials : std::vector<std::shared_ptr<NSURLCredential>>{};
}

void NSURLCredentialStorage::removeCredential(const std::shared_ptr<NSURLCredential>& credential,
                                              const NSURLProtectionSpace& space) {
  if (!credential) return;
  std::lock_guard<std::mutex> lock(mutex_);
  Space* s = find(space);
  if (!s) return;
  std::erase_if(s->credentials, [&](const auto& c) { return c->user() == credential->user(); });
  // Removing the default user's credential clears the default, but the space stays in the list,
  // possibly with no credentials.
  if (s->hasDefault && s->defaultUser == credential->user()) s->hasDefault = false;
}
