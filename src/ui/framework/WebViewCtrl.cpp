/*
 * Runs the in-app browser screen. viewDidLoad builds the spinner item, the optional large video
 * spinner and the history bar. displayWithURL then registers the full-screen observers, puts a
 * fresh web view above the bar and loads the request, with this controller as the web view's next
 * delegate. The delegate callbacks switch the spinner, the network indicator and the history
 * buttons on and off. For video pages, each finished load schedules sendActions, which keeps
 * pressing the page's first plain button until isInPlay_ is set. isInPlay_ is set by entering full
 * screen, by cancelButtonPushed, or by the screen leaving its navigation stack.
 */
#include "ui/framework/WebViewCtrl.h"

#include <algorithm>

#include "Foundation/NSClass.h"
#include "Foundation/NSThread.h"
#include "Foundation/NSURL.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UINavigationBar.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UIScreen.h"
#include "core/LoadFailedMessage.h"
#include "core/NSObject+UIViewBusy.h"
#include "ui/framework/UIYBToolBar.h"
#include "ui/framework/WebPageElsewhere.h"

namespace {

// The title until the opener sets one after displayWithURL.
constexpr std::string_view kTitle = "网页";
constexpr CGFloat kHistoryBarHeight = 44;

void showNetworkIndicator(bool visible) {
  UIApplication::sharedApplication()->setNetworkActivityIndicatorVisible(visible);
}

// Created disabled: only updateHistoryButtons, at the end of a load, enables them from the web
// view's history.
std::shared_ptr<UIButton> historyButton(const std::string& title, CGFloat x, long tag) {
  auto button = UIButton::buttonWithType(UIButtonType::Custom);
  button->setFrame(CGRectMake(x, 7, 60, 30));
  button->setTitle(title, UIControlStateNormal);
  button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
  button->setTitleColor(UIColor::colorWithRed(0.6, 0.6, 0.6, 1), UIControlStateDisabled);
  button->titleLabel()->setFont(UIFont::systemFontOfSize(15));
  button->setTag(tag);
  button->setEnabled(false);
  return button;
}

}  // namespace

// Takes back both full-screen observers and detaches the web view's delegate, so no callback
// reaches a destroyed controller. It also hides the network indicator, which a load still in
// progress would otherwise leave showing.
WebViewCtrl::~WebViewCtrl() {
  stopActivityIndicatorViewAnimation();
  NSNotificationCenter::defaultCenter()->removeObserver(weak_from_this());
  if (myWebView_) myWebView_->setNextdelegate(nullptr);
  showNetworkIndicator(false);
}

void WebViewCtrl::viewDidLoad() {
  UIViewCtrl::viewDidLoad();
  setTitle(std::string(kTitle));
  view()->setFrame(UIScreen::mainScreen()->applicationFrame());
  if (auto navigation = navigationController()) {
    navigation->setNavigationBarHidden(false);
    // The bar was last drawn when it last showed: the reader may have switched the theme since.
    navigation->navigationBar()->setNeedsDisplay();
  }
  // Built once and kept in activityItem_ for startActivity to put in the bar's right slot.
  auto spinner = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::White);
  spinner->startAnimating();
  activityItem_ = std::make_shared<UIBarButtonItem>(std::static_pointer_cast<UIView>(spinner));
  // Needs isMediaPlay set before the view loads, since this is the only place the large spinner is
  // made.
  if (isMediaPlay_) {
    activityView_ =
        std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::WhiteLarge);
    activityView_->setFrame(CGRectMake(130, 173, 60, 60));
    view()->addSubview(activityView_);
    activityView_->startAnimating();
  }
  // The history bar below the page.
  CGRect b = view()->bounds();
  auto bar = std::make_shared<UIYBToolBar>(
      CGRectMake(0, b.size.height - kHistoryBarHeight, b.size.width, kHistoryBarHeight));
  bar->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
  btnBack_ = historyButton("后退", 20, kBackButtonTag);
  btnBack_->addTarget(selector(weakSelf<WebViewCtrl>(), &WebViewCtrl::BackAction, "BackAction:"),
                      UIControlEventTouchUpInside);
  // Mirrors the back button's 20-point margin. On a 320-point view it sits at x 240 and ends at
  // 300.
  btnForward_ = historyButton("前进", b.size.width - 80, kForwardButtonTag);
  btnForward_->addTarget(
      selector(weakSelf<WebViewCtrl>(), &WebViewCtrl::ForwardAction, "ForwardAction:"),
      UIControlEventTouchUpInside);
  bar->addSubview(btnBack_);
  bar->addSubview(btnForward_);
  view()->addSubview(bar);
  historyBar_ = bar;
  // Ended by stopActivity through stopActivityIndicatorViewAnimation when a load finishes or
  // fails, and again in the destructor.
  startBusyAnimation();
}

