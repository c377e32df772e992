/*
 * Builds a paged help screen: a custom themed header with a back button and a centred title label,
 * over a horizontal paging scroll view holding one picture per page. The navigation bar is hidden,
 * so setTitle writes to the custom label. Scrolling far enough past the last page pops the screen
 * once, guarded by leaving_. back pops and leaves the bar hidden, while cancelButtonPushed shows
 * it again before popping.
 */
#include "screens/account/UIHelpViewController.h"

#include "Common/Additions/UIImage+Resize.h"
#include "Foundation/NSClass.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "core/NSGlobe.h"
#include "core/UIBkImageView.h"

NS_CLASS_IMPLEMENTATION(UIHelpViewController) {}

UIHelpViewController::~UIHelpViewController() {
  navigationTitle_.reset();
}

// Both arguments are ignored, so a navigator-made screen is the same as a plainly made one.
void UIHelpViewController::initWithNavigatorURL(const std::shared_ptr<NSURL>&,
                                                const ValueDictionary&) {}

// The navigation bar is hidden, so the label is the visible title. Before viewDidLoad there is no
// label, and only the base class keeps the text.
void UIHelpViewController::setTitle(std::string text) {
  if (navigationTitle_) navigationTitle_->setText(text);
  UIViewCtrl::setTitle(std::move(text));
}

void UIHelpViewController::viewDidLoad() {
  UIViewCtrl::viewDidLoad();
  if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true);
  // A theme select of 1 picks the plain bar images, and any other value picks the "_theme1"
  // images.
  bool day = NSGlobe::getEngine()->getCurThemeSelect() == 1;
  auto root = view();
  auto header = std::make_shared<UIView>(CGRectMake(0, 0, 320, 44));
  auto bar = std::make_shared<UIImageView>(CGRectMake(0, 0, 320, 44));
  bar->setImage(UIImage::imageNamed(day ? "topBar" : "topBar_theme1"));
  bar->setBackgroundColor(UIColor::blackColor());
  header->addSubview(bar);
  auto back = UIButton::buttonWithType(UIButtonType::Custom);
  back->setFrame(CGRectMake(5, 6, 56, 32));
  back->setBackgroundImage(UIImage::imageNamed(day ? "leftBtn" : "leftBtn_theme1"),
                           UIControlStateNormal);
  back->setTitle(std::string("返回"), UIControlStateNormal);
  back->setTitleColor(UIBkImageView::getFontColor(), UIControlStateNormal);
  back->titleLabel()->setFont(UIFont::systemFontOfSize(14));
  back->addTarget(selector(weakSelf<UIHelpViewController>(), &UIHelpViewController::back, "back:"),
                  UIControlEventTouchUpInside);
  header->addSubview(back);
  // The label is made only when there is none yet, so setTitle keeps updating the same label.
  if (!navigationTitle_) {
    navigationTitle_ = std::make_shared<UILabel>(CGRectMake(50, 0, 220, 44));
    navigationTitle_->setTextAlignment(UITextAlignmentCenter);
    navigationTitle_->setBackgroundColor(UIColor::clearColor());
    navigationTitle_->setTextColor(UIBkImageView::getFontColor());
    navigationTitle_->setFont(UIFont::systemFontOfSize(17));
    navigationTitle_->setText("帮助");
    header->addSubview(navigationTitle_);
  }
  root->addSubview(header);

  root->setBackgroundColor(UIColor::blackColor());
  CGFloat screenHeight = UIScreen::mainScreen()->bounds().size.height;
  // Starts under the 44-point header and is 64 points shorter than the screen. On a 480-point
  // screen the frame is 0, 44, 320 by 416.
  scrollView_ = std::make_shared<UIScrollView>(CGRectMake(0, 44, 320, screenHeight - 64));
  scrollView_->setBackgroundColor(UIColor::colorWithRed(42 / 255.0, 48 / 255.0, 51 / 255.0, 1));
  scrollView_->setPagingEnabled(true);
  scrollView_->setMultipleTouchEnabled(false);
  // A flexible top margin lets the scroll view keep its distance from the bottom if the root
  // view's height changes.
  scrollView_->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin);
  scrollView_->setDelegate(weakSelf<UIHelpViewController>());
  // Pages are as wide as the scroll view. At 320 points the pictures sit at x 0, 320 and 640, and
  // the content is 960 wide.
  CGRect page = scrollView_->bounds();
  for (int i = 0; i < kPages; ++i) {
    auto picture = std::make_shared<UIImageView>(
        CGRectMake(page.size.width * i, 0, page.size.width, page.size.height));
    picture->setImage(imageFileNamed("help" + std::to_string(i) + ".jpg"));
    // Each picture is tagged with its page index, 0 to 2.
    picture->setTag(i);
    scrollView_->addSubview(picture);
  }
  scrollView_->setShowsHorizontalScrollIndicator(false);
  scrollView_->setContentSize(CGSizeMake(page.size.width * kPages, page.size.height));
  root->addSubview(scrollView_);
}

void UIHelpViewController::scrollViewDidScroll(const std::shared_ptr<UIScrollView>& scrollView) {
  // Once is enough: the pop's own scrolling must not pop the screen below.
  if (leaving_ || !scrollView || scrollView->contentOffset().x <= kLeaveOffset) return;
  leaving_ = true;
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void UIHelpViewController::back(const Value&) {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void UIHelpViewController::cancelButtonPushed(const Value&) {
  auto navigation = navigationController();
  if (!navigation) return;
  // Shows the navigation bar again before popping, which back does not do.
  navigation->setNavigationBarHidden(false);
  navigation->popViewControllerAnimated(true);
}
