/*
 * Builds the bar, then turns taps on it into tags for the weakly held delegate. initWithPoint lays
 * out four image buttons 60 points apart and the page indicator. Each button and any other touch
 * on the bar goes through tell. changePage keeps the optional page label and the indicator on the
 * current page, and setHidePageNo removes the label and its picture.
 */
#include "ui/widgets/UIMenuBar.h"

#include <string>
#include <utility>

#include "Foundation/NSClass.h"
#include "UIKit/UIScreen.h"
#include "core/NSGlobe.h"
#include "ui/widgets/UIPageView.h"

// Registers btnAction and changePage under their selector names, and hidePageNo as a property with
// its getter and setter.
NS_CLASS_IMPLEMENTATION(UIMenuBar) {
  c.method("btnAction:", &UIMenuBar::btnAction);
  c.method("changePage:", &UIMenuBar::changePage);
  c.property("hidePageNo", &UIMenuBar::hidePageNo, &UIMenuBar::setHidePageNo);
}

UIMenuBar::UIMenuBar(CGRect frame) : UIView(frame) {}

UIMenuBar::~UIMenuBar() = default;

std::shared_ptr<UIMenuBar> UIMenuBar::initWithPoint(CGPoint point) {
  const CGFloat height = UIScreen::mainScreen()->bounds().size.height;
  auto bar = std::make_shared<UIMenuBar>(CGRectMake(point.x, point.y, 30, height - 50));
  const bool tall = NSGlobe::getEngine()->isIphone5();
  // The first button sits this far above the screen's bottom, 30 higher on the taller screen. On a
  // 480-point screen that is not tall, top is 200 and the buttons sit at 200, 260, 320 and 380.
  const CGFloat top = tall ? height - 310 : height - 280;
  const std::pair<const char*, long> buttons[] = {{"addChannel", kAddChannelTag},
                                                  {"searchChannel", kSearchChannelTag},
                                                  {"write_MB", kWriteTag},
                                                  {"setup", kSetupTag}};
  CGFloat y = top;
  for (const auto& [image, tag] : buttons) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(CGRectMake(0, y, 30, 30));
    button->setTag(tag);
    button->setImage(UIImage::imageNamed(image), UIControlStateNormal);
    // A picture with no text to read: named after it.
    button->setAccessibilityIdentifier(image);
    // The target holds the bar weakly, so a button does not keep its bar alive.
    button->addTarget(selector(bar->weakSelf<UIMenuBar>(), &UIMenuBar::btnAction, "btnAction:"),
                      UIControlEventTouchUpInside);
    bar->addSubview(button);
    y += 60;
  }
  // The indicator sits at the top of the bar: 40 down on the tall screen, 9 otherwise.
  auto indicator = UIPageView::initWithFrame(CGRectMake(0, tall ? 40 : 9, 30, 30));
  indicator->setTag(kPageIndicatorTag);
  bar->addSubview(indicator);
  return bar;
}

void UIMenuBar::tell(long tag) {
  if (auto delegate = barDelegate_.lock()) delegate->touchMenuItem(tag);
}

void UIMenuBar::btnAction(const Value& button) {
  // The sender's own tag, one of the four set in initWithPoint, is what the delegate receives.
  if (auto view = button.object<UIView>()) tell(view->tag());
}

void UIMenuBar::touchesEnded(const UITouchSet& touches, UIEvent* event) {
  UIView::touchesEnded(touches, event);
  // The base class handles the touch first; the delegate then gets 0 whatever was touched.
  tell(0);
}

void UIMenuBar::changePage(long page) {
  // Zero becomes page 1 before the duplicate check, so changePage(0) while page 1 shows does
  // nothing.
  if (page == 0) page = 1;
  if (page == curPageNo_) return;
  // The flip runs on pageView_ and animates the label's new text; a bar with no label only moves
  // the indicator.
  if (!hidePageNo_ && pageLabel_) {
    pageLabel_->setText(std::to_string(page));
    UIView::beginAnimations();
    UIView::setAnimationDuration(0.7);
    UIView::setAnimationCurve(UIViewAnimationCurve::EaseInOut);
    UIView::setAnimationTransition(UIViewAnimationTransition::FlipFromLeft, pageView_, true);
    UIView::commitAnimations();
  }
  curPageNo_ = page;
  // Every page the bar changes to, the first included: the indicator moves to it.
  if (auto indicator = std::dynamic_pointer_cast<UIPageView>(viewWithTag(kPageIndicatorTag)))
    indicator->setCurPage(page);
}

void UIMenuBar::setHidePageNo(bool hide) {
  hidePageNo_ = hide;
  // Only hiding, with a label present, removes anything. Both views are released, so a later NO
  // cannot bring them back.
  if (!hide || !pageLabel_) return;
  pageLabel_->removeFromSuperview();
  pageLabel_.reset();
  if (pageView_) pageView_->removeFromSuperview();
  pageView_.reset();
}
