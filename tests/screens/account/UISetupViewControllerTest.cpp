// The settings screen as the reader reaches it: from the home screen's menu bar, over the
// bundled catalogue and the local content server, driven by taps on the virtual clock: the
// rows it shows, the switches and the font size it stores, the night theme's bar, clearing the
// caches, and the rows that open other screens.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/NSBundle.h"
#include "Foundation/NSClass.h"
#include "Foundation/NSPropertyList.h"
#include "Foundation/NSUserDefaults.h"
#include "UIKit/UIActionSheet.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImage.h"
#include "UIKit/UISegmentedControl.h"
#include "UIKit/UISwitch.h"
#include "UIKit/UITableViewCell.h"
#include "core/NSConfig.h"
#include "core/NSGlobe.h"
#include "core/NotificationNames.h"
#include "core/PendingWrites.h"
#include "core/UIBkImageView.h"
#include "core/UIFilePath.h"
#include "model/NSLoginData.h"
#include "net/api/ApiTestSupport.h"
#include "net/api/ClientPlatformAccount.h"
#include "screens/account/AccountScreenOpeners.h"
#include "screens/account/UIBackGrounViewController.h"
#include "screens/account/UISetupViewController.h"
#include "screens/home/varimostaViewController.h"
#include "support/BusRecorder.h"
#include "support/RefusingStorage.h"
#include "support/ShownFeedback.h"
#include "support/ui/GoldenImage.h"
#include "support/ui/ScreenTest.h"
#include "ui/framework/MyViewController.h"

// An application delegate with the right-hand settings panel, as the app's answers
// "myViewController".
class PanelHolder : public NSObject, public UIApplicationDelegate {
  NS_CLASS(PanelHolder, NSObject)
 public:
  // The panel is built together with the holder, so it exists before the settings screen opens and
  // the side-panel test can read its table before and after the taps.
  std::shared_ptr<MyViewController> panel = std::make_shared<MyViewController>();
  // Each call hands out the same shared panel the test holds, so what the test inspects is the
  // object reached through the property.
  std::shared_ptr<MyViewController> myViewController() const { return panel; }
};

NS_CLASS_IMPLEMENTATION(PanelHolder) {
  // Registers the getter as a readable property, so a lookup by the string "myViewController"
  // reaches the panel member.
  c.property("myViewController", &PanelHolder::myViewController);
}

namespace {

namespace fs = std::filesystem;

// Every test starts on the home screen as navigation root and reaches settings the way the reader
// does, so the screen's push, back button and layout are exercised each time.
class UISetupViewControllerTest : public ScreenTest {
 protected:
  // Kept in home so a test can compare top() with it after going back.
  std::shared_ptr<UIViewController> makeRoot() override {
    home = varimostaViewController::initWithNibName("varimostaViewController");
    return home;
  }
  void SetUp() override {
    ScreenTest::SetUp();
    // Installed before any test taps a row that opens another screen; record<...> in later tests
    // captures those openings.
    registerAccountScreenOpeners();
    auto login = std::make_shared<NSLoginData>();
    login->useBehaviorEnable = true;
    // Set on the config engine before any test opens the settings screen.
    NSConfig::engine()->setConfig(login);
    // Only these three names are recorded from here on; tests count posts by name and type, e.g.
    // kLogAction 37 on opening, kBindAccountOk 122 and kChannelRefresh 124 after clearing.
    bus = BusRecorder::observing({kLogAction, kChannelRefresh, kBindAccountOk});
  }

