/*
 * Implements the HTTP read stream over a CFHTTPTransfer. Properties stored before opening become
 * the transfer's settings when open() creates it and starts it on the driver of the scheduled
 * loop. After that, reads, borrowed buffers and status questions go through openedTransfer_, a
 * pointer published once under streamMutex_ and read without the lock. The transfer reports
 * changes through the listener base, which only signals the client. The stream's status moves to
 * AtEnd or Error later, in syncStatus, once the transfer is done and drained.
 */
#include "CFNetwork/CFHTTPReadStream.h"

#include <algorithm>

#include "CFNetwork/CFHTTPTransfer.h"
#include "Foundation/NSRunLoop.h"

namespace {

// The key's constant when the key is one of the stream's own properties; empty otherwise.
std::string_view knownProperty(std::string_view key) {
  // Returning the constant rather than the key lets the property be stored under the constant's
  // own storage and be told apart from foreign properties.
  for (std::string_view known :
       {kCFStreamPropertyHTTPAttemptPersistentConnection, kCFStreamPropertyHTTPShouldAutoredirect,
        kCFStreamPropertySSLSettings, kCFStreamPropertyHTTPProxy, kCFStreamPropertySOCKSProxy,
        kCFStreamPropertyHTTPResponseHeader, kCFStreamPropertyHTTPRequestBytesWrittenCount})
    if (key == known) return known;
  return {};
}

bool isHTTPS(const std::string& url) {
  return url.size() >= 6 && (url[0] == 'h' || url[0] == 'H') && url.find("://") == 5;
}

std::string proxyURL(const Value& dict, std::string_view hostKey, std::string_view portKey,
                     std::string_view scheme) {
  Value host = dict[hostKey];
  if (!host.isString() || host.string().empty()) return {};
  std::string url = std::string(scheme) + "://" + std::string(host.string());
  int port = dict[portKey].intValue();
  if (port > 0) url += ":" + std::to_string(port);
  return url;
}

}  // namespace

std::shared_ptr<CFHTTPReadStream> CFHTTPReadStream::createForHTTPRequest(
    std::shared_ptr<CFHTTPMessage> request) {
  if (!request || !request->isRequest()) return nullptr;
  return std::make_shared<CFHTTPReadStream>(std::move(request), nullptr);
}

std::shared_ptr<CFHTTPReadStream> CFHTTPReadStream::createForStreamedHTTPRequest(
    std::shared_ptr<CFHTTPMessage> request, std::shared_ptr<CFReadStream> body) {
  if (!request || !request->isRequest() || !body) return nullptr;
  return std::make_shared<CFHTTPReadStream>(std::move(request), std::move(body));
}

CFHTTPReadStream::CFHTTPReadStream(std::shared_ptr<CFHTTPMessage> request,
                                   std::shared_ptr<CFReadStream> body)
    : request_(std::move(request)), body_(std::move(body)) {}

CFHTTPReadStream::~CFHTTPReadStream() {
  if (transfer_) transfer_->stop();
}

bool CFHTTPReadStream::open() {
  std::shared_ptr<CFHTTPTransfer> transfer;
  // The transfer runs on the loop the stream is scheduled on (the caller's when none).
  std::shared_ptr<NSRunLoop> loop = scheduledRunLoop();
  if (!loop) loop = NSRunLoop::currentRunLoop();
  // The loop and its driver are taken before the stream's lock is held.
  std::shared_ptr<CFHTTPDriver> driver = CFHTTPDriver::forRunLoop(loop);
  {
    std::lock_guard<std::recursive_mutex> lock(streamMutex_);
    // A second open fails without touching the running transfer.
    if (opened_) return false;
    opened_ = true;

    CFHTTPTransfer::Settings settings;
    auto prop = [&](std::string_view key) {
      const Value* value = findProperty(key);
      return value ? *value : Value();
    };
    settings.persistent = prop(kCFStreamPropertyHTTPAttemptPersistentConnection).boolValue();
    if (settings.persistent) {
      for (auto& property : properties_) {
        // Only foreign properties form the connection key: a property "A" holding 1 adds "A=1\n".
        // Streams on one loop with equal keys may share a connection.
        if (!property.constantKey.empty()) continue;  // the stream's own
        settings.connectionKey.append(property.otherKey)
            .append(1, '=')
            .append(property.value.description())
            .append(1, '\n');
      }
    }
    Value ssl = prop(kCFStreamPropertySSLSettings);
    if (ssl.isDictionary()) {
      Value chain = ssl[kCFStreamSSLValidatesCertificateChain];
      // Chain validation is turned off only by an explicit false number; an absent key keeps it
      // on.
      if ((chain.isNumber() && !chain.boolValue()) || ssl[kCFStreamSSLAllowsAnyRoot].boolValue())
        settings.verifyPeer = false;
      if (ssl[kCFStreamSSLPeerName].isNull()) settings.verifyHost = false;
    }
    Value socks = prop(kCFStreamPropertySOCKSProxy);
    Value http = prop(kCFStreamPropertyHTTPProxy);
    // When both proxy dictionaries are set, SOCKS wins. The HTTP proxy is reached with the http
    // scheme for both http and https request URLs.
    if (socks.isDictionary()) {
      settings.proxy = proxyURL(socks, kCFStreamPropertySOCKSProxyHost,
                                kCFStreamPropertySOCKSProxyPort, "socks5h");
    } else if (http.isDictionary()) {
      settings.proxy = isHTTPS(request_->requestURL())
                           ? proxyURL(http, kCFStreamPropertyHTTPSProxyHost,
                                      kCFStreamPropertyHTTPSProxyPort, "http")
                           : proxyURL(http, kCFStreamPropertyHTTPProxyHost,
                                      kCFStreamPropertyHTTPProxyPort, "http");
    }

    std::weak_ptr<CFHTTPTransferListener> listener;
    // The aliasing pointer shares the stream's ownership but points at its listener base. Being
    // weak, it does not keep the stream alive. When the stream is not owned by a shared_ptr, the
    // lock fails and the transfer gets no listener.
    if (auto self = weak_from_this().lock())
      listener = std::shared_ptr<CFHTTPTransferListener>(std::move(self), this);
    // A stream unscheduled before opening starts its transfer held back.
    settings.suspended = suspended_;
    transfer_ =
        std::make_shared<CFHTTPTransfer>(request_, body_, std::move(settings), std::move(listener));
    // The release store pairs with the acquire load in transfer(), so lock-free readers see a
    // fully built transfer.
    openedTransfer_.store(transfer_.get(), std::memory_order_release);
    transfer = transfer_;
  }
  // The status becomes Open before starting, so a start that fails moves Open to Error and open()
  // returns false.
  setStatus(CFStreamStatus::Open);
  if (!transfer->start(driver)) {
    setStatus(CFStreamStatus::Error, transfer->error());
    return false;
  }
  return true;
}

