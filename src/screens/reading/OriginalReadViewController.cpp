/*
 * Shows one web address full screen in a web view, with a back button laid over its bottom-right
 * corner. readOriginalWithURL may be called before the screen is shown, because it builds the view
 * first. The controller is the web view's next delegate and clears that link in the destructor, in
 * viewDidUnload and in backAction. Load callbacks show the network indicator and the busy
 * animation. loadEnded hides them when a load finishes or fails, and when the screen goes away; a
 * failure also passes its error to promptWhenPageElsewhere.
 */
#include "screens/reading/OriginalReadViewController.h"

#include "Foundation/NSClass.h"
#include "Foundation/NSURL.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIImage.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "core/NSObject+UIViewBusy.h"
#include "ui/framework/WebPageElsewhere.h"

OriginalReadViewController::~OriginalReadViewController() {
  // Clears the web view's link back to this controller as the controller is destroyed.
  if (originalWebView_) originalWebView_->setNextdelegate(nullptr);
}

void OriginalReadViewController::loadView() {
  UIBaseViewCtrl::loadView();
  CGFloat h = UIScreen::mainScreen()->bounds().size.height;
  // The width is fixed at 320 points and the height is the screen's less 20: a 480-point screen
  // gives 460.
  originalWebView_ = std::make_shared<UIYBWebView>(CGRectMake(0, 0, 320, h - 20));
  originalWebView_->setNextdelegate(
      std::dynamic_pointer_cast<OriginalReadViewController>(shared_from_this()));
  originalWebView_->setScalesPageToFit(true);
  view()->addSubview(originalWebView_);
  auto back = UIButton::buttonWithType(UIButtonType::Custom);
  // At x 276 the 44-point button touches the right edge of the 320-point view. Its bottom edge (h
  // - 64 + 44 = h - 20) meets the web view's bottom edge.
  back->setFrame(CGRectMake(276, h - 64, 44, 44));
  back->setImage(UIImage::imageNamed("returnBtn"), UIControlStateNormal);
  back->setImage(UIImage::imageNamed("returnBtnS"), UIControlStateSelected);
  back->setAccessibilityLabel("返回");
  back->addTarget(selector(weakSelf<OriginalReadViewController>(),
                           &OriginalReadViewController::backAction, "backAction:"),
                  UIControlEventTouchUpInside);
  view()->addSubview(back);
}

void OriginalReadViewController::viewWillDisappear(bool animated) {
  UIBaseViewCtrl::viewWillDisappear(animated);
  // A load still under way when the screen leaves would otherwise leave the indicator and the
  // animation showing.
  loadEnded();
}

void OriginalReadViewController::viewDidUnload() {
  if (originalWebView_) originalWebView_->setNextdelegate(nullptr);
  originalWebView_.reset();
}

void OriginalReadViewController::readOriginalWithURL(std::string_view url) {
  // Called only to make loadView run, because loadView is what creates originalWebView_.
  view();
  if (!originalWebView_) return;
  originalWebView_->stopLoading();
  // An address that NSURL cannot parse loads nothing, and the stopped web view keeps its current
  // page.
  if (auto address = NSURL::URLWithString(url))
    originalWebView_->loadRequest(std::make_shared<NSURLRequest>(address));
}

void OriginalReadViewController::backAction(const Value&) {
  // Holds the controller alive through the pop, which may drop the navigation controller's
  // reference to it.
  auto keep = shared_from_this();
  if (originalWebView_) {
    originalWebView_->stopLoading();
    originalWebView_->setNextdelegate(nullptr);
    originalWebView_->removeFromSuperview();
    originalWebView_.reset();
  }
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void OriginalReadViewController::webViewDidStartLoad(UIWebView&) {
  // Once set, the flag is not cleared in this file, so only the first load of this controller
  // starts the busy display.
  if (hasShowBusy_) return;
  UIApplication::sharedApplication()->setNetworkActivityIndicatorVisible(true);
  startBusyAnimation();
  hasShowBusy_ = true;
}

void OriginalReadViewController::webViewDidFinishLoad(UIWebView&) {
  loadEnded();
}

void OriginalReadViewController::webViewDidFailLoadWithError(UIWebView&, const NSErrorPtr& error) {
  loadEnded();
  promptWhenPageElsewhere(error);
}

// Does not check hasShowBusy_, so it also runs when nothing was shown.
void OriginalReadViewController::loadEnded() {
  UIApplication::sharedApplication()->setNetworkActivityIndicatorVisible(false);
  stopActivityIndicatorViewAnimation();
}

NS_CLASS_IMPLEMENTATION(OriginalReadViewController) {}
