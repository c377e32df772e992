// The software GL: every call works on the current context's GLState.

#include "OpenGLES/ES1/gl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CoreGraphics/CGSurfaceMemory.h"
#include "OpenGLES/EAGL.h"
#include "OpenGLES/GLState.h"

// ---- surfaces

std::unique_ptr<GLSurface> GLSurface::create(int width, int height) {
  // A null surface stands for an empty buffer: renderbufferStorage and specify then record a size
  // of 0 × 0.
  if (width <= 0 || height <= 0) return nullptr;
  cairo_surface_t* s = CGImageSurfaceCreate(CAIRO_FORMAT_ARGB32, width, height);
  // A surface that could not be made reports a non-success status; it still holds a reference, so
  // it is destroyed and null returned as the one failure case callers check.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  return std::unique_ptr<GLSurface>(new GLSurface(s, width, height));
}

GLSurface::~GLSurface() {
  cairo_surface_destroy(surface_);
}

// The byte offset is computed in size_t so large strides times y do not overflow int; y must lie
// in [0, height), and direct writes belong between cairo_surface_flush and
// cairo_surface_mark_dirty, as glTexSubImage2D does.
uint32_t* GLSurface::row(int y) {
  return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface_) +
                                     size_t(y) * size_t(cairo_image_surface_get_stride(surface_)));
}

CGImageRef GLSurface::snapshot() const {
  cairo_surface_flush(surface_);
  // The copy has the same format and width, so its stride equals the source's and one memcpy of
  // stride × height bytes fills it.
  cairo_surface_t* copy = CGImageSurfaceCreate(CAIRO_FORMAT_ARGB32, width_, height_);
  size_t bytes = size_t(cairo_image_surface_get_stride(surface_)) * size_t(height_);
  std::memcpy(cairo_image_surface_get_data(copy), cairo_image_surface_get_data(surface_), bytes);
  cairo_surface_mark_dirty(copy);
  CGImageRef image = CGImage::createWithSurface(copy);
  cairo_surface_destroy(copy);
  return image;
}

// ---- state

std::vector<GLMatrix>& GLState::stack() {
  // Any other mode reads as modelview; glMatrixMode lets only the three modes in.
  if (matrixMode == GL_PROJECTION) return projection;
  if (matrixMode == GL_TEXTURE) return texture;
  return modelview;
}

// Null when the bound name has no renderbuffer, as for name 0 while nothing is bound.
GLRenderbuffer* GLState::boundRenderbuffer() {
  auto it = renderbuffers.find(boundRenderbufferName);
  return it == renderbuffers.end() ? nullptr : &it->second;
}

// Null without a bound framebuffer or when its colour name has no renderbuffer; glClear and
// glDrawArrays then draw nothing.
GLRenderbuffer* GLState::target() {
  auto fb = framebuffers.find(boundFramebuffer);
  if (fb == framebuffers.end()) return nullptr;
  auto rb = renderbuffers.find(fb->second.colour);
  return rb == renderbuffers.end() ? nullptr : &rb->second;
}

namespace {

GLState* current() {
  // The returned pointer outlives the local shared_ptr because the thread's current context still
  // holds the context.
  auto c = EAGLContext::currentContext();
  return c ? &c->state() : nullptr;
}

// Column-major: element (row, col) sits at col * 4 + row.  r = a · b, so applyMatrix's current · m
// applies m to vertices first; after glTranslatef(5, 0, 0) then glScalef(2, 1, 1), x becomes 2x +
// 5.
GLMatrix multiply(const GLMatrix& a, const GLMatrix& b) {
  GLMatrix r{};
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a[k * 4 + row] * b[col * 4 + k];
      r[col * 4 + row] = s;
    }
  return r;
}

void applyMatrix(const GLMatrix& m) {
  if (GLState* s = current()) s->stack().back() = multiply(s->stack().back(), m);
}

