// The trade fair against the local content server: the fair's channel, its catalogue and a
// category's company list with its page files, paging, refresh, search, tool bar and company
// pages, on fixed text metrics, and the list as a PNG golden.
#include <filesystem>

#include "CoreText/FixedMetricsTextMeasurer.h"
#include "Foundation/NSFileManager.h"
#include "TradeFairTestSupport.h"
#include "UIKit/UIApplication.h"
#include "core/UIFilePath.h"
#include "model/NSVOVUrivItem.h"
#include "model/User.h"
#include "screens/reading/ChannelViewController.h"
#include "screens/seminar/UICatlogViewCtrl.h"
#include "screens/seminar/UICompanyListViewCtrl.h"
#include "support/ui/GoldenImage.h"
#include "ui/feed/UIHomeViewCell.h"
#include "ui/framework/PHProgressHUD.h"
#include "ui/web/UIComWebViewCtrl.h"

namespace {

using tradefairtest::labelWithText;
using tradefairtest::Strings;

constexpr int64_t kFeeding = 1;  // "喂养用品": 25 companies

class CompanyListTest : public tradefairtest::TradeFairTest {
 protected:
  void SetUp() override {
    TextMeasurer::setCurrent(std::make_shared<FixedMetricsTextMeasurer>());
    TradeFairTest::SetUp();
  }

  static NSCompanyItemPtr category(int64_t id = kFeeding) {
    auto c = std::make_shared<NSCompanyItem>();
    c->itemID = id;
    c->itemName = "喂养用品";
    c->numOfCompany = 25;
    c->expoScheduleUrl = "http://127.0.0.1:1/schedule.html";
    c->expoImgUrl = "http://127.0.0.1:1/map.jpg";
    return c;
  }
  static std::string pageFile(int page, int64_t id = kFeeding) {
    return UIFilePath::getChannelFilePath(9, std::to_string(id), page, 0);
  }
  static bool exists(const std::string& path) {
    return NSFileManager::defaultManager().fileExistsAtPath(path);
  }
  std::shared_ptr<UICompanyListViewCtrl> openList(NSCompanyItemPtr c = category()) {
    auto list = std::make_shared<UICompanyListViewCtrl>();
    list->setCompanyInfo(std::move(c));
    list->setIsSearch(true);
    return show(list);
  }
  static long rows(const std::shared_ptr<UICompanyListViewCtrl>& list) {
    return list->dataTableView()->numberOfRowsInSection(0);
  }
  // Waits until the list has no request out.
  static bool settled(const std::shared_ptr<UICompanyListViewCtrl>& list, long wantRows) {
    return waitFor(
        [&] { return !list->isInRefresh() && !list->isLoadMore() && rows(list) == wantRows; });
  }
};

TEST_F(CompanyListTest, TheFairsChannelLeadsToTheCatalogueAndACategorysCompanies) {
  auto channel = show(ChannelViewController::initWithChannelType(15, ListKind::VEZIExpo));
  auto table = channel->dataTableView();
  ASSERT_TRUE(waitFor([&] { return table->numberOfRowsInSection(0) == 4; }));
  MainLoop::advance(0.5);
  window->layoutIfNeeded();
  EXPECT_EQ(channel->tableViewHeightForRowAtIndexPath(table, NSIndexPath{0, 0}), 152);
  auto banner = table->cellForRowAtIndexPath(NSIndexPath{0, 0})->contentView()->viewWithTag(322);
  ASSERT_TRUE(banner);
  EXPECT_EQ(banner->frame(), CGRectMake(0, 24, 320, 128));
  for (long r = 1; r <= 3; ++r) {
    EXPECT_EQ(channel->tableViewHeightForRowAtIndexPath(table, NSIndexPath{0, r}), 70);
    auto cell = table->cellForRowAtIndexPath(NSIndexPath{0, r});
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->accessoryType(), UITableViewCellAccessoryType::DisclosureIndicator);
    auto row = std::dynamic_pointer_cast<UIHomeViewCell>(cell->contentView()->subviews().back());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->imgView()->frame(), CGRectMake(10, 10, 50, 50));
  }
  auto entries = table->cellForRowAtIndexPath(NSIndexPath{0, 2})->contentView();
  EXPECT_EQ(labelWithText(entries, "参展企业")->frame(), CGRectMake(70, 10, 240, 50));

  ASSERT_TRUE(ScreenDriver::tapText("参展企业"));
  MainLoop::advance(1);
  auto catalogue = std::dynamic_pointer_cast<UICatlogViewCtrl>(top());
  ASSERT_TRUE(catalogue);
  EXPECT_EQ(catalogue->naviTitle()->text(), "参展企业");
  auto categories = catalogue->catlogTableView();
  ASSERT_EQ(categories->numberOfRowsInSection(0), 3);
  auto first = categories->cellForRowAtIndexPath(NSIndexPath{0, 0})->contentView();
  EXPECT_TRUE(labelWithText(first, "喂养用品"));
  EXPECT_EQ(labelWithText(first, "25家")->frame(), CGRectMake(260, 10, 40, 50));
  EXPECT_TRUE(
      labelWithText(categories->cellForRowAtIndexPath(NSIndexPath{0, 1})->contentView(), "2家"));

  bus->posts.clear();
  ASSERT_TRUE(ScreenDriver::tapText("喂养用品"));
  MainLoop::advance(1);
  auto list = std::dynamic_pointer_cast<UICompanyListViewCtrl>(top());
  ASSERT_TRUE(list);
  ASSERT_TRUE(list->searchBar());
  EXPECT_EQ(list->searchBar()->frame(), CGRectMake(0, 44, 320, 44));
  EXPECT_EQ(list->searchBar()->placeholder(), "搜索公司名称、产品或品牌");
  EXPECT_EQ(list->naviTitle()->text(), "喂养用品");
  EXPECT_EQ(list->dataTableView()->frame().origin.y, 88);
  EXPECT_EQ(list->naviBarView()->frame(), CGRectMake(0, 416, 320, 44));
  EXPECT_EQ(requests(RequestType::CompanyList), (std::vector<Strings>{{"1", "1", ""}}));
  ASSERT_TRUE(settled(list, 20));
  EXPECT_EQ(list->naviDetail()->text(), "共25个结果");
  // Every row as high as the height rule says: 120 for the one-line texts of these metrics.
  auto cell = list->dataTableView()->cellForRowAtIndexPath(NSIndexPath{0, 0});
  ASSERT_TRUE(cell);
  EXPECT_EQ(list->tableViewHeightForRowAtIndexPath(list->dataTableView(), NSIndexPath{0, 0}), 120);
  auto view = cell->contentView();
  EXPECT_TRUE(labelWithText(view, "展位号：A1-006"));
  EXPECT_TRUE(labelWithText(view, "【品牌】:"));
  EXPECT_TRUE(labelWithText(view, "【产品类别】:"));
}

