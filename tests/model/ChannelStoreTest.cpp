// The channel catalogue store: where the file lives, how a broken one is restored, the queries
// and the local writes, each against real files in the test's own home.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/NSConfig.h"
#include "core/UIFilePath.h"
#include "model/ChannelCatalogueFixture.h"
#include "model/ChannelItem.h"
#include "uilib/views/CustomerLauncherItem.h"

using namespace channel_test;

namespace {

// ---- where the catalogue lives ----

TEST(ChannelStoreFile, FirstStartReadsTheDefaultFromTheTemporaryFolderThenMovesIt) {
  // Each test starts with neither the Documents copy nor the temporary copy of the catalogue
  // present.
  ASSERT_FALSE(exists(documentsCatalogue()));
  ASSERT_FALSE(exists(temporaryCatalogue()));

  // The first filePath call copies the bundle default into the temporary folder and returns that
  // path, leaving Documents empty. The second call returns the Documents path, which by then holds
  // the default, so the answer depends on how many calls came before.
  EXPECT_EQ(ChannelItem::filePath(), temporaryCatalogue());
  EXPECT_EQ(contents(temporaryCatalogue()), contents(bundleCatalogue()));
  EXPECT_FALSE(exists(documentsCatalogue()));

  EXPECT_EQ(ChannelItem::filePath(), documentsCatalogue());
  EXPECT_EQ(contents(documentsCatalogue()), contents(bundleCatalogue()));

  // Once Documents has it, the leftover in the temporary folder goes.
  EXPECT_EQ(ChannelItem::filePath(), documentsCatalogue());
  EXPECT_FALSE(exists(temporaryCatalogue()));
}

TEST(ChannelStoreFile, FirstQueryAnswersFromTheDefault) {
  // getChannelList flattens every page of the default, so its length is the sum of the page sizes
  // in the bundle file.
  auto channels = ChannelItem::getChannelList();
  Value bundle = objectFromJSONString(contents(bundleCatalogue()));
  size_t expected = 0;
  for (const Value& page : *bundle.array()) expected += page.count();
  EXPECT_EQ(channels.size(), expected);
}

TEST(ChannelStoreFile, UnusableCatalogueIsReplacedByTheBundleDefault) {
  // Each text is unusable in a different way: empty or blank, no pages, pages without entries,
  // entries that are not dictionaries, a dictionary at the top, text that is not JSON, an unclosed
  // array, and entries not wrapped in pages.
  const char* broken[] = {"",
                          "\n\n",
                          "[]",
                          "[[]]",
                          "[[],[]]",
                          "[[1,2]]",
                          R"({"a":[{"type":1}]})",
                          "not json",
                          R"([[{"type":1}])",
                          "[{\"type\":1}]"};
  Value bundle = objectFromJSONString(contents(bundleCatalogue()));
  for (const char* text : broken) {
    writeText(documentsCatalogue(), text);
    // A valid temporary copy is planted each round. The restore still takes the bundle default and
    // deletes this copy, so it is never used as a fallback.
    writeText(temporaryCatalogue(), "[[{\"type\":77}]]");
    // A single getChannelString read both answers with the default pages and rewrites the
    // Documents file with the bundle's bytes.
    Value pages = ChannelItem::getChannelString();
    EXPECT_TRUE(pages.isEqual(bundle)) << text;
    EXPECT_EQ(contents(documentsCatalogue()), contents(bundleCatalogue())) << text;
    EXPECT_FALSE(exists(temporaryCatalogue())) << text;
  }
}

TEST(ChannelStoreFile, LineFeedsAreIgnoredAndAUsableCatalogueIsKept) {
  // Whitespace and line feeds do not make a file unusable, and an empty page beside a filled one
  // is accepted.
  const std::string text = "[\n [\n  {\"type\":5,\n   \"name\":\"甲\"}\n ],\n []\n]\n";
  writeText(documentsCatalogue(), text);
  Value pages = ChannelItem::getChannelString();
  ASSERT_EQ(pages.count(), 2u);
  EXPECT_EQ(pages[0][0]["name"], Value("甲"));
  // A usable file is left byte for byte as written, so reading does not rewrite it.
  EXPECT_EQ(contents(documentsCatalogue()), text);
}

TEST(ChannelStoreFile, IsFileNormal) {
  // isFileNormal wants an array of arrays with at least one dictionary entry in some page:
  // [[],[{...}]] passes, while [[]] and [[1]] fail. It checks whatever path it is given, here a
  // probe file under another name.
  const std::pair<const char*, bool> cases[] = {{R"([[{"type":1}]])", true},
                                                {R"([[],[{"type":1}]])", true},
                                                {"[[]]", false},
                                                {"[]", false},
                                                {"", false},
                                                {"[[1]]", false},
                                                {R"({"p":[{}]})", false},
                                                {"[[{}", false}};
  const std::string path = stringByAppendingPathComponent(NSDocumentDirectory(), "probe.txt");
  for (const auto& [text, normal] : cases) {
    writeText(path, text);
    EXPECT_EQ(ChannelItem::isFileNormal(path), normal) << text;
  }
  // A path with no file reads as not normal.
  EXPECT_FALSE(ChannelItem::isFileNormal(path + ".missing"));
}

TEST(ChannelStoreFile, FileErrorProcessInstallsTheDefaultInDocuments) {
  // Both copies are valid here, yet fileErrorProcess replaces Documents with the default anyway,
  // removes the temporary copy and returns the Documents path.
  writeText(documentsCatalogue(), "[[{\"type\":5}]]");
  writeText(temporaryCatalogue(), "[[{\"type\":6}]]");
  EXPECT_EQ(ChannelItem::fileErrorProcess(), documentsCatalogue());
  EXPECT_EQ(contents(documentsCatalogue()), contents(bundleCatalogue()));
  EXPECT_FALSE(exists(temporaryCatalogue()));
}

TEST(ChannelStoreFile, FilePathWithNameSeedsOnlyAMissingFile) {
  // filePathWithName puts the named file in Documents and seeds it from the bundle only when it is
  // missing. An existing file, even one that differs from the default, keeps its content.
  const std::string path = ChannelItem::filePathWithName("ChannelItems_temp.txt");
  EXPECT_EQ(path, stringByAppendingPathComponent(NSDocumentDirectory(), "ChannelItems_temp.txt"));
  EXPECT_EQ(contents(path), contents(bundleCatalogue()));
  writeText(path, "[[{\"type\":9}]]");
  EXPECT_EQ(ChannelItem::filePathWithName("ChannelItems_temp.txt"), path);
  EXPECT_EQ(contents(path), "[[{\"type\":9}]]");
}

// ---- the bundle's default catalogue ----

TEST(ChannelStoreDefault, CoversEveryTemplateInPagesOfEightWithImages) {
  // Checks the shipped catalogue against the rules the code relies on: at most eight entries a
  // page, the full 24-key format in every entry, and unique channel numbers from 1 to 99, all
  // enabled and named.
  Value pages = objectFromJSONString(contents(bundleCatalogue()));
  ASSERT_TRUE(pages.isArray());
  ASSERT_TRUE(ChannelItem::isFileNormal(bundleCatalogue()));

  std::set<int> templates, numbers;
  bool hiddenSeen = false;
  for (size_t p = 0; p < pages.count(); ++p) {
    Value page = pages[p];
    ASSERT_TRUE(page.isArray());
    EXPECT_LE(page.count(), 8u);
    for (const Value& entry : *page.array()) {
      ASSERT_TRUE(entry.isDictionary());
      EXPECT_EQ(entry.count(), 24u);
      auto item = ChannelItem::initWithDic(entry);
      // insert returns false in second for a number already seen, which marks a duplicate.
      EXPECT_TRUE(numbers.insert(item->type).second) << "duplicate " << item->type;
      EXPECT_GE(item->type, 1);
      EXPECT_LT(item->type, 100) << "bundled channels carry their own images";
      EXPECT_TRUE(item->isEnabled);
      EXPECT_FALSE(item->name.empty());
      templates.insert(listKindNumber(item->templateId));
      // Hidden channels share one last page.
      if (!item->isShowByUser) {
        EXPECT_EQ(p, pages.count() - 1);
        hiddenSeen = true;
      } else {
        EXPECT_FALSE(hiddenSeen);
      }
      // Grouping templates need both sub-channel arrays, of equal length, so that ids and names
      // pair by index.
      if (ChannelItem::isGroupingTemplate(item->templateId)) {
        ASSERT_TRUE(item->subChannelIds) << item->type;
        ASSERT_TRUE(item->subChannelNames);
        EXPECT_EQ(item->subChannelIds->count(), item->subChannelNames->count());
      }
      // Every image the entry names is in the bundle, at least in its retina size.
      for (const std::string& image :
           {item->iconImage, item->backgroundImage, item->navigationImage, item->channelIcon,
            item->channelnightImg}) {
        if (image.empty()) continue;
        const std::string base = stringByDeletingPathExtension(image);
        EXPECT_TRUE(!NSBundle::mainBundle()->pathForResource(base + "@2x.png").empty() ||
                    !NSBundle::mainBundle()->pathForResource(image).empty())
            << image;
      }
    }
  }
  // Every named template number appears in the default, plus 50, and at least one hidden channel
  // exists.
  EXPECT_EQ(templates, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 50}));
  EXPECT_TRUE(hiddenSeen);
  // The default also offers at least one subscribable and one recommended channel to the filtered
  // queries.
  EXPECT_FALSE(ChannelItem::canSubscribeChannelItems()->empty());
  EXPECT_FALSE(ChannelItem::canInTuiJianChannelItems()->empty());
}

