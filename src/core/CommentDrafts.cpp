/*
 * Keeps one composer draft per post, each a dictionary stored under the post id in decimal.
 * storedEntry and draftOf turn a Draft into a stored entry and back, and of, keep, forget and
 * forgetSent all go through them, so an entry with empty text and switch reads as no draft. keep
 * works out both times from what is already stored, so callers give only the text and the switch.
 * bringUp moves the single app-wide draft in, and all, forgetAll and putBack take the whole store
 * out and put it back.
 */
#include "core/CommentDrafts.h"

#include <cstdlib>
#include <string_view>

#include "Foundation/NSDate.h"
#include "Foundation/NSString.h"
#include "core/NSConfig.h"
#include "core/StoredKeys.h"

namespace {

bool blank(std::string_view text) {
  return stringByTrimmingCharactersInSet(text, NSCharacterSet::whitespaceAndNewlineCharacterSet())
      .empty();
}

// The post's id as a key; empty for no post.
std::string keyOf(int64_t post) {
  // Post 0 gives the empty key, which of and keep treat as no post: nothing is read or written.
  return post == 0 ? std::string() : std::to_string(post);
}

Value storedEntry(const CommentDrafts::Draft& draft) {
  auto entry = makeDictionary();
  entry->setObject(Value(draft.text), kMsgTextKey);
  entry->setObject(Value(draft.selectAll), kMsgSelectAllKey);
  // Times go in only when known, so a draft moved by bringUp stays untimed and timed() skips it.
  if (draft.changedAt) entry->setObject(Value(*draft.changedAt), kMsgTextTimeKey);
  if (draft.sentAt) entry->setObject(Value(*draft.sentAt), kMsgSentTimeKey);
  return Value(entry);
}

// A draft holds something to bring back: its text, or the same-time switch turned on (a repost
// may go without a word of its own).
bool holdsSomething(const CommentDrafts::Draft& draft) {
  return !blank(draft.text) || draft.selectAll == "1";
}

std::optional<CommentDrafts::Draft> draftOf(const Value& entry) {
  if (!entry.isDictionary()) return std::nullopt;
  CommentDrafts::Draft draft{textOf(entry[std::string(kMsgTextKey)]),
                             textOf(entry[std::string(kMsgSelectAllKey)])};
  // Both strings empty reads as no draft; a time stored as anything but a number is dropped.
  if (draft.text.empty() && draft.selectAll.empty()) return std::nullopt;
  if (Value changed = entry[std::string(kMsgTextTimeKey)]; changed.isNumber())
    draft.changedAt = changed.doubleValue();
  if (Value sent = entry[std::string(kMsgSentTimeKey)]; sent.isNumber())
    draft.sentAt = sent.doubleValue();
  return draft;
}

}  // namespace

namespace CommentDrafts {

void bringUp() {
  // The one draft an earlier version kept for the whole app goes under its post (unless the
  // post has one here already), and its keys are emptied.  A draft with no post could never be
  // opened again and is left as it is.
  const std::string text = textOf(NSConfig::readValueWithKey(kMsgTextKey));
  const std::string selectAll = textOf(NSConfig::readValueWithKey(kMsgSelectAllKey));
  const std::string id = textOf(NSConfig::readValueWithKey(kMsgWeiboIdKey));
  if (id.empty() || !holdsSomething({text, selectAll})) return;
  // An id that does not parse as a number gives 0, so the draft is not moved, but its keys are
  // still emptied below.
  const std::string key = keyOf(std::strtoll(id.c_str(), nullptr, 10));
  if (!key.empty() &&
      !draftOf(NSConfig::readCacheValueWithKey(key, kCommentDraftsStoreName)).has_value())
    NSConfig::setCacheValue(storedEntry({text, selectAll}), key, kCommentDraftsStoreName);
  NSConfig::cleanLocalData();
}

std::optional<Draft> of(int64_t post) {
  const std::string key = keyOf(post);
  if (key.empty()) return std::nullopt;
  return draftOf(NSConfig::readCacheValueWithKey(key, kCommentDraftsStoreName));
}

bool keep(int64_t post, const Draft& draft, NSErrorPtr* refused, bool sending) {
  const std::string key = keyOf(post);
  if (key.empty()) return true;
  if (!holdsSomething(draft)) {
    // With nothing stored there is no write and no disk sync; otherwise the nil value removes the
    // key.
    if (NSConfig::readCacheValueWithKey(key, kCommentDraftsStoreName).isNil()) return true;
    return NSConfig::setCacheValue(Value(), key, kCommentDraftsStoreName, refused);
  }
  const double now = NSDate::timeIntervalSince1970(NSDate::date());
  auto stored = of(post);
  const bool same = stored && stored->text == draft.text && stored->selectAll == draft.selectAll;
  Draft kept{draft.text, draft.selectAll};
  // Example: stored "hi" written at 100 and kept again as "hi" at 200 keeps 100 and its sent mark;
  // "hey" gets 200 and no sent mark; sending sets the sent mark to 200.
  kept.changedAt = same && stored->changedAt ? stored->changedAt : now;
  kept.sentAt = sending ? std::optional(now) : same ? stored->sentAt : std::nullopt;
  return NSConfig::setCacheValue(storedEntry(kept), key, kCommentDraftsStoreName, refused);
}

std::vector<std::pair<int64_t, Draft>> timed() {
  std::vector<std::pair<int64_t, Draft>> found;
  all()->enumerate([&](const std::string& key, const Value& entry) {
    auto draft = draftOf(entry);
    const int64_t post = std::strtoll(key.c_str(), nullptr, 10);
    // Keys that do not parse as a post id give 0 and are skipped, as are untimed drafts.
    if (draft && draft->changedAt && post != 0) found.emplace_back(post, *draft);
  });
  return found;
}

void forget(int64_t post) {
  keep(post, Draft{});
}

void forgetSent(int64_t post, const std::string& sent) {
  auto kept = of(post);
  if (kept && kept->text == sent) forget(post);
}

ValueDictionary all() {
  return NSConfig::readCacheValuesWithPrefix("", kCommentDraftsStoreName);
}

void forgetAll() {
  for (const std::string& key : all()->allKeys())
    NSConfig::setCacheValue(Value(), key, kCommentDraftsStoreName);
}

ValueDictionary putBack(const ValueDictionary& drafts) {
  auto left = makeDictionary();
  if (!drafts) return left;
  drafts->enumerate([&](const std::string& key, const Value& entry) {
    if (!draftOf(entry)) return;
    // A post that already has a draft here keeps it, and the incoming entry is handed back in
    // left; entries that are not drafts go to neither.
    if (draftOf(NSConfig::readCacheValueWithKey(key, kCommentDraftsStoreName)))
      left->setObject(entry, key);
    else
      NSConfig::setCacheValue(entry, key, kCommentDraftsStoreName);
  });
  return left;
}

}  // namespace CommentDrafts
