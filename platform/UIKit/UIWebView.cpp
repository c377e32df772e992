#include "UIKit/UIWebView.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "Foundation/NSBundle.h"
#include "Foundation/NSClass.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSRunLoop.h"
#include "Foundation/NSString+HTML.h"
#include "Foundation/NSString.h"
#include "Foundation/NSURL.h"
#include "Foundation/NSURLError.h"
#include "Foundation/ProcessState.h"
#include "ImageIO/CGImageSource.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIWebView+Shown.h"

namespace {

UIWebView::PageLoader& pageLoader() {
  static ProcessState::Slot<UIWebView::PageLoader> loader;
  return *loader;
}

// The page of a file URL: the file's bytes, or a failed load when it is missing or unreadable.
UIWebView::Response readLocalPage(const std::shared_ptr<NSURL>& url) {
  UIWebView::Response response;
  response.URL = url;
  if (!UIWebView::isReadableFile(url->path())) {
    response.error =
        NSError::withDescription(NSCocoaErrorDomain, NSFileReadNoPermissionError,
                                 "The file is outside the app's folders: " + url->path());
    return response;
  }
  std::ifstream file(url->path(), std::ios::binary);
  std::error_code ec;
  if (!file || std::filesystem::is_directory(url->path(), ec)) {
    response.error = NSError::withDescription(NSCocoaErrorDomain, NSFileReadNoSuchFileError,
                                              "The file cannot be read: " + url->path());
    return response;
  }
  std::ostringstream bytes;
  bytes << file.rdbuf();
  if (file.bad()) {
    response.error = NSError::withDescription(NSCocoaErrorDomain, NSFileReadUnknownError,
                                              "The file cannot be read: " + url->path());
    return response;
  }
  response.statusCode = 200;
  response.body = std::move(bytes).str();
  return response;
}

// What an answer shows as.
enum class AnswerKind { Page, Picture, Text, Unshown };

// The media type alone, lower case: "Image/JPEG; q=1" gives "image/jpeg".
std::string bareMediaType(std::string_view type) {
  type = type.substr(0, type.find(';'));
  while (!type.empty() && (type.front() == ' ' || type.front() == '\t')) type.remove_prefix(1);
  while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.remove_suffix(1);
  return lowercaseASCIIString(std::string(type));
}

// Types that say no more than "bytes": the bytes themselves tell a picture.
bool isGenericMediaType(std::string_view type) {
  for (std::string_view generic :
       {"application/octet-stream", "binary/octet-stream", "application/unknown", "unknown/unknown",
        "application/x-unknown-content-type", "application/binary"})
    if (type == generic) return true;
  return false;
}

// Bytes no page is made of: a NUL near the start, or a document format of its own.
bool looksLikeBinary(std::string_view body) {
  std::string_view head = body.substr(0, 1024);
  return head.find('\0') != std::string_view::npos || head.starts_with("%PDF-");
}

AnswerKind kindOfAnswer(std::string_view mimeType, std::string_view body) {
  std::string type = bareMediaType(mimeType);
  bool picture = !CGImageSource::typeOfData(body).empty();
  if (type.empty()) {
    if (picture) return AnswerKind::Picture;
    return looksLikeBinary(body) ? AnswerKind::Unshown : AnswerKind::Page;
  }
  if (type == "text/html" || type == "application/xhtml+xml") return AnswerKind::Page;
  if (type.starts_with("image/")) return AnswerKind::Picture;
  if (isGenericMediaType(type)) return picture ? AnswerKind::Picture : AnswerKind::Unshown;
  if (type.starts_with("text/") || type.ends_with("/json") || type.ends_with("+json") ||
      type.ends_with("/xml") || type.ends_with("+xml") || type.ends_with("/javascript"))
    return AnswerKind::Text;
  return AnswerKind::Unshown;
}

// Text fit to stand in our own pages, attributes included; a NUL, which no page holds, dropped.
std::string escapedForPage(std::string_view text) {
  std::string out = stringByEscapingHTML(text, {.quotes = true});
  std::erase(out, '\0');
  return out;
}

// The last part of the address's path, as a title ("" when it has none fit to show).
std::string fileNameOf(const std::shared_ptr<NSURL>& url) {
  if (!url) return {};
  std::string path = url->path();
  std::string name = path.substr(path.find_last_of('/') + 1);
  return isValidUTF8(name) ? name : std::string();
}

// The short note in place of what cannot be shown.
std::string notShownPage(std::string_view title, std::string_view note) {
  return "<html><head><title>" + escapedForPage(title) +
         "</title></head><body style=\"margin:24px\"><p style=\"color:#555;font-size:15px\">" +
         escapedForPage(note) + "</p></body></html>";
}

std::string unshownPage() {
  return notShownPage("无法显示", "此类文件无法在这里显示。");
}

// A picture alone, as browsers show one: at its own size, narrowed to the view's width.
std::string pictureAlonePage(const std::string& src, const std::string& name, size_t width,
                             size_t height) {
  std::string title = name.empty() ? std::string("图片") : name;
  title += " (" + std::to_string(width) + "×" + std::to_string(height) + ")";
  return "<html><head><title>" + escapedForPage(title) +
         "</title></head><body style=\"margin:0;text-align:center\"><img src=\"" +
         escapedForPage(src) + "\" alt=\"\" style=\"max-width:100%\"></body></html>";
}

// Text as it came, its line breaks kept and long lines wrapped.
std::string textAlonePage(std::string_view text, const std::string& name) {
  return "<html><head><title>" + escapedForPage(name) +
         "</title></head><body style=\"margin:8px\"><pre "
         "style=\"white-space:pre-wrap;word-wrap:break-word;margin:0\">" +
         escapedForPage(text) + "</pre></body></html>";
}

}  // namespace

