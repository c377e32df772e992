// The pull-to-refresh strips on their own, driven the way their owner drives them: the
// threshold, the inset held open while loading, a source that is already loading, the
// last-updated line, and the pull-up strip finished without animation.
#include <gtest/gtest.h>

#include <cmath>

#include "Foundation/NSBundle.h"
#include "Foundation/NSUserDefaults.h"
#include "QuartzCore/CATransform3D.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIScrollView.h"
#include "core/NSGlobe.h"
#include "support/MainLoop.h"
#include "ui/framework/PRRefreshTableHeaderView.h"
#include "ui/framework/UIBaseView.h"

namespace {

// A delegate that records what the strips do: refreshes and mores count triggers, loading and
// moreLoading are the answers to "is the source busy", and date is returned as the last-updated
// time, empty unless a test sets it.
class Source : public PRRefreshTableHeaderDelegate {
 public:
  int refreshes = 0, mores = 0;
  bool loading = false, moreLoading = false;
  std::optional<NSDateValue> date;
  void prRefreshTableHeaderDidTriggerRefresh(PRRefreshTableHeaderView&) override { ++refreshes; }
  bool prRefreshTableHeaderDataSourceIsLoading(PRRefreshTableHeaderView&) override {
    return loading;
  }
  std::optional<NSDateValue> prRefreshTableHeaderDataSourceLastUpdated(
      PRRefreshTableHeaderView&) override {
    return date;
  }
  void prMoreRefreshTableHeaderDidTriggerRefresh(PRRefreshTableHeaderView&) override { ++mores; }
  bool prMoreRefreshTableHeaderDataSourceIsLoading(PRRefreshTableHeaderView&) override {
    return moreLoading;
  }
};

// A 320×400 list with 1000 points of content; the header is a 400-high strip just above the
// content (y -400) and the footer a 65-high strip just below it (y 1000). Both strips share one
// Source.
class RefreshHeaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainLoop::install();
    list = std::make_shared<UIScrollView>(CGRectMake(0, 0, 320, 400));
    list->setContentSize(CGSizeMake(320, 1000));
    header = PRRefreshTableHeaderView::initWithFrame(CGRectMake(0, -400, 320, 400));
    footer = PRRefreshTableHeaderView::initWithMoreFrame(CGRectMake(0, 1000, 320, 65));
    header->setDelegate(source);
    footer->setDelegate(source);
    list->addSubview(header);
    list->addSubview(footer);
  }
  // The list let go at the offset.
  void releaseAt(PRRefreshTableHeaderView& strip, CGFloat y) {
    list->setContentOffset(CGPointMake(0, y));
    strip.prRefreshScrollViewDidEndDragging(*list);
  }

  // Created as a member initialiser, so it exists before SetUp hands it to both strips.
  std::shared_ptr<Source> source = std::make_shared<Source>();
  std::shared_ptr<UIScrollView> list;
  std::shared_ptr<PRRefreshTableHeaderView> header, footer;
};

TEST_F(RefreshHeaderTest, TheStripsAreLaidOutAboveAndBelowTheContent) {
  EXPECT_EQ(header->dump(),
            "PRRefreshTableHeaderView frame=(0 -400; 320 400)\n"
            "  UILabel frame=(0 370; 320 20)\n"
            "  UILabel frame=(0 352; 320 20) text=\"" +
                NSLocalizedString("Pull down to refresh...") +
                "\"\n"
                "  UIActivityIndicatorView frame=(25 362; 20 20) hidden\n");
  EXPECT_EQ(header->arrowImage()->frame(), CGRectMake(25, 335, 30, 55));
  EXPECT_EQ(footer->statusLabel()->frame(), CGRectMake(0, 17, 320, 20));
  EXPECT_EQ(footer->statusLabel()->text(), NSLocalizedString("Pull up to refresh..."));
  EXPECT_EQ(footer->arrowImage()->frame(), CGRectMake(25, 0, 30, 55));
  EXPECT_EQ(footer->_location(), 1);
  // whiteColor gives the White spinner style, but colorWithWhite(1, 1), which has the same white
  // and alpha, gives Gray.
  header->setCurActivityColor(UIColor::whiteColor());
  EXPECT_EQ(header->activityView()->activityIndicatorViewStyle(),
            UIActivityIndicatorViewStyle::White);
  header->setCurActivityColor(UIColor::colorWithWhite(1, 1));
  EXPECT_EQ(header->activityView()->activityIndicatorViewStyle(),
            UIActivityIndicatorViewStyle::Gray);
}

