// The web view's page on show: made by WebCore with its style sheets (on a worker thread for a
// page that takes more than a frame's work), drawn in tiles, its pictures fetched, its form
// controls as platform views, its links and forms taken to the delegate.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "Foundation/NSClass.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSRunLoop.h"
#include "Foundation/NSURL.h"
#include "ImageIO/CGImageSource.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIKeyboard.h"
#include "UIKit/UITextView.h"
#include "UIKit/UITouch.h"
#include "UIKit/UIWebView+Shown.h"
#include "UIKit/UIWindow.h"

namespace {

// Pages larger than this go to a worker at once: they would not fit a frame.
constexpr size_t kWorkerBytes = 48 * 1024;

// About a frame's work of the page engine, in the steps its budget counts (about ten
// milliseconds on a busy machine here); a page whose making or layout takes more is made on a
// worker.
constexpr size_t kFrameSteps = 100'000;

// Builds the budget for page work on the main thread. makeSoon tries a page here with it, and
// present sets it on every shown page, so later layouts also stop at kFrameSteps (100,000) steps.
// A page that outgrows it is made again on a worker.
WebPage::Budget frameBudget() {
  WebPage::Budget budget;
  budget.steps = kFrameSteps;
  // Steps alone bound the main thread's work: time would also count the one-time loading of
  // fonts, and make a page here or there by chance.
  budget.time = std::chrono::hours(24);
  return budget;
}

// Returns the first frame of the bytes. It returns null when no source can be made or the source
// has no frame; pictureArrived drops a null image, so that picture's entry stays at the null that
// marks it as asked for.
CGImageRef decodePicture(std::string bytes) {
  auto source = CGImageSource::createWithData(std::move(bytes));
  return source ? source->createImageAtIndex(0) : nullptr;
}

bool isFileAddress(std::string_view url) {
  return url.size() >= 5 && (url.substr(0, 5) == "file:" || url.substr(0, 5) == "FILE:");
}

// A piece of the page, drawn from the page itself.
class UIWebTileView : public UIView {
 public:
  // Tiles take no touches, so taps fall through to the document view, which tells taps from drags.
  // The clear background lets the document's page-coloured background show through.
  UIWebTileView(CGRect frame, std::shared_ptr<WebPage> page)
      : UIView(frame), page_(std::move(page)) {
    setUserInteractionEnabled(false);
    setBackgroundColor(UIColor::clearColor());
  }
  NS_CLASS(UIWebTileView, UIView)
 public:
  // The document view hands each tile the same page it holds; the tile is marked for redraw so it
  // draws the new page.
  void setPage(std::shared_ptr<WebPage> page) {
    page_ = std::move(page);
    setNeedsDisplay();
  }
  // Each tile draws the page's own rectangle for the tile's frame. The translation puts page point
  // (0, 600) at the top-left of a tile whose frame starts at y 600. Saving and restoring the state
  // keeps that shift out of any later drawing in the context.
  void drawRect(CGRect) override {
    auto ctx = UIGraphicsGetCurrentContext();
    if (!ctx || !page_) return;
    CGRect f = frame();
    ctx->saveGState();
    ctx->translateCTM(-f.origin.x, -f.origin.y);
    page_->draw(*ctx, f);
    ctx->restoreGState();
  }

 private:
  std::shared_ptr<WebPage> page_;
};

// Walks up from the view's superview, not the view itself, and returns the nearest UIWebView. A
// null view, or one with no such ancestor, gives null. The scroller and the document view reach
// their web view this way without holding a pointer to it.
std::shared_ptr<UIWebView> webViewAbove(const UIView* view) {
  for (auto v = view ? view->superview() : nullptr; v; v = v->superview())
    if (auto web = std::dynamic_pointer_cast<UIWebView>(v)) return web;
  return nullptr;
}

}  // namespace

// Reads only paths that UIWebView::isReadableFile accepts. It gives nullopt for a refused path, a
// file that won't open or a failed read; an empty file gives an empty string, not nullopt. Binary
// mode keeps the bytes as they are, which picture and clip decoding need.
std::optional<std::string> readReadableFile(const std::string& path) {
  if (!UIWebView::isReadableFile(path)) return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream bytes;
  bytes << file.rdbuf();
  if (file.bad()) return std::nullopt;
  return std::move(bytes).str();
}

// ---- the document view and its tiles

void UIScroller::contentOffsetDidChange() {
  // Every change of scroll offset is passed to the web view above, so the tiles follow what the
  // reader sees.
  if (auto web = webViewAbove(this)) web->scrollerDidScroll();
}

