// The detail view's loading: what it asks the servers for, in which order, and how the replies,
// the caches and the bus notifications change what it shows.  The table, toolbar and the other
// actions are in UIContentView+Table.cpp.
#include "screens/reading/UIContentView.h"

#include <algorithm>

#include "Foundation/NSBundle.h"
#include "Foundation/NSClass.h"
#include "Foundation/NSFileManager.h"
#include "UIKit/UIActivityIndicatorView.h"
#include "UIKit/UIScreen.h"
#include "core/FeedbackPresenter.h"
#include "core/NSConfig.h"
#include "core/NSGlobe.h"
#include "core/NSMsgSend.h"
#include "core/NSObject+UIViewBusy.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/RequestType.h"
#include "core/UIBkImageView.h"
#include "core/UIFilePath.h"
#include "model/NSLoginData.h"
#include "model/ZizaJsonStatusParser.h"
#include "net/api/NSWeiBoNet.h"
#include "net/api/ServerResult.h"
#include "ui/feed/UIHomeViewCell.h"

namespace {

// Requests and usage events of this view.
constexpr int kReadEvent = 8;
constexpr int kPageSize = 20;
// Whether an account is bound, asking nothing.  Not isLogined(0): that also forgets the action
// waiting for a bind, and the view asks while its replies come in, which may be while the
// reader is binding for one of its buttons.
bool isBound() {
  // Not isLogined(0), which may prompt. This call is used for every request flag and count choice
  // below, so the same question gives the same answer in each loader.
  return NSWeiBoNet::isLoginedNoPrompt();
}

// The list kinds that never show adverts nor ask for the whole content.
bool isPlainKind(ListKind actionType) {
  return listKindIn(actionType,
                    {ListKind::FansStatusWall, ListKind::RoDuda, ListKind::OnlineSeminar,
                     ListKind::ExpoCompanyList, ListKind::Recommendation, ListKind::ZiViAction,
                     ListKind::ZiViQuan, ListKind::TopicTimeline});
}

// For these kinds, with a bound account, the first page's total_number from the platform goes to
// the header and can raise the item's count (see showCommentsPage and retweetList).
bool countsFromPlatform(ListKind actionType) {
  return listKindIn(actionType,
                    {ListKind::FansStatusWall, ListKind::SearchResults, ListKind::TopicTimeline});
}

// nullopt when the file cannot be read; every caller treats an empty text like a missing one.
std::optional<std::string> readText(const std::string& path) {
  return NSFileManager::defaultManager().contentsAtPath(path);
}

// A failed first page or article: the envelope says code 1 and no success.
bool isFailureEnvelope(std::string_view reply) {
  auto result = ServerResult::resultWithJSONString(reply);
  return result->resultCode == 1 && !result->resultSuccess;
}

// A whole-content reply that says nothing of the item: no JSON object (an error page, a cut
// reply) or a refusal, such as the one handed over after a transport failure.
bool isFailedContent(std::string_view reply) {
  // A nil message means the text did not read back as a JSON object, so it says nothing of the
  // item.
  auto result = ServerResult::resultWithJSONString(reply);
  return result->resultMsg.isNil() || (result->resultCode == 1 && !result->resultSuccess);
}

}  // namespace

UIContentView::UIContentView(CGRect frame) : UIBaseView(frame) {}

// Leaves the bus for this view and calls cancel on the shared net engine if there is one; replies
// still on their way are dropped by reply(), whose weak pointer no longer locks.
UIContentView::~UIContentView() {
  removeObserver(weak_from_this());
  if (auto net = NSWeiBoNet::getNetEngine()) net->cancel();
}

std::shared_ptr<UIContentView> UIContentView::initWithFrame(CGRect frame) {
  // Made through the base factory so the view lives in a shared_ptr; weakSelf and
  // shared_from_this, used below, need that.
  auto view = UIRecordBaseView::initWithFrame<UIContentView>(frame);
  view->setBackgroundColor(UIBkImageView::getBkColor());
  auto weak = view->weakSelf<UIContentView>();
  // Weak selectors: the bus never keeps the view alive. kCommentResult goes to CommentRequest and
  // kBindAccountOk to bindAccountOk.
  addObserverWithSelector(view, selector(weak, &UIContentView::CommentRequest, "CommentRequest:"),
                          kCommentResult);
  addObserverWithSelector(view, selector(weak, &UIContentView::bindAccountOk, "bindAccountOk:"),
                          kBindAccountOk);
  return view;
}

std::shared_ptr<UIContentView> UIContentView::initWithContent(
    const std::shared_ptr<UIHomeViewCell>& cell, CGRect frame) {
  auto view = initWithFrame(frame);
  // The cell holds the item that status() reads. It stays a subview until startLoadTableView takes
  // it off to build the table.
  view->contentCell_ = cell;
  if (cell) view->addSubview(cell);
  return view;
}

// ---- helpers ------------------------------------------------------------------------------------

bool UIContentView::isOnline() {
  // Any net status but 0 counts as online.
  return NSGlobe::getEngine()->curNetStatus() != 0;
}

std::string UIContentView::lld(long long n) {
  return std::to_string(n);
}

StatusPtr UIContentView::status() const {
  // nullptr without a cell, or when the cell's item is not a Status; the id texts then read "0".
  return contentCell_ ? std::dynamic_pointer_cast<Status>(contentCell_->weiboitem()) : nullptr;
}

std::string UIContentView::statusIdText() const {
  auto s = status();
  return lld(s ? s->statusId : 0);
}

