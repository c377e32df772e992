// The friend picker: its list from the platform server's friend pages (a bound reader on the
// in-process platform server) or from its own cache, the index sections, the search over the
// list, checking people and what it hands back to the composer that opened it.
#include <filesystem>

#include "Foundation/NSUserDefaults.h"
#include "SocialScreenTest.h"
#include "core/RequestType.h"
#include "core/UIFilePath.h"
#include "screens/social/UIFriendListViewCtrl.h"
#include "support/FileSizeLimit.h"
#include "support/ui/GoldenImage.h"

namespace {

using socialtest::SocialScreenTest;
using Strings = std::vector<std::string>;

class UIFriendListViewCtrlTest : public SocialScreenTest {
 protected:
  void SetUp() override {
    SocialScreenTest::SetUp();
    // An empty friend cache is as good as none.
    UIFilePath::saveAttendArray({});
    auto defaults = NSUserDefaults::standardUserDefaults();
    for (const auto& k :
         {UIFriendListViewCtrl::getDefaultKey(), UIFriendListViewCtrl::getDefaultNameKey(),
          UIFriendListViewCtrl::getDefaultPhotoKey()})
      defaults->removeObjectForKey(k);
  }

  // Opens the picker in friend mode as a composer does, letting `seconds` pass for the push.
  std::shared_ptr<UIFriendListViewCtrl> open(double seconds = 1) {
    auto picker = UIFriendListViewCtrl::initWithNibName("UIFriendListViewCtrl");
    picker->setSelDelegate(std::weak_ptr<SelectFriendDelegate>(composer));
    nav->pushViewController(picker, true);
    MainLoop::advance(seconds);
    return picker;
  }

  static void cacheFriends(const Strings& nicks) {
    Strings lines;
    for (const auto& nick : nicks)
      lines.push_back("http://img.example/" + std::to_string(lines.size()) + ".jpg|~|id-" + nick +
                      "|~|" + nick);
    UIFilePath::saveAttendArray(lines);
  }

  // Searches through the bar as a reader does: tap, type, the search key.
  static void search(const std::shared_ptr<UIFriendListViewCtrl>& picker, const std::string& q) {
    auto bar = picker->searchBar();
    if (!bar->isEditing()) {
      ASSERT_TRUE(ScreenDriver::tap(bar->searchField()));
    }
    bar->setText(q);
    ASSERT_TRUE(ScreenDriver::pressReturn());
    MainLoop::advance(0.1);
  }
  static Strings found(const std::shared_ptr<UIFriendListViewCtrl>& picker) {
    Strings out;
    for (const auto& row : picker->filteredArray()) out.push_back(row->name);
    return out;
  }
};

TEST(UIFriendListSections, ANameGoesUnderItsInitial) {
  struct Case {
    const char* name;
    char section;
  };
  for (const Case& c : std::initializer_list<Case>{{"张三", 'Z'},
                                                   {"ann", 'A'},
                                                   {"Bob", 'B'},
                                                   {"设备厂商", 'S'},
                                                   {"9lives", '#'},
                                                   {"@home", '#'},
                                                   {"*star", '*'},
                                                   {"#tag", '#'},
                                                   {"", '#'},
                                                   {"😀", '#'},
                                                   {"ü", '#'}}) {
    SCOPED_TRACE(c.name);
    size_t s = UIFriendListViewCtrl::sectionOfName(c.name);
    ASSERT_LT(s, UIFriendListViewCtrl::kSections);
    EXPECT_EQ(UIFriendListViewCtrl::kIndex[s], c.section);
  }
}

TEST_F(UIFriendListViewCtrlTest, TheFriendsComeInPagesOf200AndAreCachedOnceAtTheEnd) {
  auto data = platformData();
  for (int i = 0; i < 450; ++i) {
    int64_t id = 3200000000 + i;
    data["users"].push_back({{"id", id},
                             {"screen_name", "友" + std::to_string(i)},
                             {"name", "name" + std::to_string(i)},
                             {"profile_image_url", "http://img.example/" + std::to_string(i)}});
    data["friendships"].push_back({kReader, id});
  }
  bindReader(data);
  // The clock stands while a page is on its way: the three come as the picker is pushed, and the
  // load ends a second after the last.
  auto picker = open(0.9);
  const std::string uid = std::to_string(kReader);
  ASSERT_TRUE(waitFor([&] {
    return requests(toInt(RequestType::PlatformFriends)).size() == 3 && picker->pageNo() == 3;
  }));
  auto pages = requests(toInt(RequestType::PlatformFriends));
  EXPECT_EQ(BusRecorder::texts(pages[0].data), (Strings{uid, "200", "0"}));
  EXPECT_EQ(BusRecorder::texts(pages[1].data), (Strings{uid, "200", "200"}));
  EXPECT_EQ(BusRecorder::texts(pages[2].data), (Strings{uid, "200", "400"}));
  auto asked = platform->requests("/2/friendships/friends.json");
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[2].paramOr("cursor"), "400");
  // The reader's two demo friends and the 450.
  ASSERT_EQ(picker->dataArray()->info.size(), 452u);
  auto cached = UIFilePath::readAttendArray();
  ASSERT_TRUE(cached);
  ASSERT_EQ(cached->size(), 452u);
  // Head, name and screen name, as the platform gave them.
  EXPECT_EQ(cached->back(), picker->dataArray()->info.back()->head + "|~|name449|~|友449");
  EXPECT_EQ(cached->back().rfind("https://", 0), 0u) << cached->back();
  // Every friend is placed once.
  size_t placed = 0;
  for (const auto& rows : picker->sectionArray()) placed += rows.size();
  EXPECT_EQ(placed, 452u);
  EXPECT_TRUE(picker->isInRefresh());
  MainLoop::advance(0.2);
  EXPECT_FALSE(picker->isInRefresh());
}

