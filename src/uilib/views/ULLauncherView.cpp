/*
 * Lays out a paged launcher: items in pages_ are mirrored index for index by buttons in buttons_,
 * arranged in a grid inside a paging scroll view with a page control below it. Buttons are built
 * on the first layout after the items or the column count change (recreateButtons), and
 * layoutButtons places them and sizes the content for the page count. Holding a button for a
 * second starts editing: the buttons wobble and show close buttons, an empty page is appended, and
 * the held button is dragged. While a button is dragged it is moved in both arrays, overflow
 * spills onto the next page, and holding it near a side edge turns the page. self() wires the weak
 * back-references the first time it runs, so the launcher must already be held by a shared_ptr
 * before any method that calls it.
 */
#include "uilib/views/ULLauncherView.h"

#include <algorithm>
#include <cmath>

#include "Foundation/NSClass.h"
#include "Foundation/NSThread.h"
#include "Foundation/NSTimer.h"
#include "Foundation/ProcessState.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIEvent.h"
#include "UIKit/UIFont.h"
#include "UIKit/UILabel.h"
#include "UIKit/UISwipeGestureRecognizer.h"
#include "UIKit/UITouch.h"
#include "uilib/views/ULLauncherHighlightView.h"

namespace {

constexpr CGFloat kPagerHeight = 20;
constexpr CGFloat kPagerMargin = 5;
constexpr CGFloat kButtonWidth = 110;
constexpr CGFloat kPageInset = 15;
constexpr CGFloat kFirstRowTop = 3;
constexpr double kHoldTime = 1.0;
constexpr double kWobbleTime = 0.07;
constexpr double kSpringLoadTime = 0.5;
constexpr double kSpringTurnTime = 0.3;
constexpr double kDeselectDelay = 0.3;
constexpr double kFastTransition = 0.2;
constexpr double kTransition = 0.3;
constexpr CGFloat kSpringLoadFraction = 0.18;
constexpr CGFloat kWobbleRadians = 1.5 * M_PI / 180.0;

// Which way the next wobble step turns the even buttons: one toggle for every launcher, from
// the right at each start of the process's state.  Main thread only.
bool& wobblesLeft() {
  static ProcessState::Slot<bool> left;
  return *left;
}

}  // namespace

// ---- ULLauncherScrollView

bool ULLauncherScrollView::touchesShouldCancelInContentView(const std::shared_ptr<UIView>&) {
  // While editing, beginEditing turns on content-touch delays, so this returns false and a drag
  // that starts on a button stays with the button instead of scrolling.
  return !delaysContentTouches();
}

void ULLauncherScrollView::touchesBegan(const UITouchSet& touches, UIEvent* event) {
  // isMove_ records whether this touch moved; it is reset at the start of each touch.
  isMove_ = false;
  UIScrollView::touchesBegan(touches, event);
}

void ULLauncherScrollView::touchesMoved(const UITouchSet& touches, UIEvent* event) {
  isMove_ = true;
  UIScrollView::touchesMoved(touches, event);
}

void ULLauncherScrollView::touchesEnded(const UITouchSet& touches, UIEvent* event) {
  // Only a touch that never moved counts as a tap. It is reported to lsDelegate with its location,
  // and the launcher uses it to end editing.
  if (!isMove_) {
    auto touch = touches.anyObject();
    if (auto d = lsDelegate_.lock(); d && touch) d->touchUp(touch->locationInView(this));
  }
  UIScrollView::touchesEnded(touches, event);
}

// ---- ULLauncherView

ULLauncherView::ULLauncherView(CGRect frame) : UIView(frame) {
  // The scroll view leaves 25 points at the bottom for the pager and its margin: a 400-point-tall
  // launcher gets a 375-point scroll view, with the pager at y = 375.
  CGSize size = frame.size;
  scrollView_ = std::make_shared<ULLauncherScrollView>(
      CGRectMake(0, 0, size.width, size.height - kPagerHeight - kPagerMargin));
  scrollView_->setScrollsToTop(false);
  scrollView_->setShowsVerticalScrollIndicator(false);
  scrollView_->setShowsHorizontalScrollIndicator(false);
  scrollView_->setAlwaysBounceHorizontal(true);
  scrollView_->setPagingEnabled(true);
  scrollView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                   UIViewAutoresizingFlexibleHeight);
  // Without a delay, buttons hear touch-down at once, so the one-second hold timer starts as soon
  // as a finger lands.
  scrollView_->setDelaysContentTouches(false);
  scrollView_->setMultipleTouchEnabled(false);
  addSubview(scrollView_);

  pager_ = std::make_shared<ULPageControl>();
  pager_->setDotStyle("launcherPageDot:");
  pager_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin |
                              UIViewAutoresizingFlexibleRightMargin |
                              UIViewAutoresizingFlexibleBottomMargin);
  addSubview(pager_);
}