std::string UIContentView::vorluIdText() const {
  auto s = status();
  return lld(s ? s->vorluId : 0);
}

// "" when there is no delegate or it does not answer getChannelId.
std::string UIContentView::channelId() const {
  auto d = conDelegate();
  if (d && d->respondsToSelector("getChannelId")) return d->getChannelId();
  return "";
}

std::string UIContentView::commentCachePath() const {
  return UIFilePath::cacheCommentPath(statusIdText());
}

// Wraps a handler so a reply runs it only while the view lives and still shows the item it was
// asked for. The id is taken now: asked with item 42, a reply that comes after the cell was given
// item 43 is dropped. No status counts as id 0 on both sides.
Selector UIContentView::reply(void (UIContentView::*handler)(const Value&), std::string name) {
  auto self = weakSelf<UIContentView>();
  auto asked = status();
  const int64_t askedId = asked ? asked->statusId : 0;
  return Selector(std::move(name), self, [self, handler, askedId](const Value& answer) {
    auto view = self.lock();
    if (!view) return;
    auto shown = view->status();
    if ((shown ? shown->statusId : 0) != askedId) return;
    ((*view).*handler)(answer);
  });
}

// Every request goes out on the bus as kGlobeRequest with the data as one array, the request type,
// the reply selector and a weak sender; the answer comes back only through the selector.
void UIContentView::send(int type, std::vector<Value> data, Selector action) {
  postNotification(kGlobeRequest, Value(makeArray(std::move(data))), type, std::move(action),
                   weakSelf<NSObject>());
}

// Called at the end of every load path, failed or not, so the cell resumes its own downloads.
void UIContentView::restartCellDownloads() {
  if (contentCell_) contentCell_->reStartDownload();
}

// nullopt without a cell; the flag and the 1-based index pass through to the cell.
std::optional<std::string> UIContentView::linkAt(bool quoted, int n) const {
  if (!contentCell_) return std::nullopt;
  return contentCell_->getHttpStr(quoted, n);
}

// The active tab's list: nullopt when it was never filled, which callers keep apart from an empty
// list.
std::optional<size_t> UIContentView::shownCount() const {
  if (isShowRet_) {
    if (!retweetArray_) return std::nullopt;
    return retweetArray_->size();
  }
  if (!commentArray_) return std::nullopt;
  return commentArray_->size();
}

// The cursor stored on the last row of the active list. A missing row or empty text gives 0, which
// loadMoreList reads as the end. "12345" gives 12345. The "-1" set by the first-page handlers
// gives -1: not the end, but not above 0 either.
long long UIContentView::lastCursor() const {
  std::string cursor;
  if (isShowRet_) {
    if (retweetArray_ && !retweetArray_->empty() && retweetArray_->back())
      cursor = retweetArray_->back()->cursor_id;
  } else if (commentArray_ && !commentArray_->empty() && commentArray_->back()) {
    cursor = commentArray_->back()->cursorId;
  }
  return cursor.empty() ? 0 : std::atoll(cursor.c_str());
}

void UIContentView::postReadEvent() {
  postNotification(kLogAction, Value(makeArray({Value(kReadEvent), Value(statusIdText())})),
                   kReadEvent);
}

void UIContentView::recordUserRead() {
  postReadEvent();
}

// ---- opening ------------------------------------------------------------------------------------

void UIContentView::reloadContent() {
  // Same height as the table made in startLoadTableView: screen height less 20.
  CGRect f = frame();
  f.size.height = UIScreen::mainScreen()->bounds().size.height - 20;
  setFrame(f);
  if (contentCell_) contentCell_->reloadCell();
}

void UIContentView::removeAllView() {
  // auto copies the list, so removing views does not change what the loop walks.
  auto subs = subviews();
  for (const auto& sub : subs) sub->removeFromSuperview();
  removeFromSuperview();
}

bool UIContentView::needUserAllLoadContent() {
  return needUserAllLoadContent(nullptr);
}

// True asks the server for the whole content. It is false when ads are off or the kind is plain.
// Otherwise it is true only when the cached page counts under 1 comment: no file, an empty file or
// a total of 0. On the early return *read is left unset, so loadCacheComment reads the file
// itself.
bool UIContentView::needUserAllLoadContent(std::optional<CachedComments>* read) {
  auto config = NSConfig::engine()->config();
  if (!config || !config->isShowAd || isPlainKind(actionType_)) return false;
  CachedComments cached{readText(commentCachePath()), nullptr};
  int32_t count = 0;
  if (cached.text && !cached.text->empty()) {
    if (read) {
      // The opening shows this page next: parse it whole once, here.
      cached.page = ZizaJsonStatusParser::parseDicToCommentsInfo(*cached.text);
      // A page that does not parse counts as 0, so it takes the whole-content path.
      count = cached.page ? cached.page->total_number : 0;
    } else {
      count = ZizaJsonStatusParser::countOfCommentsInfo(*cached.text);
    }
  }
  if (read) *read = std::move(cached);
  // A cached total_number of 3 gives false: the cache is shown and the ads are asked on their own.
  return count < 1;
}

