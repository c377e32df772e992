/*
 * Parses Set-Cookie fields into cookies, matches cookies to request URLs, and keeps the shared
 * store of them. The store holds its list behind one mutex and reads the kept cookies from a
 * property list in the app's Library on first use. It rewrites that file whenever a change touches
 * a cookie with an expiry date. A ProcessState forgetter empties the list and marks it unread.
 */
#include "CFNetwork/NSHTTPCookie.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>

#include "Foundation/Clock.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSPropertyList.h"
#include "Foundation/NSString.h"
#include "Foundation/NSURL.h"
#include "Foundation/ProcessState.h"

namespace {

// Blanks as the C library's isspace knows them.
std::string_view trim(std::string_view s) {
  return trimmedASCII(s, " \t\n\v\f\r");
}

// Printable ASCII other than space and the listed separators; splitCookies uses this to tell a new
// cookie's name from a date.
bool isCookieTokenChar(char c) {
  auto u = static_cast<unsigned char>(c);
  return u > 32 && u < 127 &&
         std::string_view("()<>@,;:\\\"/[]?={}").find(c) == std::string_view::npos;
}

// A field may carry several cookies joined with ", "; a comma inside an Expires date is
// followed by a day number, not by "name=".
std::vector<std::string> splitCookies(std::string_view value) {
  std::vector<std::string> out;
  size_t start = 0;
  // Example: in "a=1, b=2" the comma is followed by "b=", so the field splits into "a=1" and
  // "b=2"; after a comma in an Expires value, the day number's digits end at a space, not '=', so
  // nothing splits.
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != ',') continue;
    size_t j = i + 1;
    while (j < value.size() && value[j] == ' ') ++j;
    size_t k = j;
    while (k < value.size() && isCookieTokenChar(value[k])) ++k;
    if (k > j && k < value.size() && value[k] == '=') {
      out.emplace_back(value.substr(start, i - start));
      start = j;
    }
  }
  // The last piece always goes out; an empty field gives one empty string, which the parser drops
  // for want of '='.
  out.emplace_back(value.substr(start));
  return out;
}

// A name or value that can go back out in a "Cookie" field: no control character but tab.
bool isCookieText(std::string_view s) {
  for (char c : s) {
    auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\t') || u == 0x7F) return false;
  }
  return true;
}

bool domainMatches(const std::string& host, const std::string& domain) {
  // Example: host "x.y.z" matches domain "y.z" because a dot precedes the suffix; "xy.z" does not,
  // though it ends in "y.z".
  if (host == domain) return true;
  return host.size() > domain.size() &&
         host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
         host[host.size() - domain.size() - 1] == '.';
}

