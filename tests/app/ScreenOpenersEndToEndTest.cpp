// Opening the screens of other screen libraries in the running app, against the local content
// server: the news channel opened from its home tile, the detail of a commented row, then the
// reply button of a comment row and the comment's avatar.  Recorders installed through the
// screen openers see the typed requests; with the app's own openers, and with none installed at
// all, titled least screens show and their back buttons lead back to the detail.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "UIKit/UIButton.h"
#include "UIKit/UILabel.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITableViewCell.h"
#include "model/Comment.h"
#include "model/Status.h"
#include "model/User.h"
#include "net/api/ApiTestSupport.h"
#include "net/api/ClientPlatformAccount.h"
#include "screens/reading/ChannelViewController.h"
#include "screens/reading/UIContentView.h"
#include "screens/social/UIInfoViewCtrl.h"
#include "screens/social/UIMsgViewCtrl.h"
#include "support/ui/ScreenDriver.h"
#include "ui/feed/UIHomeViewCell.h"
#include "ui/framework/ScreenOpeners.h"
#include "ui/framework/UILeastScreen.h"

using namespace apptest;

namespace {

// The text of the title on a least screen's own bar, when it shows.
std::string barTitle(const std::shared_ptr<UIViewController>& screen,
                     long tag = UINavibarBaseViewCtrl::kTitleTag) {
  auto label = std::dynamic_pointer_cast<UILabel>(screen->view()->viewWithTag(tag));
  return label && ScreenDriver::findText(label->text()) == label ? label->text() : "";
}

class ScreenOpenersEndToEndTest : public AppTest {
 protected:
  // Launched; the news channel opened from its tile; the detail of the first commented row
  // open with the server's comments, its first comment row on screen; the help pictures tapped
  // away; then the platform account bound.
  void openCommentedDetail() {
    storeClientKey();
    launch();
    ASSERT_TRUE(waitFor([&] { return startedUp(); }));
    advance(3);
    ASSERT_TRUE(tapTile("要闻"));
    advance(0.5);
    screen = app->channelViewController();
    ASSERT_TRUE(screen);
    ASSERT_EQ(app->navigationController()->topViewController(), screen);
    ASSERT_TRUE(advanceUntil([&] { return screen->statusCount() == 20; }, 0.2));
    advance(1);
    if (auto help = app->window()->viewWithTag(298)) {
      ASSERT_TRUE(ScreenDriver::tap(help));
    }

    auto table = screen->dataTableView();
    ASSERT_TRUE(advanceUntil([&] { return thumbnailsShown(table); }, 0.1));
    table->layoutIfNeeded();
    std::shared_ptr<UITableViewCell> row;
    for (const auto& cell : table->visibleCells()) {
      auto item = itemViewOf(cell);
      auto s = item ? std::dynamic_pointer_cast<Status>(item->weiboitem()) : nullptr;
      if (s && s->commentsCount > 0) {
        row = cell;
        break;
      }
    }
    ASSERT_TRUE(row);
    ASSERT_TRUE(ScreenDriver::tap(row->convertPointToView(CGPointMake(6, 90), nullptr)));
    detail = screen->contentView();
    ASSERT_TRUE(detail);
    advance(0.9);
    if (auto help = app->window()->viewWithTag(UIContentView::kHelpTag)) {
      ASSERT_TRUE(ScreenDriver::tap(help));
    }
    ASSERT_TRUE(waitFor([&] { return detail->commentArray().has_value() && !detail->isInLoad(); }));
    ASSERT_FALSE(detail->commentArray()->empty());
    comment = (*detail->commentArray())[0];
    ASSERT_TRUE(findCommentRow());
    ClientPlatformAccount::setCurrent(std::make_shared<apitest::BoundAccount>());
  }

  // The comment row's reply button and its author's head.  The item's picture may have arrived
  // since the row was found and pushed the comments down: the row is brought into sight and
  // found again each time.
  std::shared_ptr<UIView> replyButton() {
    if (!findCommentRow()) return nullptr;
    for (const auto& sub : commentRow->subviews())
      if (auto button = std::dynamic_pointer_cast<UIButton>(sub);
          button && button->imageForState(UIControlStateNormal) &&
          button->imageForState(UIControlStateNormal)->name().starts_with("inCommont"))
        return button;
    return nullptr;
  }
  std::shared_ptr<UIView> head() { return findCommentRow() ? commentRow->imgView() : nullptr; }
  bool findCommentRow() {
    auto first = NSIndexPath::indexPathForRow(0, 1);
    detail->ctableView()->scrollToRowAtIndexPath(first, UITableViewScrollPosition::Middle, false);
    advance(0.1);
    commentRow = itemViewOf(detail->ctableView()->cellForRowAtIndexPath(first));
    return commentRow != nullptr;
  }

