// The thumbnail grid of an album, reached from the photo browser's "See All" on a shown window
// with the global navigator and the local content server: rows of thumbnails and the row that
// loads the rest, the chosen photo back in the browser, turning to landscape, albums without a
// total or without photos, the grid opened without a URL, a grid with no delegate, and the
// delegate kept in a saved history.
#include <gtest/gtest.h>

#include <algorithm>

#include "PhotoTestSupport.h"
#include "QuartzCore/CALayer.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIImage.h"
#include "UIKit/UINavigationBar.h"
#include "core/UIBkImageView.h"
#include "support/ui/GoldenImage.h"
#include "ui/framework/UIYBToolBar.h"
#include "uilib/navigator/ULNavigationController.h"
#include "uilib/navigator/ULNavigator.h"
#include "uilib/network/ULURLRequestQueue.h"
#include "uilib/photos/ULThumbsViewController.h"
#include "uilib/table/ULTableItemCell.h"
#include "uilib/views/ULErrorView.h"

using phototest::Album;

namespace {

// The application's grid of an album: the navigator makes it with the browser as delegate,
// and it shows the browser's album.
class AlbumThumbs : public ULThumbsViewController {
  NS_CLASS(AlbumThumbs, ULThumbsViewController)

 public:
  // The navigator calls this through the "initWithQuery:" initializer registered below when it
  // opens kThumbsURL. The delegate comes from the query; without one the grid is returned with
  // neither delegate nor photo source.
  static std::shared_ptr<AlbumThumbs> initWithQuery(const ValueDictionary& query) {
    auto grid = std::make_shared<AlbumThumbs>();
    auto delegate = delegateInQuery(query);
    if (!delegate) return grid;
    grid->setDelegate(delegate);
    // Only a photo browser as delegate gives the grid its album; any other delegate leaves the
    // source unset.
    if (auto browser = std::dynamic_pointer_cast<ULPhotoViewController>(delegate))
      grid->setPhotoSource(browser->photoSource());
    return grid;
  }
};

// Mapped to AlbumThumbs in SetUp and, by nameGrids, from Album to this URL, so a browser over an
// Album reaches the grid through the navigator.
constexpr const char* kThumbsURL = "zept-demo://album/thumbs";

class ThumbsScreenTest : public phototest::PhotoTest {
 protected:
  // Points the shared navigator at the fixture's window and maps kThumbsURL to AlbumThumbs with a
  // curl-down transition, the one seeAll expects.
  void SetUp() override {
    PhotoTest::SetUp();
    navigator = ULNavigator::navigator();
    navigator->setWindow(window);
    ULURLMap& map = navigator->URLMap();
    map.fromToViewController(kThumbsURL, &AlbumThumbs::classObject(),
                             "initWithQuery:", int(UIViewAnimationTransition::CurlDown));
  }
  void TearDown() override {
    // Cancels the requests still queued on the main queue before the base teardown runs.
    ULURLRequestQueue::mainQueue()->cancelAllRequests();
    PhotoTest::TearDown();
  }

