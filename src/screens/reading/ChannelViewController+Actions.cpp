// The channel screen's item getters and item actions: the like and its panel, the detail's
// actions, the replies of favourites and deletes, the list upkeep that follows them, the
// detail's swipe to the neighbouring item and the actions that wait for a platform account.
// The long-press sheets and the alerts are in ChannelViewController+Sheets.cpp.
#include <cinttypes>
#include <cstdio>

#include "Common/Additions/UIImage+Resize.h"
#include "Common/JXKit/NSArray+JXKitSerializing.h"
#include "Common/JXKit/NSString+JXKitDeserializing.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSThread.h"
#include "Foundation/NSURL.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImage.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIPasteboard.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITextView.h"
#include "core/FeedbackPresenter.h"
#include "core/NSConfig.h"
#include "core/NSGlobe.h"
#include "core/NSMsgSend.h"
#include "core/NSObject+UIViewBusy.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/PendingWrites.h"
#include "core/UIBkImageView.h"
#include "core/UIFilePath.h"
#include "model/Comment.h"
#include "model/NSLoginData.h"
#include "model/NSSeminar.h"
#include "model/NSTopic.h"
#include "model/OriginalArticle.h"
#include "model/Status.h"
#include "model/User.h"
#include "model/ZizaJsonStatusParser.h"
#include "net/api/ClientRequest.h"
#include "net/api/NSWeiBoNet.h"
#include "net/api/ServerResult.h"
#include "net/http/Reachability.h"
#include "screens/reading/ChannelScreenShared.h"
#include "screens/reading/ChannelViewController.h"
#include "screens/reading/UIContentView.h"
#include "ui/feed/UIHomeViewCell.h"
#include "ui/framework/NSStatusShow.h"
#include "ui/framework/PHProgressHUD.h"
#include "ui/framework/ScreenOpeners.h"
#include "ui/framework/UILongPressMSG.h"
#include "ui/widgets/UIZMTextView.h"

using namespace channel_screen;

namespace {

// Bind events of the actions that wait for a platform account.
constexpr int kProfileEvent = 144;
// bindAccountOk replays a row tap under this event; it expects the kept item to be a three-entry
// array holding the table, the row and the tapped item.
constexpr int kRowTapEvent = 168;
// seminarAction keeps the seminar's zero-based index as a number under this event, and
// bindAccountOk opens that seminar once the account is bound.
constexpr int kSeminarEvent = 172;

// The UIFilePath::localPath slot that reFreshDeleRow cleans, so that a deleted status also leaves
// the reader's own timeline cache.
constexpr int kOwnTimelineCache = 4;

// The like panel's input holds this text each time it is shown; withGoodTags turns it into
// kGoodTag before the comment is sent.
constexpr const char* kThumbsUp = "👍";
constexpr const char* kGoodTag = "[good]";

// Every "👍" and every private-use U+E00E becomes "[good]".
std::string withGoodTags(std::string text) {
  // Each mark is replaced in turn. The next search starts past the inserted tag, so the tag's own
  // characters are never searched again. Example: "👍👍" has the first mark at 0, and it becomes
  // "[good]" of 6 bytes. The search then resumes at 6, where the second mark now stands, and the
  // result is "[good][good]".
  for (std::string_view mark : {std::string_view(kThumbsUp), std::string_view("\xEE\x80\x8E")}) {
    for (size_t at = text.find(mark); at != std::string::npos;
         at = text.find(mark, at + std::string_view(kGoodTag).size()))
      text.replace(at, mark.size(), kGoodTag);
  }
  // The text comes back unchanged when it has neither mark, and empty text comes back empty.
  return text;
}

// Empty text counts as blank too, so goodClear and goodSend treat "" like spaces only. The cast to
// unsigned char keeps std::isspace defined for the UTF-8 bytes above 127, and those bytes are
// never spaces, so text in other scripts is not blank.
bool isBlank(std::string_view text) {
  for (unsigned char c : text)
    if (!std::isspace(c)) return false;
  return true;
}

// The common look of the like panel's two bottom buttons: a black 13-point title over a bundled
// background picture. Callers attach the target.
std::shared_ptr<UIButton> panelButton(CGRect frame, const std::string& title,
                                      const std::string& image) {
  auto button = UIButton::buttonWithType(UIButtonType::Custom);
  button->setFrame(frame);
  button->setTitle(title, UIControlStateNormal);
  button->setTitleColor(UIColor::blackColor(), UIControlStateNormal);
  button->titleLabel()->setFont(UIFont::systemFontOfSize(13));
  button->setBackgroundImage(imageFileNamed(image), UIControlStateNormal);
  return button;
}

}  // namespace

// The like panel's text view reports to the screen through this: the screen is a table's
// scroll delegate already.
class GoodInputDelegate : public UITextViewDelegate {
 public:
  // Holds the screen weakly, so the panel's text view does not keep the screen alive; once the
  // screen is gone, the calls do nothing.
  explicit GoodInputDelegate(std::weak_ptr<ChannelViewController> screen)
      : screen_(std::move(screen)) {}
  // Every edit recounts the characters left in the panel's count label.
  void textViewDidChange(const std::shared_ptr<UITextView>&) override {
    if (auto screen = screen_.lock()) screen->checkText();
  }
  // Forwarded so that the panel can move up while the keyboard is shown.
  void textViewDidChangeSelection(const std::shared_ptr<UITextView>& view) override {
    if (auto screen = screen_.lock()) screen->textViewDidChangeSelection(view);
  }

