/*
 * Builds the pull-to-refresh header from two labels, an arrow image and a spinner, all styled
 * through the global style sheet. Every subview is placed at a fixed distance above the bottom
 * edge, so the content stays against the table's top however tall the header is. setStatus is the
 * one state switch: it calls showActivity and setImageFlipped and sets the status text.
 * setUpdateDate keeps the date and rewrites the second label, and setCurrentDate feeds it the
 * current time. The arrow's turn and fade are run inside UIView animation blocks.
 */
#include "uilib/views/ULTableHeaderDragRefreshView.h"

#include <cmath>

#include "Foundation/NSClass.h"
#include "QuartzCore/CATransform3D.h"
#include "UIKit/NSValue+UIGeometry.h"
#include "UIKit/UIColor.h"
#include "uilib/core/ULGlobal.h"
#include "uilib/style/ULStyleSheet.h"

namespace {

constexpr double kFlipAnimationDuration = 0.2;

// Each style value is looked up by selector name on the sheet; `fontName` picks the font, and the
// colours and shadow are shared by both labels.
std::shared_ptr<UILabel> headerLabel(CGRect frame, const char* fontName) {
  auto sheet = ULStyleSheet::globalStyleSheet();
  auto label = std::make_shared<UILabel>(frame);
  // Flexible side margins keep the centred text centred when the header's width changes.
  label->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin |
                             UIViewAutoresizingFlexibleRightMargin);
  label->setFont(sheet->performSelector(fontName).object<UIFont>());
  label->setTextColor(sheet->performSelector("tableRefreshHeaderTextColor").object<UIColor>());
  label->setShadowColor(
      sheet->performSelector("tableRefreshHeaderTextShadowColor").object<UIColor>());
  label->setShadowOffset(CGSizeValue(sheet->performSelector("tableRefreshHeaderTextShadowOffset")));
  label->setBackgroundColor(UIColor::clearColor());
  label->setTextAlignment(UITextAlignmentCenter);
  return label;
}

}  // namespace

ULTableHeaderDragRefreshView::ULTableHeaderDragRefreshView(CGRect frame) : UIView(frame) {
  CGFloat w = frame.size.width, h = frame.size.height;
  setAutoresizingMask(UIViewAutoresizingFlexibleWidth);

  // Offsets are measured up from the bottom edge h: the date line at h-30 and the status line
  // above it at h-48, each 20 points tall.
  lastUpdatedLabel_ =
      headerLabel(CGRectMake(0, h - 30, w, 20), "tableRefreshHeaderLastUpdatedFont");
  statusLabel_ = headerLabel(CGRectMake(0, h - 48, w, 20), "tableRefreshHeaderStatusFont");

  auto arrow = ULStyleSheet::globalStyleSheet()
                   ->performSelector("tableRefreshHeaderArrowImage")
                   .object<UIImage>();
  arrowImage_ = std::make_shared<UIImageView>(arrow);
  // A sheet with no arrow image gives a zero-sized arrow instead of reading a size from a null
  // image.
  CGSize arrowSize = arrow ? arrow->size() : CGSizeZero;
  arrowImage_->setFrame(CGRectMake(25, h - 60, arrowSize.width, arrowSize.height));
  // The arrow starts turned by π, the unflipped direction that setImageFlipped(false) also uses.
  arrowImage_->layer()->setTransform(CATransform3DMakeRotation(M_PI, 0, 0, 1));

  activityView_ = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Gray);
  activityView_->setFrame(CGRectMake(30, h - 38, 20, 20));
  // When the spinner is hidden while stopped, it and the arrow can share the same spot to the left
  // of the text.
  activityView_->setHidesWhenStopped(true);

  // The status sets the arrow and the spinner too: all exist before it is first set.
  setStatus(ULTableHeaderDragRefreshPullToReload);
  addSubview(lastUpdatedLabel_);
  addSubview(statusLabel_);
  addSubview(arrowImage_);
  addSubview(activityView_);
}

void ULTableHeaderDragRefreshView::setStatus(int status) {
  switch (status) {
    case ULTableHeaderDragRefreshReleaseToReload:
      // Releasing and pulling stop the spinner and bring the arrow back at once; they differ only
      // in the arrow's direction and the text.
      showActivity(false, false);
      setImageFlipped(true);
      statusLabel_->setText(ULLibraryLocalizedString("Release to update..."));
      break;
    case ULTableHeaderDragRefreshPullToReload:
      showActivity(false, false);
      setImageFlipped(false);
      statusLabel_->setText(ULLibraryLocalizedString("Pull down to update..."));
      break;
    case ULTableHeaderDragRefreshLoading:
      // Loading starts the spinner and fades the arrow out over the flip duration.
      showActivity(true, true);
      setImageFlipped(false);
      statusLabel_->setText(ULLibraryLocalizedString("Updating..."));
      break;
    default:
      break;
  }
}

void ULTableHeaderDragRefreshView::setUpdateDate(std::optional<NSDateValue> date) {
  // The date is stored before the label is updated, so lastUpdatedDate reports nullopt once
  // "never" is shown.
  lastUpdatedDate_ = date;
  if (!date) {
    lastUpdatedLabel_->setText(ULLibraryLocalizedString("Last updated: never"));
    return;
  }
  NSDateFormatter formatter;
  formatter.setDateStyle(NSDateFormatterStyle::Short);
  formatter.setTimeStyle(NSDateFormatterStyle::Short);
  std::string format = ULLibraryLocalizedString("Last updated: %@");
  std::string text = formatter.stringFromDate(*date);
  // Only the first "%@" in the localized format is replaced. A translation without one is shown
  // unchanged, with no date.
  if (auto at = format.find("%@"); at != std::string::npos) format.replace(at, 2, text);
  lastUpdatedLabel_->setText(format);
}

void ULTableHeaderDragRefreshView::setCurrentDate() {
  setUpdateDate(NSDate::date());
}

void ULTableHeaderDragRefreshView::showActivity(bool shown, bool animated) {
  if (shown)
    activityView_->startAnimating();
  else
    activityView_->stopAnimating();
  auto arrow = arrowImage_;
  // A zero duration applies the alpha change at once. The block captures a copy of the arrow
  // pointer rather than `this`.
  UIView::animateWithDuration(animated ? kFlipAnimationDuration : 0,
                              [arrow, shown] { arrow->setAlpha(shown ? 0 : 1); });
}

void ULTableHeaderDragRefreshView::setImageFlipped(bool flipped) {
  auto arrow = arrowImage_;
  UIView::animateWithDuration(kFlipAnimationDuration, [arrow, flipped] {
    // A rotation of 2π draws the image as it is and π draws it upside down. The change is always
    // animated over 0.2 s.
    arrow->layer()->setTransform(CATransform3DMakeRotation(flipped ? M_PI * 2 : M_PI, 0, 0, 1));
  });
}

NS_CLASS_IMPLEMENTATION(ULTableHeaderDragRefreshView) {}