TEST_F(CompanyListTest, TheFairsIntroductionAndVisitorRegistrationOpenPagesOfTheirOwn) {
  auto channel = show(ChannelViewController::initWithChannelType(15, ListKind::VEZIExpo));
  auto table = channel->dataTableView();
  ASSERT_TRUE(waitFor([&] { return table->numberOfRowsInSection(0) == 4; }));
  MainLoop::advance(0.5);
  window->layoutIfNeeded();
  auto open = [&](std::string_view entry) -> std::string {
    if (!ScreenDriver::tapText(entry)) return "no row " + std::string(entry);
    MainLoop::advance(1);
    auto page = std::dynamic_pointer_cast<UIComWebViewCtrl>(top());
    std::string url = page && page->URL() ? page->URL()->absoluteString() : "no page";
    if (page) page->navigationController()->popViewControllerAnimated(false);
    MainLoop::advance(0.5);
    return url;
  };
  EXPECT_EQ(open("展会介绍"), server.baseURL() + "/news/Ex6nJ3.html");
  EXPECT_EQ(open("观众登记"), server.baseURL() + "/expo/register.html");
}

TEST_F(CompanyListTest, PagesComeFromTheServerThenFromTheirFilesAndARefreshDropsTheLaterOnes) {
  for (int p = 1; p <= 3; ++p) NSFileManager::defaultManager().removeItemAtPath(pageFile(p));
  auto list = openList();
  ASSERT_TRUE(settled(list, 20));
  EXPECT_EQ(list->pageNo(), 1);
  EXPECT_TRUE(exists(pageFile(1)));

  // A pull-up asks for page 2: five more, and the client keeps the page's file.
  list->reloadMoreTableViewDataSource();
  ASSERT_TRUE(settled(list, 25));
  EXPECT_EQ(requests(RequestType::CompanyList).back(), (Strings{"1", "2", ""}));
  EXPECT_TRUE(exists(pageFile(2)));
  // Past the last page only a prompt.
  const size_t asked = requests(RequestType::CompanyList).size();
  list->reloadMoreTableViewDataSource();
  EXPECT_EQ(ShownFeedback::shownPrompt(), "已经是最后一页了");
  EXPECT_TRUE(list->isEnd());
  EXPECT_EQ(requests(RequestType::CompanyList).size(), asked);
  nav->popViewControllerAnimated(false);
  MainLoop::advance(1);

  // Opened again: page 1 shows from its file at once and is still asked for.
  bus->posts.clear();
  auto again = std::make_shared<UICompanyListViewCtrl>();
  again->setCompanyInfo(category());
  again->setIsSearch(true);
  nav->pushViewController(again, false);
  again->view();
  EXPECT_EQ(rows(again), 20);
  EXPECT_EQ(requests(RequestType::CompanyList), (std::vector<Strings>{{"1", "1", ""}}));
  // Its reply (a refresh with 2 pages) deletes the file of page 2.
  ASSERT_TRUE(settled(again, 20));
  EXPECT_FALSE(exists(pageFile(2)));

  // With page 2's file back, a pull-up appends it without asking.
  ASSERT_TRUE(NSFileManager::defaultManager().createFileAtPath(
      pageFile(2), R"({"totalpage":2,"totalcount":25,"pageindex":2,"cbmexpocompanys":[)"
                   R"({"c_id":99,"c_company_name":"文件里的公司"}]})"));
  bus->posts.clear();
  again->reloadMoreTableViewDataSource();
  EXPECT_EQ(rows(again), 21);
  EXPECT_TRUE(requests(RequestType::CompanyList).empty());
  EXPECT_EQ(again->pageNo(), 2);
}