  // The reader's road: the menu bar's settings button.
  std::shared_ptr<UISetupViewController> open() {
    // Null when nothing with identifier "setup" could be tapped, so callers fail on
    // ASSERT_TRUE(screen) instead of dereferencing.
    if (!ScreenDriver::tapIdentifier("setup")) return nullptr;
    // Half a second of virtual time lets the push finish before top() is read.
    MainLoop::advance(0.5);
    window->layoutIfNeeded();
    // Null if anything other than the settings screen ended up on top.
    return std::dynamic_pointer_cast<UISetupViewController>(top());
  }
  // The row's cell, scrolled into view.
  std::shared_ptr<UITableViewCell> row(long section, long r) {
    auto table = screen->tableView();
    // The row is scrolled into view and laid out before the cell is asked for, so rows further
    // down, such as those of section 2, are looked up once on screen.
    table->scrollToRowAtIndexPath(NSIndexPath{section, r}, UITableViewScrollPosition::None, false);
    window->layoutIfNeeded();
    return table->cellForRowAtIndexPath(NSIndexPath{section, r});
  }
  std::shared_ptr<UISwitch> switchOf(long section, long r) {
    auto cell = row(section, r);
    if (!cell) return nullptr;
    // Looks only at the content view's direct subviews and returns the first switch; a row without
    // one gives null.
    for (const auto& sub : cell->contentView()->subviews())
      if (auto control = std::dynamic_pointer_cast<UISwitch>(sub)) return control;
    return nullptr;
  }
  bool tapRow(long section, long r) {
    auto cell = row(section, r);
    // The tap lands on the text label, not on the row's control, so a row with a switch is tapped
    // without flipping it.
    return cell && ScreenDriver::tap(cell->textLabel());
  }
  static std::string imageName(const std::shared_ptr<UIImage>& image) {
    // A missing image compares as "" instead of dereferencing null.
    return image ? image->name() : "";
  }
  static long defaultInt(std::string_view key) {
    // Reads the in-memory defaults; later tests compare this with what the file on disk holds.
    return NSUserDefaults::standardUserDefaults()->integerForKey(key);
  }

  std::shared_ptr<varimostaViewController> home;
  std::shared_ptr<UISetupViewController> screen;
  std::shared_ptr<BusRecorder> bus;
};

TEST_F(UISetupViewControllerTest,
       TheMenuBarOpensItWithTheStoredValuesInThreeSectionsOf50PointRows) {
  screen = open();
  ASSERT_TRUE(screen);
  // Exactly one kLogAction post of type 37 since SetUp; reading posts[0] relies on it being the
  // first post recorded.
  ASSERT_EQ(bus->count(kLogAction, 37), 1);
  EXPECT_EQ(bus->posts[0].data, Value::arrayOf({Value(37), Value("UISetupView")}));
  EXPECT_EQ(screen->titleLabel()->text(), "设置");
  // The screen draws its own title bar and back button, so the navigation bar stays hidden.
  EXPECT_TRUE(navigation->isNavigationBarHidden());
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "settings_day")) << window->dump();

  auto table = screen->tableView();
  ASSERT_EQ(screen->numberOfSectionsInTableView(table), 3);
  // 4 + 4 + 3 = 11 rows, each checked to be 50 points high.
  const long rows[] = {4, 4, 3};
  for (long s = 0; s < 3; ++s) {
    EXPECT_EQ(screen->tableViewNumberOfRowsInSection(table, s), rows[s]);
    for (long r = 0; r < rows[s]; ++r)
      EXPECT_EQ(table->rectForRowAtIndexPath({s, r}).size.height, 50);
  }
  auto font = row(0, 0);
  ASSERT_TRUE(font);
  EXPECT_EQ(font->textLabel()->text(), "字体大小");
  EXPECT_EQ(font->detailTextLabel()->text(), "设置阅读文字大小");
  std::shared_ptr<UISegmentedControl> sizes;
  for (const auto& sub : font->contentView()->subviews())
    if (auto control = std::dynamic_pointer_cast<UISegmentedControl>(sub)) sizes = control;
  ASSERT_TRUE(sizes);
  // Inside the 50-point row: x 160, y 10, 120 wide and 25 high.
  EXPECT_EQ(sizes->frame(), CGRectMake(160, 10, 120, 25));
  EXPECT_EQ(sizes->titleForSegmentAtIndex(0), "大");
  EXPECT_EQ(sizes->titleForSegmentAtIndex(1), "中");
  EXPECT_EQ(sizes->titleForSegmentAtIndex(2), "小");
  // The middle segment is selected at the start; tapping segment 0 in a later test stores 0 under
  // read_font_size_key.
  EXPECT_EQ(sizes->selectedSegmentIndex(), 1);

  // Night off; sounds, data saving and the shake on; every switch at (201, 10) on system 6.1.
  struct Case {
    // tag is compared with the switch's own tag(), one distinct value per switch.
    long section, row, tag;
    bool on;
    std::string text;
  } switches[] = {{0, 1, 16, false, "夜景模式"},
                  {0, 2, 15, true, "提示音"},
                  {0, 3, 17, true, "使用2G/3G省流量模式"},
                  {1, 1, 2, true, "摇一摇更换背景"}};
  for (const auto& c : switches) {
    SCOPED_TRACE(c.text);
    auto control = switchOf(c.section, c.row);
    ASSERT_TRUE(control);
    EXPECT_EQ(control->tag(), c.tag);
    EXPECT_EQ(control->isOn(), c.on);
    // All four switches share the origin (201, 10).
    EXPECT_EQ(control->frame().origin, CGPointMake(201, 10));
    EXPECT_EQ(row(c.section, c.row)->textLabel()->text(), c.text);
  }
  EXPECT_EQ(row(1, 0)->textLabel()->text(), "更换背景图片");
  EXPECT_EQ(row(1, 0)->accessoryType(), UITableViewCellAccessoryType::DisclosureIndicator);
  EXPECT_EQ(row(1, 2)->textLabel()->text(), "帐号管理");
  EXPECT_EQ(row(1, 3)->textLabel()->text(), "清除缓存");
  EXPECT_EQ(row(1, 3)->accessoryType(), UITableViewCellAccessoryType::None);
  EXPECT_EQ(row(2, 0)->textLabel()->text(), "意见反馈");
  EXPECT_EQ(row(2, 1)->textLabel()->text(), "帮助");
  EXPECT_EQ(row(2, 2)->textLabel()->text(), "关于Zept资讯        V2.0.1");
  // A reused cell keeps nothing of its former row: scrolled back up, the rows hold one control
  // each, or none.
  EXPECT_EQ(switchOf(1, 3), nullptr);
  // 16 is the night switch's tag; the font row must not carry it after scrolling back.
  EXPECT_EQ(row(0, 0)->contentView()->viewWithTag(16), nullptr);

  // The screen's own back button returns to the home screen.
  ASSERT_TRUE(ScreenDriver::tap(screen->backButton()));
  MainLoop::advance(0.5);
  EXPECT_EQ(top(), home);
}

