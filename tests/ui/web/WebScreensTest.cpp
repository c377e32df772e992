// The general web page screen, the about screen and the library's browser screen on the local
// content server (loopback), their pages fetched through the HTTP engine: the themed top bar,
// the frames, the page title, the right-hand button of the first page, the about page's
// address, application URLs, the saved URL and the header view.
#include <gtest/gtest.h>

#include "Foundation/NSBundle.h"
#include "Foundation/NSURL.h"
#include "QuartzCore/CALayer.h"
#include "UIKit/UIApplicationDriver.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "core/NSConfig.h"
#include "core/NSGlobe.h"
#include "core/UIBkImageView.h"
#include "support/MainLoop.h"
#include "support/OpenedURLs.h"
#include "support/ui/GoldenImage.h"
#include "support/ui/ImagePixels.h"
#include "support/ui/WebWindowTest.h"
#include "ui/framework/NSObject+UIViewBusy.h"
#include "ui/framework/UIYBToolBar.h"
#include "ui/web/AppWebScreen.h"
#include "ui/web/UIComWebViewCtrl.h"
#include "ui/web/UIMoreAboutViewController.h"
#include "uilib/navigator/ULNavigator.h"

namespace {

class WebScreensTest : public WebWindowTest {
 protected:
  void SetUp() override {
    // Theme 1 is set before the base setup runs, so every test starts from it and a test that
    // calls setTheme does not leave its theme for the next one.
    NSGlobe::getEngine()->setThemeNum(1);
    WebWindowTest::SetUp();
  }
  void setTheme(int theme) { NSGlobe::getEngine()->setThemeNum(theme); }

  // Builds the screen, lets the callback configure it before it is pushed without animation, then
  // runs the main loop for half a second so the push and first layout settle before any checks.
  template <class Screen>
  std::shared_ptr<Screen> show(const std::function<void(Screen&)>& open) {
    auto screen = std::make_shared<Screen>();
    open(*screen);
    nav->pushViewController(screen, false);
    MainLoop::advance(0.5);
    return screen;
  }
  // Returns runUntil's own result, so a page that never stops loading fails the caller's ASSERT.
  // The extra half second afterwards lets layout that follows the finished load take effect.
  bool loaded(const std::shared_ptr<ULWebController>& screen) {
    bool done = MainLoop::runUntil([&] { return !screen->webView()->isLoading(); });
    MainLoop::advance(0.5);
    return done;
  }
  // A plain substring search, so each expected line must match the dump's text exactly, spacing
  // and quotes included.
  static bool shows(const std::string& dump, const std::string& line) {
    return dump.find(line) != std::string::npos;
  }
};

TEST_F(WebScreensTest, TheGeneralWebScreenShowsThePageTitleInItsOwnBarBetweenItsBars) {
  auto screen = show<UIComWebViewCtrl>(
      [&](UIComWebViewCtrl& s) { s.initWithNavigatorString(server.url("/about/terms.html")); });
  ASSERT_TRUE(loaded(screen));
  // Once the page has loaded, the busy cover must be detached from any superview.
  EXPECT_FALSE(UIViewBusy::views().cover->superview());

  std::string dump = screen->view()->dump();
  EXPECT_TRUE(shows(dump, "UIImageView frame=(0 0; 320 44) image=\"channelTopBar\"")) << dump;
  EXPECT_TRUE(shows(dump, "UIButton frame=(5 6; 56 32) title=\"返回\"")) << dump;
  EXPECT_TRUE(shows(dump, "UILabel frame=(60 0; 200 44) text=\"服务条款\"")) << dump;
  CGFloat height = screen->view()->bounds().size.height;
  // The tool bar sits on the foot of the view, whatever the view's height turns out to be.
  EXPECT_EQ(screen->toolbar()->frame(), CGRectMake(0, height - 44, 320, 44));
  EXPECT_EQ(screen->webView()->frame().origin.y, 44);
  EXPECT_EQ(screen->webView()->frame().size.height, 372);
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "com_web_terms"));

  // The back button pops the screen.
  screen->back(Value());
  MainLoop::advance(1);
  EXPECT_EQ(nav->topViewController(), root);
}

