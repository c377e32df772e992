// A page as the engine makes it: styles from its sheets and the user-agent sheet, Chinese lines
// broken as Chinese typesetting breaks them, the text a reader sees, links and form controls
// with their boxes, forms sent URL-encoded, attributes set by scripts kept over the page's own,
// and pages too large or too deep refused.
#include <gtest/gtest.h>

#include "WebCore/WebPage.h"

namespace {

WebPage::Environment at(std::string base) {
  WebPage::Environment env;
  env.baseURL = std::move(base);
  return env;
}

// The text drawn on each line of the page, top to bottom.
std::vector<std::string> drawnLines(WebPage& page) {
  auto ctx = CGContext::createRecording(CGSizeMake(page.width(), page.height()), 1);
  page.draw(*ctx, CGRectMake(0, 0, page.width(), page.height()));
  std::vector<std::pair<CGFloat, std::string>> words;
  for (const auto& r : ctx->records())
    if (r.op == "drawText") words.push_back({r.rect.origin.y, r.detail});
  std::vector<std::string> lines;
  CGFloat y = -1;
  for (const auto& [top, text] : words) {
    if (top != y) lines.emplace_back();
    y = top;
    lines.back() += text;
  }
  return lines;
}

TEST(WebPageTest, StylesComeFromTheUserAgentSheetThePagesSheetsAndItsStyleAttributes) {
  WebPage::Environment env = at("http://site.example/a/page.html");
  std::vector<std::string> asked;
  env.styleSheet = [&](const std::string& url) -> std::optional<std::string> {
    asked.push_back(url);
    if (url == "http://site.example/a/site.css") return std::string("#two { margin: 0 0 0 30px }");
    return std::nullopt;
  };
  WebPage page(
      "<html><head><title>页面 标题</title><link rel=\"stylesheet\" href=\"site.css\">"
      "<link rel=\"stylesheet\" href=\"/missing.css\"><style>#three { padding: 5px }</style>"
      "</head><body><h1 id=\"one\">一</h1><p id=\"two\">二</p>"
      "<p id=\"three\" style=\"height: 50px\">三</p><ul><li id=\"item\">项</li></ul></body></html>",
      env);
  EXPECT_EQ(page.title(), "页面 标题");
  EXPECT_EQ(asked, (std::vector<std::string>{"http://site.example/a/site.css",
                                             "http://site.example/missing.css"}));
  EXPECT_EQ(page.missingStyleSheets(), std::vector<std::string>{"http://site.example/missing.css"});
  page.layout(320);
  CGRect one = page.borderBox(page.elementById("one"));
  CGRect two = page.borderBox(page.elementById("two"));
  CGRect three = page.borderBox(page.elementById("three"));
  // The body's margin; the heading twice the default 16 points; the sheet's margin; the
  // attribute's height with the style element's padding; a list item indented.
  EXPECT_EQ(one.origin.x, 8);
  EXPECT_GE(one.size.height, 32);
  EXPECT_EQ(two.origin.x, 38);
  EXPECT_EQ(three.size.height, 60);
  EXPECT_EQ(page.borderBox(page.elementById("item")).origin.x, 48);
  EXPECT_EQ(page.text(), "一\n二\n三\n项");
}

TEST(WebPageTest, ChineseLinesBreakBetweenCharactersButNeverBeforeClosingPunctuation) {
  // Twenty characters of 16 points fit a line of 304: the comma would begin the second line.
  std::string text = "一二三四五六七八九十一二三四五六七八九，十一二三。";
  WebPage page("<p style=\"margin:0\">" + text + "</p>", at(""));
  page.layout(320 - 16);
  auto lines = drawnLines(page);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "一二三四五六七八九十一二三四五六七八");
  EXPECT_EQ(lines[1], "九，十一二三。");
  // Latin words stay whole.
  WebPage words("<p style=\"margin:0;width:60px\">alpha beta gamma</p>", at(""));
  words.layout(320);
  EXPECT_EQ(drawnLines(words), (std::vector<std::string>{"alpha", "beta", "gamma"}));
}

TEST(WebPageTest, LinksAreFoundByTheirBoxAndResolvedAgainstThePageOrItsBase) {
  WebPage page(
      "<html><head><base href=\"http://other.example/b/\"></head><body>"
      "<p>前面的文字<a href=\"x.html\">链 接</a></p><p><a id=\"n\">没有地址</a></p>"
      "</body></html>",
      at("http://site.example/a/page.html"));
  page.layout(320);
  auto links = page.links();
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].text, "链 接");
  EXPECT_EQ(page.resolve(links[0].href), "http://other.example/b/x.html");
  CGRect box = links[0].frame;
  EXPECT_GT(box.size.width, 0);
  auto hit = page.linkAt(CGPointMake(CGRectGetMidX(box), CGRectGetMidY(box)));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->href, "x.html");
  EXPECT_FALSE(page.linkAt(CGPointMake(CGRectGetMidX(box), CGRectGetMaxY(box) + 30)));
}