void UIContentView::startLoadTableView() {
  // The comment cache is read once for the opening; a seminar item shows no cached comments.
  std::optional<CachedComments> cached;
  // A seminar passes nullptr, so the cache is counted but never parsed for showing.
  bool whole = needUserAllLoadContent(actionType_ == ListKind::OnlineSeminar ? nullptr : &cached);
  // The whole-content request already asks for the ads, so only the cache path asks for them
  // separately.
  if (!whole) loadAdInfoByContent();
  // Set before the loaders; each of them clears it when it ends, goes offline or has nothing to
  // ask.
  isInLoad_ = true;
  if (contentCell_) contentCell_->removeFromSuperview();
  CGFloat h = UIScreen::mainScreen()->bounds().size.height;
  ctableView_ = std::make_shared<UITableView>(CGRectMake(0, 0, 320, h - 20));
  ctableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
  ctableView_->setBackgroundColor(UIColor::clearColor());
  // The table holds its delegate and data source weakly, so it does not own the view that owns it.
  auto self = std::static_pointer_cast<UIContentView>(shared_from_this());
  ctableView_->setDelegate(std::weak_ptr<UITableViewDelegate>(self));
  ctableView_->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
  addSubview(ctableView_);

  toolBar_ = UINaviComView::initWithNaviBar(true);
  if (listKindIn(actionType_, {ListKind::FansStatusWall, ListKind::RoDuda, ListKind::OnlineSeminar,
                               ListKind::ExpoCompanyList, ListKind::TopicTimeline}))
    toolBar_->setIsBaoliao(true);
  if (actionType_ == ListKind::ThirdParty) toolBar_->setIsThird(true);
  toolBar_->setNaviDelegate(std::weak_ptr<UINaviComViewDelegate>(self));
  toolBar_->setPopType(5);
  addSubview(toolBar_);
  CGRect bar = toolBar_->frame();
  // The bar sits 44 points above the bottom of the table's height.
  bar.origin.y = h - 20 - 44;
  toolBar_->setFrame(bar);
  // Both start at the bar's height; keepRoomAtEnd lowers endRoom_ and barRoom_ stays the ceiling.
  barRoom_ = endRoom_ = bar.size.height;

  // There are three openings: the whole content from the server, a seminar's record, or the cached
  // comments, which falls back to loadComment.
  if (whole)
    loadContent();
  else if (actionType_ == ListKind::OnlineSeminar)
    loadDialogRecordComment();
  else
    loadCacheComment(std::move(cached));

  pasteArticleFromStatusText();
  stopActivityIndicatorViewAnimation();
  initView();
  applyEndRoom();
  // The read event is posted once per view, however often the table is rebuilt.
  if (!hasRecord_) {
    hasRecord_ = true;
    postReadEvent();
  }
}

void UIContentView::keepRoomAtEnd(CGFloat stretched) {
  // With barRoom_ 44: stretched 10 gives 34, stretched 60 gives 0. An unchanged value applies
  // nothing.
  CGFloat room = std::max<CGFloat>(0, barRoom_ - stretched);
  if (room == endRoom_) return;
  endRoom_ = room;
  applyEndRoom();
}

// Both refresh strips learn the new resting inset. While either strip is Loading, the table's own
// inset is not touched.
void UIContentView::applyEndRoom() {
  if (!ctableView_) return;
  bool held = false;
  for (const auto& strip : {refreshHeaderView(), downRefresh()}) {
    if (!strip) continue;
    strip->setRestingBottomInset(endRoom_);
    held = held || strip->state() == PRState::Loading;
  }
  if (auto more = downRefresh()) more->followTable(*ctableView_);
  if (held) return;
  UIEdgeInsets insets = ctableView_->contentInset();
  insets.bottom = endRoom_;
  ctableView_->setContentInset(insets);
}

// ---- loaders ------------------------------------------------------------------------------------

void UIContentView::refresh() {
  // Offline, only a prompt is shown; no list, flag or cell changes.
  if (!isOnline()) {
    showPrompt(NSBundle::mainBundle()->localizedStringForKey("NetworkError"));
    return;
  }
  if (contentCell_) contentCell_->reloadCell();
  // The repost tab reloads reposts and ads. The comments tab either takes the whole-content path
  // or reloads comments and ads. The article is asked again from the network either way.
  if (isShowRet_) {
    loadRetweet();
    loadAdInfoByContent();
  } else if (needUserAllLoadContent()) {
    loadContent();
  } else {
    if (actionType_ == ListKind::OnlineSeminar)
      loadDialogRecordComment();
    else
      loadComment();
    loadAdInfoByContent();
  }
  reLoadHTMLFile();
}

// Each way out ends the table's more-loading, so the strip never stays spinning.
void UIContentView::loadMoreData() {
  if (!isOnline()) {
    showPrompt(NSBundle::mainBundle()->localizedStringForKey("NetworkError"));
    doneMoreLocalTableView();
    return;
  }
  // More comments need a bound account; a pull past the end does not ask for one (the row
  // under the comments offers the binding to a tap).
  if (!isShowRet_ && !NSWeiBoNet::isLoginedNoPrompt()) {
    doneMoreLocalTableView();
    return;
  }
  loadMoreList();
}

void UIContentView::loadContent() {
  // Marks the comment page as loading or offline before asking, so an offline open shows the
  // offline row.
  startPageLoad(false);
  // The flags are inverted: "0" means a bound account or closed ads. The reply goes to
  // allContentCallBack, checked against the item asked for.
  send(toInt(RequestType::ShowContent),
       {Value(vorluIdText()), Value(statusIdText()), Value(channelId()),
        Value(isBound() ? "0" : "1"), Value(NSGlobe::getEngine()->isAdClose() ? "0" : "1")},
       reply(&UIContentView::allContentCallBack, "allContentCallBack:"));
  // With a bound account the server leaves the comments to the platform.
  if (isBound()) loadComment();
}

