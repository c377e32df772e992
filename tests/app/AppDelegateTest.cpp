// The application delegate against the local content server: start-up in its three situations
// (online without a key, offline with and without one), the splash and side panel, background
// and foreground, pushes, opened URLs, network changes and the exit path.  App timers run on
// the virtual clock; server traffic is real.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>

#include "AppTestSupport.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSDate.h"
#include "Foundation/NSURL.h"
#include "Foundation/ProcessState.h"
#include "UIKit/UIAlertView.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UIKeyboard.h"
#include "UIKit/UISearchBar.h"
#include "UIKit/UIView.h"
#include "core/UIBkImageView.h"
#include "core/UIFilePath.h"
#include "core/UncaughtExceptionHandler.h"
#include "model/ChannelItem.h"
#include "model/NSLoginData.h"
#include "model/ZizaJsonStatusParser.h"
#include "net/api/ClientPlatformAccount.h"
#include "net/api/NSWeiBoNet.h"
#include "net/api/WBEngine.h"
#include "net/http/Reachability.h"
#include "peers/LumiPeer.h"
#include "screens/reading/ChannelViewController.h"
#include "screens/social/lumi/LMEngine.h"
#include "ui/framework/MyViewController.h"
#include "ui/framework/UINaviCtrl.h"
#include "ui/widgets/UIZMTextView.h"

using namespace apptest;

namespace {

// Returns a copy of the first running animation whose id matches, or nullopt when none does. The
// tests look for "rawReadAnimation" to learn that the splash has started to slide, and read its
// duration and curve from the copy.
std::optional<UIViewAnimationRecord> animationNamed(std::string_view id) {
  for (const auto& a : UIView::runningAnimations())
    if (a.animationID == id) return a;
  return std::nullopt;
}

bool sameRect(CGRect a, CGRect b) {
  return CGRectEqualToRect(a, b);
}

// Formats a rect as "(x y; w h)" through std::to_string, so 320 prints as 320.000000. It is used
// only in failure messages beside sameRect.
std::string rectText(CGRect r) {
  return "(" + std::to_string(r.origin.x) + " " + std::to_string(r.origin.y) + "; " +
         std::to_string(r.size.width) + " " + std::to_string(r.size.height) + ")";
}

// The stream is a temporary, so the file is written, flushed and closed before the next statement
// runs.
void writeFile(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
}

// The channel screens on the navigation stack.
std::vector<std::shared_ptr<ChannelViewController>> channelScreens(const AppDelegate& app) {
  // Screens are collected in stack order, bottom first, so screens[0] is the lowest channel
  // screen. The push tests expect exactly one.
  std::vector<std::shared_ptr<ChannelViewController>> out;
  for (const auto& c : app.navigationController()->viewControllers())
    if (auto s = std::dynamic_pointer_cast<ChannelViewController>(c)) out.push_back(s);
  return out;
}

// A bound platform account taking the single sign-on replies of its scheme.
class SignOnAccount : public ClientPlatformAccount {
 public:
  // Each URL this account accepted, in the order they came. The URL test counts it to see which
  // route a URL took.
  std::vector<std::string> handled;
  // Counts the didBecomeActive calls passed on to the current account.
  int becameActive = 0;
  // Every state query answers false and logIn does nothing, so this account never starts a sign-in
  // of its own during the test.
  bool isLoggedIn() override { return false; }
  bool isAuthorizeExpired() override { return false; }
  bool isAccountTimeOut() override { return false; }
  void logIn() override {}
  bool handleOpenURL(const std::string& url) override {
    if (url.rfind("zeptsso.2718093456://", 0) != 0) return false;
    handled.push_back(url);
    return true;
  }
  void applicationDidBecomeActive() override { ++becameActive; }
};

}  // namespace

// ---- start-up ----------------------------------------------------------------------------------

