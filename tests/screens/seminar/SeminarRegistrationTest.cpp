// The registration form of an upcoming seminar against the local content server: the
// pre-registration options, the e-mail check, the registration and its confirmation panel,
// registering anew, and the marks kept per seminar, status and tab.
#include <gtest/gtest.h>

#include "UIKit/UIButton.h"
#include "UIKit/UIKeyboard.h"
#include "UIKit/UITextField.h"
#include "core/NSConfig.h"
#include "core/NotificationNames.h"
#include "screens/seminar/SeminarTestSupport.h"
#include "screens/seminar/UIRecordView.h"
#include "screens/seminar/UISPreordainView.h"
#include "support/BusRecorder.h"
#include "support/ui/GoldenImage.h"
#include "ui/framework/UIYBButton.h"

namespace {

// Fixture for the registration tab, with the local content server on and every global request
// recorded from the start of each test.
class SeminarRegistrationTest : public seminartest::SeminarScreenTest {
 protected:
  // Turned on here so the registration request reaches the content server and its reply brings up
  // the confirmation panel; the base fixture leaves it off.
  bool servesContent() const override { return true; }
  void SetUp() override {
    SeminarScreenTest::SetUp();
    // Recorded from set-up, so registrations() sees every request the form posts, including any
    // made before a test's first check.
    bus = BusRecorder::observing({kGlobeRequest});
  }
  // The upcoming seminar of the server's demo data, on its registration tab.
  std::shared_ptr<UISPreordainView> openForm() {
    auto s = seminartest::seminar(kSeminarUpcoming);
    // Id 2 rather than the default 42: it is the first field of the recorded request and the first
    // number of the cache keys checked below.
    s->seminarId = 2;
    auto tip = std::make_shared<NSTextInfo>();
    // Index 4 is the registration tab's position (tabs count from 0), so this is the tip the form
    // shows.
    tip->index = 4;
    tip->c_tip = "开始前会收到提醒";
    s->tipList = std::vector<NSTextInfoPtr>{tip};
    screen = open(s);
    EXPECT_TRUE(tapTab("预先登记"));
    window->layoutIfNeeded();
    // Null if the tab tap brought up no registration view, which each test asserts against.
    return std::dynamic_pointer_cast<UISPreordainView>(screen->seminarView());
  }
  // A view of the form by its tag (the tab bar has tags of its own).
  std::shared_ptr<UIView> formView(long tag) {
    auto form = screen->seminarView();
    // Searched only within the form's table view, so tags 1 to 3 and 110 can't match a tab bar
    // view that carries the same tag.
    return form ? form->ctableView()->viewWithTag(tag) : nullptr;
  }
  std::shared_ptr<UITextField> emailField() {
    return std::dynamic_pointer_cast<UITextField>(
        ScreenDriver::findTag(UISPreordainView::kEmailTag));
  }
  std::vector<std::vector<std::string>> registrations() const {
    std::vector<std::vector<std::string>> out;
    // Keeps only registration requests, each as the list of its data's texts; an empty result
    // means the form posted nothing.
    for (const auto& p : bus->posts)
      if (p.type == toInt(RequestType::SeminarRegistration))
        out.push_back(BusRecorder::texts(p.data));
    return out;
  }
  std::shared_ptr<BusRecorder> bus;
  std::shared_ptr<UISeminarToolViewCtrl> screen;
};

TEST_F(SeminarRegistrationTest, TheFormRefusesBadInputThenRegistersAndConfirms) {
  auto form = openForm();
  ASSERT_TRUE(form);
  EXPECT_EQ(form->tableViewHeightForRowAtIndexPath(form->ctableView(), NSIndexPath{0, 0}), 450);
  EXPECT_TRUE(ScreenDriver::findText("登记后您可以"));
  EXPECT_TRUE(ScreenDriver::findText("开始前会收到提醒"));
  // The three option boxes start ticked (state 1).
  for (int tag = 1; tag <= 3; ++tag) {
    auto box = std::dynamic_pointer_cast<UIYBButton>(formView(tag));
    ASSERT_TRUE(box) << tag;
    EXPECT_EQ(box->state(), 1u);
  }
  EXPECT_TRUE(ScreenDriver::findText("1：提醒您研讨会开始时间"));
  auto field = emailField();
  ASSERT_TRUE(field);
  EXPECT_EQ(field->frame(), CGRectMake(15, 210, 235, 49));
  auto button = std::dynamic_pointer_cast<UIButton>(formView(110));
  ASSERT_TRUE(button);
  EXPECT_EQ(button->titleForState(UIControlStateNormal).value_or(""), "登记");
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "seminar-preregistration"))
      << screen->view()->dump();

  // Not an address: refused.
  field->setText("a@b");
  ASSERT_TRUE(ScreenDriver::tap(button));
  EXPECT_EQ(feedback->shownPrompt(), "邮箱格式错误!");
  // Lets the prompt go, since while it shows it takes touches and the next taps would miss the
  // boxes.
  MainLoop::advance(5);
  // No option ticked: refused.
  for (int tag = 1; tag <= 3; ++tag) ASSERT_TRUE(ScreenDriver::tap(formView(tag)));
  field->setText("a@b.cn");
  ASSERT_TRUE(ScreenDriver::tap(button));
  EXPECT_EQ(feedback->shownPrompt(), "请您至少勾选一个选项!");
  MainLoop::advance(5);
  // Neither refusal posted a request.
  EXPECT_TRUE(registrations().empty());
  // Ticks all three again, so the next tap passes both checks.
  for (int tag = 1; tag <= 3; ++tag) ASSERT_TRUE(ScreenDriver::tap(formView(tag)));

  ASSERT_TRUE(ScreenDriver::tap(button));
  // One request, for seminar 2 and the address typed.
  ASSERT_EQ(registrations(),
            (std::vector<std::vector<std::string>>{{"2", "", "1", "1", "1", "1", "a@b.cn"}}));
  // The panel comes with the server's reply, so the loop waits for its button.
  ASSERT_TRUE(MainLoop::runUntil([&] { return ScreenDriver::findText("重新登记") != nullptr; }));
  EXPECT_EQ(content.requests("/Dialog/DialogEventSubscription.aspx").back().paramOr("email"),
            "a@b.cn");
  // The marks start with seminar 2 and end with tab index 4; the address itself is kept.
  EXPECT_EQ(textOf(NSConfig::readCacheValueWithKey("email_already_key_2_2_4")), "a@b.cn");
  EXPECT_EQ(textOf(NSConfig::readCacheValueWithKey("UIYBButton_2_1")), "1");
  auto panel = ScreenDriver::findText("您已经通过a@b.cn登记成功！");
  ASSERT_TRUE(panel) << screen->view()->dump();
  std::shared_ptr<UIView> card = panel;
  while (card && !std::dynamic_pointer_cast<UIRecordView>(card)) card = card->superview();
  ASSERT_TRUE(card);
  EXPECT_EQ(card->frame().origin, CGPointMake(22, 170));
  // The panel replaces the form, so no e-mail field is left.
  EXPECT_FALSE(emailField());

  // "重新登记" shows the form once; the next layout shows the panel again.
  ASSERT_TRUE(ScreenDriver::tapText("重新登记"));
  EXPECT_TRUE(emailField());
  // A reload and layout show what the form shows next time: the kept mark brings the panel back.
  form->ctableView()->reloadData();
  window->layoutIfNeeded();
  EXPECT_TRUE(ScreenDriver::findText("您已经通过a@b.cn登记成功！"));
  // The marks belong to this seminar, status and tab only.
  EXPECT_TRUE(NSConfig::readCacheValueWithKey("email_already_key_2_0_0").isNil());
}

