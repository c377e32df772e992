/*
 * Implements the full-screen composer that sits over the window. The two initialisers make the bar
 * buttons and read the query. loadView builds a root view holding a black inner view (which
 * carries the bar), a styled box (screenView_) and the text view. showInView keeps the controller
 * alive through hold_, hides the origin view, grows the box out of the origin rectangle or from a
 * point, and raises the keyboard. post and cancel end in dismissWithResult, which shrinks the box
 * back, or dismissWithCancel, which fades the whole view. Both routes finish in
 * dismissPopupViewControllerAnimated(false), which removes the view and releases hold_.
 * showKeyboard saves the status bar's state and hideKeyboard puts it back.
 */
#include "uilib/navigator/ULPostController.h"

#include "Foundation/NSClass.h"
#include "Foundation/NSString.h"
#include "Foundation/NSURL.h"
#include "UIKit/NSValue+UIGeometry.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIBarButtonItem.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UINavigationBar.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"
#include "uilib/core/ULGlobal.h"
#include "uilib/navigator/UIViewController+ULNavigator.h"
#include "uilib/navigator/ULNavigator.h"
#include "uilib/screen/ULOrientation.h"
#include "uilib/style/ULStyleSheet.h"
#include "uilib/views/ULActivityLabel.h"
#include "uilib/views/ULView.h"

namespace {

// Given to the inner view and the box so that both follow the root's size when it changes.
constexpr UIViewAutoresizing kFlexibleSize =
    UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;

// Origin rectangles are in window coordinates, while the root sits at the application frame, below
// the status bar. Lifting by the status bar's height lines such a rectangle up with views laid out
// in the root.
CGRect movedUpByStatusBar(CGRect rect) {
  return CGRectOffset(rect, 0, -ULStatusBarHeightFromFrame());
}

}  // namespace

// The text view is held through a shared pointer and may outlive this controller, so its delegate
// is cleared here.
ULPostController::~ULPostController() {
  if (textView_) textView_->setDelegate({});
}

// Empty when no shared_ptr owns the controller. Callers keep the result in a local named me, so
// the controller survives the call even if hold_ or a delegate lets go of it partway through.
std::shared_ptr<ULPostController> ULPostController::strongSelf() {
  return std::static_pointer_cast<ULPostController>(weak_from_this().lock());
}

// The flag makes repeat calls harmless: both initWithNavigatorURL and loadView call this.
void ULPostController::initWithNibName() {
  if (barButtonsMade_) return;
  barButtonsMade_ = true;
  // The buttons' selectors hold the controller only weakly, so the bar does not keep it alive.
  auto weak = weakSelf<ULPostController>();
  auto item = navigationItem();
  item->setLeftBarButtonItem(std::make_shared<UIBarButtonItem>(
      UIBarButtonSystemItemCancel, selector(weak, &ULPostController::cancel, "cancel")));
  item->setRightBarButtonItem(std::make_shared<UIBarButtonItem>(
      ULLibraryLocalizedString("Done"), UIBarButtonItemStyle::Done,
      selector(weak, &ULPostController::post, "post")));
}

// The URL itself is unused; only the query is read.
void ULPostController::initWithNavigatorURL(const std::shared_ptr<NSURL>&,
                                            const ValueDictionary& query) {
  initWithNibName();
  if (!query) return;
  // Stored weakly, so someone else must keep the delegate alive. A query object that is not a
  // ULPostControllerDelegate is ignored.
  if (auto d = std::dynamic_pointer_cast<ULPostControllerDelegate>(
          query->objectForKey("delegate").object()))
    delegate_ = d;
  if (Value text = query->objectForKey("text"); text.isString())
    defaultText_ = std::string(text.string());
  if (Value title = query->objectForKey("title"); title.isString())
    navigationItem()->setTitle(std::string(title.string()));
  // setOriginView clears originRect_, so "__target__" must be read before "originRect". Otherwise
  // a given rectangle would be wiped.
  if (auto target = query->objectForKey("__target__").object<UIView>()) setOriginView(target);
  // Any non-nil value is unboxed as a rectangle.
  if (Value rect = query->objectForKey("originRect"); !rect.isNil())
    originRect_ = CGRectValue(rect);
}

void ULPostController::setOriginView(std::shared_ptr<UIView> view) {
  originView_ = std::move(view);
  // With no rectangle left, originScreenRect falls back to the view's own frame.
  originRect_ = CGRectZero;
}

// ---- views

