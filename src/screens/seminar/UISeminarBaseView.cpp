/*
 * Implements the seminar tab base: setUp builds the table between the bars and watches network
 * changes, and a row tap goes through tableViewDidSelectRowAtIndexPath to startDetailAnimal. That
 * method copies the row's UIHomeViewCell into contentView_, moves the other visible rows away and
 * records their frames in anmiDic_ so that endDetailAnimation can put them back. animatedStop runs
 * after both animations: after the open it starts the detail's table, and after the close it drops
 * the detail and replays the reloads held in reFreshArray_ and needLaterRefresh_. The delegate
 * methods find the pressed post through curPressPath_ and mutiArray_. They then open composers,
 * profiles, web pages or article readers from viewCtrl, or post kGlobeRequest notifications whose
 * replies come back through weak selectors.
 */
#include "screens/seminar/UISeminarBaseView.h"

#include <algorithm>

#include "Common/JXKit/NSString+JXKitDeserializing.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSClass.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSString.h"
#include "UIKit/UIAlertView.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIPanGestureRecognizer.h"
#include "UIKit/UITableViewCell.h"
#include "core/FeedbackPresenter.h"
#include "core/NSMsgSend.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/RequestType.h"
#include "core/UIFilePath.h"
#include "model/NSDialogPost.h"
#include "model/NSSHost.h"
#include "net/api/ClientRequest.h"
#include "net/api/NSWeiBoNet.h"
#include "net/api/ServerResult.h"
#include "net/http/Reachability.h"
#include "screens/seminar/UISTalkView.h"
#include "screens/seminar/UISeminarToolViewCtrl.h"
#include "screens/seminar/UISeminiarWriteViewCtrl.h"
#include "ui/feed/UIHomeViewCell.h"
#include "ui/framework/PHProgressHUD.h"
#include "ui/framework/ScreenOpeners.h"
#include "ui/framework/UINavibarBaseViewCtrl.h"
#include "ui/framework/WebViewCtrl.h"
#include "ui/widgets/UIPhotoViewCtrl.h"
#include "ui/widgets/UIZMTextView.h"

// The optional calls of the seminar rows and of the detail view the tab views take.
NS_CLASS_IMPLEMENTATION(UISeminarBaseView) {
  // Registers the selector names under which the rows and the detail can reach these members
  // dynamically; each string has one colon per argument, as the two-argument commentAction is
  // named "commentAction:comment:".
  c.answers("seminarAction:", &UISeminarBaseView::seminarAction)
      .answers("seminarAskAction:", &UISeminarBaseView::seminarAskAction)
      .answers("seminarWatchAction:", &UISeminarBaseView::seminarWatchAction)
      .answers("showHead:", &UISeminarBaseView::showHead)
      .answers("showInfo", &UISeminarBaseView::showInfo)
      .answers("openURL:", &UISeminarBaseView::openURL)
      .answers("replyComment:", &UISeminarBaseView::replyComment)
      .answers("lineAction:", &UISeminarBaseView::lineAction)
      .answers("DownloadOver:", &UISeminarBaseView::DownloadOver)
      .answers("contentAction:", &UISeminarBaseView::contentAction)
      .answers("getNextPage:", &UISeminarBaseView::getNextPage)
      .answers("commentAction:comment:", &UISeminarBaseView::commentAction)
      .answers("getSeminarId", &UISeminarBaseView::getSeminarId)
      .answers("getChannelId", &UISeminarBaseView::getChannelId)
      .answers("returnAction:", &UISeminarBaseView::returnAction)
      .answers("openArticleView:fromChannel:", &UISeminarBaseView::openArticleView);
}

namespace {

// One reuse identifier for every cell this base dequeues, so all of them share one reuse pool.
constexpr std::string_view kSeminarCellIdentifier = "LeftViewTableCell";

// Decimal text of a 64-bit id, as the request arrays carry ids as strings.
std::string lld(long long n) {
  return std::to_string(n);
}

// "//@author:text" of a status's own text when it reposts another status.
std::string repostChain(const StatusPtr& status) {
  // Gives empty text when the status reposts nothing or the reposted status has id 0; otherwise a
  // user "a" with text "b" gives "//@a:b", and a missing user gives "//@:b".
  if (!status || !status->retweetedStatus || status->retweetedStatus->statusId == 0) return "";
  return "//@" + (status->user ? status->user->screenName : std::string()) + ":" + status->text;
}

std::string officialMention() {
  // The trailing space ends the mention, so text typed after it stays apart from the localized
  // account name.
  return "@" + NSLocalizedString("OfficeSourceSubject") + " ";
}

bool fileExists(const std::optional<std::string>& path) {
  // A nullopt path is false without asking the file manager.
  return path && NSFileManager::defaultManager().fileExistsAtPath(*path);
}

}  // namespace

