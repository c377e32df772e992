// Unfavouriting in a favourites list of 1,000 items: the screen takes the row out of its list,
// reloads its table and takes the item out of the list's cache file.  Beside it, the least that
// the cache file alone costs: reading, parsing and writing it once (support/SideBySide.h).  The
// single steps are out of line so that an instruction count (callgrind --toggle-collect) can take
// either by its name. Target: unfavouriting costs at most twice the read, parse and write of the
// cache file; a full run that misses it fails (support/FullRunAim.h).
// After the timing what the last unfavouriting left is held to what it should leave: the
// screen's list the 999 other items in their order, the table reloaded with them, and the
// cache file, read by nlohmann/json, the page it was with only that item gone (the peer's file
// too must read back as the page it was).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Foundation/NSFileManager.h"
#include "Foundation/NSIndexPath.h"
#include "SystemConfiguration/SCNetworkReachability.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"
#include "core/UIFilePath.h"
#include "model/Channel.h"
#include "model/ParserValues.h"
#include "model/Status.h"
#include "screens/reading/ChannelViewController.h"
#include "support/BenchMode.h"
#include "support/FullRunAim.h"
#include "support/MainLoop.h"
#include "support/SideBySide.h"
#include "support/TemporaryFolder.h"

using parser_values::parseReply;
using parser_values::writeJSONFile;

namespace {

constexpr int kItems = 1000;
constexpr int kRow = kItems / 2;
constexpr const char* kChannelId = "4";

// A fresh app home, the bundle, and the network away: nothing the screen asks of a server can
// answer into the list while it is timed.
void ensureFavouritesHome() {
  static const bool done = [] {
    zeptbench::temporaryAppHome();
    setenv("ZEPT_RESOURCES", ZEPT_RESOURCES_DIR, 0);
    MainLoop::install();
    SCNetworkReachabilitySetTestFlags(SCNetworkReachabilityFlags(0));
    return true;
  }();
  (void)done;
}

// One cached favourite as the content server sends it: a 140-character text and its author.
Value cachedItem(int i) {
  std::string text;
  for (int c = 0; c < 140; ++c) text += "收藏";
  text.resize(140 * 3);
  auto user = makeDictionary();
  user->setObject(Value(int64_t(2010000000 + i)), "id");
  user->setObject(Value("作者" + std::to_string(i)), "screen_name");
  user->setObject(Value("http://img.example/avatar/" + std::to_string(i) + ".jpg"),
                  "profile_image_url");
  auto item = makeDictionary();
  item->setObject(Value(int64_t(300000 + i)), "id");
  item->setObject(Value(text), "text");
  item->setObject(Value("Sat Dec 12 05:00:00 +0800 2026"), "created_at");
  item->setObject(Value(true), "favorited");
  item->setObject(Value(int64_t(i % 50)), "reposts_count");
  item->setObject(Value(int64_t(i % 30)), "comments_count");
  item->setObject(Value(Value(user)), "user");
  return Value(item);
}

std::string cacheFileText() {
  std::vector<Value> items;
  for (int i = 0; i < kItems; ++i) items.push_back(cachedItem(i));
  auto page = makeDictionary();
  page->setObject(Value(makeArray(std::move(items))), "statuses");
  page->setObject(Value(int64_t(kItems)), "total_number");
  std::string path = (std::filesystem::temp_directory_path() / "zept-bench-page.json").string();
  writeJSONFile(path, Value(page));
  auto text = NSFileManager::defaultManager().contentsAtPath(path);
  std::filesystem::remove(path);
  return text.value_or("");
}

struct Favourites {
  std::shared_ptr<ChannelViewController> screen;
  std::shared_ptr<UIWindow> window;
  std::shared_ptr<UINavigationController> navigation;
  std::string cachePath;
  std::string cacheText;
  std::string peerPath;
  std::vector<Value> items;

