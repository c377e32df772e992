// The channel table on a shown window: its rows filled from home-grid tiles, the long press
// that starts editing, a row dragged by its reorder control, the tap that ends editing and
// saves the catalogue (read back from "ChannelItems.txt"), and icons downloaded from the local
// content server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/NSFileManager.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"
#include "core/NSGlobe.h"
#include "core/UIFilePath.h"
#include "model/ChannelItem.h"
#include "net/api/ApiTestSupport.h"
#include "net/http/HXHTTPRequest.h"
#include "screens/home/UILaunchTableViewCell.h"
#include "screens/home/UILauncherTableView.h"
#include "support/MainLoop.h"
#include "support/ui/ScreenDriver.h"
#include "uilib/views/CustomerLauncherItem.h"

namespace {

// Records each delegate callback as a string in call order, so tests can compare the whole
// sequence of edit-state changes and selections; a selection is logged with the channel's type
// number.
class Listener : public UILauncherTableViewDelegate {
 public:
  // Tests compare this against exact sequences and sizes, so every callback must append exactly
  // one entry.
  std::vector<std::string> log;
  void launcherCellEditState(bool editing) override {
    log.push_back(editing ? "edit YES" : "edit NO");
  }
  void launcherCellDidSelectItem(const ChannelItemPtr& channel) override {
    log.push_back("select " + std::to_string(channel->type));
  }
};

// Wraps each channel in a CustomerLauncherItem tile, in the given order; an empty input gives an
// empty array.
ValueArray tilesOf(const ChannelItemArray& channels) {
  ValueArray tiles = makeArray();
  for (const auto& channel : channels)
    tiles->addObject(Value(CustomerLauncherItem::initWithChannelItem(channel, false)));
  return tiles;
}

// Reads the channel type back from each tile, which assumes every element is a
// CustomerLauncherItem.
std::vector<int> typesOf(const ValueArray& tiles) {
  std::vector<int> types;
  for (const Value& v : *tiles)
    types.push_back(v.object<CustomerLauncherItem>()->channelItem()->type);
  return types;
}

// The channel numbers of the stored catalogue, page by page.
std::vector<std::vector<int>> storedPages() {
  std::vector<std::vector<int>> pages;
  // The stored catalogue is an array of pages, each an array of channel dictionaries carrying a
  // "type" number.
  Value stored = ChannelItem::getChannelString();
  for (const Value& page : *stored.array()) {
    // The page is added before its channels are read, so an empty stored page still counts as a
    // page.
    pages.emplace_back();
    for (const Value& channel : *page.array()) pages.back().push_back(channel["type"].intValue());
  }
  return pages;
}

// Each test starts with an empty launcher table shown in a key window, with the Listener set as
// its delegate.
class LauncherTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The main loop must be installed before show(), which advances it.
    MainLoop::install();
    show();
  }
  void show() {
    // The theme is set before the table is built, so every cell is created under the same theme.
    NSGlobe::getEngine()->setThemeNum(1);
    window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    window->setRootViewController(std::make_shared<UIViewController>());
    window->makeKeyAndVisible();
    // The table is 460 points tall; with 70-point rows, 460 / 70 ≈ 6.6, so seven rows are at least
    // partly on screen.
    list = UILauncherTableView::initWithFrame(CGRectMake(0, 20, 320, 460));
    // The fixture keeps the shared_ptr, so the listener lives for the whole test.
    list->setLauncherDelegate(listener);
    window->addSubview(list);
    // Half a second of loop time lets the window appear before any test touches the table.
    MainLoop::advance(0.5);
  }
  // The shown channels of the bundled catalogue, one tile each.
  void fillFromCatalogue() {
    // The catalogue yields the 19 shown channels that the tests count on.
    list->setDataArrays(tilesOf(*ChannelItem::userChannelItemArray()));
    // Laying out now creates the visible cells that row() looks up.
    list->layoutIfNeeded();
  }
  // Gives null when the index has no cell on screen or the cell is another class, so tests use
  // only rows 0 to 6.
  std::shared_ptr<UILaunchTableViewCell> row(long index) {
    return std::dynamic_pointer_cast<UILaunchTableViewCell>(
        list->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(index, 0)));
  }

  std::shared_ptr<UIWindow> window;
  std::shared_ptr<UILauncherTableView> list;
  // Initialised in-class, so the listener already exists when SetUp calls show().
  std::shared_ptr<Listener> listener = std::make_shared<Listener>();
};

