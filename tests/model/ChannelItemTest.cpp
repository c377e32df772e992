// The channel catalogue record: reading and writing its dictionaries, and the parser's channel
// entries and user set-up replies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/JXKit/NSString+JXKitDeserializing.h"
#include "model/ChannelItem.h"
#include "model/ZizaJsonStatusParser.h"

namespace {

// Parses JSON text and records a non-fatal failure, quoting the text, when the result is nil. The
// nil value is still returned, so one bad fixture string fails its own expectations instead of
// stopping the whole test.
Value json(std::string_view text) {
  Value v = objectFromJSONString(text);
  EXPECT_FALSE(v.isNil()) << text;
  return v;
}

// Turns each array element into its description text so it can be compared with a std::vector of
// strings. An unset array gives an empty vector and is never dereferenced.
std::vector<std::string> strings(const ValueArray& array) {
  std::vector<std::string> out;
  if (!array) return out;
  for (const Value& v : *array) out.push_back(v.description());
  return out;
}

// ---- the record read from a catalogue dictionary ----

TEST(ChannelItemRecord, NewRecordIsShownAndOtherwiseEmpty) {
  // A record built by the constructor, not read from a dictionary: shown by the user but disabled,
  // template EditorSuggestion and no sub-channel arrays. initWithDic on an empty dictionary reads
  // isEnabled as true, so the constructor's values are not the reader's defaults.
  ChannelItem item;
  EXPECT_TRUE(item.isShowByUser);
  EXPECT_FALSE(item.isEnabled);
  EXPECT_EQ(item.type, 0);
  EXPECT_EQ(item.templateId, ListKind::EditorSuggestion);
  EXPECT_FALSE(item.subChannelIds);
  // Every per-slot download flag starts cleared.
  for (bool flag : item.isNeedDownLoad) EXPECT_FALSE(flag);
}

TEST(ChannelItemRecord, MissingValuesTakeTheirDefaults) {
  // initWithDic returns a pointer to a new record. No key is present here, so each field shows the
  // reader's default: empty text, type zero, enabled and shown, and every other flag false.
  auto item = ChannelItem::initWithDic(json("{}"));
  EXPECT_EQ(item->type, 0);
  EXPECT_EQ(item->name, "");
  EXPECT_EQ(item->iconImage, "");
  EXPECT_EQ(item->text, "");
  EXPECT_TRUE(item->isEnabled);
  EXPECT_TRUE(item->isShowByUser);
  EXPECT_FALSE(item->canSubscribe);
  EXPECT_FALSE(item->hasSubscribed);
  EXPECT_FALSE(item->isInTuiJian);
  EXPECT_FALSE(item->isFixed);
  EXPECT_FALSE(item->subChannelIds);
  EXPECT_FALSE(item->subChannelNames);

  // Null counts as missing; a value of the wrong kind reads as its default or its text.
  item = ChannelItem::initWithDic(
      json(R"({"type":null,"name":null,"Enabled":null,"isShowByUser":null,"icon":12,"Index":"7",)"
           R"("background":["x"],"TemplateId":"abc"})"));
  // Worked cases: the number "icon":12 becomes the text "12", the string "Index":"7" becomes the
  // integer 7, an array "background" becomes empty text, and the unknown string TemplateId "abc"
  // leaves EditorSuggestion.
  EXPECT_EQ(item->type, 0);
  EXPECT_EQ(item->name, "");
  EXPECT_TRUE(item->isEnabled);
  EXPECT_TRUE(item->isShowByUser);
  EXPECT_EQ(item->iconImage, "12");
  EXPECT_EQ(item->index, 7);
  EXPECT_EQ(item->backgroundImage, "");
  EXPECT_EQ(item->templateId, ListKind::EditorSuggestion);

  // Not a dictionary at all: every default.
  item = ChannelItem::initWithDic(json("[1]"));
  // A JSON array instead of a dictionary still yields a record with the reader's defaults, enabled
  // included, not the constructor's disabled record.
  EXPECT_TRUE(item->isEnabled);
  EXPECT_EQ(item->type, 0);
}

TEST(ChannelItemRecord, ReadsEveryFileKey) {
  // Uses the catalogue file's own key names, which differ from the server's: the file keeps the
  // icon under "icon" and the number under "type", where a server reply sends "Logo" and "ID".
  auto item = ChannelItem::initWithDic(json(R"({
    "icon":"iconID7.png","type":7,"background":"channelBrown.png","name":"合作媒体",
    "NaviTitle":"naviTitle7.png","ApiAddress":"/a","LogoMD5":"L","BackMD5":"B","NaviMD5":"N",
    "ChannelTitle":"channeliconID7.png","ChannelMD5":"C","NightImg":"night.png","NightMD5":"M",
    "Index":3,"Enabled":false,"TemplateId":6,"canSubscribe":true,"isInTuiJian":true,
    "isShowByUser":false,"hasSubscribed":true,"isFixed":true,"text":"t"})"));
  EXPECT_EQ(item->type, 7);
  EXPECT_EQ(item->channelId, 0);  // only the reply parser sets it
  EXPECT_EQ(item->iconImage, "iconID7.png");
  EXPECT_EQ(item->backgroundImage, "channelBrown.png");
  EXPECT_EQ(item->name, "合作媒体");
  EXPECT_EQ(item->navigationImage, "naviTitle7.png");
  EXPECT_EQ(item->APIAddress, "/a");
  EXPECT_EQ(item->iconMD5, "L");
  EXPECT_EQ(item->backgroundMD5, "B");
  EXPECT_EQ(item->navigationMD5, "N");
  EXPECT_EQ(item->channelIcon, "channeliconID7.png");
  EXPECT_EQ(item->channelMD5, "C");
  EXPECT_EQ(item->channelnightImg, "night.png");
  EXPECT_EQ(item->channelnightMD5, "M");
  EXPECT_EQ(item->index, 3);
  EXPECT_FALSE(item->isEnabled);
  // The file stores the template as a number; 6 reads as ThirdParty, the kind the server names
  // "ThirdParty".
  EXPECT_EQ(item->templateId, ListKind::ThirdParty);
  EXPECT_TRUE(item->canSubscribe);
  EXPECT_TRUE(item->isInTuiJian);
  EXPECT_FALSE(item->isShowByUser);
  EXPECT_TRUE(item->hasSubscribed);
  EXPECT_TRUE(item->isFixed);
  EXPECT_EQ(item->text, "t");
}

TEST(ChannelItemRecord, TemplateNumbersGoBackToTheFileAsTheyCame) {
  // A kind this app names and one a later server may send: both are written back as read.
  for (int number : {13, 103, 42}) {
    auto item = ChannelItem::initWithDic(json(R"({"TemplateId":)" + std::to_string(number) + "}"));
    EXPECT_EQ(listKindNumber(item->templateId), number);
    Value written = ChannelItem::getDicByChannelItem(item)->objectForKey("TemplateId");
    EXPECT_EQ(written.kind(), Value::Kind::Int) << number;
    EXPECT_EQ(written.intValue(), number);
  }
  // Decoding 13 gives the named value itself, so named and unnamed numbers share one
  // representation.
  EXPECT_EQ(ChannelItem::initWithDic(json(R"({"TemplateId":13})"))->templateId,
            ListKind::HotTopicList);
}

TEST(ChannelItemRecord, EmptyNightImageFallsBackToTheChannelIcon) {
  // The night image falls back to the ChannelTitle image both when NightImg is the empty string
  // and when the key is missing.
  auto item = ChannelItem::initWithDic(json(R"({"ChannelTitle":"day.png","NightImg":""})"));
  EXPECT_EQ(item->channelnightImg, "day.png");
  item = ChannelItem::initWithDic(json(R"({"ChannelTitle":"day.png"})"));
  EXPECT_EQ(item->channelnightImg, "day.png");
}

// Sub-channel arrays are read only for templates 2, 11 and 14 (LocalSubscription,
// VideoPlayLocalSub, BusinessManagement). For 0, 8 and 13 the same arrays in the dictionary are
// ignored and both fields stay unset.
TEST(ChannelItemRecord, SubChannelsOnlyForGroupingTemplates) {
  struct Case {
    int templateId;
    bool read;
  } cases[] = {{2, true}, {11, true}, {14, true}, {0, false}, {8, false}, {13, false}};
  for (const auto& c : cases) {
    auto item = ChannelItem::initWithDic(
        json(R"({"TemplateId":)" + std::to_string(c.templateId) +
             R"(,"subChannelIds":["31","32"],"subChannelNames":["市场","技术"]})"));
    if (c.read) {
      EXPECT_EQ(strings(item->subChannelIds), (std::vector<std::string>{"31", "32"}))
          << c.templateId;
      EXPECT_EQ(strings(item->subChannelNames), (std::vector<std::string>{"市场", "技术"}));
      // A copy the record may change.
      ASSERT_TRUE(item->subChannelIds->isMutable());
      item->subChannelIds->addObject("33");
    } else {
      EXPECT_FALSE(item->subChannelIds) << c.templateId;
      EXPECT_FALSE(item->subChannelNames) << c.templateId;
    }
  }
  // Empty arrays and non-arrays leave them unset.
  auto item = ChannelItem::initWithDic(json(R"({"TemplateId":14,"subChannelIds":[],)"
                                            R"("subChannelNames":"31"})"));
  // Template 14 allows sub-channels, yet an empty array and a plain string both leave the fields
  // unset (null) rather than holding empty arrays.
  EXPECT_FALSE(item->subChannelIds);
  EXPECT_FALSE(item->subChannelNames);
}

// ---- the record written as a catalogue dictionary ----

TEST(ChannelItemRecord, DictionaryHasTheTwentyFourKeysOfTheFile) {
  // isNeedDownLoad and isShowNews are set even though neither is among the file's keys, so the
  // round trip below can show that both are lost.
  auto item = std::make_shared<ChannelItem>();
  item->type = 14;
  item->templateId = ListKind::BusinessManagement;
  item->name = "企业管理";
  item->isEnabled = true;
  item->hasSubscribed = true;
  item->isNeedDownLoad[0] = true;
  item->isShowNews = true;
  // getDicByChannelItem takes the shared record and, as checked below, also changes it by giving
  // it empty sub-channel arrays.
  ValueDictionary dic = ChannelItem::getDicByChannelItem(item);

  // allKeys is compared as an ordered vector, so the written dictionary keeps these 24 keys in
  // exactly this order. The sub-channel keys are written for every template, not only for grouping
  // ones.
  const std::vector<std::string> keys = {
      "icon",         "type",          "background",    "name",
      "NaviTitle",    "ApiAddress",    "LogoMD5",       "BackMD5",
      "NaviMD5",      "ChannelTitle",  "subChannelIds", "subChannelNames",
      "ChannelMD5",   "NightImg",      "NightMD5",      "Index",
      "Enabled",      "TemplateId",    "canSubscribe",  "isInTuiJian",
      "isShowByUser", "hasSubscribed", "isFixed",       "text"};
  EXPECT_EQ(dic->allKeys(), keys);
  // Numbers and the template are written as JSON integers and the six flags as JSON booleans,
  // which are the kinds initWithDic reads back as numbers and flags.
  for (const char* key : {"type", "Index", "TemplateId"}) {
    EXPECT_EQ(dic->objectForKey(key).kind(), Value::Kind::Int) << key;
  }
  for (const char* key :
       {"Enabled", "canSubscribe", "isInTuiJian", "isShowByUser", "hasSubscribed", "isFixed"}) {
    EXPECT_EQ(dic->objectForKey(key).kind(), Value::Kind::Bool) << key;
  }
  // Unset sub-channel arrays are written as empty arrays rather than left out, which keeps the key
  // count at 24.
  for (const char* key : {"subChannelIds", "subChannelNames"}) {
    EXPECT_TRUE(dic->objectForKey(key).isArray()) << key;
    EXPECT_EQ(dic->objectForKey(key).count(), 0u);
  }
  // Writing fills the record's missing arrays.
  ASSERT_TRUE(item->subChannelIds);
  ASSERT_TRUE(item->subChannelNames);

  // Read back, the stored fields survive; the unstored ones do not.
  auto back = ChannelItem::initWithDic(Value(dic));
  EXPECT_EQ(back->type, 14);
  EXPECT_EQ(back->name, "企业管理");
  EXPECT_TRUE(back->hasSubscribed);
  EXPECT_TRUE(back->isEnabled);
  EXPECT_FALSE(back->isShowNews);
  EXPECT_FALSE(back->isNeedDownLoad[0]);
}

// ---- the parser's channel entries ----

TEST(ParseToChannel, ReadLaterExample) {
  // parseToChannel reads the server's keys. ID 12 sets both type and channelId, Background "3" is
  // a number turned into an image name, and TemplateId arrives as a name, not a number.
  auto item = ZizaJsonStatusParser::parseToChannel(
      json(R"({"ID":12,"Background":"3","TemplateId":"ReadLater"})"));
  ASSERT_TRUE(item);
  EXPECT_EQ(item->type, 12);
  EXPECT_EQ(item->channelId, 12);
  EXPECT_EQ(item->backgroundImage, "channelLightBlue.png");
  EXPECT_EQ(item->templateId, ListKind::ReadLater);
  // With Enabled, IsRecommended and Visible absent, the parser sets isEnabled, isInTuiJian and
  // isShowByUser to true; initWithDic leaves isInTuiJian false when its key is missing.
  EXPECT_TRUE(item->isEnabled);
  EXPECT_TRUE(item->isInTuiJian);
  EXPECT_TRUE(item->isShowByUser);
  EXPECT_FALSE(item->canSubscribe);
  EXPECT_FALSE(item->isFixed);
  EXPECT_FALSE(item->isLike);
  EXPECT_EQ(item->text, "");
  EXPECT_EQ(item->name, "");
  EXPECT_FALSE(item->subChannelIds);
}

TEST(ParseToChannel, BackgroundNumbersBecomeTileImages) {
  // Only the exact texts "1" to "12" are replaced. "0", "13" and the zero-padded "01" fall outside
  // that set and pass through unchanged, as does any other image name.
  const std::pair<const char*, const char*> cases[] = {{"1", "channelRed.png"},
                                                       {"2", "channelPurple.png"},
                                                       {"3", "channelLightBlue.png"},
                                                       {"4", "channelBlue.png"},
                                                       {"5", "channelGreen.png"},
                                                       {"6", "channelLightGreen.png"},
                                                       {"7", "channelBrown.png"},
                                                       {"8", "channelOrange.png"},
                                                       {"9", "channelNewBlue.png"},
                                                       {"10", "channelNewGreen.png"},
                                                       {"11", "channelNewOrange.png"},
                                                       {"12", "channelBlack.png"},
                                                       // Anything else stays the image name it is.
                                                       {"13", "13"},
                                                       {"0", "0"},
                                                       {"01", "01"},
                                                       {"channelX.png", "channelX.png"},
                                                       {"", ""}};
  for (const auto& [value, image] : cases) {
    // makeDictionary stores each value here as a string, so every case sends Background as JSON
    // text.
    auto dic = makeDictionary({{"Background", value}});
    EXPECT_EQ(ZizaJsonStatusParser::parseToChannel(Value(dic))->backgroundImage, image) << value;
  }
  // A null Background reads as the empty string.
  EXPECT_EQ(ZizaJsonStatusParser::parseToChannel(json(R"({"Background":null})"))->backgroundImage,
            "");
}

TEST(ParseToChannel, TemplateNamesMapToTheirNumbers) {
  // Names are compared exactly, case included: "readlater" does not match "ReadLater". The table
  // has no name for 9, and an unmatched name leaves 0 (EditorSuggestion) from the fresh record.
  const std::pair<const char*, int> cases[] = {
      {"EditorSuggestion", 0},
      {"FansStatusWall", 1},
      {"LocalSubscription", 2},
      {"ReadLater", 3},
      {"MyFavorite", 4},
      {"RoDuda", 5},
      {"ThirdParty", 6},
      {"OnlineSeminar", 7},
      {"MySubscription", 8},
      {"VideoPlay", 10},
      {"VideoPlayLocalSub", 11},
      {"MyFavAndReadLater", 12},
      {"HotTopicList", 13},
      {"BusinessManagement", 14},
      {"VEZIExpo", 15},
      // Unknown names, other cases and numbers leave the record's initial template.
      {"readlater", 0},
      {"Seminar", 0},
      {"", 0}};
  for (const auto& [name, number] : cases) {
    auto dic = makeDictionary({{"TemplateId", name}});
    EXPECT_EQ(listKindNumber(ZizaJsonStatusParser::parseToChannel(Value(dic))->templateId), number)
        << name;
  }
  // The parser ignores a numeric TemplateId, so 3 leaves EditorSuggestion instead of ReadLater,
  // whereas initWithDic decodes a number.
  EXPECT_EQ(ZizaJsonStatusParser::parseToChannel(json(R"({"TemplateId":3})"))->templateId,
            ListKind::EditorSuggestion);
}

TEST(ParseToChannel, ReadsEveryServerKey) {
  // Server flags may come as strings, numbers or booleans: "1" and "YES" read true, while "NO", 0
  // and false read false. The string ID "120" still gives 120, and URL backgrounds pass through
  // unmapped. hasSubscribed has no server key and stays false, and "text" is not read.
  auto item = ZizaJsonStatusParser::parseToChannel(json(R"({
    "ID":"120","Name":"市场动态","ApiAddress":"/Channels/Channel.aspx","Logo":"http://h/l.png",
    "Background":"http://h/b.png","NaviTitle":"http://h/n.png","ChannelTitle":"http://h/c.png",
    "LogoMD5":"a1","BackMD5":"b2","NaviMD5":"c3","ChannelMD5":"d4","Index":5,
    "IsSubscribe":"1","Fixed":true,"IsLike":"YES","Enabled":"NO","IsRecommended":0,
    "Visible":false,"NightImg":"http://h/cn.png","NightMD5":"e5","TemplateId":"BusinessManagement",
    "subChannelIds":["1201","1202"],"subChannelNames":["甲","乙"],"text":"ignored"})"));
  EXPECT_EQ(item->type, 120);
  EXPECT_EQ(item->channelId, 120);
  EXPECT_EQ(item->name, "市场动态");
  EXPECT_EQ(item->APIAddress, "/Channels/Channel.aspx");
  EXPECT_EQ(item->iconImage, "http://h/l.png");
  EXPECT_EQ(item->backgroundImage, "http://h/b.png");
  EXPECT_EQ(item->navigationImage, "http://h/n.png");
  EXPECT_EQ(item->channelIcon, "http://h/c.png");
  EXPECT_EQ(item->iconMD5, "a1");
  EXPECT_EQ(item->backgroundMD5, "b2");
  EXPECT_EQ(item->navigationMD5, "c3");
  EXPECT_EQ(item->channelMD5, "d4");
  EXPECT_EQ(item->index, 5);
  EXPECT_TRUE(item->canSubscribe);
  EXPECT_TRUE(item->isFixed);
  EXPECT_TRUE(item->isLike);
  EXPECT_FALSE(item->isEnabled);
  EXPECT_FALSE(item->isInTuiJian);
  EXPECT_FALSE(item->isShowByUser);
  EXPECT_FALSE(item->hasSubscribed);
  EXPECT_EQ(item->channelnightImg, "http://h/cn.png");
  EXPECT_EQ(item->channelnightMD5, "e5");
  EXPECT_EQ(item->templateId, ListKind::BusinessManagement);
  EXPECT_EQ(item->text, "");
  EXPECT_EQ(strings(item->subChannelIds), (std::vector<std::string>{"1201", "1202"}));
  EXPECT_EQ(strings(item->subChannelNames), (std::vector<std::string>{"甲", "乙"}));
}

TEST(ParseToChannel, NullFlagsTakeTheirDefaultsAndIdNullReadsZero) {
  auto item = ZizaJsonStatusParser::parseToChannel(
      json(R"({"ID":null,"Enabled":null,"Visible":null,"IsRecommended":null,"IsSubscribe":null})"));
  // A null ID gives type 0. Each null flag takes the same default as a missing key: enabled,
  // visible and recommended true, subscribable false.
  EXPECT_EQ(item->type, 0);
  EXPECT_TRUE(item->isEnabled);
  EXPECT_TRUE(item->isShowByUser);
  EXPECT_TRUE(item->isInTuiJian);
  EXPECT_FALSE(item->canSubscribe);
}

TEST(ParseToChannel, EmptySubChannelArraysStayUnset) {
  // An empty subChannelNames array and a string subChannelIds both leave the fields unset, as they
  // do in initWithDic.
  auto item = ZizaJsonStatusParser::parseToChannel(
      json(R"({"ID":3,"subChannelNames":[],"subChannelIds":"31"})"));
  EXPECT_FALSE(item->subChannelNames);
  EXPECT_FALSE(item->subChannelIds);
}

TEST(ParseToChannel, NonDictionaryGivesTheInitialRecord) {
  // Value(), JSON null, a string and an array all fail the dictionary check. The parser still
  // returns a record, but it is the constructor's one, disabled and not recommended, unlike the
  // enabled defaults a dictionary gets.
  for (const Value& v : {Value(), Value::null(), Value("x"), json("[1,2]")}) {
    auto item = ZizaJsonStatusParser::parseToChannel(v);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->type, 0);
    EXPECT_TRUE(item->isShowByUser);
    EXPECT_FALSE(item->isEnabled);
    EXPECT_FALSE(item->isInTuiJian);
  }
}

