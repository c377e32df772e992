// Image sources over real PNG, JPEG and GIF data: pictures and their properties, GIF frames
// composited as the platform hands them back, the encoders, and bad data giving nothing.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "CoreGraphics/CGBitmapContext.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSURL.h"
#include "ImageIO/CGImageDestination.h"
#include "ImageIO/CGImageSource.h"
#include "support/TestImages.h"

namespace {

using Pixel = std::array<int, 4>;  // R G B A, premultiplied

// The picture drawn into an RGBA context (no interpolation), for reading pixels.
std::shared_ptr<CGBitmapContext> pixelsOf(const CGImageRef& image) {
  // Draws the picture into a fresh premultiplied RGBA buffer. The 32-bit big-endian order puts R
  // first in memory, so at() reads the channels as R, G, B, A. A bytes-per-row of 0 lets the
  // context pick its own stride, which at() reads back through bytesPerRow().
  auto c = CGBitmapContext::create(nullptr, image->width(), image->height(), 8, 0,
                                   CGColorSpace::createDeviceRGB(),
                                   kCGImageAlphaPremultipliedLast | kCGBitmapByteOrder32Big);
  // The base transform flips y over the height, and the translate and scale below flip it back, so
  // together they leave y unchanged. The checks, such as red at (0, 0) in samplePicture, rely on
  // the picture's first row being read as buffer row 0.
  c->setBaseCTM(CGAffineTransformMake(1, 0, 0, -1, 0, CGFloat(image->height())));
  c->translateCTM(0, CGFloat(image->height()));
  c->scaleCTM(1, -1);  // upright in the flipped space
  // With no interpolation each source pixel maps to exactly one buffer pixel, so the values read
  // are the decoded ones, not blends of neighbours.
  c->setInterpolationQuality(CGInterpolationQuality::None);
  c->drawImage(CGRectMake(0, 0, CGFloat(image->width()), CGFloat(image->height())), image);
  return c;
}

// Reads pixel (x, y) at offset y × bytesPerRow + x × 4, assuming 4 bytes per pixel. There is no
// bounds check, so x and y must lie inside the context.
Pixel at(const std::shared_ptr<CGBitmapContext>& c, size_t x, size_t y) {
  const uint8_t* p = static_cast<const uint8_t*>(c->data()) + y * c->bytesPerRow() + x * 4;
  return {p[0], p[1], p[2], p[3]};
}

// A 3 × 2 picture: opaque red, half-transparent green, clear; opaque blue, white, black.
// Without alpha: the green is opaque, the clear pixel yellow, and the layout has no alpha.
CGImageRef samplePicture(bool withAlpha = true) {
  // Premultiplied-first in little-endian 32-bit order stores each pixel as B, G, R, A in memory.
  // The opaque variant keeps that layout with an ignored alpha byte, which is the alphaInfo the
  // opaque round trip expects back.
  auto c = CGBitmapContext::create(
      nullptr, 3, 2, 8, 0, CGColorSpace::createDeviceRGB(),
      (withAlpha ? kCGImageAlphaPremultipliedFirst : kCGImageAlphaNoneSkipFirst) |
          kCGBitmapByteOrder32Little);
  // Flips y over the height of 2, so rectangles at y = 0 fill the picture's top row, as the
  // comment above lays it out.
  c->setBaseCTM(CGAffineTransformMake(1, 0, 0, -1, 0, 2));
  struct Fill {
    CGRect r;
    CGFloat rgba[4];
  };
  // Pixel (2, 0) gets no fill and keeps the context's initial contents. The green's 0.5 alpha
  // becomes 128 in 8 bits (0.5 × 255 = 127.5, rounded), hence the {0, 128, 0, 128} expected later.
  const Fill fills[] = {{CGRectMake(0, 0, 1, 1), {1, 0, 0, 1}},
                        {CGRectMake(1, 0, 1, 1), {0, 1, 0, withAlpha ? 0.5 : 1}},
                        {CGRectMake(0, 1, 1, 1), {0, 0, 1, 1}},
                        {CGRectMake(1, 1, 1, 1), {1, 1, 1, 1}},
                        {CGRectMake(2, 1, 1, 1), {0, 0, 0, 1}}};
  for (const Fill& f : fills) {
    c->setRGBFillColor(f.rgba[0], f.rgba[1], f.rgba[2], f.rgba[3]);
    c->fillRect(f.r);
  }
  // Without alpha the unfilled pixel would read as opaque black, so it is painted yellow to keep
  // it distinct.
  if (!withAlpha) {
    c->setRGBFillColor(1, 1, 0, 1);
    c->fillRect(CGRectMake(2, 0, 1, 1));
  }
  return c->createImage();
}

TEST(CGImageSourceTest, APNGRoundTripKeepsEveryPixelAndItsAlphaWhateverTheEffort) {
  using Encoder = std::optional<std::string> (*)(const CGImageRef&);
  for (Encoder encode :
       {Encoder(&CGImageDestination::encodePNG), Encoder(&CGImageDestination::encodePNGQuickly)}) {
    // Comparing the function pointer names which encoder a failure came from.
    SCOPED_TRACE(encode == &CGImageDestination::encodePNG ? "small" : "quick");
    auto png = encode(samplePicture());
    ASSERT_TRUE(png);
    // A PNG signature starts with one non-ASCII byte followed by the letters PNG, so bytes 1 to 3
    // identify the format.
    EXPECT_EQ(png->substr(1, 3), "PNG");
    auto source = CGImageSource::createWithData(*png);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->type(), kUTTypePNG);
    EXPECT_EQ(source->count(), 1u);
    Value props = source->copyPropertiesAtIndex(0);
    EXPECT_EQ(props[kCGImagePropertyPixelWidth].intValue(), 3);
    EXPECT_EQ(props[kCGImagePropertyPixelHeight].intValue(), 2);
    EXPECT_TRUE(props[kCGImagePropertyHasAlpha].boolValue());
    auto image = source->createImageAtIndex(0);
    ASSERT_NE(image, nullptr);
    // The source holds one picture, so index 1 is out of range and yields no image.
    EXPECT_EQ(source->createImageAtIndex(1), nullptr);
    auto px = pixelsOf(image);
    EXPECT_EQ(at(px, 0, 0), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(at(px, 1, 0), (Pixel{0, 128, 0, 128}));
    EXPECT_EQ(at(px, 2, 0), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(at(px, 0, 1), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(at(px, 1, 1), (Pixel{255, 255, 255, 255}));

    // An opaque picture encodes without alpha and reads back without it.
    auto opaque = CGImageSource::createWithData(*encode(samplePicture(false)));
    // This source comes from the no-alpha picture, so it checks that the encoder drops alpha when
    // every pixel is opaque.
    ASSERT_NE(opaque, nullptr);
    EXPECT_FALSE(opaque->copyPropertiesAtIndex(0)[kCGImagePropertyHasAlpha].boolValue());
    EXPECT_EQ(opaque->createImageAtIndex(0)->alphaInfo(), kCGImageAlphaNoneSkipFirst);
    EXPECT_EQ(at(pixelsOf(opaque->createImageAtIndex(0)), 1, 1), (Pixel{255, 255, 255, 255}));
  }
}

TEST(CGImageSourceTest, EveryPixelOfAWidePictureSurvivesTheRoundTrip) {
  // 37 × 3 pixels, each of its own colour, with and without alpha: opaque runs of four and
  // more beside transparent and half-transparent pixels at every place in a run of four, and
  // a last pixel on each row that differs from the one before it.
  for (bool withAlpha : {true, false}) {
    auto c = CGBitmapContext::create(
        nullptr, 37, 3, 8, 0, CGColorSpace::createDeviceRGB(),
        (withAlpha ? kCGImageAlphaPremultipliedLast : kCGImageAlphaNoneSkipLast) |
            kCGBitmapByteOrder32Big);
    auto* bytes = static_cast<uint8_t*>(c->data());
    for (size_t y = 0; y < 3; ++y)
      for (size_t x = 0; x < 37; ++x) {
        uint8_t* p = bytes + y * c->bytesPerRow() + x * 4;
        const size_t i = y * 37 + x;
        // Indices run in groups of five: when (i / 5) % 3 is 0 the pixel is opaque, otherwise it
        // is clear for multiples of 7 and has alpha i × 37 mod 255 for the rest. For example, i =
        // 5 gives 185, i = 7 gives 0 and i = 15 gives 255.
        const int alpha =
            !withAlpha || (i / 5) % 3 == 0 ? 255 : (i % 7 == 0 ? 0 : int(i * 37 % 255));
        // Premultiplied colours: each channel at most the alpha.
        p[0] = uint8_t(i * 53 % 256 * alpha / 255);
        // Each channel is scaled by alpha / 255 with integer division, so it never exceeds alpha.
        // For i = 5, red is 5 × 53 mod 256 = 9, and 9 × 185 / 255 gives 6.
        p[1] = uint8_t(i * 101 % 256 * alpha / 255);
        p[2] = uint8_t((255 - i * 29 % 256) * alpha / 255);
        p[3] = uint8_t(alpha);
      }
    CGImageRef picture = c->createImage();
    using Encoder = std::optional<std::string> (*)(const CGImageRef&);
    for (Encoder encode : {Encoder(&CGImageDestination::encodePNG),
                           Encoder(&CGImageDestination::encodePNGQuickly)}) {
      SCOPED_TRACE(std::string(withAlpha ? "alpha, " : "opaque, ") +
                   (encode == &CGImageDestination::encodePNG ? "small" : "quick"));
      auto png = encode(picture);
      ASSERT_TRUE(png);
      auto source = CGImageSource::createWithData(*png);
      ASSERT_NE(source, nullptr);
      auto px = pixelsOf(source->createImageAtIndex(0));
      for (size_t y = 0; y < 3; ++y)
        for (size_t x = 0; x < 37; ++x) {
          const uint8_t* p = bytes + y * c->bytesPerRow() + x * 4;
          // The context's own bytes are the reference. ASSERT_EQ stops at the first differing
          // pixel and prints its coordinates.
          ASSERT_EQ(at(px, x, y), (Pixel{p[0], p[1], p[2], p[3]})) << "pixel " << x << ", " << y;
        }
    }
  }
}

TEST(CGImageSourceTest, JPEGQualityTradesSizeForFidelityAndDropsAlpha) {
  // A 64 × 64 picture with some detail, so that quality matters.
  auto c = CGBitmapContext::create(nullptr, 64, 64, 8, 0, CGColorSpace::createDeviceRGB(),
                                   kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
  // Sixteen 3-pixel stripes of changing colour and height, with 1-pixel gaps between them, give
  // the encoder edges to lose at low quality.
  for (int i = 0; i < 64; i += 4) {
    c->setRGBFillColor(i / 64.0, 1 - i / 64.0, (i % 8) / 8.0, 1);
    c->fillRect(CGRectMake(i, 0, 3, 64 - i));
  }
  auto picture = c->createImage();
  auto best = CGImageDestination::encodeJPEG(picture, 0.9);
  auto worst = CGImageDestination::encodeJPEG(picture, 0.1);
  ASSERT_TRUE(best && worst);
  EXPECT_LT(worst->size(), best->size());
  auto source = CGImageSource::createWithData(*best);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->type(), kUTTypeJPEG);
  EXPECT_FALSE(source->copyPropertiesAtIndex(0)[kCGImagePropertyHasAlpha].boolValue());
  // With no EXIF orientation stored, 1 (upright) is reported.
  EXPECT_EQ(source->copyPropertiesAtIndex(0)[kCGImagePropertyOrientation].intValue(), 1);
  auto image = source->createImageAtIndex(0);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width(), 64u);
  // JPEG carries no alpha, so the decoded image has the skip-first layout.
  EXPECT_EQ(image->alphaInfo(), kCGImageAlphaNoneSkipFirst);

  // The destination form reads the quality from its properties.
  auto dest = CGImageDestination::createWithData(kUTTypeJPEG);
  ASSERT_NE(dest, nullptr);
  // Quality 0.1 given as a property must produce exactly the bytes of encodeJPEG(picture, 0.1).
  dest->addImage(picture, Value::dictionaryOf(
                              {{std::string(kCGImageDestinationLossyCompressionQuality), 0.1}}));
  ASSERT_TRUE(dest->finalize());
  EXPECT_EQ(dest->data(), *worst);
  // A destination with no image added cannot finalize, and an unsupported type gives no
  // destination at all.
  EXPECT_FALSE(CGImageDestination::createWithData(kUTTypeJPEG)->finalize());
  EXPECT_EQ(CGImageDestination::createWithData("public.tiff"), nullptr);
}

TEST(CGImageSourceTest, TheEXIFOrientationOfAJPEGIsReported) {
  auto jpeg = *CGImageDestination::encodeJPEG(samplePicture(false), 0.8);
  // Orientation 6: turned right.
  auto source = CGImageSource::createWithData(withEXIFOrientation(jpeg, 6));
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->copyPropertiesAtIndex(0)[kCGImagePropertyOrientation].intValue(), 6);
}

TEST(CGImageSourceTest, GIFFramesComeBackCompositedWithTheirDelaysAndLoopCount) {
  std::string gif = writeGIF(threeFrameGIF());
  ASSERT_FALSE(gif.empty());
  auto source = CGImageSource::createWithData(gif);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->type(), kUTTypeGIF);
  ASSERT_EQ(source->count(), 3u);
  // In GIF, a loop count of 0 means looping forever.
  EXPECT_EQ(source->copyProperties()[kCGImagePropertyGIFDictionary][kCGImagePropertyGIFLoopCount]
                .intValue(),
            0);
  // The lambda captures source by reference, so it is used only while source lives.
  auto delay = [&](size_t i, std::string_view key) {
    return source->copyPropertiesAtIndex(i)[kCGImagePropertyGIFDictionary][key].doubleValue();
  };
  EXPECT_DOUBLE_EQ(delay(0, kCGImagePropertyGIFDelayTime), 0.1);
  EXPECT_DOUBLE_EQ(delay(1, kCGImagePropertyGIFDelayTime), 0.2);
  EXPECT_DOUBLE_EQ(delay(2, kCGImagePropertyGIFDelayTime), 0.1);  // 0 counts as 0.1
  EXPECT_DOUBLE_EQ(delay(2, kCGImagePropertyGIFUnclampedDelayTime), 0);

