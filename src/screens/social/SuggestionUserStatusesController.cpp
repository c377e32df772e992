/*
 * Shows one user's header (photo, name, verified badge, follower and status counts, suggest and
 * follow buttons) above a paged list of that user's statuses. createUserView starts the loading.
 * For the bound account it asks for page 1 at once. For anyone else it first asks for the
 * relationship, and relationshipCallback sets the follow button and then asks for page 1. Requests
 * go out through postNotification with weak selectors, so replies arriving after the screen is
 * gone do nothing. Pages fill lastdataArray, and an empty page sets isEnd_, which adds an end row.
 * The long-press sheet, the detail view and deletion all act on the status at curPressPath.
 */
#include "screens/social/SuggestionUserStatusesController.h"

#include <algorithm>

#include "Common/Additions/UIImage+Additions.h"
#include "Common/JXKit/NSString+JXKitDeserializing.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSClass.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSThread.h"
#include "Foundation/NSURL.h"
#include "UIKit/NSString+UIKit.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIPanGestureRecognizer.h"
#include "UIKit/UIPasteboard.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITableViewCell.h"
#include "core/FeedbackPresenter.h"
#include "core/NSGlobe.h"
#include "core/NSObject+UIViewBusy.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/UIBkImageView.h"
#include "core/UIFilePath.h"
#include "model/Status.h"
#include "model/User.h"
#include "model/ZizaJsonStatusParser.h"
#include "net/api/ClientPlatformAccount.h"
#include "net/api/ClientRequest.h"
#include "net/api/NSWeiBoNet.h"
#include "net/api/ServerResult.h"
#include "net/http/HXHTTPRequest.h"
#include "ui/feed/UIHomeViewCell.h"
#include "ui/framework/NSStatusShow.h"
#include "ui/framework/PHProgressHUD.h"
#include "ui/framework/ScreenOpeners.h"
#include "ui/framework/UILongPressMSG.h"

// The optional calls of the rows this screen takes, besides its base's.
NS_CLASS_IMPLEMENTATION(SuggestionUserStatusesController) {
  // The names under which rows reach these two methods as optional calls.
  c.answers("DownloadOver:", &SuggestionUserStatusesController::DownloadOver)
      .answers("showInfo", &SuggestionUserStatusesController::showInfo);
}

namespace {

constexpr const char* kRowIdentifier = "LeftViewTableCell";
constexpr ListKind kItemKind = ListKind::RoDuda;
constexpr int kSoundSetting = 9;

bool isDay() {
  // Theme selection 1 is treated as the day theme for separator and end-row colours.
  return UIBkImageView::getCurThemeSelect() == 1;
}

bool soundsOn() {
  return UIBkImageView::getCurSelect(kSoundSetting);
}

std::string lld(int64_t id) {
  return std::to_string(id);
}

int64_t boundUserId() {
  auto account = ClientPlatformAccount::current();
  // No bound account gives 0. Otherwise the id text is parsed, so "12345" gives 12345.
  return account ? Value(account->userID()).longLongValue() : 0;
}

std::shared_ptr<UILabel> headerLabel(CGRect frame, const std::shared_ptr<UIFont>& font,
                                     const std::string& text) {
  // Every header label takes the theme's font colour on a clear background.
  auto label = std::make_shared<UILabel>(frame);
  label->setFont(font);
  label->setTextColor(UIBkImageView::getFontColor());
  label->setBackgroundColor(UIColor::clearColor());
  label->setText(text);
  return label;
}

// A selector calling `f(screen, argument)` while the screen lives.
template <class F>
Selector call(std::weak_ptr<SuggestionUserStatusesController> screen, std::string name, F f) {
  // The closure holds only a weak pointer, so a reply that arrives after the screen is released is
  // dropped instead of reaching a dead object.
  return Selector(std::move(name), screen, [screen, f](const Value& argument) {
    if (auto s = screen.lock()) f(*s, argument);
  });
}

}  // namespace

SuggestionUserStatusesController::SuggestionUserStatusesController() {
  setActionType(listKindFromNumber(kActionType));
}

SuggestionUserStatusesController::~SuggestionUserStatusesController() {
  // Stops the head-photo download and detaches it from this screen, so finish cannot be called
  // after destruction.
  if (request_) request_->clearDelegatesAndCancel();
}

