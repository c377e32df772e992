// What every library table shows: a data source answers the table's row questions, names the
// object of each row, maps it to its cell class (ULTableItemCell.h), and gives the texts and
// pictures of the loading, empty and error displays.  It stands for its model; one without a
// model of its own is its own, always loaded.  Main thread only.
//
// ULListDataSource: one section of row objects.  ULSectionedDataSource: titled sections of row
// objects, or (with no titles at all) one untitled section.  ULTableViewInterstitialDataSource:
// the stand-in while a table has no model yet, always loading.
//
// A path outside a data source's rows answers nil and removes nothing.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/NSError.h"
#include "Foundation/NSIndexPath.h"
#include "UIKit/UIImage.h"
#include "UIKit/UISearchDisplayDelegate.h"
#include "UIKit/UITableView.h"
#include "uilib/model/ULModel.h"

// The height the cell class gives a row of the object (its rowHeightForObject).
CGFloat ULTableCellRowHeight(const NSClass& cellClass, const UITableView& table,
                             const Value& object);

// What a model change changes in the table: one row of a section, or (with no row) the whole
// section.  Made from an index path, it names that path's row.
struct ULChangedPath {
  long section = 0;
  std::optional<long> row;

  // Not explicit: a data source answers a row with its index path.
  ULChangedPath(const NSIndexPath& path) : section(path.section), row(path.row) {}
  static ULChangedPath ofSection(long section) {
    ULChangedPath path(NSIndexPath{section, 0});
    path.row.reset();
    return path;
  }
  bool operator==(const ULChangedPath&) const = default;
};

class ULTableViewDataSource : public ULModel,
                              public UITableViewDataSource,
                              public UISearchDisplayDelegate {
  NS_CLASS(ULTableViewDataSource, ULModel)

 public:
  using Table = std::shared_ptr<UITableView>;

  // The model set, else the data source itself.
  std::shared_ptr<ULModel> model();
  void setModel(std::shared_ptr<ULModel> model) { model_ = std::move(model); }

  // ---- the table's questions
  long tableViewNumberOfRowsInSection(const Table&, long section) override { return 0; }
  // The object's cell (reused by the name of its class), given the object.
  std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(
      const Table& table, const NSIndexPath& indexPath) override;
  // With a table header, index 0 shows the header (-1); else the first section whose title
  // starts with the title's first letter, else the index (at most the last section).
  long tableViewSectionForSectionIndexTitleAtIndex(const Table& table, const std::string& title,
                                                   long index) override;

  // ---- rows and objects
  virtual Value tableViewObjectForRowAtIndexPath(const Table&, const NSIndexPath&) { return {}; }
  virtual const NSClass& tableViewCellClassForObject(const Table&, const Value& object);
  // A text item's text, else the object's description.
  virtual std::string tableViewLabelForObject(const Table&, const Value& object);
  virtual std::optional<NSIndexPath> tableViewIndexPathForObject(const Table&, const Value&) {
    return std::nullopt;
  }
  virtual void tableViewCellWillAppearAtIndexPath(const Table&,
                                                  const std::shared_ptr<UITableViewCell>&,
                                                  const NSIndexPath&) {}
  virtual void tableViewDidLoadModel(const Table&) {}
  virtual void search(const std::string& text) {}
  // How the table follows a changed object of the model: the row or the whole section it
  // changes, or nullopt to reload the whole table.  A data source that does not follow model
  // changes answers nothing at all (these defaults): the table stays as it is.
  using ChangedPath = std::optional<ULChangedPath>;
  virtual std::optional<ChangedPath> tableViewWillUpdateObject(const Table&, const Value&,
                                                               const NSIndexPath&) {
    return std::nullopt;
  }
  virtual std::optional<ChangedPath> tableViewWillInsertObject(const Table&, const Value&,
                                                               const NSIndexPath&) {
    return std::nullopt;
  }
  virtual std::optional<ChangedPath> tableViewWillRemoveObject(const Table&, const Value&,
                                                               const NSIndexPath&) {
    return std::nullopt;
  }

  // ---- displays
  // "Updating..." when refreshing, else "Loading...".
  virtual std::string titleForLoading(bool refreshing);
  virtual std::shared_ptr<UIImage> imageForEmpty() { return imageForError(nullptr); }
  virtual std::string titleForEmpty() { return {}; }
  virtual std::string subtitleForEmpty() { return {}; }
  virtual std::shared_ptr<UIImage> imageForError(const NSErrorPtr&) { return nullptr; }
  virtual std::string titleForError(const NSErrorPtr& error);
  virtual std::string subtitleForError(const NSErrorPtr& error);

  // The search symbol (when asked), "A" to "Z", and "#" (when asked).
  static std::vector<std::string> lettersForSectionsWithSearch(bool search, bool summary);

 private:
  std::shared_ptr<ULModel> model_;
};

