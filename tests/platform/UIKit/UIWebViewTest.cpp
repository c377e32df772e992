// The web view over its page engine as the app meets it: pages from files and from the loader
// with their style sheets and pictures, links and forms offered to the delegate, the scripts the
// app runs in a page, and pages too large to lay out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Foundation/NSClass.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSURL.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIKeyboard.h"
#include "UIKit/UITextField.h"
#include "UIKit/UITextView.h"
#include "UIKit/UIWebView.h"
#include "UIKitTestSupport.h"
#include "support/MainLoop.h"
#include "support/TestImages.h"
#include "support/ui/ScreenDriver.h"

namespace {

// Every load the delegate is offered and what became of it.
class WebLoadLog : public UIWebViewDelegate {
 public:
  // Records every request offered, with its navigation type, and answers with allow, so a test can
  // refuse loads.
  bool webViewShouldStartLoadWithRequest(UIWebView&, const std::shared_ptr<NSURLRequest>& request,
                                         UIWebViewNavigationType type) override {
    offered.push_back({request, type});
    return allow;
  }
  void webViewDidStartLoad(UIWebView&) override { calls.push_back("start"); }
  void webViewDidFinishLoad(UIWebView&) override { calls.push_back("finish"); }
  // Records the error code, or 0 when no error object came.
  void webViewDidFailLoadWithError(UIWebView&, const NSErrorPtr& error) override {
    calls.push_back("fail " + std::to_string(error ? error->code() : 0));
  }
  struct Offer {
    std::shared_ptr<NSURLRequest> request;
    UIWebViewNavigationType type;
  };
  std::vector<Offer> offered;
  std::vector<std::string> calls;
  // Loads go ahead unless a test sets this to false.
  bool allow = true;
};

class UIWebViewTest : public UIKitTest {
 protected:
  // Each test starts with a fresh 320 by 480 web view whose delegate is the log.
  void SetUp() override {
    UIKitTest::SetUp();
    // The page's files live in the app's own folders, as a page the app keeps does.
    folder = std::filesystem::path(NSTemporaryDirectory()) / "pages";
    // create_directories also makes any missing parent folders and does nothing if the folder
    // exists.
    std::filesystem::create_directories(folder);
    web = std::make_shared<UIWebView>(CGRectMake(0, 0, 320, 480));
    log = std::make_shared<WebLoadLog>();
    web->setDelegate(log);
  }
  // The page files go before the base fixture tears down.
  void TearDown() override {
    std::filesystem::remove_all(folder);
    UIKitTest::TearDown();
  }
  // A plain picture of the size, in pixels, as PNG bytes.
  static std::string picture(CGSize size) {
    // An opaque context of scale 1, so the picture's points are its pixels; it is filled red, then
    // encoded as PNG, or as an empty string when encoding yields nothing.
    UIGraphicsBeginImageContextWithOptions(size, true, 1);
    UIColor::redColor()->setFill();
    UIRectFill(CGRectMake(0, 0, size.width, size.height));
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return UIImagePNGRepresentation(image).value_or("");
  }
  void write(const std::string& name, const std::string& bytes) {
    // Binary mode writes the bytes unchanged; the temporary stream flushes and closes at the end
    // of the statement.
    std::ofstream(folder / name, std::ios::binary) << bytes;
  }
  std::shared_ptr<NSURL> fileURL(const std::string& name) {
    return NSURL::fileURLWithPath((folder / name).string());
  }
  void loadFile(const std::string& name) {
    web->loadRequest(std::make_shared<NSURLRequest>(fileURL(name)));
    // Runs the main loop until the view stops loading; a fatal failure here ends only this helper.
    ASSERT_TRUE(MainLoop::runUntil([&] { return !web->isLoading(); }));
  }
  // A loader answering from a table of addresses; every request is kept.
  void serve(std::map<std::string, std::string> pages) {
    // The loader is set on UIWebView itself, so it serves every web view, and the lambda keeps its
    // own copy of the table. An address not in the table gets 404 with an empty body. The answer
    // is posted to the main run loop, so it arrives on a later pump, never inside loadRequest; the
    // returned cancel does nothing.
    UIWebView::setPageLoader([this, pages](const std::shared_ptr<NSURLRequest>& request,
                                           UIWebView::Completion done) -> UIWebView::Cancel {
      requested.push_back(request);
      UIWebView::Response response;
      response.URL = request->URL();
      auto found = pages.find(request->URL()->absoluteString());
      response.statusCode = found == pages.end() ? 404 : 200;
      if (found != pages.end()) response.body = found->second;
      NSRunLoop::mainRunLoop()->performBlock([done, response] { done(response); });
      return [] {};
    });
  }
  // Draws the document's tile views into an offscreen 320 by 480 image, shifted up by the scroll
  // offset so the point is in the view's coordinates, then averages the pixel's three color bytes:
  // 0 for black, 1 for white, 1/3 for pure red. Only UIWebTileView subviews are drawn, so field
  // and media views over the page do not count.
  CGFloat pixelBrightness(CGPoint point) {
    auto ctx = CGContext::createImageContext(CGSizeMake(320, 480), 1, true);
    ctx->translateCTM(0, -web->scroller()->contentOffset().y);
    UIGraphicsPushContext(ctx);
    for (auto& tile : web->documentView()->subviews()) {
      if (tile->objectClass().name() != "UIWebTileView") continue;
      ctx->saveGState();
      ctx->translateCTM(tile->frame().origin.x, tile->frame().origin.y);
      tile->drawRect(tile->bounds());
      ctx->restoreGState();
    }
    UIGraphicsPopContext();
    auto image = ctx->makeImage();
    auto* pixels = static_cast<const uint8_t*>(cairo_image_surface_get_data(image->surface()));
    int stride = cairo_image_surface_get_stride(image->surface());
    // Four bytes a pixel and stride bytes a row; the average of the three color bytes does not
    // depend on their order.
    const uint8_t* p = pixels + int(point.y) * stride + int(point.x) * 4;
    return (p[0] + p[1] + p[2]) / (3 * 255.0);
  }