// Items and the scroll view hold only weak links back here; they are cleared, and both timers are
// invalidated so that neither fires after the launcher has gone.
ULLauncherView::~ULLauncherView() {
  for (auto& page : pages_)
    for (auto& item : page) item->setLauncher({});
  scrollView_->setDelegate({});
  scrollView_->setLsDelegate({});
  if (editHoldTimer_) editHoldTimer_->invalidate();
  if (springLoadTimer_) springLoadTimer_->invalidate();
}

// Every entry point that hands out weak references calls this first. The first call also attaches
// the items added before wiring took place.
std::shared_ptr<ULLauncherView> ULLauncherView::self() {
  auto me = std::static_pointer_cast<ULLauncherView>(shared_from_this());
  if (!configured_) {
    // The scroll view and the pager reach the launcher without keeping it alive, which needs
    // the launcher to be owned first.
    configured_ = true;
    scrollView_->setDelegate(std::static_pointer_cast<UIScrollViewDelegate>(me));
    scrollView_->setLsDelegate(std::static_pointer_cast<ULLauncherScrollViewDelegate>(me));
    std::weak_ptr<ULLauncherView> weak = me;
    pager_->addTarget(selector(weak, &ULLauncherView::pageChanged, "pageChanged"),
                      UIControlEventValueChanged);
    for (auto& page : pages_)
      for (auto& item : page) item->setLauncher(weak);
  }
  return me;
}

void ULLauncherView::layoutSubviews() {
  // Calling self() here makes sure the wiring has happened by the first layout at the latest.
  self();
  UIView::layoutSubviews();
  pager_->setFrame(
      CGRectMake(0, scrollView_->frame().size.height, bounds().size.width, kPagerHeight));
  // Buttons are built lazily here, after the pager and the scroll view have their final frames.
  if (!buttonsBuilt_) recreateButtons();
}

void ULLauncherView::setFrame(CGRect frame) {
  // A new frame changes the page width, so the buttons are placed again at once.
  UIView::setFrame(frame);
  layoutButtons();
}

// ---- model

void ULLauncherView::setPages(const ULLauncherPages& pages) {
  // Old items are detached before the copy. New ones get a live weak link only if the wiring has
  // already happened; otherwise self() attaches them later. The buttons are dropped, and the next
  // layout rebuilds them.
  for (auto& page : pages_)
    for (auto& item : page) item->setLauncher({});
  pages_ = pages;
  std::weak_ptr<ULLauncherView> weak;
  if (configured_) weak = self();
  for (auto& page : pages_)
    for (auto& item : page) item->setLauncher(weak);
  for (auto& page : buttons_)
    for (auto& button : page) button->removeFromSuperview();
  buttons_.clear();
  buttonsBuilt_ = false;
  setNeedsLayout();
}

void ULLauncherView::setColumnCount(long count) {
  if (columnCount_ == count) return;
  columnCount_ = count;
  // Zero makes rowCount() compute the row count again on its next call.
  rowCount_ = 0;
  for (auto& page : buttons_)
    for (auto& button : page) button->removeFromSuperview();
  buttons_.clear();
  buttonsBuilt_ = false;
  setNeedsLayout();
}

CGFloat ULLauncherView::rowHeight() const {
  // A quarter of the scroll view's height, rounded, less 2: a 375-point scroll view gives
  // round(93.75) − 2 = 92.
  return std::round(scrollView_->frame().size.height * 0.25f) - 2;
}

long ULLauncherView::rowCount() {
  if (rowCount_ == 0) {
    CGFloat h = rowHeight();
    // A launcher too short for one row still counts one, so that a page holds something.
    rowCount_ = h > 0 ? std::max<long>(1, long(std::floor(bounds().size.height / h))) : 1;
  }
  return rowCount_;
}

long ULLauncherView::currentPageIndex() const {
  CGFloat width = scrollView_->frame().size.width;
  if (width <= 0) return 0;
  // Rounds down, so a scroll that is halfway still reports the earlier page: an offset of 500 on
  // 320-wide pages gives 1.
  return long(std::floor(scrollView_->contentOffset().x / width));
}

void ULLauncherView::setCurrentPageIndex(long index) {
  scrollView_->setContentOffset(CGPointMake(scrollView_->frame().size.width * index, 0));
}

// Matches by identity, not by URL. The returned pointer points into pages_ and is valid only until
// pages_ changes size.
std::vector<ULLauncherItemPtr>* ULLauncherView::pageWithItem(const ULLauncherItem& item) {
  for (auto& page : pages_)
    for (auto& i : page)
      if (i.get() == &item) return &page;
  return nullptr;
}

std::vector<ULLauncherButtonPtr>* ULLauncherView::pageWithButton(const ULLauncherButton& button) {
  for (auto& page : buttons_)
    for (auto& b : page)
      if (b.get() == &button) return &page;
  return nullptr;
}

// Capacity is columns × rows, for example 3 × 4 = 12. The search starts at the current page, so
// free slots on earlier pages are skipped; if no page has room, an empty page is appended and
// returned.
std::vector<ULLauncherItemPtr>& ULLauncherView::pageWithFreeSpace() {
  size_t capacity = size_t(columnCount_ * rowCount());
  for (size_t p = size_t(std::max<long>(0, currentPageIndex())); p < pages_.size(); ++p)
    if (pages_[p].size() < capacity) return pages_[p];
  pages_.emplace_back();
  return pages_.back();
}

