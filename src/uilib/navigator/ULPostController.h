// The library's full-screen text composer: a dark screen over the window with its own bar
// (Cancel on the left, Done on the right) and a styled editing box that grows out of the view
// the user tapped (or a rectangle, or a point) and shrinks back into it, the keyboard up at
// once.  Done asks the delegate (after the willPostText hook) whether the text may go; a NO
// keeps the composer open with the activity display of titleForActivity, for a subclass that
// posts on its own and later calls dismissWithResult or failWithError.  Cancel asks "Are you
// sure you want to cancel?" when the text holds something new.
//
// The navigator opens it from a URL with the query keys "delegate" (the delegate object),
// "text" (the starting text), "title", "__target__" (the origin view) and "originRect" (a
// boxed rectangle), links it to the controller it opens over and shows it with showInView.
//
// What callers rely on:
// - From showInView until it is taken off the screen the composer keeps itself alive; the
//   origin view is hidden meanwhile and shown again when it closes.
// - The delegate hears didPostText (with the text and the result) when the closing animation
//   has ended, didCancel when the user cancelled.
// - Saved state (persistView): "__important__" (kept past the navigator's expiry), "delegate"
//   (its navigator path), "text", "title" when set.  Restoring reads a value of the wrong kind
//   as absent.
// - Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "CoreGraphics/CGGeometry.h"
#include "Foundation/NSError.h"
#include "Foundation/Value.h"
#include "UIKit/UIAlertView.h"
#include "UIKit/UITextView.h"
#include "uilib/navigator/ULPopupViewController.h"

class NSURL;
class UINavigationBar;
class ULActivityLabel;
class ULPostController;
class ULView;

// Every method is optional.
class ULPostControllerDelegate {
 public:
  virtual ~ULPostControllerDelegate() = default;
  // nullopt: not answered (the controller's own willPostText decides).
  virtual std::optional<bool> postControllerWillPostText(ULPostController& /*controller*/,
                                                         const std::string& /*text*/) {
    return std::nullopt;
  }
  // Where the box shrinks to; the empty rectangle keeps the composer's own.
  virtual CGRect postControllerWillAnimateTowards(ULPostController& /*controller*/,
                                                  CGRect /*rect*/) {
    return CGRectZero;
  }
  virtual void postControllerDidPostText(ULPostController& /*controller*/,
                                         const std::string& /*text*/, const Value& /*result*/) {}
  virtual void postControllerDidCancel(ULPostController& /*controller*/) {}
};

class ULPostController : public ULPopupViewController,
                         public UITextViewDelegate,
                         public UIAlertViewDelegate {
  NS_CLASS(ULPostController, ULPopupViewController)
 public:
  static constexpr double kAnimationDuration = 0.3;
  // The scale the box grows from and shrinks to when there is no rectangle.
  static constexpr CGFloat kPointScale = 0.00001;

  ULPostController() = default;
  ~ULPostController() override;

  // The bar's buttons: the system's Cancel (cancel) and "Done" (post).  Made by the other
  // initialisers, and by loadView when neither ran.
  void initWithNibName();
  // initWithNibName, then the query's keys.
  void initWithNavigatorURL(const std::shared_ptr<NSURL>& url, const ValueDictionary& query);

  void loadView() override;
  void showInView(const std::shared_ptr<UIView>& view, bool animated) override;
  void dismissPopupViewControllerAnimated(bool animated) override;

  // ---- commands
  void post();
  void cancel();
  void dismissWithCancel();
  virtual void dismissWithResult(const Value& result, bool animated);
  // Ends the activity display; an alert ("Error", the title, "Ok") only for a non-empty
  // titleForError.
  void failWithError(const NSErrorPtr& error);
  // A title: the activity label over the text, Done off.  Empty: the text back, Done on.
  void showActivity(const std::string& title);
  void showKeyboard();
  void hideKeyboard();

  // ---- hooks for subclasses
  virtual bool willPostText(const std::string& /*text*/) { return true; }
  virtual std::string titleForActivity() { return {}; }
  virtual std::string titleForError(const NSErrorPtr& /*error*/) { return {}; }

  // ---- state
  std::shared_ptr<UITextView> textView();
  std::shared_ptr<UINavigationBar> navigatorBar();
  const std::shared_ptr<ULView>& screenView() const { return screenView_; }
  const std::shared_ptr<UIView>& innerView() const { return innerView_; }
  const std::shared_ptr<ULActivityLabel>& activityView() const { return activityView_; }
  const std::shared_ptr<UIView>& originView() const { return originView_; }
  // Also forgets the origin rectangle.
  void setOriginView(std::shared_ptr<UIView> view);
  CGRect originRect() const { return originRect_; }
  void setOriginRect(CGRect rect) { originRect_ = rect; }
  const std::string& defaultText() const { return defaultText_; }
  void setDefaultText(std::string text) { defaultText_ = std::move(text); }
  const Value& result() const { return result_; }
  void setResult(Value result) { result_ = std::move(result); }
  std::shared_ptr<ULPostControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ULPostControllerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  // ---- rotation
  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;
  void willAnimateRotationToInterfaceOrientation(UIInterfaceOrientation orientation,
                                                 double duration) override;
  std::shared_ptr<UIView> rotatingHeaderView() override;
  CGAffineTransform transformForOrientation() const;

  // ---- saved state
  bool persistView(const ValueDictionary& state) override;
  void restoreView(const ValueDictionary& state) override;

  // Trimmed of white space and line breaks at both ends.
  static std::string stripWhitespace(const std::string& text);

  // ---- the cancel question's answer: "Yes" (0) cancels.
  void alertViewClickedButtonAtIndex(const std::shared_ptr<UIAlertView>& alert,
                                     long buttonIndex) override;

 protected:
  void layoutTextEditor();
  // The rectangle on the screen the box grows from / shrinks to: the origin rectangle, else
  // the origin view's frame in its window; empty for none.
  CGRect originScreenRect() const;

 private:
  std::shared_ptr<ULPostController> strongSelf();
  void showAnimationDidStop();
  void dismissAnimationDidStop();
  void fadeAnimationDidStop();

  Value result_;
  std::string defaultText_;
  CGRect originRect_ = CGRectZero;
  std::shared_ptr<UIView> originView_;
  std::shared_ptr<UIView> innerView_;
  std::shared_ptr<UINavigationBar> navigationBar_;
  std::shared_ptr<ULView> screenView_;
  std::shared_ptr<UITextView> textView_;
  std::shared_ptr<ULActivityLabel> activityView_;
  bool originalStatusBarHidden_ = false;
  int originalStatusBarStyle_ = 0;
  std::weak_ptr<ULPostControllerDelegate> delegate_;
  // From showInView until the view leaves the screen.
  std::shared_ptr<ULPostController> hold_;
  bool barButtonsMade_ = false;
};
