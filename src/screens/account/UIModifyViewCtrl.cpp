/*
 * Shows the channel editor: a paged grid of tiles, one per choosable channel of the catalogue,
 * where a tap ticks or unticks a channel. addNewChannel reloads the catalogue into dataMuti_ and
 * lays out the tiles, tagging each with its catalogue index. Taps and selectAll change the items
 * in dataMuti_ and record newly ticked indexes in modifyIndex_. save turns modifyIndex_ into the
 * newly ticked types, reorders the catalogue with sortItemByAdd and hands it on, then posts two
 * notifications and closes. The page control is found again through the container's tag, so
 * loadView must run before addNewChannel lays out the grid.
 */
#include "screens/account/UIModifyViewCtrl.h"

#include <algorithm>

#include "Foundation/NSClass.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIPageControl.h"
#include "core/DayTheme.h"
#include "core/NSGlobe.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/RequestType.h"
#include "core/UIBkImageView.h"
#include "ui/framework/UIYBButton.h"

// Registers the action names under which buttons and selectors reach these methods.
NS_CLASS_IMPLEMENTATION(UIModifyViewCtrl) {
  c.method("addNewChannel", &UIModifyViewCtrl::addNewChannel);
  c.method("channelSelect:", &UIModifyViewCtrl::channelSelect);
  c.method("selectAll:", &UIModifyViewCtrl::selectAll);
  c.method("save:", &UIModifyViewCtrl::save);
  c.method("back:", &UIModifyViewCtrl::back);
}

namespace {

// The template number of the editor's own channel; sortItemByAdd moves newly ticked channels in
// front of it.
constexpr int kEditorTemplate = 50;
// The templates whose channels stay where the app puts them.
constexpr int kFixedTemplates[] = {50, 4, 1, 5, 3, 7, 11, 10, 12, 13, 15};
// The tile background by place on the page.
constexpr int kTileImages[] = {5, 4, 1, 3, 2, 1, 3, 2};

// Shared style for the two bar buttons: a custom button with a background image, a 14-point system
// font and the theme's font colour.
std::shared_ptr<UIButton> editorBarButton(CGRect frame, std::string_view image,
                                          const std::string& title) {
  auto button = UIButton::buttonWithType(UIButtonType::Custom);
  button->setFrame(frame);
  button->setBackgroundImage(UIImage::imageNamed(image), UIControlStateNormal);
  button->setTitle(title, UIControlStateNormal);
  button->titleLabel()->setFont(UIFont::systemFontOfSize(14));
  button->setTitleColor(UIBkImageView::getFontColor(), UIControlStateNormal);
  return button;
}

}  // namespace

UIModifyViewCtrl::~UIModifyViewCtrl() = default;

// A channel is choosable only when it is not marked fixed and listKindNumber of its templateId is
// not in kFixedTemplates.
bool UIModifyViewCtrl::isEditable(const ChannelItem& item) {
  int number = listKindNumber(item.templateId);
  return !item.isFixed && std::find(std::begin(kFixedTemplates), std::end(kFixedTemplates),
                                    number) == std::end(kFixedTemplates);
}

