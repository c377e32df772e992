/*
 * Implements the in-app browser declared in ULWebController.h. loadView swaps the base view for a
 * ULWebControllerView, which re-fits the bars on every layout pass, then builds the web view
 * between the bars and a bottom tool bar. The controller is the web view's delegate. Each request
 * passes webViewShouldStartLoadWithRequest, and the start, finish and fail callbacks then swap the
 * refresh and stop items, the spinner, the title and the history buttons. loadingURL_ is the
 * shared state: it is set when a request is accepted or diverted and cleared when a load finishes,
 * so URL() reports a pending load before the page shown.
 */
#include "uilib/navigator/ULWebController.h"

#include "Foundation/NSBundle.h"
#include "Foundation/NSClass.h"
#include "UIKit/UIActivityIndicatorView.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIImage.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UIWindow.h"
#include "ui/framework/UIYBToolBar.h"
#include "uilib/core/ULGlobal.h"
#include "uilib/navigator/ULNavigator.h"
#include "uilib/screen/ULOrientation.h"
#include "uilib/views/UIToolbar+ULCategory.h"

namespace {

// Marks a request handed to the system. URL() reports it until the next load, persistView refuses
// to save it, and persistedURL drops it.
constexpr std::string_view kBlank = "about:blank";

// The browser's view: whenever its container sizes it (also a view loaded before the screen was
// pushed, for a size that reckoned with a navigation bar), its bars and page follow at once, as
// their flexible margins ask, so that the first frame drawn at the new size has the tool bar at
// the foot.
class ULWebControllerView final : public UIView {
 public:
  // The owner is held weakly, so the view never keeps its controller alive.
  ULWebControllerView(CGRect frame, std::weak_ptr<ULWebController> owner)
      : UIView(frame), owner_(std::move(owner)) {}
  void layoutSubviews() override {
    UIView::layoutSubviews();
    // isViewLoaded is checked first because view() would load a view from inside a layout pass. A
    // view that is no longer the controller's own moves no bars.
    if (auto owner = owner_.lock(); owner && owner->isViewLoaded() && owner->view().get() == this)
      owner->fitBars();
  }

 private:
  std::weak_ptr<ULWebController> owner_;
};

// The URL under "URL" when it names a page to reopen.
std::string persistedURL(const ValueDictionary& state) {
  // With no state, the result is empty and restoreView opens nothing.
  if (!state) return {};
  Value url = state->objectForKey("URL");
  // A value that is not a string counts as no URL.
  std::string text = url.isString() ? std::string(url.string()) : std::string();
  return text == kBlank ? std::string() : text;
}

}  // namespace

ULWebController::~ULWebController() {
  // Clears the delegate so a web view still held elsewhere never calls back into this destroyed
  // controller.
  if (webView_) webView_->setDelegate({});
}

void ULWebController::initWithNavigatorURL(const std::shared_ptr<NSURL>& url,
                                           const ValueDictionary& query) {
  // A "request" holding an NSURLRequest wins over url. Any other value falls through to openURL,
  // which ignores a null url.
  if (query) {
    Value request = query->objectForKey("request");
    if (auto r = std::dynamic_pointer_cast<NSURLRequest>(request.object())) {
      openRequest(r);
      return;
    }
  }
  openURL(url);
}

void ULWebController::openURL(const std::shared_ptr<NSURL>& url) {
  if (url) openRequest(NSMutableURLRequest::requestWithURL(url));
}

void ULWebController::openRequest(const std::shared_ptr<NSURLRequest>& request) {
  view();  // loads the view when it is not loaded yet
  if (webView_ && request) webView_->loadRequest(request);
}

