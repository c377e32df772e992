// A one-line growing text editor with a Post button in a bar glued to the top of the keyboard,
// in the manner of a chat input line.  Shown in a view it waits just below that view's bottom
// edge; when the editor begins editing it slides up onto the keyboard and the host
// controller's right bar button gives way to a Cancel button; when editing ends it slides back
// and the button returns.  The bar grows with its text up to 6 lines, then the text scrolls.
// Post hands the text to the delegate (after the willPostText hook); Cancel asks "Are you sure
// you want to cancel?" when the text holds something new.
//
// What callers rely on:
// - Post is off until the editor holds a character, and off again after each post.
// - A NO to willPostText keeps the bar up, cleared, with the activity display of
//   titleForActivity: a subclass posting on its own later calls dismissWithResult or
//   failWithError.  failWithError puts the text that was posted back (into an editor still
//   empty) and turns Post on again, so a failed post loses nothing.
// - From the start of editing until the slide down has ended the controller keeps itself alive.
// - The view stays in its superview after an animated dismissal; only a plain one removes it
//   and tells the super controller that it appears again.
// - Saved state as the post composer's: "__important__", "delegate", "text", "title".
// - Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Foundation/NSError.h"
#include "Foundation/Value.h"
#include "UIKit/UIAlertView.h"
#include "uilib/navigator/ULPopupViewController.h"
#include "uilib/views/ULTextEditor.h"

class NSURL;
class UIBarButtonItem;
class ULButton;
class ULTextBarController;
class ULView;

// Every method is optional.
class ULTextBarDelegate {
 public:
  virtual ~ULTextBarDelegate() = default;
  virtual void textBarDidBeginEditing(ULTextBarController& /*controller*/) {}
  virtual void textBarDidEndEditing(ULTextBarController& /*controller*/) {}
  // Whether the bar may close; nullopt: not answered (the controller's willPostText decides).
  virtual std::optional<bool> textBarWillPostText(ULTextBarController& /*controller*/,
                                                  const std::string& /*text*/) {
    return std::nullopt;
  }
  virtual void textBarDidCancel(ULTextBarController& /*controller*/) {}
};

class ULTextBarController : public ULPopupViewController,
                            public ULTextEditorDelegate,
                            public UIAlertViewDelegate {
  NS_CLASS(ULTextBarController, ULPopupViewController)
 public:
  static constexpr double kAnimationDuration = 0.3;
  static constexpr int kMaxNumberOfLines = 6;

  ULTextBarController() = default;
  ~ULTextBarController() override;

  // The query's "delegate" (not kept alive) and "text" (the default text).
  void initWithNavigatorURL(const std::shared_ptr<NSURL>& url, const ValueDictionary& query);

  // Made on first use.
  std::shared_ptr<ULTextEditor> textEditor();
  std::shared_ptr<ULButton> postButton();
  const std::shared_ptr<ULView>& textBar() const { return textBar_; }
  const std::shared_ptr<UIView>& footerBar() const { return footerBar_; }
  void setFooterBar(std::shared_ptr<UIView> footer) { footerBar_ = std::move(footer); }
  std::shared_ptr<ULTextBarDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ULTextBarDelegate> delegate) { delegate_ = std::move(delegate); }
  const std::string& defaultText() const { return defaultText_; }
  void setDefaultText(std::string text) { defaultText_ = std::move(text); }
  const Value& result() const { return result_; }

  void loadView() override;
  // Below the view's bottom edge; the editor then takes the keyboard (and the bar slides up).
  void showInView(const std::shared_ptr<UIView>& view, bool animated) override;
  // Animated: the editor gives up the keyboard and the bar slides down.  Plain: the view
  // leaves its superview and the super controller appears again.
  void dismissPopupViewControllerAnimated(bool animated) override;
  void dismissWithResult(const Value& result, bool animated);
  void dismissWithCancel();

  // ---- commands
  void post();
  void cancel();
  void failWithError(const NSErrorPtr& error);

  // ---- hooks for subclasses
  virtual bool willPostText(const std::string& /*text*/) { return true; }
  virtual std::string titleForActivity() { return {}; }
  virtual std::string titleForError(const NSErrorPtr& /*error*/) { return {}; }
  virtual void showActivity(const std::string& /*title*/) {}

  // ---- the editor's delegate
  void textEditorDidBeginEditing(const std::shared_ptr<ULTextEditor>& editor) override;
  void textEditorDidEndEditing(const std::shared_ptr<ULTextEditor>& editor) override;
  void textEditorDidChange(const std::shared_ptr<ULTextEditor>& editor) override;
  bool textEditorShouldResizeBy(const std::shared_ptr<ULTextEditor>& editor,
                                CGFloat height) override;

  // ---- the cancel question's answer: "Yes" (0) cancels.
  void alertViewClickedButtonAtIndex(const std::shared_ptr<UIAlertView>& alert,
                                     long buttonIndex) override;

  // ---- saved state
  bool persistView(const ValueDictionary& state) override;
  void restoreView(const ValueDictionary& state) override;

 private:
  std::shared_ptr<ULTextBarController> strongSelf();
  void showAnimationDidStop() {}
  void dismissAnimationDidStop();

  std::weak_ptr<ULTextBarDelegate> delegate_;
  Value result_;
  std::string defaultText_;
  std::shared_ptr<UIView> footerBar_;
  std::shared_ptr<UIBarButtonItem> previousRightBarButtonItem_;
  std::shared_ptr<ULView> textBar_;
  std::shared_ptr<ULButton> postButton_;
  std::shared_ptr<ULTextEditor> textEditor_;
  CGFloat originTop_ = 0;
  // The controller whose right button the Cancel button stands in for, while editing.
  std::weak_ptr<UIViewController> host_;
  // The text the last post took from the editor, for failWithError.
  std::string postedText_;
  // From the start of editing until the slide down has ended.
  std::shared_ptr<ULTextBarController> hold_;
};
