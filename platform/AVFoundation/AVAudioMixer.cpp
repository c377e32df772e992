#include "AVFoundation/AVAudioMixer.h"

#include <algorithm>

#include "Foundation/NSThread.h"

namespace {

std::shared_ptr<AVAudioMixer>& installedMixer() {
  static std::shared_ptr<AVAudioMixer> mixer;
  return mixer;
}

}  // namespace

AVAudioMixer::AVAudioMixer(double sampleRate, int channels)
    : sampleRate_(sampleRate), channels_(std::max(channels, 1)) {}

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

uint64_t AVAudioMixer::start(const AVAudioPCMBuffer& sound, float volume, Ended ended) {
  Voice voice;
  voice.samples = AVAudioConvert(sound, sampleRate_, channels_).samples;
  voice.volume = std::clamp(volume, 0.0f, 1.0f);
  voice.ended = std::move(ended);
  std::unique_lock lock(mutex_);
  voice.id = nextId_++;
  uint64_t id = voice.id;
  if (closed_) {
    lock.unlock();
    post(std::move(voice.ended), false);
    return id;
  }
  voices_.push_back(std::move(voice));
  return id;
}

void AVAudioMixer::setVolume(uint64_t voice, float volume) {
  std::lock_guard lock(mutex_);
  for (Voice& v : voices_)
    if (v.id == voice) v.volume = std::clamp(volume, 0.0f, 1.0f);
}

double AVAudioMixer::position(uint64_t voice) {
  std::lock_guard lock(mutex_);
  for (const Voice& v : voices_)
    if (v.id == voice) return double(v.at / size_t(channels_)) / sampleRate_;
  return 0;
}

void AVAudioMixer::stop(uint64_t voice) {
  std::vector<float> dropped;  // freed outside the lock
  std::lock_guard lock(mutex_);
  auto it =
      std::find_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.id == voice; });
  if (it == voices_.end()) return;
  dropped = std::move(it->samples);
  voices_.erase(it);
}

void AVAudioMixer::close() {
  std::vector<Voice> ending;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    ending.swap(voices_);
  }
  for (Voice& v : ending) post(std::move(v.ended), false);
}

void AVAudioMixer::render(float* out, size_t frames) {
  const size_t count = frames * size_t(channels_);
  std::fill(out, out + count, 0.0f);
  std::vector<Ended> over;
  {
    std::lock_guard lock(mutex_);
    for (auto it = voices_.begin(); it != voices_.end();) {
      // A voice whose last sample went out in the render before has been played by now.
      if (it->drained) {
        over.push_back(std::move(it->ended));
        it = voices_.erase(it);
        continue;
      }
      size_t n = std::min(count, it->samples.size() - it->at);
      const float* from = it->samples.data() + it->at;
      const float volume = it->volume;
      for (size_t i = 0; i < n; ++i) out[i] += from[i] * volume;
      it->at += n;
      if (it->at >= it->samples.size()) it->drained = true;
      ++it;
    }
  }
  for (size_t i = 0; i < count; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
  for (Ended& ended : over) post(std::move(ended), true);
}