TEST_F(AppTest, ColdStartOnlineRegistersOnceAndRemovesTheSplashWhenItEnds) {
  // No client key is stored, so this is the online cold start that must register first.
  launch();

  // The services exist once the launch returns; the network is looked at 0.5 s later.
  EXPECT_EQ(NSConfig::allocWithZone(), nullptr);
  EXPECT_EQ(NSWeiBoNet::allocWithZone(), nullptr);
  // The configuration answers from the bundle until its first change writes the copy.
  EXPECT_EQ(NSConfig::readValueWithKey("MDOMAIN"), Value("zept"));
  // The reading font size comes back as 1 right after launch, before anything has been written.
  EXPECT_EQ(NSUserDefaults::standardUserDefaults()->integerForKey(kReadFontSizeKey), 1);
  EXPECT_EQ(LMEngine::registeredAppId(), "lm2718093456");
  EXPECT_EQ(UIApplicationDriver::requestedRemoteNotificationTypes(), 7u);
  ASSERT_NE(splash(), nullptr);
  EXPECT_TRUE(app->isAddGuideView());
  // The two advances bracket the half-second mark. At 0.4 s there is still no reachability object;
  // at 0.5 s it exists and reports WiFi.
  EXPECT_EQ(app->hostReach(), nullptr);
  advance(0.4);
  EXPECT_EQ(app->hostReach(), nullptr);
  advance(0.1);
  ASSERT_NE(app->hostReach(), nullptr);
  EXPECT_EQ(NSGlobe::getEngine()->curNetStatus(), ReachableViaWiFi);

  // Registration, then the login it leads to; the splash slides out when registration ends.
  ASSERT_TRUE(waitFor([&] { return startedUp(); }));
  // Exactly one registration and one login are sent by the time start-up ends.
  EXPECT_EQ(server.requests("/Accounts/Register.aspx").size(), 1u);
  EXPECT_EQ(server.requests("/Accounts/Login.aspx").size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(NSConfig::getConfigPath()));
  EXPECT_FALSE(app->isAddGuideView());
  auto slide = animationNamed("rawReadAnimation");
  ASSERT_TRUE(slide);
  EXPECT_DOUBLE_EQ(slide->duration, 0.85);
  EXPECT_EQ(slide->curve, UIViewAnimationCurve::EaseInOut);
  ASSERT_NE(splash(), nullptr);
  // While the splash is still on screen, its frame already holds the slide's end point, one
  // 320-point screen width to the left.
  EXPECT_EQ(splash()->frame().origin.x, -320);
  advance(0.85);
  EXPECT_EQ(splash(), nullptr);
  EXPECT_TRUE(app->homeScreen()->launcherView()->scrollEnabled());
  // The login ended: the poll runs.
  EXPECT_NE(app->updateTimer(), nullptr);
  // Nothing more is registered later.
  advance(5);
  // Five more virtual seconds pass and the registration count stays at one, so nothing retries
  // after a successful start.
  EXPECT_EQ(server.requests("/Accounts/Register.aspx").size(), 1u);
  EXPECT_TRUE(exits.empty());
}

// The next test in the same process finds no trace of this one's app: once the test lets go of
// it and the process's state restarts, the delegate, its window and its screens go.
TEST_F(AppTest, AStartedAppIsGoneAfterTheRestartThatEndsItsTest) {
  // Weak pointers watch the delegate and window without keeping them alive. Once the test's own
  // reference, the driver and the process state are all reset, both must have expired. The
  // streamed use_count shows how many owners remain if they have not.
  storeClientKey();
  launch();
  ASSERT_TRUE(waitFor([&] { return startedUp(); }));
  advance(3);
  std::weak_ptr<AppDelegate> delegate = app;
  std::weak_ptr<UIWindow> window = app->window();
  app.reset();
  UIApplicationDriver::reset();
  ProcessState::restart();
  EXPECT_TRUE(delegate.expired()) << delegate.use_count();
  EXPECT_TRUE(window.expired()) << window.use_count();
}

TEST_F(AppTest, EmptyStoredKeyCountsAsNone) {
  // An empty string under the key's name leads to registration and no login, the same as having no
  // key at all.
  NSUserDefaults::standardUserDefaults()->setObject(Value(std::string()), "registerClientKey");
  launch();
  ASSERT_TRUE(server.waitForRequests("/Accounts/Register.aspx", 1));
  EXPECT_TRUE(server.requests("/Accounts/Login.aspx").empty());
}

TEST_F(AppTest, StoredKeyLogsInAndTheSplashGoesWhenTheLoginEnds) {
  // With a stored key the start logs in without registering, and the login triggers exactly one
  // after-login channel refresh on the bus.
  storeClientKey();
  auto bus = BusRecorder::observing({kChannelRefresh});
  launch();
  ASSERT_TRUE(waitFor([&] { return startedUp(); }));
  EXPECT_TRUE(server.requests("/Accounts/Register.aspx").empty());
  EXPECT_EQ(server.requests("/Accounts/Login.aspx").size(), 1u);
  EXPECT_EQ(bus->count(kChannelRefresh, RequestType::ChannelRefreshAfterLogin), 1);
  ASSERT_TRUE(animationNamed("rawReadAnimation"));
  advance(0.85);
  EXPECT_EQ(splash(), nullptr);
}

// One screen height, the launch image expected on it and the splash frame expected on it.
struct ScreenCase {
  double height;
  const char* image;
  CGRect splashFrame;
};

// Lets gtest name the parameter as "480-point screen" in failure output.
void PrintTo(const ScreenCase& c, std::ostream* out) {
  *out << c.height << "-point screen";
}

class SplashFrames : public AppTest, public ::testing::WithParamInterface<ScreenCase> {};

