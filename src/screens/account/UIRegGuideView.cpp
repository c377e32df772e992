/*
 * Builds the registration guide page: a full-frame background picture and three tagged buttons,
 * each wired to UIGuideView's btnAction:, which tells them apart by tag. On an iPhone 5 the
 * buttons sit 50 points lower.
 */
#include "screens/account/UIRegGuideView.h"

#include "Common/Additions/UIImage+Resize.h"
#include "Foundation/NSClass.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImageView.h"
#include "core/NSGlobe.h"

std::shared_ptr<UIRegGuideView> UIRegGuideView::initWithFrame(CGRect frame) {
  auto view = UIRecordBaseView::initWithFrame<UIRegGuideView>(frame);
  auto page = std::make_shared<UIImageView>(CGRectMake(0, 0, frame.size.width, frame.size.height));
  page->setImage(imageFileNamed("regBk.jpg"));
  view->addSubview(page);

  // The offset is added to the y of every button frame below.
  const CGFloat d = NSGlobe::getEngine()->isIphone5() ? 50 : 0;
  struct Button {
    long tag;
    std::shared_ptr<UIImage> background;
    const char* title;
    CGRect frame;
  };
  // Two buttons share a row at y 330, and the narrower third is centred below them at y 380.
  const Button buttons[] = {
      {kBindTag, imageFileNamed("bindBtn"), "绑定紫扎微博", CGRectMake(35, 330 + d, 115, 28)},
      {kRegisterTag, imageFileNamed("regBtn"), "注册紫扎微博", CGRectMake(168, 330 + d, 115, 28)},
      {kLaterTag, imageFileNamed("regBtn"), "以后再说", CGRectMake(122, 380 + d, 75, 28)},
  };
  for (const auto& b : buttons) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(b.frame);
    button->setTag(b.tag);
    button->setBackgroundImage(b.background, UIControlStateNormal);
    button->setTitle(std::string(b.title), UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(14));
    // The inherited handler gets the button as sender and reads its tag to choose the action.
    button->addTarget(
        selector(view->weakSelf<UIGuideView>(), &UIGuideView::btnAction, "btnAction:"),
        UIControlEventTouchUpInside);
    view->addSubview(button);
  }
  return view;
}

// No action names of its own are registered; the buttons target UIGuideView's btnAction:.
NS_CLASS_IMPLEMENTATION(UIRegGuideView) {}
