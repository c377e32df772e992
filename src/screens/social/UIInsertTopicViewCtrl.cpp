/*
 * A topic picker that loads trending topics and shows each as "#name#". The list comes from the
 * cache file when today's topic mark has already been seen, and from a DailyTrends request
 * otherwise. A tap hands "#name# " to the selection delegate and pops. initWithNibName starts
 * loading before any view exists, so requestHotTopicOk reloads the table only when it exists, and
 * viewDidLoad reloads it for a list already read from the cache. topicArray_ is the one list that
 * loading and the table callbacks share.
 */
#include "screens/social/UIInsertTopicViewCtrl.h"

#include "Foundation/NSBundle.h"
#include "Foundation/NSClass.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSUserDefaults.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITableViewCell.h"
#include "UIKit/UITapGestureRecognizer.h"
#include "core/FeedbackPresenter.h"
#include "core/NSConfig.h"
#include "core/NSGlobe.h"
#include "core/NSMsgSend.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/StoredKeys.h"
#include "core/UIBkImageView.h"
#include "core/UIFilePath.h"
#include "model/Topic.h"
#include "model/ZizaJsonStatusParser.h"
#include "net/api/URLHelper.h"
#include "net/http/Reachability.h"

namespace {

// Used only to build the URL that names the cache file.
constexpr std::string_view kTrendsPath = "/Trend/Trends.aspx";
constexpr std::string_view kTopicCellIdentifier = "ContactCell";

std::vector<std::shared_ptr<Topic>> parseTopics(std::string_view reply) {
  // A reply that fails to parse becomes an empty list, the same as a reply with no topics.
  return ZizaJsonStatusParser::parseToClientTrends(reply).value_or(
      std::vector<std::shared_ptr<Topic>>{});
}

}  // namespace

// The nib name is ignored; topics start loading as soon as the screen is created.
std::shared_ptr<UIInsertTopicViewCtrl> UIInsertTopicViewCtrl::initWithNibName(std::string_view) {
  auto screen = std::make_shared<UIInsertTopicViewCtrl>();
  screen->loadTopics();
  return screen;
}

// The cache file is named after the full trends URL, including the stored client key (an empty key
// when none is stored). The result is an empty string when getFilePath gives no path.
std::string UIInsertTopicViewCtrl::topicCachePath() {
  auto parameters = makeDictionary();
  auto defaults = NSUserDefaults::standardUserDefaults();
  parameters->setObject(Value(defaults->stringForKey(kRegisterClientKey).value_or("")), "keys");
  std::string url =
      URLHelper::getURL(NSConfig::engine()->serverURL() + std::string(kTrendsPath), parameters);
  return UIFilePath::getFilePath(url).value_or("");
}

// When the mark is empty or equals the stored one, the cache file is read, and a non-empty list
// ends the load. A new mark is stored and the request is sent without reading the cache. For
// example, stored "A" with current "B" stores "B" and requests; a later open with "B" reads the
// cache.
void UIInsertTopicViewCtrl::loadTopics() {
  auto defaults = NSUserDefaults::standardUserDefaults();
  std::string mark = UIFilePath::getTopicDate();
  auto asked = defaults->stringForKey(kTopicUpdateDataKey);
  if (mark.empty() || (asked && *asked == mark)) {
    if (auto cached = dataWithContentsOfFile(topicCachePath())) {
      topicArray_ = parseTopics(*cached);
      if (!topicArray_.empty()) return;
    }
  } else {
    defaults->setObject(Value(mark), kTopicUpdateDataKey);
    // Saves the new mark at once, so the next open sees it.
    defaults->synchronize();
  }
  // An empty or missing cache for a mark already seen also falls through to this request.
  auto msg = std::make_shared<NSMsgSend>();
  msg->sender = weakSelf<NSObject>();
  msg->type = toInt(RequestType::DailyTrends);
  msg->action = selector(weakSelf<UIInsertTopicViewCtrl>(),
                         &UIInsertTopicViewCtrl::requestHotTopicOk, "requestHotTopicOk:");
  postNotificationObject(kGlobeRequest, msg);
}

