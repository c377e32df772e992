/*
 * Checks the reading page's stylesheet link finder and rewriter on any bytes. The link found is
 * compared with what follows the first href=" after the first rel="stylesheet". The page is then
 * rewritten to the local path, and the rewritten length is checked against the link's occurrence
 * count. Finally the rewrite is undone to see the page come back. An empty link must leave the
 * page untouched.
 */
#include "stylesheet/StylesheetLinkFuzzCheck.h"

#include <string_view>

#include "screens/reading/FullArticleViewController+Stylesheet.h"

namespace {

// A local path that cannot overlap itself, as the real one ("/.../readability.css") cannot.
constexpr std::string_view kLocal = "/home/Library/Caches/readability.css";

// Counts occurrences that do not overlap, since each search resumes past the previous match. It is
// called only after an empty link has returned, so the search always advances.
size_t count(std::string_view text, std::string_view piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string_view::npos;
       at = text.find(piece, at + piece.size()))
    ++n;
  return n;
}

}  // namespace

std::string stylesheetLinkFuzzCheck(const uint8_t* data, size_t size) {
  std::string_view page(reinterpret_cast<const char*>(data), size);
  std::string link = ReadingStylesheet::findStylesheetLink(page);
  if (link.empty()) {
    if (ReadingStylesheet::replaceStylesheetLink(page, link, kLocal) != page)
      return "an empty link changed the page";
    return {};
  }
  if (!link.ends_with(".css")) return "the link '" + link + "' does not end with .css";
  // find gives the first ".css", so a link such as "a.css.css" fails: its first match is at 1, and
  // 1 + 4 is not 9.
  if (link.find(".css") + 4 != link.size()) return "the link runs past the first .css";
  size_t rel = page.find("rel=\"stylesheet\"");
  if (rel == std::string_view::npos) return "a link without rel=\"stylesheet\"";
  size_t href = page.find("href=\"", rel);
  if (href == std::string_view::npos || page.compare(href + 6, link.size(), link) != 0)
    return "the link is not what follows the first href=\" after rel=\"stylesheet\"";

  std::string rewritten = ReadingStylesheet::replaceStylesheetLink(page, link, kLocal);
  size_t n = count(page, link);
  if (n == 0) return "the link does not occur in the page";
  // Each of the n occurrences trades link.size() bytes for kLocal.size(). For example, n = 2 with
  // a 10-byte link and the 36-byte local path makes the page grow by 52.
  if (rewritten.size() != page.size() + n * kLocal.size() - n * link.size())
    return "the rewritten page has the wrong length";
  // Only the link changed: with the link put back, the page is whole again.
  if (page.find(kLocal) == std::string_view::npos &&
      ReadingStylesheet::replaceStylesheetLink(rewritten, kLocal, link) != page)
    return "the rewriting changed more than the link";
  return {};
}
