// Pull to refresh in the running app against the local content server: the strip above the
// list says it is loading, with its spinner, for as long as the request is out, and closes when
// the reply (or the request's timeout) ends it; the strip that tells how many items came in
// is seen sliding away under the status strip, which shows nothing of it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "AppTestSupport.h"
#include "Foundation/NSBundle.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIStatusBar.h"
#include "UIKit/UITableView.h"
#include "screens/reading/ChannelViewController.h"
#include "support/ShownFeedback.h"
#include "support/ui/ImagePixels.h"
#include "support/ui/ScreenDriver.h"
#include "ui/framework/PHProgressHUD.h"
#include "ui/framework/PRRefreshTableHeaderView.h"

using namespace apptest;
using zept::server::EndpointScript;

namespace {

class ChannelRefreshEndToEndTest : public AppTest {
 protected:
  // Opens the channel by its home tile and waits for its first page, help picture tapped away.
  std::shared_ptr<ChannelViewController> openByItsTile(const std::string& name) {
    storeClientKey();
    launch();
    EXPECT_TRUE(waitFor([&] { return startedUp(); }));
    advance(3);
    EXPECT_TRUE(tapTile(name));
    auto screen = std::dynamic_pointer_cast<ChannelViewController>(
        app->navigationController()->topViewController());
    EXPECT_TRUE(screen);
    if (!screen) return nullptr;
    EXPECT_TRUE(advanceUntil([&] { return screen->statusCount() > 0; }, 0.2));
    advance(1);
    if (auto help = app->window()->viewWithTag(298)) {
      EXPECT_TRUE(ScreenDriver::tap(help));
      advance(0.5);
    }
    return screen;
  }

  // The list pulled down past the strip's threshold (the content follows the finger at half
  // speed) and let go.
  static void pullDown(CGFloat distance = 250) {
    ASSERT_TRUE(ScreenDriver::drag(CGPointMake(160, 150), CGPointMake(160, 150 + distance), 0.5));
  }

  // Lets virtual time pass frame by frame until the strip is idle again.
  static bool untilStripIdle(const ChannelViewController& screen) {
    return advanceUntil([&] { return screen.refreshHeaderView()->state() == PRState::Normal; },
                        ScreenDriver::kFrame, 3000);
  }

  // Virtual time frame by frame, as a window's run loop sees it.
  static void frames(double seconds) {
    for (double t = 0; t < seconds; t += ScreenDriver::kFrame) advance(ScreenDriver::kFrame);
  }

  static std::string statusText(const PRRefreshTableHeaderView& strip) {
    return strip.statusLabel()->text();
  }

  // The strip holds the list open and shows "Loading..." with its spinner turning.
  static void expectLoading(const ChannelViewController& screen) {
    auto strip = screen.refreshHeaderView();
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->state(), PRState::Loading);
    EXPECT_EQ(statusText(*strip), NSLocalizedString("Loading..."));
    EXPECT_TRUE(strip->activityView()->isAnimating());
    EXPECT_EQ(screen.dataTableView()->contentInset().top, PRRefreshTableHeaderView::kLoadingTop);
    EXPECT_EQ(screen.dataTableView()->contentOffset().y, -PRRefreshTableHeaderView::kLoadingTop);
  }

  // The strip is back to its idle text, out of sight above the first row.
  static void expectClosed(const ChannelViewController& screen) {
    auto strip = screen.refreshHeaderView();
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->state(), PRState::Normal);
    EXPECT_EQ(statusText(*strip), NSLocalizedString("Pull down to refresh..."));
    EXPECT_FALSE(strip->activityView()->isAnimating());
    EXPECT_EQ(screen.dataTableView()->contentInset().top, 0);
    EXPECT_EQ(screen.dataTableView()->contentOffset().y, 0);
  }
};

