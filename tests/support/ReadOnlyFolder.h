// A folder tree this process cannot write in, for as long as the object lives: every folder and
// file of it taken to reading (and searching) only, as a read-only disk or a home of another
// owner is.  A process whom the modes do not hold off (root) is held off by the file system's
// immutable flag instead, where the file system has one.  applied() is false when neither
// holds: the test has nothing to show then.  Everything is put back as it was at the end.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(const std::string& root) : root_(root) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(root_, ec)) return;
    entries_.push_back({root_, modeOf(root_), true});
    for (auto it = fs::recursive_directory_iterator(root_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_symlink() || !(it->is_directory() || it->is_regular_file())) continue;
      entries_.push_back({it->path().string(), modeOf(it->path().string()), it->is_directory()});
    }
    for (const auto& e : entries_) ::chmod(e.path.c_str(), e.folder ? 0555 : 0444);
    if (!canWrite()) {
      applied_ = true;
      return;
    }
    for (auto& e : entries_) e.immutable = setImmutable(e.path, e.folder, true);
    applied_ = !canWrite();
  }
  ~ReadOnlyFolder() {
    // The flag first: a file that keeps it keeps its mode too.
    for (const auto& e : entries_)
      if (e.immutable) setImmutable(e.path, e.folder, false);
    for (const auto& e : entries_) ::chmod(e.path.c_str(), e.mode);
  }
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
  bool applied() const { return applied_; }

 private:
  struct Entry {
    std::string path;
    mode_t mode;
    bool folder;
    bool immutable = false;
  };

  static mode_t modeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0700;
  }
  static bool setImmutable(const std::string& path, bool folder, bool on) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (folder ? O_DIRECTORY : 0));
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
  }
  // Whether a new file can still be made in the top folder.
  bool canWrite() const {
    const std::string probe = root_ + "/.write-probe";
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
  }

  std::string root_;
  std::vector<Entry> entries_;
  bool applied_ = false;
};

}  // namespace testsupport