  const Pixel red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, clear{0, 0, 0, 0};
  // Frame 1: green over red, with red showing through the transparent pixel.
  auto f1 = pixelsOf(source->createImageAtIndex(1));
  // Frames come back composited: (1, 1) is transparent in frame 1 and shows frame 0's red.
  EXPECT_EQ(at(f1, 1, 1), red);
  EXPECT_EQ(at(f1, 2, 1), green);
  EXPECT_EQ(at(f1, 2, 2), green);
  EXPECT_EQ(at(f1, 0, 0), red);
  // Frame 2: frame 1's rectangle went back to transparent; the interlaced blue row on top.
  auto f2 = pixelsOf(source->createImageAtIndex(2));
  // Frame 1's area is cleared to transparent before frame 2 is drawn. Pixels outside it keep frame
  // 0's red.
  EXPECT_EQ(at(f2, 2, 1), clear);
  EXPECT_EQ(at(f2, 1, 1), clear);
  EXPECT_EQ(at(f2, 0, 0), red);
  EXPECT_EQ(at(f2, 3, 3), blue);
  // Asking again, or backwards, gives the same pictures.
  EXPECT_EQ(at(pixelsOf(source->createImageAtIndex(1)), 2, 2), green);
  // Going back to frame 0 after frame 2 must rebuild the canvas, not reuse the latest composite.
  EXPECT_EQ(at(pixelsOf(source->createImageAtIndex(0)), 2, 2), red);
  EXPECT_EQ(source->createImageAtIndex(3), nullptr);
  EXPECT_TRUE(source->copyPropertiesAtIndex(3).isNil());
}

