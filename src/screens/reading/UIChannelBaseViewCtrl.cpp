/*
 * Base of the channel list screens. A tapped row grows in place into a UIContentView detail, and
 * another animation shrinks it back. Row reloads and whole-list reloads that arrive while the
 * detail is open are recorded and run after it closes. Opening an article fetches its page first
 * when no local copy exists. The detail view and feed item views call back by selector to compose,
 * open profiles, links and photos. startDetailAnimal and endDetailAnimation each take animalLock_
 * and disable touches, and animatedStop undoes both. contentView_, anmiDic_, isInDetail_,
 * reFreshArray_ and needLaterRefresh_ carry the state between these calls.
 */
#include "screens/reading/UIChannelBaseViewCtrl.h"

#include <cstdlib>

#include "Common/JXKit/NSString+JXKitDeserializing.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSClass.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSString.h"
#include "UIKit/UIButton.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITableViewCell.h"
#include "core/NSMsgSend.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/UIFilePath.h"
#include "model/Comment.h"
#include "model/OriginalArticle.h"
#include "model/Status.h"
#include "model/User.h"
#include "net/api/ClientRequest.h"
#include "net/api/NSWeiBoNet.h"
#include "net/api/ServerResult.h"
#include "screens/reading/ChannelScreenShared.h"
#include "screens/reading/UIContentView.h"
#include "ui/feed/UIHomeViewCell.h"
#include "ui/framework/NSStatusShow.h"
#include "ui/framework/PHProgressHUD.h"
#include "ui/framework/ScreenOpeners.h"
#include "ui/framework/WebViewCtrl.h"
#include "ui/widgets/UIPhotoViewCtrl.h"

namespace {

// The message type of the article page download posted on kGlobeRequest.
constexpr int kArticleDownloadType = 34;

bool startsWith(std::string_view text, std::string_view prefix) {
  // substr clamps to the text's length, so text shorter than the prefix simply compares unequal.
  return text.substr(0, prefix.size()) == prefix;
}

// The length in bytes of the UTF-8 character that starts the text (1 for a stray byte).
size_t firstCharacterLength(std::string_view text) {
  if (text.empty()) return 0;
  auto lead = static_cast<unsigned char>(text[0]);
  // Classified from the lead byte only: 0x40 gives 1, 0xC3 gives 2, 0xE4 gives 3, 0xF0 gives 4.
  // Continuation bytes 0x80 to 0xBF count as 1.
  size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  // A character cut off at the end is clamped to what remains: the one-byte text "\xE4" gives 1.
  return std::min(n, text.size());
}

bool fileExists(const std::optional<std::string>& path) {
  // An empty optional gives false without asking the file manager.
  return path && NSFileManager::defaultManager().fileExistsAtPath(*path);
}

}  // namespace

// ---- the lock

NSRecursiveLock::~NSRecursiveLock() {
  while (depth_ > 0) unlock();
}

// depth_ counts the holds taken, so that unlock and the destructor know how many to release.
void NSRecursiveLock::lock() {
  mutex_.lock();
  ++depth_;
}

void NSRecursiveLock::unlock() {
  // An unlock with no hold is ignored and never reaches the mutex.
  if (depth_ == 0) return;
  --depth_;
  mutex_.unlock();
}

// ---- the screen

