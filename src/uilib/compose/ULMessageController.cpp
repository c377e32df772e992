/*
 * Runs a message composer: a scroll view stacks one view per field, each followed by a 1-point
 * separator, above a growing text editor for the body, with Cancel and Send bar buttons. Field
 * objects in fields_ describe the lines and make their views. createFieldViews fills two parallel
 * vectors, fieldViews_ and viewFields_, that pair each view with its field in scroll-view order,
 * and layoutViews stacks everything by height. In the index-based accessors, indices below
 * bodyIndex() name lines and bodyIndex() names the body. Edits and added or removed recipients
 * keep Send in step through updateSendCommand, and send hands the lines' contents plus the body to
 * the delegate.
 */
#include "uilib/compose/ULMessageController.h"

#include <algorithm>
#include <cmath>

#include "Foundation/NSClass.h"
#include "Foundation/NSTimer.h"
#include "UIKit/UIBarButtonItem.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UINavigationItem.h"
#include "uilib/core/ULGlobal.h"
#include "uilib/navigator/UIViewController+ULNavigator.h"
#include "uilib/screen/ULOrientation.h"
#include "uilib/style/ULDefaultStyleSheet.h"
#include "uilib/views/UIView+ULCategory.h"

namespace {

// Strips spaces and tabs at both ends only; a text with nothing else becomes empty, so "  to  "
// gives "to".
std::string trimmedOfSpacesAndTabs(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return {};
  size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

// Not empty and not only whitespace and new lines.
bool isRealText(const std::string& text) {
  return text.find_first_not_of(" \t\r\n\v\f") != std::string::npos;
}

}  // namespace

ULMessageController::ULMessageController() {
  // alive_ holds a pointer to this controller, which the bar-button actions hold weakly. The
  // destructor sets the pointer to null, so an action arriving after destruction does nothing.
  alive_ = std::make_shared<ULMessageController*>(this);
  // These are the default lines, a recipient line titled To: and a subject line; setFields can
  // replace them.
  fields_ = {std::make_shared<ULMessageRecipientField>(ULLibraryLocalizedString("To:"), true),
             std::make_shared<ULMessageSubjectField>(ULLibraryLocalizedString("Subject:"), false)};
  setTitle(ULLibraryLocalizedString("New Message"));
  std::weak_ptr<ULMessageController*> alive = alive_;
  auto cancelItem = std::make_shared<UIBarButtonItem>(ULLibraryLocalizedString("Cancel"),
                                                      UIBarButtonItemStyle::Bordered,
                                                      freeSelector("cancel", [alive](const Value&) {
                                                        if (auto c = alive.lock(); c && *c)
                                                          (*c)->cancel();
                                                      }));
  sendItem_ = std::make_shared<UIBarButtonItem>(ULLibraryLocalizedString("Send"),
                                                UIBarButtonItemStyle::Done,
                                                freeSelector("send", [alive](const Value&) {
                                                  if (auto c = alive.lock(); c && *c) (*c)->send();
                                                }));
  // Send starts disabled; updateSendCommand enables it once the required texts are there.
  sendItem_->setEnabled(false);
  navigationItem()->setLeftBarButtonItem(cancelItem);
  navigationItem()->setRightBarButtonItem(sendItem_);
}

ULMessageController::~ULMessageController() {
  *alive_ = nullptr;
}

std::shared_ptr<ULMessageController> ULMessageController::initWithRecipients(
    std::vector<Value> recipients) {
  auto controller = std::make_shared<ULMessageController>();
  controller->initialRecipients_ = std::move(recipients);
  controller->hasInitialRecipients_ = true;
  return controller;
}

void ULMessageController::setFields(ULMessageFields fields) {
  // Before the view is loaded only fields_ changes; loadView builds the views from it.
  fields_ = std::move(fields);
  if (scrollView_) {
    createFieldViews();
    layoutViews();
  }
}

void ULMessageController::setDataSource(std::shared_ptr<ULTableViewDataSource> dataSource) {
  // Passing the same source again changes nothing.
  if (dataSource == dataSource_) return;
  dataSource_ = std::move(dataSource);
  // Only the recipient lines search: a text line given a data source would turn into one.
  for (size_t i = 0; i < fieldViews_.size(); ++i) {
    if (!std::dynamic_pointer_cast<ULMessageRecipientField>(viewFields_[i])) continue;
    if (auto picker = std::dynamic_pointer_cast<ULPickerTextField>(fieldViews_[i]))
      picker->setDataSource(dataSource_);
  }
}

std::shared_ptr<ULMessageField> ULMessageController::fieldForView(const UIView* view) const {
  // Because fieldViews_ and viewFields_ are parallel, a view's index gives its field; a view that
  // is not a line gives nullptr.
  for (size_t i = 0; i < fieldViews_.size(); ++i)
    if (fieldViews_[i].get() == view) return viewFields_[i];
  return nullptr;
}

// ---- texts and lines

std::string ULMessageController::subject() {
  // view() loads the view if needed, so the lines exist before they are searched. Only the first
  // subject line counts, and without one the subject is empty.
  view();
  for (size_t i = 0; i < fieldViews_.size(); ++i)
    if (std::dynamic_pointer_cast<ULMessageSubjectField>(viewFields_[i]))
      if (auto field = std::dynamic_pointer_cast<UITextField>(fieldViews_[i])) return field->text();
  return {};
}

void ULMessageController::setSubject(const std::string& subject) {
  view();
  for (size_t i = 0; i < fieldViews_.size(); ++i)
    if (std::dynamic_pointer_cast<ULMessageSubjectField>(viewFields_[i])) {
      // The first subject line takes the text only when its view is a ULSearchTextField; later
      // subject lines are left alone in either case.
      if (auto field = std::dynamic_pointer_cast<ULSearchTextField>(fieldViews_[i]))
        field->setText(subject);
      return;
    }
}

std::string ULMessageController::body() {
  // Unlike the other accessors, this does not load the view, so it returns empty text before
  // loading.
  return textEditor_ ? textEditor_->text() : std::string();
}

void ULMessageController::setBody(const std::string& body) {
  view();
  textEditor_->setText(body);
}

void ULMessageController::addRecipient(const Value& recipient, long fieldIndex) {
  view();
  // An index outside the lines, a line that is not a picker, or a missing data source leaves the
  // recipient unadded.
  if (fieldIndex < 0 || fieldIndex >= long(fieldViews_.size())) return;
  auto picker = std::dynamic_pointer_cast<ULPickerTextField>(fieldViews_[size_t(fieldIndex)]);
  if (!picker || !dataSource_) return;
  std::shared_ptr<UITableView> table = picker->tableView();
  // Objects without a label are dropped.
  if (dataSource_->tableViewLabelForObject(table, recipient).empty()) return;
  picker->addCellWithObject(recipient);
}

std::string ULMessageController::textForFieldAtIndex(long index) {
  view();
  // The body is trimmed of spaces and tabs the same way as the lines.
  if (index == bodyIndex()) return trimmedOfSpacesAndTabs(textEditor_->text());
  if (index < 0 || index > bodyIndex()) return {};
  auto picker = std::dynamic_pointer_cast<ULPickerTextField>(fieldViews_[size_t(index)]);
  // The markers that keep an empty line editable are no text.
  return picker && picker->hasText() ? trimmedOfSpacesAndTabs(picker->text()) : std::string();
}

void ULMessageController::setTextForFieldAtIndex(const std::string& text, long index) {
  view();
  if (index == bodyIndex()) {
    textEditor_->setText(text);
  } else if (index >= 0 && index < bodyIndex()) {
    if (auto picker = std::dynamic_pointer_cast<ULPickerTextField>(fieldViews_[size_t(index)]))
      picker->setText(text);
  }
}

bool ULMessageController::fieldHasValueAtIndex(long index) {
  view();
  // Any body text counts, even text of only spaces, whereas the lines need text other than
  // whitespace.
  if (index == bodyIndex()) return !textEditor_->text().empty();
  if (index < 0 || index > bodyIndex()) return false;
  auto view = fieldViews_[size_t(index)];
  auto picker = std::dynamic_pointer_cast<ULPickerTextField>(view);
  bool hasText = picker && picker->hasText() && isRealText(picker->text());
  // A recipient line also has a value when it holds at least one recipient cell and no typed text.
  if (std::dynamic_pointer_cast<ULMessageRecipientField>(viewFields_[size_t(index)]))
    return hasText || (picker && !picker->cellViews().empty());
  return hasText;
}

std::shared_ptr<UIView> ULMessageController::viewForFieldAtIndex(long index) {
  view();
  if (index == bodyIndex()) return textEditor_;
  if (index < 0 || index > bodyIndex()) return nullptr;
  return fieldViews_[size_t(index)];
}

// This does not load the view; when nothing is loaded or nothing has focus, it returns -1.
long ULMessageController::fieldIndexOfFirstResponder() {
  for (size_t i = 0; i < fieldViews_.size(); ++i)
    if (fieldViews_[i]->isFirstResponder()) return long(i);
  if (textEditor_ && textEditor_->isFirstResponder()) return bodyIndex();
  return -1;
}

void ULMessageController::setFieldIndexOfFirstResponder(long index) {
  view();
  // A negative index (what a composer without a first responder saves) is none.
  if (index < 0) return;
  // Any index from bodyIndex() upward focuses the body.
  if (index < bodyIndex())
    fieldViews_[size_t(index)]->becomeFirstResponder();
  else
    textEditor_->becomeFirstResponder();
}

// ---- the view

void ULMessageController::loadView() {
  ULViewController::loadView();
  auto sheet = globalDefaultStyleSheet();
  auto background = sheet->backgroundColor();
  view()->setBackgroundColor(background);
  // The scroll view fills the content area above the keyboard and resizes with the view.
  scrollView_ = std::make_shared<UIScrollView>(ULContentFrameAboveKeyboard());
  scrollView_->setBackgroundColor(background);
  scrollView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                   UIViewAutoresizingFlexibleHeight);
  scrollView_->setCanCancelContentTouches(false);
  scrollView_->setShowsVerticalScrollIndicator(false);
  scrollView_->setShowsHorizontalScrollIndicator(false);
  view()->addSubview(scrollView_);

