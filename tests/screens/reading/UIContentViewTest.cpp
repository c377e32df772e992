// The item detail view on its own, over a shown window: a feed item view of a demo status, a
// delegate that records what the view hands to its screen, the dispatcher and the local content
// server on loopback, and the virtual clock.  What goes out is read from the bus and from the
// server's request log; what the reader sees from the table's rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CFNetwork/CFNetworkConfiguration.h"
#include "Foundation/NSUserDefaults.h"
#include "UIKit/UIActivityIndicatorView.h"
#include "UIKit/UIAlertView.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITableViewCell.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"
#include "core/NSConfig.h"
#include "core/NSGlobe.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/RequestType.h"
#include "core/UIBkImageView.h"
#include "core/UIFilePath.h"
#include "model/NSLoginData.h"
#include "net/api/ApiTestSupport.h"
#include "net/api/ClientPlatformAccount.h"
#include "net/api/KeychainUtils.h"
#include "net/api/NSWeiBoNet.h"
#include "net/api/PlatformOnLoopback.h"
#include "net/api/WBEngine.h"
#include "screens/reading/UIContentView.h"
#include "screens/reading/UITabContentView.h"
#include "server/DemoData.h"
#include "server/PlatformServer.h"
#include "support/BusRecorder.h"
#include "support/ContentServerBinding.h"
#include "support/MainLoop.h"
#include "support/TestHTTPServer.h"
#include "support/ui/GoldenImage.h"
#include "support/ui/ScreenDriver.h"
#include "ui/feed/UIHomeViewCell.h"
#include "ui/widgets/UINaviComView.h"

namespace {

// The status of "要闻" with 25 comments, and the one that links the demo article.
constexpr int64_t kCommented = 10087;
constexpr int64_t kLinking = 10038;
constexpr const char* kLinkingText =
    "【贝乐宝完成新一轮融资】纸尿裤品牌贝乐宝宣布完成数亿元融资，资金将用于智能工厂建设和线下渠道"
    "拓展。深度解读 http://t.ziza.example/Rt3xP9 相关阅读 http://t.ziza.example/Hc8wN4";

class FakeAccount : public ClientPlatformAccount {
 public:
  std::string uid;
  int signInsStarted = 0;
  bool isLoggedIn() override { return !uid.empty(); }
  bool isAuthorizeExpired() override { return false; }
  bool isAccountTimeOut() override { return false; }
  void logIn() override { ++signInsStarted; }
  void logOut() override { uid.clear(); }
  std::string userID() override { return uid; }
};

// The screen that opened the view: records the codes and calls it receives.
class Screen : public NSObject, public UIContentViewDelegate, public UIHomeViewCellDelegate {
 public:
  std::vector<std::string> calls;
  std::vector<int> actions;
  void contentAction(int code) override { actions.push_back(code); }
  void commentAction(int code, const CommentPtr& c) override {
    calls.push_back("commentAction " + std::to_string(code) + " " + (c ? c->text : "nil"));
  }
  void openArticleView(const OriginalArticlePtr& a, bool fromChannel) override {
    calls.push_back("openArticleView " + (a ? a->title : "nil") + (fromChannel ? " YES" : " NO"));
  }
  void refreshStatues(const StatusPtr& s) override {
    calls.push_back("refreshStatues " + std::to_string(s ? s->statusId : 0));
  }
  std::string getChannelId() override { return "1"; }
  bool respondsToSelector(std::string_view s) const override { return s == "getChannelId"; }
  // The swipe: the item view handed out next (once), and what was asked.
  std::shared_ptr<UIHomeViewCell> next;
  std::vector<bool> pagesAsked;
  std::shared_ptr<UIHomeViewCell> getNextPage(bool previous) override {
    pagesAsked.push_back(previous);
    return std::exchange(next, nullptr);
  }
};

StatusPtr demoStatus(int64_t id, std::string text, int comments, int reposts) {
  auto s = std::make_shared<Status>();
  s->statusId = id;
  s->vorluId = id;
  s->text = std::move(text);
  s->user = std::make_shared<User>();
  s->user->screenName = "孕婴童观察";
  s->commentsCount = comments;
  s->retweetsCount = reposts;
  return s;
}

std::string param(const zept::server::RecordedRequest& r, std::string_view name) {
  for (const auto& [k, v] : r.queryParams)
    if (k == name) return v;
  for (const auto& [k, v] : r.formParams)
    if (k == name) return v;
  return "(none)";
}

// The texts of the labels under a view, depth first.
void labelTexts(const std::shared_ptr<UIView>& view, std::vector<std::string>& out) {
  if (auto label = std::dynamic_pointer_cast<UILabel>(view)) out.push_back(label->text());
  for (const auto& sub : view->subviews()) labelTexts(sub, out);
}

class UIContentViewTest : public apitest::ServerClientTest {
 protected:
  void SetUp() override {
    ServerClientTest::SetUp();
    NSUserDefaults::standardUserDefaults()->setObject(Value(key), "registerClientKey");
    NSUserDefaults::standardUserDefaults()->setBool(true, "showDetailsHelp");
    auto globe = NSGlobe::getEngine();
    globe->setThemeNum(1);
    globe->setCurNetStatus(1);
    setAdverts(false);
    account = std::make_shared<FakeAccount>();
    ClientPlatformAccount::setCurrent(account);
    NSWeiBoNet::getNetEngine();
    window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    window->setRootViewController(std::make_shared<UIViewController>());
    window->makeKeyAndVisible();
    screen = std::make_shared<Screen>();
    bus = BusRecorder::observing({kGlobeRequest, kLogAction});
  }
  void TearDown() override {
    if (view) view->removeAllView();
    view.reset();
    ServerClientTest::TearDown();
  }