TEST(PraseToChannelList, ArrayOfChannelsSkipsOtherElements) {
  // praseToChannelList takes JSON text and keeps only the dictionary elements, in order. The
  // number, string, null and nested array here are skipped, which leaves two channels.
  auto list = ZizaJsonStatusParser::praseToChannelList(
      R"([{"ID":1,"Name":"要闻"},3,"x",null,[],{"ID":2,"Name":"微博墙"}])");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0]->type, 1);
  EXPECT_EQ((*list)[1]->name, "微博墙");

  // An empty JSON array gives an empty list. A top-level dictionary, text that does not parse and
  // the empty string give no list at all.
  EXPECT_TRUE(ZizaJsonStatusParser::praseToChannelList("[]")->empty());
  EXPECT_FALSE(ZizaJsonStatusParser::praseToChannelList(R"({"ID":1})"));
  EXPECT_FALSE(ZizaJsonStatusParser::praseToChannelList("not json"));
  EXPECT_FALSE(ZizaJsonStatusParser::praseToChannelList(""));
}

// ---- user set-up ----

TEST(ParseToUserSetup, TitleListsAndEnable) {
  // Each list is reduced to the title texts of its dictionary elements. The number 7 is dropped,
  // while a null title and a dictionary lacking "title" each give "", so four elements give three
  // titles. A list sent as a string, as jobtitlelist is here, is left out.
  ValueDictionary result = ZizaJsonStatusParser::parseToUserSetup(R"({
    "industrysectorlist":[{"title":"制造"},{"title":null},7,{"id":3}],
    "jobtitlelist":"经理",
    "businesstypes":[{"title":"贸易"}]})");
  ASSERT_TRUE(result);
  // The result holds only the two array lists, followed by the added "enable" key, in this order.
  EXPECT_EQ(result->allKeys(),
            (std::vector<std::string>{"industrysectorlist", "businesstypes", "enable"}));
  EXPECT_EQ(strings(result->objectForKey("industrysectorlist").array()),
            (std::vector<std::string>{"制造", "", ""}));
  EXPECT_EQ(strings(result->objectForKey("businesstypes").array()),
            (std::vector<std::string>{"贸易"}));
  EXPECT_TRUE(result->objectForKey("jobtitlelist").isNil());
  // No "enable" in the reply reads as YES.
  EXPECT_EQ(result->objectForKey("enable").kind(), Value::Kind::Bool);
  EXPECT_TRUE(result->objectForKey("enable").boolValue());

  // A given "enable" is passed on unchanged.
  result = ZizaJsonStatusParser::parseToUserSetup(R"({"enable":"0","jobtitlelist":[]})");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->objectForKey("enable"), Value("0"));
  EXPECT_EQ(result->objectForKey("jobtitlelist").count(), 0u);
  EXPECT_TRUE(result->objectForKey("jobtitlelist").isArray());

  // A top-level array and an unfinished object both give a null result.
  EXPECT_FALSE(ZizaJsonStatusParser::parseToUserSetup("[]"));
  EXPECT_FALSE(ZizaJsonStatusParser::parseToUserSetup("{"));
}

