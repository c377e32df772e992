// The start-up advert in the app: the login reply carries an advert, the app lays it over the
// window, and start-up (splash, update poll) goes on when the advert has shown its picture or
// given it up; its link opens in the app's browser.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "AppTestSupport.h"
#include "Foundation/NSURL.h"
#include "ProgramRunner.h"
#include "UIKit/UIKeyboard.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UITextField.h"
#include "UIKit/UIWebView.h"
#include "model/NSLoginData.h"
#include "screens/account/UIChannelModifyView.h"
#include "screens/account/UILoginAdView.h"
#include "screens/account/UIRegGuideView.h"
#include "server/PictureFactory.h"
#include "support/ui/GoldenImage.h"
#include "ui/framework/WebViewCtrl.h"

using namespace apptest;
using zept::server::EndpointScript;

namespace {

constexpr const char* kPicturePath = "/img/startup/spring.jpg";
constexpr const char* kPicture = "http://www.zept.example/img/startup/spring.jpg";
constexpr const char* kLink = "http://www.zept.example/ad/7";
// 2026-12-01 09:00 in UTC+8.
constexpr double kReadersFirstDay = 1796086800.0;

class StartUpAdvertTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    storeClientKey();
    bus = BusRecorder::observing({kRegisterClientCallBack});
  }

  void serveAdvert(bool withLink) {
    server.setLoginAdvert(std::string(R"({"c_id":7,"c_img":")") + kPicture + R"(","c_link_url":")" +
                          (withLink ? kLink : "") + R"("})");
  }
  std::shared_ptr<UILoginAdView> advert() const {
    if (!app || !app->window()) return nullptr;
    for (const auto& view : app->window()->subviews())
      if (auto advert = std::dynamic_pointer_cast<UILoginAdView>(view)) return advert;
    return nullptr;
  }
  bool pictureShown() const {
    auto view = advert();
    return view && view->imgV()->image();
  }
  int posted() const { return bus->count(kRegisterClientCallBack, -1); }

  std::shared_ptr<BusRecorder> bus;
};

TEST_F(StartUpAdvertTest, TheServersPictureShowsBelowTheStatusBarAndStartUpGoesOnOnce) {
  serveAdvert(true);
  launch();
  ASSERT_TRUE(waitFor([&] { return startUpOver() && pictureShown(); }));
  auto view = advert();
  EXPECT_EQ(view->frame(), CGRectMake(0, 20, 320, 460));
  EXPECT_EQ(posted(), 1);
  EXPECT_EQ(server.requests(kPicturePath).size(), 1u);
  // The login data gave its advert away and knows it was shown.
  EXPECT_EQ(NSConfig::engine()->config()->adInfo, nullptr);
  EXPECT_TRUE(NSConfig::engine()->config()->isShowAdOk);
  // Start-up went on: the splash slides away, the update poll runs.
  advance(1);
  EXPECT_EQ(splash(), nullptr);
  EXPECT_NE(app->updateTimer(), nullptr);
  EXPECT_EQ(app->window()->subviews().back(), view);
  EXPECT_TRUE(matchesGolden(app->window()->compositeFrame(), "startup_advert"));

  // The lower half opens the link in the app's browser, tracked with the client's key.
  ASSERT_TRUE(ScreenDriver::tap(CGPointMake(160, 20 + 345)));
  EXPECT_EQ(advert(), nullptr);
  advance(0.5);
  auto browser =
      std::dynamic_pointer_cast<WebViewCtrl>(app->navigationController()->topViewController());
  ASSERT_TRUE(browser);
  auto request = browser->myWebView() ? browser->myWebView()->request() : nullptr;
  ASSERT_TRUE(request && request->URL());
  EXPECT_EQ(request->URL()->absoluteString().rfind(std::string(kLink) + "?keys=", 0), 0u)
      << request->URL()->absoluteString();
  EXPECT_EQ(posted(), 1);
}

TEST_F(StartUpAdvertTest, WithoutALinkATapAnywhereClosesTheAdvert) {
  serveAdvert(false);
  launch();
  ASSERT_TRUE(waitFor([&] { return startUpOver() && pictureShown(); }));
  auto close = ScreenDriver::findIdentifier(UILoginAdView::kCloseIdentifier);
  ASSERT_TRUE(close);
  EXPECT_EQ(close->frame(), CGRectMake(0, 0, 320, 460));
  EXPECT_FALSE(ScreenDriver::findIdentifier(UILoginAdView::kOpenIdentifier));
  ASSERT_TRUE(ScreenDriver::tap(CGPointMake(160, 400)));
  EXPECT_EQ(advert(), nullptr);
  advance(0.5);
  EXPECT_EQ(app->navigationController()->viewControllers().size(), 1u);
  EXPECT_EQ(posted(), 1);
}

