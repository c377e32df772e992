// The detail view's table (the item with its advert banner and linked article, then the
// comments or reposts behind the tabs), its toolbar and action bar, favourites, read-later,
// the advert, the content cell's growth, the swipe to the neighbouring items and the help
// overlay.
#include <algorithm>

#include "Common/Additions/UIImage+Resize.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSThread.h"
#include "Foundation/NSUserDefaults.h"
#include "UIKit/UIActivityIndicatorView.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITableViewCell.h"
#include "UIKit/UITapGestureRecognizer.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"
#include "core/FeedbackPresenter.h"
#include "core/NSGlobe.h"
#include "core/NSObject+UIViewBusy.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/RequestType.h"
#include "core/UIBkImageView.h"
#include "core/UIFilePath.h"
#include "net/api/ClientRequest.h"
#include "net/api/NSWeiBoNet.h"
#include "net/api/ServerResult.h"
#include "screens/reading/UIContentView.h"
#include "ui/feed/UIHomeViewCell.h"
#include "ui/framework/NSStatusShow.h"
#include "ui/framework/ScreenOpeners.h"
#include "ui/widgets/CaptureView.h"

namespace {

// The advert row's height, which is also the height of the banner view built for that row.
constexpr CGFloat kBannerHeight = 60;
// Added below the content cell's own frame height to give the item row's height.
constexpr CGFloat kItemExtra = 20;
constexpr CGFloat kArticleRowHeight = 120;
constexpr CGFloat kOtherRowHeight = 30;
constexpr CGFloat kTabHeaderHeight = 30;
// The tab titles' height at the top of their header.
constexpr CGFloat kTabTitleHeight = 21;
constexpr int kReadLaterEvent = 17;
constexpr int kSoundSetting = 9;
// Used by both the swipe to a neighbouring item and the content cell's growth animation.
constexpr double kPageSeconds = 0.3;
// If the help overlay is not tapped, it closes itself after this many seconds.
constexpr double kDetailHelpSeconds = 10;
constexpr std::string_view kCellId = "LeftViewTableCell";
constexpr std::string_view kHelpShownKey = "showDetailsHelp";

// Theme 1 is treated as the day theme; any other theme gets the dimmer separators, the themed
// dotted line and the theme's font colour.
bool isDayTheme() {
  return NSGlobe::getEngine()->getCurThemeSelect() == 1;
}
CGFloat screenHeight() {
  return UIScreen::mainScreen()->bounds().size.height;
}

// Toolbar tags 1 to 7, 12 and 18 need the platform account. toolBarAction keeps such a button in
// evenItem_ until the account is bound.
bool needsBoundAccount(long tag) {
  return (tag >= 1 && tag <= 7) || tag == 12 || tag == 18;
}

// Plays only while UIBkImageView reports the kSoundSetting choice as selected.
void playFollowSound() {
  if (UIBkImageView::getCurSelect(kSoundSetting)) NSStatusShow::engine()->guanzhuSound();
}

// Free of any UIContentView, so the overlay can close after the detail view that showed it is
// gone. Setting the flag stops checkForHelp from showing the overlay again. A second call finds no
// overlay and only sets the flag.
void closeDetailHelp() {
  if (auto window = UIApplication::sharedApplication()->keyWindow())
    if (auto overlay = window->viewWithTag(UIContentView::kHelpTag)) overlay->removeFromSuperview();
  NSUserDefaults::standardUserDefaults()->setBool(true, kHelpShownKey);
}

}  // namespace

// ---- section 0 ----------------------------------------------------------------------------------

UIContentView::Section0Row UIContentView::section0Row(long row) const {
  // The banner, when its picture is on disk, takes row 0 and shifts the other rows down by one.
  // With a banner and an article: 0 Banner, 1 Item, 2 Article. With neither: 0 Item, 1 Other.
  bool banner = adInfo_ && adInfo_->isImgExit;
  if (banner) {
    if (row == 0) return Section0Row::Banner;
    --row;
  }
  if (row == 0) return Section0Row::Item;
  if (row == 1 && article_) return Section0Row::Article;
  return Section0Row::Other;
}

