/*
 * Builds and runs the sign-in dialog: a full-screen view with a dimmed panel that holds the
 * authorisation page, a top bar with a cancel button and title, and a bottom bar with the follow
 * switch. As the page's delegate, it watches each navigation for a redirect to redirectURI_ and
 * passes the code or error code on to its WBAuthorizeWebViewDelegate. When account saving is on,
 * it stores the typed account name and fills it back in. setUp must run first, then
 * loadRequestWithURL and show. show starts following orientation changes, which
 * sizeToFitOrientation answers by relaying out and rotating, and hide stops them and removes the
 * view.
 */
#include "net/api/WBAuthorizeWebView.h"

#include <cmath>
#include <cstdio>

#include "Foundation/NSClass.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSURL.h"
#include "Foundation/NSUserDefaults.h"
#include "UIKit/UIActivityIndicatorView.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIDevice.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UISwitch.h"
#include "UIKit/UIWindow.h"
#include "core/LoadFailedMessage.h"
#include "core/StoredKeys.h"
#include "net/api/NSWeiBoNet.h"
#include "net/api/WBAuthorize.h"
#include "net/api/WBEngine.h"

namespace {

// Seconds the authorisation page's request may take before the load fails.
constexpr double kPageTimeout = 60;

double screenHeight() {
  return UIScreen::mainScreen()->bounds().size.height;
}

// When this stored option is on, the page's user id is saved during navigation and filled in after
// each load.
bool needSaveAccount() {
  return NSUserDefaults::standardUserDefaults()->boolForKey(kNeedSaveAccountKey);
}

std::shared_ptr<WBEngine> accountEngine() {
  return NSWeiBoNet::getNetEngine()->weiboEngine();
}

}  // namespace

WBAuthorizeWebView::WBAuthorizeWebView() = default;

void WBAuthorizeWebView::setUp() {
  const double h = screenHeight();
  setFrame(CGRectMake(0, 0, 320, h));
  setBackgroundColor(UIColor::clearColor());
  setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);

  // In portrait, the 20-point status bar and the 44-point top bar take the first 64 points and the
  // panel fills the rest; e.g. h=480 gives a 320x416 panel over 55% black.
  panelView_ = std::make_shared<UIView>(CGRectMake(0, 64, 320, h - 64));
  panelView_->setBackgroundColor(UIColor::colorWithWhite(0, 0.55));
  addSubview(panelView_);
  containerView_ = std::make_shared<UIView>(CGRectMake(0, 0, 320, h - 64));
  panelView_->addSubview(containerView_);
  webView_ = std::make_shared<UIWebView>(CGRectMake(0, 0, 320, h - 64));
  // The cast needs this view to be owned by a shared_ptr, which startAuthorize provides with
  // make_shared.
  webView_->setDelegate(std::dynamic_pointer_cast<UIWebViewDelegate>(shared_from_this()));
  containerView_->addSubview(webView_);

  indicatorView_ = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Gray);
  indicatorView_->setCenter(CGPointMake(160, h / 2));
  addSubview(indicatorView_);

  auto topBar = std::make_shared<UIImageView>(UIImage::imageNamed("topBar"));
  topBar->setFrame(CGRectMake(0, 20, 320, 44));
  topBar->setUserInteractionEnabled(true);
  addSubview(topBar);
  auto cancel = UIButton::buttonWithType(UIButtonType::Custom);
  cancel->setFrame(CGRectMake(5, 6, 56, 32));
  cancel->setBackgroundImage(UIImage::imageNamed("sendBtn"), UIControlStateNormal);
  cancel->setTitle("取消", UIControlStateNormal);
  cancel->titleLabel()->setFont(UIFont::systemFontOfSize(14));
  cancel->setTitleColor(UIColor::blackColor(), UIControlStateNormal);
  // The button holds only a weak self, so it does not keep the dialog alive.
  cancel->addTarget(
      selector(weakSelf<WBAuthorizeWebView>(), &WBAuthorizeWebView::cancelBtn, "cancelBtn:"),
      UIControlEventTouchUpInside);
  topBar->addSubview(cancel);
  auto title = std::make_shared<UILabel>(CGRectMake(100, 0, 120, 44));
  title->setText("紫扎微博授权");
  title->setTextAlignment(UITextAlignmentCenter);
  title->setTextColor(UIColor::blackColor());
  title->setFont(UIFont::systemFontOfSize(17));
  title->setBackgroundColor(UIColor::clearColor());
  topBar->addSubview(title);

  auto bottomBar = std::make_shared<UIImageView>(UIImage::imageNamed("buttomBar"));
  // The container starts 64 points down, so y=h-108 puts the bar's bottom at the screen's bottom;
  // for h=480 it spans 436 to 480 on screen.
  bottomBar->setFrame(CGRectMake(0, h - 108, 320, 44));
  bottomBar->setUserInteractionEnabled(true);
  containerView_->addSubview(bottomBar);
  auto label = std::make_shared<UILabel>(CGRectMake(10, 0, 180, 44));
  label->setText("同时关注官方微博");
  label->setBackgroundColor(UIColor::clearColor());
  bottomBar->addSubview(label);
  auto follow = std::make_shared<UISwitch>(CGRectMake(190, 7, 50, 30));
  // On by default; the tag is how needAttend finds the switch later.
  follow->setOn(true);
  follow->setTag(kFollowSwitchTag);
  bottomBar->addSubview(follow);
}

