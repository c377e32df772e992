/*
 * Keeps one shared engine for status messages, short sounds and spinning views. Messages go to a
 * status bar made with the engine; all but the unclosed kinds are hidden 1.4 s after they are
 * shown. Each sound replaces the one before through a single audio player, which the engine holds
 * until that sound ends, fails or is replaced. Spinning is either a one-off double turn or a turn
 * every 0.8 s driven by a repeating timer, which the notification observed in engine() stops.
 */
#include "ui/framework/NSStatusShow.h"

#include <numbers>

#include "AVFoundation/AVAudioSession.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSThread.h"
#include "Foundation/NSTimer.h"
#include "Foundation/ProcessState.h"
#include "QuartzCore/CAAnimation.h"
#include "QuartzCore/CALayer.h"
#include "UIKit/UIView.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/UIBkImageView.h"
#include "ui/framework/CHStatusBar.h"

namespace {
constexpr double kTurn = 0.8;
constexpr double kMessageTime = 1.4;
}  // namespace

NSStatusShow::NSStatusShow() : statuL_(CHStatusBar::create()) {
  // The ambient category, made active here, lets the engine's sounds mix with other audio and
  // follow the silent switch.
  auto session = AVAudioSession::sharedInstance();
  session->setCategory(AVAudioSessionCategoryAmbient);
  session->setActive(true);
}

std::shared_ptr<NSStatusShow> NSStatusShow::engine() {
  // Made once per start of the process's state; a restart puts its bar away.
  static std::shared_ptr<NSStatusShow> shared;
  // Made once; later calls return the same engine until a restart resets it.
  if (shared) return shared;
  shared = [] {
    auto made = std::make_shared<NSStatusShow>();
    std::weak_ptr<NSStatusShow> weak = made;
    // The observer and its selector hold the engine weakly, so the registration keeps nothing
    // alive; the notification stops the repeating spin.
    addObserverWithSelector(weak,
                            Selector("mainTimer:", weak,
                                     [weak](const Value&) {
                                       if (auto s = weak.lock()) s->mainTimer();
                                     }),
                            kMainTimerAnimal);
    return made;
  }();
  // On restart the status bar is hidden before the engine is let go, so no message is left on
  // screen.
  static ProcessState::Forgetter putAway([] {
    if (shared) shared->removeView();
    shared.reset();
  });
  putAway.arm();
  return shared;
}

// ---- messages

void NSStatusShow::removeViewLater() {
  // Weak, so a removal that comes after the engine is gone does nothing.
  std::weak_ptr<NSStatusShow> weak = weakSelf<NSStatusShow>();
  performAfterDelay(
      [weak] {
        if (auto s = weak.lock()) s->removeView();
      },
      kMessageTime);
}

void NSStatusShow::showMsg(const std::string& text) {
  statuL_->showWithStatusMessage(text);
  removeViewLater();
}

void NSStatusShow::showMsgOK(const std::string& text) {
  statuL_->showWithStatusOk(text);
  removeViewLater();
}

// Stays until removeView is called; nothing is scheduled.
void NSStatusShow::showMsgUnClose(const std::string& text) {
  statuL_->showWithStatusMessage(text);
}

void NSStatusShow::showMsgUnCloseTimer(const std::string& text) {
  statuL_->showWithStatusMessageTimer(text);
}

void NSStatusShow::removeView() {
  statuL_->hide();
}

// ---- sounds

void NSStatusShow::guanzhuSound() {
  play("guanzhu");
}

void NSStatusShow::delectSound() {
  play("shanchu");
}

void NSStatusShow::pindaoSound() {
  play("Tink");
}

void NSStatusShow::playSound() {
  play("SIMToolkitPositiveACK");
}

void NSStatusShow::playAudio(bool sent) {
  // Plays only while getCurSelect(9) is true; the other sounds play regardless.
  if (!UIBkImageView::getCurSelect(9)) return;
  play(sent ? "SentMessage" : "shake");
}

void NSStatusShow::dropPlayer() {
  if (!myPlayer_) return;
  // The player is moved out and its delegate cleared before stop, so the finish callbacks never
  // take it for the current player.
  auto player = std::move(myPlayer_);
  player->setDelegate({});
  player->stop();
}

void NSStatusShow::play(const std::string& resource) {
  // Any sound still playing is stopped first: one sound at a time.
  dropPlayer();
  std::string path = NSBundle::mainBundle()->pathForResource(resource, "caf");
  // A name with no .caf file in the bundle plays nothing and leaves no player.
  if (path.empty()) return;
  myPlayer_ = AVAudioPlayer::playerWithContentsOfFile(path);
  if (!myPlayer_) return;
  myPlayer_->setDelegate(std::static_pointer_cast<AVAudioPlayerDelegate>(self<NSStatusShow>()));
  myPlayer_->prepareToPlay();
  myPlayer_->play();
}

void NSStatusShow::audioPlayerDidFinishPlaying(AVAudioPlayer& player, bool) {
  // Only the current player is dropped; a callback from a player already replaced leaves the new
  // sound playing.
  if (myPlayer_.get() == &player) dropPlayer();
}

void NSStatusShow::audioPlayerDecodeErrorDidOccur(AVAudioPlayer& player, const std::string&) {
  if (myPlayer_.get() == &player) dropPlayer();
}

// ---- spins

namespace {
void addTurn(UIView& view, double angle) {
  // Rotates to an absolute angle over 0.8 s; the fixed key makes each new turn replace the one
  // before on the same layer.
  auto spin = CABasicAnimation::animationWithKeyPath("transform.rotation");
  spin->setToValue(angle);
  spin->setDuration(kTurn);
  view.layer()->addAnimation(spin, "spinAnimation");
}
}  // namespace

void NSStatusShow::startViewRotAnimation(const std::shared_ptr<UIView>& view, bool left) {
  if (!view) return;
  // ±4π is two full turns in 0.8 s, counter-clockwise when left is set.
  addTurn(*view, (left ? -4 : 4) * std::numbers::pi);
}

void NSStatusShow::setViewRotAnimation(const std::shared_ptr<UIView>& view) {
  // A second call replaces the first timer, so only the newest view keeps turning.
  if (timer_) timer_->invalidate();
  timer_.reset();
  std::weak_ptr<UIView> weakView = view;
  std::weak_ptr<NSStatusShow> weak = weakSelf<NSStatusShow>();
  // Every 0.8 s, one turn's length, a new full turn is added, giving a steady spin; the first turn
  // starts at once below.
  timer_ = NSTimer::scheduledTimerWithTimeInterval(
      kTurn, true, [weak, weakView](const std::shared_ptr<NSTimer>&) {
        if (auto s = weak.lock()) s->startAnimal(weakView);
      });
  startAnimal(weakView);
}

void NSStatusShow::startAnimal(const std::weak_ptr<UIView>& weakView) {
  // Does nothing once mainTimer has cleared the timer, or once the view has gone.
  if (!timer_) return;
  if (auto view = weakView.lock()) addTurn(*view, 2 * std::numbers::pi);
}

void NSStatusShow::mainTimer() {
  if (timer_) timer_->invalidate();
  timer_.reset();
}
