/*
 * Base read stream plus two body streams, one over bytes in memory and one over a file. The status
 * is atomic. The client callback, the run-loop schedules and the single RunLoopSource shared by
 * those schedules sit under the recursive streamMutex_. Subclasses change state with setStatus and
 * then call signalClient, which wakes the source once. The loop then runs deliver, which derives
 * the event from the current state through pendingEvent and calls the client outside the lock.
 * Properties are kept sorted by key for binary search.
 */
#include "CFNetwork/CFReadStream.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "CFNetwork/CFNetworkErrors.h"
#include "Foundation/NSRunLoop.h"

// For the two standard modes only the matching constant is kept in standardMode; any other mode
// name is copied into otherMode.
CFReadStream::Schedule::Schedule(std::weak_ptr<NSRunLoop> scheduledLoop, std::string_view mode)
    : loop(std::move(scheduledLoop)) {
  for (std::string_view standard : {NSDefaultRunLoopMode, NSRunLoopCommonModes}) {
    if (mode == standard) {
      standardMode = standard;
      return;
    }
  }
  otherMode = mode;
}

// The source's callback holds only a weak pointer, and invalidating it here stops the loop from
// running it any further.
CFReadStream::~CFReadStream() {
  if (source_) source_->invalidate();
}

void CFReadStream::close() {
  std::shared_ptr<RunLoopSource> source;
  {
    std::lock_guard<std::recursive_mutex> lock(streamMutex_);
    // An Error status is kept so that copyError still returns the error after close.
    if (status_ != CFStreamStatus::Error) status_ = CFStreamStatus::Closed;
    schedules_.clear();
    client_.reset();
    eventMask_ = 0;
    // The source is taken out under the lock and invalidated after unlocking, so no run-loop code
    // runs while streamMutex_ is held.
    source.swap(source_);
    sourceLoop_.reset();
  }
  if (source) source->invalidate();
}

// The base stream has no internal buffer: it always answers nullptr and 0 bytes, and callers must
// use read.
const uint8_t* CFReadStream::getBuffer(long, long* numBytesRead) {
  if (numBytesRead) *numBytesRead = 0;
  return nullptr;
}

CFStreamStatus CFReadStream::status() const {
  return status_.load(std::memory_order_acquire);
}

NSErrorPtr CFReadStream::copyError() const {
  std::lock_guard<std::recursive_mutex> lock(streamMutex_);
  return status_ == CFStreamStatus::Error ? error_ : nullptr;
}

void CFReadStream::setStatus(CFStreamStatus status, NSErrorPtr error) {
  std::lock_guard<std::recursive_mutex> lock(streamMutex_);
  auto current = status_.load(std::memory_order_relaxed);
  // Closed and Error are final, so a late status from a subclass cannot revive a closed or failed
  // stream. Setting Error without an error object keeps any stored error_.
  if (current == CFStreamStatus::Closed || current == CFStreamStatus::Error) return;
  // The error first, so that whoever sees the error status finds it.
  if (error) error_ = std::move(error);
  status_.store(status, std::memory_order_release);
}

// A zero mask or an empty callback removes the client; either way the call returns true. The
// callback lives in a shared_ptr so deliver can keep calling its copy while it is replaced here.
bool CFReadStream::setClient(unsigned eventMask, ClientCallback callback) {
  std::lock_guard<std::recursive_mutex> lock(streamMutex_);
  if (eventMask == 0 || !callback) {
    eventMask_ = 0;
    client_.reset();
    return true;
  }
  eventMask_ = eventMask;
  client_ = std::make_shared<ClientCallback>(std::move(callback));
  return true;
}

void CFReadStream::scheduleWithRunLoop(const std::shared_ptr<NSRunLoop>& loop,
                                       std::string_view mode) {
  if (!loop) return;
  std::shared_ptr<RunLoopSource> source;
  {
    std::lock_guard<std::recursive_mutex> lock(streamMutex_);
    // Scheduling a pair that is already scheduled does nothing, and a closed stream is never
    // scheduled.
    if (status_ == CFStreamStatus::Closed) return;
    for (auto& s : schedules_)
      if (s.loop.lock() == loop && s.mode() == mode) return;
    auto current = sourceLoop_.lock();
    // The old source is invalidated rather than removed from each of its modes, and the new loop
    // gets a new source.
    if (source_ && current != loop) {
      // A stream serves one loop at a time: moving it drops the other schedules.
      source_->invalidate();
      source_.reset();
      schedules_.clear();
    }
    if (!source_) {
      std::weak_ptr<CFReadStream> weak = weak_from_this();
      source_ = std::make_shared<RunLoopSource>([weak] {
        if (auto self = weak.lock()) self->deliver();
      });
      sourceLoop_ = loop;
    }
    schedules_.emplace_back(loop, mode);
    source = source_;
    // A new or moved source has not been signalled yet, so signalClient must not skip its first
    // wake-up.
    signalled_ = false;
  }
  // The loop is called outside the lock, as in close.
  loop->addSource(source, mode);
  didSchedule(loop, mode);
  // Whatever happened while the stream was off the loop is reported now.
  if (pendingEvent() != kCFStreamEventNone) signalClient();
}

