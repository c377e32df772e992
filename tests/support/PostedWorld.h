// A content server's home whose journal holds readers' posts and comments, written whole before
// a server replays it: the store the route-table test and its benchmark ask every route of, at
// one size and at ten times it.  The posts are one author's of the demo, on the status wall, in
// three areas; every tenth post has a comment of another author's, and as many comments again
// twice over go to the first post, which so has the most: more than a page of the most a page
// shows (200) however small the world.  The author also asks the demo's first seminar a
// question for every tenth post.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "server/DemoData.h"

namespace testsupport {

inline constexpr int64_t kWorldPoster = 2010000007;
inline constexpr int64_t kWorldCommenter = 2010000004;
inline constexpr int64_t kWorldSeminar = 1;  // the demo's first seminar

struct PostedWorld {
  int64_t firstPost = 0;  // the content server's id (eid) of the first post, the most commented
  int64_t lastPost = 0;
};

inline PostedWorld writePostedWorld(const std::filesystem::path& home, int posts) {
  using Json = nlohmann::json;
  std::filesystem::create_directories(home);
  auto line = [](int64_t time, const char* path, int64_t author, Json form) {
    Json query = Json::array({Json::array({"keys", "ZWORLD"}), Json::array({"std", "2.0"}),
                              Json::array({"u_id", std::to_string(author)}),
                              Json::array({"group_id", std::to_string(1 + time % 3)})});
    return Json{{"time", time},
                {"path", path},
                {"query", std::move(query)},
                {"bound", std::to_string(author)},
                {"form", std::move(form)},
                {"files", Json::array()}}
        .dump();
  };
  // The posts take the ids after the demo's own, in the order they are replayed.
  PostedWorld world;
  world.firstPost =
      zept::server::DemoData(zept::server::DemoData::defaultDataDir()).nextIds().status;
  world.lastPost = world.firstPost + posts - 1;
  std::ofstream journal(home / "writes.jsonl");
  int64_t time = 1600000000;
  for (int i = 0; i < posts; ++i) {
    Json form = Json::array({Json::array({"content", "墙上第" + std::to_string(i) + "条"})});
    journal << line(time++, "/Operates/StatusesUpdate.aspx", kWorldPoster, std::move(form)) << "\n";
  }
  for (int i = 0; i < posts / 10; ++i) {
    for (int64_t on : {world.firstPost + int64_t(i) * 10, world.firstPost, world.firstPost}) {
      Json form = Json::array({Json::array({"blog_id", std::to_string(on)}),
                               Json::array({"content", "评论" + std::to_string(time)})});
      journal << line(time++, "/Operates/StatusesComment.aspx", kWorldCommenter, std::move(form))
              << "\n";
    }
  }
  // And a seminar question for every tenth post, all to the demo's first seminar.
  for (int i = 0; i < posts / 10; ++i) {
    Json form = Json::array({Json::array({"event_id", std::to_string(kWorldSeminar)}),
                             Json::array({"type", "1"}),
                             Json::array({"content", "问题" + std::to_string(i)})});
    journal << line(time++, "/Dialog/DialogPost.aspx", kWorldPoster, std::move(form)) << "\n";
  }
  return world;
}

}  // namespace testsupport