NS_CLASS_IMPLEMENTATION(UIChannelBaseViewCtrl) {
  // Registered by name so that animation stops, request replies and notifications can reach these
  // methods as selectors.
  c.method("animatedStop:", &UIChannelBaseViewCtrl::animatedStop);
  c.method("endDetailAnimation", &UIChannelBaseViewCtrl::endDetailAnimation);
  c.method("reloadDownImageCell", &UIChannelBaseViewCtrl::reloadDownImageCell);
  c.method("refreshTableView", &UIChannelBaseViewCtrl::refreshTableView);
  c.method("articleCallback:", &UIChannelBaseViewCtrl::articleCallback);
  c.method("channelArticleCallback:", &UIChannelBaseViewCtrl::channelArticleCallback);
  c.method("articleDidAdded:", &UIChannelBaseViewCtrl::articleDidAdded);
  // The optional calls of feed item views and of the detail view this screen takes.
  c.answers("showHead:", &UIChannelBaseViewCtrl::showHead)
      .answers("lineAction:", &UIChannelBaseViewCtrl::lineAction)
      .answers("replyComment:", &UIChannelBaseViewCtrl::replyComment)
      .answers("openURL:", &UIChannelBaseViewCtrl::openURL)
      .answers("refreshDetail", &UIChannelBaseViewCtrl::refreshDetail)
      .answers("contentAction:", &UIChannelBaseViewCtrl::contentAction)
      .answers("commentAction:comment:", &UIChannelBaseViewCtrl::commentAction)
      .answers("openArticleView:fromChannel:", &UIChannelBaseViewCtrl::openArticleView)
      .answers("getChannelId", &UIChannelBaseViewCtrl::getChannelId)
      .answers("getCurrentItemEid", &UIChannelBaseViewCtrl::getCurrentItemEid);
}

UIChannelBaseViewCtrl::UIChannelBaseViewCtrl() : animalLock_(std::make_unique<NSRecursiveLock>()) {}

UIChannelBaseViewCtrl::~UIChannelBaseViewCtrl() = default;

bool UIChannelBaseViewCtrl::shouldAutorotateToInterfaceOrientation(
    UIInterfaceOrientation orientation) {
  return orientation == UIInterfaceOrientation::Portrait;
}

CGFloat UIChannelBaseViewCtrl::visibleListHeight() {
  // The screen height less the fixed chrome height is the height used to stretch the tapped row
  // and to push the other rows out.
  return UIScreen::mainScreen()->bounds().size.height - kListChromeHeight;
}

// ---- the detail view in place

