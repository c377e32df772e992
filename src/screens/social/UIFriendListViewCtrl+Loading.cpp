// The friend picker's list: the requests of each mode, the friend pages, the caches, the
// grouping into 28 sections and the de-duplication of the recommended accounts.
#include <algorithm>
#include <unordered_set>

#include "Foundation/NSBundle.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSString.h"
#include "Foundation/NSThread.h"
#include "Foundation/NSUserDefaults.h"
#include "core/FeedbackPresenter.h"
#include "core/NSMsgSend.h"
#include "core/NSObject+UIViewBusy.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/PinyinInitialOfChar.h"
#include "core/UIFilePath.h"
#include "model/ZizaJsonStatusParser.h"
#include "net/api/ClientPlatformAccount.h"
#include "net/api/ClientRequest.h"
#include "net/http/Reachability.h"
#include "screens/social/UIFriendListViewCtrl.h"

namespace {

// Saved friend lines use this separator between fields, in the order head, name, nick. loadList
// splits the lines with splitFields and saveDataInfo joins them.
constexpr std::string_view kFieldSeparator = "|~|";

// Always returns at least one part. Text without the separator gives itself, empty text gives one
// empty string, and a trailing separator gives a trailing empty field. For example, "a|~|b|~|"
// splits into {"a", "b", ""}.
std::vector<std::string> splitFields(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t at = text.find(kFieldSeparator, start);
    if (at == std::string::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + kFieldSeparator.size();
  }
}

// Returns a new list on each call, so callers can append to it without touching another list.
std::shared_ptr<NSIdollist> emptyList() {
  return std::make_shared<NSIdollist>();
}

// Parsers may return null. Later code reads dataArray_->info without checking, so every parsed
// result passes through here.
std::shared_ptr<NSIdollist> orEmpty(std::shared_ptr<NSIdollist> list) {
  return list ? list : emptyList();
}

}  // namespace

// The section is the position of the uppercased pinyin initial of the first character in kIndex.
// An empty name, a zero initial or an initial missing from kIndex falls into the last section.
size_t UIFriendListViewCtrl::sectionOfName(std::string_view screenName) {
  if (screenName.empty()) return kSections - 1;
  char initial = PinyinInitialOfChar(characterAtIndex(screenName, 0));
  char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(initial)));
  size_t at = kIndex.find(upper);
  return at == std::string_view::npos || upper == '\0' ? kSections - 1 : at;
}

// The request goes out as a kGlobeRequest notification. Both the sender and the reply selector are
// built from weakSelf.
void UIFriendListViewCtrl::postRequest(RequestType type, Value data,
                                       void (UIFriendListViewCtrl::*action)(const Value&),
                                       const char* name) {
  auto msg = std::make_shared<NSMsgSend>();
  msg->sender = weakSelf<NSObject>();
  msg->type = toInt(type);
  msg->data = std::move(data);
  msg->action = selector(weakSelf<UIFriendListViewCtrl>(), action, name);
  postNotificationObject(kGlobeRequest, msg);
}

// Cursor 0 asks for the first page, and its reply replaces the list in requestFansOk. Any other
// cursor's reply is appended by requestMoreFansOk. Pages hold 200. With no bound account, an empty
// uid is still sent.
void UIFriendListViewCtrl::requestFriendPage(int cursor) {
  // The bound platform account: the dispatcher's own platform client.
  auto account = ClientPlatformAccount::current();
  std::string uid = account ? account->userID() : std::string();
  auto data = makeArray({Value(uid), Value("200"), Value(std::to_string(cursor))});
  if (cursor == 0)
    postRequest(RequestType::PlatformFriends, Value(data), &UIFriendListViewCtrl::requestFansOk,
                "requestFansOk:");
  else
    postRequest(RequestType::PlatformFriends, Value(data), &UIFriendListViewCtrl::requestMoreFansOk,
                "requestMoreFansOk:");
}

// Joins every channel id except kAllCategories with commas. For example, channels {kAllCategories,
// 3, 7} give "3,7".
std::string UIFriendListViewCtrl::categoryIds() const {
  std::string ids;
  for (const auto& c : channelItemsArray_) {
    if (c.channelid == kAllCategories) continue;
    if (!ids.empty()) ids += ",";
    ids += std::to_string(c.channelid);
  }
  return ids;
}

