// A page that names hosts off this machine in every way a page can (a style sheet and one it
// imports, pictures, a video, links by name and by number, a form, a redirect), opened in each
// of the app's web screens (the in-app browser, the general web page screen, the modal web
// page, the original-page reader; the full-article reader with its page from a file) and
// tapped as a reader does: nothing is fetched from them, no name is looked up, and each tapped
// link or sent form says why it did not open, over the page that stays.
//
// It names outside addresses, so it runs only inside the off-loopback test's network namespace
// (tests/offloopback), where nothing can leave and a guard notes every lookup and connection
// that would; anywhere else it is skipped.
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "CFNetwork/CFNetworkConfiguration.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSURL.h"
#include "UIKit/UIButton.h"
#include "UIKit/UITextField.h"
#include "core/UIFilePath.h"
#include "model/OriginalArticle.h"
#include "screens/account/AccountScreenOpeners.h"
#include "screens/account/ModalWebViewController.h"
#include "screens/reading/FullArticleViewController.h"
#include "screens/reading/OriginalReadViewController.h"
#include "support/MainLoop.h"
#include "support/ShownFeedback.h"
#include "support/TestHTTPServer.h"
#include "support/ui/ScreenDriver.h"
#include "support/ui/ScreenTest.h"
#include "ui/framework/ScreenOpeners.h"
#include "ui/framework/UINaviCtrl.h"
#include "ui/framework/WebViewCtrl.h"
#include "ui/web/UIComWebViewCtrl.h"