long UIContentView::tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>&,
                                                   long section) {
  // Banner (if any) + the item + the article (if any). For example, a banner and an article give 3
  // rows.
  if (section == 0) return (adInfo_ && adInfo_->isImgExit ? 1 : 0) + 1 + (article_ ? 1 : 0);
  auto n = shownCount();
  size_t count = n.value_or(0);
  long long cursor = lastCursor();
  long rows;
  // A trailing row for "more" or "end" is added after 20 or more records, after one or more
  // records with a cursor of 0 or above, or for a reader who is not logged in on the comments tab.
  // Otherwise there is one row per record, but at least 1 for the status text. For example, 5
  // comments with cursor -1 give 5 rows; the same with cursor 0 give 6.
  if (count >= 20 || (cursor >= 0 && count >= 1) ||
      (!NSWeiBoNet::isLoginedNoPrompt() && !isShowRet_))
    rows = static_cast<long>(count) + 1;
  else
    rows = count == 0 ? 1 : static_cast<long>(count);
  // Kept so that the height pass can tell which row is the last one.
  section2Num_ = static_cast<int>(rows);
  return rows;
}

CGFloat UIContentView::tableViewHeightForRowAtIndexPath(const std::shared_ptr<UITableView>&,
                                                        const NSIndexPath& indexPath) {
  if (indexPath.section == 0) {
    switch (section0Row(indexPath.row)) {
      case Section0Row::Banner:
        return kBannerHeight;
      case Section0Row::Item:
        return (contentCell_ ? contentCell_->frame().size.height : 0) + kItemExtra;
      case Section0Row::Article:
        return kArticleRowHeight;
      case Section0Row::Other:
        return kOtherRowHeight;
    }
  }
  size_t n = shownCount().value_or(0);
  // With no records, the section is a single row of kSectionMinHeight. keepRoomAtEnd gets the part
  // beyond a normal row.
  if (n == 0) {
    // One row, its text at the top.
    keepRoomAtEnd(kSectionMinHeight - kOtherRowHeight);
    return kSectionMinHeight;
  }
  long row = indexPath.row;
  // Row 0 resets the running total, so the sum assumes the table asks for heights from row 0
  // upward.
  if (row == 0) section2Height_ = 0;
  CGFloat h = kOtherRowHeight;
  // The trailing more or end row keeps the plain kOtherRowHeight.
  if (row < static_cast<long>(n)) {
    std::shared_ptr<NSObject> record;
    if (isShowRet_)
      record = (*retweetArray_)[row];
    else
      record = (*commentArray_)[row];
    h = UIHomeViewCell::getHeightWithComment(record, actionType_);
  }
  // The last row grows so that section 1 adds up to at least kSectionMinHeight. For example, were
  // that 300, earlier rows of 200 and a last row of 30 would make the last row 100, and 70 would
  // go to keepRoomAtEnd.
  if (row == section2Num_ - 1) {
    CGFloat stretched = std::max<CGFloat>(0, kSectionMinHeight - section2Height_ - h);
    h += stretched;
    keepRoomAtEnd(stretched);
  }
  section2Height_ += h;
  return h;
}

std::shared_ptr<UIView> UIContentView::tableViewViewForHeaderInSection(
    const std::shared_ptr<UITableView>&, long section) {
  // Only the tabs section has a header.
  if (section != 1) return nullptr;
  auto s = status();
  int rets = s ? s->retweetsCount : 0;
  int coms = s ? s->commentsCount : 0;
  // The tab header is made once and reused across reloads. Its hide flag is set for a reader who
  // is not logged in on fans, search or topic lists.
  if (!headContentView_) {
    bool hide = !NSWeiBoNet::isLoginedNoPrompt() &&
                listKindIn(actionType_, {ListKind::FansStatusWall, ListKind::SearchResults,
                                         ListKind::TopicTimeline});
    headContentView_ = UITabContentView::initWithRet(
        rets, coms, std::weak_ptr<UITabContentViewDelegate>(weakSelf<UIContentView>()), isShowRet_,
        hide);
  } else if (headContentView_->retCount() != rets || headContentView_->commentCount() != coms) {
    // The table asks for its headers at every layout pass: a refresh that changes nothing
    // would only ask for another pass.
    headContentView_->refreshCount(rets, coms);
  }
  return headContentView_;
}

CGFloat UIContentView::tableViewHeightForHeaderInSection(const std::shared_ptr<UITableView>&,
                                                         long section) {
  return section == 1 ? kTabHeaderHeight : 0;
}