void WBAuthorizeWebView::loadRequestWithURL(const std::shared_ptr<NSURL>& url) {
  // Ignores cached copies so the page is fetched fresh each time.
  webView_->loadRequest(std::make_shared<NSURLRequest>(
      url, NSURLRequestCachePolicy::ReloadIgnoringLocalCacheData, kPageTimeout));
}

void WBAuthorizeWebView::show(bool animated) {
  auto app = UIApplication::sharedApplication();
  // Lays the dialog out for the current orientation before it appears, which also records
  // previousOrientation_.
  sizeToFitOrientation(currentOrientation());
  auto window = app->keyWindow();
  // Without a key window, the first window takes the dialog; with no window at all, the view is
  // not shown but still observes orientation.
  if (!window) {
    auto windows = app->windows();
    if (!windows.empty()) window = windows.front();
  }
  if (window) window->addSubview(self<UIView>());
  observeOrientation();
  if (!animated) return;
  auto panel = panelView_;
  // The panel grows from 30% in three steps (0.2 s to 110%, 0.13 s to 90%, 0.13 s to full size),
  // about 0.46 s in all, brightening as it goes.
  panel->setAlpha(0);
  panel->setTransform(CGAffineTransformMakeScale(0.3, 0.3));
  UIView::animateWithDuration(
      0.2,
      [panel] {
        panel->setAlpha(0.5);
        panel->setTransform(CGAffineTransformMakeScale(1.1, 1.1));
      },
      [panel](bool) {
        UIView::animateWithDuration(
            0.13,
            [panel] {
              panel->setAlpha(0.8);
              panel->setTransform(CGAffineTransformMakeScale(0.9, 0.9));
            },
            [panel](bool) {
              UIView::animateWithDuration(0.13, [panel] {
                panel->setAlpha(1);
                panel->setTransform(CGAffineTransformIdentity);
              });
            });
      });
}

void WBAuthorizeWebView::hide(bool animated) {
  if (animated) {
    auto self = this->self<UIView>();
    UIView::animateWithDuration(0.3, [self] { self->setAlpha(0); });
  }
  // Stops orientation callbacks before the view leaves its window.
  NSNotificationCenter::defaultCenter()->removeObserver(weak_from_this(),
                                                        UIDeviceOrientationDidChangeNotification);
  removeFromSuperview();
}

void WBAuthorizeWebView::observeOrientation() {
  std::weak_ptr<WBAuthorizeWebView> weak = self<WBAuthorizeWebView>();
  auto center = NSNotificationCenter::defaultCenter();
  // Removing first keeps a repeated show from registering the dialog twice.
  center->removeObserver(weak_from_this(), UIDeviceOrientationDidChangeNotification);
  center->addObserver(
      weak_from_this(),
      [weak](const NSNotificationPtr&) {
        // The observer holds the dialog weakly, so a dialog no one holds stops reacting.
        if (auto dialog = weak.lock()) dialog->deviceOrientationDidChange();
      },
      UIDeviceOrientationDidChangeNotification);
}

