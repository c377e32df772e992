// The platform as the server benchmarks start it (https with a certificate of the test
// authority) and a demo account's sign-in through it, as the app's web view makes it.
#pragma once

#include <httplib.h>

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "server/PlatformServer.h"
#include "support/TestHTTPServer.h"

namespace zeptbench {

// The demo reader's account, whose sign-in the benchmarks time.
inline constexpr int64_t kPlatformReader = 3100000001;

inline zept::server::PlatformServer::Options securePlatformOptions() {
  auto files = testsupport::TestCertificateAuthority::issueServerCertificate({"api.ziza.example"});
  zept::server::PlatformServer::Options options;
  options.certificateFile = files.certificatePath;
  options.keyFile = files.keyPath;
  return options;
}

// A client of the platform on the port, checking its certificate against the test authority.
inline std::unique_ptr<httplib::SSLClient> platformClient(int port) {
  auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", port);
  client->set_ca_cert_path(
      testsupport::TestCertificateAuthority::shared().caCertificatePath.c_str());
  client->enable_server_certificate_verification(true);
  return client;
}

// A demo account signs in on a connection of its own: the form, then the code's exchange.  The
// token it was given; empty when a step failed.
inline std::string signIn(int port, const std::string& login, const std::string& password) {
  std::unique_ptr<httplib::SSLClient> client = platformClient(port);
  auto form =
      client->Post("/oauth2/authorize",
                   httplib::Params{{"client_id", "2718093456"},
                                   {"redirect_uri", "http://www.zept.example/callback.aspx"},
                                   {"userId", login},
                                   {"passwd", password}});
  if (!form || form->status != 302) return {};
  const std::string location = form->get_header_value("Location");
  const size_t code = location.find("code=");
  if (code == std::string::npos) return {};
  auto token = client->Post(
      "/oauth2/access_token?client_id=2718093456&client_secret=5e1f0a9c3b7d2468ace013579bdf2468"
      "&grant_type=authorization_code&redirect_uri=http%3A%2F%2Fwww.zept.example%2Fcallback.aspx"
      "&code=" +
          location.substr(code + 5),
      "", "text/plain");
  if (!token || token->status != 200) return {};
  const auto reply = nlohmann::json::parse(token->body, nullptr, false);
  return reply.is_object() ? reply.value("access_token", "") : "";
}

// The demo reader's sign-in.
inline std::string readerSignIn(int port) {
  return signIn(port, "reader@zept.example", "reader-pass");
}

}  // namespace zeptbench