uint32_t argb(unsigned r, unsigned g, unsigned b, unsigned a) {
  // Cairo keeps premultiplied colour.
  r = r * a / 255, g = g * a / 255, b = b * a / 255;
  return (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

unsigned expand(unsigned v, int bits) {
  // Stretches an n-bit value to 0–255: 5-bit 31 gives 255, 16 gives 131.
  return bits == 0 ? 255 : v * 255 / ((1u << bits) - 1);
}

// One palette entry of a palette format as ARGB.
uint32_t paletteEntry(GLenum format, const uint8_t* p) {
  switch (format) {
    case GL_PALETTE4_RGB8_OES:
    case GL_PALETTE8_RGB8_OES:
      return argb(p[0], p[1], p[2], 255);
    case GL_PALETTE4_RGBA8_OES:
    case GL_PALETTE8_RGBA8_OES:
      return argb(p[0], p[1], p[2], p[3]);
    default:
      break;
  }
  // Two-byte entries are read low byte first.
  unsigned v = unsigned(p[0]) | (unsigned(p[1]) << 8);
  switch (format) {
    case GL_PALETTE4_R5_G6_B5_OES:
    case GL_PALETTE8_R5_G6_B5_OES:
      return argb(expand(v >> 11, 5), expand((v >> 5) & 63, 6), expand(v & 31, 5), 255);
    case GL_PALETTE4_RGBA4_OES:
    case GL_PALETTE8_RGBA4_OES:
      return argb(expand(v >> 12, 4), expand((v >> 8) & 15, 4), expand((v >> 4) & 15, 4),
                  expand(v & 15, 4));
    // The lowest bit is alpha, fully opaque or fully clear.
    default:  // RGB5_A1
      return argb(expand(v >> 11, 5), expand((v >> 6) & 31, 5), expand((v >> 1) & 31, 5),
                  (v & 1) ? 255 : 0);
  }
}

struct PaletteFormat {
  int indexBits, entryBytes;
};

// Index width (4 bits for 16 entries, 8 for 256) and bytes per palette entry of each palette
// format; false for any other format.
bool paletteFormat(GLenum f, PaletteFormat& out) {
  switch (f) {
    case GL_PALETTE4_RGB8_OES:
      out = {4, 3};
      return true;
    case GL_PALETTE4_RGBA8_OES:
      out = {4, 4};
      return true;
    case GL_PALETTE4_R5_G6_B5_OES:
    case GL_PALETTE4_RGBA4_OES:
    case GL_PALETTE4_RGB5_A1_OES:
      out = {4, 2};
      return true;
    case GL_PALETTE8_RGB8_OES:
      out = {8, 3};
      return true;
    case GL_PALETTE8_RGBA8_OES:
      out = {8, 4};
      return true;
    case GL_PALETTE8_R5_G6_B5_OES:
    case GL_PALETTE8_RGBA4_OES:
    case GL_PALETTE8_RGB5_A1_OES:
      out = {8, 2};
      return true;
    default:
      return false;
  }
}

bool isPVRTC(GLenum f) {
  return f == GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG || f == GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG ||
         f == GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG || f == GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG;
}

// Bytes per pixel of an unsigned-byte upload; 0 marks a format the uploads reject with
// GL_INVALID_ENUM.
int componentsOf(GLenum format) {
  switch (format) {
    case GL_RGBA:
    case GL_BGRA:
      return 4;
    case GL_RGB:
      return 3;
    case GL_LUMINANCE_ALPHA:
      return 2;
    case GL_LUMINANCE:
    case GL_ALPHA:
      return 1;
    default:
      return 0;
  }
}

uint32_t pixelOf(GLenum format, const uint8_t* p) {
  switch (format) {
    case GL_RGBA:
      return argb(p[0], p[1], p[2], p[3]);
    case GL_BGRA:
      return argb(p[2], p[1], p[0], p[3]);
    case GL_RGB:
      return argb(p[0], p[1], p[2], 255);
    case GL_LUMINANCE_ALPHA:
      return argb(p[0], p[0], p[0], p[1]);
    case GL_LUMINANCE:
      return argb(p[0], p[0], p[0], 255);
    default:
      // GL_ALPHA: black with the given coverage.
      return argb(0, 0, 0, p[0]);
  }
}

GLTexture* boundTexture(GLState* s, GLenum target) {
  // A target other than GL_TEXTURE_2D yields null without an error; a bound name with no texture
  // (such as 0) records GL_INVALID_OPERATION.
  if (!s || target != GL_TEXTURE_2D) return nullptr;
  auto it = s->textures.find(s->boundTexture);
  if (it == s->textures.end()) {
    s->fail(GL_INVALID_OPERATION);
    return nullptr;
  }
  return &it->second;
}

// Replaces the texture's pixels with a new w × h image (zero-filled) when the size changes.
bool specify(GLState* s, GLTexture& t, GLsizei w, GLsizei h) {
  // Each side is limited to 4096.  A zero side passes here, but GLSurface::create then gives null,
  // leaving the texture empty and specify false with no error recorded.
  if (w < 0 || h < 0 || w > 4096 || h > 4096) {
    s->fail(GL_INVALID_VALUE);
    return false;
  }
  // A texture already of this size keeps its surface and pixels.
  if (!t.pixels || t.width != w || t.height != h) {
    t.pixels = GLSurface::create(w, h);
    t.width = t.pixels ? w : 0;
    t.height = t.pixels ? h : 0;
  }
  return t.pixels != nullptr;
}

template <class Fn>
void genNames(GLsizei n, GLuint* names, Fn make) {
  GLState* s = current();
  if (!s || n < 0 || !names) return;
  for (GLsizei i = 0; i < n; ++i) {
    names[i] = s->nextName++;
    make(*s, names[i]);
  }
}

struct Vec4 {
  float v[4];
};

// Column-major m times the column vector p.
Vec4 transform(const GLMatrix& m, const Vec4& p) {
  Vec4 r{};
  for (int row = 0; row < 4; ++row)
    for (int k = 0; k < 4; ++k) r.v[row] += m[k * 4 + row] * p.v[k];
  return r;
}

// Stride 0 means tightly packed floats: for size 2, vertex 3's component 1 is at byte 3 × 8 + 4 =
// 28.  memcpy reads it whatever the alignment.
float readFloat(const GLArray& a, int index, int component) {
  int stride = a.stride ? a.stride : a.size * int(sizeof(float));
  const auto* base = static_cast<const uint8_t*>(a.pointer) + size_t(index) * size_t(stride);
  float f;
  std::memcpy(&f, base + size_t(component) * sizeof(float), sizeof f);
  return f;
}

}  // namespace

// ---- errors, objects

GLenum glGetError() {
  GLState* s = current();
  if (!s) return GL_NO_ERROR;
  // GLState::fail keeps only the first error, so this returns the oldest one since the last call
  // and clears it.
  GLenum e = s->error;
  s->error = GL_NO_ERROR;
  return e;
}

void glGenTextures(GLsizei n, GLuint* textures) {
  // Creating the entry now lets glBindTexture and the uploads find the name.
  genNames(n, textures, [](GLState& s, GLuint name) { s.textures[name]; });
}

void glDeleteTextures(GLsizei n, const GLuint* textures) {
  GLState* s = current();
  if (!s || !textures) return;
  for (GLsizei i = 0; i < n; ++i) {
    s->textures.erase(textures[i]);
    // The binding falls back to 0, so uploads before another bind record GL_INVALID_OPERATION.
    if (s->boundTexture == textures[i]) s->boundTexture = 0;
  }
}

void glBindTexture(GLenum target, GLuint texture) {
  GLState* s = current();
  if (!s) return;
  if (target != GL_TEXTURE_2D) return s->fail(GL_INVALID_ENUM);
  // Binding a nonzero name that was never generated creates it; 0 is never created.
  if (texture) s->textures[texture];
  s->boundTexture = texture;
}

void glTexParameteri(GLenum, GLenum, GLint) {
  // Sampling is always nearest and clamped to the edge: the only setting the app uses.
}

void glTexImage2D(GLenum target, GLint level, GLint, GLsizei width, GLsizei height, GLint,
                  GLenum format, GLenum type, const GLvoid* pixels) {
  GLState* s = current();
  GLTexture* t = boundTexture(s, target);
  // Levels above 0 are dropped silently: only the base image is kept.
  if (!t || level != 0) return;
  // Format and type are checked before specify, so a rejected upload leaves the texture's size
  // alone.
  if (type != GL_UNSIGNED_BYTE || componentsOf(format) == 0) return s->fail(GL_INVALID_ENUM);
  if (!specify(s, *t, width, height)) return;
  // Without pixels the texture is sized and left as specify made it.
  if (pixels) glTexSubImage2D(target, level, 0, 0, width, height, format, type, pixels);
}

void glTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width,
                     GLsizei height, GLenum format, GLenum type, const GLvoid* pixels) {
  GLState* s = current();
  GLTexture* t = boundTexture(s, target);
  if (!t || level != 0 || !pixels) return;
  int comps = componentsOf(format);
  if (type != GL_UNSIGNED_BYTE || comps == 0) return s->fail(GL_INVALID_ENUM);
  // The rectangle must fit: on a 64-wide texture, xoffset 60 with width 8 reaches 68 and is
  // rejected.
  if (!t->pixels || xoffset < 0 || yoffset < 0 || width < 0 || height < 0 ||
      xoffset + width > t->width || yoffset + height > t->height)
    return s->fail(GL_INVALID_VALUE);
  cairo_surface_flush(t->pixels->surface());
  const auto* src = static_cast<const uint8_t*>(pixels);
  for (int y = 0; y < height; ++y) {
    // Source rows are packed with no padding between them, and source row y lands in surface row
    // yoffset + y.
    uint32_t* row = t->pixels->row(yoffset + y) + xoffset;
    for (int x = 0; x < width; ++x, src += comps) row[x] = pixelOf(format, src);
  }
  cairo_surface_mark_dirty(t->pixels->surface());
}

