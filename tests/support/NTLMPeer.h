// The server's side of an NTLM handshake, written from the protocol for the tests and sharing
// nothing with the client's code but the digests: it makes challenge messages and checks an
// authenticate message by recomputing its NTLMv2 and LMv2 proofs from the password it knows.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "CommonCrypto/CCBase64.h"
#include "CommonCrypto/CommonDigest.h"
#include "CommonCrypto/CommonHMAC.h"

namespace testsupport {

namespace ntlmpeer {

inline uint32_t le16(std::string_view b, size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8;
}
inline uint32_t le32(std::string_view b, size_t at) {
  return le16(b, at) | le16(b, at + 2) << 16;
}
inline void putLE16(std::string& out, uint32_t v) {
  out += char(v & 0xFF);
  out += char((v >> 8) & 0xFF);
}
inline void putLE32(std::string& out, uint32_t v) {
  putLE16(out, v & 0xFFFF);
  putLE16(out, v >> 16);
}
// ASCII text as UTF-16LE.
inline std::string wide(std::string_view ascii) {
  std::string out;
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}
inline std::string upperASCII(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}
inline std::string hmacMD5(std::string_view key, std::string_view data) {
  unsigned char mac[16];
  CCHmac(kCCHmacAlgMD5, key.data(), key.size(), data.data(), data.size(), mac);
  return std::string(reinterpret_cast<char*>(mac), 16);
}
// A field of a message (length, allocated length, offset); nullopt outside the message.
inline std::optional<std::string> field(std::string_view m, size_t at) {
  if (m.size() < at + 8) return std::nullopt;
  size_t length = le16(m, at), offset = le32(m, at + 4);
  if (offset > m.size() || length > m.size() - offset) return std::nullopt;
  return std::string(m.substr(offset, length));
}

}  // namespace ntlmpeer

// What an authenticate message carried.
struct NTLMAuthentication {
  std::string user;    // UTF-16LE as sent
  std::string domain;  // UTF-16LE as sent
  std::string lmResponse;
  std::string ntResponse;
  uint32_t flags = 0;
};

class NTLMPeer {
 public:
  static constexpr std::string_view kSignature{"NTLMSSP\0", 8};

  // The token of a header value "NTLM <base64>", decoded; nullopt for anything else.
  static std::optional<std::string> token(std::string_view headerValue) {
    if (headerValue.substr(0, 5) != "NTLM ") return std::nullopt;
    return CCBase64Decode(headerValue.substr(5));
  }
  static int messageType(std::string_view message) {
    if (message.size() < 12 || message.substr(0, 8) != kSignature) return 0;
    return int(ntlmpeer::le32(message, 8));
  }

  // A challenge message for the server challenge, naming the target and, in its target
  // information, its domain and computer.
  static std::string challengeMessage(const std::array<uint8_t, 8>& serverChallenge,
                                      std::string_view domain = "Domain",
                                      std::string_view computer = "Server") {
    using namespace ntlmpeer;
    std::string info;
    putLE16(info, 2);
    putLE16(info, uint32_t(wide(domain).size()));
    info += wide(domain);
    putLE16(info, 1);
    putLE16(info, uint32_t(wide(computer).size()));
    info += wide(computer);
    putLE32(info, 0);  // the end marker
    const std::string name = wide(computer);
    std::string m(kSignature);
    putLE32(m, 2);
    putLE16(m, uint32_t(name.size()));
    putLE16(m, uint32_t(name.size()));
    putLE32(m, 56);
    putLE32(m, 0xE28A8233);  // Unicode, NTLM, target info, extended session security, ...
    m.append(reinterpret_cast<const char*>(serverChallenge.data()), 8);
    m.append(8, '\0');
    putLE16(m, uint32_t(info.size()));
    putLE16(m, uint32_t(info.size()));
    putLE32(m, uint32_t(56 + name.size()));
    m.append(8, '\0');  // version
    return m + name + info;
  }

  static std::optional<NTLMAuthentication> readAuthenticateMessage(std::string_view m) {
    using namespace ntlmpeer;
    if (messageType(m) != 3 || m.size() < 64) return std::nullopt;
    auto lm = field(m, 12), nt = field(m, 20), domain = field(m, 28), user = field(m, 36);
    if (!lm || !nt || !domain || !user) return std::nullopt;
    return NTLMAuthentication{*user, *domain, *lm, *nt, le32(m, 60)};
  }

  // Whether the NTLMv2 and LMv2 responses prove the password for the user and domain named in
  // the message, against the server challenge.
  static bool proves(const NTLMAuthentication& a, const std::array<uint8_t, 8>& serverChallenge,
                     std::string_view password, std::string_view user, std::string_view domain) {
    using namespace ntlmpeer;
    if (a.user != wide(user) || a.domain != wide(domain)) return false;
    if (a.ntResponse.size() < 16 + 28 || a.lmResponse.size() != 24) return false;
    const std::string secret = wide(password);
    unsigned char md4[16];
    CC_MD4(secret.data(), CC_LONG(secret.size()), md4);
    const std::string key = hmacMD5(std::string(reinterpret_cast<char*>(md4), 16),
                                    wide(upperASCII(std::string(user)) + std::string(domain)));
    const std::string server(reinterpret_cast<const char*>(serverChallenge.data()), 8);
    const std::string blob = a.ntResponse.substr(16);
    if (blob.substr(0, 2) != std::string("\x01\x01", 2)) return false;
    const bool ntHolds = hmacMD5(key, server + blob) == a.ntResponse.substr(0, 16);
    const std::string client = a.lmResponse.substr(16);
    const bool lmHolds = hmacMD5(key, server + client) == a.lmResponse.substr(0, 16);
    return ntHolds && lmHolds;
  }
};

}  // namespace testsupport
