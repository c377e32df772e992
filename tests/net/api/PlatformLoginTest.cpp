// The platform login against the local platform server over https: the web dialog with the
// platform's authorisation page, the code caught from the redirect and exchanged for a token,
// the profile fetched and "weibo_login" posted; single sign-on answers through opened URLs.
#include <gtest/gtest.h>
#include <httplib.h>

#include "Foundation/NSDate.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSURL.h"
#include "Foundation/NSUserDefaults.h"
#include "UIKit/UIActivityIndicatorView.h"
#include "UIKit/UIApplicationDriver.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIDevice.h"
#include "UIKit/UIEventDriver.h"
#include "UIKit/UIKeyboard.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UISwitch.h"
#include "UIKit/UITextField.h"
#include "core/NotificationNames.h"
#include "core/StoredKeys.h"
#include "core/UIFilePath.h"
#include "model/User.h"
#include "net/api/PlatformTestSupport.h"
#include "net/api/URLHelper.h"
#include "net/api/WBAuthorize.h"
#include "net/api/WBAuthorizeWebView.h"
#include "net/http/HXAutorotatingViewController.h"
#include "net/http/HXWebPageLoader.h"
#include "support/BusRecorder.h"
#include "support/ui/WebPageSide.h"

namespace {

using namespace platformtest;

class PlatformLoginTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    bus = BusRecorder::observing({kWeiboLogin, kLogAction});
    engine->setDelegate(watcher);
  }

  std::shared_ptr<WBAuthorizeWebView> dialog() const {
    for (auto& v : window->subviews())
      if (auto d = std::dynamic_pointer_cast<WBAuthorizeWebView>(v)) return d;
    return nullptr;
  }
  // The reader fills in the platform's form and sends it: where the platform redirects.
  std::string submit(const std::string& login, const std::string& password) {
    httplib::SSLClient browser("127.0.0.1", platform->port());
    browser.enable_server_certificate_verification(false);
    auto res = browser.Post("/oauth2/authorize",
                            httplib::Params{{"client_id", std::string(WBEngine::kAppKey)},
                                            {"redirect_uri", std::string(WBEngine::kRedirectURI)},
                                            {"userId", login},
                                            {"passwd", password}});
    return res && res->status == 302 ? res->get_header_value("Location") : std::string();
  }
  // The web login's dialog with the platform's sign-in page fetched from the platform server,
  // once it has opened; null when none showed.
  std::shared_ptr<WBAuthorizeWebView> signInPageShown() {
    HXWebPageLoader::install();
    engine->logIn();
    auto shown = dialog();
    if (!shown) return nullptr;
    auto web = shown->webView();
    EXPECT_TRUE(waitFor([&] { return !web->isLoading(); }));
    MainLoop::advance(1);  // the dialog's opening animation
    return shown;
  }
  static std::shared_ptr<NSURLRequest> page(const std::string& url) {
    return std::make_shared<NSURLRequest>(NSURL::URLWithString(url));
  }
  // The sign-in forms the platform was sent.
  std::vector<zept::server::RecordedRequest> signInForms() const {
    std::vector<zept::server::RecordedRequest> posts;
    for (auto& r : platform->requests("/oauth2/authorize"))
      if (r.method == "POST") posts.push_back(r);
    return posts;
  }
  size_t weiboLogins() const {
    size_t n = 0;
    for (auto& p : bus->posts) n += p.name == kWeiboLogin;
    return n;
  }
  std::vector<std::string> loginFailures() const {
    std::vector<std::string> out;
    for (auto& p : bus->posts)
      if (p.name == kLogAction && p.type == 905) out.push_back(p.data[1].description());
    return out;
  }

  std::shared_ptr<BusRecorder> bus;
  // The platform's pages answer when a test says so.
  HeldPageLoads pages;
  WebScriptLog scripts;
};

