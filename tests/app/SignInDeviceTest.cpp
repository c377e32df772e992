// A reader who signed in to the platform through the app before is not held by the wait that
// someone else's wrong passwords put on the account: the app forgets its sign-in once it has
// its token but keeps the platform's device cookie, also across a launch, and the platform
// knows the device by it.
#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <string>

#include "BoundReaderFixture.h"
#include "CFNetwork/NSHTTPCookie.h"
#include "net/api/WBAuthorize.h"

namespace {

using namespace apptest;

class SignInDeviceTest : public BoundReaderTest {
 protected:
  // The cookies the app keeps for the platform's sign-in, by name.
  static std::vector<std::string> platformCookies() {
    std::vector<std::string> names;
    for (const auto& c : NSHTTPCookieStorage::sharedHTTPCookieStorage().cookies())
      if (c->domain() == NSConfig::platformApiHost()) names.push_back(c->name());
    return names;
  }
  // Someone else (another device, no cookie) sends wrong passwords for the reader's account
  // until the account waits; true when the right password from such a device is then held too.
  bool someoneElseGuesses() {
    httplib::SSLClient other("127.0.0.1", platform->server->port());
    other.enable_server_certificate_verification(false);
    auto signIn = [&](const std::string& password) {
      auto res =
          other.Post("/oauth2/authorize",
                     httplib::Params{{"client_id", "2718093456"},
                                     {"redirect_uri", "http://www.zept.example/callback.aspx"},
                                     {"userId", "reader@zept.example"},
                                     {"passwd", password}});
      return res ? res->body : std::string();
    };
    for (int i = 0; i < 6; ++i) signIn("guess-" + std::to_string(i));
    return signIn("reader-pass").find("尝试次数过多，请稍后再试") != std::string::npos;
  }
};

TEST_F(SignInDeviceTest, AReaderWhoSignedInBeforeIsNotHeldBySomeoneElsesGuesses) {
  ASSERT_TRUE(bindFromMyStatuses());
  // The sign-in is forgotten, the device cookie kept.
  EXPECT_EQ(platformCookies(), std::vector<std::string>{std::string(WBAuthorize::kDeviceCookie)});
  ASSERT_TRUE(someoneElseGuesses());
  relaunch();
  EXPECT_EQ(platformCookies(), std::vector<std::string>{std::string(WBAuthorize::kDeviceCookie)});

  // The token ends: the reader is asked to bind again and signs in through the page at once,
  // whatever the guesses made the account's wait.
  EXPECT_EQ(platform->server->expireAllTokens(), 1);
  ASSERT_TRUE(tapTile("我的微博")) << shown();
  ASSERT_TRUE(settleUntil([&] { return buttonShowing(app->window(), "atMeNormal") != nullptr; }))
      << shown();
  tapAwayHelp();
  ASSERT_TRUE(ScreenDriver::tap(buttonShowing(app->window(), "atMeNormal"))) << shown();
  EXPECT_TRUE(bindAgainFromTheEndedTokensPrompt());
  EXPECT_FALSE(shows("尝试次数过多，请稍后再试"));
  // Someone else is still held.
  EXPECT_TRUE(someoneElseGuesses());
}

}  // namespace
