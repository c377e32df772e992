// The run's own certificate authority as the server makes it: every certificate it writes is
// signed and verifies, whatever step of the making fails; an authority made for some names is
// not kept for others; serials are random.
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/LocalAuthority.h"
#include "support/SmallDisk.h"

// The test reaches OpenSSL's generator through its older interface, the one that lets a program
// put its own in place.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

using zept::server::LocalAuthority;

struct X509Free {
  void operator()(X509* c) const { X509_free(c); }
};
using Certificate = std::unique_ptr<X509, X509Free>;

Certificate readCertificate(const std::filesystem::path& file) {
  std::FILE* f = std::fopen(file.c_str(), "r");
  if (!f) return nullptr;
  Certificate cert(PEM_read_X509(f, nullptr, nullptr, nullptr));
  std::fclose(f);
  return cert;
}

std::string authorityFileText(const std::filesystem::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whether the server certificate verifies against the authority as the only root, for the name.
bool verifies(const std::filesystem::path& authorityFile, const std::filesystem::path& serverFile,
              const std::string& host) {
  Certificate root = readCertificate(authorityFile), leaf = readCertificate(serverFile);
  if (!root || !leaf) return false;
  X509_STORE* store = X509_STORE_new();
  X509_STORE_add_cert(store, root.get());
  X509_STORE_CTX* ctx = X509_STORE_CTX_new();
  X509_STORE_CTX_init(ctx, store, leaf.get(), nullptr);
  X509_VERIFY_PARAM_set1_host(X509_STORE_CTX_get0_param(ctx), host.c_str(), host.size());
  bool ok = X509_verify_cert(ctx) == 1;
  X509_STORE_CTX_free(ctx);
  X509_STORE_free(store);
  return ok;
}

// The system's generator for the first `answers` calls, then failing: installed in OpenSSL by
// the test to see what the authority does when randomness runs out at each step.
struct FailingRandom {
  static inline int answers = 0;
  static int bytes(unsigned char* out, int size) {
    if (answers-- <= 0) return 0;
    return RAND_OpenSSL()->bytes(out, size);
  }
  static int status() { return answers > 0; }
};

const RAND_METHOD kFailingRandom = {nullptr, &FailingRandom::bytes, nullptr,
                                    nullptr, &FailingRandom::bytes, &FailingRandom::status};
void useRandom(const RAND_METHOD* method) {
  RAND_set_rand_method(method);
}

class LocalAuthorityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home = std::filesystem::temp_directory_path() /
           ("zept-local-authority-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(home);
  }
  void TearDown() override {
    useRandom(RAND_OpenSSL());
    std::filesystem::remove_all(home);
  }
  std::filesystem::path home;
};

TEST_F(LocalAuthorityTest, EveryCertificateWrittenIsSignedWhateverStepOfTheMakingFails) {
  const std::vector<std::string> names = {"api.ziza.example"};
  int failed = 0, made = 0;
  for (int answers = 0; answers < 60; ++answers) {
    SCOPED_TRACE(answers);
    auto folder = home / std::to_string(answers);
    FailingRandom::answers = answers;
    useRandom(&kFailingRandom);
    bool ok = true;
    try {
      LocalAuthority::open(folder, names).issueServerCertificate(names);
    } catch (const std::runtime_error&) {
      ok = false;
    }
    useRandom(RAND_OpenSSL());
    if (!ok) {
      ++failed;
      // What an earlier step wrote is whole: the authority, when there is one, is signed.
      if (auto cert = readCertificate(folder / "authority.pem")) {
        EXPECT_EQ(1, X509_verify(cert.get(), X509_get0_pubkey(cert.get())));
      }
      continue;
    }
    ++made;
    EXPECT_TRUE(verifies(folder / "authority.pem", folder / "platform.pem", names[0]));
  }
  // Randomness ran out at every step in turn, and was enough at last.
  EXPECT_GT(failed, 3);
  EXPECT_GT(made, 0);
}

TEST_F(LocalAuthorityTest, AnAuthorityIsKeptForItsNamesAndMadeAnewForOthers) {
  LocalAuthority first = LocalAuthority::open(home, {"api.ziza.example"});
  const std::string made = authorityFileText(first.certificateFile());
  EXPECT_EQ(made,
            authorityFileText(LocalAuthority::open(home, {"api.ziza.example"}).certificateFile()));

  // Other names: a new authority, limited to them, whose certificates the app can check.
  LocalAuthority other = LocalAuthority::open(home, {"api.other.example"});
  EXPECT_NE(made, authorityFileText(other.certificateFile()));
  other.issueServerCertificate({"api.other.example"});
  EXPECT_TRUE(
      verifies(other.certificateFile(), other.serverCertificateFile(), "api.other.example"));
  other.issueServerCertificate({"api.ziza.example"});
  EXPECT_FALSE(verifies(other.certificateFile(), other.serverCertificateFile(), "api.ziza.example"))
      << "the new authority is not stretched to the old names";
}

// A disk that takes no new certificate (full): the one an earlier start wrote stays, and says so,
// while it is this authority's, for these names, with its own key; otherwise the start fails as
// before.  No half-written file is left.
TEST_F(LocalAuthorityTest, ADiskThatTakesNoNewCertificateKeepsTheEarlierOneWhileItHolds) {
  testsupport::SmallDisk disk;
  if (disk.ranElsewhere()) return;
  const auto folder = disk.folder() / "authority";
  const std::vector<std::string> names = {"api.ziza.example", "m.ziza.example"};
  LocalAuthority authority = LocalAuthority::open(folder, names);
  EXPECT_EQ(authority.issueServerCertificate(names), "");
  const std::string earlier = authorityFileText(authority.serverCertificateFile());
  disk.leaveFree(0);
  const std::string said = authority.issueServerCertificate(names);
  EXPECT_NE(said.find("platform-key.pem.new: cannot write: "), std::string::npos) << said;
  EXPECT_NE(said.find("serving the certificate of an earlier start"), std::string::npos) << said;
  EXPECT_EQ(authorityFileText(authority.serverCertificateFile()), earlier);
  EXPECT_TRUE(verifies(authority.certificateFile(), authority.serverCertificateFile(), names[1]));
  // Not for names it does not cover, nor with a key of another.
  EXPECT_THROW(authority.issueServerCertificate({"api.ziza.example", "other.example"}),
               std::runtime_error);
  disk.freeAll();
  std::filesystem::copy_file(authority.keyFile(), authority.serverKeyFile(),
                             std::filesystem::copy_options::overwrite_existing);
  disk.leaveFree(0);
  EXPECT_THROW(authority.issueServerCertificate(names), std::runtime_error);
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    EXPECT_NE(entry.path().extension(), ".new") << entry.path();
  disk.freeAll();
}

TEST_F(LocalAuthorityTest, SerialsAreLongAndRandom) {
  LocalAuthority authority = LocalAuthority::open(home, {"api.ziza.example"});
  std::set<std::string> serials;
  for (int i = 0; i < 8; ++i) {
    authority.issueServerCertificate({"api.ziza.example"});
    Certificate cert = readCertificate(authority.serverCertificateFile());
    ASSERT_TRUE(cert);
    const ASN1_INTEGER* serial = X509_get0_serialNumber(cert.get());
    EXPECT_GE(ASN1_STRING_length(serial), 16);
    serials.insert(std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(serial)),
                               size_t(ASN1_STRING_length(serial))));
  }
  EXPECT_EQ(8u, serials.size());
}

}  // namespace

#pragma GCC diagnostic pop