// Every endpoint is kept silent, so start-up never finishes and the splash stays in place while
// its frame is checked.
TEST_P(SplashFrames, SplashAndRightPanelSitWhereTheScreenWantsThem) {
  const ScreenCase& c = GetParam();
  UIDeviceProfile profile;
  profile.screenHeight = c.height;
  UIDevice::setProfile(profile);
  server.script("*", zept::server::EndpointScript::goSilent());
  launch();

  auto window = app->window();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(sameRect(window->frame(), CGRectMake(0, 0, 320, c.height)));
  auto image = std::dynamic_pointer_cast<UIImageView>(splash());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->imageName(), c.image);
  // On the 480-point screen the splash sits below the 20-point status bar at (0, 20, 320, 460). On
  // the 568-point screen it covers the whole window.
  EXPECT_TRUE(sameRect(image->frame(), c.splashFrame)) << rectText(image->frame());
  EXPECT_EQ(image->autoresizingMask(), UIViewAutoresizingNone);
  // The splash is the last subview, so it is drawn on top. The side panel is the first subview, at
  // the bottom.
  EXPECT_EQ(window->subviews().back(), splash());

  auto panel = app->myViewController()->view();
  CGFloat width = panel->frame().size.width;
  // The panel is right-aligned under the status bar: x is 320 minus its width, and its height is
  // the screen height less 20. On a 568-point screen that height is 548.
  EXPECT_TRUE(sameRect(panel->frame(), CGRectMake(320 - width, 20, width, c.height - 20)))
      << rectText(panel->frame());
  EXPECT_TRUE(panel->isHidden());
  EXPECT_EQ(window->subviews().front(), panel);
  app->makeRightViewVisible();
  EXPECT_FALSE(panel->isHidden());
}

// The int cast makes the test names Height480 and Height568.
INSTANTIATE_TEST_SUITE_P(
    Screens, SplashFrames,
    ::testing::Values(ScreenCase{480, "Default", CGRectMake(0, 20, 320, 460)},
                      ScreenCase{568, "Default-568h", CGRectMake(0, 0, 320, 568)}),
    [](const auto& info) { return "Height" + std::to_string(int(info.param.height)); });

TEST_F(AppTest, SplashGoesAfterTenSecondsWhenTheServerNeverAnswers) {
  server.script("*", zept::server::EndpointScript::goSilent());
  MainLoop::ClockRunsOn silent;
  launch();
  ASSERT_TRUE(server.waitForRequests("/Accounts/Register.aspx", 1));
  // At 9.9 s the splash is still in place and the guide flag is still set. At 10.0 s the flag
  // clears and the slide starts, and the splash is removed 0.85 s later, at 10.85 s.
  advance(9.9);
  ASSERT_NE(splash(), nullptr);
  EXPECT_EQ(splash()->frame().origin.x, 0);
  EXPECT_TRUE(app->isAddGuideView());
  advance(0.1);
  EXPECT_FALSE(app->isAddGuideView());
  ASSERT_TRUE(animationNamed("rawReadAnimation"));
  advance(0.85);
  EXPECT_EQ(splash(), nullptr);
  EXPECT_TRUE(exits.empty());
}

// Offline with no key, the start cannot register, so it shows the network error prompt and closes
// the app.
TEST_F(AppTest, OfflineStartWithoutKeyShrinksTheWindowAndExits) {
  forceOffline();
  launch();
  // The reader is told why before the window goes.
  EXPECT_EQ(ShownFeedback::shownPrompt(), NSLocalizedString("NetworkError"));
  // The timing traced here: at 0.99 s the transform is still identity. At 1.0 s it is scaled to
  // 0.01 and a 1 s animation runs. At 1.99 s nothing has exited, and at exactly 2.0 s exit code 0
  // is recorded. No request reaches the server at any point.
  advance(0.99);
  EXPECT_TRUE(CGAffineTransformIsIdentity(app->window()->transform()));
  advance(0.01);
  // The shrink is committed: the window is a hundredth of its size for the next second.
  CGAffineTransform t = app->window()->transform();
  EXPECT_DOUBLE_EQ(t.a, 0.01);
  EXPECT_DOUBLE_EQ(t.d, 0.01);
  bool shrinking = false;
  for (const auto& a : UIView::runningAnimations()) shrinking |= a.duration == 1.0;
  EXPECT_TRUE(shrinking);
  advance(0.99);
  EXPECT_TRUE(exits.empty());
  advance(0.01);
  EXPECT_EQ(exits, std::vector<int>{0});
  EXPECT_TRUE(server.requests().empty());
}

// Offline with a key, the splash slides out at once. The start then goes on from the stored
// catalogue without any login.
TEST_F(AppTest, OfflineStartWithKeySendsNothingAndSlidesTheSplashOut) {
  storeClientKey();
  forceOffline();
  launch();
  auto slide = animationNamed("rawReadAnimation");
  ASSERT_TRUE(slide);
  EXPECT_DOUBLE_EQ(slide->duration, 0.85);
  ASSERT_NE(splash(), nullptr);
  advance(0.85);
  EXPECT_EQ(splash(), nullptr);
  // The start went on as after a registration: the poll is set and nothing ends the app.
  EXPECT_NE(app->updateTimer(), nullptr);
  advance(3);
  EXPECT_TRUE(exits.empty());
  EXPECT_TRUE(server.requests().empty());
  // Start-up went on without a login, on the stored catalogue's tiles.
  EXPECT_EQ(tilesShown, true);
  EXPECT_FALSE(ClientRequest::engine()->loginGranted());
}

