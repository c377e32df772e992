/*
 * Runs the background picker. loadView lays thumbnails of the bundle's background pictures into a
 * scroll view, and viewDidLoad adds the drawn bar with "返回", a title and "本地图片". A thumbnail tap
 * sets the background and navigation picture from the button's tag, tells the navigation's root
 * screen through "changeOk" and pops to the root. The local route presents the photo picker over
 * the navigation and stores the chosen photo as picture 10 through saveOwnBackground. Both routes
 * show the "ExchangeFinish" prompt after a change.
 */
#include "screens/account/UIBackGrounViewController.h"

#include "Common/Additions/UIImage+Resize.h"
#include "Common/Additions/UIImage+Scale.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSClass.h"
#include "Foundation/NSFileManager.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationBar.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "core/DayTheme.h"
#include "core/NSGlobe.h"
#include "core/UIBkImageView.h"
#include "core/UIFilePath.h"
#include "screens/account/AccountBarButton.h"
#include "ui/framework/NSStatusShow.h"
#include "ui/framework/PHProgressHUD.h"

NS_CLASS_IMPLEMENTATION(UIBackGrounViewController) {
  // Registers selectFromLocal under its name, the same name freeSelector uses for the "本地图片"
  // button.
  c.method("selectFromLocal", &UIBackGrounViewController::selectFromLocal);
}

namespace {

constexpr int kSoundSetting = 9;

// The home screen, the navigation's root, lives above this library: it is told by name.
void reloadRootBackground(const std::shared_ptr<UINavigationController>& navigation) {
  // No navigation or an empty stack leaves the root screen untold.
  if (!navigation || navigation->viewControllers().empty()) return;
  auto home = std::dynamic_pointer_cast<NSObject>(navigation->viewControllers().front());
  // A root screen that does not answer to "changeOk" is left alone.
  if (home && home->respondsToSelector("changeOk")) home->performSelector("changeOk");
}

}  // namespace

void UIBackGrounViewController::loadView() {
  UIViewCtrl::loadView();
  auto root = view();
  backgroundView_ = std::make_shared<UIView>(root->bounds());
  backgroundView_->setBackgroundColor(UIBkImageView::getBkColor());
  backgroundView_->setAutoresizingMask(UIViewAutoresizingFlexibleHeight);
  root->addSubview(backgroundView_);

  CGFloat screenHeight = UIScreen::mainScreen()->bounds().size.height;
  // The scroll view starts under the 44-point bar; on a screen 480 high it is 416 high.
  scrollView_ = std::make_shared<UIScrollView>(CGRectMake(0, 44, 320, screenHeight - 64));
  scrollView_->setScrollEnabled(true);
  scrollView_->setDelegate(weakSelf<UIBackGrounViewController>());
  root->addSubview(scrollView_);

  const CGFloat height = NSGlobe::getEngine()->isIphone5() ? 150 : 117;
  CGFloat x = 15, y = 15;
  // Example: x runs 15, 115, 215, and the fourth picture's 315 + 90 passes 320, so it starts a new
  // line; with thumbnails 117 high that line is at y 142 and the content grows to 269.
  for (int n = 1; n <= kPictureCount; ++n) {
    auto picture = imageFileNamed("mainBackground" + std::to_string(n) + ".jpg");
    // The grid stops at the first missing picture, so later numbers are not tried.
    if (!picture) break;
    // The content only grows when a second line begins: one line does not scroll.
    if (x + kThumbnailWidth > 320) {
      y += height + 10;
      x = 15;
      scrollView_->setContentSize(CGSizeMake(scrollView_->frame().size.width, y + height + 10));
    }
    auto thumbnail = UIButton::buttonWithType(UIButtonType::Custom);
    thumbnail->setFrame(CGRectMake(x, y, kThumbnailWidth, height));
    thumbnail->setBackgroundImage(picture, UIControlStateNormal);
    // The tag carries the picture's number, which imageSelect reads back.
    thumbnail->setTag(n);
    thumbnail->addTarget(selector(weakSelf<UIBackGrounViewController>(),
                                  &UIBackGrounViewController::imageSelect, "imageSelect:"),
                         UIControlEventTouchUpInside);
    scrollView_->addSubview(thumbnail);
    x += 100;
  }
}

