// The Lumi share's thumbnail of a cached picture of about 3 MB (LMEngine::thumbnailOfImageURL)
// against plain libjpeg decoding the file once and encoding it at each quality the size test
// tries (0.25, 0.9, 0.5, 0.1, 0.01, 0.001) until one fits 32,768 bytes.  The target is at most
// 1.3 times the baseline's instructions.  The picture is noise that no quality fits: both try
// every quality and end with nothing, which each benchmark checks after its timing.
//
//   valgrind --tool=callgrind --toggle-collect='*thumbnailOnce*'
//     build/default/bench/social/social_bench --benchmark_filter=Thumbnail
//     --benchmark_min_time=1x    (and '*baselineOnce*' with --benchmark_filter=Baseline)
#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "UIKit/UIColor.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImage.h"
#include "core/UIFilePath.h"
#include "screens/social/lumi/LMEngine.h"

namespace {

constexpr const char* kURL = "http://img.ziza.example/bench/large.jpg";
constexpr size_t kThumbnailLimit = 32768;

// A noisy 2048 x 1536 picture written as JPEG at quality 0.95 into the picture cache.
const std::string& cachedPicture() {
  static const std::string path = [] {
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(2048, 1536), true, 1);
    auto ctx = UIGraphicsGetCurrentContext();
    std::mt19937 random(11);
    for (int y = 0; y < 1536; y += 2)
      for (int x = 0; x < 2048; x += 2) {
        ctx->setFillColorWithColor(UIColor::colorWithRed((random() % 256) / 255.0,
                                                         (random() % 256) / 255.0,
                                                         (random() % 256) / 255.0, 1)
                                       ->CGColor());
        ctx->fillRect(CGRectMake(x, y, 2, 2));
      }
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    std::string file = *UIFilePath::getImageWithPath(kURL, 0);
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    std::ofstream(file, std::ios::binary) << *UIImageJPEGRepresentation(image, 0.95);
    return file;
  }();
  return path;
}

[[gnu::noinline]] size_t thumbnailOnce() {
  auto thumb = LMEngine::thumbnailOfImageURL(kURL);
  benchmark::DoNotOptimize(thumb);
  return thumb ? thumb->size() : 0;
}

[[gnu::noinline]] size_t baselineOnce(const std::string& path) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return 0;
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
    size_t size = outSize;
    std::free(out);
    if (size <= kThumbnailLimit) return size;
  }
  return 0;
}

void BM_LumiThumbnail(benchmark::State& state) {
  cachedPicture();
  size_t size = 0;
  for (auto _ : state) size = thumbnailOnce();
  if (size != 0) state.SkipWithError("a quality fitted: not every quality was tried");
}
BENCHMARK(BM_LumiThumbnail)->Unit(benchmark::kMillisecond);

void BM_LibjpegBaseline(benchmark::State& state) {
  const std::string& path = cachedPicture();
  size_t size = 0;
  for (auto _ : state) size = baselineOnce(path);
  if (size != 0) state.SkipWithError("a quality fitted: not every quality was tried");
}
BENCHMARK(BM_LibjpegBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
