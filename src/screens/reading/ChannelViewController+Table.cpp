// The channel screen's table: one section whose rows each hold the feed item view of one item,
// with the advert row on top, the banner row of the seminar and trade-fair lists, the end row,
// the two separator lines under each item, taps and the end of a scroll.
#include <filesystem>
#include <optional>
#include <string_view>

#include "Foundation/NSBundle.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSRunLoop.h"
#include "Foundation/NSString.h"
#include "UIKit/UIActionSheet.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImage.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITableViewCell.h"
#include "UIKit/UITapGestureRecognizer.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/UIBkImageView.h"
#include "core/UIFilePath.h"
#include "model/Comment.h"
#include "model/NSLoginData.h"
#include "model/NSTopic.h"
#include "model/NSVOVUrivItem.h"
#include "model/OriginalArticle.h"
#include "model/Status.h"
#include "model/User.h"
#include "net/api/NSWeiBoNet.h"
#include "net/api/PlatformShortLink.h"
#include "net/http/Reachability.h"
#include "screens/reading/ChannelScreenShared.h"
#include "screens/reading/ChannelViewController.h"
#include "screens/reading/UISeminarScrollView.h"
#include "ui/feed/UIHomeViewCell.h"
#include "ui/framework/ScreenOpeners.h"
#include "ui/framework/UILongPressMSG.h"
#include "ui/widgets/CaptureView.h"
#include "ui/widgets/UINaviComView.h"
#include "ui/widgets/UINaviTabView.h"

using namespace channel_screen;

namespace {

// Every row kind shares this identifier, so a reused cell can come from any kind of row;
// `tableViewCellForRowAtIndexPath` strips it before filling it.
constexpr const char* kRowIdentifier = "LeftViewTableCell";
// Marks the banner strip of row 0, which is kept through reuse rather than rebuilt.
constexpr long kBannerTag = 322;
// Points the first row's view is moved down when no advert row takes the top.
constexpr CGFloat kTitleRoom = 24;
// Where the middle of an empty list's message stands, as a share of the table's height.
constexpr CGFloat kEmptyMessageHeight = 0.3;
constexpr CGFloat kBannerRowHeight = 152;
constexpr CGFloat kTradeFairRowHeight = 70;
constexpr CGFloat kEndRowHeight = 30;
constexpr CGFloat kReadLaterRowHeight = 120;
// The value of `currentSelectType_` that marks the comment tab of a `RoDuda` list.
constexpr int kCommentTab = 3;
constexpr int kSeminarOpenEvent = 168;

// The link a video row opens: the platform's short link in its text, as sharing finds it.  A
// text without one (the clip's own page, as the content server may link it) opens its first
// address as the row's text marks it for a tap, ending where a link's characters end, so that
// the words written right after it stay out.
std::optional<std::string> videoLinkOf(std::string_view text) {
  if (auto link = firstPlatformShortLink(text)) return link;
  size_t at = text.find("http://");
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = text.substr(at);
  NSRange end = UIHomeViewCell::isHttpString(rest);
  if (end.location != NSNotFound) rest = rest.substr(0, byteOffsetOfUTF16Index(rest, end.location));
  return std::string(rest);
}

// The loaded item at the index; nil past the list.
std::shared_ptr<NSObject> itemOf(const ChannelPtr& channel, long index) {
  // Returns null when there is no channel, no list, or the index is negative or past the end.
  if (!channel || !channel->channelStatuses() || index < 0 ||
      index >= long(channel->channelStatuses()->count()))
    return nullptr;
  return channel->channelStatuses()->objectAtIndex(size_t(index)).object<NSObject>();
}

// Row 0 of a list without an advert row leaves 24 points above its item view.
bool firstRowHasTitleRoom(ListKind kind) {
  // These four kinds get no 24-point room on row 0; every other kind does, unless an advert row is
  // shown.
  return !listKindIn(kind, {ListKind::TopicTimeline, ListKind::RoDuda, ListKind::MyFavAndReadLater,
                            ListKind::SearchResults});
}

bool storedDayTheme() {
  return UIBkImageView::getCurThemeSelect() == 1;
}

// The two separator lines under an item row of the given height.
void addSeparators(const std::shared_ptr<UIView>& content, CGFloat height) {
  // Both lines are 290 points wide from x 15: the dark one a point above the given height, the
  // light one at it. For a row 100 tall they sit at y 99 and y 100.
  auto dark = std::make_shared<UIView>(CGRectMake(15, height - 1, 290, 1));
  dark->setBackgroundColor(storedDayTheme() ? UIColor::lightGrayColor() : UIColor::blackColor());
  content->addSubview(dark);
  auto light = std::make_shared<UIView>(CGRectMake(15, height, 290, 1));
  light->setBackgroundColor(storedDayTheme() ? UIColor::whiteColor()
                                             : UIColor::colorWithWhite(1, 0.2));
  content->addSubview(light);
}

void moveDown(const std::shared_ptr<UIView>& view, CGFloat dy) {
  CGRect frame = view->frame();
  frame.origin.y += dy;
  view->setFrame(frame);
}

}  // namespace