// ---- the web view

void UIWebView::setPageLoader(PageLoader loader) {
  pageLoader() = std::move(loader);
}

UIWebView::Cancel UIWebView::answerLater(Completion done, Response response) {
  auto live = std::make_shared<bool>(true);
  NSRunLoop::mainRunLoop()->performBlock(
      [live, done = std::move(done), response = std::move(response)]() mutable {
        if (*live) done(std::move(response));
      });
  return [live] { *live = false; };
}

bool UIWebView::isFetchedAddress(const NSURL& url) {
  std::string scheme = lowercaseASCIIString(url.scheme().value_or(""));
  return scheme == "http" || scheme == "https";
}
bool UIWebView::hasPageLoader() {
  return static_cast<bool>(pageLoader());
}

UIWebView::PageLoader& UIWebView::loader() {
  return pageLoader();
}

bool UIWebView::isReadableFile(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Symbolic links and ".." are followed before the folders are compared.
  std::string file = fs::weakly_canonical(fs::absolute(path, ec), ec).string();
  if (ec || file.empty()) return false;
  for (const std::string& root :
       {NSHomeDirectory(), NSTemporaryDirectory(), NSBundle::mainBundle()->resourcePath()}) {
    if (root.empty()) continue;
    std::string folder = fs::weakly_canonical(fs::absolute(root, ec), ec).string();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (ec || folder.empty() || folder == "/") continue;
    if (file == folder || file.starts_with(folder + "/")) return true;
  }
  return false;
}

UIWebView::UIWebView(CGRect frame) : UIView(frame), state_(std::make_unique<Shown>()) {
  scroller_ = std::make_shared<UIScroller>(bounds());
  document_ = std::make_shared<UIWebDocumentView>(
      CGRectMake(0, 0, bounds().size.width, bounds().size.height));
  document_->setBackgroundColor(UIColor::whiteColor());
  scroller_->addSubview(document_);
  addSubview(scroller_);
}

UIWebView::~UIWebView() {
  cancelFetch();
  cancelPictures();
  stopMedia();
}

void UIWebView::loadRequest(std::shared_ptr<NSURLRequest> request) {
  offer(std::move(request), UIWebViewNavigationType::Other);
}

void UIWebView::stopLoading() {
  cancelFetch();
  loading_ = false;
  historyTarget_ = -1;
  if (!history_.empty()) request_ = history_[current_].request;
}

void UIWebView::reload() {
  if (!history_.empty())
    offer(history_[current_].request, UIWebViewNavigationType::Reload, long(current_));
  else if (request_)
    offer(request_, UIWebViewNavigationType::Reload);
}

