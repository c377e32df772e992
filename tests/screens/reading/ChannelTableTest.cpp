// The channel screen on a shown window: its bars for each list kind, the rows of a list (item
// views, separators, the advert row, the end row), the one-time help overlay and the pan that
// leaves the screen.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/NSFileManager.h"
#include "Foundation/NSUserDefaults.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIDevice.h"
#include "UIKit/UIEventDriver.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIScreenCapture.h"
#include "UIKit/UIScreenCompositor.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITableViewCell.h"
#include "UIKit/UIWindow.h"
#include "core/NSGlobe.h"
#include "core/StoredKeys.h"
#include "core/UIBkImageView.h"
#include "core/UIFilePath.h"
#include "model/Comment.h"
#include "model/NSSeminar.h"
#include "model/NSVOVUrivItem.h"
#include "model/OriginalArticle.h"
#include "model/Status.h"
#include "model/User.h"
#include "net/api/ClientRequest.h"
#include "net/api/NSWeiBoNet.h"
#include "screens/reading/ChannelViewController.h"
#include "screens/reading/ReadingTestSupport.h"
#include "support/MainLoop.h"
#include "support/ui/GoldenImage.h"
#include "support/ui/ScreenDriver.h"
#include "support/ui/ScreenTest.h"
#include "ui/feed/UIHomeViewCell.h"
#include "ui/framework/PHProgressHUD.h"
#include "ui/framework/ScreenOpeners.h"
#include "ui/framework/UILeastScreen.h"
#include "ui/framework/WebViewCtrl.h"
#include "ui/web/UIComWebViewCtrl.h"
#include "ui/widgets/CaptureView.h"
#include "ui/widgets/UINaviComView.h"
#include "ui/widgets/UINaviTabView.h"

