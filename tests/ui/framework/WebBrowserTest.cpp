// The in-app browser on the local content server (loopback), its pages fetched through the
// HTTP engine: the screen's frames and title, the history buttons, POST bodies, the spinner
// item beside someone else's, a failed load, and the automatic play presses of a video page.
#include <gtest/gtest.h>

#include <chrono>

#include "Foundation/NSClass.h"
#include "Foundation/NSURL.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIBarButtonItem.h"
#include "UIKit/UIDevice.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationItem.h"
#include "core/NSGlobe.h"
#include "support/MainLoop.h"
#include "support/ui/GoldenImage.h"
#include "support/ui/ScreenDriver.h"
#include "support/ui/WebWindowTest.h"
#include "ui/framework/NSObject+UIViewBusy.h"
#include "ui/framework/UIViewController+Custom.h"
#include "ui/framework/WebViewCtrl.h"

namespace {

using zept::server::EndpointScript;

constexpr const char* kVideoPage =
    "<html><head><title>视频</title></head><body><p>片花</p>"
    "<button>播放</button></body></html>";

class WebBrowserTest : public WebWindowTest {
 protected:
  WebBrowserTest() : WebWindowTest("首页") {}
  void SetUp() override {
    installCustomTitles();
    NSGlobe::getEngine()->setThemeNum(1);
    WebWindowTest::SetUp();
  }

  // Opens the browser as the app's screens do: push, then the address.
  std::shared_ptr<WebViewCtrl> open(const std::string& url,
                                    const std::function<void(WebViewCtrl&)>& before = {}) {
    auto browser = std::make_shared<WebViewCtrl>();
    if (before) before(*browser);
    nav->pushViewController(browser, true);
    browser->displayWithURL(url);
    MainLoop::advance(0.5);
    return browser;
  }
  // Opens a video page as a video row opens it, without moving the clock.
  std::shared_ptr<WebViewCtrl> openVideo(const std::string& path) {
    auto browser = std::make_shared<WebViewCtrl>();
    browser->setIsMediaPlay(true);
    nav->pushViewController(browser, true);
    browser->displayWithURL(server.url(path));
    return browser;
  }
  // The page's own play button once the page has loaded (its clip may still be on its way).
  std::shared_ptr<UIButton> playButtonOnceLoaded(const std::shared_ptr<WebViewCtrl>& browser) {
    if (!MainLoop::runUntil([&] { return !browser->myWebView()->isLoading(); })) return nullptr;
    return WebViewCtrl::findButtonInView(browser->myWebView());
  }
  bool loaded(const std::shared_ptr<WebViewCtrl>& browser) {
    bool done = MainLoop::runUntil([&] { return !browser->myWebView()->isLoading(); });
    MainLoop::advance(0.5);
    return done;
  }
  static std::string shownTitle(WebViewCtrl& browser) {
    auto label = std::dynamic_pointer_cast<UILabel>(browser.navigationItem()->titleView());
    return label ? label->text() : std::string();
  }
  bool indicatorOn() {
    return UIApplication::sharedApplication()->isNetworkActivityIndicatorVisible();
  }
  // Whether the indicator goes within `seconds` of the clock, the transfers of other threads
  // waited for on the way.
  bool indicatorGoesWithin(double seconds) {
    for (double passed = 0; passed < seconds; passed += 0.1) {
      if (MainLoop::runUntil([&] { return !indicatorOn(); }, 0.2)) return true;
      MainLoop::advance(0.1);
    }
    return !indicatorOn();
  }
};

TEST_F(WebBrowserTest, ALocalPageShowsUnderTheDefaultTitleAndBackWorksOnceALinkWasFollowed) {
  // Loading: the spinner item holds the right slot, the indicator and the overlay show. Looked
  // at before the clock moves: the loopback server may answer within any step of it.
  auto browser = std::make_shared<WebViewCtrl>();
  nav->pushViewController(browser, true);
  browser->displayWithURL(server.url("/about/about.html?v=i_1.2"));
  auto web = browser->myWebView();
  EXPECT_TRUE(web->isLoading());
  EXPECT_EQ(browser->navigationItem()->rightBarButtonItem(), browser->activityItem());
  EXPECT_TRUE(indicatorOn());
  MainLoop::advance(0.5);
  ASSERT_TRUE(loaded(browser));

  EXPECT_EQ(shownTitle(*browser), "网页");
  EXPECT_FALSE(nav->isNavigationBarHidden());
  // Under the navigation bar, the page ends where the history bar begins.
  EXPECT_EQ(web->frame(), CGRectMake(0, 0, 320, 372));
  EXPECT_EQ(web->pageTitle(), "关于");
  EXPECT_NE(web->pageText().find("版本 1.2"), std::string::npos);
  EXPECT_EQ(browser->navigationItem()->rightBarButtonItem(), nullptr);
  EXPECT_FALSE(UIViewBusy::views().cover->superview());
  EXPECT_FALSE(browser->btnBack()->isEnabled());
  EXPECT_FALSE(browser->btnForward()->isEnabled());
  // The page's style sheet drew it; its picture comes after it.
  std::string logo = server.url("/pages/app-icon.png");
  ASSERT_TRUE(MainLoop::runUntil([&] { return web->page()->hasPicture(logo); }));
  // The indicator may stay while the picture's transfer runs; it goes half a second after it.
  EXPECT_TRUE(indicatorGoesWithin(3));
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "web_browser_about"));

  ASSERT_TRUE(web->followLink("服务条款"));
  ASSERT_TRUE(loaded(browser));
  EXPECT_EQ(web->pageTitle(), "服务条款");
  EXPECT_TRUE(browser->btnBack()->isEnabled());
  EXPECT_FALSE(browser->btnForward()->isEnabled());

  ASSERT_TRUE(ScreenDriver::tap(browser->btnBack()));
  ASSERT_TRUE(loaded(browser));
  EXPECT_EQ(web->pageTitle(), "关于");
  EXPECT_FALSE(browser->btnBack()->isEnabled());
  EXPECT_TRUE(browser->btnForward()->isEnabled());

  ASSERT_TRUE(ScreenDriver::tap(browser->btnForward()));
  ASSERT_TRUE(loaded(browser));
  EXPECT_EQ(web->pageTitle(), "服务条款");
}