TEST_F(PlatformLoginTest, AWebLoginStoresTheTokenFetchesTheProfileAndAnnouncesIt) {
  const double started = NSDate::timeIntervalSince1970(NSDate::date());
  engine->logIn();
  auto shown = dialog();
  ASSERT_TRUE(shown);
  auto web = shown->webView();
  EXPECT_EQ(web->request()->URL()->absoluteString(),
            "https://api.ziza.example/oauth2/authorize?client_id=2718093456&response_type=code"
            "&redirect_uri=http%3A%2F%2Fwww.zept.example%2Fcallback.aspx&display=mobile"
            "&with_offical_account=1");
  EXPECT_EQ(web->request()->timeoutInterval(), 60);
  pages.finish();

  std::string redirect = submit("reader@zept.example", "reader-pass");
  ASSERT_EQ(redirect.rfind("http://www.zept.example/callback.aspx?code=", 0), 0u) << redirect;
  web->navigate(page(redirect), UIWebViewNavigationType::FormSubmitted);
  EXPECT_FALSE(dialog());  // hidden as soon as the code came
  ASSERT_TRUE(waitFor([&] { return weiboLogins() == 1; }));

  EXPECT_TRUE(engine->isLoggedIn());
  EXPECT_EQ(engine->userID(), std::to_string(kReader));
  EXPECT_NEAR(engine->expireTime(), started + 86400, 1);
  EXPECT_EQ(item("WeiBoUserID"), std::to_string(kReader));
  EXPECT_EQ(item("WeiBoAccessToken"), engine->accessToken());
  char expiry[64];
  std::snprintf(expiry, sizeof expiry, "%lf", engine->expireTime());
  EXPECT_EQ(item("WeiBoExpireTime"), expiry);
  ASSERT_TRUE(engine->user());
  EXPECT_EQ(engine->userName(), "阅读者小周");
  EXPECT_TRUE(NSFileManager::defaultManager().fileExistsAtPath(UIFilePath::localPath(5)));
  EXPECT_EQ(watcher->calls, std::vector<std::string>{"didLogIn"});
  EXPECT_TRUE(engine->needAttend());  // the follow switch was left on

  // The exchange carried everything in its query, the profile fetch the new token.
  auto exchanges = platform->requests("/oauth2/access_token");
  ASSERT_EQ(exchanges.size(), 1u);
  EXPECT_EQ(exchanges[0].method, "POST");
  EXPECT_TRUE(exchanges[0].body.empty());
  EXPECT_EQ(exchanges[0].paramOr("grant_type"), "authorization_code");
  // The log keeps a stand-in for each secret, not the secret itself.
  EXPECT_EQ(exchanges[0].paramOr("client_secret"),
            zept::server::loggedSecret("5e1f0a9c3b7d2468ace013579bdf2468"));
  auto profile = platform->requests("/2/users/show.json");
  ASSERT_EQ(profile.size(), 1u);
  EXPECT_EQ(
      zept::server::Pairs(profile[0].queryParams),
      (zept::server::Pairs{{"access_token", zept::server::loggedSecret(engine->accessToken())},
                           {"source", "2718093456"},
                           {"uid", std::to_string(kReader)}}));

  // A restart finds the same account.
  auto restarted = WBEngine::create();
  EXPECT_EQ(restarted->accessToken(), engine->accessToken());
  EXPECT_DOUBLE_EQ(restarted->expireTime(), std::strtod(expiry, nullptr));
  EXPECT_EQ(restarted->userName(), "阅读者小周");
}

// A tap with one finger at the middle of the view, where the window shows it.
bool tapOn(const std::shared_ptr<UIView>& view) {
  CGRect b = view->bounds();
  CGPoint at = view->convertPointToView(CGPointMake(CGRectGetMidX(b), CGRectGetMidY(b)),
                                        static_cast<const UIView*>(nullptr));
  bool down = UIEventDriver::touchDown(at);
  MainLoop::advance(0.05);
  return down && UIEventDriver::touchUp(at);
}

