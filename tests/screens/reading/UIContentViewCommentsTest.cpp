// The item detail view's comment and repost lists: what the row under the tabs says when a
// list is long, empty, never asked for or failed to load, for a reader with or without a bound
// account, and the repost tab paging through the platform's reposts.
#include <gtest/gtest.h>

#include "screens/reading/UIContentViewTestSupport.h"

namespace {

using namespace contentviewtest;

TEST_F(UIContentViewTest, ACommentListLongerThanTheItemsCountRaisesItAndTellsTheScreen) {
  // The list counted one; the detail's first page holds twenty: the screen hears of the new
  // count, so that the row under the detail and the cached page show it too.
  auto item = demoStatus(kCommented, "【行业信用评价结果公布】", 1, 38);
  open(item);
  ASSERT_TRUE(waitForComments());
  EXPECT_EQ(item->commentsCount, 20);
  EXPECT_NE(std::find(screen->calls.begin(), screen->calls.end(),
                      "refreshStatues " + std::to_string(kCommented)),
            screen->calls.end());
}

TEST_F(UIContentViewTest, ANilCommentListShowsOneTallRowWhoseTextSaysWhy) {
  struct Case {
    const char* name;
    bool bound;
    bool loading;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {"loading", false, true, {"正在加载评论..."}},
      // Offline nothing could be asked: that is no word on the item's comments.
      {"unbound", false, false, {"网络不可用，请检查网络设置"}},
      {"bound", true, false, {"网络不可用，请检查网络设置"}},
  };
  // The server keeps silent: a first page asked for never answers.
  server.script("/Channels/Comments.aspx", zept::server::EndpointScript::goSilent());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    account->uid = c.bound ? "2010000001" : "";
    // Offline nothing is asked and nothing is loading.
    NSGlobe::getEngine()->setCurNetStatus(c.loading ? 1 : 0);
    open(demoStatus(kCommented, "【行业信用评价结果公布】", 25, 38));
    EXPECT_FALSE(view->commentArray().has_value());
    EXPECT_EQ(view->isInLoad(), c.loading);
    EXPECT_EQ(rows(1), 1);
    // The screen under the tabs; its blank lies under the floating toolbar, so the table
    // keeps no room past its end for the bar.
    EXPECT_EQ(height(1, 0), 430);
    EXPECT_EQ(view->ctableView()->contentInset().bottom, 0);
    EXPECT_EQ(rowTexts(1, 0), c.texts);
    if (c.loading) {
      ASSERT_TRUE(view->indicatorView());
      EXPECT_TRUE(view->indicatorView()->isAnimating());
    }
    view->removeAllView();
  }
}

