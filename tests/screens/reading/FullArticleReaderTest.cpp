// The full-article reader on a shown window with the local content server: the page from its
// local file, the stylesheet kept in one local file and checked once a day (a 304 keeps it, an
// error page never replaces it), keeping the article for later, the share sheet waiting for the
// platform account, links, the night style, and leaving by a drag that scrolls nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CFNetwork/CFNetworkConfiguration.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSDate.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSURL.h"
#include "Foundation/NSUserDefaults.h"
#include "UIKit/UIActionSheet.h"
#include "UIKit/UIAlertView.h"
#include "UIKit/UIButton.h"
#include "core/NSConfig.h"
#include "core/NSGlobe.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/UIBkImageView.h"
#include "core/UIFilePath.h"
#include "model/NSLoginData.h"
#include "model/OriginalArticle.h"
#include "net/api/ClientPlatformAccount.h"
#include "screens/reading/FullArticleViewController.h"
#include "support/BusRecorder.h"
#include "support/ShownFeedback.h"
#include "support/SourceTree.h"
#include "support/TestHTTPServer.h"
#include "support/ui/GoldenImage.h"
#include "support/ui/ScreenTest.h"
#include "support/ui/WebPageSide.h"
#include "ui/web/UIComWebViewCtrl.h"

namespace {

constexpr const char* kLink = "http://t.ziza.example/Rt3xP9";
constexpr const char* kOtherLink = "http://t.ziza.example/Hc8wN4";
constexpr const char* kThirdLink = "http://t.ziza.example/Mb7kQ2";

class LoggedIn : public ClientPlatformAccount {
 public:
  bool isLoggedIn() override { return true; }
  bool isAuthorizeExpired() override { return false; }
  bool isAccountTimeOut() override { return false; }
  void logIn() override {}
};

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class FullArticleReaderTest : public ScreenTest {
 protected:
  // A reading page as the content server prepares it, naming the stylesheet at `css`.
  static std::string page(const std::string& title, const std::string& css) {
    std::string html = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\" />\n<title>" +
                       title + "</title>\n";
    if (!css.empty())
      html += "<link rel=\"stylesheet\" type=\"text/css\" href=\"" + css + "\" />\n";
    html += "</head>\n<body>\n<div id=\"readOverlay\" class=\"style-newspaper\">\n<h1>" + title +
            "</h1>\n<p>正文第一段。</p>\n<p><a href=\"http://t.ziza.example/Hc8wN4\">相关阅读</a>"
            "</p>\n<p><a href=\"https://t.ziza.example/Lq5vZ1\">安全链接</a></p>\n</div>\n"
            "</body>\n</html>\n";
    return html;
  }
  std::string remoteCss() const { return content.url("/css/readability.css"); }

  // Every article built here shares the same title and source; statusId defaults to 10038, the
  // second value the opening log is expected to carry in the first test.
  std::shared_ptr<OriginalArticle> article(const std::string& link, int64_t statusId = 10038) {
    auto a = OriginalArticle::initWithURL(link);
    a->title = "贝乐宝完成新一轮融资";
    a->source = "行业网";
    a->statusId = statusId;
    return a;
  }
  // The optional returned by localHTMLFilePath is dereferenced unchecked, so each link used here
  // must map to a local page path.
  static std::string pagePath(const std::string& link) {
    return *UIFilePath::localHTMLFilePath(link);
  }
  // ASSERT_TRUE inside a void helper ends only this helper on failure, not the test that called
  // it, so a failed write shows up as a later failure in that test.
  static void writePage(const std::string& link, const std::string& html) {
    ASSERT_TRUE(UIFilePath::writeFile(pagePath(link), html));
  }

  // Pushes a reader of the article's cached page and waits until the page has loaded.
  std::shared_ptr<FullArticleViewController> open(std::shared_ptr<OriginalArticle> a,
                                                  bool fromLater = false) {
    // setReadFromChannel gets the fromLater flag; the first test shows that true makes the reader
    // load the read-later copy and show a delete button instead of the readLater one.
    auto reader = std::make_shared<FullArticleViewController>();
    reader->setReadFromChannel(fromLater);
    reader->setArticle(std::move(a));
    show(reader);
    // The predicate also accepts a reader with no web view, and EXPECT rather than ASSERT records
    // a timeout yet still returns the reader, so every caller gets a reader back.
    EXPECT_TRUE(MainLoop::runUntil(
        [&] { return !reader->articleWebView() || !reader->articleWebView()->isLoading(); }));
    return reader;
  }
  // Gives a stylesheet fetch, had one started, the time to end (real time: the engine's).
  static void settleCss() {
    // The simulated clock moves 0.1 s, then the loop runs in real time for a full 0.5 s because
    // the predicate never holds; a fetch slower than that is not awaited.
    MainLoop::advance(0.1);
    MainLoop::runUntil([] { return false; }, 0.5);
  }
  // The content server's recorded requests at the stylesheet path, in arrival order, which is why
  // the third one is read as index 2.
  std::vector<zept::server::RecordedRequest> cssRequests() const {
    return content.requests("/css/readability.css");
  }
  // The reader stores its last stylesheet check here in seconds since 1970; an unset key reads as
  // 0, which the bad-pages test expects after a missing page.
  static double checkTime() {
    return NSUserDefaults::standardUserDefaults()->doubleForKey(
        FullArticleViewController::kCssCheckTimeKey);
  }
  // Same unit as checkTime, so the two can be compared with a 5 second tolerance.
  static double now() { return NSDate::timeIntervalSince1970(NSDate::date()); }
};

TEST_F(FullArticleReaderTest, ThePageShowsFullScreenWithItsBarAndTheOpeningIsLogged) {
  writePage(kLink, page("贝乐宝完成新一轮融资", remoteCss()));
  auto bus = BusRecorder::observing({kLogAction});
  auto reader = open(article(kLink));
  std::string dump = reader->view()->dump();
  // The web view fills the 320 by 460 area and the bar, 44 high at y 416, ends at its bottom.
  EXPECT_NE(dump.find("UIYBWebView frame=(0 0; 320 460)"), std::string::npos) << dump;
  // The bar's x follows its count of 44-point buttons: three give 320 − 3 × 44 = 188, the
  // read-later copy's four give 320 − 4 × 44 = 144.
  EXPECT_NE(dump.find("UIView frame=(188 416; 320 44)"), std::string::npos) << dump;
  for (const char* button : {"UIButton frame=(0 0; 44 44) image=\"returnBtn\"",
                             "UIButton frame=(44 0; 44 44) image=\"shareArticle\"",
                             "UIButton frame=(88 0; 44 44) image=\"originalRead\"",
                             "UIButton frame=(280 0; 40 60) image=\"readLater\""})
    EXPECT_NE(dump.find(button), std::string::npos) << button << "\n" << dump;
  EXPECT_EQ(dump.find("deleteArticle"), std::string::npos) << dump;
  EXPECT_NE(reader->articleWebView()->pageText().find("正文第一段。"), std::string::npos);
  // Opening logs exactly once, with the data texts "21" and the article's statusId, 10038 by
  // default.
  ASSERT_EQ(bus->count(kLogAction, FullArticleViewController::kPageOpened), 1);
  EXPECT_EQ(BusRecorder::texts(bus->posts.back().data), (std::vector<std::string>{"21", "10038"}));

  // The read-later copy has the delete button too: four buttons from x 144.
  ASSERT_TRUE(
      UIFilePath::writeFile(*UIFilePath::readLaterHTMLFilePath(kOtherLink), page("稍后阅读", "")));
  auto later = open(article(kOtherLink), true);
  dump = later->view()->dump();
  EXPECT_NE(dump.find("UIView frame=(144 416; 320 44)"), std::string::npos) << dump;
  EXPECT_NE(dump.find("UIButton frame=(44 0; 44 44) image=\"deleteArticle@2x\""), std::string::npos)
      << dump;
  EXPECT_EQ(dump.find("readLater"), std::string::npos) << dump;
  EXPECT_NE(later->articleWebView()->pageText().find("稍后阅读"), std::string::npos);
}

TEST_F(FullArticleReaderTest, TheStylesheetIsFetchedOnceADayAndA304KeepsTheLocalFile) {
  const std::string local = UIFilePath::cssFilePath();
  // The stylesheet must not exist yet, so the first opening below behaves as the first after
  // installation.
  ASSERT_FALSE(std::filesystem::exists(local));

  // The first page after installation keeps its remote link and fetches the stylesheet plainly.
  writePage(kLink, page("第一篇", remoteCss()));
  auto first = open(article(kLink));
  // Without a local file the page keeps its remote href, and cssFilePath reports that remote
  // address.
  EXPECT_EQ(first->cssFilePath(), remoteCss());
  EXPECT_NE(readAll(pagePath(kLink)).find(remoteCss()), std::string::npos);
  // The page asks for it too, to draw with it.
  ASSERT_TRUE(MainLoop::runUntil(
      [&] { return std::filesystem::exists(local) && cssRequests().size() == 2; }));
  for (const auto& request : cssRequests()) EXPECT_EQ(request.header("If-Modified-Since"), "");
  EXPECT_NEAR(checkTime(), now(), 5);
  const std::string stylesheet = readAll(local);
  EXPECT_FALSE(stylesheet.empty());

  // The next page the same day is rewritten to the local file and fetches nothing.
  writePage(kOtherLink, page("第二篇", remoteCss()));
  auto second = open(article(kOtherLink));
  settleCss();
  std::string rewritten = readAll(pagePath(kOtherLink));
  EXPECT_EQ(rewritten.find(remoteCss()), std::string::npos);
  EXPECT_NE(rewritten.find("href=\"" + local + "\""), std::string::npos) << rewritten;
  EXPECT_EQ(cssRequests().size(), 2u);
  // A page already rewritten is left as it is.
  auto again = open(article(kOtherLink));
  EXPECT_EQ(again->cssFilePath(), local);
  EXPECT_EQ(readAll(pagePath(kOtherLink)), rewritten);

  // A day later the check asks with the file's date; the server's 304 keeps the file.
  NSUserDefaults::standardUserDefaults()->setDouble(
      now() - FullArticleViewController::kCssCheckInterval - 1,
      FullArticleViewController::kCssCheckTimeKey);
  auto stamp = std::filesystem::last_write_time(local);
  // The expected header is built from the local file's modification date in GMT with an English
  // locale; the day uses "d", without a leading zero, so the reader's header must be formatted the
  // same way.
  NSDateFormatter formatter;
  formatter.setDateFormat("EEE, d MMM yyyy HH:mm:ss");
  formatter.setLocale("en_US");
  formatter.setTimeZone(*NSTimeZone::timeZoneWithName("GMT"));
  Value modified =
      NSFileManager::defaultManager().attributesOfItemAtPath(local)[NSFileModificationDate];
  const std::string since = formatter.stringFromDate(NSDateValue{modified.dateSeconds()}) + " GMT";
  writePage(kThirdLink, page("第三篇", remoteCss()));
  open(article(kThirdLink));
  // The third request is the conditional check made by the third page's opening.
  ASSERT_TRUE(MainLoop::runUntil([&] { return cssRequests().size() == 3; }));
  settleCss();
  EXPECT_EQ(cssRequests()[2].header("If-Modified-Since"), since);
  // A 304 answer leaves both the content and the modification time of the local file untouched,
  // while the check time is still renewed.
  EXPECT_EQ(readAll(local), stylesheet);
  EXPECT_EQ(std::filesystem::last_write_time(local), stamp);
  EXPECT_NEAR(checkTime(), now(), 5);
}

TEST_F(FullArticleReaderTest, BadPagesAndBadStylesheetAnswersChangeNothing) {
  // A missing page: an empty web view, no prompt, no request.
  auto missing = open(article(kLink));
  EXPECT_EQ(missing->articleWebView()->pageText(), "");
  EXPECT_FALSE(missing->articleWebView()->request());
  EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
  settleCss();
  EXPECT_TRUE(cssRequests().empty());
  // A missing page stores no check time: the key still reads 0.
  EXPECT_EQ(checkTime(), 0);

  // No stylesheet link: no request, the check time stored all the same.
  writePage(kOtherLink, page("无样式", ""));
  auto bare = open(article(kOtherLink));
  settleCss();
  EXPECT_EQ(bare->cssFilePath(), "");
  EXPECT_TRUE(cssRequests().empty());
  EXPECT_NEAR(checkTime(), now(), 5);

  // An error answer never takes the local stylesheet's place.
  const std::string local = UIFilePath::cssFilePath();
  const std::string kept = "body { color: #333; }\n";
  ASSERT_TRUE(UIFilePath::writeFile(local, kept));
  // A separate server lets each round set its own answer status at /readability.css, and the page
  // links to it directly.
  testsupport::TestHTTPServer css;
  // Each status answers with a small HTML body, and in every case the local stylesheet must keep
  // its earlier text.
  for (int status : {404, 500, 302}) {
    SCOPED_TRACE(status);
    css.on("/readability.css",
           testsupport::TestHTTPReply::text("<html>" + std::to_string(status) + "</html>", status));
    size_t before = css.requestCount();
    // Resetting the check time to 0 before each round makes that round's opening due, so each
    // round makes a fresh request.
    NSUserDefaults::standardUserDefaults()->setDouble(0,
                                                      FullArticleViewController::kCssCheckTimeKey);
    writePage(kThirdLink, page("错误", css.url("/readability.css")));
    auto reader = open(article(kThirdLink));
    // requestCount grows across rounds, so each round waits for one request more than it counted
    // before opening.
    ASSERT_TRUE(css.waitForRequests(before + 1, 5));
    settleCss();
    EXPECT_EQ(readAll(local), kept);
  }
}

TEST_F(FullArticleReaderTest, ReadLaterKeepsTheArticleOnce) {
  writePage(kLink, page("贝乐宝完成新一轮融资", ""));
  auto reader = open(article(kLink));
  // The recorder is attached after opening, so the opening log is not counted among the logs
  // checked below.
  auto bus = BusRecorder::observing({kLogAction, kArticleAdded});
  ASSERT_TRUE(ScreenDriver::tapLabel("稍后阅读"));
  EXPECT_EQ(ShownFeedback::shownPrompt(), "添加稍后阅读成功。");
  EXPECT_EQ(bus->count(kArticleAdded), 1);
  ASSERT_EQ(bus->count(kLogAction, FullArticleViewController::kAddedToReadLater), 1);
  ASSERT_TRUE(OriginalArticle::articleWithURL(kLink));
  // After a successful add, the read button's normal image is readAdded.
  EXPECT_EQ(reader->readButton()->imageForState(UIControlStateNormal)->name(), "readAdded");
  // It no longer acts.
  MainLoop::advance(3);
  // A second tap, three seconds later, neither posts another addition nor stores a second item.
  ASSERT_TRUE(ScreenDriver::tapLabel("稍后阅读"));
  EXPECT_EQ(bus->count(kArticleAdded), 1);
  EXPECT_EQ(OriginalArticle::articleItems()->size(), 1u);

  // A reader opened on a kept article shows it kept from the start.
  auto kept = open(article(kLink));
  EXPECT_EQ(kept->readButton()->imageForState(UIControlStateNormal)->name(), "readAdded");
}

TEST_F(FullArticleReaderTest, TheReadLaterCopyCanBeDeletedAfterTheQuestion) {
  auto a = article(kLink);
  writePage(kLink, page("贝乐宝完成新一轮融资", ""));
  // The article is stored first, so the delete has an entry to remove.
  ASSERT_TRUE(OriginalArticle::addArticle(*a));
  auto reader = open(a, true);
  auto bus = BusRecorder::observing({kLogAction, kArticleDeleted});

  // "取消" keeps it.
  ASSERT_TRUE(ScreenDriver::tapLabel("删除文章"));
  MainLoop::advance(0.5);
  auto alerts = UIAlertView::visibleAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0]->title(), "删除文章");
  EXPECT_EQ(alerts[0]->message(), "确定把文章从稍后阅读频道中移除吗？");
  // Cancelling keeps the stored article and leaves the reader on top.
  ASSERT_TRUE(alerts[0]->tapButtonAtIndex(alerts[0]->cancelButtonIndex()));
  MainLoop::advance(0.5);
  EXPECT_TRUE(OriginalArticle::articleWithURL(kLink));
  EXPECT_EQ(top(), reader);

  // "确定" removes it, says so, logs 18, leaves the reader and tells the lists.
  ASSERT_TRUE(ScreenDriver::tapLabel("删除文章"));
  MainLoop::advance(0.5);
  alerts = UIAlertView::visibleAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  // The first other button is the confirmation: it removes the entry, shows a prompt, logs once
  // and posts kArticleDeleted once.
  ASSERT_TRUE(alerts[0]->tapButtonAtIndex(alerts[0]->firstOtherButtonIndex()));
  EXPECT_EQ(ShownFeedback::shownPrompt(), "删除文章成功。");
  EXPECT_FALSE(OriginalArticle::articleWithURL(kLink));
  EXPECT_EQ(bus->count(kLogAction, FullArticleViewController::kRemovedFromReadLater), 1);
  EXPECT_EQ(bus->count(kArticleDeleted), 1);
  // A second later the reader has been popped and the root is on top again.
  MainLoop::advance(1);
  EXPECT_EQ(top(), root);
}

