/*
 * Builds three kinds of 320 by 44 bar and tracks the selected item in curSelectIndex_. The channel
 * bar has titled tabs between a return button and a refresh button, the icon toolbar has evenly
 * spread items, and the topic detail bar has three captioned buttons. The selectable items of the
 * first two live in tabView_, and taps reach the weakly held delegate through tell. Image names
 * are chosen by theme, and changeTheme reapplies them to the channel bar. On the channel bar the
 * sort slide moves the tab strip off to the right to reveal a sort button and a second return
 * button, then brings it back.
 */
#include "ui/widgets/UINaviTabView.h"

#include "Common/Additions/UIImage+Resize.h"
#include "Foundation/NSClass.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "core/DayTheme.h"
#include "core/NSConfig.h"
#include "core/NSGlobe.h"
#include "core/StoredKeys.h"
#include "core/UIBkImageView.h"
#include "ui/framework/UIYBButton.h"
#include "ui/framework/UIZMTapGR.h"

namespace {

// The tabs share a 232-point strip starting at x 44, between the return and refresh buttons.
constexpr CGFloat kTabBarWidth = 320;
constexpr CGFloat kTabBarHeight = 44;
constexpr CGFloat kTabsX = 44;
constexpr CGFloat kTabsWidth = 232;
// A separator's tag is this step times its tab's index, e.g. 200 for the line before tab 2, so it
// stays apart from the tab tags.
constexpr long kSeparatorTagStep = 100;

// Returns the day-theme name or the night-theme name.
const char* themed(const char* day, const char* night) {
  return isDayTheme() ? day : night;
}

std::shared_ptr<UIColor> plainTitleColor() {
  return isDayTheme() ? UIColor::blackColor() : UIBkImageView::getFontColor();
}

std::shared_ptr<UIButton> imageButton(CGRect frame, long tag, const std::string& image) {
  auto button = UIButton::buttonWithType(UIButtonType::Custom);
  button->setFrame(frame);
  button->setTag(tag);
  button->setImage(imageFileNamed(image), UIControlStateNormal);
  return button;
}

std::shared_ptr<UILabel> caption(CGRect frame, const std::string& text, CGFloat size) {
  auto label = std::make_shared<UILabel>(frame);
  label->setText(text);
  label->setBackgroundColor(UIColor::clearColor());
  label->setTextAlignment(UITextAlignmentCenter);
  label->setFont(UIFont::systemFontOfSize(size));
  return label;
}

}  // namespace

UINaviTabView::UINaviTabView(CGRect frame) : UIView(frame) {}

// tabView_ is made but not added; each builder adds it itself.
std::shared_ptr<UINaviTabView> UINaviTabView::makeBar() {
  auto bar = std::make_shared<UINaviTabView>(CGRectMake(0, 0, kTabBarWidth, kTabBarHeight));
  bar->tabView_ = std::make_shared<UIView>(CGRectMake(0, 0, kTabBarWidth, kTabBarHeight));
  return bar;
}

// Looks only inside tabView_; a missing view, or one that is not a button, gives null.
std::shared_ptr<UIButton> UINaviTabView::tab(long index) const {
  return std::dynamic_pointer_cast<UIButton>(tabView_ ? tabView_->viewWithTag(index) : nullptr);
}

std::shared_ptr<UIYBButton> UINaviTabView::sortButton() const {
  // Searches direct subviews only, which is where initWithArray puts the sort button; the other
  // bars have none.
  for (auto& sub : subviews())
    if (sub->tag() == kSortTag)
      if (auto sort = std::dynamic_pointer_cast<UIYBButton>(sub)) return sort;
  return nullptr;
}

void UINaviTabView::tell(long index) {
  if (auto delegate = tapDelegate_.lock()) delegate->naviTabSelect(index);
}

// ---- the channel tab bar

