// A folder a server keeps its state in, held for the server's life.  A second server over the
// same folder would rewrite the state from its own memory and lose what the first kept, so it
// is refused at its start.  The hold is an advisory lock (flock) on a file in the folder, which
// the system lets go when the process ends, however it ends (`kill -9` too): a server that died
// never keeps the next one out.
//
// Thread rule: made and let go on one thread; nothing else.
#pragma once

#include <filesystem>
#include <string_view>

namespace zept::server {

class HomeLock {
 public:
  // Holds `folder/name`, making the folder when missing.  Throws std::runtime_error naming the
  // folder when another server holds it.  Where the file cannot be made (a read-only folder, a
  // full disk) the folder is used without a hold, which stderr says.
  HomeLock(const std::filesystem::path& folder, std::string_view name);
  ~HomeLock();
  HomeLock(const HomeLock&) = delete;
  HomeLock& operator=(const HomeLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace zept::server