bool UIContentView::adsWanted() const {
  auto config = NSConfig::engine()->config();
  // Ads need every one of these: config on, a kind that is not plain, a network, and ads not
  // closed by the reader.
  return config && config->isShowAd && !isPlainKind(actionType_) && isOnline() &&
         !NSGlobe::getEngine()->isAdClose();
}

void UIContentView::loadAdInfoByContent() {
  if (!adsWanted()) return;
  // The same request as loadContent, with the last two items fixed to "0" and "1". Its reply also
  // goes through allContentCallBack, which shows a comment page only on the comments tab.
  send(toInt(RequestType::ShowContent),
       {Value(vorluIdText()), Value(statusIdText()), Value(channelId()), Value("0"), Value("1")},
       reply(&UIContentView::allContentCallBack, "allContentCallBack:"));
}

void UIContentView::loadAdInfo() {
  if (!adsWanted()) return;
  // An advert by vorlu id alone; the reply goes to adInfoCallBack.
  send(toInt(RequestType::Advert), {Value(vorluIdText())},
       reply(&UIContentView::adInfoCallBack, "adInfoCallBack:"));
}

void UIContentView::loadDialogRecordComment() {
  // Marked before the offline check, so offline records Offline for the comment page.
  startPageLoad(false);
  if (!isOnline()) {
    isInLoad_ = false;
    restartCellDownloads();
    return;
  }
  bool bound = isBound();
  // A bound account also gets the platform's comments, as in loadContent.
  if (bound) loadComment();
  if (actionType_ != ListKind::OnlineSeminar) return;
  // The seminar id is asked only of a delegate that has one; none reads as "".
  std::string seminarId;
  auto d = conDelegate();
  if (d && d->respondsToSelector("getSeminarId")) seminarId = d->getSeminarId().value_or("");
  // The bound flag is inverted as in loadContent; the reply goes to allContentCallBack like the
  // whole content.
  send(toInt(RequestType::ShowSeminarContent),
       {Value(seminarId), Value(statusIdText()), Value(bound ? "0" : "1")},
       reply(&UIContentView::allContentCallBack, "allContentCallBack:"));
}

void UIContentView::loadCacheComment() {
  loadCacheComment(std::nullopt);
}

void UIContentView::loadCacheComment(std::optional<CachedComments> read) {
  // Without a handed-over read, the file is read here and parsed by showCommentList.
  if (!read) read = CachedComments{readText(commentCachePath()), nullptr};
  const auto& cached = read->text;
  if (cached && !cached->empty()) {
    showCommentList(*cached, std::move(read->page));
    // showCommentList ignores the page on the repost tab or a Recommendation, so the list may
    // still be empty and loadComment then asks the network.
    if (commentArray_ && !commentArray_->empty()) {
      restartCellDownloads();
      isInLoad_ = false;
      return;
    }
  }
  loadComment();
}

void UIContentView::loadComment() {
  bool bound = isBound();
  auto s = status();
  // Unbound, with a count of 0 or no item, nothing is sent.
  if (!bound && (!s || s->commentsCount == 0)) {
    // Without an account only the server's list is read, and an item with no comments has
    // nothing there: nothing is asked, with a network or without, so nothing failed.
    trouble(false) = PageTrouble::None;
    // Offline, the flag is left as it was, so a later tab switch can ask again.
    if (isOnline()) needRefreshCom_ = false;
    if (indicatorView_) indicatorView_->stopAnimating();
    isInLoad_ = false;
    restartCellDownloads();
    return;
  }
  startPageLoad(false);
  if (!isOnline()) {
    isInLoad_ = false;
    restartCellDownloads();
    return;
  }
  needRefreshCom_ = false;
  // Bound asks the platform, unbound the server's list. The cursor "0" means the first page, then
  // kPageSize.
  send(toInt(bound ? RequestType::PlatformComments : RequestType::CommentList),
       {Value(statusIdText()), Value("0"), Value(lld(kPageSize))},
       reply(&UIContentView::commentList, "commentList:"));
}

void UIContentView::loadCacheRetweet() {
  // As loadCacheComment, but the repost page is parsed by retweetList from the raw text.
  auto cached = readText(UIFilePath::cacheRetweetPath(statusIdText()));
  if (cached && !cached->empty()) {
    retweetList(Value(*cached));
    if (retweetArray_ && !retweetArray_->empty()) {
      restartCellDownloads();
      isInLoad_ = false;
      return;
    }
  }
  loadRetweet();
}

void UIContentView::loadRetweet() {
  startPageLoad(true);
  if (!isOnline()) {
    isInLoad_ = false;
    restartCellDownloads();
    return;
  }
  needRefreshRet_ = false;
  // Only a bound account is asked for reposts; unbound, nothing is sent.
  if (isBound()) {
    send(toInt(RequestType::PlatformReposts),
         {Value(statusIdText()), Value("0"), Value(lld(kPageSize))},
         reply(&UIContentView::retweetList, "retweetList:"));
    return;
  }
  auto s = status();
  // With no reposts the spinner and load end here. With reposts, isInLoad_ stays set.
  if (!s || s->retweetsCount == 0) {
    if (indicatorView_) indicatorView_->stopAnimating();
    isInLoad_ = false;
    restartCellDownloads();
  }
  // With reposts but no account the tab offers the bind prompt.
}

// ---- first pages --------------------------------------------------------------------------------

