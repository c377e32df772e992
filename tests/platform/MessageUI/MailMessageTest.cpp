// The outbox's mail writer: what a page title or a typed address can put into a mail's headers
// (nothing but its own subject or recipient), the subject on one line and in encoded words,
// folding, the body, and the saved inputs of its fuzz target.
#include <gtest/gtest.h>

#include "MessageUI/MFMailMessage.h"
#include "mail/MailMessageFuzzCheck.h"
#include "support/FuzzCorpus.h"

namespace {

ReadMail written(MFMailMessage message) {
  std::string text = MFMailMessageText(message), fault;
  auto mail = readWrittenMail(text, &fault);
  EXPECT_TRUE(mail) << fault << "\n" << text;
  return mail.value_or(ReadMail{});
}

TEST(MailMessageTest, ATitleWithLineBreaksAddsNoHeaderAndNoRecipient) {
  for (const char* title :
       {"新闻\r\nBcc: evil@attacker.example", "News\nBcc: evil@attacker.example",
        "News\rBcc: evil@attacker.example\r\n\r\nbody", "News\u2028Bcc: evil@attacker.example"}) {
    SCOPED_TRACE(title);
    MFMailMessage message{{"reader@example.com"}, title, "<p>x</p>", true, {}};
    std::string text = MFMailMessageText(message);
    EXPECT_EQ(text.find("\r\nBcc"), std::string::npos) << text;
    auto mail = written(message);
    EXPECT_EQ(mail.to, std::vector<std::string>{"reader@example.com"});
    EXPECT_EQ(mail.subject.find_first_of("\r\n"), std::string::npos);
    EXPECT_NE(mail.subject.find("Bcc: evil@attacker.example"), std::string::npos) << mail.subject;
  }
}

TEST(MailMessageTest, OnlyPlainAddressesBecomeRecipients) {
  auto mail = written({{"a@example.com", "b@example.com\r\nBcc: c@example.com", "no-at.example.com",
                        "d e@example.com", "x@localhost", "f@mail.example.cn", "g@-bad.example"},
                       "s",
                       "b",
                       false,
                       {}});
  EXPECT_EQ(mail.to, (std::vector<std::string>{"a@example.com", "f@mail.example.cn"}));
}

TEST(MailMessageTest, SubjectsGoOutPlainOrAsEncodedWordsAndFoldWithinTheLine) {
  std::string longChinese;
  for (int i = 0; i < 30; ++i) longChinese += "长";
  struct Case {
    const char* why;
    std::string subject;
    std::string expected;  // read back
    bool encoded;
  } cases[] = {
      {"plain ASCII", "Today's news", "Today's news", false},
      {"Chinese", "今日要闻：奶粉新政", "今日要闻：奶粉新政", true},
      {"tabs and controls",
       "a\tb\x01"
       "c",
       "a b c", false},
      {"something like an encoded word", "=?UTF-8?B?Zm9v?=", "=?UTF-8?B?Zm9v?=", true},
      {"long and plain",
       std::string(40, 'a') + " " + std::string(40, 'b') + " " + std::string(40, 'c'),
       std::string(40, 'a') + " " + std::string(40, 'b') + " " + std::string(40, 'c'), false},
      {"long Chinese", longChinese, longChinese, true},
      {"bytes that are not UTF-8",
       "a\xff"
       "b",
       "a\xEF\xBF\xBD"
       "b",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::string text = MFMailMessageText({{"r@example.com"}, c.subject, "", false, {}});
    auto mail = written({{"r@example.com"}, c.subject, "", false, {}});
    EXPECT_EQ(mail.subject, c.expected);
    ASSERT_GE(mail.headers.size(), 2u);
    EXPECT_EQ(mail.headers[1].second.find("=?UTF-8?B?") != std::string::npos, c.encoded)
        << mail.headers[1].second;
    // Every line of the subject within 78 characters.
    size_t start = text.find("Subject:"), end = text.find("\r\nDate:");
    for (size_t i = start; i < end;) {
      size_t next = text.find("\r\n", i);
      EXPECT_LE(next - i, 78u) << text.substr(i, next - i);
      i = next + 2;
    }
  }
}

TEST(MailMessageTest, TheBodyAndItsKindComeBackWhole) {
  std::string body = "<div>正文</div>\r\n.\r\n" + std::string(500, 'x');
  auto mail = written({{"r@example.com"}, "s", body, true, {}});
  EXPECT_EQ(mail.body, body);
  EXPECT_EQ(mail.headers[4].second, " text/html; charset=UTF-8");
  EXPECT_EQ(written({{"r@example.com"}, "s", "", false, {}}).headers[4].second,
            " text/plain; charset=UTF-8");
}

TEST(MailMessageTest, TypedRecipientsAreSplitAtCommasSemicolonsAndBlanks) {
  EXPECT_EQ(MFMailRecipientsFromText(" a@x.cn, b@y.cn;c@z.cn  d@w.cn,,"),
            (std::vector<std::string>{"a@x.cn", "b@y.cn", "c@z.cn", "d@w.cn"}));
  EXPECT_TRUE(MFMailRecipientsFromText(" , ; ").empty());
}

TEST(MailMessageCorpusTest, EverySavedInputPassesTheFuzzCheck) {
  testsupport::replayFuzzCorpus(ZEPT_FUZZ_CORPUS "/mail_message", mailMessageFuzzCheck);
}

}  // namespace