// The page's text is kept for describeAttributes. Every existing tile gets the page.
void UIWebDocumentView::setPage(std::shared_ptr<WebPage> page) {
  page_ = std::move(page);
  text_ = page_ ? page_->text() : std::string();
  for (auto& tile : tiles_) static_cast<UIWebTileView&>(*tile).setPage(page_);
  // Only a real page sets the background colour; a null page leaves the last colour in place.
  if (page_) setBackgroundColor(UIColor::colorWithCGColor(page_->backgroundColor()));
}

// The visible rectangle is in document coordinates and is kept so redrawTiles can rebuild around
// it later. Without a page, a visible area, or a document height, every tile is removed.
void UIWebDocumentView::showTilesAround(CGRect visible) {
  visible_ = visible;
  CGRect b = bounds();
  if (!page_ || CGRectIsNull(visible) || b.size.height <= 0) {
    for (auto& tile : tiles_) tile->removeFromSuperview();
    tiles_.clear();
    return;
  }
  // The visible area and a screen above and below it.
  CGFloat reach = std::max<CGFloat>(visible.size.height, 240);
  // The range is clamped to the document. With visible y 1000 and height 500, reach is 500, so
  // tiles cover 500 through min(document height, 2000).
  CGFloat top = std::max<CGFloat>(0, visible.origin.y - reach);
  CGFloat bottom = std::min(b.size.height, CGRectGetMaxY(visible) + reach);
  // Using bottom - 1 keeps a bottom that falls exactly on a tile edge from adding the next tile: a
  // bottom of exactly two tile heights gives last index 1, not 2.
  long first = long(top / kTileHeight), last = long((bottom - 1) / kTileHeight);
  std::vector<std::shared_ptr<UIView>> kept;
  // A tile is kept only if its index is still in range and its size still matches what a new tile
  // at that index would get. After a width change, or a height change that shortens the last tile,
  // it is dropped and made again.
  for (auto& tile : tiles_) {
    long index = long(tile->frame().origin.y / kTileHeight);
    bool fits =
        tile->frame().size.width == b.size.width &&
        tile->frame().size.height == std::min(kTileHeight, b.size.height - index * kTileHeight);
    if (index >= first && index <= last && fits)
      kept.push_back(tile);
    else
      tile->removeFromSuperview();
  }
  tiles_ = std::move(kept);
  // When top is not above bottom, for example when the visible area lies below the document, no
  // tiles are made. Otherwise each missing index in range gets a new tile.
  for (long index = first; index <= last && bottom > top; ++index) {
    bool have = std::any_of(tiles_.begin(), tiles_.end(), [&](const auto& tile) {
      return long(tile->frame().origin.y / kTileHeight) == index;
    });
    if (have) continue;
    CGFloat y = index * kTileHeight;
    // The last tile is only as tall as the document left below its top, so no tile reaches past
    // the page.
    auto tile = std::make_shared<UIWebTileView>(
        CGRectMake(0, y, b.size.width, std::min(kTileHeight, b.size.height - y)), page_);
    // Tiles lie under the page's controls.
    insertSubview(tile, 0);
    tiles_.push_back(tile);
  }
}

// Drops every tile and rebuilds around the last visible rectangle, so every tile is new and draws
// the page's current state. present, pictureArrived and layoutSubviews call this after the page
// changes.
void UIWebDocumentView::redrawTiles() {
  for (auto& tile : tiles_) {
    tile->removeFromSuperview();
  }
  tiles_.clear();
  showTilesAround(visible_);
}

void UIWebDocumentView::layoutSubviews() {
  UIView::layoutSubviews();
}

// The start point is kept so touchesEnded can tell a tap from a drag.
void UIWebDocumentView::touchesBegan(const UITouchSet& touches, UIEvent*) {
  if (auto touch = touches.anyObject()) touchStart_ = touch->locationInView(this);
}

// A start at (100, 200) and an end at (105, 212) moved 12 points down, so nothing is followed.
// Within 10 points on both axes, the document point goes to tapDocumentAt.
void UIWebDocumentView::touchesEnded(const UITouchSet& touches, UIEvent*) {
  auto touch = touches.anyObject();
  if (!touch) return;
  CGPoint at = touch->locationInView(this);
  // A finger that moved far is no tap.
  if (std::abs(at.x - touchStart_.x) > 10 || std::abs(at.y - touchStart_.y) > 10) return;
  if (auto web = webViewAbove(this)) web->tapDocumentAt(at);
}

// Newlines in the page text become spaces so the description stays on one line.
void UIWebDocumentView::describeAttributes(std::string& line) const {
  if (!text_.empty()) {
    std::string shown = text_;
    std::replace(shown.begin(), shown.end(), '\n', ' ');
    line += " text=\"" + shown + "\"";
  }
}

// ---- making a page

std::shared_ptr<NSURL> UIWebView::pageBase() const {
  // The current history entry's request URL wins when there is one; otherwise the base given with
  // loaded HTML is used. current_ must index history_ whenever history_ is not empty.
  if (!history_.empty() && history_[current_].request) return history_[current_].request->URL();
  return htmlBaseURL_;
}

