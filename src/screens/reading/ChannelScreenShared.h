// What more than one of the channel screen's source files (ChannelViewController*.cpp) names:
// the bind events, the own-status tab, two settings read on the spot, and the helpers the item
// actions and the sheets both use. Main thread.
#pragma once

#include <memory>
#include <string>

#include "core/NSMsgSend.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/UIBkImageView.h"
#include "model/Status.h"
#include "net/http/Reachability.h"
#include "screens/reading/ChannelViewController.h"

namespace channel_screen {

// Bind events of the floating bar's buttons that wait for a platform account.
inline constexpr int kBarWriteEvent = 131;
inline constexpr int kBarContentEvent = 133;
inline constexpr int kBarTalkEvent = 134;
// ... and of a long-press sheet's choice.
inline constexpr int kSheetEvent = 136;

// The timeline tab that lists the reader's own statuses.
inline constexpr int kOwnStatusTab = 4;

inline bool online() {
  return Reachability::isConnectedToNetwork();
}

inline bool soundsOn() {
  return UIBkImageView::getCurSelect(9);
}

inline void postMessage(int type, Value data, std::weak_ptr<NSObject> sender = {},
                        Selector action = {}) {
  auto msg = std::make_shared<NSMsgSend>();
  msg->sender = std::move(sender);
  msg->type = type;
  msg->data = std::move(data);
  msg->action = std::move(action);
  postNotificationObject(kGlobeRequest, msg);
}

inline void logAction(int code, int64_t statusId) {
  postNotification(kLogAction, Value(makeArray({Value(code), Value(std::to_string(statusId))})),
                   code);
}

// A selector calling `f(screen, argument)` while the screen lives.
template <class F>
Selector call(std::weak_ptr<ChannelViewController> screen, std::string name, F f) {
  return Selector(std::move(name), screen, [screen, f](const Value& argument) {
    if (auto s = screen.lock()) f(*s, argument);
  });
}

// The selected item as a status; null when none is selected or it is no status.
inline StatusPtr selectedStatus(const ChannelViewController& screen) {
  auto path = screen.curPressPath();
  return path ? std::dynamic_pointer_cast<Status>(screen.getCurSelectItem(*path)) : nullptr;
}

}  // namespace channel_screen