void ULPostController::loadView() {
  // Makes sure the buttons exist before the navigation item is pushed onto the bar below.
  initWithNibName();
  ULPopupViewController::loadView();
  auto root = view();
  root->setFrame(UIScreen::mainScreen()->applicationFrame());
  root->setBackgroundColor(UIColor::clearColor());

  // Every subview starts at zero size. showInView and layoutTextEditor give the real frames.
  innerView_ = std::make_shared<UIView>(CGRectZero);
  innerView_->setBackgroundColor(UIColor::blackColor());
  innerView_->setAutoresizingMask(kFlexibleSize);
  root->addSubview(innerView_);

  screenView_ = std::make_shared<ULView>(CGRectZero);
  screenView_->setBackgroundColor(UIColor::clearColor());
  screenView_->setStyle(ULStyleSheet::globalStyleSheet()->styleWithSelector("postTextEditor"));
  screenView_->setAutoresizingMask(kFlexibleSize);
  root->addSubview(screenView_);

  // The text view goes into the root after the box, so it draws above the box.
  textView_ = std::make_shared<UITextView>(CGRectZero);
  textView_->setDelegate(weakSelf<ULPostController>());
  textView_->setFont(ULStyleSheet::globalStyleSheet()->performSelector("font").object<UIFont>());
  textView_->setTextColor(UIColor::blackColor());
  textView_->setContentInset(UIEdgeInsetsMake(0, 4, 0, 4));
  textView_->traits().keyboardAppearance = UIKeyboardAppearance::Alert;
  textView_->setBackgroundColor(UIColor::clearColor());
  root->addSubview(textView_);

  navigationBar_ = std::make_shared<UINavigationBar>(CGRectZero);
  navigationBar_->setBarStyle(1);
  navigationBar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
  // The controller's own navigation item is pushed, so its title and the Cancel/Done buttons show
  // on this private bar.
  navigationBar_->pushNavigationItem(navigationItem(), false);
  innerView_->addSubview(navigationBar_);
}

// Reads the bar's frame, so the bar must be sized first, as showInView does. Example: root
// 320x460, bar height 44, keyboard 216: box (0,44,320,200), text (5,50,310,188). The text is inset
// 5 at the sides and 6 at top and bottom of the box. This also unhides the text view, so animating
// callers hide it again straight after.
void ULPostController::layoutTextEditor() {
  CGFloat keyboard = ULKeyboardHeightFor(ULCurrentOrientation());
  CGRect bar = navigationBar_->frame();
  CGSize size = view()->bounds().size;
  screenView_->setFrame(
      CGRectMake(0, CGRectGetMaxY(bar), size.width, size.height - (keyboard + bar.size.height)));
  CGRect box = screenView_->frame();
  textView_->setFrame(
      CGRectMake(5, bar.size.height + 6, box.size.width - 10, box.size.height - 12));
  textView_->setHidden(false);
}

std::shared_ptr<UITextView> ULPostController::textView() {
  // Calling view() runs loadView when needed, so the returned text view exists.
  view();
  return textView_;
}

std::shared_ptr<UINavigationBar> ULPostController::navigatorBar() {
  // Forces loadView in the same way as textView().
  view();
  return navigationBar_;
}

CGRect ULPostController::originScreenRect() const {
  // An explicit rectangle wins over the origin view.
  if (!CGRectIsEmpty(originRect_)) return originRect_;
  // A view outside any hierarchy gives no rectangle. Converting to nullptr yields window
  // coordinates.
  if (originView_ && originView_->superview())
    return originView_->convertRectToView(originView_->bounds(), nullptr);
  return CGRectZero;
}

// ---- showing

