// The banner carousel at the top of the seminar list (the seminar banners, cached first, then
// asked of the server with bus request 55) and of the trade-fair list (the adverts handed to
// it).  n records show as n + 2 pages 320 points apart, tagged 1 to n + 2: the copy of the last
// record, the records, the copy of the first; at rest on tag 2.  A 5-second timer steps to the
// next page (none with fewer than two records) and jumps back onto the real first page 0.5 s
// after stepping onto its copy; a swipe onto a copy jumps the same way.  A tap on an advert
// page tells the delegate its link (and whether it is a video); banner pages do nothing.
//
// The timer holds the carousel weakly and dies with it; autoReleaseObj stops it early together
// with the content-server client's pending downloads and requests.  Main thread only.
#pragma once

#include <memory>
#include <string>

#include "Foundation/NSObject.h"
#include "Foundation/Value.h"
#include "UIKit/UIScrollView.h"
#include "ui/framework/UIRecordBaseView.h"

class HXHTTPRequest;
class NSTimer;
class UIPageControl;

class UISeminarScrollViewDelegate {
 public:
  virtual ~UISeminarScrollViewDelegate() = default;
  // openURL:isVideo:
  virtual void openURLisVideo(const std::string& /*link*/, bool /*isVideo*/) {}
};

class UISeminarScrollView : public UIRecordBaseView, public UIScrollViewDelegate {
  NS_CLASS(UISeminarScrollView, UIRecordBaseView)
 public:
  static constexpr double kStepSeconds = 5.0;
  static constexpr double kBackSeconds = 0.5;
  static constexpr CGFloat kPageWidth = 320;

  explicit UISeminarScrollView(CGRect frame);
  ~UISeminarScrollView() override;

  // The seminar banners: the cached reply, then a refresh.
  static std::shared_ptr<UISeminarScrollView> initWithFrame(CGRect frame);
  // The records handed over (an array of NSBanner or NSBarnerItem); no request.
  static std::shared_ptr<UISeminarScrollView> initWithFrame(CGRect frame, const Value& data);

  // Online: bus request 55 with bannerCallBack: as its reply; offline nothing.
  void refresh();
  // A reply that reads as at least one banner replaces the pages (and the cached reply);
  // anything else changes nothing.
  void bannerCallBack(const Value& reply);
  void setScrollDataArray(const Value& records);
  void startScroll(const Value& timer);
  void endPageCtrl(const Value& unused);
  void scrollViewDidEndDecelerating(const std::shared_ptr<UIScrollView>& scrollView) override;
  void tapAction(const Value& recognizer);
  void scrollImgOk(const Value& request);
  void stopRequest();
  void autoReleaseObj();

  const std::shared_ptr<UIScrollView>& scrollView() const { return scrollView_; }
  const std::shared_ptr<UIPageControl>& pageC() const { return pageC_; }
  const Value& dataArray() const { return dataArray_; }
  std::shared_ptr<UISeminarScrollViewDelegate> scrollDelegate() const {
    return scrollDelegate_.lock();
  }
  void setScrollDelegate(std::weak_ptr<UISeminarScrollViewDelegate> d) {
    scrollDelegate_ = std::move(d);
  }

 private:
  void build();
  long pageCount() const;

  std::shared_ptr<NSTimer> timer_;
  std::shared_ptr<UIScrollView> scrollView_;
  std::shared_ptr<UIPageControl> pageC_;
  Value dataArray_;
  std::weak_ptr<UISeminarScrollViewDelegate> scrollDelegate_;
};
