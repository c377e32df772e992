// The account screen as the settings row pushes it, against the local content server and the
// in-process platform server: binding, the bound account's row, the log-out and the
// registration page.
#include <gtest/gtest.h>

#include "Foundation/NSFileManager.h"
#include "Foundation/NSURL.h"
#include "UIKit/UIAlertView.h"
#include "UIKit/UIButton.h"
#include "UIKit/UILabel.h"
#include "UIKit/UITableViewCell.h"
#include "UIKit/UITextField.h"
#include "UIKit/UIWebView.h"
#include "core/NSConfig.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/RequestType.h"
#include "core/UIFilePath.h"
#include "model/User.h"
#include "net/api/ClientRequest.h"
#include "net/api/KeychainUtils.h"
#include "net/api/NSWeiBoNet.h"
#include "net/api/WBAuthorizeWebView.h"
#include "net/api/WBEngine.h"
#include "screens/account/AccountScreenOpeners.h"
#include "screens/account/PlatformRegisterPage.h"
#include "screens/account/UIAccountViewController.h"
#include "screens/account/UIRegGuideView.h"
#include "support/BusRecorder.h"
#include "support/ShownFeedback.h"
#include "support/ui/GoldenImage.h"
#include "support/ui/ScreenDriver.h"
#include "support/ui/ScreenTest.h"
#include "ui/framework/WebViewCtrl.h"

namespace {

constexpr int64_t kReader = 3100000001;

class UIAccountViewControllerTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    registerAccountScreenOpeners();
    net = NSWeiBoNet::getNetEngine();
    engine = net->weiboEngine();
    engine->logOut();
    ClientPlatformAccount::setCurrent(engine);
    bus = BusRecorder::observing({kGlobeRequest});
  }

  // The reader bound as a login leaves it, with or without the profile record.
  void bindReader(bool withRecord) {
    auto& server = platform();
    const std::string service = engine->serviceName();
    KeychainUtils::storeUsername(std::string("WeiBoUserID"), std::to_string(kReader), service,
                                 true);
    KeychainUtils::storeUsername(std::string("WeiBoAccessToken"), server.issueToken(kReader),
                                 service, true);
    KeychainUtils::storeUsername(std::string("WeiBoExpireTime"), "1900000000", service, true);
    engine->readAuthorizeDataFromKeychain();
    net->checkEngine()->readAuthorizeDataFromKeychain();
    if (withRecord) {
      auto user = std::make_shared<User>();
      user->userId = kReader;
      user->screenName = "阅读者小周";
      user->username = "阅读者小周";
      user->profileImageUrl = "";
      engine->setUser(user);
    } else {
      engine->setUser(nullptr);
    }
  }

  std::shared_ptr<UIAccountViewController> open() {
    auto screen =
        std::dynamic_pointer_cast<UIAccountViewController>(openScreen(root, OpenAccount{}));
    MainLoop::advance(1);
    window->layoutIfNeeded();
    return screen;
  }
  static std::shared_ptr<UITableViewCell> row(const std::shared_ptr<UIAccountViewController>& s,
                                              long r) {
    auto table = s->accountTableView();
    return s->tableViewCellForRowAtIndexPath(table, NSIndexPath{0, r});
  }
  static CGFloat height(const std::shared_ptr<UIAccountViewController>& s, long r) {
    return s->tableViewHeightForRowAtIndexPath(s->accountTableView(), NSIndexPath{0, r});
  }

  static std::shared_ptr<UIAlertView> shownAlert() {
    auto alerts = UIAlertView::visibleAlerts();
    return alerts.empty() ? nullptr : alerts.back();
  }

  std::shared_ptr<NSWeiBoNet> net;
  std::shared_ptr<WBEngine> engine;
  std::shared_ptr<BusRecorder> bus;
};

