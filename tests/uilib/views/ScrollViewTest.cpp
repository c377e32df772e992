// The paging zoom scroll view on a shown window, touched through the screen driver on the
// virtual clock: page frames, the page ring, page turns and rubber bands, double taps and
// pinches.
#include <gtest/gtest.h>

#include <cmath>

#include "ViewsTestSupport.h"
#include "support/ui/ScreenDriver.h"
#include "uilib/views/ULScrollView.h"

namespace {

// Pages of a given natural size; records what the scroll view asks and tells.
class Pages : public ULScrollViewDataSource, public ULScrollViewDelegate {
 public:
  long count = 5;
  // Equal to the scroll view's size, so by default a page fills the view exactly.
  CGSize natural{320, 480};
  // Counts fresh allocations only; a page taken from the reuse queue leaves it unchanged, which is
  // how the tests measure recycling.
  int made = 0;
  // Every index reported by scrollViewDidMoveToPageAtIndex, in order, including the one reported
  // on each load.
  std::vector<long> moves;
  bool allowZoom = true;

  long numberOfPagesInScrollView(ULScrollView&) override { return count; }
  // Takes a queued page first and makes a new one only when the queue is empty; the tag is set to
  // the index so a test can tell which page a recycled view now shows.
  std::shared_ptr<UIView> scrollViewPageAtIndex(ULScrollView& scrollView, long index) override {
    auto page = scrollView.dequeueReusablePage();
    if (!page) {
      page = std::make_shared<UIView>(CGRectZero);
      ++made;
    }
    page->setTag(index);
    return page;
  }
  CGSize scrollViewSizeOfPageAtIndex(ULScrollView&, long) override { return natural; }
  void scrollViewDidMoveToPageAtIndex(ULScrollView&, long index) override {
    moves.push_back(index);
  }
  // Always returns an engaged optional, so the scroll view gets an explicit answer either way.
  std::optional<bool> scrollViewShouldZoom(ULScrollView&) override { return allowZoom; }
};

class ScrollViewTest : public ViewsTest {
 protected:
  // The scroll view fills the window's 320 × 480 and the same Pages object serves as delegate and
  // data source; the final layout loads the first pages, so moves already holds 0 when a test
  // starts.
  void SetUp() override {
    ViewsTest::SetUp();
    window = showWindow();
    pages = std::make_shared<Pages>();
    scroll = std::make_shared<ULScrollView>(CGRect{{0, 0}, {320, 480}});
    window->addSubview(scroll);
    scroll->setDelegate(pages);
    scroll->setDataSource(pages);
    window->layoutIfNeeded();
  }
  // Lets animations finish on the virtual clock and then lays out, so frames are read after the
  // glide or spring-back has ended.
  void settle(double seconds = 0.5) {
    MainLoop::advance(seconds);
    window->layoutIfNeeded();
  }
  std::shared_ptr<UIWindow> window;
  std::shared_ptr<Pages> pages;
  std::shared_ptr<ULScrollView> scroll;
};

}  // namespace

TEST_F(ScrollViewTest, APageTwiceAsWideAsHighSitsInTheMiddleOfAPortraitView) {
  pages->natural = {200, 100};
  scroll->reloadData();
  window->layoutIfNeeded();
  // Aspect fit of 200 × 100 into 320 × 480: width 320 gives height 160, centred at y = (480 − 160)
  // / 2 = 160. Page 1 starts at x = 360, so neighbouring pages stand 40 points apart.
  EXPECT_EQ(scroll->centerPage()->frame(), (CGRect{{0, 160}, {320, 160}}));
  EXPECT_EQ(scroll->pageAtIndex(1)->frame(), (CGRect{{360, 160}, {320, 160}}));
  // Each load reports the page shown.
  EXPECT_EQ(pages->moves, (std::vector<long>{0, 0}));
  // A natural size with a zero side is the view's own.
  pages->natural = {0, 100};
  scroll->reloadData();
  window->layoutIfNeeded();
  EXPECT_EQ(scroll->centerPage()->frame(), (CGRect{{0, 0}, {320, 480}}));
}