// Every registration reply is a failure. advanceUntil steps the clock until the final prompt
// appears, and by then there has been no exit and no shrink.
TEST_F(AppTest, ThirtyFailedRegistrationsEndTheAppThroughItsExitAnimation) {
  server.script("/Accounts/Register.aspx",
                zept::server::EndpointScript::replyWith(
                    R"({"ResultBoolean":false,"ResultCode":1,"ResultMsg":"busy"})"));
  launch();
  // Each failed reply brings the next attempt 1 s later.
  ASSERT_TRUE(advanceUntil([&] { return ShownFeedback::shownPrompt() == "服务异常,请重新运行!"; }));
  EXPECT_TRUE(exits.empty());
  EXPECT_TRUE(CGAffineTransformIsIdentity(app->window()->transform()));
  // The close comes 3 s after the prompt and takes the exit animation's second.
  advance(4.0);
  EXPECT_DOUBLE_EQ(app->window()->transform().a, 0.01);
  EXPECT_EQ(exits, std::vector<int>{0});
  EXPECT_EQ(server.requests("/Accounts/Register.aspx").size(), 30u);
}

// ---- background and foreground ------------------------------------------------------------------

// A channel list staged by an earlier run, whose pictures are all on disk.
void stageChannels(std::initializer_list<int> numbers) {
  // Builds one page of enabled items, each named "channel N", and writes it as a one-page array to
  // the staged file. It then sets the channel-news value to "1" in the channel config store.
  auto page = std::make_shared<NSMutableArray>();
  for (int number : numbers) {
    auto item = std::make_shared<ChannelItem>();
    item->type = number;
    item->isEnabled = true;
    item->name = "channel " + std::to_string(number);
    page->addObject(ChannelItem::getDicByChannelItem(item));
  }
  ASSERT_TRUE(ChannelItem::writePages(makeArray({Value(page)}),
                                      ChannelItem::filePathWithName(kStagedChannelItemsFileName)));
  NSConfig::setCacheValue(Value("1"), kChannelNewsKey, kChannelConfigStoreName);
}

// The launch installs the staged {1, 61} list and posts one new-channels notice. The later {62}
// list is left alone on entering the background and installed on the return, which brings the
// notice count to 2 while channel 61 stays.
TEST_F(AppTest, StartUpAndReturnInstallAWaitingChannelList) {
  storeClientKey();
  stageChannels({1, 61});
  auto bus = BusRecorder::observing({kNewChannelsAdded});
  launch();
  EXPECT_EQ(bus->count(kNewChannelsAdded), 1);
  EXPECT_TRUE(ChannelItem::getChannelItemByChannelId(61));

  ASSERT_TRUE(waitFor([&] { return startedUp(); }));
  stageChannels({62});
  ASSERT_TRUE(UIApplicationDriver::enterBackground());
  EXPECT_EQ(bus->count(kNewChannelsAdded), 1);
  ASSERT_TRUE(UIApplicationDriver::enterForeground());
  EXPECT_EQ(bus->count(kNewChannelsAdded), 2);
  EXPECT_TRUE(ChannelItem::getChannelItemByChannelId(62));
  EXPECT_TRUE(ChannelItem::getChannelItemByChannelId(61)) << "the user's channels stay";
}

