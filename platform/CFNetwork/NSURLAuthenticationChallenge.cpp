/*
 * Stores each constructor argument by move; the sender is held only weakly, so a challenge never
 * keeps the transfer that raised it alive.
 */
#include "CFNetwork/NSURLAuthenticationChallenge.h"

NSURLAuthenticationChallenge::NSURLAuthenticationChallenge(
    NSURLProtectionSpace protectionSpace, std::shared_ptr<NSURLCredential> proposedCredential,
    long previousFailureCount, std::shared_ptr<NSURLResponse> failureResponse, NSErrorPtr error,
    std::weak_ptr<NSURLAuthenticationChallengeSender> sender)
    : protectionSpace_(std::move(protectionSpace)),
      proposedCredential_(std::move(proposedCredential)),
      previousFailureCount_(previousFailureCount),
      failureResponse_(std::move(failureResponse)),
      error_(std::move(error)),
      sender_(std::move(sender)) {}
