// The loudspeaker on SDL's disk audio driver, which writes the stream it is handed to a file:
// a sound played is there sample for sample, overlapping sounds both play out and end, and with
// no audio driver to be had the players go on as they do headless.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "AVFoundation/AVAudioMixer.h"
#include "AVFoundation/AVAudioPCMBuffer.h"
#include "AVFoundation/AVAudioPlayer.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSPathUtilities.h"
#include "SDLWindow/SDLAudio.h"
#include "support/MainLoop.h"

namespace {

std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class Ends : public AVAudioPlayerDelegate {
 public:
  std::vector<std::string> heard;
  void audioPlayerDidFinishPlaying(AVAudioPlayer& player, bool ok) override {
    heard.push_back(player.path().substr(player.path().find_last_of('/') + 1) +
                    (ok ? " finished" : " cut off"));
  }
};

class SDLAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainLoop::install();
    AVAudioSink::record();
    written_ = NSTemporaryDirectory() + "/loudspeaker.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", written_.c_str(), 1);
  }
  void TearDown() override {
    audio_.reset();
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
  }

  void open() {
    std::string error;
    audio_ = SDLAudio::open(&error);
    ASSERT_TRUE(audio_) << error;
    ASSERT_EQ(audio_->driver(), "disk");
    ASSERT_EQ(AVAudioMixer::installed(), audio_->mixer());
  }

  std::shared_ptr<AVAudioPlayer> play(const std::string& name) {
    auto player = AVAudioPlayer::playerWithContentsOfFile(
        NSBundle::mainBundle()->pathForResource(name, "caf"));
    EXPECT_NE(player, nullptr);
    if (!player) return nullptr;
    player->setDelegate(ends_);
    EXPECT_TRUE(player->play());
    return player;
  }

  // Closes the loudspeaker and reads what it was handed: two channels of floats a frame.
  std::vector<float> closeAndRead() {
    audio_.reset();
    std::string bytes = readBytes(written_);
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
  }

  std::string written_;
  std::unique_ptr<SDLAudio> audio_;
  std::shared_ptr<Ends> ends_ = std::make_shared<Ends>();
};

TEST_F(SDLAudioTest, ASoundPlayedIsHandedToTheDeviceSampleForSampleAndEndsAfterIt) {
  open();
  auto sound =
      AVAudioDecode(readBytes(NSBundle::mainBundle()->pathForResource("Tink", "caf")), nullptr);
  ASSERT_NE(sound, nullptr);
  ASSERT_EQ(sound->sampleRate, 8000);
  const int step = SDLAudio::kSampleRate / 8000;  // output frames a frame of the sound
  const size_t frames = sound->frameLength() * size_t(step);

  auto player = play("Tink");
  ASSERT_TRUE(MainLoop::runUntil([&] { return !ends_->heard.empty(); }));
  EXPECT_EQ(ends_->heard, std::vector<std::string>{"Tink.caf finished"});
  EXPECT_FALSE(player->isPlaying());
  std::vector<float> out = closeAndRead();
  const size_t written = out.size() / 2;

  // Where the sound begins: the one offset at which every frame of the sound, on both channels,
  // is in the stream exactly (an output frame that falls on a frame of the sound keeps it).
  size_t firstHeard = 0;
  while (firstHeard < written && out[2 * firstHeard] == 0 && out[2 * firstHeard + 1] == 0)
    ++firstHeard;
  ASSERT_LT(firstHeard, written) << "only silence was written";
  auto startsAt = [&](size_t at) {
    if (at + frames > written) return false;
    for (size_t k = 0; k < sound->frameLength(); ++k) {
      size_t f = at + k * size_t(step);
      if (out[2 * f] != sound->samples[k] || out[2 * f + 1] != sound->samples[k]) return false;
    }
    return true;
  };
  size_t start = firstHeard + 1;
  for (size_t at = firstHeard >= size_t(step) ? firstHeard - size_t(step) : 0; at <= firstHeard;
       ++at) {
    if (startsAt(at)) {
      start = at;
      break;
    }
  }
  ASSERT_LE(start, firstHeard) << "the sound's samples are not in the stream";

  // Nothing after it: the stream is silent from its end on.
  size_t lastHeard = written;
  while (lastHeard > 0 && out[2 * (lastHeard - 1)] == 0 && out[2 * (lastHeard - 1) + 1] == 0)
    --lastHeard;
  EXPECT_LE(lastHeard, start + frames);
  double energy = 0;
  for (size_t f = start; f < start + frames; ++f) energy += double(out[2 * f]) * out[2 * f];
  EXPECT_GT(energy / double(frames), 1e-4);
}

TEST_F(SDLAudioTest, TwoOverlappingSoundsArePlayedTogetherAndBothEnd) {
  open();
  auto first = play("guanzhu");
  auto second = play("shanchu");
  ASSERT_TRUE(MainLoop::runUntil([&] { return ends_->heard.size() == 2; }));
  std::sort(ends_->heard.begin(), ends_->heard.end());
  EXPECT_EQ(ends_->heard,
            (std::vector<std::string>{"guanzhu.caf finished", "shanchu.caf finished"}));
  ASSERT_EQ(AVAudioSink::playbacks().size(), 2u);
  EXPECT_TRUE(AVAudioSink::playbacks()[0].stop && AVAudioSink::playbacks()[1].stop);

  std::vector<float> out = closeAndRead();
  size_t firstHeard = 0, lastHeard = out.size() / 2;
  while (firstHeard < lastHeard && out[2 * firstHeard] == 0) ++firstHeard;
  while (lastHeard > firstHeard && out[2 * (lastHeard - 1)] == 0) --lastHeard;
  // Heard for as long as the longer of the two (they started within a few buffers).
  double longer = std::max(first->duration(), second->duration());
  EXPECT_GT(double(lastHeard - firstHeard) / SDLAudio::kSampleRate, longer * 0.95);
}

TEST_F(SDLAudioTest, WithNoAudioDeviceTheLoudspeakerStaysClosedQuietlyAndSoundsAreOnlyRecorded) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  std::string error;
  audio_ = SDLAudio::open(&error);
  EXPECT_EQ(audio_, nullptr);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(AVAudioMixer::installed(), nullptr);

  // A driver with no such device: refused as quietly (ALSA's own library would write each step
  // of its failed lookup to the standard error).
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  setenv("AUDIODEV", "zept-no-such-device", 1);
  ::testing::internal::CaptureStderr();
  audio_ = SDLAudio::open(&error);
  std::string said = ::testing::internal::GetCapturedStderr();
  unsetenv("AUDIODEV");
  EXPECT_EQ(audio_, nullptr);
  EXPECT_EQ(said.find("ALSA lib"), std::string::npos) << said;
  EXPECT_EQ(AVAudioMixer::installed(), nullptr);

  auto player = play("Tink");
  MainLoop::advance(player->duration());
  EXPECT_EQ(ends_->heard, std::vector<std::string>{"Tink.caf finished"});

  // And it opens once there is one.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  open();
}

}  // namespace