  // The editor is created with zero height; sizeToFit gives it its first height, and
  // textEditorShouldResizeBy grows it with its text afterwards.
  textEditor_ = std::make_shared<ULTextEditor>(CGRectMake(0, 0, width(*scrollView_), 0));
  textEditor_->setDelegate(std::static_pointer_cast<ULTextEditorDelegate>(self()));
  textEditor_->setBackgroundColor(background);
  textEditor_->setFont(sheet->messageFont());
  textEditor_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
  textEditor_->setAutoresizesToText(true);
  textEditor_->setShowsExtraLine(true);
  textEditor_->setMinNumberOfLines(6);
  textEditor_->sizeToFit();

  // The editor must exist before this call, because createFieldViews adds it to the scroll view
  // after the lines.
  createFieldViews();
  layoutViews();
}

void ULMessageController::viewDidUnload() {
  ULViewController::viewDidUnload();
  // The views are dropped but fields_ stays, so the next loadView builds the same lines again.
  scrollView_.reset();
  fieldViews_.clear();
  viewFields_.clear();
  textEditor_.reset();
  activityView_.reset();
}

void ULMessageController::createFieldViews() {
  // The old line views leave the scroll view, and removeAllSubviews also removes the separators
  // and the editor before rebuilding.
  for (auto& view : fieldViews_) view->removeFromSuperview();
  if (scrollView_) {
    // The separators go with the lines.
    removeAllSubviews(*scrollView_);
  }
  // The editor is removed on its own as well, which covers the case where there is no scroll view.
  if (textEditor_) textEditor_->removeFromSuperview();
  fieldViews_.clear();
  viewFields_.clear();

  auto sheet = globalDefaultStyleSheet();
  auto self = this->self();
  for (auto& field : fields_) {
    auto view = field->createViewForController(*this);
    // A field that makes no view is skipped, so fieldViews_ can be shorter than fields_. Code that
    // goes from fields to views therefore searches viewFields_ by pointer.
    if (!view) continue;
    // Search text fields report to this controller; the cast passes through the picker delegate to
    // reach the text-field delegate.
    if (auto textField = std::dynamic_pointer_cast<ULSearchTextField>(view))
      textField->setDelegate(std::static_pointer_cast<UITextFieldDelegate>(
          std::static_pointer_cast<ULPickerTextFieldDelegate>(self)));
    view->setBackgroundColor(sheet->backgroundColor());
    if (auto textField = std::dynamic_pointer_cast<UITextField>(view)) {
      textField->setFont(sheet->messageFont());
      textField->setReturnKeyType(UIReturnKeyType::Next);
      auto label = std::make_shared<UILabel>(CGRectZero);
      label->setText(field->title());
      label->setFont(sheet->messageFont());
      label->setTextColor(sheet->messageFieldTextColor());
      label->setBackgroundColor(UIColor::clearColor());
      label->sizeToFit();
      // The negative inset widens the title label by 2 points on each side.
      label->setFrame(CGRectInset(label->frame(), -2, 0));
      textField->setLeftView(label);
      textField->setLeftViewMode(UITextFieldViewMode::Always);
    }
    view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    view->setFrame(CGRectMake(0, 0, width(*scrollView_), 0));
    view->sizeToFit();
    scrollView_->addSubview(view);
    fieldViews_.push_back(view);
    viewFields_.push_back(field);

    // layoutViews relies on the order in which subviews are added here: each line, then its
    // separator, with the editor last.
    auto separator = std::make_shared<UIView>(CGRectMake(0, 0, 0, 1));
    separator->setBackgroundColor(sheet->messageFieldSeparatorColor());
    separator->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    scrollView_->addSubview(separator);
  }
  scrollView_->addSubview(textEditor_);
}