namespace {

// What a page is made from, copied from the view so that it may be made on any thread.
struct PageRecipe {
  std::string html;
  WebPage::Environment environment;
  WebPage::Overrides overrides;
  // Pictures already seen, by URL. A null entry is a picture asked for that has not come, and
  // makeFrom skips it.
  std::map<std::string, CGImageRef> pictures;
  // The view's width in whole points; layout happens at this width.
  int width = 0;
};

// The environment is copied so each call can carry its own budget. Pictures are set before layout
// so the first layout already takes them in.
std::shared_ptr<WebPage> makeFrom(const PageRecipe& recipe, WebPage::Budget budget) {
  WebPage::Environment environment = recipe.environment;
  environment.budget = std::move(budget);
  auto page = std::make_shared<WebPage>(recipe.html, std::move(environment), recipe.overrides);
  // A page that is too large is returned unlaid, with no pictures, so orTooLarge can swap it out.
  if (page->isTooLarge()) return page;
  for (const auto& [url, image] : recipe.pictures)
    if (image) page->setPicture(url, image);
  page->layout(recipe.width);
  return page;
}

// Swaps a too-large page for kTooLargePage, laid out at the same width with a default environment.
// Any other page passes through as it is.
std::shared_ptr<WebPage> orTooLarge(std::shared_ptr<WebPage> page, int width) {
  if (!page->isTooLarge()) return page;
  auto shown = std::make_shared<WebPage>(kTooLargePage, WebPage::Environment{});
  shown->layout(width);
  return shown;
}

}  // namespace

// The recipe copies html, overrides, pictures and style sheets from the view, so a worker can make
// the page without touching the view. The result comes back through ready, with the view, on the
// main thread path or via the worker's answer.
void UIWebView::makeSoon(const std::string& html, const std::shared_ptr<NSURL>& base,
                         const WebPage::Overrides& overrides, bool shownPage, bool tryHere,
                         PageReady ready) {
  PageRecipe recipe{html, {}, overrides, state_->pictures, int(bounds().size.width)};
  recipe.environment.baseURL = base ? base->absoluteString() : std::string();
  recipe.environment.viewport = bounds().size;
  recipe.environment.styleSheet =
      [sheets = state_->sheets](const std::string& url) -> std::optional<std::string> {
    // A file sheet is read from disk each time it is asked for.
    if (isFileAddress(url)) {
      auto file = NSURL::URLWithString(url);
      // A sheet outside the app's folders, or missing, is an empty one.
      return file ? readReadableFile(file->path()).value_or("") : std::string();
    }
    // Sheets already fetched, including failed ones stored as empty text, answer from the copied
    // map.
    auto known = sheets.find(url);
    if (known != sheets.end()) return known->second;
    // An unknown remote sheet gives no text at all, which sets it apart from an empty one.
    return std::nullopt;
  };
  int width = recipe.width;
  std::weak_ptr<UIWebView> self = std::static_pointer_cast<UIWebView>(weak_from_this().lock());
  // A view that shows a page while it is being made cannot be found again by an answer: its
  // page is made here, whatever it costs.
  bool here = self.expired() || (tryHere && html.size() < kWorkerBytes);
  // With 10 KB of html and tryHere set, the page is tried here on the frame budget. If it outgrows
  // that budget, this attempt is thrown away and the page goes to a worker below. A 60 KB page
  // goes straight to the worker.
  if (here) {
    auto page = makeFrom(recipe, self.expired() ? WebPage::Budget{} : frameBudget());
    if (!page->outgrewBudget()) {
      ready(*this, orTooLarge(std::move(page), width));
      return;
    }
  }
  // Remaking the shown page (restyle, layOutAgain) uses relayer, which present cancels for a new
  // page; new pages use builder. The answer is dropped if the view has gone.
  auto& worker = shownPage ? state_->relayer : state_->builder;
  worker.make(
      [recipe = std::move(recipe)](const WebPage::Budget& budget) {
        return orTooLarge(makeFrom(recipe, budget), recipe.width);
      },
      [self, ready = std::move(ready)](std::shared_ptr<WebPage> page) {
        if (auto view = self.lock()) ready(*view, std::move(page));
      });
}

