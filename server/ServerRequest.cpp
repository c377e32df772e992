/*
 * Helpers around RecordedRequest: parameter, header and file lookups, URL and HTML text handling,
 * length and character checks, a masked copy of a request for the log, and files and folders only
 * their owner may read. loggedRequest builds the log copy. It cuts each text to `prefix` bytes,
 * caps the pairs of each kind at kMostLoggedPairs, and replaces the value of each secret-named
 * pair with a keyed tag from loggedSecret. Form fields and file parts share one budget of `prefix`
 * bytes.
 */
#include "server/ServerRequest.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

#include "server/DiskWrites.h"

namespace zept::server {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// The first header whose name matches, ignoring ASCII case. An absent header and an empty one both
// give an empty string.
std::string RecordedRequest::header(std::string_view name) const {
  for (auto& [k, v] : headers) {
    if (equalsIgnoringASCIICase(k, name)) return v;
  }
  return {};
}

std::optional<std::string> RecordedRequest::param(std::string_view name) const {
  const std::string* text = paramText(name);
  return text ? std::optional<std::string>(*text) : std::nullopt;
}

// Query parameters are searched before form fields, so a query value hides a form field of the
// same name. The pointer points into the request.
const std::string* RecordedRequest::paramText(std::string_view name) const {
  for (auto& [k, v] : queryParams) {
    if (k == name) return &v;
  }
  for (auto& [k, v] : formParams) {
    if (k == name) return &v;
  }
  return nullptr;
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
  // Parts spooled to disk are read back whole from their file. A file that cannot be opened gives
  // an empty string.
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
  // Works byte by byte through std::tolower.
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

// "+" becomes a space. "%" becomes a byte only when two hex digits follow it; otherwise it stays
// as it is, so "%4" and "%zz" pass through. Decoded bytes need not be UTF-8; nonUTF8Field checks
// that later.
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

// Empty items are skipped, so "a&&b=" gives two pairs. An item with no "=" gets an empty value.
// Repeated names are all kept, in order.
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

// Escapes only &, <, > and the double quote; every other byte is copied as it is.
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

// Trims ASCII whitespace at both ends. Each byte of 0x80 or above counts as a third, and each
// printable ASCII byte counts as a half, rounded up. Control bytes inside count nothing. "hi 你好"
// has 3 narrow and 6 wide bytes, giving 6 / 3 + (3 + 1) / 2 = 4.
int weightedLength(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  size_t wide = 0, narrow = 0;
  for (unsigned char c : text) {
    if (c >= 0x80)
      ++wide;
    else if (c >= 0x20 && c <= 0x7E)
      ++narrow;
  }
  size_t length = wide / 3 + (narrow + 1) / 2;
  return length > size_t(INT32_MAX) ? INT32_MAX : static_cast<int>(length);
}

// Accepts only well-formed UTF-8. Lone continuation bytes and the leads C0, C1 and F5 to FF are
// rejected. The second byte's range is narrowed after E0, ED, F0 and F4 to refuse overlong forms,
// surrogates and code points past U+10FFFF.
bool isUTF8(std::string_view bytes) {
  size_t i = 0;
  const size_t n = bytes.size();
  while (i < n) {
    auto c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t length;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      if (c == 0xE0) low = 0xA0;   // overlong
      if (c == 0xED) high = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;   // overlong
      if (c == 0xF4) high = 0x8F;  // past U+10FFFF
    } else {
      return false;
    }
    // A sequence cut short by the end of the text fails here, before any byte past the end is
    // read.
    if (n - i < length) return false;
    auto second = static_cast<unsigned char>(bytes[i + 1]);
    if (second < low || second > high) return false;
    for (size_t k = 2; k < length; ++k) {
      auto next = static_cast<unsigned char>(bytes[i + k]);
      if (next < 0x80 || next > 0xBF) return false;
    }
    i += length;
  }
  return true;
}

// Decodes with ICU's U8_NEXT, which gives a negative value for an ill-formed sequence, and that
// counts as a failure. Text over INT32_MAX bytes is refused because ICU takes int32 lengths. Empty
// text passes.
bool everyCharacter(std::string_view text, bool (*test)(char32_t)) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX));
  if (size_t(length) != text.size()) return false;
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c < 0 || !test(static_cast<char32_t>(c))) return false;
  }
  return true;
}

bool isInvisibleCharacter(char32_t c) {
  // Named as well as asked of the character database, so that no older table lets one through.
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT) ||
         c == 0x115F || c == 0x1160 || c == 0x3164 || c == 0xFFA0 ||  // Hangul fillers
         (c >= 0xE0000 && c <= 0xE007F) ||                            // tags
         (c >= 0xFFF9 && c <= 0xFFFB) ||    // interlinear annotation controls
         (c >= 0x1D173 && c <= 0x1D17A) ||  // musical format controls
         // Symbols drawn as nothing by design: the blank braille pattern, the musical null
         // notehead.
         c == 0x2800 || c == 0x1D159;
}