// ---- queries ----

TEST(ChannelStoreQuery, LookupsByNumber) {
  // Two entries share number 7 on different pages. getChannelItemByChannelId answers from the
  // first (ThirdParty, still named "channel 7"), while getTemplateIdByChannelId answers
  // HotTopicList from the later one.
  auto first = channel(7, ListKind::ThirdParty);
  auto second = channel(7, ListKind::HotTopicList);
  second->name = "second";
  storeCatalogue({{channel(1), first},
                  {second, channel(9, ListKind::MySubscription),
                   channel(49999, ListKind::LocalSubscription)}});

  auto found = ChannelItem::getChannelItemByChannelId(7);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->templateId, ListKind::ThirdParty);
  EXPECT_EQ(found->name, "channel 7");
  EXPECT_EQ(ChannelItem::getTemplateIdByChannelId(7), ListKind::HotTopicList);
  EXPECT_EQ(ChannelItem::getTemplateIdByChannelId(9), ListKind::MySubscription);
  // 49999 is still a number that gets looked up.
  ASSERT_TRUE(ChannelItem::getChannelItemByChannelId(49999));
  EXPECT_EQ(ChannelItem::getTemplateIdByChannelId(49999), ListKind::LocalSubscription);

  // A number with no entry gives null, and the template lookup then gives kUnknownTemplate.
  EXPECT_FALSE(ChannelItem::getChannelItemByChannelId(8));
  EXPECT_EQ(ChannelItem::getTemplateIdByChannelId(8), ChannelItem::kUnknownTemplate);
}

