#include "UIKit/UIImagePickerController.h"

#include <algorithm>
#include <filesystem>

#include "Foundation/NSClass.h"
#include "Foundation/NSPathUtilities.h"
#include "UIKit/UIBarButtonItem.h"
#include "UIKit/UIImage.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UISavedPhotosAlbum.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITableViewCell.h"

namespace {

// The list of the album's files.
class AlbumList : public UIViewController,
                  public UITableViewDataSource,
                  public UITableViewDelegate {
 public:
  void setPicker(UIImagePickerController* picker) { picker_ = picker; }

  void loadView() override {
    auto table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 416), UITableViewStyle::Plain);
    auto self = std::static_pointer_cast<AlbumList>(shared_from_this());
    table->setDataSource(std::weak_ptr<UITableViewDataSource>(self));
    table->setDelegate(std::weak_ptr<UITableViewDelegate>(self));
    setView(table);
  }
  long tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>&, long) override {
    files_ = picker_ ? picker_->files() : std::vector<std::string>{};
    return long(files_.size());
  }
  std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(
      const std::shared_ptr<UITableView>& table, const NSIndexPath& indexPath) override {
    auto cell = table->dequeueReusableCellWithIdentifier("AlbumCell");
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "AlbumCell");
    size_t row = size_t(indexPath.row);
    cell->textLabel()->setText(row < files_.size() ? lastPathComponent(files_[row]) : "");
    return cell;
  }
  void tableViewDidSelectRowAtIndexPath(const std::shared_ptr<UITableView>& table,
                                        const NSIndexPath& indexPath) override {
    table->deselectRowAtIndexPath(indexPath, false);
    size_t row = size_t(indexPath.row);
    if (picker_ && row < files_.size()) picker_->pickFileAtPath(files_[row]);
  }

 private:
  // The picker owns this list, so the list never outlives it.
  UIImagePickerController* picker_ = nullptr;
  std::vector<std::string> files_;
};

}  // namespace

UIImagePickerController::UIImagePickerController()
    : UINavigationController(std::make_shared<AlbumList>()) {
  auto& list = static_cast<AlbumList&>(*viewControllers().front());
  list.setPicker(this);
  list.setTitle("照片");
  list.navigationItem()->setRightBarButtonItem(std::make_shared<UIBarButtonItem>(
      "取消", UIBarButtonItemStyle::Plain,
      freeSelector("cancel:", [this](const Value&) { cancel(); })));
}

bool& UIImagePickerController::photoLibraryAvailable() {
  static bool available = true;
  return available;
}

void UIImagePickerController::setPhotoLibraryAvailable(bool available) {
  photoLibraryAvailable() = available;
}

bool UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceType type) {
  return type != UIImagePickerControllerSourceType::Camera && photoLibraryAvailable();
}

void UIImagePickerController::setSourceType(UIImagePickerControllerSourceType type) {
  sourceType_ = type;
}

std::vector<std::string> UIImagePickerController::files() const {
  if (!isSourceTypeAvailable(sourceType_)) return {};
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(UISavedPhotosAlbum::path(), ec))
    if (entry.is_regular_file(ec)) out.push_back(entry.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

void UIImagePickerController::pickFileAtPath(const std::string& path) {
  auto keep = shared_from_this();
  auto info =
      makeDictionary({{std::string(UIImagePickerControllerMediaType), Value("public.image")}});
  if (auto image = UIImage::imageWithContentsOfFile(path))
    info->setObject(Value(std::static_pointer_cast<NSObject>(image)),
                    UIImagePickerControllerOriginalImage);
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
