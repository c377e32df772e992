// The status-bar message window, the feedback sounds (read from the audio sink) and the spin of
// refresh buttons, on the virtual clock.
#include <gtest/gtest.h>

#include <fstream>
#include <numbers>

#include "AVFoundation/AVAudioPlayer.h"
#include "AVFoundation/AVAudioSession.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSUserDefaults.h"
#include "QuartzCore/CAAnimation.h"
#include "QuartzCore/CALayer.h"
#include "UIKit/UIActivityIndicatorView.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "core/NSObject+notification.h"
#include "core/StoredKeys.h"
#include "core/UIBkImageView.h"
#include "support/MainLoop.h"
#include "support/ShownFeedback.h"
#include "ui/framework/CHStatusBar.h"
#include "ui/framework/NSStatusShow.h"

namespace {

using Texts = std::vector<std::string>;

// Each test runs on the virtual clock with a feedback recorder and the shared NSStatusShow, with
// the sound setting switched on.
class StatusFeedbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainLoop::install();
    feedback = ShownFeedback::install();
    show = NSStatusShow::engine();
    show->mainTimer();
    setSounds(true);
  }
  // The voice setting stores 1 for on and 2 for off.
  static void setSounds(bool on) {
    NSUserDefaults::standardUserDefaults()->setInteger(on ? 1 : 2, kVoiceKey);
  }
  // This is virtual time: it moves only through MainLoop::advance and the loop's own runs.
  static double now() { return NSRunLoop::mainRunLoop()->clock()->now(); }
  std::shared_ptr<ShownFeedback> feedback;
  std::shared_ptr<NSStatusShow> show;
};

TEST_F(StatusFeedbackTest, AMessageShowsOverTheStatusBarWithTheSpinnerAndAnOkMessageWithTheIcon) {
  auto bar = CHStatusBar::create();
  EXPECT_TRUE(bar->isHidden());
  // One level above the status bar, so the message window covers it.
  EXPECT_EQ(bar->windowLevel(), UIWindowLevelStatusBar + 1);
  EXPECT_EQ(bar->frame(), CGRectMake(0, 0, 320, 20));
  EXPECT_EQ(bar->indicator()->activityIndicatorViewStyle(), UIActivityIndicatorViewStyle::Gray);

  bar->showWithStatusMessage("正在发送…");
  // The recorder lists each shown bar as "kind:text".
  EXPECT_EQ(ShownFeedback::shownStatusBars(), Texts{"message:正在发送…"});
  // While a message shows, the spinner turns and the ok icon stays hidden; the ok dump below has
  // them the other way round.
  EXPECT_EQ(bar->dump(),
            "CHStatusBar frame=(0 0; 320 20)\n"
            "  UIImageView frame=(0 0; 320 20) image=\"statusbar_background.png\"\n"
            "  UIActivityIndicatorView frame=(2 3; 10 10) animating\n"
            "  UILabel frame=(20 0; 300 20) text=\"正在发送…\"\n"
            "  UIImageView frame=(0 18; 320 2) image=\"networkload\"\n"
            "  UIImageView frame=(0 0; 20 20) hidden image=\"okicon\"\n");

  bar->showWithStatusOk("发送成功");
  EXPECT_EQ(ShownFeedback::shownStatusBars(), Texts{"ok:发送成功"});
  EXPECT_EQ(bar->dump(),
            "CHStatusBar frame=(0 0; 320 20)\n"
            "  UIImageView frame=(0 0; 320 20) image=\"statusbar_background.png\"\n"
            "  UIActivityIndicatorView frame=(2 3; 10 10) hidden\n"
            "  UILabel frame=(20 0; 300 20) text=\"发送成功\"\n"
            "  UIImageView frame=(0 18; 320 2) image=\"networkload\"\n"
            "  UIImageView frame=(0 0; 20 20) image=\"okicon\"\n");

  // A nil text leaves the text and only takes the icon away.
  bar->showWithStatusMessage(std::nullopt);
  EXPECT_FALSE(bar->isOkShown());
  EXPECT_EQ(bar->text(), "发送成功");
}

