/*
 * Runs one HTTP exchange on the driver's thread and hands its response to readers on any thread.
 * start builds the whole request head with writeHead, then either takes an idle connection from
 * the driver or opens a new one; useConnection gives each connection a fresh parser and a socket
 * handler. From then on socketReady drives sendMore, which sends the head and then body pieces,
 * and receiveMore, which passes received bytes through the parser into back_ under mutex_. finish
 * either returns the connection to the driver's idle pool or closes it, then records the outcome.
 * Readers call lend or read, which swap front_ and back_ and post resume to the driver once a
 * paused exchange has drained enough.
 */
#include "CFNetwork/CFHTTPTransfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>

#include "CFNetwork/CFHTTPAuthentication.h"
#include "CFNetwork/CFHTTPResponseParser.h"
#include "CFNetwork/CFNetworkErrors.h"
#include "CFNetwork/CFReadStream.h"
#include "Foundation/NSRunLoop.h"
#include "Foundation/NSString.h"

namespace {

// A reader that falls behind stops the reading: above this many buffered bytes the connection
// is left alone, below the second it is read again.
constexpr size_t kPauseAbove = 4u << 20;
// Reading stops once buffered_ reaches 4 MiB and starts again only after the reader brings it
// below 1 MiB, which means taking more than 3 MiB. lend also uses this value as the capacity above
// which buffers are released.
constexpr size_t kResumeBelow = 1u << 20;
constexpr size_t kReceiveChunk = CFHTTPConnection::kReceiveChunk;
// Each read from the body stream takes up to this much. In chunked mode a full piece goes out as
// "10000\r\n", then 65536 bytes, then "\r\n".
constexpr size_t kBodyPiece = 64u << 10;

// A string shorter than the prefix is false, which guards the substr.
bool hasPrefixIgnoringCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && equalsIgnoringASCIICase(s.substr(0, prefix.size()), prefix);
}

}  // namespace

CFHTTPTransfer::CFHTTPTransfer(std::shared_ptr<CFHTTPMessage> request,
                               std::shared_ptr<CFReadStream> body, Settings settings,
                               std::weak_ptr<CFHTTPTransferListener> listener)
    : request_(std::move(request)),
      body_(std::move(body)),
      settings_(std::move(settings)),
      listener_(std::move(listener)) {
  // A transfer that starts suspended sends and reads nothing until setSuspended(false), because
  // updateInterest clears all interest while suspended_ is set.
  suspended_ = settings_.suspended;
}

CFHTTPTransfer::~CFHTTPTransfer() {
  if (connection_) connection_->close();
}

void CFHTTPTransfer::notify() {
  if (auto listener = listener_.lock()) listener->transferChanged();
}

bool CFHTTPTransfer::start(const std::shared_ptr<CFHTTPDriver>& driver) {
  driver_ = driver;
  // An HTTP proxy forwards plain http requests, which then name their whole URL; https goes
  // through a tunnel the proxy opens.
  forwarding_ = hasPrefixIgnoringCase(settings_.proxy, "http://") &&
                hasPrefixIgnoringCase(request_->requestURL(), "http://");
  NSErrorPtr refused;
  if (!writeHead(&refused)) {
    std::lock_guard<std::mutex> lock(mutex_);
    error_ = refused;
    done_ = true;
    // No connection exists yet. error_ is set before done_ under the mutex so that a reader sees
    // the reason.
    return false;
  }
  // A body stream that fails to open ends the exchange through finish, yet start still returns
  // true, since error() reports it. For HTTP/1.0 bodies writeHead has already reset body_, so this
  // check is skipped.
  if (body_ && !body_->open()) {
    NSErrorPtr error = body_->copyError();
    if (!error)
      error = CFHTTPStreamError(kCFErrorDomainCFNetwork, kCFURLErrorUnknown, "body stream");
    finish(error);
    return true;
  }
  // When forwarding, the connection goes to the proxy as a plain target. Otherwise the URL is the
  // target and the proxy is passed along for a tunnel.
  if (forwarding_) {
    target_.url = settings_.proxy;
  } else {
    target_.url = request_->requestURL();
    target_.proxy = settings_.proxy;
  }
  target_.verifyPeer = settings_.verifyPeer;
  target_.verifyHost = settings_.verifyHost;
  // A group is joined only with a non-empty key; stop leaves it again.
  if (settings_.persistent && !settings_.connectionKey.empty()) {
    driver->joinGroup(settings_.connectionKey);
    inGroup_ = true;
  }
  // asksToClose_, set by writeHead, keeps a request that says Connection: close off idle
  // connections.
  if (settings_.persistent && !asksToClose_) {
    if (auto idle = driver->takeIdle(settings_.connectionKey, target_)) {
      useConnection(std::move(idle), true);
      return true;
    }
  }
  connect();
  return true;
}

