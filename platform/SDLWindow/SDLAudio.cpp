#include "SDLWindow/SDLAudio.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>

#include "AVFoundation/AVAudioMixer.h"
#include "SDLWindow/SDLLibrary.h"

namespace {

bool gAudioOpen = false;

const SDLLibrary& audioSDL() {
  return *SDLLibrary::loaded();
}

// ALSA's library writes each step of a failed device lookup to the standard error (eight lines
// on a machine with no sound card); SDL hands back the reason, which the runner prints once.
// SDL loads the library itself, so its error handler is set here on the same copy.
void ignoreALSAError(const char*, int, const char*, int, const char*, ...) {}

void quietALSA() {
  static bool done = false;
  if (done) return;
  done = true;
  void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);  // kept: SDL uses it
  if (!alsa) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  auto setHandler = reinterpret_cast<int (*)(Handler)>(::dlsym(alsa, "snd_lib_error_set_handler"));
  if (setHandler) setHandler(&ignoreALSAError);
}

}  // namespace

std::unique_ptr<SDLAudio> SDLAudio::open(std::string* error) {
  auto fail = [&](std::string why) -> std::unique_ptr<SDLAudio> {
    if (error) *error = std::move(why);
    return nullptr;
  };
  if (gAudioOpen) return fail("the loudspeaker is already open");
  std::string why;
  if (!SDLLibrary::load(&why)) return fail(why);
  const SDLLibrary& sdl = audioSDL();
  sdl.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  sdl.SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "zept");
  quietALSA();
  if (sdl.SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return fail(sdl.SDL_GetError());

  std::unique_ptr<SDLAudio> audio(new SDLAudio);
  SDL_AudioSpec want{};
  want.freq = kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = kChannels;
  want.samples = kBufferFrames;
  want.callback = &SDLAudio::pull;
  want.userdata = audio.get();
  SDL_AudioSpec have{};
  // No change allowed: SDL converts the stream to the device's format itself.
  audio->mixer_ = std::make_shared<AVAudioMixer>(kSampleRate, kChannels);
  audio->device_ = sdl.SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (audio->device_ == 0) {
    std::string reason = sdl.SDL_GetError();
    audio->mixer_.reset();
    sdl.SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return fail(reason.empty() ? "no audio device" : reason);
  }
  gAudioOpen = true;
  AVAudioMixer::install(audio->mixer_);
  sdl.SDL_PauseAudioDevice(audio->device_, 0);
  return audio;
}

SDLAudio::~SDLAudio() {
  if (device_ == 0) return;  // never opened: open() undid what it did
  const SDLLibrary& sdl = audioSDL();
  // Waits for the audio thread to leave pull.
  sdl.SDL_CloseAudioDevice(device_);
  if (AVAudioMixer::installed() == mixer_) AVAudioMixer::install(nullptr);
  mixer_->close();
  sdl.SDL_QuitSubSystem(SDL_INIT_AUDIO);
  gAudioOpen = false;
}

std::string SDLAudio::driver() const {
  const char* name = audioSDL().SDL_GetCurrentAudioDriver();
  return name ? name : "";
}

void SDLAudio::pull(void* self, uint8_t* stream, int bytes) {
  auto* audio = static_cast<SDLAudio*>(self);
  size_t frames = size_t(bytes) / (sizeof(float) * kChannels);
  audio->mixer_->render(reinterpret_cast<float*>(stream), frames);
}
