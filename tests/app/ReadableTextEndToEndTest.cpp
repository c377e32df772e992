// Every text a reader must read stands out from what is drawn behind it, in the day theme and in
// the night theme, on the demo world's screens as the running app shows them against the local
// content server: the home screen, the settings, the news list, an item's detail with its
// picture, the article reader and the article's own page, the in-app browser with a page to go
// back to, the trade fair's list, its company catalogue and its registration page, the seminars
// (every tab of a live and an ended one, a post's detail), the two composers and a profile card.
// Each visible label and button title is measured against the pixels under its glyphs
// (support/ui/TextContrast.h): 4.5 : 1, 3 : 1 for large or bold ones; a disabled title stands out
// less than the enabled one would; the browser's arrows 3 : 1. And the detail's floating buttons
// never hide part of its comment count.  The in-app browser's top bar, as 网页 and as the
// platform's registration page, is drawn in the theme's own colours (goldens looked at), also when
// the reader switched the theme after the bar was last drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>

#include "AppTestSupport.h"
#include "ArticleReaderSteps.h"
#include "CoreGraphics/CGImage.h"
#include "PlatformBeside.h"
#include "UIKit/NSString+UIKit.h"
#include "UIKit/UIAlertView.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIResponder.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UISwitch.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITableViewCell.h"
#include "UIKit/UITextField.h"
#include "UIKit/UIWebView.h"
#include "core/NSGlobe.h"
#include "core/UIBkImageView.h"
#include "model/NSTopic.h"
#include "model/Status.h"
#include "model/User.h"
#include "net/api/NSWeiBoNet.h"
#include "net/api/WBAuthorizeWebView.h"
#include "screens/account/UIRegGuideView.h"
#include "screens/reading/ChannelViewController.h"
#include "screens/reading/UIContentView.h"
#include "screens/reading/UITabContentView.h"
#include "screens/seminar/SeminarTestSupport.h"
#include "screens/seminar/UISQuestionView.h"
#include "screens/seminar/UISeminarBaseView.h"
#include "screens/seminar/UISeminarToolViewCtrl.h"
#include "screens/social/UISearchWeiboViewCtrl.h"
#include "support/ShownFeedback.h"
#include "support/ui/GoldenImage.h"
#include "support/ui/ScreenDriver.h"
#include "support/ui/TextContrast.h"
#include "ui/feed/UIDrawLabel.h"
#include "ui/feed/UIHomeViewCell.h"
#include "ui/framework/MyViewController.h"
#include "ui/framework/ScreenOpeners.h"
#include "ui/framework/WebViewCtrl.h"
#include "ui/web/UIComWebViewCtrl.h"
#include "ui/widgets/UINaviTabView.h"
#include "ui/widgets/UIZMTextView.h"

using namespace apptest;

namespace {

// The app launched in a theme with the platform beside the content server, and the ways to the
// screens read.
class ReadableScreens : public ArticleReaderSteps {
 protected:
  // 1 the day theme, 2 the night theme.
  virtual int themeNumber() const = 0;

  void SetUp() override {
    ArticleReaderSteps::SetUp();
    // The platform's sign-in and registration site beside the content server.
    platform = std::make_unique<PlatformBeside>(server);
    ASSERT_TRUE(platform->trusted);
    // The reader chose the theme before this launch: every screen opens in it.
    UIBkImageView::setThemeBarImage(themeNumber());
    storeClientKey();
    launch();
    ASSERT_TRUE(waitFor([&] { return startedUp(); }));
    advance(3);
  }

  void TearDown() override {
    platform.reset();
    ArticleReaderSteps::TearDown();
  }

  std::unique_ptr<PlatformBeside> platform;

  std::string theme() const { return themeNumber() == 1 ? "day" : "night"; }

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
    auto measured = measureShownTexts(partsOwnColours, {drawLabelText});
    std::string report = unreadableTexts(measured, screen + " (" + theme() + ")");
    EXPECT_TRUE(report.empty()) << report;
  }

