#include "core/AccountDrafts.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <vector>

#include "Foundation/NSBundle.h"
#include "Foundation/NSUserDefaults.h"
#include "Foundation/ProcessState.h"
#include "core/CommentDrafts.h"
#include "core/FeedbackPresenter.h"
#include "core/NSConfig.h"
#include "core/PendingWrites.h"
#include "core/StoredKeys.h"

namespace {

// The sections of an owner's entry: one per store the drafts live in.  "config" holds the one
// comment draft an earlier version kept for the app (its three keys), put away then; the comment
// drafts are put away per post now, under "comment_drafts".  "kept_aside" lists the drafts that
// met another of the same composer, each a small entry of one composer's draft.
constexpr std::string_view kDefaultsSection = "defaults";
constexpr std::string_view kConfigSection = "config";
constexpr std::string_view kCacheSection = "cache_config";
constexpr std::string_view kCommentsSection = "comment_drafts";
constexpr std::string_view kAsideSection = "kept_aside";
constexpr std::initializer_list<std::string_view> kSections = {kDefaultsSection, kConfigSection,
                                                               kCacheSection, kCommentsSection};
// The sections whose drafts a composer shows (the legacy "config" is brought up at start).
constexpr std::initializer_list<std::string_view> kDraftSections = {kDefaultsSection, kCacheSection,
                                                                    kCommentsSection};

// The post composer's draft is its text, picture and their times together: they move as one.
constexpr std::initializer_list<std::string_view> kPostDrafts = {
    kWriteTextKey, kWriteImageKey, kWriteTextTimeKey, kWriteTextSentTimeKey};

std::vector<AccountDrafts::Watcher*>& watchers() {
  static ProcessState::Slot<std::vector<AccountDrafts::Watcher*>> open;
  return *open;
}

std::string ownerKey(const std::string& account) {
  return account.empty() ? std::string(AccountDrafts::kNoAccountOwner) : account;
}

ValueDictionary sectionOf(const ValueDictionary& entry, std::string_view name) {
  return entry->objectForKey(name).dictionary();
}

// An entry as stored: a mutable dictionary of mutable sections, one per kind, and the list of
// drafts kept aside.
ValueDictionary entryFrom(const Value& stored) {
  auto entry = makeDictionary();
  for (std::string_view name : kSections) {
    auto section = makeDictionary();
    if (auto kept = stored[std::string(name)].dictionary())
      kept->enumerate([&](const std::string& key, const Value& v) { section->setObject(v, key); });
    entry->setObject(Value(section), name);
  }
  auto aside = makeArray();
  if (auto kept = stored[std::string(kAsideSection)].array())
    for (const Value& item : *kept)
      if (item.isDictionary()) aside->addObject(Value(entryFrom(item)));
  entry->setObject(Value(aside), kAsideSection);
  return entry;
}

ValueDictionary entryOf(const std::string& owner) {
  return entryFrom(NSConfig::readCacheValueWithKey(ownerKey(owner), kAccountDraftsStoreName));
}

bool emptyEntry(const ValueDictionary& entry) {
  for (std::string_view name : kSections)
    if (auto section = sectionOf(entry, name); section && section->count() > 0) return false;
  return entry->objectForKey(kAsideSection).count() == 0;
}

bool writeEntry(const std::string& owner, const ValueDictionary& entry) {
  return NSConfig::setCacheValue(emptyEntry(entry) ? Value() : Value(entry), ownerKey(owner),
                                 kAccountDraftsStoreName);
}

std::string slotOf(std::string_view section, const std::string& key) {
  if (section == kDefaultsSection)
    return key == kWriteTextKeyUserFeedBack ? AccountDrafts::feedbackSlot()
                                            : AccountDrafts::postSlot();
  if (section == kCommentsSection) return "comment:" + key;
  return AccountDrafts::seminarSlot(key);
}

// One composer's draft: an entry holding only its keys.
using Slots = std::map<std::string, ValueDictionary>;

Slots slotsOf(const ValueDictionary& entry) {
  Slots slots;
  for (std::string_view name : kDraftSections)
    sectionOf(entry, name)->enumerate([&](const std::string& key, const Value& v) {
      auto& slot = slots[slotOf(name, key)];
      if (!slot) slot = entryFrom(Value());
      sectionOf(slot, name)->setObject(v, key);
    });
  return slots;
}

std::string slotNameOf(const ValueDictionary& slot) {
  auto slots = slotsOf(slot);
  return slots.empty() ? std::string() : slots.begin()->first;
}

void forEachKey(const ValueDictionary& slot,
                const std::function<void(std::string_view, const std::string&, const Value&)>& f) {
  for (std::string_view name : kDraftSections)
    sectionOf(slot, name)->enumerate([&](const std::string& key, const Value& v) {
      f(name, key, v);
    });
}

void mergeInto(const ValueDictionary& entry, const ValueDictionary& slot) {
  forEachKey(slot, [&](std::string_view section, const std::string& key, const Value& v) {
    sectionOf(entry, section)->setObject(v, key);
  });
}

void removeFrom(const ValueDictionary& entry, const ValueDictionary& slot) {
  forEachKey(slot, [&](std::string_view section, const std::string& key, const Value&) {
    sectionOf(entry, section)->removeObjectForKey(key);
  });
}

bool sameDraft(const ValueDictionary& a, const ValueDictionary& b) {
  return Value(a) == Value(b);
}

// The drafts the composers' keys hold now, as an entry.
ValueDictionary liveDrafts() {
  auto live = entryFrom(Value());
  auto defaults = NSUserDefaults::standardUserDefaults();
  for (std::string_view key : kPostDrafts)
    if (Value v = defaults->objectForKey(key); !v.isNil())
      sectionOf(live, kDefaultsSection)->setObject(v, key);
  if (Value v = defaults->objectForKey(kWriteTextKeyUserFeedBack); !v.isNil())
    sectionOf(live, kDefaultsSection)->setObject(v, kWriteTextKeyUserFeedBack);
  CommentDrafts::all()->enumerate([&](const std::string& key, const Value& v) {
    sectionOf(live, kCommentsSection)->setObject(v, key);
  });
  NSConfig::readCacheValuesWithPrefix(kSeminarDraftKeyPrefix)
      ->enumerate([&](const std::string& key, const Value& v) {
        if (!textOf(v).empty()) sectionOf(live, kCacheSection)->setObject(v, key);
      });
  return live;
}

// Puts a draft where its composer finds it: the user defaults' keys wait for the caller's
// synchronize; the stores are written now.
void showInComposer(const ValueDictionary& slot) {
  auto defaults = NSUserDefaults::standardUserDefaults();
  sectionOf(slot, kDefaultsSection)->enumerate([&](const std::string& key, const Value& v) {
    defaults->setObject(v, key);
  });
  if (sectionOf(slot, kCommentsSection)->count() > 0)
    CommentDrafts::putBack(sectionOf(slot, kCommentsSection));
  sectionOf(slot, kCacheSection)->enumerate([&](const std::string& key, const Value& v) {
    NSConfig::setCacheValue(v, key);
  });
}

bool defaultsSlot(const std::string& name) {
  return name == AccountDrafts::postSlot() || name == AccountDrafts::feedbackSlot();
}

// The composers' drafts go under their owner, in its entry first; a draft of the same composer
// waiting there is kept aside, unless it is the same.  The stores are emptied; the user defaults'
// keys are emptied in memory, for the switch's one write with the new owner's.
void putAway(const std::string& owner) {
  Slots live = slotsOf(liveDrafts());
  if (!live.empty()) {
    auto entry = entryOf(owner);
    Slots waiting = slotsOf(entry);
    auto aside = entry->objectForKey(kAsideSection).array();
    for (const auto& [name, slot] : live) {
      if (auto met = waiting.find(name); met != waiting.end()) {
        if (!sameDraft(met->second, slot)) aside->addObject(Value(met->second));
        removeFrom(entry, met->second);
      }
      mergeInto(entry, slot);
    }
    writeEntry(owner, entry);
  }
  NSConfig::removeCacheValuesWithPrefix(kSeminarDraftKeyPrefix);
  CommentDrafts::forgetAll();
  auto defaults = NSUserDefaults::standardUserDefaults();
  for (std::string_view key : kPostDrafts) defaults->removeObjectForKey(key);
  defaults->removeObjectForKey(kWriteTextKeyUserFeedBack);
}

// Brings the owner's drafts back where the composers find them: those of a composer that shows
// none (the owner's own first, then what it kept aside, then, for an account binding after the
// reader with no account, the reader's).  The user defaults' keys and whose they are go in one
// write before the stores are written: a crash in between leaves the rest under the owner, and
// the next start brings it back.  Answers the composers whose draft the account took from the
// reader with no account.
std::set<std::string> bringBack(const std::string& owner, bool takeTheReaders, bool putAwayNow) {
  Slots live = slotsOf(liveDrafts());
  auto entry = entryOf(owner);
  std::vector<ValueDictionary> shown;
  auto offer = [&](const ValueDictionary& slot, const ValueDictionary& from) {
    const std::string name = slotNameOf(slot);
    if (name.empty()) return false;
    auto there = live.find(name);
    if (there != live.end() && !sameDraft(there->second, slot)) return false;
    if (there == live.end()) {
      live[name] = slot;
      shown.push_back(slot);
    }
    removeFrom(from, slot);
    return true;
  };
  bool entryChanged = false;
  for (const auto& [name, slot] : slotsOf(entry)) entryChanged |= offer(slot, entry);
  auto aside = entry->objectForKey(kAsideSection).array();
  for (size_t i = aside->count(); i-- > 0;) {
    auto slot = aside->objectAtIndex(i).dictionary();
    if (offer(slot, entryFrom(Value()))) {
      aside->removeObjectAtIndex(i);
      entryChanged = true;
    }
  }
  std::set<std::string> taken;
  ValueDictionary readers;
  if (takeTheReaders) {
    readers = entryOf("");
    for (const auto& [name, slot] : slotsOf(readers))
      if (!live.contains(name) && offer(slot, readers)) taken.insert(name);
  }

  auto defaults = NSUserDefaults::standardUserDefaults();
  // (nothing remembered is the reader with no account's: a first start writes nothing here)
  bool changed = AccountDrafts::owner() != owner;
  for (const auto& slot : shown)
    if (defaultsSlot(slotNameOf(slot))) {
      showInComposer(slot);
      changed = true;
    }
  if (changed) defaults->setObject(Value(owner), kDraftsAccountKey);
  // (a switch writes the defaults here also when it only emptied them)
  if (changed || putAwayNow) PendingWrites::synchronizeDefaults();
  for (const auto& slot : shown)
    if (!defaultsSlot(slotNameOf(slot))) showInComposer(slot);

  if (entryChanged) writeEntry(owner, entry);
  if (!taken.empty()) writeEntry("", readers);
  return taken;
}

bool watching(AccountDrafts::Watcher* watcher) {
  auto& open = watchers();
  return std::find(open.begin(), open.end(), watcher) != open.end();
}

// The comment draft an earlier version put away with the app's three keys goes under its post,
// unless the entry keeps one for that post already; a text with no post could never be opened
// again.  True when the entry changed.
bool commentDraftUnderItsPost(const ValueDictionary& entry) {
  auto legacy = sectionOf(entry, kConfigSection);
  if (!legacy || legacy->count() == 0) return false;
  const std::string post = textOf(legacy->objectForKey(kMsgWeiboIdKey));
  auto comments = sectionOf(entry, kCommentsSection);
  if (!post.empty() && comments->objectForKey(post).isNil()) {
    auto draft = makeDictionary();
    draft->setObject(legacy->objectForKey(kMsgTextKey), kMsgTextKey);
    draft->setObject(legacy->objectForKey(kMsgSelectAllKey), kMsgSelectAllKey);
    comments->setObject(Value(draft), post);
  }
  entry->setObject(Value(makeDictionary()), kConfigSection);
  return true;
}

}  // namespace

