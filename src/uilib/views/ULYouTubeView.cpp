/*
 * Shows a video by loading a generated HTML page into the web view. Setting the path builds a page
 * whose object and embed are sized to the current bounds, or a blank page when the path is empty.
 * Later layouts resize the embedded element by script instead of reloading the page.
 */
#include "uilib/views/ULYouTubeView.h"

#include <cstdio>

#include "Foundation/NSClass.h"
#include "Foundation/NSString+HTML.h"

namespace {

// Text as HTML attribute content: the five characters that can end or open markup are escaped.
std::string escapedForHTML(const std::string& text) {
  return stringByEscapingHTML(text, {.quotes = true, .apostrophes = true});
}

// Rounds to no decimals, so a width of 140.6 is written as "141".
std::string wholeNumber(CGFloat value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%0.0f", static_cast<double>(value));
  return buffer;
}

}  // namespace

// The 140 by 105 frame is set before the path, so the first page is sized from it.
ULYouTubeView::ULYouTubeView(std::string urlPath) : ULYouTubeView(CGRectMake(0, 0, 140, 105)) {
  setUrlPath(std::move(urlPath));
}

std::string ULYouTubeView::pageForVideo(const std::string& urlPath, CGSize size) {
  const std::string w = wholeNumber(size.width), h = wholeNumber(size.height);
  const std::string url = escapedForHTML(urlPath);
  return "<html><head><meta name=\"viewport\" content=\"initial-scale=1.0, user-scalable=no, "
         "width=" +
         w +
         "\"/></head><body style=\"background:#fff;margin-top:0px;margin-left:0px\"><div>"
         "<object width=\"" +
         w + "\" height=\"" + h + "\"><param name=\"movie\" value=\"" + url +
         "\"></param><param name=\"wmode\"value=\"transparent\"></param><embed id=\"yt\" src=\"" +
         url + "\" type=\"application/x-shockwave-flash\"wmode=\"transparent\" width=\"" + w +
         "\" height=\"" + h + "\"></embed></object></div></body></html>";
}

void ULYouTubeView::setUrlPath(std::string urlPath) {
  urlPath_ = std::move(urlPath);
  if (urlPath_.empty())
    loadHTMLString("&nbsp;", nullptr);
  else
    loadHTMLString(pageForVideo(urlPath_, bounds().size), nullptr);
}

// Runs after each layout, so the element with id yt follows bounds changes made since the page was
// built.
void ULYouTubeView::layoutSubviews() {
  UIWebView::layoutSubviews();
  const CGSize size = bounds().size;
  stringByEvaluatingJavaScriptFromString("yt.width = " + wholeNumber(size.width) +
                                         "; yt.height = " + wholeNumber(size.height));
}

NS_CLASS_IMPLEMENTATION(ULYouTubeView) {
  // Exposes urlPath by name, and its setter is setUrlPath, so setting the property reloads the
  // page.
  c.property("urlPath", &ULYouTubeView::urlPath, &ULYouTubeView::setUrlPath);
}