// addItem uses this URL match to refuse a second item with the same URL.
ULLauncherItemPtr ULLauncherView::itemWithURL(const std::string& URL) const {
  for (auto& page : pages_)
    for (auto& item : page)
      if (item->URL() == URL) return item;
  return nullptr;
}

std::optional<std::pair<size_t, size_t>> ULLauncherView::indexPathOfItem(
    const ULLauncherItem& item) const {
  for (size_t p = 0; p < pages_.size(); ++p)
    for (size_t i = 0; i < pages_[p].size(); ++i)
      if (pages_[p][i].get() == &item) return std::make_pair(p, i);
  return std::nullopt;
}

// This depends on buttons_ mirroring pages_ index for index; before the buttons are built, or past
// their end, it returns null.
ULLauncherButtonPtr ULLauncherView::buttonForItem(const ULLauncherItem& item) const {
  auto path = indexPathOfItem(item);
  if (!path || path->first >= buttons_.size() || path->second >= buttons_[path->first].size())
    return nullptr;
  return buttons_[path->first][path->second];
}

void ULLauncherView::updateItemBadge(ULLauncherItem& item) {
  if (auto button = buttonForItem(item)) button->updateBadge();
}

void ULLauncherView::scrollToItem(const ULLauncherItemPtr& item, bool animated) {
  if (!item) return;
  if (auto path = indexPathOfItem(*item))
    scrollView_->setContentOffset(
        CGPointMake(CGFloat(path->first) * scrollView_->frame().size.width, 0), animated);
}

void ULLauncherView::scrollToPage(long page, bool animated) {
  scrollView_->setContentOffset(CGPointMake(CGFloat(page) * scrollView_->frame().size.width, 0),
                                animated);
  // The pager is set here directly, because a set offset does not decelerate and so never reaches
  // scrollViewDidEndDecelerating.
  pager_->setCurrentPage(page);
}

// Null items and duplicate URLs are ignored. The delegate hears about the item before any buttons
// are rebuilt; if the buttons are not built yet, the next layout builds them all.
void ULLauncherView::addItem(const ULLauncherItemPtr& item, bool animated) {
  if (!item || itemWithURL(item->URL())) return;
  auto me = self();
  item->setLauncher(me);
  if (!pages_.empty()) {
    pageWithFreeSpace().push_back(item);
  } else {
    pages_.push_back({item});
  }
  if (auto d = delegate_.lock()) d->launcherViewDidAddItem(*this, item);
  if (buttonsBuilt_) recreateButtons();
  scrollToItem(item, animated);
}

// The button is looked up before the item is erased, because buttonForItem goes through the item's
// index path. The delegate hears about the removal while the item is still linked to the launcher.
void ULLauncherView::removeItem(const ULLauncherItemPtr& item, bool animated) {
  if (!item) return;
  auto* itemPage = pageWithItem(*item);
  if (!itemPage) return;
  auto button = buttonForItem(*item);
  if (auto d = delegate_.lock()) d->launcherViewDidRemoveItem(*this, item);
  item->setLauncher({});
  itemPage->erase(std::find(itemPage->begin(), itemPage->end(), item));
  if (!button) return;
  auto* buttonPage = pageWithButton(*button);
  if (!buttonPage) return;
  buttonPage->erase(std::find(buttonPage->begin(), buttonPage->end(), button));
  // With animation, the other buttons slide into the gap while this one shrinks and fades; it
  // leaves the view tree only when the animation completes.
  if (animated) {
    auto me = self();
    UIView::animateWithDuration(
        kFastTransition,
        [&] {
          layoutButtons();
          button->setTransform(CGAffineTransformMakeScale(0.01, 0.01));
          button->setAlpha(0);
        },
        [button](bool) { button->removeFromSuperview(); });
  } else {
    button->removeFromSuperview();
    layoutButtons();
  }
}

// ---- buttons and layout

ULLauncherButtonPtr ULLauncherView::addButtonWithItem(const ULLauncherItemPtr& item) {
  // The targets hold the launcher weakly, so the buttons do not keep it alive.
  auto button = ULLauncherButton::initWithItem(item);
  std::weak_ptr<ULLauncherView> weak = self();
  button->addTarget(UIControlAction{"buttonTouchedUpInside:", weak,
                                    [weak](UIControl& sender, UIEvent*) {
                                      if (auto me = weak.lock()) me->buttonTouchedUpInside(sender);
                                    }},
                    UIControlEventTouchUpInside);
  button->addTarget(UIControlAction{"buttonTouchedUpOutside:", weak,
                                    [weak](UIControl& sender, UIEvent*) {
                                      if (auto me = weak.lock()) me->buttonTouchedUpOutside(sender);
                                    }},
                    UIControlEventTouchUpOutside);
  button->addTarget(UIControlAction{"buttonTouchedDown:withEvent:", weak,
                                    [weak](UIControl& sender, UIEvent* event) {
                                      if (auto me = weak.lock())
                                        me->buttonTouchedDown(sender, event);
                                    }},
                    UIControlEventTouchDown);
  scrollView_->addSubview(button);
  return button;
}

