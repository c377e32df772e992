// A search display controller: it watches a search bar and, while a search is active, shows a
// results table over the contents controller's view, below the bar.
//
// What callers rely on:
// - It becomes the bar's delegate.  Editing that begins in the bar makes the search active
//   (will begin, the bar's cancel button, did begin); a tap on the cancel button ends it (will
//   end, the results hidden, the bar emptied and done editing, did end).
// - Each change of the bar's text while active asks shouldReloadTableForSearchString (YES
//   reloads the results); a non-empty text shows the results table (loaded on first use, then
//   did show), an empty one hides it (will hide first).
// - The table's data source and delegate, like the controller's delegate, are not kept.
// Main thread only.
#pragma once

#include <memory>

#include "Foundation/NSObject.h"
#include "UIKit/UISearchBar.h"
#include "UIKit/UISearchDisplayDelegate.h"
#include "UIKit/UITableView.h"
#include "UIKit/UIViewController.h"

class UISearchDisplayController : public NSObject {
  NS_CLASS(UISearchDisplayController, NSObject)
 public:
  // initWithSearchBar:contentsController:
  UISearchDisplayController(std::shared_ptr<UISearchBar> searchBar,
                            const std::shared_ptr<UIViewController>& contentsController);
  ~UISearchDisplayController() override;

  const std::shared_ptr<UISearchBar>& searchBar() const { return searchBar_; }
  std::shared_ptr<UIViewController> searchContentsController() const { return contents_.lock(); }

  std::weak_ptr<UISearchDisplayDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<UISearchDisplayDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  std::weak_ptr<UITableViewDataSource> searchResultsDataSource() const { return dataSource_; }
  void setSearchResultsDataSource(std::weak_ptr<UITableViewDataSource> dataSource);
  std::weak_ptr<UITableViewDelegate> searchResultsDelegate() const { return tableDelegate_; }
  virtual void setSearchResultsDelegate(std::weak_ptr<UITableViewDelegate> delegate);

  // Made on first use (the delegate hears that it loaded).
  std::shared_ptr<UITableView> searchResultsTableView();
  bool isShowingResults() const { return table_ && table_->superview(); }

  bool isActive() const { return active_; }
  void setActive(bool active, bool animated = false);

 private:
  class BarDelegate;
  void textChanged(const std::string& text);
  void showResults();
  void hideResults();

  std::shared_ptr<UISearchBar> searchBar_;
  std::weak_ptr<UIViewController> contents_;
  std::shared_ptr<BarDelegate> barDelegate_;
  std::weak_ptr<UISearchDisplayDelegate> delegate_;
  std::weak_ptr<UITableViewDataSource> dataSource_;
  std::weak_ptr<UITableViewDelegate> tableDelegate_;
  std::shared_ptr<UITableView> table_;
  bool active_ = false;
};