bool CFHTTPTransfer::writeHead(NSErrorPtr* error) {
  std::string host, target;
  if (!CFHTTPMessage::splitRequestURL(request_->requestURL(), &host, &target)) {
    *error = CFHTTPStreamError(kCFErrorDomainCFNetwork, kCFURLErrorUnsupportedURL,
                               "The request's URL cannot be sent");
    return false;
  }
  if (forwarding_) target = "http://" + host + target;
  const std::string& method = request_->requestMethod();
  const std::string& version = request_->version();
  const auto& fields = request_->allHeaderFields();
  std::string& h = head_;
  h.clear();
  // Rough size: 64 spare bytes cover the spaces, CRLFs and added Host, Accept or length fields,
  // and each field adds 4 for ": " and "\r\n".
  size_t size = method.size() + target.size() + version.size() + host.size() + 64;
  for (auto& [name, value] : fields) size += name.size() + value.size() + 4;
  h.reserve(size);
  h.append(method).append(1, ' ').append(target).append(1, ' ').append(version).append("\r\n");
  bool hasHost = false, hasAccept = false, hasLength = false, hasCoding = false;
  for (auto& [name, value] : fields) {
    // A field that is not a token name with a valid value refuses the whole request before
    // anything is sent.
    if (!CFHTTPMessage::isToken(name) || !CFHTTPMessage::isFieldValue(value)) {
      *error = CFHTTPStreamError(kCFErrorDomainCFNetwork, kCFURLErrorBadURL,
                                 "A header field of the request holds a line break");
      return false;
    }
    hasHost = hasHost || equalsIgnoringASCIICase(name, "Host");
    hasAccept = hasAccept || equalsIgnoringASCIICase(name, "Accept");
    hasLength = hasLength || equalsIgnoringASCIICase(name, "Content-Length");
    hasCoding = hasCoding || equalsIgnoringASCIICase(name, "Transfer-Encoding");
    // Each Connection field overwrites the flag, so the last such field decides.
    if (equalsIgnoringASCIICase(name, "Connection"))
      asksToClose_ = CFHTTPMessage::listsToken(value, "close");
  }
  // Host is added only when the caller gave none, and goes right after the request line.
  if (!hasHost) h.append("Host: ").append(host).append("\r\n");
  for (auto& [name, value] : fields) h.append(name).append(": ").append(value).append("\r\n");
  if (!hasAccept) h.append("Accept: */*\r\n");
  const std::string_view verb = method;
  if (body_) {
    if (!hasLength && !hasCoding) {
      // The whole body is read into memory to learn its length. body_ is then reset, so
      // takeBodyPiece returns false at once and the body already sits in out_ behind the head.
      if (version == kCFHTTPVersion1_0) {
        // HTTP/1.0 has no chunks: the length is that of the whole body.
        std::string whole;
        if (body_->open()) {
          std::string piece(kBodyPiece, '\0');
          long n;
          while ((n = body_->read(reinterpret_cast<uint8_t*>(piece.data()), piece.size())) > 0)
            whole.append(piece.data(), size_t(n));
          body_->close();
        }
        bytesWritten_ = whole.size();
        h.append("Content-Length: ").append(std::to_string(whole.size())).append("\r\n");
        body_.reset();
        out_ = std::move(whole);  // sent after the head
      } else {
        h.append("Transfer-Encoding: chunked\r\n");
        chunked_ = true;
      }
    }
  } else if (!hasLength && (verb == "POST" || verb == "PUT" || verb == "PATCH")) {
    // An empty body still says so, or servers wait for one.
    h.append("Content-Length: 0\r\n");
  }
  h.append("\r\n");
  // out_ is non-empty here only in the HTTP/1.0 case, where the head must go in front of the body.
  if (!out_.empty()) {
    out_.insert(0, h);
  } else {
    out_ = h;
  }
  return true;
}