  std::filesystem::path folder;
  std::shared_ptr<UIWebView> web;
  std::shared_ptr<WebLoadLog> log;
  // Every request the serve loader received, in order.
  std::vector<std::shared_ptr<NSURLRequest>> requested;
};

TEST_F(UIWebViewTest, APageShowsItsTextStyledByItsSheetWithItsPicturesFromFilesBesideIt) {
  write("wide.png", picture(CGSizeMake(400, 100)));
  write("site.css", "h2 { font-size: 30px; margin: 0 } .wide { max-width: 100%; }");
  // The base URL ends in a slash, so site.css and wide.png resolve inside the folder.
  web->loadHTMLString(
      "<html><head><title>页面</title><link rel=\"stylesheet\" href=\"site.css\"></head><body>\n"
      "<h2 id=\"head\">小标题</h2>\n<p id=\"text\">第一行<br>第二行\n  接着</p>\n"
      "<img id=\"pic\" class=\"wide\" src=\"wide.png\">\n"
      "<p>最后一段<img id=\"missing\" src=\"missing.png\"></p></body></html>",
      NSURL::fileURLWithPath(folder.string() + "/"));
  EXPECT_EQ(web->pageTitle(), "页面");
  // A br breaks the line, while the source's newline and spaces collapse to one space.
  EXPECT_EQ(web->pageText(), "小标题\n第一行\n第二行 接着\n最后一段");
  auto page = web->page();
  ASSERT_NE(page, nullptr);
  // The sheet's heading size; the picture narrowed to the page's width within the body's
  // margins, keeping its shape; a missing picture takes no room.
  CGRect head = page->borderBox(page->elementById("head"));
  // The body's default margin of 8 puts the heading at (8, 8).
  EXPECT_EQ(head.origin, CGPointMake(8, 8));
  EXPECT_GE(head.size.height, 30);
  CGRect pic = page->borderBox(page->elementById("pic"));
  // max-width 100% narrows the 400 by 100 picture to 320 - 2 × 8 = 304; keeping its shape, it is
  // 100 × 304 / 400 = 76 high.
  EXPECT_EQ(pic.size, CGSizeMake(304, 76));
  EXPECT_TRUE(page->hasPicture(fileURL("wide.png")->absoluteString()));
  EXPECT_FALSE(page->hasPicture(fileURL("missing.png")->absoluteString()));
  // The scroller's content reaches at least the picture's bottom.
  EXPECT_GE(web->scroller()->contentSize().height, CGRectGetMaxY(pic));
  // The document view's dump shows the page text with its line breaks as spaces.
  EXPECT_NE(web->documentView()->dump().find("text=\"小标题 第一行 第二行 接着 最后一段\""),
            std::string::npos);

  // Wider, the page is laid out again, its picture at its own size.
  web->setFrame(CGRectMake(0, 0, 600, 480));
  web->layoutIfNeeded();
  // At 600 wide there are 584 points of room, more than 400, so max-width leaves the picture at
  // its own size.
  EXPECT_EQ(page->borderBox(page->elementById("pic")).size, CGSizeMake(400, 100));
}

TEST_F(UIWebViewTest, AFileURLIsReadOnlyInTheAppsFoldersAndAMissingOneFailsTheLoad) {
  write("page.html", "<html><head><title>本地</title></head><body><p>本地的一页</p></body></html>");
  // A folder named like a page, so the cases can check that a directory is not read as a file.
  std::filesystem::create_directories(folder / "folder.html");
  std::string outside = "/etc/hostname";
  struct Case {
    std::shared_ptr<NSURL> url;
    std::vector<std::string> calls;
    std::string text;
  };
  // A missing file and a folder both fail with 260; a path outside the app's folders fails with
  // 257, also when written as one inside that climbs out with "..". Each case gets a fresh view
  // and log, so its calls start empty.
  for (const Case& c :
       {Case{fileURL("page.html"), {"start", "finish"}, "本地的一页"},
        Case{fileURL("missing.html"), {"start", "fail 260"}, ""},
        Case{fileURL("folder.html"), {"start", "fail 260"}, ""},
        Case{NSURL::fileURLWithPath(outside), {"start", "fail 257"}, ""},
        Case{fileURL("../pages/../../../../../../etc/hostname"), {"start", "fail 257"}, ""}}) {
    SCOPED_TRACE(c.url->absoluteString());
    web = std::make_shared<UIWebView>(CGRectMake(0, 0, 320, 480));
    log = std::make_shared<WebLoadLog>();
    web->setDelegate(log);
    web->loadRequest(std::make_shared<NSURLRequest>(c.url));
    // start is reported inside loadRequest; the file is read only once the loop runs, so finish or
    // fail comes later.
    EXPECT_EQ(log->calls, std::vector<std::string>{"start"});
    EXPECT_TRUE(web->isLoading());
    ASSERT_TRUE(MainLoop::runUntil([&] { return !web->isLoading(); }));
    EXPECT_EQ(log->calls, c.calls);
    EXPECT_EQ(web->pageText(), c.text);
  }

  // A load stopped before the file is read reports nothing.
  web = std::make_shared<UIWebView>(CGRectMake(0, 0, 320, 480));
  log = std::make_shared<WebLoadLog>();
  web->setDelegate(log);
  web->loadRequest(std::make_shared<NSURLRequest>(fileURL("page.html")));
  // Stopped before any pump, the load never reads the file, so neither finish nor fail is reported
  // and no page shows.
  web->stopLoading();
  MainLoop::pump();
  EXPECT_EQ(log->calls, std::vector<std::string>{"start"});
  EXPECT_EQ(web->pageText(), "");
}

TEST_F(UIWebViewTest, AFilesPictureShowsAloneAndAFileOfAnotherKindShowsANote) {
  // A file has no type: its bytes tell a picture, and what no page is made of.
  write("map.png", picture(CGSizeMake(640, 200)));
  write("small.png", picture(CGSizeMake(40, 30)));
  // Bytes that are no picture, standing for a file of another kind.
  write("leaflet.pdf", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj <<>> endobj\n");
  struct Case {
    std::string file;
    std::string title;
    std::string text;
    CGRect box;  // the picture's; zero for none
  };
  // The 640 by 200 picture narrows to the view's 320 width, 320 by 100 at the left; the 40 by 30
  // one keeps its size, centered at (320 - 40) / 2 = 140. A picture gets its file name and pixel
  // size as the title and no text; the other kind gets a note page.
  for (const Case& c : {Case{"map.png", "map.png (640×200)", "", CGRectMake(0, 0, 320, 100)},
                        Case{"small.png", "small.png (40×30)", "", CGRectMake(140, 0, 40, 30)},
                        Case{"leaflet.pdf", "无法显示", "此类文件无法在这里显示。", CGRectZero}}) {
    SCOPED_TRACE(c.file);
    loadFile(c.file);
    EXPECT_EQ(log->calls.back(), "finish");
    EXPECT_EQ(web->pageTitle(), c.title);
    EXPECT_EQ(web->pageText(), c.text);
    auto page = web->page();
    ASSERT_NE(page, nullptr);
    CGRect box = CGRectZero;
    // Scans all elements and keeps the box of the last img; with none, it stays zero.
    for (WebPage::Element e = 0; e < page->elementCount(); ++e)
      if (page->tagName(e) == "img") box = page->borderBox(e);
    EXPECT_EQ(box, c.box);
  }
  // The red picture is drawn where it lies, and nothing beside it.
  loadFile("small.png");
  // (160, 15) lies inside the picture, which spans 140 to 180 across and 0 to 30 down, and its red
  // reads 1/3.
  EXPECT_NEAR(pixelBrightness(CGPointMake(160, 15)), 1.0 / 3, 0.01);
  // (100, 15) lies left of the picture and reads 0.
  EXPECT_EQ(pixelBrightness(CGPointMake(100, 15)), 0);
}

TEST_F(UIWebViewTest, APageWaitsForItsStyleSheetsAndItsPicturesComeAfterIt) {
  // /s.css is relative to the site's root, and p.png to the page's own folder /a/.
  serve({{"http://site.example/a/page.html",
          "<html><head><link rel=\"stylesheet\" href=\"/s.css\"></head><body>"
          "<div id=\"box\">文字</div><img id=\"pic\" src=\"p.png\"></body></html>"},
         {"http://site.example/s.css", "#box { height: 200px; background: #000; }"},
         {"http://site.example/a/p.png", picture(CGSizeMake(50, 40))}});
  web->loadRequest(
      std::make_shared<NSURLRequest>(NSURL::URLWithString("http://site.example/a/page.html")));
  ASSERT_TRUE(MainLoop::runUntil([&] { return !web->isLoading(); }));
  // finish comes only after the sheet arrived, since the box already has the sheet's height of
  // 200.
  EXPECT_EQ(log->calls, (std::vector<std::string>{"start", "finish"}));
  auto page = web->page();
  EXPECT_EQ(page->borderBox(page->elementById("box")).size.height, 200);
  // The picture may arrive after finish, so the test waits for it.
  ASSERT_TRUE(
      MainLoop::runUntil([&] { return web->page()->hasPicture("http://site.example/a/p.png"); }));
  EXPECT_EQ(web->page()->borderBox(web->page()->elementById("pic")).size, CGSizeMake(50, 40));
  // Requested in order: the page, its sheet, then its picture.
  ASSERT_EQ(requested.size(), 3u);
  EXPECT_EQ(requested[1]->URL()->absoluteString(), "http://site.example/s.css");
  EXPECT_EQ(requested[2]->URL()->absoluteString(), "http://site.example/a/p.png");
  // The box is drawn dark with the sheet.
  EXPECT_LT(pixelBrightness(CGPointMake(20, 100)), 0.1);
}

// A page left before its picture came cancels the picture's load; the next page naming the
// same picture asks for it again and shows it.
TEST_F(UIWebViewTest, APictureWhoseLoadAPageLeftCancelledIsAskedForAgainByTheNextPage) {
  const std::string pictureAddress = "http://site.example/a/p.png";
  const std::map<std::string, std::string> pages = {
      {"http://site.example/a/one.html",
       "<html><body><img id=\"pic\" src=\"p.png\"></body></html>"},
      {"http://site.example/a/two.html",
       "<html><body><p>二</p><img id=\"pic\" src=\"p.png\"></body></html>"}};
  // A held picture ask: its completion and the flag its cancel sets, shared so the flag outlives
  // the loader call.
  struct Held {
    UIWebView::Completion done;
    std::shared_ptr<bool> cancelled = std::make_shared<bool>(false);
  };
  std::vector<Held> held;
  int pictureAsks = 0;
  // Pages are answered at once; the picture waits until the test lets it go.
  UIWebView::setPageLoader([&](const std::shared_ptr<NSURLRequest>& request,
                               UIWebView::Completion done) -> UIWebView::Cancel {
    UIWebView::Response response;
    response.URL = request->URL();
    const std::string address = request->URL()->absoluteString();
    // Picture asks are held unanswered; every other address is answered on a later pump, as serve
    // does.
    if (address == pictureAddress) {
      ++pictureAsks;
      held.push_back({done});
      // The cancel captures the shared flag, not an element of held, which may move when held
      // grows.
      return [cancelled = held.back().cancelled] { *cancelled = true; };
    }
    auto found = pages.find(address);
    response.statusCode = found == pages.end() ? 404 : 200;
    if (found != pages.end()) response.body = found->second;
    NSRunLoop::mainRunLoop()->performBlock([done, response] { done(response); });
    return [] {};
  });
  auto load = [&](const std::string& address) {
    web->loadRequest(std::make_shared<NSURLRequest>(NSURL::URLWithString(address)));
    // A fatal failure here leaves only this lambda; ASSERT_NO_FATAL_FAILURE at each call then ends
    // the test.
    ASSERT_TRUE(MainLoop::runUntil([&] { return !web->isLoading(); }));
  };
  ASSERT_NO_FATAL_FAILURE(load("http://site.example/a/one.html"));
  // Page one asks for the picture once before it is left.
  ASSERT_TRUE(MainLoop::runUntil([&] { return pictureAsks == 1; }));
  ASSERT_NO_FATAL_FAILURE(load("http://site.example/a/two.html"));
  ASSERT_EQ(web->pageText(), "二");
  // Leaving page one cancels its ask, and page two asks again, making two.
  EXPECT_TRUE(MainLoop::runUntil([&] { return pictureAsks == 2; }, 2));

  UIWebView::Response picture;
  picture.URL = NSURL::URLWithString(pictureAddress);
  picture.statusCode = 200;
  picture.body = UIWebViewTest::picture(CGSizeMake(50, 40));
  for (auto& h : held)
    if (!*h.cancelled) h.done(picture);
  EXPECT_TRUE(MainLoop::runUntil([&] { return web->page()->hasPicture(pictureAddress); }, 2));
  // The picture shows at its own 50 by 40 size.
  EXPECT_EQ(web->page()->borderBox(web->page()->elementById("pic")).size, CGSizeMake(50, 40));
}

TEST_F(UIWebViewTest, ATapOnALinkIsOfferedToTheDelegateAsALinkClickAndLoadsWhenAllowed) {
  serve({{"http://site.example/a/next.html", "<html><body><p>下一页</p></body></html>"}});
  web->loadHTMLString(
      "<html><body><p>看看<a id=\"next\" href=\"next.html\">下一页</a>吧</p>"
      "<a href=\"#top\">顶部</a></body></html>",
      NSURL::URLWithString("http://site.example/a/index.html"));
  // The page's links in document order, each with its text, its href as written and its frame.
  auto links = web->pageLinks();
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].text, "下一页");
  EXPECT_EQ(links[0].href, "next.html");
  // The tap goes to the middle of the link's frame.
  CGPoint middle = CGPointMake(CGRectGetMidX(links[0].frame), CGRectGetMidY(links[0].frame));