void UIWebView::goBack() {
  if (canGoBack())
    offer(history_[current_ - 1].request, UIWebViewNavigationType::BackForward, long(current_ - 1));
}

void UIWebView::goForward() {
  if (canGoForward())
    offer(history_[current_ + 1].request, UIWebViewNavigationType::BackForward, long(current_ + 1));
}

void UIWebView::loadHTMLString(std::string html, std::shared_ptr<NSURL> baseURL) {
  html_ = std::move(html);
  htmlBaseURL_ = std::move(baseURL);
  show(html_, htmlBaseURL_);
}

bool UIWebView::navigate(std::shared_ptr<NSURLRequest> request, UIWebViewNavigationType type) {
  return offer(std::move(request), type);
}

void UIWebView::postMovieFullscreen(bool enter) {
  NSNotificationCenter::defaultCenter()->postNotificationName(
      enter ? UIMoviePlayerControllerDidEnterFullscreenNotification
            : UIMoviePlayerControllerDidExitFullscreenNotification);
}

bool UIWebView::offer(std::shared_ptr<NSURLRequest> request, UIWebViewNavigationType type,
                      long historyTarget) {
  if (!request) return false;
  // Keep this view alive through delegate calls that may take it out of its window.
  auto keep = shared_from_this();
  if (auto d = delegate(); d && !d->webViewShouldStartLoadWithRequest(*this, request, type))
    return false;
  cancelFetch();
  request_ = std::move(request);
  loading_ = true;
  redirects_ = 0;
  historyTarget_ = historyTarget;
  ++generation_;
  uint64_t generation = generation_;
  if (auto d = delegate()) d->webViewDidStartLoad(*this);
  // The delegate may have started or stopped another load meanwhile.
  if (generation == generation_ && loading_) startFetch();
  return true;
}

void UIWebView::startFetch() {
  std::weak_ptr<UIWebView> self = std::static_pointer_cast<UIWebView>(shared_from_this());
  uint64_t generation = generation_;
  auto answer = [self, generation](Response response) {
    if (auto view = self.lock()) view->loaded(generation, std::move(response));
  };
  auto url = request_ ? request_->URL() : nullptr;
  // A local page is read here, not by the loader; it still answers from the run loop, as a
  // fetched page does, so the delegate sees the same order of calls.
  if (url && url->isFileURL()) {
    cancel_ = answerLater(answer, readLocalPage(url));
    return;
  }
  if (!url || !isFetchedAddress(*url)) {
    Response refused;
    refused.URL = url;
    refused.error =
        NSError::withDescription(NSURLErrorDomain, NSURLErrorUnsupportedURL,
                                 "unsupported URL: " + (url ? url->absoluteString() : ""));
    cancel_ = answerLater(answer, std::move(refused));
    return;
  }
  auto& loader = pageLoader();
  if (!loader) return;  // nothing can answer: the load stays under way
  cancel_ = loader(request_, answer);
}

void UIWebView::cancelFetch() {
  if (auto cancel = std::move(cancel_)) {
    cancel_ = nullptr;
    cancel();
  }
}

void UIWebView::loaded(uint64_t generation, Response response) {
  if (generation != generation_ || !loading_) return;
  cancel_ = nullptr;
  if (response.error) {
    fail(response.error);
    return;
  }
  if (response.redirect && response.statusCode >= 300 && response.statusCode < 400) {
    followRedirect(response.redirect);
    return;
  }
  // The page is made (with its style sheets) before it is said to have finished, so that the
  // delegate's scripts find it.
  std::weak_ptr<UIWebView> self = std::static_pointer_cast<UIWebView>(shared_from_this());
  std::string html = std::move(response.body);
  auto base = response.URL ? response.URL : (request_ ? request_->URL() : nullptr);
  // Only HTML is read as markup; what else came is shown for what it is.
  AnswerKind kind = kindOfAnswer(response.MIMEType, html);
  // A page or text larger than the engine takes is refused by its size alone, before it is
  // escaped and copied on its way to the engine: the memory it takes stays that of the answer.
  if ((kind == AnswerKind::Page || kind == AnswerKind::Text) && html.size() > WebPage::kMaxBytes) {
    std::string(kTooLargePage).swap(html);
    kind = AnswerKind::Page;
  }
  switch (kind) {
    case AnswerKind::Page:
      break;
    case AnswerKind::Picture: {
      auto source = base ? CGImageSource::createWithData(std::move(html)) : nullptr;
      CGImageRef picture = source ? source->createImageAtIndex(0) : nullptr;
      auto address = base ? NSURL::URLWithString(base->absoluteString(), base) : nullptr;
      if (!picture || !address) {
        html = notShownPage("图片无法显示", "图片已损坏或不完整，无法显示。");
        break;
      }
      // The page's picture is the one at hand: it is not fetched again.
      state_->pictures[address->absoluteString()] = picture;
      html = pictureAlonePage(base->absoluteString(), fileNameOf(base), picture->width(),
                              picture->height());
      break;
    }
    case AnswerKind::Text:
      html = isValidUTF8(html) ? textAlonePage(html, fileNameOf(base)) : unshownPage();
      break;
    case AnswerKind::Unshown:
      html = unshownPage();
      break;
  }
  build(html, base, [self, generation, html, base](std::shared_ptr<WebPage> page) {
    auto view = self.lock();
    if (!view || generation != view->generation_ || !view->loading_) return;
    view->finishWith(html, std::move(page), base);
  });
}