TEST_F(StatusFeedbackTest, TheLoadingLineSlidesAcrossEachSecondUntilTheWindowGoes) {
  auto bar = CHStatusBar::create();
  bar->showWithStatusMessage("正在发送…");
  EXPECT_TRUE(bar->isSliding());
  MainLoop::advance(1.0);
  auto slides = UIView::runningAnimations();
  ASSERT_FALSE(slides.empty());
  EXPECT_EQ(slides.back().animationID, "rawReadAnimation");
  // After one second the 320-wide loading line sits at x=320, past the right edge of the bar.
  EXPECT_EQ(bar->netload()->frame().origin, CGPointMake(320, 18));

  bar->hide();
  EXPECT_FALSE(bar->isSliding());
  EXPECT_FALSE(bar->isSpinning());
  // Hiding takes half a second: the window is still shown at 0.49 s and is hidden at 0.50 s.
  MainLoop::advance(0.49);
  EXPECT_FALSE(bar->isHidden());
  MainLoop::advance(0.01);
  EXPECT_TRUE(bar->isHidden());
}

TEST_F(StatusFeedbackTest, SharedMessagesLeaveTheScreenAfterTheirTime) {
  show->showMsgOK("已保存");
  EXPECT_EQ(ShownFeedback::shownStatusBars(), Texts{"ok:已保存"});
  EXPECT_FALSE(show->statuL()->isSpinning());
  // The ok message is still up at 1.8 s and gone by 1.91 s, so its time on screen ends between
  // those two points.
  MainLoop::advance(1.8);
  EXPECT_EQ(ShownFeedback::shownStatusBars(), Texts{"ok:已保存"});
  MainLoop::advance(0.11);
  EXPECT_TRUE(ShownFeedback::shownStatusBars().empty());

  show->showMsgUnClose("正在刷新");
  // An unclosing message is still shown after five seconds; only removeView ends it, within half a
  // second.
  MainLoop::advance(5);
  EXPECT_EQ(ShownFeedback::shownStatusBars(), Texts{"message:正在刷新"});
  show->removeView();
  MainLoop::advance(0.5);
  EXPECT_TRUE(ShownFeedback::shownStatusBars().empty());
}

TEST_F(StatusFeedbackTest, ASecondSoundStopsTheFirstAndAFinishedSoundDropsItsPlayer) {
  EXPECT_EQ(AVAudioSession::sharedInstance()->category(), AVAudioSessionCategoryAmbient);
  EXPECT_TRUE(AVAudioSession::sharedInstance()->isActive());
  show->guanzhuSound();
  MainLoop::advance(0.1);
  show->delectSound();
  auto played = AVAudioSink::playbacks();
  ASSERT_EQ(played.size(), 2u);
  EXPECT_EQ(played[0].resource, "guanzhu.caf");
  EXPECT_EQ(played[1].resource, "shanchu.caf");
  ASSERT_TRUE(played[0].stop);
  // The first sound stops at the very moment the second one starts, 0.1 s after the first began.
  EXPECT_EQ(*played[0].stop, played[1].start);
  EXPECT_FALSE(played[1].stop);

  ASSERT_NE(show->myPlayer(), nullptr);
  // The length comes from the player itself; advancing by that much ends the sound and drops the
  // player.
  const double length = show->myPlayer()->duration();
  EXPECT_GT(length, 0);
  MainLoop::advance(length);
  EXPECT_EQ(show->myPlayer(), nullptr);
  ASSERT_TRUE(AVAudioSink::playbacks()[1].stop);
  EXPECT_NEAR(*AVAudioSink::playbacks()[1].stop - played[1].start, length, 1e-3);
}

TEST_F(StatusFeedbackTest, EachSoundPlaysItsResourceAndTheSentSoundObeysTheSetting) {
  show->pindaoSound();
  show->playSound();
  show->playAudio(true);
  show->playAudio(false);
  // The order matches the calls: playAudio(true) plays the sent sound and playAudio(false) plays
  // the shake sound.
  EXPECT_EQ(ShownFeedback::sounds(),
            (Texts{"Tink.caf", "SIMToolkitPositiveACK.caf", "SentMessage.caf", "shake.caf"}));

  // Off: nothing plays and the sound playing goes on.
  setSounds(false);
  // With sounds off, playAudio(true) adds nothing, keeps the same player and leaves it playing.
  auto playing = show->myPlayer();
  show->playAudio(true);
  EXPECT_EQ(ShownFeedback::sounds().size(), 4u);
  EXPECT_EQ(show->myPlayer(), playing);
  EXPECT_TRUE(playing->isPlaying());
}

