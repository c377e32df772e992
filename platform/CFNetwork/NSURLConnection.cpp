/*
 * Runs an HTTP or HTTPS request as a Transfer on a run loop and turns CFHTTPReadStream events into
 * delegate callbacks: response (after storing its cookies), data, upload progress, authentication
 * challenges, and at most one finish or failure. start makes the Transfer, lists it weakly for a
 * work-in-flight probe and has it begin. The Transfer keeps its connection alive through keepAlive
 * until finishWith or cancel lets go. Early failures are posted to the loop, so the delegate hears
 * of them from the loop rather than from inside start. A 401 offering Basic or Digest is held off
 * the loop while the delegate answers through the challenge's sender, and a credential sends the
 * request again on a new stream. sendSynchronousRequest drives the same path in a private mode
 * with a collecting delegate.
 */
#include "CFNetwork/NSURLConnection.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "CFNetwork/CFHTTPAuthentication.h"
#include "CFNetwork/CFHTTPMessage.h"
#include "CFNetwork/CFHTTPReadStream.h"
#include "CFNetwork/CFNetworkErrors.h"
#include "CFNetwork/NSHTTPCookie.h"
#include "CFNetwork/NSURLAuthenticationChallenge.h"
#include "Foundation/Clock.h"
#include "Foundation/NSRunLoop.h"
#include "Foundation/NSString.h"
#include "Foundation/NSTimer.h"
#include "Foundation/NSURL.h"
#include "Foundation/NSURLError.h"
#include "Foundation/ProcessState.h"
#include "Foundation/WorkInFlight.h"
#include "SystemConfiguration/SCNetworkReachability.h"

namespace {

// A private mode, so that while the synchronous call waits, the loop runs only what is scheduled
// in this mode.
constexpr std::string_view kSynchronousMode = "NSURLConnectionSynchronousMode";

// Unlisted codes, including NSURLErrorUnknown, get the generic message.
std::string descriptionFor(long code) {
  switch (code) {
    case NSURLErrorBadURL:
      return "bad URL";
    case NSURLErrorTimedOut:
      return "The request timed out.";
    case NSURLErrorUnsupportedURL:
      return "unsupported URL";
    case NSURLErrorCannotFindHost:
      return "A server with the specified hostname could not be found.";
    case NSURLErrorCannotConnectToHost:
      return "Could not connect to the server.";
    case NSURLErrorNetworkConnectionLost:
      return "The network connection was lost.";
    case NSURLErrorNotConnectedToInternet:
      return "The Internet connection appears to be offline.";
    case NSURLErrorBadServerResponse:
      return "The server returned a bad response.";
    case NSURLErrorCannotParseResponse:
      return "The server's response could not be read.";
    case NSURLErrorUserCancelledAuthentication:
      return "The authentication challenge was cancelled.";
    case NSURLErrorSecureConnectionFailed:
      return "An SSL error has occurred and a secure connection to the server cannot be made.";
    case NSURLErrorServerCertificateUntrusted:
      return "The certificate for this server is invalid.";
    default:
      return "An unknown error occurred.";
  }
}

// The user info always carries the description and the failing URL string. The stream's own error
// is attached as the underlying error only when there is one.
NSErrorPtr connectionError(long code, const std::string& url, NSErrorPtr underlying = nullptr) {
  auto info = makeDictionary({{std::string(NSLocalizedDescriptionKey), Value(descriptionFor(code))},
                              {std::string(NSURLErrorFailingURLStringErrorKey), Value(url)}});
  if (underlying) info->setObject(Value(underlying), NSUnderlyingErrorKey);
  return NSError::errorWithDomain(NSURLErrorDomain, code, Value(info));
}

// The URL-domain code of a stream error.
long urlCodeOf(const NSErrorPtr& e) {
  // A null error, and any domain not handled below, reads as unknown.
  if (!e) return NSURLErrorUnknown;
  if (e->domain() == kCFErrorDomainCFNetwork) {
    // CFNetwork-domain codes are returned unchanged, except the unknown code.
    return e->code() == kCFURLErrorUnknown ? NSURLErrorUnknown : e->code();
  }
  if (e->domain() == kCFErrorDomainPOSIX) {
    switch (e->code()) {
      case kPOSIXErrorETIMEDOUT:
        return NSURLErrorTimedOut;
      case kPOSIXErrorECONNREFUSED:
        return NSURLErrorCannotConnectToHost;
      default:
        // Only timeouts and refusals get their own codes; every other POSIX error reads as a lost
        // connection.
        return NSURLErrorNetworkConnectionLost;
    }
  }
  if (e->domain() == kCFErrorDomainOSStatus) {
    switch (e->code()) {
      case errSSLXCertChainInvalid:
      case errSSLBadCert:
      case errSSLUnknownRootCert:
      case errSSLNoRootCert:
      case errSSLCertExpired:
      case errSSLCertNotYetValid:
        // Certificate failures read as an untrusted server; any other OSStatus error reads as a
        // failed secure connection.
        return NSURLErrorServerCertificateUntrusted;
      default:
        return NSURLErrorSecureConnectionFailed;
    }
  }
  return NSURLErrorUnknown;
}

}  // namespace

