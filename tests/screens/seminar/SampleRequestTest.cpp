// The sample request form: its layout, the checks in field order, the two channels (mail with
// its subject and text; SMS in the app, or by the pasteboard and the system's messaging app), the
// stored details and the save box, and a PNG golden.
#include "MessageUI/MFMessageComposeViewController.h"
#include "TradeFairTestSupport.h"
#include "UIKit/UIActionSheet.h"
#include "UIKit/UIAlertView.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIPasteboard.h"
#include "core/NSConfig.h"
#include "screens/seminar/NSSampleRequestViewCtrl.h"
#include "support/OpenedURLs.h"
#include "support/ui/GoldenImage.h"

namespace {

using tradefairtest::labelWithText;
using Form = NSSampleRequestViewCtrl;

// The helpers open the form, fill its seven fields (tags 11 to 17), press one of its buttons (tags
// 1 to 3) and read the topmost action sheet.
class SampleRequestTest : public tradefairtest::TradeFairTest {
 protected:
  std::shared_ptr<Form> open() {
    auto form = std::dynamic_pointer_cast<Form>(openScreen(root, OpenSampleRequest{}));
    // Advancing the loop lets the screen finish appearing before the tests read its views.
    MainLoop::advance(1);
    return form;
  }
  static void fill(const std::shared_ptr<Form>& form, std::vector<std::string> texts) {
    // Tag 11 maps to texts[0] and tag 17 to texts[6], so texts must hold at least seven entries.
    for (long tag = 11; tag <= 17; ++tag) form->field(tag)->setText(texts[size_t(tag - 11)]);
  }
  static std::vector<std::string> good() {
    // In tag order: company, contact, product model, city, position, email, mobile. Field 12's
    // prompt asks for the contact, 13's for the model, 16's for the email and 17's for the phone.
    return {"A公司", "张三", "B型号", "上海", "经理", "d@example.com", "13800138000"};
  }
  static void press(const std::shared_ptr<Form>& form, long tag) {
    // The button is found by its tag inside the container tagged 200 and passed as the sender, the
    // way a tap would pass it.
    form->sampleBtn(Value(
        std::static_pointer_cast<NSObject>(form->view()->viewWithTag(200)->viewWithTag(tag))));
    MainLoop::advance(0.5);
  }
  static std::shared_ptr<UIActionSheet> sheet() {
    auto sheets = UIActionSheet::visibleActionSheets();
    // When no sheet is visible this returns null. The validation test relies on that to show that
    // a failed check opens no channel choice.
    return sheets.empty() ? nullptr : sheets.back();
  }
};

TEST_F(SampleRequestTest, TheFormsFieldsAndButtonsStandBelowItsIntroduction) {
  auto form = open();
  ASSERT_TRUE(form);
  EXPECT_TRUE(labelWithText(form->view(), "样品申请"));
  auto scroll = form->view()->viewWithTag(Form::kFormTag);
  ASSERT_TRUE(scroll);
  EXPECT_EQ(scroll->frame(), CGRectMake(0, 44, 320, 416));
  const CGFloat y0 = form->field(11)->frame().origin.y;
  for (long tag = 11; tag <= 17; ++tag)
    EXPECT_EQ(form->field(tag)->frame(), CGRectMake(42, y0 + 69 * (tag - 11), 235, 49)) << tag;
  EXPECT_EQ(form->field(16)->placeholder(), "输入联系邮箱");
  // The three buttons are 49 points apart. The content ends 29 points below the last button: 630 +
  // 40 + 29 = 699.
  EXPECT_EQ(scroll->viewWithTag(1)->frame(), CGRectMake(50, y0 + 532, 220, 40));
  EXPECT_EQ(scroll->viewWithTag(2)->frame(), CGRectMake(50, y0 + 581, 220, 40));
  EXPECT_EQ(scroll->viewWithTag(3)->frame(), CGRectMake(50, y0 + 630, 220, 40));
  EXPECT_EQ(std::dynamic_pointer_cast<UIScrollView>(scroll)->contentSize(),
            CGSizeMake(320, y0 + 699));
  EXPECT_TRUE(form->isSave());
  // Opened empty, whatever is stored.
  EXPECT_EQ(form->field(11)->text(), "");
}

TEST_F(SampleRequestTest, OnlyTheFirstFailingFieldIsReportedAndThePhoneLast) {
  auto form = open();
  struct Case {
    long tag;
    std::string text;
    const char* prompt;
  };
  // Each case refills the form with good values and breaks one field, so the prompt shown belongs
  // to that field alone.
  for (const auto& c :
       {Case{12, "", "输入联系人"}, Case{16, "d@example.c", "输入的邮箱有误！"},
        Case{16, "d@example.comes", "输入的邮箱有误！"},
        Case{16, "example.com", "输入的邮箱有误！"}, Case{17, "1380013800", "输入的电话号码有误！"},
        Case{17, "138001380001", "输入的电话号码有误！"},
        Case{17, "138 0013800", "输入的电话号码有误！"},
        Case{17, "+3800138000", "输入的电话号码有误！"}}) {
    fill(form, good());
    form->field(c.tag)->setText(c.text);
    // The old prompt is dismissed first, so the prompt read after the press is the new one.
    ShownFeedback::dismissPrompt();
    press(form, 1);
    EXPECT_EQ(ShownFeedback::shownPrompt(), c.prompt) << c.text;
    EXPECT_FALSE(sheet()) << c.text;
  }
  // Two failures: the earlier field only.
  fill(form, good());
  // Both the model and the phone fail, and only the model's prompt appears, because the checks run
  // in field order.
  form->field(13)->setText("");
  form->field(17)->setText("1");
  ShownFeedback::dismissPrompt();
  press(form, 1);
  EXPECT_EQ(ShownFeedback::shownPrompt(), "输入产品型号");
  EXPECT_TRUE(Form::isEmailAddress(std::string("a@b.info")));
  EXPECT_TRUE(Form::isMobilePhone(std::string("23800138000")));
}

TEST_F(SampleRequestTest, TheMailCarriesTheRequestLineAndItsSubject) {
  // Mail shares are recorded from before the form opens.
  auto& mails = record<OpenMailShare>();
  auto form = open();
  fill(form, good());
  press(form, 1);
  auto choice = sheet();
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->buttonTitleAtIndex(0), "通过短信申请");
  EXPECT_EQ(choice->buttonTitleAtIndex(1), "通过邮件申请");
  // The cancel button comes last, after SMS at index 0 and mail at index 1.
  EXPECT_EQ(choice->cancelButtonIndex(), 2);
  ASSERT_TRUE(ScreenDriver::tapText("通过邮件申请"));
  MainLoop::advance(1);
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].subject, "XXX样品申请");
  // The line holds only the company, model, phone and email (fields 11, 13, 17 and 16). The same
  // line is also copied to the pasteboard.
  EXPECT_EQ(mails[0].message, "A公司,申请B型号样品,联系电话为13800138000,联系邮箱为d@example.com");
  EXPECT_EQ(UIPasteboard::generalPasteboard()->string(), mails[0].message);
  // Sending stored the details (the box is ticked).
  EXPECT_EQ(NSConfig::readValueWithKey("sameples_12"), Value("张三"));
}

