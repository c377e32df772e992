/*
 * Drives the friend picker's reply handlers with fuzzed text and checks how the users they keep
 * are spread over the sections. The first byte, taken modulo 4, picks two things: the list type
 * the screen is built with and which of four reply handlers gets the remaining bytes. The placed
 * rows are then compared with the screen's user list as sorted pairs. Each row's section is also
 * compared with the section its name maps to.
 */
#include "friends/FriendPlacementFuzzCheck.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "Foundation/NSThread.h"
#include "FuzzHome.h"
#include "screens/social/UIFriendListViewCtrl.h"

std::string friendPlacementFuzzCheck(const uint8_t* data, size_t size) {
  if (size == 0) return {};
  ensureFuzzHome();
  // Indexed by data[0] % 4, so entries 0 and 1 both build a friend-mode screen: one takes a first
  // page and the other a further page.
  static constexpr int kListTypes[] = {UIFriendListViewCtrl::kFriendMode,
                                       UIFriendListViewCtrl::kFriendMode, 7,
                                       UIFriendListViewCtrl::kAllCategories};
  const int mode = data[0] % 4;
  const Value reply(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  auto screen = UIFriendListViewCtrl::initWithNibName("UIFriendListViewCtrl", kListTypes[mode]);
  screen->setChannelItemsArray({{1000, "全部"}, {7, "母婴"}, {8, "玩具"}});
  switch (mode) {
    case 0:
      screen->requestFansOk(reply);
      break;
    case 1:
      screen->requestMoreFansOk(reply);
      break;
    case 2:
      screen->requestUserCallBack(reply);
      break;
    default:
      screen->requestUserAllCallBack(reply);
      break;
  }
  // The load's end waits on the run loop, which a fuzz run never turns.
  cancelPreviousPerformRequestsWithTarget(screen);

  const auto& sections = screen->sectionArray();
  if (sections.size() != UIFriendListViewCtrl::kSections)
    return "the list has " + std::to_string(sections.size()) + " sections";
  // A row's name is paired with a user's nick, and a row's nick with a user's name. After sorting,
  // the two vectors are equal only when each user appears as exactly one row, duplicates included.
  std::vector<std::pair<std::string, std::string>> rows, users;
  for (const auto& section : sections)
    for (const auto& row : section) rows.emplace_back(row->name, row->nick);
  // A screen without a data array yields no users, so any placed row then fails the comparison.
  if (const auto& list = screen->dataArray())
    for (const auto& user : list->info) users.emplace_back(user->nick, user->name);
  std::sort(rows.begin(), rows.end());
  std::sort(users.begin(), users.end());
  if (rows != users)
    return std::to_string(rows.size()) + " rows placed for " + std::to_string(users.size()) +
           " users";
  // Every row must sit in the section sectionOfName gives for its name, and the first misplaced
  // row is reported.
  for (size_t s = 0; s < sections.size(); ++s)
    for (const auto& row : sections[s])
      if (s != UIFriendListViewCtrl::sectionOfName(row->name))
        return "\"" + row->name + "\" placed under section " + std::to_string(s);
  return {};
}
