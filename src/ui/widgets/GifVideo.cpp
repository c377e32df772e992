/*
 * Decodes a GIF from a VideoSource with giflib into palette-indexed frames for the Video base
 * class. create opens the decoder through resetState, which rewinds the source and reopens, then
 * picks the texture sides. dataForNextFrame walks records up to the next image and reads its
 * indices; composeFrame paints them onto the canvas carried in prevFrame_ and applies the frame's
 * disposal. disposeFrame_ holds the earlier canvas for disposal method 3. Each returned buffer is
 * the palette followed by the canvas. At the end of the data a looping video restarts through
 * resetState; otherwise shouldStop is set.
 */
#include "ui/widgets/GifVideo.h"

#include <algorithm>
#include <cstring>

namespace {

// giflib's read callback: DGifOpen stores the source in UserData, and the callback returns how
// many bytes were read.
int readFromSource(GifFileType* gif, GifByteType* buffer, int length) {
  auto* source = static_cast<VideoSource*>(gif->UserData);
  return int(VideoSourceRead(*source, buffer, length));
}

// The texture side for a GIF side; 0 when too large.
int32_t textureSide(int side) {
  // The texture must be strictly larger: 300 gives 512 and 128 gives 256. 1024 maps to itself and
  // 1025 gives 0.
  for (int32_t t : {128, 256, 512, 1024})
    if (t > side) return t;
  return side == 1024 ? 1024 : 0;
}

}  // namespace

std::shared_ptr<GifVideo> GifVideo::initWithSource(std::shared_ptr<VideoSource> source,
                                                   std::shared_ptr<EAGLContext> context) {
  if (!source) return nullptr;
  auto video = std::make_shared<GifVideo>(std::move(source), std::move(context));
  if (!video->create()) return nullptr;
  return video;
}

GifVideo::GifVideo(std::shared_ptr<VideoSource> source, std::shared_ptr<EAGLContext> context)
    : Video(std::move(source), std::move(context)) {}

bool GifVideo::create() {
  disposal_ = 0;
  trans_ = false;
  resetState();
  // With no decoder the header could not be read, and creation fails.
  if (!gifinfo_) return false;
  int32_t w = textureSide(gifinfo_->SWidth), h = textureSide(gifinfo_->SHeight);
  if (w == 0 || h == 0) return false;
  // The screen size is kept apart from the texture size for frameClipScale. Example: a 300×200 GIF
  // on a 512×256 texture gives (0.586, 0.781).
  screenWidth_ = gifinfo_->SWidth;
  screenHeight_ = gifinfo_->SHeight;
  width_ = w;
  height_ = h;
  bpp_ = 8;
  bestQuality_ = true;
  opened_ = true;
  return true;
}

GifVideo::~GifVideo() {
  // Set first, so any resetState call from here on closes the decoder without reopening it or
  // clearing the palette.
  beingDestroyed_ = true;
  if (gifinfo_) {
    int error = 0;
    DGifCloseFile(gifinfo_, &error);
    gifinfo_ = nullptr;
  }
}

void GifVideo::allocTex() {
  GLenum format;
  if (bpp_ == 8) {
    format = bestQuality_ ? GL_PALETTE8_RGB8_OES : GL_PALETTE8_R5_G6_B5_OES;
  } else {
    format = bestQuality_ ? GL_PALETTE4_RGB8_OES : GL_PALETTE4_R5_G6_B5_OES;
  }
  setTex(VideoTextureCreate(width_, height_, format));
  // upload_size_ is also the smallest buffer that composeFrame returns.
  upload_size_ = calcTexSize();
}

void GifVideo::resetState() {
  // The source is rewound before DGifOpen, which reads the header from the current position.
  VideoSourceSeek(*src_, 0);
  if (gifinfo_) {
    int error = 0;
    DGifCloseFile(gifinfo_, &error);
    gifinfo_ = nullptr;
  }
  if (!beingDestroyed_) {
    int error = 0;
    gifinfo_ = DGifOpen(src_.get(), readFromSource, &error);
  }
  // Empty canvases make the next frame start from the background colour.
  prevFrame_ = {};
  disposeFrame_ = {};
  readingFrame_ = false;
  curPalOffs_ = 0;
  if (!beingDestroyed_) std::memset(curPal_, 0, sizeof curPal_);
}

CGSize GifVideo::frameClipScale() const {
  if (!opened_) return {1, 1};
  return {double(screenWidth_) / width_, double(screenHeight_) / height_};
}