TEST_F(FullArticleReaderTest, LumiMailAndTheWebPageGoWhereTheyShouldAndAreLogged) {
  auto& lumi = record<OpenLumiShare>();
  auto& mail = record<OpenMailShare>();
  writePage(kLink, page("贝乐宝完成新一轮融资", ""));
  auto reader = open(article(kLink));
  auto bus = BusRecorder::observing({kLogAction});
  // The helper taps the share label, waits for the sheet, taps the entry by its text and waits
  // again; an ASSERT inside it returns only from the lambda.
  auto share = [&](const char* entry) {
    ASSERT_TRUE(ScreenDriver::tapLabel("分享文章"));
    MainLoop::advance(0.5);
    ASSERT_TRUE(ScreenDriver::tapText(entry));
    MainLoop::advance(0.5);
  };
  share("通过路米分享");
  ASSERT_EQ(lumi.size(), 1u);
  EXPECT_EQ(lumi[0].article, reader->article());
  share("通过邮件分享");
  ASSERT_EQ(mail.size(), 1u);
  EXPECT_EQ(mail[0].article, reader->article());
  // The mail share is not marked as from read-later, and its weak delegate points at the reader
  // itself.
  EXPECT_FALSE(mail[0].fromLater);
  EXPECT_EQ(mail[0].delegate.lock().get(), static_cast<SendMailDelegate*>(reader.get()));
  EXPECT_EQ(bus->count(kLogAction, FullArticleViewController::kSharedByMail), 1);
  // Cancelling the sheet opens neither share, so the combined count stays at 2.
  share("取消");
  EXPECT_EQ(lumi.size() + mail.size(), 2u);

  // The web page opens in the general web screen, logged 23.
  ASSERT_TRUE(ScreenDriver::tapLabel("阅读原文"));
  MainLoop::advance(1);
  // Reading the web page pushes a UIComWebViewCtrl on top of the reader.
  EXPECT_NE(std::dynamic_pointer_cast<UIComWebViewCtrl>(top()), nullptr);
  EXPECT_EQ(bus->count(kLogAction, FullArticleViewController::kWebPageOpened), 1);
}

