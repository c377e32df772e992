// The mail share as the user meets it: the composer presented on the sharing screen with the
// subject and the HTML body of a status (its texts escaped), of an article's cached page or of a
// free message; the prompt and the delegate's sendEmailOver: when it ends; the outbox; and the
// "mailto:" address opened when the device cannot send mail.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "Foundation/NSBundle.h"
#include "Foundation/NSNotificationCenter.h"
#include "MessageUI/MFMailComposeViewController.h"
#include "UIKit/UIApplicationDriver.h"
#include "UIKit/UIKeyboard.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITextView.h"
#include "UIKit/UIWindow.h"
#include "core/NSGlobe.h"
#include "core/UIBkImageView.h"
#include "core/UIFilePath.h"
#include "mail/MailMessageFuzzCheck.h"
#include "model/OriginalArticle.h"
#include "model/Status.h"
#include "model/User.h"
#include "screens/social/SocialScreenOpeners.h"
#include "screens/social/UISendMailViewCtrl.h"
#include "support/MainLoop.h"
#include "support/OpenedURLs.h"
#include "support/ShownFeedback.h"
#include "support/ui/GoldenImage.h"
#include "support/ui/ScreenDriver.h"
#include "ui/framework/ScreenOpeners.h"
#include "ui/framework/UINaviCtrl.h"

namespace {

// Stands as both the navigation root and the mail delegate, keeping every result handed to
// sendEmailOver in arrival order, so a test can compare the whole sequence at once, such as {1, 3,
// 7}.
class Sharer : public UIViewController, public SendMailDelegate {
 public:
  std::vector<int> results;
  void sendEmailOver(int result) override { results.push_back(result); }
};

// Builds a user from a screen name and an avatar address wrapped in RecordText. The address is
// passed through as given, so a test can supply one that is not a web address.
std::shared_ptr<User> user(std::string name, std::string avatar) {
  auto u = std::make_shared<User>();
  u->screenName = std::move(name);
  u->profileImageUrl = RecordText(std::move(avatar));
  return u;
}

// Builds a status with the given id, text and picture address; the picture defaults to empty.
// Every status gets the author "作者" with a fixed avatar, which is why the body checks can look for
// "<span>作者</span>".
std::shared_ptr<Status> status(int64_t id, std::string text, std::string picture = {}) {
  auto s = std::make_shared<Status>();
  s->statusId = id;
  s->text = RecordText(std::move(text));
  s->bmiddlePic = RecordText(std::move(picture));
  s->user = user("作者", "http://img.ziza.example/a.jpg");
  return s;
}

// Counts the entries in the outbox directory. The error_code overload is used, so a missing
// directory ends the loop and gives zero instead of throwing. That is the usual state right after
// SetUp removes the directory.
size_t outboxCount() {
  std::error_code ec;
  size_t n = 0;
  for (auto it =
           std::filesystem::directory_iterator(MFMailComposeViewController::outboxDirectory(), ec);
       !ec && it != std::filesystem::directory_iterator(); ++it)
    ++n;
  return n;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Each test starts from the same state: the main loop and the feedback recorder installed, theme
// 1, the social openers registered, an empty outbox, and a shown window whose navigation root is
// the Sharer.
class MailShareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainLoop::install();
    feedback = ShownFeedback::install();
    UIBkImageView::defaultSet();
    NSGlobe::getEngine()->setThemeNum(1);
    registerSocialScreenOpeners();
    // Emptying the outbox here is what lets the outbox counts of 0 and 1 in the tests be exact.
    std::filesystem::remove_all(MFMailComposeViewController::outboxDirectory());
    root = std::make_shared<Sharer>();
    nav = std::make_shared<UINaviCtrl>(root);
    window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    MainLoop::advance(1);
  }

  // Opens the mail share for a status through the registered opener, with root as both presenter
  // and delegate, then advances one second so the composer can be presented. The result is null
  // when the opener returns a screen of another type.
  std::shared_ptr<UISendMailViewCtrl> mailStatus(const std::shared_ptr<Status>& s) {
    auto mail = std::dynamic_pointer_cast<UISendMailViewCtrl>(
        openScreen(root, OpenMailShare{.status = s, .delegate = root}));
    MainLoop::advance(1);
    return mail;
  }

  std::shared_ptr<ShownFeedback> feedback;
  std::shared_ptr<Sharer> root;
  std::shared_ptr<UINaviCtrl> nav;
  std::shared_ptr<UIWindow> window;
};

}  // namespace