TEST(ChannelStoreQuery, NumbersOutsideTheRangeAreNotLookedUp) {
  // A broken file would be replaced by any read: it stays, so nothing was read.
  writeText(documentsCatalogue(), "broken");
  // 0, 50000 and -3 are answered without any file access, which is why the broken file stays
  // untouched; 1 and 49999 are in range.
  for (int number : {0, 50000, -3}) {
    EXPECT_FALSE(ChannelItem::getChannelItemByChannelId(number)) << number;
    EXPECT_EQ(ChannelItem::getTemplateIdByChannelId(number), ChannelItem::kUnknownTemplate)
        << number;
  }
  EXPECT_EQ(contents(documentsCatalogue()), "broken");

  // A number in range reads (and so restores) the catalogue.
  EXPECT_TRUE(ChannelItem::getChannelItemByChannelId(1));
  EXPECT_EQ(contents(documentsCatalogue()), contents(bundleCatalogue()));
}

TEST(ChannelStoreQuery, ChannelItemByIdMatchesOnlyEntriesCarryingAnId) {
  // channelItemById matches the "id" key, not "type", and accepts it as a number or as the string
  // "6". An entry without "id" is not found by looking up 0.
  writeText(documentsCatalogue(), R"([[{"type":1},{"type":2,"id":5}],[{"type":3,"id":"6"}]])");
  ASSERT_TRUE(ChannelItem::channelItemById(5));
  EXPECT_EQ(ChannelItem::channelItemById(5)->type, 2);
  ASSERT_TRUE(ChannelItem::channelItemById(6));
  EXPECT_EQ(ChannelItem::channelItemById(6)->type, 3);
  EXPECT_FALSE(ChannelItem::channelItemById(0));
  EXPECT_FALSE(ChannelItem::channelItemById(7));
}