TEST_F(PlatformLoginTest, TheReaderTypesIntoTheSignInPageAndThePlatformGetsBothFields) {
  auto shown = signInPageShown();
  ASSERT_TRUE(shown);
  auto web = shown->webView();
  EXPECT_EQ(web->pageTitle(), "紫扎微博授权");
  auto user = std::dynamic_pointer_cast<UITextField>(web->controlView("userId"));
  auto password = std::dynamic_pointer_cast<UITextField>(web->controlView("passwd"));
  ASSERT_TRUE(user && password);
  EXPECT_TRUE(password->isSecureTextEntry());

  // The password first: the keyboard it brings up leaves the account field above it.
  ASSERT_TRUE(tapOn(password));
  EXPECT_TRUE(password->isFirstResponder());
  ASSERT_TRUE(UIEventDriver::insertText("reader-pass"));
  ASSERT_TRUE(tapOn(user));
  EXPECT_TRUE(user->isFirstResponder());
  ASSERT_TRUE(UIEventDriver::insertText("reader@zept.example"));
  EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.getElementById('userId').value"),
            "reader@zept.example");
  std::shared_ptr<UIButton> signIn;
  for (auto& v : web->documentView()->subviews())
    if (auto b = std::dynamic_pointer_cast<UIButton>(v)) signIn = b;
  ASSERT_TRUE(signIn);
  EXPECT_EQ(signIn->titleForState(UIControlStateNormal).value_or(""), "登录");
  // The button lies under the keyboard now: Return sends the form.
  ASSERT_TRUE(UIEventDriver::pressReturn());

  // The form went to the platform with both fields; its redirect carried the code.
  ASSERT_TRUE(waitFor([&] { return weiboLogins() == 1; }));
  auto posts = signInForms();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].paramOr("userId"), "reader@zept.example");
  EXPECT_EQ(posts[0].paramOr("passwd"), zept::server::loggedSecret("reader-pass"));
  EXPECT_EQ(posts[0].paramOr("client_id"), "2718093456");
  EXPECT_EQ(engine->userID(), std::to_string(kReader));
  EXPECT_FALSE(dialog());
}

// A finger comes down on the page at the point, moves up by `up` points over a third of a second
// and lifts; the page then settles.
void dragUp(CGPoint from, CGFloat up) {
  ASSERT_TRUE(UIEventDriver::touchDown(from));
  for (int step = 1; step <= 10; ++step) {
    MainLoop::advance(0.03);
    UIEventDriver::touchMove(CGPointMake(from.x, from.y - up * step / 10));
  }
  UIEventDriver::touchUp(CGPointMake(from.x, from.y - up));
  MainLoop::advance(3);
}

// With the keyboard up for the account, the password field lies under the keys; the reader drags
// the page until it shows above them and taps it there: the page stays where the tap found it,
// the password goes into the password field and the platform gets both.
TEST_F(PlatformLoginTest, TheReaderScrollsThePasswordAboveTheKeyboardAndTapsItThere) {
  auto shown = signInPageShown();
  ASSERT_TRUE(shown);
  auto web = shown->webView();
  auto user = std::dynamic_pointer_cast<UITextField>(web->controlView("userId"));
  auto password = std::dynamic_pointer_cast<UITextField>(web->controlView("passwd"));
  ASSERT_TRUE(user && password);
  auto onScreen = [](const std::shared_ptr<UIView>& v) {
    return v->convertRectToView(v->bounds(), static_cast<const UIView*>(nullptr));
  };

  ASSERT_TRUE(tapOn(user));
  ASSERT_TRUE(UIEventDriver::insertText("reader@zept.example"));
  MainLoop::advance(0.5);
  const CGFloat keyboardTop = UIKeyboard::frameOnScreen().origin.y;
  ASSERT_GT(keyboardTop, 0);
  EXPECT_LE(CGRectGetMaxY(onScreen(user)), keyboardTop);
  ASSERT_GT(CGRectGetMaxY(onScreen(password)), keyboardTop) << "the password starts under the keys";

  // The drag starts on the page's heading, above the fields.
  dragUp(CGPointMake(160, onScreen(user).origin.y - 40), 120);
  const CGRect passwordShown = onScreen(password);
  ASSERT_LE(CGRectGetMaxY(passwordShown), keyboardTop) << "the page cannot be scrolled that far";
  ASSERT_TRUE(tapOn(password));
  ASSERT_TRUE(password->isFirstResponder());
  MainLoop::advance(0.5);
  EXPECT_EQ(onScreen(password).origin.y, passwordShown.origin.y) << "the page moved under the tap";
  ASSERT_TRUE(UIEventDriver::insertText("reader-pass"));
  EXPECT_EQ(user->text(), "reader@zept.example");
  EXPECT_EQ(password->text(), "reader-pass");

  ASSERT_TRUE(UIEventDriver::pressReturn());
  ASSERT_TRUE(waitFor([&] { return weiboLogins() == 1; }));
  auto posts = signInForms();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].paramOr("userId"), "reader@zept.example");
  EXPECT_EQ(posts[0].paramOr("passwd"), zept::server::loggedSecret("reader-pass"));
}

