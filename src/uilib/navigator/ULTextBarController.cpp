/*
 * A text bar with a self-growing editor and a Post button that rides above the keyboard.
 * showInView parks it just below the host view's bottom edge and focuses the editor. When editing
 * begins, the controller holds itself through hold_, swaps the host's right bar button for Cancel
 * and slides the bar up. When editing ends, it restores the button, slides back to originTop_ and
 * releases hold_. Posting clears the editor but keeps the text, so failWithError can put it back.
 * Animated dismissal only resigns the editor. Saved state uses the same keys as ULPostController.
 */
#include "uilib/navigator/ULTextBarController.h"

#include "Foundation/NSBundle.h"
#include "Foundation/NSClass.h"
#include "Foundation/NSString.h"
#include "Foundation/NSURL.h"
#include "UIKit/UIBarButtonItem.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UINavigationItem.h"
#include "uilib/core/ULGlobal.h"
#include "uilib/navigator/UIViewController+ULNavigator.h"
#include "uilib/navigator/ULNavigator.h"
#include "uilib/screen/ULOrientation.h"
#include "uilib/style/ULStyleSheet.h"
#include "uilib/views/UIView+ULCategory.h"
#include "uilib/views/ULButton.h"
#include "uilib/views/ULView.h"

namespace {

// Changes only the vertical origin; the size is kept.
void moveTop(UIView& view, CGFloat top) {
  CGRect frame = view.frame();
  frame.origin.y = top;
  view.setFrame(frame);
}

// Blank after trimming never counts as new. Example: default "Hi" with text "Hi", or text "  ", is
// not new; empty default with text "x" is.
bool holdsNewText(const std::string& text, const std::string& defaultText) {
  bool blank =
      stringViewByTrimmingCharactersInSet(text, NSCharacterSet::whitespaceAndNewlineCharacterSet())
          .empty();
  return !blank && (defaultText.empty() || text != defaultText);
}

}  // namespace

ULTextBarController::~ULTextBarController() {
  // The editor is held through a shared pointer and may outlive this controller, so its delegate
  // is cleared.
  if (textEditor_) textEditor_->setDelegate({});
}

std::shared_ptr<ULTextBarController> ULTextBarController::strongSelf() {
  return std::static_pointer_cast<ULTextBarController>(weak_from_this().lock());
}

// Reads only "delegate" (weakly) and "text"; no title is set and no buttons are made here.
void ULTextBarController::initWithNavigatorURL(const std::shared_ptr<NSURL>&,
                                               const ValueDictionary& query) {
  if (!query) return;
  if (auto d =
          std::dynamic_pointer_cast<ULTextBarDelegate>(query->objectForKey("delegate").object()))
    delegate_ = d;
  if (Value text = query->objectForKey("text"); text.isString())
    defaultText_ = std::string(text.string());
}

// Made on first use. It grows with its text up to kMaxNumberOfLines, and textEditorShouldResizeBy
// resizes the bar to match.
std::shared_ptr<ULTextEditor> ULTextBarController::textEditor() {
  if (!textEditor_) {
    textEditor_ = std::make_shared<ULTextEditor>(CGRectZero);
    textEditor_->setDelegate(weakSelf<ULTextBarController>());
    textEditor_->setStyle(ULStyleSheet::globalStyleSheet()->styleWithSelector("textBarTextField"));
    textEditor_->setBackgroundColor(UIColor::clearColor());
    textEditor_->setAutoresizesToText(true);
    textEditor_->setMaxNumberOfLines(kMaxNumberOfLines);
    textEditor_->setFont(UIFont::systemFontOfSize(16));
  }
  return textEditor_;
}

// Made on first use. The action holds the controller weakly. It starts off and textEditorDidChange
// turns it on.
std::shared_ptr<ULButton> ULTextBarController::postButton() {
  if (!postButton_) {
    postButton_ = ULButton::buttonWithStyle("textBarPostButton:",
                                            NSBundle::mainBundle()->localizedStringForKey("Post"));
    std::weak_ptr<ULTextBarController> weak = weakSelf<ULTextBarController>();
    postButton_->addTarget(UIControlAction{"post", weak,
                                           [weak](UIControl&, UIEvent*) {
                                             if (auto c = weak.lock()) c->post();
                                           }},
                           UIControlEventTouchUpInside);
    postButton_->setEnabled(false);
  }
  return postButton_;
}

