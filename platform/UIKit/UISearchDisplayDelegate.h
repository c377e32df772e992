// What a search display controller asks and tells its delegate as a search starts, changes and
// ends (the controller itself comes with the search screens).  Every method is optional: the
// questions answer YES (reload the results table) unless overridden.  Main thread only.
#pragma once

#include <string>

class UISearchDisplayController;
class UITableView;

class UISearchDisplayDelegate {
 public:
  virtual ~UISearchDisplayDelegate() = default;
  virtual void searchDisplayControllerWillBeginSearch(UISearchDisplayController&) {}
  virtual void searchDisplayControllerDidBeginSearch(UISearchDisplayController&) {}
  virtual void searchDisplayControllerWillEndSearch(UISearchDisplayController&) {}
  virtual void searchDisplayControllerDidEndSearch(UISearchDisplayController&) {}
  virtual void searchDisplayControllerDidLoadSearchResultsTableView(UISearchDisplayController&,
                                                                    UITableView&) {}
  virtual void searchDisplayControllerWillUnloadSearchResultsTableView(UISearchDisplayController&,
                                                                       UITableView&) {}
  // The results table is shown over the contents, or about to be taken away.
  virtual void searchDisplayControllerDidShowSearchResultsTableView(UISearchDisplayController&,
                                                                    UITableView&) {}
  virtual void searchDisplayControllerWillHideSearchResultsTableView(UISearchDisplayController&,
                                                                     UITableView&) {}
  // searchDisplayController:shouldReloadTableForSearchString:
  virtual bool searchDisplayControllerShouldReloadTableForSearchString(UISearchDisplayController&,
                                                                       const std::string&) {
    return true;
  }
  // searchDisplayController:shouldReloadTableForSearchScope:
  virtual bool searchDisplayControllerShouldReloadTableForSearchScope(UISearchDisplayController&,
                                                                      long) {
    return true;
  }
};
