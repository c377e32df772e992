// Library table screens on a shown window with the global navigator and the local content
// server: a statuses list opened by URL that shows loading, rows, errors and empty pages, opens
// a row's item screen, refreshes when pulled down and loads the next page near the end.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/NSDate.h"
#include "Foundation/NSNotificationCenter.h"
#include "TableSupport.h"
#include "TableTestSupport.h"
#include "UIKit/UIEventDriver.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"
#include "server/ContentServer.h"
#include "support/ui/GoldenImage.h"
#include "support/ui/ScreenDriver.h"
#include "uilib/core/ULGlobal.h"
#include "uilib/navigator/ULNavigationController.h"
#include "uilib/navigator/ULNavigator.h"
#include "uilib/network/ULURLRequestQueue.h"
#include "uilib/table/ULTableItemCell.h"
#include "uilib/views/ULActivityLabel.h"
#include "uilib/views/ULErrorView.h"

// StatusesScreen registers no initializer. StatusItemScreen registers initWithId:query:, the
// selector named by the "(initWithId:)" part of its URL pattern in SetUp.
NS_CLASS_IMPLEMENTATION(StatusesScreen) {}
NS_CLASS_IMPLEMENTATION(StatusItemScreen) {
  c.initializer("initWithId:query:", &StatusItemScreen::initWithId);
}

namespace {

using zept::server::EndpointScript;

// The model requests this path. The fixture's scripts are keyed on it, and pageRequests filters
// the server's requests by it.
constexpr const char* kChannelPath = "/channels/channel.aspx";

class TableScreensTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    // Both values are statics and outlive a test. AnEmptyLoadingTitleShowsNoLoadingView sets
    // silentLoading to true, so every test resets them.
    StatusesScreen::silentLoading = false;
    StatusesScreen::channel() = 101;
    // The server has to be started before its baseURL is stored. createModel reads serverBase()
    // whenever a StatusesScreen makes its model.
    server.start();
    StatusesScreen::serverBase() = server.baseURL();
    window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    window->makeKeyAndVisible();
    navigator = ULNavigator::navigator();
    ULURLMap& map = navigator->URLMap();
    map.fromToViewController("zept-demo://statuses", &StatusesScreen::classObject());
    // For an item URL, the path segment after "item/" goes to initWithId:. A row of status id 42
    // thus opens a StatusItemScreen with itemId 42, as checked after the tap on row 3.
    map.fromToViewController("zept-demo://item/(initWithId:)", &StatusItemScreen::classObject());
  }
  void TearDown() override {
    // Pending requests are cancelled before the server stops, so that none left by a test is still
    // queued when the next test starts.
    ULURLRequestQueue::mainQueue()->cancelAllRequests();
    server.stop();
    TableTest::TearDown();
  }

  // Opens the list and lets its push end; the first page is on its way.
  std::shared_ptr<StatusesScreen> openStatuses() {
    auto screen =
        std::dynamic_pointer_cast<StatusesScreen>(ULOpenURLString("zept-demo://statuses"));
    // This is EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions
    // returning void. Callers check the result themselves.
    EXPECT_NE(screen, nullptr);
    return screen;
  }
  bool settle(const std::shared_ptr<StatusesScreen>& screen) {
    // The loop polls in 0.05 s steps. A null model counts as not settled, because the data source
    // may not exist yet.
    bool done = MainLoop::runUntil([&] {
      MainLoop::advance(0.05);
      auto model = screen->statuses();
      return model && !model->isLoading();
    });
    // The extra half second lets whatever follows a load, such as the refresh header's inset
    // animation, finish before the layout is read.
    MainLoop::advance(0.5);
    window->layoutIfNeeded();
    // This is false when runUntil stopped waiting before loading ended.
    return done;
  }
  // Waits for the avatars on screen, so that a picture of the screen is the same every time.
  void waitForAvatars(const std::shared_ptr<UITableView>& table) {
    MainLoop::runUntil([&] {
      MainLoop::advance(0.05);
      for (auto& cell : table->visibleCells()) {
        auto subtitle = std::dynamic_pointer_cast<ULTableSubtitleItemCell>(cell);
        // Only subtitle cells hold avatars. A subtitle cell whose second image view is not yet
        // loaded keeps the loop waiting.
        if (subtitle && !subtitle->imageView2()->isLoaded()) return false;
      }
      return true;
    });
    window->layoutIfNeeded();
  }
  size_t pageRequests(int page) {
    size_t n = 0;
    for (auto& r : server.requests(kChannelPath))
      if (r.paramOr("page") == std::to_string(page)) ++n;
    return n;
  }

  // The finger comes down on the table and pulls until the content stands at `y` or above.
  void pullTo(const std::shared_ptr<UITableView>& table, CGFloat y) {
    // The touch starts inside the table, which fills the window under the navigation bar.
    finger = CGPointMake(160, 150);
    UIEventDriver::touchDown(finger);
    MainLoop::advance(ScreenDriver::kFrame);
    // The finger moves 0.5 pt a frame until the offset is at or above y, where negative means
    // pulled down. The 470 cap ends the loop if the table stops following.
    while (table->contentOffset().y > y && finger.y < 470) {
      finger.y += 0.5;
      UIEventDriver::touchMove(finger);
      MainLoop::advance(ScreenDriver::kFrame);
    }
  }
  void lift() {
    UIEventDriver::touchUp(finger);
    // The pump delivers the release before the test reads any state.
    MainLoop::pump();
  }

  zept::server::ContentServer server;
  std::shared_ptr<UIWindow> window;
  std::shared_ptr<ULBaseNavigator> navigator;
  // The finger is kept, so lift() and the later moves in the threshold test continue from where
  // the pull ended.
  CGPoint finger{};
};

