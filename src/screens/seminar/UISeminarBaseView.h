// The base of every view the seminar screen shows above its tab bar: a table between the
// navigation bar and the tab bar over `mutiArray`, the tab's tip text, and the reading detail.
// A row tap copies the row's feed item view into a detail view (UIContentView) that opens in
// place while the other visible rows fly apart ("rawReadAnimation", 0.85 s: rows above leave
// by the top, rows below by the bottom, the row fills the list and the detail grows from the
// row's frame to the whole view), and closes with the reverse ("endDetailAnimation").  Pictures
// that arrive meanwhile, and a network change, reload their rows after the close.
//
// It carries what the rows and the detail ask of their delegate: recommending the seminar,
// asking a host, following posts, comments, reposts, writing, mail, pictures, profiles, links
// and the article page.  Actions that need a bound platform account stop at the bind prompt and
// are resumed by the screen through bindAccountOk (events 159, 160, 144); a refused ask keeps
// its host in `evenItem` so that the resumed ask addresses that host.  Screens of other
// libraries open through the screen openers from `viewCtrl`.
//
// Subclasses fill `mutiArray` and the table; loading is theirs (refresh, loadMoreData).
// Main thread only: the detail's animations, their stop handler and the deferred reloads all
// run there, so nothing is locked across an animation (a restart that ends one without its
// stop leaves nothing held).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/NSIndexPath.h"
#include "Foundation/Value.h"
#include "UIKit/UITableView.h"
#include "model/NSSeminar.h"
#include "model/OriginalArticle.h"
#include "screens/reading/UIContentView.h"
#include "ui/feed/UIHomeViewCellDelegate.h"
#include "ui/framework/UIBaseView.h"

class UIViewController;

