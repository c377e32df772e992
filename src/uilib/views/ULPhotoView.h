// The page of the photo browser: one photo, shown first through a cached preview and then in
// its large version, with a spinner while loading, a status text for empty and error states and
// a caption along the bottom of the screen.  Main thread only.
#pragma once

#include <memory>
#include <string>

#include "UIKit/UIActivityIndicatorView.h"
#include "uilib/views/ULImageView.h"
#include "uilib/views/ULPhoto.h"

class ULPhotoView : public ULImageView {
 public:
  ULPhotoView() : ULPhotoView(CGRectZero) {}
  explicit ULPhotoView(CGRect frame);
  ~ULPhotoView() override;

  const std::shared_ptr<ULPhoto>& photo() const { return photo_; }
  void setPhoto(std::shared_ptr<ULPhoto> photo);
  // The version shown or asked for last (0: none).
  int photoVersion() const { return photoVersion_; }

  const ULStylePtr& captionStyle() const { return captionStyle_; }
  void setCaptionStyle(ULStylePtr style) { captionStyle_ = std::move(style); }
  bool hidesExtras() const { return hidesExtras_; }
  void setHidesExtras(bool hides);
  bool hidesCaption() const { return hidesCaption_; }
  void setHidesCaption(bool hides);

  // Shows the version: from the network only when allowed, else only when the cache has it.
  bool loadVersion(int version, bool fromNetwork);
  // A cached preview before the large picture (the thumbnail may come from the network when
  // `fromNetwork`); whether one shows.
  bool loadPreview(bool fromNetwork);
  void loadImage();
  void showProgress(float progress);
  void showStatus(const std::string& text);
  void showCaption(const std::string& text);

  // Nothing while there is none.
  const std::shared_ptr<ULLabel>& captionLabel() const { return captionLabel_; }
  const std::shared_ptr<ULLabel>& statusLabel() const { return statusLabel_; }
  const std::shared_ptr<UIActivityIndicatorView>& statusSpinner() const { return statusSpinner_; }

  // Keeps the picture shown while the large one is on its way (for callers of the photo view;
  // the image view's own loading goes to its own setImage).
  void setImage(std::shared_ptr<UIImage> image);
  void layoutSubviews() override;
  void imageViewDidStartLoad() override;
  void imageViewDidLoadImage(const std::shared_ptr<UIImage>& image) override;
  void imageViewDidFailLoadWithError(const NSErrorPtr& error) override;

 private:
  bool sourceIsLoading() const;

  std::shared_ptr<ULPhoto> photo_;
  int photoVersion_ = ULPhotoVersionNone;
  ULStylePtr captionStyle_;
  bool hidesExtras_ = false, hidesCaption_ = false;
  std::shared_ptr<ULLabel> captionLabel_, statusLabel_;
  std::shared_ptr<UIActivityIndicatorView> statusSpinner_;
};