namespace {

std::string pngBytes() {
  UIGraphicsBeginImageContextWithOptions(CGSizeMake(320, 60), true, 1);
  auto ctx = UIGraphicsGetCurrentContext();
  ctx->setFillColorWithColor(UIColor::redColor()->CGColor());
  ctx->fillRect(CGRectMake(0, 0, 320, 60));
  auto image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return UIImagePNGRepresentation(image).value_or("");
}

// The 290 × 1 lines of a row's content view.
std::vector<CGRect> separators(const std::shared_ptr<UITableViewCell>& cell) {
  std::vector<CGRect> lines;
  for (const auto& sub : cell->contentView()->subviews())
    if (sub->frame().size == CGSizeMake(290, 1)) lines.push_back(sub->frame());
  return lines;
}

std::shared_ptr<UIHomeViewCell> itemView(const std::shared_ptr<UITableViewCell>& cell) {
  for (const auto& sub : cell->contentView()->subviews())
    if (auto item = std::dynamic_pointer_cast<UIHomeViewCell>(sub)) return item;
  return nullptr;
}

class ChannelTableTest : public ScreenTest {
 protected:
  // The tests fill the list themselves: no channel page may land over it at a moment of its own.
  bool servesContent() const override { return false; }
  void SetUp() override {
    ScreenTest::SetUp();
    NSGlobe::getEngine()->setThemeNum(1);
    auto defaults = NSUserDefaults::standardUserDefaults();
    // The help overlay is tested on its own.
    defaults->setBool(true, kShowListHelpKey);
    // The app has its client key, as after its first start.  Without one it registers the moment
    // anything asks for the key (a link it wraps, a list it asks for); with no server to answer,
    // each failure comes at a moment of its own and puts a prompt over the window, which takes
    // the next tap, and the registration is tried again a second later.
    defaults->setObject(Value("K3Y"), kRegisterClientKey);
    MainLoop::advance(0.1);
  }
  std::shared_ptr<ChannelViewController> open(int channelType, ListKind kind) {
    return show(ChannelViewController::initWithChannelType(channelType, kind), 0.1);
  }
  void fill(const std::shared_ptr<ChannelViewController>& screen, int n, bool end = false) {
    screen->currentChannel()->setChannelStatuses(readingtest::newsStatuses(n));
    screen->setIsEnd(end);
    screen->dataTableView()->reloadData();
    screen->dataTableView()->layoutIfNeeded();
  }
  std::shared_ptr<UITableViewCell> row(const std::shared_ptr<ChannelViewController>& screen,
                                       long r) {
    auto path = NSIndexPath::indexPathForRow(r, 0);
    screen->dataTableView()->scrollToRowAtIndexPath(path, UITableViewScrollPosition::Top, false);
    screen->dataTableView()->layoutIfNeeded();
    return screen->dataTableView()->cellForRowAtIndexPath(path);
  }
  // What a reader waits for before touching the screen: no screens moving and no prompt over
  // the window (a prompt takes the touches under it for its second).  The clock runs a frame at
  // a time meanwhile.
  void waitUntilStill() {
    for (double waited = 0;
         navigation->isMovingScreens() || window->viewWithTag(PHProgressHUD::kPromptTag);
         waited += ScreenDriver::kFrame) {
      ASSERT_LT(waited, 10) << "the screen never came to rest\n" << window->dump();
      MainLoop::advance(ScreenDriver::kFrame);
    }
  }
  CGFloat height(const std::shared_ptr<ChannelViewController>& screen, long r) {
    return screen->tableViewHeightForRowAtIndexPath(screen->dataTableView(),
                                                    NSIndexPath::indexPathForRow(r, 0));
  }
};

TEST_F(ChannelTableTest, EachListKindGetsItsTabsAndBars) {
  struct Case {
    ListKind kind;
    std::vector<std::string> names;  // the channel's sub-channel names
    std::vector<std::string> tabs;   // shown; empty: no tab strip
  } cases[] = {
      {ListKind::LocalSubscription, {"市场", "技术", "政策"}, {"市场", "技术", "政策"}},
      {ListKind::LocalSubscription, {}, {"热点", "新品", "酷评", "八卦"}},
      {ListKind::MySubscription, {}, {"热点", "新品", "酷评", "八卦"}},
      {ListKind::BusinessManagement, {}, {"营销", "管理", "创业", "案例"}},
      {ListKind::VideoPlayLocalSub, {}, {"新品发布", "教育培训", "行业活动"}},
      {ListKind::FansStatusWall, {}, {}},
      {ListKind::ThirdParty, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(listKindNumber(c.kind));
    auto screen = ChannelViewController::initWithChannelType(3, c.kind);
    if (!c.names.empty()) {
      ValueArray names = makeArray();
      for (const auto& n : c.names) names->addObject(Value(n));
      auto channel = Channel::initWithChannelType(3, c.kind);
      channel->setSubChannelNames(names);
      screen->setCurrentChannel(channel);
    }
    navigation->pushViewController(screen, false);
    MainLoop::advance(0.1);
    CGFloat viewHeight = screen->view()->frame().size.height;
    if (c.tabs.empty()) {
      EXPECT_FALSE(screen->naviTapView());
      EXPECT_EQ(screen->dataTableView()->frame().size.height, viewHeight);
    } else {
      ASSERT_TRUE(screen->naviTapView());
      EXPECT_EQ(screen->naviTapView()->frame().origin.y, 416);
      EXPECT_EQ(screen->naviTapView()->superview(), screen->view());
      EXPECT_EQ(screen->dataTableView()->frame().size.height, viewHeight - 44);
      std::string tabs = screen->naviTapView()->dump();
      for (const auto& t : c.tabs) EXPECT_NE(tabs.find("\"" + t + "\""), std::string::npos) << t;
    }
    if (c.tabs.empty()) {
      ASSERT_TRUE(screen->naviBarView());
      EXPECT_EQ(screen->naviBarView()->frame().origin.y, 416);
    }
    // A title view with the channel's title, always the only one.
    int titles = 0;
    for (const auto& sub : screen->view()->subviews()) titles += sub->tag() == 251;
    EXPECT_EQ(titles, 1);
    navigation->popViewControllerAnimated(false);
    MainLoop::advance(0.1);
  }
}

TEST(ChannelTallScreenTest, BarsSitAboveTheBottomOfA568PointScreen) {
  MainLoop::install();
  UIDeviceProfile tall;
  tall.screenHeight = 568;
  UIDevice::setProfile(tall);
  NSGlobe::getEngine()->setThemeNum(1);
  NSUserDefaults::standardUserDefaults()->setBool(true, kShowListHelpKey);
  auto window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
  auto navigation = std::make_shared<UINavigationController>(std::make_shared<UIViewController>());
  navigation->setNavigationBarHidden(true);
  window->setRootViewController(navigation);
  window->makeKeyAndVisible();
  auto news = ChannelViewController::initWithChannelType(1, ListKind::FansStatusWall);
  navigation->pushViewController(news, false);
  MainLoop::advance(0.1);
  ASSERT_TRUE(news->naviBarView());
  EXPECT_EQ(news->naviBarView()->frame().origin.y, 504);
  EXPECT_EQ(news->dataTableView()->frame().size.height, news->view()->frame().size.height);
  auto tabbed = ChannelViewController::initWithChannelType(3, ListKind::LocalSubscription);
  navigation->pushViewController(tabbed, false);
  MainLoop::advance(0.1);
  ASSERT_TRUE(tabbed->naviTapView());
  EXPECT_EQ(tabbed->naviTapView()->frame().origin.y, 504);
  EXPECT_EQ(tabbed->dataTableView()->frame().size.height, tabbed->view()->frame().size.height - 44);
  UIDevice::resetProfile();
}

// A video row opens its clip in the browser for media: the platform's short link of its text, as
// sharing finds it (before any other address), without the words written right after it; a text
// with no short link its first address, cut where the row's text marks the link's end.
TEST_F(ChannelTableTest, AVideoRowOpensTheShortLinkOfItsTextWithoutTheWordsAfterIt) {
  const std::string shortLink = "http://t.ziza.example/Vd9x2K";
  struct Case {
    ListKind kind;
    std::string text;
    std::optional<std::string> opened;  // before the wrapping of a short link
  };
  const Case cases[] = {
      {ListKind::VideoPlay, "【视频】发布会回放 " + shortLink + "精彩片段抢先看", shortLink},
      {ListKind::VideoPlayLocalSub, "发布会回放" + shortLink + "。", shortLink},
      {ListKind::VideoPlay,
       "先看 http://clips.zept.example/v_tour.html 再看 " + shortLink + " 完整版", shortLink},
      {ListKind::VideoPlay, "观看：http://clips.zept.example/v_tour.html本周上线",
       "http://clips.zept.example/v_tour.html"},
      {ListKind::VideoPlay, "这条视频没有链接", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto screen = open(10, c.kind);
    waitUntilStill();
    auto videos = makeArray();
    videos->addObject(
        Value(std::static_pointer_cast<NSObject>(readingtest::newsStatus(1, c.text))));
    screen->currentChannel()->setChannelStatuses(videos);
    screen->dataTableView()->reloadData();
    ASSERT_TRUE(ScreenDriver::tap(row(screen, 0)));
    MainLoop::advance(0.5);
    auto web = std::dynamic_pointer_cast<WebViewCtrl>(top());
    if (!c.opened) {
      EXPECT_EQ(top(), screen);
      continue;
    }
    ASSERT_NE(web, nullptr) << navigation->view()->dump();
    EXPECT_TRUE(web->isMediaPlay());
    const Value expected = ClientRequest::getWebHttp(
        Value(*c.opened), Value(screen->getCurrentItemEid()), Value(screen->getChannelId()));
    ASSERT_TRUE(web->myWebView() && web->myWebView()->request());
    EXPECT_EQ(web->myWebView()->request()->URL()->absoluteString(), expected.string());
    if (c.opened == shortLink) EXPECT_NE(expected.string(), shortLink) << "the link is wrapped";
    navigation->popToRootViewControllerAnimated(false);
    // The browser showed the bar, which the list screens hide again as the app's root does.
    navigation->setNavigationBarHidden(true);
    // The browser is gone; its prompt (the page is on no server of this machine) goes with its
    // second, before the next screen is touched.
    waitUntilStill();
  }
}

TEST_F(ChannelTableTest, SearchHasATopBarAndNoBottomBarTimelinesHaveBoth) {
  auto search = open(0, ListKind::SearchResults);
  EXPECT_FALSE(search->naviBarView());
  ASSERT_TRUE(search->navigationView());
  EXPECT_EQ(search->navigationView()->frame(), CGRectMake(0, 0, 320, 44));
  // The result count reads on the bar: whole within it, in dark grey on the light day bar.
  auto count = std::dynamic_pointer_cast<UILabel>(search->navigationView()->viewWithTag(323));
  ASSERT_TRUE(count);
  EXPECT_LE(CGRectGetMaxY(count->frame()), 44);
  EXPECT_LE(count->font()->lineHeight(), count->frame().size.height);
  CGFloat white = 0, alpha = 0;
  ASSERT_TRUE(count->textColor()->getWhite(&white, &alpha));
  EXPECT_LE(white, 0.4);
  EXPECT_EQ(search->dataTableView()->frame().origin.y, 44);
  EXPECT_EQ(search->dataTableView()->frame().size.height, search->view()->frame().size.height - 44);
  EXPECT_TRUE(ScreenDriver::findText("返回"));

  auto timeline = open(3, ListKind::RoDuda);
  ASSERT_TRUE(timeline->naviBarView());
  EXPECT_EQ(timeline->naviBarView()->frame().origin.y, 416);
  EXPECT_EQ(timeline->currentSelectType(), 1);
  std::vector<CGRect> tabs;
  for (const auto& sub : timeline->view()->subviews())
    if (sub->className() == "UIButton" && sub->frame().size == CGSizeMake(80, 44))
      tabs.push_back(sub->frame());
  EXPECT_EQ(tabs, (std::vector<CGRect>{CGRectMake(0, 0, 80, 44), CGRectMake(80, 0, 80, 44),
                                       CGRectMake(160, 0, 80, 44), CGRectMake(240, 0, 80, 44)}));
}

// The timelines' tabs show their pictures from the start, by day and at night: the chosen one
// (好友) its selected picture, which is the same in both themes, the others their themed ones.
TEST_F(ChannelTableTest, TheTimelinesTabsShowTheirPicturesFromTheStartInEitherTheme) {
  for (int theme : {1, 2}) {
    SCOPED_TRACE(theme);
    UIBkImageView::setThemeBarImage(theme);
    auto timeline = open(5, ListKind::RoDuda);
    std::vector<std::string> pictures;
    for (const auto& sub : timeline->view()->subviews()) {
      auto tab = std::dynamic_pointer_cast<UIButton>(sub);
      if (!tab || tab->frame().size != CGSizeMake(80, 44)) continue;
      auto picture = tab->imageForState(UIControlStateNormal);
      pictures.push_back(picture ? picture->name() : "(none)");
    }
    std::string night = theme == 1 ? "" : "_theme1";
    EXPECT_EQ(pictures,
              (std::vector<std::string>{"friendsStatusSelect", "atMeNormal" + night,
                                        "myCommentNormal" + night, "myStatusNormal" + night}));
    navigation->popViewControllerAnimated(false);
    MainLoop::advance(0.1);
  }
  UIBkImageView::setThemeBarImage(1);
}

TEST_F(ChannelTableTest, FeedRowsHoldTheirItemViewsAndTwoSeparators) {
  auto screen = open(1, ListKind::FansStatusWall);
  EXPECT_EQ(screen->dataTableView()->numberOfRowsInSection(0), 0);  // empty: no rows at all
  fill(screen, 20);
  ASSERT_EQ(screen->dataTableView()->numberOfRowsInSection(0), 20);
  auto first = row(screen, 0);
  ASSERT_TRUE(first);
  auto item = itemView(first);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->frame().origin, CGPointMake(15, 34));
  EXPECT_EQ(item->indexPath().row, 0);
  CGFloat h0 = height(screen, 0);
  EXPECT_EQ(h0, UIHomeViewCell::getHeightForCellRowAtIndexPath(
                    NSIndexPath::indexPathForRow(0, 0), readingtest::newsStatus(1), 20,
                    ListKind::FansStatusWall, {}, true, false) +
                    24);
  EXPECT_EQ(first->frame().size.height, h0);
  EXPECT_EQ(separators(first),
            (std::vector<CGRect>{CGRectMake(15, h0 - 1, 290, 1), CGRectMake(15, h0, 290, 1)}));
  auto second = row(screen, 1);
  EXPECT_EQ(itemView(second)->frame().origin, CGPointMake(15, 10));
  EXPECT_TRUE(itemView(second)->picInLeft());  // row 1 of a list without an advert
  CGFloat h1 = height(screen, 1);
  EXPECT_EQ(separators(second),
            (std::vector<CGRect>{CGRectMake(15, h1 - 1, 290, 1), CGRectMake(15, h1, 290, 1)}));
}

TEST_F(ChannelTableTest, TheEndRowClosesTheListWithItsTextOnly) {
  auto screen = open(1, ListKind::FansStatusWall);
  fill(screen, 5, true);
  ASSERT_EQ(screen->dataTableView()->numberOfRowsInSection(0), 6);
  EXPECT_EQ(height(screen, 5), 30);
  auto end = row(screen, 5);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->textLabel()->text(), "已经是最后一页");
  EXPECT_EQ(end->textLabel()->textAlignment(), UITextAlignmentCenter);
  EXPECT_TRUE(separators(end).empty());
  EXPECT_FALSE(itemView(end));
  // A tap on it opens nothing.
  screen->tableViewDidSelectRowAtIndexPath(screen->dataTableView(),
                                           NSIndexPath::indexPathForRow(5, 0));
  EXPECT_FALSE(screen->isInDetail());
}

TEST_F(ChannelTableTest, AnAdvertRowShowsOnlyWithItsPictureOnDiskAndShiftsTheItems) {
  auto ad = std::make_shared<NSAdInfo>();
  ad->c_img = "http://127.0.0.1:1/ad/banner.png";
  ad->isImgExit = true;
  struct Case {
    ListKind kind;
    bool onDisk;
    long rows;         // for 3 items
    CGFloat adHeight;  // 0: no advert row
    CGFloat adY;
  } cases[] = {
      {ListKind::FansStatusWall, false, 3, 0, 0},
      {ListKind::FansStatusWall, true, 4, 84, 24},
      {ListKind::TopicTimeline, true, 4, 60, 0},
      {ListKind::OnlineSeminar, true, 4, 0, 0},  // the seminar list: banner row, no advert
      {ListKind::VEZIExpo, true, 3, 0, 0},       // the trade-fair list: no advert
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(listKindNumber(c.kind)) + (c.onDisk ? " on disk" : " missing"));
    auto path = *UIFilePath::getImageWithPath(ad->c_img);
    if (c.onDisk) {
      UIFilePath::makeSureFolderOf(path);
      ASSERT_TRUE(NSFileManager::defaultManager().createFileAtPath(path, pngBytes()));
    } else {
      NSFileManager::defaultManager().removeItemAtPath(path);
    }
    auto screen = open(33, c.kind);
    screen->setAdInfo(ad);
    fill(screen, 3);
    EXPECT_EQ(screen->dataTableView()->numberOfRowsInSection(0), c.rows);
    EXPECT_EQ(screen->advertRowShown(), c.adHeight > 0);
    if (c.adHeight > 0) {
      EXPECT_EQ(height(screen, 0), c.adHeight);
      auto top = row(screen, 0);
      std::shared_ptr<UIView> banner;
      for (const auto& sub : top->contentView()->subviews())
        if (sub->className() == "UIAdView") banner = sub;
      ASSERT_TRUE(banner);
      EXPECT_EQ(banner->frame(), CGRectMake(0, c.adY, 320, 60));
      EXPECT_TRUE(separators(top).empty());
      // The first item is row 1, its picture side from the table row.
      auto first = itemView(row(screen, 1));
      ASSERT_TRUE(first);
      EXPECT_EQ(first->weiboitem(),
                screen->currentChannel()->channelStatuses()->objectAtIndex(0).object<NSObject>());
      EXPECT_TRUE(first->picInLeft());
      EXPECT_EQ(first->frame().origin.y, 10);
      // The advert row opens nothing.
      screen->tableViewDidSelectRowAtIndexPath(screen->dataTableView(),
                                               NSIndexPath::indexPathForRow(0, 0));
      EXPECT_FALSE(screen->isInDetail());
    }
    if (c.kind == ListKind::OnlineSeminar) {
      EXPECT_EQ(height(screen, 0), 152);
    }
    if (c.kind == ListKind::VEZIExpo) {
      EXPECT_EQ(height(screen, 1), 70);
    }
    navigation->popViewControllerAnimated(false);
    MainLoop::advance(0.1);
  }
}

