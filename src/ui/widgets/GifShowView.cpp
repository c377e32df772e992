/*
 * Creates a PlayerView that opens a GIF file and plays it through a GifVideo. initWithFileName
 * fails with nothing when initLayerData fails. initWithPlayName also starts playing and turns on
 * touches. The touch overrides track whether the touch moved, and only a still tap fires the
 * action.
 */
#include "ui/widgets/GifShowView.h"

#include <cstdio>

#include "UIKit/UIColor.h"
#include "ui/widgets/GifVideo.h"

std::shared_ptr<GifShowView> GifShowView::initWithFileName(std::string path, CGRect frame) {
  auto view = std::make_shared<GifShowView>(frame);
  if (!view->initLayerData()) return nullptr;
  view->gifFileName_ = std::move(path);
  view->setBackgroundColor(UIColor::clearColor());
  return view;
}

std::shared_ptr<GifShowView> GifShowView::initWithPlayName(std::string path, CGRect frame) {
  auto view = initWithFileName(std::move(path), frame);
  if (!view) return nullptr;
  view->startPlayGif();
  view->setUserInteractionEnabled(true);
  return view;
}

GifShowView::~GifShowView() {
  gifDelegate_.reset();
  action_ = {};
  stopPlayingGif();
}

void GifShowView::setDelegate(std::weak_ptr<void> delegate, Selector action) {
  gifDelegate_ = std::move(delegate);
  action_ = std::move(action);
}

void GifShowView::startPlayGif() {
  if (gifFileName_.empty()) return;
  FILE* fp = std::fopen(gifFileName_.c_str(), "r");
  // A file that cannot be opened leaves the view with nothing playing.
  if (!fp) return;
  // From here the file belongs to the source: it is closed with the source's last holder,
  // also when no video can be made of it.
  auto source = VideoSourceCreate(fp);
  auto video = GifVideo::initWithSource(std::move(source), context());
  // When the video cannot be made, the view stays empty.
  if (!video) return;
  setFrame(frame());
  startAnimation(std::move(video));
}

void GifShowView::touchesBegan(const UITouchSet& touches, UIEvent* event) {
  // Each new touch clears the move flag; any move sets it.
  isMove_ = false;
  PlayerView::touchesBegan(touches, event);
}

void GifShowView::touchesMoved(const UITouchSet& touches, UIEvent* event) {
  isMove_ = true;
  PlayerView::touchesMoved(touches, event);
}

void GifShowView::touchesEnded(const UITouchSet& touches, UIEvent* event) {
  PlayerView::touchesEnded(touches, event);
  // The action fires after the base class has handled the end of the touch. It needs an unmoved
  // touch and a delegate that is still alive, and it takes no argument.
  if (!isMove_ && !gifDelegate_.expired() && action_) action_();
}
