// The item detail view in the running app against the local content server: the news channel
// opened as its home tile opens it, a tap on the row of a status with comments, the rows
// splitting apart for 0.85 s, then the detail with the server's comments behind the two tabs,
// and the return button closing it again.  Adverts are off in the demo switches and no
// platform account is bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "UIKit/UIAlertView.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITableViewCell.h"
#include "core/UIFilePath.h"
#include "model/ChannelItem.h"
#include "model/Comment.h"
#include "model/NSLoginData.h"
#include "model/Status.h"
#include "net/api/NSWeiBoNet.h"
#include "screens/reading/ChannelViewController.h"
#include "screens/reading/UIContentView.h"
#include "screens/reading/UITabContentView.h"
#include "support/BusRecorder.h"
#include "support/ui/GoldenImage.h"
#include "support/ui/ScreenDriver.h"
#include "ui/feed/UIHomeViewCell.h"
#include "ui/framework/UINaviCtrl.h"
#include "ui/widgets/UINaviComView.h"

using namespace apptest;

namespace {

std::vector<std::string> texts(const Value& data) {
  return BusRecorder::texts(data);
}

bool onDisk(std::string_view address) {
  auto path = UIFilePath::getImageWithPath(address);
  return path && std::filesystem::exists(*path);
}

// Waits until the detail has loaded and the pictures it shows are on disk: the item's middle-size
// picture, its author's head and the heads of the comment rows on screen.
bool waitForDetailPictures(UIContentView& detail, const Status& status) {
  auto shown = [](std::string_view address) { return address.empty() || onDisk(address); };
  return MainLoop::runUntil(
      [&] {
        if (!detail.ctableView() || detail.isInLoad()) return false;
        if (!shown(status.bmiddlePic)) return false;
        if (status.user && !shown(status.user->profileImageUrl)) return false;
        auto table = detail.ctableView();
        for (const auto& cell : table->visibleCells()) {
          auto path = table->indexPathForCell(cell);
          if (!path || path->section != 1 || !detail.commentArray() ||
              path->row >= static_cast<long>(detail.commentArray()->size()))
            continue;
          const auto& comment = (*detail.commentArray())[path->row];
          if (comment->user && !shown(comment->user->profileImageUrl)) return false;
        }
        return true;
      },
      30);
}

}  // namespace

