/*
 * Finds a page's stylesheet link by plain substring search, and rewrites every copy of that link
 * to a local path. Both functions work on raw bytes and keep no state.
 */
#include "screens/reading/FullArticleViewController+Stylesheet.h"

namespace {

constexpr std::string_view kRelStylesheet = "rel=\"stylesheet\"";
constexpr std::string_view kHref = "href=\"";
constexpr std::string_view kCssEnd = ".css";

}  // namespace

namespace ReadingStylesheet {

std::string findStylesheetLink(std::string_view page) {
  size_t rel = page.find(kRelStylesheet);
  if (rel == std::string_view::npos) return {};
  std::string_view rest = page.substr(rel);
  size_t href = rest.find(kHref);
  size_t css = rest.find(kCssEnd);
  // For `<link rel="stylesheet" href="s/a.css">`, rest starts at the rel, and start lands just
  // past `href="`. Taking css + 4 - start characters gives "s/a.css".
  if (href == std::string_view::npos || css == std::string_view::npos || href >= css) return {};
  // `href="` holds no ".", so the ".css" lies after it.
  size_t start = href + kHref.size();
  return std::string(rest.substr(start, css + kCssEnd.size() - start));
}

std::string replaceStylesheetLink(std::string_view page, std::string_view link,
                                  std::string_view local) {
  if (link.empty()) return std::string(page);
  std::string out;
  out.reserve(page.size() + local.size());
  size_t from = 0;
  // Each search resumes at `from`, just past the last replaced copy, so copies never overlap. For
  // example, page "a.css a.css" with link "a.css" and local "L" gives "L L".
  for (size_t at = page.find(link); at != std::string_view::npos; at = page.find(link, from)) {
    out.append(page.substr(from, at - from));
    out.append(local);
    from = at + link.size();
  }
  out.append(page.substr(from));
  return out;
}

}  // namespace ReadingStylesheet
