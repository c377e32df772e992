// The social screens as other libraries open them through the screen openers: each least screen
// keeps what the request handed it, shows its title on its bar and leads back.
#include <gtest/gtest.h>

#include <vector>

#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"
#include "core/NSGlobe.h"
#include "core/UIBkImageView.h"
#include "model/Comment.h"
#include "model/OriginalArticle.h"
#include "model/Status.h"
#include "model/User.h"
#include "screens/social/SocialScreenOpeners.h"
#include "screens/social/UIInfoViewCtrl.h"
#include "screens/social/UIMsgViewCtrl.h"
#include "screens/social/UITabWriteViewCtrl.h"
#include "support/MainLoop.h"
#include "support/ui/ScreenDriver.h"
#include "ui/framework/FeedbackViews.h"
#include "ui/framework/ScreenOpenerTestSupport.h"
#include "ui/framework/ScreenOpeners.h"
#include "ui/framework/SendMailDelegate.h"
#include "ui/framework/UINaviCtrl.h"

namespace {

// A screen that shares by mail, noting how each mail ended.
class OpenerSharer : public UIViewController, public SendMailDelegate {
 public:
  // Every result sendEmailOver received, in the order received.
  std::vector<int> results;
  void sendEmailOver(int result) override { results.push_back(result); }
};

class SocialScreenOpenersTest : public ScreenOpenerTest<OpenerSharer> {
 protected:
  void SetUp() override {
    // The base fixture's setup runs before the social openers are registered, so the registration
    // lands on what it has built.
    ScreenOpenerTest::SetUp();
    registerSocialScreenOpeners();
  }

  // Whether the screen's own view shows the text (its bar's title).
  static bool shows(const std::shared_ptr<UIViewController>& screen, std::string_view text) {
    // Matches the whole quoted text attribute, so a label whose text only contains the title does
    // not count.
    return screen->view()->dump().find("text=\"" + std::string(text) + "\"") != std::string::npos;
  }
};

TEST_F(SocialScreenOpenersTest, TheCommentComposerKeepsTheRequestAndShowsItsTitle) {
  auto comment = std::make_shared<Comment>();
  // Every field of the reply request is filled, so each getter below can be checked against
  // exactly what was passed.
  auto opened = openScreen(root, OpenMessageComposer{.type = OpenMessageComposer::kReply,
                                                     .title = "回复评论",
                                                     .weiboId = 42,
                                                     .sourceComment = comment,
                                                     .repostText = "转发理由",
                                                     .text = "回复@某人:",
                                                     .eventId = "e7"});
  auto composer = std::dynamic_pointer_cast<UIMsgViewCtrl>(opened);
  ASSERT_NE(composer, nullptr);
  MainLoop::advance(1);
  // The composer is pushed onto the navigation stack, not presented modally.
  EXPECT_EQ(nav->topViewController(), composer);
  EXPECT_EQ(composer->type(), OpenMessageComposer::kReply);
  EXPECT_EQ(composer->msgTitle(), "回复评论");
  EXPECT_EQ(composer->weiboId(), 42);
  EXPECT_EQ(composer->sourceComment(), comment);
  EXPECT_EQ(composer->repostText(), "转发理由");
  EXPECT_EQ(composer->eventId(), "e7");
  // The request's text becomes the text view's starting content, while its title goes to the bar.
  EXPECT_EQ(composer->textV()->text(), "回复@某人:");
  EXPECT_TRUE(shows(composer, "回复评论")) << composer->view()->dump();

  // Tapping the bar's back label pops the composer and leaves the root on top.
  ASSERT_TRUE(ScreenDriver::tapText("返回"));
  MainLoop::advance(1);
  EXPECT_EQ(nav->topViewController(), root);
}

TEST_F(SocialScreenOpenersTest, TheProfileAndTheStatusComposerArePushedWithWhatTheyWereGiven) {
  auto user = std::make_shared<User>();
  user->username = "张三";
  // A user record with only its username set.
  auto profile =
      std::dynamic_pointer_cast<UIInfoViewCtrl>(openScreen(root, OpenUserProfile{.user = user}));
  ASSERT_NE(profile, nullptr);
  MainLoop::advance(1);
  EXPECT_EQ(profile->item(), user);
  EXPECT_EQ(profile->nibName(), "UIInfoViewCtrl");
  // The name-only record shows at once, sex undisclosed.
  EXPECT_TRUE(shows(profile, "保密")) << profile->view()->dump();
  // Pops without animation so the second request is opened from the root again.
  nav->popToRootViewControllerAnimated(false);

  auto composer = std::dynamic_pointer_cast<UITabWriteViewCtrl>(openScreen(
      root, OpenStatusComposer{.type = 10, .title = "报料", .hidesNavigationBar = true}));
  ASSERT_NE(composer, nullptr);
  MainLoop::advance(1);
  EXPECT_EQ(composer->type(), 10);
  EXPECT_TRUE(shows(composer, "报料")) << composer->view()->dump();
  EXPECT_TRUE(nav->isNavigationBarHidden());
}

}  // namespace