// Makes a page for a caller without showing it. Each call, like each show, increments builds, so
// only the latest build or show of either kind reaches its ready.
void UIWebView::build(std::string html, std::shared_ptr<NSURL> base,
                      std::function<void(std::shared_ptr<WebPage>)> ready) {
  uint64_t build = ++state_->builds;
  std::weak_ptr<UIWebView> self = std::static_pointer_cast<UIWebView>(shared_from_this());
  auto made = [self, build, html, base, ready](UIWebView& view, std::shared_ptr<WebPage> page) {
    if (build != view.state_->builds) return;
    // Style sheets not yet fetched are fetched once; the page is made again with them.
    std::vector<std::string> missing;
    for (const auto& url : page->missingStyleSheets())
      if (!view.state_->sheets.count(url)) missing.push_back(url);
    // Sheets fetched earlier, even empty after a failure, are in state_->sheets, so the second
    // pass finds nothing missing and calls ready. Each sheet is fetched at most once per build.
    if (missing.empty() || !hasPageLoader()) {
      ready(std::move(page));
      return;
    }
    // After the sheets arrive, the whole build runs again from the same html and base under a new
    // build number.
    view.fetchStyleSheets(missing, [self, build, html, base, ready] {
      auto view = self.lock();
      if (!view || build != view->state_->builds) return;
      view->build(html, base, ready);
    });
  };
  makeSoon(html, base, {}, false, true, made);
}

// Fetches each URL and stores its text, or empty text on failure, in state_->sheets. done runs
// once, when the last of them has answered.
void UIWebView::fetchStyleSheets(const std::vector<std::string>& urls, std::function<void()> done) {
  // The counter is shared by every answer; it reaches zero only when all have answered. An answer
  // that comes after the view has gone neither counts nor calls done.
  auto waiting = std::make_shared<size_t>(urls.size());
  std::weak_ptr<UIWebView> self = std::static_pointer_cast<UIWebView>(shared_from_this());
  for (const auto& url : urls) {
    auto address = NSURL::URLWithString(url);
    auto arrived = [self, url, waiting, done](std::string text) {
      auto view = self.lock();
      if (!view) return;
      view->state_->sheets[url] = std::move(text);
      if (--*waiting == 0) done();
    };
    // An address that cannot be parsed, or is not fetched, answers empty at once, in this loop.
    if (!address || !isFetchedAddress(*address)) {
      arrived("");
      continue;
    }
    state_->loads.push_back(
        loader()(std::make_shared<NSURLRequest>(address), [arrived](Response answer) {
          bool good = !answer.error && answer.statusCode < 400;
          arrived(good ? std::move(answer.body) : std::string());
        }));
  }
}

// Shows html. Sheets, pictures and entered values from the last page are dropped so nothing
// carries over. The page is shown before its missing sheets arrive, then restyled once they do.
void UIWebView::show(const std::string& html, const std::shared_ptr<NSURL>& base) {
  cancelPictures();
  state_->sheets.clear();
  state_->pictures.clear();
  state_->values.clear();
  uint64_t build = ++state_->builds;
  makeSoon(html, base, {}, false, true,
           [build, html, base](UIWebView& view, std::shared_ptr<WebPage> page) {
             if (build != view.state_->builds) return;
             view.present(page, html, base);
             // Style sheets from elsewhere restyle the page when they come.
             std::vector<std::string> missing = page->missingStyleSheets();
             if (missing.empty() || !hasPageLoader()) return;
             std::weak_ptr<UIWebView> self =
                 std::static_pointer_cast<UIWebView>(view.weak_from_this().lock());
             if (self.expired()) return;
             // The restyle happens only if this page is still on show when the sheets come; a
             // newer present bumps shownGeneration_.
             uint64_t shown = view.shownGeneration_;
             view.fetchStyleSheets(missing, [self, shown] {
               auto view = self.lock();
               if (view && shown == view->shownGeneration_) view->restyle();
             });
           });
}

// For a new page (restyled false), every pending load and worker remake is cancelled. Controls,
// media and entered values go, and shownGeneration_ rises so answers for the old page are ignored.
// A restyled page keeps its controls, values, loads and scroll position.
void UIWebView::present(std::shared_ptr<WebPage> page, const std::string& html,
                        const std::shared_ptr<NSURL>& base, bool restyled) {
  if (!restyled) {
    cancelPictures();
    // Pictures asked for and not yet come were just cancelled: a page naming them asks again.
    std::erase_if(state_->pictures, [](const auto& entry) { return entry.second == nullptr; });
    state_->relayer.cancel();
    ++shownGeneration_;
    for (auto& [element, control] : state_->controls) control->removeFromSuperview();
    state_->controls.clear();
    for (auto& [element, view] : state_->media) view->removeFromSuperview();
    state_->media.clear();
    state_->clips.clear();
    state_->clipLoads.clear();
    state_->values.clear();
    state_->restyleDue = false;
  }
  // restyle and layOutAgain pass shown_ itself; the address check skips assigning the string to
  // itself.
  if (&html != &shown_) shown_ = html;
  shownBase_ = base;
  title_ = page->title();
  // What the page is laid out again with on the main thread stays within a frame.
  page->setBudget(frameBudget());
  document_->setPage(page);
  // A page made at another width, for example while the view was resized during a worker's making,
  // is laid out again at the current width.
  if (page->width() != int(bounds().size.width)) layOutAgain();
  fitDocument();
  // A new page shows from its top; a restyled one stays where the reader is.
  if (!restyled) scroller_->setContentOffset(scroller_->minimumContentOffset());
  placeControls();
  document_->redrawTiles();
  scrollerDidScroll();
  // Pictures load last: a file picture arrives at once, and pictureArrived needs the new page
  // already in the document view.
  loadPictures();
}