void WebViewCtrl::viewWillAppear(bool animated) {
  UIViewCtrl::viewWillAppear(animated);
  // Only a screen that asked for a hidden status bar hides it here. The navigation bar then moves
  // to y 0 so no gap is left where the status bar was.
  if (!isStatusBarHidden_) return;
  UIApplication::sharedApplication()->setStatusBarHidden(true, true);
  if (auto navigation = navigationController()) {
    auto bar = navigation->navigationBar();
    bar->setFrame(CGRectMake(0, 0, bar->frame().size.width, bar->frame().size.height));
  }
}

void WebViewCtrl::viewWillDisappear(bool animated) {
  UIViewCtrl::viewWillDisappear(animated);
  // A screen taken off its navigation stack, by whatever way, is closing: the automatic play
  // presses end, which also lets the screen go.
  auto navigation = navigationController();
  // Being absent from viewControllers, or having no navigation controller, counts as closing. A
  // screen merely covered by a pushed one keeps its presses running.
  auto self = selfPtr();
  if (!navigation ||
      std::find(navigation->viewControllers().begin(), navigation->viewControllers().end(), self) ==
          navigation->viewControllers().end())
    isInPlay_ = true;
  if (myWebView_) {
    // Stops the load and detaches the delegate so a load still in progress does not call back into
    // a screen that is going away.
    myWebView_->stopLoading();
    myWebView_->setNextdelegate(nullptr);
  }
  // Shown again on every disappearance, whatever viewWillAppear did.
  UIApplication::sharedApplication()->setStatusBarHidden(false, false);
}

void WebViewCtrl::displayWithURL(std::string_view url) {
  auto center = NSNotificationCenter::defaultCenter();
  std::weak_ptr<WebViewCtrl> self = weakSelf<WebViewCtrl>();
  // The handlers hold only a weak pointer, so the observers never keep the screen alive. The
  // destructor and the two handlers remove them.
  center->addObserver(
      self,
      [self](const NSNotificationPtr& n) {
        if (auto s = self.lock()) s->moviePlayerWillEnterFullScreen(n);
      },
      UIMoviePlayerControllerDidEnterFullscreenNotification);
  center->addObserver(
      self,
      [self](const NSNotificationPtr& n) {
        if (auto s = self.lock()) s->moviePlayerWillExitFullScreen(n);
      },
      UIMoviePlayerControllerDidExitFullscreenNotification);
  // An offset of 0 puts the page at the top of the application frame.
  displayWithURL(url, 0);
  if (activityView_) view()->bringSubviewToFront(activityView_);
}

