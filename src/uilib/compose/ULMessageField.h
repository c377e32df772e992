// The lines of a message composer, as small model objects: each has a title and says whether
// it must be filled, makes its view for the composer, and saves and restores that view's
// content.  ULMessageRecipientField collects objects as picker cells (and holds them once
// sent); ULMessageTextField is a line of text; ULMessageSubjectField is the line whose text is
// the subject and the composer's title.  Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Foundation/NSObject.h"
#include "Foundation/Value.h"
#include "UIKit/UIView.h"

class ULMessageController;

class ULMessageField : public NSObject {
  NS_CLASS(ULMessageField, NSObject)

 public:
  ULMessageField() = default;
  // initWithTitle:required:
  ULMessageField(std::string title, bool required)
      : title_(std::move(title)), required_(required) {}

  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }
  bool required() const { return required_; }
  void setRequired(bool required) { required_ = required; }
  std::string description() const override { return title_; }

  // The line's view; none here (the line is left out).
  virtual std::shared_ptr<UIView> createViewForController(ULMessageController& controller) {
    return nullptr;
  }
  // The view's content to save; nil here.
  virtual Value persistField(const std::shared_ptr<UIView>& view) { return {}; }
  virtual void restoreField(const std::shared_ptr<UIView>& view, const Value& data) {}

 private:
  std::string title_;
  bool required_ = false;
};

class ULMessageRecipientField : public ULMessageField {
  NS_CLASS(ULMessageRecipientField, ULMessageField)

 public:
  using ULMessageField::ULMessageField;

  const std::vector<Value>& recipients() const { return recipients_; }
  void setRecipients(std::vector<Value> recipients) { recipients_ = std::move(recipients); }
  std::string description() const override;

  // A picker field over the controller's data source (with the contact-add button when the
  // controller shows the recipient picker).
  std::shared_ptr<UIView> createViewForController(ULMessageController& controller) override;
  // {"cells": archives of the cells' objects that can be archived, "text": the typed text}.
  Value persistField(const std::shared_ptr<UIView>& view) override;
  // Cells that do not unarchive and entries of the wrong kind are skipped.
  void restoreField(const std::shared_ptr<UIView>& view, const Value& data) override;

 private:
  std::vector<Value> recipients_;
};

class ULMessageTextField : public ULMessageField {
  NS_CLASS(ULMessageTextField, ULMessageField)

 public:
  using ULMessageField::ULMessageField;

  const std::string& text() const { return text_; }
  void setText(std::string text) { text_ = std::move(text); }
  std::string description() const override { return title() + " " + text_; }

  // A picker field without data source.
  std::shared_ptr<UIView> createViewForController(ULMessageController& controller) override;
  Value persistField(const std::shared_ptr<UIView>& view) override;
  // A value that is not a text is ignored.
  void restoreField(const std::shared_ptr<UIView>& view, const Value& data) override;

 private:
  std::string text_;
};

class ULMessageSubjectField : public ULMessageTextField {
  NS_CLASS(ULMessageSubjectField, ULMessageTextField)

 public:
  using ULMessageTextField::ULMessageTextField;
};