// No advert row without ad info, its image flag or a channel, nor on the comment tab, in
// read-later, or in seminar and trade-fair lists.
bool ChannelViewController::advertRowShown() const {
  if (!adInfo_ || !adInfo_->isImgExit || !currentChannel_) return false;
  ListKind kind = currentChannel_->actionType();
  if (kind == ListKind::RoDuda && currentSelectType_ == kCommentTab) return false;
  if (isInReadLater() || kind == ListKind::OnlineSeminar || kind == ListKind::VEZIExpo)
    return false;
  // Whether the picture exists is cached with its name, so the disk is checked once per name until
  // the row count resets the cache. The `error_code` overload makes a filesystem error count as a
  // missing picture instead of throwing.
  if (!adPictureOnDisk_ || adPictureOnDisk_->first != adInfo_->c_img) {
    auto file = UIFilePath::getImageWithPath(adInfo_->c_img, 0);
    std::error_code error;
    adPictureOnDisk_.emplace(adInfo_->c_img, file && std::filesystem::exists(*file, error));
  }
  return adPictureOnDisk_->second;
}

long ChannelViewController::tableViewNumberOfRowsInSection(
    const std::shared_ptr<UITableView>& tableView, long) {
  // The table asks for the row count first on every reload: the advert picture is looked up
  // afresh for it, and the reload's heights and cells then agree with its count.
  adPictureOnDisk_.reset();
  long n = long(statusCount());
  // The guide picture of an empty list stays while the list is empty; whether it says so is
  // decided once the reload is over.
  if (n == 0) {
    // However many reloads see an empty list, only one check is queued. It runs on the main run
    // loop after the reload, through a weak reference, so a screen that is already gone is not
    // touched.
    if (!emptyCheckDue_) {
      emptyCheckDue_ = true;
      auto self = weakSelf<ChannelViewController>();
      NSRunLoop::mainRunLoop()->performBlock([self] {
        if (auto screen = self.lock()) {
          screen->emptyCheckDue_ = false;
          screen->updateEmptyMessage();
        }
      });
    }
    return 0;
  }
  if (tableView) {
    // Once there are items, the guide picture and the empty message are taken off the table.
    for (long tag : {long(kGuideTag), kEmptyMessageTag})
      if (auto view = tableView->viewWithTag(tag)) view->removeFromSuperview();
  }
  // Item rows plus one each for the end row, the seminar banner and the advert row. With 10 items,
  // the end reached and an advert shown: 12 rows.
  long rows = n;
  if (isEnd()) ++rows;
  if (currentChannel_->actionType() == ListKind::OnlineSeminar) ++rows;
  if (advertRowShown()) ++rows;
  return rows;
}

