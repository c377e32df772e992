// The account screen ("帐号管理"): binds the platform account, shows the bound one (head picture,
// name and a "注 销" button) and opens the platform's registration page.
//
// What callers rely on:
// - Made with a plain init and pushed (the settings row "帐号管理"); it builds its views in code
//   and hides the navigation bar, drawing its own.
// - Row 0 offers binding while no account is bound (50 high; a tap marks the binding as the
//   reader's, event 129, and starts the platform login, bus type 35), else shows the account
//   (70 high).  The table is rebuilt when the platform client posts "weibo_login".
// - A bound account whose record lacks a name and a picture address is asked for (bus type 21);
//   a reply is taken only when it is a user object without "error" or "error_code".
// - The confirmed log-out forgets the token, the platform caches, the favourites and the login
//   name the sign-in page remembered.
// - Row 1 pushes the in-app browser on the registration page (platformRegisterPageURL).
// Main thread only.
#pragma once

#include <memory>

#include "UIKit/UIAlertView.h"
#include "UIKit/UITableView.h"
#include "ui/framework/UIViewCtrl.h"

class HXHTTPRequest;

class UIAccountViewController : public UIViewCtrl,
                                public UITableViewDataSource,
                                public UITableViewDelegate,
                                public UIAlertViewDelegate {
  NS_CLASS(UIAccountViewController, UIViewCtrl)
 public:
  static constexpr int kBindEvent = 129;
  static constexpr int kAccountCacheFile = 5;
  static constexpr int kPlatformCaches = 1;
  static constexpr CGFloat kBoundRowHeight = 70;
  static constexpr CGFloat kRowHeight = 50;
  inline static const std::string kRegisterTitle = "紫扎注册";

  UIAccountViewController() = default;
  ~UIAccountViewController() override;

  void loadView() override;
  void viewDidLoad() override;

  void bindCallBack(const Value& notification);
  void finish(const Value& download);
  void requestUserInfoOk(const Value& reply);
  void logoutAction(const Value& sender);
  void back(const Value& sender);
  const std::shared_ptr<UITableView>& accountTableView() const { return accountTableView_; }

  long tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>&, long) override {
    return 2;
  }
  CGFloat tableViewHeightForHeaderInSection(const std::shared_ptr<UITableView>&, long) override {
    return 40;
  }
  std::shared_ptr<UIView> tableViewViewForHeaderInSection(const std::shared_ptr<UITableView>& table,
                                                          long section) override;
  CGFloat tableViewHeightForRowAtIndexPath(const std::shared_ptr<UITableView>& table,
                                           const NSIndexPath& indexPath) override;
  std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(
      const std::shared_ptr<UITableView>& table, const NSIndexPath& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(const std::shared_ptr<UITableView>& table,
                                        const NSIndexPath& indexPath) override;
  void alertViewClickedButtonAtIndex(const std::shared_ptr<UIAlertView>& alert,
                                     long index) override;

 private:
  void cancelDownload();
  void fillBoundRow(const std::shared_ptr<UITableViewCell>& cell);

  std::shared_ptr<UITableView> accountTableView_;
  std::shared_ptr<HXHTTPRequest> request_;
};