namespace {

using testsupport::TestHTTPReply;
using testsupport::TestHTTPServer;

// The app's own web host, as start-up maps it to the local server.
constexpr const char* kOwnHost = "www.zept.example";

constexpr const char* kElsewherePage = R"(<html><head><title>别处的网页</title>
<link rel="stylesheet" href="http://www.other.example/site.css">
<style>@import url("http://probe.invalid/imported.css");
body { background-image: url(http://93.184.216.34:47299/back.png) }</style></head>
<body><h1>到处都是别处</h1>
<p><img src="http://93.184.216.34:47299/far.png" width="40" height="40">
<img src="https://probe.invalid/far.png" width="40" height="40"></p>
<video src="http://www.other.example/clip.gif"></video>
<p><a href="http://www.other.example/away.html">远方的链接</a></p>
<p><a href="http://93.184.216.34:47299/far.html">数字地址</a></p>
<p><a href="/turn">转去别处</a></p>
<p><a href="/near.html">本机的网页</a></p>
<form action="http://probe.invalid/search" method="get">
<input id="q" name="q" type="text"><input type="submit" value="搜索"></form>
</body></html>)";

// Whether this process runs where nothing can leave: the off-loopback test's namespace (its log
// named, and no network interface but loopback).
bool insideTheNamespace() {
  if (!std::getenv("ZEPT_OFF_LOOPBACK_LOG")) return false;
  ifaddrs* all = nullptr;
  if (getifaddrs(&all) != 0) return false;
  bool onlyLoopback = true;
  for (ifaddrs* a = all; a; a = a->ifa_next)
    if (!(a->ifa_flags & IFF_LOOPBACK)) onlyLoopback = false;
  freeifaddrs(all);
  return onlyLoopback;
}

// What the guard wrote down for this process.
std::string notedHere() {
  std::ifstream log(std::getenv("ZEPT_OFF_LOOPBACK_LOG"));
  std::string line, mine, pid = std::to_string(getpid()) + " ";
  while (std::getline(log, line))
    if (line.rfind(pid, 0) == 0) mine += line + "\n";
  return mine;
}

class WebPagesStayOnThisMachineTest : public ScreenTest {
 protected:
  void SetUp() override {
    if (!insideTheNamespace())
      GTEST_SKIP() << "names outside addresses: runs only in NothingTheTestsDoLeavesThisMachine";
    ScreenTest::SetUp();
    started = true;
    site.on("/elsewhere.html",
            TestHTTPReply::text(kElsewherePage, 200, "text/html; charset=utf-8"));
    site.on("/near.html",
            TestHTTPReply::text("<html><head><title>本机</title></head><body>近处</body></html>",
                                200, "text/html; charset=utf-8"));
    TestHTTPReply turn;
    turn.status = 302;
    turn.headers = {{"Location", "http://www.other.example/turned.html"}};
    site.on("/turn", turn);
    CFNetworkMapHost(kOwnHost, 0, "127.0.0.1", site.port());
  }
  void TearDown() override {
    if (!started) return;
    ScreenTest::TearDown();
  }

  static bool loaded(UIWebView& web) {
    bool done = MainLoop::runUntil([&] { return !web.isLoading(); });
    MainLoop::advance(0.5);
    return done;
  }
  // A tap in the middle of the page's link, where the window shows it.
  bool tapLink(UIWebView& web, std::string_view text) {
    for (const auto& link : web.pageLinks()) {
      if (link.text != text) continue;
      web.scroller()->scrollRectToVisible(link.frame, false);
      CGPoint mid = web.documentView()->convertPointToView(
          CGPointMake(CGRectGetMidX(link.frame), CGRectGetMidY(link.frame)), nullptr);
      return ScreenDriver::tap(mid);
    }
    ADD_FAILURE() << "no link " << text;
    return false;
  }
  // The reader types into the page's field "q" and sends its form.
  static void sendForm(UIWebView& web) {
    auto field = std::dynamic_pointer_cast<UITextField>(web.controlView("q"));
    ASSERT_TRUE(field);
    web.scroller()->scrollRectToVisible(field->frame(), false);
    ASSERT_TRUE(ScreenDriver::tap(field));
    ASSERT_TRUE(ScreenDriver::typeText("探针"));
    ASSERT_TRUE(ScreenDriver::pressReturn());
  }
  // The prompt the tap brought (prompts show one after another), once it has gone again.
  static std::string promptAfterTap(UIWebView& web) {
    MainLoop::runUntil([&] { return !web.isLoading(); });
    std::string shown;
    for (int step = 0; step < 40 && shown.empty(); ++step) {
      shown = ShownFeedback::shownPrompt();
      if (shown.empty()) MainLoop::advance(0.1);
    }
    MainLoop::advance(3);
    return shown;
  }

  TestHTTPServer site;
  bool started = false;
};

// How each of the app's web screens opens a page: the screen and its web view.
struct WebScreen {
  const char* name;
  std::function<std::pair<std::shared_ptr<UIViewController>, std::shared_ptr<UIWebView>>(
      UINaviCtrl& navigation, const std::string& url)>
      open;
};

const std::vector<WebScreen>& webScreens() {
  static const std::vector<WebScreen> screens = {
      {"the in-app browser",
       [](UINaviCtrl& navigation, const std::string& url) {
         auto browser = std::make_shared<WebViewCtrl>();
         navigation.pushViewController(browser, true);
         browser->displayWithURL(url);
         return std::make_pair(std::static_pointer_cast<UIViewController>(browser),
                               std::static_pointer_cast<UIWebView>(browser->myWebView()));
       }},
      {"the general web page screen",
       [](UINaviCtrl& navigation, const std::string& url) {
         auto screen = std::make_shared<UIComWebViewCtrl>();
         screen->initWithNavigatorString(url);
         navigation.pushViewController(screen, true);
         screen->view();
         return std::make_pair(std::static_pointer_cast<UIViewController>(screen),
                               screen->webView());
       }},
      {"the modal web page",
       [](UINaviCtrl& navigation, const std::string& url) {
         registerAccountScreenOpeners();
         auto shown = openScreen(navigation.topViewController(),
                                 OpenModalWebPage{.request = std::make_shared<NSURLRequest>(
                                                      NSURL::URLWithString(url))});
         auto page = std::dynamic_pointer_cast<ModalWebViewController>(shown);
         return std::make_pair(shown, page ? page->myWebView() : nullptr);
       }},
      {"the original-page reader",
       [](UINaviCtrl& navigation, const std::string& url) {
         auto reader = std::make_shared<OriginalReadViewController>();
         navigation.pushViewController(reader, true);
         reader->readOriginalWithURL(url);
         return std::make_pair(std::static_pointer_cast<UIViewController>(reader),
                               std::static_pointer_cast<UIWebView>(reader->originalWebView()));
       }},
  };
  return screens;
}

TEST_F(WebPagesStayOnThisMachineTest, APageNamingOtherHostsFetchesNothingFromThemAndSaysSo) {
  const std::string refused = NSLocalizedString("WebPageElsewhere");
  ASSERT_EQ(refused, "网页不在本机的服务器上，不能打开");
  const std::string address = std::string("http://") + kOwnHost + "/elsewhere.html";
  for (const WebScreen& kind : webScreens()) {
    SCOPED_TRACE(kind.name);
    auto [screen, web] = kind.open(*navigation, address);
    ASSERT_TRUE(web);
    ASSERT_TRUE(loaded(*web));
    EXPECT_EQ(web->pageTitle(), "别处的网页");
    EXPECT_NE(web->pageText().find("到处都是别处"), std::string::npos) << web->pageText();
    // Its pictures, sheets and clip were asked for and had from nowhere.
    MainLoop::advance(2);

    // Each tapped link that leads elsewhere, directly or by a redirect, stays on the page and
    // says why.
    for (const char* link : {"远方的链接", "数字地址", "转去别处"}) {
      SCOPED_TRACE(link);
      ASSERT_TRUE(tapLink(*web, link));
      EXPECT_EQ(promptAfterTap(*web), refused);
      EXPECT_EQ(web->pageTitle(), "别处的网页");
      EXPECT_EQ(web->request()->URL()->absoluteString(), address);
    }

    // The form sent elsewhere.
    sendForm(*web);
    EXPECT_EQ(promptAfterTap(*web), refused);
    EXPECT_EQ(web->pageTitle(), "别处的网页");

    // A link of this machine still opens.
    ASSERT_TRUE(tapLink(*web, "本机的网页"));
    ASSERT_TRUE(loaded(*web));
    EXPECT_EQ(web->pageTitle(), "本机");
    EXPECT_EQ(ShownFeedback::shownPrompt(), "");

    // The reader leaves as a reader does, with the screen's own back button.
    ASSERT_TRUE(ScreenDriver::tapLabel("返回"));
    ASSERT_TRUE(MainLoop::runUntil([&] {
      MainLoop::advance(0.1);
      return navigation->topViewController() == root && !navigation->modalViewController();
    }));
  }

  // Only this machine's pages were asked for.
  std::vector<std::string> asked;
  for (const auto& request : site.requests()) asked.push_back(request.path);
  std::vector<std::string> expected;
  for (size_t i = 0; i < webScreens().size(); ++i)
    expected.insert(expected.end(), {"/elsewhere.html", "/turn", "/near.html"});
  EXPECT_EQ(asked, expected);
  EXPECT_EQ(notedHere(), "");
}

// The full-article reader shows a page from a file: its links and form to other hosts, whatever
// their scheme, say why they did not open, and the article stays; nothing opens over it.
TEST_F(WebPagesStayOnThisMachineTest, TheFullArticleReadersLinksElsewhereSayWhyAndTheArticleStays) {
  const std::string link = std::string("http://") + kOwnHost + "/news/elsewhere.html";
  ASSERT_TRUE(UIFilePath::writeFile(*UIFilePath::localHTMLFilePath(link), R"(<html><head>
<title>别处的文章</title></head><body><h1>文章</h1>
<p><a href="http://www.other.example/away.html">远方的链接</a></p>
<p><a href="https://www.other.example/secure.html">加密的远方</a></p>
<form action="http://probe.invalid/search" method="get">
<input id="q" name="q" type="text"><input type="submit" value="搜索"></form>
</body></html>)"));
  auto reader = std::make_shared<FullArticleViewController>();
  reader->setArticle(OriginalArticle::initWithURL(link));
  navigation->pushViewController(reader, true);
  auto web = std::static_pointer_cast<UIWebView>(reader->articleWebView());
  ASSERT_TRUE(web);
  ASSERT_TRUE(loaded(*web));
  ASSERT_EQ(web->pageTitle(), "别处的文章");
  const std::string refused = NSLocalizedString("WebPageElsewhere");

  for (const char* away : {"远方的链接", "加密的远方"}) {
    SCOPED_TRACE(away);
    ASSERT_TRUE(tapLink(*web, away));
    EXPECT_EQ(promptAfterTap(*web), refused);
    EXPECT_EQ(web->pageTitle(), "别处的文章");
    EXPECT_EQ(navigation->topViewController(), reader);
    EXPECT_FALSE(navigation->modalViewController());
  }
  sendForm(*web);
  EXPECT_EQ(promptAfterTap(*web), refused);
  EXPECT_EQ(web->pageTitle(), "别处的文章");
  EXPECT_TRUE(site.requests().empty());
  EXPECT_EQ(notedHere(), "");
}

}  // namespace
