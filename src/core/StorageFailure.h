// What a write that this device's storage refused means for the reader: the storage is full
// (or the file may grow no further), or it cannot be written at all (read-only, no permission).
// The app's prompts name one or the other, never a bare "failed".  Any thread.
#pragma once

#include "Foundation/NSError.h"

enum class StorageFailure {
  OutOfSpace,
  NotWritable,
};

// The kind of a failed write's error, looked for along its underlying errors (the platform's
// file errors and the POSIX codes under them); a write that failed for another reason counts
// as storage that cannot be written.
StorageFailure storageFailureOf(const NSErrorPtr& error);
