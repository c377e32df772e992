// The whole app against the local content server with the platform beside it, as scripts/run
// serves them, and a reader's steps through it: binding through the platform's sign-in page,
// opening items, composing.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "AppTestSupport.h"
#include "PlatformBeside.h"
#include "UIKit/UIAlertView.h"
#include "UIKit/UIApplicationDriver.h"
#include "UIKit/UIButton.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UISwitch.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITextField.h"
#include "net/api/NSWeiBoNet.h"
#include "net/api/WBAuthorizeWebView.h"
#include "screens/reading/UIChannelBaseViewCtrl.h"
#include "screens/reading/UIContentView.h"
#include "screens/social/UIMsgViewCtrl.h"

namespace apptest {

class BoundReaderTest : public AppTest {
 protected:
  using AppTest::AppTest;

  void SetUp() override {
    AppTest::SetUp();
    platform = std::make_unique<PlatformBeside>(server);
    ASSERT_TRUE(platform->trusted);
    storeClientKey();
    launch();
    ASSERT_TRUE(waitFor([&] { return startedUp(); }));
    advance(3);
  }
  void TearDown() override {
    platform.reset();
    AppTest::TearDown();
  }

  // The app quits and starts again on the same home, as a reader's next launch does; `between`
  // runs once it has quit (the storage given back, say).
  void relaunch(const std::function<void()>& between = {}) {
    app.reset();
    ProcessState::restart();
    if (between) between();
    MainLoop::install(clockStart);
    feedback = ShownFeedback::install();
    UIApplication::setTerminateHook([this](int status) { exits.push_back(status); });
    tilesShown.reset();
    startUp = StartUpWatch::start([this](bool shown) { tilesShown = shown; });
    mapServiceHostsTo(port);
    forceOnline();
    platform->tellTheApp();
    ASSERT_TRUE(platform->trusted);
    launch();
    ASSERT_TRUE(waitFor([&] { return startedUp(); }));
    advance(3);
  }