TEST_F(UIFriendListViewCtrlTest, TheMainRoadTicksAFriendAndHandsTheNameBack) {
  bindReader(platformData());
  auto picker = open();
  ASSERT_TRUE(waitFor([&] { return !picker->dataArray()->info.empty(); }));
  MainLoop::advance(1.1);
  // 设备厂商 under "S", 行业编辑部 under "X".
  EXPECT_EQ(rowTexts(picker->DataTable()), (Strings{"19:设备厂商", "24:行业编辑部"}));
  EXPECT_EQ(picker->tableViewTitleForHeaderInSection(picker->DataTable(), 19), "S");
  EXPECT_EQ(picker->sectionIndexTitlesForTableView(picker->DataTable()),
            (Strings{"{search}", "S", "X"}));
  ASSERT_TRUE(ScreenDriver::tapText("设备厂商"));
  auto cell = picker->DataTable()->cellForRowAtIndexPath(NSIndexPath{19, 0});
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->accessoryType(), UITableViewCellAccessoryType::Checkmark);
  ASSERT_TRUE(ScreenDriver::tapText("确定"));
  MainLoop::advance(1);
  EXPECT_EQ(composer->handed, Strings{" @设备厂商 "});
  EXPECT_EQ(nav->topViewController(), composer);
}

