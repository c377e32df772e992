// Walks the running app as a reader would and checks every screen it reaches.  From the screen
// in front it taps a control (through the screen driver's fingers, on the virtual clock), looks
// at what the tap brought to the front (a pushed or presented screen, an alert, an action sheet,
// or a view the app lays over a screen, such as the item detail), checks it, walks its own
// controls while it is shallow enough, and goes back the way a reader would, checking that the
// way back leads back.  Every screen it reaches is checked for:
//
//   drawn      the composited frame is not one colour and not black below the status strip;
//              an alert or sheet lies in a shown window
//   reach      a tap at the visible centre of a shown, enabled control (or row) reaches that
//              control: no invisible view above takes it, and it lies inside its superviews
//   back       the screen has a way back (its "返回" or close button, the navigation bar's
//              left button, an alert's cancel button) and tapping it shows the screen before
//   key        no shown text is a key of the strings file (or a key the code looks up)
//   geometry   no shown view lies over the status strip or across the screen's edge unless a
//              superview clips it
//   memory     after a memory warning the screen in front shows the same controls in the same
//              places (and comes back so after one while it was covered)
//   crash      no tap throws
//
// Failures are collected, not raised: each names the screen (class, title, how it was reached),
// the check and the view; report() groups them by check.  reached() lists the screens reached.
// With ZEPT_WALK_DUMP=1 the view trees of every screen reached are printed as well.
//
// What callers rely on:
// - The walker never leaves the app in a state it did not find: after a screen whose way back
//   failed it pops, dismisses and closes what the tap opened, so that one fault does not hide
//   the others.  For the same reason a control whose tap an invisible view takes is tapped
//   through that view (its interaction off for that one tap).
// - Time passes only on the virtual clock, with real pauses for the local servers' replies.
// Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CoreGraphics/CGGeometry.h"

class UINavigationController;
class UIView;
class UIViewController;
class UIWindow;

namespace apptest {

class ScreenWalker {
 public:
  // A screen the app draws as a view over a controller's view (the item detail): its name, its
  // view, and how to take it away when its own way back failed.
  struct Overlay {
    std::string name;
    std::shared_ptr<UIView> view;
    std::function<void()> close;
  };

  // What the walker knows of this app's conventions.
  struct Conventions {
    // A control is the way back when it has one of these tags, titles or pictures.
    std::vector<long> backTags;
    std::vector<std::string> backTitles;
    std::vector<std::string> backImages;
    // First-time help pictures: tapped away when they show, before the screen is checked.
    std::vector<long> helpTags;
    // Views laid on the window over the screen that are no screen of their own (a prompt that
    // goes by itself).
    std::vector<long> notScreenTags;
    // Classes of views that lie partly under the status strip by design (the strip is drawn
    // over them): the walker does not count them, or what they hold, as drawing over it, nor as
    // lying across the screen's top edge.
    std::vector<std::string> overStatusStrip;
    // The same for views with these tags.
    std::vector<long> overStatusStripTags;
    // The overlay screens shown now, lowest first.
    std::function<std::vector<Overlay>()> overlays;
    // A controller's name in reports (default: its class).
    std::function<std::string(const UIViewController&)> screenName;
    // The strings file (key to text) and the keys the code looks up.
    std::map<std::string, std::string> strings;
    std::set<std::string> codeKeys;
    // Screens this many taps away from the start are checked but not walked further; overlays
    // do not count (the detail is part of its list screen), screens and alerts do.
    int maxDepth = 2;
    // Controls tapped on one screen: one of each kind (same class, title, picture and tag,
    // e.g. the avatar of every row), at most this many, plus the first `maxRows` rows (the
    // second shows what the top one does not: a detail opened lower down); the walk stays
    // within its time that way and still reaches every kind of screen.
    int maxControls = 40;
    int maxRows = 2;
    // A screen is walked once per name; seen again it is only checked.
    bool memoryWarnings = true;
  };

  struct Failure {
    std::string check;
    std::string screen;
    std::string detail;
  };

  ScreenWalker(std::shared_ptr<UINavigationController> root, Conventions conventions);
  ~ScreenWalker();

  // ---- walking
  // Checks the screen in front (reached as `how`) and walks it: each control not yet tapped on
  // a screen of its name, what it reaches, and back.  Called again (for another page of the
  // same screen) it taps only what it has not tapped there.
  void walkFront(const std::string& how);
  // Taps the control, lets the app settle and, when a new screen came to the front, checks it
  // and returns true; back() then goes back from it the reader's way.
  bool open(const std::shared_ptr<UIView>& control, const std::string& how);
  // Back from the screen the last open() reached, checking that the way back leads back.
  bool back();

  // ---- checks alone
  // The checks of the screen in front, reached as `how`.
  void checkFront(const std::string& how);
  // A memory warning with the screen in front: it must look the same after.  The walk warns
  // over every screen it walks except overlays, whose warning is the caller's to give.
  void memoryWarning(const std::string& how);
  // The controls of the screen in front and where they are, to compare with sameAs.
  struct Snapshot {
    std::string front;
    std::string screen;
    std::vector<std::string> controls;
  };
  Snapshot snapshot(const std::string& how);
  // Records a failure for the controls of `before` that are gone or moved now; false then.
  bool sameAs(const Snapshot& before, const std::string& check, const std::string& after);

  // Lets the app settle after a tap: one virtual second, with real pauses for replies.
  static void settle(double seconds = 1.0);
  // The windows' shown views' description, for failure details.
  static std::string describe(const std::shared_ptr<UIView>& view);

  // ---- results
  // The screens reached, in order, as "name — how".
  const std::vector<std::string>& reached() const { return reached_; }
  const std::vector<Failure>& failures() const { return failures_; }
  // The failures grouped by check, one a line; empty when there are none.
  std::string report() const;
  // The screens reached, one a line.
  std::string reachedList() const;

 private:
  struct State;
  struct Front;
  State state() const;
  Front front() const;
  std::vector<std::shared_ptr<UIView>> covers() const;
  std::string nameOf(const Front& f) const;
  void fail(const std::string& check, const std::string& screen, const std::string& detail);
  void dismissHelp();
  void dumpIfAsked(const std::string& screen);
  void trace(const std::string& what);
  bool tapThrough(const std::shared_ptr<UIView>& control, const std::string& screen);
  void walk(const std::string& how, int nesting, bool force);
  bool goBack(const State& before, const std::string& screen);
  void restore(const State& before);
  std::vector<std::shared_ptr<UIView>> controlsToTap(const Front& f);
  std::shared_ptr<UIView> wayBack(const Front& f) const;
  void checkDrawn(const Front& f, const std::string& screen);
  void checkReach(const Front& f, const std::string& screen);
  void checkTexts(const std::string& screen);
  void checkGeometry(const std::string& screen);
  std::shared_ptr<UIWindow> window() const;

  std::shared_ptr<UINavigationController> root_;
  Conventions conventions_;
  std::vector<std::string> reached_;
  std::vector<Failure> failures_;
  std::set<std::string> failureKeys_;
  std::set<std::string> walked_;
  std::set<std::string> brokenByMemoryWarning_;
  // The kinds of control tapped on each screen, by the screen's name.
  std::map<std::string, std::set<std::string>> tapped_;
  // What each open() left, and how it was reached, for back().
  std::vector<std::pair<std::shared_ptr<State>, std::string>> opened_;
};

}  // namespace apptest