std::string defaultPath(const NSURL& url) {
  std::string path = url.path();
  // Example: "/a/b/c" gives "/a/b"; "/a" gives "/" because its only slash is the first; an empty
  // or relative path gives "/".
  if (path.empty() || path[0] != '/') return "/";
  size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::vector<std::shared_ptr<NSHTTPCookie>> NSHTTPCookie::cookiesWithResponseHeaderFields(
    const std::vector<std::pair<std::string, std::string>>& fields, const NSURL& url) {
  std::vector<std::shared_ptr<NSHTTPCookie>> out;
  std::string host = lowercaseASCIIString(url.host().value_or(""));
  if (host.empty()) return out;
  double now = ClockNow();
  for (auto& [fieldName, fieldValue] : fields) {
    if (lowercaseASCIIString(fieldName) != "set-cookie") continue;
    for (auto& text : splitCookies(fieldValue)) {
      std::string_view rest = text;
      size_t semi = rest.find(';');
      std::string_view pair = trim(rest.substr(0, semi));
      size_t eq = pair.find('=');
      if (eq == std::string_view::npos) continue;
      Properties p;
      p.name = trim(pair.substr(0, eq));
      p.value = trim(pair.substr(eq + 1));
      if (p.name.empty() || !isCookieText(p.name) || !isCookieText(p.value)) continue;
      // Without a Domain attribute the cookie is host-only (the bare host); without Path it takes
      // the URL's default path.
      p.domain = host;
      p.path = defaultPath(url);
      std::optional<double> maxAge;
      bool valid = true;
      while (semi != std::string_view::npos) {
        rest.remove_prefix(semi + 1);
        semi = rest.find(';');
        std::string_view attr = trim(rest.substr(0, semi));
        size_t aeq = attr.find('=');
        std::string key = lowercaseASCIIString(trim(attr.substr(0, aeq)));
        std::string_view val = aeq == std::string_view::npos ? "" : trim(attr.substr(aeq + 1));
        // A Domain the host is not under marks the whole cookie invalid. The leading dot is
        // dropped for matching and added back, so matchesURL treats the cookie as a domain cookie.
        if (key == "domain" && !val.empty()) {
          std::string d = lowercaseASCIIString(val);
          if (d.front() == '.') d.erase(0, 1);
          if (!domainMatches(host, d)) valid = false;
          p.domain = "." + d;
        } else if (key == "path" && !val.empty() && val.front() == '/') {
          p.path = val;
        } else if (key == "expires") {
          std::string date(val);
          // curl_getdate returns -1 for a date it cannot parse; such an Expires is ignored.
          time_t t = curl_getdate(date.c_str(), nullptr);
          if (t != -1) p.expiresDate = double(t);
        } else if (key == "max-age") {
          std::string digits(val);
          char* end = nullptr;
          // A value with no leading digits leaves end at the start and is ignored. Max-Age=60
          // gives now + 60; zero or a negative value gives a date not after now, so the cookie is
          // already expired.
          long long n = std::strtoll(digits.c_str(), &end, 10);
          if (end != digits.c_str()) maxAge = now + double(n);
        } else if (key == "secure") {
          p.secure = true;
        } else if (key == "httponly") {
          p.httpOnly = true;
        }
      }
      // Max-Age wins over Expires, whatever their order in the field.
      if (maxAge) p.expiresDate = maxAge;
      if (valid) out.push_back(std::make_shared<NSHTTPCookie>(std::move(p)));
    }
  }
  return out;
}

bool NSHTTPCookie::matchesURL(const NSURL& url) const {
  std::string host = lowercaseASCIIString(url.host().value_or(""));
  if (host.empty()) return false;
  // A leading dot lets the domain or any host under it match; without one, the host must equal the
  // domain exactly.
  if (!p_.domain.empty() && p_.domain.front() == '.') {
    if (!domainMatches(host, p_.domain.substr(1))) return false;
  } else if (host != p_.domain) {
    return false;
  }
  std::string path = url.path();
  if (path.empty()) path = "/";
  // Example: cookie path "/a" matches "/a/b" (the next character is '/') but not "/ab"; a cookie
  // path ending in '/' matches any path it prefixes.
  if (path != p_.path) {
    if (path.compare(0, p_.path.size(), p_.path) != 0) return false;
    if (p_.path.back() != '/' && path[p_.path.size()] != '/') return false;
  }
  if (p_.secure && lowercaseASCIIString(url.scheme().value_or("")) != "https") return false;
  return true;
}

std::string NSHTTPCookie::description() const {
  return "<NSHTTPCookie " + p_.name + "=" + p_.value + "; domain=" + p_.domain +
         "; path=" + p_.path + ">";
}

struct NSHTTPCookieStorage::Impl {
  mutable std::mutex mutex;
  std::vector<std::shared_ptr<NSHTTPCookie>> cookies;
  // Whether the cookies kept in the app's home were read since the process's state started.
  bool loaded = false;
};

namespace {

// Cookies with an expiry date outlive the process, as the platform keeps them in the app's
// Library; session cookies end with it.
std::string keptCookiesFile() {
  return NSLibraryDirectory() + "/Cookies/Cookies.plist";
}

Value keptForm(const NSHTTPCookie& c) {
  // Called only for cookies with an expiry date, so expiresDate can be dereferenced.
  return Value::dictionaryOf({{"name", Value(c.name())},
                              {"value", Value(c.value())},
                              {"domain", Value(c.domain())},
                              {"path", Value(c.path())},
                              {"expiresDate", Value(*c.expiresDate())},
                              {"secure", Value(c.isSecure())},
                              {"httpOnly", Value(c.isHTTPOnly())}});
}

// The kept cookies still unexpired; a file that does not read keeps none.
std::vector<std::shared_ptr<NSHTTPCookie>> readKeptCookies() {
  std::vector<std::shared_ptr<NSHTTPCookie>> out;
  ValueArray kept = arrayWithContentsOfFile(keptCookiesFile());
  if (!kept) return out;
  const double now = ClockNow();
  for (size_t i = 0; i < kept->count(); ++i) {
    Value c = kept->objectAtIndex(i);
    // Entries missing a field or holding the wrong type are skipped; only secure and httpOnly go
    // unchecked.
    if (!c.isDictionary() || !c["name"].isString() || !c["value"].isString() ||
        !c["domain"].isString() || !c["path"].isString() || !c["expiresDate"].isNumber())
      continue;
    NSHTTPCookie::Properties p;
    p.name = c["name"].string();
    p.value = c["value"].string();
    p.domain = c["domain"].string();
    p.path = c["path"].string();
    p.expiresDate = c["expiresDate"].doubleValue();
    p.secure = c["secure"].boolValue();
    p.httpOnly = c["httpOnly"].boolValue();
    // Expired cookies are dropped on reading, so they leave the file at its next write.
    if (p.name.empty() || p.domain.empty() || p.path.empty() || *p.expiresDate <= now) continue;
    out.push_back(std::make_shared<NSHTTPCookie>(std::move(p)));
  }
  return out;
}

void writeKeptCookies(const std::vector<std::shared_ptr<NSHTTPCookie>>& cookies) {
  auto kept = std::make_shared<NSMutableArray>();
  // Session cookies are never written.
  for (const auto& c : cookies)
    if (!c->isSessionOnly()) kept->addObject(keptForm(*c));
  const std::string file = keptCookiesFile();
  NSFileManager::defaultManager().createDirectoryAtPath(stringByDeletingLastPathComponent(file),
                                                        true);
  writePropertyListToFile(Value(kept), file, true, NSPropertyListFormat::Binary);
}

}  // namespace

NSHTTPCookieStorage& NSHTTPCookieStorage::sharedHTTPCookieStorage() {
  static NSHTTPCookieStorage* storage = [] {
    auto* s = new NSHTTPCookieStorage;
    s->impl_ = std::make_shared<Impl>();
    return s;
  }();
  // The cookies are kept in memory for one start of the process's state, as for a process: the
  // next start finds those a new process would, the ones kept in the app's home.
  static ProcessState::Forgetter forgetCookies([] {
    // Declared before the lock, so the cookies are destroyed after the mutex is released.
    std::vector<std::shared_ptr<NSHTTPCookie>> gone;  // let go outside the lock
    std::lock_guard<std::mutex> lock(storage->impl().mutex);
    gone.swap(storage->impl().cookies);
    storage->impl().loaded = false;
  });
  forgetCookies.arm();
  return *storage;
}

NSHTTPCookieStorage::Impl& NSHTTPCookieStorage::impl() const {
  return *impl_;
}

// Under the store's lock.
std::vector<std::shared_ptr<NSHTTPCookie>>& NSHTTPCookieStorage::loadedCookies() const {
  Impl& i = *impl_;
  // The file is read once, on the first call after start or after a forget, under the caller's
  // lock.
  if (!i.loaded) {
    i.loaded = true;
    i.cookies = readKeptCookies();
  }
  return i.cookies;
}

std::vector<std::shared_ptr<NSHTTPCookie>> NSHTTPCookieStorage::cookies() const {
  std::lock_guard<std::mutex> lock(impl().mutex);
  return loadedCookies();
}

std::vector<std::shared_ptr<NSHTTPCookie>> NSHTTPCookieStorage::cookiesForURL(
    const NSURL& url) const {
  double now = ClockNow();
  std::vector<std::shared_ptr<NSHTTPCookie>> out;
  {
    std::lock_guard<std::mutex> lock(impl().mutex);
    for (auto& c : loadedCookies())
      if (!c->isExpiredAt(now) && c->matchesURL(url)) out.push_back(c);
  }
  // The sort is stable: "/a/b" comes before "/a", and cookies with equal path lengths keep their
  // stored order.
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    return a->path().size() > b->path().size();
  });
  return out;
}

