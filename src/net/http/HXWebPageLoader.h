// The web view's page loader over the HTTP engine.  The application installs it at start-up
// (the platform's web view knows no network of its own): every page request is sent with its
// method, headers and body, follows redirects, and answers the web view on the main thread
// with the final address, the status, the "Content-Type" and the body: text as UTF-8 (from its
// character set; one that names none and reads as UTF-8 as it is), a picture's or any other
// file's bytes as they came; a request that gets no answer fails with the engine's error.
// Cancelling drops the request and its answer.
//
// Pages, pictures, style sheets and forms come only from this machine: an address whose host
// is not mapped to a local server (nor loopback) is refused before anything is looked up or
// sent, and its load fails with elsewhereError.
#pragma once

#include <memory>

#include "Foundation/NSError.h"

class NSURL;

namespace HXWebPageLoader {

void install();

// The failure of a load refused for its host: NSURLErrorDomain, NSURLErrorCannotFindHost, the
// address under NSURLErrorFailingURLStringErrorKey.
NSErrorPtr elsewhereError(const std::shared_ptr<NSURL>& url);
bool isElsewhereError(const NSErrorPtr& error);

}  // namespace HXWebPageLoader