void CFHTTPTransfer::connect() {
  auto driver = driver_.lock();
  if (!driver) return;
  std::weak_ptr<CFHTTPTransfer> weak = weak_from_this();
  // The callback holds only a weak pointer, so a destroyed transfer ignores the result of the
  // connect.
  auto connection = CFHTTPConnection::connect(driver, target_, [weak](NSErrorPtr error) {
    if (auto self = weak.lock()) self->connected(std::move(error));
  });
  connection_ = std::move(connection);
  // A fresh connection is not reused_, so connectionFailed does not retry on it.
  reused_ = false;
}

void CFHTTPTransfer::connected(NSErrorPtr error) {
  // stop or finish may have run while the connection was being made.
  if (finished_) return;
  if (error) {
    connection_.reset();
    finish(std::move(error));
    return;
  }
  // A copy is passed because useConnection moves its argument into connection_.
  auto connection = connection_;
  useConnection(std::move(connection), false);
}

void CFHTTPTransfer::useConnection(std::shared_ptr<CFHTTPConnection> connection, bool reused) {
  connection_ = std::move(connection);
  reused_ = reused;
  // Each connection, retries included, gets a new parser; a response to HEAD has no body.
  parser_ = std::make_unique<CFHTTPResponseParser>(request_->requestMethod() == "HEAD");
  std::weak_ptr<CFHTTPTransfer> weak = weak_from_this();
  connection_->setHandler([weak](int revents) {
    if (auto self = weak.lock()) self->socketReady(revents);
  });
  sendMore();
}

// Writing goes first; any other event, such as read, error or hangup, goes to receiveMore. sending
// may have finished the exchange, hence the check.
void CFHTTPTransfer::socketReady(int revents) {
  if (finished_ || !connection_) return;
  if (revents & RunLoopFdSource::Write) {
    sendMore();
    if (finished_ || !connection_) return;
  }
  if (revents & ~RunLoopFdSource::Write) receiveMore();
}

void CFHTTPTransfer::sendMore() {
  while (!bodySent_ && !finished_ && !suspended_) {
    // Once out_ is fully sent it is refilled from the body. When no piece is left, bodySent_ ends
    // the writing and drops write interest.
    if (outOffset_ == out_.size()) {
      out_.clear();
      outOffset_ = 0;
      if (!takeBodyPiece()) {
        bodySent_ = true;
        break;
      }
      continue;
    }
    size_t n = 0;
    NSErrorPtr error;
    auto io = connection_->send(out_.data() + outOffset_, out_.size() - outOffset_, &n, &error);
    // Again leaves the rest in out_; updateInterest keeps write interest so the socket resumes it
    // later.
    if (io == CFHTTPConnection::IO::Again) break;
    if (io != CFHTTPConnection::IO::Done) {
      connectionFailed(std::move(error));
      return;
    }
    outOffset_ += n;
  }
  if (finished_) return;
  updateInterest();
}

bool CFHTTPTransfer::takeBodyPiece() {
  if (!body_) return false;
  // One buffer per thread, reused across calls on the driver's thread.
  thread_local std::string piece(kBodyPiece, '\0');
  long n = body_->read(reinterpret_cast<uint8_t*>(piece.data()), piece.size());
  // A read error finishes the exchange. Returning false then makes sendMore mark the body sent and
  // stop.
  if (n < 0) {
    NSErrorPtr error = body_->copyError();
    if (!error)
      error = CFHTTPStreamError(kCFErrorDomainCFNetwork, kCFURLErrorUnknown, "body stream");
    body_.reset();
    finish(error);
    return false;
  }
  // At the end of the body, chunked mode sends the terminating "0\r\n\r\n"; the next call, with
  // body_ gone, returns false.
  if (n == 0) {
    body_.reset();
    if (!chunked_) return false;
    out_ = "0\r\n\r\n";
    return true;
  }
  // This counts body bytes taken from the stream, before they are sent, and never the head.
  bytesWritten_.fetch_add(uint64_t(n), std::memory_order_relaxed);
  if (chunked_) {
    char size[20];
    // The chunk size is in hex; for example, 4096 bytes give "1000\r\n".
    int length = std::snprintf(size, sizeof size, "%lx\r\n", static_cast<unsigned long>(n));
    out_.append(size, size_t(length)).append(piece.data(), size_t(n)).append("\r\n");
  } else {
    out_.assign(piece.data(), size_t(n));
  }
  return true;
}