TEST_F(CompanyListTest, AFailedRefreshKeepsTheListAndBadRepliesChangeNothing) {
  auto list = openList();
  ASSERT_TRUE(settled(list, 20));
  for (const Value& bad :
       {Value(), Value("not json"), Value("[1,2]"), Value(R"({"cbmexpocompanys":7})")})
    list->statusCallBack(bad);
  EXPECT_EQ(rows(list), 20);
  EXPECT_EQ(list->naviDetail()->text(), "共25个结果");
  // A refresh whose reply fails ends the refresh and keeps what is shown.
  list->refresh(Value());
  EXPECT_TRUE(list->isInRefresh());
  list->statusCallBack(Value("{}"));
  EXPECT_FALSE(list->isInRefresh());
  EXPECT_EQ(rows(list), 20);
  EXPECT_EQ(list->naviDetail()->text(), "共25个结果");
  // A total below zero counts the companies the reply brought.
  list->refresh(Value());
  list->statusCallBack(Value(R"({"totalpage":1,"totalcount":-5,"pageindex":1,)"
                             R"("cbmexpocompanys":[{"c_id":7,"c_company_name":"钢厂"}]})"));
  EXPECT_EQ(list->naviDetail()->text(), "共1个结果");
}

TEST_F(CompanyListTest, ASearchOpensAListOfTheKeywordWithoutSearchBarOrPageFiles) {
  auto list = openList();
  ASSERT_TRUE(settled(list, 20));
  auto bar = list->searchBar();
  ASSERT_TRUE(ScreenDriver::tap(bar->searchField()));
  MainLoop::advance(0.5);
  EXPECT_TRUE(bar->showsCancelButton());
  EXPECT_TRUE(list->view()->viewWithTag(UICompanyListViewCtrl::kSearchCoverTag));
  EXPECT_FALSE(list->dataTableView()->isScrollEnabled());
  ASSERT_TRUE(ScreenDriver::pressReturn());
  EXPECT_EQ(ShownFeedback::shownPrompt(), "请输入要查询的内容！");
  EXPECT_EQ(top(), list);

  // The keyword's list never reads nor deletes page files.
  ASSERT_TRUE(NSFileManager::defaultManager().createFileAtPath(pageFile(1), "{}"));
  ASSERT_TRUE(NSFileManager::defaultManager().createFileAtPath(pageFile(2), "{}"));
  bus->posts.clear();
  ASSERT_TRUE(ScreenDriver::commitText("奶粉"));
  ASSERT_TRUE(ScreenDriver::pressReturn());
  MainLoop::advance(1);
  auto found = std::dynamic_pointer_cast<UICompanyListViewCtrl>(top());
  ASSERT_TRUE(found && found != list);
  EXPECT_FALSE(found->searchBar());
  EXPECT_EQ(found->naviTitle()->text(), "奶粉");
  EXPECT_EQ(found->dataTableView()->frame().origin.y, 44);
  EXPECT_EQ(requests(RequestType::CompanyList), (std::vector<Strings>{{"1", "1", "奶粉"}}));
  ASSERT_TRUE(waitFor([&] { return rows(found) > 0 && !found->isInRefresh(); }));
  EXPECT_TRUE(exists(pageFile(1)) && exists(pageFile(2)));
  // The search bar of the category's list is back to rest.
  EXPECT_FALSE(bar->showsCancelButton());
  EXPECT_EQ(bar->text(), "");
  EXPECT_FALSE(list->view()->viewWithTag(UICompanyListViewCtrl::kSearchCoverTag));
}

