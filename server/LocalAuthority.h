// The local run's own certificate authority, kept in a folder (the server's home): made on the
// first start ("authority.pem", its key "authority-key.pem"), it issues the platform server a
// fresh certificate ("platform.pem", "platform-key.pem") for the platform's host names and
// 127.0.0.1 at every start (the earlier one stays where the disk takes no new one).  Every file is
// its owner's alone (0600), as the folder is (0700): the app that trusts the authority runs as the
// same user.
//
// The authority is limited by name constraints to the names it was made for, so an app told to
// trust it trusts it for those hosts alone: a certificate it signed for any other name fails the
// app's checks like one of an unknown issuer.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zept::server {

class LocalAuthority {
 public:
  // Opens the authority in the folder, making the folder (mode 0700) and the authority when
  // they are missing.  Throws std::runtime_error naming the file when a file cannot be written
  // or an existing one is not an authority's certificate and key.
  static LocalAuthority open(const std::filesystem::path& folder,
                             const std::vector<std::string>& hostNames);

  // A new server certificate for the names (and 127.0.0.1) with its key, written over the
  // folder's "platform.pem" and "platform-key.pem" (mode 0600) together: both or neither, and
  // no half-written file left behind.  Empty when they were written.  When the disk refuses
  // them (full, failing, read-only) and the pair an earlier start wrote is still good (this
  // authority's, for these names, a day from running out at the least), that pair stays and
  // what is said of it comes back instead; otherwise throws std::runtime_error, as for every
  // other failure.
  std::string issueServerCertificate(const std::vector<std::string>& hostNames) const;

  // Where open() keeps the server certificate and its key in the folder, which it opens not:
  // for a server made (and its folder held) before the authority is opened.
  static std::filesystem::path serverCertificateFileIn(const std::filesystem::path& folder) {
    return folder / "platform.pem";
  }
  static std::filesystem::path serverKeyFileIn(const std::filesystem::path& folder) {
    return folder / "platform-key.pem";
  }

  const std::filesystem::path& certificateFile() const { return certificateFile_; }
  const std::filesystem::path& keyFile() const { return keyFile_; }
  const std::filesystem::path& serverCertificateFile() const { return serverCertificateFile_; }
  const std::filesystem::path& serverKeyFile() const { return serverKeyFile_; }

 private:
  explicit LocalAuthority(const std::filesystem::path& folder);

  std::filesystem::path certificateFile_;
  std::filesystem::path keyFile_;
  std::filesystem::path serverCertificateFile_;
  std::filesystem::path serverKeyFile_;
};

}  // namespace zept::server
