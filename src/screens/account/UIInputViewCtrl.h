// The one-line input: a pushed screen with one text field through which the profile wizard lets
// the reader type a choice of their own (an industry or keyword, a job title, a line of
// business) and hands it back.
//
// What callers rely on:
// - The caller makes the screen, sets itself as inputDelegate, pushes it, and then calls
//   setType, which sets the field's placeholder for the kind and brings the keyboard up.
// - "保存" hands any non-empty text back, blanks included, with the kind, and pops; an empty
//   field prompts "请您输入内容！", takes the keyboard away and stays.
// - "返回" pops without telling the delegate.
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "UIKit/UITextField.h"
#include "ui/framework/UIBaseViewCtrl.h"

class UIInputViewCtrlDelegate {
 public:
  virtual ~UIInputViewCtrlDelegate() = default;
  virtual void returnInputText(const std::string& text, int type) = 0;
};

class UIInputViewCtrl : public UIBaseViewCtrl {
  NS_CLASS(UIInputViewCtrl, UIBaseViewCtrl)
 public:
  static constexpr int kIndustry = 0;
  static constexpr int kJobTitle = 1;
  static constexpr int kBusiness = 2;
  inline static const std::string kEmptyPrompt = "请您输入内容！";

  UIInputViewCtrl() = default;
  // initWithNibName:bundle: with the interface file "UIInputViewCtrl".
  static std::shared_ptr<UIInputViewCtrl> initWithNibName();
  ~UIInputViewCtrl() override;

  void loadView() override;
  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override {
    return orientation == UIInterfaceOrientation::Portrait;
  }

  // Stores the kind, sets the placeholder and gives the field the keyboard.
  void setType(int type);
  int type() const { return mType_; }
  void save(const Value& sender);
  void back(const Value& sender);

  const std::shared_ptr<UITextField>& textField() const { return textField_; }
  std::weak_ptr<UIInputViewCtrlDelegate> inputDelegate() const { return inputDelegate_; }
  void setInputDelegate(std::weak_ptr<UIInputViewCtrlDelegate> delegate) {
    inputDelegate_ = std::move(delegate);
  }

  // The placeholder of a kind.
  static std::string placeholderFor(int type);

 private:
  std::shared_ptr<UITextField> textField_;
  std::weak_ptr<UIInputViewCtrlDelegate> inputDelegate_;
  int mType_ = kIndustry;
};