// Entering the background logs action 902 and the return logs 901. A return after 59 s reopens
// nothing; a return after 60 s sends the ReopenSession request and shows the splash again.
TEST_F(AppTest, BackgroundAndForegroundFollowTheSixtySecondRule) {
  storeClientKey();
  launch();
  ASSERT_TRUE(waitFor([&] { return startedUp(); }));
  advance(1);
  auto bus = BusRecorder::observing({kLogAction, kGlobeRequest, kOpenClientCallBack});
  std::string comments = UIFilePath::cacheCommentPath("42");
  std::string reposts = UIFilePath::cacheRetweetPath("42");
  // Cache files for item "42" are written so the background step can be seen to remove them.
  writeFile(comments, "{}");
  writeFile(reposts, "{}");

  ASSERT_TRUE(UIApplicationDriver::enterBackground());
  EXPECT_EQ(bus->count(kLogAction, 902), 1);
  // parent_path is checked, so it is the whole directory holding each file that must be gone, not
  // only the file.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(comments).parent_path()));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(reposts).parent_path()));
  EXPECT_TRUE(NSConfig::engine()->config()->isSession);
  EXPECT_FALSE(NSConfig::engine()->config()->isShowAdOk);
  NSDateFormatter formatter;
  formatter.setDateFormat("yyMMddHHmmss");
  // No time passes between entering the background and this read, so the stored time matches the
  // current virtual second in yyMMddHHmmss form.
  EXPECT_EQ(NSConfig::readCacheValueWithKey(kEnterBackgroundTimeKey).description(),
            formatter.stringFromDate(NSDate::date()));

  advance(59);
  ASSERT_TRUE(UIApplicationDriver::enterForeground());
  EXPECT_EQ(bus->count(kLogAction, 901), 1);
  EXPECT_EQ(bus->count(kGlobeRequest, RequestType::ReopenSession), 0);
  EXPECT_FALSE(app->isInSendOpenClient());
  EXPECT_TRUE(app->needShowMessage());

  ASSERT_TRUE(UIApplicationDriver::enterBackground());
  advance(60);
  ASSERT_TRUE(UIApplicationDriver::enterForeground());
  EXPECT_EQ(bus->count(kGlobeRequest, RequestType::ReopenSession), 1);
  EXPECT_TRUE(app->isInSendOpenClient());
  ASSERT_NE(splash(), nullptr);
  ASSERT_TRUE(server.waitForRequests("/Accounts/Session.aspx", 1));
  // The session reply ends the re-open: the splash goes again.
  ASSERT_TRUE(waitFor([&] { return bool(animationNamed("rawReadAnimation")); }));
  advance(0.85);
  EXPECT_EQ(splash(), nullptr);
  EXPECT_EQ(bus->count(kOpenClientCallBack), 1);

  // A second return soon after does not re-open again.
  ASSERT_TRUE(UIApplicationDriver::enterBackground());
  // Thirty seconds in the background, which would not reopen in any case, while the guard set by
  // the reopen is still up; no second session request goes out.
  advance(30);
  ASSERT_TRUE(UIApplicationDriver::enterForeground());
  EXPECT_EQ(bus->count(kGlobeRequest, RequestType::ReopenSession), 1);
  EXPECT_EQ(server.requests("/Accounts/Session.aspx").size(), 1u);
  // The guard lasts 60 s from the re-open.
  advance(30);
  EXPECT_FALSE(app->isInSendOpenClient());
}

// The background lasts 120 s, which is past the 60 s rule, but the network is down at the return,
// so no reopen is requested.
TEST_F(AppTest, OfflineReturnReopensNothing) {
  storeClientKey();
  launch();
  ASSERT_TRUE(waitFor([&] { return startedUp(); }));
  auto bus = BusRecorder::observing({kGlobeRequest});
  ASSERT_TRUE(UIApplicationDriver::enterBackground());
  advance(120);
  forceOffline();
  ASSERT_TRUE(UIApplicationDriver::enterForeground());
  EXPECT_EQ(bus->count(kGlobeRequest, RequestType::ReopenSession), 0);
}

// The first search bar in the view's tree.
std::shared_ptr<UISearchBar> searchBarIn(const std::shared_ptr<UIView>& view) {
  if (auto bar = std::dynamic_pointer_cast<UISearchBar>(view)) return bar;
  for (const auto& sub : view->subviews())
    if (auto bar = searchBarIn(sub)) return bar;
  return nullptr;
}

TEST_F(AppTest, GoingToTheBackgroundEndsTheEditingAndTakesTheKeyboardAway) {
  storeClientKey();
  launch();
  ASSERT_TRUE(waitFor([&] { return startedUp(); }));
  advance(3.5);  // the splash is gone
  // The reader starts a search from the home screen's bar and types a word.
  ASSERT_TRUE(ScreenDriver::tapIdentifier("searchChannel"));
  advance(1);
  auto bar = searchBarIn(app->window());
  ASSERT_TRUE(bar) << app->window()->dump();
  ASSERT_TRUE(ScreenDriver::tap(bar->searchField()));
  ASSERT_TRUE(ScreenDriver::typeText("奶粉"));
  ASSERT_TRUE(bar->searchField()->isFirstResponder());
  advance(0.5);
  ASSERT_TRUE(UIKeyboard::isVisible());

  // Going to the background resigns the search field and ends the bar's editing. The keyboard is
  // gone half a second later, and the typed text survives the return.
  ASSERT_TRUE(UIApplicationDriver::enterBackground());
  EXPECT_FALSE(bar->searchField()->isFirstResponder());
  EXPECT_FALSE(bar->isEditing());
  advance(0.5);
  EXPECT_FALSE(UIKeyboard::isVisible());
  // Back again, the word is still there, waiting for a tap.
  ASSERT_TRUE(UIApplicationDriver::enterForeground());
  advance(0.5);
  EXPECT_EQ(bar->text(), "奶粉");
  EXPECT_FALSE(UIKeyboard::isVisible());
}

