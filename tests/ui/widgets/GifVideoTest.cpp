// The GIF decoder of the GL player, frame by frame: texture sizes, delays, stacked local
// palettes, transparency and disposal, the end of the data with and without looping, sources
// that are cut short or still arriving, and frames that reach outside the picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "OpenGLES/EAGL.h"
#include "support/TestImages.h"
#include "ui/widgets/GifVideo.h"

namespace {

// Each test decodes GIF bytes made by the test-image writer and reads the decoder's output buffers
// directly, without drawing; every GifVideo here is created with the GLES1 context made current in
// SetUp.
class GifVideoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context = EAGLContext::initWithAPI(kEAGLRenderingAPIOpenGLES1);
    EAGLContext::setCurrentContext(context);
  }

  // Wraps the bytes in a memory source, allocates the texture and sets looping. It returns nullptr
  // whenever initWithSource refuses the data, which is how the tests check oversized or non-GIF
  // input.
  std::shared_ptr<GifVideo> open(const std::string& bytes, bool loop = false) {
    auto video =
        GifVideo::initWithSource(VideoSourceCreate(std::make_shared<VideoData>(bytes)), context);
    if (!video) return nullptr;
    video->allocTex();
    video->setLoop(loop);
    return video;
  }

  // The next frame: its canvas indices of the first `n` pixels of row `y`, its delay and
  // whether the decoder asked to stop.
  struct Step {
    std::optional<Video::Frame> frame;
    float delay = 0;
    bool stop = false;
  };
  // delay and stop are handed to the decoder to fill in; 0.04 is what a test sees if the call
  // leaves the delay alone.
  Step next(GifVideo& video) {
    Step s;
    s.delay = 0.04f;
    s.frame = video.dataForNextFrame(s.delay, s.stop, 0);
    return s;
  }
  // A frame buffer holds the 256-entry RGB palette in its first 768 bytes, then one palette index
  // per texel, in rows as wide as the texture rather than the picture. With a 128-wide texture,
  // pixel (2, 1) is byte 768 + 128 + 2 = 898.
  std::vector<int> row(const GifVideo& video, const Video::Frame& f, int y, int n) {
    std::vector<int> out;
    for (int x = 0; x < n; ++x) out.push_back(f[768 + size_t(y * video.width() + x)]);
    return out;
  }
  // Entry i is the three bytes from 3·i, packed as 0xRRGGBB; entry 240 reads bytes 720 to 722.
  static uint32_t paletteEntry(const Video::Frame& f, int i) {
    return uint32_t(f[size_t(i * 3)]) << 16 | uint32_t(f[size_t(i * 3 + 1)]) << 8 |
           f[size_t(i * 3 + 2)];
  }

  // A GIF of one-pixel-high frames on a 4-colour palette (black, red, green, blue).
  static GIFSpec strip(int width) {
    // Indices 0 to 3 of the global palette are black, red, green and blue; the caller adds the
    // frames.
    GIFSpec spec;
    spec.width = width;
    spec.height = 1;
    spec.palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    return spec;
  }
  // The frame is as wide as its indices; the default delay of 10 centiseconds is 0.1 s.
  static GIFFrameSpec frame(int left, std::vector<uint8_t> indices, int delayCs = 10) {
    GIFFrameSpec f;
    f.left = left;
    f.width = int(indices.size());
    f.height = 1;
    f.indices = std::move(indices);
    f.delayCs = delayCs;
    return f;
  }

  std::shared_ptr<EAGLContext> context;
};

}  // namespace

