/*
 * The settings screen's controller. loadView builds a fixed 320-point top bar and a grouped table
 * below it, and viewDidLoad then makes this object the table's data source and delegate, so
 * loadView must run first. Every row is rebuilt from the settings store each time it is drawn. Its
 * switches and segmented control call swithAction and fontChange, which write to the store and
 * then reload this table, the side panel's settings table, or both. Row taps open other screens or
 * the clear-caches sheet, and bindAccountOk handles the two messages that arrive after a bind or
 * after the caches are deleted.
 */
#include "screens/account/UISetupViewController.h"

#include "Foundation/NSBundle.h"
#include "Foundation/NSClass.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIDevice.h"
#include "UIKit/UIFont.h"
#include "UIKit/UINavigationBar.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UISegmentedControl.h"
#include "UIKit/UISwitch.h"
#include "UIKit/UITableViewCell.h"
#include "core/DayTheme.h"
#include "core/NSConfig.h"
#include "core/NSGlobe.h"
#include "core/NSMsgSend.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/RequestType.h"
#include "core/SettingNotice.h"
#include "core/UIBkImageView.h"
#include "core/UIFilePath.h"
#include "net/api/NSWeiBoNet.h"
#include "screens/account/DayDetailGrey.h"
#include "screens/account/UIBackGrounViewController.h"
#include "ui/framework/MyViewController.h"
#include "ui/framework/NSStatusShow.h"
#include "ui/framework/ScreenOpeners.h"
#include "ui/web/UIMoreAboutViewController.h"

// Registers refreshTableView and writeFanKuai under these names so they can be invoked by name
// through the class runtime.
NS_CLASS_IMPLEMENTATION(UISetupViewController) {
  c.method("refreshTableView", &UISetupViewController::refreshTableView);
  c.method("writeFanKuai", &UISetupViewController::writeFanKuai);
}

namespace {

// All rows share this one reuse identifier, so a dequeued cell may still carry the switch or
// segmented control of a different row; tableViewCellForRowAtIndexPath removes them.
constexpr const char* kSetupCellIdentifier = "Cell";
// Settings store kinds.
constexpr int kFontSizeSetting = 6;
// Kinds passed to getCurSelect and changeCurSelect; the switch tags in the header map onto them in
// swithAction.
constexpr int kShakeSetting = 8;
constexpr int kSetupSoundSetting = 9;
constexpr int kDataSavingSetting = 10;
// Theme numbers given to setThemeBarImage; any theme other than kDayTheme shows the night switch
// as on.
constexpr int kDayTheme = 1;
constexpr int kNightTheme = 2;
// "channel_refresh" after the caches were emptied.
constexpr int32_t kChannelRefreshAfterClearing = 124;
// The whole Caches folder and the saved-record file.
constexpr int kAllCaches = 3;

// The opaque cell background used under the night theme; each channel is divided by 255 to give
// the 0–1 range UIColor takes.
std::shared_ptr<UIColor> nightCellColor() {
  return UIColor::colorWithRed(25 / 255.0, 28 / 255.0, 33 / 255.0, 1);
}

}  // namespace

// Unregisters from the notification centre so a posted notification cannot reach the destroyed
// controller.
UISetupViewController::~UISetupViewController() {
  removeObserverWithName(weak_from_this(), kWeiboLogin);
  removeObserverWithName(weak_from_this(), kBindAccountOk);
}