// The delegate's text view being edited is let go of, by its key, when a text view's keyboard
// comes up and when a text view goes.
TEST_F(AppTest, ATextViewsKeyboardAndItsEndLetTheDelegateForgetTheTextViewBeingEdited) {
  storeClientKey();
  launch();
  ASSERT_TRUE(waitFor([&] { return startedUp(); }));
  advance(3.5);  // the splash is gone
  // A plain view stands in for the text being edited. A text view's keyboard coming up clears it,
  // and after it is set again, releasing a text view clears it too. The weak pointer confirms that
  // the text view was destroyed.
  auto edited = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
  app->setCurTextView(edited);
  auto text = UIZMTextView::initWithFrame(CGRectMake(10, 100, 300, 120));
  app->window()->addSubview(text);
  ASSERT_TRUE(ScreenDriver::tap(text));
  advance(0.5);
  ASSERT_TRUE(UIKeyboard::isVisible());
  EXPECT_EQ(app->curTextView(), nullptr);

  app->setCurTextView(edited);
  text->resignFirstResponder();
  text->removeFromSuperview();
  std::weak_ptr<UIZMTextView> gone = text;
  text.reset();
  advance(0.5);
  ASSERT_TRUE(gone.expired());
  EXPECT_EQ(app->curTextView(), nullptr);
}

// Termination sends the same 902 close action that entering the background sends.
TEST_F(AppTest, TerminationSendsTheCloseEvent) {
  storeClientKey();
  forceOffline();
  launch();
  auto bus = BusRecorder::observing({kLogAction});
  ASSERT_TRUE(UIApplicationDriver::terminate());
  EXPECT_EQ(bus->count(kLogAction, 902), 1);
}

// ---- pushes ------------------------------------------------------------------------------------

TEST_F(AppTest, PushOpensItsChannelOnlyWhenTheUserOpenedIt) {
  storeClientKey();
  launch();
  ASSERT_TRUE(waitFor([&] { return startedUp(); }));
  advance(2);

  // In the foreground nothing moves under the reader.
  ASSERT_TRUE(UIApplicationDriver::receiveRemoteNotification(Value::dictionaryOf(
      {{"aps", Value::dictionaryOf({{"alert", Value("新消息")}})}, {"t", Value("12")}})));
  EXPECT_TRUE(channelScreens(*app).empty());

  ASSERT_TRUE(UIApplicationDriver::resignActive());
  ASSERT_TRUE(
      UIApplicationDriver::receiveRemoteNotification(Value::dictionaryOf({{"t", Value("12")}})));
  auto screens = channelScreens(*app);
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(screens[0]->currentChannel()->channelType(), 12);
  EXPECT_EQ(app->channelViewController(), screens[0]);
  EXPECT_EQ(app->channelData(), nullptr);
}

TEST_F(AppTest, PushWithoutAKnownPositiveChannelOpensNothing) {
  storeClientKey();
  forceOffline();
  launch();
  ASSERT_TRUE(UIApplicationDriver::resignActive());
  // A missing "t", zero, a negative number, "0", text, and two positive numbers the app has no
  // channel for each open nothing. Afterwards, 12 as a number opens a screen.
  for (const Value& t :
       {Value(), Value(0), Value(-3), Value("0"), Value("abc"), Value(99999), Value(777)}) {
    Value payload = t.isNil() ? Value::dictionaryOf({}) : Value::dictionaryOf({{"t", t}});
    UIApplicationDriver::receiveRemoteNotification(payload);
    EXPECT_TRUE(channelScreens(*app).empty()) << t.description();
  }
  UIApplicationDriver::receiveRemoteNotification(Value::dictionaryOf({{"t", Value(12)}}));
  EXPECT_EQ(channelScreens(*app).size(), 1u);
}

TEST_F(AppTest, PushThatLaunchedTheAppOpensItsChannelAfterStartUp) {
  storeClientKey();
  launch(UIApplicationDriver::launchOptionsForRemoteNotification(
      Value::dictionaryOf({{"t", Value(12)}})));
  // Once logged in, with the slide started, the launching push has opened nothing yet. One second
  // later channel 12 is open and the cached launch options are empty.
  ASSERT_TRUE(waitFor([&] { return loggedIn() && bool(animationNamed("rawReadAnimation")); }));
  EXPECT_TRUE(channelScreens(*app).empty());
  advance(1.0);
  auto screens = channelScreens(*app);
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(screens[0]->currentChannel()->channelType(), 12);
  EXPECT_TRUE(app->launchOptionsCache().isNil());
}

// Without any login, the launching push still opens channel 12 after one second.
TEST_F(AppTest, PushThatLaunchedAnOfflineAppStillOpensItsChannel) {
  storeClientKey();
  forceOffline();
  launch(UIApplicationDriver::launchOptionsForRemoteNotification(
      Value::dictionaryOf({{"t", Value("12")}})));
  advance(1.0);
  auto screens = channelScreens(*app);
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(screens[0]->currentChannel()->channelType(), 12);
}

