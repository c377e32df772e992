/*
 * Dresses a system tab bar. viewDidLoad lays a theme image over the bar, and half a second later
 * didSelectTabBar adds a selection image above it. That image is tabSelect1 to tabSelect5 by the
 * selected index, and the tab buttons are brought back above both images. The other helpers find
 * subviews by class name to hide selection indicators, strip the bar's background, recolour copies
 * of the title labels, and resize the transition views when the bar hides. tabBarNew_ keeps one
 * news flag per tab, and a badge follows each change of a flag.
 */
#include "ui/widgets/UICustomTabBarController.h"

#include <string>

#include "Common/Additions/UIImage+Resize.h"
#include "Foundation/NSClass.h"
#include "Foundation/NSString.h"
#include "Foundation/NSThread.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UIScreen.h"
#include "core/UIBkImageView.h"
#include "ui/widgets/SlideTabBar.h"

namespace {

constexpr CGFloat kStatusBarSpace = 20;

// The views of the class below the view (not the view itself), depth first.
void collect(const std::shared_ptr<UIView>& view, std::string_view className,
             std::vector<std::shared_ptr<UIView>>& out) {
  for (auto& sub : view->subviews()) {
    // A match is collected before its own subviews are searched, so parents come before children.
    if (sub->isKindOfClass(className)) out.push_back(sub);
    collect(sub, className, out);
  }
}

std::vector<std::shared_ptr<UIView>> viewsOfClass(const std::shared_ptr<UIView>& view,
                                                  std::string_view className) {
  std::vector<std::shared_ptr<UIView>> out;
  // A null view gives an empty list.
  if (view) collect(view, className, out);
  return out;
}

}  // namespace

void UICustomTabBarController::viewDidLoad() {
  UITabBarController::viewDidLoad();
  // The controller is its own delegate, so each selection reaches
  // tabBarControllerDidSelectViewController and recolours the titles.
  setDelegate(std::static_pointer_cast<UICustomTabBarController>(selfPtr()));
  auto bar = tabBar();
  // Images left by an earlier load are removed by tag, so a repeated viewDidLoad does not stack
  // them.
  for (long tag : {kSelectionImageTag, kThemeImageTag})
    if (auto old = bar->viewWithTag(tag)) old->removeFromSuperview();
  auto theme = std::make_shared<UIImageView>(
      CGRectMake(0, 0, bar->frame().size.width, bar->frame().size.height));
  theme->setImage(imageFileNamed(UIBkImageView::tabBarThemeImage()));
  theme->setTag(kThemeImageTag);
  bar->addSubview(theme);
  std::weak_ptr<UICustomTabBarController> weakThis =
      std::static_pointer_cast<UICustomTabBarController>(selfPtr());
  performAfterDelay(
      [weakThis] {
        if (auto self = weakThis.lock()) self->didSelectTabBar();
      },
      0.5);
}

void UICustomTabBarController::didSelectTabBar() {
  auto bar = tabBar();
  auto selection = std::dynamic_pointer_cast<UIImageView>(bar->viewWithTag(kSelectionImageTag));
  if (!selection) {
    selection = std::make_shared<UIImageView>(
        CGRectMake(0, 0, bar->frame().size.width, bar->frame().size.height));
    selection->setTag(kSelectionImageTag);
    // Inserted just above the theme image; the buttons are raised over both below.
    bar->insertSubviewAboveSubview(selection, bar->viewWithTag(kThemeImageTag));
  }
  size_t index = selectedIndex();
  // Only indices 0 to 4 have an image (index 0 takes tabSelect1). Any other index, NSNotFound
  // included, clears the image.
  selection->setImage(index < 5 ? imageFileNamed("tabSelect" + std::to_string(index + 1))
                                : nullptr);
  for (auto& button : bar->tabButtons()) bar->bringSubviewToFront(button);
  setNoHighlightTabBar();
  // The selected tab's badge is removed; tabBarNew_ is left as it is.
  if (index != NSNotFound) setTabBarNewsBadge(*bar, index, false);
}