// The interface file's views: the top bar, its title and back button, and the table under it.
void UISetupViewController::loadView() {
  UIViewCtrl::loadView();
  auto root = view();
  // The bar is 44 points high and 320 wide; the table further down starts at y 44, directly under
  // it.
  topBar_ = std::make_shared<UIImageView>(CGRectMake(0, 0, 320, 44));
  topBar_->setImage(UIImage::imageNamed("topBar"));
  root->addSubview(topBar_);
  // The label starts at x 60, so the 56-point back button at x 5 does not overlap it.
  titleLabel_ = std::make_shared<UILabel>(CGRectMake(60, 0, 200, 44));
  titleLabel_->setFont(UIFont::boldSystemFontOfSize(18));
  titleLabel_->setTextAlignment(UITextAlignmentCenter);
  titleLabel_->setBackgroundColor(UIColor::clearColor());
  titleLabel_->setTextColor(UIBkImageView::getFontColor());
  root->addSubview(titleLabel_);
  backButton_ = UIButton::buttonWithType(UIButtonType::Custom);
  backButton_->setFrame(CGRectMake(5, 6, 56, 32));
  backButton_->setBackgroundImage(UIImage::imageNamed("leftBtn"), UIControlStateNormal);
  backButton_->setTitle(std::string("返回"), UIControlStateNormal);
  backButton_->titleLabel()->setFont(UIFont::systemFontOfSize(14));
  backButton_->setTitleColor(UIBkImageView::getFontColor(), UIControlStateNormal);
  backButton_->addTarget(
      selector(weakSelf<UISetupViewController>(), &UISetupViewController::back, "back:"),
      UIControlEventTouchUpInside);
  root->addSubview(backButton_);
  // The table fills the rest of the root view; for example, a 480-point root gives a 436-point
  // table.
  CGFloat height = root->bounds().size.height;
  tableView_ =
      std::make_shared<UITableView>(CGRectMake(0, 44, 320, height - 44), UITableViewStyle::Grouped);
  // An empty background view replaces the grouped style's default one, so the colour
  // numberOfSectionsInTableView sets on the table is what shows.
  tableView_->setBackgroundView(std::make_shared<UIView>(CGRectZero));
  root->addSubview(tableView_);
}

void UISetupViewController::viewDidLoad() {
  UIViewCtrl::viewDidLoad();
  auto navigation = navigationController();
  // The system bar is hidden because this screen draws its own bar, built in loadView.
  if (navigation) navigation->setNavigationBarHidden(true);
  std::string title = NSLocalizedString("TableSetup");
  setTitle(title);
  titleLabel_->setText(title);
  if (navigation) navigation->navigationBar()->setTintColor(UIBkImageView::getTintColor());
  view()->setBackgroundColor(UIBkImageView::getBkColor());
  // loadView already applied the day images, so only a night theme needs the bar reskinned here.
  if (!isDayTheme()) skinBar();
  // shared_from_this requires that the controller is already owned by a shared_ptr when
  // viewDidLoad runs.
  auto self = std::static_pointer_cast<UISetupViewController>(shared_from_this());
  tableView_->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
  tableView_->setDelegate(std::weak_ptr<UITableViewDelegate>(self));
  tableView_->reloadData();
  // Listens for the bind and caches-deleted messages that bindAccountOk handles; the destructor
  // removes this observer.
  addObserverWithSelector(weak_from_this(),
                          selector(weakSelf<UISetupViewController>(),
                                   &UISetupViewController::bindAccountOk, "bindAccountOk:"),
                          kBindAccountOk);
}

// The bar's images for the current theme, and the store's font colour on its texts.
void UISetupViewController::skinBar() {
  // The theme is read on every call, so the same method reskins the bar in either direction after
  // the night switch changes.
  bool day = isDayTheme();
  topBar_->setImage(UIImage::imageNamed(day ? "topBar" : "topBar_theme1"));
  backButton_->setBackgroundImage(UIImage::imageNamed(day ? "leftBtn" : "leftBtn_theme1"),
                                  UIControlStateNormal);
  titleLabel_->setTextColor(UIBkImageView::getFontColor());
  backButton_->setTitleColor(UIBkImageView::getFontColor(), UIControlStateNormal);
}

// ---- the table
// ----------------------------------------------------------------------------

long UISetupViewController::numberOfSectionsInTableView(const std::shared_ptr<UITableView>& table) {
  // The colours are applied here so that every reloadData, including the one after a theme change,
  // reapplies the current theme to the table; the section count is always 3.
  table->setBackgroundColor(UIBkImageView::getBkColor());
  table->setSeparatorColor(isDayTheme() ? UIColor::lightGrayColor()
                                        : UIColor::colorWithRed(0, 0, 0, 1.0));
  return 3;
}

long UISetupViewController::tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>&,
                                                           long section) {
  // These counts must match the row cases in tableViewCellForRowAtIndexPath and
  // tableViewDidSelectRowAtIndexPath: four rows in sections 0 and 1, three in section 2.
  switch (section) {
    case 0:
    case 1:
      return 4;
    case 2:
      return 3;
    default:
      return 0;
  }
}