bool arrowFlipped(const ULTableHeaderDragRefreshView& header) {
  // Turned a full circle: the arrow points its own way (up).
  return header.arrowImage()->layer()->transform().m11 > 0;
}

// A text of the library, in the library bundle's language.
std::string L(const char* key) {
  return ULLibraryLocalizedString(key);
}

// "Last updated: " with the date in the short date and time styles.
std::string lastUpdated(const NSDateValue& date) {
  NSDateFormatter formatter;
  formatter.setDateStyle(NSDateFormatterStyle::Short);
  formatter.setTimeStyle(NSDateFormatterStyle::Short);
  std::string text = L("Last updated: %@");
  // The localized text must contain "%@". Those two characters are replaced by the formatted date.
  return text.replace(text.find("%@"), 2, formatter.stringFromDate(date));
}

TEST_F(TableScreensTest, AStatusesListLoadsRefreshesWhenPulledAndGrowsToItsLastPage) {
  auto screen = openStatuses();
  ASSERT_NE(screen, nullptr);
  auto table = screen->tableView();

  // While the first page loads, "Loading..." covers the table.
  auto loading = std::dynamic_pointer_cast<ULActivityLabel>(screen->loadingView());
  ASSERT_NE(loading, nullptr);
  EXPECT_EQ(loading->text(), L("Loading..."));
  ASSERT_NE(screen->tableOverlayView(), nullptr);
  // The overlay takes the table's frame, and the loading label fills the overlay.
  EXPECT_TRUE(CGRectEqualToRect(screen->tableOverlayView()->frame(), table->frame()));
  EXPECT_TRUE(CGRectEqualToRect(loading->frame(), screen->tableOverlayView()->bounds()));

  ASSERT_TRUE(settle(screen));
  EXPECT_EQ(screen->loadingView(), nullptr);
  EXPECT_EQ(screen->tableOverlayView(), nullptr);
  // This is one page: 20 rows of 53 points each.
  ASSERT_EQ(table->numberOfRowsInSection(0), 20);
  EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)).size.height, 53);
  EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(19, 0)).size.height, 53);
  auto delegate = screen->networkDelegate();
  ASSERT_NE(delegate, nullptr);
  auto footer = delegate->footerView();
  ASSERT_EQ(table->tableFooterView(), footer);
  EXPECT_EQ(footer->frame().size.height, 40);
  EXPECT_FALSE(footer->loading());
  // Rows plus the footer make 20 × 53 + 40 = 1100. The drag-refresh header adds nothing to the
  // content height.
  EXPECT_EQ(table->contentSize().height, 20 * 53 + 40);
  EXPECT_EQ(pageRequests(1), 1u);
  auto header = delegate->headerView();
  EXPECT_EQ(header->statusLabel()->text(), L("Pull down to update..."));
  EXPECT_EQ(header->lastUpdatedLabel()->text(), lastUpdated(*screen->statuses()->loadedTime()));

  waitForAvatars(table);
  std::string dump = window->dump();
  EXPECT_NE(dump.find("ULTableSubtitleItemCell frame=(0 0; 320 53)"), std::string::npos) << dump;
  EXPECT_NE(dump.find("ULTableSubtitleItemCell frame=(0 53; 320 53)"), std::string::npos) << dump;
  // The picture is compared only after waitForAvatars, so the images do not change between runs.
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "statuses_first_page"));

  // A tap on row 3 pushes its item screen.
  auto third = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(3, 0));
  ASSERT_NE(third, nullptr);
  // The row's URL is built from this same id, so the pushed screen should carry it.
  long long thirdId = screen->statuses()->statuses[3]["id"].longLongValue();
  ASSERT_TRUE(ScreenDriver::tap(third));
  MainLoop::advance(1);
  auto item = std::dynamic_pointer_cast<StatusItemScreen>(navigator->topViewController());
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->itemId, thirdId);
  auto stack = std::dynamic_pointer_cast<UINavigationController>(navigator->rootViewController());
  ASSERT_NE(stack, nullptr);
  // The pop is not animated, and half a second later the list is checked. The row tapped before
  // must no longer be selected.
  stack->popViewControllerAnimated(false);
  MainLoop::advance(0.5);
  window->layoutIfNeeded();
  EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);

  // A pull to -70 asks to be released, the arrow turned up.
  int reloads = 0;
  auto token = NSNotificationCenter::defaultCenter()->addObserverForName(
      "DragRefreshTableReload", Value(), [&](const NSNotificationPtr& n) {
        // The reload notification is posted with no object.
        EXPECT_TRUE(n->object().isNil());
        ++reloads;
      });
  // The 200 ms delay keeps the refresh in flight while the checks right after lift() run.
  server.script(kChannelPath, EndpointScript::delayed(std::chrono::milliseconds(200)));
  // At -70 the pull is past the threshold; the threshold test shows that -65 already counts.
  pullTo(table, -70);
  EXPECT_LE(table->contentOffset().y, -70);
  EXPECT_EQ(header->statusLabel()->text(), L("Release to update..."));
  // The arrow flips over the following 0.3 s, yet nothing reloads before the finger lifts.
  MainLoop::advance(0.3);
  EXPECT_TRUE(arrowFlipped(*header));
  EXPECT_EQ(reloads, 0);

  // Released: the notification, page 1 again from the network, the header updating.
  lift();
  EXPECT_EQ(reloads, 1);
  // The refresh load records cache policy 4.
  EXPECT_EQ(screen->statuses()->policies.back(), 4);
  EXPECT_TRUE(screen->statuses()->isLoading());
  EXPECT_EQ(header->statusLabel()->text(), L("Updating..."));
  EXPECT_TRUE(header->activityView()->isAnimating());
  // The 60 pt top inset keeps the header in view while it updates.
  EXPECT_EQ(table->contentInset().top, 60);
  EXPECT_EQ(screen->loadingView(), nullptr);  // the rows stay while they reload
  EXPECT_EQ(table->numberOfRowsInSection(0), 20);

  // The loop polls in 0.01 s steps until the delayed reply arrives.
  ASSERT_TRUE(MainLoop::runUntil([&] {
    MainLoop::advance(0.01);
    return !screen->statuses()->isLoading();
  }));
  EXPECT_EQ(pageRequests(1), 2u);
  EXPECT_EQ(header->statusLabel()->text(), L("Pull down to update..."));
  EXPECT_FALSE(header->activityView()->isAnimating());
  MainLoop::advance(0.3);
  // The inset is back to 0 only after its 0.3 s animation.
  EXPECT_EQ(table->contentInset().top, 0);
  EXPECT_EQ(header->lastUpdatedLabel()->text(), lastUpdated(*screen->statuses()->loadedTime()));
  EXPECT_EQ(table->numberOfRowsInSection(0), 20);
  // Without this, later pages would also be delayed.
  server.clearScripts();
  MainLoop::advance(1);

  // Past half the content the second page is asked for and the footer spins.
  CGFloat maxY = table->contentSize().height - table->bounds().size.height;
  table->setContentOffset(CGPointMake(0, maxY * 0.4));
  EXPECT_FALSE(screen->statuses()->isLoading());
  table->setContentOffset(CGPointMake(0, maxY * 0.6));
  EXPECT_TRUE(screen->statuses()->isLoading());
  EXPECT_TRUE(footer->loading());
  ASSERT_TRUE(settle(screen));
  EXPECT_EQ(pageRequests(2), 1u);
  EXPECT_FALSE(footer->loading());
  // Two pages of 20 rows make 40.
  EXPECT_EQ(table->numberOfRowsInSection(0), 40);

  // The range is recomputed because the content grew with page 2.
  maxY = table->contentSize().height - table->bounds().size.height;
  table->setContentOffset(CGPointMake(0, maxY * 0.9));
  ASSERT_TRUE(settle(screen));
  EXPECT_EQ(table->numberOfRowsInSection(0), 45);
  // The third page brings 5 rows, making 45. Its null next_cursor marks the model as having no
  // more pages.
  EXPECT_TRUE(screen->statuses()->hasNoMore());

  // The last page: scrolled to the end nothing more is asked, and the footer shows its dot.
  maxY = table->contentSize().height - table->bounds().size.height;
  // Past the last page shouldLoadAtScrollRatio returns false, so even the very end asks for
  // nothing.
  table->setContentOffset(CGPointMake(0, maxY));
  MainLoop::advance(1);
  EXPECT_FALSE(screen->statuses()->isLoading());
  EXPECT_FALSE(footer->loading());
  // The four requests are page 1, its refresh, page 2 and page 3.
  EXPECT_EQ(server.requests(kChannelPath).size(), 4u);
  window->layoutIfNeeded();
  waitForAvatars(table);
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "statuses_last_page"));
  // The observer captures the local count by reference, so it is removed before the count goes out
  // of scope.
  NSNotificationCenter::defaultCenter()->removeObserver(token);
}

