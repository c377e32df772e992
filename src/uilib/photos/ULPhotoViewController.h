// The full-screen photo browser: a black paging scroll view whose pages are photo views of a
// photo source, a translucent toolbar with previous and next, a title counting the photos
// ("1 of 20"), a slideshow (2 s a photo, from the last back to the first), and chrome (status
// and navigation bars, toolbar, captions) that the first drag hides and a tap toggles.
//
// The photo source is the controller's model: its loading, empty and error states come through
// the model hooks.  While the reader drags through pages, the large picture of a page is asked
// for only once the reader stays on it 0.5 s (0.25 s after a glide ends); the page the browser
// opens on asks at once.  A source whose total is -1 pages through its loaded photos.
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "UIKit/UIBarButtonItem.h"
#include "UIKit/UIToolbar.h"
#include "uilib/navigator/ULModelViewController.h"
#include "uilib/photos/ULThumbsViewController.h"
#include "uilib/views/ULPhotoView.h"
#include "uilib/views/ULScrollView.h"

class NSTimer;

class ULPhotoViewController : public ULModelViewController,
                              public ULScrollViewDelegate,
                              public ULScrollViewDataSource,
                              public ULThumbsViewControllerDelegate {
  NS_CLASS(ULPhotoViewController, ULModelViewController)

 public:
  ULPhotoViewController();
  ~ULPhotoViewController() override;

  const std::shared_ptr<ULPhotoSource>& photoSource() const { return photoSource_; }
  void setPhotoSource(const std::shared_ptr<ULPhotoSource>& source);
  const std::shared_ptr<ULPhoto>& centerPhoto() const { return centerPhoto_; }
  void setCenterPhoto(const std::shared_ptr<ULPhoto>& photo);
  long centerPhotoIndex() const { return centerPhotoIndex_; }
  const std::shared_ptr<UIImage>& defaultImage() const { return defaultImage_; }
  void setDefaultImage(std::shared_ptr<UIImage> image) { defaultImage_ = std::move(image); }
  const ULStylePtr& captionStyle() const { return captionStyle_; }
  void setCaptionStyle(ULStylePtr style) { captionStyle_ = std::move(style); }

  const std::shared_ptr<ULScrollView>& scrollView() const { return scrollView_; }
  const std::shared_ptr<UIToolbar>& toolbar() const { return toolbar_; }
  const std::shared_ptr<UIBarButtonItem>& previousButton() const { return previousButton_; }
  const std::shared_ptr<UIBarButtonItem>& nextButton() const { return nextButton_; }
  std::shared_ptr<ULPhotoView> centerPhotoView() const;
  // The view that shows progress and status while no page shows (nothing until needed).
  const std::shared_ptr<ULPhotoView>& photoStatusView() const { return photoStatusView_; }

  void nextAction();
  void previousAction();
  void playAction();
  void pauseAction();
  bool isPlaying() const { return slideshowTimer_ != nullptr; }
  // The source's thumbnail grid: the navigator's screen for its URL value
  // "ULThumbsViewController" when it has one (kept, and opened again later), else
  // createThumbsViewController's grid pushed with a curl down.
  void showThumbnails();
  std::string URLForThumbnails();
  // The grid shown so far (nothing until "See All").
  const std::shared_ptr<ULThumbsViewController>& thumbsController() const {
    return thumbsController_;
  }
  virtual std::shared_ptr<ULThumbsViewController> createThumbsViewController();
  void showBars(bool show, bool animated);

  // ---- the controller
  void loadView() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  // ---- the model
  bool shouldLoad() override { return false; }
  bool shouldLoadMore() override { return !centerPhoto_; }
  bool canShowModel() override;
  void didRefreshModel() override;
  void didLoadModel(bool firstTime) override;
  void showLoading(bool show) override;
  void showEmpty(bool show) override;
  void showError(bool show) override;
  void modelDidFinishLoad(const std::shared_ptr<ULModel>& model) override;
  void modelDidFailLoadWithError(const std::shared_ptr<ULModel>& model,
                                 const NSErrorPtr& error) override;
  void modelDidCancelLoad(const std::shared_ptr<ULModel>& model) override;
  void modelDidDeleteObject(const std::shared_ptr<ULModel>& model, const Value& object,
                            const NSIndexPath& indexPath) override;

  // ---- the pages
  long numberOfPagesInScrollView(ULScrollView& scrollView) override;
  std::shared_ptr<UIView> scrollViewPageAtIndex(ULScrollView& scrollView, long index) override;
  CGSize scrollViewSizeOfPageAtIndex(ULScrollView& scrollView, long index) override;
  void scrollViewDidMoveToPageAtIndex(ULScrollView& scrollView, long index) override;
  void scrollViewWillBeginDragging(ULScrollView& scrollView) override;
  void scrollViewDidEndDecelerating(ULScrollView& scrollView) override;
  void scrollViewWillRotate(ULScrollView& scrollView, int orientation) override;
  void scrollViewDidRotate(ULScrollView& scrollView) override;
  void scrollViewDidBeginZooming(ULScrollView& scrollView) override;
  void scrollViewDidEndZooming(ULScrollView& scrollView) override;
  std::optional<bool> scrollViewShouldZoom(ULScrollView& scrollView) override;
  void scrollViewTapped(ULScrollView& scrollView, const std::shared_ptr<UITouch>& touch) override;

  // ---- the grid: a chosen photo becomes the centre one and the grid curls up away; the
  // browser shows it itself.
  void thumbsViewControllerDidSelectPhoto(ULThumbsViewController& controller,
                                          const std::shared_ptr<ULPhoto>& photo) override;
  bool thumbsViewControllerShouldNavigateToPhoto(ULThumbsViewController& controller,
                                                 const std::shared_ptr<ULPhoto>& photo) override;

 private:
  long photoCount() const;
  void moveToPhotoAtIndex(long index, bool withDelay);
  void moveToNextValidPhoto();
  void updatePhotoView();
  void loadImages();
  void loadImageDelayed();
  void startImageLoadTimer(double delay);
  void updateVisiblePhotoViews();
  void resetVisiblePhotoViews();
  void updateChrome();
  void updateToolbar();
  void showPhoto(const std::shared_ptr<ULPhoto>& photo, const std::shared_ptr<ULPhotoView>& view);
  void showProgress(float progress);
  void showStatus(const std::string& text);
  void showActivity(const std::string& text);
  void showCaptions(bool show);
  void slideshowTimer();
  bool isShowingChrome() const;
  std::weak_ptr<ULPhotoViewController> weakSelf();

  std::shared_ptr<ULPhotoSource> photoSource_;
  std::shared_ptr<ULPhoto> centerPhoto_;
  long centerPhotoIndex_ = 0;
  std::shared_ptr<UIImage> defaultImage_;
  ULStylePtr captionStyle_;
  std::shared_ptr<UIView> innerView_;
  std::shared_ptr<ULScrollView> scrollView_;
  std::shared_ptr<UIToolbar> toolbar_;
  std::shared_ptr<UIBarButtonItem> nextButton_, previousButton_, playButton_;
  std::shared_ptr<ULPhotoView> photoStatusView_;
  std::string statusText_;
  std::shared_ptr<NSTimer> slideshowTimer_, loadTimer_;
  bool delayLoad_ = false;
  std::shared_ptr<ULThumbsViewController> thumbsController_;
};
