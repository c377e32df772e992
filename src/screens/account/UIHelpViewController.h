// The help pages: three pictures ("help0.jpg" ... "help2.jpg") the reader pages through under
// a themed bar titled "帮助".  Pushed by the settings screen and the home screen's menu bar,
// made with a plain init (initWithNavigatorURL with no URL and no query is the same).
//
// What callers rely on:
// - Paging past the last page by more than 50 points (a horizontal offset over 690) pops the
//   screen; "返回" pops it too.  A missing picture leaves its page empty.
// Portrait only.  Main thread only.
#pragma once

#include <memory>

#include "Foundation/NSURL.h"
#include "Foundation/Value.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScrollView.h"
#include "ui/framework/UIViewCtrl.h"

class UIHelpViewController : public UIViewCtrl, public UIScrollViewDelegate {
  NS_CLASS(UIHelpViewController, UIViewCtrl)
 public:
  static constexpr int kPages = 3;
  // Past this horizontal offset the screen leaves.
  static constexpr CGFloat kLeaveOffset = 690;

  UIHelpViewController() = default;
  ~UIHelpViewController() override;
  // The navigator's initialiser: a plain screen whatever it is given.
  void initWithNavigatorURL(const std::shared_ptr<NSURL>& url, const ValueDictionary& query);

  void viewDidLoad() override;
  void setTitle(std::string text) override;
  void scrollViewDidScroll(const std::shared_ptr<UIScrollView>& scrollView) override;
  void back(const Value& sender);
  void cancelButtonPushed(const Value& sender) override;

  const std::shared_ptr<UILabel>& navigationTitle() const { return navigationTitle_; }
  const std::shared_ptr<UIScrollView>& scrollView() const { return scrollView_; }

 private:
  std::shared_ptr<UILabel> navigationTitle_;
  std::shared_ptr<UIScrollView> scrollView_;
  bool leaving_ = false;
};