void UIContentView::startPageLoad(bool reposts) {
  // Clears the tab's trouble when online; offline records Offline before any request.
  trouble(reposts) = isOnline() ? PageTrouble::None : PageTrouble::Offline;
}

void UIContentView::pageFailed(bool reposts) {
  trouble(reposts) = isOnline() ? PageTrouble::Failed : PageTrouble::Offline;
}

UIContentView::PageTrouble UIContentView::shownTrouble() const {
  // The unbound repost tab shows no trouble, because it offers binding instead.
  if (isShowRet_ && !NSWeiBoNet::isLoginedNoPrompt()) return PageTrouble::None;
  return isShowRet_ ? repostTrouble_ : commentTrouble_;
}

// Asks the shown tab's first page again, with its row showing the load.
void UIContentView::retryFirstPage() {
  isInLoad_ = true;
  if (isShowRet_)
    loadRetweet();
  else
    loadComment();
  reloadSelect(1);
}

// Shared by the comment reply and the whole-content reply (whole true). The page replaces the
// list; the last row carries next_cursor. Counts only grow: count 3 with 5 rows becomes 5, and the
// cell and delegate hear of it. From whole content a count of 0 stays 0. A count below 0 never
// changes.
void UIContentView::showCommentsPage(const std::shared_ptr<NSStatusesInfo>& info,
                                     std::string_view text, bool whole) {
  if (indicatorView_) indicatorView_->stopAnimating();
  isInLoad_ = false;
  if (!info || !info->comments) {
    // No page came (a transport failure, a refusal, a reply that is no page): what is shown
    // stays, and the row under the tabs tells the reader when there is nothing.
    pageFailed(false);
    if (ctableView_) ctableView_->reloadData();
    // The prompt shows only online and when the envelope says code 1 without success.
    if (isOnline() && isFailureEnvelope(text)) showPrompt("评论加载不成功，请刷新重试!");
    restartCellDownloads();
    return;
  }
  commentArray_ = *info->comments;
  size_t n = commentArray_ ? commentArray_->size() : 0;
  if (n > 0 && commentArray_->back()) commentArray_->back()->cursorId = lld(info->next_cursor);
  auto s = status();
  if (s) {
    // A count of 0 is raised only from the comment list's own reply, not from the whole content.
    bool raise = whole ? s->commentsCount > 0 : s->commentsCount >= 0;
    if (raise && s->commentsCount < static_cast<int>(n)) {
      s->commentsCount = static_cast<int>(n);
      if (contentCell_) contentCell_->reFreshContentCount();
      // The list's row and its cached page count them too.
      if (auto d = conDelegate()) d->refreshStatues(s);
    }
  }
  if (n >= 1) needReload_ = false;
  if (ctableView_) ctableView_->reloadData();
  bool bound = isBound();
  // Bound, on a platform-counted kind, the header takes the platform's total and the count rises
  // to it.
  if (bound && countsFromPlatform(actionType_) && info) {
    if (headContentView_) headContentView_->refreshCount(-1, info->total_number);
    if (s && s->commentsCount < info->total_number) s->commentsCount = info->total_number;
  } else if (!bound && s && n > 0 && static_cast<int>(n) < s->commentsCount &&
             commentArray_->back()) {
    // Unbound, with fewer rows than the count (say 20 of 35), the cursor becomes "-1". lastCursor
    // is then not 0, so no end prompt shows, and willLoadMore, which needs above 0, does not fetch
    // ahead.
    commentArray_->back()->cursorId = "-1";
  }
  if (isOnline() && isFailureEnvelope(text)) showPrompt("评论加载不成功，请刷新重试!");
  restartCellDownloads();
}

void UIContentView::commentList(const Value& replyValue) {
  showCommentList(textOf(replyValue), nullptr);
}

void UIContentView::showCommentList(std::string_view text, std::shared_ptr<NSStatusesInfo> page) {
  // A reply arriving after a switch to reposts is dropped and leaves the comment list untouched.
  // This check also makes loadCacheComment fall through to the network.
  if (actionType_ == ListKind::Recommendation || isShowRet_) return;
  if (!page) page = ZizaJsonStatusParser::parseDicToCommentsInfo(text);
  showCommentsPage(page, text, false);
}

void UIContentView::retweetList(const Value& replyValue) {
  // A repost reply arriving after a switch back to comments is dropped.
  if (!isShowRet_) return;
  std::string text = textOf(replyValue);
  auto info = ZizaJsonStatusParser::parseDicToRetweetsInfo(text);
  if (indicatorView_) indicatorView_->stopAnimating();
  isInLoad_ = false;
  if (!info || !info->statuses) {
    // As for comments: what is shown stays, and the row under the tabs says the load failed.
    pageFailed(true);
    reloadSelect(1);
    if (isOnline() && isFailureEnvelope(text)) showPrompt("转发加载不成功，请刷新重试!");
    restartCellDownloads();
    return;
  }
  retweetArray_ = *info->statuses;
  size_t n = retweetArray_ ? retweetArray_->size() : 0;
  if (n > 0 && retweetArray_->back()) retweetArray_->back()->cursor_id = lld(info->next_cursor);
  auto s = status();
  // Unlike comments, a count of 0 is raised here too; a negative count never is.
  if (s && s->retweetsCount >= 0 && s->retweetsCount < static_cast<int>(n)) {
    s->retweetsCount = static_cast<int>(n);
    if (contentCell_) contentCell_->reFreshContentCount();
    if (auto d = conDelegate()) d->refreshStatues(s);
  }
  if (n >= 1) needReload_ = false;
  reloadSelect(1);
  bool bound = isBound();
  if (bound && countsFromPlatform(actionType_) && info) {
    if (headContentView_) headContentView_->refreshCount(info->total_number, -1);
    if (s && s->retweetsCount < info->total_number) s->retweetsCount = info->total_number;
  } else if (!bound && s && n > 0 && static_cast<int>(n) < s->retweetsCount &&
             retweetArray_->back()) {
    retweetArray_->back()->cursor_id = "-1";
  }
  if (isOnline() && isFailureEnvelope(text)) showPrompt("转发加载不成功，请刷新重试!");
  restartCellDownloads();
}