// ---- the states

TEST_F(TableScreensTest, AFailedFirstLoadShowsTheErrorViewOverNoRows) {
  // Every request to the channel path fails with status 500, the first load included.
  server.script(kChannelPath, EndpointScript::failWith(500));
  auto screen = openStatuses();
  ASSERT_TRUE(settle(screen));
  auto error = std::dynamic_pointer_cast<ULErrorView>(screen->errorView());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->title(), L("Connection Error"));
  EXPECT_EQ(error->subtitle(), L("Sorry, there was an error."));
  EXPECT_EQ(screen->loadingView(), nullptr);
  EXPECT_EQ(screen->emptyView(), nullptr);
  // After the failed first load the table has no data source and so no rows. The error view sits
  // inside the overlay.
  EXPECT_EQ(screen->tableView()->dataSource().lock(), nullptr);
  EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 0);
  EXPECT_EQ(error->superview(), screen->tableOverlayView());
}

TEST_F(TableScreensTest, AFailedRefreshKeepsTheRowsAndShowsNoErrorView) {
  auto screen = openStatuses();
  ASSERT_TRUE(settle(screen));
  auto table = screen->tableView();
  // Only the refresh fails; the first page has already loaded.
  server.script(kChannelPath, EndpointScript::failWith(500));
  pullTo(table, -70);
  lift();
  ASSERT_TRUE(settle(screen));
  EXPECT_EQ(pageRequests(1), 2u);
  // The error is kept on the screen, but rows are on show, so no error view or overlay covers
  // them.
  EXPECT_NE(screen->modelError(), nullptr);
  EXPECT_EQ(screen->errorView(), nullptr);
  EXPECT_EQ(screen->tableOverlayView(), nullptr);
  EXPECT_EQ(table->numberOfRowsInSection(0), 20);
  auto header = screen->networkDelegate()->headerView();
  EXPECT_EQ(header->statusLabel()->text(), L("Pull down to update..."));
  // The header resets as it does after a successful refresh.
  EXPECT_EQ(table->contentInset().top, 0);
}