void glCompressedTexImage2D(GLenum target, GLint level, GLenum internalformat, GLsizei width,
                            GLsizei height, GLint, GLsizei imageSize, const GLvoid* data) {
  GLState* s = current();
  GLTexture* t = boundTexture(s, target);
  if (!t || level != 0) return;
  PaletteFormat pf{};
  bool palette = paletteFormat(internalformat, pf);
  // The format is checked before specify, so an unknown one leaves the texture's size alone.
  if (!palette && !isPVRTC(internalformat)) return s->fail(GL_INVALID_ENUM);
  if (!specify(s, *t, width, height)) return;
  cairo_surface_flush(t->pixels->surface());
  // For PVRTC, imageSize and data are not examined.
  if (!palette) {
    // No PVRTC decoder: the picture is black.
    for (int y = 0; y < height; ++y) std::fill_n(t->pixels->row(y), width, 0xff000000u);
    cairo_surface_mark_dirty(t->pixels->surface());
    return;
  }
  size_t entries = size_t(1) << pf.indexBits;
  size_t paletteBytes = entries * size_t(pf.entryBytes);
  // Rounded up to whole bytes: 3 × 3 pixels at 4 bits is 36 bits, or 5 bytes; with a 16 × 3 =
  // 48-byte RGB8 palette, imageSize must be at least 53.
  size_t indexBytes = (size_t(width) * size_t(height) * size_t(pf.indexBits) + 7) / 8;
  if (!data || imageSize < 0 || size_t(imageSize) < paletteBytes + indexBytes)
    return s->fail(GL_INVALID_VALUE);
  const auto* bytes = static_cast<const uint8_t*>(data);
  // Room for the largest palette, 256 entries.
  uint32_t colours[256];
  for (size_t i = 0; i < entries; ++i)
    colours[i] = paletteEntry(internalformat, bytes + i * pf.entryBytes);
  const uint8_t* indices = bytes + paletteBytes;
  size_t n = 0;
  for (int y = 0; y < height; ++y) {
    uint32_t* row = t->pixels->row(y);
    if (pf.indexBits == 8) {
      for (int x = 0; x < width; ++x) row[x] = colours[indices[n++]];
    } else {
      // n counts pixels over the whole image rather than per row, so with width 3 the first pixel
      // of row 1 is the low nibble of byte 1.
      for (int x = 0; x < width; ++x, ++n) {
        uint8_t b = indices[n / 2];
        row[x] = colours[(n % 2 == 0) ? (b >> 4) : (b & 15)];
      }
    }
  }
  cairo_surface_mark_dirty(t->pixels->surface());
}

