// One platform user's own posts under a profile header (picture, name, verified badge, follower
// and post counts) with "推荐给好友" and a follow / unfollow button.  A list screen of the
// channel-reading family: the item detail view, the pull headers and the feed item views are
// its base's.
//
// What callers rely on:
// - The opener sets the user (setUser) before the push; the record carries userId (0 when the
//   opener has none: the user is then looked up and followed by name), screenName,
//   profileImageUrl, followersCount, statusesCount and verified.  The screen writes `following`.
// - On load it asks for the relationship (bus type 72 by id, 23 by name), then page 1 of the
//   timeline (type 73, pages of 20); one's own timeline skips the relationship and never gets a
//   usable follow button.
// - The follow button's tag holds the action it offers: 1 follow, 0 unfollow.  A follow
//   (type 25, by name) succeeds when the reply names the shown user's screen name.
// - An empty page ends the list: an end row "已经是最后一页" (30 high, not selectable) follows,
//   and a further pull-up only prompts; page 1 always asks the server again.
// - A deleted own post (from the detail view) leaves the list as on the channel screen.
// Main thread only.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "UIKit/UIActionSheet.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIGestureRecognizer.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "core/RequestType.h"
#include "screens/reading/UIChannelBaseViewCtrl.h"

class HXHTTPRequest;
class UIHomeViewCell;
struct User;

class SuggestionUserStatusesController : public UIChannelBaseViewCtrl,
                                         public UIActionSheetDelegate,
                                         public UIGestureRecognizerDelegate {
  NS_CLASS(SuggestionUserStatusesController, UIChannelBaseViewCtrl)
 public:
  static constexpr int kActionType = 9;
  static constexpr long kSheetTag = 200;
  static constexpr int kFollowOffered = 1;
  static constexpr int kPageSize = 20;
  static constexpr CGFloat kEndRowHeight = 30;
  static constexpr CGFloat kSwipe = 100;
  static constexpr int kProfileEvent = 144;
  static constexpr int kReadEvent = 9;

  SuggestionUserStatusesController();
  ~SuggestionUserStatusesController() override;

  void setUser(std::shared_ptr<User> user) { user_ = std::move(user); }
  const std::shared_ptr<User>& user() const { return user_; }
  const std::shared_ptr<UIImageView>& headPhoto() const { return headPhoto_; }
  const std::shared_ptr<UIButton>& attendButton() const { return attendButton_; }
  // The follower count of the header.
  const std::shared_ptr<UILabel>& followers() const { return followers_; }
  int pageNo() const { return pageNo_; }
  bool isEnd() const { return isEnd_; }
  // The end row ("已经是最后一页") closes the list.
  bool listHasEnded() const override { return isEnd_ && !lastdataArray().empty(); }

  void viewDidLoad() override;
  void createUserView();
  void relationshipCallback(const Value& reply);
  void getUserStatuses(int page);
  void statusCallback(const Value& reply);
  void refresh(const Value& sender) override;
  void loadMoreData() override;
  void attendUser(const Value& sender);
  void attentionCallBack(const Value& reply);
  void suggestToFriend(const Value& sender);
  void deleteCallBack(int64_t statusId, const Value& reply);
  // The profile picture's download ended.
  void finish(const Value& download);

  // ---- the list
  long tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>& table,
                                      long section) override;
  CGFloat tableViewHeightForRowAtIndexPath(const std::shared_ptr<UITableView>& table,
                                           const NSIndexPath& indexPath) override;
  std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(
      const std::shared_ptr<UITableView>& table, const NSIndexPath& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(const std::shared_ptr<UITableView>& table,
                                        const NSIndexPath& indexPath) override;
  void LongPress(const Value& recognizer);
  void actionSheetClickedButtonAtIndex(const std::shared_ptr<UIActionSheet>& sheet,
                                       long index) override;

  // ---- what the detail view and the item views ask
  void contentAction(int code) override;
  std::shared_ptr<UIHomeViewCell> getNextPage(bool previous) override;
  void showInfo() override;
  void recordLinkRead() override;
  void DownloadOver(const NSIndexPath& indexPath) override;
  void returnAction(const Value& sender) override;

  void scrollViewWillBeginDragging(const std::shared_ptr<UIScrollView>& scrollView) override;
  void scrollViewDidEndDecelerating(const std::shared_ptr<UIScrollView>& scrollView) override;
  // A drag let go without speed ends the scroll as a deceleration does.
  void scrollViewDidEndDraggingWillDecelerate(const std::shared_ptr<UIScrollView>& scrollView,
                                              bool decelerate) override;
  void userPinned(const Value& recognizer);
  void backAction(const Value& sender);
  void cancelView();

 private:
  void postRequest(RequestType type, Value data,
                   void (SuggestionUserStatusesController::*action)(const Value&),
                   const char* name);
  std::shared_ptr<Status> statusAt(long index) const;
  std::shared_ptr<Status> pressedStatus() const;
  void mailShare(const std::shared_ptr<Status>& status);
  void removeStatus(int64_t statusId);

  std::shared_ptr<User> user_;
  std::shared_ptr<UIImageView> headPhoto_;
  std::shared_ptr<HXHTTPRequest> request_;
  std::shared_ptr<UIButton> attendButton_;
  std::shared_ptr<UILabel> followers_;
  int pageNo_ = 1;
  bool isEnd_ = false;
  std::mutex heightLock_;
};
