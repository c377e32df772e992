/*
 * Writes a mail from fuzzed recipients, subject and body, reads the written text back with a
 * strict reader and checks that it matches. The first byte's low bit picks HTML. The next NUL ends
 * a newline-separated recipient list, the NUL after it ends the subject, and the rest is the body.
 * readWrittenMail splits the headers from the body at the first blank line and enforces the
 * writer's header order, line lengths and printable ASCII. It then parses From and To with
 * readAddressList, the subject with decodedSubject, and base64-decodes the body. Finally the check
 * compares recipients, sender, subject, body and content type with what was given.
 */
#include "mail/MailMessageFuzzCheck.h"

#include "CommonCrypto/CCBase64.h"
#include "MessageUI/MFMailMessage.h"

namespace {

// The order the writer emits headers in; only To may be absent.
const char* const kWrittenHeaders[] = {
    "From", "To", "Subject", "Date", "MIME-Version", "Content-Type", "Content-Transfer-Encoding"};

// Trims spaces only; tabs stay.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

constexpr std::string_view kOpen = "=?UTF-8?B?";

bool isEncodedWord(std::string_view word) {
  return word.size() >= kOpen.size() + 2 && word.substr(0, kOpen.size()) == kOpen &&
         word.substr(word.size() - 2) == "?=";
}

// Words over 75 characters are rejected before decoding, and the payload between the prefix and ?=
// must be base64. The fault is written only when a pointer is given.
std::optional<std::string> decodedWord(std::string_view word, std::string* fault) {
  if (word.size() > 75) {
    if (fault) *fault = "an encoded word longer than 75 characters";
    return std::nullopt;
  }
  auto bytes = CCBase64Decode(word.substr(kOpen.size(), word.size() - kOpen.size() - 2));
  if (!bytes && fault) *fault = "an encoded word that is not base64: " + std::string(word);
  return bytes;
}

// The words of an unstructured value: encoded words decoded (the blanks between two of them
// dropped), anything else as it stands.
std::optional<std::string> decodedSubject(std::string_view value, std::string* fault) {
  // Drops the single space after the colon. A value without "=?" is taken whole as plain text.
  // Otherwise every blank-separated word must be an encoded word, and their decoded bytes are
  // joined with no blanks.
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
    if (!isEncodedWord(word)) {
      if (fault) *fault = "a subject mixes encoded words with plain text: " + std::string(word);
      return std::nullopt;
    }
    auto bytes = decodedWord(word, fault);
    if (!bytes) return std::nullopt;
    out += *bytes;
    i = end;
  }
  return out;
}

// Accepts letters, digits and the listed specials; an empty word is not an atom.
bool isAtom(std::string_view word) {
  for (char a : word)
    if (!((a >= 'a' && a <= 'z') || (a >= 'A' && a <= 'Z') || (a >= '0' && a <= '9') ||
          std::string_view("!#$%&'*+-/=?^_`{|}~").find(a) != std::string_view::npos))
      return false;
  return !word.empty();
}

// An address list as the writer writes it: recipients parted by commas, each a bare address or
// a display name (atoms, one quoted string, or encoded words) and an address in angle brackets.
std::optional<std::vector<MFMailRecipient>> readAddressList(std::string_view value,
                                                            std::string* fault) {
  auto fail = [&](std::string why) -> std::optional<std::vector<MFMailRecipient>> {
    if (fault) *fault = std::move(why);
    return std::nullopt;
  };
  std::vector<MFMailRecipient> list;
  // The recipient being read.
  std::vector<std::string> words;
  std::string name;
  bool quoted = false, encoded = false, bracketed = false;
  // Closes the recipient being read. A bracketed recipient is already in the list. Otherwise the
  // recipient must be one plain word that is a valid address, with no quoted or encoded name. The
  // per-recipient state is then reset. As a result, an empty value, an empty recipient between
  // commas and a trailing comma all fail.
  auto end = [&]() -> bool {
    if (!bracketed) {
      if (words.size() != 1 || quoted || encoded || !MFMailAddressIsValid(words[0])) return false;
      list.push_back({"", words[0]});
    }
    words.clear();
    name.clear();
    quoted = encoded = bracketed = false;
    return true;
  };
  for (size_t i = 0; i < value.size();) {
    char c = value[i];
    if (c == ' ') {
      ++i;
    } else if (c == ',') {
      if (!end()) return fail("a recipient that is neither an address nor a name with one");
      ++i;
    } else if (bracketed) {
      return fail("something after an address in brackets");
    } else if (c == '"') {
      if (quoted || encoded || !words.empty()) return fail("a quoted name after other words");
      size_t k = i + 1;
      // A backslash makes the next character literal. The name ends at the first quote that is not
      // escaped this way.
      for (; k < value.size() && value[k] != '"'; ++k) {
        if (value[k] == '\\') ++k;
        if (k < value.size()) name += value[k];
      }
      if (k >= value.size()) return fail("a quoted name without its end");
      quoted = true;
      i = k + 1;
    } else if (c == '<') {
      // The address runs to the first ">" after the "<". Plain words before it must be atoms and
      // are joined into the name with single spaces; a quoted or encoded name already fills the
      // name and leaves no such words.
      size_t close = value.find('>', i);
      if (close == std::string_view::npos) return fail("an address without its bracket");
      std::string address(value.substr(i + 1, close - i - 1));
      if (!MFMailAddressIsValid(address)) return fail("not a plain address: " + address);
      for (size_t w = 0; w < words.size(); ++w) {
        if (!isAtom(words[w])) return fail("a name's word that is not an atom: " + words[w]);
        name += (w ? " " : "") + words[w];
      }
      // Angle brackets require a display name; a bare address is written without them.
      if (name.empty()) return fail("an address in brackets without a name");
      list.push_back({name, address});
      bracketed = true;
      i = close + 1;
    } else {
      // A word ends at a blank, a comma, a "<" or a quote.
      size_t stop = value.find_first_of(" ,<\"", i);
      if (stop == std::string_view::npos) stop = value.size();
      std::string_view word = value.substr(i, stop - i);
      i = stop;
      // Encoded words may follow one another, and their bytes join the name directly. They may not
      // follow atoms or a quoted name.
      if (isEncodedWord(word)) {
        if (quoted || !words.empty()) return fail("an encoded word after other words");
        auto bytes = decodedWord(word, fault);
        if (!bytes) return std::nullopt;
        name += *bytes;
        encoded = true;
      } else if (quoted || encoded) {
        return fail("a word after a quoted or encoded name");
      } else {
        words.emplace_back(word);
      }
    }
  }
  if (!end()) return fail("a recipient that is neither an address nor a name with one");
  return list;
}

