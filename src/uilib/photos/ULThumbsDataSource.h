// The rows of the thumbnail grid: the loaded photos of a photo source, as many to a row as the
// table's width holds (4 at 320 points, 6 at 480), then, while the source has more than it has
// loaded, a "Load More Photos..." row that says how many show ("Showing 9 of 20 Photos", or
// "Showing 1,234 Photos" for a source that cannot tell its total).  A photo row's object is
// its first photo, its cell a ULThumbsTableViewCell.  The grid cannot be edited.
//
// What callers rely on:
// - The photo source is the data source's model; a source whose total is -1 always has more to
//   load.
// - columnCountForView is at least 1.
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "uilib/photos/ULThumbsTableViewCell.h"
#include "uilib/table/ULTableViewDataSource.h"
#include "uilib/views/ULPhoto.h"

class ULThumbsDataSource : public ULTableViewDataSource {
  NS_CLASS(ULThumbsDataSource, ULTableViewDataSource)

 public:
  ULThumbsDataSource() = default;
  // initWithPhotoSource:delegate: (the delegate is not kept alive; each cell gets it).
  ULThumbsDataSource(std::shared_ptr<ULPhotoSource> photoSource,
                     std::weak_ptr<ULThumbsTableViewCellDelegate> delegate);

  const std::shared_ptr<ULPhotoSource>& photoSource() const { return photoSource_; }
  void setPhotoSource(std::shared_ptr<ULPhotoSource> photoSource);
  std::shared_ptr<ULThumbsTableViewCellDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ULThumbsTableViewCellDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  bool hasMoreToLoad() const;
  long columnCountForView(const UIView& view) const;

  long tableViewNumberOfRowsInSection(const Table& table, long section) override;
  std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(
      const Table& table, const NSIndexPath& indexPath) override;
  Value tableViewObjectForRowAtIndexPath(const Table& table, const NSIndexPath& path) override;
  const NSClass& tableViewCellClassForObject(const Table& table, const Value& object) override;
  void tableViewCellWillAppearAtIndexPath(const Table& table,
                                          const std::shared_ptr<UITableViewCell>& cell,
                                          const NSIndexPath& indexPath) override;
  std::string titleForEmpty() override;
  std::string subtitleForEmpty() override;
  std::string subtitleForError(const NSErrorPtr& error) override;
  std::shared_ptr<UIImage> imageForError(const NSErrorPtr& error) override;

 private:
  long photoRowCount(long columns) const;

  std::shared_ptr<ULPhotoSource> photoSource_;
  std::weak_ptr<ULThumbsTableViewCellDelegate> delegate_;
};