 private:
  std::weak_ptr<ChannelViewController> screen_;
};

// ---- getters

std::shared_ptr<NSObject> ChannelViewController::getCurSelectItem(
    const NSIndexPath& indexPath) const {
  // The table row is mapped to a list index first. An index out of range yields null, as does row
  // 0 when it is the advert row, which maps to -1.
  long row = getCurSelectIndex(indexPath);
  if (row < 0 || row >= long(statusCount())) return nullptr;
  return currentChannel_->channelStatuses()->objectAtIndex(size_t(row)).object();
}

long ChannelViewController::getCurSelectIndex(const NSIndexPath& indexPath) const {
  // With the advert row shown, row 0 is the advert and row 1 is status 0. Example: row 3 gives
  // index 2, and row 0 gives -1.
  return advertRowShown() ? indexPath.row - 1 : indexPath.row;
}

// The inverse of getCurSelectIndex. With the advert row shown, index 2 becomes row 3. The section
// is that of the pressed path, or 0, and the first argument is not read.
NSIndexPath ChannelViewController::getNextIndexPath(const NSIndexPath&, long number) const {
  long section = curPressPath() ? curPressPath()->section : 0;
  return NSIndexPath::indexPathForRow(advertRowShown() ? number + 1 : number, section);
}

// "0" stands both for nothing pressed and for a pressed item that is no status. A status the
// content server did not number also gives "0".
std::string ChannelViewController::getCurrentItemEid() {
  if (!curPressPath()) return "0";
  auto status = std::dynamic_pointer_cast<Status>(getCurSelectItem(*curPressPath()));
  return std::to_string(status ? status->vorluId : int64_t(0));
}

namespace {
// The status's counts as a counters reply of one entry (UIFilePath::updateLikeCount); "" for a
// status the content server did not number, as counters match statuses by that number and an
// entry of none would match every status that has none.
std::string countersOf(const Status& status) {
  if (status.vorluId == 0) return {};
  auto entry = makeDictionary();
  entry->setObject(Value(int64_t(status.vorluId)), "id");
  entry->setObject(Value(int64_t(0)), "closed");
  entry->setObject(Value(int64_t(status.likeCount)), "likes");
  entry->setObject(Value(int64_t(status.retweetsCount)), "C_rt_num");
  entry->setObject(Value(int64_t(status.commentsCount)), "C_cmt_num");
  // The result is a JSON array with one object. Callers treat "" as "no counters" and fall back to
  // the single-field update.
  return JSONString(makeArray({Value(entry)})).description();
}

// The index of the listed status with the id; -1 when none is listed.
long indexOfStatus(ChannelViewController& screen, int64_t statusId) {
  // Entries that are not statuses still advance i but never match, so the index stays aligned with
  // the list's positions.
  long i = 0;
  for (const auto& item : *screen.statuses()) {
    auto status = item.object<Status>();
    if (status && status->statusId == statusId) return i;
    ++i;
  }
  return -1;
}
}  // namespace

// ---- usage events

void ChannelViewController::recordLinkRead() {
  // VEZIExpo lists record no link reads. The others record the selected status's id under code 9.
  if (listKind() == ListKind::VEZIExpo) return;
  auto status = selectedStatus(*this);
  if (!status) return;
  recordeUserInfo(Value(std::to_string(status->statusId)), 9);
}

void ChannelViewController::recordReadLater(int code) {
  auto path = curPressPath();
  // A pressed item that is no OriginalArticle, or no pressed item at all, still logs the code,
  // with id 0.
  auto article =
      path ? std::dynamic_pointer_cast<OriginalArticle>(getCurSelectItem(*path)) : nullptr;
  logAction(code, article ? article->statusId : 0);
}

// ---- like

