// Channel request state: the channel id a list screen sends for its number, kind and
// sub-channel, and the current channel it records app-wide.
#include <gtest/gtest.h>

#include <string>

#include "core/NSGlobe.h"
#include "model/Channel.h"
#include "model/ChannelCatalogueFixture.h"

using namespace channel_test;

namespace {

// Reads the current channel that the engine records app-wide; the tests check it after each setter
// because the setters write it.
std::string currentChannel() {
  return NSGlobe::getEngine()->curChannel();
}

ValueArray ids(std::initializer_list<const char*> values) {
  auto array = std::make_shared<NSMutableArray>();
  for (const char* v : values) array->addObject(v);
  return array;
}

// A catalogue with the subscribable channels 12, 15 and 18, of which `subscribed` are chosen.
void storeSubscriptions(std::initializer_list<int> subscribed) {
  ChannelItemArray list;
  for (int number : {12, 15, 18}) {
    auto item = channel(number);
    item->canSubscribe = true;
    // The flag is OR-ed across the whole list, so the order or repetition of `subscribed` does not
    // matter.
    for (int s : subscribed) item->hasSubscribed |= s == number;
    list.push_back(item);
  }
  auto notSubscribable = channel(20);
  notSubscribable->hasSubscribed = true;
  // Puts channel 20 second, giving the order 12, 20, 15, 18. It is subscribed but not
  // subscribable, and the expected ids leave it out.
  list.insert(list.begin() + 1, notSubscribable);
  storeCatalogue({list});
}

// A subscription list joins each subscribed channel's number plus the sub-type digit with "-", in
// catalogue order. With {15, 12} chosen and sub-type 0 this gives "120-150", not "150-120".
TEST(ChannelState, SubscriptionListJoinsTheSubscribedChannels) {
  storeSubscriptions({15, 12});
  auto list = Channel::initWithActionType(ListKind::MySubscription);
  list->setSubType(0);
  EXPECT_EQ(list->channelId(), "120-150");
  EXPECT_EQ(currentChannel(), "120-150");

  // Setting the number resets the sub-type to 1. The id becomes "121-151", but the recorded
  // current channel is the list's own number and sub-type, "9-1".
  list->setChannelType(9);
  EXPECT_EQ(list->subType(), 1);
  EXPECT_EQ(list->channelId(), "121-151");
  EXPECT_EQ(currentChannel(), "9-1");

  // The id is rebuilt from the stored catalogue on each sub-type change, so an empty subscription
  // set yields "" for both the id and the current channel.
  storeSubscriptions({});
  list->setSubType(0);
  EXPECT_EQ(list->channelId(), "");
  EXPECT_EQ(currentChannel(), "");
}

// Sub-type n picks the n-th sub-channel id (1 gives "31", 2 gives "32"). Outside the array, the
// number is followed by the sub-type: 3 gives "33" and 0 gives "30".
TEST(ChannelState, GroupingChannelUsesItsSubChannelIds) {
  auto group = Channel::initWithActionType(ListKind::BusinessManagement);
  group->setSubChannelIds(ids({"31", "32"}));
  group->setChannelType(3);
  EXPECT_EQ(group->subType(), 1);
  EXPECT_EQ(group->channelId(), "31");
  EXPECT_EQ(currentChannel(), "31");

  group->setSubType(2);
  EXPECT_EQ(group->channelId(), "32");
  EXPECT_EQ(currentChannel(), "32");
  group->setSubType(3);
  EXPECT_EQ(group->channelId(), "33");
  group->setSubType(0);
  EXPECT_EQ(group->channelId(), "30");
  EXPECT_EQ(currentChannel(), "30");
}

// Grouping kinds without sub-channel ids send the number followed by the sub-type ("71"). The
// current channel is recorded with a dash ("7-1").
TEST(ChannelState, GroupingChannelWithoutSubChannelIds) {
  for (ListKind kind :
       {ListKind::LocalSubscription, ListKind::VideoPlayLocalSub, ListKind::BusinessManagement}) {
    auto group = Channel::initWithChannelType(7, kind);
    EXPECT_EQ(group->channelId(), "71") << listKindNumber(kind);
    EXPECT_EQ(currentChannel(), "7-1") << listKindNumber(kind);
    group->setSubType(4);
    EXPECT_EQ(group->channelId(), "74") << listKindNumber(kind);
  }
  // An empty array is as good as none.
  auto group = Channel::initWithActionType(ListKind::LocalSubscription);
  group->setSubChannelIds(ids({}));
  group->setChannelType(7);
  EXPECT_EQ(group->channelId(), "71");
  EXPECT_EQ(currentChannel(), "7-1");
}

// Most kinds send the bare number. The fan wall sends "2", and the listed list kinds and unknown
// kinds (-1, 104) send "0". In every case the current channel recorded is the number, "23".
TEST(ChannelState, ChannelIdOfEachKind) {
  struct Case {
    ListKind kind;
    const char* channelId;
  } cases[] = {{ListKind::EditorSuggestion, "23"}, {ListKind::ReadLater, "23"},
               {ListKind::MyFavorite, "23"},       {ListKind::RoDuda, "23"},
               {ListKind::ThirdParty, "23"},       {ListKind::OnlineSeminar, "23"},
               {ListKind::VideoPlay, "23"},        {ListKind::MyFavAndReadLater, "23"},
               {ListKind::HotTopicList, "23"},     {ListKind::VEZIExpo, "23"},
               {ListKind::TopicTimeline, "23"},    {ListKind::FansStatusWall, "2"},
               {ListKind::ExpoCompanyList, "0"},   {ListKind::SubscriptionEditor, "0"},
               {ListKind::SearchResults, "0"},     {listKindFromNumber(-1), "0"},
               {listKindFromNumber(104), "0"}};
  for (const auto& c : cases) {
    auto state = Channel::initWithChannelType(23, c.kind);
    EXPECT_EQ(state->channelType(), 23);
    EXPECT_EQ(state->actionType(), c.kind);
    EXPECT_EQ(state->subType(), 0);
    EXPECT_EQ(state->channelId(), c.channelId) << listKindNumber(c.kind);
    EXPECT_EQ(currentChannel(), "23") << listKindNumber(c.kind);
  }
  // The fan wall asks for "2" whatever its number.
  EXPECT_EQ(Channel::initWithChannelType(99, ListKind::FansStatusWall)->channelId(), "2");
}

// For a plain kind the sub-type is stored but changes neither the id nor the current channel.
TEST(ChannelState, SubTypeOfAPlainKindOnlyRecordsTheCurrentChannel) {
  auto plain = Channel::initWithChannelType(23, ListKind::EditorSuggestion);
  plain->setSubType(5);
  EXPECT_EQ(plain->subType(), 5);
  EXPECT_EQ(plain->channelId(), "23");
  EXPECT_EQ(currentChannel(), "23");
}

TEST(ChannelState, InitialisersSetKindBeforeNumber) {
  // With no kind given, the initialiser uses EditorSuggestion.
  auto byNumber = Channel::initWithChannelType(4);
  EXPECT_EQ(byNumber->actionType(), ListKind::EditorSuggestion);
  EXPECT_EQ(byNumber->channelId(), "4");

  // Initialising by kind leaves the number at 0. For search results this gives "", whereas
  // initWithChannelType(23, SearchResults) gives "0".
  auto byKind = Channel::initWithActionType(ListKind::SearchResults);
  EXPECT_EQ(byKind->actionType(), ListKind::SearchResults);
  EXPECT_EQ(byKind->channelType(), 0);
  EXPECT_EQ(byKind->channelId(), "");

  auto item = channel(14, ListKind::BusinessManagement);
  item->name = "企业管理";
  item->subChannelIds = ids({"141", "142"});
  item->subChannelNames = ids({"企业名录", "产品"});
  // The item's sub-channel ids are taken, so the id is the first of them, "141".
  auto fromItem = Channel::initWithChannelItem(item);
  EXPECT_EQ(fromItem->channelType(), 14);
  EXPECT_EQ(fromItem->actionType(), ListKind::BusinessManagement);
  EXPECT_EQ(fromItem->channelName(), "企业管理");
  EXPECT_EQ(fromItem->subChannelNames(), item->subChannelNames);
  EXPECT_EQ(fromItem->channelId(), "141");
  EXPECT_EQ(currentChannel(), "141");
}

TEST(ChannelState, CopyIsAFreshChannelOfTheSameNumber) {
  storeSubscriptions({12});
  auto original = Channel::initWithChannelType(9, ListKind::MySubscription);
  original->setChannelName("我的订阅");
  original->setText("keyword");
  original->setSubChannelIds(ids({"91"}));
  original->setChannelStatuses(std::make_shared<NSMutableArray>());
  // Constructing with a number sets sub-type 1, so subscribed channel 12 gives "121".
  ASSERT_EQ(original->channelId(), "121");

  // The copy keeps the number, name, text and loaded items. It resets the kind to EditorSuggestion
  // and the sub-type to 0, and drops the sub-channel ids, so its id is the bare "9".
  auto copy = original->copy();
  EXPECT_NE(copy, original);
  EXPECT_EQ(copy->channelType(), 9);
  EXPECT_EQ(copy->actionType(), ListKind::EditorSuggestion);
  EXPECT_EQ(copy->subType(), 0);
  EXPECT_EQ(copy->channelId(), "9");
  EXPECT_EQ(currentChannel(), "9");
  EXPECT_EQ(copy->channelName(), "我的订阅");
  EXPECT_EQ(copy->text(), "keyword");
  EXPECT_FALSE(copy->subChannelIds());
  // The loaded items are the very same array: a page loaded into one shows in the other.
  EXPECT_EQ(copy->channelStatuses(), original->channelStatuses());
  original->channelStatuses()->addObject(Value("item"));
  EXPECT_EQ(copy->channelStatuses()->count(), 1u);
}

// Parses the leading integer, skipping leading spaces and ignoring trailing text (" 12abc" gives
// 12). Anything unparsable, overflowing or outside 1 to 49999 becomes 1.
TEST(ChannelState, GetChannelType) {
  const std::pair<const char*, int> cases[] = {
      {"0", 1},         {"-5", 1}, {"50000", 1}, {"abc", 1},     {"", 1},
      {"49999", 49999}, {"1", 1},  {"12", 12},   {" 12abc", 12}, {"99999999999", 1}};
  for (const auto& [text, number] : cases) {
    EXPECT_EQ(Channel::getChannelType(text), number) << text;
  }
}

TEST(ChannelState, NavigationTitleImage) {
  // The image name is "naviTitle" followed by the decimal number, with no padding.
  EXPECT_EQ(Channel::getCurNaviTitle(7), "naviTitle7");
  EXPECT_EQ(Channel::getCurNaviTitle(120), "naviTitle120");
}

}  // namespace