// A like counts in the list, and goes on counting when the channel is opened again from its
// cached page and when a pull-down finds nothing new.
TEST_F(ChannelRefreshEndToEndTest, ALikedItemKeepsItsCountWhenTheChannelIsOpenedAgainAndRefreshed) {
  auto screen = openByItsTile("要闻");
  ASSERT_TRUE(screen);
  const NSIndexPath second = NSIndexPath::indexPathForRow(1, 0);
  auto status =
      std::dynamic_pointer_cast<Status>(screen->statuses()->objectAtIndex(1).object<NSObject>());
  ASSERT_TRUE(status);
  const int64_t id = status->statusId;
  const int liked = status->likeCount + 1;
  // What the second row shows: its like count and whether its heart is filled.
  auto shownCount = [&](const std::shared_ptr<ChannelViewController>& list) {
    auto cell = list->dataTableView()->cellForRowAtIndexPath(second);
    auto label =
        cell ? std::dynamic_pointer_cast<UILabel>(cell->viewWithTag(UIHomeViewCell::kLikeCountTag))
             : nullptr;
    return label ? label->text() : std::string("(none)");
  };
  auto heartFilled = [&](const std::shared_ptr<ChannelViewController>& list) {
    auto cell = list->dataTableView()->cellForRowAtIndexPath(second);
    auto icon = cell ? std::dynamic_pointer_cast<UIImageView>(
                           cell->viewWithTag(UIHomeViewCell::kLikeIconTag))
                     : nullptr;
    return icon && icon->image() && icon->image()->name() == "goodAlreadyIcon";
  };
  std::shared_ptr<UIView> heart;
  std::function<void(const std::shared_ptr<UIView>&)> look = [&](const std::shared_ptr<UIView>& v) {
    if (v->accessibilityIdentifier() == "likeArea") heart = v;
    for (const auto& sub : v->subviews()) look(sub);
  };
  look(screen->dataTableView()->cellForRowAtIndexPath(second));
  ASSERT_TRUE(heart);
  CGRect at = heart->convertRectToView(heart->bounds(), nullptr);
  ASSERT_TRUE(ScreenDriver::tap(CGPointMake(CGRectGetMidX(at), CGRectGetMidY(at))));
  ASSERT_TRUE(server.waitForRequests("/Operates/Like.aspx", 1));
  advance(1);
  EXPECT_EQ(shownCount(screen), std::to_string(liked));
  EXPECT_TRUE(heartFilled(screen));

  // Back home and into the channel again: its cached page is shown.
  app->navigationController()->popToRootViewControllerAnimated(true);
  advance(1);
  ASSERT_TRUE(tapTile("要闻"));
  auto again = std::dynamic_pointer_cast<ChannelViewController>(
      app->navigationController()->topViewController());
  ASSERT_TRUE(again);
  ASSERT_NE(again, screen);
  ASSERT_TRUE(advanceUntil([&] { return again->statusCount() > 1; }, 0.2));
  advance(1);
  auto item =
      std::dynamic_pointer_cast<Status>(again->statuses()->objectAtIndex(1).object<NSObject>());
  ASSERT_TRUE(item);
  ASSERT_EQ(item->statusId, id);
  EXPECT_EQ(item->likeCount, liked);
  EXPECT_EQ(shownCount(again), std::to_string(liked));
  EXPECT_TRUE(heartFilled(again));

  // A pull-down that finds nothing new leaves the count as it is.
  pullDown();
  ASSERT_TRUE(untilStripIdle(*again));
  advance(1);
  EXPECT_EQ(item->likeCount, liked);
  EXPECT_EQ(shownCount(again), std::to_string(liked));
}

// At the end of the list, at rest, the last row lies above the floating buttons and nothing of
// the load-more strip shows behind them; pulled up, the strip rises above the buttons.
TEST_F(ChannelRefreshEndToEndTest, TheLoadMoreStripShowsOnlyWhenPulledAboveTheFloatingButtons) {
  auto screen = openByItsTile("要闻");
  ASSERT_TRUE(screen);
  auto table = screen->dataTableView();
  auto strip = screen->downRefresh();
  ASSERT_TRUE(strip);
  auto atRestAtTheEnd = [&] {
    return table->contentOffset().y + table->frame().size.height >=
               table->contentSize().height + table->contentInset().bottom - 1 &&
           !table->isDragging() && !table->isDecelerating();
  };
  // Down the pages until the server has no more and the list rests at its end.
  for (int i = 0; i < 30 && !(screen->isEnd() && atRestAtTheEnd()); ++i) {
    ASSERT_TRUE(ScreenDriver::drag(CGPointMake(160, 400), CGPointMake(160, 60), 0.3));
    advance(3);
    MainLoop::runUntil([] { return false; }, 0.3);
    advance(2);
  }
  ASSERT_TRUE(screen->isEnd());
  ASSERT_TRUE(atRestAtTheEnd());
  const CGFloat room = table->contentInset().bottom;
  ASSERT_GT(room, 0);
  EXPECT_EQ(strip->alpha(), 0);
  EXPECT_FALSE(ScreenDriver::findText(NSLocalizedString("Pull up to refresh...")));

  // Pulled up past the end and let go: the strip shows above the buttons while it loads, and
  // goes again when the list is back at rest.
  ASSERT_TRUE(ScreenDriver::drag(CGPointMake(160, 380), CGPointMake(160, 60), 0.5));
  EXPECT_EQ(strip->alpha(), 1);
  EXPECT_EQ(strip->state(), PRState::Loading);
  advance(3);
  EXPECT_TRUE(atRestAtTheEnd());
  EXPECT_EQ(strip->alpha(), 0);
}

