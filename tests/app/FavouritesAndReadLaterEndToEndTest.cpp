// The tile 收藏与稍后读 in the running app against the local servers, as scripts/run serves them:
// items a reader marked as favourites in the details of two channels show in its 收藏 tab, and
// articles put aside for later from two channels in its 稍后读 tab; one taken out leaves the tab,
// and what is left is still there after the app and both servers started again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include "AppTestSupport.h"
#include "BoundReaderFixture.h"
#include "PlatformBeside.h"
#include "UIKit/UIActionSheet.h"
#include "UIKit/UIAlertView.h"
#include "UIKit/UIApplicationDriver.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITableViewCell.h"
#include "model/NSAdInfo.h"
#include "model/OriginalArticle.h"
#include "model/Status.h"
#include "screens/reading/ChannelViewController.h"
#include "screens/reading/FullArticleViewController.h"
#include "screens/reading/UIContentView.h"
#include "server/ContentServer.h"
#include "support/ui/ScreenDriver.h"
#include "ui/feed/UIHomeViewCell.h"

using namespace apptest;

namespace {

// Where the content server of these tests keeps what readers write: in the test's home, so that
// a server started again over it finds them.
zept::server::ContentServer::Options contentServerKeepingWrites() {
  zept::server::ContentServer::Options options;
  const char* home = std::getenv("ZEPT_HOME");
  auto folder = (home ? std::filesystem::path(home) : std::filesystem::temp_directory_path()) /
                "server-content";
  options.homeDir = folder;
  options.clientsFile = folder / "clients.json";
  return options;
}

class FavouritesAndReadLaterTest : public BoundReaderTest {
 protected:
  FavouritesAndReadLaterTest() : BoundReaderTest(contentServerKeepingWrites()) {}

  // The app quits, both servers stop and start again over their folders (the content server on
  // the same port), and the app starts again on its home.
  void restartAppAndServers() {
    ASSERT_NO_FATAL_FAILURE(relaunch([&] {
      // The platform reads the content server's records: it stops first and starts last.
      platform.reset();
      server.stop();
      // A server of its own start, not the old one's memory: made anew where the fixture keeps
      // it, so that every step of the fixture reads the new one.
      server.~ContentServer();
      new (&server) zept::server::ContentServer(contentServerKeepingWrites());
      ASSERT_EQ(server.start(port), port);
      server.setLoginSwitch("ErrorLogEnable", false);
      platform = std::make_unique<PlatformBeside>(server);
    }));
  }

  std::shared_ptr<ChannelViewController> frontList() const {
    return std::dynamic_pointer_cast<ChannelViewController>(front());
  }

  // The detail of the first item of the channel's list whose text holds `holding` (the first
  // item when empty), opened from its row as a reader opens it; null when it does not open.
  std::shared_ptr<UIContentView> openItemOf(const std::string& tile,
                                            const std::string& holding = "") {
    EXPECT_TRUE(tapTile(tile)) << tile;
    std::shared_ptr<ChannelViewController> list;
    settleUntil([&] {
      list = frontList();
      return list && list->dataTableView() && list->statusCount() > 0 &&
             !list->dataTableView()->visibleCells().empty();
    });
    if (!list || list->statusCount() == 0) return nullptr;
    tapAwayHelp();
    long row = -1;
    for (size_t i = 0; row < 0 && i < list->statusCount(); ++i) {
      auto status = list->statuses()->objectAtIndex(i).object<Status>();
      if (status && status->text.str().find(holding) != std::string::npos) row = long(i);
    }
    EXPECT_GE(row, 0) << holding;
    if (row < 0) return nullptr;
    if (list->adInfo() && list->adInfo()->isImgExit) ++row;
    auto table = list->dataTableView();
    const auto path = NSIndexPath::indexPathForRow(row, 0);
    table->scrollToRowAtIndexPath(path, UITableViewScrollPosition::Top, false);
    table->layoutIfNeeded();
    auto opened = [&] {
      return list->contentView() && list->contentView()->contentCell() &&
             list->contentView()->ctableView();
    };
    for (int tries = 0; tries < 3 && !opened(); ++tries) {
      tapAwayHelp();
      auto cell = table->cellForRowAtIndexPath(path);
      if (!cell) return nullptr;
      // Beside the item's text, whose links open pages of their own.
      ScreenDriver::tap(cell->convertPointToView(CGPointMake(6, 60), nullptr));
      settleUntil(opened, 40);
    }
    tapAwayHelp();
    return list->contentView();
  }

