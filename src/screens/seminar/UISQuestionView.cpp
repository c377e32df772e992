/*
 * Runs one seminar tab's post list. initLoadData shows the cached first page, refresh asks the
 * server for page one and loadMoreData asks for later pages. The reply goes to listCallBack, or to
 * attendListCallBack when getTypeStr gives "0"; each fills mutiArray, the maxId_/sinceId_ cursors
 * and the cache files. The watch list comes from its file or from watchListCallback, and the
 * follow and unfollow callbacks rewrite it; cell building reads it to mark each post. page_,
 * isEnd_ and isInRefresh_ are shared by all loading calls, so a failed or empty reply steps page_
 * back and a pull during a refresh asks nothing.
 */
#include "screens/seminar/UISQuestionView.h"

#include <algorithm>
#include <cmath>

#include "Common/JXKit/NSArray+JXKitSerializing.h"
#include "Common/JXKit/NSString+JXKitDeserializing.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSClass.h"
#include "Foundation/NSFileManager.h"
#include "UIKit/NSString+UIKit.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIPasteboard.h"
#include "UIKit/UITableViewCell.h"
#include "core/DayTheme.h"
#include "core/FeedbackPresenter.h"
#include "core/NSGlobe.h"
#include "core/NSMsgSend.h"
#include "core/NSObject+UIViewBusy.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/RequestType.h"
#include "core/UIBkImageView.h"
#include "core/UIFilePath.h"
#include "model/NSDialogPost.h"
#include "model/ZizaJsonStatusParser.h"
#include "net/api/NSWeiBoNet.h"
#include "net/api/ServerResult.h"
#include "net/api/WBEngine.h"
#include "screens/seminar/UIQuestionSendView.h"
#include "screens/seminar/UISeminarToolViewCtrl.h"
#include "ui/feed/UIHomeViewCell.h"
#include "ui/framework/NSStatusShow.h"
#include "ui/framework/UILongPressMSG.h"

// A medium picture of the open detail's item: this tab lays the item out again.
NS_CLASS_IMPLEMENTATION(UISQuestionView) {
  c.answers("refreshDetail", &UISQuestionView::refreshDetail);
}

namespace {

// One reuse identifier serves the tip, end and post rows alike, because every dequeued cell is
// stripped and rebuilt.
constexpr std::string_view kQuestionCellIdentifier = "LeftViewTableCell";
constexpr CGFloat kListBottomSlack = 460;
// The tip's width across the row, and its room above and below when it takes more than a line.
constexpr CGFloat kTipWidth = 300;
constexpr CGFloat kTipMargin = 5;

// No file gives nullopt, which every caller here takes as no cache.
std::optional<std::string> readFile(const std::string& path) {
  return NSFileManager::defaultManager().contentsAtPath(path);
}

// Null posts are dropped and a failed parse gives an empty vector, so a caller must test the parse
// itself first to tell failure from an empty page.
std::vector<NSDialogPostPtr> rowsOf(const std::optional<std::vector<NSDialogPostPtr>>& parsed) {
  std::vector<NSDialogPostPtr> rows;
  if (parsed)
    for (const auto& post : *parsed)
      if (post) rows.push_back(post);
  return rows;
}

// Only the server result's success flag counts; the reply's text is parsed here and nowhere else.
bool succeeded(const Value& reply) {
  return ServerResult::resultWithJSONString(textOf(reply))->resultSuccess;
}

// A status counts as a repost only when its retweeted status is present with a nonzero id.
bool reposts(const StatusPtr& status) {
  return status && status->retweetedStatus && status->retweetedStatus->statusId != 0;
}

}  // namespace

UISQuestionView::~UISQuestionView() = default;

// With no seminar the id is sent as "0".
std::string UISQuestionView::eventIdText() const {
  return std::to_string(seminar() ? seminar()->seminarId : 0);
}

// An empty string when there is no net engine or no weibo engine.
std::string UISQuestionView::userID() const {
  auto net = NSWeiBoNet::getNetEngine();
  return net && net->weiboEngine() ? net->weiboEngine()->userID() : std::string();
}