// Every subview of the scroll view is removed, including the prompt label, and the buttons are
// rebuilt from pages_, so buttons_ mirrors pages_ again.
void ULLauncherView::recreateButtons() {
  self();
  buttonsBuilt_ = true;  // before the layout pass below, which would build them again
  layoutIfNeeded();
  auto subviews = scrollView_->subviews();
  for (auto& view : subviews) view->removeFromSuperview();
  buttons_.clear();
  for (auto& page : pages_) {
    std::vector<ULLauncherButtonPtr> buttonPage;
    for (auto& item : page) buttonPage.push_back(addButtonWithItem(item));
    buttons_.push_back(std::move(buttonPage));
  }
  layoutButtons();
}

// On each page, x starts at the 15-point inset, and a row wraps when the next 110-point button
// would reach the page's edge. On a 320-wide page, buttons go at 15 and 125, then 235 + 110 ≥ 320
// wraps to the next row. Rows step by h − 1 and overlap by one point. An empty page only advances
// the edge.
void ULLauncherView::layoutButtons() {
  layoutIfNeeded();
  CGFloat h = rowHeight();
  CGFloat pageWidth = scrollView_->frame().size.width;
  CGFloat x = kPageInset;
  CGFloat edge = 0;
  for (auto& buttonPage : buttons_) {
    if (buttonPage.empty()) {
      edge += pageWidth;
      x = edge + kPageInset;
      continue;
    }
    CGFloat left = edge + kPageInset;
    edge += pageWidth;
    CGFloat y = kFirstRowTop;
    for (auto& button : buttonPage) {
      CGRect frame = CGRectMake(x, y, kButtonWidth, h);
      // A button under a finger is left where it is.
      if (!button->dragging()) {
        button->setTransform(CGAffineTransformIdentity);
        // A button being dropped still lives in the launcher view, so its grid slot is converted
        // from the scroll view's coordinates into the launcher's.
        button->setFrame(button == dragButton_ ? scrollView_->convertRectToView(frame, this)
                                               : frame);
      }
      x += kButtonWidth;
      if (x + kButtonWidth >= edge) {
        y += h - 1;
        x = left;
      }
    }
    x = edge + kPageInset;
  }
  size_t pageCount = pages_.size();
  // With a single page and a prompt, the prompt fills a second page, and the content and pager
  // count two pages.
  if (pageCount == 1 && !prompt_.empty()) {
    showPrompt();
    pageCount = 2;
  }
  updateContentSize(pageCount);
}

void ULLauncherView::showPrompt() {
  // The tag check keeps repeated layouts from adding a second prompt.
  if (scrollView_->viewWithTag(kPromptTag)) return;
  CGFloat width = scrollView_->frame().size.width;
  // The label fills the second page, inset by 40 points on every side.
  CGRect frame = CGRectInset(CGRectMake(width, 0, width, scrollView_->frame().size.height), 40, 40);
  auto label = std::make_shared<UILabel>(frame);
  label->setTag(kPromptTag);
  label->setText(prompt_);
  label->setFont(UIFont::boldSystemFontOfSize(17));
  label->setBackgroundColor(UIColor::clearColor());
  label->setTextColor(UIColor::colorWithRed(81 / 255.0, 95 / 255.0, 122 / 255.0, 1));
  label->setShadowColor(UIColor::colorWithWhite(1, 0.6));
  label->setShadowOffset(CGSizeMake(0, 1));
  label->setTextAlignment(UITextAlignmentCenter);
  label->setNumberOfLines(0);
  scrollView_->addSubview(label);
}

void ULLauncherView::updateContentSize(size_t pages) {
  CGSize size = CGSizeMake(scrollView_->frame().size.width * CGFloat(pages),
                           scrollView_->frame().size.height);
  // Size and page count are written only when they change.
  if (!CGSizeEqualToSize(scrollView_->contentSize(), size)) scrollView_->setContentSize(size);
  if (pager_->numberOfPages() != long(pages)) pager_->setNumberOfPages(long(pages));
}

// Moves the surplus on a page to the front of the next page, and repeats while the next page
// overflows too. With capacity 12, a page of 13 sends its last button ahead of the next page's
// first. A new page is appended when the last page overflows. An item moves only when its page
// still has one, so pages_ and buttons_ can fall out of step here.
void ULLauncherView::checkButtonOverflow(size_t page) {
  size_t capacity = size_t(columnCount_ * rowCount());
  while (page < buttons_.size() && buttons_[page].size() > capacity) {
    if (page + 1 == buttons_.size()) {
      buttons_.emplace_back();
      pages_.emplace_back();
    }
    while (buttons_[page].size() > capacity) {
      auto button = buttons_[page].back();
      buttons_[page].pop_back();
      buttons_[page + 1].insert(buttons_[page + 1].begin(), button);
      if (!pages_[page].empty()) {
        auto item = pages_[page].back();
        pages_[page].pop_back();
        pages_[page + 1].insert(pages_[page + 1].begin(), item);
      }
    }
    ++page;
  }
}

