// The channel editor (interface file "UIModifyViewCtrl"), presented modally by the home screen's
// editor tile: every optional channel of the catalogue is a tile on a paged grid of eight
// tiles a page (4 × 2, 62 × 62 every 72.5 points), ticked while it is shown on the home screen.
//
// What callers rely on:
// - Channels of the fixed templates (50, 4, 1, 5, 3, 7, 11, 10, 12, 13, 15) and fixed channels
//   never appear.  A tile's tag is its channel's index in the catalogue; a ticked tile carries
//   the tick image (tag 1000).
// - Taps change only the screen's copy of the catalogue; "返回" drops them.
// - Saving rewrites the catalogue (newly ticked channels that stand after the editor's own
//   channel move, in catalogue order, to just before it), posts "new_channels_added" type 84
//   [the page of the first newly ticked channel, the types of the newly ticked channels],
//   sends the ticked types as bus type 92 [",t1,t2,..."] and closes without waiting.
// Main thread only.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "UIKit/UIScrollView.h"
#include "model/ChannelItem.h"
#include "ui/framework/UIBaseViewCtrl.h"

class UIYBButton;

class UIModifyViewCtrl : public UIBaseViewCtrl, public UIScrollViewDelegate {
  NS_CLASS(UIModifyViewCtrl, UIBaseViewCtrl)
 public:
  static constexpr long kTickTag = 1000;
  static constexpr long kContainerTag = 10;
  static constexpr CGFloat kTileStep = 72.5;
  static constexpr CGFloat kTileSize = 62;
  static constexpr int kTilesPerPage = 8;

  UIModifyViewCtrl() = default;
  ~UIModifyViewCtrl() override;

  void loadView() override;
  void viewDidLoad() override;
  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override {
    return orientation == UIInterfaceOrientation::Portrait;
  }

  void addNewChannel();
  void channelSelect(const Value& sender);
  void selectAll(const Value& sender);
  void save(const Value& sender);
  void back(const Value& sender);
  void scrollViewDidEndDecelerating(const std::shared_ptr<UIScrollView>& scrollView) override;
  // The catalogue with the newly ticked channels of those types that stand after the editor's
  // own channel moved, in catalogue order, to just before it.
  static ChannelItemArray sortItemByAdd(const ChannelItemArray& catalogue,
                                        const std::vector<int>& types);
  // Whether a channel of the template can be chosen here.
  static bool isEditable(const ChannelItem& item);

  const ChannelItemArray& dataMuti() const { return dataMuti_; }
  const std::shared_ptr<UIScrollView>& scrollView() const { return scrollView_; }
  // Tile index -> itself, for the tiles ticked in this visit.
  const std::map<int, int>& modifyIndex() const { return modifyIndex_; }

 private:
  std::vector<std::shared_ptr<UIYBButton>> tiles() const;
  static void addTick(const std::shared_ptr<UIYBButton>& tile);

  // Ordered by tile index, as the catalogue's order is what the saved list keeps.
  std::map<int, int> modifyIndex_;
  ChannelItemArray dataMuti_;
  std::shared_ptr<UIScrollView> scrollView_;
};
