#include "CFNetwork/CFProxySupport.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "CFNetwork/CFNetworkErrors.h"
#include "Foundation/NSString.h"
#include "Foundation/NSURL.h"
#include "JavaScript/ScriptHeap.h"

namespace {

// How long and how far a PAC script may run: duktape asks about every quarter of a million
// bytecode steps.
constexpr auto kScriptTimeLimit = std::chrono::milliseconds(1000);
constexpr int kScriptStepChecks = 400;
// 32 << 20 is 33,554,432 bytes (32 MiB); this and the two values above go to ScriptHeap together.
constexpr size_t kScriptMemoryLimit = size_t(32) << 20;

// The proxy variables, read in one pass over the environment: a lookup by name would scan the
// whole environment for each of ten names.
struct ProxyVariables {
  // Count is not a variable but the number of names, so it sizes values and both name tables.
  enum Name { All, HTTP, HTTPS, Auto, None, Count };
  std::optional<std::string> values[Count];

  // `found` (when given) gets the index and whole text of each entry read.
  static ProxyVariables read(std::vector<std::pair<size_t, std::string>>* found = nullptr) {
    // Index n of both tables matches the enum, so kLower[HTTP] is "http_proxy".
    static constexpr std::string_view kLower[Count] = {"all_proxy", "http_proxy", "https_proxy",
                                                       "auto_proxy", "no_proxy"};
    static constexpr std::string_view kUpper[Count] = {"ALL_PROXY", "HTTP_PROXY", "HTTPS_PROXY",
                                                       "AUTO_PROXY", "NO_PROXY"};
    // The two spellings are gathered apart so that the lower-case value can win below, wherever it
    // stands in the environment.
    ProxyVariables lower, upper;
    for (char** e = environ; e && *e; ++e) {
      // Only up to the "=": values (PATH and the like) are long and never looked at.
      const char* equals = std::strchr(*e, '=');
      if (!equals) continue;
      std::string_view name(*e, size_t(equals - *e));
      // Every name ends in "_proxy" or "_PROXY".
      if (name.size() < 8 || (!name.ends_with("_proxy") && !name.ends_with("_PROXY"))) continue;
      // Every entry with a proxy-like name is recorded, including empty or unknown ones, so that
      // the cache can notice when any of their texts change.
      if (found) found->emplace_back(size_t(e - environ), *e);
      // The check follows the recording so that an empty variable is still watched: it might later
      // get a value in place.
      if (!equals[1]) continue;  // an empty value counts as unset
      for (int n = 0; n < Count; ++n) {
        ProxyVariables* set = name == kLower[n] ? &lower : name == kUpper[n] ? &upper : nullptr;
        // Only the first entry of a name counts when the environment holds it twice.
        if (set && !set->values[n]) set->values[n] = std::string(equals + 1);
      }
    }
    // The lower-case one wins.
    for (int n = 0; n < Count; ++n)
      if (!lower.values[n]) lower.values[n] = std::move(upper.values[n]);
    // An empty lower-case value was skipped above, so an upper-case one with a value fills that
    // slot.
    return lower;
  }
};

struct ProxyAddress {
  std::string scheme;  // lower-cased; "http" when the variable names none
  std::string host;
  int port = 0;
};

// "socks5://user@host:1080/", "http://host:3128", "host:3128", "[::1]:8080".
std::optional<ProxyAddress> parseProxyVariable(std::string value) {
  ProxyAddress address;
  address.scheme = "http";
  if (size_t sep = value.find("://"); sep != std::string::npos) {
    address.scheme = lowercaseASCIIString(value.substr(0, sep));
    value = value.substr(sep + 3);
  }
  // The path is cut before the '@' search, so an '@' in the path is never taken as user info.
  value = value.substr(0, value.find('/'));
  if (size_t at = value.rfind('@'); at != std::string::npos) value = value.substr(at + 1);
  std::string port;
  // A bracketed IPv6 address keeps its colons: "[::1]:8080" gives host "::1" and port 8080. Text
  // after ']' that does not start with ':' is ignored.
  if (!value.empty() && value.front() == '[') {
    size_t close = value.find(']');
    if (close == std::string::npos) return std::nullopt;
    address.host = value.substr(1, close - 1);
    if (close + 1 < value.size() && value[close + 1] == ':') port = value.substr(close + 2);
  } else if (size_t colon = value.rfind(':'); colon != std::string::npos) {
    address.host = value.substr(0, colon);
    port = value.substr(colon + 1);
  } else {
    address.host = value;
  }
  // This rejects "", ":80" and "[]".
  if (address.host.empty()) return std::nullopt;
  if (!port.empty()) {
    char* end = nullptr;
    long n = std::strtol(port.c_str(), &end, 10);
    // A port with trailing junk ("80x"), zero, a negative number or more than 65535 makes the
    // whole value unusable.
    if (*end || n <= 0 || n > 65535) return std::nullopt;
    address.port = int(n);
  } else {
    // No port given: 443 for https, 1080 for any socks scheme, else 80, so "host" alone gives
    // host:80.
    address.port = address.scheme == "https"             ? 443
                   : address.scheme.starts_with("socks") ? 1080
                                                         : 80;
  }
  return address;
}

bool isSOCKS(const ProxyAddress& a) {
  return a.scheme.starts_with("socks");
}

void setProxy(const ValueDictionary& settings, std::string_view enable, std::string_view hostKey,
              std::string_view portKey, const ProxyAddress& a) {
  settings->setObject(Value(1), enable);
  settings->setObject(Value(a.host), hostKey);
  settings->setObject(Value(a.port), portKey);
}

ValueDictionary proxyEntry(std::string_view type, const std::string& host = {}, int port = 0) {
  auto entry = makeDictionary({{std::string(kCFProxyTypeKey), Value(type)}});
  if (!host.empty()) {
    entry->setObject(Value(host), kCFProxyHostNameKey);
    entry->setObject(Value(port), kCFProxyPortNumberKey);
  }
  return entry;
}

// Matching is case-blind on trimmed entries. A leading dot is dropped, so ".example.com" and
// "example.com" both match "example.com" and "a.example.com", but not "badexample.com", because
// the character before the suffix must be a dot.
bool hostIsExcepted(const std::string& host, const Value& exceptions) {
  if (!exceptions.isArray()) return false;
  std::string h = lowercaseASCIIString(host);
  for (const Value& v : *exceptions.array()) {
    if (!v.isString()) continue;
    std::string e = lowercaseASCIIString(trimmedASCII(v.string()));
    if (e.empty()) continue;
    if (e == "*") return true;
    if (e.front() == '.') e.erase(0, 1);
    if (h == e || (h.size() > e.size() && h.ends_with(e) && h[h.size() - e.size() - 1] == '.'))
      return true;
  }
  return false;
}

// ---- PAC scripts --------------------------------------------------------------------------------

// The standard helpers, written in the script's own language.  dnsResolve and myIpAddress
// are native (below).
constexpr const char* kPACHelpers = R"JS(
function isPlainHostName(host) { return host.indexOf('.') < 0; }
function dnsDomainIs(host, domain) {
  return host.length >= domain.length &&
         host.substring(host.length - domain.length) === domain;
}
function localHostOrDomainIs(host, hostdom) {
  return host === hostdom || hostdom.lastIndexOf(host + '.', 0) === 0;
}
function dnsDomainLevels(host) { return host.split('.').length - 1; }
function isResolvable(host) { return dnsResolve(host) !== null; }
function convert_addr(ip) {
  var b = ip.split('.');
  if (b.length !== 4) return NaN;
  return (((b[0] & 0xff) << 24) | ((b[1] & 0xff) << 16) | ((b[2] & 0xff) << 8) |
          (b[3] & 0xff)) >>> 0;
}
function isInNet(host, pattern, mask) {
  var ip = dnsResolve(host);
  if (ip === null) return false;
  var m = convert_addr(mask);
  return ((convert_addr(ip) & m) >>> 0) === ((convert_addr(pattern) & m) >>> 0);
}
function shExpMatch(str, shexp) {
  var re = shexp.replace(/[.+^${}()|[\]\\]/g, '\\$&').replace(/\*/g, '.*').replace(/\?/g, '.');
  return new RegExp('^' + re + '$').test(str);
}
function pacNow(args) {
  var gmt = args.length > 0 && args[args.length - 1] === 'GMT';
  return { date: new Date(), gmt: gmt, n: gmt ? args.length - 1 : args.length };
}
function weekdayRange() {
  var days = ['SUN', 'MON', 'TUE', 'WED', 'THU', 'FRI', 'SAT'];
  var t = pacNow(arguments);
  var today = t.gmt ? t.date.getUTCDay() : t.date.getDay();
  var first = days.indexOf(arguments[0]);
  if (first < 0) return false;
  if (t.n < 2) return today === first;
  var last = days.indexOf(arguments[1]);
  if (last < 0) return false;
  return first <= last ? (today >= first && today <= last) : (today >= first || today <= last);
}
function timeRange() {
  var t = pacNow(arguments);
  var d = t.date;
  var now = (t.gmt ? d.getUTCHours() : d.getHours()) * 3600 +
            (t.gmt ? d.getUTCMinutes() : d.getMinutes()) * 60 +
            (t.gmt ? d.getUTCSeconds() : d.getSeconds());
  var a = Array.prototype.slice.call(arguments, 0, t.n).map(Number);
  if (a.length === 1) return Math.floor(now / 3600) === a[0];
  var from, to;
  if (a.length === 2) { from = a[0] * 3600; to = a[1] * 3600 + 3599; }
  else if (a.length === 4) { from = a[0] * 3600 + a[1] * 60; to = a[2] * 3600 + a[3] * 60 + 59; }
  else if (a.length === 6) { from = a[0] * 3600 + a[1] * 60 + a[2]; to = a[3] * 3600 + a[4] * 60 + a[5]; }
  else return false;
  return from <= to ? (now >= from && now <= to) : (now >= from || now <= to);
}
function dateRange() {
  var months = ['JAN', 'FEB', 'MAR', 'APR', 'MAY', 'JUN', 'JUL', 'AUG', 'SEP', 'OCT', 'NOV', 'DEC'];
  var t = pacNow(arguments);
  var d = t.date;
  var day = t.gmt ? d.getUTCDate() : d.getDate();
  var month = t.gmt ? d.getUTCMonth() : d.getMonth();
  var year = t.gmt ? d.getUTCFullYear() : d.getFullYear();
  // Each argument is a day (1-31), a month name or a year; one or two points of the same kind.
  function point(v) {
    if (typeof v === 'string' && months.indexOf(v) >= 0) return { k: 'm', v: months.indexOf(v) };
    v = Number(v);
    return v > 31 ? { k: 'y', v: v } : { k: 'd', v: v };
  }
  var a = Array.prototype.slice.call(arguments, 0, t.n).map(point);
  function value(k) { return k === 'm' ? month : k === 'y' ? year : day; }
  if (a.length === 1) return value(a[0].k) === a[0].v;
  if (a.length !== 2 || a[0].k !== a[1].k) return false;
  var now = value(a[0].k);
  return a[0].v <= a[1].v ? (now >= a[0].v && now <= a[1].v) : (now >= a[0].v || now <= a[1].v);
}
)JS";