void UIChannelBaseViewCtrl::startDetailAnimal(const std::shared_ptr<UITableView>& tableView,
                                              const NSIndexPath& indexPath) {
  if (!tableView) return;
  auto cell = tableView->cellForRowAtIndexPath(indexPath);
  std::shared_ptr<UIHomeViewCell> itemView;
  if (cell && cell->contentView()) {
    for (const auto& sub : cell->contentView()->subviews()) {
      // The item view is the first UIHomeViewCell directly among the cell's content subviews.
      if ((itemView = std::dynamic_pointer_cast<UIHomeViewCell>(sub))) break;
    }
  }
  // An existing contentView_ is reused, so in that case the row needs no item view.
  if (!cell || (!itemView && !contentView_)) {
    // A row without an item (the more row, an advert) opens nothing.
    isInDetail_ = false;
    return;
  }

  PHProgressHUD::hideBar(view());
  // Released in animatedStop. The reloadDownImageCell called from there takes it again before this
  // hold is released.
  animalLock_->lock();  // until animatedStop
  // The rest of a double tap lands on the growing detail: the screen takes no touch until the
  // detail stands, as none of its buttons was meant.
  view()->setUserInteractionEnabled(false);
  const CGFloat listHeight = visibleListHeight();
  // Filled with every visible row's original frame, so that endDetailAnimation can put the rows
  // back.
  anmiDic_.clear();

  const CGFloat offset = tableView->contentOffset().y;
  const CGRect cellFrame = cell->frame();
  const CGFloat cellY = cellFrame.origin.y;
  const CGFloat cellH = cellFrame.size.height;
  // The row's place within the visible list. For example, cellY 300 with offset 200 gives top 100.
  const CGFloat top = cellY - offset;

  if (!contentView_) {
    // The favourites may have been learned since the row was loaded (an account bound again
    // from this list): the detail shows the item as the list now knows it.
    checkInsFav(itemView->weiboitem());
    auto copy = itemView->copyWithZone();
    copy->setCanDelete(itemView->canDelete());
    // Created at the row's on-screen position and height so that it starts exactly over the row.
    contentView_ = UIContentView::initWithContent(copy, CGRectMake(0, top, 320, cellH));
    contentView_->setActionType(actionType());
    contentView_->setConDelegate(weakSelf<UIChannelBaseViewCtrl>());
  }
  view()->addSubview(contentView_);
  contentView_->checkForHelp();
  // Starts invisible and fades in within the animation block below.
  contentView_->setAlpha(0);

  UIView::beginAnimations(kOpenAnimationName);
  UIView::setAnimationDuration(kDetailAnimationSeconds);
  UIView::setAnimationCurve(UIViewAnimationCurve::EaseInOut);
  UIView::setAnimationDelegate(weak_from_this());
  UIView::setAnimationDidStopSelector(selector(
      weakSelf<UIChannelBaseViewCtrl>(), &UIChannelBaseViewCtrl::animatedStop, "animatedStop:"));
  // Rows above move up by top and rows below move down by listHeight - (top + cellH). With
  // listHeight 400, top 100 and cellH 80, a row above at 250 goes to 150 and a row below at 380
  // goes to 600.
  for (const auto& visible : tableView->visibleCells()) {
    auto path = tableView->indexPathForCell(visible);
    if (!path) continue;
    CGRect frame = visible->frame();
    anmiDic_[*path] = frame;
    // The tapped row's frame is recorded, but the row is stretched below rather than moved.
    if (visible == cell) continue;
    if (frame.origin.y < cellY)
      frame.origin.y -= top;  // leaves through the top
    else
      frame.origin.y += listHeight - (top + cellH);  // leaves through the bottom
    visible->setFrame(frame);
  }
  // The tapped row covers the whole visible list from the current offset, for example y 200 and
  // height 400.
  CGRect filled = cellFrame;
  filled.origin.y = offset;
  filled.size.height = listHeight;
  cell->setFrame(filled);
  contentView_->reloadContent();
  // It grows from the row to the whole of the screen's view, whichever row was tapped and
  // however far the list was scrolled: left at the row's place, its toolbar would be off the
  // screen and the stretched row would show above it.
  CGRect whole = contentView_->frame();
  whole.origin.y = 0;
  contentView_->setFrame(whole);
  contentView_->setAlpha(1);
  UIView::setAnimationTransition(UIViewAnimationTransition::None, view(), true);
  UIView::commitAnimations();
}

// Needs the frames recorded in anmiDic_ by startDetailAnimal; the lock and touches are released in
// animatedStop.
void UIChannelBaseViewCtrl::endDetailAnimation() {
  animalLock_->lock();  // until animatedStop
  view()->setUserInteractionEnabled(false);
  UIView::beginAnimations(kCloseAnimationName);
  UIView::setAnimationDuration(kDetailAnimationSeconds);
  UIView::setAnimationCurve(UIViewAnimationCurve::EaseInOut);
  UIView::setAnimationDelegate(weak_from_this());
  UIView::setAnimationDidStopSelector(selector(
      weakSelf<UIChannelBaseViewCtrl>(), &UIChannelBaseViewCtrl::animatedStop, "animatedStop:"));
  if (contentView_) contentView_->setAlpha(0);
  if (auto table = dataTableView()) {
    for (const auto& [path, frame] : anmiDic_) {
      // Rows no longer loaded return no cell and are skipped.
      if (auto cell = table->cellForRowAtIndexPath(path)) cell->setFrame(frame);
    }
  }
  UIView::setAnimationTransition(UIViewAnimationTransition::None, view(), true);
  UIView::commitAnimations();
}

void UIChannelBaseViewCtrl::animatedStop(const Value& animationName) {
  // Only the close animation's name takes this branch; any other stop counts as the end of
  // opening.
  if (animationName.isString() && animationName.string() == kCloseAnimationName) {
    isInDetail_ = false;
    anmiDic_.clear();
    // contentView_ is emptied before removeAllView runs, so the view being removed is no longer
    // reachable from the screen.
    if (auto closing = std::move(contentView_)) closing->removeAllView();
    // The reloads held back while the detail covered the list run now.
    reloadDownImageCell();
  } else if (contentView_) {
    contentView_->startLoadTableView();
  }
  // Undoes the touch block that both animation starts set.
  view()->setUserInteractionEnabled(true);
  animalLock_->unlock();
}

