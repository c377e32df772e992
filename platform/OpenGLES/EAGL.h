// GL contexts.  A context owns its GL objects (textures, framebuffers, renderbuffers) and matrix
// stacks; the gl* calls of the calling thread go to its current context.  Only the ES 1 API is
// offered: asking for another gives no context, as does any request while a test has made the
// platform refuse contexts (setRefusesContexts), to see how a view copes without GL.
#pragma once

#include <memory>

#include "Foundation/NSObject.h"
#include "OpenGLES/ES1/gl.h"

class CAEAGLLayer;
struct GLState;

enum EAGLRenderingAPI { kEAGLRenderingAPIOpenGLES1 = 1, kEAGLRenderingAPIOpenGLES2 = 2 };

class EAGLContext : public NSObject {
  NS_CLASS(EAGLContext, NSObject)
 public:
  // nullptr for an API other than ES 1, or while contexts are refused.
  static std::shared_ptr<EAGLContext> initWithAPI(EAGLRenderingAPI api);
  explicit EAGLContext(EAGLRenderingAPI api);
  ~EAGLContext() override;

  EAGLRenderingAPI API() const { return api_; }

  // The calling thread's current context (nullptr for none).  The main thread's is let go when
  // the process's state restarts.
  static std::shared_ptr<EAGLContext> currentContext();
  static bool setCurrentContext(std::shared_ptr<EAGLContext> context);

  // Gives the bound renderbuffer (GL_RENDERBUFFER_OES) storage for the layer: pixels of the
  // layer's bounds times its contents scale.  False without a bound renderbuffer.
  bool renderbufferStorage(GLenum target, const std::shared_ptr<CAEAGLLayer>& layer);
  // Makes the bound renderbuffer's pixels the contents of its layer.
  bool presentRenderbuffer(GLenum target);

  // For tests: while set, initWithAPI gives nothing.
  static void setRefusesContexts(bool refuses);

  GLState& state() { return *state_; }

 private:
  EAGLRenderingAPI api_;
  std::unique_ptr<GLState> state_;
};