void CFHTTPTransfer::receiveMore() {
  thread_local std::string buffer(kReceiveChunk, '\0');
  while (!finished_ && connection_ && !suspended_) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (paused_) break;
    }
    size_t n = 0;
    NSErrorPtr error;
    CFHTTPConnection::IO io;
    bool wasEmpty = false, pause = false;
    // The connection receives straight into back_'s room, capped at kReceiveChunk. The mutex is
    // held across the receive so that a reader's swap cannot move back_ meanwhile.
    if (size_t ahead = parser_->plainBodyAhead()) {
      // Nothing but body bytes are due: they go straight to where the reader takes them.
      std::lock_guard<std::mutex> lock(mutex_);
      // A stopped exchange returns without touching the parser or the buffers.
      if (stopped_) return;
      size_t length = std::min(ahead, kReceiveChunk);
      io = connection_->receive(back_.room(length), length, &n, &error);
      if (io == CFHTTPConnection::IO::Done) {
        wasEmpty = buffered_ == 0;
        back_.grew(n);
        parser_->tookPlainBody(n);
        buffered_ += n;
        if (buffered_ >= kPauseAbove) pause = paused_ = true;
      }
    } else {
      // Header, chunk framing or mixed bytes go through the parser, which appends only body bytes
      // to back_. buffered_ grows by exactly that amount.
      io = connection_->receive(buffer.data(), buffer.size(), &n, &error);
      if (io == CFHTTPConnection::IO::Done) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopped_) return;
        wasEmpty = buffered_ == 0;
        size_t before = back_.size();
        parser_->feed(std::string_view(buffer.data(), n), &back_);
        buffered_ += back_.size() - before;
        if (buffered_ >= kPauseAbove) pause = paused_ = true;
      }
    }
    if (io == CFHTTPConnection::IO::Again) break;
    if (io == CFHTTPConnection::IO::Failed) {
      connectionFailed(std::move(error));
      return;
    }
    // An end before any response byte counts as a lost connection, which connectionFailed may
    // retry. Otherwise the parser decides: a body that runs to the close completes, and anything
    // else fails.
    if (io == CFHTTPConnection::IO::Ended) {
      if (!parser_->hasStarted()) {
        connectionFailed(CFHTTPStreamError(kCFErrorDomainCFNetwork,
                                           kCFURLErrorNetworkConnectionLost,
                                           "The server closed the connection without a reply"));
        return;
      }
      parser_->connectionEnded();
    }
    // The reader is told of body bytes only when the buffer goes from empty to non-empty, or when
    // the header arrives.
    wasEmpty = wasEmpty && buffered_ > 0;
    // response_ is set and the authentication objects hear of it before the release store, so
    // readers who see hasResponse_ also see response_.
    if (!response_ && parser_->header()) {
      response_ = parser_->header();
      answerAuthentication();
      hasResponse_.store(true, std::memory_order_release);
      notify();
    } else if (wasEmpty) {
      notify();
    }
    if (parser_->hasFailed()) {
      // A parse failure caused by the connection ending is reported as a lost connection; any
      // other is a bad server response.
      bool ended = io == CFHTTPConnection::IO::Ended;
      finish(
          CFHTTPStreamError(kCFErrorDomainCFNetwork,
                            ended ? kCFURLErrorNetworkConnectionLost : kCFURLErrorBadServerResponse,
                            parser_->failure()));
      return;
    }
    if (parser_->isComplete()) {
      finish(nullptr);
      return;
    }
    if (io == CFHTTPConnection::IO::Ended || pause) break;
    // A chunk's worth waits: its reader takes it while it is still in the cache, as the loop
    // hears of the stream before it looks at the socket again.
    if (buffered_ >= kReceiveChunk) break;
  }
  if (!finished_) updateInterest();
}