// The check accepts only four dot-separated groups of one to three digits, each no more than 255.
// "1.2.3" and "1.2.3.4." fail; the loop runs while i <= size, so a trailing dot gives an empty
// group. No group can overflow stoi.
bool isIPv4Literal(const std::string& s) {
  int parts = 0;
  size_t i = 0;
  while (i <= s.size()) {
    size_t start = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    if (i == start || i - start > 3 || std::stoi(s.substr(start, i - start)) > 255) return false;
    ++parts;
    if (i == s.size()) break;
    if (s[i] != '.') return false;
    ++i;
  }
  return parts == 4;
}

// Registered with one argument, so index 0 always exists. Any non-literal, non-localhost name
// answers null, which the helpers treat as unresolvable. Returning 1 hands the pushed value back
// to the script.
duk_ret_t nativeDnsResolve(duk_context* ctx) {
  std::string host = duk_safe_to_string(ctx, 0);
  if (isIPv4Literal(host))
    duk_push_string(ctx, host.c_str());
  else if (lowercaseASCIIString(host) == "localhost")
    duk_push_string(ctx, "127.0.0.1");
  else
    duk_push_null(ctx);
  return 1;
}

// Always loopback, whatever the machine's addresses.
duk_ret_t nativeMyIpAddress(duk_context* ctx) {
  duk_push_string(ctx, "127.0.0.1");
  return 1;
}