TEST(DicToUserSetup, ReadsOneOption) {
  // dicToUserSetup takes the dictionary itself, so the Value is unwrapped first. The id
  // "9000000000" lies above the 32-bit range and must reach itemId whole, so the id is read as a
  // 64-bit number. The string "true" reads as selected.
  auto item = ZizaJsonStatusParser::dicToUserSetup(
      *json(R"({"title":"工程师","id":"9000000000","isselected":"true"})").dictionary());
  EXPECT_EQ(item->title, "工程师");
  EXPECT_EQ(item->itemId, 9000000000LL);
  EXPECT_TRUE(item->isSelect);

  // A null id reads 0, a missing title reads "" and a missing isselected reads false.
  item = ZizaJsonStatusParser::dicToUserSetup(*json(R"({"id":null})").dictionary());
  EXPECT_EQ(item->title, "");
  EXPECT_EQ(item->itemId, 0);
  EXPECT_FALSE(item->isSelect);
}

TEST(ParseToNormalUserSetup, NextTypes) {
  // nexttype text maps to numbers: industry 1, job 2, school 3, none 4, and empty, null or missing
  // 0. The comparison is case-sensitive: "Job" does not read as job's 2 but as 3, the same number
  // as "school".
  const std::pair<const char*, int> cases[] = {
      {R"("nexttype":"job")", 2},    {R"("nexttype":"industry")", 1}, {R"("nexttype":"none")", 4},
      {R"("nexttype":"school")", 3}, {R"("nexttype":"")", 0},         {R"("nexttype":null)", 0},
      {R"("other":1)", 0},           {R"("nexttype":"Job")", 3}};
  for (const auto& [member, nexttype] : cases) {
    auto profile = ZizaJsonStatusParser::parseToNormalUserSetup(std::string("{") + member + "}");
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->nexttype, nexttype) << member;
  }
  auto profile = ZizaJsonStatusParser::parseToNormalUserSetup(R"({"nexttype":"school"})");
  // stringNextType keeps the reply's text as sent, next to the number.
  EXPECT_EQ(profile->stringNextType, "school");
}