// Example with width 320, button 60 wide and editor height 40: button (255,6,60,34), editor
// (5,1,250,40), bar (0,0,320,42). The margins are 5 at each side and between the two.
void ULTextBarController::loadView() {
  CGRect screen = ULOrientedScreenBounds();
  CGFloat width = screen.size.width, height = screen.size.height;
  auto root = std::make_shared<UIView>(CGRectZero);
  setView(root);
  auto editor = textEditor();
  auto button = postButton();
  textBar_ = std::make_shared<ULView>(CGRectZero);
  textBar_->setStyle(ULStyleSheet::globalStyleSheet()->styleWithSelector("textBar"));
  root->addSubview(textBar_);
  textBar_->addSubview(editor);
  textBar_->addSubview(button);

  button->sizeToFit();
  CGFloat buttonWidth = button->frame().size.width;
  // Height 0 for now; it is set to the editor's height minus 8 once the editor has sized itself.
  button->setFrame(CGRectMake(width - (buttonWidth + 5), 6, buttonWidth, 0));
  editor->setFrame(CGRectMake(5, 1, width - (buttonWidth + 10), 0));
  editor->sizeToFit();
  CGFloat editorHeight = editor->frame().size.height;
  CGRect buttonFrame = button->frame();
  buttonFrame.size.height = editorHeight - 8;
  button->setFrame(buttonFrame);

  textBar_->setFrame(CGRectMake(0, 0, width, editorHeight + 2));
  // The root's vertical position here is provisional; showInView moves it below the host's bottom
  // edge.
  root->setFrame(
      CGRectMake(0, height - (ULCurrentKeyboardHeight() + editorHeight), width, editorHeight + 2));
  // A footer goes under the bar. The root grows upwards by the footer's height, so its bottom
  // stays put.
  if (footerBar_) {
    CGFloat footerHeight = footerBar_->frame().size.height;
    footerBar_->setFrame(CGRectMake(0, textBar_->frame().size.height, width, footerHeight));
    root->addSubview(footerBar_);
    CGRect frame = root->frame();
    frame.origin.y -= footerHeight;
    frame.size.height += footerHeight;
    root->setFrame(frame);
    footerBar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
  }

  // A flexible top margin keeps the bar at the bottom when the host resizes.
  root->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
  button->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin |
                              UIViewAutoresizingFlexibleTopMargin);
  editor->setAutoresizingMask(UIViewAutoresizingFlexibleRightMargin);
  textBar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
}

// Ignores animated, and does nothing without a host view.
void ULTextBarController::showInView(const std::shared_ptr<UIView>& shownIn, bool) {
  if (!shownIn) return;
  auto root = view();
  root->setTransform(ULTransformForOrientation(ULCurrentOrientation()));
  shownIn->addSubview(root);
  // The default text is what the editor starts with: cancelling with it unchanged asks
  // nothing.
  if (!defaultText_.empty())
    textEditor()->setText(defaultText_);
  else
    defaultText_ = textEditor()->text();
  // Placed just past the host's bottom edge, out of sight until editing raises it.
  moveTop(*root, shownIn->bounds().size.height);
  textEditor()->becomeFirstResponder();
}

void ULTextBarController::dismissPopupViewControllerAnimated(bool animated) {
  // Keeps the controller alive through the removal and the super controller calls.
  auto me = strongSelf();
  if (animated) {
    // Animated dismissal only ends editing; the slide back and the release of hold_ follow from
    // textEditorDidEndEditing.
    if (textEditor_) textEditor_->resignFirstResponder();
    return;
  }
  if (isViewLoaded()) view()->removeFromSuperview();
  if (auto superController = ULSuperController(*this)) {
    if (ULPopupViewControllerOf(*superController).get() == this)
      ULSetPopupViewController(superController, nullptr);
    // Sends both appearance calls at once, with animated set to false.
    superController->viewWillAppear(false);
    superController->viewDidAppear(false);
  }
}

