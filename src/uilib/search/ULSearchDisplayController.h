// The library's search display controller: its own delegate, it feeds the search bar's text to
// a table view controller's data source (at once, or once the user pauses typing for 0.4 s)
// and lends that controller the results table while it shows.  The table reloads when the
// data source's model reports, never on a keystroke.
//
// What callers rely on:
// - Ending a search (or hiding the results) cancels a load in progress, searches the data
//   source with no text, and takes the table back from the results controller.
// - The contents controller's right bar button is off while a search is active.
// - A search bar subview tagged 18942 fades out during a search and back in after.
// - install() makes base controllers create this class for setSearchViewController.
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "Foundation/NSTimer.h"
#include "UIKit/UISearchDisplayController.h"
#include "uilib/navigator/ULBaseViewController.h"
#include "uilib/table/ULTableViewController.h"

class ULSearchDisplayController : public UISearchDisplayController,
                                  public UISearchDisplayDelegate,
                                  public ULSearchDisplaying {
  NS_CLASS(ULSearchDisplayController, UISearchDisplayController)

 public:
  // The tag of the search bar's subview that fades during a search.
  static constexpr long kFadingSubviewTag = 18942;

  // initWithSearchBar:contentsController: (the controller is its own delegate).
  static std::shared_ptr<ULSearchDisplayController> create(
      std::shared_ptr<UISearchBar> searchBar,
      const std::shared_ptr<UIViewController>& contentsController);
  ULSearchDisplayController(std::shared_ptr<UISearchBar> searchBar,
                            const std::shared_ptr<UIViewController>& contentsController)
      : UISearchDisplayController(std::move(searchBar), contentsController) {}
  ~ULSearchDisplayController() override;

  // Installs create() as the base controllers' search display controller.
  static void install();

  const std::shared_ptr<ULTableViewController>& searchResultsViewController() const {
    return resultsController_;
  }
  void setSearchResultsViewController(std::shared_ptr<ULTableViewController> controller) {
    resultsController_ = std::move(controller);
  }
  bool pausesBeforeSearching() const { return pausesBeforeSearching_; }
  void setPausesBeforeSearching(bool pauses) { pausesBeforeSearching_ = pauses; }
  // Kept as well as passed on: the platform keeps it weakly.
  void setSearchResultsDelegate(std::weak_ptr<UITableViewDelegate> delegate) override;

  void restartPauseTimer();
  void searchAfterPause();
  void resetResults();

  // ---- ULSearchDisplaying
  std::shared_ptr<UIViewController> searchResultsController() const override {
    return resultsController_;
  }
  void setSearchResultsController(const std::shared_ptr<UIViewController>& controller) override {
    resultsController_ = std::dynamic_pointer_cast<ULTableViewController>(controller);
  }

  // ---- its own delegate
  void searchDisplayControllerWillBeginSearch(UISearchDisplayController&) override;
  void searchDisplayControllerDidBeginSearch(UISearchDisplayController&) override;
  void searchDisplayControllerWillEndSearch(UISearchDisplayController&) override;
  void searchDisplayControllerDidEndSearch(UISearchDisplayController&) override;
  void searchDisplayControllerDidShowSearchResultsTableView(UISearchDisplayController&,
                                                            UITableView& table) override;
  void searchDisplayControllerWillHideSearchResultsTableView(UISearchDisplayController&,
                                                             UITableView&) override;
  bool searchDisplayControllerShouldReloadTableForSearchString(UISearchDisplayController&,
                                                               const std::string& text) override;
  bool searchDisplayControllerShouldReloadTableForSearchScope(UISearchDisplayController&,
                                                              long scope) override;

 private:
  void search(const std::string& text);
  void setRightButtonEnabled(bool enabled);

  std::shared_ptr<ULTableViewController> resultsController_;
  std::weak_ptr<NSTimer> pauseTimer_;
  bool pausesBeforeSearching_ = false;
  std::shared_ptr<UITableViewDelegate> searchResultsDelegate2_;
};
