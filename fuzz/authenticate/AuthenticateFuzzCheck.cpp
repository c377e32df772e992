/*
 * Splits the input after its first byte into lines and reads each one as a challenge field,
 * checking every challenge's scheme and parameter names. It then builds a 401 or 407 response from
 * those fields, makes an authentication object from it, and checks that the object takes one of
 * the offered schemes. Its validity must agree with whether credentials apply, and any header it
 * writes must be one line in Basic, Digest or NTLM form. After two refusals the object must be
 * done with, except under NTLM, where it must either answer with another NTLM message or be
 * invalid.
 */
#include "authenticate/AuthenticateFuzzCheck.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "CFNetwork/CFHTTPAuthentication.h"
#include "CFNetwork/CFHTTPMessage.h"
#include "CommonCrypto/CCBase64.h"
#include "Foundation/NSString.h"
#include "Foundation/Value.h"

namespace {

using Challenge = CFHTTPAuthentication::Challenge;

// True when no ASCII upper-case letter appears; every other byte passes, including non-ASCII ones.
bool isLower(std::string_view s) {
  return std::none_of(s.begin(), s.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// An empty parameter name holds a token68, which must be its challenge's only parameter; other
// names must be tokens and already lower-cased.
std::string checkChallenges(const std::vector<Challenge>& challenges) {
  for (const auto& c : challenges) {
    if (!CFHTTPMessage::isToken(c.scheme)) return "a scheme that is no token: " + c.scheme;
    for (const auto& [name, value] : c.params) {
      if (name.empty()) {
        if (c.params.size() != 1) return "a token68 beside parameters";
        continue;
      }
      if (!CFHTTPMessage::isToken(name)) return "a parameter name that is no token: " + name;
      if (!isLower(name)) return "a parameter name not lower-cased: " + name;
    }
  }
  return {};
}

// "NTLM " and the base64 of a message of the protocol.
bool ntlmMessage(std::string_view header) {
  // The 5 skips "NTLM " itself.
  if (!header.starts_with("NTLM ")) return false;
  std::optional<std::string> bytes = CCBase64Decode(header.substr(5));
  // At least 12 decoded bytes, the first 8 being the signature; the explicit length of 8 keeps its
  // NUL, where a plain literal would stop before it.
  return bytes && bytes->size() >= 12 && bytes->compare(0, 8, std::string("NTLMSSP\0", 8)) == 0;
}

}  // namespace

std::string authenticateFuzzCheck(const uint8_t* data, size_t size) {
  // An empty input has no first byte to choose between proxy and server, so it passes unchecked.
  if (size == 0) return {};
  const bool proxy = data[0] & 1;
  // For example, the input "\x01a\nb" gives a proxy and the lines "a" and "b".
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);

  // A field value as the response reader hands it over: one line, without NUL or CR.
  std::vector<std::string> fields;
  std::vector<Challenge> offered;
  // Because of `<=`, an empty rest or a trailing newline still gives a last, empty field: "a\n"
  // gives "a" and "".
  for (size_t at = 0; at <= rest.size();) {
    size_t end = std::min(rest.find('\n', at), rest.size());
    std::string field(rest.substr(at, end - at));
    // Replacing rather than removing keeps the field's length and every other byte in place.
    std::replace(field.begin(), field.end(), '\r', ' ');
    std::replace(field.begin(), field.end(), '\0', ' ');
    // Fields are checked in order, and the first faulty one ends the check.
    auto challenges = CFHTTPAuthentication::parseChallenges(field);
    std::string fault = checkChallenges(challenges);
    if (!fault.empty()) return fault;
    offered.insert(offered.end(), challenges.begin(), challenges.end());
    fields.push_back(std::move(field));
    at = end + 1;
  }

  auto response = CFHTTPMessage::createEmptyResponse();
  // Both status lines are fixed, so a refusal here is the message's fault, not the input's.
  if (!response->setStatusLine(proxy ? "HTTP/1.1 407 Proxy Authentication Required"
                                     : "HTTP/1.1 401 Unauthorized"))
    return "a fixed status line refused";
  for (const auto& f : fields)
    response->appendHeaderLine(proxy ? "Proxy-Authenticate" : "WWW-Authenticate", f);
  response->setHeaderComplete();

  auto auth = CFHTTPAuthentication::createFromResponse(*response);
  // No object is right only when not one challenge was parsed.
  if (!auth) return offered.empty() ? std::string() : "challenges offered, none taken";
  if (offered.empty()) return "a challenge taken where none was offered";
  if (auth->isProxy() != proxy) return "a proxy's challenge taken for a server's, or the reverse";
  const std::string method = auth->copyMethod();
  // The method must equal an offered scheme exactly; case is not folded here.
  if (std::none_of(offered.begin(), offered.end(),
                   [&](const Challenge& c) { return c.scheme == method; }))
    return "a scheme no challenge named: " + method;

  const std::string header = proxy ? "Proxy-Authorization" : "Authorization";
  auto request = CFHTTPMessage::createRequest("GET", "http://h.example/p?q=1", "HTTP/1.1");
  if (!request) return "a fixed request refused";
  // A quote in the user name and a colon in the password put characters with meaning in credential
  // forms through the writer.
  auto credentials =
      makeDictionary({{std::string(kCFHTTPAuthenticationUsername), Value("us\"er")},
                      {std::string(kCFHTTPAuthenticationPassword), Value("pa:ss")},
                      {std::string(kCFHTTPAuthenticationAccountDomain), Value("DOMAIN")}});
  long error = 0;
  const bool valid = auth->isValid(&error);
  // isValid sets the error, which must be 0 exactly when the object is valid.
  if (valid != (error == 0)) return "validity and its reason disagree";
  const bool applied = CFHTTPMessageApplyCredentialDictionary(*request, auth, credentials, &error);
  auto sent = request->headerFieldValue(header);
  if (!valid && applied) return "credentials applied with a challenge that is not valid";
  // A header must be written exactly when the credentials are reported applied.
  if (applied != sent.has_value()) return "credentials applied without a header, or the reverse";
  if (sent) {
    // The three-character view includes NUL in the characters searched for.
    if (sent->find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
      return "the credentials' header holds a line break or NUL: " + *sent;
    if (!sent->starts_with("Basic ") && !sent->starts_with("Digest ") &&
        !sent->starts_with("NTLM "))
      return "credentials of an unexpected form: " + *sent;
    if (sent->starts_with("NTLM ") && !ntlmMessage(*sent))
      return "NTLM credentials that are no NTLM message: " + *sent;
  }

  // The same response is handed back twice, as two refusals.
  auth->responseReceived(*response);
  auth->responseReceived(*response);
  if (!equalsIgnoringASCIICase(method, "NTLM")) {
    // Refused twice without any success between, the object is done with, stale nonce or not.
    if (auth->isValid()) return "a challenge still valid after two refusals";
    return {};
  }
  // NTLM leaves the count of handshakes to the sender: the object answers again (a new
  // negotiate message, or the answer to a challenge message it could read) or is not valid.
  auto again = CFHTTPMessage::createRequest("GET", "http://h.example/p?q=1", "HTTP/1.1");
  const bool stillValid = auth->isValid();
  const bool reapplied = CFHTTPMessageApplyCredentialDictionary(*again, auth, credentials, &error);
  if (reapplied != stillValid) return "an NTLM object valid but refusing, or the reverse";
  // value_or("") makes a missing header fail the NTLM test.
  if (reapplied && !ntlmMessage(again->headerFieldValue(header).value_or("")))
    return "NTLM credentials that are no NTLM message after a refusal";
  return {};
}
