// Client registration, login, session re-open, push token, binding and the update check,
// against the local content server.
#include <gtest/gtest.h>

#include <ctime>

#include "CFNetwork/CFNetworkConfiguration.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSUserDefaults.h"
#include "UIKit/UIAlertView.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIDevice.h"
#include "core/NSConfig.h"
#include "core/NSGlobe.h"
#include "core/NSMsgSend.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "model/ChannelItem.h"
#include "model/NSLoginDB.h"
#include "model/NSLoginData.h"
#include "net/api/ApiTestSupport.h"
#include "net/api/ClientPlatformAccount.h"
#include "net/api/ClientRequest.h"
#include "net/api/ServerResult.h"
#include "net/http/HXHTTPRequest.h"
#include "net/http/HXNetworkQueue.h"
#include "support/BusRecorder.h"

namespace {

using apitest::Receiver;
using zept::server::EndpointScript;
using zept::server::Pairs;

// Shorthand for the shared standard defaults; the tests and the client read and write the same
// store through it, so a value set here is what the client sees.
std::shared_ptr<NSUserDefaults> defaults() {
  return NSUserDefaults::standardUserDefaults();
}

// Gives "(none)" both when the key is absent and when it holds a non-string, so tests can tell a
// missing entry from one that holds an empty string.
std::string stored(std::string_view key) {
  auto v = defaults()->objectForKey(key);
  return v.isString() ? std::string(v.string()) : "(none)";
}

// Keeps the names in the order received, duplicates included, so comparing with an exact vector
// checks both the order and the count of the parameters.
std::vector<std::string> keysOf(const Pairs& pairs) {
  std::vector<std::string> out;
  for (auto& [k, v] : pairs) out.push_back(k);
  return out;
}

// The first pair with a matching name wins; "(none)" marks a parameter that was not sent at all.
std::string valueOf(const Pairs& pairs, std::string_view key) {
  for (auto& [k, v] : pairs) {
    if (k == key) return v;
  }
  return "(none)";
}

// Stub platform account that never reports a login, an expired authorization or a time-out, and
// counts each logIn and logOut call; the sso and ssoFirst switches let binding tests choose which
// path the client takes after a bind.
class RegistrationAccount : public ClientPlatformAccount {
 public:
  int logOuts = 0, logIns = 0;
  bool sso = false, ssoFirst = false;
  bool isLoggedIn() override { return false; }
  bool isAuthorizeExpired() override { return false; }
  bool isAccountTimeOut() override { return false; }
  void logIn() override { ++logIns; }
  void logOut() override { ++logOuts; }
  bool isBindBySso() override { return sso; }
  bool isSSOBindOkFirst() override { return ssoFirst; }
};

// Counts the notifications of one name.
class Observed {
 public:
  // Registers a fresh receiver for the one name, and count reports how many notifications that
  // receiver has taken.
  explicit Observed(std::string_view name) : receiver(Receiver::make()) {
    addObserverWithSelector(receiver, receiver->action(), name);
  }
  // Stops observing when the object leaves scope, so an Observed built inside a loop iteration
  // counts only that iteration's notifications.
  ~Observed() { removeObserver(receiver); }
  size_t count() const { return receiver->replies.size(); }
  std::shared_ptr<Receiver> receiver;
};

class RegistrationTest : public apitest::ServerClientTest {
 protected:
  // Runs the base setup first, then installs the stub account as the current one before the client
  // is created, so the client works with it from the start. The terminate hook records exit
  // statuses instead of ending the process, which lets the thirty-failure test check the close.
  void SetUp() override {
    ServerClientTest::SetUp();
    account = std::make_shared<RegistrationAccount>();
    ClientPlatformAccount::setCurrent(account);
    client = ClientRequest::create();
    UIApplication::setTerminateHook([this](int status) { exits.push_back(status); });
  }

  // Synchronizes right after writing, so that the client's next read of the defaults sees the new
  // key.
  void storeKey(const std::string& k) {
    defaults()->setObject(Value(k), "registerClientKey");
    defaults()->synchronize();
  }
  // Counts every request the server recorded for the path, whatever its outcome.
  size_t count(std::string_view path) const { return server.requests(path).size(); }
  // Lets virtual time pass in small steps while real replies come in, until the predicate holds.
  bool stepUntil(const std::function<bool()>& done, double step = 0.25) {
    // The predicate is checked before and after each step, so a condition that already holds costs
    // no virtual time, and one made true by the step is seen in the same poll.
    return waitFor([&] {
      if (done()) return true;
      advance(step);
      return done();
    });
  }