TEST_F(TableScreensTest, AnEmptyPageShowsTheDataSourcesEmptyTexts) {
  // An empty list with a null next_cursor gives zero rows and no more pages.
  server.script(kChannelPath, EndpointScript::replyWith(R"({"statuses":[],"next_cursor":null})"));
  auto screen = openStatuses();
  ASSERT_TRUE(settle(screen));
  auto empty = std::dynamic_pointer_cast<ULErrorView>(screen->emptyView());
  ASSERT_NE(empty, nullptr);
  // These are ChannelStatusesDataSource's texts, shown because its empty flag is true by default.
  EXPECT_EQ(empty->title(), "Nothing here");
  EXPECT_EQ(empty->subtitle(), "No statuses yet.");
  EXPECT_EQ(screen->errorView(), nullptr);
  EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 0);
}

TEST_F(TableScreensTest, AnEmptyLoadingTitleShowsNoLoadingView) {
  // This must be set before opening, because createModel copies it into the data source when the
  // model is made.
  StatusesScreen::silentLoading = true;
  auto screen = openStatuses();
  ASSERT_TRUE(screen->statuses()->isLoading());
  // An empty loading title means no loading view and no overlay, even while the first page loads.
  EXPECT_EQ(screen->loadingView(), nullptr);
  EXPECT_EQ(screen->tableOverlayView(), nullptr);
  ASSERT_TRUE(settle(screen));
  EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 20);
}