  std::shared_ptr<UIViewController> top() const {
    return app->navigationController()->topViewController();
  }

  std::shared_ptr<ChannelViewController> screen;
  std::shared_ptr<UIContentView> detail;
  std::shared_ptr<Comment> comment;
  std::shared_ptr<UIHomeViewCell> commentRow;
};

TEST_F(ScreenOpenersEndToEndTest, TheDetailsReplyButtonAndAnAvatarHandTheirRequestsToTheOpeners) {
  ASSERT_NO_FATAL_FAILURE(openCommentedDetail());
  std::vector<OpenMessageComposer> composers;
  std::vector<OpenUserProfile> profiles;
  setScreenOpener<OpenMessageComposer>([&](const auto& from, const OpenMessageComposer& r) {
    EXPECT_EQ(from, screen);
    composers.push_back(r);
    return std::shared_ptr<UIViewController>();
  });
  setScreenOpener<OpenUserProfile>([&](const auto& from, const OpenUserProfile& r) {
    EXPECT_EQ(from, screen);
    profiles.push_back(r);
    return std::shared_ptr<UIViewController>();
  });

  auto reply = replyButton();
  ASSERT_TRUE(reply) << (commentRow ? commentRow->dump() : std::string("no comment row"));
  ASSERT_TRUE(ScreenDriver::tap(reply));
  advance(0.5);
  ASSERT_EQ(composers.size(), 1u);
  EXPECT_TRUE(profiles.empty());
  EXPECT_EQ(composers[0].type, OpenMessageComposer::kComment);
  EXPECT_EQ(composers[0].title, "回复评论");
  EXPECT_EQ(composers[0].sourceComment, comment);
  EXPECT_EQ(composers[0].weiboId, comment->status ? comment->status->statusId : 0);
  EXPECT_EQ(composers[0].text, "回复@" + comment->user->screenName + ":");

  ASSERT_TRUE(head());
  ASSERT_TRUE(ScreenDriver::tap(head()));
  advance(0.5);
  ASSERT_EQ(profiles.size(), 1u);
  EXPECT_EQ(composers.size(), 1u);
  EXPECT_EQ(profiles[0].user, comment->user);

  // Nothing was shown: the detail is still up.
  EXPECT_EQ(top(), screen);
  EXPECT_EQ(screen->contentView(), detail);
}

TEST_F(ScreenOpenersEndToEndTest, TheLeastComposerAndProfileAreTitledAndLeadBackToTheDetail) {
  ASSERT_NO_FATAL_FAILURE(openCommentedDetail());
  struct Case {
    std::string openers;
    std::string composerTitle;
  } cases[] = {{"the app's", "回复评论"}, {"none", std::string(OpenMessageComposer::kTitle)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.openers);
    if (c.openers == "none") resetScreenOpeners();

    ASSERT_TRUE(ScreenDriver::tap(replyButton()));
    advance(0.5);
    // The app's opener shows the composer itself; without openers its least screen stands in.
    auto composer = top();
    ASSERT_TRUE(composer);
    const bool built = std::dynamic_pointer_cast<UIMsgViewCtrl>(composer) != nullptr;
    EXPECT_EQ(built, c.openers != "none");
    EXPECT_EQ(built || std::dynamic_pointer_cast<UILeastScreen>(composer) != nullptr, true);
    EXPECT_EQ(
        barTitle(composer, built ? UIMsgViewCtrl::kTitleTag : UINavibarBaseViewCtrl::kTitleTag),
        c.composerTitle);
    ASSERT_TRUE(ScreenDriver::tapText("返回"));
    advance(0.5);
    EXPECT_EQ(top(), screen);

    ASSERT_TRUE(ScreenDriver::tap(head()));
    advance(0.5);
    // The app's opener shows the profile itself, whose return button leads back.
    if (auto info = std::dynamic_pointer_cast<UIInfoViewCtrl>(top())) {
      EXPECT_EQ(c.openers, "the app's");
      EXPECT_EQ(info->nibName(), "UIInfoViewCtrl");
      EXPECT_EQ(info->item(), comment->user);
      ASSERT_TRUE(ScreenDriver::tapLabel("返回"));
    } else {
      auto profile = std::dynamic_pointer_cast<UILeastScreen>(top());
      ASSERT_TRUE(profile);
      EXPECT_EQ(c.openers, "none");
      EXPECT_EQ(profile->nibName(), "UIInfoViewCtrl");
      EXPECT_EQ(barTitle(profile), "个人资料");
      ASSERT_TRUE(ScreenDriver::tapText("返回"));
    }
    advance(0.5);
    EXPECT_EQ(top(), screen);
    EXPECT_EQ(screen->contentView(), detail);
  }
}

}  // namespace
