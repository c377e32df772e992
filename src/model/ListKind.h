// The kind of a list: which screen shows a channel and how (its bars, its cache file, its request,
// its rows).  A catalogue channel's template is its list kind; the screens add kinds of their own
// (search results, one topic's timeline, the detail kinds of the item views).
//
// What callers rely on:
// - The numbers are those of the catalogue file, the server's template table and the bus data:
//   stored and sent values stay numbers and go through listKindNumber / listKindFromNumber at
//   the edge.  A number this enum does not name (a later server's template) is kept as it is.
// Plain values: any thread.
#pragma once

#include <initializer_list>

enum class ListKind : int {
  // The templates of the catalogue, named as the server names them ("TemplateId").
  EditorSuggestion = 0,
  FansStatusWall = 1,  // the fixed channel "2"
  LocalSubscription = 2,
  ReadLater = 3,
  MyFavorite = 4,
  RoDuda = 5,  // the microblog timelines
  ThirdParty = 6,
  OnlineSeminar = 7,
  MySubscription = 8,
  VideoPlay = 10,
  VideoPlayLocalSub = 11,
  MyFavAndReadLater = 12,
  HotTopicList = 13,
  BusinessManagement = 14,
  VEZIExpo = 15,
  // The subscription editor tile: kept out of the side menu and out of the carried-over remainder
  // of the catalogue's merges.  No server name maps to it.
  SubscriptionEditor = 50,

  // Kinds of the screens themselves.
  ExpoCompanyList = 9,  // a trade-fair category's companies
  SearchResults = 51,
  Recommendation = 100,  // the item views' recommendation cards
  ZiViAction = 101,      // the item views' activity cards
  ZiViQuan = 102,        // the item views' activity circle statuses
  TopicTimeline = 103,
};

constexpr int listKindNumber(ListKind kind) {
  return static_cast<int>(kind);
}

constexpr ListKind listKindFromNumber(int number) {
  return static_cast<ListKind>(number);
}

// Whether the kind is one of the given ones.
constexpr bool listKindIn(ListKind kind, std::initializer_list<ListKind> kinds) {
  for (ListKind k : kinds)
    if (k == kind) return true;
  return false;
}
