// The small list files, the bounds of the picture and article caches, cached-page counters,
// update stamps, channel tiles, animated-picture classes, emoticon look-ups and the cache size.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "Common/Additions/UIImage+Resize.h"
#include "Common/Additions/UIImage+Scale.h"
#include "Common/JXKit/NSDictionary+JXKitSerializing.h"
#include "Common/JXKit/NSString+JXKitDeserializing.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSPropertyList.h"
#include "ImageIO/CGImageSource.h"
#include "UIKit/UIImage.h"
#include "core/EmojiTable.h"
#include "core/NSGlobe.h"
#include "core/UIFilePath.h"

namespace {

// The newest pictures the download record keeps.
constexpr size_t kMaxRecordedPictures = 100;
// Article pages: pruning starts at this many entries and leaves one fewer.
constexpr size_t kMaxArticlePages = 100;
// Paths of the cache-size walk are assembled in a buffer of this size.
constexpr size_t kPathBufferSize = 1024;

bool isDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Strings as they are, numbers as their decimal text; nullopt for anything else.
std::optional<std::string> idText(const Value& v) {
  // Number ids are turned into their description text, so a stored 42 and a stored "42" read back
  // as the same id.
  if (v.isString()) return std::string(v.string());
  if (v.isNumber()) return v.description();
  return std::nullopt;
}

std::optional<std::vector<std::string>> readIds(const std::string& path) {
  ValueArray list = arrayWithContentsOfFile(path);
  // An unreadable or missing file gives nullopt, which callers can tell apart from an empty list.
  // Entries that are neither strings nor numbers are dropped without error.
  if (!list) return std::nullopt;
  std::vector<std::string> ids;
  for (const Value& v : *list)
    if (auto id = idText(v)) ids.push_back(*id);
  return ids;
}

bool saveIds(const std::vector<std::string>& ids, const std::string& path, bool atomically) {
  // An empty path writes nothing and answers false.
  if (path.empty()) return false;
  std::vector<Value> items(ids.begin(), ids.end());
  return writePropertyListToFile(Value(makeArray(std::move(items))), path, atomically);
}

// One entry of the download record: {time stamp: picture path}.
struct RecordedPicture {
  double time = 0;
  Value entry;
  // The record entry is a one-pair dictionary; the first string value found is taken as the
  // picture path, and an entry without one gives an empty path.
  std::string path() const {
    std::string out;
    if (ValueDictionary d = entry.dictionary())
      d->enumerate([&](const std::string&, const Value& v) {
        if (out.empty() && v.isString()) out = v.string();
      });
    return out;
  }
};

double recordTime(const Value& entry) {
  // The first key of the entry is read as a double time stamp. An entry that is not a dictionary,
  // or whose key is not numeric, counts as time 0 and so sorts as oldest.
  double time = 0;
  bool seen = false;
  if (ValueDictionary d = entry.dictionary())
    d->enumerate([&](const std::string& key, const Value&) {
      if (!seen) time = Value(key).doubleValue();
      seen = true;
    });
  return time;
}

// The text of a file read as JSON; nil when missing or malformed.
Value readJSONFile(const std::string& path, bool mutableContainers = false) {
  auto bytes = dataWithContentsOfFile(path);
  if (!bytes) return {};
  return mutableContainers ? mutableObjectFromJSONString(*bytes) : objectFromJSONString(*bytes);
}

std::string updateStamp(std::string_view word) {
  Value doc = readJSONFile(UIFilePath::updateDatePath());
  Value list = doc["otherchannels"];
  // Gives an empty string when the file is missing, malformed, or has no "otherchannels" array.
  if (!list.isArray()) return {};
  for (const Value& entry : *list.array()) {
    Value cids = entry["cids"];
    // The first entry whose "cids" string equals the word supplies its "updt", as text when it is
    // a string or a number; any other "updt" gives an empty string.
    if (cids.isString() && cids.string() == word) return idText(entry["updt"]).value_or("");
  }
  return {};
}

int64_t walkFolder(const char* folder) {
  DIR* dir = ::opendir(folder);
  if (!dir) return 0;
  int64_t total = 0;
  char child[kPathBufferSize];
  size_t folderLength = std::strlen(folder);
  // Avoids a doubled slash: "/x/Caches/" with child "a" gives "/x/Caches/a", while "/x/Caches"
  // gets the slash added.
  bool slash = folderLength > 0 && folder[folderLength - 1] == '/';
  while (struct dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    int n = std::snprintf(child, sizeof child, "%s%s%s", folder, slash ? "" : "/", entry->d_name);
    // A child whose path does not fit in the buffer is skipped, along with its contents, instead
    // of being counted from a truncated name.
    if (n < 0 || size_t(n) >= sizeof child) continue;
    struct stat st;
    // lstat does not follow symbolic links, so a link adds only its own size and the walk never
    // descends through it into another folder.
    if (::lstat(child, &st) != 0) continue;
    if (S_ISDIR(st.st_mode))
      total += int64_t(st.st_size) + walkFolder(child);
    else if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))
      total += int64_t(st.st_size);
  }
  ::closedir(dir);
  return total;
}