TEST_F(WebBrowserTest, APostBodyReachesTheServerAsItsUtf8BytesAndOtherwiseTheLinkIsAGet) {
  auto posted = open(server.url("/about/about.html?v=i_1.0"),
                     [](WebViewCtrl& b) { b.setPostBosy("name=张三&city=上海"); });
  ASSERT_TRUE(loaded(posted));
  nav->popViewControllerAnimated(false);
  auto plain = open(server.url("/about/terms.html"));
  ASSERT_TRUE(loaded(plain));

  auto posts = server.requests("/about/about.html");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].method, "POST");
  EXPECT_EQ(posts[0].body, "name=张三&city=上海");
  auto gets = server.requests("/about/terms.html");
  ASSERT_EQ(gets.size(), 1u);
  EXPECT_EQ(gets[0].method, "GET");
  EXPECT_EQ(gets[0].body, "");
}

TEST_F(WebBrowserTest, TheOpenersTitleWinsAndSomeoneElsesRightItemIsKept) {
  auto browser = std::make_shared<WebViewCtrl>();
  nav->pushViewController(browser, false);
  auto share = std::make_shared<UIBarButtonItem>(std::make_shared<UIView>());
  browser->navigationItem()->setRightBarButtonItem(share);
  browser->displayWithURL(server.url("/about/terms.html"));
  browser->setTitle("行业资讯");
  EXPECT_EQ(browser->navigationItem()->rightBarButtonItem(), share);
  ASSERT_TRUE(loaded(browser));
  EXPECT_EQ(browser->navigationItem()->rightBarButtonItem(), share);
  EXPECT_EQ(shownTitle(*browser), "行业资讯");
}

