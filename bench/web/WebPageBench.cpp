// A 100 KB article, as the full-article reader shows it (its reading style sheet, a picture,
// paragraphs of Chinese with some Latin), from its bytes to its first drawn frame (the first
// tile of 512 points, at scale 2).  Aims:
//   BM_ArticleToFirstFrame  wall_ratio, cpu_ratio <= 1.6: ours over litehtml alone, making and
//                           laying out the same page with a container that measures text by
//                           counting characters and draws nothing (the least litehtml costs).
//   BM_MainThreadFirstFrame main_thread_ms <= 16: the CPU time the web view spends on the main
//                           thread for a large page, whose making and layout run on a worker:
//                           the page's text and controls read, its background, its first tile
//                           drawn (the thread's own CPU clock, so a busy machine does not count).
// After every timed step the pages it made are checked to hold the whole article: the same
// text on both sides, less blanks, and a page taller than a screen; a side that did less fails
// the benchmark.  The controls and background the main thread read last must be litehtml's form
// controls of the page (none) and the colour of the page in the plain path's tile.  After the
// timing the last first tile ours drew must be, pixel for pixel, the tile litehtml draws of the
// same page through a plain container drawing with Cairo and Pango (DrawingContainer). Under
// callgrind, the inclusive counts of oursFirstFrame and peerFirstFrame compare the two sides by
// instructions:
//   ZEPT_BENCH_SHORT=1 valgrind --tool=callgrind --callgrind-out-file=web.cg
//     build/default/bench/web/web_bench --benchmark_filter=ArticleToFirstFrame
//   (one command line)
//   for f in web.cg.*; do callgrind_annotate --inclusive=yes $f; done |
//     grep -E "oursFirstFrame|peerFirstFrame"
// Each side is written to a dump of its own (web.cg.1, web.cg.2, ...); web.cg holds only the
// start-up.
#include <benchmark/benchmark.h>
#include <litehtml.h>
#include <time.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CoreGraphics/CGContext.h"
#include "WebCore/WebMasterStyleSheet.h"
#include "WebCore/WebPage.h"
#include "support/Aims.h"
#include "support/BenchMode.h"
#include "support/BundledPango.h"
#include "support/PangoLines.h"
#include "support/SamePixels.h"
#include "support/SideBySide.h"
#include "support/WrongResult.h"

