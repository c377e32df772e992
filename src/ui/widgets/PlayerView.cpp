/*
 * Shows a video on a GLES1 layer by drawing one textured square on each timer tick. initLayerData
 * makes the context and the first framebuffer. startAnimation starts the video and a repeating
 * timer whose ticks call drawView, and stopAnimation invalidates the timer and stops the video.
 * Each drawView moves the scale and rotation one glide step towards targets that setAspectScale
 * and clearAspectScale derive from the orientation, the video's frame size and the zoom mode. It
 * then pulls the video's next frame and presents it. Every layout rebuilds the framebuffer.
 */
#include "ui/widgets/PlayerView.h"

#include "Foundation/NSRunLoop.h"
#include "Foundation/NSTimer.h"
#include "OpenGLES/ES1/glext.h"

namespace {

// The rotation and the 2:3 or 3:2 frame an orientation (1 to 4) turns the picture to; any other
// orientation leaves the target as it was.
void orientTarget(int orientation, float& rot, float& sx, float& sy) {
  switch (orientation) {
    case 1:
      rot = 0, sx = 2, sy = 3;
      break;
    case 2:
      rot = -180, sx = 2, sy = 3;
      break;
    case 3:
      rot = -90, sx = 3, sy = 2;
      break;
    case 4:
      rot = 90, sx = 3, sy = 2;
      break;
    default:
      break;
  }
}

// One step of a gliding value towards its target.
void glide(float& value, float target, float step) {
  if (value == target) return;
  // A step past the target snaps to it on the next call. With value 2.9, target 3 and step 0.04
  // the value goes 2.94, 2.98, 3.02, then snaps to 3.
  if ((step > 0 && value > target) || (step <= 0 && value < target)) {
    value = target;
  } else {
    value += step;
  }
}

}  // namespace

std::shared_ptr<PlayerView> PlayerView::initWithFrame(CGRect frame) {
  auto view = std::make_shared<PlayerView>(frame);
  // Answers null when the context cannot be made or made current.
  if (!view->initLayerData()) return nullptr;
  return view;
}

// The view is built on a CAEAGLLayer, so the static cast of layer() below holds.
PlayerView::PlayerView(CGRect frame) : UIView(frame, std::make_shared<CAEAGLLayer>()) {
  eaglLayer_ = std::static_pointer_cast<CAEAGLLayer>(layer());
}

PlayerView::~PlayerView() {
  stopAnimation();
  // The buffers belong to context_, so they are deleted with it current. Any other current context
  // is put back afterwards.
  if (context_ && EAGLContext::currentContext() == context_) {
    destroyFramebuffer();
    EAGLContext::setCurrentContext(nullptr);
  } else if (context_) {
    auto previous = EAGLContext::currentContext();
    EAGLContext::setCurrentContext(context_);
    destroyFramebuffer();
    EAGLContext::setCurrentContext(previous);
  }
}

bool PlayerView::initLayerData() {
  eaglLayer_->setOpaque(true);
  // Without retained backing the drawable's contents are not kept after a present, so every draw
  // clears and redraws the whole square.
  eaglLayer_->setDrawableProperties(
      Value(makeDictionary({{std::string(kEAGLDrawablePropertyRetainedBacking), Value(false)},
                            {std::string(kEAGLDrawablePropertyColorFormat),
                             Value(std::string(kEAGLColorFormatRGBA8))}})));
  context_ = EAGLContext::initWithAPI(kEAGLRenderingAPIOpenGLES1);
  if (!context_ || !EAGLContext::setCurrentContext(context_)) return false;
  // The starting box of 2 by 3 matches orientation 1 and the 2 by 3 projection drawView sets.
  sx_ = 2, sy_ = 3;
  d_sx_ = d_sy_ = d_rot_ = rot_ = 0;
  tex_sx_ = tex_sy_ = 1;
  animationInterval_ = 1.0 / 60;
  vid_ = nullptr;
  // Builds the first framebuffer and draws one frame with no video.
  layoutSubviews();
  return true;
}

void PlayerView::layoutSubviews() {
  if (!context_) return;
  EAGLContext::setCurrentContext(context_);
  // The old buffers are destroyed before new ones are made, so after a resize the renderbuffer
  // matches the layer's new size.
  destroyFramebuffer();
  createFramebuffer();
  drawView();
}

