// The Lumi share's thumbnail of a cached picture of about 3 MB (LMEngine::thumbnailOfImageURL)
// against plain libjpeg decoding the file once and encoding it at each quality the size test
// tries (0.25, 0.9, 0.5, 0.1, 0.01, 0.001) until one fits 32,768 bytes.  The target is at most
// 1.3 times the baseline's instructions (and, in a full run, the aim of its CPU time beside the
// baseline's).  The picture is noise that no quality fits: both try every quality and end with
// nothing, which each benchmark checks after its timing.  As nothing is also what a step that
// did no work would make, the thumbnail benchmark also has the engine make the thumbnail of an
// 800 x 600 picture of the same noise, which first fits at quality 0.01, and holds it to the
// baseline's bytes.
//
//   valgrind --tool=callgrind --toggle-collect='*thumbnailOnce*'
//     build/default/bench/social/social_bench --benchmark_filter=Thumbnail
//     --benchmark_min_time=1x    (and '*baselineOnce*' with --benchmark_filter=Baseline)
#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "UIKit/UIColor.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImage.h"
#include "core/UIFilePath.h"
#include "screens/social/lumi/LMEngine.h"
#include "support/Aims.h"
#include "support/WrongResult.h"

namespace {

constexpr const char* kURL = "http://img.ziza.example/bench/large.jpg";
constexpr size_t kThumbnailLimit = 32768;

// A noisy picture of 2 x 2 blocks written as JPEG at quality 0.95 into the picture cache under
// the address; its file.
std::string cachePicture(const char* url, int width, int height) {
  UIGraphicsBeginImageContextWithOptions(CGSizeMake(width, height), true, 1);
  auto ctx = UIGraphicsGetCurrentContext();
  std::mt19937 random(11);
  for (int y = 0; y < height; y += 2)
    for (int x = 0; x < width; x += 2) {
      ctx->setFillColorWithColor(UIColor::colorWithRed((random() % 256) / 255.0,
                                                       (random() % 256) / 255.0,
                                                       (random() % 256) / 255.0, 1)
                                     ->CGColor());
      ctx->fillRect(CGRectMake(x, y, 2, 2));
    }
  auto image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  std::string file = *UIFilePath::getImageWithPath(url, 0);
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  std::ofstream(file, std::ios::binary) << *UIImageJPEGRepresentation(image, 0.95);
  return file;
}

// The timed picture: 2048 x 1536, which no quality fits.
const std::string& cachedPicture() {
  static const std::string path = cachePicture(kURL, 2048, 1536);
  return path;
}

[[gnu::noinline]] size_t thumbnailOnce() {
  auto thumb = LMEngine::thumbnailOfImageURL(kURL);
  benchmark::DoNotOptimize(thumb);
  return thumb ? thumb->size() : 0;
}

// The baseline's thumbnail: the bytes of the first quality that fits.
std::optional<std::string> baselineThumbnail(const std::string& path) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return std::nullopt;
  jpeg_decompress_struct d;
  jpeg_error_mgr derr;
  d.err = jpeg_std_error(&derr);
  jpeg_create_decompress(&d);
  jpeg_stdio_src(&d, in);
  jpeg_read_header(&d, TRUE);
  d.out_color_space = JCS_RGB;
  jpeg_start_decompress(&d);
  const unsigned width = d.output_width, height = d.output_height;
  std::vector<unsigned char> pixels(size_t(width) * height * 3);
  while (d.output_scanline < height) {
    JSAMPROW row = &pixels[size_t(d.output_scanline) * width * 3];
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  std::fclose(in);

  for (double quality : {0.25, 0.9, 0.5, 0.1, 0.01, 0.001}) {
    jpeg_compress_struct c;
    jpeg_error_mgr cerr;
    c.err = jpeg_std_error(&cerr);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&c, &out, &outSize);
    c.image_width = width;
    c.image_height = height;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, std::max(1, int(quality * 100)), TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < height) {
      JSAMPROW row = &pixels[size_t(c.next_scanline) * width * 3];
      jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::string bytes(reinterpret_cast<const char*>(out), outSize);
    std::free(out);
    if (bytes.size() <= kThumbnailLimit) return bytes;
  }
  return std::nullopt;
}

[[gnu::noinline]] size_t baselineOnce(const std::string& path) {
  auto thumb = baselineThumbnail(path);
  return thumb ? thumb->size() : 0;
}

// What is wrong with the engine's thumbnails, checked after the timing: the timed picture fits
// no quality, so a timed step makes nothing whatever it did.  A smaller noisy picture that first
// fits at quality 0.01 (after four that do not) must give the baseline's bytes.
std::string wrongThumbnail() {
  constexpr const char* kFitting = "http://img.ziza.example/bench/fitting.jpg";
  const std::string path = cachePicture(kFitting, 800, 600);
  const auto expected = baselineThumbnail(path);
  if (!expected) return "the baseline made no thumbnail of the fitting picture";
  const auto made = LMEngine::thumbnailOfImageURL(kFitting);
  if (!made) return "no thumbnail of the fitting picture";
  return zeptbench::differingBytes("the fitting picture's thumbnail", *expected, *made);
}

void BM_LumiThumbnail(benchmark::State& state) {
  cachedPicture();
  size_t size = 0;
  for (auto _ : state) size = thumbnailOnce();
  if (size != 0) state.SkipWithError("a quality fitted: not every quality was tried");
  zeptbench::failOnWrongResult(state, wrongThumbnail());
}
BENCHMARK(BM_LumiThumbnail)->Unit(benchmark::kMillisecond);

void BM_LibjpegBaseline(benchmark::State& state) {
  const std::string& path = cachedPicture();
  size_t size = 0;
  for (auto _ : state) size = baselineOnce(path);
  if (size != 0) state.SkipWithError("a quality fitted: not every quality was tried");
}
BENCHMARK(BM_LibjpegBaseline)->Unit(benchmark::kMillisecond);

const zeptbench::Aims kLumiAims{
    {"BM_LumiThumbnail", zeptbench::kCpuMs, zeptbench::atMost(1.3), "BM_LibjpegBaseline"},
};

}  // namespace