std::shared_ptr<UINaviTabView> UINaviTabView::initWithArray(
    const std::vector<std::string>& titles) {
  auto bar = makeBar();
  auto& tabs = bar->tabView_;
  tabs->setBackgroundColor(
      UIColor::colorWithPatternImage(imageFileNamed(themed("buttomBar", "buttomBar_theme2"))));
  bar->addSubview(tabs);
  auto action = selector(bar->weakSelf<UINaviTabView>(), &UINaviTabView::btnAction, "btnAction:");

  long n = long(titles.size());
  // Integer division leaves any remainder unused. Three titles give width 77 and tabs at 44, 121
  // and 198; no titles give width 0 and no tabs.
  CGFloat w = n ? CGFloat(long(kTabsWidth) / n) : 0;
  for (long i = 1; i <= n; ++i) {
    CGFloat x = kTabsX + CGFloat(i - 1) * w;
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(CGRectMake(x, 0, w, kTabBarHeight));
    button->setTitle(titles[size_t(i - 1)], UIControlStateNormal);
    // Tabs are tagged 1 to n, the index that setSelectState and the delegate use.
    button->setTag(i);
    button->setTitleColor(plainTitleColor(), UIControlStateNormal);
    button->setTitleShadowColor(UIColor::blackColor(), UIControlStateNormal);
    button->addTarget(action, UIControlEventTouchUpInside);
    tabs->addSubview(button);
    // A separator marks the left edge of every tab after the first.
    if (i >= 2) {
      auto separator = std::make_shared<UIImageView>(CGRectMake(x, 0, 1, kTabBarHeight));
      separator->setImage(imageFileNamed(themed("sepBar", "sepBar_theme1")));
      separator->setTag(kSeparatorTagStep * i);
      tabs->addSubview(separator);
    }
  }

  auto back =
      imageButton(CGRectMake(10, 10, 24, 24), kReturnTag, themed("barReturn", "barReturn_theme1"));
  // Return and refresh share btnAction, so their tags reach the delegate too; setSelectState
  // ignores any tag outside 1 to 4.
  back->addTarget(action, UIControlEventTouchUpInside);
  tabs->addSubview(back);
  bar->flash_ = imageButton(CGRectMake(286, 10, 24, 24), kFlashTag,
                            themed("refreshBar", "refreshBar_theme1"));
  bar->flash_->addTarget(action, UIControlEventTouchUpInside);
  tabs->addSubview(bar->flash_);

  // Tab 1 starts selected.
  bar->curSelectIndex_ = 1;
  bar->setSelectState(1);

  // Added to the bar rather than to the strip, and hidden; the sort slide shows it once the strip
  // has moved away.
  auto sort = std::make_shared<UIYBButton>(CGRectMake(270, 0, 44, 44));
  sort->setTag(kSortTag);
  sort->setImage(imageFileNamed("sort"), UIControlStateNormal);
  sort->setImage(imageFileNamed("sortS"), UIControlStateHighlighted);
  sort->addTarget(
      selector(bar->weakSelf<UINaviTabView>(), &UINaviTabView::sortAction, "sortAction:"),
      UIControlEventTouchUpInside);
  sort->setHidden(true);
  bar->addSubview(sort);
  auto hiddenBack = imageButton(CGRectMake(235, 0, 44, 44), kHiddenReturnTag, "returnBtn");
  hiddenBack->setImage(imageFileNamed("returnBtnS"), UIControlStateHighlighted);
  hiddenBack->addTarget(
      selector(bar->weakSelf<UINaviTabView>(), &UINaviTabView::returnAction, "returnAction:"),
      UIControlEventTouchUpInside);
  hiddenBack->setHidden(true);
  bar->addSubview(hiddenBack);

  // Only the first channel bar ever built gets the three-image animation on its sort button; the
  // stored value then stays "1".
  if (NSConfig::readValueWithKey(kPopTypeFirstSortKey).intValue() == 0) {
    NSConfig::setValue(Value("1"), kPopTypeFirstSortKey);
    sort->setAnimal({imageFileNamed("sort1"), imageFileNamed("sort2"), imageFileNamed("sort3")});
  }
  return bar;
}