// Only a pair that is actually scheduled is removed. The source stays even when the last schedule
// goes, so a later schedule on the same loop reuses it. didUnschedule learns whether any schedule
// remains.
void CFReadStream::unscheduleFromRunLoop(const std::shared_ptr<NSRunLoop>& loop,
                                         std::string_view mode) {
  if (!loop) return;
  std::shared_ptr<RunLoopSource> source;
  {
    std::lock_guard<std::recursive_mutex> lock(streamMutex_);
    for (auto it = schedules_.begin(); it != schedules_.end(); ++it) {
      if (it->loop.lock() == loop && it->mode() == mode) {
        schedules_.erase(it);
        source = source_;
        break;
      }
    }
  }
  if (!source) return;
  loop->removeSource(source, mode);
  didUnschedule(isScheduled());
}

std::shared_ptr<NSRunLoop> CFReadStream::scheduledRunLoop() const {
  std::lock_guard<std::recursive_mutex> lock(streamMutex_);
  return sourceLoop_.lock();
}

bool CFReadStream::isScheduled() const {
  std::lock_guard<std::recursive_mutex> lock(streamMutex_);
  return !schedules_.empty();
}

Value CFReadStream::copyProperty(std::string_view key) const {
  std::lock_guard<std::recursive_mutex> lock(streamMutex_);
  const Value* value = findProperty(key);
  return value ? *value : Value();
}

bool CFReadStream::setProperty(std::string_view key, Value value) {
  std::lock_guard<std::recursive_mutex> lock(streamMutex_);
  storeProperty(key, std::move(value));
  return true;
}

// The binary search needs properties_ kept sorted by Property::keyBefore, which storeProperty
// preserves.
const Value* CFReadStream::findProperty(std::string_view key) const {
  auto it = std::lower_bound(properties_.begin(), properties_.end(), key, Property::keyBefore);
  return it != properties_.end() && it->key() == key ? &it->value : nullptr;
}

// Storing an existing key replaces only its value; a new key is inserted at its lower_bound
// position, so the order holds.
void CFReadStream::storeProperty(std::string_view key, Value value, bool keyIsConstant) {
  // The first store reserves room for four properties, so the first few inserts do not reallocate.
  if (properties_.empty()) properties_.reserve(4);
  auto it = std::lower_bound(properties_.begin(), properties_.end(), key, Property::keyBefore);
  if (it != properties_.end() && it->key() == key) {
    it->value = std::move(value);
    return;
  }
  Property property;
  if (keyIsConstant)
    property.constantKey = key;
  else
    property.otherKey = key;
  property.value = std::move(value);
  properties_.insert(it, std::move(property));
}

// When unscheduled there is no source and nothing happens; scheduleWithRunLoop later checks
// pendingEvent and signals then.
void CFReadStream::signalClient() {
  std::shared_ptr<RunLoopSource> source;
  {
    std::lock_guard<std::recursive_mutex> lock(streamMutex_);
    // One wake-up is enough until the client has been called.
    if (signalled_) return;
    signalled_ = true;
    source = source_;
  }
  if (source) source->signal();
}

// Unread bytes come first, so the end, or an error, is reported only after the data is drained.
// Error and end are each reported once, guarded by the reported flags that deliver sets.
CFStreamEventType CFReadStream::pendingEvent() {
  // Every field read here is atomic, and deliver decides under the lock: no lock needed.
  const CFStreamStatus status = status_.load(std::memory_order_acquire);
  if (status == CFStreamStatus::NotOpen || status == CFStreamStatus::Closed)
    return kCFStreamEventNone;
  if (hasBytesAvailable()) return kCFStreamEventHasBytesAvailable;
  if (status == CFStreamStatus::Error && !reportedError_) return kCFStreamEventErrorOccurred;
  if (status == CFStreamStatus::AtEnd && !reportedEnd_) return kCFStreamEventEndEncountered;
  return kCFStreamEventNone;
}

void CFReadStream::deliver() {
  auto self = shared_from_this();  // the client may drop its last reference in the callback
  // Events that follow at once (the end after the last bytes) go out in the same pass.
  for (int round = 0; round < 4; ++round) {
    std::shared_ptr<ClientCallback> client;
    CFStreamEventType event;
    {
      std::lock_guard<std::recursive_mutex> lock(streamMutex_);
      signalled_ = false;
      // With no schedule left, nothing is delivered; signalled_ has already been cleared, so a
      // later signalClient works again.
      if (schedules_.empty()) return;
      event = pendingEvent();
      if (event == kCFStreamEventNone) return;
      // The flags are set before the mask check, so an error or end the client did not ask for is
      // consumed and never offered again.
      if (event == kCFStreamEventErrorOccurred) reportedError_ = true;
      if (event == kCFStreamEventEndEncountered) reportedEnd_ = true;
      if (!(event & eventMask_)) return;
      client = client_;
    }
    // The client copy is called outside the lock, so the callback may read, close, reschedule or
    // clear the client.
    if (!client) return;
    (*client)(*this, event);
    if (event != kCFStreamEventHasBytesAvailable) return;
  }
  // Bytes the client left unread are announced again on the next pass.
  std::lock_guard<std::recursive_mutex> lock(streamMutex_);
  // After four HasBytesAvailable rounds the loop is signalled again instead of looping on, so
  // other sources get a turn. This happens only if a client, a schedule, a source and a pending
  // event all remain.
  if (client_ && !schedules_.empty() && pendingEvent() != kCFStreamEventNone && source_ &&
      !signalled_) {
    signalled_ = true;
    source_->signal();
  }
}

