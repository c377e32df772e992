// A platform user's profile (interface file "UIInfoViewCtrl"): avatar, name, verified mark,
// follower count, sex, place and self-description, with a follow / unfollow button.
//
// What callers rely on:
// - The opener sets the record with setItem before the push.  The screen shows it at once and
//   asks the platform for the current profile: by id (bus type 21), or by `username` (type 22)
//   when the record's id is 0 (an @name).  A reply that does not parse or names user 0 leaves
//   the record as it was.
// - The follow button's tag holds the state: 1 following, 0 not.  A follow (type 24) succeeds
//   only when the reply names the shown user's id; the button is disabled on one's own profile.
// - While a profile or follow request runs, further look-ups by name and follow taps are ignored.
// - Leaving (the return button or a swipe) cancels the avatar download and the pending
//   requests (bus type 3) and pops.
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "UIKit/UIButton.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UITextView.h"
#include "core/RequestType.h"
#include "ui/framework/UIBaseViewCtrl.h"

struct User;
class HXHTTPRequest;

class UIInfoViewCtrl : public UIBaseViewCtrl {
  NS_CLASS(UIInfoViewCtrl, UIBaseViewCtrl)
 public:
  static constexpr long kFrameTag = 10;
  static constexpr int kUsageEvent = 10;
  static constexpr int kSoundSetting = 9;

  explicit UIInfoViewCtrl(std::string nibName = "UIInfoViewCtrl");
  ~UIInfoViewCtrl() override;
  static std::shared_ptr<UIInfoViewCtrl> initWithNibName(std::string nibName = "UIInfoViewCtrl");

  void loadView() override;
  void viewDidLoad() override;

  void loadInfo();
  void requestUserInfoOk(const Value& reply);
  void reFlreshByName();
  void recordUserInfo(const std::string& idOrName);
  void attendAction(const Value& sender);
  void attentionCallBack(const Value& reply);
  void returnAction(const Value& sender);
  void swipeAction(const Value& sender);
  // The avatar download ended.
  void finish(const Value& download);

  const std::string& nibName() const { return nibName_; }
  void setItem(std::shared_ptr<User> user) { item_ = std::move(user); }
  const std::shared_ptr<User>& item() const { return item_; }
  const std::shared_ptr<UIImageView>& headView() const { return headView_; }
  const std::shared_ptr<UILabel>& name() const { return name_; }
  const std::shared_ptr<UIImageView>& varify() const { return varify_; }
  const std::shared_ptr<UILabel>& address() const { return address_; }
  const std::shared_ptr<UIButton>& attendBtn() const { return attendBtn_; }
  const std::shared_ptr<UILabel>& sex() const { return sex_; }
  const std::shared_ptr<UILabel>& fans() const { return fans_; }
  const std::shared_ptr<UITextView>& info() const { return info_; }
  bool isInRequest() const { return isInRequest_; }

 private:
  void postRequest(RequestType type, Value data, void (UIInfoViewCtrl::*action)(const Value&),
                   const char* name);
  void cancelDownload();

  std::string nibName_;
  std::shared_ptr<UIImageView> headView_;
  std::shared_ptr<UILabel> name_;
  std::shared_ptr<UIImageView> varify_;
  std::shared_ptr<UILabel> address_;
  std::shared_ptr<UIButton> attendBtn_;
  std::shared_ptr<UILabel> sex_;
  std::shared_ptr<UILabel> fans_;
  std::shared_ptr<UITextView> info_;
  std::shared_ptr<User> item_;
  std::shared_ptr<HXHTTPRequest> request_;
  bool isInRequest_ = false;
};
