// The ask screen of a live seminar, least form until it is built: a titled least screen that
// keeps the seminar id, the hosts it may address and whether its last text was put back.
// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "model/NSSHost.h"
#include "ui/framework/UILeastScreen.h"

class UISeminiarAskViewCtrl : public UILeastScreen {
  NS_CLASS(UISeminiarAskViewCtrl, UILeastScreen)
 public:
  UISeminiarAskViewCtrl() : UILeastScreen("我要发言", "UISeminiarAskViewCtrl") {}

  const std::string& eventId() const { return eventId_; }
  void setEventId(std::string id) { eventId_ = std::move(id); }
  const std::vector<NSSHostPtr>& hostList() const { return hostList_; }
  void setHostList(std::vector<NSSHostPtr> hosts) { hostList_ = std::move(hosts); }
  // Puts back the text last written for this seminar.
  void setLastStr() { lastStrSet_ = true; }
  bool lastStrSet() const { return lastStrSet_; }

 private:
  std::string eventId_;
  std::vector<NSSHostPtr> hostList_;
  bool lastStrSet_ = false;
};
