/*
 * Turns a photo source into the thumbnail grid's table rows. The table's width gives the column
 * count and the source's highest loaded index gives the number of photo rows. One extra row holds
 * a more button while hasMoreToLoad is true. For each row, tableViewCellForRowAtIndexPath asks
 * tableViewObjectForRowAtIndexPath for the object, picks a cell class from that object, and hands
 * every row that is not a grid row back to the base class.
 */
#include "uilib/photos/ULThumbsDataSource.h"

#include <cmath>

#include "Foundation/NSClass.h"
#include "Foundation/NSString.h"
#include "uilib/core/ULGlobal.h"
#include "uilib/network/ULURLCache.h"
#include "uilib/table/ULTableItem.h"

namespace {

// Together with kMargins this sets how many columns a width holds.
constexpr CGFloat kThumbSpan = 79;  // a thumbnail and the space after it
constexpr CGFloat kMargins = 8;

}  // namespace

ULThumbsDataSource::ULThumbsDataSource(std::shared_ptr<ULPhotoSource> photoSource,
                                       std::weak_ptr<ULThumbsTableViewCellDelegate> delegate)
    : delegate_(std::move(delegate)) {
  setPhotoSource(std::move(photoSource));
}

void ULThumbsDataSource::setPhotoSource(std::shared_ptr<ULPhotoSource> photoSource) {
  photoSource_ = std::move(photoSource);
  setModel(photoSource_);
}

bool ULThumbsDataSource::hasMoreToLoad() const {
  if (!photoSource_) return false;
  // A source with 9 photos loaded of 20 gives 8 + 1 < 20, so it has more to load.
  long total = photoSource_->numOfPhotos();
  // A source that cannot tell its total may always have more.
  return total < 0 || photoSource_->maxPhotoIndex() + 1 < total;
}

long ULThumbsDataSource::columnCountForView(const UIView& view) const {
  // The + 0.1 lets a width slightly short of another whole span still count it. At 320 points, 312
  // / 79 = 3.95 and + 0.1 gives 4.05, so 4 columns. A zero width gives floor(-0.001) = -1, which
  // the max raises to 1.
  long columns = long(std::floor((view.bounds().size.width - kMargins) / kThumbSpan + 0.1));
  return std::max(1L, columns);
}

long ULThumbsDataSource::photoRowCount(long columns) const {
  long loaded = photoSource_ ? photoSource_->maxPhotoIndex() + 1 : 0;
  // This is a rounded-up division: 9 loaded photos in 4 columns gives (9 + 3) / 4 = 3 rows. A
  // negative maxPhotoIndex gives 0 rows.
  return loaded <= 0 ? 0 : (loaded + columns - 1) / columns;
}

long ULThumbsDataSource::tableViewNumberOfRowsInSection(const Table& table, long) {
  if (!photoSource_ || photoSource_->maxPhotoIndex() < 0 || !table) return 0;
  // With 9 of 20 photos loaded at 320 points, this gives 3 photo rows plus the more row, so 4.
  return photoRowCount(columnCountForView(*table)) + (hasMoreToLoad() ? 1 : 0);
}

Value ULThumbsDataSource::tableViewObjectForRowAtIndexPath(const Table& table,
                                                           const NSIndexPath& path) {
  if (!photoSource_ || !table || path.row < 0) return Value();
  long columns = columnCountForView(*table);
  long photoRows = photoRowCount(columns);
  if (path.row < photoRows) {
    // A row's object is its first photo: row 2 with 4 columns is photo 8. If the source has no
    // photo there, the empty value makes the row fall back to the base cell class.
    auto photo = photoSource_->photoAtIndex(path.row * columns);
    return photo ? Value(std::static_pointer_cast<NSObject>(photo)) : Value();
  }
  // Rows past the more row, and the more row when nothing is left to load, have no object.
  if (path.row > photoRows || !hasMoreToLoad()) return Value();
  // The count shown is the highest loaded index plus one, not the number of photos actually
  // fetched.
  std::string shown = ULFormatDecimalInteger(photoSource_->maxPhotoIndex() + 1);
  long total = photoSource_->numOfPhotos();
  std::string subtitle =
      total < 0 ? stringWithFormat(ULLibraryLocalizedString("Showing %@ Photos"), shown)
                : stringWithFormat(ULLibraryLocalizedString("Showing %@ of %@ Photos"), shown,
                                   ULFormatDecimalInteger(total));
  auto more = std::make_shared<ULTableMoreButton>();
  more->setText(ULLibraryLocalizedString("Load More Photos..."));
  more->setSubtitle(subtitle);
  return Value(std::static_pointer_cast<NSObject>(more));
}

const NSClass& ULThumbsDataSource::tableViewCellClassForObject(const Table& table,
                                                               const Value& object) {
  // Only photo objects get the grid cell; the more button and empty values keep the base class's
  // choice.
  if (object.isObject() && object.object<ULPhoto>()) return ULThumbsTableViewCell::classObject();
  return ULTableViewDataSource::tableViewCellClassForObject(table, object);
}

std::shared_ptr<UITableViewCell> ULThumbsDataSource::tableViewCellForRowAtIndexPath(
    const Table& table, const NSIndexPath& indexPath) {
  Value object = tableViewObjectForRowAtIndexPath(table, indexPath);
  const NSClass& cls = tableViewCellClassForObject(table, object);
  // Classes are compared by address, since each class has one class object.
  if (&cls != &ULThumbsTableViewCell::classObject())
    return ULTableViewDataSource::tableViewCellForRowAtIndexPath(table, indexPath);
  // The table's cell classes below this library do not know the grid's row.
  auto cell = table ? table->dequeueReusableCellWithIdentifier(cls.name()) : nullptr;
  // The reuse identifier is the class name, so the dequeue above finds this cell next time.
  if (!cell)
    cell = std::make_shared<ULThumbsTableViewCell>(UITableViewCellStyle::Default, cls.name());
  if (auto own = std::dynamic_pointer_cast<ULTableViewCell>(cell)) own->setObject(object);
  // This is called here so that new and reused cells alike get the delegate and the current column
  // count.
  tableViewCellWillAppearAtIndexPath(table, cell, indexPath);
  return cell;
}

void ULThumbsDataSource::tableViewCellWillAppearAtIndexPath(
    const Table& table, const std::shared_ptr<UITableViewCell>& cell, const NSIndexPath&) {
  auto thumbs = std::dynamic_pointer_cast<ULThumbsTableViewCell>(cell);
  if (!thumbs || !table) return;
  thumbs->setDelegate(delegate_);
  // A reused cell rebuilds its thumb views only when the width gives a different column count.
  thumbs->setColumnCount(columnCountForView(*table));
}

std::string ULThumbsDataSource::titleForEmpty() {
  return ULLibraryLocalizedString("No Photos");
}

std::string ULThumbsDataSource::subtitleForEmpty() {
  return ULLibraryLocalizedString("This photo set contains no photos.");
}

std::string ULThumbsDataSource::subtitleForError(const NSErrorPtr&) {
  return ULLibraryLocalizedString("Unable to load this photo set.");
}

std::shared_ptr<UIImage> ULThumbsDataSource::imageForError(const NSErrorPtr&) {
  return ULURLCache::sharedCache()->imageForURL("bundle://ULKit.bundle/images/photoDefault.png");
}

NS_CLASS_IMPLEMENTATION(ULThumbsDataSource) {}
