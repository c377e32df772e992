// The pull-to-refresh header, the infinite-scroll footer and the plain tables' section header,
// drawn with the default style sheet and fixed text metrics.
#include <cmath>

#include "QuartzCore/CATransform3D.h"
#include "UIKit/UIColor.h"
#include "ViewsTestSupport.h"
#include "uilib/core/ULGlobal.h"
#include "uilib/style/ULStyleSheet.h"
#include "uilib/views/ULTableFooterInfiniteScrollView.h"
#include "uilib/views/ULTableHeaderDragRefreshView.h"
#include "uilib/views/ULTableHeaderView.h"

namespace {

// 2013-05-01 02:00:00 UTC, 10:00 in the tests' zone.
constexpr double kMayDay = 1367373600;

using TableHeaderViewsTest = ViewsTest;

// The library's text for a key, in the bundle's language.
std::string L(const char* key) {
  // Returns a std::string so results compare directly with label texts.
  return ULLibraryLocalizedString(key);
}

// A half turn about the z axis.
bool pointsAway(const UIImageView& arrow) {
  return arrow.layer()->transform() == CATransform3DMakeRotation(M_PI, 0, 0, 1);
}
bool pointsItsOwnWay(const UIImageView& arrow) {
  // A full turn compared against the same rotation, not the identity: in double precision sin(2π)
  // is not exactly zero, so the matrix differs slightly from the identity.
  return arrow.layer()->transform() == CATransform3DMakeRotation(2 * M_PI, 0, 0, 1);
}

TEST_F(TableHeaderViewsTest, TheRefreshHeaderSitsOnItsBottomEdgeAndStartsPulling) {
  // The header stands 480 points above the content with its controls near its bottom edge:
  // lastUpdated at 480 − 30 = 450, status 18 points above it at 432.
  ULTableHeaderDragRefreshView header(CGRectMake(0, -480, 320, 480));
  EXPECT_TRUE(sameRect(header.lastUpdatedLabel()->frame(), CGRectMake(0, 450, 320, 20)));
  EXPECT_TRUE(sameRect(header.statusLabel()->frame(), CGRectMake(0, 432, 320, 20)));
  EXPECT_TRUE(sameRect(header.activityView()->frame(), CGRectMake(30, 442, 20, 20)));
  ASSERT_TRUE(header.arrowImage()->image());
  CGSize arrow = header.arrowImage()->image()->size();
  // Turned about its centre, the arrow keeps the place of its unturned frame.
  EXPECT_TRUE(sameRect(header.arrowImage()->bounds(), CGRectMake(0, 0, arrow.width, arrow.height)));
  // The unturned frame would start at x = 25 and y = 420.
  EXPECT_EQ(header.arrowImage()->center().x, 25 + arrow.width / 2);
  EXPECT_EQ(header.arrowImage()->center().y, 420 + arrow.height / 2);
  EXPECT_EQ(header.statusLabel()->text(), L("Pull down to update..."));
  EXPECT_TRUE(pointsAway(*header.arrowImage()));
  EXPECT_FALSE(header.activityView()->isAnimating());
  EXPECT_TRUE(header.activityView()->isHidden());
  EXPECT_EQ(header.autoresizingMask(), UIViewAutoresizingFlexibleWidth);
  // The last-updated label, status label, arrow and spinner.
  EXPECT_EQ(header.subviews().size(), 4u);
}

TEST_F(TableHeaderViewsTest, EachStatusSetsItsTextSpinnerAndArrowAndOtherValuesChangeNothing) {
  ULTableHeaderDragRefreshView header(CGRectMake(0, -480, 320, 480));
  header.setStatus(ULTableHeaderDragRefreshReleaseToReload);
  // Lets the 0.3-second arrow animation finish before the transform is read.
  MainLoop::advance(0.3);
  EXPECT_EQ(header.statusLabel()->text(), L("Release to update..."));
  EXPECT_TRUE(pointsItsOwnWay(*header.arrowImage()));
  EXPECT_FALSE(header.activityView()->isAnimating());
  EXPECT_EQ(header.arrowImage()->alpha(), 1);

  header.setStatus(ULTableHeaderDragRefreshLoading);
  MainLoop::advance(0.3);
  EXPECT_EQ(header.statusLabel()->text(), L("Updating..."));
  EXPECT_TRUE(header.activityView()->isAnimating());
  EXPECT_FALSE(header.activityView()->isHidden());
  // Loading hides the arrow by alpha and turns it back to the half turn.
  EXPECT_EQ(header.arrowImage()->alpha(), 0);
  EXPECT_TRUE(pointsAway(*header.arrowImage()));

  // 3 is none of the named statuses, so the loading state stays as it was.
  header.setStatus(3);
  MainLoop::advance(0.3);
  EXPECT_EQ(header.statusLabel()->text(), L("Updating..."));
  EXPECT_TRUE(header.activityView()->isAnimating());
  EXPECT_EQ(header.arrowImage()->alpha(), 0);

  header.setStatus(ULTableHeaderDragRefreshPullToReload);
  MainLoop::advance(0.3);
  EXPECT_EQ(header.statusLabel()->text(), L("Pull down to update..."));
  EXPECT_FALSE(header.activityView()->isAnimating());
  EXPECT_EQ(header.arrowImage()->alpha(), 1);
}

TEST_F(TableHeaderViewsTest, TheLastUpdatedLineReadsNeverWithoutADateElseTheShortDateAndTime) {
  ULTableHeaderDragRefreshView header(CGRectMake(0, -480, 320, 480));
  // No date gives the "never" line, and no stored date.
  header.setUpdateDate(std::nullopt);
  EXPECT_EQ(header.lastUpdatedLabel()->text(), L("Last updated: never"));
  EXPECT_EQ(L("Last updated: never"), "最后更新：从未");  // the library bundle's language
  EXPECT_FALSE(header.lastUpdatedDate());

  header.setUpdateDate(NSDateValue{kMayDay});
  std::string format = L("Last updated: %@");
  EXPECT_EQ(header.lastUpdatedLabel()->text(),
            format.replace(format.find("%@"), 2, "5/1/13, 10:00\u202FAM"));
  ASSERT_TRUE(header.lastUpdatedDate());
  EXPECT_EQ(header.lastUpdatedDate()->secondsSince1970, kMayDay);

  // Clearing the date again brings back the "never" line.
  header.setUpdateDate(std::nullopt);
  EXPECT_EQ(header.lastUpdatedLabel()->text(), L("Last updated: never"));
}

TEST_F(TableHeaderViewsTest, TheFooterDrawsItsGreyDotOnlyWhileIdleAndSpinsWhileLoading) {
  auto window = showWindow();
  auto footer = std::make_shared<ULTableFooterInfiniteScrollView>(CGRectMake(0, 100, 320, 40));
  window->addSubview(footer);
  footer->layoutIfNeeded();
  CGRect spinner = footer->indicator()->frame();
  // The spinner is centred in the 320 × 40 footer at (160, 20), rounded to whole points.
  EXPECT_EQ(spinner.origin.x, std::round(160 - spinner.size.width / 2));
  EXPECT_EQ(spinner.origin.y, std::round(20 - spinner.size.height / 2));

  // Grey at 191 is 0.75 of full white.
  const Pixel grey = {191, 191, 191, 255}, white = {255, 255, 255, 255};
  {
    FramePixels pixels(window->compositeFrame());
    EXPECT_EQ(pixels.at(160, 120), grey);  // the dot's middle, (158, 18) 5 × 5
    // Ten points left of the middle, outside the dot.
    EXPECT_EQ(pixels.at(150, 120), white);
    EXPECT_TRUE(footer->indicator()->isHidden());
  }
  footer->setLoading(true);
  EXPECT_TRUE(footer->indicator()->isAnimating());
  footer->indicator()->setHidden(true);  // look under the spinner: no dot is drawn there
  {
    FramePixels pixels(window->compositeFrame());
    EXPECT_EQ(pixels.at(160, 120), white);
  }
  footer->indicator()->setHidden(false);
  // When loading stops, the dot is drawn again.
  footer->setLoading(false);
  {
    FramePixels pixels(window->compositeFrame());
    EXPECT_EQ(pixels.at(160, 120), grey);
  }
}

TEST_F(TableHeaderViewsTest, TheSectionHeaderPlacesItsTitleTwelveInAndCentredInItsSheetsStyle) {
  auto sheet = ULStyleSheet::globalStyleSheet();
  ULTableHeaderView header("Friends");
  header.setFrame(CGRectMake(0, 0, 320, 23));
  header.layoutIfNeeded();
  // The header takes its style from the sheet's tableHeader selector.
  EXPECT_EQ(header.style(), sheet->styleWithSelector("tableHeader"));
  CGRect title = header.label()->frame();
  EXPECT_EQ(title.origin.x, 12);
  // Vertically centred in the 23-point height, rounded down.
  EXPECT_EQ(title.origin.y, std::floor((23 - title.size.height) / 2));
  EXPECT_GT(title.size.width, 0);
  // The default sheet names no header text colour: the link colour stands in.
  EXPECT_TRUE(header.label()->textColor()->isEqual(
      *sheet->performSelector("linkTextColor").object<UIColor>()));
  EXPECT_TRUE(header.label()->shadowColor()->isEqual(*UIColor::clearColor()));
  EXPECT_EQ(header.label()->text(), "Friends");
}

}  // namespace
