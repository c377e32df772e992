#include "OpenGLES/EAGL.h"

#include <atomic>
#include <cmath>

#include "Foundation/NSClass.h"
#include "OpenGLES/CAEAGLLayer.h"
#include "OpenGLES/GLState.h"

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
  tCurrentContext = std::move(context);
  return true;
}

void EAGLContext::setRefusesContexts(bool refuses) {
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
  layer->setContents(rb->pixels ? rb->pixels->snapshot() : nullptr);
  return true;
}