UISeminarBaseView::UISeminarBaseView(CGRect frame) : UIBaseView(frame) {}

// Drops the observations added in setUp and openArticleView, which were keyed by this view's weak
// pointer.
UISeminarBaseView::~UISeminarBaseView() {
  removeObserver(weak_from_this());
}

void UISeminarBaseView::setUp() {
  // The table is built only on the first setUp; later calls keep it but still reset the array and
  // the frame map. A 460-high view gets a table from 44 to 416, leaving 44 above for the
  // navigation bar and 44 below for the tab bar.
  if (!ctableView_) {
    CGRect f = frame();
    ctableView_ = std::make_shared<UITableView>(
        CGRectMake(f.origin.x, 44, f.size.width, f.size.height - 88), UITableViewStyle::Plain);
    ctableView_->setDelegate(weakSelf<UITableViewDelegate>());
    ctableView_->setDataSource(weakSelf<UITableViewDataSource>());
    ctableView_->setBackgroundColor(UIColor::clearColor());
    ctableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    addSubview(ctableView_);
  }
  mutiArray_ = makeArray();
  anmiDic_.clear();
  // Each network change now reaches reachabilityChanged.
  addObserverWithSelector(weak_from_this(),
                          selector(weakSelf<UISeminarBaseView>(),
                                   &UISeminarBaseView::reachabilityChanged, "reachabilityChanged:"),
                          kReachabilityChangedNotification);
}

void UISeminarBaseView::reachabilityChanged(const Value&) {
  // While a detail is open, a reload would lay out again the cells whose frames anmiDic_ holds for
  // the close, so it is deferred to reloadDownImageCell.
  if (isInDetail_)
    needLaterRefresh_ = true;
  else if (ctableView_)
    ctableView_->reloadData();
}

// ---- what the screen calls

void UISeminarBaseView::addPanGesture() {
  // Only the seminar screen has the userPinned handler; under any other controller no gesture is
  // added.
  auto screen = std::dynamic_pointer_cast<UISeminarToolViewCtrl>(viewCtrl());
  if (!screen) return;
  addGestureRecognizer(std::make_shared<UIPanGestureRecognizer>(
      selector(screen->weakSelf<UISeminarToolViewCtrl>(), &UISeminarToolViewCtrl::userPinned,
               "userPinned:")));
}

void UISeminarBaseView::initLoadData() {
  // Each tip whose index matches this tab overwrites textInfo_, so the last match wins; with no
  // match textInfo_ keeps its old value.
  if (!seminar_ || !seminar_->tipList) return;
  for (const auto& tip : *seminar_->tipList)
    if (tip && tip->index == indexType_) textInfo_ = tip->c_tip;
}

void UISeminarBaseView::cancelViewCtrl() {
  cancelView();
}

void UISeminarBaseView::cancelView() {
  // Cancels the net engine's requests, stops the spinner, posts a Cancel on the global request
  // channel and clears the client request's string action, so a reply that still arrives has no
  // action to call.
  if (auto net = NSWeiBoNet::getNetEngine()) net->cancel();
  feedbackPresenter()->stopActivityIndicatorViewAnimation();
  postNotification(kGlobeRequest, Value(makeArray()), RequestType::Cancel);
  if (auto client = ClientRequest::engine()) client->setStringAction(Selector(), {});
}

OriginalArticlePtr UISeminarBaseView::getArticle() const {
  // Null whenever no detail is open.
  return contentView_ ? contentView_->article() : nullptr;
}

void UISeminarBaseView::returnAction(const Value&) {
  // The detail's return acts as its action code 1: requests are cancelled and the detail closes.
  contentAction(1);
}

// ---- table