// The platform's sign-in page as the reader meets it in the login dialog, and filled in.
TEST_F(UIAccountViewControllerTest, TheSignInPageIsAFormTheReaderFillsIn) {
  platform();
  engine->logIn();
  std::shared_ptr<WBAuthorizeWebView> dialog;
  for (auto& v : window->subviews())
    if (auto d = std::dynamic_pointer_cast<WBAuthorizeWebView>(v)) dialog = d;
  ASSERT_TRUE(dialog);
  auto web = dialog->webView();
  ASSERT_TRUE(MainLoop::runUntil([&] { return !web->isLoading(); }));
  MainLoop::advance(1);
  EXPECT_EQ(web->pageTitle(), "紫扎微博授权");
  EXPECT_FALSE(dialog->indicatorView()->isAnimating());
  auto user = std::dynamic_pointer_cast<UITextField>(web->controlView("userId"));
  auto password = std::dynamic_pointer_cast<UITextField>(web->controlView("passwd"));
  ASSERT_TRUE(user && password);
  // Typed as a reader types, the password first; each field comes up above the keyboard, and the
  // page stays where the last one brought it, within its limits.
  ASSERT_TRUE(ScreenDriver::tap(password));
  ASSERT_TRUE(ScreenDriver::typeText("reader-pass"));
  ASSERT_TRUE(ScreenDriver::tap(user));
  ASSERT_TRUE(ScreenDriver::typeText("reader@zept.example"));
  MainLoop::advance(1);
  EXPECT_EQ(user->text(), "reader@zept.example");
  EXPECT_EQ(password->text(), "reader-pass");
  // The dialog's own keyboard hiding blurs both fields through the page.
  dialog->hideKeyboard();
  MainLoop::advance(1);
  EXPECT_FALSE(user->isFirstResponder());
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "sign_in_page_filled"));
}

TEST_F(UIAccountViewControllerTest, UnboundTheFirstRowStartsTheBindingAndTheLoginShowsTheAccount) {
  auto screen = open();
  ASSERT_TRUE(screen);
  EXPECT_TRUE(ScreenDriver::findText("帐号管理"));
  EXPECT_TRUE(ScreenDriver::findText("紫扎帐号"));
  EXPECT_EQ(row(screen, 0)->textLabel()->text(), "绑定紫扎微博帐号");
  EXPECT_EQ(height(screen, 0), 50);
  EXPECT_EQ(row(screen, 1)->textLabel()->text(), "注册新的帐号");
  ASSERT_TRUE(ScreenDriver::tapText("绑定紫扎微博帐号"));
  EXPECT_EQ(bus->count(kGlobeRequest, RequestType::PlatformLogin), 1);
  EXPECT_EQ(ClientRequest::engine()->eventType(), UIAccountViewController::kBindEvent);

  // The platform client has bound the reader and announces it.
  bindReader(true);
  postNotification(kWeiboLogin);
  MainLoop::advance(0.5);
  window->layoutIfNeeded();
  EXPECT_EQ(height(screen, 0), 70);
  auto name = ScreenDriver::findIdentifier("accountName");
  ASSERT_TRUE(name);
  EXPECT_EQ(std::dynamic_pointer_cast<UILabel>(name)->text(), "阅读者小周");
  auto logout = ScreenDriver::findText("注 销");
  ASSERT_TRUE(logout);
  EXPECT_EQ(logout->frame(), CGRectMake(195, 30, 82, 30));
  // A record with a name asks nothing; tapping the bound row does nothing either.
  EXPECT_EQ(bus->count(kGlobeRequest, RequestType::PlatformUserById), 0);
  ASSERT_TRUE(ScreenDriver::tap(name));
  EXPECT_EQ(bus->count(kGlobeRequest, RequestType::PlatformLogin), 1);
}