  // Refused, nothing loads; allowed, the resolved address loads.
  log->allow = false;
  // Refused, the tap returns false; the request offered was resolved against the page's base,
  // giving next.html under /a/.
  EXPECT_FALSE(web->tapDocumentAt(middle));
  ASSERT_EQ(log->offered.size(), 1u);
  EXPECT_EQ(log->offered[0].type, UIWebViewNavigationType::LinkClicked);
  EXPECT_EQ(log->offered[0].request->URL()->absoluteString(), "http://site.example/a/next.html");
  EXPECT_FALSE(web->isLoading());
  // A tap beside the link, or on a link within the page, offers nothing.
  EXPECT_FALSE(web->tapDocumentAt(CGPointMake(300, 400)));
  // followLink finds a link by its text; "#top" stays within the page and is not offered.
  EXPECT_FALSE(web->followLink("顶部"));
  EXPECT_EQ(log->offered.size(), 1u);

  log->allow = true;
  // Allowed, the tap returns true and the page loads.
  EXPECT_TRUE(web->tapDocumentAt(middle));
  ASSERT_TRUE(MainLoop::runUntil([&] { return !web->isLoading(); }));
  EXPECT_EQ(web->pageText(), "下一页");
}

TEST_F(UIWebViewTest, AFormsFieldsArePlatformFieldsAndSubmittingSendsThemURLEncoded) {
  web->loadHTMLString(
      "<html><body><form id=\"f\" method=\"post\" action=\"/login\">"
      "<input type=\"hidden\" name=\"client_id\" value=\"app 1\">"
      "<input id=\"user\" name=\"user\" placeholder=\"帐号\">"
      "<input id=\"pass\" type=\"password\" name=\"pass\">"
      "<input id=\"mail\" type=\"email\" name=\"mail\" value=\"a@b.c\">"
      "<textarea name=\"note\">说明</textarea>"
      "<input type=\"submit\" value=\"登录\"></form>"
      "<form action=\"search\"><input name=\"q\" value=\"x&y\"></form></body></html>",
      NSURL::URLWithString("http://site.example/a/form.html"));
  // Each text input becomes a UITextField found by its name.
  auto user = std::dynamic_pointer_cast<UITextField>(web->controlView("user"));
  auto pass = std::dynamic_pointer_cast<UITextField>(web->controlView("pass"));
  auto mail = std::dynamic_pointer_cast<UITextField>(web->controlView("mail"));
  ASSERT_TRUE(user && pass && mail);
  EXPECT_EQ(user->placeholder(), "帐号");
  EXPECT_TRUE(pass->isSecureTextEntry());
  EXPECT_EQ(mail->text(), "a@b.c");
  EXPECT_EQ(user->superview(), web->documentView());
  // A hidden input gets no view.
  EXPECT_EQ(web->controlView("client_id"), nullptr);
  // Each field over its box of the page.
  auto page = web->page();
  EXPECT_EQ(user->frame(), page->borderBox(page->elementById("user")));

  user->setText("张 三");
  pass->setText("p&w=1");
  log->allow = false;
  // The submit input shows as a UIButton over the page; the first button among the document view's
  // subviews is taken.
  auto submit = std::dynamic_pointer_cast<UIButton>([&]() -> std::shared_ptr<UIView> {
    for (auto& v : web->documentView()->subviews())
      if (std::dynamic_pointer_cast<UIButton>(v)) return v;
    return nullptr;
  }());
  ASSERT_NE(submit, nullptr);
  EXPECT_EQ(submit->titleForState(UIControlStateNormal).value_or(""), "登录");
  // A touch up inside submits the button's form.
  submit->sendActionsForControlEvents(UIControlEventTouchUpInside);
  ASSERT_EQ(log->offered.size(), 1u);
  auto post = log->offered[0].request;
  EXPECT_EQ(log->offered[0].type, UIWebViewNavigationType::FormSubmitted);
  // "/login" resolves against the site's root, and method post sends POST.
  EXPECT_EQ(post->URL()->absoluteString(), "http://site.example/login");
  EXPECT_EQ(post->HTTPMethod(), "POST");
  EXPECT_EQ(post->valueForHTTPHeaderField("Content-Type").value_or(""),
            "application/x-www-form-urlencoded");
  // Fields go in document order, the hidden one and the text area included, the button left out as
  // it has no name; spaces become +, while "&", "=", "@" and the UTF-8 bytes of the Chinese text
  // become percent escapes.
  EXPECT_EQ(post->HTTPBody().value_or(""),
            "client_id=app+1&user=%E5%BC%A0+%E4%B8%89&pass=p%26w%3D1&mail=a%40b.c"
            "&note=%E8%AF%B4%E6%98%8E");

  // Return in a field sends its form without a button: a GET carries the fields in its query.
  auto q = std::dynamic_pointer_cast<UITextField>(web->controlView("q"));
  ASSERT_NE(q, nullptr);
  // Return answers false and submits; the second form has no method, so it sends GET, its action
  // "search" resolved under /a/ and its field in the query with "&" escaped.
  EXPECT_FALSE(q->delegate().lock()->textFieldShouldReturn(q));
  ASSERT_EQ(log->offered.size(), 2u);
  EXPECT_EQ(log->offered[1].request->URL()->absoluteString(),
            "http://site.example/a/search?q=x%26y");
  EXPECT_EQ(log->offered[1].request->HTTPMethod(), "GET");
}