  // Albums name their grid by URL from here on.
  void nameGrids() {
    // Without this call a browser makes its own grid, as in the test without a URL.
    navigator->URLMap().fromClassToURL(&Album::classObject(), kThumbsURL, "ULThumbsViewController");
  }
  // The browser at the bottom of a navigation stack of the navigator's window, settled.
  std::shared_ptr<ULPhotoViewController> browse(const std::shared_ptr<Album>& a) {
    auto browser = std::make_shared<ULPhotoViewController>();
    browser->setPhotoSource(a);
    stack = std::make_shared<ULNavigationController>(browser);
    navigator->setRootViewController(stack);
    // Half a second lets the stack settle on the browser before the test acts.
    settle(0.5);
    return browser;
  }
  void settle(double seconds) {
    MainLoop::advance(seconds);
    window->layoutIfNeeded();
  }
  // Lists the transitions of animations running now; it is called straight after a tap, before
  // settle, so the curl is still running.
  std::vector<UIViewAnimationTransition> transitions() {
    std::vector<UIViewAnimationTransition> found;
    for (const auto& animation : UIView::runningAnimations())
      if (animation.transition != UIViewAnimationTransition::None)
        found.push_back(animation.transition);
    return found;
  }
  // Taps "See All" and lets the curl end; the grid on top.
  std::shared_ptr<ULThumbsViewController> seeAll() {
    EXPECT_TRUE(ScreenDriver::tapLabel(ULLibraryLocalizedString("See All")));
    // Exactly one transition, the curl-down mapped in SetUp.
    EXPECT_EQ(transitions(), std::vector{UIViewAnimationTransition::CurlDown});
    settle(1);
    // Null when the top controller is not a thumbs grid.
    return std::dynamic_pointer_cast<ULThumbsViewController>(stack->topViewController());
  }
  static std::shared_ptr<ULThumbsTableViewCell> row(const std::shared_ptr<UITableView>& table,
                                                    long r) {
    // Null for a missing row or for one that is not a thumbs cell, such as the more row.
    return std::dynamic_pointer_cast<ULThumbsTableViewCell>(
        table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(r, 0)));
  }
  static long shownThumbs(const ULThumbsTableViewCell& cell) {
    // Hidden thumb views fill the columns a short last row leaves unused; only visible ones count,
    // so 9 photos in 4 columns give 4, 4 and 1.
    return long(std::count_if(cell.thumbViews().begin(), cell.thumbViews().end(),
                              [](auto& v) { return !v->isHidden(); }));
  }
  // Until every shown thumbnail has its picture, so that a picture of the screen is the same
  // every time.
  bool waitForThumbnails(const std::shared_ptr<UITableView>& table) {
    // Each round first lets 0.05 s pass, then fails while any visible thumb view of a thumbs cell
    // has no picture; hidden views are skipped.
    return MainLoop::runUntil([&] {
      MainLoop::advance(0.05);
      for (auto& cell : table->visibleCells())
        if (auto thumbs = std::dynamic_pointer_cast<ULThumbsTableViewCell>(cell))
          for (auto& view : thumbs->thumbViews())
            if (!view->isHidden() && !view->imageForCurrentState()) return false;
      return true;
    });
  }
  static std::string showing(const std::string& shown, const std::string& total = {}) {
    // An empty total picks the form without "of", used when the album has no known total.
    return total.empty() ? stringWithFormat(ULLibraryLocalizedString("Showing %@ Photos"), shown)
                         : stringWithFormat(ULLibraryLocalizedString("Showing %@ of %@ Photos"),
                                            shown, total);
  }

  std::shared_ptr<ULBaseNavigator> navigator;
  std::shared_ptr<ULNavigationController> stack;
};

}  // namespace

NS_CLASS_IMPLEMENTATION(Album) {}
NS_CLASS_IMPLEMENTATION(AlbumThumbs) {
  // Registers the initializer under the name the URL map uses in SetUp.
  c.initializer("initWithQuery:", &AlbumThumbs::initWithQuery);
}

TEST_F(ThumbsScreenTest, TheBrowsersBarsAreBlackTranslucentAndAScreenAboveLeadsBackToPhoto) {
  auto browser = browse(album());
  // Style 2 on both the navigation bar and the browser's toolbar.
  EXPECT_EQ(stack->navigationBar()->barStyle(), 2);
  EXPECT_EQ(browser->toolbar()->barStyle(), 2);
  // Like every tool bar of the app, it draws the theme's tool-bar picture under its items.
  auto bar = std::dynamic_pointer_cast<UIYBToolBar>(browser->toolbar());
  ASSERT_NE(bar, nullptr);
  // The theme layer is checked only after a frame has been composited.
  window->compositeFrame();
  ASSERT_TRUE(bar->themeLayer());
  EXPECT_EQ(bar->themeLayer()->contents(),
            UIImage::imageNamed(UIBkImageView::tabBarThemeImage())->CGImage());
  auto above = std::make_shared<UIViewController>();
  stack->pushViewController(above, false);
  settle(0.5);
  // The pushed screen's back button reads "Photo"; tapping it pops back to the browser.
  ASSERT_TRUE(ScreenDriver::tapLabel(ULLibraryLocalizedString("Photo")));
  settle(1);
  EXPECT_EQ(stack->topViewController(), browser);
}

