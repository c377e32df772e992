// Feed and list records: defaults, relative times, pasteboard text and the small behaviours.
#include <gtest/gtest.h>

#include <memory>

#include "Foundation/Clock.h"
#include "model/Com_Ret_Count.h"
#include "model/Comment.h"
#include "model/DirectList.h"
#include "model/NSAttendList.h"
#include "model/NSFanKuiItem.h"
#include "model/NSIdollist.h"
#include "model/NSMessageInfo.h"
#include "model/NSReChannelItem.h"
#include "model/NSStatusesInfo.h"
#include "model/NSTopic.h"
#include "model/NSUserProfile.h"
#include "model/NSZiViLocation.h"
#include "model/RelativeTime.h"
#include "model/Status.h"
#include "model/StatusList.h"

namespace {

// 2013-12-07 10:00:00 in Asia/Shanghai.
constexpr int64_t kNoon = 1386381600;

// Installs a virtual clock as the process clock before each test, so every timestamp() call in the
// fixture reads the same adjustable "now" instead of the wall clock.
class ClockedTest : public ::testing::Test {
 protected:
  // Runs before each test body, so records built in the test never see the real time.
  void SetUp() override { setProcessClock(clock_); }
  // The clock starts at kNoon, and the test keeps a shared pointer to it so that advance() moves
  // the very clock the records read.
  std::shared_ptr<VirtualClock> clock_ = std::make_shared<VirtualClock>(double(kNoon));
};

// Under 60 seconds the text counts seconds, under 3600 it counts whole minutes (119 s gives 1
// minute), under 86400 it counts whole hours, and from one full day on it switches to a
// month-and-day text; negative elapsed times, where the creation time lies ahead of now, all clamp
// to zero seconds.
TEST(RelativeTime, Boundaries) {
  struct Case {
    int64_t elapsed;
    const char* text;
  } cases[] = {
      {0, "0秒前"},       {1, "1秒前"},
      {59, "59秒前"},     {60, "1分钟前"},
      {119, "1分钟前"},   {3599, "59分钟前"},
      {3600, "1小时前"},  {86399, "23小时前"},
      {86400, "12月6日"}, {86400 * 40, "10月28日"},
      {-5, "0秒前"},      {-100000, "0秒前"},
  };
  // Each case places the creation time that many seconds before a fixed now; the streamed elapsed
  // value names the case that failed.
  for (const auto& c : cases)
    EXPECT_EQ(relativeTimeText(kNoon - c.elapsed, double(kNoon)), c.text) << c.elapsed;
}

TEST(RelativeTime, FractionOfSecondIsCutTowardZero) {
  EXPECT_EQ(relativeTimeText(kNoon, kNoon + 59.999), "59秒前");
  EXPECT_EQ(relativeTimeText(kNoon, kNoon + 60.2), "1分钟前");
  EXPECT_EQ(relativeTimeText(kNoon, kNoon - 0.5), "0秒前");
}

// The month and day come from the device time zone these tests assume, and neither number carries
// a leading zero.
TEST(RelativeTime, DateUsesDeviceZoneWithoutPadding) {
  // 2013-01-01 07:30 in Shanghai is still 31 December in UTC.
  int64_t newYearMorning = 1356996600;
  EXPECT_EQ(relativeTimeText(newYearMorning, double(kNoon)), "1月1日");
  // The 64-bit time past 2038 still formats.
  int64_t far = 4102444800;  // 2100-01-01 08:00 Shanghai
  // Three days elapsed is past the one-day threshold, so the date form is used instead of hours.
  EXPECT_EQ(relativeTimeText(far, far + 86400.0 * 3), "1月1日");
}

// Status, Comment and NSFanKuiItem each compute their text from the process clock at the moment
// timestamp() is called.
TEST_F(ClockedTest, RecordsReadTheProcessClock) {
  Status s;
  s.createdAt = kNoon - 59;
  EXPECT_EQ(s.timestamp(), "59秒前");
  Comment c;
  c.createdAt = kNoon - 7200;
  EXPECT_EQ(c.timestamp(), "2小时前");
  // This record keeps its time in create_at, not createdAt.
  NSFanKuiItem f;
  f.create_at = kNoon - 90;
  EXPECT_EQ(f.timestamp(), "1分钟前");
  s.createdAt = kNoon + 30;  // a server clock ahead of ours
  EXPECT_EQ(s.timestamp(), "0秒前");
  // The text follows the clock: no formatter caches an old "now".
  s.createdAt = kNoon - 59;
  // One more second turns 59 seconds elapsed into 60, which crosses into minutes.
  clock_->advance(1);
  EXPECT_EQ(s.timestamp(), "1分钟前");
  // After another day the status is 86460 s old and the feedback item 86491 s old; both are past
  // one day, so both show the same date text.
  clock_->advance(86400);
  EXPECT_EQ(s.timestamp(), "12月7日");
  EXPECT_EQ(f.timestamp(), "12月7日");
}

// The copy text is "@name:text", followed by "//@name:text" for the direct repost only. The root
// is not appended a second time, because the middle status's own text already quotes it.
TEST(Status, PasteboardQuotesOnlyTheDirectRepost) {
  auto author = std::make_shared<User>();
  author->screenName = "行业观察";
  auto mid = std::make_shared<User>();
  mid->screenName = "中间人";
  auto origin = std::make_shared<User>();
  origin->screenName = "原作者";

  auto root = std::make_shared<Status>();
  root->text = "最初的消息";
  root->user = origin;
  auto middle = std::make_shared<Status>();
  middle->text = "转发理由//@原作者:最初的消息";
  middle->user = mid;
  middle->retweetedStatus = root;
  Status top;
  top.text = "值得一看";
  top.user = author;
  // With no repost, only the author's name and text are used.
  EXPECT_EQ(top.getPasteboardString(), "@行业观察:值得一看");
  top.retweetedStatus = middle;
  EXPECT_EQ(top.getPasteboardString(), "@行业观察:值得一看//@中间人:转发理由//@原作者:最初的消息");
}

// With no user on either status the names are empty, but the "@" and ":" around them stay.
TEST(Status, PasteboardWithoutAuthorsKeepsTheTexts) {
  Status s;
  s.text = "无作者";
  s.retweetedStatus = std::make_shared<Status>();
  s.retweetedStatus->text = "原文";
  EXPECT_EQ(s.getPasteboardString(), "@:无作者//@:原文");
}

// Default-constructed records start with zero numbers, empty texts, null pointers and false flags.
TEST(Records, NewRecordsAreZero) {
  Status s;
  EXPECT_EQ(s.statusId, 0);
  EXPECT_EQ(s.createdAt, 0);
  EXPECT_TRUE(s.text.empty());
  EXPECT_FALSE(s.user);
  EXPECT_FALSE(s.retweetedStatus);
  EXPECT_FALSE(s.delected);
  EXPECT_EQ(s.thumbnailSize.width, 0);
  EXPECT_EQ(s.imageType, 0);
  User u;
  EXPECT_EQ(u.gender, 0);
  EXPECT_FALSE(u.lastStatus);
  NSStatusesInfo info;
  // The statuses list is absent, not present and empty.
  EXPECT_FALSE(info.statuses.has_value());
  EXPECT_TRUE(info.otherInfo.isNil());
  EXPECT_EQ(info.total_number, 0);
  Com_Ret_Count counts;
  // The three counts are checked at once through their sum.
  EXPECT_EQ(counts.comNum + counts.retNum + counts.statusId, 0);
  NSMessageInfo m;
  EXPECT_EQ(m.photo, 0);
  NSUserProfile p;
  EXPECT_FALSE(p.enable);
  EXPECT_TRUE(p.profilelist.empty());
  NSZiViLocation loc;
  EXPECT_FALSE(loc.topic);
}

// Each of the four list records starts with an empty info container that accepts Value items.
TEST(Records, ListRecordsStartWithEmptyInfo) {
  StatusList a;
  DirectList b;
  NSAttendList c;
  NSIdollist d;
  EXPECT_EQ(a.info.size(), 0u);
  EXPECT_EQ(b.info.size(), 0u);
  EXPECT_EQ(c.info.size(), 0u);
  EXPECT_EQ(d.info.size(), 0u);
  a.info.push_back(Value(1));
  EXPECT_EQ(a.info.size(), 1u);
}

// setChannelid also sets imgName: 1000 gives "all", and any other id, negative ones included,
// gives "iconID" followed by the number. Before the setter is first called the id is 0 and the
// name is empty.
TEST(Records, ReChannelIdNamesTheIcon) {
  NSReChannelItem item;
  EXPECT_EQ(item.channelid(), 0);
  EXPECT_EQ(item.imgName, "");
  item.setChannelid(1000);
  EXPECT_EQ(item.channelid(), 1000);
  EXPECT_EQ(item.imgName, "all");
  item.setChannelid(7);
  EXPECT_EQ(item.imgName, "iconID7");
  item.setChannelid(-3);
  EXPECT_EQ(item.imgName, "iconID-3");
}

// copy() returns a separate object holding every field. The amount is larger than 32 bits, so it
// also shows that the full 64-bit value survives the copy.
TEST(Records, TopicCopyIsIndependent) {
  NSTopic t;
  t.name = "新能源";
  t.query = "说明";
  t.amount = 5000000000LL;
  t.readAmount = 7;
  t.delta = -2;
  t.topicId = 42;
  t.img = "http://img/t.png";
  t.c_intro = "介绍";
  auto copy = t.copy();
  t.name = "改名";
  EXPECT_EQ(copy->name, "新能源");
  EXPECT_EQ(copy->query, "说明");
  EXPECT_EQ(copy->amount, 5000000000LL);
  EXPECT_EQ(copy->readAmount, 7);
  EXPECT_EQ(copy->delta, -2);
  EXPECT_EQ(copy->topicId, 42);
  EXPECT_EQ(copy->img, "http://img/t.png");
  EXPECT_EQ(copy->c_intro, "介绍");
}

// A Status owns its user and its repost, and a Comment owns the comment it replies to. All three
// expire with their parent, so nothing else keeps a reference to them.
TEST(Records, OwnedChildrenGoWithTheirParent) {
  std::weak_ptr<User> author;
  std::weak_ptr<Status> repost;
  std::weak_ptr<Comment> answered;
  {
    auto s = std::make_shared<Status>();
    s->user = std::make_shared<User>();
    s->retweetedStatus = std::make_shared<Status>();
    author = s->user;
    repost = s->retweetedStatus;
    Comment c;
    c.replyComment = std::make_shared<Comment>();
    answered = c.replyComment;
  }
  // The block has ended here, and with it the last owners of the children.
  EXPECT_TRUE(author.expired());
  EXPECT_TRUE(repost.expired());
  EXPECT_TRUE(answered.expired());
}

// A Value can wrap a shared pointer to a record, and object<T>() gives that record back with its
// fields.
TEST(Records, StatusesInfoCarriesRecordsInValues) {
  // A page travels inside dynamic data (a parse result dictionary) and comes back out.
  auto info = std::make_shared<NSStatusesInfo>();
  info->total_number = 3;
  Value v(info);
  auto back = v.object<NSStatusesInfo>();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->total_number, 3);
}

}  // namespace