void UIInsertTopicViewCtrl::requestHotTopicOk(const Value& reply) {
  topicArray_ = parseTopics(reply.description());
  // "No data" is shown only when online, so an empty result while offline shows no prompt.
  if (topicArray_.empty() && Reachability::isConnectedToNetwork())
    showPrompt(NSLocalizedString("RequestCurNoData"));
  // The reply can arrive before loadView has created the table.
  if (DataTable_) DataTable_->reloadData();
}

void UIInsertTopicViewCtrl::back(const Value& sender) {
  cancelButtonPushed(sender);
}

void UIInsertTopicViewCtrl::naviTapAction(const Value&) {
  // A tap on the bar scrolls the list back to its top.
  if (DataTable_) DataTable_->scrollRectToVisible(CGRectMake(0, 0, 1, 1), true);
}

// The layout of the nib: the bar image, its back button and title, the list below.
void UIInsertTopicViewCtrl::loadView() {
  CGRect screen = UIScreen::mainScreen()->applicationFrame();
  auto root = std::make_shared<UIView>(CGRectMake(0, 0, 320, screen.size.height));
  auto bar = std::make_shared<UIImageView>(CGRectMake(0, 0, 320, 44));
  bar->setImage(UIImage::imageNamed("topBar"));
  bar->setTag(kBarTag);
  bar->setUserInteractionEnabled(true);
  bar->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>(selector(
      weakSelf<UIInsertTopicViewCtrl>(), &UIInsertTopicViewCtrl::naviTapAction, "naviTapAction:")));
  auto backButton = std::make_shared<UIButton>(CGRectMake(5, 6, 56, 32));
  backButton->setTag(kBackTag);
  backButton->setBackgroundImage(UIImage::imageNamed("leftBtn"), UIControlStateNormal);
  backButton->setTitle(std::string("返回"), UIControlStateNormal);
  backButton->setTitleColor(UIColor::blackColor(), UIControlStateNormal);
  backButton->titleLabel()->setFont(UIFont::systemFontOfSize(14));
  backButton->addTarget(
      selector(weakSelf<UIInsertTopicViewCtrl>(), &UIInsertTopicViewCtrl::back, "back:"),
      UIControlEventTouchUpInside);
  auto title = std::make_shared<UILabel>(CGRectMake(70, 0, 180, 44));
  title->setTag(kTitleTag);
  title->setBackgroundColor(UIColor::clearColor());
  title->setTextColor(UIColor::blackColor());
  title->setFont(UIFont::boldSystemFontOfSize(18));
  title->setTextAlignment(UITextAlignmentCenter);
  bar->addSubview(backButton);
  bar->addSubview(title);
  // The table starts below the 44-point bar. The bar is added after it so the bar stays on top.
  DataTable_ = std::make_shared<UITableView>(CGRectMake(0, 44, 320, screen.size.height - 44),
                                             UITableViewStyle::Plain);
  root->addSubview(DataTable_);
  root->addSubview(bar);
  setView(root);
}

void UIInsertTopicViewCtrl::viewDidLoad() {
  UIViewCtrl::viewDidLoad();
  // The screen draws its own bar, so the navigation bar is hidden.
  if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true);
  view()->setBackgroundColor(UIBkImageView::getBkColor());
  auto self = std::static_pointer_cast<UIInsertTopicViewCtrl>(shared_from_this());
  // Delegate and data source are weak pointers to this screen.
  DataTable_->setDelegate(std::weak_ptr<UITableViewDelegate>(self));
  DataTable_->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
  DataTable_->setBackgroundColor(UIColor::clearColor());
  auto title = std::dynamic_pointer_cast<UILabel>(view()->viewWithTag(kTitleTag));
  if (title) title->setText("话题");
  // Any theme other than 1 gets the themed bar and button images and the themed font colour.
  if (NSGlobe::getEngine()->themeNum() != 1) {
    if (auto bar = std::dynamic_pointer_cast<UIImageView>(view()->viewWithTag(kBarTag)))
      bar->setImage(UIImage::imageNamed("topBar_theme1"));
    if (auto backButton = std::dynamic_pointer_cast<UIButton>(view()->viewWithTag(kBackTag))) {
      backButton->setBackgroundImage(UIImage::imageNamed("leftBtn_theme1"), UIControlStateNormal);
      backButton->setTitleColor(UIBkImageView::getFontColor(), UIControlStateNormal);
    }
    if (title) title->setTextColor(UIBkImageView::getFontColor());
    // System separators are turned off; cells created under this theme draw their own line pair at
    // 40 and 41.
    DataTable_->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
  }
  DataTable_->reloadData();
}

