/*
 * Shows the start-up advert and makes sure start-up is told to go on exactly once, whatever
 * happens to the advert. initWithInfo sets the info and sender and then calls build, which shows a
 * cached picture at once, downloads one into the cache under a 5-second request timeout and a
 * 5-second timer, or schedules a fail. finish, fail, checkDownload, closeAction and
 * didMoveToSuperview all end in stopTimer, cancelDownload and letStartUpGoOn. These clear their
 * member through std::exchange, so overlapping reports act only once. A non-picture reply with
 * status 200 records its address under kNoPictureKey so the next start skips it.
 */
#include "screens/account/UILoginAdView.h"

#include <utility>

#include "Foundation/NSClass.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSRunLoop.h"
#include "Foundation/NSURL.h"
#include "Foundation/NSUserDefaults.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIScreen.h"
#include "core/NSConfig.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/UIFilePath.h"
#include "model/NSLoginData.h"

namespace {

constexpr const char* kOpenSelector = "openAdInfo:";

}  // namespace

// Cancelling clears the request's delegates, so a late report cannot reach a destroyed view.
UILoginAdView::~UILoginAdView() {
  cancelDownload();
  stopTimer();
}

std::shared_ptr<UILoginAdView> UILoginAdView::initWithInfo(const NSAdInfoPtr& info,
                                                           const std::weak_ptr<NSObject>& sender) {
  CGRect screen = UIScreen::mainScreen()->bounds();
  // The height leaves out 20 points: on a 480-point screen the view is 320 by 460.
  auto view = UIRecordBaseView::initWithFrame<UILoginAdView>(
      CGRectMake(0, 0, 320, screen.size.height - 20));
  view->info_ = info;
  view->openSender_ = sender;
  // build reads info_ and openSender_, so both are set before it runs.
  view->build();
  return view;
}

void UILoginAdView::build() {
  CGRect frame = this->frame();
  imgV_ = std::make_shared<UIImageView>(frame);
  imgV_->setUserInteractionEnabled(true);
  addSubview(imgV_);

  auto weak = weakSelf<UILoginAdView>();
  std::shared_ptr<NSURL> address;
  if (info_ && !info_->c_img.empty()) {
    picturePath_ = UIFilePath::getImageWithPath(info_->c_img, 0);
    address = NSURL::URLWithString(info_->c_img);
  }
  auto defaults = NSUserDefaults::standardUserDefaults();
  Value noPicture = defaults->objectForKey(kNoPictureKey);
  // Only a recorded address equal to this advert's picture skips the download. For example, a
  // recorded address a with a current address b removes the record and downloads b.
  bool knownNoPicture = address && noPicture.isString() && noPicture.string() == info_->c_img;
  if (address && !knownNoPicture && noPicture.isString())
    defaults->removeObjectForKey(kNoPictureKey);
  // A cached picture shows and lets start-up go on during initWithInfo, before the view is on any
  // window.
  if (auto picture = cachedPicture()) {
    showPicture(picture);
    letStartUpGoOn();
  } else if (address && picturePath_ && !knownNoPicture) {
    // What lies there is no picture (a download kept before pictures were checked).
    NSFileManager::defaultManager().removeItemAtPath(*picturePath_);
    // Creates the cache folder if needed, so the download has somewhere to write.
    UIFilePath::makeSureFolderOf(*picturePath_);
    request_ = HXHTTPRequest::requestWithURL(address);
    // Only a picture is kept: any other body stays in memory and is dropped with the request.
    request_->setDownloadCheck(
        [](const std::string& file) { return UIImage::imageWithContentsOfFile(file) != nullptr; });
    request_->setDownloadDestinationPath(*picturePath_);
    request_->setDelegate(weakSelf<NSObject>());
    request_->setDidFinishSelector(selector(weak, &UILoginAdView::finish, "finish:"));
    request_->setDidFailSelector(selector(weak, &UILoginAdView::fail, "fail:"));
    request_->setTimeOutSeconds(kDownloadSeconds);
    request_->startAsynchronous();
    timer_ = NSTimer::scheduledTimerWithTimeInterval(
        kDownloadSeconds, selector(weak, &UILoginAdView::checkDownload, "checkDownload:"), Value(),
        false);
  } else {
    // Nothing to download: a failed download, once the caller has put the view on its window.
    auto self = this->self<UILoginAdView>();
    // The block holds a strong reference, so the view lives until the fail runs on the next pass
    // of the main loop.
    NSRunLoop::mainRunLoop()->performBlock([self] { self->fail(Value()); });
  }

  auto button = [](CGRect area, const char* identifier) {
    auto b = UIButton::buttonWithType(UIButtonType::Custom);
    b->setFrame(area);
    b->setBackgroundColor(UIColor::clearColor());
    b->setAccessibilityIdentifier(identifier);
    return b;
  };
  const CGFloat w = frame.size.width, h = frame.size.height;
  std::shared_ptr<UIButton> close;
  // With a link, the lower half opens and the upper half closes. At h 460, open covers y 230 to
  // 460 and close covers y 0 to 230.
  if (info_ && !info_->c_link_url.empty()) {
    auto open =
        button(CGRectMake(frame.origin.x, frame.origin.y + h / 2, w, h / 2), kOpenIdentifier);
    open->addTarget(selector(weak, &UILoginAdView::openAction, "openAction:"),
                    UIControlEventTouchUpInside);
    addSubview(open);
    close = button(CGRectMake(frame.origin.x, 0, w, h / 2), kCloseIdentifier);
  } else {
    close = button(CGRectMake(frame.origin.x, 0, w, h), kCloseIdentifier);
  }
  close->addTarget(selector(weak, &UILoginAdView::closeAction, "closeAction:"),
                   UIControlEventTouchUpInside);
  addSubview(close);
}

