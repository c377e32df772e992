// From the call that plays one of the app's sounds (the player made from its file, decoded, and
// played) to its first samples handed to the loudspeaker: what the audio thread has pulled, as
// the player's currentTime shows it.  Aim: at most 10 ms (the median of the repetitions).  The
// loudspeaker's buffer is about 5 ms, so half of that on average is the wait for its next pull.
//
// Peer: the same call with no loudspeaker (headless), to the player's start: what decoding
// and starting cost without the wait.
//
// What the loudspeaker was handed is checked after the timing: SDL's disk driver (the default
// here) writes the stream to a file of the run's own, and every buffer of it must be silence or
// the next buffer of the sound, as the file decodes with libsndfile and resampled to the
// stream's 48 kHz as the mixer promises (linearly, the frames that fall on the sound's kept
// exactly, its one channel on both), each play starting with the sound's first buffer.  The
// headless players must have decoded the whole sound.
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "AVFoundation/AVAudioPlayer.h"
#include "Foundation/NSBundle.h"
#include "SDLWindow/SDLAudio.h"
#include "support/Aims.h"
#include "support/BenchMode.h"
#include "support/TemporaryFolder.h"
#include "support/WrongResult.h"

namespace {

std::string soundPath() {
  return NSBundle::mainBundle()->pathForResource("guanzhu", "caf");
}

// The sound as libsndfile decodes it: its rate and frames (one channel).
struct DecodedSound {
  double rate = 0;
  int channels = 0;
  std::vector<float> samples;
};

DecodedSound decodedSound() {
  DecodedSound sound;
  SF_INFO info{};
  SNDFILE* file = sf_open(soundPath().c_str(), SFM_READ, &info);
  if (!file) return sound;
  sound.rate = info.samplerate;
  sound.channels = info.channels;
  sound.samples.resize(size_t(info.frames) * size_t(info.channels));
  sound.samples.resize(size_t(sf_readf_float(file, sound.samples.data(), info.frames)) *
                       size_t(info.channels));
  sf_close(file);
  return sound;
}

// The stream the mixer should hand the loudspeaker for one play of the sound: resampled
// linearly to the stream's rate, its first channel on both.
std::vector<float> expectedStream(const DecodedSound& sound) {
  std::vector<float> out;
  const size_t in = sound.samples.size() / size_t(std::max(1, sound.channels));
  if (in == 0) return out;
  const size_t frames = size_t(std::llround(double(in) * SDLAudio::kSampleRate / sound.rate));
  for (size_t j = 0; j < frames; ++j) {
    const double at = double(j) * sound.rate / SDLAudio::kSampleRate;
    const size_t i = std::min(size_t(at), in - 1), next = std::min(i + 1, in - 1);
    const float a = sound.samples[i * size_t(sound.channels)],
                b = sound.samples[next * size_t(sound.channels)];
    const double frac = at - double(i);
    const float sample = frac == 0 ? a : float(double(a) + (double(b) - double(a)) * frac);
    out.insert(out.end(), SDLAudio::kChannels, sample);
  }
  return out;
}

// What is wrong with the stream the disk driver wrote for `plays` plays: each of its buffers is
// silence, the sound's first buffer (a play) or the buffer of the sound after the one before.
std::string wrongStream(const std::string& file, int64_t plays) {
  std::ifstream in(file, std::ios::binary);
  std::vector<float> stream;
  for (float sample; in.read(reinterpret_cast<char*>(&sample), sizeof sample);)
    stream.push_back(sample);
  std::vector<float> sound = expectedStream(decodedSound());
  if (sound.empty()) return "the sound file does not decode";
  const size_t buffer = size_t(SDLAudio::kBufferFrames) * SDLAudio::kChannels;
  sound.resize((sound.size() + buffer - 1) / buffer * buffer, 0.0f);
  int64_t starts = 0;
  size_t at = sound.size();  // where the buffer after the last one is in the sound
  for (size_t b = 0; b + buffer <= stream.size(); b += buffer) {
    const float* got = &stream[b];
    auto same = [&](size_t from) { return std::equal(got, got + buffer, &sound[from]); };
    if (std::all_of(got, got + buffer, [](float v) { return v == 0; })) {
      at = sound.size();
    } else if (same(0)) {
      ++starts;
      at = buffer;
    } else if (at < sound.size() && same(at)) {
      at += buffer;
    } else {
      const size_t from = at < sound.size() ? at : 0;
      const size_t k = size_t(std::mismatch(got, got + buffer, &sound[from]).first - got);
      char text[160];
      std::snprintf(text, sizeof text,
                    "the loudspeaker's buffer %zu is neither silence nor the sound: sample %zu is "
                    "%.9g where %.9g was expected",
                    b / buffer, k, double(got[k]), double(sound[from + k]));
      return text;
    }
  }
  if (starts != plays)
    return "the sound started " + std::to_string(starts) + " times on the loudspeaker for " +
           std::to_string(plays) + " plays";
  return {};
}

void BM_soundToLoudspeaker(benchmark::State& state) {
  setenv("SDL_AUDIODRIVER", "disk", 0);
  static const std::string stream = zeptbench::temporaryFolder("zept-sound") + "/loudspeaker.raw";
  setenv("SDL_DISKAUDIOFILE", stream.c_str(), 0);
  std::string error;
  auto audio = SDLAudio::open(&error);
  if (!audio) {
    state.SkipWithError(("no loudspeaker: " + error).c_str());
    return;
  }
  const std::string path = soundPath();
  // Each call comes at a random moment of the loudspeaker's period: right after a detection
  // (just after a pull) every call would wait nearly a whole period.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> phase(
      0, 1000000 * SDLAudio::kBufferFrames / SDLAudio::kSampleRate);
  for (auto _ : state) {
    std::this_thread::sleep_for(std::chrono::microseconds(phase(random)));
    auto start = std::chrono::steady_clock::now();
    auto player = AVAudioPlayer::playerWithContentsOfFile(path);
    if (!player || !player->play()) {
      state.SkipWithError("the sound did not play");
      break;
    }
    while (player->currentTime() == 0) {
      if (std::chrono::steady_clock::now() - start > std::chrono::seconds(2)) break;
      std::this_thread::yield();
    }
    auto end = std::chrono::steady_clock::now();
    if (player->currentTime() == 0) {
      state.SkipWithError("no sample reached the loudspeaker in 2 s");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    player->stop();
    AVAudioSink::clear();
  }
  const std::string driver = audio->driver();
  state.SetLabel("SDL's " + driver + " driver");
  audio.reset();  // the stream written whole
  if (driver == "disk" && !state.error_occurred())
    zeptbench::failOnWrongResult(state,
                                 wrongStream(std::getenv("SDL_DISKAUDIOFILE"), state.iterations()));
}
BENCHMARK(BM_soundToLoudspeaker)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(zeptbench::iterations(200))
    ->Repetitions(zeptbench::repetitions(3))
    ->ReportAggregatesOnly(!zeptbench::shortMode());

void BM_soundStartHeadless(benchmark::State& state) {
  const std::string path = soundPath();
  double duration = -1;
  for (auto _ : state) {
    auto player = AVAudioPlayer::playerWithContentsOfFile(path);
    if (!player || !player->play()) {
      state.SkipWithError("the sound did not play");
      break;
    }
    duration = player->duration();
    player->stop();
    AVAudioSink::clear();
  }
  // The players decoded the whole sound.
  const DecodedSound sound = decodedSound();
  const double expected =
      sound.rate > 0 ? double(sound.samples.size()) / std::max(1, sound.channels) / sound.rate : 0;
  if (duration != expected)
    zeptbench::failOnWrongResult(state, "the players' sound lasts " +
                                            zeptbench::shownNumber(duration) + " s, the file's " +
                                            zeptbench::shownNumber(expected) + " s");
}
const zeptbench::Aims kSoundAims{
    {"BM_soundToLoudspeaker", zeptbench::kTimeMs, zeptbench::atMost(10)},
};

BENCHMARK(BM_soundStartHeadless)->Unit(benchmark::kMicrosecond)->MinTime(zeptbench::minTime(0.5));

}  // namespace