void WebViewCtrl::displayWithURL(std::string_view url, double originY) {
  CGRect app = UIScreen::mainScreen()->applicationFrame();
  // For example, an application frame at y 20 with offset 0 gives a top of 0 while the status bar
  // shows, and 20 when it is hidden.
  CGFloat top = app.origin.y + originY - (isStatusBarHidden_ ? 0 : 20);
  // The page ends where the history bar begins, in a view the navigation bar already made
  // shorter too: what the page shows last is never under the bar.
  CGFloat bar = historyBar_ ? historyBar_->frame().origin.y : view()->bounds().size.height;
  // For example, a 460-point application frame with the history bar at y 372 and a top of 0 gives
  // min(416, 372) = 372.
  CGFloat height = std::min(app.size.height - kHistoryBarHeight, bar - top);
  // Each call makes a new web view. An earlier one stays in the view hierarchy under it.
  myWebView_ = std::make_shared<UIYBWebView>(CGRectMake(app.origin.x, top, app.size.width, height));
  myWebView_->setBackgroundColor(UIColor::whiteColor());
  myWebView_->setScalesPageToFit(true);
  myWebView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                  UIViewAutoresizingFlexibleHeight);
  myWebView_->setNextdelegate(std::dynamic_pointer_cast<WebViewCtrl>(shared_from_this()));
  myWebView_->setAllowsInlineMediaPlayback(true);
  view()->addSubview(myWebView_);
  // The new web view was added last, so the bar is raised above it again.
  if (historyBar_) view()->bringSubviewToFront(historyBar_);
  auto address = NSURL::URLWithString(url);
  // Text that makes no URL leaves the blank web view in place. No load starts, so no start, finish
  // or fail callback follows.
  if (!address) return;
  std::shared_ptr<NSURLRequest> request;
  // needPost_ stays set once setPostBosy has run, so every later displayWithURL also posts the
  // same body.
  if (needPost_) {
    auto post = NSMutableURLRequest::requestWithURL(address);
    post->setHTTPMethod("POST");
    post->setHTTPBody(postBody_);
    request = post;
  } else {
    request = std::make_shared<NSURLRequest>(address);
  }
  myWebView_->loadRequest(request);
  myWebView_->setMediaPlaybackRequiresUserAction(false);
}

void WebViewCtrl::setPostBosy(std::string body) {
  postBody_ = std::move(body);
  needPost_ = true;
}

void WebViewCtrl::BackAction(const Value&) {
  if (myWebView_ && myWebView_->canGoBack()) myWebView_->goBack();
}

void WebViewCtrl::ForwardAction(const Value&) {
  if (myWebView_ && myWebView_->canGoForward()) myWebView_->goForward();
}

void WebViewCtrl::startActivity() {
  // Fills the right slot only when it is empty, so an item the opener put there is never replaced.
  if (!navigationItem()->rightBarButtonItem())
    navigationItem()->setRightBarButtonItem(activityItem_, true);
}

void WebViewCtrl::stopActivity() {
  stopActivityIndicatorViewAnimation();
  // Removes only its own spinner item, leaving any other right item in place.
  if (activityItem_ && navigationItem()->rightBarButtonItem() == activityItem_)
    navigationItem()->setRightBarButtonItem(nullptr, true);
}

std::shared_ptr<UIButton> WebViewCtrl::findButtonInView(const std::shared_ptr<UIView>& view) {
  if (!view) return nullptr;
  const UIView& shown = *view;
  // typeid matches the exact class only. A subclass of UIButton is not returned, but its subviews
  // are still searched.
  if (typeid(shown) == typeid(UIButton)) return std::static_pointer_cast<UIButton>(view);
  for (auto& child : view->subviews())
    if (auto button = findButtonInView(child)) return button;
  return nullptr;
}

void WebViewCtrl::sendActions() {
  // Checked before the press and again after it, so a press that sets isInPlay_ schedules no
  // further one.
  if (isInPlay_) return;
  if (auto button = findButtonInView(myWebView_))
    button->sendActionsForControlEvents(UIControlEventTouchUpInside);
  if (isInPlay_) return;
  // The scheduled press keeps the screen alive until it has run.
  auto self = std::dynamic_pointer_cast<WebViewCtrl>(shared_from_this());
  // Each chain of presses reschedules itself every kPlayPressInterval seconds until isInPlay_ is
  // set.
  performAfterDelay([self] { self->sendActions(); }, kPlayPressInterval);
}

void WebViewCtrl::moviePlayerWillEnterFullScreen(const NSNotificationPtr&) {
  // Entering full screen ends the press chain and the large spinner. The observer is removed so
  // this runs only once.
  isInPlay_ = true;
  if (activityView_) activityView_->stopAnimating();
  NSNotificationCenter::defaultCenter()->removeObserver(
      weak_from_this(), UIMoviePlayerControllerDidEnterFullscreenNotification);
}

