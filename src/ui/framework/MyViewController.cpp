/*
 * Builds the settings side panel: a table of three rows for font size, night mode and sounds. Each
 * row is a title, a subtitle and a segmented control built from the static row table. Each control
 * shows the stored setting through `shownSegment`. On a change, it calls its action, which writes
 * the setting, refreshes the channel screen through `AppChannelScreen` and reports a failed write
 * with `tellSettingNotSaved`. `headChange` and `pictureShowChange` follow the same write, refresh
 * and report order.
 */
#include "ui/framework/MyViewController.h"

#include <string>
#include <vector>

#include "Foundation/NSClass.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UISegmentedControl.h"
#include "UIKit/UITableViewCell.h"
#include "core/NSGlobe.h"
#include "core/SettingNotice.h"
#include "core/UIBkImageView.h"
#include "ui/framework/AppChannelScreen.h"

namespace {

constexpr const char* kPanelCellIdentifier = "LeftViewTableCell";
// These are setting numbers for `UIBkImageView`, and theme numbers for `NSGlobe`.
constexpr int kFontSizeSetting = 6;
constexpr int kSoundsSetting = 9;
constexpr int kHeadsFlag = 3;
constexpr int kPictureModeSetting = 4;
constexpr int kNightTheme = 2;
constexpr int kDayTheme = 1;
// The picture mode rows' controls, by tag.
constexpr long kPictureModeTags[] = {11, 12, 13};

std::shared_ptr<UIColor> greyOfLevel(int level) {
  return UIColor::colorWithRed(level / 255.0, level / 255.0, level / 255.0, 1);
}

// This draws a 1-point rule across the 224-point rows at height y, in the given grey.
std::shared_ptr<UIView> line(CGFloat y, int level) {
  auto view = std::make_shared<UIView>(CGRectMake(0, y, 224, 1));
  view->setBackgroundColor(greyOfLevel(level));
  return view;
}

// A sender that is not a segmented control yields `UISegmentedControlNoSegment`, which is -1 in
// UIKit and which the actions treat as no change.
long segmentOf(const Value& sender) {
  auto control = sender.object<UISegmentedControl>();
  return control ? control->selectedSegmentIndex() : UISegmentedControlNoSegment;
}

// One settings row: its labels, the control's segments in shown order, the control's frame within
// the row, and the action sent on a value change as a member pointer with its selector name.
struct Row {
  const char* title;
  const char* subtitle;
  const char* identifier;  // the control's, for assistive readers
  std::vector<std::string> segments;
  CGRect frame;
  void (MyViewController::*action)(const Value&);
  const char* actionName;
};

const Row& row(long index) {
  // The table is built once. The index must be 0–2, which the cell method checks before calling.
  static const Row rows[] = {
      {"字体大小",
       "设置阅读文字大小",
       "fontSize",
       {"大", "中", "小"},
       CGRectMake(110, 10, 105, 25),
       &MyViewController::fontChange,
       "fontChange:"},
      {"夜景模式",
       "是否开启夜景模式",
       "nightMode",
       {"是", "否"},
       CGRectMake(145, 10, 70, 25),
       &MyViewController::themeChange,
       "themeChange:"},
      {"提示音",
       "是否开启提示音",
       "sounds",
       {"是", "否"},
       CGRectMake(145, 10, 70, 25),
       &MyViewController::voiceChange,
       "voiceChange:"},
  };
  return rows[index];
}

// The segment each row shows for the stored settings.
long shownSegment(long index) {
  // Font size shows the stored index directly. Night mode shows segment 1 only for the day theme,
  // otherwise 0. Sounds shows segment 0 while the flag is on.
  switch (index) {
    case 0:
      return UIBkImageView::getIntCurSelect(kFontSizeSetting);
    case 1:
      return NSGlobe::getEngine()->getCurThemeSelect() == kDayTheme ? 1 : 0;
    default:
      return UIBkImageView::getCurSelect(kSoundsSetting) ? 0 : 1;
  }
}

}  // namespace

void MyViewController::loadView() {
  CGFloat h = UIScreen::mainScreen()->bounds().size.height;
  // The panel sits 95 points from the left edge and 20 points down, and is as tall as the screen
  // less 20.
  setView(std::make_shared<UIView>(CGRectMake(95, 20, kPanelWidth, h - 20)));
  imgBkView_ = std::make_shared<UIImageView>(CGRectMake(0, 0, kPanelWidth, kTableHeight));
  imgBkView_->setBackgroundColor(greyOfLevel(74));
  view()->addSubview(imgBkView_);
  settingTableView_ = std::make_shared<UITableView>(CGRectMake(0, 0, 224, kTableHeight));
  settingTableView_->setBackgroundColor(UIColor::clearColor());
  settingTableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
  view()->addSubview(settingTableView_);
}

void MyViewController::viewDidLoad() {
  UIBaseViewCtrl::viewDidLoad();
  auto self = std::dynamic_pointer_cast<MyViewController>(shared_from_this());
  settingTableView_->setDataSource(self);
  settingTableView_->setDelegate(self);
  // On the taller screen the background grows to the full panel height and the table gains 88
  // points.
  if (NSGlobe::getEngine()->isIphone5()) {
    CGFloat h = UIScreen::mainScreen()->bounds().size.height;
    CGRect back = imgBkView_->frame();
    back.size.height = h - 20;
    imgBkView_->setFrame(back);
    CGRect table = settingTableView_->frame();
    table.size.height += 88;
    settingTableView_->setFrame(table);
  }
}

void MyViewController::setVisible(bool visible) {
  visible_ = visible;
  view()->setHidden(!visible);
}

// ---- rows

long MyViewController::tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>&, long) {
  // This stays at three, matching the three entries of `row()`.
  return 3;
}

