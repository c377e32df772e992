/*
 * Shows one photo of a photo source as a loading image view, with a spinner, a status label and a
 * caption label laid over it, each made only when first needed. setPhoto resets the URL and
 * caption, then loadPreview and loadImage pick a version's URL, and the image view's load
 * callbacks drive the spinner and status. showProgress and showStatus call each other: a
 * non-negative progress clears the status, and a non-empty status stops the spinner and hides the
 * caption. When a photo's width is still zero, the first picture loaded for it sets its size and
 * makes the superview lay out again.
 */
#include "uilib/views/ULPhotoView.h"

#include <cmath>

#include "uilib/core/ULGlobal.h"
#include "uilib/network/ULURLCache.h"
#include "uilib/screen/ULOrientation.h"
#include "uilib/style/ULStyleSheet.h"

ULPhotoView::ULPhotoView(CGRect frame) : ULImageView(frame) {
  setClipsToBounds(false);
}

ULPhotoView::~ULPhotoView() {
  stopLoading();
}

bool ULPhotoView::sourceIsLoading() const {
  auto source = photo_ ? photo_->photoSource() : nullptr;
  return source && source->isLoading();
}

void ULPhotoView::setPhoto(std::shared_ptr<ULPhoto> photo) {
  // A null photo always resets, even when none was set, so the URL and caption are cleared;
  // setting the same photo again keeps its loaded version.
  if (!photo || photo != photo_) {
    photo_ = std::move(photo);
    photoVersion_ = ULPhotoVersionNone;
    setUrlPath({});
    showCaption(photo_ ? photo_->caption() : std::string());
  }
  // While the source loads, and when there is no photo, the spinner shows; otherwise the status is
  // cleared and the caption comes back.
  if (photo_ && sourceIsLoading()) {
    showProgress(0);
  } else if (photo_) {
    showStatus({});
  } else {
    showProgress(0);
  }
}

bool ULPhotoView::loadVersion(int version, bool fromNetwork) {
  if (!photo_) return false;
  std::string url = photo_->URLForVersion(version);
  if (url.empty()) return false;
  // Without the network a version counts only if the shared cache already holds its image, so
  // nothing is fetched.
  if (!fromNetwork && !ULURLCache::sharedCache()->imageForURL(url)) return false;
  photoVersion_ = version;
  setUrlPath(url);
  return true;
}

bool ULPhotoView::loadPreview(bool fromNetwork) {
  // The best picture the cache holds, else the thumbnail (from the network when allowed).
  if (loadVersion(ULPhotoVersionLarge, false)) return true;
  if (loadVersion(ULPhotoVersionSmall, false)) return true;
  return loadVersion(ULPhotoVersionThumbnail, fromNetwork);
}

void ULPhotoView::loadImage() {
  if (!photo_) return;
  // The large version is chosen even if its URL is empty; while it loads, setImage keeps the
  // preview already shown.
  photoVersion_ = ULPhotoVersionLarge;
  setUrlPath(photo_->URLForVersion(ULPhotoVersionLarge));
}

void ULPhotoView::showProgress(float progress) {
  // Any non-negative value shows the spinner, and the number itself is not used; a negative value
  // stops and hides it.
  if (progress >= 0) {
    if (!statusSpinner_) {
      statusSpinner_ =
          std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::WhiteLarge);
      addSubview(statusSpinner_);
    }
    statusSpinner_->startAnimating();
    statusSpinner_->setHidden(false);
    // Clearing the status here also shows the caption again.
    showStatus({});
    setNeedsLayout();
  } else {
    if (statusSpinner_) {
      statusSpinner_->stopAnimating();
      statusSpinner_->setHidden(true);
    }
    if (captionLabel_ && statusLabel_ && !statusLabel_->text().empty())
      captionLabel_->setHidden(true);
  }
}

void ULPhotoView::showStatus(const std::string& text) {
  if (!text.empty()) {
    if (!statusLabel_) {
      statusLabel_ = std::make_shared<ULLabel>(CGRectZero);
      statusLabel_->setStyle(
          ULStyleSheet::globalStyleSheet()->styleWithSelector("photoStatusLabel"));
      statusLabel_->setOpaque(false);
      addSubview(statusLabel_);
    } else {
      statusLabel_->setHidden(false);
    }
    // The status replaces the spinner; the text itself is stored at the end, empty or not.
    showProgress(-1);
    setNeedsLayout();
    if (captionLabel_) captionLabel_->setHidden(true);
  } else {
    if (statusLabel_) statusLabel_->setHidden(true);
    if (captionLabel_) captionLabel_->setHidden(false);
  }
  if (statusLabel_) statusLabel_->setText(text);
}