TEST_F(ChannelTableTest, AnAdvertRowComesWithTheReloadAfterItsPictureLandsAndGoesWhenClosed) {
  auto ad = std::make_shared<NSAdInfo>();
  ad->c_img = "http://127.0.0.1:1/ad/landing.png";
  ad->isImgExit = true;
  auto path = *UIFilePath::getImageWithPath(ad->c_img);
  NSFileManager::defaultManager().removeItemAtPath(path);
  auto screen = open(34, ListKind::FansStatusWall);
  screen->setAdInfo(ad);
  fill(screen, 3);
  auto table = screen->dataTableView();
  auto firstItem = screen->currentChannel()->channelStatuses()->objectAtIndex(0).object<NSObject>();
  // The list after a reload (as a reply or a refresh makes one): the advert row on top, 84
  // high, with the items under it; or the items alone.
  auto expectAfterReload = [&](bool advert) {
    screen->refreshTableView();
    table->layoutIfNeeded();
    EXPECT_EQ(table->numberOfRowsInSection(0), advert ? 4 : 3);
    EXPECT_EQ(screen->advertRowShown(), advert);
    bool banner = false;
    for (const auto& sub : row(screen, 0)->contentView()->subviews())
      banner = banner || sub->className() == "UIAdView";
    EXPECT_EQ(banner, advert);
    if (advert) {
      EXPECT_EQ(height(screen, 0), 84);
    }
    EXPECT_EQ(itemView(row(screen, advert ? 1 : 0))->weiboitem(), firstItem);
  };
  {
    SCOPED_TRACE("no picture yet");
    expectAfterReload(false);
  }
  {
    SCOPED_TRACE("the picture landed");
    UIFilePath::makeSureFolderOf(path);
    ASSERT_TRUE(NSFileManager::defaultManager().createFileAtPath(path, pngBytes()));
    expectAfterReload(true);
  }
  {
    SCOPED_TRACE("closed: the advert loses its picture flag and leaves the screen");
    ad->isImgExit = false;
    screen->setAdInfo(nullptr);
    expectAfterReload(false);
  }
  {
    SCOPED_TRACE("shown again, then its picture removed from disk (a cleared cache)");
    ad->isImgExit = true;
    screen->setAdInfo(ad);
    expectAfterReload(true);
    NSFileManager::defaultManager().removeItemAtPath(path);
    expectAfterReload(false);
  }
}

