// The shares of the item detail in the running app against the local content server and the
// stand-in Lumi app: the news channel opened, a status with a platform short link opened in
// its detail, and the detail menu's "路米分享" and "邮件分享".  No platform account is bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "AppTestSupport.h"
#include "Foundation/NSBundle.h"
#include "MessageUI/MFMailComposeViewController.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIPasteboard.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITableViewCell.h"
#include "core/NSConfig.h"
#include "model/ChannelItem.h"
#include "model/Status.h"
#include "model/User.h"
#include "peers/LumiPeer.h"
#include "screens/reading/ChannelViewController.h"
#include "screens/reading/UIContentView.h"
#include "screens/social/UISendMailViewCtrl.h"
#include "support/BusRecorder.h"
#include "support/ui/ScreenDriver.h"
#include "ui/widgets/UINaviComView.h"

using namespace apptest;

namespace {

constexpr const char* kAppId = "lm2718093456";

class ShareEndToEndTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    for (const char* name : {"lumi_register", "lumi_data", "lumi_file", "lumi_sdk_infomation"})
      UIPasteboard::removePasteboardWithName(name);
  }

  // Opens the news channel and the detail of the first status there with a platform short link.
  std::shared_ptr<UIContentView> openLinkedStatus(StatusPtr& status) {
    auto channels = ChannelItem::getChannelList();
    auto news = std::find_if(channels.begin(), channels.end(),
                             [](const ChannelItemPtr& c) { return c->name == "要闻"; });
    if (news == channels.end()) {
      ADD_FAILURE() << "no news channel";
      return nullptr;
    }
    screen = ChannelViewController::initWithChannelItem(*news);
    app->navigationController()->pushViewController(screen, true);
    app->setChannelViewController(screen);
    if (!advanceUntil([&] { return screen->statusCount() > 0; }, 0.2)) {
      ADD_FAILURE() << "no statuses";
      return nullptr;
    }
    advance(1);
    if (auto help = app->window()->viewWithTag(298)) ScreenDriver::tap(help);
    auto table = screen->dataTableView();
    for (size_t row = 0; row < screen->statusCount(); ++row) {
      auto path = NSIndexPath::indexPathForRow(long(row), 0);
      auto s = std::dynamic_pointer_cast<Status>(screen->getCurSelectItem(path));
      if (!s || s->text.str().find("http://t.ziza.example/") == std::string::npos) continue;
      status = s;
      table->scrollToRowAtIndexPath(path, UITableViewScrollPosition::Top, false);
      table->layoutIfNeeded();
      advance(0.5);
      auto cell = table->cellForRowAtIndexPath(path);
      if (!cell) {
        ADD_FAILURE() << "no row " << row;
        return nullptr;
      }
      // A tap on the row's left margin, clear of the item's links and pictures.
      for (CGFloat y = 20; y < cell->frame().size.height; y += 10) {
        CGPoint point = cell->convertPointToView(CGPointMake(6, y), nullptr);
        if (app->window()->hitTest(point, nullptr) != cell->contentView()) continue;
        ScreenDriver::tap(point);
        break;
      }
      advance(1);
      if (auto help = app->window()->viewWithTag(UIContentView::kHelpTag)) ScreenDriver::tap(help);
      if (!screen->contentView()) ADD_FAILURE() << "no detail after a tap on row " << row;
      return screen->contentView();
    }
    ADD_FAILURE() << "no linking status among " << screen->statusCount();
    return nullptr;
  }

  // The detail menu's button of the tag.
  bool tapMenu(const std::shared_ptr<UIContentView>& detail, long tag) {
    auto bar = detail->toolBar();
    if (!bar) return false;
    advance(1);
    auto shown = [&] {
      auto panel = bar->viewWithTag(UINaviComView::kMenuPanelTag);
      CGPoint p;
      auto button = panel ? panel->viewWithTag(tag) : nullptr;
      return button && ScreenDriver::visiblePoint(button, p) ? panel : nullptr;
    };
    auto panel = shown();
    // The first tap on a detail just opened may go to its opening; the menu opens on another.
    for (int attempt = 0; attempt < 2 && !panel; ++attempt) {
      if (!ScreenDriver::tap(bar->viewWithTag(UINaviComView::kToolTag))) return false;
      advance(1);
      panel = shown();
    }
    return panel && ScreenDriver::tap(panel->viewWithTag(tag));
  }

  std::shared_ptr<LumiPeer> lumi;
  std::shared_ptr<ChannelViewController> screen;
};

}  // namespace

