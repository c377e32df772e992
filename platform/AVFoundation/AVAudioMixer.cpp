/*
 * Mixes playing sounds into an output buffer on the render thread while the main thread starts,
 * stops and reaps voices. Each voice slot moves through an atomic state. start takes a Free slot
 * and makes it Playing, and render marks it Drained when its samples run out and Done one render
 * later. stop and close make it Silenced, which render turns into Released. render then signals an
 * eventfd whose main run loop source calls reap to free Done and Released slots and run Done
 * voices' callbacks. The mutex orders the main-thread calls among themselves, while render never
 * takes it and relies on the state's acquire and release instead.
 */
#include "AVFoundation/AVAudioMixer.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>

#include "Foundation/NSRunLoop.h"
#include "Foundation/NSThread.h"
#include "Foundation/ProcessState.h"

namespace {

// Installed by the window's audio for one start of the process's state.
std::shared_ptr<AVAudioMixer>& installedMixer() {
  static ProcessState::Slot<std::shared_ptr<AVAudioMixer>> mixer;
  return *mixer;
}

}  // namespace

AVAudioMixer::AVAudioMixer(double sampleRate, int channels)
    : sampleRate_(sampleRate), channels_(std::max(channels, 1)) {
  // Non-blocking, so the reaper can drain the counter until read fails; render writes to it.
  wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake_ < 0) return;  // voices then end only when the mixer closes
  reaper_ = std::make_shared<RunLoopFdSource>(wake_, RunLoopFdSource::Read, [this](int fd, int) {
    uint64_t count;
    // An eventfd read returns the whole count and resets it, so the loop normally ends on the
    // second read.
    while (::read(fd, &count, sizeof count) > 0) {
    }
    reap();
  });
  NSRunLoop::mainRunLoop()->addFdSource(reaper_, NSRunLoopCommonModes);
}

AVAudioMixer::~AVAudioMixer() {
  if (reaper_) NSRunLoop::mainRunLoop()->removeFdSource(reaper_, NSRunLoopCommonModes);
  if (wake_ >= 0) ::close(wake_);
}

std::shared_ptr<AVAudioMixer> AVAudioMixer::installed() {
  return installedMixer();
}

void AVAudioMixer::install(std::shared_ptr<AVAudioMixer> mixer) {
  installedMixer() = std::move(mixer);
}

void AVAudioMixer::post(Ended ended, bool completed) {
  if (!ended) return;
  performOnMainThread([ended = std::move(ended), completed] { ended(completed); }, false);
}

AVAudioMixer::Voice* AVAudioMixer::find(uint64_t id) {
  for (Voice& v : voices_)
    if (v.id == id && v.state.load(std::memory_order_acquire) != Free) return &v;
  return nullptr;
}

uint64_t AVAudioMixer::start(const AVAudioPCMBuffer& sound, float volume, Ended ended) {
  // Conversion to the mixer's rate and channel count happens before the lock is taken.
  std::vector<float> samples = AVAudioConvert(sound, sampleRate_, channels_).samples;
  std::vector<float> released;  // a slot's old samples, freed outside the lock
  std::unique_lock lock(mutex_);
  uint64_t id = nextId_++;
  Voice* slot = nullptr;
  if (!closed_.load()) {
    for (Voice& v : voices_) {
      int state = v.state.load(std::memory_order_acquire);
      if (state == Released) {
        // A Released slot is recycled here without waiting for reap. Its old samples are swapped
        // into released, to be freed after the lock is dropped. At most one slot is recycled,
        // since it then reads as Free and is taken.
        released.swap(v.samples);
        v.state.store(state = Free, std::memory_order_relaxed);
      }
      if (state == Free) {
        slot = &v;
        break;
      }
    }
  }
  // When the mixer is closed or every slot is busy, the voice never plays: its callback gets
  // false, yet an id is still returned.
  if (!slot) {
    lock.unlock();
    post(std::move(ended), false);
    return id;
  }
  slot->samples = std::move(samples);
  slot->at.store(0, std::memory_order_relaxed);
  slot->volume.store(std::clamp(volume, 0.0f, 1.0f), std::memory_order_relaxed);
  slot->id = id;
  slot->ended = std::move(ended);
  // render loads the state with acquire before it reads the samples, position and volume, so this
  // release store publishes them together.
  slot->state.store(Playing, std::memory_order_release);  // the samples go with it
  return id;
}

void AVAudioMixer::setVolume(uint64_t voice, float volume) {
  std::lock_guard lock(mutex_);
  if (Voice* v = find(voice)) v->volume.store(std::clamp(volume, 0.0f, 1.0f));
}

