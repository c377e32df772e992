// The reading-mode guide: laid over a screen, it fades in after 2 s and shows the pictures
// "readMode1" to "readMode4" one after another, about 2 s each, every change sliding the view
// out upwards and back down with the next picture; after the fourth it removes itself from
// its superview, with no tap.  Made with initWithFrame, which records the page-view event.
// Main thread only.
#pragma once

#include <memory>

#include "ui/framework/UIRecordBaseView.h"

class UIImageView;

class UIModeView : public UIRecordBaseView {
  NS_CLASS(UIModeView, UIRecordBaseView)
 public:
  static constexpr int kPictures = 4;
  static constexpr double kPause = 2.0;
  static constexpr double kAnimation = 0.5;

  // Alpha 0 with the first picture; starts the show after kPause.
  static std::shared_ptr<UIModeView> initWithFrame(CGRect frame);
  explicit UIModeView(CGRect frame) : UIRecordBaseView(frame) {}

  // Brings the view to the front of its superview and fades it in.
  void showMode(const Value& = {});
  // Slides the view up by its own height.
  void showNext(const Value& = {});
  // Shows the picture of `num` and slides the view back down.
  void startShow(const Value& = {});
  // The next picture after a pause, or the end of the show.
  void animatedStop(const Value& = {});

  int num() const { return num_; }
  const std::shared_ptr<UIImageView>& imgView() const { return imgView_; }

 private:
  // Opens an animation block of the view's kind, ending in `stop`.
  void beginAnimation(void (UIModeView::*stop)(const Value&), const char* name);

  std::shared_ptr<UIImageView> imgView_;
  int num_ = 1;
};