// Asks for page 1 (20 per page) of the given categories. The reply goes to requestUserAllCallBack,
// which either replaces or merges.
void UIFriendListViewCtrl::getAllFriend(const std::string& ids) {
  setIsInRefresh(true);
  postRequest(RequestType::Suggestions, Value(makeArray({Value(ids), Value("1"), Value("20")})),
              &UIFriendListViewCtrl::requestUserAllCallBack, "requestUserAllCallBack:");
}

// Does nothing while a search is shown. Otherwise it picks one of three requests by mode and then
// scrolls the table back to the top.
void UIFriendListViewCtrl::refresh(const Value&) {
  if (isSearch_) return;
  setIsInRefresh(true);
  startBusyAnimation();
  if (friendMode()) {
    requestFriendPage(0);
  } else if (allCategories()) {
    getAllFriend(categoryIds());
  } else {
    postRequest(RequestType::Suggestions,
                Value(makeArray({Value(std::to_string(listType_)), Value("1"), Value("20")})),
                &UIFriendListViewCtrl::requestUserCallBack, "requestUserCallBack:");
  }
  if (DataTable_) {
    DataTable_->scrollRectToVisible(CGRectMake(0, 0, 1, 1), false);
    DataTable_->setContentOffset(CGPointMake(0, 0));
  }
}

// Builds the same parameters that refresh posts for one category, so the cache path matches that
// request. A missing path, a missing file or a failed parse each yield an empty list.
std::shared_ptr<NSIdollist> UIFriendListViewCtrl::cachedCategory(int id) const {
  auto param = Value(makeArray({Value(std::to_string(id)), Value("1"), Value("20")}));
  auto path = ClientRequest::engine()->getRequestLocalPath(RequestType::Suggestions, param);
  if (!path) return emptyList();
  auto text = dataWithContentsOfFile(*path);
  if (!text) return emptyList();
  return orEmpty(ZizaJsonStatusParser::parseToClientFriend(*text));
}

// In friend mode the saved lines are appended to the current dataArray_ rather than replacing it.
// In all-categories mode the cached categories are merged, and categories with no cache are
// collected in `missing`.
void UIFriendListViewCtrl::loadList() {
  if (!dataArray_) dataArray_ = emptyList();
  std::string missing;
  if (friendMode()) {
    for (const auto& line : UIFilePath::readAttendArray().value_or(std::vector<std::string>{})) {
      auto parts = splitFields(line);
      auto user = std::make_shared<NSFriendItem>();
      user->head = parts.size() > 0 ? parts[0] : "";
      user->name = parts.size() > 1 ? parts[1] : "";
      user->nick = parts.size() > 2 ? parts[2] : "";
      dataArray_->info.push_back(user);
    }
  } else if (!allCategories()) {
    dataArray_ = cachedCategory(listType_);
  } else {
    dataArray_ = emptyList();
    for (const auto& c : channelItemsArray_) {
      if (c.channelid == kAllCategories) continue;
      auto cached = cachedCategory(c.channelid);
      if (!cached->info.empty()) {
        dataArray_->info.insert(dataArray_->info.end(), cached->info.begin(), cached->info.end());
      } else {
        if (!missing.empty()) missing += ",";
        missing += std::to_string(c.channelid);
      }
    }
    removeSameItem();
  }
  // Sections are rebuilt from scratch before any rows are placed.
  resetSections();
  if (!dataArray_->info.empty()) {
    // Only the uncached categories are fetched here. When nothing was cached at all, the else
    // branch calls refresh for every category instead.
    if (allCategories() && !missing.empty()) getAllFriend(missing);
    placeAll(false);
    // Runs after placeAll, so the remembered recent user ends up last in section 0.
    if (friendMode()) addRecentUser();
    if (DataTable_) DataTable_->reloadData();
  } else {
    refresh({});
  }
}

void UIFriendListViewCtrl::resetSections() {
  sectionArray_.assign(kSections, {});
}