TEST_F(ChannelTableTest, CommentAndReadLaterRowsTakeTheirItemsByTheRowAndStayEmptyOtherwise) {
  // The comments tab: a Comment row holds its comment view, anything else stays empty.
  auto comments = open(3, ListKind::RoDuda);
  comments->setCurrentSelectType(3);
  auto comment = std::make_shared<Comment>();
  comment->commentId = 7;
  comment->text = "说得好";
  comment->user = std::make_shared<User>();
  comment->user->screenName = "读者";
  comment->status = readingtest::newsStatus(1);
  ValueArray items = makeArray();
  items->addObject(Value(std::static_pointer_cast<NSObject>(comment)));
  items->addObject(Value(std::static_pointer_cast<NSObject>(readingtest::newsStatus(2))));
  comments->currentChannel()->setChannelStatuses(items);
  comments->setIsEnd(false);
  comments->dataTableView()->reloadData();
  ASSERT_EQ(comments->dataTableView()->numberOfRowsInSection(0), 2);
  EXPECT_EQ(height(comments, 0), UIHomeViewCell::getHeightWithComment(comment));
  auto first = row(comments, 0);
  ASSERT_TRUE(itemView(first));
  // No title room on the timelines: the view where its builder put it.
  EXPECT_EQ(itemView(first)->frame(),
            UIHomeViewCell::initWithItem(comment, ListKind::RoDuda)->frame());
  EXPECT_EQ(separators(first).size(), 2u);
  auto other = row(comments, 1);
  EXPECT_TRUE(other->contentView()->subviews().empty());

  // The read-later list: 120-point rows, the first 24 taller with its view 24 lower.
  auto later = open(3, ListKind::ReadLater);
  auto article = std::make_shared<OriginalArticle>();
  article->title = "行业周报";
  ValueArray articles = makeArray();
  articles->addObject(Value(std::static_pointer_cast<NSObject>(article)));
  articles->addObject(Value(std::static_pointer_cast<NSObject>(readingtest::newsStatus(3))));
  later->currentChannel()->setChannelStatuses(articles);
  later->dataTableView()->reloadData();
  EXPECT_EQ(height(later, 0), 144);
  EXPECT_EQ(height(later, 1), 120);
  auto top = row(later, 0);
  ASSERT_TRUE(itemView(top));
  EXPECT_EQ(itemView(top)->frame().origin.y, 24);
  EXPECT_EQ(separators(top).size(), 2u);
  EXPECT_TRUE(row(later, 1)->contentView()->subviews().empty());
}

