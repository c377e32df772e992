// The bundle's pictures kept decoded across starts: a picture loaded again (a later start) has
// exactly the pixels of a fresh decode, for every PNG of the bundle and for PNGs of other makers
// (palette, grey, 16-bit, interlaced); a kept file is used only for the very bytes it was
// decoded from, and a damaged kept file or a hostile PNG is never served.  A picture with
// nothing kept yet is decoded and kept ahead, off the thread that draws it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/NSBundle.h"
#include "Foundation/NSPathUtilities.h"
#include "ImageIO/CGImageSource.h"
#include "UIKit/UIImage.h"

namespace {

namespace fs = std::filesystem;

std::string fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A picture's format, size and pixels, rows without their padding; "none" without a picture.
std::string pixelsOf(const CGImageRef& image) {
  cairo_surface_t* s = image ? image->surface() : nullptr;
  if (!s) return "none";
  cairo_surface_flush(s);
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  std::string out = std::to_string(cairo_image_surface_get_format(s)) + " " + std::to_string(w) +
                    "x" + std::to_string(h) + "\n";
  const auto* data = reinterpret_cast<const char*>(cairo_image_surface_get_data(s));
  for (int y = 0; y < h; ++y)
    out.append(data + size_t(y) * size_t(cairo_image_surface_get_stride(s)), size_t(w) * 4);
  return out;
}

// Pixels compared without printing them: where they first differ.
::testing::AssertionResult samePixels(const std::string& got, const std::string& want) {
  if (got == want) return ::testing::AssertionSuccess();
  size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  return ::testing::AssertionFailure()
         << "pixels differ from byte " << at << " (" << got.size() << " bytes, " << want.size()
         << " wanted; header " << want.substr(0, want.find('\n')) << ")";
}

// The pixels as the decoder gives them at once, kept nowhere.
std::string decodedAtOnce(const std::string& png) {
  auto source = CGImageSource::createWithData(png);
  return pixelsOf(source ? source->createImageAtIndex(0) : nullptr);
}

// The pixels of the picture as a start loads and draws a bundle picture.
std::string loaded(const std::string& png) {
  auto image = UIImage::imageWithDataDecodedOnUse(png, 2);
  return pixelsOf(image ? image->CGImage() : nullptr);
}

std::vector<fs::path> keptFiles() {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(NSHomeDirectory() + "/SystemPictures", ec))
    files.push_back(entry.path());
  return files;
}

// Pictures of other makers, as the system ships them (those present here): interlaced RGBA,
// 16-bit RGBA, 8-bit and 4-bit palettes, grey, grey with alpha, RGB.
const char* const kSystemPNGs[] = {
    "/usr/share/doc/libpng-dev/examples/pngtest.png",
    "/usr/share/info/gnupg-module-overview.png",
    "/usr/share/gitweb/static/git-logo.png",
    "/usr/share/gitweb/static/git-favicon.png",
    "/usr/share/icons/locolor/16x16/apps/gvim.png",
    "/usr/share/doc/python3/_static/minus.png",
    "/usr/share/cmake-3.25/Templates/Windows/StoreLogo.png",
    "/usr/share/doc/libvorbis-dev/html/squarepolar.png",
};

uint32_t crc32Of(std::string_view bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : bytes) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// Where the chunk's data starts, and its length; npos when the file has no such chunk.
std::pair<size_t, size_t> chunk(const std::string& png, std::string_view type) {
  for (size_t at = 8; at + 12 <= png.size();) {
    const size_t length = size_t(uint8_t(png[at])) << 24 | size_t(uint8_t(png[at + 1])) << 16 |
                          size_t(uint8_t(png[at + 2])) << 8 | size_t(uint8_t(png[at + 3]));
    if (png.compare(at + 4, 4, type) == 0) return {at + 8, length};
    at += 12 + length;
  }
  return {std::string::npos, 0};
}

// The chunk's CRC made right again after its data changed.
void fixCRC(std::string& png, std::pair<size_t, size_t> c) {
  const uint32_t crc = crc32Of(std::string_view(png).substr(c.first - 4, c.second + 4));
  for (int k = 0; k < 4; ++k) png[c.first + c.second + size_t(k)] = char(crc >> (24 - 8 * k));
}

