// What more than one of the channel screen's source files (ChannelViewController*.cpp) names:
// the floating bar's bind events, the own-status tab and two settings read on the spot.
// Main thread.
#pragma once

#include "core/UIBkImageView.h"
#include "net/http/Reachability.h"

namespace channel_screen {

// Bind events of the floating bar's buttons that wait for a platform account.
inline constexpr int kBarWriteEvent = 131;
inline constexpr int kBarContentEvent = 133;
inline constexpr int kBarTalkEvent = 134;

// The timeline tab that lists the reader's own statuses.
inline constexpr int kOwnStatusTab = 4;

inline bool online() {
  return Reachability::isConnectedToNetwork();
}

inline bool soundsOn() {
  return UIBkImageView::getCurSelect(9);
}

}  // namespace channel_screen