  // The rows the list in front shows.
  long rowsShown() const {
    auto list = frontList();
    return list && list->dataTableView() ? list->dataTableView()->numberOfRowsInSection(0) : -1;
  }

  // 收藏与稍后读 opened from its tile, on the tab it opens with (收藏), once the list shows what
  // the content server answered to a request made after this call.
  void openFavouritesTile() {
    auto answered = [&] {
      size_t n = 0;
      for (const auto& r : server.requests("/Channels/Channel.aspx"))
        if (r.paramOr("channel_id") == "12" && r.status == 200) ++n;
      return n;
    };
    const size_t before = answered();
    ASSERT_TRUE(tapTile("收藏与稍后读"));
    ASSERT_TRUE(settleUntil([&] { return frontList() && answered() > before; })) << shown();
    // Served is not yet shown: the reply reaches the list in real time.
    settle(2);
    tapAwayHelp();
  }

  // The first row of the favourites in front opened, its item (showing `words`) taken out of
  // the favourites in its detail, and the detail closed: `left` rows stay.
  void takeOutTheFirstFavourite(const std::string& words, long left) {
    auto list = frontList();
    ASSERT_TRUE(list && list->isInFavorite());
    ASSERT_TRUE(ScreenDriver::tap(list->dataTableView()->visibleCells().front()));
    ASSERT_TRUE(settleUntil([&] {
      return list->contentView() && list->contentView()->contentCell() &&
             list->contentView()->ctableView();
    })) << shown();
    tapAwayHelp();
    ASSERT_EQ(firstWords(list->contentView()), words);
    const size_t removals = server.requests("/Operates/FavoritesDestroy.aspx").size();
    ASSERT_TRUE(ScreenDriver::tap(actionButton(list->contentView(), "conFavS"))) << shown();
    // The server's yes takes the row out; its no ("未收藏该微博") would leave it.
    ASSERT_TRUE(settleUntil([&] {
      auto asked = server.requests("/Operates/FavoritesDestroy.aspx");
      return asked.size() > removals && asked.back().status == 200 && rowsShown() == left;
    })) << shown();
    ASSERT_TRUE(ScreenDriver::tap(buttonShowing(app->window(), "returnBtn"))) << shown();
    ASSERT_TRUE(settleUntil([&] { return !list->contentView(); })) << shown();
  }

  // 收藏与稍后读 opened from its tile, its 稍后读 tab chosen.
  // The item of the tile's channel holding the link opened, its article put aside with the
  // article row's 稍后阅读 button, and the reader back home.
  void putAside(const std::string& tile, const std::string& link) {
    auto detail = openItemOf(tile, link);
    ASSERT_TRUE(detail) << shown();
    // The item's article row, once its article is read, with its 稍后阅读 button.
    ASSERT_TRUE(settleUntil([&] { return detail->article() != nullptr; })) << shown();
    auto table = detail->ctableView();
    table->layoutIfNeeded();
    table->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0),
                                  UITableViewScrollPosition::Middle, false);
    table->layoutIfNeeded();
    auto later = buttonShowing(table, "readLater");
    ASSERT_TRUE(later) << shown();
    ASSERT_TRUE(ScreenDriver::tap(later));
    EXPECT_TRUE(settleUntil([&] { return buttonShowing(table, "readAdded") != nullptr; }))
        << shown();
    goHome();
    ASSERT_TRUE(letGo(detail));
  }
  void openReadLaterTab() {
    ASSERT_TRUE(tapTile("收藏与稍后读"));
    ASSERT_TRUE(settleUntil([&] { return frontList() != nullptr; })) << shown();
    tapAwayHelp();
    auto tab = buttonShowing(app->window(), "myReadUsel");
    ASSERT_TRUE(tab) << shown();
    ASSERT_TRUE(ScreenDriver::tap(tab));
    ASSERT_TRUE(settleUntil([&] { return frontList() && frontList()->isInReadLater(); }))
        << shown();
    settle(1);
  }
};