TEST(ParseToNormalUserSetup, StepTypesAndTheirLists) {
  // The step type chooses which list becomes profilelist: "job" (2) takes jobtitlelist and ignores
  // industrysectorlist. The string "x" in the list is skipped, so three elements give two entries,
  // and the second keeps id 2.
  auto job = ZizaJsonStatusParser::parseToNormalUserSetup(R"({
    "type":"job","hasnext":true,"enable":false,
    "jobtitlelist":[{"title":"经理","id":1,"isselected":true},"x",{"title":"工程师","id":2}],
    "industrysectorlist":[{"title":"制造","id":3}]})");
  EXPECT_EQ(job->type, 2);
  EXPECT_EQ(job->stringType, "job");
  EXPECT_TRUE(job->hasnext);
  EXPECT_FALSE(job->enable);
  ASSERT_EQ(job->profilelist.size(), 2u);
  EXPECT_EQ(job->profilelist[0]->title, "经理");
  EXPECT_TRUE(job->profilelist[0]->isSelect);
  EXPECT_EQ(job->profilelist[1]->itemId, 2);

  // "industry" (1) takes industrysectorlist instead, even when a jobtitlelist is in the same
  // reply.
  auto industry = ZizaJsonStatusParser::parseToNormalUserSetup(
      R"({"type":"industry","jobtitlelist":[{"title":"经理"}],"industrysectorlist":[{"title":"制造"}]})");
  EXPECT_EQ(industry->type, 1);
  ASSERT_EQ(industry->profilelist.size(), 1u);
  EXPECT_EQ(industry->profilelist[0]->title, "制造");
  // Missing flags: enabled, no next step.
  EXPECT_TRUE(industry->enable);
  EXPECT_FALSE(industry->hasnext);

  // An unrecognised type gives 0 and an empty profilelist, while stringType keeps "school". For
  // nexttype, by contrast, "school" reads 3.
  auto other = ZizaJsonStatusParser::parseToNormalUserSetup(
      R"({"type":"school","jobtitlelist":[{"title":"经理"}]})");
  EXPECT_EQ(other->type, 0);
  EXPECT_EQ(other->stringType, "school");
  EXPECT_TRUE(other->profilelist.empty());

  // An object in place of an array gives an empty profilelist without changing the type.
  auto notAList =
      ZizaJsonStatusParser::parseToNormalUserSetup(R"({"type":"job","jobtitlelist":{}})");
  EXPECT_EQ(notAList->type, 2);
  EXPECT_TRUE(notAList->profilelist.empty());
}

