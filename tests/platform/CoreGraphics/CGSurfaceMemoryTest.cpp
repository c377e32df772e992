// Image surfaces made by CGImageSurfaceCreate against Cairo's own of the same format and size:
// the same geometry, cleared pixels, the same picture when drawn alike, Cairo's errors for sizes
// it refuses, and the memory of large ones given back when they go; middle-sized ones, which
// share huge pages, cleared again when their memory comes back, apart from each other while
// they live (made and destroyed on several threads at once) and given back when they all go.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "CoreGraphics/CGSurfaceMemory.h"

namespace {

// Draws the same few shapes into any surface.
void drawSomething(cairo_surface_t* s) {
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgba(cr, 0.9, 0.3, 0.1, 0.8);
  cairo_rectangle(cr, 3, 5, cairo_image_surface_get_width(s) / 2.0,
                  cairo_image_surface_get_height(s) / 3.0);
  cairo_fill(cr);
  cairo_set_source_rgba(cr, 0.1, 0.4, 0.9, 0.5);
  cairo_arc(cr, cairo_image_surface_get_width(s) / 2.0, cairo_image_surface_get_height(s) / 2.0,
            cairo_image_surface_get_width(s) / 4.0, 0, 6.3);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_flush(s);
}

size_t bytesOf(cairo_surface_t* s) {
  return size_t(cairo_image_surface_get_stride(s)) * size_t(cairo_image_surface_get_height(s));
}

// The process's address space in kB (VmSize in /proc/self/status).
long addressSpaceKB() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmSize:", 0) == 0) return std::stol(line.substr(7));
  return -1;
}

TEST(CGSurfaceMemory, SurfacesOfEverySizeAreClearAndDrawAsCairosOwn) {
  const struct {
    int width, height;
  } sizes[] = {{1, 1}, {120, 90}, {700, 700}, {640, 960}, {1136, 640}, {2048, 1536}};
  for (cairo_format_t format : {CAIRO_FORMAT_ARGB32, CAIRO_FORMAT_RGB24, CAIRO_FORMAT_A8}) {
    for (auto [w, h] : sizes) {
      SCOPED_TRACE(std::to_string(int(format)) + " " + std::to_string(w) + "x" + std::to_string(h));
      cairo_surface_t* ours = CGImageSurfaceCreate(format, w, h);
      cairo_surface_t* theirs = cairo_image_surface_create(format, w, h);
      ASSERT_EQ(cairo_surface_status(ours), CAIRO_STATUS_SUCCESS);
      EXPECT_EQ(cairo_image_surface_get_format(ours), format);
      EXPECT_EQ(cairo_image_surface_get_width(ours), w);
      EXPECT_EQ(cairo_image_surface_get_height(ours), h);
      EXPECT_EQ(cairo_image_surface_get_stride(ours), cairo_image_surface_get_stride(theirs));
      const unsigned char* pixels = cairo_image_surface_get_data(ours);
      size_t firstSet = 0;
      while (firstSet < bytesOf(ours) && pixels[firstSet] == 0) ++firstSet;
      EXPECT_EQ(firstSet, bytesOf(ours)) << "a byte of a new surface is not clear";
      drawSomething(ours);
      drawSomething(theirs);
      EXPECT_EQ(std::memcmp(pixels, cairo_image_surface_get_data(theirs), bytesOf(ours)), 0);
      cairo_surface_destroy(ours);
      cairo_surface_destroy(theirs);
    }
  }
}

TEST(CGSurfaceMemory, SizesCairoRefusesGiveItsErrors) {
  // Small ones, and ones past 2 MB, mapped before Cairo refuses them.
  const struct {
    int width, height;
  } sizes[] = {{-1, 10}, {10, -1}, {40000, 10}, {10, 40000}, {40000, 20}, {20, 40000}};
  for (auto [w, h] : sizes) {
    cairo_surface_t* ours = CGImageSurfaceCreate(CAIRO_FORMAT_ARGB32, w, h);
    cairo_surface_t* theirs = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    EXPECT_NE(cairo_surface_status(ours), CAIRO_STATUS_SUCCESS) << w << "x" << h;
    EXPECT_EQ(cairo_surface_status(ours), cairo_surface_status(theirs)) << w << "x" << h;
    cairo_surface_destroy(ours);
    cairo_surface_destroy(theirs);
  }
}