  static void settle(double seconds) {
    for (double passed = 0; passed < seconds; passed += 0.25) {
      MainLoop::runUntil([] { return false; }, 0.02);
      MainLoop::advance(0.25);
    }
  }
  // The condition holds and no push or pop still moves the screens (a tap would be lost).
  static bool settleUntil(const std::function<bool()>& done, int steps = 120) {
    auto still = [] {
      auto window = UIApplication::sharedApplication()->keyWindow();
      auto nav =
          window ? std::dynamic_pointer_cast<UINavigationController>(window->rootViewController())
                 : nullptr;
      return !nav || !nav->isMovingScreens();
    };
    for (int i = 0; i < steps; ++i) {
      if (done() && still()) return true;
      settle(0.25);
    }
    return done();
  }
  std::string shown() const { return app->window()->dump(); }
  bool shows(const std::string& text) const {
    for (const auto& window : UIApplication::sharedApplication()->windows())
      if (window->dump().find(text) != std::string::npos) return true;
    for (const auto& alert : UIApplicationDriver::visibleAlerts())
      if (alert->message() == text || alert->title() == text) return true;
    return false;
  }
  // The shown button showing the picture, front first.
  static std::shared_ptr<UIButton> buttonShowing(const std::shared_ptr<UIView>& view,
                                                 const std::string& image) {
    if (!view || view->isHidden() || view->alpha() < 0.01) return nullptr;
    auto button = std::dynamic_pointer_cast<UIButton>(view);
    auto picture = button ? button->imageForState(UIControlStateNormal) : nullptr;
    if (picture && picture->name() == image) return button;
    const auto& subviews = view->subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it)
      if (auto found = buttonShowing(*it, image)) return found;
    return nullptr;
  }
  // 我的微博 asks to bind: the demo reader signs in through the platform's page, and the
  // timeline shows under the reader's name, the help pictures tapped away.
  ::testing::AssertionResult bindFromMyStatuses() {
    if (!tapTile("我的微博")) return ::testing::AssertionFailure() << "no 我的微博 tile";
    if (!settleUntil([&] { return PlatformBeside::dialog() != nullptr; }, 40))
      return ::testing::AssertionFailure() << "no sign-in page: " << shown();
    if (!PlatformBeside::pageShown(settle))
      return ::testing::AssertionFailure() << "the sign-in page did not load";
    // With 同时关注官方微博 left on, the service's account could be followed before or after
    // the timeline's first page came, and its newer posts fill the screen or not: the reader
    // turns it off (a test of its own binds with it on).
    auto follow = std::dynamic_pointer_cast<UISwitch>(
        PlatformBeside::dialog()->viewWithTag(WBAuthorizeWebView::kFollowSwitchTag));
    if (!follow || !ScreenDriver::tap(follow) || follow->isOn())
      return ::testing::AssertionFailure() << "the follow switch stays on: " << shown();
    PlatformBeside::signIn("reader@zept.example", "reader-pass");
    if (!settleUntil([&] { return NSWeiBoNet::isLoginedNoPrompt() && shows("阅读者小周"); }))
      return ::testing::AssertionFailure() << "not bound: " << shown();
    // The content server's answer to the bind brings its own message, on a busy machine after
    // the timeline: it has come and gone before a picture is taken.
    if (!settleUntil([&] { return messageCameAndWent("绑定成功!"); }))
      return ::testing::AssertionFailure() << "no end to the bind's message: " << shown();
    tapAwayHelp();
    return ::testing::AssertionSuccess();
  }
  // The ended token's prompt comes; its 绑定 opens the platform's page, where the reader's name
  // is remembered and the password is enough: the client binds again (its second binding).
  ::testing::AssertionResult bindAgainFromTheEndedTokensPrompt() {
    if (!settleUntil([&] { return shows("微博授权已失效，请重新绑定"); }, 60))
      return ::testing::AssertionFailure() << "no prompt: " << shown();
    if (NSWeiBoNet::isLoginedNoPrompt()) return ::testing::AssertionFailure() << "still bound";
    if (!ScreenDriver::tapText("绑定")) return ::testing::AssertionFailure() << "no 绑定";
    if (!settleUntil([&] { return PlatformBeside::dialog() != nullptr; }, 40) ||
        !PlatformBeside::pageShown(settle))
      return ::testing::AssertionFailure() << "no sign-in page: " << shown();
    PlatformBeside::signIn("", "reader-pass");
    // Bound again at the content server; the platform answers with the new token.
    if (!settleUntil([&] {
          return NSWeiBoNet::isLoginedNoPrompt() &&
                 server.requests("/Accounts/Bind.aspx").size() == 2;
        }))
      return ::testing::AssertionFailure() << "not bound again: " << shown();
    return ::testing::AssertionSuccess();
  }
  // A window (the status bar's message) showed the text and is hidden again.
  static bool messageCameAndWent(const std::string& text) {
    bool came = false;
    for (const auto& window : UIApplication::sharedApplication()->windows())
      if (window->dump().find(text) != std::string::npos) {
        if (!window->isHidden()) return false;
        came = true;
      }
    return came;
  }
  // A first-time reader's help pictures, tapped away once they show.
  static void tapAwayHelp() {
    for (const char* help : {"listHelp", "detailHelp"})
      if (auto shown = ScreenDriver::findIdentifier(help)) {
        ScreenDriver::tap(shown);
        settle(0.5);
      }
  }
  std::shared_ptr<UIViewController> front() const {
    return app->navigationController()->topViewController();
  }