// For example, status 1 or 3 with tab 1 gives "2", and status 2 with tab 3 gives "0". Any other
// pair gives "", and since that is not "0" every caller treats it as a post-list type.
std::string UISQuestionView::getTypeStr() const {
  int status = toolBarType(), tab = indexType();
  if (status == 1 || status == 3) {
    if (tab == 1) return "2";
    if (tab == 2) return "3";
    if (tab == 3) return "0";
  } else if (status == 2) {
    if (tab == 1) return "1";
    if (tab == 3) return "0";
  }
  return "";
}

// ---- loading

void UISQuestionView::initLoadData() {
  initView();
  // Separators are turned off because addSeparators draws each row's own lines.
  if (ctableView()) ctableView()->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
  UISeminarBaseView::initLoadData();
  page_ = 1;
  std::string type = getTypeStr();
  int status = toolBarType(), tab = indexType();
  // needAttend_ sets the follow mark for every row. 0 means no mark and 1 marks every row, as on
  // the follow list (status 1 or 2, tab 3). -1 looks each post up in the watch list through
  // checkHaveAttend.
  if (status == 3)
    needAttend_ = 0;
  else if ((status == 1 || status == 2) && tab == 1)
    needAttend_ = 0;
  else if ((status == 1 || status == 2) && tab == 3)
    needAttend_ = 1;
  else
    needAttend_ = -1;

  // The watch list is loaded only when marks may show.
  if (needAttend_ == 1 || needAttend_ == -1) {
    // Anything but an array in the file is no watch list.
    auto text = readFile(UIFilePath::getSeminarFilePath(0, seminar() ? seminar()->seminarId : 0));
    Value list = text ? objectFromJSONString(*text) : Value();
    // The list is replaced even when the file is missing or unreadable, so entries from another
    // seminar never carry over.
    watchDialogPostList_ = makeArray();
    if (list.isArray())
      for (const Value& entry : *list.array()) watchDialogPostList_->addObject(entry);
  }

  std::vector<NSDialogPostPtr> rows;
  // The follow list keeps one cache per seminar. Post lists key their first-page cache by maxId_,
  // event and type, and maxId_ still holds its previous value here (0 on a fresh view).
  if (type == "0") {
    auto text = readFile(UIFilePath::getSeminarFilePath(1, seminar() ? seminar()->seminarId : 0));
    if (text) rows = rowsOf(ZizaJsonStatusParser::parseToWenTiGenZong(*text));
  } else {
    auto text =
        readFile(UIFilePath::getSeminarFilePath(0, {std::to_string(maxId_), eventIdText(), type}));
    if (text) rows = rowsOf(ZizaJsonStatusParser::parseToDialogList(*text));
  }
  // Cached rows set the cursors exactly as a server page does.
  if (!rows.empty()) {
    takeRows(rows);
    if (ctableView()) ctableView()->reloadData();
    // An ended seminar's lists do not change: its cached copy stands until pulled.
    if (toolBarType() == 3) return;
  }
  refresh();
}

// Needs a nonempty rows, because front and back are read. For example, ids 120 down to 101 give
// maxId_ 120 and sinceId_ 100, so the next page starts just below the last row shown.
void UISQuestionView::takeRows(const std::vector<NSDialogPostPtr>& rows) {
  std::vector<Value> values;
  for (const auto& post : rows) values.emplace_back(post);
  setMutiArray(makeArray(std::move(values)));
  maxId_ = rows.front()->c_id;
  sinceId_ = rows.back()->c_id - 1;
}

// isInRefresh_ stays set until a callback clears it, and while it is set loadMoreData asks
// nothing.
void UISQuestionView::refresh() {
  isEnd_ = false;
  page_ = 1;
  isInRefresh_ = true;
  maxId_ = 0;
  std::string type = getTypeStr();
  // The callbacks hold this view weakly, so a reply arriving after the view is gone keeps nothing
  // alive.
  auto self = weakSelf<UISQuestionView>();
  if (type == "0") {
    if (!NSWeiBoNet::isLogined(kBindFollowList)) {
      // Unbound, the reader follows nothing here: the list offers what an empty one does rather
      // than a blank page (its send asks to bind again).
      if (mutiArray()->count() == 0) showQuestionInput();
      return;
    }
    // Arguments in order: event id, user, id "0", page "1".
    postNotification(
        kGlobeRequest,
        Value(makeArray({Value(eventIdText()), Value(userID()), Value("0"), Value("1")})),
        RequestType::FollowedSeminarPostDetails,
        selector(self, &UISQuestionView::attendListCallBack, "attendListCallBack:"),
        weakSelf<NSObject>());
    return;
  }
  // Arguments in order: type, page "1", id "0", event id.
  postNotification(
      kGlobeRequest, Value(makeArray({Value(type), Value("1"), Value("0"), Value(eventIdText())})),
      RequestType::SeminarPosts, selector(self, &UISQuestionView::listCallBack, "listCallBack:"),
      weakSelf<NSObject>());
}