CGFloat UIContentView::tableViewHeightForFooterInSection(const std::shared_ptr<UITableView>& table,
                                                         long section) {
  // This footer exists only for section 0, and only until the first drag.
  if (section != 0 || !ctableView_ || !toolBar_ || tableDragged_) return 0;
  CGFloat titles = 0;
  for (long row = 0, rows = tableViewNumberOfRowsInSection(table, 0); row < rows; ++row)
    titles += tableViewHeightForRowAtIndexPath(table, NSIndexPath::indexPathForRow(row, 0));
  CGFloat shown = ctableView_->frame().size.height;
  CGFloat buttons = toolBar_->frame().origin.y - ctableView_->frame().origin.y;
  // The footer pushes the tabs just below the visible table when the section 0 rows plus the tab
  // titles would reach the toolbar but the rows are shorter than the table. For example: table 400
  // high, toolbar 380 below its top, rows 370. Then 391 > 380 and 370 < 400, so the footer is 30.
  // With rows of 300, 321 ≤ 380, so the footer is 0.
  return titles + kTabTitleHeight > buttons && titles < shown ? shown - titles : 0;
}

void UIContentView::addTextLabel(const std::shared_ptr<UIView>& cell, const std::string& text,
                                 CGFloat fontSize) {
  // Size 0 means the default: a 15-point label at y 2, 28 high. A given size gets a label at y 0,
  // 30 high.
  bool sized = fontSize > 0;
  auto label = std::make_shared<UILabel>(CGRectMake(0, sized ? 0 : 2, 320, sized ? 30 : 28));
  label->setFont(UIFont::systemFontOfSize(sized ? fontSize : 15));
  label->setTextAlignment(UITextAlignmentCenter);
  label->setBackgroundColor(UIColor::clearColor());
  // The night theme takes the theme's font colour; the day theme keeps the label's default colour.
  if (!isDayTheme()) label->setTextColor(UIBkImageView::getFontColor());
  label->setText(text);
  cell->addSubview(label);
}

