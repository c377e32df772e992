// The post composer opened by URL over a host screen: the box grows out of the tapped view with
// the keyboard up, Cancel asks only when the text holds something new, Done asks the delegate
// and a posting subclass shows its activity and its error, the box shrinks back into the view
// it came from, and the saved state goes through the navigator's history.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Foundation/NSError.h"
#include "Foundation/NSUserDefaults.h"
#include "PopupTestSupport.h"
#include "UIKit/NSValue+UIGeometry.h"
#include "UIKit/UIBarButtonItem.h"
#include "UIKit/UINavigationBar.h"
#include "UIKit/UINavigationItem.h"
#include "support/ui/GoldenImage.h"
#include "support/ui/ScreenDriver.h"
#include "uilib/views/ULActivityLabel.h"
#include "uilib/views/ULView.h"

// The class body is empty: PopupHostScreen registers no methods of its own.
NS_CLASS_IMPLEMENTATION(PopupHostScreen) {}

namespace {

// A composer that posts on its own: Done shows its activity, failures have a text.
class SendingComposer : public ULPostController {
  NS_CLASS(SendingComposer, ULPostController)
 public:
  // Returning false from willPostText keeps Done from closing the box. The composer stays in its
  // activity state until failWithError or dismissWithResult, as the posting test shows.
  bool willPostText(const std::string&) override { return false; }
  std::string titleForActivity() override { return "发送中..."; }
  // A null error gives an empty text, and the posting test shows that an empty text brings no
  // alert.
  std::string titleForError(const NSErrorPtr& error) override { return error ? "网络不可用" : ""; }
};
NS_CLASS_IMPLEMENTATION(SendingComposer) {}

class PostControllerTest : public PopupTest {
 protected:
  // The two composer URLs are mapped with fromToViewController, whereas the host uses the shared
  // mapping. The origin button at (20, 300, 100, 30) sits in the host's view, so the box has a
  // view to grow out of and shrink back into.
  void SetUp() override {
    PopupTest::SetUp();
    navigator->URLMap().fromToViewController("zept-demo://post", &ULPostController::classObject());
    navigator->URLMap().fromToViewController("zept-demo://send", &SendingComposer::classObject());
    origin = std::make_shared<UIButton>(CGRectMake(20, 300, 100, 30));
    host->view()->addSubview(origin);
  }

  std::shared_ptr<ULPostController> openComposer(const std::string& text, bool animated = false,
                                                 const std::string& url = "zept-demo://post") {
    auto query = std::make_shared<NSMutableDictionary>();
    // The host goes in as the delegate, and the origin goes in under "__target__" as the tapped
    // view. "text" is set only when non-empty, so an empty default text means the key is absent.
    query->setObject(Value(std::static_pointer_cast<NSObject>(host)), "delegate");
    if (!text.empty()) query->setObject(Value(text), "text");
    query->setObject(Value("发微博"), "title");
    query->setObject(Value(std::static_pointer_cast<NSObject>(origin)), "__target__");
    // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that returns
    // a value. Callers ASSERT on null themselves.
    auto composer = std::dynamic_pointer_cast<ULPostController>(open(url, query, animated));
    EXPECT_NE(composer, nullptr);
    return composer;
  }
  // Where the origin view is in the composer's view (the box starts and ends there).
  CGRect originInComposer(ULPostController& composer) {
    // Converts the origin's bounds into the composer's view coordinates. After post() the screen
    // view's frame is compared with this rectangle.
    return composer.view()->convertRectFromView(origin->bounds(), origin.get());
  }