void UISQuestionView::loadMoreData() {
  // A pull during a refresh only closes its own spinner.
  if (isInRefresh_) {
    doneMoreLocalTableView();
    return;
  }
  if (isEnd_) {
    showPrompt(NSLocalizedString(std::string(kNoMoreText)));
    doneMoreLocalTableView();
    return;
  }
  // page_ moves before the request; pageFailed or an empty later page moves it back.
  page_ += 1;
  if (getTypeStr() == "0")
    getDialogPostDetail(page_);
  else
    getDialogPost(page_);
}

// Page 1 sends maxId_ and later pages send sinceId_, the id below the last row held.
void UISQuestionView::getDialogPost(int page) {
  postNotification(
      kGlobeRequest,
      Value(
          makeArray({Value(getTypeStr()), Value(std::to_string(page)),
                     Value(std::to_string(page == 1 ? maxId_ : sinceId_)), Value(eventIdText())})),
      RequestType::SeminarPosts,
      selector(weakSelf<UISQuestionView>(), &UISQuestionView::listCallBack, "listCallBack:"),
      weakSelf<NSObject>());
  // Only later pages stop the activity indicator here.
  if (page > 1) stopActivityIndicatorViewAnimation();
}

void UISQuestionView::getDialogPostDetail(int page) {
  postNotification(kGlobeRequest,
                   Value(makeArray({Value(eventIdText()), Value(userID()),
                                    Value(std::to_string(page == 1 ? maxId_ : sinceId_)),
                                    Value(std::to_string(page))})),
                   RequestType::FollowedSeminarPostDetails,
                   selector(weakSelf<UISQuestionView>(), &UISQuestionView::attendListCallBack,
                            "attendListCallBack:"),
                   weakSelf<NSObject>());
  if (page > 1) stopActivityIndicatorViewAnimation();
}

// Needs nonempty rows. The reply text is merged into the first page's cache so that a cold start
// shows everything loaded, and the page's own file is then deleted.
void UISQuestionView::appendPage(const std::vector<NSDialogPostPtr>& rows, std::string_view reply,
                                 const std::string& firstPageFile, const std::string& pageFile) {
  for (const auto& post : rows) mutiArray()->addObject(Value(post));
  auto old = readFile(firstPageFile);
  ZizaJsonStatusParser::addInArray(
      firstPageFile, old ? std::optional<std::string_view>(*old) : std::nullopt, reply, false);
  NSFileManager::defaultManager().removeItemAtPath(pageFile);
  sinceId_ = rows.back()->c_id - 1;
}

void UISQuestionView::listCallBack(const Value& reply) {
  isInRefresh_ = false;
  std::string text = textOf(reply);
  auto parsed = ZizaJsonStatusParser::parseToDialogList(text);
  // An unreadable reply leaves the rows as they are.
  if (!parsed) {
    pageFailed();
    return;
  }
  auto rows = rowsOf(parsed);
  std::string type = getTypeStr();
  // Page one replaces the rows; an empty page one keeps them.
  if (page_ <= 1) {
    if (rows.empty()) {
      // A first page under a full page of rows means there is no more.
      if (mutiArray()->count() <= 19) isEnd_ = true;
      doneMoreLocalTableView();
      return;
    }
    takeRows(rows);
    // Every successful first page refreshes the follow marks, but only for a reader already logged
    // in, since no prompt should appear.
    if (NSWeiBoNet::isLoginedNoPrompt())
      postNotification(kGlobeRequest, Value(makeArray({Value(eventIdText()), Value(userID())})),
                       RequestType::FollowedSeminarPosts,
                       selector(weakSelf<UISQuestionView>(), &UISQuestionView::watchListCallback,
                                "watchListCallback:"),
                       weakSelf<NSObject>());
  } else if (rows.empty()) {
    // With 20 rows held, an empty page 2 sets page_ back to 1 and marks the end.
    page_ -= 1;
    isEnd_ = true;
    if (ctableView()) ctableView()->reloadData();
    doneMoreLocalTableView();
    return;
  } else {
    // Later pages are appended and cached under the post list's first-page file.
    appendPage(rows, text, UIFilePath::getSeminarFilePath(1, {eventIdText(), type}),
               UIFilePath::getSeminarFilePath(
                   2, {type, std::to_string(page_), eventIdText(), std::to_string(sinceId_)}));
  }
  if (ctableView()) ctableView()->reloadData();
  doneLoadingAllTableViewData();
}

