#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/NSDate.h"
#include "Foundation/NSPropertyListRead.h"
#include "Foundation/NSString.h"

namespace {

bool isXMLBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Each byte's value as a base64 digit; -1 for a byte that is none.
constexpr std::array<int8_t, 256> kBase64Digits = [] {
  std::array<int8_t, 256> digits{};
  digits.fill(-1);
  constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (size_t i = 0; i < alphabet.size(); ++i) digits[uint8_t(alphabet[i])] = int8_t(i);
  return digits;
}();

// Base64 text with white space anywhere and "=" only at its end; nullopt for anything else.
std::optional<std::string> decodeBase64(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3 + 3);
  uint32_t bits = 0;
  int held = 0;
  bool padded = false;
  for (unsigned char c : text) {
    if (isXMLBlank(char(c))) continue;
    if (c == '=') {
      padded = true;
      continue;
    }
    int digit = kBase64Digits[c];
    if (digit < 0 || padded) return std::nullopt;
    bits = (bits << 6) | uint32_t(digit);
    held += 6;
    if (held >= 8) {
      held -= 8;
      out += char((bits >> held) & 0xFF);
    }
  }
  return out;
}

// Reads the document in one pass over its bytes, element by element, as the property-list
// library's XML reader did (see NSPropertyListRead.h for where it differs).
class XMLPropertyListReader {
 public:
  explicit XMLPropertyListReader(std::string_view data) : d_(data) {}

  Value read() {
    if (d_.find('\0') != std::string_view::npos) return {};
    skipBlanks();
    if (d_.substr(pos_, 3) == "\xEF\xBB\xBF") pos_ += 3;
    std::vector<std::string_view> path;  // the elements open: "plist", "array", "dict"
    std::vector<Value> parents;          // the containers values go into, the innermost last
    Value root;
    std::string key;
    bool hasKey = false;
    bool hasContent = false;  // whether the innermost <plist> holds anything
    while (pos_ < d_.size()) {
      skipBlanks();
      if (pos_ >= d_.size()) break;
      if (d_[pos_] != '<' || ++pos_ >= d_.size()) return {};
      if (d_[pos_] == '?') {
        if (!skipTo("?>", true)) return {};
        pos_ += 2;
        continue;
      }
      if (d_[pos_] == '!') {
        if (d_.size() - pos_ > 3 && d_.compare(pos_, 3, "!--") == 0) {
          pos_ += 3;
          if (!skipTo("-->", false)) return {};
          pos_ += 3;
        } else if (d_.size() - pos_ > 8 && d_.compare(pos_, 8, "!DOCTYPE") == 0) {
          pos_ += 8;
          if (!skipDoctype()) return {};
        } else {
          return {};
        }
        continue;
      }
      // A tag: its name, then anything up to its ">" (quoted text passed over).
      const size_t start = pos_;
      findNext(" \r\n\t<>", false);
      if (pos_ >= d_.size()) return {};
      std::string_view name = d_.substr(start, pos_ - start);
      if (d_[pos_] != '>') findNext("<>", true);
      if (pos_ >= d_.size() || d_[pos_] != '>') return {};
      const bool empty = d_[pos_ - 1] == '/';
      if (empty && pos_ - start - 1 < name.size()) name = name.substr(0, pos_ - start - 1);
      ++pos_;

      if (name == "plist") {
        hasContent = false;
        if (path.empty() && !root.isNil()) break;  // a second document: the first is read
        if (empty) return {};
        path.push_back("plist");
        continue;
      }
      if (name == "/plist") {
        if (!hasContent || path.empty() || path.back() != "plist") return {};
        path.pop_back();
        continue;
      }
      hasContent = true;
      if (name.starts_with('/')) {
        if (path.empty() || path.back() != name.substr(1)) return {};
        path.pop_back();
        parents.pop_back();
        if (parents.empty()) return root;  // the top container is closed: the rest is not read
        hasKey = false;
        continue;
      }
      std::string text;
      Value value;
      if (name == "dict") {
        value = Value(std::make_shared<NSMutableDictionary>());
      } else if (name == "array") {
        value = Value(std::make_shared<NSMutableArray>());
      } else if (name == "string" || name == "key") {
        if (!empty && !content(name, false, true, &text)) return {};
        if (!isValidUTF8(text)) return {};
        // A key names the next value of a dictionary; anywhere else it is a string.
        if (name == "key" && !hasKey && !parents.empty() && parents.back().isDictionary()) {
          key = std::move(text);
          hasKey = true;
          continue;
        }
        value = Value(text);
      } else if (name == "integer") {
        if (!empty && !content(name, true, false, &text)) return {};
        // As C reads it: a sign, then decimal, octal or hexadecimal digits up to the first
        // that is none; beyond 64 bits the largest; negated in 64 bits.
        const bool negative = !text.empty() && text[0] == '-';
        const char* digits = text.c_str() + (!text.empty() && (text[0] == '-' || text[0] == '+'));
        uint64_t v = std::strtoull(digits, nullptr, 0);
        value = Value((long long)int64_t(negative ? 0 - v : v));
      } else if (name == "real") {
        if (!empty && !content(name, true, false, &text)) return {};
        value = Value(std::strtod(text.c_str(), nullptr));
      } else if (name == "true" || name == "false") {
        if (!empty && !content(name, true, false, nullptr)) return {};
        value = Value(name == "true");
      } else if (name == "data") {
        if (!empty && !content(name, true, false, &text)) return {};
        std::optional<std::string> bytes = decodeBase64(text);
        if (!bytes) return {};
        value = Value::data(*bytes);
      } else if (name == "date") {
        // An element without text is the epoch; a text that is no date, 1970.
        double since2001 = 0;
        if (!empty) {
          if (!content(name, true, false, &text)) return {};
          since2001 = double(dateSeconds(text)) - NSTimeIntervalSince1970;
        }
        value = propertyListDate(since2001);
      } else {
        return {};
      }

      const bool container = value.isArray() || value.isDictionary();
      if (root.isNil()) {
        root = value;
        if (!container) return root;  // a scalar at the top: the rest is not read
      } else if (parents.back().isDictionary()) {
        if (!hasKey) return {};
        parents.back().dictionary()->setObject(value, key);
      } else {
        parents.back().array()->addObject(value);
      }
      // Values go into the top container even when it is an empty element.
      if (container && (parents.empty() || !empty)) {
        parents.push_back(value);
        if (parents.size() > kPropertyListMaxDepth) return {};
      }
      if (container && !empty) path.push_back(name);
      hasKey = false;
    }
    if (!path.empty()) return {};
    return root;
  }