TEST_F(FullArticleReaderTest, TheMicroblogShareWaitsForTheAccountThenOpensTheComposer) {
  auto login = std::make_shared<NSLoginData>();
  // With this flag set in the login config, the sheet offers the microblog share at index 0, with
  // cancel at index 3.
  login->isShardOdozuEdit = true;
  NSConfig::engine()->setConfig(login);
  auto& composers = record<OpenStatusComposer>();
  writePage(kLink, page("贝乐宝完成新一轮融资", ""));
  auto reader = open(article(kLink));
  auto bus = BusRecorder::observing({kLogAction});

  ASSERT_TRUE(ScreenDriver::tapLabel("分享文章"));
  MainLoop::advance(0.5);
  auto sheets = UIActionSheet::visibleActionSheets();
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(sheets[0]->title(), "分享文章");
  EXPECT_EQ(sheets[0]->buttonTitleAtIndex(0), "通过紫扎微博分享");
  EXPECT_EQ(sheets[0]->cancelButtonIndex(), 3);
  // Without a current account the tap shows one alert and opens no composer, while evenItem holds
  // an array; dismissing the alert with cancel keeps it held.
  auto shareWithoutAccount = [&] {
    ASSERT_TRUE(ScreenDriver::tapText("通过紫扎微博分享"));
    MainLoop::advance(0.5);
    // Unbound: the bind prompt, the share kept.
    EXPECT_EQ(UIAlertView::visibleAlerts().size(), 1u);
    EXPECT_TRUE(composers.empty());
    EXPECT_TRUE(reader->evenItem().isArray());
    for (auto& alert : UIAlertView::visibleAlerts())
      alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), false);
    MainLoop::advance(0.5);
  };
  shareWithoutAccount();
  // The bind of another waiting act drops the share.
  postNotification(kBindAccountOk, Value(), 155);
  EXPECT_TRUE(reader->evenItem().isNil());
  EXPECT_TRUE(composers.empty());

  ASSERT_TRUE(ScreenDriver::tapLabel("分享文章"));
  MainLoop::advance(0.5);
  shareWithoutAccount();
  // An account that reports itself logged in is installed before the 137 bind, so the held share
  // goes ahead and opens the composer.
  ClientPlatformAccount::setCurrent(std::make_shared<LoggedIn>());
  postNotification(kBindAccountOk, Value(), 137);
  ASSERT_EQ(composers.size(), 1u);
  EXPECT_EQ(composers[0].type, 10);
  EXPECT_EQ(composers[0].title, "分享文章");
  // The composer text joins the prefix, the article title, a space, the link and a sign-off naming
  // the localized product name.
  EXPECT_EQ(composers[0].text, std::string("好文推荐:贝乐宝完成新一轮融资 ") + kLink +
                                   " 分享自：@" + NSLocalizedString("PRODUCTNAME"));
  EXPECT_TRUE(composers[0].hidesNavigationBar);
  EXPECT_TRUE(composers[0].checkText);
  EXPECT_EQ(bus->count(kLogAction, FullArticleViewController::kSharedToPlatform), 1);
  EXPECT_TRUE(reader->evenItem().isNil());
  // Nothing pending any more: a second bind does nothing.
  postNotification(kBindAccountOk, Value(), 137);
  EXPECT_EQ(composers.size(), 1u);
}