TEST_F(ThumbsScreenTest, SeeAllCurlsDownToTheGridWhoseMoreRowLoadsTheRestAndAThumbnailCurlsBack) {
  nameGrids();
  auto a = album();
  auto browser = browse(a);
  // Waits for the first photo's large picture before the dump and the golden picture.
  MainLoop::runUntil([&] { return browser->centerPhotoView()->isLoaded(); });
  settle(0.1);
  EXPECT_EQ(browser->title(), counted(1, 20));
  EXPECT_FALSE(browser->previousButton()->isEnabled());
  EXPECT_EQ(asked("/pic/large/p0.jpg"), 1u) << "asked at once";
  std::string dump = window->dump();
  EXPECT_NE(dump.find("ULImageView frame=(0 120; 320 240) url=\"" + content.baseURL() +
                      "/pic/large/p0.jpg\" loaded"),
            std::string::npos)
      << dump;
  // Compared with a stored reference picture of the screen.
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "browser_first_photo"));

  auto grid = seeAll();
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->delegate(), browser);
  EXPECT_EQ(grid->title(), "Trip");
  auto table = grid->tableView();
  // 9 loaded photos at 4 per row need 3 rows (4, 4, 1), plus the row that loads more: 4.
  ASSERT_EQ(table->numberOfRowsInSection(0), 4);
  ASSERT_TRUE(row(table, 0));
  // 20 + 44 is where the bar ends; the 4 is the grid's top gap.
  EXPECT_EQ(row(table, 0)->convertPointToView(CGPointZero, nullptr).y, 20 + 44 + 4)
      << "the first row just below the bar";
  long counts[] = {4, 4, 1};
  for (long r = 0; r < 3; ++r) {
    auto cell = row(table, r);
    ASSERT_TRUE(cell) << r;
    EXPECT_EQ(shownThumbs(*cell), counts[r]) << r;
    // Columns start at 4 and step by 79 (75 wide plus a 4-point gap), so x is 4, 83, 162 and 241.
    for (size_t k = 0; k < cell->thumbViews().size(); ++k)
      EXPECT_EQ(cell->thumbViews()[k]->frame(), (CGRect{{4 + 79 * CGFloat(k), 0}, {75, 75}}));
  }
  auto more = std::dynamic_pointer_cast<ULTableMoreButtonCell>(
      table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(3, 0)));
  ASSERT_TRUE(more);
  EXPECT_EQ(more->textLabel()->text(), ULLibraryLocalizedString("Load More Photos..."));
  // 9 shown of a total of 20.
  EXPECT_EQ(more->subtitleLabel()->text(), showing("9", "20"));
  ASSERT_TRUE(waitForThumbnails(table));
  EXPECT_EQ(asked("/pic/thumbnail/p8.jpg"), 1u);
  dump = window->dump();
  // Row 0 has a visible thumb at x 241 and row 2 a hidden one there, which tells the two dump
  // lines apart.
  EXPECT_NE(dump.find("ULThumbView frame=(241 0; 75 75)\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("ULThumbView frame=(241 0; 75 75) hidden"), std::string::npos) << dump;
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "thumbs_nine_of_twenty"));

  // Album::load sets loaded to total 0.1 s later; settling 0.2 s covers it.
  ASSERT_TRUE(ScreenDriver::tap(more));
  settle(0.2);
  // 20 photos in 4 columns fill 5 rows exactly, and with loaded equal to total there is no more
  // row.
  EXPECT_EQ(table->numberOfRowsInSection(0), 5) << "no more row";
  for (long r = 0; r < 5; ++r) {
    auto cell = row(table, r);
    ASSERT_TRUE(cell) << r;
    EXPECT_EQ(shownThumbs(*cell), 4) << r;
  }

  // Row 1, column 2 is photo 1 × 4 + 2 = 6, shown as "7 of 20".
  ASSERT_TRUE(ScreenDriver::tap(row(table, 1)->thumbViews()[2]));
  EXPECT_EQ(transitions(), std::vector{UIViewAnimationTransition::CurlUp});
  settle(1);
  // The grid was popped, not a second browser pushed.
  EXPECT_EQ(stack->viewControllers().size(), 1u) << "the browser took the grid away";
  EXPECT_EQ(stack->topViewController(), browser);
  EXPECT_EQ(browser->centerPhotoIndex(), 6);
  EXPECT_EQ(browser->title(), counted(7, 20));
  // Photo 6's large picture comes after the browser's pause, not at once.
  MainLoop::runUntil([&] { return asked("/pic/large/p6.jpg") > 0; }, 5);
  EXPECT_EQ(asked("/pic/large/p6.jpg"), 1u);

  // The same grid comes back on the next "See All".
  EXPECT_EQ(seeAll(), grid);
}

