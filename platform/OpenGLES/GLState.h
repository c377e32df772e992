// The state behind one EAGLContext: its GL objects, bindings and matrices.  Internal to the
// OpenGLES stand-in.
#pragma once

#include <cairo.h>

#include <array>
#include <map>
#include <memory>
#include <vector>

#include "CoreGraphics/CGImage.h"
#include "OpenGLES/ES1/glext.h"

class CAEAGLLayer;

// An owned Cairo ARGB32 image surface.
class GLSurface {
 public:
  static std::unique_ptr<GLSurface> create(int width, int height);
  ~GLSurface();
  cairo_surface_t* surface() const { return surface_; }
  int width() const { return width_; }
  int height() const { return height_; }
  uint32_t* row(int y);
  // A copy as an image (the buffer keeps changing).
  CGImageRef snapshot() const;
  // Whether nothing but this holds the pixels (no image made of them lives).
  bool isUnshared() const { return cairo_surface_get_reference_count(surface_) == 1; }

 private:
  GLSurface(cairo_surface_t* s, int w, int h) : surface_(s), width_(w), height_(h) {}
  cairo_surface_t* surface_;
  int width_, height_;
};

struct GLTexture {
  int width = 0, height = 0;
  std::unique_ptr<GLSurface> pixels;
};

struct GLRenderbuffer {
  int width = 0, height = 0;
  std::weak_ptr<CAEAGLLayer> layer;
  std::unique_ptr<GLSurface> pixels;
  // The buffer given away by the present before last, drawn into again once its picture is gone.
  std::unique_ptr<GLSurface> spare;
};

struct GLFramebuffer {
  GLuint colour = 0;
};

using GLMatrix = std::array<float, 16>;  // column-major

struct GLArray {
  GLint size = 0;
  GLenum type = 0;
  GLsizei stride = 0;
  const void* pointer = nullptr;
};

struct GLState {
  GLenum error = GL_NO_ERROR;
  GLuint nextName = 1;
  std::map<GLuint, GLTexture> textures;
  std::map<GLuint, GLRenderbuffer> renderbuffers;
  std::map<GLuint, GLFramebuffer> framebuffers;
  GLuint boundTexture = 0, boundRenderbufferName = 0, boundFramebuffer = 0;
  bool texturing = false;
  bool vertexArray = false, texCoordArray = false;
  GLArray vertices, texCoords;
  GLint viewport[4] = {0, 0, 0, 0};
  GLenum matrixMode = GL_MODELVIEW;
  std::vector<GLMatrix> modelview{identity()}, projection{identity()}, texture{identity()};
  float clear[4] = {0, 0, 0, 0};

  static GLMatrix identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }
  std::vector<GLMatrix>& stack();
  GLRenderbuffer* boundRenderbuffer();
  // The colour renderbuffer of the bound framebuffer.
  GLRenderbuffer* target();
  void fail(GLenum e) {
    if (error == GL_NO_ERROR) error = e;
  }
};