void NSHTTPCookieStorage::setCookie(const std::shared_ptr<NSHTTPCookie>& cookie) {
  if (!cookie) return;
  std::lock_guard<std::mutex> lock(impl().mutex);
  auto& list = loadedCookies();
  auto same = [&](const std::shared_ptr<NSHTTPCookie>& c) {
    return c->name() == cookie->name() && c->domain() == cookie->domain() &&
           c->path() == cookie->path();
  };
  auto it = std::find_if(list.begin(), list.end(), same);
  bool expired = cookie->isExpiredAt(ClockNow());
  // The file is rewritten when the new cookie has an expiry date or the matching stored one had
  // one. A kept cookie that is replaced by a session cookie, or deleted by an expired one,
  // therefore leaves the file too.
  bool kept = !cookie->isSessionOnly() || (it != list.end() && !(*it)->isSessionOnly());
  if (it != list.end()) {
    // An expired cookie only deletes its match; with no match, it is not stored.
    if (expired)
      list.erase(it);
    else
      *it = cookie;
  } else if (!expired) {
    list.push_back(cookie);
  }
  if (kept) writeKeptCookies(list);
}

void NSHTTPCookieStorage::setCookies(const std::vector<std::shared_ptr<NSHTTPCookie>>& cookies,
                                     const NSURL*, const NSURL*) {
  // Each cookie goes through setCookie, so the URLs go unused and each cookie may rewrite the
  // file.
  for (auto& c : cookies) setCookie(c);
}

void NSHTTPCookieStorage::deleteCookie(const std::shared_ptr<NSHTTPCookie>& cookie) {
  std::lock_guard<std::mutex> lock(impl().mutex);
  auto& list = loadedCookies();
  // std::erase compares pointers: only that very object is removed, not another cookie with the
  // same name, domain and path.
  if (std::erase(list, cookie) > 0 && cookie && !cookie->isSessionOnly()) writeKeptCookies(list);
}

void NSHTTPCookieStorage::deleteAllCookies() {
  std::lock_guard<std::mutex> lock(impl().mutex);
  auto& list = loadedCookies();
  // The file is rewritten, as an empty list, only when a kept cookie was there.
  bool kept =
      std::any_of(list.begin(), list.end(), [](const auto& c) { return !c->isSessionOnly(); });
  list.clear();
  if (kept) writeKeptCookies(list);
}
