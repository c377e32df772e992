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
    kWriteTextKey, kWriteImageKey, kWriteTextTimeKey, kWriteTextSentTimeKey,
    kWriteTextKeyUserFeedBack};

// An entry as stored: a mutable dictionary of mutable sections, one per kind.
ValueDictionary entryFrom(const Value& stored) {
  auto entry = makeDictionary();
  for (std::string_view name : kSections) {
    auto section = makeDictionary();
    if (auto kept = stored[std::string(name)].dictionary())
      kept->enumerate([&](const std::string& key, const Value& v) { section->setObject(v, key); });
    entry->setObject(Value(section), name);
  }
  return entry;
}

ValueDictionary entryOf(const std::string& account) {
  return entryFrom(NSConfig::readCacheValueWithKey(account, kAccountDraftsStoreName));
}

bool emptyEntry(const ValueDictionary& entry) {
  for (std::string_view name : kSections)
    if (auto section = entry->objectForKey(name).dictionary(); section && section->count() > 0)
      return false;
  return true;
}

// The comment draft an earlier version put away with the app's three keys goes under its post,
// unless the entry keeps one for that post already; a text with no post could never be opened
// again.  True when the entry changed.
bool commentDraftUnderItsPost(const ValueDictionary& entry) {
  auto legacy = entry->objectForKey(kConfigSection).dictionary();
  if (!legacy || legacy->count() == 0) return false;
  const std::string post = textOf(legacy->objectForKey(kMsgWeiboIdKey));
  auto comments = entry->objectForKey(kCommentsSection).dictionary();
  if (!post.empty() && comments->objectForKey(post).isNil()) {
    auto draft = makeDictionary();
    draft->setObject(legacy->objectForKey(kMsgTextKey), kMsgTextKey);
    draft->setObject(legacy->objectForKey(kMsgSelectAllKey), kMsgSelectAllKey);
    comments->setObject(Value(draft), post);
  }
  entry->setObject(Value(makeDictionary()), kConfigSection);
  return true;
}

void setHolder(const std::string& account) {
  auto defaults = NSUserDefaults::standardUserDefaults();
  if (defaults->objectForKey(kDraftsAccountKey) == Value(account)) return;
  defaults->setObject(Value(account), kDraftsAccountKey);
  PendingWrites::synchronizeDefaults();
}

}  // namespace

namespace AccountDrafts {

std::string holder() {
  return textOf(NSUserDefaults::standardUserDefaults()->objectForKey(kDraftsAccountKey));
}

void putAway(const std::string& account) {
  // With no account there is nobody to put them away for; another's are not this account's to
  // take.
  if (account.empty() || holder() != account) return;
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

  if (seminars->count() > 0) NSConfig::removeCacheValuesWithPrefix(kSeminarDraftKeyPrefix);
  if (comments->count() > 0) CommentDrafts::forgetAll();
  // The composers' keys and whose they are change in one write of the defaults.
  for (std::string_view key : kDefaultsDrafts) defaults->removeObjectForKey(key);
  defaults->setObject(Value(""), kDraftsAccountKey);
  PendingWrites::synchronizeDefaults();
}

void bringBack(const std::string& account) {
  if (account.empty()) return;
  Value stored = NSConfig::readCacheValueWithKey(account, kAccountDraftsStoreName);
  if (!stored.isDictionary()) {
    setHolder(account);
    return;
  }
  auto entry = entryFrom(stored);
  auto section = [&](std::string_view name) { return entry->objectForKey(name).dictionary(); };

  auto defaults = NSUserDefaults::standardUserDefaults();
  for (const std::string& key : section(kDefaultsSection)->allKeys()) {
    if (!defaults->objectForKey(key).isNil()) continue;
    defaults->setObject(section(kDefaultsSection)->objectForKey(key), key);
    section(kDefaultsSection)->removeObjectForKey(key);
  }
  defaults->setObject(Value(account), kDraftsAccountKey);
  PendingWrites::synchronizeDefaults();

  entry->setObject(Value(CommentDrafts::putBack(section(kCommentsSection))), kCommentsSection);
  for (const std::string& key : section(kCacheSection)->allKeys()) {
    if (!textOf(NSConfig::readCacheValueWithKey(key)).empty()) continue;
    NSConfig::setCacheValue(section(kCacheSection)->objectForKey(key), key);
    section(kCacheSection)->removeObjectForKey(key);
  }

  NSConfig::setCacheValue(emptyEntry(entry) ? Value() : Value(entry), account,
                          kAccountDraftsStoreName);
}

void settle(const std::string& bound) {
  auto defaults = NSUserDefaults::standardUserDefaults();
  if (defaults->objectForKey(kDraftsAccountKey).isNil()) {
    // Nothing remembered: what an earlier version left in the composers is the bound account's.
    if (!bound.empty()) setHolder(bound);
    return;
  }
  const std::string held = holder();
  if (held == bound) return;
  putAway(held);
  bringBack(bound);
}

void bringUpStoredEntries() {
  ValueDictionary entries = NSConfig::readCacheValuesWithPrefix("", kAccountDraftsStoreName);
  entries->enumerate([](const std::string& account, const Value& stored) {
    auto entry = entryFrom(stored);
    if (commentDraftUnderItsPost(entry))
      NSConfig::setCacheValue(Value(entry), account, kAccountDraftsStoreName);
  });
}

}  // namespace AccountDrafts