// ---- body streams ----------------------------------------------------------------------------

namespace {

// A stream over bytes held in memory. taken_ receives the size of each non-empty read.
class CFDataReadStream final : public CFReadStream {
 public:
  CFDataReadStream(std::string bytes, std::function<void(size_t)> taken)
      : bytes_(std::move(bytes)), taken_(std::move(taken)) {}
  // Empty bytes open straight to AtEnd, so the first event is EndEncountered.
  bool open() override {
    setStatus(bytes_.empty() ? CFStreamStatus::AtEnd : CFStreamStatus::Open);
    signalClient();
    return true;
  }
  // Example with 10 bytes and reads of up to 4: the reads return 4, 4 and 2, and the last one sets
  // AtEnd. Later reads return 0. NotOpen, Closed and Error return -1.
  long read(uint8_t* buffer, size_t maxLength) override {
    size_t n;
    {
      std::lock_guard<std::recursive_mutex> lock(streamMutex_);
      auto st = status();
      if (st == CFStreamStatus::Error) return -1;
      if (st != CFStreamStatus::Open && st != CFStreamStatus::AtEnd) return -1;
      n = std::min(maxLength, bytes_.size() - offset_);
      std::memcpy(buffer, bytes_.data() + offset_, n);
      offset_ += n;
      if (offset_ == bytes_.size()) setStatus(CFStreamStatus::AtEnd);
    }
    // taken_ is called after the lock is released, with the count just copied.
    if (n && taken_) taken_(n);
    return long(n);
  }
  bool hasBytesAvailable() const override {
    std::lock_guard<std::recursive_mutex> lock(streamMutex_);
    return offset_ < bytes_.size();
  }

 private:
  std::string bytes_;
  size_t offset_ = 0;
  std::function<void(size_t)> taken_;
};

// A stream over a file opened in binary mode. The FILE is owned here and closed by close or by the
// destructor.
class CFFileReadStream final : public CFReadStream {
 public:
  explicit CFFileReadStream(std::string path) : path_(std::move(path)) {}
  ~CFFileReadStream() override {
    if (file_) std::fclose(file_);
  }
  // A failed fopen records errno as a POSIX error, and the Error status is still signalled so a
  // scheduled client sees it.
  bool open() override {
    std::lock_guard<std::recursive_mutex> lock(streamMutex_);
    file_ = std::fopen(path_.c_str(), "rb");
    if (!file_) {
      setStatus(CFStreamStatus::Error, posixError(errno));
      signalClient();
      return false;
    }
    setStatus(CFStreamStatus::Open);
    signalClient();
    return true;
  }
  void close() override {
    {
      std::lock_guard<std::recursive_mutex> lock(streamMutex_);
      if (file_) std::fclose(file_);
      file_ = nullptr;
    }
    CFReadStream::close();
  }
  long read(uint8_t* buffer, size_t maxLength) override {
    std::lock_guard<std::recursive_mutex> lock(streamMutex_);
    if (!file_) return -1;
    // A zero-length read returns 0 without touching the file or changing status.
    if (maxLength == 0) return 0;
    size_t n = std::fread(buffer, 1, maxLength, file_);
    if (n == 0 && std::ferror(file_)) {
      setStatus(CFStreamStatus::Error, posixError(errno));
      return -1;
    }
    // The end is known only when fread returns 0 without an error. Until then hasBytesAvailable is
    // true, so the client gets one more HasBytesAvailable whose read returns 0, and then
    // EndEncountered.
    if (n == 0) {
      atEnd_ = true;
      setStatus(CFStreamStatus::AtEnd);
    }
    return long(n);
  }
  bool hasBytesAvailable() const override {
    std::lock_guard<std::recursive_mutex> lock(streamMutex_);
    return file_ && !atEnd_;
  }

 private:
  static NSErrorPtr posixError(int err) {
    return NSError::withDescription(kCFErrorDomainPOSIX, err, std::strerror(err));
  }
  std::string path_;
  FILE* file_ = nullptr;
  bool atEnd_ = false;
};

}  // namespace

// taken may be empty; CFDataReadStream checks it before each call.
std::shared_ptr<CFReadStream> CFReadStream::createWithBytes(std::string bytes,
                                                            std::function<void(size_t)> taken) {
  return std::make_shared<CFDataReadStream>(std::move(bytes), std::move(taken));
}

std::shared_ptr<CFReadStream> CFReadStream::createWithFile(std::string path) {
  return std::make_shared<CFFileReadStream>(std::move(path));
}
