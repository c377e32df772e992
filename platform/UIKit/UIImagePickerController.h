// The image picker: a navigation controller, presented modally, that lists the pictures of a
// source and hands the one tapped to its delegate.
//
// What callers rely on:
// - Sources: the photo library and the saved-photos album are both the album folder
//   ("<home>/Media/DCIM", UISavedPhotosAlbum::path()), available unless the device was set
//   to have no photo library (setPhotoLibraryAvailable); the camera is never available.
//   isSourceTypeAvailable answers so; a picker set to an unavailable source lists nothing.
// - Its root screen ("照片") shows the album's files, oldest first, as 75-point square tiles,
//   four a row: each the file's picture scaled to fill the tile (grey for a file that does not
//   decode), its accessibility label the file's name.  An empty album shows "没有照片" and a
//   line saying where pictures come from.  A "取消" button stands on the right of the bar.
// - A tap on a tile sends imagePickerControllerDidFinishPickingMediaWithInfo with
//   {UIImagePickerControllerMediaType: "public.image", UIImagePickerControllerOriginalImage:
//   the decoded picture}; a file that does not decode gives the info without the picture.
//   "取消" sends imagePickerControllerDidCancel.  The picker never dismisses itself: the
//   delegate does.
// - pickFileAtPath does what a tap does, for any file.
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "UIKit/UINavigationController.h"

class UIImagePickerController;
class UIImage;

enum class UIImagePickerControllerSourceType { PhotoLibrary = 0, Camera = 1, SavedPhotosAlbum = 2 };

inline constexpr std::string_view UIImagePickerControllerMediaType =
    "UIImagePickerControllerMediaType";
inline constexpr std::string_view UIImagePickerControllerOriginalImage =
    "UIImagePickerControllerOriginalImage";

class UIImagePickerControllerDelegate {
 public:
  virtual ~UIImagePickerControllerDelegate() = default;
  virtual void imagePickerControllerDidFinishPickingMediaWithInfo(
      const std::shared_ptr<UIImagePickerController>&, const Value& /*info*/) {}
  virtual void imagePickerControllerDidCancel(const std::shared_ptr<UIImagePickerController>&) {}
};

class UIImagePickerController : public UINavigationController {
  NS_CLASS(UIImagePickerController, UINavigationController)
 public:
  UIImagePickerController();

  static bool isSourceTypeAvailable(UIImagePickerControllerSourceType type);
  // A device without a photo library (true at start).
  static void setPhotoLibraryAvailable(bool available);

  UIImagePickerControllerSourceType sourceType() const { return sourceType_; }
  void setSourceType(UIImagePickerControllerSourceType type);
  bool allowsEditing() const { return allowsEditing_; }
  void setAllowsEditing(bool allows) { allowsEditing_ = allows; }
  std::weak_ptr<UIImagePickerControllerDelegate> pickerDelegate() const { return pickerDelegate_; }
  void setPickerDelegate(std::weak_ptr<UIImagePickerControllerDelegate> d) {
    pickerDelegate_ = std::move(d);
  }

  // The files the picker lists now.
  std::vector<std::string> files() const;
  void pickFileAtPath(const std::string& path);
  void cancel();

 private:
  static bool& photoLibraryAvailable();
  UIImagePickerControllerSourceType sourceType_ = UIImagePickerControllerSourceType::PhotoLibrary;
  bool allowsEditing_ = false;
  std::weak_ptr<UIImagePickerControllerDelegate> pickerDelegate_;
};