TEST_F(FullArticleReaderTest, AnHttpLinkOpensTheModalPageAndOtherLinksLoadInPlace) {
  auto& pages = record<OpenModalWebPage>();
  // The service's short links are on this machine, as start-up maps them.
  CFNetworkMapHost("t.ziza.example", 0, "127.0.0.1", content.port());
  writePage(kLink, page("贝乐宝完成新一轮融资", ""));
  auto reader = open(article(kLink));
  auto web = reader->articleWebView();
  // The http link is intercepted: followLink returns false, one modal page is recorded with
  // kOtherLink, and the web view stays on its local file URL.
  EXPECT_FALSE(web->followLink("相关阅读"));
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].request->URL()->absoluteString(), kOtherLink);
  EXPECT_TRUE(web->request()->URL()->isFileURL());
  // The https link loads in place, returning true, and records no modal page.
  EXPECT_TRUE(web->followLink("安全链接"));
  EXPECT_EQ(web->request()->URL()->absoluteString(), "https://t.ziza.example/Lq5vZ1");
  EXPECT_EQ(pages.size(), 1u);
  CFNetworkRemoveHostMappings();
}

TEST_F(FullArticleReaderTest, TheNightThemeSwitchesThePageToItsNightStyleAfterEachLoad) {
  UIBkImageView::setThemeBarImage(2);
  writePage(kLink, page("夜间", ""));
  // The script log exists before opening, so it catches the script run on the very first load.
  WebScriptLog scripts;
  auto reader = open(article(kLink));
  const std::string script =
      "var mainDiv = document.getElementById('readOverlay');"
      "mainDiv.setAttribute('class','style-ebook');";
  // Each finished load runs the same class-switching script once: one after opening, two after a
  // reload.
  EXPECT_EQ(scripts.of(*reader->articleWebView()), std::vector<std::string>{script});
  reader->articleWebView()->reload();
  ASSERT_TRUE(MainLoop::runUntil([&] { return !reader->articleWebView()->isLoading(); }));
  EXPECT_EQ(scripts.of(*reader->articleWebView()), (std::vector<std::string>{script, script}));

  UIBkImageView::setThemeBarImage(1);
  auto day = open(article(kLink));
  // With theme 1 set, a new reader runs no script at all.
  EXPECT_TRUE(scripts.of(*day->articleWebView()).empty());
}

