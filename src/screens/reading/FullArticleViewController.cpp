/*
 * Runs the reader screen for one saved article. loadView builds a web view and a bottom bar, then
 * loads the article's local HTML file, which changeCss first rewrites on disk to point at the
 * local stylesheet. When a load finishes, the page gets its night and font-size classes.
 * downloadCssFile may then refresh the local stylesheet from the remote link that changeCss left
 * in cssFilePath_, with myRequest_ tracking the single download in flight. Buttons, a swipe or a
 * still drag leave the screen, delete, share or open the original page; evenItem_ holds a platform
 * share that waits for bindAccountOk.
 */
#include "screens/reading/FullArticleViewController.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "Foundation/NSBundle.h"
#include "Foundation/NSClass.h"
#include "Foundation/NSDate.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSURL.h"
#include "Foundation/NSUserDefaults.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIImage.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UISwipeGestureRecognizer.h"
#include "core/NSConfig.h"
#include "core/NSGlobe.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/UIBkImageView.h"
#include "core/UIFilePath.h"
#include "model/NSLoginData.h"
#include "model/OriginalArticle.h"
#include "net/api/NSWeiBoNet.h"
#include "net/http/HXFileModificationDate.h"
#include "net/http/HXHTTPRequest.h"
#include "net/http/Reachability.h"
#include "screens/reading/FullArticleViewController+Stylesheet.h"
#include "ui/framework/NSStatusShow.h"
#include "ui/framework/PHProgressHUD.h"
#include "ui/framework/ScreenOpeners.h"
#include "ui/framework/WebPageElsewhere.h"
#include "ui/web/UIComWebViewCtrl.h"

namespace {

// Run by webViewDidFinishLoad only when the theme selection is 2; it sets the class of the page's
// readOverlay element to style-ebook.
constexpr std::string_view kNightScript =
    "var mainDiv = document.getElementById('readOverlay');"
    "mainDiv.setAttribute('class','style-ebook');";

// The reading font size setting and its large and small choices.
constexpr int kFontSizeSetting = 6;
// Any other value of the setting leaves the page's own size; webViewDidFinishLoad tests only these
// two.
constexpr int kLargeFont = 0;
constexpr int kSmallFont = 2;

// The share sheet's entries.
constexpr long kShareToPlatform = 0;
// actionSheetClickedButtonAtIndex compares the clicked index against these. kShareToPlatform is
// also the index stored in evenItem_ so that bindAccountOk can replay it.
constexpr long kShareToLumi = 1;
constexpr long kShareByMail = 2;

// Gates the success sounds played by readLater and alertViewDidDismissWithButtonIndex.
bool feedbackSoundsOn() {
  return UIBkImageView::getCurSelect(9);
}

// An empty path counts as absent without asking the file manager.
bool hasFileAt(const std::string& path) {
  return !path.empty() && NSFileManager::defaultManager().fileExistsAtPath(path);
}

void setNetworkIndicator(bool visible) {
  UIApplication::sharedApplication()->setNetworkActivityIndicatorVisible(visible);
}

// A picture button of the bottom bar, named for assistive readers.
std::shared_ptr<UIButton> barButton(std::string label, std::string_view normal,
                                    std::string_view highlighted, Selector action) {
  auto button = UIButton::buttonWithType(UIButtonType::Custom);
  button->setAccessibilityLabel(std::move(label));
  button->setImage(UIImage::imageNamed(normal), UIControlStateNormal);
  button->setImage(UIImage::imageNamed(highlighted), UIControlStateHighlighted);
  button->addTarget(std::move(action), UIControlEventTouchUpInside);
  return button;
}

}  // namespace

// Cancels any stylesheet download and detaches this controller from the web view as its next
// delegate.
FullArticleViewController::~FullArticleViewController() {
  cancelCssRequest();
  if (articleWebView_) articleWebView_->setNextdelegate(nullptr);
}

// ---- building the screen

