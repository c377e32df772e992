// The reading page's stylesheet link: which link is found (the first `href="` after
// `rel="stylesheet"`, up to the first ".css"), when none is, and the rewriting that changes
// every occurrence of it and nothing else; then the fuzz target's saved inputs.
#include <gtest/gtest.h>

#include <string>

#include "screens/reading/FullArticleViewController+Stylesheet.h"
#include "stylesheet/StylesheetLinkFuzzCheck.h"
#include "support/FuzzCorpus.h"

namespace {

TEST(StylesheetLinkTest, TheLinkIsTheFirstHrefAfterTheStylesheetRelUpToTheFirstCss) {
  struct Case {
    const char* page;
    const char* link;
  };
  for (const Case& c : {
           Case{"<link rel=\"stylesheet\" type=\"text/css\" href=\"http://a/css/r.css\" />",
                "http://a/css/r.css"},
           Case{"<link rel=\"stylesheet\" href=\"a.css?v=2.css\">", "a.css"},
           // The href before the rel does not count; the one after does.
           Case{"<a href=\"x.css\"><link rel=\"stylesheet\" href=\"b.css\">", "b.css"},
           Case{"<link href=\"x.css\" rel=\"stylesheet\">", ""},
           // A ".css" before the href ends nothing: no link.
           Case{"<link rel=\"stylesheet\" title=\"a.css\" href=\"b.css\">", ""},
           Case{"<link rel=\"stylesheet\" href=\"style\">", ""},
           Case{"<link rel=stylesheet href=\"b.css\">", ""},
           Case{"", ""},
       }) {
    SCOPED_TRACE(c.page);
    EXPECT_EQ(ReadingStylesheet::findStylesheetLink(c.page), c.link);
  }
}

TEST(StylesheetLinkTest, RewritingReplacesEveryOccurrenceOfTheLinkAndNothingElse) {
  std::string page =
      "<link rel=\"stylesheet\" href=\"http://a/r.css\"><p>http://a/r.cs http://a/r.css</p>";
  EXPECT_EQ(ReadingStylesheet::replaceStylesheetLink(page, "http://a/r.css", "/l/r.css"),
            "<link rel=\"stylesheet\" href=\"/l/r.css\"><p>http://a/r.cs /l/r.css</p>");
  EXPECT_EQ(ReadingStylesheet::replaceStylesheetLink(page, "", "/l/r.css"), page);
  EXPECT_EQ(ReadingStylesheet::replaceStylesheetLink(page, "none.css", "/l/r.css"), page);
}

TEST(StylesheetLinkCorpusTest, EverySavedInputPassesTheFuzzCheck) {
  testsupport::replayFuzzCorpus(ZEPT_FUZZ_CORPUS "/stylesheet_link", stylesheetLinkFuzzCheck);
}

}  // namespace
