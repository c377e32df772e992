// The item detail view on its own, over a shown window: a feed item view of a demo status, a
// delegate that records what the view hands to its screen, the dispatcher and the local content
// server on loopback, and the virtual clock.  What goes out is read from the bus and from the
// server's request log; what the reader sees from the table's rows.
#include <gtest/gtest.h>

#include "screens/reading/UIContentViewTestSupport.h"

namespace {

using namespace contentviewtest;

TEST_F(UIContentViewTest, OpeningAStatusWithCommentsAsksTheServerListAndLogsTheReadOnce) {
  open(demoStatus(kCommented, "【行业信用评价结果公布】", 25, 38));
  auto asked = requests(toInt(RequestType::CommentList));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(BusRecorder::texts(asked[0].data),
            (std::vector<std::string>{std::to_string(kCommented), "0", "20"}));
  EXPECT_EQ(bus->count(kLogAction, 8), 1);
  ASSERT_TRUE(waitForComments());
  ASSERT_EQ(view->commentArray()->size(), 20u);
  // Twenty comments and more to come: one row more, the one that asks for them.
  EXPECT_EQ(rows(1), 21);
  EXPECT_EQ(bus->count(kLogAction, 8), 1);
  EXPECT_EQ(server.requests("/Channels/Comments.aspx").size(), 1u);
  auto r = server.requests("/Channels/Comments.aspx")[0];
  EXPECT_EQ(param(r, "blog_id"), std::to_string(kCommented));

  // A row reads "name: text (time)"; the newest comment is first.
  const auto& first = (*view->commentArray())[0];
  auto texts0 = rowTexts(1, 0);
  ASSERT_FALSE(texts0.empty());
  EXPECT_EQ(texts0[0].rfind(first->user->screenName + ": " + first->text + " (", 0), 0u)
      << texts0[0];
}

TEST_F(UIContentViewTest, TheOpenedDetailLooksRight) {
  open(
      demoStatus(kCommented, "【行业信用评价结果公布】孕婴童行业首批企业信用评价结果公布", 25, 38));
  ASSERT_TRUE(waitForComments());
  // The heads of the rows on screen come from the server; the rows are built again with them.
  auto headsCached = [&] {
    for (size_t i = 0; i < 5; ++i) {
      auto path = UIFilePath::getImageWithPath((*view->commentArray())[i]->user->profileImageUrl);
      if (!path || !std::filesystem::exists(*path)) return false;
    }
    return true;
  };
  ASSERT_TRUE(waitFor(headsCached));
  MainLoop::advance(0.1);
  view->ctableView()->reloadData();
  MainLoop::advance(0.5);
  std::string dump = view->dump();
  EXPECT_NE(dump.find("评论:25"), std::string::npos) << dump;
  EXPECT_NE(dump.find("转发:38"), std::string::npos) << dump;
  // The views lie at the top of the window, where the status bar would cover them.
  UIApplication::sharedApplication()->setStatusBarHidden(true);
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "detail-view-comments"));
  UIApplication::sharedApplication()->setStatusBarHidden(false);
}

