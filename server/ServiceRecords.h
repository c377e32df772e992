// What the content server tells its callers about writes it received: uploaded logs, accepted
// posts, and the accounts of the platform beside it.  Plain records, apart from the service, so
// that a caller of the server does not read the service and the demo data's JSON library.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "server/ServerRequest.h"

namespace zept::server {

// A feedback report or usage-log upload as the log host received it.
struct LogUpload {
  std::string path;  // "/feedback.aspx", "/upLoad.aspx" or "/post.aspx" as requested
  // Every parameter, query first; the enciphered ones ("body", "Id", "Actionlogs") deciphered.
  Pairs fields;
  // The uploaded log file ("/upLoad.aspx"), deciphered.
  std::string file;

  std::string field(std::string_view name) const;
};

// A status the post host accepted, text or picture.
struct PostedStatus {
  std::string key;  // the client's key
  std::string uid;  // the platform account it was posted for
  std::string content;
  // The file the uploaded picture ("/Operates/StatusesUpload.aspx") is kept in; empty for a
  // text post.  Its bytes are read only when asked for.
  std::filesystem::path pictureFile;
  int64_t id = 0;  // the id the post host gave it
  // For a repost, the platform id of the status it shows: the first of a chain of reposts; 0 for
  // a post of its own, and for a repost of a repost whose first status was deleted before it
  // (it shows none).
  int64_t repostOf = 0;
  int64_t time = 0;  // when it was posted, in seconds since 1970 (the journal's time on a replay)
  // For a repost, the platform id of the status the reader reposted (a repost itself, or the
  // same as repostOf): it counts the repost too.
  int64_t repostParent = 0;

  // The picture's bytes; empty for a text post or when its file is gone.
  std::string pictureBytes() const;
};

// A platform account as the platform beside the content server names it, so that what its
// reader writes here carries the name the platform shows.
struct PlatformAccount {
  int64_t id = 0;
  std::string name;
  std::string screenName;
  std::string gender = "n";
  std::string location;
  std::string description;
  bool verified = false;
};

// How the content server has an account follow another on the platform beside it; false when
// the platform's disk refused to keep the follow.
using PlatformFollow = std::function<bool(int64_t follower, int64_t followed)>;

}  // namespace zept::server