  std::shared_ptr<RegistrationAccount> account;
  std::shared_ptr<ClientRequest> client;
  std::vector<int> exits;
};

// The profile is set before registering, so the form carries the system version 7.0 and a scale-2
// screen 568 points high.
TEST_F(RegistrationTest, RegistrationPostsTheDeviceFormAndASuccessStoresTheKeyAndLogsIn) {
  UIDeviceProfile profile;
  profile.systemVersion = "7.0";
  profile.screenHeight = 568;
  profile.screenScale = 2;
  UIDevice::setProfile(profile);
  Observed registered(kRegisterClientCallBack), loggedIn(kLoginClientCallBack);

  client->registerClient();
  // Waits for the login announcement rather than the registration one, because a successful
  // registration goes on to log in, and the login request is checked below.
  ASSERT_TRUE(waitFor([&] { return loggedIn.count() == 1; }));

  auto reg = server.requests("/Accounts/Register.aspx");
  ASSERT_EQ(reg.size(), 1u);
  EXPECT_EQ(reg[0].method, "POST");
  EXPECT_EQ(reg[0].header("User-Agent"), "ZeptMobileAgent_iphone");
  // Only "std" travels in the URL; the device details all go in the POST form, in this exact
  // order.
  EXPECT_EQ(keysOf(reg[0].queryParams), (std::vector<std::string>{"std"}));
  EXPECT_EQ(keysOf(reg[0].formParams),
            (std::vector<std::string>{"imsi", "mfg", "ver", "imei", "model", "macaddress", "vid",
                                      "osver", "brand", "telco", "screensize", "timestamp"}));
  const Pairs& form = reg[0].formParams;
  EXPECT_EQ(valueOf(form, "imsi"), "9");
  EXPECT_EQ(valueOf(form, "mfg"), "QX001");
  EXPECT_EQ(valueOf(form, "ver"), "2.0.1");
  EXPECT_EQ(valueOf(form, "imei"), "000000");
  EXPECT_EQ(valueOf(form, "brand"), "Apple");
  EXPECT_EQ(valueOf(form, "osver"), "7.0");
  // Scale first, then width*height: scale 2 and the profile's 568-point height give "2 320*568".
  EXPECT_EQ(valueOf(form, "screensize"), "2 320*568");
  EXPECT_EQ(valueOf(form, "model"), NSGlobe::getDeviceName());
  EXPECT_EQ(valueOf(form, "macaddress"), NSGlobe::getMacAddress());
  EXPECT_EQ(valueOf(form, "vid"), profile.identifierForVendor);
  EXPECT_EQ(valueOf(form, "timestamp"), ClientRequest::getTimestamp());

  // The issued key is stored and used for the login that follows.
  auto clients = server.clients();
  ASSERT_EQ(clients.size(), 2u);  // the fixture's own client, then this one
  std::string issued = stored("registerClientKey");
  // The fixture already registered a client with the key in `key`, so a new registration must be
  // issued a different one.
  EXPECT_NE(issued, key);
  EXPECT_TRUE(server.client(issued).has_value());
  // Next to the client key, the device id is stored under register_key; needRegister compares
  // against it later.
  EXPECT_EQ(stored("register_key"), NSGlobe::getMacAddressOrIdentifier());
  EXPECT_EQ(registered.count(), 1u);
  // A successful registration logs the platform account out once, while logIn is never called.
  EXPECT_EQ(account->logOuts, 1);
  auto login = server.requests("/Accounts/Login.aspx");
  ASSERT_EQ(login.size(), 1u);
  // The login is sent with the newly issued key, not with the fixture's key.
  EXPECT_EQ(login[0].paramOr("keys"), issued);
  EXPECT_EQ(client->getRegisterClientKey(), issued);
}

// Only the first registration gets the refusal; the retry gets the server's normal answer.
TEST_F(RegistrationTest, AFailedRegistrationRetriesAfterOneSecond) {
  server.script(
      "/Accounts/Register.aspx",
      EndpointScript::replyWith(R"({"ResultBoolean":false,"ResultCode":1,"ResultMsg":"x"})")
          .forRequests(1));
  Observed registered(kRegisterClientCallBack);
  client->registerClient();
  ASSERT_TRUE(server.waitForRequests("/Accounts/Register.aspx", 1));
  // The failure is read, then nothing happens until a second has passed.
  ASSERT_TRUE(waitFor([&] { return client->queue()->operations().empty(); }));
  // 0.9 s of virtual time is still inside the retry delay, so the count stays at one.
  advance(0.9);
  EXPECT_EQ(count("/Accounts/Register.aspx"), 1u);
  // The failure may have been read a little into that second on a loaded machine: the clock
  // moves on in small steps until the second attempt has answered.
  ASSERT_TRUE(stepUntil([&] { return registered.count() == 1; }, 0.1));
  EXPECT_EQ(count("/Accounts/Register.aspx"), 2u);
  // requestTimes counts the registration attempts: the refused one and the retry.
  EXPECT_EQ(client->requestTimes(), 2);
}

// The reply says success but carries no key; the client treats it as a failure and retries, so
// waiting for a second request proves a retry happened.
TEST_F(RegistrationTest, ASuccessWithoutAKeyCountsAsAFailure) {
  server.script(
      "/Accounts/Register.aspx",
      EndpointScript::replyWith(R"({"ResultBoolean":true,"ResultCode":0,"ResultMsg":""})"));
  Observed registered(kRegisterClientCallBack);
  client->registerClient();
  ASSERT_TRUE(stepUntil([&] { return count("/Accounts/Register.aspx") == 2; }));
  // Nothing was stored, no registration was announced and no login was tried.
  EXPECT_EQ(stored("registerClientKey"), "(none)");
  EXPECT_EQ(registered.count(), 0u);
  EXPECT_EQ(count("/Accounts/Login.aspx"), 0u);
}

// Every registration gets a 500, so each of the thirty attempts fails.
TEST_F(RegistrationTest, ThirtyFailedAttemptsPromptAndCloseTheAppThreeSecondsLater) {
  server.script("/Accounts/Register.aspx", EndpointScript::failWith(500, "down"));
  client->registerClient();
  for (size_t n = 1; n <= 30; ++n)
    ASSERT_TRUE(stepUntil([&] { return count("/Accounts/Register.aspx") >= n; })) << n;
  const std::string prompt = "服务异常,请重新运行!";
  auto prompted = [&] { return ShownFeedback::shownPrompt() == prompt; };
  // The prompt appears only after the thirtieth failure has been handled.
  ASSERT_TRUE(stepUntil(prompted));
  // The prompt came within the last step; the close follows three seconds after it.
  EXPECT_TRUE(exits.empty());
  // The prompt came at most one 0.25 s step earlier, so the close is due 2.75 to 3 s from here:
  // nothing at 2 s, exactly one exit with status 0 by 3.5 s.
  advance(2.0);
  EXPECT_TRUE(exits.empty());
  advance(1.5);
  EXPECT_EQ(exits, (std::vector<int>{0}));
  // Later attempts do nothing: no 31st request, no second prompt.
  EXPECT_EQ(ShownFeedback::shownPrompt(), "");
  // A further registration call is watched over 5 s of small steps; it shows no new prompt.
  client->registerClient();
  for (int step = 0; step < 50; ++step) {
    advance(0.1);
    EXPECT_EQ(ShownFeedback::shownPrompt(), "") << step;
  }
  // Pumps pending main-loop work so that any late request would be counted before checking there
  // is still no thirty-first.
  MainLoop::pump();
  EXPECT_EQ(count("/Accounts/Register.aspx"), 30u);
  EXPECT_EQ(exits.size(), 1u);
}

// A delegate that also offers the closer interface; startClose counts the calls the client makes.
class Closer : public UIApplicationDelegate, public ClientRequest::ApplicationCloser {
 public:
  int closes = 0;
  void startClose() override { ++closes; }
};

// With such a delegate, the close after thirty failures calls startClose and the terminate hook
// stays untouched. Whole-second steps make the thirty attempts pass quicker.
TEST_F(RegistrationTest, TheCloseGoesThroughTheApplicationDelegateWhenItOffersOne) {
  auto closer = std::make_shared<Closer>();
  UIApplication::sharedApplication()->setDelegate(closer);
  server.script("/Accounts/Register.aspx", EndpointScript::failWith(500, "down"));
  client->registerClient();
  ASSERT_TRUE(stepUntil([&] { return closer->closes == 1; }, 1.0));
  EXPECT_TRUE(exits.empty());
  EXPECT_EQ(count("/Accounts/Register.aspx"), 30u);
}

TEST_F(RegistrationTest, ARegistrationInFlightIsNotSentTwice) {
  // Delays the reply by 300 ms, keeping the first registration in flight while the checks below
  // run.
  server.script("/Accounts/Register.aspx", EndpointScript::delayed(std::chrono::milliseconds(300)));
  client->registerClient();
  // Operations that need a key meanwhile use the fallback key and start no second registration.
  EXPECT_EQ(client->getRegisterClientKey(), std::string(ClientRequest::kFallbackClientKey));
  // A second explicit call is ignored while the first is in flight, so only one request and one
  // attempt are counted.
  client->registerClient();
  ASSERT_TRUE(waitFor([&] { return stored("registerClientKey") != "(none)"; }));
  EXPECT_EQ(count("/Accounts/Register.aspx"), 1u);
  EXPECT_EQ(client->requestTimes(), 1);
}

// Each case sets the stored device id, the stored client key and the system version, then checks
// needRegister's answer, what register_key holds afterwards and whether the account-error flag was
// raised.
TEST_F(RegistrationTest, NeedRegisterFollowsTheStoredDeviceIdAndKey) {
  const std::string device = NSGlobe::getMacAddressOrIdentifier();
  struct Case {
    const char* name;
    Value registerKey;  // nil: none stored
    Value clientKey;
    float system;
    bool expected;
    std::string registerKeyAfter;
    bool accountError;
  };
  // A second device id, long enough to count as long on system 7, in contrast to the short "abc".
  const std::string other = "0A1B2C3D4E5F60";
  std::vector<Case> cases = {
      {"first start records the id", Value(), Value("k"), 6.1f, false, device, false},
      {"empty id counts as none", Value(""), Value(), 6.1f, false, device, false},
      {"same id and a key", Value(device), Value("k"), 6.1f, false, device, false},
      {"same id without key", Value(device), Value(), 6.1f, true, device, false},
      {"same id, empty key", Value(device), Value(""), 6.1f, true, device, false},
      {"other id before system 7", Value(other), Value("k"), 6.1f, true, other, false},
      {"long other id on system 7", Value(other), Value("k"), 7.0f, false, other, false},
      {"short other id on system 7", Value("abc"), Value("k"), 7.0f, true, "abc", false},
      {"account error id on system 7", Value("020000000000"), Value("k"), 7.0f, true,
       "020000000000", true},
  };
  // Both keys are cleared and the error flag reset before each case, so no case sees what an
  // earlier one left behind.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    defaults()->removeObjectForKey("register_key");
    defaults()->removeObjectForKey("registerClientKey");
    // A nil Value in the table means the key stays absent; an empty string is stored as is.
    if (!c.registerKey.isNil()) defaults()->setObject(c.registerKey, "register_key");
    if (!c.clientKey.isNil()) defaults()->setObject(c.clientKey, "registerClientKey");
    NSConfig::engine()->setSystemVersion(c.system);
    NSConfig::engine()->setIsAppAcountError(false);
    // For example, a stored id equal to this device with no client key needs a registration, and
    // the id stays as it was; a first start with no id records the device id and needs none.
    EXPECT_EQ(client->needRegister(), c.expected);
    EXPECT_EQ(stored("register_key"), c.registerKeyAfter);
    EXPECT_EQ(NSConfig::engine()->isAppAcountError(), c.accountError);
  }
  // needRegister only decides: none of the cases sent a registration.
  EXPECT_EQ(count("/Accounts/Register.aspx"), 0u);
}