void ULWebController::loadView() {
  // The base builds a plain view. It is replaced below by one with the same frame, mask and
  // colour, whose layoutSubviews calls fitBars.
  ULModelViewController::loadView();
  {
    auto plain = view();
    auto own = std::make_shared<ULWebControllerView>(plain->frame(), weakSelf<ULWebController>());
    own->setAutoresizingMask(plain->autoresizingMask());
    own->setBackgroundColor(plain->backgroundColor());
    setView(own);
  }
  webView_ = std::make_shared<UIWebView>(ULContentFrameBetweenBars());
  // shared_from_this requires the controller to be owned by a shared_ptr before its view loads.
  webView_->setDelegate(std::dynamic_pointer_cast<ULWebController>(shared_from_this()));
  webView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  webView_->setScalesPageToFit(true);
  view()->addSubview(webView_);

  auto spinner = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::White);
  spinner->startAnimating();
  activityItem_ = std::make_shared<UIBarButtonItem>(std::static_pointer_cast<UIView>(spinner));

  // Every button action holds only a weak reference to the controller.
  auto self = weakSelf<ULWebController>();
  backButton_ = std::make_shared<UIBarButtonItem>(
      UIImage::imageNamed("leftItem"), UIBarButtonItemStyle::Plain,
      selector(self, &ULWebController::backAction, "backAction"));
  // The tags let replaceItemWithTag find a slot. Refresh and stop share kRefreshStopTag, so they
  // take turns in one slot.
  backButton_->setTag(kBackTag);
  // Both history buttons stay off until updateHistoryButtons asks the web view.
  backButton_->setEnabled(false);
  forwardButton_ = std::make_shared<UIBarButtonItem>(
      UIImage::imageNamed("rightItem"), UIBarButtonItemStyle::Plain,
      selector(self, &ULWebController::forwardAction, "forwardAction"));
  forwardButton_->setTag(kForwardTag);
  forwardButton_->setEnabled(false);
  refreshButton_ = std::make_shared<UIBarButtonItem>(
      UIBarButtonSystemItemRefresh,
      selector(self, &ULWebController::refreshAction, "refreshAction"));
  refreshButton_->setTag(kRefreshStopTag);
  stopButton_ = std::make_shared<UIBarButtonItem>(
      UIBarButtonSystemItemStop, selector(self, &ULWebController::stopAction, "stopAction"));
  stopButton_->setTag(kRefreshStopTag);
  auto space = [] {
    return std::make_shared<UIBarButtonItem>(UIBarButtonSystemItemFlexibleSpace, Selector());
  };

  // Subclasses overriding loadToolBar must leave toolbar_ set, because the next line dereferences
  // it.
  loadToolBar();
  toolbar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                UIViewAutoresizingFlexibleTopMargin);
  toolbar_->setItems({backButton_, space(), forwardButton_, space(), refreshButton_, space()});
  view()->addSubview(toolbar_);
}

void ULWebController::loadToolBar() {
  // For example, bounds 320×416 and a 44-point bar give a bar frame of (0, 372, 320, 44).
  CGFloat h = ULCurrentToolbarHeight();
  CGRect b = view()->bounds();
  toolbar_ = std::make_shared<UIYBToolBar>(CGRectMake(0, b.size.height - h, b.size.width, h));
}

void ULWebController::updateToolbarWithOrientation(UIInterfaceOrientation) {
  if (!toolbar_ || !webView_) return;
  CGFloat h = ULCurrentToolbarHeight();
  CGRect b = view()->bounds();
  CGRect web = webView_->frame();
  // Keeps the page's origin and width and ends it at the bar's top. For bounds 416 high and a bar
  // 44 high, the page is 372 high.
  webView_->setFrame(CGRectMake(web.origin.x, web.origin.y, web.size.width, b.size.height - h));
  CGRect bar = toolbar_->frame();
  toolbar_->setFrame(CGRectMake(bar.origin.x, b.size.height - h, bar.size.width, h));
}

void ULWebController::viewWillAppear(bool animated) {
  ULModelViewController::viewWillAppear(animated);
  fitBars();
}

void ULWebController::fitBars() {
  // The order matters: pinToolbar stretches the bar to the full width at its old height, then
  // updateToolbarWithOrientation applies the current height.
  pinToolbar();
  updateToolbarWithOrientation(ULCurrentOrientation());
}

void ULWebController::viewDidAppear(bool animated) {
  ULModelViewController::viewDidAppear(animated);
  // Pins again because the container may have resized the view during the transition.
  pinToolbar();
}

