/*
 * Performs file operations with POSIX calls and std::filesystem, reporting failures as
 * Cocoa-domain NSErrors. Each public call maps errno to a Cocoa code through readCode or writeCode
 * and passes it to fail, which fills the caller's error only when one was given. Reads go through
 * openForReading and size the result by the file's size. Writes either truncate in place or fill a
 * temporary beside the target and rename it over, so readers see the old or the new contents. A
 * move across file systems falls back to copy then remove.
 */
#include "Foundation/NSFileManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The description quotes the path in curly quotes and appends strerror's text, as in "Cannot read
// “/a/b”: No such file or directory" for ENOENT; the POSIX error goes in as the underlying error.
NSErrorPtr makeError(long cocoaCode, int posixCode, std::string_view path, std::string what) {
  auto info = makeDictionary({
      {std::string(NSLocalizedDescriptionKey),
       Value(what + " \u201c" + std::string(path) + "\u201d: " + std::strerror(posixCode))},
      {std::string(NSFilePathErrorKey), Value(std::string(path))},
  });
  info->setObject(Value(NSError::errorWithDomain(NSPOSIXErrorDomain, posixCode)),
                  NSUnderlyingErrorKey);
  return NSError::errorWithDomain(NSCocoaErrorDomain, cocoaCode, Value(info));
}

// The process's umask, read where reading it does not change it (umask() would set it, racing
// with files made meanwhile on other threads).
mode_t processUmask() {
  int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  // 022 is assumed when the status file cannot be opened or read.
  if (fd < 0) return 022;
  char buf[4096];
  ssize_t n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (n <= 0) return 022;
  buf[n] = '\0';
  const char* line = std::strstr(buf, "\nUmask:");
  // "\nUmask:" is seven bytes, so line + 7 points at the value, which is octal; strtoul skips the
  // tab before it.
  return line ? mode_t(std::strtoul(line + 7, nullptr, 8)) & 0777 : 022;
}

long readCode(int e) {
  // readCode and writeCode map the same errno into the read or write family; any errno not listed
  // becomes that family's unknown error.
  if (e == ENOENT || e == ENOTDIR) return NSFileReadNoSuchFileError;
  if (e == EACCES || e == EPERM) return NSFileReadNoPermissionError;
  return NSFileReadUnknownError;
}

long writeCode(int e) {
  if (e == ENOENT || e == ENOTDIR) return NSFileNoSuchFileError;
  if (e == EACCES || e == EPERM || e == EROFS) return NSFileWriteNoPermissionError;
  if (e == EEXIST) return NSFileWriteFileExistsError;
  // A file the volume (or the process's limit) lets grow no further is out of space too.
  if (e == ENOSPC || e == EDQUOT || e == EFBIG) return NSFileWriteOutOfSpaceError;
  return NSFileWriteUnknownError;
}

// Always returns false, so callers can return fail(...) directly.
bool fail(NSErrorPtr* error, long code, int posixCode, std::string_view path, std::string what) {
  if (error) *error = makeError(code, posixCode, path, std::move(what));
  return false;
}

bool existsNoFollow(const std::string& p) {
  struct stat st;
  // lstat, so a dangling symlink still counts as present and is itself moved, copied or removed.
  return ::lstat(p.c_str(), &st) == 0;
}

bool writeAll(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    // write may take fewer bytes than asked; the loop resumes after them, retries on EINTR, and on
    // failure leaves errno for the caller.
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= size_t(n);
  }
  return true;
}

}  // namespace

NSFileManager& NSFileManager::defaultManager() {
  // One process-wide instance, built on first use.
  static NSFileManager manager;
  return manager;
}

bool NSFileManager::fileExistsAtPath(std::string_view path, bool* isDirectory) const {
  struct stat st;
  // stat follows symlinks: a link to a folder reports a folder, and a dangling link reports
  // nothing.
  if (path.empty() || ::stat(std::string(path).c_str(), &st) != 0) {
    if (isDirectory) *isDirectory = false;
    return false;
  }
  if (isDirectory) *isDirectory = S_ISDIR(st.st_mode);
  return true;
}

