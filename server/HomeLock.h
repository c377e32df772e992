// A folder a server keeps its state in, held for the server's life.  A second server over the
// same folder would rewrite the state from its own memory and lose what the first kept, so it
// is refused at its start.  The hold is an advisory lock (flock) on a file in the folder, which
// the system lets go when the process ends, however it ends (`kill -9` too): a server that died
// never keeps the next one out.  The services that own a folder's files take it before they
// read or write any of them (ContentService its home's "writes.lock", PlatformService its
// folder's "state.lock").
//
// Thread rule: made and let go on one thread; nothing else.
#pragma once

#include <filesystem>
#include <string_view>

namespace zept::server {

class HomeLock {
 public:
  // Holds `folder/name`, making the folder and the file when missing.  Throws
  // std::runtime_error naming the folder when another server holds it, and naming the file and
  // why when it cannot be held at all (a folder or a symbolic link of that name, a disk without
  // room or inodes for it, a folder the server may not write): a folder whose hold cannot be
  // taken is refused, as nothing would keep a second server out of it.
  HomeLock(const std::filesystem::path& folder, std::string_view name);
  ~HomeLock();
  HomeLock(const HomeLock&) = delete;
  HomeLock& operator=(const HomeLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace zept::server