void UICustomTabBarController::setNoHighlightTabBar() {
  // With an appearance proxy, the indicator image becomes an empty image and the indicators
  // redraw. Without one, the indicator views are removed from every button.
  if (auto* appearance = UITabBar::appearance()) {
    appearance->setSelectionIndicatorImage(
        std::make_shared<UIImage>(nullptr, 1, UIImageOrientation::Up));
    for (auto& indicator : viewsOfClass(tabBar(), "UITabBarSelectionIndicatorView"))
      indicator->setNeedsDisplay();
    return;
  }
  for (auto& button : viewsOfClass(tabBar(), "UITabBarButton"))
    for (auto& indicator : viewsOfClass(button, "UITabBarSelectionIndicatorView"))
      indicator->removeFromSuperview();
}

const std::vector<std::shared_ptr<UILabel>>& UICustomTabBarController::tabTitleLabels() {
  // The cache is kept while its size equals the number of view controllers; any other size
  // rebuilds it.
  if (tabTitleLabels_.size() == viewControllers().size()) return tabTitleLabels_;
  tabTitleLabels_.clear();
  for (auto& button : viewsOfClass(tabBar(), "UITabBarButton"))
    for (auto& sub : std::vector(button->subviews())) {
      auto label = std::dynamic_pointer_cast<UILabel>(sub);
      if (!label) continue;
      CGRect f = label->frame();
      // Each copy sits over its original label, one point shorter, opaque in the label's
      // background, so it covers the original text.
      auto copy = std::make_shared<UILabel>(CGRectMake(0, 0, f.size.width, f.size.height - 1));
      copy->setFont(label->font());
      copy->setText(label->text());
      copy->setBackgroundColor(label->backgroundColor());
      copy->setOpaque(true);
      label->addSubview(copy);
      tabTitleLabels_.push_back(copy);
    }
  return tabTitleLabels_;
}

void UICustomTabBarController::recolorTabBarTitleLabels() {
  for (auto& label : tabTitleLabels()) {
    label->setTextColor(UIColor::whiteColor());
    label->setBackgroundColor(UIColor::clearColor());
  }
}

void UICustomTabBarController::modifyTabBarBackGround() {
  auto bar = tabBar();
  bar->setBackgroundColor(UIColor::clearColor());
  bar->setBackgroundImage(nullptr);
  for (auto& background : viewsOfClass(bar, "_UITabBarBackgroundView"))
    background->removeFromSuperview();
}

void UICustomTabBarController::hideTabBar(bool hide) {
  isHideTabBar_ = hide;
  auto bar = tabBar();
  // The flag is stored even when the bar is already in the asked state and nothing else changes.
  if (bar->isHidden() == hide) return;
  bar->setHidden(hide);
  CGFloat screen = UIScreen::mainScreen()->bounds().size.height;
  // The content height is the screen minus 20 for the status bar, minus the bar's height while it
  // shows. A 480-point screen with the bar hidden gives 460.
  CGFloat height = screen - kStatusBarSpace - (hide ? 0 : UITabBar::kHeight);
  for (auto& transition : viewsOfClass(view(), "UITransitionView")) {
    CGRect f = transition->frame();
    f.size.height = height;
    transition->setFrame(f);
    transition->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
  }
}

void UICustomTabBarController::didReceiveMemoryWarning() {
  UITabBarController::didReceiveMemoryWarning();
  didSelectTabBar();
  // The bar's own hidden state is passed back, so hideTabBar only records it in isHideTabBar_ and
  // changes no frames.
  hideTabBar(tabBar()->isHidden());
}

void UICustomTabBarController::setTabBarItemNews(size_t index, bool isNews) {
  // Out-of-range indices and unchanged flags are ignored, so the badge is touched only on a real
  // change.
  if (index >= tabBarNew_.size() || tabBarNew_[index] == isNews) return;
  tabBarNew_[index] = isNews;
  setTabBarNewsBadge(*tabBar(), index, isNews);
}

void UICustomTabBarController::tabBarControllerDidSelectViewController(
    UITabBarController&, const std::shared_ptr<UIViewController>&) {
  // Titles are recoloured white on clear after every selection.
  recolorTabBarTitleLabels();
}

NS_CLASS_IMPLEMENTATION(UICustomTabBarController) {}