// Remakes the shown page from shown_ with its current overrides, so newly fetched sheets take
// effect. It is presented as restyled only if the same page is still shown.
void UIWebView::restyle() {
  auto page = document_->page();
  if (!page) return;
  state_->restyleDue = false;
  uint64_t shown = shownGeneration_;
  makeSoon(shown_, shownBase_, page->overrides(), true, true,
           [shown](UIWebView& view, std::shared_ptr<WebPage> made) {
             if (shown == view.shownGeneration_)
               view.present(std::move(made), view.shown_, view.shownBase_, true);
           });
}

// Returns true when the page was laid out here, and false when a worker remakes it. In the false
// case the old layout stays on screen until present replaces it.
bool UIWebView::layOutAgain() {
  auto page = document_->page();
  if (!page) return true;
  // Only a page whose last layout took at most half a frame (50,000 steps) is tried here. One that
  // still outgrows its budget goes to a worker.
  if (page->layoutSteps() <= kFrameSteps / 2) {
    page->layout(int(bounds().size.width));
    if (!page->outgrewBudget()) return true;
  }
  // tryHere is false, so makeSoon sends this straight to the relayer, except for a view no answer
  // could find.
  uint64_t shown = shownGeneration_;
  makeSoon(shown_, shownBase_, page->overrides(), true, false,
           [shown](UIWebView& view, std::shared_ptr<WebPage> made) {
             if (shown == view.shownGeneration_)
               view.present(std::move(made), view.shown_, view.shownBase_, true);
           });
  return false;
}

// ---- pictures

void UIWebView::loadPictures() {
  // Requests each picture URL of the shown page that has not been seen yet. File pictures are read
  // at once; other pictures are fetched, and their answers count only for this page.
  auto page = document_->page();
  if (!page) return;
  // A view may show a page while it is being made (a subclass loading its page in its
  // constructor): then no answer can find it, and only local pictures are shown.
  std::weak_ptr<UIWebView> self = std::static_pointer_cast<UIWebView>(weak_from_this().lock());
  uint64_t generation = shownGeneration_;
  for (const std::string& url : page->pictureURLs()) {
    if (state_->pictures.count(url)) continue;
    // Marking the URL first means each picture is asked for once per page, even if it fails or
    // never answers.
    state_->pictures[url] = nullptr;
    auto address = NSURL::URLWithString(url);
    if (!address) continue;
    std::string name = address->path();
    name = name.substr(name.find_last_of('/') + 1);
    // A file picture that cannot be read, or does not decode, stays marked as asked for and is not
    // tried again.
    if (address->isFileURL()) {
      if (auto bytes = readReadableFile(address->path()))
        pictureArrived(url, decodePicture(std::move(*bytes)));
      continue;
    }
    auto& load = loader();
    if (!load || self.expired() || !isFetchedAddress(*address)) continue;
    state_->loads.push_back(load(std::make_shared<NSURLRequest>(address), [self, generation,
                                                                           url](Response answer) {
      auto view = self.lock();
      if (!view || generation != view->shownGeneration_ || answer.error || answer.statusCode >= 400)
        return;
      view->pictureArrived(url, decodePicture(std::move(answer.body)));
    }));
  }
}

// A null image changes nothing. A good one is stored so later remakes include it through the
// recipe. The page is refreshed only when setPicture reports a change and layOutAgain finished
// here; otherwise the worker's present shows it.
void UIWebView::pictureArrived(const std::string& url, CGImageRef image) {
  auto page = document_->page();
  if (!image || !page) return;
  state_->pictures[url] = image;
  if (!page->setPicture(url, image) || !layOutAgain()) return;
  fitDocument();
  placeControls();
  document_->redrawTiles();
}

// Cancels every pending load: pictures, style sheets and clips. The list is moved out first so it
// is empty while the cancels run.
void UIWebView::cancelPictures() {
  auto loads = std::move(state_->loads);
  state_->loads.clear();
  for (auto& cancel : loads)
    if (cancel) cancel();
}

// ---- geometry

void UIWebView::fitDocument() {
  // The document is at least as tall as the scroller: a 300-point page in a 480-point view gets a
  // 480-point document. The content size adds the document's top offset.
  auto page = document_->page();
  CGFloat pageHeight = page ? CGFloat(page->height()) : 0;
  CGFloat height = std::max(pageHeight, scroller_->bounds().size.height);
  CGRect f = document_->frame();
  document_->setFrame(CGRectMake(f.origin.x, f.origin.y, bounds().size.width, height));
  scroller_->setContentSize(CGSizeMake(bounds().size.width, f.origin.y + height));
}

