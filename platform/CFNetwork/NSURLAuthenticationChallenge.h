// A server's request for credentials as the URL connection hands it to its delegate, and the
// sender that takes the delegate's answer.  (Foundation classes; they live beside the
// connection that raises them.)
//
// What callers rely on:
// - The challenge says where the credentials are for (its protection space: host, port,
//   protocol, realm and "NSURLAuthenticationMethodHTTPBasic" or "...HTTPDigest"), how many
//   credentials this transfer has sent for it already (previousFailureCount), the last of them
//   (proposedCredential; nullptr before the first) and the 401 response that asked.
// - It is answered once, through its sender, at any time on the connection's thread: with a
//   credential (the request goes again, carrying it), without one (the 401 and its body are the
//   response), or cancelled (the transfer fails with NSURLErrorUserCancelledAuthentication).
//   Answers after the first, to a challenge no longer pending, or once the connection has
//   ended or been cancelled do nothing.
#pragma once

#include <memory>

#include "CFNetwork/NSURLCredentialStorage.h"
#include "Foundation/NSError.h"
#include "Foundation/NSHTTPURLResponse.h"
#include "Foundation/NSObject.h"

class NSURLAuthenticationChallenge;

class NSURLAuthenticationChallengeSender {
 public:
  virtual ~NSURLAuthenticationChallengeSender() = default;

  // useCredential:forAuthenticationChallenge: (a null credential counts as none).
  virtual void useCredential(const std::shared_ptr<NSURLCredential>& credential,
                             const std::shared_ptr<NSURLAuthenticationChallenge>& challenge) = 0;
  virtual void continueWithoutCredentialForAuthenticationChallenge(
      const std::shared_ptr<NSURLAuthenticationChallenge>& challenge) = 0;
  virtual void cancelAuthenticationChallenge(
      const std::shared_ptr<NSURLAuthenticationChallenge>& challenge) = 0;
};

class NSURLAuthenticationChallenge : public NSObject {
 public:
  NSURLAuthenticationChallenge(NSURLProtectionSpace protectionSpace,
                               std::shared_ptr<NSURLCredential> proposedCredential,
                               long previousFailureCount,
                               std::shared_ptr<NSURLResponse> failureResponse, NSErrorPtr error,
                               std::weak_ptr<NSURLAuthenticationChallengeSender> sender);

  const NSURLProtectionSpace& protectionSpace() const { return protectionSpace_; }
  const std::shared_ptr<NSURLCredential>& proposedCredential() const { return proposedCredential_; }
  long previousFailureCount() const { return previousFailureCount_; }
  const std::shared_ptr<NSURLResponse>& failureResponse() const { return failureResponse_; }
  const NSErrorPtr& error() const { return error_; }
  // nullptr once the connection that raised it has gone.
  std::shared_ptr<NSURLAuthenticationChallengeSender> sender() const { return sender_.lock(); }

 private:
  NSURLProtectionSpace protectionSpace_;
  std::shared_ptr<NSURLCredential> proposedCredential_;
  long previousFailureCount_;
  std::shared_ptr<NSURLResponse> failureResponse_;
  NSErrorPtr error_;
  std::weak_ptr<NSURLAuthenticationChallengeSender> sender_;
};
