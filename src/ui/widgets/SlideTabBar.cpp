/*
 * Builds a row of image buttons spread evenly over 320 points, each with a centred caption lower
 * down. Every button's tag is its position. tabBarButtonClicked reads the tag back, lets the
 * delegate veto, and selects. Removing or inserting a tab renumbers the tags and lays the buttons
 * out again, so tag and position stay equal. An optional animated view slides to the selected
 * button's x. setTabBarNewsBadge shows or removes one badge image per index, found by tag.
 */
#include "ui/widgets/SlideTabBar.h"

#include "Common/Additions/UIImage+Resize.h"
#include "Foundation/NSClass.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImage.h"
#include "UIKit/UILabel.h"

namespace {

constexpr CGFloat kSlideBarWidth = 320;
constexpr CGFloat kButtonHeight = 44;

CGFloat tabWidth(size_t count) {
  // With no tabs the full width is answered, so there is no division by zero.
  return count ? kSlideBarWidth / CGFloat(count) : kSlideBarWidth;
}

}  // namespace

void setTabBarNewsBadge(UIView& bar, size_t index, bool isNews) {
  long tag = SlideTabBar::kNewsBadgeTag + long(index);
  if (!isNews) {
    if (auto badge = bar.viewWithTag(tag)) badge->removeFromSuperview();
    return;
  }
  // A badge already shown for the index is kept, so repeated calls add no second one.
  if (bar.viewWithTag(tag)) return;
  // Badges sit at a 64-point pitch, so index 2 puts its badge at x 177.
  auto badge = std::make_shared<UIImageView>(CGRectMake(64 * CGFloat(index) + 49, 0, 15, 15));
  badge->setImage(imageFileNamed("showBarNews"));
  badge->setTag(tag);
  bar.addSubview(badge);
}

SlideTabBar::SlideTabBar(CGRect frame) : UIView(frame) {
  setBackgroundColor(UIColor::clearColor());
  // The background is added first, so buttons and captions lie above it.
  backgroundView_ = std::make_shared<UIImageView>(bounds());
  addSubview(backgroundView_);
}

std::shared_ptr<SlideTabBar> SlideTabBar::initWithFrame(CGRect frame, const Value& buttonImages) {
  auto bar = std::make_shared<SlideTabBar>(frame);
  size_t count = buttonImages.count();
  CGFloat w = tabWidth(count);
  for (size_t i = 0; i < count; ++i) {
    // Each entry gives the Default, Highlighted and Selected images, an optional
    // Selected|Highlighted image, and Text.
    const Value tab = buttonImages[i];
    auto button = bar->makeButton(tab, i, w);
    bar->buttons_.push_back(button);
    bar->addSubview(button);

    // Captions are not kept in buttons_, so layOutButtons, removeTabAtIndex and
    // insertTabWithImageDic leave them where they are.
    auto caption = std::make_shared<UILabel>(CGRectMake(w * CGFloat(i), 25, w, 32));
    caption->setBackgroundColor(UIColor::clearColor());
    caption->setTextAlignment(UITextAlignmentCenter);
    caption->setTextColor(UIColor::whiteColor());
    caption->setFont(UIFont::boldSystemFontOfSize(12));
    caption->setText(textOf(tab["Text"]));
    bar->addSubview(caption);
  }
  return bar;
}

std::shared_ptr<UIButton> SlideTabBar::makeButton(const Value& tab, size_t index, CGFloat w) {
  auto button = UIButton::buttonWithType(UIButtonType::Custom);
  button->setFrame(CGRectMake(w * CGFloat(index), 0, w, kButtonHeight));
  button->setShowsTouchWhenHighlighted(true);
  // The tag is the position, which tabBarButtonClicked and selectTabAtIndex rely on.
  button->setTag(long(index));
  button->setImage(tab["Default"].object<UIImage>(), UIControlStateNormal);
  button->setImage(tab["Highlighted"].object<UIImage>(), UIControlStateHighlighted);
  button->setImage(tab["Selected"].object<UIImage>(), UIControlStateSelected);
  if (auto both = tab["Selected|Highlighted"].object<UIImage>())
    button->setImage(both, UIControlStateSelected | UIControlStateHighlighted);
  button->addTarget(
      selector(weakSelf<SlideTabBar>(), &SlideTabBar::tabBarButtonClicked, "tabBarButtonClicked:"),
      UIControlEventTouchUpInside);
  return button;
}

void SlideTabBar::setBackgroundImage(std::shared_ptr<UIImage> image) {
  backgroundView_->setImage(std::move(image));
}

void SlideTabBar::setAnimatedView(std::shared_ptr<UIView> view) {
  animatedView_ = std::move(view);
  if (animatedView_) addSubview(animatedView_);
}

void SlideTabBar::tabBarButtonClicked(const Value& sender) {
  auto button = sender.object<UIButton>();
  // A sender that is not a button, or has a negative tag, is ignored.
  if (!button || button->tag() < 0) return;
  size_t index = size_t(button->tag());
  // A delegate that answers false vetoes the change. Without a delegate the tab is always
  // selected.
  if (auto d = delegate_.lock(); d && !d->tabBarShouldSelectIndex(*this, index)) return;
  selectTabAtIndex(index);
}

void SlideTabBar::selectTabAtIndex(size_t index) {
  // An out-of-range index changes nothing and reports nothing.
  if (index >= buttons_.size()) return;
  curSelectIndex_ = index;
  for (auto& b : buttons_) b->setSelected(false);
  auto selected = buttons_[index];
  selected->setSelected(true);
  if (auto d = delegate_.lock()) d->tabBarDidSelectIndex(*this, size_t(selected->tag()));
  if (!animatedView_) return;
  auto marker = animatedView_;
  CGFloat x = selected->frame().origin.x;
  // Only the marker's x moves, over 0.2 s.
  UIView::animateWithDuration(0.2, [marker, x] {
    CGRect f = marker->frame();
    f.origin.x = x;
    marker->setFrame(f);
  });
}

void SlideTabBar::layOutButtons() {
  CGFloat w = tabWidth(buttons_.size());
  for (auto& b : buttons_)
    b->setFrame(CGRectMake(w * CGFloat(b->tag()), 0, w, frame().size.height));
}

void SlideTabBar::removeTabAtIndex(size_t index) {
  if (index >= buttons_.size()) return;
  buttons_[index]->removeFromSuperview();
  buttons_.erase(buttons_.begin() + long(index));
  // Tags above the removed one shift down by one to keep matching positions.
  for (auto& b : buttons_)
    if (b->tag() > long(index)) b->setTag(b->tag() - 1);
  layOutButtons();
}

void SlideTabBar::insertTabWithImageDic(const Value& dictionary, size_t index) {
  // An index equal to the count appends.
  if (index > buttons_.size()) return;
  for (auto& b : buttons_)
    if (b->tag() >= long(index)) b->setTag(b->tag() + 1);
  // The width is for the count after the insertion; layOutButtons then sets every frame again.
  auto button = makeButton(dictionary, index, tabWidth(buttons_.size() + 1));
  buttons_.insert(buttons_.begin() + long(index), button);
  layOutButtons();
  addSubview(button);
}

NS_CLASS_IMPLEMENTATION(SlideTabBar) {}