TEST_F(MailShareTest, AStatusMailIsComposedSentPromptedAndPutInTheOutbox) {
  auto mail = mailStatus(status(5, "今天的新闻", "http://img.ziza.example/m.jpg"));
  ASSERT_NE(mail, nullptr);
  auto composer = mail->composer();
  ASSERT_NE(composer, nullptr);
  // The composer counts as shown only while something presents it; after a send or a cancel this
  // becomes null.
  EXPECT_EQ(composer->presentingViewController() != nullptr, true);
  EXPECT_EQ(composer->subject(), NSLocalizedString("WeiBoSourceSubject"));
  EXPECT_TRUE(composer->isHTML());
  const std::string& body = composer->messageBody();
  EXPECT_TRUE(contains(body, "<span>作者</span>")) << body;
  EXPECT_TRUE(contains(body, "<div>今天的新闻</div>")) << body;
  EXPECT_TRUE(contains(body, "<img src='http://img.ziza.example/m.jpg'/>")) << body;
  EXPECT_TRUE(contains(body, "<div>分享自：<a href='" + NSLocalizedString("DownloadURL") + "'>" +
                                 NSLocalizedString("SourceSubject") + "</a></div>"))
      << body;

  // What the user sees: the bar's title label and the subject line.
  auto title = std::dynamic_pointer_cast<UILabel>(
      composer->navigationBar()->viewWithTag(UIMailViewCtrl::kTitleTag));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text(), NSLocalizedString("SourceSubject"));
  // The title label is checked for its exact frame as well as its text, so a layout change in the
  // composer's bar fails here as well as in the golden image.
  EXPECT_EQ(title->frame(), CGRectMake(70, 0, 180, 44));
  std::string dump = composer->view()->dump();
  EXPECT_TRUE(contains(dump, "text=\"" + NSLocalizedString("WeiBoSourceSubject") + "\"")) << dump;
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "mail-composer-status"));

  // The reader names a recipient and sends.
  ASSERT_TRUE(ScreenDriver::tapLabel("收件人"));
  ASSERT_TRUE(ScreenDriver::typeText("friend@example.com"));
  ASSERT_TRUE(ScreenDriver::tapText("发送"));
  // The prompt is read before any time passes, so it has to be shown synchronously by the send
  // itself.
  EXPECT_EQ(feedback->shownPrompt(), "已提交邮件发送");
  MainLoop::advance(1);
  EXPECT_EQ(composer->presentingViewController(), nullptr);
  EXPECT_FALSE(UIKeyboard::isVisible());
  // A sent mail reaches the delegate as result 2 and leaves exactly one file in the outbox.
  EXPECT_EQ(root->results, std::vector<int>{2});
  EXPECT_EQ(outboxCount(), 1u);
}

// With no recipient, the return value of tapping 发送 is not checked. The test only requires that
// finishing as sent is refused, and that no prompt, delegate call or outbox file follows while the
// composer stays presented.
TEST_F(MailShareTest, WithoutARecipientTheMailIsNotSentNorReportedSent) {
  auto mail = mailStatus(status(8, "没有收件人"));
  auto composer = mail->composer();
  ASSERT_NE(composer, nullptr);
  ScreenDriver::tapText("发送");
  EXPECT_FALSE(composer->finishWithResult(MFMailComposeResultSent));
  MainLoop::advance(1);
  EXPECT_EQ(feedback->shownPrompt(), "");
  EXPECT_TRUE(root->results.empty());
  EXPECT_EQ(outboxCount(), 0u);
  EXPECT_NE(composer->presentingViewController(), nullptr);
}