TEST_F(WebScreensTest, TheArticlesOwnPageHasItsToolBarAtTheFootFromItsFirstFrame) {
  // As the full-article reader opens it: the page asked for, which loads the screen's view,
  // before the screen is pushed, animated.
  auto screen = std::make_shared<UIComWebViewCtrl>();
  screen->initWithNavigatorString(server.url("/about/terms.html"));
  nav->pushViewController(screen, true);
  // The first frame is composited before the main loop runs, so the checks below see the animated
  // push's very first picture and not a settled one.
  auto first = window->compositeFrame();
  auto bar = screen->toolbar();
  // In window coordinates the bar spans 436 to 480, which is the window's foot.
  EXPECT_EQ(bar->convertRectToView(bar->bounds(), window), CGRectMake(0, 436, 320, 44));
  // The web view's bottom edge meets the bar's top edge exactly, so no strip of the view shows
  // between them.
  EXPECT_EQ(CGRectGetMaxY(screen->webView()->frame()), bar->frame().origin.y);
  // The bottom 44 points show the bar (its white glyphs apart), no band of the view's white.
  auto pixels = pixelsOf(first);
  size_t width = first->width(), whiteRows = 0;
  // Pixel rows start at 436 * 2 because the composite holds two pixels per point. The loop
  // therefore covers only the bar's 44 points.
  for (size_t y = 436 * 2; y < first->height(); ++y) {
    size_t white = 0;
    // The mask keeps the low 24 bits, so the top byte does not affect whether a pixel counts as
    // pure white.
    for (size_t x = 0; x < width; ++x) white += (pixels[y * width + x] & 0xffffff) == 0xffffff;
    // A row counts as white only when more than half its pixels are white. On a 640-pixel row that
    // takes over 320, so the bar's thin white glyphs never count.
    whiteRows += white > width / 2;
  }
  EXPECT_EQ(whiteRows, 0u);
  MainLoop::advance(1);
  // After the animation has run, the bar is still at the same place, so it does not jump once the
  // push ends.
  EXPECT_EQ(bar->convertRectToView(bar->bounds(), window), CGRectMake(0, 436, 320, 44));
}

TEST_F(WebScreensTest, AnArticlePageShowsItsHeadingItsPictureAndItsParagraphsApart) {
  auto screen = show<UIComWebViewCtrl>(
      [&](UIComWebViewCtrl& s) { s.initWithNavigatorString(server.url("/news/Lq5vZ1.html")); });
  ASSERT_TRUE(loaded(screen));
  auto document = screen->webView()->documentView();
  // The picture comes from the server after the page, which makes room for it.
  auto page = [&] { return document->page(); };
  std::string picture = server.url("/pic/large/art_midyear.jpg");
  // The picture arrives after the page, so this waits until the laid-out page holds that picture
  // URL and not merely until loading stops.
  ASSERT_TRUE(MainLoop::runUntil([&] { return page() && page()->hasPicture(picture); }));
  MainLoop::advance(0.5);
  // The picture is fetched exactly once, with no repeat request when the page makes room for it.
  EXPECT_EQ(server.requests("/pic/large/art_midyear.jpg").size(), 1u);
  EXPECT_NE(screen->webView()->pageText().find("母婴商业评论"), std::string::npos);
  EXPECT_NE(screen->webView()->pageText().find("上半年母婴行业盘点：细分品类成增长引擎"),
            std::string::npos);
  // The title above the picture, the picture within the page's width, the paragraphs below.
  CGRect title = page()->borderBox(page()->elementById("title"));
  CGRect figure = page()->borderBox(page()->elementById("picture"));
  CGRect body = page()->borderBox(page()->elementById("body"));
  EXPECT_GT(title.size.height, 0);
  EXPECT_GE(figure.origin.y, CGRectGetMaxY(title));
  EXPECT_LE(CGRectGetMaxX(figure), 320);
  EXPECT_GT(figure.size.height, 100);
  EXPECT_GE(body.origin.y, CGRectGetMaxY(figure));
  // The page scrolls as far as its last paragraph.
  EXPECT_GE(screen->webView()->scroller()->contentSize().height, CGRectGetMaxY(body));
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "com_web_article"));
}