bool NSFileManager::createDirectoryAtPath(std::string_view path, bool withIntermediateDirectories,
                                          NSErrorPtr* error) const {
  std::string p(path);
  if (p.empty()) return fail(error, NSFileNoSuchFileError, ENOENT, path, "Cannot create folder");
  if (withIntermediateDirectories) {
    std::error_code ec;
    fs::create_directories(p, ec);
    bool dir = false;
    // Success is judged by whether a folder stands at the path afterwards, not by ec; a plain file
    // in the way with no ec is reported as EEXIST.
    if (fileExistsAtPath(p, &dir) && dir) return true;
    return fail(error, writeCode(ec ? ec.value() : EEXIST), ec ? ec.value() : EEXIST, path,
                "Cannot create folder");
  }
  // mkdir reduces 0777 by the umask.
  if (::mkdir(p.c_str(), 0777) != 0) {
    int e = errno;
    return fail(error, writeCode(e), e, path, "Cannot create folder");
  }
  return true;
}

bool NSFileManager::createFileAtPath(std::string_view path, std::string_view contents,
                                     NSErrorPtr* error) const {
  // Always atomic, so an existing file is replaced rather than refused.
  return writeToFile(path, contents, true, error);
}

bool NSFileManager::removeItemAtPath(std::string_view path, NSErrorPtr* error) const {
  std::string p(path);
  if (p.empty() || !existsNoFollow(p))
    return fail(error, NSFileNoSuchFileError, ENOENT, path, "Cannot remove");
  std::error_code ec;
  // Removes a folder with everything in it; a symlink is removed, not its target.
  fs::remove_all(p, ec);
  if (ec) return fail(error, writeCode(ec.value()), ec.value(), path, "Cannot remove");
  return true;
}

bool NSFileManager::moveItemAtPath(std::string_view source, std::string_view destination,
                                   NSErrorPtr* error) const {
  std::string s(source), d(destination);
  if (s.empty() || !existsNoFollow(s))
    return fail(error, NSFileNoSuchFileError, ENOENT, source, "Cannot move");
  // An existing destination is refused, never replaced.
  if (d.empty() || existsNoFollow(d))
    return fail(error, NSFileWriteFileExistsError, EEXIST, destination, "Cannot move to");
  if (::rename(s.c_str(), d.c_str()) == 0) return true;
  int e = errno;
  if (e != EXDEV) return fail(error, writeCode(e), e, destination, "Cannot move to");
  // Another file system: copy, then remove the original.
  if (!copyItemAtPath(s, d, error)) return false;
  return removeItemAtPath(s, error);
}

bool NSFileManager::copyItemAtPath(std::string_view source, std::string_view destination,
                                   NSErrorPtr* error) const {
  std::string s(source), d(destination);
  if (s.empty() || !existsNoFollow(s))
    return fail(error, NSFileReadNoSuchFileError, ENOENT, source, "Cannot copy");
  if (d.empty() || existsNoFollow(d))
    return fail(error, NSFileWriteFileExistsError, EEXIST, destination, "Cannot copy to");
  std::error_code ec;
  // recursive takes a whole folder, and copy_symlinks copies links as links.
  fs::copy(s, d, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  if (ec) {
    std::error_code ignored;
    // The destination did not exist before, so whatever a failed copy left there is removed.
    fs::remove_all(d, ignored);
    return fail(error, writeCode(ec.value()), ec.value(), destination, "Cannot copy to");
  }
  return true;
}

std::optional<std::vector<std::string>> NSFileManager::contentsOfDirectoryAtPath(
    std::string_view path, NSErrorPtr* error) const {
  std::error_code ec;
  fs::directory_iterator it(std::string(path), ec);
  if (ec) {
    fail(error, readCode(ec.value()), ec.value(), path, "Cannot list folder");
    return std::nullopt;
  }
  std::vector<std::string> names;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    // An error while advancing ends the listing and fails the whole call.
    if (ec) break;
    names.push_back(it->path().filename().string());
  }
  if (ec) {
    fail(error, readCode(ec.value()), ec.value(), path, "Cannot list folder");
    return std::nullopt;
  }
  // Names come back in byte order; directory_iterator never yields "." or "..".
  std::sort(names.begin(), names.end());
  return names;
}

