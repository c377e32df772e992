#include "webpage/WebPageFuzzCheck.h"

#include <string_view>

#include "CoreGraphics/CGContext.h"
#include "WebCore/WebPage.h"

std::string webPageFuzzCheck(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  size_t cut = bytes.find('\0');
  std::string html(bytes.substr(0, cut));
  std::string css =
      cut == std::string_view::npos ? std::string() : std::string(bytes.substr(cut + 1));
  WebPage::Environment env;
  env.baseURL = "http://fuzz.example/dir/page.html";
  env.styleSheet = [&css](const std::string&) -> std::optional<std::string> { return css; };
  WebPage page(html, env);
  if (page.isTooLarge()) return {};
  int height = page.layout(320);
  if (height < 0) return "a negative height";
  if (page.height() != height) return "the height read back differs";
  // The first screen and a piece further down, as the web view's tiles draw them.
  auto bitmap = CGContext::createImageContext(CGSizeMake(320, 480), 1, true);
  page.draw(*bitmap, CGRectMake(0, 0, 320, 480));
  bitmap->translateCTM(0, -512);
  page.draw(*bitmap, CGRectMake(0, 512, 320, 512));
  if (!bitmap->makeImage()) return "no picture drawn";
  (void)page.text();
  for (const auto& link : page.links())
    if (link.element >= page.elementCount()) return "a link that is no element";
  for (const auto& control : page.controls()) {
    if (control.element >= page.elementCount()) return "a control that is no element";
    if (control.form != WebPage::kNoElement && page.tagName(control.form) != "form")
      return "a control whose form is no form";
    if (control.form != WebPage::kNoElement)
      (void)page.submission(control.form, control.element, {});
  }
  for (WebPage::Element e = 0; e < page.elementCount(); ++e) {
    WebPage::Element parent = page.offsetParent(e);
    if (parent != WebPage::kNoElement && parent >= page.elementCount())
      return "an offset parent that is no element";
  }
  // A narrower layout of the same page holds as well.
  if (page.layout(100) < 0) return "a negative height at 100 points";
  return {};
}