TEST_F(WebBrowserTest, AFailedLoadEndsTheBusySignsAndGivesBackTheHistoryButtons) {
  auto browser = open(server.url("/about/about.html?v=i_1.0"));
  ASSERT_TRUE(loaded(browser));
  ASSERT_TRUE(browser->myWebView()->followLink("服务条款"));
  ASSERT_TRUE(loaded(browser));
  // A page that never answers: the server goes away.
  server.stop();
  browser->myWebView()->navigate(
      std::make_shared<NSURLRequest>(NSURL::URLWithString("http://127.0.0.1:1/gone.html")));
  EXPECT_FALSE(browser->btnBack()->isEnabled());
  ASSERT_TRUE(loaded(browser));
  EXPECT_EQ(browser->navigationItem()->rightBarButtonItem(), nullptr);
  EXPECT_FALSE(UIViewBusy::views().cover->superview());
  EXPECT_TRUE(browser->btnBack()->isEnabled());
  EXPECT_EQ(browser->myWebView()->pageTitle(), "服务条款");
}

// A first page that cannot be opened (nothing answers) leaves no blank page that says nothing:
// the words take the page's place until the next load starts, and the page that comes shows.
TEST_F(WebBrowserTest, AFirstPageThatCannotBeOpenedIsToldInItsPlaceUntilTheNextLoad) {
  auto browser = open("http://127.0.0.1:1/gone.html");
  ASSERT_TRUE(loaded(browser));
  auto page = browser->myWebView();
  std::string dump = window->dump();
  EXPECT_NE(dump.find("text=\"网页打不开，请检查网络后重试\""), std::string::npos) << dump;
  EXPECT_TRUE(page->isHidden());
  EXPECT_EQ(browser->navigationItem()->rightBarButtonItem(), nullptr);

  page->navigate(std::make_shared<NSURLRequest>(
      NSURL::URLWithString(server.url("/about/about.html?v=i_1.0"))));
  EXPECT_FALSE(ScreenDriver::findText("网页打不开，请检查网络后重试"));
  EXPECT_FALSE(page->isHidden());
  ASSERT_TRUE(loaded(browser));
  EXPECT_FALSE(ScreenDriver::findText("网页打不开，请检查网络后重试"));
  EXPECT_FALSE(page->pageTitle().empty());
}

TEST_F(WebBrowserTest, AVideoPageIsPressedEveryHalfSecondUntilFullScreenAndLeavingItCloses) {
  server.script("/video/clip.html",
                EndpointScript::replyWith(kVideoPage, 200, "text/html; charset=utf-8"));
  // Opened without moving the clock, so that the presses count from the finished load.
  auto browser = openVideo("/video/clip.html");
  ASSERT_NE(browser->activityView(), nullptr);
  EXPECT_EQ(browser->activityView()->frame(), CGRectMake(130, 173, 60, 60));
  auto play = playButtonOnceLoaded(browser);
  ASSERT_NE(play, nullptr);
  int presses = 0;
  play->addTarget(freeSelector("pressed", [&](const Value&) { ++presses; }),
                  UIControlEventTouchUpInside);
  MainLoop::advance(0.45);
  EXPECT_EQ(presses, 0);
  MainLoop::advance(0.1);
  EXPECT_EQ(presses, 1);
  MainLoop::advance(1.0);
  EXPECT_EQ(presses, 3);

  UIWebView::postMovieFullscreen(true);
  EXPECT_TRUE(browser->isInPlay());
  MainLoop::advance(2);
  EXPECT_EQ(presses, 3);
  UIWebView::postMovieFullscreen(false);
  MainLoop::advance(1);
  EXPECT_EQ(nav->topViewController(), root);
  EXPECT_TRUE(nav->isNavigationBarHidden());
}