void ChannelViewController::goodAction(const NSIndexPath& indexPath) {
  // Offline, nothing changes: no count, no request and no panel.
  if (!online()) {
    PHProgressHUD::showPrompt(NSLocalizedString("NetworkError"));
    return;
  }
  auto status = std::dynamic_pointer_cast<Status>(getCurSelectItem(indexPath));
  if (!status) return;
  const int64_t statusId = status->statusId;
  // The count before the like is kept so that goodCallBack can put it back when the request fails
  // or the server refuses.
  const int before = status->likeCount;
  // The count rises at once. The reply handler captures the id and the old count, not the status,
  // because the list may change before the reply arrives.
  status->likeCount += 1;
  // The answer says what the server counts: one like per reader, whatever the phone remembers
  // of the reader's likes (it forgets them with the account).
  postMessage(
      int(RequestType::LikeStatus),
      makeArray({Value(std::to_string(statusId)), Value(getChannelId())}), weakSelf<NSObject>(),
      call(weakSelf<ChannelViewController>(),
           "goodCallBack:", [statusId, before](ChannelViewController& s, const Value& reply) {
             s.goodCallBack(statusId, before, reply);
           }));
  // The prompt, the sound and the heart come before any reply. Only goodCallBack can take them
  // back.
  stopActivityIndicatorViewAnimation();
  PHProgressHUD::showPrompt("赞 +1");
  if (soundsOn()) NSStatusShow::engine()->guanzhuSound();
  status->haveLiked = true;
  showLikeCount(*status);
  auto net = NSWeiBoNet::getNetEngine();
  // The liked id is remembered in the engine's good list and stored, and a failed request removes
  // it again.
  net->addGood(std::to_string(statusId));
  net->keepGoodList();
  // Without a logged-in account the like stands, but no comment panel follows.
  if (!NSWeiBoNet::isLoginedNoPrompt()) return;
  setCurPressPath(indexPath);
  // An already built panel waits 1 second before showing, and a first build waits 0.1 seconds.
  bool built = goodCommentView_ != nullptr;
  // This replaces any pending panel of an earlier like, so only the newest like can open the
  // panel. The timer and the reply of another id find a different statusId and return.
  pendingGoodPanel_ = PendingGoodPanel{statusId};
  performSelectorAfterDelay(
      call(weakSelf<ChannelViewController>(), "showGoodCommentView",
           [statusId](ChannelViewController& s, const Value&) { s.goodPanelDelayOver(statusId); }),
      Value(), built ? 1.0 : 0.1);
}

// The panel speaks of a like that happened: it waits for the server's yes as well as for its
// delay, whichever comes last.
void ChannelViewController::goodPanelDelayOver(int64_t statusId) {
  // A timer of an earlier like returns here, because its id no longer matches.
  if (!pendingGoodPanel_ || pendingGoodPanel_->statusId != statusId) return;
  pendingGoodPanel_->delayOver = true;
  // Example: the delay ends first, so delayOver is set and nothing shows. The server's yes then
  // reaches goodPanelAnswered, finds delayOver and opens the panel.
  if (!pendingGoodPanel_->taken) return;
  pendingGoodPanel_.reset();
  showGoodCommentView();
}

void ChannelViewController::goodPanelAnswered(int64_t statusId, bool taken) {
  if (!pendingGoodPanel_ || pendingGoodPanel_->statusId != statusId) return;
  // A failed or refused like drops the pending panel, so the end of the delay later finds nothing
  // to show.
  if (!taken) {
    pendingGoodPanel_.reset();
    return;
  }
  pendingGoodPanel_->taken = true;
  if (!pendingGoodPanel_->delayOver) return;
  pendingGoodPanel_.reset();
  showGoodCommentView();
}

void ChannelViewController::showLikeCount(const Status& status) {
  // The MySubscription feed caches in the feed file and every other list in its channel's file.
  // The page written is always page 1.
  int fileKind = listKind() == ListKind::MySubscription ? kFileFeed : kFileChannel;
  std::string cache = UIFilePath::getChannelFilePath(fileKind, getChannelId(), 1, 0);
  // One rewrite of the cached page: the counters set the status's "likes_count" and the page's
  // own counters, which are applied whenever it is read again.
  if (std::string counters = countersOf(status); !counters.empty()) {
    // Storage that refuses the page takes its count as soon as it can (one pending count per
    // status and page, the newest).
    if (!UIFilePath::updateLikeCount(counters, cache))
      PendingWrites::keepWriting(
          "likes " + std::to_string(status.statusId) + " " + cache,
          [counters, cache] { return UIFilePath::updateLikeCount(counters, cache); });
  } else {
    // An unnumbered status has no counters entry, so only its "likes_count" field is set, found by
    // statusId.
    ZizaJsonStatusParser::updateStatus(status.statusId, "likes_count",
                                       Value(int64_t(status.likeCount)), cache);
  }
  // The detail redraws only when it shows this same status.
  if (auto detail = contentView(); detail && isInDetail()) {
    auto cell = detail->contentCell();
    auto shown = cell ? std::dynamic_pointer_cast<Status>(cell->weiboitem()) : nullptr;
    if (shown && shown->statusId == status.statusId) cell->reloadCell();
  }
  // The row is reloaded only while the status is still listed. getNextIndexPath adds the advert
  // row's offset.
  long index = indexOfStatus(*this, status.statusId);
  if (auto table = dataTableView(); table && index >= 0)
    table->reloadRowsAtIndexPaths({getNextIndexPath(NSIndexPath{}, index)},
                                  UITableViewRowAnimation::None);
}

