/*
 * Turns a composed mail into the text the outbox stores, and splits and checks what the reader
 * types as recipients. MFMailMessageText builds every header through foldedTokens. Each recipient
 * first passes MFMailRecipientFromText, then recipientTokens chooses words, a quoted string or
 * encoded words for its name. The subject passes MFMailSubjectLine, then isPlainValue chooses
 * between blank-separated words and encodedWords. nextCodePoint is shared by the subject cleaning,
 * the name check and the encoded-word splitting, which cuts only at the code point boundaries it
 * finds. MFMailRecipientsFromText only splits a field into pieces, and MFMailRecipientFromText
 * later accepts or drops each one; no function keeps state.
 */
#include "MessageUI/MFMailMessage.h"

#include <algorithm>
#include <cstring>

#include "CommonCrypto/CCBase64.h"
#include "Foundation/NSDate.h"
#include "Foundation/NSString.h"

namespace {

// The longest header line, CRLF not counted; foldedTokens breaks lines to stay within it.
constexpr size_t kLineLimit = 78;
// An encoded word carries at most this many bytes: "=?UTF-8?B?" + 56 base64 characters + "?="
// is 68 long, which fits after "Subject: " and after a folding blank.
constexpr size_t kEncodedWordBytes = 42;
// Base64 characters per body line, each line followed by CRLF.
constexpr size_t kBodyLineLength = 76;
constexpr char32_t kReplacement = 0xFFFD;

// The code point at `i` (moving `i` past it), or U+FFFD for one byte that starts no valid
// sequence (overlong forms, surrogates and values past U+10FFFF are not valid).
char32_t nextCodePoint(std::string_view s, size_t& i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b = byte(i);
  if (b < 0x80) {
    ++i;
    return b;
  }
  // The lead byte sets the length: 0xC0–0xDF two, 0xE0–0xEF three, 0xF0 and up four; a
  // continuation byte (0x80–0xBF) gets 0 and is replaced, as is a lead past 0xF4 or a sequence
  // running past the end.
  size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
  if (length == 0 || b > 0xF4 || i + length > s.size()) {
    ++i;
    return kReplacement;
  }
  // Keeps the lead byte's payload bits: for length 3 the mask is 0x7F >> 3 = 0x0F, so 0xE4
  // contributes 4.
  char32_t c = b & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    unsigned char next = byte(i + k);
    if ((next & 0xC0) != 0x80) {
      // Only the lead byte is consumed, so the next call starts again at the byte that broke the
      // sequence.
      ++i;
      return kReplacement;
    }
    c = (c << 6) | (next & 0x3F);
  }
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  // kLeast is the smallest value each length may encode: C0 80 decodes to 0, below 0x80, so that
  // overlong form becomes U+FFFD.
  if (c < kLeast[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++i;
    return kReplacement;
  }
  i += length;
  return c;
}

void putCodePoint(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

bool isLineBreak(char32_t c) {
  // CR, LF, NEL and the line and paragraph separators; MFMailSubjectLine tests this before
  // isControl, because CR, LF and NEL are control characters too.
  return c == '\r' || c == '\n' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isControl(char32_t c) {
  return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0);
}

bool isPlainPrintable(std::string_view s) {
  // Where char is signed, bytes above 0x7F are negative and fail c < 0x20; where it is unsigned
  // they fail c > 0x7E, so only 0x20–0x7E pass either way.
  for (char c : s)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

// An unstructured value that can go out as it is: printable ASCII, single blanks between
// words short enough to fold at, and nothing a reader could take for an encoded word.
bool isPlainValue(std::string_view value) {
  if (!isPlainPrintable(value) || value.find("=?") != std::string_view::npos) return false;
  if (!value.empty() && (value.front() == ' ' || value.back() == ' ')) return false;
  if (value.find("  ") != std::string_view::npos) return false;
  size_t word = 0;
  for (char c : value) {
    word = c == ' ' ? 0 : word + 1;
    // A 76-character word after its folding blank makes a 77-character line, within the limit.
    if (word > kLineLimit - 2) return false;
  }
  return true;
}

// "Name:" and the tokens, each after a blank; a line that would grow past the limit is folded
// (CRLF and the blank) before the token.  A token longer than a line keeps a line of its own.
std::string foldedTokens(std::string_view name, const std::vector<std::string>& tokens) {
  std::string out(name);
  out += ":";
  size_t lineLength = out.size();
  for (const auto& token : tokens) {
    // With "Subject:" (8 long), a 70-character token gives 8 + 1 + 70 = 79 > 78, so it moves to a
    // new line; even the first token can move, leaving "Name:" alone on its line.
    if (lineLength + 1 + token.size() > kLineLimit) {
      out += "\r\n";
      lineLength = 0;
    }
    out += ' ';
    out += token;
    lineLength += 1 + token.size();
  }
  return out + "\r\n";
}

std::vector<std::string> blankSeparatedWords(std::string_view value) {
  std::vector<std::string> words;
  size_t start = 0;
  // Testing start <= size lets a trailing blank yield a last empty word: "a b" gives {"a","b"}, "a
  // " gives {"a",""}; an empty value gives no words.
  while (!value.empty() && start <= value.size()) {
    size_t end = value.find(' ', start);
    if (end == std::string_view::npos) end = value.size();
    words.emplace_back(value.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// "=?UTF-8?B?...?=" words of whole characters that together hold the value.
std::vector<std::string> encodedWords(std::string_view value) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < value.size()) {
    size_t end = i;
    while (end < value.size()) {
      size_t next = end;
      nextCodePoint(value, next);
      // Counts bytes from the word's start: 3-byte characters fit 14 to a word (42 bytes); no code
      // point exceeds 4 bytes, so each word takes at least one and the loop always moves on.
      if (next - i > kEncodedWordBytes) break;
      end = next;
    }
    // An empty value gives no words at all.
    words.push_back("=?UTF-8?B?" + CCBase64Encode(value.substr(i, end - i)) + "?=");
    i = end;
  }
  return words;
}

bool isAtext(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  // For '\0', strchr would match the string's terminating NUL, so that byte is excluded first.
  return c != '\0' && std::strchr("!#$%&'*+-/=?^_`{|}~", c) != nullptr;
}

bool isDomainLabel(std::string_view label) {
  if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
    return false;
  for (char c : label)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'))
      return false;
  return true;
}

std::string_view withoutOuterBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A display name that can go out as words: atoms of atext parted by single blanks, each short
// enough to fold at, and nothing a reader could take for an encoded word.
bool isAtomPhrase(std::string_view name) {
  if (name.empty() || name.front() == ' ' || name.back() == ' ' ||
      name.find("  ") != std::string_view::npos || name.find("=?") != std::string_view::npos)
    return false;
  size_t word = 0;
  for (char c : name) {
    if (c != ' ' && !isAtext(c)) return false;
    word = c == ' ' ? 0 : word + 1;
    if (word > kLineLimit - 2) return false;
  }
  return true;
}

// A display name that can go out as a quoted string on a line of its own; one that looks like
// an encoded word is encoded instead, since readers do not decode inside quotes.
bool isQuotableName(std::string_view name) {
  return isPlainPrintable(name) && name.find("=?") == std::string_view::npos &&
         name.size() + 2 +
                 std::count_if(name.begin(), name.end(),
                               [](char c) { return c == '"' || c == '\\'; }) <=
             kLineLimit - 2;
}

std::vector<std::string> recipientTokens(const MFMailRecipient& recipient) {
  // With no name, the bare address is the one token, without angle brackets.
  if (recipient.name.empty()) return {recipient.address};
  std::vector<std::string> tokens;
  if (isAtomPhrase(recipient.name)) {
    tokens = blankSeparatedWords(recipient.name);
  } else if (isQuotableName(recipient.name)) {
    std::string quoted = "\"";
    for (char c : recipient.name) {
      if (c == '"' || c == '\\') quoted += '\\';
      quoted += c;
    }
    // Each quote or backslash gets a backslash first: a"b goes out as "a\"b".
    tokens.push_back(quoted + "\"");
  } else {
    tokens = encodedWords(recipient.name);
  }
  // The bracketed address is always the last token, after the name's tokens.
  tokens.push_back("<" + recipient.address + ">");
  return tokens;
}

std::string base64Lines(std::string_view body) {
  std::string encoded = CCBase64Encode(body), out;
  for (size_t i = 0; i < encoded.size(); i += kBodyLineLength)
    out += encoded.substr(i, kBodyLineLength) + "\r\n";
  return out;
}

std::string dateValue(NSDateValue date) {
  NSDateFormatter format;
  // The POSIX locale keeps day and month names in English and the Gregorian calendar, whatever the
  // device's locale is.
  format.setLocale("en_US_POSIX");
  format.setDateFormat("EEE, dd MMM yyyy HH:mm:ss Z");
  return format.stringFromDate(date);
}

}  // namespace

std::string MFMailSubjectLine(std::string_view subject) {
  std::string out;
  bool inBreak = false;
  for (size_t i = 0; i < subject.size();) {
    char32_t c = nextCodePoint(subject, i);
    if (isLineBreak(c)) {
      // "a\r\nb" becomes "a b"; in "a\r\n\tb" the tab ends the run of breaks and adds its own
      // blank, giving "a  b".
      if (!inBreak) out += ' ';
      inBreak = true;
      continue;
    }
    inBreak = false;
    if (isControl(c)) {
      out += ' ';
      continue;
    }
    putCodePoint(out, c);
  }
  return out;
}

bool MFMailAddressIsValid(std::string_view address) {
  if (address.size() > 254) return false;
  size_t at = address.find('@');
  if (at == std::string_view::npos || address.find('@', at + 1) != std::string_view::npos)
    return false;
  std::string_view local = address.substr(0, at), domain = address.substr(at + 1);
  if (local.empty() || local.size() > 64 || local.front() == '.' || local.back() == '.' ||
      local.find("..") != std::string_view::npos)
    return false;
  for (char c : local)
    if (c != '.' && !isAtext(c)) return false;
  size_t labels = 0;
  // Splits the domain at each dot: "b.cn" gives two labels and passes; "b." ends in an empty label
  // and "cn" alone is one label, so both fail.
  for (size_t start = 0;;) {
    size_t dot = domain.find('.', start);
    std::string_view label =
        domain.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (!isDomainLabel(label)) return false;
    ++labels;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return labels >= 2;
}

std::optional<MFMailRecipient> MFMailRecipientFromText(std::string_view text) {
  text = withoutOuterBlanks(text);
  if (text.empty()) return std::nullopt;
  if (text.back() != '>') {
    if (!MFMailAddressIsValid(text)) return std::nullopt;
    return MFMailRecipient{"", std::string(text)};
  }
  // The last '<' is used, so a quoted name may itself hold '<'; an unquoted one holding it is
  // rejected below.
  size_t open = text.rfind('<');
  if (open == std::string_view::npos) return std::nullopt;
  std::string_view address = text.substr(open + 1, text.size() - open - 2);
  if (!MFMailAddressIsValid(address)) return std::nullopt;
  std::string_view phrase = withoutOuterBlanks(text.substr(0, open));
  std::string name;
  if (!phrase.empty() && phrase.front() == '"') {
    size_t i = 1;
    bool closed = false;
    for (; i < phrase.size(); ++i) {
      // A backslash puts the next character into the name without itself; a backslash as the
      // phrase's last character is kept as it is.
      if (phrase[i] == '\\' && i + 1 < phrase.size()) {
        name += phrase[++i];
      } else if (phrase[i] == '"') {
        closed = true;
        ++i;
        break;
      } else {
        name += phrase[i];
      }
    }
    if (!closed || i != phrase.size()) return std::nullopt;
  } else {
    if (phrase.find_first_of("\"<>") != std::string_view::npos) return std::nullopt;
    name = phrase;
  }
  if (!isValidUTF8(name)) return std::nullopt;
  for (size_t i = 0; i < name.size();) {
    char32_t c = nextCodePoint(name, i);
    // A name with a control character or line break is refused, so it can never carry a CR or LF
    // into the From or To line.
    if (isControl(c) || isLineBreak(c)) return std::nullopt;
  }
  return MFMailRecipient{std::move(name), std::string(address)};
}

std::vector<std::string> MFMailRecipientsFromText(std::string_view text) {
  std::vector<std::string> out;
  std::string current;
  bool quoted = false, bracketed = false;
  auto flush = [&] {
    std::string_view piece = withoutOuterBlanks(current);
    if (piece.find_first_of("<\"") != std::string_view::npos) {
      out.emplace_back(piece);
    } else {
      // Plain addresses typed with blanks between them.
      for (const auto& word : blankSeparatedWords(piece))
        if (!withoutOuterBlanks(word).empty()) out.emplace_back(withoutOuterBlanks(word));
    }
    current.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      // A line break ends the piece and clears both states, so a quote or bracket left open ends
      // at the line.
      quoted = bracketed = false;
      flush();
    } else if (quoted) {
      current += c;
      if (c == '\\' && i + 1 < text.size()) {
        current += text[++i];
      } else if (c == '"') {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
      current += c;
    } else if (c == '<' || c == '>') {
      bracketed = c == '<';
      current += c;
    } else if ((c == ',' || c == ';') && !bracketed) {
      flush();
    } else {
      // Tabs outside quotes become blanks, so the blank splitting in flush also splits at them.
      current += c == '\t' ? ' ' : c;
    }
  }
  flush();
  return out;
}

std::string MFMailMessageText(const MFMailMessage& message) {
  auto sender = MFMailRecipientFromText(message.from);
  // A sender that is not a valid recipient is replaced by the device's account.
  if (!sender) sender = MFMailRecipientFromText(MFMailDeviceAccount);
  std::string text = foldedTokens("From", recipientTokens(*sender));
  std::vector<std::string> to;
  for (const auto& typed : message.toRecipients) {
    auto recipient = MFMailRecipientFromText(typed);
    if (!recipient) continue;
    if (!to.empty()) to.back() += ",";
    for (auto& token : recipientTokens(*recipient)) to.push_back(std::move(token));
  }
  // With no valid recipient left, the To header is left out.
  if (!to.empty()) text += foldedTokens("To", to);

  std::string subject = MFMailSubjectLine(message.subject);
  text += foldedTokens(
      "Subject", isPlainValue(subject) ? blankSeparatedWords(subject) : encodedWords(subject));
  text += "Date: " + dateValue(message.date) + "\r\n";
  text += "MIME-Version: 1.0\r\n";
  text += std::string("Content-Type: ") + (message.isHTML ? "text/html" : "text/plain") +
          "; charset=UTF-8\r\n";
  text += "Content-Transfer-Encoding: base64\r\n\r\n";
  return text + base64Lines(message.body);
}