void ChannelViewController::updateEmptyMessage() {
  auto table = dataTableView();
  // No message while there are items or while the guide picture shows.
  if (!table || statusCount() > 0 || table->viewWithTag(kGuideTag)) return;
  bool online = Reachability::isConnectedToNetwork();
  // While online with a request still unanswered, the message waits, so a pending load does not
  // read as "no data".
  if (online && answeredSerial_ < requestSerial_) return;
  std::string text;
  // Order of choice: offline, then a failed reply, then no subscribed channel, then no data.
  if (!online) {
    text = NSLocalizedString("NetworkError");
  } else if (lastReplyFailed_) {
    text = NSLocalizedString("FirstPageFailed");
  } else if (isWoDeDingYueNoChannel()) {
    text = "还没有订阅频道";
  } else {
    text = NSLocalizedString("RequestNoData");
  }
  auto message = std::dynamic_pointer_cast<UILabel>(table->viewWithTag(kEmptyMessageTag));
  // The label is made once and found again by its tag, so later checks only change its text and
  // colour.
  if (!message) {
    message = std::make_shared<UILabel>(CGRectZero);
    message->setTag(kEmptyMessageTag);
    message->setNumberOfLines(0);
    message->setTextAlignment(UITextAlignmentCenter);
    message->setFont(UIFont::systemFontOfSize(16));
    message->setBackgroundColor(UIColor::clearColor());
    table->addSubview(message);
  }
  message->setTextColor(storedDayTheme() ? UIColor::grayColor() : UIBkImageView::getFontColor());
  message->setText(text);
  // A load that failed is asked again with a tap on what says so, as the bar's refresh would.
  const bool failed = !online || lastReplyFailed_;
  message->setUserInteractionEnabled(failed);
  // The tap recognizer is added only while the label has none, so repeated failures do not stack
  // several refreshes.
  if (failed && message->gestureRecognizers().empty())
    message->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>(
        selector(weakSelf<ChannelViewController>(), &ChannelViewController::refresh, "refresh:")));
  // Centred across, a little above the middle: clear of the prompt box in the window's middle.
  message->setFrame(
      CGRectMake(20, table->bounds().size.height * kEmptyMessageHeight - 30, 280, 60));
}

CGFloat ChannelViewController::tableViewHeightForRowAtIndexPath(const std::shared_ptr<UITableView>&,
                                                                const NSIndexPath& indexPath) {
  // Heights are computed while holding `heightLock_`; the recursive mutex lets the same thread
  // take it again.
  std::lock_guard<std::recursive_mutex> hold(heightLock_);
  long row = indexPath.row;
  long n = long(statusCount());
  ListKind kind = listKind();
  // Seminar: row 0 is the banner (152), rows past the items are the end row (30), and row r shows
  // item r − 1.
  if (kind == ListKind::OnlineSeminar) {
    if (row == 0) return kBannerRowHeight;
    if (row - 1 >= n) return kEndRowHeight;
    return UIHomeViewCell::getHeightWithSeminar(itemOf(currentChannel_, row - 1));
  }
  // Trade fair: row 0 is the banner and every other row is 70, whatever its item.
  if (kind == ListKind::VEZIExpo) return row == 0 ? kBannerRowHeight : kTradeFairRowHeight;
  bool ad = advertRowShown();
  // The advert view is 60 tall; outside topic timelines it sits 24 points down, so 24 + 60 = 84.
  if (ad && row == 0) return kind == ListKind::TopicTimeline ? 60 : 84;
  // An advert row shifts every item down by one; an index at or past the count is the end row.
  long index = ad ? row - 1 : row;
  if (index >= n) return kEndRowHeight;
  auto item = itemOf(currentChannel_, index);
  auto self = weakSelf<ChannelViewController>();
  std::weak_ptr<UIHomeViewCellDelegate> delegate = self;
  CGFloat height = 0;
  if (kind == ListKind::RoDuda && currentSelectType_ == kCommentTab) {
    height = UIHomeViewCell::getHeightWithComment(std::dynamic_pointer_cast<Comment>(item));
  } else if (isInReadLater()) {
    height = kReadLaterRowHeight;
  } else if (kind == ListKind::HotTopicList) {
    height = UIHomeViewCell::getTopicHeightForCellRow(item);
  } else if (kind == ListKind::VideoPlay || kind == ListKind::VideoPlayLocalSub) {
    height = UIHomeViewCell::getVideoHeightForCellRowAtIndexPath(
        indexPath, std::dynamic_pointer_cast<Status>(item), int(n), kind, delegate, false, ad);
  } else {
    height = UIHomeViewCell::getHeightForCellRowAtIndexPath(
        indexPath, std::dynamic_pointer_cast<Status>(item), int(n), kind, delegate, needShowRet_,
        ad);
  }
  // With no advert in a kind that leaves title room, row 0 is 24 points taller than its item view,
  // matching the `moveDown` done in `tableViewCellForRowAtIndexPath`.
  if (row == 0 && !ad && firstRowHasTitleRoom(kind)) height += kTitleRoom;
  return height;
}

