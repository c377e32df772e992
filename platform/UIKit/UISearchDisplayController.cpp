/*
 * Drives a search display controller from its bar's delegate calls. BarDelegate turns editing that
 * begins, text changes and cancel taps into setActive and textChanged. Those show, reload or hide
 * a single results table, which is made on first use and added over the contents controller's view
 * below the bar. The table receives the controller's data source and delegate whenever both exist,
 * so either may be set first. active_ gates text changes, and shared_from_this keeps the
 * controller alive while its delegate's callbacks run.
 */
#include "UIKit/UISearchDisplayController.h"

#include <algorithm>

#include "Foundation/NSClass.h"

// The bar's delegate, owned by the controller: the bar points to it weakly, so a bar that
// outlives its controller tells no one.
class UISearchDisplayController::BarDelegate : public UISearchBarDelegate {
 public:
  // Built in the controller's constructor with *this; the controller holds this object through
  // barDelegate_.
  explicit BarDelegate(UISearchDisplayController& owner) : owner_(owner) {}

  void searchBarTextDidBeginEditing(const std::shared_ptr<UISearchBar>&) override {
    // setActive ignores a call for the state it already has, so focusing the bar again during a
    // search sends no second will/did begin.
    owner_.setActive(true, true);
  }
  void searchBarTextDidChange(const std::shared_ptr<UISearchBar>&,
                              const std::string& text) override {
    // Every change is passed on; textChanged drops those that come while no search is active.
    owner_.textChanged(text);
  }
  void searchBarCancelButtonClicked(const std::shared_ptr<UISearchBar>&) override {
    // Through setActive this also empties the bar and takes its keyboard away.
    owner_.setActive(false, true);
  }

 private:
  UISearchDisplayController& owner_;
};

UISearchDisplayController::UISearchDisplayController(
    std::shared_ptr<UISearchBar> searchBar,
    const std::shared_ptr<UIViewController>& contentsController)
    : searchBar_(std::move(searchBar)), contents_(contentsController) {
  // Kept in a member so the bar's weak pointer has an owner for as long as the controller lives; a
  // null bar leaves it unused.
  barDelegate_ = std::make_shared<BarDelegate>(*this);
  if (searchBar_) searchBar_->setDelegate(barDelegate_);
}

UISearchDisplayController::~UISearchDisplayController() {
  // A table still held elsewhere leaves the contents view and no longer points to this
  // controller's sources.
  if (table_) {
    table_->removeFromSuperview();
    table_->setDataSource({});
    table_->setDelegate({});
  }
}

void UISearchDisplayController::setSearchResultsDataSource(
    std::weak_ptr<UITableViewDataSource> dataSource) {
  dataSource_ = std::move(dataSource);
  // A table that does not exist yet gets the source later, from searchResultsTableView.
  if (table_) table_->setDataSource(dataSource_);
}

void UISearchDisplayController::setSearchResultsDelegate(
    std::weak_ptr<UITableViewDelegate> delegate) {
  tableDelegate_ = std::move(delegate);
  if (table_) table_->setDelegate(tableDelegate_);
}

std::shared_ptr<UITableView> UISearchDisplayController::searchResultsTableView() {
  if (!table_) {
    // Zero frame: showResults sizes the table each time it adds it.
    table_ = std::make_shared<UITableView>(CGRectZero, UITableViewStyle::Plain);
    table_->setDataSource(dataSource_);
    table_->setDelegate(tableDelegate_);
    if (auto d = delegate_.lock())
      d->searchDisplayControllerDidLoadSearchResultsTableView(*this, *table_);
  }
  return table_;
}

void UISearchDisplayController::setActive(bool active, bool) {
  // The same state twice does nothing, so each real change sends one will/did pair.
  if (active == active_) return;
  // Holds the controller if a delegate callback drops the last outside reference to it.
  auto keep = shared_from_this();
  auto d = delegate_.lock();
  if (active) {
    if (d) d->searchDisplayControllerWillBeginSearch(*this);
    // Set before the replay below, because textChanged drops text while inactive.
    active_ = true;
    if (searchBar_) searchBar_->setShowsCancelButton(true);
    if (d) d->searchDisplayControllerDidBeginSearch(*this);
    // Text already in the bar when the search begins, such as text set by the program (which sends
    // no change), is searched at once.
    if (searchBar_ && !searchBar_->text().empty()) textChanged(searchBar_->text());
    return;
  }
  if (d) d->searchDisplayControllerWillEndSearch(*this);
  // Results go first, while the table still exists for the will hide call; setText then sends no
  // change, so the emptied text is not replayed.
  hideResults();
  active_ = false;
  if (searchBar_) {
    searchBar_->setText("");
    searchBar_->setShowsCancelButton(false);
    searchBar_->resignFirstResponder();
  }
  if (d) d->searchDisplayControllerDidEndSearch(*this);
}

void UISearchDisplayController::textChanged(const std::string& text) {
  if (!active_) return;
  auto keep = shared_from_this();
  // The delegate is asked even for empty text, where its answer is not used.
  bool reload = true;
  if (auto d = delegate_.lock())
    reload = d->searchDisplayControllerShouldReloadTableForSearchString(*this, text);
  // Empty text takes the table off screen but keeps it for the next search.
  if (text.empty()) {
    hideResults();
    return;
  }
  showResults();
  if (reload) table_->reloadData();
}

void UISearchDisplayController::showResults() {
  auto contents = contents_.lock();
  if (!contents || isShowingResults()) return;
  auto table = searchResultsTableView();
  auto view = contents->view();
  CGFloat top = 0;
  // The table starts at the bar's bottom edge in the contents view's coordinates; for example, a
  // bar at y 0 and 44 high gives top 44. A bar outside that view gives top 0.
  if (searchBar_ && searchBar_->isDescendantOfView(view))
    top = CGRectGetMaxY(searchBar_->convertRectToView(searchBar_->bounds(), view.get()));
  CGRect bounds = view->bounds();
  table->setFrame(
      CGRectMake(0, top, bounds.size.width, std::max<CGFloat>(0, bounds.size.height - top)));
  view->addSubview(table);
  if (auto d = delegate_.lock())
    d->searchDisplayControllerDidShowSearchResultsTableView(*this, *table);
}

void UISearchDisplayController::hideResults() {
  // A table that is not on screen sends no will hide.
  if (!isShowingResults()) return;
  if (auto d = delegate_.lock())
    d->searchDisplayControllerWillHideSearchResultsTableView(*this, *table_);
  // Only removed, not released; isShowingResults now reads false.
  table_->removeFromSuperview();
}

NS_CLASS_IMPLEMENTATION(UISearchDisplayController) {}