// The interface file's views: the bar with "返回" and "保存", and the container (tag 10) that
// holds the paged grid and receives its page control.
void UIModifyViewCtrl::loadView() {
  // The scroll view built below is 290 points wide, and that width is the page width addNewChannel
  // uses to place tiles and size the content.
  UIBaseViewCtrl::loadView();
  auto root = view();
  root->setBackgroundColor(UIBkImageView::getBkColor());
  auto bar = std::make_shared<UIImageView>(CGRectMake(0, 0, 320, 44));
  bar->setImage(UIImage::imageNamed(isDayTheme() ? "topBar" : "topBar_theme1"));
  root->addSubview(bar);
  auto back = editorBarButton(CGRectMake(5, 6, 56, 32), isDayTheme() ? "leftBtn" : "leftBtn_theme1",
                              "返回");
  back->addTarget(selector(weakSelf<UIModifyViewCtrl>(), &UIModifyViewCtrl::back, "back:"),
                  UIControlEventTouchUpInside);
  root->addSubview(back);
  auto save = editorBarButton(CGRectMake(262, 6, 56, 32),
                              isDayTheme() ? "sendBtn" : "sendBtn_theme1", "保存");
  save->addTarget(selector(weakSelf<UIModifyViewCtrl>(), &UIModifyViewCtrl::save, "save:"),
                  UIControlEventTouchUpInside);
  root->addSubview(save);
  auto title = std::make_shared<UILabel>(CGRectMake(60, 0, 200, 44));
  title->setText("定制频道");
  title->setFont(UIFont::systemFontOfSize(17));
  title->setTextAlignment(UITextAlignmentCenter);
  title->setBackgroundColor(UIColor::clearColor());
  title->setTextColor(UIBkImageView::getFontColor());
  root->addSubview(title);
  auto hint = std::make_shared<UILabel>(CGRectMake(15, 54, 290, 20));
  hint->setText("勾选要在主页显示的频道");
  hint->setFont(UIFont::systemFontOfSize(14));
  hint->setBackgroundColor(UIColor::clearColor());
  hint->setTextColor(UIBkImageView::getFontColor());
  root->addSubview(hint);
  auto container = std::make_shared<UIView>(CGRectMake(0, 84, 320, 200));
  container->setTag(kContainerTag);
  root->addSubview(container);
  scrollView_ = std::make_shared<UIScrollView>(CGRectMake(20, 0, 290, 140));
  scrollView_->setShowsHorizontalScrollIndicator(false);
  container->addSubview(scrollView_);
}

// The grid is built here, once the view and scrollView_ exist.
void UIModifyViewCtrl::viewDidLoad() {
  UIBaseViewCtrl::viewDidLoad();
  addNewChannel();
}

// The catalogue is reloaded even when there is no scroll view yet; a missing catalogue becomes an
// empty one.
void UIModifyViewCtrl::addNewChannel() {
  modifyIndex_.clear();
  dataMuti_ = ChannelItem::channelItemArray().value_or(ChannelItemArray{});
  if (!scrollView_) return;
  // Removing the old tiles and any old pager first keeps repeated calls from stacking tiles or
  // page controls.
  for (const auto& tile : tiles()) tile->removeFromSuperview();
  CGRect frame = scrollView_->frame();
  auto pager =
      std::make_shared<UIPageControl>(CGRectMake(10, frame.size.height + 35, frame.size.width, 20));
  // The pager's tag is the scroll view's tag plus 3; scrollViewDidEndDecelerating finds it again
  // by the same rule.
  pager->setTag(scrollView_->tag() + 3);
  if (auto container = view()->viewWithTag(kContainerTag)) {
    if (auto old = container->viewWithTag(scrollView_->tag() + 3);
        old && std::dynamic_pointer_cast<UIPageControl>(old))
      old->removeFromSuperview();
    container->addSubview(pager);
  }
  scrollView_->setPagingEnabled(true);
  scrollView_->setDelegate(weakSelf<UIModifyViewCtrl>());

  // placed counts only the tiles shown, so skipped items leave gaps in the tile tags but not in
  // the grid.
  int placed = 0, pages = 0;
  CGFloat y = 0;
  for (size_t index = 0; index < dataMuti_.size(); ++index) {
    const auto& item = dataMuti_[index];
    if (!item || !isEditable(*item)) continue;
    if (placed % kTilesPerPage == 0) {
      ++pages;
      y = 0;
    }
    // Tiles fill rows of four and two rows a page. For the sixth tile (placed 5, page 1) the frame
    // is x = 1 × 72.5 = 72.5, y = 72.5. For the ninth tile (placed 8) a second page starts, y
    // resets to 0 and x = 0 + 1 × 290 = 290.
    auto tile = std::make_shared<UIYBButton>(CGRectMake(
        (placed % 4) * kTileStep + (pages - 1) * frame.size.width, y, kTileSize, kTileSize));
    // The tag is the catalogue index, which every handler uses to find the tile's item in
    // dataMuti_.
    tile->setTag(long(index));
    tile->setBackgroundImage(
        UIImage::imageNamed("channelItem" + std::to_string(kTileImages[placed % kTilesPerPage])),
        UIControlStateNormal);
    tile->setTitle(item->name, UIControlStateNormal);
    tile->titleLabel()->setNumberOfLines(0);
    tile->titleLabel()->setFont(UIFont::boldSystemFontOfSize(11));
    tile->titleLabel()->setLineBreakMode(UILineBreakModeCharacterWrap);
    tile->titleLabel()->setFrame(tile->bounds());
    tile->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Fill);
    tile->setTitleEdgeInsets(UIEdgeInsetsMake(0, 12, 0, 5));
    tile->addTarget(
        selector(weakSelf<UIModifyViewCtrl>(), &UIModifyViewCtrl::channelSelect, "channelSelect:"),
        UIControlEventTouchUpInside);
    scrollView_->addSubview(tile);
    ++placed;
    // After every fourth tile the next row starts 72.5 points lower; the page check above resets y
    // after eight.
    if (placed % 4 == 0) y += kTileStep;
    // Channels already shown start ticked, but they are not recorded in modifyIndex_, so they do
    // not count as newly ticked.
    if (item->isShowByUser) {
      addTick(tile);
      tile->setState(1);
    }
  }
  scrollView_->setContentSize(CGSizeMake(pages * frame.size.width, frame.size.height));
  pager->setNumberOfPages(pages);
  modifyIndex_.clear();
}