namespace AccountDrafts {

std::string owner() {
  return textOf(NSUserDefaults::standardUserDefaults()->objectForKey(kDraftsAccountKey));
}

std::string postSlot() {
  return "post";
}
std::string feedbackSlot() {
  return "feedback";
}
std::string commentSlot(long long post) {
  return "comment:" + std::to_string(post);
}
std::string seminarSlot(const std::string& key) {
  return "seminar:" + key;
}

void switchTo(const std::string& account) {
  const std::string from = owner();
  if (from == account) return;
  // (a watcher may leave, or another open, while the others are told)
  const std::vector<Watcher*> open = watchers();
  for (Watcher* watcher : open)
    if (watching(watcher)) watcher->keepBeforeSwitch();
  putAway(from);
  const std::set<std::string> taken = bringBack(account, from.empty() && !account.empty(), true);
  for (Watcher* watcher : open)
    if (watching(watcher)) watcher->ownerChanged(account, taken.contains(watcher->draftSlot()));
}

void settle(const std::string& bound) {
  auto defaults = NSUserDefaults::standardUserDefaults();
  if (defaults->objectForKey(kDraftsAccountKey).isNil()) {
    // Nothing remembered: what an earlier version left in the composers is the bound account's.
    bringBack(bound, false, false);
    return;
  }
  if (owner() == bound) {
    // A switch a crash cut short: what is still waiting under the owner comes back.
    bringBack(bound, false, false);
    return;
  }
  switchTo(bound);
}

void bringUpStoredEntries() {
  ValueDictionary entries = NSConfig::readCacheValuesWithPrefix("", kAccountDraftsStoreName);
  entries->enumerate([](const std::string& account, const Value& stored) {
    auto entry = entryFrom(stored);
    if (commentDraftUnderItsPost(entry))
      NSConfig::setCacheValue(Value(entry), account, kAccountDraftsStoreName);
  });
}

void watch(Watcher* watcher) {
  if (watcher && !watching(watcher)) watchers().push_back(watcher);
}

void unwatch(Watcher* watcher) {
  auto& open = watchers();
  open.erase(std::remove(open.begin(), open.end(), watcher), open.end());
}

OpenComposer::~OpenComposer() {
  unwatch(this);
}

void OpenComposer::open(std::function<std::string()> slot, std::function<void()> keep,
                        std::function<void()> show, std::function<bool()> isOpen) {
  isOpen_ = std::move(isOpen);
  slot_ = std::move(slot);
  keep_ = std::move(keep);
  show_ = std::move(show);
  shownOwner_ = owner();
  askedAs_.reset();
  watch(this);
}

void OpenComposer::close() {
  unwatch(this);
}

void OpenComposer::typed() {
  shownOwner_ = owner();
}

void OpenComposer::asked() {
  askedAs_ = owner();
}

bool OpenComposer::sendMayGoOn() const {
  // (a send asked without the keeping, straight, is the shown text's owner's)
  return askedAs_.value_or(shownOwner_) == owner() && shownOwner_ == owner();
}

std::string OpenComposer::draftSlot() const {
  return slot_ ? slot_() : std::string();
}

void OpenComposer::keepBeforeSwitch() {
  leaving_ = owner();
  if (keep_) keep_();
}

void OpenComposer::ownerChanged(const std::string& to, bool taken) {
  if (taken) {
    // The text stays, the account's now; so does a send asked for it.
    if (askedAs_ == shownOwner_) askedAs_ = to;
    shownOwner_ = to;
    return;
  }
  if (show_) show_();
  // (said as the text goes, not again at each switch while it is away)
  if (leaving_ == shownOwner_ && to != shownOwner_ && (!isOpen_ || isOpen_()))
    tellFailure(NSLocalizedString("DraftWentWithAccount"));
  shownOwner_ = to;
}

}  // namespace AccountDrafts
