// stringWithFormat: the format read one conversion at a time, each written from its argument.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/NSString.h"

namespace {

void pad(std::string& out, const std::string& piece, int width, bool left) {
  size_t len = utf16Length(piece);
  if (width > 0 && size_t(width) > len) {
    if (left) {
      out += piece;
      out.append(size_t(width) - len, ' ');
    } else {
      out.append(size_t(width) - len, ' ');
      out += piece;
    }
  } else {
    out += piece;
  }
}

// The arguments of a format, taken in turn or by position.
class FormatArguments {
 public:
  explicit FormatArguments(const std::vector<Value>& args) : args_(args) {}
  // The argument at `position` (from 1), or the next one in turn (0); nil past the last.
  Value take(size_t position) {
    if (position) return position <= args_.size() ? args_[position - 1] : Value();
    return next_ < args_.size() ? args_[next_++] : (next_++, Value());
  }

 private:
  const std::vector<Value>& args_;
  size_t next_ = 0;
};

// One conversion: %[position$][flags][width][.precision][length]conversion.
struct FormatConversion {
  size_t position = 0;  // of its argument, from 1; 0: the next in turn
  std::string flags;
  int width = -1, precision = -1;  // -1: none
  int length = 0;                  // 0 = int, 1 = short, 2 = char, 3 = 64-bit
  char conversion = 0;