TEST_F(LauncherTableTest, RowsShowTheTilesOfTheCatalogue) {
  fillFromCatalogue();
  // Asserted, not expected, because the later checks index into these rows.
  ASSERT_EQ(list->numberOfRowsInSection(0), 19);
  EXPECT_EQ(list->visibleCells().size(), 7u);  // 460 / 70
  auto first = row(0);
  ASSERT_TRUE(first);
  // Rows are 70 tall and start at y 0 in the table's coordinates, so row 1 starts at 70.
  EXPECT_EQ(first->frame(), CGRectMake(0, 0, 320, 70));
  EXPECT_EQ(row(1)->frame().origin.y, 70);
  // The content view holds, in order, the background, the channel icon, the name, the hidden "new"
  // mark and the hidden badge label.
  EXPECT_EQ(first->dump(),
            "UILaunchTableViewCell frame=(0 0; 320 70) reuse=\"LauncherCell\"\n"
            "  UITableViewCellContentView frame=(0 0; 320 70)\n"
            "    UIImageView frame=(10 3; 300 64) image=\"channelRed.png\"\n"
            "    UIImageView frame=(20 12; 52 45) image=\"iconID1.png\"\n"
            "    UILabel frame=(84 21; 160 28) text=\"要闻\"\n"
            "    UIImageView frame=(268 6; 35 22) hidden image=\"ShowNEW\"\n"
            "    UILabel frame=(264 36; 40 22) hidden\n");
  // Without a bundle background the downloaded one, else purple; without any icon the
  // channel's "iconID" picture.
  auto bare = std::make_shared<ChannelItem>();
  // A channel with a type and name but no pictures tests the fallbacks.
  bare->type = 9;
  bare->name = "我的订阅";
  first->setCellData(CustomerLauncherItem::initWithChannelItem(bare, false));
  EXPECT_EQ(first->channelBgImgView()->imageName(), "channelPurple");
  EXPECT_EQ(first->channelIconImgView()->imageName(), "iconID9");
  // With no icon address there is nothing to download, so no request is made.
  EXPECT_FALSE(first->iconRequest());
}

TEST_F(LauncherTableTest, TheBadgeShowsTheNumberElseTheTextElseNothing) {
  fillFromCatalogue();
  auto cell = row(0);
  struct Case {
    int number;
    std::optional<std::string> value;
    // A null pointer means the badge must be hidden.
    const char* shown;  // nullptr: hidden
  } cases[] = {
      {3, "新", "3"}, {0, "新", "新"}, {0, "", nullptr}, {0, std::nullopt, nullptr}, {-2, "", "-2"},
  };
  // Every case reuses tile 0 and the same cell. A nonzero number is shown in place of the text, a
  // negative one included; an empty or absent text with no number hides the badge.
  for (const Case& c : cases) {
    auto tile = list->dataArrays()->objectAtIndex(0).object<CustomerLauncherItem>();
    tile->setBadgeValue(c.value);
    if (c.number) tile->setBadgeNumber(c.number);
    cell->setCellData(tile);
    const auto& badge = cell->channelNewNumTitle();
    // Streaming the number names the failing case in the test output.
    EXPECT_EQ(badge->isHidden(), c.shown == nullptr) << c.number;
    if (c.shown) {
      EXPECT_EQ(badge->text(), c.shown);
    }
  }
}

TEST_F(LauncherTableTest, ARowKeepsWhatItShowedForAnItemThatIsNoChannelTile) {
  fillFromCatalogue();
  auto cell = row(1);
  // The row is snapshotted so that anything either fill below changes would show up in the
  // comparison.
  const std::string before = cell->dump();
  // A plain ULLauncherItem is not a CustomerLauncherItem, so it and the null item must both leave
  // the row as it was.
  cell->setCellData(std::make_shared<ULLauncherItem>("其他", "", "x"));
  cell->setCellData(nullptr);
  EXPECT_EQ(cell->dump(), before);
}

