// Whether the status records a benchmark's timed steps made are the records expected, field by
// field, each with its author, its reposted status and the author's last status: the first
// difference comes back as a path and the two values ("[3].user.gender: 1 where 2 was
// expected"; two texts as differingBytes shows them), an empty answer when every field is the
// same.  Every field of Status and User is compared: a field added to either belongs here too.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "model/Status.h"
#include "model/User.h"
#include "support/WrongResult.h"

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
    found = differingBytes(path, expected, made);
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

inline void compare(FirstDifference& d, const std::string& path, const Status* made,
                    const Status* expected);
inline void compare(FirstDifference& d, const std::string& path, const User* made,
                    const User* expected);

// A field of a record, by its name and its member.
template <class Record, class T>
struct Field {
  const char* name;
  T Record::*member;
};
template <class Record, class T>
Field<Record, T> field(const char* name, T Record::*member) {
  return {name, member};
}

// Compares the fields of two records in the order given: each a number, a size, a text, or a
// record of its own (a pointer, compared field by field).
template <class Record, class... T>
void compareFields(FirstDifference& d, const std::string& path, const Record& made,
                   const Record& expected, Field<Record, T>... fields) {
  auto one = [&d](const std::string& at, const auto& mine, const auto& wanted) {
    using Type = std::decay_t<decltype(mine)>;
    if constexpr (std::is_arithmetic_v<Type>) {
      d.number(at, mine, wanted);
    } else if constexpr (std::is_same_v<Type, CGSize>) {
      d.number(at + ".width", mine.width, wanted.width);
      d.number(at + ".height", mine.height, wanted.height);
    } else if constexpr (std::is_convertible_v<const Type&, std::string_view>) {
      d.text(at, mine, wanted);
    } else {
      compare(d, at, mine.get(), wanted.get());
    }
  };
  (one(path + "." + fields.name, made.*fields.member, expected.*fields.member), ...);
}

inline void compare(FirstDifference& d, const std::string& path, const User* made,
                    const User* expected) {
  if (!d.both(path, made, expected)) return;
  using U = User;
  compareFields(
      d, path, *made, *expected, field("userId", &U::userId), field("username", &U::username),
      field("screenName", &U::screenName), field("province", &U::province), field("city", &U::city),
      field("location", &U::location), field("description", &U::description),
      field("profileImageUrl", &U::profileImageUrl),
      field("profileLargeImageUrl", &U::profileLargeImageUrl), field("reason", &U::reason),
      field("gender", &U::gender), field("followersCount", &U::followersCount),
      field("friendsCount", &U::friendsCount), field("statusesCount", &U::statusesCount),
      field("favouritesCount", &U::favouritesCount), field("following", &U::following),
      field("verified", &U::verified), field("trendsCount", &U::trendsCount),
      field("blocksCount", &U::blocksCount), field("lastStatus", &U::lastStatus),
      field("countrycode", &U::countrycode), field("year", &U::year), field("month", &U::month),
      field("day", &U::day));
}

inline void compare(FirstDifference& d, const std::string& path, const Status* made,
                    const Status* expected) {
  if (!d.both(path, made, expected)) return;
  using S = Status;
  compareFields(
      d, path, *made, *expected, field("vorluId", &S::vorluId), field("statusId", &S::statusId),
      field("createdAt", &S::createdAt), field("text", &S::text), field("source", &S::source),
      field("favorited", &S::favorited), field("truncated", &S::truncated),
      field("inReplyToStatusId", &S::inReplyToStatusId),
      field("inReplyToUserId", &S::inReplyToUserId),
      field("inReplyToScreenName", &S::inReplyToScreenName),
      field("thumbnailPic", &S::thumbnailPic), field("bmiddlePic", &S::bmiddlePic),
      field("originalPic", &S::originalPic), field("user", &S::user),
      field("commentsCount", &S::commentsCount), field("retweetsCount", &S::retweetsCount),
      field("retweetedStatus", &S::retweetedStatus), field("cursor_id", &S::cursor_id),
      field("imageType", &S::imageType), field("likeCount", &S::likeCount),
      field("haveLiked", &S::haveLiked), field("delected", &S::delected),
      field("thumbnailSize", &S::thumbnailSize), field("httpLinkTypes", &S::httpLinkTypes));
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
