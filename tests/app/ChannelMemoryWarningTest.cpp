// A memory warning while the channel screen shows: the screen builds its views again and looks
// and works as before: the title, the floating bar and the table's frame are back, and an open
// item detail is opened again on the same row, where a swipe still closes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "AppTestSupport.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITableViewCell.h"
#include "core/UIFilePath.h"
#include "model/ChannelItem.h"
#include "model/Status.h"
#include "screens/reading/ChannelViewController.h"
#include "screens/reading/UIContentView.h"
#include "support/ui/GoldenImage.h"
#include "support/ui/ScreenDriver.h"
#include "ui/feed/UIHomeViewCell.h"
#include "ui/widgets/UINaviComView.h"

using namespace apptest;

namespace {

class ChannelMemoryWarningTest : public AppTest {
 protected:
  // The news channel opened by its tile, its first page shown and the list's help tapped away
  // (or left as it is).
  std::shared_ptr<ChannelViewController> openNews(bool tapHelpAway = true) {
    storeClientKey();
    launch();
    EXPECT_TRUE(waitFor([&] { return startedUp(); }));
    advance(3);
    EXPECT_TRUE(tapTile("要闻"));
    auto screen = std::dynamic_pointer_cast<ChannelViewController>(
        app->navigationController()->topViewController());
    EXPECT_TRUE(screen);
    if (!screen) return nullptr;
    EXPECT_TRUE(advanceUntil([&] { return screen->statusCount() == 20; }, 0.2));
    advance(1);
    if (auto help = app->window()->viewWithTag(ChannelViewController::kHelpTag);
        help && tapHelpAway) {
      EXPECT_TRUE(ScreenDriver::tap(help));
      advance(0.5);
    }
    // The rows' thumbnails have arrived: a row reloaded for its picture under a tap would take
    // the tap's place in the list.
    EXPECT_TRUE(advanceUntil([&] { return thumbnailsShown(screen->dataTableView()); }, 0.1));
    app->window()->layoutIfNeeded();
    return screen;
  }

  static std::shared_ptr<UIHomeViewCell> itemViewOf(const std::shared_ptr<UITableViewCell>& cell) {
    if (!cell) return nullptr;
    for (const auto& sub : cell->contentView()->subviews())
      if (auto item = std::dynamic_pointer_cast<UIHomeViewCell>(sub)) return item;
    return nullptr;
  }

  // The views the screen's own view holds, one line each: what the reader sees of its chrome.
  static std::string chrome(const std::shared_ptr<UIView>& root) {
    std::string lines;
    for (const auto& sub : root->subviews()) {
      std::string dump = sub->dump();
      lines += dump.substr(0, dump.find('\n') + 1);
    }
    return lines;
  }

  static StatusPtr statusOf(const std::shared_ptr<UIView>& view) {
    auto item = std::dynamic_pointer_cast<UIHomeViewCell>(view);
    return item ? std::dynamic_pointer_cast<Status>(item->weiboitem()) : nullptr;
  }
};

TEST_F(ChannelMemoryWarningTest, TheChannelScreenLooksAsBeforeAfterAMemoryWarning) {
  auto screen = openNews();
  ASSERT_TRUE(screen);
  auto root = screen->view();
  const CGRect tableFrame = screen->dataTableView()->frame();
  const CGRect barFrame = screen->naviBarView()->frame();
  ASSERT_TRUE(root->viewWithTag(ChannelViewController::kTitleViewTag));
  const std::string before = chrome(root);
  // The pictures of the rows on screen have arrived: the rebuilt rows show them all.
  auto onDisk = [](std::string_view address) {
    auto path = UIFilePath::getImageWithPath(address);
    return path && std::filesystem::exists(*path);
  };
  for (long row = 0; row < 4; ++row) {
    auto status = std::dynamic_pointer_cast<Status>(
        screen->statuses()->objectAtIndex(size_t(row)).object<NSObject>());
    ASSERT_TRUE(status);
    if (!status->thumbnailPic.empty()) {
      ASSERT_TRUE(waitFor([&] { return onDisk(status->thumbnailPic); }));
    }
  }

  ASSERT_TRUE(UIApplicationDriver::receiveMemoryWarning());
  advance(0.5);
  app->window()->layoutIfNeeded();

  auto table = screen->dataTableView();
  ASSERT_TRUE(table);
  EXPECT_EQ(table->frame(), tableFrame);
  EXPECT_EQ(table->superview(), root);
  ASSERT_TRUE(screen->naviBarView());
  EXPECT_EQ(screen->naviBarView()->frame(), barFrame);
  EXPECT_EQ(screen->naviBarView()->superview(), root);
  EXPECT_TRUE(root->viewWithTag(ChannelViewController::kTitleViewTag));
  EXPECT_EQ(table->numberOfRowsInSection(0), 20);
  EXPECT_EQ(chrome(root), before);
  EXPECT_TRUE(matchesGolden(app->window()->compositeFrame(), "news_channel_after_memory_warning"));

  // The new table still pulls down to refresh: the server is asked again.
  size_t pages = server.requests("/Channels/Channel.aspx").size();
  ASSERT_TRUE(ScreenDriver::drag(CGPointMake(160, 120), CGPointMake(160, 300), 0.5));
  EXPECT_TRUE(waitFor([&] { return server.requests("/Channels/Channel.aspx").size() > pages; }));
}

TEST_F(ChannelMemoryWarningTest, AnOpenDetailIsOpenedAgainOnItsRowAndASwipeClosesIt) {
  auto screen = openNews();
  ASSERT_TRUE(screen);
  auto table = screen->dataTableView();
  table->layoutIfNeeded();
  // Row 2, away from the top.
  auto cell = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(2, 0));
  ASSERT_TRUE(cell);
  auto status = statusOf(itemViewOf(cell));
  ASSERT_TRUE(status);
  ASSERT_TRUE(ScreenDriver::tap(cell->convertPointToView(CGPointMake(6, 60), nullptr)));
  advance(1);
  if (auto help = app->window()->viewWithTag(UIContentView::kHelpTag)) {
    ASSERT_TRUE(ScreenDriver::tap(help));
    advance(0.5);
  }
  ASSERT_TRUE(screen->isInDetail());
  ASSERT_TRUE(screen->contentView());
  auto first = screen->contentView();

