// One row of the thumbnail grid.  Its object is the row's first photo; it shows `columnCount`
// thumbnails of that photo and the ones after it in their source, squares of `thumbSize`
// points, 4 points apart, the first at `thumbOrigin`.  A thumbnail with no loaded photo behind
// it is hidden.  A touched thumbnail goes to the delegate (not kept alive) with its photo.
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "uilib/photos/ULThumbView.h"
#include "uilib/table/ULTableItemCell.h"
#include "uilib/views/ULPhoto.h"

class ULThumbsTableViewCell;

class ULThumbsTableViewCellDelegate {
 public:
  virtual ~ULThumbsTableViewCellDelegate() = default;
  virtual void thumbsTableViewCellDidSelectPhoto(ULThumbsTableViewCell& cell,
                                                 const std::shared_ptr<ULPhoto>& photo) = 0;
};

class ULThumbsTableViewCell : public ULTableViewCell {
  NS_CLASS(ULThumbsTableViewCell, ULTableViewCell)

 public:
  // No accessory, no highlight of the row when touched.
  explicit ULThumbsTableViewCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                                 std::string reuseIdentifier = {});

  const std::shared_ptr<ULPhoto>& photo() const { return photo_; }
  // Fills every thumbnail from the photo on; nothing clears them.
  void setPhoto(std::shared_ptr<ULPhoto> photo);
  Value object() const override;
  // A photo, or nil; anything else counts as nil.
  void setObject(const Value& object) override;

  CGFloat thumbSize() const { return thumbSize_; }
  void setThumbSize(CGFloat size);
  CGPoint thumbOrigin() const { return thumbOrigin_; }
  void setThumbOrigin(CGPoint origin);
  long columnCount() const { return columnCount_; }
  // Makes that many thumbnails afresh (a negative count makes none).
  void setColumnCount(long count);
  const std::vector<std::shared_ptr<ULThumbView>>& thumbViews() const { return thumbViews_; }

  std::shared_ptr<ULThumbsTableViewCellDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ULThumbsTableViewCellDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  // Stops (YES) or resumes (NO) the thumbnails' picture loads.
  void suspendLoading(bool suspended);
  void layoutSubviews() override;

 private:
  void assignPhotoAtIndex(long index, ULThumbView& view);
  void thumbTouched(const Value& sender);
  void layoutThumbViews();

  std::shared_ptr<ULPhoto> photo_;
  std::vector<std::shared_ptr<ULThumbView>> thumbViews_;
  CGFloat thumbSize_ = 75;
  CGPoint thumbOrigin_{4, 0};
  long columnCount_ = 0;
  std::weak_ptr<ULThumbsTableViewCellDelegate> delegate_;
};