TEST(UIKeptPictureTest, APictureLoadedAgainHasTheDecodedPixelsForEveryBundlePNGAndOthers) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(NSBundle::mainBundle()->resourcePath()))
    if (entry.path().extension() == ".png") files.push_back(entry.path());
  ASSERT_GT(files.size(), 400u);
  size_t others = 0;
  for (const char* path : kSystemPNGs)
    if (fs::exists(path)) {
      files.emplace_back(path);
      ++others;
    }
  // libpng's own test picture (interlaced) ships with the build's headers.
  ASSERT_GE(others, 1u) << "no PNG of another maker here: run scripts/setup";
  for (const auto& path : files) {
    SCOPED_TRACE(path.string());
    const std::string png = fileBytes(path);
    const std::string expected = decodedAtOnce(png);
    ASSERT_NE(expected, "none");
    const size_t keptBefore = keptFiles().size();
    EXPECT_TRUE(samePixels(loaded(png), expected));
    // Kept when decoded (once for two files of the same bytes), but for the few pictures of a
    // screen's size: the launch and help pictures.
    const bool small = expected.size() - (expected.find('\n') + 1) <= 256 * 1024;
    EXPECT_LE(keptFiles().size(), keptBefore + (small ? 1 : 0));
    EXPECT_TRUE(samePixels(loaded(png), expected));
  }
  EXPECT_GT(keptFiles().size(), 400u);
}

TEST(UIKeptPictureTest, AKeptFileServesOnlyTheBytesItWasDecodedFromAndNothingDamaged) {
  const std::string png = fileBytes(NSBundle::mainBundle()->pathForResource("returnBtn@2x", "png"));
  const std::string expected = decodedAtOnce(png);
  ASSERT_TRUE(samePixels(loaded(png), expected));
  ASSERT_EQ(keptFiles().size(), 1u);
  const fs::path kept = keptFiles()[0];
  const std::string whole = fileBytes(kept);

  // A later start draws the kept pixels themselves.
  std::string marked = whole;
  marked[marked.size() - 1] ^= 0x01;
  writeBytes(kept, marked);
  EXPECT_FALSE(samePixels(loaded(png), expected));
  writeBytes(kept, whole);
  EXPECT_TRUE(samePixels(loaded(png), expected));

  // Another picture (a bundle file changed) has its own pixels.
  const std::string other = fileBytes(NSBundle::mainBundle()->pathForResource("refresh@2x", "png"));
  EXPECT_TRUE(samePixels(loaded(other), decodedAtOnce(other)));
  EXPECT_EQ(keptFiles().size(), 2u);

  // Kept files that do not match what they claim are decoded again and kept anew.
  struct Damage {
    const char* what;
    std::function<void(std::string&)> apply;
  };
  auto field = [](size_t at, uint32_t value) {
    return [at, value](std::string& f) { std::memcpy(f.data() + at, &value, sizeof value); };
  };
  const Damage damages[] = {
      {"empty", [](std::string& f) { f.clear(); }},
      {"the header only", [](std::string& f) { f.resize(48); }},
      {"cut short", [](std::string& f) { f.pop_back(); }},
      {"grown", [](std::string& f) { f += "x"; }},
      {"another magic", [](std::string& f) { f[6] = '0'; }},
      {"another PNG's size", [](std::string& f) { f[8] ^= 1; }},
      {"another PNG's digest", [](std::string& f) { f[16] ^= 1; }},
      {"wider", field(24, 89)},
      {"half as high, half the rows",
       [&](std::string& f) {
         field(28, 44)(f);
         f.resize(48 + (f.size() - 48) / 2);
       }},
      {"rows too short", field(32, 88 * 2)},
      {"straight alpha", field(36, 3)},
      {"more pixel bytes claimed", field(40, 0xFFFFFF)},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    std::string damaged = whole;
    d.apply(damaged);
    writeBytes(kept, damaged);
    EXPECT_TRUE(samePixels(loaded(png), expected));
    EXPECT_TRUE(fileBytes(kept) == whole);
  }
}