TEST_F(ScrollViewTest, AStepRecyclesOnePageAndAJumpAllOfThem) {
  // Centring on page 1 shows pages 0, 1 and 2, so three pages are made.
  scroll->setCenterPageIndex(1);
  window->layoutIfNeeded();
  EXPECT_EQ(scroll->visiblePages().size(), 3u);
  EXPECT_EQ(pages->made, 3);
  // Page 0 goes to the queue and comes back as page 3.
  scroll->setCenterPageIndex(2);
  window->layoutIfNeeded();
  EXPECT_FALSE(scroll->pageAtIndex(0));
  EXPECT_EQ(scroll->pageAtIndex(3)->tag(), 3);
  EXPECT_EQ(pages->made, 3);
  // Three pages away: everything is reloaded from the queue.
  auto before = scroll->centerPage();
  // From 2 to 4 no visible page stays in the ring; pages 3 and 4 come from the queue (page 5 does
  // not exist with five pages), so no new page is made.
  scroll->setCenterPageIndex(4);
  window->layoutIfNeeded();
  EXPECT_EQ(scroll->centerPage()->tag(), 4);
  EXPECT_EQ(scroll->pageAtIndex(3)->tag(), 3);
  EXPECT_EQ(pages->made, 3);
  // The initial load reports 0, then each centring reports once; page 3 is never the centre, so it
  // is absent.
  EXPECT_EQ(pages->moves, (std::vector<long>{0, 1, 2, 4}));
}

TEST_F(ScrollViewTest, WithoutADataSourceThereAreNoPages) {
  auto bare = std::make_shared<ULScrollView>(CGRect{{0, 0}, {320, 480}});
  window->addSubview(bare);
  bare->reloadData();
  EXPECT_FALSE(bare->centerPage());
  EXPECT_TRUE(bare->visiblePages().empty());
  EXPECT_EQ(bare->numberOfPages(), 0);
  // Laying out with no pages places nothing and must simply return.
  window->layoutIfNeeded();
}

// A drag of 61 points is past the turning threshold and 60 is not; the turn completes between
// 0.375 and 0.425 seconds, the spring-back between 0.275 and 0.325.
TEST_F(ScrollViewTest, SixtyOnePointsTurnThePageInFourTenthsAndSixtySpringBack) {
  scroll->setCenterPageIndex(1);
  window->layoutIfNeeded();
  // Cleared so that only the page turn itself is recorded.
  pages->moves.clear();
  ASSERT_TRUE(ScreenDriver::drag(CGPoint{100, 240}, CGPoint{161, 240}));
  // On a middle page the edge follows the finger point for point: 161 − 100 = 61.
  EXPECT_EQ(scroll->pageEdges().left, 61);
  MainLoop::advance(0.375);
  EXPECT_EQ(scroll->centerPageIndex(), 1) << "still gliding";
  MainLoop::advance(0.05);
  window->layoutIfNeeded();
  EXPECT_EQ(scroll->centerPageIndex(), 0);
  EXPECT_EQ(scroll->pageEdges(), UIEdgeInsetsZero);
  EXPECT_EQ(pages->moves, (std::vector<long>{0}));
  EXPECT_EQ(scroll->centerPage()->frame(), (CGRect{{0, 0}, {320, 480}}));

  scroll->setCenterPageIndex(1);
  window->layoutIfNeeded();
  // Exactly 60 points stays on page 1, so the threshold is strictly above 60.
  ASSERT_TRUE(ScreenDriver::drag(CGPoint{100, 240}, CGPoint{160, 240}));
  EXPECT_EQ(scroll->pageEdges().left, 60);
  MainLoop::advance(0.275);
  EXPECT_GT(scroll->pageEdges().left, 0);
  MainLoop::advance(0.05);
  EXPECT_EQ(scroll->pageEdges(), UIEdgeInsetsZero);
  EXPECT_EQ(scroll->centerPageIndex(), 1);
}

