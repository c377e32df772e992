/*
 * Builds the navigation bars used across screens and forwards their taps to a weakly held
 * delegate. Most factories place 44-point image buttons at fixed x positions and share one
 * caller-given selector, so the button's tag tells the receiver which was pressed. There are also
 * a title bar and a topic header. On the detail bar the tool button toggles a menu: opening grows
 * the bar to 108 points and adds a panel, closing slides the panel off to the right, and
 * animationStop removes it and shrinks the bar. isInPop_, isInAnimal_ and isMove_ track an open
 * menu, a running opening and a dragging touch.
 */
#include "ui/widgets/UINaviComView.h"

#include <algorithm>

#include "Common/Additions/UIImage+Resize.h"
#include "Foundation/NSClass.h"
#include "Foundation/NSThread.h"
#include "UIKit/NSString+UIKit.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIGestureRecognizer.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UISwipeGestureRecognizer.h"
#include "core/NSConfig.h"
#include "core/NSGlobe.h"
#include "core/StoredKeys.h"
#include "core/UIBkImageView.h"
#include "ui/framework/UIYBButton.h"
#include "ui/widgets/UIImageLabel.h"

namespace {

// Sizes for a 320-point-wide screen. kMenuBarHeight is the bar's height while the menu is open,
// and kStatusBarHeight is taken off the screen height when the bar is placed.
constexpr CGFloat kBarWidth = 320;
constexpr CGFloat kBarHeight = 44;
constexpr CGFloat kButtonSize = 44;
constexpr CGFloat kMenuBarHeight = 108;
constexpr CGFloat kStatusBarHeight = 20;

// One pop-up menu item: its caption, its image name and the tag the delegate receives through
// toolBarAction.
struct MenuEntry {
  const char* title;
  const char* image;
  long tag;
};
constexpr MenuEntry kRepost{"转发微博", "tapRet", 1};
constexpr MenuEntry kComment{"发表评论", "tapComment", 2};
constexpr MenuEntry kWrite{"写微博", "tapWrite", 3};
constexpr MenuEntry kLumi{"路米分享", "tapLumi", 9};
constexpr MenuEntry kTip{"爆料", "tapBaoliao", 5};
constexpr MenuEntry kSearch{"查询", "tapSearch", 7};
constexpr MenuEntry kMail{"邮件分享", "tapEmail", 8};

// The highlighted state uses the same name with "S" appended, e.g. "tapRet" and "tapRetS".
void setImages(UIButton& button, const std::string& image) {
  button.setImage(imageFileNamed(image), UIControlStateNormal);
  button.setImage(imageFileNamed(image + "S"), UIControlStateHighlighted);
}

}  // namespace

UINaviComView::UINaviComView(CGRect frame) : UIView(frame) {
  setBackgroundColor(UIColor::clearColor());
}

// Places a 44-point square button at x along the top edge. When a button is passed in, such as a
// UIYBButton, it gets the same layout and wiring instead of a new plain button.
std::shared_ptr<UIButton> UINaviComView::addButton(CGFloat x, long tag, const std::string& image,
                                                   Selector action,
                                                   std::shared_ptr<UIButton> button) {
  if (!button) button = UIButton::buttonWithType(UIButtonType::Custom);
  button->setFrame(CGRectMake(x, 0, kButtonSize, kButtonSize));
  button->setTag(tag);
  setImages(*button, image);
  // A picture with no text to read: named after it.
  button->setAccessibilityIdentifier(image);
  button->addTarget(std::move(action), UIControlEventTouchUpInside);
  addSubview(button);
  return button;
}

// Every button gets the same selector, so the receiver tells them apart by tag.
std::shared_ptr<UINaviComView> UINaviComView::barWithButtons(
    std::initializer_list<ButtonSpec> buttons, const Selector& action) {
  auto bar = std::make_shared<UINaviComView>(CGRectMake(0, 0, kBarWidth, kBarHeight));
  for (const auto& b : buttons) bar->addButton(b.x, b.tag, b.image, action);
  return bar;
}