TEST_F(UISetupViewControllerTest, TheNightSwitchStoresTheThemeAndReskinsTheBarAtOnce) {
  screen = open();
  ASSERT_TRUE(screen);
  // No time passes between tap and check: the theme value is stored when the switch changes.
  ASSERT_TRUE(ScreenDriver::tap(switchOf(0, 1)));
  EXPECT_EQ(defaultInt("navi_tool_bar_theme_key"), 2);
  // The bar images change on the open screen, without it being reopened.
  EXPECT_EQ(imageName(screen->topBar()->image()), "topBar_theme1");
  EXPECT_EQ(imageName(screen->backButton()->backgroundImageForState(UIControlStateNormal)),
            "leftBtn_theme1");
  // switchOf fetches the cell again, so the state is checked on the cell as it is now shown.
  EXPECT_TRUE(switchOf(0, 1)->isOn());
  window->layoutIfNeeded();
  // Scrolled back to the top so the frame shows the same rows as the settings_day golden.
  screen->tableView()->setContentOffset(CGPointZero);
  window->layoutIfNeeded();
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "settings_night")) << window->dump();

  ASSERT_TRUE(ScreenDriver::tap(switchOf(0, 1)));
  // The second tap stores 1 and restores the day images.
  EXPECT_EQ(defaultInt("navi_tool_bar_theme_key"), 1);
  EXPECT_EQ(imageName(screen->topBar()->image()), "topBar");
  EXPECT_EQ(imageName(screen->backButton()->backgroundImageForState(UIControlStateNormal)),
            "leftBtn");
  EXPECT_FALSE(switchOf(0, 1)->isOn());
}

TEST_F(UISetupViewControllerTest, TheSwitchesAndTheFontSizeGoToTheSettingsStore) {
  screen = open();
  ASSERT_TRUE(screen);
  // Sounds, data saving and the shake: 2 off, 1 on again.
  const std::pair<std::string, std::pair<long, long>> flags[] = {
      {"voice_key", {0, 2}}, {"wifi_key", {0, 3}}, {"shake_key", {1, 1}}};
  // Each key is toggled off and back on, so every switch ends as it started and the order of
  // entries does not matter.
  for (const auto& [key, place] : flags) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(ScreenDriver::tap(switchOf(place.first, place.second)));
    EXPECT_EQ(defaultInt(key), 2);
    ASSERT_TRUE(ScreenDriver::tap(switchOf(place.first, place.second)));
    EXPECT_EQ(defaultInt(key), 1);
  }

  // "大": the large reading font.
  auto cell = row(0, 0);
  std::shared_ptr<UISegmentedControl> sizes;
  for (const auto& sub : cell->contentView()->subviews())
    if (auto control = std::dynamic_pointer_cast<UISegmentedControl>(sub)) sizes = control;
  ASSERT_TRUE(sizes);
  // Converted to window coordinates (null view) so the driver taps the centre of the first
  // segment.
  CGRect large = sizes->convertRectToView(sizes->rectForSegmentAtIndex(0), nullptr);
  ASSERT_TRUE(ScreenDriver::tap(CGPointMake(CGRectGetMidX(large), CGRectGetMidY(large))));
  EXPECT_EQ(defaultInt("read_font_size_key"), 0);
  // The stored size takes effect at once: the global text font becomes 18 points.
  EXPECT_EQ(NSGlobe::getEngine()->textFont()->pointSize(), 18);
}