// Records the delegate callbacks in the order they arrive.
class Listener : public AVAudioPlayerDelegate {
 public:
  std::vector<std::string> heard;
  void audioPlayerDidFinishPlaying(AVAudioPlayer&, bool ok) override {
    heard.push_back(ok ? "finished" : "failed");
  }
  void audioPlayerDecodeErrorDidOccur(AVAudioPlayer&, const std::string&) override {
    heard.push_back("decode error");
  }
};

TEST_F(StatusFeedbackTest, AFileThatIsNoSoundIsADecodeErrorAndAMissingOneNoPlayer) {
  std::string error;
  // A missing file gives no player and fills in the error text.
  EXPECT_EQ(AVAudioPlayer::playerWithContentsOfFile("/nonexistent/none.caf", &error), nullptr);
  EXPECT_FALSE(error.empty());

  std::string path = NSTemporaryDirectory() + "/not-a-sound.caf";
  // A file with text in it still yields a player; only play() fails, and the failure reaches the
  // delegate as a decode error with no playback in the sink.
  std::ofstream(path) << "caff but not really";
  auto player = AVAudioPlayer::playerWithContentsOfFile(path);
  ASSERT_NE(player, nullptr);
  auto listener = std::make_shared<Listener>();
  player->setDelegate(listener);
  EXPECT_FALSE(player->play());
  MainLoop::advance(0.01);
  EXPECT_EQ(listener->heard, Texts{"decode error"});
  EXPECT_TRUE(AVAudioSink::playbacks().empty());

  // Releasing a playing player stops its sound.
  auto tink = AVAudioPlayer::playerWithContentsOfFile(
      NSBundle::mainBundle()->pathForResource("Tink", "caf"));
  ASSERT_NE(tink, nullptr);
  tink->play();
  // Dropping the last reference while the sound plays records its stop at the current virtual
  // time.
  tink.reset();
  ASSERT_EQ(AVAudioSink::playbacks().size(), 1u);
  EXPECT_EQ(AVAudioSink::playbacks()[0].stop, std::optional<double>(now()));
}

TEST_F(StatusFeedbackTest, RefreshButtonsTurnUntilTheRefreshEnds) {
  auto button = std::make_shared<UIView>(CGRectMake(0, 0, 24, 24));
  show->startViewRotAnimation(button, true);
  auto turn = std::dynamic_pointer_cast<CABasicAnimation>(
      button->layer()->animationForKey("spinAnimation"));
  ASSERT_NE(turn, nullptr);
  EXPECT_EQ(turn->keyPath(), "transform.rotation");
  // The flag sets the direction: true turns to -4π and false to +4π, which is two full turns in
  // 0.8 s.
  EXPECT_EQ(turn->toValue(), CAValue(-4 * std::numbers::pi));
  EXPECT_DOUBLE_EQ(turn->duration(), 0.8);
  show->startViewRotAnimation(button, false);
  turn = std::dynamic_pointer_cast<CABasicAnimation>(
      button->layer()->animationForKey("spinAnimation"));
  EXPECT_EQ(turn->toValue(), CAValue(4 * std::numbers::pi));
  MainLoop::advance(0.8);
  // Once its 0.8 s is over the one-shot turn is removed from the layer.
  EXPECT_EQ(button->layer()->animationForKey("spinAnimation"), nullptr);

  // Twice: still one turn each 0.8 s; the refresh's end lets the turn under way finish.
  show->setViewRotAnimation(button);
  show->setViewRotAnimation(button);
  turn = std::dynamic_pointer_cast<CABasicAnimation>(
      button->layer()->animationForKey("spinAnimation"));
  ASSERT_NE(turn, nullptr);
  EXPECT_EQ(turn->toValue(), CAValue(2 * std::numbers::pi));
  MainLoop::advance(0.8);
  auto next = button->layer()->animationForKey("spinAnimation");
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->beginTime(), now());
  MainLoop::advance(0.4);
  // The notification ends the spinning at once, but the turn already under way, 0.4 s into its 0.8
  // s, runs to its end.
  postNotification("main_timer_animal");
  EXPECT_FALSE(show->isSpinning());
  EXPECT_NE(button->layer()->animationForKey("spinAnimation"), nullptr);
  MainLoop::advance(0.4);
  EXPECT_EQ(button->layer()->animationForKey("spinAnimation"), nullptr);
  // No new turn starts after the refresh has ended.
  MainLoop::advance(1.6);
  EXPECT_EQ(button->layer()->animationForKey("spinAnimation"), nullptr);
}

}  // namespace