void UISQuestionView::attendListCallBack(const Value& reply) {
  // Unlike listCallBack, the loading state is closed before the reply is even parsed.
  doneLoadingAllTableViewData();
  isInRefresh_ = false;
  std::string text = textOf(reply);
  auto parsed = ZizaJsonStatusParser::parseToWenTiGenZong(text);
  if (!parsed) {
    pageFailed();
    return;
  }
  auto rows = rowsOf(parsed);
  // An empty list that stays empty gets the question input rather than a blank table.
  if (mutiArray()->count() == 0 && rows.empty()) {
    showQuestionInput();
    return;
  }
  if (page_ <= 1) {
    if (rows.empty()) {
      if (mutiArray()->count() <= 19) isEnd_ = true;
      return;
    }
    takeRows(rows);
    // The reader bound since the input was laid and follows posts: they show.
    hideQuestionInput();
  } else if (rows.empty()) {
    page_ -= 1;
    isEnd_ = true;
  } else {
    // Follow list pages merge into its own cache, the same file unWatchDialogCallback trims.
    appendPage(rows, text, UIFilePath::getSeminarFilePath(3, {"0", eventIdText()}),
               UIFilePath::getSeminarFilePath(4, {eventIdText(), std::to_string(sinceId_)}));
  }
  if (ctableView()) ctableView()->reloadData();
}

void UISQuestionView::pageFailed() {
  // The page is asked again by the next pull.
  if (page_ > 1) page_ -= 1;
  // Closing the pull lets the next pull ask for the page again.
  doneMoreLocalTableView();
}

std::shared_ptr<UISeminarToolViewCtrl> UISQuestionView::screenShowingThis() {
  // A reply that arrives after the reader left this tab leaves the bar to the tab now shown.
  auto screen = std::dynamic_pointer_cast<UISeminarToolViewCtrl>(viewCtrl());
  // The screen counts only while its seminarView is this very view.
  return screen && screen->seminarView().get() == this ? screen : nullptr;
}

void UISQuestionView::showQuestionInput() {
  // Calling it again while the input shows does nothing. The input is created once at this view's
  // frame and is then only hidden and shown.
  if (queSV_ && !queSV_->isHidden()) return;
  if (queSV_) {
    queSV_->setHidden(false);
  } else {
    queSV_ = UIQuestionSendView::initWithFrame(frame());
    addSubview(queSV_);
  }
  // The bar's send button is set only while this tab is the one shown.
  if (auto screen = screenShowingThis()) screen->setQueSendBtn();
}

void UISQuestionView::hideQuestionInput() {
  if (!queSV_ || queSV_->isHidden()) return;
  // Editing ends before hiding, so the keyboard goes with the input.
  queSV_->endEditing(true);
  queSV_->setHidden(true);
  if (auto screen = screenShowingThis()) screen->setTabRightBtn(indexType());
}

void UISQuestionView::watchListCallback(const Value& reply) {
  Value list = objectFromJSONString(textOf(reply));
  // A non-array reply keeps the current list; an array replaces it entirely.
  if (!list.isArray()) return;
  watchDialogPostList_ = makeArray();
  for (const Value& entry : *list.array()) watchDialogPostList_->addObject(entry);
  // The table reloads only when there are both marks and rows to show them on.
  if (watchDialogPostList_->count() > 0 && mutiArray()->count() > 0 && ctableView())
    ctableView()->reloadData();
}

