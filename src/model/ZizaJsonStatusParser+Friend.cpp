// Friend lists, topics and recommended channels.
#include <string>
#include <utility>

#include "Foundation/ProcessState.h"
#include "core/RequestType.h"
#include "model/ParserValues.h"
#include "model/ZizaJsonStatusParser.h"

using namespace parser_values;

namespace {

// Where a request's reply is cached, as start-up installs it.
ZizaJsonStatusParser::RequestLocalPath& requestLocalPath() {
  // One resolver for the whole process, kept in a ProcessState slot. It stays empty until
  // setRequestLocalPath installs one.
  static ProcessState::Slot<ZizaJsonStatusParser::RequestLocalPath> resolver;
  return *resolver;
}

// The group as its own request (recommended accounts of one group) would have cached it: a
// one-element array at the path of the group's first page of 20.
void writeGroupCache(const Value& group) {
  const auto& resolver = requestLocalPath();
  // Without an installed resolver, group caching is skipped and parsing goes on as normal.
  if (!resolver) return;
  // The group must be a dictionary, and parseToFiles checks this before calling.
  const NSDictionary& dic = *group.dictionaryPointer();
  // The group's id becomes the first request parameter, so a group with id 7 gives ["7","1","20"]
  // and one without an id gives "0".
  Value param =
      Value::arrayOf({Value(std::to_string(intValue(dic, "id", 0))), Value("1"), Value("20")});
  // A failed write only costs the cache.
  if (auto path = resolver(RequestType::Suggestions, param)) {
    writeJSONFile(*path, Value(makeArray({group})));
  }
}

// Appends rather than replaces, so the users of several groups pile up in one list in group order.
// A group without a "user" array adds nothing.
void appendGroupUsers(NSIdollist& list, const NSDictionary& group) {
  Value users = group.objectForKey("user");
  if (!users.isArray()) return;
  for (auto& friendItem :
       mapDictionaries(*users.arrayPointer(), ZizaJsonStatusParser::dictoUserFriend)) {
    list.info.push_back(std::move(friendItem));
  }
}

}  // namespace

// Replaces any earlier resolver. Until this is called, parseToFiles writes no group caches.
void ZizaJsonStatusParser::setRequestLocalPath(RequestLocalPath resolver) {
  requestLocalPath() = std::move(resolver);
}

// Fills the follow fields (idolnum, isidol) but not userId; dictoUserFriend does the reverse and
// also adds the channel, description and post count.
std::shared_ptr<NSFriendItem> ZizaJsonStatusParser::dictoFriend(const NSDictionary& dic) {
  auto item = std::make_shared<NSFriendItem>();
  item->fansnum = int32Of(dic, "followers_count");
  item->head = dic.objectForKey("profile_image_url").description();
  item->idolnum = int32Of(dic, "friends_count");
  item->isidol = boolValue(dic, "following", false);
  item->isvip = boolValue(dic, "verified", false);
  item->name = textOf(dic.objectForKey("name"));
  item->nick = textOf(dic.objectForKey("screen_name"));
  return item;
}

std::shared_ptr<NSFriendItem> ZizaJsonStatusParser::dictoUserFriend(const NSDictionary& dic) {
  auto item = std::make_shared<NSFriendItem>();
  item->fansnum = int32Of(dic, "followers_count");
  item->head = dic.objectForKey("profile_image_url").description();
  item->userId = llValue(dic, "id", 0);
  item->isvip = boolValue(dic, "verified", false);
  item->name = textOf(dic.objectForKey("name"));
  item->nick = textOf(dic.objectForKey("screen_name"));
  item->channelid = intValue(dic, "channelid", 0);
  item->description = strText(dic, "description");
  item->statuses_count = llValue(dic, "statuses_count", 0);
  return item;
}

// Null only when the reply is not an array. hasnext here holds the number of array elements,
// counting non-dictionaries, not a cursor: a reply of three groups gives 3.
std::shared_ptr<NSIdollist> ZizaJsonStatusParser::parseToFiles(std::string_view reply) {
  Value groups = parseReply(reply);
  if (!groups.isArray()) return nullptr;
  auto list = std::make_shared<NSIdollist>();
  list->hasnext = int32_t(groups.count());
  // A reply with a single group is not written as a separate group cache; with two or more, each
  // dictionary group is written to its own cache path.
  const bool severalGroups = groups.count() >= 2;
  for (const Value& group : *groups.arrayPointer()) {
    if (!group.isDictionary()) continue;
    if (severalGroups) writeGroupCache(group);
    appendGroupUsers(*list, *group.dictionaryPointer());
  }
  return list;
}

std::shared_ptr<NSIdollist> ZizaJsonStatusParser::parseToClientFriend(std::string_view reply) {
  Value groups = parseReply(reply);
  // Only the first group is read. The result is null unless that element is a dictionary holding a
  // "user" array.
  Value group = groups.isArray() ? groups[0] : Value();
  if (!group.isDictionary() || !group["user"].isArray()) return nullptr;
  auto list = std::make_shared<NSIdollist>();
  appendGroupUsers(*list, *group.dictionaryPointer());
  return list;
}