TEST_F(UIWebViewTest, ScriptsReadAndWriteFieldsAndAClassChangeRestylesThePage) {
  web->loadHTMLString(
      "<html><head><style>body { margin: 0 } #pane { height: 300px; background: white }"
      " #pane.night { background: black } #pane.night p { margin-top: 40px }</style></head>"
      "<body><div id=\"pane\" class=\"day\"><p id=\"para\">正文</p>"
      "<input id=\"userId\" name=\"userId\"><input id=\"passwd\" type=\"password\"></div>"
      "<div style=\"position: relative; left: 10px\" id=\"outer\"><span id=\"inner\">内</span>"
      "</div></body></html>",
      nullptr);
  // The pane is 300 high from the top with no body margin, so (160, 250) lies inside it, white.
  EXPECT_GT(pixelBrightness(CGPointMake(160, 250)), 0.9);
  // A script that only runs statements answers an empty string.
  EXPECT_EQ(
      web->stringByEvaluatingJavaScriptFromString("var mainDiv = document.getElementById('pane');"
                                                  "mainDiv.setAttribute('class','night');"),
      "");
  EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString(
                "document.getElementById('pane').getAttribute('class')"),
            "night");
  // The class change restyles at once: the pane is black by the next drawing.
  EXPECT_LT(pixelBrightness(CGPointMake(160, 250)), 0.1);
  // The night rule's 40 margin puts the paragraph 40 from the pane's top.
  EXPECT_EQ(
      web->stringByEvaluatingJavaScriptFromString("document.getElementById('para').offsetTop"),
      "40");

  web->stringByEvaluatingJavaScriptFromString("document.getElementById('userId').value='zhang';");
  auto user = std::dynamic_pointer_cast<UITextField>(web->controlView("userId"));
  ASSERT_NE(user, nullptr);
  // A value set by a script shows in the field, and text set in the field reads back through a
  // script.
  EXPECT_EQ(user->text(), "zhang");
  user->setText("li");
  EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.getElementById('userId').value"),
            "li");
  user->becomeFirstResponder();
  EXPECT_TRUE(user->isFirstResponder());
  web->stringByEvaluatingJavaScriptFromString(
      "var userInput = document.getElementById('userId');userInput.blur();");
  // blur() in a script ends editing of the field.
  EXPECT_FALSE(user->isFirstResponder());

  // What the UI library's frame of an element reads: offsets summed up the offset parents.
  std::string frame = web->stringByEvaluatingJavaScriptFromString(
      "    var target = document.getElementById('inner');     var x = 0, y = 0;     for (var n "
      "= target; n && n.nodeType == 1; n = n.offsetParent) {        x += n.offsetLeft;       y "
      "+= n.offsetTop;     }     x + ',' + y + ',' + target.offsetWidth + ',' + "
      "target.offsetHeight; ");
  auto page = web->page();
  CGRect inner = page->borderBox(page->elementById("inner"));
  // The script walks offsetParent upwards, summing offsets; its result matches the element's
  // border box cut to whole numbers.
  EXPECT_EQ(frame, std::to_string(int(inner.origin.x)) + "," + std::to_string(int(inner.origin.y)) +
                       "," + std::to_string(int(inner.size.width)) + "," +
                       std::to_string(int(inner.size.height)));
  // Relative left 10 moves the span 10 to the right.
  EXPECT_EQ(inner.origin.x, 10);

  // Anything else answers as a page without it would.
  EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.getElementById('none').value"),
            "");
  EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("window.location.href"), "");
  // A script that never ends still returns, with an empty answer.
  EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("while (true) {}"), "");

  // The hook a test installs sees each script with the page's answer and gives its own.
  std::vector<std::string> seen;
  // The hook is set on UIWebView itself; it receives each script with the page's answer and
  // returns the answer the caller gets. Here only empty answers for this view are replaced.
  UIWebView::setScriptHook([&](UIWebView& view, std::string_view script, std::string answer) {
    seen.push_back(std::string(script) + " -> " + answer);
    return &view == web.get() && answer.empty() ? std::string("表") : answer;
  });
  EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("window.location.href"), "表");
  EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString(
                "document.getElementById('pane').getAttribute('class')"),
            "night");
  // An empty function removes the hook.
  UIWebView::setScriptHook({});
  EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("window.location.href"), "");
  // The hook saw the page's own answers, before any replacement.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "window.location.href -> ",
                      "document.getElementById('pane').getAttribute('class') -> night"}));
}

