/*
 * Drives a looping banner carousel whose pages come either from the seminar banner reply (read
 * from the cache first, then from the server) or from records handed in. setScrollDataArray
 * rebuilds the pages and starts downloads for missing pictures, and scrollImgOk fills each page as
 * its picture arrives. The repeating timer calls startScroll, which steps one page at a time.
 * endPageCtrl and scrollViewDidEndDecelerating both move the view off a copy page onto the
 * matching real page. pageC_ tracks the current record index and is the page count that stepping
 * and snapping rely on.
 */
#include "screens/reading/UISeminarScrollView.h"

#include <cmath>

#include "Foundation/NSClass.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSThread.h"
#include "Foundation/NSTimer.h"
#include "UIKit/UIActivityIndicatorView.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UIPageControl.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/RequestType.h"
#include "core/UIFilePath.h"
#include "model/NSBanner.h"
#include "model/NSBarnerItem.h"
#include "model/ZizaJsonStatusParser.h"
#include "net/api/ClientRequest.h"
#include "net/api/NSWeiBoNet.h"
#include "net/http/HXHTTPRequest.h"
#include "net/http/Reachability.h"
#include "ui/framework/UIZMTapGR.h"

NS_CLASS_IMPLEMENTATION(UISeminarScrollView) {}

namespace {

// Uses the picture field of whichever record type is present. Any other record yields an empty
// address, so its page stays blank.
std::string pictureAddress(const Value& record) {
  if (auto banner = record.object<NSBanner>()) return banner->banner;
  if (auto advert = record.object<NSBarnerItem>()) return advert->barnerImgPath;
  return "";
}

// An empty path gives no image, and the file system is not touched.
std::shared_ptr<UIImage> pictureAt(const std::string& path) {
  return path.empty() ? nullptr : UIImage::imageWithContentsOfFile(path);
}

}  // namespace

UISeminarScrollView::UISeminarScrollView(CGRect frame) : UIRecordBaseView(frame) {}

// The timer's selector holds the carousel only weakly, so invalidating it here stops any further
// ticks from firing.
UISeminarScrollView::~UISeminarScrollView() {
  if (timer_) timer_->invalidate();
}

// The timer starts before the subviews exist. That is harmless, because startScroll returns while
// the page control still reports fewer than two pages. The page control stays hidden until a
// record set arrives.
void UISeminarScrollView::build() {
  auto self = weakSelf<UISeminarScrollView>();
  timer_ = NSTimer::scheduledTimerWithTimeInterval(
      kStepSeconds, selector(self, &UISeminarScrollView::startScroll, "startScroll:"), Value(),
      true);
  CGRect f = frame();
  scrollView_ =
      std::make_shared<UIScrollView>(CGRectMake(f.origin.x, 0, f.size.width, f.size.height));
  scrollView_->setPagingEnabled(true);
  scrollView_->setScrollEnabled(true);
  scrollView_->setShowsHorizontalScrollIndicator(false);
  scrollView_->setDelegate(weakSelf<UIScrollViewDelegate>());
  addSubview(scrollView_);
  pageC_ =
      std::make_shared<UIPageControl>(CGRectMake(f.origin.x, f.size.height - 20, f.size.width, 20));
  pageC_->setHidden(true);
  pageC_->setBackgroundColor(UIColor::blackColor());
  pageC_->setAlpha(0.5);
  addSubview(pageC_);
}

std::shared_ptr<UISeminarScrollView> UISeminarScrollView::initWithFrame(CGRect frame) {
  auto carousel = UIRecordBaseView::initWithFrame<UISeminarScrollView>(frame);
  carousel->build();
  // Sends the cached reply through the same parsing path as a live reply, so pages appear before
  // the network answers. refresh may then replace them.
  if (auto cached = NSFileManager::defaultManager().contentsAtPath(UIFilePath::getBannerAD()))
    carousel->bannerCallBack(Value(*cached));
  carousel->refresh();
  return carousel;
}

std::shared_ptr<UISeminarScrollView> UISeminarScrollView::initWithFrame(CGRect frame,
                                                                        const Value& data) {
  auto carousel = UIRecordBaseView::initWithFrame<UISeminarScrollView>(frame);
  carousel->build();
  // Neither a non-array nor an empty array calls setScrollDataArray, so the page control stays
  // hidden.
  if (data.isArray() && data.arrayPointer()->count() > 0) carousel->setScrollDataArray(data);
  return carousel;
}

