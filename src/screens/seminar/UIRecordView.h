// The prompt card of the registration view: a background picture, an optional bold title, a
// centred message and one red button with the given target and action.  With a title the card
// is 275 x 193 ("recordPromptLine"), without 275 x 139 ("recordPrompt").
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "Foundation/NSObject.h"
#include "UIKit/UIImageView.h"

class UIButton;

class UIRecordView : public UIImageView {
  NS_CLASS(UIRecordView, UIImageView)
 public:
  using UIImageView::UIImageView;

  // initWithString:title:btnTitle:target:action:
  static std::shared_ptr<UIRecordView> initWithString(const std::string& message,
                                                      const std::string& title,
                                                      const std::string& buttonTitle,
                                                      Selector action);
  // initWithString:btnTitle:target:action:
  static std::shared_ptr<UIRecordView> initWithString(const std::string& message,
                                                      const std::string& buttonTitle,
                                                      Selector action);

  const std::shared_ptr<UIButton>& button() const { return button_; }

 private:
  static std::shared_ptr<UIRecordView> make(const std::string& message,
                                            const std::optional<std::string>& title,
                                            const std::string& buttonTitle, Selector action);
  std::shared_ptr<UIButton> button_;
};