TEST_F(RegistrationTest, TimestampCountsSecondsSinceLocalMidnight) {
  // 2013-01-01 00:00:00 in the tests' time zone (UTC+8).
  const double midnight = 1356969600.0;
  struct Case {
    double offset;
    const char* expected;
  };
  // Values under 10000 get four zeros put in front instead of being padded to a fixed width: 123
  // gives "0000123", 0 gives "00000" and 9999 gives "00009999", while 10000 and above are printed
  // plainly.
  for (Case c : {Case{123, "0000123"}, Case{0, "00000"}, Case{9999, "00009999"},
                 Case{10000, "10000"}, Case{36000, "36000"}, Case{86399, "86399"}}) {
    // Sets the virtual clock to that instant before the timestamp is read.
    MainLoop::install(midnight + c.offset);
    EXPECT_EQ(ClientRequest::getTimestamp(), c.expected) << c.offset;
  }
}

TEST_F(RegistrationTest, WithoutAStoredKeyTheFallbackKeyIsUsedAndARegistrationStarts) {
  // No key is stored at the start of this test, so the client reports a null key.
  EXPECT_TRUE(client->isNullRegisterClientKey());
  // Asking for the key returns the fallback key and also starts a registration, which the next
  // line waits for.
  EXPECT_EQ(client->getRegisterClientKey(), "K37QWP2M9XD4HB8N5");
  ASSERT_TRUE(server.waitForRequests("/Accounts/Register.aspx", 1));
  // The registration runs its course: with the key it was given, it logs in.
  ASSERT_TRUE(stepUntil([&] { return count("/Accounts/Login.aspx") >= 1; }));
  // An empty stored key counts as no key, like an absent one.
  storeKey("");
  EXPECT_TRUE(client->isNullRegisterClientKey());
  // Without a key there is no login or session to open.
  const size_t logins = count("/Accounts/Login.aspx");
  const size_t sessions = count("/Accounts/Session.aspx");
  client->loginClient();
  client->openClient();
  // Pumps the main loop so that any queued login or session request would have been sent before
  // counting.
  MainLoop::pump();
  EXPECT_EQ(count("/Accounts/Login.aspx"), logins);
  EXPECT_EQ(count("/Accounts/Session.aspx"), sessions);
}