std::shared_ptr<UITableViewCell> ChannelViewController::tableViewCellForRowAtIndexPath(
    const std::shared_ptr<UITableView>& tableView, const NSIndexPath& indexPath) {
  auto cell = tableView->dequeueReusableCellWithIdentifier(kRowIdentifier);
  if (!cell) {
    cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, kRowIdentifier);
    cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    cell->contentView()->setUserInteractionEnabled(true);
  }
  long row = indexPath.row;
  long n = long(statusCount());
  ListKind kind = listKind();
  bool banner = kind == ListKind::OnlineSeminar || kind == ListKind::VEZIExpo;
  auto content = cell->contentView();
  // A reused row loses its old content; a banner row keeps its banner.
  for (const auto& sub : std::vector<std::shared_ptr<UIView>>(content->subviews())) {
    if (banner && row == 0 && sub->tag() == kBannerTag) continue;
    sub->removeFromSuperview();
  }
  cell->textLabel()->setText("");
  // Old long-press recognizers go too, or a reused cell would open a sheet for the path of the row
  // it used to show.
  for (const auto& recognizer :
       std::vector<std::shared_ptr<UIGestureRecognizer>>(cell->gestureRecognizers()))
    cell->removeGestureRecognizer(recognizer);
  cell->setAccessoryType(UITableViewCellAccessoryType::None);

  CGFloat height = tableViewHeightForRowAtIndexPath(tableView, indexPath);
  bool commentTab = kind == ListKind::RoDuda && currentSelectType_ == kCommentTab;
  // In these lists the row is used as the item index with no advert shift; `advertRowShown` is
  // false for all of them.
  bool plainIndex = commentTab || isInReadLater() || banner;
  bool ad = advertRowShown();
  long r = (ad && row > 0) ? row - 1 : row;
  auto self = weakSelf<ChannelViewController>();
  std::weak_ptr<UIHomeViewCellDelegate> delegate = self;

  // The end row: its centred text only.
  bool endRow = plainIndex ? row == n + (kind == ListKind::OnlineSeminar ? 1 : 0)
                           : !(ad && row == 0) && r == n;
  if (endRow) {
    auto label = cell->textLabel();
    label->setText("已经是最后一页");
    label->setTextAlignment(UITextAlignmentCenter);
    label->setTextColor(storedDayTheme() ? UIColor::blackColor() : UIBkImageView::getFontColor());
    return cell;
  }

  bool separators = true;
  bool placeMore = true;
  if (commentTab) {
    // The comment tab indexes items by row directly.
    auto comment = std::dynamic_pointer_cast<Comment>(itemOf(currentChannel_, row));
    if (!comment) return cell;
    auto view = UIHomeViewCell::initWithItem(comment, kind);
    view->setNeedSave(true);
    content->addSubview(view);
  } else if (isInReadLater()) {
    auto article = std::dynamic_pointer_cast<OriginalArticle>(itemOf(currentChannel_, row));
    if (!article) return cell;
    auto view = UIHomeViewCell::initWithArticle(
        article, false, std::dynamic_pointer_cast<UIArticleItemDelegate>(selfPtr()));
    // Only row 0 of a read-later list outside `MyFavAndReadLater` moves down; the long press
    // carries the article title and this row's path for `readPress`.
    if (row == 0 && kind != ListKind::MyFavAndReadLater) moveDown(view, kTitleRoom);
    content->addSubview(view);
    auto press = std::make_shared<UILongPressMSG>(
        selector(self, &ChannelViewController::readPress, "readPress:"));
    press->setMsg(article->title);
    press->setSelectPath(indexPath);
    cell->addGestureRecognizer(press);
  } else if (kind == ListKind::OnlineSeminar) {
    if (row == 0) {
      // The strip is built once per cell; the tag check at the top keeps it through reuse.
      if (!content->viewWithTag(kBannerTag)) {
        auto strip = UISeminarScrollView::initWithFrame(CGRectMake(0, kTitleRoom, 320, 128));
        strip->setTag(kBannerTag);
        content->addSubview(strip);
      }
      separators = false;
      placeMore = false;
    } else if (auto seminar = itemOf(currentChannel_, row - 1)) {
      content->addSubview(UIHomeViewCell::initWithItem(seminar, delegate, indexPath));
    }
  } else if (kind == ListKind::VEZIExpo) {
    if (row == 0) {
      if (!content->viewWithTag(kBannerTag)) {
        auto statuses = currentChannel_ ? currentChannel_->channelStatuses() : nullptr;
        // The trade-fair banner is fed item 0 of the list, or an empty value when the list is
        // empty; item rows below it read items 1 onward by row.
        Value adverts = statuses && statuses->count() > 0 ? statuses->objectAtIndex(0) : Value();
        auto strip =
            UISeminarScrollView::initWithFrame(CGRectMake(0, kTitleRoom, 320, 128), adverts);
        strip->setScrollDelegate(weakSelf<UISeminarScrollViewDelegate>());
        strip->setTag(kBannerTag);
        content->addSubview(strip);
      }
    } else {
      cell->setAccessoryType(UITableViewCellAccessoryType::DisclosureIndicator);
      content->addSubview(UIHomeViewCell::initWithVOVUrivItem(itemOf(currentChannel_, row)));
    }
    separators = false;
    placeMore = false;
  } else if (ad && row == 0) {
    auto banner = UIAdView::initWithFrame(
        CGRectMake(0, kind == ListKind::TopicTimeline ? 0 : kTitleRoom, 320, 60));
    if (adInfo_->c_can_close)
      banner->addCloseBtn(selector(self, &ChannelViewController::adCloseAction, "adCloseAction:"));
    banner->addTarget(selector(self, &ChannelViewController::adTapAction, "adTapAction:"));
    if (auto file = UIFilePath::getImageWithPath(adInfo_->c_img, 0))
      banner->setImage(UIImage::imageWithContentsOfFile(*file));
    content->addSubview(banner);
    separators = false;
  } else if (kind == ListKind::HotTopicList) {
    auto view = UIHomeViewCell::initWithItem(itemOf(currentChannel_, r), delegate, kind, indexPath);
    if (row == 0) moveDown(view, kTitleRoom);
    content->addSubview(view);
    separators = false;
  } else {
    auto status = std::dynamic_pointer_cast<Status>(itemOf(currentChannel_, r));
    bool video = kind == ListKind::VideoPlay || kind == ListKind::VideoPlayLocalSub;
    // Odd rows put the picture on the left, so the layout alternates down the list.
    bool picLeft = row % 2 != 0;
    // The last argument is false while scrolling; `scrollViewDidEndDecelerating` later calls
    // `reStartDownload` on the item views that are visible.
    auto view = video ? UIHomeViewCell::initWithVideoItem(status, delegate, kind, indexPath,
                                                          picLeft, false, !isInScrolling())
                      : UIHomeViewCell::initWithItem(status, delegate, kind, indexPath, picLeft,
                                                     needShowRet_, !isInScrolling());
    view->setNeedSave(true);
    // Only the own-status tab of a `RoDuda` list, outside video, lets its items be deleted.
    if (!video && kind == ListKind::RoDuda && currentSelectType_ == kOwnStatusTab)
      view->setCanDelete(true);
    // Video lists always move row 0 down; other lists only when there is no advert row and the
    // kind leaves title room.
    if (row == 0 && (video || (!ad && firstRowHasTitleRoom(kind)))) moveDown(view, kTitleRoom);
    content->addSubview(view);
    auto press = std::make_shared<UILongPressMSG>(
        selector(self, &ChannelViewController::LongPress, "LongPress:"));
    // The author's screen name becomes the title of the sheet `LongPress` opens; a status without
    // a user gives an empty title.
    press->setMsg(status && status->user ? status->user->screenName : std::string());
    press->setSelectPath(indexPath);
    cell->addGestureRecognizer(press);
  }
  if (separators) addSeparators(content, height);
  // Only item rows reach `refreshMoreView`; banner rows and the trade-fair list skip it.
  if (placeMore) {
    content->setUserInteractionEnabled(true);
    refreshMoreView();
  }
  return cell;
}

