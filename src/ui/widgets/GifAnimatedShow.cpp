/*
 * Turns GIF files into looping image views without decoding on the caller's turn.
 * getAnimationForGifAtName returns a view at once, showing the file's still image scaled to the
 * frame's width, and queues that view with the file's URL on the shared instance. Only a call made
 * while no pass is pending schedules asynchronousLoading on the main loop with delay 0. That pass
 * drains the whole queue: it decodes each file into framesData_, builds the animation on the
 * scratch imageView_, and copies its frames onto the waiting view. busyDecoding_ stays set from
 * scheduling until the queue is empty, so files queued in between join the pending pass.
 */
#include "ui/widgets/GifAnimatedShow.h"

#include "Common/Additions/UIImage+Scale.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSThread.h"
#include "Foundation/NSURL.h"
#include "Foundation/ProcessState.h"
#include "ImageIO/CGImageSource.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"

namespace {
constexpr double kSecondsPerFrame = 0.2;
}

GifAnimatedShow& GifAnimatedShow::sharedInstance() {
  static GifAnimatedShow* shared = new GifAnimatedShow;
  // A restart drops the queued decoding pass with the main loop's queue: the files waiting for
  // it and its busy flag go too, or the flag would stay set and no later file be decoded.
  static ProcessState::Forgetter forget([] {
    shared->imageQueue_.clear();
    shared->imageView_.reset();
    shared->framesData_.clear();
    shared->busyDecoding_ = false;
  });
  forget.arm();
  return *shared;
}

std::shared_ptr<UIImageView> GifAnimatedShow::getAnimationForGifAtName(std::string_view path,
                                                                       CGRect frame) {
  auto url = NSURL::fileURLWithPath(path);
  auto view = std::make_shared<UIImageView>(frame);
  // This placeholder stays until the pass replaces it.
  view->setImage(pressImage(UIImage::imageWithContentsOfFile(path), frame));
  GifAnimatedShow& shared = sharedInstance();
  shared.addToQueue({view, url});
  // A file queued while a pass is pending does not schedule another pass.
  if (!shared.busyDecoding()) {
    shared.setBusyDecoding(true);
    performAfterDelay([] { sharedInstance().asynchronousLoading(); }, 0);
  }
  view->setFrame(frame);
  return view;
}

std::shared_ptr<UIImage> GifAnimatedShow::pressImage(const std::shared_ptr<UIImage>& image,
                                                     CGRect rect) {
  if (!image) return nullptr;
  CGSize s = image->size();
  // Example: a 400×300 image in a rect 200 wide becomes 200×150. An image no wider than the rect
  // keeps its own size.
  if (s.width > rect.size.width)
    return scaleWithSize(image, CGSizeMake(rect.size.width, rect.size.width * s.height / s.width));
  return scaleWithSize(image, s);
}

void GifAnimatedShow::addToQueue(GifAnimationQueueObject entry) {
  imageQueue_.push_back(std::move(entry));
}

void GifAnimatedShow::asynchronousLoading() {
  while (!imageQueue_.empty()) {
    // The entry is a copy of the front and is popped only after its view is set up.
    GifAnimationQueueObject entry = imageQueue_.front();
    // An unreadable file yields empty data, so no frames are decoded. The view then ends with
    // neither its placeholder nor any animation images.
    auto data = dataWithContentsOfFile(entry.url->path()).value_or(std::string());
    setImageView(entry.uiv);
    decodeGIF(data, entry.uiv->frame());
    auto animated = getAnimation();
    entry.uiv->setImage(nullptr);
    entry.uiv->setAnimationImages(animated ? animated->animationImages()
                                           : std::vector<std::shared_ptr<UIImage>>{});
    entry.uiv->startAnimating();
    imageQueue_.pop_front();
  }
  // Dropping the scratch view and the flag lets the next queued file schedule a new pass.
  imageView_.reset();
  busyDecoding_ = false;
}

void GifAnimatedShow::decodeGIF(const std::string& data, CGRect frame) {
  framesData_.clear();
  auto source = CGImageSource::createWithData(data);
  if (!source) return;
  // Frames that fail to decode are skipped, so framesData_ can hold fewer images than the source
  // counts.
  for (size_t i = 0; i < source->count(); ++i)
    if (auto image = source->createImageAtIndex(i))
      framesData_.push_back(pressImage(UIImage::imageWithCGImage(image), frame));
}

std::shared_ptr<UIImage> GifAnimatedShow::getFrameAsImageAtIndex(size_t index) const {
  return index < framesData_.size() ? framesData_[index] : nullptr;
}

std::shared_ptr<UIImageView> GifAnimatedShow::getAnimation() {
  if (framesData_.empty()) return nullptr;
  if (imageView_)
    imageView_->setImage(framesData_[0]);
  else
    imageView_ = std::make_shared<UIImageView>(framesData_[0]);
  imageView_->setAnimationImages(framesData_);
  // Each frame gets 0.2 s, so 10 frames loop every 2 s. A repeat count of 0 repeats without end.
  imageView_->setAnimationDuration(double(framesData_.size()) * kSecondsPerFrame);
  imageView_->setAnimationRepeatCount(0);
  imageView_->startAnimating();
  return imageView_;
}
