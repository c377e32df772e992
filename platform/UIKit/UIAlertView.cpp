/*
 * Builds, lays out and stacks alert boxes. A process-wide list of visible alerts, oldest first,
 * holds each shown alert alive. show appends to it, and showNewest takes every older alert out of
 * its dimmed window and presents only the last one. present rebuilds the labels and buttons from
 * the stored strings, reuses or opens the dimmed window, sizes the box from layOut's natural
 * height clipped to the screen, and centres it. A tap reaches the delegate as clicked, then will
 * dismiss; the alert then leaves the list and its window, the next newest comes back, and the
 * delegate hears did dismiss.
 */
#include "UIKit/UIAlertView.h"

#include <algorithm>
#include <cmath>

#include "Foundation/NSClass.h"
#include "Foundation/ProcessState.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIDimmingView.h"
#include "UIKit/UIFont.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIPromptButtons.h"
#include "UIKit/UIWindow.h"

namespace {

// The box: text inset from its sides, gaps between its parts, and the least room it leaves
// above and below it on the screen.
constexpr CGFloat kInset = 12, kTop = 16, kBottom = 12, kTitleGap = 6, kTextGap = 16,
                  kButtonGap = 8, kScreenMargin = 10;

// Main thread only.  A restart of the process's state takes them away.
std::vector<std::shared_ptr<UIAlertView>>& visible() {
  static std::vector<std::shared_ptr<UIAlertView>> list;
  static ProcessState::Forgetter takeAway(&UIAlertView::removeAllVisibleAlerts);
  takeAway.arm();
  return list;
}

// A missing label, made for empty text, takes no height.
CGFloat textHeight(const std::shared_ptr<UILabel>& label, CGFloat width) {
  return label ? label->sizeThatFits({width, 0}).height : 0;
}

std::shared_ptr<UILabel> textLabel(const std::string& text, std::shared_ptr<UIFont> font,
                                   CGFloat white) {
  // Empty text makes no label, so rebuildViews adds nothing and layOut drops that part's gaps.
  if (text.empty()) return nullptr;
  auto label = std::make_shared<UILabel>(CGRectZero);
  label->setText(text);
  label->setFont(std::move(font));
  label->setTextColor(UIColor::colorWithWhite(white, 1));
  label->setBackgroundColor(UIColor::clearColor());
  label->setTextAlignment(UITextAlignmentCenter);
  label->setLineBreakMode(UILineBreakModeWordWrap);
  label->setNumberOfLines(0);
  return label;
}

}  // namespace

UIAlertView::UIAlertView(std::string title, std::string message,
                         std::weak_ptr<UIAlertViewDelegate> delegate, std::string cancelButtonTitle,
                         std::vector<std::string> otherButtonTitles)
    : UIView(CGRectZero),
      title_(std::move(title)),
      message_(std::move(message)),
      delegate_(std::move(delegate)) {
  // A given cancel button always takes index 0 and the others start at 1; with none they start at
  // 0 and cancelButtonIndex_ stays -1.
  if (!cancelButtonTitle.empty()) {
    buttons_.push_back(std::move(cancelButtonTitle));
    cancelButtonIndex_ = 0;
  }
  for (auto& t : otherButtonTitles) buttons_.push_back(std::move(t));
  // Opaque, so that the screen below cannot blur its words.
  setBackgroundColor(UIColor::colorWithRed(0.1, 0.12, 0.15, 1));
  layer()->setCornerRadius(10);
  layer()->setBorderWidth(1.5);
  layer()->setBorderColor(UIColor::colorWithWhite(1, 0.75)->CGColor());
  layer()->setShadowOpacity(0.5);
  layer()->setShadowRadius(8);
  layer()->setShadowOffset(CGSizeMake(0, 4));
}

std::shared_ptr<UIAlertView> UIAlertView::selfPtr() {
  return std::static_pointer_cast<UIAlertView>(weak_from_this().lock());
}

void UIAlertView::setTitle(std::string title) {
  title_ = std::move(title);
  // While the window is alive the box is rebuilt and resized at once, so the screen shows the new
  // text.
  if (!overlay_.expired()) present();
}

void UIAlertView::setMessage(std::string message) {
  message_ = std::move(message);
  if (!overlay_.expired()) present();
}

long UIAlertView::addButtonWithTitle(std::string title) {
  buttons_.push_back(std::move(title));
  if (!overlay_.expired()) present();
  // The new index is the last slot: with a cancel button and two others, the next added is 3.
  return long(buttons_.size()) - 1;
}