CGSize GifVideo::frameSize() const {
  if (!opened_) return Video::frameSize();
  return {double(screenWidth_), double(screenHeight_)};
}

// depth bounds back-to-back restarts within one call. Starting at 0, restarts at depths 0, 1 and 2
// recurse, and at depth 3 the call returns no frame without setting shouldStop.
std::optional<Video::Frame> GifVideo::endOfData(float& delay, bool& shouldStop, int depth) {
  VideoSourceClearMark(*src_);
  if (loop_) {
    resetState();
    if (depth <= 2) return dataForNextFrame(delay, shouldStop, depth + 1);
    return std::nullopt;
  }
  shouldStop = true;
  return std::nullopt;
}

std::optional<Video::Frame> GifVideo::dataForNextFrame(float& delay, bool& shouldStop, int depth) {
  VideoSource& src = *src_;
  if (!VideoSourceCanRead(src)) return std::nullopt;
  // A streaming source that rewinds clears readingFrame_, so the next call walks the records
  // again. Any other failure counts as end of data.
  auto failed = [&]() -> std::optional<Frame> {
    if (VideoSourceRewindIfStreaming(src)) {
      readingFrame_ = false;
      return std::nullopt;
    }
    return endOfData(delay, shouldStop, depth);
  };
  if (!gifinfo_) {
    // A streaming source whose header had not come yet opens once it has.
    if (src.streaming) resetState();
    if (!gifinfo_) return src.streaming ? std::nullopt : endOfData(delay, shouldStop, depth);
  }

  if (!readingFrame_) {
    VideoSourceMark(src);
    for (;;) {
      int32_t before = src.position;
      GifRecordType type;
      if (DGifGetRecordType(gifinfo_, &type) == GIF_ERROR) return failed();
      if (type == EXTENSION_RECORD_TYPE) {
        int code = 0;
        GifByteType* ext = nullptr;
        if (DGifGetExtension(gifinfo_, &code, &ext) == GIF_ERROR) return failed();
        // In a graphics control block (length at least 4) the bytes are flags, delay low, delay
        // high and transparent index. A delay of 5 hundredths becomes 0.1 s and 25 becomes 0.25 s.
        // Disposal values 4 to 7 are treated as 3.
        if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
          int packed = ext[1];
          trans_ = (packed & 1) != 0;
          if (trans_) transindex_ = ext[4];
          int d = ext[2] | (ext[3] << 8);
          delay = d < 10 ? 0.1f : float(d) / 100;
          disposal_ = std::min((packed >> 2) & 7, 3);
          allocateCanvases();
        }
        // The extension's remaining sub-blocks are skipped until giflib returns none.
        while (ext) {
          if (DGifGetExtensionNext(gifinfo_, &ext) == GIF_ERROR) return failed();
        }
      } else if (type == IMAGE_DESC_RECORD_TYPE) {
        if (DGifGetImageDesc(gifinfo_) == GIF_ERROR) return failed();
        readingFrame_ = true;
        // On a later retry, reading starts again from the start of this image descriptor.
        src.mark = before;
        break;
      } else if (type == TERMINATE_RECORD_TYPE) {
        VideoSourceClearMark(src);
        return std::nullopt;
      }
    }
  }

  const GifImageDesc& image = gifinfo_->Image;
  // Computed in 64 bits so that a large width × height cannot overflow. A 600×400 frame (240000)
  // passes against a 512×512 texture (262144).
  int64_t count = int64_t(image.Width) * image.Height;
  // A frame larger than the whole texture cannot be shown; its buffer is not made.
  if (image.Width < 0 || image.Height < 0 || count > int64_t(width_) * height_) return failed();
  // At least one byte is allocated so data() is usable for an empty frame, and the vector is
  // trimmed to the real count afterwards.
  std::vector<GifByteType> indices(size_t(std::max<int64_t>(count, 1)));
  if (count > 0 && DGifGetLine(gifinfo_, indices.data(), int(count)) == GIF_ERROR) return failed();
  indices.resize(size_t(count));
  readingFrame_ = false;
  auto frame = composeFrame(indices);
  VideoSourceClearMark(src);
  return frame;
}

