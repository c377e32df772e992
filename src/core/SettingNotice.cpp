/*
 * Tells the reader a setting was not saved: the storage-full prompt when the error names no space,
 * otherwise the locked one.
 */
#include "core/SettingNotice.h"

#include "Foundation/NSBundle.h"
#include "core/FeedbackPresenter.h"
#include "core/StorageFailure.h"

void tellSettingNotSaved(const NSErrorPtr& error) {
  tellFailure(NSLocalizedString(storageFailureOf(error) == StorageFailure::OutOfSpace
                                    ? "SettingNotSavedStorageFull"
                                    : "SettingNotSavedStorageLocked"));
}
