/*
 * Restores the input as saved state into a post composer and then a text bar. Each goes through
 * two rounds of restore, show, settle, save and take away. Both use one stage per process: a
 * window and a navigation stack with one host screen, under the global navigator. Each round must
 * show and save the input's text, keep any title and mark the save important. The second round,
 * restored from the first's save, must sum up the same.
 */
#include "composer_state_post/ComposerStatePostFuzzCheck.h"

#include <memory>
#include <string_view>

#include "Foundation/Clock.h"
#include "Foundation/NSPropertyList.h"
#include "Foundation/NSRunLoop.h"
#include "UIKit/UIAlertView.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UINavigationItem.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"
#include "uilib/navigator/ULBaseViewController.h"
#include "uilib/navigator/ULNavigator.h"
#include "uilib/navigator/ULPostController.h"
#include "uilib/navigator/ULTextBarController.h"

namespace {

// A window with a navigation stack of one screen under the global navigator, so that saved
// delegate paths have something to resolve against.
struct Stage {
  std::shared_ptr<UIWindow> window;
  std::shared_ptr<ULViewController> host;
};

Stage& stage() {
  // Built on the first call only. The clock turns virtual before anything is made, so that settle
  // can move it on.
  static Stage s = [] {
    if (!processClock()->isVirtual()) setProcessClock(std::make_shared<VirtualClock>());
    Stage made;
    made.window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    made.window->makeKeyAndVisible();
    made.host = std::make_shared<ULViewController>();
    auto navigation = std::make_shared<UINavigationController>(made.host);
    auto navigator = ULNavigator::navigator();
    navigator->setWindow(made.window);
    navigator->setRootViewController(navigation);
    return made;
  }();
  return s;
}

// Lets the animations and the passes owed end.
void settle() {
  // One second of virtual time, then four zero-timeout passes of the run loop; without a virtual
  // clock only the passes run.
  if (auto clock = std::dynamic_pointer_cast<VirtualClock>(processClock())) clock->advance(1);
  for (int i = 0; i < 4; ++i) NSRunLoop::mainRunLoop()->runInMode(NSDefaultRunLoopMode, 0, false);
}

std::string textOf(const ValueDictionary& state, const char* key) {
  // A missing state, a missing key and a value that is not a string all read as empty.
  Value value = state ? state->objectForKey(key) : Value();
  return value.isString() ? std::string(value.string()) : std::string();
}

// What a saved state says, as one text to compare rounds by.
std::string summary(const ValueDictionary& state) {
  // The important mark reads "yes" only for a value equal to true.
  return "text=" + textOf(state, "text") + "|title=" + textOf(state, "title") +
         "|delegate=" + textOf(state, "delegate") +
         "|important=" + (state->objectForKey("__important__") == Value(true) ? "yes" : "no");
}

template <class Composer>
std::string shownText(Composer& composer);
template <>
std::string shownText(ULPostController& composer) {
  return composer.textView()->text();
}
template <>
std::string shownText(ULTextBarController& composer) {
  return composer.textEditor()->text();
}

template <class Composer>
void takeAway(Composer& composer) {
  // The animated dismissal gets its time under settle, and then an unanimated one follows.
  composer.dismissPopupViewControllerAnimated(true);
  settle();
  composer.dismissPopupViewControllerAnimated(false);
  settle();
}

// One round: restored, shown, saved.  Empty on success, else the fault.
template <class Composer>
std::string round(const char* name, const ValueDictionary& state, ValueDictionary& saved) {
  Stage& s = stage();
  auto composer = std::make_shared<Composer>();
  // The state is restored before the composer is shown.
  composer->restoreView(state);
  composer->showInView(s.host->view(), false);
  settle();
  // The input's text, or empty when it has none, so a state without text must show and save empty.
  std::string expected = textOf(state, "text");
  std::string shown = shownText(*composer);
  saved = std::make_shared<NSMutableDictionary>();
  // Saved while still shown, and taken away even if refused, so the next round finds the host
  // empty.
  bool kept = composer->persistView(saved);
  takeAway(*composer);
  if (!kept) return std::string(name) + ": the state was refused";
  if (shown != expected)
    return std::string(name) + ": restored text \"" + expected + "\" shown as \"" + shown + "\"";
  if (textOf(saved, "text") != expected)
    return std::string(name) + ": restored text \"" + expected + "\" saved as \"" +
           textOf(saved, "text") + "\"";
  if (saved->objectForKey("__important__") != Value(true))
    return std::string(name) + ": saved state not marked important";
  std::string title = textOf(state, "title");
  // The title is checked only when the input had one.
  if (!title.empty() && textOf(saved, "title") != title)
    return std::string(name) + ": the title \"" + title + "\" was lost";
  return "";
}

template <class Composer>
std::string check(const char* name, const ValueDictionary& state) {
  ValueDictionary first, second;
  std::string fault = round<Composer>(name, state, first);
  // The second round restores from the first's save.
  if (fault.empty()) fault = round<Composer>(name, first, second);
  // The summary also holds the delegate path, which a single round does not check.
  if (fault.empty() && summary(first) != summary(second))
    fault = std::string(name) + ": a second round saved " + summary(second) + " after " +
            summary(first);
  // Alerts left by either round are removed, fault or not.
  UIAlertView::removeAllVisibleAlerts();
  return fault;
}

}  // namespace

std::string composerStatePostFuzzCheck(const uint8_t* data, size_t size) {
  Value plist = NSPropertyListSerialization::propertyListWithData(
      std::string_view(reinterpret_cast<const char*>(data), size));
  // Anything but a dictionary restores as no state at all.
  ValueDictionary state = plist.isDictionary() ? plist.dictionary() : nullptr;
  // Non-dictionary input, and a null one, restore as an empty dictionary.
  if (!state) state = std::make_shared<NSMutableDictionary>();
  std::string fault = check<ULPostController>("post composer", state);
  // The text bar runs only when the post composer passed.
  if (fault.empty()) fault = check<ULTextBarController>("text bar", state);
  return fault;
}
