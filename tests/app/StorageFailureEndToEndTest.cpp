// The app on storage that takes no more: a disk that is full (every file of the process may grow
// by no byte: the file-size limit, whose writes fail as a full disk's do) and a home that cannot
// be written (read-only).  A list the server answered is shown all the same, and the reader is
// told it was not kept, not that it failed to load; a draft that cannot be saved is said, the
// composer stays with it, and it is written once the storage takes it; a refusal after the
// storage took the draft is said again.  A comment or a repost whose send fails on such storage
// is kept as its draft all the same and says so, one that went out says nothing of its draft,
// and a post the server published takes its old draft off the disk as soon as the disk takes the
// change.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "AppTestSupport.h"
#include "BoundReaderFixture.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSPropertyList.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationController.h"
#include "core/PendingWrites.h"
#include "core/StoredKeys.h"
#include "screens/social/UIMsgViewCtrl.h"
#include "screens/social/UITabWriteViewCtrl.h"
#include "support/ContentServerBinding.h"
#include "support/RefusingStorage.h"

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

using testsupport::fullDisk;
using testsupport::readOnlyHome;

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
  // What is said of a draft (a list the storage would not keep is another test's) after a send,
  // until `home` is in front and the status bar has told how the send went and gone (its texts
  // after "正在发送…", in bars).
  std::vector<std::string> draftWordsUntilSent(const std::shared_ptr<UIViewController>& home,
                                               std::vector<std::string>& bars) {
    std::vector<std::string> said;
    for (const auto& prompt : promptsUntil([&] {
           for (const auto& bar : ShownFeedback::shownStatusBars())
             if (bar != "message:正在发送…" && (bars.empty() || bars.back() != bar))
               bars.push_back(bar);
           return app->navigationController()->topViewController() == home && !bars.empty() &&
                  ShownFeedback::shownStatusBars().empty();
         }))
      if (prompt.find("草稿") != std::string::npos) said.push_back(prompt);
    return said;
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
  auto composer = frontWhenStill<UITabWriteViewCtrl>();
  ASSERT_TRUE(composer);
  ASSERT_TRUE(ScreenDriver::tap(composer->bodyTextView()));
  ASSERT_TRUE(ScreenDriver::typeText(words));
  const std::string file = NSUserDefaults::standardUserDefaults()->path();
  auto stored = [&] { return propertyListWithContentsOfFile(file)[std::string(kWriteTextKey)]; };

  auto refusal = GetParam().refuse();
  if (!refusal) GTEST_SKIP() << "this machine cannot make " << GetParam().name;
  // 返回: the composer stays, with the words, and says why.
  ASSERT_TRUE(ScreenDriver::tapText("返回"));
  // A failure the reader must read: shown as long as the others, not for a passing prompt's
  // second (counted in tenths of a second while it can be read, not yet fading).
  std::vector<std::string> prompts;
  int readableFor = 0;
  for (int i = 0; i < 40; ++i) {
    std::string now = ShownFeedback::shownPrompt();
    if (!now.empty() && (prompts.empty() || prompts.back() != now)) prompts.push_back(now);
    if (ShownFeedback::readablePrompt() == GetParam().draftPrompt) ++readableFor;
    MainLoop::runUntil([] { return false; }, 0.02);
    advance(0.1);
  }
  EXPECT_EQ(prompts, std::vector<std::string>{GetParam().draftPrompt});
  EXPECT_GE(readableFor, 15);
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

// Every refusal is told: a composer that warned once and stayed, whose draft the storage then
// took (the retries wrote it), warns again and stays when the storage refuses the next change,
// rather than leaving without a word while the disk holds the older text.  The post composer,
// the unbound feedback composer and the comment composer alike.
TEST_P(StorageFailureTest, ARefusalAfterTheStorageTookTheDraftIsToldAgain) {
  startUp();
  const std::string drafts = NSConfig::getCacheConfigPath(kCommentDraftsStoreName);
  const std::string defaults = NSUserDefaults::standardUserDefaults()->path();
  struct Composer {
    const char* name;
    std::function<std::shared_ptr<UIViewController>(const std::shared_ptr<UIViewController>&)> open;
    std::function<std::shared_ptr<UIView>(const std::shared_ptr<UIViewController>&)> text;
    std::function<Value()> stored;
  };
  auto typed = [](auto composer) { return std::shared_ptr<UIView>(composer->bodyTextView()); };
  const Composer composers[] = {
      {"写微博",
       [&](const auto& home) {
         openScreen(home, OpenStatusComposer{.type = UITabWriteViewCtrl::kNewStatus});
         return std::static_pointer_cast<UIViewController>(frontWhenStill<UITabWriteViewCtrl>());
       },
       [&](const auto& c) { return typed(std::static_pointer_cast<UITabWriteViewCtrl>(c)); },
       [&] { return propertyListWithContentsOfFile(defaults)[std::string(kWriteTextKey)]; }},
      {"意见反馈",
       [&](const auto& home) {
         openScreen(home, OpenStatusComposer{.type = UITabWriteViewCtrl::kFeedbackWithContact});
         return std::static_pointer_cast<UIViewController>(frontWhenStill<UITabWriteViewCtrl>());
       },
       [&](const auto& c) { return typed(std::static_pointer_cast<UITabWriteViewCtrl>(c)); },
       [&] {
         return propertyListWithContentsOfFile(defaults)[std::string(kWriteTextKeyUserFeedBack)];
       }},
      {"评论",
       [&](const auto& home) {
         openScreen(home,
                    OpenMessageComposer{.type = OpenMessageComposer::kComment, .weiboId = 10087});
         auto composer = frontWhenStill<UIMsgViewCtrl>();
         advance(1);  // (the post's draft comes back half a second after it opened)
         return std::static_pointer_cast<UIViewController>(composer);
       },
       [&](const auto& c) {
         return std::shared_ptr<UIView>(std::static_pointer_cast<UIMsgViewCtrl>(c)->textV());
       },
       [&] { return propertyListWithContentsOfFile(drafts)["10087"][std::string(kMsgTextKey)]; }},
  };
  auto home = app->navigationController()->topViewController();
  auto top = [&] { return app->navigationController()->topViewController(); };
  auto backSays = [&] {
    ShownFeedback::dismissPrompt();
    EXPECT_TRUE(ScreenDriver::tapText("返回"));
    return promptsUntil([] { return true; }, 1);
  };
  const std::vector<std::string> told{GetParam().draftPrompt};
  for (const Composer& kind : composers) {
    SCOPED_TRACE(kind.name);
    auto composer = kind.open(home);
    ASSERT_TRUE(composer);
    ASSERT_TRUE(ScreenDriver::tap(kind.text(composer)));
    ASSERT_TRUE(ScreenDriver::typeText("只读时写的"));
    auto refusal = GetParam().refuse();
    if (!refusal) GTEST_SKIP() << "this machine cannot make " << GetParam().name;
    EXPECT_EQ(backSays(), told);
    EXPECT_EQ(top(), composer);

    // The storage takes writes again: the retries write the draft, the composer still open.
    refusal.reset();
    advance(PendingWrites::kRetryInterval + 0.5);
    EXPECT_EQ(kind.stored(), Value("只读时写的"));

    // Refused again: the change is told, and the composer stays with it.
    refusal = GetParam().refuse();
    ASSERT_TRUE(ScreenDriver::tap(kind.text(composer)));
    ASSERT_TRUE(ScreenDriver::typeText("，又改了"));
    EXPECT_EQ(backSays(), told);
    EXPECT_EQ(top(), composer);
    EXPECT_NE(app->window()->dump().find("只读时写的，又改了"), std::string::npos);
    EXPECT_EQ(kind.stored(), Value("只读时写的"));
    // Told, the reader may leave.
    EXPECT_EQ(backSays(), std::vector<std::string>{});
    EXPECT_TRUE(advanceUntil(
        [&] { return top() == home && !app->navigationController()->isMovingScreens(); }));
    refusal.reset();
    advance(PendingWrites::kRetryInterval + 0.5);
    EXPECT_EQ(kind.stored(), Value("只读时写的，又改了"));
  }
}

// A comment and a repost sent while the storage refuses writes and the server has stopped: the
// composer closes as it does, the reader is told the draft was not saved, the send fails, and
// the words are not lost: the composer opened again for the item shows them, and they reach the
// disk once it takes them.
TEST_P(StorageFailureTest, ACommentOrARepostThatFailsOnRefusingStorageIsKeptAsItsDraft) {
  startUp();
  struct Kind {
    int type;
    int64_t item;
    const char* words;
    std::vector<std::string> bars;  // what the status bar said after "正在发送…"
  };
  const Kind kinds[] = {
      {OpenMessageComposer::kComment, 10087, "存储满了这条评论也在", {"message:评论失败!"}},
      {OpenMessageComposer::kRepost, 10088, "转发时说的话也在", {"message:发送失败"}},
  };
  auto home = app->navigationController()->topViewController();
  auto open = [&](const Kind& kind) {
    openScreen(home, OpenMessageComposer{.type = kind.type, .weiboId = kind.item});
    auto composer = frontWhenStill<UIMsgViewCtrl>();
    // (the draft of the item comes back half a second after the composer opened)
    advance(1);
    return composer;
  };
  // The item's draft as the comment drafts' file holds it.
  const std::string drafts = NSConfig::getCacheConfigPath(kCommentDraftsStoreName);
  auto stored = [&](const Kind& kind) {
    return propertyListWithContentsOfFile(
        drafts)[std::to_string(kind.item)][std::string(kMsgTextKey)];
  };
  server.stop();

  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.words);
    auto composer = open(kind);
    ASSERT_TRUE(composer);
    ASSERT_TRUE(ScreenDriver::tap(composer->textV()));
    ASSERT_TRUE(ScreenDriver::typeText(kind.words));
    {
      auto refusal = GetParam().refuse();
      if (!refusal) GTEST_SKIP() << "this machine cannot make " << GetParam().name;
      std::vector<std::string> bars;
      ASSERT_TRUE(ScreenDriver::tapText("发送"));
      auto prompts = promptsUntil([&] {
        for (const auto& bar : ShownFeedback::shownStatusBars())
          if (bar != "message:正在发送…" && (bars.empty() || bars.back() != bar))
            bars.push_back(bar);
        return app->navigationController()->topViewController() == home &&
               !app->navigationController()->isMovingScreens() &&
               ShownFeedback::shownStatusBars().empty();
      });
      EXPECT_EQ(prompts, std::vector<std::string>{GetParam().draftPrompt});
      EXPECT_EQ(bars, kind.bars) << app->window()->dump();
      EXPECT_EQ(app->navigationController()->topViewController(), home);
      composer.reset();

      // Opened again for the item, still on that storage: the words.
      composer = open(kind);
      ASSERT_TRUE(composer);
      EXPECT_EQ(composer->textV()->text(), kind.words) << app->window()->dump();
      EXPECT_NE(app->window()->dump().find(kind.words), std::string::npos);
      ASSERT_TRUE(ScreenDriver::tapText("返回"));
      EXPECT_TRUE(advanceUntil([&] {
        return app->navigationController()->topViewController() == home &&
               !app->navigationController()->isMovingScreens();
      }));
      composer.reset();
      EXPECT_NE(stored(kind), Value(kind.words));
    }
    // The storage takes writes again: the draft is on the disk a moment later, the app running
    // on as it was.
    advance(PendingWrites::kRetryInterval + 0.5);
    EXPECT_EQ(stored(kind), Value(kind.words));
  }
}