TEST_F(ThumbsScreenTest, LandscapeHoldsSixColumns) {
  nameGrids();
  auto a = album();
  browse(a);
  auto grid = seeAll();
  ASSERT_TRUE(grid);
  UIApplication::sharedApplication()->setStatusBarOrientation(
      UIInterfaceOrientation::LandscapeLeft);
  // The platform turns no windows and resizes no subviews: the grid's table takes the width a
  // turned screen gives it.
  auto table = grid->tableView();
  table->setFrame({{0, 0}, {480, 320}});
  // Told of the turn, the grid works out its columns again for the 480-point width: 6.
  grid->didRotateFromInterfaceOrientation(UIInterfaceOrientation::Portrait);
  settle(0.1);
  // Puts the status bar back to portrait once the grid has laid out.
  UIApplication::sharedApplication()->setStatusBarOrientation(UIInterfaceOrientation::Portrait);
  // 9 photos in 6 columns: rows of 6 and 3, then the more row.
  ASSERT_EQ(table->numberOfRowsInSection(0), 3) << "6 and 3 photos, then the more row";
  auto first = row(table, 0), second = row(table, 1);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->columnCount(), 6);
  EXPECT_EQ(shownThumbs(*first), 6);
  EXPECT_EQ(shownThumbs(*second), 3);
  // The second row begins at photo 6.
  EXPECT_EQ(second->photo(), a->photoAtIndex(6));
}

TEST_F(ThumbsScreenTest, AnAlbumWithoutATotalAlwaysOffersMoreAndCountsWithGrouping) {
  auto a = album();
  a->totalKnown = false;
  a->total = 2000;
  a->loaded = 1234;
  // The data source is used without a grid; the table only supplies a 320-point width, so 4
  // columns.
  ULThumbsDataSource source(a, {});
  auto table = std::make_shared<UITableView>(CGRect{{0, 0}, {320, 480}});
  // With no known total there is always more to load.
  EXPECT_TRUE(source.hasMoreToLoad());
  // 1234 photos in 4 columns: 308 full rows hold 1232, and row 308 holds photos 1232 and 1233, so
  // 309 rows plus the more row.
  ASSERT_EQ(source.tableViewNumberOfRowsInSection(table, 0), 309 + 1);
  auto more = source.tableViewObjectForRowAtIndexPath(table, NSIndexPath::indexPathForRow(309, 0))
                  .object<ULTableMoreButton>();
  ASSERT_TRUE(more);
  // No total, so the form without "of", with the count grouped as 1,234.
  EXPECT_EQ(more->subtitle(), showing("1,234"));
  auto last = source.tableViewObjectForRowAtIndexPath(table, NSIndexPath::indexPathForRow(308, 0));
  EXPECT_EQ(last.object<ULPhoto>(), a->photoAtIndex(1232));
  // Past the more row there is no object.
  EXPECT_TRUE(
      source.tableViewObjectForRowAtIndexPath(table, NSIndexPath::indexPathForRow(310, 0)).isNil());
}