TEST_F(WebBrowserTest, APagesOwnFormOpensItsAnswer) {
  // The demo article page's site search, typed into and sent with its button.
  auto browser = open(server.url("/news/Lq5vZ1.html"));
  ASSERT_TRUE(loaded(browser));
  auto web = browser->myWebView();
  auto field = web->controlView("q");
  ASSERT_TRUE(field);
  // The field lies low on the page: the reader scrolls it up first.
  web->scroller()->setContentOffset(web->scroller()->maximumContentOffset());
  MainLoop::advance(0.1);
  ASSERT_TRUE(ScreenDriver::tap(field));
  ASSERT_TRUE(ScreenDriver::typeText("辅食"));
  // The keyboard covers the form's button: its Go key sends the form.
  ASSERT_TRUE(ScreenDriver::pressReturn());
  ASSERT_TRUE(loaded(browser));

  EXPECT_EQ(web->request()->URL()->path(), "/news/search.html");
  EXPECT_EQ(web->pageTitle(), "搜索：辅食");
  EXPECT_NE(web->pageText().find("找到 2 篇"), std::string::npos) << web->pageText();
  EXPECT_EQ(web->pageLinks().size(), 2u);
  // Shown from its top, the answer's heading under the bar.
  EXPECT_EQ(web->scroller()->contentOffset(), web->scroller()->minimumContentOffset());
  EXPECT_TRUE(browser->btnBack()->isEnabled());
}

TEST_F(WebBrowserTest, ALinkOpensItsPageAtTheTopAndBackAndForwardReturnWhereThePagesWereLeft) {
  std::string paragraphs;
  for (int i = 0; i < 60; ++i) paragraphs += "<p>第" + std::to_string(i) + "段，很长的一页。</p>";
  server.script(
      "/long/first.html",
      EndpointScript::replyWith("<html><head><title>第一页</title></head><body>" + paragraphs +
                                    "<p><a href=\"second.html\">下一页</a></p>" + "</body></html>",
                                200, "text/html; charset=utf-8"));
  server.script("/long/second.html",
                EndpointScript::replyWith("<html><head><title>第二页</title></head><body>" +
                                              paragraphs + "</body></html>",
                                          200, "text/html; charset=utf-8"));
  auto browser = open(server.url("/long/first.html"));
  ASSERT_TRUE(loaded(browser));
  auto web = browser->myWebView();
  auto scroller = web->scroller();
  CGPoint top = scroller->minimumContentOffset();
  EXPECT_EQ(scroller->contentOffset(), top);

  // The reader reads to the end of the first page and taps its link there.
  CGPoint end = scroller->maximumContentOffset();
  ASSERT_GT(end.y, 1000);
  scroller->setContentOffset(end);
  MainLoop::advance(0.1);
  auto links = web->pageLinks();
  ASSERT_EQ(links.size(), 1u);
  CGPoint link = CGPointMake(CGRectGetMidX(links[0].frame), CGRectGetMidY(links[0].frame));
  ASSERT_TRUE(ScreenDriver::tap(web->documentView()->convertPointToView(link, nullptr)));
  ASSERT_TRUE(loaded(browser));
  EXPECT_EQ(web->pageTitle(), "第二页");
  EXPECT_EQ(scroller->contentOffset(), top);

  // Halfway down the second page, back: the first page where it was left; forward: the second.
  CGPoint half = CGPointMake(0, 600);
  scroller->setContentOffset(half);
  ASSERT_TRUE(ScreenDriver::tap(browser->btnBack()));
  ASSERT_TRUE(loaded(browser));
  EXPECT_EQ(web->pageTitle(), "第一页");
  EXPECT_EQ(scroller->contentOffset(), end);
  ASSERT_TRUE(ScreenDriver::tap(browser->btnForward()));
  ASSERT_TRUE(loaded(browser));
  EXPECT_EQ(web->pageTitle(), "第二页");
  EXPECT_EQ(scroller->contentOffset(), half);
}

