// The least screen of a screen that is not built yet: titled, with the app's own themed bar and
// a "返回" button that leads back (popping it, or closing it when it was presented modally),
// over the app's background colour.  It keeps the name of the screen it stands for, so the view
// tree and the navigation stack name what the reader reached.  Showing it records the page
// view as the real screen will (under the name of the screen it stands for).  The screen
// openers show it for every kind nobody installed an opener for; a least screen that keeps what
// its callers set derives from it.
// Main thread only.
#pragma once

#include <string>

#include "ui/framework/UINavibarBaseViewCtrl.h"

class UILeastScreen : public UINavibarBaseViewCtrl {
  NS_CLASS(UILeastScreen, UINavibarBaseViewCtrl)
 public:
  UILeastScreen() = default;
  UILeastScreen(std::string title, std::string screenName);

  void viewDidLoad() override;
  void recodeView() override;
  // The bar's title; it does not load the view.
  void setTitle(std::string text) override;
  const std::string& barTitle() const { return barTitle_; }

  // The name of the screen it stands for ("" when it stands for itself).
  const std::string& nibName() const { return nibName_; }

 private:
  // Kept here: an app that shows titles its own way leaves the controller's title empty.
  std::string barTitle_;
  std::string nibName_;
};
