/*
 * Builds the screen's view: a pre-registration view filled with the kept seminar, pushed behind
 * views already present, and loaded after kLoadDelay through a selector whose lambda holds the
 * view.
 */
#include "screens/seminar/UISMoreViewCtrl.h"

#include "Foundation/NSClass.h"
#include "Foundation/NSThread.h"
#include "screens/seminar/UISPreordainView.h"

NS_CLASS_IMPLEMENTATION(UISMoreViewCtrl) {}

void UISMoreViewCtrl::viewDidLoad() {
  UINavibarBaseViewCtrl::viewDidLoad();
  auto preordain = UISeminarBaseView::make<UISPreordainView>(CGRectMake(0, 0, 320, 460));
  preordain->setSeminar(mainData_);
  performSelectorAfterDelay(
      Selector("initLoadData", preordain, [preordain](const Value&) { preordain->initLoadData(); }),
      Value(), kLoadDelay);
  view()->addSubview(preordain);
  view()->sendSubviewToBack(preordain);
  setTitle("更多");
}