void ULLauncherView::updatePagerWithContentOffset(CGPoint offset) {
  CGFloat width = scrollView_->frame().size.width;
  if (width <= 0) return;
  // The offset is rounded to the nearest page. On 320-wide pages, an offset of 470 gives
  // floor(310/320) + 1 = 1, and an offset of 500 gives floor(340/320) + 1 = 2.
  pager_->setCurrentPage(long(std::floor((offset.x - width * 0.5) / width)) + 1);
  if (auto d = delegate_.lock()) d->launcherViewUpdatePage(*this, pager_->currentPage());
}

void ULLauncherView::pageChanged() {
  scrollView_->setContentOffset(
      CGPointMake(scrollView_->frame().size.width * CGFloat(pager_->currentPage()), 0));
  // The move has no deceleration to report it: the delegate hears the new page here.
  if (auto d = delegate_.lock()) d->launcherViewUpdatePage(*this, pager_->currentPage());
}

void ULLauncherView::scrollEnabled(bool enabled) {
  scrollView_->setScrollEnabled(enabled);
}

bool ULLauncherView::scrollEnabled() const {
  return scrollView_->isScrollEnabled();
}

// Swipes replace paging: scrolling is switched off, and two recognizers share the action, one with
// the default direction and one set to the left.
void ULLauncherView::setSwipeLeftAndRight(Selector action) {
  scrollView_->setPagingEnabled(false);
  scrollView_->setScrollEnabled(false);
  auto right = std::make_shared<UISwipeGestureRecognizer>(action);
  addGestureRecognizer(right);
  auto left = std::make_shared<UISwipeGestureRecognizer>(action);
  left->setDirection(UISwipeGestureRecognizerDirectionLeft);
  addGestureRecognizer(left);
}

void ULLauncherView::setPagerControlHide(bool) {
  pager_->setHidden(true);
}

// ---- editing

void ULLauncherView::beginEditing() {
  // Content-touch delays are turned on so that drags on buttons are not cancelled. Close targets
  // are added on every entry, because each session's close buttons are new. The empty page
  // appended here gives a dragged button somewhere past the last page to go.
  auto me = self();
  editing_ = true;
  scrollView_->setDelaysContentTouches(true);
  if (auto prompt = scrollView_->viewWithTag(kPromptTag)) prompt->removeFromSuperview();
  std::weak_ptr<ULLauncherView> weak = me;
  for (auto& page : buttons_) {
    for (auto& button : page) {
      button->setEditing(true);
      if (auto close = button->closeButton()) {
        close->addTarget(UIControlAction{"closeButtonTouchedUpInside:", weak,
                                         [weak](UIControl& sender, UIEvent*) {
                                           if (auto l = weak.lock())
                                             l->closeButtonTouchedUpInside(sender);
                                         }},
                         UIControlEventTouchUpInside);
      }
    }
  }
  pages_.emplace_back();
  buttons_.emplace_back();
  updateContentSize(pages_.size());
  // The wobbling_ flag keeps a second wobble chain from starting while one is still running.
  if (!wobbling_) wobble();
  if (auto d = delegate_.lock()) d->launcherViewDidBeginEditing(*this);
}

void ULLauncherView::removeEmptyPages() {
  // Walks backwards, so erasing a page does not shift the pages still to be visited. A page goes
  // only when both its item list and its button list are empty.
  for (size_t p = pages_.size(); p-- > 0;) {
    bool itemsEmpty = pages_[p].empty();
    bool buttonsEmpty = p >= buttons_.size() || buttons_[p].empty();
    if (itemsEmpty && buttonsEmpty) {
      pages_.erase(pages_.begin() + long(p));
      if (p < buttons_.size()) buttons_.erase(buttons_.begin() + long(p));
    }
  }
}

void ULLauncherView::endEditing() {
  editing_ = false;
  scrollView_->setDelaysContentTouches(false);
  // The completion works on this copy, so close buttons released after the fade are the ones that
  // were showing, even if buttons_ changes in the meantime.
  auto buttons = buttons_;
  UIView::animateWithDuration(
      kTransition,
      [&] {
        for (auto& page : buttons) {
          for (auto& button : page) {
            button->setTransform(CGAffineTransformIdentity);
            if (auto close = button->closeButton()) close->setAlpha(0);
          }
        }
      },
      [buttons](bool) {
        for (auto& page : buttons)
          for (auto& button : page) button->setEditing(false);
      });
  // This drops the page that beginEditing appended, if it stayed empty, and any pages that drags
  // emptied.
  removeEmptyPages();
  layoutButtons();
  if (auto d = delegate_.lock()) d->launcherViewDidEndEditing(*this);
}