TEST_F(PlatformLoginTest, ThePageTurnsASpinnerWhileItLoadsAndSaysSoWhenItCannotLoad) {
  engine->logIn();
  auto shown = dialog();
  ASSERT_TRUE(shown);
  auto web = shown->webView();
  auto spinner = shown->indicatorView();
  EXPECT_TRUE(spinner->isAnimating());
  EXPECT_FALSE(spinner->isHidden());
  // No page came: a word where the page would be, not a blank dialog.
  pages.fail(NSError::errorWithDomain("NSURLErrorDomain", -1003, Value()));
  EXPECT_FALSE(spinner->isAnimating());
  auto message =
      std::dynamic_pointer_cast<UILabel>(shown->viewWithTag(WBAuthorizeWebView::kLoadFailedTag));
  ASSERT_TRUE(message);
  EXPECT_EQ(message->text(), WBAuthorizeWebView::kLoadFailedText);
  EXPECT_FALSE(message->isHidden());
  // In the page's place, where the spinner turned.
  EXPECT_TRUE(web->isHidden());
  EXPECT_EQ(message->frame(), web->frame());
  EXPECT_TRUE(CGRectContainsPoint(message->convertRectToView(message->bounds(), shown.get()),
                                  spinner->center()));
  // The next load takes the word away, and the page that comes shows alone.
  web->navigate(page("https://api.ziza.example/oauth2/authorize?client_id=2718093456"));
  EXPECT_TRUE(spinner->isAnimating());
  EXPECT_FALSE(shown->viewWithTag(WBAuthorizeWebView::kLoadFailedTag));
  EXPECT_FALSE(web->isHidden());
  pages.finish("<p>登录紫扎微博</p>");
  EXPECT_FALSE(spinner->isAnimating());
  EXPECT_FALSE(shown->viewWithTag(WBAuthorizeWebView::kLoadFailedTag));
}

// The dialog turns with the status bar while it shows.  The status bar turns with the device
// only under a root controller that lets the interface turn (the app's never does).
TEST_F(PlatformLoginTest, TheDialogTurnsWithTheStatusBarWhileItShows) {
  auto app = UIApplication::sharedApplication();
  const double h = UIScreen::mainScreen()->bounds().size.height;
  window->setRootViewController(std::make_shared<HXAutorotatingViewController>());
  engine->logIn();
  auto shown = dialog();
  ASSERT_TRUE(shown);
  auto web = shown->webView();
  EXPECT_EQ(WBAuthorizeWebView::currentOrientation(), UIInterfaceOrientation::Portrait);

  UIDevice::setOrientation(UIDeviceOrientation::LandscapeLeft);
  ASSERT_EQ(app->statusBarOrientation(), UIInterfaceOrientation::LandscapeRight);
  EXPECT_EQ(shown->bounds().size, CGSizeMake(h, 320));
  EXPECT_EQ(shown->center(), CGPointMake(160, h / 2));
  EXPECT_TRUE(CGAffineTransformEqualToTransform(
      shown->transform(),
      WBAuthorizeWebView::transformForOrientation(UIInterfaceOrientation::LandscapeRight)));
  EXPECT_EQ(shown->panelView()->frame(), CGRectMake(10, 30, h - 20, 280));
  EXPECT_EQ(web->frame(), CGRectMake(0, 0, 440, 260));
  EXPECT_FALSE(shown->shouldRotateToOrientation(UIInterfaceOrientation::LandscapeRight));
  EXPECT_TRUE(shown->shouldRotateToOrientation(UIInterfaceOrientation::LandscapeLeft));

  // Back to portrait, the page fills the dialog below its bar again.
  UIDevice::setOrientation(UIDeviceOrientation::Portrait);
  EXPECT_EQ(shown->bounds().size, CGSizeMake(320, h));
  EXPECT_TRUE(CGAffineTransformIsIdentity(shown->transform()));
  EXPECT_EQ(shown->panelView()->frame(), CGRectMake(0, 64, 320, h - 64));
  EXPECT_EQ(web->frame(), CGRectMake(0, 0, 320, h - 64));
  EXPECT_EQ(shown->indicatorView()->center(), CGPointMake(160, h / 2));

  // Hidden, it no longer follows.
  shown->hide(false);
  UIDevice::setOrientation(UIDeviceOrientation::LandscapeLeft);
  EXPECT_EQ(shown->bounds().size, CGSizeMake(320, h));
}