// ---- switches and arrays

void glEnable(GLenum cap) {
  // GL_TEXTURE_2D is the only capability tracked; others are ignored.
  if (GLState* s = current(); s && cap == GL_TEXTURE_2D) s->texturing = true;
}
void glDisable(GLenum cap) {
  if (GLState* s = current(); s && cap == GL_TEXTURE_2D) s->texturing = false;
}
void glEnableClientState(GLenum array) {
  GLState* s = current();
  if (!s) return;
  if (array == GL_VERTEX_ARRAY) s->vertexArray = true;
  if (array == GL_TEXTURE_COORD_ARRAY) s->texCoordArray = true;
}
void glDisableClientState(GLenum array) {
  GLState* s = current();
  if (!s) return;
  if (array == GL_VERTEX_ARRAY) s->vertexArray = false;
  if (array == GL_TEXTURE_COORD_ARRAY) s->texCoordArray = false;
}
void glVertexPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer) {
  // Only the pointer is kept: the array must stay valid until glDrawArrays reads it.
  if (GLState* s = current()) s->vertices = {size, type, stride, pointer};
}
void glTexCoordPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer) {
  if (GLState* s = current()) s->texCoords = {size, type, stride, pointer};
}

// ---- matrices

void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
  GLState* s = current();
  if (!s) return;
  // Position is unrestricted; only a negative size is rejected.
  if (width < 0 || height < 0) return s->fail(GL_INVALID_VALUE);
  s->viewport[0] = x, s->viewport[1] = y, s->viewport[2] = width, s->viewport[3] = height;
}