std::shared_ptr<UINaviComView> UINaviComView::initWithAction(Selector action) {
  // Buttons at 170, 220 and 270 end at 314, inside the 320-point bar.
  return barWithButtons({{170, 1, "returnBtn"}, {220, 2, "naviwrite"}, {270, 3, "refresh"}},
                        action);
}

std::shared_ptr<UINaviComView> UINaviComView::initWithThirdAction(Selector action) {
  return barWithButtons({{70, 1, "returnBtn"},
                         {120, 12, "naviinfo"},
                         {170, 13, "naviMsg"},
                         {220, 14, "navibuy"},
                         {270, 3, "refresh"}},
                        action);
}

std::shared_ptr<UINaviComView> UINaviComView::initWithComAction(Selector action) {
  return barWithButtons(
      {{120, 1, "returnBtn"}, {170, 5, "navicom5"}, {220, 6, "navicom6"}, {270, 3, "refresh"}},
      action);
}

std::shared_ptr<UINaviComView> UINaviComView::initWithTopicAction(Selector action) {
  return barWithButtons({{220, 1, "returnBtn"}, {270, 3, "refresh"}}, action);
}

std::shared_ptr<UINaviComView> UINaviComView::initWithVEZIAction(Selector action) {
  // Same layout as the topic bar: back and refresh at 220 and 270.
  return initWithTopicAction(std::move(action));
}

std::shared_ptr<UINaviComView> UINaviComView::initWithOnlineAction(Selector action) {
  // The bar itself is one button wide and placed at x 270, so the button sits at 0 inside it.
  auto bar = std::make_shared<UINaviComView>(CGRectMake(270, 0, kButtonSize, kButtonSize));
  bar->addButton(0, 1, "returnBtn", std::move(action));
  return bar;
}

std::shared_ptr<UINaviComView> UINaviComView::initWithLeftAction(Selector left, Selector right) {
  auto bar = std::make_shared<UINaviComView>(CGRectMake(0, 0, kBarWidth, kBarHeight));
  // Neither button gets an image here; setLeftImage and setLeftSelectedImage supply them.
  bar->leftBtn_ = UIButton::buttonWithType(UIButtonType::Custom);
  bar->leftBtn_->setFrame(CGRectMake(10, 10, kButtonSize, kButtonSize));
  bar->leftBtn_->addTarget(std::move(left), UIControlEventTouchUpInside);
  bar->addSubview(bar->leftBtn_);
  bar->rightBtn_ = UIButton::buttonWithType(UIButtonType::Custom);
  bar->rightBtn_->setFrame(CGRectMake(266, 10, kButtonSize, kButtonSize));
  bar->rightBtn_->addTarget(std::move(right), UIControlEventTouchUpInside);
  bar->addSubview(bar->rightBtn_);
  return bar;
}

void UINaviComView::setLeftImage(const std::shared_ptr<UIImage>& left,
                                 const std::shared_ptr<UIImage>& right) {
  // A null image, or a bar without these buttons, leaves that side as it was, so one side can be
  // changed alone.
  if (left && leftBtn_) leftBtn_->setImage(left, UIControlStateNormal);
  if (right && rightBtn_) rightBtn_->setImage(right, UIControlStateNormal);
}

void UINaviComView::setLeftSelectedImage(const std::shared_ptr<UIImage>& left,
                                         const std::shared_ptr<UIImage>& right) {
  if (left && leftBtn_) leftBtn_->setImage(left, UIControlStateSelected);
  if (right && rightBtn_) rightBtn_->setImage(right, UIControlStateSelected);
}

void UINaviComView::setBaoLiaoBtn(Selector action) {
  // Needs the back button (tag 1); without it nothing moves and no tip button is added.
  auto back = viewWithTag(1);
  if (!back) return;
  CGRect f = back->frame();
  // Shifts the back button 50 left and lines the rest up 50 apart from it. On the initWithAction
  // bar, back moves from 170 to 120, tag 2 lands at 170, the new tag 4 tip button takes 220 and
  // tag 3 stays at 270.
  f.origin.x -= 50;
  back->setFrame(f);
  auto place = [&](const std::shared_ptr<UIView>& view, int step) {
    if (!view) return;
    view->setFrame(CGRectMake(f.origin.x + 50 * step, f.origin.y, f.size.width, f.size.height));
  };
  place(viewWithTag(2), 1);
  auto tip = addButton(0, 4, "Baoliao", std::move(action));
  place(tip, 2);
  place(viewWithTag(3), 3);
}

