// The markup parser: elements to nodes, end tags closing the innermost open element, entities,
// web addresses made links, newlines made breaks, and markup that is not well formed.
#include <gtest/gtest.h>

#include "StyledTextSupport.h"
#include "uilib/styledtext/ULStyledText.h"
#include "uilib/styledtext/ULStyledTextParser.h"

namespace {

struct Case {
  // XHTML markup given to parseXHTML.
  const char* markup;
  // Passed to setParseLineBreaks; when true, newlines become line-break nodes.
  bool lineBreaks;
  // Passed to setParseURLs; when true, web addresses in the text become link nodes.
  bool urls;
  // The expected output of shape() for the parsed root node.
  const char* shape;
};

std::string parsed(const Case& c) {
  // A new parser for each case, so no state from an earlier case is carried over.
  auto parser = std::make_shared<ULStyledTextParser>();
  parser->setParseLineBreaks(c.lineBreaks);
  parser->setParseURLs(c.urls);
  parser->parseXHTML(c.markup);
  return shape(parser->rootNode());
}

TEST_F(StyledTextTest, MarkupBecomesNodes) {
  // Unknown entities are dropped. A URL runs on through the comma and the tab. With URLs parsed,
  // no empty text node is left between two breaks. At an end tag that matches no open element, the
  // parse stops, so the trailing "e" never appears.
  const Case cases[] = {
      {"a<b>b</b>c", false, false, R"("a" BoldNode["b"] "c")"},
      {"<p>x</p><p>y</p>", false, false, R"(Block["x"] Block["y"])"},
      {"<strong>s</strong><em>e</em><i>i</i>", false, false,
       R"(BoldNode["s"] ItalicNode["e"] ItalicNode["i"])"},
      {"<span class=\"k\">s</span><div>d</div>a<br/>b", false, false,
       R"(Inline["s"] Block["d"] "a" LineBreakNode "b")"},
      // The end tag of u closes the bold element: z follows it.
      {"<b>x<u>y</u>z</b>", false, false, R"(BoldNode["x" "y"] "z")"},
      {"a&nbsp;b&amp;&lt;&gt;&quot;", false, false, R"("a b&<>"")"},
      {"a&foo;b", false, false, R"("ab")"},
      {"go http://x.com/a now", false, true, R"("go " LinkNode["http://x.com/a"] " now")"},
      {"HTTPS://X.COM/a", false, true, R"(LinkNode["HTTPS://X.COM/a"])"},
      {"see http://a.b/c,\tand", false, true, R"("see " LinkNode["http://a.b/c,	and"])"},
      {"a\n\nb", true, false, R"("a" LineBreakNode "" LineBreakNode "b")"},
      {"a\n\nb", true, true, R"("a" LineBreakNode LineBreakNode "b")"},
      {"<a href=\"zept-demo://item/7\">seven</a><button href=\"u\">b</button>", false, false,
       R"(LinkNode["seven"] ButtonNode["b"])"},
      // Not well formed: what came before the fault stays.
      {"a<b>b</b>c<i>d</b>e", false, false, R"("a" BoldNode["b"] "c" ItalicNode["d"])"},
      {"<b>open", false, false, R"(BoldNode["open"])"},
  };
  // Each case is compared on its own and reports its markup on failure.
  for (const auto& c : cases) EXPECT_EQ(parsed(c), c.shape) << c.markup;

  // Markup reads a carriage return and line feed as one newline; plain text counts each.
  auto parser = std::make_shared<ULStyledTextParser>();
  parser->setParseLineBreaks(true);
  parser->parseText("a\r\nb");
  EXPECT_EQ(shape(parser->rootNode()), R"("a" LineBreakNode "" LineBreakNode "b")");
}

TEST_F(StyledTextTest, LinksAndImagesTakeTheirAttributes) {
  auto text = ULStyledText::textFromXHTML(
      "<a href=\"zept-demo://item/7\" class=\"k\">x</a>"
      "<img class=\"c\" src=\"http://h/p.png\" width=\"40\" height=\"30.5\"/>");
  ASSERT_NE(text, nullptr);
  auto link = std::dynamic_pointer_cast<ULStyledLinkNode>(text->rootNode());
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->URL(), "zept-demo://item/7");
  // The link drops the class attribute that the image keeps.
  EXPECT_EQ(link->className(), "") << "links take no class from markup";
  auto image = std::dynamic_pointer_cast<ULStyledImageNode>(link->nextSibling());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->URL(), "http://h/p.png");
  EXPECT_EQ(image->className(), "c");
  EXPECT_EQ(image->width(), 40);
  // A fractional height is kept as given.
  EXPECT_EQ(image->height(), 30.5);
}

TEST_F(StyledTextTest, ImageSizesThatAreNegativeInfiniteOrNotNumbersCountAsAbsent) {
  // "1e999" overflows to infinity, so all six values are treated like an absent size.
  for (const char* size : {"-5", "inf", "-inf", "nan", "1e999", "abc"}) {
    SCOPED_TRACE(size);
    auto text = ULStyledText::textFromXHTML(std::string("<img width=\"") + size + "\" height=\"" +
                                            size + "\"/>x");
    auto image = std::dynamic_pointer_cast<ULStyledImageNode>(text->rootNode());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width(), 0);
    EXPECT_EQ(image->height(), 0);
    text->setWidth(300);
    // Layout with both sizes at 0 still gives a height of zero or more.
    EXPECT_GE(text->height(), 0);
  }
}

TEST_F(StyledTextTest, MarkupWithoutContentGivesNoText) {
  EXPECT_EQ(ULStyledText::textFromXHTML(""), nullptr);
  // A tag with no content makes no text, just as empty markup does.
  EXPECT_EQ(ULStyledText::textFromXHTML("<u></u>"), nullptr);
  EXPECT_EQ(ULStyledText::textWithURLs(""), nullptr);
  // The second argument adds line breaks: the newline becomes a LineBreakNode, as the shape below
  // shows.
  auto text = ULStyledText::textWithURLs("a http://x b\nc", true);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(shape(text->rootNode()), R"("a " LinkNode["http://x"] " b" LineBreakNode "c")");
  // description joins the text of the nodes and adds nothing for the line break.
  EXPECT_EQ(text->description(), "a http://x bc");
}

}  // namespace
