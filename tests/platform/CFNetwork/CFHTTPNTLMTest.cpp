// NTLM answered with version 2 responses: the protocol's published example, the handshake of
// an authentication object, and challenge messages that are not what they claim.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CFNetwork/CFHTTPAuthentication.h"
#include "CFNetwork/CFHTTPMessage.h"
#include "CFNetwork/CFHTTPNTLM.h"
#include "CommonCrypto/CCBase64.h"
#include "support/NTLMPeer.h"

using testsupport::NTLMPeer;

namespace {

// Hexadecimal digits, blanks between them ignored.
std::string fromHex(std::string_view hex) {
  std::string digits;
  for (char c : hex)
    if (c != ' ') digits += c;
  std::string out;
  for (size_t i = 0; i + 1 < digits.size(); i += 2)
    out += char(std::stoi(digits.substr(i, 2), nullptr, 16));
  return out;
}

std::string toHex(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// The published NTLMv2 example: user "User" of domain "Domain", password "Password", server
// "Server", server challenge 0123456789abcdef, client challenge aaaaaaaaaaaaaaaa, time 0.
const std::array<uint8_t, 8> kServerChallenge = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
const cfntlm::ClientChallenge kClientChallenge = {0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa};
// Its challenge message, with the target name "Server" and the target information naming
// domain and server.
const std::string kExampleChallenge = fromHex(
    "4e544c4d53535000 02000000 0c000c0038000000 33828ae2 0123456789abcdef 0000000000000000 "
    "2400240044000000 060070170000000f "
    "530065007200760065007200 "
    "02000c0044006f006d00610069006e00 01000c00530065007200760065007200 00000000");
const std::string kExampleTargetInfo =
    fromHex("02000c0044006f006d00610069006e00 01000c00530065007200760065007200 00000000");

std::shared_ptr<CFHTTPMessage> challengeResponse(int status, std::vector<std::string> challenges) {
  auto m = CFHTTPMessage::createEmptyResponse();
  m->setStatusLine("HTTP/1.1 " + std::to_string(status) + " X");
  for (auto& c : challenges)
    m->appendHeaderLine(status == 407 ? "Proxy-Authenticate" : "WWW-Authenticate", c);
  m->setHeaderComplete();
  return m;
}

ValueDictionary ntlmCredentials(const std::string& user, const std::string& password,
                                const std::string& domain) {
  return makeDictionary({{std::string(kCFHTTPAuthenticationUsername), Value(user)},
                         {std::string(kCFHTTPAuthenticationPassword), Value(password)},
                         {std::string(kCFHTTPAuthenticationAccountDomain), Value(domain)}});
}

// The message of an "NTLM <base64>" header of the request.
std::string sentMessage(const CFHTTPMessage& request, std::string_view field) {
  auto value = request.headerFieldValue(field);
  if (!value) return {};
  return NTLMPeer::token(*value).value_or("");
}

}  // namespace

TEST(CFHTTPNTLM, ThePublishedVersionTwoExampleComesOut) {
  const std::string key = cfntlm::ntowfv2("Password", "User", "Domain");
  EXPECT_EQ(toHex(key), "0c868a403bfd7a93a3001ef22ef02e3f");
  const cfntlm::Responses r =
      cfntlm::responses(key, kServerChallenge, kClientChallenge, 0, kExampleTargetInfo);
  EXPECT_EQ(toHex(r.ntProofStr()), "68cd0ab851e51c96aabc927bebef6a1c");
  EXPECT_EQ(toHex(r.lmv2), "86c35097ac9cec102554764a57cccc19aaaaaaaaaaaaaaaa");
  EXPECT_EQ(toHex(r.sessionBaseKey), "8de40ccadbc14a82f15cb0ad0de95ca3");
  // The blob: version, reserved, time, client challenge, reserved, target information, reserved.
  EXPECT_EQ(toHex(r.ntlmv2.substr(16)),
            "0101000000000000"
            "0000000000000000"
            "aaaaaaaaaaaaaaaa"
            "00000000" +
                toHex(kExampleTargetInfo) + "00000000");

  // The example's challenge message reads, and the authenticate message made from it carries
  // the same proofs, the user and the domain.
  auto challenge = cfntlm::readChallengeMessage(kExampleChallenge);
  ASSERT_TRUE(challenge);
  EXPECT_EQ(challenge->flags, 0xe28a8233u);
  EXPECT_EQ(challenge->serverChallenge, kServerChallenge);
  EXPECT_EQ(challenge->targetName, cfntlm::utf16LE("Server"));
  EXPECT_EQ(challenge->targetInfo, kExampleTargetInfo);
  EXPECT_FALSE(challenge->timestamp);
  auto message =
      cfntlm::authenticateMessage(*challenge, "User", "Password", "Domain", kClientChallenge, 0);
  ASSERT_TRUE(message);
  auto sent = NTLMPeer::readAuthenticateMessage(*message);
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->user, cfntlm::utf16LE("User"));
  EXPECT_EQ(sent->domain, cfntlm::utf16LE("Domain"));
  EXPECT_EQ(sent->ntResponse, r.ntlmv2);
  EXPECT_EQ(sent->lmResponse, r.lmv2);
  EXPECT_TRUE(sent->flags & cfntlm::kNegotiateUnicode);
  EXPECT_TRUE(NTLMPeer::proves(*sent, kServerChallenge, "Password", "User", "Domain"));
  EXPECT_FALSE(NTLMPeer::proves(*sent, kServerChallenge, "password", "User", "Domain"));
}

