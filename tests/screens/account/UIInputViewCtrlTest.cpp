// The one-line input as the profile wizard uses it: pushed, then given its kind; what it hands
// back, what it refuses and what "返回" leaves alone.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "UIKit/UIKeyboard.h"
#include "screens/account/UIInputViewCtrl.h"
#include "support/ShownFeedback.h"
#include "support/ui/ScreenTest.h"

namespace {

struct InputRecorder : UIInputViewCtrlDelegate {
  // Each hand-back is kept in order as the text with its kind.
  void returnInputText(const std::string& text, int type) override {
    returned.emplace_back(text, type);
  }
  std::vector<std::pair<std::string, int>> returned;
};

class UIInputViewCtrlTest : public ScreenTest {
 protected:
  // As the wizard does: delegate, push, then the kind.
  std::shared_ptr<UIInputViewCtrl> open(int type) {
    auto screen = UIInputViewCtrl::initWithNibName();
    screen->setInputDelegate(recorder);
    navigation->pushViewController(screen, true);
    // The kind is set after the push, as the wizard does, and still decides the placeholder shown.
    screen->setType(type);
    MainLoop::advance(0.5);
    window->layoutIfNeeded();
    return screen;
  }

  std::shared_ptr<InputRecorder> recorder = std::make_shared<InputRecorder>();
};

TEST_F(UIInputViewCtrlTest, EachKindAsksWithItsOwnPlaceholderWithTheKeyboardUp) {
  const std::pair<int, std::string> cases[] = {{0, "请输入您的行业领域或行业关键词"},
                                               {1, "请输入您的工作岗位"},
                                               {2, "请输入您的经营类别"},
                                               {7, "请输入您的工作岗位"}};
  for (const auto& [type, placeholder] : cases) {
    SCOPED_TRACE(type);
    auto screen = open(type);
    EXPECT_TRUE(ScreenDriver::findText(placeholder));
    EXPECT_TRUE(screen->textField()->isFirstResponder());
    EXPECT_TRUE(UIKeyboard::isVisible());
    // Each kind is pushed on the root, so the previous screen is popped first.
    navigation->popToRootViewControllerAnimated(false);
    MainLoop::advance(0.5);
  }
}

TEST_F(UIInputViewCtrlTest, AnEmptyFieldIsRefusedAndTheTypedTextGoesBackWithTheKind) {
  auto screen = open(1);
  // Saving an empty field shows a prompt, hides the keyboard, keeps the screen and hands nothing
  // back.
  ASSERT_TRUE(ScreenDriver::tapText("保存"));
  EXPECT_EQ(ShownFeedback::shownPrompt(), "请您输入内容！");
  EXPECT_FALSE(UIKeyboard::isVisible());
  EXPECT_EQ(top(), screen);
  EXPECT_TRUE(recorder->returned.empty());

  // The prompt goes after a second; the reader types again.
  MainLoop::advance(1.5);
  ASSERT_TRUE(ScreenDriver::tap(screen->textField()));
  ASSERT_TRUE(ScreenDriver::commitText("采购"));
  ASSERT_TRUE(ScreenDriver::tapText("保存"));
  MainLoop::advance(0.5);
  ASSERT_EQ(recorder->returned.size(), 1u);
  EXPECT_EQ(recorder->returned[0], std::make_pair(std::string("采购"), 1));
  // A save hands the text back and pops to the root.
  EXPECT_EQ(top(), root);
}

TEST_F(UIInputViewCtrlTest, BlanksAreHandedBackAsTypedAndBackTellsNobody) {
  auto screen = open(2);
  // Two blanks count as input and come back untrimmed.
  ASSERT_TRUE(ScreenDriver::typeText("  "));
  ASSERT_TRUE(ScreenDriver::tapText("保存"));
  MainLoop::advance(0.5);
  ASSERT_EQ(recorder->returned.size(), 1u);
  EXPECT_EQ(recorder->returned[0], std::make_pair(std::string("  "), 2));

  screen = open(0);
  ASSERT_TRUE(ScreenDriver::typeText("机械"));
  // 返回 pops without calling the delegate, so the count stays at the one save from before.
  ASSERT_TRUE(ScreenDriver::tapText("返回"));
  MainLoop::advance(0.5);
  EXPECT_EQ(recorder->returned.size(), 1u);
  EXPECT_EQ(top(), root);
}

}  // namespace