  ASSERT_TRUE(UIApplicationDriver::receiveMemoryWarning());
  advance(1);
  if (auto help = app->window()->viewWithTag(UIContentView::kHelpTag)) {
    ASSERT_TRUE(ScreenDriver::tap(help));
    advance(0.5);
  }
  app->window()->layoutIfNeeded();

  // The detail is there again, for the same item, in the screen's view, with its bar.
  EXPECT_TRUE(screen->isInDetail());
  auto detail = screen->contentView();
  ASSERT_TRUE(detail);
  EXPECT_NE(detail, first);
  EXPECT_FALSE(first->superview());
  EXPECT_EQ(detail->superview(), screen->view());
  ASSERT_TRUE(detail->contentCell());
  auto shown = statusOf(detail->contentCell());
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->statusId, status->statusId);
  ASSERT_TRUE(screen->curPressPath());
  EXPECT_EQ(screen->curPressPath()->row, 2);

  // A swipe to the right closes it, and the list is back.
  ASSERT_TRUE(ScreenDriver::drag(CGPointMake(60, 250), CGPointMake(220, 252), 0.3));
  advance(1);
  EXPECT_FALSE(screen->isInDetail());
  EXPECT_FALSE(screen->contentView());
  EXPECT_FALSE(detail->superview());
}

}  // namespace

namespace {

// The list's help overlay and the item's (右滑返回列表) lie on the window over the screen.  A
// memory warning while one shows builds the list, and an open detail, anew; the overlay stays,
// one of it, and a tap still closes it for good.
struct HelpOverlay {
  const char* identifier;
  const char* shownKey;
  bool inDetail;
};
class HelpAfterMemoryWarning : public ChannelMemoryWarningTest,
                               public ::testing::WithParamInterface<HelpOverlay> {};

TEST_P(HelpAfterMemoryWarning, StillGoesAtATap) {
  const HelpOverlay& c = GetParam();
  auto defaults = NSUserDefaults::standardUserDefaults();
  // The list's help shows as the list opens: it is tapped away on the way to the item's.
  defaults->setBool(c.inDetail, "showListHelp");
  auto screen = openNews(false);
  ASSERT_TRUE(screen);
  if (c.inDetail) {
    auto table = screen->dataTableView();
    table->layoutIfNeeded();
    auto cell = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(2, 0));
    ASSERT_TRUE(cell);
    ASSERT_TRUE(ScreenDriver::tap(cell->convertPointToView(CGPointMake(6, 60), nullptr)));
    advance(1);
    ASSERT_TRUE(screen->isInDetail());
  }
  auto shown = [&] {
    int n = 0;
    for (const auto& view : app->window()->subviews())
      if (view->accessibilityIdentifier() == c.identifier) ++n;
    return n;
  };
  ASSERT_EQ(shown(), 1) << app->window()->dump();