void ChannelViewController::goodCallBack(int64_t statusId, int before, const Value& reply) {
  const std::string text = textOf(reply);
  // A like that never reached the server is not one: the heart and the count go back and the
  // phone forgets it, so that it can be given again; the reader, told "赞 +1", is told so.
  if (text == ClientRequest::getErrorJsonString()) {
    tellFailure("点赞失败");
    goodPanelAnswered(statusId, false);
    auto net = NSWeiBoNet::getNetEngine();
    // Every copy of the id leaves the good list, and the list is stored again.
    std::erase(net->goodList(), std::to_string(statusId));
    net->keepGoodList();
    long index = indexOfStatus(*this, statusId);
    // The status is looked up again by id, because the list may have changed since the like.
    auto status = index < 0 ? nullptr : statuses()->objectAtIndex(size_t(index)).object<Status>();
    if (!status) return;
    status->haveLiked = false;
    status->likeCount = before;
    showLikeCount(*status);
    return;
  }
  // Only the service's envelope answers; anything else (a proxy's page) tells nothing.
  const Value envelope = objectFromJSONString(text);
  // A reply without the "ResultBoolean" key gives no result. The panel is then dropped, and the
  // optimistic count stays.
  const bool answered = envelope.isDictionary() && !envelope["ResultBoolean"].isNil();
  auto result = answered ? ServerResult::resultWithJSONString(text) : nullptr;
  // The panel opens only on a success.
  goodPanelAnswered(statusId, result && result->resultSuccess);
  if (!result) return;
  // The server's count of a like it took; one it refused (given before, or not taken) leaves
  // the count as it was.
  int likes = before;
  if (result->resultSuccess) {
    // Example: a resultObj of {"likes": "12"} sets 12. A success without a number or string
    // "likes" returns and leaves the optimistic count.
    const Value counted = result->resultObj.isDictionary() ? result->resultObj["likes"] : Value();
    if (!counted.isNumber() && !counted.isString()) return;
    likes = counted.intValue();
  }
  long index = indexOfStatus(*this, statusId);
  if (index < 0) return;
  auto status = statuses()->objectAtIndex(size_t(index)).object<Status>();
  // Example: before is 4 and the count now shows 5. A success saying 5 changes nothing; a refusal
  // sets 4 and redraws. A negative count from the server is ignored.
  if (!status || status->likeCount == likes || likes < 0) return;
  status->likeCount = likes;
  showLikeCount(*status);
}

void ChannelViewController::showGoodCommentView() {
  auto root = view();
  CGFloat screenHeight = UIScreen::mainScreen()->bounds().size.height;
  if (goodCommentView_) {
    // A reused panel starts unticked, because goodRepostCheck flips a ticked box back. It then
    // returns to y 140 with the thumb text again.
    if (bGoodRepost_) goodRepostCheck(Value());
    goodCommentView_->setFrame(CGRectMake(25, 140, 270, 175));
    if (inputView_) inputView_->setText(kThumbsUp);
  } else {
    auto self = weakSelf<ChannelViewController>();
    // A 60% black layer over the screen, less its 20-point top strip, lies under the panel.
    emptyView_ = std::make_shared<UIView>(CGRectMake(0, 0, 320, screenHeight - 20));
    emptyView_->setBackgroundColor(UIColor::blackColor());
    emptyView_->setAlpha(0.6);

    auto panel =
        std::make_shared<UIImageView>(CGRectMake(25, (screenHeight - 20 - 175) / 2, 270, 175));
    panel->setImage(imageFileNamed("goodBackground"));
    panel->setUserInteractionEnabled(true);
    goodCommentView_ = panel;

    inputView_ = UIZMTextView::initWithFrame(CGRectMake(5, 10, 255, 92));
    inputView_->setFont(UIFont::systemFontOfSize(13));
    // The delegate is kept in a member and forwards edits and selection changes back to this
    // screen.
    inputDelegate_ = std::make_shared<GoodInputDelegate>(self);
    inputView_->setDelegate(inputDelegate_);
    inputView_->setPlaceholderText(NSLocalizedString("InputDefault"));
    inputView_->setText(kThumbsUp);
    panel->addSubview(inputView_);

    auto box = UIButton::buttonWithType(UIButtonType::Custom);
    box->setFrame(CGRectMake(15, 113, 16, 16));
    box->setImage(imageFileNamed("goodRepostUnselect"), UIControlStateNormal);
    // The tag lets goodRepostCheck find the box again to swap its picture.
    box->setTag(kGoodRepostBoxTag);
    box->setAccessibilityLabel("同时转发此微博");
    box->addTarget(selector(self, &ChannelViewController::goodRepostCheck, "goodRepostCheck:"),
                   UIControlEventTouchUpInside);
    panel->addSubview(box);

    auto repostLabel = std::make_shared<UILabel>(CGRectMake(35, 110, 120, 20));
    repostLabel->setText("同时转发此微博");
    repostLabel->setFont(UIFont::systemFontOfSize(12));
    repostLabel->setBackgroundColor(UIColor::clearColor());
    panel->addSubview(repostLabel);

    // Right-aligned, the count ends 5 points before the clear button's cross (its picture stands
    // in the middle of the button, from x 250): up to it, its last digit would touch the cross.
    countLabel_ = std::make_shared<UILabel>(CGRectMake(215, 110, 30, 20));
    countLabel_->setTextAlignment(UITextAlignmentRight);
    // A placeholder until checkText, at the end of the show, writes the real remainder.
    countLabel_->setText("140");
    countLabel_->setFont(UIFont::systemFontOfSize(12));
    countLabel_->setBackgroundColor(UIColor::clearColor());
    panel->addSubview(countLabel_);

    auto clear = UIButton::buttonWithType(UIButtonType::Custom);
    clear->setFrame(CGRectMake(240, 103, 35, 35));
    clear->setImage(imageFileNamed("repostClose"), UIControlStateNormal);
    clear->setAccessibilityLabel("删除文字");
    clear->addTarget(selector(self, &ChannelViewController::goodClear, "goodClear:"),
                     UIControlEventTouchUpInside);
    panel->addSubview(clear);

    auto back = panelButton(CGRectMake(42, 137, 56, 26), "返 回", "goodBack");
    back->addTarget(selector(self, &ChannelViewController::goodBack, "goodBack:"),
                    UIControlEventTouchUpInside);
    panel->addSubview(back);
    auto send = panelButton(CGRectMake(175, 137, 56, 26), "评 论", "goodComment");
    send->addTarget(selector(self, &ChannelViewController::goodSend, "goodSend:"),
                    UIControlEventTouchUpInside);
    panel->addSubview(send);
  }
  // Both views are added again on each show, the dim layer first so the panel lies above it.
  // goodBack takes them out.
  root->addSubview(emptyView_);
  root->addSubview(goodCommentView_);
  checkText();
}

