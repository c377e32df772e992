/*
 * Plays frames into one GL texture. play starts a detached decoding thread that loops on
 * nextFrame, which reads frames through dataForNextFrame into a two-slot cache under cacheLock_
 * and marks a frame due once the frame on screen has had its display time. getFrame, on the main
 * thread, copies the due frame into the texture's buffer and uploads it. The thread holds a shared
 * pointer to the video, so the video must be owned by a shared_ptr before play. stop and a
 * non-looping end set threadDone_, which ends the thread's loop, and seek the source back to 0.
 */
#include "ui/widgets/Video.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "Foundation/Clock.h"
#include "Foundation/NSRunLoop.h"
#include "Foundation/NSThread.h"
#include "UIKit/UIApplication+IdleTimer.h"
#include "UIKit/UIApplication.h"

namespace {

// Runs GL work of `context` on the main thread (at once when already there).
void onMainWithContext(const std::weak_ptr<EAGLContext>& context, std::function<void()> work) {
  // The context is locked only when the work runs, so work queued for a context that has since
  // gone is dropped. The previously current context is restored afterwards, which leaves the
  // caller's GL state as it was.
  auto run = [context, work = std::move(work)] {
    auto ctx = context.lock();
    if (!ctx) return;
    auto previous = EAGLContext::currentContext();
    if (previous != ctx) EAGLContext::setCurrentContext(ctx);
    work();
    if (previous != ctx) EAGLContext::setCurrentContext(previous);
  };
  // On the main thread the work runs before this returns; from any other thread it is queued on
  // the main run loop and runs later.
  if (NSThread::isMainThread()) {
    run();
  } else {
    NSRunLoop::mainRunLoop()->performBlock(std::move(run));
  }
}

}  // namespace

std::shared_ptr<Video> Video::initWithSource(std::shared_ptr<VideoSource> source,
                                             std::shared_ptr<EAGLContext> context) {
  if (!source) return nullptr;
  return std::make_shared<Video>(std::move(source), std::move(context));
}

Video::Video(std::shared_ptr<VideoSource> source, std::shared_ptr<EAGLContext> context)
    : src_(std::move(source)), context_(context) {
  // Without a source there is no lock, and play then returns at once, so such a video never starts
  // a thread.
  if (src_) cacheLock_ = std::make_unique<std::recursive_mutex>();
}

Video::~Video() {
  beingDestroyed_ = true;
  // The decoding thread holds the video while it runs, so it has ended by now.
  threadDone_ = true;
  playing_ = false;
  if (cacheLock_) {
    std::lock_guard lock(*cacheLock_);
    data_[0].reset();
    data_[1].reset();
    cacheCount_ = 0;
  }
  // The destructor can run on the decoding thread when that thread held the last reference. The
  // texture name is therefore copied and deleted on the main thread with the video's context.
  if (tex_ && tex_->name) {
    GLuint name = tex_->name;
    onMainWithContext(context_, [name] { glDeleteTextures(1, &name); });
  }
}

void Video::setTex(std::unique_ptr<VideoTexture> tex) {
  // The old GL texture is deleted before it is replaced, so repeated allocTex calls do not leave
  // textures behind.
  if (tex_) VideoTextureDestroy(*tex_);
  tex_ = std::move(tex);
}

void Video::allocTex() {
  setTex(VideoTextureCreate(width_, height_, GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG));
  // For the base size this is 2 × 256 × 256 / 8 = 16384 bytes, the amount dataForNextFrame reads
  // per frame.
  upload_size_ = calcTexSize();
}

int32_t Video::calcTexSize() const {
  return tex_ ? VideoTextureByteSize(tex_->format, tex_->width, tex_->height, 0) : 0;
}

void Video::play(bool loop) {
  if (!cacheLock_) return;
  loop_ = loop;
  if (!tex_) allocTex();
  // A thread starts only when none is running, and clearing threadDone_ first keeps a second play
  // from starting another. The thread captures a shared pointer, so shared_from_this needs the
  // video to be owned by a shared_ptr.
  if (threadDone_) {
    threadDone_ = false;
    auto self = std::static_pointer_cast<Video>(shared_from_this());
    NSThread::detachNewThread([self] { self->advanceThread(); });
  }
  setIdleTimerDisabled(*UIApplication::sharedApplication(), true);
  playing_ = true;
}

void Video::stop() {
  // The idle timer is touched only on the main thread; a stop from another thread leaves it as it
  // is.
  if (NSThread::isMainThread()) setIdleTimerDisabled(*UIApplication::sharedApplication(), false);
  playing_ = false;
  threadDone_ = true;
  if (!cacheLock_) return;
  std::lock_guard lock(*cacheLock_);
  resetState();
  data_[0].reset();
  data_[1].reset();
  cacheCount_ = 0;
}

void Video::resetState() {
  VideoSourceSeek(*src_, 0);
}

void Video::advanceThread() {
  while (!threadDone_) {
    int end = nextFrame();
    // After the end of the data (1) the thread waits 10 ms between steps, otherwise 1 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(end == 1 ? 10 : 1));
  }
}