void glMatrixMode(GLenum mode) {
  GLState* s = current();
  if (!s) return;
  if (mode != GL_MODELVIEW && mode != GL_PROJECTION && mode != GL_TEXTURE)
    return s->fail(GL_INVALID_ENUM);
  s->matrixMode = mode;
}

void glLoadIdentity() {
  if (GLState* s = current()) s->stack().back() = GLState::identity();
}

void glPushMatrix() {
  GLState* s = current();
  if (!s) return;
  auto& st = s->stack();
  // At most 32 matrices a stack; on either error the stack is unchanged.
  if (st.size() >= 32) return s->fail(GL_INVALID_OPERATION);
  st.push_back(st.back());
}

void glPopMatrix() {
  GLState* s = current();
  if (!s) return;
  auto& st = s->stack();
  // The bottom matrix stays, so back() always has a matrix.
  if (st.size() <= 1) return s->fail(GL_INVALID_OPERATION);
  st.pop_back();
}

void glOrthof(GLfloat l, GLfloat r, GLfloat b, GLfloat t, GLfloat n, GLfloat f) {
  // Equal planes would divide by zero.
  if (l == r || b == t || n == f) {
    if (GLState* s = current()) s->fail(GL_INVALID_VALUE);
    return;
  }
  GLMatrix m{};
  // For glOrthof(0, 320, 0, 480, -1, 1), x = 320 maps to 2 / 320 × 320 − 1 = 1, the right edge.
  m[0] = 2 / (r - l);
  m[5] = 2 / (t - b);
  m[10] = -2 / (f - n);
  m[12] = -(r + l) / (r - l);
  m[13] = -(t + b) / (t - b);
  m[14] = -(f + n) / (f - n);
  m[15] = 1;
  applyMatrix(m);
}