 private:
  void skipBlanks() {
    while (pos_ < d_.size() && isXMLBlank(d_[pos_])) ++pos_;
  }

  // Moves to the first of `stops` from here, passing over quoted text when asked; to the end
  // when there is none.
  void findNext(std::string_view stops, bool skipQuotes) {
    while (pos_ < d_.size()) {
      if (skipQuotes && d_[pos_] == '"') {
        pos_ = d_.find('"', pos_ + 1);
        if (pos_ == std::string_view::npos) {
          pos_ = d_.size();
          return;
        }
      }
      if (stops.find(d_[pos_]) != std::string_view::npos) return;
      ++pos_;
    }
  }

  // Moves to where `marker` starts, passing over quoted text when asked; false when it is
  // not there.
  bool skipTo(std::string_view marker, bool skipQuotes) {
    while (pos_ < d_.size()) {
      if (d_.compare(pos_, marker.size(), marker) == 0) return true;
      if (skipQuotes && d_[pos_] == '"') {
        pos_ = d_.find('"', pos_ + 1);
        if (pos_ == std::string_view::npos) break;
      }
      ++pos_;
    }
    pos_ = d_.size();
    return false;
  }

  // Past a document type declaration, from just after "<!DOCTYPE".
  bool skipDoctype() {
    while (pos_ < d_.size()) {
      findNext(" \t\r\n[>", true);
      if (pos_ >= d_.size()) return false;
      if (d_[pos_] == '[') {
        if (!skipTo("]>", true)) return false;
        pos_ += 2;
        return true;
      }
      if (d_[pos_] == '>') {
        ++pos_;
        return true;
      }
      skipBlanks();
    }
    return false;
  }