TEST_F(WebBrowserTest, AVideoRowsClipPagePlaysItsFramesFullScreenAndTheVisitEndsWithTheClip) {
  // The page the server gives a video status's clip, opened as a video row opens it.
  auto browser = openVideo("/video/v_store_tour.html");
  ASSERT_TRUE(MainLoop::runUntil([&] { return !browser->myWebView()->isLoading(); }));
  auto web = browser->myWebView();
  EXPECT_TRUE(browser->activityView()->isAnimating());
  // The page's video: its play control, the first plain button of the page.
  auto play = WebViewCtrl::findButtonInView(web);
  ASSERT_TRUE(play);
  EXPECT_EQ(play->titleForState(UIControlStateNormal).value_or(""), "播放");
  ASSERT_TRUE(
      MainLoop::runUntil([&] { return !server.requests("/video/v_store_tour.gif").empty(); }));

  // The automatic press plays the clip full screen once it came: the spinner stops.
  std::shared_ptr<UIView> player;
  ASSERT_TRUE(MainLoop::runUntil([&] {
    MainLoop::advance(0.1);
    player = window->subviews().back();
    return player->objectClass().name() == "UIWebMoviePlayerView";
  }));
  EXPECT_TRUE(browser->isInPlay());
  EXPECT_FALSE(browser->activityView()->isAnimating());
  EXPECT_EQ(player->frame(), window->bounds());
  auto picture = std::dynamic_pointer_cast<UIImageView>(player->subviews().front());
  ASSERT_TRUE(picture && picture->image());
  // Its frames come one after another (a new picture each fifth of a second), for as long as a
  // short film lasts: a reader sees it play, not a flash.
  auto first = picture->image();
  MainLoop::advance(0.25);
  EXPECT_NE(picture->image(), first);
  EXPECT_EQ(nav->topViewController(), browser);
  MainLoop::advance(4.5);
  EXPECT_NE(player->superview(), nullptr) << "the clip plays on";
  EXPECT_EQ(nav->topViewController(), browser);

  // When the clip is over the player leaves full screen, and with it the reader leaves the page.
  MainLoop::advance(1.5);
  EXPECT_EQ(player->superview(), nullptr);
  MainLoop::advance(1);
  EXPECT_EQ(nav->topViewController(), root);
}

// 完成 tapped as soon as the clip starts ends it there and then, and the page with it.
TEST_F(WebBrowserTest, DoneTappedAsTheClipStartsLeavesThePlayerAndThePage) {
  auto browser = openVideo("/video/v_store_tour.html");
  ASSERT_TRUE(playButtonOnceLoaded(browser));
  std::shared_ptr<UIView> player;
  ASSERT_TRUE(MainLoop::runUntil([&] {
    MainLoop::advance(0.05);
    player = window->subviews().back();
    return player->objectClass().name() == "UIWebMoviePlayerView";
  }));
  ASSERT_TRUE(ScreenDriver::tapText("完成")) << window->dump();
  EXPECT_EQ(player->superview(), nullptr) << window->dump();
  MainLoop::advance(1);
  EXPECT_EQ(nav->topViewController(), root);
}

// A reader who leaves a video page before its clip plays leaves it for good: no press goes on
// behind, and the screen goes.
TEST_F(WebBrowserTest, AVideoPageLeftBeforeItsClipPlaysStopsPressingAndGoes) {
  server.script("/video/clip.html",
                EndpointScript::replyWith(kVideoPage, 200, "text/html; charset=utf-8"));
  auto browser = openVideo("/video/clip.html");
  auto play = playButtonOnceLoaded(browser);
  ASSERT_NE(play, nullptr);
  int presses = 0;
  play->addTarget(freeSelector("pressed", [&](const Value&) { ++presses; }),
                  UIControlEventTouchUpInside);
  nav->popViewControllerAnimated(false);
  std::weak_ptr<WebViewCtrl> left = browser;
  browser.reset();
  play.reset();
  MainLoop::advance(3);
  EXPECT_EQ(presses, 0);
  EXPECT_TRUE(left.expired());
}