// The references point at locals of CFNetworkCopyProxiesForAutoConfigurationScript and are only
// used during its protected call.
struct PACRun {
  std::string_view script;
  const std::string& shown;
  const std::string& host;
};

// Defines the helpers, runs the script and leaves FindProxyForURL's answer on the stack.
duk_ret_t runPAC(duk_context* ctx, void* udata) {
  auto& run = *static_cast<PACRun*>(udata);
  duk_push_c_function(ctx, nativeDnsResolve, 1);
  duk_put_global_string(ctx, "dnsResolve");
  duk_push_c_function(ctx, nativeMyIpAddress, 0);
  duk_put_global_string(ctx, "myIpAddress");
  // The helpers are defined before the script runs, so its top level can call them or define its
  // own in their place.
  duk_eval_string_noresult(ctx, kPACHelpers);
  duk_push_lstring(ctx, run.script.data(), run.script.size());
  duk_push_string(ctx, "proxy.pac");
  // The script compiles as a program under the name "proxy.pac", which appears in its error
  // messages. Running it only defines globals, so its result is popped.
  duk_compile(ctx, 0);
  duk_call(ctx, 0);
  duk_pop(ctx);
  if (!duk_get_global_string(ctx, "FindProxyForURL") || !duk_is_function(ctx, -1))
    return duk_type_error(ctx, "the script defines no FindProxyForURL");
  duk_push_lstring(ctx, run.shown.data(), run.shown.size());
  duk_push_lstring(ctx, run.host.data(), run.host.size());
  // The call is FindProxyForURL(shown URL, host). Its return value is the one result duk_safe_call
  // keeps.
  duk_call(ctx, 2);
  return 1;
}