Value NSFileManager::attributesOfItemAtPath(std::string_view path, NSErrorPtr* error) const {
  struct stat st;
  // lstat: a symlink reports its own attributes, with the type SymbolicLink.
  if (path.empty() || ::lstat(std::string(path).c_str(), &st) != 0) {
    int e = path.empty() ? ENOENT : errno;
    fail(error, readCode(e), e, path, "Cannot read attributes of");
    return {};
  }
  std::string_view type = S_ISREG(st.st_mode)   ? NSFileTypeRegular
                          : S_ISDIR(st.st_mode) ? NSFileTypeDirectory
                          : S_ISLNK(st.st_mode) ? NSFileTypeSymbolicLink
                                                : NSFileTypeUnknown;
  double mtime = double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9;
  return Value::dictionaryOf({
      {std::string(NSFileSize), Value((unsigned long long)st.st_size)},
      {std::string(NSFileModificationDate), Value::date(mtime)},
      {std::string(NSFileType), Value(type)},
      {std::string(NSFilePosixPermissions), Value((unsigned long long)(st.st_mode & 07777))},
  });
}

bool NSFileManager::setAttributes(const Value& attributes, std::string_view path,
                                  NSErrorPtr* error) const {
  // Only the permissions and the modification date are applied, each only when present; the
  // permissions are set first, and a failure there skips the date.
  Value mode = attributes[NSFilePosixPermissions];
  if (!mode.isNil() &&
      (path.empty() || ::chmod(std::string(path).c_str(), mode_t(mode.intValue()) & 07777) != 0)) {
    int e = path.empty() ? ENOENT : errno;
    return fail(error, writeCode(e), e, path, "Cannot set attributes of");
  }
  Value date = attributes[NSFileModificationDate];
  if (date.isDate()) {
    double seconds = date.dateSeconds();
    // floor keeps tv_nsec in 0 to 999999999 even for a negative date: -1.25 becomes -2 seconds
    // plus 750000000 nanoseconds.
    double whole = std::floor(seconds);
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;  // the access date stays
    times[1].tv_sec = time_t(whole);
    times[1].tv_nsec = long((seconds - whole) * 1e9);
    if (path.empty() || ::utimensat(AT_FDCWD, std::string(path).c_str(), times, 0) != 0) {
      int e = path.empty() ? ENOENT : errno;
      return fail(error, writeCode(e), e, path, "Cannot set attributes of");
    }
  }
  return true;
}

std::optional<std::string> NSFileManager::contentsAtPath(std::string_view path) const {
  return dataWithContentsOfFile(path);
}

namespace {

// The file opened for a whole read, with its status; -1 (and the error set) when it cannot be
// read.
int openForReading(std::string_view path, struct stat& st, NSErrorPtr* error) {
  std::string p(path);
  // O_CLOEXEC keeps the descriptor out of programs started by exec.
  int fd = p.empty() ? -1 : ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    int e = p.empty() ? ENOENT : errno;
    fail(error, readCode(e), e, path, "Cannot read");
    return -1;
  }
  st = {};
  // Opening a folder read-only succeeds, so it is refused here with EISDIR; if fstat fails, st
  // stays zeroed and the read goes on without a size.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    fail(error, NSFileReadUnknownError, EISDIR, path, "Cannot read");
    return -1;
  }
  return fd;
}

}  // namespace

std::optional<std::string> dataWithContentsOfFile(std::string_view path, NSErrorPtr* error) {
  struct stat st;
  int fd = openForReading(path, st, error);
  if (fd < 0) return std::nullopt;
  // Read straight into the result, sized by the file's size where it has one: no copy from a
  // buffer on the way, and no memory given twice as the text grows.  What lies past that size
  // (a file of the kernel's, one growing while it is read) comes through a small buffer.
  std::string out;
  // A size of 0, from an empty file or one that reports none, starts empty and reads only through
  // more.
  if (st.st_size > 0) out.resize(size_t(st.st_size));
  size_t used = 0;
  char more[4096];
  for (;;) {
    // Reads into the string while inside the expected size and appends from more past it.
    const bool inside = used < out.size();
    ssize_t n =
        inside ? ::read(fd, out.data() + used, out.size() - used) : ::read(fd, more, sizeof more);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      fail(error, readCode(e), e, path, "Cannot read");
      return std::nullopt;
    }
    if (n == 0) break;
    if (!inside) out.append(more, size_t(n));
    used += size_t(n);
  }
  ::close(fd);
  // Trims to what was read: with st_size 10 and end of file after 6 bytes, used is 6 and the
  // string shrinks to 6.
  out.resize(used);
  return out;
}