// Names the first field that is not UTF-8: "path", "parameter name" for a bad name, or else the
// parameter's own name. Query pairs are checked before form pairs. Names are always checked, but
// values under names in `ignored` are not. For a file, the name, file name and type are checked,
// not its content.
std::optional<std::string> nonUTF8Field(const RecordedRequest& r,
                                        std::initializer_list<std::string_view> ignored) {
  if (!isUTF8(r.path)) return "path";
  auto passedOver = [&](const std::string& name) {
    for (std::string_view i : ignored)
      if (i == name) return true;
    return false;
  };
  for (const Pairs* pairs : {&r.queryParams, &r.formParams}) {
    for (const auto& [name, value] : *pairs) {
      if (!isUTF8(name)) return "parameter name";
      if (!passedOver(name) && !isUTF8(value)) return name;
    }
  }
  for (const auto& f : r.files) {
    if (!isUTF8(f.name)) return "parameter name";
    if (!isUTF8(f.filename) || !isUTF8(f.contentType)) return f.name;
  }
  return std::nullopt;
}

// Only whole names match, ignoring ASCII case, so "user_password" is not secret.
bool isSecretName(std::string_view name) {
  for (std::string_view secret : {"password", "passwd", "access_token", "refresh_token", "code",
                                  "client_secret", "token", "authorization", "cookie"})
    if (equalsIgnoringASCIICase(name, secret)) return true;
  return false;
}

// Tags a secret with an HMAC-SHA256 under a key drawn once per process, keeping the first 8 bytes
// as hex after "secret:" (23 characters). Equal secrets get equal tags within one run, so log
// lines can be matched, but tags differ between runs.
std::string loggedSecret(std::string_view secret) {
  static unsigned char key[32];
  static std::once_flag drawn;
  std::call_once(drawn, [] {
    if (RAND_bytes(key, sizeof key) != 1) std::fill(std::begin(key), std::end(key), 0);
  });
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  HMAC(EVP_sha256(), key, sizeof key, reinterpret_cast<const unsigned char*>(secret.data()),
       secret.size(), digest, &size);
  static const char digits[] = "0123456789abcdef";
  std::string out = "secret:";
  for (unsigned i = 0; i < 8 && i < size; ++i) {
    out += digits[digest[i] >> 4];
    out += digits[digest[i] & 15];
  }
  return out;
}

namespace {

// At most `prefix` bytes of the text, in a string of that size.
std::string prefixOf(std::string_view text, size_t prefix) {
  return std::string(text.substr(0, prefix));
}

// "a=1&token=x" with the secrets' values replaced, cut to `prefix` bytes.
std::string maskedURLEncoded(std::string_view text, size_t prefix) {
  // Stops once `prefix` bytes are built, so a long query costs about `prefix`. An "&" goes before
  // every item after the first, empty ones included. The secret test uses the decoded name, and
  // the final cut may split a tag at the border.
  std::string out;
  size_t pos = 0;
  while (pos <= text.size() && out.size() < prefix) {
    size_t amp = text.find('&', pos);
    if (amp == std::string_view::npos) amp = text.size();
    std::string_view item = text.substr(pos, amp - pos);
    size_t eq = item.find('=');
    if (!out.empty() || pos > 0) out += '&';
    if (eq != std::string_view::npos && isSecretName(decodeURLComponent(item.substr(0, eq)))) {
      out.append(item.substr(0, std::min(eq, prefix)));
      out += '=' + loggedSecret(decodeURLComponent(item.substr(eq + 1)));
    } else {
      out.append(item.substr(0, prefix));
    }
    pos = amp + 1;
  }
  return prefixOf(out, prefix);
}

// The most pairs of each kind (headers, query parameters, form fields) a logged request keeps:
// the app sends a few dozen at most, and each pair kept takes its strings' room beside its bytes,
// so that a query of four thousand one-byte parameters kept whole took 256 KB of the log.
constexpr size_t kMostLoggedPairs = 64;

// Keeps at most kMostLoggedPairs pairs. Each name and value is cut to `prefix` separately. A
// secret's value becomes its whole tag, never cut.
Pairs maskedPairs(const Pairs& pairs, size_t prefix) {
  Pairs out;
  out.reserve(std::min(pairs.size(), kMostLoggedPairs));
  for (const auto& [name, value] : pairs) {
    if (out.size() == kMostLoggedPairs) break;
    out.emplace_back(prefixOf(name, prefix),
                     isSecretName(name) ? loggedSecret(value) : prefixOf(value, prefix));
  }
  return out;
}

// A form's fields in order while their names and values together come to no more than `prefix`
// bytes, the field at the border cut: however many fields a large body holds, the log keeps
// about as much of it as of any other body.
Pairs maskedFields(const Pairs& fields, size_t prefix) {
  // With `prefix` 10, ("name", "abcdefgh") keeps "name", leaving 6, then "abcdef", leaving 0, and
  // the next field ends the list. A secret field whose 23-character tag no longer fits also ends
  // the list.
  Pairs out;
  size_t left = prefix;
  for (const auto& [name, value] : fields) {
    if (left == 0 || out.size() == kMostLoggedPairs) break;
    std::string kept = prefixOf(name, left);
    left -= kept.size();
    std::string shown;
    if (!isSecretName(name)) {
      shown = prefixOf(value, left);
    } else if (loggedSecret(value).size() <= left) {
      shown = loggedSecret(value);
    } else {
      break;  // a stand-in is never cut
    }
    left -= shown.size();
    out.emplace_back(std::move(kept), std::move(shown));
  }
  return out;
}

bool isURLEncodedForm(const RecordedRequest& r) {
  // rfind from position 0 tests for a prefix, after lowercasing, so
  // "Application/X-WWW-Form-Urlencoded; charset=UTF-8" matches.
  return lowercaseASCII(r.header("Content-Type")).rfind("application/x-www-form-urlencoded", 0) ==
         0;
}

}  // namespace

