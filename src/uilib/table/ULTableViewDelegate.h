// The delegate objects a table controller gives its table (ULTableViewController::
// createDelegate).  The base turns row taps into URL navigation or the item's target and
// selector, gives plain tables tinted section headers, keeps the library's request queue
// suspended while the user drags or the table scrolls to the top (image loads wait), and hides
// the cell menu.  The variants size rows by their cell class, show a pull-down-to-refresh
// header, and load the next page when the user scrolls past half the content.
//
// What callers rely on:
// - Every path that ends a scroll resumes the queue: end of a drag without deceleration, end
//   of deceleration, the end of a scroll to the top.
// - Drag to refresh: a release with the offset at -65 or beyond, while the model is not loading,
//   posts "DragRefreshTableReload" (object nil) and loads page 1 from the network (cache policy
//   4); reaching -65 while dragging changes nothing, beyond it asks to release.  While the model
//   loads the content stays inset 60 at the top; the inset goes back within 0.3 s of the end.
// - Infinite scroll: once per load, when the scrolled share of the content (limited to 0..1;
//   content no taller than the table counts as 1) is above one half, or as the controller's
//   shouldLoadAtScrollRatio answers: the model loads more (cache policy 7) and the footer spins
//   until the load finishes (a failed load leaves it spinning).
// - A refreshing delegate is bound to the model the controller had when it was made.
// - The delegates keep the controller weakly (the controller keeps them).  Main thread only.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "Foundation/NSObject.h"
#include "UIKit/UITableView.h"
#include "uilib/model/ULModel.h"
#include "uilib/styledtext/ULTableView.h"
#include "uilib/views/ULTableFooterInfiniteScrollView.h"
#include "uilib/views/ULTableHeaderDragRefreshView.h"

class ULTableViewController;

class ULTableViewDelegate : public NSObject,
                            public UITableViewDelegate,
                            public ULTableViewTouchDelegate {
  NS_CLASS(ULTableViewDelegate, NSObject)

 public:
  static constexpr CGFloat kGroupedTitledHeaderHeight = 35;
  static constexpr CGFloat kGroupedUntitledHeaderHeight = 1;

  // initWithController:
  explicit ULTableViewDelegate(const std::shared_ptr<ULTableViewController>& controller);
  std::shared_ptr<ULTableViewController> controller() const { return controller_.lock(); }

  // Plain tables only, when the style sheet has a tableHeaderTintColor and the section a
  // title: one ULTableHeaderView per title, reused.
  std::shared_ptr<UIView> tableViewViewForHeaderInSection(const std::shared_ptr<UITableView>& table,
                                                          long section) override;
  // A linked item opens its URL (when the controller accepts it) or calls its delegate's
  // selector; a more button loads the next page; then the controller's didSelectObject.
  void tableViewDidSelectRowAtIndexPath(const std::shared_ptr<UITableView>& table,
                                        const NSIndexPath& indexPath) override;
  // A linked item's accessory URL, when the controller accepts it.
  void tableViewAccessoryButtonTappedForRowWithIndexPath(const std::shared_ptr<UITableView>& table,
                                                         const NSIndexPath& indexPath) override;

  bool scrollViewShouldScrollToTop(const std::shared_ptr<UIScrollView>& scrollView) override;
  void scrollViewDidScrollToTop(const std::shared_ptr<UIScrollView>& scrollView) override;
  void scrollViewWillBeginDragging(const std::shared_ptr<UIScrollView>& scrollView) override;
  void scrollViewDidEndDraggingWillDecelerate(const std::shared_ptr<UIScrollView>& scrollView,
                                              bool decelerate) override;
  void scrollViewDidEndDecelerating(const std::shared_ptr<UIScrollView>& scrollView) override;
  void scrollViewDidScroll(const std::shared_ptr<UIScrollView>& scrollView) override;
  void tableViewTouchesBegan(UITableView& tableView, const UITouchSet& touches,
                             UIEvent* event) override;

 private:
  std::weak_ptr<ULTableViewController> controller_;
  std::map<std::string, std::shared_ptr<UIView>, std::less<>> headers_;
};

class ULTableViewPlainDelegate : public ULTableViewDelegate {
  NS_CLASS(ULTableViewPlainDelegate, ULTableViewDelegate)
 public:
  using ULTableViewDelegate::ULTableViewDelegate;
};