void CFHTTPTransfer::answerAuthentication() {
  // Both the origin's authentication and the proxy's hear the response.
  for (bool proxy : {false, true})
    if (auto authentication = request_->appliedAuthentication(proxy))
      authentication->responseReceived(*response_);
}

void CFHTTPTransfer::connectionFailed(NSErrorPtr error) {
  // A kept-alive connection may have been closed by the server while it was idle: the request
  // goes once more on a new one, when nothing of it has been answered and its body can be
  // sent again.
  if (reused_ && !retried_ && parser_ && !parser_->hasStarted() && bytesWritten_ == 0) {
    retried_ = true;
    connection_->close();
    connection_.reset();
    out_ = head_;
    outOffset_ = 0;
    bodySent_ = false;
    connect();
    return;
  }
  // A header that arrived before the failure is still published, so the caller sees the status
  // along with the error.
  if (parser_ && parser_->header() && !response_) {
    response_ = parser_->header();
    hasResponse_.store(true, std::memory_order_release);
  }
  finish(std::move(error));
}

void CFHTTPTransfer::updateInterest() {
  if (!connection_) return;
  bool paused;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    paused = paused_;
  }
  // Reading is wanted unless paused, writing until the body is sent, and nothing at all while
  // suspended.
  int events = paused ? 0 : RunLoopFdSource::Read;
  if (!bodySent_) events |= RunLoopFdSource::Write;
  if (suspended_) events = 0;
  connection_->setInterest(events);
}

void CFHTTPTransfer::finish(NSErrorPtr error) {
  // Only the first outcome counts.
  if (finished_) return;
  finished_ = true;
  if (connection_) {
    auto driver = driver_.lock();
    // The connection is kept only when there is no error, the parser allows reuse, the whole
    // request was sent, the transfer is persistent and the request did not ask to close.
    bool reusable = !error && parser_ && parser_->allowsReuse() && bodySent_ &&
                    settings_.persistent && !asksToClose_;
    if (reusable && driver) {
      connection_->setUsed();
      driver->keepIdle(settings_.connectionKey, target_, std::move(connection_));
    } else {
      connection_->close();
    }
    connection_.reset();
  }
  if (body_) body_->close();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A finish without an error but with no header becomes a parse error, so a done exchange
    // always has either a response or an error.
    if (!error && !response_)
      error = CFHTTPStreamError(kCFErrorDomainCFNetwork, kCFURLErrorCannotParseResponse,
                                "The server's reply has no HTTP header");
    error_ = error;
    done_ = true;  // last: a reader that sees it done finds the error set
  }
  notify();
}

void CFHTTPTransfer::resume() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // This is checked again on the driver's thread, so when several lend calls each post a resume,
    // the later ones return here.
    if (!paused_ || buffered_ >= kResumeBelow) return;
    paused_ = false;
  }
  // Bytes may wait inside the connection (TLS): read before waiting for the socket.
  receiveMore();
}

void CFHTTPTransfer::setSuspended(bool suspended) {
  auto driver = driver_.lock();
  // Off the driver's thread, the change is posted to the driver and applied there.
  if (driver && !driver->isOnDriverThread()) {
    std::weak_ptr<CFHTTPTransfer> weak = weak_from_this();
    driver->perform([weak, suspended] {
      if (auto self = weak.lock()) self->setSuspended(suspended);
    });
    return;
  }
  if (suspended_ == suspended) return;
  suspended_ = suspended;
  if (suspended) {
    // A hold clears interest at once, even in the middle of the exchange's own steps.
    if (connection_ && !finished_) connection_->setInterest(0);
    return;
  }
  // Never from inside the exchange's own steps: the loop's next pass goes on.
  if (driver) {
    std::weak_ptr<CFHTTPTransfer> weak = weak_from_this();
    driver->later([weak] {
      if (auto self = weak.lock()) self->resumeAfterHold();
    });
  }
}