TEST_F(ShareEndToEndTest, TheDetailMenusLumiShareReachesLumiAndItsAnswerComesBack) {
  storeClientKey();
  lumi = LumiPeer::install();
  auto bus = BusRecorder::observing({kLogAction});
  launch();
  ASSERT_TRUE(waitFor([&] { return startedUp(); }));
  // The first launch registered with Lumi and reported it installed.
  auto registered = UIPasteboard::pasteboardWithName("lumi_register", false);
  ASSERT_TRUE(registered);
  EXPECT_NE(registered->dataForPasteboardType("content")->find(kAppId), std::string::npos);
  int installReports = 0;
  for (const auto& p : bus->posts)
    if (p.type == 906) {
      ++installReports;
      EXPECT_EQ(p.data[1].string(), "1");
    }
  EXPECT_EQ(installReports, 1);
  advance(3);

  StatusPtr status;
  auto detail = openLinkedStatus(status);
  ASSERT_TRUE(detail);
  bus->posts.clear();
  ASSERT_TRUE(tapMenu(detail, 9));
  MainLoop::pump();
  ASSERT_EQ(bus->posts.size(), 1u);
  EXPECT_EQ(bus->posts[0].type, 35);
  ASSERT_EQ(lumi->received().size(), 1u);
  const auto& got = lumi->received()[0];
  EXPECT_EQ(got.appId, kAppId);
  EXPECT_TRUE(got.faults.empty()) << got.faults.front();
  EXPECT_EQ(got.message["command"].string(), "1010");
  EXPECT_EQ(got.message["title"].string(), "[" + NSLocalizedString("ShardOdoZu") + "]");
  std::string name = status->user ? status->user->screenName : std::string();
  if (!status->retweetedStatus) {
    EXPECT_EQ(got.message["description"].string(), "@" + name + ":\r\n" + status->text.str());
  }
  EXPECT_EQ(got.message["objectType"].string(), "5");
  EXPECT_EQ(got.message["mediaUrl"].string(),
            NSConfig::engine()->shareServerURL() + "/share/" +
                std::string(NSConfig::readValueWithKey("appId").description()) + "/" +
                std::to_string(status->statusId) + "/");
  EXPECT_EQ(got.message["scene"].string(), "0");

  // Lumi answers with its account: the next share carries it, the one after does not.
  EXPECT_TRUE(lumi->sendResponse(kAppId, 0, "A"));
  ASSERT_TRUE(tapMenu(detail, 9));
  ASSERT_TRUE(tapMenu(detail, 9));
  MainLoop::pump();
  ASSERT_EQ(lumi->received().size(), 3u);
  EXPECT_EQ(lumi->received()[1].message["account"].string(), "A");
  EXPECT_TRUE(lumi->received()[2].message["account"].isNil());
}

TEST_F(ShareEndToEndTest, TheDetailMenusMailShareSendsAMailOfTheStatus) {
  storeClientKey();
  launch();
  ASSERT_TRUE(waitFor([&] { return startedUp(); }));
  advance(3);
  StatusPtr status;
  auto detail = openLinkedStatus(status);
  ASSERT_TRUE(detail);
  ASSERT_TRUE(tapMenu(detail, 8));
  advance(1);
  auto mail = std::dynamic_pointer_cast<UISendMailViewCtrl>(screen->mailVC());
  ASSERT_TRUE(mail);
  auto composer = mail->composer();
  ASSERT_TRUE(composer);
  EXPECT_EQ(composer->subject(), NSLocalizedString("WeiBoSourceSubject"));
  EXPECT_NE(composer->messageBody().find("http://t.ziza.example/"), std::string::npos);
  // The reader names a recipient and sends.
  ASSERT_TRUE(ScreenDriver::tapLabel("收件人"));
  ASSERT_TRUE(ScreenDriver::typeText("friend@example.com"));
  ASSERT_TRUE(ScreenDriver::tapText("发送"));
  EXPECT_EQ(feedback->shownPrompt(), "已提交邮件发送");
  advance(1);
  EXPECT_EQ(screen->mailVC(), nullptr);
  EXPECT_EQ(composer->presentingViewController(), nullptr);
}

namespace {

// Without Lumi on the phone the menu's "路米分享" says so, in the window, and sends nothing.
TEST_F(ShareEndToEndTest, TheDetailMenusLumiShareWithoutLumiSaysItIsMissing) {
  storeClientKey();
  auto bus = BusRecorder::observing({kLogAction});
  launch();
  ASSERT_TRUE(waitFor([&] { return startedUp(); }));
  advance(3);
  StatusPtr status;
  auto detail = openLinkedStatus(status);
  ASSERT_TRUE(detail);
  bus->posts.clear();
  ASSERT_TRUE(tapMenu(detail, 9));
  advance(0.3);
  app->window()->layoutIfNeeded();
  EXPECT_NE(app->window()->dump().find("未安装路米或者版本不支持！"), std::string::npos);
  ASSERT_EQ(bus->posts.size(), 1u);
  EXPECT_EQ(bus->posts[0].type, 35);
}

}  // namespace