  bool left() const { return flags.find('-') != std::string::npos; }
  // The C format of it without length and conversion: "%" flags width .precision.
  std::string spec() const {
    std::string spec = "%" + flags;
    if (width >= 0) spec += std::to_string(width);
    if (precision >= 0) spec += "." + std::to_string(precision);
    return spec;
  }
};

// Widths and precisions are taken up to this: what one conversion may make us write stays
// bounded (C's printf would set aside as much as a width asks for).
constexpr int kMostFormatWidth = 1 << 16;

// The digits at format[i] as a number (up to kMostFormatWidth), moving i past them; nullopt when
// there are none.
std::optional<int> readNumber(std::string_view format, size_t& i) {
  const size_t start = i;
  int n = 0;
  for (; i < format.size() && format[i] >= '0' && format[i] <= '9'; ++i)
    n = std::min(n * 10 + (format[i] - '0'), kMostFormatWidth);
  if (i == start) return std::nullopt;
  return n;
}

// Reads the conversion that begins at format[i], just past its '%', moving i past it; '*'
// widths and precisions take their arguments.  False when the format ends inside it.
bool readConversion(std::string_view format, size_t& i, FormatArguments& args,
                    FormatConversion& c) {
  // Positional argument: digits followed by '$'.
  size_t j = i;
  if (std::optional<int> n = readNumber(format, j);
      n && j < format.size() && format[j] == '$' && *n > 0) {
    c.position = size_t(*n);
    i = j + 1;
  }
  while (i < format.size() && std::strchr("-+ #0'", format[i])) {
    if (format[i] != '\'') c.flags += format[i];
    ++i;
  }
  if (i < format.size() && format[i] == '*') {
    const int width = args.take(0).intValue();
    if (width < 0) c.flags += '-';
    c.width = width < 0 ? (width < -kMostFormatWidth ? kMostFormatWidth : -width)
                        : std::min(width, kMostFormatWidth);
    ++i;
  } else if (std::optional<int> width = readNumber(format, i)) {
    c.width = *width;
  }
  if (i < format.size() && format[i] == '.') {
    ++i;
    if (i < format.size() && format[i] == '*') {
      c.precision = std::min(args.take(0).intValue(), kMostFormatWidth);
      ++i;
    } else {
      c.precision = readNumber(format, i).value_or(0);
    }
  }
  while (i < format.size() && std::strchr("hlqLzjt", format[i])) {
    const char m = format[i++];
    if (m == 'h') {
      c.length = c.length == 1 ? 2 : 1;
    } else if (m != 'L') {
      c.length = 3;
    }
  }
  if (i >= format.size()) return false;
  c.conversion = format[i++];
  return true;
}

// What C's snprintf makes of one value, however long.
template <typename T>
void appendPrinted(std::string& out, const std::string& format, T value) {
  char buffer[512];
  const int n = std::snprintf(buffer, sizeof buffer, format.c_str(), value);
  if (n < 0) return;
  if (n < int(sizeof buffer)) {
    out.append(buffer, size_t(n));
    return;
  }
  const size_t at = out.size();
  out.resize(at + size_t(n) + 1);
  std::snprintf(out.data() + at, size_t(n) + 1, format.c_str(), value);
  out.resize(at + size_t(n));
}

void appendSigned(std::string& out, const FormatConversion& c, const Value& v) {
  long long n;
  if (c.length == 3) {
    n = v.longLongValue();
  } else if (c.length == 1) {
    n = short(v.intValue());
  } else if (c.length == 2) {
    n = (signed char)(v.intValue());
  } else {
    n = v.intValue();
  }
  appendPrinted(out, c.spec() + "lld", n);
}

void appendUnsigned(std::string& out, const FormatConversion& c, const Value& v) {
  unsigned long long n = v.kind() == Value::Kind::UInt || v.kind() == Value::Kind::Double
                             ? v.unsignedLongLongValue()
                             : (unsigned long long)v.longLongValue();
  if (c.length == 0) {
    n = uint32_t(n);
  } else if (c.length == 1) {
    n = uint16_t(n);
  } else if (c.length == 2) {
    n = uint8_t(n);
  }
  appendPrinted(out, c.spec() + "ll" + c.conversion, n);
}

// %s: the value's text; its precision counts bytes, never cutting inside a character.
std::string textConversion(const FormatConversion& c, const Value& v) {
  std::string s = v.description();
  if (c.precision >= 0 && size_t(c.precision) < s.size()) {
    size_t cut = size_t(c.precision);
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
    s.resize(cut);
  }
  return s;
}

// %c: a character of a text, or one of a byte's value.
std::string characterOf(const Value& v) {
  std::string s;
  if (v.isString()) {
    const std::string_view t = v.string();
    size_t length = 0;
    if (!t.empty()) {
      codePointAtByteOffset(t, 0, &length);
      s = std::string(t.substr(0, length));
    }
  } else {
    appendUTF8(s, char32_t(uint8_t(v.intValue())));
  }
  return s;
}

// %C: a UTF-16 unit (a lone surrogate as the replacement character).
std::string unitOf(const Value& v) {
  char32_t c = char32_t(uint16_t(v.intValue()));
  if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
  std::string s;
  appendUTF8(s, c);
  return s;
}

// Appends what the conversion makes of its argument; `written`: the conversion as the format
// writes it, appended as it is when it names no conversion.
void appendConversion(std::string& out, const FormatConversion& c, FormatArguments& args,
                      std::string_view written) {
  switch (c.conversion) {
    case '%':
      out += '%';
      return;
    case '@': {
      std::string s = args.take(c.position).description();
      if (c.precision >= 0)
        s = substringToIndex(s, std::min<size_t>(size_t(c.precision), utf16Length(s)));
      pad(out, s, c.width, c.left());
      return;
    }
    case 'd':
    case 'i':
      appendSigned(out, c, args.take(c.position));
      return;
    case 'u':
    case 'o':
    case 'x':
    case 'X':
      appendUnsigned(out, c, args.take(c.position));
      return;
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
      appendPrinted(out, c.spec() + c.conversion, args.take(c.position).doubleValue());
      return;
    case 's':
    case 'S':
      pad(out, textConversion(c, args.take(c.position)), c.width, c.left());
      return;
    case 'c':
      pad(out, characterOf(args.take(c.position)), c.width, c.left());
      return;
    case 'C':
      pad(out, unitOf(args.take(c.position)), c.width, c.left());
      return;
    case 'p': {
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "%p",
                    static_cast<void*>(args.take(c.position).object().get()));
      pad(out, buffer, c.width, c.left());
      return;
    }
    case 'n':
      args.take(c.position);
      return;
    default:
      out.append(written);
      return;
  }
}

}  // namespace

std::string stringWithFormatArgs(std::string_view format, const std::vector<Value>& args) {
  std::string out;
  out.reserve(format.size() + 16);
  FormatArguments arguments(args);
  for (size_t i = 0; i < format.size();) {
    if (format[i] != '%') {
      out += format[i++];
      continue;
    }
    const size_t start = i++;
    if (i >= format.size()) {
      out += '%';
      break;
    }
    FormatConversion c;
    if (!readConversion(format, i, arguments, c)) {
      out.append(format.substr(start));
      break;
    }
    appendConversion(out, c, arguments, format.substr(start, i - start));
  }
  return out;
}