RecordedRequest loggedRequest(const RecordedRequest& r, size_t prefix) {
  RecordedRequest copy;
  copy.method = r.method;
  copy.path = prefixOf(r.path, prefix);
  copy.query = maskedURLEncoded(r.query, prefix);
  copy.headers = maskedPairs(r.headers, prefix);
  // A form is kept as its fields alone: its text beside them would keep each byte twice.
  if (!isURLEncodedForm(r))
    copy.body = maskedURLEncoded(std::string_view(r.body).substr(0, prefix), prefix);
  copy.queryParams = maskedPairs(r.queryParams, prefix);
  copy.formParams = maskedFields(r.formParams, prefix);
  // A multipart body's files share the fields' `prefix` bytes: the parts in order while bytes
  // are left (their names, file names, types and first bytes), however many parts there are.
  size_t left = prefix;
  for (const auto& [name, value] : copy.formParams)
    left -= std::min(left, name.size() + value.size());
  for (const auto& f : r.files) {
    if (left == 0) break;
    RecordedRequest::FilePart part;
    auto take = [&left](std::string_view text) {
      std::string kept = prefixOf(text, left);
      left -= kept.size();
      return kept;
    };
    part.name = take(f.name);
    part.filename = take(f.filename);
    part.contentType = take(f.contentType);
    // `size` keeps the part's full size even though only its first bytes are kept.
    part.size = f.size;
    if (f.spooled.empty()) {
      part.content = take(f.content);
    } else {
      // Reads at most the bytes left. gcount gives how many arrived, so a short or missing file
      // keeps fewer bytes, or none.
      std::ifstream in(f.spooled, std::ios::binary);
      part.content.resize(left);
      in.read(part.content.data(), static_cast<std::streamsize>(left));
      part.content.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
      part.content.shrink_to_fit();
      left -= part.content.size();
    }
    copy.files.push_back(std::move(part));
  }
  copy.remoteAddress = r.remoteAddress;
  copy.remotePort = r.remotePort;
  copy.bodySize = r.bodySize;
  copy.tooLarge = r.tooLarge;
  copy.tooManyParts = r.tooManyParts;
  copy.status = r.status;
  return copy;
}

// Writes to a ".tmp" file beside the target, syncs it, renames it over the target and syncs the
// folder. A reader therefore sees the old file or the whole new one, never part of it. O_TRUNC
// empties a partial file an earlier run left behind.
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
  // Retries short writes and EINTR. A write that returns 0 or fails stops the loop with failure.
  for (size_t at = 0; ok && at < bytes.size();) {
    ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) at += size_t(n);
  }
  // The sync and close are called even after a failed write, so the descriptor is always closed;
  // both results feed `ok`.
  ok = syncDescriptor(fd, /*dataOnly=*/false) && ok;
  ok = ::close(fd) == 0 && ok;
  std::error_code ec;
  if (ok) std::filesystem::rename(partial, file, ec);
  // On any failure the partial file is removed and the target is left as it was.
  if (!ok || ec) {
    std::fprintf(stderr, "zept-server: cannot write %s\n", file.c_str());
    std::filesystem::remove(partial, ec);
    return false;
  }
  // The new name too must outlast a power loss before anything the file replaces goes.
  syncFolder(file.parent_path());
  return true;
}

// Creates any missing parents. It fails when the path is still not a directory afterwards, or when
// its mode cannot be set. Only the last folder's mode is replaced by owner-only access; parent
// folders keep theirs.
bool makeOwnerOnlyFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (!std::filesystem::is_directory(folder, ec)) return false;
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace, ec);
  return !ec;
}

}  // namespace zept::server
