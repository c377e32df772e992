// What the channel screen's own chrome leaves of the list: the floating bar lets the last row
// scroll clear of it and keeps off the sub-channel tab strip, and the title shows the channel's
// title picture or, without one, its name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/NSUserDefaults.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITableView.h"
#include "UIKit/UIWindow.h"
#include "core/NSGlobe.h"
#include "core/StoredKeys.h"
#include "core/UIFilePath.h"
#include "model/Status.h"
#include "model/User.h"
#include "screens/reading/ChannelViewController.h"
#include "screens/reading/ReadingTestSupport.h"
#include "support/MainLoop.h"
#include "ui/framework/ScreenOpeners.h"
#include "ui/widgets/UINaviComView.h"
#include "ui/widgets/UINaviTabView.h"

namespace {

class ChannelChromeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainLoop::install();
    NSGlobe::getEngine()->setThemeNum(1);
    NSUserDefaults::standardUserDefaults()->setBool(true, kShowListHelpKey);
    window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    navigation = std::make_shared<UINavigationController>(std::make_shared<UIViewController>());
    navigation->setNavigationBarHidden(true);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    MainLoop::advance(0.1);
  }
  std::shared_ptr<ChannelViewController> open(const ChannelPtr& channel) {
    auto screen =
        ChannelViewController::initWithChannelType(channel->channelType(), channel->actionType());
    screen->setCurrentChannel(channel);
    navigation->pushViewController(screen, false);
    MainLoop::advance(0.1);
    return screen;
  }
  // The window's point of a point of the view.
  CGPoint onScreen(const std::shared_ptr<UIView>& view, CGPoint p) {
    return view->convertPointToView(p, nullptr);
  }
  static std::vector<std::shared_ptr<UIButton>> titledButtons(const std::shared_ptr<UIView>& view) {
    std::vector<std::shared_ptr<UIButton>> found;
    for (const auto& sub : view->subviews()) {
      auto button = std::dynamic_pointer_cast<UIButton>(sub);
      if (button && !button->titleForState(UIControlStateNormal).value_or("").empty())
        found.push_back(button);
      for (auto& inner : titledButtons(sub)) found.push_back(inner);
    }
    return found;
  }
  static bool inside(const std::shared_ptr<UIView>& view, const std::shared_ptr<UIView>& parent) {
    for (auto v = view; v; v = v->superview())
      if (v == parent) return true;
    return false;
  }

  std::shared_ptr<UIWindow> window;
  std::shared_ptr<UINavigationController> navigation;
};

TEST_F(ChannelChromeTest, TheLastRowScrollsClearOfTheFloatingBarAndTheTabStripStaysInSight) {
  struct Case {
    int channelType;
    ListKind kind;
    bool tabs;
  } cases[] = {
      {1, ListKind::FansStatusWall, false},   {7, ListKind::ThirdParty, false},
      {3, ListKind::LocalSubscription, true}, {14, ListKind::BusinessManagement, true},
      {6, ListKind::RoDuda, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(listKindNumber(c.kind));
    auto channel = Channel::initWithChannelType(c.channelType, c.kind);
    auto screen = open(channel);
    screen->currentChannel()->setChannelStatuses(readingtest::newsStatuses(7, 12, 3));
    screen->setIsEnd(true);
    auto table = screen->dataTableView();
    table->reloadData();
    // As far down as the list goes.
    table->setContentOffset(table->maximumContentOffset());
    window->layoutIfNeeded();
    auto bar = screen->naviBarView();
    ASSERT_TRUE(bar);
    CGFloat barTop = onScreen(bar, CGPointZero).y;
    CGFloat contentEnd = onScreen(table, CGPointMake(0, table->contentSize().height)).y;
    EXPECT_LE(contentEnd, barTop);
    // The counts at the right end of the last row take a tap, not the bar's buttons.
    CGPoint counts = onScreen(table, CGPointMake(290, table->contentSize().height - 12));
    EXPECT_TRUE(inside(window->hitTest(counts, nullptr), table));

    if (c.tabs) {
      auto strip = screen->naviTapView();
      ASSERT_TRUE(strip);
      CGRect stripOnScreen = strip->convertRectToView(strip->bounds(), nullptr);
      CGRect barOnScreen = bar->convertRectToView(bar->bounds(), nullptr);
      EXPECT_FALSE(CGRectIntersectsRect(stripOnScreen, barOnScreen));
      EXPECT_LE(CGRectGetMaxY(stripOnScreen), UIScreen::mainScreen()->bounds().size.height);
      // Every tab of the strip takes its own tap.
      int tabsSeen = 0;
      for (const auto& tab : titledButtons(strip)) {
        ++tabsSeen;
        CGPoint middle =
            onScreen(tab, CGPointMake(tab->bounds().size.width / 2, tab->bounds().size.height / 2));
        EXPECT_TRUE(inside(window->hitTest(middle, nullptr), tab))
            << tab->titleForState(UIControlStateNormal).value_or("");
      }
      EXPECT_GE(tabsSeen, 3);
    }
    navigation->popViewControllerAnimated(false);
    MainLoop::advance(0.1);
  }
}

TEST_F(ChannelChromeTest, TheTitleShowsTheChannelsPictureElseItsName) {
  // A picture downloaded for channel 301; channel 302 has none, nor has the bundle.
  std::string downloaded = UIFilePath::getNewChannelImageNavigation(301);
  std::filesystem::create_directories(std::filesystem::path(downloaded).parent_path());
  UIGraphicsBeginImageContextWithOptions(CGSizeMake(80, 22), false, 2);
  UIGraphicsGetCurrentContext()->setFillColorWithColor(UIColor::blueColor()->CGColor());
  UIGraphicsGetCurrentContext()->fillRect(CGRectMake(0, 0, 80, 22));
  auto picture = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  std::ofstream(downloaded, std::ios::binary) << UIImagePNGRepresentation(picture).value_or("");

  // A partner channel shows its downloaded picture too; without one, the bundle's or its name.
  struct Case {
    int channelType;
    ListKind kind;
    std::string name;
    std::string image;  // the title picture's name
    std::string label;  // the name lettered over it; empty: none
  } cases[] = {
      {1, ListKind::FansStatusWall, "要闻", "naviTitle1", ""},
      {301, ListKind::FansStatusWall, "合作频道",
       std::filesystem::path(downloaded).filename().string(), ""},
      {302, ListKind::FansStatusWall, "新开频道", "naviTitle0", "新开频道"},
      {301, ListKind::ThirdParty, "合作频道", "navigation.png", ""},
      {7, ListKind::ThirdParty, "合作媒体", "naviTitle7", ""},
      {302, ListKind::ThirdParty, "新开频道", "naviTitle0", "新开频道"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channelType);
    SCOPED_TRACE(listKindNumber(c.kind));
    auto channel = Channel::initWithChannelType(c.channelType, c.kind);
    channel->setChannelName(c.name);
    auto screen = open(channel);
    auto title = screen->view()->viewWithTag(ChannelViewController::kTitleViewTag);
    ASSERT_TRUE(title);
    auto image =
        std::dynamic_pointer_cast<UIImageView>(title->viewWithTag(UINaviComView::kTitleImageTag));
    ASSERT_TRUE(image);
    ASSERT_TRUE(image->image());
    EXPECT_EQ(image->image()->name(), c.image);
    // The title hangs from the top of the screen's view, in the middle.
    CGRect f = image->frame();
    EXPECT_EQ(f.origin.y, 0);
    EXPECT_EQ(f.size.height, 24);
    EXPECT_EQ(f.origin.x + f.size.width / 2, 160);
    std::shared_ptr<UILabel> label;
    for (const auto& sub : image->subviews())
      if ((label = std::dynamic_pointer_cast<UILabel>(sub))) break;
    if (c.label.empty()) {
      EXPECT_FALSE(label);
    } else {
      ASSERT_TRUE(label);
      EXPECT_EQ(label->text(), c.label);
      EXPECT_EQ(label->frame(), image->bounds());
    }
    navigation->popViewControllerAnimated(false);
    MainLoop::advance(0.1);
  }
}

}  // namespace