TEST(WebPageTest, AFormIsSentWithItsNamedFieldsAndOnlyTheButtonThatSentIt) {
  WebPage page(
      "<form id=\"f\" action=\"go?old=1#top\">"
      "<input name=\"a\" value=\"1 2\"><input name=\"b\" disabled value=\"x\">"
      "<input value=\"unnamed\"><input type=\"hidden\" name=\"h\" value=\"~!\">"
      "<input type=\"checkbox\" name=\"c\">"
      "<input type=\"submit\" name=\"s\" value=\"one\"><button name=\"t\" value=\"\">two</button>"
      "</form><input name=\"outside\">",
      at("http://site.example/a/page.html"));
  page.layout(320);
  auto controls = page.controls();
  ASSERT_EQ(controls.size(), 7u);  // the checkbox is no control of ours
  WebPage::Element form = page.elementById("f");
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(controls[i].form, form) << i;
  EXPECT_EQ(controls[6].form, WebPage::kNoElement);
  EXPECT_EQ(controls[3].kind, WebPage::ControlKind::Hidden);
  EXPECT_FALSE(controls[3].visible);
  EXPECT_EQ(controls[4].value, "one");
  EXPECT_EQ(controls[5].value, "two");
  EXPECT_GT(controls[4].frame.size.width, 20);

  auto get = page.submission(form, controls[4].element, {{controls[0].element, "张+三&"}});
  ASSERT_TRUE(get);
  EXPECT_EQ(get->method, "GET");
  EXPECT_EQ(get->url, "http://site.example/a/go?a=%E5%BC%A0%2B%E4%B8%89%26&h=%7E%21&s=one");
  EXPECT_EQ(get->body, "");
  auto byReturn = page.submission(form, WebPage::kNoElement, {});
  EXPECT_EQ(byReturn->url, "http://site.example/a/go?a=1+2&h=%7E%21");
  EXPECT_FALSE(page.submission(controls[0].element, WebPage::kNoElement, {}));
}

TEST(WebPageTest, AttributesAScriptSetStayOverThePagesOwnWhenThePageIsMadeAgain) {
  std::string html =
      "<style>.wide { width: 200px } .narrow { width: 50px }</style>"
      "<div id=\"box\" class=\"wide\">盒</div><div id=\"pos\" style=\"position:relative\">"
      "<p id=\"in\">里</p></div>";
  WebPage page(html, at(""));
  page.layout(320);
  WebPage::Element box = page.elementById("box");
  EXPECT_EQ(page.borderBox(box).size.width, 200);
  page.setAttribute(box, "CLASS", "narrow");
  EXPECT_EQ(page.attribute(box, "class"), "narrow");
  WebPage again(html, at(""), page.overrides());
  again.layout(320);
  EXPECT_EQ(again.elementById("box"), box);
  EXPECT_EQ(again.borderBox(box).size.width, 50);
  EXPECT_EQ(again.attribute(box, "class"), "narrow");
  // The offset parent is the nearest positioned ancestor, else the body.
  EXPECT_EQ(again.tagName(again.offsetParent(box)), "body");
  EXPECT_EQ(again.offsetParent(again.elementById("in")), again.elementById("pos"));
  EXPECT_EQ(again.offsetParent(again.offsetParent(box)), WebPage::kNoElement);
}

TEST(WebPageTest, APageTooLargeOrNestedTooDeepIsRefusedBeforeItIsParsed) {
  std::string deep;
  for (size_t i = 0; i <= WebPage::kMaxDepth; ++i) deep += "<span>";
  EXPECT_TRUE(WebPage(deep, at("")).isTooLarge());
  // Paragraphs and list items close their kind: a long list is not deep.
  std::string flat;
  for (size_t i = 0; i <= 3 * WebPage::kMaxDepth; ++i) flat += "<p>段<li>项";
  WebPage list(flat, at(""));
  EXPECT_FALSE(list.isTooLarge());
  EXPECT_GT(list.layout(320), 0);
  std::string large(WebPage::kMaxBytes + 1, 'x');
  WebPage refused(large, at(""));
  EXPECT_TRUE(refused.isTooLarge());
  EXPECT_EQ(refused.layout(320), 0);
  EXPECT_EQ(refused.text(), "");
}

TEST(WebPageTest, ElementsTheEngineLeavesOutOfItsTreeAreNoElementsOfThePage) {
  // The engine drops a table's column elements once it has read them: the page's lists hold
  // only what its tree holds.
  WebPage page(
      "<table><colgroup><col id=\"c\" span=\"2\"><col></colgroup><col>"
      "<tr><td><a id=\"a\" href=\"x.html\">链接</a></td>"
      "<td><form id=\"f\"><input name=\"q\"></form></td></tr></table>",
      at("http://site.example/"));
  page.layout(320);
  EXPECT_EQ(page.elementById("c"), WebPage::kNoElement);
  EXPECT_EQ(page.tagName(page.elementById("a")), "a");
  auto links = page.links();
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].text, "链接");
  auto controls = page.controls();
  ASSERT_EQ(controls.size(), 1u);
  EXPECT_EQ(controls[0].form, page.elementById("f"));
  for (WebPage::Element e = 0; e < page.elementCount(); ++e) {
    EXPECT_NE(page.tagName(e), "col") << e;
    EXPECT_NE(page.tagName(e), "colgroup") << e;
  }
}

}  // namespace
