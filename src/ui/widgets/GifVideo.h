// A Video of a GIF: frames decoded with giflib into 8-bit palette textures (a 768-byte palette
// then one index a pixel, rows top first) on a canvas the size of the texture, with local
// palettes stacked at the top of the palette, transparency, frame delays and the three disposal
// methods.  The texture's sides are the smallest of 128, 256, 512 and 1024 above the GIF's
// (1024 for 1024); a side above 1024 is refused.
//
// Bad data never crashes: a frame reaching outside the GIF's screen is clipped to it, a frame
// larger than the texture fails its read, and a failed read ends the stream (or, for a
// streaming source, is retried from the frame's start once more bytes came).
//
// Threads: as Video.
#pragma once

#include <gif_lib.h>

#include "ui/widgets/Video.h"

class GifVideo : public Video {
 public:
  // Nothing without a source, without a readable GIF header or for a side above 1024 pixels.
  static std::shared_ptr<GifVideo> initWithSource(std::shared_ptr<VideoSource> source,
                                                  std::shared_ptr<EAGLContext> context);
  GifVideo(std::shared_ptr<VideoSource> source, std::shared_ptr<EAGLContext> context);
  ~GifVideo() override;

  void allocTex() override;
  void resetState() override;
  std::optional<Frame> dataForNextFrame(float& delay, bool& shouldStop, int depth) override;
  CGSize frameClipScale() const override;
  CGSize frameSize() const override;

  // How many bytes of palette lead each frame.
  int32_t paletteBytes() const { return bestQuality_ ? 768 : 512; }

 private:
  bool create();
  std::optional<Frame> endOfData(float& delay, bool& shouldStop, int depth);
  std::optional<Frame> composeFrame(const std::vector<GifByteType>& indices);
  // The canvas after the last frame and the one before it, zeroed, when not there yet.
  void allocateCanvases();

  GifFileType* gifinfo_ = nullptr;
  bool bestQuality_ = true;
  bool readingFrame_ = false;
  bool trans_ = false;
  int transindex_ = 0;
  int disposal_ = 0;
  std::vector<uint8_t> prevFrame_;
  std::vector<uint8_t> disposeFrame_;
  uint8_t curPal_[768] = {};
  int curPalOffs_ = 0;
  // The GIF's screen, read when it was opened (the decoder reopens on the decoding thread).
  int screenWidth_ = 0, screenHeight_ = 0;
  bool opened_ = false;
};
