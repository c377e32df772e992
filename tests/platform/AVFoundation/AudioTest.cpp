// Sounds from the bundle's files: decoded to their own samples, bad files refused with a line
// and played as nothing, and the mixer that makes them heard: overlapping sounds summed at their
// volumes, and each player ending on the main loop once its last sample has gone out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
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
#include "support/MainLoop.h"

namespace {

using Texts = std::vector<std::string>;

// The whole file as bytes; a file that cannot be opened gives an empty string.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string bundleSound(const std::string& name) {
  return NSBundle::mainBundle()->pathForResource(name, "caf");
}

// Appends the low `bytes` bytes of v, most significant first: putBig(out, 0x0102, 2) appends 0x01
// then 0x02, and higher bytes of v are dropped.
void putBig(std::string& out, uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(char((v >> (8 * i)) & 0xff));
}

// An uncompressed CAF file of 16-bit big-endian samples.  `dataBytes` overrides the size the
// data chunk gives (-1: the real one).
std::string makeCaf(double rate, int channels, const std::vector<int16_t>& samples,
                    int64_t dataBytes = -1) {
  // File type, then version 1 and flags 0.
  std::string out = "caff";
  putBig(out, 1, 2);
  putBig(out, 0, 2);
  out += "desc";
  // The desc chunk's size: 8 bytes of rate plus six 4-byte fields (format, flags, bytes per
  // packet, frames per packet, channels, bits) make 32.
  putBig(out, 32, 8);
  uint64_t bits;
  // The rate is stored as the raw bits of the double, written big-endian.
  std::memcpy(&bits, &rate, sizeof bits);
  putBig(out, bits, 8);
  out += "lpcm";
  putBig(out, 2, 4);  // big-endian integers
  // Bytes per packet: two per channel, so a stereo file gives 4.
  putBig(out, uint64_t(2 * channels), 4);
  putBig(out, 1, 4);
  putBig(out, uint64_t(channels), 4);
  putBig(out, 16, 4);
  out += "data";
  // The real size counts the 4-byte edit count plus 2 bytes a sample: four samples give 12. An
  // override lets the header claim more than the file holds.
  putBig(out, dataBytes >= 0 ? uint64_t(dataBytes) : uint64_t(4 + 2 * samples.size()), 8);
  putBig(out, 0, 4);  // edit count
  for (int16_t s : samples) putBig(out, uint16_t(s), 2);
  return out;
}