// Comments that could not be loaded are not comments that are absent, for a reader with no
// bound account too: the row says the load failed, and a tap asks again rather than opening the
// sign-in page, as binding would not bring them.  The walk's case: 评论:25 over the row.
TEST_F(UIContentViewTest, AnUnboundReaderWhoseCommentsFailIsToldSoAndATapAsksAgain) {
  server.script("/Channels/Comments.aspx",
                zept::server::EndpointScript::failWith(500).forRequests(1));
  open(demoStatus(kCommented, "【行业信用评价结果公布】", 25, 38));
  ASSERT_TRUE(waitFor([&] { return !view->isInLoad(); }));
  EXPECT_FALSE(view->commentArray().has_value());
  EXPECT_EQ(rowUnderTheTabs(view), std::vector<std::string>{"加载失败，请稍后再试"});
  std::string dump = view->dump();
  EXPECT_NE(dump.find("评论:25"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("点击绑定紫扎微博查看更多评论"), std::string::npos) << dump;

  MainLoop::advance(3);  // the prompts go
  bus->posts.clear();
  ASSERT_TRUE(ScreenDriver::tapText("加载失败，请稍后再试"));
  EXPECT_EQ(requests(toInt(RequestType::CommentList)).size(), 1u);
  ASSERT_TRUE(waitForComments());
  MainLoop::advance(1);
  EXPECT_EQ(account->signInsStarted, 0);
  EXPECT_EQ(view->commentArray()->size(), 20u);
  auto texts = rowUnderTheTabs(view);
  ASSERT_FALSE(texts.empty());
  EXPECT_NE(texts[0], "加载失败，请稍后再试");
}

// The repost tab of an unbound reader asks for nothing: its row offers the binding, and a tap
// there starts it.  An item without comments asks nothing either, with a network or without.
TEST_F(UIContentViewTest, WhatWasNeverAskedForStillOffersTheBinding) {
  NSGlobe::getEngine()->setCurNetStatus(0);
  open(demoStatus(kCommented, "【行业信用评价结果公布】", 0, 38));
  ASSERT_TRUE(waitFor([&] { return !view->isInLoad(); }));
  EXPECT_EQ(rowUnderTheTabs(view), std::vector<std::string>{"点击绑定紫扎微博查看更多评论"});
  view->removeAllView();

  NSGlobe::getEngine()->setCurNetStatus(1);
  open(demoStatus(kCommented, "【行业信用评价结果公布】", 25, 38));
  ASSERT_TRUE(waitForComments());
  auto header = tabHeader();
  header->tapSelect(Value(std::static_pointer_cast<NSObject>(header->viewWithTag(2))));
  MainLoop::advance(0.11);
  ASSERT_TRUE(view->isShowRet());
  EXPECT_EQ(rowUnderTheTabs(view), std::vector<std::string>{"点击绑定紫扎微博查看更多转发"});
  ASSERT_TRUE(ScreenDriver::tapText("点击绑定紫扎微博查看更多转发"));
  MainLoop::advance(1);
  EXPECT_EQ(account->signInsStarted, 1);
}

// Without a bound account, scrolling to the end of a long comment list, or pulling past it,
// fetches nothing and asks nobody to bind: only the row that says so takes a tap for that.
TEST_F(UIContentViewTest, ScrollingToTheEndOfTheCommentsAsksNobodyToBind) {
  open(demoStatus(kCommented, "【行业信用评价结果公布】", 25, 38));
  ASSERT_TRUE(waitForComments());
  ASSERT_FALSE(view->commentArray()->empty());
  // As if the server had more for a bound reader.
  view->commentArray()->back()->cursorId = "12345";
  auto table = view->ctableView();
  table->layoutIfNeeded();
  table->setContentOffset(
      CGPointMake(0, table->contentSize().height - table->bounds().size.height));
  bus->posts.clear();
  view->willLoadMore(Value());
  view->loadMoreData();
  MainLoop::advance(1);
  EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
  EXPECT_EQ(bus->count(kGlobeRequest), 0);
}

TEST_F(UIContentViewRepostTest, TheRepostTabPagesThroughThePlatformsReposts) {
  auto s = demoStatus(kPlatformLinked, "【贝乐宝完成新一轮融资】", 0, static_cast<int>(kReposts));
  s->vorluId = kLinking;
  std::filesystem::remove(UIFilePath::cacheRetweetPath(std::to_string(kPlatformLinked)));
  open(s);
  auto header = tabHeader();
  ASSERT_TRUE(header);
  bus->posts.clear();
  header->tapSelect(Value(std::static_pointer_cast<NSObject>(header->viewWithTag(2))));
  MainLoop::advance(0.11);
  ASSERT_TRUE(view->isShowRet());
  const std::string id = std::to_string(kPlatformLinked);
  auto first = requests(toInt(RequestType::PlatformReposts));
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(BusRecorder::texts(first[0].data), (std::vector<std::string>{id, "0", "20"}));

  ASSERT_TRUE(waitFor([&] { return view->retweetArray().has_value() && !view->isInLoad(); }));
  ASSERT_EQ(view->retweetArray()->size(), 20u);
  const std::string cursor = view->retweetArray()->back()->cursor_id;
  EXPECT_NE(cursor, "0");
  // Twenty reposts and a further page: the extra row offers it.
  EXPECT_EQ(rows(1), 21);
  EXPECT_EQ(rowTexts(1, 20), std::vector<std::string>{"查看更多转发"});
  // A repost row has no reply button (its text takes the button's room).
  auto row = view->tableViewCellForRowAtIndexPath(view->ctableView(), NSIndexPath{1, 0});
  std::string dump = row->contentView()->dump();
  EXPECT_NE(dump.find("UIHomeViewCell"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("inCommont"), std::string::npos) << dump;

  // A tap on the extra row asks for the next page from the last cursor.
  bus->posts.clear();
  view->tableViewDidSelectRowAtIndexPath(view->ctableView(), NSIndexPath{1, 20});
  auto more = requests(toInt(RequestType::PlatformReposts));
  ASSERT_EQ(more.size(), 1u);
  EXPECT_EQ(BusRecorder::texts(more[0].data), (std::vector<std::string>{id, cursor, "20"}));
  ASSERT_TRUE(waitFor([&] { return view->retweetArray()->size() == kReposts; }));
  auto asked = platform->requests("/2/statuses/repost_timeline.json");
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].paramOr("max_id"), "0");
  EXPECT_EQ(asked[1].paramOr("max_id"), cursor);
  // The last page ends the list.
  EXPECT_EQ(view->retweetArray()->back()->cursor_id, "0");
  EXPECT_EQ(rows(1), static_cast<long>(kReposts) + 1);
  EXPECT_EQ(rowTexts(1, kReposts), std::vector<std::string>{"已经是最后一条"});
}

