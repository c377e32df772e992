/*
 * Reads HTTP authentication challenges and answers them with Basic, Digest or NTLM Authorization
 * headers. createFromResponse takes a 401 or 407 response and keeps its most preferred challenge:
 * Digest over Basic over NTLM. CFHTTPMessageApplyCredentialDictionary asks that object for a
 * header and puts it on the request. responseReceived is then fed the next response: it either
 * accepts the credentials, renews a stale Digest nonce once, takes NTLM's challenge message, or
 * marks the password bad. The challenge, NTLM state, nonce count, stale renewals and invalid
 * reason are read and written under mutex_ in the methods shown.
 */
#include "CFNetwork/CFHTTPAuthentication.h"

#include <openssl/rand.h>

#include <cstdio>

#include "CFNetwork/CFHTTPMessage.h"
#include "CFNetwork/CFHTTPNTLM.h"
#include "CommonCrypto/CCBase64.h"
#include "CommonCrypto/CommonDigest.h"
#include "Foundation/Clock.h"
#include "Foundation/NSString.h"

namespace {

// Printable ASCII other than the separator characters listed.
bool isTokenChar(char c) {
  if (c <= ' ' || c >= 127) return false;
  return std::string_view("()<>@,;:\\\"/[]?={}").find(c) == std::string_view::npos;
}

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// Reads challenges by RFC 7235: a scheme, then either a token68 or comma-separated parameters
// (name=token or name="quoted"); a token followed by a blank and no "=" starts the next
// challenge.
class ChallengeReader {
 public:
  explicit ChallengeReader(std::string_view text) : s_(text) {}

  // Each pass skips blanks and commas, reads a scheme, then its parameters. readParameters leaves
  // i_ at the next challenge's scheme or at a comma.
  std::vector<CFHTTPAuthentication::Challenge> read() {
    std::vector<CFHTTPAuthentication::Challenge> out;
    for (;;) {
      skipSeparators();
      if (atEnd()) break;
      std::string scheme = token();
      // A character that cannot start a token would stall the loop, so everything up to the next
      // comma is skipped.
      if (scheme.empty()) {  // not a challenge: skip to the next comma
        while (!atEnd() && s_[i_] != ',') ++i_;
        continue;
      }
      CFHTTPAuthentication::Challenge c;
      c.scheme = scheme;
      readParameters(c);
      out.push_back(std::move(c));
    }
    return out;
  }

 private:
  bool atEnd() const { return i_ >= s_.size(); }
  void skipBlanks() {
    while (!atEnd() && isBlank(s_[i_])) ++i_;
  }
  void skipSeparators() {
    while (!atEnd() && (isBlank(s_[i_]) || s_[i_] == ',')) ++i_;
  }
  // Empty, with i_ unmoved, when the current character is no token character.
  std::string token() {
    size_t start = i_;
    while (!atEnd() && isTokenChar(s_[i_])) ++i_;
    return std::string(s_.substr(start, i_ - start));
  }
  // A backslash takes the next character as it is. An unterminated quote runs to the end of the
  // text.
  std::string quoted() {
    std::string v;
    ++i_;  // the opening quote
    while (!atEnd() && s_[i_] != '"') {
      if (s_[i_] == '\\' && i_ + 1 < s_.size()) ++i_;
      v.push_back(s_[i_++]);
    }
    if (!atEnd()) ++i_;
    return v;
  }