void UISeminarScrollView::refresh() {
  if (!Reachability::isConnectedToNetwork()) return;
  postNotification(kGlobeRequest, Value(makeArray()), RequestType::SeminarBanners,
                   selector(weakSelf<UISeminarScrollView>(), &UISeminarScrollView::bannerCallBack,
                            "bannerCallBack:"),
                   weakSelf<NSObject>());
}

void UISeminarScrollView::bannerCallBack(const Value& reply) {
  // Only a string reply is parsed. The cache is rewritten only after the reply has produced at
  // least one banner, so a bad reply leaves the previous cache in place.
  if (!reply.isString()) return;
  auto banners = ZizaJsonStatusParser::parseToBannerList(reply.string());
  if (!banners || banners->empty()) return;
  std::vector<Value> records;
  for (auto& banner : *banners) records.emplace_back(banner);
  setScrollDataArray(Value(makeArray(std::move(records))));
  // The next carousel starts from these until its own reply is in.
  std::string cache = UIFilePath::getBannerAD();
  UIFilePath::makeSureFolderOf(cache);
  writeToFile(cache, reply.string(), true);
}

long UISeminarScrollView::pageCount() const {
  return dataArray_.isArray() ? long(dataArray_.arrayPointer()->count()) : 0;
}

// Clears the old picture pages before rebuilding. With an empty array it stops after showing a
// page control with zero pages, which leaves no pages and makes the timer idle.
void UISeminarScrollView::setScrollDataArray(const Value& records) {
  if (!records.isArray()) return;
  const long n = long(records.arrayPointer()->count());
  pageC_->setHidden(false);
  pageC_->setNumberOfPages(n);
  pageC_->setCurrentPage(0);
  // A mutable copy is kept so that later changes to the caller's array do not change the indexes
  // used by the taps.
  dataArray_ = Value(records.arrayPointer()->mutableCopy());
  for (auto& page : std::vector<std::shared_ptr<UIView>>(scrollView_->subviews()))
    if (std::dynamic_pointer_cast<UIImageView>(page)) page->removeFromSuperview();
  if (n == 0) return;

  CGRect f = frame();
  auto self = weakSelf<UISeminarScrollView>();
  auto client = ClientRequest::engine();
  // Builds n + 2 pages. For example, with n = 3, i = 0..4 shows records 2, 0, 1, 2, 0, so each end
  // has a copy of the opposite record.
  for (long i = 0; i <= n + 1; ++i) {
    // Page i shows record k: the last before the first, the first after the last.
    long k = i == 0 ? n - 1 : (i == n + 1 ? 0 : i - 1);
    Value record = dataArray_.arrayPointer()->objectAtIndex(size_t(k));
    auto page = std::make_shared<UIImageView>(
        CGRectMake(f.origin.x + kPageWidth * CGFloat(i), 0, f.size.width, f.size.height));
    // Tags start at 1, which keeps every page tag non-zero. scrollImgOk finds a page by this tag.
    page->setTag(i + 1);
    page->setUserInteractionEnabled(true);
    auto tap =
        std::make_shared<UIZMTapGR>(selector(self, &UISeminarScrollView::tapAction, "tapAction:"));
    // The recognizer carries the record index, not the page tag, so a copy page opens the same
    // record as the real page it mirrors.
    tap->setTag(k);
    page->addGestureRecognizer(tap);
    scrollView_->addSubview(page);

    std::string address = pictureAddress(record);
    std::string path = UIFilePath::getImageWithPath(address, 0).value_or("");
    if (auto picture = pictureAt(path)) {
      page->setImage(picture);
    } else if (i >= 1 && i <= n && !path.empty() && client) {
      auto spinner = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Gray);
      spinner->setCenter(CGPointMake(150, (f.size.height - 20) * 0.5));
      page->addSubview(spinner);
      spinner->startAnimating();
      client->setDownloadAction(selector(self, &UISeminarScrollView::scrollImgOk, "scrollImgOk:"),
                                weakSelf<NSObject>(), int(i + 1));
      client->startDownloadFile(address, path);
    }
  }
  // Adds two pages of width to hold the copies, plus the frame's x offset.
  scrollView_->setContentSize(CGSizeMake(kPageWidth * CGFloat(n + 2) + f.origin.x, f.size.height));
  // Rests on the first real page, which has tag 2.
  scrollView_->setContentOffset(CGPointMake(scrollView_->frame().size.width, 0));
  bringSubviewToFront(pageC_);
}

