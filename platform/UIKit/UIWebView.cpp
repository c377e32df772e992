#include "UIKit/UIWebView.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Foundation/NSClass.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSRunLoop.h"
#include "Foundation/NSString.h"
#include "Foundation/NSURL.h"
#include "UIKit/NSString+UIKit.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"

namespace {

UIWebView::PageLoader& pageLoader() {
  static UIWebView::PageLoader loader;
  return loader;
}

// ---- what the stand-in reads of a page: its title, blocks, links and buttons

using Block = UIWebDocumentView::Block;

struct ParsedPage {
  std::string title;
  std::vector<Block> blocks;
  std::vector<UIWebView::Link> links;
  std::vector<std::string> buttons;
};

std::string decodeEntities(std::string_view s) {
  static const std::pair<std::string_view, std::string_view> kEntities[] = {
      {"&amp;", "&"}, {"&lt;", "<"},   {"&gt;", ">"},        {"&quot;", "\""},
      {"&#39;", "'"}, {"&apos;", "'"}, {"&nbsp;", "\u00a0"},
  };
  std::string out;
  for (size_t i = 0; i < s.size();) {
    bool replaced = false;
    if (s[i] == '&') {
      for (auto& [name, text] : kEntities) {
        if (s.substr(i, name.size()) == name) {
          out += text;
          i += name.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += s[i++];
  }
  return out;
}

// Where a <br> breaks the line: the page's own line ends are blanks like any other.
constexpr char kLineBreak = '\x1e';

// Runs of blanks become one space; lines lose their blanks at both ends.
std::string collapse(std::string_view s) {
  std::string out;
  bool blank = false;
  for (char c : s) {
    if (c == kLineBreak) {
      while (!out.empty() && out.back() == ' ') out.pop_back();
      if (!out.empty() && out.back() != '\n') out += '\n';
      blank = false;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      blank = true;
    } else {
      if (blank && !out.empty() && out.back() != '\n') out += ' ';
      blank = false;
      out += c;
    }
  }
  while (!out.empty() && (out.back() == ' ' || out.back() == '\n')) out.pop_back();
  return out;
}

std::string attribute(std::string_view tag, std::string_view name) {
  std::string low = lowercaseASCIIString(tag);
  for (size_t at = low.find(name); at != std::string::npos; at = low.find(name, at + 1)) {
    if (at == 0 || !std::isspace(static_cast<unsigned char>(low[at - 1]))) continue;
    size_t i = at + name.size();
    while (i < tag.size() && tag[i] == ' ') ++i;
    if (i >= tag.size() || tag[i] != '=') continue;
    ++i;
    while (i < tag.size() && tag[i] == ' ') ++i;
    if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
      size_t end = tag.find(tag[i], i + 1);
      return decodeEntities(tag.substr(i + 1, end == std::string::npos ? end : end - i - 1));
    }
    size_t end = i;
    while (end < tag.size() && !std::isspace(static_cast<unsigned char>(tag[end])) &&
           tag[end] != '>')
      ++end;
    return decodeEntities(tag.substr(i, end - i));
  }
  return {};
}

// The heading level of "h1" .. "h6", else 0.
int headingLevel(std::string_view name) {
  if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6') return name[1] - '0';
  return 0;
}

ParsedPage parsePage(std::string_view html) {
  // Tags that end the block of text before them (and, opening, start a new one).
  static const std::string_view kBlocks[] = {
      "p",      "/p",         "div",         "/div",    "li",       "/li",     "ul",
      "/ul",    "ol",         "/ol",         "tr",      "/tr",      "hr",      "table",
      "/table", "blockquote", "/blockquote", "section", "/section", "article", "/article",
      "header", "/header",    "footer",      "/footer"};
  ParsedPage page;
  std::string raw;  // the text of the block under way, before collapsing
  std::string* into = &raw;
  std::string title, linkText, buttonText, href;
  bool inLink = false, inButton = false, inTitle = false;
  int heading = 0;  // the level of the heading under way
  auto endBlock = [&] {
    std::string text = collapse(decodeEntities(raw));
    raw.clear();
    if (text.empty()) return;
    Block block;
    block.kind = heading ? Block::Kind::Heading : Block::Kind::Paragraph;
    block.level = heading;
    block.text = std::move(text);
    page.blocks.push_back(std::move(block));
  };
  for (size_t i = 0; i < html.size();) {
    if (html[i] != '<') {
      size_t end = html.find('<', i);
      if (end == std::string_view::npos) end = html.size();
      into->append(html.substr(i, end - i));
      i = end;
      continue;
    }
    if (html.substr(i, 4) == "<!--") {
      size_t end = html.find("-->", i);
      i = end == std::string_view::npos ? html.size() : end + 3;
      continue;
    }
    size_t end = html.find('>', i);
    if (end == std::string_view::npos) break;
    std::string_view tag = html.substr(i + 1, end - i - 1);
    i = end + 1;
    std::string name = lowercaseASCIIString(tag.substr(0, tag.find_first_of(" \t\r\n/", 1)));
    if (name == "script" || name == "style") {
      // The closing tag, in any case, found without copying the rest of the page.
      const std::string closing = "</" + name;
      size_t close = html.find("</", i);
      while (close != std::string_view::npos &&
             !equalsIgnoringASCIICase(html.substr(close, closing.size()), closing))
        close = html.find("</", close + 2);
      i = close == std::string_view::npos ? html.size() : close;
      continue;
    }
    if (name == "title") {
      inTitle = true;
      into = &title;
    } else if (name == "/title") {
      inTitle = false;
      into = &raw;
    } else if (name == "a" && !inTitle) {
      inLink = true;
      href = attribute(tag, "href");
      linkText.clear();
      into = &linkText;
    } else if (name == "/a" && inLink) {
      inLink = false;
      std::string text = collapse(decodeEntities(linkText));
      page.links.push_back({text, href});
      raw += linkText;
      into = &raw;
    } else if (name == "button") {
      inButton = true;
      buttonText.clear();
      into = &buttonText;
    } else if (name == "/button" && inButton) {
      inButton = false;
      page.buttons.push_back(collapse(decodeEntities(buttonText)));
      into = &raw;
    } else if (into != &raw) {
      // Inside a title, link or button only their text counts.
      if (name == "br") *into += ' ';
    } else if (int level = headingLevel(name)) {
      endBlock();
      heading = level;
    } else if (name.size() == 3 && name[0] == '/' && headingLevel(name.substr(1))) {
      endBlock();
      heading = 0;
    } else if (name == "img") {
      std::string source = attribute(tag, "src");
      if (!source.empty()) {
        endBlock();
        Block picture;
        picture.kind = Block::Kind::Picture;
        picture.source = std::move(source);
        page.blocks.push_back(std::move(picture));
      }
    } else if (name == "br") {
      raw += kLineBreak;
    } else if (std::find(std::begin(kBlocks), std::end(kBlocks), name) != std::end(kBlocks)) {
      endBlock();
    }
  }
  endBlock();
  page.title = collapse(decodeEntities(title));
  return page;
}

// The page of a file URL: the file's bytes, or a failed load when it is missing or unreadable.
UIWebView::Response readLocalPage(const std::shared_ptr<NSURL>& url) {
  UIWebView::Response response;
  response.URL = url;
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

}  // namespace

// ---- the document view

std::shared_ptr<UIFont> UIWebDocumentView::fontForBlock(const Block& block) {
  if (block.kind != Block::Kind::Heading) return UIFont::systemFontOfSize(kFontSize);
  static constexpr CGFloat kHeadingSizes[] = {22, 18, 16, 15, 14, 14};
  return UIFont::boldSystemFontOfSize(kHeadingSizes[std::clamp(block.level, 1, 6) - 1]);
}

void UIWebDocumentView::setBlocks(std::vector<Block> blocks) {
  for (auto& picture : pictures_)
    if (picture) picture->removeFromSuperview();
  blocks_ = std::move(blocks);
  pictures_.assign(blocks_.size(), nullptr);
  text_.clear();
  for (const auto& block : blocks_) {
    if (block.kind == Block::Kind::Picture) continue;
    if (!text_.empty()) text_ += '\n';
    text_ += block.text;
  }
  setNeedsDisplay();
}

void UIWebDocumentView::setPicture(size_t block, std::shared_ptr<UIImage> image) {
  if (block >= blocks_.size() || blocks_[block].kind != Block::Kind::Picture || !image) return;
  if (pictures_[block]) pictures_[block]->removeFromSuperview();
  auto view = std::make_shared<UIImageView>(std::move(image));
  addSubview(view);
  pictures_[block] = view;
}

CGFloat UIWebDocumentView::layoutBlocks() {
  CGFloat width = std::max<CGFloat>(0, bounds().size.width - 2 * kMargin);
  CGFloat y = kMargin;
  frames_.assign(blocks_.size(), CGRectZero);
  for (size_t i = 0; i < blocks_.size(); ++i) {
    const Block& block = blocks_[i];
    CGRect frame;
    if (block.kind == Block::Kind::Picture) {
      auto view = std::dynamic_pointer_cast<UIImageView>(pictures_[i]);
      if (!view || !view->image()) continue;
      CGSize size = view->image()->size();
      if (size.width <= 0 || size.height <= 0) continue;
      // A picture wider than the page is narrowed to it, keeping its shape.
      if (size.width > width) size = CGSizeMake(width, size.height * width / size.width);
      frame = CGRectMake(kMargin + (width - size.width) / 2, y, size.width, size.height);
      view->setFrame(frame);
    } else {
      CGSize size = sizeWithFont(block.text, fontForBlock(block), CGSizeMake(width, 100000),
                                 UILineBreakModeWordWrap);
      frame = CGRectMake(kMargin, y, width, size.height);
    }
    frames_[i] = frame;
    y = CGRectGetMaxY(frame) + kMargin;
  }
  for (auto& view : subviews()) {
    if (!std::dynamic_pointer_cast<UIButton>(view)) continue;
    CGRect f = view->frame();
    view->setFrame(CGRectMake(kMargin, y, f.size.width, f.size.height));
    y += f.size.height + kMargin;
  }
  contentHeight_ = y;
  setNeedsDisplay();
  return contentHeight_;
}

void UIWebDocumentView::drawRect(CGRect) {
  UIColor::blackColor()->setFill();
  for (size_t i = 0; i < blocks_.size() && i < frames_.size(); ++i) {
    const Block& block = blocks_[i];
    if (block.kind == Block::Kind::Picture) continue;
    CGRect frame = frames_[i];
    frame.size.height += 1;  // whole lines, never cut by rounding
    drawInRect(block.text, frame, fontForBlock(block));
  }
}

void UIWebDocumentView::describeAttributes(std::string& line) const {
  if (!text_.empty()) {
    std::string shown = text_;
    std::replace(shown.begin(), shown.end(), '\n', ' ');
    line += " text=\"" + shown + "\"";
  }
}

// ---- the web view

void UIWebView::setPageLoader(PageLoader loader) {
  pageLoader() = std::move(loader);
}
bool UIWebView::hasPageLoader() {
  return static_cast<bool>(pageLoader());
}

UIWebView::UIWebView(CGRect frame) : UIView(frame) {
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
  show(html_);
}

bool UIWebView::navigate(std::shared_ptr<NSURLRequest> request, UIWebViewNavigationType type) {
  return offer(std::move(request), type);
}

bool UIWebView::followLink(std::string_view textOrHref) {
  auto link = std::find_if(links_.begin(), links_.end(), [&](const Link& l) {
    return l.text == textOrHref || l.href == textOrHref;
  });
  if (link == links_.end()) return false;
  std::shared_ptr<NSURL> base = !history_.empty() && history_[current_].request
                                    ? history_[current_].request->URL()
                                    : htmlBaseURL_;
  auto url = base ? NSURL::URLWithString(link->href, base) : NSURL::URLWithString(link->href);
  if (!url) return false;
  return navigate(std::make_shared<NSURLRequest>(url), UIWebViewNavigationType::LinkClicked);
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
  // A local page is read here, not by the loader; it still answers from the run loop, as a
  // fetched page does, so the delegate sees the same order of calls.
  if (request_ && request_->URL() && request_->URL()->isFileURL()) {
    Response response = readLocalPage(request_->URL());
    auto flag = std::make_shared<bool>(true);
    cancel_ = [flag] { *flag = false; };
    NSRunLoop::mainRunLoop()->performBlock([self, generation, flag, response]() mutable {
      if (!*flag) return;
      if (auto view = self.lock()) view->loaded(generation, std::move(response));
    });
    return;
  }
  auto& loader = pageLoader();
  if (!loader) return;  // the page side ends the load
  cancel_ = loader(request_, [self, generation](Response response) {
    if (auto view = self.lock()) view->loaded(generation, std::move(response));
  });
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
    failLoad(response.error);
    return;
  }
  finishLoad(std::move(response.body));
}

void UIWebView::commit(std::string html) {
  if (historyTarget_ >= 0 && size_t(historyTarget_) < history_.size()) {
    current_ = size_t(historyTarget_);
    history_[current_] = {request_, html};
  } else {
    if (!history_.empty()) history_.resize(current_ + 1);
    history_.push_back({request_, html});
    current_ = history_.size() - 1;
  }
  historyTarget_ = -1;
  show(html);
}

void UIWebView::show(const std::string& html) {
  if (&html != &shown_) shown_ = html;
  ParsedPage page = parsePage(shown_);
  title_ = std::move(page.title);
  links_ = std::move(page.links);
  cancelPictures();
  ++shownGeneration_;
  for (auto& view : std::vector(document_->subviews())) view->removeFromSuperview();
  document_->setBlocks(std::move(page.blocks));
  CGFloat width = bounds().size.width;
  document_->setFrame(
      CGRectMake(0, document_->frame().origin.y, width, document_->frame().size.height));
  for (auto& title : page.buttons) {
    auto button = UIButton::buttonWithType(UIButtonType::RoundedRect);
    button->setTitle(title, UIControlStateNormal);
    button->setFrame(CGRectMake(UIWebDocumentView::kMargin, 0,
                                std::min<CGFloat>(200, width - 2 * UIWebDocumentView::kMargin),
                                UIWebDocumentView::kButtonHeight));
    document_->addSubview(button);
  }
  fitDocument();
  // The page's address, else the one the page was given with.
  std::shared_ptr<NSURL> base =
      !history_.empty() && history_[current_].request && history_[current_].html == shown_
          ? history_[current_].request->URL()
          : htmlBaseURL_;
  loadPictures(base);
}

void UIWebView::fitDocument() {
  CGFloat height = std::max(document_->layoutBlocks(), scroller_->bounds().size.height);
  CGRect f = document_->frame();
  document_->setFrame(CGRectMake(f.origin.x, f.origin.y, f.size.width, height));
  scroller_->setContentSize(CGSizeMake(f.size.width, f.origin.y + height));
}

void UIWebView::loadPictures(const std::shared_ptr<NSURL>& base) {
  const auto& blocks = document_->blocks();
  // A view may show a page while it is being made (a subclass loading its page in its
  // constructor): then no answer can find it, and only local pictures are shown.
  std::weak_ptr<UIWebView> self = std::static_pointer_cast<UIWebView>(weak_from_this().lock());
  uint64_t generation = shownGeneration_;
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (blocks[i].kind != UIWebDocumentView::Block::Kind::Picture) continue;
    auto url = base ? NSURL::URLWithString(blocks[i].source, base)
                    : NSURL::URLWithString(blocks[i].source);
    if (!url) continue;
    std::string name = url->path();
    name = name.substr(name.find_last_of('/') + 1);
    if (url->isFileURL()) {
      if (auto image = UIImage::imageWithContentsOfFile(url->path())) {
        document_->setPicture(i, image);
        fitDocument();
      }
      continue;
    }
    auto& loader = pageLoader();
    if (!loader || self.expired()) continue;
    pictureLoads_.push_back(loader(std::make_shared<NSURLRequest>(url), [self, generation, i,
                                                                         name](Response answer) {
      auto view = self.lock();
      if (!view || generation != view->shownGeneration_ || answer.error || answer.statusCode >= 400)
        return;
      if (auto image = UIImage::imageWithData(answer.body, 1)) {
        view->document_->setPicture(i, image->copyWithName(name));
        view->fitDocument();
      }
    }));
  }
}

void UIWebView::cancelPictures() {
  auto loads = std::move(pictureLoads_);
  pictureLoads_.clear();
  for (auto& cancel : loads)
    if (cancel) cancel();
}

void UIWebView::finishLoad(std::string html) {
  if (!loading_) return;
  auto keep = shared_from_this();
  loading_ = false;
  cancelFetch();
  commit(std::move(html));
  if (auto d = delegate()) d->webViewDidFinishLoad(*this);
}

void UIWebView::failLoad(NSErrorPtr error) {
  if (!loading_) return;
  auto keep = shared_from_this();
  loading_ = false;
  cancelFetch();
  historyTarget_ = -1;
  // The page shown stays; its request is the current one again.
  if (!history_.empty()) request_ = history_[current_].request;
  if (auto d = delegate()) d->webViewDidFailLoadWithError(*this, error);
}

void UIWebView::setScriptAnswer(std::string script, std::string answer) {
  scriptAnswers_[std::move(script)] = std::move(answer);
}

std::string UIWebView::stringByEvaluatingJavaScriptFromString(std::string_view script) {
  scripts_.emplace_back(script);
  if (auto it = scriptAnswers_.find(script); it != scriptAnswers_.end()) return it->second;
  if (script == "document.title") return title_;
  return scriptHandler_ ? scriptHandler_(script) : std::string();
}

void UIWebView::layoutSubviews() {
  UIView::layoutSubviews();
  CGRect b = bounds();
  scroller_->setFrame(b);
  CGRect f = document_->frame();
  if (f.size.width == b.size.width) return;
  // The page laid out again at the new width, its pictures kept.
  document_->setFrame(CGRectMake(f.origin.x, f.origin.y, b.size.width, f.size.height));
  for (auto& view : document_->subviews()) {
    if (!std::dynamic_pointer_cast<UIButton>(view)) continue;
    CGRect button = view->frame();
    button.size.width = std::min<CGFloat>(200, b.size.width - 2 * UIWebDocumentView::kMargin);
    view->setFrame(button);
  }
  fitDocument();
}

void UIWebView::describeAttributes(std::string& line) const {
  if (request_ && request_->URL()) line += " url=" + request_->URL()->absoluteString();
  if (loading_) line += " loading";
}

NS_CLASS_IMPLEMENTATION(UIScroller) {}
NS_CLASS_IMPLEMENTATION(UIWebDocumentView) {}
NS_CLASS_IMPLEMENTATION(UIWebView) {}