// A comment or a repost the server takes while the storage refuses writes puts nothing of the
// reader's at risk: the bar says it went out, and no word of a draft not saved.  (One that fails
// there says so: the test above.)
TEST_P(StorageFailureTest, ACommentOrARepostThatWentOutSaysNothingOfItsDraft) {
  bindAtContentServer(server, storeClientKey(), "3100000001");
  launch();
  ASSERT_TRUE(waitFor([&] { return startedUp(); }));
  advance(3);
  struct Kind {
    int type;
    int64_t item;
    const char* words;
    const char* path;  // what the server is asked
  };
  const Kind kinds[] = {
      {OpenMessageComposer::kComment, 10087, "只读时的评论", "/Operates/StatusesComment.aspx"},
      {OpenMessageComposer::kRepost, 10088, "只读时的转发", "/Operates/StatusesRepost.aspx"},
  };
  auto home = app->navigationController()->topViewController();
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.words);
    openScreen(home, OpenMessageComposer{.type = kind.type, .weiboId = kind.item});
    auto composer = frontWhenStill<UIMsgViewCtrl>();
    ASSERT_TRUE(composer);
    advance(1);
    ASSERT_TRUE(ScreenDriver::tap(composer->textV()));
    ASSERT_TRUE(ScreenDriver::typeText(kind.words));
    auto refusal = GetParam().refuse();
    if (!refusal) GTEST_SKIP() << "this machine cannot make " << GetParam().name;
    const size_t asked = server.requests(kind.path).size();
    std::vector<std::string> bars;
    ASSERT_TRUE(ScreenDriver::tapText("发送"));
    composer.reset();
    EXPECT_EQ(draftWordsUntilSent(home, bars), std::vector<std::string>{});
    EXPECT_EQ(server.requests(kind.path).size(), asked + 1);
    ASSERT_FALSE(bars.empty());
    EXPECT_EQ(bars.back().rfind("ok:", 0), 0u) << bars.back();
  }
}