// One transfer, on the thread of the loop it is scheduled on.  It is the sender of the
// authentication challenges it raises.
struct NSURLConnection::Transfer : std::enable_shared_from_this<Transfer>,
                                   NSURLAuthenticationChallengeSender {
  // Weak, so the transfer alone does not keep the connection; keepAlive does that until the end.
  std::weak_ptr<NSURLConnection> owner;
  std::shared_ptr<NSURLConnection> keepAlive;  // until the end
  // Copied in start from the connection's live loops, or the current loop in the default mode when
  // none is left.
  std::vector<std::pair<std::shared_ptr<NSRunLoop>, std::string>> schedules;
  std::string urlText;
  std::shared_ptr<NSURL> url;
  std::shared_ptr<CFHTTPReadStream> stream;
  std::shared_ptr<NSTimer> timer;
  double timeout = NSURLRequest::kDefaultTimeoutInterval;
  bool handleCookies = true;
  // The upload's total size; the difference between bodyTaken and bodyReported is progress not yet
  // told.
  long long bodyLength = 0;
  long long bodyTaken = 0;     // by the transfer, so far
  long long bodyReported = 0;  // to the delegate
  // True while a progress report is already posted, so many body reads share one callback.
  bool progressQueued = false;
  bool responseDelivered = false;
  // Read by the probe of work in flight from its own thread.
  std::atomic<bool> ended{false};
  // Authentication: the challenge waiting for its answer and what it answers (the 401's offer);
  // whether the stream's response was looked at for one, and whether it had ended when the
  // stream was held; the credentials sent so far.
  std::shared_ptr<NSURLAuthenticationChallenge> challenge;
  std::shared_ptr<CFHTTPAuthentication> offered;
  // Set by the first answer so later ones are ignored until the posted block has run.
  bool answered = false;
  // The delegate took the challenge and has not answered yet: the transfer waits for it, not
  // for the server (read by the probe of work in flight).
  std::atomic<bool> askingDelegate{false};
  // Each stream's response header is examined for a challenge at most once; it is cleared when the
  // request is sent again.
  bool challengeChecked = false;
  // Set when the end event came with the 401; resume replays that end instead of rescheduling a
  // stream that has already ended.
  bool heldEnd = false;
  // Handed to each new challenge as its previousFailureCount.
  long credentialsSent = 0;
  std::shared_ptr<NSURLCredential> lastCredential;

  // Null once the connection is gone or has let go of its delegate in finishWith or cancel.
  std::shared_ptr<NSURLConnectionDelegate> delegate() const {
    auto c = owner.lock();
    return c ? c->delegate_ : nullptr;
  }

  // Runs the block on every loop and mode the connection is scheduled in, the next time one of
  // them comes by (only the first run does anything).
  void later(std::function<void()> block) {
    for (auto& [loop, mode] : schedules) {
      // Only the first schedule's loop and mode receive the block, and it runs when that loop next
      // runs in that mode.
      loop->performBlock(block, {mode});
      break;  // one loop: the connection is scheduled on one thread's loop
    }
  }

  std::vector<std::string> modes() const {
    std::vector<std::string> m;
    for (auto& [loop, mode] : schedules) m.push_back(mode);
    return m;
  }

  // Restarted by every stream event, by resume and by sendAgainWith, so the timeout measures
  // inactivity: with 60 seconds, the transfer fails only after 60 seconds without an event. A zero
  // or negative timeout means no timer. The weak capture keeps a pending timer from holding the
  // transfer.
  void restartTimer() {
    if (timer) timer->invalidate();
    timer.reset();
    if (timeout <= 0 || schedules.empty()) return;
    std::weak_ptr<Transfer> weak = weak_from_this();
    timer = NSTimer::timerWithTimeInterval(timeout, false, [weak](const std::shared_ptr<NSTimer>&) {
      if (auto self = weak.lock()) self->fail(connectionError(NSURLErrorTimedOut, self->urlText));
    });
    for (auto& [loop, mode] : schedules) loop->addTimer(timer, mode);
  }

  void closeStream() {
    if (stream) {
      // The client is cleared before closing so the closing stream sends no more events into this
      // transfer.
      stream->setClient(0, nullptr);
      for (auto& [loop, mode] : schedules) stream->unscheduleFromRunLoop(loop, mode);
      stream->close();
    }
    stream.reset();
  }

  void stop() {
    // Set first so that any callback re-entering the transfer sees it has ended. Dropping the
    // challenge makes late answers fail the check in answer.
    ended = true;
    if (timer) timer->invalidate();
    timer.reset();
    closeStream();
    challenge.reset();
    offered.reset();
  }

  // Ends the transfer; the connection lets go of the delegate after telling it.
  void finishWith(const std::function<void(NSURLConnectionDelegate&,
                                           const std::shared_ptr<NSURLConnection>&)>& tell) {
    // The ended check makes the end reported at most once. keepAlive moves into a local, so the
    // connection lives through the callback and is released on return.
    if (ended) return;
    stop();
    auto connection = std::move(keepAlive);
    auto d = connection ? connection->delegate_ : nullptr;
    if (connection && d) tell(*d, connection);
    if (connection) connection->delegate_.reset();
  }

  void fail(NSErrorPtr error) {
    finishWith([&](NSURLConnectionDelegate& d, const std::shared_ptr<NSURLConnection>& c) {
      d.connectionDidFailWithError(c, error);
    });
  }

  void failLater(long code) {
    // Posted to the loop, so a failure found in begin or open reaches the delegate after start
    // returns. If the transfer is gone by then, nothing happens.
    std::weak_ptr<Transfer> weak = weak_from_this();
    later([weak, code] {
      if (auto self = weak.lock()) self->fail(connectionError(code, self->urlText));
    });
  }

  // Upload progress not told yet.
  void reportProgress() {
    // Cleared first so that body reads during the callback post a new report. For example, with
    // 3000 taken and 1000 reported, the delegate is told a step of 2000 and a total of 3000 of
    // bodyLength.
    progressQueued = false;
    if (ended || bodyTaken == bodyReported) return;
    long long step = bodyTaken - bodyReported;
    bodyReported = bodyTaken;
    auto c = keepAlive;
    if (auto d = delegate()) d->connectionDidSendBodyData(c, step, bodyReported, bodyLength);
  }

  // Called by the body stream for each amount it hands out; only the first call after a report
  // posts one.
  void bodyTakenMore(size_t n) {
    bodyTaken += (long long)n;
    if (progressQueued) return;
    progressQueued = true;
    std::weak_ptr<Transfer> weak = weak_from_this();
    later([weak] {
      if (auto self = weak.lock()) self->reportProgress();
    });
  }

  void deliverResponse() {
    auto header = stream ? stream->responseHeader() : nullptr;
    if (responseDelivered || !header) return;
    // Pending upload progress is told before the response, and the response is skipped if that
    // callback ended the transfer.
    reportProgress();
    if (ended) return;
    responseDelivered = true;
    // Cookies are stored before the delegate sees the response, so requests it makes from the
    // callback already carry them.
    if (handleCookies && url) {
      auto cookies = NSHTTPCookie::cookiesWithResponseHeaderFields(header->headerLines(), *url);
      if (!cookies.empty())
        NSHTTPCookieStorage::sharedHTTPCookieStorage().setCookies(cookies, url.get(), nullptr);
    }
    auto response = std::make_shared<NSHTTPURLResponse>(url, header->responseStatusCode(),
                                                        header->allHeaderFields());
    auto c = keepAlive;
    if (auto d = delegate()) d->connectionDidReceiveResponse(c, response);
  }

  // Each event restarts the timer, then may raise a challenge, then delivers the response if it
  // has not been delivered, and only then reads data or handles the end or an error.
  void streamEvent(CFStreamEventType event) {
    if (ended) return;
    // The delegate may let go of the connection (and so of this transfer) in any callback.
    auto keepSelf = shared_from_this();
    auto keepConnection = keepAlive;
    restartTimer();
    if (raiseChallenge(event)) return;
    deliverResponse();
    if (ended) return;
    if (event == kCFStreamEventHasBytesAvailable) {
      // One 64 KiB buffer serves the whole read loop; each chunk is copied out with substr.
      // Reading stops once the delegate ends the transfer or a read returns nothing.
      std::string piece(65536, '\0');
      while (!ended && stream && stream->hasBytesAvailable()) {
        long n = stream->read(reinterpret_cast<uint8_t*>(piece.data()), piece.size());
        if (n <= 0) break;
        auto c = keepAlive;
        if (auto d = delegate()) d->connectionDidReceiveData(c, piece.substr(0, size_t(n)));
      }
      return;
    }
    if (event == kCFStreamEventEndEncountered) {
      deliverResponse();
      finishWith([](NSURLConnectionDelegate& d, const std::shared_ptr<NSURLConnection>& c) {
        d.connectionDidFinishLoading(c);
      });
      return;
    }
    if (event == kCFStreamEventErrorOccurred) {
      // The stream's error is mapped to a URL-domain code and also kept as the underlying error.
      NSErrorPtr streamError = stream ? stream->copyError() : nullptr;
      fail(connectionError(urlCodeOf(streamError), urlText, streamError));
    }
  }

  // ---- authentication

  // A 401 offering Basic or Digest goes to a delegate that takes challenges before anything of
  // it is told; its stream then waits off the loop, its bytes unread, for the answer.  True
  // when the delegate took it.
  bool raiseChallenge(CFStreamEventType event) {
    // An error event never raises a challenge, and neither does a response already told to the
    // delegate.
    if (challengeChecked || responseDelivered || event == kCFStreamEventErrorOccurred) return false;
    auto header = stream ? stream->responseHeader() : nullptr;
    if (!header) return false;
    challengeChecked = true;
    // Only a 401 is considered; other statuses go on as ordinary responses.
    if (header->responseStatusCode() != 401 || !url) return false;
    auto offer = CFHTTPAuthentication::createFromResponse(*header);
    if (!offer || !offer->isValid()) return false;
    std::string scheme = offer->copyMethod();
    std::string_view method;
    // Scheme names are compared without regard to case; a 401 offering any other scheme is
    // delivered as an ordinary response.
    if (equalsIgnoringASCIICase(scheme, kCFHTTPAuthenticationSchemeBasic))
      method = NSURLAuthenticationMethodHTTPBasic;
    else if (equalsIgnoringASCIICase(scheme, kCFHTTPAuthenticationSchemeDigest))
      method = NSURLAuthenticationMethodHTTPDigest;
    else
      return false;
    auto d = delegate();
    // Without a delegate, the 401 is delivered as an ordinary response.
    if (!d) return false;
    std::string protocol = lowercaseASCIIString(url->scheme().value_or(""));
    // A URL without a port gets 443 for https and 80 otherwise.
    auto space = NSURLProtectionSpace::forServer(
        url->host().value_or(""), url->port().value_or(protocol == "https" ? 443 : 80), protocol,
        offer->copyRealm().value_or(""), std::string(method));
    auto failure = std::make_shared<NSHTTPURLResponse>(url, header->responseStatusCode(),
                                                       header->allHeaderFields());
    // After one credential was sent and refused, for example, the challenge carries a count of 1
    // and that credential as the proposed one.
    auto raised = std::make_shared<NSURLAuthenticationChallenge>(
        std::move(space), lastCredential, credentialsSent, std::move(failure), nullptr,
        std::weak_ptr<NSURLAuthenticationChallengeSender>(shared_from_this()));
    challenge = raised;
    offered = std::move(offer);
    answered = false;
    heldEnd = event == kCFStreamEventEndEncountered;
    auto c = keepAlive;
    // A false return means the delegate does not take challenges. The challenge is dropped only if
    // it is still this one, and the 401 goes on as the response.
    if (!d->connectionDidReceiveAuthenticationChallenge(c, raised)) {
      if (challenge == raised) challenge.reset();
      offered.reset();
      return false;
    }
    // The delegate may have cancelled or ended the connection inside its callback.
    if (ended) return true;
    // Only a challenge still unanswered after the callback marks the transfer as waiting on the
    // delegate, which the work-in-flight probe leaves out.
    if (challenge == raised && !answered) askingDelegate = true;
    // The stream stops reporting and its bytes stay unread until resume or a new stream. The timer
    // keeps running, so an unanswered challenge still times out.
    for (auto& [loop, mode] : schedules) stream->unscheduleFromRunLoop(loop, mode);
    return true;
  }

  // The first answer to the pending challenge, carried out on the connection's loop: the
  // delegate may answer from inside its callback.
  void answer(const std::shared_ptr<NSURLAuthenticationChallenge>& raised,
              std::function<void(Transfer&)> act) {
    // Ignores answers after the first, answers to any other challenge, and answers once the
    // transfer has ended.
    if (ended || !raised || raised != challenge || answered) return;
    answered = true;
    askingDelegate = false;
    std::weak_ptr<Transfer> weak = weak_from_this();
    later([weak, raised, act = std::move(act)] {
      auto self = weak.lock();
      // Checked again in the block, because stop may have run before it does.
      if (!self || self->ended || self->challenge != raised) return;
      // Held so that delegate callbacks made by act cannot free the connection halfway.
      auto keepConnection = self->keepAlive;
      self->challenge.reset();
      // Reset so the next challenge, from a resent request, can be answered.
      self->answered = false;
      act(*self);
    });
  }

  void useCredential(const std::shared_ptr<NSURLCredential>& credential,
                     const std::shared_ptr<NSURLAuthenticationChallenge>& raised) override {
    answer(raised, [credential](Transfer& t) { t.sendAgainWith(credential); });
  }

  void continueWithoutCredentialForAuthenticationChallenge(
      const std::shared_ptr<NSURLAuthenticationChallenge>& raised) override {
    answer(raised, [](Transfer& t) { t.resume(); });
  }

  void cancelAuthenticationChallenge(
      const std::shared_ptr<NSURLAuthenticationChallenge>& raised) override {
    answer(raised, [](Transfer& t) {
      t.fail(connectionError(NSURLErrorUserCancelledAuthentication, t.urlText));
    });
  }

  // Without credentials: the held 401 goes on as the response.
  void resume() {
    // The offer is no longer needed once no credential will be applied.
    offered.reset();
    if (!stream) return;
    restartTimer();
    // The end seen with the 401 is replayed here, because the stream will not report it again.
    if (heldEnd) {
      heldEnd = false;
      streamEvent(kCFStreamEventEndEncountered);
      return;
    }
    // What arrived meanwhile is reported as the stream comes back on its loops.
    for (auto& [loop, mode] : schedules) stream->scheduleWithRunLoop(loop, mode);
  }

  // The request again, on a stream of its own, with the credential applied to the 401's offer;
  // one that cannot be applied (none, or a name the scheme refuses) counts as no credential.
  void sendAgainWith(const std::shared_ptr<NSURLCredential>& credential) {
    auto connection = owner.lock();
    auto offer = std::move(offered);
    // The message is rebuilt from the original request, with its headers, cookies and length,
    // before the credential is applied.
    auto message = connection && credential ? makeMessage(connection->request_) : nullptr;
    auto values = makeDictionary(
        {{std::string(kCFHTTPAuthenticationUsername), Value(credential ? credential->user() : "")},
         {std::string(kCFHTTPAuthenticationPassword),
          Value(credential ? credential->password() : "")}});
    // A missing connection, credential or offer, or a credential the scheme rejects, falls back to
    // continuing without one.
    if (!message || !offer || !CFHTTPMessageApplyCredentialDictionary(*message, offer, values))
      return resume();
    ++credentialsSent;
    lastCredential = credential;
    closeStream();
    // Cleared so the new stream's 401, if any, is checked as a fresh challenge.
    challengeChecked = false;
    heldEnd = false;
    // Upload progress starts again from zero for the body sent with the new stream.
    bodyTaken = bodyReported = 0;
    restartTimer();
    open(connection->request_, message);
  }

  // ---- starting

  // The request's message: its method, URL and headers, the cookies it goes with, the length of
  // its body.  nullptr for a URL the message cannot take.
  std::shared_ptr<CFHTTPMessage> makeMessage(const NSURLRequest& request) {
    auto message = CFHTTPMessage::createRequest(request.HTTPMethod(), urlText, kCFHTTPVersion1_1);
    // createRequest gives null for a URL the message cannot take, and begin reports that as a bad
    // URL.
    if (!message) return nullptr;
    for (auto& [name, value] : request.allHTTPHeaderFields())
      message->setHeaderFieldValue(name, value);
    // An explicit Cookie header wins. Otherwise stored cookies are joined as, for example, "a=1;
    // b=2".
    if (handleCookies && !request.valueForHTTPHeaderField("Cookie")) {
      std::string line;
      for (auto& cookie : NSHTTPCookieStorage::sharedHTTPCookieStorage().cookiesForURL(*url)) {
        if (!line.empty()) line += "; ";
        line += cookie->name() + "=" + cookie->value();
      }
      if (!line.empty()) message->setHeaderFieldValue("Cookie", line);
    }
    // The body's size is sent as Content-Length unless the request sets its own.
    if (request.HTTPBody() && !request.valueForHTTPHeaderField("Content-Length"))
      message->setHeaderFieldValue("Content-Length", std::to_string(request.HTTPBody()->size()));
    return message;
  }

  // Sends the message (and the request's body) on a new stream.
  void open(const NSURLRequest& request, const std::shared_ptr<CFHTTPMessage>& message) {
    if (request.HTTPBody()) {
      bodyLength = (long long)request.HTTPBody()->size();
      std::weak_ptr<Transfer> weak = weak_from_this();
      // The body stream reports each amount it hands to the request, which drives upload progress.
      auto body = CFReadStream::createWithBytes(*request.HTTPBody(), [weak](size_t n) {
        if (auto self = weak.lock()) self->bodyTakenMore(n);
      });
      stream = CFHTTPReadStream::createForStreamedHTTPRequest(message, body);
    } else {
      stream = CFHTTPReadStream::createForHTTPRequest(message);
    }
    // A stream that cannot be made fails as a bad URL, reported from the loop.
    if (!stream) return failLater(NSURLErrorBadURL);
    stream->setProperty(kCFStreamPropertyHTTPAttemptPersistentConnection, Value(true));
    std::weak_ptr<Transfer> weak = weak_from_this();
    stream->setClient(kCFStreamEventHasBytesAvailable | kCFStreamEventEndEncountered |
                          kCFStreamEventErrorOccurred,
                      [weak](CFReadStream&, CFStreamEventType event) {
                        if (auto self = weak.lock()) self->streamEvent(event);
                      });
    // The stream is scheduled before it opens, so every event it raises arrives on the loops.
    for (auto& [loop, mode] : schedules) stream->scheduleWithRunLoop(loop, mode);
    // A failed open is posted to the loop with the stream's error kept as the underlying one.
    if (!stream->open()) {
      NSErrorPtr streamError = stream->copyError();
      long code = urlCodeOf(streamError);
      std::weak_ptr<Transfer> weakSelf = weak_from_this();
      later([weakSelf, code, streamError] {
        if (auto self = weakSelf.lock())
          self->fail(connectionError(code, self->urlText, streamError));
      });
    }
  }

  // Checks run in order: a missing URL or scheme is a bad URL, a scheme other than http or https
  // is unsupported, a missing host is a bad URL, and reachability flags without Reachable mean not
  // connected. When no flags are available, the check is skipped.
  void begin(const NSURLRequest& request) {
    urlText = request.URL() ? request.URL()->absoluteString() : std::string();
    url = request.URL();
    timeout = request.timeoutInterval();
    handleCookies = request.HTTPShouldHandleCookies();
    restartTimer();
    std::string scheme = url ? lowercaseASCIIString(url->scheme().value_or("")) : "";
    if (!url || scheme.empty()) return failLater(NSURLErrorBadURL);
    if (scheme != "http" && scheme != "https") return failLater(NSURLErrorUnsupportedURL);
    if (!url->host()) return failLater(NSURLErrorBadURL);
    if (auto flags = SCNetworkReachabilityTestFlags();
        flags && !(*flags & kSCNetworkReachabilityFlagsReachable))
      return failLater(NSURLErrorNotConnectedToInternet);
    auto message = makeMessage(request);
    if (!message) return failLater(NSURLErrorBadURL);
    open(request, message);
  }
};

