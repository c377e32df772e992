/*
 * Implements the OES framebuffer and renderbuffer entry points as bookkeeping on the current EAGL
 * context's GLState. Each call first fetches that state, and with no context current it does
 * nothing (the status query returns 0). Generating names draws from one counter, `nextName`,
 * shared by both kinds of object. Binding a nonzero name creates its record, attaching stores a
 * renderbuffer name in the bound framebuffer, and the status query checks that attachment and the
 * renderbuffer `target()` returns. Bad enums or missing bindings are reported through `fail`.
 */
#include "OpenGLES/ES1/glext.h"

#include "OpenGLES/EAGL.h"
#include "OpenGLES/GLState.h"

namespace {
// Gives the current context's state, or null when no context is current, which every entry point
// treats as a silent no-op.
GLState* currentGL() {
  auto c = EAGLContext::currentContext();
  return c ? &c->state() : nullptr;
}
}  // namespace

void glGenFramebuffersOES(GLsizei n, GLuint* framebuffers) {
  GLState* s = currentGL();
  if (!s || n < 0 || !framebuffers) return;
  // Framebuffer and renderbuffer names come from the same counter, so they never collide. With
  // `nextName` at 5 and n = 2, this hands out 5 and 6 and leaves 7. `operator[]` creates an empty
  // record under each name.
  for (GLsizei i = 0; i < n; ++i) s->framebuffers[framebuffers[i] = s->nextName++];
}

void glDeleteFramebuffersOES(GLsizei n, const GLuint* framebuffers) {
  GLState* s = currentGL();
  if (!s || !framebuffers) return;
  for (GLsizei i = 0; i < n; ++i) {
    // Erasing an unknown name does nothing. Deleting the bound framebuffer leaves 0 bound.
    s->framebuffers.erase(framebuffers[i]);
    if (s->boundFramebuffer == framebuffers[i]) s->boundFramebuffer = 0;
  }
}

void glBindFramebufferOES(GLenum target, GLuint framebuffer) {
  GLState* s = currentGL();
  if (!s) return;
  if (target != GL_FRAMEBUFFER_OES) return s->fail(GL_INVALID_ENUM);
  // Binding a name that was never generated still creates its record through `operator[]`. Binding
  // 0 unbinds and creates nothing.
  if (framebuffer) s->framebuffers[framebuffer];
  s->boundFramebuffer = framebuffer;
}

void glGenRenderbuffersOES(GLsizei n, GLuint* renderbuffers) {
  GLState* s = currentGL();
  if (!s || n < 0 || !renderbuffers) return;
  for (GLsizei i = 0; i < n; ++i) s->renderbuffers[renderbuffers[i] = s->nextName++];
}

void glDeleteRenderbuffersOES(GLsizei n, const GLuint* renderbuffers) {
  GLState* s = currentGL();
  if (!s || !renderbuffers) return;
  for (GLsizei i = 0; i < n; ++i) {
    s->renderbuffers.erase(renderbuffers[i]);
    if (s->boundRenderbufferName == renderbuffers[i]) s->boundRenderbufferName = 0;
  }
}

void glBindRenderbufferOES(GLenum target, GLuint renderbuffer) {
  GLState* s = currentGL();
  if (!s) return;
  if (target != GL_RENDERBUFFER_OES) return s->fail(GL_INVALID_ENUM);
  if (renderbuffer) s->renderbuffers[renderbuffer];
  s->boundRenderbufferName = renderbuffer;
}

void glFramebufferRenderbufferOES(GLenum target, GLenum attachment, GLenum renderbuffertarget,
                                  GLuint renderbuffer) {
  GLState* s = currentGL();
  if (!s) return;
  // Fails as an invalid operation when no record exists for the bound name, which includes after
  // that framebuffer was deleted.
  auto fb = s->framebuffers.find(s->boundFramebuffer);
  if (fb == s->framebuffers.end() || target != GL_FRAMEBUFFER_OES ||
      renderbuffertarget != GL_RENDERBUFFER_OES)
    return s->fail(GL_INVALID_OPERATION);
  // Only colour attachment 0 is kept; other attachments pass with neither effect nor error. The
  // renderbuffer name is stored without checking that it exists.
  if (attachment == GL_COLOR_ATTACHMENT0_OES) fb->second.colour = renderbuffer;
}

void glGetRenderbufferParameterivOES(GLenum target, GLenum pname, GLint* params) {
  GLState* s = currentGL();
  if (!s || !params) return;
  // A null result from `boundRenderbuffer()` is reported before `pname` is looked at.
  GLRenderbuffer* rb = s->boundRenderbuffer();
  if (!rb) return s->fail(GL_INVALID_OPERATION);
  if (pname == GL_RENDERBUFFER_WIDTH_OES)
    *params = rb->width;
  else if (pname == GL_RENDERBUFFER_HEIGHT_OES)
    *params = rb->height;
  else
    s->fail(GL_INVALID_ENUM);
}

GLenum glCheckFramebufferStatusOES(GLenum target) {
  GLState* s = currentGL();
  if (!s) return 0;
  // Checks run in order: a recorded bound framebuffer with a nonzero colour attachment, then a
  // renderbuffer from `target()` that has pixels.
  auto fb = s->framebuffers.find(s->boundFramebuffer);
  if (fb == s->framebuffers.end() || fb->second.colour == 0)
    return GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_OES;
  GLRenderbuffer* rb = s->target();
  if (!rb || !rb->pixels) return GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_OES;
  return GL_FRAMEBUFFER_COMPLETE_OES;
}
