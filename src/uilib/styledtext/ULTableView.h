// The library's table: a styled-text label in one of its cells may own a touch (a tapped link
// opens its URL through the navigator and selects no row); the delegate hears of touches
// beginning and ending; the content can be pinned at a vertical origin; a plain table can draw
// soft shadows at the top of the visible area, above the first row and below the last.
// Main thread only.
#pragma once
#include <memory>

#include "QuartzCore/CAGradientLayer.h"
#include "UIKit/UITableView.h"

class ULStyledTextLabel;

// What a ULTableView tells its delegate beyond the platform's table delegate (optional).
class ULTableViewTouchDelegate {
 public:
  virtual ~ULTableViewTouchDelegate() = default;
  virtual void tableViewTouchesBegan(UITableView& tableView, const UITouchSet& touches,
                                     UIEvent* event) {}
  virtual void tableViewTouchesEnded(UITableView& tableView, const UITouchSet& touches,
                                     UIEvent* event) {}
};

class ULTableView : public UITableView {
  NS_CLASS(ULTableView, UITableView)
 public:
  explicit ULTableView(CGRect frame = CGRectZero, UITableViewStyle style = UITableViewStyle::Plain)
      : UITableView(frame, style) {}

  const std::shared_ptr<ULStyledTextLabel>& highlightedLabel() const { return highlightedLabel_; }
  // A new label takes the highlight from the old one.
  void setHighlightedLabel(std::shared_ptr<ULStyledTextLabel> label);
  // 0: none pinned.
  CGFloat contentOrigin() const { return contentOrigin_; }
  void setContentOrigin(CGFloat origin) { contentOrigin_ = origin; }
  bool showShadows() const { return showShadows_; }
  void setShowShadows(bool show) { showShadows_ = show; }

  void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
  void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
  void selectRowAtIndexPath(const std::optional<NSIndexPath>& indexPath, bool animated,
                            UITableViewScrollPosition position) override;
  // Keeps the first responder inside the table, and the offset of a pinned table.
  void reloadData() override;
  void setContentSize(CGSize size) override;
  using UITableView::setContentOffset;
  void setContentOffset(CGPoint offset) override;
  void layoutSubviews() override;

  // A shadow layer as wide as the table: 20 high from black at alpha 0.5 to clear, or (inverse)
  // 10 high from clear to black at alpha 0.25.
  std::shared_ptr<CAGradientLayer> shadowAsInverse(bool inverse);
  const std::shared_ptr<CAGradientLayer>& originShadow() const { return originShadow_; }
  const std::shared_ptr<CAGradientLayer>& topShadow() const { return topShadow_; }
  const std::shared_ptr<CAGradientLayer>& bottomShadow() const { return bottomShadow_; }

 private:
  std::shared_ptr<ULStyledTextLabel> highlightedLabel_;
  CGPoint highlightStartPoint_ = CGPointZero;
  CGFloat contentOrigin_ = 0;
  bool showShadows_ = false;
  std::shared_ptr<CAGradientLayer> originShadow_, topShadow_, bottomShadow_;
};