TEST(ParseToNormalUserSetup, ReplyThatIsNotADictionaryGivesAnEmptyProfile) {
  // Empty text, non-JSON and a top-level array, even one holding a valid step, all give a profile
  // rather than null. Its enable is false, unlike a dictionary with no enable key, which reads
  // true.
  for (const char* reply : {"[]", "", "nonsense", "[{\"type\":\"job\"}]"}) {
    auto profile = ZizaJsonStatusParser::parseToNormalUserSetup(reply);
    ASSERT_TRUE(profile) << reply;
    EXPECT_FALSE(profile->enable);
    EXPECT_EQ(profile->type, 0);
    EXPECT_EQ(profile->nexttype, 0);
    EXPECT_TRUE(profile->profilelist.empty());
  }
}

TEST(ParseToZiViInfo, InterestTitles) {
  // Each dictionary element gives its title as text: the number 12 becomes "12" and an empty
  // dictionary gives "". The string "x" is skipped.
  auto titles = ZizaJsonStatusParser::parseToZiViInfo(
      R"({"interest":[{"title":"汽车"},"x",{"title":12},{}]})");
  ASSERT_TRUE(titles);
  EXPECT_EQ(*titles, (std::vector<std::string>{"汽车", "12", ""}));

  // No titles list is returned for empty text, a non-dictionary reply, a missing interest key, or
  // an interest that is a string or null.
  for (const char* reply :
       {"", "[]", R"({"other":[]})", R"({"interest":"汽车"})", R"({"interest":null})"}) {
    EXPECT_FALSE(ZizaJsonStatusParser::parseToZiViInfo(reply)) << reply;
  }
}

}  // namespace
