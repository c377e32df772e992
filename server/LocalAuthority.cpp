#include "server/LocalAuthority.h"

#include <fcntl.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <system_error>

namespace zept::server {

namespace {

struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
  void operator()(X509* c) const { X509_free(c); }
};
struct FileClose {
  void operator()(FILE* f) const { std::fclose(f); }
};
using AuthorityKey = std::unique_ptr<EVP_PKEY, KeyFree>;
using AuthorityCert = std::unique_ptr<X509, CertFree>;
using AuthorityFile = std::unique_ptr<FILE, FileClose>;

constexpr long kAuthorityDays = 3650;
constexpr long kServerDays = 365;

[[noreturn]] void fail(const std::filesystem::path& file, const std::string& what) {
  throw std::runtime_error("local authority: " + file.string() + ": " + what);
}

// A file the disk would not take (full, failing, read-only): the one thing a start can go on
// without, where an earlier start's certificate still holds.
struct DiskRefused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void refused(const std::filesystem::path& file, int error) {
  throw DiskRefused("local authority: " + file.string() +
                    ": cannot write: " + std::error_code(error, std::generic_category()).message());
}

AuthorityKey newKey() {
  AuthorityKey key(EVP_EC_gen("prime256v1"));
  if (!key) throw std::runtime_error("local authority: cannot make a key");
  return key;
}

void addExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  if (!ext) throw std::runtime_error("local authority: bad extension " + value);
  bool added = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  if (!added) throw std::runtime_error("local authority: cannot add the extension " + value);
}

// "DNS:a,DNS:b,IP:127.0.0.1" with each entry prefixed (for name constraints: "permitted;").
std::string nameList(const std::vector<std::string>& hostNames, const std::string& prefix,
                     const std::string& loopback) {
  std::string list;
  for (const auto& name : hostNames) list += prefix + "DNS:" + name + ",";
  return list + prefix + "IP:" + loopback;
}

std::string constraintsFor(const std::vector<std::string>& hostNames) {
  return "critical," + nameList(hostNames, "permitted;", "127.0.0.1/255.255.255.255");
}

AuthorityCert newCertificate(EVP_PKEY* key, const std::string& commonName, long days) {
  AuthorityCert cert(X509_new());
  if (!cert) throw std::runtime_error("local authority: cannot make a certificate");
  // A serial of 127 random bits: it tells nothing of the certificates before it.
  unsigned char serial[16];
  if (RAND_bytes(serial, sizeof serial) != 1)
    throw std::runtime_error("local authority: no random serial");
  serial[0] &= 0x7f;
  serial[0] |= 0x40;  // never 0, always the full length
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  bool made = bn && BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get())) &&
              X509_set_version(cert.get(), 2) == 1 &&
              X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) &&
              X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600L * 24 * days) &&
              X509_set_pubkey(cert.get(), key) == 1 &&
              X509_NAME_add_entry_by_txt(X509_get_subject_name(cert.get()), "CN", MBSTRING_UTF8,
                                         reinterpret_cast<const unsigned char*>(commonName.c_str()),
                                         -1, -1, 0) == 1;
  BN_free(bn);
  if (!made) throw std::runtime_error("local authority: cannot make a certificate");
  return cert;
}

// Signs the certificate; a signature that cannot be made is a failure, never an unsigned file.
void sign(X509* cert, EVP_PKEY* key) {
  if (X509_sign(cert, key, EVP_sha256()) <= 0)
    throw std::runtime_error("local authority: cannot sign a certificate");
}

// Whether the authority's certificate is limited to exactly these names (and 127.0.0.1).
bool limitedTo(X509* cert, const std::vector<std::string>& hostNames) {
  int at = X509_get_ext_by_NID(cert, NID_name_constraints, -1);
  if (at < 0) return false;
  X509_EXTENSION* ext = X509_get_ext(cert, at);
  // The extension as it would be made for these names, compared by its encoded value.
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* wanted =
      X509V3_EXT_conf_nid(nullptr, &ctx, NID_name_constraints, constraintsFor(hostNames).c_str());
  if (!wanted) return false;
  bool same =
      ASN1_OCTET_STRING_cmp(X509_EXTENSION_get_data(ext), X509_EXTENSION_get_data(wanted)) == 0;
  X509_EXTENSION_free(wanted);
  return same;
}

