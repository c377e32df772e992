// Every text a reader must read stands out from what is drawn behind it, in the day theme and in
// the night theme, on the demo world's screens as the running app shows them against the local
// content server: the home screen, the settings, the news list, an item's detail with its
// picture, the article reader and the article's own page, the in-app browser with a page to go
// back to, the trade fair's list, its company catalogue and its registration page, the seminars,
// the two composers and a profile card.  Each visible label and button title is measured against
// the pixels under its glyphs (support/ui/TextContrast.h): 4.5 : 1, 3 : 1 for large or bold
// ones; a disabled title stands out less than the enabled one would; the browser's arrows 3 : 1.
// And the detail's floating buttons never hide part of its comment count.  The in-app browser's
// top bar, as 网页 and as the platform's registration page, is drawn in the theme's own colours
// (goldens looked at), also when the reader switched the theme after the bar was last drawn.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "AppTestSupport.h"
#include "ArticleReaderSteps.h"
#include "CoreGraphics/CGImage.h"
#include "UIKit/UIButton.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITableViewCell.h"
#include "UIKit/UIWebView.h"
#include "core/UIBkImageView.h"
#include "model/Status.h"
#include "model/User.h"
#include "screens/reading/ChannelViewController.h"
#include "screens/reading/UIContentView.h"
#include "screens/reading/UITabContentView.h"
#include "support/ui/GoldenImage.h"
#include "support/ui/ScreenDriver.h"
#include "support/ui/TextContrast.h"
#include "ui/framework/ScreenOpeners.h"
#include "ui/framework/WebViewCtrl.h"
#include "ui/web/UIComWebViewCtrl.h"
#include "ui/widgets/UIZMTextView.h"

using namespace apptest;

namespace {

class ReadableTextTest : public ArticleReaderSteps, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    ArticleReaderSteps::SetUp();
    // The reader chose the theme before this launch: every screen opens in it.
    UIBkImageView::setThemeBarImage(GetParam());
    storeClientKey();
    launch();
    ASSERT_TRUE(waitFor([&] { return startedUp(); }));
    advance(3);
  }

  std::string theme() const { return GetParam() == 1 ? "day" : "night"; }

  // The top bar as the reader sees it now, below the status bar (whose clock changes).
  CGImageRef topBar() const {
    advance(0.5);
    auto frame = app->window()->compositeFrame();
    CGFloat scale = CGFloat(frame->width()) / 320;
    return CGImage::createWithImageInRect(
        frame, CGRectMake(0, 20 * scale, CGFloat(frame->width()), 44 * scale));
  }

  // Every text of the screens shown now can be read; the failure lists those that cannot.
  void expectReadable(const std::string& screen) {
    advance(0.5);
    // A text view's placeholder is a hint in the light grey its widget is given, which no day
    // background can carry at 4.5 : 1; it goes as the reader types.
    auto measured = measureShownTexts([](const UILabel& label) {
      auto field = std::dynamic_pointer_cast<UIZMTextView>(label.superview());
      return field && field->placeholderLabel().get() == &label;
    });
    std::string report = unreadableTexts(measured, screen + " (" + theme() + ")");
    EXPECT_TRUE(report.empty()) << report;
  }

  std::shared_ptr<UIViewController> front() const {
    return app->navigationController()->topViewController();
  }
  template <class Screen>
  std::shared_ptr<Screen> frontAs() const {
    return std::dynamic_pointer_cast<Screen>(front());
  }
  // The web page has loaded.
 public:
  static bool loaded(const std::shared_ptr<UIWebView>& web) {
    return web && web->request() && !web->isLoading();
  }

 protected:
  // The screen in front, of the kind, once its page has loaded (as `done` says).
  template <class Screen>
  std::shared_ptr<Screen> frontOnceLoaded(const std::function<bool(Screen&)>& done) {
    std::shared_ptr<Screen> screen;
    bool came = waitFor([&] {
      advance(0.1);
      screen = frontAs<Screen>();
      return screen && done(*screen);
    });
    return came ? screen : nullptr;
  }
  // A tap on the page's link, and the page it leads to loaded, with one to go back to.
  static bool followed(const std::shared_ptr<UIWebView>& web, std::string_view link) {
    return web->followLink(link) && waitFor([&] {
             advance(0.1);
             return loaded(web) && web->canGoBack();
           });
  }
  // A first-time reader's help pictures, tapped away once they show.
  static void tapAwayHelp() {
    for (const char* help : {"listHelp", "detailHelp"})
      if (auto shown = ScreenDriver::findIdentifier(help)) {
        ScreenDriver::tap(shown);
        advance(0.5);
      }
  }
  // The list its tile opens, once it lists `rows` entries and its first rows' pictures show.
  std::shared_ptr<ChannelViewController> openList(const std::string& tile, size_t rows) {
    if (!tapTile(tile)) return nullptr;
    auto list = frontAs<ChannelViewController>();
    if (!list || !advanceUntil([&] { return list->statusCount() == rows; }, 0.2)) return nullptr;
    tapAwayHelp();
    EXPECT_TRUE(advanceUntil([&] { return thumbnailsShown(list->dataTableView()); }, 0.2));
    advance(1);
    return list;
  }
  std::shared_ptr<ChannelViewController> openNewsList() { return openList("要闻", 20); }
  // A tap on the list's row showing the text, and the screen it opens settled in front.
  bool openRow(const std::shared_ptr<ChannelViewController>& list, std::string_view text) {
    if (!ScreenDriver::tapText(text) || !advanceUntil([&] { return front() != list; }, 0.2))
      return false;
    advance(2);
    return true;
  }
  // The detail of the first visible row with comments and a picture, once its pictures and
  // comments are shown.
  std::shared_ptr<UIContentView> openDetailWithPicture(
      const std::shared_ptr<ChannelViewController>& list) {
    auto table = list->dataTableView();
    table->layoutIfNeeded();
    for (const auto& cell : table->visibleCells()) {
      auto item = itemViewOf(cell);
      auto status = item ? std::dynamic_pointer_cast<Status>(item->weiboitem()) : nullptr;
      if (!status || status->commentsCount == 0 || status->thumbnailPic.empty()) continue;
      if (!ScreenDriver::tap(cell->convertPointToView(CGPointMake(6, 90), nullptr))) return nullptr;
      advance(1);
      tapAwayHelp();
      auto detail = list->contentView();
      if (!detail || !advanceUntil(
                         [&] {
                           return detail->ctableView() && !detail->isInLoad() &&
                                  detail->commentArray().has_value();
                         },
                         0.2))
        return nullptr;
      // The item's picture and the heads arrive, and the item grows to show its picture.
      for (int i = 0; i < 10; ++i) {
        MainLoop::runUntil([] { return false; }, 0.1);
        advance(0.5);
      }
      return detail;
    }
    ADD_FAILURE() << "no row with comments and a picture";
    return nullptr;
  }
  // Back to the home screen, as the reader's way back would go.
  void home() {
    app->navigationController()->popToRootViewControllerAnimated(false);
    advance(1);
  }
};