TEST_F(AppTest, ATapOnACommentedNewsRowOpensItsDetailWithTheServersComments) {
  storeClientKey();
  launch();
  ASSERT_TRUE(waitFor([&] { return startedUp(); }));
  advance(3);
  ASSERT_FALSE(NSConfig::engine()->config() && NSConfig::engine()->config()->isShowAd);
  auto screen = pushNewsChannel();
  ASSERT_TRUE(screen);

  // A first-time reader: the list's help picture is tapped away.
  auto listHelp = ScreenDriver::findIdentifier("listHelp");
  ASSERT_TRUE(listHelp);
  ASSERT_TRUE(ScreenDriver::tap(listHelp));
  ASSERT_FALSE(ScreenDriver::findIdentifier("listHelp"));

  // The first visible row whose status has comments.
  auto table = screen->dataTableView();
  table->layoutIfNeeded();
  std::shared_ptr<UITableViewCell> tapped;
  StatusPtr status;
  for (const auto& cell : table->visibleCells()) {
    auto item = itemViewOf(cell);
    auto s = item ? std::dynamic_pointer_cast<Status>(item->weiboitem()) : nullptr;
    if (s && s->commentsCount > 0) {
      tapped = cell;
      status = s;
      break;
    }
  }
  ASSERT_TRUE(tapped);
  const auto tappedPath = table->indexPathForCell(tapped);
  ASSERT_TRUE(tappedPath);
  // Its picture is on disk before the row is opened, as it is for a reader who looked at it.
  if (!status->thumbnailPic.empty()) {
    ASSERT_TRUE(waitFor([&] { return onDisk(status->thumbnailPic); }));
    // The row is built again with its picture.
    advance(0.5);
    tapped = table->cellForRowAtIndexPath(*tappedPath);
    ASSERT_TRUE(tapped);
    ASSERT_EQ(itemViewOf(tapped)->weiboitem(), status);
  }
  const std::string id = std::to_string(status->statusId);
  std::filesystem::remove(UIFilePath::cacheCommentPath(id));
  std::map<std::shared_ptr<UITableViewCell>, CGRect> frames;
  for (const auto& cell : table->visibleCells()) frames[cell] = cell->frame();
  size_t commentPagesBefore = server.requests("/Channels/Comments.aspx").size();
  auto bus = BusRecorder::observing({kGlobeRequest, kLogAction});

  // A tap on the row's left margin, below the bar and clear of the item's links and pictures.
  CGPoint point = tapped->convertPointToView(CGPointMake(6, 90), nullptr);
  ASSERT_EQ(app->window()->hitTest(point, nullptr), tapped->contentView());
  ASSERT_TRUE(ScreenDriver::tap(point));
  auto detail = screen->contentView();
  ASSERT_TRUE(detail);
  // The rows split apart for 0.85 s; then the detail builds its table and asks for comments.
  advance(0.8);
  EXPECT_FALSE(detail->ctableView());
  EXPECT_EQ(bus->count(kGlobeRequest), 0);
  advance(0.06);
  ASSERT_TRUE(detail->ctableView());
  // The detail's help picture came with it, the first time; a tap puts it away.
  auto detailHelp = ScreenDriver::findIdentifier("detailHelp");
  ASSERT_TRUE(detailHelp);
  ASSERT_TRUE(ScreenDriver::tap(detailHelp));
  ASSERT_FALSE(ScreenDriver::findIdentifier("detailHelp"));

  // Unbound, adverts off: the server's comment list, nothing else of the item.
  std::vector<BusRecorder::Post> asked;
  for (const auto& p : bus->posts)
    if (p.name == kGlobeRequest) asked.push_back(p);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].type, toInt(RequestType::CommentList));
  EXPECT_EQ(texts(asked[0].data), (std::vector<std::string>{id, "0", "20"}));
  ASSERT_TRUE(waitFor([&] { return detail->commentArray().has_value() && !detail->isInLoad(); }));
  auto pages = server.requests("/Channels/Comments.aspx");
  ASSERT_EQ(pages.size(), commentPagesBefore + 1);
  EXPECT_EQ(pages.back().param("blog_id"), id);
  EXPECT_EQ(pages.back().paramOr("max_id"), "0");
  ASSERT_FALSE(detail->commentArray()->empty());

  // The read is logged once: [8, statusId].
  std::vector<BusRecorder::Post> reads;
  for (const auto& p : bus->posts)
    if (p.name == kLogAction && p.type == 8) reads.push_back(p);
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(texts(reads[0].data), (std::vector<std::string>{"8", id}));

  // The heads of the comment rows on screen come from the server, and the item's middle-size
  // picture follows; the rows are drawn again with them, the item grown to show its picture.
  advance(0.1);
  ASSERT_TRUE(waitForDetailPictures(*detail, *status));
  advance(0.6);
  detail->ctableView()->reloadData();
  advance(0.1);

  // The item's detail layout heads the table.
  auto itemCell = detail->ctableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
  ASSERT_TRUE(itemCell);
  EXPECT_EQ(itemViewOf(itemCell), detail->contentCell());
  EXPECT_EQ(itemCell->frame().size.height, detail->contentCell()->frame().size.height + 20);

  // The item's picture takes the tabs below the screen, clear of the bottom bar's buttons: the
  // reader drags the item up to its comments, which puts away the menu that opened by itself
  // for a first-time reader.
  advance(1);
  ASSERT_TRUE(ScreenDriver::drag(CGPointMake(60, 190), CGPointMake(60, 40), 1.0));
  advance(1);
  // The heads of the rows come up with them.
  ASSERT_TRUE(waitForDetailPictures(*detail, *status));
  advance(0.6);

  // The tabs under the item, comments shown in red. The table makes a section's header only
  // once it is in view, and the item may have come with its picture already loaded by an
  // earlier screen, which puts the tabs below the screen until the drag.
  auto tabs = detail->headContentView();
  ASSERT_TRUE(tabs);
  auto repostTab = std::dynamic_pointer_cast<UIButton>(tabs->viewWithTag(2));
  auto commentTab = std::dynamic_pointer_cast<UIButton>(tabs->viewWithTag(3));
  ASSERT_TRUE(repostTab && commentTab);
  EXPECT_EQ(repostTab->titleForState(UIControlStateNormal),
            "转发:" + std::to_string(status->retweetsCount));
  EXPECT_EQ(commentTab->titleForState(UIControlStateNormal),
            "评论:" + std::to_string(status->commentsCount));
  EXPECT_TRUE(commentTab->titleColorForState(UIControlStateNormal)->isEqual(*UIColor::redColor()));
  EXPECT_FALSE(repostTab->titleColorForState(UIControlStateNormal)->isEqual(*UIColor::redColor()));

  // Comment rows: "name: text (time)"; a one-line row is 65 high with its reply button.
  const auto& first = (*detail->commentArray())[0];
  auto row0 = detail->ctableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 1));
  ASSERT_TRUE(row0);
  std::string dump = row0->dump();
  EXPECT_NE(dump.find("text=\"" + first->user->screenName + ": " + first->text + " (" +
                      first->timestamp() + ")\""),
            std::string::npos)
      << dump;
  EXPECT_NE(dump.find("UIButton frame=(260 8; 22 22) image=\"inCommont\""), std::string::npos)
      << dump;
  bool oneLineSeen = false;
  for (size_t i = 0; i < detail->commentArray()->size(); ++i) {
    auto cell = detail->ctableView()->cellForRowAtIndexPath(
        NSIndexPath::indexPathForRow(static_cast<long>(i), 1));
    if (!cell) break;
    auto c = (*detail->commentArray())[i];
    if (UIHomeViewCell::getHeightWithComment(c, detail->actionType()) != 65) continue;
    oneLineSeen = true;
    EXPECT_EQ(cell->frame().size.height, 65) << cell->dump();
  }
  EXPECT_TRUE(oneLineSeen);
  EXPECT_EQ(bus->count(kLogAction, 8), 1);
  EXPECT_TRUE(matchesGolden(app->window()->compositeFrame(), "news_detail_comments"));

  // The return button closes the detail through the screen; the rows get their frames back.
  ASSERT_TRUE(detail->toolBar());
  ASSERT_TRUE(ScreenDriver::tap(detail->toolBar()->viewWithTag(UINaviComView::kReturnTag)));
  advance(0.9);
  EXPECT_FALSE(screen->contentView());
  EXPECT_FALSE(detail->superview());
  for (const auto& [cell, frame] : frames) EXPECT_EQ(cell->frame(), frame) << cell->dump();
  EXPECT_EQ(bus->count(kLogAction, 8), 1);
}

