/*
 * Keeps one usage-log section: an id made of timestamps and a list of timed actions. startApp
 * resumes the last stored section when its newest action is recent and the log file is small;
 * otherwise it starts afresh with a start action. The addAction forms append actions. closeApp
 * stamps the id, fills the client key, platform user id, submit time and connection type, appends
 * a close action and writes the section through UsageLogFile.
 */
#include "core/NSSectionItem.h"

#include <sys/stat.h>

#include "Foundation/NSDate.h"
#include "Foundation/NSUserDefaults.h"
#include "Foundation/ProcessState.h"
#include "core/NSGlobe.h"
#include "core/StoredKeys.h"
#include "core/UIFilePath.h"
#include "core/UsageLogFile.h"

namespace {

// Twelve digits, two each for year, month, day, hour, minute and second.
constexpr std::string_view kStampFormat = "yyMMddHHmmss";
constexpr std::string_view kTimeFormat = "yyyy-MM-dd HH:mm:ss";
// The text form a stored close action reads back with.
constexpr std::string_view kStoredCloseText = "902,";
// A section id this long was closed before and carried on; it keeps this much of its start.
constexpr size_t kClosedIdLength = 13;
constexpr size_t kCarriedIdLength = 11;

// Installed by start-up, for one start of the process's state.
std::function<std::string()>& platformUserIdReader() {
  // Empty until setPlatformUserIdReader runs; closeApp tests it before calling it.
  static ProcessState::Slot<std::function<std::string()>> reader;
  return *reader;
}

std::string formatDate(NSDateValue date, std::string_view pattern) {
  NSDateFormatter formatter;
  formatter.setDateFormat(pattern);
  return formatter.stringFromDate(date);
}

NSActonItem actionAt(NSDateValue date) {
  NSActonItem action;
  action.cTime = formatDate(date, kTimeFormat);
  // cTimeInt, in seconds since 1970, is what sectionGoingOn measures a section's age against.
  action.cTimeInt = NSDate::timeIntervalSince1970(date);
  return action;
}

uintmax_t fileSize(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? uintmax_t(st.st_size) : 0;
}

std::vector<std::shared_ptr<NSSectionItem>> storedSections(const std::string& path) {
  auto file = UsageLogFile::current();
  if (!file) return {};
  // No current log file, or one that will not parse, gives no sections, so startApp begins a new
  // section and startSend goes ahead.
  return file->parseSectionArray(path).value_or(std::vector<std::shared_ptr<NSSectionItem>>());
}

// Whether the stored log ends in a section that may still go on at `now`.
const NSSectionItem* sectionGoingOn(const std::vector<std::shared_ptr<NSSectionItem>>& sections,
                                    const std::string& path, NSDateValue now) {
  if (sections.empty() || !sections.back() || sections.back()->actionsArray().empty())
    return nullptr;
  const NSActonItem& last = sections.back()->actionsArray().back();
  // Both limits must hold: the last action is younger than kContinueSeconds and the file is below
  // kMaxLogFileBytes; if either fails, a new section starts.
  double age = NSDate::timeIntervalSince1970(now) - last.cTimeInt;
  if (age < NSSectionItem::kContinueSeconds && fileSize(path) < NSSectionItem::kMaxLogFileBytes)
    return sections.back().get();
  return nullptr;
}

bool isCloseAction(const NSActonItem& action) {
  // An action made in this process has kCloseCode in channelType; one parsed back from the file
  // has only the text form in caType.
  return action.channelType == NSSectionItem::kCloseCode || action.caType == kStoredCloseText;
}

// The network type as the content-server client reads it ("1" Wi-Fi, "0" cellular, "-1" none,
// "" otherwise), plus one.
int32_t connectionType() {
  // Status 1 gives 2, status 2 gives 1, status 0 gives 0, and any other status gives 1.
  switch (NSGlobe::getEngine()->curNetStatus()) {
    case 1:
      return 2;
    case 2:
      return 1;
    case 0:
      return 0;
    default:
      return 1;
  }
}

}  // namespace

void NSSectionItem::setPlatformUserIdReader(std::function<std::string()> reader) {
  platformUserIdReader() = std::move(reader);
}

