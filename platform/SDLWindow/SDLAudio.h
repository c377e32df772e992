// The loudspeaker (SDL2 audio), a backend beside AVFoundation: while it is open it installs the
// mixer the audio players play through (AVAudioMixer), and SDL's audio thread pulls the mixed
// samples from it.  The runner opens it beside the window unless told to be silent; headless
// runs and tests open none, and the players only record what they play.
//
// The stream is float samples, two channels at 48 kHz, in short buffers (256 frames, about 5 ms)
// so that a sound starts soon after it is asked for; SDL converts it to what the device takes.
// SDL's drivers are used as SDL picks them, or as SDL_AUDIODRIVER names ("disk" writes the
// samples to the file SDL_DISKAUDIOFILE names: the tests hear through that).
//
// Main thread.  One loudspeaker at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class AVAudioMixer;

class SDLAudio {
 public:
  static constexpr int kSampleRate = 48000;
  static constexpr int kChannels = 2;
  static constexpr int kBufferFrames = 256;

  // Opens SDL's default audio device and installs its mixer.  nullptr, with the reason in
  // `error`, when SDL cannot be loaded or there is no device to play on: the players then go on
  // recording without being heard.
  static std::unique_ptr<SDLAudio> open(std::string* error = nullptr);
  // Closes the device (the sounds playing end, unfinished), uninstalls the mixer and quits SDL's
  // audio.
  ~SDLAudio();
  SDLAudio(const SDLAudio&) = delete;
  SDLAudio& operator=(const SDLAudio&) = delete;

  // SDL's audio driver in use ("pulseaudio", "alsa", "disk", ...).
  std::string driver() const;
  const std::shared_ptr<AVAudioMixer>& mixer() const { return mixer_; }

 private:
  SDLAudio() = default;
  static void pull(void* self, uint8_t* stream, int bytes);

  uint32_t device_ = 0;
  std::shared_ptr<AVAudioMixer> mixer_;
};
