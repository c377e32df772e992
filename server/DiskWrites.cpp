#include "server/DiskWrites.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <system_error>

namespace zept::server {

namespace {

std::atomic<DiskWaitHook> diskWaitHook{nullptr};

}  // namespace

void setDiskWaitHook(DiskWaitHook hook) {
  diskWaitHook = hook;
}

bool syncDescriptor(int fd, bool dataOnly) {
  if (DiskWaitHook hook = diskWaitHook.load()) hook(fd);
  return (dataOnly ? ::fdatasync(fd) : ::fsync(fd)) == 0;
}

bool appendWholly(int fd, std::string_view bytes, bool& torn) {
  struct stat before {};
  if (fd < 0 || ::fstat(fd, &before) != 0) return false;
  std::string afterTorn;
  if (torn) {
    afterTorn.reserve(bytes.size() + 1);
    afterTorn.append("\n").append(bytes);
    bytes = afterTorn;
  }
  bool whole = true;
  for (size_t at = 0; whole && at < bytes.size();) {
    ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR) continue;
    whole = n > 0;
    if (whole) at += size_t(n);
  }
  // A write the disk took into its cache may still fail on its way to the disk itself.
  if (whole && syncDescriptor(fd, /*dataOnly=*/true)) {
    torn = false;
    return true;
  }
  if (::ftruncate(fd, before.st_size) != 0) torn = true;
  return false;
}

bool syncFile(const std::filesystem::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool synced = syncDescriptor(fd, /*dataOnly=*/false);
  return ::close(fd) == 0 && synced;
}

void syncFolder(const std::filesystem::path& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  syncDescriptor(fd, /*dataOnly=*/false);
  ::close(fd);
}

std::filesystem::path setAsideDamaged(const std::filesystem::path& file, bool keepOriginal) {
  std::error_code ec;
  for (int n = 0; n < 10000; ++n) {
    std::filesystem::path aside = file;
    aside += n == 0 ? std::string(".damaged") : ".damaged." + std::to_string(n);
    // A move is a second name made only where there is none yet, then the first taken away: no
    // earlier copy is ever replaced.
    if (!keepOriginal) {
      if (::link(file.c_str(), aside.c_str()) == 0) {
        ::unlink(file.c_str());
        syncFolder(file.parent_path());
        return aside;
      }
      if (errno == EEXIST) continue;
    }
    // A copy of its own (the file itself may change later), or where the file system has no
    // second names; made only where there is no file.
    if (std::filesystem::copy_file(file, aside, std::filesystem::copy_options::none, ec)) {
      if (!keepOriginal) std::filesystem::remove(file, ec);
      syncFolder(file.parent_path());
      return aside;
    }
    if (!std::filesystem::exists(aside, ec)) return {};
  }
  return {};
}

}  // namespace zept::server
