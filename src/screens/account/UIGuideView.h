// The base of the full-screen guides laid over the application window: it answers the guide's
// buttons by their tags and closes with a shrink.  Making one records its showing (the
// page-view usage event of the recording views).
//
// Buttons (btnAction, their tag):
//   1 bind a platform account: the content-server client waits with event 129, the platform
//     login starts (bus request 35) and the guide goes at once;
//   2 open the platform's registration page in the in-app browser, pushed on the navigation
//     controller at the root of the guide's window, titled "紫扎注册"; usage event 16 is posted
//     and the guide goes;
//   3 "以后再说": the guide shrinks to nothing in 0.65 s and then goes;
//   any other tag: the guide goes.
// Offline, tags 1 and 2 only prompt "NetworkError" and the guide stays.  Main thread only.
#pragma once

#include <memory>
#include <string>

#include "Foundation/Value.h"
#include "ui/framework/UIRecordBaseView.h"

class UIGuideView : public UIRecordBaseView {
  NS_CLASS(UIGuideView, UIRecordBaseView)
 public:
  static constexpr long kBindTag = 1;
  static constexpr long kRegisterTag = 2;
  static constexpr long kLaterTag = 3;
  // The pending event of the content-server client while the bind started here runs.
  static constexpr int kBindEvent = 129;
  // The usage event of the registration page opened from the guide.
  static constexpr int kRegisterPageEvent = 16;
  static constexpr double kCloseSeconds = 0.65;
  static constexpr const char* kRegisterTitle = "紫扎注册";

  using UIRecordBaseView::UIRecordBaseView;

  // The platform's mobile registration page, coming back to the platform's mobile site.
  static std::string registerPageURL();

  void btnAction(const Value& sender);
  // The closing shrink; the guide leaves its superview when it ends.
  void dissAnimation();
  void RemoveSelfView();
};
