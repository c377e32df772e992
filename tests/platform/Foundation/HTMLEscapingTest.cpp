// Text escaped for an HTML page: markup characters always, quotes, apostrophes and line breaks
// as the place it stands asks.
#include <gtest/gtest.h>

#include <string>

#include "Foundation/NSString+HTML.h"

namespace {

TEST(HTMLEscaping, MarkupIsAlwaysEscapedAndTheRestOnlyWhereThePlaceAsks) {
  const std::string text = "a<b> & \"c\" 'd'\n中文";
  struct Case {
    const char* what;
    HTMLEscaping escaping;
    const char* expected;
  } cases[] = {
      {"text", {}, "a&lt;b&gt; &amp; \"c\" 'd'\n中文"},
      {"an attribute in double quotes",
       {.quotes = true},
       "a&lt;b&gt; &amp; &quot;c&quot; 'd'\n中文"},
      {"an attribute in either quotes",
       {.quotes = true, .apostrophes = true},
       "a&lt;b&gt; &amp; &quot;c&quot; &#39;d&#39;\n中文"},
      {"text whose lines are kept", {.lineBreaks = true}, "a&lt;b&gt; &amp; \"c\" 'd'<br/>中文"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(stringByEscapingHTML(text, c.escaping), c.expected) << c.what;
  EXPECT_EQ(stringByEscapingHTML(""), "");
  // An escape is escaped again: the page shows what the text says.
  EXPECT_EQ(stringByEscapingHTML("&amp;"), "&amp;amp;");
}

}  // namespace
