// The seminar post composer (a recommendation, send type 0, or a question to a host, send type
// 1), least form until it is built: a titled least screen that keeps what it is given.
// Main thread only.
#pragma once

#include <string>

#include "ui/framework/UILeastScreen.h"

class UISeminiarWriteViewCtrl : public UILeastScreen {
  NS_CLASS(UISeminiarWriteViewCtrl, UILeastScreen)
 public:
  UISeminiarWriteViewCtrl() : UILeastScreen("写微博", "UISeminiarWriteViewCtrl") {}

  int sendType() const { return sendType_; }
  void setSendType(int type) { sendType_ = type; }
  const std::string& eventId() const { return eventId_; }
  void setEventId(std::string id) { eventId_ = std::move(id); }
  const std::string& text() const { return text_; }
  void setText(std::string text) { text_ = std::move(text); }
  const std::string& defaultText() const { return defaultText_; }
  void setDefaultText(std::string text) { defaultText_ = std::move(text); }
  void checkText() { checked_ = true; }
  bool checked() const { return checked_; }

 private:
  int sendType_ = 0;
  std::string eventId_;
  std::string text_;
  std::string defaultText_;
  bool checked_ = false;
};