// A zero texture size marks a picture the decoder refuses, here one that is 1025 on either side.
TEST_F(GifVideoTest, TheTextureIsTheNextSizeUpAndItsClipScaleThePicturesPart) {
  struct Case {
    int w, h, texW, texH;
  };
  for (Case c : {Case{100, 60, 128, 128}, Case{128, 64, 256, 128}, Case{1024, 10, 1024, 128},
                 Case{1025, 10, 0, 0}, Case{10, 1025, 0, 0}}) {
    GIFSpec spec = strip(1);
    spec.width = c.w;
    spec.height = c.h;
    spec.frames.push_back(frame(0, {1}));
    auto video = open(writeGIF(spec));
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    if (c.texW == 0) {
      EXPECT_FALSE(video);
      continue;
    }
    ASSERT_TRUE(video);
    EXPECT_EQ(video->width(), c.texW);
    EXPECT_EQ(video->height(), c.texH);
    EXPECT_EQ(video->frameSize(), (CGSize{double(c.w), double(c.h)}));
    // One byte per texel plus the 768-byte palette: 128 × 128 gives 17152, the same figure
    // VideoTextureByteSize gives for GL_PALETTE8_RGB8_OES below.
    EXPECT_EQ(video->uploadSize(), 768 + c.texW * c.texH);
  }
  GIFSpec spec = strip(1);
  spec.width = 100, spec.height = 60;
  spec.frames.push_back(frame(0, {1}));
  auto video = open(writeGIF(spec));
  // The clip scale is the picture's share of the texture: 100 / 128 = 0.78125 across and 60 / 128
  // = 0.46875 down.
  EXPECT_DOUBLE_EQ(video->frameClipScale().width, 0.78125);
  EXPECT_DOUBLE_EQ(video->frameClipScale().height, 0.46875);
  EXPECT_EQ(video->tex()->format, GLenum(GL_PALETTE8_RGB8_OES));

  EXPECT_FALSE(open("this is not a GIF file at all"));
  EXPECT_FALSE(open(""));
}

TEST_F(GifVideoTest, TextureByteSizesFollowTheFormat) {
  // PVRTC at 2 bits a pixel: 256 × 256 × 2 / 8 = 16384 bytes.
  EXPECT_EQ(VideoTextureByteSize(GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 256, 256, 0), 16384);
  EXPECT_EQ(VideoTextureByteSize(GL_PALETTE8_RGB8_OES, 128, 128, 0), 17152);
  // Half a byte a pixel gives 8 bytes for 4 × 4, plus 16 palette entries of two bytes each.
  EXPECT_EQ(VideoTextureByteSize(GL_PALETTE4_R5_G6_B5_OES, 4, 4, 0), 8 + 32);
  EXPECT_EQ(VideoTextureByteSize(GL_RGBA, 4, 4, 1), 64 + 16);
  EXPECT_EQ(VideoTextureByteSize(0x1234, 4, 4, 0), 0);
}

// Delays of 5 and 0 centiseconds both come out as 0.1 s, 10 stays 0.1 and 25 becomes 0.25.
TEST_F(GifVideoTest, ShortDelaysBecomeATenthOfASecond) {
  GIFSpec spec = strip(1);
  for (int cs : {5, 10, 0, 25}) spec.frames.push_back(frame(0, {1}, cs));
  auto video = open(writeGIF(spec));
  ASSERT_TRUE(video);
  std::vector<float> delays;
  for (int i = 0; i < 4; ++i) delays.push_back(next(*video).delay);
  EXPECT_EQ(delays, (std::vector<float>{0.1f, 0.1f, 0.1f, 0.25f}));
}

// Each local palette takes slots down from the top of the 256-entry palette, and the frame's
// indices are shifted into them. The first 16-entry palette fills 240 to 255, so index 15 becomes
// 255; the second fills 224 to 239.
TEST_F(GifVideoTest, LocalPalettesStackDownFromTheTopAndShiftTheIndices) {
  GIFSpec spec = strip(4);
  std::vector<uint32_t> local(16);
  // Entry i has red i and blue 0xAA, so slot 255, holding local entry 15, reads 0x0F00AA.
  for (int i = 0; i < 16; ++i) local[size_t(i)] = uint32_t(i) << 16 | 0x0000AA;
  GIFFrameSpec f0 = frame(0, {0, 1, 2, 15});
  f0.palette = local;
  GIFFrameSpec f1 = frame(0, {0, 1, 2, 15});
  f1.palette = local;
  f1.palette[0] = 0x123456;
  spec.frames = {f0, f1};
  auto video = open(writeGIF(spec));
  ASSERT_TRUE(video);
  auto a = next(*video);
  ASSERT_TRUE(a.frame);
  EXPECT_EQ(row(*video, *a.frame, 0, 4), (std::vector<int>{240, 241, 242, 255}));
  EXPECT_EQ(paletteEntry(*a.frame, 240), 0x0000AAu);
  EXPECT_EQ(paletteEntry(*a.frame, 255), 0x0F00AAu);
  auto b = next(*video);
  ASSERT_TRUE(b.frame);
  EXPECT_EQ(row(*video, *b.frame, 0, 4), (std::vector<int>{224, 225, 226, 239}));
  EXPECT_EQ(paletteEntry(*b.frame, 224), 0x123456u);
  EXPECT_EQ(paletteEntry(*b.frame, 240), 0x0000AAu);  // the first frame's palette stays
}