// Every call with the same name overwrites the same file in the temporary directory.
std::string writeFile(const std::string& name, const std::string& bytes) {
  std::string path = NSTemporaryDirectory() + "/" + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// Records each delegate callback in the order it comes.
class Listener : public AVAudioPlayerDelegate {
 public:
  Texts heard;
  void audioPlayerDidFinishPlaying(AVAudioPlayer&, bool ok) override {
    heard.push_back(ok ? "finished" : "cut off");
  }
  void audioPlayerDecodeErrorDidOccur(AVAudioPlayer&, const std::string&) override {
    heard.push_back("decode error");
  }
};

class AudioTest : public ::testing::Test {
 protected:
  // Each test starts with a fresh main loop and with AVAudioSink recording, so
  // AVAudioSink::playbacks() shows what the test played.
  void SetUp() override {
    MainLoop::install();
    AVAudioSink::record();
  }
};

TEST_F(AudioTest, ABundleSoundDecodesToTheSamplesItsFileHolds) {
  // Read beside the decoder: the samples after the data chunk's edit count, 16-bit big-endian.
  std::string bytes = readAll(bundleSound("Tink"));
  // The first occurrence of "data" is taken as the data chunk's type.
  size_t data = bytes.find("data");
  ASSERT_NE(data, std::string::npos);
  // Past the 4-byte type, the 8-byte size and the 4-byte edit count; a trailing odd byte is left
  // out of the count.
  size_t first = data + 12 + 4;
  size_t count = (bytes.size() - first) / 2;

  std::string error;
  auto sound = AVAudioDecode(bytes, &error);
  ASSERT_NE(sound, nullptr) << error;
  EXPECT_EQ(sound->sampleRate, 8000);
  EXPECT_EQ(sound->channels, 1);
  ASSERT_EQ(sound->frameLength(), count);
  double energy = 0;
  for (size_t i = 0; i < count; ++i) {
    // Rebuilt big-endian, then cast through uint16 to int16 for the sign: bytes 0xFF 0xFF give -1,
    // expected as -1/32768.
    auto raw =
        int16_t(uint16_t((uint8_t(bytes[first + 2 * i]) << 8) | uint8_t(bytes[first + 2 * i + 1])));
    ASSERT_FLOAT_EQ(sound->samples[i], float(raw) / 32768.0f) << "sample " << i;
    energy += double(sound->samples[i]) * sound->samples[i];
  }
  // A mean square above 1e-4 is a root mean square above 0.01 of full scale.
  EXPECT_GT(energy / double(count), 1e-4) << "the sound is silence";

  auto player = AVAudioPlayer::playerWithContentsOfFile(bundleSound("Tink"));
  ASSERT_NE(player, nullptr);
  EXPECT_TRUE(player->prepareToPlay());
  // The duration is frames over the rate: 4000 frames at 8000 Hz would give 0.5 seconds.
  EXPECT_DOUBLE_EQ(player->duration(), double(count) / 8000);
}

TEST_F(AudioTest, FilesThatAreNoPlayableSoundAreRefusedWithALineAndPlayNothing) {
  std::string tink = readAll(bundleSound("Tink"));
  // 160000 samples at 8000 Hz, the twenty seconds the last case expects refused.
  std::vector<int16_t> twentySeconds(8000 * 20, 1000);
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"not audio", "caff but not really"},
      {"empty", ""},
      {"truncated", tink.substr(0, tink.size() / 2)},
      {"claims more samples than it holds", makeCaf(8000, 1, {1, 2, 3, 4}, int64_t(1) << 40)},
      {"a rate no loudspeaker plays", makeCaf(1, 1, std::vector<int16_t>(1200, 1000))},
      {"twenty seconds long", makeCaf(8000, 1, twentySeconds)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case is written to bad.caf, so the refusal line names that file.
    std::string path = writeFile("bad.caf", c.bytes);
    ::testing::internal::CaptureStderr();
    auto player = AVAudioPlayer::playerWithContentsOfFile(path);
    std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(player, nullptr);
    // rfind from position 0 returning 0 checks that the text starts with this prefix.
    EXPECT_EQ(said.rfind("AVAudioPlayer: bad.caf plays nothing: ", 0), 0u) << said;
    // Exactly one newline: the refusal is a single line.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_FALSE(player->prepareToPlay());
    EXPECT_EQ(player->duration(), 0);

    auto listener = std::make_shared<Listener>();
    player->setDelegate(listener);
    EXPECT_FALSE(player->play());
    // The decode error is only expected after the main loop has run, not inside play.
    MainLoop::advance(0.01);
    EXPECT_EQ(listener->heard, Texts{"decode error"});
    EXPECT_TRUE(AVAudioSink::playbacks().empty());
  }

  // Hours of samples, on disk as a sparse file: not even read.
  std::string path = writeFile("hours.caf", makeCaf(8000, 1, {1, 2, 3}, 4 + 2LL * 8000 * 3600 * 3));
  // Extends the file to 172,800,000 bytes, three hours of 16-bit mono at 8000 Hz, zeros beyond the
  // few bytes written.
  std::filesystem::resize_file(path, 2ULL * 8000 * 3600 * 3);
  ::testing::internal::CaptureStderr();
  auto hours = AVAudioPlayer::playerWithContentsOfFile(path);
  std::string said = ::testing::internal::GetCapturedStderr();
  ASSERT_NE(hours, nullptr);
  EXPECT_NE(said.find("hours.caf plays nothing"), std::string::npos) << said;
  EXPECT_FALSE(hours->play());
  std::filesystem::remove(path);
}

// A mono 8000 Hz buffer of `frames` copies of `value`.
std::shared_ptr<AVAudioPCMBuffer> constant(float value, size_t frames) {
  auto b = std::make_shared<AVAudioPCMBuffer>();
  b->sampleRate = 8000;
  b->channels = 1;
  b->samples.assign(frames, value);
  return b;
}