TEST_F(WebScreensTest, OtherThemesTakeTheNightBarAndTheFontColour) {
  setTheme(2);
  auto screen = show<UIComWebViewCtrl>(
      [&](UIComWebViewCtrl& s) { s.initWithNavigatorString(server.url("/about/terms.html")); });
  ASSERT_TRUE(loaded(screen));
  std::string dump = screen->view()->dump();
  // Theme 2 is expected to pick the assets named with "theme1", as written.
  EXPECT_TRUE(shows(dump, "image=\"topBar_theme1\"")) << dump;
  EXPECT_TRUE(shows(dump, "background=\"leftBtn_theme1\"")) << dump;
  auto colour = screen->titleLabel()->textColor();
  EXPECT_NEAR(colour->red(), 0.753, 0.002);
  EXPECT_NEAR(colour->blue(), 0.871, 0.002);
}

TEST_F(WebScreensTest, TheRightButtonShowsForTheFirstPageAndHidesFromTheSecondFinishedLoad) {
  auto screen = show<UIComWebViewCtrl>([&](UIComWebViewCtrl& s) {
    s.initWithNavigatorString(server.url("/about/about.html?v=i_1.0"));
  });
  // The action does nothing; only the button's placement and visibility are checked.
  screen->setRightBtn("官方微博", freeSelector("rightAction:", [](const Value&) {}));
  auto button = screen->view()->viewWithTag(UIComWebViewCtrl::kRightButtonTag);
  ASSERT_NE(button, nullptr);
  // The button's right edge sits at x 310 whatever its width, 6 points down the bar.
  EXPECT_EQ(button->frame().origin.x, 310 - button->frame().size.width);
  EXPECT_EQ(button->frame().origin.y, 6);
  ASSERT_TRUE(loaded(screen));
  // Visibility is checked both before the first load finishes and after it. The button stays shown
  // through the first finished load.
  EXPECT_FALSE(button->isHidden());

  ASSERT_TRUE(screen->webView()->followLink("服务条款"));
  ASSERT_TRUE(loaded(screen));
  // The second finished load hides the button. Having a page to go back to enables the back
  // button.
  EXPECT_TRUE(button->isHidden());
  EXPECT_TRUE(screen->backButton()->isEnabled());
  // Back to the first page: the button stays hidden.
  screen->backAction();
  ASSERT_TRUE(loaded(screen));
  EXPECT_TRUE(button->isHidden());
  EXPECT_EQ(screen->titleLabel()->text(), "关于");
}

TEST_F(WebScreensTest, TheAboutScreenLoadsTheServersAboutPageForTheInstalledVersion) {
  // Points the configured server at the loopback server, which is where the about screen builds
  // its page address from.
  NSConfig::engine()->setServerURL(server.baseURL());
  std::string version =
      NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleVersion").description();
  auto screen = show<UIMoreAboutViewController>([](UIMoreAboutViewController& s) {
    // The navigator URL aims at port 1. The checks below expect the page from the configured
    // server instead, so this URL goes unused.
    s.initWithNavigatorURL(NSURL::URLWithString("http://127.0.0.1:1/ignored"), nullptr);
  });
  ASSERT_TRUE(loaded(screen));
  auto requests = server.requests("/about/about.html");
  ASSERT_EQ(requests.size(), 1u);
  // The query is "v=i_" followed by the bundle's CFBundleVersion. For version 1.0 that gives
  // v=i_1.0, the same query the right-button test uses by hand.
  EXPECT_EQ(requests[0].query, "v=i_" + version);
  EXPECT_EQ(screen->titleLabel()->text(), "关于");
  EXPECT_NE(screen->webView()->pageText().find("版本 " + version), std::string::npos);
  EXPECT_EQ(screen->webView()->frame().origin.y, 44);
  EXPECT_TRUE(shows(screen->view()->dump(), "image=\"topBar\""));
  // The static accessor builds the same full address without a screen.
  EXPECT_EQ(UIMoreAboutViewController::aboutPageURL(),
            server.baseURL() + "/about/about.html?v=i_" + version);
}