void SuggestionUserStatusesController::postRequest(
    RequestType type, Value data, void (SuggestionUserStatusesController::*action)(const Value&),
    const char* name) {
  // The reply comes back to `action` through a weak selector under `name`. The handler matches it
  // by that name.
  postNotification(kGlobeRequest, data, type,
                   selector(weakSelf<SuggestionUserStatusesController>(), action, name),
                   weakSelf<NSObject>());
}

// ---- the views -------------------------------------------------------------------------------

void SuggestionUserStatusesController::viewDidLoad() {
  // The base view loads first; the header and the table layout follow.
  UIChannelBaseViewCtrl::viewDidLoad();
  CGFloat height = UIScreen::mainScreen()->bounds().size.height;
  view()->setBackgroundColor(UIBkImageView::getBkColor());
  createUserView();
  if (auto table = dataTableView()) {
    // The table starts at y 107, below the 100-high header and the line at y 104. It ends 20
    // points above the screen bottom, so a 480-high screen gives 107 to 460.
    table->setFrame(CGRectMake(0, 107, 320, height - 127));
    table->setBackgroundColor(UIColor::clearColor());
    table->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    refreshMoreView();
  }
  auto back = UIButton::buttonWithType(UIButtonType::Custom);
  back->setFrame(CGRectMake(260, height - 70, 44, 44));
  back->setImage(UIImage::imageNamed("returnBtn"), UIControlStateNormal);
  back->setImage(UIImage::imageNamed("returnBtnS"), UIControlStateHighlighted);
  back->setAccessibilityLabel("返回");
  auto self = weakSelf<SuggestionUserStatusesController>();
  back->addTarget(selector(self, &SuggestionUserStatusesController::backAction, "backAction:"),
                  UIControlEventTouchUpInside);
  view()->addSubview(back);
  // Horizontal swipes go to userPinned, which leaves the screen or the detail.
  auto pan = std::make_shared<UIPanGestureRecognizer>(
      selector(self, &SuggestionUserStatusesController::userPinned, "userPinned:"));
  pan->setDelegate(std::weak_ptr<UIGestureRecognizerDelegate>(self));
  view()->addGestureRecognizer(pan);
}