  // First tries a token68. "Basic YWxh" ends at the end of the text and is kept whole. In
  // realm="x", what follows "realm=" is a quote, not the end or a comma, so i_ goes back to start
  // and parameters are read.
  void readParameters(CFHTTPAuthentication::Challenge& c) {
    skipBlanks();
    // token68: letters, digits and -._~+/, any "=" padding, then the end or a comma (base64
    // without padding, such as most NTLM messages, is one too).
    size_t start = i_;
    while (!atEnd() && (std::isalnum(static_cast<unsigned char>(s_[i_])) ||
                        std::string_view("-._~+/").find(s_[i_]) != std::string_view::npos))
      ++i_;
    size_t body = i_;
    while (!atEnd() && s_[i_] == '=') ++i_;
    size_t after = i_;
    skipBlanks();
    if (body > start && (atEnd() || s_[i_] == ',')) {
      // Stored under an empty name; param("") finds it.
      c.params.emplace_back("", std::string(s_.substr(start, after - start)));
      return;
    }
    i_ = start;
    for (;;) {
      skipBlanks();
      size_t at = i_;
      std::string name = token();
      skipBlanks();
      // A token with no "=" after it is the next challenge's scheme, so i_ is put back for read()
      // to see it.
      if (name.empty() || atEnd() || s_[i_] != '=') {
        // The next challenge's scheme (or nothing more).
        i_ = at;
        return;
      }
      ++i_;
      skipBlanks();
      std::string value = (!atEnd() && s_[i_] == '"') ? quoted() : token();
      // Names are lowercased; values are kept as given.
      c.params.emplace_back(lowercaseASCIIString(name), std::move(value));
      skipBlanks();
      if (atEnd()) return;
      if (s_[i_] != ',') return;
      // A comma: another parameter, or the next challenge.
      size_t comma = i_;
      ++i_;
      skipSeparators();
      size_t next = i_;
      token();
      skipBlanks();
      bool parameter = !atEnd() && s_[i_] == '=';
      i_ = parameter ? next : comma;
      if (!parameter) return;
    }
  }

  std::string_view s_;
  size_t i_ = 0;
};

bool isNTLM(std::string_view scheme) {
  return equalsIgnoringASCIICase(scheme, kCFHTTPAuthenticationSchemeNTLM);
}

// 0 marks a scheme this code cannot answer; a challenge with a higher number is chosen over a
// lower one.
int preference(const std::string& scheme) {
  if (equalsIgnoringASCIICase(scheme, kCFHTTPAuthenticationSchemeDigest)) return 3;
  if (equalsIgnoringASCIICase(scheme, kCFHTTPAuthenticationSchemeBasic)) return 2;
  if (isNTLM(scheme)) return 1;
  return 0;
}

// Two lowercase hex digits per byte, high half first.
std::string hex(const unsigned char* bytes, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    out.push_back(digits[bytes[i] >> 4]);
    out.push_back(digits[bytes[i] & 15]);
  }
  return out;
}

// The hex digest of text: SHA-256 when asked, MD5 otherwise.
std::string digestHex(std::string_view text, bool sha256) {
  unsigned char md[CC_SHA256_DIGEST_LENGTH];
  if (sha256) {
    CC_SHA256(text.data(), CC_LONG(text.size()), md);
    return hex(md, CC_SHA256_DIGEST_LENGTH);
  }
  CC_MD5(text.data(), CC_LONG(text.size()), md);
  return hex(md, CC_MD5_DIGEST_LENGTH);
}

// Empty when the dictionary is null, the key is missing, or its value is not a string.
std::string credential(const ValueDictionary& d, std::string_view key) {
  Value v = d ? d->objectForKey(key) : Value();
  return v.isString() ? std::string(v.string()) : std::string();
}

// A quoted-string of a header parameter.
std::string quote(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

// The peer's challenge message in a challenge's token; nullptr when it is none.  Its size is
// bounded before it is decoded.
std::shared_ptr<const cfntlm::Challenge> ntlmChallengeOf(const std::string& token) {
  // Base64 takes 4 characters for every 3 bytes, rounded up. A limit of 300 bytes allows 400
  // characters, and a longer token is refused without being decoded.
  if (token.size() > (cfntlm::kMaxChallengeMessage + 2) / 3 * 4) return nullptr;
  std::optional<std::string> bytes = CCBase64Decode(token);
  if (!bytes) return nullptr;
  std::optional<cfntlm::Challenge> challenge = cfntlm::readChallengeMessage(*bytes);
  return challenge ? std::make_shared<const cfntlm::Challenge>(std::move(*challenge)) : nullptr;
}

// True when any trimmed item of the comma list is "auth" in any case: "auth-int, auth" lists it,
// "auth-int" alone does not.
bool listsAuth(std::string_view qop) {
  for (auto& part : componentsSeparatedByString(std::string(qop), ","))
    if (equalsIgnoringASCIICase(trimmedASCII(part), "auth")) return true;
  return false;
}

}  // namespace