TEST_F(UIWebViewTest, APageTooLargeOrNestedTooDeepShowsAShortErrorPageInstead) {
  std::string deep;
  // Ten thousand nested divs, then a page grown past 10 MiB.
  for (int i = 0; i < 10000; ++i) deep += "<div>";
  deep += "底";
  std::string large = "<html><body>";
  while (large.size() < 10 * 1024 * 1024) large += "<p>很长的一页，很长的一页。</p>";
  for (const std::string* html : {&deep, &large}) {
    write("big.html", *html);
    web = std::make_shared<UIWebView>(CGRectMake(0, 0, 320, 480));
    log = std::make_shared<WebLoadLog>();
    web->setDelegate(log);
    loadFile("big.html");
    // Either load still finishes, with the short error page in place of the page.
    EXPECT_EQ(log->calls, (std::vector<std::string>{"start", "finish"}));
    EXPECT_EQ(web->pageText(), "网页太大，无法显示。");
  }
  // A page nested as deep as real pages go is laid out.
  std::string nested;
  for (int i = 0; i < 500; ++i) nested += "<div style=\"padding-left:1px\">";
  nested += "<span id=\"end\">底</span>";
  web->loadHTMLString(nested, nullptr);
  // 500 levels still show their text; the test waits, as the page may not be ready at once.
  EXPECT_TRUE(MainLoop::runUntil([&] { return web->pageText() == "底"; }));
}

TEST_F(UIWebViewTest, OnlyHttpAndHttpsAddressesReachTheLoader) {
  // The page's sheet and pictures use other schemes; only the page itself reaches the loader.
  serve({{"http://site.example/page.html",
          "<html><head><link rel=\"stylesheet\" href=\"ftp://site.example/s.css\"></head><body>"
          "<img src=\"gopher://site.example/p.png\"><img src=\"data:image/png;base64,AAAA\">"
          "<p>页</p></body></html>"}});
  web->loadRequest(
      std::make_shared<NSURLRequest>(NSURL::URLWithString("http://site.example/page.html")));
  ASSERT_TRUE(MainLoop::runUntil([&] { return !web->isLoading(); }));
  MainLoop::pump();
  EXPECT_EQ(web->pageText(), "页");
  ASSERT_EQ(requested.size(), 1u);
  for (const char* address : {"ftp://site.example/a.html", "mailto:someone@site.example",
                              "about:blank", "data:text/html,<p>x</p>", "gopher://site.example/"}) {
    SCOPED_TRACE(address);
    log->calls.clear();
    // navigate accepts the request, yet the load fails with -1002 without reaching the loader, and
    // the shown page stays.
    ASSERT_TRUE(web->navigate(std::make_shared<NSURLRequest>(NSURL::URLWithString(address))));
    ASSERT_TRUE(MainLoop::runUntil([&] { return !web->isLoading(); }));
    EXPECT_EQ(log->calls, (std::vector<std::string>{"start", "fail -1002"}));
    EXPECT_EQ(web->pageText(), "页");
  }
  EXPECT_EQ(requested.size(), 1u);
}

TEST_F(UIWebViewTest, TheBackListKeepsTheLastFiftyPagesAndEachNewPageOpensAtItsTop) {
  std::map<std::string, std::string> pages;
  std::string tall = "<div style=\"height:2000px\"></div>";
  // Sixty served pages, each 2000 high with a link to the next at its bottom.
  for (int i = 0; i < 60; ++i)
    pages["http://site.example/p" + std::to_string(i) + ".html"] =
        "<html><head><title>p" + std::to_string(i) + "</title></head><body>" + tall +
        "<a href=\"p" + std::to_string(i + 1) + ".html\">下一页</a></body></html>";
  serve(pages);
  web->loadRequest(
      std::make_shared<NSURLRequest>(NSURL::URLWithString("http://site.example/p0.html")));
  ASSERT_TRUE(MainLoop::runUntil([&] { return !web->isLoading(); }));
  for (int i = 1; i < 60; ++i) {
    // Each page is read to its end, where its link is.
    web->scroller()->setContentOffset(web->scroller()->maximumContentOffset());
    ASSERT_TRUE(web->followLink("下一页"));
    ASSERT_TRUE(MainLoop::runUntil([&] { return !web->isLoading(); }));
    ASSERT_EQ(web->pageTitle(), "p" + std::to_string(i));
    // Each new page opens at its top.
    ASSERT_EQ(web->scroller()->contentOffset().y, 0);
  }
  int backs = 0;
  while (web->canGoBack()) {
    web->goBack();
    ASSERT_TRUE(MainLoop::runUntil([&] { return !web->isLoading(); }));
    ++backs;
  }
  // 60 pages were visited and the back list keeps kMaxHistory of them, so going back stops at p10:
  // p10 to p59 is 50 pages, 49 steps back.
  EXPECT_EQ(backs, int(UIWebView::kMaxHistory) - 1);
  EXPECT_EQ(web->pageTitle(), "p10");
  // Each page came back where it was left: at its end.
  EXPECT_EQ(web->scroller()->contentOffset(), web->scroller()->maximumContentOffset());
}

