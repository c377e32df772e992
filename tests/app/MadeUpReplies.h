// Replies of the content server made up to any size, and what they leave on disk, for the
// app's tests and benchmarks of large replies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace apptest {

// One status of a channel page as the content server sends it, with its author and the status
// it reposts.
inline std::string madeUpStatus(int64_t id) {
  auto user = [](int64_t uid) {
    return "{\"id\":" + std::to_string(uid) +
           ",\"name\":\"暖阳母婴连锁\",\"screen_name\":\"暖阳母婴连锁\",\"provice\":\"31\","
           "\"city\":\"1\",\"location\":\"上海\",\"description\":"
           "\"连锁母婴门店，分享门店运营经验。\","
           "\"profile_image_url\":\"http://img.example/avatar/" +
           std::to_string(uid) +
           ".png\",\"gender\":\"f\",\"followers_count\":1200,\"friends_count\":300,"
           "\"statuses_count\":800,\"favourites_count\":12,\"following\":false,"
           "\"verified\":true}";
  };
  auto status = [&](int64_t sid, const std::string& repost) {
    return "{\"id\":" + std::to_string(sid) + ",\"eid\":" + std::to_string(sid) +
           ",\"created_at\":\"Sat Jun 01 08:00:00 +0800 2013\",\"text\":\"禾苗乳业内蒙古新工厂今"
           "天正式投产！从牧场到工厂全程可追溯，为中国宝宝做一罐好奶粉。\",\"source\":\"<a href="
           "\\\"http://www.example.com\\\">禾苗乳业官网</a>\",\"favorited\":false,"
           "\"truncated\":false,\"thumbnail_pic\":\"http://img.example/pic/thumbnail/"
           "o_hemiao_factory.jpg\",\"bmiddle_pic\":\"http://img.example/pic/bmiddle/"
           "o_hemiao_factory.jpg\",\"original_pic\":\"http://img.example/pic/large/"
           "o_hemiao_factory.jpg\",\"comments_count\":12,\"reposts_count\":3,"
           "\"likes_count\":210,\"user\":" +
           user(2010000000 + sid % 7) + repost + "}";
  };
  return status(id, ",\"retweeted_status\":" + status(id + 1000000000, ""));
}

// A page of a channel holding `bytes` of such statuses, or a little more.
inline std::string channelPageOf(size_t bytes) {
  std::string reply = "{\"statuses\":[";
  for (int64_t id = 100000000; reply.size() < bytes; --id) {
    if (reply.back() != '[') reply += ",";
    reply += madeUpStatus(id);
  }
  return reply + "],\"previous_cursor\":0,\"next_cursor\":0,\"total_number\":0}";
}

// What the files under the folder hold, in bytes.
inline uintmax_t bytesUnder(const std::string& folder) {
  std::error_code ec;
  uintmax_t bytes = 0;
  for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code sizeError;
    if (it->is_regular_file(sizeError)) bytes += it->file_size(sizeError);
  }
  return bytes;
}

}  // namespace apptest
