// The process-wide message strip: a short text in a black, rounded strip laid on the application
// window (below the navigation bar, full width, 30 points high by default) for five seconds.
// Showing a text while the strip is up changes the text and keeps the running timer.  It also
// carries stopMessage, which hides the busy overlay (startAutoAnimationWithString schedules it
// to end the overlay after about a second).
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "UIKit/UIView.h"

class NSTimer;
class UILabel;

class UIMessageView : public UIView {
  NS_CLASS(UIMessageView, UIView)
 public:
  static constexpr double kShowSeconds = 5;
  static constexpr CGFloat kNaviBarHeight = 44;

  // Made once, on first use.
  static std::shared_ptr<UIMessageView> sharedMessageView();

  UIMessageView();

  void showWithMessage(const std::string& message);
  void showWithMessage(const std::string& message, CGRect frame);
  // The timer's end, and the early one (which also stops the timer): take the strip off its
  // window.  Nothing while it is not shown.
  void hideMessageView(const Value& timer);
  void hideMessageViewWing();
  bool isShow() const { return isShow_; }
  const std::shared_ptr<UIView>& backgroundView() const { return backgroundView_; }

  // Hides the busy overlay.
  void stopMessage();

 private:
  std::shared_ptr<UIView> backgroundView_;
  std::shared_ptr<UILabel> labelMsg_;
  std::shared_ptr<NSTimer> timer_;
  bool isShow_ = false;
};