// The like badge at the top right of the detail holds its count whole, on the screen: three
// digits (the demo's 230) and four, by day and at night.
TEST_F(UIContentViewTest, TheLikeBadgeHoldsThreeAndFourDigitsByDayAndAtNight) {
  struct Case {
    int theme;
    int likes;
    const char* golden;
  };
  const Case cases[] = {{1, 230, "detail-like-badge-230"},
                        {1, 2660, "detail-like-badge-2660"},
                        {2, 230, "detail-like-badge-230-night"},
                        {2, 2660, "detail-like-badge-2660-night"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    UIBkImageView::setThemeBarImage(c.theme);
    NSGlobe::getEngine()->setThemeNum(c.theme);
    auto s = demoStatus(kCommented, "【行业信用评价结果公布】", 25, 38);
    s->likeCount = c.likes;
    s->user->screenName = "育儿观察与行业动态一周汇总频道";
    open(s);
    MainLoop::advance(0.5);
    window->layoutIfNeeded();
    auto item = view->contentCell();
    ASSERT_TRUE(item);
    auto badge = item->viewWithTag(UIHomeViewCell::kLikeButtonTag);
    auto count =
        std::dynamic_pointer_cast<UILabel>(item->viewWithTag(UIHomeViewCell::kLikeCountTag));
    auto heart = item->viewWithTag(UIHomeViewCell::kLikeIconTag);
    ASSERT_TRUE(badge && count && heart);
    EXPECT_EQ(count->text(), std::to_string(c.likes));
    // The badge lies on the screen, the count's text within the badge's round ends, right of
    // the heart.
    CGRect onScreen = badge->convertRectToView(badge->bounds(), nullptr);
    EXPECT_LE(CGRectGetMaxX(onScreen), 320);
    CGRect text = count->textRectForBounds(count->bounds(), 1);
    CGRect textInBadge = count->convertRectToView(text, badge.get());
    const CGFloat round = badge->bounds().size.height / 2;
    EXPECT_GE(textInBadge.origin.x, CGRectGetMaxX(heart->frame()));
    EXPECT_LE(CGRectGetMaxX(textInBadge), badge->bounds().size.width - round / 2)
        << "text " << textInBadge.origin.x << "+" << textInBadge.size.width << " in a badge "
        << badge->bounds().size.width << " wide";
    // The header as the reader sees it, the status bar away.
    UIApplication::sharedApplication()->setStatusBarHidden(true);
    auto header =
        CGImage::createWithImageInRect(window->compositeFrame(), CGRectMake(0, 0, 640, 140));
    EXPECT_TRUE(matchesGolden(header, c.golden));
    UIApplication::sharedApplication()->setStatusBarHidden(false);
    view->removeAllView();
  }
}

TEST_F(UIContentViewTest, TabsShowTheCountsAndSwitchTheListAfterATenthOfASecond) {
  open(demoStatus(kCommented, "【行业信用评价结果公布】", 5, 3));
  auto header = tabHeader();
  ASSERT_TRUE(header);
  auto title = [&](long tag) { return tabTitle(header, tag); };
  auto repost = std::dynamic_pointer_cast<UIButton>(header->viewWithTag(2));
  auto comment = std::dynamic_pointer_cast<UIButton>(header->viewWithTag(3));
  EXPECT_EQ(title(2), "转发:3");
  EXPECT_EQ(title(3), "评论:5");
  EXPECT_TRUE(comment->titleColorForState(UIControlStateNormal)->isEqual(*UIColor::redColor()));

  // The shown tab: nothing happens, nothing is asked.
  bus->posts.clear();
  header->tapSelect(Value(std::static_pointer_cast<NSObject>(comment)));
  MainLoop::advance(0.2);
  EXPECT_FALSE(view->isShowRet());
  EXPECT_EQ(bus->count(kGlobeRequest), 0);
  // The other one: the view hears of it a tenth of a second later.
  header->tapSelect(Value(std::static_pointer_cast<NSObject>(repost)));
  MainLoop::advance(0.05);
  EXPECT_FALSE(view->isShowRet());
  MainLoop::advance(0.06);
  EXPECT_TRUE(view->isShowRet());
  EXPECT_TRUE(repost->titleColorForState(UIControlStateNormal)->isEqual(*UIColor::redColor()));

  header->refreshCount(-1, 7);
  EXPECT_EQ(title(2), "转发:3");
  EXPECT_EQ(title(3), "评论:7");
}

TEST_F(UIContentViewTest, SectionHeightsFollowTheItemAndTheTabHeader) {
  open(demoStatus(kCommented, "【行业信用评价结果公布】", 25, 38));
  ASSERT_TRUE(waitForComments());
  EXPECT_EQ(rows(0), 1);
  EXPECT_EQ(height(0, 0), view->contentCell()->frame().size.height + 20);
  EXPECT_EQ(view->tableViewHeightForHeaderInSection(view->ctableView(), 0), 0);
  EXPECT_EQ(view->tableViewHeightForHeaderInSection(view->ctableView(), 1), 30);
  // Section 1 fills at least 430 points: the last row takes what the others leave.
  long n = rows(1);
  CGFloat sum = 0;
  for (long i = 0; i < n; ++i) sum += height(1, i);
  EXPECT_GE(sum, 430);
  EXPECT_EQ(height(1, n - 1), 30);
}

// The toolbar floats over the table's end.  A long list keeps room past its end for it, so
// that its last row rests above the bar; a short one fills the screen under its tabs and needs
// none, so that at its end the tabs sit at the top with the first row's text below them.
TEST_F(UIContentViewTest, AShortListFillsTheScreenUnderItsTabsAndALongOneRestsAboveTheBar) {
  const CGFloat bar = 44;
  auto atTheEnd = [&] {
    auto table = view->ctableView();
    table->layoutIfNeeded();
    CGFloat end =
        table->contentSize().height + table->contentInset().bottom - table->frame().size.height;
    table->setContentOffset(CGPointMake(0, end));
    table->layoutIfNeeded();
    return end;
  };
  auto sectionHeight = [&] {
    CGFloat sum = 0;
    for (long i = 0, n = rows(1); i < n; ++i) sum += height(1, i);
    return sum;
  };

  // One comment, from the cache: the comment and the row that says it was the last.
  writeCommentCache(
      kCommented,
      R"({"comments":[{"id":1,"text":"好","created_at":"Thu Jun 13 18:08:00 +0800 2013",)"
      R"("user":{"id":7,"screen_name":"小店"}}],"next_cursor":0,"total_number":1})");
  open(demoStatus(kCommented, "【行业信用评价结果公布】", 25, 38));
  ASSERT_TRUE(view->commentArray());
  ASSERT_EQ(view->commentArray()->size(), 1u);
  ASSERT_EQ(view->toolBar()->frame().size.height, bar);
  EXPECT_EQ(rows(1), 2);
  EXPECT_EQ(sectionHeight(), 430);
  EXPECT_EQ(view->ctableView()->contentInset().bottom, 0);
  CGFloat end = atTheEnd();
  auto table = view->ctableView();
  EXPECT_EQ(table->rectForHeaderInSection(1).origin.y, end);
  EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath{1, 0}).origin.y, end + 30);
  view->removeAllView();
  std::filesystem::remove(UIFilePath::cacheCommentPath(std::to_string(kCommented)));

  // A page of twenty from the server: longer than the screen, and room for the bar.
  open(demoStatus(kCommented, "【行业信用评价结果公布】", 25, 38));
  ASSERT_TRUE(waitForComments());
  ASSERT_EQ(view->commentArray()->size(), 20u);
  EXPECT_GT(sectionHeight(), 430 + bar);
  table = view->ctableView();
  EXPECT_EQ(table->contentInset().bottom, bar);
  end = atTheEnd();
  long last = rows(1) - 1;
  EXPECT_EQ(CGRectGetMaxY(table->rectForRowAtIndexPath(NSIndexPath{1, last})),
            end + table->frame().size.height - bar);
  for (const auto& strip : {view->refreshHeaderView(), view->downRefresh()})
    EXPECT_EQ(strip->restingBottomInset(), bar);
}

