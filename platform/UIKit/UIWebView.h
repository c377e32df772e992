// The web view: a page engine (WebCore's WebPage, litehtml under it) shown in a scroller.
//
// Loading.  A page is fetched through a loader that the application installs at start-up
// (setPageLoader; the HTTP engine in the app, which fetches only from this machine), or read by
// the view itself for a file URL (a missing or unreadable file, or one outside the app's own
// folders, fails the load).  Only http and https addresses reach the loader: a page of any
// other scheme fails (NSURLErrorUnsupportedURL), a picture or style sheet of one is not had.
// Style sheets the page links and its pictures come the same way, resolved against the page's
// address; a file the page names is read only when it lies in the app's folders.  A page waits
// for its style sheets before it finishes; pictures arrive afterwards and the page is laid out
// again with them.
//
// The app side sees the platform's sequence: every load, its own or the page's, is first offered
// to the delegate (webViewShouldStartLoadWithRequest) and an accepted one starts at once
// (webViewDidStartLoad); it later finishes (webViewDidFinishLoad), the page laid out and ready
// for scripts, or fails (webViewDidFailLoadWithError) from the main run loop.  A load that a new
// one, stopLoading or the view's end interrupts reports nothing.  A page the server answers
// with an error status still finishes (it shows the server's page); only a load that gets no
// answer fails.  A page the engine refuses (too large, too deep, or beyond its work or time
// budget: WebPage.h) finishes with a short error page in its place.
//
// What an answer shows goes by its type: HTML as a page; a picture (image/..., or a JPEG, PNG
// or GIF by its first bytes where the type is missing or says only "bytes") alone on a page,
// narrowed to the view's width, titled with its file name and size; other text (plain, JSON,
// scripts) as it is, never read as markup; anything else, and a picture that does not decode
// (cut short, too large, not a picture at all), as a short note that it cannot be shown.  An
// answer without a type is a page unless its bytes say otherwise.
//
// Threads.  The main thread spends at most about a frame's work on a page (making it, laying it
// out again for a new width or picture, restyling it after a script): a page that needs more is
// made on one of the view's own worker threads (one for pages being loaded, one for the page on
// show), and the main thread goes on meanwhile.  Only the newest page a worker was asked for
// counts; the view's end stops the workers' pages and joins their threads.  Everything the app
// sees happens on the main thread.
//
// Showing.  The scroller ("UIScroller") holds the document view ("UIWebDocumentView"), as tall
// as the page, which draws the part of the page near the visible area in tiles.  Form controls
// of the page are platform views over their boxes: a UITextField for text, password and e-mail
// inputs (Return submits the form), a UITextView for a text area, a UIButton for a submit
// button (a tap submits) or any other button.  While the keyboard is up for one of them, every
// part of the page can be scrolled above it, and the control being edited comes up above it.
// A tap on a link offers its address to the delegate as a link click; a submitted form
// (URL-encoded, GET or POST as the form says) as a form submission; the view then loads it.  A
// page's <video> shows as a black box under a plain platform button "播放" (the page's inline video
// control); a press plays the clip (a GIF, the stand-in for a movie) full screen, once through,
// over the window, with a "完成" button: the movie player's enter-full-screen notification when it
// starts, the exit one when it ends.
//
// A new page shows from its top.  The back/forward list holds the last kMaxHistory finished
// pages (their requests and where each was scrolled to, not their text); a new page drops the
// pages ahead of the current one.  goBack/goForward offer the page's request again
// (BackForward) and the list moves once that load finishes; the page then shows where it was
// left, as a reload does.
//
// Scripts (stringByEvaluatingJavaScriptFromString) run against the page in WebCore's small DOM
// (WebScript.h): a class or style change restyles and redraws the page; an element's `value` is
// its control's text.
//
// Without a loader, loads of remote pages stay under way until stopped or replaced.  Main
// thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/NSError.h"
#include "Foundation/NSURLRequest.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UIView.h"
#include "WebCore/WebPage.h"

class UIWebView;
class UITouchSet;
class UIEvent;

enum class UIWebViewNavigationType {
  LinkClicked = 0,
  FormSubmitted = 1,
  BackForward = 2,
  Reload = 3,
  FormResubmitted = 4,
  Other = 5,
};