// Takes the text up to the next NUL and moves rest past it. With no NUL, it takes everything and
// leaves rest empty.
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
  // head keeps the CRLF of its last line, so the CRLF search below finds every header line, the
  // last one included.
  std::string_view head = text.substr(0, split + 2), body = text.substr(split + 4);
  ReadMail mail;
  size_t start = 0;
  while (start < head.size()) {
    size_t end = head.find("\r\n", start);
    std::string_view line = head.substr(start, end - start);
    start = end + 2;
    for (char c : line)
      if (c < 0x20 || c > 0x7E) return fail("a header byte outside printable ASCII");
    // A line starting with a blank continues the previous header and is appended with its blank.
    // The length test below then applies to that continuation line alone.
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
    // An address longer than a line cannot be folded.
    bool list = mail.headers.back().first == "To" || mail.headers.back().first == "From";
    if (line.size() > (list ? 998 : 78))
      return fail("a header line of " + std::to_string(line.size()) + " characters");
  }
  // To is left out when no recipient was written.
  size_t expected = 0;
  // Walks the headers against kWrittenHeaders in order, skipping the To slot only when the name
  // there is not To. Any other mismatch, a repeat or an extra header fails, and ending short of
  // the list means a header is missing.
  for (const auto& [name, value] : mail.headers) {
    while (expected < std::size(kWrittenHeaders) && name != kWrittenHeaders[expected] &&
           std::string_view(kWrittenHeaders[expected]) == "To")
      ++expected;
    if (expected >= std::size(kWrittenHeaders) || name != kWrittenHeaders[expected])
      return fail("the header " + name + " out of place");
    ++expected;
  }
  if (expected != std::size(kWrittenHeaders)) return fail("a header is missing");
  std::string listFault;
  // From must hold exactly one recipient.
  auto from = readAddressList(*mail.header("From"), &listFault);
  if (!from || from->size() != 1) return fail("From is not one sender: " + listFault);
  mail.from = from->front();
  if (auto to = mail.header("To")) {
    auto list = readAddressList(*to, &listFault);
    if (!list) return fail("To does not read: " + listFault);
    for (const auto& r : *list) {
      mail.to.push_back(r.address);
      mail.toRecipients.push_back(r);
    }
  }
  std::string subjectFault;
  auto subject = decodedSubject(*mail.header("Subject"), &subjectFault);
  if (!subject) return fail(subjectFault);
  mail.subject = *subject;
  // Values keep the blank after the colon, hence the leading space.
  if (*mail.header("Content-Transfer-Encoding") != " base64")
    return fail("a body that is not base64");
  std::string encoded;
  // Each body line must end in CRLF and hold at most 76 characters. The lines are joined before
  // decoding, and an empty body is left undecoded.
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
  std::vector<MFMailRecipient> valid;
  // The loop runs while i <= size, so an empty list still pushes one empty recipient, and a
  // trailing newline adds another. Only the recipients MFMailRecipientFromText accepts are
  // expected in To.
  for (size_t i = 0; i <= recipients.size();) {
    size_t end = recipients.find('\n', i);
    if (end == std::string::npos) end = recipients.size();
    message.toRecipients.push_back(recipients.substr(i, end - i));
    if (auto r = MFMailRecipientFromText(message.toRecipients.back())) valid.push_back(*r);
    i = end + 1;
  }

  std::string text = MFMailMessageText(message), fault;
  auto mail = readWrittenMail(text, &fault);
  if (!mail) return "the written mail does not read: " + fault;
  if (mail->toRecipients != valid) return "To is not the recipients given";
  // From must be the device's account as a bare address with no name.
  if (mail->from != MFMailRecipient{"", std::string(MFMailDeviceAccount)})
    return "From is not the device's account";
  // The subject is expected as MFMailSubjectLine makes it, not as given, and that form must hold
  // no CR or LF.
  std::string oneLine = MFMailSubjectLine(message.subject);
  if (oneLine.find_first_of("\r\n") != std::string::npos)
    return "the subject on one line still breaks";
  if (mail->subject != oneLine) return "the subject does not read back";
  if (mail->body != message.body) return "the body does not read back";
  // The content type value also keeps its leading space.
  std::string type = html ? " text/html; charset=UTF-8" : " text/plain; charset=UTF-8";
  if (*mail->header("Content-Type") != type)
    return "the content type is" + *mail->header("Content-Type");
  return {};
}