NSURLConnection::NSURLConnection(Private, const NSURLRequest& request,
                                 std::shared_ptr<NSURLConnectionDelegate> delegate)
    : request_(request), delegate_(std::move(delegate)) {}

NSURLConnection::~NSURLConnection() {
  if (transfer_ && !transfer_->ended) transfer_->stop();
}

std::shared_ptr<NSURLConnection> NSURLConnection::connectionWithRequest(
    const NSURLRequest& request, std::shared_ptr<NSURLConnectionDelegate> delegate) {
  return initWithRequest(request, std::move(delegate), true);
}

std::shared_ptr<NSURLConnection> NSURLConnection::initWithRequest(
    const NSURLRequest& request, std::shared_ptr<NSURLConnectionDelegate> delegate,
    bool startImmediately) {
  auto c = std::make_shared<NSURLConnection>(Private{}, request, std::move(delegate));
  // A connection made without starting lets the caller schedule it on loops first.
  if (startImmediately) c->start();
  return c;
}

void NSURLConnection::scheduleInRunLoop(const std::shared_ptr<NSRunLoop>& loop,
                                        std::string_view mode) {
  // Scheduling after start, or on a null loop, is ignored.
  if (started_ || !loop) return;
  schedules_.emplace_back(loop, std::string(mode));
}