std::shared_ptr<UITableViewCell> UISetupViewController::tableViewCellForRowAtIndexPath(
    const std::shared_ptr<UITableView>& table, const NSIndexPath& indexPath) {
  auto cell = table->dequeueReusableCellWithIdentifier(kSetupCellIdentifier);
  if (!cell) {
    cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Subtitle, kSetupCellIdentifier);
  } else {
    // A reused cell loses the controls of the row it showed before.
    cell->textLabel()->setText("");
    // The detail label is cleared as well because rows without a detail string leave it untouched
    // otherwise.
    cell->detailTextLabel()->setText("");
    cell->imageView()->setImage(nullptr);
    // The subview list is copied before the loop because removeFromSuperview changes it. Only the
    // cell's own text label, detail label and image view are kept.
    for (const auto& sub : std::vector<std::shared_ptr<UIView>>(cell->contentView()->subviews()))
      if (sub != cell->textLabel() && sub != cell->detailTextLabel() && sub != cell->imageView())
        sub->removeFromSuperview();
  }
  // The accessory is reset so that a reused disclosure cell does not keep its arrow on a switch
  // row.
  cell->setAccessoryType(UITableViewCellAccessoryType::None);
  // On system version 5.0 and later the switch sits at x 201, and on older versions at x 185.
  CGRect switchFrame = NSConfig::engine()->systemVersion() >= 5.0f ? CGRectMake(201, 10, 50, 30)
                                                                   : CGRectMake(185, 10, 50, 30);
  // The tag is what swithAction uses to tell which setting the switch controls.
  auto addSwitch = [&](long tag, bool on) {
    auto control = std::make_shared<UISwitch>(switchFrame);
    control->setTag(tag);
    control->setOn(on);
    control->addTarget(selector(weakSelf<UISetupViewController>(),
                                &UISetupViewController::swithAction, "swithAction:"),
                       UIControlEventValueChanged);
    cell->contentView()->addSubview(control);
  };
  // The detail defaults to empty, which clears any leftover subtitle on rows that have none.
  auto text = [&](const std::string& t, const std::string& detail = {}) {
    cell->textLabel()->setText(t);
    cell->detailTextLabel()->setText(detail);
  };
  auto disclosure = [&] {
    cell->setAccessoryType(UITableViewCellAccessoryType::DisclosureIndicator);
  };
  if (indexPath.section == 0) {
    switch (indexPath.row) {
      case 0: {
        text("字体大小", "设置阅读文字大小");
        auto control =
            std::make_shared<UISegmentedControl>(std::vector<std::string>{"大", "中", "小"});
        control->setFrame(CGRectMake(160, 10, 120, 25));
        control->setSegmentedControlStyle(UISegmentedControlStyle::Bar);
        // The stored integer is the segment index itself, in the order 大, 中, 小, and fontChange
        // writes the same index back.
        control->setSelectedSegmentIndex(UIBkImageView::getIntCurSelect(kFontSizeSetting));
        control->addTarget(selector(weakSelf<UISetupViewController>(),
                                    &UISetupViewController::fontChange, "fontChange:"),
                           UIControlEventValueChanged);
        cell->contentView()->addSubview(control);
        break;
      }
      case 1:
        text("夜景模式", "是否开启夜景模式");
        // Theme numbers other than kDayTheme count as night here, so the switch is on for them.
        addSwitch(kNightSwitch, UIBkImageView::getCurThemeSelect() != kDayTheme);
        break;
      case 2:
        text("提示音", "是否开启提示音");
        addSwitch(kSoundSwitch, UIBkImageView::getCurSelect(kSetupSoundSetting));
        break;
      case 3:
        text("使用2G/3G省流量模式");
        addSwitch(kDataSavingSwitch, UIBkImageView::getCurSelect(kDataSavingSetting));
        break;
      default:
        break;
    }
  } else if (indexPath.section == 1) {
    switch (indexPath.row) {
      case 0:
        text("更换背景图片");
        disclosure();
        break;
      case 1:
        text(NSLocalizedString("TableCanShakeForBackground"));
        addSwitch(kShakeSwitch, UIBkImageView::getCurSelect(kShakeSetting));
        break;
      case 2:
        text("帐号管理");
        disclosure();
        break;
      case 3:
        text(NSLocalizedString("TableCleanAllInfo"));
        break;
      default:
        break;
    }
  } else {
    switch (indexPath.row) {
      case 0:
        text(NSLocalizedString("TableFeedBack"));
        break;
      case 1:
        text("帮助");
        break;
      case 2:
        // The about row appends the bundle's CFBundleVersion after a run of spaces and a "V".
        text(NSLocalizedString("TableAbout") + "        V" +
             NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleVersion").description());
        break;
      default:
        break;
    }
    // Every row in the last section gets a disclosure arrow, whichever case filled it.
    disclosure();
  }
  cell->textLabel()->setFont(UIFont::systemFontOfSize(15));
  cell->detailTextLabel()->setFont(UIFont::systemFontOfSize(12));
  cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
  if (isDayTheme()) {
    cell->textLabel()->setTextColor(UIColor::blackColor());
    cell->detailTextLabel()->setTextColor(dayDetailGrey());
    // Below system version 4.2 day cells get an explicit white background; from 4.2 on they are
    // clear.
    bool old = NSConfig::engine()->systemVersion() < 4.2f;
    cell->setBackgroundColor(old ? UIColor::whiteColor() : UIColor::clearColor());
  } else {
    cell->textLabel()->setTextColor(UIBkImageView::getFontColor());
    cell->detailTextLabel()->setTextColor(UIBkImageView::getFontColor());
    cell->setBackgroundColor(nightCellColor());
    // Under night, every row except the first gets a 1-point line across its top, so rows remain
    // visibly divided against the black separator colour.
    if (indexPath.row != 0) {
      auto line = std::make_shared<UIView>(CGRectMake(0, 0, 300, 1));
      line->setBackgroundColor(UIColor::colorWithRed(71 / 255.0, 73 / 255.0, 77 / 255.0, 1));
      cell->contentView()->addSubview(line);
    }
  }
  return cell;
}

