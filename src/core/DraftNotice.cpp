#include "core/DraftNotice.h"

#include <utility>

#include "Foundation/NSBundle.h"
#include "core/FeedbackPresenter.h"
#include "core/PendingWrites.h"
#include "core/StorageFailure.h"

void tellDraftNotSaved(const NSErrorPtr& error) {
  // A failure: shown long enough to be read (kFailureShownSeconds), not a passing prompt.
  tellFailure(NSLocalizedString(storageFailureOf(error) == StorageFailure::OutOfSpace
                                    ? "DraftNotSavedStorageFull"
                                    : "DraftNotSavedStorageLocked"));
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