TEST_F(ChannelTableTest, ATradeFairCatalogueRowOpensItsCatalogueOtherRowsTheirPages) {
  resetScreenOpeners();
  std::vector<OpenTradeFairCatalogue> opened;
  setScreenOpener<OpenTradeFairCatalogue>(
      [&](const std::shared_ptr<UIViewController>&, const OpenTradeFairCatalogue& request) {
        opened.push_back(request);
        return std::shared_ptr<UIViewController>();
      });
  auto entry = [](const char* name, int32_t type, Value categories) {
    auto item = std::make_shared<NSVOVUrivItem>();
    item->itemName = name;
    item->expo_type = type;
    item->itemLink = "http://127.0.0.1:1/expo";
    item->dataInfo = std::move(categories);
    return Value(std::static_pointer_cast<NSObject>(item));
  };
  Value categories(makeArray({Value("钢材"), Value("机械")}));
  auto screen = open(40, ListKind::VEZIExpo);
  ValueArray items = makeArray();
  items->addObject(Value(makeArray()));  // the banner's entries
  items->addObject(entry("展会介绍", kExpoTypeIntroduce, Value()));
  items->addObject(entry("参展目录", kExpoTypeCatalog, categories));
  screen->currentChannel()->setChannelStatuses(items);
  screen->dataTableView()->reloadData();
  ASSERT_EQ(screen->dataTableView()->numberOfRowsInSection(0), 3);

  // The banner row opens nothing; an entry other than a catalogue opens its page.
  screen->tableViewDidSelectRowAtIndexPath(screen->dataTableView(),
                                           NSIndexPath::indexPathForRow(0, 0));
  EXPECT_EQ(navigation->topViewController(), screen);
  screen->tableViewDidSelectRowAtIndexPath(screen->dataTableView(),
                                           NSIndexPath::indexPathForRow(1, 0));
  MainLoop::advance(1);
  EXPECT_TRUE(std::dynamic_pointer_cast<UIComWebViewCtrl>(navigation->topViewController()));
  navigation->popViewControllerAnimated(false);
  MainLoop::advance(0.1);
  EXPECT_TRUE(opened.empty());
  ASSERT_TRUE(ScreenDriver::tap(row(screen, 2)));
  MainLoop::advance(0.1);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].title, "参展目录");
  EXPECT_EQ(opened[0].catlogInfo.array(), categories.array());
  EXPECT_EQ(navigation->topViewController(), screen);

  // With no catalogue screen installed the row still leads to a titled screen and back.
  resetScreenOpeners();
  ASSERT_TRUE(ScreenDriver::tap(row(screen, 2)));
  MainLoop::advance(1);
  auto least = std::dynamic_pointer_cast<UILeastScreen>(navigation->topViewController());
  ASSERT_NE(least, nullptr);
  EXPECT_EQ(least->nibName(), "UICatlogViewCtrl");
  EXPECT_NE(least->view()->dump().find("text=\"展会\""), std::string::npos);
  ASSERT_TRUE(ScreenDriver::tapText("返回"));
  MainLoop::advance(1);
  EXPECT_EQ(navigation->topViewController(), screen);
}