NSErrorPtr scriptError(std::string_view what) {
  return NSError::withDescription(kCFErrorDomainCFNetwork, kCFErrorPACFileError,
                                  std::string("PAC script failed: ") + std::string(what));
}

// "PROXY a:1; SOCKS b:2; DIRECT" in order; entries that make no sense are left out.
ValueArray parsePACAnswer(const std::string& answer) {
  // Example "PROXY a:1; SOCKS b; DIRECT" gives HTTP a:1, SOCKS b:1080 and None, in that order.
  auto list = makeArray();
  size_t start = 0;
  // The <= runs the loop once more for the text after the last ';', and a trailing ';' gives an
  // empty item that is skipped.
  while (start <= answer.size()) {
    size_t end = answer.find(';', start);
    if (end == std::string::npos) end = answer.size();
    std::string item(trimmedASCII(std::string_view(answer).substr(start, end - start)));
    start = end + 1;
    if (item.empty()) continue;
    // The keyword is matched case-blind, and any keyword starting with SOCKS ("SOCKS5") maps to
    // the SOCKS type. Unknown keywords and keywords without an address are dropped.
    size_t space = item.find_first_of(" \t");
    std::string keyword = uppercaseString(item.substr(0, space));
    if (keyword == "DIRECT") {
      list->addObject(Value(proxyEntry(kCFProxyTypeNone)));
      continue;
    }
    if (space == std::string::npos) continue;
    std::string_view type = keyword == "PROXY"   ? kCFProxyTypeHTTP
                            : keyword == "HTTPS" ? kCFProxyTypeHTTPS
                            : keyword == "SOCKS" || keyword.starts_with("SOCKS")
                                ? kCFProxyTypeSOCKS
                                : std::string_view();
    if (type.empty()) continue;
    auto address = parseProxyVariable(std::string(trimmedASCII(item.substr(space))));
    if (!address || address->host.find('/') != std::string::npos) continue;
    // parseProxyVariable sees no scheme and would default to 80, so a SOCKS address with no colon
    // is given 1080 here.
    if (item.substr(space).find(':') == std::string::npos)
      address->port = type == kCFProxyTypeSOCKS ? 1080 : 80;
    list->addObject(Value(proxyEntry(type, address->host, address->port)));
  }
  return list;
}