// A disposal shows in the canvas after its frame. Frame 1's clear to background appears in the
// third canvas, and frame 2's restore in the fourth, where column 3 is red again beside frame 3's
// blue at column 0.
TEST_F(GifVideoTest, TransparencyAndTheDisposalsComposeTheCanvas) {
  GIFSpec spec = strip(4);
  GIFFrameSpec f1 = frame(1, {2, 0});
  f1.transparent = 0;
  f1.disposal = 2;
  GIFFrameSpec f2 = frame(3, {3});
  f2.disposal = 4;  // taken as 3: back to the canvas before this frame
  spec.frames = {frame(0, {1, 1, 1, 1}), f1, f2, frame(0, {3})};
  auto video = open(writeGIF(spec));
  ASSERT_TRUE(video);
  std::vector<std::vector<int>> canvases;
  for (int i = 0; i < 4; ++i) {
    auto s = next(*video);
    ASSERT_TRUE(s.frame);
    canvases.push_back(row(*video, *s.frame, 0, 4));
  }
  EXPECT_EQ(canvases, (std::vector<std::vector<int>>{
                          {1, 1, 1, 1},  // red
                          {1, 2, 1, 1},  // the transparent pixel shows the red below
                          {1, 0, 0, 3},  // frame 1's rectangle went to the background
                          {3, 0, 0, 1},  // frame 2's pixel restored
                      }));
}

// A frame without a graphic control extension is drawn over the canvas the frame before it
// left, whether or not any frame of the file had one.
TEST_F(GifVideoTest, FramesWithoutAControlExtensionDrawOverTheFrameBefore) {
  // Clears the control flag so the frame is written with no graphic control extension.
  auto bare = [](GIFFrameSpec f) {
    f.control = false;
    return f;
  };
  struct Case {
    const char* name;
    std::vector<GIFFrameSpec> frames;
    std::vector<std::vector<int>> canvases;
  } cases[] = {
      {"no frame has one",
       {bare(frame(0, {1, 1, 1, 1})), bare(frame(1, {2})), bare(frame(3, {3}))},
       {{1, 1, 1, 1}, {1, 2, 1, 1}, {1, 2, 1, 3}}},
      {"only the middle frame has one",
       {bare(frame(0, {1, 1, 1, 1})), frame(1, {2}), bare(frame(2, {3}))},
       {{1, 1, 1, 1}, {1, 2, 1, 1}, {1, 2, 3, 1}}},
  };
  // In the second case the bare third frame draws blue at column 2 onto the canvas the middle
  // frame left, with that frame's green at column 1 still there.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GIFSpec spec = strip(4);
    spec.frames = c.frames;
    auto video = open(writeGIF(spec));
    ASSERT_TRUE(video);
    std::vector<std::vector<int>> canvases;
    for (size_t i = 0; i < c.frames.size(); ++i) {
      auto s = next(*video);
      ASSERT_TRUE(s.frame);
      canvases.push_back(row(*video, *s.frame, 0, 4));
    }
    EXPECT_EQ(canvases, c.canvases);
  }
}

// Without looping, the call after the last frame gives nothing and no stop, and only the call
// after that sets stop. With looping, that empty call comes between passes, as the -1 entries
// below show.
TEST_F(GifVideoTest, AtTheEndAVideoStopsOrStartsAgainAfterOneEmptyCall) {
  GIFSpec spec = strip(1);
  spec.frames = {frame(0, {1}), frame(0, {2})};
  std::string bytes = writeGIF(spec);

  auto once = open(bytes, false);
  ASSERT_TRUE(once);
  EXPECT_TRUE(next(*once).frame);
  EXPECT_TRUE(next(*once).frame);
  auto trailer = next(*once);
  EXPECT_FALSE(trailer.frame);
  EXPECT_FALSE(trailer.stop);
  auto end = next(*once);
  EXPECT_FALSE(end.frame);
  EXPECT_TRUE(end.stop);

  auto looping = open(bytes, true);
  std::vector<int> shown;
  for (int i = 0; i < 7; ++i) {
    auto s = next(*looping);
    shown.push_back(s.frame ? row(*looping, *s.frame, 0, 1)[0] : -1);
    EXPECT_FALSE(s.stop);
  }
  EXPECT_EQ(shown, (std::vector<int>{1, 2, -1, 1, 2, -1, 1}));
}

