// Sounds over a long use: the loudspeaker's thread never allocates, frees or posts while it
// renders, and a hundred thousand sounds played leave the heap as it was, heard or headless.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "AVFoundation/AVAudioMixer.h"
#include "AVFoundation/AVAudioPCMBuffer.h"
#include "AVFoundation/AVAudioPlayer.h"
#include "Foundation/NSBundle.h"
#include "support/HeapInUse.h"
#include "support/MainLoop.h"

// The test program's own allocator entry points, counting what one thread asks while it is
// being watched: the rendering thread's allocations and frees show here, whoever makes them.
namespace {
thread_local bool tWatched = false;
std::atomic<int> gWatchedCalls{0};
void* allocate(size_t n) {
  if (tWatched) ++gWatchedCalls;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void release(void* p) noexcept {
  if (tWatched && p) ++gWatchedCalls;
  std::free(p);
}
}  // namespace

void* operator new(size_t n) {
  return allocate(n);
}
void* operator new[](size_t n) {
  return allocate(n);
}
void operator delete(void* p) noexcept {
  release(p);
}
void operator delete[](void* p) noexcept {
  release(p);
}
void operator delete(void* p, size_t) noexcept {
  release(p);
}
void operator delete[](void* p, size_t) noexcept {
  release(p);
}

namespace {

std::string tinkPath() {
  return NSBundle::mainBundle()->pathForResource("Tink", "caf");
}

class Ends : public AVAudioPlayerDelegate {
 public:
  int finished = 0;
  void audioPlayerDidFinishPlaying(AVAudioPlayer&, bool ok) override { finished += ok; }
};

TEST(AudioLongUseTest, TheRenderingThreadNeitherAllocatesNorFreesWhileSoundsStartEndAndStop) {
  MainLoop::install();
  auto mixer = std::make_shared<AVAudioMixer>(8000, 1);
  AVAudioPCMBuffer sound;
  sound.sampleRate = 8000;
  sound.channels = 1;
  sound.samples.assign(64, 0.25f);

  std::atomic<bool> stop{false};
  std::atomic<int> renders{0};
  std::thread loudspeaker([&] {
    std::vector<float> out(16);
    tWatched = true;
    while (!stop) {
      mixer->render(out.data(), out.size());
      ++renders;
    }
    tWatched = false;
  });
  // Each sound's ends, by its number; every third is stopped as soon as it starts.
  std::vector<int> ends(2000);
  auto stopped = [](int i) { return i % 3 == 0; };
  for (int i = 0; i < 2000; ++i) {
    uint64_t voice = mixer->start(sound, 0.5f, [&ends, i](bool) { ++ends[size_t(i)]; });
    if (stopped(i)) mixer->stop(voice);
    MainLoop::pump();
  }
  // Every sound not stopped ends once, reaped on this thread; a stopped one ends only where it
  // found every voice taken (refused at once, before the stop).
  EXPECT_TRUE(MainLoop::runUntil([&] {
    for (int i = 0; i < 2000; ++i)
      if (!stopped(i) && ends[size_t(i)] == 0) return false;
    return true;
  }));
  for (int i = 0; i < 2000; ++i) EXPECT_LE(ends[size_t(i)], 1) << i;
  mixer->close();
  stop = true;
  loudspeaker.join();
  EXPECT_GT(renders.load(), 0);
  EXPECT_EQ(gWatchedCalls.load(), 0);
}

TEST(AudioLongUseTest, AHundredThousandSoundsLeaveTheHeapAsItWasHeardOrHeadless) {
  MainLoop::install();
  auto player = AVAudioPlayer::playerWithContentsOfFile(tinkPath());
  ASSERT_TRUE(player && player->prepareToPlay());
  auto ends = std::make_shared<Ends>();
  player->setDelegate(ends);
  const double length = player->duration();

  auto mixer = std::make_shared<AVAudioMixer>(8000, 1);
  std::vector<float> out(size_t(length * 8000) + 8);
  auto heard = [&](int n) {
    AVAudioMixer::install(mixer);
    for (int i = 0; i < n; ++i) {
      player->play();
      mixer->render(out.data(), out.size());
      mixer->render(out.data(), 1);
      MainLoop::pump();
    }
  };
  auto headless = [&](int n) {
    AVAudioMixer::install(nullptr);
    for (int i = 0; i < n; ++i) {
      player->play();
      MainLoop::advance(length);
    }
  };
  heard(100);
  headless(100);
  size_t before = heapInUse();
  heard(50000);
  headless(50000);
  EXPECT_EQ(ends->finished, 100200);
  EXPECT_LT(heapInUse(), before + 256 * 1024);
  AVAudioMixer::install(nullptr);
}

}  // namespace