void ULPostController::showInView(const std::shared_ptr<UIView>& shownIn, bool animated) {
  // Does nothing unless the controller is owned by a shared_ptr.
  auto me = strongSelf();
  if (!me) return;
  // Self-ownership lasts until dismissPopupViewControllerAnimated(false) resets hold_.
  hold_ = me;
  auto superController = ULSuperController(*this);
  // The covered controller hears viewWillDisappear now and viewDidDisappear in
  // showAnimationDidStop.
  if (superController) superController->viewWillDisappear(animated);

  std::shared_ptr<UIWindow> window = shownIn ? shownIn->window() : nullptr;
  // With neither window nor key window the view is not added, but the rest still runs.
  if (!window) window = UIApplication::sharedApplication()->keyWindow();
  auto root = view();
  root->setTransform(transformForOrientation());
  root->setFrame(UIScreen::mainScreen()->applicationFrame());
  if (window) window->addSubview(root);

  // An empty default is replaced by whatever the text view already holds. That becomes the
  // baseline cancel compares against.
  if (!defaultText_.empty())
    textView_->setText(defaultText_);
  else
    defaultText_ = textView_->text();

  innerView_->setFrame(root->bounds());
  // Must come before layoutTextEditor, which reads this frame.
  navigationBar_->setFrame(
      CGRectMake(0, 0, root->bounds().size.width, ULToolbarHeightFor(ULCurrentOrientation())));
  // Hidden so the box seems to come out of it; every dismissal route shows it again.
  if (originView_) originView_->setHidden(true);

  if (animated) {
    innerView_->setAlpha(0);
    navigationBar_->setAlpha(0);
    // The text stays hidden for the whole animation and reappears in showAnimationDidStop.
    textView_->setHidden(true);
    CGRect from = originScreenRect();
    // No origin rectangle: lay the box out at its final frame and scale it to almost nothing. The
    // animation to identity then grows it from its centre.
    if (CGRectIsEmpty(from)) {
      layoutTextEditor();
      textView_->setHidden(true);
      screenView_->setTransform(CGAffineTransformMakeScale(kPointScale, kPointScale));
    } else {
      // Otherwise the box starts on the origin rectangle, and the animation moves it to its
      // laid-out frame.
      screenView_->setFrame(movedUpByStatusBar(from));
    }
    // Captured as a flag because the rectangle itself is not captured.
    bool fromPoint = CGRectIsEmpty(from);
    // A weak capture, so the animation blocks do nothing if the controller has gone.
    std::weak_ptr<ULPostController> weak = me;
    UIView::animateWithDuration(
        kAnimationDuration,
        [weak, fromPoint] {
          auto c = weak.lock();
          if (!c) return;
          c->navigationBar_->setAlpha(1);
          c->innerView_->setAlpha(1);
          if (fromPoint) {
            c->screenView_->setTransform(CGAffineTransformIdentity);
          } else {
            c->layoutTextEditor();
            // layoutTextEditor unhid the text; it stays hidden until the animation ends.
            c->textView_->setHidden(true);
          }
        },
        [weak](bool) {
          if (auto c = weak.lock()) c->showAnimationDidStop();
        });
  } else {
    // Without animation the final state is set at once, and showAnimationDidStop runs
    // synchronously.
    innerView_->setAlpha(1);
    navigationBar_->setAlpha(1);
    screenView_->setTransform(CGAffineTransformIdentity);
    layoutTextEditor();
    showAnimationDidStop();
  }
  // The keyboard comes up in both branches without waiting for the animation.
  showKeyboard();
}

void ULPostController::showAnimationDidStop() {
  textView_->setHidden(false);
  // Reports viewDidDisappear with animated set to true, even on the unanimated path.
  if (auto superController = ULSuperController(*this)) superController->viewDidDisappear(true);
}

// ---- closing

void ULPostController::dismissWithResult(const Value& result, bool animated) {
  // Keeps the controller alive while hold_ is released further down the chain.
  auto me = strongSelf();
  // Handed to the delegate's didPostText in dismissAnimationDidStop.
  result_ = result;
  // viewWillAppear goes out now; the matching viewDidAppear comes from
  // dismissPopupViewControllerAnimated(false).
  if (auto superController = ULSuperController(*this)) superController->viewWillAppear(animated);
  if (animated) {
    if (auto d = delegate()) {
      CGRect towards = d->postControllerWillAnimateTowards(*this, originRect_);
      // Storing the delegate's rectangle makes originScreenRect prefer it over the origin view.
      if (!CGRectIsEmpty(towards)) originRect_ = towards;
    }
    CGRect to = originScreenRect();
    // Shown before the box shrinks, so the box lands on it.
    if (originView_) originView_->setHidden(false);
    if (activityView_) activityView_->setHidden(true);
    textView_->setHidden(true);
    std::weak_ptr<ULPostController> weak = me;
    UIView::animateWithDuration(
        kAnimationDuration, 0, UIViewAnimationOptionCurveEaseOut,
        [weak, to] {
          auto c = weak.lock();
          if (!c) return;
          // No target: shrink to the point scale. Otherwise move the box onto the target.
          if (CGRectIsEmpty(to))
            c->screenView_->setTransform(CGAffineTransformMakeScale(kPointScale, kPointScale));
          else
            c->screenView_->setFrame(movedUpByStatusBar(to));
          c->innerView_->setAlpha(0);
          c->navigationBar_->setAlpha(0);
        },
        [weak](bool) {
          if (auto c = weak.lock()) c->dismissAnimationDidStop();
        });
  } else {
    // Without animation the delegate hears didPostText at once.
    dismissAnimationDidStop();
  }
  // Restores the status bar saved by showKeyboard and drops the keyboard.
  hideKeyboard();
}