TEST_F(ThumbsScreenTest, TheColumnCountFollowsTheWidthAndIsAtLeastOne) {
  ULThumbsDataSource source;
  // Every case agrees with one column per 79 points of the width less 4, rounded down and at least
  // 1: 480 gives 6, 768 gives 9, 87 gives 1, and 8 and 0 give 0, raised to 1.
  struct Case {
    CGFloat width;
    long columns;
  } cases[] = {{320, 4}, {480, 6}, {768, 9}, {87, 1}, {8, 1}, {0, 1}};
  for (const Case& c : cases) {
    UIView view(CGRect{{0, 0}, {c.width, 100}});
    EXPECT_EQ(source.columnCountForView(view), c.columns) << c.width;
  }
}

// Without nameGrids the browser builds its own grid, which still curls down as seeAll checks.
TEST_F(ThumbsScreenTest, WithoutAURLTheBrowsersOwnGridCurlsDownAndDoneClosesIt) {
  auto a = album();
  auto browser = browse(a);
  auto grid = seeAll();
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->photoSource(), a);
  EXPECT_EQ(grid->delegate(), browser);
  auto left = grid->navigationItem()->leftBarButtonItem();
  // The left item is a custom view in place of a back button.
  ASSERT_TRUE(left) << "no back button";
  EXPECT_TRUE(left->customView());
  auto done = grid->navigationItem()->rightBarButtonItem();
  ASSERT_TRUE(done);
  EXPECT_EQ(done->title(), ULLibraryLocalizedString("Done"));
  ASSERT_TRUE(ScreenDriver::tapLabel(ULLibraryLocalizedString("Done")));
  settle(1);
  EXPECT_EQ(stack->topViewController(), browser);
  // Closing with Done leaves the centre photo where it was.
  EXPECT_EQ(browser->centerPhotoIndex(), 0);
}

TEST_F(ThumbsScreenTest, AnEmptyAlbumSaysSoInTheGrid) {
  auto a = album();
  a->total = a->loaded = 0;
  auto grid = std::make_shared<ULThumbsViewController>();
  grid->setPhotoSource(a);
  show(grid);
  // No photos means no rows, not even a more row.
  EXPECT_EQ(grid->tableView()->numberOfRowsInSection(0), 0);
  auto empty = std::dynamic_pointer_cast<ULErrorView>(grid->emptyView());
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->title(), ULLibraryLocalizedString("No Photos"));
  EXPECT_EQ(empty->subtitle(), ULLibraryLocalizedString("This photo set contains no photos."));
}

TEST_F(ThumbsScreenTest, AGridWithoutADelegateOpensTheTouchedPhotoInABrowserOfItsOwn) {
  auto a = album();
  auto grid = std::make_shared<ULThumbsViewController>();
  grid->setPhotoSource(a);
  show(grid);
  auto table = grid->tableView();
  ASSERT_TRUE(row(table, 1));
  // Row 1, column 0 is photo 4, shown as "5 of 20".
  ASSERT_TRUE(ScreenDriver::tap(row(table, 1)->thumbViews()[0]));
  settle(1);
  auto browser = std::dynamic_pointer_cast<ULPhotoViewController>(top());
  ASSERT_TRUE(browser);
  EXPECT_EQ(browser->centerPhoto(), a->photoAtIndex(4));
  EXPECT_EQ(browser->title(), counted(5, 20));
  // A browser opened from the grid offers no way back to a grid.
  EXPECT_FALSE(browser->navigationItem()->rightBarButtonItem()) << "no \"See All\" over the grid";
}

TEST_F(ThumbsScreenTest, TheGridKeepsItsDelegateByItsPlaceInTheNavigator) {
  nameGrids();
  auto a = album();
  auto browser = browse(a);
  auto grid = seeAll();
  ASSERT_TRUE(grid);
  auto state = std::make_shared<NSMutableDictionary>();
  // persistView saves the delegate by its path in the navigator, not as the object.
  ASSERT_TRUE(grid->persistView(state));
  EXPECT_EQ(state->objectForKey("delegate"), Value(navigator->pathForObject(browser)));
  auto restored = std::make_shared<ULThumbsViewController>();
  // A fresh plain ULThumbsViewController gets the browser back by looking that path up in the
  // navigator.
  restored->restoreView(state);
  EXPECT_EQ(restored->delegate(), browser);
}