void SuggestionUserStatusesController::createUserView() {
  // Without a user no header is built and nothing is requested, so the list stays empty.
  if (!user_) return;
  auto globe = NSGlobe::getEngine();
  auto header = std::make_shared<UIView>(CGRectMake(0, 0, 320, 100));
  header->setAccessibilityIdentifier("userHeader");
  auto frame = std::make_shared<UIImageView>(CGRectMake(15, 12, 67, 67));
  frame->setImage(UIImage::imageNamed("imageFrame"));
  header->addSubview(frame);
  headPhoto_ = std::make_shared<UIImageView>(CGRectMake(18, 15, 61, 61));
  headPhoto_->setAccessibilityIdentifier("headPhoto");
  header->addSubview(headPhoto_);
  header->addSubview(headerLabel(CGRectMake(95, 6, 200, 25), globe->nameFont(), user_->screenName));
  if (user_->verified) {
    // The badge sits past the name's measured width. The name starts at 95, so a width of 80 puts
    // the badge at x 180.
    CGFloat width = sizeWithFont(user_->screenName, globe->nameFont(), CGSizeMake(200, 25)).width;
    auto badge = std::make_shared<UIImageView>(CGRectMake(100 + width, 10, 15, 15));
    badge->setImage(UIImage::imageNamed("zizaVarify"));
    badge->setAccessibilityIdentifier("verified");
    header->addSubview(badge);
  }
  auto font = globe->textFont();
  // Both counts start at 90 plus the caption's measured width. For example, a width of 60 gives x
  // 150.
  CGFloat countX = 90 + sizeWithFont("粉丝数：", font, CGSizeMake(100, 20)).width;
  header->addSubview(headerLabel(CGRectMake(95, 30, 100, 20), font, "粉丝数："));
  // Kept so attentionCallBack can show the changed follower count without rebuilding the header.
  followers_ =
      headerLabel(CGRectMake(countX, 30, 100, 20), font, std::to_string(user_->followersCount));
  header->addSubview(followers_);
  header->addSubview(headerLabel(CGRectMake(95, 50, 100, 20), font, "微博数："));
  header->addSubview(
      headerLabel(CGRectMake(countX, 50, 100, 20), font, std::to_string(user_->statusesCount)));
  auto self = weakSelf<SuggestionUserStatusesController>();
  auto suggest = UIButton::buttonWithType(UIButtonType::Custom);
  suggest->setFrame(CGRectMake(180, 70, 68, 28));
  suggest->setBackgroundImage(UIImage::imageNamed("suggestionButton"), UIControlStateNormal);
  suggest->titleLabel()->setFont(UIFont::systemFontOfSize(11));
  suggest->setTitle(std::string("推荐给好友"), UIControlStateNormal);
  suggest->setTitleColor(UIColor::blackColor(), UIControlStateNormal);
  suggest->addTarget(
      selector(self, &SuggestionUserStatusesController::suggestToFriend, "suggestToFriend:"),
      UIControlEventTouchUpInside);
  header->addSubview(suggest);
  attendButton_ = UIButton::buttonWithType(UIButtonType::Custom);
  attendButton_->setFrame(CGRectMake(250, 70, 54, 28));
  attendButton_->setBackgroundImage(UIImage::imageNamed("suggestionButton"), UIControlStateNormal);
  attendButton_->titleLabel()->setFont(UIFont::systemFontOfSize(11));
  attendButton_->setTitleColor(UIColor::blackColor(), UIControlStateNormal);
  attendButton_->setAccessibilityIdentifier("follow");
  // Stays disabled until relationshipCallback knows the relationship. For the bound account it is
  // never enabled and gets no title.
  attendButton_->setEnabled(false);
  attendButton_->addTarget(
      selector(self, &SuggestionUserStatusesController::attendUser, "attendUser:"),
      UIControlEventTouchUpInside);
  header->addSubview(attendButton_);
  auto line = std::make_shared<UIView>(CGRectMake(15, 104, 290, 1));
  line->setBackgroundColor(UIColor::grayColor());
  view()->addSubview(line);
  view()->addSubview(header);

  auto path = UIFilePath::getImageWithPath(std::string(user_->profileImageUrl), 1);
  // A cached file at the image's path is used directly. Otherwise a placeholder shows and the
  // download below runs.
  auto file = path && NSFileManager::defaultManager().fileExistsAtPath(*path)
                  ? UIImage::imageWithContentsOfFile(*path)
                  : nullptr;
  if (file) {
    headPhoto_->setImage(getHeadImage(file));
  } else {
    headPhoto_->setImage(UIImage::imageNamed("loading.png"));
    auto address = NSURL::URLWithString(std::string(user_->profileImageUrl));
    // Without a path or a parsable URL, the placeholder stays.
    if (path && address) {
      // The folder must exist before the download writes to the destination path.
      UIFilePath::makeSureFolderOf(*path);
      // Kept so finish can recognise this download and the destructor can cancel it.
      request_ = HXHTTPRequest::requestWithURL(address);
      request_->setDelegate(weakSelf<NSObject>());
      request_->setDownloadDestinationPath(*path);
      request_->setDidFinishSelector(
          selector(self, &SuggestionUserStatusesController::finish, "finish:"));
      request_->startAsynchronous();
    }
  }
  startBusyAnimation();
  // The bound account's own statuses need no relationship, so page 1 is asked for at once.
  if (user_->userId == boundUserId()) {
    getUserStatuses(1);
  } else if (user_->userId != 0) {
    // Asked by id when the user has one, otherwise by screen name below. Both replies reach
    // relationshipCallback.
    postRequest(RequestType::PlatformRelationshipById,
                Value(makeArray({Value(lld(user_->userId))})),
                &SuggestionUserStatusesController::relationshipCallback, "relationshipCallback:");
  } else {
    postRequest(RequestType::PlatformRelationshipByName,
                Value(makeArray({Value(user_->screenName)})),
                &SuggestionUserStatusesController::relationshipCallback, "relationshipCallback:");
  }
}