TEST_F(LauncherTableTest, NewsMarksFollowTheTemplateOrTheChannelNumber) {
  fillFromCatalogue();
  // Channels 1 and 12 ... share no template; 1, 21, 22 and 23 have template 0.
  list->refreshCellNewsByActionType(ListKind::EditorSuggestion, true);
  // Row 0 holds channel 1.
  EXPECT_FALSE(row(0)->channelNewImgView()->isHidden());  // the first with template 0 only
  long others = 0;
  // Only rows 1 to 6 are on screen; none of them may show the mark.
  for (long r = 1; r < 7; ++r) others += !row(r)->channelNewImgView()->isHidden();
  EXPECT_EQ(others, 0);
  // Row 1 holds channel 2; the mark follows the flag both ways.
  list->refreshCellNewsByChannelType(2, true);
  EXPECT_FALSE(row(1)->channelNewImgView()->isHidden());
  list->refreshCellNewsByChannelType(2, false);
  EXPECT_TRUE(row(1)->channelNewImgView()->isHidden());
}

TEST_F(LauncherTableTest, ScrollingToARowBringsItToTheBottom) {
  fillFromCatalogue();
  // 19 equals the row count, so it is out of range, like -1; neither call may scroll.
  list->scrollCellToIndex(19);  // the row count: nothing
  list->scrollCellToIndex(-1);
  MainLoop::advance(1);
  EXPECT_EQ(list->contentOffset().y, 0);
  list->scrollCellToIndex(10);
  MainLoop::advance(1);
  // Row 10 spans 700 to 770; aligning its bottom with the 460-point view gives 770 - 460 = 310.
  EXPECT_EQ(list->contentOffset().y, 11 * 70 - 460);
}

TEST_F(LauncherTableTest, ATapOnARowWhileBrowsingHandsItsChannelToTheDelegate) {
  fillFromCatalogue();
  // Rows hold channels in catalogue order, so row 2 is channel 3; outside editing, a tap only
  // selects.
  ASSERT_TRUE(ScreenDriver::tap(row(2)));
  EXPECT_EQ(listener->log, std::vector<std::string>{"select 3"});
}

TEST_F(LauncherTableTest, ALongPressEditsADraggedRowMovesAndATapSavesPagesOfEight) {
  fillFromCatalogue();
  const std::vector<std::vector<int>> before = storedPages();
  // The 19 shown channels make pages of 8, 8 and 3, and a fourth page holds the 2 hidden channels.
  ASSERT_EQ(before.size(), 4u);  // 8, 8, 3 shown and 2 hidden

  // A one-second press starts editing, and the delegate hears of it once.
  ASSERT_TRUE(ScreenDriver::longPress(row(0), 1.0));
  EXPECT_TRUE(list->isEditing());
  EXPECT_EQ(listener->log, std::vector<std::string>{"edit YES"});
  EXPECT_TRUE(row(0)->showsReorderControl());
  // No delete style: in editing, rows only offer the reorder control.
  EXPECT_EQ(row(0)->editingStyle(), UITableViewCellEditingStyle::None);
  // Entering edit mode alone marks nothing to save.
  EXPECT_FALSE(list->needSave());

  // Row 0's reorder control dragged down two rows.
  CGPoint grip = row(0)->convertPointToView(CGPointMake(300, 35), nullptr);
  // The grip point lies at the row's right edge, where the reorder control sits, and is converted
  // to window coordinates; 140 points is two 70-point rows, so channel 1 moves from first to
  // third.
  ASSERT_TRUE(ScreenDriver::drag(grip, CGPointMake(grip.x, grip.y + 140), 0.3));
  EXPECT_TRUE(list->needSave());
  std::vector<int> order = typesOf(list->dataArrays());
  EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 4), (std::vector<int>{2, 3, 1, 4}));
  // Moves are only held in memory until editing ends.
  EXPECT_EQ(storedPages(), before);  // nothing written while editing

  // A tap on the table away from the grip ends editing and writes the new order.
  ASSERT_TRUE(ScreenDriver::tap(CGPointMake(160, 300)));
  EXPECT_FALSE(list->isEditing());
  EXPECT_EQ(listener->log, (std::vector<std::string>{"edit YES", "edit NO"}));
  std::vector<std::vector<int>> after = storedPages();
  ASSERT_EQ(after.size(), 4u);
  // The moved channel stays on the first page, which still holds eight; the later shown pages are
  // unchanged and the hidden channels stay on the last page.
  EXPECT_EQ(after[0], (std::vector<int>{2, 3, 1, 4, 5, 6, 7, 8}));
  EXPECT_EQ(after[1], before[1]);
  EXPECT_EQ(after[2], before[2]);
  EXPECT_EQ(after[3], (std::vector<int>{24, 25}));  // the hidden channels last
  // Browsing again: a tap selects.
  ASSERT_TRUE(ScreenDriver::tap(row(0)));
  // After editing, taps select again; row 0 now shows channel 2.
  EXPECT_EQ(listener->log.back(), "select 2");
}

