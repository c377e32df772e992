// Cached lists, pruning and clean-up of the file layout, on real files under a fresh app home.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Common/JXKit/NSString+JXKitDeserializing.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSPropertyList.h"
#include "UIKit/UIDevice.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImage.h"
#include "core/NSGlobe.h"
#include "core/NSObject+UIViewBusy.h"
#include "core/UIFilePath.h"
#include "support/MainLoop.h"
#include "support/ShownFeedback.h"
#include "support/TestImages.h"

namespace fs = std::filesystem;

namespace {

// The Library folder under the app's home; each test's Caches paths are built from it.
std::string lib() {
  return NSLibraryDirectory();
}

// Parent folders are made first, and the temporary stream flushes and closes at the end of the
// statement, so the file is complete before the next line reads it.
void writeBytes(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string pngOf(int w, int h) {
  // Scale 1 keeps pixel size equal to point size, so a 120 by 100 drawing gives an image 120
  // pixels wide.
  UIGraphicsBeginImageContextWithOptions(CGSizeMake(w, h), false, 1);
  auto ctx = UIGraphicsGetCurrentContext();
  ctx->setRGBFillColor(1, 0, 0, 1);
  ctx->fillRect(CGRectMake(0, 0, w, h));
  auto image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return *UIImagePNGRepresentation(image);
}

std::string twoFrameGIF() {
  GIFSpec spec = threeFrameGIF();
  // Dropping the third frame leaves an animated picture of exactly two frames.
  spec.frames.pop_back();
  return writeGIF(spec);
}

TEST(UIFilePathCaches, IdListsRoundTripAndMissingOnesReadAsNone) {
  EXPECT_FALSE(UIFilePath::readArrayFile());
  EXPECT_FALSE(UIFilePath::readLikeArray());
  EXPECT_FALSE(UIFilePath::readLikeProductArray());
  EXPECT_FALSE(UIFilePath::readAttendArray());
  const std::vector<std::string> ids = {"3590000001", "3590000002"};
  EXPECT_TRUE(UIFilePath::saveFileByArray(ids));
  EXPECT_TRUE(UIFilePath::saveLikeArray({"7"}));
  EXPECT_TRUE(UIFilePath::saveArray({"p1"}));
  // A second name writes that file under Caches; without one, saveArray writes the list that
  // readLikeProductArray reads back.
  EXPECT_TRUE(UIFilePath::saveArray({"c1"}, "likeCompany.txt"));
  EXPECT_TRUE(UIFilePath::saveAttendArray({"9"}));
  EXPECT_EQ(UIFilePath::readArrayFile(), ids);
  EXPECT_EQ(UIFilePath::readLikeArray(), std::vector<std::string>{"7"});
  EXPECT_EQ(UIFilePath::readLikeProductArray(), std::vector<std::string>{"p1"});
  EXPECT_EQ(UIFilePath::readAttendArray(), std::vector<std::string>{"9"});
  // Property-list arrays where the lists live.
  EXPECT_EQ(propertyListWithContentsOfFile(UIFilePath::likeStatusPath()),
            Value(makeArray({Value("7")})));
  EXPECT_TRUE(fs::exists(lib() + "/Caches/likeCompany.txt"));
  EXPECT_TRUE(fs::exists(UIFilePath::localPath(6)));

  // The text's UTF-8 bytes are written unchanged and read back byte for byte.
  EXPECT_TRUE(UIFilePath::saveToFile("行情", lib() + "/Caches/note.txt"));
  EXPECT_EQ(dataWithContentsOfFile(lib() + "/Caches/note.txt"), "行情");
}

TEST(UIFilePathCaches, TheDownloadRecordKeepsThe100NewestPictures) {
  std::string folder = lib() + "/Caches/img/ziza/pic";
  // 101 pictures recorded out of order: time 1000 + i, picture i.
  std::vector<int> order;
  // 37 and 101 share no factor, so (i * 37) % 101 visits each of 0 to 100 once, in the order 0,
  // 37, 74, 10, 47 and so on, never by time.
  for (int i = 0; i < 101; ++i) order.push_back((i * 37) % 101);
  for (int i : order) {
    std::string file = folder + "/p" + std::to_string(i) + ".jpg";
    writeBytes(file, "jpg");
    writeBytes(UIFilePath::keptThumbnailPath(file), "thumb");
    UIFilePath::saveDownLoadPathRecode(file, 0, 1000 + i);
  }
  UIFilePath::saveDownLoadPathRecode("", 0, 5);  // not recorded
  ValueArray record = arrayWithContentsOfFile(UIFilePath::getSaveRecordPath());
  ASSERT_TRUE(record);
  ASSERT_EQ(record->count(), 101u);
  EXPECT_EQ(record->objectAtIndex(0), Value::dictionaryOf({{"1000", Value(folder + "/p0.jpg")}}));

  // With 101 entries the clean keeps 100, sorted newest first, and deletes the oldest picture
  // (time 1000) along with its kept thumbnail.
  UIFilePath::cleanImageCache();
  record = arrayWithContentsOfFile(UIFilePath::getSaveRecordPath());
  ASSERT_EQ(record->count(), 100u);
  // Newest first; only the oldest picture and its entry went.
  EXPECT_EQ(record->objectAtIndex(0)["1100"], Value(folder + "/p100.jpg"));
  EXPECT_EQ(record->objectAtIndex(99)["1001"], Value(folder + "/p1.jpg"));
  // The oldest picture's kept thumbnail went with it.
  EXPECT_FALSE(fs::exists(folder + "/p0.jpg"));
  EXPECT_FALSE(fs::exists(UIFilePath::keptThumbnailPath(folder + "/p0.jpg")));
  for (int i = 1; i < 101; ++i) {
    EXPECT_TRUE(fs::exists(folder + "/p" + std::to_string(i) + ".jpg"));
    EXPECT_TRUE(
        fs::exists(UIFilePath::keptThumbnailPath(folder + "/p" + std::to_string(i) + ".jpg")));
  }

  // 100 entries are left exactly as they are.
  auto before = dataWithContentsOfFile(UIFilePath::getSaveRecordPath());
  // Once exactly 100 entries remain, the clean rewrites nothing: the file's bytes stay the same.
  UIFilePath::cleanImageCache();
  EXPECT_EQ(dataWithContentsOfFile(UIFilePath::getSaveRecordPath()), before);
}

TEST(UIFilePathCaches, ArticlePagesAreCutTo99OldestFirstOnceThereAre100) {
  std::string folder = lib() + "/Caches/HTML/NewsReader";
  auto page = [&](int i) { return folder + "/a" + std::to_string(i) + ".html"; };
  auto now = fs::file_time_type::clock::now();
  // Pages 0 ... 98 and the stylesheet, page i i minutes old (the stylesheet the newest).
  for (int i = 0; i < 99; ++i) {
    writeBytes(page(i), "<html/>");
    // Ages are set explicitly, so which page is oldest does not hang on how fast the files were
    // written.
    fs::last_write_time(page(i), now - std::chrono::minutes(i + 1));
  }
  writeBytes(UIFilePath::cssFilePath(), "p{}");
  auto count = [&] {
    // The stylesheet lies in the same folder, so it counts: 99 pages plus it make the 100 that
    // start the cut.
    return std::distance(fs::directory_iterator(folder), fs::directory_iterator{});
  };
  ASSERT_EQ(count(), 100);
  // Only page 98, at 99 minutes the oldest, goes; the newer stylesheet stays.
  UIFilePath::removeLocalHTMLFile();
  EXPECT_EQ(count(), 99);
  EXPECT_FALSE(fs::exists(page(98)));  // the oldest
  EXPECT_TRUE(fs::exists(page(97)));
  EXPECT_TRUE(fs::exists(UIFilePath::cssFilePath()));
  // At 99 entries nothing is cut.
  UIFilePath::removeLocalHTMLFile();
  EXPECT_EQ(count(), 99);
}

TEST(UIFilePathCaches, CacheGroupsClearWhatTheyName) {
  auto feedback = ShownFeedback::install();
  std::string comments = UIFilePath::cacheCommentPath("1");
  std::string retweets = UIFilePath::cacheRetweetPath("1");
  std::string products = UIFilePath::cacheProductPath("1");
  std::string page = UIFilePath::getChannelFilePath(14, "5");
  std::string account = UIFilePath::localPath(5);
  for (const auto& f : {comments, retweets, products, page, account}) writeBytes(f, "{}");

  // Only the product cache goes; the comment cache remains.
  UIFilePath::removeLocalProductFile();
  EXPECT_FALSE(fs::exists(products));
  EXPECT_TRUE(fs::exists(comments));
  UIFilePath::removeFileType(4);  // the content server's channel pages
  EXPECT_FALSE(fs::exists(page));
  EXPECT_TRUE(fs::exists(comments));
  // Group 1 takes the comment cache and localPath(5) together but leaves retweets.
  UIFilePath::removeFileType(1);  // the platform account's data
  EXPECT_FALSE(fs::exists(comments));
  EXPECT_FALSE(fs::exists(account));
  EXPECT_TRUE(fs::exists(retweets));
  UIFilePath::removeFileType(7);  // no such group
  EXPECT_TRUE(fs::exists(retweets));

  // The settings screen's clearing: the busy overlay at once, the clearing 0.1 s later.
  MainLoop::install();
  UIFilePath::removeFileType(3, Value("token"));
  EXPECT_EQ(ShownFeedback::shownBusyBox(), "正在删除中...");
  EXPECT_TRUE(fs::exists(retweets));
  MainLoop::advance(0.1);
  EXPECT_FALSE(fs::exists(retweets));
  // Clearing group 3 leaves Caches as a folder for later writes.
  EXPECT_TRUE(fs::is_directory(lib() + "/Caches"));
  EXPECT_EQ(ShownFeedback::shownBusyBox(), "");
  EXPECT_EQ(ShownFeedback::shownPrompt(), "删除完成！");
}

// A channel's pages go, whatever their page, cursor or list address; the pages of channels
// whose numbers only begin or end like it stay.
TEST(UIFilePathCaches, AChannelsPagesGoAndNoOtherChannels) {
  // Two of these carry a page, a cursor or a since-id, yet all three are removed for channel "5".
  std::vector<std::string> gone = {UIFilePath::getChannelFilePath(14, "5"),
                                   UIFilePath::getChannelFilePath(14, "5", 2, 3589120000010038),
                                   UIFilePath::getChannelFilePathSinceId(14, "5", 1, 42)};
  std::vector<std::string> kept = {
      UIFilePath::getChannelFilePath(14, "55"), UIFilePath::getChannelFilePath(14, "15", 2, 7),
      UIFilePath::getChannelFilePath(0, "51"), UIFilePath::getChannelFilePath(1, "5")};
  for (const auto& list : {gone, kept})
    for (const auto& f : list) writeBytes(f, "{}");
  UIFilePath::removeChannelPages("5");
  for (const auto& f : gone) EXPECT_FALSE(fs::exists(f)) << f;
  for (const auto& f : kept) EXPECT_TRUE(fs::exists(f)) << f;
  // An empty channel matches no page, so every kept file survives.
  UIFilePath::removeChannelPages("");  // names no channel
  for (const auto& f : kept) EXPECT_TRUE(fs::exists(f)) << f;
}

TEST(UIFilePathCaches, CountersMergeIntoTheCachedPage) {
  std::string path = UIFilePath::getChannelFilePath(14, "5");
  const std::string page = R"({"next_cursor":7,"statuses":[{"eid":11,"text":"a","likes_count":0},)"
                           R"({"eid":12,"text":"b"},{"eid":13,"text":"c","likes_count":4}]})";
  writeBytes(path, page);
  // Malformed or empty replies change nothing.
  for (const char* reply : {"", "[]", "{}", "not json"}) UIFilePath::updateLikeCount(reply, path);
  EXPECT_EQ(dataWithContentsOfFile(path), page);

  // Entries are matched by id to eid: likes, C_rt_num and C_cmt_num become likes_count,
  // reposts_count and comments_count, closed 1 drops status 12, and status 13, absent from the
  // reply, stays untouched.
  UIFilePath::updateLikeCount(
      R"([{"id":11,"closed":0,"likes":5,"C_rt_num":2,"C_cmt_num":3},{"id":12,"closed":1}])", path);
  Value merged = objectFromJSONString(*dataWithContentsOfFile(path));
  EXPECT_EQ(merged["next_cursor"].intValue(), 7);
  Value statuses = merged["statuses"];
  ASSERT_EQ(statuses.count(), 2u);  // the closed one went
  EXPECT_EQ(statuses[0]["likes_count"].intValue(), 5);
  EXPECT_EQ(statuses[0]["reposts_count"].intValue(), 2);
  EXPECT_EQ(statuses[0]["comments_count"].intValue(), 3);
  EXPECT_EQ(statuses[0]["text"], Value("a"));
  EXPECT_EQ(statuses[1]["eid"].intValue(), 13);
  EXPECT_EQ(statuses[1]["likes_count"].intValue(), 4);
  EXPECT_TRUE(statuses[1]["reposts_count"].isNil());

  // Counters the page already holds leave the file untouched (its bytes and its time); one
  // count that differs, or a count held as text, rewrites it.
  const std::string held = *dataWithContentsOfFile(path);
  const auto heldTime = fs::last_write_time(path);
  const std::string same = R"([{"id":11,"closed":0,"likes":5,"C_rt_num":2,"C_cmt_num":3}])";
  // All three counts match, so the file is not rewritten and its time is kept.
  UIFilePath::updateLikeCount(same, path);
  EXPECT_EQ(dataWithContentsOfFile(path), held);
  EXPECT_EQ(fs::last_write_time(path), heldTime);
  UIFilePath::updateLikeCount(R"([{"id":11,"closed":0,"likes":6,"C_rt_num":2,"C_cmt_num":3}])",
                              path);
  EXPECT_EQ(
      objectFromJSONString(*dataWithContentsOfFile(path))["statuses"][0]["likes_count"].intValue(),
      6);
  // likes_count held as the text "5" counts as a difference, so the same reply rewrites it as a
  // number.
  writeBytes(path, R"({"statuses":[{"eid":11,"likes_count":"5","reposts_count":2,)"
                   R"("comments_count":3}]})");
  UIFilePath::updateLikeCount(same, path);
  EXPECT_TRUE(
      objectFromJSONString(*dataWithContentsOfFile(path))["statuses"][0]["likes_count"].isNumber());
}

TEST(UIFilePathCaches, UpdateStampsComeFromTheUpdateCheckDocument) {
  // With no update-check file, the stamp is empty.
  EXPECT_EQ(UIFilePath::getTopicDate(), "");
  writeBytes(UIFilePath::updateDatePath(),
             R"({"otherchannels":[{"cids":"5","updt":"1"},{"cids":"topics","updt":"20130603"},)"
             R"({"cids":"dialog","updt":"20130601"}]})");
  EXPECT_EQ(UIFilePath::getTopicDate(), "20130603");
  EXPECT_EQ(UIFilePath::getDialogUpDataTime(), "20130601");
  // No entry carries the VEZI name, so its stamp is empty.
  EXPECT_EQ(UIFilePath::getVEZIUpDataTime(), "");
}

TEST(UIFilePathCaches, AnimatedPicturesAreClassedByTheirSize) {
  std::string dir = lib() + "/Caches/img/ziza/";
  // The head is padded with zero bytes up to the requested length, so the file size is set exactly
  // while the picture at the start still decodes.
  auto sized = [&](const std::string& name, const std::string& head, size_t bytes) {
    std::string data = head;
    data.resize(bytes, '\0');
    writeBytes(dir + name, data);
    return dir + name;
  };
  std::string gif = twoFrameGIF();
  ASSERT_FALSE(gif.empty());
  struct Case {
    std::string path;
    int expected;
  };
  // Two frames give 1 at 512 KB, 2 at 2 MB, 3 just past 3 MB and 0 at 5 MB; a missing .jpg gives 2
  // and a missing .gif 0.
  const Case cases[] = {
      // Two frames whatever the name, padded after the picture.
      {sized("half.png", gif, 512 * 1024), 1},
      {sized("two.jpg", gif, 2 * 1024 * 1024), 2},
      {sized("three.jpg", gif, 3 * 1024 * 1024 + 1024), 3},
      {sized("five.jpg", gif, 5 * 1024 * 1024), 0},
      // A ".gif" name is not looked into.
      {sized("five.gif", "", 5 * 1024 * 1024), 0},
      {sized("small.gif", "", 1024), 1},
      // One frame, no picture at all, no file.
      {sized("still.png", pngOf(4, 4), 600), 0},
      {sized("text.jpg", "hello", 600), 0},
      {dir + "missing.jpg", 2},
      {dir + "missing.gif", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(UIFilePath::isBigGifImage(c.path), c.expected);
  }
}

TEST(UIFilePathCaches, EmoticonNamesAreLookedUpInTheSharedTable) {
  EXPECT_EQ(UIFilePath::getBiaoQingByName("兔子"), "1");
  EXPECT_EQ(UIFilePath::getBiaoQingByName("哈哈"), "10");
  EXPECT_EQ(UIFilePath::getBiaoQingByName("good"), "64");
  EXPECT_EQ(UIFilePath::getBiaoQingByName("囧"), "94");
  // Lookup is exact: case counts, and bracketed names are not found.
  EXPECT_FALSE(UIFilePath::getBiaoQingByName("Good"));
  EXPECT_FALSE(UIFilePath::getBiaoQingByName("[哈哈]"));
  EXPECT_TRUE(UIFilePath::isInBiaoQingList("ok"));
  EXPECT_FALSE(UIFilePath::isInBiaoQingList(""));
}

TEST(UIFilePathCaches, TheCacheSizeIsShownInMegabytes) {
  fs::remove_all(lib() + "/Caches");
  // A missing Caches folder shows "0M", while an empty one shows "0.00M".
  EXPECT_EQ(UIFilePath::folderSizeWithPath(), "0M");
  fs::create_directories(lib() + "/Caches");
  EXPECT_EQ(UIFilePath::folderSizeWithPath(), "0.00M");

  writeBytes(lib() + "/Caches/img/a.jpg", std::string(1536 * 1024, 'x'));
  writeBytes(lib() + "/Caches/b.txt", std::string(100, 'x'));
  // The link points nowhere; lstat gives its own size, so the expected total counts the link
  // itself and never follows it.
  fs::create_symlink("/nonexistent/target/of/some/length", lib() + "/Caches/link");
  struct stat folder, link;
  ASSERT_EQ(::lstat((lib() + "/Caches/img").c_str(), &folder), 0);
  ASSERT_EQ(::lstat((lib() + "/Caches/link").c_str(), &link), 0);
  // Files count by content, and the img folder and link by their lstat sizes, while the starting
  // folder's own size is left out: 1572864 + 100 bytes of content plus those two.
  int64_t expected = 1536 * 1024 + 100 + folder.st_size + link.st_size;
  EXPECT_EQ(UIFilePath::_folderSizeAtPath((lib() + "/Caches/").c_str()), expected);
  EXPECT_EQ(UIFilePath::folderSizeAtPath3(lib() + "/Caches"), expected);
  char text[32];
  // The total in bytes is divided by 1024 twice; 1572964 bytes alone would show as "1.50M".
  std::snprintf(text, sizeof text, "%.2fM", double(expected) / 1024 / 1024);
  EXPECT_EQ(UIFilePath::folderSizeWithPath(), text);

  // An entry whose path would not fit in 1024 bytes is not counted; the folders on the way are.
  // A folder's own size is what the file system says once its entries are in (some grow with
  // each entry), so the folders are measured when the tree is whole.
  std::string path = lib() + "/Caches";
  std::vector<std::string> nested;
  // Each level adds 151 characters until the path passes 800, and the 250-character file name then
  // takes the full path past 1024, as asserted below.
  while (path.size() < 800) {
    path += "/" + std::string(150, 'd');
    fs::create_directory(path);
    nested.push_back(path);
  }
  writeBytes(path + "/" + std::string(250, 'f'), std::string(4096, 'x'));
  ASSERT_GE(path.size() + 251, 1024u);
  int64_t folders = 0;
  for (const auto& folder : nested) {
    struct stat st;
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    folders += st.st_size;
  }
  EXPECT_EQ(UIFilePath::_folderSizeAtPath((lib() + "/Caches").c_str()), expected + folders);
}

TEST(UIFilePathCaches, ChannelTilesComeFromTheStoreOrTheBundle) {
  auto globe = NSGlobe::getEngine();
  globe->setThemeNum(1);
  // A stored day tile wins.
  UIFilePath::getChannelFileDir(105);
  // The stored PNG is 120 wide, which tells it apart from any bundle tile.
  writeBytes(UIFilePath::getNewChannelImageTuiJian(105), pngOf(120, 100));
  auto stored = UIFilePath::getImageByName("Blue.png", 105);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->CGImage()->width(), 120u);
  // Without one, the bundle's: "channel<name>", then "channeliconID<id>".
  auto named = UIFilePath::getImageByName("Blue", 7);
  ASSERT_TRUE(named);
  EXPECT_EQ(named->name(), "channelBlue");
  auto byId = UIFilePath::getImageByName("Nothing", 1);
  ASSERT_TRUE(byId);
  EXPECT_EQ(byId->name(), "channeliconID1");
  // The night theme asks for "_theme1" tiles.
  globe->setThemeNum(2);
  auto night = UIFilePath::getImageByName("Nothing.png", 1);
  ASSERT_TRUE(night);
  EXPECT_EQ(night->name(), "channeliconID1");
  // A channel the bundle has no tile for gets the tile of last resort.
  auto unknown = UIFilePath::getImageByName("Nothing", 99999);
  ASSERT_TRUE(unknown);
  // Channel 99999 has no bundle tile and falls back to the tile of id 11.
  EXPECT_EQ(unknown->name(), "channeliconID11");
}

TEST(UIFilePathCaches, OnAScreenThatIsNotRetinaTilesAre40Points) {
  UIDeviceProfile profile;
  profile.screenScale = 1;
  // A scale of 1 with this machine string makes isIphone4 false, which the next assertion checks.
  profile.machine = "iPhone2,1";
  UIDevice::setProfile(profile);
  ASSERT_FALSE(NSGlobe::getEngine()->isIphone4());
  NSGlobe::getEngine()->setThemeNum(1);
  auto tile = UIFilePath::getImageByName("Blue", 7);
  ASSERT_TRUE(tile);
  EXPECT_EQ(tile->size().width, 40);
  EXPECT_EQ(tile->size().height, 40);
  // The default profile is restored so later tests are not run on this screen.
  UIDevice::resetProfile();
}

}  // namespace
