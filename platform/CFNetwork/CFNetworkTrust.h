// Internal to the HTTP streams: the trusted certificates of CFNetworkConfiguration, handed to
// each TLS context as it is made, and the host mappings as the list curl reads.
#pragma once

#include <curl/curl.h>
#include <openssl/x509.h>

#include <cstdint>
#include <memory>
#include <string_view>

bool CFNetworkHasTrustedCertificates();
void CFNetworkAddTrustedCertificatesToStore(X509_STORE* store);

// Where a connection to the URL (through the proxy, a curl proxy URL or empty) goes, from one
// reading of the host mappings: refused when it would leave this machine, else the mappings as
// the curl "connect to" list the transfer must be given (nullptr when there are none), so that
// a mapping removed meanwhile never leaves curl a mapped name to look up.  The list is built
// again only after the mappings changed, and stays valid while a transfer holds it.
struct CFNetworkRoute {
  bool refused = false;
  std::shared_ptr<const curl_slist> connectTo;
};
CFNetworkRoute CFNetworkRouteOf(std::string_view url, std::string_view proxy);
// Whether the next lookup of the URL's host is one that CFNetworkFailHostLookups made fail;
// counts it when it is.
bool CFNetworkTakeFailedHostLookup(std::string_view url);
// Changes whenever the mappings change: connections made under other mappings go elsewhere.
uint64_t CFNetworkHostMappingGeneration();