std::shared_ptr<UITableViewCell> UIContentView::tableViewCellForRowAtIndexPath(
    const std::shared_ptr<UITableView>& tableView, const NSIndexPath& indexPath) {
  // The same reuse identifier serves every row. A reused cell is emptied of its subviews and
  // gesture recognizers because each row builds its content again.
  auto cell = tableView->dequeueReusableCellWithIdentifier(kCellId);
  if (!cell) {
    cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, std::string(kCellId));
    cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
  }
  auto content = cell->contentView();
  auto old = content->subviews();
  for (const auto& v : old) v->removeFromSuperview();
  auto recognizers = content->gestureRecognizers();
  for (const auto& r : recognizers) content->removeGestureRecognizer(r);

  // The banner and the article view get this view only as a weak reference.
  auto self = weakSelf<UIContentView>();
  if (indexPath.section == 0) {
    switch (section0Row(indexPath.row)) {
      case Section0Row::Banner: {
        auto banner = UIAdView::initWithFrame(CGRectMake(0, 0, 320, kBannerHeight));
        // The close button appears only when the advert allows closing.
        if (adInfo_->c_can_close)
          banner->addCloseBtn(selector(self, &UIContentView::adCloseAction, "adCloseAction:"));
        banner->addTarget(selector(self, &UIContentView::adTapAction, "adTapAction:"));
        // With no cached picture path, the banner shows no image.
        if (auto path = UIFilePath::getImageWithPath(adInfo_->c_img, 0))
          banner->setImage(UIImage::imageWithContentsOfFile(*path));
        content->addSubview(banner);
        break;
      }
      case Section0Row::Item:
        // The one content cell view is moved into whichever cell shows the item row, then redrawn
        // in its new parent.
        if (contentCell_) {
          content->addSubview(contentCell_);
          contentCell_->reDrawUIZMLabel();
        }
        break;
      case Section0Row::Article: {
        // Two 1-point lines, one above the other, draw the separator above the article.
        auto line1 = std::make_shared<UIView>(CGRectMake(15, 0, 290, 1));
        auto line2 = std::make_shared<UIView>(CGRectMake(15, 1, 290, 1));
        if (isDayTheme()) {
          line1->setBackgroundColor(UIColor::lightGrayColor());
          line2->setBackgroundColor(UIColor::whiteColor());
        } else {
          line1->setBackgroundColor(UIColor::colorWithWhite(0, 0.2));
          line2->setBackgroundColor(UIColor::colorWithWhite(1, 0.2));
        }
        content->addSubview(line1);
        content->addSubview(line2);
        content->addSubview(UIHomeViewCell::initWithArticle(
            article_, true, std::weak_ptr<UIArticleItemDelegate>(self), hasOriginalArticle_));
        break;
      }
      case Section0Row::Other:
        break;
    }
    resetMoveView();
    return cell;
  }

  // An empty optional means the first page has not come yet. A value of 0 means the page came with
  // no records.
  auto n = shownCount();
  long row = indexPath.row;
  bool bound = NSWeiBoNet::isLoginedNoPrompt();
  std::string emptyText =
      bound ? (isShowRet_ ? "暂无转发" : "暂无评论")
            : (isShowRet_ ? "点击绑定紫扎微博查看更多转发" : "点击绑定紫扎微博查看更多评论");
  if (n && row < static_cast<long>(*n)) {
    std::shared_ptr<NSObject> record;
    if (isShowRet_)
      record = (*retweetArray_)[row];
    else
      record = (*commentArray_)[row];
    // Each record view gets the screen as its delegate when the screen is a
    // UIHomeViewCellDelegate, and null otherwise.
    auto d = std::dynamic_pointer_cast<UIHomeViewCellDelegate>(conDelegate());
    auto view = UIHomeViewCell::initWithItem(record, actionType_, d);
    view->setNeedSave(true);
    content->addSubview(view);
  } else if (!n) {
    // The first page is still to come, or did not come.
    if (indicatorView_) indicatorView_->stopAnimating();
    // Text replaces the spinner when no load is running, or on the reposts tab for a reader who is
    // not logged in. A recorded offline or failed state picks its own message over the empty text.
    if (!isInLoad_ || (!bound && isShowRet_)) {
      // The item's comments were not loaded: they are not absent.
      std::string text = emptyText;
      if (shownTrouble() == PageTrouble::Offline)
        text = NSLocalizedString("NetworkError");
      else if (shownTrouble() == PageTrouble::Failed)
        text = NSLocalizedString("FirstPageFailed");
      addTextLabel(content, text);
    } else {
      // One spinner is made at (80, 5) and reused. It turns only while online.
      if (!indicatorView_) {
        indicatorView_ =
            std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Gray);
        CGRect f = indicatorView_->frame();
        f.origin = CGPointMake(80, 5);
        indicatorView_->setFrame(f);
      }
      addTextLabel(content, isShowRet_ ? "正在加载转发..." : "正在加载评论...");
      content->addSubview(indicatorView_);
      if (isOnline()) indicatorView_->startAnimating();
    }
  } else if (*n == 0) {
    addTextLabel(content, emptyText);
  } else if (lastCursor() != 0) {
    if (isShowRet_)
      addTextLabel(content, "查看更多转发", 18);
    else if (bound)
      addTextLabel(content, "查看更多评论", 18);
    else
      addTextLabel(content, emptyText);
    if (!indicatorMoreView_) {
      indicatorMoreView_ =
          std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Gray);
      CGRect f = indicatorMoreView_->frame();
      f.origin = CGPointMake(80, 5);
      indicatorMoreView_->setFrame(f);
    }
    indicatorMoreView_->stopAnimating();
    content->addSubview(indicatorMoreView_);
  } else {
    // Cursor 0: the end text for logged-in readers or on the reposts tab, the bind text otherwise.
    addTextLabel(content, bound || isShowRet_ ? "已经是最后一条" : emptyText);
  }
  // Every row but the first gets a dotted line at its top.
  if (row >= 1) {
    auto dotted = std::make_shared<UIImageView>(CGRectMake(15, 0, 290, 2));
    dotted->setImage(UIImage::imageNamed(isDayTheme() ? "dottedLine" : "dottedLine_theme1"));
    content->addSubview(dotted);
  }
  resetMoveView();
  return cell;
}

void UIContentView::tableViewDidSelectRowAtIndexPath(const std::shared_ptr<UITableView>& tableView,
                                                     const NSIndexPath& indexPath) {
  tableView->deselectRowAtIndexPath(indexPath, true);
  // A tap closes any open toolbar menu, as a drag does.
  if (toolBar_) toolBar_->popAction(Value());
  if (indexPath.section == 0) {
    // The article row opens the reader through the screen, from the page cache (fromChannel
    // false).
    if (article_ && section0Row(indexPath.row) == Section0Row::Article)
      if (auto d = conDelegate()) d->openArticleView(article_, false);
    return;
  }
  long row = indexPath.row;
  if (row < 0) return;
  auto n = shownCount();
  // A first page that did not come is asked for again, whoever reads: binding would not bring it.
  if (!n && !isInLoad_ && shownTrouble() != PageTrouble::None) {
    retryFirstPage();
    return;
  }
  // Further taps need isStartBind(kBindSection) to pass and a loaded page.
  if (!NSWeiBoNet::isStartBind(kBindSection) || !n) return;
  // The trailing row (row == record count) loads the next page only while the cursor is not 0.
  if (row == static_cast<long>(*n)) {
    if (lastCursor() != 0) loadMoreList();
    return;
  }
  // Comment rows go to the screen with code 7. Repost rows do nothing.
  if (!isShowRet_ && row < static_cast<long>(*n))
    if (auto d = conDelegate()) d->commentAction(7, (*commentArray_)[row]);
}