TEST_F(RefreshHeaderTest, ReleasedAtTheThresholdItRefreshesAndHoldsTheTopOpen) {
  // -65 is the header's threshold: -64.9 leaves it Normal, and -65 triggers.
  releaseAt(*header, -64.9);
  EXPECT_EQ(source->refreshes, 0);
  EXPECT_EQ(header->state(), PRState::Normal);

  releaseAt(*header, -65);
  EXPECT_EQ(source->refreshes, 1);
  EXPECT_EQ(header->state(), PRState::Loading);
  EXPECT_TRUE(header->arrowImage()->isHidden());
  EXPECT_EQ(header->statusLabel()->text(), NSLocalizedString("Loading..."));
  EXPECT_EQ(list->contentInset().top, 60);
  // While it loads, a deeper pull keeps 60 and scrolling back narrows it.
  list->setContentOffset(CGPointMake(0, -100));
  header->prRefreshScrollViewDidScroll(*list);
  EXPECT_EQ(list->contentInset().top, 60);
  list->setContentOffset(CGPointMake(0, -30));
  header->prRefreshScrollViewDidScroll(*list);
  EXPECT_EQ(list->contentInset().top, 30);
  list->setContentOffset(CGPointMake(0, 20));
  header->prRefreshScrollViewDidScroll(*list);
  EXPECT_EQ(list->contentInset().top, 0);

  // Finishing brings back the Normal state and the arrow, and sets every inset to zero.
  header->prRefreshScrollViewDataSourceDidFinishedLoading(*list);
  EXPECT_EQ(header->state(), PRState::Normal);
  EXPECT_FALSE(header->arrowImage()->isHidden());
  EXPECT_EQ(list->contentInset(), UIEdgeInsets{});
}

TEST_F(RefreshHeaderTest, ASourceThatIsLoadingGetsNoSecondTrigger) {
  // A source that reports it is loading gets no trigger, even far past the threshold. 1000 - 400 +
  // 66 is the end offset (content height minus list height) plus 66, one point past the footer's
  // threshold.
  source->loading = true;
  releaseAt(*header, -100);
  EXPECT_EQ(source->refreshes, 0);
  EXPECT_EQ(header->state(), PRState::Normal);
  source->moreLoading = true;
  releaseAt(*footer, 1000 - 400 + 66);
  EXPECT_EQ(source->mores, 0);
}

TEST_F(RefreshHeaderTest, APullUpStripFinishedWithoutAnimationKeepsItsInsetUntilTheNextDrag) {
  // At end + 65 nothing happens and at end + 66 it triggers, so the footer needs strictly more
  // than 65, where the header triggers at exactly 65.
  releaseAt(*footer, 1000 - 400 + 65);
  EXPECT_EQ(source->mores, 0);
  releaseAt(*footer, 1000 - 400 + 66);
  EXPECT_EQ(source->mores, 1);
  EXPECT_EQ(footer->state(), PRState::Loading);
  EXPECT_EQ(list->contentInset().bottom, 65);
  // The finish without animation resets the state but leaves the 65-point bottom inset in place,
  // even a second later.
  footer->prRefreshScrollViewDataSourceDidFinishedLoadingNoAnimations();
  EXPECT_EQ(footer->state(), PRState::Normal);
  MainLoop::advance(1);
  EXPECT_EQ(list->contentInset().bottom, 65);
}

