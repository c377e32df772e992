// Shared pieces of the popup tests: a shown window under the global navigator, a host screen
// opened from "zept-demo://host" that popups open over (and that listens to them), and the
// visible alerts' texts.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/NSClass.h"
#include "Foundation/NSUserDefaults.h"
#include "UIKit/UIAlertView.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIApplicationDriver.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIKeyboard.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"
#include "support/MainLoop.h"
#include "uilib/navigator/UIViewController+ULNavigator.h"
#include "uilib/navigator/ULBaseViewController.h"
#include "uilib/navigator/ULNavigator.h"
#include "uilib/navigator/ULPostController.h"
#include "uilib/navigator/ULTextBarController.h"
#include "uilib/network/ULURLRequestQueue.h"

// Also the delegate of the composers opened over it: it writes down what it hears and answers
// `mayPost` (nullopt: does not answer).
class PopupHostScreen : public ULViewController,
                        public ULPostControllerDelegate,
                        public ULTextBarDelegate {
  // Registers PopupHostScreen with the class system under ULViewController, so SetUp can hand its
  // class object to the URL map. Its implementation macro is in PostControllerTest.cpp.
  NS_CLASS(PopupHostScreen, ULViewController)
 public:
  // Writes the question down before answering, so a test can see it was asked even when mayPost is
  // nullopt. textBarWillPostText writes the same line, so this entry alone does not tell which
  // composer asked.
  std::optional<bool> postControllerWillPostText(ULPostController&,
                                                 const std::string& text) override {
    heard.push_back("may post " + text + "?");
    return mayPost;
  }
  // Answers with `towards` as it stands, CGRectZero unless a test sets it.
  // TheDelegateMayNameWhereTheBoxShrinksTo sets it to a screen rectangle before post().
  CGRect postControllerWillAnimateTowards(ULPostController&, CGRect) override { return towards; }
  // A nil result is written as "nothing", anything else by its description. For example,
  // dismissWithResult(Value("42")) after posting "今天的周报" gives "posted 今天的周报 with 42".
  void postControllerDidPostText(ULPostController&, const std::string& text,
                                 const Value& result) override {
    heard.push_back("posted " + text + " with " +
                    (result.isNil() ? "nothing" : result.description()));
  }
  void postControllerDidCancel(ULPostController&) override { heard.push_back("cancelled"); }

  void textBarDidBeginEditing(ULTextBarController&) override { heard.push_back("bar began"); }
  void textBarDidEndEditing(ULTextBarController&) override { heard.push_back("bar ended"); }
  std::optional<bool> textBarWillPostText(ULTextBarController&, const std::string& text) override {
    heard.push_back("may post " + text + "?");
    return mayPost;
  }
  void textBarDidCancel(ULTextBarController&) override { heard.push_back("bar cancelled"); }

  // Both composers' will-post calls return this. false keeps the composer open with Done enabled,
  // as ADelegateThatSaysNoKeepsTheComposerOpenWithDoneOn checks.
  std::optional<bool> mayPost;
  CGRect towards = CGRectZero;
  // Each lifecycle override calls the base first and then records, so `heard` keeps the order in
  // which the host was made to appear and disappear.
  void viewWillAppear(bool animated) override {
    ULViewController::viewWillAppear(animated);
    heard.push_back("host will appear");
  }
  void viewDidAppear(bool animated) override {
    ULViewController::viewDidAppear(animated);
    heard.push_back("host did appear");
  }
  void viewWillDisappear(bool animated) override {
    ULViewController::viewWillDisappear(animated);
    heard.push_back("host will disappear");
  }
  void viewDidDisappear(bool animated) override {
    ULViewController::viewDidDisappear(animated);
    heard.push_back("host did disappear");
  }
  // Cleared at the end of SetUp, so it holds only what happens after the host's own opening.
  std::vector<std::string> heard;
};

class PopupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainLoop::install();
    window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    window->makeKeyAndVisible();
    navigator = ULNavigator::navigator();
    // The host URL is mapped before it is opened. If the opened controller is not a
    // PopupHostScreen, the cast yields null and the ASSERT ends SetUp.
    navigator->URLMap().fromToSharedViewController("zept-demo://host",
                                                   &PopupHostScreen::classObject());
    host = std::dynamic_pointer_cast<PopupHostScreen>(ULOpenURLString("zept-demo://host"));
    ASSERT_NE(host, nullptr);
    // One second of the loop lets the host's own appearance run. `heard` is then cleared, so every
    // test starts from an empty list.
    MainLoop::advance(1);
    host->heard.clear();
  }

  // Opens the URL as an action with the query, animated or not.
  std::shared_ptr<UIViewController> open(const std::string& url, const ValueDictionary& query,
                                         bool animated) {
    // Builds the action from the path, applies the query and the animation flag in a chain, and
    // returns whatever controller the navigator opened. Callers cast it to the kind they expect.
    return navigator->openURLAction(
        ULURLAction::actionWithURLPath(url)->applyQuery(query)->applyAnimated(animated));
  }

  // The visible alerts as "title | message | button, button".
  static std::vector<std::string> alerts() {
    // With no alerts the result is empty, which is how the tests check that nothing asked.
    std::vector<std::string> texts;
    for (const auto& alert : UIAlertView::visibleAlerts()) {
      std::string text = alert->title() + " | " + alert->message() + " |";
      // The first button gets a leading space and later ones ", ". For example, title "T", message
      // "M" and buttons "A" and "B" give "T | M | A, B". An alert with no buttons gives "T | M |".
      for (long i = 0; i < alert->numberOfButtons(); ++i)
        text += (i ? ", " : " ") + alert->buttonTitleAtIndex(i);
      texts.push_back(text);
    }
    return texts;
  }

  // Kept for the test's lifetime; the tests compare a composer's window against it.
  std::shared_ptr<UIWindow> window;
  std::shared_ptr<ULBaseNavigator> navigator;
  std::shared_ptr<PopupHostScreen> host;
};