void UISQuestionView::writeWatchList() const {
  Value json = JSONString(watchDialogPostList_);
  // If serialization fails, nothing is written.
  if (!json.isString()) return;
  writeToFile(UIFilePath::getSeminarFilePath(0, seminar() ? seminar()->seminarId : 0),
              json.string(), true);
}

std::shared_ptr<NSDialogPost> UISQuestionView::postWithBlog(int64_t blogId) const {
  // Scans linearly and returns the first row with that blog id.
  for (const Value& row : *mutiArray())
    if (auto post = row.object<NSDialogPost>(); post && post->c_ziza_blog_Id == blogId) return post;
  return nullptr;
}

void UISQuestionView::watchDialogCallback(const Value& reply, int64_t blogId) {
  if (!succeeded(reply)) return;
  // Like every other follow, heard only while the sound setting is on.
  if (UIBkImageView::getCurSelect(9)) NSStatusShow::engine()->guanzhuSound();
  // The post is found by the blog id that was sent, so a row pressed later is never the one
  // marked.
  auto post = postWithBlog(blogId);
  if (!post) return;
  // The entry carries c_ziza_blog_Id, the key that checkHaveAttend and unWatchDialogCallback match
  // on.
  watchDialogPostList_->addObject(Value(makeDictionary({
      {"Id", Value("0")},
      {"c_event_id", Value(int(post->c_event_id))},
      {"c_ziza_Id", Value(int64_t(post->c_ziza_Id))},
      {"c_ziza_blog_Id", Value(int64_t(post->c_ziza_blog_Id))},
  })));
  writeWatchList();
  if (ctableView()) ctableView()->reloadData();
}

void UISQuestionView::unWatchDialogCallback(const Value& reply, int64_t postId) {
  if (!succeeded(reply)) return;
  // The confirmation shows even when the post has already left the list.
  showPrompt(NSLocalizedString("CANCEL_ATTEND_SEMINAR_OK"));
  long index = -1;
  for (size_t i = 0; i < mutiArray()->count(); ++i) {
    auto post = mutiArray()->objectAtIndex(i).object<NSDialogPost>();
    if (post && post->c_id == postId) {
      index = long(i);
      break;
    }
  }
  // A post no longer in the rows leaves the watch list and the caches untouched.
  if (index < 0) return;
  auto post = mutiArray()->objectAtIndex(size_t(index)).object<NSDialogPost>();
  // Only the first entry with the post's blog id is removed.
  for (size_t i = 0; i < watchDialogPostList_->count(); ++i) {
    Value entry = watchDialogPostList_->objectAtIndex(i);
    if (entry.isDictionary() &&
        entry.dictionary()->objectForKey("c_ziza_blog_Id").longLongValue() ==
            post->c_ziza_blog_Id) {
      watchDialogPostList_->removeObjectAtIndex(i);
      break;
    }
  }
  writeWatchList();
  // The follow list's cache loses the post itself, found by its id.
  std::string cacheFile = UIFilePath::getSeminarFilePath(3, {"0", eventIdText()});
  if (auto old = readFile(cacheFile)) {
    auto cached = rowsOf(ZizaJsonStatusParser::parseToWenTiGenZong(*old));
    for (size_t i = 0; i < cached.size(); ++i)
      if (cached[i]->c_id == postId) {
        // The index is the post's position in the parsed cache, which is passed as the array index
        // to remove.
        ZizaJsonStatusParser::removeInArray(cacheFile, *old, int32_t(i));
        break;
      }
  }
  // The row goes only after the files are updated; an emptied list brings back the question input.
  mutiArray()->removeObjectAtIndex(size_t(index));
  if (ctableView()) ctableView()->reloadData();
  if (mutiArray()->count() == 0) showQuestionInput();
}

int UISQuestionView::checkHaveAttend(int64_t blogId) const {
  // Non-dictionary entries are skipped; the first blog id match decides.
  for (const Value& entry : *watchDialogPostList_)
    if (entry.isDictionary() &&
        entry.dictionary()->objectForKey("c_ziza_blog_Id").longLongValue() == blogId)
      return 2;
  return -1;
}

int UISQuestionView::checkHaveAttendByItem(const NSDialogPost& post) const {
  return checkHaveAttend(post.c_ziza_blog_Id);
}