TEST_F(UIContentViewTest, ASeminarPostWhoseContentComesBackEmptyStopsSayingItIsLoading) {
  server.script("/Dialog/DialogShow_Content.aspx",
                zept::server::EndpointScript::replyWith(R"({"ResultBoolean":true})"));
  open(demoStatus(kCommented, "用好宝宝成长节点", 0, 0), ListKind::OnlineSeminar);
  auto shownRow = [&] {
    view->ctableView()->layoutIfNeeded();
    std::vector<std::string> out;
    if (auto cell = view->ctableView()->cellForRowAtIndexPath(NSIndexPath{1, 0}))
      labelTexts(cell, out);
    return out;
  };
  EXPECT_EQ(shownRow(), (std::vector<std::string>{"正在加载评论..."}));
  ASSERT_TRUE(waitFor([&] { return !view->isInLoad(); }));
  EXPECT_EQ(shownRow(), (std::vector<std::string>{"点击绑定紫扎微博查看更多评论"}));
  EXPECT_FALSE(view->indicatorView() && view->indicatorView()->isAnimating());
}

TEST_F(UIContentViewTest, AdvertsOnAskTheWholeContentOrOnlyTheAdvertWhenCommentsAreCached) {
  setAdverts(true);
  struct Case {
    const char* name;
    bool cached;
    bool bound;
    std::vector<std::string> whole;
    int platformComments;
  };
  const std::string id = std::to_string(kCommented);
  const Case cases[] = {
      {"cached", true, false, {id, id, "1", "0", "1"}, 0},
      {"unbound", false, false, {id, id, "1", "1", "1"}, 0},
      {"bound", false, true, {id, id, "1", "0", "1"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(UIFilePath::cacheCommentPath(id));
    if (c.cached)
      writeCommentCache(
          kCommented,
          R"({"comments":[{"id":1,"text":"好","created_at":"Thu Jun 13 18:08:00 +0800 2013",)"
          R"("user":{"id":7,"screen_name":"小店"}}],"next_cursor":0,"total_number":1})");
    account->uid = c.bound ? "2010000001" : "";
    bus->posts.clear();
    open(demoStatus(kCommented, "【行业信用评价结果公布】", 25, 38));
    auto whole = requests(toInt(RequestType::ShowContent));
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(BusRecorder::texts(whole[0].data), c.whole);
    EXPECT_EQ(requests(toInt(RequestType::CommentList)).size(), 0u);
    EXPECT_EQ(static_cast<int>(requests(toInt(RequestType::PlatformComments)).size()),
              c.platformComments);
    // Nothing else goes out for the item.
    EXPECT_EQ(bus->count(kGlobeRequest), 1 + c.platformComments);
    if (c.cached) {
      ASSERT_TRUE(view->commentArray());
      EXPECT_EQ(view->commentArray()->size(), 1u);
    }
    view->removeAllView();
  }
}

TEST_F(UIContentViewTest, AdvertsOffAskNoWholeContent) {
  open(demoStatus(kCommented, "【行业信用评价结果公布】", 25, 38));
  EXPECT_EQ(requests(toInt(RequestType::ShowContent)).size(), 0u);
}

TEST_F(UIContentViewTest, ToolbarTagsBecomeScreenActions) {
  account->uid = "2010000001";
  open(demoStatus(kCommented, "【行业信用评价结果公布】", 25, 38));
  struct Case {
    long tag;
    std::vector<int> actions;
  };
  const Case cases[] = {{1, {2}}, {14, {2}}, {2, {3}},  {12, {3}},  {3, {4}},   {5, {6}},
                        {6, {8}}, {7, {}},   {8, {10}}, {13, {12}}, {17, {14}}, {99, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    screen->actions.clear();
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setTag(c.tag);
    view->toolBarAction(button);
    EXPECT_EQ(screen->actions, c.actions);
  }
}

TEST_F(UIContentViewTest, SearchIsOnlyForTheThirdKind) {
  account->uid = "2010000001";
  open(demoStatus(kCommented, "【行业信用评价结果公布】", 25, 38), ListKind::ThirdParty);
  auto button = UIButton::buttonWithType(UIButtonType::Custom);
  button->setTag(7);
  view->toolBarAction(button);
  EXPECT_EQ(screen->actions, std::vector<int>{9});
}

TEST_F(UIContentViewTest, TheFavouriteButtonAsksTheServerAndTellsTheScreen) {
  account->uid = "2010000001";
  bindAtContentServer(server, key, account->uid);
  open(demoStatus(kCommented, "【行业信用评价结果公布】", 25, 38));
  auto button = UIButton::buttonWithType(UIButtonType::Custom);
  button->setTag(4);
  view->toolBarAction(button);
  auto fav = requests(toInt(RequestType::AddFavorite));
  ASSERT_EQ(fav.size(), 1u);
  EXPECT_EQ(BusRecorder::texts(fav[0].data), std::vector<std::string>{std::to_string(kCommented)});
  ASSERT_TRUE(waitFor([&] { return item->favorited; }));
  EXPECT_EQ(screen->calls, std::vector<std::string>{"refreshStatues 10087"});
  // A favourite: the same button takes it back.
  view->toolBarAction(button);
  auto removed = requests(toInt(RequestType::RemoveFavorite));
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(BusRecorder::texts(removed[0].data),
            std::vector<std::string>{std::to_string(kCommented)});
  ASSERT_TRUE(waitFor([&] { return !item->favorited; }));
  EXPECT_EQ(requests(toInt(RequestType::AddFavorite)).size(), 1u);
}

TEST_F(UIContentViewTest, UnboundButtonsWaitForTheBindingAndRunAfterIt) {
  open(demoStatus(kCommented, "【行业信用评价结果公布】", 25, 38), ListKind::ThirdParty);
  bus->posts.clear();
  for (long tag = 1; tag <= 7; ++tag) {
    SCOPED_TRACE(tag);
    auto waiting = UIButton::buttonWithType(UIButtonType::Custom);
    waiting->setTag(tag);
    view->toolBarAction(waiting);
    EXPECT_EQ(view->evenItem().object<UIButton>(), waiting);
  }
  EXPECT_TRUE(screen->actions.empty());
  EXPECT_EQ(bus->count(kGlobeRequest), 0);
  auto button = UIButton::buttonWithType(UIButtonType::Custom);
  button->setTag(2);
  view->toolBarAction(button);
  EXPECT_TRUE(screen->actions.empty());
  EXPECT_EQ(view->evenItem().object<UIButton>(), button);
  account->uid = "2010000001";
  postNotification(kBindAccountOk, Value(), 147);
  EXPECT_EQ(screen->actions, std::vector<int>{3});
}

TEST_F(UIContentViewTest, TheReturnButtonClosesThroughTheScreen) {
  open(demoStatus(kCommented, "【行业信用评价结果公布】", 25, 38));
  auto button = UIButton::buttonWithType(UIButtonType::Custom);
  button->setTag(10);
  view->toolBarAction(button);
  EXPECT_EQ(screen->actions, std::vector<int>{1});
}

TEST_F(UIContentViewTest, TheLinkedArticleAddsItsRowAndAFailedLinkTriesTheNext) {
  open(demoStatus(kLinking, kLinkingText, 4, 71));
  auto asked = requests(toInt(RequestType::FullArticle));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(BusRecorder::texts(asked[0].data),
            (std::vector<std::string>{"http://t.ziza.example/Rt3xP9", "1", std::to_string(kLinking),
                                      std::to_string(kLinking)}));
  ASSERT_TRUE(waitFor([&] { return view->article() != nullptr; }));
  auto pages = server.requests("/News/NewsReader.aspx");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].paramOr("c_url"), "http://t.ziza.example/Rt3xP9");
  EXPECT_FALSE(view->article()->title.empty());
  EXPECT_EQ(view->article()->statusId, kLinking);
  EXPECT_EQ(rows(0), 2);
  EXPECT_EQ(height(0, 1), 120);
  // The row: the two rules, then the article with its title, read-later and read-now buttons.
  auto cell = view->tableViewCellForRowAtIndexPath(view->ctableView(), NSIndexPath{0, 1});
  std::string dump = cell->contentView()->dump();
  EXPECT_NE(dump.find("UIView frame=(15 0; 290 1)"), std::string::npos) << dump;
  EXPECT_NE(dump.find("UIView frame=(15 1; 290 1)"), std::string::npos) << dump;
  EXPECT_NE(dump.find("UIHomeViewCell frame=(15 0; 290 120)"), std::string::npos) << dump;
  EXPECT_NE(dump.find("text=\"" + view->article()->title + "\""), std::string::npos) << dump;
  EXPECT_NE(dump.find("tag=91 image=\"readLater\""), std::string::npos) << dump;
  EXPECT_NE(dump.find("image=\"readNow\""), std::string::npos) << dump;
  EXPECT_TRUE(cell->viewWithTag(UIContentView::kReadLaterTag));
  // A tap on the row opens the article through the screen (which heard of the comments the
  // item's count had not counted yet before).
  screen->calls.clear();
  view->tableViewDidSelectRowAtIndexPath(view->ctableView(), NSIndexPath{0, 1});
  EXPECT_EQ(screen->calls,
            std::vector<std::string>{"openArticleView " + view->article()->title + " NO"});
}

// The article pages kept on disk stay bounded: a page the detail fetches comes into a store
// trimmed first to its 99 newest pages.
TEST_F(UIContentViewTest, AFetchedArticlePageJoinsTheNewest99PagesKept) {
  const std::string link = "http://t.ziza.example/Rt3xP9";
  const std::filesystem::path fetched = *UIFilePath::localHTMLFilePath(link);
  const std::filesystem::path folder = fetched.parent_path();
  std::filesystem::create_directories(folder);
  auto stored = [&](int i) { return folder / ("stored" + std::to_string(i) + ".html"); };
  // 150 pages from earlier reading, page i i minutes old.
  const auto now = std::filesystem::file_time_type::clock::now();
  for (int i = 0; i < 150; ++i) {
    std::ofstream(stored(i)) << "<html><head><title>" << i << "</title></head></html>";
    std::filesystem::last_write_time(stored(i), now - std::chrono::minutes(i + 1));
  }
  auto count = [&] {
    return std::distance(std::filesystem::directory_iterator(folder),
                         std::filesystem::directory_iterator{});
  };
  ASSERT_EQ(count(), 150);

  open(demoStatus(kLinking, kLinkingText, 4, 71));
  ASSERT_TRUE(waitFor([&] { return view->article() != nullptr; }));
  EXPECT_TRUE(std::filesystem::exists(fetched));
  EXPECT_EQ(count(), 100) << "the 99 newest and the page just fetched";
  EXPECT_TRUE(std::filesystem::exists(stored(0)));
  EXPECT_TRUE(std::filesystem::exists(stored(98)));
  EXPECT_FALSE(std::filesystem::exists(stored(99)));
  EXPECT_FALSE(std::filesystem::exists(stored(149)));
}

TEST_F(UIContentViewTest, ASavedPageShowsItsSavedArticleOrElseItsTextBeforeTheServerIsAsked) {
  // The server keeps its reader page to itself, so that no answer rewrites the saved page.
  server.script("/News/NewsReader.aspx", zept::server::EndpointScript::goSilent());
  const std::string link = "http://t.ziza.example/Rt3xP9";
  const std::string pagePath = *UIFilePath::localHTMLFilePath(link);
  auto saved = OriginalArticle::initWithURL(link);
  saved->title = "稍后阅读里的文章";
  struct Case {
    const char* name;
    std::optional<std::string> page;  // the saved page's text; nullopt: no page
    bool savedArticle;
    const char* shownTitle;  // nullptr: nothing shown yet, the server is asked
    bool hasOriginal;
  } cases[] = {
      {"no page", std::nullopt, false, nullptr, false},
      {"a page", "<html><head><title>存下的页面</title></head></html>", false, "存下的页面", false},
      {"an empty page", "", false, nullptr, false},
      {"a page and a saved article", "<html><head><title>存下的页面</title></head></html>", true,
       "稍后阅读里的文章", true},
      {"a saved article without its page", std::nullopt, true, nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (auto old = OriginalArticle::articleWithURL(link)) OriginalArticle::removeArticle(*old);
    std::filesystem::remove(pagePath);
    if (c.page) {
      std::filesystem::create_directories(std::filesystem::path(pagePath).parent_path());
      std::ofstream(pagePath) << *c.page;
    }
    if (c.savedArticle) {
      ASSERT_TRUE(OriginalArticle::addArticle(*saved));
    }
    bus->posts.clear();
    open(demoStatus(kLinking, kLinkingText, 4, 71));
    EXPECT_EQ(requests(toInt(RequestType::FullArticle)).size(), c.shownTitle ? 0u : 1u);
    if (c.shownTitle) {
      ASSERT_TRUE(view->article());
      EXPECT_EQ(view->article()->title, c.shownTitle);
    } else {
      EXPECT_FALSE(view->article());
    }
    EXPECT_EQ(view->hasOriginalArticle(), c.hasOriginal);
    view->removeAllView();
    if (c.savedArticle) OriginalArticle::removeArticle(*saved);
  }
  std::filesystem::remove(pagePath);
}

TEST_F(UIContentViewTest, AReplyStartingWithZeroTriesTheSecondLinkOfTheText) {
  // The server keeps its reader page to itself: only the reply below answers link 1.
  server.script("/News/NewsReader.aspx", zept::server::EndpointScript::goSilent());
  open(demoStatus(kLinking, kLinkingText, 4, 71));
  EXPECT_EQ(view->originalURL(), "http://t.ziza.example/Rt3xP9");
  bus->posts.clear();
  view->articleCallback(Value("0abc"));
  auto asked = requests(toInt(RequestType::FullArticle));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(BusRecorder::texts(asked[0].data)[0], "http://t.ziza.example/Hc8wN4");
  EXPECT_EQ(view->originalURL(), "http://t.ziza.example/Hc8wN4");
  EXPECT_FALSE(view->article());
  // The second link fails as well: none is left, nothing more is asked.
  bus->posts.clear();
  view->articleCallback(
      Value(R"({"ResultBoolean":false,"ResultCode":1,"ResultMsg":"文章不存在"})"));
  EXPECT_EQ(requests(toInt(RequestType::FullArticle)).size(), 0u);
  EXPECT_FALSE(view->article());
}

TEST_F(UIContentViewTest, WithoutAnAccountThePlatformKindsShowTabsWithoutCounts) {
  open(demoStatus(kCommented, "【行业信用评价结果公布】", 5, 3), ListKind::FansStatusWall);
  auto header = tabHeader();
  ASSERT_TRUE(header);
  auto title = [&](long tag) { return tabTitle(header, tag); };
  EXPECT_EQ(title(2), "  转发  ");
  EXPECT_EQ(title(3), "  评论  ");
}

TEST_F(UIContentViewTest, TheAdvertBannerRowShowsOnlyOnceItsPictureIsOnDisk) {
  setAdverts(true);
  // The advert's picture comes in two halves, the second once the test lets it go: until then
  // it is not on disk, however slow or quick the machine is.
  const std::string banner = "/img/banner/ad_item_formula.jpg";
  server.script(banner, zept::server::EndpointScript::paced(2));
  open(demoStatus(kCommented, "【行业信用评价结果公布】", 25, 38));
  ASSERT_TRUE(waitFor([&] { return view->adInfo() != nullptr; }));
  ASSERT_EQ(view->adInfo()->c_img, server.url(banner));
  auto picture = UIFilePath::getImageWithPath(view->adInfo()->c_img, 0);
  ASSERT_TRUE(picture);
  ASSERT_TRUE(waitFor([&] { return !server.requests(banner).empty(); }));
  // Still downloading: no banner row yet.
  EXPECT_FALSE(view->adInfo()->isImgExit);
  EXPECT_FALSE(std::filesystem::exists(*picture));
  EXPECT_EQ(rows(0), 1);
  EXPECT_EQ(height(0, 0), view->contentCell()->frame().size.height + 20);
  // Let go (again while it waits: the server may not yet have reached its wait for the
  // second half when the request shows in its log).
  ASSERT_TRUE(waitFor([&] {
    server.releaseSilent();
    return view->adInfo()->isImgExit;
  }));
  EXPECT_TRUE(std::filesystem::exists(*picture));
  EXPECT_EQ(rows(0), 2);
  EXPECT_EQ(height(0, 0), 60);
  EXPECT_EQ(height(0, 1), view->contentCell()->frame().size.height + 20);
  auto shown = requests(toInt(RequestType::AdvertShown));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(BusRecorder::texts(shown[0].data),
            std::vector<std::string>{std::to_string(view->adInfo()->adId)});
  // Its close button: the row goes, the server hears of it, and adverts stay closed.
  long long adId = view->adInfo()->adId;
  view->adCloseAction(Value());
  EXPECT_EQ(rows(0), 1);
  auto closed = requests(toInt(RequestType::CloseAdvert));
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_EQ(BusRecorder::texts(closed[0].data), std::vector<std::string>{std::to_string(adId)});
  EXPECT_TRUE(NSGlobe::getEngine()->isAdClose());
}

TEST_F(UIContentViewTest, TheHelpOverlayShowsOnceAndGoesAfterTenSecondsOrATap) {
  NSUserDefaults::standardUserDefaults()->removeObjectForKey("showDetailsHelp");
  open(demoStatus(kCommented, "【行业信用评价结果公布】", 25, 38));
  auto overlay = window->viewWithTag(UIContentView::kHelpTag);
  ASSERT_TRUE(overlay);
  EXPECT_EQ(overlay->frame(), CGRectMake(0, 20, 320, 460));
  ASSERT_EQ(overlay->subviews().size(), 1u);
  auto picture = std::dynamic_pointer_cast<UIImageView>(overlay->subviews()[0]);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->frame(), CGRectMake(0, 0, 320, 460));
  // The bundle's picture, drawn at 2x for those points.
  ASSERT_TRUE(picture->image());
  EXPECT_EQ(picture->imageName(), "helpDetails.jpg");
  EXPECT_EQ(picture->image()->CGImage()->width(), 640u);
  EXPECT_EQ(picture->image()->CGImage()->height(), 920u);
  MainLoop::advance(9.9);
  EXPECT_TRUE(window->viewWithTag(UIContentView::kHelpTag));
  MainLoop::advance(0.2);
  EXPECT_FALSE(window->viewWithTag(UIContentView::kHelpTag));
  EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->boolForKey("showDetailsHelp"));
  // Once per installation.
  view->removeAllView();
  open(demoStatus(kCommented, "【行业信用评价结果公布】", 25, 38));
  EXPECT_FALSE(window->viewWithTag(UIContentView::kHelpTag));

  // A tap closes it at once.
  view->removeAllView();
  NSUserDefaults::standardUserDefaults()->removeObjectForKey("showDetailsHelp");
  open(demoStatus(kCommented, "【行业信用评价结果公布】", 25, 38));
  ASSERT_TRUE(window->viewWithTag(UIContentView::kHelpTag));
  ASSERT_TRUE(ScreenDriver::tap(CGPointMake(160, 240)));
  EXPECT_FALSE(window->viewWithTag(UIContentView::kHelpTag));
  EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->boolForKey("showDetailsHelp"));
}