  static void setAdverts(bool on) {
    auto config = NSConfig::engine()->config();
    if (!config) {
      config = std::make_shared<NSLoginData>();
      NSConfig::engine()->setConfig(config);
    }
    config->isShowAd = on;
  }

  // Opens the view as the list screens do: the row's frame, then full height and loading.
  void open(const StatusPtr& s, ListKind actionType = ListKind::EditorSuggestion) {
    item = s;
    auto cell = UIHomeViewCell::initWithItem(s, std::weak_ptr<UIHomeViewCellDelegate>(screen),
                                             actionType, NSIndexPath{0, 0}, true, true, false);
    view = UIContentView::initWithContent(cell, CGRectMake(0, 0, 320, cell->frame().size.height));
    view->setActionType(actionType);
    view->setConDelegate(std::weak_ptr<UIContentViewDelegate>(screen));
    window->addSubview(view);
    view->checkForHelp();
    view->reloadContent();
    view->startLoadTableView();
  }

  std::vector<BusRecorder::Post> requests(int type) const {
    std::vector<BusRecorder::Post> out;
    for (const auto& p : bus->posts)
      if (p.name == kGlobeRequest && p.type == type) out.push_back(p);
    return out;
  }

  std::shared_ptr<UITabContentView> tabHeader() {
    return std::dynamic_pointer_cast<UITabContentView>(
        view->tableViewViewForHeaderInSection(view->ctableView(), 1));
  }
  static std::string tabTitle(const std::shared_ptr<UITabContentView>& header, long tag) {
    auto b = std::dynamic_pointer_cast<UIButton>(header->viewWithTag(tag));
    return b ? b->titleForState(UIControlStateNormal).value_or("") : "(none)";
  }
  CGFloat height(long section, long row) {
    return view->tableViewHeightForRowAtIndexPath(view->ctableView(), NSIndexPath{section, row});
  }
  long rows(long section) {
    return view->tableViewNumberOfRowsInSection(view->ctableView(), section);
  }
  std::vector<std::string> rowTexts(long section, long row) {
    auto cell = view->tableViewCellForRowAtIndexPath(view->ctableView(), NSIndexPath{section, row});
    std::vector<std::string> out;
    labelTexts(cell, out);
    return out;
  }
  bool waitForComments() {
    return waitFor([&] { return view->commentArray().has_value() && !view->isInLoad(); });
  }
  void writeCommentCache(int64_t id, const std::string& json) {
    std::string path = UIFilePath::cacheCommentPath(std::to_string(id));
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << json;
  }

  std::shared_ptr<FakeAccount> account;
  std::shared_ptr<UIWindow> window;
  std::shared_ptr<Screen> screen;
  std::shared_ptr<BusRecorder> bus;
  std::shared_ptr<UIContentView> view;
  StatusPtr item;
};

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

// What the row under the tabs says is what the reader would see there.
std::vector<std::string> rowUnderTheTabs(const std::shared_ptr<UIContentView>& view) {
  view->ctableView()->layoutIfNeeded();
  std::vector<std::string> out;
  if (auto cell = view->ctableView()->cellForRowAtIndexPath(NSIndexPath{1, 0}))
    labelTexts(cell, out);
  return out;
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

// ---- the repost tab against the platform ----------------------------------------------------

// The platform status of the linked news item, and its reposts: the demo data's three and 22
// more, so that the tab has a second page.
constexpr int64_t kPlatformLinked = 3589120000010038;
constexpr int64_t kReader = 3100000001;
constexpr size_t kReposts = 25;

class UIContentViewRepostTest : public UIContentViewTest {
 protected:
  void SetUp() override {
    UIContentViewTest::SetUp();
    auto data = platformtest::PlatformOnLoopback::demoData();
    for (int i = 0; i < 22; ++i)
      data["statuses"].push_back({{"id", 3700000000000100 + i},
                                  {"user", kReader + i % 3},
                                  {"created_at", "Tue Jun 04 09:00:00 +0800 2013"},
                                  {"text", "转发第" + std::to_string(i + 1) + "条"},
                                  {"retweeted_status", kPlatformLinked}});
    platform.start(data, "reposts");
    platform.bind(kReader);
  }
  void TearDown() override {
    UIContentViewTest::TearDown();
    platform.stop();
  }

  platformtest::PlatformOnLoopback platform;
};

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
