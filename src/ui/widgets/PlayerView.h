// Shows the texture of a Video on a GL layer: one textured square in a 2 × 3 box (a portrait view
// holds the box), redrawn by a repeating timer on the main run loop.  Its scale and rotation glide
// over 25 draws towards targets set by an orientation (1 portrait, 2 upside down, 3 and 4 the
// landscapes) and an aspect mode (fit inside the view, or fill it).  What is drawn becomes the
// layer's contents on every draw, so the window and its PNG frames show it.
//
// A started video fills the whole box until setTargetOrient or setZoomAspect asks for its
// proportions.  Without a GL context the view is not made (create answers nothing).  Main thread
// only.
#pragma once

#include <memory>

#include "OpenGLES/CAEAGLLayer.h"
#include "OpenGLES/EAGL.h"
#include "UIKit/UIView.h"
#include "ui/widgets/Video.h"

class NSTimer;

class PlayerView : public UIView {
 public:
  // Nothing when no GL context can be made.
  static std::shared_ptr<PlayerView> initWithFrame(CGRect frame);
  explicit PlayerView(CGRect frame);
  ~PlayerView() override;

  const std::shared_ptr<EAGLContext>& context() const { return context_; }
  const std::shared_ptr<Video>& vid() const { return vid_; }
  const std::shared_ptr<CAEAGLLayer>& eaglLayer() const { return eaglLayer_; }

  void layoutSubviews() override;
  bool createFramebuffer();
  void destroyFramebuffer();
  void drawView();
  void drawRect(CGRect rect) override {}

  void startAnimation(std::shared_ptr<Video> video);
  void stopAnimation();
  const std::shared_ptr<NSTimer>& animationTimer() const { return animationTimer_; }
  void setAnimationTimer(std::shared_ptr<NSTimer> timer);
  double animationInterval() const { return animationInterval_; }
  void setAnimationInterval(double interval);

  int targetOrient() const { return targetOrient_; }
  void setTargetOrient(int orientation);
  bool zoomAspect() const { return zoomAspect_; }
  void setZoomAspect(bool zoom);
  void clearAspectScale();
  void setAspectScale(bool immediately);

  // The current scale and rotation, and their targets (for tests and dumps).
  float sx() const { return sx_; }
  float sy() const { return sy_; }
  float rot() const { return rot_; }
  float targetSx() const { return t_sx_; }
  float targetSy() const { return t_sy_; }
  float targetRot() const { return t_rot_; }
  GLint backingWidth() const { return backingWidth_; }
  GLint backingHeight() const { return backingHeight_; }

 protected:
  // Makes the layer and the context; false without a context.
  bool initLayerData();

 private:
  void takeClipScale();

  std::shared_ptr<CAEAGLLayer> eaglLayer_;
  std::shared_ptr<EAGLContext> context_;
  GLuint viewFramebuffer_ = 0, viewRenderbuffer_ = 0;
  GLint backingWidth_ = 0, backingHeight_ = 0;
  std::shared_ptr<Video> vid_;
  std::shared_ptr<NSTimer> animationTimer_;
  double animationInterval_ = 1.0 / 60;
  int targetOrient_ = 1;
  bool zoomAspect_ = false;
  float sx_ = 1, sy_ = 1, rot_ = 0;
  float t_sx_ = 0, t_sy_ = 0, t_rot_ = 0;
  float d_sx_ = 0, d_sy_ = 0, d_rot_ = 0;
  float tex_sx_ = 1, tex_sy_ = 1;
};
