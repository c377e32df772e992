/*
 * Feeds one reply or cache file to a fresh question list, or sends the text to the e-mail test.
 * makeList sets the seminar, its single tip and the tab. The main check clears the cache files and
 * may write one before initLoadData. It then gives the reply to the callback the mode names.
 * Finally, checkRows runs over every row, and the list's pending performs are cancelled.
 */
#include "questionlist/QuestionListFuzzCheck.h"

#include <filesystem>
#include <string_view>

#include "Common/JXKit/NSString+JXKitDeserializing.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSThread.h"
#include "FuzzHome.h"
#include "core/UIFilePath.h"
#include "screens/seminar/UISPreordainView.h"
#include "screens/seminar/UISQuestionView.h"

namespace {

constexpr int64_t kSeminar = 1;

// A page of one post, as the server sends it.
constexpr std::string_view kPage =
    R"({"ResultBoolean":true,"statuses":[{"Id":9,"c_event_Id":1,"c_ziza_blog_Id":77,)"
    R"("c_type":2,"c_ziza_blogcontent":{"id":77,"text":"问","user":{"id":5,)"
    R"("screen_name":"嘉宾"}}}]})";

// The tip's index equals the tab; status 1 and toolbar type 1 are set before the tab.
std::shared_ptr<UISQuestionView> makeList(int tab) {
  auto seminar = std::make_shared<NSSeminar>();
  seminar->seminarId = kSeminar;
  seminar->status = 1;
  auto tip = std::make_shared<NSTextInfo>();
  tip->index = tab;
  tip->c_tip = "提示";
  seminar->tipList = std::vector<NSTextInfoPtr>{tip};
  auto list = UISeminarBaseView::make<UISQuestionView>(CGRectMake(0, 0, 320, 460));
  list->setSeminar(seminar);
  list->setToolBarType(1);
  list->setIndexType(tab);
  return list;
}

void writeFile(const std::string& path, std::string_view bytes) {
  // Creates the cache file's folder before writing.
  UIFilePath::makeSureFolderOf(path);
  writeToFile(path, bytes, true);
}

std::string checkRows(const std::shared_ptr<UISQuestionView>& list) {
  auto table = list->ctableView();
  long rows = list->tableViewNumberOfRowsInSection(table, 0);
  long posts = long(list->mutiArray()->count());
  bool tip = list->textInfo() && !list->textInfo()->empty();
  // One row per post, one for a non-empty tip, and one end row only when the list has ended with
  // posts. Three posts, a tip and an end give 5 rows.
  long expected = posts + (tip ? 1 : 0) + (list->isEnd() && posts > 0 ? 1 : 0);
  if (rows != expected)
    return std::to_string(rows) + " rows for " + std::to_string(posts) + " posts";
  for (long row = 0; row < rows; ++row) {
    CGFloat h = list->tableViewHeightForRowAtIndexPath(table, NSIndexPath{0, row});
    // The negated test also rejects NaN heights.
    if (!(h >= 0) || h > 100000)
      return "row " + std::to_string(row) + " height " + std::to_string(h);
    if (!list->tableViewCellForRowAtIndexPath(table, NSIndexPath{0, row}))
      return "row " + std::to_string(row) + " has no cell";
  }
  return {};
}

std::string checkEmail(std::string_view text) {
  bool valid = UISPreordainView::isEmailAddress(text);
  // Only accepted addresses are checked; a rejected one is never a fault.
  if (!valid) return {};
  if (text.find('@') == std::string_view::npos) return "an address without @";
  for (char c : text)
    if (c == ' ' || c == '\n' || c == '\t') return "an address with a blank";
  return {};
}

}  // namespace

std::string questionListFuzzCheck(const uint8_t* data, size_t size) {
  if (size == 0) return {};
  ensureFuzzHome();
  const int mode = data[0] % 7;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const Value reply{std::string(bytes)};
  // The e-mail mode returns before any cache file is touched.
  if (mode == 6) return checkEmail(bytes);

  const std::string watchFile = UIFilePath::getSeminarFilePath(0, kSeminar);
  const std::string firstPage =
      UIFilePath::getSeminarFilePath(0, std::vector<std::string>{"0", "1", "2"});
  std::error_code ignored;
  // Both files are removed on each run, so a file written for an earlier input cannot reach this
  // list. A missing file is ignored.
  std::filesystem::remove(watchFile, ignored);
  std::filesystem::remove(firstPage, ignored);
  if (mode == 4) writeFile(watchFile, bytes);
  if (mode == 5) writeFile(firstPage, bytes);

  auto list = makeList(mode == 2 ? 3 : 2);
  // Mode 5 switches to index type 1 before initLoadData, so the load runs under that type.
  if (mode == 5) list->setIndexType(1);
  list->initLoadData();
  switch (mode) {
    case 0:
      list->listCallBack(reply);
      break;
    case 1:
      // A one-post page comes first, so the later page meets a list that already holds a post.
      list->listCallBack(Value(std::string(kPage)));
      list->loadMoreData();
      list->listCallBack(reply);
      break;
    case 2:
      list->attendListCallBack(reply);
      break;
    case 3:
      list->listCallBack(Value(std::string(kPage)));
      list->watchListCallback(reply);
      break;
    default:
      break;
  }
  // A watch-list file that is not a JSON array must leave the watch list empty.
  if (mode == 4 && !objectFromJSONString(bytes).isArray() &&
      list->watchDialogPostList()->count() > 0)
    return "a watch list read from something that is not an array";
  std::string fault = checkRows(list);
  // Refresh timers and delayed loads wait on a run loop that a fuzz run never turns.
  cancelPreviousPerformRequestsWithTarget(list);
  return fault;
}
