/*
 * Shows one row of the thumbnail grid as a line of thumb views, one per column, filled from the
 * photo source starting at the row's first photo. setColumnCount builds the views, setPhoto fills
 * them and layoutSubviews places them. A touch on a view is turned back into the photo at that
 * view's position and passed to the delegate.
 */
#include "uilib/photos/ULThumbsTableViewCell.h"

#include "Foundation/NSClass.h"

namespace {

constexpr CGFloat kSpacing = 4;

}  // namespace

ULThumbsTableViewCell::ULThumbsTableViewCell(UITableViewCellStyle style,
                                             std::string reuseIdentifier)
    : ULTableViewCell(style, std::move(reuseIdentifier)) {
  setAccessoryType(UITableViewCellAccessoryType::None);
  setSelectionStyle(UITableViewCellSelectionStyle::None);
}

Value ULThumbsTableViewCell::object() const {
  return photo_ ? Value(std::static_pointer_cast<NSObject>(photo_)) : Value();
}

void ULThumbsTableViewCell::setObject(const Value& object) {
  setPhoto(object.isObject() ? object.object<ULPhoto>() : nullptr);
}

void ULThumbsTableViewCell::setPhoto(std::shared_ptr<ULPhoto> photo) {
  // Setting the same photo again leaves the views as they are.
  if (photo == photo_) return;
  photo_ = std::move(photo);
  if (!photo_) {
    for (auto& view : thumbViews_) view->setThumbURL({});
    return;
  }
  // The k-th view shows the photo at first + k, so a row starting at photo 8 with 4 columns shows
  // photos 8 to 11.
  long first = photo_->index();
  for (size_t k = 0; k < thumbViews_.size(); ++k)
    assignPhotoAtIndex(first + long(k), *thumbViews_[k]);
}

void ULThumbsTableViewCell::setColumnCount(long count) {
  if (count == columnCount_) return;
  columnCount_ = count;
  // The old views are dropped and rebuilt, so any thumbnails already loaded are fetched again.
  for (auto& view : thumbViews_) view->removeFromSuperview();
  thumbViews_.clear();
  // The target is held weakly, so the views do not keep their cell alive.
  auto weak = weakSelf<ULThumbsTableViewCell>();
  for (long k = 0; k < count; ++k) {
    auto view = std::make_shared<ULThumbView>();
    view->addTarget(selector(weak, &ULThumbsTableViewCell::thumbTouched, "thumbTouched:"),
                    UIControlEventTouchUpInside);
    contentView()->addSubview(view);
    thumbViews_.push_back(view);
    if (photo_) assignPhotoAtIndex(photo_->index() + k, *view);
  }
  setNeedsLayout();
}

void ULThumbsTableViewCell::assignPhotoAtIndex(long index, ULThumbView& view) {
  auto source = photo_ ? photo_->photoSource() : nullptr;
  auto photo = source ? source->photoAtIndex(index) : nullptr;
  // Columns past the source's last photo are hidden, so a short last row shows only its photos.
  if (photo) {
    view.setThumbURL(photo->URLForVersion(ULPhotoVersionThumbnail));
    view.setHidden(false);
  } else {
    view.setThumbURL({});
    view.setHidden(true);
  }
}

void ULThumbsTableViewCell::thumbTouched(const Value& sender) {
  auto touched = sender.isObject() ? sender.object<ULThumbView>() : nullptr;
  auto source = photo_ ? photo_->photoSource() : nullptr;
  if (!touched || !source) return;
  for (size_t k = 0; k < thumbViews_.size(); ++k) {
    // The touched view's position in the row picks its photo.
    if (thumbViews_[k] != touched) continue;
    auto photo = source->photoAtIndex(photo_->index() + long(k));
    auto delegate = delegate_.lock();
    if (photo && delegate) delegate->thumbsTableViewCellDidSelectPhoto(*this, photo);
    return;
  }
}

void ULThumbsTableViewCell::setThumbSize(CGFloat size) {
  thumbSize_ = size;
  setNeedsLayout();
}

void ULThumbsTableViewCell::setThumbOrigin(CGPoint origin) {
  thumbOrigin_ = origin;
  setNeedsLayout();
}

void ULThumbsTableViewCell::suspendLoading(bool suspended) {
  for (auto& view : thumbViews_) view->suspendLoadingImages(suspended);
}

void ULThumbsTableViewCell::layoutSubviews() {
  ULTableViewCell::layoutSubviews();
  layoutThumbViews();
}

void ULThumbsTableViewCell::layoutThumbViews() {
  CGRect frame{thumbOrigin_, {thumbSize_, thumbSize_}};
  for (auto& view : thumbViews_) {
    view->setFrame(frame);
    // Views sit thumbSize_ + 4 points apart: with size 75 and origin x 4, they start at 4, 83,
    // 162, and so on.
    frame.origin.x += thumbSize_ + kSpacing;
  }
}

NS_CLASS_IMPLEMENTATION(ULThumbsTableViewCell) {}