TEST_F(StartUpAdvertTest, ACachedPictureLetsStartUpGoOnBeforeTheAdvertIsOnTheWindow) {
  // Whether the advert was on the window when start-up was told to go on.
  std::vector<bool> advertShownThen;
  auto watcher = std::make_shared<NSObject>();
  addObserverWithSelector(
      watcher,
      freeSelector("seen:", [&](const Value&) { advertShownThen.push_back(advert() != nullptr); }),
      kRegisterClientCallBack);
  serveAdvert(true);
  server.script("/Accounts/Login.aspx", EndpointScript::delayed(std::chrono::seconds(1)));
  launch();
  // The picture as the server draws it, left by an earlier start.  Written while the login
  // reply is on its way: asking for its path before the launch would make the configuration
  // before the app does.
  zept::server::PictureFactory pictures;
  auto path = UIFilePath::getImageWithPath(kPicture, 0);
  ASSERT_TRUE(path);
  std::ofstream(*path, std::ios::binary) << pictures.bannerJPEG("spring", 640, 920);
  ASSERT_TRUE(waitFor([&] { return startUpOver() && advert(); }));
  removeObserver(watcher);
  EXPECT_EQ(advertShownThen, std::vector<bool>{false});
  auto view = advert();
  EXPECT_TRUE(view->imgV()->image());
  EXPECT_FALSE(view->request());
  EXPECT_FALSE(view->timer());
  advance(6);
  EXPECT_EQ(advert(), view);
  EXPECT_TRUE(server.requests(kPicturePath).empty());
  EXPECT_EQ(posted(), 1);
}

TEST_F(StartUpAdvertTest, TheAdvertEndsTheEditingInTheWindowAndTakesTheKeyboardAway) {
  serveAdvert(true);
  // The login's reply comes in part, the rest when the test lets it.
  server.script("/Accounts/Login.aspx", EndpointScript::paced(2).forRequests(1));
  launch();
  // While the login reply is on its way, a field in the window is being edited.
  auto field = std::make_shared<UITextField>(CGRectMake(20, 100, 280, 31));
  app->window()->addSubview(field);
  ASSERT_TRUE(field->becomeFirstResponder());
  {
    MainLoop::ClockRunsOn replyHeld;
    advance(0.5);
  }
  ASSERT_TRUE(UIKeyboard::isVisible());
  ASSERT_FALSE(advert());

  ASSERT_TRUE(server.waitForRequests("/Accounts/Login.aspx", 1));
  server.releaseSilent();
  ASSERT_TRUE(waitFor([&] { return advert() != nullptr; }));
  EXPECT_FALSE(field->isFirstResponder());
  EXPECT_FALSE(field->isEditing());
  advance(0.5);
  EXPECT_FALSE(UIKeyboard::isVisible());
}

// Start-up does not wait for a picture that does not come, nor for one the reader did not
// wait for.
class GivenUpAdvert : public StartUpAdvertTest, public ::testing::WithParamInterface<bool> {};

TEST_P(GivenUpAdvert, StartUpGoesOnOnce) {
  const bool tap = GetParam();
  server.script(kPicturePath, EndpointScript::goSilent());
  MainLoop::ClockRunsOn silent;
  serveAdvert(true);
  launch();
  bool downloading = waitFor([&] { return advert() && server.requests(kPicturePath).size() == 1; });
  std::string log;
  for (const auto& r : server.requests()) log += r.path + "\n";
  ASSERT_TRUE(downloading) << log << app->window()->dump();
  EXPECT_EQ(posted(), 0);
  EXPECT_FALSE(startUpOver());
  if (tap) {
    ASSERT_TRUE(ScreenDriver::tap(CGPointMake(160, 100)));
  } else {
    advance(UILoginAdView::kDownloadSeconds);
  }
  EXPECT_EQ(advert(), nullptr);
  ASSERT_TRUE(waitFor([&] { return startUpOver(); }));
  advance(1);
  EXPECT_EQ(splash(), nullptr);
  EXPECT_EQ(posted(), 1);
  server.releaseSilent();
  advance(UILoginAdView::kDownloadSeconds);
  EXPECT_EQ(posted(), 1);
}

// A new reader's second start, from a fresh home, against the demo's own rhythm of adverts (the
// server's --advert-every 3): the first start runs past its update checks, as a reader's first
// look around does, and the second start, the program as scripts/run starts it, shows the
// advert.
class StartUpAdvertRhythmTest : public AppTest {};