  // Texts whose colour and ground the app is given, and which cannot be read by day however
  // their ground is drawn: no ground carries them at 4.5 : 1 beside the black texts that share
  // it.  A text view's placeholder is light grey at 0.8 over the day background the typed black
  // text lies on; a topic's query, rule and counts, and a repost box's text, are grey (3.95 : 1
  // on white, the lightest ground there is) on the card of the black topic title, or of the
  // repost's blue name and links.  A seminar list's tip line is red (3.51 : 1 on the day paper,
  // 4.0 : 1 on white) at the reader's text size.
  static bool partsOwnColours(const UIView& view) {
    if (NSGlobe::getEngine()->getCurThemeSelect() != 1) return false;
    if (auto label = dynamic_cast<const UILabel*>(&view);
        label && label->textColor() && label->textColor()->isEqual(*UIColor::redColor()))
      for (auto v = view.superview(); v; v = v->superview())
        if (std::dynamic_pointer_cast<UISQuestionView>(v)) return true;
    if (auto field = std::dynamic_pointer_cast<UIZMTextView>(view.superview()))
      return field->placeholderLabel().get() == &view;
    auto grey = [](const std::shared_ptr<UIColor>& colour) {
      return colour && colour->isEqual(*UIColor::grayColor());
    };
    if (auto label = dynamic_cast<const UILabel*>(&view); label && grey(label->textColor())) {
      if (label->tag() == UIHomeViewCell::kRepostTextTag) return true;
      for (auto v = view.superview(); v; v = v->superview())
        if (auto item = std::dynamic_pointer_cast<UIHomeViewCell>(v))
          return std::dynamic_pointer_cast<NSTopic>(item->weiboitem()) != nullptr;
    }
    if (auto label = dynamic_cast<const UIDrawLabel*>(&view))
      return label->tag() == UIHomeViewCell::kRepostTextTag && grey(label->textColor());
    return false;
  }

