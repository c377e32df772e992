// The outbox's mail writer: what a page title or a typed address can put into a mail's headers
// (nothing but its own subject or recipient), the subject on one line and in encoded words,
// folding, the body, and the saved inputs of its fuzz target.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "Foundation/NSPathUtilities.h"
#include "MessageUI/MFMailMessage.h"
#include "mail/MailMessageFuzzCheck.h"
#include "support/FuzzCorpus.h"
#include "support/StrictReader.h"

namespace {

// Path of the reader script that readStrictly runs on each written mail file in the strict-reader
// test.
constexpr const char* kMailReader = "tests/platform/MessageUI/read_mail.py";

// Renders the message with MFMailMessageText and parses the text back with readWrittenMail. If
// parsing fails, the test records a failure showing the fault and the whole text, and returns an
// empty ReadMail so the caller's comparisons fail instead of crashing.
ReadMail written(MFMailMessage message) {
  std::string text = MFMailMessageText(message), fault;
  auto mail = readWrittenMail(text, &fault);
  EXPECT_TRUE(mail) << fault << "\n" << text;
  return mail.value_or(ReadMail{});
}

// Covers a CR LF, a lone LF, a lone CR and U+2028 as the break in a page title. Each title must
// give one recipient and a one-line subject.
TEST(MailMessageTest, ATitleWithLineBreaksAddsNoHeaderAndNoRecipient) {
  for (const char* title :
       {"新闻\r\nBcc: evil@attacker.example", "News\nBcc: evil@attacker.example",
        "News\rBcc: evil@attacker.example\r\n\r\nbody", "News\u2028Bcc: evil@attacker.example"}) {
    SCOPED_TRACE(title);
    MFMailMessage message{{"reader@example.com"}, title, "<p>x</p>", true, {}};
    std::string text = MFMailMessageText(message);
    // A Bcc header could only begin right after a CR LF. Folded or encoded text that merely
    // contains the words is allowed.
    EXPECT_EQ(text.find("\r\nBcc"), std::string::npos) << text;
    auto mail = written(message);
    EXPECT_EQ(mail.to, std::vector<std::string>{"reader@example.com"});
    EXPECT_EQ(mail.subject.find_first_of("\r\n"), std::string::npos);
    // The words after the break must still be in the subject, so the writer removes only the break
    // and keeps the rest of the title.
    EXPECT_NE(mail.subject.find("Bcc: evil@attacker.example"), std::string::npos) << mail.subject;
  }
}

TEST(MailMessageTest, OnlyPlainAddressesBecomeRecipients) {
  // Seven typed addresses: one with an embedded CR LF, one without an @, one with a blank, one
  // with a bare localhost host, and one whose domain label starts with a hyphen. All of these are
  // dropped.
  auto mail = written({{"a@example.com", "b@example.com\r\nBcc: c@example.com", "no-at.example.com",
                        "d e@example.com", "x@localhost", "f@mail.example.cn", "g@-bad.example"},
                       "s",
                       "b",
                       false,
                       {}});
  // The two that survive keep the order they were given in.
  EXPECT_EQ(mail.to, (std::vector<std::string>{"a@example.com", "f@mail.example.cn"}));
}

// Each case gives the subject, what a reader decodes from it, and whether the header has to carry
// =?UTF-8?B?. Tabs and control bytes read back as single blanks. A subject that already looks like
// an encoded word is itself encoded, so it reads back literally. The byte 0xff reads back as
// U+FFFD, whose UTF-8 is EF BF BD. The 122-character plain subject stays unencoded and folds at
// its blanks.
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
    // The raw text is kept for the line-length check. The parsed mail below is built from the same
    // fields.
    std::string text = MFMailMessageText({{"r@example.com"}, c.subject, "", false, {}});
    auto mail = written({{"r@example.com"}, c.subject, "", false, {}});
    EXPECT_EQ(mail.subject, c.expected);
    // header returns the raw value after the colon, encoded words included. An absent header
    // counts as empty.
    auto subject = mail.header("Subject").value_or("");
    EXPECT_EQ(subject.find("=?UTF-8?B?") != std::string::npos, c.encoded) << subject;
    // Every line of the subject within 78 characters.
    size_t start = text.find("Subject:"), end = text.find("\r\nDate:");
    // The loop relies on Date directly following Subject. Each step measures one line up to its CR
    // LF, folded continuation lines included, against the 78-character limit RFC 5322 recommends.
    // When next reaches end, i moves past end and the loop stops.
    for (size_t i = start; i < end;) {
      size_t next = text.find("\r\n", i);
      EXPECT_LE(next - i, 78u) << text.substr(i, next - i);
      i = next + 2;
    }
  }
}