TEST_F(StartUpAdvertRhythmTest, ANewReaderMeetsTheAdvertOnTheSecondStart) {
  zept::server::ContentServer::Options options;
  options.startUpAdvertEvery = 3;
  zept::server::ContentServer demo(options);
  const int demoPort = demo.start();
  mapServiceHostsTo(demoPort);

  launch();
  ASSERT_TRUE(waitFor([&] { return startUpOver(); }));
  EXPECT_EQ(demo.requests("/Accounts/Register.aspx").size(), 1u);
  // A few minutes of the first start: its update checks come and go.
  for (int i = 0; i < 400; ++i) {
    MainLoop::runUntil([] { return false; }, 0.005);
    advance(0.5);
  }
  ASSERT_GE(demo.requests("/UnRead/CheckUpdate.aspx").size(), 2u);
  NSUserDefaults::standardUserDefaults()->synchronize();

  const std::string screens = std::string(std::getenv("ZEPT_HOME")) + "/second-start";
  ProgramResult second = startAgain(demoPort, screens);
  ASSERT_TRUE(second.ended) << second.output;
  ASSERT_EQ(second.exitCode, 0) << second.output;
  EXPECT_EQ(demo.requests("/Accounts/Register.aspx").size(), 1u);
  // What the second start showed when its first page was there.
  std::string shown = shownScreens(screens);
  EXPECT_NE(shown.find("UILoginAdView"), std::string::npos) << shown;
  EXPECT_FALSE(demo.requests("/img/startup/startup_expo.jpg").empty());
  demo.stop();
}

// What a new reader meets on each of their first five starts, against the demo's rhythm of
// adverts (--advert-every 3), each start run as long as a reader's look around lasts: what
// docs/running.md tells.  The welcome message comes with an update check (the first 40 s into a
// start on Wi-Fi) of a start after which the server sends no advert, and shows at the next
// start; on the third it lies under the registration guide.  Each is closed as a reader would.
struct FirstStarts {
  const char* name;
  std::vector<double> stays;  // the seconds each start runs
  std::vector<std::string> met;
};
class WhatANewReaderMeets : public StartUpAdvertRhythmTest,
                            public ::testing::WithParamInterface<FirstStarts> {};

TEST_P(WhatANewReaderMeets, OnEachOfTheFirstFiveStarts) {
  zept::server::ContentServer::Options options;
  options.startUpAdvertEvery = 3;
  zept::server::ContentServer demo(options);
  const int demoPort = demo.start();
  std::vector<std::string> met;
  for (size_t start = 1; start <= GetParam().stays.size(); ++start) {
    SCOPED_TRACE(start);
    if (start > 1) quit();
    mapServiceHostsTo(demoPort);
    // A day a start, inside the demo message's dates (from June 2013).
    std::dynamic_pointer_cast<VirtualClock>(processClock())
        ->setNow(kReadersFirstDay + 86400.0 * double(start - 1));
    launch();
    std::string seen;
    auto saw = [&](const char* what) {
      if (seen.find(what) == std::string::npos)
        seen += (seen.empty() ? "" : ", ") + std::string(what);
    };
    auto window = app->window();
    // What lies on top is what the reader sees and closes first.
    auto look = [&] {
      for (const auto& view : window->subviews()) {
        if (std::dynamic_pointer_cast<UILoginAdView>(view)) {
          saw("the advert");
          ScreenDriver::tap(CGPointMake(160, 100));
          return;
        }
      }
      for (const auto& view : window->subviews()) {
        if (std::dynamic_pointer_cast<UIRegGuideView>(view)) {
          saw("the registration guide");
          ScreenDriver::tapText("以后再说");
          return;
        }
      }
      if (window->viewWithTag(kServerMessageViewTag)) {
        saw("the welcome message");
        ScreenDriver::tapText("知道了");
        return;
      }
      for (const auto& view : app->homeScreen()->view()->subviews())
        if (std::dynamic_pointer_cast<UIChannelModifyView>(view)) saw("the shake guide");
    };
    for (double passed = 0; passed < GetParam().stays[start - 1]; passed += 0.5) {
      MainLoop::runUntil([] { return false; }, 0.005);
      advance(0.5);
      look();
    }
    met.push_back(seen);
  }
  EXPECT_EQ(met, GetParam().met);
  EXPECT_EQ(demo.requests("/Accounts/Register.aspx").size(), 1u);
  demo.stop();
}

INSTANTIATE_TEST_SUITE_P(
    StartUpAdvertTest, WhatANewReaderMeets,
    ::testing::Values(FirstStarts{"PastEachFirstUpdateCheck",
                                  {100, 100, 100, 100, 100},
                                  {"the shake guide", "the advert",
                                   "the registration guide, the welcome message", "",
                                   "the advert"}},
                      FirstStarts{"LeavingTheSecondStartBeforeItsCheck",
                                  {100, 20, 100, 100, 100},
                                  {"the shake guide", "the advert", "the registration guide",
                                   "the welcome message", "the advert"}}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(StartUpAdvertTest, GivenUpAdvert, ::testing::Values(false, true),
                         [](const auto& info) {
                           return info.param ? "ATapDuringTheDownload" : "NoPictureWithin5s";
                         });

}  // namespace