void ULMessageController::layoutViews() {
  if (!scrollView_) return;
  CGFloat y = 0;
  CGFloat viewWidth = width(*view());
  // Each subview keeps its height and is placed right under the previous one at the view's width.
  // For example, lines of 41 and 31 points with their separators, above a 120-point editor, end at
  // y = 194, which becomes the content height.
  for (auto& subview : scrollView_->subviews()) {
    subview->setFrame(CGRectMake(0, y, viewWidth, height(*subview)));
    y += height(*subview);
  }
  scrollView_->setContentSize(CGSizeMake(width(*scrollView_), y));
}

void ULMessageController::viewWillAppear(bool animated) {
  ULViewController::viewWillAppear(animated);
  if (hasInitialRecipients_) {
    for (const Value& recipient : initialRecipients_) addRecipient(recipient, 0);
    initialRecipients_.clear();
    hasInitialRecipients_ = false;
  }
  if (!ULFrozenState(*this)) {
    for (long i = 0; i <= bodyIndex(); ++i) {
      if (!fieldHasValueAtIndex(i)) {
        viewForFieldAtIndex(i)->becomeFirstResponder();
        return;
      }
    }
    if (!fieldViews_.empty()) fieldViews_[0]->becomeFirstResponder();
  }
  updateSendCommand();
}

