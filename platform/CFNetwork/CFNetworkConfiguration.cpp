#include "CFNetwork/CFNetworkConfiguration.h"

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>

#include "CFNetwork/CFNetworkTrust.h"
#include "Foundation/NSString.h"
#include "Foundation/ProcessState.h"

namespace {

struct Mapping {
  std::string host;
  int port;
  std::string toHost;
  int toPort;
};

std::mutex gMutex;
// Changed with the mappings (under gMutex), read without it: a stream thread keeps the list it
// built until the count moves.
std::atomic<uint64_t> gMappingGeneration{1};
std::atomic<bool> gHasTrusted{false};
std::vector<Mapping>& mappings() {
  static std::vector<Mapping> m;
  return m;
}
// Host (lower case) -> lookups still to fail.
std::map<std::string, int>& failingLookups() {
  static std::map<std::string, int> m;
  return m;
}
std::atomic<bool> gHasFailingLookups{false};

std::vector<X509*>& trusted() {
  static std::vector<X509*> t;
  return t;
}

// Mapped hosts, lookups set to fail and trusted authorities are the process's until its state
// restarts: the next start maps and trusts nothing, as a new process would.
void armForgetting() {
  static ProcessState::Forgetter forget([] {
    CFNetworkRemoveHostMappings();
    CFNetworkRemoveTrustedCertificates();
    std::lock_guard<std::mutex> lock(gMutex);
    failingLookups().clear();
    gHasFailingLookups = false;
  });
  forget.arm();
}

}  // namespace

void CFNetworkMapHost(std::string_view host, int port, std::string_view toHost, int toPort) {
  armForgetting();
  std::lock_guard<std::mutex> lock(gMutex);
  auto& m = mappings();
  for (auto& e : m) {
    if (e.host == host && e.port == port) {
      e.toHost = toHost;
      e.toPort = toPort;
      ++gMappingGeneration;
      return;
    }
  }
  m.push_back({std::string(host), port, std::string(toHost), toPort});
  ++gMappingGeneration;
}

void CFNetworkRemoveHostMappings() {
  std::lock_guard<std::mutex> lock(gMutex);
  mappings().clear();
  ++gMappingGeneration;
}

namespace {

// Under gMutex.
std::vector<std::string> mappingEntries() {
  std::vector<std::string> out;
  for (auto& e : mappings()) {
    out.push_back(e.host + ":" + (e.port ? std::to_string(e.port) : std::string()) + ":" +
                  e.toHost + ":" + std::to_string(e.toPort));
  }
  return out;
}

// Under gMutex: the mappings as curl reads them, built again only after they changed.
std::shared_ptr<const curl_slist> mappingList() {
  thread_local uint64_t builtFor = 0;
  thread_local std::shared_ptr<const curl_slist> list;
  uint64_t generation = gMappingGeneration.load();
  if (generation == builtFor) return list;
  curl_slist* built = nullptr;
  for (auto& entry : mappingEntries()) {
    curl_slist* longer = curl_slist_append(built, entry.c_str());
    if (!longer) {
      curl_slist_free_all(built);
      return nullptr;  // out of memory: no mappings this time, and build again next time
    }
    built = longer;
  }
  list = built ? std::shared_ptr<const curl_slist>(
                     built,
                     [](const curl_slist* l) { curl_slist_free_all(const_cast<curl_slist*>(l)); })
               : nullptr;
  builtFor = generation;
  return list;
}

}  // namespace

std::vector<std::string> CFNetworkHostMappingEntries() {
  std::lock_guard<std::mutex> lock(gMutex);
  return mappingEntries();
}

uint64_t CFNetworkHostMappingGeneration() {
  return gMappingGeneration.load();
}

void CFNetworkFailHostLookups(std::string_view host, int times) {
  armForgetting();
  std::lock_guard<std::mutex> lock(gMutex);
  auto& m = failingLookups();
  if (times > 0)
    m[lowercaseASCIIString(host)] = times;
  else
    m.erase(lowercaseASCIIString(host));
  gHasFailingLookups = !m.empty();
}