TEST_F(CompanyListTest, ASearchWithNoMatchSaysSoAndItsKeywordIsSentAndShownAsText) {
  const std::string keyword = "%禾\"<b>";
  auto found = std::make_shared<UICompanyListViewCtrl>();
  found->setCompanyInfo(category());
  found->setSerachWord(keyword);
  found->setIsInSearch(true);
  show(found);
  ASSERT_TRUE(waitFor([&] { return !found->isInRefresh(); }));
  EXPECT_EQ(rows(found), 0);
  EXPECT_EQ(found->naviDetail()->text(), "共0个结果");
  // The keyword is the title as it was typed, and goes out percent-encoded.
  EXPECT_EQ(found->naviTitle()->text(), keyword);
  auto sent = server.requests("/VEZI/SearchCompany.aspx");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].paramOr("keyword"), keyword);
  EXPECT_NE(sent[0].query.find("keyword=%25%E7%A6%BE%22%3Cb%3E"), std::string::npos)
      << sent[0].query;

  // A reply that is no list still changes nothing.
  found->refresh(Value());
  found->statusCallBack(Value("{}"));
  EXPECT_EQ(found->naviDetail()->text(), "共0个结果");
}

TEST_F(CompanyListTest, TheToolBarReturnsShowsTheFairsPagesAndRefreshes) {
  auto list = openList();
  ASSERT_TRUE(settled(list, 20));
  auto tap = [&](long tag) {
    auto button = list->naviBarView()->viewWithTag(tag);
    ASSERT_TRUE(button);
    list->toolBarAction(Value(std::static_pointer_cast<NSObject>(button)));
    MainLoop::advance(1);
  };
  tap(5);
  auto schedule = std::dynamic_pointer_cast<UIComWebViewCtrl>(top());
  ASSERT_TRUE(schedule);
  EXPECT_EQ(schedule->URL()->absoluteString(), "http://127.0.0.1:1/schedule.html");
  nav->popViewControllerAnimated(false);
  tap(6);
  auto map = std::dynamic_pointer_cast<UIComWebViewCtrl>(top());
  ASSERT_TRUE(map);
  EXPECT_EQ(map->URL()->absoluteString(), "http://127.0.0.1:1/map.jpg");
  nav->popViewControllerAnimated(false);
  MainLoop::advance(0.5);
  bus->posts.clear();
  tap(3);
  EXPECT_EQ(requests(RequestType::CompanyList), (std::vector<Strings>{{"1", "1", ""}}));
  ASSERT_TRUE(settled(list, 20));
  tap(1);
  EXPECT_EQ(top(), root);
}