namespace {

// The transfers begun since the process's state last restarted (those of an earlier start are
// no work of this one), listed while they run for whoever holds a virtual clock
// (Foundation/WorkInFlight.h).
struct Begun {
  std::mutex lock;
  ProcessState::Slot<std::vector<std::weak_ptr<NSURLConnection::Transfer>>> transfers;
};

Begun& begun() {
  // Allocated once and never freed, so the pointer the probe captures stays valid for the rest of
  // the process.
  static Begun* made = [] {
    auto* b = new Begun;
    WorkInFlight::addProbe([b](std::vector<WorkInFlight::Piece>& out, bool describe) {
      std::lock_guard<std::mutex> lock(b->lock);
      // Lists only transfers still running and not waiting on the delegate; the URL text is
      // included only when a description is asked for.
      for (const auto& weak : *b->transfers)
        if (auto t = weak.lock(); t && !t->ended && !t->askingDelegate)
          out.push_back({t, describe ? t->urlText : ""});
    });
    return b;
  }();
  return *made;
}

}  // namespace

void NSURLConnection::start() {
  // A second start does nothing.
  if (started_) return;
  started_ = true;
  auto t = std::make_shared<Transfer>();
  transfer_ = t;
  {
    Begun& b = begun();
    std::lock_guard<std::mutex> lock(b.lock);
    // Ended or freed entries are pruned on every start, so the list does not grow with finished
    // transfers.
    std::erase_if(*b.transfers, [](const auto& weak) {
      auto other = weak.lock();
      return !other || other->ended;
    });
    b.transfers->push_back(t);
  }
  t->owner = self<NSURLConnection>();
  // The connection stays alive until its transfer ends, even if the caller drops its own
  // reference.
  t->keepAlive = self<NSURLConnection>();
  // Loops that have gone away since scheduling are skipped.
  for (auto& [weakLoop, mode] : schedules_)
    if (auto loop = weakLoop.lock()) t->schedules.emplace_back(loop, mode);
  if (t->schedules.empty())
    t->schedules.emplace_back(NSRunLoop::currentRunLoop(), std::string(NSDefaultRunLoopMode));
  t->begin(request_);
}

