/*
 * Keeps one audio session per process state, accepting only the Ambient, SoloAmbient and Playback
 * categories. Activation is only recorded.
 */
#include "AVFoundation/AVAudioSession.h"

#include "Foundation/ProcessState.h"

std::shared_ptr<AVAudioSession> AVAudioSession::sharedInstance() {
  // Made again, with the platform's category, after a restart of the process's state.
  static ProcessState::Slot<std::shared_ptr<AVAudioSession>> shared;
  // An empty slot, as after a restart, makes a new session on the next call.
  if (!*shared) *shared = std::make_shared<AVAudioSession>();
  return *shared;
}

bool AVAudioSession::setCategory(std::string_view category, std::string* error) {
  if (category != AVAudioSessionCategoryAmbient && category != AVAudioSessionCategorySoloAmbient &&
      category != AVAudioSessionCategoryPlayback) {
    if (error) *error = "Unknown audio session category " + std::string(category) + ".";
    // An unknown category leaves the current one as it was.
    return false;
  }
  category_ = std::string(category);
  return true;
}

// Only records the flag, and never fails.
bool AVAudioSession::setActive(bool active, std::string* /*error*/) {
  active_ = active;
  return true;
}