void CFHTTPReadStream::close() {
  if (CFHTTPTransfer* t = transfer()) t->stop();
  CFReadStream::close();
}

long CFHTTPReadStream::read(uint8_t* buffer, size_t maxLength) {
  auto st = status();
  if (st == CFStreamStatus::Error) return -1;
  if (st == CFStreamStatus::Closed || st == CFStreamStatus::NotOpen) return -1;
  CFHTTPTransfer* t = transfer();
  if (!t) return -1;
  long n = t->read(buffer, maxLength);
  // A zero or negative count may mean the transfer ended, so the status is brought up to date for
  // the next call.
  if (n <= 0) syncStatus();
  return n;
}

const uint8_t* CFHTTPReadStream::getBuffer(long maxBytesToRead, long* numBytesRead) {
  long n = -1;
  const uint8_t* bytes = nullptr;
  auto st = status();
  CFHTTPTransfer* t = transfer();
  if (t && st != CFStreamStatus::Error && st != CFStreamStatus::Closed &&
      st != CFStreamStatus::NotOpen)
    bytes = t->lend(size_t(std::max(maxBytesToRead, 0L)), &n);
  if (n <= 0) syncStatus();
  if (numBytesRead) *numBytesRead = n;
  return bytes;
}

bool CFHTTPReadStream::hasBytesAvailable() const {
  CFHTTPTransfer* t = transfer();
  return t && t->hasBytesAvailable();
}

std::shared_ptr<CFHTTPMessage> CFHTTPReadStream::responseHeader() const {
  CFHTTPTransfer* t = transfer();
  return t ? t->responseHeader() : nullptr;
}

uint64_t CFHTTPReadStream::requestBytesWrittenCount() const {
  CFHTTPTransfer* t = transfer();
  return t ? t->bytesWritten() : 0;
}

Value CFHTTPReadStream::copyProperty(std::string_view key) const {
  if (key == kCFStreamPropertyHTTPRequestBytesWrittenCount)
    return Value(static_cast<unsigned long long>(requestBytesWrittenCount()));
  return CFReadStream::copyProperty(key);
}

bool CFHTTPReadStream::setProperty(std::string_view key, Value value) {
  if (key == kCFStreamPropertyHTTPResponseHeader ||
      key == kCFStreamPropertyHTTPRequestBytesWrittenCount)
    return false;
  std::lock_guard<std::recursive_mutex> lock(streamMutex_);
  if (opened_) return false;  // the transfer is set up at opening
  std::string_view known = knownProperty(key);
  // Known keys are stored under their constant with the flag set; that keeps them out of the
  // connection key built in open().
  if (known.empty())
    storeProperty(key, std::move(value));
  else
    storeProperty(known, std::move(value), true);
  return true;
}

void CFHTTPReadStream::syncStatus() {
  CFHTTPTransfer* t = transfer();
  // Bytes still buffered after the transfer is done must be read before AtEnd or Error is
  // reported.
  if (!t || !t->isDone() || t->hasBytesAvailable()) return;
  // Already told (a done transfer's outcome does not change).
  auto st = status();
  if (st == CFStreamStatus::AtEnd || st == CFStreamStatus::Error || st == CFStreamStatus::Closed)
    return;
  if (auto error = t->error())
    setStatus(CFStreamStatus::Error, std::move(error));
  else
    setStatus(CFStreamStatus::AtEnd);
}

CFStreamEventType CFHTTPReadStream::pendingEvent() {
  // Syncing first lets the event handed to the client reflect an end the transfer reached since
  // the last read.
  syncStatus();
  return CFReadStream::pendingEvent();
}

void CFHTTPReadStream::didSchedule(const std::shared_ptr<NSRunLoop>& loop, std::string_view mode) {
  CFHTTPDriver::forRunLoop(loop)->addMode(mode);
  setSuspended(false);
}

void CFHTTPReadStream::didUnschedule(bool stillScheduled) {
  // Only a stream left on no loop holds its transfer back.
  if (!stillScheduled) setSuspended(true);
}

void CFHTTPReadStream::setSuspended(bool suspended) {
  {
    std::lock_guard<std::recursive_mutex> lock(streamMutex_);
    // Repeated scheduling is not passed on. Before opening, the value is kept and reaches the
    // transfer through its settings.
    if (suspended_ == suspended) return;
    suspended_ = suspended;
  }
  if (CFHTTPTransfer* t = transfer()) t->setSuspended(suspended);
}