TEST(UIKeptPictureTest, APictureWithNothingKeptIsDecodedAndKeptAheadBeforeItIsDrawn) {
  const std::string png = fileBytes(NSBundle::mainBundle()->pathForResource("returnBtn@2x", "png"));
  ASSERT_EQ(keptFiles().size(), 0u);
  auto image = UIImage::imageWithDataDecodedOnUse(png, 2);
  ASSERT_TRUE(image);
  // Nothing draws it or asks for its pixels: its kept file comes all the same.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (keptFiles().empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(keptFiles().size(), 1u);
  EXPECT_TRUE(samePixels(pixelsOf(image->CGImage()), decodedAtOnce(png)));
  // A later start's picture reads the kept pixels when drawn, as before.
  EXPECT_TRUE(samePixels(loaded(png), decodedAtOnce(png)));
  EXPECT_EQ(keptFiles().size(), 1u);
}

TEST(UIKeptPictureTest, HostilePNGsAreRefusedOrDrawnClearAndNothingOfThemIsKept) {
  const std::string png = fileBytes(NSBundle::mainBundle()->pathForResource("loadImg@2x", "png"));
  const auto idat = chunk(png, "IDAT");
  ASSERT_NE(idat.first, std::string::npos);
  ASSERT_GT(idat.second, 8u);
  struct Hostile {
    const char* what;
    std::string bytes;
    bool header;  // whether its header is good (a picture drawn clear), else no picture
  };
  std::vector<Hostile> cases;
  cases.push_back({"cut in its header", png.substr(0, 20), false});
  cases.push_back({"cut in its pixels", png.substr(0, idat.first + idat.second / 2), true});
  {
    std::string bad = png;
    bad[idat.first + idat.second / 2] ^= 0x55;
    cases.push_back({"a bad CRC", bad, true});
  }
  {
    std::string bad = png;
    bad[idat.first] = 0x00;  // not a deflate stream
    fixCRC(bad, idat);
    cases.push_back({"a bad zlib stream", bad, true});
  }
  {
    std::string bad = png;
    for (size_t k = 2; k < idat.second; ++k) bad[idat.first + k] = char(0xFF);
    fixCRC(bad, idat);
    cases.push_back({"garbage deflate data", bad, true});
  }
  {
    std::string bad = png;
    const auto ihdr = chunk(bad, "IHDR");
    for (size_t k = 0; k < 8; ++k) bad[ihdr.first + k] = k % 4 == 1 ? char(0x7F) : char(0);
    fixCRC(bad, ihdr);
    cases.push_back({"huge sides", bad, false});
  }
  for (const Hostile& h : cases) {
    SCOPED_TRACE(h.what);
    for (int start = 0; start < 2; ++start) {
      auto image = UIImage::imageWithDataDecodedOnUse(h.bytes, 2);
      ASSERT_EQ(image != nullptr, h.header);
      if (!image) continue;
      const std::string pixels = pixelsOf(image->CGImage());
      EXPECT_EQ(pixels.find_first_not_of('\0', pixels.find('\n') + 1), std::string::npos);
    }
    EXPECT_EQ(keptFiles().size(), 0u);
  }
}

// The two run in this order in one process.  Pictures still waiting for their decode as a test
// ends are kept in its home no more: the home goes whole, as every test's does, and is not made
// again by a picture kept after it went.
struct LeftToDecode {
  std::string home;
  std::vector<std::shared_ptr<UIImage>> pictures;
};
LeftToDecode& leftToDecode() {
  static LeftToDecode left;
  return left;
}

TEST(UIKeptPictureTest, ATestEndsWithEveryBundlePictureStillToDecode) {
  std::vector<std::string> pngs;
  for (const auto& entry : fs::directory_iterator(NSBundle::mainBundle()->resourcePath()))
    if (entry.path().extension() == ".png") pngs.push_back(fileBytes(entry.path()));
  ASSERT_GT(pngs.size(), 400u);
  LeftToDecode& left = leftToDecode();
  left.home = NSHomeDirectory();
  for (const auto& png : pngs) left.pictures.push_back(UIImage::imageWithDataDecodedOnUse(png, 2));
  // Held past the test's end, as a cache of named pictures holds them until the next test.
}

TEST(UIKeptPictureTest, TheHomeOfATestThatLeftPicturesToDecodeIsGoneWhole) {
  LeftToDecode& left = leftToDecode();
  if (!left.home.empty()) {
    EXPECT_NE(left.home, NSHomeDirectory());
    EXPECT_FALSE(fs::exists(left.home)) << left.home;
  }
  left = LeftToDecode();
}

}  // namespace
