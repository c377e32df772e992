/*
 * Compares a drawn picture with a PNG golden in the source tree, or rewrites the golden when
 * ZEPT_UPDATE_GOLDENS is 1. The label check runs first, so a test without the label fails before
 * anything is read or written. Both pictures are redrawn by pixelsOf into one ARGB layout, so
 * equal words mean equal pixels. On a mismatch, the drawing and a diff go to the failure folder.
 */
#include "support/ui/GoldenImage.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "CoreGraphics/CGBitmapContext.h"
#include "CoreGraphics/CGPixelLayout.h"
#include "ImageIO/CGImageDestination.h"
#include "ImageIO/CGImageSource.h"
#include "support/SourceTree.h"
#include "support/ui/ImagePixels.h"

namespace {

// Creates missing folders first, since the failure folder may not exist yet. The result is the
// stream's state after writing, so an unopenable path gives false.
bool writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return bool(out);
}

// CTest hands each test the labels of its program (zept_test); a test run by hand has none to
// check.
bool labelledGolden() {
  // No label list means CTest did not start the test, which counts as labelled. The list is
  // wrapped in commas and searched for a whole entry: "ui,golden" matches, but "goldens" does not.
  const char* labels = std::getenv("ZEPT_TEST_LABELS");
  if (!labels) return true;
  std::string list = std::string(",") + labels + ",";
  return list.find(",golden,") != std::string::npos;
}

}  // namespace

::testing::AssertionResult matchesGoldenIn(const CGImageRef& image, const std::string& name,
                                           const std::string& goldenDir,
                                           const std::string& failureDir) {
  if (!image) return ::testing::AssertionFailure() << "no picture for golden " << name;
  if (!labelledGolden())
    return ::testing::AssertionFailure()
           << "golden " << name << " is read by a test without the ctest label \"golden\", so "
           << "ZEPT_UPDATE_GOLDENS=1 ctest --preset default -L golden would leave it stale: give "
              "its zept_test GOLDENS <folder>";
  std::filesystem::path golden = testsupport::inSourceTree(goldenDir) / (name + ".png");
  // Only the exact value "1" switches to update mode, which overwrites the golden and passes
  // without comparing.
  const char* update = std::getenv("ZEPT_UPDATE_GOLDENS");
  if (update && std::string(update) == "1") {
    auto png = CGImageDestination::encodePNG(image);
    if (!png || !writeFile(golden, *png))
      return ::testing::AssertionFailure() << "could not write " << golden;
    return ::testing::AssertionSuccess();
  }
  std::ifstream in(golden, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto source = CGImageSource::createWithData(bytes);
  auto expected = source ? source->createImageAtIndex(0) : nullptr;
  std::filesystem::path failures = testsupport::inSourceTree(failureDir);
  auto writeActual = [&] {
    auto png = CGImageDestination::encodePNG(image);
    if (png) writeFile(failures / (name + ".actual.png"), *png);
  };
  if (!expected) {
    writeActual();
    return ::testing::AssertionFailure()
           << "golden " << golden << " missing or unreadable; what was drawn is in "
           << (failures / (name + ".actual.png")) << " (ZEPT_UPDATE_GOLDENS=1 writes goldens)";
  }
  if (expected->width() != image->width() || expected->height() != image->height()) {
    writeActual();
    return ::testing::AssertionFailure()
           << "golden " << name << " is " << expected->width() << "x" << expected->height()
           << ", the drawing " << image->width() << "x" << image->height();
  }
  auto want = pixelsOf(expected), got = pixelsOf(image);
  size_t differing = 0;
  std::vector<uint32_t> diff(want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    if (want[i] == got[i]) {
      uint32_t p = want[i];
      // Matching pixels move three quarters of the way to white at full alpha: a channel of 0
      // becomes (0 + 765) / 4 = 191, and 255 stays 255. Against this, a differing pixel's
      // 0xFFFF0000 red stands out.
      auto fade = [](uint32_t c) { return (c + 3 * 255) / 4; };
      diff[i] = 0xFF000000u | (fade((p >> 16) & 0xFF) << 16) | (fade((p >> 8) & 0xFF) << 8) |
                fade(p & 0xFF);
    } else {
      ++differing;
      diff[i] = 0xFFFF0000u;
    }
  }
  if (differing == 0) return ::testing::AssertionSuccess();
  writeActual();
  // The context draws straight from diff, one word per pixel and width × 4 bytes per row, in the
  // same layout pixelsOf uses.
  auto diffContext = CGBitmapContext::create(
      diff.data(), image->width(), image->height(), 8, image->width() * 4,
      CGColorSpace::createDeviceRGB(), kCGImageAlphaPremultipliedFirst | CGNativeByteOrder32());
  if (auto png = CGImageDestination::encodePNG(diffContext->createImage()))
    writeFile(failures / (name + ".diff.png"), *png);
  return ::testing::AssertionFailure()
         << differing << " pixels differ from golden " << golden << "; see "
         << (failures / (name + ".actual.png")) << " and " << (failures / (name + ".diff.png"));
}