class ULListDataSource : public ULTableViewDataSource {
  NS_CLASS(ULListDataSource, ULTableViewDataSource)

 public:
  ULListDataSource() = default;
  explicit ULListDataSource(std::vector<Value> items) : items_(std::move(items)) {}
  static std::shared_ptr<ULListDataSource> dataSourceWithItems(std::vector<Value> items) {
    return std::make_shared<ULListDataSource>(std::move(items));
  }

  std::vector<Value>& items() { return items_; }
  void setItems(std::vector<Value> items) { items_ = std::move(items); }

  long tableViewNumberOfRowsInSection(const Table&, long) override { return long(items_.size()); }
  Value tableViewObjectForRowAtIndexPath(const Table&, const NSIndexPath& path) override;
  std::optional<NSIndexPath> tableViewIndexPathForObject(const Table&,
                                                         const Value& object) override;
  // The first item whose user info is that very object.
  std::optional<NSIndexPath> indexPathOfItemWithUserInfo(const Value& userInfo) const;

 private:
  std::vector<Value> items_;
};

class ULSectionedDataSource : public ULTableViewDataSource {
  NS_CLASS(ULSectionedDataSource, ULTableViewDataSource)

 public:
  ULSectionedDataSource() = default;
  // nullopt sections: one untitled section of `flatItems`.
  ULSectionedDataSource(std::vector<std::vector<Value>> items,
                        std::optional<std::vector<std::string>> sections)
      : sections_(std::move(sections)), items_(std::move(items)) {}
  static std::shared_ptr<ULSectionedDataSource> dataSourceWithItems(
      std::vector<std::vector<Value>> items, std::vector<std::string> sections);
  // One untitled section.
  static std::shared_ptr<ULSectionedDataSource> dataSourceWithFlatItems(std::vector<Value> items);
  // Each text starts a section; other objects are rows of the current one (those before the
  // first title are dropped).
  static std::shared_ptr<ULSectionedDataSource> dataSourceWithObjects(
      const std::vector<Value>& objects);

  const std::optional<std::vector<std::string>>& sections() const { return sections_; }
  std::vector<std::vector<Value>>& items() { return items_; }
  const std::vector<Value>& flatItems() const { return flatItems_; }

  long numberOfSectionsInTableView(const Table&) override;
  long tableViewNumberOfRowsInSection(const Table&, long section) override;
  std::string tableViewTitleForHeaderInSection(const Table&, long section) override;
  Value tableViewObjectForRowAtIndexPath(const Table&, const NSIndexPath& path) override;
  std::optional<NSIndexPath> tableViewIndexPathForObject(const Table&,
                                                         const Value& object) override;
  std::optional<NSIndexPath> indexPathOfItemWithUserInfo(const Value& userInfo) const;

  void removeItemAtIndexPath(const NSIndexPath& path) { removeItemAtIndexPath(path, false); }
  // Whether the whole section went (asked for, and its last row removed).
  bool removeItemAtIndexPath(const NSIndexPath& path, bool andSectionIfEmpty);

 private:
  const std::vector<Value>* rowsOf(long section) const;

  std::optional<std::vector<std::string>> sections_;
  std::vector<std::vector<Value>> items_;
  std::vector<Value> flatItems_;
};

class ULTableViewInterstitialDataSource : public ULTableViewDataSource {
  NS_CLASS(ULTableViewInterstitialDataSource, ULTableViewDataSource)

 public:
  bool isLoaded() const override { return false; }
  bool isLoading() const override { return true; }
};