TEST(CGImageSourceTest, RestoreToPreviousPutsBackTheCanvasBeforeTheFrame) {
  GIFSpec spec = threeFrameGIF();
  // Disposal 3 is GIF's restore-to-previous: after frame 1 the canvas returns to its state before
  // frame 1. Frame 2 therefore sees frame 0's red at (2, 1), not frame 1's green.
  spec.frames[1].disposal = 3;
  spec.loopCount = -1;
  auto source = CGImageSource::createWithData(writeGIF(spec));
  ASSERT_NE(source, nullptr);
  auto f2 = pixelsOf(source->createImageAtIndex(2));
  EXPECT_EQ(at(f2, 2, 1), (Pixel{255, 0, 0, 255}));
  // With loopCount -1, the file-level properties carry no GIF dictionary.
  EXPECT_TRUE(source->copyProperties()[kCGImagePropertyGIFDictionary].isNil());
}

TEST(CGImageSourceTest, MalformedOrTruncatedDataGivesNoSource) {
  std::string png = *CGImageDestination::encodePNG(samplePicture());
  std::string jpeg = *CGImageDestination::encodeJPEG(samplePicture(false), 0.8);
  std::string gif = writeGIF(threeFrameGIF());
  struct Case {
    const char* name;
    std::string data;
  };
  // After the 8-byte signature and IHDR's length, type and 13 data bytes, byte 30 falls in the
  // IHDR chunk's CRC (bytes 29 to 32). Flipping bits there breaks the checksum while the header
  // values stay plausible.
  std::string badCRC = png;
  badCRC[30] ^= 0x55;  // inside IHDR
  std::string badJPEG = jpeg;
  // Bytes 0 and 1 hold the start-of-image marker. Overwriting what follows with 0xFF leaves only
  // fill bytes where the next markers were.
  for (size_t i = 2; i < 40 && i < badJPEG.size(); ++i) badJPEG[i] = char(0xFF);
  std::string hugeGIF = gif;
  // Bytes 6 to 9 of a GIF hold the little-endian width and height of the logical screen.
  hugeGIF[6] = hugeGIF[7] = hugeGIF[8] = hugeGIF[9] = char(0xFF);  // 65535 × 65535
  // Thirteen bytes of GIF are the signature and screen descriptor with no frame. Cutting 16 bytes
  // from the PNG removes the 12-byte end chunk plus 4 bytes of the chunk before it.
  const Case cases[] = {
      {"empty", ""},
      {"text", "hello, world"},
      {"PNG signature only", png.substr(0, 8)},
      {"PNG cut in its data", png.substr(0, png.size() / 2)},
      {"PNG cut in its last data chunk", png.substr(0, png.size() - 16)},
      {"PNG with a bad checksum", badCRC},
      {"JPEG start only", jpeg.substr(0, 3)},
      {"JPEG cut in its scan", jpeg.substr(0, jpeg.size() - 40)},
      {"JPEG with a broken header", badJPEG},
      {"GIF header only", gif.substr(0, 13)},
      {"GIF cut inside its first frame", gif.substr(0, 60)},
      {"GIF wider than allowed", hugeGIF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CGImageSource::createWithData(c.data), nullptr);
  }
  // Whole pixel data without the end chunk is a whole picture.
  EXPECT_NE(CGImageSource::createWithData(png.substr(0, png.size() - 12)), nullptr);
  // A GIF cut inside a later frame keeps the frames before it.
  auto cut = CGImageSource::createWithData(gif.substr(0, gif.size() - 8));
  // Dropping 8 bytes cuts into the last frame, so two of the three frames remain.
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->count(), 2u);
}