TEST(ChannelStoreQuery, FilteredLists) {
  // The catalogue mixes a recommended channel, a hidden subscribable one, a SubscriptionEditor
  // channel, a page of only hidden entries, an empty page and a subscribable channel, so each
  // query below shows which of these it drops.
  auto recommended = channel(1);
  recommended->isInTuiJian = true;
  auto hiddenSubscribable = hidden(channel(2));
  hiddenSubscribable->canSubscribe = true;
  auto editor = channel(3, ListKind::SubscriptionEditor);
  auto subscribable = channel(5);
  subscribable->canSubscribe = true;
  storeCatalogue(
      {{recommended, hiddenSubscribable, editor}, {hidden(channel(4))}, {}, {subscribable}});

  // The flat lists keep every entry, hidden ones included, and simply pass over the empty page.
  EXPECT_EQ(numbersOf(ChannelItem::getChannelList()), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(numbersOf(*ChannelItem::channelItemArray()), (std::vector<int>{1, 2, 3, 4, 5}));
  // channelItems keeps the page structure exactly, empty pages and hidden entries included.
  EXPECT_EQ(numbersOf(*ChannelItem::channelItems()),
            (std::vector<std::vector<int>>{{1, 2, 3}, {4}, {}, {5}}));
  // userChannelItems drops hidden entries and then drops the pages this leaves empty, so four
  // pages become two.
  EXPECT_EQ(numbersOf(*ChannelItem::userChannelItems()),
            (std::vector<std::vector<int>>{{1, 3}, {5}}));
  EXPECT_EQ(numbersOf(*ChannelItem::userChannelItemArray()), (std::vector<int>{1, 3, 5}));
  // canUserChannelItemArray also drops the SubscriptionEditor channel 3. canSubscribeChannelItems
  // keeps channel 2, because being hidden does not exclude it.
  EXPECT_EQ(numbersOf(*ChannelItem::canUserChannelItemArray()), (std::vector<int>{1, 5}));
  EXPECT_EQ(numbersOf(*ChannelItem::canInTuiJianChannelItems()), (std::vector<int>{1}));
  EXPECT_EQ(numbersOf(*ChannelItem::canSubscribeChannelItems()), (std::vector<int>{2, 5}));
}

// Creates a small placeholder file at the path so that the image counts as present.
void touch(const std::string& path) {
  writeText(path, "png");
}

TEST(ChannelStoreQuery, DownloadedChannelsWithoutTheirImagesAreLeftOut) {
  // Channel 121 gets all three images (icon, background and navigation) and 120 only two; 99 and 1
  // get no folder and no images.
  UIFilePath::getChannelFileDir(120);
  UIFilePath::getChannelFileDir(121);
  touch(UIFilePath::getNewChannelImageIcon(120));
  touch(UIFilePath::getNewChannelImageBackground(120));
  for (const std::string& path :
       {UIFilePath::getNewChannelImageIcon(121), UIFilePath::getNewChannelImageBackground(121),
        UIFilePath::getNewChannelImageNavigation(121)}) {
    touch(path);
  }
  storeCatalogue({{channel(120), channel(121), channel(99)}, {channel(1)}});

  // The date is set again before each query so that each one is seen to clear it to "" when it
  // leaves a channel out.
  NSConfig::setCacheValue(Value("1386381600"), kChannelUpdateDateKey);
  // 120 lacks its navigation image and is dropped, while 99 and 1 are kept even though they have
  // no downloaded images.
  EXPECT_EQ(numbersOf(*ChannelItem::channelItems()),
            (std::vector<std::vector<int>>{{121, 99}, {1}}));
  EXPECT_EQ(NSConfig::readCacheValueWithKey(kChannelUpdateDateKey), Value(""));

  NSConfig::setCacheValue(Value("1386381600"), kChannelUpdateDateKey);
  EXPECT_EQ(numbersOf(*ChannelItem::userChannelItems()),
            (std::vector<std::vector<int>>{{121, 99}, {1}}));
  EXPECT_EQ(NSConfig::readCacheValueWithKey(kChannelUpdateDateKey), Value(""));

  // The flat lists do not look at images.
  EXPECT_EQ(numbersOf(*ChannelItem::userChannelItemArray()), (std::vector<int>{120, 121, 99, 1}));

  // With its navigation image in place the channel is back and the date stays.
  touch(UIFilePath::getNewChannelImageNavigation(120));
  NSConfig::setCacheValue(Value("1386381600"), kChannelUpdateDateKey);
  EXPECT_EQ(numbersOf(*ChannelItem::channelItems()),
            (std::vector<std::vector<int>>{{120, 121, 99}, {1}}));
  EXPECT_EQ(NSConfig::readCacheValueWithKey(kChannelUpdateDateKey), Value("1386381600"));
}

// ---- conversion ----

TEST(ChannelStoreConversion, PagesOfEight) {
  // 17 channels are cut into pages of 8, 8 and 1. 16 channels make exactly two full pages with no
  // empty third page, and an empty list makes no page.
  ChannelItemArray list;
  for (int i = 1; i <= 17; ++i) list.push_back(channel(i));
  ValueArray pages = ChannelItem::getArrayByChannelList(list);
  ASSERT_EQ(pages->count(), 3u);
  EXPECT_EQ(pages->objectAtIndex(0).count(), 8u);
  EXPECT_EQ(pages->objectAtIndex(1).count(), 8u);
  EXPECT_EQ(pages->objectAtIndex(2).count(), 1u);
  EXPECT_EQ(pages->objectAtIndex(2)[0]["type"], Value(17));
  EXPECT_EQ(ChannelItem::getArrayByChannelList({})->count(), 0u);
  list.resize(16);
  EXPECT_EQ(ChannelItem::getArrayByChannelList(list)->count(), 2u);
}

TEST(ChannelStoreConversion, HiddenPageHoldsEveryStoredHiddenChannel) {
  storeCatalogue({{channel(1), hidden(channel(2))}, {hidden(channel(3))}});
  auto pages = std::make_shared<NSMutableArray>();
  // addInHideItems appends one page holding the hidden channels of all stored pages, in stored
  // order.
  ChannelItem::addInHideItems(pages);
  ASSERT_EQ(pages->count(), 1u);
  Value page = pages->objectAtIndex(0);
  ASSERT_EQ(page.count(), 2u);
  EXPECT_EQ(page[0]["type"], Value(2));
  EXPECT_EQ(page[1]["type"], Value(3));

  // With no hidden channel stored, no page is appended, not even an empty one.
  storeCatalogue({{channel(1)}});
  pages = std::make_shared<NSMutableArray>();
  ChannelItem::addInHideItems(pages);
  EXPECT_EQ(pages->count(), 0u);
}

// ---- local writes ----

TEST(ChannelStoreWrite, UpdateChannelInfoWritesShownPagesThenTheHiddenOnes) {
  // Channels 3 and 6 are hidden, which leaves nine shown: 1, 2, 4, 5, 7, 8, 9 and 10 fill page 0
  // and 11 opens page 1, and the hidden page comes last.
  ChannelItemArray list;
  for (int i = 1; i <= 11; ++i) {
    auto item = channel(i);
    if (i == 3 || i == 6) item->isShowByUser = false;
    list.push_back(item);
  }
  storeCatalogue({{channel(50)}});
  // updateChannelInfo replaces the stored catalogue (channel 50 is gone) and returns the shown
  // page holding the given number. 11 is the ninth shown channel, so it is on page 1.
  EXPECT_EQ(ChannelItem::updateChannelInfo(list, 11), 1);
  EXPECT_EQ(storedNumbers(),
            (std::vector<std::vector<int>>{{1, 2, 4, 5, 7, 8, 9, 10}, {11}, {3, 6}}));
  // Every written entry carries the whole file format.
  Value stored = storedJSON();
  for (const Value& page : *stored.array()) {
    for (const Value& entry : *page.array()) EXPECT_EQ(entry.count(), 24u);
  }
  // 1 is the first and 10 the eighth shown channel, so both sit on page 0.
  EXPECT_EQ(ChannelItem::updateChannelInfo(list, 1), 0);
  EXPECT_EQ(ChannelItem::updateChannelInfo(list, 10), 0);
  // Hidden or unknown channels are on no shown page.
  EXPECT_EQ(ChannelItem::updateChannelInfo(list, 3), -1);
  EXPECT_EQ(ChannelItem::updateChannelInfo(list, 12), -1);

  // Without hidden channels there is no hidden page.
  ChannelItem::updateChannelInfo(ChannelItemArray{channel(1), channel(2)});
  EXPECT_EQ(storedNumbers(), (std::vector<std::vector<int>>{{1, 2}}));
}

TEST(ChannelStoreWrite, LauncherItemCarriesItsChannel) {
  auto item = channel(14, ListKind::BusinessManagement);
  // The tile's URL is the channel number as text, and its title is empty rather than the channel's
  // name.
  auto tile = CustomerLauncherItem::initWithChannelItem(item, false);
  EXPECT_EQ(tile->channelItem(), item);
  EXPECT_EQ(tile->URL(), "14");
  EXPECT_EQ(tile->title(), "");
  EXPECT_FALSE(tile->canDelete());
  EXPECT_EQ(tile->badgeNumber(), 0);
  // A badge of 3 shows the text "3", while setting 0 removes the badge value instead of showing
  // "0".
  tile->setBadgeNumber(3);
  EXPECT_EQ(tile->badgeValue(), std::optional<std::string>("3"));
  EXPECT_EQ(tile->badgeNumber(), 3);
  tile->setBadgeNumber(0);
  EXPECT_FALSE(tile->badgeValue());
}

// Wraps each numbered channel in a launcher tile, the form the save methods take.
std::vector<ChannelItemCarrierPtr> tiles(std::initializer_list<int> numbers) {
  std::vector<ChannelItemCarrierPtr> out;
  for (int n : numbers) out.push_back(CustomerLauncherItem::initWithChannelItem(channel(n), false));
  return out;
}

TEST(ChannelStoreWrite, SaveChannelItemsKeepsTheGridsGroupingAndTheHiddenChannels) {
  storeCatalogue({{channel(1), hidden(channel(20))}, {hidden(channel(21))}});
  // saveChannelItems keeps the grid's pages as given: the page of ten is not cut and the empty
  // third page stays. The stored hidden channels 20 and 21 are gathered onto one page after them.
  ChannelItem::saveChannelItems({tiles({2}), tiles({1, 3, 4, 5, 6, 7, 8, 9, 10, 11}), {}});
  EXPECT_EQ(storedNumbers(),
            (std::vector<std::vector<int>>{{2}, {1, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {}, {20, 21}}));
}

TEST(ChannelStoreWrite, SaveChannelItemsWithCustomCutsPagesOfEight) {
  storeCatalogue({{channel(1), hidden(channel(20))}});
  // saveChannelItemsWithCustom takes a flat list, keeps its order (10 down to 1), cuts it into
  // pages of eight and then appends the stored hidden page.
  ChannelItem::saveChannelItemsWithCustom(tiles({10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(storedNumbers(),
            (std::vector<std::vector<int>>{{10, 9, 8, 7, 6, 5, 4, 3}, {2, 1}, {20}}));
}

TEST(ChannelStoreWrite, UpdateChannelItemReplacesTheFirstEntryInPlace) {
  // Channel 2 appears twice. Only its first entry, on page 0, takes the changes, and both entries
  // keep their place.
  storeCatalogue({{channel(1), channel(2)}, {channel(3), channel(2)}});
  auto item = ChannelItem::getChannelItemByChannelId(2);
  item->hasSubscribed = true;
  item->name = "renamed";
  ChannelItem::updateChannelItem(item);

  EXPECT_EQ(storedNumbers(), (std::vector<std::vector<int>>{{1, 2}, {3, 2}}));
  Value pages = storedJSON();
  EXPECT_EQ(pages[0][1]["name"], Value("renamed"));
  EXPECT_EQ(pages[0][1]["hasSubscribed"], Value(true));
  EXPECT_EQ(pages[1][1]["name"], Value("channel 2"));
  EXPECT_EQ(pages[1][1]["hasSubscribed"], Value(false));

  // A record the catalogue lacks changes nothing.
  const std::string before = contents(documentsCatalogue());
  // Channel 4 is not stored, so the file keeps exactly its bytes.
  ChannelItem::updateChannelItem(channel(4));
  EXPECT_EQ(contents(documentsCatalogue()), before);
}

TEST(ChannelStoreWrite, AddChannelItemAppendsToAPageOrOpensTheNextOne) {
  storeCatalogue({{channel(1), channel(2)}, {channel(3)}});
  // The second argument is a page index. 0 appends to the first page, and 2, one past the last
  // page, opens a new page.
  ChannelItem::addChannelItem(channel(4), 0);
  EXPECT_EQ(storedNumbers(), (std::vector<std::vector<int>>{{1, 2, 4}, {3}}));
  ChannelItem::addChannelItem(channel(5), 2);
  EXPECT_EQ(storedNumbers(), (std::vector<std::vector<int>>{{1, 2, 4}, {3}, {5}}));

  // Beyond the page after the last there is nowhere to put it: nothing is written.
  const std::string before = contents(documentsCatalogue());
  // 4 lies past the page after the last and -1 lies before the first, so neither call writes
  // anything.
  ChannelItem::addChannelItem(channel(6), 4);
  ChannelItem::addChannelItem(channel(6), -1);
  EXPECT_EQ(contents(documentsCatalogue()), before);
}

TEST(ChannelStoreWrite, InterestSetUpHooksChangeNothing) {
  storeCatalogue({{channel(1), channel(2)}});
  const std::string before = contents(documentsCatalogue());
  // exchangeItem and updataZiViSelectChannel leave the stored bytes unchanged.
  ChannelItem::exchangeItem(channel(1), channel(2));
  ChannelItem::updataZiViSelectChannel(Value::arrayOf({Value(1)}));
  EXPECT_EQ(contents(documentsCatalogue()), before);
}

TEST(ChannelStoreWrite, FailedWriteLeavesThePreviousFile) {
  storeCatalogue({{channel(1)}});
  const std::string before = contents(documentsCatalogue());
  auto pages = std::make_shared<NSMutableArray>();
  // A date is not JSON: the writer refuses it and the file stays whole.
  pages->addObject(Value::arrayOf({Value::date(0)}));
  // writePages reports the failure by returning false, and the existing file is neither truncated
  // nor partly rewritten.
  EXPECT_FALSE(ChannelItem::writePages(pages, documentsCatalogue()));
  EXPECT_EQ(contents(documentsCatalogue()), before);
}

// Threads that each rewrite their own channel while others read: no update may be lost and no
// reader may ever see a half-written or restored catalogue.
TEST(ChannelStoreWrite, ConcurrentUpdatesAreNotLost) {
  constexpr int kWriters = 4;
  constexpr int kRounds = 9;
  ChannelItemArray list;
  for (int i = 1; i <= kWriters; ++i) list.push_back(channel(i));
  storeCatalogue({list});

  std::atomic<bool> done{false};
  std::atomic<int> badReads{0};
  std::thread reader([&] {
    while (!done) {
      // Any read whose channel count is not four is counted as bad.
      if (ChannelItem::getChannelList().size() != size_t(kWriters)) ++badReads;
    }
  });
  std::vector<std::thread> writers;
  for (int w = 1; w <= kWriters; ++w) {
    // Each writer changes only its own channel, reading, changing and writing it back nine times,
    // so a lost update would show as a smaller index.
    writers.emplace_back([w] {
      for (int round = 0; round < kRounds; ++round) {
        auto item = ChannelItem::getChannelItemByChannelId(w);
        // A failed lookup skips the round, which the final index check would catch as a missing
        // increment.
        if (!item) continue;
        item->hasSubscribed = !item->hasSubscribed;
        item->index += 1;
        ChannelItem::updateChannelItem(item);
      }
    });
  }
  for (auto& t : writers) t.join();
  done = true;
  reader.join();

  EXPECT_EQ(badReads, 0);
  auto stored = ChannelItem::getChannelList();
  ASSERT_EQ(stored.size(), size_t(kWriters));
  for (const auto& item : stored) {
    // The expectations require channel() to start index at 0 and hasSubscribed at false. Nine
    // rounds then give index 9 and, after an odd number of flips, true.
    EXPECT_EQ(item->index, kRounds) << item->type;
    EXPECT_EQ(item->hasSubscribed, kRounds % 2 == 1) << item->type;
  }
}

}  // namespace