void ChannelViewController::checkText() {
  if (!countLabel_ || !inputView_) return;
  // The remainder is kMaxCommentLength minus what NSGlobe::convertToInt counts in the text. It
  // turns red below 0, and goodSend then refuses to send.
  int left = kMaxCommentLength - NSGlobe::convertToInt(inputView_->text());
  countLabel_->setText(std::to_string(left));
  countLabel_->setTextColor(left >= 0 ? UIColor::blackColor() : UIColor::redColor());
}

void ChannelViewController::goodRepostCheck(const Value&) {
  // The flag flips even without a panel, but the box's picture changes only when the panel exists.
  bGoodRepost_ = !bGoodRepost_;
  if (!goodCommentView_) return;
  if (auto box =
          std::dynamic_pointer_cast<UIButton>(goodCommentView_->viewWithTag(kGoodRepostBoxTag)))
    box->setImage(imageFileNamed(bGoodRepost_ ? "goodRepostSelected" : "goodRepostUnselect"),
                  UIControlStateNormal);
}

void ChannelViewController::textViewDidChangeSelection(const std::shared_ptr<UITextView>&) {
  // The panel moves only while the keyboard shows: to y 100 on screens 568 points tall or more,
  // and to y 33 on shorter ones.
  if (!goodCommentView_ || !inputView_ || !inputView_->keyboardShowed()) return;
  bool tall = UIScreen::mainScreen()->bounds().size.height >= 568;
  goodCommentView_->setFrame(CGRectMake(25, tall ? 100 : 33, 270, 175));
}

void ChannelViewController::goodBack(const Value&) {
  // The views are only detached, so the next showGoodCommentView reuses them with their state.
  if (emptyView_) emptyView_->removeFromSuperview();
  if (goodCommentView_) goodCommentView_->removeFromSuperview();
}

void ChannelViewController::goodClear(const Value&) {
  // Blank text needs no confirmation. The alert answers this screen as its alert delegate, under
  // kClearTextAlertTag.
  if (!inputView_ || isBlank(inputView_->text())) return;
  auto alert =
      std::make_shared<UIAlertView>("删除文字", "确定要删除输入框的文字吗？",
                                    std::dynamic_pointer_cast<UIAlertViewDelegate>(selfPtr()),
                                    "取消", std::vector<std::string>{"确定"});
  alert->setTag(kClearTextAlertTag);
  alert->show();
}

void ChannelViewController::goodSend(const Value&) {
  if (!inputView_) return;
  // The keyboard goes away first, even when the send is then refused.
  inputView_->resignFirstResponder();
  std::string text = inputView_->text();
  // The length is checked before blankness. Both refusals leave the panel open.
  if (NSGlobe::convertToInt(text) > kMaxCommentLength) {
    PHProgressHUD::showPrompt("字数超出限制");
    return;
  }
  if (isBlank(text)) {
    PHProgressHUD::showPrompt("请输入评论内容");
    return;
  }
  auto status = selectedStatus(*this);
  // The panel closes before the status check, so a lost selection closes it without sending.
  goodBack(Value());
  if (!status) return;
  text = withGoodTags(text);
  std::string id = std::to_string(status->statusId);
  // The comment goes out with the tags. The repost reuses the same text and, when the status is
  // itself a repost, adds "//@author:text". Example: "[good]//@name:text".
  postMessage(int(RequestType::CommentStatus), makeArray({Value(id), Value(text)}));
  if (bGoodRepost_) {
    if (status->retweetedStatus) {
      text += "//@" + (status->user ? status->user->screenName : std::string()) + ":" +
              status->text.str();
    }
    postMessage(int(RequestType::RepostStatus), makeArray({Value(id), Value(text), Value("0")}));
  }
}

// ---- the detail's actions

