// The OES framebuffer objects of OpenGL ES 1.1 (see gl.h for the software drawing).
#pragma once

#include "OpenGLES/ES1/gl.h"

// Framebuffer and renderbuffer targets and queries; glClear and glDrawArrays draw into the
// renderbuffer that the bound framebuffer names as its colour attachment (GLState::target).
inline constexpr GLenum GL_FRAMEBUFFER_OES = 0x8D40;
inline constexpr GLenum GL_RENDERBUFFER_OES = 0x8D41;
inline constexpr GLenum GL_RENDERBUFFER_WIDTH_OES = 0x8D42;
inline constexpr GLenum GL_RENDERBUFFER_HEIGHT_OES = 0x8D43;
inline constexpr GLenum GL_COLOR_ATTACHMENT0_OES = 0x8CE0;
inline constexpr GLenum GL_FRAMEBUFFER_COMPLETE_OES = 0x8CD5;
inline constexpr GLenum GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_OES = 0x8CD6;
inline constexpr GLenum GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_OES = 0x8CD7;

// The PVRTC formats glCompressedTexImage2D accepts: with no decoder, such a texture is filled with
// opaque black.
inline constexpr GLenum GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG = 0x8C00;
inline constexpr GLenum GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG = 0x8C01;
inline constexpr GLenum GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG = 0x8C02;
inline constexpr GLenum GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG = 0x8C03;
// Taken by glTexImage2D and glTexSubImage2D as four bytes a pixel, blue first, swapped into place
// by pixelOf.
inline constexpr GLenum GL_BGRA = 0x80E1;

// Names of generated objects are nonzero.
void glGenFramebuffersOES(GLsizei n, GLuint* framebuffers);
void glDeleteFramebuffersOES(GLsizei n, const GLuint* framebuffers);
void glBindFramebufferOES(GLenum target, GLuint framebuffer);
void glGenRenderbuffersOES(GLsizei n, GLuint* renderbuffers);
void glDeleteRenderbuffersOES(GLsizei n, const GLuint* renderbuffers);
void glBindRenderbufferOES(GLenum target, GLuint renderbuffer);
void glFramebufferRenderbufferOES(GLenum target, GLenum attachment, GLenum renderbuffertarget,
                                  GLuint renderbuffer);
void glGetRenderbufferParameterivOES(GLenum target, GLenum pname, GLint* params);
// The status values are among the constants above.
GLenum glCheckFramebufferStatusOES(GLenum target);