std::shared_ptr<NSIdollist> ZizaJsonStatusParser::parseToFriend(std::string_view reply) {
  Value page = parseReply(reply);
  // Once "users" is found to be an array, the page must be a dictionary, which makes the
  // dictionary pointer on the next lines valid.
  Value users = page["users"];
  if (!users.isArray()) return nullptr;
  auto list = std::make_shared<NSIdollist>();
  list->info = mapDictionaries(*users.arrayPointer(), dictoFriend);
  // Unlike parseToFiles, hasnext here is the page's "next_cursor", or 0 when it is missing.
  list->hasnext = intValue(*page.dictionaryPointer(), "next_cursor", 0);
  return list;
}

bool ZizaJsonStatusParser::isFriends(std::string_view reply) {
  // Gives false when there is no "source" dictionary or it has no "followed_by".
  Value source = parseReply(reply)["source"];
  return source.isDictionary() && boolValue(*source.dictionaryPointer(), "followed_by", false);
}

// Nullopt when the reply is not an array; otherwise the "id" of each entry, with 0 where one is
// missing.
std::optional<std::vector<int64_t>> ZizaJsonStatusParser::parseToFavorites(std::string_view reply) {
  Value favorites = parseReply(reply);
  if (!favorites.isArray()) return std::nullopt;
  return mapDictionaries(*favorites.arrayPointer(),
                         [](const NSDictionary& entry) { return llValue(entry, "id", 0); });
}

std::shared_ptr<Topic> ZizaJsonStatusParser::dicToTopic(const NSDictionary& dic) {
  auto topic = std::make_shared<Topic>();
  topic->name = strText(dic, "name");
  topic->query = strText(dic, "query");
  topic->amount = intValue(dic, "amount", 0);
  topic->delta = intValue(dic, "delta", 0);
  return topic;
}

// Reads the platform's topic keys: the name comes from "c_topic_name" and the query from "c_note".
std::shared_ptr<NSTopic> ZizaJsonStatusParser::dicToNSTopic(const NSDictionary& dic) {
  auto topic = std::make_shared<NSTopic>();
  topic->name = strText(dic, "c_topic_name");
  topic->query = strText(dic, "c_note");
  topic->readAmount = llValue(dic, "c_cnt_read", 0);
  topic->amount = llValue(dic, "c_cnt", 0);
  topic->topicId = llValue(dic, "Id", 0);
  topic->img = strText(dic, "c_img");
  topic->c_intro = strText(dic, "c_intro");
  return topic;
}

// Each element is a bare name. Strings and numbers are kept, with numbers turned into text, and
// anything else is skipped.
std::optional<std::vector<std::shared_ptr<Topic>>> ZizaJsonStatusParser::parseToClientTrends(
    std::string_view reply) {
  Value names = parseReply(reply);
  if (!names.isArray()) return std::nullopt;
  std::vector<std::shared_ptr<Topic>> topics;
  for (const Value& name : *names.arrayPointer()) {
    if (!name.isString() && !name.isNumber()) continue;
    auto topic = std::make_shared<Topic>();
    topic->name = textOf(name);
    topics.push_back(std::move(topic));
  }
  return topics;
}

// Gives an empty vector, not nullopt, when "trends" is not a dictionary. Every key except "as_of"
// whose value is an array adds its topics.
std::vector<std::shared_ptr<Topic>> ZizaJsonStatusParser::parseToTrends(std::string_view reply) {
  std::vector<std::shared_ptr<Topic>> topics;
  Value trends = parseReply(reply)["trends"];
  if (!trends.isDictionary()) return topics;
  trends.dictionary()->enumerate([&topics](const std::string& key, const Value& dayTrends) {
    if (key == "as_of" || !dayTrends.isArray()) return;
    for (auto& topic : mapDictionaries(*dayTrends.arrayPointer(), dicToTopic)) {
      topics.push_back(std::move(topic));
    }
  });
  return topics;
}

// total_number is the length of the TopicList array itself, not the number of topics mapped from
// it.
std::shared_ptr<NSStatusesInfo> ZizaJsonStatusParser::parseDicToTopicList(std::string_view reply) {
  Value topicList = parseReply(reply)["TopicList"];
  if (!topicList.isArray()) return nullptr;
  auto info = std::make_shared<NSStatusesInfo>();
  info->topics = mapDictionaries(*topicList.arrayPointer(), dicToNSTopic);
  info->total_number = int32_t(topicList.count());
  return info;
}

std::optional<std::vector<std::shared_ptr<NSReChannelItem>>>
ZizaJsonStatusParser::parseToChannelArray(std::string_view reply) {
  Value channels = parseReply(reply)["channels"];
  if (!channels.isArray()) return std::nullopt;
  // The channel id goes through setChannelid rather than a plain field.
  return mapDictionaries(*channels.arrayPointer(), [](const NSDictionary& dic) {
    auto channel = std::make_shared<NSReChannelItem>();
    channel->description = strText(dic, "description");
    channel->setChannelid(intValue(dic, "id", 0));
    channel->name = strText(dic, "name");
    channel->sortOrder = intValue(dic, "sortOrder", 0);
    return channel;
  });
}