// The first parameter whose name matches in any case.
std::optional<std::string> CFHTTPAuthentication::Challenge::param(std::string_view name) const {
  for (auto& [k, v] : params)
    if (equalsIgnoringASCIICase(k, name)) return v;
  return std::nullopt;
}

std::vector<CFHTTPAuthentication::Challenge> CFHTTPAuthentication::parseChallenges(
    std::string_view value) {
  return ChallengeReader(value).read();
}

// Basic is always valid. Digest needs a known algorithm, a nonce, and "auth" in qop when qop is
// given. NTLM is refused only when it carries a message that does not decode. Any other scheme is
// unsupported.
CFHTTPAuthentication::CFHTTPAuthentication(Challenge challenge, bool proxy)
    : challenge_(std::move(challenge)), proxy_(proxy) {
  const std::string& s = challenge_.scheme;
  if (equalsIgnoringASCIICase(s, kCFHTTPAuthenticationSchemeDigest)) {
    // A Digest challenge without an algorithm means MD5.
    auto algorithm = lowercaseASCIIString(challenge_.param("algorithm").value_or("md5"));
    auto qop = challenge_.param("qop");
    bool known = algorithm == "md5" || algorithm == "md5-sess" || algorithm == "sha-256" ||
                 algorithm == "sha-256-sess";
    if (!known || !challenge_.param("nonce") || (qop && !listsAuth(*qop)))
      invalidReason_ = kCFStreamErrorHTTPAuthenticationTypeUnsupported;
  } else if (isNTLM(s)) {
    // A challenge that carries the peer's challenge message already: the answer to a negotiate
    // message sent before any challenge, with a session's object.
    if (auto token = challenge_.param("")) {
      ntlmChallenge_ = ntlmChallengeOf(*token);
      if (!ntlmChallenge_) invalidReason_ = kCFStreamErrorHTTPAuthenticationTypeUnsupported;
    }
  } else if (preference(s) == 0) {
    invalidReason_ = kCFStreamErrorHTTPAuthenticationTypeUnsupported;
  }
}

// Only a 401 or 407 response carries challenges, and the status decides which header is read.
std::shared_ptr<CFHTTPAuthentication> CFHTTPAuthentication::createFromResponse(
    const CFHTTPMessage& response) {
  int status = response.responseStatusCode();
  if (status != 401 && status != 407) return nullptr;
  const bool proxy = status == 407;
  std::string_view field = proxy ? "Proxy-Authenticate" : "WWW-Authenticate";
  std::optional<Challenge> chosen;
  for (auto& [name, value] : response.headerLines()) {
    if (!equalsIgnoringASCIICase(name, field)) continue;
    // Only a strictly higher preference replaces the choice, so among equals the first one stays:
    // "Basic, Digest" chooses Digest.
    for (auto& c : parseChallenges(value))
      if (!chosen || preference(c.scheme) > preference(chosen->scheme)) chosen = std::move(c);
  }
  // No parseable challenge gives no object.
  if (!chosen) return nullptr;
  return std::make_shared<CFHTTPAuthentication>(std::move(*chosen), proxy);
}

bool CFHTTPAuthentication::isValid(long* error) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (error) *error = invalidReason_;
  return invalidReason_ == 0;
}

std::string CFHTTPAuthentication::copyMethod() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return challenge_.scheme;
}

std::optional<std::string> CFHTTPAuthentication::copyRealm() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return challenge_.param("realm");
}

bool CFHTTPAuthentication::requiresAccountDomain() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return isNTLM(challenge_.scheme);
}

bool CFHTTPAuthentication::requiresUserNameAndPassword() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return preference(challenge_.scheme) > 0;
}

