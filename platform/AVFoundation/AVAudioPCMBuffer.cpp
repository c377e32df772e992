/*
 * Decodes a whole sound file held in memory and converts a decoded sound to another format.
 * AVAudioDecode hands libsndfile a set of callbacks over a MemoryFile, so the library reads the
 * bytes as if they were a file. It checks the declared rate, channel count and length before
 * reading every frame as floats, then forces each sample into -1 to 1. AVAudioConvert resamples by
 * linear interpolation and maps channels by index.
 */
#include "AVFoundation/AVAudioPCMBuffer.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// libsndfile reads through these from a buffer in memory.
struct MemoryFile {
  // The whole file; the callbacks only read it.
  std::string_view data;
  // The read position: memorySeek keeps it within 0 to data.size().
  sf_count_t at = 0;
};

sf_count_t memoryLength(void* user) {
  return sf_count_t(static_cast<MemoryFile*>(user)->data.size());
}

// Any whence other than SEEK_CUR or SEEK_END counts from 0. A target outside the data returns -1
// and leaves `at` as it was: for 100 bytes at 40, SEEK_CUR by -50 aims at -10 and fails.
sf_count_t memorySeek(sf_count_t offset, int whence, void* user) {
  auto* file = static_cast<MemoryFile*>(user);
  sf_count_t base = whence == SEEK_CUR   ? file->at
                    : whence == SEEK_END ? sf_count_t(file->data.size())
                                         : 0;
  sf_count_t to = base + offset;
  if (to < 0 || to > sf_count_t(file->data.size())) return -1;
  file->at = to;
  return to;
}

// Copies at most what is left, and nothing when `at` is at the end: for 100 bytes at 90, a count
// of 32 copies 10 and moves `at` to 100.
sf_count_t memoryRead(void* into, sf_count_t count, void* user) {
  auto* file = static_cast<MemoryFile*>(user);
  sf_count_t left = sf_count_t(file->data.size()) - file->at;
  sf_count_t n = std::clamp<sf_count_t>(count, 0, std::max<sf_count_t>(left, 0));
  std::memcpy(into, file->data.data() + file->at, size_t(n));
  file->at += n;
  return n;
}

// The file is opened SFM_READ, so no byte is ever written.
sf_count_t memoryWrite(const void*, sf_count_t, void*) {
  return 0;
}

sf_count_t memoryTell(void* user) {
  return static_cast<MemoryFile*>(user)->at;
}

// Sample rates a loudspeaker plays.
constexpr int kLowestRate = 1000;
// A declared rate outside kLowestRate to kHighestRate, or more than kMostChannels channels, is
// refused before any sample is read.
constexpr int kHighestRate = 384000;
constexpr int kMostChannels = 8;

}  // namespace

// `fail` sets `error` only when the caller gave one, and always returns nullptr.
std::shared_ptr<const AVAudioPCMBuffer> AVAudioDecode(std::string_view data, std::string* error) {
  auto fail = [&](std::string why) -> std::shared_ptr<const AVAudioPCMBuffer> {
    if (error) *error = std::move(why);
    return nullptr;
  };
  // Checked before libsndfile sees the data.
  if (data.size() > kAVAudioLargestFile) return fail("the file is too large for a sound");
  MemoryFile file{data, 0};
  SF_VIRTUAL_IO io{memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
  SF_INFO info{};
  SNDFILE* sound = sf_open_virtual(&io, SFM_READ, &info, &file);
  // sf_strerror with no handle reports why the last open failed.
  if (!sound) return fail(std::string("not a sound: ") + sf_strerror(nullptr));
  // Closes the handle on every return below, including each fail.
  struct Closer {
    SNDFILE* f;
    ~Closer() { sf_close(f); }
  } closer{sound};

  if (info.samplerate < kLowestRate || info.samplerate > kHighestRate)
    return fail("a sample rate of " + std::to_string(info.samplerate) + " Hz");
  if (info.channels < 1 || info.channels > kMostChannels)
    return fail(std::to_string(info.channels) + " channels");
  if (info.frames <= 0) return fail("no samples");
  // The length is judged from the header's frame count, before anything is allocated: 882000
  // frames at 44100 Hz is 20 s, over the limit. The message divides whole numbers, so 20.5 s shows
  // as 20.
  if (double(info.frames) / info.samplerate > kAVAudioLongestSound)
    return fail("it says it is " + std::to_string(info.frames / info.samplerate) +
                " s long, longer than a sound may be");

  auto buffer = std::make_shared<AVAudioPCMBuffer>();
  buffer->sampleRate = info.samplerate;
  buffer->channels = info.channels;
  // Room for every frame, interleaved: frames times channels floats.
  buffer->samples.resize(size_t(info.frames) * size_t(info.channels));
  // Fewer frames than the header declared means the data is cut short.
  sf_count_t read = sf_readf_float(sound, buffer->samples.data(), info.frames);
  if (read != info.frames)
    return fail("cut short: " + std::to_string(read) + " of " + std::to_string(info.frames) +
                " frames");
  // NaN and infinities become 0 before the clamp, since clamping leaves NaN as it is.
  for (float& s : buffer->samples) {
    if (!std::isfinite(s)) s = 0;
    s = std::clamp(s, -1.0f, 1.0f);
  }
  return buffer;
}

AVAudioPCMBuffer AVAudioConvert(const AVAudioPCMBuffer& sound, double sampleRate, int channels) {
  AVAudioPCMBuffer out;
  out.sampleRate = sampleRate;
  out.channels = channels;
  const size_t in = sound.frameLength();
  // An empty buffer with the asked format: for no frames, no channels, or a rate that is not
  // positive. The !(x > 0) form also catches NaN.
  if (in == 0 || channels < 1 || !(sampleRate > 0) || !(sound.sampleRate > 0)) return out;
  // The output length is the input's time at the new rate, rounded, and at least 1: 1000 frames at
  // 22050 Hz become 2000 at 44100.
  const size_t frames =
      std::max<size_t>(1, size_t(std::llround(double(in) * sampleRate / sound.sampleRate)));
  out.samples.resize(frames * size_t(channels));
  const int from = sound.channels;
  for (size_t j = 0; j < frames; ++j) {
    // Exact for a frame that falls on one of the sound's (j * rate is a whole number).
    double at = double(j) * sound.sampleRate / sampleRate;
    // The last frame is reused past the end, so the final output frames repeat the sound's last
    // sample instead of reading beyond it.
    size_t i = std::min(size_t(at), in - 1);
    // For 22050 to 44100 Hz, j = 3 gives at = 1.5, so i = 1, frac = 0.5, and the output is halfway
    // between frames 1 and 2.
    double frac = at - double(i);
    size_t next = std::min(i + 1, in - 1);
    for (int c = 0; c < channels; ++c) {
      // A mono sound feeds every output channel. Otherwise output channel c takes channel c, and
      // any output channel past the sound's last takes that last one.
      int source = from == 1 ? 0 : std::min(c, from - 1);
      float a = sound.samples[i * size_t(from) + size_t(source)];
      float b = sound.samples[next * size_t(from) + size_t(source)];
      // When frac is 0 the sample is copied, so frames that line up are kept exactly.
      out.samples[j * size_t(channels) + size_t(c)] =
          frac == 0 ? a : float(double(a) + (double(b) - double(a)) * frac);
    }
  }
  return out;
}