std::shared_ptr<UINaviComView> UINaviComView::initWithTitle(const std::shared_ptr<UIImage>& image) {
  auto bar = std::make_shared<UINaviComView>(CGRectMake(0, 0, kBarWidth, kBarHeight));
  // A title only shows: a tap on it, or on its clear sides, goes to what lies beneath (the top
  // of a list's first row).
  bar->setUserInteractionEnabled(false);
  // Without an image no title view exists, so later resetTitle and setTitle calls do nothing.
  if (image) {
    auto view = std::make_shared<UIImageView>(CGRectZero);
    view->setTag(kTitleImageTag);
    bar->addSubview(view);
    bar->resetTitle(image);
  }
  return bar;
}

void UINaviComView::resetTitle(const std::shared_ptr<UIImage>& image) {
  auto view = std::dynamic_pointer_cast<UIImageView>(viewWithTag(kTitleImageTag));
  if (!view || !image) return;
  CGSize s = image->size();
  // Scales the image to 24 points high, keeps its proportions and centres it. A 100 by 40 image
  // gives width 60 at x 130; a zero height gives width 0.
  CGFloat w = s.height > 0 ? s.width / s.height * 24 : 0;
  view->setImage(image);
  view->setFrame(CGRectMake((kBarWidth - w) / 2, 0, w, 24));
}

void UINaviComView::setTitle(const std::string& text) {
  auto view = viewWithTag(kTitleImageTag);
  if (!view) return;
  // The label covers the title image view and is added inside it; each call adds one more label.
  auto label = std::make_shared<UILabel>(view->bounds());
  label->setBackgroundColor(UIColor::clearColor());
  label->setText(text);
  label->setTextAlignment(UITextAlignmentCenter);
  label->setTextColor(UIColor::whiteColor());
  label->setFont(UIFont::boldSystemFontOfSize(15));
  view->addSubview(label);
}

void UINaviComView::setBkView() {
  auto background = std::make_shared<UIImageView>(bounds());
  background->setImage(imageFileNamed("buttomBar"));
  // Flexible height lets the background follow setHeightAboveScreenBottom as the menu opens and
  // closes.
  background->setAutoresizingMask(UIViewAutoresizingFlexibleHeight);
  addSubview(background);
  sendSubviewToBack(background);
}

// ---- the topic header

