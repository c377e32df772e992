// A page as the engine lays it out: blocks, styles, text, links and form controls.
#include <gtest/gtest.h>

#include "WebCore/WebPage.h"

namespace {

TEST(WebPageTest, Explore) {
  WebPage::Environment env;
  env.baseURL = "http://example.com/a/page.html";
  env.styleSheet = [](const std::string& url) -> std::optional<std::string> {
    if (url == "http://example.com/a/site.css") return std::string("h1 { color: red; margin: 0 }");
    return std::nullopt;
  };
  WebPage page("<html><head><title>页面 标题</title><link rel=\"stylesheet\" href=\"site.css\">"
               "<link rel=\"stylesheet\" href=\"/missing.css\"></head><body>"
               "<h1 id=\"t\">小标题</h1><p>第一行，第二行。接着 some English words here</p>"
               "<a href=\"next.html\">下一页</a>"
               "<form action=\"/go\" method=\"post\"><input id=\"userId\" name=\"userId\">"
               "<input type=\"password\" name=\"passwd\"><input type=\"hidden\" name=\"h\" value=\"1 2\">"
               "<input type=\"submit\" value=\"登录\"></form></body></html>",
               env);
  EXPECT_EQ(page.title(), "页面 标题");
  ASSERT_EQ(page.missingStyleSheets().size(), 1u);
  int h = page.layout(320);
  printf("height %d\ntext [%s]\n", h, page.text().c_str());
  for (auto& l : page.links())
    printf("link %s %s %g %g %g %g\n", l.text.c_str(), l.href.c_str(), l.frame.origin.x,
           l.frame.origin.y, l.frame.size.width, l.frame.size.height);
  for (auto& c : page.controls())
    printf("control %zu kind %d name %s value %s form %zu visible %d %g %g %g %g\n", c.element,
           int(c.kind), c.name.c_str(), c.value.c_str(), c.form, c.visible, c.frame.origin.x,
           c.frame.origin.y, c.frame.size.width, c.frame.size.height);
  auto t = page.elementById("t");
  auto box = page.borderBox(t);
  printf("h1 %g %g %g %g parent %zu\n", box.origin.x, box.origin.y, box.size.width,
         box.size.height, page.offsetParent(t));
  auto form = page.controls()[0].form;
  auto sub = page.submission(form, page.controls()[3].element, {{page.controls()[0].element, "张 三"}});
  ASSERT_TRUE(sub);
  printf("%s %s [%s]\n", sub->method.c_str(), sub->url.c_str(), sub->body.c_str());
  auto ctx = CGContext::createRecording(CGSizeMake(320, 480), 2);
  page.draw(*ctx, CGRectMake(0, 0, 320, 480));
  printf("%s\n", ctx->recordsText().c_str());
}

}  // namespace
#include <chrono>
namespace {
TEST(WebPageTest, Timing) {
  std::string html = "<html><head><style>p{font-size:16px;text-indent:2em;line-height:1.7} h1{font-size:21px}</style></head><body><div id=readOverlay><h1>标题标题标题</h1>";
  std::string para = "据新华社北京电，国家统计局今日发布数据显示，今年前三季度全国规模以上工业增加值同比增长百分之五点二，其中制造业增长较快。Some English text with words, numbers 12.5% and more. ";
  while (html.size() < 100000) html += "<p>" + para + para + "</p>\n";
  html += "</div></body></html>";
  for (int round = 0; round < 3; ++round) {
    auto t0 = std::chrono::steady_clock::now();
    WebPage page(html, {});
    auto t1 = std::chrono::steady_clock::now();
    int h = page.layout(320);
    auto t2 = std::chrono::steady_clock::now();
    auto ctx = CGContext::createImageContext(CGSizeMake(320, 480), 2, true);
    page.draw(*ctx, CGRectMake(0, 0, 320, 480));
    auto t3 = std::chrono::steady_clock::now();
    for (int k = 1; k <= 5; ++k) page.draw(*ctx, CGRectMake(0, 512 * k, 320, 512));
    auto t4 = std::chrono::steady_clock::now();
    printf("5 more tiles %.1f\n", std::chrono::duration<double, std::milli>(t4 - t3).count());
    auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
    printf("bytes %zu height %d make %.1f layout %.1f draw %.1f\n", html.size(), h, ms(t0, t1), ms(t1, t2), ms(t2, t3));
  }
}
}
