#include "core/DraftNotice.h"

#include <utility>

#include "Foundation/NSBundle.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSRunLoop.h"
#include "Foundation/NSTimer.h"
#include "UIKit/UIApplication.h"
#include "core/FeedbackPresenter.h"
#include "core/PendingWrites.h"
#include "core/StorageFailure.h"

void tellDraftNotSaved(const NSErrorPtr& error) {
  // A failure: shown long enough to be read (kFailureShownSeconds), not a passing prompt.
  tellFailure(NSLocalizedString(storageFailureOf(error) == StorageFailure::OutOfSpace
                                    ? "DraftNotSavedStorageFull"
                                    : "DraftNotSavedStorageLocked"));
}

void tellIfDraftUnkept(bool (*write)(NSErrorPtr*)) {
  NSErrorPtr error;
  if (!write(&error)) tellDraftNotSaved(error);
}

bool DraftNotice::told() const {
  return toldOf_ == PendingWrites::refusalRun();
}

void DraftNotice::markTold() {
  toldOf_ = PendingWrites::refusalRun();
}

void DraftNotice::keepWith(Keep keep, std::function<bool()> open) {
  keep_ = std::move(keep);
  open_ = std::move(open);
  auto center = NSNotificationCenter::defaultCenter();
  for (const auto& observation : std::exchange(leaving_, {})) center->removeObserver(observation);
  for (std::string_view name :
       {UIApplicationDidEnterBackgroundNotification, UIApplicationWillTerminateNotification})
    leaving_.push_back(center->addObserverForName(name, Value(), [this](const auto&) {
      if (open_ && open_()) {
        cancelPause();
        keepQuietly(false);
      }
      PendingWrites::writeNow();
    }));
}

bool DraftNotice::keepQuietly(bool sending) {
  return !keep_ || keep_(sending, nullptr);
}

bool DraftNotice::keepNow(NSErrorPtr* refused) {
  cancelPause();
  if (keep_ && !keep_(false, refused)) return false;
  toldOf_.reset();
  return true;
}

void DraftNotice::changed() {
  owner_.typed();
  // A deadline from the first unkept change, not a wait begun anew at each key: steady typing
  // is kept every second too.
  if (pause_) return;
  pause_ =
      NSTimer::timerWithTimeInterval(kTypingPause, false, [this](const std::shared_ptr<NSTimer>&) {
        pause_.reset();
        if (open_ && open_()) keepQuietly(false);
      });
  NSRunLoop::mainRunLoop()->addTimer(pause_, NSRunLoopCommonModes);
}

void DraftNotice::showsDraftOf(std::function<std::string()> slot, std::function<void()> show) {
  owner_.open(
      std::move(slot),
      [this] {
        // Only what was changed since the last keep: the stores hold the rest already (and a
        // draft taken for sent meanwhile is not written back).
        if (!pause_ || !open_ || !open_()) return;
        cancelPause();
        keepQuietly(false);
      },
      std::move(show), [this] { return open_ && open_(); });
}

void DraftNotice::cancelPause() {
  if (auto timer = std::exchange(pause_, nullptr)) timer->invalidate();
}

bool DraftNotice::leave() {
  NSErrorPtr error;
  // (told is read after the keep: a refusal that begins a run of its own is not told yet)
  if (keepNow(&error) || told()) return true;
  tellDraftNotSaved(error);
  markTold();
  return false;
}

void DraftNotice::keep() {
  NSErrorPtr error;
  if (keepNow(&error) || told()) return;
  tellDraftNotSaved(error);
  markTold();
}

bool DraftNotice::keepAndSend(const std::function<bool()>& send) {
  owner_.asked();
  cancelPause();
  const bool kept = keepQuietly(true);
  const bool sent = send();
  if (sent && !kept) markTold();
  return sent;
}

DraftNotice::~DraftNotice() {
  cancelPause();
  if (leaving_.empty()) return;
  auto center = NSNotificationCenter::defaultCenter();
  for (const auto& observation : leaving_) center->removeObserver(observation);
}