void SuggestionUserStatusesController::finish(const Value& download) {
  auto request = download.object<HXHTTPRequest>();
  // Only the current download is accepted. Resetting request_ means the destructor will not cancel
  // a finished request.
  if (!request || request != request_) return;
  request_.reset();
  const std::string& path = request->downloadDestinationPath();
  auto image = UIImage::imageWithContentsOfFile(path);
  if (!image) return;
  // pressHeadImage's result replaces the image only when it returns one.
  if (auto pressed = pressHeadImage(image, path)) image = pressed;
  if (headPhoto_) headPhoto_->setImage(getHeadImage(image));
}

// ---- relationship, pages and following ----------------------------------------------------------

void SuggestionUserStatusesController::relationshipCallback(const Value& reply) {
  // Without the header the reply is ignored and no page is asked for.
  if (!user_ || !attendButton_) return;
  Value doc = objectFromJSONString(textOf(reply));
  // A reply that is not a dictionary leaves `following` as it was. The flag is read from
  // target.followed_by.
  if (doc.isDictionary()) user_->following = doc["target"]["followed_by"].boolValue();
  if (user_->following) {
    attendButton_->setTitle(std::string("取消关注"), UIControlStateNormal);
    // Tag 0 means the user is followed and the button unfollows. kFollowOffered means the button
    // follows. attendUser and attentionCallBack read this tag.
    attendButton_->setTag(0);
  } else {
    attendButton_->setTitle(std::string("添加关注"), UIControlStateNormal);
    attendButton_->setTag(kFollowOffered);
  }
  attendButton_->setEnabled(true);
  getUserStatuses(1);
}

void SuggestionUserStatusesController::getUserStatuses(int page) {
  // Past the end, a later page only prompts and closes the load-more view. Page 1 is always
  // allowed, so refresh still works after the end.
  if (page != 1 && isEnd_) {
    PHProgressHUD::showPrompt("已经是最后一页了");
    doneMoreLocalTableView();
    return;
  }
  // Set before the request so statusCallback knows whether to replace the list (page 1) or append.
  pageNo_ = page;
  if (!user_) return;
  postRequest(RequestType::PlatformUserStatusesById,
              Value(makeArray({Value(lld(user_->userId)), Value(std::to_string(kPageSize)),
                               Value(std::to_string(page))})),
              &SuggestionUserStatusesController::statusCallback, "statusCallback:");
}

void SuggestionUserStatusesController::statusCallback(const Value& reply) {
  stopActivityIndicatorViewAnimation();
  doneLoadingAllTableViewData();
  auto list = ZizaJsonStatusParser::parseDicToStatuses(textOf(reply));
  // An empty or unparsable page steps pageNo_ back and marks the end. For example, an empty page 3
  // leaves pageNo_ at 2, so the next load asks for 3 again.
  if (list && !list->empty()) {
    for (const auto& status : *list) checkInsFav(status);
    isEnd_ = false;
    if (pageNo_ == 1) lastdataArray().clear();
    for (const auto& status : *list) lastdataArray().push_back(status);
  } else {
    if (pageNo_ > 1) --pageNo_;
    isEnd_ = true;
  }
  if (auto table = dataTableView()) table->reloadData();
}

void SuggestionUserStatusesController::refresh(const Value&) {
  // Resetting here also lets getUserStatuses pass the end check, because page 1 skips it.
  pageNo_ = 1;
  getUserStatuses(1);
}

void SuggestionUserStatusesController::loadMoreData() {
  getUserStatuses(pageNo_ + 1);
}

void SuggestionUserStatusesController::attendUser(const Value&) {
  if (!user_ || !attendButton_) return;
  attendButton_->setEnabled(false);
  // The second value is true while the button offers to follow, so it asks for a follow, and false
  // to unfollow.
  postRequest(RequestType::PlatformFollowByNameQueued,
              Value(makeArray({Value(user_->screenName), Value(attendButton_->tag() != 0)})),
              &SuggestionUserStatusesController::attentionCallBack, "attentionCallBack:");
}