void FullArticleViewController::loadView() {
  UIBaseViewCtrl::loadView();
  auto self = std::dynamic_pointer_cast<FullArticleViewController>(shared_from_this());
  // observing_ keeps a second loadView, after viewDidUnload has dropped the web view, from
  // registering the bindAccountOk observer twice.
  if (!observing_) {
    observing_ = true;
    addObserverWithSelector(weakSelf<FullArticleViewController>(),
                            selector(weakSelf<FullArticleViewController>(),
                                     &FullArticleViewController::bindAccountOk, "bindAccountOk:"),
                            kBindAccountOk);
  }
  CGFloat h = UIScreen::mainScreen()->bounds().size.height;
  articleWebView_ = std::make_shared<UIYBWebView>(CGRectMake(0, 0, 320, h - 20));
  articleWebView_->setNextdelegate(self);
  articleWebView_->setScalesPageToFit(false);
  // The web view's scroll views report to this controller, so the scrollView methods below can
  // detect a drag that should leave the screen.
  for (const auto& sub : articleWebView_->subviews())
    if (auto scroller = std::dynamic_pointer_cast<UIScrollView>(sub)) scroller->setDelegate(self);
  view()->addSubview(articleWebView_);

  addBottomView();

  view()->addGestureRecognizer(std::make_shared<UISwipeGestureRecognizer>(
      selector(weakSelf<FullArticleViewController>(), &FullArticleViewController::swipeAction,
               "swipeAction:")));

  // Articles opened from the read-later channel get a delete button in the bar instead of this
  // read-later button.
  if (!readFromChannel_) {
    readButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    readButton_->setFrame(CGRectMake(280, 0, 40, 60));
    readButton_->setAccessibilityLabel("稍后阅读");
    view()->addSubview(readButton_);
    setReadButton();
  }

  if (!article_) return;
  // Channel articles come from the read-later HTML path, others from the local HTML path; nothing
  // loads when the path is absent.
  auto page = readFromChannel_ ? UIFilePath::readLaterHTMLFilePath(article_->originalURL)
                               : UIFilePath::localHTMLFilePath(article_->originalURL);
  if (page) loadWithHTMLFile(*page);
}

void FullArticleViewController::viewDidLoad() {
  UIBaseViewCtrl::viewDidLoad();
  recordReadlater(kPageOpened);
}

void FullArticleViewController::addBottomView() {
  CGFloat h = UIScreen::mainScreen()->bounds().size.height;
  auto weak = weakSelf<FullArticleViewController>();
  using F = FullArticleViewController;
  std::vector<std::shared_ptr<UIButton>> buttons;
  buttons.push_back(
      barButton("返回", "returnBtn", "returnBtnS", selector(weak, &F::backAction, "backAction:")));
  if (readFromChannel_)
    buttons.push_back(barButton("删除文章", "deleteArticle@2x", "deleteArticleClicked",
                                selector(weak, &F::deleteAction, "deleteAction:")));
  buttons.push_back(barButton("分享文章", "shareArticle", "shareArticleClicked",
                              selector(weak, &F::shareAction, "shareAction:")));
  buttons.push_back(barButton("阅读原文", "originalRead", "originalReadClicked",
                              selector(weak, &F::readAction, "readAction:")));
  // The bar sits at the right edge: x = 320 - 44 * count. With four buttons the bar starts at 144
  // and the buttons sit at 0, 44, 88 and 132; with three buttons it starts at 188.
  CGFloat count = CGFloat(buttons.size());
  auto bar = std::make_shared<UIView>(CGRectMake(320 - 44 * count, h - 64, 320, 44));
  for (size_t i = 0; i < buttons.size(); ++i) {
    buttons[i]->setFrame(CGRectMake(44 * CGFloat(i), 0, 44, 44));
    bar->addSubview(buttons[i]);
  }
  view()->addSubview(bar);
}

void FullArticleViewController::setReadButton() {
  if (!readButton_) return;
  // An article already stored under its originalURL shows readAdded and gets no tap target, so it
  // cannot be added twice from here.
  bool kept = article_ && OriginalArticle::articleWithURL(article_->originalURL);
  readButton_->setImage(UIImage::imageNamed(kept ? "readAdded" : "readLater"),
                        UIControlStateNormal);
  if (!kept)
    readButton_->addTarget(selector(weakSelf<FullArticleViewController>(),
                                    &FullArticleViewController::readLater, "readLater:"),
                           UIControlEventTouchUpInside);
}

