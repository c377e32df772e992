/*
 * Shows one image full screen on black under a top bar with a close button and a delete button.
 * loadView builds the bar; viewDidLoad puts the zoomable photo beneath it and keeps the bar in
 * naviView_, which touch shows and hides. close only dismisses; deleteImage first hands the image
 * to the delegate, then dismisses. Both buttons reach their actions by the selector names
 * registered at the end of the file.
 */
#include "screens/social/UIPhotoDelectViewCtrl.h"

#include "Foundation/NSClass.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UIScreen.h"

// The nib name is ignored. make_shared is needed because later methods call shared_from_this.
std::shared_ptr<UIPhotoDelectViewCtrl> UIPhotoDelectViewCtrl::initWithNibName(std::string_view) {
  return std::make_shared<UIPhotoDelectViewCtrl>();
}

// The nib: a bar with a close button on the left and a delete button on the right.
void UIPhotoDelectViewCtrl::loadView() {
  CGRect screen = UIScreen::mainScreen()->bounds();
  // The root is a fixed 320 wide and as tall as the screen; the bar starts at y 20, below the
  // status bar.
  auto root = std::make_shared<UIView>(CGRectMake(0, 0, 320, screen.size.height));
  auto bar = std::make_shared<UIImageView>(CGRectMake(0, 20, 320, 44));
  bar->setImage(UIImage::imageNamed("topBar"));
  bar->setUserInteractionEnabled(true);
  // Each button is 56 by 32 at y 6, centred in the 44-high bar (6 + 32 + 6).
  auto button = [&](const char* title, CGFloat x,
                    void (UIPhotoDelectViewCtrl::*action)(const Value&), const char* name) {
    auto b = std::make_shared<UIButton>(CGRectMake(x, 6, 56, 32));
    b->setBackgroundImage(UIImage::imageNamed("leftBtn"), UIControlStateNormal);
    b->setTitle(std::string(title), UIControlStateNormal);
    b->setTitleColor(UIColor::blackColor(), UIControlStateNormal);
    b->titleLabel()->setFont(UIFont::systemFontOfSize(14));
    b->addTarget(selector(weakSelf<UIPhotoDelectViewCtrl>(), action, name),
                 UIControlEventTouchUpInside);
    bar->addSubview(b);
  };
  button("关闭", 10, &UIPhotoDelectViewCtrl::close, "close:");
  // At x 254 the button ends at 310, leaving the same 10-point margin as the close button on the
  // left.
  button("删除", 254, &UIPhotoDelectViewCtrl::deleteImage, "deleteImage:");
  root->addSubview(bar);
  setView(root);
}

void UIPhotoDelectViewCtrl::viewDidLoad() {
  UIBaseViewCtrl::viewDidLoad();
  view()->setBackgroundColor(UIColor::blackColor());
  // Without an image only the bar is shown. The photo zooms from 1 to 2.
  if (image_) {
    auto photo = UIPhotoView::initWithImage(image_);
    photo->setMinimumZoomScale(1);
    photo->setMaximumZoomScale(2);
    photo->setTouchDelegate(std::weak_ptr<PhotoTouch>(self<UIPhotoDelectViewCtrl>()));
    // Index 0 puts the photo behind the bar, so the bar stays on top and can still be tapped.
    view()->insertSubview(photo, 0);
  }
  // The root's only other subview is the bar, so naviView_ ends up as the bar; with several such
  // subviews, the last one wins.
  for (const auto& sub : view()->subviews())
    if (!std::dynamic_pointer_cast<UIPhotoView>(sub)) naviView_ = sub;
}

void UIPhotoDelectViewCtrl::close(const Value&) {
  // Holds a strong reference so the controller outlives its own dismissal within this call.
  auto keep = shared_from_this();
  dismissModalViewControllerAnimated(true);
}

void UIPhotoDelectViewCtrl::deleteImage(const Value&) {
  auto keep = shared_from_this();
  // The delegate hears of the deletion before the dismissal. An expired delegate is skipped, and
  // the screen still closes.
  if (auto d = delegate_.lock()) d->imageDidDeleted(image_);
  dismissModalViewControllerAnimated(true);
}

void UIPhotoDelectViewCtrl::touch() {
  // Does nothing before viewDidLoad has set naviView_.
  if (naviView_) naviView_->setHidden(!naviView_->isHidden());
}

// These names must match the strings given to addTarget in loadView.
NS_CLASS_IMPLEMENTATION(UIPhotoDelectViewCtrl) {
  c.method("close:", &UIPhotoDelectViewCtrl::close);
  c.method("deleteImage:", &UIPhotoDelectViewCtrl::deleteImage);
}
