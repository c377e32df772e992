/*
 * Shows a pushed single-line input screen with its own themed bar, a back button, a save button
 * and one text field. setType forces the view to load, sets the field's placeholder for the kind
 * and raises the keyboard. save hands non-empty text and the stored kind to the weakly held
 * delegate and pops. back only dismisses the keyboard and pops. The save and back selectors are
 * registered by name with the class.
 */
#include "screens/account/UIInputViewCtrl.h"

#include "Foundation/NSClass.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationController.h"
#include "core/DayTheme.h"
#include "core/NSGlobe.h"
#include "core/UIBkImageView.h"
#include "screens/account/AccountBarButton.h"
#include "ui/framework/PHProgressHUD.h"

NS_CLASS_IMPLEMENTATION(UIInputViewCtrl) {
  c.method("save:", &UIInputViewCtrl::save);
  c.method("back:", &UIInputViewCtrl::back);
}

// Returns a bare controller. Its views are made later, in loadView.
std::shared_ptr<UIInputViewCtrl> UIInputViewCtrl::initWithNibName() {
  return std::make_shared<UIInputViewCtrl>();
}

UIInputViewCtrl::~UIInputViewCtrl() {
  inputDelegate_.reset();
}

// Only kIndustry and kBusiness have their own text. kJobTitle and any unknown value get the
// job-title placeholder.
std::string UIInputViewCtrl::placeholderFor(int type) {
  switch (type) {
    case kIndustry:
      return "请输入您的行业领域或行业关键词";
    case kBusiness:
      return "请输入您的经营类别";
    default:
      return "请输入您的工作岗位";
  }
}

// The interface file's views: the themed bar with "返回" and "保存", and the field under it.
void UIInputViewCtrl::loadView() {
  UIBaseViewCtrl::loadView();
  auto root = view();
  root->setBackgroundColor(UIBkImageView::getBkColor());
  auto bar = std::make_shared<UIImageView>(CGRectMake(0, 0, 320, 44));
  bar->setImage(UIImage::imageNamed(isDayTheme() ? "topBar" : "topBar_theme1"));
  root->addSubview(bar);
  auto back = account_screens::barButton(CGRectMake(5, 6, 56, 32),
                                         isDayTheme() ? "leftBtn" : "leftBtn_theme1", "返回", 14);
  back->addTarget(selector(weakSelf<UIInputViewCtrl>(), &UIInputViewCtrl::back, "back:"),
                  UIControlEventTouchUpInside);
  root->addSubview(back);
  auto save = account_screens::barButton(CGRectMake(262, 6, 56, 32),
                                         isDayTheme() ? "sendBtn" : "sendBtn_theme1", "保存", 14);
  save->addTarget(selector(weakSelf<UIInputViewCtrl>(), &UIInputViewCtrl::save, "save:"),
                  UIControlEventTouchUpInside);
  root->addSubview(save);
  auto title = std::make_shared<UILabel>(CGRectMake(60, 0, 200, 44));
  title->setText("自定义");
  title->setFont(UIFont::systemFontOfSize(17));
  title->setTextAlignment(UITextAlignmentCenter);
  title->setBackgroundColor(UIColor::clearColor());
  title->setTextColor(UIBkImageView::getFontColor());
  root->addSubview(title);
  // The field sits 20 points below the 44-point bar and leaves a 15-point margin on each side of
  // the 320-point view.
  textField_ = std::make_shared<UITextField>(CGRectMake(15, 64, 290, 40));
  textField_->setBorderStyle(UITextBorderStyle::RoundedRect);
  textField_->setFont(UIFont::systemFontOfSize(16));
  textField_->setClearButtonMode(UITextFieldViewMode::WhileEditing);
  root->addSubview(textField_);
}

void UIInputViewCtrl::setType(int type) {
  // The kind is stored before anything else, so save reports it even if the field is missing.
  mType_ = type;
  // Asking for the view runs loadView when needed, so textField_ exists even if setType comes
  // before the screen shows.
  view();
  if (!textField_) return;
  textField_->setPlaceholder(placeholderFor(type));
  textField_->becomeFirstResponder();
}

void UIInputViewCtrl::save(const Value&) {
  std::string text = textField_ ? textField_->text() : std::string();
  // Only an exactly empty string is refused. Text made only of spaces still goes to the delegate.
  if (text.empty()) {
    PHProgressHUD::showPrompt(kEmptyPrompt);
    if (textField_) textField_->resignFirstResponder();
    return;
  }
  // If the delegate is gone, the text is dropped, but the screen still pops.
  if (auto delegate = inputDelegate_.lock()) delegate->returnInputText(text, mType_);
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void UIInputViewCtrl::back(const Value&) {
  if (textField_) textField_->resignFirstResponder();
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
