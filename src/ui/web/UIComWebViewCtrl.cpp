/*
 * Runs a general web page screen on AppWebScreen. viewDidLoad builds the top bar and starts the
 * busy overlay, and each page load restarts it. fitTitle keeps the title label centred and clear
 * of an optional right button from setRightBtn. From the second finished load on, the right button
 * is hidden and the title widens.
 */
#include "ui/web/UIComWebViewCtrl.h"

#include <algorithm>

#include "Foundation/NSClass.h"
#include "Foundation/NSURL.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIScreen.h"
#include "core/NSObject+UIViewBusy.h"
#include "ui/framework/UIZMButton.h"

UIComWebViewCtrl::~UIComWebViewCtrl() {
  stopActivityIndicatorViewAnimation();
}

void UIComWebViewCtrl::initWithNavigatorString(std::string_view url) {
  initWithNavigatorURL(NSURL::URLWithString(url), nullptr);
}

void UIComWebViewCtrl::viewDidLoad() {
  AppWebScreen::viewDidLoad();
  // AppWebScreen::viewDidLoad does not build the top bar, so it is built here after the base has
  // run.
  loadNavigationBar();
  startBusyAnimation();
}

void UIComWebViewCtrl::updateToolbarWithOrientation(UIInterfaceOrientation) {
  if (!webView()) return;
  CGRect f = webView()->frame();
  CGFloat screen = UIScreen::mainScreen()->bounds().size.height;
  // The page starts under the 44-point top bar and leaves room for the status bar and both bars.
  // On a 480-point screen that gives 372 points, ending at y 416.
  webView()->setFrame(CGRectMake(f.origin.x, kBarHeight, f.size.width, screen - 20 - 88));
}

void UIComWebViewCtrl::webViewDidStartLoad(UIWebView& view) {
  ULWebController::webViewDidStartLoad(view);
  startBusyAnimation();
}

void UIComWebViewCtrl::webViewDidFinishLoad(UIWebView& view) {
  ULWebController::webViewDidFinishLoad(view);
  // Counts finished loads. From the second one on, the right button is hidden and the title takes
  // back its room.
  ++isFirstFinish_;
  if (isFirstFinish_ >= 2)
    if (auto button = this->view()->viewWithTag(kRightButtonTag)) {
      button->setHidden(true);
      fitTitle();
    }
  stopActivityIndicatorViewAnimation();
}

void UIComWebViewCtrl::fitTitle() {
  auto title = titleLabel();
  if (!title) return;
  CGFloat right = kTitleRight;
  auto button = view()->viewWithTag(kRightButtonTag);
  // A visible right button pulls the title's right edge to kTitleGap short of the button.
  if (button && !button->isHidden()) right = std::min(right, button->frame().origin.x - kTitleGap);
  // Centred on the bar still: as far in from the left as from the right.
  CGFloat left = std::max(kTitleLeft, 320 - right);
  title->setFrame(CGRectMake(left, 0, std::max<CGFloat>(0, right - left), kBarHeight));
}

void UIComWebViewCtrl::setRightBtn(const std::string& title, Selector action) {
  auto control = UIZMButton::buttonWithStyle("toolbarRoundButton:", title);
  control->setTag(kRightButtonTag);
  view()->addSubview(control);
  if (auto button = std::dynamic_pointer_cast<UIButton>(control))
    button->titleLabel()->setFont(UIFont::systemFontOfSize(14));
  control->sizeToFit();
  control->addTarget(std::move(action), UIControlEventTouchUpInside);
  CGRect f = control->frame();
  // Right edge at x 310, 6 points from the top. For example, a 63-point-wide button lands at x
  // 247.
  control->setFrame(CGRectMake(310 - f.size.width, 6, f.size.width, f.size.height));
  fitTitle();
}

NS_CLASS_IMPLEMENTATION(UIComWebViewCtrl) {}