// Login tests start from the fixture's key, which the server knows, and record each announcement
// of new channels.
class LoginTest : public RegistrationTest {
 protected:
  // The key is stored before any test body runs, so a login here does not need to register first.
  void SetUp() override {
    RegistrationTest::SetUp();
    storeKey(key);
    channelLists = BusRecorder::observing({kNewChannelsAdded});
  }
  // The login record held now, with the channel-list stamp "others".
  void holdStamp(const std::string& stamp) {
    // Replaces the held login data with a fresh record whose dictionary holds only the stamp, so
    // no switch from an earlier step carries over.
    auto held = std::make_shared<NSLoginData>();
    held->mDic = makeDictionary({{"others", Value(stamp)}});
    NSConfig::engine()->setConfig(held);
  }
  std::string heldStamp() const {
    auto c = NSConfig::engine()->config();
    // Uses the stored value's description, and "(none)" when there is no login data or no
    // dictionary.
    return c && c->mDic ? c->mDic->objectForKey("others").description() : "(none)";
  }

  // The channel lists that reached the catalogue.
  std::shared_ptr<BusRecorder> channelLists;
};

TEST_F(LoginTest, LoginSendsTheClientsDetailsAndStoresTheLoginData) {
  // The server's stamp matches the held one, so the login needs no channel list.
  server.setChannelListStamp("stamp-1");
  // The server sends this switch on login; the checks below expect it both in the held config and
  // in the data NSLoginDB saved.
  server.setLoginSwitch("UseBehaviorSubmit", true);
  holdStamp("stamp-1");
  Observed loggedIn(kLoginClientCallBack);
  client->loginClient();
  ASSERT_TRUE(waitFor([&] { return loggedIn.count() == 1; }));

  auto login = server.requests("/Accounts/Login.aspx");
  ASSERT_EQ(login.size(), 1u);
  // Unlike the registration, the login is a GET with all parameters in the query, in this order.
  EXPECT_EQ(login[0].method, "GET");
  EXPECT_EQ(keysOf(login[0].queryParams),
            (std::vector<std::string>{"keys", "std", "conn", "ver", "model", "osver", "telco",
                                      "vid", "screensize"}));
  EXPECT_EQ(valueOf(login[0].queryParams, "keys"), key);
  EXPECT_EQ(valueOf(login[0].queryParams, "std"), "2.0");
  // Without a profile set, the default device here gives scale 2 and 320*480.
  EXPECT_EQ(valueOf(login[0].queryParams, "screensize"), "2 320*480");
  // The same stamp: no channel list, the login itself is announced.
  EXPECT_EQ(count("/Channels/ChannelListV2.aspx"), 0u);
  auto config = NSConfig::engine()->config();
  ASSERT_TRUE(config);
  EXPECT_TRUE(config->useBehaviorSubmit);
  auto saved = NSLoginDB::getData();
  ASSERT_TRUE(saved);
  EXPECT_TRUE(saved->useBehaviorSubmit);
  // The next request of the client gets a minute.
  EXPECT_EQ(client->timeOutSec(), 60);
}

// The server's stamp differs from the held one, so the login reply leads to a channel-list fetch,
// and the login is announced only after the list is stored.
TEST_F(LoginTest, AChangedChannelListStampFetchesTheListBeforeTheLoginIsAnnounced) {
  server.setChannelListStamp("stamp-2");
  holdStamp("stamp-1");
  Observed loggedIn(kLoginClientCallBack), opened(kOpenClientCallBack);
  client->loginClient();
  ASSERT_TRUE(waitFor([&] { return loggedIn.count() == 1; }));
  auto lists = server.requests("/Channels/ChannelListV2.aspx");
  ASSERT_EQ(lists.size(), 1u);
  // The list request carries only the key, "std" and "is2x".
  EXPECT_EQ(keysOf(lists[0].queryParams), (std::vector<std::string>{"keys", "std", "is2x"}));
  ASSERT_EQ(channelLists->count(kNewChannelsAdded), 1);
  EXPECT_TRUE(ChannelItem::getChannelItemByChannelId(101)) << "the server's list is stored";
  // The held stamp is updated to the server's, so the next login with the same list fetches
  // nothing.
  EXPECT_EQ(heldStamp(), "stamp-2");
  EXPECT_EQ(opened.count(), 0u);  // no session is open on a cold start
  // After pumping, the login is still announced just once.
  MainLoop::pump();
  EXPECT_EQ(loggedIn.count(), 1u);
}