void UIContentView::scrollViewWillBeginDragging(const std::shared_ptr<UIScrollView>&) {
  if (toolBar_) toolBar_->popAction(Value());
  resetMoveView();
  if (!tableDragged_ && ctableView_) {
    // The footer is measured before tableDragged_ is set, because afterwards it is always 0. The
    // reload then drops the footer.
    const bool restedBelow = tableViewHeightForFooterInSection(ctableView_, 0) > 0;
    tableDragged_ = true;
    // The tabs come up under the item, from below the screen where the reader does not see them
    // move.
    if (restedBelow) ctableView_->reloadSections({0}, UITableViewRowAnimation::None);
  }
}

void UIContentView::scrollViewDidScroll(const std::shared_ptr<UIScrollView>& scrollView) {
  UIBaseView::scrollViewDidScroll(scrollView);
}

void UIContentView::scrollViewDidEndDraggingWillDecelerate(
    const std::shared_ptr<UIScrollView>& scrollView, bool decelerate) {
  UIBaseView::scrollViewDidEndDraggingWillDecelerate(scrollView, decelerate);
}

void UIContentView::scrollViewDidEndDecelerating(const std::shared_ptr<UIScrollView>& scrollView) {
  UIBaseView::scrollViewDidEndDecelerating(scrollView);
}

void UIContentView::reloadFirstCell() {
  if (ctableView_)
    ctableView_->reloadRowsAtIndexPaths({NSIndexPath::indexPathForRow(0, 0)},
                                        UITableViewRowAnimation::None);
}

// The offset goes back to the top. Without an original link, the status text is searched for an
// article. Cached comments are then loaded.
void UIContentView::removeContentView() {
  if (ctableView_) ctableView_->setContentOffset(CGPointMake(0, 0));
  if (!originalURL_) pasteArticleFromStatusText();
  loadCacheComment();
}

// ---- the toolbar and the action bar -------------------------------------------------------------

void UIContentView::toolBarAction(const std::shared_ptr<UIButton>& button) {
  if (!button) return;
  long tag = button->tag();
  // When the account is not bound, the button is stashed in evenItem_ for a replay, and no action
  // runs.
  if (needsBoundAccount(tag) && !NSWeiBoNet::isLogined(kBindToolbar)) {
    evenItem_ = Value(std::static_pointer_cast<NSObject>(button));
    return;
  }
  auto d = conDelegate();
  // Most tags only forward a content action code to the screen. For example, tags 1 and 14 both
  // send 2, and tags 2 and 12 both send 3.
  auto action = [&](int code) {
    if (d) d->contentAction(code);
  };
  switch (tag) {
    // Close: the advert download stops, the network engine's notifications are cleared and its
    // requests cancelled, then code 1 goes to the screen.
    case 10: {
      stopRequest();
      auto net = NSWeiBoNet::getNetEngine();
      net->clearNoti();
      net->cancel();
      action(1);
      break;
    }
    case 1:
    case 14:
      action(2);
      break;
    case 2:
    case 12:
      action(3);
      break;
    case 3:
      action(4);
      break;
    case 4: {
      auto s = status();
      bool fav = s && s->favorited;
      // Add or remove is chosen from the current flag. The flag itself flips only in favCallBack
      // on a successful reply.
      send(toInt(fav ? RequestType::RemoveFavorite : RequestType::AddFavorite),
           {Value(statusIdText())}, reply(&UIContentView::favCallBack, "favCallBack:"));
      stopActivityIndicatorViewAnimation();
      break;
    }
    case 5:
      action(6);
      break;
    case 6:
      action(8);
      break;
    // Tag 7 acts only in the third-party list.
    case 7:
      if (actionType_ == ListKind::ThirdParty) action(9);
      break;
    case 8:
      action(10);
      break;
    case 9:
      // The Lumi share hands the item to the Lumi app; the screen under the view stands as the
      // one it is shared from.
      if (auto s = status())
        openScreen(std::dynamic_pointer_cast<UIViewController>(d), OpenLumiShare{.status = s});
      break;
    case 11:
      action(11);
      break;
    case 13:
      action(12);
      break;
    case 17:
      action(14);
      break;
    default:
      break;
  }
}