long UIInsertTopicViewCtrl::tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>&,
                                                           long) {
  return static_cast<long>(topicArray_.size());
}

std::shared_ptr<UITableViewCell> UIInsertTopicViewCtrl::tableViewCellForRowAtIndexPath(
    const std::shared_ptr<UITableView>& table, const NSIndexPath& indexPath) {
  auto cell = table->dequeueReusableCellWithIdentifier(kTopicCellIdentifier);
  bool night = NSGlobe::getEngine()->themeNum() != 1;
  if (!cell) {
    cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default,
                                             std::string(kTopicCellIdentifier));
    // The divider lines are added only when a cell is first created, so a reused cell keeps
    // whatever lines it was created with.
    if (night) {
      auto dark = std::make_shared<UIView>(CGRectMake(0, 40, 320, 1));
      dark->setBackgroundColor(UIColor::blackColor());
      auto light = std::make_shared<UIView>(CGRectMake(0, 41, 320, 1));
      light->setBackgroundColor(UIColor::colorWithWhite(1, 0.2));
      cell->contentView()->addSubview(dark);
      cell->contentView()->addSubview(light);
    }
  } else {
    // A reused cell loses its old text and any activity indicator before it is filled again.
    cell->textLabel()->setText("");
    for (const auto& sub : cell->contentView()->subviews())
      if (std::dynamic_pointer_cast<UIActivityIndicatorView>(sub)) sub->removeFromSuperview();
  }
  // A row outside the list gets a blank cell.
  if (indexPath.row < 0 || size_t(indexPath.row) >= topicArray_.size()) return cell;
  cell->textLabel()->setText("#" + topicArray_[size_t(indexPath.row)]->name + "#");
  cell->textLabel()->setTextAlignment(UITextAlignmentLeft);
  cell->textLabel()->setFont(UIFont::systemFontOfSize(UIFont::labelFontSize()));
  if (night) cell->textLabel()->setTextColor(UIBkImageView::getFontColor());
  return cell;
}

void UIInsertTopicViewCtrl::tableViewDidSelectRowAtIndexPath(
    const std::shared_ptr<UITableView>& table, const NSIndexPath& indexPath) {
  // Holds this screen alive while popping, since the pop may drop the last other reference during
  // this method.
  auto keep = shared_from_this();
  table->deselectRowAtIndexPath(indexPath, true);
  if (indexPath.row < 0 || size_t(indexPath.row) >= topicArray_.size()) return;
  // The trailing space follows the topic text the delegate receives. With no delegate left, the
  // screen still pops.
  if (auto d = selDelegate_.lock())
    d->selectTopic("#" + topicArray_[size_t(indexPath.row)]->name + "# ");
  auto navigation = navigationController();
  if (!navigation) return;
  navigation->setNavigationBarHidden(true);
  navigation->popViewControllerAnimated(true);
}

NS_CLASS_IMPLEMENTATION(UIInsertTopicViewCtrl) {
  // Registers the selectors that the request callback, the back button and the bar tap name as
  // strings.
  c.method("requestHotTopicOk:", &UIInsertTopicViewCtrl::requestHotTopicOk);
  c.method("back:", &UIInsertTopicViewCtrl::back);
  c.method("naviTapAction:", &UIInsertTopicViewCtrl::naviTapAction);
}
