/*
 * Builds the host list from three sources in order: each configured label that is a non-empty
 * string, joined to the middle and root domains; the App Store lookup URL's host, when that URL
 * parses and has one; and the platform's short-link host.
 */
#include "app/ServiceHosts.h"

#include <string_view>

#include "Foundation/NSURL.h"
#include "core/NSConfig.h"
#include "core/StoredKeys.h"
#include "net/api/ClientRequest.h"

std::vector<std::string> serviceHosts() {
  std::vector<std::string> hosts;
  std::string middle = NSConfig::readMainValueWithKey(kMiddleDomainKey).description();
  std::string last = NSConfig::readMainValueWithKey(kRootDomainKey).description();
  for (std::string_view key : {kDomainKey, kPostDomainKey, kAccountDomainKey, kLogDomainKey,
                               kShareDomainKey, kWebDomainKey}) {
    Value label = NSConfig::readMainValueWithKey(key);
    // Skips labels that are missing, not strings, or empty, so "api" with "m" and "r" yields
    // "api.m.r".
    if (label.isString() && !label.string().empty())
      hosts.push_back(std::string(label.string()) + "." + middle + "." + last);
  }
  if (auto url = NSURL::URLWithString(ClientRequest::kAppStoreLookupURL)) {
    if (auto host = url->host()) hosts.push_back(*host);
  }
  hosts.emplace_back(ClientRequest::kPlatformShortLinkHost);
  return hosts;
}
