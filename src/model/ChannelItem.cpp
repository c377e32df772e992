/*
 * Reads, repairs and rewrites the channel catalogue, a JSON array of pages that each hold channel
 * dictionaries. Every read goes through getChannelString, which takes the catalogue's file lock,
 * resolves the path with filePath and, when the parse holds no channel, falls back to the bundle
 * default installed by fileErrorProcess; readPages then turns each dictionary into a record with
 * initWithDic. Writes go the other way: records become dictionaries through getDicByChannelItem,
 * are grouped into pages either by kPageSize or as the caller grouped them, get the stored hidden
 * channels appended as one last page, and replace the file whole through writePages. Each
 * read-modify-write holds the recursive lock across both steps, and the nested getChannelString
 * and filePath calls lock it again on the same thread.
 */
#include "model/ChannelItem.h"

#include <algorithm>
#include <map>

#include "Common/Additions/NSDictionary+Values.h"
#include "Common/JXKit/NSString+JXKitDeserializing.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSClass.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSPathUtilities.h"
#include "core/NSConfig.h"
#include "core/UIFilePath.h"
#include "model/ChannelItemFiles.h"
#include "model/ParserValues.h"

using namespace channel_files;

namespace {

// A usable catalogue is an array of pages that hold at least one channel between them.
bool isUsableCatalogue(const Value& parsed) {
  // An empty array fails, and so does an array whose pages hold no dictionaries: [[1,2],[]] counts
  // 0 channels.
  if (!parsed.isArray() || parsed.count() == 0) return false;
  size_t channels = 0;
  for (const Value& page : *parsed.arrayPointer()) {
    if (!page.isArray()) continue;
    for (const Value& entry : *page.arrayPointer()) {
      if (entry.isDictionary()) ++channels;
    }
  }
  return channels > 0;
}

// The records of the parsed catalogue, page by page; nullopt when it has no pages.
std::optional<ChannelItemPages> readPages() {
  // getChannelString has already swapped an unusable file for the bundle default, so a non-array
  // here means the default's parse failed as well.
  Value parsed = ChannelItem::getChannelString();
  if (!parsed.isArray()) return std::nullopt;
  ChannelItemPages pages;
  for (const Value& page : *parsed.arrayPointer()) {
    // Non-array pages are skipped, but an array page with no dictionaries stays as an empty page:
    // [[{..}],[],[{..}]] gives three pages.
    if (!page.isArray()) continue;
    ChannelItemArray records;
    for (const Value& entry : *page.arrayPointer()) {
      if (entry.isDictionary()) records.push_back(ChannelItem::initWithDic(entry));
    }
    pages.push_back(std::move(records));
  }
  if (pages.empty()) return std::nullopt;
  return pages;
}

// Concatenates the pages in order, keeping duplicate numbers.
ChannelItemArray flatten(const ChannelItemPages& pages) {
  ChannelItemArray all;
  for (const auto& page : pages) all.insert(all.end(), page.begin(), page.end());
  return all;
}

// The flat queries share this filter: nullopt when there are no pages, an empty list when there
// are pages but nothing passes.
template <class Keep>
std::optional<ChannelItemArray> storedChannelsWhere(Keep keep) {
  auto pages = readPages();
  if (!pages) return std::nullopt;
  ChannelItemArray result;
  for (const auto& item : flatten(*pages)) {
    if (keep(*item)) result.push_back(item);
  }
  return result;
}

// A downloaded channel is shown only once its tile and bar images are on disk.
bool hasChannelImages(const ChannelItem& item) {
  // Channels numbered below 100 always pass. Channel 120 needs all three of its icon, background
  // and navigation files, and the recommended images are not checked.
  if (!ChannelItem::usesDownloadedImages(item.type)) return true;
  return fileExists(UIFilePath::getNewChannelImageIcon(item.type)) &&
         fileExists(UIFilePath::getNewChannelImageBackground(item.type)) &&
         fileExists(UIFilePath::getNewChannelImageNavigation(item.type));
}

// Null records are skipped, so a page can come out shorter than its slice.
ValueArray pageOfDictionaries(const ChannelItemArray& items) {
  auto page = newArray();
  for (const auto& item : items) {
    if (item) page->addObject(ChannelItem::getDicByChannelItem(item));
  }
  return page;
}

// Null carriers and carriers without a record are dropped, and the rest keep their order.
ChannelItemArray itemsOfCarriers(const std::vector<ChannelItemCarrierPtr>& carriers) {
  ChannelItemArray items;
  for (const auto& carrier : carriers) {
    if (!carrier) continue;
    if (auto item = carrier->channelItem()) items.push_back(item);
  }
  return items;
}

}  // namespace

