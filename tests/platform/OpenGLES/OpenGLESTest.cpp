// The software GL as the GIF player uses it: a context per view, a layer-backed renderbuffer,
// palette textures and one textured strip presented as the layer's contents.
#include <cairo.h>
#include <gtest/gtest.h>

#include "CoreGraphics/CGImage.h"
#include "OpenGLES/CAEAGLLayer.h"
#include "OpenGLES/EAGL.h"
#include "OpenGLES/ES1/glext.h"

namespace {

// ARGB of the pixel at (x, y) of an image, rows top first.
uint32_t pixelAt(const CGImageRef& image, int x, int y) {
  cairo_surface_t* s = image->surface();
  cairo_surface_flush(s);
  const uint8_t* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
  return reinterpret_cast<const uint32_t*>(row)[x];
}

class OpenGLESTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context = EAGLContext::initWithAPI(kEAGLRenderingAPIOpenGLES1);
    ASSERT_TRUE(context);
    EAGLContext::setCurrentContext(context);
    layer = std::make_shared<CAEAGLLayer>();
    layer->setBounds({{0, 0}, {8, 6}});
    layer->setContentsScale(2);
    glGenFramebuffersOES(1, &framebuffer);
    glGenRenderbuffersOES(1, &renderbuffer);
    glBindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer);
    glBindRenderbufferOES(GL_RENDERBUFFER_OES, renderbuffer);
    ASSERT_TRUE(context->renderbufferStorage(GL_RENDERBUFFER_OES, layer));
    glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES,
                                 renderbuffer);
  }

  // A 2 × 2 texture of palette indices 0, 1 / 2, 3 over a palette of red, green, blue, white.
  GLuint paletteTexture() {
    std::vector<uint8_t> data(768 + 4, 0);
    const uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    for (int i = 0; i < 4; ++i)
      for (int c = 0; c < 3; ++c) data[size_t(i * 3 + c)] = colours[i][c];
    for (int i = 0; i < 4; ++i) data[768 + size_t(i)] = uint8_t(i);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glCompressedTexImage2D(GL_TEXTURE_2D, 0, GL_PALETTE8_RGB8_OES, 2, 2, 0, GLsizei(data.size()),
                           data.data());
    return name;
  }

  void drawStrip(const GLfloat* vertices, const GLfloat* texCoords) {
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glEnableClientState(GL_VERTEX_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, texCoords);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  }

  std::shared_ptr<EAGLContext> context;
  std::shared_ptr<CAEAGLLayer> layer;
  GLuint framebuffer = 0, renderbuffer = 0;
};

}  // namespace

TEST_F(OpenGLESTest, OnlyAnES1ContextIsMadeAndATestCanRefuseThemAll) {
  EXPECT_FALSE(EAGLContext::initWithAPI(kEAGLRenderingAPIOpenGLES2));
  EAGLContext::setRefusesContexts(true);
  EXPECT_FALSE(EAGLContext::initWithAPI(kEAGLRenderingAPIOpenGLES1));
  EAGLContext::setRefusesContexts(false);
  EXPECT_TRUE(EAGLContext::initWithAPI(kEAGLRenderingAPIOpenGLES1));
}

TEST_F(OpenGLESTest, TheRenderbufferIsTheLayersPixelsAndPresentingMakesThemItsContents) {
  GLint w = 0, h = 0;
  glGetRenderbufferParameterivOES(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_WIDTH_OES, &w);
  glGetRenderbufferParameterivOES(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_HEIGHT_OES, &h);
  EXPECT_EQ(w, 16);
  EXPECT_EQ(h, 12);
  EXPECT_EQ(glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES), GL_FRAMEBUFFER_COMPLETE_OES);

  EXPECT_FALSE(layer->contents());
  glClearColor(0.1f, 0.1f, 0.1f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  ASSERT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER_OES));
  ASSERT_TRUE(layer->contents());
  EXPECT_EQ(layer->contents()->width(), 16u);
  EXPECT_EQ(pixelAt(layer->contents(), 5, 5), 0xff1a1a1au);

  // What was presented stays as it was when the buffer is drawn again.
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(pixelAt(layer->contents(), 5, 5), 0xff1a1a1au);
}

