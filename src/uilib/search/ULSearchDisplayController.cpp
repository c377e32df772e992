/*
 * Acts as its own search delegate and turns the platform's search events into calls on a results
 * table view controller. Each text change either searches that controller's data source at once or
 * restarts a 0.4-second timer whose firing searches with the bar's current text. Both
 * should-reload hooks return false, so the platform never reloads the table itself. When the
 * results table shows, it is lent to the results controller along with appear calls. Hiding the
 * table or ending the search runs resetResults, which cancels a loading model, searches with empty
 * text and takes the table back.
 */
#include "uilib/search/ULSearchDisplayController.h"

#include "Foundation/NSClass.h"
#include "UIKit/UIBarButtonItem.h"
#include "UIKit/UINavigationItem.h"
#include "uilib/views/UIView+ULCategory.h"

std::shared_ptr<ULSearchDisplayController> ULSearchDisplayController::create(
    std::shared_ptr<UISearchBar> searchBar,
    const std::shared_ptr<UIViewController>& contentsController) {
  auto controller =
      std::make_shared<ULSearchDisplayController>(std::move(searchBar), contentsController);
  // The delegate is set after construction because the object is owned by a shared_ptr only once
  // make_shared returns. From then on the controller receives its own will and did callbacks
  // below.
  controller->setDelegate(std::static_pointer_cast<UISearchDisplayDelegate>(controller));
  return controller;
}

void ULSearchDisplayController::install() {
  // Registers a factory so that base view controllers build this class, through create, wherever
  // they make a search display controller. Only requests made after this call go through the
  // factory.
  ULViewController::setSearchDisplayControllerMaker(
      [](const std::shared_ptr<UISearchBar>& bar, const std::shared_ptr<UIViewController>& contents)
          -> std::shared_ptr<UISearchDisplayController> { return create(bar, contents); });
}

ULSearchDisplayController::~ULSearchDisplayController() {
  // Invalidating the timer keeps a pending pause from firing at all once the controller is being
  // destroyed.
  if (auto timer = pauseTimer_.lock()) timer->invalidate();
}

void ULSearchDisplayController::setSearchResultsDelegate(
    std::weak_ptr<UITableViewDelegate> delegate) {
  UISearchDisplayController::setSearchResultsDelegate(delegate);
  // An expired pointer stores null here. Any live delegate is held for as long as this controller
  // lives.
  searchResultsDelegate2_ = delegate.lock();
}

void ULSearchDisplayController::search(const std::string& text) {
  // If there is no results controller, or that controller has no data source, the text is dropped
  // without any search.
  if (!resultsController_) return;
  if (auto source = resultsController_->dataSource()) source->search(text);
}

void ULSearchDisplayController::restartPauseTimer() {
  // Invalidating the previous timer means only the last keystroke within 0.4 s leads to a search.
  // For example, typing at 0.1 s intervals keeps pushing the search back until 0.4 s after the
  // final key.
  if (auto timer = pauseTimer_.lock()) timer->invalidate();
  // The block captures a weak pointer so the scheduled timer does not keep the controller alive.
  // If the controller is gone when the timer fires, nothing happens.
  std::weak_ptr<ULSearchDisplayController> weak =
      std::static_pointer_cast<ULSearchDisplayController>(shared_from_this());
  pauseTimer_ =
      NSTimer::scheduledTimerWithTimeInterval(0.4, false, [weak](const std::shared_ptr<NSTimer>&) {
        if (auto self = weak.lock()) self->searchAfterPause();
      });
}

void ULSearchDisplayController::searchAfterPause() {
  // Clearing the weak handle marks that no pause is pending. The text is read from the bar now
  // rather than captured when the timer started, so it reflects the latest keystroke. An absent
  // bar searches with empty text.
  pauseTimer_.reset();
  search(searchBar() ? searchBar()->text() : std::string());
}

