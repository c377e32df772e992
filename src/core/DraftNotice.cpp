#include "core/DraftNotice.h"

#include <utility>

#include "Foundation/NSBundle.h"
#include "Foundation/NSNotificationCenter.h"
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

bool DraftNotice::saved(bool written, const NSErrorPtr& error) {
  if (written) {
    toldOf_.reset();
    return true;
  }
  if (!quiet_ && !told()) tellDraftNotSaved(error);
  return false;
}

bool DraftNotice::mayLeave(bool saved) {
  if (saved || told()) return true;
  heard();
  return false;
}

void DraftNotice::heard() {
  toldOf_ = PendingWrites::refusalRun();
}

bool DraftNotice::unsaid(const std::function<bool()>& save) {
  const bool before = std::exchange(quiet_, true);
  const bool written = save();
  quiet_ = before;
  return written;
}

void DraftNotice::keepAsTheAppLeaves(std::function<void()> keep) {
  auto center = NSNotificationCenter::defaultCenter();
  for (const auto& observation : std::exchange(leaving_, {})) center->removeObserver(observation);
  for (std::string_view name :
       {UIApplicationDidEnterBackgroundNotification, UIApplicationWillTerminateNotification})
    leaving_.push_back(center->addObserverForName(name, Value(), [this, keep](const auto&) {
      unsaid([&] {
        keep();
        return true;
      });
      PendingWrites::writeNow();
    }));
}

DraftNotice::~DraftNotice() {
  if (leaving_.empty()) return;
  auto center = NSNotificationCenter::defaultCenter();
  for (const auto& observation : leaving_) center->removeObserver(observation);
}