void UIContentView::allContentCallBack(const Value& replyValue) {
  if (actionType_ == ListKind::Recommendation) return;
  isInLoad_ = false;
  std::string text = textOf(replyValue);
  // The comment cache path goes to the parser with the reply.
  auto content = ZizaJsonStatusParser::parseToContent(text, commentCachePath());
  // An empty or failed reply keeps what is shown. The comment page is marked failed only when no
  // list was ever shown and the text is an error or a refusal.
  if (!content || content->count() == 0) {
    // The comments that did not come are not absent: the row says the load failed.
    if (!commentArray_ && isFailedContent(text)) pageFailed(false);
    restartCellDownloads();
    // The row that said it was loading says now that there is nothing, or that none came.
    if (ctableView_) ctableView_->reloadData();
    return;
  }
  showAdvert(content->objectForKey(kContentAdInfoKey).object<NSAdInfo>());
  auto info = content->objectForKey(kContentCommentsKey).object<NSStatusesInfo>();
  if (!info)
    restartCellDownloads();
  else if (!isShowRet_)
    showCommentsPage(info, text, true);
  if (ctableView_) ctableView_->reloadData();
}

void UIContentView::adInfoCallBack(const Value& replyValue) {
  showAdvert(ZizaJsonStatusParser::parseToAdInfo(textOf(replyValue)));
  if (ctableView_) ctableView_->reloadData();
}

// ---- later pages --------------------------------------------------------------------------------

void UIContentView::loadMoreList() {
  // Unbound comments ask to bind with kBindMore; bindAccountOk then reloads. The table's loading
  // is ended now.
  if (!isShowRet_ && !NSWeiBoNet::isLoginedNoPrompt()) {
    NSWeiBoNet::isLogined(kBindMore);
    doneMoreLocalTableView();
    return;
  }
  if (actionType_ == ListKind::Recommendation) return;
  auto n = shownCount();
  auto s = status();
  // Without rows, or after a bind set needReload_, the first page is asked instead, if the item
  // has any.
  if (!n || *n == 0 || needReload_) {
    if (isShowRet_ && s && s->retweetsCount >= 1)
      loadRetweet();
    else if (!isShowRet_ && s && s->commentsCount >= 1)
      loadComment();
    doneMoreLocalTableView();
    return;
  }
  long long cursor = lastCursor();
  if (cursor == 0) {
    // Cursor 0 means the end. The prompt is shown only to a bound account, since unbound lists
    // stop early.
    if (NSWeiBoNet::isLoginedNoPrompt()) showPrompt("已经是最后一条!");
    doneMoreLocalTableView();
    return;
  }
  // The repost tab reaches here unbound and is asked to bind; without an account nothing is sent.
  if (!NSWeiBoNet::isLogined(kBindMore)) {
    doneMoreLocalTableView();
    return;
  }
  if (indicatorMoreView_) indicatorMoreView_->startAnimating();
  send(toInt(isShowRet_ ? RequestType::PlatformReposts : RequestType::PlatformComments),
       {Value(statusIdText()), Value(lld(cursor)), Value(lld(kPageSize))},
       reply(&UIContentView::moreList, "moreList:"));
}

// Appends the next page to the active list. A reply that does not parse leaves the list as it was,
// but still ends the loading.
void UIContentView::moreList(const Value& replyValue) {
  doneLoadingAllTableViewData();
  if (indicatorMoreView_) indicatorMoreView_->stopAnimating();
  std::string text = textOf(replyValue);
  if (isShowRet_) {
    auto page = ZizaJsonStatusParser::parseToRetweet(text);
    if (page) {
      if (!retweetArray_) retweetArray_.emplace();
      retweetArray_->insert(retweetArray_->end(), page->begin(), page->end());
    }
  } else {
    auto page = ZizaJsonStatusParser::parseToComments(text);
    if (page) {
      if (!commentArray_) commentArray_.emplace();
      commentArray_->insert(commentArray_->end(), page->begin(), page->end());
    }
  }
  if (ctableView_) ctableView_->reloadData();
}

void UIContentView::willLoadMore(const Value&) {
  if (actionType_ == ListKind::Recommendation || !ctableView_) return;
  ctableView_->becomeFirstResponder();
  auto n = shownCount();
  if (n && *n > 0) {
    // Distance to the end of the content: a size of 2000 at offset 1600 gives 400, at most 465, so
    // the next page is fetched.
    long distance =
        static_cast<long>(ctableView_->contentSize().height - ctableView_->contentOffset().y);
    // Scrolling near the end fetches the next page ahead; it never asks to bind an account.
    bool mayLoad = isShowRet_ || NSWeiBoNet::isLoginedNoPrompt();
    if (distance <= 465 && lastCursor() > 0 && mayLoad) loadMoreList();
  }
  // An empty repost tab asks to bind with kBindRepostTab; bindAccountOk then selects the tab
  // again.
  if (isShowRet_ && (!retweetArray_ || retweetArray_->empty()))
    NSWeiBoNet::isLogined(kBindRepostTab);
}