// name and nick are swapped between the two types: the row's name is the user's nick, and the
// row's nick is the user's name. Counts, the verified flag and the channel are copied only outside
// friend mode.
std::shared_ptr<NSPeopleItem> UIFriendListViewCtrl::rowOf(
    const std::shared_ptr<NSFriendItem>& user) const {
  auto row = std::make_shared<NSPeopleItem>();
  row->url = user->head;
  row->name = user->nick;
  row->nick = user->name;
  row->userId = user->userId;
  if (!friendMode()) {
    row->channelid = user->channelid;
    row->verified = user->isvip;
    row->statusesC = user->statuses_count;
    row->followersC = user->fansnum;
  }
  return row;
}

// The section comes from user->nick, which is the row's displayed name. With hashInFront, rows for
// the last section go to its front, so a run of such additions appears there in reverse order of
// arrival.
void UIFriendListViewCtrl::place(const std::shared_ptr<NSFriendItem>& user, bool hashInFront,
                                 bool restoreChecks) {
  auto row = rowOf(user);
  if (restoreChecks) checkIsSelect(row);
  size_t section = sectionOfName(user->nick);
  auto& rows = sectionArray_[section];
  if (section == kSections - 1 && hashInFront)
    rows.insert(rows.begin(), row);
  else
    rows.push_back(row);
}

void UIFriendListViewCtrl::placeAll(bool restoreChecks) {
  for (const auto& user : dataArray_->info) place(user, false, restoreChecks);
}

// The recent user's name, photo and display name are read from three default keys, and nothing is
// added if the name is empty. requestFansOk blanks these keys on every first-page reply.
void UIFriendListViewCtrl::addRecentUser() {
  auto defaults = NSUserDefaults::standardUserDefaults();
  std::string name = defaults->stringForKey(getDefaultKey()).value_or("");
  if (name.empty()) return;
  auto row = std::make_shared<NSPeopleItem>();
  row->name = name;
  row->url = defaults->stringForKey(getDefaultPhotoKey()).value_or("");
  row->nick = defaults->stringForKey(getDefaultNameKey()).value_or("");
  sectionArray_[0].push_back(row);
}

// Matches on nick and copies the select flag of the first match, so checked marks survive a
// rebuild of the rows.
void UIFriendListViewCtrl::checkIsSelect(const std::shared_ptr<NSPeopleItem>& row) {
  for (const auto& chosen : selectPeople_) {
    if (chosen->nick == row->nick) {
      row->select = chosen->select;
      return;
    }
  }
}

// The cursor passed in is the list's hasnext. Zero means the last page has arrived: the whole list
// is then saved and the busy state ends after one second. Any other value requests that cursor
// next.
void UIFriendListViewCtrl::finishPage(int cursor) {
  if (cursor == 0) {
    saveDataInfo();
    performSelectorAfterDelay(selector(weakSelf<UIFriendListViewCtrl>(),
                                       &UIFriendListViewCtrl::setDelayRefresh, "setDelayRefresh"),
                              Value(), 1.0);
  } else {
    requestFriendPage(cursor);
  }
}

// With an empty reply while online, the current rows stay and a prompt is shown. With an empty
// reply while offline, the code falls through and the table is cleared.
void UIFriendListViewCtrl::requestFansOk(const Value& reply) {
  auto defaults = NSUserDefaults::standardUserDefaults();
  for (const auto& key : {getDefaultKey(), getDefaultNameKey(), getDefaultPhotoKey()})
    defaults->setObject(Value(""), key);
  dataArray_ = orEmpty(ZizaJsonStatusParser::parseToFriend(reply.description()));
  if (dataArray_->info.empty() && Reachability::isConnectedToNetwork()) {
    showPrompt(NSLocalizedString("RequestCurNoData"));
    setIsInRefresh(false);
    stopActivityIndicatorViewAnimation();
    return;
  }
  resetSections();
  placeAll(true);
  if (DataTable_) DataTable_->reloadData();
  pageNo_ = 1;
  finishPage(dataArray_->hasnext);
}

// Appends the page and places each new row with checks restored. Sections are reset only if they
// are missing, so rows placed earlier stay.
void UIFriendListViewCtrl::requestMoreFansOk(const Value& reply) {
  ++pageNo_;
  auto page = orEmpty(ZizaJsonStatusParser::parseToFriend(reply.description()));
  if (!dataArray_) dataArray_ = emptyList();
  if (sectionArray_.size() != kSections) resetSections();
  dataArray_->hasnext = page->hasnext;
  dataArray_->info.insert(dataArray_->info.end(), page->info.begin(), page->info.end());
  for (const auto& user : page->info) place(user, true, true);
  if (DataTable_) DataTable_->reloadData();
  finishPage(dataArray_->hasnext);
}

