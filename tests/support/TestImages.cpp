/*
 * Builds small image files in memory for tests. writeGIF encodes a GIFSpec into a string through
 * giflib, threeFrameGIF supplies a fixed animated sample, and withEXIFOrientation splices an
 * orientation segment into a JPEG. writeGIF writes the screen descriptor, the optional loop
 * extension, and then, per frame, an optional control extension, the image descriptor and its
 * rows, stopping at the first giflib error.
 */
#include "support/TestImages.h"

#include <gif_lib.h>

namespace {

// giflib's output callback: UserData is the string given to EGifOpen, and returning n reports
// every byte as written.
int writeBytes(GifFileType* gif, const GifByteType* bytes, int n) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), size_t(n));
  return n;
}

// giflib needs a map size that is a power of two, at least 2. Three colours give four entries, and
// the padding is black. Each 0xRRGGBB entry is split into its bytes.
ColorMapObject* mapOf(const std::vector<uint32_t>& palette) {
  int n = 2;
  while (n < int(palette.size())) n *= 2;
  std::vector<GifColorType> colors(size_t(n), GifColorType{0, 0, 0});
  for (size_t i = 0; i < palette.size(); ++i)
    colors[i] = GifColorType{GifByteType(palette[i] >> 16), GifByteType(palette[i] >> 8),
                             GifByteType(palette[i])};
  return GifMakeMapObject(n, colors.data());
}

}  // namespace

// Any failure gives an empty string.
std::string writeGIF(const GIFSpec& spec) {
  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, writeBytes, &error);
  if (!gif) return {};
  // Selects GIF89a, which the extension blocks require.
  EGifSetGifVersion(gif, true);
  ColorMapObject* global = spec.palette.empty() ? nullptr : mapOf(spec.palette);
  bool ok = EGifPutScreenDesc(gif, spec.width, spec.height, 8, 0, global) != GIF_ERROR;
  // A negative loopCount omits the loop extension; its payload is sub-block 1 followed by the
  // count, low byte first.
  if (ok && spec.loopCount >= 0) {
    GifByteType loop[3] = {1, GifByteType(spec.loopCount & 0xFF), GifByteType(spec.loopCount >> 8)};
    ok = EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_ERROR &&
         EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") != GIF_ERROR &&
         EGifPutExtensionBlock(gif, 3, loop) != GIF_ERROR &&
         EGifPutExtensionTrailer(gif) != GIF_ERROR;
  }
  for (const GIFFrameSpec& f : spec.frames) {
    if (!ok) break;
    // Disposal goes in bits 2 to 4 and the transparency flag in bit 0, so disposal 2 with a
    // transparent index gives 0x09. The delay is in hundredths of a second, low byte first.
    GifByteType gce[4] = {GifByteType(((f.disposal & 7) << 2) | (f.transparent >= 0 ? 1 : 0)),
                          GifByteType(f.delayCs & 0xFF), GifByteType(f.delayCs >> 8),
                          GifByteType(f.transparent >= 0 ? f.transparent : 0)};
    if (f.control) ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce) != GIF_ERROR;
    ColorMapObject* local = f.palette.empty() ? nullptr : mapOf(f.palette);
    ok = ok &&
         EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlaced, local) != GIF_ERROR;
    if (local) GifFreeMapObject(local);
    if (f.interlaced) {
      // Interlaced rows are written in pass order; for a 4-row frame that is rows 0, 2, 1, 3.
      static const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4 && ok; ++pass)
        for (int y = start[pass]; y < f.height && ok; y += step[pass])
          ok = EGifPutLine(gif, const_cast<GifPixelType*>(&f.indices[size_t(y * f.width)]),
                           f.width) != GIF_ERROR;
    } else {
      for (int y = 0; y < f.height && ok; ++y)
        ok = EGifPutLine(gif, const_cast<GifPixelType*>(&f.indices[size_t(y * f.width)]),
                         f.width) != GIF_ERROR;
    }
  }
  if (global) GifFreeMapObject(global);
  // Closing flushes the trailer, and a close failure also empties the result.
  if (EGifCloseFile(gif, &error) == GIF_ERROR) ok = false;
  return ok ? out : std::string();
}

// The green 2x2 frame at (1,1) marks index 3 as transparent, so its top-left pixel lets the red
// show through. The blue frame is a single row with its own two-colour palette; being interlaced
// with height 1, it writes only row 0.
GIFSpec threeFrameGIF() {
  GIFSpec spec;
  spec.width = 4;
  spec.height = 4;
  spec.palette = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  spec.loopCount = 0;
  GIFFrameSpec red;
  red.width = red.height = 4;
  red.indices.assign(16, 0);
  red.delayCs = 10;
  GIFFrameSpec green;
  green.left = green.top = 1;
  green.width = green.height = 2;
  green.indices = {3, 1, 1, 1};
  green.transparent = 3;
  green.disposal = 2;
  green.delayCs = 20;
  GIFFrameSpec blue;
  blue.top = 3;
  blue.width = 4;
  blue.height = 1;
  blue.indices = {1, 1, 1, 1};
  blue.palette = {0x000000, 0x0000FF};
  blue.interlaced = true;
  blue.delayCs = 0;
  spec.frames = {red, green, blue};
  return spec;
}

// The segment is spliced in after the JPEG's first two bytes. Orientation fills one byte, so
// values above 255 wrap.
std::string withEXIFOrientation(const std::string& jpeg, int orientation) {
  const unsigned char app1[] = {
      0xFF, 0xE1, 0x00, 0x22, 'E',  'x',  'i',  'f',  0,    0,
      'M',  'M',  0x00, 0x2A, 0x00, 0x00, 0x00, 0x08, 0x00, 0x01,
      0x01, 0x12, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, static_cast<unsigned char>(orientation),
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  return jpeg.substr(0, 2) + std::string(reinterpret_cast<const char*>(app1), sizeof app1) +
         jpeg.substr(2);
}
