// The ready-made GIF player: given a file path it opens the file, plays it looped in a
// PlayerView and sends its action to its delegate on a still tap (a touch that did not move).
// A file that cannot be opened or is no usable GIF leaves the view empty and silent.  Main
// thread only.
#pragma once

#include <memory>
#include <string>

#include "Foundation/NSObject.h"
#include "ui/widgets/PlayerView.h"

class GifShowView : public PlayerView {
 public:
  // Nothing when no GL context can be made.
  static std::shared_ptr<GifShowView> initWithFileName(std::string path, CGRect frame);
  // initWithFileName, then playing and touches on.
  static std::shared_ptr<GifShowView> initWithPlayName(std::string path, CGRect frame);
  explicit GifShowView(CGRect frame) : PlayerView(frame) {}
  ~GifShowView() override;

  // The action goes to a live delegate (the selector's target) with no argument.
  void setDelegate(std::weak_ptr<void> delegate, Selector action);

  void startPlayGif();
  void stopPlayingGif() { stopAnimation(); }

  const std::string& gifFileName() const { return gifFileName_; }
  void setGifFileName(std::string name) { gifFileName_ = std::move(name); }

  void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
  void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
  void touchesEnded(const UITouchSet& touches, UIEvent* event) override;

 private:
  std::string gifFileName_;
  bool isMove_ = false;
  std::weak_ptr<void> gifDelegate_;
  Selector action_;
};
