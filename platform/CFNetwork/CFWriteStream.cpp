/*
 * Writes a file through a POSIX descriptor: open creates the file, emptied or appended to; write
 * loops until each byte is taken; close releases the descriptor. Any failure records its POSIX
 * error through fail and leaves the error state, which later calls keep.
 */
#include "CFNetwork/CFWriteStream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "CFNetwork/CFNetworkErrors.h"

std::shared_ptr<CFWriteStream> CFWriteStream::createWithFile(std::string path, bool append) {
  return std::make_shared<CFWriteStream>(std::move(path), append);
}

CFWriteStream::~CFWriteStream() {
  if (fd_ >= 0) ::close(fd_);
}

void CFWriteStream::fail(int err) {
  status_ = CFStreamStatus::Error;
  error_ = NSError::withDescription(kCFErrorDomainPOSIX, err, std::strerror(err));
}

bool CFWriteStream::open() {
  // A stream opens once: after a close or an error, open returns false without touching the file.
  if (status_ != CFStreamStatus::NotOpen) return false;
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append_ ? O_APPEND : O_TRUNC);
  fd_ = ::open(path_.c_str(), flags, 0666);
  if (fd_ < 0) {
    fail(errno);
    return false;
  }
  status_ = CFStreamStatus::Open;
  return true;
}

long CFWriteStream::write(const uint8_t* bytes, size_t length) {
  if (status_ != CFStreamStatus::Open || fd_ < 0) {
    // Writing before open or after close reports EBADF; an earlier error is kept as it was.
    if (status_ != CFStreamStatus::Error) fail(EBADF);
    return -1;
  }
  size_t written = 0;
  while (written < length) {
    ssize_t n = ::write(fd_, bytes + written, length - written);
    // An interrupted call took nothing, so it is simply tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A disk that takes part of a write answers the rest with the reason.
      fail(n < 0 ? errno : EIO);
      return -1;
    }
    written += size_t(n);
  }
  return long(written);
}

void CFWriteStream::close() {
  if (fd_ >= 0) {
    if (::close(fd_) != 0 && status_ == CFStreamStatus::Open) fail(errno);
    fd_ = -1;
  }
  if (status_ != CFStreamStatus::Error) status_ = CFStreamStatus::Closed;
}