void ULTextBarController::dismissWithResult(const Value& result, bool) {
  // animated is ignored; the result is only stored before editing ends.
  result_ = result;
  dismissPopupViewControllerAnimated(true);
}

void ULTextBarController::dismissWithCancel() {
  auto me = strongSelf();
  // The delegate hears of the cancel before editing ends.
  if (auto d = delegate()) d->textBarDidCancel(*this);
  dismissPopupViewControllerAnimated(true);
}

void ULTextBarController::dismissAnimationDidStop() {
  // Releases the self-hold taken when editing began, once the bar has slid back.
  hold_.reset();
}

// ---- commands

void ULTextBarController::post() {
  auto me = strongSelf();
  std::string text = textEditor()->text();
  // The subclass hook gives the default; a delegate answer other than nullopt overrides it.
  bool ok = willPostText(text);
  if (auto d = delegate())
    if (auto answer = d->textBarWillPostText(*this, text)) ok = *answer;
  // Saved and cleared before the decision, so a refused post leaves an empty editor; failWithError
  // can restore the text.
  postedText_ = text;
  textEditor()->setText("");
  postButton()->setEnabled(false);
  if (ok)
    dismissWithResult(Value(), true);
  else
    showActivity(titleForActivity());
}

void ULTextBarController::cancel() {
  if (!holdsNewText(textEditor()->text(), defaultText_)) {
    dismissWithCancel();
    return;
  }
  auto alert = std::make_shared<UIAlertView>(
      ULLibraryLocalizedString("Cancel"),
      ULLibraryLocalizedString("Are you sure you want to cancel?"), weakSelf<ULTextBarController>(),
      ULLibraryLocalizedString("Yes"), std::vector<std::string>{ULLibraryLocalizedString("No")});
  alert->show();
}

void ULTextBarController::alertViewClickedButtonAtIndex(const std::shared_ptr<UIAlertView>&,
                                                        long buttonIndex) {
  if (buttonIndex == 0) dismissWithCancel();
}

void ULTextBarController::failWithError(const NSErrorPtr& error) {
  showActivity({});
  // The post cleared the editor; what the user wrote comes back unless they began anew.
  if (textEditor()->text().empty() && !postedText_.empty()) textEditor()->setText(postedText_);
  postedText_.clear();
  // Post turns on only if the editor holds text.
  postButton()->setEnabled(!textEditor()->text().empty());
  std::string title = titleForError(error);
  if (title.empty()) return;
  auto alert = std::make_shared<UIAlertView>(ULLibraryLocalizedString("Error"), title,
                                             std::weak_ptr<UIAlertViewDelegate>(),
                                             ULLibraryLocalizedString("Ok"));
  alert->show();
}

// ---- the editor's delegate

void ULTextBarController::textEditorDidBeginEditing(const std::shared_ptr<ULTextEditor>&) {
  // The view must be loaded, and the controller owned, before it can lift itself.
  auto me = strongSelf();
  if (!me || !isViewLoaded()) return;
  hold_ = me;
  auto root = view();
  // Remembered so textEditorDidEndEditing returns the bar to this position.
  originTop_ = root->frame().origin.y;
  if (auto host = viewController(*root)) {
    host_ = host;
    auto item = host->navigationItem();
    // May be null; the same value is put back when editing ends.
    previousRightBarButtonItem_ = item->rightBarButtonItem();
    item->setRightBarButtonItem(
        std::make_shared<UIBarButtonItem>(
            UIBarButtonSystemItemCancel,
            selector(weakSelf<ULTextBarController>(), &ULTextBarController::cancel, "cancel")),
        true);
  }
  std::weak_ptr<ULTextBarController> weak = me;
  UIView::animateWithDuration(
      kAnimationDuration,
      [weak] {
        auto c = weak.lock();
        if (!c) return;
        auto root = c->view();
        auto superview = root->superview();
        if (!superview) return;
        // Puts the bar's bottom on the keyboard's top. Example: 264 points above the keyboard and
        // a bar 42 high gives a top of 222.
        moveTop(*root,
                frameWithKeyboardSubtracted(*superview, 0).size.height - root->frame().size.height);
      },
      [weak](bool) {
        if (auto c = weak.lock()) c->showAnimationDidStop();
      });
  // The delegate hears of it after the slide has started.
  if (auto d = delegate()) d->textBarDidBeginEditing(*this);
}