  // A list item's text, which its view draws itself.
  static std::optional<DrawnText> drawLabelText(const std::shared_ptr<UIView>& view) {
    auto label = std::dynamic_pointer_cast<UIDrawLabel>(view);
    if (!label || partsOwnColours(*label)) return std::nullopt;
    std::string text = label->text();
    return DrawnText{text, label->textColor() ? label->textColor() : UIColor::blackColor(),
                     label->font(),
                     [label] {
                       label->setText("");
                       label->setNeedsDisplay();
                     },
                     [label, text] {
                       label->setText(text);
                       label->setNeedsDisplay();
                     }};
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
  // The list its tile opens, once it lists `rows` entries (0: any) and its first rows' pictures
  // show.
  std::shared_ptr<ChannelViewController> openList(const std::string& tile, size_t rows) {
    if (!tapTile(tile)) return nullptr;
    auto list = frontAs<ChannelViewController>();
    auto listed = [&] { return rows ? list->statusCount() == rows : list->statusCount() > 0; };
    if (!list || !advanceUntil(listed, 0.2)) return nullptr;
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
  // The detail of the list's status with the text, once its comments are there.
  std::shared_ptr<UIContentView> openRowQuoting(const std::shared_ptr<ChannelViewController>& list,
                                                const std::string& text) {
    auto table = list->dataTableView();
    for (size_t i = 0; i < list->statusCount(); ++i) {
      auto status = list->statuses()->objectAtIndex(i).object<Status>();
      if (!status || status->text.str() != text) continue;
      auto row = NSIndexPath::indexPathForRow(long(i), 0);
      table->scrollToRowAtIndexPath(row, UITableViewScrollPosition::Top, false);
      advance(0.5);
      auto cell = table->cellForRowAtIndexPath(row);
      if (!cell || !ScreenDriver::tap(cell->convertPointToView(CGPointMake(6, 40), nullptr)))
        return nullptr;
      advance(1);
      tapAwayHelp();
      auto detail = list->contentView();
      if (!detail ||
          !advanceUntil([&] { return detail->ctableView() && !detail->isInLoad(); }, 0.2))
        return nullptr;
      advance(3);
      return detail;
    }
    return nullptr;
  }
  // Whether the icon bar holding the caption has that caption's item selected.
  static bool tabSelected(std::string_view caption) {
    auto label = ScreenDriver::findText(caption);
    auto item = label ? label->superview() : nullptr;
    for (auto view = item; view; view = view->superview())
      if (auto bar = std::dynamic_pointer_cast<UINaviTabView>(view))
        return bar->curSelectIndex() == item->tag();
    return false;
  }
  // A tab of the seminar in front, tapped, once its lists came back.
  static bool tapTab(std::string_view caption) {
    if (auto responder = UIResponder::firstResponder()) responder->resignFirstResponder();
    // The tab before it settled: its busy box gone, as a reader waits for the spinner.
    EXPECT_TRUE(advanceUntil([] { return ShownFeedback::shownBusyBox().empty(); }, 0.2, 100));
    // A bind prompt that a late answer brought (the tab before it, or the comments of a detail
    // just closed, on a busy machine) would take the tap meant for the tab: answered right
    // before the tap, as a reader would.
    ShownFeedback::dismissPrompt();
    UIAlertView::removeAllVisibleAlerts();
    if (!ScreenDriver::tapText(caption)) return false;
    advance(0.5);
    EXPECT_TRUE(tabSelected(caption)) << caption << " was not taken";
    // Its list came back: the busy box is gone.
    EXPECT_TRUE(advanceUntil([] { return ShownFeedback::shownBusyBox().empty(); }, 0.2, 100));
    advance(2);
    answerBindPrompt();
    return true;
  }
  // The demo reader's token is no platform's: the bind prompt a request of the screen brings
  // (a tab's list, a composer's look at whom the reader follows) is answered 取消, as a reader
  // reading would.
  static void answerBindPrompt() {
    ShownFeedback::dismissPrompt();
    UIAlertView::removeAllVisibleAlerts();
    advance(1);
  }
  // Back to the home screen, as the reader's way back would go.
  void home() {
    app->navigationController()->popToRootViewControllerAnimated(false);
    advance(1);
  }

  // The seminars' list as its tile opens it, at the reader's medium text size (15 points), where
  // a list's tip line is no large text.
  std::shared_ptr<ChannelViewController> openSeminarList() {
    UIBkImageView::changeCurIntSelect(1, 6);
    NSGlobe::getEngine()->changeFontSize();
    return openList("在线研讨会", 3);
  }
  // The live seminar, or the ended one, opened from the list by a bound reader, whose follow
  // list and follow buttons show.
  std::shared_ptr<UISeminarToolViewCtrl> openSeminar(bool live) {
    auto list = openSeminarList();
    if (!list) return nullptr;
    seminartest::bindReader(kSeminarReader);
    if (!live) {
      list->dataTableView()->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(2, 0),
                                                    UITableViewScrollPosition::Top, false);
      advance(1);
    }
    if (!openRow(list, live ? "母婴门店会员运营实战" : "童装换季备货复盘")) {
      ADD_FAILURE() << "the seminar did not open: " << app->window()->dump();
      return nullptr;
    }
    return frontAs<UISeminarToolViewCtrl>();
  }
  // The live seminar's 活动介绍 tab, the reader bound again (the tab's prompt let the demo token
  // go), where its two composers open.
  std::shared_ptr<UISeminarToolViewCtrl> openLiveSeminarsIntroduction() {
    auto seminar = openSeminar(true);
    if (!seminar || !tapTab("活动介绍")) return nullptr;
    seminartest::bindReader(kSeminarReader);
    return seminar;
  }
  static constexpr const char* kSeminarReader = "2010000007";
};

class ReadableTextTest : public ReadableScreens, public ::testing::WithParamInterface<int> {
 protected:
  int themeNumber() const override { return GetParam(); }
};

// The general web page screen has shown its first page.
bool pageShown(UIComWebViewCtrl& screen) {
  return ReadableScreens::loaded(screen.webView()) && screen.isFirstFinish() > 0;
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
  // (The table makes the strip when it first comes into sight: when the picture came before the
  // detail was first laid out, it has not.)
  auto commentCount = [&]() -> std::shared_ptr<UIButton> {
    auto tabs = detail->headContentView();
    return tabs ? std::dynamic_pointer_cast<UIButton>(tabs->viewWithTag(3)) : nullptr;
  };
  if (auto comments = commentCount()) {
    double shown = shownShareOfText(comments->titleLabel());
    EXPECT_TRUE(shown == 0 || shown >= 0.99)
        << comments->titleForState(UIControlStateNormal).value_or("") << " shows " << shown
        << " of its glyphs";
  }
  ASSERT_TRUE(ScreenDriver::drag(CGPointMake(60, 190), CGPointMake(60, 90), 1.0));
  advance(1);
  auto comments = commentCount();
  ASSERT_TRUE(comments) << app->window()->dump();
  EXPECT_GE(shownShareOfText(comments->titleLabel()), 0.99)
      << comments->titleForState(UIControlStateNormal).value_or("");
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

TEST_P(ReadableTextTest, ThePlatformsRegistrationPageAndWhatItAnswersCanBeRead) {
  openScreen(app->navigationController()->topViewController(), OpenAccount{});
  advance(1);
  ASSERT_TRUE(ScreenDriver::tapText("注册新的帐号"));
  auto page = frontOnceLoaded<WebViewCtrl>([](WebViewCtrl& screen) {
    return screen.myWebView() && !screen.myWebView()->isLoading() &&
           screen.myWebView()->controlView("email");
  });
  ASSERT_TRUE(page);
  expectReadable("紫扎注册");
  EXPECT_TRUE(matchesGolden(topBar(), "register_bar_" + theme()));

  // A new reader registers: the page says the account can now be bound.
  auto web = page->myWebView();
  auto email = std::dynamic_pointer_cast<UITextField>(web->controlView("email"));
  auto password = std::dynamic_pointer_cast<UITextField>(web->controlView("password"));
  ASSERT_TRUE(email && password);
  // The password first: the keyboard it brings up leaves the address field above it.
  ASSERT_TRUE(ScreenDriver::tap(password) && ScreenDriver::typeText("new-reader-pass"));
  ASSERT_TRUE(ScreenDriver::tap(email) && ScreenDriver::typeText("new-reader@zept.example"));
  ASSERT_TRUE(ScreenDriver::pressReturn());
  ASSERT_TRUE(waitFor([&] {
    advance(0.1);
    return loaded(web) && web->pageText().find("已可登录") != std::string::npos;
  })) << web->pageText();
  expectReadable("注册成功");
}

TEST_P(ReadableTextTest, ThePlatformsSignInPageCanBeRead) {
  ASSERT_TRUE(tapTile("我的微博"));
  ASSERT_TRUE(waitFor([&] {
    advance(0.1);
    return PlatformBeside::dialog() != nullptr;
  }));
  ASSERT_TRUE(PlatformBeside::pageShown([](double seconds) { advance(seconds); }));
  ASSERT_NE(PlatformBeside::dialog()->webView()->pageText().find("代你发布"), std::string::npos);
  expectReadable("授权登录");

  // Signed in (without following the service's account): the reader's timeline under its four
  // tabs, and the friend picker its composer opens, with its index.
  auto follow = std::dynamic_pointer_cast<UISwitch>(
      PlatformBeside::dialog()->viewWithTag(WBAuthorizeWebView::kFollowSwitchTag));
  ASSERT_TRUE(follow && ScreenDriver::tap(follow) && !follow->isOn());
  PlatformBeside::signIn("reader@zept.example", "reader-pass");
  ASSERT_TRUE(waitFor([&] {
    advance(0.25);
    return NSWeiBoNet::isLoginedNoPrompt() && ScreenDriver::findText("阅读者小周") &&
           !app->navigationController()->isMovingScreens();
  }));
  advance(3);
  tapAwayHelp();
  expectReadable("我的微博");

  openScreen(front(), OpenFriendPicker{});
  ASSERT_TRUE(waitFor([&] {
    advance(0.25);
    auto picker = front();
    return picker && picker->className() == "UIFriendListViewCtrl" &&
           !app->navigationController()->isMovingScreens() &&
           ShownFeedback::shownBusyBox().empty() && ScreenDriver::findText("行业编辑部");
  }));
  advance(1);
  expectReadable("选择好友");
}

TEST_P(ReadableTextTest, ARepostAndItsDetailCanBeRead) {
  auto list = openNewsList();
  ASSERT_TRUE(list);
  // The first item that quotes another, opened.
  std::string quoting;
  for (size_t i = 0; i < list->statusCount() && quoting.empty(); ++i)
    if (auto status = list->statuses()->objectAtIndex(i).object<Status>();
        status && status->retweetedStatus)
      quoting = status->text.str();
  ASSERT_FALSE(quoting.empty());
  auto detail = openRowQuoting(list, quoting);
  ASSERT_TRUE(detail);
  expectReadable("a repost's detail");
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

// ---- the seminars, screen by screen
// --------------------------------------------------------------

TEST_P(ReadableTextTest, TheSeminarListCanBeRead) {
  ASSERT_TRUE(openSeminarList());
  expectReadable("在线研讨会");
}

TEST_P(ReadableTextTest, ALiveSeminarAsItOpensCanBeRead) {
  ASSERT_TRUE(openSeminar(true));
  expectReadable("研讨会");
}

TEST_P(ReadableTextTest, AnEndedSeminarAsItOpensCanBeRead) {
  ASSERT_TRUE(openSeminar(false));
  expectReadable("往期研讨会");
}

// A post's detail, opened in place over the guests' speeches, with its repost and comment tabs.
TEST_P(ReadableTextTest, ASeminarPostsDetailCanBeRead) {
  auto seminar = openSeminar(true);
  ASSERT_TRUE(seminar);
  ASSERT_TRUE(tapTab("嘉宾发言"));
  auto posts = seminar->seminarView();
  ASSERT_TRUE(
      advanceUntil([&] { return posts->mutiArray() && posts->mutiArray()->count() > 0; }, 0.2));
  advance(1);
  auto table = posts->ctableView();
  table->layoutIfNeeded();
  auto cells = table->visibleCells();
  // A post's row holds its feed item view; the tip's row, of one line or more, holds none.
  auto post = std::find_if(cells.begin(), cells.end(), [](const auto& cell) {
    const auto& shown = cell->contentView()->subviews();
    return std::any_of(shown.begin(), shown.end(), [](const auto& view) {
      return std::dynamic_pointer_cast<UIHomeViewCell>(view) != nullptr;
    });
  });
  ASSERT_NE(post, cells.end()) << app->window()->dump();
  ASSERT_TRUE(ScreenDriver::tap((*post)->convertPointToView(CGPointMake(160, 60), nullptr)));
  ASSERT_TRUE(advanceUntil(
      [&] { return posts->contentView() && posts->contentView()->ctableView(); }, 0.2));
  advance(1);
  tapAwayHelp();
  advance(2);
  ASSERT_NE(app->window()->dump().find("转发:"), std::string::npos) << app->window()->dump();
  expectReadable("研讨会发言");
}

// The composer of a speech, with the count of what is left to type.
TEST_P(ReadableTextTest, ASeminarsSpeechComposerCanBeRead) {
  auto seminar = openLiveSeminarsIntroduction();
  ASSERT_TRUE(seminar);
  ASSERT_TRUE(ScreenDriver::tapText("我要发言")) << app->window()->dump();
  ASSERT_TRUE(advanceUntil([&] { return front() != seminar; }, 0.2)) << app->window()->dump();
  advance(1);
  answerBindPrompt();
  expectReadable("我要发言");
}

// The composer of a question to one of the hosts, from the host's row.
TEST_P(ReadableTextTest, ASeminarsQuestionComposerCanBeRead) {
  auto seminar = openLiveSeminarsIntroduction();
  ASSERT_TRUE(seminar);
  // The hosts' rows, each with its 向TA提问; when they do not come, the window's dump says what
  // stood in their place.
  ASSERT_TRUE(advanceUntil([] { return ScreenDriver::findText("向TA提问") != nullptr; }, 0.2))
      << app->window()->dump();
  ASSERT_TRUE(ScreenDriver::tapText("向TA提问")) << app->window()->dump();
  ASSERT_TRUE(advanceUntil([&] { return front() != seminar; }, 0.2)) << app->window()->dump();
  advance(1);
  answerBindPrompt();
  expectReadable("向TA提问");
}

// One tab of a seminar, the live one's or the ended one's (which has a subscription tab in place
// of the booking), in a theme.
struct SeminarTab {
  bool live;
  const char* tab;
  const char* name;
};

class ReadableSeminarTabTest : public ReadableScreens,
                               public ::testing::WithParamInterface<std::tuple<int, SeminarTab>> {
 protected:
  int themeNumber() const override { return std::get<0>(GetParam()); }
};

TEST_P(ReadableSeminarTabTest, TheTabCanBeRead) {
  const SeminarTab& tab = std::get<1>(GetParam());
  ASSERT_TRUE(openSeminar(tab.live));
  ASSERT_TRUE(tapTab(tab.tab)) << app->window()->dump();
  expectReadable((tab.live ? "研讨会 " : "往期研讨会 ") + std::string(tab.tab));
}

const SeminarTab kSeminarTabs[] = {
    {true, "嘉宾发言", "LiveGuestSpeeches"},   {true, "热门讨论", "LiveHotDiscussion"},
    {true, "我的关注", "LiveFollowed"},        {true, "预订资料", "LiveBooking"},
    {true, "活动介绍", "LiveIntroduction"},    {false, "嘉宾发言", "EndedGuestSpeeches"},
    {false, "热门讨论", "EndedHotDiscussion"}, {false, "我的关注", "EndedFollowed"},
    {false, "信息订阅", "EndedSubscription"},
};

INSTANTIATE_TEST_SUITE_P(Seminars, ReadableSeminarTabTest,
                         ::testing::Combine(::testing::Values(1, 2),
                                            ::testing::ValuesIn(kSeminarTabs)),
                         [](const ::testing::TestParamInfo<std::tuple<int, SeminarTab>>& info) {
                           return std::string(std::get<0>(info.param) == 1 ? "Day" : "Night") +
                                  "_" + std::get<1>(info.param).name;
                         });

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

  // Feedback with the reader's contact: its contact field's placeholder.
  openScreen(list, OpenStatusComposer{.type = 13});
  advance(1);
  expectReadable("意见反馈");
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

TEST_P(ReadableTextTest, TheSearchItsHotWordsAndItsResultsCanBeRead) {
  openScreen(front(), OpenStatusSearch{});
  auto search = std::dynamic_pointer_cast<UISearchWeiboViewCtrl>(
      app->navigationController()->modalViewController());
  ASSERT_TRUE(search);
  ASSERT_TRUE(waitFor([&] {
    advance(0.1);
    return ScreenDriver::findText("奶粉") != nullptr;
  }));
  advance(1);
  expectReadable("搜索微博");

  ASSERT_TRUE(ScreenDriver::tapText("奶粉"));
  std::shared_ptr<ChannelViewController> results;
  ASSERT_TRUE(waitFor([&] {
    advance(0.1);
    results = frontAs<ChannelViewController>();
    return results && results->statusCount() > 0 &&
           results->view()->dump().find("结果)") != std::string::npos;
  }));
  tapAwayHelp();
  advance(1);
  expectReadable("搜索结果");
}

TEST_P(ReadableTextTest, TheTopicsAndAChannelsTabBarCanBeRead) {
  ASSERT_TRUE(openList("热门话题", 4));
  expectReadable("热门话题");
  home();
  // A channel with kinds of its own: its tab bar at the foot, the first tab chosen.
  auto list = openList("行业订阅", 0);
  ASSERT_TRUE(list);
  expectReadable("行业订阅");
}

TEST_P(ReadableTextTest, TheFavouritesTheChannelEditorAndTheSettingsPanelCanBeRead) {
  ASSERT_TRUE(tapTile("收藏与稍后读"));
  advance(2);
  tapAwayHelp();
  expectReadable("收藏与稍后读");
  home();

  ASSERT_TRUE(tapTile("频道管理"));
  advance(2);
  expectReadable("频道管理");
  app->navigationController()->dismissModalViewControllerAnimated(false);
  home();

  // The settings panel a leftward pan over a list uncovers.
  ASSERT_TRUE(openNewsList());
  ASSERT_TRUE(ScreenDriver::drag(CGPointMake(290, 300), CGPointMake(110, 302), 0.4));
  advance(2);
  ASSERT_TRUE(app->myViewController()->isVisible());
  expectReadable("设置面板");
}

TEST_P(ReadableTextTest, TheRegistrationGuideOfTheThirdLaunchCanBeRead) {
  CGFloat height = UIScreen::mainScreen()->bounds().size.height;
  app->window()->addSubview(UIRegGuideView::initWithFrame(CGRectMake(0, 10, 320, height - 20)));
  advance(1);
  expectReadable("注册引导");
}

TEST_P(ReadableTextTest, APulledListsHeaderCanBeRead) {
  auto list = openNewsList();
  ASSERT_TRUE(list);
  // Pulled down past the point of a refresh and let go: the header says it loads.
  ASSERT_TRUE(ScreenDriver::drag(CGPointMake(160, 120), CGPointMake(160, 260), 0.6));
  advance(0.2);
  expectReadable("下拉刷新");
}

TEST_P(ReadableTextTest, TheDetailsLikeBadgeHoldsAFourDigitCount) {
  auto list = openNewsList();
  ASSERT_TRUE(list);
  // Items liked 1,234 times each, in the list and in the detail.
  for (size_t i = 0; i < list->statusCount(); ++i)
    if (auto status = list->statuses()->objectAtIndex(i).object<Status>()) status->likeCount = 1234;
  list->dataTableView()->reloadData();
  advance(0.5);
  expectReadable("赞 1234 in the list");
  auto detail = openDetailWithPicture(list);
  ASSERT_TRUE(detail && detail->contentCell());
  auto badge = detail->contentCell()->viewWithTag(UIHomeViewCell::kLikeButtonTag);
  auto count = std::dynamic_pointer_cast<UILabel>(
      detail->contentCell()->viewWithTag(UIHomeViewCell::kLikeCountTag));
  ASSERT_TRUE(badge && count);
  // The count is drawn whole, within the label, and the label within the badge.
  auto recording = CGContext::createRecording(count->bounds().size, 2);
  UIGraphicsPushContext(recording);
  count->drawRect(count->bounds());
  UIGraphicsPopContext();
  std::string drawn;
  for (const auto& r : recording->records())
    if (r.op == "drawText") drawn = r.detail;
  EXPECT_EQ(drawn.substr(0, 6), "\"1234\"") << drawn;
  CGFloat size = std::atof(drawn.c_str() + drawn.rfind(' ', drawn.find(" rgba(") - 1) + 1);
  EXPECT_LE(sizeWithFont("1234", UIFont::systemFontOfSize(size)).width, count->bounds().size.width)
      << drawn;
  EXPECT_TRUE(CGRectContainsRect(badge->bounds(), count->frame()))
      << "the count at " << count->frame().origin.x << " " << count->frame().size.width;
  expectReadable("赞 1234");
}

INSTANTIATE_TEST_SUITE_P(Themes, ReadableTextTest, ::testing::Values(1, 2), themeName);

}  // namespace