// The reader's page as the content server writes it, with the server's reading style sheet kept
// locally: by day, in the night theme (its script turns the page dark) and at the large font.
TEST_F(FullArticleReaderTest, ThePageIsDrawnInItsStyleByDayAtNightAndAtTheLargeFont) {
  // The server's own stylesheet is copied to the local path the page's href names, so the page is
  // drawn with the real style.
  std::ifstream sheet(testsupport::inSourceTree("server/data/readability.css"));
  std::stringstream css;
  css << sheet.rdbuf();
  ASSERT_TRUE(UIFilePath::writeFile(UIFilePath::cssFilePath(), css.str()));
  std::string html =
      "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\" />\n<title>贝乐宝新一轮融资背后"
      "</title>\n<link rel=\"stylesheet\" type=\"text/css\" href=\"" +
      UIFilePath::cssFilePath() +
      "\" />\n</head>\n<body>\n<div id=\"readOverlay\" class=\"style-newspaper\">\n"
      "<div id=\"readInner\">\n<h1>贝乐宝新一轮融资背后：国产纸尿裤的突围之路</h1>\n"
      "<div class=\"byline\">孕婴童资讯网 · 周晓 · 2013-06-06 15:10</div>\n"
      "<p>纸尿裤品牌贝乐宝近日宣布完成数亿元新一轮融资。公司表示，资金将主要用于智能工厂建设和"
      "线下渠道拓展，其中智能工厂投产后单线日产能将提升一倍。</p>\n"
      "<p>业内人士分析，国产品牌正在借助电商和母婴连锁渠道缩小与外资品牌的差距，价格与口碑"
      "成为竞争的关键。</p>\n<div class=\"origin\"><a href=\"http://t.ziza.example/Rt3xP9\">"
      "阅读原文</a></div>\n</div>\n</div>\n</body>\n</html>\n";
  writePage(kLink, html);
  // The frame is read at twice the point size with 4 bytes a pixel, and the first three bytes are
  // averaged over 255: point (10, 300) reads row 600 at byte 80, giving 0 for black and 1 for
  // white.
  auto brightness = [&](CGPoint at) {
    auto frame = window->compositeFrame();
    auto* pixels = static_cast<const uint8_t*>(cairo_image_surface_get_data(frame->surface()));
    int stride = cairo_image_surface_get_stride(frame->surface());
    const uint8_t* p = pixels + int(at.y * 2) * stride + int(at.x * 2) * 4;
    return (p[0] + p[1] + p[2]) / (3 * 255.0);
  };

  auto day = open(article(kLink));
  MainLoop::advance(1);
  EXPECT_GT(brightness(CGPointMake(10, 300)), 0.9);
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "reader_day"));
  // The height of readInner at the normal font is kept for comparison with the large font below.
  CGFloat dayParagraph = day->articleWebView()
                             ->page()
                             ->borderBox(day->articleWebView()->page()->elementById("readInner"))
                             .size.height;

  UIBkImageView::setThemeBarImage(2);
  auto night = open(article(kLink));
  MainLoop::advance(1);
  EXPECT_EQ(night->articleWebView()->stringByEvaluatingJavaScriptFromString(
                "document.getElementById('readOverlay').getAttribute('class')"),
            "style-ebook");
  EXPECT_LT(brightness(CGPointMake(10, 300)), 0.2);
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "reader_night"));
  // Theme 1 is restored before the next reader, so the large-font frame is not also drawn at
  // night.
  UIBkImageView::setThemeBarImage(1);

  // With the setting changed by (0, 6), readInner carries the font-large class and grows taller
  // than by day; (1, 6) is set at the end.
  UIBkImageView::changeCurIntSelect(0, 6);
  auto large = open(article(kLink));
  MainLoop::advance(1);
  auto page = large->articleWebView()->page();
  EXPECT_EQ(large->articleWebView()->stringByEvaluatingJavaScriptFromString(
                "document.getElementById('readInner').getAttribute('class')"),
            "font-large");
  EXPECT_GT(page->borderBox(page->elementById("readInner")).size.height, dayParagraph);
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "reader_large_font"));
  UIBkImageView::changeCurIntSelect(1, 6);
}

