// The channel screen as a reader moves it, its pages from the local content server: a pan to the
// left over an open item opens the item's linked article full screen (and nothing for an item
// that links none), and a change of theme reaches the channel chooser laid over an empty
// subscribed feed.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/NSUserDefaults.h"
#include "UIKit/UILabel.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITableViewCell.h"
#include "UIKit/UIWindow.h"
#include "core/NSGlobe.h"
#include "core/StoredKeys.h"
#include "core/UIBkImageView.h"
#include "model/OriginalArticle.h"
#include "model/Status.h"
#include "net/api/NSWeiBoNet.h"
#include "screens/reading/ChannelListViewController.h"
#include "screens/reading/ChannelViewController.h"
#include "screens/reading/FullArticleViewController.h"
#include "screens/reading/ReadingScreenOpeners.h"
#include "screens/reading/UIContentView.h"
#include "support/DeviceNetwork.h"
#include "support/MainLoop.h"
#include "support/ui/ScreenDriver.h"
#include "support/ui/ScreenTest.h"
#include "support/ui/TextContrast.h"
#include "ui/framework/UIYBWebView.h"

namespace {

// A status on the first page of the demo world's editors' channel that links the article
// "Lq5vZ1", and a sentence of that article.
constexpr const char* kLinkingStatus = "【母婴行业年中盘点】";
constexpr const char* kArticleLink = "http://t.ziza.example/Lq5vZ1";
constexpr const char* kArticleText = "上半年，母婴行业整体增速放缓至8%左右";

class ChannelDetailPanTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    auto globe = NSGlobe::getEngine();
    globe->setThemeNum(1);
    // On Wi-Fi, as start-up finds the device.
    testsupport::forceOnline();
    globe->setCurNetStatus(1);
    auto defaults = NSUserDefaults::standardUserDefaults();
    // A registered client, and the request dispatcher start-up makes.
    defaults->setObject(Value(content.addClient()), "registerClientKey");
    NSWeiBoNet::getNetEngine();
    // The one-time help overlays are tested on their own.
    defaults->setBool(true, kShowListHelpKey);
    defaults->setBool(true, "showDetailsHelp");
    // The reader opens as in the app, through the reading library's own opener.
    registerReadingScreenOpeners();
    screen = show(ChannelViewController::initWithChannelType(101, ListKind::EditorSuggestion));
    EXPECT_TRUE(MainLoop::runUntil([&] { return screen->statusCount() > 0; }));
    MainLoop::advance(1);
  }

  // The row of the first listed status `wanted` answers for, opened in place by a tap.
  void openRow(const std::function<bool(const Status&)>& wanted) {
    long row = -1;
    for (size_t i = 0; i < screen->statusCount(); ++i) {
      auto status = screen->statuses()->objectAtIndex(i).object<Status>();
      if (status && wanted(*status)) {
        row = long(i);
        break;
      }
    }
    ASSERT_GE(row, 0) << "no such status in the channel";
    auto path = NSIndexPath::indexPathForRow(row, 0);
    auto table = screen->dataTableView();
    table->scrollToRowAtIndexPath(path, UITableViewScrollPosition::Top, false);
    table->layoutIfNeeded();
    auto cell = table->cellForRowAtIndexPath(path);
    ASSERT_TRUE(cell);
    ASSERT_TRUE(ScreenDriver::tap(cell));
    MainLoop::advance(1);
    ASSERT_TRUE(screen->isInDetail());
  }

  // The pan a reader makes across the open item, from right to left.
  static void panLeft() {
    ASSERT_TRUE(ScreenDriver::drag(CGPointMake(270, 300), CGPointMake(90, 305), 0.4));
    MainLoop::advance(1);
  }

  std::shared_ptr<ChannelViewController> screen;
};