void ChannelViewController::contentAction(int code) {
  auto self = selfPtr();
  auto status = selectedStatus(*this);
  switch (code) {
    case 1:
      // Code 1 closes the detail, and returnAction uses it too.
      cancelView();
      endDetailAnimation();
      return;
    case 2:
    case 3:
    case 4:
    case 6:
      // The four composer codes pass through to openDetailComposer with the selected status, which
      // may be null.
      openDetailComposer(code, status, "PRODUCTNAME");
      return;
    case 8: {
      auto alert = std::make_shared<UIAlertView>(
          "提示", "确定删除该微博吗？", std::dynamic_pointer_cast<UIAlertViewDelegate>(selfPtr()),
          "取消", std::vector<std::string>{"确定"});
      // Deleting waits for the alert, which reports to this screen under kDeleteAlertTag.
      alert->setTag(kDeleteAlertTag);
      alert->show();
      return;
    }
    case 9:
      openScreen(self, OpenStatusComposer{
                           .type = 10, .title = "查询", .text = "#查询# ", .checkText = true});
      return;
    case 10: {
      // The mail share needs a status. The opened mail screen is kept through setMailVC.
      if (!status) return;
      OpenMailShare request;
      request.status = status;
      request.delegate = std::dynamic_pointer_cast<SendMailDelegate>(selfPtr());
      setMailVC(openScreen(self, std::move(request)));
      return;
    }
    case 16: {
      auto topic = selfItem_.object<NSTopic>();
      // Not a topic gives an empty default text.
      std::string name = topic ? topic->name : std::string();
      openScreen(self, OpenStatusComposer{.type = 3, .title = "我要参加", .defaultText = name});
      return;
    }
    default:
      // Any code not listed here goes to the base controller.
      UIChannelBaseViewCtrl::contentAction(code);
      return;
  }
}

void ChannelViewController::returnAction(const Value&) {
  contentAction(1);
}

void ChannelViewController::OriginalAction(int repost) {
  auto status = selectedStatus(*this);
  if (!status) return;
  OpenMessageComposer request;
  // The id is that of the reposted status, or 0 when the item reposts nothing.
  request.weiboId = status->retweetedStatus ? status->retweetedStatus->statusId : 0;
  // The chain names the reposting item's author and text, as the detail's repost does.
  if (repost) {
    request.type = OpenMessageComposer::kRepost;
    request.text = repostChain(*status);
  } else {
    request.type = OpenMessageComposer::kComment;
    // Commenting passes the chain as repostText, built from the item's own author and text, while
    // reposting builds it with repostChain.
    request.repostText = "//@" + (status->user ? status->user->screenName : std::string()) + ":" +
                         status->text.str();
  }
  openScreen(selfPtr(), std::move(request));
}

// ---- replies and list upkeep

void ChannelViewController::favCallBack(int64_t statusId, bool adding, const Value& reply) {
  // Offline, the reply is ignored entirely: no prompt and no change to the list.
  if (!online()) return;
  std::string text = textOf(reply);
  // A reply that weiboBindProcess takes ends here, with no prompt.
  if (NSWeiBoNet::weiboBindProcess(text)) return;
  auto result = ServerResult::resultWithJSONString(text);
  if (!result || !result->resultSuccess) {
    PHProgressHUD::showPrompt(adding ? "收藏失败！" : "取消收藏失败！");
    return;
  }
  auto net = NSWeiBoNet::getNetEngine();
  PHProgressHUD::showPrompt(adding ? "收藏成功！" : "取消收藏成功！");
  // The engine's favourites follow the server's result.
  if (adding)
    net->addFavorite(std::to_string(statusId));
  else
    net->removeFavorite(std::to_string(statusId));
  if (soundsOn()) NSStatusShow::engine()->guanzhuSound();
  long index = indexOfStatus(*this, statusId);
  if (index < 0) return;
  auto status = statuses()->objectAtIndex(size_t(index)).object<Status>();
  // In the favourites list, an un-favourite also takes the row away.
  status->favorited = adding;
  if (adding || !isInFavorite()) return;
  dropFavourite(statusId);
}

void ChannelViewController::dropFavourite(int64_t statusId) {
  long index = indexOfStatus(*this, statusId);
  if (index < 0) return;
  statuses()->removeObjectAtIndex(size_t(index));
  // After the row goes, the engine's favourites are rebuilt from the rows still listed, and each
  // of those is marked favourited.
  auto& favourites = NSWeiBoNet::getNetEngine()->favoriteList();
  favourites.clear();
  for (const auto& item : *statuses()) {
    if (auto s = item.object<Status>()) {
      s->favorited = true;
      favourites.push_back(std::to_string(s->statusId));
    }
  }
  removeWriteFav(statusId);
  if (auto table = dataTableView()) table->reloadData();
  auto first = statusCount() ? statuses()->objectAtIndex(0).object<Status>() : nullptr;
  // previous_cursor_ follows the first remaining status's vorluId. With none left it is 0, and the
  // guide view shows.
  previous_cursor_ = first ? first->vorluId : 0;
  if (!first) addGuideView("favoriteHelp");
}