std::shared_ptr<UINaviComView> UINaviComView::initWithNaviBarTitle(
    const std::string& title, const std::optional<std::string>& detail) {
  auto bar = std::make_shared<UINaviComView>(CGRectMake(0, 0, kBarWidth, 58));
  // Theme 1 is the day theme; any other theme gives the label the night font colour.
  bool day = NSGlobe::getEngine()->getCurThemeSelect() == 1;
  auto font = NSGlobe::getEngine()->textFont();
  auto label = UIImageLabel::initWithFrame(CGRectMake(10, 10, 300, 30));
  // The title is framed by two topicImg marks, which the image label draws as pictures.
  label->setText("<img alt=\"img\" src=\"topicImg\"> " + title +
                 " <img alt=\"img\" src=\"topicImg\">");
  label->setMyFont(font);
  if (!day) label->setTextColor(UIBkImageView::getFontColor());
  // Twelve spaces stand for the two marks.
  CGSize size =
      sizeWithFont("            " + title, font, CGSizeMake(300, 1000), label->lineBreakMode());
  label->setFrame(CGRectMake(10, 10, size.width, size.height));
  bar->addSubview(label);
  // Everything below is laid out from the measured title height h.
  CGFloat h = size.height;

  auto attendButton = [&](CGFloat x, const char* text, void (UINaviComView::*action)(const Value&),
                          const char* name) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    // Buttons sit 10 points under the title, 71 by 30 each.
    button->setFrame(CGRectMake(x, h + 10, 71, 30));
    button->setTitle(std::string(text), UIControlStateNormal);
    button->setBackgroundImage(imageFileNamed("attendBtn"), UIControlStateNormal);
    button->addTarget(selector(bar->weakSelf<UINaviComView>(), action, name),
                      UIControlEventTouchUpInside);
    bar->addSubview(button);
  };
  CGFloat joinX = 220;
  // With a non-empty detail, the detail button takes 220 and the join button moves left to 140;
  // otherwise the join button alone sits at 220.
  if (detail && !detail->empty()) {
    attendButton(220, "查看详情", &UINaviComView::showDetailAction, "showDetailAction:");
    joinX = 140;
  }
  attendButton(joinX, "参与话题", &UINaviComView::joinAction, "joinAction:");

  auto rule = [&](CGFloat y, std::shared_ptr<UIColor> colour) {
    auto line = std::make_shared<UIView>(CGRectMake(15, y, 290, 1));
    line->setBackgroundColor(std::move(colour));
    bar->addSubview(line);
  };
  // Two one-point lines in different shades form the bottom edge. For example, h 20 puts the
  // buttons at 30 to 60, the lines at 63 and 64, and the final bar height at 65.
  rule(h + 43, day ? UIColor::lightGrayColor() : UIColor::blackColor());
  rule(h + 44, day ? UIColor::whiteColor() : UIColor::colorWithWhite(1, 0.2));
  bar->setFrame(CGRectMake(0, 0, kBarWidth, h + 45));
  return bar;
}

// ---- the detail bar and its menu

std::shared_ptr<UINaviComView> UINaviComView::initWithNaviBar(bool flag) {
  auto bar = std::make_shared<UINaviComView>(CGRectMake(0, 0, kBarWidth, kBarHeight));
  // Without the flag the bar stays empty, 44 points high.
  if (flag) bar->buildDetailBar();
  return bar;
}

void UINaviComView::buildDetailBar() {
  auto action =
      selector(weakSelf<UINaviComView>(), &UINaviComView::toolbarAction, "toolbarAction:");
  // The row ends where the channel bar's does (270 + 44): at 280 the tool button would stick
  // out past the screen's edge.
  addButton(120, kReturnTag, "returnBtn", action);
  addButton(170, kPageUpTag, "pageUp", action);
  addButton(220, kPageDownTag, "pageDown", action);
  auto tool = std::make_shared<UIYBButton>(CGRectZero);
  addButton(270, kToolTag, "toolBarBtn", action, tool);
  // This mask marks the buttons that setHeightAboveScreenBottom moves as the bar changes height.
  for (long tag : {kReturnTag, kPageUpTag, kPageDownTag, kToolTag})
    viewWithTag(tag)->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin);

  // The stored value counts how often the detail bar has been built. The first time it becomes "1"
  // and the menu opens by itself a second later. The second time it becomes "2" and the tool
  // button plays a three-image animation. After that nothing extra happens.
  int seen = NSConfig::readValueWithKey(kPopTypeFirstKey).intValue();
  if (seen == 0) {
    NSConfig::setValue(Value("1"), kPopTypeFirstKey);
    std::weak_ptr<UINaviComView> weakThis = weakSelf<UINaviComView>();
    std::weak_ptr<UIYBButton> weakTool = tool;
    // Weak references make the delayed call do nothing if the bar or the button has gone.
    performAfterDelay(
        [weakThis, weakTool] {
          auto self = weakThis.lock();
          auto button = weakTool.lock();
          if (self && button)
            self->toolbarAction(Value(std::static_pointer_cast<NSObject>(button)));
        },
        1.0);
  } else if (seen == 1) {
    NSConfig::setValue(Value("2"), kPopTypeFirstKey);
    tool->setAnimal({imageFileNamed("toolBarBtn1"), imageFileNamed("toolBarBtn2"),
                     imageFileNamed("toolBarBtn3")});
  }
}