std::string cachesFolder() {
  return UIFilePath::libraryPath() + "/Caches/";
}

}  // namespace

// ---- small lists ---------------------------------------------------------------------------

std::optional<std::vector<std::string>> UIFilePath::readAttendArray() {
  return readIds(localPath(7));
}

std::optional<std::vector<std::string>> UIFilePath::readArrayFile() {
  return readIds(localPath(6));
}

std::optional<std::vector<std::string>> UIFilePath::readLikeArray() {
  return readIds(likeStatusPath());
}

std::optional<std::vector<std::string>> UIFilePath::readLikeProductArray() {
  return readIds(likePath());
}

bool UIFilePath::saveAttendArray(const std::vector<std::string>& ids) {
  // Written beside and renamed over: a write cut short (a full disk) keeps the list before it.
  return saveIds(ids, localPath(7), true);
}

bool UIFilePath::saveFileByArray(const std::vector<std::string>& ids) {
  return saveIds(ids, localPath(6), true);
}

bool UIFilePath::saveLikeArray(const std::vector<std::string>& ids) {
  return saveIds(ids, likeStatusPath(), true);
}

bool UIFilePath::removeLikeArray() {
  // Named without likeStatusPath, which would make the Caches folder first.
  std::error_code ec;
  // std::filesystem::remove reports no error for a file that is already absent, so an absent list
  // also answers true.
  std::filesystem::remove(cachesFolder() + "likeStatus.txt", ec);
  return !ec;
}

bool UIFilePath::saveArray(const std::vector<std::string>& ids, std::string_view name) {
  return saveIds(ids, likePath(name), true);
}

bool UIFilePath::saveToFile(std::string_view text, std::string_view path) {
  return writeFile(path, text);
}

// ---- cache bounds ----------------------------------------------------------------------------

void UIFilePath::saveDownLoadPathRecode(std::string_view path, int, long time) {
  if (path.empty()) return;
  std::string record = getSaveRecordPath();
  ValueArray entries = arrayWithContentsOfFile(record);
  // A missing or unreadable record starts a new list instead of failing.
  if (!entries) entries = makeArray();
  auto list = entries->mutableCopy();
  // Each call appends one {time: path} pair; duplicates are not merged, and trimming is left to
  // cleanImageCache.
  list->addObject(Value::dictionaryOf({{std::to_string(time), Value(path)}}));
  writePropertyListToFile(Value(list), record);
}

void UIFilePath::cleanImageCache() {
  std::string record = getSaveRecordPath();
  ValueArray entries = arrayWithContentsOfFile(record);
  if (!entries || entries->count() == 0) return;
  std::vector<RecordedPicture> pictures;
  // Each record is paired with its time so it can be ordered, and the original entry is kept so it
  // can be written back unchanged.
  for (const Value& entry : *entries) pictures.push_back({recordTime(entry), entry});
  // Newest first: each position takes, in turn, every later entry that is newer.
  for (size_t i = 0; i < pictures.size(); ++i)
    for (size_t j = i + 1; j < pictures.size(); ++j)
      if (pictures[j].time > pictures[i].time) std::swap(pictures[i], pictures[j]);
  // At or below the limit nothing is deleted and the record file is not rewritten.
  if (pictures.size() <= kMaxRecordedPictures) return;
  while (pictures.size() > kMaxRecordedPictures) {
    // The oldest entries sit at the back after the sort, so each pass deletes the oldest picture
    // and its ".thumb" file. With 130 entries, 30 pictures go and 100 remain.
    std::string file = pictures.back().path();
    if (!file.empty()) {
      ::unlink(file.c_str());
      ::unlink(keptThumbnailPath(file).c_str());
    }
    pictures.pop_back();
  }
  std::vector<Value> kept;
  for (const RecordedPicture& p : pictures) kept.push_back(p.entry);
  writePropertyListToFile(Value(makeArray(std::move(kept))), record);
}

std::string UIFilePath::keptThumbnailPath(std::string_view picture) {
  return std::string(picture) + ".thumb";
}