TEST_F(SeminarRegistrationTest, WithTheKeyboardUpTheFirstTapOnTheButtonRegisters) {
  auto form = openForm();
  ASSERT_TRUE(form);
  ASSERT_TRUE(ScreenDriver::tap(emailField()));
  ASSERT_TRUE(ScreenDriver::typeText("a@b.cn"));
  // The form has scrolled the field up above the keyboard.
  MainLoop::advance(1);
  ASSERT_TRUE(UIKeyboard::isVisible());
  auto button = formView(110);
  CGPoint at;
  // The button's visible point must lie above the keyboard's top edge, or the tap would land on
  // the keyboard.
  ASSERT_TRUE(ScreenDriver::visiblePoint(button, at));
  EXPECT_LT(at.y, UIKeyboard::frameOnScreen().origin.y);
  // A single tap must register; it is not used up putting the keyboard away.
  ASSERT_TRUE(ScreenDriver::tap(button));
  EXPECT_EQ(registrations().size(), 1u);
  EXPECT_TRUE(MainLoop::runUntil([&] { return ScreenDriver::findText("重新登记") != nullptr; }));
}

TEST_F(SeminarRegistrationTest, AFailedRegistrationSaysSoAndKeepsTheForm) {
  auto form = openForm();
  ASSERT_TRUE(form);
  // Feeds the form a failed reply directly, with no request made.
  form->recordeCallBack(Value("{\"ResultBoolean\":false,\"ResultCode\":1}"));
  EXPECT_EQ(feedback->shownPrompt(), "“登记不成功，请稍后重试！");
  EXPECT_TRUE(emailField());
  // A failure leaves the mark empty, so the next layout still shows the form.
  EXPECT_EQ(textOf(NSConfig::readCacheValueWithKey("email_already_key_2_2_4")), "");
}

TEST_F(SeminarRegistrationTest, TheEmailCheckTakesWholeAddressesOnly) {
  // Two- and three-letter endings pass; one or five letters, no dot after the @, no @, and
  // whitespace around the address are refused.
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {{"a@b.cn", true},     {"a@b", false},          {"", false},
               {"ab.cn", false},     {"a.b+c@d-e.com", true}, {"a@b.c", false},
               {"a@b.cnnnn", false}, {" a@b.cn", false},      {"a@b.cn\n", false}};
  for (const auto& c : cases)
    EXPECT_EQ(UISPreordainView::isEmailAddress(c.text), c.valid) << c.text;
  // No text at all is refused too.
  EXPECT_FALSE(UISPreordainView::isEmailAddress(std::nullopt));
}

}  // namespace