std::shared_ptr<UITableViewCell> UISeminarBaseView::tableViewCellForRowAtIndexPath(
    const std::shared_ptr<UITableView>& tableView, const NSIndexPath&) {
  auto cell = tableView->dequeueReusableCellWithIdentifier(std::string(kSeminarCellIdentifier));
  if (!cell)
    cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default,
                                             std::string(kSeminarCellIdentifier));
  // The subviews are copied before removal, because removeFromSuperview changes the live list that
  // is being iterated.
  for (const auto& sub : std::vector<std::shared_ptr<UIView>>(cell->contentView()->subviews()))
    sub->removeFromSuperview();
  cell->textLabel()->setText("");
  cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
  resetMoveView();
  return cell;
}

void UISeminarBaseView::tableViewDidSelectRowAtIndexPath(
    const std::shared_ptr<UITableView>& tableView, const NSIndexPath& indexPath) {
  // curPressPath_ is what pressedPost and getNextPage read later, and isInDetail_ is set before
  // the animation so that network reloads wait from this point on.
  tableView->deselectRowAtIndexPath(indexPath, true);
  curPressPath_ = indexPath;
  isInDetail_ = true;
  // Rows of the talk tab open no detail.
  if (!dynamic_cast<UISTalkView*>(this)) startDetailAnimal(tableView, indexPath);
}

void UISeminarBaseView::scrollViewWillBeginDragging(const std::shared_ptr<UIScrollView>&) {
  // Starting a drag calls resetMoveView, as building a cell does.
  resetMoveView();
}

void UISeminarBaseView::scrollViewDidScroll(const std::shared_ptr<UIScrollView>& scrollView) {
  UIBaseView::scrollViewDidScroll(scrollView);
}

void UISeminarBaseView::scrollViewDidEndDraggingWillDecelerate(
    const std::shared_ptr<UIScrollView>& scrollView, bool decelerate) {
  UIBaseView::scrollViewDidEndDraggingWillDecelerate(scrollView, decelerate);
}

void UISeminarBaseView::scrollViewDidEndDecelerating(
    const std::shared_ptr<UIScrollView>& scrollView) {
  UIBaseView::scrollViewDidEndDecelerating(scrollView);
}

Value UISeminarBaseView::recordAtRow(long row) const {
  // With a tip, row 0 is the tip and row 3 gives record 2. Row 0 gives -1 and so an empty Value,
  // as does any row past the array.
  long k = hasTip() ? row - 1 : row;
  if (!mutiArray_ || k < 0 || k >= long(mutiArray_->count())) return Value();
  return mutiArray_->objectAtIndex(size_t(k));
}

std::shared_ptr<NSDialogPost> UISeminarBaseView::pressedPost() const {
  // Null when no row was pressed.
  if (!curPressPath_) return nullptr;
  return recordAtRow(curPressPath_->row).object<NSDialogPost>();
}

// ---- the detail

namespace {

void setBarsHidden(const std::shared_ptr<UIViewController>& controller, bool hidden) {
  // The seminar screen is checked first, then any UINavibarBaseViewCtrl; any other controller
  // keeps its bars.
  if (auto screen = std::dynamic_pointer_cast<UISeminarToolViewCtrl>(controller))
    screen->setNavigationBarHide(hidden);
  else if (auto barred = std::dynamic_pointer_cast<UINavibarBaseViewCtrl>(controller))
    barred->setNavigationBarHide(hidden);
}

}  // namespace

