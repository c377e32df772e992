// The ask screen of a live seminar: two tabs in the bar ("seminarAsk…" a question, tag 0;
// "seminarOpinion…" an opinion, tag 1) over the seminar question composer (UIWriteView), which
// addresses the text to the seminar's guest and sends it.  A question is "#<SeminarTitle># 提问："
// (post kind "1"), an opinion "#<SeminarTitle># 观点：" (kind "3").  "发送" keeps the text, sends
// it and leaves the screen once it went out (a refused or unbound text stays); the unsent text of a
// seminar survives, and "返回" keeps it too (as the seminar's question tab does).  A text the
// storage will not take is said: "返回" then stays once, with the text, and a second "返回" leaves
// (the text waits in memory).  The seminar screen calls, in order: setEventId, push, setHostList,
// setLastStr.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "model/NSSHost.h"
#include "ui/framework/UINavibarBaseViewCtrl.h"

class UIButton;
class UIWriteView;

class UISeminiarAskViewCtrl : public UINavibarBaseViewCtrl {
  NS_CLASS(UISeminiarAskViewCtrl, UINavibarBaseViewCtrl)
 public:
  static constexpr long kSendTag = 2223;

  void viewDidLoad() override;
  void setHostList(const std::vector<NSSHostPtr>& hosts);
  void setLastStr();
  void navigationSelect(const Value& button);
  void sendAction(const Value& button);
  // 返回: the text kept first.
  void cancel() override;

  int sendType() const { return sendType_; }
  int64_t eventId() const { return eventId_; }
  // Also the composer's, when the view has loaded.
  void setEventId(int64_t id);
  const std::shared_ptr<UIWriteView>& writeView() const { return writeView_; }
  const std::shared_ptr<UIButton>& askButton() const { return askButton_; }
  const std::shared_ptr<UIButton>& opinionButton() const { return opinionButton_; }

 private:
  int sendType_ = 0;
  std::shared_ptr<UIButton> askButton_;
  std::shared_ptr<UIButton> opinionButton_;
  std::shared_ptr<UIWriteView> writeView_;
  int64_t eventId_ = 0;
};