void ULSearchDisplayController::resetResults() {
  if (!resultsController_) return;
  // The local copy keeps the results controller alive for the rest of the method even if
  // resultsController_ is replaced meanwhile.
  auto results = resultsController_;
  // The model is looked at only if it has already been created, so resetting does not call model()
  // on a controller that has none yet.
  if (results->isModelCreated()) {
    if (auto model = results->model(); model && model->isLoading()) model->cancel();
  }
  // Searching with empty text clears the data source's query before the table is taken away.
  search({});
  // These disappear calls pair with the appear calls made when the table shows. resetResults runs
  // from both the hide hook and the did-end hook.
  results->viewWillDisappear(false);
  results->viewDidDisappear(false);
  results->setTableView(nullptr);
}

void ULSearchDisplayController::setRightButtonEnabled(bool enabled) {
  auto contents = searchContentsController();
  if (!contents) return;
  // Only the right item is touched. A contents controller without one is left as it is.
  if (auto item = contents->navigationItem()->rightBarButtonItem()) item->setEnabled(enabled);
}

void ULSearchDisplayController::searchDisplayControllerWillBeginSearch(UISearchDisplayController&) {
  setRightButtonEnabled(false);
  // The tagged view fades only if it is a real subview. viewWithTag can return the bar itself when
  // the bar carries the tag, and fading that would hide the bar being typed into.
  if (auto faded = searchBar() ? searchBar()->viewWithTag(kFadingSubviewTag) : nullptr;
      faded && faded.get() != searchBar().get()) {
    UIView::animateWithDuration(ULDefaultFastTransitionDuration, [faded] { faded->setAlpha(0); });
  }
}

void ULSearchDisplayController::searchDisplayControllerDidBeginSearch(UISearchDisplayController&) {
  // Refreshes the results controller's view once the search interface is in place.
  if (resultsController_) resultsController_->updateView();
}

void ULSearchDisplayController::searchDisplayControllerWillEndSearch(UISearchDisplayController&) {
  setRightButtonEnabled(true);
  if (auto faded = searchBar() ? searchBar()->viewWithTag(kFadingSubviewTag) : nullptr;
      faded && faded.get() != searchBar().get()) {
    // The overlay is read before the animation so the block fades out the one present now. Without
    // a results controller, only the tagged view fades back in.
    auto overlay = resultsController_ ? resultsController_->tableOverlayView() : nullptr;
    UIView::animateWithDuration(ULDefaultFastTransitionDuration, [faded, overlay] {
      faded->setAlpha(1);
      if (overlay) overlay->setAlpha(0);
    });
  }
}

void ULSearchDisplayController::searchDisplayControllerDidEndSearch(UISearchDisplayController&) {
  // Ending the search and hiding the table both reset, so the results controller gives the table
  // back on either path.
  resetResults();
}

void ULSearchDisplayController::searchDisplayControllerWillHideSearchResultsTableView(
    UISearchDisplayController&, UITableView&) {
  resetResults();
}

void ULSearchDisplayController::searchDisplayControllerDidShowSearchResultsTableView(
    UISearchDisplayController&, UITableView& table) {
  if (!resultsController_) return;
  // The table arrives as a reference. shared_from_this recovers the shared handle the results
  // controller needs in order to hold it, which requires the table to be owned by a shared_ptr
  // already.
  auto shared = std::static_pointer_cast<UITableView>(table.shared_from_this());
  resultsController_->setTableView(shared);
  resultsController_->viewWillAppear(false);
  resultsController_->viewDidAppear(false);
}

bool ULSearchDisplayController::searchDisplayControllerShouldReloadTableForSearchString(
    UISearchDisplayController&, const std::string& text) {
  // With pausing on, the text is not passed along, because searchAfterPause reads the bar when the
  // timer fires. Returning false in both branches leaves reloading to the data source's model.
  if (pausesBeforeSearching_)
    restartPauseTimer();
  else
    search(text);
  return false;
}

bool ULSearchDisplayController::searchDisplayControllerShouldReloadTableForSearchScope(
    UISearchDisplayController&, long) {
  // The scope value itself is not used. The model is invalidated and the current text is searched
  // at once, with no pause even when pausing is on.
  if (resultsController_) resultsController_->invalidateModel();
  search(searchBar() ? searchBar()->text() : std::string());
  return false;
}

NS_CLASS_IMPLEMENTATION(ULSearchDisplayController) {}