double AVAudioMixer::position(uint64_t voice) {
  std::lock_guard lock(mutex_);
  Voice* v = find(voice);
  if (!v) return 0;
  int state = v->state.load(std::memory_order_acquire);
  if (state != Playing && state != Drained && state != Done) return 0;
  // at counts interleaved samples, so dividing by channels gives frames: 96000 samples in stereo
  // at 48000 Hz is 1 second.
  return double(v->at.load() / size_t(channels_)) / sampleRate_;
}

void AVAudioMixer::stop(uint64_t voice) {
  Ended dropped;
  std::lock_guard lock(mutex_);
  Voice* v = find(voice);
  if (!v) return;
  // From whatever state render left it in: a voice done but not yet reaped ends unheard too.
  int state = v->state.load(std::memory_order_acquire);
  // The loop retries when render moved the state between the load and the exchange, for example
  // from Playing to Drained, and also when compare_exchange_weak fails spuriously. Silenced and
  // Released are left as they are.
  while ((state == Playing || state == Drained || state == Done) &&
         !v->state.compare_exchange_weak(state, Silenced, std::memory_order_acq_rel)) {
  }
  // With its callback taken, a stopped voice's ended is never called. dropped is declared before
  // the lock, so it is destroyed after the lock is released.
  dropped = std::move(v->ended);
  v->id = 0;
}

void AVAudioMixer::close() {
  std::vector<Ended> ending;
  {
    std::lock_guard lock(mutex_);
    // Setting closed_ under the lock keeps start from filling any slot afterwards, and render adds
    // nothing to the output from then on.
    closed_.store(true);
    for (Voice& v : voices_) {
      int state = v.state.load(std::memory_order_acquire);
      while ((state == Playing || state == Drained || state == Done) &&
             !v.state.compare_exchange_weak(state, Silenced, std::memory_order_acq_rel)) {
      }
      // A successful exchange leaves state holding the value it replaced, so only the voices just
      // silenced are answered, with false. A Done voice not yet reaped thus gets false instead of
      // reap's true.
      if (state == Playing || state == Drained || state == Done)
        ending.push_back(std::move(v.ended));
      v.ended = nullptr;
      v.id = 0;
    }
  }
  for (Ended& e : ending) post(std::move(e), false);
}

void AVAudioMixer::reap() {
  std::vector<Ended> over;
  std::vector<std::vector<float>> released;
  {
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_) {
      int state = v.state.load(std::memory_order_acquire);
      // Done voices played to their end and get true; Released ones were stopped, and their
      // callbacks were already taken.
      if (state != Done && state != Released) continue;
      if (state == Done) over.push_back(std::move(v.ended));
      v.ended = nullptr;
      v.id = 0;
      released.push_back(std::move(v.samples));
      v.samples.clear();
      // Free is stored last, with release, so start's acquire load sees the slot already emptied.
      v.state.store(Free, std::memory_order_release);
    }
  }
  // The callbacks run outside the lock, so one that starts or stops a voice does not meet the
  // mutex held.
  for (Ended& ended : over)
    if (ended) ended(true);
}

void AVAudioMixer::render(float* out, size_t frames) {
  // count is in interleaved samples: 256 frames in stereo fill 512 floats.
  const size_t count = frames * size_t(channels_);
  std::fill(out, out + count, 0.0f);
  // After close, Playing voices still advance and drain, but they add nothing to the output.
  const bool silent = closed_.load(std::memory_order_acquire);
  bool wake = false;
  for (Voice& v : voices_) {
    int state = v.state.load(std::memory_order_acquire);
    switch (state) {
      case Playing: {
        size_t at = v.at.load(std::memory_order_relaxed);
        // A voice with fewer samples left than the buffer adds only what remains, and the zeros
        // and other voices fill the rest.
        size_t n = std::min(count, v.samples.size() - at);
        if (!silent) {
          const float* from = v.samples.data() + at;
          const float volume = v.volume.load(std::memory_order_relaxed);
          for (size_t i = 0; i < n; ++i) out[i] += from[i] * volume;
        }
        v.at.store(at + n, std::memory_order_relaxed);
        // A stop meanwhile wins: the voice is then Silenced and answered on the next render.
        if (at + n >= v.samples.size())
          v.state.compare_exchange_strong(state, Drained, std::memory_order_acq_rel);
        break;
      }
      case Drained:  // its last sample went out in the render before: played by now
        if (v.state.compare_exchange_strong(state, Done, std::memory_order_acq_rel)) wake = true;
        break;
      case Silenced:
        if (v.state.compare_exchange_strong(state, Released, std::memory_order_acq_rel))
          wake = true;
        break;
      default:
        break;
    }
  }
  // Clamping after the sum keeps overlapping voices within -1..1: two voices at 0.7 give 1.4,
  // which is written as 1.
  for (size_t i = 0; i < count; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
  // There is at most one write per render however many slots changed, and the eventfd adds it to
  // any count not yet read.
  if (wake && wake_ >= 0) {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(wake_, &one, sizeof one);
  }
}