void UIFilePath::removeLocalHTMLFile() {
  std::string folder = libraryPath() + "/Caches/HTML/NewsReader";
  auto& files = NSFileManager::defaultManager();
  auto names = files.contentsOfDirectoryAtPath(folder);
  // Pruning starts only at 100 or more entries; 99 entries are left as they are.
  if (!names || names->size() < kMaxArticlePages) return;
  struct Page {
    std::string path;
    double modified;
  };
  std::vector<Page> pages;
  for (const std::string& name : *names) {
    std::string path = folder + "/" + name;
    Value attributes = files.attributesOfItemAtPath(path);
    // An entry whose attributes cannot be read gives a modification time from an empty value and
    // sorts among the oldest.
    pages.push_back({path, attributes[std::string(NSFileModificationDate)].dateSeconds()});
  }
  // Oldest first; the stable sort keeps the directory order among entries with equal times.
  std::stable_sort(pages.begin(), pages.end(),
                   [](const Page& a, const Page& b) { return a.modified < b.modified; });
  forgetKnownFolders();
  // Removes the oldest size - 99 entries. For example, 120 entries lose the 21 oldest and keep 99,
  // and exactly 100 entries lose the single oldest.
  for (size_t i = 0; i + (kMaxArticlePages - 1) < pages.size(); ++i) {
    std::error_code ec;
    std::filesystem::remove_all(pages[i].path, ec);
  }
}

// ---- cached pages and stamps -----------------------------------------------------------------

bool UIFilePath::updateLikeCount(std::string_view reply, std::string_view filePath) {
  Value counters = objectFromJSONString(reply);
  // A reply that is not a non-empty array, or a page without statuses, leaves the file untouched
  // and still answers true.
  if (!counters.isArray() || counters.count() == 0) return true;
  std::string path(filePath);
  Value page = readJSONFile(path, true);
  Value statuses = page["statuses"];
  if (!page.isDictionary() || !statuses.isArray() || statuses.count() == 0) return true;
  auto merged = makeArray();
  // Counts the page already holds leave the file as it is (a channel opened from its cached
  // page merges the counters that page came with).
  bool changed = false;
  // setCount marks the page as changed only when the stored value is not already the same whole
  // number, so a page that already holds a count of 5 and receives 5 is not rewritten.
  auto setCount = [&](const ValueDictionary& status, const char* key, int count) {
    Value old = status->objectForKey(key);
    const bool whole = old.kind() == Value::Kind::Int || old.kind() == Value::Kind::UInt;
    if (whole && old.longLongValue() == count) return;
    status->setObject(Value(count), key);
    changed = true;
  };
  for (const Value& status : *statuses.array()) {
    if (!status.isDictionary()) {
      merged->addObject(status);
      continue;
    }
    ValueDictionary copy = status.dictionary()->mutableCopy();
    long long eid = status["eid"].longLongValue();
    Value match;
    for (const Value& entry : *counters.array()) {
      if (entry.isDictionary() && entry["id"].longLongValue() == eid) {
        match = entry;
        break;
      }
    }
    if (!match.isNil()) {
      // A counter marked closed drops that status from the page, which on its own is enough to
      // rewrite the file.
      if (match["closed"].intValue() == 1) {
        changed = true;
        continue;
      }
      setCount(copy, "likes_count", match["likes"].intValue());
      setCount(copy, "reposts_count", match["C_rt_num"].intValue());
      setCount(copy, "comments_count", match["C_cmt_num"].intValue());
    }
    // Statuses with no matching counter id are kept as copies, unchanged.
    merged->addObject(Value(copy));
  }
  // The page's own counters ("CountInfo") are applied whenever it is read again: they take
  // the same counts, or a later read would turn the statuses back.
  auto counts = makeArray();
  Value pageCounts = page["CountInfo"];
  if (pageCounts.isArray()) {
    for (const Value& entry : *pageCounts.array()) {
      Value match;
      if (entry.isDictionary()) {
        for (const Value& fresh : *counters.array()) {
          if (fresh.isDictionary() && fresh["id"].longLongValue() == entry["id"].longLongValue()) {
            match = fresh;
            break;
          }
        }
      }
      if (match.isNil()) {
        counts->addObject(entry);
        continue;
      }
      ValueDictionary copy = entry.dictionary()->mutableCopy();
      setCount(copy, "likes", match["likes"].intValue());
      setCount(copy, "C_rt_num", match["C_rt_num"].intValue());
      setCount(copy, "C_cmt_num", match["C_cmt_num"].intValue());
      counts->addObject(Value(copy));
    }
  }
  // Nothing differs, so the file is left untouched and its modification time stays as it was.
  if (!changed) return true;
  ValueDictionary out = page.dictionary();
  out->setObject(Value(merged), "statuses");
  if (pageCounts.isArray()) out->setObject(Value(counts), "CountInfo");
  Value text = JSONString(out);
  // Answers the result of writing the file whenever the JSON text was produced.
  return !text.isString() || writeFile(path, text.string());
}

