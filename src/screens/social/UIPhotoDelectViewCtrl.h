// The attached photo full screen, presented modally by the status composer: a tap on the photo
// hides or shows the bar; the bar's close button dismisses it, its delete button hands the
// photo back to the delegate (imageDidDeleted) and dismisses it.
// Main thread only.
#pragma once

#include <memory>

#include "UIKit/UIImage.h"
#include "ui/framework/UIBaseViewCtrl.h"
#include "ui/widgets/UIPhotoView.h"

class DeleteDelegate {
 public:
  virtual ~DeleteDelegate() = default;
  virtual void imageDidDeleted(const std::shared_ptr<UIImage>& image) = 0;
};

class UIPhotoDelectViewCtrl : public UIBaseViewCtrl, public PhotoTouch {
  NS_CLASS(UIPhotoDelectViewCtrl, UIBaseViewCtrl)
 public:
  static std::shared_ptr<UIPhotoDelectViewCtrl> initWithNibName(std::string_view nibName);

  const std::shared_ptr<UIImage>& image() const { return image_; }
  void setImage(std::shared_ptr<UIImage> image) { image_ = std::move(image); }
  void setDelegate(std::weak_ptr<DeleteDelegate> delegate) { delegate_ = std::move(delegate); }
  const std::shared_ptr<UIView>& naviView() const { return naviView_; }

  void close(const Value& sender);
  void deleteImage(const Value& sender);
  void touch() override;

  void loadView() override;
  void viewDidLoad() override;
  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation o) override {
    return o == UIInterfaceOrientation::Portrait;
  }

 private:
  std::shared_ptr<UIImage> image_;
  std::weak_ptr<DeleteDelegate> delegate_;
  std::shared_ptr<UIView> naviView_;
};