TEST_F(AppTest, TheDetailOfARowFurtherDownFillsTheScreenWhereverTheListWasScrolled) {
  storeClientKey();
  launch();
  ASSERT_TRUE(waitFor([&] { return startedUp(); }));
  advance(3);
  ASSERT_TRUE(tapTile("要闻"));
  auto screen = std::dynamic_pointer_cast<ChannelViewController>(
      app->navigationController()->topViewController());
  ASSERT_TRUE(screen);
  ASSERT_TRUE(advanceUntil([&] { return screen->statusCount() == 20; }, 0.2));
  advance(1);
  if (auto help = ScreenDriver::findIdentifier("listHelp")) {
    ASSERT_TRUE(ScreenDriver::tap(help));
  }

  // The reader scrolls on a little and opens row 4.
  auto table = screen->dataTableView();
  ASSERT_TRUE(ScreenDriver::drag(CGPointMake(160, 400), CGPointMake(160, 200), 0.5));
  advance(3);
  ASSERT_GT(table->contentOffset().y, 300);
  table->layoutIfNeeded();
  auto row4 = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(4, 0));
  ASSERT_TRUE(row4);
  auto status = std::dynamic_pointer_cast<Status>(itemViewOf(row4)->weiboitem());
  ASSERT_TRUE(status);
  CGPoint point = row4->convertPointToView(CGPointMake(6, 60), nullptr);
  ASSERT_TRUE(point.y > 20 && point.y < 416);
  ASSERT_EQ(app->window()->hitTest(point, nullptr), row4->contentView());
  ASSERT_TRUE(ScreenDriver::tap(point));
  auto detail = screen->contentView();
  ASSERT_TRUE(detail);
  advance(0.9);
  if (auto help = ScreenDriver::findIdentifier("detailHelp")) {
    ASSERT_TRUE(ScreenDriver::tap(help));
  }
  // The pictures it shows are on disk and drawn before the frame is taken.
  ASSERT_TRUE(waitForDetailPictures(*detail, *status));
  advance(1);
  detail->ctableView()->reloadData();
  advance(0.5);

  // The detail covers the screen's view from its top, under the status strip, with its
  // toolbar at the bottom of the screen.
  const CGFloat screenHeight = UIScreen::mainScreen()->bounds().size.height;
  EXPECT_EQ(detail->frame(), CGRectMake(0, 0, 320, screenHeight - 20));
  EXPECT_EQ(detail->convertPointToView(CGPointMake(0, 0), nullptr).y, 20);
  ASSERT_TRUE(detail->toolBar());
  CGRect bar = detail->toolBar()->convertRectToView(detail->toolBar()->bounds(), nullptr);
  EXPECT_EQ(CGRectGetMaxY(bar), screenHeight) << detail->toolBar()->dump();
  ASSERT_TRUE(ScreenDriver::findIdentifier("returnBtn"));
  // Its item, not the stretched row behind it, takes a tap near the top.
  auto top = app->window()->hitTest(CGPointMake(300, 60), nullptr);
  ASSERT_TRUE(top);
  EXPECT_TRUE(top->isDescendantOfView(detail)) << top->className();
  EXPECT_EQ(std::dynamic_pointer_cast<Status>(detail->contentCell()->weiboitem()), status);
  // The toolbar's menu opens by itself a second after the toolbar first shows (a first-time
  // hint): the picture shows it open over the detail's foot.
  EXPECT_TRUE(matchesGolden(app->window()->compositeFrame(), "news_detail_row4_after_scroll"));

  // Closed, the list is as the reader left it.
  ASSERT_TRUE(ScreenDriver::tap(detail->toolBar()->viewWithTag(UINaviComView::kReturnTag)));
  advance(0.9);
  EXPECT_FALSE(screen->contentView());
  EXPECT_EQ(row4->convertPointToView(CGPointMake(6, 60), nullptr), point);
}

