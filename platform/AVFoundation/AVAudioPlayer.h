// Short sounds from files, decoded whole when the player is made (AVAudioPCMBuffer: at most
// kAVAudioLongestSound seconds).  While a test records (AVAudioSink), every sound played is
// written down there: one playback (the file's name, and the main run loop's clock when it
// started and when it stopped).  It is heard when a mixer is installed (AVAudioMixer: the
// window's loudspeaker), and then it ends when its last sample has been played; with none
// (headless, tests) it ends after its length on the main run loop's clock.  Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/NSObject.h"

class AVAudioMixer;
class AVAudioPlayer;
class NSTimer;
struct AVAudioPCMBuffer;

class AVAudioPlayerDelegate {
 public:
  virtual ~AVAudioPlayerDelegate() = default;
  // The sound played to its end (flag YES) or could not be played on (NO).
  virtual void audioPlayerDidFinishPlaying(AVAudioPlayer&, bool /*successfully*/) {}
  // The file is no sound: reported on the main run loop after play.
  virtual void audioPlayerDecodeErrorDidOccur(AVAudioPlayer&, const std::string& /*error*/) {}
};

// The sounds played, for tests: nothing is kept until a test asks with record().
struct AVAudioPlayback {
  std::string resource;        // the file's name, as "SentMessage.caf"
  double start = 0;            // on the main run loop's clock
  std::optional<double> stop;  // nil while it plays
};
class AVAudioSink {
 public:
  // Keeps every playback from now on, from an empty list, until the process's state restarts.
  static void record();
  // Every playback since record() or the last clear, oldest first.
  static std::vector<AVAudioPlayback> playbacks();
  static void clear();

 private:
  friend class AVAudioPlayer;
  // The playback's number, to close it by; nil when nobody records.
  static std::optional<size_t> began(std::string resource, double start);
  static void ended(size_t playback, double stop);
};

class AVAudioPlayer : public NSObject {
 public:
  // initWithContentsOfURL:error: with the file's path.  A file that cannot be read gives nil
  // and the error text; a file that can be read but is no sound (or is cut short, or too long)
  // gives a player that reports a decode error when it plays, and a line on the standard error.
  static std::shared_ptr<AVAudioPlayer> playerWithContentsOfFile(std::string_view path,
                                                                 std::string* error = nullptr);
  // Releasing a playing player stops its sound.
  ~AVAudioPlayer() override;

  // The delegate is not retained.
  void setDelegate(std::weak_ptr<AVAudioPlayerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  std::shared_ptr<AVAudioPlayerDelegate> delegate() const { return delegate_.lock(); }

  // The sound's length in seconds (0 for a file that is no sound).
  double duration() const { return duration_; }
  bool isPlaying() const { return playing_; }
  // currentTime: seconds into the playing sound (0 when none plays).  Heard through a mixer, what
  // the mixer has handed to the loudspeaker; otherwise the main run loop's clock since play.
  double currentTime() const;
  // 0 (silent) to 1 (the sound as recorded, the default); a playing sound changes at once.
  float volume() const { return volume_; }
  void setVolume(float volume);
  const std::string& path() const { return path_; }

  bool prepareToPlay();
  // Starts the sound (or restarts a stopped one from its beginning).  NO for a file that is no
  // sound: the decode error follows on the main run loop.
  bool play();
  // Stops the sound at once; the delegate hears nothing.
  void stop();

  AVAudioPlayer() = default;

 private:
  void finish(bool completed);
  void endPlayback();

  std::string path_;
  double duration_ = 0;
  std::shared_ptr<const AVAudioPCMBuffer> sound_;  // nil for a file that is no sound
  bool playing_ = false;
  float volume_ = 1;
  double started_ = 0;              // on the main run loop's clock
  std::optional<size_t> playback_;  // the current playback in the sink, when a test records
  // Without a mixer the sound ends on this timer; with one, when the mixer says so.
  std::shared_ptr<NSTimer> endTimer_;
  std::shared_ptr<AVAudioMixer> mixer_;
  uint64_t voice_ = 0;
  std::weak_ptr<AVAudioPlayerDelegate> delegate_;
};