std::optional<Value> textWithContentsOfFile(std::string_view path, NSErrorPtr* error) {
  struct stat st;
  int fd = openForReading(path, st, error);
  if (fd < 0) return std::nullopt;
  int readError = 0;
  bool grew = false;
  // The callback fills the given buffer until it is full or the file ends, retrying EINTR and
  // recording the first other error.
  ValueText text =
      ValueText::makeFilled(st.st_size > 0 ? size_t(st.st_size) : 0, [&](char* bytes, size_t size) {
        size_t used = 0;
        while (used < size) {
          ssize_t n = ::read(fd, bytes + used, size - used);
          if (n < 0 && errno == EINTR) continue;
          if (n < 0) readError = errno;
          if (n <= 0) break;
          used += size_t(n);
        }
        return used;
      });
  if (!readError) {
    // Bytes past the size the file had (a file of the kernel's, one growing while it is read).
    char probe;
    ssize_t n;
    // A one-byte read past the expected size tells whether the file holds more; EINTR retries it.
    while ((n = ::read(fd, &probe, 1)) < 0 && errno == EINTR) {
    }
    if (n < 0) readError = errno;
    grew = n > 0;
  }
  ::close(fd);
  if (readError) {
    fail(error, readCode(readError), readError, path, "Cannot read");
    return std::nullopt;
  }
  // A file that grew, or reported size 0 while holding bytes, is read again whole by
  // dataWithContentsOfFile, which takes any length; reopening the file also recovers the probed
  // byte.
  if (grew) {
    auto data = dataWithContentsOfFile(path, error);
    if (!data) return std::nullopt;
    return Value(*data);
  }
  return Value::fromText(std::move(text));
}

bool writeToFile(std::string_view path, std::string_view bytes, bool atomically, NSErrorPtr* error,
                 bool flush) {
  std::string p(path);
  if (p.empty()) return fail(error, NSFileNoSuchFileError, ENOENT, path, "Cannot write");
  if (!atomically) {
    // Truncates the target in place, so a reader during the write can see partial contents; the
    // umask reduces 0666.
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
      int e = errno;
      return fail(error, writeCode(e), e, path, "Cannot write");
    }
    bool ok = writeAll(fd, bytes);
    // errno is saved before close can overwrite it; a close failure counts only when the writes
    // succeeded, so the first error is the one reported.
    int e = errno;
    if (::close(fd) != 0 && ok) {
      ok = false;
      e = errno;
    }
    return ok ? true : fail(error, writeCode(e), e, path, "Cannot write");
  }
  // The target keeps its permissions; a new file gets what the umask lets a new file have.
  mode_t mode = 0666 & ~processUmask();
  struct stat st;
  // stat follows a symlink, so an existing link's target supplies the mode, while rename then
  // replaces the link itself.
  if (::stat(p.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode))
      return fail(error, NSFileWriteUnknownError, EISDIR, path, "Cannot write");
    mode = st.st_mode & 07777;
  }
  // The temporary sits beside the target so rename stays on one file system; mkostemp replaces the
  // six Xs and creates the file with mode 0600, hence the fchmod.
  std::string tmpl = p + ".tmp-XXXXXX";
  int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) {
    int e = errno;
    return fail(error, writeCode(e), e, path, "Cannot write");
  }
  // With flush, fsync puts the bytes on disk before the rename makes them visible.
  bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, bytes) && (!flush || ::fsync(fd) == 0);
  int e = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    e = errno;
  }
  // rename swaps the target in one step, so a reader sees either the old file or the new one.
  if (ok && ::rename(tmpl.c_str(), p.c_str()) != 0) {
    ok = false;
    e = errno;
  }
  // Any failure unlinks the temporary; one left by a killed process is what
  // removeStaleAtomicWriteFiles sweeps up.
  if (!ok) {
    ::unlink(tmpl.c_str());
    return fail(error, writeCode(e), e, path, "Cannot write");
  }
  return true;
}