// The reader's post goes out while the home cannot be written: the server publishes it, and the
// draft it was written from (kept on the disk from an earlier visit to the composer, part of
// what went out) leaves the disk as soon as the home can be written again, while the app runs
// on: a launch after that, also one after the app was ended without a word, offers no draft to
// send a second time.
TEST_F(StorageFailureTest, APublishedPostsDraftLeavesTheDiskAsSoonAsTheHomeCanBeWrittenAgain) {
  bindAtContentServer(server, storeClientKey(), "3100000001");
  launch();
  ASSERT_TRUE(waitFor([&] { return startedUp(); }));
  advance(3);
  auto home = app->navigationController()->topViewController();
  auto open = [&] {
    openScreen(home, OpenStatusComposer{.type = 0});
    return frontWhenStill<UITabWriteViewCtrl>();
  };
  auto backHome = [&] {
    return advanceUntil([&] {
      return app->navigationController()->topViewController() == home &&
             !app->navigationController()->isMovingScreens();
    });
  };
  const std::string file = NSUserDefaults::standardUserDefaults()->path();
  // What a launch reads: the file, whatever the app still holds.
  auto draftOnDisk = [&] {
    return propertyListWithContentsOfFile(file)[std::string(kWriteTextKey)];
  };

  auto composer = open();
  ASSERT_TRUE(composer);
  ASSERT_TRUE(ScreenDriver::tap(composer->bodyTextView()));
  ASSERT_TRUE(ScreenDriver::typeText("展会第一天"));
  ASSERT_TRUE(ScreenDriver::tapText("返回"));
  ASSERT_TRUE(backHome());
  composer.reset();
  ASSERT_EQ(draftOnDisk(), Value("展会第一天"));

  composer = open();
  ASSERT_TRUE(composer);
  EXPECT_EQ(composer->bodyTextView()->text(), "展会第一天");
  ASSERT_TRUE(ScreenDriver::tap(composer->bodyTextView()));
  ASSERT_TRUE(ScreenDriver::typeText("，人很多"));
  {
    auto refusal = readOnlyHome();
    if (!refusal) GTEST_SKIP() << "this machine cannot make a read-only home";
    ASSERT_TRUE(ScreenDriver::tapText("发送"));
    ASSERT_TRUE(backHome());
    composer.reset();
    // Published, and the app heard so.
    std::vector<std::string> bars;
    ASSERT_TRUE(advanceUntil(
        [&] {
          for (const auto& bar : ShownFeedback::shownStatusBars())
            if (bars.empty() || bars.back() != bar) bars.push_back(bar);
          return !bars.empty() && ShownFeedback::shownStatusBars().empty();
        },
        0.1));
    EXPECT_EQ(bars.back(), "ok:发布成功");
    auto published = server.requests("/Operates/StatusesUpdate.aspx");
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].paramOr("content"), "展会第一天，人很多");
    advance(PendingWrites::kRetryInterval + 0.5);
    EXPECT_EQ(draftOnDisk(), Value("展会第一天"));
  }
  advance(PendingWrites::kRetryInterval + 0.5);
  EXPECT_TRUE(draftOnDisk().isNil()) << draftOnDisk().description();
  EXPECT_TRUE(NSUserDefaults(file).objectForKey(kWriteTextKey).isNil());
}