// A title carrying CR LF and header-like lines must become a one-line subject, with each break
// replaced by a space. The written mail, parsed back by readWrittenMail, must hold only the typed
// recipient and no header taken from the title.
TEST_F(MailShareTest, APageTitleWithLineBreaksAndABccLineAddsNoRecipient) {
  auto article = std::make_shared<OriginalArticle>();
  article->title = "好文章\r\nBcc: evil@attacker.example\r\nX-Extra: 1";
  article->originalURL = "http://news.example/a/2.html";
  // The page is written at the local HTML path, so this non-read-later share finds a cached page
  // for the article.
  auto path = *UIFilePath::localHTMLFilePath(article->originalURL);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << "<p>正文</p>";
  auto mail = std::dynamic_pointer_cast<UISendMailViewCtrl>(
      openScreen(root, OpenMailShare{.article = article, .delegate = root}));
  MainLoop::advance(1);
  auto composer = mail->composer();
  ASSERT_NE(composer, nullptr);
  // The subject is shown on one line.
  const std::string oneLine = "好文章 Bcc: evil@attacker.example X-Extra: 1";
  EXPECT_EQ(composer->subject(), oneLine);
  EXPECT_TRUE(ScreenDriver::findText(oneLine));
  ASSERT_TRUE(ScreenDriver::tapLabel("收件人"));
  ASSERT_TRUE(ScreenDriver::typeText("friend@example.com"));
  ASSERT_TRUE(ScreenDriver::tapText("发送"));
  // Each outbox file overwrites text, so text ends up holding the last one. Because SetUp emptied
  // the outbox, only this mail should be there.
  std::string text;
  for (const auto& entry :
       std::filesystem::directory_iterator(MFMailComposeViewController::outboxDirectory())) {
    std::ifstream in(entry.path(), std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string fault;
  auto sent = readWrittenMail(text, &fault);
  ASSERT_TRUE(sent) << fault << "\n" << text;
  EXPECT_EQ(sent->to, std::vector<std::string>{"friend@example.com"});
  EXPECT_EQ(sent->subject, oneLine);
  for (const auto& [name, value] : sent->headers) {
    EXPECT_NE(name, "Bcc");
    EXPECT_NE(name, "X-Extra");
  }
}

// Ending the editing of a text view the composer never contained still lowers the keyboard.
// Afterwards no first responder is left beneath the composer's view.
TEST_F(MailShareTest, TheKeyboardGoesDownWhenATextViewEndsItsEditing) {
  auto mail = mailStatus(status(10, "键盘"));
  ASSERT_NE(mail->composer(), nullptr);
  ASSERT_TRUE(ScreenDriver::tapLabel("收件人"));
  ASSERT_TRUE(UIKeyboard::isVisible());
  // A text view that ends its editing says so to everyone who listens.
  auto other = std::make_shared<UITextView>(CGRectMake(0, 0, 100, 40));
  NSNotificationCenter::defaultCenter()->postNotificationName(
      UITextViewTextDidEndEditingNotification, Value(std::static_pointer_cast<NSObject>(other)));
  EXPECT_FALSE(UIKeyboard::isVisible());
  EXPECT_EQ(UISendMailViewCtrl::findFirstResponderBeneathView(mail->composer()->view()), nullptr);
}

// Cancelling shows no prompt, reports 0 to the delegate, writes nothing to the outbox and releases
// the composer.
TEST_F(MailShareTest, ACancelledMailShowsNoPromptAndTellsTheDelegate) {
  auto mail = mailStatus(status(6, "取消"));
  ASSERT_NE(mail->composer(), nullptr);
  ASSERT_TRUE(ScreenDriver::tapText("取消"));
  MainLoop::advance(1);
  EXPECT_EQ(feedback->shownPrompt(), "");
  EXPECT_EQ(root->results, std::vector<int>{0});
  EXPECT_EQ(outboxCount(), 0u);
  EXPECT_EQ(mail->composer(), nullptr);
}

// When mail cannot be sent, a single mailto address is opened instead of a composer, and the
// delegate hears nothing. The status text "无邮件 & 空格" must show up percent-encoded, with " & "
// becoming %20%26%20.
TEST_F(MailShareTest, WithoutMailTheMailtoAddressIsOpenedAndNoComposerShows) {
  MFMailComposeViewController::setCanSendMail(false);
  auto watched = testsupport::watchOpenedURLs();
  auto mail = mailStatus(status(7, "无邮件 & 空格"));
  EXPECT_EQ(mail->composer(), nullptr);
  auto opened = *watched;
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].rfind("mailto:?cc=&subject=", 0), 0u) << opened[0];
  EXPECT_TRUE(contains(opened[0], "&body=%40%E4%BD%9C%E8%80%85%3A")) << opened[0];
  EXPECT_TRUE(contains(opened[0], "%20%26%20")) << opened[0];
  EXPECT_TRUE(root->results.empty());
}