// The help lies over the toolbar: a finger that came down on it is its own to the end, whether
// its tap takes the help away or the help goes by itself while the finger is down.
TEST_F(UIContentViewTest, AFingerOnTheHelpOverlayNeverReachesTheToolbarUnderIt) {
  auto defaults = NSUserDefaults::standardUserDefaults();
  defaults->removeObjectForKey("showDetailsHelp");
  open(demoStatus(kCommented, "【行业信用评价结果公布】", 25, 38));
  auto back = view->toolBar()->viewWithTag(UINaviComView::kReturnTag);
  ASSERT_TRUE(back);
  CGPoint point;
  ASSERT_TRUE(ScreenDriver::visiblePoint(back, point));
  MainLoop::advance(9.8);
  ASSERT_TRUE(window->viewWithTag(UIContentView::kHelpTag));
  ASSERT_TRUE(ScreenDriver::touchDown(point));
  MainLoop::advance(0.4);
  EXPECT_FALSE(window->viewWithTag(UIContentView::kHelpTag));
  ASSERT_TRUE(ScreenDriver::touchUp(point));
  MainLoop::advance(0.5);
  EXPECT_TRUE(screen->actions.empty());

  view->removeAllView();
  defaults->removeObjectForKey("showDetailsHelp");
  open(demoStatus(kCommented, "【行业信用评价结果公布】", 25, 38));
  ASSERT_TRUE(window->viewWithTag(UIContentView::kHelpTag));
  ASSERT_TRUE(ScreenDriver::tap(point));
  MainLoop::advance(0.5);
  EXPECT_FALSE(window->viewWithTag(UIContentView::kHelpTag));
  EXPECT_TRUE(screen->actions.empty());
  // The return button was under the help all along: the next tap reaches it.
  ASSERT_TRUE(ScreenDriver::tap(point));
  EXPECT_EQ(screen->actions, std::vector<int>{1});
}