void UIContentView::popAnimal(const std::shared_ptr<UIButton>& toolButton, bool left) {
  NSStatusShow::engine()->startViewRotAnimation(toolButton, left);
}

void UIContentView::favCallBack(const Value& replyValue) {
  // Replies that arrive while offline are dropped.
  if (!isOnline()) return;
  std::string text = textOf(replyValue);
  // A reply taken by the bind process ends here, with no prompt.
  if (NSWeiBoNet::weiboBindProcess(text)) return;
  auto result = ServerResult::resultWithJSONString(text);
  auto s = status();
  if (result->resultSuccess && s) {
    auto net = NSWeiBoNet::getNetEngine();
    // The engine's favourite list is updated from the flag before it flips: a favourited status is
    // removed.
    if (s->favorited)
      net->removeFavorite(statusIdText());
    else
      net->addFavorite(statusIdText());
    playFollowSound();
    s->favorited = !s->favorited;
    if (contentCell_) contentCell_->refreshFavorited(s->favorited);
    // In the favourites list, the view closes through a made-up tag-10 button. The delayed closure
    // copies the flag and id and holds the screen weakly, so it works without this view.
    if (actionType_ == ListKind::MyFavorite) {
      // The favourites list closes the view; the screen hears of the change a second later,
      // even when it has let the view go by then.
      std::weak_ptr<UIContentViewDelegate> delegate = conDelegate_;
      bool favorited = s->favorited;
      int64_t statusId = s->statusId;
      performSelectorAfterDelay(freeSelector("refreshFav:",
                                             [delegate, favorited, statusId](const Value&) {
                                               if (auto d = delegate.lock())
                                                 d->refreshFavoriteStatues(favorited, statusId);
                                             }),
                                Value(), 1.0);
      auto close = UIButton::buttonWithType(UIButtonType::Custom);
      close->setTag(10);
      toolBarAction(close);
    } else if (auto d = conDelegate()) {
      d->refreshStatues(s);
    }
  }
  // The server's message is shown on success and on failure alike.
  showPrompt(textOf(result->resultMsg));
}

// Does what the delayed closure does, but reads the current status.
void UIContentView::refreshFav(const Value&) {
  auto s = status();
  if (auto d = conDelegate(); d && s) d->refreshFavoriteStatues(s->favorited, s->statusId);
}

// ---- read later ---------------------------------------------------------------------------------

void UIContentView::readLater(const Value&) {
  // Fails when there is no article or the read-later copy could not be added.
  if (!article_ || !OriginalArticle::addArticle(*article_)) {
    showPrompt("添加稍后阅读失败，请稍候重试。");
    return;
  }
  postNotification(kLogAction, Value(makeArray({Value(kReadLaterEvent), Value(statusIdText())})),
                   kReadLaterEvent);
  hasOriginalArticle_ = true;
  showPrompt("成功添加到“稍后阅读”");
  playFollowSound();
  if (!ctableView_) return;
  // The article row is 2 behind a banner and 1 otherwise, matching section0Row.
  long row = adInfo_ && adInfo_->isImgExit ? 2 : 1;
  auto cell = ctableView_->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
  if (!cell) return;
  // The button shows the added image and loses its target, so a second tap adds nothing.
  if (auto button = std::dynamic_pointer_cast<UIButton>(cell->viewWithTag(kReadLaterTag))) {
    button->setImage(UIImage::imageNamed("readAdded"), UIControlStateNormal);
    button->removeTarget(nullptr, "readLater:", UIControlEventTouchUpInside);
  }
}

void UIContentView::readNow(const Value&) {
  if (auto d = conDelegate(); d && article_) d->openArticleView(article_, false);
}

// ---- the advert ---------------------------------------------------------------------------------

void UIContentView::showAdvert(const NSAdInfoPtr& advert) {
  // An advert without a picture is ignored. adInfo_ is kept even when no cache path comes back.
  if (!advert || advert->c_img.empty()) return;
  adInfo_ = advert;
  auto path = UIFilePath::getImageWithPath(advert->c_img, 0);
  if (!path) return;
  // A picture already on disk marks the banner at once and reports it shown. Otherwise it is
  // downloaded to the cache path, and adImgCallBack checks the file.
  if (UIImage::imageWithContentsOfFile(*path)) {
    adInfo_->isImgExit = true;
    showAdOk();
    return;
  }
  auto client = ClientRequest::engine();
  client->setDownloadAction(reply(&UIContentView::adImgCallBack, "adImgCallBack:"),
                            weakSelf<NSObject>(), kAdDownloadTag);
  // The size suffix is added on every device but the one isIphone4 names.
  std::string url = advert->c_img + (NSGlobe::getEngine()->isIphone4() ? "" : "_290x60");
  client->startDownloadFile(url, *path);
}