TEST_F(WebBrowserTest, TheButtonSearchTakesTheFirstPlainButtonDepthFirst) {
  class FancyButton : public UIButton {};
  auto top = std::make_shared<UIView>();
  auto inner = std::make_shared<UIView>();
  auto fancy = std::make_shared<FancyButton>();
  auto deep = UIButton::buttonWithType(UIButtonType::Custom);
  auto later = UIButton::buttonWithType(UIButtonType::Custom);
  top->addSubview(fancy);
  inner->addSubview(deep);
  top->addSubview(inner);
  top->addSubview(later);
  EXPECT_EQ(WebViewCtrl::findButtonInView(top), deep);
  EXPECT_EQ(WebViewCtrl::findButtonInView(fancy), nullptr);
}

// Pages the engine cannot bear end at once, and the reader can leave: tables nested 25 deep and
// a grid of two million cells show the short error page within a second; a cell spanning
// 2,147,483,647 columns is clamped as browsers clamp it, and its table shows.
TEST_F(WebBrowserTest, APageTheEngineCannotBearEndsAtOnceInTheShortErrorPageAndBackAnswers) {
  auto repeated = [](std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
  };
  struct Case {
    const char* path;
    std::string html;
    const char* shown;
  } cases[] = {
      {"/nested.html",
       "<html><body>" + repeated("<table><tr><td>", 25) + "底" +
           repeated("</td></tr></table>", 25) + "</body></html>",
       "网页太大，无法显示。"},
      {"/wide.html",
       "<html><body><table><tr><td colspan=2147483647>宽</td></tr></table></body></html>", "宽"},
      {"/grid.html", "<table>" + repeated("<tr><td colspan=1000>格", 2000) + "</table>",
       "网页太大，无法显示。"},
  };
  for (const auto& c : cases) {
    server.script(c.path, EndpointScript::replyWith(c.html, 200, "text/html; charset=utf-8"));
    // From the tap that opens the page to what stands in its place, in real time: the fetch on
    // loopback and the engine's refusal take a small part of it.
    auto start = std::chrono::steady_clock::now();
    auto browser = open(server.url(c.path));
    EXPECT_TRUE(MainLoop::runUntil([&] {
      window->layoutIfNeeded();
      return browser->myWebView()->pageText() == c.shown;
    })) << c.path;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.path;
    EXPECT_FALSE(browser->myWebView()->isLoading()) << c.path;
    ASSERT_TRUE(ScreenDriver::tapText("返回")) << window->dump();
    MainLoop::advance(0.5);
    EXPECT_EQ(nav->topViewController(), root) << c.path;
  }
}

// A page that takes the engine seconds is made off the main thread: the reader leaves while it
// is made, and the browser goes with its page.
TEST_F(WebBrowserTest, TheReaderLeavesWhileACostlyPageIsMadeAndItGoesWithTheBrowser) {
  std::string costly = "<html><body>";
  for (int i = 0; i < 60000; ++i) costly += "<p>第" + std::to_string(i) + "段</p>";
  server.script("/costly.html", EndpointScript::replyWith(costly, 200, "text/html; charset=utf-8"));
  std::weak_ptr<WebViewCtrl> gone;
  std::weak_ptr<UIWebView> web;
  {
    auto browser = open(server.url("/costly.html"));
    gone = browser;
    web = browser->myWebView();
    ASSERT_TRUE(MainLoop::runUntil([&] { return server.requests("/costly.html").size() == 1; }));
    MainLoop::advance(0.5);
    EXPECT_TRUE(browser->myWebView()->isLoading());
  }
  ASSERT_TRUE(ScreenDriver::tapText("返回")) << window->dump();
  MainLoop::advance(1);
  EXPECT_EQ(nav->topViewController(), root);
  EXPECT_TRUE(gone.expired());
  EXPECT_TRUE(web.expired());
}

TEST(WebBrowserOnATallScreen, ThePageTakesTheTallerScreen) {
  UIDeviceProfile profile = UIDevice::profile();
  profile.screenHeight = 568;
  UIDevice::setProfile(profile);
  MainLoop::install();
  auto browser = std::make_shared<WebViewCtrl>();
  browser->displayWithURL("http://127.0.0.1:1/none.html");
  EXPECT_EQ(browser->myWebView()->frame(), CGRectMake(0, 0, 320, 504));
}

}  // namespace