// These options ask the source not to decode when created. The tests below compare such sources
// with ones that decode at once.
const Value kDecodeOnUse =
    Value::dictionaryOf({{std::string(kCGImageSourceShouldCacheImmediately), Value(false)}});

// The bytes of a picture's surface, row by row without the rows' padding.
std::string surfaceBytes(const CGImageRef& image) {
  // A picture with no surface gives an empty string, so two such pictures compare equal.
  cairo_surface_t* s = image->surface();
  if (!s) return {};
  // Flushing makes pending drawing reach the memory read below.
  cairo_surface_flush(s);
  std::string out;
  const auto* data = reinterpret_cast<const char*>(cairo_image_surface_get_data(s));
  // Only width × 4 bytes of each row are taken, dropping stride padding, so pictures with equal
  // pixels compare equal.
  for (int y = 0; y < cairo_image_surface_get_height(s); ++y)
    out.append(data + size_t(y) * size_t(cairo_image_surface_get_stride(s)),
               size_t(cairo_image_surface_get_width(s)) * 4);
  return out;
}

TEST(CGImageSourceTest, APNGDecodedWhenFirstDrawnIsThePictureDecodedAtOnce) {
  std::vector<std::pair<std::string, std::string>> pngs = {
      {"with alpha", *CGImageDestination::encodePNG(samplePicture())},
      {"opaque", *CGImageDestination::encodePNG(samplePicture(false))}};
  // The bundle's own: a picture button's two states, a placeholder.
  for (const char* name : {"returnBtn@2x", "returnBtnS@2x", "loadImg@2x"}) {
    // A missing resource leaves the string empty, which the ASSERT_FALSE below reports.
    std::ifstream in(NSBundle::mainBundle()->pathForResource(name, "png"), std::ios::binary);
    pngs.emplace_back(name, std::string(std::istreambuf_iterator<char>(in), {}));
  }
  for (const auto& [name, png] : pngs) {
    SCOPED_TRACE(name);
    ASSERT_FALSE(png.empty());
    auto now = CGImageSource::createWithData(png);
    auto later = CGImageSource::createWithData(png, kDecodeOnUse);
    ASSERT_NE(now, nullptr);
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->type(), kUTTypePNG);
    EXPECT_EQ(later->copyPropertiesAtIndex(0), now->copyPropertiesAtIndex(0));
    auto a = now->createImageAtIndex(0), b = later->createImageAtIndex(0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->width(), a->width());
    EXPECT_EQ(b->height(), a->height());
    EXPECT_EQ(b->bytesPerRow(), a->bytesPerRow());
    EXPECT_EQ(b->bitmapInfo(), a->bitmapInfo());
    // Read as bytes first, as drawn first: the same pixels either way.
    auto c = CGImageSource::createWithData(png, kDecodeOnUse)->createImageAtIndex(0);
    // c's pixels are first reached through its data provider and b's through its surface.
    // Comparing both with a, which was decoded at once, checks that neither order changes the
    // result.
    EXPECT_EQ(c->dataProvider()->data(), a->dataProvider()->data());
    EXPECT_EQ(surfaceBytes(b), surfaceBytes(a));
    EXPECT_EQ(surfaceBytes(c), surfaceBytes(a));
  }
}

