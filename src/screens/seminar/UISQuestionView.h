// A seminar tab's list of posts: guest speeches, hot discussions, questions, or the posts the
// reader follows.  The list kind follows from the seminar's status and the tab (getTypeStr:
// "2", "3" and "1" are post lists of that type, "0" the follow list).  The first page shows at
// once from its cache file and is then asked anew (an ended seminar with a cached page asks
// nothing until pulled); later pages are merged into the first page's cache and their own file
// is deleted.  An optional tip row (red, as tall as its tip wraps, 30 at least) comes first and an
// end row ("已经是最后一页") last once an empty page said there is no more.
//
// Follow marks: the reader's followed posts of this seminar are kept in the watch list file
// (a JSON array of entries read back by "c_ziza_blog_Id"), refreshed from the server after each
// first page; a post followed here shows "已关注" at once.  Follow and unfollow replies act on
// the post whose id was sent, never on whatever row is pressed when the reply arrives.  The
// follow list lays the question input over itself when it is empty, and at once for a reader
// with no bound account, who follows nothing (it goes when a binding brings followed posts); a
// failed request is no empty list (nor an end of the list): it leaves the rows, the end mark and
// the bar as they were and the next pull asks the same page again.
//
// A long press on a post offers repost, comment (both need a bound platform account; the
// refused action resumes after binding), mail and copy.
// Main thread only; isInScrolling may be read from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "UIKit/UIActionSheet.h"
#include "screens/seminar/UISeminarBaseView.h"

class UIQuestionSendView;
class UISeminarToolViewCtrl;
struct NSDialogPost;

class UISQuestionView : public UISeminarBaseView, public UIActionSheetDelegate {
  NS_CLASS(UISQuestionView, UISeminarBaseView)
 public:
  static constexpr CGFloat kTextRowHeight = 30;
  static constexpr long kSheetTag = 300;
  // The bind events this view resumes: the follow list, and a repost or comment.
  static constexpr int kBindFollowList = 163;
  static constexpr int kBindSheet = 165;
  static constexpr std::string_view kEndText = "已经是最后一页";
  static constexpr std::string_view kNoMoreText = "已经是最后一页了";

  using UISeminarBaseView::UISeminarBaseView;
  ~UISQuestionView() override;

  void initLoadData() override;
  void refresh() override;
  void loadMoreData() override;
  std::string getTypeStr() const;
  void getDialogPost(int page);
  void getDialogPostDetail(int page);

  // The replies (raw text).
  void listCallBack(const Value& reply);
  void attendListCallBack(const Value& reply);
  void watchListCallback(const Value& reply);
  void watchDialogCallback(const Value& reply, int64_t blogId) override;
  void unWatchDialogCallback(const Value& reply, int64_t postId) override;

  // 2 when the watch list holds the blog, else -1.
  int checkHaveAttend(int64_t blogId) const;
  int checkHaveAttendByItem(const NSDialogPost& post) const;
  bool canSendWatch() override;
  void sendWatch() override;

  void LongPress(const Value& recognizer);
  void actionSheetClickedButtonAtIndex(const std::shared_ptr<UIActionSheet>& sheet,
                                       long index) override;
  void bindAccountOk(const Value& notification) override;
  void refreshDetail() override;

  // ---- table
  long tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>& tableView,
                                      long section) override;
  CGFloat tableViewHeightForRowAtIndexPath(const std::shared_ptr<UITableView>& tableView,
                                           const NSIndexPath& indexPath) override;
  std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(
      const std::shared_ptr<UITableView>& tableView, const NSIndexPath& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(const std::shared_ptr<UITableView>& tableView,
                                        const NSIndexPath& indexPath) override;
  void scrollViewWillBeginDragging(const std::shared_ptr<UIScrollView>& scrollView) override;
  void scrollViewDidEndDecelerating(const std::shared_ptr<UIScrollView>& scrollView) override;
  // A drag let go without speed ends the scroll as a deceleration does.
  void scrollViewDidEndDraggingWillDecelerate(const std::shared_ptr<UIScrollView>& scrollView,
                                              bool decelerate) override;

  // ---- state
  bool isInScrolling() const { return isInScrolling_; }
  void setIsInScrolling(bool b) { isInScrolling_ = b; }
  int page() const { return page_; }
  int64_t maxId() const { return maxId_; }
  int64_t sinceId() const { return sinceId_; }
  bool isEnd() const { return isEnd_; }
  const ValueArray& watchDialogPostList() const { return watchDialogPostList_; }
  const std::shared_ptr<UIQuestionSendView>& queSV() const { return queSV_; }
  int needAttend() const { return needAttend_; }

 private:
  std::string eventIdText() const;
  std::string userID() const;
  // A reply that holds no list (the client's failure text after a transport failure, an error
  // envelope, an unreadable text) is no empty page: the list, its end mark and the bar stay.
  void pageFailed();
  // The follow list's question input, made once: laid over the empty list with the bar's
  // "发送", hidden again (the tab's own button back) when followed posts come.
  void showQuestionInput();
  void hideQuestionInput();
  // The seminar screen while this is its shown tab, else null.
  std::shared_ptr<UISeminarToolViewCtrl> screenShowingThis();
  // The post of a content-server id among the rows; null when gone.
  std::shared_ptr<NSDialogPost> postWithBlog(int64_t blogId) const;
  void writeWatchList() const;
  void takeRows(const std::vector<std::shared_ptr<NSDialogPost>>& rows);
  void appendPage(const std::vector<std::shared_ptr<NSDialogPost>>& rows, std::string_view reply,
                  const std::string& firstPageFile, const std::string& pageFile);
  void addSeparators(const std::shared_ptr<UIView>& content, long row, CGFloat height);
  bool isEndRow(long row);
  // The tip row: as high as the tip wrapped in the reading font needs, never lower than a text
  // row, so that a long tip shows whole rather than cut.
  CGFloat tipRowHeight() const;

  std::atomic<bool> isInScrolling_{false};
  int page_ = 1;
  int64_t maxId_ = 0;
  int64_t sinceId_ = 0;
  bool isEnd_ = false;
  ValueArray watchDialogPostList_ = makeArray();
  std::shared_ptr<UIQuestionSendView> queSV_;
};