std::string UIFilePath::getTopicDate() {
  return updateStamp("topics");
}

std::string UIFilePath::getDialogUpDataTime() {
  return updateStamp("dialog");
}

std::string UIFilePath::getVEZIUpDataTime() {
  return updateStamp("vezi");
}

// ---- pictures --------------------------------------------------------------------------------

std::shared_ptr<UIImage> UIFilePath::getIconImageWithChannelId(int channelId) {
  return imageFileNamed("iconID" + std::to_string(channelId));
}

std::shared_ptr<UIImage> UIFilePath::getImageByName(std::string_view name, int channelId) {
  bool day = NSGlobe::getEngine()->getCurThemeSelect() == 1;
  std::string stored =
      day ? getNewChannelImageTuiJian(channelId) : getNewChannelImageTuiJian_Theme1(channelId);
  std::shared_ptr<UIImage> image = UIImage::imageWithContentsOfFile(stored);
  if (!image) {
    std::string tile(name);
    if (!day) {
      size_t png = tile.find(".png");
      // In the night theme, "news.png" becomes "news_theme1", so the bundle is asked for
      // "channelnews_theme1".
      if (png != std::string::npos) tile.resize(png);
      tile += "_theme1";
    }
    image = UIImage::imageNamed("channel" + tile);
    // The chain falls back from the stored tile, to the named tile, to the channel's icon, and
    // finally to the icon of channel 11.
    if (!image) image = UIImage::imageNamed("channeliconID" + std::to_string(channelId));
    if (!image) image = imageFileNamed("channeliconID11");
  }
  // Non-retina devices get the picture scaled to 40 x 40.
  if (image && !NSGlobe::getEngine()->isIphone4()) image = scaleWithSize(image, CGSizeMake(40, 40));
  return image;
}

int UIFilePath::isBigGifImage(std::string_view path) {
  std::string file(path);
  // Files not named ".gif" are opened to count their frames: an unreadable file gives 2, a
  // single-frame or unreadable image gives 0, and only animated ones go on to be sized. Files
  // named ".gif" skip this check.
  if (file.size() < 4 || file.compare(file.size() - 4, 4, ".gif") != 0) {
    auto bytes = dataWithContentsOfFile(file);
    if (!bytes) return 2;
    auto source = CGImageSource::createWithData(std::move(*bytes));
    if (!source || source->count() < 2) return 0;
  }
  Value attributes = NSFileManager::defaultManager().attributesOfItemAtPath(file);
  if (attributes.isNil()) return 0;
  float megabytes =
      float(attributes[std::string(NSFileSize)].unsignedLongLongValue() / 1024.0 / 1024.0);
  // Sizes are in mebibytes: over 4 gives 0, over 3 gives 3, over 1 gives 2, otherwise 1. For
  // example, a 2.5 MB animation gives 2.
  if (megabytes > 4) return 0;
  if (megabytes > 3) return 3;
  if (megabytes > 1) return 2;
  return 1;
}

// ---- emoticons -------------------------------------------------------------------------------

std::optional<std::string> UIFilePath::getBiaoQingByName(std::string_view name) {
  const auto& table = getZizaEmojiArray();
  auto found = std::find(table.begin(), table.end(), name);
  if (found == table.end()) return std::nullopt;
  // The id is the 1-based position in the table: the third name gives "3". Names not in the table
  // give nullopt.
  return std::to_string(found - table.begin() + 1);
}

bool UIFilePath::isInBiaoQingList(std::string_view name) {
  return getBiaoQingByName(name).has_value();
}

// ---- cache size ------------------------------------------------------------------------------

std::string UIFilePath::folderSizeWithPath() {
  std::string folder = cachesFolder();
  // A missing Caches folder gives "0M" without walking anything.
  if (!isDirectory(folder)) return "0M";
  char text[64];
  // Bytes are shown in mebibytes with two decimals, so 5,242,880 bytes gives "5.00M".
  std::snprintf(text, sizeof text, "%.2fM",
                double(_folderSizeAtPath(folder.c_str())) / 1024 / 1024);
  return text;
}

int64_t UIFilePath::_folderSizeAtPath(const char* folderPath) {
  // A null path gives 0, and so does a path that cannot be opened as a folder.
  return folderPath ? walkFolder(folderPath) : 0;
}

int64_t UIFilePath::folderSizeAtPath3(std::string_view folderPath) {
  return _folderSizeAtPath(std::string(folderPath).c_str());
}