TEST_F(PlatformLoginTest, WhenThePlatformGoesDownTheMessageTakesThePlaceOfTheSignInForm) {
  auto shown = signInPageShown();
  ASSERT_TRUE(shown);
  auto web = shown->webView();
  auto user = std::dynamic_pointer_cast<UITextField>(web->controlView("userId"));
  ASSERT_TRUE(user);
  CGPoint field = user->convertPointToView(
      CGPointMake(CGRectGetMidX(user->bounds()), CGRectGetMidY(user->bounds())), nullptr);
  ASSERT_EQ(window->hitTest(field, nullptr), user);

  // The servers go away; the reader types and sends the form all the same.
  platform->stop();
  ASSERT_TRUE(tapOn(user));
  ASSERT_TRUE(UIEventDriver::insertText("reader@zept.example"));
  ASSERT_TRUE(UIEventDriver::pressReturn());
  ASSERT_TRUE(waitFor([&] { return !web->isLoading(); }));
  auto message = shown->viewWithTag(WBAuthorizeWebView::kLoadFailedTag);
  ASSERT_TRUE(message);
  // Where the account field was, the message is all there is: nothing of the form shows or
  // takes a tap, and the keyboard went with it.
  auto hit = window->hitTest(field, nullptr);
  ASSERT_TRUE(hit);
  EXPECT_FALSE(hit->isDescendantOfView(web));
  EXPECT_TRUE(CGRectContainsPoint(message->convertRectToView(message->bounds(), nullptr), field));
  EXPECT_FALSE(user->isFirstResponder());
  EXPECT_TRUE(web->isHidden());
  // The follow switch's bar stays over it.
  auto follow = shown->viewWithTag(WBAuthorizeWebView::kFollowSwitchTag);
  ASSERT_TRUE(follow);
  CGPoint at = follow->convertPointToView(CGPointMake(5, 5), nullptr);
  EXPECT_EQ(window->hitTest(at, nullptr), follow);
}

TEST_F(PlatformLoginTest, TheFollowSwitchTurnedOffBeforeTheCodeIsRemembered) {
  engine->logIn();
  auto shown = dialog();
  ASSERT_TRUE(shown);
  auto follow = std::dynamic_pointer_cast<UISwitch>(shown->viewWithTag(10));
  ASSERT_TRUE(follow);
  follow->setOn(false);
  shown->webView()->navigate(page(submit("reader@zept.example", "reader-pass")));
  ASSERT_TRUE(waitFor([&] { return weiboLogins() == 1; }));
  EXPECT_FALSE(engine->needAttend());
}

TEST_F(PlatformLoginTest, CancellingOnThePlatformsPageEndsTheLoginWithoutAnExchange) {
  engine->logIn();
  auto shown = dialog();
  ASSERT_TRUE(shown);
  // The page's cancel link leads to the redirect address with the platform's cancel code.
  shown->webView()->navigate(page(std::string(WBEngine::kRedirectURI) +
                                  "?error_uri=%2Foauth2%2Fauthorize&error=access_denied"
                                  "&error_code=21330"));
  EXPECT_FALSE(dialog());
  EXPECT_EQ(watcher->calls, std::vector<std::string>{"loginFailedWithoutError"});
  EXPECT_EQ(loginFailures(), std::vector<std::string>{"(null)"});
  waitFor([] { return false; }, 0.3);
  EXPECT_TRUE(platform->requests("/oauth2/access_token").empty());
  EXPECT_FALSE(engine->isLoggedIn());
}