// The movie player's notifications of inline web video entering and leaving full screen.
inline constexpr std::string_view UIMoviePlayerControllerDidEnterFullscreenNotification =
    "UIMoviePlayerControllerDidEnterFullscreenNotification";
inline constexpr std::string_view UIMoviePlayerControllerDidExitFullscreenNotification =
    "UIMoviePlayerControllerDidExitFullscreenNotification";

class UIWebViewDelegate {
 public:
  virtual ~UIWebViewDelegate() = default;
  virtual bool webViewShouldStartLoadWithRequest(UIWebView&, const std::shared_ptr<NSURLRequest>&,
                                                 UIWebViewNavigationType) {
    return true;
  }
  virtual void webViewDidStartLoad(UIWebView&) {}
  virtual void webViewDidFinishLoad(UIWebView&) {}
  virtual void webViewDidFailLoadWithError(UIWebView&, const NSErrorPtr&) {}
};

// The web view's inner scroller and the document view inside it (the platform's own classes).
class UIScroller : public UIScrollView {
  NS_CLASS(UIScroller, UIScrollView)
 public:
  using UIScrollView::UIScrollView;

 protected:
  // Scrolling brings the pieces of the page near the new place.
  void contentOffsetDidChange() override;
};

class UIWebDocumentView : public UIView {
  NS_CLASS(UIWebDocumentView, UIView)
 public:
  using UIView::UIView;
  // The height of the pieces the page is drawn in.
  static constexpr CGFloat kTileHeight = 512;

  // The page shown (null for none); the view draws it and says its text in the dump.
  void setPage(std::shared_ptr<WebPage> page);
  const std::shared_ptr<WebPage>& page() const { return page_; }
  // The text of the page a reader sees ("" for none).
  const std::string& text() const { return text_; }
  // The pieces drawn: those that meet the rectangle (the document's coordinates) and a screen
  // around it.  Pieces are drawn again when the page changes.
  void showTilesAround(CGRect visible);
  void redrawTiles();
  void layoutSubviews() override;
  void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
  void touchesEnded(const UITouchSet& touches, UIEvent* event) override;

 protected:
  void describeAttributes(std::string& line) const override;

 private:
  std::shared_ptr<WebPage> page_;
  std::string text_;
  std::vector<std::shared_ptr<UIView>> tiles_;
  CGRect visible_ = CGRectNull;
  CGPoint touchStart_ = CGPointZero;
};

class UIWebView : public UIView {
 public:
  UIWebView() : UIWebView(CGRectZero) {}
  explicit UIWebView(CGRect frame);
  ~UIWebView() override;

  NS_CLASS(UIWebView, UIView)
 public:
  // ---- the loader (installed by the application at start-up)
  struct Response {
    std::shared_ptr<NSURL> URL;  // the address the page came from (after redirects)
    int statusCode = 0;
    // The answer's type as its Content-Type names it ("text/html", "image/jpeg"; parameters
    // may follow); "" when it names none, as for a file.
    std::string MIMEType;
    std::string body;  // the page's HTML as UTF-8 (a picture's bytes as they came)
    NSErrorPtr error;  // set: the load failed
    // A redirect's next address (the loader does not follow it): the view offers it to the
    // delegate and loads it, as the platform does.
    std::shared_ptr<NSURL> redirect;
  };
  using Completion = std::function<void(Response)>;
  // Stops a load under way; its completion is then never called.
  using Cancel = std::function<void()>;
  // Starts fetching the request; calls the completion once, on the main thread, later.
  using PageLoader =
      std::function<Cancel(const std::shared_ptr<NSURLRequest>& request, Completion done)>;
  static void setPageLoader(PageLoader loader);
  // A load that ends with the answer already at hand: the completion gets it from the main run
  // loop, as every answer comes, unless the load was cancelled first.
  static Cancel answerLater(Completion done, Response response);
  static bool hasPageLoader();
  // Whether the file lies in the app's own folders (its home and its bundle): the only files a
  // page, its links and its forms may read.
  static bool isReadableFile(const std::string& path);
  // Whether the loader is asked for the address: http and https only.
  static bool isFetchedAddress(const NSURL& url);