std::string UIAlertView::buttonTitleAtIndex(long index) const {
  if (index < 0 || index >= numberOfButtons()) return {};
  return buttons_[size_t(index)];
}

void UIAlertView::setCancelButtonIndex(long index) {
  // An index out of range, such as 3 with three buttons, leaves no cancel button (-1) rather than
  // an index that matches no button.
  cancelButtonIndex_ = index >= 0 && index < numberOfButtons() ? index : -1;
  if (!overlay_.expired()) present();
}

// Gives 0 unless the cancel button is at 0, then 1; -1 with no buttons or only a cancel button.
long UIAlertView::firstOtherButtonIndex() const {
  for (long i = 0; i < numberOfButtons(); ++i)
    if (i != cancelButtonIndex_) return i;
  return -1;
}

// The views are thrown away and made anew on each present, so they always match the current
// strings and cancel index.
void UIAlertView::rebuildViews() {
  for (auto& b : buttonViews_) b->removeFromSuperview();
  buttonViews_.clear();
  for (auto* label : {&titleLabel_, &messageLabel_}) {
    if (*label) (*label)->removeFromSuperview();
    label->reset();
  }
  titleLabel_ = textLabel(title_, UIFont::boldSystemFontOfSize(17), 1);
  messageLabel_ = textLabel(message_, UIFont::systemFontOfSize(15), 0.9);
  for (const auto& label : {titleLabel_, messageLabel_})
    if (label) addSubview(label);
  // Per index, the cancel button is white on dark grey and the others black on near-white; a tap
  // routes to tapButtonAtIndex with that index.
  addPromptButtons(
      *this, buttons_, UIFont::boldSystemFontOfSize(17),
      [this](long i) -> UIPromptButtonColors {
        if (i == cancelButtonIndex_)
          return {UIColor::whiteColor(), UIColor::colorWithWhite(0.3, 1)};
        return {UIColor::blackColor(), UIColor::colorWithWhite(0.97, 1)};
      },
      [](UIView& alert, long i) { static_cast<UIAlertView&>(alert).tapButtonAtIndex(i); },
      buttonViews_);
}

// Example for buttons: three stacked take 3*42 + 2*8 = 142 points, while two side by side take
// only 42.
CGFloat UIAlertView::layOut(CGSize size, bool place) {
  const CGFloat width = size.width, height = size.height;
  const CGFloat textWidth = width - 2 * kInset;
  const size_t n = buttonViews_.size();
  // Two buttons side by side; otherwise one above the other.
  const CGFloat buttonsHeight = n == 0   ? 0
                                : n == 2 ? kButtonHeight
                                         : CGFloat(n) * kButtonHeight + CGFloat(n - 1) * kButtonGap;
  const CGFloat titleHeight = textHeight(titleLabel_, textWidth);
  CGFloat messageHeight = textHeight(messageLabel_, textWidth);
  const CGFloat textGap = titleLabel_ && messageLabel_ ? kTitleGap : 0;
  const CGFloat belowText = (titleLabel_ || messageLabel_) && n ? kTextGap : 0;
  CGFloat natural =
      kTop + titleHeight + textGap + messageHeight + belowText + buttonsHeight + kBottom;
  // Measuring only returns the natural height and touches no frames; present relies on this before
  // the box has its frame.
  if (!place) return natural;

  // A message too long for the screen is cut to the lines that fit; the buttons stay.
  if (natural > height && messageLabel_) {
    // Example: natural 500 in a height of 400 with a 240-point message and 18-point lines: 240 -
    // 100 = 140, cut to floor(140/18) = 7 lines, 126 points.
    CGFloat line = messageLabel_->font()->lineHeight();
    messageHeight = std::max<CGFloat>(0, messageHeight - (natural - height));
    if (line > 0) messageHeight = std::floor(messageHeight / line) * line;
  }
  CGFloat y = kTop;
  if (titleLabel_) {
    titleLabel_->setFrame(CGRectMake(kInset, y, textWidth, titleHeight));
    y += titleHeight + textGap;
  }
  if (messageLabel_) {
    messageLabel_->setFrame(CGRectMake(kInset, y, textWidth, messageHeight));
    // Clipping keeps the lines cut from the message from spilling over the buttons.
    messageLabel_->setClipsToBounds(true);
  }
  // The buttons are anchored to the bottom, so any spare height stays between the text and the
  // buttons.
  y = height - kBottom - buttonsHeight;
  if (n == 2) {
    // In index order: the cancel button, which comes first, on the left.
    CGFloat w = std::floor((textWidth - kButtonGap) / 2);
    buttonViews_[0]->setFrame(CGRectMake(kInset, y, w, kButtonHeight));
    buttonViews_[1]->setFrame(CGRectMake(width - kInset - w, y, w, kButtonHeight));
    return height;
  }
  // Stacked: the others in index order, the cancel button last.
  std::vector<long> order;
  for (long i = 0; i < long(n); ++i)
    if (i != cancelButtonIndex_) order.push_back(i);
  // The cancel index is checked against the range before it is placed last.
  if (cancelButtonIndex_ >= 0 && cancelButtonIndex_ < long(n)) order.push_back(cancelButtonIndex_);
  for (long i : order) {
    buttonViews_[size_t(i)]->setFrame(CGRectMake(kInset, y, textWidth, kButtonHeight));
    y += kButtonHeight + kButtonGap;
  }
  return height;
}