void WebViewCtrl::moviePlayerWillExitFullScreen(const NSNotificationPtr&) {
  // Leaving full screen closes the screen. The observer is removed first so this runs only once.
  NSNotificationCenter::defaultCenter()->removeObserver(
      weak_from_this(), UIMoviePlayerControllerDidExitFullscreenNotification);
  cancelButtonPushed(Value());
}

void WebViewCtrl::cancelButtonPushed(const Value& sender) {
  // Keeps the screen alive through the base's handling, which may release it. isInPlay_ is set
  // first so no scheduled press runs afterwards.
  auto keep = shared_from_this();
  isInPlay_ = true;
  if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true);
  UIViewCtrl::cancelButtonPushed(sender);
}

void WebViewCtrl::clickVideo() {
  if (!myWebView_) return;
  // The script retries every 100 ms until the page has created the player element.
  myWebView_->stringByEvaluatingJavaScriptFromString(
      "(function play(){var v=document.getElementById('video-player-html5');"
      "if(v){v.playVideo();}else{setTimeout(play,100);}})();");
}

void WebViewCtrl::detailedWatchTUI() {
  if (!myWebView_) return;
  // Adds a script that defines start() to the page's head, then calls the page's own onload().
  myWebView_->stringByEvaluatingJavaScriptFromString(
      "var s=document.createElement('script');s.type='text/javascript';"
      "s.text='function start(){document.getElementById(\"_youkujs_\").play();}';"
      "document.getElementsByTagName('head')[0].appendChild(s);");
  myWebView_->stringByEvaluatingJavaScriptFromString("onload();");
}

void WebViewCtrl::webViewDidStartLoad(UIWebView& view) {
  // Removes a failure message left by an earlier load. The history buttons stay disabled until
  // this load ends.
  hideLoadFailedMessage(*this->view(), view, kLoadFailedTag);
  showNetworkIndicator(true);
  view.setMediaPlaybackRequiresUserAction(false);
  if (btnBack_) btnBack_->setEnabled(false);
  if (btnForward_) btnForward_->setEnabled(false);
  startActivity();
  if (isMediaPlay_ && activityView_) this->view()->bringSubviewToFront(activityView_);
}

// Finish and failure share loadEnded. For a video page, every finished load starts its own chain
// of presses kPlayPressInterval seconds later.
void WebViewCtrl::webViewDidFinishLoad(UIWebView&) {
  loadEnded();
  if (isMediaPlay_) {
    auto self = std::dynamic_pointer_cast<WebViewCtrl>(shared_from_this());
    performAfterDelay([self] { self->sendActions(); }, kPlayPressInterval);
    if (activityView_) view()->bringSubviewToFront(activityView_);
  }
}

void WebViewCtrl::webViewDidFailLoadWithError(UIWebView& view, const NSErrorPtr& error) {
  loadEnded();
  // The prompt takes the place of the failure message, so a refused page never shows both.
  if (promptWhenPageElsewhere(error)) return;
  // A page shown stays: the reader goes on from it.  With none, the blank would say nothing.
  if (!view.page() && myWebView_)
    showLoadFailedMessage(this->view(), myWebView_, kLoadFailedTag, loadFailedText_);
}

// Ends the spinner item, the busy overlay and the network indicator, then reads the history into
// the back and forward buttons.
void WebViewCtrl::loadEnded() {
  stopActivity();
  showNetworkIndicator(false);
  if (myWebView_) myWebView_->setMediaPlaybackRequiresUserAction(false);
  updateHistoryButtons();
}

void WebViewCtrl::updateHistoryButtons() {
  if (!myWebView_) return;
  if (btnBack_) btnBack_->setEnabled(myWebView_->canGoBack());
  if (btnForward_) btnForward_->setEnabled(myWebView_->canGoForward());
}

NS_CLASS_IMPLEMENTATION(WebViewCtrl) {}
