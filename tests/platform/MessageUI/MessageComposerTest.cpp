// The SMS composer as a reader meets it: "取消" and "发送" answer the delegate with the platform's
// results, "发送" waits for a recipient and some text, and a sent text is in the outbox.
#include <gtest/gtest.h>

#include "ComposerTestSupport.h"
#include "UIKit/UIButton.h"
#include "UIKit/UITextField.h"
#include "UIKit/UITextView.h"
#include "support/ui/ScreenDriver.h"

namespace {

// Records each result the composer reports, in call order, so tests can check both how many
// answers came and in what order.
class TextAnswers : public MFMessageComposeViewControllerDelegate {
 public:
  std::vector<int> results;
  void messageComposeViewControllerDidFinishWithResult(
      const std::shared_ptr<MFMessageComposeViewController>&, int result) override {
    results.push_back(result);
  }
};

class MessageComposerTest : public ComposerTest {
 protected:
  std::shared_ptr<MFMessageComposeViewController> compose(const std::string& body,
                                                          std::vector<std::string> to) {
    auto composer = std::make_shared<MFMessageComposeViewController>();
    // The delegate is set before presenting so that every result reaches answers.
    composer->setMessageComposeDelegate(answers);
    composer->setBody(body);
    composer->setRecipients(std::move(to));
    present(composer);
    return composer;
  }
  // Shared by every composer a test presents, so results accumulate: the first test expects
  // Cancelled, then Sent.
  std::shared_ptr<TextAnswers> answers = std::make_shared<TextAnswers>();
};

TEST_F(MessageComposerTest, CancelAndSendAnswerWithThePlatformsResults) {
  auto first = compose("A公司,申请B样品", {"10690000"});
  std::string dump = window->dump();
  // Checks the title, the recipient field's text, the body and both buttons in the window dump.
  for (const char* shown : {"新信息", "text=\"10690000\"", "A公司,申请B样品", "取消", "发送"})
    EXPECT_NE(dump.find(shown), std::string::npos) << shown << "\n" << dump;
  ASSERT_TRUE(ScreenDriver::tapText("取消"));
  EXPECT_EQ(answers->results, std::vector<int>{MessageComposeResultCancelled});
  EXPECT_TRUE(outbox(MFMessageComposeViewController::outboxDirectory()).empty());
  // The first composer is dismissed before the second one is presented.
  screen->dismissModalViewControllerAnimated(false);

  compose("A公司,申请B样品", {"10690000"});
  ASSERT_TRUE(ScreenDriver::tapText("发送"));
  EXPECT_EQ(answers->results,
            (std::vector<int>{MessageComposeResultCancelled, MessageComposeResultSent}));
  // An outbox entry is "To: ", the recipient, a blank line, then the body.
  EXPECT_EQ(outbox(MFMessageComposeViewController::outboxDirectory()),
            std::vector<std::string>{"To: 10690000\n\nA公司,申请B样品"});
}

TEST_F(MessageComposerTest, SendWaitsForARecipientAndTextAndTheReaderCanChangeBoth) {
  auto composer = compose("", {});
  auto send = std::dynamic_pointer_cast<UIButton>(ScreenDriver::findText("发送"));
  ASSERT_TRUE(send);
  EXPECT_FALSE(send->isEnabled());
  // With no recipient or text, even a direct request to finish as sent is refused.
  EXPECT_FALSE(composer->finishWithResult(MessageComposeResultSent));
  ASSERT_TRUE(ScreenDriver::tapLabel("收件人"));
  ASSERT_TRUE(ScreenDriver::typeText("13800138000"));
  // A recipient alone does not enable sending; text is also needed.
  EXPECT_FALSE(send->isEnabled());
  ASSERT_TRUE(ScreenDriver::tapLabel("信息"));
  ASSERT_TRUE(ScreenDriver::typeText("你好"));
  EXPECT_TRUE(send->isEnabled());
  ASSERT_TRUE(ScreenDriver::tap(send));
  EXPECT_EQ(answers->results, std::vector<int>{MessageComposeResultSent});
  EXPECT_EQ(outbox(MFMessageComposeViewController::outboxDirectory()),
            std::vector<std::string>{"To: 13800138000\n\n你好"});
}

}  // namespace
