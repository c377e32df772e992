#include "OpenGLES/EAGL.h"

#include <atomic>
#include <cmath>

#include "Foundation/NSClass.h"
#include "Foundation/ProcessState.h"
#include "OpenGLES/CAEAGLLayer.h"
#include "OpenGLES/GLState.h"
#include "QuartzCore/CATransaction.h"

NS_CLASS_IMPLEMENTATION(EAGLContext) {}
NS_CLASS_IMPLEMENTATION(CAEAGLLayer) {}

namespace {
std::atomic<bool> gRefusesContexts{false};
thread_local std::shared_ptr<EAGLContext> tCurrentContext;
}  // namespace

std::shared_ptr<EAGLContext> EAGLContext::initWithAPI(EAGLRenderingAPI api) {
  if (api != kEAGLRenderingAPIOpenGLES1 || gRefusesContexts) return nullptr;
  return std::make_shared<EAGLContext>(api);
}

EAGLContext::EAGLContext(EAGLRenderingAPI api) : api_(api), state_(std::make_unique<GLState>()) {}

EAGLContext::~EAGLContext() = default;

std::shared_ptr<EAGLContext> EAGLContext::currentContext() {
  return tCurrentContext;
}

bool EAGLContext::setCurrentContext(std::shared_ptr<EAGLContext> context) {
  // The app's GL work runs on the main thread, where the process's state restarts: its current
  // context goes with the life that made it current.
  static ProcessState::Forgetter letGo([] { tCurrentContext.reset(); });
  if (context) letGo.arm();
  tCurrentContext = std::move(context);
  return true;
}

void EAGLContext::setRefusesContexts(bool refuses) {
  // The device makes contexts again when the process's state restarts.
  static ProcessState::Forgetter makeAgain([] { gRefusesContexts = false; });
  makeAgain.arm();
  gRefusesContexts = refuses;
}

bool EAGLContext::renderbufferStorage(GLenum target, const std::shared_ptr<CAEAGLLayer>& layer) {
  GLRenderbuffer* rb = state_->boundRenderbuffer();
  if (!rb || !layer) return false;
  CGRect b = layer->bounds();
  CGFloat scale = layer->contentsScale();
  int w = int(std::lround(b.size.width * scale));
  int h = int(std::lround(b.size.height * scale));
  rb->layer = layer;
  rb->pixels.reset();
  rb->spare.reset();
  if (w > 0 && h > 0) rb->pixels = GLSurface::create(w, h);
  rb->width = rb->pixels ? w : 0;
  rb->height = rb->pixels ? h : 0;
  return true;
}

bool EAGLContext::presentRenderbuffer(GLenum target) {
  GLRenderbuffer* rb = state_->boundRenderbuffer();
  if (!rb) return false;
  auto layer = rb->layer.lock();
  if (!layer) return false;
  if (!rb->pixels) {
    layer->setContents(nullptr);
    return true;
  }
  // The drawn pixels become the picture as they are; drawing goes on in another buffer (the
  // backing is not retained, so what it holds before the next clear does not matter).
  cairo_surface_flush(rb->pixels->surface());
  // A presented frame shows at once: no implicit fade from the last one (which would also keep
  // the last one's pixels alive).
  CATransaction::begin();
  CATransaction::setDisableActions(true);
  layer->setContents(CGImage::createWithSurface(rb->pixels->surface()));
  CATransaction::commit();
  std::unique_ptr<GLSurface> next;
  if (rb->spare && rb->spare->isUnshared()) next = std::move(rb->spare);
  if (!next) next = GLSurface::create(rb->width, rb->height);
  if (!next) {
    // No memory for another buffer: the picture is a copy and drawing stays here.
    CATransaction::begin();
    CATransaction::setDisableActions(true);
    layer->setContents(rb->pixels->snapshot());
    CATransaction::commit();
    return true;
  }
  rb->spare = std::move(rb->pixels);
  rb->pixels = std::move(next);
  return true;
}
