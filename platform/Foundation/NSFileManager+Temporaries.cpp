/*
 * Sweeps a folder tree for temporaries left by atomic writes and deletes those last modified
 * before a cutoff. isAtomicWriteTemporary checks a name's ending, while
 * removeStaleAtomicWriteFiles walks the tree, stats each candidate and unlinks the old ones,
 * counting each removal that succeeds.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "Foundation/NSFileManager+Temporaries.h"

namespace {

// The name mkostemp gives a temporary beside "<name>".
bool isAtomicWriteTemporary(std::string_view name) {
  constexpr std::string_view kMark = ".tmp-";
  constexpr size_t kRandom = 6;
  // At least one byte must come before the mark: "x.tmp-aB3dE9" passes, while ".tmp-aB3dE9" alone
  // does not.
  if (name.size() <= kMark.size() + kRandom) return false;
  std::string_view random = name.substr(name.size() - kRandom);
  return name.substr(name.size() - kRandom - kMark.size(), kMark.size()) == kMark &&
         std::all_of(random.begin(), random.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
         });
}

}  // namespace

size_t removeStaleAtomicWriteFiles(const std::string& folder, double before) {
  namespace fs = std::filesystem;
  size_t removed = 0;
  std::error_code ec;
  // Folders that cannot be read are skipped; any other error ends the walk and returns the count
  // so far.
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code statError;
    if (!it->is_regular_file(statError) || !isAtomicWriteTemporary(it->path().filename().native()))
      continue;
    struct stat st;
    // A file gone since it was listed fails lstat and is skipped.
    if (::lstat(it->path().c_str(), &st) != 0) continue;
    double written = double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9;
    // Only files actually unlinked are counted.
    if (written < before && ::unlink(it->path().c_str()) == 0) ++removed;
  }
  return removed;
}
