/*
 * Keeps a server's folder to one server by holding an exclusive, non-blocking flock on a file in
 * it, with the descriptor open for the HomeLock's life. The constructor opens the file without
 * following links, checks it is a plain file, then takes the lock; a folder held elsewhere and any
 * other failure each throw, the latter explained by whyNotHeld.
 */
#include "HomeLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace zept::server {

namespace {

// Why `file` cannot be held, for the message: what stands there, else the system's reason.
std::string whyNotHeld(const std::filesystem::path& file, int error) {
  // lstat, not stat, so a symbolic link is named as one rather than as what it points to; when
  // lstat fails, the saved error is reported.
  struct stat st {};
  if (::lstat(file.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
    if (S_ISDIR(st.st_mode)) return "it is a folder";
    if (!S_ISREG(st.st_mode)) return "it is not a plain file";
  }
  return std::strerror(error);
}

}  // namespace

HomeLock::HomeLock(const std::filesystem::path& folder, std::string_view name) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::filesystem::path file = folder / name;
  // Never through a link: the hold must be on this folder's own file.
  fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  // Saved at once: the fstat and close below may overwrite errno.
  int error = errno;
  if (fd_ >= 0) {
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
      error = EINVAL;
      ::close(fd_);
      fd_ = -1;
    }
  }
  // With LOCK_NB a hold taken elsewhere fails at once (EWOULDBLOCK) instead of waiting; an
  // interrupted call is retried.
  while (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    error = errno;
    ::close(fd_);
    fd_ = -1;
    if (error == EWOULDBLOCK)
      throw std::runtime_error("the folder " + folder.string() +
                               " is in use by another server (it holds " + file.string() +
                               "); stop that one first or name another folder");
  }
  if (fd_ < 0)
    throw std::runtime_error("cannot hold " + file.string() + " (" + whyNotHeld(file, error) +
                             "), which keeps a second server out of " + folder.string() +
                             ": the folder is refused; make " + file.string() +
                             " a plain file the server may write, or name another folder");
}

HomeLock::~HomeLock() {
  // Closing the descriptor lets the flock go.
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace zept::server
