/*
 * Builds a sheet of buttons that rises from the bottom of a dimming window. At construction
 * buttons_ gets the destructive title first and the cancel title last; the indexes can be changed
 * later. showInView builds the label and buttons, adds the sheet to the shown() list and places it
 * at the bottom. A tap tells the delegate and then dismisses the sheet. Dismissal leaves shown()
 * at once, slides the sheet down and finally takes the overlay away and tells the delegate. A
 * restart of the process's state removes every shown sheet without telling delegates.
 */
#include "UIKit/UIActionSheet.h"

#include <algorithm>

#include "Foundation/NSClass.h"
#include "Foundation/ProcessState.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIBarButtonItem.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIDimmingView.h"
#include "UIKit/UIFont.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIPromptButtons.h"
#include "UIKit/UIWindow.h"

namespace {

constexpr CGFloat kMargin = 20, kGap = 8;

// Main thread only.  A restart of the process's state takes them away.
std::vector<std::shared_ptr<UIActionSheet>>& shown() {
  static std::vector<std::shared_ptr<UIActionSheet>> list;
  // The forgetter is made once and armed on every access, so each restart after a sheet was shown
  // clears the list.
  static ProcessState::Forgetter takeAway(&UIActionSheet::removeAllVisibleActionSheets);
  takeAway.arm();
  return list;
}

}  // namespace

UIActionSheet::UIActionSheet(std::string title, std::weak_ptr<UIActionSheetDelegate> delegate,
                             std::string cancelButtonTitle, std::string destructiveButtonTitle,
                             std::vector<std::string> otherButtonTitles)
    : UIView(CGRectZero), title_(std::move(title)), delegate_(std::move(delegate)) {
  setBackgroundColor(UIColor::colorWithRed(0.1, 0.12, 0.15, 0.92));
  if (!destructiveButtonTitle.empty()) {
    // Example: destructive "Delete", others ["Copy", "Move"] and cancel "Cancel" give indexes 0 to
    // 3, with destructiveIndex_ 0 and cancelIndex_ 3.
    destructiveIndex_ = 0;
    buttons_.push_back(std::move(destructiveButtonTitle));
  }
  for (auto& t : otherButtonTitles) buttons_.push_back(std::move(t));
  if (!cancelButtonTitle.empty()) {
    cancelIndex_ = long(buttons_.size());
    buttons_.push_back(std::move(cancelButtonTitle));
  }
}

// Null when the sheet is not owned by a shared_ptr, in which case showInView does nothing.
std::shared_ptr<UIActionSheet> UIActionSheet::selfPtr() {
  return std::static_pointer_cast<UIActionSheet>(weak_from_this().lock());
}

void UIActionSheet::setTitle(std::string title) {
  title_ = std::move(title);
  if (visible_) rebuildButtons();
}

long UIActionSheet::addButtonWithTitle(std::string title) {
  buttons_.push_back(std::move(title));
  if (visible_) rebuildButtons();
  // The new button's index: the count before it was added.
  return long(buttons_.size()) - 1;
}

std::string UIActionSheet::buttonTitleAtIndex(long index) const {
  if (index < 0 || index >= numberOfButtons()) return {};
  return buttons_[size_t(index)];
}

void UIActionSheet::setCancelButtonIndex(long index) {
  // An out-of-range index becomes -1, meaning no cancel button.
  cancelIndex_ = index >= 0 && index < numberOfButtons() ? index : -1;
}

void UIActionSheet::setDestructiveButtonIndex(long index) {
  destructiveIndex_ = index >= 0 && index < numberOfButtons() ? index : -1;
}

long UIActionSheet::firstOtherButtonIndex() const {
  // Example: with the buttons above this is 1. When only cancel and destructive buttons exist it
  // is -1.
  for (long i = 0; i < numberOfButtons(); ++i)
    if (i != cancelIndex_ && i != destructiveIndex_) return i;
  return -1;
}

void UIActionSheet::rebuildButtons() {
  // The old views are removed first, so rebuilding while shown does not duplicate them.
  for (auto& b : buttonViews_) b->removeFromSuperview();
  buttonViews_.clear();
  if (titleLabel_) titleLabel_->removeFromSuperview();
  titleLabel_.reset();
  if (!title_.empty()) {
    auto label = std::make_shared<UILabel>(CGRectZero);
    label->setText(title_);
    label->setFont(UIFont::systemFontOfSize(13));
    label->setTextColor(UIColor::colorWithWhite(0.85, 1));
    label->setBackgroundColor(UIColor::clearColor());
    label->setTextAlignment(UITextAlignmentCenter);
    label->setNumberOfLines(0);
    titleLabel_ = label;
    addSubview(label);
  }
  // buttonViews_ is filled in index order, which layoutSubviews relies on when it indexes it by
  // button number.
  addPromptButtons(
      *this, buttons_, UIFont::boldSystemFontOfSize(19),
      [this](long i) -> UIPromptButtonColors {
        if (i == destructiveIndex_)
          return {UIColor::whiteColor(), UIColor::colorWithRed(0.85, 0.15, 0.1, 1)};
        if (i == cancelIndex_) return {UIColor::whiteColor(), UIColor::colorWithWhite(0.3, 1)};
        return {UIColor::blackColor(), UIColor::colorWithWhite(0.97, 1)};
      },
      [](UIView& sheet, long i) { static_cast<UIActionSheet&>(sheet).tapped(i); }, buttonViews_);
  setNeedsLayout();
}