// ---- drag to refresh

TEST_F(TableScreensTest, AReleaseAtExactlyTheThresholdRefreshesButReachingItChangesNothing) {
  auto screen = openStatuses();
  ASSERT_TRUE(settle(screen));
  auto table = screen->tableView();
  auto header = screen->networkDelegate()->headerView();
  // At -66 the pull is just past -65.
  pullTo(table, -66);
  EXPECT_EQ(header->statusLabel()->text(), L("Release to update..."));
  // Back to exactly -65: still asking to be released.
  while (table->contentOffset().y < -65) {
    finger.y -= 0.5;
    UIEventDriver::touchMove(finger);
    MainLoop::advance(ScreenDriver::kFrame);
  }
  ASSERT_EQ(table->contentOffset().y, -65);
  EXPECT_EQ(header->statusLabel()->text(), L("Release to update..."));
  lift();
  // A release at exactly -65 still refreshes.
  EXPECT_TRUE(screen->statuses()->isLoading());
  EXPECT_EQ(screen->statuses()->policies.back(), 4);
  ASSERT_TRUE(settle(screen));

  // From above: reaching -65 leaves "pull down" as it was.
  pullTo(table, -65);
  ASSERT_EQ(table->contentOffset().y, -65);
  EXPECT_EQ(header->statusLabel()->text(), L("Pull down to update..."));
  // Just short of it a release refreshes nothing.
  finger.y -= 0.5;
  UIEventDriver::touchMove(finger);
  MainLoop::advance(ScreenDriver::kFrame);
  lift();
  EXPECT_FALSE(screen->statuses()->isLoading());
  // The two recorded loads are the first one and the one refresh above.
  EXPECT_EQ(screen->statuses()->policies.size(), 2u);
}

TEST_F(TableScreensTest, APullWhileLoadingStartsNothing) {
  auto screen = openStatuses();
  ASSERT_TRUE(settle(screen));
  auto table = screen->tableView();
  auto header = screen->networkDelegate()->headerView();
  int reloads = 0;
  auto token = NSNotificationCenter::defaultCenter()->addObserverForName(
      "DragRefreshTableReload", Value(), [&](const NSNotificationPtr&) { ++reloads; });
  // The page comes in part at once, the rest when the test lets it.
  server.script(kChannelPath, EndpointScript::paced(2).forRequests(1));
  // This snapshot lets the wait below see the refresh's request arrive.
  const size_t asked = server.requests(kChannelPath).size();
  pullTo(table, -70);
  lift();
  ASSERT_TRUE(screen->statuses()->isLoading());
  {
    MainLoop::ClockRunsOn pageOnItsWay;
    MainLoop::advance(0.5);
    // The request queue sends it as the loop runs on.
    ASSERT_TRUE(MainLoop::runUntil([&] { return server.requests(kChannelPath).size() > asked; }));
    // A deeper pull during that load keeps the header on "Updating...".
    pullTo(table, -90);
    EXPECT_EQ(header->statusLabel()->text(), L("Updating..."));
    lift();
  }
  // The second release posted nothing, so only the first refresh counts.
  EXPECT_EQ(reloads, 1);
  // This lets the held part of the reply finish, so the page can settle.
  server.releaseSilent();
  ASSERT_TRUE(settle(screen));
  EXPECT_EQ(pageRequests(1), 2u);
  // The second pull added no load to the first one and the refresh.
  EXPECT_EQ(screen->statuses()->policies.size(), 2u);
  NSNotificationCenter::defaultCenter()->removeObserver(token);
}

}  // namespace