// An empty reply while online keeps the current list. Offline, the empty result replaces it.
void UIFriendListViewCtrl::requestUserCallBack(const Value& reply) {
  auto list = orEmpty(ZizaJsonStatusParser::parseToClientFriend(reply.description()));
  if (list->info.empty() && Reachability::isConnectedToNetwork()) {
    setIsInRefresh(false);
    stopActivityIndicatorViewAnimation();
    return;
  }
  dataArray_ = list;
  resetSections();
  placeAll(false);
  if (DataTable_) DataTable_->reloadData();
  performSelectorAfterDelay(selector(weakSelf<UIFriendListViewCtrl>(),
                                     &UIFriendListViewCtrl::setDelayRefresh, "setDelayRefresh"),
                            Value(), 1.0);
}

// Here hasnext is compared with the channel count minus one. For example, 5 channel items give 4
// expected: a reply with hasnext 4 replaces the whole list, and any other value only merges in
// accounts that are not already shown.
void UIFriendListViewCtrl::requestUserAllCallBack(const Value& reply) {
  auto list = orEmpty(ZizaJsonStatusParser::parseToFiles(reply.description()));
  size_t expected = channelItemsArray_.empty() ? 0 : channelItemsArray_.size() - 1;
  if (sectionArray_.size() != kSections) resetSections();
  if (list->hasnext >= 0 && size_t(list->hasnext) == expected) {
    dataArray_ = list;
    removeSameItem();
    resetSections();
    placeAll(false);
  } else {
    if (!dataArray_) dataArray_ = emptyList();
    auto incoming = list->info;
    removeSameItemByArray(incoming);
    for (const auto& user : incoming) place(user, true, false);
  }
  if (DataTable_) DataTable_->reloadData();
  performSelectorAfterDelay(selector(weakSelf<UIFriendListViewCtrl>(),
                                     &UIFriendListViewCtrl::setDelayRefresh, "setDelayRefresh"),
                            Value(), 1.0);
}

// Only acts in all-categories mode. It keeps the first entry for each name and preserves order.
void UIFriendListViewCtrl::removeSameItem() {
  if (!allCategories() || !dataArray_ || dataArray_->info.empty()) return;
  std::unordered_set<std::string> seen;
  auto& info = dataArray_->info;
  info.erase(std::remove_if(info.begin(), info.end(),
                            [&](const auto& user) { return !seen.insert(user->name).second; }),
             info.end());
}

// Appends each incoming account whose name is new to dataArray_, including duplicates within
// incoming itself. It then narrows `incoming` to just those, so the caller places only new rows.
void UIFriendListViewCtrl::removeSameItemByArray(
    std::vector<std::shared_ptr<NSFriendItem>>& incoming) {
  if (!allCategories() || !dataArray_) return;
  std::unordered_set<std::string> seen;
  for (const auto& user : dataArray_->info) seen.insert(user->name);
  std::vector<std::shared_ptr<NSFriendItem>> fresh;
  for (const auto& user : incoming) {
    if (!seen.insert(user->name).second) continue;
    dataArray_->info.push_back(user);
    fresh.push_back(user);
  }
  incoming = std::move(fresh);
}

// An empty list writes nothing, which leaves the previous file in place for loadList.
void UIFriendListViewCtrl::saveDataInfo() {
  if (!dataArray_ || dataArray_->info.empty()) return;
  std::vector<std::string> lines;
  lines.reserve(dataArray_->info.size());
  for (const auto& user : dataArray_->info)
    lines.push_back(user->head + std::string(kFieldSeparator) + user->name +
                    std::string(kFieldSeparator) + user->nick);
  UIFilePath::saveAttendArray(lines);
}

// Scheduled one second after replies. It ends the refresh state and stops the spinner.
void UIFriendListViewCtrl::setDelayRefresh() {
  setIsInRefresh(false);
  stopActivityIndicatorViewAnimation();
}