void UIContentView::adImgCallBack(const Value&) {
  if (!adInfo_) return;
  auto path = UIFilePath::getImageWithPath(adInfo_->c_img, 0);
  // The callback acts only if the downloaded file loads as an image.
  if (!path || !UIImage::imageWithContentsOfFile(*path)) return;
  adInfo_->isImgExit = true;
  reloadSelect(0);
  showAdOk();
}

void UIContentView::showAdOk() {
  if (!adInfo_) return;
  // The shown report is sent with no reply selector.
  send(toInt(RequestType::AdvertShown), {Value(lld(adInfo_->adId))}, Selector());
}

void UIContentView::adTapAction(const Value&) {
  if (!adInfo_ || adInfo_->c_link_url.empty()) return;
  auto d = conDelegate();
  // The link opens only through a screen that answers openURL:.
  if (!d || !d->respondsToSelector("openURL:")) return;
  auto s = status();
  // The advert link gets the item's id (empty without a status) and the channel id added.
  d->openURL(
      ClientRequest::addAdParameToUrl(adInfo_, Value(s ? vorluIdText() : ""), Value(channelId())));
}

void UIContentView::adCloseAction(const Value&) {
  if (!adInfo_) return;
  // The id is copied before the advert is dropped, for the close request. The global close flag is
  // also set.
  long long adId = adInfo_->adId;
  adInfo_->isImgExit = false;
  adInfo_.reset();
  NSGlobe::getEngine()->setIsAdClose(true);
  reloadSelect(0);
  send(toInt(RequestType::CloseAdvert), {Value(lld(adId))}, Selector());
}

void UIContentView::stopRequest() {
  // The queued download is removed only while the picture has not arrived.
  if (adInfo_ && !adInfo_->isImgExit)
    ClientRequest::engine()->removeQueueActionByTag(kAdDownloadTag);
}

// ---- the content cell growing -------------------------------------------------------------------

void UIContentView::reloadContentCell() {
  // isInAnimal_ blocks swipePage until animatedStop.
  isInAnimal_ = true;
  UIView::beginAnimations("reloadContentCell");
  UIView::setAnimationDuration(kPageSeconds);
  UIView::setAnimationCurve(UIViewAnimationCurve::EaseInOut);
  UIView::setAnimationDelegate(weak_from_this());
  UIView::setAnimationDidStopSelector(
      selector(weakSelf<UIContentView>(), &UIContentView::animatedStop, "animatedStop:"));
  // The header moves inside the animation block, so it slides along with the growing cell.
  moveTableCellView();
  if (contentCell_) contentCell_->reloadCell();
  UIView::commitAnimations();
}

void UIContentView::moveTableCellView() {
  // Recommendation lists never move the header.
  if (actionType_ == ListKind::Recommendation || !contentCell_) return;
  CGFloat grow = contentCell_->reloadCellModifyHeight();
  // The tab header moves down by the height the content cell gained.
  if (grow != 0 && headContentView_) {
    CGRect f = headContentView_->frame();
    f.origin.y += grow;
    headContentView_->setFrame(f);
  }
}

void UIContentView::animatedStop(const Value&) {
  isInAnimal_ = false;
  // A full reload after the animation lets the table take the new row heights.
  if (ctableView_) ctableView_->reloadData();
}

// ---- the swipe to the neighbouring items --------------------------------------------------------