TEST_F(ChannelTableTest, ASeminarRowOpensItsSeminarWithItsState) {
  resetScreenOpeners();
  std::vector<OpenSeminar> opened;
  setScreenOpener<OpenSeminar>(
      [&](const std::shared_ptr<UIViewController>&, const OpenSeminar& request) {
        opened.push_back(request);
        return std::shared_ptr<UIViewController>();
      });
  auto screen = open(41, ListKind::OnlineSeminar);
  ValueArray items = makeArray();
  for (int32_t state : {kSeminarLive, kSeminarEnded}) {
    auto seminar = std::make_shared<NSSeminar>();
    seminar->seminarId = 500 + state;
    seminar->status = state;
    items->addObject(Value(std::static_pointer_cast<NSObject>(seminar)));
  }
  screen->currentChannel()->setChannelStatuses(items);
  screen->dataTableView()->reloadData();
  // The banner row, then one row per seminar.
  ASSERT_EQ(screen->dataTableView()->numberOfRowsInSection(0), 3);

  screen->tableViewDidSelectRowAtIndexPath(screen->dataTableView(),
                                           NSIndexPath::indexPathForRow(0, 0));
  EXPECT_TRUE(opened.empty());
  ASSERT_TRUE(ScreenDriver::tap(row(screen, 2)));
  MainLoop::advance(0.1);
  ASSERT_EQ(opened.size(), 1u);
  ASSERT_NE(opened[0].seminar, nullptr);
  EXPECT_EQ(opened[0].seminar->seminarId, 500 + kSeminarEnded);
  EXPECT_EQ(opened[0].toolBarType, kSeminarEnded);
  resetScreenOpeners();
}