void ChannelViewController::favouriteRemoved(const Value& notification) {
  // The notification's data carries the status id. Other lists ignore it.
  if (!isInFavorite()) return;
  auto msg = NSMsgSend::fromNotification(notification);
  if (!msg) return;
  const int64_t statusId = msg->data.longLongValue();
  auto detail = contentView();
  auto cell = detail ? detail->contentCell() : nullptr;
  auto shown = cell ? std::dynamic_pointer_cast<Status>(cell->weiboitem()) : nullptr;
  // The status now open in the detail stays listed.
  if (isInDetail() && shown && shown->statusId == statusId) return;
  dropFavourite(statusId);
}

void ChannelViewController::refreshFavoriteStatues(bool favorited, int64_t statusId) {
  // Only an un-favourite, and only in the favourites list, removes a row.
  if (favorited || !isInFavorite()) return;
  // By the status, not the row pressed: the list may have changed in the second since.
  long row = indexOfStatus(*this, statusId);
  if (row < 0) return;
  statuses()->removeObjectAtIndex(size_t(row));
  removeWriteFav(statusId);
  if (auto table = dataTableView()) table->reloadData();
  // The engine's favourites are not rebuilt here. The cursor is reset only when the list is empty.
  if (statusCount() == 0) {
    previous_cursor_ = 0;
    addGuideView("favoriteHelp");
  }
}

void ChannelViewController::removeWriteFav(int64_t statusId) {
  // This always edits the channel file's page 1, whatever the list kind.
  std::string path = UIFilePath::getChannelFilePath(kFileChannel, getChannelId(), 1, 0);
  if (auto text = readText(path)) ZizaJsonStatusParser::removeStatusInArray(path, text, statusId);
}

void ChannelViewController::deleteCallBack(int64_t statusId, const Value& reply) {
  // A failed delete changes nothing.
  if (!deleteSucceeded(reply)) return;
  // With the detail open, it closes first and the row goes one second later. The weak selector
  // skips the step if the screen is gone by then.
  if (contentView()) {
    contentAction(1);
    performSelectorAfterDelay(
        call(weakSelf<ChannelViewController>(), "reFreshDeleRow",
             [statusId](ChannelViewController& s, const Value&) { s.reFreshDeleRow(statusId); }),
        Value(), 1.0);
  } else {
    reFreshDeleRow(statusId);
  }
}

void ChannelViewController::reFreshDeleRow(int64_t statusId) {
  // A status no longer listed still has its copy removed from the own-timeline cache.
  long index = indexOfStatus(*this, statusId);
  if (index >= 0) {
    statuses()->removeObjectAtIndex(size_t(index));
    if (auto table = dataTableView()) table->reloadData();
  }
  // The own-timeline cache holds the status whether or not this list still does.
  std::string path = UIFilePath::localPath(kOwnTimelineCache);
  if (auto cached = readText(path))
    ZizaJsonStatusParser::removeStatusInArray(path, cached, statusId);
}

void ChannelViewController::refreshStatues(const StatusPtr& fresh) {
  auto item = selectedStatus(*this);
  // The counts are the item's under the detail: none other takes them.
  if (!fresh || !item || item->statusId != fresh->statusId) return;
  item->favorited = fresh->favorited;
  item->commentsCount = fresh->commentsCount;
  item->retweetsCount = fresh->retweetsCount;
  if (item->retweetedStatus && fresh->retweetedStatus) {
    item->retweetedStatus->commentsCount = fresh->retweetedStatus->commentsCount;
    item->retweetedStatus->retweetsCount = fresh->retweetedStatus->retweetsCount;
  }
  // The cached page opens the list next time: it counts what this one counts.
  UIFilePath::updateLikeCount(countersOf(*item), baseCachePath());
  // The row under the detail shows the counts (a line of its own once there are any): it is
  // laid out again when the detail closes.
  if (auto path = curPressPath()) addInReFreshArray(*path);
  // Only outside the detail are the image rows reloaded now.
  if (!isInDetail()) reloadDownImageCell();
}

void ChannelViewController::articleDidDeleted(const Value&) {
  // The observation ends with the first notification handled, so this screen reacts to it once.
  NSNotificationCenter::defaultCenter()->removeObserver(weakSelf<NSObject>(), kArticleDeleted);
  auto path = curPressPath();
  if (path) {
    // The pressed row is taken off by its advert-adjusted index. An index out of range removes
    // nothing, yet the table still reloads.
    long row = getCurSelectIndex(*path);
    if (row >= 0 && size_t(row) < statusCount()) statuses()->removeObjectAtIndex(size_t(row));
  }
  if (auto table = dataTableView()) table->reloadData();
  if (statusCount() == 0) addGuideView("readLaterHelp");
}

