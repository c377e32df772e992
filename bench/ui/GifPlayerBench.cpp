// The GL GIF player's two costs beside their peers, each pair timed side by side
// (support/SideBySide.h: interleaved, alternating which goes first).  Ratios:
//   GifDecoding  wall_ratio = decoding every frame of a 500 × 500, 100-frame GIF with GifVideo /
//                decoding them with the image source (target: at most 1.2; both sides' counts
//                of whole frames checked equal)
//   TextureDraw  wall_ratio = one draw of a 512 × 512 texture into a 640 × 960 renderbuffer, as
//                PlayerView::drawView makes it (clear, textured strip, present) / Cairo painting
//                that RGBA picture scaled into a 640 × 960 surface (target: at most 1.3; both
//                checked to have reached their target)
// Peers: the image source decodes the same GIF bytes into whole frames; Cairo paints the same
// pixels with the same nearest filter.
#include <gif_lib.h>

#include <cmath>
#include <string>
#include <vector>

#include "ImageIO/CGImageSource.h"
#include "OpenGLES/CAEAGLLayer.h"
#include "OpenGLES/EAGL.h"
#include "OpenGLES/ES1/glext.h"
#include "support/BenchMode.h"
#include "support/SideBySide.h"
#include "ui/widgets/GifVideo.h"

namespace {

int writeBytes(GifFileType* gif, const GifByteType* bytes, int length) {
  static_cast<std::string*>(gif->UserData)
      ->append(reinterpret_cast<const char*>(bytes), size_t(length));
  return length;
}

// 100 frames of 500 × 500 over a 256-colour palette: rings that move a little each frame.
const std::string& movingRings() {
  static const std::string bytes = [] {
    std::string out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, writeBytes, &error);
    ColorMapObject* palette = GifMakeMapObject(256, nullptr);
    for (int i = 0; i < 256; ++i)
      palette->Colors[i] = {GifByteType(i), GifByteType(255 - i), GifByteType((i * 7) & 255)};
    EGifPutScreenDesc(gif, 500, 500, 8, 0, palette);
    std::vector<GifPixelType> row(500);
    for (int f = 0; f < 100; ++f) {
      const unsigned char gce[4] = {0, 4, 0, 0};
      EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce);
      EGifPutImageDesc(gif, 0, 0, 500, 500, false, nullptr);
      for (int y = 0; y < 500; ++y) {
        for (int x = 0; x < 500; ++x) {
          double d = std::hypot(x - 250 - f, y - 250);
          row[size_t(x)] = GifPixelType(int(d / 6 + f) & 255);
        }
        EGifPutLine(gif, row.data(), 500);
      }
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(palette);
    return out;
  }();
  return bytes;
}

void BM_GifDecoding(benchmark::State& state) {
  auto context = EAGLContext::initWithAPI(kEAGLRenderingAPIOpenGLES1);
  EAGLContext::setCurrentContext(context);
  const std::string& bytes = movingRings();
  // Each side answers how many whole frames it decoded.
  zeptbench::sideBySide(
      state,
      [&] {
        auto video = GifVideo::initWithSource(VideoSourceCreate(std::make_shared<VideoData>(bytes)),
                                              context);
        video->allocTex();
        int frames = 0;
        for (int i = 0; i < 110 && frames < 100; ++i) {
          float delay = 0.04f;
          bool stop = false;
          if (auto f = video->dataForNextFrame(delay, stop, 0)) {
            benchmark::DoNotOptimize(f->data());
            ++frames;
          }
        }
        return frames;
      },
      [&] {
        auto source = CGImageSource::createWithData(bytes);
        int frames = 0;
        for (size_t i = 0; i < 100; ++i) {
          auto image = source->createImageAtIndex(i);
          frames += image && image->surface();
        }
        return frames;
      });
  EAGLContext::setCurrentContext(nullptr);
}

void BM_TextureDraw(benchmark::State& state) {
  auto context = EAGLContext::initWithAPI(kEAGLRenderingAPIOpenGLES1);
  EAGLContext::setCurrentContext(context);
  auto layer = std::make_shared<CAEAGLLayer>();
  layer->setBounds({{0, 0}, {320, 480}});
  layer->setContentsScale(2);
  GLuint framebuffer = 0, renderbuffer = 0, texture = 0;
  glGenFramebuffersOES(1, &framebuffer);
  glGenRenderbuffersOES(1, &renderbuffer);
  glBindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer);
  glBindRenderbufferOES(GL_RENDERBUFFER_OES, renderbuffer);
  context->renderbufferStorage(GL_RENDERBUFFER_OES, layer);
  glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES,
                               renderbuffer);
  std::vector<uint8_t> rgba(512 * 512 * 4);
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = uint8_t(i * 31 % 251);
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 512, 512, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());

  // The same pixels as a Cairo picture (opaque, so premultiplying changes nothing).
  cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 512, 512);
  cairo_surface_flush(picture);
  for (int y = 0; y < 512; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(picture) +
                                            y * cairo_image_surface_get_stride(picture));
    for (int x = 0; x < 512; ++x) {
      const uint8_t* p = &rgba[size_t(y * 512 + x) * 4];
      row[x] = 0xff000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
  }
  cairo_surface_mark_dirty(picture);
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 640, 960);

  static const GLfloat vertices[] = {-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
  static const GLfloat texCoords[] = {0, 1, 1, 1, 0, 0, 1, 0};
  // Each side answers whether its picture reached its target.
  zeptbench::sideBySide(
      state,
      [&] {
        glBindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer);
        glViewport(0, 0, 640, 960);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrthof(-1, 1, -1.5f, 1.5f, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glRotatef(0, 0, 0, 1);
        glScalef(2, 3, 0);
        glClearColor(0.1f, 0.1f, 0.1f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture);
        glVertexPointer(2, GL_FLOAT, 0, vertices);
        glEnableClientState(GL_VERTEX_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, texCoords);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glBindRenderbufferOES(GL_RENDERBUFFER_OES, renderbuffer);
        return context->presentRenderbuffer(GL_RENDERBUFFER_OES);
      },
      [&] {
        cairo_t* cr = cairo_create(target);
        cairo_scale(cr, 640.0 / 512, 960.0 / 512);
        cairo_set_source_surface(cr, picture, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
        cairo_destroy(cr);
        cairo_surface_flush(target);
        return drawn;
      });
  cairo_surface_destroy(picture);
  cairo_surface_destroy(target);
  EAGLContext::setCurrentContext(nullptr);
}

}  // namespace

BENCHMARK(BM_GifDecoding)->Iterations(zeptbench::iterations(10))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextureDraw)->Iterations(zeptbench::iterations(200))->Unit(benchmark::kMicrosecond);