void FullArticleViewController::viewWillDisappear(bool animated) {
  UIBaseViewCtrl::viewWillDisappear(animated);
  // The web view may still be loading, and webViewDidFinishLoad would not run to hide the
  // indicator once the screen is gone.
  setNetworkIndicator(false);
}

// The web view is dropped here and rebuilt by the next loadView.
void FullArticleViewController::viewDidUnload() {
  if (articleWebView_) articleWebView_->setNextdelegate(nullptr);
  articleWebView_.reset();
}

void FullArticleViewController::recordReadlater(int code) {
  // The log entry is an array of the code and the article's statusId as text, or "0" without an
  // article.
  postNotification(
      kLogAction,
      Value(makeArray({Value(code), Value(std::to_string(article_ ? article_->statusId : 0))})),
      code);
}

// ---- the page and its stylesheet

void FullArticleViewController::loadWithHTMLFile(const std::string& path) {
  if (!articleWebView_) return;
  // changeCss must rewrite the file before loadRequest reads it, so the page loads with the local
  // stylesheet already linked.
  articleWebView_->stopLoading();
  if (!hasFileAt(path)) return;
  changeCss(path);
  articleWebView_->loadRequest(std::make_shared<NSURLRequest>(NSURL::fileURLWithPath(path)));
}

void FullArticleViewController::changeCss(const std::string& path) {
  // The page is taken as bytes: only the link's bytes change, whatever the rest holds.
  auto text = dataWithContentsOfFile(path);
  if (!text) return;
  std::string link = ReadingStylesheet::findStylesheetLink(*text);
  if (link.empty()) return;
  // The link is kept even when the file is not rewritten, so downloadCssFile can fetch it after
  // this page loads.
  cssFilePath_ = link;
  std::string local = UIFilePath::cssFilePath();
  if (link == local) return;
  // Until a local stylesheet exists, the page keeps its remote link. A later opening, after a
  // download, rewrites it.
  if (!hasFileAt(local)) return;
  UIFilePath::writeFile(path, ReadingStylesheet::replaceStylesheetLink(*text, link, local));
}

void FullArticleViewController::downloadCssFile() {
  if (!Reachability::isConnectedToNetwork()) return;
  auto defaults = NSUserDefaults::standardUserDefaults();
  std::string local = UIFilePath::cssFilePath();
  double checked = defaults->doubleForKey(kCssCheckTimeKey);
  double now = NSDate::timeIntervalSince1970(NSDate::date());
  // A stored check time of 0 means never checked, and a missing local file forces a fetch
  // regardless. For example, if kCssCheckInterval were 3600, a check at 1000 would skip every call
  // before 4600.
  if (hasFileAt(local) && checked != 0 && checked + kCssCheckInterval > now) return;
  // The time is stored before the request starts, so a download that fails or returns 304 still
  // waits a full interval.
  defaults->setDouble(now, kCssCheckTimeKey);
  defaults->synchronize();

  // A page that names no remote stylesheet (none, or the local file itself) has nothing to
  // fetch.
  if (!cssFilePath_.starts_with("http://") && !cssFilePath_.starts_with("https://")) return;
  auto url = NSURL::URLWithString(cssFilePath_);
  if (!url) return;
  // Only one download runs at a time; any earlier one is cancelled before myRequest_ takes the new
  // one.
  cancelCssRequest();
  auto request = HXHTTPRequest::requestWithURL(url);
  myRequest_ = request;
  // The destination's folder must exist before the request writes the downloaded file there.
  UIFilePath::makeSureFolderOf(local);
  request->setDownloadDestinationPath(local);
  // Only a whole stylesheet replaces the local one: a 304 or an error page never does.
  std::weak_ptr<HXHTTPRequest> weakRequest = request;
  // Capturing the request weakly keeps its own check closure from holding it alive.
  request->setDownloadCheck([weakRequest](const std::string&) {
    auto r = weakRequest.lock();
    return r && r->responseStatusCode() == 200;
  });
  request->setDelegate(weakSelf<NSObject>());
  request->setDidFinishSelector(selector(weakSelf<FullArticleViewController>(),
                                         &FullArticleViewController::cssDownloadEnded,
                                         "cssDownloadEnded:"));
  request->setDidFailSelector(selector(weakSelf<FullArticleViewController>(),
                                       &FullArticleViewController::cssDownloadEnded,
                                       "cssDownloadEnded:"));
  // The conditional header and the early 304 handling are used only when the local file has a
  // modification date to send.
  if (auto since = HXFileModificationHTTPDate(local)) {
    request->addRequestHeader("If-Modified-Since", *since);
    request->setDidReceiveResponseHeadersSelector(
        selector(weakSelf<FullArticleViewController>(),
                 &FullArticleViewController::cssResponseHeader, "cssResponseHeader:obj:"));
  }
  request->startAsynchronous();
}

