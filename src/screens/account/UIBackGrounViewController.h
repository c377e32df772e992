// The background picker, pushed by the settings screen: a grid of the bundle's background
// pictures ("mainBackground1.jpg" ... "mainBackground9.jpg", three a line) and a "本地图片"
// button that picks one of the reader's own photos.
//
// What callers rely on:
// - A tapped thumbnail n becomes both the background and the navigation picture, the root
//   screen hears "changeOk" (by name), the shake sound plays when sounds are on, the prompt
//   "ExchangeFinish" shows and the navigation pops to its root.
// - An own photo is stored as <Library>/NewChannelImages/mainBackGround/mainBackground10.jpg
//   (JPEG, at most 640 wide) before 10 becomes the background; the navigation picture stays.
//   A failed write changes nothing and prompts "更换失败！"; a pick that is not a picture only
//   closes the picker.
// - The grid ends at the first missing picture; without a photo library "本地图片" does
//   nothing.  "返回" pops without a change.
// Portrait only.  Main thread only.
#pragma once

#include <memory>

#include "UIKit/UIImagePickerController.h"
#include "UIKit/UIScrollView.h"
#include "ui/framework/UIViewCtrl.h"

class UIImage;

class UIBackGrounViewController : public UIViewCtrl,
                                  public UIImagePickerControllerDelegate,
                                  public UIScrollViewDelegate {
  NS_CLASS(UIBackGrounViewController, UIViewCtrl)
 public:
  static constexpr int kPictureCount = 9;
  static constexpr int kOwnPicture = 10;
  static constexpr CGFloat kMostOwnWidth = 640;
  static constexpr CGFloat kThumbnailWidth = 90;

  void loadView() override;
  void viewDidLoad() override;

  void imageSelect(const Value& sender);
  void selectFromLocal();
  void imagePickerControllerDidFinishPickingMediaWithInfo(
      const std::shared_ptr<UIImagePickerController>& picker, const Value& info) override;
  void imagePickerControllerDidCancel(
      const std::shared_ptr<UIImagePickerController>& picker) override;
  void back(const Value& sender);

  // Writes the picture as the reader's own background (scaled down to 640 wide when wider)
  // and, once written, makes it the background (10).  False, with nothing stored, when there
  // is no picture or the file could not be written.
  static bool saveOwnBackground(const std::shared_ptr<UIImage>& picture);

  const std::shared_ptr<UIView>& backgroundView() const { return backgroundView_; }
  const std::shared_ptr<UIScrollView>& scrollView() const { return scrollView_; }

 private:
  // The picker covers the whole navigation, as a modal screen does.
  std::shared_ptr<UIViewController> presenter();

  std::shared_ptr<UIView> backgroundView_;
  std::shared_ptr<UIScrollView> scrollView_;
};
