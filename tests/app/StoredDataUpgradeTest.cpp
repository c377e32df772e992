// A home an earlier version left, started: the one comment draft it kept for the whole app, and
// the one an account's put-away drafts hold, are under their posts before any screen opens, and
// the drafts in the composers are the bound account's, which its log-out puts away.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ComposerOpeners.h"
#include "Foundation/NSPropertyList.h"
#include "Foundation/NSUserDefaults.h"
#include "app/StoredDataUpgrade.h"
#include "core/NSConfig.h"
#include "core/StoredKeys.h"

using namespace apptest;

namespace {

class StoredDataUpgradeTest : public ComposerOpeners {
 protected:
  static Value storeOnDisk(std::string_view name) {
    return propertyListWithContentsOfFile(NSConfig::getCacheConfigPath(name));
  }
};

TEST_F(StoredDataUpgradeTest, AStartBringsWhatAnEarlierVersionKeptUpBeforeAnyScreenReadsIt) {
  ASSERT_TRUE(bindFromMyStatuses());
  goHome();
  ASSERT_NO_FATAL_FAILURE(relaunch([] {
    // As an earlier version left it: no version of its layout, no record of whose the drafts
    // are, the reader bound.
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->removeObjectForKey(kStoredDataVersionKey);
    defaults->removeObjectForKey(kDraftsAccountKey);
    defaults->synchronize();
    NSConfig::setValue(Value("旧版本的评论"), kMsgTextKey);
    NSConfig::setValue(Value("10087"), kMsgWeiboIdKey);
    NSConfig::setValue(Value("1"), kMsgSelectAllKey);
    auto legacy = makeDictionary();
    legacy->setObject(Value("编辑部旧版本的评论"), kMsgTextKey);
    legacy->setObject(Value("10087"), kMsgWeiboIdKey);
    legacy->setObject(Value("0"), kMsgSelectAllKey);
    auto entry = makeDictionary();
    entry->setObject(Value(legacy), "config");
    NSConfig::setCacheValue(Value(entry), "3100000002", kAccountDraftsStoreName);
  }));

  // Before any composer opened.
  EXPECT_EQ(storeOnDisk(kCommentDraftsStoreName)["10087"][std::string(kMsgTextKey)],
            Value("旧版本的评论"));
  EXPECT_EQ(NSConfig::readValueWithKey(kMsgTextKey), Value(""));
  Value editors = storeOnDisk(kAccountDraftsStoreName)["3100000002"];
  EXPECT_EQ(editors["comment_drafts"]["10087"][std::string(kMsgTextKey)],
            Value("编辑部旧版本的评论"))
      << editors.description();
  EXPECT_EQ(editors["config"].dictionary() ? editors["config"].dictionary()->count() : 0u, 0u);
  EXPECT_EQ(NSUserDefaults::standardUserDefaults()->stringForKey(kDraftsAccountKey), "3100000001");

  auto comment = std::dynamic_pointer_cast<UIMsgViewCtrl>(this->comment());
  ASSERT_TRUE(comment) << shown();
  EXPECT_EQ(comment->textV()->text(), "旧版本的评论");
  EXPECT_TRUE(comment->bCommentAndRepost());
  ASSERT_TRUE(ScreenDriver::tapText("返回"));
  ASSERT_TRUE(settleUntil([&] { return front() != comment; }));
  comment.reset();
  goHome();

  // The reader's log-out puts them away; the editor, bound, finds its own.
  ASSERT_NO_FATAL_FAILURE(logOut());
  EXPECT_TRUE(storeOnDisk(kCommentDraftsStoreName)["10087"].isNil());
  goHome();
  ASSERT_NO_FATAL_FAILURE(openAccountScreen("绑定紫扎微博帐号"));
  ASSERT_NO_FATAL_FAILURE(bindTheEditor());
  comment = std::dynamic_pointer_cast<UIMsgViewCtrl>(this->comment());
  ASSERT_TRUE(comment) << shown();
  EXPECT_EQ(comment->textV()->text(), "编辑部旧版本的评论");
  EXPECT_FALSE(comment->bCommentAndRepost());
}

// The steps run at the start that finds the home of an earlier version, and not again: the
// layout's version is stored with what they wrote, and a start after it leaves alone what only a
// step would change (here the whole-app comment draft an earlier version kept, put back by hand).
TEST_F(StoredDataUpgradeTest, TheStepsRunOnceAtTheStartThatFindsAnEarlierLayout) {
  auto plantOldCommentDraft = [](const char* text) {
    NSConfig::setValue(Value(text), kMsgTextKey);
    NSConfig::setValue(Value("10087"), kMsgWeiboIdKey);
    NSConfig::setValue(Value("0"), kMsgSelectAllKey);
  };
  auto version = [] {
    return propertyListWithContentsOfFile(
        NSUserDefaults::standardUserDefaults()->path())[std::string(kStoredDataVersionKey)];
  };
  // A home made by this version carries its layout's version from its first start.
  EXPECT_EQ(version(), Value(StoredDataUpgrade::kVersion));

  ASSERT_NO_FATAL_FAILURE(relaunch([&] {
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->removeObjectForKey(kStoredDataVersionKey);
    defaults->synchronize();
    plantOldCommentDraft("升级时搬走");
  }));
  EXPECT_EQ(storeOnDisk(kCommentDraftsStoreName)["10087"][std::string(kMsgTextKey)],
            Value("升级时搬走"));
  EXPECT_EQ(NSConfig::readValueWithKey(kMsgTextKey), Value(""));
  EXPECT_EQ(version(), Value(StoredDataUpgrade::kVersion));

  // The next start runs no step: the old keys, filled again, stay where they are.
  ASSERT_NO_FATAL_FAILURE(relaunch([&] { plantOldCommentDraft("不再搬"); }));
  EXPECT_EQ(NSConfig::readValueWithKey(kMsgTextKey), Value("不再搬"));
  EXPECT_EQ(storeOnDisk(kCommentDraftsStoreName)["10087"][std::string(kMsgTextKey)],
            Value("升级时搬走"));
  EXPECT_EQ(version(), Value(StoredDataUpgrade::kVersion));
}

}  // namespace