// A sound that began before the record was cleared ends without closing one recorded after.
TEST_F(AudioTest, ASoundEndingAfterTheRecordWasClearedLeavesTheNewPlaybacksOpen) {
  auto first = AVAudioPlayer::playerWithContentsOfFile(bundleSound("Tink"));
  auto second = AVAudioPlayer::playerWithContentsOfFile(bundleSound("Tink"));
  ASSERT_TRUE(first && second);
  // The first playback is recorded before the clear and the second after it, so only the second
  // remains in the record.
  ASSERT_TRUE(first->play());
  AVAudioSink::clear();
  ASSERT_TRUE(second->play());
  first->stop();
  ASSERT_EQ(AVAudioSink::playbacks().size(), 1u);
  EXPECT_FALSE(AVAudioSink::playbacks()[0].stop);
  second->stop();
  EXPECT_TRUE(AVAudioSink::playbacks()[0].stop);
}

TEST_F(AudioTest, OverlappingSoundsAreSummedEachAtItsVolumeAndKeptWithinFullScale) {
  AVAudioMixer mixer(8000, 1);
  mixer.start(*constant(0.25f, 4), 1, nullptr);
  uint64_t half = mixer.start(*constant(0.5f, 2), 0.5f, nullptr);
  // Nothing rendered yet, so the position is 0 seconds.
  EXPECT_DOUBLE_EQ(mixer.position(half), 0);
  std::vector<float> out(6, -9);
  // Frames 1 and 2 sum 0.25 and 0.5 at half volume, 0.5; frames 3 and 4 hold the first sound
  // alone; the last two are silence, replacing the -9s.
  mixer.render(out.data(), 6);
  EXPECT_EQ(out, (std::vector<float>{0.5f, 0.5f, 0.25f, 0.25f, 0, 0}));

  uint64_t loud = mixer.start(*constant(0.75f, 3), 1, nullptr);
  mixer.start(*constant(-0.5f, 3), 1, nullptr);
  mixer.start(*constant(0.75f, 3), 1, nullptr);
  mixer.render(out.data(), 1);
  EXPECT_FLOAT_EQ(out[0], 1.0f);  // 0.75 - 0.5 + 0.75, kept at full scale
  // One frame rendered at 8000 Hz is 1/8000 of a second.
  EXPECT_DOUBLE_EQ(mixer.position(loud), 1.0 / 8000);
  mixer.setVolume(loud, 0);
  mixer.render(out.data(), 1);
  // With the first 0.75 muted: -0.5 + 0.75 = 0.25.
  EXPECT_FLOAT_EQ(out[0], 0.25f);

  // A mono sound on two channels plays on both; a sound at another rate is resampled.
  AVAudioMixer stereo(16000, 2);
  auto ramp = constant(0, 3);
  ramp->samples = {0.0f, 0.5f, 1.0f};
  stereo.start(*ramp, 1, nullptr);
  std::vector<float> two(12, -9);
  stereo.render(two.data(), 6);
  // At twice the rate each source frame spans two output frames, and the expected values run
  // linearly between samples (0, 0.25, 0.5, 0.75, 1), then hold the last; every value appears on
  // both channels.
  EXPECT_EQ(two, (std::vector<float>{0, 0, 0.25f, 0.25f, 0.5f, 0.5f, 0.75f, 0.75f, 1, 1, 1, 1}));
}