TEST_F(PlatformLoginTest, OnlyTheRedirectToTheLoginsOwnAddressCarriesTheCode) {
  engine->logIn();
  auto web = dialog()->webView();
  // Links of the platform's page, or of anyone else, that happen to hold "code=".
  for (const char* url :
       {"https://api.ziza.example/help?code=abc", "http://evil.example/callback.aspx?code=abc",
        "https://api.ziza.example/oauth2/authorize?x=1&error_code=21330"}) {
    SCOPED_TRACE(url);
    EXPECT_TRUE(web->navigate(page(url)));
    EXPECT_TRUE(dialog());
  }
  waitFor([] { return false; }, 0.3);
  EXPECT_TRUE(platform->requests("/oauth2/access_token").empty());
  EXPECT_TRUE(watcher->calls.empty());

  // The code is the "code" parameter alone, decoded, whatever follows it.
  std::string redirect = submit("reader@zept.example", "reader-pass");
  std::string code = redirect.substr(redirect.find("code=") + 5);
  web->navigate(page(redirect + "&state=x%20y"));
  ASSERT_TRUE(platform->waitForRequests("/oauth2/access_token", 1));
  EXPECT_EQ(platform->requests("/oauth2/access_token")[0].paramOr("code"),
            zept::server::loggedSecret(code));
}

TEST_F(PlatformLoginTest, AnErrorCodeOtherThanTheCancelOnTheRedirectFailsTheLogin) {
  engine->logIn();
  dialog()->webView()->navigate(
      page(std::string(WBEngine::kRedirectURI) + "?error=invalid_request&error_code=21323"));
  EXPECT_FALSE(dialog());
  EXPECT_EQ(watcher->calls, std::vector<std::string>{"loginFailed"});
  ASSERT_TRUE(watcher->lastError);
  EXPECT_EQ(watcher->lastError->code(), 21323);
  EXPECT_EQ(loginFailures().size(), 1u);
}

TEST_F(PlatformLoginTest, AnExchangeThePlatformRefusesFailsTheLoginAndKeepsSecretsOutOfTheLog) {
  engine->logIn();
  auto web = dialog()->webView();
  // A code the platform never gave.
  web->navigate(page(std::string(WBEngine::kRedirectURI) + "?code=forged"));
  ASSERT_TRUE(waitFor([&] { return !watcher->calls.empty(); }));
  EXPECT_EQ(watcher->calls, std::vector<std::string>{"loginFailed"});
  ASSERT_TRUE(watcher->lastError);
  EXPECT_EQ(watcher->lastError->domain(), "WeiBoSDKErrorDomain");
  EXPECT_EQ(watcher->lastError->code(), 101);
  EXPECT_EQ(watcher->lastError->userInfo()["WeiBoSDKErrorCodeKey"].description(), "203");
  // The platform's 21325 (the code is no good) asks to bind again.
  EXPECT_EQ(ShownFeedback::shownPrompt(), "请重新绑定！");
  EXPECT_FALSE(engine->isLoggedIn());

  // The exchange cannot reach the platform: the transport error fails the login, and the
  // usage log gets its text without the app secret or the code.
  watcher->calls.clear();
  platform->stop();
  engine->logIn();
  dialog()->webView()->navigate(page(std::string(WBEngine::kRedirectURI) + "?code=c0de"));
  ASSERT_TRUE(waitFor([&] { return !watcher->calls.empty(); }));
  EXPECT_EQ(watcher->calls, std::vector<std::string>{"loginFailed"});
  ASSERT_EQ(loginFailures().size(), 2u);
  for (auto& text : loginFailures()) {
    EXPECT_EQ(text.find("5e1f0a9c3b7d2468ace013579bdf2468"), std::string::npos) << text;
    EXPECT_EQ(text.find("c0de"), std::string::npos) << text;
  }
}

TEST_F(PlatformLoginTest, AFailedProfileFetchKeepsThePreviousProfileButStillAnnouncesTheLogin) {
  engine->logIn();
  dialog()->webView()->navigate(page(submit("reader@zept.example", "reader-pass")));
  ASSERT_TRUE(waitFor([&] { return weiboLogins() == 1; }));
  std::string profileFile = UIFilePath::localPath(5);
  std::string before = NSFileManager::defaultManager().contentsAtPath(profileFile).value_or("");

  platform->script(
      "/2/users/show.json",
      zept::server::EndpointScript::replyWith(
          R"({"error":"system error","error_code":10001,"request":"/2/users/show.json"})", 500));
  engine->logIn();
  dialog()->webView()->navigate(page(submit("reader@zept.example", "reader-pass")));
  ASSERT_TRUE(waitFor([&] { return weiboLogins() == 2; }));
  EXPECT_EQ(NSFileManager::defaultManager().contentsAtPath(profileFile).value_or(""), before);
  ASSERT_TRUE(engine->user());
  EXPECT_EQ(engine->userName(), "阅读者小周");
  EXPECT_TRUE(engine->isLoggedIn());
}