void UISeminarBaseView::startDetailAnimal(const std::shared_ptr<UITableView>& tableView,
                                          const NSIndexPath& indexPath) {
  // cellForRowAtIndexPath gives null for a row that is off screen, and then nothing opens.
  auto cell = tableView ? tableView->cellForRowAtIndexPath(indexPath) : nullptr;
  std::shared_ptr<UIHomeViewCell> itemView;
  if (cell) {
    for (const auto& sub : cell->contentView()->subviews())
      if ((itemView = std::dynamic_pointer_cast<UIHomeViewCell>(sub))) break;
  }
  if (!cell || (!itemView && !contentView_)) {
    // A row without an item (the tip) opens nothing.
    isInDetail_ = false;
    return;
  }
  // Bars hide before the animation, so the detail can cover the whole view.
  setBarsHidden(viewCtrl(), true);
  PHProgressHUD::hideBar(weakSelf<UIView>().lock());
  // The rest of a double tap lands on the growing detail: the list takes no touch until the
  // detail stands, as none of its buttons was meant.
  setUserInteractionEnabled(false);
  anmiDic_.clear();

  // o is the scroll offset and y is the row's top in content coordinates, so y - o is where the
  // row shows within the table.
  const CGFloat o = tableView->contentOffset().y;
  const CGRect cellFrame = cell->frame();
  const CGFloat y = cellFrame.origin.y, h = cellFrame.size.height;
  if (!contentView_) {
    // The detail wraps a copy of the row's item view that keeps the row's delete permission, and
    // starts 320 wide exactly over the row.
    auto copy = itemView->copyWithZone();
    copy->setCanDelete(itemView->canDelete());
    contentView_ = UIContentView::initWithContent(copy, CGRectMake(0, y - o, 320, h));
    contentView_->setActionType(ListKind::OnlineSeminar);
    contentView_->setConDelegate(weakSelf<UIContentViewDelegate>());
  }
  // Added on every open and made transparent, so that the alpha change inside the animation fades
  // it in.
  addSubview(contentView_);
  contentView_->checkForHelp();
  contentView_->setAlpha(0);

  // Every frame and alpha set before commitAnimations animates over kDetailSeconds; animatedStop
  // receives the animation name, which tells the open from the close.
  UIView::beginAnimations(kOpenAnimation);
  UIView::setAnimationDuration(kDetailSeconds);
  UIView::setAnimationCurve(UIViewAnimationCurve::EaseInOut);
  UIView::setAnimationDelegate(weak_from_this());
  UIView::setAnimationDidStopSelector(
      selector(weakSelf<UISeminarBaseView>(), &UISeminarBaseView::animatedStop, "animatedStop:"));
  for (const auto& visible : tableView->visibleCells()) {
    auto path = tableView->indexPathForCell(visible);
    if (!path) continue;
    CGRect frame = visible->frame();
    // Every visible cell's original frame is kept, the pressed one too, so endDetailAnimation can
    // restore all of them.
    anmiDic_[*path] = frame;
    if (visible == cell) continue;
    // With o=100, y=250, h=80: a cell above at 170 moves up by 150 to 20, off the top; a cell
    // below at 330 moves down by 372-230=142 to 472, off the bottom.
    if (frame.origin.y < y)
      frame.origin.y -= y - o;
    else
      frame.origin.y += kListHeight - (h + y - o);
    visible->setFrame(frame);
  }
  // The pressed row grows to fill the visible list: its top goes to the offset and its height to
  // kListHeight.
  CGRect filled = cellFrame;
  filled.origin.y = o;
  filled.size.height = kListHeight;
  cell->setFrame(filled);
  contentView_->setAlpha(1);
  contentView_->reloadContent();
  // It grows from the row to the whole view, toolbar on the screen, wherever the row was.
  CGRect whole = contentView_->frame();
  whole.origin.y = 0;
  contentView_->setFrame(whole);
  UIView::commitAnimations();
}

void UISeminarBaseView::endDetailAnimation() {
  setBarsHidden(viewCtrl(), false);
  // Touches stay off until animatedStop re-enables them.
  setUserInteractionEnabled(false);
  UIView::beginAnimations(kCloseAnimation);
  UIView::setAnimationDuration(kDetailSeconds);
  UIView::setAnimationCurve(UIViewAnimationCurve::EaseInOut);
  UIView::setAnimationDelegate(weak_from_this());
  UIView::setAnimationDidStopSelector(
      selector(weakSelf<UISeminarBaseView>(), &UISeminarBaseView::animatedStop, "animatedStop:"));
  if (contentView_) contentView_->setAlpha(0);
  // Only cells still on screen at their recorded paths get their frames back; the pressed row is
  // among them.
  if (ctableView_)
    for (const auto& [path, frame] : anmiDic_)
      if (auto cell = ctableView_->cellForRowAtIndexPath(path)) cell->setFrame(frame);
  UIView::commitAnimations();
}

void UISeminarBaseView::animatedStop(const Value& animationName) {
  // Only kCloseAnimation counts as a close; any other name is handled as the end of an open.
  if (animationName.isString() && animationName.string() == kCloseAnimation) {
    isInDetail_ = false;
    anmiDic_.clear();
    // The detail is moved out first, so contentView_ is already null while removeAllView runs.
    if (auto closing = std::move(contentView_)) closing->removeAllView();
    contentView_.reset();
    // Runs after isInDetail_ is false and contentView_ is null, so the held reloads now apply
    // directly.
    reloadDownImageCell();
  } else if (contentView_) {
    contentView_->startLoadTableView();
  }
  // Ends the touch lock set by both the open and the close.
  setUserInteractionEnabled(true);
}