void UIBackGrounViewController::viewDidLoad() {
  UIViewCtrl::viewDidLoad();
  if (auto navigation = navigationController()) {
    navigation->setNavigationBarHidden(true);
    navigation->navigationBar()->setTintColor(UIBkImageView::getFontColor());
  }
  auto root = view();
  bool day = isDayTheme();
  auto bar = std::make_shared<UIImageView>(UIImage::imageNamed(day ? "topBar" : "topBar_theme1"));
  root->addSubview(bar);
  auto back = account_screens::barButton(CGRectMake(5, 6, 56, 32),
                                         day ? "leftBtn" : "leftBtn_theme1", "返回", 14);
  back->addTarget(
      selector(weakSelf<UIBackGrounViewController>(), &UIBackGrounViewController::back, "back:"),
      UIControlEventTouchUpInside);
  root->addSubview(back);
  auto title = std::make_shared<UILabel>(CGRectMake(60, 0, 200, 44));
  title->setText("选择背景图片");
  title->setBackgroundColor(UIColor::clearColor());
  title->setFont(UIFont::systemFontOfSize(17));
  title->setTextAlignment(UITextAlignmentCenter);
  title->setTextColor(UIBkImageView::getFontColor());
  root->addSubview(title);
  auto local = account_screens::barButton(CGRectMake(262, 6, 56, 32),
                                          day ? "sendBtn" : "sendBtn_theme1", "本地图片", 12);
  local->addTarget(freeSelector("selectFromLocal",
                                [weak = weakSelf<UIBackGrounViewController>()](const Value&) {
                                  if (auto self = weak.lock()) self->selectFromLocal();
                                }),
                   UIControlEventTouchUpInside);
  root->addSubview(local);
}

void UIBackGrounViewController::imageSelect(const Value& sender) {
  auto button = sender.object<UIView>();
  if (!button) return;
  // The tag becomes the picture number for both the background and the navigation picture.
  int n = int(button->tag());
  UIBkImageView::setMainBackgroundImage(n);
  UIBkImageView::setMainNavigationImage(n);
  reloadRootBackground(navigationController());
  if (UIBkImageView::getCurSelect(kSoundSetting)) NSStatusShow::engine()->playSound();
  PHProgressHUD::showPrompt(NSLocalizedString("ExchangeFinish"));
  if (auto navigation = navigationController()) {
    // The bar is hidden again before popping to the root.
    navigation->setNavigationBarHidden(true);
    navigation->popToRootViewControllerAnimated(true);
  }
}

void UIBackGrounViewController::selectFromLocal() {
  // Without a photo library the button returns silently.
  if (!UIImagePickerController::isSourceTypeAvailable(
          UIImagePickerControllerSourceType::PhotoLibrary))
    return;
  auto picker = std::make_shared<UIImagePickerController>();
  picker->setSourceType(UIImagePickerControllerSourceType::PhotoLibrary);
  picker->setPickerDelegate(weakSelf<UIBackGrounViewController>());
  presenter()->presentModalViewController(picker, true);
}

std::shared_ptr<UIViewController> UIBackGrounViewController::presenter() {
  if (auto navigation = navigationController()) return navigation;
  // Outside a navigation the controller presents the picker itself.
  return std::static_pointer_cast<UIViewController>(shared_from_this());
}

bool UIBackGrounViewController::saveOwnBackground(const std::shared_ptr<UIImage>& picture) {
  if (!picture) return false;
  auto image = picture;
  CGSize size = image->size();
  // A picture of zero or negative size is refused before any scaling or writing.
  if (size.width <= 0 || size.height <= 0) return false;
  // Example: a 1280 x 960 photo is scaled to 640 x 480; one 640 wide or narrower is written as it
  // is.
  if (size.width > kMostOwnWidth)
    image =
        scaleWithSize(image, CGSizeMake(kMostOwnWidth, size.height * kMostOwnWidth / size.width));
  auto jpeg = UIImageJPEGRepresentation(image, 1.0);
  if (!jpeg) return false;
  // The background setting changes only after the write succeeds, so a failed write keeps the old
  // background.
  if (!writeToFile(UIFilePath::getMainBackGroundImagePath(kOwnPicture), *jpeg, true)) return false;
  UIBkImageView::setMainBackgroundImage(kOwnPicture);
  return true;
}

void UIBackGrounViewController::imagePickerControllerDidFinishPickingMediaWithInfo(
    const std::shared_ptr<UIImagePickerController>&, const Value& info) {
  // The picker is dismissed before the result is checked, so every outcome closes it.
  presenter()->dismissModalViewControllerAnimated(true);
  auto picture = info[UIImagePickerControllerOriginalImage].object<UIImage>();
  if (!picture) return;
  if (!saveOwnBackground(picture)) {
    PHProgressHUD::showPrompt("更换失败！");
    return;
  }
  // No sound on this road.
  reloadRootBackground(navigationController());
  PHProgressHUD::showPrompt(NSLocalizedString("ExchangeFinish"));
  if (auto navigation = navigationController()) navigation->popToRootViewControllerAnimated(true);
}

void UIBackGrounViewController::imagePickerControllerDidCancel(
    const std::shared_ptr<UIImagePickerController>&) {
  presenter()->dismissModalViewControllerAnimated(true);
}

void UIBackGrounViewController::back(const Value&) {
  // Pops only this screen, with no change made.
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
