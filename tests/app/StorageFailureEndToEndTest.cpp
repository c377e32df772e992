// The app on storage that takes no more: a disk that is full (every file of the process may grow
// by no byte: the file-size limit, whose writes fail as a full disk's do) and a home that cannot
// be written (read-only).  A list the server answered is shown all the same, and the reader is
// told it was not kept, not that it failed to load; a draft that cannot be saved is said, the
// composer stays with it, and it is written once the storage takes it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "AppTestSupport.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSPropertyList.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationController.h"
#include "core/StoredKeys.h"
#include "screens/social/UITabWriteViewCtrl.h"
#include "support/FileSizeLimit.h"
#include "support/ReadOnlyFolder.h"

using namespace apptest;

namespace {

// A way the storage refuses writes, held while the returned object lives; null when this
// machine cannot make it.
struct RefusingStorage {
  const char* testName;
  const char* name;
  std::function<std::shared_ptr<void>()> refuse;
  // What the reader is told of a list that was not kept, and of a draft.
  const char* listPrompt;
  const char* draftPrompt;
};

std::shared_ptr<void> fullDisk() {
  auto full = std::make_shared<testsupport::FileSizeLimit>(0);
  return full->applied() ? full : nullptr;
}

// The app's folders of the home: none takes a new file or a changed one.
std::shared_ptr<void> readOnlyHome() {
  auto folders = std::make_shared<std::vector<std::unique_ptr<testsupport::ReadOnlyFolder>>>();
  for (const std::string& folder :
       {NSLibraryDirectory(), NSDocumentDirectory(), std::string(NSTemporaryDirectory())}) {
    folders->push_back(std::make_unique<testsupport::ReadOnlyFolder>(folder));
    if (!folders->back()->applied()) return nullptr;
  }
  return folders;
}

class StorageFailureTest : public AppTest, public ::testing::WithParamInterface<RefusingStorage> {
 protected:
  void startUp() {
    storeClientKey();
    launch();
    ASSERT_TRUE(waitFor([&] { return startedUp(); }));
    advance(3);
  }
  std::shared_ptr<ChannelViewController> front() const {
    return std::dynamic_pointer_cast<ChannelViewController>(
        app->navigationController()->topViewController());
  }
  // The prompts shown while the condition comes true (or the steps of a tenth of a second are
  // over) and for two seconds after, in order.
  std::vector<std::string> promptsUntil(const std::function<bool()>& done, int steps = 400) {
    std::vector<std::string> seen;
    auto look = [&] {
      std::string now = ShownFeedback::shownPrompt();
      if (!now.empty() && (seen.empty() || seen.back() != now)) seen.push_back(now);
    };
    advanceUntil(
        [&] {
          look();
          return done();
        },
        0.1, steps);
    for (int i = 0; i < 20; ++i) {
      look();
      advance(0.1);
    }
    return seen;
  }
};

TEST_P(StorageFailureTest, AListTheServerAnsweredIsShownAndTheReaderToldItWasNotKept) {
  startUp();
  auto refusal = GetParam().refuse();
  if (!refusal) GTEST_SKIP() << "this machine cannot make " << GetParam().name;

  ASSERT_TRUE(tapTile("要闻"));
  auto prompts = promptsUntil([&] {
    auto screen = front();
    return screen && screen->statusCount() == 20;
  });
  auto screen = front();
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->statusCount(), 20u) << app->window()->dump();
  EXPECT_EQ(prompts, std::vector<std::string>{GetParam().listPrompt});
  auto table = screen->dataTableView();
  ASSERT_TRUE(table);
  EXPECT_GE(table->numberOfRowsInSection(0), 20);
  EXPECT_FALSE(table->viewWithTag(ChannelViewController::kEmptyMessageTag))
      << app->window()->dump();
}

TEST_P(StorageFailureTest, ADraftTheStorageWillNotTakeKeepsTheComposerOpenAndIsWrittenLater) {
  startUp();
  const std::string words = "存储满了也不能丢的草稿";
  auto home = app->navigationController()->topViewController();
  openScreen(home, OpenStatusComposer{.type = 0});
  std::shared_ptr<UITabWriteViewCtrl> composer;
  ASSERT_TRUE(advanceUntil([&] {
    composer = std::dynamic_pointer_cast<UITabWriteViewCtrl>(
        app->navigationController()->topViewController());
    return composer && !app->navigationController()->isMovingScreens();
  }));
  ASSERT_TRUE(ScreenDriver::tap(composer->bodyTextView()));
  ASSERT_TRUE(ScreenDriver::typeText(words));
  const std::string file = NSUserDefaults::standardUserDefaults()->path();
  auto stored = [&] { return propertyListWithContentsOfFile(file)[std::string(kWriteTextKey)]; };

  auto refusal = GetParam().refuse();
  if (!refusal) GTEST_SKIP() << "this machine cannot make " << GetParam().name;
  // 返回: the composer stays, with the words, and says why.
  ASSERT_TRUE(ScreenDriver::tapText("返回"));
  auto prompts = promptsUntil([] { return false; }, 5);
  EXPECT_EQ(prompts, std::vector<std::string>{GetParam().draftPrompt});
  EXPECT_EQ(app->navigationController()->topViewController(), composer);
  EXPECT_EQ(composer->bodyTextView()->text(), words);
  EXPECT_TRUE(stored().isNil());

  // Told, the reader may leave; the draft waits in memory and is written once the storage
  // takes it again (here: as the app goes to the background).
  ASSERT_TRUE(ScreenDriver::tapText("返回"));
  EXPECT_TRUE(
      advanceUntil([&] { return app->navigationController()->topViewController() == home; }));
  EXPECT_TRUE(stored().isNil());
  refusal.reset();
  UIApplicationDriver::enterBackground();
  EXPECT_EQ(stored(), Value(words));
}

INSTANTIATE_TEST_SUITE_P(Storage, StorageFailureTest,
                         ::testing::Values(RefusingStorage{"FullDisk", "a full disk", fullDisk,
                                                           "存储空间不足，列表未能保存到本机",
                                                           "存储空间不足，草稿未能保存"},
                                           RefusingStorage{"ReadOnlyHome", "a read-only home",
                                                           readOnlyHome,
                                                           "存储无法写入，列表未能保存到本机",
                                                           "存储无法写入，草稿未能保存"}),
                         [](const auto& info) { return std::string(info.param.testName); });

}  // namespace