void UIWebView::scrollerDidScroll() {
  // Converts the scroller's bounds into document coordinates by taking away the document's origin.
  CGRect visible = scroller_->bounds();
  CGRect doc = document_->frame();
  visible.origin.x -= doc.origin.x;
  visible.origin.y -= doc.origin.y;
  document_->showTilesAround(visible);
}

// The scroller always fills the view. A width change lays the page out again; a height change
// alone only resizes the document and its tiles.
void UIWebView::layoutSubviews() {
  UIView::layoutSubviews();
  CGRect b = bounds();
  scroller_->setFrame(b);
  CGRect f = document_->frame();
  auto page = document_->page();
  if (f.size.width != b.size.width && page) {
    // The page laid out again at the new width, its pictures kept (or, when that is a worker's
    // work, shown as it is until then).
    layOutAgain();
    fitDocument();
    placeControls();
    document_->redrawTiles();
  } else if (page && f.size.height != std::max(CGFloat(page->height()), b.size.height)) {
    // A page shorter than the view fills it at any height the view is given: a screen that
    // fits the view between its bars after the page came leaves no band of white under it.
    fitDocument();
    document_->redrawTiles();
  }
  scrollerDidScroll();
}

// ---- links

std::vector<UIWebView::Link> UIWebView::pageLinks() const {
  // Copies each link's text, href and frame as the page reports them.
  std::vector<Link> out;
  if (auto page = document_->page())
    for (auto& link : page->links()) out.push_back({link.text, link.href, link.frame});
  return out;
}

namespace {

// Empty hrefs, fragments like "#top" and lowercase "javascript:" hrefs are never followed.
bool goesNowhere(std::string_view href) {
  return href.empty() || href.front() == '#' || href.substr(0, 11) == "javascript:";
}

}  // namespace

// Only the first link whose text or href equals the argument is tried. If that link goes nowhere
// or won't parse, the result is false and later links are not tried.
bool UIWebView::followLink(std::string_view textOrHref) {
  auto page = document_->page();
  if (!page) return false;
  for (auto& link : page->links()) {
    if (link.text != textOrHref && link.href != textOrHref) continue;
    if (goesNowhere(link.href)) return false;
    auto url = NSURL::URLWithString(page->resolve(link.href));
    if (!url) return false;
    return navigate(std::make_shared<NSURLRequest>(url), UIWebViewNavigationType::LinkClicked);
  }
  return false;
}

// Follows the link at a document point as a click, after the same goesNowhere and URL checks as
// followLink.
bool UIWebView::tapDocumentAt(CGPoint point) {
  auto page = document_->page();
  if (!page) return false;
  auto link = page->linkAt(point);
  if (!link || goesNowhere(link->href)) return false;
  auto url = NSURL::URLWithString(page->resolve(link->href));
  if (!url) return false;
  return navigate(std::make_shared<NSURLRequest>(url), UIWebViewNavigationType::LinkClicked);
}

// ---- forms

bool UIWebView::FieldDelegate::textFieldShouldReturn(const std::shared_ptr<UITextField>& field) {
  // Return in a page field resigns it and submits the field's form with no submitter. It returns
  // false for a page field, and true for fields this view does not own or once the view is gone.
  auto view = view_.lock();
  if (!view) return true;
  for (const auto& [element, control] : view->state_->controls) {
    if (control != field) continue;
    field->resignFirstResponder();
    if (auto page = view->document_->page())
      for (const auto& c : page->controls())
        if (c.element == element && c.form != WebPage::kNoElement)
          view->submitForm(c.form, WebPage::kNoElement);
    return false;
  }
  return true;
}

void UIWebView::FieldDelegate::observeKeyboard(const std::shared_ptr<FieldDelegate>& delegate) {
  // The centre calls a block only while its observer lives.
  FieldDelegate* d = delegate.get();
  auto center = NSNotificationCenter::defaultCenter();
  center->addObserver(
      delegate, [d](const NSNotificationPtr&) { d->keyboardWillShow(); },
      UIKeyboardWillShowNotification);
  center->addObserver(
      delegate, [d](const NSNotificationPtr&) { d->keyboardWillHide(); },
      UIKeyboardWillHideNotification);
}

// Scrolls only when the control being edited lies inside this view's document.
void UIWebView::FieldDelegate::keyboardWillShow() {
  auto view = view_.lock();
  auto editing = std::dynamic_pointer_cast<UIView>(UIResponder::firstResponder());
  if (view && editing && editing->isDescendantOfView(view->document_))
    view->keepAboveKeyboard(editing);
}