std::optional<Video::Frame> GifVideo::composeFrame(const std::vector<GifByteType>& indices) {
  const GifImageDesc& image = gifinfo_->Image;
  size_t canvasSize = size_t(width_) * size_t(height_);
  size_t palBytes = size_t(paletteBytes());
  // Example: a 512×256 texture at best quality needs 768 + 131072 bytes, unless upload_size_ is
  // larger.
  Frame buffer(std::max(size_t(std::max(0, upload_size_)), palBytes + canvasSize));
  uint8_t* canvas = buffer.data() + palBytes;
  uint8_t background = uint8_t(gifinfo_->SBackGroundColor);
  if (!prevFrame_.empty()) {
    std::memcpy(canvas, prevFrame_.data(), canvasSize);
  } else {
    std::memset(canvas, background, canvasSize);
  }
  // The next frame starts from this one, control extension or not.
  allocateCanvases();
  if (disposal_ == 3) std::memcpy(disposeFrame_.data(), canvas, canvasSize);

  int offset = 0;
  if (const ColorMapObject* local = image.ColorMap) {
    int c = std::clamp(local->ColorCount, 0, 256);
    // Local palettes stack down from the top. A first 64-colour palette starts at 192 and the
    // offset becomes 64; the next starts at 128. When one would start below 0, it goes at 0 and
    // the offset resets to 0.
    int start = 256 - c - curPalOffs_;
    if (start < 0) {
      start = 0;
      curPalOffs_ = 0;
    } else {
      curPalOffs_ += c;
    }
    for (int i = 0; i < c; ++i) {
      curPal_[(start + i) * 3] = local->Colors[i].Red;
      curPal_[(start + i) * 3 + 1] = local->Colors[i].Green;
      curPal_[(start + i) * 3 + 2] = local->Colors[i].Blue;
    }
    offset = start;
  } else if (const ColorMapObject* global = gifinfo_->SColorMap) {
    int c = std::clamp(global->ColorCount, 0, 256);
    for (int i = 0; i < c; ++i) {
      curPal_[i * 3] = global->Colors[i].Red;
      curPal_[i * 3 + 1] = global->Colors[i].Green;
      curPal_[i * 3 + 2] = global->Colors[i].Blue;
    }
    curPalOffs_ = 0;
  }
  // Without either palette the frame is coloured with the palette in use.
  if (bestQuality_) {
    std::memcpy(buffer.data(), curPal_, 768);
  } else {
    // The palette is packed as little-endian 565. Example: (255, 128, 0) gives 0xFC00, stored as
    // 0x00 then 0xFC.
    for (int i = 0; i < 256; ++i) {
      unsigned r = curPal_[i * 3], g = curPal_[i * 3 + 1], b = curPal_[i * 3 + 2];
      unsigned v = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
      buffer[size_t(i) * 2] = uint8_t(v & 0xff);
      buffer[size_t(i) * 2 + 1] = uint8_t(v >> 8);
    }
  }

  // The frame's rectangle, clipped to the GIF's screen (which the texture holds).
  int x0 = std::max(0, image.Left), y0 = std::max(0, image.Top);
  // Example: a 300-wide screen with a frame at Left 250 and Width 100 gives x1 = 300.
  int x1 = std::min({image.Left + image.Width, screenWidth_, int(width_)});
  int y1 = std::min({image.Top + image.Height, screenHeight_, int(height_)});
  for (int y = y0; y < y1; ++y) {
    const GifByteType* row = indices.data() + size_t(y - image.Top) * size_t(image.Width);
    uint8_t* out = canvas + size_t(y) * size_t(width_);
    for (int x = x0; x < x1; ++x) {
      int v = row[x - image.Left];
      // Transparent pixels keep the canvas beneath them.
      if (trans_ && v == transindex_) continue;
      // Indices move up to where the local palette was stacked, wrapping at 256.
      out[x] = uint8_t((v + offset) & 255);
    }
  }

  // The next frame starts from this canvas, with this frame's clipped rectangle disposed. Disposal
  // 2 fills it with the background colour and 3 restores it from before the frame; 0 and 1 keep
  // it.
  std::memcpy(prevFrame_.data(), canvas, canvasSize);
  for (int y = y0; y < y1; ++y) {
    uint8_t* row = prevFrame_.data() + size_t(y) * size_t(width_);
    if (disposal_ == 2) {
      std::memset(row + x0, background, size_t(std::max(0, x1 - x0)));
    } else if (disposal_ == 3) {
      std::memcpy(row + x0, disposeFrame_.data() + size_t(y) * size_t(width_) + x0,
                  size_t(std::max(0, x1 - x0)));
    }
  }
  return buffer;
}

void GifVideo::allocateCanvases() {
  size_t canvas = size_t(width_) * size_t(height_);
  // The canvases are filled with zeros once after each reset and reused after that.
  if (prevFrame_.empty()) prevFrame_.assign(canvas, 0);
  if (disposeFrame_.empty()) disposeFrame_.assign(canvas, 0);
}