void ULPostController::dismissAnimationDidStop() {
  // The delegate call may drop the last outside reference; me keeps the controller alive through
  // the removal.
  auto me = strongSelf();
  if (auto d = delegate()) d->postControllerDidPostText(*this, textView_->text(), result_);
  // Shown again on every road out, not only after the closing animation.
  if (originView_) originView_->setHidden(false);
  originView_.reset();
  // Takes the unanimated path, which removes the view and releases hold_.
  dismissPopupViewControllerAnimated(false);
}

// The animated path, used by cancel, fades the whole root to alpha 0. It then comes back here with
// false through fadeAnimationDidStop.
void ULPostController::dismissPopupViewControllerAnimated(bool animated) {
  auto me = strongSelf();
  if (!me) return;
  if (animated) {
    if (originView_) originView_->setHidden(false);
    originView_.reset();
    std::weak_ptr<ULPostController> weak = me;
    UIView::animateWithDuration(
        kAnimationDuration,
        [weak] {
          if (auto c = weak.lock()) c->view()->setAlpha(0);
        },
        [weak](bool) {
          if (auto c = weak.lock()) c->fadeAnimationDidStop();
        });
    hideKeyboard();
    return;
  }
  // The view is only touched if it was loaded, so no view is built just to remove it.
  if (isViewLoaded()) view()->removeFromSuperview();
  // After this, me keeps the object alive until the function returns.
  hold_.reset();
  if (auto superController = ULSuperController(*this)) {
    // The link is cleared only while it still points at this controller, so a newer popup stays
    // set.
    if (ULPopupViewControllerOf(*superController).get() == this)
      ULSetPopupViewController(superController, nullptr);
    superController->viewDidAppear(false);
  }
}

void ULPostController::fadeAnimationDidStop() {
  dismissPopupViewControllerAnimated(false);
}

void ULPostController::dismissWithCancel() {
  auto me = strongSelf();
  // The delegate hears didCancel, never didPostText, on this route.
  if (auto d = delegate()) d->postControllerDidCancel(*this);
  // Pairs with the viewDidAppear sent once the fade finishes.
  if (auto superController = ULSuperController(*this)) superController->viewWillAppear(true);
  dismissPopupViewControllerAnimated(true);
}

// ---- commands

void ULPostController::post() {
  auto me = strongSelf();
  std::string text = textView()->text();
  // The subclass hook gives the default; a delegate answer other than nullopt overrides it.
  // Example: willPostText true and the delegate answers false gives false.
  bool ok = willPostText(text);
  if (auto d = delegate())
    if (auto answer = d->postControllerWillPostText(*this, text)) ok = *answer;
  if (ok)
    dismissWithResult(Value(), true);
  else
    showActivity(titleForActivity());
}

void ULPostController::cancel() {
  std::string text = textView()->text();
  // Blank after trimming never counts as changed. Example: default "Hi" and text "Hi" close at
  // once; empty default and text "x" ask first.
  bool changed = !stripWhitespace(text).empty() && (defaultText_.empty() || text != defaultText_);
  if (!changed) {
    dismissWithCancel();
    return;
  }
  // The controller is the alert's weak delegate. "Yes" is button 0, which
  // alertViewClickedButtonAtIndex treats as cancel; "No" does nothing.
  auto alert = std::make_shared<UIAlertView>(
      ULLibraryLocalizedString("Cancel"),
      ULLibraryLocalizedString("Are you sure you want to cancel?"), weakSelf<ULPostController>(),
      ULLibraryLocalizedString("Yes"), std::vector<std::string>{ULLibraryLocalizedString("No")});
  alert->show();
}

void ULPostController::alertViewClickedButtonAtIndex(const std::shared_ptr<UIAlertView>&,
                                                     long buttonIndex) {
  if (buttonIndex == 0) dismissWithCancel();
}

void ULPostController::failWithError(const NSErrorPtr& error) {
  // The empty title restores the text view and turns Done back on.
  showActivity({});
  std::string title = titleForError(error);
  // The default titleForError is empty, so by default no alert is shown.
  if (title.empty()) return;
  auto alert = std::make_shared<UIAlertView>(ULLibraryLocalizedString("Error"), title,
                                             std::weak_ptr<UIAlertViewDelegate>(),
                                             ULLibraryLocalizedString("Ok"));
  alert->show();
}

