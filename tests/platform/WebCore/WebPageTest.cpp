// A page as the engine makes it: styles from its sheets and the user-agent sheet, Chinese lines
// broken as Chinese typesetting breaks them, the text a reader sees, links and form controls
// with their boxes, forms sent URL-encoded, attributes set by scripts kept over the page's own,
// and pages too large or too deep refused.
#include <gtest/gtest.h>

#include <atomic>
#include <map>

#include "WebCore/WebPage.h"

namespace {

// Returns an Environment with only its base URL set; every other field keeps the Environment's
// default, so pages made with it have the default budget.
WebPage::Environment at(std::string base) {
  WebPage::Environment env;
  env.baseURL = std::move(base);
  return env;
}

// The text drawn on each line of the page, top to bottom.
std::vector<std::string> drawnLines(WebPage& page) {
  // The recording covers the whole laid-out page at scale 1, and drawing the whole page rect
  // records every line.
  auto ctx = CGContext::createRecording(CGSizeMake(page.width(), page.height()), 1);
  page.draw(*ctx, CGRectMake(0, 0, page.width(), page.height()));
  // Each record's detail starts with the quoted text, as in "\"提\" font=sans-serif 13 ...". Taking
  // from index 1 up to the quote before " font=" keeps only 提, with the word's top y beside it.
  std::vector<std::pair<CGFloat, std::string>> words;
  for (const auto& r : ctx->records())
    if (r.op == "drawText")
      words.push_back({r.rect.origin.y, r.detail.substr(1, r.detail.rfind("\" font=") - 1)});
  std::vector<std::string> lines;
  // -1 differs from the first word's top as long as tops are not negative, so the first word opens
  // the first line.
  CGFloat y = -1;
  // Words are grouped by consecutive equal tops, so this relies on records coming in line order. A
  // top that differs from the previous one starts a new line even if an earlier line had it.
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
  // Records every URL the page asks for and answers only site.css. The nullopt for any other URL
  // is what puts it on the missing list.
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
  // 38 is the body's 8-point margin plus the sheet's 30-point left margin on #two.
  EXPECT_EQ(two.origin.x, 38);
  // The border box counts padding: 50 of height plus 5 above and 5 below gives 60.
  EXPECT_EQ(three.size.height, 60);
  // 48 is the body's 8 plus a 40-point list indent.
  EXPECT_EQ(page.borderBox(page.elementById("item")).origin.x, 48);
  // The title stays out of the text; each block's text is joined to the next by a newline.
  EXPECT_EQ(page.text(), "一\n二\n三\n项");
}

TEST(WebPageTest, ARecordingOfThePageSaysEachTextsFontSizeWeightAndColour) {
  WebPage page(
      "<body style=\"font-family: sans-serif\"><p style=\"color: #888; font-size: 13px\">提示"
      "</p><h1 style=\"color: rgba(255, 0, 0, 0.5); font-size: 20px\">标题</h1></body>",
      at("http://site.example/"));
  page.layout(320);
  auto ctx = CGContext::createRecording(CGSizeMake(page.width(), page.height()), 1);
  page.draw(*ctx, CGRectMake(0, 0, page.width(), page.height()));
  // Colours are given in 0..1 channels: #888 is 136/255 = 0.533333, and an alpha of 0.5 comes out
  // as 127/255 = 0.498039.
  std::vector<std::string> texts;
  for (const auto& r : ctx->records())
    if (r.op == "drawText") texts.push_back(r.detail);
  // Chinese text is drawn a character at a time, as it may break after each.
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "\"提\" font=sans-serif 13 rgba(0.533333 0.533333 0.533333 1)",
                       "\"示\" font=sans-serif 13 rgba(0.533333 0.533333 0.533333 1)",
                       "\"标\" font=sans-serif 20 bold rgba(1 0 0 0.498039)",
                       "\"题\" font=sans-serif 20 bold rgba(1 0 0 0.498039)"}));
}

TEST(WebPageTest, ChineseLinesBreakBetweenCharactersButNeverBeforeClosingPunctuation) {
  // Twenty characters of 16 points fit a line of 304: the comma would begin the second line.
  std::string text = "一二三四五六七八九十一二三四五六七八九，十一二三。";
  // An empty base URL serves here, since nothing on the page is resolved.
  WebPage page("<p style=\"margin:0\">" + text + "</p>", at(""));
  page.layout(320 - 16);
  auto lines = drawnLines(page);
  ASSERT_EQ(lines.size(), 2u);
  // The comma stays on the second line after 九 rather than opening it.
  EXPECT_EQ(lines[0], "一二三四五六七八九十一二三四五六七八");
  EXPECT_EQ(lines[1], "九，十一二三。");
  // Latin words stay whole.
  WebPage words("<p style=\"margin:0;width:60px\">alpha beta gamma</p>", at(""));
  words.layout(320);
  EXPECT_EQ(drawnLines(words), (std::vector<std::string>{"alpha", "beta", "gamma"}));
}