class UISeminarBaseView : public UIBaseView,
                          public UIContentViewDelegate,
                          public UIHomeViewCellDelegate,
                          public UITableViewDataSource,
                          public UITableViewDelegate {
  NS_CLASS(UISeminarBaseView, UIBaseView)
 public:
  static constexpr double kDetailSeconds = 0.85;
  static constexpr CGFloat kListHeight = 372;
  inline static const std::string kOpenAnimation = "rawReadAnimation";
  inline static const std::string kCloseAnimation = "endDetailAnimation";
  // The bind events of the refused actions this view resumes.
  static constexpr int kBindRecommend = 159;
  static constexpr int kBindAsk = 160;
  static constexpr int kBindInfo = 144;
  static constexpr int kBindHead = 145;
  static constexpr int kBindMention = 146;
  static constexpr int kBindWatch = 1;

  explicit UISeminarBaseView(CGRect frame);
  ~UISeminarBaseView() override;

  // initWithFrame: the view with its table, lock and network observer.
  template <class T = UISeminarBaseView>
  static std::shared_ptr<T> make(CGRect frame) {
    auto view = UIRecordBaseView::initWithFrame<T>(frame);
    view->setUp();
    return view;
  }

  // ---- what the seminar screen calls
  void addPanGesture();
  // The tab's tip: the last tip of the seminar for this tab's index.
  virtual void initLoadData();
  virtual void cancelViewCtrl();
  virtual void bindAccountOk(const Value& notification);
  virtual bool canSendWatch() { return false; }
  virtual void sendWatch() {}
  virtual void sendText() {}
  void returnAction(const Value& sender) override;
  OriginalArticlePtr getArticle() const;
  void openArticleView(const OriginalArticlePtr& article, bool fromChannel) override;

  // ---- hooks for subclasses
  void refresh() override {}
  void loadMoreData() override {}
  // The follow and unfollow replies, with the platform blog id (follow) or the post id
  // (unfollow) that was sent.
  virtual void watchDialogCallback(const Value& /*reply*/, int64_t /*blogId*/) {}
  virtual void unWatchDialogCallback(const Value& /*reply*/, int64_t /*postId*/) {}
  virtual void recordLinkRead() {}
  std::shared_ptr<UITableView> getCurTableView() override { return ctableView_; }

  // ---- table
  long tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>&, long) override {
    return 0;
  }
  CGFloat tableViewHeightForRowAtIndexPath(const std::shared_ptr<UITableView>&,
                                           const NSIndexPath&) override {
    return 0;
  }
  // A reusable plain "LeftViewTableCell", emptied, without selection style.
  std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(
      const std::shared_ptr<UITableView>& tableView, const NSIndexPath& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(const std::shared_ptr<UITableView>& tableView,
                                        const NSIndexPath& indexPath) override;
  void scrollViewWillBeginDragging(const std::shared_ptr<UIScrollView>& scrollView) override;
  void scrollViewDidScroll(const std::shared_ptr<UIScrollView>& scrollView) override;
  void scrollViewDidEndDraggingWillDecelerate(const std::shared_ptr<UIScrollView>& scrollView,
                                              bool decelerate) override;
  void scrollViewDidEndDecelerating(const std::shared_ptr<UIScrollView>& scrollView) override;

  // ---- the detail
  void startDetailAnimal(const std::shared_ptr<UITableView>& tableView,
                         const NSIndexPath& indexPath);
  void endDetailAnimation();
  void animatedStop(const Value& animationName);
  void reloadDownImageCell();
  void reachabilityChanged(const Value& notification);

  // ---- the rows' delegate (UIHomeViewCellDelegate)
  void seminarAction(const Value& button) override;
  void seminarAskAction(const Value& button) override;
  void seminarWatchAction(const Value& button) override;
  void showPic(const std::optional<std::string>& address) override;
  void showHead(const std::shared_ptr<User>& user) override;
  void showInfo() override;
  void openURL(const std::string& text) override;
  void replyComment(const std::shared_ptr<NSObject>& comment) override;
  void lineAction(int code) override;
  void DownloadOver(const NSIndexPath& indexPath) override;
  bool respondsToSelector(std::string_view selector) const override;

  // ---- the detail's delegate (UIContentViewDelegate)
  void contentAction(int code) override;
  std::shared_ptr<UIHomeViewCell> getNextPage(bool previous) override;
  void commentAction(int code, const CommentPtr& comment) override;
  std::optional<std::string> getSeminarId() override;
  std::string getChannelId() override { return "15"; }
  void cancelView();

  // The article page's replies.
  void articleCallback(const Value& reply);
  void channelArticleCallback(const Value& reply);
  void articleDidAdded(const Value& notification);

  // ---- fields
  const std::shared_ptr<UITableView>& ctableView() const { return ctableView_; }
  const ValueArray& mutiArray() const { return mutiArray_; }
  void setMutiArray(ValueArray a) { mutiArray_ = std::move(a); }
  const NSSeminarPtr& seminar() const { return seminar_; }
  virtual void setSeminar(NSSeminarPtr seminar) { seminar_ = std::move(seminar); }
  int toolBarType() const { return toolBarType_; }
  void setToolBarType(int t) { toolBarType_ = t; }
  int indexType() const { return indexType_; }
  void setIndexType(int t) { indexType_ = t; }
  const std::optional<NSIndexPath>& curPressPath() const { return curPressPath_; }
  void setCurPressPath(std::optional<NSIndexPath> p) { curPressPath_ = p; }
  std::shared_ptr<UIViewController> viewCtrl() const { return viewCtrl_.lock(); }
  void setViewCtrl(std::weak_ptr<UIViewController> c) { viewCtrl_ = std::move(c); }
  const std::shared_ptr<UIContentView>& contentView() const { return contentView_; }
  bool isInDetail() const { return isInDetail_; }
  void setIsInDetail(bool b) { isInDetail_ = b; }
  bool needLaterRefresh() const { return needLaterRefresh_; }
  void setNeedLaterRefresh(bool b) { needLaterRefresh_ = b; }
  const std::optional<std::string>& textInfo() const { return textInfo_; }
  void setTextInfo(std::optional<std::string> t) { textInfo_ = std::move(t); }
  bool haveTitleText() const { return haveTitleText_; }
  void setHaveTitleText(bool b) { haveTitleText_ = b; }
  const Value& evenItem() const { return evenItem_; }
  void setEvenItem(Value v) { evenItem_ = std::move(v); }
  const std::vector<NSIndexPath>& reFreshArray() const { return reFreshArray_; }
  const OriginalArticlePtr& tempArticle() const { return tempArticle_; }

 protected:
  void setUp();
  bool hasTip() const { return textInfo_ && !textInfo_->empty(); }
  // The record behind a row (less the tip row); null outside the array.
  Value recordAtRow(long row) const;
  // The post of the pressed row.
  std::shared_ptr<struct NSDialogPost> pressedPost() const;
  // Pushes a screen of this library on viewCtrl's navigation controller.
  void push(const std::shared_ptr<UIViewController>& screen);
  void follow(const std::shared_ptr<NSDialogPost>& post, int state);
  void openAsk(const Value& host);
  void recommend();

  std::shared_ptr<UITableView> ctableView_;
  ValueArray mutiArray_;
  NSSeminarPtr seminar_;
  int toolBarType_ = 0;
  int indexType_ = 0;
  std::optional<NSIndexPath> curPressPath_;
  std::weak_ptr<UIViewController> viewCtrl_;
  std::shared_ptr<UIContentView> contentView_;
  bool isInDetail_ = false;
  std::map<NSIndexPath, CGRect> anmiDic_;
  std::vector<NSIndexPath> reFreshArray_;
  bool needLaterRefresh_ = false;
  OriginalArticlePtr tempArticle_;
  int needAttend_ = 0;
  std::optional<std::string> textInfo_;
  bool haveTitleText_ = false;
  Value evenItem_;
  bool isInRefresh_ = false;
};