void UISeminarBaseView::DownloadOver(const NSIndexPath& indexPath) {
  // Rows past the table or past the records plus the tip row are ignored; with 5 records and a
  // tip, rows 0 to 5 pass.
  if (!ctableView_ || indexPath.row >= ctableView_->numberOfRowsInSection(0) || !mutiArray_ ||
      indexPath.row >= long(mutiArray_->count()) + (hasTip() ? 1 : 0))
    return;
  // While a detail exists, even during its close, the reload is queued once per row number,
  // whatever the section.
  if (contentView_) {
    for (const auto& path : reFreshArray_)
      if (path.row == indexPath.row) return;
    reFreshArray_.push_back(indexPath);
    return;
  }
  ctableView_->reloadRowsAtIndexPaths({indexPath}, UITableViewRowAnimation::None);
}

void UISeminarBaseView::reloadDownImageCell() {
  // The vector is cleared after the move, since a moved-from vector is valid but its contents are
  // unspecified.
  auto rows = std::move(reFreshArray_);
  reFreshArray_.clear();
  if (ctableView_) {
    std::vector<NSIndexPath> present;
    for (const auto& path : rows)
      if (path.row < ctableView_->numberOfRowsInSection(0)) present.push_back(path);
    if (!present.empty())
      ctableView_->reloadRowsAtIndexPaths(present, UITableViewRowAnimation::None);
  }
  // The deferred network-change reload runs after the row reloads and replaces them with a full
  // reload.
  if (needLaterRefresh_) {
    needLaterRefresh_ = false;
    if (ctableView_) ctableView_->reloadData();
  }
}

std::shared_ptr<UIHomeViewCell> UISeminarBaseView::getNextPage(bool previous) {
  if (!curPressPath_ || !mutiArray_) return nullptr;
  // With haveTitleText_ set, pressed row 4 is record 3, so "next" gives record 4 and "previous"
  // gives record 2; past either end only a prompt is shown.
  long k = curPressPath_->row - (haveTitleText_ ? 1 : 0);
  k += previous ? -1 : 1;
  if (k < 0) {
    showPrompt("已经是第一条了!");
    return nullptr;
  }
  if (k >= long(mutiArray_->count())) {
    showPrompt("已经是最后一条了!");
    return nullptr;
  }
  NSIndexPath path{curPressPath_->section, k + (haveTitleText_ ? 1 : 0)};
  // The press moves to the new row even when its post has no status and null is returned.
  curPressPath_ = path;
  auto post = mutiArray_->objectAtIndex(size_t(k)).object<NSDialogPost>();
  if (!post || !post->c_ziza_blogcontent) return nullptr;
  auto item = UIHomeViewCell::initWithSeminarItem(
      post->c_ziza_blogcontent, weakSelf<UIHomeViewCellDelegate>(), ListKind::OnlineSeminar, path,
      true, true, false, post->needAttend, post->c_type);
  // The new item view carries the new row's path and is created with saving off.
  item->setNeedSave(false);
  return item;
}

// ---- the detail's actions

void UISeminarBaseView::push(const std::shared_ptr<UIViewController>& screen) {
  auto controller = viewCtrl();
  // Nothing is pushed without a controller or a navigation controller for it.
  if (!controller) return;
  if (auto navigation = navigationFor(controller)) navigation->pushViewController(screen, true);
}