void UIWebView::FieldDelegate::keyboardWillHide() {
  auto view = view_.lock();
  // Removes just the inset this view added for the keyboard, and leaves the rest of the bottom
  // inset as it was.
  if (!view || view->state_->keyboardRoom == 0) return;
  UIEdgeInsets inset = view->scroller_->contentInset();
  inset.bottom -= view->state_->keyboardRoom;
  view->state_->keyboardRoom = 0;
  view->scroller_->setContentInset(inset);
}

// Editing that goes from one control to another finds the keyboard up; the first control's
// editing brings it up, and its will-show keeps the control above it.
void UIWebView::FieldDelegate::textFieldDidBeginEditing(const std::shared_ptr<UITextField>& field) {
  // Called when editing moves to another control while the keyboard is already up.
  auto view = view_.lock();
  if (view && UIKeyboard::isVisible()) view->keepAboveKeyboard(field);
}

void UIWebView::FieldDelegate::textViewDidBeginEditing(const std::shared_ptr<UITextView>& area) {
  auto view = view_.lock();
  if (view && UIKeyboard::isVisible()) view->keepAboveKeyboard(area);
}

// The keyboard covers the bottom of the screen: the part of this view under it is the room
// below the page, and the control scrolls the least that shows it whole above the keyboard.
void UIWebView::keepAboveKeyboard(const std::shared_ptr<UIView>& field) {
  // Makes room for the keyboard and scrolls the control into view. Nothing happens off-window,
  // without a control, or when no keyboard is up.
  auto shownIn = window();
  if (!shownIn || !field || !UIKeyboard::isVisible()) return;
  CGRect keyboard = UIKeyboard::frameOnScreen();
  // Windows stand on the screen at their frame's origin.
  CGRect shown = convertRectToView(bounds(), nullptr);
  shown.origin.x += shownIn->frame().origin.x;
  shown.origin.y += shownIn->frame().origin.y;
  // With the view spanning 0 to 480 on screen and the keyboard top at 264, covered is 216. The
  // clamp keeps it between 0 and the view's height.
  CGFloat covered =
      std::clamp<CGFloat>(CGRectGetMaxY(shown) - keyboard.origin.y, 0, shown.size.height);
  // The inset changes by the difference, so repeated calls never stack room on room.
  if (covered != state_->keyboardRoom) {
    UIEdgeInsets inset = scroller_->contentInset();
    inset.bottom += covered - state_->keyboardRoom;
    state_->keyboardRoom = covered;
    scroller_->setContentInset(inset);
  }
  if (covered <= 0) return;
  constexpr CGFloat kMargin = 8;
  CGRect box = field->convertRectToView(field->bounds(), scroller_.get());
  CGPoint offset = scroller_->contentOffset();
  // Worked example: offset 0, scroller height 480, covered 216 gives visibleBottom 264. A field
  // whose bottom is at 400 needs 408, so the offset becomes 144.
  CGFloat visibleBottom = offset.y + scroller_->bounds().size.height - covered;
  if (CGRectGetMaxY(box) + kMargin > visibleBottom)
    offset.y += CGRectGetMaxY(box) + kMargin - visibleBottom;
  // A field taller than the room left is aligned by its top, 8 points below the visible top. The
  // clamp keeps the offset within the scroller's range.
  if (box.origin.y - kMargin < offset.y) offset.y = box.origin.y - kMargin;
  offset.y = std::clamp(offset.y, scroller_->minimumContentOffset().y,
                        scroller_->maximumContentOffset().y);
  if (offset.y != scroller_->contentOffset().y) scroller_->setContentOffset(offset);
}