// On storage that will not keep a change (a full disk, a home that cannot be written), the
// switch flipped stays as the reader set it and is in force, the screen says the setting was not
// saved and why, and the change reaches the file once the storage takes writes again.
TEST_F(UISetupViewControllerTest, ASwitchTheStorageWillNotKeepSaysSoAndHoldsUntilWritten) {
  auto feedback = ShownFeedback::install();
  screen = open();
  ASSERT_TRUE(screen);
  const std::string file = NSUserDefaults::standardPath();
  // Writes the current defaults first, so the file holds the starting values that before reads.
  ASSERT_TRUE(NSUserDefaults::standardUserDefaults()->synchronize());
  auto inFile = [&](const char* key) {
    // Reads the plist file itself, not the in-memory defaults, so the two can disagree while
    // writes are refused.
    return propertyListWithContentsOfFile(file)[std::string(key)].longLongValue();
  };
  struct Case {
    const char* name;
    // Returns a guard that keeps storage refusing writes while it lives, or null when this machine
    // cannot set that up.
    std::function<std::shared_ptr<void>()> refuse;
    const char* prompt;
    long section, row;
    const char* key;
    bool on;  // the switch as the reader leaves it
    long stored;
  };
  // The theme goes from day to night (stored 2); sounds go from on to off (also stored 2).
  const Case cases[] = {
      {"a full disk", testsupport::fullDisk, "存储空间不足，设置未能保存", 0, 1,
       "navi_tool_bar_theme_key", true, 2},
      {"a home that cannot be written", testsupport::readOnlyHome, "存储无法写入，设置未能保存", 0,
       2, "voice_key", false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const long before = inFile(c.key);
    // If stored equalled before, the later file checks would pass without any write.
    ASSERT_NE(before, c.stored);
    {
      auto refusal = c.refuse();
      if (!refusal) {
        std::printf("this machine cannot make %s\n", c.name);
        // Skips only this case; the other case still runs.
        continue;
      }
      ASSERT_TRUE(ScreenDriver::tap(switchOf(c.section, c.row)));
      EXPECT_EQ(ShownFeedback::shownPrompt(), c.prompt) << window->dump();
      EXPECT_EQ(switchOf(c.section, c.row)->isOn(), c.on);
      // The in-memory value already holds the change while the file still holds the old value.
      EXPECT_EQ(defaultInt(c.key), c.stored);
      EXPECT_EQ(inFile(c.key), before);
      ShownFeedback::dismissPrompt();
    }
    // Waiting past the retry interval lets the pending write be tried again and reach the file.
    MainLoop::advance(PendingWrites::kRetryInterval + 0.5);
    EXPECT_EQ(inFile(c.key), c.stored);
    EXPECT_EQ(switchOf(c.section, c.row)->isOn(), c.on);
  }
  // Written as it should be, a change says nothing.
  ASSERT_TRUE(ScreenDriver::tap(switchOf(1, 1)));
  EXPECT_EQ(ShownFeedback::shownPrompt(), "");
  EXPECT_EQ(inFile("shake_key"), 2);
}

TEST_F(UISetupViewControllerTest, TheSidePanelShowsWhatTheSettingsChanged) {
  auto holder = std::make_shared<PanelHolder>();
  // Set before the screen opens, so the app's "myViewController" lookup finds this panel.
  UIApplication::sharedApplication()->setDelegate(holder);
  // view() is touched first so the panel loads its views; a null table fails the assert.
  auto panelTable = holder->panel->view() ? holder->panel->settingTableView() : nullptr;
  ASSERT_TRUE(panelTable);
  auto shown = [&](long r) {
    panelTable->layoutIfNeeded();
    auto cell = panelTable->cellForRowAtIndexPath(NSIndexPath{0, r});
    // -2 stands for no cell or no segmented control, so a missing control differs from any shown
    // index.
    if (!cell) return -2L;
    for (const auto& sub : cell->contentView()->subviews())
      if (auto control = std::dynamic_pointer_cast<UISegmentedControl>(sub))
        return control->selectedSegmentIndex();
    return -2L;
  };
  // Read before opening, so each change is measured against the panel's starting state.
  const long soundsBefore = shown(2), themeBefore = shown(1);
  screen = open();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(ScreenDriver::tap(switchOf(0, 2)));
  EXPECT_NE(shown(2), soundsBefore);
  ASSERT_TRUE(ScreenDriver::tap(switchOf(0, 1)));
  EXPECT_NE(shown(1), themeBefore);
  // Reset so later tests do not run with this holder as delegate.
  UIApplication::sharedApplication()->setDelegate(nullptr);
}

TEST_F(UISetupViewControllerTest, ClearingAsksFirstThenEmptiesTheCachesAndReloads) {
  auto feedback = ShownFeedback::install();
  std::string lib = UIFilePath::libraryPath();
  // One file in a nested folder, one directly under Caches, and ziza.json under Library itself,
  // which clearing also removes.
  fs::create_directories(lib + "/Caches/img/ziza");
  std::ofstream(lib + "/Caches/img/ziza/a.jpg") << "jpeg";
  std::ofstream(lib + "/Caches/page.txt") << "page";
  std::ofstream(lib + "/ziza.json") << "{}";
  screen = open();
  ASSERT_TRUE(screen);

  // "取消" removes nothing; row (0, 3) beside its switch asks the same as row (1, 3).
  for (auto [section, r] : {std::pair{1L, 3L}, std::pair{0L, 3L}}) {
    ASSERT_TRUE(tapRow(section, r));
    MainLoop::advance(0.5);
    auto sheets = UIActionSheet::visibleActionSheets();
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0]->title(), "确定要清除所有缓存吗？");
    EXPECT_EQ(sheets[0]->buttonTitleAtIndex(0), "确定");
    EXPECT_EQ(sheets[0]->buttonTitleAtIndex(sheets[0]->cancelButtonIndex()), "取消");
    ASSERT_TRUE(ScreenDriver::tapText("取消"));
    MainLoop::advance(0.5);
    EXPECT_TRUE(fs::exists(lib + "/Caches/page.txt"));
  }
  // Tapping row (0, 3) asked about the caches without flipping its own switch.
  EXPECT_TRUE(switchOf(0, 3)->isOn());

  // Cleared so the sounds checked next come only from the clearing.
  feedback->clear();
  ASSERT_TRUE(tapRow(1, 3));
  MainLoop::advance(0.5);
  ASSERT_TRUE(ScreenDriver::tapText("确定"));
  EXPECT_EQ(ShownFeedback::shownBusyBox(), "正在删除中...");
  EXPECT_EQ(ShownFeedback::sounds(), std::vector<std::string>{"shanchu.caf"});
  // Right after confirming, the busy box and the sound come first; the files are still there until
  // the loop advances.
  EXPECT_TRUE(fs::exists(lib + "/Caches/page.txt"));
  MainLoop::advance(0.1);
  // Caches itself is kept, emptied of files and folders.
  EXPECT_TRUE(fs::is_directory(lib + "/Caches"));
  EXPECT_TRUE(fs::is_empty(lib + "/Caches"));
  EXPECT_FALSE(fs::exists(lib + "/ziza.json"));
  EXPECT_EQ(ShownFeedback::shownPrompt(), "删除完成！");
  // After clearing, the table reloads (kBindAccountOk 122) and the channel screen is told
  // (kChannelRefresh 124).
  EXPECT_EQ(bus->count(kBindAccountOk, 122), 1);
  EXPECT_EQ(bus->count(kChannelRefresh, 124), 1);
}