namespace {

// The buttons of the floating bar and the tabs of the strip, tapped: what each one opens
// (through the screen openers), loads or leaves.
TEST_F(ChannelChromeTest, TheBarsButtonsAndTheStripsTabsDoWhatTheySay) {
  resetScreenOpeners();
  std::vector<std::string> opened;
  std::shared_ptr<User> companyUser;
  setScreenOpener<OpenSampleRequest>([&](const auto&, const OpenSampleRequest&) {
    opened.push_back("sample request");
    return std::shared_ptr<UIViewController>();
  });
  setScreenOpener<OpenCompanyProfile>([&](const auto&, const OpenCompanyProfile& r) {
    opened.push_back("company");
    companyUser = r.user;
    return std::shared_ptr<UIViewController>();
  });
  auto tap = [](const std::shared_ptr<UIView>& bar, long tag) {
    auto button = std::dynamic_pointer_cast<UIButton>(bar ? bar->viewWithTag(tag) : nullptr);
    ASSERT_TRUE(button) << "tag " << tag;
    button->sendActionsForControlEvents(UIControlEventTouchUpInside);
    MainLoop::advance(0.5);
  };

  // A partner channel's bar: the company of the first item, the sample request, and back.
  auto partner = open(Channel::initWithChannelType(7, ListKind::ThirdParty));
  partner->currentChannel()->setChannelStatuses(readingtest::newsStatuses(3, 12, 3));
  tap(partner->naviBarView(), 12);
  tap(partner->naviBarView(), 14);
  EXPECT_EQ(opened, (std::vector<std::string>{"company", "sample request"}));
  auto first =
      std::dynamic_pointer_cast<Status>(partner->statuses()->objectAtIndex(0).object<NSObject>());
  EXPECT_EQ(companyUser, first->user);
  EXPECT_EQ(navigation->topViewController(), partner);
  tap(partner->naviBarView(), 1);
  EXPECT_NE(navigation->topViewController(), partner);

  // A channel with sub-channel tabs: the second tab chooses sub-type 3, the shown tab again
  // changes nothing, and the strip's own back button leaves.
  auto local = open(Channel::initWithChannelType(3, ListKind::LocalSubscription));
  local->currentChannel()->setSubType(1);
  local->naviTabSelect(2);
  EXPECT_EQ(local->currentChannel()->subType(), 3);
  local->currentChannel()->setChannelStatuses(readingtest::newsStatuses(2, 12, 3));
  local->naviTabSelect(2);
  EXPECT_EQ(local->statusCount(), 2u);
  tap(local->naviTapView(), UINaviTabView::kReturnTag);
  EXPECT_NE(navigation->topViewController(), local);
  resetScreenOpeners();
}

}  // namespace