// Creates or reuses one platform view per visible page control, keyed by element, then places the
// page's media. The field delegate is made once, only when the view is owned by a shared pointer.
void UIWebView::placeControls() {
  auto page = document_->page();
  if (!page) return;
  if (!state_->fieldDelegate && !weak_from_this().expired()) {
    state_->fieldDelegate =
        std::make_shared<FieldDelegate>(std::static_pointer_cast<UIWebView>(shared_from_this()));
    FieldDelegate::observeKeyboard(state_->fieldDelegate);
  }
  std::weak_ptr<UIWebView> self = std::static_pointer_cast<UIWebView>(weak_from_this().lock());
  for (const WebPage::Control& c : page->controls()) {
    auto found = state_->controls.find(c.element);
    // A control that is no longer visible keeps its view, hidden, so entered text survives it
    // coming back.
    if (!c.visible) {
      if (found != state_->controls.end()) found->second->setHidden(true);
      continue;
    }
    std::shared_ptr<UIView> view = found == state_->controls.end() ? nullptr : found->second;
    if (!view) {
      // The accessibility identifier is the element's id attribute, or the control's name when it
      // has no id.
      std::string id = page->attribute(c.element, "id").value_or(c.name);
      // A value saved for the element wins over the page's own value.
      auto initial = state_->values.find(c.element);
      std::string text = initial != state_->values.end() ? initial->second : c.value;
      switch (c.kind) {
        case WebPage::ControlKind::Text:
        case WebPage::ControlKind::Email:
        case WebPage::ControlKind::Password: {
          auto field = std::make_shared<UITextField>(c.frame);
          field->setBorderStyle(UITextBorderStyle::RoundedRect);
          field->setFont(UIFont::systemFontOfSize(14));
          field->setText(text);
          field->setPlaceholder(c.placeholder);
          field->setSecureTextEntry(c.kind == WebPage::ControlKind::Password);
          if (c.kind == WebPage::ControlKind::Email)
            field->setKeyboardType(UIKeyboardType::EmailAddress);
          field->setReturnKeyType(UIReturnKeyType::Go);
          if (state_->fieldDelegate) field->setDelegate(state_->fieldDelegate);
          view = field;
          break;
        }
        case WebPage::ControlKind::TextArea: {
          auto area = std::make_shared<UITextView>(c.frame);
          area->setFont(UIFont::systemFontOfSize(14));
          area->setText(text);
          if (state_->fieldDelegate) area->setDelegate(state_->fieldDelegate);
          view = area;
          break;
        }
        case WebPage::ControlKind::Submit:
        case WebPage::ControlKind::Button: {
          auto button = UIButton::buttonWithType(UIButtonType::RoundedRect);
          button->setFrame(c.frame);
          button->setTitle(c.value, UIControlStateNormal);
          if (c.kind == WebPage::ControlKind::Submit) {
            WebPage::Element form = c.form, element = c.element;
            button->addTarget(freeSelector("submitForm:",
                                           [self, form, element](const Value&) {
                                             if (auto view = self.lock())
                                               view->submitForm(form, element);
                                           }),
                              UIControlEventTouchUpInside);
          }
          view = button;
          break;
        }
        // Hidden inputs get no view. Their value still comes from the page in controlValue.
        case WebPage::ControlKind::Hidden:
          continue;
      }
      // Only text fields and text areas get the identifier; buttons are found by title.
      if (!id.empty() && c.kind != WebPage::ControlKind::Submit &&
          c.kind != WebPage::ControlKind::Button)
        view->setAccessibilityIdentifier(id);
      state_->controls[c.element] = view;
      document_->addSubview(view);
    }
    view->setHidden(false);
    view->setFrame(c.frame);
  }
  placeMedia();
}

// Returns the view of the first control whose id or name attribute equals the argument, or null.
std::shared_ptr<UIView> UIWebView::controlView(std::string_view idOrName) const {
  auto page = document_->page();
  if (!page) return nullptr;
  for (const auto& [element, view] : state_->controls)
    if (page->attribute(element, "id") == std::optional<std::string>(idOrName) ||
        page->attribute(element, "name") == std::optional<std::string>(idOrName))
      return view;
  return nullptr;
}

// The order is: the live text of a field or area, then a saved value, then the page's own value,
// then empty. Buttons always take the page's value.
std::string UIWebView::controlValue(WebPage::Element element) const {
  auto found = state_->controls.find(element);
  if (found != state_->controls.end()) {
    if (auto field = std::dynamic_pointer_cast<UITextField>(found->second)) return field->text();
    if (auto area = std::dynamic_pointer_cast<UITextView>(found->second)) return area->text();
  }
  auto value = state_->values.find(element);
  if (value != state_->values.end()) return value->second;
  auto page = document_->page();
  if (!page) return {};
  for (const auto& c : page->controls())
    if (c.element == element) return c.value;
  return {};
}

bool UIWebView::submitForm(WebPage::Element form, WebPage::Element submitter) {
  auto page = document_->page();
  if (!page) return false;
  std::map<WebPage::Element, std::string> values;
  // Every control of the page contributes a value, and page->submission picks the form's controls
  // and the submitter.
  for (const auto& c : page->controls()) values[c.element] = controlValue(c.element);
  auto submission = page->submission(form, submitter, values);
  if (!submission) return false;
  auto url = NSURL::URLWithString(submission->url);
  if (!url) return false;
  auto request = NSMutableURLRequest::requestWithURL(url);
  request->setHTTPMethod(submission->method);
  // Only POST carries a body, with the form content type.
  if (submission->method == "POST") {
    request->setHTTPBody(submission->body);
    request->setValueForHTTPHeaderField("application/x-www-form-urlencoded", "Content-Type");
  }
  return navigate(request, UIWebViewNavigationType::FormSubmitted);
}

NS_CLASS_IMPLEMENTATION(UIWebTileView) {}
NS_CLASS_IMPLEMENTATION(UIScroller) {}
NS_CLASS_IMPLEMENTATION(UIWebDocumentView) {}
