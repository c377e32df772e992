// Whether the status records a benchmark's timed steps made are the records expected, field by
// field, each with its author, its reposted status and the author's last status: the first
// difference comes back as a path and the two values ("[3].user.screenName: \"a\" where \"b\"
// was expected"), an empty answer when every field is the same.  Every field of Status and
// User is compared: a field added to either belongs here too.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "model/Status.h"
#include "model/User.h"
#include "support/SameBytes.h"

namespace zeptbench {

namespace records {

// The first difference found, with its path.
struct FirstDifference {
  std::string found;

  bool seen() const { return !found.empty(); }
  void note(const std::string& path, const std::string& what) {
    if (!seen()) found = path + ": " + what;
  }
  void text(const std::string& path, std::string_view made, std::string_view expected) {
    if (seen() || made == expected) return;
    note(path, textDifference(made, expected));
  }
  template <class Number>
  void number(const std::string& path, Number made, Number expected) {
    static_assert(std::is_arithmetic_v<Number>);
    if (seen() || made == expected) return;
    note(path, std::to_string(made) + " where " + std::to_string(expected) + " was expected");
  }
  // Whether both records are there (and so are to be compared); notes one without the other.
  template <class Record>
  bool both(const std::string& path, const Record* made, const Record* expected) {
    if (seen()) return false;
    if (!made && expected) note(path, "missing");
    if (made && !expected) note(path, "present where none was expected");
    return made && expected;
  }
};

void compare(FirstDifference& d, const std::string& path, const Status* made,
             const Status* expected);

inline void compare(FirstDifference& d, const std::string& path, const User* made,
                    const User* expected) {
  if (!d.both(path, made, expected)) return;
  d.number(path + ".userId", made->userId, expected->userId);
  d.text(path + ".username", made->username, expected->username);
  d.text(path + ".screenName", made->screenName, expected->screenName);
  d.text(path + ".province", made->province, expected->province);
  d.text(path + ".city", made->city, expected->city);
  d.text(path + ".location", made->location, expected->location);
  d.text(path + ".description", made->description, expected->description);
  d.text(path + ".profileImageUrl", made->profileImageUrl, expected->profileImageUrl);
  d.text(path + ".profileLargeImageUrl", made->profileLargeImageUrl,
         expected->profileLargeImageUrl);
  d.text(path + ".reason", made->reason, expected->reason);
  d.number(path + ".gender", made->gender, expected->gender);
  d.number(path + ".followersCount", made->followersCount, expected->followersCount);
  d.number(path + ".friendsCount", made->friendsCount, expected->friendsCount);
  d.number(path + ".statusesCount", made->statusesCount, expected->statusesCount);
  d.number(path + ".favouritesCount", made->favouritesCount, expected->favouritesCount);
  d.number(path + ".following", made->following, expected->following);
  d.number(path + ".verified", made->verified, expected->verified);
  d.number(path + ".trendsCount", made->trendsCount, expected->trendsCount);
  d.number(path + ".blocksCount", made->blocksCount, expected->blocksCount);
  compare(d, path + ".lastStatus", made->lastStatus.get(), expected->lastStatus.get());
  d.number(path + ".countrycode", made->countrycode, expected->countrycode);
  d.number(path + ".year", made->year, expected->year);
  d.number(path + ".month", made->month, expected->month);
  d.number(path + ".day", made->day, expected->day);
}

inline void compare(FirstDifference& d, const std::string& path, const Status* made,
                    const Status* expected) {
  if (!d.both(path, made, expected)) return;
  d.number(path + ".vorluId", made->vorluId, expected->vorluId);
  d.number(path + ".statusId", made->statusId, expected->statusId);
  d.number(path + ".createdAt", made->createdAt, expected->createdAt);
  d.text(path + ".text", made->text, expected->text);
  d.text(path + ".source", made->source, expected->source);
  d.number(path + ".favorited", made->favorited, expected->favorited);
  d.number(path + ".truncated", made->truncated, expected->truncated);
  d.number(path + ".inReplyToStatusId", made->inReplyToStatusId, expected->inReplyToStatusId);
  d.number(path + ".inReplyToUserId", made->inReplyToUserId, expected->inReplyToUserId);
  d.text(path + ".inReplyToScreenName", made->inReplyToScreenName, expected->inReplyToScreenName);
  d.text(path + ".thumbnailPic", made->thumbnailPic, expected->thumbnailPic);
  d.text(path + ".bmiddlePic", made->bmiddlePic, expected->bmiddlePic);
  d.text(path + ".originalPic", made->originalPic, expected->originalPic);
  compare(d, path + ".user", made->user.get(), expected->user.get());
  d.number(path + ".commentsCount", made->commentsCount, expected->commentsCount);
  d.number(path + ".retweetsCount", made->retweetsCount, expected->retweetsCount);
  compare(d, path + ".retweetedStatus", made->retweetedStatus.get(),
          expected->retweetedStatus.get());
  d.text(path + ".cursor_id", made->cursor_id, expected->cursor_id);
  d.number(path + ".imageType", made->imageType, expected->imageType);
  d.number(path + ".likeCount", made->likeCount, expected->likeCount);
  d.number(path + ".haveLiked", made->haveLiked, expected->haveLiked);
  d.number(path + ".delected", made->delected, expected->delected);
  d.number(path + ".thumbnailSize.width", made->thumbnailSize.width, expected->thumbnailSize.width);
  d.number(path + ".thumbnailSize.height", made->thumbnailSize.height,
           expected->thumbnailSize.height);
  d.text(path + ".httpLinkTypes", made->httpLinkTypes, expected->httpLinkTypes);
}

}  // namespace records

// Empty when the two statuses are the same in every field; else the first difference.
inline std::string statusDifference(const Status& made, const Status& expected) {
  records::FirstDifference d;
  records::compare(d, "status", &made, &expected);
  return d.found;
}

// The same for two lists, in order: "[i]..." or the two lengths.
inline std::string statusesDifference(const StatusArray& made, const StatusArray& expected) {
  records::FirstDifference d;
  for (size_t i = 0; i < made.size() && i < expected.size() && !d.seen(); ++i)
    records::compare(d, "[" + std::to_string(i) + "]", made[i].get(), expected[i].get());
  if (!d.seen() && made.size() != expected.size())
    d.note("the list", std::to_string(made.size()) + " statuses where " +
                           std::to_string(expected.size()) + " were expected");
  return d.found;
}

}  // namespace zeptbench
