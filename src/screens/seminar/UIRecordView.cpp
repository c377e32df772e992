/*
 * Builds the registration prompt card. Both initWithString overloads forward to make, the titled
 * one passing its title as an optional and the other passing none. make uses whether a title is
 * present to choose the card's height, its background picture and the vertical offsets of the
 * message and the button. It then adds a bold head label only when titled, the message label and
 * the single button, which carries the caller's action.
 */
#include "screens/seminar/UIRecordView.h"

#include "Foundation/NSClass.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImage.h"
#include "UIKit/UILabel.h"

NS_CLASS_IMPLEMENTATION(UIRecordView) {}

namespace {

// Shared by the title and the message: a clear background, centred text and no line limit, so the
// text wraps to the label's height.
std::shared_ptr<UILabel> cardLabel(CGRect frame, const std::string& text) {
  auto label = std::make_shared<UILabel>(frame);
  label->setBackgroundColor(UIColor::clearColor());
  label->setTextAlignment(UITextAlignmentCenter);
  label->setNumberOfLines(0);
  label->setText(text);
  return label;
}

}  // namespace

std::shared_ptr<UIRecordView> UIRecordView::make(const std::string& message,
                                                 const std::optional<std::string>& title,
                                                 const std::string& buttonTitle, Selector action) {
  const bool titled = title.has_value();
  // A title adds 54 points: the message moves from y 15 to y 68 and the button from y 90 to y 140.
  auto card = std::make_shared<UIRecordView>(CGRectMake(0, 0, 275, titled ? 193 : 139));
  card->setImage(UIImage::imageNamed(titled ? "recordPromptLine" : "recordPrompt"));
  card->setUserInteractionEnabled(true);
  if (titled) {
    auto head = cardLabel(CGRectMake(15, 15, 245, 40), *title);
    head->setFont(UIFont::boldSystemFontOfSize(18));
    card->addSubview(head);
  }
  auto text = cardLabel(CGRectMake(15, titled ? 68 : 15, 245, 69), message);
  // Character wrapping lets long runs without spaces break at any character instead of being cut
  // off.
  text->setLineBreakMode(UILineBreakModeCharacterWrap);
  card->addSubview(text);
  card->button_ = UIButton::buttonWithType(UIButtonType::Custom);
  card->button_->setFrame(CGRectMake(78, titled ? 140 : 90, 120, 40));
  card->button_->setBackgroundImage(UIImage::imageNamed("sampleRed"), UIControlStateNormal);
  card->button_->setTitle(buttonTitle, UIControlStateNormal);
  // The action is moved into the button and fires on touch up inside; the card itself handles no
  // touches.
  card->button_->addTarget(std::move(action), UIControlEventTouchUpInside);
  card->addSubview(card->button_);
  return card;
}

std::shared_ptr<UIRecordView> UIRecordView::initWithString(const std::string& message,
                                                           const std::string& title,
                                                           const std::string& buttonTitle,
                                                           Selector action) {
  return make(message, title, buttonTitle, std::move(action));
}

std::shared_ptr<UIRecordView> UIRecordView::initWithString(const std::string& message,
                                                           const std::string& buttonTitle,
                                                           Selector action) {
  // Passing nullopt selects the untitled, shorter layout.
  return make(message, std::nullopt, buttonTitle, std::move(action));
}
