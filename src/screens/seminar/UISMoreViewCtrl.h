// The "更多" screen of an ended seminar: under its themed bar, the seminar's pre-registration
// view (0, 0, 320, 460), loaded half a second after the screen's view (the scheduled load keeps
// the view alive until it runs, even when the screen has gone).
// Main thread only.
#pragma once

#include <memory>

#include "model/NSSeminar.h"
#include "ui/framework/UINavibarBaseViewCtrl.h"

class UISPreordainView;

class UISMoreViewCtrl : public UINavibarBaseViewCtrl {
  NS_CLASS(UISMoreViewCtrl, UINavibarBaseViewCtrl)
 public:
  static constexpr double kLoadDelay = 0.5;

  void setData(NSSeminarPtr seminar) { mainData_ = std::move(seminar); }
  const NSSeminarPtr& mainData() const { return mainData_; }
  void viewDidLoad() override;

 private:
  NSSeminarPtr mainData_;
};
