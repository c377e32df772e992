/*
 * Keeps each seminar draft as a string in the cache store and its change time in the draft-times
 * store; keep stamps the time before writing the text, and a blank text drops the time and writes
 * an empty string.
 */
#include "core/SeminarDrafts.h"

#include "Foundation/NSDate.h"
#include "Foundation/NSString.h"
#include "core/NSConfig.h"
#include "core/StoredKeys.h"

namespace {

bool blankText(std::string_view text) {
  return stringByTrimmingCharactersInSet(text, NSCharacterSet::whitespaceAndNewlineCharacterSet())
      .empty();
}

}  // namespace

namespace SeminarDrafts {

std::string text(const std::string& key) {
  Value kept = NSConfig::readCacheValueWithKey(key);
  return kept.isString() ? std::string(kept.string()) : std::string();
}

bool keep(const std::string& key, const std::string& draft, NSErrorPtr* refused) {
  if (blankText(draft)) {
    // Emptied as earlier versions empty it; where there is nothing, nothing is written.
    if (text(key).empty()) return true;
    NSConfig::setCacheValue(Value(), key, kSeminarDraftTimesStoreName);
    return NSConfig::setCacheValue(Value(""), key, kCacheConfigStoreName, refused);
  }
  // Resaving the same text keeps its time; a text with no known time is stamped now.
  if (text(key) != draft || !changedAt(key))
    NSConfig::setCacheValue(Value(NSDate::timeIntervalSince1970(NSDate::date())), key,
                            kSeminarDraftTimesStoreName);
  // (the store writes a text it holds already only while it has changes the storage refused)
  return NSConfig::setCacheValue(Value(draft), key, kCacheConfigStoreName, refused);
}

std::optional<double> changedAt(const std::string& key) {
  Value when = NSConfig::readCacheValueWithKey(key, kSeminarDraftTimesStoreName);
  if (!when.isNumber()) return std::nullopt;
  return when.doubleValue();
}

void forgetSent(const std::string& key, const std::string& sent) {
  // Only an unchanged draft goes, so one typed after the send survives.
  if (text(key) == sent) keep(key, "");
}

ValueDictionary all() {
  auto drafts = makeDictionary();
  NSConfig::readCacheValuesWithPrefix(kSeminarDraftKeyPrefix)
      ->enumerate([&](const std::string& key, const Value& kept) {
        // Empty strings left by forgotten drafts are skipped.
        if (kept.isString() && !kept.string().empty()) drafts->setObject(kept, key);
      });
  return drafts;
}

}  // namespace SeminarDrafts
