// The read-later store on its real list file and page folders in the test's app home, and the
// title, source and summary scraped from saved pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/JXKit/NSArray+JXKitSerializing.h"
#include "Common/JXKit/NSString+JXKitDeserializing.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSPathUtilities.h"
#include "core/UIFilePath.h"
#include "model/OriginalArticle.h"

namespace {

// Gives each test article its own distinct address.
std::string urlOf(int n) {
  return "http://news.example/a/" + std::to_string(n) + ".html";
}

// Builds a record for article n whose statusId is n; an empty title argument means the default
// "title n".
OriginalArticlePtr article(int n, std::string_view title = "") {
  auto a = OriginalArticle::initWithURL(urlOf(n));
  a->title = title.empty() ? "title " + std::to_string(n) : std::string(title);
  a->statusId = n;
  return a;
}

// Asks the file manager whether anything exists at the path.
bool exists(const std::string& path) {
  return NSFileManager::defaultManager().fileExistsAtPath(path);
}

// A failed write aborts only this helper, so the calling test goes on and fails on the later
// checks instead.
void writeText(const std::string& path, std::string_view text) {
  ASSERT_TRUE(writeToFile(path, text, true)) << path;
}

// The list file the store reads and writes, under the documents directory.
std::string listPath() {
  return stringByAppendingPathComponent(NSDocumentDirectory(), kArticleItemsFileName);
}

// A missing file is parsed as empty text.
Value storedList() {
  return objectFromJSONString(dataWithContentsOfFile(listPath()).value_or(""));
}

// Gives the addresses in the order the list file holds them.
std::vector<std::string> storedURLs() {
  std::vector<std::string> urls;
  Value list = storedList();
  for (size_t i = 0; i < list.count(); ++i) urls.emplace_back(list[i]["url"].string());
  return urls;
}

// Gives the addresses in the order the records hold them.
std::vector<std::string> urlsOf(const OriginalArticleArray& records) {
  std::vector<std::string> urls;
  for (const auto& r : records) urls.push_back(r->originalURL);
  return urls;
}

// Both ends are included: urlRange(1, 3) gives three addresses.
std::vector<std::string> urlRange(int first, int last) {
  std::vector<std::string> urls;
  for (int n = first; n <= last; ++n) urls.push_back(urlOf(n));
  return urls;
}

// The store belongs to the process: every test starts from an empty list and empty page
// folders, whatever ran before it, as the process's state restarts and the home is new.
class ReadLaterStore : public ::testing::Test {
 protected:
  // Stores entries for the articles first..last, newest (first) first, as a saved list.
  static void storeList(int first, int last) {
    // Each entry comes from the record's own entry(), so the saved list has the same shape the
    // store writes.
    std::vector<Value> entries;
    for (int n = first; n <= last; ++n) entries.push_back(Value(article(n)->entry()));
    writeText(listPath(), JSONString(makeArray(entries)).string());
  }