TEST_F(FavouritesAndReadLaterTest, FavouritesFromTwoChannelsShowInTheFavouritesTabAndStayThere) {
  // 要闻's first item, favourited from its detail (which asks to bind first).
  auto detail = openItemOf("要闻");
  ASSERT_TRUE(detail) << shown();
  const std::string news = firstWords(detail);
  ASSERT_FALSE(news.empty()) << shown();
  favouriteBindingFirst(detail);
  goHome();
  ASSERT_TRUE(letGo(detail));

  // 市场动态's first item, another one.
  detail = openItemOf("市场动态");
  ASSERT_TRUE(detail) << shown();
  const std::string market = firstWords(detail);
  ASSERT_FALSE(market.empty()) << shown();
  ASSERT_NE(market, news);
  const size_t made = server.requests("/Operates/FavoritesCreate.aspx").size();
  ASSERT_TRUE(ScreenDriver::tap(actionButton(detail, "conFav"))) << shown();
  ASSERT_TRUE(settleUntil([&] {
    auto asked = server.requests("/Operates/FavoritesCreate.aspx");
    return asked.size() > made && asked.back().status == 200 &&
           actionButton(detail, "conFavS") != nullptr;
  })) << shown();
  goHome();
  ASSERT_TRUE(letGo(detail));

  // 收藏与稍后读, 收藏: both.
  ASSERT_NO_FATAL_FAILURE(openFavouritesTile());
  EXPECT_TRUE(frontList()->isInFavorite());
  EXPECT_TRUE(shows(news)) << news << "\n" << shown();
  EXPECT_TRUE(shows(market)) << market << "\n" << shown();
  EXPECT_EQ(rowsShown(), 2) << shown();

  // The newest of them (要闻's) opened from the tab and taken out there: the tab keeps the other.
  ASSERT_NO_FATAL_FAILURE(takeOutTheFirstFavourite(news, 1));
  EXPECT_FALSE(shows(news)) << shown();
  EXPECT_TRUE(shows(market)) << shown();
  goHome();

  // The app and the servers start again: the tab shows the one left, which the server still
  // holds for the reader: taken out too, it leaves the tab empty.
  ASSERT_NO_FATAL_FAILURE(restartAppAndServers());
  ASSERT_TRUE(NSWeiBoNet::isLoginedNoPrompt());
  ASSERT_NO_FATAL_FAILURE(openFavouritesTile());
  EXPECT_TRUE(shows(market)) << market << "\n" << shown();
  EXPECT_FALSE(shows(news)) << shown();
  EXPECT_EQ(rowsShown(), 1) << shown();
  ASSERT_NO_FATAL_FAILURE(takeOutTheFirstFavourite(market, 0));
  EXPECT_FALSE(shows(market)) << shown();
}

