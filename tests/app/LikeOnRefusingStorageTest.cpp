// A like given while the home takes no writes (a home that cannot be written, a full disk) is
// the server's at once, and the phone's as soon as the storage takes writes again, while the app
// runs on: after a restart the row shows the server's count and the filled heart, and offers no
// second like.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "AppTestSupport.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "core/PendingWrites.h"
#include "support/RefusingStorage.h"

using namespace apptest;

namespace {

struct LikeStorage {
  const char* testName;
  std::function<std::shared_ptr<void>()> refuse;
};

class LikeOnRefusingStorageTest : public AppTest,
                                  public ::testing::WithParamInterface<LikeStorage> {
 protected:
  std::shared_ptr<ChannelViewController> openNews() {
    auto screen = pushNewsChannel();
    if (auto help = ScreenDriver::findIdentifier("listHelp")) {
      ScreenDriver::tap(help);
      advance(0.5);
    }
    return screen;
  }
  // The first row's item view.
  static std::shared_ptr<UIHomeViewCell> firstRow(const std::shared_ptr<ChannelViewController>& s) {
    auto table = s->dataTableView();
    table->layoutIfNeeded();
    return itemViewOf(table->cellForRowAtIndexPath(NSIndexPath{0, 0}));
  }
  // What the row's like shows: its count, and whether its heart is the filled one and no tap
  // gives another.
  struct Like {
    std::string count;
    bool liked = false;
    bool offered = false;
  };
  static Like likeOf(const std::shared_ptr<UIHomeViewCell>& row) {
    Like like;
    auto count =
        std::dynamic_pointer_cast<UILabel>(row->viewWithTag(UIHomeViewCell::kLikeCountTag));
    auto icon =
        std::dynamic_pointer_cast<UIImageView>(row->viewWithTag(UIHomeViewCell::kLikeIconTag));
    if (count) like.count = count->text();
    like.liked = icon && icon->image() && icon->image()->name() == "goodAlreadyIcon";
    like.offered = row->viewWithTag(UIHomeViewCell::kLikeTapTag) != nullptr;
    return like;
  }
};

TEST_P(LikeOnRefusingStorageTest, ALikeIsKeptOnceTheStorageTakesItAndIsThereAfterARestart) {
  ASSERT_NO_FATAL_FAILURE(launchRegistered());
  auto screen = openNews();
  ASSERT_TRUE(screen);
  auto row = firstRow(screen);
  ASSERT_TRUE(row);
  auto status = std::dynamic_pointer_cast<Status>(row->weiboitem());
  ASSERT_TRUE(status);
  const int64_t eid = status->vorluId;
  const std::string before = likeOf(row).count;
  ASSERT_FALSE(likeOf(row).liked);
  ASSERT_TRUE(likeOf(row).offered);
  const std::string after = std::to_string(std::stoi(before) + 1);

  {
    auto refusal = GetParam().refuse();
    if (!refusal) GTEST_SKIP() << "this machine cannot make " << GetParam().testName;
    ASSERT_TRUE(ScreenDriver::tap(row->viewWithTag(UIHomeViewCell::kLikeTapTag)));
    EXPECT_EQ(ShownFeedback::shownPrompt(), "赞 +1");
    ASSERT_TRUE(server.waitForRequests("/Operates/Like.aspx", 1));
    ASSERT_TRUE(advanceUntil([&] { return likeOf(firstRow(screen)).count == after; }, 0.2));
    EXPECT_EQ(server.requests("/Operates/Like.aspx")[0].paramOr("blog_id"),
              std::to_string(status->statusId));
    advance(1);
  }
  // The storage takes writes again; the app runs on a while.
  advance(PendingWrites::kRetryInterval + 0.5);

  quit();
  launch();
  ASSERT_TRUE(waitFor([&] { return startedUp(); }));
  advance(3);
  screen = openNews();
  ASSERT_TRUE(screen);
  row = firstRow(screen);
  ASSERT_TRUE(row);
  ASSERT_EQ(std::dynamic_pointer_cast<Status>(row->weiboitem())->vorluId, eid);
  Like like = likeOf(row);
  EXPECT_EQ(like.count, after) << row->dump();
  EXPECT_TRUE(like.liked) << row->dump();
  EXPECT_FALSE(like.offered) << row->dump();
  EXPECT_EQ(server.requests("/Operates/Like.aspx").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Storage, LikeOnRefusingStorageTest,
                         ::testing::Values(LikeStorage{"ReadOnlyHome", testsupport::readOnlyHome},
                                           LikeStorage{"FullDisk", testsupport::fullDisk}),
                         [](const auto& info) { return std::string(info.param.testName); });

}  // namespace