// The bound account's picture, as the platform serves it, sits square beside the name and the
// log-out button, not under them.
TEST_F(UIAccountViewControllerTest, TheBoundAccountsPictureSitsSquareBesideItsName) {
  bindReader(true);
  engine->user()->profileImageUrl =
      "https://" + std::string(NSConfig::platformApiHost()) + "/avatar/3100000001.png";
  auto screen = open();
  ASSERT_TRUE(screen);
  auto shownRow = [&] {
    return screen->accountTableView()->cellForRowAtIndexPath(NSIndexPath{0, 0});
  };
  ASSERT_TRUE(MainLoop::runUntil([&] {
    MainLoop::advance(0.1);
    auto cell = shownRow();
    auto picture = cell ? cell->imageView()->image() : nullptr;
    return picture && picture->name() != "loading.png" && picture->name() != "loading";
  })) << window->dump();
  window->layoutIfNeeded();
  auto head = shownRow()->imageView();
  auto name = ScreenDriver::findIdentifier("accountName");
  ASSERT_TRUE(name);
  const CGRect shown = head->convertRectToView(head->bounds(), static_cast<const UIView*>(nullptr));
  const CGRect nameShown =
      name->convertRectToView(name->bounds(), static_cast<const UIView*>(nullptr));
  EXPECT_EQ(shown.size.width, shown.size.height) << window->dump();
  EXPECT_LE(CGRectGetMaxX(shown), CGRectGetMinX(nameShown)) << window->dump();
  EXPECT_LE(shown.size.height, 50);
  // All of the picture's pixels still show: a retina screen draws a 100-pixel picture sharp.
  EXPECT_EQ(head->image()->size().width * head->image()->scale(), 100);
}

TEST_F(UIAccountViewControllerTest, ABoundAccountWithoutItsRecordAsksForItAndShowsTheName) {
  bindReader(false);
  // A reply that is the platform's error changes nothing, from the platform or handed to the
  // screen; one whose description holds "error" is a record all the same.
  const std::string error = R"({"error":"bad","error_code":21301})";
  platform().script("/2/users/show.json", zept::server::EndpointScript::replyWith(error, 400));
  auto screen = open();
  ASSERT_TRUE(screen);
  EXPECT_GE(bus->count(kGlobeRequest, RequestType::PlatformUserById), 1);
  EXPECT_EQ(platform().requests("/2/users/show.json").size(), 1u);
  EXPECT_FALSE(engine->user());
  screen->requestUserInfoOk(Value(error));
  EXPECT_FALSE(engine->user());
  screen->requestUserInfoOk(
      Value(R"({"id":3100000001,"screen_name":"阅读者小周","name":"阅读者小周",)"
            R"("description":"error 也是一个词","profile_image_url":""})"));
  ASSERT_TRUE(engine->user());
  EXPECT_EQ(engine->userName(), "阅读者小周");
  EXPECT_TRUE(NSFileManager::defaultManager().fileExistsAtPath(UIFilePath::localPath(5)));
  window->layoutIfNeeded();
  auto name = ScreenDriver::findIdentifier("accountName");
  ASSERT_TRUE(name);
  EXPECT_EQ(std::dynamic_pointer_cast<UILabel>(name)->text(), "阅读者小周");
}

TEST_F(UIAccountViewControllerTest,
       TheConfirmedLogOutForgetsTheAccountTheCachesTheFavouritesAndTheLogin) {
  bindReader(true);
  net->favoriteList() = {"1", "2"};
  // The login the sign-in page remembered.
  engine->saveToKeychainWithUsername(std::string("reader@zept.example"), std::string());
  auto screen = open();
  ASSERT_TRUE(ScreenDriver::tapText("注 销"));
  auto alert = shownAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "注销微博帐号");
  EXPECT_EQ(alert->buttonTitleAtIndex(0), "确定");
  EXPECT_EQ(alert->buttonTitleAtIndex(1), "取消");
  // "取消" keeps everything.
  ASSERT_TRUE(alert->tapButtonAtIndex(1));
  EXPECT_TRUE(NSWeiBoNet::isLoginedNoPrompt());
  EXPECT_EQ(engine->readUsernameFromKeychain(), "reader@zept.example");
  ASSERT_TRUE(ScreenDriver::tapText("注 销"));
  alert = shownAlert();
  ASSERT_TRUE(alert);
  ASSERT_TRUE(alert->tapButtonAtIndex(0));
  EXPECT_FALSE(NSWeiBoNet::isLoginedNoPrompt());
  EXPECT_EQ(ShownFeedback::shownPrompt(), "微博帐号已注销!");
  EXPECT_TRUE(net->favoriteList().empty());
  EXPECT_EQ(engine->readUsernameFromKeychain(), std::nullopt);
  window->layoutIfNeeded();
  EXPECT_EQ(row(screen, 0)->textLabel()->text(), "绑定紫扎微博帐号");
}