void FullArticleViewController::cssResponseHeader(const Value& requestAndHeaders) {
  // Element 0 of the value is the request. Any status other than 304 lets the download continue.
  auto request = requestAndHeaders[0].object<HXHTTPRequest>();
  if (!request || request->responseStatusCode() != 304) return;
  request->clearDelegatesAndCancel();
  // Only the current request is forgotten, so a late callback from an older request cannot drop a
  // newer one.
  if (myRequest_ == request) myRequest_.reset();
}

void FullArticleViewController::cssDownloadEnded(const Value& value) {
  // Both finish and failure end here; the same identity check keeps a newer request in myRequest_.
  if (myRequest_ == value.object<HXHTTPRequest>()) myRequest_.reset();
}

void FullArticleViewController::cancelCssRequest() {
  // Moving out empties myRequest_ before cancelling, so anything that runs during the cancel sees
  // no current request.
  if (auto request = std::move(myRequest_)) {
    myRequest_.reset();
    request->clearDelegatesAndCancel();
  }
}

// ---- the web view

bool FullArticleViewController::webViewShouldStartLoadWithRequest(
    UIWebView&, const std::shared_ptr<NSURLRequest>& request, UIWebViewNavigationType type) {
  // Only link clicks are intercepted; the initial file load and other navigations proceed in this
  // web view.
  if (type != UIWebViewNavigationType::LinkClicked) return true;
  std::string address = request && request->URL() ? request->URL()->absoluteString() : "";
  if (!address.starts_with("http://")) return true;
  // A page on no server of this machine would open an empty screen: the article stays, and
  // says why.
  if (!promptWhenPageElsewhere(request->URL()))
    openScreen(selfPtr(), OpenModalWebPage{.request = request});
  // Every diverted click returns false, so the article stays in this web view whether or not the
  // modal page opened.
  return false;
}

void FullArticleViewController::webViewDidStartLoad(UIWebView&) {
  setNetworkIndicator(true);
}

void FullArticleViewController::webViewDidFinishLoad(UIWebView& web) {
  setNetworkIndicator(false);
  // When the theme selection is 2, the night class is applied inside a 0.85-second ease-in-out
  // animation block.
  if (NSGlobe::getEngine()->getCurThemeSelect() == 2) {
    UIView::beginAnimations("webAnimation");
    UIView::setAnimationDuration(0.85);
    UIView::setAnimationCurve(UIViewAnimationCurve::EaseInOut);
    UIView::setAnimationTransition(UIViewAnimationTransition::None, view(), true);
    web.stringByEvaluatingJavaScriptFromString(kNightScript);
    UIView::commitAnimations();
  }
  // The reading font size of the settings reaches the page too (the medium size is the page's
  // own): its style sheet sizes the text by the class of "readInner".
  int fontSize = UIBkImageView::getIntCurSelect(kFontSizeSetting);
  // For example, setting 0 gives class "font-large" and setting 2 gives "font-small".
  if (fontSize == kLargeFont || fontSize == kSmallFont)
    web.stringByEvaluatingJavaScriptFromString(
        std::string("document.getElementById('readInner').setAttribute('class','") +
        (fontSize == kLargeFont ? "font-large" : "font-small") + "');");
  // Runs after every finished load, using the link that changeCss found for this page.
  downloadCssFile();
}

void FullArticleViewController::webViewDidFailLoadWithError(UIWebView&, const NSErrorPtr& error) {
  setNetworkIndicator(false);
  promptWhenPageElsewhere(error);
}

// ---- leaving by dragging

void FullArticleViewController::scrollViewWillBeginDragging(
    const std::shared_ptr<UIScrollView>& scrollView) {
  // A drag starts armed for leaving and records its starting vertical offset.
  startS_ = true;
  lastY_ = int(scrollView->contentOffset().y);
}

