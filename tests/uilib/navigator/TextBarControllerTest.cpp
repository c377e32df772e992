// The text bar opened by URL over a host screen: it waits below the host, slides onto the
// keyboard while its editor is editing (the host's right button giving way to Cancel) and back
// after, grows with its text up to six lines, posts through its delegate, keeps what a failed
// post took, and asks before cancelling something new.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Foundation/NSError.h"
#include "PopupTestSupport.h"
#include "UIKit/UIBarButtonItem.h"
#include "UIKit/UINavigationItem.h"
#include "support/ui/GoldenImage.h"
#include "support/ui/ScreenDriver.h"
#include "uilib/views/UIView+ULCategory.h"
#include "uilib/views/ULButton.h"
#include "uilib/views/ULView.h"

namespace {

// A bar that posts on its own, writing down its activity texts.
class SendingBar : public ULTextBarController {
  NS_CLASS(SendingBar, ULTextBarController)
 public:
  bool willPostText(const std::string&) override { return false; }
  std::string titleForActivity() override { return "发送中..."; }
  std::string titleForError(const NSErrorPtr& error) override { return error ? "网络不可用" : ""; }
  void showActivity(const std::string& title) override {
    activities.push_back(title.empty() ? "(none)" : title);
  }
  std::vector<std::string> activities;
};
NS_CLASS_IMPLEMENTATION(SendingBar) {}

std::string lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += (i > 1 ? "\n" : "") + std::to_string(i);
  return text;
}

class TextBarControllerTest : public PopupTest {
 protected:
  void SetUp() override {
    PopupTest::SetUp();
    navigator->URLMap().fromToViewController("zept-demo://bar",
                                             &ULTextBarController::classObject());
    navigator->URLMap().fromToViewController("zept-demo://sending", &SendingBar::classObject());
    hostButton =
        std::make_shared<UIBarButtonItem>("编辑", UIBarButtonItemStyle::Bordered, Selector());
    host->navigationItem()->setRightBarButtonItem(hostButton);
  }

  std::shared_ptr<ULTextBarController> openBar(const std::string& text = {},
                                               const std::string& url = "zept-demo://bar") {
    auto query = std::make_shared<NSMutableDictionary>();
    query->setObject(Value(std::static_pointer_cast<NSObject>(host)), "delegate");
    if (!text.empty()) query->setObject(Value(text), "text");
    auto bar = std::dynamic_pointer_cast<ULTextBarController>(open(url, query, true));
    EXPECT_NE(bar, nullptr);
    return bar;
  }
  // The bottom of the bar and the top of the keyboard, in the host's view.
  CGFloat barBottom(ULTextBarController& bar) { return CGRectGetMaxY(bar.view()->frame()); }
  CGFloat keyboardTop() { return frameWithKeyboardSubtracted(*host->view(), 0).size.height; }

  std::shared_ptr<UIBarButtonItem> hostButton;
};

TEST_F(TextBarControllerTest, ItWaitsBelowItsHostSlidesOntoTheKeyboardWhileEditingAndBackAfter) {
  auto bar = openBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->view()->superview(), host->view());
  EXPECT_EQ(ULPopupViewControllerOf(*host), bar);
  // Laid out for the screen's width: the editor, then Post 5 points from the right edge.
  CGFloat editorHeight = bar->textEditor()->frame().size.height;
  CGRect post = bar->postButton()->frame();
  EXPECT_EQ(CGRectGetMaxX(post), 315);
  EXPECT_EQ(post.origin.y, 6);
  EXPECT_EQ(post.size.height, editorHeight - 8);
  EXPECT_TRUE(CGRectEqualToRect(bar->textBar()->frame(), CGRectMake(0, 0, 320, editorHeight + 2)));
  EXPECT_EQ(bar->postButton()->titleForState(UIControlStateNormal), "发送");

  // Editing began at once: the host's button gave way to Cancel and the bar is on its way up
  // from below the host's bottom edge.
  EXPECT_TRUE(bar->textEditor()->isFirstResponder());
  EXPECT_EQ(host->heard, std::vector<std::string>{"bar began"});
  auto right = host->navigationItem()->rightBarButtonItem();
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(right->systemItem(), UIBarButtonSystemItemCancel);
  MainLoop::advance(ULTextBarController::kAnimationDuration);
  EXPECT_EQ(barBottom(*bar), keyboardTop());

  // The controller holds itself while it is up.
  std::weak_ptr<ULTextBarController> weak = bar;
  bar.reset();
  EXPECT_FALSE(weak.expired());
  weak.lock()->dismissPopupViewControllerAnimated(true);
  EXPECT_EQ(host->navigationItem()->rightBarButtonItem(), hostButton);
  EXPECT_EQ(host->heard.back(), "bar ended");
  MainLoop::advance(ULTextBarController::kAnimationDuration);
  EXPECT_TRUE(weak.expired()) << "let go once the slide down ended";
}

