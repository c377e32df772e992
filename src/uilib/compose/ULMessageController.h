// A mail-like compose screen: header lines (by default a required "To:" line of recipients and
// an optional "Subject:" line), each titled on its left with a hairline below, then a growing
// message body, all in one scroll view.  Recipient lines collect the data source's objects as
// picker cells.
//
// What callers rely on:
// - Send is on only while every required line holds something (a recipient line a cell, a
//   text line real text) and, when asked for, the body is not blank; it is off while sending.
// - Cancel asks "Are you sure you want to cancel?" ("Yes" / "No") once something was entered
//   and the message modified; otherwise it tells the delegate and dismisses at once.
// - Send hands the delegate the fields, filled in, followed by the body as an untitled text
//   field; the delegate dismisses the composer.
// - Typing in the subject line becomes the title on the next pass of the main loop.
// - Its state (lines, body, scroll position, first responder) is saved and restored through
//   the base controller's view persistence; a saved value of the wrong kind reads as absent.
// - Field indices: 0 ... count − 1 are the header lines that have views, count is the body.
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "UIKit/UIAlertView.h"
#include "UIKit/UIScrollView.h"
#include "uilib/compose/ULMessageField.h"
#include "uilib/compose/ULPickerTextField.h"
#include "uilib/navigator/ULBaseViewController.h"
#include "uilib/table/ULTableViewDataSource.h"
#include "uilib/views/ULActivityLabel.h"
#include "uilib/views/ULTextEditor.h"

class ULMessageController;
using ULMessageFields = std::vector<std::shared_ptr<ULMessageField>>;

class ULMessageControllerDelegate {
 public:
  virtual ~ULMessageControllerDelegate() = default;
  virtual void composeControllerDidSendFields(const std::shared_ptr<ULMessageController>&,
                                              const ULMessageFields&) {}
  virtual void composeControllerWillCancel(const std::shared_ptr<ULMessageController>&) {}
  virtual void composeControllerShowRecipientPicker(const std::shared_ptr<ULMessageController>&) {}
};

class ULMessageController : public ULViewController,
                            public ULPickerTextFieldDelegate,
                            public ULTextEditorDelegate,
                            public UIAlertViewDelegate {
  NS_CLASS(ULMessageController, ULViewController)

 public:
  // initWithNibName:bundle:
  ULMessageController();
  ~ULMessageController() override;
  // initWithRecipients:
  static std::shared_ptr<ULMessageController> initWithRecipients(std::vector<Value> recipients);

  const ULMessageFields& fields() const { return fields_; }
  void setFields(ULMessageFields fields);
  const std::shared_ptr<ULTableViewDataSource>& dataSource() const { return dataSource_; }
  void setDataSource(std::shared_ptr<ULTableViewDataSource> dataSource);
  std::weak_ptr<ULMessageControllerDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<ULMessageControllerDelegate> d) { delegate_ = std::move(d); }
  bool showsRecipientPicker() const { return showsRecipientPicker_; }
  void setShowsRecipientPicker(bool shows) { showsRecipientPicker_ = shows; }
  bool requireNonEmptyMessageBody() const { return requireNonEmptyMessageBody_; }
  void setRequireNonEmptyMessageBody(bool require) { requireNonEmptyMessageBody_ = require; }
  bool isModified() const { return isModified_; }

  std::string subject();
  void setSubject(const std::string& subject);
  std::string body();
  void setBody(const std::string& body);
  void addRecipient(const Value& recipient, long fieldIndex);
  std::string textForFieldAtIndex(long index);
  void setTextForFieldAtIndex(const std::string& text, long index);
  bool fieldHasValueAtIndex(long index);
  std::shared_ptr<UIView> viewForFieldAtIndex(long index);
  long fieldIndexOfFirstResponder();
  void setFieldIndexOfFirstResponder(long index);

  const std::shared_ptr<UIScrollView>& scrollView() const { return scrollView_; }
  const std::shared_ptr<ULTextEditor>& textEditor() const { return textEditor_; }
  const std::vector<std::shared_ptr<UIView>>& fieldViews() const { return fieldViews_; }
  const std::shared_ptr<ULActivityLabel>& activityView() const { return activityView_; }

  // ---- commands
  void send();
  void cancel() { cancel(true); }
  void cancel(bool confirm);
  void confirmCancellation();
  void showRecipientPicker();
  void showActivityView(bool show);
  void updateSendCommand();

  // ---- hooks for subclasses
  virtual std::string titleForSending();
  virtual bool messageShouldCancel();
  virtual void messageWillShowRecipientPicker() {}
  virtual void messageWillSend(const ULMessageFields& fields) {}
  virtual void messageDidSend() {}

  // ---- the view
  void loadView() override;
  void viewDidUnload() override;
  void viewWillAppear(bool animated) override;
  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;
  void didRotateFromInterfaceOrientation(UIInterfaceOrientation orientation) override;
  bool persistView(const ValueDictionary& state) override;
  void restoreView(const ValueDictionary& state) override;

  // ---- the lines' and the body's delegate
  bool textFieldShouldChangeCharactersInRangeReplacementString(const std::shared_ptr<UITextField>&,
                                                               NSRange range,
                                                               const std::string& text) override;
  bool textFieldShouldReturn(const std::shared_ptr<UITextField>& field) override;
  void textFieldDidAddCellAtIndex(const std::shared_ptr<ULPickerTextField>&, long) override;
  void textFieldDidRemoveCellAtIndex(const std::shared_ptr<ULPickerTextField>&, long) override;
  void textFieldDidResize(const std::shared_ptr<ULPickerTextField>&) override;
  void textEditorDidChange(const std::shared_ptr<ULTextEditor>&) override;
  bool textEditorShouldResizeBy(const std::shared_ptr<ULTextEditor>&, CGFloat height) override;
  void alertViewClickedButtonAtIndex(const std::shared_ptr<UIAlertView>&, long index) override;

 private:
  std::shared_ptr<ULMessageController> self() {
    return std::static_pointer_cast<ULMessageController>(selfPtr());
  }
  void createFieldViews();
  void layoutViews();
  bool hasRequiredText();
  bool hasEnteredText();
  void setTitleToSubject();
  long bodyIndex() const { return long(fieldViews_.size()); }
  // The field whose view this is; nullptr for none.
  std::shared_ptr<ULMessageField> fieldForView(const UIView* view) const;
  void dismiss();

  ULMessageFields fields_;
  std::vector<std::shared_ptr<UIView>> fieldViews_;
  std::vector<std::shared_ptr<ULMessageField>> viewFields_;  // the field of each view
  std::shared_ptr<UIScrollView> scrollView_;
  std::shared_ptr<ULTextEditor> textEditor_;
  std::shared_ptr<ULActivityLabel> activityView_;
  std::vector<Value> initialRecipients_;
  bool hasInitialRecipients_ = false;
  bool showsRecipientPicker_ = false;
  bool isModified_ = false;
  bool requireNonEmptyMessageBody_ = false;
  std::shared_ptr<ULTableViewDataSource> dataSource_;
  std::weak_ptr<ULMessageControllerDelegate> delegate_;
  std::shared_ptr<UIBarButtonItem> sendItem_;
  // Lets the bar buttons made before the controller is shared find it.
  std::shared_ptr<ULMessageController*> alive_;
};