TEST_F(UISetupViewControllerTest, WithSoundsOffClearingIsSilent) {
  auto feedback = ShownFeedback::install();
  UIBkImageView::changeCurSelect(false, 9);
  screen = open();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(tapRow(1, 3));
  MainLoop::advance(0.5);
  ASSERT_TRUE(ScreenDriver::tapText("确定"));
  MainLoop::advance(0.2);
  // With sounds off nothing is played, yet the same completion prompt is shown.
  EXPECT_TRUE(ShownFeedback::sounds().empty());
  EXPECT_EQ(ShownFeedback::shownPrompt(), "删除完成！");
}

// Marks the file immutable (or not): not even the superuser can remove it.  False where the
// file system does not let the flag be set.
bool setImmutable(const std::string& path, bool on) {
  // A read-only descriptor is enough for the flag ioctls.
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  int flags = 0;
  // The current flags are read first so only the immutable bit changes.
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  // False when the open or either ioctl fails; the descriptor is closed either way.
  return done;
}

TEST_F(UISetupViewControllerTest, AClearingThatLeavesAFileBehindSaysItFailed) {
  auto feedback = ShownFeedback::install();
  std::string lib = UIFilePath::libraryPath();
  fs::create_directories(lib + "/Caches/img");
  std::string stuck = lib + "/Caches/img/stuck.jpg";
  std::ofstream(stuck) << "jpeg";
  std::ofstream(lib + "/Caches/page.txt") << "page";
  // Skipped where the flag cannot be set, for instance without the privilege for it.
  if (!setImmutable(stuck, true)) GTEST_SKIP() << "no immutable files here";
  screen = open();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(tapRow(1, 3));
  MainLoop::advance(0.5);
  ASSERT_TRUE(ScreenDriver::tapText("确定"));
  MainLoop::advance(0.1);
  bool left = fs::exists(stuck);
  // The flag is cleared before any check so the file can be removed after the test.
  setImmutable(stuck, false);
  EXPECT_TRUE(left);
  EXPECT_EQ(ShownFeedback::shownPrompt(), "删除失败！");
  // The table reloads and the channel screen hears of it all the same.
  EXPECT_EQ(bus->count(kBindAccountOk, 122), 1);
  EXPECT_EQ(bus->count(kChannelRefresh, 124), 1);
}

