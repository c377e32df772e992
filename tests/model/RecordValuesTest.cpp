// The key sets and the one-pass value gathering that the record readers use in place of a
// look-up per key.
#include <gtest/gtest.h>

#include <string>

#include "Common/JXKit/NSString+JXKitDeserializing.h"
#include "model/RecordValues.h"
#include "model/ZizaJsonStatusParser.h"

using parser_values::KeySet;
using parser_values::RecordValues;

namespace {

constexpr KeySet kKeys{
    "id",        "text",     "in_reply_to_status_id", "in_reply_to_user_id", "user", "source", "i",
    "%ef%bc%8c", "%ef%bc%8d"};

TEST(KeySet, PlacesEachOfItsKeysAndNothingElse) {
  for (size_t i = 0; i < kKeys.size(); ++i) EXPECT_EQ(kKeys.indexOf(kKeys[i]), i) << kKeys[i];
  for (const char* stranger : {"", "d", "ids", "Id", "text ", "txet", "in_reply_to_status",
                               "in_reply_to_status_idx", "%ef%bc%8e", "%ef%bc%8", "sourcesource"})
    EXPECT_EQ(kKeys.indexOf(stranger), kKeys.size()) << stranger;
}

// Which keys the reply repeats, leaves out or adds does not matter: every value is the one
// the dictionary's own look-up gives, for the reader's dictionaries and for the platform's.
TEST(RecordValues, ReadEveryKeyAsTheDictionarysLookUp) {
  const Value parsed = objectFromJSONString(
      R"({"text":"first","id":7,"extra":[1],"text":"second","user":null,"i":{"x":1}})");
  ASSERT_TRUE(parsed.isDictionary());
  const ValueDictionary platform = parsed.dictionary()->mutableCopy();
  for (const ValueDictionary& dic : {parsed.dictionary(), platform}) {
    const RecordValues<kKeys> v(*dic);
    EXPECT_EQ(&v["id"], &dic->objectRefForKey("id"));
    EXPECT_EQ(&v["text"], &dic->objectRefForKey("text"));
    EXPECT_EQ(v["text"].string(), "second");
    EXPECT_EQ(&v["user"], &dic->objectRefForKey("user"));
    EXPECT_TRUE(v["user"].isNull());
    EXPECT_EQ(&v["i"], &dic->objectRefForKey("i"));
    EXPECT_TRUE(v["source"].isNil());
    EXPECT_TRUE(v["in_reply_to_user_id"].isNil());
  }
}

// A status read from a platform dictionary is the one read from the reply it copies.
TEST(RecordValues, PlatformAndParsedDictionariesGiveTheSameStatus) {
  const Value parsed = objectFromJSONString(
      R"({"created_at":"Sat Dec 07 10:00:00 +0800 2013","id":3652874118035870,"eid":"88",)"
      R"("text":"多晶硅&yuan;16.5万%ef%bc%8c [来源：能源报] http://pic.example/1.jpg ",)"
      R"("source":"<a href=\"http://app.example/u/1\" rel=\"nofollow\">客户端</a>",)"
      R"("favorited":1,"in_reply_to_user_id":"42","comments_count":null,"likes_count":"9",)"
      R"("user":{"id":5,"name":"n","description":"a<br />b\r\n","gender":"f","verified":true}})");
  ASSERT_TRUE(parsed.isDictionary());
  const StatusPtr a = ZizaJsonStatusParser::dicToStatus(*parsed.dictionary());
  const StatusPtr b = ZizaJsonStatusParser::dicToStatus(*parsed.dictionary()->mutableCopy());
  for (const StatusPtr& s : {a, b}) {
    EXPECT_EQ(s->statusId, 3652874118035870LL);
    EXPECT_EQ(s->vorluId, 88);
    EXPECT_EQ(s->createdAt, 1386381600);
    EXPECT_EQ(s->text, "多晶硅¥16.5万， [来源：能源报]");
    EXPECT_EQ(s->thumbnailPic, "http://pic.example/1.jpg");
    EXPECT_EQ(s->originalPic, "http://pic.example/1.jpg");
    EXPECT_EQ(s->source, "客户端");
    EXPECT_TRUE(s->favorited);
    EXPECT_EQ(s->inReplyToUserId, 42);
    EXPECT_EQ(s->commentsCount, 0);
    EXPECT_EQ(s->likeCount, 9);
    ASSERT_TRUE(s->user);
    EXPECT_EQ(s->user->userId, 5);
    EXPECT_EQ(s->user->description, "ab");
    EXPECT_EQ(s->user->gender, 2);
    EXPECT_TRUE(s->user->verified);
  }
}