  Favourites() {
    ensureFavouritesHome();
    cacheText = cacheFileText();
    cachePath = UIFilePath::getChannelFilePath(0, kChannelId, 1, 0);
    peerPath = cachePath + ".peer";
    std::filesystem::create_directories(std::filesystem::path(cachePath).parent_path());
    auto channel = Channel::init();
    channel->setChannelId(kChannelId);
    channel->setActionType(ListKind::MyFavorite);
    screen = ChannelViewController::initWithChannelItem(nullptr);
    window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    navigation = std::make_shared<UINavigationController>(screen);
    navigation->setNavigationBarHidden(true);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    screen->setCurrentChannel(channel);
    MainLoop::advance(0.5);
    for (int i = 0; i < kItems; ++i) {
      auto s = std::make_shared<Status>();
      s->statusId = 300000 + i;
      s->favorited = true;
      s->user = std::make_shared<User>();
      s->user->screenName = "作者" + std::to_string(i);
      s->text = std::string("收藏");
      items.push_back(Value(std::static_pointer_cast<NSObject>(s)));
    }
    restore();
    window->layoutIfNeeded();
  }
  ~Favourites() {
    window->setHidden(true);
    std::filesystem::remove(cachePath);
    std::filesystem::remove(peerPath);
  }

  // The list of 1,000 on the screen and in its cache file, the middle row pressed.
  void restore() {
    auto list = screen->statuses();
    list->removeAllObjects();
    for (const auto& item : items) list->addObject(item);
    screen->dataTableView()->reloadData();
    screen->setCurPressPath(NSIndexPath{0, kRow});
    NSFileManager::defaultManager().createFileAtPath(cachePath, cacheText);
    NSFileManager::defaultManager().createFileAtPath(peerPath, cacheText);
  }
};

// The first difference between a file as nlohmann/json reads it and the tree expected, as the
// path of the first change that would make it so; empty when they are the same.
std::string fileDifference(const std::string& path, const nlohmann::json& expected) {
  auto text = NSFileManager::defaultManager().contentsAtPath(path);
  if (!text) return "no file";
  const nlohmann::json made = nlohmann::json::parse(*text, nullptr, false);
  if (made.is_discarded()) return "no JSON";
  if (made == expected) return {};
  const nlohmann::json patch = nlohmann::json::diff(made, expected);
  return "its tree differs at " + patch.front().value("path", std::string("/")) + " (" +
         patch.front().value("op", std::string()) + ")";
}

// Empty when the screen and the cache files are as the unfavouriting of the middle row leaves
// them; else what is not.
std::string unfavouritedDifference(Favourites& f) {
  auto list = f.screen->statuses();
  if (f.screen->statusCount() != size_t(kItems - 1))
    return "the list holds " + std::to_string(f.screen->statusCount()) + " items";
  for (size_t i = 0, item = 0; i < size_t(kItems - 1); ++i, ++item) {
    if (item == size_t(kRow)) ++item;
    if (list->objectAtIndex(i).object<NSObject>() != f.items[item].object<NSObject>())
      return "row " + std::to_string(i) + " is not item " + std::to_string(item);
  }
  if (long rows = f.screen->dataTableView()->numberOfRowsInSection(0); rows != kItems - 1)
    return "the table shows " + std::to_string(rows) + " rows";
  nlohmann::json page = nlohmann::json::parse(f.cacheText);
  const nlohmann::json whole = page;
  page["statuses"].erase(size_t(kRow));
  if (std::string d = fileDifference(f.cachePath, page); !d.empty()) return "the cache file: " + d;
  if (std::string d = fileDifference(f.peerPath, whole); !d.empty())
    return "the peer's cache file: " + d;
  return {};
}

[[gnu::noinline]] void unfavouriteOnce(Favourites& f) {
  f.screen->refreshFavoriteStatues(false, 300000 + kRow);
}

[[gnu::noinline]] void readParseWriteOnce(const std::string& path) {
  auto text = NSFileManager::defaultManager().contentsAtPath(path);
  Value page = parseReply(text.value_or(""));
  writeJSONFile(path, page);
}

void BM_UnfavouriteInAThousandItemList(benchmark::State& state) {
  Favourites f;
  if (f.cacheText.empty()) {
    state.SkipWithError("no cache file could be made");
    return;
  }
  zeptbench::sideBySide(
      state, [&] { unfavouriteOnce(f); }, [&] { readParseWriteOnce(f.peerPath); },
      [&](bool oursNext) {
        if (oursNext) f.restore();
      });
  if (state.error_occurred()) return;
  if (std::string d = unfavouritedDifference(f); !d.empty())
    return state.SkipWithError(("the unfavouriting left the list wrong: " + d).c_str());
  zeptbench::holdToAim(state, "wall_ratio", 2.0);
}
BENCHMARK(BM_UnfavouriteInAThousandItemList)
    ->Iterations(zeptbench::iterations(40))
    ->Repetitions(zeptbench::repetitions(3))
    ->Unit(benchmark::kMillisecond);

}  // namespace