TEST_F(TextBarControllerTest, AnAnimatedDismissalKeepsTheViewAPlainOneRemovesIt) {
  auto bar = openBar();
  MainLoop::advance(ULTextBarController::kAnimationDuration);
  bar->dismissPopupViewControllerAnimated(true);
  MainLoop::advance(ULTextBarController::kAnimationDuration);
  EXPECT_EQ(bar->view()->superview(), host->view());
  EXPECT_EQ(bar->view()->frame().origin.y, host->view()->bounds().size.height);
  host->heard.clear();
  bar->dismissPopupViewControllerAnimated(false);
  EXPECT_EQ(bar->view()->superview(), nullptr);
  EXPECT_EQ(ULPopupViewControllerOf(*host), nullptr);
  EXPECT_EQ(host->heard, (std::vector<std::string>{"host will appear", "host did appear"}));
}

TEST_F(TextBarControllerTest, PostIsOnlyOnWithACharacterAndOffAfterEachPost) {
  auto bar = openBar();
  MainLoop::advance(ULTextBarController::kAnimationDuration);
  auto post = bar->postButton();
  EXPECT_FALSE(post->isEnabled());
  ASSERT_TRUE(ScreenDriver::typeText("好"));
  MainLoop::pump();  // the field reports its change on the next pass
  EXPECT_TRUE(post->isEnabled());
  ASSERT_TRUE(ScreenDriver::deleteBackward());
  MainLoop::pump();  // the field reports its change on the next pass
  EXPECT_FALSE(post->isEnabled());
  ASSERT_TRUE(ScreenDriver::typeText("收到"));
  MainLoop::pump();  // the field reports its change on the next pass
  ASSERT_TRUE(ScreenDriver::tap(post));
  EXPECT_EQ(host->heard, (std::vector<std::string>{"bar began", "may post 收到?", "bar ended"}));
  EXPECT_EQ(bar->textEditor()->text(), "");
  EXPECT_FALSE(post->isEnabled());
  MainLoop::advance(ULTextBarController::kAnimationDuration);
  EXPECT_EQ(bar->view()->frame().origin.y, host->view()->bounds().size.height);
}

TEST_F(TextBarControllerTest, ANoKeepsTheBarUpAndAFailedPostGivesTheTextBack) {
  host->mayPost = false;
  auto bar = std::dynamic_pointer_cast<SendingBar>(openBar({}, "zept-demo://sending"));
  ASSERT_NE(bar, nullptr);
  MainLoop::advance(ULTextBarController::kAnimationDuration);
  ASSERT_TRUE(ScreenDriver::typeText("晚上见"));
  MainLoop::pump();  // the field reports its change on the next pass
  ASSERT_TRUE(ScreenDriver::tap(bar->postButton()));
  EXPECT_EQ(host->heard.back(), "may post 晚上见?");
  EXPECT_TRUE(bar->textEditor()->isFirstResponder());
  EXPECT_EQ(barBottom(*bar), keyboardTop());
  EXPECT_EQ(bar->textEditor()->text(), "");
  EXPECT_FALSE(bar->postButton()->isEnabled());
  EXPECT_EQ(bar->activities, std::vector<std::string>{"发送中..."});

  bar->failWithError(NSError::errorWithDomain("ulkit.network", -1));
  EXPECT_EQ(bar->activities.back(), "(none)");
  EXPECT_EQ(bar->textEditor()->text(), "晚上见");
  EXPECT_TRUE(bar->postButton()->isEnabled());
  EXPECT_EQ(alerts(), std::vector<std::string>{"错误 | 网络不可用 | 好"});
  ASSERT_TRUE(ScreenDriver::tapText("好"));

  // Nothing to say about a failure without an error; a text begun anew is left alone.
  bar->post();
  ASSERT_TRUE(ScreenDriver::typeText("改了"));
  MainLoop::pump();  // the field reports its change on the next pass
  bar->failWithError(nullptr);
  EXPECT_TRUE(alerts().empty());
  EXPECT_EQ(bar->textEditor()->text(), "改了");
}