TEST_F(LauncherTableTest, EditingWithoutAMoveWritesNothing) {
  fillFromCatalogue();
  // The catalogue as stored, with a mark that any rewrite would drop.
  const std::string path = ChannelItem::filePath();
  auto original = dataWithContentsOfFile(path);
  ASSERT_TRUE(original);
  // The two extra newlines would vanish on any rewrite, so their survival proves the file was not
  // written.
  ASSERT_TRUE(writeToFile(path, *original + "\n\n", true));

  ASSERT_TRUE(ScreenDriver::longPress(row(3), 1.0));
  // A move onto its own place is no move.
  list->tableViewMoveRowAtIndexPathToIndexPath(list, NSIndexPath::indexPathForRow(2, 0),
                                               NSIndexPath::indexPathForRow(2, 0));
  // A source equal to the destination changes nothing and sets no save flag.
  EXPECT_FALSE(list->needSave());
  ASSERT_TRUE(ScreenDriver::tap(CGPointMake(160, 300)));
  EXPECT_EQ(listener->log, (std::vector<std::string>{"edit YES", "edit NO"}));
  // Ending editing without a move leaves the file untouched, extra newlines included.
  EXPECT_EQ(dataWithContentsOfFile(path), *original + "\n\n");
  // A second long press starts editing afresh; the tap recogniser went with the last cycle.
  ASSERT_TRUE(ScreenDriver::longPress(row(1), 1.0));
  EXPECT_TRUE(list->isEditing());
  ASSERT_TRUE(ScreenDriver::tap(CGPointMake(160, 300)));
  EXPECT_FALSE(list->isEditing());
  // Two edit cycles give exactly two YES/NO pairs, so the second tap ended editing once.
  EXPECT_EQ(listener->log.size(), 4u);
}

TEST_F(LauncherTableTest, AMoveBeyondTheEndAppends) {
  fillFromCatalogue();
  list->tableViewMoveRowAtIndexPathToIndexPath(list, NSIndexPath::indexPathForRow(0, 0),
                                               NSIndexPath::indexPathForRow(40, 0));
  std::vector<int> order = typesOf(list->dataArrays());
  // The moved item lands at the end rather than being dropped.
  EXPECT_EQ(order.back(), 1);
  EXPECT_EQ(order.front(), 2);
  // The move is made directly, without a long press, and still marks the list for saving.
  EXPECT_TRUE(list->needSave());
}

}  // namespace