TEST_F(PlatformLoginTest, TheRememberedAccountNameGoesIntoThePageAsAnEscapedLiteral) {
  NSUserDefaults::standardUserDefaults()->setBool(true, kNeedSaveAccountKey);
  engine->saveToKeychainWithUsername(std::string("o'neil\\x\n</script>"), std::string());
  engine->logIn();
  auto web = dialog()->webView();
  pages.finish();
  ASSERT_FALSE(scripts.of(*web).empty());
  EXPECT_EQ(scripts.of(*web).back(),
            "document.getElementById('userId').value='o\\'neil\\\\x\\x0A\\x3C/script\\x3E';");

  // What the reader types is remembered when the page moves on.
  scripts.answer("document.getElementById('userId').value", "editor@zept.example");
  web->navigate(page("https://api.ziza.example/oauth2/authorize"),
                UIWebViewNavigationType::FormSubmitted);
  EXPECT_EQ(engine->readUsernameFromKeychain(), "editor@zept.example");

  // Switched off: nothing is read or filled in.
  NSUserDefaults::standardUserDefaults()->setBool(false, kNeedSaveAccountKey);
  size_t run = scripts.of(*web).size();
  web->navigate(page("https://api.ziza.example/oauth2/authorize"));
  pages.finish();
  EXPECT_EQ(scripts.of(*web).size(), run);
}

// ---- single sign-on ---------------------------------------------------------------------------

TEST_F(PlatformLoginTest, WithThePlatformsAppInstalledTheLoginGoesThroughIt) {
  std::vector<std::string> opened;
  UIApplicationDriver::installApplication("zizaweibosso", [&](const std::shared_ptr<NSURL>& u) {
    opened.push_back(u->absoluteString());
  });
  engine->logIn();
  EXPECT_FALSE(dialog());
  MainLoop::pump();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(
      opened[0],
      "zizaweibosso://login?client_id=2718093456&redirect_uri=http%3A%2F%2Fwww.zept.example"
      "%2Fcallback.aspx&callback_uri=zizaweibosso.2718093456%3A%2F%2F&with_offical_account=1");

  // The app answers with a token of the reader, without "remind_in".
  std::string token = platform->issueToken(kReader);
  const double now = NSDate::timeIntervalSince1970(NSDate::date());
  EXPECT_TRUE(engine->handleOpenURL("zizaweibosso.2718093456://response?access_token=" + token +
                                    "&expires_in=7200&refresh_token=r1&uid=3100000001"));
  ASSERT_TRUE(waitFor([&] { return weiboLogins() == 1; }));
  EXPECT_EQ(engine->accessToken(), token);
  EXPECT_NEAR(engine->expireTime(), now + 7200, 1);
  EXPECT_TRUE(engine->isBindBySso());
  EXPECT_EQ(engine->refreshToken(), "r1");
  EXPECT_EQ(engine->userName(), "阅读者小周");
  EXPECT_EQ(item("WeiBoAccessToken"), token);
}