void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
  float len = std::sqrt(x * x + y * y + z * z);
  // A zero axis has no direction and is ignored without an error.
  if (len == 0) return;
  x /= len, y /= len, z /= len;
  float a = angle * float(M_PI) / 180, c = std::cos(a), sn = std::sin(a), ic = 1 - c;
  // Written column by column, as GLMatrix is stored.
  GLMatrix m{x * x * ic + c,
             y * x * ic + z * sn,
             x * z * ic - y * sn,
             0,
             x * y * ic - z * sn,
             y * y * ic + c,
             y * z * ic + x * sn,
             0,
             x * z * ic + y * sn,
             y * z * ic - x * sn,
             z * z * ic + c,
             0,
             0,
             0,
             0,
             1};
  applyMatrix(m);
}

void glScalef(GLfloat x, GLfloat y, GLfloat z) {
  applyMatrix({x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1});
}

void glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
  applyMatrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1});
}

void glGetFloatv(GLenum pname, GLfloat* params) {
  GLState* s = current();
  if (!s || !params) return;
  const GLMatrix* m = nullptr;
  // The GL_TEXTURE matrix cannot be read back; only these two names are accepted.
  if (pname == GL_MODELVIEW_MATRIX) m = &s->modelview.back();
  if (pname == GL_PROJECTION_MATRIX) m = &s->projection.back();
  if (!m) return s->fail(GL_INVALID_ENUM);
  std::copy(m->begin(), m->end(), params);
}

// ---- drawing

void glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) {
  GLState* s = current();
  if (!s) return;
  auto clamp = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
  s->clear[0] = clamp(r), s->clear[1] = clamp(g), s->clear[2] = clamp(b), s->clear[3] = clamp(a);
}

void glClear(GLbitfield mask) {
  GLState* s = current();
  // The depth bit is ignored: there is no depth buffer.
  if (!s || !(mask & GL_COLOR_BUFFER_BIT)) return;
  GLRenderbuffer* rb = s->target();
  if (!rb || !rb->pixels) return;
  // Whole bytes, as a GL colour buffer of 8 bits a channel keeps them.
  auto byte = [](float v) { return std::lround(v * 255) / 255.0; };
  cairo_t* cr = cairo_create(rb->pixels->surface());
  // SOURCE replaces every pixel, alpha included, instead of blending over it.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, byte(s->clear[0]), byte(s->clear[1]), byte(s->clear[2]),
                        byte(s->clear[3]));
  cairo_paint(cr);
  cairo_destroy(cr);
}