namespace {

// Rows of channels whose icons are on the local content server only.
class LauncherTableDownloadTest : public apitest::ServerClientTest {
 protected:
  void SetUp() override {
    // The server fixture is set up first; the window and table follow as in the other fixture, but
    // with no delegate.
    ServerClientTest::SetUp();
    NSGlobe::getEngine()->setThemeNum(1);
    window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    window->setRootViewController(std::make_shared<UIViewController>());
    window->makeKeyAndVisible();
    list = UILauncherTableView::initWithFrame(CGRectMake(0, 20, 320, 460));
    window->addSubview(list);
    advance(0.5);
  }
  ChannelItemPtr channel(int type, const std::string& icon) {
    auto c = std::make_shared<ChannelItem>();
    c->type = type;
    // Each channel gets a distinct name built from its type; the icon is a server address, or
    // empty for a bundled one.
    c->name = "频道" + std::to_string(type);
    c->iconImage = icon;
    return c;
  }
  std::string iconURL(int type) {
    // The icon address on the local test server for a channel type.
    return server.baseURL() + "/img/channel/" + std::to_string(type) + "/icon@2x.png";
  }
  size_t requestsFor(const std::string& path) const {
    size_t n = 0;
    // Counts requests whose path matches exactly, so a repeat download would show up as a second
    // request.
    for (const auto& r : server.requests()) n += r.path == path;
    return n;
  }
  std::shared_ptr<UILaunchTableViewCell> row(long index) {
    return std::dynamic_pointer_cast<UILaunchTableViewCell>(
        list->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(index, 0)));
  }

  std::shared_ptr<UIWindow> window;
  std::shared_ptr<UILauncherTableView> list;
};

TEST_F(LauncherTableDownloadTest, AMissingIconShowsTheDefaultThenTheDownloadedPicture) {
  list->setDataArrays(tilesOf({channel(101, iconURL(101))}));
  list->layoutIfNeeded();
  auto cell = row(0);
  ASSERT_TRUE(cell);
  // The default icon stands in while the download runs.
  EXPECT_EQ(cell->channelIconImgView()->imageName(), "iconDefault");
  ASSERT_TRUE(cell->iconRequest());
  // Waits until the cell has let go of its request, that is, until the download has ended.
  ASSERT_TRUE(waitFor([&] { return !cell->iconRequest(); }));
  EXPECT_EQ(requestsFor("/img/channel/101/icon@2x.png"), 1u);
  // The file where the downloaded icon for channel 101 is kept on the device.
  const std::string stored = UIFilePath::getNewChannelImageIcon(101);
  EXPECT_TRUE(NSFileManager::defaultManager().fileExistsAtPath(stored));
  auto icon = cell->channelIconImgView()->image();
  ASSERT_TRUE(icon);
  EXPECT_NE(cell->channelIconImgView()->imageName(), "iconDefault");
  // Filled again, the row finds the icon on the device and asks for nothing.
  cell->setCellData(list->dataArrays()->objectAtIndex(0).object());
  EXPECT_FALSE(cell->iconRequest());
  EXPECT_EQ(requestsFor("/img/channel/101/icon@2x.png"), 1u);
}

TEST_F(LauncherTableDownloadTest, ARowFilledAgainDropsItsDownloadAndABodyThatIsNoPictureIsIgnored) {
  list->setDataArrays(tilesOf({channel(102, iconURL(102))}));
  list->layoutIfNeeded();
  auto cell = row(0);
  // Kept so it can be replayed against the row after the row moves on.
  auto first = cell->iconRequest();
  ASSERT_TRUE(first);
  // The row now shows another channel, whose own icon comes with the application.
  cell->setCellData(CustomerLauncherItem::initWithChannelItem(channel(3, ""), false));
  EXPECT_FALSE(cell->iconRequest());
  EXPECT_EQ(cell->channelIconImgView()->imageName(), "iconID3");
  // The dropped download never reaches the row.
  cell->finish(Value(first));
  advance(0.5);
  EXPECT_EQ(cell->channelIconImgView()->imageName(), "iconID3");

  // A reply that is not a picture (a picture cut short) leaves the default icon and no icon
  // file; so does a missing one.
  const std::string notAPicture = server.baseURL() + "/img/sample/cut.png?length=10";
  cell->setCellData(CustomerLauncherItem::initWithChannelItem(channel(103, notAPicture), false));
  ASSERT_TRUE(cell->iconRequest());
  ASSERT_TRUE(waitFor([&] { return !cell->iconRequest(); }));
  // The failed reply keeps the default icon, and no icon file is written for channel 103.
  EXPECT_EQ(cell->channelIconImgView()->imageName(), "iconDefault");
  EXPECT_FALSE(
      NSFileManager::defaultManager().fileExistsAtPath(UIFilePath::getNewChannelImageIcon(103)));
}

}  // namespace