void ULPostController::showActivity(const std::string& title) {
  // May be null if the navigation item's right button was replaced.
  auto done = navigationItem()->rightBarButtonItem();
  if (!title.empty()) {
    if (!activityView_) {
      // Made once and added to the root, then reused on later calls.
      activityView_ = std::make_shared<ULActivityLabel>(CGRectZero, 6);
      view()->addSubview(activityView_);
    }
    activityView_->setText(title);
    // Example: text frame (5,50,310,188), inset by 13 gives (18,63,284,162), moved right by 2
    // gives (20,63,284,162).
    activityView_->setFrame(CGRectOffset(CGRectInset(textView()->frame(), 13, 13), 2, 0));
    activityView_->setHidden(false);
    textView_->setHidden(true);
    if (done) done->setEnabled(false);
  } else {
    if (activityView_) activityView_->setHidden(true);
    textView()->setHidden(false);
    if (done) done->setEnabled(true);
  }
}

void ULPostController::showKeyboard() {
  auto application = UIApplication::sharedApplication();
  // Saved before any change, so hideKeyboard can put back the state of the last showKeyboard.
  originalStatusBarStyle_ = application->statusBarStyle();
  originalStatusBarHidden_ = application->isStatusBarHidden();
  // The style changes only while the status bar is visible.
  if (!originalStatusBarHidden_) application->setStatusBarStyle(1, true);
  textView()->becomeFirstResponder();
}

void ULPostController::hideKeyboard() {
  auto application = UIApplication::sharedApplication();
  application->setStatusBarHidden(originalStatusBarHidden_, true);
  application->setStatusBarStyle(originalStatusBarStyle_, false);
  // hideKeyboard can run from dismissal paths, so textView_ is checked before use.
  if (textView_) textView_->resignFirstResponder();
}

// ---- rotation

bool ULPostController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) {
  return ULOrientationIsSupported(orientation);
}

// Ignores the system duration and uses kAnimationDuration. Before the view loads there is nothing
// to move.
void ULPostController::willAnimateRotationToInterfaceOrientation(UIInterfaceOrientation, double) {
  if (!isViewLoaded()) return;
  std::weak_ptr<ULPostController> weak = strongSelf();
  UIView::animateWithDuration(kAnimationDuration, [weak] {
    auto c = weak.lock();
    if (!c) return;
    // Re-applies the orientation transform and application frame, then relays out the box from the
    // bar's new frame.
    c->view()->setTransform(c->transformForOrientation());
    c->view()->setFrame(UIScreen::mainScreen()->applicationFrame());
    c->layoutTextEditor();
  });
}

std::shared_ptr<UIView> ULPostController::rotatingHeaderView() {
  // Forces the view to load, so the bar exists.
  return navigatorBar();
}

CGAffineTransform ULPostController::transformForOrientation() const {
  return ULTransformForOrientation(ULCurrentOrientation());
}

// ---- saved state

bool ULPostController::persistView(const ValueDictionary& state) {
  // The delegate's path is stored only when the delegate is a UIViewController and the global
  // navigator finds a path for it.
  state->setObject(Value(true), "__important__");
  auto navigator = ULBaseNavigator::globalNavigator();
  if (auto owner = std::dynamic_pointer_cast<UIViewController>(delegate()); owner && navigator) {
    std::string path = navigator->pathForObject(owner);
    if (!path.empty()) state->setObject(Value(path), "delegate");
  }
  state->setObject(Value(textView()->text()), "text");
  if (const std::string& title = navigationItem()->title(); !title.empty())
    state->setObject(Value(title), "title");
  // The keys are set first, and the base class's answer is returned.
  return ULPopupViewController::persistView(state);
}

void ULPostController::restoreView(const ValueDictionary& state) {
  // The base class restores first; these keys are applied after it.
  ULPopupViewController::restoreView(state);
  if (!state) return;
  Value path = state->objectForKey("delegate");
  auto navigator = ULBaseNavigator::globalNavigator();
  if (path.isString() && navigator)
    if (auto d = std::dynamic_pointer_cast<ULPostControllerDelegate>(
            navigator->objectForPath(std::string(path.string()))))
      delegate_ = d;
  if (Value title = state->objectForKey("title"); title.isString())
    navigationItem()->setTitle(std::string(title.string()));
  if (Value text = state->objectForKey("text"); text.isString())
    defaultText_ = std::string(text.string());
}

std::string ULPostController::stripWhitespace(const std::string& text) {
  // Trims whitespace and line breaks at both ends only; inner spaces stay.
  return stringByTrimmingCharactersInSet(text, NSCharacterSet::whitespaceAndNewlineCharacterSet());
}

// Makes these three methods callable by their selector names, the ones the bar buttons and
// navigator use.
NS_CLASS_IMPLEMENTATION(ULPostController) {
  c.method("initWithNavigatorURL:query:", &ULPostController::initWithNavigatorURL);
  c.method("post", &ULPostController::post);
  c.method("cancel", &ULPostController::cancel);
}