// Cancelling tells the delegate nothing; it only stops the transfer and lets go of the delegate.
void NSURLConnection::cancel() {
  if (!transfer_ || transfer_->ended) {
    delegate_.reset();
    return;
  }
  // Moved into a local so the connection survives until stop has finished.
  auto keep = std::move(transfer_->keepAlive);
  transfer_->stop();
  delegate_.reset();
}

// Only the URL's scheme is checked, without regard to case.
bool NSURLConnection::canHandleRequest(const NSURLRequest& request) {
  if (!request.URL()) return false;
  std::string scheme = lowercaseASCIIString(request.URL()->scheme().value_or(""));
  return scheme == "http" || scheme == "https";
}

namespace {

// Records what the connection reports; done is set by either the finish or the failure.
struct SynchronousCollector : NSURLConnectionDelegate {
  std::shared_ptr<NSURLResponse> response;
  std::string body;
  NSErrorPtr error;
  bool done = false;
  void connectionDidReceiveResponse(const std::shared_ptr<NSURLConnection>&,
                                    const std::shared_ptr<NSURLResponse>& r) override {
    response = r;
  }
  void connectionDidReceiveData(const std::shared_ptr<NSURLConnection>&,
                                const std::string& data) override {
    body += data;
  }
  void connectionDidFinishLoading(const std::shared_ptr<NSURLConnection>&) override { done = true; }
  void connectionDidFailWithError(const std::shared_ptr<NSURLConnection>&,
                                  const NSErrorPtr& e) override {
    error = e;
    done = true;
  }
};

}  // namespace

