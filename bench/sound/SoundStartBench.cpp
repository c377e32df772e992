// From the call that plays one of the app's sounds (the player made from its file, decoded, and
// played) to its first samples handed to the loudspeaker: what the audio thread has pulled, as
// the player's currentTime shows it.  Target: at most 10 ms.  The loudspeaker's buffer is about
// 5 ms, so half of that on average is the wait for its next pull.
//
// Peer: the same call with no loudspeaker (headless), to the player's start: what decoding
// and starting cost without the wait.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "AVFoundation/AVAudioPlayer.h"
#include "Foundation/NSBundle.h"
#include "SDLWindow/SDLAudio.h"
#include "support/BenchMode.h"

namespace {

std::string soundPath() {
  return NSBundle::mainBundle()->pathForResource("guanzhu", "caf");
}

void BM_soundToLoudspeaker(benchmark::State& state) {
  setenv("SDL_AUDIODRIVER", "disk", 0);
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 0);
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
  state.SetLabel("SDL's " + audio->driver() + " driver");
}
BENCHMARK(BM_soundToLoudspeaker)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(zeptbench::iterations(200))
    ->Repetitions(zeptbench::repetitions(3))
    ->ReportAggregatesOnly(!zeptbench::shortMode());

void BM_soundStartHeadless(benchmark::State& state) {
  const std::string path = soundPath();
  for (auto _ : state) {
    auto player = AVAudioPlayer::playerWithContentsOfFile(path);
    if (!player || !player->play()) {
      state.SkipWithError("the sound did not play");
      break;
    }
    player->stop();
    AVAudioSink::clear();
  }
}
BENCHMARK(BM_soundStartHeadless)->Unit(benchmark::kMicrosecond)->MinTime(zeptbench::minTime(0.5));

}  // namespace