bool NSSectionItem::startApp() {
  NSDateValue now = NSDate::date();
  sId_ = formatDate(now, kStampFormat);
  std::string path = UIFilePath::getLogFilePath();
  auto sections = storedSections(path);
  // Resuming copies the stored section's fields and actions and returns false; a true result means
  // a new section started.
  if (const NSSectionItem* last = sectionGoingOn(sections, path, now)) {
    sId_ = last->sId_;
    key_ = last->key_;
    zizaId_ = last->zizaId_;
    submitTime_ = last->submitTime_;
    connType_ = last->connType_;
    // sectionGoingOn returns only a section that has actions, so actions.back() below is valid.
    std::vector<NSActonItem> actions = last->actionsArray_;
    // Only a close action goes: after a crash the last stored action is a real one.
    if (isCloseAction(actions.back())) actions.pop_back();
    actionsArray_ = std::move(actions);
    return false;
  }
  NSActonItem start = actionAt(now);
  start.channelType = kStartCode;
  actionsArray_.push_back(std::move(start));
  return true;
}

void NSSectionItem::closeApp() {
  NSDateValue now = NSDate::date();
  std::string closeStamp = formatDate(now, kStampFormat);
  std::optional<std::string> previousId;
  std::string id = sId_.value_or("");
  // A 12-character start stamp gains the close stamp and becomes 24 characters. An id of 13 or
  // more was closed before, so it becomes previousId and is cut to 11 characters plus the new
  // stamp, 23 in all. writeLog then replaces the stored record instead of adding one.
  if (id.size() >= kClosedIdLength) {
    previousId = id;
    id.resize(kCarriedIdLength);
  }
  sId_ = id + closeStamp;
  if (!key_) {
    // Filled only when no key is set yet, and only from a stored string.
    Value stored = NSUserDefaults::standardUserDefaults()->objectForKey(kRegisterClientKey);
    if (stored.isString()) key_ = stored.string();
  }
  if (auto& reader = platformUserIdReader()) {
    std::string userId = reader();
    if (!userId.empty()) zizaId_ = Value(userId).longLongValue();
  }
  submitTime_ = formatDate(now, kTimeFormat);
  connType_ = connectionType();
  NSActonItem close = actionAt(now);
  close.channelType = kCloseCode;
  actionsArray_.push_back(std::move(close));
  writeLog(previousId);
}

void NSSectionItem::addAction(NSActonItem action) {
  actionsArray_.push_back(std::move(action));
}

void NSSectionItem::addActionByType(int32_t type) {
  NSActonItem action = actionAt(NSDate::date());
  // caType has the form "<channel>,<code>": type 12 gives ",12". addAction(list) puts the current
  // channel first, and addSystemAction leaves the part after the comma empty.
  action.caType = "," + std::to_string(type);
  addAction(std::move(action));
}

void NSSectionItem::addAction(const Value& list) {
  if (!list.isArray() || list.count() == 0) return;
  NSActonItem action = actionAt(NSDate::date());
  action.caType = NSGlobe::getEngine()->curChannel() + "," + list[0].description();
  if (list.count() > 1) action.sparams = textOf(list[1]);
  addAction(std::move(action));
}

void NSSectionItem::addSystemAction(const Value& list) {
  if (!list.isArray() || list.count() == 0) return;
  NSActonItem action = actionAt(NSDate::date());
  action.caType = list[0].description() + ",";
  if (list.count() > 1) action.sparams = textOf(list[1]);
  addAction(std::move(action));
}

bool NSSectionItem::startSend() {
  NSDateValue now = NSDate::date();
  std::string path = UIFilePath::getLogFilePath();
  // Returns false while a section may still go on; otherwise SubmitTime is written into the stored
  // sections, and the result is false if that cannot be done.
  if (sectionGoingOn(storedSections(path), path, now)) return false;
  auto file = UsageLogFile::current();
  return file && file->updataSectionArray(path, "SubmitTime", Value(formatDate(now, kTimeFormat)));
}

void NSSectionItem::writeLog(const std::optional<std::string>& previousId) {
  auto file = UsageLogFile::current();
  if (!file) return;
  std::string path = UIFilePath::getLogFilePath();
  if (previousId)
    file->modifyLogInfo(path, *this, *previousId);
  else
    file->addLogInfo(path, *this);
}

void NSSectionItem::clearActions(size_t sent) {
  if (actionsArray_.empty() || sent <= 1) return;
  // Index 0 stays and sent is clamped to the size: five actions with sent 3 keep indices 0, 3 and
  // 4.
  auto end = actionsArray_.begin() + ptrdiff_t(std::min(sent, actionsArray_.size()));
  actionsArray_.erase(actionsArray_.begin() + 1, end);
}

void NSSectionItem::clearSections() {
  // Overwrites the file with an empty list, dropping every stored section.
  UIFilePath::writeFile(UIFilePath::getLogFilePath(), "[]");
}
