// The run's local certificate authority as the app meets it: made once in the server's home
// with its key kept to its owner, trusted by the app for the platform's hosts, and for nothing
// else: a server it did not sign, or one it signed for another name, is refused.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "CFNetwork/CFNetworkConfiguration.h"
#include "CFNetwork/NSURLConnection.h"
#include "Foundation/NSURL.h"
#include "Foundation/NSURLError.h"
#include "core/NSConfig.h"
#include "server/LocalAuthority.h"
#include "server/PlatformServer.h"
#include "support/TestHTTPServer.h"

namespace {

using zept::server::LocalAuthority;
using zept::server::PlatformServer;

std::string fileText(const std::filesystem::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The answer's status, or the URL error's code (negative) when there was none.
long fetch(const std::string& url) {
  auto request = NSMutableURLRequest::requestWithURL(
      NSURL::URLWithString(url), NSURLRequestCachePolicy::ReloadIgnoringLocalCacheData, 10);
  std::shared_ptr<NSURLResponse> response;
  NSErrorPtr error;
  if (!NSURLConnection::sendSynchronousRequest(*request, &response, &error))
    return error ? error->code() : 0;
  auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(response);
  return http ? http->statusCode() : 0;
}

class LocalAuthorityTrustTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home = std::filesystem::temp_directory_path() /
           ("zept-authority-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(home);
    hosts = {NSConfig::platformApiHost(), NSConfig::platformMobileHost()};
  }
  void TearDown() override { std::filesystem::remove_all(home); }

  // The platform served with a certificate the authority issued for the names.
  int servePlatform(const LocalAuthority& authority, const std::vector<std::string>& names) {
    authority.issueServerCertificate(names);
    PlatformServer::Options options;
    options.certificateFile = authority.serverCertificateFile();
    options.keyFile = authority.serverKeyFile();
    platform = std::make_unique<PlatformServer>(options);
    return platform->start();
  }

  std::filesystem::path home;
  std::vector<std::string> hosts;
  std::unique_ptr<PlatformServer> platform;
};

TEST_F(LocalAuthorityTrustTest, IsMadeOnceWithItsKeyKeptToItsOwner) {
  LocalAuthority first = LocalAuthority::open(home / "platform", hosts);
  struct stat key {};
  ASSERT_EQ(0, ::stat(first.keyFile().c_str(), &key));
  EXPECT_EQ(0600u, key.st_mode & 0777);
  struct stat folder {};
  ASSERT_EQ(0, ::stat((home / "platform").c_str(), &folder));
  EXPECT_EQ(0700u, folder.st_mode & 0777);
  first.issueServerCertificate(hosts);
  struct stat serverKey {};
  ASSERT_EQ(0, ::stat(first.serverKeyFile().c_str(), &serverKey));
  EXPECT_EQ(0600u, serverKey.st_mode & 0777);

  // A later start keeps the authority the app was told to trust, and tightens a loosened key.
  std::string certificate = fileText(first.certificateFile());
  ::chmod(first.keyFile().c_str(), 0644);
  LocalAuthority again = LocalAuthority::open(home / "platform", hosts);
  EXPECT_EQ(certificate, fileText(again.certificateFile()));
  ASSERT_EQ(0, ::stat(again.keyFile().c_str(), &key));
  EXPECT_EQ(0600u, key.st_mode & 0777);

  // A key that is not the authority's is named, not used.
  std::ofstream(again.keyFile()) << "not a key\n";
  try {
    LocalAuthority::open(home / "platform", hosts);
    ADD_FAILURE() << "a broken key was taken";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("authority-key.pem"), std::string::npos) << e.what();
  }
}

TEST_F(LocalAuthorityTrustTest, TheAppTrustsThePlatformItSignedAndNothingElse) {
  LocalAuthority authority = LocalAuthority::open(home / "platform", hosts);
  int port = servePlatform(authority, hosts);
  CFNetworkMapHost(NSConfig::platformApiHost(), 443, "127.0.0.1", port);
  std::string showUser = "https://" + NSConfig::platformApiHost() + "/2/users/show.json";

  // Before the app is told, the platform is a stranger; after, it answers (here: no token).
  EXPECT_EQ(NSURLErrorServerCertificateUntrusted, fetch(showUser));
  ASSERT_TRUE(CFNetworkAddTrustedCertificatesFromFile(authority.certificateFile().string()));
  EXPECT_EQ(403, fetch(showUser));

  // A self-signed server of another authority stays refused.
  testsupport::TestHTTPServer::Options other;
  other.tls = true;
  other.tlsHostNames = {"www.other.example"};
  testsupport::TestHTTPServer stranger(other);
  stranger.on("/", testsupport::TestHTTPReply::text("hello"));
  CFNetworkMapHost("www.other.example", 443, "127.0.0.1", stranger.port());
  EXPECT_EQ(NSURLErrorServerCertificateUntrusted, fetch("https://www.other.example/"));

  // So does a certificate the local authority signed for a name outside its own.
  platform->stop();
  int elsewhere = servePlatform(authority, {"www.other.example"});
  CFNetworkMapHost("www.other.example", 443, "127.0.0.1", elsewhere);
  EXPECT_EQ(NSURLErrorServerCertificateUntrusted, fetch("https://www.other.example/"));
}

}  // namespace
