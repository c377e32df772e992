// One seminar's page: the themed bar titled with the seminar's theme and one right-hand button
// (tag 2222), a bottom bar of five icon tabs chosen by the seminar's status (1 live, 2 upcoming,
// 3 ended; any other: an empty bar and button), and one tab view at a time above the bar.  A
// tab tap stops the old tab view (cancelViewCtrl) and puts the new one in its place.
//
// The right button: live, "我要发言" opens the ask screen once a platform account is bound (the
// bind prompt otherwise; "bind_account_ok" with event 161 resumes it); upcoming, "发送" sends
// the question (tab 2), "设置日历" puts the seminar into the calendar through the system's event
// editor (tab 4), hidden on the other tabs; ended, "更多" pushes the more screen.  A pan over the
// screen that ends more than 100 points to the right closes an open detail, else leaves the
// screen; more than 100 to the left opens the detail's article.
//
// The calendar entry reads the seminar's times as "yyyy-MM-dd HH:mm:ss"; "设置成功!" (and the
// sent sound) show only when the store kept the event, "设置失败!" when it refused it.
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "EventKit/EKEventEditViewController.h"
#include "model/NSSeminar.h"
#include "model/Status.h"
#include "ui/framework/SendMailDelegate.h"
#include "ui/framework/UINavibarBaseViewCtrl.h"
#include "ui/widgets/UINaviTabView.h"

class UIButton;
class UISeminarBaseView;

class UISeminarToolViewCtrl : public UINavibarBaseViewCtrl,
                              public UINaviTabViewDelegate,
                              public SendMailDelegate,
                              public EKEventEditViewDelegate {
  NS_CLASS(UISeminarToolViewCtrl, UINavibarBaseViewCtrl)
 public:
  static constexpr long kRightButtonTag = 2222;
  static constexpr int kBindSpeak = 161;

  // new + initWithNibName:bundle: (subscribes to "bind_account_ok").
  static std::shared_ptr<UISeminarToolViewCtrl> create();
  ~UISeminarToolViewCtrl() override;

  void viewDidLoad() override;
  void naviTabSelect(long tab) override;
  void setRightBtn(int status);
  // The right button as the tab offers it (none, "发送", "设置日历", "更多", or the status's).
  void setTabRightBtn(long tab);
  void setQueSendBtn();
  void rightAction(const Value& button);
  // The base's, with the tab bar hidden or shown alongside.
  void setNavigationBarHide(bool hidden);
  void userPinned(const Value& recognizer);
  void bindAccountOk(const Value& notification);
  void shareEmail(const StatusPtr& status);
  void sendEmailData(const StatusPtr& status);
  void sendEmailOver(int result) override;
  void eventEditViewControllerDidCompleteWithAction(
      const std::shared_ptr<EKEventEditViewController>& controller,
      EKEventEditViewAction action) override;
  void cancel() override;

  const NSSeminarPtr& seminar() const { return seminar_; }
  void setSeminar(NSSeminarPtr s) { seminar_ = std::move(s); }
  const std::shared_ptr<UISeminarBaseView>& seminarView() const { return seminarView_; }
  const std::shared_ptr<UINaviTabView>& tapView() const { return tapView_; }
  int toolBarType() const { return toolBarType_; }
  void setToolBarType(int t) { toolBarType_ = t; }
  std::shared_ptr<UIButton> rightButton() const;

 private:
  void openAsk(bool pushFirst);
  void openCalendar();
  void mail(const StatusPtr& status);

  NSSeminarPtr seminar_;
  std::shared_ptr<UISeminarBaseView> seminarView_;
  std::shared_ptr<UINaviTabView> tapView_;
  int toolBarType_ = 0;
  std::shared_ptr<UIViewController> mailVC_;
};
