// The footer of a table whose next page loads by itself: a small grey dot while idle, a spinner
// in its place while the next page loads.  Main thread only.
#pragma once

#include <memory>

#include "UIKit/UIActivityIndicatorView.h"
#include "UIKit/UIView.h"

class ULTableFooterInfiniteScrollView : public UIView {
  NS_CLASS(ULTableFooterInfiniteScrollView, UIView)

 public:
  ULTableFooterInfiniteScrollView() : ULTableFooterInfiniteScrollView(CGRectZero) {}
  explicit ULTableFooterInfiniteScrollView(CGRect frame);

  const std::shared_ptr<UIActivityIndicatorView>& indicator() const { return indicator_; }
  void setIndicator(std::shared_ptr<UIActivityIndicatorView> indicator);
  bool loading() const { return loading_; }
  // Starts or stops the spinner and redraws, so that the dot and the spinner alternate.
  void setLoading(bool loading);

  void drawRect(CGRect rect) override;
  void layoutSubviews() override;

 private:
  std::shared_ptr<UIActivityIndicatorView> indicator_;
  bool loading_ = false;
};
