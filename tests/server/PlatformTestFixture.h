// The local platform over https on a free loopback port, checked against the test authority,
// and the steps of its sign-in as the app's web view takes them.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "server/PlatformServer.h"
#include "support/TestHTTPServer.h"

namespace platformtest {

inline constexpr const char* kClient = "2718093456";
inline constexpr const char* kSecret = "5e1f0a9c3b7d2468ace013579bdf2468";
inline constexpr const char* kRedirect = "http://www.zept.example/callback.aspx";
inline constexpr int64_t kPlatformReader = 3100000001;
inline constexpr int64_t kEditor = 3100000002;
inline constexpr int64_t kOfficial = 3100000004;

// A folder of the test's own under the temporary folder, removed when the test ends.
struct TestFolder {
  TestFolder()
      : path(std::filesystem::temp_directory_path() /
             ("platform-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~TestFolder() { std::filesystem::remove_all(path); }
  std::filesystem::path path;
};

inline std::string textOf(const std::filesystem::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PlatformServerTest : public ::testing::Test {
 protected:
  using Json = nlohmann::json;

  void SetUp() override {
    auto files =
        testsupport::TestCertificateAuthority::issueServerCertificate({"api.ziza.example"});
    options.certificateFile = files.certificatePath;
    options.keyFile = files.keyPath;
    startServer();
  }
  // A new server over the options (a restart, when one ran before).
  void startServer() {
    client.reset();
    server.reset();
    server = std::make_unique<zept::server::PlatformServer>(options);
    port = server->start();
    client = newClient();
  }
  // A client of the server of its own, as another device would be.
  std::unique_ptr<httplib::SSLClient> newClient() const {
    auto c = std::make_unique<httplib::SSLClient>("127.0.0.1", port);
    // The certificate is checked against the test authority.
    c->set_ca_cert_path(testsupport::TestCertificateAuthority::shared().caCertificatePath.c_str());
    c->enable_server_certificate_verification(true);
    return c;
  }
  // Data of the test's own: the demo data with a token lifetime of its own, in `folder`.
  void useTokenLifetime(int seconds, const std::filesystem::path& folder) {
    useLifetime("tokenLifetime", seconds, folder);
  }
  // The same with a lifetime of a sign-in's code of its own.
  void useCodeLifetime(int seconds, const std::filesystem::path& folder) {
    useLifetime("codeLifetime", seconds, folder);
  }
  void useLifetime(const char* which, int seconds, const std::filesystem::path& folder) {
    Json data = Json::parse(textOf(options.dataFile));
    data[which] = seconds;
    std::ofstream(folder / "platform.json") << data.dump();
    options.dataFile = folder / "platform.json";
  }

  // The sign-in form sent; `cookie` is the "Cookie" field the device sends, if any.
  httplib::Result login(const std::string& user, const std::string& password,
                        const std::string& redirect = kRedirect, const std::string& cookie = {},
                        httplib::SSLClient* from = nullptr) {
    httplib::Headers headers;
    if (!cookie.empty()) headers.emplace("Cookie", cookie);
    return (from ? from : client.get())
        ->Post("/oauth2/authorize", headers,
               httplib::Params{{"client_id", kClient},
                               {"redirect_uri", redirect},
                               {"userId", user},
                               {"passwd", password}});
  }
  httplib::Result exchange(const std::string& code, const std::string& secret = kSecret) {
    return client->Post("/oauth2/access_token?client_id=" + std::string(kClient) +
                            "&client_secret=" + secret +
                            "&grant_type=authorization_code&redirect_uri=http%3A%2F%2Fwww.zept."
                            "example%2Fcallback.aspx&code=" +
                            code,
                        "", "application/x-www-form-urlencoded");
  }
  Json get(const std::string& target, int expectedStatus = 200) {
    auto res = client->Get(target.c_str());
    EXPECT_TRUE(res);
    if (!res) return {};
    EXPECT_EQ(res->status, expectedStatus) << target << " " << res->body;
    return Json::parse(res->body);
  }
  Json post(const std::string& path, const httplib::Params& form, int expectedStatus = 200) {
    auto res = client->Post(path.c_str(), form);
    EXPECT_TRUE(res);
    if (!res) return {};
    EXPECT_EQ(res->status, expectedStatus) << path << " " << res->body;
    return Json::parse(res->body);
  }

  // An account registered on the mobile site (its password kept as a slow hash).
  void registerAccount(const std::string& login, const std::string& password) {
    httplib::Client site("127.0.0.1", server->startSite());
    auto res = site.Post("/prog/wapsite/sso/register.php",
                         httplib::Params{{"email", login}, {"password", password}});
    ASSERT_TRUE(res);
    ASSERT_NE(res->body.find("注册成功"), std::string::npos) << res->body;
  }

  // The token a sign-in through the form buys, or empty.
  std::string signIn(const std::string& user, const std::string& password) {
    auto res = login(user, password);
    if (!res || res->status != 302) return {};
    std::string location = res->get_header_value("Location");
    auto token = exchange(location.substr(location.find("code=") + 5));
    if (!token || token->status != 200) return {};
    return Json::parse(token->body).value("access_token", "");
  }

  zept::server::PlatformServer::Options options;
  std::unique_ptr<zept::server::PlatformServer> server;
  std::unique_ptr<httplib::SSLClient> client;
  int port = 0;
};

}  // namespace platformtest
