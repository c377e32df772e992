// The mail composer as a reader meets it: the recipient, subject and body take focus and
// typing, an HTML body shows as a page, "发送" waits for a plain recipient, and what goes to the
// outbox is what the screen showed.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ComposerTestSupport.h"
#include "UIKit/UIKeyboard.h"
#include "UIKit/UITextField.h"
#include "UIKit/UITextView.h"
#include "UIKit/UIWebView.h"
#include "mail/MailMessageFuzzCheck.h"
#include "support/StrictReader.h"
#include "support/ui/ScreenDriver.h"
#include "support/ui/TextContrast.h"

namespace {

// Records each result the composer reports, in order, so tests can check both which result came
// and that only one did.
class MailAnswers : public MFMailComposeViewControllerDelegate {
 public:
  std::vector<int> results;
  void mailComposeControllerDidFinishWithResult(const std::shared_ptr<MFMailComposeViewController>&,
                                                int result, const NSErrorPtr&) override {
    results.push_back(result);
  }
};

class MailComposerTest : public ComposerTest {
 protected:
  // The delegate is set before presenting, so every finish is recorded. present() also advances
  // the main loop once, so the composer's views exist before the test looks for them.
  std::shared_ptr<MFMailComposeViewController> compose(const std::string& subject,
                                                       const std::string& body, bool html) {
    auto composer = std::make_shared<MFMailComposeViewController>();
    composer->setMailComposeDelegate(answers);
    composer->setSubject(subject);
    composer->setMessageBody(body, html);
    present(composer);
    return composer;
  }
  std::shared_ptr<MailAnswers> answers = std::make_shared<MailAnswers>();
};

// Depth-first search that returns the first web view met in pre-order, or null.
std::shared_ptr<UIWebView> webViewIn(const std::shared_ptr<UIView>& view) {
  if (auto web = std::dynamic_pointer_cast<UIWebView>(view)) return web;
  for (const auto& sub : view->subviews())
    if (auto web = webViewIn(sub)) return web;
  return nullptr;
}

// Finds a view by its label and casts it. The result is null if no view has that label or the view
// is of another type.
template <class T>
std::shared_ptr<T> labelled(const char* label) {
  return std::dynamic_pointer_cast<T>(ScreenDriver::findLabel(label));
}

TEST_F(MailComposerTest, AReaderTypesTheRecipientSubjectAndWordsAndTheMailGoesOut) {
  // The HTML body must appear as rendered text inside a web view, and the window dump below must
  // not contain its raw tags.
  auto composer = compose("今日要闻", "<div><p>新政<b>落地</b></p></div>", true);
  // The page shows as a page: its text, not its tags.
  auto page = webViewIn(composer->view());
  ASSERT_TRUE(page);
  EXPECT_NE(page->pageText().find("新政落地"), std::string::npos) << page->pageText();
  std::string dump = window->dump();
  EXPECT_EQ(dump.find("<div>"), std::string::npos) << dump;
  auto to = labelled<UITextField>("收件人");
  auto subject = labelled<UITextField>("主题");
  auto words = labelled<UITextView>("正文");
  ASSERT_TRUE(to && subject && words);
  EXPECT_EQ(subject->text(), "今日要闻");

  ASSERT_TRUE(ScreenDriver::tap(to));
  EXPECT_TRUE(to->isFirstResponder());
  EXPECT_TRUE(UIKeyboard::isVisible());
  ASSERT_TRUE(ScreenDriver::typeText("reader@example.com"));
  // Sending becomes possible as soon as one well-formed address is in the field.
  EXPECT_TRUE(composer->canSend());
  // Return goes on to the subject, and on again to the words.
  ASSERT_TRUE(ScreenDriver::pressReturn());
  EXPECT_TRUE(subject->isFirstResponder());
  ASSERT_TRUE(ScreenDriver::typeText("：渠道"));
  ASSERT_TRUE(ScreenDriver::pressReturn());
  EXPECT_TRUE(words->isFirstResponder());
  ASSERT_TRUE(ScreenDriver::typeText("请看 <这篇>"));

  ASSERT_TRUE(ScreenDriver::tapText("发送"));
  EXPECT_EQ(answers->results, std::vector<int>{MFMailComposeResultSent});
  auto sent = outbox(MFMailComposeViewController::outboxDirectory());
  ASSERT_EQ(sent.size(), 1u);
  std::string fault;
  auto mail = readWrittenMail(sent[0], &fault);
  ASSERT_TRUE(mail) << fault;
  EXPECT_EQ(mail->to, std::vector<std::string>{"reader@example.com"});
  EXPECT_EQ(mail->subject, "今日要闻：渠道");
  // The typed words are escaped and placed in a div of their own ahead of the given HTML body. The
  // typed "：渠道" is appended to the preset subject.
  EXPECT_EQ(mail->body, "<div>请看 &lt;这篇&gt;</div><div><p>新政<b>落地</b></p></div>");
}

TEST_F(MailComposerTest, WithNoRecipientOrAMistypedOneNothingIsSent) {
  auto composer = compose("s", "正文", false);
  auto send = ScreenDriver::findText("发送");
  ASSERT_TRUE(send);
  // An empty field, an address with no domain, and a list whose second entry is not an address all
  // leave sending impossible.
  for (const char* typed : {"", "reader@", "reader@example.com, friend"}) {
    SCOPED_TRACE(typed);
    composer->setToRecipients({typed});
    EXPECT_FALSE(composer->canSend());
    ScreenDriver::tap(send);
    // Finishing with Sent is refused while canSend() is false. The delegate hears nothing, nothing
    // is written, and the composer stays presented.
    EXPECT_FALSE(composer->finishWithResult(MFMailComposeResultSent));
    EXPECT_TRUE(answers->results.empty());
    EXPECT_TRUE(outbox(MFMailComposeViewController::outboxDirectory()).empty());
    EXPECT_EQ(screen->modalViewController(), composer);
  }
  // Cancelling reports exactly one Cancelled result and writes no file.
  ASSERT_TRUE(ScreenDriver::tapText("取消"));
  EXPECT_EQ(answers->results, std::vector<int>{MFMailComposeResultCancelled});
  EXPECT_TRUE(outbox(MFMailComposeViewController::outboxDirectory()).empty());
}

TEST_F(MailComposerTest, ARecipientTypedWithANameCanBeSentToAndTheMailReadsStrictly) {
  compose("今日要闻", "<p>新政</p>", true);
  auto to = labelled<UITextField>("收件人");
  ASSERT_TRUE(to);
  auto send = std::dynamic_pointer_cast<UIControl>(ScreenDriver::findText("发送"));
  ASSERT_TRUE(send);
  // The send button stays disabled until the typing forms a valid recipient.
  EXPECT_FALSE(send->isEnabled());
  ASSERT_TRUE(ScreenDriver::tap(to));
  // A display name followed by an address in angle brackets counts as a plain recipient.
  ASSERT_TRUE(ScreenDriver::typeText("名字 <friend@example.com>"));
  EXPECT_TRUE(send->isEnabled());
  ASSERT_TRUE(ScreenDriver::tap(send));
  EXPECT_EQ(answers->results, std::vector<int>{MFMailComposeResultSent});

  auto sent = outbox(MFMailComposeViewController::outboxDirectory());
  ASSERT_EQ(sent.size(), 1u);
  // An outside Python reader parses the first outbox file. On failure, its output and the raw file
  // are printed.
  auto reading =
      testsupport::readStrictly("tests/platform/MessageUI/read_mail.py",
                                MFMailComposeViewController::outboxDirectory() + "/001.eml");
  ASSERT_TRUE(reading.read) << reading.output << "\n" << sent[0];
  auto mail = nlohmann::json::parse(reading.output);
  EXPECT_EQ(mail["from"]["address"], MFMailDeviceAccount);
  ASSERT_EQ(mail["to"].size(), 1u);
  // The written header keeps the display name and the address apart.
  EXPECT_EQ(mail["to"][0]["name"], "名字");
  EXPECT_EQ(mail["to"][0]["address"], "friend@example.com");
  EXPECT_EQ(mail["subject"], "今日要闻");
  EXPECT_EQ(mail["body"], "<p>新政</p>");
}

TEST_F(MailComposerTest, TheSubjectShowsOnOneLineAndAPlainBodyIsTheTextTyped) {
  auto composer = compose("标题\r\nBcc: evil@attacker.example", "第一行\n第二行", false);
  // The line break in the subject becomes a single space, so the text after it stays in the
  // subject. The header check at the end confirms no Bcc line was written.
  EXPECT_EQ(composer->subject(), "标题 Bcc: evil@attacker.example");
  EXPECT_EQ(labelled<UITextField>("主题")->text(), "标题 Bcc: evil@attacker.example");
  EXPECT_TRUE(ScreenDriver::findText("标题 Bcc: evil@attacker.example"));
  auto words = labelled<UITextView>("正文");
  ASSERT_TRUE(words);
  // A plain body appears as text with its line breaks, not as a page.
  EXPECT_EQ(words->text(), "第一行\n第二行");
  ASSERT_TRUE(ScreenDriver::tap(words));
  // The typed "!" lands after the existing text, as the expected body shows.
  ASSERT_TRUE(ScreenDriver::typeText("!"));
  composer->setToRecipients({"a@example.com", "b@example.cn"});
  // finishWithResult succeeds because setToRecipients gave valid addresses; no tap on 发送 is
  // needed.
  ASSERT_TRUE(composer->finishWithResult(MFMailComposeResultSent));
  auto sent = outbox(MFMailComposeViewController::outboxDirectory());
  ASSERT_EQ(sent.size(), 1u);
  auto mail = readWrittenMail(sent[0]);
  ASSERT_TRUE(mail);
  EXPECT_EQ(mail->to, (std::vector<std::string>{"a@example.com", "b@example.cn"}));
  EXPECT_EQ(mail->body, "第一行\n第二行!");
  for (const auto& [name, value] : mail->headers) EXPECT_NE(name, "Bcc");
}

}  // namespace