TEST(CFHTTPNTLM, TheTimeOfThePeerIsUsedWhenItGivesOne) {
  // Target information holding MsvAvTimestamp (7) before its end marker.
  std::string info = fromHex("07000800 0102030405060708 00000000");
  std::string m = kExampleChallenge.substr(0, 40);
  m += fromHex("1000100030000000");  // the target information at 48, 16 bytes
  m.resize(48, '\0');
  m.replace(12, 8, fromHex("0000000000000000"));  // no target name
  m += info;
  auto challenge = cfntlm::readChallengeMessage(m);
  ASSERT_TRUE(challenge);
  ASSERT_TRUE(challenge->timestamp);
  EXPECT_EQ(*challenge->timestamp, 0x0807060504030201ull);
  auto message = cfntlm::authenticateMessage(*challenge, "u", "p", "", kClientChallenge, 99);
  ASSERT_TRUE(message);
  auto sent = NTLMPeer::readAuthenticateMessage(*message);
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->ntResponse.substr(16 + 8, 8), fromHex("0102030405060708"));
  EXPECT_EQ(cfntlm::timestampFromUnixSeconds(0), 116444736000000000ull);
}

// The peer's bytes decide nothing about where the reader looks: every field stays inside the
// message, and a message larger than any challenge is not read at all.
TEST(CFHTTPNTLM, ChallengeMessagesThatAreNotWhatTheyClaimReadAsNone) {
  auto patched = [](size_t at, std::string_view bytes) {
    std::string m = kExampleChallenge;
    m.replace(at, bytes.size(), bytes);
    return m;
  };
  struct Case {
    const char* what;
    std::string message;
  } cases[] = {
      {"empty", ""},
      {"short", kExampleChallenge.substr(0, 31)},
      {"another signature", patched(0, "NTLMSSQ")},
      {"a negotiate message", patched(8, fromHex("01000000"))},
      {"target name past the end", patched(16, fromHex("ff000000"))},
      {"target name longer than the message", patched(12, fromHex("ffffffff"))},
      {"target information past the end", patched(44, fromHex("80000000"))},
      {"target information reaching past the end", patched(40, fromHex("2500"))},
      {"an offset that wraps", patched(44, fromHex("ffffffff"))},
      {"larger than any challenge", kExampleChallenge + std::string(200000, 'x')},
  };
  for (const Case& c : cases) EXPECT_FALSE(cfntlm::readChallengeMessage(c.message)) << c.what;

  // AV pairs that run past their field are read no further.
  std::string brokenPairs = patched(kExampleChallenge.size() - 4, fromHex("0700ff7f"));
  auto challenge = cfntlm::readChallengeMessage(brokenPairs);
  ASSERT_TRUE(challenge);
  EXPECT_FALSE(challenge->timestamp);

  // The largest target information a challenge can carry reads, but an answer would not fit
  // its field: none is made.
  std::string huge = kExampleChallenge.substr(0, 48);
  huge.replace(12, 8, fromHex("0000000000000000"));
  huge.replace(40, 8, fromHex("ffffffff30000000"));
  huge += std::string(0xFFFF, '\0');
  auto big = cfntlm::readChallengeMessage(huge);
  ASSERT_TRUE(big);
  EXPECT_EQ(big->targetInfo.size(), 0xFFFFu);
  EXPECT_FALSE(cfntlm::authenticateMessage(*big, "u", "p", "d", kClientChallenge, 0));
}