TEST_F(ChannelTableTest, TheHelpOverlayShowsOnceAndGoesByItself) {
  auto defaults = NSUserDefaults::standardUserDefaults();
  defaults->setBool(false, kShowListHelpKey);
  open(1, ListKind::FansStatusWall);
  auto help = ScreenDriver::findIdentifier("listHelp");
  ASSERT_TRUE(help);
  EXPECT_EQ(help->frame(),
            CGRectMake(0, 20, 320, UIScreen::mainScreen()->bounds().size.height - 20));
  // The bundle's picture, drawn at 2x for the 320 x 460 points under the status bar.
  ASSERT_EQ(help->subviews().size(), 1u);
  auto picture = std::dynamic_pointer_cast<UIImageView>(help->subviews()[0]);
  ASSERT_TRUE(picture && picture->image());
  EXPECT_EQ(picture->imageName(), "helpList.jpg");
  EXPECT_EQ(picture->image()->CGImage()->width(), 640u);
  EXPECT_EQ(picture->image()->CGImage()->height(), 920u);
  MainLoop::advance(9.5);
  EXPECT_TRUE(ScreenDriver::findIdentifier("listHelp"));
  MainLoop::advance(1);
  EXPECT_FALSE(ScreenDriver::findIdentifier("listHelp"));
  EXPECT_TRUE(defaults->boolForKey(kShowListHelpKey));
  open(1, ListKind::FansStatusWall);
  EXPECT_FALSE(ScreenDriver::findIdentifier("listHelp"));
}

TEST_F(ChannelTableTest, TheHelpOverlayClosesOnATapAndNeverShowsInSearch) {
  auto defaults = NSUserDefaults::standardUserDefaults();
  defaults->setBool(false, kShowListHelpKey);
  open(0, ListKind::SearchResults);
  EXPECT_FALSE(ScreenDriver::findIdentifier("listHelp"));
  open(1, ListKind::FansStatusWall);
  ASSERT_TRUE(ScreenDriver::findIdentifier("listHelp"));
  ASSERT_TRUE(ScreenDriver::tap(CGPointMake(160, 240)));
  MainLoop::advance(0.5);
  EXPECT_FALSE(ScreenDriver::findIdentifier("listHelp"));
  EXPECT_TRUE(defaults->boolForKey(kShowListHelpKey));
}

// The help lies over the rows: a finger that came down on it is its own to the end, whether its
// tap takes the help away or the help goes by itself while the finger is down.
TEST_F(ChannelTableTest, AFingerOnTheHelpOverlayNeverReachesTheRowUnderIt) {
  auto defaults = NSUserDefaults::standardUserDefaults();
  // The detail view's own one-time help is not what this is about.
  defaults->setBool(true, "showDetailsHelp");
  auto rowPoint = [](const std::shared_ptr<ChannelViewController>& screen) {
    auto cell = screen->dataTableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0));
    // The row's left margin, clear of the item's links and pictures.
    return cell ? cell->convertPointToView(CGPointMake(6, 40), nullptr) : CGPointMake(-1, -1);
  };

  defaults->setBool(false, kShowListHelpKey);
  auto held = open(1, ListKind::FansStatusWall);
  fill(held, 3);
  CGPoint point = rowPoint(held);
  ASSERT_TRUE(CGRectContainsPoint(held->dataTableView()->frame(), point));
  MainLoop::advance(9.7);
  ASSERT_TRUE(ScreenDriver::findIdentifier("listHelp"));
  ASSERT_TRUE(ScreenDriver::touchDown(point));
  MainLoop::advance(0.4);
  EXPECT_FALSE(ScreenDriver::findIdentifier("listHelp"));
  ASSERT_TRUE(ScreenDriver::touchUp(point));
  MainLoop::advance(1);
  EXPECT_FALSE(held->isInDetail());
  EXPECT_FALSE(held->contentView());

  defaults->setBool(false, kShowListHelpKey);
  auto tapped = open(1, ListKind::FansStatusWall);
  fill(tapped, 3);
  ASSERT_EQ(rowPoint(tapped), point);
  ASSERT_TRUE(ScreenDriver::findIdentifier("listHelp"));
  ASSERT_TRUE(ScreenDriver::tap(point));
  MainLoop::advance(1);
  EXPECT_FALSE(ScreenDriver::findIdentifier("listHelp"));
  EXPECT_FALSE(tapped->isInDetail());
  EXPECT_FALSE(tapped->contentView());
  // The row was under the help all along: the next tap opens it.
  ASSERT_TRUE(ScreenDriver::tap(point));
  MainLoop::advance(1);
  EXPECT_TRUE(tapped->isInDetail());
  EXPECT_TRUE(tapped->contentView());
}

