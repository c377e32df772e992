// A decoded sound: its samples as floats from -1 to 1, interleaved by channel.  Sound files are
// decoded whole, and only short ones: the platform's players play the app's feedback sounds,
// none longer than a few seconds.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The longest sound a player decodes, in seconds: a file that says it holds more is refused
// before any of it is decoded.
inline constexpr double kAVAudioLongestSound = 10;
// The largest sound file read at all.
inline constexpr size_t kAVAudioLargestFile = 32u << 20;

struct AVAudioPCMBuffer {
  double sampleRate = 0;
  int channels = 0;
  std::vector<float> samples;  // frameLength() * channels

  size_t frameLength() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
  double duration() const { return sampleRate > 0 ? double(frameLength()) / sampleRate : 0; }
};

// Decodes a whole sound file (CAF, and whatever else libsndfile reads) held in memory.  nullptr,
// with the reason in `error`, for data that is no sound, is cut short, has a sample rate or a
// number of channels no loudspeaker plays, or says it is longer than kAVAudioLongestSound.
std::shared_ptr<const AVAudioPCMBuffer> AVAudioDecode(std::string_view data, std::string* error);

// The sound for an output of `sampleRate` and `channels`: resampled linearly (a frame of the
// output that falls on a frame of the sound keeps its samples exactly), a single channel put on
// every output channel, extra channels of the sound dropped.
AVAudioPCMBuffer AVAudioConvert(const AVAudioPCMBuffer& sound, double sampleRate, int channels);
