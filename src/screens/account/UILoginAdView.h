// The start-up advert: the picture the content server may attach to its login or session reply,
// laid over the window by the application delegate (initWithInfo, then added and moved to y 20).
//
// What the application delegate relies on: the advert posts "registerClientCallBack" exactly
// once, and start-up waits for it.  A cached picture posts during initWithInfo, before the view
// is on the window; otherwise the picture is downloaded into the picture cache (5 s timeout, and
// a 5 s timer that gives up on a download still running) and the post comes when it shows, or
// when the advert goes without it: a failed download, a reply that is not a picture, the timer,
// a tap or a removal during the download.  An advert without a usable picture address fails on
// the next pass of the main loop, so that the view is on the window by then and leaves it.
//
// Taps: with a link, the lower half opens it through the sender's "openAdInfo:" (when it has
// one) and the upper half closes; without a link the whole view closes.  The buttons are
// invisible: the picture shows through.  Main thread only.
#pragma once

#include <memory>

#include "Foundation/NSObject.h"
#include "Foundation/NSTimer.h"
#include "Foundation/Value.h"
#include "UIKit/UIImageView.h"
#include "model/NSAdInfo.h"
#include "net/http/HXHTTPRequest.h"
#include "ui/framework/UIBaseView.h"

class UILoginAdView : public UIBaseView {
  NS_CLASS(UILoginAdView, UIBaseView)
 public:
  static constexpr double kDownloadSeconds = 5.0;
  static constexpr const char* kOpenIdentifier = "advertOpen";
  // The picture address whose download was no picture: not fetched again until the advert
  // names another one.
  static constexpr const char* kNoPictureKey = "loginAdNoPicture";
  static constexpr const char* kCloseIdentifier = "advertClose";

  using UIBaseView::UIBaseView;
  ~UILoginAdView() override;

  // initWithInfo:sender: - 320 wide, the screen's height less the status bar; the sender is
  // not retained.
  static std::shared_ptr<UILoginAdView> initWithInfo(const NSAdInfoPtr& info,
                                                     const std::weak_ptr<NSObject>& sender);

  void finish(const Value& request);
  void fail(const Value& request);
  void checkDownload(const Value& timer);
  void openAction(const Value& sender);
  void closeAction(const Value& sender);

  const NSAdInfoPtr& info() const { return info_; }
  const std::shared_ptr<UIImageView>& imgV() const { return imgV_; }
  // The running download and its 5 s check; none once the picture shows or the advert went.
  const std::shared_ptr<HXHTTPRequest>& request() const { return request_; }
  const std::shared_ptr<NSTimer>& timer() const { return timer_; }

  void didMoveToSuperview() override;

 private:
  void build();
  // The picture at the cache path, when that file makes one.
  std::shared_ptr<UIImage> cachedPicture() const;
  void showPicture(const std::shared_ptr<UIImage>& picture);
  void stopTimer();
  void cancelDownload();
  // Lets start-up go on, once per advert: the timeout of the request and the timer may both
  // report a download that never came.
  void letStartUpGoOn();

  NSAdInfoPtr info_;
  std::shared_ptr<UIImageView> imgV_;
  std::shared_ptr<HXHTTPRequest> request_;
  std::weak_ptr<NSObject> openSender_;
  std::shared_ptr<NSTimer> timer_;
  std::optional<std::string> picturePath_;
  bool startUpToldToGoOn_ = false;
};