bool ULMessageController::shouldAutorotateToInterfaceOrientation(
    UIInterfaceOrientation orientation) {
  return ULOrientationIsSupported(orientation);
}

void ULMessageController::didRotateFromInterfaceOrientation(UIInterfaceOrientation orientation) {
  ULViewController::didRotateFromInterfaceOrientation(orientation);
  if (!scrollView_) return;
  // After rotating, the scroll view is resized to keep to the space above the keyboard.
  setHeight(*scrollView_, height(*view()) - ULCurrentKeyboardHeight());
  layoutViews();
}

// ---- state

bool ULMessageController::persistView(const ValueDictionary& state) {
  // Nothing of the composer is saved before the view is loaded.
  if (state && scrollView_) {
    auto saved = makeArray();
    // Fields are saved in fields_ order, and a field without a view passes a null view. A nil
    // value becomes an empty string, so position i in the array stays field i for restoreView.
    for (auto& field : fields_) {
      std::shared_ptr<UIView> view;
      for (size_t i = 0; i < viewFields_.size(); ++i)
        if (viewFields_[i] == field) view = fieldViews_[i];
      Value value = field->persistField(view);
      saved->addObject(value.isNil() ? Value("") : value);
    }
    state->setObject(Value(saved), "fields");
    state->setObject(Value(textEditor_->text()), "body");
    state->setObject(Value(double(scrollView_->contentOffset().y)), "scrollOffsetY");
    state->setObject(Value(int64_t(fieldIndexOfFirstResponder())), "firstResponder");
    state->setObject(Value(true), "__important__");
  }
  return ULViewController::persistView(state);
}