void UINaviTabView::setSelectState(long index) {
  // Only tabs 1 to 4 can be selected; any other index leaves the selection unchanged.
  if (index < 1 || index > 4) return;
  // The old tab goes back to the plain look only if it is in range too.
  if (auto old = curSelectIndex_ >= 1 && curSelectIndex_ <= 4 ? tab(curSelectIndex_) : nullptr) {
    old->setBackgroundImage(nullptr, UIControlStateNormal);
    old->setTitleColor(plainTitleColor(), UIControlStateNormal);
    old->setTitleShadowOffset(CGSizeMake(0, 0));
  }
  if (auto now = tab(index)) {
    now->setBackgroundImage(imageFileNamed(themed("selectBarItem", "selectBarItem_theme1")),
                            UIControlStateNormal);
    // The selected tab shows the selected background, a red title and a shadow half a point up.
    now->setTitleColor(UIColor::redColor(), UIControlStateNormal);
    now->setTitleShadowOffset(CGSizeMake(0, -0.5));
  }
  curSelectIndex_ = index;
}

void UINaviTabView::btnAction(const Value& sender) {
  auto button = sender.object<UIView>();
  if (!button) return;
  // Selection happens before telling, so curSelectIndex_ is already updated when the delegate is
  // called.
  setSelectState(button->tag());
  tell(button->tag());
}

void UINaviTabView::returnAction(const Value& sender) {
  // Tells the delegate without changing the selection.
  if (auto button = sender.object<UIView>()) tell(button->tag());
}

void UINaviTabView::setSubscriptionButton(const std::string& imageName) {
  if (!flash_) return;
  // In the night theme the given name is replaced by the night setting image.
  flash_->setImage(imageFileNamed(isDayTheme() ? imageName : std::string("setup_theme1")),
                   UIControlStateNormal);
  // The new tag makes changeTheme pick the setting image for this button, and btnAction now sends
  // kSubscriptionTag for it.
  flash_->setTag(kSubscriptionTag);
}

void UINaviTabView::changeTheme() {
  if (!tabView_) return;
  tabView_->setBackgroundColor(
      UIColor::colorWithPatternImage(imageFileNamed(themed("buttomBar", "buttomBar_theme1"))));
  // Reapplies the selected tab's look in the new theme; the same index is cleared and then set
  // again.
  setSelectState(curSelectIndex_);
  if (flash_)
    flash_->setImage(imageFileNamed(flash_->tag() == kSubscriptionTag
                                        ? themed("channelSetting", "setup_theme1")
                                        : themed("refreshBar", "refreshBar_theme1")),
                     UIControlStateNormal);
  if (auto back = std::dynamic_pointer_cast<UIButton>(tabView_->viewWithTag(kReturnTag)))
    back->setImage(imageFileNamed(themed("barReturn", "barReturn_theme1")), UIControlStateNormal);
  // Tabs beyond 4 keep their old title colour; separators exist from tab 2 on.
  for (long i = 1; i <= 4; ++i) {
    if (auto button = tab(i))
      button->setTitleColor(i == curSelectIndex_ ? UIColor::redColor() : plainTitleColor(),
                            UIControlStateNormal);
    if (i < 2) continue;
    if (auto separator =
            std::dynamic_pointer_cast<UIImageView>(tabView_->viewWithTag(kSeparatorTagStep * i)))
      separator->setImage(imageFileNamed(themed("sepBar", "sepBar_theme1")));
  }
}

// ---- the sort slide

void UINaviTabView::slideTabView(CGFloat from, CGFloat to, const char* name,
                                 std::function<void()> ended) {
  // Stays set until animationStop, so animationTapBarHidden ignores calls while a slide runs.
  isInAnimation_ = true;
  CGRect f = tabView_->frame();
  // The strip jumps to from before the block, so only the move to to is animated.
  f.origin.x = from;
  tabView_->setFrame(f);
  tabView_->setHidden(false);
  std::weak_ptr<UINaviTabView> weakThis = weakSelf<UINaviTabView>();
  UIView::beginAnimations(name);
  UIView::setAnimationDuration(kSlideDuration);
  UIView::setAnimationCurve(UIViewAnimationCurve::EaseInOut);
  UIView::setAnimationDelegate(weak_from_this());
  UIView::setAnimationDidStopSelector(
      Selector("animationStop:", weakThis, [weakThis, ended](const Value& id) {
        if (auto self = weakThis.lock()) {
          self->animationStop(id);
          ended();
        }
      }));
  f.origin.x = to;
  tabView_->setFrame(f);
  UIView::commitAnimations();
}

