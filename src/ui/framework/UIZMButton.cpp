/*
 * Builds the app's toolbar buttons from a style name and keeps each one's frame fitted to its
 * title according to its button type. buttonWithStyle first offers most styles in theme 3 to the
 * maker that start-up installs; when there is no maker or it returns nothing, it builds a
 * UIZMButton whose type and background image come from kStyles. setFrame then resizes the button
 * by btnType and stretches its background. The stored target fires from touchesEnded, and only
 * when no touchesMoved came after touchesBegan.
 */
#include "ui/framework/UIZMButton.h"

#include "Common/Additions/UIImage+Resize.h"
#include "Foundation/NSClass.h"
#include "Foundation/ProcessState.h"
#include "UIKit/NSString+UIKit.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "core/UIBkImageView.h"

namespace {

struct Style {
  std::string_view name;
  long type;
  std::string_view image;
};

// Style name to button type and background image. A style not listed keeps type 5 and "leftBtn".
// The lookup loop does not stop at a match, so a repeated name would take its last entry.
constexpr Style kStyles[] = {
    {"toolbarRoundButton:", 1, "sendBtn"},
    {"toolbarBlackRoundButton:", 1, "scrollBtnBk"},
    {"toolbarGaryRoundButton:", 6, "subscribeBtn"},
    {"toolbarRefreshRoundButton:", 2, "refreshRoundBtn"},
    {"toolbarBackButton:", 3, "leftBtn"},
    {"toolbarRefreshButton:", 4, "refreshBtn"},
    {"toolbarHomeButton:", 4, "homeBtn"},
};

// Start-up's, for one start of the process's state.
UIZMButton::LibraryButtonMaker& libraryMaker() {
  // Empty until setLibraryButtonMaker runs, and then buttonWithStyle always builds its own button.
  static ProcessState::Slot<UIZMButton::LibraryButtonMaker> maker;
  return *maker;
}

}  // namespace

void UIZMButton::setLibraryButtonMaker(LibraryButtonMaker maker) {
  libraryMaker() = std::move(maker);
}

std::shared_ptr<UIControl> UIZMButton::buttonWithStyle(std::string_view style,
                                                       std::string_view title) {
  int theme = UIBkImageView::getCurThemeSelect();
  // Only theme 3 goes to the maker, and the grey-round, black-round and home styles are never
  // offered to it. The maker gets "toolbarRoundButton:" in place of the refresh round style. If it
  // returns null, the local button below is built instead.
  if (theme == 3 && style != "toolbarGaryRoundButton:" && style != "toolbarBlackRoundButton:" &&
      style != "toolbarHomeButton:" && libraryMaker()) {
    std::string_view libraryStyle =
        style == "toolbarRefreshRoundButton:" ? "toolbarRoundButton:" : style;
    if (auto button = libraryMaker()(libraryStyle, title)) return button;
  }
  auto button = std::make_shared<UIZMButton>();
  button->setTitle(std::string(title), UIControlStateNormal);
  long type = 5;
  std::string image = "leftBtn";
  for (const Style& s : kStyles) {
    if (s.name != style) continue;
    type = s.type;
    image = std::string(s.image);
  }
  // The home button takes a fixed frame at (227, 7, 38, 30). In theme 1 its image is "homeBlueBtn"
  // instead of the table's "homeBtn".
  if (style == "toolbarHomeButton:") {
    if (theme == 1) image = "homeBlueBtn";
    button->setFrame(CGRectMake(227, 7, 38, 30));
  }
  button->setBtnType(type);
  button->setBackgroundImage(imageFileNamed(image), UIControlStateNormal);
  button->setTitleColor(UIColor::blackColor(), UIControlStateNormal);
  button->titleLabel()->setFont(UIFont::systemFontOfSize(12));
  return button;
}

// One line of the title at the label's font: the 10000-point width keeps it from wrapping, and the
// height is one leading. A missing or empty title measures 0.
CGFloat UIZMButton::titleWidth() {
  std::string title = currentTitle().value_or(std::string());
  if (title.empty()) return 0;
  auto font = titleLabel()->font();
  return sizeWithFont(title, font, CGSizeMake(10000, font->leading()), UILineBreakModeWordWrap)
      .width;
}

void UIZMButton::stretchBackground() {
  if (auto image = backgroundImageForState(UIControlStateNormal))
    setBackgroundImage(image->stretchableImageWithLeftCapWidth(20, 0), UIControlStateNormal);
}

void UIZMButton::setFrame(CGRect frame) {
  // The font is set first so titleWidth measures with the font the title will show in.
  titleLabel()->setFont(UIFont::boldSystemFontOfSize(UIFont::smallSystemFontSize()));
  switch (btnType_) {
    case 1:
      // For example, a 40-point title gives a 63 × 32 frame; x and y stay as passed.
      frame.size = CGSizeMake(titleWidth() + 23, 32);
      stretchBackground();
      break;
    case 2:
      // A square whose side is the height passed in.
      frame.size.width = frame.size.height;
      break;
    case 3:
      frame.size.width = titleWidth() + 30;
      stretchBackground();
      // A long title (the previous screen's) gives way to "返回"; the next frame fits it.
      if (frame.size.width > 120) setTitle(std::string("返回"), UIControlStateNormal);
      break;
    case 4:
      frame.size = CGSizeMake(38, 30);
      break;
    case 6:
      frame.size = CGSizeMake(60, 30);
      break;
    default:
      break;
  }
  UIButton::setFrame(frame);
}

// The action is kept in target_ and run from touchesEnded instead of the control's own event
// dispatch, so a touch that moved does not trigger it.
void UIZMButton::addTarget(Selector action, UIControlEvents events) {
  target_.set(std::move(action), events);
  resignFirstResponder();
  setUserInteractionEnabled(true);
}

void UIZMButton::touchesBegan(const UITouchSet& touches, UIEvent* event) {
  isMove_ = false;
  UIButton::touchesBegan(touches, event);
}

void UIZMButton::touchesMoved(const UITouchSet& touches, UIEvent* event) {
  isMove_ = true;
  UIButton::touchesMoved(touches, event);
}

void UIZMButton::touchesEnded(const UITouchSet& touches, UIEvent* event) {
  // Holds the button alive while its action runs, since the action may drop the last other owner.
  auto keep = shared_from_this();
  // The base touchesEnded still runs either way, after the action.
  if (!isMove_) target_.fire(*this, event);
  UIButton::touchesEnded(touches, event);
}

NS_CLASS_IMPLEMENTATION(UIZMButton) {
  c.classMethod("buttonWithStyle:title:", [](std::string style, std::string title) {
    return std::static_pointer_cast<NSObject>(UIZMButton::buttonWithStyle(style, title));
  });
  c.property("btnType", &UIZMButton::btnType, &UIZMButton::setBtnType);
}