CGFloat MyViewController::tableViewHeightForRowAtIndexPath(const std::shared_ptr<UITableView>&,
                                                           const NSIndexPath& indexPath) {
  // The picture mode row, were it listed, holds its three choices.
  return indexPath.row == 3 && showImageSetting_ ? 132 : kRowHeight;
}

std::shared_ptr<UITableViewCell> MyViewController::tableViewCellForRowAtIndexPath(
    const std::shared_ptr<UITableView>& table, const NSIndexPath& indexPath) {
  auto cell = table->dequeueReusableCellWithIdentifier(kPanelCellIdentifier);
  if (cell) {
    // The subview list is copied first, because removing views changes the list being walked.
    for (auto& sub : std::vector(cell->contentView()->subviews())) sub->removeFromSuperview();
  } else {
    cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Subtitle, kPanelCellIdentifier);
    cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    // The panel's own background shows through the rows.
    cell->setBackgroundColor(UIColor::clearColor());
    cell->contentView()->setBackgroundColor(UIColor::clearColor());
  }
  // Rows outside 0–2 get a bare cell instead of reading past the row table.
  if (indexPath.row < 0 || indexPath.row > 2) return cell;
  const Row& r = row(indexPath.row);
  cell->textLabel()->setText(r.title);
  cell->textLabel()->setFont(UIFont::systemFontOfSize(15));
  cell->textLabel()->setTextColor(UIColor::whiteColor());
  cell->textLabel()->setBackgroundColor(UIColor::clearColor());
  cell->detailTextLabel()->setText(r.subtitle);
  cell->detailTextLabel()->setFont(UIFont::systemFontOfSize(10));
  // Light enough to read on the panel's grey 74.
  cell->detailTextLabel()->setTextColor(greyOfLevel(190));
  cell->detailTextLabel()->setBackgroundColor(UIColor::clearColor());

  // A new control is made each time the cell is filled; the previous one went with the subviews
  // removed above.
  auto control = std::make_shared<UISegmentedControl>(r.segments);
  control->setFrame(r.frame);
  control->setSegmentedControlStyle(UISegmentedControlStyle::Bar);
  control->setTintColor(greyOfLevel(91));
  control->setSelectedSegmentIndex(shownSegment(indexPath.row));
  control->setAccessibilityIdentifier(r.identifier);
  // The control's target is a weak pointer to the panel.
  control->addTarget(selector(weakSelf<MyViewController>(), r.action, r.actionName),
                     UIControlEventValueChanged);
  cell->contentView()->addSubview(control);
  // Every row but the first gets a light top rule (97); all get the dark bottom rule (44) at y 43.
  if (indexPath.row > 0) cell->contentView()->addSubview(line(0, 97));
  cell->contentView()->addSubview(line(43, 44));
  return cell;
}

// ---- actions

// A change the storage would not keep holds for now, as the reader set it, and is told; it is
// written once the storage takes it.

void MyViewController::fontChange(const Value& sender) {
  long index = segmentOf(sender);
  // No selected segment (negative) changes nothing.
  if (index < 0) return;
  NSErrorPtr error;
  // The list is reloaded even when the write failed, so the new size shows at once; the failure is
  // reported after.
  bool written = UIBkImageView::changeCurIntSelect(int(index), kFontSizeSetting, &error);
  AppChannelScreen::reloadList();
  if (!written) tellSettingNotSaved(error);
}

void MyViewController::themeChange(const Value& sender) {
  long index = segmentOf(sender);
  if (index < 0) return;
  NSErrorPtr error;
  // Segment 0 picks the night theme (2), and any other segment the day theme (1).
  bool written = UIBkImageView::setThemeBarImage(index == 0 ? kNightTheme : kDayTheme, &error);
  // The channel screen restyles itself through its `changeTheme` method, if it has one.
  AppChannelScreen::perform("changeTheme");
  if (!written) tellSettingNotSaved(error);
}

void MyViewController::voiceChange(const Value& sender) {
  long index = segmentOf(sender);
  if (index < 0) return;
  NSErrorPtr error;
  // Segment 0 turns sounds on; any other segment turns them off.
  bool written = UIBkImageView::changeCurSelect(index == 0, kSoundsSetting, &error);
  AppChannelScreen::reloadList();
  if (!written) tellSettingNotSaved(error);
}

void MyViewController::headChange(const Value& sender) {
  NSErrorPtr error;
  // There is no check for no segment here, so a sender without a selection stores the flag as off.
  bool written = UIBkImageView::changeCurSelect(segmentOf(sender) == 0, kHeadsFlag, &error);
  AppChannelScreen::reloadList();
  if (!written) tellSettingNotSaved(error);
}

void MyViewController::pictureShowChange(const Value& sender) {
  auto control = sender.object<UIView>();
  if (!control) return;
  NSErrorPtr error;
  bool written = true;
  // The control's tag picks the mode: tag 11 gives 1, 12 gives 2, 13 gives 3. Any other tag writes
  // nothing and leaves `written` true.
  for (int mode = 1; mode <= 3; ++mode)
    if (control->tag() == kPictureModeTags[mode - 1])
      written = UIBkImageView::changeCurIntSelect(mode, kPictureModeSetting, &error);
  // The engine and both lists are refreshed even when no tag matched.
  NSGlobe::getEngine()->changePictureShow();
  if (settingTableView_) settingTableView_->reloadData();
  AppChannelScreen::reloadList();
  if (!written) tellSettingNotSaved(error);
}

void MyViewController::showImageSettingView(const Value&) {
  // This only flips the flag; the row heights change at the table's next reload.
  showImageSetting_ = !showImageSetting_;
}

NS_CLASS_IMPLEMENTATION(MyViewController) {}