// A post published while the home cannot be written puts nothing of the reader's at risk: no
// word of a draft not saved, only 发布成功.  One that fails there leaves its draft in memory as
// the one copy of the words: that is said, once, and the composer opened again shows them.
TEST_F(StorageFailureTest, OnlyAPostThatFailsSaysItsDraftWasNotSaved) {
  bindAtContentServer(server, storeClientKey(), "3100000001");
  launch();
  ASSERT_TRUE(waitFor([&] { return startedUp(); }));
  advance(3);
  auto home = app->navigationController()->topViewController();
  auto send = [&](const std::string& words, std::vector<std::string>& bars) {
    openScreen(home, OpenStatusComposer{.type = 0});
    auto composer = frontWhenStill<UITabWriteViewCtrl>();
    EXPECT_TRUE(composer);
    if (!composer) return std::vector<std::string>{};
    EXPECT_TRUE(ScreenDriver::tap(composer->bodyTextView()));
    EXPECT_TRUE(ScreenDriver::typeText(words));
    EXPECT_TRUE(ScreenDriver::tapText("发送"));
    return draftWordsUntilSent(home, bars);
  };
  auto refusal = readOnlyHome();
  if (!refusal) GTEST_SKIP() << "this machine cannot make a read-only home";

  std::vector<std::string> bars;
  EXPECT_EQ(send("展会第一天，人很多", bars), std::vector<std::string>{});
  EXPECT_EQ(bars, std::vector<std::string>{"ok:发布成功"});
  ASSERT_EQ(server.requests("/Operates/StatusesUpdate.aspx").size(), 1u);

  server.stop();
  bars.clear();
  EXPECT_EQ(send("展会第二天", bars), std::vector<std::string>{"存储无法写入，草稿未能保存"});
  EXPECT_EQ(bars.size(), 1u);
  EXPECT_NE(bars.front(), "ok:发布成功");
  openScreen(home, OpenStatusComposer{.type = 0});
  auto composer = frontWhenStill<UITabWriteViewCtrl>();
  ASSERT_TRUE(composer);
  EXPECT_EQ(composer->bodyTextView()->text(), "展会第二天");
}