TEST_F(UIWebViewTest, AVideoShowsItsFirstFrameUnderAPlayButtonAndAPressPlaysItOnceFullScreen) {
  write("clip.gif", writeGIF(threeFrameGIF()));
  // Only the start of a GIF, which does not decode.
  write("broken.gif", "GIF89a, but no more");
  auto window = showWindow();
  window->addSubview(web);
  std::vector<std::string> heard;
  auto center = NSNotificationCenter::defaultCenter();
  // The observers record entering and leaving full screen, in order.
  auto enter =
      center->addObserverForName(UIMoviePlayerControllerDidEnterFullscreenNotification, Value(),
                                 [&](const NSNotificationPtr&) { heard.push_back("enter"); });
  auto exit =
      center->addObserverForName(UIMoviePlayerControllerDidExitFullscreenNotification, Value(),
                                 [&](const NSNotificationPtr&) { heard.push_back("exit"); });
  web->loadHTMLString(
      "<html><body><p>片花</p><video id=\"clip\" src=\"clip.gif\" style=\"width:160px;"
      "height:90px\"><p>看不到视频</p></video><video id=\"broken\" src=\"broken.gif\"></video>"
      "</body></html>",
      NSURL::fileURLWithPath(folder.string() + "/"));
  // The fallback text inside a video is not part of the page text.
  EXPECT_EQ(web->pageText(), "片花");
  // Over each video's box, a black view with the clip's first frame and a plain button.
  auto page = web->page();
  std::vector<std::shared_ptr<UIView>> boxes;
  for (auto& v : web->documentView()->subviews())
    if (v->objectClass().name() == "UIWebMediaView") boxes.push_back(v);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0]->frame(), page->borderBox(page->elementById("clip")));
  // The second video has no size set and gets a 300 by 150 box.
  EXPECT_EQ(boxes[1]->frame().size, CGSizeMake(300, 150));
  auto playButton = [](const std::shared_ptr<UIView>& box) {
    for (auto& v : box->subviews())
      if (auto b = std::dynamic_pointer_cast<UIButton>(v)) return b;
    return std::shared_ptr<UIButton>();
  };
  auto play = playButton(boxes[0]);
  ASSERT_TRUE(play);
  const UIView& played = *play;
  // typeid on the referenced object checks the button is exactly a UIButton, not a subclass.
  EXPECT_EQ(typeid(played), typeid(UIButton));
  EXPECT_EQ(play->titleForState(UIControlStateNormal).value_or(""), "播放");
  // The box holds an image view for the first frame.
  EXPECT_NE(boxes[0]->dump().find("UIImageView"), std::string::npos);

  // A clip that does not decode does not play.
  playButton(boxes[1])->sendActionsForControlEvents(UIControlEventTouchUpInside);
  EXPECT_TRUE(heard.empty());

  // The press: full screen over the window, the frames in turn for their delays, then gone.
  play->sendActionsForControlEvents(UIControlEventTouchUpInside);
  EXPECT_EQ(heard, std::vector<std::string>{"enter"});
  // The player is the window's last subview and covers its bounds.
  auto player = window->subviews().back();
  EXPECT_EQ(player->objectClass().name(), "UIWebMoviePlayerView");
  EXPECT_EQ(player->frame(), window->bounds());
  auto shown = [&] {
    auto picture = std::dynamic_pointer_cast<UIImageView>(player->subviews().front());
    auto image = picture && picture->image() ? picture->image()->CGImage() : nullptr;
    if (!image) return std::string("none");
    // Reads the pixel at (2, 2) of the image shown; cairo stores each pixel as a native-endian
    // 32-bit word, so on little-endian machines byte 2 is red and byte 1 green.
    auto* p = cairo_image_surface_get_data(image->surface()) +
              2 * cairo_image_surface_get_stride(image->surface()) + 2 * 4;
    return p[2] > 200 && p[1] < 50   ? std::string("red")
           : p[1] > 200 && p[2] < 50 ? std::string("green")
                                     : std::string("other");
  };
  EXPECT_EQ(shown(), "red");
  // After 0.11 the second frame shows.
  MainLoop::advance(0.11);
  EXPECT_EQ(shown(), "green");
  play->sendActionsForControlEvents(UIControlEventTouchUpInside);  // playing: a press does nothing
  EXPECT_EQ(heard, std::vector<std::string>{"enter"});
  MainLoop::advance(0.2);
  // At 0.31 in all the player is still up; by 0.42 it is gone and exit was posted once.
  EXPECT_EQ(player->superview().get(), window.get());
  MainLoop::advance(0.11);
  EXPECT_EQ(player->superview(), nullptr);
  EXPECT_EQ(heard, (std::vector<std::string>{"enter", "exit"}));
  // The observers capture local variables, so they are removed before the test ends.
  center->removeObserver(enter);
  center->removeObserver(exit);
  web->removeFromSuperview();
}

TEST_F(UIWebViewTest, ALongPageIsDrawnInTilesNearWhatIsVisible) {
  std::string html = "<html><body style=\"margin:0\">";
  for (int i = 0; i < 200; ++i)
    html += "<p style=\"height:40px;margin:0;background:#888\">第" + std::to_string(i) + "段</p>";
  web->loadHTMLString(html, nullptr);
  EXPECT_GE(web->scroller()->contentSize().height, 8000);
  auto tiles = [&] {
    std::vector<CGFloat> tops;
    for (auto& v : web->documentView()->subviews())
      if (v->objectClass().name() == "UIWebTileView") tops.push_back(v->frame().origin.y);
    std::sort(tops.begin(), tops.end());
    return tops;
  };
  // Tiles are 512 high; at the top, only the two covering 0 to 1024 exist for the 480 high view.
  EXPECT_EQ(tiles(), (std::vector<CGFloat>{0, 512}));
  web->scroller()->setContentOffset(CGPointMake(0, 4000));
  // At offset 4000 the view shows 4000 to 4480, and the tiles covering 3072 to 5120 exist; those
  // near the top are gone.
  EXPECT_EQ(tiles(), (std::vector<CGFloat>{3072, 3584, 4096, 4608}));
  // #888 gray reads 136/255, about 0.53, so the paragraphs are drawn at the new offset.
  EXPECT_LT(pixelBrightness(CGPointMake(200, 10)), 0.6);
}

TEST_F(UIWebViewTest, APageShorterThanTheViewFillsItAlsoOnceTheViewHasGrown) {
  // As a screen shows a page, then fits the view between its bars: the page (and its ground)
  // goes down to the view's new bottom, with no band of the view's own white under it.
  web->setFrame(CGRectMake(0, 0, 320, 300));
  web->layoutIfNeeded();
  web->loadHTMLString("<html><body style=\"margin:0;background:#000\"><p>短</p></body></html>",
                      nullptr);
  // The document view fills the view's 300 height although the page is shorter.
  ASSERT_EQ(web->documentView()->frame().size.height, 300);
  // Growing, shrinking and growing again each set the document and content height to the view's.
  for (CGFloat height : {480.0, 200.0, 420.0}) {
    SCOPED_TRACE(height);
    web->setFrame(CGRectMake(0, 0, 320, height));
    web->layoutIfNeeded();
    EXPECT_EQ(web->documentView()->frame().size.height, height);
    EXPECT_EQ(web->scroller()->contentSize().height, height);
  }
}