std::shared_ptr<UIImage> UILoginAdView::cachedPicture() const {
  if (!picturePath_ || !NSFileManager::defaultManager().fileExistsAtPath(*picturePath_))
    return nullptr;
  return UIImage::imageWithContentsOfFile(*picturePath_);
}

void UILoginAdView::showPicture(const std::shared_ptr<UIImage>& picture) {
  imgV_->setImage(picture);
  // Marks the config as having shown the advert, when the engine has a config.
  if (auto login = NSConfig::engine()->config()) login->isShowAdOk = true;
}

void UILoginAdView::finish(const Value& download) {
  auto request = download.object<HXHTTPRequest>();
  // Reports from a request that is no longer current, such as a cancelled one, are ignored.
  if (!request || request != request_) return;
  // closeAction removes the view from its superview, which may drop the last other reference, so
  // one is held here until the method returns.
  auto keep = self<UILoginAdView>();
  request_.reset();
  if (auto picture = cachedPicture()) {
    showPicture(picture);
    stopTimer();
  } else {
    // A whole reply that is no picture: the next start does not ask for it again.
    if (request->responseStatusCode() == 200 && info_)
      NSUserDefaults::standardUserDefaults()->setObject(Value(info_->c_img), kNoPictureKey);
    closeAction(Value());
  }
  // Already done by closeAction in the failure branch. The once-only guard makes this second call
  // do nothing.
  letStartUpGoOn();
}

void UILoginAdView::fail(const Value& download) {
  auto request = download.object<HXHTTPRequest>();
  // A null request comes from the timer or from the no-address path and is accepted, unlike a
  // report from another request.
  if (request && request != request_) return;
  auto keep = self<UILoginAdView>();
  request_.reset();
  closeAction(Value());
  letStartUpGoOn();
}

void UILoginAdView::checkDownload(const Value&) {
  // The timer does not repeat, so after it fires it is only dropped, not invalidated.
  timer_.reset();
  // The picture is all there: its finish report is on its way.
  if (cachedPicture()) return;
  cancelDownload();
  fail(Value());
}

void UILoginAdView::openAction(const Value&) {
  auto keep = self<UILoginAdView>();
  if (auto sender = openSender_.lock(); sender && sender->respondsToSelector(kOpenSelector))
    sender->performSelector(kOpenSelector, {Value(std::static_pointer_cast<NSObject>(info_))});
  closeAction(Value());
}

void UILoginAdView::closeAction(const Value&) {
  auto keep = self<UILoginAdView>();
  stopTimer();
  // Removal also runs didMoveToSuperview, which repeats the cleanup. The exchanges and the flag
  // make the repeat do nothing.
  removeFromSuperview();
  // A close during the download gives the picture up: start-up must not wait for it.
  cancelDownload();
  letStartUpGoOn();
}

void UILoginAdView::didMoveToSuperview() {
  UIBaseView::didMoveToSuperview();
  // Being added to the window changes nothing. Only a removal triggers the cleanup.
  if (superview()) return;
  // Taken off the window by someone else (the app going to the background) while downloading.
  stopTimer();
  cancelDownload();
  letStartUpGoOn();
}

void UILoginAdView::stopTimer() {
  if (auto timer = std::exchange(timer_, nullptr)) timer->invalidate();
}

void UILoginAdView::cancelDownload() {
  if (auto request = std::exchange(request_, nullptr)) request->clearDelegatesAndCancel();
}

void UILoginAdView::letStartUpGoOn() {
  // The first call sets the flag and posts, and every later call returns here.
  if (std::exchange(startUpToldToGoOn_, true)) return;
  postNotification(kRegisterClientCallBack);
}

NS_CLASS_IMPLEMENTATION(UILoginAdView) {}