void ULPhotoView::showCaption(const std::string& text) {
  // The label is made only for a non-empty caption; an empty caption just clears an existing
  // label, which layout then gives a zero frame.
  if (!text.empty() && !captionLabel_) {
    captionLabel_ = std::make_shared<ULLabel>(CGRectZero);
    captionLabel_->setOpaque(false);
    captionLabel_->setStyle(
        captionStyle_ ? captionStyle_
                      : ULStyleSheet::globalStyleSheet()->styleWithSelector("photoCaption"));
    captionLabel_->setAlpha(hidesCaption_ ? 0 : 1);
    addSubview(captionLabel_);
  }
  if (captionLabel_) captionLabel_->setText(text);
  setNeedsLayout();
}

void ULPhotoView::setHidesCaption(bool hides) {
  hidesCaption_ = hides;
  if (captionLabel_) captionLabel_->setAlpha(hides ? 0 : 1);
}

void ULPhotoView::setHidesExtras(bool hides) {
  auto apply = [this, hides] {
    if (statusSpinner_) statusSpinner_->setAlpha(hides ? 0 : 1);
    if (statusLabel_) statusLabel_->setAlpha(hides ? 0 : 1);
    if (captionLabel_) captionLabel_->setAlpha(hides || hidesCaption_ ? 0 : 1);
  };
  hidesExtras_ = hides;
  // Hiding is immediate, while showing fades in over 0.2 seconds; the caption stays hidden while
  // hidesCaption_ is set.
  if (hides) {
    apply();
  } else {
    UIView::animateWithDuration(0.2, apply);
  }
}

void ULPhotoView::setImage(std::shared_ptr<UIImage> image) {
  if (image && image == defaultImage() && !photo_) {
    setContentMode(UIViewContentMode::Center);
    ULImageView::setImage(std::move(image));
    return;
  }
  // The large picture is on its way: the picture shown stays until it comes.
  if (image && image == defaultImage() && photo_ &&
      urlPath() == photo_->URLForVersion(ULPhotoVersionLarge) && this->image())
    return;
  // The default image is centered at its own size; a real picture fills the view and keeps its
  // aspect ratio.
  setContentMode(image && image == defaultImage() ? UIViewContentMode::Center
                                                  : UIViewContentMode::ScaleAspectFill);
  ULImageView::setImage(std::move(image));
}

void ULPhotoView::imageViewDidStartLoad() {
  showProgress(0);
}

void ULPhotoView::imageViewDidLoadImage(const std::shared_ptr<UIImage>& image) {
  // While the source still loads, the spinner stays up.
  if (!sourceIsLoading()) {
    showProgress(-1);
    showStatus({});
  }
  // Only the first picture sets the size, and that picture may be a preview version; the superview
  // then lays out again with it.
  if (photo_ && image && photo_->size().width == 0) {
    photo_->setSize(image->size());
    if (auto parent = superview()) parent->setNeedsLayout();
  }
}

void ULPhotoView::imageViewDidFailLoadWithError(const NSErrorPtr& error) {
  // showProgress(0) clears any old status, then showStatus stops the spinner, leaving only the
  // error text.
  showProgress(0);
  showStatus(ULErrorUserText(error));
}

void ULPhotoView::layoutSubviews() {
  ULImageView::layoutSubviews();
  CGRect S = ULOrientedScreenBounds();
  CGFloat T = ULCurrentToolbarHeight();
  CGRect b = bounds();
  CGFloat cx = CGRectGetMidX(b), cy = CGRectGetMidY(b);
  // The gap from the top of the screen to the top of the view when the view is centered on the
  // screen.
  CGFloat dy = std::floor(S.size.height / 2 - b.size.height / 2);
  auto place = [&](const std::shared_ptr<ULLabel>& label) {
    if (!label || label->text().empty()) {
      if (label) label->setFrame(CGRectZero);
      return;
    }
    // Each label spans the screen width, centered on the view, with its bottom T above the
    // screen's lower edge. With a 480-high screen, T 44 and h 20, the top is at cy + floor(240 -
    // 64) = cy + 176. Status and caption get the same frame.
    CGFloat h = label->sizeThatFits({S.size.width, 0}).height;
    label->setFrame(
        {{cx - S.size.width / 2, cy + std::floor(S.size.height / 2 - (T + h))}, {S.size.width, h}});
  };
  place(statusLabel_);
  place(captionLabel_);
  if (statusSpinner_) {
    CGSize s = statusSpinner_->frame().size;
    CGFloat x = b.origin.x + std::floor(b.size.width / 2 - s.width / 2);
    CGFloat y;
    // Without a visible caption, the spinner goes below the default image's center. With the
    // screen and bounds both 480 high (dy 0), an image 100 high and a 37-high spinner, y = 240 +
    // 50 + 18 = 308.
    if (!captionLabel_ || captionLabel_->frame().size.height == 0) {
      CGFloat imageHeight = defaultImage() ? defaultImage()->size().height : 0;
      y = S.size.height / 2 + imageHeight / 2 - dy + std::floor(s.height / 2);
    } else {
      // Otherwise it sits one and a half spinner heights above the caption: a caption at 300 with
      // a 37-high spinner gives 300 - 55 = 245.
      y = captionLabel_->frame().origin.y - std::floor(1.5 * s.height);
    }
    statusSpinner_->setFrame({{x, y}, s});
  }
}