// The reader puts a record's keys in slots by their hashes, and a list's records mostly in the
// same ones; records of other keys, or of the same keys in other slots, read in any order in
// between, still read each key as the dictionary's own look-up.
TEST(RecordValues, RecordsOfOtherSlotsReadInTurnReadTheirOwnKeys) {
  const Value list = objectFromJSONString(
      R"([{"id":1,"text":"a","user":2},{"text":"b","i":3,"source":"s"},)"
      R"({"user":4,"id":5,"text":"c"},{"x1":0,"x2":0,"x3":0,"id":6,"x4":0,"text":"d"},)"
      R"({"id":7,"text":"e","user":8},{"source":"t","%ef%bc%8c":9,"in_reply_to_user_id":10}])");
  ASSERT_TRUE(list.isArray());
  const size_t orders[][6] = {{0, 1, 2, 3, 4, 5}, {5, 4, 3, 2, 1, 0}, {0, 4, 0, 2, 2, 3}};
  for (const auto& order : orders) {
    for (size_t i : order) {
      SCOPED_TRACE(i);
      const NSDictionary& dic = *list[i].dictionaryPointer();
      const RecordValues<kKeys> v(dic);
      EXPECT_EQ(&v["id"], &dic.objectRefForKey("id"));
      EXPECT_EQ(&v["text"], &dic.objectRefForKey("text"));
      EXPECT_EQ(&v["in_reply_to_status_id"], &dic.objectRefForKey("in_reply_to_status_id"));
      EXPECT_EQ(&v["in_reply_to_user_id"], &dic.objectRefForKey("in_reply_to_user_id"));
      EXPECT_EQ(&v["user"], &dic.objectRefForKey("user"));
      EXPECT_EQ(&v["source"], &dic.objectRefForKey("source"));
      EXPECT_EQ(&v["i"], &dic.objectRefForKey("i"));
      EXPECT_EQ(&v["%ef%bc%8c"], &dic.objectRefForKey("%ef%bc%8c"));
      EXPECT_EQ(&v["%ef%bc%8d"], &dic.objectRefForKey("%ef%bc%8d"));
    }
  }
}

// Records of one size whose keys differ in one place only (a key of the set or a stranger there,
// a key of the set missing or present) read in turn, and between them records of another size:
// each reads its own values, and nil for the keys it lacks even where the record before held them.
TEST(RecordValues, RecordsOfOneSizeWithOneKeyChangedReadTheirOwnKeys) {
  const Value list = objectFromJSONString(
      R"([{"id":1,"text":"a","user":2,"x":0},{"id":3,"text":"b","user":4,"source":"s"},)"
      R"({"id":5,"text":"c","y":6,"x":0},{"id":7,"text":"d","source":"t","i":8},)"
      R"({"id":9,"text":"e","user":10,"x":0},{"source":"u","i":11,"in_reply_to_user_id":12}])");
  ASSERT_TRUE(list.isArray());
  for (const size_t i : {0, 1, 0, 2, 0, 3, 1, 3, 2, 4, 0, 5, 4, 5, 0}) {
    SCOPED_TRACE(i);
    const NSDictionary& dic = *list[i].dictionaryPointer();
    const RecordValues<kKeys> v(dic);
    EXPECT_EQ(&v["id"], &dic.objectRefForKey("id"));
    EXPECT_EQ(&v["text"], &dic.objectRefForKey("text"));
    EXPECT_EQ(&v["user"], &dic.objectRefForKey("user"));
    EXPECT_EQ(&v["source"], &dic.objectRefForKey("source"));
    EXPECT_EQ(&v["i"], &dic.objectRefForKey("i"));
    EXPECT_EQ(&v["in_reply_to_user_id"], &dic.objectRefForKey("in_reply_to_user_id"));
  }
}

}  // namespace