// Login data without a stamp means nothing to compare, so no list is fetched, but the server's
// stamp is still adopted.
TEST_F(LoginTest, WithoutAHeldStampTheListIsNotFetched) {
  server.setChannelListStamp("stamp-2");
  NSConfig::engine()->setConfig(std::make_shared<NSLoginData>());
  Observed loggedIn(kLoginClientCallBack);
  client->loginClient();
  ASSERT_TRUE(waitFor([&] { return loggedIn.count() == 1; }));
  EXPECT_EQ(count("/Channels/ChannelListV2.aspx"), 0u);
  EXPECT_EQ(heldStamp(), "stamp-2");
}

TEST_F(LoginTest, AFailedLoginStillAnnouncesItsEnd) {
  // An error status from the server.
  server.script("/Accounts/Login.aspx", EndpointScript::failWith(500, "oops").forRequests(1));
  Observed loggedIn(kLoginClientCallBack);
  client->loginClient();
  // Even the failed login is announced, so anything waiting on the announcement goes on.
  ASSERT_TRUE(waitFor([&] { return loggedIn.count() == 1; }));
  EXPECT_EQ(count("/Accounts/Login.aspx"), 1u);
  // No server at all: the end is announced once, for the login and for the session alike.
  NSConfig::engine()->setAccountServerURL(apitest::closedBaseURL());
  Observed opened(kOpenClientCallBack);
  client->loginClient();
  client->openClient();
  EXPECT_TRUE(waitFor([&] { return loggedIn.count() >= 2 && opened.count() >= 1; }));
  // Waits a further 0.2 s so that a late duplicate announcement would be counted.
  waitFor([] { return false; }, 0.2);
  EXPECT_EQ(loggedIn.count(), 2u);
  EXPECT_EQ(opened.count(), 1u);
  // The session re-open did not succeed, so no login data is marked as a session.
  EXPECT_FALSE(NSConfig::engine()->config() && NSConfig::engine()->config()->isSession);
  // The closed address never reaches the server, so its login count is unchanged from the first
  // request.
  EXPECT_EQ(count("/Accounts/Login.aspx"), 1u);
}

TEST_F(LoginTest, AFailedLoginOrSessionKeepsTheHeldSwitchesAndOnlyALoginSendsThePushToken) {
  // Each way a login or session re-open fails, with the server back afterwards: the single
  // announcement follows; after a login the next request still waits a minute, after a session
  // re-open 15 s; a login still hands the push token over 10 s later, a session re-open does
  // not.
  struct Case {
    const char* name;
    std::function<void()> breakIt;
  };
  // Each entry puts the server or the client into one failure state before the request is made.
  const std::vector<Case> cases = {
      {"no server", [] { NSConfig::engine()->setAccountServerURL(apitest::closedBaseURL()); }},
      {"the server refuses the request",
       [this] {
         for (const char* path : {"/Accounts/Login.aspx", "/Accounts/Session.aspx"})
           server.script(path, EndpointScript::replyWith("{\"ResultCode\":\"1\",\"ResultBoolean\":"
                                                         "\"NO\",\"ResultMsg\":\"服务器忙\"}")
                                   .forRequests(1));
       }},
      {"the server no longer knows the key, session", [this] { storeKey("UNKNOWNKEY0000000"); }},
      {"the server answers with an error page",
       [this] {
         for (const char* path : {"/Accounts/Login.aspx", "/Accounts/Session.aspx"})
           server.script(path, EndpointScript::failWith(500, "<html>busy</html>").forRequests(1));
       }},
  };
  // A device token waits under the temporary key; a login passes it on later, a session re-open
  // does not.
  defaults()->setObject(Value("device-token-1"), "token_key_temp");
  for (bool session : {false, true}) {
    for (const Case& c : cases) {
      // A login for an unknown key registers anew (tested on its own).
      if (!session && std::string(c.name).ends_with("session")) continue;
      SCOPED_TRACE(std::string(c.name) + (session ? ", session" : ", login"));
      holdStamp("stamp-1");
      // The held record is kept to check afterwards that the failure neither replaced it nor
      // cleared its gray-user switch.
      auto held = NSConfig::engine()->config();
      held->isGrayUser = true;
      Observed loggedIn(kLoginClientCallBack), opened(kOpenClientCallBack);
      // Picks the notification this path announces; the sum checked at the end shows that the
      // other one stayed silent.
      Observed& announced = session ? opened : loggedIn;
      c.breakIt();
      session ? client->openClient() : client->loginClient();
      ASSERT_TRUE(waitFor([&] { return announced.count() == 1; }));
      // The time-out for the client's next request depends on which path ran.
      EXPECT_EQ(client->timeOutSec(), session ? ClientRequest::kDefaultTimeOutSec : 60);
      EXPECT_EQ(NSConfig::engine()->config(), held);
      EXPECT_TRUE(held->isGrayUser);
      EXPECT_FALSE(held->isSession);

      // Points the client back at the working server with the known key, and clears any accepted
      // token, so a push registration due now could succeed and be counted.
      pointConfigurationAt(server.baseURL());
      storeKey(key);
      defaults()->removeObjectForKey("token_key");
      size_t pushes = count("/Accounts/EnablePush.aspx");
      // 9.5 s is still too early for the push token; one more second reaches past the 10 s mark.
      advance(9.5);
      EXPECT_EQ(count("/Accounts/EnablePush.aspx"), pushes);
      advance(1);
      if (!session) {
        // For a login, the token handed over ends up under token_key once the server has accepted
        // it.
        EXPECT_TRUE(waitFor([&] { return stored("token_key") == "device-token-1"; }));
      }
      waitFor([] { return false; }, 0.2);
      EXPECT_EQ(count("/Accounts/EnablePush.aspx"), pushes + (session ? 0 : 1));
      EXPECT_EQ(loggedIn.count() + opened.count(), 1u);
    }
  }
}