// The base element, not the page's own URL, is what relative links resolve against. The second
// anchor has no href, so it is no link.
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
  // A hit gives the href as written; resolve() must be called on it separately.
  EXPECT_EQ(hit->href, "x.html");
  // A point 30 below the link's box finds no link.
  EXPECT_FALSE(page.linkAt(CGPointMake(CGRectGetMidX(box), CGRectGetMaxY(box) + 30)));
}

// Controls are listed in document order: 0 a, 1 disabled b, 2 unnamed, 3 hidden h, 4 submit s, 5
// button t, 6 outside the form.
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
  // A button with an empty value attribute reports its text as its value.
  EXPECT_EQ(controls[5].value, "two");
  EXPECT_GT(controls[4].frame.size.width, 20);

  // The submitter's index is 4, and the edited value replaces a's. Disabled b, the unnamed input
  // and the unpressed button t are left out. The action's old query and #top are dropped, and
  // UTF-8 bytes, '+', '&', '~' and '!' are percent-encoded.
  auto get = page.submission(form, controls[4].element, {{controls[0].element, "张+三&"}});
  ASSERT_TRUE(get);
  EXPECT_EQ(get->method, "GET");
  EXPECT_EQ(get->url, "http://site.example/a/go?a=%E5%BC%A0%2B%E4%B8%89%26&h=%7E%21&s=one");
  EXPECT_EQ(get->body, "");
  auto byReturn = page.submission(form, WebPage::kNoElement, {});
  // With no submitter, no button field is sent and a's space is written as '+'.
  EXPECT_EQ(byReturn->url, "http://site.example/a/go?a=1+2&h=%7E%21");
  // An element that is not a form gives no submission.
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
  // The attribute name is matched without regard to case, as reading "class" back shows.
  page.setAttribute(box, "CLASS", "narrow");
  EXPECT_EQ(page.attribute(box, "class"), "narrow");
  // The overrides carry script-set attributes into a page made from the same HTML. Element numbers
  // match between the two makes, so box still names the same div.
  WebPage again(html, at(""), page.overrides());
  again.layout(320);
  EXPECT_EQ(again.elementById("box"), box);
  EXPECT_EQ(again.borderBox(box).size.width, 50);
  EXPECT_EQ(again.attribute(box, "class"), "narrow");
  // The offset parent is the nearest positioned ancestor, else the body.
  EXPECT_EQ(again.tagName(again.offsetParent(box)), "body");
  EXPECT_EQ(again.offsetParent(again.elementById("in")), again.elementById("pos"));
  // The body has no offset parent.
  EXPECT_EQ(again.offsetParent(again.offsetParent(box)), WebPage::kNoElement);
}