void UISeminarBaseView::contentAction(int code) {
  auto post = pressedPost();
  // The post and the status may be null; the composers then get empty text, id 0 and an empty
  // event id.
  StatusPtr status = post ? post->c_ziza_blogcontent : nullptr;
  auto from = viewCtrl();
  switch (code) {
    case 1:
      cancelView();
      endDetailAnimation();
      return;
    case 2: {
      OpenMessageComposer request;
      // The repost composer opens with the chain text and the cursor at the start, so the user's
      // words go before the chain.
      request.type = OpenMessageComposer::kSeminarRepost;
      request.text = repostChain(status);
      request.weiboId = status ? status->statusId : 0;
      request.eventId = post ? std::to_string(post->c_event_id) : std::string();
      request.cursorAtStart = true;
      openScreen(from, std::move(request));
      return;
    }
    case 3: {
      OpenMessageComposer request;
      // The comment composer gets the chain as its repost text, not as its body.
      request.type = OpenMessageComposer::kSeminarComment;
      request.repostText = repostChain(status);
      request.weiboId = status ? status->statusId : 0;
      request.eventId = post ? std::to_string(post->c_event_id) : std::string();
      openScreen(from, std::move(request));
      return;
    }
    case 4:
      openScreen(from, OpenStatusComposer{.type = 0});
      return;
    case 6: {
      // The mention is both the starting text and the default text of the composer.
      std::string text = officialMention();
      openScreen(
          from,
          OpenStatusComposer{
              .type = 10, .title = "爆料", .text = text, .defaultText = text, .checkText = true});
      return;
    }
    case 8: {
      // Asked, as the list does, though neither answer acts here.
      auto alert = std::make_shared<UIAlertView>("提示", "确定删除该微博吗？",
                                                 std::weak_ptr<UIAlertViewDelegate>(), "取消",
                                                 std::vector<std::string>{"确定"});
      alert->setTag(22);
      alert->show();
      return;
    }
    case 9:
      openScreen(from, OpenStatusComposer{
                           .type = 10, .title = "查询", .text = "#查询# ", .checkText = true});
      return;
    case 10:
      // Mail is only offered from the seminar screen and only for a post with a status.
      if (auto screen = std::dynamic_pointer_cast<UISeminarToolViewCtrl>(from); screen && status)
        screen->shareEmail(status);
      return;
    case 11:
      // The row button asks for a bound account first; the detail's button does the same.
      if (!NSWeiBoNet::isLogined(kBindWatch)) return;
      // The post's needAttend is passed as the state: follow acts only on -1 (follow) and 1
      // (unfollow).
      if (post) follow(post, post->needAttend);
      return;
    default:
      return;
  }
}

void UISeminarBaseView::follow(const std::shared_ptr<NSDialogPost>& post, int state) {
  auto self = weakSelf<UISeminarBaseView>();
  if (state == -1) {
    auto engine = NSWeiBoNet::getNetEngine();
    std::string user = engine && engine->weiboEngine() ? engine->weiboEngine()->userID() : "";
    // A follow names its follower: without a bound user there is nobody to record.
    if (user.empty()) return;
    // The reply is taken for the post sent, whatever row is pressed by then.
    int64_t blog = post->c_ziza_blog_Id;
    postNotification(
        kGlobeRequest,
        Value(makeArray({Value(lld(blog)), Value(user), Value(std::to_string(post->c_event_id))})),
        RequestType::FollowSeminarPost,
        Selector("watchDialogCallback:", self,
                 [self, blog](const Value& reply) {
                   // A view gone by reply time is not called; the blog id is the one captured when
                   // the request was sent.
                   if (auto view = self.lock()) view->watchDialogCallback(reply, blog);
                 }),
        weakSelf<NSObject>());
  } else if (state == 1) {
    // An unfollow sends the post's own id rather than the platform blog id.
    int64_t id = post->c_id;
    postNotification(kGlobeRequest, Value(makeArray({Value(lld(id))})),
                     RequestType::UnfollowSeminarPost,
                     Selector("unWatchDialogCallback:", self,
                              [self, id](const Value& reply) {
                                if (auto view = self.lock()) view->unWatchDialogCallback(reply, id);
                              }),
                     weakSelf<NSObject>());
  }
}

void UISeminarBaseView::seminarWatchAction(const Value& sender) {
  auto button = sender.object<UIButton>();
  if (!button || !NSWeiBoNet::isLogined(kBindWatch)) return;
  // The button's tag is the table row in section 0, and pressedPost applies the tip offset to it;
  // the button state becomes the follow state.
  curPressPath_ = NSIndexPath{0, button->tag()};
  if (auto post = pressedPost()) follow(post, int(button->state()));
}

void UISeminarBaseView::commentAction(int code, const CommentPtr& comment) {
  // Only code 7 with a comment opens the reply; the text is "回复@name:", with an empty name when
  // the comment has no user.
  if (code != 7 || !comment) return;
  openScreen(viewCtrl(),
             OpenMessageComposer{
                 .type = OpenMessageComposer::kComment,
                 .title = "回复评论",
                 .weiboId = comment->status ? comment->status->statusId : 0,
                 .sourceComment = comment,
                 .text = "回复@" + (comment->user ? comment->user->screenName : "") + ":"});
}

void UISeminarBaseView::replyComment(const std::shared_ptr<NSObject>& comment) {
  // Asks for login with event 1 before replying.
  if (NSWeiBoNet::isLogined(1)) commentAction(7, std::dynamic_pointer_cast<Comment>(comment));
}