void SuggestionUserStatusesController::attentionCallBack(const Value& reply) {
  if (!attendButton_) return;
  std::string text = textOf(reply);
  auto answered = text.empty() ? nullptr : ZizaJsonStatusParser::parseToUser(text);
  // Success needs a parsed user with the same screen name and a non-zero id. An empty reply counts
  // as failure.
  bool ok = answered && user_ && answered->screenName == user_->screenName && answered->userId != 0;
  // The direction is read from the tag before the tag is flipped below.
  bool followed = attendButton_->tag() == kFollowOffered;
  if (!ok) {
    tellFailure(NSLocalizedString(followed ? "添加关注失败" : "取消关注失败"));
    attendButton_->setEnabled(true);
    return;
  }
  // The shown count follows the reader's own write (whether or not the platform's reply counts
  // it yet), with no profile asked for anew.
  user_->followersCount = std::max(0, user_->followersCount + (followed ? 1 : -1));
  // For example, 10 followers and a follow show 11. An unfollow at 0 stays 0 through the max.
  if (followers_) followers_->setText(std::to_string(user_->followersCount));
  if (followed) {
    attendButton_->setTag(0);
    attendButton_->setTitle(std::string("取消关注"), UIControlStateNormal);
    // The follow sound plays only when sound setting kSoundSetting is on.
    if (soundsOn()) NSStatusShow::engine()->guanzhuSound();
    PHProgressHUD::showPrompt(NSLocalizedString("添加关注成功"));
  } else {
    attendButton_->setTitle(std::string("添加关注"), UIControlStateNormal);
    attendButton_->setTag(kFollowOffered);
    PHProgressHUD::showPrompt(NSLocalizedString("取消关注成功"));
  }
  attendButton_->setEnabled(true);
}

void SuggestionUserStatusesController::suggestToFriend(const Value&) {
  if (!user_) return;
  // The text is non-empty, so openStatusComposer also runs checkText on the composer.
  openScreen(
      self<UIViewController>(),
      OpenStatusComposer{.type = 10, .text = "快来看看@" + user_->screenName + " 的微博吧！ "});
}

// ---- the list ---------------------------------------------------------------------------------

std::shared_ptr<Status> SuggestionUserStatusesController::statusAt(long index) const {
  // lastdataArray is only reachable non-const. A null result marks out-of-range indexes, including
  // the end row at index n, and items that are not a Status.
  auto& items = const_cast<SuggestionUserStatusesController*>(this)->lastdataArray();
  if (index < 0 || size_t(index) >= items.size()) return nullptr;
  return std::dynamic_pointer_cast<Status>(items[size_t(index)]);
}

std::shared_ptr<Status> SuggestionUserStatusesController::pressedStatus() const {
  return curPressPath() ? statusAt(curPressPath()->row) : nullptr;
}

long SuggestionUserStatusesController::tableViewNumberOfRowsInSection(
    const std::shared_ptr<UITableView>&, long) {
  long n = long(lastdataArray().size());
  // The end row is added only when there are items and the end was reached. For example, 20 items
  // at the end give 21 rows, and 0 items give 0.
  return n > 0 && isEnd_ ? n + 1 : n;
}

CGFloat SuggestionUserStatusesController::tableViewHeightForRowAtIndexPath(
    const std::shared_ptr<UITableView>&, const NSIndexPath& indexPath) {
  long n = long(lastdataArray().size());
  // The end row has a fixed height; the others are measured by UIHomeViewCell under heightLock_.
  if (indexPath.row >= n) return kEndRowHeight;
  std::lock_guard<std::mutex> guard(heightLock_);
  std::weak_ptr<UIHomeViewCellDelegate> delegate = weakSelf<SuggestionUserStatusesController>();
  return UIHomeViewCell::getHeightForCellRowAtIndexPath(indexPath, statusAt(indexPath.row), int(n),
                                                        kItemKind, delegate, true, false);
}

