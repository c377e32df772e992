#include "net/http/HXWebPageLoader.h"

#include <memory>

#include "CFNetwork/CFNetworkConfiguration.h"
#include "Foundation/NSRunLoop.h"
#include "Foundation/NSString.h"
#include "Foundation/NSURL.h"
#include "Foundation/NSURLError.h"
#include "ImageIO/CGImageSource.h"
#include "UIKit/UIWebView.h"
#include "net/http/HXHTTPRequest.h"

namespace {

// The answer's "Content-Type", "" when it has none.
std::string contentTypeOf(const ValueDictionary& headers) {
  std::string type;
  if (headers)
    headers->enumerate([&](const std::string& field, const Value& value) {
      if (equalsIgnoringASCIICase(field, "Content-Type")) type = textOf(value);
    });
  return type;
}

// Whether the answer is text by its content type (or says nothing and is no picture by its
// first bytes): what decodes to UTF-8.
bool isText(const std::string& contentType, const std::string* raw) {
  std::string type = lowercaseASCIIString(contentType);
  if (type.empty()) return !raw || CGImageSource::typeOfData(*raw).empty();
  if (type.starts_with("text/")) return true;
  for (const char* textual : {"html", "xml", "json", "javascript"})
    if (type.find(textual) != std::string::npos) return true;
  return false;
}

}  // namespace

namespace HXWebPageLoader {

NSErrorPtr elsewhereError(const std::shared_ptr<NSURL>& url) {
  std::string address = url ? url->absoluteString() : std::string();
  auto info = makeDictionary();
  info->setObject(Value("The page is on no server of this machine: " + address),
                  NSLocalizedDescriptionKey);
  info->setObject(Value(address), NSURLErrorFailingURLStringErrorKey);
  return NSError::errorWithDomain(NSURLErrorDomain, NSURLErrorCannotFindHost, Value(info));
}

bool isElsewhereError(const NSErrorPtr& error) {
  return error && error->domain() == NSURLErrorDomain && error->code() == NSURLErrorCannotFindHost;
}

void install() {
  UIWebView::setPageLoader([](const std::shared_ptr<NSURLRequest>& page,
                              UIWebView::Completion done) -> UIWebView::Cancel {
    // An address on no server of this machine is answered here: nothing is sent or looked up.
    if (!page->URL() || !CFNetworkStaysOnThisMachine(page->URL()->absoluteString())) {
      UIWebView::Response refused;
      refused.URL = page->URL();
      refused.error = elsewhereError(page->URL());
      return UIWebView::answerLater(std::move(done), std::move(refused));
    }
    auto request = HXHTTPRequest::requestWithURL(page->URL());
    request->setRequestMethod(page->HTTPMethod());
    for (auto& [field, value] : page->allHTTPHeaderFields())
      request->addRequestHeader(field, value);
    if (page->HTTPBody()) request->appendPostData(*page->HTTPBody());
    // The web view follows redirects itself, offering each to its delegate.
    request->setShouldRedirect(false);
    auto live = std::make_shared<bool>(true);
    std::weak_ptr<HXHTTPRequest> weak = request;
    auto answer = [weak, live, done] {
      auto r = weak.lock();
      if (!*live || !r) return;
      *live = false;
      UIWebView::Response response;
      response.URL = r->url();
      response.statusCode = r->responseStatusCode();
      response.error = r->error();
      if (!response.error && response.statusCode >= 300 && response.statusCode < 400) {
        auto headers = r->responseHeaders();
        std::string location;
        if (headers)
          headers->enumerate([&](const std::string& field, const Value& value) {
            if (equalsIgnoringASCIICase(field, "Location")) location = textOf(value);
          });
        if (!location.empty()) response.redirect = NSURL::URLWithString(location, r->url());
      }
      if (!response.error) {
        // A page comes as UTF-8 text; a picture's bytes as they are.
        std::string contentType = contentTypeOf(r->responseHeaders());
        response.MIMEType = contentType;
        auto raw = r->responseData();
        // Text that names no character set and reads as UTF-8 is taken as UTF-8, as browsers
        // do; the engine's default would read it as Latin-1.
        bool text = isText(contentType, raw.get());
        bool namesCharset = lowercaseASCIIString(contentType).find("charset=") != std::string::npos;
        auto body =
            text && (namesCharset || !raw || !isValidUTF8(*raw)) ? r->responseString() : nullptr;
        if (!body) body = raw;
        if (body) response.body = *body;
      }
      done(std::move(response));
      // The engine is still inside this request's callback: let it go on the next pass.
      NSRunLoop::mainRunLoop()->performBlock([r] {});
    };
    request->setCompletionBlock(answer);
    request->setFailedBlock(answer);
    request->startAsynchronous();
    return [request, live] {
      if (!*live) return;
      *live = false;
      request->clearDelegatesAndCancel();
    };
  });
}

}  // namespace HXWebPageLoader