TEST_F(AppTest, WithNoAccountBoundTheDetailsRepostAndCommentButtonsAskToBindInADrawnAlert) {
  storeClientKey();
  launch();
  ASSERT_TRUE(waitFor([&] { return startedUp(); }));
  advance(3);
  ASSERT_FALSE(NSWeiBoNet::isLoginedNoPrompt());
  auto screen = pushNewsChannel();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(ScreenDriver::tapIdentifier("listHelp"));

  // The detail of the first row with comments, with them, their heads and the item's picture.
  auto table = screen->dataTableView();
  ASSERT_TRUE(advanceUntil([&] { return thumbnailsShown(table); }, 0.1));
  table->layoutIfNeeded();
  std::shared_ptr<UITableViewCell> tapped;
  StatusPtr status;
  for (const auto& cell : table->visibleCells()) {
    auto item = itemViewOf(cell);
    auto s = item ? std::dynamic_pointer_cast<Status>(item->weiboitem()) : nullptr;
    if (s && s->commentsCount > 0) {
      tapped = cell;
      status = s;
      break;
    }
  }
  ASSERT_TRUE(tapped);
  std::filesystem::remove(UIFilePath::cacheCommentPath(std::to_string(status->statusId)));
  ASSERT_TRUE(ScreenDriver::tap(tapped->convertPointToView(CGPointMake(6, 90), nullptr)));
  advance(0.86);
  auto detail = screen->contentView();
  ASSERT_TRUE(detail && detail->ctableView());
  ASSERT_TRUE(ScreenDriver::tapIdentifier("detailHelp"));
  ASSERT_TRUE(waitFor([&] { return detail->commentArray().has_value() && !detail->isInLoad(); }));
  advance(0.1);
  ASSERT_TRUE(waitForDetailPictures(*detail, *status));
  advance(0.6);
  detail->ctableView()->reloadData();
  advance(0.1);
  // The item's picture is read and laid out at its own size (a placeholder is 50 wide): the row
  // is built again until the picture is in memory too.
  if (!status->bmiddlePic.empty()) {
    ASSERT_TRUE(waitFor([&] {
      auto picture = detail->contentCell()->viewWithTag(45);
      if (picture && picture->frame().size.width > 50) return true;
      detail->reloadContentCell();
      return false;
    }));
    detail->ctableView()->reloadData();
    advance(0.1);
  }

  // The item's own repost (tag 1) and comment (tag 2) buttons.
  auto button = [&](long tag) -> std::shared_ptr<UIView> {
    for (const auto& v : detail->contentCell()->subviews())
      if (v->tag() == tag && std::dynamic_pointer_cast<UIButton>(v)) return v;
    return nullptr;
  };
  for (long tag : {1L, 2L}) {
    SCOPED_TRACE(tag);
    ASSERT_TRUE(ScreenDriver::tap(button(tag)));
    // The bind prompt, drawn over the detail in a window of its own; the detail stays.
    auto alerts = UIApplicationDriver::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    auto alert = alerts[0];
    EXPECT_EQ(alert->title(), "温馨提示");
    EXPECT_EQ(alert->message(), "您还没有绑定微博账号，是否现在绑定？");
    ASSERT_TRUE(alert->window());
    EXPECT_NE(alert->window(), app->window());
    EXPECT_EQ(ScreenDriver::findText("温馨提示")->window(), alert->window());
    if (tag == 1) {
      EXPECT_TRUE(matchesGolden(app->window()->compositeFrame(), "bind_alert_over_detail"));
    }
    // Nothing below answers while it is up: the detail's button again, then the return button.
    ASSERT_TRUE(ScreenDriver::tap(button(tag)));
    ASSERT_TRUE(ScreenDriver::tap(detail->toolBar()->viewWithTag(UINaviComView::kReturnTag)));
    advance(0.9);
    EXPECT_EQ(UIApplicationDriver::visibleAlerts(),
              std::vector<std::shared_ptr<UIAlertView>>{alert});
    EXPECT_EQ(screen->contentView(), detail);
    // 取消: the prompt goes, and with it its window; the detail answers again.
    ASSERT_TRUE(ScreenDriver::tapText("取消"));
    EXPECT_TRUE(UIApplicationDriver::visibleAlerts().empty());
    EXPECT_FALSE(alert->window());
    EXPECT_FALSE(ScreenDriver::findText("温馨提示"));
    EXPECT_EQ(UIApplication::sharedApplication()->windows().back(), app->window());
  }
  ASSERT_TRUE(ScreenDriver::tap(detail->toolBar()->viewWithTag(UINaviComView::kReturnTag)));
  advance(0.9);
  EXPECT_FALSE(screen->contentView());
}

