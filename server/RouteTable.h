// What each route of either server takes, for whoever asks every route in turn (the route-table
// test and its benchmark): its method, its path, and each input it reads with the largest its
// bounds allow, so that a new route is asked as soon as its table holds it.
//
// Thread rule: plain values, made from a service's table, which is fixed once it is made.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zept::server {

struct RouteInput {
  enum class Kind {
    ChannelIds,  // a list of channel ids ("," or "-" between): at most `largest`
    StatusIds,   // a list of status ids ("," between): at most `largest`
    Channel,     // one channel id
    Cursor,      // the id a page starts from or a list stops at: 0 the widest
    Below,       // the id a page starts below ("since_id" of a status list): the widest the largest
    Page,        // a page number, from 1: `largest` the deepest answered
    Count,       // how many a page shows: at most `largest`
    Status,      // a status's id
    Account,     // an account's id
    Area,        // an area's id (a status's "group_id")
    Topic,       // a topic's id
    Seminar,     // a seminar's id
    Text,        // a text of at most `largest` bytes
  };
  std::string name;
  Kind kind = Kind::Text;
  int64_t largest = 0;
};

struct RouteEntry {
  std::string method;  // "GET", or "POST" for a route that changes what later requests see
  // The path; a part the data names is a placeholder: "{video}" (a video page's name),
  // "{account}" (an account's id), "{status}" (a status's platform id), "{picture}" (a picture
  // a status shows), "{company}" and "{article}".
  std::string path;
  std::vector<RouteInput> inputs;
  // Why the route's work grows with what the store holds, where it does by design (a search
  // reads each text its cursor leaves); empty for every other route.
  std::string walksTheStore;
};

// The inputs a route's table entry names, in its own short form: "name:kind" or
// "name:kind=largest", space-separated, the kinds "ids", "statuses", "channel", "cursor",
// "below", "page", "count", "status", "account", "area", "topic", "seminar" and "text" (when not
// given, a list's largest is the list bound, a page's any page, a count a page of 20 and a text's
// the longest a composer sends).  Throws std::invalid_argument for a form that does not read: a
// table is the program's own.
std::vector<RouteInput> routeInputs(std::string_view form);

}  // namespace zept::server