// More than a frame's work: tens of thousands of paragraphs.
std::string costlyPage(const std::string& last) {
  std::string html = "<html><body>";
  // 4000 paragraphs, then one holding the given text, so tests can tell pages apart by their end.
  for (int i = 0; i < 4000; ++i) html += "<p>第" + std::to_string(i) + "段</p>";
  return html + "<p id=\"last\">" + last + "</p></body></html>";
}

TEST_F(UIWebViewTest, APageMoreCostlyThanAFrameIsMadeOnTheViewsWorkerAndTheNewestPageWins) {
  web->loadHTMLString("<p>先</p>", nullptr);
  EXPECT_EQ(web->pageText(), "先");
  // The view gives the costly page to its worker and returns; the page shows once made.
  web->loadHTMLString(costlyPage("完"), nullptr);
  // Right after the call the previous page still shows.
  EXPECT_EQ(web->pageText(), "先");
  ASSERT_TRUE(MainLoop::runUntil([&] { return web->pageText().ends_with("完"); }));
  // The page made on the worker is laid out at the view's width of 320.
  EXPECT_EQ(web->page()->width(), 320);
  // A page given after it wins over one still being made.
  web->loadHTMLString(costlyPage("旧"), nullptr);
  web->loadHTMLString("<p>新</p>", nullptr);
  // A small page shows at once, within the call.
  EXPECT_EQ(web->pageText(), "新");
  MainLoop::advance(1);
  // After a second of time, the loop is pumped until a pump does nothing; the older costly page,
  // made later, still does not replace the newer one.
  ASSERT_TRUE(MainLoop::runUntil([&] { return MainLoop::pump() == 0; }));
  EXPECT_EQ(web->pageText(), "新");
  // A load of a costly page finishes once it is made.
  serve({{"http://site.example/long.html", costlyPage("尾")}});
  web->loadRequest(
      std::make_shared<NSURLRequest>(NSURL::URLWithString("http://site.example/long.html")));
  ASSERT_TRUE(MainLoop::runUntil([&] { return !web->isLoading(); }));
  // The load reports finish only once the page is made.
  EXPECT_EQ(log->calls.back(), "finish");
  EXPECT_TRUE(web->pageText().ends_with("尾"));
  // Tables nine deep are made here, within a frame, but laid out again at a new width on the
  // worker (more than half a frame's work): the page stays as it was until then.
  std::string tables = "<p>表</p>";
  // Each round wraps the content so far in one more table, nine in all.
  for (int i = 0; i < 9; ++i) tables = "<table><tr><td>" + tables + "</td></tr></table>";
  web->loadHTMLString(tables, nullptr);
  auto wide = web->page();
  ASSERT_EQ(web->pageText(), "表");
  web->setFrame(CGRectMake(0, 0, 200, 480));
  web->layoutIfNeeded();
  // Right after the layout, the same page object is still shown.
  EXPECT_EQ(web->page(), wide);
  // The page laid out at 200 replaces it later.
  ASSERT_TRUE(MainLoop::runUntil([&] { return web->page()->width() == 200; }));
  EXPECT_EQ(web->pageText(), "表");
  EXPECT_EQ(web->documentView()->frame().size.width, 200);
}

TEST_F(UIWebViewTest, AStyleSheetThatImportsItselfIsReadOnceFromAFileAndFromTheLoader) {
  write("self.css", "@import url(\"self.css\"); p { margin-left: 30px }");
  write("page.html",
        "<html><head><link rel=\"stylesheet\" href=\"self.css\"></head>"
        "<body style=\"margin:0\"><p id=\"p\">段</p></body></html>");
  loadFile("page.html");
  EXPECT_EQ(log->calls, (std::vector<std::string>{"start", "finish"}));
  // The sheet applies once; importing itself does not loop.
  EXPECT_EQ(web->page()->borderBox(web->page()->elementById("p")).origin.x, 30);

  serve(
      {{"http://site.example/page.html",
        "<html><head><link rel=\"stylesheet\" href=\"a.css\"></head>"
        "<body style=\"margin:0\"><p id=\"p\">段</p></body></html>"},
       {"http://site.example/a.css", "@import \"b.css\"; p { margin-left: 10px }"},
       {"http://site.example/b.css", "@import \"a.css\"; @import \"b.css\"; p { padding: 2px }"}});
  web->loadRequest(
      std::make_shared<NSURLRequest>(NSURL::URLWithString("http://site.example/page.html")));
  ASSERT_TRUE(MainLoop::runUntil([&] { return !web->isLoading(); }));
  EXPECT_EQ(log->calls.back(), "finish");
  // a.css imports b.css and sets margin-left 10; b.css's padding does not move the border box.
  EXPECT_EQ(web->page()->borderBox(web->page()->elementById("p")).origin.x, 10);
  std::vector<std::string> asked;
  for (auto& r : requested) asked.push_back(r->URL()->absoluteString());
  // Each sheet is asked for once, though a.css and b.css import each other and b.css imports
  // itself.
  EXPECT_EQ(asked,
            (std::vector<std::string>{"http://site.example/page.html", "http://site.example/a.css",
                                      "http://site.example/b.css"}));
}

TEST_F(UIWebViewTest, RealPagesThatOnceEndedTheAppAreShownWithTheirControls) {
  // Documentation that Debian packages ship (scripts/setup installs them): their tables' column
  // elements are dropped by the engine once read.
  const char* pages[] = {
      "/usr/share/doc/ccache/manual.html",
      "/usr/share/doc/ninja-build/manual.html",
      "/usr/share/doc/shared-mime-info/shared-mime-info-spec.html/x34.html",
      "/usr/share/doc/xtrans-dev/xtrans.html",
  };
  for (const char* path : pages) {
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path << " is missing: scripts/setup installs it";
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // The page is read from the app's own folders, as a page the app keeps.
    write("real.html", bytes.str() + "<form><input name=\"q\" value=\"问\"></form>");
    web = std::make_shared<UIWebView>(CGRectMake(0, 0, 320, 480));
    // The log is reused, its calls cleared for each page.
    web->setDelegate(log);
    log->calls.clear();
    loadFile("real.html");
    EXPECT_EQ(log->calls, (std::vector<std::string>{"start", "finish"})) << path;
    EXPECT_GT(web->pageText().size(), 1000u) << path;
    EXPECT_FALSE(web->pageLinks().empty()) << path;
    auto field = std::dynamic_pointer_cast<UITextField>(web->controlView("q"));
    ASSERT_TRUE(field) << path;
    EXPECT_EQ(field->text(), "问") << path;
  }
}

}  // namespace