namespace {

// The captions of the composers' rows ("收件人:", "主题:") are measured; the bar above them is
// the app's to draw.
std::vector<ShownTextContrast> captions() {
  // Keeps only shown texts whose last byte is an ASCII colon; a full-width colon does not match.
  std::vector<ShownTextContrast> out;
  for (auto& t : measureShownTexts())
    if (!t.text.empty() && t.text.back() == ':') out.push_back(t);
  return out;
}

// The composers' captions stand out from their white rows as their fields' texts do.
TEST_F(MailComposerTest, TheCaptionsOfBothComposersCanBeRead) {
  compose("主题", "正文", false);
  MainLoop::advance(1);
  auto mail = captions();
  // The mail composer shows exactly two captions.
  EXPECT_EQ(mail.size(), 2u);
  // Descriptions from both composers are collected and checked once at the end, so a failure in
  // the mail composer does not stop the text-message composer from being measured.
  std::string unreadable = unreadableTexts(mail, "mail");
  auto texts = std::make_shared<MFMessageComposeViewController>();
  texts->setBody("正文");
  present(texts);
  MainLoop::advance(1);
  auto message = captions();
  // Only that the message composer shows some captions is required, not how many.
  EXPECT_FALSE(message.empty());
  unreadable += unreadableTexts(message, "text message");
  EXPECT_EQ(unreadable, "");
}

}  // namespace