TEST_F(AppTest, PushOverAnOpenChannelGoesBackFirstThenOpensAfterHalfASecond) {
  storeClientKey();
  launch();
  ASSERT_TRUE(waitFor([&] { return startedUp(); }));
  advance(2);
  auto first = ChannelViewController::initWithChannelType(2, ListKind::FansStatusWall);
  app->navigationController()->pushViewController(first, false);
  app->setChannelViewController(first);
  auto bus = BusRecorder::observing({kGlobeRequest});

  ASSERT_TRUE(UIApplicationDriver::resignActive());
  ASSERT_TRUE(
      UIApplicationDriver::receiveRemoteNotification(Value::dictionaryOf({{"t", Value(12)}})));
  // A push over an open channel screen sends one Cancel request and clears the current screen at
  // once. The new screen appears at exactly 0.5 s: there is none at 0.49 s and one at 0.50 s.
  EXPECT_EQ(bus->count(kGlobeRequest, RequestType::Cancel), 1);
  EXPECT_EQ(app->channelViewController(), nullptr);
  advance(0.49);
  EXPECT_TRUE(channelScreens(*app).empty());
  advance(0.01);
  auto screens = channelScreens(*app);
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(screens[0]->currentChannel()->channelType(), 12);
}

TEST_F(AppTest, ChannelLinkOpensByTypeAndTemplate) {
  storeClientKey();
  forceOffline();
  launch();
  advance(1);
  // The link "13,13" gives channel type 13 and template 13, which maps to the hot-topic list. The
  // message URL is emptied once it has been opened.
  app->setMessageURL("13,13");
  app->openChannel();
  auto screens = channelScreens(*app);
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(screens[0]->currentChannel()->channelType(), 13);
  EXPECT_EQ(screens[0]->currentChannel()->actionType(), ListKind::HotTopicList);
  EXPECT_TRUE(app->messageURL().empty());
}

TEST_F(AppTest, DeviceTokenIsStoredAsHexAndAChangedOneIsSentAgain) {
  auto defaults = NSUserDefaults::standardUserDefaults();
  defaults->setObject(Value("0000"), "token_key");
  storeClientKey();
  forceOffline();
  launch();
  // Nine token bytes become 18 lowercase hex characters, two per byte, stored in token_key_temp.
  // token_key, which held a different value, is emptied.
  ASSERT_TRUE(UIApplicationDriver::answerRemoteNotificationRegistration(
      std::string("\x0a\x1b\x2c\x3d\x4e\x5f\x60\x71\x82", 9)));
  EXPECT_EQ(defaults->stringForKey("token_key_temp"), "0a1b2c3d4e5f607182");
  EXPECT_EQ(defaults->stringForKey("token_key"), "");

  // The same token again leaves the accepted one alone.
  defaults->setObject(Value("0a1b2c3d4e5f607182"), "token_key");
  // When token_key already equals the token, a repeat registration leaves it as it is.
  app->applicationDidRegisterForRemoteNotificationsWithDeviceToken(
      *UIApplication::sharedApplication(),
      Value::data(std::string("\x0a\x1b\x2c\x3d\x4e\x5f\x60\x71\x82", 9)));
  EXPECT_EQ(defaults->stringForKey("token_key"), "0a1b2c3d4e5f607182");
}

// ---- URLs from other apps ----------------------------------------------------------------------

// The app delegate as the Lumi exchange's delegate, noting the responses that reach it.
class LumiListeningApp : public AppDelegate {
 public:
  std::vector<std::shared_ptr<BaseResp>> responses;

  // Records each response, then passes it to the base delegate so the app still handles it as
  // usual.
  void onResp(const std::shared_ptr<BaseResp>& response) override {
    responses.push_back(response);
    AppDelegate::onResp(response);
  }
};