TEST_F(CompanyListTest, ACompanyOpensItsPageWithItsOfficialAccountWhenItHasOne) {
  auto list = openList();
  ASSERT_TRUE(settled(list, 20));
  auto& profiles = record<OpenUserProfile>();
  auto select = [&](long row) {
    list->tableViewDidSelectRowAtIndexPath(list->dataTableView(), NSIndexPath{0, row});
    MainLoop::advance(1);
    return std::dynamic_pointer_cast<UIComWebViewCtrl>(top());
  };
  // The first company has an account: "官方微博".
  auto page = select(0);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->URL()->absoluteString(), server.baseURL() + "/company/1.html");
  ASSERT_TRUE(page->view()->viewWithTag(UIComWebViewCtrl::kRightButtonTag));
  // Unbound: the bind prompt instead of the profile.
  list->rightAction(Value());
  MainLoop::advance(0.5);
  EXPECT_TRUE(profiles.empty());
  bindReader();
  list->rightAction(Value());
  ASSERT_EQ(profiles.size(), 1u);
  EXPECT_EQ(profiles[0].user->userId, 2010000004);
  nav->popViewControllerAnimated(false);
  MainLoop::advance(0.5);

  // The third company has none: no button, and the action only prompts.
  auto plain = select(2);
  ASSERT_TRUE(plain);
  auto button = plain->view()->viewWithTag(UIComWebViewCtrl::kRightButtonTag);
  EXPECT_TRUE(!button || button->isHidden());
  list->rightAction(Value());
  EXPECT_EQ(ShownFeedback::shownPrompt(), "真遗憾，该公司还没有开通官方微博哦！");
  EXPECT_EQ(profiles.size(), 1u);
}

// A company's page titled with its long name: the title keeps clear of the "官方微博" button,
// centred still, and takes its whole width back once the button is gone (golden looked at).
TEST_F(CompanyListTest, Golden_ACompanysLongTitleKeepsClearOfItsOfficialAccountButton) {
  TextMeasurer::setCurrent(nullptr);
  auto list = openList();
  ASSERT_TRUE(settled(list, 20));
  list->tableViewDidSelectRowAtIndexPath(list->dataTableView(), NSIndexPath{0, 0});
  MainLoop::advance(1);
  auto page = std::dynamic_pointer_cast<UIComWebViewCtrl>(top());
  ASSERT_TRUE(page);
  // The page's title, as its first load gives it.
  page->setTitle("禾苗乳业股份有限公司");
  auto title = page->titleLabel();
  auto button = page->view()->viewWithTag(UIComWebViewCtrl::kRightButtonTag);
  ASSERT_TRUE(title && button);
  EXPECT_EQ(title->text(), "禾苗乳业股份有限公司");
  EXPECT_LE(CGRectGetMaxX(title->frame()), button->frame().origin.x);
  EXPECT_EQ(CGRectGetMidX(title->frame()), 160);
  MainLoop::advance(1);
  window->layoutIfNeeded();
  auto frame = window->compositeFrame();
  EXPECT_TRUE(matchesGolden(CGImage::createWithImageInRect(
                                frame, CGRectMake(0, 0, CGFloat(frame->width()), 2 * (20 + 44))),
                            "company-page-bar"));

  // The reader follows a link: when the second page is in, the button goes and the title has
  // its width again.
  page->webViewDidFinishLoad(*page->webView());
  page->webViewDidFinishLoad(*page->webView());
  EXPECT_TRUE(button->isHidden());
  EXPECT_EQ(title->frame(), CGRectMake(60, 0, 200, 44));
}

TEST_F(CompanyListTest, ACompanyWithoutAPageOrAccountStillOpensAnEmptyPage) {
  auto list = openList();
  ASSERT_TRUE(settled(list, 20));
  // A first page of one company, as a stored page would bring it.
  list->statusCallBack(Value(R"({"totalpage":1,"totalcount":1,"pageindex":1,)"
                             R"("cbmexpocompanys":[{"c_id":5,"c_company_name":"无网页"}]})"));
  ASSERT_EQ(rows(list), 1);
  EXPECT_EQ(list->naviDetail()->text(), "共1个结果");
  list->tableViewDidSelectRowAtIndexPath(list->dataTableView(), NSIndexPath{0, 0});
  MainLoop::advance(1);
  auto page = std::dynamic_pointer_cast<UIComWebViewCtrl>(top());
  ASSERT_TRUE(page);
  auto button = page->view()->viewWithTag(UIComWebViewCtrl::kRightButtonTag);
  EXPECT_TRUE(!button || button->isHidden());
  // A row outside the list: the official account's action does nothing.
  list->setCurPressPath(NSIndexPath{0, 7});
  list->rightAction(Value());
  EXPECT_EQ(top(), page);
}

