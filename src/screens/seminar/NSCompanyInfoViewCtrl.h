// A company channel's profile page: the company's platform account (head, name, verification
// badge, follower count) with a follow button, a fixed description, four information rows that
// lead nowhere yet, and a strip of product pictures.  The follow button's tag says what a tap
// does: non-zero follows, 0 unfollows.
//
// What callers rely on:
// - Without a user the page shows only its title.
// - With a bound account other than the company's, the button starts disabled while the
//   relationship is asked (bus 23); otherwise it reads "添加关注" (tag −1) and nothing is asked.
// - A follow tapped without a bound account waits for the binding (event 157) and then always
//   follows.
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "UIKit/UIButton.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UITableView.h"
#include "model/User.h"
#include "ui/framework/UINavibarBaseViewCtrl.h"

class HXHTTPRequest;

class NSCompanyInfoViewCtrl : public UINavibarBaseViewCtrl,
                              public UITableViewDataSource,
                              public UITableViewDelegate {
  NS_CLASS(NSCompanyInfoViewCtrl, UINavibarBaseViewCtrl)
 public:
  static constexpr int kFollowEvent = 157;
  static constexpr int kSoundSetting = 9;

  static std::shared_ptr<NSCompanyInfoViewCtrl> initWithNibName(std::string nibName);
  ~NSCompanyInfoViewCtrl() override;

  void viewDidLoad() override;
  void relationshipCallback(const Value& reply);
  void attendUser(const Value& sender);
  void attentionCallBack(const Value& reply);
  void bindAccountOk(const Value& notification);

  long tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>&, long) override {
    return 4;
  }
  CGFloat tableViewHeightForRowAtIndexPath(const std::shared_ptr<UITableView>&,
                                           const NSIndexPath&) override {
    return 44;
  }
  std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(
      const std::shared_ptr<UITableView>& tableView, const NSIndexPath& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(const std::shared_ptr<UITableView>&,
                                        const NSIndexPath&) override {}

  const std::shared_ptr<User>& user() const { return user_; }
  void setUser(std::shared_ptr<User> user) { user_ = std::move(user); }
  const std::shared_ptr<UIImageView>& headPhoto() const { return headPhoto_; }
  const std::shared_ptr<UIButton>& attendButton() const { return attendButton_; }
  // The follower count under the name.
  const std::shared_ptr<UILabel>& followers() const { return followers_; }

 private:
  void finish(const Value& download);
  void postRequest(int type, Value data, void (NSCompanyInfoViewCtrl::*action)(const Value&),
                   const char* name);

  std::shared_ptr<HXHTTPRequest> request_;
  std::shared_ptr<User> user_;
  std::shared_ptr<UIImageView> headPhoto_;
  int channelType_ = 0;
  std::shared_ptr<UIButton> attendButton_;
  std::shared_ptr<UILabel> followers_;
};