// The general web page screen has shown its first page.
bool pageShown(UIComWebViewCtrl& screen) {
  return ReadableTextTest::loaded(screen.webView()) && screen.isFirstFinish() > 0;
}

std::string themeName(const ::testing::TestParamInfo<int>& info) {
  return info.param == 1 ? "Day" : "Night";
}

TEST_P(ReadableTextTest, TheHomeScreenTheSettingsTheNewsListAndADetailWithAPictureCanBeRead) {
  expectReadable("home");

  ASSERT_TRUE(ScreenDriver::tap(buttonShowing(app->window(), "setup")));
  advance(1);
  expectReadable("settings");
  home();

  auto list = openNewsList();
  ASSERT_TRUE(list);
  expectReadable("news list");

  // The first news row with comments and a picture: its detail shows the picture, which
  // pushes the 转发/评论 strip down to the foot of the screen.
  auto detail = openDetailWithPicture(list);
  ASSERT_TRUE(detail);
  expectReadable("detail with a picture");
  // The floating buttons leave the comment count whole ("评论:25" never reads "评论:2"): it rests
  // below the screen rather than under them, and comes up whole above them as the reader drags
  // the item up.
  auto tabs = detail->headContentView();
  ASSERT_TRUE(tabs);
  auto comments = std::dynamic_pointer_cast<UIButton>(tabs->viewWithTag(3));
  ASSERT_TRUE(comments);
  const std::string count = comments->titleForState(UIControlStateNormal).value_or("");
  double shown = shownShareOfText(comments->titleLabel());
  EXPECT_TRUE(shown == 0 || shown >= 0.99) << count << " shows " << shown << " of its glyphs";
  ASSERT_TRUE(ScreenDriver::drag(CGPointMake(60, 190), CGPointMake(60, 90), 1.0));
  advance(1);
  EXPECT_GE(shownShareOfText(comments->titleLabel()), 0.99) << count;
}