namespace {

std::string readingSheet() {
  std::ifstream in(ZEPT_READING_CSS);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string article() {
  static const std::string kParagraph =
      "据行业协会最新统计，今年上半年母婴用品线上销售额同比增长百分之二十三点五，其中纸尿裤、"
      "奶粉和婴儿辅食三大品类贡献了超过六成的增量。业内人士认为，渠道下沉与会员运营是增长的两大"
      "引擎，而 O2O 门店 and online shops keep 12.5% of the market share in 2013. "
      "多家连锁门店表示，将在下半年继续加大社区店的布局力度。";
  std::string html =
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\" /><title>上半年母婴行业盘点</title>"
      "<link rel=\"stylesheet\" type=\"text/css\" "
      "href=\"http://bench.example/css/readability.css\" />"
      "</head><body><div id=\"readOverlay\" class=\"style-newspaper\"><div id=\"readInner\">"
      "<h1>上半年母婴行业盘点：细分品类成增长引擎</h1><div class=\"byline\">母婴商业评论 · "
      "2013-06-06 "
      "15:10</div><div class=\"picture\"><img src=\"http://bench.example/pic.jpg\" /></div>";
  while (html.size() < 100 * 1024) html += "<p>" + kParagraph + "</p>\n";
  html +=
      "<div class=\"origin\"><a href=\"http://bench.example/news/a.html\">阅读原文</a></div>"
      "</div></div></body></html>";
  return html;
}

// litehtml alone: text measured by counting characters, nothing drawn.
class NullContainer : public litehtml::document_container {
 public:
  litehtml::uint_ptr create_font(const char*, int size, int, litehtml::font_style, unsigned,
                                 litehtml::font_metrics* fm) override {
    if (fm) {
      fm->ascent = size * 4 / 5;
      fm->descent = size - fm->ascent;
      fm->height = size + size / 4;
      fm->x_height = size / 2;
    }
    return litehtml::uint_ptr(size);
  }
  void delete_font(litehtml::uint_ptr) override {}
  int text_width(const char* text, litehtml::uint_ptr font) override {
    int chars = 0;
    for (const char* p = text; *p; ++p) chars += (*p & 0xC0) != 0x80;
    return chars * int(font);
  }
  void draw_text(litehtml::uint_ptr, const char*, litehtml::uint_ptr, litehtml::web_color,
                 const litehtml::position&) override {}
  int pt_to_px(int pt) const override { return pt * 4 / 3; }
  int get_default_font_size() const override { return 16; }
  const char* get_default_font_name() const override { return "sans-serif"; }
  void draw_list_marker(litehtml::uint_ptr, const litehtml::list_marker&) override {}
  void load_image(const char*, const char*, bool) override {}
  void get_image_size(const char*, const char*, litehtml::size& sz) override {
    sz.width = 440;
    sz.height = 330;
  }
  void draw_background(litehtml::uint_ptr, const litehtml::background_paint&) override {}
  void draw_borders(litehtml::uint_ptr, const litehtml::borders&, const litehtml::position&,
                    bool) override {}
  void set_caption(const char*) override {}
  void set_base_url(const char*) override {}
  void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
  void on_anchor_click(const char*, const litehtml::element::ptr&) override {}
  void set_cursor(const char*) override {}
  void transform_text(litehtml::tstring&, litehtml::text_transform) override {}
  void import_css(litehtml::tstring& text, const litehtml::tstring&, litehtml::tstring&) override {
    text = sheet;
  }
  void set_clip(const litehtml::position&, const litehtml::border_radiuses&, bool, bool) override {}
  void del_clip() override {}
  void get_client_rect(litehtml::position& client) const override {
    client = litehtml::position(0, 0, 320, 480);
  }
  std::shared_ptr<litehtml::element> create_element(
      const char*, const litehtml::string_map&,
      const std::shared_ptr<litehtml::document>&) override {
    return nullptr;
  }
  void get_media_features(litehtml::media_features& media) const override {
    media.type = litehtml::media_type_screen;
    media.width = media.device_width = 320;
    media.height = media.device_height = 480;
  }
  void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override {
    language = "zh";
    culture = "CN";
  }
  std::string sheet;
};

// litehtml with a plain container of this benchmark's own drawing with Cairo and Pango: the
// slow plain path to the tile the page should draw.  Its fonts are the bundled face as the app's
// text measuring gives them (a line of whole points, the face's ascent rounded, widths of whole
// points rounded), its text is drawn by Pango from the top left of its box, its backgrounds are
// filled and its pictures stretched over their boxes.  The article has no lists, borders or
// rounded corners.
class DrawingContainer : public NullContainer {
 public:
  DrawingContainer() { pango_context_set_round_glyph_positions(pango.context, FALSE); }
  ~DrawingContainer() {
    for (PangoLayout* layout : fonts) g_object_unref(layout);
  }

  litehtml::uint_ptr create_font(const char*, int size, int weight, litehtml::font_style italic,
                                 unsigned decoration, litehtml::font_metrics* fm) override {
    PangoLayout* layout = pango.newLayout(std::clamp(size, 1, 400));
    PangoFontDescription* font =
        pango_font_description_copy(pango_layout_get_font_description(layout));
    pango_font_description_set_weight(font,
                                      weight >= 600 ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(
        font, italic == litehtml::fontStyleItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_layout_set_font_description(layout, font);
    PangoFontMetrics* metrics = pango_context_get_metrics(pango.context, font, nullptr);
    const int height = std::max(1, int(zeptbench::wholeLineHeight(layout)));
    const int ascent = std::clamp(
        int(std::lround(double(pango_font_metrics_get_ascent(metrics)) / PANGO_SCALE)), 0, height);
    pango_font_metrics_unref(metrics);
    pango_font_description_free(font);
    if (fm) {
      // The top of an "x" above the baseline.
      pango_layout_set_text(layout, "x", 1);
      PangoRectangle ink;
      pango_layout_get_extents(layout, &ink, nullptr);
      const double baseline = double(pango_layout_get_baseline(layout)) / PANGO_SCALE;
      fm->ascent = ascent;
      fm->descent = height - ascent;
      fm->height = height;
      fm->x_height = std::max(1, int(std::lround(baseline - double(ink.y) / PANGO_SCALE)));
      fm->draw_spaces = decoration != litehtml::font_decoration_none;
    }
    fonts.push_back(layout);
    return fonts.size();
  }
  int text_width(const char* text, litehtml::uint_ptr font) override {
    PangoLayout* layout = fonts[font - 1];
    pango_layout_set_text(layout, text, -1);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    return int(std::lround(double(logical.width) / PANGO_SCALE));
  }
  void draw_text(litehtml::uint_ptr hdc, const char* text, litehtml::uint_ptr font,
                 litehtml::web_color color, const litehtml::position& pos) override {
    if (!*text || color.alpha == 0) return;
    auto* cr = reinterpret_cast<cairo_t*>(hdc);
    PangoLayout* layout = fonts[font - 1];
    pango_layout_set_text(layout, text, -1);
    cairo_set_source_rgba(cr, color.red / 255.0, color.green / 255.0, color.blue / 255.0,
                          color.alpha / 255.0);
    cairo_move_to(cr, pos.x, pos.y);
    pango_cairo_show_layout(cr, layout);
  }
  void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override {
    auto* cr = reinterpret_cast<cairo_t*>(hdc);
    const auto& box = bg.clip_box;
    if (bg.color.alpha > 0) {
      cairo_set_source_rgba(cr, bg.color.red / 255.0, bg.color.green / 255.0, bg.color.blue / 255.0,
                            bg.color.alpha / 255.0);
      cairo_rectangle(cr, box.x, box.y, box.width, box.height);
      cairo_fill(cr);
    }
    if (bg.image.empty() || !picture) return;
    const int w = bg.image_size.width, h = bg.image_size.height;
    cairo_save(cr);
    cairo_rectangle(cr, box.x, box.y, box.width, box.height);
    cairo_clip(cr);
    cairo_translate(cr, bg.position_x, bg.position_y);
    cairo_scale(cr, double(w) / cairo_image_surface_get_width(picture),
                double(h) / cairo_image_surface_get_height(picture));
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_rectangle(cr, 0, 0, cairo_image_surface_get_width(picture),
                    cairo_image_surface_get_height(picture));
    cairo_fill(cr);
    cairo_restore(cr);
  }
  void set_clip(const litehtml::position& pos, const litehtml::border_radiuses&, bool,
                bool) override {
    if (!drawing) return;
    cairo_save(drawing);
    cairo_rectangle(drawing, pos.x, pos.y, pos.width, pos.height);
    cairo_clip(drawing);
  }
  void del_clip() override {
    if (drawing) cairo_restore(drawing);
  }

  BundledPango pango;
  std::vector<PangoLayout*> fonts;
  cairo_surface_t* picture = nullptr;
  cairo_t* drawing = nullptr;
};

struct Fixture {
  std::string html = article();
  std::string sheet = readingSheet();
  CGImageRef picture;
  litehtml::context context;
  Fixture() {
    context.load_master_stylesheet(std::string(webcore::masterStyleSheet()).c_str());
    auto ctx = CGContext::createImageContext(CGSizeMake(440, 330), 1, true);
    ctx->setRGBFillColor(0.5, 0.6, 0.7, 1);
    ctx->fillRect(CGRectMake(0, 0, 440, 330));
    picture = ctx->makeImage();
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

std::unique_ptr<WebPage> makeOurs(const Fixture& f) {
  WebPage::Environment env;
  env.baseURL = "http://bench.example/news/a.html";
  env.styleSheet = [&f](const std::string&) -> std::optional<std::string> { return f.sheet; };
  // Under valgrind the page is made some fifty times slower, and a time budget would refuse it
  // by how busy the machine is: instructions must not depend on it.  Its steps still bound it.
  if (RUNNING_ON_VALGRIND) env.budget.time = std::chrono::hours(24);
  auto page = std::make_unique<WebPage>(f.html, env);
  page->setPicture("http://bench.example/pic.jpg", f.picture);
  page->layout(320);
  return page;
}

// The first tile, kept by the caller for the check after the timing.
CGImageRef drawFirstTile(WebPage& page) {
  auto ctx = CGContext::createImageContext(CGSizeMake(320, 512), 2, true);
  page.draw(*ctx, CGRectMake(0, 0, 320, 512));
  CGImageRef tile = ctx->makeImage();
  benchmark::DoNotOptimize(tile);
  return tile;
}

// The first tile as the plain path draws the same page (DrawingContainer), made once.
cairo_surface_t* expectedTile(Fixture& f) {
  static cairo_surface_t* const tile = [&] {
    DrawingContainer container;
    container.sheet = f.sheet;
    container.picture = f.picture->surface();
    auto doc = litehtml::document::createFromUTF8(f.html.c_str(), &container, &f.context);
    doc->render(320);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 640, 1024);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, 2, 2);
    cairo_rectangle(cr, 0, 0, 320, 512);
    cairo_clip(cr);
    container.drawing = cr;
    litehtml::position area(0, 0, 321, 513);
    doc->draw(reinterpret_cast<litehtml::uint_ptr>(cr), 0, 0, &area);
    cairo_destroy(cr);
    return surface;
  }();
  return tile;
}

std::string wrongTile(Fixture& f, const CGImageRef& tile) {
  return zeptbench::differingPixels(
      "the first tile", zeptbench::pixelsOf(expectedTile(f)),
      tile ? zeptbench::pixelsOf(tile->surface()) : zeptbench::Pixels{});
}

// The controls read beside the peer's form controls: the same names, in page order.
std::string wrongControls(litehtml::document& peer, const std::vector<WebPage::Control>& made) {
  std::vector<std::string> expected, names;
  if (peer.root())
    for (const auto& element : peer.root()->select_all("input, textarea, select, button")) {
      const char* name = element->get_attr("name");
      expected.push_back(name ? name : "");
    }
  for (const WebPage::Control& control : made) names.push_back(control.name);
  return zeptbench::differingItems("the page's controls", expected, names,
                                   [](const std::string& name) { return "\"" + name + "\""; });
}

// The background read beside the page's own in the plain path's first tile: the colour of its
// top left pixel, where the body's background shows (the article starts below its margin).
std::string wrongBackground(Fixture& f, const CGColorRef& made) {
  cairo_surface_t* plain = expectedTile(f);
  cairo_surface_flush(plain);
  const uint32_t pixel = *reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(plain));
  const std::vector<CGFloat> expected{CGFloat((pixel >> 16) & 0xff) / 255,
                                      CGFloat((pixel >> 8) & 0xff) / 255,
                                      CGFloat(pixel & 0xff) / 255, 1};
  auto shown = [](const std::vector<CGFloat>& c) {
    std::string out;
    for (CGFloat v : c) out += (out.empty() ? "" : ", ") + zeptbench::shownNumber(v * 255, 4);
    return "(" + out + ")";
  };
  const std::vector<CGFloat> components = made ? made->components() : std::vector<CGFloat>{};
  bool same = components.size() == expected.size();
  for (size_t i = 0; same && i < expected.size(); ++i)
    same = std::abs(components[i] - expected[i]) < 0.5 / 255;
  if (same) return {};
  return "the page's background (in 255ths) " + shown(components) + " where its tile shows " +
         shown(expected);
}

// The text without its blanks, to compare what each side read.
std::string withoutBlanks(std::string text) {
  text.erase(std::remove_if(text.begin(), text.end(),
                            [](unsigned char c) { return std::isspace(c) != 0; }),
             text.end());
  return text;
}

// The peer's page: litehtml alone, made and laid out.
litehtml::document::ptr makePeer(Fixture& f, NullContainer& container) {
  auto doc = litehtml::document::createFromUTF8(f.html.c_str(), &container, &f.context);
  doc->render(320);
  return doc;
}

// Empty when both sides made the whole page; else what is wrong.
std::string checkSides(WebPage& ours, litehtml::document& peer) {
  litehtml::tstring peerText;
  if (auto body = peer.root() ? peer.root()->select_one("body") : nullptr) body->get_text(peerText);
  std::string oursText = withoutBlanks(ours.text());
  if (oursText.size() < 100 * 1024 / 2 || oursText != withoutBlanks(peerText))
    return "the two sides read different texts (" + std::to_string(oursText.size()) + " and " +
           std::to_string(withoutBlanks(peerText).size()) + " bytes without blanks)";
  if (ours.height() <= 480 || peer.height() <= 480)
    return "a side laid out less than a screen (" + std::to_string(ours.height()) + " and " +
           std::to_string(peer.height()) + " px)";
  return {};
}

double threadMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The two sides as functions of their own, for callgrind's counts of each.  Each side keeps
// its last page (ours also its tile) until its next step, which frees it first (timed, as part
// of the work), so that the two pages of an iteration, and the last tile, are compared after
// the timing.
__attribute__((noinline)) void oursFirstFrame(Fixture& f, std::unique_ptr<WebPage>& page,
                                              CGImageRef& tile) {
  page.reset();
  tile.reset();
  page = makeOurs(f);
  tile = drawFirstTile(*page);
}

__attribute__((noinline)) void peerFirstFrame(Fixture& f, NullContainer& container,
                                              litehtml::document::ptr& doc) {
  doc.reset();
  doc = makePeer(f, container);
  litehtml::position clip(0, 0, 320, 512);
  doc->draw(0, 0, 0, &clip);
  benchmark::DoNotOptimize(doc->height());
}

// The pages of the two steps of an iteration, compared by checkSides.
struct Pages {
  WebPage* ours = nullptr;
  litehtml::document* peer = nullptr;
  bool operator==(const Pages& other) const {
    WebPage* mine = ours ? ours : other.ours;
    litehtml::document* theirs = peer ? peer : other.peer;
    return mine && theirs && checkSides(*mine, *theirs).empty();
  }
};

void BM_ArticleToFirstFrame(benchmark::State& state) {
  Fixture& f = fixture();
  NullContainer container;
  container.sheet = f.sheet;
  std::unique_ptr<WebPage> ours;
  CGImageRef tile;
  litehtml::document::ptr peer;
  zeptbench::sideBySide(
      state,
      [&] {
        oursFirstFrame(f, ours, tile);
        return Pages{.ours = ours.get()};
      },
      [&] {
        peerFirstFrame(f, container, peer);
        return Pages{.peer = peer.get()};
      });
  if (state.iterations() && !state.error_occurred())
    zeptbench::failOnWrongResult(state, wrongTile(f, tile));
}
const zeptbench::Aims kWebPageAims{
    {"BM_ArticleToFirstFrame", "wall_ratio", zeptbench::atMost(1.6)},
    {"BM_ArticleToFirstFrame", "cpu_ratio", zeptbench::atMost(1.6)},
    {"BM_MainThreadFirstFrame", "main_thread_ms", zeptbench::atMost(16)},
};

BENCHMARK(BM_ArticleToFirstFrame)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(zeptbench::iterations(20));

void BM_MainThreadFirstFrame(benchmark::State& state) {
  Fixture& f = fixture();
  NullContainer container;
  container.sheet = f.sheet;
  std::vector<double> times;
  std::unique_ptr<WebPage> page;
  CGImageRef tile;
  std::vector<WebPage::Control> controls;
  CGColorRef background;
  for (auto _ : state) {
    state.PauseTiming();
    page = makeOurs(f);  // the worker's part
    state.ResumeTiming();
    double start = threadMilliseconds();
    // The last tile, controls and background go where they went when they were not kept.
    tile.reset();
    controls = {};
    background.reset();
    benchmark::DoNotOptimize(page->text());
    controls = page->controls();
    background = page->backgroundColor();
    tile = drawFirstTile(*page);
    times.push_back(threadMilliseconds() - start);
  }
  state.counters["main_thread_ms"] = zeptbench::median(times);
  // The last page the timing read was the whole article.
  if (!page) return;
  auto peer = makePeer(f, container);
  if (!zeptbench::failOnWrongResult(state, checkSides(*page, *peer)) &&
      !zeptbench::failOnWrongResult(state, wrongControls(*peer, controls)) &&
      !zeptbench::failOnWrongResult(state, wrongBackground(f, background)))
    zeptbench::failOnWrongResult(state, wrongTile(f, tile));
}
BENCHMARK(BM_MainThreadFirstFrame)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(zeptbench::iterations(20));

}  // namespace
