// A screen that follows its model: which of loading, content, empty and error it shows and in
// which order the hooks run, updates held back while off screen or between begin and end,
// failed loads, memory warnings, models made late while the navigator is delayed, and messages
// from other models.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/NSClass.h"
#include "Foundation/NSError.h"
#include "UIKit/UIApplicationDriver.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"
#include "support/MainLoop.h"
#include "uilib/navigator/ULModelViewController.h"
#include "uilib/navigator/ULNavigator.h"
#include "uilib/network/ULURLRequestQueue.h"

namespace {

// The tests set the state flags directly, and load only records the cache policy it was given,
// plus " more" when more was asked. This shows which load the screen requested without anything
// being fetched.
class StubModel : public ULModel {
 public:
  bool isLoaded() const override { return loaded; }
  bool isLoading() const override { return loading; }
  bool isOutdated() const override { return outdated; }
  void load(int cachePolicy, bool more) override {
    loads.push_back(std::to_string(cachePolicy) + (more ? " more" : ""));
  }

  void start() {
    loading = true;
    didStartLoad();
  }
  // Both flags change before didFinishLoad, so a delegate called back sees the model as loaded and
  // no longer loading.
  void finish() {
    loading = false;
    loaded = true;
    didFinishLoad();
  }
  void fail() {
    loading = false;
    didFailLoadWithError(NSError::errorWithDomain("ulkit.network", 1));
  }

  // These flags back isLoaded, isLoading and isOutdated. All start false, so a fresh model is
  // neither loaded nor loading.
  bool loaded = false, loading = false, outdated = false;
  std::vector<std::string> loads;
};

// Each display hook is logged as its name plus "+" for true or "-" for false. createModel counts
// its calls and installs next only when a test has set it.
class RecordingScreen : public ULModelViewController {
  NS_CLASS(RecordingScreen, ULModelViewController)
 public:
  void createModel() override {
    ++creates;
    if (next) setModel(next);
  }
  void didLoadModel(bool firstTime) override { log("didLoad", firstTime); }
  void didShowModel(bool firstTime) override { log("didShow", firstTime); }
  void showLoading(bool show) override { log("loading", show); }
  void showModel(bool show) override { log("model", show); }
  void showEmpty(bool show) override { log("empty", show); }
  void showError(bool show) override { log("error", show); }

  // Returns the calls logged so far and empties the list, so each expectation sees only what
  // happened since the previous take.
  std::vector<std::string> take() { return std::exchange(calls, {}); }
  void log(const char* name, bool on) { calls.push_back(std::string(name) + (on ? "+" : "-")); }

  std::shared_ptr<StubModel> next;
  int creates = 0;
  std::vector<std::string> calls;
};
NS_CLASS_IMPLEMENTATION(RecordingScreen) {}

using Calls = std::vector<std::string>;

class ModelViewControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainLoop::install();
    screen = std::make_shared<RecordingScreen>();
    window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
  }

  // Shows the screen in a navigation controller on the window.
  void show() {
    // The screen becomes the root of a new navigation controller, which is then shown on the
    // window.
    stack = std::make_shared<UINavigationController>(screen);
    window->setRootViewController(stack);
    window->makeKeyAndVisible();
    // One step of the main loop lets the appearance callbacks run, so the screen's hooks have
    // fired by the time show returns.
    MainLoop::advance(1);
  }
  // Covers it with another screen.
  void cover() {
    // Pushing a plain controller without animation takes the screen off screen. Its display
    // updates are then held until uncover pops that controller.
    stack->pushViewController(std::make_shared<UIViewController>(), false);
    MainLoop::advance(1);
  }
  void uncover() {
    stack->popViewControllerAnimated(false);
    MainLoop::advance(1);
  }

  std::shared_ptr<RecordingScreen> screen;
  std::shared_ptr<UIWindow> window;
  std::shared_ptr<UINavigationController> stack;
};

TEST_F(ModelViewControllerTest, ALoadedModelShowsAtOnceAndOnlyItsFirstShowCountsAsFirst) {
  auto model = std::make_shared<StubModel>();
  model->loaded = true;
  screen->next = model;
  show();
  // A model that is already loaded is shown without any load request: didLoad with false, the
  // content turned on, then didShow with true for the first show.
  EXPECT_EQ(screen->take(), (Calls{"didLoad-", "model+", "didShow+"}));
  EXPECT_TRUE(screen->isShowingModel());
  EXPECT_TRUE(model->loads.empty());

  // A reload: loading over the content, then the content shown anew.
  screen->reload();
  // reload asks the model for policy 4 with no " more" suffix, even though it is already loaded.
  EXPECT_EQ(model->loads, Calls{"4"});
  model->start();
  EXPECT_EQ(screen->take(), Calls{"loading+"});
  model->finish();
  // Finishing the reload logs didLoad as true, swaps loading for content, and logs didShow as
  // false because the content was shown before.
  EXPECT_EQ(screen->take(), (Calls{"didLoad+", "loading-", "model+", "didShow-"}));
}

TEST_F(ModelViewControllerTest, AModelNeitherLoadedNorLoadingShowsOnlyTheEmptyDisplay) {
  auto model = std::make_shared<StubModel>();
  screen->next = model;
  show();
  // Not loaded: a load from memory, disk or network was asked for.
  EXPECT_EQ(model->loads, Calls{"7"});
  // With no load started yet, the empty display is the only hook called.
  EXPECT_EQ(screen->take(), Calls{"empty+"});
  EXPECT_TRUE(screen->isShowingEmpty());
  model->start();
  // Starting the load turns the empty display off before the loading display comes on.
  EXPECT_EQ(screen->take(), (Calls{"empty-", "loading+"}));
}