int Video::nextFrame() {
  // Frames are read only when no frame is due and the frame on screen has been up for fps_time_.
  // For example, with 0.04 and 1 ms steps, about forty steps of counted time pass between frames.
  if (!frame_ && sync_time_ >= fps_time_) {
    bool shouldStop = false, ended = false;
    {
      std::lock_guard lock(*cacheLock_);
      if (threadDone_) return 0;
      // Filling starts at cacheCount_ and stops at two slots: an empty cache asks for two frames,
      // and a cache of one asks for the second only.
      for (int i = cacheCount_; cacheCount_ <= 1 && i <= 1; ++i) {
        float delay = float(fps_time_);
        auto data = dataForNextFrame(delay, shouldStop, 0);
        // The cache fills from the front: a frame that comes after an empty answer for slot 0
        // (a streaming source still short of bytes) goes to slot 0, or it would never be shown.
        int slot = data_[0] ? i : 0;
        if (data) {
          data_[slot] = std::move(data);
          data_delay_[slot] = delay;
          ++cacheCount_;
        } else if (i == 1) {
          if (slot == 1) data_[1].reset();
          last_sync_ = 0;
          ended = true;
          break;
        }
      }
    }
    if (shouldStop) {
      // The main thread owns the idle timer; the rest of stopping is thread-safe.
      auto self = std::static_pointer_cast<Video>(shared_from_this());
      NSRunLoop::mainRunLoop()->performBlock([self] {
        if (self->playing_) return;  // started again meanwhile
        setIdleTimerDisabled(*UIApplication::sharedApplication(), false);
      });
      // Setting threadDone_ ends this thread's loop after this step; the source goes back to 0 for
      // the next play.
      playing_ = false;
      threadDone_ = true;
      std::lock_guard lock(*cacheLock_);
      resetState();
      // The last frame is still to be shown: it stays in the cache and becomes due.
      if (data_[0]) frame_ = true;
    }
    if (ended) return 1;
    {
      std::lock_guard lock(*cacheLock_);
      // A frame in slot 0 becomes due, and its time on screen is counted from 0.
      if (data_[0]) {
        sync_time_ = 0;
        frame_ = true;
      }
    }
  }
  double now = ClockNow();
  // sync_time_ grows by the real time between steps; when last_sync_ is 0, the first step only
  // records the clock.
  if (last_sync_ != 0) sync_time_ = sync_time_ + (now - last_sync_);
  last_sync_ = now;
  return 0;
}

bool Video::getFrame() {
  // Nothing is uploaded when no frame is due or no texture exists yet (play has not run).
  if (!frame_ || !tex_) return false;
  {
    std::lock_guard lock(*cacheLock_);
    if (data_[0]) {
      VideoTextureAllocData(*tex_);
      // The frame being shown sets how long it stays: its own delay becomes fps_time_, which
      // nextFrame compares with sync_time_.
      fps_time_ = data_delay_[0];
      // The copy is bounded by the smallest of upload_size_, the frame and the texture buffer, so
      // a short frame leaves the rest of the zeroed buffer as it is.
      size_t n = std::min({size_t(std::max(0, upload_size_)), data_[0]->size(), tex_->data.size()});
      std::memcpy(tex_->data.data(), data_[0]->data(), n);
      VideoTextureUpload(*tex_);
      // With two frames cached, the second moves up to slot 0 for the next upload; with one, that
      // frame stays in slot 0.
      if (cacheCount_ > 1) {
        data_[0] = std::move(data_[1]);
        data_delay_[0] = data_delay_[1];
        data_[1].reset();
        --cacheCount_;
      }
    }
  }
  frame_ = false;
  return true;
}

std::optional<Video::Frame> Video::dataForNextFrame(float& delay, bool& shouldStop, int depth) {
  // At the end, a looping video starts over from 0; a non-looping one tells the caller to stop and
  // gives no frame.
  if (VideoSourceAtEnd(*src_)) {
    if (!loop_) {
      shouldStop = true;
      return std::nullopt;
    }
    VideoSourceSeek(*src_, 0);
  }
  if (upload_size_ <= 0) return std::nullopt;
  Frame buffer(static_cast<size_t>(upload_size_));
  // A streaming source that fell short before is not read again until its bytes reach what that
  // read asked for.
  if (VideoSourceCanRead(*src_)) {
    VideoSourceMark(*src_);
    int32_t n = VideoSourceRead(*src_, buffer.data(), upload_size_);
    if (n == upload_size_) {
      VideoSourceClearMark(*src_);
      return buffer;
    }
    if (!src_->streaming) {
      VideoSourceClearMark(*src_);
      // A short read leaves a complete source at its end, so the retry wraps a looping video to
      // the start. There are at most three retries (depths 1 to 3).
      if (depth <= 2) return dataForNextFrame(delay, shouldStop, depth + 1);
      return std::nullopt;
    }
    // A streaming source goes back to the mark and keeps marking, so the frame is read whole once
    // its bytes have arrived.
    VideoSourceRewindToMark(*src_);
  }
  return std::nullopt;
}