void ChannelViewController::tableViewDidSelectRowAtIndexPath(
    const std::shared_ptr<UITableView>& tableView, const NSIndexPath& indexPath) {
  // The path is stored first, so the sheets and callbacks started below can find the row again.
  setCurPressPath(indexPath);
  long row = indexPath.row;
  long n = long(statusCount());
  ListKind kind = listKind();
  // Rows that hold no item: the advert row, the seminar banner and the end row.
  bool ad = advertRowShown();
  // Item rows start at 1 behind an advert or the seminar banner. For a seminar list with 4 items,
  // rows 1–4 act; row 0 and the end row at 5 do nothing.
  long first = (ad || kind == ListKind::OnlineSeminar) ? 1 : 0;
  if (row < first || row >= n + first) return;
  if (kind == ListKind::RoDuda && currentSelectType_ == kCommentTab) {
    auto sheet = std::make_shared<UIActionSheet>(
        "", std::dynamic_pointer_cast<UIActionSheetDelegate>(selfPtr()), "取消", "",
        std::vector<std::string>{"回复评论", "查看个人资料"});
    // The tag is the row, which the sheet answer's default case uses as an index into
    // `statuses()`; an advert row is never shown on this tab, so row and index agree.
    sheet->setTag(row);
    sheet->showInView(view());
  } else if (kind == ListKind::VideoPlay || kind == ListKind::VideoPlayLocalSub) {
    auto status = std::dynamic_pointer_cast<Status>(itemOf(currentChannel_, row - first));
    if (!status) return;
    // Only a non-empty link is opened.
    if (auto link = videoLinkOf(status->text.str()); link && !link->empty()) openURL(*link);
  } else if (isInReadLater()) {
    auto article = std::dynamic_pointer_cast<OriginalArticle>(itemOf(currentChannel_, row));
    if (!article) return;
    // The observer for `kArticleDeleted` is added before the article view opens, so a delete made
    // in that view reaches `articleDidDeleted`.
    NSNotificationCenter::defaultCenter()->addObserver(
        weakSelf<ChannelViewController>(),
        selector(weakSelf<ChannelViewController>(), &ChannelViewController::articleDidDeleted,
                 "articleDidDeleted:"),
        kArticleDeleted, Value());
    openArticleView(article, true);
  } else if (kind == ListKind::OnlineSeminar) {
    auto login = NSLoginData::readFromDB();
    // When the login data asks for an account and there is none, the table, row and seminar are
    // kept with `setEvenItem` and nothing opens.
    if (login && login->isOpenSeminarNeedAccound && !NSWeiBoNet::isLogined(kSeminarOpenEvent)) {
      auto kept = makeArray();
      kept->addObject(Value(std::static_pointer_cast<NSObject>(tableView)));
      kept->addObject(Value(long(row)));
      kept->addObject(Value(itemOf(currentChannel_, row - 1)));
      setEvenItem(Value(kept));
      return;
    }
    openSeminarViewCtrl(int(row - 1));
  } else if (kind == ListKind::VEZIExpo) {
    // Row 0 is the banner; an entry other than a catalogue opens its page.
    auto entry = std::dynamic_pointer_cast<NSVOVUrivItem>(itemOf(currentChannel_, row));
    if (row == 0 || !entry) return;
    // Row 0 is the banner. Entries that are not a catalogue open their link; a catalogue opens its
    // own screen with the entry's data and name.
    if (entry->expo_type != kExpoTypeCatalog) return openVEZIUrl(entry->itemLink);
    OpenTradeFairCatalogue request;
    request.catlogInfo = entry->dataInfo;
    request.title = entry->itemName;
    openScreen(self<UIViewController>(), std::move(request));
  } else if (kind == ListKind::HotTopicList) {
    auto topic = std::dynamic_pointer_cast<NSTopic>(itemOf(currentChannel_, row - first));
    if (!topic || !navigationController()) return;
    // A topic opens a new channel screen of kind `TopicTimeline` that carries the topic.
    auto screen = ChannelViewController::initWithChannelType(
        33, ListKind::TopicTimeline, Value(std::static_pointer_cast<NSObject>(topic)));
    navigationController()->pushViewController(screen, true);
  } else {
    // The detail flag is set before the detail animation starts from the tapped row.
    setIsInDetail(true);
    startDetailAnimal(tableView, indexPath);
  }
}