// ---- the record ----

ChannelItemPtr ChannelItem::initWithDic(const Value& dic) {
  auto item = std::make_shared<ChannelItem>();
  // Missing keys take the defaults passed here. "Enabled" and "isShowByUser" default to true,
  // while the member default of isEnabled is false.
  item->type = getIntValueForKey(dic, "type", 0);
  item->iconImage = parser_values::strText(dic, "icon");
  item->name = parser_values::strText(dic, "name");
  item->backgroundImage = parser_values::strText(dic, "background");
  item->canSubscribe = getBoolValueForKey(dic, "canSubscribe", false);
  item->hasSubscribed = getBoolValueForKey(dic, "hasSubscribed", false);
  item->APIAddress = parser_values::strText(dic, "ApiAddress");
  item->navigationImage = parser_values::strText(dic, "NaviTitle");
  item->index = getIntValueForKey(dic, "Index", 0);
  item->text = parser_values::strText(dic, "text");
  item->iconMD5 = parser_values::strText(dic, "LogoMD5");
  item->backgroundMD5 = parser_values::strText(dic, "BackMD5");
  item->navigationMD5 = parser_values::strText(dic, "NaviMD5");
  item->channelIcon = parser_values::strText(dic, "ChannelTitle");
  item->channelMD5 = parser_values::strText(dic, "ChannelMD5");
  item->channelnightImg = parser_values::strText(dic, "NightImg");
  item->channelnightMD5 = parser_values::strText(dic, "NightMD5");
  item->isEnabled = getBoolValueForKey(dic, "Enabled", true);
  // The number is kept even when no ListKind names it.
  item->templateId = listKindFromNumber(getIntValueForKey(dic, "TemplateId", 0));
  item->isInTuiJian = getBoolValueForKey(dic, "isInTuiJian", false);
  item->isShowByUser = getBoolValueForKey(dic, "isShowByUser", true);
  item->isFixed = getBoolValueForKey(dic, "isFixed", false);
  // Without a night variant the recommended list shows the day image in both themes.
  if (item->channelnightImg.empty()) item->channelnightImg = item->channelIcon;
  // Sub-channel arrays are read only for grouping templates. Otherwise, or when the file's array
  // is empty, they stay nil.
  if (isGroupingTemplate(item->templateId)) {
    Value ids = dic["subChannelIds"];
    if (ids.isArray() && ids.count() > 0) item->subChannelIds = ids.array()->mutableCopy();
    Value names = dic["subChannelNames"];
    if (names.isArray() && names.count() > 0) item->subChannelNames = names.array()->mutableCopy();
  }
  return item;
}

// ---- the catalogue file ----

std::recursive_mutex& ChannelItem::fileLock(std::string_view fileName) {
  // One recursive mutex exists per file name, created on first use and never removed. The registry
  // mutex guards only the map, and the returned reference stays valid because each mutex lives in
  // its own unique_ptr. The std::less<> comparator lets find take the string_view without building
  // a string.
  static std::mutex registryMutex;
  static std::map<std::string, std::unique_ptr<std::recursive_mutex>, std::less<>> locks;
  std::lock_guard guard(registryMutex);
  auto it = locks.find(fileName);
  if (it == locks.end()) {
    it = locks.emplace(std::string(fileName), std::make_unique<std::recursive_mutex>()).first;
  }
  return *it->second;
}

std::string ChannelItem::filePath() {
  // Documents wins, and any leftover temporary copy is removed then. A temporary copy is copied
  // into Documents but stays until the next call removes it. The answer is an empty string when
  // even the bundle copy fails.
  std::lock_guard guard(fileLock());
  const std::string documents = documentsCataloguePath();
  const std::string temporary = temporaryCataloguePath();
  if (fileExists(documents)) {
    removeFile(temporary);
    return documents;
  }
  if (fileExists(temporary)) return copyFile(temporary, documents) ? documents : temporary;
  // First start: the default is read from the temporary folder until the next call moves it.
  return copyFile(bundleCataloguePath(), temporary) ? temporary : std::string();
}

