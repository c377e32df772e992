// The GL GIF player's two costs beside their peers, each pair timed side by side
// (support/SideBySide.h: interleaved, alternating which goes first).  Ratios:
//   GifDecoding  wall_ratio = decoding every frame of a 500 × 500, 100-frame GIF with GifVideo /
//                decoding them with the image source (aim: at most 1.2; both sides' counts
//                of whole frames checked equal)
//   TextureDraw  wall_ratio = one draw of a 512 × 512 texture into a 640 × 960 renderbuffer, as
//                PlayerView::drawView makes it (clear, textured strip, present) / Cairo painting
//                that RGBA picture scaled into a 640 × 960 surface (aim: at most 1.3; both
//                checked to have reached their target)
// Peers: the image source decodes the same GIF bytes into whole frames; Cairo paints the same
// pixels with the same nearest filter.
// What both sides made is checked against what the benchmark wrote: every decoded frame's
// palette, indices and delay (GifVideo) or colours and delay (the image source) against the
// frames the GIF was made of, each with a delay of its own, and each side's last drawn frame
// against the texture stretched over it.
#include <gif_lib.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ImageIO/CGImageSource.h"
#include "ImageIO/ImageIOProperties.h"
#include "OpenGLES/CAEAGLLayer.h"
#include "OpenGLES/EAGL.h"
#include "OpenGLES/ES1/glext.h"
#include "support/Aims.h"
#include "support/BenchMode.h"
#include "support/SamePixels.h"
#include "support/SideBySide.h"
#include "support/WrongResult.h"
#include "ui/widgets/GifVideo.h"

namespace {

int writeBytes(GifFileType* gif, const GifByteType* bytes, int length) {
  static_cast<std::string*>(gif->UserData)
      ->append(reinterpret_cast<const char*>(bytes), size_t(length));
  return length;
}

constexpr int kSide = 500, kFrames = 100, kTexture = 512;

// 100 frames of 500 × 500 over a 256-colour palette: rings that move a little each frame.
// Each pixel's index in the palette, frame after frame, is what a decoder must give back, and
// each frame's delay: 0 to 0.29 s in hundredths, a few under the tenth the player keeps at least.
struct MovingRings {
  std::string bytes;
  std::vector<std::array<uint8_t, 3>> palette;
  std::vector<std::vector<GifPixelType>> frames;
  std::vector<int> hundredths;

  static int hundredthsOf(int frame) { return frame * 7 % 30; }
  // The seconds the player shows a frame: its delay, 0.1 s when under that.
  double playerDelay(int frame) const {
    const int d = hundredths[size_t(frame)];
    return d < 10 ? 0.1 : d / 100.0;
  }
  // The image source's delay of a frame: its own, 0.1 s when 0.01 s or less.
  double sourceDelay(int frame) const {
    const int d = hundredths[size_t(frame)];
    return d <= 1 ? 0.1 : d / 100.0;
  }

  MovingRings() {
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, writeBytes, &error);
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    for (int i = 0; i < 256; ++i) {
      map->Colors[i] = {GifByteType(i), GifByteType(255 - i), GifByteType((i * 7) & 255)};
      palette.push_back({uint8_t(i), uint8_t(255 - i), uint8_t((i * 7) & 255)});
    }
    EGifPutScreenDesc(gif, kSide, kSide, 8, 0, map);
    for (int f = 0; f < kFrames; ++f) {
      hundredths.push_back(hundredthsOf(f));
      const unsigned char gce[4] = {0, GifByteType(hundredthsOf(f)), 0, 0};
      EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce);
      EGifPutImageDesc(gif, 0, 0, kSide, kSide, false, nullptr);
      std::vector<GifPixelType>& pixels = frames.emplace_back(size_t(kSide) * kSide);
      for (int y = 0; y < kSide; ++y) {
        GifPixelType* row = &pixels[size_t(y) * kSide];
        for (int x = 0; x < kSide; ++x) {
          double d = std::hypot(x - 250 - f, y - 250);
          row[x] = GifPixelType(int(d / 6 + f) & 255);
        }
        EGifPutLine(gif, row, kSide);
      }
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
  }

  uint32_t colour(int frame, int x, int y) const {
    const auto& c = palette[frames[size_t(frame)][size_t(y) * kSide + size_t(x)]];
    return 0xff000000u | uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
  }

  // What is wrong with GifVideo's frame: a 768-byte palette, then the 512 × 512 canvas of
  // indices, the GIF's screen at its top left and the background (0) around it.
  std::string wrongVideoFrame(int frame, const std::vector<uint8_t>& made, float delay) const {
    const std::string what = "GifVideo's frame " + std::to_string(frame);
    if (std::abs(delay - playerDelay(frame)) > 1e-6)
      return what + ": shown for " + zeptbench::shownNumber(delay) + " s where " +
             zeptbench::shownNumber(playerDelay(frame)) + " s was expected";
    if (made.size() < 768 + size_t(kTexture) * kTexture)
      return what + ": " + std::to_string(made.size()) + " bytes";
    for (size_t i = 0; i < 768; ++i)
      if (made[i] != palette[i / 3][i % 3])
        return what + ": palette byte " + std::to_string(i) + " is " + std::to_string(made[i]);
    const uint8_t* canvas = made.data() + 768;
    for (int y = 0; y < kTexture; ++y)
      for (int x = 0; x < kTexture; ++x) {
        const int expected =
            x < kSide && y < kSide ? frames[size_t(frame)][size_t(y) * kSide + size_t(x)] : 0;
        const int got = canvas[size_t(y) * kTexture + size_t(x)];
        if (got != expected)
          return what + ": index " + std::to_string(got) + " at " + zeptbench::shownPlace(x, y) +
                 " where " + std::to_string(expected) + " was expected";
      }
    return {};
  }