// The comment tab of a bound reader reads the platform too.
using UIContentViewBoundTest = UIContentViewRepostTest;

// The walk's case: the item says it has 25 comments, and none could be loaded.  The row under
// the tabs says the load failed, not that the item has none; the tab keeps the item's count,
// and a tap on the row asks again.
TEST_F(UIContentViewBoundTest, CommentsFromAStoppedServerAreToldAsNotLoaded) {
  platform->stop();
  open(demoStatus(kPlatformLinked, "【贝乐宝完成新一轮融资】", 25, 38));
  ASSERT_TRUE(waitFor([&] { return !view->isInLoad(); }));
  EXPECT_FALSE(view->commentArray().has_value());
  EXPECT_EQ(rowUnderTheTabs(view), std::vector<std::string>{"加载失败，请稍后再试"});
  std::string dump = view->dump();
  EXPECT_NE(dump.find("评论:25"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("暂无评论"), std::string::npos) << dump;

  MainLoop::advance(3);  // the prompts go
  bus->posts.clear();
  ASSERT_TRUE(ScreenDriver::tapText("加载失败，请稍后再试"));
  EXPECT_EQ(requests(toInt(RequestType::PlatformComments)).size(), 1u);
  ASSERT_TRUE(waitFor([&] { return !view->isInLoad(); }));
  EXPECT_EQ(rowUnderTheTabs(view), std::vector<std::string>{"加载失败，请稍后再试"});
}

TEST_F(UIContentViewBoundTest, AFirstPageAnsweredWithAnErrorIsToldAsFailedUntilATapBringsIt) {
  struct Case {
    const char* name;
    const char* route;
    bool reposts;
    const char* loading;
  };
  const Case cases[] = {
      {"comments", "/2/comments/show.json", false, "正在加载评论..."},
      {"reposts", "/2/statuses/repost_timeline.json", true, "正在加载转发..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform->script(c.route, zept::server::EndpointScript::failWith(500).forRequests(1));
    open(demoStatus(kPlatformLinked, "【贝乐宝完成新一轮融资】", 25, 25));
    if (c.reposts) {
      ASSERT_TRUE(waitFor([&] { return !view->isInLoad(); }));
      auto header = tabHeader();
      header->tapSelect(Value(std::static_pointer_cast<NSObject>(header->viewWithTag(2))));
      MainLoop::advance(0.11);
      ASSERT_TRUE(view->isShowRet());
    }
    ASSERT_TRUE(waitFor([&] { return !view->isInLoad(); }));
    EXPECT_EQ(rowUnderTheTabs(view), std::vector<std::string>{"加载失败，请稍后再试"});
    std::string dump = view->dump();
    EXPECT_NE(dump.find("评论:25"), std::string::npos) << dump;
    EXPECT_NE(dump.find("转发:25"), std::string::npos) << dump;

    MainLoop::advance(3);
    ASSERT_TRUE(ScreenDriver::tapText("加载失败，请稍后再试"));
    EXPECT_EQ(rowUnderTheTabs(view), std::vector<std::string>{c.loading});
    ASSERT_TRUE(waitFor([&] { return !view->isInLoad(); }));
    size_t n = c.reposts ? view->retweetArray().value_or(StatusArray{}).size()
                         : view->commentArray().value_or(CommentArray{}).size();
    EXPECT_GT(n, 0u);
    auto texts = rowUnderTheTabs(view);
    ASSERT_FALSE(texts.empty());
    EXPECT_NE(texts[0], "加载失败，请稍后再试");
    view->removeAllView();
  }
}

// A list that came and is empty still says so.
TEST_F(UIContentViewBoundTest, ATrulyEmptyListStillSaysItHasNone) {
  // A platform status nobody commented on or reposted.
  open(demoStatus(3600000000000004, "母婴门店会员日", 0, 0));
  ASSERT_TRUE(waitFor([&] { return view->commentArray().has_value() && !view->isInLoad(); }));
  EXPECT_TRUE(view->commentArray()->empty());
  EXPECT_EQ(rowUnderTheTabs(view), std::vector<std::string>{"暂无评论"});
  auto header = tabHeader();
  header->tapSelect(Value(std::static_pointer_cast<NSObject>(header->viewWithTag(2))));
  MainLoop::advance(0.11);
  ASSERT_TRUE(waitFor([&] { return view->retweetArray().has_value() && !view->isInLoad(); }));
  EXPECT_TRUE(view->retweetArray()->empty());
  EXPECT_EQ(rowUnderTheTabs(view), std::vector<std::string>{"暂无转发"});
}

}  // namespace
