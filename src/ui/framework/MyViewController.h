// The right-hand side panel: the reading settings behind the main navigation stack, uncovered
// when the channel screen slides aside.  The application delegate makes it at launch, places
// it at (95, 20) and shows or hides it (setVisible).  Three rows of 44 points: the font size
// ("大", "中", "小": integer setting 6), night mode ("是", "否": the theme, 2 night or 1 day)
// and prompt sounds ("是", "否": flag 9).  A change is stored at once and the application's
// channel screen, reached by name, reloads its list or changes its theme.  A change the storage
// refuses holds for this run, as set, is told ("存储空间不足，设置未能保存" or "存储无法写入，
// 设置未能保存") and is written once the storage takes it.
// Portrait only.  Main thread only.
#pragma once

#include <memory>

#include "UIKit/UITableView.h"
#include "ui/framework/UIBaseViewCtrl.h"

class UIImageView;

class MyViewController : public UIBaseViewCtrl,
                         public UITableViewDataSource,
                         public UITableViewDelegate {
  NS_CLASS(MyViewController, UIBaseViewCtrl)
 public:
  // The panel's width; its height is the screen's less the status bar.
  static constexpr CGFloat kPanelWidth = 225;
  static constexpr CGFloat kRowHeight = 44;
  // The table's height on the 480-point screen; 88 more on the 568-point one.
  static constexpr CGFloat kTableHeight = 460;

  void loadView() override;
  void viewDidLoad() override;
  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override {
    return orientation == UIInterfaceOrientation::Portrait;
  }

  // Shows or hides the panel's view.
  void setVisible(bool visible);
  bool isVisible() const { return visible_; }

  // ---- the setting controls' actions (the sender is the control)
  void fontChange(const Value& sender);
  void themeChange(const Value& sender);
  void voiceChange(const Value& sender);
  // For controls an interface file may add: user heads (flag 3) and the picture mode
  // (integer setting 4 from the sender's tag 11, 12 or 13).
  void headChange(const Value& sender);
  void pictureShowChange(const Value& sender);
  void showImageSettingView(const Value& sender);

  long tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>& table,
                                      long section) override;
  std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(
      const std::shared_ptr<UITableView>& table, const NSIndexPath& indexPath) override;
  CGFloat tableViewHeightForRowAtIndexPath(const std::shared_ptr<UITableView>& table,
                                           const NSIndexPath& indexPath) override;

  const std::shared_ptr<UITableView>& settingTableView() const { return settingTableView_; }
  const std::shared_ptr<UIImageView>& imgBkView() const { return imgBkView_; }
  bool showImageSetting() const { return showImageSetting_; }

 private:
  std::shared_ptr<UIImageView> imgBkView_;
  std::shared_ptr<UITableView> settingTableView_;
  bool showImageSetting_ = false;
  bool visible_ = false;
};