void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
  GLState* s = current();
  if (!s) return;
  // Anything else is skipped without an error.
  if (mode != GL_TRIANGLE_STRIP || count != 4 || first < 0) return;
  if (!s->vertexArray || !s->vertices.pointer || s->vertices.type != GL_FLOAT ||
      s->vertices.size < 2)
    return s->fail(GL_INVALID_OPERATION);
  GLRenderbuffer* rb = s->target();
  if (!rb || !rb->pixels) return;

  // Vertices go through modelview first, then projection.
  GLMatrix mvp = multiply(s->projection.back(), s->modelview.back());
  double px[4], py[4];
  for (int i = 0; i < 4; ++i) {
    Vec4 v{{readFloat(s->vertices, first + i, 0), readFloat(s->vertices, first + i, 1), 0, 1}};
    if (s->vertices.size >= 3) v.v[2] = readFloat(s->vertices, first + i, 2);
    Vec4 c = transform(mvp, v);
    // A vertex with w = 0 abandons the whole draw.
    if (c.v[3] == 0) return;
    double nx = c.v[0] / c.v[3], ny = c.v[1] / c.v[3];
    // With viewport (0, 0, 320, 480), nx = 0 gives wx = 160; the flip below uses the buffer's
    // height, not the viewport's.
    double wx = s->viewport[0] + (nx + 1) * s->viewport[2] / 2;
    double wy = s->viewport[1] + (ny + 1) * s->viewport[3] / 2;
    px[i] = wx;
    py[i] = rb->height - wy;  // GL's rows go up, the buffer's down
  }

  cairo_t* cr = cairo_create(rb->pixels->surface());
  // No antialiasing and the SOURCE operator: covered pixels take the texel, alpha included, rather
  // than blending.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  // The strip's two triangles cover the quadrilateral 0-1-3-2.  An upright one is a rectangle,
  // which Cairo fills much faster than a polygon.
  bool upright = (px[0] == px[2] && px[1] == px[3] && py[0] == py[1] && py[2] == py[3]) ||
                 (py[0] == py[2] && py[1] == py[3] && px[0] == px[1] && px[2] == px[3]);
  // Vertices given as bottom-left, bottom-right, top-left, top-right match the first test.
  if (upright) {
    double x0 = std::min({px[0], px[1], px[2], px[3]}), x1 = std::max({px[0], px[1], px[2], px[3]});
    double y0 = std::min({py[0], py[1], py[2], py[3]}), y1 = std::max({py[0], py[1], py[2], py[3]});
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
  } else {
    // Walking 0-1-3-2 traces the strip's outline, not its zigzag.
    cairo_move_to(cr, px[0], py[0]);
    cairo_line_to(cr, px[1], py[1]);
    cairo_line_to(cr, px[3], py[3]);
    cairo_line_to(cr, px[2], py[2]);
    cairo_close_path(cr);
  }

  GLTexture* tex = nullptr;
  if (s->texturing) {
    auto it = s->textures.find(s->boundTexture);
    // A texture with no pixels counts as none.
    if (it != s->textures.end() && it->second.pixels) tex = &it->second;
  }
  bool drawn = false;
  // With texturing on but no usable texture or coordinates, neither branch draws and the strip is
  // left out.
  if (tex && s->texCoordArray && s->texCoords.pointer && s->texCoords.type == GL_FLOAT &&
      s->texCoords.size >= 2) {
    // The affine map from texels to buffer pixels through vertices 0, 1 and 2.
    double tu[3], tv[3];
    for (int i = 0; i < 3; ++i) {
      // Coordinates are scaled to texels; vertex 3's is not read, so the picture stays the
      // parallelogram spanned by vertices 0, 1 and 2.
      tu[i] = readFloat(s->texCoords, first + i, 0) * tex->width;
      tv[i] = readFloat(s->texCoords, first + i, 1) * tex->height;
    }
    double a = tu[1] - tu[0], b = tu[2] - tu[0], c = tv[1] - tv[0], d = tv[2] - tv[0];
    double det = a * d - b * c;
    // A zero determinant means the first three texture coordinates lie on one line, so nothing is
    // drawn.
    if (det != 0) {
      // T = [a b; c d] maps (s1, s2) to texel deltas; P = [p1 p2] to pixel deltas; M = P T^-1.
      double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
      double p1x = px[1] - px[0], p1y = py[1] - py[0], p2x = px[2] - px[0], p2y = py[2] - py[0];
      cairo_matrix_t m;
      m.xx = p1x * ia + p2x * ic;
      m.xy = p1x * ib + p2x * id;
      m.yx = p1y * ia + p2y * ic;
      m.yy = p1y * ib + p2y * id;
      // The offset makes texel (tu[0], tv[0]) land on pixel (px[0], py[0]).
      m.x0 = px[0] - (m.xx * tu[0] + m.xy * tv[0]);
      m.y0 = py[0] - (m.yx * tu[0] + m.yy * tv[0]);
      // A Cairo pattern matrix maps pixels to texels, the inverse of m.
      if (cairo_matrix_invert(&m) == CAIRO_STATUS_SUCCESS) {
        cairo_pattern_t* pat = cairo_pattern_create_for_surface(tex->pixels->surface());
        cairo_pattern_set_matrix(pat, &m);
        cairo_pattern_set_filter(pat, CAIRO_FILTER_NEAREST);
        // PAD repeats the edge texels outside the texture, the clamp to edge that glTexParameteri
        // leaves fixed.
        cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
        cairo_set_source(cr, pat);
        cairo_fill(cr);
        cairo_pattern_destroy(pat);
        drawn = true;
      }
    }
  } else if (!s->texturing) {
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_fill(cr);
    drawn = true;
  }
  if (!drawn) cairo_new_path(cr);
  cairo_destroy(cr);
}