bool PlayerView::createFramebuffer() {
  glGenFramebuffersOES(1, &viewFramebuffer_);
  glGenRenderbuffersOES(1, &viewRenderbuffer_);
  glBindFramebufferOES(GL_FRAMEBUFFER_OES, viewFramebuffer_);
  glBindRenderbufferOES(GL_RENDERBUFFER_OES, viewRenderbuffer_);
  context_->renderbufferStorage(GL_RENDERBUFFER_OES, eaglLayer_);
  glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES,
                               viewRenderbuffer_);
  glGetRenderbufferParameterivOES(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_WIDTH_OES, &backingWidth_);
  glGetRenderbufferParameterivOES(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_HEIGHT_OES, &backingHeight_);
  return glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES) == GL_FRAMEBUFFER_COMPLETE_OES;
}

void PlayerView::destroyFramebuffer() {
  // Zero names mean nothing is allocated, so a second call deletes nothing.
  if (viewFramebuffer_) glDeleteFramebuffersOES(1, &viewFramebuffer_);
  if (viewRenderbuffer_) glDeleteRenderbuffersOES(1, &viewRenderbuffer_);
  viewFramebuffer_ = viewRenderbuffer_ = 0;
}

void PlayerView::drawView() {
  if (!context_) return;
  // A unit square centred on the origin. Scaled by 2 and 3, it spans exactly the ±1 by ±1.5
  // projection.
  static const GLfloat squareVertices[] = {-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
  // tex_sx_ and tex_sy_ limit the texture to the clip scale's part. Row 0 of the texture maps to
  // the top of the square.
  const GLfloat texCoords[] = {0, tex_sy_, tex_sx_, tex_sy_, 0, 0, tex_sx_, 0};

  EAGLContext::setCurrentContext(context_);
  glBindFramebufferOES(GL_FRAMEBUFFER_OES, viewFramebuffer_);
  glViewport(0, 0, backingWidth_, backingHeight_);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrthof(-1.0f, 1.0f, -1.5f, 1.5f, -1.0f, 1.0f);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();

  glide(sx_, t_sx_, d_sx_);
  glide(sy_, t_sy_, d_sy_);
  glide(rot_, t_rot_, d_rot_);
  // Vertices are scaled first and rotated after. With orientation 3, the 3 by 2 box turned by -90
  // degrees fills the 2 by 3 view.
  glRotatef(rot_, 0, 0, 1);
  // A z scale of 0 flattens the square onto the view plane.
  glScalef(sx_, sy_, 0);

  glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  if (vid_) {
    vid_->getFrame();
    // The context is checked again after getFrame, so the square is still drawn into this view's
    // framebuffer.
    if (EAGLContext::currentContext() != context_) EAGLContext::setCurrentContext(context_);
  }
  const VideoTexture* tex = vid_ ? vid_->tex() : nullptr;
  if (tex) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, tex->name);
  } else {
    // Without a texture the square is drawn untextured over the cleared background.
    glDisable(GL_TEXTURE_2D);
  }
  glVertexPointer(2, GL_FLOAT, 0, squareVertices);
  glEnableClientState(GL_VERTEX_ARRAY);
  glTexCoordPointer(2, GL_FLOAT, 0, texCoords);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

  glBindRenderbufferOES(GL_RENDERBUFFER_OES, viewRenderbuffer_);
  context_->presentRenderbuffer(GL_RENDERBUFFER_OES);
}

void PlayerView::takeClipScale() {
  if (!vid_) return;
  CGSize clip = vid_->frameClipScale();
  // Copies the video's clip scale into the texture coordinates drawView uses.
  tex_sx_ = float(clip.width);
  tex_sy_ = float(clip.height);
}

