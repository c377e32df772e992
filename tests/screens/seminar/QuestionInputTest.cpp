// The question input on its own (prefix, counter, restoring the prefix, sending, refusing) and
// the registration prompt card.
#include <gtest/gtest.h>

#include "Foundation/NSBundle.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "core/NSGlobe.h"
#include "core/NotificationNames.h"
#include "screens/seminar/SeminarTestSupport.h"
#include "screens/seminar/UIQuestionSendView.h"
#include "screens/seminar/UIRecordView.h"
#include "support/BusRecorder.h"
#include "ui/widgets/UIZMTextView.h"

namespace {

using seminartest::SeminarScreenTest;

// Each test starts from a new question input added to the root screen and laid out. The expected
// prefix is "@", then the localized account name, then one blank, so every expected text follows
// from that localized string.
class QuestionInputTest : public SeminarScreenTest {
 protected:
  void SetUp() override {
    SeminarScreenTest::SetUp();
    // The frames checked in the first test, the input's own and its counter's, assume a view of
    // this size.
    input = UIQuestionSendView::initWithFrame(CGRectMake(0, 0, 320, 416));
    root->view()->addSubview(input);
    // Laying out here settles the frames before any test compares them.
    window->layoutIfNeeded();
    prefix = "@" + NSLocalizedString("OfficeSourceSubject") + " ";
  }
  // Replaces the text as typing does, with the caret where it ends up, and tells the view.
  void edit(const std::string& text, size_t caret) {
    auto view = input->input();
    view->setText(text);
    view->setSelectedRange(NSMakeRange(caret, 0));
    input->textViewDidChange(view);
  }
  std::shared_ptr<UIQuestionSendView> input;
  std::string prefix;
};

TEST_F(QuestionInputTest, ItStartsWithTheOfficialAccountAndTheFirstCount) {
  EXPECT_EQ(input->input()->text(), prefix);
  EXPECT_EQ(input->defaultString(), prefix);
  // The count starts at 134, not 140, because the prefix counts towards the 140 limit (140 -
  // convertToInt(prefix), as the second test computes).
  EXPECT_EQ(input->counter()->text(), "134");
  EXPECT_EQ(input->input()->frame(), CGRectMake(0, 3, 235, 117));
  EXPECT_EQ(input->counter()->frame(), CGRectMake(185, 117, 30, 20));
  auto frame = std::dynamic_pointer_cast<UIImageView>(input->input()->superview());
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->frame(), CGRectMake(40, 110, 235, 147));
  EXPECT_EQ(frame->image()->name(), "inputFrame");
}

TEST_F(QuestionInputTest, ADamagedPrefixComesBackAndKeepsWhatFollows) {
  // Selection ranges are measured in UTF-16 units, not in bytes of the UTF-8 string, so the caret
  // positions below are built from this length.
  const size_t L = utf16Length(prefix);
  // The blank at the end of the prefix deleted: the prefix is whole again.
  edit(prefix.substr(0, prefix.size() - 1), L - 1);
  EXPECT_EQ(input->input()->text(), prefix);
  // Typed text after the prefix survives the blank's deletion.
  edit(prefix + "怎么备货", L + 4);
  EXPECT_EQ(input->counter()->text(),
            std::to_string(140 - NSGlobe::convertToInt(prefix + "怎么备货")));
  // The blank is removed while the typed text stays after it. The view must put the blank back and
  // keep the text unchanged.
  edit(prefix.substr(0, prefix.size() - 1) + "怎么备货", L - 1);
  EXPECT_EQ(input->input()->text(), prefix + "怎么备货");
  // A caret put inside the prefix goes to its end.
  input->input()->setSelectedRange(NSMakeRange(1, 0));
  input->textViewDidChangeSelection(input->input());
  EXPECT_EQ(input->input()->selectedRange().location, L);
}

TEST_F(QuestionInputTest, SendingRefusesThePrefixAloneAndPostsAQuestion) {
  auto bus = BusRecorder::observing({kGlobeRequest});
  // The text is still the prefix alone, so the send is refused with a prompt and no PostStatus
  // request is posted.
  input->sendWatch();
  EXPECT_EQ(feedback->shownPrompt(), NSLocalizedString("NoWordError"));
  EXPECT_EQ(bus->count(kGlobeRequest, RequestType::PostStatus), 0);
  ShownFeedback::dismissPrompt();

  // Three hundred letters push the count below zero, which the red counter reflects, and the send
  // is refused as too long.
  edit(prefix + std::string(300, 'x'), utf16Length(prefix) + 300);
  EXPECT_EQ(input->counter()->textColor(), UIColor::redColor());
  input->sendWatch();
  EXPECT_EQ(feedback->shownPrompt(), NSLocalizedString("StatusTooLong"));
  EXPECT_EQ(bus->count(kGlobeRequest, RequestType::PostStatus), 0);
  ShownFeedback::dismissPrompt();

  // The caret is at the prefix plus 8, one UTF-16 unit for each of the seven CJK characters and
  // one for the full-width question mark.
  edit(prefix + "门店怎么做会员？", utf16Length(prefix) + 8);
  input->sendWatch();
  ASSERT_EQ(bus->count(kGlobeRequest, RequestType::PostStatus), 1);
  const auto& post = bus->posts.back();
  EXPECT_EQ(BusRecorder::texts(post.data), std::vector<std::string>{prefix + "门店怎么做会员？"});
  // A successful send resets the text to the bare prefix.
  EXPECT_EQ(input->input()->text(), prefix);
}

// This test uses the base fixture because it needs no question input.
TEST_F(SeminarScreenTest, ThePromptCardWithAndWithoutATitle) {
  int taps = 0;
  auto action = freeSelector("record:", [&taps](const Value&) { ++taps; });
  // The titled card is 54 points taller than the untitled one and uses the "recordPromptLine"
  // image. Its button sits 50 points lower, at y 140 against 90.
  auto titled = UIRecordView::initWithString("您已成功预订资料", "预订成功", "确定", action);
  EXPECT_EQ(titled->frame(), CGRectMake(0, 0, 275, 193));
  EXPECT_EQ(titled->image()->name(), "recordPromptLine");
  EXPECT_EQ(titled->button()->frame(), CGRectMake(78, 140, 120, 40));
  EXPECT_EQ(titled->button()->backgroundImageForState(UIControlStateNormal)->name(), "sampleRed");
  // The card is attached to the root view before the tap and the text search, so the screen driver
  // can reach it.
  root->view()->addSubview(titled);
  ASSERT_TRUE(ScreenDriver::tap(titled->button()));
  EXPECT_EQ(taps, 1);
  EXPECT_TRUE(ScreenDriver::findText("预订成功"));

  auto plain = UIRecordView::initWithString("请先登记", "去登记", action);
  EXPECT_EQ(plain->frame(), CGRectMake(0, 0, 275, 139));
  EXPECT_EQ(plain->image()->name(), "recordPrompt");
  EXPECT_EQ(plain->button()->frame(), CGRectMake(78, 90, 120, 40));
}

}  // namespace