// A login that could not connect leaves the next request a 60 s time-out and the one after it 15
// s.
TEST_F(LoginTest, TheRequestAfterALoginThatCouldNotConnectWaitsAMinuteAndTheOneAfterIt15s) {
  NSConfig::engine()->setAccountServerURL(apitest::closedBaseURL());
  Observed loggedIn(kLoginClientCallBack);
  client->loginClient();
  ASSERT_TRUE(waitFor([&] { return loggedIn.count() == 1; }));
  pointConfigurationAt(server.baseURL());
  auto receiver = Receiver::make();
  for (int timeout : {60, 15}) {
    // The action is set again for each request, each reply going to the same receiver.
    client->setAction(receiver->action(), receiver);
    size_t before = receiver->replies.size();
    client->getStatusWithChannelId(Value("2"), Value("1"), Value("0"), Value("0"));
    ASSERT_TRUE(client->request());
    // request() is the pending HTTP request, so its time-out can be read before the reply arrives.
    EXPECT_EQ(client->request()->timeOutSeconds(), timeout);
    // Waits for this reply before making the next request, so the second one is checked on its
    // own.
    ASSERT_TRUE(waitFor([&] { return receiver->replies.size() == before + 1; }));
  }
}

// The server does not know this key, so it refuses the login; the client then registers and logs
// in again with the issued key.
TEST_F(LoginTest, ALoginRefusedForAnUnknownKeyRegistersAnewAndLogsInWithTheNewKey) {
  storeKey("UNKNOWNKEY0000000");
  Observed registered(kRegisterClientCallBack), loggedIn(kLoginClientCallBack);
  client->loginClient();
  ASSERT_TRUE(waitFor([&] { return loggedIn.count() == 1; }));
  std::string issued = defaults()->stringForKey("registerClientKey").value_or("");
  EXPECT_NE(issued, "UNKNOWNKEY0000000");
  EXPECT_TRUE(server.client(issued).has_value());
  EXPECT_EQ(registered.count(), 1u);
  EXPECT_EQ(count("/Accounts/Register.aspx"), 1u);
  auto logins = server.requests("/Accounts/Login.aspx");
  ASSERT_EQ(logins.size(), 2u);
  // The first login used the unknown key; the second uses the newly issued one.
  EXPECT_EQ(logins[1].param("keys"), issued);
  // Announced once, after the login the server granted.
  EXPECT_TRUE(client->loginGranted());
  // Waits a while longer to show that the refused first login was never announced.
  waitFor([] { return false; }, 0.2);
  EXPECT_EQ(loggedIn.count(), 1u);
}

TEST_F(LoginTest, TheLoginReplyLeadsToThePushTokenTenSecondsLater) {
  // The device token waits under the temporary key until the login is followed by a push
  // registration.
  defaults()->setObject(Value("device-token-1"), "token_key_temp");
  Observed loggedIn(kLoginClientCallBack);
  client->loginClient();
  ASSERT_TRUE(waitFor([&] { return loggedIn.count() == 1; }));
  // 9.5 s after the login nothing has gone out; 10.1 s reaches past the ten-second mark.
  advance(9.5);
  EXPECT_EQ(count("/Accounts/EnablePush.aspx"), 0u);
  advance(0.6);
  ASSERT_TRUE(waitFor([&] { return stored("token_key") == "device-token-1"; }));
  auto push = server.requests("/Accounts/EnablePush.aspx");
  ASSERT_EQ(push.size(), 1u);
  EXPECT_EQ(push[0].method, "POST");
  // The form carries the token as loggedSecret renders it, and the server records the plain token
  // against the client.
  EXPECT_EQ(valueOf(push[0].formParams, "token"), zept::server::loggedSecret("device-token-1"));
  EXPECT_EQ(server.client(key)->pushToken, "device-token-1");
  // An accepted token is not sent again.
  client->startToRegisterToken();
  advance(61);
  MainLoop::pump();
  EXPECT_EQ(count("/Accounts/EnablePush.aspx"), 1u);
}

TEST_F(LoginTest, WithoutATokenTheRegistrationIsTriedOnceMoreAMinuteLater) {
  // No token exists when registration starts, so the client tries again a minute later; the token
  // added meanwhile is what gets sent.
  client->startToRegisterToken();
  defaults()->setObject(Value("late-token"), "token_key_temp");
  advance(59);
  EXPECT_EQ(count("/Accounts/EnablePush.aspx"), 0u);
  advance(1.5);
  ASSERT_TRUE(waitFor([&] { return stored("token_key") == "late-token"; }));
  // After that one retry succeeds, two more minutes bring no further request.
  advance(120);
  EXPECT_EQ(count("/Accounts/EnablePush.aspx"), 1u);
}

TEST_F(LoginTest, ReopeningTheSessionMarksTheLoginDataAndAnnouncesIt) {
  server.setChannelListStamp("stamp-1");
  holdStamp("stamp-1");
  // Set beforehand to show that a session re-open clears it.
  NSConfig::engine()->config()->isShowAdOk = true;
  Observed opened(kOpenClientCallBack), loggedIn(kLoginClientCallBack);
  client->openClient();
  ASSERT_TRUE(waitFor([&] { return opened.count() == 1; }));
  auto session = server.requests("/Accounts/Session.aspx");
  ASSERT_EQ(session.size(), 1u);
  // The session request carries the login's parameters except "vid".
  EXPECT_EQ(keysOf(session[0].queryParams),
            (std::vector<std::string>{"keys", "std", "conn", "ver", "model", "osver", "telco",
                                      "screensize"}));
  // The server counts one session for this client, the held data is marked as a session, and no
  // login is announced.
  EXPECT_EQ(server.client(key)->sessions, 1);
  auto config = NSConfig::engine()->config();
  EXPECT_TRUE(config->isSession);
  EXPECT_FALSE(config->isShowAdOk);
  EXPECT_EQ(loggedIn.count(), 0u);
  // The stamps match, so the re-open fetches no channel list.
  EXPECT_EQ(count("/Channels/ChannelListV2.aspx"), 0u);
}

