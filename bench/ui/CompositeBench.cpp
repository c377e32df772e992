// Compositing a 320 × 480 window at scale 2 holding 50 labels (white plates with a line of
// mixed CJK and Latin text, cut at the tail) and 20 pictures, beside drawing the same plates,
// texts and pictures straight into a Cairo surface with Pango, timed side by side
// (support/SideBySide.h: interleaved, alternating which goes first; each side's frame size
// checked equal).  The status bar is hidden: the window alone is composited, as the plain
// drawing draws it.  Ratios:
//   CompositeWindowCold  wall_ratio = a frame in which every label draws its text again / the
//                        plain drawing (aim: at most 1.3)
//   CompositeWindowWarm  wall_ratio = a frame of views whose drawings are kept (the usual frame)
//                        / the plain drawing
// The plain drawing is the least such a frame can cost: one reused PangoLayout over the same
// font configuration, the pictures painted from their surfaces.
// Peer: plain Cairo and Pango draw the same plates, texts and pictures into a surface of the
// same size, with nothing kept between frames, so the cold frame compares like with like.
// After the timing the window's frame must be, pixel for pixel, the one plain Cairo and Pango
// draw as a label lays its line out (expectedFrame).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "UIKit/UIApplication.h"
#include "UIKit/UIApplicationDriver.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIWindow.h"
#include "support/Aims.h"
#include "support/BenchMode.h"
#include "support/BundledPango.h"
#include "support/PangoLines.h"
#include "support/SamePixels.h"
#include "support/SideBySide.h"
#include "support/WrongResult.h"

namespace {

constexpr double kScale = 2;
constexpr double kFontSize = 13;
constexpr const char* kEllipsis = "\u2026";

struct Item {
  CGRect frame;
  std::string text;  // empty for a picture
};

// 20 rows of 24 points: a 20 × 20 picture, then three labels (rows 0-9) or two (rows 10-19).
std::vector<Item> layout() {
  static const char* texts[] = {"要闻 Headlines today",     "孕婴童资讯 · Mother & Baby",
                                "行业订阅 Industry feeds",  "微博墙 Microblog wall",
                                "产品评测 Product reviews", "母婴行业观察 Market watch"};
  std::vector<Item> items;
  int t = 0;
  for (int row = 0; row < 20; ++row) {
    CGFloat y = 2 + row * 24;
    items.push_back({CGRectMake(4, y, 20, 20), ""});
    int labels = row < 10 ? 3 : 2;
    CGFloat width = (320 - 30 - 4 * labels) / labels;
    for (int i = 0; i < labels; ++i)
      items.push_back({CGRectMake(30 + i * (width + 4), y + 2, width, 18), texts[t++ % 6]});
  }
  return items;
}

// A 40 × 40 pixel picture: a coloured tile with a lighter square.
cairo_surface_t* tileSurface() {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 40);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 0.2, 0.45, 0.8);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0.9, 0.8, 0.3);
  cairo_rectangle(cr, 10, 10, 20, 20);
  cairo_fill(cr);
  cairo_destroy(cr);
  return s;
}

// A white frame of the window's pixels, its user space in points, Pango's context following it.
cairo_t* whiteFrame(cairo_surface_t* frame, PangoContext* context) {
  cairo_t* cr = cairo_create(frame);
  cairo_scale(cr, kScale, kScale);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  pango_cairo_update_context(cr, context);
  return cr;
}

// The 40 × 40 picture painted over an item's frame.
void paintPicture(cairo_t* cr, cairo_surface_t* tile, const CGRect& f) {
  cairo_save(cr);
  cairo_translate(cr, f.origin.x, f.origin.y);
  cairo_scale(cr, f.size.width / 40, f.size.height / 40);
  cairo_set_source_surface(cr, tile, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_restore(cr);
}

// Pango and Cairo on their own.
struct PlainDrawing {
  PlainDrawing() {
    layout = pango.newLayout(kFontSize);
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    tile = tileSurface();
  }
  ~PlainDrawing() {
    cairo_surface_destroy(tile);
    g_object_unref(layout);
  }
  // The frame's size in pixels.
  std::pair<size_t, size_t> draw(const std::vector<Item>& items) {
    cairo_surface_t* frame = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 640, 960);
    cairo_t* cr = whiteFrame(frame, pango.context);
    for (const Item& it : items) {
      const CGRect& f = it.frame;
      if (it.text.empty()) {
        paintPicture(cr, tile, f);
        continue;
      }
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_rectangle(cr, f.origin.x, f.origin.y, f.size.width, f.size.height);
      cairo_fill(cr);
      pango_layout_set_width(layout, int(f.size.width * PANGO_SCALE));
      pango_layout_set_text(layout, it.text.data(), int(it.text.size()));
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_move_to(cr, f.origin.x, f.origin.y);
      pango_cairo_show_layout(cr, layout);
    }
    cairo_destroy(cr);
    cairo_surface_flush(frame);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(frame));
    std::pair<size_t, size_t> size{cairo_image_surface_get_width(frame),
                                   cairo_image_surface_get_height(frame)};
    cairo_surface_destroy(frame);
    return size;
  }
  BundledPango pango;
  PangoLayout* layout;
  cairo_surface_t* tile;
};

