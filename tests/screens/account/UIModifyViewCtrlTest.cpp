// The channel editor as the home screen's "频道管理" tile presents it over the bundled
// catalogue: the paged grid of optional channels, ticking and saving (the catalogue's new
// order, the home screen's notice, the choice sent to the server), and leaving without saving.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UIPageControl.h"
#include "core/NSMsgSend.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "model/ChannelItem.h"
#include "screens/account/AccountScreenOpeners.h"
#include "screens/account/UIModifyViewCtrl.h"
#include "screens/home/varimostaViewController.h"
#include "support/BusRecorder.h"
#include "support/ui/GoldenImage.h"
#include "support/ui/ScreenTest.h"
#include "ui/framework/UIYBButton.h"
#include "uilib/views/CustomerLauncherItem.h"

namespace {

// Every message on "globe_request", with whether it named an action.
struct RequestRecorder : NSObject {
  struct Request {
    int type;
    Value data;
    bool hasAction;
  };
  std::vector<Request> requests;
  // Makes a recorder and subscribes it to kGlobeRequest through a free selector that holds only a
  // weak pointer, so the subscription does not keep the recorder alive; a note that
  // NSMsgSend::fromNotification cannot turn into a message, or one arriving after the recorder is
  // gone, is dropped.
  static std::shared_ptr<RequestRecorder> observing() {
    auto r = std::make_shared<RequestRecorder>();
    std::weak_ptr<RequestRecorder> weak = r;
    addObserverWithSelector(
        r,
        freeSelector(
            "record:",
            [weak](const Value& note) {
              auto self = weak.lock();
              auto msg = NSMsgSend::fromNotification(note);
              if (self && msg)
                self->requests.push_back({msg->type, msg->data, !msg->action.name().empty()});
            }),
        kGlobeRequest);
    return r;
  }
  // Unsubscribes on destruction so later posts on kGlobeRequest find no recorder from an earlier
  // test.
  ~RequestRecorder() override { removeObserver(weak_from_this()); }
};

// The home screen is the root, so the editor is reached through its launcher tile as a reader
// reaches it.
class UIModifyViewCtrlTest : public ScreenTest {
 protected:
  std::shared_ptr<UIViewController> makeRoot() override {
    home = varimostaViewController::initWithNibName("varimostaViewController");
    return home;
  }
  void SetUp() override {
    ScreenTest::SetUp();
    registerAccountScreenOpeners();
    bus = BusRecorder::observing({kNewChannelsAdded});
    requests = RequestRecorder::observing();
  }

  // Walks every page of the home launcher for a CustomerLauncherItem whose channel has this type;
  // null when none, which the tests use to tell whether a save added or dropped a channel's tile.
  ULLauncherItemPtr homeTile(int type) const {
    for (const auto& page : home->launcherView()->pages())
      for (const auto& item : page)
        if (auto c = std::dynamic_pointer_cast<CustomerLauncherItem>(item);
            c && c->channelItem()->type == type)
          return item;
    return nullptr;
  }
  // The reader's road: the home screen's editor tile.
  std::shared_ptr<UIModifyViewCtrl> open() {
    // Type 16 is the tile these tests open as the editor; without it nothing is opened and the
    // caller's ASSERT fails.
    auto item = homeTile(16);
    if (!item) return nullptr;
    // Scrolls without animation first, so the tile's button is laid out on screen before it is
    // looked up and tapped.
    home->launcherView()->scrollToItem(item, false);
    window->layoutIfNeeded();
    auto button = home->launcherView()->buttonForItem(*item);
    if (!button || !ScreenDriver::tap(button)) return nullptr;
    // One second lets the modal presentation finish before the presented controller is read back.
    MainLoop::advance(1);
    window->layoutIfNeeded();
    return std::dynamic_pointer_cast<UIModifyViewCtrl>(navigation->modalViewController());
  }
  // Only UIYBButton subviews of the scroll view count, in subview order, so the tile index below
  // matches the grid position.
  std::vector<std::shared_ptr<UIYBButton>> tiles() const {
    std::vector<std::shared_ptr<UIYBButton>> out;
    for (const auto& sub : screen->scrollView()->subviews())
      if (auto tile = std::dynamic_pointer_cast<UIYBButton>(sub)) out.push_back(tile);
    return out;
  }
  std::shared_ptr<UIYBButton> tileNamed(const std::string& name) const {
    for (const auto& tile : tiles())
      if (tile->titleForState(UIControlStateNormal) == name) return tile;
    return nullptr;
  }
  // The stored catalogue's types in order; an absent catalogue gives an empty list rather than
  // failing.
  static std::vector<int> catalogueTypes() {
    std::vector<int> types;
    for (const auto& item : ChannelItem::channelItemArray().value_or(ChannelItemArray{}))
      types.push_back(item->type);
    return types;
  }
  // Page 1 is reached by swiping left, any other page by swiping right; the one-second wait lets
  // the paging scroll settle before layout.
  void turnToPage(long page) {
    ScreenDriver::swipe(
        screen->scrollView(),
        page == 1 ? UISwipeGestureRecognizerDirectionLeft : UISwipeGestureRecognizerDirectionRight,
        200);
    ScreenDriver::wait(1);
    window->layoutIfNeeded();
  }

