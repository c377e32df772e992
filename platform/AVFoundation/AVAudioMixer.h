// The loudspeaker's mixer: the sounds the players play, summed into one stream of float samples
// that an audio backend pulls (the window's, SDLAudio).  With no mixer installed, as headless
// and in tests, players end on the main run loop's clock; with one, they are heard, and they end
// when their last sample has gone out.
//
// Threads: made and destroyed on the main thread.  start, setVolume, position, stop and close
// from any thread (the players call them on the main thread); render from the backend's audio
// thread.  render takes no lock, allocates and frees nothing and posts nothing: it only marks a
// voice done, and the main run loop, woken through a descriptor, hands the voice's end to its
// callback and lets its samples go.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "AVFoundation/AVAudioPCMBuffer.h"

class RunLoopFdSource;

class AVAudioMixer {
 public:
  // The stream's format: float samples, interleaved.
  AVAudioMixer(double sampleRate, int channels);
  ~AVAudioMixer();
  AVAudioMixer(const AVAudioMixer&) = delete;
  AVAudioMixer& operator=(const AVAudioMixer&) = delete;

  // The mixer players play through: nullptr (none) until a backend installs one, and again
  // when the process's state restarts.  Main thread.
  static std::shared_ptr<AVAudioMixer> installed();
  static void install(std::shared_ptr<AVAudioMixer> mixer);

  // How many sounds play at once; a sound started while as many play ends at once (NO).
  static constexpr size_t kVoices = 32;

  double sampleRate() const { return sampleRate_; }
  int channels() const { return channels_; }

  // Called on the main run loop once the sound is over: completed YES after its last sample went
  // out (one render after the render that took it, when the backend has played it), NO when the
  // mixer closed first.  Not called after stop.
  using Ended = std::function<void(bool completed)>;
  // Starts a sound from its beginning at the volume (0 to 1); the voice's number.  The sound is
  // converted to the stream's format here, on the caller's thread.  A closed mixer ends it at
  // once (NO).
  uint64_t start(const AVAudioPCMBuffer& sound, float volume, Ended ended);
  void setVolume(uint64_t voice, float volume);
  // Seconds of the voice rendered so far: handed to the backend, not yet all heard.  0 for a
  // voice that is over or unknown.
  double position(uint64_t voice);
  // Silences the voice from the next render on; its callback never comes.
  void stop(uint64_t voice);
  // Ends every voice (NO) and renders silence from now on.
  void close();

  // Fills `frames` frames of the stream: the playing voices, each at its volume, summed and kept
  // within -1 to 1; silence where none plays.
  void render(float* out, size_t frames);

 private:
  // A voice's road.  Free → Playing (start) → Drained (render took its last sample) → Done (the
  // render after: it has been heard) → Free (reaped on the main loop, callback YES).  Stop and
  // close turn a voice Silenced; the next render answers Released, and only then are its samples
  // let go, since a render may be reading them meanwhile.
  enum State : int { Free, Playing, Drained, Done, Silenced, Released };
  struct Voice {
    std::atomic<int> state{Free};
    std::atomic<float> volume{1};
    std::atomic<size_t> at{0};   // next sample; written by render only
    std::vector<float> samples;  // set while Free, read by render while Playing
    // The rest is the control side's, under mutex_.
    uint64_t id = 0;
    Ended ended;
  };
  Voice* find(uint64_t id);  // under mutex_; a voice not yet reaped
  void reap();               // main thread
  void post(Ended ended, bool completed);

  const double sampleRate_;
  const int channels_;
  std::mutex mutex_;  // the control side's; render never takes it
  std::array<Voice, kVoices> voices_;
  uint64_t nextId_ = 1;
  std::atomic<bool> closed_{false};
  int wake_ = -1;  // eventfd: render raises it when a voice is done or released
  std::shared_ptr<RunLoopFdSource> reaper_;
};
