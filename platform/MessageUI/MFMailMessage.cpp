#include "MessageUI/MFMailMessage.h"

#include <cstring>

#include "CommonCrypto/CCBase64.h"
#include "Foundation/NSDate.h"

namespace {

constexpr size_t kLineLimit = 78;
// An encoded word carries at most this many bytes: "=?UTF-8?B?" + 56 base64 characters + "?="
// is 68 long, which fits after "Subject: " and after a folding blank.
constexpr size_t kEncodedWordBytes = 42;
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
  size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
  if (length == 0 || b > 0xF4 || i + length > s.size()) {
    ++i;
    return kReplacement;
  }
  char32_t c = b & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    unsigned char next = byte(i + k);
    if ((next & 0xC0) != 0x80) {
      ++i;
      return kReplacement;
    }
    c = (c << 6) | (next & 0x3F);
  }
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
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
  return c == '\r' || c == '\n' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isControl(char32_t c) {
  return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0);
}

bool isPlainPrintable(std::string_view s) {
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
    if (word > kLineLimit - 2) return false;
  }
  return true;
}

// "Name: value", folded before blanks so that each line keeps within the limit when it can.
std::string foldedPlain(std::string_view name, std::string_view value) {
  std::string out(name);
  out += ":";
  size_t lineLength = out.size();
  size_t start = 0;
  while (!value.empty() && start <= value.size()) {
    size_t end = value.find(' ', start);
    if (end == std::string_view::npos) end = value.size();
    std::string_view word = value.substr(start, end - start);
    if (lineLength + 1 + word.size() > kLineLimit) {
      out += "\r\n";
      lineLength = 0;
    }
    out += ' ';
    out += word;
    lineLength += 1 + word.size();
    start = end + 1;
  }
  return out + "\r\n";
}

// "Name: =?UTF-8?B?...?=", one encoded word a line, each of whole characters.
std::string foldedEncoded(std::string_view name, std::string_view value) {
  std::string out(name);
  out += ":";
  size_t i = 0;
  bool first = true;
  while (i < value.size()) {
    size_t end = i;
    while (end < value.size()) {
      size_t next = end;
      nextCodePoint(value, next);
      if (next - i > kEncodedWordBytes) break;
      end = next;
    }
    out += first ? " " : "\r\n ";
    out += "=?UTF-8?B?" + CCBase64Encode(value.substr(i, end - i)) + "?=";
    first = false;
    i = end;
  }
  return out + "\r\n";
}

bool isAtext(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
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

std::string base64Lines(std::string_view body) {
  std::string encoded = CCBase64Encode(body), out;
  for (size_t i = 0; i < encoded.size(); i += kBodyLineLength)
    out += encoded.substr(i, kBodyLineLength) + "\r\n";
  return out;
}

std::string dateValue(NSDateValue date) {
  NSDateFormatter format;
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

std::vector<std::string> MFMailRecipientsFromText(std::string_view text) {
  std::vector<std::string> out;
  std::string current;
  auto flush = [&] {
    if (!current.empty()) out.push_back(std::move(current));
    current.clear();
  };
  for (char c : text) {
    if (c == ',' || c == ';' || c == ' ' || c == '\t' || c == '\r' || c == '\n')
      flush();
    else
      current += c;
  }
  flush();
  return out;
}

std::string MFMailMessageText(const MFMailMessage& message) {
  std::string to = "To:";
  size_t lineLength = to.size();
  bool first = true;
  for (const auto& address : message.toRecipients) {
    if (!MFMailAddressIsValid(address)) continue;
    if (!first) {
      to += ",";
      ++lineLength;
    }
    if (!first && lineLength + 1 + address.size() > kLineLimit) {
      to += "\r\n";
      lineLength = 0;
    }
    to += " " + address;
    lineLength += 1 + address.size();
    first = false;
  }
  to += "\r\n";

  std::string subject = MFMailSubjectLine(message.subject);
  std::string text = to;
  text +=
      isPlainValue(subject) ? foldedPlain("Subject", subject) : foldedEncoded("Subject", subject);
  text += "Date: " + dateValue(message.date) + "\r\n";
  text += "MIME-Version: 1.0\r\n";
  text += std::string("Content-Type: ") + (message.isHTML ? "text/html" : "text/plain") +
          "; charset=UTF-8\r\n";
  text += "Content-Transfer-Encoding: base64\r\n\r\n";
  return text + base64Lines(message.body);
}