std::optional<std::string> NSURLConnection::sendSynchronousRequest(
    const NSURLRequest& request, std::shared_ptr<NSURLResponse>* response, NSErrorPtr* error) {
  auto collector = std::make_shared<SynchronousCollector>();
  // Not started at once, so the connection can be scheduled in the private mode before it starts.
  auto connection = initWithRequest(request, collector, false);
  const auto& loop = NSRunLoop::currentRunLoop();
  connection->scheduleInRunLoop(loop, kSynchronousMode);
  connection->start();
  // The loop may run on a virtual clock: the wait is bounded in real time as well.
  double timeout = request.timeoutInterval() > 0 ? request.timeoutInterval()
                                                 : NSURLRequest::kDefaultTimeoutInterval;
  double deadline = steadySeconds() + timeout;
  while (!collector->done) {
    double left = deadline - steadySeconds();
    if (left <= 0) break;
    // Each pass runs the loop in the private mode for no longer than the time left. A Finished
    // result before done means the mode has nothing left to run, so waiting would not help.
    CFRunLoopRunResult r = loop->runInMode(kSynchronousMode, left, true, left);
    if (r == CFRunLoopRunResult::Finished && !collector->done) break;
  }
  // Past the deadline, the connection is cancelled without callbacks and the call reports a
  // timeout.
  if (!collector->done) {
    connection->cancel();
    std::string url = request.URL() ? request.URL()->absoluteString() : std::string();
    collector->error = connectionError(NSURLErrorTimedOut, url);
  }
  // The response is handed back even when the call fails.
  if (response) *response = collector->response;
  if (collector->error) {
    if (error) *error = collector->error;
    return std::nullopt;
  }
  // The collected body is returned for any status the server sent.
  return std::move(collector->body);
}