// The reader reads the comments to their end and turns to the reposts tab of an item nobody
// reposted: under the tabs, which stay at the top, it says why the list is empty.
TEST_F(AppTest, AnEmptyRepostsTabSaysSoUnderItsTabsAtTheEndOfALongCommentList) {
  auto screen = openNewsChannel();
  ASSERT_TRUE(screen);
  auto table = screen->dataTableView();
  table->layoutIfNeeded();
  std::shared_ptr<UITableViewCell> tapped;
  for (const auto& cell : table->visibleCells()) {
    auto item = itemViewOf(cell);
    auto s = item ? std::dynamic_pointer_cast<Status>(item->weiboitem()) : nullptr;
    if (s && s->commentsCount >= 10 && s->retweetsCount == 0) {
      tapped = cell;
      break;
    }
  }
  ASSERT_TRUE(tapped);
  ASSERT_TRUE(ScreenDriver::tap(tapped->convertPointToView(CGPointMake(6, 90), nullptr)));
  auto detail = screen->contentView();
  ASSERT_TRUE(detail);
  ASSERT_TRUE(advanceUntil([&] { return detail->ctableView() != nullptr; }, 0.1));
  if (auto help = ScreenDriver::findIdentifier("detailHelp")) ASSERT_TRUE(ScreenDriver::tap(help));
  ASSERT_TRUE(waitFor([&] { return detail->commentArray().has_value() && !detail->isInLoad(); }));
  // The first detail opens its menu by itself once, to show it: the tool button puts it away.
  advance(1.5);
  auto bar = detail->toolBar();
  if (bar->frame().size.height > 44) {
    ASSERT_TRUE(ScreenDriver::tap(bar->viewWithTag(UINaviComView::kToolTag)));
    advance(1);
  }
  ASSERT_EQ(bar->frame().size.height, 44);
  // To the end of the comments, as far as the list scrolls at rest (a pull past it would ask to
  // bind for the next page).
  auto list = detail->ctableView();
  list->layoutIfNeeded();
  list->setContentOffset(CGPointMake(
      0, list->contentSize().height + list->contentInset().bottom - list->frame().size.height));
  advance(1);
  ASSERT_GE(list->contentOffset().y + list->frame().size.height,
            list->contentSize().height + list->contentInset().bottom - 1);

  auto tabs = detail->headContentView();
  ASSERT_TRUE(tabs);
  ASSERT_TRUE(ScreenDriver::tap(tabs->viewWithTag(2)));
  advance(0.5);
  ASSERT_TRUE(detail->isShowRet());
  ASSERT_FALSE(detail->isInLoad());
  advance(1);
  auto said = ScreenDriver::findText("点击绑定紫扎微博查看更多转发");
  ASSERT_TRUE(said) << app->window()->dump();
  CGRect text = said->convertRectToView(said->bounds(), nullptr);
  CGRect header = tabs->convertRectToView(tabs->bounds(), nullptr);
  CGRect buttons = bar->convertRectToView(bar->bounds(), nullptr);
  EXPECT_GE(text.origin.y, CGRectGetMaxY(header)) << app->window()->dump();
  EXPECT_LE(CGRectGetMaxY(text), buttons.origin.y);
  EXPECT_EQ(header.origin.y, 20);
}
