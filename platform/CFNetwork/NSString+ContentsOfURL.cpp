/*
 * Reads the contents of a URL as UTF-8 text. File URLs go through dataWithContentsOfFile, and http
 * and https URLs go through a libcurl transfer. Any other scheme fails with an unsupported-URL
 * error. The transfer follows redirects itself and asks CFNetworkRouteOf about every address
 * first, so a refused route stops it and a mapped host is connected to its listed server. Bytes
 * that are not valid UTF-8 fail with a Cocoa-domain error, and errors are written only when the
 * caller passes an error pointer.
 */
#include <curl/curl.h>

#include <memory>

#include "CFNetwork/CFNetworkErrors.h"
#include "CFNetwork/CFNetworkTrust.h"
#include "CFNetwork/NSString+ContentsOfURL.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSString.h"

namespace {

// Passed to CURLOPT_TIMEOUT, which limits each curl_easy_perform call, so every redirect hop gets
// its own 60 seconds.
constexpr long kTimeoutSeconds = 60;
// Hops count from 0, so 16 redirects are followed (17 requests) and a redirect answering hop 16
// fails.
constexpr long kMaxRedirects = 16;
// NSFileReadInapplicableStringEncodingError.
constexpr long kInapplicableStringEncodingError = 261;

// A libcurl write callback: it appends each chunk to the std::string given as CURLOPT_WRITEDATA.
// Returning any count other than size * count would make curl abort the transfer.
size_t appendBody(char* data, size_t size, size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

NSErrorPtr urlError(long code, std::string text) {
  return NSError::withDescription(kCFErrorDomainCFNetwork, code, std::move(text));
}

// Returns the body of the first response that is not a followable redirect, whatever its status,
// so a 404 page comes back as text too.
std::optional<std::string> fetch(std::string url, NSErrorPtr* error) {
  // curl_easy_init sets the library up on first use (thread-safe in the libcurl we build on).
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), &curl_easy_cleanup);
  if (!easy) {
    if (error) *error = urlError(kCFURLErrorUnknown, "The transfer could not be set up");
    return std::nullopt;
  }
  std::string body;
  // The buffer must outlive every perform, because curl writes its failure message here.
  char detail[CURL_ERROR_SIZE] = {};
  // An empty string lets curl offer every encoding it supports and decode the body before
  // appendBody sees it.
  curl_easy_setopt(easy.get(), CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(easy.get(), CURLOPT_TIMEOUT, kTimeoutSeconds);
  // Keeps curl from using signals for its timeouts, which matters when transfers run on several
  // threads.
  curl_easy_setopt(easy.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy.get(), CURLOPT_ERRORBUFFER, detail);
  curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &appendBody);
  curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(easy.get(), CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are followed here rather than by curl, so that each address is checked before
  // anything is looked up.
  for (long hop = 0;; ++hop) {
    // The route is worked out again on every hop, so a redirect target gets the same check as the
    // first URL.
    CFNetworkRoute route = CFNetworkRouteOf(url, "");
    if (route.refused) {
      if (error)
        *error =
            urlError(kCFURLErrorCannotFindHost, "Could not resolve host (kept to this machine)");
      return std::nullopt;
    }
    // Cleared on every hop so a redirect's own body does not end up in front of the final one.
    body.clear();
    // Reset so a message from an earlier hop is not reported for a later failure.
    detail[0] = 0;
    curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
    // A mapped host goes to its local server, never to a lookup of its name.
    curl_easy_setopt(easy.get(), CURLOPT_CONNECT_TO,
                     const_cast<curl_slist*>(route.connectTo.get()));
    CURLcode rc = curl_easy_perform(easy.get());
    if (rc != CURLE_OK) {
      if (error) {
        // Only a curl timeout maps to kCFURLErrorTimedOut and everything else is unknown. Curl's
        // detailed message is preferred over its generic strerror text.
        long code = rc == CURLE_OPERATION_TIMEDOUT ? kCFURLErrorTimedOut : kCFURLErrorUnknown;
        *error = urlError(code, detail[0] ? detail : curl_easy_strerror(rc));
      }
      return std::nullopt;
    }
    long status = 0;
    char* next = nullptr;
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
    // With redirects not followed by curl, this still gives the Location target resolved against
    // the current URL, or null when there is none.
    curl_easy_getinfo(easy.get(), CURLINFO_REDIRECT_URL, &next);
    // For example, a 302 with a Location goes round again, while a 304 or a 3xx without Location
    // returns its (often empty) body.
    if (status < 300 || status > 399 || !next || !*next) return body;
    if (hop == kMaxRedirects) {
      if (error) *error = urlError(kCFURLErrorUnknown, "Too many redirects");
      return std::nullopt;
    }
    // Copied before the next perform, because next points into storage curl reuses.
    url = next;
  }
}

}  // namespace

std::optional<std::string> stringWithContentsOfURL(const NSURL& url, NSErrorPtr* error) {
  // A URL without a scheme yields an empty string and falls to the unsupported branch. The
  // comparisons here are case-sensitive.
  const std::string scheme = url.scheme().value_or("");
  std::optional<std::string> bytes;
  if (scheme == "file") {
    bytes = dataWithContentsOfFile(url.path(), error);
  } else if (scheme == "http" || scheme == "https") {
    bytes = fetch(url.absoluteString(), error);
  } else if (error) {
    *error = urlError(kCFURLErrorUnsupportedURL, "Unsupported URL: " + url.absoluteString());
  }
  // Covers a failed read, a failed fetch and an unsupported scheme, since bytes stays empty in all
  // three.
  if (!bytes) return std::nullopt;
  if (!isValidUTF8(*bytes)) {
    if (error) {
      *error = NSError::withDescription(NSCocoaErrorDomain, kInapplicableStringEncodingError,
                                        "The text is not UTF-8");
    }
    return std::nullopt;
  }
  return bytes;
}