void UIContentView::swipePage(bool previous) {
  // A swipe during either animation is ignored.
  if (isInAnimal_) return;
  auto d = conDelegate();
  if (!d) return;
  // The screen supplies the neighbouring item; if there is none, nothing moves.
  auto next = d->getNextPage(previous);
  if (!next) return;
  isStartChangePage_ = true;
  stopRequest();
  isInAnimal_ = true;
  adInfo_.reset();

  // A view for the next item starts 320 points to the side and slides to x 0 while this view
  // slides out the other way. pageAnimatedStop then removes it and puts this view, now showing the
  // new item, back at x 0.
  auto incoming = initWithContent(next, frame());
  incoming->setConDelegate(conDelegate_);
  incoming->setActionType(actionType_);
  incoming->reloadContent();
  incoming->setTag(kIncomingViewTag);
  CGRect from = frame();
  // The previous item comes in from the left (-320), the next one from the right.
  from.origin.x += previous ? -320 : 320;
  incoming->setFrame(from);
  if (auto parent = superview()) parent->addSubview(incoming);

  UIView::beginAnimations("pageAnimation");
  UIView::setAnimationDuration(kPageSeconds);
  UIView::setAnimationCurve(UIViewAnimationCurve::EaseInOut);
  UIView::setAnimationDelegate(weak_from_this());
  UIView::setAnimationDidStopSelector(
      selector(weakSelf<UIContentView>(), &UIContentView::pageAnimatedStop, "pageAnimatedStop:"));
  CGRect mine = frame();
  mine.origin.x += previous ? 320 : -320;
  setFrame(mine);
  CGRect theirs = incoming->frame();
  theirs.origin.x = 0;
  incoming->setFrame(theirs);
  UIView::commitAnimations();

  // The state is reset after the commit, so the frame changes above are already animated.
  contentCell_ = next;
  tableDragged_ = false;
  commentArray_.reset();
  retweetArray_.reset();
  commentTrouble_ = repostTrouble_ = PageTrouble::None;
  if (headContentView_) headContentView_->setDefaultTabStatue(0);
  hasOriginalArticle_ = false;
  article_.reset();
  originalURL_.reset();
  repostHasOriginalArticle_ = false;
  urlIndex_ = 0;
  // isInLoad_ makes the comment rows show the loading spinner until the new page comes.
  isInLoad_ = true;
  isShowRet_ = false;
  auto net = NSWeiBoNet::getNetEngine();
  // Requests still running for the old item are cancelled.
  net->clearNoti();
  net->cancel();
}

void UIContentView::pageAnimatedStop(const Value&) {
  // This view goes back to x 0 and reloads before the incoming view goes, so the screen is never
  // empty.
  CGRect f = frame();
  f.origin.x = 0;
  setFrame(f);
  if (ctableView_) ctableView_->reloadData();
  if (auto parent = superview())
    if (auto incoming = parent->viewWithTag(kIncomingViewTag)) incoming->removeFromSuperview();
  postReadEvent();
  // The animation flag clears before the new item loads; isStartChangePage_ clears only after.
  isInAnimal_ = false;
  loadContentSwipePage();
  isStartChangePage_ = false;
}

void UIContentView::loadContentSwipePage() {
  if (ctableView_) ctableView_->setContentOffset(CGPointMake(0, 0));
  // needUserAllLoadContent fills cached; it is used only when a full load is not needed.
  std::optional<CachedComments> cached;  // read once for the opening
  if (needUserAllLoadContent(&cached)) {
    loadContent();
  } else {
    loadAdInfoByContent();
    loadCacheComment(std::move(cached));
  }
  if (!originalURL_) pasteArticleFromStatusText();
}

// ---- the help overlay ---------------------------------------------------------------------------

void UIContentView::checkForHelp() {
  auto defaults = NSUserDefaults::standardUserDefaults();
  // The overlay shows once ever: closeDetailHelp sets this flag.
  if (defaults->boolForKey(kHelpShownKey)) return;
  auto window = UIApplication::sharedApplication()->keyWindow();
  // No key window, or an overlay already up, shows nothing.
  if (!window || window->viewWithTag(kHelpTag)) return;
  CGFloat h = screenHeight();
  // The overlay starts below the 20-point status bar. On a 480-point screen it is 460 high.
  auto overlay = std::make_shared<UIView>(CGRectMake(0, 20, 320, h - 20));
  overlay->setTag(kHelpTag);
  overlay->setAccessibilityIdentifier("detailHelp");
  auto picture = std::make_shared<UIImageView>(CGRectMake(0, 0, 320, h - 20));
  std::string file = NSBundle::mainBundle()->pathForResource("helpDetails", "jpg");
  if (!file.empty()) picture->setImage(UIImage::imageWithContentsOfFile(file));
  overlay->addSubview(picture);
  // Not this view's: the detail that showed the overlay may be gone before it closes.
  auto close = freeSelector("closeHelp:", [](const Value&) { closeDetailHelp(); });
  overlay->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>(close));
  window->addSubview(overlay);
  performSelectorAfterDelay(close, Value(), kDetailHelpSeconds);
}