TEST_F(FullArticleReaderTest, ADragThatScrollsNothingClosesTheReaderAndOneThatScrollsDoesNot) {
  std::string html = page("很长的一页", "");
  std::string paragraphs;
  for (int i = 0; i < 60; ++i) paragraphs += "<p>第" + std::to_string(i) + "段。</p>\n";
  // Replacing zero characters at the first "</div>" inserts the sixty paragraphs inside
  // readOverlay, making the page taller than the 460-point view.
  html.replace(html.find("</div>"), 0, paragraphs);
  writePage(kLink, html);
  auto reader = open(article(kLink));
  ASSERT_GT(reader->articleWebView()->scroller()->contentSize().height, 460);

  // A drag just past where the page starts to follow the finger scrolls it by a point or two
  // before the finger lifts: the reader stays.
  ASSERT_TRUE(ScreenDriver::drag(CGPointMake(160, 300), CGPointMake(160, 288), 0.3));
  MainLoop::advance(1);
  ASSERT_EQ(top(), reader);
  EXPECT_GE(reader->articleWebView()->scroller()->contentOffset().y, 1);

  // A sideways stroke over a page that fits the width scrolls nothing: the reader closes.
  ASSERT_TRUE(ScreenDriver::drag(CGPointMake(100, 300), CGPointMake(160, 300), 0.3));
  MainLoop::advance(1);
  EXPECT_EQ(top(), root);
}

}  // namespace