// An owner with nothing more to load (the last page is shown) finishes within the trigger.
class FinishingSource : public Source {
 public:
  // Held weakly; lock() finishes the footer only while it still exists.
  std::weak_ptr<PRRefreshTableHeaderView> strip;
  std::optional<PRState> stateWhenTold;
  // stateWhenTold records that the strip is already Loading when the delegate is called, and the
  // strip is finished before the trigger returns.
  void prMoreRefreshTableHeaderDidTriggerRefresh(PRRefreshTableHeaderView& s) override {
    stateWhenTold = s.state();
    if (auto f = strip.lock()) f->prRefreshScrollViewDataSourceDidFinishedLoadingNoAnimations();
  }
};

TEST_F(RefreshHeaderTest, AnOwnerThatFinishesAtOnceLeavesTheStripWithoutASpinner) {
  auto finishing = std::make_shared<FinishingSource>();
  finishing->strip = footer;
  footer->setDelegate(finishing);
  // Because the finish happens inside the trigger, the strip must end Normal with its spinner
  // stopped, not spinning again after the delegate returns.
  releaseAt(*footer, 1000 - 400 + 66);
  EXPECT_EQ(finishing->stateWhenTold, PRState::Loading);
  EXPECT_EQ(footer->state(), PRState::Normal);
  EXPECT_FALSE(footer->activityView()->isAnimating());
  EXPECT_EQ(footer->statusLabel()->text(), NSLocalizedString("Pull up to refresh..."));
}

TEST_F(RefreshHeaderTest, ARestingInsetForAFloatingBarIsKeptThroughPullsAndComesBack) {
  // The list keeps 44 at its end for a bar over its last rows.
  for (auto& strip : {header, footer}) strip->setRestingBottomInset(44);
  list->setContentInset(UIEdgeInsetsMake(0, 0, 44, 0));
  // 1000 + 44 - 400 = 644.
  const CGFloat end = 1000 + 44 - 400;  // the offset at rest at the end

  // Loading sets the top to 60 while the 44 at the bottom stays.
  releaseAt(*header, -65);
  EXPECT_EQ(list->contentInset(), UIEdgeInsetsMake(60, 0, 44, 0));
  header->prRefreshScrollViewDataSourceDidFinishedLoading(*list);
  MainLoop::advance(1);
  EXPECT_EQ(list->contentInset(), UIEdgeInsetsMake(0, 0, 44, 0));

  // A pull up counts from the end at rest, past the bar's room.
  releaseAt(*footer, end + 65);
  EXPECT_EQ(source->mores, 0);
  releaseAt(*footer, end + 66);
  EXPECT_EQ(source->mores, 1);
  MainLoop::advance(1);
  // During the load-more the bottom inset is 44 + 65 = 109.
  EXPECT_EQ(list->contentInset().bottom, 44 + 65);
  footer->prRefreshScrollViewDataSourceDidFinishedLoading(*list);
  MainLoop::advance(1);
  EXPECT_EQ(list->contentInset(), UIEdgeInsetsMake(0, 0, 44, 0));
}

TEST_F(RefreshHeaderTest, TheLastUpdatedLineShowsTheSourcesTimeAndWritesItDown) {
  auto defaults = NSUserDefaults::standardUserDefaults();
  // With no stored text and no date from the source, the line stays empty and nothing is written
  // to the defaults.
  defaults->removeObjectForKey(PRRefreshTableHeaderView::kLastRefreshKey);
  header->refreshLastUpdatedDate();
  EXPECT_EQ(header->lastUpdatedLabel()->text(), "");
  EXPECT_TRUE(defaults->objectForKey(PRRefreshTableHeaderView::kLastRefreshKey).isNil());

  // 2013-05-01 15:00 in the tests' zone.
  source->date = NSDateValue{1367373600.0 + 5 * 3600};
  // The label shows "LastUpdated", then month/day/year and 12-hour time, and the same text is
  // stored under kLastRefreshKey.
  header->refreshLastUpdatedDate();
  std::string text = NSLocalizedString("LastUpdated") + ": 05/01/2013 03:00:PM";
  EXPECT_EQ(header->lastUpdatedLabel()->text(), text);
  EXPECT_EQ(defaults->objectForKey(PRRefreshTableHeaderView::kLastRefreshKey).string(), text);
}