std::shared_ptr<UITableViewCell> SuggestionUserStatusesController::tableViewCellForRowAtIndexPath(
    const std::shared_ptr<UITableView>& table, const NSIndexPath& indexPath) {
  auto cell = table->dequeueReusableCellWithIdentifier(kRowIdentifier);
  if (!cell) {
    cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, kRowIdentifier);
    cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
  }
  auto content = cell->contentView();
  // Reused cells are emptied of the previous item, text and gestures. The subview and recognizer
  // lists are copied first because removal changes them.
  for (const auto& sub : std::vector<std::shared_ptr<UIView>>(content->subviews()))
    sub->removeFromSuperview();
  cell->textLabel()->setText("");
  for (const auto& recognizer :
       std::vector<std::shared_ptr<UIGestureRecognizer>>(cell->gestureRecognizers()))
    cell->removeGestureRecognizer(recognizer);
  long row = indexPath.row;
  auto status = statusAt(row);
  // A null status is the end row, which shows only the last-page text.
  if (!status) {
    auto label = cell->textLabel();
    label->setText("已经是最后一页");
    label->setTextAlignment(UITextAlignmentCenter);
    label->setTextColor(isDay() ? UIColor::blackColor() : UIBkImageView::getFontColor());
    return cell;
  }
  auto self = weakSelf<SuggestionUserStatusesController>();
  std::weak_ptr<UIHomeViewCellDelegate> delegate = self;
  // Odd rows get the alternate shade. The last argument is false while scrolling, and
  // scrollViewDidEndDecelerating later calls reStartDownload on the visible rows.
  auto item = UIHomeViewCell::initWithItem(status, delegate, kItemKind, indexPath, row % 2 != 0,
                                           true, !isInScrolling());
  item->setNeedSave(true);
  content->addSubview(item);
  // The press carries the author's name as the sheet title and the row's path, which LongPress
  // reads back.
  auto press = std::make_shared<UILongPressMSG>(
      selector(self, &SuggestionUserStatusesController::LongPress, "LongPress:"));
  press->setMsg(status->user ? status->user->screenName : std::string());
  press->setSelectPath(indexPath);
  cell->addGestureRecognizer(press);
  // Both separators are placed from the row's computed height, one point above and at its bottom
  // edge.
  CGFloat height = tableViewHeightForRowAtIndexPath(table, indexPath);
  auto dark = std::make_shared<UIView>(CGRectMake(15, height - 1, 290, 1));
  dark->setBackgroundColor(isDay() ? UIColor::lightGrayColor() : UIColor::blackColor());
  content->addSubview(dark);
  auto light = std::make_shared<UIView>(CGRectMake(15, height, 290, 1));
  light->setBackgroundColor(isDay() ? UIColor::whiteColor() : UIColor::colorWithWhite(1, 0.2));
  content->addSubview(light);
  refreshMoreView();
  return cell;
}

void SuggestionUserStatusesController::tableViewDidSelectRowAtIndexPath(
    const std::shared_ptr<UITableView>& table, const NSIndexPath& indexPath) {
  // Taps on the end row do nothing.
  if (!statusAt(indexPath.row)) return;
  setIsInDetail(true);
  setCurPressPath(indexPath);
  startDetailAnimal(table, indexPath);
}

void SuggestionUserStatusesController::LongPress(const Value& recognizer) {
  auto press = recognizer.object<UILongPressMSG>();
  // Only the Began state acts, so one press opens one sheet.
  if (!press || press->state() != UIGestureRecognizerState::Began || !press->selectPath()) return;
  auto status = statusAt(press->selectPath()->row);
  if (!status) return;
  setCurPressPath(*press->selectPath());
  auto sheet = std::make_shared<UIActionSheet>(
      press->msg(), std::dynamic_pointer_cast<UIActionSheetDelegate>(selfPtr()),
      NSLocalizedString("CancelButtonTitle"), "",
      std::vector<std::string>{NSLocalizedString("Retweets"), NSLocalizedString("Comment"),
                               "邮件分享", NSLocalizedString("CopyWeibo")});
  sheet->setTag(kSheetTag);
  sheet->showInView(view());
}

void SuggestionUserStatusesController::actionSheetClickedButtonAtIndex(
    const std::shared_ptr<UIActionSheet>& sheet, long index) {
  // Other sheets and cancel are ignored. Index 0 reposts, 1 comments (contentAction codes 2 and
  // 3), 2 mails and 3 copies.
  if (!sheet || sheet->tag() != kSheetTag || index == sheet->cancelButtonIndex()) return;
  auto status = pressedStatus();
  switch (index) {
    case 0:
      contentAction(2);
      break;
    case 1:
      contentAction(3);
      break;
    case 2:
      mailShare(status);
      break;
    case 3:
      if (status)
        if (auto board = UIPasteboard::pasteboardWithName("general", true))
          board->setData(status->getPasteboardString(), "public.utf8-plain-text");
      break;
    default:
      break;
  }
}

