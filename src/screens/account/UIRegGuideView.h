// The registration guide: a full-screen page laid over the application window once, early in
// an installation's life, inviting the reader to bind a platform account ("绑定紫扎微博", tag
// 1), to register one ("注册紫扎微博", tag 2) or to postpone ("以后再说", tag 3).  The page is
// the bundle picture "regBk.jpg" over the whole frame with the three buttons near its foot
// (50 points lower on a 568-point screen); the buttons are answered by UIGuideView.  The
// application delegate makes it at (0, 10) with the screen's height less 20 and adds it to
// its window; until a button removes it, it takes every touch over the screen.  Main thread
// only.
#pragma once

#include <memory>

#include "screens/account/UIGuideView.h"

class UIRegGuideView : public UIGuideView {
  NS_CLASS(UIRegGuideView, UIGuideView)
 public:
  using UIGuideView::UIGuideView;

  // initWithFrame: - the page and its buttons.
  static std::shared_ptr<UIRegGuideView> initWithFrame(CGRect frame);
};
