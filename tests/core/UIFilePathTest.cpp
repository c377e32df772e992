/*
 * Checks how UIFilePath turns request URLs and names into files under the library folder's Caches
 * and Data folders. Most tests compare a returned path with one built from libraryFolder() and
 * cache(), so each expectation shows the file name made from a URL: the host shortened, the kept
 * query parameters ordered by group and joined with underscores, and an extension set per cache
 * kind. Other tests remove or move folders between look-ups to check that each handed-out path has
 * its folder. Others check that a save on a full disk keeps the old file and that removal by kind
 * spares the other kinds.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "Foundation/NSPathUtilities.h"
#include "core/NSConfig.h"
#include "core/NSObject+UIViewBusy.h"
#include "core/UIFilePath.h"
#include "support/FileSizeLimit.h"
#include "support/ShownFeedback.h"

namespace fs = std::filesystem;

namespace {

// The bundle's content server is http://api.zept.example: the host labels A = "api" and
// M.R = "zept.example".
const std::string kBase = "http://api.zept.example";

// Every expected path is built from this folder, so the tests hold wherever NSLibraryDirectory
// points.
std::string libraryFolder() {
  return NSLibraryDirectory();
}

// Joins a relative name onto the Caches folder: cache("api/x.txt") gives
// <library>/Caches/api/x.txt, the form getFilePath returns for the content server.
std::string cache(std::string_view rel) {
  return libraryFolder() + "/Caches/" + std::string(rel);
}

TEST(UIFilePath, WorkedExamples) {
  // Guards the examples below: with another configured server, the host part of each expected name
  // would differ.
  ASSERT_EQ(NSConfig::engine()->serverURL(), kBase);
  // Traced: keys, std and temp_id are left out of the name, and the host becomes its first label.
  // The kept parameters come out as max_id, page, channel_id, though the URL sends page first.
  EXPECT_EQ(UIFilePath::getFilePath(kBase + "/Channels/Channel.aspx?keys=K3Y&std=2&page=1&max_id=0"
                                            "&channel_id=5&temp_id=0"),
            cache("api/Channels/Channel_max_id_0_page_1_channel_id_5.txt"));
  // Here the order is since_id, page, event_id, type, which reverses the URL's order.
  EXPECT_EQ(
      UIFilePath::getFilePath(kBase + "/Dialog/GetDialogPost.aspx?keys=K3Y&type=2&event_id=9&page=1"
                                      "&since_id=7"),
      cache("api/Dialog/GetDialogPost_since_id_7_page_1_event_id_9_type_2.txt"));
  // Without a query, the name is the last path part with .aspx replaced by .txt.
  EXPECT_EQ(UIFilePath::getFilePath(kBase + "/VEZI/GetBanner.aspx"),
            cache("api/VEZI/GetBanner.txt"));
  // A path ending in "/" names the folder's hello.txt; the folder is made.
  EXPECT_EQ(UIFilePath::getFilePath(kBase + "/Search/"), cache("api/Search/hello.txt"));
  // The Channels folder was made by the first look-up above, so look-ups make the folders of the
  // files they name, not only in the trailing-slash case.
  EXPECT_TRUE(fs::is_directory(cache("api/Search")));
  EXPECT_TRUE(fs::is_directory(cache("api/Channels")));
}

TEST(UIFilePath, DevelopmentServersKeepTheirHostAndPort) {
  // Switches the engine to the development server; it is switched back at the end so later tests
  // see kBase again.
  NSConfig::engine()->changeServer(true);
  // The port after the colon becomes its own folder level, and the full host name stays, unlike
  // the content server's shortened api.
  EXPECT_EQ(UIFilePath::getFilePath("http://api-dev.zept.example:8030/Channels/Channel.aspx?"
                                    "page=1&max_id=0&channel_id=5&keys=x"),
            cache("api-dev.zept.example/8030/Channels/Channel_max_id_0_page_1_channel_id_5.txt"));
  // Kind 14 builds the same channel URL as the line above, with page 1 and max_id 0 as defaults,
  // so both land on one file.
  EXPECT_EQ(UIFilePath::getChannelFilePath(14, "5"),
            cache("api-dev.zept.example/8030/Channels/Channel_max_id_0_page_1_channel_id_5.txt"));
  NSConfig::engine()->changeServer(false);
}

TEST(UIFilePath, OrderAndPerLoginValuesDoNotChangeTheFile) {
  // The URLs below differ from each other only in parameter order, empty parameters, or values
  // that change per login or device, so all must share this one file.
  const std::string expected = cache("api/Channels/Channel_max_id_0_page_2_channel_id_7.txt");
  const char* urls[] = {
      "/Channels/Channel.aspx?page=2&max_id=0&channel_id=7",
      "/Channels/Channel.aspx?channel_id=7&page=2&max_id=0",
      "/Channels/Channel.aspx?keys=AAA&std=2&channel_id=7&max_id=0&page=2&temp_id=3",
      ("/Channels/Channel.aspx?keys=BBB&std=3&is2x=1&u_id=9&ptype=2&lat=30.1&lon=120.2&test=1"
       "&max_id=0&page=2&channel_id=7"),
      "/Channels/Channel.aspx?&max_id=0&&page=2&channel_id=7&",
  };
  // The URL is streamed into a failure so that the case which differs is named.
  for (const char* u : urls) EXPECT_EQ(UIFilePath::getFilePath(kBase + u), expected) << u;
}

// Each case feeds a query to the same List.aspx page, so only the parameter handling decides the
// name.
TEST(UIFilePath, ParameterGroups) {
  struct Case {
    const char* query;
    const char* file;
  } cases[] = {
      // "lat" anywhere drops the parameter, also inside a value.
      {"?order=latest&page=1", "api/List_page_1.txt"},
      // "ptype" is dropped before the "type" test; "type" goes last but one.
      {"?type=3&ptype=1&page=1", "api/List_page_1_type_3.txt"},
      {"?channel_ids=1,2&page=1&max_id=9", "api/List_max_id_9_page_1_channel_ids_1,2.txt"},
      {"?x=1&event_id=4&topicId=8&since_id=2", "api/List_since_id_2_topicId_8_event_id_4_x_1.txt"},
      {"?b=2&a=1", "api/List_b_2_a_1.txt"},  // the rest keeps the URL's order
      {"?categoryId=5&group_id=6", "api/List_categoryId_5_group_id_6.txt"},
  };
  // Fourth case traced: since_id comes first, then topicId, then event_id, and x, which belongs to
  // no group, comes last.
  for (const auto& c : cases)
    EXPECT_EQ(UIFilePath::getFilePath(kBase + "/List.aspx" + c.query), cache(c.file)) << c.query;
}

TEST(UIFilePath, WithoutQueryOnlyDomainAspxAndEquals) {
  // An equals sign in the path becomes an underscore even with no query, so the folder a=b is
  // stored as a_b.
  EXPECT_EQ(UIFilePath::getFilePath(kBase + "/a=b/Item.aspx"), cache("api/a_b/Item.txt"));
  // modifyFilePath on its own drops the domain after the first host label and the .aspx ending:
  // x/api.zept.example/p.aspx gives x/api/p.
  EXPECT_EQ(UIFilePath::modifyFilePath("x/api.zept.example/p.aspx"), "x/api/p");
  // A colon anywhere, also in a value, makes a folder level.
  EXPECT_EQ(UIFilePath::getFilePath(kBase + "/Go.aspx?url=a:b"), cache("api/Go_url_a/b.txt"));
}

TEST(UIFilePath, RefusesURLsWithoutScheme) {
  // An empty string, or a URL with no scheme, gives no value instead of a path under the caches.
  EXPECT_FALSE(UIFilePath::getFilePath(""));
  EXPECT_FALSE(UIFilePath::getFilePath("api.zept.example/x"));
  EXPECT_FALSE(UIFilePath::getImageWithPath(""));
  EXPECT_FALSE(UIFilePath::localFilePath("nothing"));
}

// Each URL tries to climb out of Caches with dot segments, with colons that turn into folders, or
// through a query value. A refusal counts as passing, so only the paths that are handed out are
// checked.
TEST(UIFilePath, CachePathsNeverLeaveTheirFolder) {
  const char* urls[] = {
      "http://api.zept.example/../../../etc/passwd",
      "http://api.zept.example/a/./../b",
      "http://api.zept.example/x:..:..:..:outside",
      "http://api.zept.example/q.aspx?page=../../../../x",
      "http://..:..:../up",
      "http://api.zept.example/..",
      "http://api.zept.example/..M.R./",
  };
  for (const char* u : urls) {
    auto path = UIFilePath::getFilePath(u);
    if (!path) continue;
    // rfind at position 0 tests for a prefix: the path must start in the Caches folder.
    EXPECT_EQ(path->rfind(libraryFolder() + "/Caches/", 0), 0u) << u << " -> " << *path;
    EXPECT_EQ(path->find("/../"), std::string::npos) << u << " -> " << *path;
    EXPECT_EQ(path->find("/./"), std::string::npos) << u << " -> " << *path;
    // weakly_canonical resolves dot segments and links in the part that exists, so this catches a
    // way out that the plain text checks would miss.
    EXPECT_EQ(fs::weakly_canonical(*path).string().rfind(libraryFolder() + "/Caches/", 0), 0u) << u;
  }
  // The length 32 keeps the NUL inside the string: the 23 bytes of scheme and host, then /a, the
  // NUL, and b.aspx. The NUL is dropped, leaving ab.
  std::string withNul("http://api.zept.example/a\0b.aspx", 32);
  EXPECT_EQ(UIFilePath::getFilePath(withNul), cache("api/ab.txt"));
  // These path builders give an empty string, rather than a path, when the name would be a dot
  // segment.
  EXPECT_EQ(UIFilePath::messageImagePath("http://x/.."), "");
  EXPECT_EQ(UIFilePath::cacheCommentPath("../../x"), "");
}

TEST(UIFilePath, OtherCacheKinds) {
  // Pictures go under img with the query dropped and their own extension kept; a trailing slash
  // names hello.jpg, as replies name hello.txt.
  EXPECT_EQ(UIFilePath::getImageWithPath(kBase + "/img/p.jpg?keys=1"),
            libraryFolder() + "/Caches/img/ziza/api/img/p.jpg");
  EXPECT_EQ(UIFilePath::getImageWithPath(kBase + "/img/"),
            libraryFolder() + "/Caches/img/ziza/api/img/hello.jpg");
  // Platform caches keep the full host, append the query to the file name with underscores, and
  // keep the .json extension.
  EXPECT_EQ(UIFilePath::localFilePath("https://api.ziza.example/2/statuses/mentions.json?page=1"),
            libraryFolder() + "/Caches/HTML/api.ziza.example/2/statuses/mentions.json_page_1.json");
  EXPECT_EQ(UIFilePath::localFilePath("https://api.ziza.example/2/a.json"),
            libraryFolder() + "/Caches/HTML/api.ziza.example/2/a.json");
  // Index 5 goes under CachesDate instead of Caches, while index 1 gives an empty string, so not
  // every index names a file.
  EXPECT_EQ(
      UIFilePath::localPath(5),
      libraryFolder() + "/CachesDate/HTML/api.ziza.example/2/account/verify_credentials.json");
  EXPECT_EQ(UIFilePath::localPath(6),
            libraryFolder() + "/Caches/HTML/api.ziza.example/2/favoritesList/favorites.json");
  EXPECT_EQ(UIFilePath::localPath(1), "");

  const std::string url = "https://api.ziza.example/2/statuses/friends_timeline.json";
  // Nothing is stored yet, so reading gives no value; after the save, the same bytes come back.
  EXPECT_FALSE(UIFilePath::getDataByUrl(url));
  EXPECT_TRUE(UIFilePath::saveFileByData("{\"a\":1}", url));
  EXPECT_EQ(UIFilePath::getDataByUrl(url), "{\"a\":1}");
  // localPath(0) is the friends timeline file that localFilePath derives from its URL.
  EXPECT_EQ(UIFilePath::localPath(0), *UIFilePath::localFilePath(url));
}

TEST(UIFilePath, AFullDiskKeepsTheFileThatWasThereAndLeavesNoTemporaryFile) {
  const std::string url = "https://api.ziza.example/2/statuses/friends_timeline.json";
  const std::string old = "{\"statuses\":[1,2,3]}";
  // A first save must succeed so that there is an old file for the failed writes to keep.
  ASSERT_TRUE(UIFilePath::saveFileByData(old, url));
  std::string path = *UIFilePath::localFilePath(url);
  auto folder = fs::path(path).parent_path();
  // Lists the folder's entries, so a temporary file left behind by a failed save shows up as a
  // difference.
  auto names = [&] {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename());
    return out;
  };
  const auto before = names();
  bool wroteLarger, wroteSmaller;
  {
    // The disk takes 8 KB of any file: a short write, and a write that fails at once.
    testsupport::FileSizeLimit full(8192);
    // applied() is checked because a limit that could not be set would let both writes succeed and
    // prove nothing. The limit is lifted when full leaves scope, before the reads below.
    ASSERT_TRUE(full.applied());
    // 100000 bytes stop short at 8192, and 8193 bytes also go over the limit, so neither save may
    // report success.
    wroteLarger = UIFilePath::saveFileByData(std::string(100000, 'x'), url);
    wroteSmaller = UIFilePath::saveFileByData(std::string(8192 + 1, 'y'), url);
  }
  EXPECT_FALSE(wroteLarger);
  EXPECT_FALSE(wroteSmaller);
  // The reader still gets the old bytes, so a failed save neither replaced nor truncated the
  // existing file.
  EXPECT_EQ(UIFilePath::getDataByUrl(url), old);
  EXPECT_EQ(names(), before);
}

TEST(UIFilePath, NamedFiles) {
  // Article pages keep only the last path part and get .html added when it is missing; a string
  // with no scheme gives no value.
  EXPECT_EQ(UIFilePath::localHTMLFilePath("http://x/a/page.html"),
            libraryFolder() + "/Caches/HTML/NewsReader/page.html");
  EXPECT_EQ(UIFilePath::localHTMLFilePath("http://x/a/page"),
            libraryFolder() + "/Caches/HTML/NewsReader/page.html");
  EXPECT_FALSE(UIFilePath::localHTMLFilePath("page.html"));
  EXPECT_FALSE(UIFilePath::readLaterHTMLFilePath(""));
  // Read-later copies go under Data rather than Caches, named by the last path part.
  EXPECT_EQ(UIFilePath::readLaterHTMLFilePath("/x/7"), libraryFolder() + "/Data/NewsReader/7.html");
  EXPECT_EQ(UIFilePath::cacheCommentPath("12"), libraryFolder() + "/Caches/StatusComments/12.json");
  // Asking for the comment path also makes its folder.
  EXPECT_TRUE(fs::is_directory(libraryFolder() + "/Caches/StatusComments"));
  EXPECT_EQ(UIFilePath::likePath(), libraryFolder() + "/Caches/likeProduct.txt");
  EXPECT_EQ(UIFilePath::messageImagePath("http://h/m/pic.png"),
            libraryFolder() + "/Caches/messageImage/pic.png");
  EXPECT_EQ(UIFilePath::messageImagePath("nopath"), "");
  // Asking for the record path also creates the file, which the next line checks.
  EXPECT_EQ(UIFilePath::getSaveRecordPath(), libraryFolder() + "/ziza.json");
  EXPECT_TRUE(fs::is_regular_file(libraryFolder() + "/ziza.json"));
  EXPECT_EQ(UIFilePath::getLogFilePath(), libraryFolder() + "/Log/log.txt");
  // The default device has a retina screen.
  EXPECT_EQ(UIFilePath::getNewChannelImageIcon(3),
            libraryFolder() + "/NewChannelImages/3/icon@2x.png");
  // Naming the icon does not make its folder; getChannelFileDir, on the next line, does.
  EXPECT_FALSE(fs::exists(libraryFolder() + "/NewChannelImages/3"));
  EXPECT_EQ(UIFilePath::getChannelFileDir(3), libraryFolder() + "/NewChannelImages/3/");
  EXPECT_TRUE(fs::is_directory(libraryFolder() + "/NewChannelImages/3"));
  EXPECT_EQ(UIFilePath::getMainBackGroundImagePath(10),
            libraryFolder() + "/NewChannelImages/mainBackGround/mainBackground10.jpg");
}

TEST(UIFilePath, ListPagesMatchTheirRequests) {
  // Each list helper must name the same file as the request it stands for; the per-login key K and
  // std are ignored on the request side.
  EXPECT_EQ(UIFilePath::getChannelFilePath(14, "5", 1, 0),
            UIFilePath::getFilePath(kBase + "/Channels/Channel.aspx?keys=K&std=2&page=1&max_id=0"
                                            "&channel_id=5&temp_id=0"));
  EXPECT_EQ(UIFilePath::getChannelFilePathSinceId(14, "5", 2, 77),
            UIFilePath::getFilePath(kBase + "/Channels/Channel.aspx?keys=K&page=2&since_id=77"
                                            "&channel_id=5"));
  // Kind 0 reads the FeedV2 page, and kind 9 the SearchCompany page with the id as categoryId.
  // Unknown kinds give a bare .txt with no folder.
  EXPECT_EQ(UIFilePath::getChannelFilePath(0, "0", 1, 0),
            cache("api/Channels/FeedV2_max_id_0_page_1_channel_id_0.txt"));
  EXPECT_EQ(UIFilePath::getChannelFilePath(9, "4", 3, 0),
            cache("api/VEZI/SearchCompany_page_3_categoryId_4.txt"));
  EXPECT_EQ(UIFilePath::getChannelFilePath(99, "4", 3, 0), ".txt");
  EXPECT_EQ(UIFilePath::getChannelFilePathSinceId(8, "4", 3, 0), ".txt");
  // The list is read as type, page, event_id, since_id: 2, 1, 9, 7 traces to type=2, page=1,
  // event_id=9, since_id=7. A list holding only the first item gives .txt.
  EXPECT_EQ(
      UIFilePath::getSeminarFilePath(2, {"2", "1", "9", "7"}),
      UIFilePath::getFilePath(kBase + "/Dialog/GetDialogPost.aspx?keys=K&type=2&event_id=9&page=1"
                                      "&since_id=7"));
  EXPECT_EQ(UIFilePath::getSeminarFilePath(2, {"2"}), ".txt");
  // The int64_t overload names the watch-dialog page for one event.
  EXPECT_EQ(UIFilePath::getSeminarFilePath(0, int64_t(9)),
            cache("api/Dialog/GetWatchDialogPost_event_id_9.txt"));
  EXPECT_EQ(UIFilePath::getBannerAD(), cache("api/Dialog/GetBannerAD.txt"));
  // The dialog path ends in a slash and names the folder itself.
  EXPECT_EQ(UIFilePath::getSeminarDialogPath(), cache("api/Dialog/"));
}

TEST(UIFilePath, APlatformCacheIsSavedAlsoWhenItsFolderWasJustRemovedByAnotherHand) {
  const std::string url = "https://api.ziza.example/2/statuses/mentions.json";
  // Clears the remembered folders, so the next look-up sees its folder and remembers it afresh.
  UIFilePath::forgetKnownFolders();
  ASSERT_TRUE(UIFilePath::localFilePath(url));  // the folder is seen now
  // Removing the whole Caches folder leaves the remembered folder stale, so the save must make it
  // again rather than trust its memory.
  fs::remove_all(libraryFolder() + "/Caches");
  EXPECT_TRUE(UIFilePath::saveFileByData("{\"a\":1}", url));
  EXPECT_EQ(UIFilePath::getDataByUrl(url), "{\"a\":1}");
}

TEST(UIFilePath, EveryLookUpsFolderRemovedBehindItsBackIsMadeAgainByTheNextLookUp) {
  const std::string platform = "https://api.ziza.example/2/statuses/mentions.json";
  struct Case {
    const char* name;
    std::function<std::string()> lookUp;
  };
  // Each case wraps one look-up whose folder the loop removes; the optional results are
  // dereferenced because these inputs are expected to give paths.
  const std::vector<Case> cases = {
      {"reply cache", [] { return *UIFilePath::getFilePath(kBase + "/Channels/Hot.aspx?page=1"); }},
      {"picture", [] { return *UIFilePath::getImageWithPath(kBase + "/img/a/p.jpg"); }},
      {"platform cache", [&] { return *UIFilePath::localFilePath(platform); }},
      {"platform account", [&] { return *UIFilePath::localZizaFilePath(platform); }},
      {"article page", [] { return *UIFilePath::localHTMLFilePath("http://x/a/page"); }},
      {"read-later copy", [] { return *UIFilePath::readLaterHTMLFilePath("http://x/a/page"); }},
      {"stylesheet", [] { return UIFilePath::cssFilePath(); }},
      {"comment list", [] { return UIFilePath::cacheCommentPath("12"); }},
      {"repost list", [] { return UIFilePath::cacheRetweetPath("12"); }},
      {"product feedback", [] { return UIFilePath::cacheProductPath("12"); }},
      {"liked statuses", [] { return UIFilePath::likeStatusPath(); }},
      {"server message", [] { return UIFilePath::messageStringPath(); }},
      {"message picture", [] { return UIFilePath::messageImagePath("http://h/m/pic.png"); }},
      {"update check", [] { return UIFilePath::updateDatePath(); }},
      {"usage log", [] { return UIFilePath::getLogFilePath(); }},
      {"network log", [] { return UIFilePath::getNetLogPath(); }},
      {"channel images", [] { return UIFilePath::getChannelFileDir(3) + "icon.png"; }},
      {"home background", [] { return UIFilePath::getMainBackGroundImagePath(10); }},
  };
  // At once, well within the second the folder is remembered for.
  auto madeAgain = [](const Case& c, const fs::path& folder) {
    // Only the look-up runs between the removal and the check, so it is the look-up that must make
    // the folder again.
    c.lookUp();
    return fs::is_directory(folder);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UIFilePath::forgetKnownFolders();
    std::string path = c.lookUp();  // the folder is seen now, and remembered
    fs::path folder = fs::path(path).parent_path();
    ASSERT_TRUE(fs::is_directory(folder));
    // The folder is removed right after being remembered, well inside the remembered second.
    fs::remove_all(folder);
    EXPECT_TRUE(madeAgain(c, folder));
    // Moved away, as a cleaner that empties folders into the bin does.
    fs::rename(folder, libraryFolder() + "/moved-away");
    // After a rename, the old path is gone while the folder still exists elsewhere, and the
    // look-up must make it again at the old path.
    EXPECT_TRUE(madeAgain(c, folder));
    fs::remove_all(libraryFolder() + "/moved-away");
    // A write finds or makes its folder, whatever made it go.
    fs::remove_all(folder);
    // The folder is gone when writeFile is called, so success shows that it made the folder before
    // writing.
    EXPECT_TRUE(UIFilePath::writeFile(path, "bytes"));
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "bytes");
    // A writer that hands the path on makes sure of the folder first.
    fs::remove_all(folder);
    EXPECT_TRUE(UIFilePath::makeSureFolderOf(path));
    EXPECT_TRUE(fs::is_directory(folder));
  }
  // A write that fails for another reason is not retried into success.
  fs::create_directories(libraryFolder() + "/Caches/blocked.txt");
  // A folder stands where the file should go; making folders cannot cure that, so the write must
  // fail.
  EXPECT_FALSE(UIFilePath::writeFile(libraryFolder() + "/Caches/blocked.txt", "x"));
  std::ofstream(libraryFolder() + "/Caches/plain.txt") << "x";
  // A plain file stands where a parent folder must be, so the folders cannot be made.
  EXPECT_FALSE(UIFilePath::makeSureFolderOf(libraryFolder() + "/Caches/plain.txt/x/y"));
}

// A look-up hands out a path into a folder that exists, also when another hand removed the
// folder, or moved its parent away, just before: nothing waits for the kernel's notice.
TEST(UIFilePath, AFolderRemovedJustBeforeALookUpIsThereWhenThePathIsHandedOut) {
  const std::string platform = "https://api.ziza.example/2/statuses/mentions.json";
  const std::vector<std::function<std::string()>> lookUps = {
      [] { return *UIFilePath::getFilePath(kBase + "/Channels/Hot.aspx?page=1"); },
      [] { return *UIFilePath::getImageWithPath(kBase + "/img/a/p.jpg"); },
      [&] { return *UIFilePath::localFilePath(platform); },
      [] { return UIFilePath::cacheCommentPath("12"); },
      [] { return UIFilePath::getNetLogPath(); },
  };
  const std::string movedAway = libraryFolder() + "/moved-away";
  int missing = 0, missingAfterMove = 0;
  // Sixty rounds raise the chance of catching a look-up that trusts its memory. Rounds 0, 10, 20,
  // 30, 40 and 50, six in all, also move the whole Caches folder.
  for (int round = 0; round < 60; ++round) {
    for (const auto& lookUp : lookUps) {
      fs::path folder = fs::path(lookUp()).parent_path();  // seen, and remembered
      fs::remove_all(folder);
      lookUp();
      // Misses are counted rather than asserted, so every miss across the rounds is reported as
      // one total.
      missing += !fs::is_directory(folder);
    }
    if (round % 10 != 0) continue;
    // The whole cache folder moved away, as a cleaner that empties it into the bin does.
    for (const auto& lookUp : lookUps) {
      fs::path folder = fs::path(lookUp()).parent_path();
      fs::remove_all(movedAway);
      std::error_code ec;  // missing when the look-up before did not make it again
      fs::rename(libraryFolder() + "/Caches", movedAway, ec);
      // The look-up right after the move must make the folder again under a new Caches.
      lookUp();
      missingAfterMove += !fs::is_directory(folder);
    }
  }
  fs::remove_all(movedAway);
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(missingAfterMove, 0);
}

TEST(UIFilePath, RemovingPicturesKeepsReplies) {
  // Installs the capture that records the shown busy box and prompt, kept alive for the whole
  // test.
  auto feedback = ShownFeedback::install();
  auto reply = *UIFilePath::getFilePath(kBase + "/VEZI/GetBanner.aspx");
  std::ofstream(reply) << "{}";
  auto picture = *UIFilePath::getImageWithPath(kBase + "/img/p.jpg");
  std::ofstream(picture) << "jpg";
  std::string record = UIFilePath::getSaveRecordPath();
  // The busy box is shown before removal so the test can see removal hide it.
  createBusyViews();
  startBusyAnimation();
  EXPECT_EQ(ShownFeedback::shownBusyBox(), "正在加载...");
  // Kind 2 removes pictures and the record file, but keeps the reply caches and the img folder
  // itself.
  UIFilePath::startRemoveFileType(2);
  EXPECT_TRUE(fs::exists(reply));
  EXPECT_FALSE(fs::exists(picture));
  EXPECT_TRUE(fs::is_directory(libraryFolder() + "/Caches/img"));
  EXPECT_FALSE(fs::exists(record));
  EXPECT_EQ(ShownFeedback::shownBusyBox(), "");
  EXPECT_EQ(ShownFeedback::shownPrompt(), "删除完成！");
  // Kind 3 also removes replies, yet the Caches folder itself stays.
  UIFilePath::removeFileType(3);
  EXPECT_FALSE(fs::exists(reply));
  EXPECT_TRUE(fs::is_directory(libraryFolder() + "/Caches"));
}

}  // namespace
