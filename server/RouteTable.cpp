/*
 * Turns a route's short input form into RouteInput values. Each space-separated word is split into
 * a name, a kind word and an optional largest, and the kind word is looked up in a fixed table
 * that also gives the largest used when the word names none.
 */
#include "server/RouteTable.h"

#include <charconv>
#include <limits>
#include <stdexcept>
#include <utility>

#include "server/ServiceReplies.h"

namespace zept::server {

namespace {

// The longest text a composer sends (a post, a comment, a seminar post).
constexpr int64_t kLongestComposedText = 4096;

}  // namespace

std::vector<RouteInput> routeInputs(std::string_view form) {
  using Kind = RouteInput::Kind;
  // Each kind word maps to its kind and its default largest: the list bound for "ids", any page
  // for "page", a page of kPageSize for "count", the composer's longest text for "text", and 0 for
  // every other kind.
  static const std::pair<std::string_view, std::pair<Kind, int64_t>> kKinds[] = {
      {"ids", {Kind::ChannelIds, int64_t(kMostListedIds)}},
      {"statuses", {Kind::StatusIds, 0}},
      {"channel", {Kind::Channel, 0}},
      {"cursor", {Kind::Cursor, 0}},
      {"below", {Kind::Below, 0}},
      {"page", {Kind::Page, std::numeric_limits<int32_t>::max()}},
      {"count", {Kind::Count, int64_t(kPageSize)}},
      {"status", {Kind::Status, 0}},
      {"account", {Kind::Account, 0}},
      {"area", {Kind::Area, 0}},
      {"topic", {Kind::Topic, 0}},
      {"seminar", {Kind::Seminar, 0}},
      {"text", {Kind::Text, kLongestComposedText}},
  };
  std::vector<RouteInput> inputs;
  for (const std::string& word : split(form, " ")) {
    const size_t colon = word.find(':'), equals = word.find('=');
    if (colon == std::string::npos || colon == 0)
      throw std::invalid_argument("route input without a kind: " + word);
    // The kind lies between the colon and the "=" (or the word's end): "max_id:cursor=9" gives the
    // name "max_id", the kind "cursor" and a largest of 9.
    const std::string_view kind = std::string_view(word).substr(
        colon + 1, equals == std::string::npos ? std::string::npos : equals - colon - 1);
    // Kind::Text here only fills the field; a word whose kind matches no table entry is thrown out
    // below.
    RouteInput input{word.substr(0, colon), Kind::Text, 0};
    bool known = false;
    // The table's kind words differ, so at most one entry matches and sets the kind and default
    // largest.
    for (const auto& [name, meaning] : kKinds) {
      if (name != kind) continue;
      input.kind = meaning.first;
      input.largest = meaning.second;
      known = true;
    }
    if (!known) throw std::invalid_argument("route input of no known kind: " + word);
    if (equals != std::string::npos) {
      const char* first = word.data() + equals + 1;
      const char* last = word.data() + word.size();
      // The number must take up the whole rest of the word, so "count:count=20x" and an empty
      // "count:count=" both throw.
      if (std::from_chars(first, last, input.largest).ptr != last)
        throw std::invalid_argument("route input with a largest that does not read: " + word);
    }
    inputs.push_back(std::move(input));
  }
  return inputs;
}

}  // namespace zept::server
