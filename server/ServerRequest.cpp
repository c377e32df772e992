#include "server/ServerRequest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace zept::server {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string RecordedRequest::header(std::string_view name) const {
  for (auto& [k, v] : headers) {
    if (equalsIgnoringASCIICase(k, name)) return v;
  }
  return {};
}

std::optional<std::string> RecordedRequest::param(std::string_view name) const {
  for (auto& [k, v] : queryParams) {
    if (k == name) return v;
  }
  for (auto& [k, v] : formParams) {
    if (k == name) return v;
  }
  return std::nullopt;
}

std::string RecordedRequest::paramOr(std::string_view name, std::string fallback) const {
  auto v = param(name);
  return v ? *v : fallback;
}

bool RecordedRequest::hasQueryParam(std::string_view name) const {
  for (auto& [k, v] : queryParams) {
    if (k == name) return true;
  }
  return false;
}

bool RecordedRequest::hasFormParam(std::string_view name) const {
  for (auto& [k, v] : formParams) {
    if (k == name) return true;
  }
  return false;
}

std::string RecordedRequest::FilePart::bytes() const {
  if (spooled.empty()) return content;
  std::ifstream in(spooled, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const RecordedRequest::FilePart* RecordedRequest::file(std::string_view name) const {
  for (auto& f : files) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

std::string lowercaseASCII(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool equalsIgnoringASCIICase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

std::string decodeURLComponent(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
      out += char(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

Pairs parseURLEncoded(std::string_view text) {
  Pairs out;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t amp = text.find('&', pos);
    if (amp == std::string_view::npos) amp = text.size();
    std::string_view item = text.substr(pos, amp - pos);
    if (!item.empty()) {
      size_t eq = item.find('=');
      if (eq == std::string_view::npos)
        out.emplace_back(decodeURLComponent(item), std::string());
      else
        out.emplace_back(decodeURLComponent(item.substr(0, eq)),
                         decodeURLComponent(item.substr(eq + 1)));
    }
    pos = amp + 1;
  }
  return out;
}

std::string htmlEscape(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

bool writeOwnerOnlyFile(const std::filesystem::path& file, std::string_view bytes) {
  std::filesystem::path partial = file;
  partial += ".tmp";
  int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::fprintf(stderr, "zept-server: cannot write %s: %s\n", partial.c_str(),
                 std::strerror(errno));
    return false;
  }
  // The mode whatever the umask, and also for a partial file an earlier crash left.
  bool ok = ::fchmod(fd, 0600) == 0;
  for (size_t at = 0; ok && at < bytes.size();) {
    ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) at += size_t(n);
  }
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  std::error_code ec;
  if (ok) std::filesystem::rename(partial, file, ec);
  if (!ok || ec) {
    std::fprintf(stderr, "zept-server: cannot write %s\n", file.c_str());
    std::filesystem::remove(partial, ec);
    return false;
  }
  return true;
}

}  // namespace zept::server