TEST_F(UIContentViewTest, ThePageButtonsSwipeToTheNeighbouringItemAndLoadIt) {
  open(demoStatus(kCommented, "【行业信用评价结果公布】", 25, 38));
  ASSERT_TRUE(waitForComments());
  auto pageDown = view->toolBar()->viewWithTag(UINaviComView::kPageDownTag);
  auto pageUp = view->toolBar()->viewWithTag(UINaviComView::kPageUpTag);
  ASSERT_TRUE(pageDown && pageUp);

  // No next item: nothing moves.
  ASSERT_TRUE(ScreenDriver::tap(pageDown));
  EXPECT_EQ(screen->pagesAsked, std::vector<bool>{false});
  EXPECT_FALSE(view->isStartChangePage());
  EXPECT_FALSE(window->viewWithTag(UIContentView::kIncomingViewTag));

  auto next = demoStatus(kLinking, kLinkingText, 4, 71);
  screen->next = UIHomeViewCell::initWithItem(next, std::weak_ptr<UIHomeViewCellDelegate>(screen),
                                              ListKind::EditorSuggestion, NSIndexPath{0, 1}, true,
                                              true, false);
  auto nextCell = screen->next;
  bus->posts.clear();
  ASSERT_TRUE(ScreenDriver::tap(pageDown));
  EXPECT_EQ(screen->pagesAsked, (std::vector<bool>{false, false}));
  // The view takes the next item at once and slides out to the left as the new one comes in.
  EXPECT_TRUE(view->isStartChangePage());
  EXPECT_EQ(view->contentCell(), nextCell);
  EXPECT_FALSE(view->commentArray());
  EXPECT_FALSE(view->isShowRet());
  auto incoming = window->viewWithTag(UIContentView::kIncomingViewTag);
  ASSERT_TRUE(incoming);
  EXPECT_EQ(incoming->frame().origin.x, 0);
  EXPECT_EQ(view->frame().origin.x, -320);
  // A second swipe while the first runs is refused before asking for an item.
  view->swipePage(true);
  EXPECT_EQ(screen->pagesAsked.size(), 2u);

  MainLoop::advance(0.3);
  EXPECT_EQ(view->frame().origin.x, 0);
  EXPECT_FALSE(window->viewWithTag(UIContentView::kIncomingViewTag));
  EXPECT_FALSE(view->isStartChangePage());
  EXPECT_FALSE(view->isInAnimal());
  // The new item is read, its comments and its linked article asked for.
  const std::string id = std::to_string(kLinking);
  ASSERT_EQ(bus->count(kLogAction, 8), 1);
  auto comments = requests(toInt(RequestType::CommentList));
  ASSERT_EQ(comments.size(), 1u);
  EXPECT_EQ(BusRecorder::texts(comments[0].data), (std::vector<std::string>{id, "0", "20"}));
  auto article = requests(toInt(RequestType::FullArticle));
  ASSERT_EQ(article.size(), 1u);
  EXPECT_EQ(BusRecorder::texts(article[0].data)[0], "http://t.ziza.example/Rt3xP9");
  ASSERT_TRUE(waitForComments());
  ASSERT_TRUE(waitFor([&] { return view->article() != nullptr; }));
  EXPECT_EQ(rows(0), 2);
}