// ---- tabs ---------------------------------------------------------------------------------------

void UIContentView::curSelectTabIndex(int index) {
  isInLoad_ = true;
  isShowRet_ = index == 1;
  if (isShowRet_) {
    if (needRefreshRet_)
      loadRetweet();
    else if (!retweetArray_ || retweetArray_->empty())
      loadCacheRetweet();
  } else {
    if (needRefreshCom_)
      loadComment();
    else if (!commentArray_ || commentArray_->empty())
      loadCacheComment();
  }
  reloadSelect(1);
}

void UIContentView::reloadSelect(int section) {
  // Skipped while a page change is starting. Only the section is reloaded when the table has it,
  // otherwise everything.
  if (isStartChangePage_ || !ctableView_) return;
  if (ctableView_->numberOfSections() > section)
    ctableView_->reloadSections({section}, UITableViewRowAnimation::None);
  else
    ctableView_->reloadData();
}

// ---- the linked article -------------------------------------------------------------------------

void UIContentView::pasteArticleFromStatusText() {
  // Tries the first link of the cell's unquoted text and then the quoted one.
  // repostHasOriginalArticle_ records that the unquoted list is the one being walked.
  urlIndex_ = 1;
  originalURL_ = linkAt(false, 1);
  if (originalURL_) {
    repostHasOriginalArticle_ = true;
  } else {
    originalURL_ = linkAt(true, 1);
    if (!originalURL_) return;
  }
  loadHTMLFile();
}

void UIContentView::loadHTMLFile() {
  if (!originalURL_) return;
  // A saved page on disk: the saved article wins over its text, which is read only without one.
  bool directory = false;
  auto page = UIFilePath::localHTMLFilePath(*originalURL_);
  // A saved article for the URL wins. Failing that, the saved text goes through articleCallback as
  // if it had just come.
  if (page && NSFileManager::defaultManager().fileExistsAtPath(*page, &directory) && !directory) {
    if (auto saved = OriginalArticle::articleWithURL(*originalURL_)) {
      article_ = saved;
      hasOriginalArticle_ = true;
      if (ctableView_) ctableView_->reloadData();
      return;
    }
    if (auto text = readText(*page); text && !text->empty()) {
      articleCallback(Value(*text));
      return;
    }
  }
  // Offline with nothing on disk, the load ends without asking.
  if (!isOnline()) {
    isInLoad_ = false;
    return;
  }
  requestArticle();
}

// Needs originalURL_ set; both callers check it. Without an item, "0" stands for both ids.
void UIContentView::requestArticle() {
  auto s = status();
  send(toInt(RequestType::FullArticle),
       {Value(*originalURL_), Value(channelId()), Value(s ? statusIdText() : "0"),
        Value(s ? vorluIdText() : "0")},
       reply(&UIContentView::articleCallback, "articleCallback:"));
}

// Chooses the link again like pasteArticleFromStatusText, but skips the disk and always asks the
// network.
void UIContentView::reLoadHTMLFile() {
  urlIndex_ = 1;
  repostHasOriginalArticle_ = false;
  originalURL_ = linkAt(false, 1);
  if (originalURL_)
    repostHasOriginalArticle_ = true;
  else
    originalURL_ = linkAt(true, 1);
  if (!originalURL_ || !isOnline()) return;
  requestArticle();
}

void UIContentView::articleCallback(const Value& replyValue) {
  std::string text = textOf(replyValue);
  bool online = isOnline();
  auto envelope = ServerResult::resultWithJSONString(text);
  // The prompt shows only for a code-1 refusal while online; other failures try the next link
  // silently.
  if (online && envelope->resultCode == 1 && !envelope->resultSuccess)
    showPrompt("链接全文加载不成功，请刷新重试!");
  // A JSON dictionary (its message reads back) that is no success, or a text starting "0".
  bool isDictionary = !envelope->resultMsg.isNil();
  bool failed = (isDictionary && !envelope->resultSuccess) || text.empty() || text.front() == '0';
  if (failed) {
    // A failure moves to the next link: index 1 fails, so index 2 is tried. When the unquoted list
    // runs out, the quoted list is walked from 1. When that runs out, nothing more is asked. Each
    // new link goes through loadHTMLFile, so a saved copy counts.
    ++urlIndex_;
    std::optional<std::string> next;
    if (repostHasOriginalArticle_) {
      next = linkAt(false, urlIndex_);
      if (!next) {
        repostHasOriginalArticle_ = false;
        urlIndex_ = 1;
        next = linkAt(true, 1);
      }
    } else {
      next = linkAt(true, urlIndex_);
    }
    if (next) {
      originalURL_ = next;
      loadHTMLFile();
    }
    return;
  }
  // The article made for the first good reply is kept and parsed again for later ones.
  if (!article_) article_ = OriginalArticle::initWithURL(originalURL_.value_or(""));
  article_->parseHTML(text);
  if (auto s = status()) article_->statusId = s->statusId;
  // hasOriginalArticle_ is set only when a saved article is found for the URL.
  if (OriginalArticle::articleWithURL(article_->originalURL)) hasOriginalArticle_ = true;
  if (ctableView_) ctableView_->reloadData();
}

// ---- the item again -----------------------------------------------------------------------------