TEST_F(FavouritesAndReadLaterTest, ArticlesPutAsideFromTwoChannelsShowInTheReadLaterTab) {
  struct Aside {
    const char* tile;
    const char* link;   // in the item's text
    const char* title;  // the article's, as its row shows it
  };
  const Aside asides[] = {
      {"要闻", "http://t.ziza.example/Lq5vZ1", "上半年母婴行业盘点"},
      {"技术前沿", "http://t.ziza.example/Hc8wN4", "母婴连锁"},
  };
  for (const Aside& aside : asides) {
    SCOPED_TRACE(aside.tile);
    ASSERT_NO_FATAL_FAILURE(putAside(aside.tile, aside.link));
  }

  // 收藏与稍后读, 稍后读: both.
  ASSERT_NO_FATAL_FAILURE(openReadLaterTab());
  for (const Aside& aside : asides) EXPECT_TRUE(shows(aside.title)) << aside.title << shown();
  EXPECT_EQ(rowsShown(), 2) << shown();

  // One opened from the tab and taken out in the article's reader: the tab keeps the other.
  auto list = frontList();
  auto cells = list->dataTableView()->visibleCells();
  ASSERT_FALSE(cells.empty());
  ASSERT_TRUE(ScreenDriver::tap(cells.front()));
  std::shared_ptr<FullArticleViewController> reader;
  ASSERT_TRUE(settleUntil([&] {
    reader = std::dynamic_pointer_cast<FullArticleViewController>(front());
    return reader != nullptr;
  })) << shown();
  const std::string gone = reader->article()->title;
  ASSERT_FALSE(gone.empty());
  const std::string kept =
      gone.find(asides[0].title) != std::string::npos ? asides[1].title : asides[0].title;
  ASSERT_TRUE(ScreenDriver::tapLabel("删除文章"));
  ASSERT_FALSE(UIApplicationDriver::visibleAlerts().empty());
  ASSERT_TRUE(UIApplicationDriver::visibleAlerts().back()->tapButtonAtIndex(1));
  reader.reset();
  ASSERT_TRUE(settleUntil([&] { return front() == list && rowsShown() == 1; })) << shown();
  EXPECT_FALSE(shows(gone)) << shown();
  EXPECT_TRUE(shows(kept)) << shown();
  list.reset();
  goHome();

  // The app and the servers start again: the tab shows the one left.
  ASSERT_NO_FATAL_FAILURE(restartAppAndServers());
  ASSERT_NO_FATAL_FAILURE(openReadLaterTab());
  EXPECT_TRUE(shows(kept)) << shown();
  EXPECT_FALSE(shows(gone)) << shown();
  EXPECT_EQ(rowsShown(), 1) << shown();
}

// A read-later row's long press opens its sheet, titled with the article's title; its
// 从列表中删除此文章 takes the article out, says so and, the list now empty, shows the guide.
TEST_F(FavouritesAndReadLaterTest, ARowsSheetTakesItsArticleOutAndTheEmptyListShowsItsGuide) {
  ASSERT_NO_FATAL_FAILURE(putAside("要闻", "http://t.ziza.example/Lq5vZ1"));
  ASSERT_NO_FATAL_FAILURE(openReadLaterTab());
  ASSERT_EQ(rowsShown(), 1) << shown();
  auto list = frontList();
  auto cells = list->dataTableView()->visibleCells();
  ASSERT_FALSE(cells.empty());
  ASSERT_TRUE(ScreenDriver::longPress(cells.front()));
  auto sheets = UIActionSheet::visibleActionSheets();
  ASSERT_EQ(sheets.size(), 1u) << shown();
  EXPECT_NE(sheets[0]->title().find("上半年母婴行业盘点"), std::string::npos) << sheets[0]->title();
  std::vector<std::string> titles;
  for (long i = 0; i < sheets[0]->numberOfButtons(); ++i)
    titles.push_back(sheets[0]->buttonTitleAtIndex(i));
  EXPECT_EQ(titles, (std::vector<std::string>{"通过紫扎微博分享", "通过路米分享", "通过邮件分享",
                                              "从列表中删除此文章", "取消"}));

  ASSERT_TRUE(ScreenDriver::tapText("从列表中删除此文章"));
  bool said = false;
  EXPECT_TRUE(settleUntil([&] {
    said |= feedback->shownPrompt() == "删除文章成功。";
    return rowsShown() == 0;
  })) << shown();
  EXPECT_TRUE(said);
  EXPECT_FALSE(OriginalArticle::articleItems());
  auto guide = std::dynamic_pointer_cast<UIImageView>(
      list->dataTableView()->viewWithTag(ChannelViewController::kGuideTag));
  ASSERT_TRUE(guide) << shown();
  ASSERT_TRUE(guide->image());
  EXPECT_NE(guide->image()->name().find("readLaterHelp"), std::string::npos)
      << guide->image()->name();
}

}  // namespace
