/*
 * Runs a photo picker as a navigation controller whose root, AlbumGrid, lists the regular files in
 * the saved-photos album directory as 75-point tiles, four a row. Each time the grid appears it
 * fetches the file list from the picker, drops tiles of files that are gone and renders missing
 * tiles in an image context. Tapping a tile loads that file and passes an info dictionary to the
 * delegate, and the cancel button tells the delegate the picker was cancelled. Library
 * availability lives in a slot of the process's state, and the camera is never available.
 */
#include "UIKit/UIImagePickerController.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "Foundation/NSClass.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/ProcessState.h"
#include "UIKit/UIBarButtonItem.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImage.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UISavedPhotosAlbum.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITableViewCell.h"

namespace {

// Four tiles with a gap before each plus one after span 4 + 4 × (75 + 4) = 320 points, the root
// view's width.
constexpr CGFloat kTile = 75;
constexpr CGFloat kThumbGap = 4;
constexpr long kPerRow = 4;

// A tile's picture: the file's picture scaled to fill the tile and cut to it, or a grey tile
// for a file that does not decode.
std::shared_ptr<UIImage> thumbnail(const std::string& path) {
  auto picture = UIImage::imageWithContentsOfFile(path);
  // The tile is opaque and at the screen's scale (scale 0).
  UIGraphicsBeginImageContextWithOptions(CGSizeMake(kTile, kTile), true, 0);
  UIColor::colorWithWhite(0.85, 1)->setFill();
  // The grey fill is all that shows for a file that does not decode.
  UIRectFill(CGRectMake(0, 0, kTile, kTile));
  if (picture && picture->size().width > 0 && picture->size().height > 0) {
    CGSize size = picture->size();
    // The larger ratio fills the tile: a 150x100 picture gets max(0.5, 0.75) = 0.75, giving
    // 112.5x75 at x = -18.75, and the overflow falls outside the context.
    CGFloat scale = std::max(kTile / size.width, kTile / size.height);
    CGFloat w = size.width * scale, h = size.height * scale;
    picture->drawInRect(CGRectMake((kTile - w) / 2, (kTile - h) / 2, w, h));
  }
  auto tile = UIGraphicsGetImageFromCurrentImageContext();
  // Ending after taking the picture pops the context this function pushed, keeping the thread's
  // stack balanced.
  UIGraphicsEndImageContext();
  return tile;
}

// The album as the device shows it: its pictures as tiles, four a row, oldest first; an empty
// album says so.
class AlbumGrid : public UIViewController,
                  public UITableViewDataSource,
                  public UITableViewDelegate {
 public:
  void setPicker(UIImagePickerController* picker) { picker_ = picker; }

  void loadView() override {
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 320, 416));
    root->setBackgroundColor(UIColor::whiteColor());
    table_ = std::make_shared<UITableView>(root->bounds(), UITableViewStyle::Plain);
    table_->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    // Each row is a tile plus the gap above it, and the bottom inset adds the last gap.
    table_->setRowHeight(kTile + kThumbGap);
    table_->setContentInset(UIEdgeInsetsMake(0, 0, kThumbGap, 0));
    // The data source and delegate are held weakly, so the table does not keep this controller
    // alive.
    auto self = std::static_pointer_cast<AlbumGrid>(shared_from_this());
    table_->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
    table_->setDelegate(std::weak_ptr<UITableViewDelegate>(self));
    root->addSubview(table_);
    // Overlays the table and is shown only when the album has no files.
    empty_ = std::make_shared<UIView>(CGRectMake(0, 150, 320, 80));
    auto title = std::make_shared<UILabel>(CGRectMake(20, 0, 280, 30));
    title->setText("没有照片");
    title->setFont(UIFont::boldSystemFontOfSize(20));
    title->setTextColor(UIColor::grayColor());
    title->setTextAlignment(UITextAlignmentCenter);
    empty_->addSubview(title);
    auto hint = std::make_shared<UILabel>(CGRectMake(20, 36, 280, 40));
    hint->setText("存入相册的图片会显示在这里。");
    hint->setFont(UIFont::systemFontOfSize(14));
    hint->setTextColor(UIColor::grayColor());
    hint->setTextAlignment(UITextAlignmentCenter);
    hint->setNumberOfLines(0);
    empty_->addSubview(hint);
    root->addSubview(empty_);
    setView(root);
  }
  void viewWillAppear(bool animated) override {
    UIViewController::viewWillAppear(animated);
    // Reloading on every appearance picks up pictures saved since the last showing.
    reload();
  }
  void reload() {
    files_ = picker_ ? picker_->files() : std::vector<std::string>{};
    // Tiles of files that are gone are dropped, and the rest are reused without rendering again.
    std::erase_if(tiles_, [&](const auto& entry) {
      return std::find(files_.begin(), files_.end(), entry.first) == files_.end();
    });
    // Before the view loads, only the file list and tile cache are updated.
    if (!table_) return;
    empty_->setHidden(!files_.empty());
    table_->reloadData();
  }

  long tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>&, long) override {
    // Rounds up: 9 files make 3 rows.
    return (long(files_.size()) + kPerRow - 1) / kPerRow;
  }
  std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(
      const std::shared_ptr<UITableView>& table, const NSIndexPath& indexPath) override {
    auto cell = table->dequeueReusableCellWithIdentifier("AlbumRow");
    if (!cell) {
      cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "AlbumRow");
      cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
      cell->setBackgroundColor(UIColor::whiteColor());
    }
    // Iterates a copy because removing a button changes the subview list; a reused cell loses its
    // old buttons.
    for (const auto& old : std::vector(cell->contentView()->subviews())) old->removeFromSuperview();
    for (long i = 0; i < kPerRow; ++i) {
      // Row 2, slot 1 is file 2 × 4 + 1 = 9; a short last row stops at the end of the list.
      size_t index = size_t(indexPath.row * kPerRow + i);
      if (index >= files_.size()) break;
      const std::string& path = files_[index];
      // operator[] inserts an empty entry on first use, which is then filled once.
      auto& tile = tiles_[path];
      if (!tile) tile = thumbnail(path);
      auto button = UIButton::buttonWithType(UIButtonType::Custom);
      // Slot i starts at x = 4 + i × 79.
      button->setFrame(
          CGRectMake(kThumbGap + CGFloat(i) * (kTile + kThumbGap), kThumbGap, kTile, kTile));
      button->setBackgroundImage(tile, UIControlStateNormal);
      // What a reader hears for the tile, and what a test taps it by.
      button->setAccessibilityLabel(lastPathComponent(path));
      button->addTarget(freeSelector("pick:",
                                     [this, path](const Value&) {
                                       if (picker_) picker_->pickFileAtPath(path);
                                     }),
                        UIControlEventTouchUpInside);
      cell->contentView()->addSubview(button);
    }
    return cell;
  }

 private:
  // The picker owns this list, so the list never outlives it.
  UIImagePickerController* picker_ = nullptr;
  // Full paths in sorted order, as returned by the picker.
  std::vector<std::string> files_;
  // Rendered tiles keyed by path, kept across reloads while the file remains.
  std::map<std::string, std::shared_ptr<UIImage>> tiles_;
  std::shared_ptr<UITableView> table_;
  std::shared_ptr<UIView> empty_;
};

}  // namespace