// Drops the detail without any animation and discards the recorded row reloads. It leaves the lock
// and touch state alone.
void UIChannelBaseViewCtrl::forgetOpenDetail() {
  isInDetail_ = false;
  anmiDic_.clear();
  reFreshArray_.reset();
  contentView_.reset();
}

// ---- deferred reloads

void UIChannelBaseViewCtrl::addInReFreshArray(const NSIndexPath& indexPath) {
  // Created on first use. Rows are told apart by row number only, so one path per row number is
  // kept.
  if (!reFreshArray_) reFreshArray_.emplace();
  for (const auto& path : *reFreshArray_) {
    if (path.row == indexPath.row) return;
  }
  reFreshArray_->push_back(indexPath);
}

void UIChannelBaseViewCtrl::reloadRecordedRows() {
  // Taken out and emptied first, so a row recorded during the reload goes into a fresh list.
  auto rows = std::move(reFreshArray_);
  reFreshArray_.reset();
  auto table = dataTableView();
  if (!rows || rows->empty() || !table) return;
  // Rows that the list lost meanwhile are not there to reload.
  std::vector<NSIndexPath> present;
  for (const auto& path : *rows) {
    // Paths past the table's current bounds are dropped; for example, row 12 in a section of 10
    // rows.
    if (path.section < table->numberOfSections() &&
        path.row < table->numberOfRowsInSection(path.section))
      present.push_back(path);
  }
  if (!present.empty()) table->reloadRowsAtIndexPaths(present, UITableViewRowAnimation::Fade);
}

void UIChannelBaseViewCtrl::reloadDownImageCell() {
  animalLock_->lock();
  reloadRecordedRows();
  animalLock_->unlock();
  // A whole-list reload asked for during the detail runs after the recorded rows.
  if (needLaterRefresh_) {
    needLaterRefresh_ = false;
    if (auto table = dataTableView()) table->reloadData();
  }
}

void UIChannelBaseViewCtrl::loadMoreAnimationgOver() {
  // While the detail is open, the recorded rows wait for the close animation's stop.
  if (!isInDetail_) reloadRecordedRows();
  UIScrollViewCtrl::loadMoreAnimationgOver();
}

void UIChannelBaseViewCtrl::refreshTableView() {
  // Defers the reload while the detail is open; reloadDownImageCell performs it later.
  if (isInDetail_) {
    needLaterRefresh_ = true;
  } else if (auto table = dataTableView()) {
    table->reloadData();
  }
}

// ---- list items

void UIChannelBaseViewCtrl::checkInsFav(const std::shared_ptr<NSObject>& item) {
  if (!item) return;
  auto status = std::dynamic_pointer_cast<Status>(item);
  // In the favourites list every item is marked favourited. Items that are not Status are marked
  // through key-value.
  if (actionType() == ListKind::MyFavorite) {
    if (status)
      status->favorited = true;
    else
      item->setValueForKey(Value(true), "favorited");
    return;
  }
  if (!status) return;
  auto engine = NSWeiBoNet::getNetEngine();
  if (!engine) return;
  for (const auto& id : engine->favoriteList()) {
    // Stored ids are strings parsed in base 10, so "123" matches statusId 123.
    if (std::strtoll(id.c_str(), nullptr, 10) == status->statusId) {
      status->favorited = true;
      return;
    }
  }
}

// ---- articles

