#include "core/DraftNotice.h"

#include "Foundation/NSBundle.h"
#include "core/FeedbackPresenter.h"
#include "core/StorageFailure.h"

void tellDraftNotSaved(const NSErrorPtr& error) {
  // A failure: shown long enough to be read (kFailureShownSeconds), not a passing prompt.
  tellFailure(NSLocalizedString(storageFailureOf(error) == StorageFailure::OutOfSpace
                                    ? "DraftNotSavedStorageFull"
                                    : "DraftNotSavedStorageLocked"));
}

bool DraftNotice::saved(bool written, const NSErrorPtr& error) {
  if (written) {
    told_ = false;
    return true;
  }
  if (!told_) tellDraftNotSaved(error);
  return false;
}

bool DraftNotice::mayLeave(bool saved) {
  if (saved || told_) return true;
  told_ = true;
  return false;
}