TEST_F(WebScreensTest, TheAboutScreensPagesReachTheToolBarWithTheirLastLine) {
  NSConfig::engine()->setServerURL(server.baseURL());
  auto screen = show<UIMoreAboutViewController>([](UIMoreAboutViewController& s) { s.init(); });
  ASSERT_TRUE(loaded(screen));
  auto web = screen->webView();
  // Between the two bars, with nothing between the page and the tool bar.
  EXPECT_EQ(web->frame().origin.y, 44);
  EXPECT_EQ(CGRectGetMaxY(web->frame()), screen->toolbar()->frame().origin.y);

  // Each page read to its end shows its last line whole just above the tool bar.
  for (const char* title : {"关于", "服务条款"}) {
    SCOPED_TRACE(title);
    if (std::string(title) == "服务条款") {
      ASSERT_TRUE(web->followLink("服务条款"));
      ASSERT_TRUE(loaded(screen));
    }
    EXPECT_EQ(screen->titleLabel()->text(), title);
    auto scroller = web->scroller();
    // Scrolls to the furthest offset, which is where a reader who reached the end would be.
    scroller->setContentOffset(scroller->maximumContentOffset());
    MainLoop::advance(0.1);
    auto page = web->page();
    ASSERT_TRUE(page);
    CGRect last = CGRectZero;
    // Finds the p element whose border box reaches lowest on the page, which is the last paragraph
    // as shown.
    for (WebPage::Element e = 0; e < page->elementCount(); ++e)
      if (page->tagName(e) == "p" && CGRectGetMaxY(page->borderBox(e)) > CGRectGetMaxY(last))
        last = page->borderBox(e);
    ASSERT_GT(last.size.height, 0);
    // A nil view converts to window coordinates, so the paragraph, the bar and the web view are
    // compared in one space.
    CGRect shown = web->documentView()->convertRectToView(last, nullptr);
    CGRect bar = screen->toolbar()->convertRectToView(screen->toolbar()->bounds(), nullptr);
    // The last paragraph must end at or above the tool bar's top and start at or below the web
    // view's top, so it is shown whole.
    EXPECT_LE(CGRectGetMaxY(shown), bar.origin.y);
    EXPECT_GE(shown.origin.y, web->convertRectToView(web->bounds(), nullptr).origin.y);
  }
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "about_terms_end"));
}

