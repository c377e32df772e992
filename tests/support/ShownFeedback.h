// What the app's feedback views show, for tests: install() makes the screen framework's views
// the app's feedback presenter, as start-up does, and shows a window for them when the test has
// none; prompts, the busy box and status-bar messages are then read from the windows
// (shownPrompt, shownBusyBox, shownStatusBars), sounds from the audio sink.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "AVFoundation/AVAudioPlayer.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"
#include "core/ApplicationWindow.h"
#include "ui/framework/CHStatusBar.h"
#include "ui/framework/FeedbackViews.h"
#include "ui/framework/NSObject+UIViewBusy.h"
#include "ui/framework/PHProgressHUD.h"

class ShownFeedback {
 public:
  virtual ~ShownFeedback() = default;

  // Installs the app's feedback views and, when the test has no window for them, a shown one
  // (kept while the returned object lives).  Forgets the sounds heard so far.
  static std::shared_ptr<ShownFeedback> install() {
    auto feedback = std::make_shared<ShownFeedback>();
    feedback->setUp();
    return feedback;
  }

  // ---- what the window shows now
  // The text of the prompt box (tag 2345) on the application window; empty when none shows.
  static std::string shownPrompt() {
    auto window = applicationWindow();
    auto box = window ? std::dynamic_pointer_cast<PHProgressHUD>(
                            window->viewWithTag(PHProgressHUD::kPromptTag))
                      : nullptr;
    return box ? box->labelText() : std::string();
  }
  // The prompt's text while its box is fully up (neither faded in nor fading out yet); empty
  // otherwise.
  static std::string readablePrompt() {
    auto window = applicationWindow();
    auto box = window ? window->viewWithTag(PHProgressHUD::kPromptTag) : nullptr;
    return box && box->alpha() > 0.5 ? shownPrompt() : std::string();
  }
  // Takes the prompt box off the window at once, as if its time were up.
  static void dismissPrompt() {
    if (auto window = applicationWindow())
      if (auto box = window->viewWithTag(PHProgressHUD::kPromptTag)) box->removeFromSuperview();
  }
  // The busy box's text while it is on a window; empty when it is not.
  static std::string shownBusyBox() {
    const auto& v = UIViewBusy::views();
    if (!v.box || !v.box->window()) return {};
    return v.label->text();
  }

  // The status-bar message windows shown now, lowest first, as "message:<text>" (with the
  // spinner while a send runs, without it for a failure) or "ok:<text>" (with the ok icon).
  static std::vector<std::string> shownStatusBars() {
    std::vector<std::string> out;
    for (const auto& window : UIApplication::sharedApplication()->windows())
      if (auto bar = std::dynamic_pointer_cast<CHStatusBar>(window); bar && !bar->isHidden())
        out.push_back((bar->isOkShown() ? "ok:" : "message:") + bar->text());
    return out;
  }
  // The sounds played since install() or clear(), as file names ("SentMessage.caf"), oldest
  // first.
  static std::vector<std::string> sounds() {
    std::vector<std::string> out;
    for (const AVAudioPlayback& p : AVAudioSink::playbacks()) out.push_back(p.resource);
    return out;
  }

  // Forgets the sounds heard.
  virtual void clear() { AVAudioSink::clear(); }

 protected:
  void setUp() {
    FeedbackViews::install();
    if (!applicationWindow()) {
      window_ = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
      window_->makeKeyAndVisible();
    }
    AVAudioSink::record();
  }

 private:
  std::shared_ptr<UIWindow> window_;
};