void ULLauncherView::touchUp(CGPoint) {
  // A tap on empty launcher space ends editing.
  if (editing_) endEditing();
}

// Each step schedules the next step from its completion and stops once editing has ended. Buttons
// at even and odd indices tilt opposite ways, and the dragged button is skipped but still counted,
// so its neighbours keep alternating.
void ULLauncherView::wobble() {
  if (!editing_) {
    wobbling_ = false;
    return;
  }
  wobbling_ = true;
  std::weak_ptr<ULLauncherView> weak = self();
  CGAffineTransform left = CGAffineTransformMakeRotation(kWobbleRadians);
  CGAffineTransform right = CGAffineTransformMakeRotation(-kWobbleRadians);
  long wobbly = 0;
  // Without a button to turn, the step is an empty animation: the next one still comes 0.07 s
  // later.
  UIView::animateWithDuration(
      kWobbleTime,
      [&] {
        long i = 0;
        for (auto& page : buttons_) {
          for (auto& button : page) {
            if (button != dragButton_) {
              ++wobbly;
              if (i % 2)
                button->setTransform(wobblesLeft() ? right : left);
              else
                button->setTransform(wobblesLeft() ? left : right);
            }
            ++i;
          }
        }
      },
      [weak](bool) {
        if (auto me = weak.lock()) me->wobble();
      });
  // The shared direction flips only after a step that actually turned a button.
  if (wobbly >= 1) wobblesLeft() = !wobblesLeft();
}

// ---- the spotlight

void ULLauncherView::beginHighlightItem(const ULLauncherItemPtr& item, std::string text) {
  // One highlight view is made and added to the window, then reused. The button's frame is
  // converted to window coordinates and then adjusted: {100,200,110,92} becomes {102,208,106,88}.
  // With no window, nothing happens.
  auto me = self();
  auto button = item ? buttonForItem(*item) : nullptr;
  auto win = window();
  if (!win) return;
  if (!highlightView_) {
    highlightView_ = std::make_shared<ULLauncherHighlightView>(CGRectZero);
    highlightView_->setParentView(me);
    win->addSubview(highlightView_);
  }
  highlightView_->setText(std::move(text));
  CGRect rect =
      button ? button->superview()->convertRectToView(button->frame(), nullptr) : CGRectZero;
  highlightView_->setHighlightRect(
      CGRectMake(rect.origin.x + 2, rect.origin.y + 8, rect.size.width - 4, rect.size.height - 4));
  highlightView_->setNeedsDisplay();
  highlightView_->appear(true);
}

// The view fades out and is detached. highlightView_ is cleared only if it still points at this
// view.
void ULLauncherView::endHighlightItem(const ULLauncherItemPtr&) {
  auto view = highlightView_;
  if (!view) return;
  std::weak_ptr<ULLauncherView> weak = self();
  UIView::animateWithDuration(
      kFastTransition, [view] { view->setAlpha(0); },
      [weak, view](bool) {
        view->removeFromSuperview();
        view->setParentView(nullptr);
        if (auto me = weak.lock(); me && me->highlightView_ == view) me->highlightView_.reset();
      });
}

// ---- touches and dragging

void ULLauncherView::cancelHoldTimer() {
  if (editHoldTimer_) editHoldTimer_->invalidate();
  editHoldTimer_.reset();
}

void ULLauncherView::buttonTouchedDown(UIControl& sender, UIEvent* event) {
  // When the launcher is not editable, touch-down does nothing, so no hold can ever start editing.
  if (!editable_) return;
  auto button = std::dynamic_pointer_cast<ULLauncherButton>(sender.shared_from_this());
  if (!button) return;
  std::shared_ptr<UITouch> touch = event ? event->allTouches().anyObject() : nullptr;
  // When not editing, a hold of one second starts editing and drags the held button with the same
  // touch, after clearing its pressed look. While editing, touch-down picks the button up at once,
  // unless another button is already being dragged.
  if (!editing_) {
    cancelHoldTimer();
    std::weak_ptr<ULLauncherView> weak = self();
    std::weak_ptr<ULLauncherButton> weakButton = button;
    editHoldTimer_ = NSTimer::scheduledTimerWithTimeInterval(
        kHoldTime, false, [weak, weakButton, touch](const std::shared_ptr<NSTimer>&) {
          auto me = weak.lock();
          auto held = weakButton.lock();
          if (!me) return;
          me->editHoldTimer_.reset();
          me->beginEditing();
          if (!held) return;
          held->setSelected(false);
          held->setHighlighted(false);
          me->startDraggingButton(held, touch);
        });
  } else if (!dragButton_) {
    startDraggingButton(button, touch);
  }
}

