/*
 * Draws the server's pictures from names alone with cairo and keeps what it drew. Each public
 * method builds a key from kind, name and size, and hands picture() a call that draws. picture()
 * finds or makes that key's shared Picture under mutex_, and the first caller draws it under the
 * picture's own lock. Its bytes are then counted into a least-recently-asked list bounded by
 * kKeptBytes. Account avatars and channel images go to forGood_, outside that count. Photos are
 * JPEG, animations GIF and the rest PNG, and all text uses one process-wide font face.
 */
#include "server/PictureFactory.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gif_lib.h>
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace zept::server {

namespace {

// The CJK font the project installs (scripts/setup), opened through FreeType directly:
// fontconfig's lookups keep caches that are never given back.
constexpr const char* kFontFiles[] = {
    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
    "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
};

// One face for the whole process; null when no font file is found (pictures then carry no text).
cairo_font_face_t* cjkFontFace() {
  // A static local's initialiser runs once, even when threads reach it together. The first font
  // file FreeType opens is used, and the library and face stay open for the process, as the cairo
  // face draws through them.
  static cairo_font_face_t* face = []() -> cairo_font_face_t* {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return nullptr;
    for (const char* file : kFontFiles) {
      FT_Face ft = nullptr;
      if (FT_New_Face(library, file, 0, &ft) == 0)
        return cairo_ft_font_face_create_for_ft_face(ft, 0);
    }
    return nullptr;
  }();
  return face;
}

// A byte-by-byte xor-then-multiply hash, so a name gives the same colours and shapes on every
// start.
uint32_t hashOf(std::string_view s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

struct RGB {
  double r, g, b;
};

// The hue is in degrees and the rest runs from 0 to 1. For example, hsv(0, 0.35, 0.95) is sector 0
// with f = 0, so p = t = 0.6175, giving the pale red (0.95, 0.6175, 0.6175).
RGB hsv(double h, double s, double v) {
  h = std::fmod(h, 360.0) / 60.0;
  int i = static_cast<int>(h);
  double f = h - i, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  switch (i) {
    case 0:
      return {v, t, p};
    case 1:
      return {q, v, p};
    case 2:
      return {p, v, t};
    case 3:
      return {p, q, v};
    case 4:
      return {t, p, v};
    default:
      return {v, p, q};
  }
}

struct SurfaceFree {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextFree {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceFree>;
using Context = std::unique_ptr<cairo_t, ContextFree>;

// The first UTF-8 character of a text.
std::string firstCharacter(std::string_view s) {
  // The lead byte gives the length: below 0x80 one byte, 110xxxxx two, 1110xxxx three, 11110xxx
  // four, and a stray continuation byte is taken alone. 中 begins with 0xE4, so three bytes. The
  // min keeps a cut-off sequence inside the text.
  if (s.empty()) return {};
  auto c = static_cast<unsigned char>(s[0]);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  return std::string(s.substr(0, std::min(n, s.size())));
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  // A new sub-path keeps cairo from joining the current point to the shape. The quarter arcs run
  // clockwise from the top-right corner.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void centredText(cairo_t* cr, std::string_view text, double cx, double cy, double size) {
  if (text.empty()) return;
  cairo_font_face_t* face = cjkFontFace();
  // With no font found nothing is drawn, so pictures come out without letters rather than failing.
  if (!face) return;
  std::string s(text);
  cairo_set_font_face(cr, face);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t ext;
  cairo_text_extents(cr, s.c_str(), &ext);
  // The bearings shift from the ink box to cairo's drawing origin, so the ink, not the baseline,
  // is centred on (cx, cy).
  cairo_move_to(cr, cx - ext.width / 2 - ext.x_bearing, cy - ext.height / 2 - ext.y_bearing);
  cairo_show_text(cr, s.c_str());
}

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

std::string encodePNG(cairo_surface_t* surface) {
  std::string out;
  cairo_surface_flush(surface);
  cairo_surface_write_to_png_stream(surface, appendBytes, &out);
  return out;
}

std::string encodeJPEG(cairo_surface_t* surface, int quality = 85) {
  cairo_surface_flush(surface);
  int width = cairo_image_surface_get_width(surface);
  int height = cairo_image_surface_get_height(surface);
  int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* pixels = cairo_image_surface_get_data(surface);

  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  // On an RGB24 surface red, green and blue sit in bits 16-23, 8-15 and 0-7 of each 32-bit word.
  // Rows are stride bytes apart, which may exceed width * 4.
  std::string row(static_cast<size_t>(width) * 3, '\0');
  while (cinfo.next_scanline < cinfo.image_height) {
    const auto* src = reinterpret_cast<const uint32_t*>(pixels + cinfo.next_scanline * stride);
    for (int x = 0; x < width; ++x) {
      uint32_t p = src[x];  // opaque ARGB32 in native order
      row[x * 3] = char((p >> 16) & 0xFF);
      row[x * 3 + 1] = char((p >> 8) & 0xFF);
      row[x * 3 + 2] = char(p & 0xFF);
    }
    JSAMPROW rows[1] = {reinterpret_cast<JSAMPROW>(row.data())};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  // libjpeg allocated the buffer in jpeg_mem_dest, so it is copied out before the compressor is
  // destroyed and is then released with free().
  std::string out(reinterpret_cast<const char*>(buffer), size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return out;
}

// An abstract "product photo": a gradient with a few soft shapes, all from the name's hash.
void paintPhoto(cairo_t* cr, std::string_view name, int width, int height);

std::string drawPhoto(std::string_view name, int width, int height) {
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
  Context cr(cairo_create(surface.get()));
  paintPhoto(cr.get(), name, width, height);
  return encodeJPEG(surface.get());
}

int writeGifBytes(GifFileType* gif, const GifByteType* data, int length) {
  static_cast<std::string*>(gif->UserData)
      ->append(reinterpret_cast<const char*>(data), size_t(length));
  return length;
}

// An animated photo: the photo of the name with a white ball crossing it, `frames` frames of
// 0.2 s on a 6 x 7 x 6 colour cube, looping for ever.  Empty when giflib fails.
constexpr int kGifFrames = 4;
// A video's clip plays once through, as a short film does: six seconds.
constexpr int kClipFrames = 30;

std::string drawAnimatedPhoto(std::string_view name, int width, int height, int frames) {
  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, writeGifBytes, &error);
  if (!gif) return {};
  ColorMapObject* palette = GifMakeMapObject(256, nullptr);
  // Index i holds red i/42, green (i/6)%7 and blue i%6, which is six by seven by six steps in 252
  // entries. The last four entries are black. The steps are scaled up to 0..255.
  for (int i = 0; i < 256; ++i) {
    int r = i / 42, g = (i / 6) % 7, b = i % 6;
    if (i >= 252) r = g = b = 0;
    palette->Colors[i] = {GifByteType(r * 51), GifByteType(g * 255 / 6), GifByteType(b * 51)};
  }
  EGifSetGifVersion(gif, true);
  bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, palette) != GIF_ERROR;
  const unsigned char loop[3] = {1, 0, 0};
  // The NETSCAPE2.0 application block, sub-block 1, with a loop count of 0, which viewers take as
  // repeating for ever.
  ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_ERROR &&
       EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") != GIF_ERROR &&
       EGifPutExtensionBlock(gif, 3, loop) != GIF_ERROR &&
       EGifPutExtensionTrailer(gif) != GIF_ERROR;
  std::vector<GifPixelType> row(size_t(width), 0);
  for (int frame = 0; ok && frame < frames; ++frame) {
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
    Context cr(cairo_create(surface.get()));
    paintPhoto(cr.get(), name, width, height);
    // The ball's centre travels from one radius in to one radius short of the right edge. At 200 x
    // 100 with 4 frames the radius is 12 and the centres are 12, 70.7, 129.3 and 188.
    double radius = std::min(width, height) * 0.12;
    cairo_set_source_rgb(cr.get(), 1, 1, 1);
    cairo_arc(cr.get(), radius + (width - 2 * radius) * frame / (frames - 1), height / 2.0, radius,
              0, 2 * M_PI);
    cairo_fill(cr.get());
    cairo_surface_flush(surface.get());
    // Graphics control block: no disposal and no transparency, with a delay of 20 hundredths of a
    // second.
    const unsigned char gce[4] = {0, 20, 0, 0};
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce) != GIF_ERROR &&
         EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) != GIF_ERROR;
    const unsigned char* pixels = cairo_image_surface_get_data(surface.get());
    int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; ok && y < height; ++y) {
      const auto* src = reinterpret_cast<const uint32_t*>(pixels + y * stride);
      for (int x = 0; x < width; ++x) {
        uint32_t p = src[x];
        // Each channel is rounded to the cube's steps, which then form the index. For example,
        // 0xC88040 gives red (200*5+127)/255 = 4, green (128*6+127)/255 = 3 and blue
        // (64*5+127)/255 = 1. That is index 4*42 + 3*6 + 1 = 187, whose palette colour is (204,
        // 127, 51).
        int r = int(((p >> 16) & 0xFF) * 5 + 127) / 255, g = int(((p >> 8) & 0xFF) * 6 + 127) / 255,
            b = int((p & 0xFF) * 5 + 127) / 255;
        row[size_t(x)] = GifPixelType(r * 42 + g * 6 + b);
      }
      ok = EGifPutLine(gif, row.data(), width) != GIF_ERROR;
    }
  }
  // The file is closed after a failed step too. Any failure gives an empty string rather than a
  // cut-off GIF.
  if (EGifCloseFile(gif, &error) == GIF_ERROR) ok = false;
  GifFreeMapObject(palette);
  return ok ? out : std::string();
}

// A banner is a photo like any other: the lists draw no caption over it, so it has no band for
// one.
void paintPhoto(cairo_t* cr, std::string_view name, int width, int height) {
  // The hash's remainder by 360 sets the hue. The gradient runs corner to corner, from a pale tint
  // to a deeper one 40 degrees round.
  uint32_t h = hashOf(name);
  double hue = h % 360;
  RGB a = hsv(hue, 0.35, 0.95), b = hsv(hue + 40, 0.55, 0.75);
  cairo_pattern_t* grad = cairo_pattern_create_linear(0, 0, width, height);
  cairo_pattern_add_color_stop_rgb(grad, 0, a.r, a.g, a.b);
  cairo_pattern_add_color_stop_rgb(grad, 1, b.r, b.g, b.b);
  cairo_set_source(cr, grad);
  cairo_paint(cr);
  cairo_pattern_destroy(grad);
  // A linear congruential sequence seeded with the hash places five circles. The bits above the
  // lowest eight, modulo 1000, give a fraction from 0 to 0.999. Radii run from 8% to almost 30% of
  // the shorter side, and each circle's hue is 50 degrees past the one before.
  uint32_t r = h;
  for (int i = 0; i < 5; ++i) {
    r = r * 1103515245u + 12345u;
    double cx = (r >> 8) % 1000 / 1000.0 * width;
    r = r * 1103515245u + 12345u;
    double cy = (r >> 8) % 1000 / 1000.0 * height;
    r = r * 1103515245u + 12345u;
    double rad = (0.08 + (r >> 8) % 1000 / 1000.0 * 0.22) * std::min(width, height);
    RGB c = hsv(hue + 90 + i * 50, 0.5, 0.95);
    cairo_set_source_rgba(cr, c.r, c.g, c.b, 0.55);
    cairo_arc(cr, cx, cy, rad, 0, 2 * M_PI);
    cairo_fill(cr);
  }
}

std::string drawAvatar(std::string_view name, std::string_view label, int size) {
  // ARGB32 leaves the corners outside the rounded square transparent, and the PNG keeps that. The
  // colour follows the name and the letter follows the label.
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size));
  Context cr(cairo_create(surface.get()));
  RGB c = hsv(hashOf(name) % 360, 0.55, 0.8);
  roundedRect(cr.get(), 0, 0, size, size, size * 0.12);
  cairo_set_source_rgb(cr.get(), c.r, c.g, c.b);
  cairo_fill(cr.get());
  cairo_set_source_rgb(cr.get(), 1, 1, 1);
  centredText(cr.get(), firstCharacter(label), size / 2.0, size / 2.0, size * 0.52);
  return encodePNG(surface.get());
}

