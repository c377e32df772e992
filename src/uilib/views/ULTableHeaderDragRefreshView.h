// The pull-to-refresh header: as tall as the table it sits above, so that its bottom edge
// touches the content's top, it tells whether to pull, to release or that the table is
// updating (an arrow or a spinner beside the status line), and when the table last updated.
// Fonts, colours and the arrow are the global style sheet's.  Main thread only.
#pragma once

#include <memory>
#include <optional>

#include "Foundation/NSDate.h"
#include "UIKit/UIActivityIndicatorView.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIView.h"

// The header's states.
enum ULTableHeaderDragRefreshStatus : int {
  ULTableHeaderDragRefreshReleaseToReload = 0,
  ULTableHeaderDragRefreshPullToReload = 1,
  ULTableHeaderDragRefreshLoading = 2,
};

class ULTableHeaderDragRefreshView : public UIView {
  NS_CLASS(ULTableHeaderDragRefreshView, UIView)

 public:
  ULTableHeaderDragRefreshView() : ULTableHeaderDragRefreshView(CGRectZero) {}
  // initWithFrame: pulling to update, with no date yet shown.
  explicit ULTableHeaderDragRefreshView(CGRect frame);

  // One of the three states: its text, the spinner and the arrow's direction; any other value
  // changes nothing.
  void setStatus(int status);
  // nullopt: "Last updated: never".  A date: shown in the short date and time styles.
  void setUpdateDate(std::optional<NSDateValue> date);
  void setCurrentDate();
  std::optional<NSDateValue> lastUpdatedDate() const { return lastUpdatedDate_; }
  void showActivity(bool shown, bool animated);
  // Flipped: the arrow points the image's own way (up: release); else the other way.
  void setImageFlipped(bool flipped);

  const std::shared_ptr<UILabel>& lastUpdatedLabel() const { return lastUpdatedLabel_; }
  const std::shared_ptr<UILabel>& statusLabel() const { return statusLabel_; }
  const std::shared_ptr<UIImageView>& arrowImage() const { return arrowImage_; }
  const std::shared_ptr<UIActivityIndicatorView>& activityView() const { return activityView_; }

 private:
  std::optional<NSDateValue> lastUpdatedDate_;
  std::shared_ptr<UILabel> lastUpdatedLabel_;
  std::shared_ptr<UILabel> statusLabel_;
  std::shared_ptr<UIImageView> arrowImage_;
  std::shared_ptr<UIActivityIndicatorView> activityView_;
};
