/*
 * Builds and reads the three NTLM messages of NTLMv2 authentication: a fixed negotiate message, a
 * parse of the server's challenge (target name, flags, server challenge, target information and
 * any timestamp in it), and an authenticate message that carries LMv2 and NTLMv2 responses.
 * Little-endian helpers write and read integers, and readField checks each field's bytes against
 * the message's bounds. Names and passwords go to UTF-16LE. ntowfv2 makes the response key,
 * responses derives the proofs from it, and authenticateMessage lays them out after a 64-byte
 * fixed part.
 */
#include "CFNetwork/CFHTTPNTLM.h"

#include <cmath>
#include <cstring>

#include "CommonCrypto/CommonDigest.h"
#include "CommonCrypto/CommonHMAC.h"
#include "Foundation/NSString.h"

namespace cfntlm {

namespace {

// The length is given explicitly because the signature ends in a NUL, which a plain literal
// conversion would stop at.
constexpr std::string_view kSignature("NTLMSSP\0", 8);
constexpr uint32_t kNegotiateType = 1, kChallengeType = 2, kAuthenticateType = 3;
constexpr uint16_t kAvEOL = 0, kAvTimestamp = 7;
// The fixed part of the authenticate message; its fields follow.
constexpr size_t kAuthenticateHeader = 64;
// Seconds from 1601-01-01 (the protocol's epoch) to 1970-01-01.
constexpr double kEpochDifference = 11644473600.0;

constexpr uint32_t kClientFlags = kNegotiateUnicode | kNegotiateOEM | kRequestTarget |
                                  kNegotiateNTLM | kNegotiateAlwaysSign |
                                  kNegotiateExtendedSessionSecurity | kNegotiate128 | kNegotiate56;

void put16(Bytes& out, uint16_t v) {
  out.push_back(char(v & 0xFF));
  out.push_back(char(v >> 8));
}
void put32(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}
void put64(Bytes& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}
// These readers do no bounds checks, so callers must first make sure the bytes exist, as the size
// checks in readChallengeMessage do.
uint16_t get16(std::string_view b, size_t at) {
  return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}
uint32_t get32(std::string_view b, size_t at) {
  return uint32_t(get16(b, at)) | uint32_t(get16(b, at + 2)) << 16;
}
uint64_t get64(std::string_view b, size_t at) {
  return uint64_t(get32(b, at)) | uint64_t(get32(b, at + 4)) << 32;
}

// A field of a message: length, allocated length, offset from the message's start.
void putField(Bytes& out, size_t length, size_t offset) {
  put16(out, uint16_t(length));
  put16(out, uint16_t(length));
  put32(out, uint32_t(offset));
}
// The bytes a field names; nullopt when they lie outside the message.
std::optional<std::string_view> readField(std::string_view message, size_t at) {
  // An empty field is accepted whatever its offset. Otherwise the offset is checked first, so
  // `message.size() - offset` cannot wrap.
  const size_t length = get16(message, at);
  const size_t offset = get32(message, at + 4);
  if (length == 0) return std::string_view();
  if (offset > message.size() || length > message.size() - offset) return std::nullopt;
  return message.substr(offset, length);
}

Bytes hmacMD5(std::string_view key, std::string_view data) {
  unsigned char mac[CC_MD5_DIGEST_LENGTH];
  CCHmac(kCCHmacAlgMD5, key.data(), key.size(), data.data(), data.size(), mac);
  return Bytes(reinterpret_cast<const char*>(mac), sizeof mac);
}

// The peer's MsvAvTimestamp among the AV pairs; the walk stops at the end marker or at a pair
// that does not fit.
std::optional<uint64_t> avTimestamp(std::string_view info) {
  // `at + 4 <= size` guarantees the pair header is present, so `size - at - 4` cannot underflow. A
  // pair with id 7 and length 8 yields the 8 bytes after its header.
  for (size_t at = 0; at + 4 <= info.size();) {
    const uint16_t id = get16(info, at), length = get16(info, at + 2);
    if (id == kAvEOL || length > info.size() - at - 4) break;
    if (id == kAvTimestamp && length == 8) return get64(info, at + 4);
    at += 4 + size_t(length);
  }
  return std::nullopt;
}

// One code point of UTF-8 at `at`, advancing past it; a malformed sequence gives U+FFFD for
// its first byte.
char32_t nextCodePoint(std::string_view s, size_t& at) {
  const uint8_t lead = uint8_t(s[at]);
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  // C0, C1, F5 and above, and lone continuation bytes (80–BF) get no extra count and are
  // malformed.
  const size_t extra = lead >= 0xF0 && lead < 0xF5   ? 3
                       : lead >= 0xE0 && lead < 0xF0 ? 2
                       : lead >= 0xC2 && lead < 0xE0 ? 1
                                                     : 0;
  auto malformed = [&] {
    ++at;
    return char32_t(0xFFFD);
  };
  // The sequence needs `extra` bytes after the lead, so fewer than `extra + 1` bytes left means it
  // is truncated.
  if (extra == 0 || s.size() - at <= extra) return malformed();
  // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07. For example, C3 A9 gives 0x03,
  // then (0x03 << 6) | 0x29 = 0xE9.
  char32_t cp = lead & (0x3F >> extra);
  for (size_t i = 1; i <= extra; ++i) {
    const uint8_t next = uint8_t(s[at + i]);
    if ((next & 0xC0) != 0x80) return malformed();
    cp = cp << 6 | (next & 0x3F);
  }
  static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  // Overlong forms, values past U+10FFFF and surrogates are rejected. Since malformed advances
  // only one byte, each following continuation byte then becomes its own U+FFFD.
  if (cp < kLeast[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return malformed();
  at += 1 + extra;
  return cp;
}

}  // namespace

Bytes utf16LE(std::string_view text) {
  Bytes out;
  out.reserve(text.size() * 2);
  for (size_t at = 0; at < text.size();) {
    char32_t cp = nextCodePoint(text, at);
    // Code points above the BMP become a surrogate pair. For example, U+1F600 becomes 0xF600,
    // which gives D83D then DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      put16(out, uint16_t(0xD800 + (cp >> 10)));
      put16(out, uint16_t(0xDC00 + (cp & 0x3FF)));
    } else {
      put16(out, uint16_t(cp));
    }
  }
  return out;
}

uint64_t timestampFromUnixSeconds(double seconds) {
  // The result is 100-nanosecond ticks since 1601. For example, 0 seconds gives
  // 116444736000000000, and totals before 1601 clamp to 0.
  const double ticks = std::floor((seconds + kEpochDifference) * 1e7);
  return ticks > 0 ? uint64_t(ticks) : 0;
}

// The message is 32 bytes: signature, type, flags and two empty fields.
Bytes negotiateMessage() {
  Bytes out(kSignature);
  put32(out, kNegotiateType);
  put32(out, kClientFlags);
  putField(out, 0, 0);  // no domain
  putField(out, 0, 0);  // no workstation
  return out;
}

std::optional<Challenge> readChallengeMessage(std::string_view message) {
  // The oldest challenges end after the server challenge and its reserved bytes; the target
  // information's field follows from 40 on.
  if (message.size() < 32 || message.size() > kMaxChallengeMessage) return std::nullopt;
  if (message.substr(0, 8) != kSignature || get32(message, 8) != kChallengeType)
    return std::nullopt;
  Challenge c;
  auto name = readField(message, 12);
  if (!name) return std::nullopt;
  c.targetName = Bytes(*name);
  c.flags = get32(message, 20);
  std::memcpy(c.serverChallenge.data(), message.data() + 24, 8);
  // The target information field occupies bytes 40 to 47, so it is read only when those bytes
  // exist.
  if (message.size() >= 48) {
    auto info = readField(message, 40);
    if (!info) return std::nullopt;
    c.targetInfo = Bytes(*info);
    c.timestamp = avTimestamp(c.targetInfo);
  }
  return c;
}

// The key is the MD4 of the UTF-16LE password. Only the user is uppercased before it is joined
// with the domain.
Bytes ntowfv2(std::string_view password, std::string_view user, std::string_view domain) {
  const Bytes secret = utf16LE(password);
  unsigned char hash[CC_MD4_DIGEST_LENGTH];
  CC_MD4(secret.data(), CC_LONG(secret.size()), hash);
  return hmacMD5(std::string_view(reinterpret_cast<const char*>(hash), sizeof hash),
                 utf16LE(uppercaseString(user) + std::string(domain)));
}

Responses responses(const Bytes& responseKey, const std::array<uint8_t, 8>& serverChallenge,
                    const ClientChallenge& clientChallenge, uint64_t timestamp,
                    std::string_view targetInfo) {
  const std::string_view server(reinterpret_cast<const char*>(serverChallenge.data()), 8);
  const std::string_view client(reinterpret_cast<const char*>(clientChallenge.data()), 8);
  // The blob is two version bytes, 6 zero bytes, an 8-byte timestamp, the 8-byte client challenge,
  // 4 zero bytes, the target information and 4 more zero bytes, which is 28 bytes plus the target
  // information plus 4.
  Bytes blob;
  blob.push_back(1);  // response version
  blob.push_back(1);  // highest version understood
  blob.append(6, '\0');
  put64(blob, timestamp);
  blob.append(client);
  blob.append(4, '\0');
  blob.append(targetInfo);
  blob.append(4, '\0');

  Responses r;
  // The 16-byte proof covers the server challenge followed by the blob. The NTLMv2 response is the
  // proof then the blob, and the LMv2 response is always 24 bytes.
  const Bytes proof = hmacMD5(responseKey, Bytes(server) + blob);
  r.ntlmv2 = proof + blob;
  r.lmv2 = hmacMD5(responseKey, Bytes(server) + Bytes(client)) + Bytes(client);
  r.sessionBaseKey = hmacMD5(responseKey, proof);
  return r;
}

std::optional<Bytes> authenticateMessage(const Challenge& challenge, std::string_view user,
                                         std::string_view password, std::string_view domain,
                                         const ClientChallenge& clientChallenge,
                                         uint64_t timestamp) {
  const Responses r =
      responses(ntowfv2(password, user, domain), challenge.serverChallenge, clientChallenge,
                challenge.timestamp.value_or(timestamp), challenge.targetInfo);
  const Bytes domainField = utf16LE(domain), userField = utf16LE(user);
  // The fields' lengths are 16-bit.
  for (const Bytes* field : {&domainField, &userField, &r.ntlmv2})
    if (field->size() > 0xFFFF) return std::nullopt;

  // The flags keep those the client asks for that the server also set, drop OEM, always add
  // Unicode and NTLM, and echo target info only when the server offered it.
  const uint32_t flags = ((challenge.flags & kClientFlags) & ~kNegotiateOEM) | kNegotiateUnicode |
                         kNegotiateNTLM | (challenge.flags & kNegotiateTargetInfo);
  // The payload follows the fixed part in this order: domain, user, LM, NT. For example, a 2-byte
  // domain and a 2-byte user give offsets 64, 66, 68 and 92.
  const size_t domainAt = kAuthenticateHeader;
  const size_t userAt = domainAt + domainField.size();
  const size_t lmAt = userAt + userField.size();
  const size_t ntAt = lmAt + r.lmv2.size();
  const size_t end = ntAt + r.ntlmv2.size();
  // The fixed part written next is the 8-byte signature, the 4-byte type, six 8-byte fields and
  // the 4-byte flags, which totals 64 and matches kAuthenticateHeader.
  Bytes out(kSignature);
  put32(out, kAuthenticateType);
  putField(out, r.lmv2.size(), lmAt);
  putField(out, r.ntlmv2.size(), ntAt);
  putField(out, domainField.size(), domainAt);
  putField(out, userField.size(), userAt);
  // Empty fields point at the end of the message, so their offsets stay inside it.
  putField(out, 0, end);  // no workstation
  putField(out, 0, end);  // no session key exchanged
  put32(out, flags);
  out += domainField;
  out += userField;
  out += r.lmv2;
  out += r.ntlmv2;
  return out;
}

}  // namespace cfntlm
