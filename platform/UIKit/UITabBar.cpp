/*
 * Draws and drives a tab bar: a background view lies under a row of equal-width title buttons.
 * setTabTitles rebuilds the buttons, and each button reports its taps to the bar's tap handler by
 * position. setSelectedIndex recolours the titles and adds or removes a selection indicator view
 * inside each button. The bar holds its background and buttons through weak pointers, and
 * layoutSubviews keeps all of them sized to the bar. A shared appearance object, returned only
 * from system version 5 on, can supply the indicator's image.
 */
#include "UIKit/UITabBar.h"

#include <cstdlib>

#include "CoreGraphics/CGContext.h"
#include "Foundation/NSClass.h"
#include "Foundation/ProcessState.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIDevice.h"
#include "UIKit/UIDrawingHelpers.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImage.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIToolbar.h"

namespace {

// Height of each button's title strip, which ends 2 points above the button's bottom.
constexpr CGFloat kTitleHeight = 13;

class UITabBarBackgroundView : public UIView {
  NS_CLASS_NAMED(UITabBarBackgroundView, UIView, "_UITabBarBackgroundView")
 public:
  UITabBarBackgroundView(CGRect frame, UITabBar* bar) : UIView(frame), bar_(bar) {
    // Takes no touches, so a tap on the background reaches the bar.
    setUserInteractionEnabled(false);
  }
  void drawRect(CGRect) override {
    // The bar's background image, when one is set, fills the view instead of the default dark
    // gradient.
    if (bar_ && bar_->backgroundImage()) {
      bar_->backgroundImage()->drawInRect(bounds());
      return;
    }
    UIDrawBarGradient(bounds(), UIColor::colorWithWhite(0.1, 1));
  }
  UITabBar* bar_;  // the bar owns this view
};

class UITabBarSelectionIndicatorView : public UIView {
  NS_CLASS(UITabBarSelectionIndicatorView, UIView)
 public:
  explicit UITabBarSelectionIndicatorView(CGRect frame) : UIView(frame) {
    setUserInteractionEnabled(false);
  }
  void drawRect(CGRect) override {
    // appearance() is null below system version 5, so older systems always get the drawn rounded
    // rectangle.
    if (auto* appearance = UITabBar::appearance();
        appearance && appearance->selectionIndicatorImage()) {
      appearance->selectionIndicatorImage()->drawInRect(bounds());
      return;
    }
    auto ctx = UIGraphicsGetCurrentContext();
    if (!ctx) return;
    ctx->setFillColorWithColor(UIColor::colorWithWhite(1, 0.18)->CGColor());
    // A translucent white rectangle, inset 2 points, with corners of radius 4.
    addRoundedRect(ctx, CGRectInset(bounds(), 2, 2), 4);
    ctx->fillPath();
  }
};

}  // namespace

NS_CLASS_IMPLEMENTATION(UITabBarBackgroundView) {}
NS_CLASS_IMPLEMENTATION(UITabBarSelectionIndicatorView) {}

void UITabBarAppearance::setSelectionIndicatorImage(std::shared_ptr<UIImage> image) {
  // Only stores the image; indicators already drawn show it when they next redraw.
  indicator_ = std::move(image);
}

UITabBarAppearance* UITabBar::appearance() {
  // What the app set on it goes when the process's state restarts.  Main thread only.
  static ProcessState::Slot<UITabBarAppearance> shared;
  // The appearance lives in a process-state slot, so a restart of that state starts it afresh. The
  // check reads the leading integer of the system version string; for example, "4.3" gives 4 and a
  // null result.
  return std::atoi(UIDevice::currentDevice()->systemVersion().c_str()) >= 5 ? &*shared : nullptr;
}

UITabBarButton::UITabBarButton(CGRect frame, const std::string& title) : UIControl(frame) {
  // Zero frame; the layoutSubviews call at the end places the label for the button's initial
  // frame.
  label_ = std::make_shared<UILabel>(CGRectZero);
  label_->setText(title);
  label_->setFont(UIFont::boldSystemFontOfSize(10));
  label_->setTextColor(UIColor::colorWithWhite(0.6, 1));
  label_->setBackgroundColor(UIColor::clearColor());
  label_->setTextAlignment(UITextAlignmentCenter);
  addSubview(label_);
  layoutSubviews();
}

void UITabBarButton::layoutSubviews() {
  CGRect b = bounds();
  // For example, a button 48 points high puts its 13-point title at y 33.
  label_->setFrame(CGRectMake(0, b.size.height - kTitleHeight - 2, b.size.width, kTitleHeight));
}