namespace {

struct HostAndPort {
  std::string_view scheme;
  std::string_view host;
  int port = 0;  // 0: the scheme's own
};

// The parts of "scheme://[user@]host[:port]/..." that name where a connection goes.
std::optional<HostAndPort> hostAndPortOf(std::string_view url) {
  size_t start = url.find("://");
  if (start == std::string_view::npos) return std::nullopt;
  HostAndPort out;
  out.scheme = url.substr(0, start);
  start += 3;
  size_t end = url.find_first_of("/?#", start);
  std::string_view authority =
      url.substr(start, end == std::string_view::npos ? url.npos : end - start);
  if (size_t at = authority.rfind('@'); at != std::string_view::npos)
    authority.remove_prefix(at + 1);
  std::string_view host = authority, port;
  if (!host.empty() && host.front() == '[') {
    size_t close = host.find(']');
    if (close != std::string_view::npos && close + 1 < host.size() && host[close + 1] == ':')
      port = host.substr(close + 2);
    host = host.substr(1, close == std::string_view::npos ? host.npos : close - 1);
  } else if (size_t colon = host.rfind(':'); colon != std::string_view::npos) {
    port = host.substr(colon + 1);
    host = host.substr(0, colon);
  }
  out.host = host;
  for (char c : port) {
    if (c < '0' || c > '9' || out.port > 65535) return out;
    out.port = out.port * 10 + (c - '0');
  }
  return out;
}

// 127.0.0.0/8 written as four numbers, ::1, or the name the machine keeps for itself.
bool isLoopbackHost(std::string_view host) {
  if (lowercaseASCIIString(host) == "localhost" || host == "::1") return true;
  if (!host.starts_with("127.")) return false;
  int parts = 0, digits = 0;
  for (char c : host) {
    if (c == '.') {
      if (digits == 0) return false;
      ++parts;
      digits = 0;
    } else if (c >= '0' && c <= '9' && ++digits <= 3) {
      continue;
    } else {
      return false;
    }
  }
  return parts == 3 && digits > 0;
}

// Whether a connection to the URL's host stays here: a loopback host, or one mapped to one
// (under gMutex).
bool staysHere(std::string_view url) {
  auto target = hostAndPortOf(url);
  if (!target || target->host.empty()) return false;
  if (isLoopbackHost(target->host)) return true;
  std::string scheme = lowercaseASCIIString(target->scheme);
  int port = target->port ? target->port : scheme == "https" ? 443 : scheme == "http" ? 80 : 1080;
  std::string host = lowercaseASCIIString(target->host);
  for (const Mapping& m : mappings())
    if (lowercaseASCIIString(m.host) == host && (m.port == 0 || m.port == port) &&
        isLoopbackHost(m.toHost))
      return true;
  return false;
}

// Under gMutex.  A proxy is looked up here whatever the mappings say (curl maps only the
// target), so it must be a loopback address itself; with "socks4://" and "socks5://" the
// target is looked up here as well.
bool refusesOffLoopback(std::string_view url, std::string_view proxy) {
  if (proxy.empty()) return !staysHere(url);
  auto through = hostAndPortOf(proxy);
  if (!through || !isLoopbackHost(through->host)) return true;
  return (proxy.starts_with("socks4://") || proxy.starts_with("socks5://")) && !staysHere(url);
}

}  // namespace

bool CFNetworkStaysOnThisMachine(std::string_view url) {
  std::lock_guard<std::mutex> lock(gMutex);
  return staysHere(url);
}

CFNetworkRoute CFNetworkRouteOf(std::string_view url, std::string_view proxy) {
  // One reading of the mappings for both: a mapping removed between the rule and the list
  // would leave curl the host's name to look up.
  std::lock_guard<std::mutex> lock(gMutex);
  if (refusesOffLoopback(url, proxy)) return {.refused = true};
  return {.refused = false, .connectTo = mappingList()};
}

bool CFNetworkTakeFailedHostLookup(std::string_view url) {
  if (!gHasFailingLookups.load()) return false;
  auto target = hostAndPortOf(url);
  if (!target) return false;
  std::string_view host = target->host;
  std::lock_guard<std::mutex> lock(gMutex);
  auto& m = failingLookups();
  auto it = m.find(lowercaseASCIIString(host));
  if (it == m.end()) return false;
  if (--it->second <= 0) m.erase(it);
  gHasFailingLookups = !m.empty();
  return true;
}

bool CFNetworkAddTrustedCertificatesFromFile(const std::string& pemPath) {
  FILE* f = std::fopen(pemPath.c_str(), "r");
  if (!f) return false;
  std::vector<X509*> certs;
  while (X509* c = PEM_read_X509(f, nullptr, nullptr, nullptr)) certs.push_back(c);
  std::fclose(f);
  if (certs.empty()) return false;
  armForgetting();
  std::lock_guard<std::mutex> lock(gMutex);
  auto& t = trusted();
  t.insert(t.end(), certs.begin(), certs.end());
  gHasTrusted = true;
  return true;
}

void CFNetworkRemoveTrustedCertificates() {
  std::lock_guard<std::mutex> lock(gMutex);
  for (X509* c : trusted()) X509_free(c);
  trusted().clear();
  gHasTrusted = false;
}

bool CFNetworkHasTrustedCertificates() {
  return gHasTrusted.load();
}

void CFNetworkAddTrustedCertificatesToStore(X509_STORE* store) {
  std::lock_guard<std::mutex> lock(gMutex);
  for (X509* c : trusted()) X509_STORE_add_cert(store, c);
}
