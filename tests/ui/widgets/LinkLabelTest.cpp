// The tappable link label under the finger: its colours, what a tap, a touch that leaves it and
// a long press report, and the bus notification when the delegate has no tap call.
#include <algorithm>

#include "Foundation/NSNotificationCenter.h"
#include "UIKit/NSString+UIKit.h"
#include "UIKit/UIFont.h"
#include "core/NSGlobe.h"
#include "core/NSMsgSend.h"
#include "core/NotificationNames.h"
#include "support/ui/ScreenDriver.h"
#include "ui/widgets/MyLabel.h"
#include "ui/widgets/WidgetTestSupport.h"

namespace {

using widgettest::sameColor;

// LinkRecorder logs every delegate call as "<kind> <text>" in order, so a test can compare the
// whole sequence at once. The three flags decide which selectors respondsToSelector admits, and
// longPressAction: is admitted whatever they say.
class LinkRecorder : public MyLabelDelegate {
 public:
  std::vector<std::string> calls;
  // clicks and longPresses start true and opens starts false. The tests flip them to steer a tap
  // or a long press to another callback.
  bool clicks = true, opens = false, longPresses = true;
  void beginLabel(MyLabel& l) override { calls.push_back("begin " + l.text()); }
  void clickLabel(MyLabel& l) override { calls.push_back("click " + l.text()); }
  void openURL(const std::string& t) override { calls.push_back("open " + t); }
  void endLabel(MyLabel& l) override { calls.push_back("end " + l.text()); }
  void longPress(MyLabel& l) override { calls.push_back("long " + l.text()); }
  void longPressAction(const std::string& t) override { calls.push_back("longAction " + t); }
  // Selector names carry their trailing colon, so a name spelled without it reads as a method the
  // delegate lacks.
  bool respondsToSelector(std::string_view s) const override {
    return (clicks && s == "clickLabel:") || (opens && s == "openURL:") ||
           (longPresses && s == "longPress:") || s == "longPressAction:";
  }
};

class LinkLabelTest : public widgettest::WindowTest {
 protected:
  // The first test expects the label first among the page's subviews, ahead of the 320 x 50 view
  // added here before it.
  void SetUp() override {
    WindowTest::SetUp();
    auto page = window->rootViewController()->view();
    page->addSubview(std::make_shared<UIView>(CGRectMake(0, 0, 320, 50)));
    // The 20 and the 3 come back from upX() and index() in the first test.
    label = MyLabel::initWithFrame(CGRectMake(20, 100, 200, 20), page, delegate, 20, 3,
                                   UIFont::systemFontOfSize(13), "http://zept.example/a");
    // Advancing 0.1 s lets layout settle before visiblePoint looks for the label on screen.
    MainLoop::advance(0.1);
    CGPoint middle;
    ASSERT_TRUE(ScreenDriver::visiblePoint(label, middle));
    // If the visible middle is the frame's centre at x 120, then on lands at x 40, still inside
    // the 20 to 220 span.
    on = CGPointMake(middle.x - 80, middle.y);
  }
  // For example, at(0, 90) is 90 points below on, well clear of the 20-point-tall label.
  CGPoint at(CGFloat dx, CGFloat dy) const { return CGPointMake(on.x + dx, on.y + dy); }
  CGPoint on;
  std::shared_ptr<LinkRecorder> delegate = std::make_shared<LinkRecorder>();
  std::shared_ptr<MyLabel> label;
};

TEST_F(LinkLabelTest, ATapGreysTheTextWhileDownAndReportsTheClick) {
  // 30, 129, 199 is the link colour under the default theme.
  EXPECT_TRUE(sameColor(label->textColor(), 30, 129, 199));
  EXPECT_EQ(window->rootViewController()->view()->subviews().front(), label);
  EXPECT_EQ(label->upX(), 20);
  EXPECT_EQ(label->index(), 3);
  EXPECT_EQ(label->imgWH(), long(UIFont::systemFontOfSize(13)->lineHeight()));

  // A 10-point drag over 0.1 s stays on the label, so it reports begin, click and end.
  ASSERT_TRUE(ScreenDriver::drag(on, at(10, 0), 0.1));
  EXPECT_EQ(delegate->calls,
            (std::vector<std::string>{"begin http://zept.example/a", "click http://zept.example/a",
                                      "end http://zept.example/a"}));
  // Once the touch ends, the grey shown while the finger was down gives way to the link colour
  // again.
  EXPECT_TRUE(sameColor(label->textColor(), 30, 129, 199));

  // Other themes take the theme colour.
  NSGlobe::getEngine()->setThemeNum(2);
  // Under theme 2, setUnselectColor takes the engine's theme colour instead of the fixed blue.
  NSGlobe::getEngine()->setThemeColor(UIColor::colorWithRed(0.75, 0.86, 0.87, 1));
  label->setUnselectColor();
  EXPECT_EQ(label->textColor(), NSGlobe::getEngine()->getThemeColor());
  label->setSelectColor();
  EXPECT_EQ(label->textColor(), UIColor::grayColor());
}

TEST_F(LinkLabelTest, AFingerThatLeavesTheLabelOnlyEndsTheTouch) {
  // Ending 90 points below leaves the label, so no click is reported.
  ASSERT_TRUE(ScreenDriver::drag(on, at(0, 90), 0.2));
  EXPECT_EQ(delegate->calls,
            (std::vector<std::string>{"begin http://zept.example/a", "end http://zept.example/a"}));
  EXPECT_TRUE(sameColor(label->textColor(), 30, 129, 199));
}

TEST_F(LinkLabelTest, WithoutATapCallTheTextGoesToOpenURLOrTheBus) {
  std::vector<std::string> posted;
  auto observer = std::make_shared<int>(0);
  NSNotificationCenter::defaultCenter()->addObserver(
      observer,
      [&](const NSNotificationPtr& n) {
        // The URL travels as the NSMsgSend under "Noti_lParam". When it is missing, "(none)" is
        // recorded.
        auto msg = n->userInfo()["Noti_lParam"].object<NSMsgSend>();
        posted.push_back(msg ? std::string(msg->data.string()) : "(none)");
      },
      kWebload);

  // With clickLabel: refused and openURL: admitted, the tap hands the text to openURL: and posts
  // nothing.
  delegate->clicks = false;
  delegate->opens = true;
  ASSERT_TRUE(ScreenDriver::tap(on));
  ASSERT_EQ(delegate->calls.size(), 3u);
  EXPECT_EQ(delegate->calls[1], "open http://zept.example/a");
  EXPECT_TRUE(posted.empty());

  delegate->calls.clear();
  // When neither call is admitted, the delegate sees only begin and end, and the text goes out as
  // one kWebload post.
  delegate->opens = false;
  ASSERT_TRUE(ScreenDriver::tap(on));
  EXPECT_EQ(delegate->calls,
            (std::vector<std::string>{"begin http://zept.example/a", "end http://zept.example/a"}));
  EXPECT_EQ(posted, std::vector<std::string>{"http://zept.example/a"});
}

TEST_F(LinkLabelTest, ALongPressReportsOnceAtItsStart) {
  // A 2-second hold reports longPress: once, not once per moment held.
  ASSERT_TRUE(ScreenDriver::longPress(on, 2.0));
  long longs =
      std::count(delegate->calls.begin(), delegate->calls.end(), "long http://zept.example/a");
  EXPECT_EQ(longs, 1);
  EXPECT_TRUE(sameColor(label->textColor(), 30, 129, 199));

  delegate->calls.clear();
  // With longPress: refused, the same hold goes to longPressAction: once instead.
  delegate->longPresses = false;
  ASSERT_TRUE(ScreenDriver::longPress(on, 2.0));
  EXPECT_EQ(std::count(delegate->calls.begin(), delegate->calls.end(),
                       "longAction http://zept.example/a"),
            1);
}

TEST_F(LinkLabelTest, CharactersThatFitOnALine) {
  auto font = label->font();
  std::string text = "abcdefghij";
  // getLenByStr counts the leading characters that fit the width. At 1000 all ten fit, and at the
  // width of "abcd" in the label's own font exactly four fit.
  EXPECT_EQ(label->getLenByStr(text, 1000), 10);
  long n = label->getLenByStr(text, sizeWithFont("abcd", font).width);
  EXPECT_EQ(n, 4);
}

}  // namespace