void FullArticleViewController::scrollViewDidScroll(
    const std::shared_ptr<UIScrollView>& scrollView) {
  CGPoint offset = scrollView->contentOffset();
  // Horizontal movement within 5 points keeps the drag armed. Any whole-point vertical change
  // disarms it; for example, y 300.4 against a recorded 300 truncates to 0 and still counts as
  // unchanged.
  startS_ = std::fabs(offset.x) <= 5;
  if (int(offset.y - CGFloat(lastY_)) != 0) startS_ = false;
}

void FullArticleViewController::scrollViewDidEndDraggingWillDecelerate(
    const std::shared_ptr<UIScrollView>& scrollView, bool) {
  CGPoint offset = scrollView->contentOffset();
  // The screen is left only for a drag still armed at release, with x exactly 0 and y unchanged
  // from where the drag began.
  if (startS_ && offset.x == 0 && int(offset.y - CGFloat(lastY_)) == 0) backAction(Value());
}

// ---- buttons

void FullArticleViewController::backAction(const Value&) {
  // The strong reference keeps this controller alive while popping it from the navigation
  // controller.
  auto keep = shared_from_this();
  cancelCssRequest();
  // The web view is stopped, detached and removed before the pop, so it makes no further delegate
  // calls.
  if (articleWebView_) {
    articleWebView_->stopLoading();
    articleWebView_->setNextdelegate(nullptr);
    articleWebView_->removeFromSuperview();
    articleWebView_.reset();
  }
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void FullArticleViewController::swipeAction(const Value& sender) {
  backAction(sender);
}

void FullArticleViewController::readLater(const Value&) {
  // A missing article and a failed store both show the same failure prompt and change nothing
  // else.
  if (!article_ || !OriginalArticle::addArticle(*article_)) {
    PHProgressHUD::showPrompt("添加稍后阅读失败，请稍候重试。");
    return;
  }
  recordReadlater(kAddedToReadLater);
  PHProgressHUD::showPrompt("添加稍后阅读成功。");
  if (feedbackSoundsOn()) NSStatusShow::engine()->guanzhuSound();
  if (readButton_) {
    readButton_->setImage(UIImage::imageNamed("readAdded"), UIControlStateNormal);
    // Removing the tap targets keeps a second tap from adding the article again.
    readButton_->removeTarget(nullptr, {}, UIControlEventTouchUpInside);
  }
  postNotification(kArticleAdded);
}

void FullArticleViewController::deleteAction(const Value&) {
  // The alert reports back to alertViewDidDismissWithButtonIndex on this controller.
  auto alert = std::make_shared<UIAlertView>(
      "删除文章", "确定把文章从稍后阅读频道中移除吗？",
      std::dynamic_pointer_cast<UIAlertViewDelegate>(shared_from_this()), "取消",
      std::vector<std::string>{"确定"});
  alert->show();
}

void FullArticleViewController::alertViewDidDismissWithButtonIndex(
    const std::shared_ptr<UIAlertView>& alert, long index) {
  // The cancel button and a missing article are ignored; any other button removes the article.
  if (!alert || index == alert->cancelButtonIndex() || !article_) return;
  if (!OriginalArticle::removeArticle(*article_)) {
    PHProgressHUD::showPrompt("删除文章失败，请稍后重试。");
    return;
  }
  recordReadlater(kRemovedFromReadLater);
  PHProgressHUD::showPrompt("删除文章成功。");
  if (feedbackSoundsOn()) NSStatusShow::engine()->delectSound();
  // The controller is held across the pop so that the notification below is still posted from a
  // live object.
  auto keep = shared_from_this();
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
  postNotification(kArticleDeleted);
}

void FullArticleViewController::shareAction(const Value&) {
  auto sheet = std::make_shared<UIActionSheet>(
      "分享文章", std::dynamic_pointer_cast<UIActionSheetDelegate>(shared_from_this()), "取消", "",
      std::vector<std::string>{"通过紫扎微博分享", "通过路米分享", "通过邮件分享"});
  sheet->setActionSheetStyle(UIActionSheetStyle::Default);
  sheet->showInView(view());
}

void FullArticleViewController::startShareToPlatform(const std::shared_ptr<UIActionSheet>& sheet,
                                                     bool keepPending) {
  if (!article_) return;
  if (!NSWeiBoNet::isLogined(kShareBindEvent)) {
    // With keepPending, the sheet and the platform index are stored for bindAccountOk to replay
    // after binding; zizaShare passes false, so nothing is stored for it.
    if (keepPending)
      evenItem_ = Value(makeArray(
          {Value(std::static_pointer_cast<NSObject>(sheet)), Value(int64_t(kShareToPlatform))}));
    return;
  }
  recordReadlater(kSharedToPlatform);
  auto login = NSConfig::engine()->config();
  // With the config flag set, a composer opens with editable text. Otherwise a kGlobeRequest is
  // posted carrying statusId as text, the title and the URL.
  if (login && login->isShardOdozuEdit) {
    openScreen(selfPtr(), OpenStatusComposer{.type = 10,
                                             .title = "分享文章",
                                             .text = "好文推荐:" + article_->title + " " +
                                                     article_->originalURL + " 分享自：@" +
                                                     NSLocalizedString("PRODUCTNAME"),
                                             .checkText = true,
                                             .hidesNavigationBar = true});
  } else {
    postNotification(kGlobeRequest,
                     Value(makeArray({Value(std::to_string(article_->statusId)),
                                      Value(article_->title), Value(article_->originalURL)})),
                     RequestType::ShareArticleToPlatform);
  }
}

void FullArticleViewController::actionSheetClickedButtonAtIndex(
    const std::shared_ptr<UIActionSheet>& sheet, long index) {
  if (!article_) return;
  switch (index) {
    case kShareToPlatform:
      startShareToPlatform(sheet, true);
      return;
    case kShareToLumi:
      openScreen(selfPtr(), OpenLumiShare{.article = article_});
      return;
    case kShareByMail:
      mailShare(Value());
      return;
    default:
      return;
  }
}

// Reached by name through the class registration; it has no sheet and never leaves a share
// pending.
void FullArticleViewController::zizaShare(const Value&) {
  startShareToPlatform(nullptr, false);
}

void FullArticleViewController::mailShare(const Value&) {
  if (!article_) return;
  OpenMailShare request;
  request.article = article_;
  request.fromLater = readFromChannel_;
  request.delegate = std::dynamic_pointer_cast<SendMailDelegate>(shared_from_this());
  // mailVC_ holds the mail screen until sendEmailOver releases it.
  mailVC_ = openScreen(selfPtr(), std::move(request));
  recordReadlater(kSharedByMail);
}

void FullArticleViewController::sendEmailOver(int) {
  mailVC_.reset();
}

void FullArticleViewController::bindAccountOk(const Value& notification) {
  auto msg = NSMsgSend::fromNotification(notification);
  // The pending share is taken and cleared first, so any notification consumes it, but only one of
  // type kShareBindEvent replays it.
  Value pending = std::move(evenItem_);
  evenItem_ = Value();
  if (!msg || msg->type != kShareBindEvent) return;
  auto list = pending.array();
  // The replay needs exactly the two stored items: the sheet and the clicked index.
  if (!list || list->count() != 2) return;
  auto sheet = list->objectAtIndex(0).object<UIActionSheet>();
  // The replay goes through startShareToPlatform with keepPending set, so a share that is still
  // not logged in is stored again.
  actionSheetClickedButtonAtIndex(sheet, long(list->objectAtIndex(1).longLongValue()));
}

void FullArticleViewController::readAction(const Value&) {
  if (!article_) return;
  auto web = std::make_shared<UIComWebViewCtrl>();
  web->initWithNavigatorString(article_->originalURL);
  // Without a navigation controller the web screen is built but never shown, yet the log entry is
  // still recorded.
  if (auto navigation = navigationController()) navigation->pushViewController(web, true);
  recordReadlater(kWebPageOpened);
}

// Registers these handlers under their selector names, so callers that look methods up by string
// can reach them.
NS_CLASS_IMPLEMENTATION(FullArticleViewController) {
  c.method("backAction:", &FullArticleViewController::backAction);
  c.method("zizaShare:", &FullArticleViewController::zizaShare);
  c.method("mailShare:", &FullArticleViewController::mailShare);
  c.method("originalRead:", &FullArticleViewController::originalRead);
}