TEST_F(UIWebViewTest, AFieldBeingEditedComesUpAboveTheKeyboardAndThePageGoesBackAfter) {
  auto window = showWindow();
  window->addSubview(web);
  // The sign-in page's shape: the password field low on a page no taller than the screen.
  web->loadHTMLString(
      "<html><body style=\"margin:0\"><div style=\"height:280px\"></div><form action=\"/login\">"
      "<input id=\"user\" name=\"user\"><div style=\"height:20px\"></div>"
      "<input id=\"pass\" type=\"password\" name=\"pass\"></form></body></html>",
      NSURL::URLWithString("http://site.example/form.html"));
  auto user = std::dynamic_pointer_cast<UITextField>(web->controlView("user"));
  auto pass = std::dynamic_pointer_cast<UITextField>(web->controlView("pass"));
  ASSERT_TRUE(user && pass);
  // The keyboard's top on the 480 high screen.
  const CGFloat keyboardTop = 480 - UIKeyboard::kHeight;
  auto bottomOnScreen = [](const std::shared_ptr<UIView>& v) {
    // The view's bounds converted with a null target, to compare with the keyboard's top.
    return CGRectGetMaxY(v->convertRectToView(v->bounds(), nullptr));
  };
  ASSERT_GT(bottomOnScreen(pass), keyboardTop) << "the field starts under where the keyboard comes";
  EXPECT_EQ(web->scroller()->contentOffset().y, 0);

  // Editing one field and then the next keeps each above the keyboard.
  ASSERT_TRUE(user->becomeFirstResponder());
  // Half a second lets the keyboard come up and the page scroll.
  MainLoop::advance(0.5);
  EXPECT_LE(bottomOnScreen(user), keyboardTop);
  ASSERT_TRUE(pass->becomeFirstResponder());
  MainLoop::advance(0.5);
  EXPECT_LE(bottomOnScreen(pass), keyboardTop);
  EXPECT_GT(web->scroller()->contentOffset().y, 0);
  // Room is added under the page, which is no taller than the screen, so the field can be scrolled
  // up at all.
  EXPECT_GT(web->scroller()->contentInset().bottom, 0);

  // Done editing: the room under the page goes and the page comes back within its limits.
  pass->resignFirstResponder();
  MainLoop::advance(0.5);
  EXPECT_EQ(web->scroller()->contentInset().bottom, 0);
  EXPECT_LE(web->scroller()->contentOffset().y, web->scroller()->maximumContentOffset().y);
  web->removeFromSuperview();
}

// With the keyboard up for the first field, the reader drags the page until the controls under
// the keyboard show above it and taps them: each one tapped is edited where the tap found it (the
// page does not move under the finger), a text area as well as a field, and what is typed goes
// into each.
TEST_F(UIWebViewTest, ThePageScrollsEveryControlAboveTheKeyboardAndStaysWhereTheNextIsTapped) {
  auto window = showWindow();
  window->addSubview(web);
  web->loadHTMLString(
      "<html><body style=\"margin:0\"><div style=\"height:200px\"></div><form action=\"/post\">"
      "<input id=\"user\" name=\"user\"><div style=\"height:40px\"></div>"
      "<input id=\"pass\" type=\"password\" name=\"pass\"><div style=\"height:40px\"></div>"
      "<textarea id=\"note\" name=\"note\"></textarea></form></body></html>",
      NSURL::URLWithString("http://site.example/form.html"));
  auto user = std::dynamic_pointer_cast<UITextField>(web->controlView("user"));
  auto pass = std::dynamic_pointer_cast<UITextField>(web->controlView("pass"));
  auto note = std::dynamic_pointer_cast<UITextView>(web->controlView("note"));
  ASSERT_TRUE(user && pass && note);
  const CGFloat keyboardTop = 480 - UIKeyboard::kHeight;
  auto onScreen = [](const std::shared_ptr<UIView>& v) {
    return v->convertRectToView(v->bounds(), nullptr);
  };
  auto value = [&](const char* id) {
    return web->stringByEvaluatingJavaScriptFromString(std::string("document.getElementById('") +
                                                       id + "').value");
  };

  // A tap on the field starts editing it.
  ASSERT_TRUE(ScreenDriver::tap(user));
  ScreenDriver::wait(0.5);
  ASSERT_TRUE(user->isFirstResponder());
  ScreenDriver::typeText("reader");
  // The field being edited sits above the keyboard.
  EXPECT_LE(CGRectGetMaxY(onScreen(user)), keyboardTop);
  ASSERT_GT(CGRectGetMaxY(onScreen(note)), keyboardTop) << "the text area starts under the keys";

  // A drag on the page, above the fields, brings the rest of the page up.
  ASSERT_TRUE(ScreenDriver::drag(CGPointMake(160, 120), CGPointMake(160, 20)));
  // Three seconds let the scroll settle.
  ScreenDriver::wait(3);
  ASSERT_LE(CGRectGetMaxY(onScreen(note)), keyboardTop) << "the page cannot be scrolled that far";
  const CGRect noteBefore = onScreen(note);
  ASSERT_TRUE(ScreenDriver::tap(note));
  ScreenDriver::wait(0.5);
  ASSERT_TRUE(note->isFirstResponder());
  // Tapping a control already above the keyboard leaves the page where it is.
  EXPECT_EQ(onScreen(note).origin.y, noteBefore.origin.y);
  ScreenDriver::typeText("note");

  const CGRect passBefore = onScreen(pass);
  ASSERT_LE(CGRectGetMaxY(passBefore), keyboardTop);
  ASSERT_TRUE(ScreenDriver::tap(pass));
  ScreenDriver::wait(0.5);
  ASSERT_TRUE(pass->isFirstResponder());
  EXPECT_EQ(onScreen(pass).origin.y, passBefore.origin.y);
  ScreenDriver::typeText("secret");
  // What was typed reads back through scripts as each control's value.
  EXPECT_EQ(value("user"), "reader");
  EXPECT_EQ(value("pass"), "secret");
  EXPECT_EQ(value("note"), "note");

  // The keyboard goes down and the room under the page with it.
  pass->resignFirstResponder();
  ScreenDriver::wait(0.5);
  EXPECT_EQ(web->scroller()->contentInset().bottom, 0);
  EXPECT_LE(web->scroller()->contentOffset().y, web->scroller()->maximumContentOffset().y);
  web->removeFromSuperview();
}

// A text area low on the page comes up above the keyboard when it is edited, as a field does.
TEST_F(UIWebViewTest, ATextAreaBeingEditedComesUpAboveTheKeyboard) {
  auto window = showWindow();
  window->addSubview(web);
  web->loadHTMLString(
      "<html><body style=\"margin:0\"><div style=\"height:360px\"></div>"
      "<form><textarea id=\"note\" name=\"note\"></textarea></form></body></html>",
      NSURL::URLWithString("http://site.example/form.html"));
  auto note = std::dynamic_pointer_cast<UITextView>(web->controlView("note"));
  ASSERT_TRUE(note);
  auto bottom = [&] { return CGRectGetMaxY(note->convertRectToView(note->bounds(), nullptr)); };
  // The text area starts below the keyboard's top.
  ASSERT_GT(bottom(), 480 - UIKeyboard::kHeight);
  ASSERT_TRUE(ScreenDriver::tap(note));
  ScreenDriver::wait(0.5);
  ASSERT_TRUE(note->isFirstResponder());
  // Editing brings its bottom above the keyboard's top.
  EXPECT_LE(bottom(), 480 - UIKeyboard::kHeight);
  web->removeFromSuperview();
}