void CFHTTPAuthentication::responseReceived(const CFHTTPMessage& response) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Any other status means the credentials were taken, so a later stale nonce may be renewed
  // again.
  if (response.responseStatusCode() != (proxy_ ? 407 : 401)) {
    staleRenewals_ = 0;  // taken
    return;
  }
  std::string_view field = proxy_ ? "Proxy-Authenticate" : "WWW-Authenticate";
  // An object already invalid keeps its first reason.
  if (invalidReason_) return;
  if (isNTLM(challenge_.scheme)) {
    bool offered = false;
    std::optional<std::string> token;
    for (auto& [name, value] : response.headerLines()) {
      if (!equalsIgnoringASCIICase(name, field)) continue;
      for (auto& c : parseChallenges(value)) {
        if (!isNTLM(c.scheme)) continue;
        offered = true;
        if (auto t = c.param("")) token = std::move(t);
      }
    }
    // The last NTLM token offered in the response is the one taken.
    if (token) {
      // The answer to the negotiate message: the next credentials applied answer it.
      ntlmChallenge_ = ntlmChallengeOf(*token);
      // A token that does not decode ends the handshake as unsupported.
      if (!ntlmChallenge_) invalidReason_ = kCFStreamErrorHTTPAuthenticationTypeUnsupported;
      return;
    }
    if (offered) {
      // The peer refused the answer (or never challenged the negotiate message): the next
      // credentials applied open a new handshake, and whoever applies them decides how many
      // handshakes to try.
      ntlmChallenge_.reset();
      return;
    }
  }
  // Only a Digest challenge marked stale=true that carries a nonce renews the object.
  if (equalsIgnoringASCIICase(challenge_.scheme, kCFHTTPAuthenticationSchemeDigest)) {
    for (auto& [name, value] : response.headerLines()) {
      if (!equalsIgnoringASCIICase(name, field)) continue;
      for (auto& c : parseChallenges(value)) {
        if (!equalsIgnoringASCIICase(c.scheme, kCFHTTPAuthenticationSchemeDigest) ||
            !equalsIgnoringASCIICase(c.param("stale").value_or(""), "true") || !c.param("nonce"))
          continue;
        // Only the nonce aged: the same credentials go again with the new one, once; a peer
        // that finds every new nonce stale as well refuses them.
        if (staleRenewals_ > 0) break;
        staleRenewals_++;
        challenge_ = std::move(c);
        // The new nonce's count starts again, so the next header sends nc=00000001.
        nonceCount_ = 0;
        return;
      }
    }
  }
  // Any other repeated challenge means the credentials were refused: Basic challenged again,
  // Digest not stale or stale twice, or NTLM no longer offered.
  invalidReason_ = kCFStreamErrorHTTPAuthenticationBadPassword;
}

std::string CFHTTPAuthentication::description() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return "<CFHTTPAuthentication " + challenge_.scheme + (proxy_ ? " proxy>" : ">");
}

