// A platform user's profile, made from the nib "UIInfoViewCtrl".  Until it is built: a titled
// least screen that keeps the user it was given (one with only `username` set stands for a
// look-up by name).
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "ui/framework/UILeastScreen.h"

struct User;

class UIInfoViewCtrl : public UILeastScreen {
  NS_CLASS(UIInfoViewCtrl, UILeastScreen)
 public:
  explicit UIInfoViewCtrl(std::string nibName = "UIInfoViewCtrl");
  static std::shared_ptr<UIInfoViewCtrl> initWithNibName(std::string nibName = "UIInfoViewCtrl");

  void setItem(std::shared_ptr<User> user) { item_ = std::move(user); }
  const std::shared_ptr<User>& item() const { return item_; }

 private:
  std::shared_ptr<User> item_;
};