void SuggestionUserStatusesController::mailShare(const std::shared_ptr<Status>& status) {
  if (!status) return;
  // The mail opener returns the mail screen, which setMailVC keeps while it is up.
  setMailVC(openScreen(
      selfPtr(),
      OpenMailShare{.status = status,
                    .delegate = std::dynamic_pointer_cast<SendMailDelegate>(selfPtr())}));
}

// ---- the detail view ----------------------------------------------------------------------------

void SuggestionUserStatusesController::contentAction(int code) {
  auto status = pressedStatus();
  // Code 1 closes the detail. Codes 2, 3, 4 and 6 open the detail composer. Code 8 deletes, and
  // code 10 mails. Any other code does nothing.
  switch (code) {
    case 1:
      cancelView();
      endDetailAnimation();
      return;
    case 2:
    case 3:
    case 4:
    case 6:
      openDetailComposer(code, status, "OfficeSourceSubject");
      return;
    case 8: {
      if (!status) return;
      int64_t id = status->statusId;
      // The id is captured by value, so the reply removes the deleted status even if curPressPath
      // has moved by then.
      postNotification(kGlobeRequest, Value(makeArray({Value(lld(id))})), RequestType::DeleteStatus,
                       call(weakSelf<SuggestionUserStatusesController>(), "deleteCallBack:",
                            [id](SuggestionUserStatusesController& s, const Value& reply) {
                              s.deleteCallBack(id, reply);
                            }),
                       weakSelf<NSObject>());
      stopActivityIndicatorViewAnimation();
      // The message is not closed on a timer.
      NSStatusShow::engine()->showMsgUnCloseTimer("正在删除中...");
      return;
    }
    case 10:
      mailShare(status);
      return;
    default:
      return;
  }
}

// The delete reply, handled as the channel screen handles it: the detail closes and the row of
// the deleted status goes.
void SuggestionUserStatusesController::deleteCallBack(int64_t statusId, const Value& reply) {
  // A failed delete changes nothing and the detail stays open.
  if (!deleteSucceeded(reply)) return;
  if (contentView()) {
    contentAction(1);
    // With the detail up, the detail closes first and the row goes one second later.
    performSelectorAfterDelay(call(weakSelf<SuggestionUserStatusesController>(), "removeStatus",
                                   [statusId](SuggestionUserStatusesController& s, const Value&) {
                                     s.removeStatus(statusId);
                                   }),
                              Value(), 1.0);
  } else {
    removeStatus(statusId);
  }
}

void SuggestionUserStatusesController::removeStatus(int64_t statusId) {
  auto& items = lastdataArray();
  // The row is found by id rather than index, since the list may have changed since the delete was
  // sent.
  auto found = std::find_if(items.begin(), items.end(), [statusId](const auto& item) {
    auto status = std::dynamic_pointer_cast<Status>(item);
    return status && status->statusId == statusId;
  });
  if (found == items.end()) return;
  items.erase(found);
  if (auto table = dataTableView()) table->reloadData();
}

std::shared_ptr<UIHomeViewCell> SuggestionUserStatusesController::getNextPage(bool previous) {
  if (!curPressPath()) return nullptr;
  // For example, row 0 with previous gives -1 and the first-item prompt. Past the last status
  // statusAt returns null and the last-item prompt shows.
  long index = curPressPath()->row + (previous ? -1 : 1);
  if (index < 0) {
    PHProgressHUD::showPrompt("已经是第一条了!");
    return nullptr;
  }
  auto status = statusAt(index);
  if (!status) {
    PHProgressHUD::showPrompt("已经是最后一条了!");
    return nullptr;
  }
  NSIndexPath path{curPressPath()->section, index};
  // curPressPath moves only when a neighbouring status exists, so the sheet and detail actions
  // follow the page shown.
  setCurPressPath(path);
  std::weak_ptr<UIHomeViewCellDelegate> delegate = weakSelf<SuggestionUserStatusesController>();
  auto item =
      UIHomeViewCell::initWithItem(status, delegate, kItemKind, path, index % 2 != 0, true, false);
  item->setNeedSave(false);
  return item;
}