TEST_F(WebScreensTest, BothScreensShowTheSpinnerWhileBusyTheTitleInTheirBarAndPopOnBack) {
  NSConfig::engine()->setServerURL(server.baseURL());
  struct Case {
    const char* name;
    std::function<std::shared_ptr<AppWebScreen>()> open;
  };
  // Each case is a factory, so each screen is built inside the loop only after the previous one
  // has been popped back to root.
  const Case cases[] = {
      {"general",
       [&] {
         return show<UIComWebViewCtrl>([&](UIComWebViewCtrl& s) {
           s.initWithNavigatorString(server.url("/about/terms.html"));
         });
       }},
      {"about",
       [&] {
         return show<UIMoreAboutViewController>([](UIMoreAboutViewController& s) { s.init(); });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto screen = c.open();
    ASSERT_TRUE(loaded(screen));
    // The page's own load has come and gone: a second load shows the spinner in the bar again.
    auto spinner = screen->activityItem()->customView();
    std::shared_ptr<UIView> bar;
    // Finds the top bar as the image view among the direct subviews whose frame is exactly (0, 0,
    // 320, 44).
    for (auto& view : screen->view()->subviews())
      if (std::dynamic_pointer_cast<UIImageView>(view) &&
          view->frame() == CGRectMake(0, 0, 320, 44))
        bar = view;
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(spinner->isHidden());
    EXPECT_EQ(spinner->superview(), bar);
    // Two rounds check that the spinner can be started and stopped again and comes back to the
    // same place each time.
    for (int load = 0; load < 2; ++load) {
      screen->startActivity();
      EXPECT_FALSE(spinner->isHidden());
      EXPECT_EQ(spinner->superview(), bar);
      // The spinner spans x 280 to 310, the same right margin as the right-hand button.
      EXPECT_EQ(spinner->frame(), CGRectMake(280, 7, 30, 30));
      screen->stopActivity();
      EXPECT_TRUE(spinner->isHidden());
    }

    screen->setTitle("标题");
    EXPECT_EQ(screen->titleLabel()->text(), "标题");
    // setTitle writes to the bar's label only; the controller's own title stays empty.
    EXPECT_EQ(screen->title(), "");
    CGFloat height = screen->view()->bounds().size.height;
    EXPECT_NE(std::dynamic_pointer_cast<UIYBToolBar>(screen->toolbar()), nullptr);
    EXPECT_EQ(screen->toolbar()->frame(), CGRectMake(0, height - 44, 320, 44));
    // Only portrait is accepted.
    EXPECT_TRUE(screen->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation::Portrait));
    EXPECT_FALSE(
        screen->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation::LandscapeLeft));

    // The bar's "返回" button pops the screen.
    std::shared_ptr<UIButton> back;
    // Looks only at direct subviews and keeps the last button titled "返回".
    for (auto& view : screen->view()->subviews())
      if (auto button = std::dynamic_pointer_cast<UIButton>(view);
          button && button->currentTitle() == "返回")
        back = button;
    ASSERT_NE(back, nullptr);
    // A touch up inside is enough to fire the button's action and pop the screen.
    back->sendActionsForControlEvents(UIControlEventTouchUpInside);
    MainLoop::advance(1);
    EXPECT_EQ(nav->topViewController(), root);
  }
}

// The library's own browser, as the navigator opens it, takes the app's tool bar like every tool
// bar: the theme's picture drawn under its items, by day and at night.
TEST_F(WebScreensTest, TheLibrarysBrowserDrawsTheThemesToolBarPicture) {
  for (int theme : {1, 2}) {
    SCOPED_TRACE(theme);
    // The theme's bar picture is chosen before the browser is created, once for day and once for
    // night.
    UIBkImageView::setThemeBarImage(theme);
    auto screen = show<ULWebController>([&](ULWebController& s) {
      s.openURL(NSURL::URLWithString(server.url("/about/terms.html")));
    });
    ASSERT_TRUE(loaded(screen));
    auto bar = std::dynamic_pointer_cast<UIYBToolBar>(screen->toolbar());
    ASSERT_NE(bar, nullptr) << screen->view()->dump();
    // Compositing a frame once gets the bar laid out and drawn before its theme layer is
    // inspected.
    window->compositeFrame();
    ASSERT_TRUE(bar->themeLayer());
    auto picture = UIImage::imageNamed(UIBkImageView::tabBarThemeImage());
    ASSERT_TRUE(picture);
    // The layer's contents must be the same CGImage the named picture holds, and the layer must
    // cover the whole bar.
    EXPECT_EQ(bar->themeLayer()->contents(), picture->CGImage());
    EXPECT_EQ(bar->themeLayer()->bounds().size, bar->bounds().size);
    // Pops back to root so the next theme starts with a fresh browser.
    nav->popToRootViewControllerAnimated(false);
    MainLoop::advance(0.5);
  }
}

TEST_F(WebScreensTest, AQueryRequestWinsOverTheURL) {
  auto request =
      std::make_shared<NSURLRequest>(NSURL::URLWithString(server.url("/about/terms.html")));
  auto query = makeDictionary();
  // The request is wrapped as an NSObject Value under the key "request" in the query dictionary.
  query->setObject(Value(std::static_pointer_cast<NSObject>(request)), "request");
  auto screen = show<UIComWebViewCtrl>([&](UIComWebViewCtrl& s) {
    s.initWithNavigatorURL(NSURL::URLWithString(server.url("/about/about.html")), query);
  });
  ASSERT_TRUE(loaded(screen));
  // The screen loads only the request's page and never asks for the URL it was given.
  EXPECT_EQ(server.requests("/about/about.html").size(), 0u);
  EXPECT_EQ(server.requests("/about/terms.html").size(), 1u);
}