void PlayerView::startAnimation(std::shared_ptr<Video> video) {
  stopAnimation();
  vid_ = std::move(video);
  if (!vid_) return;
  takeClipScale();
  // The box and its target both become 2 by 3, so a new video fills the box until setTargetOrient
  // or setZoomAspect asks for its proportions.
  sx_ = 2, sy_ = 3;
  t_rot_ = rot_;
  // The old rotation becomes the target and the rotation restarts at 0. drawView then moves it
  // only at the d_rot_ the last aspect call left.
  rot_ = 0;
  t_sx_ = 2, t_sy_ = 3;
  if (EAGLContext::currentContext() != context_) EAGLContext::setCurrentContext(context_);
  vid_->play(true);
  // The timer holds the view weakly, so a tick after the view is gone draws nothing.
  std::weak_ptr<PlayerView> weak = std::static_pointer_cast<PlayerView>(shared_from_this());
  setAnimationTimer(NSTimer::scheduledTimerWithTimeInterval(
      animationInterval_, true, [weak](const std::shared_ptr<NSTimer>&) {
        if (auto self = weak.lock()) self->drawView();
      }));
}

void PlayerView::stopAnimation() {
  // The timer is invalidated before the video stops, so no tick draws a stopped video.
  setAnimationTimer(nullptr);
  if (vid_) vid_->stop();
  vid_ = nullptr;
}

void PlayerView::setAnimationTimer(std::shared_ptr<NSTimer> timer) {
  // The old timer is always invalidated, so at most one timer set here ticks.
  if (animationTimer_) animationTimer_->invalidate();
  animationTimer_ = std::move(timer);
}

void PlayerView::setAnimationInterval(double interval) {
  animationInterval_ = interval;
  // A new timer is made only while a video plays. Otherwise the interval waits for the next
  // startAnimation.
  if (animationTimer_ && vid_) {
    std::weak_ptr<PlayerView> weak = std::static_pointer_cast<PlayerView>(shared_from_this());
    setAnimationTimer(NSTimer::scheduledTimerWithTimeInterval(
        interval, true, [weak](const std::shared_ptr<NSTimer>&) {
          if (auto self = weak.lock()) self->drawView();
        }));
  }
}

void PlayerView::setTargetOrient(int orientation) {
  takeClipScale();
  targetOrient_ = orientation;
  setAspectScale(false);
}

void PlayerView::setZoomAspect(bool zoom) {
  zoomAspect_ = zoom;
  setAspectScale(false);
}

void PlayerView::clearAspectScale() {
  // Targets the bare orientation box, ignoring the video's proportions, and glides there over 25
  // draws.
  orientTarget(targetOrient_, t_rot_, t_sx_, t_sy_);
  d_sx_ = (t_sx_ - sx_) / 25;
  d_sy_ = (t_sy_ - sy_) / 25;
  d_rot_ = (t_rot_ - rot_) / 25;
}

void PlayerView::setAspectScale(bool immediately) {
  orientTarget(targetOrient_, t_rot_, t_sx_, t_sy_);
  float c = t_sx_, d = t_sy_;
  CGSize frame = vid_ ? vid_->frameSize() : CGSize{0, 0};
  // A zero side has no proportions to keep: the box stays as it is.
  if (frame.width > 0 && frame.height > 0 && c > 0) {
    float a = float(frame.height / frame.width);
    // Compares frame and box proportions. A box of 2 by 3 (d/c 1.5) and a frame 640 wide and 480
    // high give a of 0.75. Fit gives 2 by 1.5, and zoom gives 4 by 3, overflowing the width.
    if (a > d / c) {
      if (!zoomAspect_) {
        t_sx_ = d / a, t_sy_ = d;
      } else {
        t_sx_ = c, t_sy_ = a * c;
      }
    } else {
      if (!zoomAspect_) {
        t_sx_ = c, t_sy_ = a * c;
      } else {
        t_sy_ = d, t_sx_ = d / a;
      }
    }
  }
  if (immediately) {
    // Zero steps make drawView's glides no-ops, so the picture stays at the targets.
    sx_ = t_sx_, sy_ = t_sy_, rot_ = t_rot_;
    d_sx_ = d_sy_ = d_rot_ = 0;
  } else {
    // Steps of one 25th reach the target in about 25 draws, roughly 0.42 s at the default 1/60 s
    // interval.
    d_sx_ = (t_sx_ - sx_) / 25;
    d_sy_ = (t_sy_ - sy_) / 25;
    d_rot_ = (t_rot_ - rot_) / 25;
  }
}