  std::shared_ptr<varimostaViewController> home;
  std::shared_ptr<UIModifyViewCtrl> screen;
  std::shared_ptr<BusRecorder> bus;
  std::shared_ptr<RequestRecorder> requests;
};

TEST_F(UIModifyViewCtrlTest, TheTilePresentsTheOptionalChannelsEightAPageTheShownOnesTicked) {
  screen = open();
  ASSERT_TRUE(screen);
  auto all = tiles();
  ASSERT_EQ(all.size(), 9u);
  const char* names[] = {"行业订阅", "合作媒体", "我的订阅", "企业管理", "市场动态",
                         "技术前沿", "产品评测", "人物访谈", "政策法规"};
  CGFloat width = screen->scrollView()->frame().size.width;
  // Four columns of 72.5 points, two rows a page, each page one scroll-view width wide: tile 5
  // sits at (72.5, 72.5) on page 0, tile 8 at (width, 0) on page 1.
  for (size_t n = 0; n < all.size(); ++n) {
    SCOPED_TRACE(names[n]);
    const auto& tile = all[n];
    EXPECT_EQ(tile->titleForState(UIControlStateNormal), names[n]);
    CGFloat x = (n % 4) * 72.5 + (n / 8) * width;
    CGFloat y = n < 8 ? (n % 8) / 4 * 72.5 : 0;
    EXPECT_EQ(tile->frame(), CGRectMake(x, y, 62, 62));
    // The tick is the image view tagged 1000; only the first seven tiles, the channels already
    // shown, start ticked.
    auto tick = std::dynamic_pointer_cast<UIImageView>(tile->viewWithTag(1000));
    EXPECT_EQ(bool(tick), n < 7);
    if (tick) {
      EXPECT_EQ(tick->image()->name(), "channelSelect");
      EXPECT_EQ(tick->frame(), CGRectMake(42, 42, 18, 18));
    }
    // Backgrounds repeat every eight tiles, so tile 8 takes image[0] and shows "channelItem5"
    // again.
    int image[] = {5, 4, 1, 3, 2, 1, 3, 2};
    EXPECT_EQ(tile->backgroundImageForState(UIControlStateNormal)->name(),
              "channelItem" + std::to_string(image[n % 8]));
  }
  EXPECT_EQ(screen->scrollView()->contentSize().width, 2 * width);
  // The pager is found by tag 3 inside the container, not in the scroll view, so it is not among
  // the tiles.
  auto pager = std::dynamic_pointer_cast<UIPageControl>(
      screen->view()->viewWithTag(UIModifyViewCtrl::kContainerTag)->viewWithTag(3));
  ASSERT_TRUE(pager);
  EXPECT_EQ(pager->numberOfPages(), 2);
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "channel_editor")) << window->dump();

  turnToPage(1);
  EXPECT_EQ(screen->scrollView()->contentOffset().x, width);
  EXPECT_EQ(pager->currentPage(), 1);
}

TEST_F(UIModifyViewCtrlTest, ANewlyTickedChannelStandsBeforeTheEditorAndIsAnnounced) {
  screen = open();
  ASSERT_TRUE(screen);
  // Ticking an unticked tile both draws the tick and adds one entry to modifyIndex, the list the
  // save reports as newly ticked.
  ASSERT_TRUE(ScreenDriver::tap(tileNamed("人物访谈")));
  EXPECT_TRUE(tileNamed("人物访谈")->viewWithTag(1000));
  EXPECT_EQ(screen->modifyIndex().size(), 1u);
  ASSERT_TRUE(ScreenDriver::tapText("保存"));
  MainLoop::advance(1);

  // The newly ticked 24 moves to stand just before the editor's 16, while the still unticked 25
  // stays last.
  EXPECT_EQ(catalogueTypes(), (std::vector<int>{1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                                12, 13, 14, 15, 24, 16, 21, 22, 23, 25}));
  ASSERT_EQ(bus->count(kNewChannelsAdded, 84), 1);
  // The notice carries "1" and the list of newly ticked types, here only 24.
  EXPECT_EQ(bus->posts[0].data, Value::arrayOf({Value("1"), Value::arrayOf({Value(24)})}));
  ASSERT_EQ(requests->requests.size(), 1u);
  EXPECT_EQ(requests->requests[0].type, 92);
  // The choice goes out as every ticked type, each after a comma, with the new 24 last; no
  // callback is named for the reply.
  EXPECT_EQ(requests->requests[0].data, Value::arrayOf({Value(",3,7,9,14,21,22,23,24")}));
  EXPECT_FALSE(requests->requests[0].hasAction);
  EXPECT_FALSE(navigation->modalViewController());
  EXPECT_TRUE(homeTile(24));
}

