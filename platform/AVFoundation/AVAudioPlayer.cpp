/*
 * Plays short sounds through the installed mixer, or without one ends them on a timer of the
 * sound's length. The file is read and decoded once, when the player is made. play starts either a
 * mixer voice, whose end callback calls finish, or an NSTimer that calls finish(true). Every way a
 * playback ends goes through endPlayback: stop, the destructor and finish; finish then tells the
 * delegate. A process-wide Sink numbers each playback while a test records, so a late end closes
 * only its own entry.
 */
#include "AVFoundation/AVAudioPlayer.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "AVFoundation/AVAudioMixer.h"
#include "AVFoundation/AVAudioPCMBuffer.h"
#include "Foundation/Clock.h"
#include "Foundation/NSRunLoop.h"
#include "Foundation/NSTimer.h"
#include "Foundation/ProcessState.h"

namespace {

// The process's one record of playbacks: `recording` says whether began keeps anything.
struct Sink {
  bool recording = false;
  // The number of the list's first playback: a playback dropped from the list keeps its number,
  // so that its end does not close one recorded after it.
  size_t first = 0;
  std::vector<AVAudioPlayback> playbacks;

  // Numbers stay unique across drops. With first 0 and three playbacks dropped, first becomes 3,
  // and a player still holding number 1 finds it below first, so its end is ignored.
  void drop() {
    first += playbacks.size();
    playbacks.clear();
  }
};

// Made on first use, and lives for the rest of the process.
Sink& sink() {
  static Sink sink;
  return sink;
}

// The main run loop's clock, which tests may drive, not the wall clock.
double now() {
  return NSRunLoop::mainRunLoop()->clock()->now();
}

// The part after the last slash, or the whole path when it has none.
std::string fileName(std::string_view path) {
  auto slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The whole file, or nil when it cannot be read.  A file too large to be a sound is not read:
// it is given as empty data, which no decoder takes.
std::optional<std::string> readSoundFile(std::string_view path) {
  // An unopenable file gives nullopt, so the factory returns nil.
  std::ifstream in{std::string(path), std::ios::binary};
  if (!in) return std::nullopt;
  std::error_code ec;
  auto size = std::filesystem::file_size(std::string(path), ec);
  // A size that cannot be read, or one over the limit, gives empty data. The factory reports that
  // as "empty, or too large".
  if (ec || size > kAVAudioLargestFile) return std::string();
  std::string data(size_t(size), '\0');
  in.read(data.data(), std::streamsize(data.size()));
  // Keeps only the bytes actually read, should the file hold fewer than its size said.
  data.resize(size_t(in.gcount()));
  return data;
}

}  // namespace

// The Forgetter is made once, but armed on every record. Its lambda turns recording off and
// empties the list when the process's state restarts.
void AVAudioSink::record() {
  static ProcessState::Forgetter stopRecording([] {
    sink().recording = false;
    sink().drop();
  });
  stopRecording.arm();
  sink().recording = true;
  // drop, not clear, so entries from before keep numbers that no new entry reuses.
  sink().drop();
}

std::vector<AVAudioPlayback> AVAudioSink::playbacks() {
  return sink().playbacks;
}

void AVAudioSink::clear() {
  sink().drop();
}

// The number is first plus the entry's index: with first 3 and an empty list, the new playback is
// 3.
std::optional<size_t> AVAudioSink::began(std::string resource, double start) {
  if (!sink().recording) return std::nullopt;
  sink().playbacks.push_back({std::move(resource), start, std::nullopt});
  return sink().first + sink().playbacks.size() - 1;
}

void AVAudioSink::ended(size_t playback, double stop) {
  auto& list = sink().playbacks;
  // A number below first, or past the list, belongs to a dropped playback and is ignored.
  if (playback < sink().first || playback - sink().first >= list.size()) return;
  auto& ended = list[playback - sink().first];
  // Only the first stop counts.
  if (!ended.stop) ended.stop = stop;
}

// Data that can be read but is not a sound still gives a player, with no sound_ and a duration of
// 0. play then reports the decode error.
std::shared_ptr<AVAudioPlayer> AVAudioPlayer::playerWithContentsOfFile(std::string_view path,
                                                                       std::string* error) {
  auto data = readSoundFile(path);
  if (!data) {
    if (error) *error = "The file \"" + fileName(path) + "\" could not be opened.";
    return nullptr;
  }
  auto player = std::make_shared<AVAudioPlayer>();
  player->path_ = std::string(path);
  std::string why;
  if (data->empty()) {
    why = "empty, or too large for a sound";
  } else {
    player->sound_ = AVAudioDecode(*data, &why);
  }
  if (player->sound_) {
    player->duration_ = player->sound_->duration();
  } else {
    std::fprintf(stderr, "AVAudioPlayer: %s plays nothing: %s\n", fileName(path).c_str(),
                 why.c_str());
  }
  return player;
}

// endPlayback stops the mixer voice and the timer, so no callback reaches a destroyed player and
// the delegate hears nothing.
AVAudioPlayer::~AVAudioPlayer() {
  stop();
}

bool AVAudioPlayer::prepareToPlay() {
  return sound_ != nullptr;
}

double AVAudioPlayer::currentTime() const {
  if (!playing_) return 0;
  // Through a mixer, the mixer's count of what it has rendered. Otherwise the clock since play,
  // kept within 0 and the duration.
  if (mixer_) return mixer_->position(voice_);
  return std::clamp(now() - started_, 0.0, duration_);
}

void AVAudioPlayer::setVolume(float volume) {
  // Sent to the mixer only while a voice plays; otherwise the next play starts at it.
  volume_ = std::clamp(volume, 0.0f, 1.0f);
  if (playing_ && mixer_) mixer_->setVolume(voice_, volume_);
}

bool AVAudioPlayer::play() {
  if (!sound_) {
    std::weak_ptr<AVAudioPlayer> weak = weakSelf<AVAudioPlayer>();
    // A zero-interval timer reports the error on a later turn of the main run loop. The weak
    // capture means a player released by then reports nothing.
    NSTimer::scheduledTimerWithTimeInterval(0, false, [weak](const std::shared_ptr<NSTimer>&) {
      auto player = weak.lock();
      if (!player) return;
      if (auto d = player->delegate())
        d->audioPlayerDecodeErrorDidOccur(*player, "The data is not a playable sound.");
    });
    return false;
  }
  // A sound already playing goes on; it is not restarted.
  if (playing_) return true;
  playing_ = true;
  started_ = now();
  // nullopt when no test records.
  playback_ = AVAudioSink::began(fileName(path_), started_);
  std::weak_ptr<AVAudioPlayer> weak = weakSelf<AVAudioPlayer>();
  if (auto mixer = AVAudioMixer::installed()) {
    mixer_ = mixer;
    // The mixer's end of an earlier voice (stopped, or played again since) is not this one's.
    auto voice = std::make_shared<uint64_t>(0);
    *voice = voice_ = mixer->start(*sound_, volume_, [weak, voice](bool completed) {
      auto player = weak.lock();
      // A player stopped since then is not finished again.
      if (player && player->playing_ && player->voice_ == *voice) player->finish(completed);
    });
    return true;
  }
  // Kept in endTimer_ so endPlayback can invalidate it.
  endTimer_ = NSTimer::scheduledTimerWithTimeInterval(duration_, false,
                                                      [weak](const std::shared_ptr<NSTimer>&) {
                                                        if (auto player = weak.lock())
                                                          player->finish(true);
                                                      });
  return true;
}

// playing_ goes false first, so a second call does nothing. mixer_ is moved out, so it is empty
// afterwards. Stopping the voice means its callback never comes. The sink's entry is closed at the
// current clock.
void AVAudioPlayer::endPlayback() {
  if (!playing_) return;
  playing_ = false;
  if (endTimer_) endTimer_->invalidate();
  endTimer_.reset();
  if (auto mixer = std::move(mixer_)) mixer->stop(voice_);
  if (playback_) AVAudioSink::ended(*playback_, now());
  playback_.reset();
}

void AVAudioPlayer::stop() {
  endPlayback();
}

void AVAudioPlayer::finish(bool completed) {
  // Ends the playback before telling the delegate, so the delegate sees isPlaying false and may
  // call play again.
  endPlayback();
  // The strong reference keeps the player alive through the delegate call, even if the delegate
  // drops the last other one.
  auto keep = weakSelf<AVAudioPlayer>().lock();  // the delegate may release us
  if (auto d = delegate()) d->audioPlayerDidFinishPlaying(*this, completed);
}