void UIContentView::reLoadStatue() {
  send(toInt(RequestType::PlatformReloadStatus), {Value(statusIdText())},
       reply(&UIContentView::refreshCallBack, "refreshCallBack:"));
}

void UIContentView::refreshCallBack(const Value& replyValue) {
  auto fresh = ZizaJsonStatusParser::parseToStatus(textOf(replyValue));
  // A reply without a user's screen name is ignored, so a broken status never replaces the shown
  // one.
  if (!fresh || !fresh->user || fresh->user->screenName.empty()) return;
  auto old = status();
  if (old) {
    // The favorite flag is kept, and a fresh count of 0 keeps the old count. An id in the engine's
    // favorite list marks it favorited too.
    fresh->favorited = old->favorited;
    if (fresh->retweetsCount == 0) fresh->retweetsCount = old->retweetsCount;
    if (fresh->commentsCount == 0) fresh->commentsCount = old->commentsCount;
  }
  auto net = NSWeiBoNet::getNetEngine();
  std::string id = lld(fresh->statusId);
  for (const auto& f : net->favoriteList())
    if (f == id) fresh->favorited = true;
  if (contentCell_) {
    contentCell_->setWeiboitem(fresh);
    contentCell_->reloadCell();
    contentCell_->refreshFavorited(fresh->favorited);
  }
  if (auto d = conDelegate()) d->refreshStatues(fresh);
}

void UIContentView::fanKuiCallBack(const Value& replyValue) {
  // A reply that does not parse changes nothing. Otherwise the comment list is emptied and the
  // table reloaded.
  auto list = ZizaJsonStatusParser::parseToFanKuiList(textOf(replyValue));
  if (!list) return;
  // The feedback rows are shown in the comment list's place; they are not comments.
  commentArray_.emplace();
  if (ctableView_) ctableView_->reloadData();
}

// ---- bus notifications --------------------------------------------------------------------------

void UIContentView::CommentRequest(const Value& notification) {
  auto msg = NSMsgSend::fromNotification(notification);
  if (!msg) return;
  switch (msg->type) {
    // The message's data is the new comment's JSON, bare or as the first array item. The comment
    // goes to the top, the count grows by one and the cached comment file gets it too.
    case 32: {
      std::string json = msg->data.isArray() && msg->data.array()->count()
                             ? textOf(msg->data.array()->firstObject())
                             : textOf(msg->data);
      auto comment = ZizaJsonStatusParser::parseToComment(json);
      if (!comment) return;
      if (!commentArray_) commentArray_.emplace();
      commentArray_->insert(commentArray_->begin(), comment);
      // Runs after the insert, so the count is at least the rows now shown.
      countWrite(1, 0);
      if (ctableView_) ctableView_->reloadData();
      ZizaJsonStatusParser::addInComment(commentCachePath(), json);
      break;
    }
    case 31:
      // The server took a comment on the item: a repost's text with 同时评论, or on a seminar's
      // post also a plain comment, which answers with the same type. So the comment counts now
      // (the comments' page that comes again need not be longer than the count); a seminar
      // post's repost with 同时评论 was told as type 11 just before.
      if (actionType_ == ListKind::OnlineSeminar) {
        countWrite(1, 0);
        needRefreshRet_ = true;
      } else {
        countWrite(1, 1);
      }
      (isShowRet_ ? needRefreshCom_ : needRefreshRet_) = true;
      refresh();
      break;
    case 11:
      // One more repost. It is reloaded now on the repost tab, or marked for the next switch.
      countWrite(0, 1);
      if (isShowRet_)
        refresh();
      else
        needRefreshRet_ = true;
      break;
    default:
      // 117 (a product feedback was sent) has no list to reload here.
      break;
  }
}

// Adds to the counts the cell, header and delegate show. Example: a count of 4 plus 1, with 7
// comment rows, gives 7.
void UIContentView::countWrite(int comments, int reposts) {
  auto s = status();
  if (!s) return;
  // A count below 0 is not a count; it stays as it is.
  if (comments > 0 && s->commentsCount >= 0) {
    s->commentsCount += comments;
    if (commentArray_)
      s->commentsCount = std::max(s->commentsCount, static_cast<int>(commentArray_->size()));
  }
  if (reposts > 0 && s->retweetsCount >= 0) s->retweetsCount += reposts;
  if (contentCell_) contentCell_->reFreshContentCount();
  if (headContentView_) headContentView_->refreshCount(s->retweetsCount, s->commentsCount);
  if (auto d = conDelegate()) d->refreshStatues(s);
}

// A bind finished. kBindToolbar replays the stored button's action and stops. Without a button it
// falls through to the reload path. Types not listed are ignored.
void UIContentView::bindAccountOk(const Value& notification) {
  auto msg = NSMsgSend::fromNotification(notification);
  if (!msg) return;
  switch (msg->type) {
    case kBindToolbar:
      if (auto button = evenItem_.object<UIButton>()) {
        toolBarAction(button);
        return;
      }
      break;
    case kBindMore:
    case kBindSection:
      (isShowRet_ ? needRefreshCom_ : needRefreshRet_) = true;
      break;
    case kBindRepostTab:
      curSelectTabIndex(1);
      break;
    default:
      return;
  }
  // The next loadMoreList asks the first page again, now with the account's platform list. The
  // header counts are shown again, and the stored item is cleared last.
  needReload_ = true;
  if (headContentView_) headContentView_->setIsHideCount(false);
  refresh();
  evenItem_ = Value();
}

NS_CLASS_IMPLEMENTATION(UIContentView) {}