void UIWebView::followRedirect(const std::shared_ptr<NSURL>& next) {
  // A loop of redirects ends as a failed load, as the platform's does.
  if (++redirects_ > kMaxRedirects) {
    fail(NSError::withDescription(NSURLErrorDomain, -1007, "too many redirects"));
    return;
  }
  auto keep = shared_from_this();
  long target = historyTarget_;
  int redirects = redirects_;
  loading_ = false;
  if (!offer(std::make_shared<NSURLRequest>(next), UIWebViewNavigationType::Other, target)) {
    // Refused: the load ends where it was, with nothing more said.
    if (!history_.empty()) request_ = history_[current_].request;
    return;
  }
  redirects_ = redirects;
}

void UIWebView::commit(const std::string& html, std::shared_ptr<WebPage> page,
                       std::shared_ptr<NSURL> base) {
  // The page left keeps where it was scrolled to, for a later return.
  if (!history_.empty()) history_[current_].offset = scroller_->contentOffset();
  std::optional<CGPoint> returnTo;
  if (historyTarget_ >= 0 && size_t(historyTarget_) < history_.size()) {
    current_ = size_t(historyTarget_);
    history_[current_].request = request_;
    returnTo = history_[current_].offset;
  } else {
    if (!history_.empty()) history_.resize(current_ + 1);
    history_.push_back({request_, CGPointZero});
    // The oldest pages go first.
    if (history_.size() > kMaxHistory)
      history_.erase(history_.begin(), history_.end() - long(kMaxHistory));
    current_ = history_.size() - 1;
  }
  historyTarget_ = -1;
  if (!base) base = pageBase();
  if (page)
    present(std::move(page), html, base);
  else
    show(html, base);
  if (returnTo) {
    CGPoint low = scroller_->minimumContentOffset(), high = scroller_->maximumContentOffset();
    scroller_->setContentOffset(
        CGPointMake(std::clamp(returnTo->x, low.x, std::max(low.x, high.x)),
                    std::clamp(returnTo->y, low.y, std::max(low.y, high.y))));
  }
}

void UIWebView::finishWith(const std::string& html, std::shared_ptr<WebPage> page,
                           std::shared_ptr<NSURL> base) {
  if (!loading_) return;
  auto keep = shared_from_this();
  loading_ = false;
  cancelFetch();
  commit(html, std::move(page), std::move(base));
  if (auto d = delegate()) d->webViewDidFinishLoad(*this);
}

void UIWebView::fail(NSErrorPtr error) {
  if (!loading_) return;
  auto keep = shared_from_this();
  loading_ = false;
  cancelFetch();
  historyTarget_ = -1;
  // The page shown stays; its request is the current one again.
  if (!history_.empty()) request_ = history_[current_].request;
  if (auto d = delegate()) d->webViewDidFailLoadWithError(*this, error);
}

void UIWebView::describeAttributes(std::string& line) const {
  if (request_ && request_->URL()) line += " url=" + request_->URL()->absoluteString();
  if (loading_) line += " loading";
}

NS_CLASS_IMPLEMENTATION(UIWebView) {}