TEST_P(ReadableTextTest, TheArticleReaderAndTheArticlesOwnPageCanBeRead) {
  auto list = openNewsList();
  ASSERT_TRUE(list);
  auto reader = readerOpenedBy(readNowOf(list, "http://t.ziza.example/Lq5vZ1"));
  ASSERT_TRUE(reader);
  expectReadable("article reader");

  ASSERT_TRUE(ScreenDriver::tap(buttonShowing(reader->view(), "originalRead")));
  ASSERT_TRUE(frontOnceLoaded<UIComWebViewCtrl>(pageShown));
  expectReadable("the article's own page");
}

TEST_P(ReadableTextTest, TheInAppBrowserCanBeReadWithAPageToGoBackTo) {
  auto list = openNewsList();
  ASSERT_TRUE(list);
  list->openURLWeb(server.baseURL() + "/about/about.html");
  auto browser =
      frontOnceLoaded<WebViewCtrl>([](WebViewCtrl& screen) { return loaded(screen.myWebView()); });
  ASSERT_TRUE(browser);
  expectReadable("网页");
  EXPECT_TRUE(matchesGolden(topBar(), "browser_bar_" + theme()));
  // A link followed: 后退 leads back, 前进 does not lead anywhere yet.
  ASSERT_TRUE(followed(browser->myWebView(), "服务条款"));
  expectReadable("网页, a page on");

  // The reader switches to the other theme: a browser opened next has that theme's bar, though
  // the bar was last drawn in the first.
  app->navigationController()->popViewControllerAnimated(false);
  advance(1);
  const int other = GetParam() == 1 ? 2 : 1;
  UIBkImageView::setThemeBarImage(other);
  list->openURLWeb(server.baseURL() + "/about/about.html");
  auto again = frontOnceLoaded<WebViewCtrl>(
      [&](WebViewCtrl& screen) { return &screen != browser.get() && loaded(screen.myWebView()); });
  ASSERT_TRUE(again);
  EXPECT_TRUE(
      matchesGolden(topBar(), std::string("browser_bar_") + (other == 1 ? "day" : "night")));
}

TEST_P(ReadableTextTest, ThePlatformsRegistrationPageCanBeRead) {
  openScreen(app->navigationController()->topViewController(), OpenAccount{});
  advance(1);
  ASSERT_TRUE(ScreenDriver::tapText("注册新的帐号"));
  auto page = frontOnceLoaded<WebViewCtrl>(
      [](WebViewCtrl& screen) { return screen.myWebView() && !screen.myWebView()->isLoading(); });
  ASSERT_TRUE(page);
  expectReadable("紫扎注册");
  EXPECT_TRUE(matchesGolden(topBar(), "register_bar_" + theme()));
}

TEST_P(ReadableTextTest, TheTradeFairItsCatalogueAndItsRegistrationPageCanBeRead) {
  auto list = openList("展会", 4);
  ASSERT_TRUE(list);
  expectReadable("展会");

  ASSERT_TRUE(openRow(list, "参展企业"));
  expectReadable("参展企业");
  app->navigationController()->popToViewController(list, false);
  advance(1);

  ASSERT_TRUE(ScreenDriver::tapText("观众登记"));
  auto page = frontOnceLoaded<UIComWebViewCtrl>(pageShown);
  ASSERT_TRUE(page);
  expectReadable("观众登记");
  // A link followed: the bar's ◀ leads back.
  ASSERT_TRUE(followed(page->webView(), "展会介绍"));
  expectReadable("观众登记, a page on");
}

TEST_P(ReadableTextTest, TheSeminarsCanBeRead) {
  auto list = openList("在线研讨会", 3);
  ASSERT_TRUE(list);
  expectReadable("在线研讨会");
  ASSERT_TRUE(openRow(list, "母婴门店会员运营实战"));
  expectReadable("研讨会");
}

TEST_P(ReadableTextTest, TheComposersAndAProfileCardCanBeRead) {
  auto list = openNewsList();
  ASSERT_TRUE(list);
  auto status = list->statuses()->objectAtIndex(0).object<Status>();
  ASSERT_TRUE(status && status->user);

  openScreen(list, OpenStatusComposer{.type = 0});
  advance(1);
  expectReadable("写微博");
  app->navigationController()->popToViewController(list, false);
  advance(1);

  openScreen(list, OpenMessageComposer{.type = OpenMessageComposer::kComment,
                                       .weiboId = status->statusId});
  advance(1);
  expectReadable("评论微博");
  app->navigationController()->popToViewController(list, false);
  advance(1);

  openScreen(list, OpenUserProfile{.user = status->user});
  ASSERT_TRUE(waitFor([&] {
    advance(0.1);
    return ScreenDriver::findIdentifier("fans") != nullptr;
  }));
  advance(2);
  expectReadable("个人资料");
}

INSTANTIATE_TEST_SUITE_P(Themes, ReadableTextTest, ::testing::Values(1, 2), themeName);

}  // namespace