// Builds the header value for the current challenge. An object already invalid fails with its
// reason and builds nothing.
std::optional<std::string> CFHTTPAuthentication::authorization(const CFHTTPMessage& request,
                                                               const std::string& user,
                                                               const std::string& password,
                                                               const std::string& domain,
                                                               long* error) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (invalidReason_) {
    *error = invalidReason_;
    return std::nullopt;
  }
  const std::string& scheme = challenge_.scheme;
  if (equalsIgnoringASCIICase(scheme, kCFHTTPAuthenticationSchemeBasic))
    return "Basic " + CCBase64Encode(user + ":" + password);
  if (isNTLM(scheme)) {
    // With no challenge message yet, the first step sends NTLM's negotiate message.
    if (!ntlmChallenge_) return "NTLM " + CCBase64Encode(cfntlm::negotiateMessage());
    // A challenge answers once.
    std::shared_ptr<const cfntlm::Challenge> challenge = std::move(ntlmChallenge_);
    ntlmChallenge_.reset();
    cfntlm::ClientChallenge client;
    // RAND_bytes returns 1 only on success; the client challenge is random bytes.
    if (RAND_bytes(client.data(), int(client.size())) != 1) {
      *error = kCFStreamErrorHTTPAuthenticationTypeUnsupported;
      return std::nullopt;
    }
    // The peer compares the time with its own: the real one, whatever clock the app runs on.
    std::optional<std::string> message =
        cfntlm::authenticateMessage(*challenge, user, password, domain, client,
                                    cfntlm::timestampFromUnixSeconds(realClock()->now()));
    if (!message) {
      *error = kCFStreamErrorHTTPAuthenticationTypeUnsupported;
      return std::nullopt;
    }
    return "NTLM " + CCBase64Encode(*message);
  }
  if (!equalsIgnoringASCIICase(scheme, kCFHTTPAuthenticationSchemeDigest)) {
    *error = kCFStreamErrorHTTPAuthenticationTypeUnsupported;
    return std::nullopt;
  }

  std::string host, uri;
  // The uri half is what the Digest hash and header name.
  if (!CFHTTPMessage::splitRequestURL(request.requestURL(), &host, &uri)) {
    *error = kCFStreamErrorHTTPAuthenticationTypeUnsupported;
    return std::nullopt;
  }
  const std::string realm = challenge_.param("realm").value_or("");
  const std::string nonce = challenge_.param("nonce").value_or("");
  // The algorithm is sent back spelled as the challenge gave it; a lowercased copy picks the hash
  // and the -sess step.
  const std::string algorithm = challenge_.param("algorithm").value_or("MD5");
  const std::string lower = lowercaseASCIIString(algorithm);
  const bool sha256 = lower.starts_with("sha-256");
  const bool sess = lower.ends_with("-sess");
  const auto qopList = challenge_.param("qop");
  const bool qop = qopList.has_value();

  unsigned char random[8];
  if (RAND_bytes(random, sizeof random) != 1) {
    *error = kCFStreamErrorHTTPAuthenticationTypeUnsupported;
    return std::nullopt;
  }
  const std::string cnonce = hex(random, sizeof random);
  char nc[9];
  // Eight hex digits, counting the headers made for this nonce: the first is 00000001.
  std::snprintf(nc, sizeof nc, "%08x", ++nonceCount_);

  // HA1 hashes user:realm:password. With -sess it is hashed again with the nonce and cnonce.
  std::string ha1 = digestHex(user + ":" + realm + ":" + password, sha256);
  if (sess) ha1 = digestHex(ha1 + ":" + nonce + ":" + cnonce, sha256);
  const std::string ha2 = digestHex(request.requestMethod() + ":" + uri, sha256);
  // With qop, the response also hashes the count, cnonce and "auth"; without it, only HA1, the
  // nonce and HA2.
  const std::string response =
      qop ? digestHex(ha1 + ":" + nonce + ":" + nc + ":" + cnonce + ":auth:" + ha2, sha256)
          : digestHex(ha1 + ":" + nonce + ":" + ha2, sha256);

  std::string h = "Digest username=" + quote(user) + ", realm=" + quote(realm) +
                  ", nonce=" + quote(nonce) + ", uri=" + quote(uri) +
                  ", response=" + quote(response) + ", algorithm=" + algorithm;
  if (auto opaque = challenge_.param("opaque")) h += ", opaque=" + quote(*opaque);
  // qop=auth is always the one answered: the constructor refused any qop list without it.
  if (qop) h += std::string(", qop=auth, nc=") + nc + ", cnonce=" + quote(cnonce);
  return h;
}

// Puts the header for `authentication` on the request and records on the request which
// authentication it used.
bool CFHTTPMessageApplyCredentialDictionary(
    CFHTTPMessage& request, const std::shared_ptr<CFHTTPAuthentication>& authentication,
    const ValueDictionary& credentials, long* error) {
  long ignored = 0;
  // A null `error` points at a local, so authorization can always write the reason; success leaves
  // 0.
  if (!error) error = &ignored;
  *error = 0;
  if (!authentication || !request.isRequest()) {
    *error = kCFStreamErrorHTTPAuthenticationTypeUnsupported;
    return false;
  }
  std::string user = credential(credentials, kCFHTTPAuthenticationUsername);
  std::string password = credential(credentials, kCFHTTPAuthenticationPassword);
  // An empty user name fails before any header is made, for every scheme with a nonzero
  // preference.
  if (user.empty() && authentication->requiresUserNameAndPassword()) {
    *error = kCFStreamErrorHTTPAuthenticationBadUserName;
    return false;
  }
  std::string domain = credential(credentials, kCFHTTPAuthenticationAccountDomain);
  auto header = authentication->authorization(request, user, password, domain, error);
  if (!header) return false;
  const bool proxy = authentication->isProxy();
  // The header's name follows whether the challenge came from a proxy.
  request.setHeaderFieldValue(proxy ? "Proxy-Authorization" : "Authorization", *header);
  request.setAppliedAuthentication(authentication, proxy);
  return true;
}