// Mirrors layoutSubviews and adds one more gap below the last button. Example: with no title and 3
// buttons, one of them cancel, kGap 8 and button height h, the height is 16 + 3(h + 8) + 8 + 8 =
// 3h + 56.
CGFloat UIActionSheet::heightForWidth(CGFloat width) {
  CGFloat y = kGap * 2;
  if (titleLabel_) {
    CGSize s = titleLabel_->sizeThatFits({width - 2 * kMargin, 0});
    y += s.height + kGap * 2;
  }
  for (long i = 0; i < numberOfButtons(); ++i)
    y += kButtonHeight + kGap + (i == cancelIndex_ ? kGap : 0);
  return y + kGap;
}

void UIActionSheet::layoutSubviews() {
  CGFloat width = bounds().size.width;
  CGFloat y = kGap * 2;
  if (titleLabel_) {
    CGSize s = titleLabel_->sizeThatFits({width - 2 * kMargin, 0});
    titleLabel_->setFrame(CGRectMake(kMargin, y, width - 2 * kMargin, s.height));
    y += s.height + kGap * 2;
  }
  // In index order, the cancel button last and set apart.
  std::vector<long> order;
  for (long i = 0; i < numberOfButtons(); ++i)
    if (i != cancelIndex_) order.push_back(i);
  if (cancelIndex_ >= 0) order.push_back(cancelIndex_);
  for (long i : order) {
    if (i == cancelIndex_) y += kGap;
    buttonViews_[size_t(i)]->setFrame(CGRectMake(kMargin, y, width - 2 * kMargin, kButtonHeight));
    y += kButtonHeight + kGap;
  }
}

void UIActionSheet::showInView(const std::shared_ptr<UIView>& view) {
  auto self = selfPtr();
  auto window = view ? view->window() : nullptr;
  // A view outside any window, a sheet without an owning shared_ptr, or a sheet already shown, all
  // make this call do nothing.
  if (!self || !window || visible_) return;
  if (auto d = delegate_.lock()) d->willPresentActionSheet(self);
  visible_ = true;
  shown().push_back(self);
  rebuildButtons();
  auto dimmed = UIDimmingView::showWindowWith(self);
  overlay_ = dimmed;
  CGRect b = dimmed->bounds();
  CGFloat height = heightForWidth(b.size.width);
  // The sheet is pinned to the bottom of the dimming view, full width.
  setFrame(CGRectMake(0, b.size.height - height, b.size.width, height));
  std::weak_ptr<NSObject> weak = weak_from_this();
  UIView::animateWithDuration(kAnimationDuration, {}, [weak](bool) {
    auto s = std::static_pointer_cast<UIActionSheet>(weak.lock());
    // didPresent is skipped when the sheet was dismissed before the animation finished.
    if (!s || !s->visible_) return;
    if (auto d = s->delegate_.lock()) d->didPresentActionSheet(s);
  });
}

void UIActionSheet::showFromBarButtonItem(const std::shared_ptr<UIBarButtonItem>& item, bool) {
  // The item's view when a bar shows it, else the key window.
  std::shared_ptr<UIView> from = item ? item->view() : nullptr;
  // Falls back to the key window when the item has no view or its view is in no window.
  if (!from || !from->window()) {
    auto application = UIApplication::sharedApplication();
    from = application ? application->keyWindow() : nullptr;
  }
  showInView(from);
}

void UIActionSheet::showFromRect(CGRect, const std::shared_ptr<UIView>& view, bool) {
  showInView(view);
}

void UIActionSheet::tapped(long index) {
  auto self = selfPtr();
  if (!visible_) return;
  // The delegate hears of the click before dismissal starts. If it dismisses the sheet itself, the
  // second dismissal finds visible_ false and does nothing.
  if (auto d = delegate_.lock()) d->actionSheetClickedButtonAtIndex(self, index);
  dismissWithClickedButtonIndex(index, true);
}

void UIActionSheet::dismissWithClickedButtonIndex(long index, bool animated) {
  auto self = selfPtr();
  if (!self || !visible_) return;
  // Leaving shown() before telling the delegate means visibleActionSheets no longer lists this
  // sheet during willDismiss.
  visible_ = false;
  std::erase(shown(), self);
  if (auto d = delegate_.lock()) d->actionSheetWillDismissWithButtonIndex(self, index);
  // finish holds a strong reference, so the sheet lives until the overlay is gone even if nobody
  // else keeps it.
  auto finish = [self, index] {
    UIDimmingView::takeAway(self->overlay_, self);
    if (auto d = self->delegate_.lock()) d->actionSheetDidDismissWithButtonIndex(self, index);
  };
  if (!animated) {
    finish();
    return;
  }
  // Down and out; the sheet takes no more touches on its way.
  setUserInteractionEnabled(false);
  CGRect f = frame();
  // The sheet moves down by its own height, which takes it off the bottom edge.
  setFrame(CGRectOffset(f, 0, f.size.height));
  UIView::animateWithDuration(kAnimationDuration, {}, [self, finish](bool) {
    // Interaction is enabled again so the same sheet can be shown once more.
    self->setUserInteractionEnabled(true);
    finish();
  });
}

std::vector<std::shared_ptr<UIActionSheet>> UIActionSheet::visibleActionSheets() {
  return shown();
}

void UIActionSheet::removeAllVisibleActionSheets() {
  // The list is moved out and then cleared, so it is empty even though a moved-from vector's
  // contents are left unspecified. Delegates are not told, and nothing animates.
  auto list = std::move(shown());
  shown().clear();
  for (auto& s : list) {
    s->visible_ = false;
    UIDimmingView::takeAway(s->overlay_, s);
  }
}

void UIActionSheet::describeAttributes(std::string& line) const {
  // Only a non-empty title is written, quoted.
  if (!title_.empty()) line += " title=" + quoted(title_);
}

NS_CLASS_IMPLEMENTATION(UIActionSheet) {}