void ULMessageController::restoreView(const ValueDictionary& state) {
  view();
  // A restored state replaces any recipients still waiting for viewWillAppear.
  initialRecipients_.clear();
  hasInitialRecipients_ = false;
  if (!state) return;
  Value fields = state->objectForKey("fields");
  // Only as many entries as both the saved array and fields_ hold are used; null entries and
  // fields without a view are skipped.
  for (size_t i = 0; fields.isArray() && i < fields.count() && i < fields_.size(); ++i) {
    Value data = fields[i];
    if (data.isNull()) continue;
    for (size_t v = 0; v < viewFields_.size(); ++v)
      if (viewFields_[v] == fields_[i]) fields_[i]->restoreField(fieldViews_[v], data);
  }
  Value body = state->objectForKey("body");
  if (body.isString()) textEditor_->setText(std::string(body.string()));
  Value offset = state->objectForKey("scrollOffsetY");
  // A damaged state may hold NaN or an infinity: the composer then stays at the top.
  if (offset.isNumber() && std::isfinite(offset.doubleValue()))
    scrollView_->setContentOffset(CGPointMake(0, offset.doubleValue()));
  Value responder = state->objectForKey("firstResponder");
  if (responder.isNumber()) {
    long index = long(responder.longLongValue());
    if (index >= 0) {
      setFieldIndexOfFirstResponder(index);
    } else if (long current = fieldIndexOfFirstResponder(); current >= 0) {
      // Setting the body may have given it the keys; the saved composer had none.
      viewForFieldAtIndex(current)->resignFirstResponder();
    }
  }
  updateSendCommand();
}

// ---- commands

bool ULMessageController::hasRequiredText() {
  // Before the view is loaded, Send cannot be enabled.
  if (!textEditor_) return false;
  if (requireNonEmptyMessageBody_ && !isRealText(textEditor_->text())) return false;
  for (size_t i = 0; i < fieldViews_.size(); ++i) {
    auto& field = viewFields_[i];
    // Only required lines are checked: a recipient line needs a recipient cell and a text line
    // needs text other than whitespace. Other kinds of required field pass.
    if (!field->required()) continue;
    auto picker = std::dynamic_pointer_cast<ULPickerTextField>(fieldViews_[i]);
    if (std::dynamic_pointer_cast<ULMessageRecipientField>(field)) {
      if (!picker || picker->cellViews().empty()) return false;
    } else if (std::dynamic_pointer_cast<ULMessageTextField>(field)) {
      if (!picker || !picker->hasText() || !isRealText(picker->text())) return false;
    }
  }
  return true;
}

// True when any required line holds a recipient or real text, or the body holds any text;
// messageShouldCancel uses this to skip the confirmation.
bool ULMessageController::hasEnteredText() {
  for (size_t i = 0; i < fieldViews_.size(); ++i) {
    auto& field = viewFields_[i];
    if (!field->required()) continue;
    auto picker = std::dynamic_pointer_cast<ULPickerTextField>(fieldViews_[i]);
    if (!picker) continue;
    if (std::dynamic_pointer_cast<ULMessageRecipientField>(field) && !picker->cellViews().empty())
      return true;
    if (std::dynamic_pointer_cast<ULMessageTextField>(field) && picker->hasText() &&
        isRealText(picker->text()))
      return true;
  }
  return textEditor_ && !textEditor_->text().empty();
}