// A file written beside its target ("<file>.new") and synced, then moved over it once every file
// of the set is written, so that a reader never sees half a file nor a key beside a certificate
// of another; one not moved is removed again, with whatever of a key it holds.
class PendingPEM {
 public:
  PendingPEM(const std::filesystem::path& file, mode_t mode, EVP_PKEY* key, X509* cert)
      : file_(file), partial_(file) {
    partial_ += ".new";
    ::unlink(partial_.c_str());
    int fd = ::open(partial_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) refused(partial_, errno);
    made_ = true;
    try {
      write(fd, mode, key, cert);
    } catch (...) {
      ::unlink(partial_.c_str());
      throw;
    }
  }
  ~PendingPEM() {
    if (made_) ::unlink(partial_.c_str());
  }
  PendingPEM(const PendingPEM&) = delete;
  PendingPEM& operator=(const PendingPEM&) = delete;

  void moveInPlace() {
    if (::rename(partial_.c_str(), file_.c_str()) != 0) refused(file_, errno);
    made_ = false;
  }

 private:
  // Writes the key or the certificate to the descriptor, synced, and closes it.
  void write(int fd, mode_t mode, EVP_PKEY* key, X509* cert) {
    ::fchmod(fd, mode);
    AuthorityFile out(::fdopen(fd, "w"));
    if (!out) {
      const int error = errno;
      ::close(fd);
      refused(partial_, error);
    }
    errno = 0;
    bool written = key ? PEM_write_PrivateKey(out.get(), key, nullptr, nullptr, 0, nullptr, nullptr)
                       : PEM_write_X509(out.get(), cert);
    if (!written || std::fflush(out.get()) != 0 || ::fsync(fd) != 0)
      refused(partial_, errno != 0 ? errno : EIO);
    if (std::fclose(out.release()) != 0) refused(partial_, errno);
  }

  std::filesystem::path file_, partial_;
  bool made_ = false;
};

// A key and its certificate, each in its file, or neither.
void writeKeyAndCertificate(const std::filesystem::path& keyFile, EVP_PKEY* key,
                            const std::filesystem::path& certificateFile, X509* cert) {
  PendingPEM pendingKey(keyFile, 0600, key, nullptr);
  PendingPEM pendingCertificate(certificateFile, 0600, nullptr, cert);
  pendingKey.moveInPlace();
  pendingCertificate.moveInPlace();
}

AuthorityKey readKey(const std::filesystem::path& file) {
  AuthorityFile in(std::fopen(file.c_str(), "r"));
  if (!in) fail(file, "cannot read");
  AuthorityKey key(PEM_read_PrivateKey(in.get(), nullptr, nullptr, nullptr));
  if (!key) fail(file, "holds no private key");
  return key;
}

AuthorityCert readCertificate(const std::filesystem::path& file) {
  AuthorityFile in(std::fopen(file.c_str(), "r"));
  if (!in) fail(file, "cannot read");
  AuthorityCert cert(PEM_read_X509(in.get(), nullptr, nullptr, nullptr));
  if (!cert) fail(file, "holds no certificate");
  return cert;
}

// Whether the server certificate and key in the files are a pair this authority issued for
// these names (and 127.0.0.1), good for a day more at least.
bool stillHolds(const std::filesystem::path& certificateFile, const std::filesystem::path& keyFile,
                X509* issuer, const std::vector<std::string>& hostNames) {
  AuthorityCert cert;
  AuthorityKey key;
  try {
    cert = readCertificate(certificateFile);
    key = readKey(keyFile);
  } catch (const std::runtime_error&) {
    return false;
  }
  if (X509_check_private_key(cert.get(), key.get()) != 1 ||
      X509_check_issued(issuer, cert.get()) != X509_V_OK ||
      X509_verify(cert.get(), X509_get0_pubkey(issuer)) != 1)
    return false;
  time_t tomorrow = std::time(nullptr) + 24 * 3600;
  if (X509_cmp_time(X509_get0_notAfter(cert.get()), &tomorrow) <= 0 ||
      X509_cmp_current_time(X509_get0_notBefore(cert.get())) >= 0)
    return false;
  for (const std::string& name : hostNames)
    if (X509_check_host(cert.get(), name.c_str(), name.size(), 0, nullptr) != 1) return false;
  return X509_check_ip_asc(cert.get(), "127.0.0.1", 0) == 1;
}

}  // namespace