  ASSERT_TRUE(UIApplicationDriver::receiveMemoryWarning());
  advance(1);
  app->window()->layoutIfNeeded();
  EXPECT_EQ(screen->isInDetail(), c.inDetail);
  EXPECT_EQ(shown(), 1) << app->window()->dump();
  auto help = ScreenDriver::findIdentifier(c.identifier);
  ASSERT_TRUE(help);
  ASSERT_TRUE(ScreenDriver::tap(help));
  advance(0.5);
  EXPECT_EQ(shown(), 0) << app->window()->dump();
  EXPECT_TRUE(defaults->boolForKey(c.shownKey));
  // Its ten seconds pass with nothing more to close.
  advance(10);
  EXPECT_EQ(shown(), 0);
  EXPECT_EQ(screen->isInDetail(), c.inDetail);
}

INSTANTIATE_TEST_SUITE_P(ChannelMemoryWarningTest, HelpAfterMemoryWarning,
                         ::testing::Values(HelpOverlay{"listHelp", "showListHelp", false},
                                           HelpOverlay{"detailHelp", "showDetailsHelp", true}),
                         [](const auto& info) {
                           return info.param.inDetail ? "TheItemsHelp" : "TheListsHelp";
                         });

TEST_F(ChannelMemoryWarningTest, AfterAMemoryWarningTheBarsBackButtonStillTakesTheReaderHome) {
  auto screen = openNews();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(UIApplicationDriver::receiveMemoryWarning());
  advance(0.5);
  app->window()->layoutIfNeeded();
  auto back = screen->naviBarView()->viewWithTag(1);
  ASSERT_TRUE(back);
  ASSERT_TRUE(ScreenDriver::tap(back));
  advance(1);
  EXPECT_NE(app->navigationController()->topViewController(), screen);
}

}  // namespace

namespace {

// The detail's content row: its height on screen.
CGFloat contentRowHeight(const std::shared_ptr<UIContentView>& detail) {
  if (!detail || !detail->ctableView()) return 0;
  auto row = detail->ctableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
  return row ? row->frame().size.height : 0;
}

TEST_F(ChannelMemoryWarningTest, TheOpenDetailShowsItsPictureWhenItArrivesAndSoAfterAWarning) {
  auto screen = openNews();
  ASSERT_TRUE(screen);
  auto table = screen->dataTableView();
  // The first row whose item has a picture that is not on disk yet.
  std::shared_ptr<UITableViewCell> cell;
  long chosen = -1;
  for (long row = 0; !cell && row < table->numberOfRowsInSection(0); ++row) {
    table->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0),
                                  UITableViewScrollPosition::Top, false);
    table->layoutIfNeeded();
    auto candidate = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
    auto status = statusOf(itemViewOf(candidate));
    auto path = status ? UIFilePath::getImageWithPath(status->bmiddlePic) : std::nullopt;
    // Nobody asked for it yet: a list row that shows the middle picture may be fetching it.
    std::string address = status ? status->bmiddlePic.str() : std::string();
    std::string onServer = address.substr(std::min(address.size(), address.find("/pic/")));
    if (status && !address.empty() && path && !std::filesystem::exists(*path) &&
        server.requests(onServer).empty()) {
      cell = candidate;
      chosen = row;
    }
  }
  ASSERT_TRUE(cell);
  // The rows' thumbnails arrive first; the row may have been built again for its own.
  ASSERT_TRUE(advanceUntil([&] { return thumbnailsShown(table); }, 0.1));
  table->layoutIfNeeded();
  cell = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(chosen, 0));
  ASSERT_TRUE(cell);
  ASSERT_TRUE(ScreenDriver::tap(cell->convertPointToView(CGPointMake(6, 60), nullptr)));
  advance(1);
  if (auto help = app->window()->viewWithTag(UIContentView::kHelpTag)) {
    ASSERT_TRUE(ScreenDriver::tap(help));
    advance(0.5);
  }
  auto detail = screen->contentView();
  ASSERT_TRUE(detail);
  // The middle picture arrives from the server (the detail asks for it): it shows at the page's
  // width and the row grows to hold it, with nothing asking the detail to look again.
  auto picture = [&] { return detail->contentCell()->viewWithTag(45); };
  ASSERT_TRUE(picture());
  ASSERT_TRUE(waitFor([&] {
    advance(0.1);
    return picture()->frame().size.width == 290 &&
           contentRowHeight(detail) >= CGRectGetMaxY(picture()->frame());
  })) << "the picture is "
      << picture()->frame().size.width << " wide, the row " << contentRowHeight(detail) << " high";
  const CGFloat withPicture = contentRowHeight(detail);

  ASSERT_TRUE(UIApplicationDriver::receiveMemoryWarning());
  advance(1.5);
  EXPECT_EQ(contentRowHeight(screen->contentView()), withPicture);
}

}  // namespace
