/*
 * Splits the input at its first newline into a base text and a reference. Each of the two, read
 * alone, must keep its text exactly and have no base. The reference is then resolved against the
 * base, or against a fixed absolute URL. Both the resolved URL and its absolute form must read
 * back from their own text unchanged, part by part. checkReadsBack does that comparison and also
 * reads the URL back a third time through absoluteURL.
 */
#include "url/URLFuzzCheck.h"

#include <memory>
#include <optional>
#include <string_view>

#include "Foundation/NSURL.h"

namespace {

using URL = std::shared_ptr<NSURL>;

std::string show(const std::optional<std::string>& part) {
  return part ? "'" + *part + "'" : "none";
}

// A URL read back from its own text names the same place: what a request built from the text
// reaches is what the URL said it would (a host above all).
std::string checkReadsBack(const NSURL& url) {
  const std::string text = url.absoluteString();
  URL again = NSURL::URLWithString(text);
  if (!again) return "the text of a URL is no URL: " + text;
  // url may carry a base, so its parts come from resolution while again's come from parsing the
  // text; each part below must agree.
  if (again->absoluteString() != text) return "a URL's text changes when read back: " + text;
  if (again->scheme() != url.scheme()) return "the scheme changes when read back: " + text;
  if (again->host() != url.host())
    return "the host changes when read back: " + show(url.host()) + " became " +
           show(again->host()) + " in " + text;
  if (again->port() != url.port()) return "the port changes when read back: " + text;
  if (again->user() != url.user() || again->password() != url.password())
    return "the user changes when read back: " + text;
  if (again->path() != url.path())
    return "the path changes when read back: '" + url.path() + "' became '" + again->path() +
           "' in " + text;
  if (again->query() != url.query() || again->fragment() != url.fragment())
    return "the query or fragment changes when read back: " + text;
  // Reading back is a fixed point.
  URL third = again->absoluteURL();
  if (!third || third->absoluteString() != text) return "reading back twice differs: " + text;
  return {};
}

}  // namespace

std::string urlFuzzCheck(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // With no newline, npos makes substr take the whole input as the base and leaves the reference
  // empty.
  size_t newline = input.find('\n');
  std::string_view baseText = input.substr(0, newline);
  std::string_view reference =
      newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);

  // Read alone, text is kept exactly as given.
  for (std::string_view text : {baseText, reference}) {
    URL url = NSURL::URLWithString(text);
    if (!url) continue;
    if (url->absoluteString() != text || url->relativeString() != text)
      return "a URL without a base does not keep its text";
    if (url->baseURL()) return "a URL read alone has a base";
    if (auto port = url->port(); port && (*port < 0 || *port > 65535)) return "a port out of range";
    if (auto host = url->host(); host && host->empty()) return "an empty host";
  }

  URL base = NSURL::URLWithString(baseText);
  // A missing base, or one without a scheme, is replaced so the reference always resolves against
  // an absolute URL. The fixed base has a port, path parameters and a query for relative forms
  // such as "../x" or "?y" to work on.
  if (!base || !base->scheme()) base = NSURL::URLWithString("http://a.example:8080/b/c/d;p?q");
  URL resolved = NSURL::URLWithString(reference, base);
  if (!resolved) {
    // A reference that is a URL on its own must also resolve against an absolute base; one that is
    // neither passes.
    if (NSURL::URLWithString(reference)) return "a reference that reads alone does not resolve";
    return {};
  }
  if (resolved->baseURL() != base) return "a resolved URL lost its base";
  // The resolved URL keeps the reference as its relative text and the base it was given, while its
  // scheme comes from that base.
  if (resolved->relativeString() != reference) return "a resolved URL lost its reference";
  if (!resolved->scheme()) return "a reference resolved against an absolute base has no scheme";
  std::string fault = checkReadsBack(*resolved);
  if (!fault.empty()) return fault;
  URL absolute = resolved->absoluteURL();
  if (!absolute) return "a resolved URL has no absolute URL";
  fault = checkReadsBack(*absolute);
  if (!fault.empty()) return fault;
  // Even when both forms read back alike, the relative form and the absolute form must name one
  // host.
  if (absolute->host() != resolved->host())
    return "the absolute URL names another host: " + show(resolved->host()) + " and " +
           show(absolute->host());
  return {};
}
