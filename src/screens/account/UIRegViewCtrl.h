// The registration questionnaire (interface file "UIRegViewCtrl"), pushed by the home menu
// bar: the content server sends one step at a time (industry sectors, then job titles), the
// reader ticks choices, and "下一步" / "确定" sends them back and loads the next step or closes.
//
// What callers rely on:
// - Opening asks the server for its first step (bus type 100 with the text "", action
//   setupCallBack:); the bar's right button stays hidden until a step with a list arrives.  A
//   reply without a list (unreadable, another kind of step, a failure) changes nothing.
// - An industry step (type "industry") takes several ticks and ticks again the ids saved last
//   time (the cache array "userprofile"); a job step (type "job") is titled "工作岗位" and takes
//   one tick at most.
// - Saving posts bus type 102 with [",A,B" (a comma before each ticked title), the step's
//   type].  An industry save counts only when the reply carries channels (they update the
//   channel catalogue) and its envelope is no failure: then the ticked ids are stored under
//   "userprofile" and the next step is asked for, or the screen closes when none follows ("确定").
//   A failed industry save stays on its step.  A job save closes the screen once the server
//   took it; a refused one shows the reply's message ("保存失败，请稍后重试！" without one) and
//   stays on the step to be sent again.
// - "返回" cancels the content-server client's pending requests and closes.
// Main thread only.
#pragma once

#include <memory>

#include "UIKit/UIButton.h"
#include "UIKit/UILabel.h"
#include "UIKit/UITableView.h"
#include "model/NSUserProfile.h"
#include "ui/framework/UIBaseViewCtrl.h"

class UIRegViewCtrl : public UIBaseViewCtrl,
                      public UITableViewDataSource,
                      public UITableViewDelegate {
  NS_CLASS(UIRegViewCtrl, UIBaseViewCtrl)
 public:
  static constexpr CGFloat kRowHeight = 40;
  inline static const std::string kSaveFailedPrompt = "保存失败，请稍后重试！";

  UIRegViewCtrl() = default;
  // initWithNibName:bundle: with the interface file "UIRegViewCtrl".
  static std::shared_ptr<UIRegViewCtrl> initWithNibName();
  ~UIRegViewCtrl() override;

  void viewDidLoad() override;
  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override {
    return orientation == UIInterfaceOrientation::Portrait;
  }

  void loadNavigationBar();
  // Asks for the step the current one names next (the first step without one).
  void refresh();
  void setupCallBack(const Value& reply);
  void rightAction(const Value& sender);
  void saveProfileCallBack(const Value& reply);
  void saveOtherProfileCallBack(const Value& reply);
  void cancelButtonPushed(const Value& sender);
  void back(const Value& sender);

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

  const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<UIButton>& rightBtn() const { return rightBtn_; }
  const std::shared_ptr<NSUserProfile>& userProfile() const { return userProfile_; }
  const std::shared_ptr<UITableView>& regTableView() const { return regTableView_; }

 private:
  // The ticked items' titles, each after a comma.
  std::string joinedTitles() const;
  bool nextStepFollows() const;

  std::shared_ptr<UILabel> titleLabel_;
  std::shared_ptr<UIButton> rightBtn_;
  std::shared_ptr<NSUserProfile> userProfile_;
  std::shared_ptr<UITableView> regTableView_;
};
