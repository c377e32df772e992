// The small modal web page (interface file "ModalWebViewController") that shows a link: a bar
// with a return button (tag 10) and a title label (tag 11) over a web view.
//
// What callers rely on:
// - The caller presents it modally, then loads a request into myWebView() (there once the
//   screen's view has loaded, which the presentation does).
// - The busy overlay and the status-bar network indicator show on the first load only; every
//   finish or failure hides them.  The page stays until the return button dismisses it; a link
//   of it that leads off this machine says so (WebPageElsewhere.h).
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "UIKit/UILabel.h"
#include "UIKit/UIWebView.h"
#include "ui/framework/UIBaseViewCtrl.h"

class ModalWebViewController : public UIBaseViewCtrl, public UIWebViewDelegate {
  NS_CLASS(ModalWebViewController, UIBaseViewCtrl)
 public:
  static constexpr long kReturnTag = 10;
  static constexpr long kTitleTag = 11;

  ModalWebViewController() = default;
  ~ModalWebViewController() override;
  void loadView() override;
  void viewDidLoad() override;

  const std::shared_ptr<UIWebView>& myWebView() const { return myWebView_; }
  const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
  // Also into the title label.
  void setTitle(std::string title) override;
  void returnAction(const Value& sender);
  bool hasShowBusy() const { return hasShowBusy_; }

  bool webViewShouldStartLoadWithRequest(UIWebView&, const std::shared_ptr<NSURLRequest>&,
                                         UIWebViewNavigationType) override {
    return true;
  }
  void webViewDidStartLoad(UIWebView& webView) override;
  void webViewDidFinishLoad(UIWebView& webView) override;
  void webViewDidFailLoadWithError(UIWebView& webView, const NSErrorPtr& error) override;

 private:
  void hideIndicators();

  bool hasShowBusy_ = false;
  std::shared_ptr<UIWebView> myWebView_;
  std::shared_ptr<UILabel> titleLabel_;
};