TEST(CGImageSourceTest, APNGDecodedWhenDrawnNeedsAGoodHeaderAndDrawsClearWhereItsDataIsBad) {
  const std::string png = *CGImageDestination::encodePNG(samplePicture());
  std::string badCRC = png;
  badCRC[30] ^= 0x55;  // inside IHDR
  std::string huge = png;
  // The width is IHDR's four big-endian bytes from offset 16. Setting the top two to 0x7F while
  // the low two still hold width 3 gives 0x7F7F0003, that is 2,139,029,507 pixels.
  huge[16] = huge[17] = char(0x7F);  // 2 billion pixels wide
  // Even with decoding deferred, the header is checked when the source is made: 20 bytes end
  // inside IHDR, and every case here gives no source. The size streamed with each failure labels
  // the case, since the data is binary.
  for (const std::string& bad : {std::string(), png.substr(0, 8), png.substr(0, 20), badCRC, huge})
    EXPECT_EQ(CGImageSource::createWithData(bad, kDecodeOnUse), nullptr) << bad.size();

  // Cut in its pixel data: the header is whole, the pixels are not.
  std::ifstream in(NSBundle::mainBundle()->pathForResource("loadImg@2x", "png"), std::ios::binary);
  const std::string picture(std::istreambuf_iterator<char>(in), {});
  // The resource must be large enough that its first half still holds the whole header.
  ASSERT_GT(picture.size(), 500u);
  // The same cut data is rejected when decoded at once but accepted when decoding is deferred.
  EXPECT_EQ(CGImageSource::createWithData(picture.substr(0, picture.size() / 2)), nullptr);
  auto cut = CGImageSource::createWithData(picture.substr(0, picture.size() / 2), kDecodeOnUse);
  ASSERT_NE(cut, nullptr);
  auto image = cut->createImageAtIndex(0);
  EXPECT_EQ(image->width(), 100u);
  EXPECT_EQ(image->height(), 100u);
  // The missing pixel data comes out as zero bytes, so the 100 × 100 picture is fully transparent
  // in both its surface and its provider's data.
  EXPECT_EQ(surfaceBytes(image), std::string(100 * 100 * 4, '\0'));
  EXPECT_EQ(at(pixelsOf(image), 50, 50), (Pixel{0, 0, 0, 0}));
  EXPECT_EQ(image->dataProvider()->data(), std::string(image->bytesPerRow() * 100, '\0'));
}

TEST(CGImageSourceTest, FilesAreReadThroughFileURLs) {
  // The process id keeps concurrent runs from sharing a directory.
  auto dir =
      std::filesystem::temp_directory_path() / ("zept-imageio-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The space and the # check that the path enters the file URL as a path, not as a fragment, and
  // comes back unchanged from path().
  auto path = dir / "a picture #1.gif";
  std::ofstream(path, std::ios::binary) << writeGIF(threeFrameGIF());
  auto url = NSURL::fileURLWithPath(path.string());
  ASSERT_NE(url, nullptr);
  EXPECT_TRUE(url->isFileURL());
  EXPECT_EQ(url->path(), path.string());
  auto source = CGImageSource::createWithURL(url);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->count(), 3u);
  EXPECT_EQ(CGImageSource::createWithURL(NSURL::fileURLWithPath((dir / "missing.gif").string())),
            nullptr);
  // Only file URLs are read; an http URL gives no source.
  EXPECT_EQ(CGImageSource::createWithURL(NSURL::URLWithString("http://example.com/a.gif")),
            nullptr);
  std::filesystem::remove_all(dir);
}

}  // namespace