// Answers the bundle path itself when copying into Documents fails, so the caller can still parse
// the default.
std::string ChannelItem::fileErrorProcess() {
  std::lock_guard guard(fileLock());
  const std::string documents = documentsCataloguePath();
  removeFile(temporaryCataloguePath());
  removeFile(documents);
  const std::string bundle = bundleCataloguePath();
  return copyFile(bundle, documents) ? documents : bundle;
}

std::string ChannelItem::filePathWithName(std::string_view fileName) {
  // Uses the lock of this name, not the catalogue's. An existing file is kept as it is, and the
  // path is answered even when the copy fails.
  std::lock_guard guard(fileLock(fileName));
  std::string path = stringByAppendingPathComponent(NSDocumentDirectory(), fileName);
  if (!fileExists(path)) copyFile(bundleCataloguePath(), path);
  return path;
}

Value ChannelItem::getChannelString() {
  std::lock_guard guard(fileLock());
  Value parsed = readCatalogue(filePath());
  if (isUsableCatalogue(parsed)) return parsed;
  // The user's order and hidden channels are lost here: there is nothing left to keep.
  return readCatalogue(fileErrorProcess());
}

bool ChannelItem::isFileNormal(std::string_view path) {
  // Locks by the last path component, so a path in any folder shares the lock of the same-named
  // file in Documents.
  std::lock_guard guard(fileLock(lastPathComponent(path)));
  return isUsableCatalogue(readCatalogue(std::string(path)));
}

// ---- queries ----

ChannelItemArray ChannelItem::getChannelList() {
  auto pages = readPages();
  // Answers an empty list both when there are no pages and when the pages hold no channel.
  return pages ? flatten(*pages) : ChannelItemArray();
}

std::optional<ChannelItemArray> ChannelItem::channelItemArray() {
  // Differs from getChannelList only in answering nullopt instead of an empty list when there are
  // no pages.
  return storedChannelsWhere([](const ChannelItem&) { return true; });
}

std::optional<ChannelItemPages> ChannelItem::channelItems() {
  auto pages = readPages();
  if (!pages) return std::nullopt;
  for (auto& page : *pages) {
    ChannelItemArray kept;
    for (auto& item : page) {
      // Each dropped channel clears the update date again. A page that loses every channel stays
      // as an empty page.
      if (hasChannelImages(*item)) {
        kept.push_back(std::move(item));
      } else {
        // The stored list date goes, so that the next start fetches the channel list again.
        NSConfig::setCacheValue(Value(""), kChannelUpdateDateKey);
      }
    }
    page = std::move(kept);
  }
  return pages;
}

std::optional<ChannelItemPages> ChannelItem::userChannelItems() {
  auto pages = channelItems();
  if (!pages) return std::nullopt;
  ChannelItemPages shown;
  for (const auto& page : *pages) {
    ChannelItemArray kept;
    for (const auto& item : page) {
      if (item->isShowByUser) kept.push_back(item);
    }
    // Dropping emptied pages shifts page indices: [[A hidden],[B]] becomes [[B]].
    if (!kept.empty()) shown.push_back(std::move(kept));
  }
  return shown;
}

std::optional<ChannelItemArray> ChannelItem::userChannelItemArray() {
  return storedChannelsWhere([](const ChannelItem& c) { return c.isShowByUser; });
}

std::optional<ChannelItemArray> ChannelItem::canUserChannelItemArray() {
  return storedChannelsWhere([](const ChannelItem& c) {
    return c.isShowByUser && c.templateId != ListKind::SubscriptionEditor;
  });
}

std::optional<ChannelItemArray> ChannelItem::canInTuiJianChannelItems() {
  return storedChannelsWhere([](const ChannelItem& c) { return c.isInTuiJian; });
}

std::optional<ChannelItemArray> ChannelItem::canSubscribeChannelItems() {
  return storedChannelsWhere([](const ChannelItem& c) { return c.canSubscribe; });
}

namespace {
// Numbers from 1 to 49999 inclusive. 0, negatives and 50000 answer at once without reading the
// file.
bool isLookupNumber(int channelId) {
  return channelId >= 1 && channelId <= 49999;
}
}  // namespace