std::string repeated(std::string_view piece, size_t times) {
  std::string out;
  // Reserving the full size up front means appending never reallocates.
  out.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Each level opens a table, row and cell, and all levels are closed after the single character.
std::string nestedTables(size_t depth) {
  return repeated("<table><tr><td>", depth) + "底" + repeated("</td></tr></table>", depth);
}

// Refusal is decided while the page is made. A refused page must keep its budget intact, lay out
// to 0 height and hold no text and no elements.
TEST(WebPageTest, AnyPageTheEngineCannotBearIsRefusedBeforeItIsBuilt) {
  // What the parser reopens: a paragraph's end closes its formatting elements, and the text of
  // each paragraph after it opens them all again.
  std::string reopened = "<p>";
  // 120 bold elements open; each of the 900 paragraphs after them reopens all 120, about 108,000
  // elements.
  for (int i = 0; i < 120; ++i) reopened += "<b id=\"b" + std::to_string(i) + "\">";
  reopened += repeated("<p>x", 900);
  // The grid case is 2000 rows of 1000 columns, two million cells. refused says whether isTooLarge
  // is expected.
  struct Case {
    const char* name;
    std::string html;
    bool refused;
  } cases[] = {
      {"elements nested too deep", repeated("<span>", WebPage::kMaxDepth + 1), true},
      {"list items the parser nests", repeated("<ul><li>", 600), true},
      {"table parts the parser implies", repeated("<table><td>", 300), true},
      {"tables nested 25 deep", nestedTables(25), true},
      {"tables nested by style",
       repeated("<div style=\"display:table\"><div style=\"display:table-cell\">", 12), true},
      {"a grid of two million cells", "<table>" + repeated("<tr><td colspan=1000>x", 2000), true},
      {"elements the parser reopens by the hundred thousand", reopened, true},
      {"more words than a page keeps", repeated("a ", 250'000), true},
      {"more bytes than a page may have", std::string(WebPage::kMaxBytes + 1, 'x'), true},
      // What real pages do.
      {"paragraphs and list items that close their kind",
       repeated("<p>段<li>项", WebPage::kMaxDepth + 200), false},
      {"tables nested ten deep", nestedTables(WebPage::kMaxTableDepth), false},
      {"a long table", "<table>" + repeated("<tr><td>1<td>2<td>3", 1000), false},
  };
  for (const auto& c : cases) {
    WebPage page(c.html, at(""));
    EXPECT_EQ(page.isTooLarge(), c.refused) << c.name;
    EXPECT_FALSE(page.outgrewBudget()) << c.name;
    if (c.refused) {
      EXPECT_EQ(page.layout(320), 0) << c.name;
      EXPECT_EQ(page.text(), "") << c.name;
      EXPECT_EQ(page.elementCount(), 0u) << c.name;
    } else {
      EXPECT_GT(page.layout(320), 0) << c.name;
    }
  }
}

// Cases follow each written span through clamping. A colspan stops at 1000 and a rowspan at 65534.
// Leading space and '+' are accepted and trailing text ignored (" +7 cells" gives 7). Zero,
// negative, empty and non-numeric values give 1.
TEST(WebPageTest, ACellSpansAtMostAThousandColumnsAndRowsAsBrowsersHaveIt) {
  struct Case {
    const char* written;
    const char* colspan;
    const char* rowspan;
  } cases[] = {
      {"2147483647", "1000", "65534"},
      {"99999999999999999999", "1000", "65534"},
      {"1000", "1000", "1000"},
      {" +7 cells", "7", "7"},
      {"0", "1", "1"},
      {"-3", "1", "1"},
      {"many", "1", "1"},
      {"", "1", "1"},
  };
  for (const auto& c : cases) {
    std::string w = c.written;
    WebPage page("<table><tr><td id=\"c\" colspan=\"" + w + "\" rowspan=\"" + w +
                     "\">格</td><td>二</td></tr><tr><td>三</td></tr></table>",
                 at(""));
    ASSERT_FALSE(page.isTooLarge()) << w;
    WebPage::Element cell = page.elementById("c");
    EXPECT_EQ(page.attribute(cell, "colspan"), c.colspan) << w;
    EXPECT_EQ(page.attribute(cell, "rowspan"), c.rowspan) << w;
    EXPECT_GT(page.layout(320), 0) << w;
    EXPECT_EQ(page.text(), "格\n二\n三") << w;
  }
  // A script's span is read the same way.
  WebPage page("<table><tr><td id=\"c\">格</td></tr></table>", at(""));
  // The script's 2147483647 is clamped like a written one when the page is made again, so the page
  // is not refused.
  page.setAttribute(page.elementById("c"), "colspan", "2147483647");
  WebPage again("<table><tr><td id=\"c\">格</td></tr></table>", at(""), page.overrides());
  EXPECT_FALSE(again.isTooLarge());
  EXPECT_GT(again.layout(320), 0);
  EXPECT_EQ(again.text(), "格");
}

TEST(WebPageTest, APageThatOutgrowsItsBudgetOrIsStoppedIsDropped) {
  std::string html = "<h1>标题</h1>" + repeated("<p>一段 <a href=\"x\">链接</a></p>", 200);
  // Making the page, then laying it out, past the budget.
  WebPage::Environment small = at("");
  // 1000 steps is too few to make these 200 paragraphs, so the page is refused and emptied.
  small.budget.steps = 1000;
  WebPage made(html, small);
  EXPECT_TRUE(made.isTooLarge());
  EXPECT_TRUE(made.outgrewBudget());
  EXPECT_EQ(made.elementCount(), 0u);
  WebPage laidOut(html, at(""));
  ASSERT_FALSE(laidOut.isTooLarge());
  WebPage::Budget layoutBudget;
  layoutBudget.steps = 100;
  laidOut.setBudget(layoutBudget);
  // Running out during layout also empties the page: no text, links, elements or drawing records.
  EXPECT_EQ(laidOut.layout(320), 0);
  EXPECT_TRUE(laidOut.outgrewBudget());
  EXPECT_EQ(laidOut.text(), "");
  EXPECT_TRUE(laidOut.links().empty());
  EXPECT_EQ(laidOut.elementById("x"), WebPage::kNoElement);
  auto ctx = CGContext::createRecording(CGSizeMake(320, 480), 1);
  laidOut.draw(*ctx, CGRectMake(0, 0, 320, 480));
  EXPECT_TRUE(ctx->records().empty());
  // A page stopped from another thread is dropped at once.
  WebPage::Environment stopped = at("");
  // The stop flag is already set before the page is made, so making it ends at its first check.
  auto stop = std::make_shared<std::atomic<bool>>(true);
  stopped.budget.stop = stop;
  WebPage never(html, stopped);
  EXPECT_TRUE(never.outgrewBudget());
  // The same page within its budget.
  WebPage whole(html, at(""));
  EXPECT_GT(whole.layout(320), 0);
  EXPECT_GT(whole.layoutSteps(), 100u);
  // One link per paragraph.
  EXPECT_EQ(whole.links().size(), 200u);
}

// Each case lists the sheets asked for in order and the paragraph ids left indented at 5 points.
TEST(WebPageTest, StyleSheetsImportOthersAFewDeepAndNeverOneOnTheirOwnChain) {
  // Each sheet indents the paragraph of its name.
  auto sheet = [](const char* name, std::string imports) {
    return imports + " #" + name + " { margin-left: 5px }";
  };
  struct Case {
    const char* name;
    std::map<std::string, std::string> sheets;
    std::vector<std::string> asked;
    std::string applied;
  } cases[] = {
      {"a sheet that imports itself",
       {{"a.css", sheet("a", "@import url(\"a.css\");")}},
       {"a.css"},
       "a"},
      {"two that import each other",
       {{"a.css", sheet("a", "@import \"b.css\";")}, {"b.css", sheet("b", "@import 'a.css';")}},
       {"a.css", "b.css"},
       "ab"},
      {"a chain deeper than sheets may lie",
       {{"a.css", sheet("a", "@import \"b.css\";")},
        {"b.css", sheet("b", "@import \"c.css\";")},
        {"c.css", sheet("c", "@import \"d.css\";")},
        {"d.css", sheet("d", "@import \"e.css\";")},
        {"e.css", sheet("e", "")}},
       {"a.css", "b.css", "c.css", "d.css"},
       "abcd"},
  };
  // Case outcomes: a self-import is not asked again, the second sheet of a loop does not reread
  // the first, and the chain stops after d, so e is never asked for or applied.
  for (const auto& c : cases) {
    WebPage::Environment env = at("http://site.example/");
    std::vector<std::string> asked;
    env.styleSheet = [&](const std::string& url) -> std::optional<std::string> {
      // Sheets are looked up by the URL's last path segment only.
      std::string name = url.substr(url.rfind('/') + 1);
      asked.push_back(name);
      auto found = c.sheets.find(name);
      if (found == c.sheets.end()) return std::nullopt;
      return found->second;
    };
    WebPage page(
        "<link rel=\"stylesheet\" href=\"a.css\"><body style=\"margin:0\">"
        "<p id=\"a\">a</p><p id=\"b\">b</p><p id=\"c\">c</p><p id=\"d\">d</p><p id=\"e\">e</p>",
        env);
    EXPECT_EQ(asked, c.asked) << c.name;
    page.layout(320);
    std::string applied;
    for (const char* id : {"a", "b", "c", "d", "e"})
      if (page.borderBox(page.elementById(id)).origin.x == 5) applied += id;
    EXPECT_EQ(applied, c.applied) << c.name;
  }
  // A sheet that imports a thousand others: a bounded number is read.
  WebPage::Environment env = at("http://site.example/");
  size_t asked = 0;
  env.styleSheet = [&](const std::string&) -> std::optional<std::string> {
    ++asked;
    // Every sheet, including each import, imports x.css a thousand times; the count of loader
    // calls stays within kMaxImports.
    return repeated("@import url(\"x.css\");", 1000);
  };
  WebPage wide("<link rel=\"stylesheet\" href=\"a.css\"><p>段</p>", env);
  EXPECT_FALSE(wide.isTooLarge());
  EXPECT_LE(asked, WebPage::kMaxImports);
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
  // The col with id "c" was read but is not kept, so its id finds nothing.
  EXPECT_EQ(page.elementById("c"), WebPage::kNoElement);
  EXPECT_EQ(page.tagName(page.elementById("a")), "a");
  auto links = page.links();
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].text, "链接");
  auto controls = page.controls();
  ASSERT_EQ(controls.size(), 1u);
  EXPECT_EQ(controls[0].form, page.elementById("f"));
  // Element numbers run from 0 to elementCount, so this walks every element the tree holds.
  for (WebPage::Element e = 0; e < page.elementCount(); ++e) {
    EXPECT_NE(page.tagName(e), "col") << e;
    EXPECT_NE(page.tagName(e), "colgroup") << e;
  }
}

}  // namespace