  // Writes the page where the store looks for a cached copy of the address. addArticle copies it
  // from there.
  static std::string cachedPage(int n, std::string_view html = "<html>page</html>") {
    std::string path = *UIFilePath::localHTMLFilePath(urlOf(n));
    writeText(path, html);
    return path;
  }
  // The path where a saved article's own copy of its page lives.
  static std::string readLaterCopy(int n) { return *UIFilePath::readLaterHTMLFilePath(urlOf(n)); }
};

// An entry always has six keys: title, url, summary, from, imageUrl and statusId. Texts the record
// lacks are written as empty strings, and statusId is written as a number.
TEST_F(ReadLaterStore, AnEntryHoldsAllSixKeysWithEmptyTextsForWhatTheRecordLacks) {
  auto a = OriginalArticle::initWithURL(urlOf(1));
  a->statusId = 3652874118035870LL;
  a->title = "标题";
  ASSERT_TRUE(OriginalArticle::addArticle(*a));

  Value list = storedList();
  ASSERT_EQ(list.count(), 1u);
  Value entry = list[0];
  EXPECT_EQ(entry.count(), 6u);
  EXPECT_EQ(entry["title"].string(), "标题");
  EXPECT_EQ(entry["url"].string(), urlOf(1));
  for (const char* key : {"summary", "from", "imageUrl"}) {
    EXPECT_TRUE(entry[key].isString()) << key;
    EXPECT_EQ(entry[key].string(), "") << key;
  }
  EXPECT_TRUE(entry["statusId"].isNumber());
  EXPECT_EQ(entry["statusId"].longLongValue(), 3652874118035870LL);

  // Reading the entry back restores the id, title and address.
  auto back = OriginalArticle::initWithDic(entry);
  EXPECT_EQ(back->statusId, 3652874118035870LL);
  EXPECT_EQ(back->title, "标题");
  EXPECT_EQ(back->originalURL, urlOf(1));
}

// A null or missing text becomes empty, while a number in a text field becomes its decimal text.
// "from" fills source, and a statusId given as a string is read as a number.
TEST_F(ReadLaterStore, ARecordOfAnEntryReadsMissingAndNullTextsAsEmpty) {
  auto a = OriginalArticle::initWithDic(objectFromJSONString(
      R"({"title": null, "url": "http://x/1", "from": "站点", "statusId": "12", "summary": 5})"));
  EXPECT_EQ(a->title, "");
  EXPECT_EQ(a->originalURL, "http://x/1");
  EXPECT_EQ(a->source, "站点");
  EXPECT_EQ(a->imageUrl, "");
  EXPECT_EQ(a->summary, "5");
  EXPECT_EQ(a->statusId, 12);
}

// The list holds at most 200 entries. The new entry goes to the front and the last, oldest one is
// dropped along with its read-later copy. Other copies stay, and the new article's cached page is
// copied to its read-later path.
TEST_F(ReadLaterStore, SavingThe201stArticleDropsTheOldestAndItsPageCopy) {
  storeList(2, 201);  // 200 entries, 201 the oldest
  writeText(readLaterCopy(201), "oldest");
  writeText(readLaterCopy(200), "kept");
  cachedPage(1, "<html>newest</html>");

  ASSERT_TRUE(OriginalArticle::addArticle(*article(1)));
  auto urls = storedURLs();
  // Articles 1 to 200 remain, with the newest first.
  EXPECT_EQ(urls, urlRange(1, 200));
  EXPECT_FALSE(exists(readLaterCopy(201)));
  EXPECT_TRUE(exists(readLaterCopy(200)));
  EXPECT_EQ(dataWithContentsOfFile(readLaterCopy(1)).value_or(""), "<html>newest</html>");
}

// Once loaded, the in-memory list is updated by each save and removal and always matches the file.
TEST_F(ReadLaterStore, TheListInMemoryFollowsEverySaveAndRemoval) {
  storeList(2, 201);
  auto before = OriginalArticle::articleItems();
  ASSERT_TRUE(before);
  EXPECT_EQ(before->size(), 200u);

  ASSERT_TRUE(OriginalArticle::addArticle(*article(1)));
  // Two saves on a full list push out 201 and then 200, which leaves 0 to 199.
  ASSERT_TRUE(OriginalArticle::addArticle(*article(0)));
  auto after = OriginalArticle::articleItems();
  ASSERT_TRUE(after);
  EXPECT_EQ(urlsOf(*after), urlRange(0, 199));
  EXPECT_EQ(urlsOf(*after), storedURLs());

  // Removing one entry from 200 leaves 199, and the address can no longer be looked up.
  ASSERT_TRUE(OriginalArticle::removeArticle(*article(100)));
  after = OriginalArticle::articleItems();
  ASSERT_TRUE(after);
  EXPECT_EQ(after->size(), 199u);
  EXPECT_FALSE(OriginalArticle::articleWithURL(urlOf(100)));
  EXPECT_EQ(urlsOf(*after), storedURLs());
}

// Saving an address again adds a second entry at the front instead of merging. Both lookup and
// removal take the first match, which is the newer one, and the older entry remains.
TEST_F(ReadLaterStore, AnAddressSavedTwiceGivesTwoEntriesAndRemovalTakesTheNewer) {
  ASSERT_TRUE(OriginalArticle::addArticle(*article(5, "older")));
  ASSERT_TRUE(OriginalArticle::addArticle(*article(6)));
  ASSERT_TRUE(OriginalArticle::articleItems());  // the list in memory exists from here on
  ASSERT_TRUE(OriginalArticle::addArticle(*article(5, "newer")));
  EXPECT_EQ(storedURLs(), (std::vector<std::string>{urlOf(5), urlOf(6), urlOf(5)}));
  EXPECT_EQ(OriginalArticle::articleWithURL(urlOf(5))->title, "newer");

  // Matching is by address only: this record carries no title.
  ASSERT_TRUE(OriginalArticle::removeArticle(*OriginalArticle::initWithURL(urlOf(5))));
  EXPECT_EQ(storedURLs(), (std::vector<std::string>{urlOf(6), urlOf(5)}));
  EXPECT_EQ(storedList()[1]["title"].string(), "older");
  auto items = OriginalArticle::articleItems();
  ASSERT_TRUE(items);
  EXPECT_EQ(urlsOf(*items), storedURLs());
  EXPECT_EQ(OriginalArticle::articleWithURL(urlOf(5))->title, "older");

  // An address that is not saved is refused.
  EXPECT_FALSE(OriginalArticle::removeArticle(*article(7)));
  // The refused removal left both entries in place.
  EXPECT_EQ(storedURLs().size(), 2u);
}

// A read-later copy is written only when none exists, and a save counts as successful either way.
// A save with no cached page to copy also succeeds, and removal does not delete the copy.
TEST_F(ReadLaterStore, SavingCopiesTheCachedPageOnceAndSucceedsWithoutOne) {
  cachedPage(1, "first");
  ASSERT_TRUE(OriginalArticle::addArticle(*article(1)));
  EXPECT_EQ(dataWithContentsOfFile(readLaterCopy(1)).value_or(""), "first");

  // Saved again: the copy that is there stays, and that counts as success.
  cachedPage(1, "second");
  EXPECT_TRUE(OriginalArticle::addArticle(*article(1)));
  EXPECT_EQ(dataWithContentsOfFile(readLaterCopy(1)).value_or(""), "first");

  // No cached page: nothing to copy.
  EXPECT_TRUE(OriginalArticle::addArticle(*article(2)));
  EXPECT_FALSE(exists(readLaterCopy(2)));

  // Removal leaves the page copy.
  EXPECT_TRUE(OriginalArticle::removeArticle(*article(1)));
  EXPECT_TRUE(exists(readLaterCopy(1)));
}

// A file that does not hold a JSON array, empty text included, is overwritten by a list with just
// the new entry.
TEST_F(ReadLaterStore, AListThatIsNoJSONArrayIsReplacedByTheNewEntry) {
  for (std::string_view text : {"garbage", "{\"url\": \"x\"}", ""}) {
    writeText(listPath(), text);
    ASSERT_TRUE(OriginalArticle::addArticle(*article(9))) << text;
    EXPECT_EQ(storedURLs(), (std::vector<std::string>{urlOf(9)})) << text;
  }
  // Removing from an empty list file is refused.
  writeText(listPath(), "");
  EXPECT_FALSE(OriginalArticle::removeArticle(*article(9)));
}

// With a directory where the list file should be, the list cannot be read, so saves and removals
// fail and no items are returned.
TEST_F(ReadLaterStore, AListThatCannotBeReadRefusesSavesAndRemovals) {
  NSFileManager::defaultManager().createDirectoryAtPath(listPath(), true);
  EXPECT_FALSE(OriginalArticle::addArticle(*article(1)));
  EXPECT_FALSE(OriginalArticle::removeArticle(*article(1)));
  EXPECT_FALSE(OriginalArticle::articleItems());
  // Clears the directory so the next case can write a file at that path.
  NSFileManager::defaultManager().removeItemAtPath(listPath());

  // A file holding bytes the reader does not accept also refuses a save, instead of being replaced
  // like the non-array texts above.
  writeText(listPath(), "[\"\xff\xfe\"]");
  EXPECT_FALSE(OriginalArticle::addArticle(*article(1)));
}

// filePath() creates an empty list file when none exists and returns its path. An empty store
// gives no items, no pages and no lookups, not even for an empty address.
TEST_F(ReadLaterStore, TheListFileIsMadeEmptyWhenMissingAndAnEmptyStoreHasNoItems) {
  EXPECT_FALSE(exists(listPath()));
  EXPECT_EQ(OriginalArticle::filePath(), listPath());
  EXPECT_TRUE(exists(listPath()));
  EXPECT_EQ(dataWithContentsOfFile(listPath()).value_or("x"), "");
  EXPECT_FALSE(OriginalArticle::articleItems());
  EXPECT_FALSE(OriginalArticle::articleItemsWithPage(1));
  EXPECT_FALSE(OriginalArticle::articleWithURL(urlOf(1)));
  EXPECT_FALSE(OriginalArticle::articleWithURL(""));
}

// Pages count from 1, and page n skips (n-1)*count entries: page 2 with count 7 skips 7 entries
// and gives articles 8 to 14. A page past the end gives an empty list, while a page below 1 or a
// count of 0 gives nothing. The largest ints on both sides must not overflow into a wrong page.
TEST_F(ReadLaterStore, PagesOfTwentyCountFromOne) {
  storeList(1, 45);
  struct Case {
    int page;
    int count;
    std::optional<std::vector<std::string>> urls;
  } cases[] = {
      {1, 20, urlRange(1, 20)},  {2, 20, urlRange(21, 40)},
      {3, 20, urlRange(41, 45)}, {4, 20, std::vector<std::string>()},
      {0, 20, std::nullopt},     {-1, 20, std::nullopt},
      {1, 0, std::nullopt},      {2, 7, urlRange(8, 14)},
      {1, 100, urlRange(1, 45)}, {2147483647, 2147483647, std::vector<std::string>()},
  };
  for (const auto& c : cases) {
    auto page = OriginalArticle::articleItemsWithPage(c.page, c.count);
    // Presence is compared first, so the dereference below happens only when both sides have a
    // list.
    ASSERT_EQ(page.has_value(), c.urls.has_value()) << c.page << " x " << c.count;
    if (page) {
      EXPECT_EQ(urlsOf(*page), *c.urls) << c.page << " x " << c.count;
    }
  }
  // Without a count the page size is 20, so page 3 holds the last five.
  auto third = OriginalArticle::articleItemsWithPage(3);
  ASSERT_TRUE(third);
  EXPECT_EQ(urlsOf(*third), urlRange(41, 45));
}

// ---- Scraping saved pages ----

TEST(ReadLaterPages, TheTitleLiesBetweenItsTagsInOrder) {
  // The title is the text between the first "<title>" and the "</title>" after it, kept with its
  // blanks. The tags match only in lower case, and an end tag before the start tag gives an empty
  // title.
  struct Case {
    std::string_view page;
    std::string_view title;
  } cases[] = {
      {"<html><head><title> 光伏 周报 </title></head>", " 光伏 周报 "},
      {"<title></title>", ""},
      {"</title>late<title>", ""},
      {"<title>no end", ""},
      {"no start</title>", ""},
      {"<TITLE>upper</TITLE>", ""},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(OriginalArticle::getTitleWithHTML(c.page), c.title) << c.page;
}

// The host meta tag is searched for without regard to letter case, but the value keeps its own
// case. The value must end in "\"/>"; leading blanks are trimmed. Another attribute name, a
// different attribute order or a tag ending in a bare ">" gives an empty source.
TEST(ReadLaterPages, TheSourceIsTheHostMetaTagFoundInAnyLetterCase) {
  struct Case {
    std::string_view page;
    std::string_view source;
  } cases[] = {
      {R"(<meta name="host" content="news.example.com" />)", "news.example.com"},
      {R"(<META NAME="HOST" CONTENT="	News.Example.COM"/>)", "News.Example.COM"},
      // Blanks are trimmed before the closing quote is dropped.
      {R"(<meta name="host" content="a.example "/>)", "a.example "},
      // Characters whose lower case is longer stand before the tag: offsets still hold.
      {"<p>İİİ ẞ Ω</p><meta name=\"Host\" content=\"站点\"/>", "站点"},
      {R"(<meta name="host" content="a.example">)", ""},
      {R"(<meta name="hostname" content="a.example"/>)", ""},
      {R"(<meta content="a.example" name="host"/>)", ""},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(OriginalArticle::getSourceWithHTML(c.page), c.source) << c.page;
}

// A description meta tag ending in "/>" wins, its content trimmed, even when that content is
// empty. Otherwise the first paragraph, with or without attributes, that holds no picture is used,
// trimmed. A paragraph without its end tag gives an empty summary.
TEST(ReadLaterPages, TheSummaryIsTheDescriptionOrTheFirstParagraphWithoutAPicture) {
  struct Case {
    std::string_view page;
    std::string_view summary;
  } cases[] = {
      {R"(<meta name="Description" content=" 摘要"/><p>text</p>)", "摘要"},
      {R"(<meta name="description" content=""/><p>text</p>)", ""},
      {"<p>\t 第一段 </p><p>second</p>", "第一段"},
      {R"(<p class="lead">attributes</p>)", "attributes"},
      {R"(<p><img src="a.jpg"></p><p><img src="b.jpg"/></p><p>third</p>)", "third"},
      {R"(<p><img src="a.jpg"></p>)", ""},
      {R"(<p><img src="a.jpg"></p><p>open)", ""},
      {"no paragraph", ""},
      {"<p>unclosed", ""},
      // Without a "/>" after it the description tag does not count.
      {R"(<meta name="description" content="x"><p>para</p>)", "para"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(OriginalArticle::getSummaryWithHTML(c.page), c.summary) << c.page;
}

// Each picture paragraph is 24 characters, so the scan must get past 1,200,000 characters of them
// to reach the one text paragraph.
TEST(ReadLaterPages, APageOfFiftyThousandPictureParagraphsStillGivesItsSummary) {
  std::string page;
  for (int i = 0; i < 50000; ++i) page += "<p><img src=\"x.jpg\"></p>";
  page += "<p>at last</p>";
  EXPECT_EQ(OriginalArticle::getSummaryWithHTML(page), "at last");
}

// One call fills title, source and summary from the same page. The summary skips the picture
// paragraph, and the address is left as it was.
TEST(ReadLaterPages, ParsingAPageFillsTitleSourceAndSummary) {
  auto a = OriginalArticle::initWithURL(urlOf(1));
  a->parseHTML(R"(<html><head><title>标题</title><meta name="host" content="site.example"/>
    </head><body><p><img src="a.jpg"/></p><p>正文第一段</p></body></html>)");
  EXPECT_EQ(a->title, "标题");
  EXPECT_EQ(a->source, "site.example");
  EXPECT_EQ(a->summary, "正文第一段");
  EXPECT_EQ(a->originalURL, urlOf(1));
}

// Only a bare "<body>" followed later by "</body>" is cut out; h1 to h3 become div blocks while h4
// stays. A body tag with attributes, end tags in the wrong order or a missing end tag give the
// page back unchanged.
TEST(ReadLaterPages, TheMessageBodyIsThePlainBodyWithHeadingsAsBlocks) {
  struct Case {
    std::string_view page;
    std::string_view body;
  } cases[] = {
      {"<html><body><h1>A</h1><h2>B</h2><h3>C</h3><h4>D</h4></body></html>",
       "<div>A</div><div>B</div><div>C</div><h4>D</h4>"},
      {R"(<html><body class="x"><h1>A</h1></body></html>)",
       R"(<html><body class="x"><h1>A</h1></body></html>)"},
      {"</body><body>", "</body><body>"},
      {"<body>open", "<body>open"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(OriginalArticle::removeCSS(c.page), c.body) << c.page;
}

}  // namespace