TEST_F(UIFriendListViewCtrlTest, SearchMatchesByPrefixContainmentAndInitials) {
  cacheFriends({"张三", "ann", "Ann", "李四", "bob"});
  auto picker = open();
  EXPECT_TRUE(requests(toInt(RequestType::PlatformFriends)).empty());
  struct Case {
    std::string query;
    Strings expected;
  };
  for (const Case& c : std::vector<Case>{{"zs", {"张三"}},
                                         {"三", {"张三"}},
                                         {"AN", {"ann", "Ann"}},
                                         {"", {"张三", "ann", "Ann", "李四", "bob"}},
                                         {"l", {"李四"}},
                                         {" ", {}}}) {
    SCOPED_TRACE(c.query);
    ShownFeedback::dismissPrompt();
    search(picker, c.query);
    EXPECT_TRUE(picker->isSearch());
    EXPECT_EQ(found(picker), c.expected);
    EXPECT_EQ(rowTexts(picker->filteredTable()), c.expected);
    EXPECT_EQ(ShownFeedback::shownPrompt(), c.expected.empty() ? "抱歉，没有找到相关的结果。" : "");
  }
  // The index is off while searching and back after cancel.
  EXPECT_TRUE(picker->sectionIndexTitlesForTableView(picker->DataTable()).empty());
  picker->searchBar()->setShowsCancelButton(true);
  ShownFeedback::dismissPrompt();
  ASSERT_TRUE(ScreenDriver::tap(picker->searchBar()->subviews()[0]));
  EXPECT_FALSE(picker->isSearch());
  EXPECT_EQ(picker->searchBar()->text(), "");
  EXPECT_FALSE(picker->filteredTable()->superview());
  EXPECT_EQ(picker->sectionIndexTitlesForTableView(picker->DataTable()),
            (Strings{"{search}", "A", "B", "L", "Z"}));
}

TEST_F(UIFriendListViewCtrlTest, TheHandBackListsTheCheckedInTheOrderChecked) {
  cacheFriends({"张三", "Ann", "bob"});
  {
    auto picker = open();
    ASSERT_TRUE(ScreenDriver::tapText("确定"));
    MainLoop::advance(1);
  }
  auto picker = open();
  ASSERT_TRUE(ScreenDriver::tapText("Ann"));
  ASSERT_TRUE(ScreenDriver::tapText("bob"));
  ASSERT_TRUE(ScreenDriver::tapText("张三"));
  ASSERT_TRUE(ScreenDriver::tapText("bob"));  // un-checked again
  ASSERT_TRUE(ScreenDriver::tapText("确定"));
  MainLoop::advance(1);
  EXPECT_EQ(composer->handed, (Strings{" ", " @Ann @张三 "}));
}

TEST_F(UIFriendListViewCtrlTest, TheLastTappedFriendIsRecentAndChecksTogetherWithTheirLetter) {
  cacheFriends({"张三", "Ann"});
  {
    auto picker = open();
    ASSERT_TRUE(ScreenDriver::tapText("张三"));
    picker->back({});
    MainLoop::advance(1);
  }
  auto picker = open();
  EXPECT_EQ(rowTexts(picker->DataTable()), (Strings{"0:张三", "1:Ann", "26:张三"}));
  EXPECT_EQ(picker->tableViewTitleForHeaderInSection(picker->DataTable(), 0), "最近联系");
  EXPECT_EQ(picker->sectionIndexTitlesForTableView(picker->DataTable()),
            (Strings{"{search}", "*", "A", "Z"}));
  // Checked in the search results: checked under "*" and under "Z".
  search(picker, "zs");
  ASSERT_EQ(found(picker), Strings{"张三"});
  picker->tableViewDidSelectRowAtIndexPath(picker->filteredTable(), NSIndexPath{0, 0});
  EXPECT_TRUE(picker->sectionArray()[0][0]->select);
  EXPECT_TRUE(picker->sectionArray()[26][0]->select);
  ASSERT_EQ(picker->selectPeople().size(), 1u);
  // Un-checked under "*": gone from the hand-back.
  picker->searchBarCancelButtonClicked(picker->searchBar());
  picker->tableViewDidSelectRowAtIndexPath(picker->DataTable(), NSIndexPath{0, 0});
  EXPECT_FALSE(picker->sectionArray()[26][0]->select);
  EXPECT_TRUE(picker->selectPeople().empty());
}

TEST_F(UIFriendListViewCtrlTest, AFriendPageThatIsNoListKeepsTheRowsAndSaysSo) {
  cacheFriends({"张三", "Ann"});
  auto picker = open();
  const Strings before = rowTexts(picker->DataTable());
  for (const char* reply : {"not json", "{}", R"({"users":"x"})", R"({"users":[]})"}) {
    SCOPED_TRACE(reply);
    ShownFeedback::dismissPrompt();
    picker->requestFansOk(Value(reply));
    EXPECT_EQ(ShownFeedback::shownPrompt(), "暂无数据");
    EXPECT_EQ(rowTexts(picker->DataTable()), before);
    EXPECT_FALSE(picker->isInRefresh());
  }
  // The cache is kept.
  EXPECT_EQ(UIFilePath::readAttendArray()->size(), 2u);
}

