// A one-line field that searches a table data source while the user types and shows the
// matches in a results table just below itself, optionally with a dark screen over the rest of
// the screen and a Done button in the navigation bar.
//
// What callers rely on:
// - Every keystroke that the delegate lets through schedules one search for the next pass of
//   the main run loop (a newer keystroke replaces a pending one): the data source's search with
//   the text trimmed of spaces and tabs.  Empty text never searches by itself; with automatic
//   searching off only Return searches.
// - The results show while the data source has rows (a data source with no sections has none)
//   and hide when editing ends.  The field hears its data source's model and reloads the
//   results when it loads, changes or fails (and when it starts, for searches from Return).
// - The delegate (a ULSearchTextFieldDelegate to hear chosen rows) sits behind the field's own
//   text-field delegate, which sees every edit first; it is not kept.
// - Without a data source, beginning and ending editing change nothing.
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "Foundation/NSTimer.h"
#include "UIKit/UIBarButtonItem.h"
#include "UIKit/UIButton.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UITextField.h"
#include "uilib/model/ULModel.h"
#include "uilib/styledtext/ULTableView.h"
#include "uilib/table/ULTableViewDataSource.h"
#include "uilib/views/ULView.h"

class ULSearchTextField;

// What a search field tells its delegate beyond the platform's field delegate.
class ULSearchTextFieldDelegate : public UITextFieldDelegate {
 public:
  // textField:didSelectObject: a result row was chosen.
  virtual void textFieldDidSelectObject(const std::shared_ptr<ULSearchTextField>&, const Value&) {}
};

// The field's platform delegate: it lets the field see each edit before the application's
// delegate does.
class ULSearchTextFieldInternal : public UITextFieldDelegate {
 public:
  explicit ULSearchTextFieldInternal(ULSearchTextField& field) : field_(field) {}

  std::weak_ptr<UITextFieldDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<UITextFieldDelegate> delegate) { delegate_ = std::move(delegate); }
  ULSearchTextField& field() { return field_; }

  bool textFieldShouldBeginEditing(const std::shared_ptr<UITextField>& field) override;
  void textFieldDidBeginEditing(const std::shared_ptr<UITextField>& field) override;
  bool textFieldShouldEndEditing(const std::shared_ptr<UITextField>& field) override;
  void textFieldDidEndEditing(const std::shared_ptr<UITextField>& field) override;
  bool textFieldShouldChangeCharactersInRangeReplacementString(const std::shared_ptr<UITextField>&,
                                                               NSRange range,
                                                               const std::string& string) override;
  bool textFieldShouldClear(const std::shared_ptr<UITextField>& field) override;
  bool textFieldShouldReturn(const std::shared_ptr<UITextField>& field) override;

 private:
  ULSearchTextField& field_;
  std::weak_ptr<UITextFieldDelegate> delegate_;
};

class ULSearchTextField : public UITextField, public UITableViewDelegate, public ULModelDelegate {
  NS_CLASS(ULSearchTextField, UITextField)

 public:
  ULSearchTextField() : ULSearchTextField(CGRectZero) {}
  // initWithFrame:
  explicit ULSearchTextField(CGRect frame);
  ~ULSearchTextField() override;

  // The application's delegate (kept by the internal object, not retained).
  std::weak_ptr<UITextFieldDelegate> delegate() const { return internal_->delegate(); }
  void setDelegate(std::weak_ptr<UITextFieldDelegate> delegate) {
    internal_->setDelegate(std::move(delegate));
  }

  const std::shared_ptr<ULTableViewDataSource>& dataSource() const { return dataSource_; }
  // The field joins the new data source's model's delegates and leaves the old one's.
  void setDataSource(std::shared_ptr<ULTableViewDataSource> dataSource);
  // The results table, made on first use.
  std::shared_ptr<ULTableView> tableView();
  CGFloat rowHeight() const { return rowHeight_; }
  void setRowHeight(CGFloat height) { rowHeight_ = height; }
  bool searchesAutomatically() const { return searchesAutomatically_; }
  // Return becomes Done when searching automatically, Search otherwise.
  void setSearchesAutomatically(bool automatically);
  bool showsDoneButton() const { return showsDoneButton_; }
  void setShowsDoneButton(bool shows) { showsDoneButton_ = shows; }
  bool showsDarkScreen() const { return showsDarkScreen_; }
  void setShowsDarkScreen(bool shows) { showsDarkScreen_ = shows; }

  // ---- text and search
  bool hasText() const override;
  // Empty without text, else the text less spaces and tabs at both ends.
  std::string searchText() const;
  void search();
  // Sets the text, then searches as typing would (the platform field's setText does not).
  virtual void setText(std::string text);
  // The pending edit (`deleting`: it deletes) schedules a search; subclasses may refuse it.
  virtual bool shouldUpdate(bool deleting);
  void doneAction();
  bool hasSearchResults();
  void reloadTable();
  virtual void showSearchResults(bool show);
  std::shared_ptr<UIView> superviewForSearchResults();
  virtual CGRect rectForSearchResults(bool withKeyboard);
  bool isShowingSearchResults() const { return tableView_ && tableView_->superview(); }
  bool isShowingDoneButton() const { return previousNavigationItem_ != nullptr; }
  const std::shared_ptr<UIButton>& screenView() const { return screenView_; }

  // ---- editing (the field's own targets)
  virtual void didBeginEditing();
  virtual void didEndEditing();

  // ---- the model
  void modelDidStartLoad(const std::shared_ptr<ULModel>& model) override;
  void modelDidFinishLoad(const std::shared_ptr<ULModel>& model) override;
  void modelDidFailLoadWithError(const std::shared_ptr<ULModel>& model,
                                 const NSErrorPtr& error) override;
  void modelDidChange(const std::shared_ptr<ULModel>& model) override;

  // ---- the results table
  CGFloat tableViewHeightForRowAtIndexPath(const std::shared_ptr<UITableView>& table,
                                           const NSIndexPath& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(const std::shared_ptr<UITableView>& table,
                                        const NSIndexPath& indexPath) override;

 protected:
  // searchText, or searches only when searching automatically and there is text.
  void autoSearch();
  void showDoneButton(bool show);
  void showDarkScreen(bool show);
  std::shared_ptr<ULSearchTextField> self() {
    return std::static_pointer_cast<ULSearchTextField>(shared_from_this());
  }
  // The nearest scroll view among the field and its ancestors.
  std::shared_ptr<UIScrollView> enclosingScrollView();

 private:
  void delayedUpdate();
  void dispatchUpdate(const Value& timer);
  void screenAnimationDidStop();

  std::shared_ptr<ULSearchTextFieldInternal> internal_;
  std::shared_ptr<ULTableView> tableView_;
  std::shared_ptr<ULView> shadowView_;
  std::shared_ptr<UIButton> screenView_;
  std::shared_ptr<UINavigationItem> previousNavigationItem_;
  std::shared_ptr<UIBarButtonItem> previousRightBarButtonItem_;
  std::weak_ptr<NSTimer> searchTimer_;
  CGFloat rowHeight_ = 0;
  bool searchesAutomatically_ = true;
  bool showsDoneButton_ = false;
  bool showsDarkScreen_ = false;
  bool screenShown_ = false;
  std::shared_ptr<ULTableViewDataSource> dataSource_;
};