// The list as a reader sees it, with the app's own text layout.
TEST_F(CompanyListTest, Golden_TheCompanyList) {
  TextMeasurer::setCurrent(nullptr);
  auto list = openList();
  ASSERT_TRUE(settled(list, 20));
  // The logos of the rows on screen are down; rows made again show them.
  ASSERT_TRUE(waitFor([&] {
    for (size_t i = 0; i < 4; ++i) {
      auto path = UIFilePath::getImageWithPath((*list->dataInfo()->statuses)[i]->headUrl);
      if (!path || !exists(*path)) return false;
    }
    return true;
  }));
  list->dataTableView()->reloadData();
  MainLoop::advance(2);
  window->layoutIfNeeded();
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "company-list"));
}

// At night the fair, its catalogue (参展企业) and a category's companies are dark lists under the
// night bar, as the other lists are: the night row pattern, the night font colour and the night
// background (goldens looked at).
TEST_F(CompanyListTest, Golden_AtNightTheFairItsCatalogueAndACategorysCompaniesAreDark) {
  TextMeasurer::setCurrent(nullptr);
  UIBkImageView::setThemeBarImage(2);
  // Every row's picture is down before a screen is pictured: rows made again show them.
  auto picturesDown = [&](const std::vector<std::string>& addresses) {
    return waitFor([&] {
      for (const auto& address : addresses) {
        auto path = UIFilePath::getImageWithPath(address);
        if (!path || !exists(*path)) return false;
      }
      return true;
    });
  };
  auto frame = [&](const std::shared_ptr<UITableView>& table) {
    table->reloadData();
    MainLoop::advance(2);
    window->layoutIfNeeded();
    return window->compositeFrame();
  };

  auto channel = show(ChannelViewController::initWithChannelType(15, ListKind::VEZIExpo));
  auto table = channel->dataTableView();
  ASSERT_TRUE(waitFor([&] { return table->numberOfRowsInSection(0) == 4; }));
  std::vector<std::string> icons;
  for (const auto& v : channel->statuses()->toVector())
    if (auto entry = v.object<NSVOVUrivItem>()) icons.push_back(entry->itemIcon);
  ASSERT_EQ(icons.size(), 3u);
  ASSERT_TRUE(picturesDown(icons));
  // The fair's rows and what lies under them; the banner above comes down at its own pace.
  auto fair = frame(table);
  CGRect banner =
      table->cellForRowAtIndexPath(NSIndexPath{0, 0})
          ->convertRectToView(table->cellForRowAtIndexPath(NSIndexPath{0, 0})->bounds(), window);
  const CGFloat below = 2 * CGRectGetMaxY(banner);
  EXPECT_TRUE(matchesGolden(
      CGImage::createWithImageInRect(
          fair, CGRectMake(0, below, CGFloat(fair->width()), CGFloat(fair->height()) - below)),
      "night-fair"));

  ASSERT_TRUE(ScreenDriver::tapText("参展企业"));
  MainLoop::advance(1);
  auto catalogue = std::dynamic_pointer_cast<UICatlogViewCtrl>(top());
  ASSERT_TRUE(catalogue);
  icons.clear();
  for (const auto& c : catalogue->catlogInfo()) icons.push_back(c->itemIcon);
  ASSERT_TRUE(picturesDown(icons));
  EXPECT_TRUE(matchesGolden(frame(catalogue->catlogTableView()), "night-fair-catalogue"));

  ASSERT_TRUE(ScreenDriver::tapText("喂养用品"));
  MainLoop::advance(1);
  auto list = std::dynamic_pointer_cast<UICompanyListViewCtrl>(top());
  ASSERT_TRUE(list);
  ASSERT_TRUE(settled(list, 20));
  icons.clear();
  for (size_t i = 0; i < 4; ++i) icons.push_back((*list->dataInfo()->statuses)[i]->headUrl);
  ASSERT_TRUE(picturesDown(icons));
  EXPECT_TRUE(matchesGolden(frame(list->dataTableView()), "night-company-list"));
  UIBkImageView::setThemeBarImage(1);
}

}  // namespace