void WBAuthorizeWebView::deviceOrientationDidChange() {
  UIInterfaceOrientation orientation = currentOrientation();
  // Skips a repeat of the orientation already laid out, and any value outside the four handled
  // ones.
  if (!shouldRotateToOrientation(orientation)) return;
  std::weak_ptr<WBAuthorizeWebView> weak = self<WBAuthorizeWebView>();
  UIView::animateWithDuration(
      UIApplication::sharedApplication()->statusBarOrientationAnimationDuration(),
      [weak, orientation] {
        if (auto dialog = weak.lock()) dialog->sizeToFitOrientation(orientation);
      });
}

bool WBAuthorizeWebView::shouldRotateToOrientation(UIInterfaceOrientation orientation) const {
  switch (orientation) {
    case UIInterfaceOrientation::Portrait:
    case UIInterfaceOrientation::PortraitUpsideDown:
    case UIInterfaceOrientation::LandscapeLeft:
    case UIInterfaceOrientation::LandscapeRight:
      return orientation != previousOrientation_;
  }
  return false;
}

UIInterfaceOrientation WBAuthorizeWebView::currentOrientation() {
  return UIApplication::sharedApplication()->statusBarOrientation();
}

bool WBAuthorizeWebView::needAttend() {
  auto follow = std::dynamic_pointer_cast<UISwitch>(viewWithTag(kFollowSwitchTag));
  // False when no view with the tag is a switch, as before setUp.
  return follow && follow->isOn();
}

void WBAuthorizeWebView::hideKeyboard() {
  webView_->stringByEvaluatingJavaScriptFromString(
      "var userInput = document.getElementById('userId');userInput.blur();");
  webView_->stringByEvaluatingJavaScriptFromString(
      "var passInput = document.getElementById('passwd');passInput.blur();");
}

void WBAuthorizeWebView::cancelBtn() {
  hide(true);
}

void WBAuthorizeWebView::sizeToFitOrientation(UIInterfaceOrientation orientation) {
  const double h = screenHeight();
  // The transform is reset first so that setFrame works on the unrotated view.
  setTransform(CGAffineTransformIdentity);
  if (orientation == UIInterfaceOrientation::LandscapeLeft ||
      orientation == UIInterfaceOrientation::LandscapeRight) {
    // In landscape the unrotated view is h wide and 320 high; e.g. for h=480 that is 480x320, with
    // a 460x280 panel and a fixed 440x260 page. The rotation below then turns it to fit the
    // screen.
    setFrame(CGRectMake(0, 0, h, 320));
    panelView_->setFrame(CGRectMake(10, 30, h - 20, 280));
    containerView_->setFrame(CGRectMake(10, 10, 440, 260));
    webView_->setFrame(CGRectMake(0, 0, 440, 260));
    indicatorView_->setCenter(CGPointMake(h / 2, 160));
  } else {
    setFrame(CGRectMake(0, 0, 320, h));
    // Back from landscape, the dialog's insides take their portrait places again: left as
    // they were, the page would stay a landscape strip in the portrait dialog.
    panelView_->setFrame(CGRectMake(0, 64, 320, h - 64));
    containerView_->setFrame(CGRectMake(0, 0, 320, h - 64));
    webView_->setFrame(CGRectMake(0, 0, 320, h - 64));
    indicatorView_->setCenter(CGPointMake(160, h / 2));
  }
  // Centring on the middle of the portrait screen makes the rotation turn the view about the
  // screen's centre.
  setCenter(CGPointMake(160, h / 2));
  setTransform(transformForOrientation(orientation));
  previousOrientation_ = orientation;
}

