// The on-screen keyboard's keys: each carries its letter or its word, none leaves the keyboard,
// a tap types what the key shows into the text being edited (shift for one capital, "123" for
// digits and signs, delete, space and return), the return key is titled for the responder, and
// a golden of the keys.
#include <gtest/gtest.h>

#include <set>

#include "UIKit/UIKeyboard.h"
#include "UIKit/UITextField.h"
#include "UIKitTestSupport.h"
#include "support/ui/GoldenImage.h"
#include "support/ui/ScreenDriver.h"

namespace {

class UIKeyboardKeysTest : public UIKitTest {
 protected:
  void SetUp() override {
    UIKitTest::SetUp();
    window = showWindow();
    field = std::make_shared<UITextField>(CGRectMake(10, 40, 300, 31));
    field->setBorderStyle(UITextBorderStyle::RoundedRect);
    second = std::make_shared<UITextField>(CGRectMake(10, 80, 300, 31));
    second->setReturnKeyType(UIReturnKeyType::Next);
    window->addSubview(field);
    window->addSubview(second);
    field->becomeFirstResponder();
    ScreenDriver::wait(UIKeyboard::kAnimationDuration);
  }
  std::shared_ptr<UIKeyboard> keyboard() const {
    auto w = UIKeyboard::window();
    return w && !w->subviews().empty() ? std::dynamic_pointer_cast<UIKeyboard>(w->subviews()[0])
                                       : nullptr;
  }
  // Taps the key showing the title, where the screen shows it.
  bool tapKey(const std::string& title) {
    auto k = keyboard();
    for (const auto& key : k ? k->keys() : std::vector<UIKeyboard::Key>{}) {
      if (key.title != title) continue;
      CGRect onScreen = k->convertRectToView(key.frame, nullptr);
      return ScreenDriver::tap(
          CGPointMake(CGRectGetMidX(onScreen) + UIKeyboard::frameOnScreen().origin.x,
                      CGRectGetMidY(onScreen) + UIKeyboard::frameOnScreen().origin.y));
    }
    ADD_FAILURE() << "no key " << title;
    return false;
  }
  std::set<std::string> titles() const {
    std::set<std::string> out;
    for (const auto& key : keyboard()->keys()) out.insert(key.title);
    return out;
  }
  std::shared_ptr<UIWindow> window;
  std::shared_ptr<UITextField> field, second;
};

TEST_F(UIKeyboardKeysTest, EveryKeyCarriesItsLetterAndLiesWithinTheKeyboard) {
  auto k = keyboard();
  ASSERT_TRUE(k);
  std::set<std::string> shown = titles();
  for (char c = 'a'; c <= 'z'; ++c) EXPECT_TRUE(shown.count(std::string(1, c))) << c;
  for (const char* word : {"⇧", "删除", "123", "空格", "换行", "@", "."})
    EXPECT_TRUE(shown.count(word)) << word;
  for (const auto& key : k->keys()) {
    EXPECT_FALSE(key.title.empty());
    EXPECT_TRUE(CGRectContainsRect(k->bounds(), key.frame)) << key.title;
  }
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "keyboard_letters"));
}

TEST_F(UIKeyboardKeysTest, TappedKeysTypeWhatTheyShow) {
  for (const char* key : {"⇧", "H", "i", "空格", "123", "2", "@", "ABC", "x", "删除", "y"})
    ASSERT_TRUE(tapKey(key)) << key;
  EXPECT_EQ(field->text(), "Hi 2@y");
  // The return key says what it does for the field being edited.
  second->becomeFirstResponder();
  EXPECT_TRUE(titles().count("下一项"));
  EXPECT_FALSE(titles().count("换行"));
  int returns = 0;
  second->addTarget(freeSelector("exit:", [&](const Value&) { ++returns; }),
                    UIControlEventEditingDidEndOnExit);
  ASSERT_TRUE(tapKey("下一项"));
  EXPECT_EQ(returns, 1);
}

}  // namespace