// Relative luminance of a colour, as the accessibility guidelines define it.
double luminanceOf(RGB c) {
  auto linear = [](double v) {
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

// A channel screen's title: the name in white on a rounded tab of the channel's hue, as the
// bundle's own channels have it (24 points high, the height the title bar shows it at; as wide
// as the name needs and at least 100 points).  The tab is opaque and dark enough for white to
// read at 4.5 : 1 (a luminance of 0.16 at most), so the title reads on the day bar and on the
// night one alike; the bar shows through only beyond its rounded corners.
std::string drawTitleTab(std::string_view label, int hue, int scale) {
  constexpr double kMostLuminance = 0.16;
  RGB tab = hsv(hue, 0.62, 0.66);
  // Value drops by 0.01 until the luminance is at most 0.16. Against white that gives at least (1
  // + 0.05) / (0.16 + 0.05) = 5 : 1.
  for (double v = 0.66; luminanceOf(tab) > kMostLuminance && v > 0; v -= 0.01)
    tab = hsv(hue, 0.62, v);
  const double fontSize = 15.0 * scale;
  double textWidth = 0;
  // The text is measured on a one-pixel surface first, because the picture's width depends on it.
  // With no font or no label the width is 0.
  if (cairo_font_face_t* face = cjkFontFace(); face && !label.empty()) {
    Surface probe(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
    Context measure(cairo_create(probe.get()));
    cairo_set_font_face(measure.get(), face);
    cairo_set_font_size(measure.get(), fontSize);
    cairo_text_extents_t ext;
    cairo_text_extents(measure.get(), std::string(label).c_str(), &ext);
    textWidth = ext.x_advance;
  }
  // Whole points: the app scales the picture to the bar's height.
  int points = std::max(100, static_cast<int>(std::ceil(textWidth / scale)) + 32);
  // At scale 2, a 180-pixel advance is 90 points, and 32 more makes 122, already even, so the
  // picture is 244 x 48. A short label stays at 100 points, and an odd count gains one.
  points += points % 2;
  int w = points * scale, h = 24 * scale;
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
  Context cr(cairo_create(surface.get()));
  roundedRect(cr.get(), 0, 0, w, h, 6.0 * scale);
  cairo_set_source_rgb(cr.get(), tab.r, tab.g, tab.b);
  cairo_fill(cr.get());
  cairo_set_source_rgb(cr.get(), 1, 1, 1);
  centredText(cr.get(), label, w / 2.0, h / 2.0, fontSize);
  return encodePNG(surface.get());
}

std::string drawChannel(std::string_view kind, int channelId, std::string_view label, int scale,
                        int edition) {
  // The hue steps 47 degrees per channel and 120 per edition. Channel 3 of edition 1 is (141 +
  // 120) % 360 = 261.
  const int hue = (channelId * 47 + edition * 120) % 360;
  RGB base = hsv(hue, 0.6, 0.85);
  bool night = kind == "tuijian_theme1";
  if (night) base = hsv(hue, 0.5, 0.45);
  // The title tab is sized by its text, so it returns before the fixed sizes below are set.
  if (kind == "navigation") return drawTitleTab(label, hue, scale);
  int w = 57, h = 57;
  if (kind == "background") w = h = 145;
  if (kind == "tuijian" || night) w = h = 60;
  w *= scale;
  h *= scale;
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
  Context cr(cairo_create(surface.get()));
  if (kind == "background") {
    cairo_set_source_rgb(cr.get(), base.r, base.g, base.b);
    cairo_paint(cr.get());
    cairo_set_source_rgba(cr.get(), 1, 1, 1, 0.12);
    // Stripes every 12 points rise at 45 degrees from the bottom edge. Starting h to the left lets
    // the early ones still cross the picture's left part. All are stroked at once in 12% white.
    for (int i = -h; i < w; i += 12 * scale) {
      cairo_move_to(cr.get(), i, h);
      cairo_line_to(cr.get(), i + h, 0);
    }
    cairo_set_line_width(cr.get(), 3.0 * scale);
    cairo_stroke(cr.get());
    return encodePNG(surface.get());
  }
  roundedRect(cr.get(), 0, 0, w, h, 10.0 * scale);
  cairo_set_source_rgb(cr.get(), base.r, base.g, base.b);
  cairo_fill(cr.get());
  cairo_set_source_rgb(cr.get(), 1, 1, 1);
  centredText(cr.get(), firstCharacter(label), w / 2.0, h / 2.0, h * 0.55);
  return encodePNG(surface.get());
}

}  // namespace

bool PictureFactory::isChannelImageKind(std::string_view kind) {
  return kind == "icon" || kind == "background" || kind == "navigation" || kind == "tuijian" ||
         kind == "tuijian_theme1";
}

std::string PictureFactory::picture(std::string key, bool forGood,
                                    const std::function<std::string()>& draw) {
  // Only the lookup holds mutex_. On a hit, splice moves the entry to the front of recent_ while
  // leaving byKey_'s iterators valid.
  std::shared_ptr<Picture> picture;
  {
    locks::MutexLock lock(mutex_);
    if (forGood) {
      auto& kept = forGood_[key];
      if (!kept) kept = std::make_shared<Picture>();
      picture = kept;
    } else if (auto it = byKey_.find(key); it != byKey_.end()) {
      recent_.splice(recent_.begin(), recent_, it->second);
      picture = it->second->picture;
    } else {
      picture = std::make_shared<Picture>();
      recent_.push_front({key, picture, 0});
      byKey_.emplace(key, recent_.begin());
    }
  }
  std::string bytes;
  bool drawn = false;
  {
    // Callers asking for the same key wait here and then take the bytes of whoever drew them,
    // while other keys go on. The lambdas capture by reference, which holds because draw() runs
    // before picture() returns.
    locks::MutexLock drawing(picture->drawing);
    if (!picture->bytes) {
      // Kept in no more room than its bytes: an encoder's output grows by doubling.
      picture->bytes = draw();
      picture->bytes->shrink_to_fit();
      drawn = true;
    }
    bytes = *picture->bytes;
  }
  // Only the caller that drew counts the bytes, so each picture is counted once. Kept-for-good
  // pictures are not counted.
  if (!drawn || forGood) return bytes;
  // Counted once drawn, while it is still kept; the least recently asked go past the bound.
  locks::MutexLock lock(mutex_);
  auto it = byKey_.find(key);
  // While the picture was being drawn, its entry may have been pushed out or the key made anew. In
  // that case the picture is not counted.
  if (it == byKey_.end() || it->second->picture != picture) return bytes;
  it->second->counted = bytes.size() + key.size() + sizeof(Recent) + sizeof(Picture);
  keptBytes_ += it->second->counted;
  // Entries go from the back, the least recently asked, and undrawn ones count 0. One entry stays
  // even when it alone exceeds the bound. A dropped Picture lives on for callers already holding
  // it.
  while (keptBytes_ > kKeptBytes && recent_.size() > 1) {
    keptBytes_ -= recent_.back().counted;
    byKey_.erase(recent_.back().key);
    recent_.pop_back();
  }
  return bytes;
}

std::string PictureFactory::photoJPEG(std::string_view name, int width, int height) {
  return picture(
      "photo:" + std::string(name) + ":" + std::to_string(width) + "x" + std::to_string(height),
      false, [&] { return drawPhoto(name, width, height); });
}

std::string PictureFactory::photoGIF(std::string_view name, int width, int height) {
  return animated("gif:", name, width, height, kGifFrames);
}

std::string PictureFactory::videoClipGIF(std::string_view name, int width, int height) {
  return animated("clip:", name, width, height, kClipFrames);
}

std::string PictureFactory::animated(std::string_view kind, std::string_view name, int width,
                                     int height, int frames) {
  return picture(std::string(kind) + std::string(name) + ":" + std::to_string(width) + "x" +
                     std::to_string(height),
                 false, [&] { return drawAnimatedPhoto(name, width, height, frames); });
}

// Drawn like a photo, but under its own key prefix, so it is kept apart from photos.
std::string PictureFactory::bannerJPEG(std::string_view name, int width, int height) {
  return picture(
      "banner:" + std::string(name) + ":" + std::to_string(width) + "x" + std::to_string(height),
      false, [&] { return drawPhoto(name, width, height); });
}

std::string PictureFactory::avatarPNG(std::string_view name, std::string_view label, int size) {
  return picture("avatar:" + std::string(name) + ":" + std::to_string(size), false,
                 [&] { return drawAvatar(name, label, size); });
}

std::string PictureFactory::accountAvatarPNG(int64_t id, std::string_view screenName) {
  const std::string name = std::to_string(id);
  return picture("avatar:" + name + ":" + std::to_string(kAccountAvatarSize), true,
                 [&] { return drawAvatar(name, screenName, kAccountAvatarSize); });
}

std::string PictureFactory::channelPNG(std::string_view kind, int channelId, std::string_view label,
                                       int scale, int edition) {
  return picture("channel:" + std::string(kind) + ":" + std::to_string(channelId) + ":" +
                     std::to_string(scale) + ":" + std::to_string(edition),
                 true, [&] { return drawChannel(kind, channelId, label, scale, edition); });
}

}  // namespace zept::server
