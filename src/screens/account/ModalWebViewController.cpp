/*
 * Builds a modal web page in code: a title bar picture, a return button and a centred title label
 * above a web view that fills the rest of the application frame. The controller is the web view's
 * delegate. The first load start turns on the status-bar network indicator and the busy overlay,
 * guarded by hasShowBusy_, and each finish or failure turns both off. The return button stops the
 * activity animation and dismisses the screen. The tags let viewDidLoad find the button and label
 * again to colour them black.
 */
#include "screens/account/ModalWebViewController.h"

#include "Foundation/NSClass.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UIScreen.h"
#include "core/NSObject+UIViewBusy.h"
#include "ui/framework/WebPageElsewhere.h"

NS_CLASS_IMPLEMENTATION(ModalWebViewController) {}

ModalWebViewController::~ModalWebViewController() {
  // Stops any load under way and clears the delegate, so the web view cannot report to a
  // controller that is being destroyed.
  if (myWebView_) {
    myWebView_->stopLoading();
    myWebView_->setDelegate({});
  }
}

// The interface file's layout, in code.
void ModalWebViewController::loadView() {
  // The web view takes the frame's height less the 44-point bar: a 460-point frame gives a web
  // view 416 high starting at y 44.
  CGFloat height = UIScreen::mainScreen()->applicationFrame().size.height;
  auto root = std::make_shared<UIView>(CGRectMake(0, 0, 320, height));
  root->setBackgroundColor(UIColor::whiteColor());
  auto bar = std::make_shared<UIImageView>(CGRectMake(0, 0, 320, 44));
  bar->setImage(UIImage::imageNamed("titlebar_lightgray_bg"));
  root->addSubview(bar);
  auto back = UIButton::buttonWithType(UIButtonType::Custom);
  back->setFrame(CGRectMake(5, 6, 56, 32));
  back->setTag(kReturnTag);
  back->setBackgroundImage(UIImage::imageNamed("leftBtn"), UIControlStateNormal);
  back->setTitle(std::string("返回"), UIControlStateNormal);
  back->titleLabel()->setFont(UIFont::systemFontOfSize(14));
  back->addTarget(selector(weakSelf<ModalWebViewController>(),
                           &ModalWebViewController::returnAction, "return:"),
                  UIControlEventTouchUpInside);
  root->addSubview(back);
  titleLabel_ = std::make_shared<UILabel>(CGRectMake(66, 0, 188, 44));
  titleLabel_->setTag(kTitleTag);
  titleLabel_->setBackgroundColor(UIColor::clearColor());
  titleLabel_->setFont(UIFont::boldSystemFontOfSize(17));
  titleLabel_->setTextAlignment(UITextAlignmentCenter);
  root->addSubview(titleLabel_);
  myWebView_ = std::make_shared<UIWebView>(CGRectMake(0, 44, 320, height - 44));
  myWebView_->setDelegate(weakSelf<ModalWebViewController>());
  root->addSubview(myWebView_);
  setView(root);
}

void ModalWebViewController::viewDidLoad() {
  UIBaseViewCtrl::viewDidLoad();
  // dynamic_pointer_cast yields null when the tag finds nothing or a view of another kind, and
  // then the colour step is skipped.
  if (auto back = std::dynamic_pointer_cast<UIButton>(view()->viewWithTag(kReturnTag)))
    back->setTitleColor(UIColor::blackColor(), UIControlStateNormal);
  if (auto title = std::dynamic_pointer_cast<UILabel>(view()->viewWithTag(kTitleTag)))
    title->setTextColor(UIColor::blackColor());
}

void ModalWebViewController::setTitle(std::string title) {
  // Asking for view() runs loadView first when needed, so titleLabel_ exists and a title set
  // before presentation still reaches the label.
  view();
  if (titleLabel_) titleLabel_->setText(title);
  UIBaseViewCtrl::setTitle(std::move(title));
}

void ModalWebViewController::returnAction(const Value&) {
  stopActivityIndicatorViewAnimation();
  dismissModalViewControllerAnimated(true);
}

void ModalWebViewController::webViewDidStartLoad(UIWebView&) {
  // Nothing in this file sets hasShowBusy_ back to false, so later loads inside the page start no
  // indicator or overlay.
  if (hasShowBusy_) return;
  UIApplication::sharedApplication()->setNetworkActivityIndicatorVisible(true);
  startBusyAnimation();
  hasShowBusy_ = true;
}

// Shared by finish and failure, so either outcome takes down both indicators.
void ModalWebViewController::hideIndicators() {
  UIApplication::sharedApplication()->setNetworkActivityIndicatorVisible(false);
  stopActivityIndicatorViewAnimation();
}

void ModalWebViewController::webViewDidFinishLoad(UIWebView&) {
  hideIndicators();
}

void ModalWebViewController::webViewDidFailLoadWithError(UIWebView&, const NSErrorPtr& error) {
  hideIndicators();
  // The error is passed on only after the indicators are hidden.
  promptWhenPageElsewhere(error);
}