TEST_F(GifVideoTest, AGifCutAfterItsSecondFramePlaysTwoFramesAndLoops) {
  GIFSpec spec = strip(1);
  spec.frames = {frame(0, {1}), frame(0, {2}), frame(0, {3})};
  std::string whole = writeGIF(spec);
  spec.frames.pop_back();
  std::string two = writeGIF(spec);
  // The bytes up to the end of frame 2 (the two-frame file less its trailer), and a few of
  // frame 3.
  std::string cut = whole.substr(0, two.size() - 1 + 5);
  // With no trailer and a partial third frame, the decoder goes back to frame 1 straight after
  // frame 2, with none of the empty calls a complete file gives between passes.
  auto video = open(cut, true);
  ASSERT_TRUE(video);
  std::vector<int> shown;
  for (int i = 0; i < 6; ++i) {
    auto s = next(*video);
    shown.push_back(s.frame ? row(*video, *s.frame, 0, 1)[0] : -1);
  }
  EXPECT_EQ(shown, (std::vector<int>{1, 2, 1, 2, 1, 2}));
}

TEST_F(GifVideoTest, AStreamingSourceGivesAFrameOnceAllOfItHasCome) {
  GIFSpec spec = strip(4);
  spec.frames = {frame(0, {1, 2, 3, 1}), frame(0, {3, 3, 3, 3})};
  std::string bytes = writeGIF(spec);
  auto data = std::make_shared<VideoData>(bytes.substr(0, 40));
  auto source = VideoSourceCreate(data);
  source->streaming = true;
  auto video = GifVideo::initWithSource(source, context);
  ASSERT_TRUE(video);
  video->allocTex();
  size_t fed = 40;
  std::vector<std::vector<int>> shown;
  // Nine bytes at a time; a frame appears only when its bytes are all there.
  while (shown.size() < 2 && fed < bytes.size() + 9) {
    auto s = next(*video);
    EXPECT_FALSE(s.stop);
    if (s.frame) shown.push_back(row(*video, *s.frame, 0, 4));
    data->appendData(bytes.substr(std::min(fed, bytes.size()), 9));
    fed += 9;
  }
  EXPECT_EQ(shown, (std::vector<std::vector<int>>{{1, 2, 3, 1}, {3, 3, 3, 3}}));
}

TEST_F(GifVideoTest, AStreamingSourceCannotReadAfterAShortMarkedReadUntilTheBytesHaveCome) {
  // Bytes in memory and a file, each still being written: ten bytes there, twenty asked for.
  const std::string path = std::string(std::getenv("ZEPT_HOME")) + "/growing.gif";
  // The writer keeps the file open for appending while a separate read handle, opened below, is
  // the file source; each write is flushed so that handle sees it.
  std::FILE* writer = std::fopen(path.c_str(), "wb");
  ASSERT_NE(writer, nullptr);
  std::fwrite("0123456789", 1, 10, writer);
  std::fflush(writer);
  auto data = std::make_shared<VideoData>("0123456789");
  struct Source {
    const char* name;
    std::shared_ptr<VideoSource> source;
    std::function<void(const char*)> append;
  } sources[] = {
      {"bytes", VideoSourceCreate(data), [&](const char* more) { data->appendData(more); }},
      {"file", VideoSourceCreate(std::fopen(path.c_str(), "rb")),
       [&](const char* more) {
         std::fputs(more, writer);
         std::fflush(writer);
       }},
  };
  // For both sources, a marked read of 20 bytes finds only 10. After the rewind, CanRead stays
  // false until the 20 bytes the short read asked for exist past the mark: 15 in all is not
  // enough, and 20 is.
  for (auto& s : sources) {
    SCOPED_TRACE(s.name);
    ASSERT_TRUE(s.source);
    s.source->streaming = true;
    char buffer[32];
    EXPECT_TRUE(VideoSourceCanRead(*s.source));
    VideoSourceMark(*s.source);
    EXPECT_EQ(VideoSourceRead(*s.source, buffer, 20), 10);
    ASSERT_TRUE(VideoSourceRewindIfStreaming(*s.source));
    EXPECT_FALSE(VideoSourceCanRead(*s.source)) << "nothing new yet";
    s.append("abcde");
    EXPECT_FALSE(VideoSourceCanRead(*s.source)) << "not yet all it asked for";
    s.append("fghij");
    ASSERT_TRUE(VideoSourceCanRead(*s.source));
    VideoSourceMark(*s.source);
    ASSERT_EQ(VideoSourceRead(*s.source, buffer, 20), 20);
    EXPECT_EQ(std::string(buffer, 20), "0123456789abcdefghij");
  }
  std::fclose(writer);
  std::filesystem::remove(path);
}