ChannelItemPtr ChannelItem::getChannelItemByChannelId(int channelId) {
  if (!isLookupNumber(channelId)) return nullptr;
  // The first match wins here, while getTemplateIdByChannelId keeps the last. With two records of
  // number 7 and templates 0 and 13, this answers the first record and that method answers 13.
  for (auto& item : getChannelList()) {
    if (item->type == channelId) return item;
  }
  return nullptr;
}

ListKind ChannelItem::getTemplateIdByChannelId(int channelId) {
  if (!isLookupNumber(channelId)) return kUnknownTemplate;
  ListKind templateId = kUnknownTemplate;
  for (const auto& item : getChannelList()) {
    if (item->type == channelId) templateId = item->templateId;
  }
  return templateId;
}

ChannelItemPtr ChannelItem::channelItemById(int itemId) {
  // Reads raw dictionaries because records keep no "id" field.
  Value parsed = getChannelString();
  if (!parsed.isArray()) return nullptr;
  for (const Value& page : *parsed.arrayPointer()) {
    if (!page.isArray()) continue;
    for (const Value& entry : *page.arrayPointer()) {
      // Only entries that carry the key match: a missing "id" must not read as 0.
      if (!entry.isDictionary() || entry["id"].isNil()) continue;
      if (getIntValueForKey(entry, "id", 0) == itemId) return initWithDic(entry);
    }
  }
  return nullptr;
}

// ---- conversion ----

ValueDictionary ChannelItem::getDicByChannelItem(const ChannelItemPtr& item) {
  // Changes the caller's record: nil sub-channel arrays become empty arrays. channelId,
  // isShowNews, isLike and isNeedDownLoad are not written, so they are lost on a save and reload.
  if (!item) return nullptr;
  if (!item->subChannelIds) item->subChannelIds = newArray();
  if (!item->subChannelNames) item->subChannelNames = newArray();
  auto dic = std::make_shared<NSMutableDictionary>();
  dic->setObject(item->iconImage, "icon");
  dic->setObject(item->type, "type");
  dic->setObject(item->backgroundImage, "background");
  dic->setObject(item->name, "name");
  dic->setObject(item->navigationImage, "NaviTitle");
  dic->setObject(item->APIAddress, "ApiAddress");
  dic->setObject(item->iconMD5, "LogoMD5");
  dic->setObject(item->backgroundMD5, "BackMD5");
  dic->setObject(item->navigationMD5, "NaviMD5");
  dic->setObject(item->channelIcon, "ChannelTitle");
  dic->setObject(item->subChannelIds, "subChannelIds");
  dic->setObject(item->subChannelNames, "subChannelNames");
  dic->setObject(item->channelMD5, "ChannelMD5");
  // initWithDic filled an empty night image with channelIcon, so a written record stores the day
  // image under "NightImg".
  dic->setObject(item->channelnightImg, "NightImg");
  dic->setObject(item->channelnightMD5, "NightMD5");
  dic->setObject(item->index, "Index");
  dic->setObject(item->isEnabled, "Enabled");
  dic->setObject(listKindNumber(item->templateId), "TemplateId");
  dic->setObject(item->canSubscribe, "canSubscribe");
  dic->setObject(item->isInTuiJian, "isInTuiJian");
  dic->setObject(item->isShowByUser, "isShowByUser");
  dic->setObject(item->hasSubscribed, "hasSubscribed");
  dic->setObject(item->isFixed, "isFixed");
  dic->setObject(item->text, "text");
  return dic;
}

ValueArray ChannelItem::getArrayByChannelList(const ChannelItemArray& list) {
  auto pages = newArray();
  // With pages of 8, 19 items start slices at 0, 8 and 16, giving pages of 8, 8 and 3. An empty
  // list gives an empty array.
  for (size_t start = 0; start < list.size(); start += kPageSize) {
    const size_t end = std::min(list.size(), start + kPageSize);
    pages->addObject(
        pageOfDictionaries(ChannelItemArray(list.begin() + start, list.begin() + end)));
  }
  return pages;
}

void ChannelItem::addInHideItems(const ValueArray& pages) {
  if (!pages) return;
  ChannelItemArray hidden;
  // The hidden channels come from the stored file, not from the caller's data. The save methods
  // call this under the lock, so the read sees the file they are about to replace.
  for (const auto& item : getChannelList()) {
    if (!item->isShowByUser) hidden.push_back(item);
  }
  if (!hidden.empty()) pages->addObject(pageOfDictionaries(hidden));
}