TEST_F(AudioTest, ASoundEndsOnTheMainLoopOneRenderAfterItsLastSampleAndAStoppedOneNever) {
  AVAudioMixer mixer(8000, 1);
  Texts ended;
  mixer.start(*constant(0.1f, 4), 1, [&](bool ok) { ended.push_back(ok ? "a" : "a cut off"); });
  uint64_t b = mixer.start(*constant(0.1f, 4), 1, [&](bool) { ended.push_back("b"); });
  std::vector<float> out(4);
  // Two frames of each sound out, then b is stopped: b's callback is never expected.
  mixer.render(out.data(), 2);
  mixer.stop(b);
  mixer.render(out.data(), 2);  // a's last sample goes out
  MainLoop::pump();
  // a's last sample is out but nothing has ended: its end is due one render later.
  EXPECT_TRUE(ended.empty());
  mixer.render(out.data(), 2);  // by now the backend has played it
  // Even after that render the callback has not run during render; only the pump that follows
  // delivers it.
  EXPECT_TRUE(ended.empty()) << "not on the audio thread";
  MainLoop::pump();
  EXPECT_EQ(ended, Texts{"a"});

  mixer.start(*constant(0.1f, 4), 1, [&](bool ok) { ended.push_back(ok ? "c" : "c cut off"); });
  // c is still playing when the mixer closes, and d is started after the close: both end cut off,
  // and the render gives only silence.
  mixer.close();
  mixer.start(*constant(0.1f, 4), 1, [&](bool ok) { ended.push_back(ok ? "d" : "d cut off"); });
  mixer.render(out.data(), 4);
  EXPECT_EQ(out, std::vector<float>(4, 0));
  MainLoop::pump();
  EXPECT_EQ(ended, (Texts{"a", "c cut off", "d cut off"}));
}

TEST_F(AudioTest, APlayerHeardThroughTheMixerEndsWhenItsSoundHasGoneOutNotByTheClock) {
  auto mixer = std::make_shared<AVAudioMixer>(8000, 1);
  AVAudioMixer::install(mixer);
  auto player = AVAudioPlayer::playerWithContentsOfFile(bundleSound("Tink"));
  ASSERT_NE(player, nullptr);
  auto listener = std::make_shared<Listener>();
  player->setDelegate(listener);
  const auto sound = AVAudioDecode(readAll(bundleSound("Tink")), nullptr);
  ASSERT_NE(sound, nullptr);
  const size_t frames = sound->frameLength();

  EXPECT_TRUE(player->play());
  EXPECT_DOUBLE_EQ(player->currentTime(), 0);
  std::vector<float> out(frames);
  // Half the frames at volume 1 must equal the decoded samples exactly.
  mixer->render(out.data(), frames / 2);
  for (size_t i = 0; i < frames / 2; ++i) ASSERT_FLOAT_EQ(out[i], sound->samples[i]);
  // The current time follows the frames rendered, not the main loop's clock.
  EXPECT_DOUBLE_EQ(player->currentTime(), double(frames / 2) / 8000);

  // The main loop's clock passing the sound's length ends nothing: the loudspeaker does.
  MainLoop::advance(player->duration() * 2);
  EXPECT_TRUE(listener->heard.empty());
  EXPECT_TRUE(player->isPlaying());

  // The new volume applies to the frames rendered from here on.
  player->setVolume(0.5f);
  size_t rest = frames - frames / 2;
  mixer->render(out.data(), rest);
  for (size_t i = 0; i < rest; ++i) ASSERT_FLOAT_EQ(out[i], sound->samples[frames / 2 + i] * 0.5f);
  // One render past the last sample, as the mixer needs before it reports the end.
  mixer->render(out.data(), 1);
  EXPECT_TRUE(MainLoop::runUntil([&] { return !listener->heard.empty(); }));
  EXPECT_EQ(listener->heard, Texts{"finished"});
  EXPECT_FALSE(player->isPlaying());
  // The playback begun by play is recorded once, under the file's name, and closed by the end.
  ASSERT_EQ(AVAudioSink::playbacks().size(), 1u);
  EXPECT_EQ(AVAudioSink::playbacks()[0].resource, "Tink.caf");
  EXPECT_TRUE(AVAudioSink::playbacks()[0].stop);

  // Played, stopped and played again: the first voice's end is not the second's.
  player->play();
  // The whole sound is rendered, but the stop comes before any pump, so its end reaches the
  // listener neither there nor at the next pump.
  mixer->render(out.data(), frames);
  player->stop();
  player->play();
  mixer->render(out.data(), 1);
  MainLoop::pump();
  EXPECT_EQ(listener->heard, Texts{"finished"});
  EXPECT_TRUE(player->isPlaying());
  // The replay starts from the first sample and keeps the player's half volume.
  EXPECT_FLOAT_EQ(out[0], sound->samples[0] * 0.5f);

  // Released while playing: silent at once.
  player.reset();
  // With the player released, its voice gives no more output: four frames of silence.
  mixer->render(out.data(), 4);
  EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 4), std::vector<float>(4, 0));
}

}  // namespace