TEST_F(OpenGLESTest, APaletteTextureIsDrawnUprightNearestAndClampedOverTheQuad) {
  paletteTexture();
  glEnable(GL_TEXTURE_2D);
  glViewport(0, 0, 16, 12);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrthof(-1, 1, -1, 1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // The left half of the buffer, texture row 0 on top; t runs past 1 and clamps.
  const GLfloat vertices[] = {-1, -1, 0, -1, -1, 1, 0, 1};
  const GLfloat texCoords[] = {0, 2, 1, 2, 0, 0, 1, 0};
  drawStrip(vertices, texCoords);
  context->presentRenderbuffer(GL_RENDERBUFFER_OES);
  auto image = layer->contents();
  EXPECT_EQ(pixelAt(image, 1, 1), 0xffff0000u);   // index 0, red
  EXPECT_EQ(pixelAt(image, 6, 1), 0xff00ff00u);   // index 1, green
  EXPECT_EQ(pixelAt(image, 1, 4), 0xff0000ffu);   // index 2, blue (the second of 2 rows over 6)
  EXPECT_EQ(pixelAt(image, 6, 11), 0xffffffffu);  // the clamped bottom row, white
  EXPECT_EQ(pixelAt(image, 12, 6), 0xff000000u);  // the right half keeps the clear colour
}

TEST_F(OpenGLESTest, RotationAndScaleOfTheModelMatrixTurnTheQuad) {
  paletteTexture();
  glEnable(GL_TEXTURE_2D);
  glViewport(0, 0, 16, 12);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrthof(-1, 1, -1, 1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glRotatef(-90, 0, 0, 1);
  glScalef(2, 2, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  const GLfloat vertices[] = {-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
  const GLfloat texCoords[] = {0, 1, 1, 1, 0, 0, 1, 0};
  drawStrip(vertices, texCoords);
  context->presentRenderbuffer(GL_RENDERBUFFER_OES);
  // Turned a quarter clockwise: the texture's top-left (red) is now at the top right.
  auto image = layer->contents();
  EXPECT_EQ(pixelAt(image, 14, 1), 0xffff0000u);
  EXPECT_EQ(pixelAt(image, 1, 1), 0xff0000ffu);
  EXPECT_EQ(pixelAt(image, 14, 10), 0xff00ff00u);
}

TEST_F(OpenGLESTest, BadUploadsAreErrorsNotCrashesAndPVRTCIsBlack) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  uint8_t small[10] = {};
  glCompressedTexImage2D(GL_TEXTURE_2D, 0, GL_PALETTE8_RGB8_OES, 4, 4, 0, 10, small);
  EXPECT_EQ(glGetError(), GL_INVALID_VALUE);
  glCompressedTexImage2D(GL_TEXTURE_2D, 0, 0x1234, 4, 4, 0, 10, small);
  EXPECT_EQ(glGetError(), GL_INVALID_ENUM);
  std::vector<uint8_t> pvrtc(32);
  glCompressedTexImage2D(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 16, 16, 0, 64,
                         pvrtc.data());
  EXPECT_EQ(glGetError(), GL_NO_ERROR);
  glEnable(GL_TEXTURE_2D);
  glViewport(0, 0, 16, 12);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrthof(-1, 1, -1, 1, -1, 1);
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  const GLfloat vertices[] = {-1, -1, 1, -1, -1, 1, 1, 1};
  const GLfloat texCoords[] = {0, 1, 1, 1, 0, 0, 1, 0};
  drawStrip(vertices, texCoords);
  context->presentRenderbuffer(GL_RENDERBUFFER_OES);
  EXPECT_EQ(pixelAt(layer->contents(), 8, 6), 0xff000000u);
  // Without a current context calls do nothing.
  EAGLContext::setCurrentContext(nullptr);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(glGetError(), GL_NO_ERROR);
}