TEST_F(ChannelTableTest, APanToTheRightLeavesTheScreenOnce) {
  auto screen = open(1, ListKind::FansStatusWall);
  fill(screen, 3);
  ASSERT_EQ(navigation->viewControllers().size(), 2u);
  ASSERT_TRUE(ScreenDriver::drag(CGPointMake(100, 300), CGPointMake(260, 305), 0.4));
  MainLoop::advance(1);
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(ChannelTableTest, APanOfMoreThan100ToTheRightClosesTheOpenRowAndTheRowsGetTheirFramesBack) {
  struct Case {
    CGFloat distance;
    bool closes;
  } cases[] = {{80, false}, {160, true}};
  // The detail view's own one-time help is not what this is about.
  NSUserDefaults::standardUserDefaults()->setBool(true, "showDetailsHelp");
  // The requests' dispatcher, as the app has it from its start: each list's first page is asked
  // of it, and answered.
  NSWeiBoNet::getNetEngine();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    auto screen = open(1, ListKind::FansStatusWall);
    // Its first page fails, with no server to answer, at a moment of its own: it comes, with
    // its prompt, before the rows are filled and touched.
    ASSERT_TRUE(MainLoop::runUntil([&] { return !screen->isRefreshBar(); }));
    waitUntilStill();
    fill(screen, 20);
    auto table = screen->dataTableView();
    table->setContentOffset(CGPointMake(0, 100), false);
    table->layoutIfNeeded();
    std::map<long, CGRect> before;
    for (const auto& cell : table->visibleCells())
      if (auto p = table->indexPathForCell(cell)) before[p->row] = cell->frame();
    ASSERT_GT(before.size(), 2u);
    long tapped = std::next(before.begin())->first;
    screen->tableViewDidSelectRowAtIndexPath(table, NSIndexPath::indexPathForRow(tapped, 0));
    ASSERT_TRUE(screen->isInDetail());
    MainLoop::advance(3);  // open, loading its comments
    waitUntilStill();
    ASSERT_TRUE(screen->contentView());
    ASSERT_NE(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(tapped, 0))->frame(),
              before.at(tapped));

    // Over the open item, as a person pans across it.
    ASSERT_TRUE(ScreenDriver::drag(CGPointMake(60, 300), CGPointMake(60 + c.distance, 305), 0.4));
    MainLoop::advance(0.9);
    EXPECT_EQ(screen->isInDetail(), !c.closes);
    EXPECT_EQ(screen->contentView() == nullptr, c.closes);
    if (c.closes) {
      for (const auto& [r, frame] : before)
        EXPECT_EQ(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(r, 0))->frame(), frame)
            << "row " << r;
    }
    // Closing the item is all the pan does: the screen stays where it was.
    EXPECT_EQ(navigation->topViewController(), screen);
    EXPECT_EQ(navigation->view()->frame().origin.x, 0);
    navigation->popViewControllerAnimated(false);
    MainLoop::advance(0.1);
  }
}

TEST_F(ChannelTableTest, AVerticalDragScrollsWithoutLeaving) {
  auto screen = open(1, ListKind::FansStatusWall);
  fill(screen, 20);
  ASSERT_TRUE(ScreenDriver::drag(CGPointMake(160, 400), CGPointMake(165, 150), 0.4));
  MainLoop::advance(2);
  EXPECT_EQ(navigation->viewControllers().size(), 2u);
  EXPECT_GT(screen->dataTableView()->contentOffset().y, 0);
}

// The header above the rows is drawn as the list is pulled down, in the frame that first shows
// it: a window backend's kept pixels are the whole frame's, its text in them (golden looked at).
TEST_F(ChannelTableTest, Golden_ThePullDownHeaderShowsItsTextAsSoonAsItComesIntoView) {
  auto screen = open(1, ListKind::FansStatusWall);
  fill(screen, 20);
  const int width = 640, height = 960;
  std::vector<uint32_t> pixels(size_t(width) * height);
  UIScreenCompositor compositor;
  auto compose = [&] {
    compositor.compose({reinterpret_cast<uint8_t*>(pixels.data()), width, height, width * 4});
  };
  compose();
  ASSERT_TRUE(UIEventDriver::touchDown(CGPointMake(160, 150)));
  for (int y = 170; y <= 270; y += 20) {
    MainLoop::advance(0.03);
    ASSERT_TRUE(UIEventDriver::touchMove(CGPointMake(160, y)));
    compose();
  }
  ASSERT_LT(screen->dataTableView()->contentOffset().y, -50);
  EXPECT_NE(window->dump().find("下拉可以刷新"), std::string::npos) << window->dump();
  CGImageRef frame = UIScreenCaptureFrame();
  ASSERT_TRUE(frame);
  ASSERT_EQ(frame->width(), size_t(width));
  cairo_surface_t* fresh = frame->surface();
  cairo_surface_flush(fresh);
  const uint8_t* data = cairo_image_surface_get_data(fresh);
  const int stride = cairo_image_surface_get_stride(fresh);
  int differing = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint32_t p;
      std::memcpy(&p, data + long(y) * stride + long(x) * 4, 4);
      if ((p & 0xffffff) != (pixels[size_t(y) * width + size_t(x)] & 0xffffff)) ++differing;
    }
  EXPECT_EQ(differing, 0);
  EXPECT_TRUE(matchesGolden(frame, "channel_pulled_down"));
  ASSERT_TRUE(UIEventDriver::touchUp(CGPointMake(160, 270)));
}

}  // namespace