void ULLauncherView::buttonTouchedUpInside(UIControl& sender) {
  auto button = std::dynamic_pointer_cast<ULLauncherButton>(sender.shared_from_this());
  if (!button) return;
  // While editing, lifting the dragged button drops it, and a tap on any other button is ignored.
  if (editing_) {
    if (button == dragButton_) startDraggingButton(nullptr, nullptr);
    return;
  }
  // A tap shorter than the hold time cancels editing, shows the button as selected for 0.3 s, and
  // tells the delegate only when the item has a URL.
  cancelHoldTimer();
  button->setSelected(true);
  std::weak_ptr<ULLauncherButton> weakButton = button;
  performAfterDelay(
      [weakButton] {
        if (auto b = weakButton.lock()) b->setSelected(false);
      },
      kDeselectDelay);
  auto item = button->item();
  if (item && !item->URL().empty()) {
    if (auto d = delegate_.lock()) d->launcherViewDidSelectItem(*this, item);
  }
}

void ULLauncherView::buttonTouchedUpOutside(UIControl& sender) {
  if (editing_) {
    if (dragButton_ && &sender == dragButton_.get()) startDraggingButton(nullptr, nullptr);
  } else {
    cancelHoldTimer();
  }
}

// Finds the tile by the identity of its close button and removes that tile's item with animation.
void ULLauncherView::closeButtonTouchedUpInside(UIControl& sender) {
  for (auto& page : buttons_) {
    for (auto& button : page) {
      if (button->closeButton().get() == &sender) {
        auto item = button->item();
        removeItem(item, true);
        return;
      }
    }
  }
}

// A null button drops the current drag. A picked button is moved from the scroll view into the
// launcher with the same on-screen frame, so it stays above the other buttons and can cross page
// bounds.
void ULLauncherView::startDraggingButton(const ULLauncherButtonPtr& button,
                                         const std::shared_ptr<UITouch>& touch) {
  if (springLoadTimer_) springLoadTimer_->invalidate();
  springLoadTimer_.reset();
  auto me = self();
  if (button) {
    button->setTransform(CGAffineTransformIdentity);
    CGRect frame = scrollView_->convertRectToView(button->frame(), this);
    addSubview(button);
    button->setFrame(frame);
    button->layoutIfNeeded();
  }
  auto dropped = dragButton_;
  UIView::animateWithDuration(
      kFastTransition,
      [&] {
        if (dragButton_) {
          dragButton_->setSelected(false);
          dragButton_->setHighlighted(false);
          dragButton_->setDragging(false);
          layoutButtons();
        }
        if (button) {
          dragButton_ = button;
          auto path = indexPathOfItem(*button->item());
          positionOrigin_ = path ? long(path->second) : 0;
          // touchOrigin_ is in the scroll view's coordinates and dragOrigin_ in the launcher's;
          // updateTouch adds the finger's movement to dragOrigin_.
          touchOrigin_ = touch ? touch->locationInView(scrollView_.get()) : button->center();
          dragOrigin_ = button->center();
          dragTouch_ = touch;
          button->setDragging(true);
          // Scrolling is off during a drag, so the finger moves the button instead of the pages.
          scrollView_->setScrollEnabled(false);
        } else {
          scrollView_->setScrollEnabled(true);
        }
      },
      [weak = std::weak_ptr<ULLauncherView>(me), dropped = button ? nullptr : dropped](bool) {
        auto me = weak.lock();
        if (!me || !dropped) return;
        // A drag that started meanwhile keeps its own button.
        if (me->dragButton_ == dropped) me->dragButton_.reset();
        if (dropped->dragging()) return;
        CGRect frame = me->convertRectToView(dropped->frame(), me->scrollView_.get());
        me->scrollView_->addSubview(dropped);
        dropped->setFrame(frame);
      });
}

void ULLauncherView::touchesMoved(const UITouchSet& touches, UIEvent* event) {
  UIView::touchesMoved(touches, event);
  // The button follows only the touch that picked it up, and not while a spring-loaded page turn
  // is running.
  if (dragButton_ && !springing_ && dragTouch_ && touches.containsObject(dragTouch_)) updateTouch();
}

// Lifting the finger only tells the delegate; the button stays dragButton_ until touch-up inside
// or outside drops it.
void ULLauncherView::touchesEnded(const UITouchSet& touches, UIEvent* event) {
  UIView::touchesEnded(touches, event);
  if (dragTouch_ && touches.containsObject(dragTouch_)) {
    if (auto d = delegate_.lock()) d->launcherViewDidEndDragging(*this);
    dragTouch_.reset();
  }
}

