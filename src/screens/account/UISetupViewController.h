// The settings screen (interface file "UISetupViewController"): a table of three sections
// through which the reader sets the reading font size, the night theme, the feedback sounds,
// the data-saving picture mode and the shake-to-change-background switch, opens the background
// picker, the account screen, the feedback composer, the help pages and the about page, and
// empties the caches.
//
// What callers rely on:
// - Made with a plain init and pushed (the home screen's menu bar); it hides the navigation
//   bar and draws its own themed one.
// - Every value lives in the settings store (UIBkImageView); rows are rebuilt from it each
//   time they are drawn, so the screen keeps no copy.  A change the storage refuses (full, not
//   writable) holds for this run as the reader set it, is told as "存储空间不足，设置未能保存"
//   (or "存储无法写入，…"), and is written once the storage takes it.
// - Clearing the caches goes through UIFilePath's removeFileType with a token; when that ends
//   ("bind_account_ok" type 122) the table reloads and "channel_refresh" type 124 is posted.
// - The feedback composer opens through the screen openers (type 11 with a bound account, 13
//   without); the account screen, the help pages and the about page likewise.
// - The side panel's settings table (the application delegate's "myViewController", reached by
//   name) reloads after a change of the font size, the theme or the sounds.
// Portrait only.  Main thread only.
#pragma once

#include <memory>
#include <string>

#include "UIKit/UIActionSheet.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UITableView.h"
#include "ui/framework/UIViewCtrl.h"

class UISetupViewController : public UIViewCtrl,
                              public UITableViewDataSource,
                              public UITableViewDelegate,
                              public UIActionSheetDelegate {
  NS_CLASS(UISetupViewController, UIViewCtrl)
 public:
  // Switch tags.
  static constexpr long kShakeSwitch = 2;
  static constexpr long kSoundSwitch = 15;
  static constexpr long kNightSwitch = 16;
  static constexpr long kDataSavingSwitch = 17;
  static constexpr long kClearSheetTag = 1;
  // The platform event that waits for a bind before the feedback composer opens.
  static constexpr int kFeedbackBindEvent = 158;
  static constexpr int kFeedbackType = 11;
  static constexpr int kUnboundFeedbackType = 13;
  static constexpr CGFloat kRowHeight = 50;

  UISetupViewController() = default;
  ~UISetupViewController() override;

  void loadView() override;
  void viewDidLoad() override;

  // ---- actions
  void swithAction(const Value& sender);
  void fontChange(const Value& sender);
  void writeFanKuai();
  void bindAccountOk(const Value& notification);
  void refreshTableView();
  void refreshChannelSettingTableView();
  void back(const Value& sender);

  // ---- the table
  long numberOfSectionsInTableView(const std::shared_ptr<UITableView>& table) override;
  long tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>& table,
                                      long section) override;
  CGFloat tableViewHeightForRowAtIndexPath(const std::shared_ptr<UITableView>&,
                                           const NSIndexPath&) override {
    return kRowHeight;
  }
  std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(
      const std::shared_ptr<UITableView>& table, const NSIndexPath& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(const std::shared_ptr<UITableView>& table,
                                        const NSIndexPath& indexPath) override;
  void actionSheetClickedButtonAtIndex(const std::shared_ptr<UIActionSheet>& sheet,
                                       long buttonIndex) override;

  // ---- the interface file's outlets
  const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<UIButton>& backButton() const { return backButton_; }
  const std::shared_ptr<UIImageView>& topBar() const { return topBar_; }
  const std::shared_ptr<UITableView>& tableView() const { return tableView_; }

 private:
  void showClearSheet();
  void skinBar();

  std::shared_ptr<UILabel> titleLabel_;
  std::shared_ptr<UIButton> backButton_;
  std::shared_ptr<UIImageView> topBar_;
  std::shared_ptr<UITableView> tableView_;
};