void ULMessageController::updateSendCommand() {
  // While the activity view is up during a send, Send stays disabled.
  sendItem_->setEnabled(!activityView_ && hasRequiredText());
}

void ULMessageController::send() {
  // keep holds the controller so it lives to the end of this method even if the delegate lets it
  // go.
  auto keep = self();
  // The vector is copied, but the field objects are shared with fields_, so the contents set below
  // show there too.
  ULMessageFields fields = fields_;
  for (auto& field : fields) {
    std::shared_ptr<UIView> view;
    for (size_t i = 0; i < viewFields_.size(); ++i)
      if (viewFields_[i] == field) view = fieldViews_[i];
    auto picker = std::dynamic_pointer_cast<ULPickerTextField>(view);
    if (auto recipients = std::dynamic_pointer_cast<ULMessageRecipientField>(field)) {
      recipients->setRecipients(picker ? picker->cells() : std::vector<Value>{});
    } else if (auto text = std::dynamic_pointer_cast<ULMessageTextField>(field)) {
      text->setText(picker && picker->hasText() ? picker->text() : std::string());
    }
  }
  // The body travels as one more untitled text field at the end, so the delegate gets one entry
  // more than fields_ holds.
  auto bodyField = std::make_shared<ULMessageTextField>("", false);
  bodyField->setText(body());
  fields.push_back(bodyField);

  // The activity view goes up before the delegate is called, which also disables Send.
  showActivityView(true);
  messageWillSend(fields);
  if (auto d = delegate_.lock()) d->composeControllerDidSendFields(keep, fields);
  messageDidSend();
}

void ULMessageController::showActivityView(bool show) {
  // Send is disabled while the activity view is shown and enabled when it is hidden, regardless of
  // the required text.
  sendItem_->setEnabled(!show);
  if (show) {
    // Showing the activity view a second time adds nothing.
    if (activityView_) return;
    activityView_ = std::make_shared<ULActivityLabel>(
        CGRectMake(0, 0, width(*view()), scrollView_ ? height(*scrollView_) : 0), 6,
        titleForSending());
    activityView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    view()->addSubview(activityView_);
  } else if (activityView_) {
    activityView_->removeFromSuperview();
    activityView_.reset();
  }
}

std::string ULMessageController::titleForSending() {
  return ULLibraryLocalizedString("Sending...");
}

bool ULMessageController::messageShouldCancel() {
  // With nothing entered, the composer cancels without asking; otherwise it cancels without asking
  // only when the message is unmodified.
  if (!hasEnteredText()) return true;
  return !isModified_;
}

void ULMessageController::cancel(bool confirm) {
  auto keep = self();
  // With confirm set, a message that should not cancel at once asks first, and the alert's answer
  // calls cancel(false).
  if (confirm && !messageShouldCancel()) {
    confirmCancellation();
    return;
  }
  // The delegate hears of the cancel before the composer is dismissed.
  if (auto d = delegate_.lock()) d->composeControllerWillCancel(keep);
  dismiss();
}

void ULMessageController::dismiss() {
  // When the composer has presented another controller, ULDismissModalViewController handles it
  // and nothing else is dismissed.
  if (modalViewController()) {
    ULDismissModalViewController(*this);
    return;
  }
  // The composer is presented itself, usually inside a navigation controller.
  std::shared_ptr<UIViewController> presented = selfPtr();
  // The navigation controller is dismissed in place of the composer when it is the one presented.
  if (auto navigation = navigationController();
      navigation && navigation->presentingViewController())
    presented = navigation;
  if (auto presenter = presented->presentingViewController())
    presenter->dismissModalViewControllerAnimated(true);
}

void ULMessageController::confirmCancellation() {
  // Yes is the cancel button at index 0, and No is at index 1.
  auto alert = std::make_shared<UIAlertView>(
      ULLibraryLocalizedString("Cancel"),
      ULLibraryLocalizedString("Are you sure you want to cancel?"),
      std::static_pointer_cast<UIAlertViewDelegate>(self()), ULLibraryLocalizedString("Yes"),
      std::vector<std::string>{ULLibraryLocalizedString("No")});
  alert->show();
}

