// The loudspeaker's mixer: the sounds the players play, summed into one stream of float samples
// that an audio backend pulls (the window's, SDLAudio).  With no mixer installed, as headless
// and in tests, players only record what they play (AVAudioSink) and end on the main run loop's
// clock; with one, they are heard, and they end when their last sample has gone out.
//
// Threads: start, setVolume, stop and close from any thread (the players call them on the main
// thread); render from the backend's audio thread.  The callbacks of start run on the main run
// loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "AVFoundation/AVAudioPCMBuffer.h"

class AVAudioMixer {
 public:
  // The stream's format: float samples, interleaved.
  AVAudioMixer(double sampleRate, int channels);

  // The mixer players play through: nullptr (none) until a backend installs one.  Main thread.
  static std::shared_ptr<AVAudioMixer> installed();
  static void install(std::shared_ptr<AVAudioMixer> mixer);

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
  struct Voice {
    uint64_t id = 0;
    std::vector<float> samples;  // in the stream's format
    size_t at = 0;               // next sample
    float volume = 1;
    bool drained = false;  // the last sample went out in an earlier render
    Ended ended;
  };
  void post(Ended ended, bool completed);

  const double sampleRate_;
  const int channels_;
  std::mutex mutex_;
  std::vector<Voice> voices_;
  uint64_t nextId_ = 1;
  bool closed_ = false;
};