void UIChannelBaseViewCtrl::openArticleView(const std::shared_ptr<OriginalArticle>& article,
                                            bool fromChannel) {
  if (!article) return;
  // The read-later copy is used for channel opens and the page cache for the others.
  auto page = fromChannel ? UIFilePath::readLaterHTMLFilePath(article->originalURL)
                          : UIFilePath::localHTMLFilePath(article->originalURL);
  // An existing page opens at once, with no request.
  if (fileExists(page)) {
    pushArticleReader(article, fromChannel);
    return;
  }
  // Kept for the reply callbacks. Opening another article before the reply arrives replaces it.
  tempArticle_ = article;
  auto msg = std::make_shared<NSMsgSend>();
  msg->sender = weakSelf<NSObject>();
  msg->type = kArticleDownloadType;
  msg->data = Value::arrayOf({Value(article->originalURL), Value(getChannelId())});
  // The callback chosen decides whether the reply opens the page cache copy or the read-later
  // copy.
  msg->action = fromChannel ? selector(weakSelf<UIChannelBaseViewCtrl>(),
                                       &UIChannelBaseViewCtrl::channelArticleCallback,
                                       "channelArticleCallback:")
                            : selector(weakSelf<UIChannelBaseViewCtrl>(),
                                       &UIChannelBaseViewCtrl::articleCallback, "articleCallback:");
  postNotificationObject(kGlobeRequest, msg);
}

void UIChannelBaseViewCtrl::openDetailArticle() {
  if (contentView_ && contentView_->article()) openArticleView(contentView_->article(), false);
}

void UIChannelBaseViewCtrl::pushArticleReader(const std::shared_ptr<OriginalArticle>& article,
                                              bool fromChannel) {
  openScreen(selfPtr(), OpenArticleReader{.article = article, .readFromChannel = fromChannel});
  // Only page-cache opens listen for kArticleAdded, which marks the detail as having its article.
  if (!fromChannel) {
    addObserverWithSelector(weak_from_this(),
                            selector(weakSelf<UIChannelBaseViewCtrl>(),
                                     &UIChannelBaseViewCtrl::articleDidAdded, "articleDidAdded:"),
                            kArticleAdded);
  }
}

bool UIChannelBaseViewCtrl::articleReplyUsable(const Value& reply) const {
  if (!tempArticle_) return false;
  auto page = UIFilePath::localHTMLFilePath(tempArticle_->originalURL);
  std::string text(reply.isString() ? reply.string() : std::string_view());
  // The reply fails when it is a JSON dictionary whose result is unsuccessful, or when its text
  // starts with "0", such as "0".
  const bool failed = (objectFromJSONString(text).isDictionary() &&
                       !ServerResult::resultWithJSONString(text)->resultSuccess) ||
                      startsWith(text, "0");
  if (failed) {
    // The download wrote the failure where the page goes: without this the next open would
    // show it as the article instead of asking again.
    if (fileExists(page)) NSFileManager::defaultManager().removeItemAtPath(*page);
    return false;
  }
  // Even a successful reply opens nothing unless the page file is there.
  return fileExists(page);
}

void UIChannelBaseViewCtrl::articleCallback(const Value& reply) {
  if (!articleReplyUsable(reply)) return;
  pushArticleReader(tempArticle_, false);
}

void UIChannelBaseViewCtrl::channelArticleCallback(const Value& reply) {
  if (!articleReplyUsable(reply)) return;
  auto page = UIFilePath::localHTMLFilePath(tempArticle_->originalURL);
  auto later = UIFilePath::readLaterHTMLFilePath(tempArticle_->originalURL);
  // The downloaded page-cache file becomes the read-later copy, unless that copy already exists,
  // and the reader opens the read-later copy.
  if (page && later && !fileExists(later))
    NSFileManager::defaultManager().copyItemAtPath(*page, *later);
  pushArticleReader(tempArticle_, true);
}

void UIChannelBaseViewCtrl::articleDidAdded(const Value&) {
  // Removed at the first notification, so each push listens once.
  removeObserverWithName(weak_from_this(), kArticleAdded);
  if (!contentView_) return;
  contentView_->setHasOriginalArticle(true);
  contentView_->reloadContentCell();
}

// ---- what the detail view asks

void UIChannelBaseViewCtrl::contentAction(int) {}