// With a changed stamp, the re-open fetches the channel list, and both the session and the login
// are announced after it.
TEST_F(LoginTest, ReopeningWithAChangedStampAnnouncesBothAfterTheChannelList) {
  server.setChannelListStamp("stamp-9");
  holdStamp("stamp-1");
  Observed opened(kOpenClientCallBack), loggedIn(kLoginClientCallBack);
  client->openClient();
  ASSERT_TRUE(waitFor([&] { return opened.count() == 1 && loggedIn.count() == 1; }));
  EXPECT_EQ(count("/Channels/ChannelListV2.aspx"), 1u);
  EXPECT_EQ(channelLists->count(kNewChannelsAdded), 1);
  // After pumping, the session re-open has still been announced only once.
  MainLoop::pump();
  EXPECT_EQ(opened.count(), 1u);
}

TEST_F(LoginTest, AFailedChannelListStillLetsStartUpGoOn) {
  server.setChannelListStamp("stamp-2");
  holdStamp("stamp-1");
  // Every channel-list request gets a 503, yet the login is still announced.
  server.script("/Channels/ChannelListV2.aspx", EndpointScript::failWith(503));
  Observed loggedIn(kLoginClientCallBack);
  client->loginClient();
  ASSERT_TRUE(waitFor([&] { return loggedIn.count() == 1; }));
  // A failed list reaches no catalogue, so no new channels are announced.
  EXPECT_EQ(channelLists->count(kNewChannelsAdded), 0);
}

TEST_F(LoginTest, BindingPostsTheAccountAndResumesTheWaitingEvent) {
  Observed bound(kBindAccountOk);
  // Plain receivers are used for these two names, so they are removed by hand at the end of the
  // test.
  auto requests = Receiver::make();
  addObserverWithSelector(requests, requests->action(), kGlobeRequest);
  auto usage = Receiver::make();
  addObserverWithSelector(usage, usage->action(), kLogAction);
  // Sets 130 as the waiting event, which the successful binding hands back in its notification.
  client->setEventType(130);
  client->bindAccountWithUId("2001", "secret-token");
  // The binding request itself is given a minute.
  EXPECT_EQ(client->timeOutSec(), 60);
  ASSERT_TRUE(waitFor([&] { return bound.count() == 1; }));

  auto bind = server.requests("/Accounts/Bind.aspx");
  ASSERT_EQ(bind.size(), 1u);
  EXPECT_EQ(bind[0].method, "POST");
  // The token travels in the form, not in the URL.
  EXPECT_EQ(bind[0].query.find("secret-token"), std::string::npos);
  EXPECT_EQ(valueOf(bind[0].formParams, "uid"), "2001");
  EXPECT_EQ(valueOf(bind[0].formParams, "token"), zept::server::loggedSecret("secret-token"));
  EXPECT_EQ(server.client(key)->boundUid, "2001");
  // After a successful binding AttendUserIdKey holds an empty string.
  EXPECT_EQ(stored("AttendUserIdKey"), "");
  auto resumed = NSMsgSend::fromNotification(bound.receiver->replies[0]);
  ASSERT_TRUE(resumed);
  EXPECT_EQ(resumed->type, 130);
  // One follow request of the "if asked" kind is posted, and one usage entry with type 11.
  ASSERT_EQ(requests->replies.size(), 1u);
  EXPECT_EQ(NSMsgSend::fromNotification(requests->replies[0])->requestType(),
            RequestType::FollowServiceAccountIfAsked);
  ASSERT_EQ(usage->replies.size(), 1u);
  EXPECT_EQ(NSMsgSend::fromNotification(usage->replies[0])->type, 11);
  removeObserver(requests);
  removeObserver(usage);
}

// With ssoFirst set and 128 as the event type, the binding posts no resume notification but shows
// an alert asking whether to follow.
TEST_F(LoginTest, ABindingWithNothingWaitingPostsNoResumeAndAFirstSsoBindAsksToFollow) {
  account->ssoFirst = true;
  Observed bound(kBindAccountOk);
  auto requests = Receiver::make();
  addObserverWithSelector(requests, requests->action(), kGlobeRequest);
  client->setEventType(128);
  client->bindAccountWithUId("2001", "t");
  ASSERT_TRUE(waitFor([&] { return !UIAlertView::visibleAlerts().empty(); }));
  EXPECT_EQ(bound.count(), 0u);
  auto alert = UIAlertView::visibleAlerts().back();
  EXPECT_EQ(alert->title(), "温馨提示");
  EXPECT_EQ(alert->message(), "是否关注" + apitest::localized("OfficeSourceSubject"));
  EXPECT_EQ(alert->tag(), 102);
  // Tapping the first other button posts a second request, this time to follow directly.
  ASSERT_TRUE(alert->tapButtonAtIndex(alert->firstOtherButtonIndex()));
  ASSERT_EQ(requests->replies.size(), 2u);
  EXPECT_EQ(NSMsgSend::fromNotification(requests->replies[1])->requestType(),
            RequestType::FollowServiceAccount);
  removeObserver(requests);
}