UITabBar::UITabBar(CGRect frame) : UIView(frame) {
  auto background = std::make_shared<UITabBarBackgroundView>(bounds(), this);
  // Held weakly; adding it as a subview is what places it in the bar.
  background_ = background;
  addSubview(background);
}

void UITabBar::setBackgroundImage(std::shared_ptr<UIImage> image) {
  backgroundImage_ = std::move(image);
  // drawRect reads the image each time, so marking the view for redraw is enough.
  if (auto background = background_.lock()) background->setNeedsDisplay();
}

std::vector<std::shared_ptr<UITabBarButton>> UITabBar::tabButtons() const {
  std::vector<std::shared_ptr<UITabBarButton>> out;
  // Buttons that no longer exist are skipped, so positions count only the living ones.
  for (auto& weak : buttons_)
    if (auto b = weak.lock()) out.push_back(b);
  return out;
}

void UITabBar::setTabTitles(const std::vector<std::string>& titles) {
  // Old buttons leave the bar and the selection becomes none; the caller must select again after
  // new titles.
  for (auto& b : tabButtons()) b->removeFromSuperview();
  buttons_.clear();
  selected_ = -1;
  for (const auto& title : titles) {
    auto button = std::make_shared<UITabBarButton>(CGRectZero, title);
    // The action captures the bar weakly, so a button's target does not keep its bar alive.
    std::weak_ptr<UITabBar> weakBar = weakSelf<UITabBar>();
    button->addTarget(UIControlAction{"_tabBarItemClicked:", weakBar,
                                      [weakBar](UIControl& sender, UIEvent*) {
                                        if (auto bar = weakBar.lock()) bar->tapped(sender);
                                      }},
                      UIControlEventTouchUpInside);
    buttons_.push_back(button);
    addSubview(button);
  }
  // Old and new buttons alike are resized at once.
  layoutSubviews();
}

void UITabBar::tapped(UIControl& button) {
  auto buttons = tabButtons();
  // Matches the tapped control by identity and reports its position in tabButtons, and does so
  // only when a handler is set.
  for (size_t i = 0; i < buttons.size(); ++i)
    if (buttons[i].get() == &button && tapHandler_) tapHandler_(i);
}

void UITabBar::setSelectedIndex(long index) {
  auto buttons = tabButtons();
  // An index out of range, such as 3 with three buttons, clears the selection.
  if (index < 0 || size_t(index) >= buttons.size()) index = -1;
  selected_ = index;
  for (size_t i = 0; i < buttons.size(); ++i) {
    auto& button = buttons[i];
    bool selected = long(i) == index;
    button->setSelected(selected);
    button->titleLabel()->setTextColor(selected ? UIColor::whiteColor()
                                                : UIColor::colorWithWhite(0.6, 1));
    std::shared_ptr<UIView> indicator;
    // The indicator is found by class among the button's subviews, so nothing else stores it.
    for (auto& sub : button->subviews())
      if (sub->isKindOfClass("UITabBarSelectionIndicatorView")) indicator = sub;
    if (selected && !indicator) {
      // Inserted at index 0 so that it lies under the title label.
      button->insertSubview(std::make_shared<UITabBarSelectionIndicatorView>(button->bounds()), 0);
    } else if (!selected && indicator) {
      indicator->removeFromSuperview();
    }
  }
}

void UITabBar::layoutSubviews() {
  CGRect b = bounds();
  // Resized only while it is still the bar's own subview; it is never added back here.
  if (auto background = background_.lock(); background && background->superview().get() == this)
    background->setFrame(b);
  auto buttons = tabButtons();
  if (buttons.empty()) return;
  // Even split: for example, 320 points and four buttons give widths of 80 at x 0, 80, 160 and
  // 240.
  CGFloat w = b.size.width / CGFloat(buttons.size());
  for (size_t i = 0; i < buttons.size(); ++i) {
    // Buttons start 1 point down, so the top line of the background stays visible.
    buttons[i]->setFrame(CGRectMake(w * CGFloat(i), 1, w, b.size.height - 1));
    for (auto& sub : buttons[i]->subviews())
      if (sub->isKindOfClass("UITabBarSelectionIndicatorView")) sub->setFrame(buttons[i]->bounds());
  }
}

NS_CLASS_IMPLEMENTATION(UITabBarButton) {}
NS_CLASS_IMPLEMENTATION(UITabBar) {}