TEST(MailMessageTest, TheBodyAndItsKindComeBackWhole) {
  // The body has a CR LF, a line holding only a dot, and 500 more bytes. It must come back byte
  // for byte.
  std::string body = "<div>正文</div>\r\n.\r\n" + std::string(500, 'x');
  auto mail = written({{"r@example.com"}, "s", body, true, {}});
  EXPECT_EQ(mail.body, body);
  // The expected values start with a blank because header keeps the text after the colon
  // untrimmed. The html flag alone chooses text/html over text/plain.
  EXPECT_EQ(mail.header("Content-Type"), " text/html; charset=UTF-8");
  EXPECT_EQ(written({{"r@example.com"}, "s", "", false, {}}).header("Content-Type"),
            " text/plain; charset=UTF-8");
}

TEST(MailMessageTest, TypedRecipientsAreSplitAtCommasSemicolonsAndBlanksOutsideNames) {
  struct Case {
    const char* typed;
    std::vector<std::string> recipients;
  } cases[] = {
      {" a@x.cn, b@y.cn;c@z.cn  d@w.cn,,", {"a@x.cn", "b@y.cn", "c@z.cn", "d@w.cn"}},
      {" , ; ", {}},
      {"名字 <a@x.cn>", {"名字 <a@x.cn>"}},
      {"王 小明 <a@x.cn>; b@y.cn c@z.cn", {"王 小明 <a@x.cn>", "b@y.cn", "c@z.cn"}},
      {"\"Wang, Li\" <a@x.cn>, \"x;y\" <b@y.cn>", {"\"Wang, Li\" <a@x.cn>", "\"x;y\" <b@y.cn>"}},
      {"名字 <a@x.cn>\nb@y.cn", {"名字 <a@x.cn>", "b@y.cn"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(MFMailRecipientsFromText(c.typed), c.recipients);
  }
}

// One entry parses to a name and an address, or to nullopt. Quoted names lose their quotes and
// escapes, and inner double blanks are kept. nullopt comes from a localhost address, an unclosed
// <, a name without brackets, trailing text, a stray or unclosed quote, text after a quoted name,
// a control byte, bytes that are not UTF-8, or two addresses.
TEST(MailMessageTest, ARecipientIsAPlainAddressOrANameWithOne) {
  struct Case {
    const char* typed;
    std::optional<MFMailRecipient> recipient;
  } cases[] = {
      {"a@x.cn", MFMailRecipient{"", "a@x.cn"}},
      {"名字 <a@x.cn>", MFMailRecipient{"名字", "a@x.cn"}},
      {"名字<a@x.cn>", MFMailRecipient{"名字", "a@x.cn"}},
      {" <a@x.cn> ", MFMailRecipient{"", "a@x.cn"}},
      {"\"Wang, \\\"Li\\\"\" <a@x.cn>", MFMailRecipient{"Wang, \"Li\"", "a@x.cn"}},
      {"John  Smith <a@x.cn>", MFMailRecipient{"John  Smith", "a@x.cn"}},
      {"名字 <a@localhost>", std::nullopt},
      {"名字 <a@x.cn", std::nullopt},
      {"名字 a@x.cn", std::nullopt},
      {"名字 <a@x.cn> b", std::nullopt},
      {"na\"me <a@x.cn>", std::nullopt},
      {"\"unclosed <a@x.cn>", std::nullopt},
      {"\"quoted\" tail <a@x.cn>", std::nullopt},
      {"a\x01b <a@x.cn>", std::nullopt},
      {"\xff <a@x.cn>", std::nullopt},
      {"<b@y.cn> <a@x.cn>", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(MFMailRecipientFromText(c.typed), c.recipient);
  }
}

// Each mail as another mail program reads it: Python's own parser under its strict policy.
TEST(MailMessageTest, AStrictMailReaderTakesEveryMailWithItsSenderDateAndNames) {
  // 40 three-byte characters make 120 bytes, whose base64 alone is 160 characters. Such a name
  // cannot fit one line as a single encoded word.
  std::string longName;
  for (int i = 0; i < 40; ++i) longName += "名";
  struct Case {
    const char* why;
    std::vector<std::string> to;
    std::string subject;
    std::string body;
    bool html;
    // What the reader finds in To: name and address.
    std::vector<std::pair<std::string, std::string>> read;
    // A name of more than one encoded word: Debian's Python reads a blank between two of them
    // (its address parser's fault, mended in later versions: RFC 2047 drops those blanks).
    bool severalWords = false;
  } cases[] = {
      {"a plain address",
       {"reader@example.com"},
       "Today's news",
       "plain",
       false,
       {{"", "reader@example.com"}}},
      {"a Chinese name",
       {"名字 <friend@example.com>"},
       "今日要闻：奶粉新政",
       "<p>新政</p>",
       true,
       {{"名字", "friend@example.com"}}},
      {"names of every kind",
       {"John Smith <a@example.com>", "\"Wang, Li\" <b@example.com>", "<c@example.com>",
        "=?UTF-8?B?Zm9v?= <d@example.com>", "\"say \\\"hi\\\"\" <e@example.com>"},
       "s",
       "b",
       false,
       {{"John Smith", "a@example.com"},
        {"Wang, Li", "b@example.com"},
        {"", "c@example.com"},
        {"=?UTF-8?B?Zm9v?=", "d@example.com"},
        {"say \"hi\"", "e@example.com"}}},
      {"a name longer than a line",
       {longName + " <a@example.com>", "b@example.com"},
       "s",
       "b",
       false,
       {{longName, "a@example.com"}, {"", "b@example.com"}},
       true},
      {"no recipient left", {"名字 <a@localhost>"}, "", "", false, {}},
      {"an empty subject and body", {"a@example.com"}, "", "", true, {{"", "a@example.com"}}},
  };
  // One temporary file is overwritten for every case.
  auto path = NSTemporaryDirectory() + "/strict.eml";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // A fixed timestamp lets the reader's Date be compared exactly.
    MFMailMessage message{c.to, c.subject, c.body, c.html, NSDateValue{1372312800}};
    {
      // Binary mode writes the CR LF line ends unchanged. The braces close and flush the file
      // before the reader opens it.
      std::ofstream out(path, std::ios::binary);
      out << MFMailMessageText(message);
    }
    auto reading = testsupport::readStrictly(kMailReader, path);
    // ASSERT ends the whole test, not just this case, printing the reader's output and the mail.
    ASSERT_TRUE(reading.read) << reading.output << "\n" << MFMailMessageText(message);
    auto mail = nlohmann::json::parse(reading.output);
    // Every case expects the same sender, MFMailDeviceAccount, whatever the recipients.
    EXPECT_EQ(mail["from"]["address"], MFMailDeviceAccount);
    std::vector<std::pair<std::string, std::string>> to;
    for (const auto& r : mail["to"]) {
      std::string name = r["name"];
      // Strips every blank from the name. The long name has no blanks of its own, so only the
      // blanks between encoded words are lost.
      if (c.severalWords) std::erase(name, ' ');
      to.emplace_back(name, r["address"]);
    }
    EXPECT_EQ(to, c.read);
    EXPECT_EQ(mail["subject"], c.subject);
    EXPECT_EQ(mail["date"], "2013-06-27T14:00:00+08:00");
    EXPECT_EQ(mail["type"], c.html ? "text/html" : "text/plain");
    EXPECT_EQ(mail["charset"], "utf-8");
    EXPECT_EQ(mail["body"], c.body);
    // The writer's own reader agrees, names whole.
    std::vector<std::pair<std::string, std::string>> own;
    // The writer's own reader is compared without stripping blanks. The "no recipient left" case
    // expects an empty list here too.
    for (const auto& r : written(message).toRecipients) own.emplace_back(r.name, r.address);
    EXPECT_EQ(own, c.read);
  }
}

TEST(MailMessageCorpusTest, EverySavedInputPassesTheFuzzCheck) {
  // Replays each saved input under the corpus directory's mail_message folder through
  // mailMessageFuzzCheck.
  testsupport::replayFuzzCorpus(ZEPT_FUZZ_CORPUS "/mail_message", mailMessageFuzzCheck);
}

}  // namespace