void UIChannelBaseViewCtrl::commentAction(int code, const std::shared_ptr<Comment>& comment) {
  // Only code 7 opens the reply composer; the text becomes "回复@name:".
  if (code != 7 || !comment) return;
  openScreen(selfPtr(),
             OpenMessageComposer{
                 .type = OpenMessageComposer::kComment,
                 .title = "回复评论",
                 .weiboId = comment->status ? comment->status->statusId : 0,
                 .sourceComment = comment,
                 .text = "回复@" + (comment->user ? comment->user->screenName : "") + ":"});
}

std::string UIChannelBaseViewCtrl::repostChain(const Status& item) {
  // Only an item retweeting another item with a non-zero id gives a chain: user "a" with text "b"
  // gives "//@a:b".
  if (!item.retweetedStatus || item.retweetedStatus->statusId == 0) return std::string();
  return "//@" + (item.user ? item.user->screenName : std::string()) + ":" + item.text.str();
}

bool UIChannelBaseViewCtrl::openDetailComposer(int code, const std::shared_ptr<Status>& status,
                                               const std::string& tipAccountKey) {
  auto self = selfPtr();
  // Codes 2, 3, 4 and 6 open a composer and return true; any other code returns false and opens
  // nothing.
  switch (code) {
    case 2: {
      OpenMessageComposer request;
      request.type = OpenMessageComposer::kRepost;
      request.text = status ? repostChain(*status) : std::string();
      request.weiboId = status ? status->statusId : 0;
      request.cursorAtStart = true;
      openScreen(self, std::move(request));
      return true;
    }
    case 3: {
      OpenMessageComposer request;
      request.type = OpenMessageComposer::kComment;
      request.repostText = status ? repostChain(*status) : std::string();
      request.weiboId = status ? status->statusId : 0;
      openScreen(self, std::move(request));
      return true;
    }
    case 4:
      openScreen(self, OpenStatusComposer{.type = 0});
      return true;
    case 6: {
      // The same "@name " text fills both the composer's text and its default text.
      std::string text = "@" + NSLocalizedString(tipAccountKey) + " ";
      openScreen(
          self,
          OpenStatusComposer{
              .type = 10, .title = "爆料", .text = text, .defaultText = text, .checkText = true});
      return true;
    }
    default:
      return false;
  }
}

// The base screen has no channel or item id. openURL passes these values to getWebHttp, and
// openArticleView sends the channel id with its request.
std::string UIChannelBaseViewCtrl::getChannelId() {
  return "";
}

std::string UIChannelBaseViewCtrl::getCurrentItemEid() {
  return "";
}

// ---- what feed item views ask

void UIChannelBaseViewCtrl::showPic(const std::optional<std::string>& address) {
  if (!address) return;
  auto photo = UIPhotoViewCtrl::initWithNibName("UIPhotoViewCtrl");
  // The address is opened with each "thumbnail" replaced by "bmiddle".
  photo->setFilePath(stringByReplacingOccurrencesOfString(*address, "thumbnail", "bmiddle"));
  photo->setWeiboType(listKindNumber(actionType()));
  presentModalViewController(photo, true);
}

void UIChannelBaseViewCtrl::showHead(const std::shared_ptr<User>& user) {
  // When isLogined is false the user is stored in evenItem_ and no profile opens.
  if (!NSWeiBoNet::isLogined(kShowHeadEvent)) {
    evenItem_ = Value(user);
    return;
  }
  openScreen(selfPtr(), OpenUserProfile{.user = user});
}

void UIChannelBaseViewCtrl::lineAction(int code) {
  if (!contentView_) return;
  // A throwaway button tagged with the code is passed to toolBarAction as though a toolbar button
  // had been tapped.
  auto button = UIButton::buttonWithType(UIButtonType::Custom);
  button->setTag(code);
  contentView_->toolBarAction(button);
}

void UIChannelBaseViewCtrl::replyComment(const std::shared_ptr<NSObject>& comment) {
  if (NSWeiBoNet::isLogined(kReplyCommentEvent))
    commentAction(7, std::dynamic_pointer_cast<Comment>(comment));
}

