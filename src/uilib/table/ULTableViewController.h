// A model screen whose content is a table.  Its data source answers the table and holds the
// model (installing a data source installs its model); the four displays look like this: the
// rows for the model, an activity label while loading, an error view for the error and for
// the empty state, the last two in an overlay over the table.  It also owns the table's
// delegate object (ULTableViewDelegate.h, made by createDelegate), a menu that slides over one
// cell, a banner at the table's bottom edge, resizing for the keyboard, and the scroll position
// kept across a memory warning ("scrollOffsetY").
//
// What callers rely on:
// - No rows show under the error or empty display: the table's data source is cleared and the
//   table reloaded.  A failed reload while rows show keeps the rows and shows no error view.
// - A data source whose titleForLoading is empty shows no loading view.
// - A changed object of the model (inserted, updated, removed) changes the table only as the
//   data source answers (a row, or the whole table); one that does not answer leaves the table
//   as it is.  While the rows are not shown, the change refreshes the model instead.
// - The table holds its delegate and data source weakly; this controller keeps both.
// - The delegate object lives from the first model display until invalidateModel or
//   viewDidUnload; variableHeightRows changed meanwhile takes effect at the next display.
// - Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Foundation/NSIndexPath.h"
#include "Foundation/NSTimer.h"
#include "UIKit/UIOrientation.h"
#include "UIKit/UITableView.h"
#include "uilib/navigator/ULModelViewController.h"
#include "uilib/table/ULTableViewDataSource.h"

class ULTableViewController : public ULModelViewController {
  NS_CLASS(ULTableViewController, ULModelViewController)

 public:
  // initWithStyle: (plain: the default).
  explicit ULTableViewController(UITableViewStyle style = UITableViewStyle::Plain);
  ~ULTableViewController() override;

  // Made on first use: a ULTableView over the view's bounds in the style sheet's colours.
  std::shared_ptr<UITableView> tableView();
  // nullptr also drops the banner and the overlay.
  void setTableView(std::shared_ptr<UITableView> tableView);
  UITableViewStyle tableViewStyle() const { return tableViewStyle_; }
  void setTableViewStyle(UITableViewStyle style) { tableViewStyle_ = style; }
  bool variableHeightRows() const { return variableHeightRows_; }
  // A change drops the table's delegate, so that the next display builds the right kind.
  void setVariableHeightRows(bool variable);
  bool showTableShadows() const { return showTableShadows_; }
  void setShowTableShadows(bool show) { showTableShadows_ = show; }
  bool clearsSelectionOnViewWillAppear() const { return clearsSelectionOnViewWillAppear_; }
  void setClearsSelectionOnViewWillAppear(bool clears) {
    clearsSelectionOnViewWillAppear_ = clears;
  }

  const std::shared_ptr<ULTableViewDataSource>& dataSource() const { return dataSource_; }
  // Keeps the data source, clears the table's (rows wait for the model display) and installs
  // the data source's model.
  void setDataSource(std::shared_ptr<ULTableViewDataSource> dataSource);
  const std::shared_ptr<UITableViewDelegate>& tableDelegate() const { return tableDelegate_; }

  // ---- the state views, in the overlay
  const std::shared_ptr<UIView>& loadingView() const { return loadingView_; }
  void setLoadingView(std::shared_ptr<UIView> view);
  const std::shared_ptr<UIView>& errorView() const { return errorView_; }
  void setErrorView(std::shared_ptr<UIView> view);
  const std::shared_ptr<UIView>& emptyView() const { return emptyView_; }
  void setEmptyView(std::shared_ptr<UIView> view);
  const std::shared_ptr<UIView>& tableOverlayView() const { return tableOverlayView_; }
  void setTableOverlayView(std::shared_ptr<UIView> view, bool animated = false);
  const std::shared_ptr<UIView>& tableBannerView() const { return tableBannerView_; }
  // A new banner slides up from the bottom edge (animated) and insets the content by its
  // height; the old one fades out.
  void setTableBannerView(std::shared_ptr<UIView> view, bool animated = true);
  // The table's frame less the keyboard; zero without a table.
  virtual CGRect rectForOverlayView();
  // The bottom strip of that frame, the style sheet's tableBannerViewHeight high.
  CGRect rectForBannerView();
  void layoutOverlayView();
  void layoutBannerView();