TEST_F(UIContentViewTest, CommentsThatComeAfterASwipeAreNotTakenForTheNextItems) {
  // The first item's comments are in but not yet handed to the view when the reader swipes to
  // the next item: the next item shows, counts and keeps its own comments as if it had been
  // opened straight away, whichever request brought the first item's.
  struct Case {
    const char* name;
    bool adverts;
  };
  const Case cases[] = {{"the comment list", false}, {"the whole content", true}};
  const std::string linking = std::to_string(kLinking);
  auto forget = [&] {
    if (view) view->removeAllView();
    for (int64_t id : {kCommented, kLinking})
      std::filesystem::remove(UIFilePath::cacheCommentPath(std::to_string(id)));
  };
  auto nextItem = [] { return demoStatus(kLinking, kLinkingText, 4, 71); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setAdverts(c.adverts);
    forget();
    open(nextItem());
    ASSERT_TRUE(waitForComments());
    const size_t own = view->commentArray()->size();
    const int ownCount = item->commentsCount;
    forget();

    open(demoStatus(kCommented, "【行业信用评价结果公布】", 25, 38));
    // The reply comes in on the network's thread and waits for the main loop.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    auto next = nextItem();
    screen->next = UIHomeViewCell::initWithItem(next, std::weak_ptr<UIHomeViewCellDelegate>(screen),
                                                ListKind::EditorSuggestion, NSIndexPath{0, 1}, true,
                                                true, false);
    view->swipePage(false);
    advance(0.3);
    ASSERT_TRUE(waitForComments());
    MainLoop::runUntil([] { return false; }, 0.5);

    ASSERT_TRUE(view->commentArray());
    EXPECT_EQ(view->commentArray()->size(), own);
    EXPECT_EQ(next->commentsCount, ownCount);
    std::ifstream kept(UIFilePath::cacheCommentPath(linking));
    std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    auto page = nlohmann::json::parse(text, nullptr, false);
    ASSERT_TRUE(page.is_object()) << text;
    EXPECT_EQ(page["comments"].size(), own);
    forget();
  }
}

TEST_F(UIContentViewTest, ASwipeWhileTheItemGrowsIsIgnored) {
  open(demoStatus(kCommented, "【行业信用评价结果公布】", 25, 38));
  screen->next = UIHomeViewCell::initWithItem(
      demoStatus(kLinking, kLinkingText, 4, 71), std::weak_ptr<UIHomeViewCellDelegate>(screen),
      ListKind::EditorSuggestion, NSIndexPath{0, 1}, true, true, false);
  view->reloadContentCell();
  EXPECT_TRUE(view->isInAnimal());
  view->swipePage(false);
  EXPECT_TRUE(screen->pagesAsked.empty());
  MainLoop::advance(0.31);
  EXPECT_FALSE(view->isInAnimal());
  view->swipePage(false);
  EXPECT_EQ(screen->pagesAsked, std::vector<bool>{false});
  MainLoop::advance(0.31);
}

}  // namespace