  // The first item of 要闻 opened; its detail, or null.
  std::shared_ptr<UIContentView> openFirstNewsItem() {
    if (!tapTile("要闻")) return nullptr;
    std::shared_ptr<UIChannelBaseViewCtrl> list;
    settleUntil([&] {
      list = std::dynamic_pointer_cast<UIChannelBaseViewCtrl>(front());
      return list && list->dataTableView() && !list->dataTableView()->visibleCells().empty();
    });
    if (!list || !list->dataTableView()) return nullptr;
    // The list's help picture may come up after the rows (on a busy machine, after the first
    // tap): a tap it takes away is tapped again.  The detail takes taps once it has grown over
    // the list and starts loading its lists.
    auto opened = [&] {
      return list->contentView() && list->contentView()->contentCell() &&
             list->contentView()->ctableView();
    };
    for (int tries = 0; tries < 3 && !opened(); ++tries) {
      tapAwayHelp();
      ScreenDriver::tap(list->dataTableView()->visibleCells().front());
      settleUntil(opened, tries < 2 ? 40 : 120);
    }
    tapAwayHelp();
    return list->contentView();
  }
  // The reader drags the item up to its tabs and comments, which a picture takes below the
  // screen; true once the tabs are there.
  static bool scrollToComments(const std::shared_ptr<UIContentView>& detail) {
    if (!ScreenDriver::drag(detail, CGPointMake(0, -200))) return false;
    return settleUntil([&] { return detail->headContentView() != nullptr; });
  }
  // The detail's action button with the tag (1 repost, 2 comment, then the favourite).
  static std::shared_ptr<UIButton> actionButton(const std::shared_ptr<UIContentView>& detail,
                                                const std::string& image) {
    return buttonShowing(detail->contentCell(), image);
  }
  // The shown button with the title, front first.
  static std::shared_ptr<UIButton> buttonTitled(const std::shared_ptr<UIView>& view,
                                                const std::string& title) {
    if (!view || view->isHidden() || view->alpha() < 0.01) return nullptr;
    const auto& subviews = view->subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it)
      if (auto found = buttonTitled(*it, title)) return found;
    auto button = std::dynamic_pointer_cast<UIButton>(view);
    if (button && button->titleForState(UIControlStateNormal) == title) return button;
    return nullptr;
  }
  template <typename Screen>
  std::shared_ptr<Screen> frontAs() {
    std::shared_ptr<Screen> screen;
    settleUntil([&] {
      screen = std::dynamic_pointer_cast<Screen>(front());
      return screen != nullptr;
    });
    return screen;
  }
  // The composer in front, with the keyboard up over its text, which takes what the reader
  // types without a tap first; null when it does not come.
  std::shared_ptr<UIMsgViewCtrl> composerTakingTyping(const std::string& words) {
    std::shared_ptr<UIMsgViewCtrl> composer;
    bool opened = settleUntil([&] {
      composer = std::dynamic_pointer_cast<UIMsgViewCtrl>(front());
      return composer != nullptr;
    });
    EXPECT_TRUE(opened) << shown();
    if (!opened) return nullptr;
    settle(1);
    EXPECT_TRUE(composer->textV()->isFirstResponder()) << shown();
    EXPECT_TRUE(ScreenDriver::typeText(words));
    EXPECT_NE(composer->textV()->text().find(words), std::string::npos)
        << composer->textV()->text();
    return composer;
  }
  // The detail's item's first six characters, as its text shows them; empty when it shows none.
  static std::string firstWords(const std::shared_ptr<UIContentView>& detail) {
    std::string text = detail->contentCell()->viewWithTag(44)->dump();
    size_t open = text.find("text=\"");
    if (open == std::string::npos) return {};
    std::string words = text.substr(open + 6, 30);
    return words.substr(words.find_first_not_of(' '), 18);
  }
  // The favourite button asks to bind first; bound, the favourite it asked for goes on by itself.
  void favouriteBindingFirst(const std::shared_ptr<UIContentView>& detail) {
    ASSERT_TRUE(ScreenDriver::tap(actionButton(detail, "conFav")));
    bindFromPrompt();
    ASSERT_TRUE(settleUntil([&] {
      return !server.requests("/Operates/FavoritesCreate.aspx").empty() &&
             actionButton(detail, "conFavS") != nullptr;
    })) << shown();
  }
  // Back home as a reader goes: the items' and lists' return buttons, the settings' 返回.
  void goHome() {
    auto nav = app->navigationController();
    for (int i = 0; i < 4 && front() != nav->viewControllers().front(); ++i) {
      auto back = buttonShowing(app->window(), "returnBtn");
      ASSERT_TRUE(back ? ScreenDriver::tap(back) : ScreenDriver::tapText("返回")) << shown();
      settle(1);
    }
    ASSERT_EQ(front(), nav->viewControllers().front()) << shown();
  }

  // 帐号管理, opened from the home screen's settings, showing the bound account (the reader).
  void openAccountScreen(const std::string& name = "阅读者小周") {
    ASSERT_TRUE(ScreenDriver::tapIdentifier("setup"));
    ASSERT_TRUE(settleUntil([&] { return shows("帐号管理"); })) << shown();
    ASSERT_TRUE(ScreenDriver::tapText("帐号管理"));
    ASSERT_TRUE(settleUntil([&] {
      return front()->className() == "UIAccountViewController" && shows(name);
    })) << shown();
  }

  // 帐号管理's 注 销 of the bound account, confirmed.
  void logOut(const std::string& name = "阅读者小周") {
    openAccountScreen(name);
    ASSERT_TRUE(ScreenDriver::tapText("注 销"));
    ASSERT_FALSE(UIApplicationDriver::visibleAlerts().empty());
    ASSERT_TRUE(UIApplicationDriver::visibleAlerts().back()->tapButtonAtIndex(0));
    settle(2);
    ASSERT_FALSE(NSWeiBoNet::isLoginedNoPrompt());
  }
  // From the same row the editor binds.
  void bindTheEditor() {
    bindFromTheAccountRow("editor@zept.example", "editor-pass", "行业编辑部");
  }
  // From 帐号管理's row after a log-out, an account signs in (its name typed into a field the
  // app left as it found it) and is bound; back home.
  void bindFromTheAccountRow(const std::string& email, const std::string& password,
                             const std::string& name) {
    const size_t binds = server.requests("/Accounts/Bind.aspx").size();
    ASSERT_TRUE(ScreenDriver::tapText("绑定紫扎微博帐号")) << shown();
    ASSERT_TRUE(settleUntil([&] { return PlatformBeside::dialog() != nullptr; }, 40)) << shown();
    ASSERT_TRUE(PlatformBeside::pageShown(settle));
    auto user = std::dynamic_pointer_cast<UITextField>(
        PlatformBeside::dialog()->webView()->controlView("userId"));
    ASSERT_TRUE(user);
    user->setText("");
    PlatformBeside::signIn(email, password);
    ASSERT_TRUE(settleUntil([&] { return NSWeiBoNet::isLoginedNoPrompt() && shows(name); }))
        << shown();
    ASSERT_TRUE(
        settleUntil([&] { return server.requests("/Accounts/Bind.aspx").size() == binds + 1; }));
    settle(2);
    goHome();
  }

  // Binds through the page the prompt's 绑定 opens.
  void bindFromPrompt() {
    ASSERT_TRUE(settleUntil([&] { return shows("您还没有绑定微博账号，是否现在绑定？"); }, 20));
    ASSERT_TRUE(ScreenDriver::tapText("绑定"));
    ASSERT_TRUE(settleUntil([&] { return PlatformBeside::dialog() != nullptr; }, 40));
    ASSERT_TRUE(PlatformBeside::pageShown(settle));
    PlatformBeside::signIn("reader@zept.example", "reader-pass");
    ASSERT_TRUE(settleUntil([&] { return NSWeiBoNet::isLoginedNoPrompt(); }));
  }

  // Drops the closed detail and waits until it has gone: as it goes it cancels the requests in
  // flight, which must not be those of the detail opened next.
  static bool letGo(std::shared_ptr<UIContentView>& detail) {
    std::weak_ptr<UIContentView> closed = detail;
    detail.reset();
    return settleUntil([&] { return closed.expired(); }, 40);
  }

  std::unique_ptr<PlatformBeside> platform;
};

}  // namespace apptest