void UIChannelBaseViewCtrl::openURL(const std::string& text) {
  // Text starting with "http" opens the web screen. Any other text is taken as a name mention, and
  // that path needs a login.
  if (startsWith(text, "http")) {
    recordLinkRead();
    auto web = std::make_shared<WebViewCtrl>();
    std::string link = text;
    const ListKind kind = actionType();
    // Lists outside these kinds open the address as wrapped by getWebHttp, which is given the item
    // eid and channel id; a result that is not a string leaves the plain address.
    if (!listKindIn(kind, {ListKind::FansStatusWall, ListKind::RoDuda, ListKind::OnlineSeminar,
                           ListKind::ExpoCompanyList, ListKind::VEZIExpo})) {
      Value wrapped =
          ClientRequest::getWebHttp(Value(text), Value(getCurrentItemEid()), Value(getChannelId()));
      if (wrapped.isString()) link = std::string(wrapped.string());
    }
    if (kind == ListKind::VideoPlay || kind == ListKind::VideoPlayLocalSub)
      web->setIsMediaPlay(true);
    if (auto navigation = navigationController()) navigation->pushViewController(web, true);
    web->displayWithURL(link);
    return;
  }
  if (!NSWeiBoNet::isLogined(kOpenNameEvent)) {
    evenItem_ = Value(text);
    return;
  }
  // The first UTF-8 character is dropped, so "@abc" opens the profile of "abc".
  const size_t skip = firstCharacterLength(text);
  if (skip == 0 || skip >= text.size()) return;  // a lone @ names nobody
  auto user = std::make_shared<User>();
  user->username = text.substr(skip);
  user->description = "";
  user->location = "";
  user->profileImageUrl = "";
  openScreen(selfPtr(), OpenUserProfile{.user = user});
}

void UIChannelBaseViewCtrl::refreshDetail() {
  if (contentView_) contentView_->reloadContentCell();
}

bool UIChannelBaseViewCtrl::respondsToSelector(std::string_view selector) const {
  return NSObject::respondsToSelector(selector);
}

void UIChannelBaseViewCtrl::httpLinkSelect(const std::string& text) {
  openURL(text);
}

// ---- links

void UIChannelBaseViewCtrl::openURLisVideo(const std::string& url, bool isVideo) {
  auto web = std::make_shared<WebViewCtrl>();
  if (isVideo) web->setIsMediaPlay(true);
  if (auto navigation = navigationController()) navigation->pushViewController(web, true);
  web->displayWithURL(url);
}

void UIChannelBaseViewCtrl::openURLWeb(const std::string& url) {
  // Text not starting with "http" opens nothing.
  if (!startsWith(url, "http")) return;
  auto web = std::make_shared<WebViewCtrl>();
  if (auto navigation = navigationController()) navigation->pushViewController(web, true);
  web->displayWithURL(url);
}

void UIChannelBaseViewCtrl::insertSubviewAboveSubview(const std::shared_ptr<UIView>& subview,
                                                      const std::shared_ptr<UIView>& sibling) {
  view()->insertSubviewAboveSubview(subview, sibling);
}

void UIChannelBaseViewCtrl::sendEmailOver(int) {
  // Drops the mail screen once the mail compose ends.
  mailVC_.reset();
}

bool UIChannelBaseViewCtrl::deleteSucceeded(const Value& reply) {
  // The status view is removed whatever the reply says.
  NSStatusShow::engine()->removeView();
  std::string text = textOf(reply);
  auto result = ServerResult::resultWithJSONString(text);
  if (!result || !result->resultSuccess) {
    // When weiboBindProcess does not take the text, the failure prompt shows; either way the
    // result is false.
    if (!NSWeiBoNet::weiboBindProcess(text)) PHProgressHUD::showPrompt("删除失败！");
    return false;
  }
  PHProgressHUD::showPrompt("删除成功！");
  // The success sound plays only when channel sounds are on.
  if (channel_screen::soundsOn()) NSStatusShow::engine()->delectSound();
  return true;
}