TEST_F(ChannelDetailPanTest, APanToTheLeftOverAnItemWithAnArticleOpensTheArticleFullScreen) {
  openRow([](const Status& s) { return s.text.str().find(kLinkingStatus) != std::string::npos; });
  // The detail asks the content server for the article its text links; the reader can pan once
  // the article row has come.
  ASSERT_TRUE(MainLoop::runUntil([&] {
    MainLoop::advance(0.05);
    return screen->contentView() && screen->contentView()->article();
  }));
  ASSERT_EQ(top(), screen);

  panLeft();
  ASSERT_TRUE(MainLoop::runUntil([&] {
    MainLoop::advance(0.05);
    return top() != screen;
  })) << window->dump();
  auto reader = std::dynamic_pointer_cast<FullArticleViewController>(top());
  ASSERT_TRUE(reader) << window->dump();
  // The page cache's copy, not the read-later one.
  EXPECT_FALSE(reader->readFromChannel());
  ASSERT_TRUE(reader->article());
  EXPECT_EQ(reader->article()->originalURL, kArticleLink);
  ASSERT_TRUE(MainLoop::runUntil(
      [&] { return reader->articleWebView() && !reader->articleWebView()->isLoading(); }));
  EXPECT_NE(reader->articleWebView()->pageText().find(kArticleText), std::string::npos)
      << reader->articleWebView()->pageText();
  // The screen moved nowhere: the pan went to the article, not to the side panel.
  EXPECT_EQ(navigation->view()->frame().origin.x, 0);

  // The reader's first bar button leads back to the item, still open.
  ASSERT_TRUE(ScreenDriver::tap(CGPointMake(210, 458)));
  MainLoop::advance(1);
  EXPECT_EQ(top(), screen);
  EXPECT_TRUE(screen->isInDetail());
}

TEST_F(ChannelDetailPanTest, APanToTheLeftOverAnItemWithoutAnArticleOpensNothing) {
  openRow([](const Status& s) { return s.text.str().find("http") == std::string::npos; });
  // Whatever the detail asks the server for, it has come and gone.
  MainLoop::advance(2);
  MainLoop::runUntil([] { return false; }, 0.5);
  MainLoop::advance(1.5);
  ASSERT_FALSE(screen->contentView()->article());
  const std::string before = screen->view()->dump();

  panLeft();
  MainLoop::runUntil([] { return false; }, 0.5);
  MainLoop::advance(1);
  EXPECT_EQ(top(), screen);
  EXPECT_TRUE(screen->isInDetail());
  EXPECT_EQ(navigation->view()->frame().origin.x, 0);
  EXPECT_EQ(screen->view()->dump(), before);
}

class ChannelChooserThemeTest : public ScreenTest {
 protected:
  bool servesContent() const override { return false; }
  void SetUp() override {
    ScreenTest::SetUp();
    UIBkImageView::setThemeBarImage(1);
    NSUserDefaults::standardUserDefaults()->setBool(true, kShowListHelpKey);
  }
  // The chooser's own texts as a reader sees them, measured on the screen.
  static std::vector<ShownTextContrast> chooserTexts(const std::shared_ptr<UIView>& chooser) {
    return measureShownTexts([&](const UILabel& label) {
      for (const UIView* v = &label; v; v = v->superview().get())
        if (v == chooser.get()) return false;
      return true;
    });
  }
};

// Nothing is subscribed in a new home: the subscribed feed lays the chooser over itself, and the
// theme switched in the settings repaints it with the rest of the screen.
TEST_F(ChannelChooserThemeTest, TheChooserOverAnEmptySubscribedFeedFollowsTheTheme) {
  auto screen = show(ChannelViewController::initWithChannelType(5, ListKind::MySubscription));
  auto chooser = std::dynamic_pointer_cast<ChannelListViewController>(screen->channelView());
  ASSERT_TRUE(chooser) << window->dump();
  auto chooserView = chooser->view();
  ASSERT_TRUE(chooserView->isDescendantOfView(screen->view()));
  EXPECT_NE(chooserView->dump().find("image=\"channelTopBar\""), std::string::npos)
      << chooserView->dump();

  struct Case {
    int theme;
    std::vector<std::string> pictures;  // the bar's and its two buttons'
  } cases[] = {
      {2, {"topBar_theme1", "leftBtn_theme1", "sendBtn_theme1"}},
      {1, {"channelTopBar", "leftBtn", "sendBtn"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.theme);
    UIBkImageView::setThemeBarImage(c.theme);
    screen->changeTheme();
    MainLoop::advance(0.5);
    window->layoutIfNeeded();
    const std::string dump = chooserView->dump();
    for (const auto& picture : c.pictures)
      EXPECT_NE(dump.find("\"" + picture + "\""), std::string::npos) << picture << "\n" << dump;
    auto texts = chooserTexts(chooserView);
    ASSERT_GE(texts.size(), 3u) << dump;  // the title, 返回 and 完成 at least
    EXPECT_EQ(unreadableTexts(texts, "the chooser"), "");
  }
}

}  // namespace