void UINaviTabView::animationTapBarHidden(bool hidden) {
  auto sort = sortButton();
  // Only the channel bar has a sort button, so the other bars ignore the slide.
  if (isInAnimation_ || !tabView_ || !sort) return;
  auto back = viewWithTag(kHiddenReturnTag);
  if (hidden) {
    // Slides out only while the sort button is hidden, i.e. while the strip is in place. The strip
    // moves from 0 to 320, past the bar's right edge, and the sort and hidden return buttons
    // appear when it ends.
    if (!sort->isHidden()) return;
    slideTabView(0, kTabBarWidth, "rawReadAnimationSHOW", [sort, back] {
      sort->setHidden(false);
      if (back) back->setHidden(false);
    });
  } else {
    // The sort and hidden return buttons vanish at once, the strip slides back from 320 to 0, and
    // the sort animation is removed at the end.
    sort->setHidden(true);
    if (back) back->setHidden(true);
    slideTabView(kTabBarWidth, 0, "rawReadAnimationHIDE", [sort] { sort->removeAnimal(); });
  }
}

void UINaviTabView::animationStop(const Value&) {
  isInAnimation_ = false;
}

void UINaviTabView::sortAction(const Value&) {
  // Clears the flag first, so the slide back runs even if a slide is still under way.
  isInAnimation_ = false;
  animationTapBarHidden(false);
}

void UINaviTabView::touchesBegan(const UITouchSet&, UIEvent*) {
  isMove_ = false;
}

void UINaviTabView::touchesMoved(const UITouchSet&, UIEvent*) {
  isMove_ = true;
}

void UINaviTabView::touchesEnded(const UITouchSet&, UIEvent*) {
  // A tap that did not move, while the sort button shows, slides the strip back.
  if (!isMove_)
    if (auto sort = sortButton(); sort && !sort->isHidden()) sortAction(Value());
  isMove_ = false;
}

void UINaviTabView::touchesCancelled(const UITouchSet&, UIEvent*) {
  isMove_ = false;
}

// ---- the seminar icon bar

std::shared_ptr<UINaviTabView> UINaviTabView::initWithToolBar(
    const std::vector<std::string>& icons, const std::vector<std::string>& titles) {
  auto bar = makeBar();
  auto background = std::make_shared<UIImageView>(bar->bounds());
  background->setImage(imageFileNamed(themed("sendBar", "buttomBar_theme1")));
  background->setUserInteractionEnabled(true);
  bar->addSubview(background);
  auto& items = bar->tabView_;
  items->setBackgroundColor(UIColor::clearColor());
  bar->addSubview(items);

  // Icons are paired with titles; extra entries in the longer list are dropped.
  size_t n = std::min(icons.size(), titles.size());
  // Items share the full width: 3 items are 106.67 points each.
  CGFloat w = n ? kTabBarWidth / CGFloat(n) : 0;
  auto action =
      selector(bar->weakSelf<UINaviTabView>(), &UINaviTabView::toolBarAction, "toolBarAction:");
  for (size_t i = 0; i < n; ++i) {
    long tag = long(i) + 1;
    auto item = std::make_shared<UIView>(CGRectMake(w * CGFloat(i), 0, w, kTabBarHeight));
    item->setTag(tag);
    // The recognizer carries the item's 1-based tag and its icon name.
    auto tap = std::make_shared<UIZMTapGR>(action);
    tap->setTag(tag);
    tap->setTapObj(Value(icons[i]));
    item->addGestureRecognizer(tap);
    items->addSubview(item);

    auto icon = std::make_shared<UIYBButton>(CGRectMake(0, 0, w, 30));
    // The icon takes no touches, so taps go to the item view and its recognizer.
    icon->setUserInteractionEnabled(false);
    // The icon's tag is 10 times its item's tag, e.g. 30 inside item 3; setToolBarCurSelect finds
    // it that way.
    icon->setTag(10 * tag);
    icon->setUnselectImage(icons[i]);
    icon->setSelectImage(icons[i] + "S");
    // The first item starts selected, so its normal and highlighted images are swapped.
    bool first = i == 0;
    icon->setImage(imageFileNamed(first ? icon->selectImage() : icon->unselectImage()),
                   UIControlStateNormal);
    icon->setImage(imageFileNamed(first ? icon->unselectImage() : icon->selectImage()),
                   UIControlStateHighlighted);
    item->addSubview(icon);

    auto label = caption(CGRectMake(0, 30, w, 14), titles[i], 12);
    label->setTextColor(plainTitleColor());
    item->addSubview(label);
  }
  bar->curSelectIndex_ = 1;
  return bar;
}