// Rows as high as their cell class makes them for their object.
class ULTableViewVarHeightDelegate : public ULTableViewDelegate {
  NS_CLASS(ULTableViewVarHeightDelegate, ULTableViewDelegate)
 public:
  using ULTableViewDelegate::ULTableViewDelegate;
  CGFloat tableViewHeightForRowAtIndexPath(const std::shared_ptr<UITableView>& table,
                                           const NSIndexPath& indexPath) override;
};

class ULTableViewPlainVarHeightDelegate : public ULTableViewVarHeightDelegate {
  NS_CLASS(ULTableViewPlainVarHeightDelegate, ULTableViewVarHeightDelegate)
 public:
  using ULTableViewVarHeightDelegate::ULTableViewVarHeightDelegate;
};

// Section headers 35 high with a title, 1 without (a data source without titles: untitled).
class ULTableViewGroupedVarHeightDelegate : public ULTableViewVarHeightDelegate {
  NS_CLASS(ULTableViewGroupedVarHeightDelegate, ULTableViewVarHeightDelegate)
 public:
  using ULTableViewVarHeightDelegate::ULTableViewVarHeightDelegate;
  CGFloat tableViewHeightForHeaderInSection(const std::shared_ptr<UITableView>& table,
                                            long section) override;
};

// Pull down to refresh over the controller's model, and (network delegate) more at the bottom.
class ULTableViewNetworkEnabledDelegate : public ULTableViewVarHeightDelegate,
                                          public ULModelDelegate {
  NS_CLASS(ULTableViewNetworkEnabledDelegate, ULTableViewVarHeightDelegate)

 public:
  static constexpr CGFloat kDragThreshold = -65;
  static constexpr CGFloat kRefreshInset = 60;
  static constexpr CGFloat kFooterHeight = 40;
  static constexpr CGFloat kLoadMoreRatio = 0.5;

  // initWithController:withDragRefresh:withInfiniteScroll:.  Call attach() once the object is
  // owned (create() does both).
  ULTableViewNetworkEnabledDelegate(const std::shared_ptr<ULTableViewController>& controller,
                                    bool dragRefresh, bool infiniteScroll);
  static std::shared_ptr<ULTableViewNetworkEnabledDelegate> create(
      const std::shared_ptr<ULTableViewController>& controller, bool dragRefresh,
      bool infiniteScroll);
  ~ULTableViewNetworkEnabledDelegate() override;

  const std::shared_ptr<ULTableHeaderDragRefreshView>& headerView() const { return headerView_; }
  const std::shared_ptr<ULTableFooterInfiniteScrollView>& footerView() const { return footerView_; }
  bool dragRefreshEnabled() const { return dragRefreshEnabled_; }
  bool infiniteScrollEnabled() const { return infiniteScrollEnabled_; }

  void scrollViewDidScroll(const std::shared_ptr<UIScrollView>& scrollView) override;
  void scrollViewDidEndDraggingWillDecelerate(const std::shared_ptr<UIScrollView>& scrollView,
                                              bool decelerate) override;

  void modelDidStartLoad(const std::shared_ptr<ULModel>& model) override;
  void modelDidFinishLoad(const std::shared_ptr<ULModel>& model) override;
  void modelDidFailLoadWithError(const std::shared_ptr<ULModel>& model,
                                 const NSErrorPtr& error) override;
  void modelDidCancelLoad(const std::shared_ptr<ULModel>& model) override;

 protected:
  // Puts the header over the table and the footer under it, and listens to the model.
  void attach();

 private:
  void insetBack();

  std::shared_ptr<ULTableHeaderDragRefreshView> headerView_;
  std::shared_ptr<ULTableFooterInfiniteScrollView> footerView_;
  std::shared_ptr<ULModel> model_;
  std::weak_ptr<UITableView> table_;
  bool dragRefreshEnabled_;
  bool infiniteScrollEnabled_;
};

// Pull down to refresh only.
class ULTableViewDragRefreshDelegate : public ULTableViewNetworkEnabledDelegate {
  NS_CLASS(ULTableViewDragRefreshDelegate, ULTableViewNetworkEnabledDelegate)

 public:
  explicit ULTableViewDragRefreshDelegate(const std::shared_ptr<ULTableViewController>& controller)
      : ULTableViewNetworkEnabledDelegate(controller, true, false) {}
  static std::shared_ptr<ULTableViewDragRefreshDelegate> create(
      const std::shared_ptr<ULTableViewController>& controller);
};
