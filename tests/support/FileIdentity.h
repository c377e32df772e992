// Whether a file was written again: an atomic write replaces the file by a new one (a new inode),
// so a file that keeps its identity was not rewritten.
#pragma once

#include <sys/stat.h>

#include <string>

namespace testsupport {

// The file's inode number; 0 when there is no file.
inline ino_t fileIdentity(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace testsupport