CGAffineTransform WBAuthorizeWebView::transformForOrientation(UIInterfaceOrientation orientation) {
  switch (orientation) {
    case UIInterfaceOrientation::PortraitUpsideDown:
      // Upside-down turns the view half a circle and each landscape side a quarter turn the
      // matching way; anything else leaves it upright.
      return CGAffineTransformMakeRotation(-M_PI);
    case UIInterfaceOrientation::LandscapeRight:
      return CGAffineTransformMakeRotation(M_PI / 2);
    case UIInterfaceOrientation::LandscapeLeft:
      return CGAffineTransformMakeRotation(-M_PI / 2);
    default:
      return CGAffineTransformIdentity;
  }
}

std::string WBAuthorizeWebView::fillAccountScript(const std::string& name) {
  std::string literal;
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    // U+2028 and U+2029 end a line inside a script literal too.
    if (c == 0xE2 && i + 2 < name.size() && static_cast<unsigned char>(name[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(name[i + 2]) == 0xA8 ||
         static_cast<unsigned char>(name[i + 2]) == 0xA9)) {
      literal += static_cast<unsigned char>(name[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
      i += 2;
      continue;
    }
    // Backslash and both quote kinds get a backslash, so a'b becomes a\'b and cannot end the
    // single-quoted literal.
    if (c == '\\' || c == '\'' || c == '"') {
      literal += '\\';
      literal += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F || c == '<' || c == '>') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      literal += escaped;
    } else {
      // Other bytes, including the rest of any UTF-8 text, are copied unchanged.
      literal += static_cast<char>(c);
    }
  }
  return "document.getElementById('userId').value='" + literal + "';";
}

bool WBAuthorizeWebView::webViewShouldStartLoadWithRequest(
    UIWebView& webView, const std::shared_ptr<NSURLRequest>& request, UIWebViewNavigationType) {
  // The code hides the dialog, which may be all that holds it.
  auto keep = self<UIView>();
  // With saving on, each navigation stores whatever is in the page's user id field as the account
  // name with an empty password; an empty field stores nothing.
  if (needSaveAccount()) {
    std::string typed =
        webView.stringByEvaluatingJavaScriptFromString("document.getElementById('userId').value");
    if (!typed.empty()) accountEngine()->saveToKeychainWithUsername(typed, std::string());
  }
  std::string url = request && request->URL() ? request->URL()->absoluteString() : std::string();
  // Only the redirect to the login's own address carries the outcome; a "code=" anywhere else
  // (the page's own links, another site) is not the platform's answer.
  if (!redirectURI_.empty() && url.rfind(redirectURI_, 0) == 0) {
    auto delegate = delegate_.lock();
    if (!delegate) return true;
    // An empty code= falls through to error_code=, and a redirect with neither produces no call.
    if (auto code = WBAuthorize::getParamValueFromUrl(url, "code"); code && !code->empty()) {
      delegate->authorizeWebViewDidReceiveAuthorizeCode(*this, *code);
    } else if (auto error = WBAuthorize::getParamValueFromUrl(url, "error_code")) {
      delegate->authorizeWebViewDidReceiveErrorCode(*this, *error);
    }
  }
  // Every load, redirects included, is allowed to proceed.
  return true;
}

void WBAuthorizeWebView::webViewDidStartLoad(UIWebView&) {
  // Any earlier failure message is removed as a new load begins.
  hideLoadFailedMessage(*containerView_, *webView_, kLoadFailedTag);
  indicatorView_->startAnimating();
}

void WBAuthorizeWebView::webViewDidFinishLoad(UIWebView& webView) {
  indicatorView_->stopAnimating();
  if (!needSaveAccount()) return;
  // With saving on, each finished load fills the user id field with the stored account name,
  // through the escaped script.
  auto name = accountEngine()->readUsernameFromKeychain();
  if (name && !name->empty())
    webView.stringByEvaluatingJavaScriptFromString(fillAccountScript(*name));
}

void WBAuthorizeWebView::webViewDidFailLoadWithError(UIWebView&, const NSErrorPtr&) {
  indicatorView_->stopAnimating();
  // The page that could not go on gives way to what happened, under the follow switch's bar as
  // the page was.
  showLoadFailedMessage(containerView_, webView_, kLoadFailedTag, kLoadFailedText);
}

NS_CLASS_IMPLEMENTATION(WBAuthorizeWebView) {}
