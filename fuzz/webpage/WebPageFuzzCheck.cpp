/*
 * Builds a page from fuzzed bytes under a small step and node budget: HTML before the first NUL, a
 * style sheet after it, each capped at kFuzzPageBytes. checkMadePage then lays the page out at 320
 * and draws tiles spread over it. It reads links, controls, form submissions and offset parents,
 * checking each against the page's element count. A page the engine marks too large must hold
 * nothing and lay out to zero.
 */
#include "webpage/WebPageFuzzCheck.h"

#include <algorithm>
#include <string_view>

#include "CoreGraphics/CGContext.h"

std::string checkMadePage(WebPage& page, int width, int tiles, bool narrower) {
  if (page.isTooLarge()) {
    if (page.layout(width) != 0 || page.height() != 0) return "a refused page laid out";
    if (!page.text().empty() || !page.links().empty() || page.elementCount() != 0)
      return "a refused page that holds something";
    return {};
  }
  int height = page.layout(width);
  if (page.isTooLarge()) return {};  // beyond its budget
  if (height < 0) return "a negative height";
  if (page.height() != height) return "the height read back differs";
  // Pieces as tall as the web view's tiles, spread from the page's top to its end.
  constexpr int kTile = 512;
  // This is a ceiling division: a height of 1025 gives 3 pieces, and a zero height still gives 1.
  int pieces = std::max(1, (height + kTile - 1) / kTile);
  // One bitmap, one tile tall, is reused for every piece; each draw shifts the context up by the
  // tile's top so that slice of the page lands in it.
  auto bitmap = CGContext::createImageContext(CGSizeMake(width, kTile), 1, true);
  for (int i = 0; i < std::min(tiles, pieces); ++i) {
    // Spreads the tiles over the piece indices: with 2 tiles and 5 pieces the tops are 0 and 4 *
    // 512 = 2048. The int64_t keeps (pieces - 1) * i from overflowing int, and one tile is drawn
    // at 0 so nothing divides by zero.
    int top = tiles > 1 ? int(int64_t(pieces - 1) * i / (tiles - 1)) * kTile : 0;
    bitmap->saveGState();
    bitmap->translateCTM(0, -top);
    page.draw(*bitmap, CGRectMake(0, top, width, kTile));
    bitmap->restoreGState();
  }
  if (!bitmap->makeImage()) return "no picture drawn";
  (void)page.text();
  // Hit tests and submissions each read the whole page: a few dozen of them, spread over it.
  constexpr size_t kSampled = 32;
  auto sampled = [](size_t i, size_t count) {
    // Long lists are sampled by stride: with 100 links the stride is 100 / 32 = 3, so indices 0,
    // 3, ..., 99 are used, 34 of them.
    return count <= kSampled || i % (count / kSampled) == 0;
  };
  auto links = page.links();
  for (size_t i = 0; i < links.size(); ++i) {
    const auto& link = links[i];
    if (link.element >= page.elementCount()) return "a link that is no element";
    // Every link is checked to name an element, but only sampled links with a non-empty frame get
    // a hit test at their centre.
    if (sampled(i, links.size()) && link.frame.size.width > 0 && link.frame.size.height > 0) {
      auto hit = page.linkAt(CGPointMake(link.frame.origin.x + link.frame.size.width / 2,
                                         link.frame.origin.y + link.frame.size.height / 2));
      if (hit && hit->element >= page.elementCount()) return "a link hit that is no element";
    }
  }
  auto controls = page.controls();
  for (size_t i = 0; i < controls.size(); ++i) {
    const auto& control = controls[i];
    if (control.element >= page.elementCount()) return "a control that is no element";
    if (control.form != WebPage::kNoElement && page.tagName(control.form) != "form")
      return "a control whose form is no form";
    if (control.form != WebPage::kNoElement && sampled(i, controls.size()))
      (void)page.submission(control.form, control.element, {});
  }
  for (WebPage::Element e = 0; e < page.elementCount(); ++e) {
    WebPage::Element parent = page.offsetParent(e);
    if (parent != WebPage::kNoElement && parent >= page.elementCount())
      return "an offset parent that is no element";
  }
  // A narrower layout of the same page holds as well.
  if (narrower && page.layout(100) < 0) return "a negative height at 100 points";
  return {};
}

std::string webPageFuzzCheck(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  size_t cut = bytes.find('\0');
  // With no NUL, cut is npos, so min keeps the whole input up to the cap.
  std::string html(bytes.substr(0, std::min(cut, kFuzzPageBytes)));
  std::string css = cut == std::string_view::npos
                        ? std::string()
                        : std::string(bytes.substr(cut + 1, kFuzzPageBytes));
  WebPage::Environment env;
  env.baseURL = "http://fuzz.example/dir/page.html";
  // Every style sheet the page asks for gets the same text, whatever its URL.
  env.styleSheet = [&css](const std::string&) -> std::optional<std::string> { return css; };
  // A few milliseconds' work and a small page's elements: what a costlier page does is the
  // budget's to stop.
  env.budget.steps = 30'000;
  env.budget.nodes = 4'000;
  WebPage page(html, env);
  return checkMadePage(page, 320, 2, true);
}