std::shared_ptr<UIHomeViewCell> ChannelViewController::getNextPage(bool previous) {
  if (!curPressPath()) return nullptr;
  // Example: pressed row 3 with the advert shown gives index 2. Going to the previous item gives
  // 1, and getNextIndexPath turns that into row 2.
  long index = getCurSelectIndex(*curPressPath()) + (previous ? -1 : 1);
  if (index < 0) {
    PHProgressHUD::showPrompt("已经是第一条了!");
    return nullptr;
  }
  if (size_t(index) >= statusCount()) {
    PHProgressHUD::showPrompt("已经是最后一条了!");
    return nullptr;
  }
  auto status = statuses()->objectAtIndex(size_t(index)).object<Status>();
  if (!status) return nullptr;
  NSIndexPath path = getNextIndexPath(*curPressPath(), index);
  // The pressed path moves, so the next swipe and the detail's actions act on the new item.
  setCurPressPath(path);
  ListKind kind = listKind();
  std::weak_ptr<UIHomeViewCellDelegate> delegate = weakSelf<ChannelViewController>();
  // Odd rows get the alternate flag. The view is built for the detail and is not saved.
  auto view = UIHomeViewCell::initWithItem(status, delegate, kind, path, path.row % 2 != 0,
                                           needShowRet_, false);
  view->setNeedSave(false);
  // Deleting is offered only on the own-status tab of those two list kinds.
  if ((kind == ListKind::RoDuda || kind == ListKind::FansStatusWall) &&
      currentSelectType_ == kOwnStatusTab)
    view->setCanDelete(true);
  return view;
}

// ---- profiles, seminars and accounts

void ChannelViewController::showInfo() {
  // Without an account this returns, and bindAccountOk calls showInfo again under kProfileEvent.
  // Outside the detail it does nothing.
  if (!NSWeiBoNet::isLogined(kProfileEvent) || !isInDetail()) return;
  auto status = selectedStatus(*this);
  if (status) openScreen(selfPtr(), OpenUserProfile{.user = status->user});
}

void ChannelViewController::openSeminarViewCtrl(int index) {
  // An index out of range, or an item that is no seminar, opens nothing.
  if (index < 0 || size_t(index) >= statusCount()) return;
  auto seminar = statuses()->objectAtIndex(size_t(index)).object<NSSeminar>();
  if (!seminar) return;
  OpenSeminar request;
  request.toolBarType = seminar->status;
  request.seminar = seminar;
  openScreen(selfPtr(), std::move(request));
}

void ChannelViewController::seminarAction(const Value& sender) {
  auto button = sender.object<UIView>();
  if (!button) return;
  auto login = NSConfig::engine()->config();
  // The seminar opens at once unless the config asks for an account and none is logged in. In that
  // case the index is kept for kSeminarEvent. Tags are 1-based: tag 3 opens index 2.
  if (!(login && login->isOpenSeminarNeedAccound) || NSWeiBoNet::isLogined(kSeminarEvent)) {
    openSeminarViewCtrl(int(button->tag() - 1));
    return;
  }
  setEvenItem(Value(int64_t(button->tag() - 1)));
}

void ChannelViewController::bindAccountOk(const Value& notification) {
  auto msg = NSMsgSend::fromNotification(notification);
  if (!msg) return;
  // A throwaway button carries the tag, so naviBarAction acts as if that bar button had been
  // tapped.
  auto barButton = [&](long tag) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setTag(tag);
    naviBarAction(Value(std::static_pointer_cast<NSObject>(button)));
  };
  // The kept item is read before the switch. Cases that return leave it in place; cases that
  // break, and the sheet and row replays, clear it.
  Value kept = evenItem();
  switch (msg->type) {
    case kBarWriteEvent:
      barButton(2);
      return;
    case kBarContentEvent:
      barButton(4);
      return;
    case kBarTalkEvent:
      barButton(13);
      return;
    case kProfileEvent:
      showInfo();
      return;
    case kShowHeadEvent:
      if (auto user = kept.object<User>()) showHead(user);
      break;
    case kOpenNameEvent:
      if (kept.isString()) openURL(textOf(kept));
      break;
    case kSheetEvent: {
      auto list = kept.array();
      // The sheet event keeps the sheet and the chosen button index. Any other shape just clears
      // the kept item.
      if (list && list->count() == 2) {
        auto sheet = list->objectAtIndex(0).object<UIActionSheet>();
        long index = long(list->objectAtIndex(1).longLongValue());
        setEvenItem(Value());
        if (sheet) actionSheetClickedButtonAtIndex(sheet, index);
        return;
      }
      break;
    }
    case kRowTapEvent: {
      // The row tap runs again only while the row still holds the item that was tapped.
      auto list = kept.array();
      if (list && list->count() == 3) {
        auto table = list->objectAtIndex(0).object<UITableView>();
        long row = long(list->objectAtIndex(1).longLongValue());
        auto item = list->objectAtIndex(2).object<NSObject>();
        setEvenItem(Value());
        // OnlineSeminar rows sit one below their list index, so row 3 is index 2. The tap is
        // replayed only while that index still holds the same object.
        long index = listKind() == ListKind::OnlineSeminar ? row - 1 : row;
        bool same = index >= 0 && size_t(index) < statusCount() &&
                    statuses()->objectAtIndex(size_t(index)).object<NSObject>() == item;
        if (table && same)
          tableViewDidSelectRowAtIndexPath(table, NSIndexPath::indexPathForRow(row, 0));
        return;
      }
      break;
    }
    case kSeminarEvent:
      // The kept number is the seminar's list index.
      if (kept.isNumber()) openSeminarViewCtrl(int(kept.longLongValue()));
      break;
    default:
      // An unknown event leaves the kept item for the next bind.
      return;
  }
  setEvenItem(Value());
}