ValueDictionary settingsFrom(const ProxyVariables& environment) {
  auto settings = makeDictionary();
  if (auto& all = environment.values[ProxyVariables::All]) {
    if (auto a = parseProxyVariable(*all)) {
      if (isSOCKS(*a)) {
        setProxy(settings, kCFNetworkProxiesSOCKSEnable, kCFNetworkProxiesSOCKSProxy,
                 kCFNetworkProxiesSOCKSPort, *a);
      } else {
        setProxy(settings, kCFNetworkProxiesHTTPEnable, kCFNetworkProxiesHTTPProxy,
                 kCFNetworkProxiesHTTPPort, *a);
        setProxy(settings, kCFNetworkProxiesHTTPSEnable, kCFNetworkProxiesHTTPSProxy,
                 kCFNetworkProxiesHTTPSPort, *a);
      }
    }
  }
  if (auto& http = environment.values[ProxyVariables::HTTP])
    if (auto a = parseProxyVariable(*http))
      setProxy(settings, kCFNetworkProxiesHTTPEnable, kCFNetworkProxiesHTTPProxy,
               kCFNetworkProxiesHTTPPort, *a);
  if (auto& https = environment.values[ProxyVariables::HTTPS])
    if (auto a = parseProxyVariable(*https))
      setProxy(settings, kCFNetworkProxiesHTTPSEnable, kCFNetworkProxiesHTTPSProxy,
               kCFNetworkProxiesHTTPSPort, *a);
  // The PAC URL is stored as given, without any check.
  if (auto& pac = environment.values[ProxyVariables::Auto]) {
    settings->setObject(Value(1), kCFNetworkProxiesProxyAutoConfigEnable);
    settings->setObject(Value(*pac), kCFNetworkProxiesProxyAutoConfigURLString);
  }
  // Example "a, ,b.com," gives ["a", "b.com"]: items are trimmed, and empty ones are dropped.
  if (auto& none = environment.values[ProxyVariables::None]) {
    auto list = makeArray();
    size_t start = 0;
    while (start <= none->size()) {
      size_t end = none->find(',', start);
      if (end == std::string::npos) end = none->size();
      std::string item(trimmedASCII(std::string_view(*none).substr(start, end - start)));
      if (!item.empty()) list->addObject(Value(item));
      start = end + 1;
    }
    settings->setObject(Value(list), kCFNetworkProxiesExceptionsList);
  }
  return settings;
}

}  // namespace

// Every caller gets the same cached dictionary object until the environment changes. The mutex
// serialises the check and rebuild across threads.
ValueDictionary CFNetworkCopySystemProxySettings() {
  // Made again only when the environment changed since: setting, changing or removing a
  // variable puts a new entry into it (setenv, putenv and unsetenv do), and a proxy variable's
  // value written over in place shows in its text, which is kept.
  static std::mutex mutex;
  static std::vector<const char*> entries;
  static std::vector<std::pair<size_t, std::string>> proxyEntries;  // index, "name=value"
  static ValueDictionary settings;
  std::lock_guard<std::mutex> lock(mutex);
  // The environment is taken as unchanged only when it holds the same entry pointers in the same
  // order and count, and each recorded proxy entry still has the same text.
  size_t count = 0;
  bool same = settings != nullptr;
  for (char** e = environ; e && *e; ++e, ++count)
    same = same && count < entries.size() && entries[count] == *e;
  same = same && count == entries.size();
  // The && stops this loop from reading environ[index] once an earlier check has failed, so the
  // index is only read when the entry count still matches.
  for (const auto& [index, text] : proxyEntries) same = same && text == environ[index];
  if (same) return settings;
  // The pointers are recorded before reading, so the next call compares against exactly this
  // environment.
  entries.assign(environ, environ + count);
  proxyEntries.clear();
  ProxyVariables environment = ProxyVariables::read(&proxyEntries);
  settings = settingsFrom(environment);
  return settings;
}