void ULTextBarController::textEditorDidEndEditing(const std::shared_ptr<ULTextEditor>&) {
  auto me = strongSelf();
  if (!me || !isViewLoaded()) return;
  // The host is held weakly. If it is gone, its button is not restored.
  if (auto host = host_.lock())
    host->navigationItem()->setRightBarButtonItem(previousRightBarButtonItem_, true);
  previousRightBarButtonItem_.reset();
  host_.reset();
  std::weak_ptr<ULTextBarController> weak = me;
  // Copied so the animation does not read a member that may change.
  CGFloat top = originTop_;
  UIView::animateWithDuration(
      kAnimationDuration,
      [weak, top] {
        if (auto c = weak.lock()) moveTop(*c->view(), top);
      },
      [weak](bool) {
        if (auto c = weak.lock()) c->dismissAnimationDidStop();
      });
  if (auto d = delegate()) d->textBarDidEndEditing(*this);
}

void ULTextBarController::textEditorDidChange(const std::shared_ptr<ULTextEditor>& editor) {
  // Any text, even whitespace, turns Post on.
  postButton()->setEnabled(!editor->text().empty());
}

bool ULTextBarController::textEditorShouldResizeBy(const std::shared_ptr<ULTextEditor>&,
                                                   CGFloat height) {
  // The bar grows upwards: its bottom stays on the keyboard.
  auto root = view();
  CGRect frame = root->frame();
  // Example: a growth of 20 moves the root's top from 222 to 202, and root and bar grow from 42 to
  // 62. The footer moves down 20 to stay under the bar. A negative height shrinks it all.
  frame.origin.y -= height;
  frame.size.height += height;
  root->setFrame(frame);
  CGRect bar = textBar_->frame();
  bar.size.height += height;
  textBar_->setFrame(bar);
  if (footerBar_) moveTop(*footerBar_, footerBar_->frame().origin.y + height);
  // Always lets the editor resize.
  return true;
}

// ---- saved state

bool ULTextBarController::persistView(const ValueDictionary& state) {
  // Stores the same keys, with the same rules for "delegate" and "title", as ULPostController.
  state->setObject(Value(true), "__important__");
  auto navigator = ULBaseNavigator::globalNavigator();
  if (auto owner = std::dynamic_pointer_cast<UIViewController>(delegate()); owner && navigator) {
    std::string path = navigator->pathForObject(owner);
    if (!path.empty()) state->setObject(Value(path), "delegate");
  }
  state->setObject(Value(textEditor()->text()), "text");
  if (const std::string& title = navigationItem()->title(); !title.empty())
    state->setObject(Value(title), "title");
  // The keys are set first, and the base class's answer is returned.
  return ULPopupViewController::persistView(state);
}

void ULTextBarController::restoreView(const ValueDictionary& state) {
  // The base class restores first; these keys are applied after it.
  ULPopupViewController::restoreView(state);
  if (!state) return;
  Value path = state->objectForKey("delegate");
  auto navigator = ULBaseNavigator::globalNavigator();
  if (path.isString() && navigator)
    if (auto d = std::dynamic_pointer_cast<ULTextBarDelegate>(
            navigator->objectForPath(std::string(path.string()))))
      delegate_ = d;
  if (Value title = state->objectForKey("title"); title.isString())
    navigationItem()->setTitle(std::string(title.string()));
  if (Value text = state->objectForKey("text"); text.isString())
    defaultText_ = std::string(text.string());
}

// Makes these three methods callable by their selector names.
NS_CLASS_IMPLEMENTATION(ULTextBarController) {
  c.method("initWithNavigatorURL:query:", &ULTextBarController::initWithNavigatorURL);
  c.method("post", &ULTextBarController::post);
  c.method("cancel", &ULTextBarController::cancel);
}
