// OpenGL ES 1.1, the part the app draws with, in software.  There is no GPU: a context keeps its
// textures as RGBA pixels (palette uploads expanded, compressed PVRTC uploads black: there is no
// decoder for them), its renderbuffers as pixel buffers of their layers, and the two matrix
// stacks.  glClear fills the bound renderbuffer; glDrawArrays draws a textured four-vertex
// triangle strip (a parallelogram) with Cairo, sampling nearest and clamped to the edge.
// Anything else is accepted and ignored.
//
// Every call works on the calling thread's current context (EAGLContext::setCurrentContext) and
// does nothing without one.  Main thread only, like the rest of the drawing.
#pragma once

#include <cstdint>

using GLenum = unsigned int;
using GLboolean = unsigned char;
using GLbitfield = unsigned int;
using GLint = int;
using GLsizei = int;
using GLuint = unsigned int;
using GLfloat = float;
using GLclampf = float;
using GLvoid = void;
using GLubyte = unsigned char;

inline constexpr GLenum GL_NO_ERROR = 0;
inline constexpr GLenum GL_INVALID_ENUM = 0x0500;
inline constexpr GLenum GL_INVALID_VALUE = 0x0501;
inline constexpr GLenum GL_INVALID_OPERATION = 0x0502;

inline constexpr GLbitfield GL_DEPTH_BUFFER_BIT = 0x00000100;
inline constexpr GLbitfield GL_COLOR_BUFFER_BIT = 0x00004000;

inline constexpr GLenum GL_TRIANGLE_STRIP = 0x0005;
inline constexpr GLenum GL_TEXTURE_2D = 0x0DE1;
inline constexpr GLenum GL_BYTE = 0x1400;
inline constexpr GLenum GL_UNSIGNED_BYTE = 0x1401;
inline constexpr GLenum GL_FLOAT = 0x1406;
inline constexpr GLenum GL_MODELVIEW = 0x1700;
inline constexpr GLenum GL_PROJECTION = 0x1701;
inline constexpr GLenum GL_TEXTURE = 0x1702;

inline constexpr GLenum GL_ALPHA = 0x1906;
inline constexpr GLenum GL_RGB = 0x1907;
inline constexpr GLenum GL_RGBA = 0x1908;
inline constexpr GLenum GL_LUMINANCE = 0x1909;
inline constexpr GLenum GL_LUMINANCE_ALPHA = 0x190A;

inline constexpr GLenum GL_NEAREST = 0x2600;
inline constexpr GLenum GL_LINEAR = 0x2601;
inline constexpr GLenum GL_TEXTURE_MAG_FILTER = 0x2800;
inline constexpr GLenum GL_TEXTURE_MIN_FILTER = 0x2801;
inline constexpr GLenum GL_TEXTURE_WRAP_S = 0x2802;
inline constexpr GLenum GL_TEXTURE_WRAP_T = 0x2803;
inline constexpr GLenum GL_CLAMP_TO_EDGE = 0x812F;

inline constexpr GLenum GL_VERTEX_ARRAY = 0x8074;
inline constexpr GLenum GL_TEXTURE_COORD_ARRAY = 0x8078;

inline constexpr GLenum GL_PALETTE4_RGB8_OES = 0x8B90;
inline constexpr GLenum GL_PALETTE4_RGBA8_OES = 0x8B91;
inline constexpr GLenum GL_PALETTE4_R5_G6_B5_OES = 0x8B92;
inline constexpr GLenum GL_PALETTE4_RGBA4_OES = 0x8B93;
inline constexpr GLenum GL_PALETTE4_RGB5_A1_OES = 0x8B94;
inline constexpr GLenum GL_PALETTE8_RGB8_OES = 0x8B95;
inline constexpr GLenum GL_PALETTE8_RGBA8_OES = 0x8B96;
inline constexpr GLenum GL_PALETTE8_R5_G6_B5_OES = 0x8B97;
inline constexpr GLenum GL_PALETTE8_RGBA4_OES = 0x8B98;
inline constexpr GLenum GL_PALETTE8_RGB5_A1_OES = 0x8B99;

GLenum glGetError();

void glGenTextures(GLsizei n, GLuint* textures);
void glDeleteTextures(GLsizei n, const GLuint* textures);
void glBindTexture(GLenum target, GLuint texture);
void glTexParameteri(GLenum target, GLenum pname, GLint param);
// Formats RGBA, RGB, LUMINANCE, ALPHA, LUMINANCE_ALPHA of unsigned bytes, rows bottom first as
// the texture's t axis runs (row 0 is t = 0).
void glTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height,
                  GLint border, GLenum format, GLenum type, const GLvoid* pixels);
void glTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width,
                     GLsizei height, GLenum format, GLenum type, const GLvoid* pixels);
// The palette formats (palette first, then the indices; 4-bit indices high nibble first) and the
// PVRTC ones (drawn black).  A size too small for the format is GL_INVALID_VALUE.
void glCompressedTexImage2D(GLenum target, GLint level, GLenum internalformat, GLsizei width,
                            GLsizei height, GLint border, GLsizei imageSize, const GLvoid* data);

void glEnable(GLenum cap);
void glDisable(GLenum cap);
void glEnableClientState(GLenum array);
void glDisableClientState(GLenum array);
void glVertexPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer);
void glTexCoordPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer);

void glViewport(GLint x, GLint y, GLsizei width, GLsizei height);
void glMatrixMode(GLenum mode);
void glLoadIdentity();
void glPushMatrix();
void glPopMatrix();
void glOrthof(GLfloat left, GLfloat right, GLfloat bottom, GLfloat top, GLfloat zNear,
              GLfloat zFar);
void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z);
void glScalef(GLfloat x, GLfloat y, GLfloat z);
void glTranslatef(GLfloat x, GLfloat y, GLfloat z);
// The current matrix of the mode, column-major as the platform keeps it (for tests and dumps).
void glGetFloatv(GLenum pname, GLfloat* params);
inline constexpr GLenum GL_MODELVIEW_MATRIX = 0x0BA6;
inline constexpr GLenum GL_PROJECTION_MATRIX = 0x0BA7;

void glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha);
void glClear(GLbitfield mask);
// Only GL_TRIANGLE_STRIP of 4 float vertices (2 or more components) with float texture
// coordinates; without texturing the strip is drawn white.
void glDrawArrays(GLenum mode, GLint first, GLsizei count);
