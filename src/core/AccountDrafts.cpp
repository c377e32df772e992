#include "core/AccountDrafts.h"

#include <initializer_list>
#include <string_view>

#include "Foundation/NSUserDefaults.h"
#include "core/CommentDrafts.h"
#include "core/NSConfig.h"
#include "core/PendingWrites.h"
#include "core/StoredKeys.h"

namespace {

// The sections of an account's entry: one per store the drafts live in.  "config" holds the
// one comment draft an earlier version kept for the app (its three keys), put away then; the
// comment drafts are put away per post now, under "comment_drafts".
constexpr std::string_view kDefaultsSection = "defaults";
constexpr std::string_view kConfigSection = "config";
constexpr std::string_view kCacheSection = "cache_config";
constexpr std::string_view kCommentsSection = "comment_drafts";
constexpr std::initializer_list<std::string_view> kSections = {kDefaultsSection, kConfigSection,
                                                               kCacheSection, kCommentsSection};

constexpr std::initializer_list<std::string_view> kDefaultsDrafts = {
    kWriteTextKey, kWriteImageKey, kWriteTextTimeKey, kWriteTextKeyUserFeedBack};

// The account's entry as a mutable dictionary of mutable sections, one per kind.
ValueDictionary entryOf(const std::string& account) {
  auto entry = makeDictionary();
  Value stored = NSConfig::readCacheValueWithKey(account, kAccountDraftsStoreName);
  for (std::string_view name : kSections) {
    auto section = makeDictionary();
    if (auto kept = stored[std::string(name)].dictionary())
      kept->enumerate([&](const std::string& key, const Value& v) { section->setObject(v, key); });
    entry->setObject(Value(section), name);
  }
  return entry;
}

bool emptyEntry(const ValueDictionary& entry) {
  for (std::string_view name : kSections)
    if (auto section = entry->objectForKey(name).dictionary(); section && section->count() > 0)
      return false;
  return true;
}

}  // namespace

namespace AccountDrafts {

void putAway(const std::string& account) {
  // With no account there is nobody to put them away for: they are the reader's, who keeps them.
  if (account.empty()) return;
  auto defaults = NSUserDefaults::standardUserDefaults();
  ValueDictionary seminars = NSConfig::readCacheValuesWithPrefix(kSeminarDraftKeyPrefix);
  ValueDictionary comments = CommentDrafts::all();
  // Kept under the account before they leave the composers' keys: nothing is lost between.
  auto entry = entryOf(account);
  auto into = [&](std::string_view section, std::string_view key, const Value& v) {
    entry->objectForKey(section).dictionary()->setObject(v, key);
  };
  for (std::string_view key : kDefaultsDrafts)
    if (Value v = defaults->objectForKey(key); !v.isNil()) into(kDefaultsSection, key, v);
  comments->enumerate(
      [&](const std::string& key, const Value& v) { into(kCommentsSection, key, v); });
  seminars->enumerate([&](const std::string& key, const Value& v) {
    if (!textOf(v).empty()) into(kCacheSection, key, v);
  });
  if (!emptyEntry(entry)) NSConfig::setCacheValue(Value(entry), account, kAccountDraftsStoreName);

  bool changed = false;
  for (std::string_view key : kDefaultsDrafts) {
    if (defaults->objectForKey(key).isNil()) continue;
    defaults->removeObjectForKey(key);
    changed = true;
  }
  if (changed) PendingWrites::synchronizeDefaults();
  if (seminars->count() > 0) NSConfig::removeCacheValuesWithPrefix(kSeminarDraftKeyPrefix);
  if (comments->count() > 0) CommentDrafts::forgetAll();
}

void bringBack(const std::string& account) {
  if (account.empty()) return;
  Value stored = NSConfig::readCacheValueWithKey(account, kAccountDraftsStoreName);
  if (!stored.isDictionary()) return;
  auto entry = entryOf(account);
  auto section = [&](std::string_view name) { return entry->objectForKey(name).dictionary(); };

  auto defaults = NSUserDefaults::standardUserDefaults();
  bool changed = false;
  for (const std::string& key : section(kDefaultsSection)->allKeys()) {
    if (!defaults->objectForKey(key).isNil()) continue;
    defaults->setObject(section(kDefaultsSection)->objectForKey(key), key);
    section(kDefaultsSection)->removeObjectForKey(key);
    changed = true;
  }
  if (changed) PendingWrites::synchronizeDefaults();

  // A comment draft an earlier version put away comes back under its post.
  if (auto legacy = section(kConfigSection); legacy->count() > 0) {
    const std::string post = textOf(legacy->objectForKey(kMsgWeiboIdKey));
    auto draft = makeDictionary();
    draft->setObject(legacy->objectForKey(kMsgTextKey), kMsgTextKey);
    draft->setObject(legacy->objectForKey(kMsgSelectAllKey), kMsgSelectAllKey);
    if (!post.empty()) section(kCommentsSection)->setObject(Value(draft), post);
    entry->setObject(Value(makeDictionary()), kConfigSection);
  }
  entry->setObject(Value(CommentDrafts::putBack(section(kCommentsSection))), kCommentsSection);

  for (const std::string& key : section(kCacheSection)->allKeys()) {
    if (!textOf(NSConfig::readCacheValueWithKey(key)).empty()) continue;
    NSConfig::setCacheValue(section(kCacheSection)->objectForKey(key), key);
    section(kCacheSection)->removeObjectForKey(key);
  }

  NSConfig::setCacheValue(emptyEntry(entry) ? Value() : Value(entry), account,
                          kAccountDraftsStoreName);
}

}  // namespace AccountDrafts