TEST_F(RefreshHeaderTest, PulledPastTheThresholdTheArrowTurnsAndTheTextAsksToLetGo) {
  // Pulling turns the arrow half a turn about z and changes the text; Normal brings back the
  // identity transform.
  header->setState(PRState::Pulling);
  EXPECT_EQ(header->statusLabel()->text(), NSLocalizedString("Release to refresh..."));
  CATransform3D turned = CATransform3DMakeRotation(M_PI, 0, 0, 1);
  EXPECT_TRUE(CATransform3DEqualToTransform(header->arrowImage()->transform(), turned));
  header->setState(PRState::Normal);
  EXPECT_TRUE(CATransform3DIsIdentity(header->arrowImage()->transform()));
}

// A content view with its own table, as the seminar and advert views are.
class ContentList : public UIBaseView {
 public:
  using UIBaseView::UIBaseView;
  // A 320×300 plain table returned by getCurTableView; the strips are placed around it, at -300
  // and 300.
  std::shared_ptr<UITableView> table =
      std::make_shared<UITableView>(CGRectMake(0, 0, 320, 300), UITableViewStyle::Plain);
  int refreshes = 0, mores = 0;
  std::shared_ptr<UITableView> getCurTableView() override { return table; }
  void refresh() override { ++refreshes; }
  void loadMoreData() override { ++mores; }
};

TEST(ContentListTest, AContentViewRefreshesForHalfASecondAndLoadsMoreOnlyWhenIdle) {
  MainLoop::install();
  // Theme 2 is set only while initView runs; the footer spinner is still White after the theme
  // goes back to 1, so the style is set when the strip is created.
  NSGlobe::getEngine()->setThemeNum(2);
  auto view = UIBaseView::initWithFrame<ContentList>(CGRectMake(0, 0, 320, 300));
  view->addSubview(view->table);
  view->initView();
  NSGlobe::getEngine()->setThemeNum(1);
  ASSERT_NE(view->refreshHeaderView(), nullptr);
  EXPECT_EQ(view->refreshHeaderView()->frame(), CGRectMake(0, -300, 320, 300));
  EXPECT_EQ(view->downRefresh()->frame(), CGRectMake(0, 300, 320, 65));
  EXPECT_EQ(view->downRefresh()->activityView()->activityIndicatorViewStyle(),
            UIActivityIndicatorViewStyle::White);

  view->prRefreshTableHeaderDidTriggerRefresh(*view->refreshHeaderView());
  EXPECT_EQ(view->refreshes, 1);
  EXPECT_TRUE(view->_reloading());
  // A load-more during a refresh is refused, and mores stays 0.
  view->prMoreRefreshTableHeaderDidTriggerRefresh(*view->downRefresh());
  EXPECT_EQ(view->mores, 0);
  MainLoop::advance(0.5);
  EXPECT_FALSE(view->_reloading());

  view->prMoreRefreshTableHeaderDidTriggerRefresh(*view->downRefresh());
  EXPECT_EQ(view->mores, 1);
  view->prRefreshTableHeaderDidTriggerRefresh(*view->refreshHeaderView());
  EXPECT_EQ(view->refreshes, 1);
  // For this view, doneMoreLocalTableView does not end the load-more at once; _moreing clears 0.5
  // s later.
  view->doneMoreLocalTableView();
  EXPECT_TRUE(view->_moreing());
  MainLoop::advance(0.5);
  EXPECT_FALSE(view->_moreing());
  // Called when no load-more is running, doneLoadingAllTableViewData leaves _moreing false.
  view->doneLoadingAllTableViewData();
  EXPECT_FALSE(view->_moreing());
}

}  // namespace
