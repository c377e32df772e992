#include "HomeLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace zept::server {

HomeLock::HomeLock(const std::filesystem::path& folder, std::string_view name) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::filesystem::path file = folder / name;
  fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) {
    std::fprintf(stderr,
                 "zept-server: cannot hold %s (%s): another server over the folder is not kept "
                 "out\n",
                 file.c_str(), std::strerror(errno));
    return;
  }
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const int error = errno;
    ::close(fd_);
    fd_ = -1;
    if (error == EWOULDBLOCK)
      throw std::runtime_error("the folder " + folder.string() +
                               " is in use by another server (it holds " + file.string() +
                               "); stop that one first or name another folder");
    std::fprintf(stderr,
                 "zept-server: cannot hold %s (%s): another server over the folder is not kept "
                 "out\n",
                 file.c_str(), std::strerror(error));
    return;
  }
}

HomeLock::~HomeLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace zept::server