void ULMessageController::alertViewClickedButtonAtIndex(const std::shared_ptr<UIAlertView>&,
                                                        long index) {
  // Yes (index 0) cancels without asking again; No leaves the composer open.
  if (index == 0) cancel(false);
}

void ULMessageController::showRecipientPicker() {
  auto keep = self();
  // The subclass hook runs before the delegate is asked to show the picker.
  messageWillShowRecipientPicker();
  if (auto d = delegate_.lock()) d->composeControllerShowRecipientPicker(keep);
}

void ULMessageController::setTitleToSubject() {
  // The title follows the first subject line, and an empty line empties the title.
  for (size_t i = 0; i < fieldViews_.size(); ++i) {
    if (!std::dynamic_pointer_cast<ULMessageSubjectField>(viewFields_[i])) continue;
    if (auto picker = std::dynamic_pointer_cast<ULPickerTextField>(fieldViews_[i]))
      setTitle(picker->hasText() ? picker->text() : std::string());
    break;
  }
  updateSendCommand();
}

// ---- the lines' and the body's delegate

bool ULMessageController::textFieldShouldChangeCharactersInRangeReplacementString(
    const std::shared_ptr<UITextField>& field, NSRange, const std::string&) {
  // Only subject edits mark the message modified here; body edits count through
  // textEditorDidChange.
  if (std::dynamic_pointer_cast<ULMessageSubjectField>(fieldForView(field.get()))) {
    isModified_ = true;
    std::weak_ptr<ULMessageController> weak = self();
    // The field does not hold the new text until this returns true, so the title is read on a
    // zero-delay timer. The weak pointer lets a closed composer go.
    NSTimer::scheduledTimerWithTimeInterval(0, false, [weak](const std::shared_ptr<NSTimer>&) {
      if (auto c = weak.lock()) c->setTitleToSubject();
    });
  }
  return true;
}

bool ULMessageController::textFieldShouldReturn(const std::shared_ptr<UITextField>& field) {
  auto it =
      std::find(fieldViews_.begin(), fieldViews_.end(), std::static_pointer_cast<UIView>(field));
  // Return moves focus to the next line. After the last line, or from a field that is not a line,
  // focus goes to the body.
  if (it != fieldViews_.end() && it + 1 != fieldViews_.end())
    (*(it + 1))->becomeFirstResponder();
  else if (textEditor_)
    textEditor_->becomeFirstResponder();
  return false;
}

void ULMessageController::textFieldDidAddCellAtIndex(const std::shared_ptr<ULPickerTextField>&,
                                                     long) {
  // Adding or removing a recipient can change whether the required recipients are there.
  updateSendCommand();
}

void ULMessageController::textFieldDidRemoveCellAtIndex(const std::shared_ptr<ULPickerTextField>&,
                                                        long) {
  updateSendCommand();
}

void ULMessageController::textFieldDidResize(const std::shared_ptr<ULPickerTextField>&) {
  // A picker line that grows or shrinks moves the views below it.
  layoutViews();
}

void ULMessageController::textEditorDidChange(const std::shared_ptr<ULTextEditor>&) {
  updateSendCommand();
  // Any body edit counts as a modification, which makes cancelling ask first.
  isModified_ = true;
}

bool ULMessageController::textEditorShouldResizeBy(const std::shared_ptr<ULTextEditor>& editor,
                                                   CGFloat height) {
  // The controller applies the height change itself, restacks the views and scrolls the container
  // to the cursor, then answers false.
  setHeight(*editor, ::height(*editor) + height);
  layoutViews();
  editor->scrollContainerToCursor(scrollView_);
  return false;
}

NS_CLASS_IMPLEMENTATION(ULMessageController) {
  // The initializer is registered under its selector name; a non-array argument gives a composer
  // with no initial recipients.
  c.initializer("initWithRecipients:", [](const Value& recipients) {
    std::vector<Value> list;
    for (size_t i = 0; recipients.isArray() && i < recipients.count(); ++i)
      list.push_back(recipients[i]);
    return ULMessageController::initWithRecipients(std::move(list));
  });
}