void UISeminarScrollView::scrollImgOk(const Value& finished) {
  auto request = finished.object<HXHTTPRequest>();
  if (!request) return;
  auto picture = pictureAt(request->downloadDestinationPath());
  if (!picture) return;
  const long n = pageCount();
  auto show = [&](long tag) {
    auto page = std::dynamic_pointer_cast<UIImageView>(scrollView_->viewWithTag(tag));
    if (!page) return;
    page->setImage(picture);
    for (auto& sub : std::vector<std::shared_ptr<UIView>>(page->subviews())) {
      if (auto spinner = std::dynamic_pointer_cast<UIActivityIndicatorView>(sub)) {
        spinner->stopAnimating();
        spinner->removeFromSuperview();
      }
    }
  };
  long tag = request->tag();
  show(tag);
  // A download for the first record (tag 2) also fills its copy at tag n + 2. A download for the
  // last record (tag n + 1) also fills the copy at tag 1.
  if (tag == 2) show(n + 2);
  if (tag == n + 1) show(1);
}

void UISeminarScrollView::startScroll(const Value&) {
  // The step count comes from the page control, not from dataArray_. For example, with n = 3,
  // width 960 and offset 320, x becomes 640. The modulo against the content width wraps an
  // overflowing offset back to the start.
  const long n = pageC_->numberOfPages();
  if (n < 2) return;
  long next = pageC_->currentPage() + 1;
  pageC_->setCurrentPage(next % n);
  CGRect f = scrollView_->frame();
  long width = long(scrollView_->contentSize().width);
  if (width <= 0) return;
  long x = (long(scrollView_->contentOffset().x) + long(kPageWidth)) % width;
  scrollView_->scrollRectToVisible(CGRectMake(CGFloat(x), f.origin.y, f.size.width, f.size.height),
                                   true);
  // Stepping from the last record onto the copy of the first sets the index to 0. Half a second
  // later endPageCtrl jumps, without animation, to the real first page.
  if (next == n)
    performSelectorAfterDelay(
        selector(weakSelf<UISeminarScrollView>(), &UISeminarScrollView::endPageCtrl, "endPageCtrl"),
        Value(), kBackSeconds);
}

void UISeminarScrollView::endPageCtrl(const Value&) {
  scrollView_->setContentOffset(CGPointMake(scrollView_->frame().size.width, 0), false);
}

void UISeminarScrollView::scrollViewDidEndDecelerating(const std::shared_ptr<UIScrollView>&) {
  const long n = pageC_->numberOfPages();
  if (n == 0) return;
  CGRect f = scrollView_->frame();
  const double width = f.size.width;
  // Computes the page number from the offset. For example, with width 320 and n = 3, an offset of
  // 0 gives p = 0, so the view snaps to the last real page. An offset of 1280 gives p = 4 = n + 1,
  // so it snaps to the first real page. An offset of 640 gives p = 2, so the index becomes 1.
  long p = long(std::floor((scrollView_->contentOffset().x - width / double(n + 2)) / width)) + 1;
  if (p == 0) {
    scrollView_->scrollRectToVisible(CGRectMake(width * n, 0, width, f.size.height), false);
    pageC_->setCurrentPage(n - 1);
  } else if (p == n + 1) {
    scrollView_->scrollRectToVisible(CGRectMake(width, 0, width, f.size.height), false);
    pageC_->setCurrentPage(0);
  } else if (p >= 1 && p <= n) {
    pageC_->setCurrentPage(p - 1);
  }
}

void UISeminarScrollView::tapAction(const Value& sender) {
  auto tap = sender.object<UIZMTapGR>();
  // The index check keeps out stale recognizers after the records have been replaced. A banner
  // record is not an NSBarnerItem, so tapping it stops here.
  if (!tap || tap->tag() < 0 || tap->tag() >= pageCount()) return;
  auto advert = dataArray_.arrayPointer()->objectAtIndex(size_t(tap->tag())).object<NSBarnerItem>();
  if (!advert) return;
  if (auto delegate = scrollDelegate())
    delegate->openURLisVideo(advert->linkPath, advert->barnerType == kBarnerTypeVideo);
}

void UISeminarScrollView::stopRequest() {
  // Clears the pending actions of the shared download client and cancels the network engine.
  // Callbacks may already be queued and are not covered by this.
  if (auto client = ClientRequest::engine()) client->removeAllAction();
  if (auto net = NSWeiBoNet::getNetEngine()) net->cancel();
}

void UISeminarScrollView::autoReleaseObj() {
  stopRequest();
  if (timer_) timer_->invalidate();
  timer_.reset();
}