// The order of preference is a PAC script, then no_proxy, then the scheme's own proxy, then SOCKS,
// then direct. A PAC setting therefore wins even for hosts in the exceptions list.
ValueArray CFNetworkCopyProxiesForURL(std::string_view url, const ValueDictionary& settings) {
  auto u = NSURL::URLWithString(url);
  if (!u || !settings) return nullptr;
  std::string scheme = lowercaseASCIIString(u->scheme().value_or(""));
  std::string host = u->host().value_or("");
  if (scheme.empty()) return nullptr;
  // The settings name proxies for the web's schemes only.
  if (scheme != "http" && scheme != "https")
    return makeArray({Value(proxyEntry(kCFProxyTypeNone))});
  if (host.empty()) return nullptr;
  const Value& s = Value(settings);
  if (s[kCFNetworkProxiesProxyAutoConfigEnable].intValue() != 0 &&
      s[kCFNetworkProxiesProxyAutoConfigURLString].isString()) {
    auto entry = proxyEntry(kCFProxyTypeAutoConfigurationURL);
    entry->setObject(s[kCFNetworkProxiesProxyAutoConfigURLString], kCFProxyAutoConfigurationURLKey);
    return makeArray({Value(entry)});
  }
  // Excepted hosts go direct, ahead of any explicit proxy.
  if (hostIsExcepted(host, s[kCFNetworkProxiesExceptionsList]))
    return makeArray({Value(proxyEntry(kCFProxyTypeNone))});
  auto take = [&](std::string_view enable, std::string_view hostKey, std::string_view portKey,
                  std::string_view type) -> ValueArray {
    if (s[enable].intValue() == 0 || !s[hostKey].isString() || s[hostKey].string().empty())
      return nullptr;
    return makeArray(
        {Value(proxyEntry(type, std::string(s[hostKey].string()), s[portKey].intValue()))});
  };
  // For each scheme only its own keys are read; all_proxy reaches both because settingsFrom writes
  // both.
  ValueArray found = scheme == "https"
                         ? take(kCFNetworkProxiesHTTPSEnable, kCFNetworkProxiesHTTPSProxy,
                                kCFNetworkProxiesHTTPSPort, kCFProxyTypeHTTPS)
                         : take(kCFNetworkProxiesHTTPEnable, kCFNetworkProxiesHTTPProxy,
                                kCFNetworkProxiesHTTPPort, kCFProxyTypeHTTP);
  // SOCKS is the fallback for either scheme when the scheme has no usable proxy.
  if (!found)
    found = take(kCFNetworkProxiesSOCKSEnable, kCFNetworkProxiesSOCKSProxy,
                 kCFNetworkProxiesSOCKSPort, kCFProxyTypeSOCKS);
  return found ? found : makeArray({Value(proxyEntry(kCFProxyTypeNone))});
}

ValueArray CFNetworkCopyProxiesForAutoConfigurationScript(std::string_view script,
                                                          std::string_view url, NSErrorPtr* error) {
  auto fail = [&](std::string_view what) -> ValueArray {
    if (error) *error = scriptError(what);
    return nullptr;
  };
  auto u = NSURL::URLWithString(url);
  std::string host = u ? u->host().value_or("") : std::string();
  if (!u || host.empty()) return fail("the URL has no host");
  std::string scheme = lowercaseASCIIString(u->scheme().value_or(""));
  // A script may send what it is shown elsewhere: of an https URL it sees only the origin.
  std::string shown(url);
  if (scheme == "https") {
    shown = "https://" + (host.find(':') != std::string::npos ? "[" + host + "]" : host);
    if (u->port()) shown += ":" + std::to_string(*u->port());
    shown += "/";
  }

  // Each call gets a fresh heap with the memory, time and step limits, so nothing a script defines
  // survives into the next call.
  ScriptHeap heap({kScriptMemoryLimit, kScriptTimeLimit, kScriptStepChecks});
  duk_context* ctx = heap.context();
  if (!ctx) return fail("no memory for the script");
  // Everything that can fail runs inside the protected call: an error outside one would end
  // the process.
  PACRun run{script, shown, host};
  // On failure the error value is left at the top of the stack and turned into text for the
  // NSError.
  if (duk_safe_call(ctx, runPAC, &run, 0, 1) != DUK_EXEC_SUCCESS)
    return fail(duk_safe_to_string(ctx, -1));
  if (!duk_is_string(ctx, -1)) return fail("FindProxyForURL answered no text");
  // The answer is copied into a std::string before the heap is destroyed at return.
  return parsePACAnswer(duk_get_string(ctx, -1));
}