TEST(CGSurfaceMemory, ALargeSurfaceGivesItsMemoryBackWhenItGoes) {
  // 300 screens of 2.4 MB made and destroyed one after another: 720 MB if each were kept.
  const long before = addressSpaceKB();
  ASSERT_GT(before, 0);
  for (int i = 0; i < 300; ++i) {
    cairo_surface_t* s = CGImageSurfaceCreate(CAIRO_FORMAT_ARGB32, 640, 960);
    ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
    cairo_image_surface_get_data(s)[i] = 1;  // touched, as a picture would be
    // A reference held elsewhere keeps the pixels until the last one goes.
    cairo_surface_t* held = cairo_surface_reference(s);
    cairo_surface_destroy(s);
    EXPECT_EQ(cairo_image_surface_get_data(held)[i], 1);
    cairo_surface_destroy(held);
  }
  EXPECT_LT(addressSpaceKB() - before, 64 * 1024);
}

// Fills a surface's pixels with one byte.
void fill(cairo_surface_t* s, unsigned char value) {
  cairo_surface_flush(s);
  std::memset(cairo_image_surface_get_data(s), value, bytesOf(s));
  cairo_surface_mark_dirty(s);
}

bool allBytesAre(cairo_surface_t* s, unsigned char value) {
  const unsigned char* p = cairo_image_surface_get_data(s);
  for (size_t i = 0; i < bytesOf(s); ++i)
    if (p[i] != value) return false;
  return true;
}

TEST(CGSurfaceMemory, AMiddleSizedSurfaceMadeWhereAnotherWasIsClear) {
  // Sizes around the small end, a row's picture, and just under a huge page.
  const struct {
    int width, height;
  } sizes[] = {{20, 20},   {32, 32},  {40, 30},   {64, 64},
               {580, 151}, {100, 75}, {700, 700}, {724, 724}};
  for (auto [w, h] : sizes) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    for (int round = 0; round < 3; ++round) {
      // Of other sizes alive around it, so that its memory lies among theirs.
      cairo_surface_t* before = CGImageSurfaceCreate(CAIRO_FORMAT_ARGB32, 90, 60);
      cairo_surface_t* s = CGImageSurfaceCreate(CAIRO_FORMAT_ARGB32, w, h);
      cairo_surface_t* after = CGImageSurfaceCreate(CAIRO_FORMAT_A8, 300, 70);
      ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
      EXPECT_TRUE(allBytesAre(s, 0)) << "round " << round;
      fill(before, 0x11);
      fill(s, 0x5a);
      fill(after, 0x22);
      cairo_surface_destroy(s);
      EXPECT_TRUE(allBytesAre(before, 0x11));
      EXPECT_TRUE(allBytesAre(after, 0x22));
      cairo_surface_destroy(before);
      cairo_surface_destroy(after);
    }
  }
}

TEST(CGSurfaceMemory, MiddleSizedSurfacesOnSeveralThreadsKeepTheirOwnPixels) {
  // Each thread keeps a few surfaces of its own alive, each filled with its own byte, and
  // checks them before letting them go.
  std::vector<std::thread> threads;
  std::vector<int> spoiled(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &spoiled] {
      std::vector<std::pair<cairo_surface_t*, unsigned char>> alive;
      for (int i = 0; i < 200; ++i) {
        const int w = 64 + (i * 37 + t * 11) % 500, h = 40 + (i * 13) % 120;
        cairo_surface_t* s = CGImageSurfaceCreate(CAIRO_FORMAT_ARGB32, w, h);
        if (!allBytesAre(s, 0)) ++spoiled[size_t(t)];
        const auto value = static_cast<unsigned char>(1 + (t * 50 + i) % 250);
        fill(s, value);
        alive.emplace_back(s, value);
        if (alive.size() > 6) {
          auto [old, oldValue] = alive.front();
          if (!allBytesAre(old, oldValue)) ++spoiled[size_t(t)];
          cairo_surface_destroy(old);
          alive.erase(alive.begin());
        }
      }
      for (auto [s, value] : alive) {
        if (!allBytesAre(s, value)) ++spoiled[size_t(t)];
        cairo_surface_destroy(s);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(spoiled, std::vector<int>(4, 0));
}

TEST(CGSurfaceMemory, MiddleSizedSurfacesGiveTheirMemoryBackWhenTheyAllGo) {
  const long before = addressSpaceKB();
  ASSERT_GT(before, 0);
  for (int round = 0; round < 20; ++round) {
    // 100 rows' pictures of 350 kB alive at once: 35 MB.
    std::vector<cairo_surface_t*> rows;
    for (int i = 0; i < 100; ++i) {
      rows.push_back(CGImageSurfaceCreate(CAIRO_FORMAT_ARGB32, 580, 151));
      cairo_image_surface_get_data(rows.back())[i] = 1;
    }
    for (auto* s : rows) cairo_surface_destroy(s);
  }
  EXPECT_LT(addressSpaceKB() - before, 16 * 1024);
}

}  // namespace
