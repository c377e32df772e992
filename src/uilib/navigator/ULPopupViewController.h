// The controller of anything shown over another controller without being pushed: a sheet, an
// alert, the post composer, the text bar.  The navigator links a popup to the controller it
// opens over (ULSetPopupViewController on the parent, ULSetSuperController on the popup) and
// shows it with showInView, or with showFromBarButtonItem when the action names a bar button.
//
// What callers rely on:
// - A popup is never the navigator's top controller (canBeTopViewController answers false).
// - It starts with the application's status bar style as it was when it was made.
// - A popup that is gone leaves no popup link behind: its parent then reads none.
// - The show and dismiss calls do nothing here; each kind of popup gives them their effect.
// - Main thread only.
#pragma once

#include <memory>

#include "CoreGraphics/CGGeometry.h"
#include "uilib/navigator/ULModelViewController.h"

class UIBarButtonItem;
class UIView;

class ULPopupViewController : public ULModelViewController {
  NS_CLASS(ULPopupViewController, ULModelViewController)
 public:
  ULPopupViewController();
  ~ULPopupViewController() override;

  bool canBeTopViewController() const override { return false; }

  virtual void showInView(const std::shared_ptr<UIView>& /*view*/, bool /*animated*/) {}
  virtual void showFromBarButtonItem(const std::shared_ptr<UIBarButtonItem>& /*item*/,
                                     bool /*animated*/) {}
  virtual void showFromRect(CGRect /*rect*/, const std::shared_ptr<UIView>& /*view*/,
                            bool /*animated*/) {}
  virtual void dismissPopupViewControllerAnimated(bool /*animated*/) {}
};