bool UISQuestionView::canSendWatch() {
  // A send is offered only while the list is empty, which is when the question input lies over it.
  return mutiArray()->count() == 0;
}

void UISQuestionView::sendWatch() {
  // Without a visible input nothing happens. Unbound, the keyboard is raised instead of sending.
  if (!queSV_ || queSV_->isHidden()) return;
  if (NSWeiBoNet::isLogined(1))
    queSV_->sendWatch();
  else
    queSV_->popKeyBoard();
}

// ---- the long press and its sheet

void UISQuestionView::LongPress(const Value& recognizerValue) {
  // The path is stored before the state check because pressedPost reads it. Only the Began state
  // opens the sheet, so the rest of the same press does nothing.
  auto press = recognizerValue.object<UILongPressMSG>();
  if (!press || !press->selectPath()) return;
  setCurPressPath(press->selectPath());
  auto post = pressedPost();
  if (!post || !post->c_ziza_blogcontent || press->state() != UIGestureRecognizerState::Began)
    return;
  auto sheet = std::make_shared<UIActionSheet>(
      press->msg(), weakSelf<UIActionSheetDelegate>(), NSLocalizedString("CancelButtonTitle"), "",
      std::vector<std::string>{NSLocalizedString("Retweets"), NSLocalizedString("Comment"),
                               "邮件分享", "复制微博"});
  sheet->setTag(kSheetTag);
  sheet->showInView(self<UIView>());
}

void UISQuestionView::actionSheetClickedButtonAtIndex(const std::shared_ptr<UIActionSheet>& sheet,
                                                      long index) {
  // A cancel, or a pick with no pressed post or blog, does nothing.
  if (!sheet || index == sheet->cancelButtonIndex()) return;
  auto post = pressedPost();
  StatusPtr blog = post ? post->c_ziza_blogcontent : nullptr;
  if (!blog) return;
  // The buttons below numberOfButtons − 3 need a bound account, leaving mail and copy free. A
  // refused pick is kept in evenItem as the sheet and its index for bindAccountOk to replay.
  if (index < sheet->numberOfButtons() - 3) {
    if (!NSWeiBoNet::isLogined(kBindSheet)) {
      setEvenItem(Value(
          makeArray({Value(std::static_pointer_cast<NSObject>(sheet)), Value(int64_t(index))})));
      return;
    }
  }
  switch (index) {
    case 0:
      contentAction(2);
      return;
    case 1:
      contentAction(3);
      return;
    case 2:
      if (auto screen = std::dynamic_pointer_cast<UISeminarToolViewCtrl>(viewCtrl()))
        screen->sendEmailData(blog);
      return;
    case 3:
      // The blog's text goes to the general pasteboard as plain UTF-8.
      if (auto board = UIPasteboard::pasteboardWithName("general", true))
        board->setData(blog->getPasteboardString(), "public.utf8-plain-text");
      return;
    default:
      return;
  }
}

// kBindFollowList reloads the follow list. kBindSheet replays the kept sheet pick, clearing it
// first so that a later bind cannot replay it again. Any other bind goes to the base class.
void UISQuestionView::bindAccountOk(const Value& notification) {
  auto msg = NSMsgSend::fromNotification(notification);
  if (msg && msg->type == kBindFollowList) {
    refresh();
    return;
  }
  if (msg && msg->type == kBindSheet) {
    Value kept = evenItem();
    setEvenItem(Value());
    if (!kept.isArray() || kept.array()->count() < 2) return;
    auto sheet = kept.array()->objectAtIndex(0).object<UIActionSheet>();
    actionSheetClickedButtonAtIndex(sheet, long(kept.array()->objectAtIndex(1).longLongValue()));
    return;
  }
  UISeminarBaseView::bindAccountOk(notification);
}

void UISQuestionView::refreshDetail() {
  if (contentView()) contentView()->reloadContentCell();
}

// ---- table

bool UISQuestionView::isEndRow(long row) {
  // The end row comes after every post and the tip. For example, a tip and 20 posts put the tip at
  // row 0, posts at rows 1–20 and the end at row 21.
  return isEnd_ && mutiArray()->count() > 0 &&
         row == long(mutiArray()->count()) + (hasTip() ? 1 : 0);
}

