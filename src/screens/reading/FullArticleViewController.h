// The full-article reader: one article's page full screen from a local file, the read-later
// copy (`readFromChannel`) or the page cache's.  It keeps the page's stylesheet in one local
// file ("readability.css" in the page cache folder), rewrites pages to use it, and refreshes it
// at most once a day; the night theme switches the page to its night style after each load.
// Its bottom bar goes back, deletes the read-later copy, shares (microblog, Lumi, mail) and
// opens the article's web page; in plain mode a button keeps the article for later.  Every act
// is written to the usage log on "log_action".  A click on an "http://" link opens a modal web
// page; other links load in place.  A drag that scrolls nothing closes the reader.
//
// What callers rely on:
// - Make it, set `readFromChannel` and `article` before the view loads, then push it: the page
//   loads as the view is built.  A missing page file leaves the web view empty, no prompt.
// - The stylesheet is fetched to a temporary file and takes the local file's place only on a
//   status 200: a 304 or an error page never replaces it.  The check time is stored before the
//   fetch, so a failed fetch is retried a day later; a page naming no stylesheet fetches nothing.
// - Portrait only.  Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "UIKit/UIActionSheet.h"
#include "UIKit/UIAlertView.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UIWebView.h"
#include "ui/framework/SendMailDelegate.h"
#include "ui/framework/UIBaseViewCtrl.h"
#include "ui/framework/UIYBWebView.h"

struct OriginalArticle;
class UIButton;
class HXHTTPRequest;

class FullArticleViewController : public UIBaseViewCtrl,
                                  public SendMailDelegate,
                                  public UIAlertViewDelegate,
                                  public UIActionSheetDelegate,
                                  public UIWebViewDelegate,
                                  public UIScrollViewDelegate {
  NS_CLASS(FullArticleViewController, UIBaseViewCtrl)
 public:
  // Usage-log codes of the reader's acts.
  static constexpr int kAddedToReadLater = 17;
  static constexpr int kRemovedFromReadLater = 18;
  static constexpr int kSharedByMail = 19;
  static constexpr int kSharedToPlatform = 20;
  static constexpr int kPageOpened = 21;
  static constexpr int kWebPageOpened = 23;
  // The bind event of a share that waits for the platform account.
  static constexpr int kShareBindEvent = 137;
  // The user default holding the time (seconds since 1970) of the last stylesheet check.
  static constexpr std::string_view kCssCheckTimeKey = "CssCheckTimeKey";
  static constexpr double kCssCheckInterval = 86400;

  FullArticleViewController() = default;
  ~FullArticleViewController() override;

  // YES: the page is the read-later copy; NO: the page cache's.
  void setReadFromChannel(bool b) { readFromChannel_ = b; }
  bool readFromChannel() const { return readFromChannel_; }
  void setArticle(std::shared_ptr<OriginalArticle> article) { article_ = std::move(article); }
  const std::shared_ptr<OriginalArticle>& article() const { return article_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;
  void viewDidUnload();
  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override {
    return orientation == UIInterfaceOrientation::Portrait;
  }

  // ---- buttons and gestures
  void backAction(const Value& sender);
  void deleteAction(const Value& sender);
  void shareAction(const Value& sender);
  void readAction(const Value& sender);
  void readLater(const Value& sender);
  void swipeAction(const Value& sender);
  // The bar's share entries without the sheet: the microblog share (without a bound account it
  // keeps no pending share), the mail share, and the web page.
  void zizaShare(const Value& sender);
  void mailShare(const Value& sender);
  void originalRead(const Value& sender) { readAction(sender); }
  // "bind_account_ok": a share that waited for the account runs with its sheet.
  void bindAccountOk(const Value& notification);

  // ---- delegates
  void actionSheetClickedButtonAtIndex(const std::shared_ptr<UIActionSheet>& sheet,
                                       long index) override;
  void alertViewDidDismissWithButtonIndex(const std::shared_ptr<UIAlertView>& alert,
                                          long index) override;
  void sendEmailOver(int result) override;
  bool webViewShouldStartLoadWithRequest(UIWebView& view,
                                         const std::shared_ptr<NSURLRequest>& request,
                                         UIWebViewNavigationType type) override;
  void webViewDidStartLoad(UIWebView& view) override;
  void webViewDidFinishLoad(UIWebView& view) override;
  void webViewDidFailLoadWithError(UIWebView& view, const NSErrorPtr& error) override;
  void scrollViewWillBeginDragging(const std::shared_ptr<UIScrollView>& scrollView) override;
  void scrollViewDidScroll(const std::shared_ptr<UIScrollView>& scrollView) override;
  void scrollViewDidEndDraggingWillDecelerate(const std::shared_ptr<UIScrollView>& scrollView,
                                              bool decelerate) override;

  // ---- the page and its stylesheet
  // Stops the page under way; a page file that exists gets the local stylesheet and loads.
  void loadWithHTMLFile(const std::string& path);
  // Finds the page's stylesheet link (kept in cssFilePath) and, once the local stylesheet
  // exists, rewrites the page file to use it.
  void changeCss(const std::string& path);
  // Refreshes the local stylesheet from cssFilePath when the last check is a day old.
  void downloadCssFile();

  const std::shared_ptr<UIYBWebView>& articleWebView() const { return articleWebView_; }
  const std::shared_ptr<UIButton>& readButton() const { return readButton_; }
  const std::string& cssFilePath() const { return cssFilePath_; }
  const Value& evenItem() const { return evenItem_; }
  const std::shared_ptr<UIViewController>& mailVC() const { return mailVC_; }

 private:
  void addBottomView();
  void setReadButton();
  void recordReadlater(int code);
  void cssResponseHeader(const Value& requestAndHeaders);
  void cssDownloadEnded(const Value& request);
  void cancelCssRequest();
  void startShareToPlatform(const std::shared_ptr<UIActionSheet>& sheet, bool keepPending);

  std::shared_ptr<OriginalArticle> article_;
  std::shared_ptr<UIYBWebView> articleWebView_;
  bool readFromChannel_ = false;
  std::shared_ptr<UIButton> readButton_;
  std::shared_ptr<HXHTTPRequest> myRequest_;
  std::shared_ptr<UIViewController> mailVC_;
  Value evenItem_;
  std::string cssFilePath_;
  bool startS_ = false;
  int lastY_ = 0;
  bool observing_ = false;
};
