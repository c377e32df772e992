/*
 * Builds each kind of composer line's view and saves and restores that view's content. A recipient
 * line makes a picker text field fed by the controller's data source, with a contact-add button
 * when the controller shows the recipient picker. A text line makes a picker field with no data
 * source. Recipient state is a dictionary of archived cell objects plus the typed text, while a
 * text line saves a bare string. Restoring reverses this and skips entries of the wrong kind.
 */
#include "uilib/compose/ULMessageField.h"

#include "Foundation/NSClass.h"
#include "Foundation/NSKeyedArchiver.h"
#include "UIKit/UIButton.h"
#include "uilib/compose/ULMessageController.h"
#include "uilib/compose/ULPickerTextField.h"

// Gives the title, then the recipients in parentheses: title "To:" with recipients a and b gives
// "To: (a, b)", and no recipients gives "To: ()".
std::string ULMessageRecipientField::description() const {
  std::string list = "(";
  for (size_t i = 0; i < recipients_.size(); ++i) {
    list += i ? ", " : "";
    list += recipients_[i].description();
  }
  return title() + " " + list + ")";
}

std::shared_ptr<UIView> ULMessageRecipientField::createViewForController(
    ULMessageController& controller) {
  auto field = std::make_shared<ULPickerTextField>(CGRectZero);
  field->setDataSource(controller.dataSource());
  field->traits().autocorrectionType = UITextAutocorrectionType::No;
  field->traits().autocapitalizationType = UITextAutocapitalizationType::None;
  field->setRightViewMode(UITextFieldViewMode::Always);
  if (controller.showsRecipientPicker()) {
    auto button = UIButton::buttonWithType(UIButtonType::ContactAdd);
    std::weak_ptr<ULMessageController> weak =
        std::static_pointer_cast<ULMessageController>(controller.shared_from_this());
    // The button captures the controller only weakly, so a tap after the controller is gone does
    // nothing.
    button->addTarget(freeSelector("showRecipientPicker",
                                   [weak](const Value&) {
                                     if (auto c = weak.lock()) c->showRecipientPicker();
                                   }),
                      UIControlEventTouchUpInside);
    field->setRightView(button);
  }
  return field;
}

Value ULMessageRecipientField::persistField(const std::shared_ptr<UIView>& view) {
  auto picker = std::dynamic_pointer_cast<ULPickerTextField>(view);
  auto state = makeDictionary();
  // A view that is not a picker saves no "cells" key, but "text" is always saved, as an empty
  // string when the view is not a text field.
  if (picker) {
    auto cells = makeArray();
    for (const Value& object : picker->cells()) {
      // Objects that cannot be archived are not saved.
      if (!object.object<NSCoding>()) continue;
      if (auto data = NSKeyedArchiver::archivedDataWithRootObject(object))
        cells->insertObject(Value::data(*data), cells->count());
    }
    state->setObject(Value(cells), "cells");
  }
  auto textField = std::dynamic_pointer_cast<UITextField>(view);
  state->setObject(Value(textField ? textField->text() : std::string()), "text");
  return Value(state);
}

void ULMessageRecipientField::restoreField(const std::shared_ptr<UIView>& view, const Value& data) {
  if (auto picker = std::dynamic_pointer_cast<ULPickerTextField>(view)) {
    // Existing cells are cleared first, so restoring onto a filled picker does not duplicate them.
    picker->removeAllCells();
    Value cells = data["cells"];
    for (size_t i = 0; cells.isArray() && i < cells.count(); ++i) {
      Value archive = cells[i];
      if (!archive.isData()) continue;
      Value object = NSKeyedUnarchiver::unarchiveObjectWithData(archive.bytes());
      if (object.isNil()) continue;
      picker->addCellWithObject(object);
    }
  }
  Value text = data["text"];
  // The text is set only when the view is a ULSearchTextField and the saved value is a string;
  // otherwise the view's text is left as it was.
  if (auto textField = std::dynamic_pointer_cast<ULSearchTextField>(view);
      textField && text.isString())
    textField->setText(std::string(text.string()));
}

std::shared_ptr<UIView> ULMessageTextField::createViewForController(ULMessageController&) {
  return std::make_shared<ULPickerTextField>(CGRectZero);
}

Value ULMessageTextField::persistField(const std::shared_ptr<UIView>& view) {
  auto textField = std::dynamic_pointer_cast<UITextField>(view);
  // A view that is not a text field saves nil, which restoreField then ignores.
  return textField ? Value(textField->text()) : Value();
}

void ULMessageTextField::restoreField(const std::shared_ptr<UIView>& view, const Value& data) {
  auto textField = std::dynamic_pointer_cast<ULSearchTextField>(view);
  if (textField && data.isString()) textField->setText(std::string(data.string()));
}

NS_CLASS_IMPLEMENTATION(ULMessageField) {}
NS_CLASS_IMPLEMENTATION(ULMessageRecipientField) {}
NS_CLASS_IMPLEMENTATION(ULMessageTextField) {}
NS_CLASS_IMPLEMENTATION(ULMessageSubjectField) {}