  void setDelegate(std::weak_ptr<UIWebViewDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<UIWebViewDelegate> delegate() const { return delegate_.lock(); }

  // Offers the request to the delegate as a load of type Other; an accepted one starts.
  void loadRequest(std::shared_ptr<NSURLRequest> request);
  // The request of the load under way, else of the current page; null before any.
  std::shared_ptr<NSURLRequest> request() const { return request_; }
  bool isLoading() const { return loading_; }
  // Ends the load under way without a delegate call.
  void stopLoading();
  // Loads the current page's request again (Reload).
  void reload();
  bool canGoBack() const { return current_ > 0; }
  bool canGoForward() const { return current_ + 1 < history_.size(); }
  void goBack();
  void goForward();

  // Shows the page given as text, relative to the base address (none: null), at once; it
  // offers nothing to the delegate.  Style sheets it links from elsewhere restyle it when they
  // come.
  void loadHTMLString(std::string html, std::shared_ptr<NSURL> baseURL);
  // The text of the page last given to loadHTMLString; "" before any.
  const std::string& htmlString() const { return html_; }
  const std::shared_ptr<NSURL>& htmlBaseURL() const { return htmlBaseURL_; }
  // The script's answer in the page (its elements, its title); "" when nothing answers.
  std::string stringByEvaluatingJavaScriptFromString(std::string_view script);

  bool scalesPageToFit() const { return scalesPageToFit_; }
  void setScalesPageToFit(bool fit) { scalesPageToFit_ = fit; }
  bool allowsInlineMediaPlayback() const { return allowsInlineMediaPlayback_; }
  void setAllowsInlineMediaPlayback(bool allow) { allowsInlineMediaPlayback_ = allow; }
  bool mediaPlaybackRequiresUserAction() const { return mediaPlaybackRequiresUserAction_; }
  void setMediaPlaybackRequiresUserAction(bool needed) {
    mediaPlaybackRequiresUserAction_ = needed;
  }

  // ---- what the page shows
  struct Link {
    std::string text;
    std::string href;
    CGRect frame;  // in the document view
  };
  const std::string& pageTitle() const { return title_; }
  const std::string& pageText() const { return document_->text(); }
  std::vector<Link> pageLinks() const;
  const std::shared_ptr<UIScroller>& scroller() const { return scroller_; }
  const std::shared_ptr<UIWebDocumentView>& documentView() const { return document_; }
  // The page on show (null before any).
  std::shared_ptr<WebPage> page() const { return document_->page(); }
  // The platform view over a form control of the page, by the control's id or name.
  std::shared_ptr<UIView> controlView(std::string_view idOrName) const;

  // ---- the hook the tests install (the app installs none)
  // Sees every script run in any web view with the page's answer, and returns the answer the
  // caller gets (a test answers there what its page cannot).  Empty: none; a restart of the
  // process's state takes it away.
  using ScriptHook =
      std::function<std::string(UIWebView& view, std::string_view script, std::string answer)>;
  static void setScriptHook(ScriptHook hook);

  // ---- the page side
  // The page goes to another address; true when the delegate let the load start.
  bool navigate(std::shared_ptr<NSURLRequest> request,
                UIWebViewNavigationType type = UIWebViewNavigationType::LinkClicked);
  // A tap on the page's first link whose text (or address) is the given one, resolved against
  // the page's address; false when the page has no such link or the delegate refused it.
  bool followLink(std::string_view textOrHref);
  // A tap at the point of the document view: a link there is followed.
  bool tapDocumentAt(CGPoint point);
  // The form of the control is sent (by the submit button, or by Return: kNoElement).
  bool submitForm(WebPage::Element form, WebPage::Element submitter);
  // The inline video enters (true) or leaves full screen: the movie player's notification.
  static void postMovieFullscreen(bool enter);

  void layoutSubviews() override;
  // Brings the pieces of the page near the scroller's visible area.
  void scrollerDidScroll();
  // While the keyboard is up: gives the page room below it as tall as the part of this view the
  // keyboard covers, and scrolls the page the least that shows the control whole above the
  // keyboard.  The room goes when the keyboard goes down.
  void keepAboveKeyboard(const std::shared_ptr<UIView>& field);

  static constexpr size_t kMaxHistory = 50;

 protected:
  void describeAttributes(std::string& line) const override;

 private:
  struct Page {
    std::shared_ptr<NSURLRequest> request;
    CGPoint offset = CGPointZero;  // where the page was scrolled to when it was left
  };
  struct Shown;
  class FieldDelegate;
  bool offer(std::shared_ptr<NSURLRequest> request, UIWebViewNavigationType type,
             long historyTarget = -1);
  void startFetch();
  void cancelFetch();
  void loaded(uint64_t generation, Response response);
  // The load under way fails with the error: webViewDidFailLoadWithError.
  void fail(NSErrorPtr error);
  static constexpr int kMaxRedirects = 10;
  void followRedirect(const std::shared_ptr<NSURL>& next);
  void commit(const std::string& html, std::shared_ptr<WebPage> page, std::shared_ptr<NSURL> base);
  void finishWith(const std::string& html, std::shared_ptr<WebPage> page,
                  std::shared_ptr<NSURL> base);
  static PageLoader& loader();
  // Shows the page at once, built here.
  void show(const std::string& html, const std::shared_ptr<NSURL>& base);
  // Builds the page with its style sheets, then calls `ready` on the main thread with it, unless
  // another page came first.
  void build(std::string html, std::shared_ptr<NSURL> base,
             std::function<void(std::shared_ptr<WebPage>)> ready);
  // Makes the page with the view's style sheets and pictures: here within a frame's work when
  // it fits (`tryHere`), else on a worker (`shownPage`: the one for the page on show); `ready`
  // gets it on the main thread (the short error page in place of a refused one), unless a newer
  // request to the same worker came first.
  using PageReady = std::function<void(UIWebView& view, std::shared_ptr<WebPage> page)>;
  void makeSoon(const std::string& html, const std::shared_ptr<NSURL>& base,
                const WebPage::Overrides& overrides, bool shownPage, bool tryHere, PageReady ready);
  // Lays the page on show out again at the view's width: here when its last layout took little
  // work (true), else on the worker, the page staying as it is until the new one comes.
  bool layOutAgain();
  void fetchStyleSheets(const std::vector<std::string>& urls, std::function<void()> done);
  void present(std::shared_ptr<WebPage> page, const std::string& html,
               const std::shared_ptr<NSURL>& base, bool restyled = false);
  // The page made again with the attributes scripts set (restyled), its controls kept.
  void restyle();
  void loadPictures();
  void cancelPictures();
  void pictureArrived(const std::string& url, CGImageRef image);
  // The document as tall as the page needs, the scroller's content with it, and the
  // controls over their boxes.
  void fitDocument();
  void placeControls();
  // The platform views over the page's videos, their clips, and a video's full-screen play.
  void placeMedia();
  void fetchClip(const std::string& url);
  void clipArrived(const std::string& url, std::string bytes);
  void playMedia(WebPage::Element video);
  void stopMedia();
  std::shared_ptr<NSURL> pageBase() const;
  std::string controlValue(WebPage::Element element) const;
  friend class UIWebScriptHost;

  std::weak_ptr<UIWebViewDelegate> delegate_;
  std::shared_ptr<NSURLRequest> request_;
  bool loading_ = false;
  uint64_t generation_ = 0;
  Cancel cancel_;
  long historyTarget_ = -1;  // the list entry a back/forward load goes to
  int redirects_ = 0;        // redirects the load under way followed
  std::vector<Page> history_;
  size_t current_ = 0;  // meaningful while history_ is not empty
  std::string html_;
  std::shared_ptr<NSURL> htmlBaseURL_;
  std::string shown_;  // the HTML on show
  std::shared_ptr<NSURL> shownBase_;
  std::string title_;
  std::unique_ptr<Shown> state_;
  uint64_t shownGeneration_ = 0;  // a new page makes what the old one waited for late
  std::shared_ptr<UIScroller> scroller_;
  std::shared_ptr<UIWebDocumentView> document_;
  bool scalesPageToFit_ = false;
  bool allowsInlineMediaPlayback_ = false;
  bool mediaPlaybackRequiresUserAction_ = true;
};