std::optional<std::string> UISeminarBaseView::getSeminarId() {
  // Gives an empty string, not nullopt, when there is no seminar.
  return seminar_ ? std::to_string(seminar_->seminarId) : std::string();
}

// ---- recommending and asking

void UISeminarBaseView::recommend() {
  auto write = std::make_shared<UISeminiarWriteViewCtrl>();
  write->setSendType(0);
  write->setEventId(seminar_ ? seminar_->seminarId : 0);
  push(write);
  write->bodyTextView()->setText(seminar_ ? seminar_->shareText : std::string());
  // checkText and setLastStr run after the share text is set, so both see the preset text.
  write->checkText();
  write->setLastStr();
}

void UISeminarBaseView::seminarAction(const Value& sender) {
  auto button = sender.object<UIView>();
  // Only a sender tagged 1 recommends.
  if (!button || button->tag() != 1) return;
  if (!NSWeiBoNet::isLogined(kBindRecommend)) return;
  recommend();
}

void UISeminarBaseView::openAsk(const Value& hostValue) {
  auto host = hostValue.object<NSSHost>();
  if (!host) return;
  auto write = std::make_shared<UISeminiarWriteViewCtrl>();
  write->setSendType(1);
  write->setEventId(seminar_ ? seminar_->seminarId : 0);
  // The host is keyed by its numeric id when that is non-zero, otherwise by its name.
  write->setHostKey(host->c_ziza_Id != 0 ? std::to_string(host->c_ziza_Id) : host->c_ziza_name);
  push(write);
  // The preset text, a localized title hashtag plus a mention of the host, also becomes the
  // composer's default string.
  std::string text = "#" + NSLocalizedString("SeminarTitle") + "#提问：@" + host->c_ziza_name + " ";
  write->bodyTextView()->setText(text);
  write->setDefaultString(text);
  write->checkText();
  write->setLastStr();
}

void UISeminarBaseView::seminarAskAction(const Value& sender) {
  auto button = sender.object<UIView>();
  if (!button || !mutiArray_) return;
  // The tag indexes mutiArray_ directly, with no tip offset; a tag out of range gives an empty
  // Value, and openAsk then does nothing.
  long k = button->tag();
  Value host =
      k >= 0 && k < long(mutiArray_->count()) ? mutiArray_->objectAtIndex(size_t(k)) : Value();
  if (!NSWeiBoNet::isLogined(kBindAsk)) {
    // The resumed ask addresses this host.
    evenItem_ = host;
    return;
  }
  openAsk(host);
}

void UISeminarBaseView::bindAccountOk(const Value& notification) {
  auto msg = NSMsgSend::fromNotification(notification);
  // The stored host is taken and cleared before the event is checked, so it is used at most once,
  // even when the message is missing or names another event.
  Value kept = std::move(evenItem_);
  evenItem_ = Value();
  if (!msg) return;
  switch (msg->type) {
    case kBindRecommend:
      recommend();
      return;
    case kBindAsk:
      openAsk(kept);
      return;
    case kBindInfo:
      showInfo();
      return;
    default:
      return;
  }
}

// ---- profiles, pictures, links

void UISeminarBaseView::showPic(const std::optional<std::string>& address) {
  auto controller = viewCtrl();
  if (!address || !controller) return;
  auto photo = UIPhotoViewCtrl::initWithNibName("UIPhotoViewCtrl");
  // The address's "thumbnail" part is swapped for "bmiddle" before the picture is presented
  // modally.
  photo->setFilePath(stringByReplacingOccurrencesOfString(*address, "thumbnail", "bmiddle"));
  controller->presentModalViewController(photo, true);
}

void UISeminarBaseView::showHead(const std::shared_ptr<User>& user) {
  if (!NSWeiBoNet::isLogined(kBindHead)) return;
  openScreen(viewCtrl(), OpenUserProfile{.user = user});
}

void UISeminarBaseView::showInfo() {
  // Works only inside a detail and opens the profile of the pressed post's author.
  if (!NSWeiBoNet::isLogined(kBindInfo) || !contentView_) return;
  auto post = pressedPost();
  if (!post || !post->c_ziza_blogcontent) return;
  openScreen(viewCtrl(), OpenUserProfile{.user = post->c_ziza_blogcontent->user});
}