void ULWebController::pinToolbar() {
  // The tool bar keeps to the bottom of a view that its container resized.
  if (!toolbar_) return;
  CGRect b = view()->bounds();
  CGRect f = toolbar_->frame();
  toolbar_->setFrame(
      CGRectMake(f.origin.x, b.size.height - f.size.height, b.size.width, f.size.height));
}

void ULWebController::viewWillDisappear(bool animated) {
  // A page's text field may have taken the key window: give it back.
  if (isViewLoaded())
    if (auto window = view()->window()) window->makeKeyWindow();
  ULModelViewController::viewWillDisappear(animated);
}

void ULWebController::viewDidUnload() {
  ULModelViewController::viewDidUnload();
  // The delegate is dropped with the view, so calls to it stop until setDelegate is called again.
  delegate_.reset();
  if (webView_) {
    // The web view's delegate is cleared before release so the web view never calls back into this
    // controller.
    webView_->setDelegate({});
    webView_->removeFromSuperview();
    webView_.reset();
  }
  toolbar_.reset();
  backButton_.reset();
  forwardButton_.reset();
  refreshButton_.reset();
  stopButton_.reset();
  activityItem_.reset();
}

bool ULWebController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation o) {
  return ULOrientationIsSupported(o);
}

void ULWebController::willAnimateRotationToInterfaceOrientation(UIInterfaceOrientation o,
                                                                double duration) {
  ULModelViewController::willAnimateRotationToInterfaceOrientation(o, duration);
  // The bars are re-fitted because the bar's height can differ between orientations.
  updateToolbarWithOrientation(o);
}

std::shared_ptr<UIView> ULWebController::rotatingFooterView() {
  return toolbar_;
}

void ULWebController::backAction() {
  if (webView_) webView_->goBack();
}
void ULWebController::forwardAction() {
  if (webView_) webView_->goForward();
}
void ULWebController::refreshAction() {
  if (webView_) webView_->reload();
}
void ULWebController::stopAction() {
  if (webView_) webView_->stopLoading();
}

void ULWebController::shareAction() {
  // A second tap while the sheet shows closes it instead of stacking another one.
  if (actionSheet_ && actionSheet_->isVisible()) {
    actionSheet_->dismissWithClickedButtonIndex(-1, true);
    actionSheet_.reset();
    return;
  }
  actionSheet_ = std::make_shared<UIActionSheet>(
      "", std::dynamic_pointer_cast<ULWebController>(shared_from_this()),
      ULLibraryLocalizedString("Cancel"), "",
      std::vector<std::string>{ULLibraryLocalizedString("Open in Safari")});
  actionSheet_->showInView(view());
}

void ULWebController::actionSheetClickedButtonAtIndex(const std::shared_ptr<UIActionSheet>&,
                                                      long buttonIndex) {
  // Index 0 is the "Open in Safari" button. It opens URL(), which may be a load still under way.
  if (buttonIndex == 0)
    if (auto url = URL()) UIApplication::sharedApplication()->openURL(url);
}

bool ULWebController::persistView(const ValueDictionary& state) {
  auto url = URL();
  std::string text = url ? url->absoluteString() : std::string();
  // Returns false and saves nothing for an empty or "about:blank" URL. A null state still returns
  // true.
  if (text.empty() || text == kBlank) return false;
  if (state) state->setObject(Value(text), "URL");
  return true;
}

void ULWebController::restoreView(const ValueDictionary& state) {
  std::string text = persistedURL(state);
  if (!text.empty()) openURL(NSURL::URLWithString(text));
}

void ULWebController::startActivity() {
  // The spinner only takes an empty right slot, so a button placed there by someone else stays.
  if (!navigationItem()->rightBarButtonItem())
    navigationItem()->setRightBarButtonItem(activityItem_, true);
}

void ULWebController::stopActivity() {
  // Removes only its own spinner, never another button.
  if (activityItem_ && navigationItem()->rightBarButtonItem() == activityItem_)
    navigationItem()->setRightBarButtonItem(nullptr, true);
}

