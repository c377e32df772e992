#include "mail/MailMessageFuzzCheck.h"

#include "CommonCrypto/CCBase64.h"
#include "MessageUI/MFMailMessage.h"

namespace {

const char* const kWrittenHeaders[] = {"To",           "Subject",      "Date",
                                       "MIME-Version", "Content-Type", "Content-Transfer-Encoding"};

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The words of an unstructured value: encoded words decoded (the blanks between two of them
// dropped), anything else as it stands.
std::optional<std::string> decodedSubject(std::string_view value, std::string* fault) {
  if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  if (value.find("=?") == std::string_view::npos) return std::string(value);
  std::string out;
  size_t i = 0;
  while (i < value.size()) {
    if (value[i] == ' ') {
      ++i;
      continue;
    }
    size_t end = value.find(' ', i);
    if (end == std::string_view::npos) end = value.size();
    std::string_view word = value.substr(i, end - i);
    constexpr std::string_view kOpen = "=?UTF-8?B?";
    if (word.size() < kOpen.size() + 2 || word.substr(0, kOpen.size()) != kOpen ||
        word.substr(word.size() - 2) != "?=") {
      if (fault) *fault = "a subject mixes encoded words with plain text: " + std::string(word);
      return std::nullopt;
    }
    if (word.size() > 75) {
      if (fault) *fault = "an encoded word longer than 75 characters";
      return std::nullopt;
    }
    auto bytes = CCBase64Decode(word.substr(kOpen.size(), word.size() - kOpen.size() - 2));
    if (!bytes) {
      if (fault) *fault = "an encoded word that is not base64: " + std::string(word);
      return std::nullopt;
    }
    out += *bytes;
    i = end;
  }
  return out;
}

std::string fuzzField(std::string_view& rest) {
  size_t nul = rest.find('\0');
  std::string field(rest.substr(0, nul));
  rest = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
  return field;
}

}  // namespace

std::optional<ReadMail> readWrittenMail(std::string_view text, std::string* fault) {
  auto fail = [&](std::string why) -> std::optional<ReadMail> {
    if (fault) *fault = std::move(why);
    return std::nullopt;
  };
  size_t split = text.find("\r\n\r\n");
  if (split == std::string_view::npos) return fail("no blank line after the headers");
  std::string_view head = text.substr(0, split + 2), body = text.substr(split + 4);
  ReadMail mail;
  size_t start = 0;
  while (start < head.size()) {
    size_t end = head.find("\r\n", start);
    std::string_view line = head.substr(start, end - start);
    start = end + 2;
    for (char c : line)
      if (c < 0x20 || c > 0x7E) return fail("a header byte outside printable ASCII");
    if (line.front() == ' ') {
      if (mail.headers.empty()) return fail("a folded line before any header");
      if (trimmed(line).empty()) return fail("a folded line of blanks only");
      mail.headers.back().second += line;
    } else {
      size_t colon = line.find(':');
      if (colon == std::string_view::npos || colon == 0) return fail("a header without a name");
      mail.headers.emplace_back(std::string(line.substr(0, colon)),
                                std::string(line.substr(colon + 1)));
    }
    bool to = mail.headers.back().first == "To";
    if (line.size() > (to ? 998 : 78))
      return fail("a header line of " + std::to_string(line.size()) + " characters");
  }
  if (mail.headers.size() != std::size(kWrittenHeaders))
    return fail(std::to_string(mail.headers.size()) + " headers");
  for (size_t i = 0; i < mail.headers.size(); ++i)
    if (mail.headers[i].first != kWrittenHeaders[i])
      return fail("the header " + mail.headers[i].first + " where " + kWrittenHeaders[i] +
                  " belongs");
  std::string_view to = mail.headers[0].second;
  while (!to.empty()) {
    size_t comma = to.find(',');
    std::string_view address = trimmed(to.substr(0, comma));
    if (address.empty()) return fail("an empty address in To");
    mail.to.emplace_back(address);
    to = comma == std::string_view::npos ? std::string_view() : to.substr(comma + 1);
  }
  std::string subjectFault;
  auto subject = decodedSubject(mail.headers[1].second, &subjectFault);
  if (!subject) return fail(subjectFault);
  mail.subject = *subject;
  if (mail.headers[5].second != " base64") return fail("a body that is not base64");
  std::string encoded;
  for (size_t i = 0; i < body.size();) {
    size_t end = body.find("\r\n", i);
    if (end == std::string_view::npos) return fail("a body line without its line end");
    if (end - i > 76) return fail("a body line longer than 76 characters");
    encoded += body.substr(i, end - i);
    i = end + 2;
  }
  if (!encoded.empty()) {
    auto decoded = CCBase64Decode(encoded);
    if (!decoded) return fail("a body that does not decode");
    mail.body = *decoded;
  }
  return mail;
}

std::string mailMessageFuzzCheck(const uint8_t* data, size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  bool html = !rest.empty() && (rest.front() & 1);
  if (!rest.empty()) rest.remove_prefix(1);
  std::string recipients = fuzzField(rest);
  MFMailMessage message;
  message.subject = fuzzField(rest);
  message.body = std::string(rest);
  message.isHTML = html;
  std::vector<std::string> plain;
  for (size_t i = 0; i <= recipients.size();) {
    size_t end = recipients.find('\n', i);
    if (end == std::string::npos) end = recipients.size();
    message.toRecipients.push_back(recipients.substr(i, end - i));
    if (MFMailAddressIsValid(message.toRecipients.back()))
      plain.push_back(message.toRecipients.back());
    i = end + 1;
  }

  std::string text = MFMailMessageText(message), fault;
  auto mail = readWrittenMail(text, &fault);
  if (!mail) return "the written mail does not read: " + fault;
  if (mail->to != plain) return "To is not the plain addresses given";
  std::string oneLine = MFMailSubjectLine(message.subject);
  if (oneLine.find_first_of("\r\n") != std::string::npos)
    return "the subject on one line still breaks";
  if (mail->subject != oneLine) return "the subject does not read back";
  if (mail->body != message.body) return "the body does not read back";
  std::string type = html ? " text/html; charset=UTF-8" : " text/plain; charset=UTF-8";
  if (mail->headers[4].second != type) return "the content type is" + mail->headers[4].second;
  return {};
}
