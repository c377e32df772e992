/*
 * Wraps a text field whose edits run a search on a table data source, with the results shown in a
 * lazily built table placed under the field. Edits reach the field through
 * ULSearchTextFieldInternal, the platform delegate, which calls shouldUpdate first and then
 * forwards to the application's delegate. shouldUpdate schedules a zero-interval timer whose
 * firing calls autoSearch. The field listens to the data source's model, and each model report
 * goes to reloadTable, which shows or hides the table depending on whether section 0 has rows. The
 * editing targets toggle the enclosing scroll view, the Done button and the dark screen, and each
 * is undone when editing ends.
 */
#include "uilib/search/ULSearchTextField.h"

#include <algorithm>

#include "Foundation/NSClass.h"
#include "Foundation/NSRunLoop.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UIWindow.h"
#include "uilib/navigator/ULNavigator.h"
#include "uilib/screen/ULOrientation.h"
#include "uilib/style/ULDefaultStyleSheet.h"
#include "uilib/table/ULTableItemCell.h"
#include "uilib/views/UIView+ULCategory.h"

namespace {

// Trims only spaces and tabs, not newlines or other whitespace. For a space, a tab, then "cat" and
// a space, begin is 2 and end is 4, so substr(2, 3) gives "cat".
std::string trimmedOfSpacesAndTabs(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t");
  // Input that is all blanks, or empty, gives an empty string, so end is never computed from npos.
  if (begin == std::string::npos) return {};
  size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

}  // namespace

// ---- the internal delegate

bool ULSearchTextFieldInternal::textFieldShouldBeginEditing(
    const std::shared_ptr<UITextField>& field) {
  // With no delegate set, or one already freed, the answer defaults to allowing the action.
  auto d = delegate_.lock();
  return !d || d->textFieldShouldBeginEditing(field);
}

void ULSearchTextFieldInternal::textFieldDidBeginEditing(
    const std::shared_ptr<UITextField>& field) {
  if (auto d = delegate_.lock()) d->textFieldDidBeginEditing(field);
}

bool ULSearchTextFieldInternal::textFieldShouldEndEditing(
    const std::shared_ptr<UITextField>& field) {
  auto d = delegate_.lock();
  return !d || d->textFieldShouldEndEditing(field);
}

void ULSearchTextFieldInternal::textFieldDidEndEditing(const std::shared_ptr<UITextField>& field) {
  if (auto d = delegate_.lock()) d->textFieldDidEndEditing(field);
}

bool ULSearchTextFieldInternal::textFieldShouldChangeCharactersInRangeReplacementString(
    const std::shared_ptr<UITextField>& field, NSRange range, const std::string& string) {
  // The field gets the first say on every replacement; an empty replacement string marks a
  // deletion. If a subclass's shouldUpdate returns false, the edit is refused before the
  // application's delegate is asked. shouldUpdate runs, and schedules its search, before that
  // delegate answers.
  if (!field_.shouldUpdate(string.empty())) return false;
  auto d = delegate_.lock();
  return !d || d->textFieldShouldChangeCharactersInRangeReplacementString(field, range, string);
}

bool ULSearchTextFieldInternal::textFieldShouldClear(const std::shared_ptr<UITextField>& field) {
  // The result of shouldUpdate is ignored here, so only the application's delegate can refuse the
  // clear.
  field_.shouldUpdate(true);
  auto d = delegate_.lock();
  return !d || d->textFieldShouldClear(field);
}

bool ULSearchTextFieldInternal::textFieldShouldReturn(const std::shared_ptr<UITextField>& field) {
  auto d = delegate_.lock();
  // A delegate refusing Return stops everything, including the search. Otherwise, with automatic
  // searching the search already ran during typing, so Return acts as Done by resigning and
  // clearing the text. Without automatic searching, Return is what runs the search.
  if (d && !d->textFieldShouldReturn(field)) return false;
  if (field_.searchesAutomatically())
    field_.doneAction();
  else
    field_.search();
  return true;
}

// ---- the field

ULSearchTextField::ULSearchTextField(CGRect frame) : UITextField(frame) {
  internal_ = std::make_shared<ULSearchTextFieldInternal>(*this);
  traits().autocorrectionType = UITextAutocorrectionType::No;
  setContentVerticalAlignment(UIControlContentVerticalAlignment::Center);
  setClearButtonMode(UITextFieldViewMode::WhileEditing);
  // Going through the setter makes the return key Done and turns off auto-enabling of the return
  // key, matching the default of true.
  setSearchesAutomatically(true);
  // The internal object outlives no field: it is the targets' way back to the field.
  std::weak_ptr<ULSearchTextFieldInternal> internal = internal_;
  // The targets capture a weak pointer to the internal object rather than to the field, because
  // inside its own constructor the field is not yet owned by a shared_ptr, so self() cannot be
  // used.
  addTarget(freeSelector("didBeginEditing",
                         [internal](const Value&) {
                           if (auto i = internal.lock()) i->field().didBeginEditing();
                         }),
            UIControlEventEditingDidBegin);
  addTarget(freeSelector("didEndEditing",
                         [internal](const Value&) {
                           if (auto i = internal.lock()) i->field().didEndEditing();
                         }),
            UIControlEventEditingDidEnd);
  // The base class setter is called directly, since this class's setDelegate stores the
  // application's delegate in the internal object instead.
  UITextField::setDelegate(internal_);
}

ULSearchTextField::~ULSearchTextField() {
  // Invalidating the timer stops a scheduled search from firing. The results table is unhooked
  // because it was given this field as its delegate, and its superview may keep it after the field
  // is gone.
  if (auto timer = searchTimer_.lock()) timer->invalidate();
  if (tableView_) {
    tableView_->setDelegate({});
    tableView_->setDataSource({});
  }
}

void ULSearchTextField::setSearchesAutomatically(bool automatically) {
  searchesAutomatically_ = automatically;
  setReturnKeyType(automatically ? UIReturnKeyType::Done : UIReturnKeyType::Search);
  // With automatic searching, the return key stays enabled on empty text, since it acts as Done.
  // Otherwise the keyboard enables Search only once there is text.
  traits().enablesReturnKeyAutomatically = !automatically;
}

void ULSearchTextField::setDataSource(std::shared_ptr<ULTableViewDataSource> dataSource) {
  // Setting the same data source again does nothing, which also keeps the field from being added
  // twice to its model's delegates.
  if (dataSource == dataSource_) return;
  // Leaving the old model's delegates first means that model's reports stop reaching reloadTable.
  if (dataSource_) dataSource_->model()->delegates().removeObject(self());
  dataSource_ = std::move(dataSource);
  if (dataSource_) {
    dataSource_->model()->delegates().addObject(std::static_pointer_cast<ULModelDelegate>(self()));
  }
  // An existing table is repointed here. A table not yet made picks up dataSource_ when
  // tableView() builds it.
  if (tableView_) tableView_->setDataSource(dataSource_);
}

std::shared_ptr<ULTableView> ULSearchTextField::tableView() {
  // The style sheet colours and the row height are applied only at creation. A later setRowHeight
  // reaches rows only through the height delegate method.
  if (!tableView_) {
    auto sheet = globalDefaultStyleSheet();
    tableView_ = std::make_shared<ULTableView>(CGRectZero, UITableViewStyle::Plain);
    tableView_->setBackgroundColor(sheet->searchTableBackgroundColor());
    tableView_->setSeparatorColor(sheet->searchTableSeparatorColor());
    // A zero row height leaves the table's default. The delegate method then sizes each row by its
    // cell class.
    if (rowHeight_ > 0) tableView_->setRowHeight(rowHeight_);
    tableView_->setDataSource(dataSource_);
    tableView_->setDelegate(std::static_pointer_cast<UITableViewDelegate>(self()));
    tableView_->setScrollsToTop(false);
  }
  return tableView_;
}

// ---- text and search

bool ULSearchTextField::hasText() const {
  return !text().empty();
}

std::string ULSearchTextField::searchText() const {
  if (!hasText()) return {};
  return trimmedOfSpacesAndTabs(text());
}

void ULSearchTextField::search() {
  // With no data source, the search is dropped. Text of only blanks is still passed on, as an
  // empty string.
  if (dataSource_) dataSource_->search(searchText());
}

void ULSearchTextField::autoSearch() {
  // This checks the raw text, not searchText. So empty text never searches, but text of only
  // spaces searches with an empty string.
  if (searchesAutomatically_ && !text().empty()) search();
}

void ULSearchTextField::setText(std::string text) {
  // The base setter runs first so autoSearch sees the new text. Setting empty text therefore never
  // searches.
  UITextField::setText(std::move(text));
  autoSearch();
}

bool ULSearchTextField::shouldUpdate(bool) {
  // The deleting flag is not used here. Every edit schedules an update and is allowed.
  delayedUpdate();
  return true;
}

void ULSearchTextField::delayedUpdate() {
  // Only one search is ever pending, because a newer edit invalidates the earlier timer. The zero
  // interval defers the search to the next run loop pass, after the platform has applied the edit;
  // at this point the field still holds the old text.
  if (auto timer = searchTimer_.lock()) timer->invalidate();
  searchTimer_ = NSTimer::scheduledTimerWithTimeInterval(
      0,
      selector(std::weak_ptr<ULSearchTextField>(self()), &ULSearchTextField::dispatchUpdate,
               "dispatchUpdate:"),
      {}, false);
}

void ULSearchTextField::dispatchUpdate(const Value&) {
  // Clearing the handle first lets a later edit start a fresh timer without invalidating one that
  // has already fired.
  searchTimer_.reset();
  autoSearch();
}

// ---- results

bool ULSearchTextField::hasSearchResults() {
  if (!dataSource_) return false;
  // Asks the data source about the results table, creating the table if needed. Zero sections
  // means no results. Only section 0 is counted, so rows in later sections alone never show the
  // table.
  auto table = tableView();
  std::shared_ptr<UITableView> t = table;
  if (dataSource_->numberOfSectionsInTableView(t) == 0) return false;
  return dataSource_->tableViewNumberOfRowsInSection(t, 0) != 0;
}

void ULSearchTextField::reloadTable() {
  if (!dataSource_) return;
  // keep holds the field alive through the reload, while data source and view calls run.
  auto keep = self();
  std::shared_ptr<UITableView> table = tableView();
  // The data source is told its model loaded before the results are checked, so the row counts
  // reflect the new model.
  dataSource_->tableViewDidLoadModel(table);
  if (hasSearchResults()) {
    // Layout runs first so the field's frame is current when rectForSearchResults places the
    // table.
    layoutIfNeeded();
    showSearchResults(true);
    // Reloading follows showing, so the table already has its frame and superview when it asks for
    // rows.
    table->reloadData();
  } else {
    showSearchResults(false);
  }
}

void ULSearchTextField::showSearchResults(bool show) {
  if (show && dataSource_) {
    auto table = tableView();
    // The shadow view is made once and reused on every later show.
    if (!shadowView_) {
      shadowView_ = std::make_shared<ULView>(CGRectZero);
      shadowView_->setStyle(
          ULStyleSheet::globalStyleSheet()->styleWithSelector("searchTableShadow"));
      shadowView_->setBackgroundColor(UIColor::clearColor());
      shadowView_->setUserInteractionEnabled(false);
    }
    // The frame and superview are set only when the table is not already shown, so repeated shows
    // while it is open do not move it.
    if (!table->superview()) {
      table->setFrame(rectForSearchResults(true));
      // The shadow is a 24-point strip starting one point above the table's top edge, as wide as
      // the table.
      shadowView_->setFrame(CGRectMake(left(*table), top(*table) - 1, width(*table), 24));
      // With no host view, neither view is added and the table stays hidden.
      if (auto superview = superviewForSearchResults()) {
        superview->addSubview(table);
        // The shadow is added only for tables that draw separators.
        if (table->separatorStyle() != UITableViewCellSeparatorStyle::None)
          superview->addSubview(shadowView_);
      }
    }
    // A row left selected from an earlier show is cleared without animation.
    if (auto selected = table->indexPathForSelectedRow())
      table->deselectRowAtIndexPath(*selected, false);
  } else {
    // Hiding, or showing without a data source, removes both views but keeps them for reuse.
    if (tableView_) tableView_->removeFromSuperview();
    if (shadowView_) shadowView_->removeFromSuperview();
  }
}

std::shared_ptr<UIScrollView> ULSearchTextField::enclosingScrollView() {
  return std::dynamic_pointer_cast<UIScrollView>(
      ancestorOrSelfWithClass(self(), UIScrollView::classObject()));
}

std::shared_ptr<UIView> ULSearchTextField::superviewForSearchResults() {
  // A scroll view among the field and its ancestors is chosen first. Otherwise the first ancestor
  // taller than 150 points is used; for example, a 44-point bar is skipped for a 416-point content
  // view. Failing both, the direct superview is returned, which may be null.
  if (auto scroll = enclosingScrollView()) return scroll;
  for (auto view = superview(); view; view = view->superview())
    if (height(*view) > 150) return view;
  return superview();
}

CGRect ULSearchTextField::rectForSearchResults(bool withKeyboard) {
  auto host = superviewForSearchResults();
  // y0 is the field's top in the host's coordinates, so the results start right under the field in
  // that view.
  CGFloat y0 = host ? offsetFromView(*this, host.get()).y : top(*this);
  CGFloat keyboard = withKeyboard ? ULCurrentKeyboardHeight() : 0;
  CGFloat windowHeight = window() ? height(*window()) : ULOrientedScreenBounds().size.height;
  // The height runs from below the field down to the keyboard, in screen terms. A 480-point
  // window, 216-point keyboard and 31-point field at screen y 64 give 480 - (216 + 31 + 64) + 1 =
  // 170. The table starts one point up, overlapping the field's bottom edge.
  CGFloat h = windowHeight - (keyboard + height(*this) + screenViewY(*this)) + 1;
  // A field low on the screen leaves no room: the results are then empty, never negative.
  return CGRectMake(0, y0 + height(*this) - 1, host ? width(*host) : 0, std::max<CGFloat>(0, h));
}

// ---- the model

void ULSearchTextField::modelDidStartLoad(const std::shared_ptr<ULModel>&) {
  // While typing automatically, load starts are ignored, so each keystroke's new load does not
  // reload the table. The results refresh when the load finishes, fails or changes.
  if (!searchesAutomatically_) reloadTable();
}

void ULSearchTextField::modelDidFinishLoad(const std::shared_ptr<ULModel>&) {
  reloadTable();
}

void ULSearchTextField::modelDidFailLoadWithError(const std::shared_ptr<ULModel>&,
                                                  const NSErrorPtr&) {
  reloadTable();
}

void ULSearchTextField::modelDidChange(const std::shared_ptr<ULModel>&) {
  reloadTable();
}

// ---- the results table

CGFloat ULSearchTextField::tableViewHeightForRowAtIndexPath(
    const std::shared_ptr<UITableView>& table, const NSIndexPath& indexPath) {
  // A nonzero row height set on the field wins over any per-cell height.
  if (rowHeight_ != 0) return rowHeight_;
  if (!dataSource_) return -1;
  Value object = dataSource_->tableViewObjectForRowAtIndexPath(table, indexPath);
  const NSClass& cellClass = dataSource_->tableViewCellClassForObject(table, object);
  return ULTableCellRowHeight(cellClass, *tableView(), object);
}

void ULSearchTextField::tableViewDidSelectRowAtIndexPath(const std::shared_ptr<UITableView>& table,
                                                         const NSIndexPath& indexPath) {
  // Selection is reported only to a delegate that is a ULSearchTextFieldDelegate. With any other
  // delegate, or none, the tap is ignored.
  auto d = std::dynamic_pointer_cast<ULSearchTextFieldDelegate>(delegate().lock());
  if (!d || !dataSource_) return;
  auto keep = self();
  Value object = dataSource_->tableViewObjectForRowAtIndexPath(table, indexPath);
  auto cell = table->cellForRowAtIndexPath(indexPath);
  // Rows whose cell has no selection style, or whose cell is not visible, are not reported.
  if (cell && cell->selectionStyle() != UITableViewCellSelectionStyle::None)
    d->textFieldDidSelectObject(keep, object);
}

// ---- editing

void ULSearchTextField::didBeginEditing() {
  // Without a data source, editing leaves the scroll view, Done button and screen untouched.
  if (!dataSource_) return;
  auto keep = self();
  // The enclosing scroll view also hosts the results, so it is frozen while editing and restored
  // in didEndEditing.
  if (auto scroll = enclosingScrollView()) {
    scroll->setScrollEnabled(false);
    scroll->setScrollsToTop(false);
  }
  if (showsDoneButton_) showDoneButton(true);
  if (showsDarkScreen_) showDarkScreen(true);
  // Results reappear at once if text left from before already has matches.
  if (hasText() && hasSearchResults()) showSearchResults(true);
}

void ULSearchTextField::didEndEditing() {
  if (!dataSource_) return;
  auto keep = self();
  if (auto scroll = enclosingScrollView()) {
    scroll->setScrollEnabled(true);
    scroll->setScrollsToTop(true);
  }
  // Results hide on every end of editing, whether by Done, Return or losing focus.
  showSearchResults(false);
  if (showsDoneButton_) showDoneButton(false);
  if (showsDarkScreen_) showDarkScreen(false);
}

void ULSearchTextField::showDoneButton(bool show) {
  // The Done button goes on whichever controller the global navigator shows. With no navigator or
  // visible controller, nothing changes.
  auto navigator = ULBaseNavigator::globalNavigator();
  auto controller = navigator ? navigator->visibleViewController() : nullptr;
  if (!controller) return;
  if (show) {
    // A second show while one is up does nothing, so the saved item is never overwritten by the
    // Done button itself.
    if (previousNavigationItem_) return;
    previousNavigationItem_ = controller->navigationItem();
    previousRightBarButtonItem_ = previousNavigationItem_->rightBarButtonItem();
    auto done = std::make_shared<UIBarButtonItem>(
        UIBarButtonSystemItemDone, selector(std::weak_ptr<ULSearchTextField>(self()),
                                            &ULSearchTextField::doneAction, "doneAction"));
    previousNavigationItem_->setRightBarButtonItem(done, true);
  } else if (previousNavigationItem_) {
    // The saved item gets its original button back, and both references are dropped so the next
    // show saves afresh.
    previousNavigationItem_->setRightBarButtonItem(previousRightBarButtonItem_, true);
    previousNavigationItem_.reset();
    previousRightBarButtonItem_.reset();
  }
}

void ULSearchTextField::showDarkScreen(bool show) {
  if (show) {
    // The screen is a custom button, so a tap on it ends editing through doneAction. It is built
    // once, framed without the keyboard's height, and starts transparent so it can fade in.
    if (!screenView_) {
      screenView_ = UIButton::buttonWithType(UIButtonType::Custom);
      screenView_->setBackgroundColor(globalDefaultStyleSheet()->screenBackgroundColor());
      screenView_->setFrame(rectForSearchResults(false));
      screenView_->setAlpha(0);
      screenView_->addTarget(selector(std::weak_ptr<ULSearchTextField>(self()),
                                      &ULSearchTextField::doneAction, "doneAction"),
                             UIControlEventTouchUpInside);
    }
    // Adding it on each show brings it back after screenAnimationDidStop has removed it.
    if (auto host = superviewForSearchResults()) host->addSubview(screenView_);
  }
  // Hiding before the screen was ever made does nothing.
  if (!screenView_) return;
  screenShown_ = show;
  std::weak_ptr<ULSearchTextField> weak = self();
  // The completion holds only a weak pointer, so it does nothing if the field has been freed.
  UIView::animateWithDuration(
      0.3, [this, show] { screenView_->setAlpha(show ? 1 : 0); },
      [weak](bool) {
        if (auto field = weak.lock()) field->screenAnimationDidStop();
      });
}

void ULSearchTextField::screenAnimationDidStop() {
  // Checking alpha rather than the show flag means a hide overtaken by a new show leaves the
  // screen in place.
  if (screenView_ && screenView_->alpha() == 0) screenView_->removeFromSuperview();
}

void ULSearchTextField::doneAction() {
  auto keep = self();
  // Resigning ends editing, which runs didEndEditing and hides the results, Done button and
  // screen. Clearing the text afterwards does not search, because autoSearch skips empty text.
  resignFirstResponder();
  if (dataSource_) setText("");
}

NS_CLASS_IMPLEMENTATION(ULSearchTextField) {}