TEST_F(ModelViewControllerTest, AFailedLoadKeepsTheContentAndAddsTheErrorWithoutRetrying) {
  auto model = std::make_shared<StubModel>();
  model->loaded = true;
  screen->next = model;
  show();
  screen->take();
  model->start();
  // The model is marked outdated before it fails, so the reloadIfNeeded call below has an outdated
  // model to consider.
  model->outdated = true;
  model->fail();
  EXPECT_TRUE(screen->isShowingModel());
  EXPECT_TRUE(screen->isShowingError());
  // The failure sets modelError, and the earlier content stays because the model's loaded flag is
  // still true.
  EXPECT_NE(screen->modelError(), nullptr);
  // Outdated, but a model with an error is not retried.
  screen->reloadIfNeeded();
  EXPECT_TRUE(model->loads.empty());

  // The next successful load clears the error.
  model->start();
  // A finish after the new start clears the stored error and turns the error display off.
  model->finish();
  EXPECT_EQ(screen->modelError(), nullptr);
  EXPECT_FALSE(screen->isShowingError());
}

TEST_F(ModelViewControllerTest, ChangesWaitWhileOffScreenOrBetweenBeginAndEndUpdates) {
  auto model = std::make_shared<StubModel>();
  screen->next = model;
  show();
  screen->take();

  screen->beginUpdates();
  model->start();
  model->finish();
  // Between beginUpdates and endUpdates the hooks are held back, so nothing is logged even though
  // the model has already finished.
  EXPECT_TRUE(screen->take().empty());
  screen->endUpdates();
  // Every hiding call before every showing one.
  EXPECT_EQ(screen->take(), (Calls{"didLoad+", "empty-", "model+", "didShow+"}));

  cover();
  model->start();
  // While covered, even an explicit invalidateView logs nothing; the change waits until the screen
  // is shown again.
  screen->invalidateView();
  EXPECT_TRUE(screen->take().empty());
  uncover();
  // On uncover, only the state at that moment is applied: the model is loading, so only the
  // loading display comes on.
  EXPECT_EQ(screen->take(), (Calls{"loading+"}));
}

TEST_F(ModelViewControllerTest, OtherModelsAreIgnoredAndAReplacedModelIsLeft) {
  auto model = std::make_shared<StubModel>();
  model->loaded = true;
  screen->next = model;
  show();
  screen->take();
  auto other = std::make_shared<StubModel>();
  // The screen is added by hand as a delegate of a model it doesn't hold, and messages from that
  // model must change nothing.
  other->delegates().addObject(std::shared_ptr<ULModelDelegate>(screen));
  other->start();
  EXPECT_TRUE(screen->take().empty());

  auto replacement = std::make_shared<StubModel>();
  replacement->loaded = true;
  // Replacing the model removes the screen from the old model's delegates. The already loaded
  // replacement gets the same three calls as a first show.
  screen->setModel(replacement);
  EXPECT_FALSE(model->delegates().containsObject(std::shared_ptr<ULModelDelegate>(screen)));
  EXPECT_EQ(screen->take(), (Calls{"didLoad-", "model+", "didShow+"}));
}

TEST_F(ModelViewControllerTest, AMemoryWarningWhileHiddenRefreshesTheModel) {
  // The app is launched first so that the memory warning below reaches the screen.
  UIApplicationDriver::launch(std::make_shared<UIApplicationDelegate>());
  auto model = std::make_shared<StubModel>();
  screen->next = model;
  show();
  cover();
  // The load from the first show is cleared, so only the request caused by the warning remains.
  model->loads.clear();
  UIApplicationDriver::receiveMemoryWarning();
  // While covered, the warning makes the screen ask for policy 7, the same policy as the first
  // load of an unloaded model. The screen also keeps a frozen state and no longer counts as
  // appeared.
  EXPECT_EQ(model->loads, Calls{"7"});
  EXPECT_FALSE(screen->hasViewAppeared());
  EXPECT_NE(screen->frozenState(), nullptr);
}

TEST_F(ModelViewControllerTest, WhileTheNavigatorIsDelayedAnInterstitialModelStandsIn) {
  auto navigator = ULNavigator::navigator();
  navigator->URLMap().fromToViewController("zept-demo://recording",
                                           &RecordingScreen::classObject());
  // While the navigator is delayed it still builds the screen, but calling createModel waits until
  // the delay ends.
  navigator->beginDelay();
  auto opened = std::dynamic_pointer_cast<RecordingScreen>(
      navigator->viewControllerForURL("zept-demo://recording"));
  ASSERT_NE(opened, nullptr);
  opened->next = std::make_shared<StubModel>();
  // Reading model() during the delay returns a model that is not a StubModel and does not run
  // createModel.
  auto interstitial = opened->model();
  EXPECT_EQ(opened->creates, 0);
  EXPECT_EQ(std::dynamic_pointer_cast<StubModel>(interstitial), nullptr);

  // Ending the delay runs createModel exactly once, which installs next as the screen's model.
  navigator->endDelay();
  EXPECT_EQ(opened->creates, 1);
  EXPECT_EQ(opened->model(), opened->next);
}

}  // namespace
