/*
 * Builds the screen's own top bar when the view loads: a themed bar image holding a centred title
 * label and a back button. The three pieces are not kept in fields; setTitle, setNavigationBarHide
 * and getNavigationBar find them again by tag under view(). The theme is read once here, choosing
 * both image names and text colours. The button calls cancel, which pops the screen from its
 * navigation stack or dismisses a modal presentation.
 */
#include "ui/framework/UINavibarBaseViewCtrl.h"

#include "Common/Additions/UIImage+Resize.h"
#include "Foundation/NSClass.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationController.h"
#include "core/NSGlobe.h"
#include "core/UIBkImageView.h"

void UINavibarBaseViewCtrl::viewDidLoad() {
  UIBaseViewCtrl::viewDidLoad();
  // A theme selection of 1 counts as day; any other value takes the "_theme1" images and the
  // themed font colour.
  bool day = NSGlobe::getEngine()->getCurThemeSelect() == 1;

  auto bar = std::make_shared<UIImageView>(imageFileNamed(day ? "topBar" : "topBar_theme1"));
  bar->setTag(kBarTag);
  bar->setFrame(CGRectMake(0, 0, 320, 44));
  view()->addSubview(bar);
  // A UIImageView ignores touches by default, and its subviews would then never get them, so the
  // back button needs this.
  bar->setUserInteractionEnabled(true);

  auto label = std::make_shared<UILabel>(CGRectMake(65, 0, 190, 44));
  label->setTag(kTitleTag);
  label->setText(title());
  label->setBackgroundColor(UIColor::clearColor());
  label->setTextAlignment(UITextAlignmentCenter);
  if (!day) label->setTextColor(UIBkImageView::getFontColor());
  bar->addSubview(label);

  auto back = std::make_shared<UIButton>(CGRectMake(10, 6, 56, 32));
  back->setTitle(std::string("返回"), UIControlStateNormal);
  back->titleLabel()->setFont(UIFont::systemFontOfSize(14));
  back->setBackgroundImage(imageFileNamed(day ? "leftBtn" : "leftBtn_theme1"),
                           UIControlStateNormal);
  back->setTitleColor(day ? UIColor::blackColor() : UIBkImageView::getFontColor(),
                      UIControlStateNormal);
  // The target is reached through a weak reference, so the button does not keep the screen alive.
  back->addTarget(
      selector(weakSelf<UINavibarBaseViewCtrl>(), &UINavibarBaseViewCtrl::cancel, "cancel"),
      UIControlEventTouchUpInside);
  bar->addSubview(back);

  view()->setBackgroundColor(UIBkImageView::getBkColor());
}

void UINavibarBaseViewCtrl::cancel() {
  if (auto navigation = navigationController()) {
    navigation->popViewControllerAnimated(true);
    return;
  }
  // Shown modally: the button closes it.
  if (auto presenting = presentingViewController())
    presenting->dismissModalViewControllerAnimated(true);
}

void UINavibarBaseViewCtrl::setTitle(std::string text) {
  // Nothing changes when the tag finds no view, or finds one that is not a label.
  if (auto label = std::dynamic_pointer_cast<UILabel>(view()->viewWithTag(kTitleTag)))
    label->setText(std::move(text));
}

void UINavibarBaseViewCtrl::setNavigationBarHide(bool hidden) {
  if (auto bar = view()->viewWithTag(kBarTag)) bar->setHidden(hidden);
}

std::shared_ptr<UIView> UINavibarBaseViewCtrl::getNavigationBar() {
  return view()->viewWithTag(kBarTag);
}

// Registers cancel and setNavigationBarHide: so they can be called by selector name.
NS_CLASS_IMPLEMENTATION(UINavibarBaseViewCtrl) {
  c.method("cancel", &UINavibarBaseViewCtrl::cancel);
  c.method("setNavigationBarHide:", &UINavibarBaseViewCtrl::setNavigationBarHide);
}