// Only the UIYBButton subviews count, so scroll indicators and the tick images inside tiles are
// never taken for tiles.
std::vector<std::shared_ptr<UIYBButton>> UIModifyViewCtrl::tiles() const {
  std::vector<std::shared_ptr<UIYBButton>> out;
  if (!scrollView_) return out;
  for (const auto& sub : scrollView_->subviews())
    if (auto tile = std::dynamic_pointer_cast<UIYBButton>(sub)) out.push_back(tile);
  return out;
}

// The tick is 18 × 18 and set 2 points in from the tile's bottom-right corner; for a 62-point tile
// that is at (42, 42).
void UIModifyViewCtrl::addTick(const std::shared_ptr<UIYBButton>& tile) {
  CGSize size = tile->frame().size;
  auto tick = std::make_shared<UIImageView>(CGRectMake(size.width - 20, size.height - 20, 18, 18));
  tick->setImage(UIImage::imageNamed("channelSelect"));
  tick->setTag(kTickTag);
  tile->addSubview(tick);
}

// A sender that is no tile, or whose tag is not the index of a present item, is ignored.
void UIModifyViewCtrl::channelSelect(const Value& sender) {
  auto tile = sender.object<UIYBButton>();
  if (!tile) return;
  long index = tile->tag();
  if (index < 0 || size_t(index) >= dataMuti_.size() || !dataMuti_[size_t(index)]) return;
  // viewWithTag also matches the receiver itself, so a tile whose own tag equals kTickTag is not
  // mistaken for its tick. Unticking a channel that was shown from the start erases nothing from
  // modifyIndex_, and ticking it again records it as newly ticked.
  if (auto tick = tile->viewWithTag(kTickTag); tick && tick != tile) {
    tick->removeFromSuperview();
    modifyIndex_.erase(int(index));
  } else {
    addTick(tile);
    modifyIndex_[int(index)] = int(index);
  }
  tile->setState(tile->state() ? 0 : 1);
  auto& item = dataMuti_[size_t(index)];
  // The item's shown flag follows the tile's new state.
  item->isShowByUser = tile->state() != 0;
  item->isShowNews = !item->isShowNews;
}

// Ticks every tile. Only tiles that had no tick are recorded, have isShowNews flipped and get a
// tick image, so already ticked tiles get no second tick.
void UIModifyViewCtrl::selectAll(const Value&) {
  for (const auto& tile : tiles()) {
    long index = tile->tag();
    if (index < 0 || size_t(index) >= dataMuti_.size() || !dataMuti_[size_t(index)]) continue;
    auto& item = dataMuti_[size_t(index)];
    tile->setState(1);
    item->isShowByUser = true;
    if (auto tick = tile->viewWithTag(kTickTag); !tick || tick == tile) {
      modifyIndex_[int(index)] = int(index);
      item->isShowNews = !item->isShowNews;
      addTick(tile);
    }
  }
}

