// The microblog platform server of a screen's tests: started on data of the test's own (written to
// a file of its own), over https for the platform's API host, mapped to loopback with the test
// authority's certificate trusted; and a reader bound on the dispatcher's platform clients as a
// login leaves it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "CFNetwork/CFNetworkConfiguration.h"
#include "core/NSConfig.h"
#include "net/api/ClientPlatformAccount.h"
#include "net/api/KeychainUtils.h"
#include "net/api/NSWeiBoNet.h"
#include "net/api/WBEngine.h"
#include "server/DemoData.h"
#include "server/PlatformServer.h"
#include "support/TestHTTPServer.h"

namespace platformtest {

class PlatformOnLoopback {
 public:
  PlatformOnLoopback() = default;
  PlatformOnLoopback(const PlatformOnLoopback&) = delete;
  PlatformOnLoopback& operator=(const PlatformOnLoopback&) = delete;
  ~PlatformOnLoopback() { stop(); }

  // The demo platform data, for a test to add to.
  static nlohmann::json demoData() {
    nlohmann::json data;
    std::ifstream(zept::server::DemoData::defaultDataDir() / "platform.json") >> data;
    return data;
  }

  // Starts the server on `data`, kept in a file named after `name` and this process: the test
  // programs run side by side, each with its own data.
  void start(const nlohmann::json& data, const std::string& name) {
    dataFile_ = std::filesystem::path(::testing::TempDir()) /
                ("platform-" + name + "-" + std::to_string(::getpid()) + ".json");
    std::ofstream(dataFile_) << data.dump();
    auto files = testsupport::TestCertificateAuthority::issueServerCertificate(
        {NSConfig::platformApiHost()});
    zept::server::PlatformServer::Options options;
    options.certificateFile = files.certificatePath;
    options.keyFile = files.keyPath;
    options.dataFile = dataFile_;
    server_ = std::make_unique<zept::server::PlatformServer>(options);
    int port = server_->start();
    CFNetworkMapHost(NSConfig::platformApiHost(), 443, "127.0.0.1", port);
    ASSERT_TRUE(CFNetworkAddTrustedCertificatesFromFile(
        testsupport::TestCertificateAuthority::shared().caCertificatePath));
  }

  // `user` bound as a login leaves it: the three token items, read again by both clients.
  // Returns the access token the platform issued.
  std::string bind(int64_t user) {
    auto net = NSWeiBoNet::getNetEngine();
    auto engine = net->weiboEngine();
    ClientPlatformAccount::setCurrent(engine);
    const std::string service = engine->serviceName();
    KeychainUtils::storeUsername(std::string("WeiBoUserID"), std::to_string(user), service, true);
    std::string token = server_->issueToken(user);
    KeychainUtils::storeUsername(std::string("WeiBoAccessToken"), token, service, true);
    KeychainUtils::storeUsername(std::string("WeiBoExpireTime"), "1900000000", service, true);
    engine->readAuthorizeDataFromKeychain();
    net->checkEngine()->readAuthorizeDataFromKeychain();
    return token;
  }

  // Stops the server (when it runs) and forgets its mapping, its trust and its data file.
  void stop() {
    if (!server_) return;
    server_->stop();
    server_.reset();
    CFNetworkRemoveHostMappings();
    CFNetworkRemoveTrustedCertificates();
    std::filesystem::remove(dataFile_);
  }

  explicit operator bool() const { return server_ != nullptr; }
  zept::server::PlatformServer* operator->() const { return server_.get(); }
  zept::server::PlatformServer& operator*() const { return *server_; }

 private:
  std::unique_ptr<zept::server::PlatformServer> server_;
  std::filesystem::path dataFile_;
};

}  // namespace platformtest