// An event waits for one login.  The binding that ends it resumes it once, so that a later
// binding (after an ended token, or of another account) repeats no earlier action; a login that
// fails or is cancelled, and a binding that fails with no second login to follow, drop it.
TEST_F(LoginTest, AWaitingEventIsResumedOnceAndGoesWithTheLoginItWaitedFor) {
  Observed bound(kBindAccountOk);
  Observed requests(kGlobeRequest);  // a binding that succeeded asks to follow (type 62)
  // Each successful binding posts one follow request, so waiting for the running total marks the
  // end of the n-th successful binding.
  auto bindAndSettle = [&](size_t succeeded) {
    client->bindAccountWithUId("2001", "t");
    return waitFor([&] { return requests.count() == succeeded; });
  };
  client->setEventType(147);
  ASSERT_TRUE(bindAndSettle(1));
  // The first binding resumes the waiting event 147 once and then clears it.
  ASSERT_EQ(bound.count(), 1u);
  EXPECT_EQ(NSMsgSend::fromNotification(bound.receiver->replies[0])->type, 147);
  EXPECT_EQ(client->eventType(), ClientRequest::kNoWaitingEvent);
  // A second successful binding finds nothing waiting, so no second resume is posted.
  ASSERT_TRUE(bindAndSettle(2));
  EXPECT_EQ(bound.count(), 1u);

  // A failed login and a cancelled one both drop the waiting event.
  for (bool withError : {false, true}) {
    SCOPED_TRACE(withError ? "failed" : "cancelled");
    client->setEventType(147);
    client->engineDidFailToLogIn(withError);
    EXPECT_EQ(client->eventType(), ClientRequest::kNoWaitingEvent);
  }
  ASSERT_TRUE(bindAndSettle(3));
  EXPECT_EQ(bound.count(), 1u);

  // From here on every binding is refused by the server.
  server.script(
      "/Accounts/Bind.aspx",
      EndpointScript::replyWith(R"({"ResultBoolean":false,"ResultCode":1,"ResultMsg":"no"})"));
  // A second login follows 1 s later: the event waits for it.
  client->setEventType(147);
  client->bindAccountWithUId("2001", "t");
  // With sso off, the refused binding logs out and keeps event 147 for the login that follows.
  ASSERT_TRUE(waitFor([&] { return account->logOuts == 1; }));
  EXPECT_EQ(client->eventType(), 147);
  // Bound through the platform's app: nothing follows.
  account->sso = true;
  client->bindAccountWithUId("2001", "t");
  // With sso on, no further login follows the refusal, so the event is dropped.
  ASSERT_TRUE(waitFor([&] { return account->logOuts == 2; }));
  EXPECT_EQ(client->eventType(), ClientRequest::kNoWaitingEvent);
}

TEST_F(LoginTest, AFailedBindingLogsOutAndRestartsThePlatformLogin) {
  server.script(
      "/Accounts/Bind.aspx",
      EndpointScript::replyWith(R"({"ResultBoolean":false,"ResultCode":1,"ResultMsg":"no"})"));
  client->bindAccountWithUId("2001", "t");
  ASSERT_TRUE(waitFor([&] { return account->logOuts == 1; }));
  // The refused binding shows the failure prompt and logs the platform account out, and logIn is
  // not called at once.
  EXPECT_EQ(ShownFeedback::shownPrompt(), "绑定失败!");
  EXPECT_EQ(account->logIns, 0);
  // The new platform login starts one second after the refusal, so 1.1 s of virtual time is
  // enough.
  advance(1.1);
  EXPECT_EQ(account->logIns, 1);
  // Bound through the platform's app: no new login.
  account->sso = true;
  client->bindAccountWithUId("2001", "t");
  ASSERT_TRUE(waitFor([&] { return account->logOuts == 2; }));
  // With sso set, 2 s pass after the second refusal without another logIn.
  advance(2);
  EXPECT_EQ(account->logIns, 1);
}

TEST_F(LoginTest, TheUpdateCheckComparesVersionsComponentByComponent) {
  // Sends requests for the store host to the local server's port, so the lookup reaches the local
  // server.
  CFNetworkMapHost("apps.zept.example", 80, "127.0.0.1", server.port());
  struct Case {
    const char* store;
    bool newer;
    // Whether reading the version as one integer (below) answers the same.
    bool integersAgree;
  };
  // The store's digits as one integer, every "V" and "." taken out, over the installed 201.
  auto integersSayNewer = [](std::string_view store) {
    // For example "V2.1" leaves "21", which is below 201, although 2.1 is newer than 2.0.1;
    // "1.10.0" leaves "1100", above 201, although 1.10.0 is older.
    std::string digits;
    for (char ch : store)
      if (ch != 'V' && ch != '.') digits += ch;
    // An empty result or any non-digit left over reads as not newer.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    // Any number of more than 18 digits counts as newer without parsing: the largest 18-digit
    // number still fits in a long long, and 19 or more digits might not.
    return digits.size() > 18 || std::stoll(digits) > 201;
  };
  // The installed version is 2.0.1.
  for (Case c : {Case{"2.0.2", true, true}, Case{"10.0", true, false}, Case{"2.1", true, false},
                 Case{"V2.1", true, false}, Case{"2.0.1", false, true}, Case{"V2.0.1", false, true},
                 Case{"2.0", false, true}, Case{"1.9.9", false, true}, Case{"1.10.0", false, false},
                 Case{"1.9.9.9", false, false}, Case{"99999999999999999999999", true, true},
                 Case{"", false, true}, Case{"beta", false, true}}) {
    SCOPED_TRACE(c.store);
    // Checks the table itself: integersAgree must say truly whether the integer reading gives the
    // same answer as the expected one.
    EXPECT_EQ(integersSayNewer(c.store) == c.newer, c.integersAgree);
    // Clears earlier alerts so that the one checked below belongs to this case.
    UIAlertView::removeAllVisibleAlerts();
    server.setAppStoreVersion(c.store);
    client->setupCheckForUpdate();
    ASSERT_TRUE(waitFor([&] { return !UIAlertView::visibleAlerts().empty(); }));
    auto alert = UIAlertView::visibleAlerts().back();
    EXPECT_EQ(alert->title(), apitest::localized("VersionUpdate"));
    EXPECT_EQ(alert->message(), apitest::localized(c.newer ? "NewVersion" : "NoNewVersion"));
    // Tag 100 marks the alert that offers a newer version, and 0 the alert that says there is
    // none.
    EXPECT_EQ(alert->tag(), c.newer ? 100 : 0);
  }
  // The lookup sends the localized store id as its "id" parameter.
  auto lookups = server.requests("/lookup");
  ASSERT_FALSE(lookups.empty());
  EXPECT_EQ(lookups[0].paramOr("id"), apitest::localized("AppStoreAppId"));
  // Removes the host mapping set up at the start of the test.
  CFNetworkRemoveHostMappings();
}

}  // namespace