void UISetupViewController::tableViewDidSelectRowAtIndexPath(const std::shared_ptr<UITableView>&,
                                                             const NSIndexPath& indexPath) {
  // openScreen takes the controller as a UIViewController pointer.
  auto self = std::static_pointer_cast<UIViewController>(shared_from_this());
  auto navigation = navigationController();
  if (indexPath.section == 0) {
    if (indexPath.row == 3) showClearSheet();
    return;
  }
  if (indexPath.section == 1) {
    switch (indexPath.row) {
      case 0:
        // The background picker is pushed only when the screen sits in a navigation controller;
        // otherwise the tap does nothing.
        if (navigation)
          navigation->pushViewController(std::make_shared<UIBackGrounViewController>(), true);
        break;
      case 2:
        // The account screen is opened through the screen openers rather than pushed directly.
        openScreen(self, OpenAccount{});
        break;
      case 3:
        showClearSheet();
        break;
      default:
        break;
    }
    return;
  }
  switch (indexPath.row) {
    case 0:
      writeFanKuai();
      break;
    case 1:
      openScreen(self, OpenHelp{});
      break;
    case 2:
      if (navigation) {
        auto about = std::make_shared<UIMoreAboutViewController>();
        // The about screen is initialised before it is pushed.
        about->init();
        navigation->pushViewController(about, true);
      }
      break;
    default:
      break;
  }
}

// ---- the controls
// ----------------------------------------------------------------------------

// A change the storage would not keep holds for now, as the reader set it, and is told; it is
// written once the storage takes it.
void UISetupViewController::swithAction(const Value& sender) {
  auto control = sender.object<UISwitch>();
  // A sender that is not a switch is ignored.
  if (!control) return;
  bool on = control->isOn();
  // written starts as true so that an unknown tag, which writes nothing, reports no failure.
  bool written = true;
  NSErrorPtr error;
  switch (control->tag()) {
    case kShakeSwitch:
      written = UIBkImageView::changeCurSelect(on, kShakeSetting, &error);
      break;
    case kSoundSwitch:
      written = UIBkImageView::changeCurSelect(on, kSetupSoundSetting, &error);
      // The side panel's settings table also shows the sound setting, so it is reloaded.
      refreshChannelSettingTableView();
      break;
    case kNightSwitch:
      // The theme is written before the reloads so that they and skinBar read the new theme: this
      // table's colours and cells, the side panel, and the top bar.
      written = UIBkImageView::setThemeBarImage(on ? kNightTheme : kDayTheme, &error);
      refreshChannelSettingTableView();
      refreshTableView();
      skinBar();
      break;
    case kDataSavingSwitch:
      written = UIBkImageView::changeCurSelect(on, kDataSavingSetting, &error);
      // Picture display is switched right after the data-saving value is written, whatever the
      // write returned.
      NSGlobe::getEngine()->changePictureShow();
      break;
    default:
      break;
  }
  // The store's error is passed on so the message can tell a full storage from an unwritable one.
  if (!written) tellSettingNotSaved(error);
}