void CFHTTPTransfer::resumeAfterHold() {
  // A stop, a finish or a missing connection while held leaves nothing to resume.
  if (suspended_ || finished_ || !connection_ || !parser_) return;
  sendMore();
  // Bytes may wait inside the connection (TLS): read before waiting for the socket.
  if (!finished_ && connection_) receiveMore();
}

void CFHTTPTransfer::stop() {
  auto driver = driver_.lock();
  if (driver && !driver->isOnDriverThread()) {
    // The posted call holds a strong reference, so the transfer lives until it stops.
    driver->perform([self = shared_from_this()] { self->stop(); });
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopped_) return;
    // stopped_ under the mutex makes stop run once and makes receiveMore return.
    stopped_ = true;
  }
  listener_.reset();
  // The connection is always closed here, never kept idle, and done_ and error_ are left as they
  // were. The listener hears nothing further.
  finished_ = true;
  if (connection_) connection_->close();
  connection_.reset();
  if (inGroup_ && driver) driver->leaveGroup(settings_.connectionKey);
  inGroup_ = false;
  if (body_) body_->close();
}

long CFHTTPTransfer::read(uint8_t* buffer, size_t maxLength) {
  long n = 0;
  // read is lend plus a copy into the caller's buffer.
  const uint8_t* bytes = lend(maxLength, &n);
  if (n > 0) std::memcpy(buffer, bytes, size_t(n));
  return n;
}

const uint8_t* CFHTTPTransfer::lend(size_t maxLength, long* length) {
  const char* bytes = nullptr;
  size_t n = 0;
  bool resume = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // For example, front_ has 10 bytes all taken and back_ holds 300. The two swap, a lend of 100
    // returns bytes 0 to 99 of the former back_, frontOffset_ becomes 100 and buffered_ drops by
    // 100.
    if (frontOffset_ == front_.size()) {
      // All of front_ was taken (what was lent from it is done with): the bytes received since
      // come next, and front_'s room takes the ones after them.
      front_.clear();
      frontOffset_ = 0;
      front_.swap(back_);
      // All read and nothing more to come: large rooms go.
      if (done_ && front_.empty()) {
        // Only once the exchange is done and everything is read are rooms above 1 MiB freed.
        if (front_.capacity() > kResumeBelow) front_.release();
        if (back_.capacity() > kResumeBelow) back_.release();
      }
    }
    n = std::min(maxLength, front_.size() - frontOffset_);
    bytes = front_.data() + frontOffset_;
    frontOffset_ += n;
    buffered_ -= n;
    resume = paused_ && buffered_ < kResumeBelow;
    // -1 is reported only after every buffered byte has been read and an error is set.
    if (n == 0 && done_ && error_) {
      *length = -1;
      return nullptr;
    }
  }
  // The resume is posted outside the mutex and runs on the driver's thread.
  if (resume) {
    if (auto driver = driver_.lock()) {
      std::weak_ptr<CFHTTPTransfer> weak = weak_from_this();
      driver->perform([weak] {
        if (auto self = weak.lock()) self->resume();
      });
    }
  }
  *length = long(n);
  return n ? reinterpret_cast<const uint8_t*>(bytes) : nullptr;
}

bool CFHTTPTransfer::hasBytesAvailable() const {
  // This is lock-free. buffered_ may be stale by the time the caller acts on it.
  return buffered_ > 0;
}

bool CFHTTPTransfer::isDone() const {
  return done_;
}

NSErrorPtr CFHTTPTransfer::error() const {
  // The acquire pairs with done_ being set after error_, so error_ is read without the mutex.
  return done_.load(std::memory_order_acquire) ? error_ : nullptr;
}

std::shared_ptr<CFHTTPMessage> CFHTTPTransfer::responseHeader() const {
  return hasResponse_.load(std::memory_order_acquire) ? response_ : nullptr;
}

uint64_t CFHTTPTransfer::bytesWritten() const {
  return bytesWritten_.load(std::memory_order_relaxed);
}