TEST_F(TextBarControllerTest, CancelAsksOnlyWhenTheTextHoldsSomethingNew) {
  struct Case {
    const char* name;
    std::string defaultText, typed;
    bool asks;
  };
  const Case cases[] = {
      {"the default text untouched", "回复 @李雷:", "", false},
      {"nothing written", "", "", false},
      {"only blanks", "", "   ", false},
      {"the default text added to", "回复 @李雷:", "好的", true},
      {"a new text", "", "好的", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host->heard.clear();
    auto bar = openBar(c.defaultText);
    MainLoop::advance(ULTextBarController::kAnimationDuration);
    EXPECT_EQ(bar->textEditor()->text(), c.defaultText);
    if (!c.typed.empty()) {
      ASSERT_TRUE(ScreenDriver::typeText(c.typed));
      MainLoop::pump();  // the field reports its change on the next pass
    }
    ASSERT_TRUE(ScreenDriver::tapText("Cancel"));
    if (c.asks) {
      EXPECT_EQ(alerts(), std::vector<std::string>{"取消 | 确定要取消吗？ | 是, 否"});
      ASSERT_TRUE(ScreenDriver::tapText("否"));
      EXPECT_TRUE(bar->textEditor()->isFirstResponder()) << "still editing";
      ASSERT_TRUE(ScreenDriver::tapText("Cancel"));
      ASSERT_TRUE(ScreenDriver::tapText("是"));
    } else {
      EXPECT_TRUE(alerts().empty());
    }
    EXPECT_EQ(host->heard, (std::vector<std::string>{"bar began", "bar cancelled", "bar ended"}));
    EXPECT_EQ(host->navigationItem()->rightBarButtonItem(), hostButton);
    MainLoop::advance(ULTextBarController::kAnimationDuration);
    bar->dismissPopupViewControllerAnimated(false);
  }
}

TEST_F(TextBarControllerTest, TheBarStopsGrowingAtSixLines) {
  auto bar = openBar();
  MainLoop::advance(ULTextBarController::kAnimationDuration);
  std::vector<CGFloat> heights;
  for (int n = 1; n <= 8; ++n) {
    bar->textEditor()->setText(lines(n));
    MainLoop::pump();
    heights.push_back(bar->view()->frame().size.height);
    // It grows upwards: its bottom stays on the keyboard, the text bar fills it.
    EXPECT_EQ(barBottom(*bar), keyboardTop()) << n << " lines";
    EXPECT_EQ(bar->textBar()->frame().size.height, heights.back()) << n << " lines";
  }
  for (int n = 2; n <= 6; ++n) EXPECT_GT(heights[n - 1], heights[n - 2]) << n << " lines";
  EXPECT_EQ(heights[6], heights[5]);
  EXPECT_EQ(heights[7], heights[5]);
  EXPECT_TRUE(bar->textEditor()->overflowed());
}

TEST_F(TextBarControllerTest, WithoutADefaultTextItRemembersWhatTheEditorHeld) {
  auto bar = std::make_shared<ULTextBarController>();
  bar->textEditor()->setText("已经写了");
  bar->showInView(host->view(), false);
  EXPECT_EQ(bar->defaultText(), "已经写了");
  // Unchanged, it cancels without asking.
  bar->cancel();
  EXPECT_TRUE(alerts().empty());
}

TEST_F(TextBarControllerTest, ItsStateGoesIntoTheHistory) {
  auto bar = openBar("开头");
  bar->navigationItem()->setTitle("评论");
  auto state = std::make_shared<NSMutableDictionary>();
  EXPECT_TRUE(bar->persistView(state));
  EXPECT_EQ(state->objectForKey("__important__"), Value(true));
  EXPECT_EQ(state->objectForKey("text"), Value("开头"));
  EXPECT_EQ(state->objectForKey("title"), Value("评论"));
  EXPECT_EQ(state->objectForKey("delegate"), Value(navigator->pathForObject(host)));
  auto restored = std::make_shared<ULTextBarController>();
  restored->restoreView(state);
  EXPECT_EQ(restored->defaultText(), "开头");
  EXPECT_EQ(std::dynamic_pointer_cast<PopupHostScreen>(restored->delegate()), host);
}

TEST_F(TextBarControllerTest, TheBarAsAReaderSeesIt) {
  auto bar = openBar("回复 @李雷:");
  MainLoop::advance(ULTextBarController::kAnimationDuration);
  ASSERT_TRUE(ScreenDriver::typeText("好的，明天见"));
  MainLoop::pump();  // the field reports its change on the next pass
  MainLoop::advance(1);
  window->layoutIfNeeded();
  EXPECT_TRUE(bar->postButton()->isEnabled());
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "text_bar"));
}

}  // namespace