TEST_F(SampleRequestTest, WithoutInAppTextsTheLineGoesToThePasteboardAndTheMessagingApp) {
  auto opened = testsupport::watchOpenedURLs();
  auto& texts = record<OpenSmsShare>();
  auto form = open();
  fill(form, good());
  press(form, 1);
  ASSERT_TRUE(ScreenDriver::tapText("通过短信申请"));
  MainLoop::advance(1);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].recipients, std::vector<std::string>{std::string(Form::kSalesSmsRecipient)});
  EXPECT_EQ(texts[0].body, "A公司,申请B型号样品,联系电话为13800138000,联系邮箱为d@example.com");

  // With in-app texts turned off, the SMS choice records no new share. The line goes to the
  // pasteboard instead, a "提示" alert appears, and confirming it opens the sms URL for the sales
  // number.
  MFMessageComposeViewController::setCanSendText(false);
  press(form, 1);
  ASSERT_TRUE(ScreenDriver::tapText("通过短信申请"));
  MainLoop::advance(1);
  EXPECT_EQ(texts.size(), 1u);
  EXPECT_EQ(UIPasteboard::generalPasteboard()->string(), texts[0].body);
  EXPECT_TRUE(ScreenDriver::findText("提示"));
  ASSERT_TRUE(ScreenDriver::tapText("确定"));
  MainLoop::advance(1);
  EXPECT_EQ(*opened, std::vector<std::string>{"sms://" + std::string(Form::kSalesSmsNumber)});
}

TEST_F(SampleRequestTest, StoredDetailsGoWithOneTapAndTheUntickedBoxStoresNothing) {
  // Only fields 11 and 13 have stored values. Button 2 sends the stored details without the field
  // checks, so the empty phone and email go out as they are.
  NSConfig::setValue(Value("旧公司"), "sameples_11");
  NSConfig::setValue(Value("旧型号"), "sameples_13");
  auto& mails = record<OpenMailShare>();
  auto form = open();
  press(form, 2);
  ASSERT_TRUE(ScreenDriver::tapText("通过邮件申请"));
  MainLoop::advance(1);
  ASSERT_EQ(mails.size(), 1u);
  // Unchecked: the empty fields go as they are.
  EXPECT_EQ(mails[0].message, "旧公司,申请旧型号样品,联系电话为,联系邮箱为");
  // Button 3 opens no channel choice.
  press(form, 3);
  EXPECT_FALSE(sheet());

  // The box unticked: neither sending nor leaving stores anything.
  auto box = std::dynamic_pointer_cast<UIButton>(ScreenDriver::findLabel("自动保存"));
  ASSERT_TRUE(box);
  // Passing the box as the sender unticks it, which turns saving off.
  form->saveBtn(Value(std::static_pointer_cast<NSObject>(box)));
  EXPECT_FALSE(form->isSave());
  form->field(11)->setText("新公司");
  // Leaving with the box unticked keeps the stored company and returns to the root screen.
  form->cancel();
  MainLoop::advance(1);
  EXPECT_EQ(NSConfig::readValueWithKey("sameples_11"), Value("旧公司"));
  EXPECT_EQ(top(), root);
}

TEST_F(SampleRequestTest, ReturnMovesThroughTheFieldsAndTheLastClosesTheKeyboard) {
  auto form = open();
  ASSERT_TRUE(ScreenDriver::tap(form->field(11)));
  EXPECT_TRUE(form->field(11)->isFirstResponder());
  // A gesture recognizer is present while a field is being edited and is gone once the last field
  // returns.
  EXPECT_FALSE(form->view()->gestureRecognizers().empty());
  ASSERT_TRUE(ScreenDriver::pressReturn());
  EXPECT_TRUE(form->field(12)->isFirstResponder());
  form->field(17)->becomeFirstResponder();
  form->textFieldShouldReturn(form->field(17));
  EXPECT_FALSE(form->field(17)->isFirstResponder());
  EXPECT_TRUE(form->view()->gestureRecognizers().empty());
}

TEST_F(SampleRequestTest, Golden_TheSampleRequestForm) {
  open();
  // The extra loop advance and layout settle the screen before its composite frame is compared
  // with the golden image.
  MainLoop::advance(1);
  window->layoutIfNeeded();
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "sample-request"));
}

}  // namespace