// The root controller is the AlbumGrid made here, and the constructor then wires it to this
// picker.
UIImagePickerController::UIImagePickerController()
    : UINavigationController(std::make_shared<AlbumGrid>()) {
  // The cast matches because the first controller is the AlbumGrid passed to the base constructor.
  auto& list = static_cast<AlbumGrid&>(*viewControllers().front());
  list.setPicker(this);
  list.setTitle("照片");
  list.navigationItem()->setRightBarButtonItem(std::make_shared<UIBarButtonItem>(
      "取消", UIBarButtonItemStyle::Plain,
      freeSelector("cancel:", [this](const Value&) { cancel(); })));
}

namespace {

struct PhotoLibrary {
  // A fresh slot starts with the library available.
  bool available = true;
};

}  // namespace

bool& UIImagePickerController::photoLibraryAvailable() {
  // The device has its library again when the process's state restarts.
  static ProcessState::Slot<PhotoLibrary> library;
  // Returns a reference so the setter writes through to the slot.
  return library->available;
}

void UIImagePickerController::setPhotoLibraryAvailable(bool available) {
  photoLibraryAvailable() = available;
}

bool UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceType type) {
  // The camera is never available, and every other source follows the library flag.
  return type != UIImagePickerControllerSourceType::Camera && photoLibraryAvailable();
}

void UIImagePickerController::setSourceType(UIImagePickerControllerSourceType type) {
  sourceType_ = type;
}

std::vector<std::string> UIImagePickerController::files() const {
  // An unavailable source shows an empty album.
  if (!isSourceTypeAvailable(sourceType_)) return {};
  std::vector<std::string> out;
  std::error_code ec;
  // The error_code overloads make a missing or unreadable directory yield no files instead of
  // throwing.
  for (const auto& entry : std::filesystem::directory_iterator(UISavedPhotosAlbum::path(), ec))
    if (entry.is_regular_file(ec)) out.push_back(entry.path().string());
  // Tiles follow the sorted order of the full path strings.
  std::sort(out.begin(), out.end());
  return out;
}

void UIImagePickerController::pickFileAtPath(const std::string& path) {
  // Holds this controller alive through the delegate call, even if the delegate drops its own
  // reference.
  auto keep = shared_from_this();
  auto info =
      makeDictionary({{std::string(UIImagePickerControllerMediaType), Value("public.image")}});
  // A file that does not decode still reports the media type, but with no original image.
  if (auto image = UIImage::imageWithContentsOfFile(path))
    info->setObject(Value(std::static_pointer_cast<NSObject>(image)),
                    UIImagePickerControllerOriginalImage);
  // With no live delegate the pick goes unreported.
  if (auto d = pickerDelegate_.lock())
    d->imagePickerControllerDidFinishPickingMediaWithInfo(
        std::static_pointer_cast<UIImagePickerController>(keep), Value(info));
}

void UIImagePickerController::cancel() {
  auto keep = shared_from_this();
  if (auto d = pickerDelegate_.lock())
    d->imagePickerControllerDidCancel(std::static_pointer_cast<UIImagePickerController>(keep));
}

NS_CLASS_IMPLEMENTATION(UIImagePickerController) {}