// The reader's post goes out while the home cannot be written, and the app ends before it can be
// written again: the draft the post was sent from (kept on the disk from an earlier visit to the
// composer, and sent as it was) is still on the disk, and nothing the app could write says it
// went out.  The next launch, on a home that takes writes again, learns it from the reader's own
// posts on the platform: the composer opens without it, and it leaves the disk.  A draft that
// only begins like that post, kept after it, is no post of the reader's: it stays across the
// next launch.
class PublishedOnReadOnlyHomeTest : public BoundReaderTest {};

TEST_F(PublishedOnReadOnlyHomeTest, APostThatWentOutIsNoDraftAtTheNextLaunch) {
  ASSERT_TRUE(bindFromMyStatuses());
  const std::string file = NSUserDefaults::standardUserDefaults()->path();
  auto draftOnDisk = [&] {
    return propertyListWithContentsOfFile(file)[std::string(kWriteTextKey)];
  };
  // 我的微博's composer; null when it does not open.
  auto openComposer = [&]() -> std::shared_ptr<UITabWriteViewCtrl> {
    if (!ScreenDriver::tap(buttonShowing(app->window(), "naviwrite"))) return nullptr;
    auto writer = frontAs<UITabWriteViewCtrl>();
    settle(1);
    return writer;
  };
  auto leave = [&](std::shared_ptr<UITabWriteViewCtrl>& writer) {
    ASSERT_TRUE(ScreenDriver::tapText("返回"));
    ASSERT_TRUE(settleUntil([&] { return front() != writer; }));
    writer.reset();
  };
  auto relaunchToComposer = [&](const std::function<void()>& between) {
    const size_t asked = platform->server->requests("/2/statuses/user_timeline.json").size();
    relaunch(between);
    // (the start-up's question to the platform answered and taken)
    EXPECT_TRUE(settleUntil([&] {
      return platform->server->requests("/2/statuses/user_timeline.json").size() > asked;
    }));
    settle(2);
    EXPECT_TRUE(tapTile("我的微博"));
    settle(2);
    tapAwayHelp();
  };

  auto writer = openComposer();
  ASSERT_TRUE(writer) << shown();
  ASSERT_TRUE(ScreenDriver::tap(writer->bodyTextView()));
  ASSERT_TRUE(ScreenDriver::typeText("展会第一天，人很多"));
  ASSERT_NO_FATAL_FAILURE(leave(writer));
  ASSERT_EQ(draftOnDisk(), Value("展会第一天，人很多"));

  writer = openComposer();
  ASSERT_TRUE(writer) << shown();
  ASSERT_EQ(writer->bodyTextView()->text(), "展会第一天，人很多");
  auto refusal = readOnlyHome();
  if (!refusal) GTEST_SKIP() << "this machine cannot make a read-only home";
  ASSERT_TRUE(ScreenDriver::tapText("发送"));
  ASSERT_TRUE(settleUntil([&] { return front() != writer; }));
  writer.reset();
  ASSERT_TRUE(settleUntil([&] {
    auto posted = server.requests("/Operates/StatusesUpdate.aspx");
    return posted.size() == 1 && posted[0].status == 200 &&
           ShownFeedback::shownStatusBars().empty();
  }));
  ASSERT_EQ(server.requests("/Operates/StatusesUpdate.aspx")[0].paramOr("content"),
            "展会第一天，人很多");

  // The app ends, the home still read-only; it is given back before the next launch.
  ASSERT_NO_FATAL_FAILURE(relaunchToComposer([&] {
    EXPECT_EQ(draftOnDisk(), Value("展会第一天，人很多"));
    refusal.reset();
  }));
  EXPECT_TRUE(settleUntil([&] { return draftOnDisk().isNil(); })) << draftOnDisk().description();
  writer = openComposer();
  ASSERT_TRUE(writer) << shown();
  EXPECT_EQ(writer->bodyTextView()->text(), "");
  EXPECT_FALSE(shows("展会第一天")) << shown();

  // A draft that begins like the post, never sent: it is there after the next launch.
  ASSERT_TRUE(ScreenDriver::tap(writer->bodyTextView()));
  ASSERT_TRUE(ScreenDriver::typeText("展会第一天"));
  ASSERT_NO_FATAL_FAILURE(leave(writer));
  ASSERT_NO_FATAL_FAILURE(relaunchToComposer({}));
  EXPECT_EQ(draftOnDisk(), Value("展会第一天"));
  writer = openComposer();
  ASSERT_TRUE(writer) << shown();
  EXPECT_EQ(writer->bodyTextView()->text(), "展会第一天");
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