long UISQuestionView::tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>&, long) {
  long count = long(mutiArray()->count());
  // Counting rows also tells the base class whether a tip row leads.
  setHaveTitleText(hasTip());
  if (hasTip()) ++count;
  // The end row is added only when posts exist.
  if (count > 0 && isEnd_ && mutiArray()->count() > 0) ++count;
  return count;
}

CGFloat UISQuestionView::tipRowHeight() const {
  // The tip is measured wrapping within 300 wide, up to 1000 high, with 5 above and below. A tip
  // measuring 37.4 gives ceil 38 + 10 = 48; a one-line tip stays at 30.
  CGSize size = sizeWithFont(*textInfo(), NSGlobe::getEngine()->textFont(),
                             CGSizeMake(kTipWidth, 1000), UILineBreakModeCharacterWrap);
  return std::max(kTextRowHeight, std::ceil(size.height) + 2 * kTipMargin);
}

CGFloat UISQuestionView::tableViewHeightForRowAtIndexPath(const std::shared_ptr<UITableView>&,
                                                          const NSIndexPath& indexPath) {
  // The tip is checked first, then the end row; a row without a post gets no height.
  if (hasTip() && indexPath.row == 0) return tipRowHeight();
  if (isEndRow(indexPath.row)) return kTextRowHeight;
  auto post = recordAtRow(indexPath.row).object<NSDialogPost>();
  if (!post) return 0;
  return UIHomeViewCell::getSeminarHeightForCellRowAtIndexPath(
      indexPath, post->c_ziza_blogcontent, ListKind::EditorSuggestion,
      weakSelf<UIHomeViewCellDelegate>(), true);
}

void UISQuestionView::addSeparators(const std::shared_ptr<UIView>& content, long row,
                                    CGFloat height) {
  // The line is indented under a post whose row below quotes another.
  CGFloat inset = 0;
  // The line is indented when the row below holds a repost.
  if (auto below = recordAtRow(row + 1).object<NSDialogPost>();
      below && reposts(below->c_ziza_blogcontent))
    inset = 8;
  bool day = NSGlobe::getEngine()->getCurThemeSelect() == 1;
  // Two 1-point lines are drawn: a dark one at height − 1 and a light one at height. Both start at
  // x 15 + inset with width 290 − inset, so the right edge stays at 305. Theme 1 uses light grey
  // over white.
  auto dark = std::make_shared<UIView>(CGRectMake(15 + inset, height - 1, 290 - inset, 1));
  dark->setBackgroundColor(day ? UIColor::lightGrayColor() : UIColor::blackColor());
  content->addSubview(dark);
  auto light = std::make_shared<UIView>(CGRectMake(15 + inset, height, 290 - inset, 1));
  light->setBackgroundColor(day ? UIColor::whiteColor() : UIColor::colorWithWhite(1, 0.2));
  content->addSubview(light);
}