void UISeminarBaseView::openURL(const std::string& text) {
  // Any text starting with "http", https included, opens a web page after the recordLinkRead hook.
  if (text.starts_with("http")) {
    recordLinkRead();
    auto web = std::make_shared<WebViewCtrl>();
    push(web);
    web->displayWithURL(text);
    return;
  }
  // Other text is taken as a mention: at least two UTF-16 units, with the first dropped, so "@abc"
  // opens the user "abc".
  if (utf16Length(text) <= 1) return;
  if (!NSWeiBoNet::isLogined(kBindMention)) return;
  auto user = std::make_shared<User>();
  user->username = substringFromIndex(text, 1);
  openScreen(viewCtrl(), OpenUserProfile{.user = user});
}

void UISeminarBaseView::lineAction(int code) {
  if (!contentView_) return;
  // A throwaway button carries the code as its tag, so the detail's toolbar handler runs as if
  // that button had been tapped.
  auto button = UIButton::buttonWithType(UIButtonType::Custom);
  button->setTag(code);
  contentView_->toolBarAction(button);
}

bool UISeminarBaseView::respondsToSelector(std::string_view selector) const {
  return NSObject::respondsToSelector(selector);
}

// ---- the article page

void UISeminarBaseView::openArticleView(const OriginalArticlePtr& article, bool fromChannel) {
  if (!article) return;
  // The local copy looked for depends on fromChannel: the read-later page or the plain local page.
  auto page = fromChannel ? UIFilePath::readLaterHTMLFilePath(article->originalURL)
                          : UIFilePath::localHTMLFilePath(article->originalURL);
  if (fileExists(page)) {
    openScreen(viewCtrl(), OpenArticleReader{.article = article, .readFromChannel = fromChannel});
    // Only a non-channel open waits for kArticleAdded; articleDidAdded removes that observation on
    // its first call.
    if (!fromChannel)
      addObserverWithSelector(weak_from_this(),
                              selector(weakSelf<UISeminarBaseView>(),
                                       &UISeminarBaseView::articleDidAdded, "articleDidAdded:"),
                              kArticleAdded);
    return;
  }
  // Held until its reply: the detail that showed it may be gone by then.
  tempArticle_ = article;
  auto self = weakSelf<UISeminarBaseView>();
  // The reply goes to the channel or the plain callback, following fromChannel.
  postNotification(
      kGlobeRequest, Value(makeArray({Value(article->originalURL)})), RequestType::FullArticle,
      fromChannel
          ? selector(self, &UISeminarBaseView::channelArticleCallback, "channelArticleCallback:")
          : selector(self, &UISeminarBaseView::articleCallback, "articleCallback:"),
      weakSelf<NSObject>());
}

namespace {

bool articleReplyFailed(const Value& reply) {
  // A JSON dictionary whose server result is not a success fails, and so does text starting with
  // "0"; any other text counts as success.
  std::string text(reply.isString() ? reply.string() : std::string_view());
  return (objectFromJSONString(text).isDictionary() &&
          !ServerResult::resultWithJSONString(text)->resultSuccess) ||
         text.starts_with("0");
}

}  // namespace

void UISeminarBaseView::articleCallback(const Value& reply) {
  // The article is taken and cleared, so each sent request opens at most one reader; a later reply
  // finds no article.
  auto article = std::move(tempArticle_);
  tempArticle_.reset();
  if (!article || articleReplyFailed(reply)) return;
  openScreen(viewCtrl(), OpenArticleReader{.article = article, .readFromChannel = true});
}

void UISeminarBaseView::channelArticleCallback(const Value& reply) {
  auto article = std::move(tempArticle_);
  tempArticle_.reset();
  if (!article || articleReplyFailed(reply)) return;
  auto page = UIFilePath::localHTMLFilePath(article->originalURL);
  auto later = UIFilePath::readLaterHTMLFilePath(article->originalURL);
  // The downloaded page is copied to the read-later path when both paths exist, then the reader
  // opens it as a channel read.
  if (fileExists(page) && later) NSFileManager::defaultManager().copyItemAtPath(*page, *later);
  openScreen(viewCtrl(), OpenArticleReader{.article = article, .readFromChannel = true});
}

void UISeminarBaseView::articleDidAdded(const Value&) {
  // The observation is removed first, so it fires once; an open detail is then marked as having
  // its original article.
  removeObserverWithName(weak_from_this(), kArticleAdded);
  if (!contentView_) return;
  contentView_->setHasOriginalArticle(true);
  contentView_->reloadContentCell();
}