// Page 0 has no previous page: the same 61-point drag moves the edge by less than 61 × 0.75 ≈
// 45.75 and turns nothing.
TEST_F(ScrollViewTest, TheFirstPageRubberBandsAndSpringsBack) {
  ASSERT_TRUE(ScreenDriver::drag(CGPoint{100, 240}, CGPoint{161, 240}));
  EXPECT_GT(scroll->pageEdges().left, 0);
  EXPECT_LT(scroll->pageEdges().left, 61 * 0.75) << "the page lags the finger";
  settle(0.5);
  EXPECT_EQ(scroll->centerPageIndex(), 0);
  EXPECT_EQ(scroll->pageEdges(), UIEdgeInsetsZero);
}

TEST_F(ScrollViewTest, ADoubleTapZoomsToAFractionOfTheMaximumAndAnotherBackToFit) {
  ASSERT_TRUE(ScreenDriver::tap(CGPoint{160, 240}, 2));
  settle(0.5);
  // The maximum scale is 4, as the pinch test shows, so a double tap goes to 4 / 1.3 ≈ 3.08.
  EXPECT_NEAR(scroll->zoomScale(), 4 / 1.3, 0.01);
  EXPECT_TRUE(scroll->zoomed());
  ASSERT_TRUE(ScreenDriver::tap(CGPoint{160, 240}, 2));
  settle(0.5);
  EXPECT_EQ(scroll->zoomScale(), 1);
  EXPECT_FALSE(scroll->zoomed());
  // A delegate that refuses zooming keeps the page at rest.
  pages->allowZoom = false;
  ASSERT_TRUE(ScreenDriver::tap(CGPoint{160, 240}, 2));
  settle(0.5);
  EXPECT_EQ(scroll->zoomScale(), 1);
}

TEST_F(ScrollViewTest, APinchStopsAtTheMaximumAndOneBelowFitSpringsBack) {
  scroll->setCenterPageIndex(1);
  window->layoutIfNeeded();
  // Finger distance grows from 40 to 300, a ratio of 7.5, which the view clamps to the maximum 4.
  ASSERT_TRUE(ScreenDriver::pinch(CGPoint{160, 240}, 40, 300));
  EXPECT_DOUBLE_EQ(scroll->zoomScale(), 4.0);
  settle(0.5);
  scroll->zoomToFit();
  settle(0.5);
  EXPECT_EQ(scroll->zoomScale(), 1);

  // Halving the finger distance asks for scale 0.5, below fit; after settling, the page has sprung
  // back.
  ASSERT_TRUE(ScreenDriver::pinch(CGPoint{160, 240}, 200, 100, 0.3));
  settle(0.5);
  EXPECT_EQ(scroll->pageEdges(), UIEdgeInsetsZero) << "sprung back";
  // The left neighbour is shown once the spring-back has ended.
  EXPECT_FALSE(scroll->pageAtIndex(0)->isHidden());
}

TEST_F(ScrollViewTest, WithZoomingOffTwoFingersLeaveThePageAtRest) {
  scroll->setZoomEnabled(false);
  ASSERT_TRUE(ScreenDriver::pinch(CGPoint{160, 240}, 40, 300));
  EXPECT_EQ(scroll->pageEdges(), UIEdgeInsetsZero);
  EXPECT_EQ(scroll->zoomScale(), 1);
}

TEST_F(ScrollViewTest, FingersAtOnePointKeepTheZoom) {
  // A start distance of zero would make the ratio 0 / 0; the view keeps scale 1 and the page stays
  // put.
  ASSERT_TRUE(ScreenDriver::pinch(CGPoint{160, 240}, 0, 0));
  EXPECT_EQ(scroll->zoomScale(), 1);
  EXPECT_EQ(scroll->pageEdges(), UIEdgeInsetsZero);
}
