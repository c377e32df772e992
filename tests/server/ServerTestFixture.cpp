/*
 * Helpers for tests against an in-process ContentServer, and the ServerTest fixture. SetUp starts
 * the server and points an httplib client at its loopback port. get and post build their target
 * with query. getJSON and postJSON also check for status 200 and parse the body, and
 * registerClient goes through postJSON.
 */
#include "ServerTestFixture.h"

#include <cstdio>

#include "server/PictureFactory.h"

namespace zept::server::testing {

std::string query(Params params) {
  std::string out;
  for (auto& [k, v] : params) {
    if (!out.empty()) out += '&';
    out += k + '=';
    for (unsigned char c : v) {
      // Unreserved characters pass through. Every other byte, each UTF-8 byte included, becomes
      // %XX in upper-case hex: a space becomes %20. buf fits three characters and the terminator.
      if (std::isalnum(c) || c == '-' || c == '.' || c == '_') {
        out += char(c);
      } else {
        char buf[4];
        std::snprintf(buf, sizeof buf, "%%%02X", c);
        out += buf;
      }
    }
  }
  return out;
}

size_t filesIn(const std::filesystem::path& folder) {
  std::error_code ec;
  size_t n = 0;
  // If the folder cannot be opened, ec is set and the loop runs no times, giving 0.
  for (auto it = std::filesystem::directory_iterator(folder, ec);
       !ec && it != std::filesystem::directory_iterator(); ++it)
    ++n;
  return n;
}

std::string aPhoto(size_t size) {
  PictureFactory pictures;
  std::string photo = pictures.photoJPEG("upload", 160, 120);
  // Only grows: a size below the JPEG's own length leaves it as it is.
  if (photo.size() < size) photo.resize(size, '\0');
  return photo;
}

void ServerTest::SetUp() {
  server.start();
  client = std::make_unique<httplib::Client>("127.0.0.1", server.port());
  client->set_read_timeout(20);
  client->set_connection_timeout(20);
}

void ServerTest::TearDown() {
  client.reset();
  server.stop();
}

httplib::Result ServerTest::get(const std::string& path, Params params,
                                const httplib::Headers& headers) {
  std::string target = path;
  std::string q = query(params);
  if (!q.empty()) target += "?" + q;
  return client->Get(target.c_str(), headers);
}

httplib::Result ServerTest::post(const std::string& path, Params queryParams, Params form) {
  std::string target = path;
  std::string q = query(queryParams);
  if (!q.empty()) target += "?" + q;
  return client->Post(target.c_str(), query(form), "application/x-www-form-urlencoded");
}

Json ServerTest::getJSON(const std::string& path, Params params) {
  auto r = get(path, params);
  if (!r) {
    ADD_FAILURE() << path << ": no reply";
    return Json();
  }
  EXPECT_EQ(200, r->status) << path;
  // Json::parse throws on a body that is not JSON, which fails the test.
  return Json::parse(r->body);
}

Json ServerTest::postJSON(const std::string& path, Params queryParams, Params form) {
  auto r = post(path, queryParams, form);
  if (!r) {
    ADD_FAILURE() << path << ": no reply";
    return Json();
  }
  EXPECT_EQ(200, r->status) << path;
  return Json::parse(r->body);
}

std::string ServerTest::registerClient() {
  Json reply = postJSON("/Accounts/Register.aspx", {{"std", kStd}},
                        {{"imsi", "9"}, {"mfg", "QX001"}, {"model", "iPhone4"}, {"vid", "V-1"}});
  // Empty when the reply object has no ResultObj.
  return reply.value("ResultObj", "");
}

}  // namespace zept::server::testing