  // The text of the element `name` up to its closing tag, which it moves past: its comments
  // left out, its CDATA sections as they stand, the entities of the rest replaced when asked
  // (`out` may be null).  False when anything else stands in it or the closing tag is not
  // there.
  bool content(std::string_view name, bool skipLeadingBlanks, bool entities, std::string* out) {
    if (skipLeadingBlanks) skipBlanks();
    for (;;) {
      const size_t lt = d_.find('<', pos_);
      if (lt == std::string_view::npos) return false;
      if (out && !append(d_.substr(pos_, lt - pos_), entities, out)) return false;
      pos_ = lt + 1;
      if (pos_ >= d_.size()) return false;
      if (d_[pos_] == '/') break;
      if (d_[pos_] != '!') return false;
      ++pos_;
      if (pos_ + 1 >= d_.size()) return false;
      if (d_[pos_] == '-' && d_[pos_ + 1] == '-') {
        pos_ += 2;
        if (!skipTo("-->", false)) return false;
        pos_ += 3;
      } else if (d_[pos_] == '[' && d_.size() - pos_ > 9 && d_.compare(pos_, 7, "[CDATA[") == 0) {
        pos_ += 7;
        const size_t begin = pos_;
        if (!skipTo("]]>", false)) return false;
        if (out) out->append(d_.substr(begin, pos_ - begin));
        pos_ += 3;
      } else {
        return false;
      }
    }
    ++pos_;
    if (d_.size() - pos_ <= name.size() || d_.compare(pos_, name.size(), name) != 0) return false;
    pos_ += name.size();
    skipBlanks();
    if (pos_ >= d_.size() || d_[pos_] != '>') return false;
    ++pos_;
    return true;
  }

  // Appends text, its entities replaced when asked; false for an entity that is none.
  static bool append(std::string_view text, bool entities, std::string* out) {
    if (!entities) {
      out->append(text);
      return true;
    }
    for (size_t i = 0; i < text.size();) {
      const size_t amp = text.find('&', i);
      if (amp == std::string_view::npos) {
        out->append(text.substr(i));
        break;
      }
      out->append(text.substr(i, amp - i));
      const size_t semicolon = text.find(';', amp);
      if (semicolon == std::string_view::npos) return false;
      std::string_view entity = text.substr(amp + 1, semicolon - amp - 1);
      if (entity == "amp") {
        *out += '&';
      } else if (entity == "lt") {
        *out += '<';
      } else if (entity == "gt") {
        *out += '>';
      } else if (entity == "apos") {
        *out += '\'';
      } else if (entity == "quot") {
        *out += '"';
      } else if (!appendCharacterReference(entity, out)) {
        return false;
      }
      i = semicolon + 1;
    }
    return true;
  }

  // "#65" or "#x41" (up to 8 characters): the character, which must be one that UTF-8 can
  // carry and not NUL.
  static bool appendCharacterReference(std::string_view entity, std::string* out) {
    if (entity.size() < 2 || entity.size() > 8 || entity[0] != '#') return false;
    const bool hex = entity[1] == 'x' || entity[1] == 'X';
    std::string_view digits = entity.substr(hex ? 2 : 1);
    if (digits.empty()) return false;
    uint32_t code = 0;
    for (char c : digits) {
      int d = c >= '0' && c <= '9'          ? c - '0'
              : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
              : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                            : -1;
      if (d < 0) return false;
      code = code * (hex ? 16 : 10) + uint32_t(d);
    }
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    appendUTF8(*out, char32_t(code));
    return true;
  }

  // A date's text as C's strptime reads "%Y-%m-%dT%H:%M:%SZ" (the fields it did not reach
  // left at zero), in UTC; 1970 for a text of another length.
  static time_t dateSeconds(const std::string& text) {
    if (text.size() < 11 || text.size() >= 32) return 0;
    struct tm fields {};
    strptime(text.c_str(), "%Y-%m-%dT%H:%M:%SZ", &fields);
    fields.tm_isdst = 0;
    return timegm(&fields);
  }

  std::string_view d_;
  size_t pos_ = 0;
};

}  // namespace

Value readXMLPropertyList(std::string_view data) {
  return XMLPropertyListReader(data).read();
}