TEST_F(WebScreensTest, ApplicationURLsGoToTheSystemAndTheScreenReportsABlankPage) {
  // A global navigator is installed for this test and removed at its end, so later tests do not
  // inherit it.
  ULBaseNavigator::setGlobalNavigator(std::make_shared<ULNavigator>());
  auto screen = show<UIComWebViewCtrl>(
      [&](UIComWebViewCtrl& s) { s.initWithNavigatorString(server.url("/about/terms.html")); });
  ASSERT_TRUE(loaded(screen));
  // The watch starts before navigating, so it records only what this navigation hands to the
  // system.
  auto opened = testsupport::watchOpenedURLs();
  // The web view declines to load the tel: request and passes it to the system instead. The screen
  // then reports about:blank.
  EXPECT_FALSE(screen->webView()->navigate(
      std::make_shared<NSURLRequest>(NSURL::URLWithString("tel:10086"))));
  EXPECT_EQ(screen->URL()->absoluteString(), "about:blank");
  EXPECT_EQ(*opened, std::vector<std::string>{"tel:10086"});
  // A screen showing about:blank has nothing to save, so persistView reports false.
  EXPECT_FALSE(screen->persistView(makeDictionary()));
  ULBaseNavigator::setGlobalNavigator(nullptr);
}

TEST_F(WebScreensTest, TheSavedURLReopensAndABlankOneDoesNot) {
  auto screen = show<UIComWebViewCtrl>(
      [&](UIComWebViewCtrl& s) { s.initWithNavigatorString(server.url("/about/terms.html")); });
  ASSERT_TRUE(loaded(screen));
  auto state = makeDictionary();
  ASSERT_TRUE(screen->persistView(state));
  // The saved state keeps the page address as a string under "URL".
  EXPECT_EQ(state->objectForKey("URL").description(), server.url("/about/terms.html"));

  // This callback configures nothing, so the screen's content comes only from restoreView.
  auto again = show<UIComWebViewCtrl>([](UIComWebViewCtrl&) {});
  again->restoreView(state);
  ASSERT_TRUE(loaded(again));
  EXPECT_EQ(again->titleLabel()->text(), "服务条款");
  auto blank = makeDictionary();
  blank->setObject(Value("about:blank"), "URL");
  auto idle = show<UIComWebViewCtrl>([](UIComWebViewCtrl&) {});
  idle->restoreView(blank);
  // A saved about:blank address is not loaded, so the web view has no request.
  EXPECT_EQ(idle->webView()->request(), nullptr);
}

TEST_F(WebScreensTest, AHeaderPushesThePageDownAndRemovingItBringsThePageBack) {
  auto screen = show<UIComWebViewCtrl>(
      [&](UIComWebViewCtrl& s) { s.initWithNavigatorString(server.url("/about/terms.html")); });
  ASSERT_TRUE(loaded(screen));
  auto document = screen->webView()->documentView();
  CGRect before = document->frame();
  auto header = std::make_shared<UIView>(CGRectMake(0, 0, 10, 60));
  screen->setHeaderView(header);
  // The header keeps its 60-point height but takes the web view's width; its own width of 10 is
  // overridden.
  EXPECT_EQ(header->frame(), CGRectMake(0, 0, screen->webView()->frame().size.width, 60));
  EXPECT_EQ(header->superview().get(), screen->webView()->scroller().get());
  // The document view moves down by the header's 60 points and shrinks by 60, so its bottom stays
  // where it was.
  EXPECT_EQ(document->frame().origin.y, before.origin.y + 60);
  EXPECT_EQ(document->frame().size.height, before.size.height - 60);
  // Another header in its place moves nothing.
  screen->setHeaderView(std::make_shared<UIView>(CGRectMake(0, 0, 10, 60)));
  EXPECT_EQ(document->frame().origin.y, before.origin.y + 60);
  screen->setHeaderView(nullptr);
  // Removing the header restores the document view's original frame exactly.
  EXPECT_EQ(document->frame(), before);
}

}  // namespace