  // ---- the cell menu: the menu view under the cell's content, which slides out to the left.
  const std::shared_ptr<UIView>& menuView() const { return menuView_; }
  void showMenu(std::shared_ptr<UIView> view, std::shared_ptr<UITableViewCell> cell, bool animated);
  void hideMenu(bool animated);

  // ---- what subclasses choose
  // A ULTableViewVarHeightDelegate with variableHeightRows, else a ULTableViewDelegate.
  virtual std::shared_ptr<UITableViewDelegate> createDelegate();
  // Installs createDelegate's object when the table has no delegate.
  void updateTableDelegate();
  // After every row selection: an object the URL map knows opens its URL.
  virtual void didSelectObject(const Value& object, const NSIndexPath& indexPath);
  // Asked before a row's URL is opened.
  virtual bool shouldOpenURL(const std::string& url) { return true; }
  // Hides the menu.
  virtual void didBeginDragging();
  virtual void didEndDragging() {}
  // Whether to load more at this share (0 to 1) of the content scrolled; nullopt leaves it to
  // the delegate (more than half).
  virtual std::optional<bool> shouldLoadAtScrollRatio(CGFloat ratio) { return std::nullopt; }
  // "Loading...", in the library's language.
  virtual std::string defaultTitleForLoading();

  // The same change to the table.
  void setEditing(bool editing, bool animated);

  // ---- overrides of the model screen
  void loadView() override;
  void viewDidUnload() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void createInterstitialModel() override;
  void invalidateModel() override;
  bool canShowModel() override;
  void beginUpdates() override;
  void endUpdates() override;
  void didLoadModel(bool firstTime) override;
  void didShowModel(bool firstTime) override;
  void showModel(bool show) override;
  void showLoading(bool show) override;
  void showError(bool show) override;
  void showEmpty(bool show) override;
  void modelDidUpdateObject(const std::shared_ptr<ULModel>& model, const Value& object,
                            const NSIndexPath& indexPath) override;
  void modelDidInsertObject(const std::shared_ptr<ULModel>& model, const Value& object,
                            const NSIndexPath& indexPath) override;
  void modelDidDeleteObject(const std::shared_ptr<ULModel>& model, const Value& object,
                            const NSIndexPath& indexPath) override;
  // The offset under "scrollOffsetY".
  bool persistView(const ValueDictionary& state) override;
  // Back to the saved offset, no further than the content's end and no higher than its top.
  void restoreView(const ValueDictionary& state) override;
  void keyboardDidAppear(bool animated, CGRect bounds) override;
  void keyboardWillDisappear(bool animated, CGRect bounds) override;
  void keyboardDidDisappear(bool animated, CGRect bounds) override;

 private:
  enum class Change { Update, Insert, Delete };
  void modelChanged(const std::shared_ptr<ULModel>& model, const Value& object,
                    const NSIndexPath& indexPath, Change change);
  void installStateView(std::shared_ptr<UIView>& slot, std::shared_ptr<UIView> view);
  void addToOverlayView(const std::shared_ptr<UIView>& view);
  void resetOverlayView();
  void addSubviewOverTableView(const std::shared_ptr<UIView>& view);
  // Fades the view out over 0.3 s, then takes it from its superview.
  static void fadeOutView(const std::shared_ptr<UIView>& view);
  // A state view showing the data source's texts, or none when it has none of them.
  std::shared_ptr<UIView> errorViewWith(const std::string& title, const std::string& subtitle,
                                        const std::shared_ptr<UIImage>& image);
  void clearRows();

  std::shared_ptr<UITableView> tableView_;
  std::shared_ptr<UIView> tableBannerView_;
  std::shared_ptr<UIView> tableOverlayView_;
  std::shared_ptr<UIView> loadingView_, errorView_, emptyView_;
  std::shared_ptr<NSTimer> bannerTimer_;
  std::shared_ptr<UIView> menuView_;
  std::shared_ptr<UITableViewCell> menuCell_;
  UITableViewStyle tableViewStyle_;
  UIInterfaceOrientation lastInterfaceOrientation_;
  bool variableHeightRows_ = false;
  bool showTableShadows_ = false;
  bool clearsSelectionOnViewWillAppear_ = true;
  std::shared_ptr<ULTableViewDataSource> dataSource_;
  std::shared_ptr<UITableViewDelegate> tableDelegate_;
};