void UINaviComView::closeMenu() {
  // Cleared first, so that animationStop removes the panel and shrinks the bar when the closing
  // animation ends.
  isInPop_ = false;
  modfiyPopView(false);
}

void UINaviComView::toolbarAction(const Value& sender) {
  auto button = sender.object<UIButton>();
  if (!button) return;
  long tag = button->tag();
  auto delegate = naviDelegate_.lock();
  // This check comes first so that a tool tap while the menu is open closes it, which makes the
  // tool button a toggle.
  if (isInPop_ && tag == kToolTag) {
    closeMenu();
  } else if (tag == kReturnTag) {
    if (delegate) delegate->toolBarAction(button);
  } else if (tag == kToolTag) {
    // While the opening animation runs, a second opening is ignored.
    if (isInAnimal_) return;
    if (delegate) delegate->popAnimal(button, false);
    // Brought to the front so the menu, which grows upward over the content, is drawn above
    // sibling views.
    if (auto parent = superview()) parent->bringSubviewToFront(self<UIView>());
    isInPop_ = true;
    modfiyPopView(true);
  } else if (tag == kPageUpTag || tag == kPageDownTag) {
    // Paging closes any open menu first; the delegate gets YES for page up and NO for page down.
    closeMenu();
    if (delegate) delegate->swipePage(tag == kPageUpTag);
  }
}

void UINaviComView::setHeightAboveScreenBottom(CGFloat height) {
  // The bar's bottom sits 20 points above the screen's bottom. On a 480-point screen that is 460,
  // so height 108 puts the bar at y 352.
  CGFloat bottom = UIScreen::mainScreen()->bounds().size.height - kStatusBarHeight;
  CGRect f = frame();
  setFrame(CGRectMake(f.origin.x, bottom - height, f.size.width, height));
  // The buttons keep to the bottom edge (their flexible top margin): the menu opens above them.
  CGFloat grown = height - f.size.height;
  for (auto& sub : subviews())
    if (sub->autoresizingMask() & UIViewAutoresizingFlexibleTopMargin) {
      CGRect s = sub->frame();
      s.origin.y += grown;
      sub->setFrame(s);
    }
}

void UINaviComView::beginMenuAnimation() {
  UIView::beginAnimations("rawReadAnimation");
  UIView::setAnimationDuration(kMenuDuration);
  UIView::setAnimationCurve(UIViewAnimationCurve::EaseInOut);
  // animationStop runs when this block ends, after opening and after closing alike.
  UIView::setAnimationDelegate(weak_from_this());
  UIView::setAnimationDidStopSelector(
      selector(weakSelf<UINaviComView>(), &UINaviComView::animationStop, "animationStop:"));
}