// Sets the pager to the page the scroll view stopped on; for example, an offset of 580 with a
// width of 290 gives page 2. A zero width returns early, avoiding division by zero.
void UIModifyViewCtrl::scrollViewDidEndDecelerating(
    const std::shared_ptr<UIScrollView>& scrollView) {
  if (!scrollView) return;
  CGFloat width = scrollView->frame().size.width;
  if (width <= 0) return;
  auto container = view()->viewWithTag(kContainerTag);
  auto pager =
      container
          ? std::dynamic_pointer_cast<UIPageControl>(container->viewWithTag(scrollView->tag() + 3))
          : nullptr;
  if (pager) pager->setCurrentPage(long(scrollView->contentOffset().x / width));
}

// Each listed type is used up by the first item that matches it. Example: catalogue [A(1),
// E(editor), B(2), C(3)] with types [3]. A is copied, E is copied and insertAt becomes 1, and B is
// copied. C is inserted at 1, which gives [A, C, E, B]. Matching items before the editor stay
// where they are, and they still use up their type.
ChannelItemArray UIModifyViewCtrl::sortItemByAdd(const ChannelItemArray& catalogue,
                                                 const std::vector<int>& types) {
  // With nothing newly ticked, the catalogue comes back unchanged.
  if (types.empty()) return catalogue;
  std::vector<int> remaining = types;
  ChannelItemArray out;
  std::optional<size_t> insertAt;
  for (size_t i = 0; i < catalogue.size(); ++i) {
    const auto& item = catalogue[i];
    if (item && listKindNumber(item->templateId) == kEditorTemplate) {
      out.push_back(item);
      insertAt = i;
      continue;
    }
    auto used = item ? std::find(remaining.begin(), remaining.end(), item->type) : remaining.end();
    if (used == remaining.end() || !insertAt) {
      out.push_back(item);
      if (used != remaining.end()) remaining.erase(used);
      continue;
    }
    remaining.erase(used);
    out.insert(out.begin() + long(*insertAt), item);
    // Moving insertAt past each inserted item keeps several moved channels in catalogue order
    // ahead of the editor.
    ++*insertAt;
  }
  return out;
}

void UIModifyViewCtrl::save(const Value&) {
  std::vector<int> types;
  // firstType stays -1 when nothing was newly ticked.
  int firstType = -1;
  // Ascending tile index: the first is the channel with the smallest index.
  for (const auto& [index, unused] : modifyIndex_) {
    if (index < 0 || size_t(index) >= dataMuti_.size() || !dataMuti_[size_t(index)]) continue;
    int type = dataMuti_[size_t(index)]->type;
    if (types.empty()) firstType = type;
    types.push_back(type);
  }
  auto ordered = sortItemByAdd(dataMuti_, types);
  // The reordered catalogue is stored, and the page number it returns goes out as text in the
  // first notification.
  int page = ChannelItem::updateChannelInfo(ordered, firstType);
  ValueArray added = makeArray();
  for (int type : types) added->addObject(Value(type));
  postNotification(kNewChannelsAdded, Value::arrayOf({Value(std::to_string(page)), Value(added)}),
                   RequestType::ChannelsAddedToPage);
  // The profile lists the type of every tile whose state is nonzero, in subview order, each after
  // a comma; ticked types 7 and 9 give ",7,9".
  std::string profile;
  for (const auto& tile : tiles()) {
    long index = tile->tag();
    if (!tile->state() || index < 0 || size_t(index) >= dataMuti_.size() ||
        !dataMuti_[size_t(index)])
      continue;
    profile += "," + std::to_string(dataMuti_[size_t(index)]->type);
  }
  postNotification(kGlobeRequest, Value::arrayOf({Value(profile)}), RequestType::SaveChannelChoice,
                   Selector(), weakSelf<NSObject>());
  // The screen closes right after posting, without waiting for a reply.
  dismissModalViewControllerAnimated(true);
}

// Closes without saving.
void UIModifyViewCtrl::back(const Value&) {
  dismissModalViewControllerAnimated(true);
}