TEST_F(UISetupViewControllerTest, FeedbackOpensTheComposerOfItsKindWithoutTheNavigationBar) {
  auto& composers = record<OpenStatusComposer>();
  screen = open();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(tapRow(2, 0));
  ClientPlatformAccount::setCurrent(std::make_shared<apitest::BoundAccount>());
  // The first tap had no bound account and opens a type 13 composer; after binding the same row
  // opens type 11.
  ASSERT_TRUE(tapRow(2, 0));
  ASSERT_EQ(composers.size(), 2u);
  EXPECT_EQ(composers[0].type, 13);
  EXPECT_EQ(composers[1].type, 11);
  for (const auto& c : composers) {
    EXPECT_EQ(c.title, "意见反馈");
    EXPECT_TRUE(c.hidesNavigationBar);
  }
  // The home screen's bar stays hidden after both openings.
  EXPECT_TRUE(navigation->isNavigationBarHidden());
}

TEST_F(UISetupViewControllerTest, TheRowsOfOtherScreensOpenThem) {
  auto& accounts = record<OpenAccount>();
  auto& helps = record<OpenHelp>();
  screen = open();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(tapRow(1, 2));
  // The opener call is captured and counted without advancing the loop.
  EXPECT_EQ(accounts.size(), 1u);
  ASSERT_TRUE(tapRow(2, 1));
  EXPECT_EQ(helps.size(), 1u);
  ASSERT_TRUE(tapRow(2, 2));
  MainLoop::advance(0.5);
  EXPECT_EQ(top()->className(), "UIMoreAboutViewController");
  navigation->popViewControllerAnimated(false);
  MainLoop::advance(0.5);
  // The background row, with its disclosure indicator, pushes the background picker.
  ASSERT_TRUE(tapRow(1, 0));
  MainLoop::advance(0.5);
  EXPECT_TRUE(std::dynamic_pointer_cast<UIBackGrounViewController>(top()));
  // The rows with a control do nothing themselves.
  navigation->popViewControllerAnimated(false);
  MainLoop::advance(0.5);
  // Rows 0 to 2 only: row (0, 3) asks about clearing the caches, as the clearing test shows.
  for (long r = 0; r < 3; ++r) {
    ASSERT_TRUE(tapRow(0, r));
    MainLoop::advance(0.5);
    EXPECT_EQ(top(), screen);
    EXPECT_TRUE(UIActionSheet::visibleActionSheets().empty());
  }
}

}  // namespace