  // What is wrong with the image source's frame: its pixels the palette's colours.
  std::string wrongImageFrame(int frame, const CGImageRef& made, const Value& properties) const {
    const std::string what = "the image source's frame " + std::to_string(frame);
    if (!made) return what + ": none";
    const Value gif = properties.isDictionary()
                          ? properties.dictionary()->objectForKey(kCGImagePropertyGIFDictionary)
                          : Value();
    const Value delay =
        gif.isDictionary() ? gif.dictionary()->objectForKey(kCGImagePropertyGIFDelayTime) : Value();
    if (!delay.isNumber() || std::abs(delay.doubleValue() - sourceDelay(frame)) > 1e-6)
      return what + ": a delay of " +
             (delay.isNumber() ? zeptbench::shownNumber(delay.doubleValue()) : "none") +
             " s where " + zeptbench::shownNumber(sourceDelay(frame)) + " s was expected";
    const zeptbench::Pixels pixels = zeptbench::pixelsOf(made->surface());
    if (pixels.width != kSide || pixels.height != kSide)
      return what + ": " + std::to_string(pixels.width) + " x " + std::to_string(pixels.height);
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x)
        if (pixels.at(x, y) != colour(frame, x, y))
          return what + ": " + zeptbench::shownPixel(pixels.at(x, y)) + " at " +
                 zeptbench::shownPlace(x, y) + " where " +
                 zeptbench::shownPixel(colour(frame, x, y)) + " was expected";
    return {};
  }
};

const MovingRings& movingRings() {
  static const MovingRings rings;
  return rings;
}

void BM_GifDecoding(benchmark::State& state) {
  auto context = EAGLContext::initWithAPI(kEAGLRenderingAPIOpenGLES1);
  EAGLContext::setCurrentContext(context);
  const MovingRings& rings = movingRings();
  const std::string& bytes = rings.bytes;
  // Every frame either side decodes is held against the one written, as it comes (untimed:
  // the frames are not kept); the first wrong one ends the benchmark after the timing.
  std::string wrong;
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
            zeptbench::untimed([&] {
              if (wrong.empty()) wrong = rings.wrongVideoFrame(frames, *f, delay);
            });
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
          zeptbench::untimed([&] {
            if (wrong.empty())
              wrong = rings.wrongImageFrame(int(i), image, source->copyPropertiesAtIndex(i));
          });
        }
        return frames;
      });
  zeptbench::failOnWrongResult(state, wrong);
  EAGLContext::setCurrentContext(nullptr);
}

// What is wrong with a 640 × 960 frame of the 512 × 512 RGBA texture stretched over it: each
// pixel must be the texel under its centre.  Where the centre falls on the line between two
// texels (every fifth column, every fifteenth row) either is right: how the rasteriser rounds
// there is its own.
std::string wrongStretch(const std::string& what, const std::vector<uint8_t>& rgba,
                         const zeptbench::Pixels& made) {
  if (made.width != 640 || made.height != 960)
    return what + ": " + std::to_string(made.width) + " x " + std::to_string(made.height);
  auto texels = [](int pixel, int pixels) {
    const int scaled = (2 * pixel + 1) * 512, texel = scaled / (2 * pixels);
    return scaled % (2 * pixels) == 0 ? std::array<int, 2>{texel, texel - 1}
                                      : std::array<int, 2>{texel, texel};
  };
  auto colour = [&](int tx, int ty) {
    const uint8_t* p = &rgba[size_t(ty * 512 + tx) * 4];
    return uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  };
  for (int y = 0; y < 960; ++y)
    for (int x = 0; x < 640; ++x) {
      const uint32_t got = made.at(x, y);
      bool right = false;
      for (int tx : texels(x, 640))
        for (int ty : texels(y, 960)) right = right || got == colour(tx, ty);
      if (!right)
        return what + ": " + zeptbench::shownPixel(got) + " at " + zeptbench::shownPlace(x, y) +
               " where " + zeptbench::shownPixel(colour(texels(x, 640)[0], texels(y, 960)[0])) +
               " was expected";
    }
  return {};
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
  // The last frame of each side must be the texture stretched over it.
  CGImageRef presented = layer->contents();
  std::string wrong =
      wrongStretch("the presented frame", rgba,
                   presented ? zeptbench::pixelsOf(presented->surface()) : zeptbench::Pixels{});
  if (wrong.empty()) wrong = wrongStretch("Cairo's frame", rgba, zeptbench::pixelsOf(target));
  zeptbench::failOnWrongResult(state, wrong);
  cairo_surface_destroy(picture);
  cairo_surface_destroy(target);
  EAGLContext::setCurrentContext(nullptr);
}

}  // namespace

const zeptbench::Aims kGifAims{
    {"BM_GifDecoding", "wall_ratio", zeptbench::atMost(1.2)},
    {"BM_TextureDraw", "wall_ratio", zeptbench::atMost(1.3)},
};

BENCHMARK(BM_GifDecoding)->Iterations(zeptbench::iterations(10))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextureDraw)->Iterations(zeptbench::iterations(200))->Unit(benchmark::kMicrosecond);