TEST_F(UIModifyViewCtrlTest, ReturnDropsTheChangesAndATickTakenBackIsNoChange) {
  screen = open();
  ASSERT_TRUE(screen);
  auto before = catalogueTypes();
  // Taken off and on again: recorded as newly ticked; on and off again: not recorded.
  ASSERT_TRUE(ScreenDriver::tap(tileNamed("行业订阅")));
  EXPECT_FALSE(tileNamed("行业订阅")->viewWithTag(1000));
  ASSERT_TRUE(ScreenDriver::tap(tileNamed("行业订阅")));
  EXPECT_TRUE(tileNamed("行业订阅")->viewWithTag(1000));
  EXPECT_EQ(screen->modifyIndex().size(), 1u);
  turnToPage(1);
  ASSERT_TRUE(ScreenDriver::tap(tileNamed("政策法规")));
  ASSERT_TRUE(ScreenDriver::tap(tileNamed("政策法规")));
  // On and off again on an unticked tile leaves modifyIndex at the one entry from the first tile.
  EXPECT_EQ(screen->modifyIndex().size(), 1u);
  // Return closes without saving: catalogue, notice, request and home tiles all stay as before.
  ASSERT_TRUE(ScreenDriver::tapText("返回"));
  MainLoop::advance(1);
  EXPECT_FALSE(navigation->modalViewController());
  EXPECT_EQ(catalogueTypes(), before);
  EXPECT_EQ(bus->count(kNewChannelsAdded), 0);
  EXPECT_TRUE(requests->requests.empty());
  EXPECT_FALSE(homeTile(24));
}

TEST_F(UIModifyViewCtrlTest, SavingWithoutAChangeOrWithEveryTileOffStillReports) {
  screen = open();
  ASSERT_TRUE(screen);
  auto before = catalogueTypes();
  ASSERT_TRUE(ScreenDriver::tapText("保存"));
  MainLoop::advance(1);
  EXPECT_EQ(catalogueTypes(), before);
  ASSERT_EQ(bus->count(kNewChannelsAdded, 84), 1);
  // With nothing newly ticked the notice still comes, carrying "-1" and an empty list.
  EXPECT_EQ(bus->posts[0].data, Value::arrayOf({Value("-1"), Value::arrayOf({})}));
  EXPECT_EQ(requests->requests.back().data, Value::arrayOf({Value(",3,7,9,14,21,22,23")}));

  screen = open();
  ASSERT_TRUE(screen);
  // Unticks every ticked tile by calling channelSelect directly with the tile as sender, then
  // saves without a tap.
  for (const auto& tile : tiles())
    if (tile->viewWithTag(1000)) screen->channelSelect(Value(tile));
  screen->save(Value());
  MainLoop::advance(1);
  // With every tile off the request text is empty and the first shown channel, 3, loses its home
  // tile.
  EXPECT_EQ(requests->requests.back().data, Value::arrayOf({Value("")}));
  EXPECT_FALSE(homeTile(3));
}

TEST_F(UIModifyViewCtrlTest, SelectAllTicksTheRestAsNewlyTicked) {
  screen = open();
  ASSERT_TRUE(screen);
  screen->selectAll(Value());
  for (const auto& tile : tiles()) EXPECT_TRUE(tile->viewWithTag(1000));
  // Only the two tiles that started unticked count as newly ticked.
  EXPECT_EQ(screen->modifyIndex().size(), 2u);
  screen->save(Value());
  MainLoop::advance(1);
  ASSERT_EQ(bus->count(kNewChannelsAdded, 84), 1);
  EXPECT_EQ(BusRecorder::texts(bus->posts[0].data)[0], "1");
  EXPECT_EQ(catalogueTypes(), (std::vector<int>{1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                                12, 13, 14, 15, 24, 25, 16, 21, 22, 23}));
}

// Calls sortItemByAdd directly on a six-channel catalogue, without any screen.
TEST(UIModifyViewCtrlOrder, NewlyTickedChannelsAfterTheEditorMoveBeforeItInCatalogueOrder) {
  auto channel = [](int type, int templ = 0) {
    auto item = std::make_shared<ChannelItem>();
    item->type = type;
    item->templateId = listKindFromNumber(templ);
    return item;
  };
  // Type 9 with template 50 stands in the place of the editor tile in this catalogue.
  ChannelItemArray catalogue = {channel(1), channel(2), channel(9, 50),
                                channel(3), channel(4), channel(5)};
  auto typesOf = [](const ChannelItemArray& list) {
    std::vector<int> out;
    for (const auto& item : list) out.push_back(item->type);
    return out;
  };
  // Ticked 5 and 3 both move before 9, in catalogue order (3, then 5), whatever the tick order; 2
  // is already before 9 and stays; 7 is not in the catalogue and changes nothing.
  struct Case {
    std::vector<int> ticked, order;
  } cases[] = {{{}, {1, 2, 9, 3, 4, 5}},
               {{5, 3}, {1, 2, 3, 5, 9, 4}},
               {{2, 4}, {1, 2, 4, 9, 3, 5}},
               {{7}, {1, 2, 9, 3, 4, 5}}};
  for (const auto& c : cases)
    EXPECT_EQ(typesOf(UIModifyViewCtrl::sortItemByAdd(catalogue, c.ticked)), c.order);
}

}  // namespace