LocalAuthority::LocalAuthority(const std::filesystem::path& folder)
    : certificateFile_(folder / "authority.pem"),
      keyFile_(folder / "authority-key.pem"),
      serverCertificateFile_(serverCertificateFileIn(folder)),
      serverKeyFile_(serverKeyFileIn(folder)) {}

LocalAuthority LocalAuthority::open(const std::filesystem::path& folder,
                                    const std::vector<std::string>& hostNames) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder)) {
    std::filesystem::create_directories(folder, ec);
    if (ec) fail(folder, ec.message());
    ::chmod(folder.c_str(), 0700);
  }
  LocalAuthority authority(folder);
  bool haveKey = std::filesystem::exists(authority.keyFile_);
  bool haveCert = std::filesystem::exists(authority.certificateFile_);
  if (haveKey && haveCert) {
    // An authority of an earlier run: it must still be one, its key kept to its owner.
    AuthorityKey key = readKey(authority.keyFile_);
    AuthorityCert cert = readCertificate(authority.certificateFile_);
    if (X509_check_private_key(cert.get(), key.get()) != 1)
      fail(authority.keyFile_, "is not the key of " + authority.certificateFile_.string());
    ::chmod(authority.keyFile_.c_str(), 0600);
    ::chmod(authority.certificateFile_.c_str(), 0600);
    if (limitedTo(cert.get(), hostNames)) return authority;
    // One made for other names is not stretched to these: a new authority takes its place.
    std::fprintf(stderr, "zept-server: %s was made for other names; making a new authority\n",
                 authority.certificateFile_.c_str());
  }
  // A first run, a half-made authority or one for other names: make it anew.
  AuthorityKey key = newKey();
  AuthorityCert cert = newCertificate(key.get(), "zept local authority", kAuthorityDays);
  if (X509_set_issuer_name(cert.get(), X509_get_subject_name(cert.get())) != 1)
    throw std::runtime_error("local authority: cannot name the issuer");
  addExtension(cert.get(), cert.get(), NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
  addExtension(cert.get(), cert.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  addExtension(cert.get(), cert.get(), NID_subject_key_identifier, "hash");
  addExtension(cert.get(), cert.get(), NID_name_constraints, constraintsFor(hostNames));
  sign(cert.get(), key.get());
  writeKeyAndCertificate(authority.keyFile_, key.get(), authority.certificateFile_, cert.get());
  return authority;
}

std::string LocalAuthority::issueServerCertificate(
    const std::vector<std::string>& hostNames) const {
  AuthorityKey issuerKey = readKey(keyFile_);
  AuthorityCert issuer = readCertificate(certificateFile_);
  AuthorityKey key = newKey();
  AuthorityCert cert =
      newCertificate(key.get(), hostNames.empty() ? "127.0.0.1" : hostNames.front(), kServerDays);
  if (X509_set_issuer_name(cert.get(), X509_get_subject_name(issuer.get())) != 1)
    throw std::runtime_error("local authority: cannot name the issuer");
  addExtension(cert.get(), issuer.get(), NID_basic_constraints, "critical,CA:FALSE");
  addExtension(cert.get(), issuer.get(), NID_key_usage, "critical,digitalSignature");
  addExtension(cert.get(), issuer.get(), NID_ext_key_usage, "serverAuth");
  addExtension(cert.get(), issuer.get(), NID_authority_key_identifier, "keyid:always");
  addExtension(cert.get(), issuer.get(), NID_subject_alt_name,
               nameList(hostNames, "", "127.0.0.1"));
  sign(cert.get(), issuerKey.get());
  try {
    writeKeyAndCertificate(serverKeyFile_, key.get(), serverCertificateFile_, cert.get());
  } catch (const DiskRefused& e) {
    // A start on a full disk still serves what it holds: an earlier start's certificate will do.
    if (!stillHolds(serverCertificateFile_, serverKeyFile_, issuer.get(), hostNames)) throw;
    return std::string(e.what()) + "; serving the certificate of an earlier start, " +
           serverCertificateFile_.string();
  }
  return {};
}

}  // namespace zept::server