// Credentials applied to an NTLM object make the negotiate message; once the peer's challenge
// has come, the next ones answer it, once; a bare challenge starts over.
TEST(CFHTTPNTLM, AnObjectWalksTheHandshakeForServersAndProxies) {
  for (int status : {401, 407}) {
    SCOPED_TRACE(status);
    const std::string_view field = status == 407 ? "Proxy-Authorization" : "Authorization";
    auto ntlm = CFHTTPAuthentication::createFromResponse(*challengeResponse(status, {"NTLM"}));
    ASSERT_TRUE(ntlm);
    EXPECT_TRUE(ntlm->requiresAccountDomain());
    auto request = CFHTTPMessage::createRequest("GET", "http://h.test/", "HTTP/1.1");
    auto creds = ntlmCredentials("ann", "s3cret", "CORP");
    ASSERT_TRUE(CFHTTPMessageApplyCredentialDictionary(*request, ntlm, creds));
    EXPECT_EQ(NTLMPeer::messageType(sentMessage(*request, field)), 1);

    const std::array<uint8_t, 8> server = {9, 8, 7, 6, 5, 4, 3, 2};
    ntlm->responseReceived(
        *challengeResponse(status, {"NTLM " + CCBase64Encode(NTLMPeer::challengeMessage(server))}));
    EXPECT_TRUE(ntlm->isValid());
    ASSERT_TRUE(CFHTTPMessageApplyCredentialDictionary(*request, ntlm, creds));
    std::string answer = sentMessage(*request, field);
    ASSERT_EQ(NTLMPeer::messageType(answer), 3);
    auto sent = NTLMPeer::readAuthenticateMessage(answer);
    ASSERT_TRUE(sent);
    EXPECT_TRUE(NTLMPeer::proves(*sent, server, "s3cret", "ann", "CORP"));

    // Refused: the object stays valid and the next credentials negotiate again.
    ntlm->responseReceived(*challengeResponse(status, {"NTLM"}));
    EXPECT_TRUE(ntlm->isValid());
    ASSERT_TRUE(CFHTTPMessageApplyCredentialDictionary(*request, ntlm, creds));
    EXPECT_EQ(NTLMPeer::messageType(sentMessage(*request, field)), 1);

    // A challenge message that cannot be read ends the object.
    ntlm->responseReceived(*challengeResponse(status, {"NTLM TlRMTVNTUAACAAAA"}));
    long error = 0;
    EXPECT_FALSE(ntlm->isValid(&error));
    EXPECT_EQ(error, kCFStreamErrorHTTPAuthenticationTypeUnsupported);
  }
  // A response that already carries the challenge message makes an object ready to answer it.
  const std::array<uint8_t, 8> server = {1, 1, 2, 3, 5, 8, 13, 21};
  auto ready = CFHTTPAuthentication::createFromResponse(
      *challengeResponse(401, {"NTLM " + CCBase64Encode(NTLMPeer::challengeMessage(server))}));
  ASSERT_TRUE(ready && ready->isValid());
  auto request = CFHTTPMessage::createRequest("GET", "http://h.test/", "HTTP/1.1");
  ASSERT_TRUE(CFHTTPMessageApplyCredentialDictionary(*request, ready,
                                                     ntlmCredentials("ann", "s3cret", "")));
  auto sent = NTLMPeer::readAuthenticateMessage(sentMessage(*request, "Authorization"));
  ASSERT_TRUE(sent);
  EXPECT_TRUE(NTLMPeer::proves(*sent, server, "s3cret", "ann", ""));
  auto broken = CFHTTPAuthentication::createFromResponse(
      *challengeResponse(401, {"NTLM " + CCBase64Encode(kExampleChallenge.substr(0, 20))}));
  ASSERT_TRUE(broken);
  EXPECT_FALSE(broken->isValid());
}