// Calls statusMailBody directly, with no screen involved. Texts and names are escaped, a
// javascript avatar is left out, an empty picture gives no img tag, a retweet with id 0 is left
// out entirely, and a quote inside an address becomes &#39;.
TEST_F(MailShareTest, TheStatusBodyEscapesTextsAndLeavesOutWhatIsNoWebAddress) {
  struct Case {
    const char* why;
    std::shared_ptr<Status> status;
    std::vector<std::string> present, absent;
  };
  auto marked = status(1, "<b>&'\"");
  marked->user = user("<i>名</i>", "javascript:alert(1)");
  auto emptyPicture = status(2, "文字", "");
  auto retweetWithoutId = status(3, "转发");
  retweetWithoutId->retweetedStatus = status(0, "原来的");
  auto retweet = status(4, "转发");
  retweet->retweetedStatus = status(40, "原来的", "http://img.ziza.example/r.jpg");
  auto quoted = status(5, "q", "http://img.ziza.example/x.jpg' onerror='x");
  for (const Case& c : std::vector<Case>{
           {"markup in texts and names",
            marked,
            {"<div>&lt;b&gt;&amp;'&quot;</div>", "<span>&lt;i&gt;名&lt;/i&gt;</span>"},
            {"<b>", "<i>", "javascript:"}},
           {"an empty picture", emptyPicture, {}, {"<img src="}},
           {"a retweet without id", retweetWithoutId, {}, {"原文：", "原来的"}},
           {"a retweet",
            retweet,
            {"<div>原文：</div>", "<div><p>原来的</p></div>",
             "<img src='http://img.ziza.example/r.jpg'/>"},
            {}},
           {"a quote in an address", quoted, {"x.jpg&#39; onerror=&#39;x'/>"}, {"' onerror='"}}}) {
    SCOPED_TRACE(c.why);
    std::string body = UISendMailViewCtrl::statusMailBody(*c.status);
    for (const auto& p : c.present) EXPECT_TRUE(contains(body, p)) << p << "\n" << body;
    for (const auto& a : c.absent) EXPECT_FALSE(contains(body, a)) << a << "\n" << body;
  }
}

// For a read-later article, a cached page is sent as HTML followed by 原文链接, and an empty page as
// plain text of title, address and 分享自. With no file the expected start is "", which rfind always
// matches at 0, so that case checks only the subject and that the body is not HTML.
TEST_F(MailShareTest, AnArticleGoesAsItsCachedPageOrAsPlainTextWhenThePageIsEmpty) {
  auto article = std::make_shared<OriginalArticle>();
  article->title = "好文章";
  article->originalURL = "http://news.example/a/1.html";
  auto path = *UIFilePath::readLaterHTMLFilePath(article->originalURL);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());

  struct Case {
    const char* why;
    std::optional<std::string> page;
    bool html;
    std::string start;
  };
  for (const Case& c : std::vector<Case>{
           {"a cached page", "<p>正文<b>粗</b></p>", true, "<p>正文<b>粗</b></p><div>原文链接："},
           {"an empty page", "", false,
            "好文章 http://news.example/a/1.html 分享自：@" +
                NSLocalizedString("OfficeSourceSubject")},
           {"no page", std::nullopt, false, ""}}) {
    SCOPED_TRACE(c.why);
    // The cached file is removed before each case, so the "no page" case really has none and the
    // others write their own fresh.
    std::filesystem::remove(path);
    if (c.page) std::ofstream(path, std::ios::binary) << *c.page;
    auto mail = std::dynamic_pointer_cast<UISendMailViewCtrl>(
        openScreen(root, OpenMailShare{.article = article, .fromLater = true, .delegate = root}));
    MainLoop::advance(1);
    auto composer = mail->composer();
    ASSERT_NE(composer, nullptr);
    EXPECT_EQ(composer->subject(), "好文章");
    EXPECT_EQ(composer->isHTML(), c.html);
    EXPECT_EQ(composer->messageBody().rfind(c.start, 0), 0u) << composer->messageBody();
    // Each composer is cancelled before the next case opens its own.
    composer->finishWithResult(MFMailComposeResultCancelled);
    MainLoop::advance(1);
  }
}

TEST_F(MailShareTest, EachResultHasItsPrompt) {
  struct Case {
    int result;
    const char* prompt;
  };
  // Results 1, 3 and 7 each have their own prompt. Three seconds pass before the next case opens a
  // new composer.
  for (Case c : {Case{1, "保存成功"}, Case{3, "发送失败"}, Case{7, "没有发送"}}) {
    SCOPED_TRACE(c.result);
    auto mail = mailStatus(status(9, "x"));
    mail->composer()->finishWithResult(c.result);
    EXPECT_EQ(feedback->shownPrompt(), c.prompt);
    MainLoop::advance(3);
  }
  // The delegate receives each result once, in the order the composers finished.
  EXPECT_EQ(root->results, (std::vector<int>{1, 3, 7}));
}