void ChannelViewController::scrollViewWillBeginDragging(const std::shared_ptr<UIScrollView>&) {
  // While this is set, new item views are built with their last flag false, until scrolling ends.
  setIsInScrolling(true);
}

void ChannelViewController::scrollViewDidEndDraggingWillDecelerate(
    const std::shared_ptr<UIScrollView>& scrollView, bool decelerate) {
  UIChannelBaseViewCtrl::scrollViewDidEndDraggingWillDecelerate(scrollView, decelerate);
  // Without deceleration, the end-of-scroll work runs now, because no deceleration end will come.
  if (!decelerate) scrollViewDidEndDecelerating(scrollView);
}

void ChannelViewController::scrollViewDidEndDecelerating(
    const std::shared_ptr<UIScrollView>& scrollView) {
  // The bottom is the offset plus the screen height less 20. With content 2000 tall, a 480 screen
  // and offset 1500, the bottom is 1960; the 40-point gap is within 50, so `refreshMoreView` runs.
  CGFloat bottom =
      scrollView->contentOffset().y + UIScreen::mainScreen()->bounds().size.height - 20;
  if (std::abs(scrollView->contentSize().height - bottom) <= 50) refreshMoreView();
  setIsInScrolling(false);
  ListKind kind = listKind();
  // The comment tab, hot topics and read-later have no item views to restart.
  if ((kind == ListKind::RoDuda && currentSelectType_ == kCommentTab) ||
      kind == ListKind::HotTopicList || isInReadLater())
    return;
  auto table = dataTableView();
  if (!table) return;
  for (const auto& cell : table->visibleCells()) {
    for (const auto& sub : cell->contentView()->subviews()) {
      // Each visible row holds at most one item view, so the search stops at the first one found.
      if (auto item = std::dynamic_pointer_cast<UIHomeViewCell>(sub)) {
        item->reStartDownload();
        break;
      }
    }
  }
}