// The slot is rounded from the finger's position: x 400, offset 320 and a 110-wide button give
// column round(0.73) = 1; y 150 and a 92-high button give row round(1.63) = 2; with 3 columns that
// is position 7. It is then clamped to the page's size.
void ULLauncherView::updateTouch() {
  CGPoint location = dragTouch_->locationInView(scrollView_.get());
  dragButton_->setCenter(CGPointMake(dragOrigin_.x + (location.x - touchOrigin_.x),
                                     dragOrigin_.y + (location.y - touchOrigin_.y)));
  CGRect dragFrame = dragButton_->frame();
  CGFloat offsetX = scrollView_->contentOffset().x;
  long column = lroundf(float((location.x - offsetX) / dragFrame.size.width));
  long row = lroundf(float(location.y / dragFrame.size.height));
  long position = std::max<long>(0, column + row * columnCount_);
  CGFloat width = scrollView_->frame().size.width;
  size_t page = width > 0 ? size_t(std::max<CGFloat>(0, std::floor(offsetX / width))) : 0;
  if (page < buttons_.size() && position != positionOrigin_) {
    auto& targetButtons = buttons_[page];
    position = std::min<long>(position, long(targetButtons.size()));
    if (position != positionOrigin_) {
      auto button = dragButton_;
      auto item = button->item();
      if (auto* itemPage = pageWithItem(*item))
        itemPage->erase(std::find(itemPage->begin(), itemPage->end(), item));
      if (auto* buttonPage = pageWithButton(*button))
        buttonPage->erase(std::find(buttonPage->begin(), buttonPage->end(), button));
      // Clamped again, because taking the button out of the same page shortened that page by one.
      position = std::min<long>(position, long(buttons_[page].size()));
      bool moved = position != positionOrigin_;
      auto& itemPage = pages_[page];
      // The item's slot is clamped separately, because pages_[page] can be shorter than the button
      // page.
      itemPage.insert(itemPage.begin() + std::min<long>(position, long(itemPage.size())), item);
      buttons_[page].insert(buttons_[page].begin() + position, button);
      // Recording the new slot keeps the same slot from counting as a move again.
      positionOrigin_ = position;
      checkButtonOverflow(page);
      if (moved) {
        if (auto d = delegate_.lock()) d->launcherViewDidMoveItem(*this, item);
        UIView::animateWithDuration(kTransition, [this] { layoutButtons(); });
      }
    }
  }

  // A button whose centre comes within 18 % of its width of either side (19.8 points for 110) arms
  // a 0.5 s timer that carries the direction; moving back toward the middle disarms it.
  CGFloat margin = dragFrame.size.width * kSpringLoadFraction;
  CGFloat centerX = dragButton_->center().x;
  bool nearLeft = centerX - margin < 0;
  bool nearRight = width - centerX - margin < 0;
  if (nearLeft || nearRight) {
    if (!springLoadTimer_) {
      std::weak_ptr<ULLauncherView> weak = self();
      springLoadTimer_ = NSTimer::scheduledTimerWithTimeInterval(
          kSpringLoadTime, selector(weak, &ULLauncherView::springLoadTimer, "springLoadTimer:"),
          Value(nearLeft), false);
    }
  } else if (springLoadTimer_) {
    springLoadTimer_->invalidate();
    springLoadTimer_.reset();
  }
}

// Turns one page toward the edge, but never before the first page or past the last one.
// dragOrigin_ shifts by a page width the opposite way to the scroll, because the touch is read in
// scroll coordinates, and this keeps the button under the finger.
void ULLauncherView::springLoadTimer(const Value& value) {
  auto timer = value.object<NSTimer>();
  bool left = timer ? timer->userInfo().boolValue() : false;
  springLoadTimer_.reset();
  CGFloat width = scrollView_->frame().size.width;
  CGFloat offset = scrollView_->contentOffset().x;
  CGFloat next;
  if (left) {
    next = offset - width;
    if (next < 0) return;
  } else {
    next = offset + width;
    if (next > scrollView_->contentSize().width - width) return;
  }
  scrollView_->setContentOffset(CGPointMake(next, 0), true);
  updatePagerWithContentOffset(CGPointMake(next, 0));
  dragOrigin_.x += left ? width : -width;
  // With −1, the next updateTouch always treats the finger's slot on the new page as a change and
  // inserts the button there.
  positionOrigin_ = -1;
  // For 0.3 s, while the scroll animates, updateTouch is held off.
  springing_ = true;
  std::weak_ptr<ULLauncherView> weak = self();
  performAfterDelay(
      [weak] {
        if (auto me = weak.lock()) me->springing_ = false;
      },
      kSpringTurnTime);
}

// ---- scroll view

void ULLauncherView::scrollViewWillBeginDragging(const std::shared_ptr<UIScrollView>&) {
  // Once scrolling starts, a pending hold is cancelled, so a swipe that began on a button never
  // starts editing.
  cancelHoldTimer();
}

void ULLauncherView::scrollViewDidEndDecelerating(const std::shared_ptr<UIScrollView>&) {
  updatePagerWithContentOffset(scrollView_->contentOffset());
}

NS_CLASS_IMPLEMENTATION(ULLauncherScrollView) {}
// Registers these methods under their selector names, so they can be called by name.
NS_CLASS_IMPLEMENTATION(ULLauncherView) {
  c.method("beginEditing", &ULLauncherView::beginEditing);
  c.method("endEditing", &ULLauncherView::endEditing);
  c.method("scrollEnabled:",
           static_cast<void (ULLauncherView::*)(bool)>(&ULLauncherView::scrollEnabled));
  c.method("layoutButtons", &ULLauncherView::layoutButtons);
  c.method("recreateButtons", &ULLauncherView::recreateButtons);
}