TEST_F(UIFriendListViewCtrlTest, AvatarsComeDownForTheRowsOnScreenAndReplaceTheLoadingPicture) {
  UIFilePath::saveAttendArray({server.url("/pic/thumbnail/avatar1.jpg") + "|~|a|~|Ann",
                               server.url("/pic/thumbnail/nothing") + "|~|b|~|bob"});
  for (const char* name : {"/pic/thumbnail/avatar1.jpg", "/pic/thumbnail/nothing"})
    if (auto path = UIFilePath::getImageWithPath(server.url(name))) std::filesystem::remove(*path);
  auto picker = open();
  auto avatarOf = [&](long section) {
    auto cell = picker->DataTable()->cellForRowAtIndexPath(NSIndexPath{section, 0});
    return cell ? cell->contentView()->dump() : std::string();
  };
  ASSERT_TRUE(waitFor([&] { return avatarOf(1).find("loading") == std::string::npos; }));
  // The address that gives no picture keeps the loading picture.
  EXPECT_NE(avatarOf(2).find("loading"), std::string::npos) << avatarOf(2);
  EXPECT_TRUE(std::filesystem::exists(
      *UIFilePath::getImageWithPath(server.url("/pic/thumbnail/avatar1.jpg"))));
}

TEST_F(UIFriendListViewCtrlTest, ACacheWriteThatFailsKeepsTheCacheBeforeIt) {
  cacheFriends({"张三", "Ann"});
  auto picker = open();
  std::string page = "{\"users\":[";
  for (int i = 0; i < 300; ++i)
    page += std::string(i ? "," : "") + "{\"id\":" + std::to_string(3200000000 + i) +
            ",\"screen_name\":\"友" + std::to_string(i) + "\",\"name\":\"n" + std::to_string(i) +
            "\",\"profile_image_url\":\"http://img.example/" + std::to_string(i) + ".png\"}";
  page += "],\"next_cursor\":0}";
  {
    // A disk that is full for anything over 4 KB: the new list cannot be written.
    testsupport::FileSizeLimit full(4096);
    ASSERT_TRUE(full.applied());
    picker->requestFansOk(Value(page));
  }
  ASSERT_EQ(picker->dataArray()->info.size(), 300u);
  auto cached = UIFilePath::readAttendArray();
  ASSERT_TRUE(cached);
  EXPECT_EQ(cached->size(), 2u);
}

// With friends under every letter, the section index runs down the right edge from beside the
// search field, which ends where the index begins; the index's search entry is a magnifying
// glass, not a letter that would read as "Q" over the field (golden looked at).
TEST_F(UIFriendListViewCtrlTest, Golden_TheIndexStandsBesideTheSearchFieldNotOverIt) {
  Strings nicks;
  for (char c = 'a'; c <= 'z'; ++c) nicks.push_back(std::string(1, c) + "reader");
  cacheFriends(nicks);
  auto picker = open();
  MainLoop::advance(1.1);
  window->layoutIfNeeded();
  auto table = picker->DataTable();
  std::shared_ptr<UIView> index;
  for (const auto& sub : table->subviews())
    if (sub->className() == "UITableViewIndex") index = sub;
  ASSERT_TRUE(index) << window->dump();
  auto field = picker->searchBar()->searchField();
  CGRect indexShown = index->convertRectToView(index->bounds(), nullptr);
  CGRect fieldShown = field->convertRectToView(field->bounds(), nullptr);
  EXPECT_LE(CGRectGetMaxX(fieldShown), CGRectGetMinX(indexShown)) << window->dump();
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "friend_picker_index"));
}

}  // namespace