// The window of the items, drawn once.
struct Shown {
  std::shared_ptr<UIWindow> window;
  std::vector<std::shared_ptr<UILabel>> labels;
  explicit Shown(const std::vector<Item>& items) {
    // The window alone, as the plain drawing draws it: no status bar over its first row.
    UIApplication::sharedApplication()->setStatusBarHidden(true);
    window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->setBackgroundColor(UIColor::whiteColor());
    window->makeKeyAndVisible();
    cairo_surface_t* tile = tileSurface();
    auto picture = UIImage::imageWithCGImage(CGImage::createWithSurface(tile), 2);
    cairo_surface_destroy(tile);
    for (const Item& it : items) {
      if (it.text.empty()) {
        auto view = std::make_shared<UIImageView>(it.frame);
        view->setImage(picture);
        window->addSubview(view);
      } else {
        auto label = std::make_shared<UILabel>(it.frame);
        label->setFont(UIFont::systemFontOfSize(kFontSize));
        label->setText(it.text);
        window->addSubview(label);
        labels.push_back(label);
      }
    }
    window->compositeFrame();  // first drawings and caches
  }
  ~Shown() { UIApplicationDriver::reset(); }
  // A frame's size in pixels.
  std::pair<size_t, size_t> frame() {
    CGImageRef image = window->compositeFrame();
    return image ? std::pair{image->width(), image->height()} : std::pair<size_t, size_t>{};
  }
};

// The frame the window should show, drawn by plain Cairo and Pango as a label lays out its one
// line: the text vertically centred on whole points (the face's line height rounded up), cut
// at its tail to the last characters that fit beside "…".
cairo_surface_t* expectedFrame(const std::vector<Item>& items) {
  BundledPango pango;
  pango_context_set_round_glyph_positions(pango.context, FALSE);
  PangoLayout* layout = pango.newLayout(kFontSize);
  const double lineHeight = zeptbench::wholeLineHeight(layout);
  cairo_surface_t* tile = tileSurface();
  cairo_surface_t* frame = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 640, 960);
  cairo_t* cr = whiteFrame(frame, pango.context);
  pango_layout_context_changed(layout);
  auto width = [&](const std::string& text) {
    pango_layout_set_text(layout, text.data(), int(text.size()));
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    return double(logical.width) / PANGO_SCALE;
  };
  for (const Item& it : items) {
    const CGRect& f = it.frame;
    if (it.text.empty()) {
      paintPicture(cr, tile, f);
      continue;
    }
    // The characters kept, then "…" after them where some were left out.
    std::string kept = it.text;
    const double room = f.size.width - width(kEllipsis);
    const bool cut = width(kept) > f.size.width;
    while (cut && !kept.empty() && width(kept) > room) {
      while ((kept.back() & 0xC0) == 0x80) kept.pop_back();
      kept.pop_back();
    }
    const double x = f.origin.x, y = f.origin.y + std::floor((f.size.height - lineHeight) / 2);
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (const auto& [text, at] :
         {std::pair{kept, x}, std::pair{std::string(cut ? kEllipsis : ""), x + width(kept)}}) {
      if (text.empty()) continue;
      pango_layout_set_text(layout, text.data(), int(text.size()));
      cairo_move_to(cr, at, y);
      pango_cairo_show_layout(cr, layout);
    }
  }
  cairo_destroy(cr);
  cairo_surface_destroy(tile);
  g_object_unref(layout);
  return frame;
}

// The window's frame after the timing (drawn again from what the timed frames left: nothing
// changed since) against the frame expected.
std::string wrongFrame(Shown& shown, const std::vector<Item>& items) {
  CGImageRef made = shown.window->compositeFrame();
  cairo_surface_t* expected = expectedFrame(items);
  std::string wrong =
      zeptbench::differingPixels("the window's frame", zeptbench::pixelsOf(expected),
                                 made ? zeptbench::pixelsOf(made->surface()) : zeptbench::Pixels{});
  cairo_surface_destroy(expected);
  return wrong;
}

// Each side answers the size of the frame it drew.
void BM_CompositeWindowCold(benchmark::State& state) {
  const std::vector<Item> items = layout();
  PlainDrawing plain;
  Shown shown(items);
  zeptbench::sideBySide(
      state, [&] { return shown.frame(); }, [&] { return plain.draw(items); },
      [&](bool oursNext) {
        if (oursNext)
          for (auto& label : shown.labels) label->setNeedsDisplay();
      });
  zeptbench::failOnWrongResult(state, wrongFrame(shown, items));
}
const zeptbench::Aims kCompositeAims{
    {"BM_CompositeWindowCold", "wall_ratio", zeptbench::atMost(1.3)},
};

BENCHMARK(BM_CompositeWindowCold)
    ->Iterations(zeptbench::iterations(300))
    ->Unit(benchmark::kMicrosecond);

void BM_CompositeWindowWarm(benchmark::State& state) {
  const std::vector<Item> items = layout();
  PlainDrawing plain;
  Shown shown(items);
  zeptbench::sideBySide(
      state, [&] { return shown.frame(); }, [&] { return plain.draw(items); });
  zeptbench::failOnWrongResult(state, wrongFrame(shown, items));
}
BENCHMARK(BM_CompositeWindowWarm)
    ->Iterations(zeptbench::iterations(300))
    ->Unit(benchmark::kMicrosecond);

}  // namespace