void UISetupViewController::fontChange(const Value& sender) {
  auto control = sender.object<UISegmentedControl>();
  // selectedSegmentIndex is negative when no segment is selected; that case writes nothing.
  if (!control || control->selectedSegmentIndex() < 0) return;
  NSErrorPtr error;
  bool written = UIBkImageView::changeCurIntSelect(int(control->selectedSegmentIndex()),
                                                   kFontSizeSetting, &error);
  // The side panel is reloaded even when the write failed, since the new size still holds for this
  // run.
  refreshChannelSettingTableView();
  if (!written) tellSettingNotSaved(error);
}

void UISetupViewController::showClearSheet() {
  // The sheet has a cancel button and one confirm button, with this controller, held weakly, as
  // its delegate.
  auto sheet = std::make_shared<UIActionSheet>(
      NSLocalizedString("CLEARN_MSG"),
      std::weak_ptr<UIActionSheetDelegate>(
          std::static_pointer_cast<UISetupViewController>(shared_from_this())),
      NSLocalizedString("Cancel"), std::string(),
      std::vector<std::string>{NSLocalizedString("SUREALERT")});
  // The tag lets actionSheetClickedButtonAtIndex ignore any other sheet that reports to this
  // delegate.
  sheet->setTag(kClearSheetTag);
  sheet->showInView(view());
}

void UISetupViewController::actionSheetClickedButtonAtIndex(
    const std::shared_ptr<UIActionSheet>& sheet, long buttonIndex) {
  // Only button index 0 of this controller's own sheet goes on to clear the caches.
  if (!sheet || sheet->tag() != kClearSheetTag || buttonIndex != 0) return;
  // The removal is asynchronous in effect: its completion arrives later as the CachesDeleted
  // message handled in bindAccountOk.
  UIFilePath::removeFileType(kAllCaches, Value(""));
  // The deletion sound plays only when the sound setting is on.
  if (UIBkImageView::getCurSelect(kSetupSoundSetting)) NSStatusShow::engine()->delectSound();
}

void UISetupViewController::writeFanKuai() {
  auto navigation = navigationController();
  if (navigation) navigation->setNavigationBarHidden(true);
  // A bound account opens the composer as kFeedbackType (11) and an unbound one as
  // kUnboundFeedbackType (13).
  bool bound = NSWeiBoNet::isLogined(0);
  openScreen(std::static_pointer_cast<UIViewController>(shared_from_this()),
             OpenStatusComposer{.type = bound ? kFeedbackType : kUnboundFeedbackType,
                                .title = NSLocalizedString("TableFeedBack"),
                                .hidesNavigationBar = true});
}

void UISetupViewController::bindAccountOk(const Value& notification) {
  auto msg = NSMsgSend::fromNotification(notification);
  if (!msg) return;
  // After a bind started for feedback, the login is checked again before the composer reopens, so
  // a failed bind opens nothing.
  if (msg->type == kFeedbackBindEvent) {
    if (NSWeiBoNet::isLogined(kFeedbackBindEvent)) writeFanKuai();
  } else if (msg->type == toInt(RequestType::CachesDeleted)) {
    refreshTableView();
    postNotification(kChannelRefresh, Value(), kChannelRefreshAfterClearing);
  }
}

void UISetupViewController::refreshTableView() {
  // Calling view() on an unloaded controller would load the view only to reload it, so the method
  // returns early instead.
  if (!isViewLoaded()) return;
  // The first UITableView among the root's subviews is reloaded; loadView adds only one,
  // tableView_.
  for (const auto& sub : view()->subviews())
    if (auto table = std::dynamic_pointer_cast<UITableView>(sub)) {
      table->reloadData();
      return;
    }
}

void UISetupViewController::refreshChannelSettingTableView() {
  auto app = UIApplication::sharedApplication();
  // The side panel is reached through the application delegate's "myViewController" key; a missing
  // application, delegate, panel or table makes this a no-op.
  auto delegate = app ? std::dynamic_pointer_cast<NSObject>(app->delegate()) : nullptr;
  if (!delegate) return;
  auto panel = delegate->valueForKey("myViewController").object<MyViewController>();
  if (panel && panel->settingTableView()) panel->settingTableView()->reloadData();
}

void UISetupViewController::back(const Value&) {
  // Outside a navigation controller the back button does nothing.
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