TEST_F(GifVideoTest, AFrameOutsideThePictureIsClippedAndOneLargerThanTheTextureFails) {
  GIFSpec spec = strip(4);
  spec.height = 2;
  GIFFrameSpec wide;
  // A 4 × 2 frame at column 2, row 1 of a 4 × 2 picture keeps only columns 2 and 3 of row 1. The
  // texels checked outside the picture, columns 4 to 7 and row 2, stay 0.
  wide.left = 2, wide.top = 1, wide.width = 4, wide.height = 2;
  wide.indices.assign(8, 3);
  wide.disposal = 2;
  GIFFrameSpec huge;
  huge.width = 200, huge.height = 100;
  huge.indices.assign(20000, 1);
  spec.frames = {wide, frame(0, {1}), huge};
  auto video = open(writeGIF(spec));
  ASSERT_TRUE(video);
  auto a = next(*video);
  ASSERT_TRUE(a.frame);
  EXPECT_EQ(row(*video, *a.frame, 0, 8), (std::vector<int>(8, 0)));
  EXPECT_EQ(row(*video, *a.frame, 1, 8), (std::vector<int>{0, 0, 3, 3, 0, 0, 0, 0}));
  EXPECT_EQ(row(*video, *a.frame, 2, 8), (std::vector<int>(8, 0)));
  auto b = next(*video);
  ASSERT_TRUE(b.frame);
  // The disposal to background clears row 1 again, and frame(0, {1}) draws only on row 0.
  EXPECT_EQ(row(*video, *b.frame, 1, 8), (std::vector<int>(8, 0)));  // disposed, clipped too
  // The 200 × 100 frame is neither drawn nor clipped: the call gives no frame and sets stop.
  auto c = next(*video);
  EXPECT_FALSE(c.frame);
  EXPECT_TRUE(c.stop);
}

TEST_F(GifVideoTest, AFrameWithoutAnyPaletteKeepsThePaletteInUse) {
  GIFSpec spec = strip(2);
  spec.palette = {0x000000, 0xFFFFFF};
  GIFFrameSpec f0 = frame(0, {0, 1});
  f0.palette = {0x112233, 0x445566};
  spec.frames = {f0, frame(0, {1, 0})};
  // The encoder insists on a palette for every frame: the global one is taken out afterwards.
  std::string bytes = writeGIF(spec);
  // Byte 10 of a GIF is the screen descriptor's packed field. 0x80 is the global palette flag, and
  // the low three bits n give 2^(n+1) entries, so n = 0 means a 2-entry palette of 6 bytes.
  ASSERT_EQ(uint8_t(bytes[10]) & 0x87, 0x80);
  // Keeps only the colour-resolution bits, 0x70, dropping the flag and the size.
  bytes[10] = char(uint8_t(bytes[10]) & 0x70);
  // The global palette starts right after the 13 bytes of header and screen descriptor.
  bytes.erase(13, 6);
  auto video = open(bytes);
  ASSERT_TRUE(video);
  auto a = next(*video);
  ASSERT_TRUE(a.frame);
  // Frame 0's 2-entry local palette takes the top slots, 254 and 255.
  EXPECT_EQ(row(*video, *a.frame, 0, 2), (std::vector<int>{254, 255}));
  auto b = next(*video);
  ASSERT_TRUE(b.frame);
  EXPECT_EQ(paletteEntry(*b.frame, 254), 0x112233u);
  EXPECT_EQ(paletteEntry(*b.frame, 255), 0x445566u);
  // With no palette of its own and no global one, frame 1's indices are written unshifted, while
  // slots 254 and 255 keep frame 0's colours.
  EXPECT_EQ(row(*video, *b.frame, 0, 2), (std::vector<int>{1, 0}));
}