void UINaviComView::modfiyPopView(bool open) {
  beginMenuAnimation();
  if (open) {
    // Stays set until animationStop, so tool taps are ignored meanwhile.
    isInAnimal_ = true;
    // The bar grows inside the animation block, so the change is animated.
    setHeightAboveScreenBottom(kMenuBarHeight);
    // popType_ 4 gets a narrower panel from 60 to 298; any other value gets the wide one from 10
    // to 308.
    auto panel = std::make_shared<UIImageView>(popType_ == 4 ? CGRectMake(60, 0, 238, 74)
                                                             : CGRectMake(10, 0, 298, 74));
    if (auto frame = imageFileNamed("toolBarFrame"))
      panel->setImage(frame->stretchableImageWithLeftCapWidth(20, 0));
    panel->setTag(kMenuPanelTag);
    // The flexible bottom margin keeps the panel at the top while the bar's height changes.
    panel->setAutoresizingMask(UIViewAutoresizingFlexibleBottomMargin);
    panel->setUserInteractionEnabled(true);
    addSubview(panel);

    const MenuEntry entries[] = {kRepost, kComment, kWrite,
                                 isThird_ ? kSearch : (isBaoliao_ ? kTip : kLumi), kMail};
    auto action = selector(weakSelf<UINaviComView>(), &UINaviComView::popAction, "popAction:");
    // popType_ is the number of items shown, kept within 0 to 5. A value of 4 shows repost,
    // comment, write and the fourth slot, and leaves out mail.
    long shown = std::clamp(popType_, 0L, long(std::size(entries)));
    for (long i = 0; i < shown; ++i) {
      const auto& entry = entries[i];
      auto button = UIButton::buttonWithType(UIButtonType::Custom);
      // Items are 59 points apart: the fifth button sits at 13 + 4 × 59 = 249, and its caption
      // spans 236 to 295.
      button->setFrame(CGRectMake(13 + 59 * CGFloat(i), 6, 38, 38));
      button->setTag(entry.tag);
      setImages(*button, entry.image);
      button->addTarget(action, UIControlEventTouchUpInside);
      panel->addSubview(button);
      auto label = std::make_shared<UILabel>(CGRectMake(59 * CGFloat(i), 38, 59, 22));
      label->setText(entry.title);
      label->setFont(UIFont::systemFontOfSize(12));
      label->setTextAlignment(UITextAlignmentCenter);
      label->setBackgroundColor(UIColor::clearColor());
      panel->addSubview(label);
    }
  } else {
    auto panel = viewWithTag(kMenuPanelTag);
    if (panel) {
      CGRect f = panel->frame();
      // Moving the panel to the bar's right edge inside the animation slides it out; it is removed
      // only in animationStop.
      f.origin.x = kBarWidth;
      panel->setFrame(f);
    }
    auto tool = std::dynamic_pointer_cast<UIButton>(viewWithTag(kToolTag));
    // The delegate hears of the closing only when both a panel and the tool button exist.
    if (panel && tool)
      if (auto delegate = naviDelegate_.lock()) delegate->popAnimal(tool, true);
  }
  UIView::commitAnimations();
}

void UINaviComView::animationStop(const Value&) {
  isInAnimal_ = false;
  // If the menu is open, because the opening has just ended or it was reopened, the panel stays.
  if (isInPop_) return;
  if (auto panel = viewWithTag(kMenuPanelTag)) panel->removeFromSuperview();
  setHeightAboveScreenBottom(kBarHeight);
}

void UINaviComView::popAction(const Value& sender) {
  auto button = sender.object<UIButton>();
  // The menu closes before the delegate hears of the chosen item, whose tag comes from its
  // MenuEntry.
  closeMenu();
  if (auto delegate = naviDelegate_.lock(); delegate && button) delegate->toolBarAction(button);
}

void UINaviComView::swipeAction(const Value& sender) {
  auto recognizer = sender.object<UIGestureRecognizer>();
  // Only swipe recognizers update direction_, but any recognizer is still passed on.
  if (auto swipe = std::dynamic_pointer_cast<UISwipeGestureRecognizer>(recognizer))
    direction_ = static_cast<unsigned long>(swipe->direction());
  if (auto delegate = naviDelegate_.lock(); delegate && recognizer)
    delegate->swipeAction(recognizer);
}

void UINaviComView::joinAction(const Value&) {
  if (auto delegate = naviDelegate_.lock()) delegate->joinTopic();
}

void UINaviComView::showDetailAction(const Value&) {
  if (auto delegate = naviDelegate_.lock()) delegate->showTopicDetail();
}

void UINaviComView::touchesBegan(const UITouchSet&, UIEvent*) {
  // Each new touch resets the recorded direction to 2.
  direction_ = 2;
  isMove_ = false;
}

void UINaviComView::touchesMoved(const UITouchSet&, UIEvent*) {
  isMove_ = true;
}

void UINaviComView::touchesEnded(const UITouchSet&, UIEvent*) {
  // A touch that never moved counts as a tap. It closes an open menu and sends the delegate empty
  // values.
  if (!isMove_) {
    if (isInPop_) closeMenu();
    if (auto delegate = naviDelegate_.lock()) {
      delegate->naviTapAction(Value());
      delegate->willLoadMore(Value());
    }
  }
  isMove_ = false;
}

void UINaviComView::touchesCancelled(const UITouchSet&, UIEvent*) {
  // A cancelled touch never counts as a tap.
  isMove_ = false;
}

NS_CLASS_IMPLEMENTATION(UINaviComView) {}
