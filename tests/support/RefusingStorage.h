// The app's home on storage that takes no more writes, for as long as the returned object lives:
// a full disk (every file of the process may grow by no byte: the file-size limit, whose writes
// fail as a full disk's do) or a home that cannot be written (its Library, Documents and tmp
// folders read-only).  Null when this machine cannot make it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Foundation/NSPathUtilities.h"
#include "support/FileSizeLimit.h"
#include "support/ReadOnlyFolder.h"

namespace testsupport {

inline std::shared_ptr<void> fullDisk() {
  auto full = std::make_shared<FileSizeLimit>(0);
  return full->applied() ? full : nullptr;
}

inline std::shared_ptr<void> readOnlyHome() {
  auto folders = std::make_shared<std::vector<std::unique_ptr<ReadOnlyFolder>>>();
  for (const std::string& folder :
       {NSLibraryDirectory(), NSDocumentDirectory(), std::string(NSTemporaryDirectory())}) {
    folders->push_back(std::make_unique<ReadOnlyFolder>(folder));
    if (!folders->back()->applied()) return nullptr;
  }
  return folders;
}

}  // namespace testsupport
