// Internal to the HTTP authentication: the three messages of an NTLM handshake, answered with
// NTLM version 2 responses.
//
// The client opens with a negotiate message (type 1), the peer answers with a challenge
// (type 2: its flags, an 8-byte server challenge and its target information), and the client
// proves the password with an authenticate message (type 3) carrying the LMv2 and NTLMv2
// responses.  The peer checks the proof on the connection that carried its challenge, so the
// three messages must travel on one kept-alive connection.
//
// The challenge is the peer's bytes: reading it never looks outside the message, and a message
// that is short, names a field past its end or is larger than any challenge can be reads as
// none.  No session security is negotiated (no signing, no sealing, no key exchange).
// Pure functions: any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cfntlm {

using Bytes = std::string;
using ClientChallenge = std::array<uint8_t, 8>;

// NTLMSSP_NEGOTIATE_* flags this client asks for.
inline constexpr uint32_t kNegotiateUnicode = 0x00000001;
inline constexpr uint32_t kNegotiateOEM = 0x00000002;
inline constexpr uint32_t kRequestTarget = 0x00000004;
inline constexpr uint32_t kNegotiateNTLM = 0x00000200;
inline constexpr uint32_t kNegotiateAlwaysSign = 0x00008000;
inline constexpr uint32_t kNegotiateExtendedSessionSecurity = 0x00080000;
inline constexpr uint32_t kNegotiateTargetInfo = 0x00800000;
inline constexpr uint32_t kNegotiate128 = 0x20000000;
inline constexpr uint32_t kNegotiate56 = 0x80000000;

// The largest challenge read: its header and two fields of at most 64 KiB each.
inline constexpr size_t kMaxChallengeMessage = 64 + 2 * 0xFFFF;

// What a challenge message (type 2) gives.
struct Challenge {
  uint32_t flags = 0;
  std::array<uint8_t, 8> serverChallenge{};
  Bytes targetName;  // as sent (UTF-16LE when the flags say Unicode)
  Bytes targetInfo;  // the AV pairs, as sent; empty when the message has none
  // The peer's time (MsvAvTimestamp of the target information), when it gave one.
  std::optional<uint64_t> timestamp;
};

// The negotiate message (type 1), ready to be sent in base64.
Bytes negotiateMessage();
// The challenge message (type 2); nullopt when the bytes are not a readable one.
std::optional<Challenge> readChallengeMessage(std::string_view message);

// NTOWFv2: HMAC-MD5 keyed with the MD4 of the UTF-16LE password, over the UTF-16LE of the
// upper-cased user name followed by the domain.  16 bytes.
Bytes ntowfv2(std::string_view password, std::string_view user, std::string_view domain);

// The responses to a challenge.  The blob of the NTLMv2 response is made of the timestamp
// (100 ns ticks since 1601), the client challenge and the target information.
struct Responses {
  Bytes lmv2;            // 24 bytes: HMAC-MD5 of server and client challenges, then the latter
  Bytes ntlmv2;          // NTProofStr (16 bytes), then the blob
  Bytes sessionBaseKey;  // HMAC-MD5 of NTProofStr
  Bytes ntProofStr() const { return ntlmv2.substr(0, 16); }
};
Responses responses(const Bytes& responseKey, const std::array<uint8_t, 8>& serverChallenge,
                    const ClientChallenge& clientChallenge, uint64_t timestamp,
                    std::string_view targetInfo);

// The authenticate message (type 3) for the challenge: user and domain as given, no
// workstation name, the responses above (with the peer's timestamp when it gave one, else
// `timestamp`).  nullopt when a field does not fit its 16-bit length.
std::optional<Bytes> authenticateMessage(const Challenge& challenge, std::string_view user,
                                         std::string_view password, std::string_view domain,
                                         const ClientChallenge& clientChallenge,
                                         uint64_t timestamp);

// Text as UTF-16LE (a byte that is not UTF-8 counts as U+FFFD).
Bytes utf16LE(std::string_view text);
// Seconds since 1970 as the protocol's timestamp.
uint64_t timestampFromUnixSeconds(double seconds);

}  // namespace cfntlm