void UINaviTabView::toolBarAction(const Value& sender) {
  auto tap = sender.object<UIZMTapGR>();
  // A tap on the selected item does nothing.
  if (!tap || tap->tag() == curSelectIndex_) return;
  setToolBarCurSelect(tap->tag());
  // The delegate gets a 0-based index: a tap on item 3 sends 2, while the channel bar sends the
  // tab's tag.
  tell(curSelectIndex_ - 1);
}

void UINaviTabView::setToolBarCurSelect(long index) {
  auto icon = [this](long item) -> std::shared_ptr<UIYBButton> {
    auto container = tabView_ ? tabView_->viewWithTag(item) : nullptr;
    return std::dynamic_pointer_cast<UIYBButton>(container ? container->viewWithTag(10 * item)
                                                           : nullptr);
  };
  // The old icon goes back to its plain image normally and the "S" image when highlighted; the new
  // one gets the reverse.
  if (auto old = icon(curSelectIndex_)) {
    old->setImage(imageFileNamed(old->unselectImage()), UIControlStateNormal);
    old->setImage(imageFileNamed(old->selectImage()), UIControlStateHighlighted);
  }
  if (auto now = icon(index)) {
    now->setImage(imageFileNamed(now->selectImage()), UIControlStateNormal);
    now->setImage(imageFileNamed(now->unselectImage()), UIControlStateHighlighted);
  }
  curSelectIndex_ = index;
}

// ---- the topic detail bar

std::shared_ptr<UINaviTabView> UINaviTabView::initWithTopicDetail() {
  auto bar = std::make_shared<UINaviTabView>(CGRectMake(0, 0, kTabBarWidth, kTabBarHeight));
  auto background = std::make_shared<UIImageView>(bar->bounds());
  background->setImage(imageFileNamed(themed("buttomBarList", "buttomBarList_theme1")));
  // Buttons are added to the background, so it must take touches for them to receive taps.
  background->setUserInteractionEnabled(true);
  bar->addSubview(background);
  auto action = selector(bar->weakSelf<UINaviTabView>(), &UINaviTabView::btnAction, "btnAction:");
  struct Spec {
    CGRect frame;
    long tag;
    const char* image;
    CGFloat captionX;
    const char* caption;
  };
  // Each caption is 64 wide and sits under its button; the refresh caption spans 238 to 302,
  // around the 26-point button at 258 to 284.
  const Spec specs[] = {
      {CGRectMake(18, 7, 64, 26), kReturnTag, "backBtn", 18, "返回"},
      {CGRectMake(128, 7, 64, 26), 8, "joinBtn", 128, "我要参加"},
      {CGRectMake(258, 7, 26, 26), kFlashTag, themed("refreshBarSmall", "refreshBar_theme1"), 238,
       "刷新"},
  };
  for (const auto& spec : specs) {
    auto button = imageButton(spec.frame, spec.tag, spec.image);
    // Return and join get a highlighted "S" image and a flexible top margin. Refresh becomes
    // flash_, so setSubscriptionButton can change it.
    if (spec.tag != kFlashTag) {
      button->setImage(imageFileNamed(std::string(spec.image) + "S"), UIControlStateHighlighted);
      button->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin);
    } else {
      bar->flash_ = button;
    }
    button->addTarget(action, UIControlEventTouchUpInside);
    background->addSubview(button);
    // Captions sit just under the buttons at y 33, in 10-point white.
    auto label = caption(CGRectMake(spec.captionX, 33, 64, 9), spec.caption, 10);
    label->setTextColor(UIColor::whiteColor());
    background->addSubview(label);
  }
  return bar;
}

// Registers setSubscriptionButton under its selector name.
NS_CLASS_IMPLEMENTATION(UINaviTabView) {
  c.method("setSubscriptionButton:", &UINaviTabView::setSubscriptionButton);
}