void SuggestionUserStatusesController::showInfo() {
  // Opens only from the detail and only when the login check for kProfileEvent passes.
  if (!isInDetail() || !NSWeiBoNet::isLogined(kProfileEvent)) return;
  auto status = pressedStatus();
  if (status && status->user) openScreen(selfPtr(), OpenUserProfile{.user = status->user});
}

void SuggestionUserStatusesController::recordLinkRead() {
  auto status = pressedStatus();
  if (!status) return;
  // Logs a read event carrying the pressed status's id.
  postNotification(kLogAction,
                   Value(makeArray({Value(int64_t(kReadEvent)), Value(lld(status->statusId))})),
                   kReadEvent);
}

void SuggestionUserStatusesController::DownloadOver(const NSIndexPath& indexPath) {
  auto table = dataTableView();
  // Index paths that are stale for the table or the data are ignored.
  if (!table || indexPath.row < 0 ||
      indexPath.row >= table->numberOfRowsInSection(indexPath.section) ||
      size_t(indexPath.row) >= lastdataArray().size())
    return;
  // While the detail is up, the row is queued with addInReFreshArray instead of reloaded.
  if (isInDetail()) {
    addInReFreshArray(indexPath);
    return;
  }
  table->reloadRowsAtIndexPaths({indexPath}, UITableViewRowAnimation::None);
}

void SuggestionUserStatusesController::scrollViewWillBeginDragging(
    const std::shared_ptr<UIScrollView>&) {
  setIsInScrolling(true);
}

void SuggestionUserStatusesController::scrollViewDidEndDraggingWillDecelerate(
    const std::shared_ptr<UIScrollView>& scrollView, bool decelerate) {
  UIChannelBaseViewCtrl::scrollViewDidEndDraggingWillDecelerate(scrollView, decelerate);
  // Without deceleration the scroll has already stopped, so the end-of-scroll work runs now.
  if (!decelerate) scrollViewDidEndDecelerating(scrollView);
}

void SuggestionUserStatusesController::scrollViewDidEndDecelerating(
    const std::shared_ptr<UIScrollView>& scrollView) {
  // When the offset plus 460 is within 50 of the content height, refreshMoreView runs. For
  // example, content 1000 at offset 500 gives 40.
  if (std::abs(scrollView->contentOffset().y + 460 - scrollView->contentSize().height) <= 50)
    refreshMoreView();
  setIsInScrolling(false);
  auto table = dataTableView();
  if (!table) return;
  // Only the first UIHomeViewCell in each visible row restarts its download.
  for (const auto& cell : table->visibleCells()) {
    for (const auto& sub : cell->contentView()->subviews()) {
      if (auto item = std::dynamic_pointer_cast<UIHomeViewCell>(sub)) {
        item->reStartDownload();
        break;
      }
    }
  }
}

void SuggestionUserStatusesController::userPinned(const Value& recognizer) {
  auto pan = recognizer.object<UIPanGestureRecognizer>();
  // Acts once, when the pan ends. A right swipe past kSwipe closes the detail or leaves the
  // screen. A left swipe past it opens the article, but only in the detail.
  if (!pan || pan->state() != UIGestureRecognizerState::Ended) return;
  CGFloat travel = pan->translationInView(view()).x;
  if (travel > kSwipe) {
    if (isInDetail())
      returnAction(Value());
    else
      backAction(Value());
  } else if (travel < -kSwipe && isInDetail()) {
    openDetailArticle();
  }
}

// ---- leaving ----------------------------------------------------------------------------------

void SuggestionUserStatusesController::cancelView() {
  // Cancels the net engine's work and the pending requests, and clears ClientRequest's string
  // action, so no reply reaches the screen being left.
  NSWeiBoNet::getNetEngine()->cancel();
  stopActivityIndicatorViewAnimation();
  postNotification(kGlobeRequest, Value(), RequestType::Cancel);
  ClientRequest::engine()->setStringAction(Selector(), {});
}

void SuggestionUserStatusesController::backAction(const Value&) {
  cancelView();
  // Leaves only after the requests are cancelled.
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void SuggestionUserStatusesController::returnAction(const Value&) {
  // Closing the detail is contentAction's code 1.
  contentAction(1);
}
