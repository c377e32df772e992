#include "core/StorageFailure.h"

#include <cerrno>

#include "Foundation/NSFileManager.h"

namespace {

// The kind an error names by itself, when it names one.
bool namedKind(const NSError& error, StorageFailure* kind) {
  if (error.domain() == NSCocoaErrorDomain) {
    if (error.code() == NSFileWriteOutOfSpaceError) *kind = StorageFailure::OutOfSpace;
    else if (error.code() == NSFileWriteNoPermissionError) *kind = StorageFailure::NotWritable;
    else return false;
    return true;
  }
  if (error.domain() == NSPOSIXErrorDomain) {
    switch (error.code()) {
      case ENOSPC:
      case EDQUOT:
      case EFBIG:
        *kind = StorageFailure::OutOfSpace;
        return true;
      case EACCES:
      case EPERM:
      case EROFS:
        *kind = StorageFailure::NotWritable;
        return true;
      default:
        return false;
    }
  }
  return false;
}

}  // namespace

StorageFailure storageFailureOf(const NSErrorPtr& error) {
  // Underlying errors nest a few deep at most; a cycle must not hold the caller.
  int depth = 0;
  for (NSErrorPtr e = error; e && depth < 8; e = e->underlyingError(), ++depth) {
    StorageFailure kind;
    if (namedKind(*e, &kind)) return kind;
  }
  return StorageFailure::NotWritable;
}