std::shared_ptr<UITableViewCell> UISQuestionView::tableViewCellForRowAtIndexPath(
    const std::shared_ptr<UITableView>& tableView, const NSIndexPath& indexPath) {
  auto cell = tableView->dequeueReusableCellWithIdentifier(std::string(kQuestionCellIdentifier));
  if (!cell)
    cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default,
                                             std::string(kQuestionCellIdentifier));
  // Subviews and recognizers are copied before removal because removing them changes the lists
  // being walked.
  for (const auto& sub : std::vector<std::shared_ptr<UIView>>(cell->contentView()->subviews()))
    sub->removeFromSuperview();
  cell->textLabel()->setText("");
  for (const auto& recognizer :
       std::vector<std::shared_ptr<UIGestureRecognizer>>(cell->gestureRecognizers()))
    cell->removeGestureRecognizer(recognizer);
  cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
  auto content = cell->contentView();
  long row = indexPath.row;
  // The cell's content is laid out to the height the table was given for this row.
  CGFloat height = tableViewHeightForRowAtIndexPath(tableView, indexPath);
  auto font = NSGlobe::getEngine()->textFont();

  if (hasTip() && row == 0) {
    // A tip longer than the row is wide goes on as many lines as it needs.
    auto tip = std::make_shared<UILabel>(CGRectMake((320 - kTipWidth) / 2, 0, kTipWidth, height));
    tip->setNumberOfLines(0);
    tip->setLineBreakMode(UILineBreakModeCharacterWrap);
    tip->setBackgroundColor(UIColor::clearColor());
    tip->setTextAlignment(UITextAlignmentCenter);
    // Red reads on the day paper only; at night the tip takes the theme's text colour.
    tip->setTextColor(isDayTheme() ? UIColor::redColor() : UIBkImageView::getFontColor());
    tip->setFont(font);
    tip->setText(*textInfo());
    content->addSubview(tip);
    addSeparators(content, row, height);
  } else if (isEndRow(row)) {
    auto end = std::make_shared<UILabel>(CGRectMake(0, 0, 320, kTextRowHeight));
    end->setBackgroundColor(UIColor::clearColor());
    end->setTextAlignment(UITextAlignmentCenter);
    end->setFont(font);
    end->setTextColor(NSGlobe::getEngine()->getCurThemeSelect() == 1
                          ? UIColor::blackColor()
                          : UIBkImageView::getFontColor());
    end->setText(std::string(kEndText));
    content->addSubview(end);
  } else if (auto post = recordAtRow(row).object<NSDialogPost>()) {
    int attend = needAttend_;
    // With -1, each post is looked up in the watch list, and its mark is stored on the post.
    if (attend == -1) attend = checkHaveAttendByItem(*post);
    post->needAttend = attend;
    auto item = UIHomeViewCell::initWithSeminarItem(
        post->c_ziza_blogcontent, weakSelf<UIHomeViewCellDelegate>(), ListKind::OnlineSeminar,
        indexPath, row % 2 != 0, true, !isInScrolling_, attend, post->c_type);
    content->addSubview(item);
    // Each post row gets a fresh long press carrying its path and the author's screen name for the
    // sheet.
    auto press = std::make_shared<UILongPressMSG>(
        selector(weakSelf<UISQuestionView>(), &UISQuestionView::LongPress, "LongPress:"));
    press->setSelectPath(indexPath);
    auto blog = post->c_ziza_blogcontent;
    press->setMsg(blog && blog->user ? blog->user->screenName : std::string());
    cell->addGestureRecognizer(press);
    addSeparators(content, row, height);
  }
  resetMoveView();
  return cell;
}

void UISQuestionView::tableViewDidSelectRowAtIndexPath(
    const std::shared_ptr<UITableView>& tableView, const NSIndexPath& indexPath) {
  // The tip and end rows are deselected and never reach the base selection.
  if ((hasTip() && indexPath.row == 0) || isEndRow(indexPath.row)) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    return;
  }
  UISeminarBaseView::tableViewDidSelectRowAtIndexPath(tableView, indexPath);
}

void UISQuestionView::scrollViewWillBeginDragging(const std::shared_ptr<UIScrollView>& scrollView) {
  // Cells built while this is set are told that scrolling is under way.
  isInScrolling_ = true;
  UISeminarBaseView::scrollViewWillBeginDragging(scrollView);
}

void UISQuestionView::scrollViewDidEndDraggingWillDecelerate(
    const std::shared_ptr<UIScrollView>& scrollView, bool decelerate) {
  UISeminarBaseView::scrollViewDidEndDraggingWillDecelerate(scrollView, decelerate);
  // A drag released with no speed ends the scroll right away.
  if (!decelerate) scrollViewDidEndDecelerating(scrollView);
}

void UISQuestionView::scrollViewDidEndDecelerating(
    const std::shared_ptr<UIScrollView>& scrollView) {
  UISeminarBaseView::scrollViewDidEndDecelerating(scrollView);
  // Near the bottom of the content resetMoveView is called. For example, content 1000 high at
  // offset 540 gives 540 + 460 − 1000 = 0.
  if (scrollView && std::fabs(scrollView->contentOffset().y + kListBottomSlack -
                              scrollView->contentSize().height) <= 50)
    resetMoveView();
  isInScrolling_ = false;
  // With fewer than two rows, no downloads are restarted.
  if (mutiArray()->count() < 2 || !ctableView()) return;
  for (const auto& cell : ctableView()->visibleCells())
    for (const auto& sub : cell->contentView()->subviews())
      if (auto item = std::dynamic_pointer_cast<UIHomeViewCell>(sub)) {
        item->reStartDownload();
        break;
      }
}