TEST_F(UIAccountViewControllerTest, TheSecondRowOpensThePlatformsRegistrationPage) {
  auto screen = open();
  ASSERT_TRUE(ScreenDriver::tapText("注册新的帐号"));
  MainLoop::advance(1);
  auto browser = std::dynamic_pointer_cast<WebViewCtrl>(navigation->topViewController());
  ASSERT_TRUE(browser);
  EXPECT_EQ(browser->title(), "紫扎注册");
  auto request = browser->myWebView() ? browser->myWebView()->request() : nullptr;
  ASSERT_TRUE(request && request->URL());
  EXPECT_EQ(request->URL()->absoluteString(),
            "http://m.ziza.example/prog/wapsite/sso/register.php?backURL=http%3A%2F%2Fm.ziza."
            "example%2F&backTitle=%D0%C2%C0%CB%CE%A2%B2%A9&vt=4&revalid=2&ns=1&type=m");
  EXPECT_EQ(platformRegisterPageURL(), request->URL()->absoluteString());
}

// With the platform's mobile site unreachable (nothing answers on its port), the registration
// page does not stay a blank page that says nothing: the words take its place, as the sign-in
// page's do, from the account screen's row and from the registration guide alike.
TEST_F(UIAccountViewControllerTest, AnUnreachableRegistrationPageIsToldInItsPlace) {
  CFNetworkMapHost(NSConfig::platformMobileHost(), 80, "127.0.0.1", 1);
  const std::string told = "注册页面打不开，请检查网络后重试";
  for (bool fromGuide : {false, true}) {
    SCOPED_TRACE(fromGuide ? "the guide" : "the account screen");
    if (fromGuide) {
      auto guide = UIRegGuideView::initWithFrame(CGRectMake(0, 10, 320, 460));
      window->addSubview(guide);
      window->layoutIfNeeded();
      ASSERT_TRUE(ScreenDriver::tapText("注册紫扎微博"));
    } else {
      open();
      ASSERT_TRUE(ScreenDriver::tapText("注册新的帐号"));
    }
    MainLoop::advance(0.5);
    auto browser = std::dynamic_pointer_cast<WebViewCtrl>(navigation->topViewController());
    ASSERT_TRUE(browser);
    auto page = browser->myWebView();
    ASSERT_TRUE(page);
    ASSERT_TRUE(MainLoop::runUntil([&] { return !page->isLoading(); }));
    MainLoop::advance(0.5);
    std::string dump = window->dump();
    EXPECT_NE(dump.find("text=\"" + told + "\""), std::string::npos) << dump;
    EXPECT_TRUE(page->isHidden());
    // The words lie where the page would be, under the title and above the history buttons.
    auto message = ScreenDriver::findText(told);
    ASSERT_TRUE(message);
    CGPoint middle = page->convertPointToView(
        CGPointMake(CGRectGetMidX(page->bounds()), CGRectGetMidY(page->bounds())), nullptr);
    EXPECT_TRUE(
        CGRectContainsPoint(message->convertRectToView(message->bounds(), nullptr), middle));
    auto hit = window->hitTest(middle, nullptr);
    EXPECT_TRUE(hit && !hit->isDescendantOfView(page));
    navigation->popToRootViewControllerAnimated(false);
    MainLoop::advance(1);
  }
}

}  // namespace