void UIAlertView::layoutSubviews() {
  layOut(bounds().size, true);
}

void UIAlertView::present() {
  auto self = selfPtr();
  // With no shared_ptr owning the alert there is nothing to put in a window, so nothing happens.
  if (!self) return;
  rebuildViews();
  auto window = overlay_.lock();
  // An existing window is reused; a new one is opened only when the alert has none.
  if (!window) overlay_ = window = UIDimmingView::showWindowWith(self);
  CGSize screen = window->bounds().size;
  // Example on a 320 by 480 screen: width min(284, 300) = 284, height at most 460.
  CGFloat width = std::min(kWidth, screen.width - 2 * kScreenMargin);
  CGFloat height = std::min(layOut({width, 0}, false), screen.height - 2 * kScreenMargin);
  setFrame(CGRectMake(std::floor((screen.width - width) / 2),
                      std::floor((screen.height - height) / 2), width, height));
  // Forcing layout now runs layOut with place set inside the new frame before the box is seen.
  setNeedsLayout();
  layoutIfNeeded();
}

void UIAlertView::withdraw() {
  UIDimmingView::takeAway(overlay_, selfPtr());
}

void UIAlertView::showNewest() {
  auto list = visible();
  // Every alert but the newest leaves its window; the newest is presented only when it has none,
  // so one already on the screen is not rebuilt.
  for (size_t i = 0; i + 1 < list.size(); ++i) list[i]->withdraw();
  if (!list.empty() && list.back()->overlay_.expired()) list.back()->present();
}

void UIAlertView::show() {
  auto self = selfPtr();
  // A second show of a visible alert is ignored, so it is never listed twice.
  if (!self || isVisible()) return;
  visible().push_back(self);
  showNewest();
}

bool UIAlertView::isVisible() const {
  auto& list = visible();
  return std::any_of(list.begin(), list.end(), [&](const auto& a) { return a.get() == this; });
}

void UIAlertView::dismissWithClickedButtonIndex(long buttonIndex, bool) {
  auto self = selfPtr();
  if (!self || !isVisible()) return;
  if (auto d = delegate_.lock()) d->alertViewWillDismissWithButtonIndex(self, buttonIndex);
  // Removal from the list comes before showNewest so that the older alert comes back; did dismiss
  // is heard only after the window is gone.
  std::erase(visible(), self);
  withdraw();
  showNewest();
  if (auto d = delegate_.lock()) d->alertViewDidDismissWithButtonIndex(self, buttonIndex);
}

bool UIAlertView::tapButtonAtIndex(long buttonIndex) {
  auto self = selfPtr();
  // An index out of range or an alert not shown: the delegate hears nothing.
  if (!self || !isVisible() || buttonIndex < 0 || buttonIndex >= numberOfButtons()) return false;
  if (auto d = delegate_.lock()) d->alertViewClickedButtonAtIndex(self, buttonIndex);
  dismissWithClickedButtonIndex(buttonIndex, true);
  return true;
}

std::vector<std::shared_ptr<UIAlertView>> UIAlertView::visibleAlerts() {
  return visible();
}

void UIAlertView::removeAllVisibleAlerts() {
  // The list is taken out and emptied first, then each alert leaves its window with no delegate
  // calls; clear makes it empty whatever state the move left it in.
  auto list = std::move(visible());
  visible().clear();
  for (auto& a : list) a->withdraw();
}

void UIAlertView::describeAttributes(std::string& line) const {
  if (!title_.empty()) line += " title=" + quoted(title_);
  if (!message_.empty()) line += " message=" + quoted(message_);
}

NS_CLASS_IMPLEMENTATION(UIAlertView) {}