// ---- local writes ----

bool ChannelItem::writePages(const ValueArray& pages, const std::string& path) {
  return parser_values::writeJSONFile(path, Value(pages));
}

void ChannelItem::saveChannelItems(const std::vector<std::vector<ChannelItemCarrierPtr>>& pages) {
  // The lock is held from the hidden-channel read to the write, so no other thread's write lands
  // between them.
  std::lock_guard guard(fileLock());
  auto out = newArray();
  for (const auto& page : pages) out->addObject(pageOfDictionaries(itemsOfCarriers(page)));
  addInHideItems(out);
  writePages(out, filePath());
}

void ChannelItem::saveChannelItemsWithCustom(const std::vector<ChannelItemCarrierPtr>& items) {
  std::lock_guard guard(fileLock());
  auto out = getArrayByChannelList(itemsOfCarriers(items));
  addInHideItems(out);
  writePages(out, filePath());
}

int ChannelItem::updateChannelInfo(const ChannelItemArray& list, int modifyIndex) {
  std::lock_guard guard(fileLock());
  ChannelItemArray shown, hidden;
  for (const auto& item : list) {
    if (!item) continue;
    (item->isShowByUser ? shown : hidden).push_back(item);
  }
  int page = -1;
  // The page is counted among shown channels only. A match at shown position 10 with pages of 8
  // gives page 1.
  for (size_t i = 0; i < shown.size(); ++i) {
    if (shown[i]->type == modifyIndex) {
      page = int(i / kPageSize);
      break;
    }
  }
  auto out = getArrayByChannelList(shown);
  if (!hidden.empty()) out->addObject(pageOfDictionaries(hidden));
  writePages(out, filePath());
  return page;
}

void ChannelItem::updateChannelInfo(const ChannelItemArray& list) {
  // The page answer is discarded.
  updateChannelInfo(list, 0);
}

void ChannelItem::updateChannelItem(const ChannelItemPtr& item) {
  if (!item) return;
  std::lock_guard guard(fileLock());
  // Re-enters the lock already held. An unusable file is restored to the default before the edit.
  Value parsed = getChannelString();
  if (!parsed.isArray()) return;
  auto pages = parsed.array()->mutableCopy();
  for (size_t p = 0; p < pages->count(); ++p) {
    const Value& page = pages->objectAtIndex(p);
    if (!page.isArray()) continue;
    for (size_t i = 0; i < page.count(); ++i) {
      const Value entry = page[i];
      // Only the first dictionary with the record's number is replaced. Without a match, nothing
      // is written.
      if (!entry.isDictionary() || getIntValueForKey(entry, "type", 0) != item->type) continue;
      auto edited = page.array()->mutableCopy();
      edited->replaceObjectAtIndex(i, getDicByChannelItem(item));
      pages->replaceObjectAtIndex(p, edited);
      // The write happens at the first match and returns, so later duplicates keep their old data.
      writePages(pages, filePath());
      return;
    }
  }
}

void ChannelItem::addChannelItem(const ChannelItemPtr& item, int pageIndex) {
  // Negative page indices are rejected before any read.
  if (!item || pageIndex < 0) return;
  std::lock_guard guard(fileLock());
  Value parsed = getChannelString();
  if (!parsed.isArray()) return;
  auto pages = parsed.array()->mutableCopy();
  const size_t index = size_t(pageIndex);
  // Beyond the last page there is nothing to append to: writing would leave a gap.
  if (index > pages->count()) return;
  // With 3 pages, index 3 opens an empty fourth page for the record, while index 4 returned above.
  if (index == pages->count()) pages->addObject(newArray());
  const Value page = pages->objectAtIndex(index);
  if (!page.isArray()) return;
  auto edited = page.array()->mutableCopy();
  edited->addObject(getDicByChannelItem(item));
  pages->replaceObjectAtIndex(index, edited);
  writePages(pages, filePath());
}

void ChannelItem::exchangeItem(const ChannelItemPtr&, const ChannelItemPtr&) {}

void ChannelItem::updataZiViSelectChannel(const Value&) {}

NS_CLASS_IMPLEMENTATION(ChannelItem) {
  c.property("name", &ChannelItem::name);
}