TEST_F(AppTest, OpenedURLsReachThePlatformClientOrTheMessagingEngineByScheme) {
  storeClientKey();
  forceOffline();
  auto listening = std::make_shared<LumiListeningApp>();
  launchDelegate(listening);
  // Start-up installed the dispatcher's platform client; a stand-in takes its place.
  EXPECT_EQ(ClientPlatformAccount::current(), std::static_pointer_cast<ClientPlatformAccount>(
                                                  NSWeiBoNet::getNetEngine()->weiboEngine()));
  auto account = std::make_shared<SignOnAccount>();
  ClientPlatformAccount::setCurrent(account);
  UIApplicationDriver::resignActive();
  UIApplicationDriver::becomeActive();
  EXPECT_EQ(account->becameActive, 1);

  // The sign-on scheme goes to the account and never reaches the messaging delegate.
  EXPECT_TRUE(UIApplicationDriver::openURL(
      NSURL::URLWithString("zeptsso.2718093456://response?access_token=t"), "com.ziza.app"));
  ASSERT_EQ(account->handled.size(), 1u);
  EXPECT_TRUE(listening->responses.empty());

  // Lumi answers a share: its message waits on the pasteboard when it opens the app.
  auto lumi = LumiPeer::install();
  // A Lumi response reaches onResp as a SendMessageToLMResp and leaves the account's list
  // untouched. An unknown scheme is refused and reaches neither of them.
  EXPECT_TRUE(lumi->sendResponse("lm2718093456", 0));
  ASSERT_EQ(listening->responses.size(), 1u);
  EXPECT_NE(std::dynamic_pointer_cast<SendMessageToLMResp>(listening->responses[0]), nullptr);
  EXPECT_EQ(account->handled.size(), 1u);
  lumi->uninstall();

  EXPECT_FALSE(UIApplicationDriver::openURL(NSURL::URLWithString("other://x")));
  EXPECT_EQ(listening->responses.size(), 1u);

  // A request that is not a message to show is ignored.
  app->onReq(std::make_shared<GetMessageFromLMReq>());
  EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
  ClientPlatformAccount::setCurrent(nullptr);
}

// ---- network changes ---------------------------------------------------------------------------

TEST_F(AppTest, LosingTheNetworkPromptsAndHelpsAnEmptyFavouritesScreen) {
  storeClientKey();
  launch();
  // The home screen's page requests are over before the network goes.
  ASSERT_TRUE(waitFor([&] { return startedUp(); }));
  advance(1);
  ASSERT_NE(app->hostReach(), nullptr);
  auto favourites = ChannelViewController::initWithChannelType(5, ListKind::MyFavorite);
  app->navigationController()->pushViewController(favourites, false);
  app->setChannelViewController(favourites);
  ShownFeedback::dismissPrompt();

  // Going offline and firing a reachability change gives NotReachable and the no-network prompt.
  // The favourites screen then gets its tag-299 help image at (21, 50, 278, 358), exactly once.
  // Coming back online clears the prompt.
  forceOffline();
  SCNetworkReachabilityFireTestChange();
  ASSERT_TRUE(waitFor([&] { return NSGlobe::getEngine()->curNetStatus() == NotReachable; }));
  EXPECT_EQ(ShownFeedback::shownPrompt(), "网络不可用，请检查网络设置");
  ShownFeedback::dismissPrompt();
  auto help = std::dynamic_pointer_cast<UIImageView>(favourites->dataTableView()->viewWithTag(299));
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->imageName(), "favoriteHelp.png");
  EXPECT_TRUE(sameRect(help->frame(), CGRectMake(21, 50, 278, 358)));
  // In place of the guide the list showed itself, not over it.
  int guides = 0;
  for (const auto& view : favourites->dataTableView()->subviews()) guides += view->tag() == 299;
  EXPECT_EQ(guides, 1);

  forceOnline();
  SCNetworkReachabilityFireTestChange();
  ASSERT_TRUE(waitFor([&] { return NSGlobe::getEngine()->curNetStatus() == ReachableViaWiFi; }));
  EXPECT_EQ(ShownFeedback::shownPrompt(), "");
}

// ---- services the application installs into lower layers -------------------------------------

TEST_F(AppTest, FriendGroupsParsedTogetherAreCachedWhereEachGroupsOwnRequestCachesIt) {
  storeClientKey();
  launch();
  ASSERT_TRUE(waitFor([&] { return startedUp(); }));
  // Groups 7 and 8 are parsed together. Each group's suggestions request, with arguments group,
  // "1" and "20", must map to a local file that exists, group 8 included, even though its user
  // list is empty.
  auto list =
      ZizaJsonStatusParser::parseToFiles(R"([{"id":7,"user":[{"id":1}]},{"id":8,"user":[]}])");
  ASSERT_TRUE(list);
  for (const char* group : {"7", "8"}) {
    auto path = ClientRequest::engine()->getRequestLocalPath(
        RequestType::Suggestions, Value::arrayOf({Value(group), Value("1"), Value("20")}));
    ASSERT_TRUE(path);
    EXPECT_TRUE(std::filesystem::exists(*path)) << *path;
  }
}

// ---- the crash catcher -------------------------------------------------------------------------

TEST_F(AppTest, CrashCatcherStaysOutWhenTheLoginDisablesIt) {
  storeClientKey();
  launch();
  ASSERT_TRUE(waitFor([&] { return startedUp(); }));
  // The login answer leaves error logging off. SIGTRAP keeps its default handler, and no crash has
  // been counted.
  EXPECT_FALSE(NSConfig::engine()->config()->errorLogEnable);
  struct sigaction current {};
  sigaction(SIGTRAP, nullptr, &current);
  EXPECT_EQ(current.sa_handler, SIG_DFL);
  EXPECT_EQ(UncaughtExceptionHandler::crashCount(), 0);
}