  std::shared_ptr<UIButton> origin;
};

TEST_F(PostControllerTest, ItOpensOverItsHostGrowingOutOfTheTappedViewWithTheKeyboardUp) {
  auto composer = openComposer("你好", true);
  ASSERT_NE(composer, nullptr);
  // A popup of the host: linked both ways, in the host's window, never the top controller.
  EXPECT_EQ(ULPopupViewControllerOf(*host), composer);
  EXPECT_EQ(ULSuperController(*composer), host);
  EXPECT_EQ(navigator->topViewController(), host);
  EXPECT_EQ(composer->view()->window(), window);
  // At this point only the will-disappear has been heard. The did-disappear arrives once the grow
  // animation ends, as checked below.
  EXPECT_EQ(host->heard, std::vector<std::string>{"host will disappear"});

  EXPECT_EQ(composer->textView()->text(), "你好");
  EXPECT_TRUE(composer->textView()->isFirstResponder());
  EXPECT_TRUE(origin->isHidden());
  // The status bar style is 1 while the composer is up and goes back to 0 once it has closed.
  EXPECT_EQ(UIApplication::sharedApplication()->statusBarStyle(), 1);
  auto item = composer->navigationItem();
  EXPECT_EQ(item->title(), "发微博");
  EXPECT_EQ(item->leftBarButtonItem()->systemItem(), UIBarButtonSystemItemCancel);
  EXPECT_EQ(item->rightBarButtonItem()->title(), "完成");
  EXPECT_EQ(item->rightBarButtonItem()->style(), UIBarButtonItemStyle::Done);
  EXPECT_EQ(composer->navigatorBar()->topItem(), item);

  // The box grows to above the keyboard under the bar; the text shows once it is there.
  EXPECT_TRUE(composer->textView()->isHidden());
  // Advancing exactly the animation duration finishes the grow animation.
  MainLoop::advance(ULPostController::kAnimationDuration);
  EXPECT_EQ(composer->innerView()->alpha(), 1);
  // The composer's view starts at y 20, under the 20-point status bar, so its height is 480 − 20 =
  // 460.
  EXPECT_TRUE(CGRectEqualToRect(composer->view()->frame(), CGRectMake(0, 20, 320, 460)));
  // The box starts under the 44-point navigation bar and is 200 high.
  EXPECT_TRUE(CGRectEqualToRect(composer->screenView()->frame(), CGRectMake(0, 44, 320, 200)));
  // The text view sits inside the box: 5 in from each side (320 − 2·5 = 310), and 6 from the top
  // and the bottom (44 + 6 = 50, 200 − 12 = 188).
  EXPECT_TRUE(CGRectEqualToRect(composer->textView()->frame(), CGRectMake(5, 50, 310, 188)));
  EXPECT_FALSE(composer->textView()->isHidden());
  EXPECT_EQ(host->heard, (std::vector<std::string>{"host will disappear", "host did disappear"}));

  // Done: the box shrinks back into the tapped view, which shows again.
  composer->post();
  // The frame already matches right after post(), with no loop advance. mayPost is nullopt here,
  // so the host does not answer.
  EXPECT_TRUE(CGRectEqualToRect(composer->screenView()->frame(), originInComposer(*composer)));
  EXPECT_FALSE(origin->isHidden());
  EXPECT_EQ(composer->innerView()->alpha(), 0);
  MainLoop::advance(ULPostController::kAnimationDuration);
  EXPECT_EQ(host->heard.back(), "host did appear");
  EXPECT_EQ(UIApplication::sharedApplication()->statusBarStyle(), 0);
}

// Each case opens a fresh composer with its default text, replaces the text, and cancels. Only the
// "asks" cases raise the confirmation alert.
TEST_F(PostControllerTest, CancelAsksOnlyWhenTheTextHoldsSomethingNew) {
  struct Case {
    const char* name;
    std::string defaultText, text;
    bool asks;
  };
  const Case cases[] = {
      {"the default text untouched", "你好", "你好", false},
      {"nothing written", "", "", false},
      {"only blanks and line breaks", "", "  \n\t ", false},
      {"the default text edited", "你好", "你好啊", true},
      {"a new text", "", "新鲜事", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host->heard.clear();
    auto composer = openComposer(c.defaultText);
    ASSERT_NE(composer, nullptr);
    // The text is set after opening, so the composer compares it against the default it was opened
    // with. A text made only of blanks, tabs and line breaks counts as nothing new.
    composer->textView()->setText(c.text);
    composer->cancel();
    if (c.asks) {
      EXPECT_EQ(alerts(), std::vector<std::string>{"取消 | 确定要取消吗？ | 是, 否"});
      // Tapping "是" answers the question, and the composer then cancels as in the no-question
      // cases.
      ASSERT_TRUE(ScreenDriver::tapText("是"));
    } else {
      EXPECT_TRUE(alerts().empty());
    }
    // The delegate hears "cancelled" just before the host starts to appear, whether or not the
    // alert was shown.
    ASSERT_GE(host->heard.size(), 2u);
    EXPECT_EQ(host->heard[host->heard.size() - 2], "cancelled");
    EXPECT_EQ(host->heard.back(), "host will appear");
    // It fades out, then leaves: the origin view back, the host's popup link gone.
    EXPECT_FALSE(origin->isHidden());
    // ScreenDriver::wait runs the loop for the fade. Only after it is the view removed and the
    // host's popup link cleared.
    ScreenDriver::wait(ULPostController::kAnimationDuration);
    EXPECT_EQ(composer->view()->superview(), nullptr);
    EXPECT_EQ(ULPopupViewControllerOf(*host), nullptr);
    EXPECT_EQ(host->heard.back(), "host did appear");
  }
}

TEST_F(PostControllerTest, NoToTheQuestionKeepsTheComposerOpen) {
  auto composer = openComposer("");
  composer->textView()->setText("草稿");
  // Taps the Cancel bar button on the screen instead of calling cancel(). The edited text makes it
  // ask.
  ASSERT_TRUE(ScreenDriver::tapText("Cancel"));
  ASSERT_EQ(alerts().size(), 1u);
  // Answering "否" closes the alert and leaves the composer and its text in place.
  ASSERT_TRUE(ScreenDriver::tapText("否"));
  // Waits one second, longer than the animation, so that any closing would already have happened.
  ScreenDriver::wait(1);
  EXPECT_TRUE(alerts().empty());
  EXPECT_EQ(composer->view()->window(), window);
  EXPECT_EQ(composer->textView()->text(), "草稿");
  EXPECT_EQ(ULPopupViewControllerOf(*host), composer);
}

TEST_F(PostControllerTest, ADelegateThatSaysNoKeepsTheComposerOpenWithDoneOn) {
  // The delegate refuses. The base composer does not post on its own, so nothing else moves the
  // composer.
  host->mayPost = false;
  auto composer = openComposer("");
  composer->textView()->setText("第一条");
  ASSERT_TRUE(ScreenDriver::tapText("完成"));
  ScreenDriver::wait(1);
  EXPECT_EQ(host->heard.back(), "may post 第一条?");
  EXPECT_EQ(composer->view()->window(), window);
  // The base composer has no activity title, so no activity view is made.
  EXPECT_EQ(composer->activityView(), nullptr);  // no activity title: no activity label
  EXPECT_FALSE(composer->textView()->isHidden());
  EXPECT_TRUE(composer->navigationItem()->rightBarButtonItem()->isEnabled());
}

// SendingComposer refuses in willPostText, so Done puts it into its activity state instead of
// closing.
TEST_F(PostControllerTest, APostingComposerShowsItsActivityItsErrorAndThenClosesWithItsResult) {
  auto composer = openComposer("", false, "zept-demo://send");
  ASSERT_NE(composer, nullptr);
  composer->textView()->setText("今天的周报");
  ASSERT_TRUE(ScreenDriver::tapText("完成"));
  ASSERT_NE(composer->activityView(), nullptr);
  EXPECT_EQ(composer->activityView()->text(), "发送中...");
  EXPECT_FALSE(composer->activityView()->isHidden());
  EXPECT_TRUE(composer->textView()->isHidden());
  CGRect text = composer->textView()->frame();
  // The activity view is the text view's frame inset by 13 on every side and moved 2 to the right.
  // A text frame of (5, 50, 310, 188) gives (20, 63, 284, 162).
  EXPECT_TRUE(CGRectEqualToRect(composer->activityView()->frame(),
                                CGRectOffset(CGRectInset(text, 13, 13), 2, 0)));
  // Done stays disabled while the activity shows, so the text cannot be sent twice.
  EXPECT_FALSE(composer->navigationItem()->rightBarButtonItem()->isEnabled());

  // The failure hides the activity, shows the text again and re-enables Done. The alert's message
  // is what titleForError returned for this error.
  composer->failWithError(NSError::errorWithDomain("ulkit.network", -1));
  EXPECT_TRUE(composer->activityView()->isHidden());
  EXPECT_FALSE(composer->textView()->isHidden());
  EXPECT_TRUE(composer->navigationItem()->rightBarButtonItem()->isEnabled());
  EXPECT_EQ(alerts(), std::vector<std::string>{"错误 | 网络不可用 | 好"});
  ASSERT_TRUE(ScreenDriver::tapText("好"));
  EXPECT_EQ(composer->textView()->text(), "今天的周报");

  // A failure without a text shows no alert.
  composer->failWithError(nullptr);
  EXPECT_TRUE(alerts().empty());

  // Once the test drops its own pointer, only the composer's hold on itself keeps it alive through
  // the shrink animation. The final line checks that the hold ends with it.
  std::weak_ptr<ULPostController> weak = composer;
  composer->dismissWithResult(Value("42"), true);
  composer.reset();
  EXPECT_FALSE(origin->isHidden());
  ScreenDriver::wait(ULPostController::kAnimationDuration);
  EXPECT_EQ(host->heard.back(), "host did appear");
  // The posted line is searched for rather than read from the end, because the host's appearance
  // events come after it.
  EXPECT_NE(std::find(host->heard.begin(), host->heard.end(), "posted 今天的周报 with 42"),
            host->heard.end());
  EXPECT_EQ(ULPopupViewControllerOf(*host), nullptr);
  EXPECT_TRUE(weak.expired()) << "it held itself only while on the screen";
}

// Opens the composer by hand, without the URL map: the delegate and the popup links are set the
// way the other tests get them, and there is no "__target__". With no origin view, growing and
// shrinking are done by the screen view's transform.
TEST_F(PostControllerTest, WithoutAnOriginTheBoxGrowsFromAPointAndShrinksIntoOne) {
  auto composer = std::make_shared<ULPostController>();
  composer->setDelegate(host);
  ULSetPopupViewController(host, composer);
  ULSetSuperController(composer, host);
  composer->showInView(host->view(), true);
  // `point` is the transform of a scale of kPointScale on both axes. After growing, the transform
  // is identity; right after Done it equals `point`.
  CGAffineTransform point =
      CGAffineTransformMakeScale(ULPostController::kPointScale, ULPostController::kPointScale);
  MainLoop::advance(ULPostController::kAnimationDuration);
  EXPECT_TRUE(CGAffineTransformIsIdentity(composer->screenView()->transform()));

  composer->textView()->setText("无来处");
  ASSERT_TRUE(ScreenDriver::tapText("完成"));
  EXPECT_TRUE(CGAffineTransformEqualToTransform(composer->screenView()->transform(), point));
  ScreenDriver::wait(ULPostController::kAnimationDuration);
  EXPECT_EQ(host->heard.back(), "host did appear");
  EXPECT_EQ(composer->view()->superview(), nullptr);
}

TEST_F(PostControllerTest, TheDelegateMayNameWhereTheBoxShrinksTo) {
  auto composer = openComposer("", true);
  MainLoop::advance(ULPostController::kAnimationDuration);
  // Set after the box has grown and before post(), so the delegate is asked where to go at the
  // moment of posting.
  host->towards = CGRectMake(200, 420, 100, 40);
  composer->textView()->setText("到右下角");
  composer->post();
  // The rectangle is on the screen; the composer's view starts below the status bar.
  EXPECT_TRUE(CGRectEqualToRect(composer->screenView()->frame(), CGRectMake(200, 400, 100, 40)));
}

// persistView writes the text as it currently stands, not the opening text "开头". The delegate is
// stored as the navigator's path for the host, which restoreView turns back into the same host
// object.
TEST_F(PostControllerTest, ItsStateGoesIntoTheHistoryAndComesBackWithoutWrongKinds) {
  auto composer = openComposer("开头");
  composer->textView()->setText("写到一半");
  auto state = std::make_shared<NSMutableDictionary>();
  EXPECT_TRUE(composer->persistView(state));
  EXPECT_EQ(state->objectForKey("__important__"), Value(true));
  EXPECT_EQ(state->objectForKey("text"), Value("写到一半"));
  EXPECT_EQ(state->objectForKey("title"), Value("发微博"));
  EXPECT_EQ(state->objectForKey("delegate"), Value(navigator->pathForObject(host)));

  auto restored = std::make_shared<ULPostController>();
  restored->restoreView(state);
  EXPECT_EQ(restored->defaultText(), "写到一半");
  EXPECT_EQ(restored->navigationItem()->title(), "发微博");
  EXPECT_EQ(std::dynamic_pointer_cast<PopupHostScreen>(restored->delegate()), host);

  // Each key holds a value of the wrong kind: a number for the text, an array for the title and a
  // bool for the delegate. restoreView leaves all three at their defaults.
  auto wrong = std::make_shared<NSMutableDictionary>();
  wrong->setObject(Value(5), "text");
  wrong->setObject(Value(std::make_shared<NSMutableArray>()), "title");
  wrong->setObject(Value(true), "delegate");
  auto untouched = std::make_shared<ULPostController>();
  untouched->restoreView(wrong);
  EXPECT_EQ(untouched->defaultText(), "");
  EXPECT_EQ(untouched->navigationItem()->title(), "");
  EXPECT_EQ(untouched->delegate(), nullptr);

  // In the navigator's history the composer follows its host, and marks it important.
  navigator->setPersistenceMode(ULBaseNavigator::PersistenceModeAll);
  navigator->persistViewControllers();
  auto defaults = NSUserDefaults::standardUserDefaults();
  // The composer marks the history important; the stored value is 1.
  EXPECT_EQ(defaults->objectForKey("ULNavigatorHistoryImportant"), Value(1));
  Value history = defaults->objectForKey("ULNavigatorHistory");
  // Two entries: the host first, then the composer at index 1, saved with its URL and its text.
  ASSERT_EQ(history.count(), 2u);
  EXPECT_EQ(history[1].dictionary()->objectForKey("__navigatorURL__"), Value("zept-demo://post"));
  EXPECT_EQ(history[1].dictionary()->objectForKey("text"), Value("写到一半"));
  navigator->resetDefaults();
}

TEST_F(PostControllerTest, TheComposerAsAReaderSeesIt) {
  auto composer = openComposer("今天的行业周报已经发布，欢迎阅读并转发给同事。", true);
  // One second is longer than the grow animation. The layout pass comes before the dump so the
  // frames are final.
  MainLoop::advance(1);
  window->layoutIfNeeded();
  std::string dump = composer->view()->dump();
  EXPECT_NE(dump.find("UINavigationBar frame=(0 0; 320 44)"), std::string::npos) << dump;
  EXPECT_NE(dump.find("ULView frame=(0 44; 320 200)"), std::string::npos) << dump;
  EXPECT_NE(dump.find("UITextView frame=(5 50; 310 188)"), std::string::npos) << dump;
  // Besides the frames in the dump, the whole window is compared with the "post_composer" golden
  // image.
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "post_composer"));
}

}  // namespace