TEST_F(ChannelRefreshEndToEndTest, TheStripSaysLoadingUntilTheReplyIsInThenCloses) {
  auto screen = openByItsTile("要闻");
  ASSERT_TRUE(screen);
  size_t pagesBefore = server.requests("/Channels/Channel.aspx").size();
  // The reply's first half comes at once, the rest only when the test lets it.
  server.script("/Channels/Channel.aspx", EndpointScript::paced(2).forRequests(1));
  {
    MainLoop::ClockRunsOn held;
    pullDown();
    // Well past the strip's least showing time, the reply still on its way.
    frames(1.0);
    ASSERT_TRUE(server.waitForRequests("/Channels/Channel.aspx", pagesBefore + 1));
    expectLoading(*screen);
  }

  server.releaseSilent();
  ASSERT_TRUE(untilStripIdle(*screen));
  frames(1.5);
  expectClosed(*screen);
  EXPECT_EQ(screen->statusCount(), 20u);
}

TEST_F(ChannelRefreshEndToEndTest, ARequestTheServerNeverAnswersEndsAtItsTimeoutWithThePrompt) {
  auto screen = openByItsTile("要闻");
  ASSERT_TRUE(screen);
  server.script("/Channels/Channel.aspx", EndpointScript::goSilent());
  MainLoop::ClockRunsOn silent;
  pullDown();
  frames(2.0);
  expectLoading(*screen);

  // The request gives up after its timeout (real time on the network thread): the failure
  // prompt shows and the strip closes.
  const std::string failure = NSLocalizedString("HomePagePrompt");
  ASSERT_TRUE(waitFor([&] { return ShownFeedback::shownPrompt() == failure; }, 40));
  frames(1.0);
  expectClosed(*screen);
  EXPECT_EQ(screen->statusCount(), 20u);
  server.releaseSilent();
}

TEST_F(ChannelRefreshEndToEndTest, TheMicroblogWallsStripClosesAfterASuccessfulRefresh) {
  auto screen = openByItsTile("微博墙");
  ASSERT_TRUE(screen);
  size_t pagesBefore = server.requests("/Channels/Channel.aspx").size();
  // Pulled just past the threshold: the list settles with the strip in sight at once.
  pullDown(170);
  ASSERT_EQ(screen->refreshHeaderView()->state(), PRState::Loading);
  ASSERT_TRUE(server.waitForRequests("/Channels/Channel.aspx", pagesBefore + 1));
  ASSERT_TRUE(untilStripIdle(*screen));
  frames(2.0);
  expectClosed(*screen);
  EXPECT_GT(screen->statusCount(), 0u);
}

TEST_F(ChannelRefreshEndToEndTest, TheNoNewItemsStripSlidesAwayAndLeavesNothingOverTheStatusStrip) {
  auto screen = openByItsTile("要闻");
  ASSERT_TRUE(screen);
  pullDown();
  ASSERT_TRUE(untilStripIdle(*screen));
  ASSERT_TRUE(advanceUntil(
      [&] { return ScreenDriver::findText(NSLocalizedString("没有新微博")) != nullptr; },
      ScreenDriver::kFrame, 600));
  // The server had nothing newer: the strip says so, under the screen's top edge.
  auto strip = screen->view()->viewWithTag(PHProgressHUD::kBarPromptTag);
  ASSERT_TRUE(strip);
  EXPECT_EQ(ScreenDriver::findText(NSLocalizedString("没有新微博")),
            strip->viewWithTag(PHProgressHUD::kBarPromptLabelTag));
  EXPECT_EQ(strip->frame(), CGRectMake(0, 0, 320, 26));
  const CGFloat screenTop = screen->view()->convertPointToView(CGPointMake(0, 0), nullptr).y;
  ASSERT_EQ(screenTop, 20);

  // The status strip's rows of what the screen shows.
  auto statusRows = [&] {
    auto frame = app->window()->compositeFrame();
    auto pixels = pixelsOf(frame);
    pixels.resize(frame->width() * size_t(screenTop * 2));
    return pixels;
  };
  const auto statusBefore = statusRows();
  const std::string timeBefore = UIStatusBar::timeText();

  // Its slide up is seen: the strip stays shown for its 0.85 s, under the status strip, which
  // shows nothing of it; then it hides and stays gone.
  double slid = 0;
  for (double t = 0; t < 3; t += ScreenDriver::kFrame) {
    advance(ScreenDriver::kFrame);
    if (strip->isHidden() || !strip->superview() || strip->alpha() == 0) continue;
    CGRect shown = strip->convertRectToView(strip->bounds(), nullptr);
    if (shown.origin.y >= screenTop) continue;
    slid += ScreenDriver::kFrame;
    if (UIStatusBar::timeText() == timeBefore)
      EXPECT_TRUE(statusRows() == statusBefore) << "at " << t << " s: " << strip->dump();
  }
  EXPECT_NEAR(slid, 0.85, 2 * ScreenDriver::kFrame);
  EXPECT_FALSE(ScreenDriver::findText(NSLocalizedString("没有新微博")));
  EXPECT_TRUE(strip->isHidden() || !strip->superview());
}

}  // namespace