TEST_F(PlatformLoginTest, SingleSignOnRepliesAreTakenOnlyWhilePendingAndByTheirScheme) {
  UIApplicationDriver::installApplication("zizaweibosso");
  const std::string scheme = "zizaweibosso.2718093456://";
  const double farFuture = NSDate::timeIntervalSince1970(NSDate::distantFuture());

  // Not pending: taken, nothing changes.
  EXPECT_TRUE(engine->handleOpenURL(scheme + "?access_token=t&remind_in=0&uid=3100000001"));
  EXPECT_FALSE(engine->isLoggedIn());
  // Another scheme is not the engine's.
  EXPECT_FALSE(engine->handleOpenURL("lm2718093456://x?access_token=t&uid=1"));

  struct Case {
    std::string query;
    std::vector<std::string> calls;
    long errorCode;
  };
  for (const Case& c : std::vector<Case>{
           {"?sso_error_user_cancelled=1", {"ssoCancelled"}, 0},
           {"?error_code=21330&error=user%20cancel", {"ssoCancelled"}, 0},
           {"?sso_error_invalid_params=1", {"ssoFailed"}, 202},
           {"?error=denied&error_code=21338&error_description=sso%20failed", {"ssoFailed"}, 21338},
       }) {
    SCOPED_TRACE(c.query);
    watcher->calls.clear();
    watcher->lastError = nullptr;
    ASSERT_TRUE(engine->ssoLogin());
    EXPECT_TRUE(engine->handleOpenURL(scheme + c.query));
    EXPECT_EQ(watcher->calls, c.calls);
    if (c.errorCode) {
      ASSERT_TRUE(watcher->lastError);
      EXPECT_EQ(watcher->lastError->code(), c.errorCode);
    }
    EXPECT_FALSE(engine->isLoggedIn());
  }
  EXPECT_EQ(watcher->lastError->localizedDescription(), "sso failed");

  // A reply with "remind_in" 0 keeps the token without end.
  ASSERT_TRUE(engine->ssoLogin());
  std::string token = platform->issueToken(kReader);
  EXPECT_TRUE(
      engine->handleOpenURL(scheme + "?access_token=" + token + "&remind_in=0&uid=3100000001"));
  EXPECT_DOUBLE_EQ(engine->expireTime(), farFuture);
  EXPECT_TRUE(engine->isLoggedIn());
  ASSERT_TRUE(waitFor([&] { return weiboLogins() == 1; }));

  // A reply naming no life at all still brings a token that counts.
  ASSERT_TRUE(engine->ssoLogin());
  EXPECT_TRUE(engine->handleOpenURL(scheme + "?access_token=" + token + "&uid=3100000001"));
  EXPECT_DOUBLE_EQ(engine->expireTime(), farFuture);
  EXPECT_TRUE(engine->isLoggedIn());
  ASSERT_TRUE(waitFor([&] { return weiboLogins() == 2; }));

  // Coming back to the foreground while a sign-on is pending is a cancel.  (A second login of
  // one engine hands its end to no one: whoever starts a login makes itself the delegate.)
  engine->setDelegate(watcher);
  watcher->calls.clear();
  ASSERT_TRUE(engine->ssoLogin());
  engine->applicationDidBecomeActive();
  EXPECT_EQ(watcher->calls, std::vector<std::string>{"ssoCancelled"});
}

TEST_F(PlatformLoginTest, OfflineTheLoginOnlyPrompts) {
  apitest::forceOffline();
  engine->logIn();
  EXPECT_FALSE(dialog());
  EXPECT_NE(ShownFeedback::shownPrompt(), "");
}

// ---- the query builders -----------------------------------------------------------------------

TEST(PlatformQueryText, ParametersAreFoundOnlyAsWholeNamesAndDecoded) {
  struct Case {
    const char* url;
    const char* name;
    std::optional<std::string> value;
  };
  for (const Case& c : std::vector<Case>{
           {"s://x?uid=12&a=1", "uid", "12"},
           {"s://x?a=1&uid=12", "uid", "12"},
           {"s://x#uid=12", "uid", "12"},
           {"uid=12&a=1", "uid", "12"},
           {"s://x?myuid=12", "uid", std::nullopt},
           {"s://x?a=1", "uid", std::nullopt},
           {"s://x?name=a%20b&z=1", "name=", "a b"},
           {"s://x?uid=", "uid", ""},
       }) {
    SCOPED_TRACE(std::string(c.url) + " " + c.name);
    EXPECT_EQ(WBAuthorize::getParamValueFromUrl(c.url, c.name), c.value);
  }
}

TEST(PlatformQueryText, QueriesEscapeTheirValuesAndJoinAnExistingQuery) {
  auto params = makeDictionary({{"q", Value("a b/c")}, {"k", Value("1")}});
  EXPECT_EQ(URLHelper::getURL("https://h/p", params), "https://h/p?q=a%20b%2Fc&k=1");
  EXPECT_EQ(URLHelper::getURL("https://h/p", nullptr), "https://h/p");
  EXPECT_EQ(WBAuthorize::serializeURL("app://login?x=1", params, "GET"),
            "app://login?x=1&q=a%20b%2Fc&k=1");
  EXPECT_EQ(
      WBAuthorize::serializeURL("app://login", makeDictionary({{"v", Value("!*'()")}}), "GET"),
      "app://login?v=%21%2A%27%28%29");
}

}  // namespace