void ULWebController::setHeaderView(const std::shared_ptr<UIView>& header) {
  // With no web view the new header is not even stored.
  if (header == headerView_ || !webView_) return;
  auto scroller = webView_->scroller();
  auto document = webView_->documentView();
  CGFloat before = headerView_ ? headerView_->frame().size.height : 0;
  bool had = headerView_ != nullptr;
  if (headerView_) headerView_->removeFromSuperview();
  headerView_ = header;
  // Adding a 40-point header gives a shift of 40, moving the document down 40 and making it 40
  // shorter. Removing that header gives -40, undoing this.
  CGFloat shift = 0;
  if (headerView_) {
    CGRect f = headerView_->frame();
    headerView_->setFrame(CGRectMake(0, 0, webView_->frame().size.width, f.size.height));
    scroller->addSubview(headerView_);
    if (!had) shift = f.size.height;  // replacing one header by another moves nothing
  } else if (had) {
    shift = -before;
  }
  if (shift != 0) {
    CGRect d = document->frame();
    document->setFrame(
        CGRectMake(d.origin.x, d.origin.y + shift, d.size.width, d.size.height - shift));
  }
}

std::shared_ptr<NSURL> ULWebController::URL() const {
  // loadingURL_ comes first, so during a load or after a diverted request this reports that URL
  // rather than the web view's request.
  if (loadingURL_) return loadingURL_;
  auto request = webView_ ? webView_->request() : nullptr;
  return request ? request->URL() : nullptr;
}

void ULWebController::updateHistoryButtons() {
  if (!webView_) return;
  if (backButton_) backButton_->setEnabled(webView_->canGoBack());
  if (forwardButton_) forwardButton_->setEnabled(webView_->canGoForward());
}

bool ULWebController::webViewShouldStartLoadWithRequest(
    UIWebView& view, const std::shared_ptr<NSURLRequest>& request, UIWebViewNavigationType type) {
  // A delegate veto returns before loadingURL_ or the history buttons change.
  if (auto d = delegate();
      d && !d->webControllerShouldStartLoadWithRequest(*this, view, request, type))
    return false;
  auto navigator = ULBaseNavigator::globalNavigator();
  // An app URL is opened by the system and refused here. "about:blank" stands in loadingURL_ until
  // another request passes here or a load finishes.
  if (navigator && request->URL() && navigator->URLMap().isAppURL(request->URL())) {
    loadingURL_ = NSURL::URLWithString(kBlank);
    UIApplication::sharedApplication()->openURL(request->URL());
    return false;
  }
  loadingURL_ = request->URL();
  updateHistoryButtons();
  return true;
}

void ULWebController::webViewDidStartLoad(UIWebView& view) {
  if (auto d = delegate()) d->webControllerDidStartLoad(*this, view);
  // This placeholder title stays until webViewDidFinishLoad sets the page's own title.
  setTitle(NSLocalizedString("Loading..."));
  startActivity();
  if (toolbar_) replaceItemWithTag(*toolbar_, kRefreshStopTag, stopButton_);
  updateHistoryButtons();
}

void ULWebController::webViewDidFinishLoad(UIWebView& view) {
  if (auto d = delegate()) d->webControllerDidFinishLoad(*this, view);
  // Clearing loadingURL_ makes URL() fall back to the web view's current request.
  loadingURL_.reset();
  setTitle(view.stringByEvaluatingJavaScriptFromString("document.title"));
  stopActivity();
  if (toolbar_) replaceItemWithTag(*toolbar_, kRefreshStopTag, refreshButton_);
  updateHistoryButtons();
}

void ULWebController::webViewDidFailLoadWithError(UIWebView& view, const NSErrorPtr& error) {
  if (auto d = delegate()) d->webControllerDidFailLoadWithError(*this, view, error);
  // The finish path runs after the delegate hears of the failure, so the spinner, the refresh
  // button and the title are reset as for a finished load.
  webViewDidFinishLoad(view);
}

NS_CLASS_IMPLEMENTATION(ULWebController) {}
