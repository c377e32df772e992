// The seminar items of the feed item view with the fixed-metrics measurer (15-point texts: a
// Chinese character 15 wide, lines 18 high): the list row with its status button, cut
// introduction and time, the seminar page's header, the host rows, and the seminar status item
// with its follow button, head row, counts and marks; their heights, and their taps.
#include <gtest/gtest.h>

#include "CoreText/FixedMetricsTextMeasurer.h"
#include "FeedTestSupport.h"
#include "UIKit/NSString+UIKit.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "core/NSGlobe.h"
#include "model/NSSHost.h"
#include "model/NSSeminar.h"
#include "support/ui/GoldenImage.h"
#include "support/ui/ScreenDriver.h"
#include "ui/framework/UIYBButton.h"

namespace {

using feedtest::FeedTest;

// Builds a string of n copies of s, and an empty string when n is zero or less. With one CJK
// character, repeat gives exactly n characters, so at 15 points a count of 15 times k fills k
// lines of a column 230 wide. For example, 75 characters are five lines of 225 points each.
std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Each call builds a new seminar, so a test that changes theme, info or times never affects
// another test. Only status varies, and it defaults to live, which the tests show as the 正在进行
// button.
NSSeminarPtr seminar(int status = kSeminarLive) {
  auto s = std::make_shared<NSSeminar>();
  s->seminarId = 7;
  s->theme = "母婴门店会员运营实战";  // ten characters: one line of the title column
  s->info = "分享会员分层与复购经验";
  s->timeStart = "2013-06-20 14:00:00";
  s->timeEnd = "2013-06-20 16:00:00";
  s->status = status;
  return s;
}

// The type goes into c_type; the tests show 1 labelled 主持人, 2 labelled 嘉宾 and 0 with no role
// caption. The attached User carries the same screen name, and one test removes it to build a bare
// host.
NSSHostPtr host(int type, std::string name = "暖阳母婴连锁") {
  auto h = std::make_shared<NSSHost>();
  h->c_type = type;
  h->c_ziza_name = name;
  h->c_ziza_usercontent = std::make_shared<User>();
  h->c_ziza_usercontent->screenName = name;
  return h;
}

// Searches depth first through every level of subviews and returns the first label whose text
// matches exactly, or nullptr when none does. Recursion is needed because labels can sit inside
// nested views, such as the frame views of the items.
std::shared_ptr<UILabel> labelWithText(const std::shared_ptr<UIView>& view, std::string_view text) {
  for (const auto& sub : view->subviews()) {
    if (auto label = std::dynamic_pointer_cast<UILabel>(sub); label && label->text() == text)
      return label;
    if (auto found = labelWithText(sub, text)) return found;
  }
  return nullptr;
}

// Unlike labelWithText, this looks only at direct subviews and compares the title for the normal
// state. A button nested deeper, or one without that exact title, gives nullptr.
std::shared_ptr<UIButton> buttonTitled(const std::shared_ptr<UIView>& view,
                                       std::string_view title) {
  for (const auto& sub : view->subviews()) {
    auto button = std::dynamic_pointer_cast<UIButton>(sub);
    if (button && button->titleForState(UIControlStateNormal) == title) return button;
  }
  return nullptr;
}

// What the seminar rows told their screen.
class SeminarDelegate : public feedtest::RecordingDelegate {
 public:
  // Each action records its name with the sender's tag, so a test can tell which row's button
  // fired, for example "seminarAction 1" for the list row at index 1.
  void seminarAction(const Value& b) override { calls.push_back("seminarAction " + tagOf(b)); }
  void seminarAskAction(const Value& b) override {
    calls.push_back("seminarAskAction " + tagOf(b));
  }
  void seminarWatchAction(const Value& b) override {
    calls.push_back("seminarWatchAction " + tagOf(b));
  }
  void showSemnarInfo(int row) override {
    calls.push_back("showSemnarInfo " + std::to_string(row));
  }
  // The four overridden actions are listed here too, so a query for any of them answers true. Any
  // other selector falls through to the recording base class.
  bool respondsToSelector(std::string_view s) const override {
    return s == "seminarAction:" || s == "seminarAskAction:" || s == "seminarWatchAction:" ||
           s == "showSemnarInfo:" || RecordingDelegate::respondsToSelector(s);
  }

 private:
  // Reads the tag from the sender when the Value holds a UIView; any other sender is written as
  // "nil".
  static std::string tagOf(const Value& b) {
    auto view = b.object<UIView>();
    return view ? std::to_string(view->tag()) : "nil";
  }
};

class SeminarItemsTest : public FeedTest {
 protected:
  void SetUp() override {
    // The fixed-metrics measurer is installed before the base SetUp, so any measuring done there
    // already uses it. The engine fonts below then give 15-point text 15 wide per CJK character
    // and 18 high per line.
    TextMeasurer::setCurrent(std::make_shared<FixedMetricsTextMeasurer>());
    FeedTest::SetUp();
    auto globe = NSGlobe::getEngine();
    globe->setTextFont(UIFont::systemFontOfSize(15));
    globe->setNameFont(UIFont::boldSystemFontOfSize(15));
    globe->setFromFont(UIFont::systemFontOfSize(13));
    globe->setTimeFont(UIFont::systemFontOfSize(12));
    seminarDelegate = std::make_shared<SeminarDelegate>();
  }
  // Builds a list row at the given row of section 0, with the recording delegate, and adds it to
  // the window so ScreenDriver taps can reach its controls.
  std::shared_ptr<UIHomeViewCell> row(const std::shared_ptr<NSObject>& item, long index = 1) {
    auto view = UIHomeViewCell::initWithItem(item, seminarDelegate, NSIndexPath{0, index});
    window->addSubview(view);
    return view;
  }
  std::shared_ptr<SeminarDelegate> seminarDelegate;
};

TEST_F(SeminarItemsTest, TheListRowShowsTitleStatusIntroductionAndTime) {
  auto view = row(seminar());
  // The height of 76 is where the time label ends: it starts at 28 + 18 and is 30 high. Width 290
  // leaves 15 on each side.
  EXPECT_EQ(view->frame(), CGRectMake(15, 10, 290, 18 + 18 + 40));
  ASSERT_TRUE(view->imgView());
  EXPECT_EQ(view->imgView()->frame(), CGRectMake(0, 0, 50, 50));
  // The title column starts at 60 (a 50-wide head plus 10) and is 153 wide, ending at 213 where
  // the chip begins. Ten characters of 15 take 150 and stay on one line.
  EXPECT_EQ(labelWithText(view, "母婴门店会员运营实战")->frame(), CGRectMake(60, 0, 153, 18));
  auto status = buttonTitled(view, "正在进行");
  ASSERT_TRUE(status);
  EXPECT_EQ(status->frame(), CGRectMake(213, 0, 77, 27));
  EXPECT_EQ(status->backgroundImageForState(UIControlStateNormal)->name(), "dialogIng");
  EXPECT_EQ(status->tag(), 1);
  // The introduction takes the full remaining width: 290 - 60 = 230.
  EXPECT_EQ(labelWithText(view, "分享会员分层与复购经验")->frame(), CGRectMake(60, 28, 230, 18));
  auto time = labelWithText(view, "活动时间:06月20日 14:00---16:00");
  ASSERT_TRUE(time);
  EXPECT_EQ(time->frame(), CGRectMake(60, 46, 230, 30));
  // The computed row height is 96, 20 more than the view's own frame height of 76.
  EXPECT_EQ(UIHomeViewCell::getHeightWithSeminar(seminar()), 18 + 30 + 18 + 30);

  // The status button's tag, 1, equals the index path row, and it is passed to seminarAction.
  ASSERT_TRUE(ScreenDriver::tap(status));
  EXPECT_EQ(seminarDelegate->calls, std::vector<std::string>{"seminarAction 1"});
}

// The rows as the app draws them (its own text layout and fonts), with the demo world's titles
// and a long one: the status chip stands beside the title, never over its end (golden looked
// at).
class SeminarRowPictureTest : public FeedTest {};

// Rows are built without a delegate and stacked from y 30, each by its computed height. Short CJK,
// long Latin and long CJK titles check that wrapping keeps the text clear of the chip.
TEST_F(SeminarRowPictureTest, Golden_TheStatusChipStandsBesideTheTitle) {
  struct Row {
    const char* title;
    int status;
  } rows[] = {
      {"母婴门店会员运营实战", kSeminarLive},
      {"奶粉新政下的渠道应对", kSeminarUpcoming},
      {"童装换季备货复盘", kSeminarEnded},
      {"MaternalAndInfantChannelsOnlineSeminar2013", kSeminarLive},
      {"奶粉新政下母婴渠道的会员运营与门店实战经验", kSeminarUpcoming},
  };
  auto page = std::make_shared<UIView>(window->bounds());
  page->setBackgroundColor(UIColor::whiteColor());
  window->addSubview(page);
  CGFloat y = 30;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.title);
    auto s = seminar(r.status);
    s->theme = r.title;
    auto view = UIHomeViewCell::initWithItem(s, {}, NSIndexPath{0, 1});
    view->setFrame(CGRectMake(15, y, view->frame().size.width, view->frame().size.height));
    page->addSubview(view);
    auto title = labelWithText(view, r.title);
    // The status chip is found by tag 1, the same tag the first test reads from the status button.
    auto chip = std::dynamic_pointer_cast<UIButton>(view->viewWithTag(1));
    ASSERT_TRUE(title && chip);
    // Every line of the title ends before the chip begins.
    EXPECT_LE(CGRectGetMaxX(title->frame()), chip->frame().origin.x);
    // The label frame alone could end before the chip while its text overflowed. Measuring the
    // title in the label's width checks that the widest wrapped line also ends before the chip.
    CGSize used =
        sizeWithFont(r.title, title->font(), CGSizeMake(title->frame().size.width, 10000));
    EXPECT_LE(title->frame().origin.x + used.width, chip->frame().origin.x);
    y += UIHomeViewCell::getHeightWithSeminar(s);
  }
  window->layoutIfNeeded();
  // The composed window must match the stored picture named seminar-rows.
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "seminar-rows"));
}

// The fourth case, status 0, still gets a button, but with no title and no background picture.
// value_or("") and the null check make those compare equal to empty strings.
TEST_F(SeminarItemsTest, EachStatusHasItsButtonAndAnotherHasAnEmptyOne) {
  struct Case {
    int status;
    const char* title;
    const char* picture;
  } cases[] = {{kSeminarLive, "正在进行", "dialogIng"},
               {kSeminarUpcoming, "即将推出", "dialogNotS"},
               {kSeminarEnded, "精彩回顾", "dialogEnd"},
               {0, "", ""}};
  for (const auto& c : cases) {
    auto view = row(seminar(c.status));
    std::shared_ptr<UIButton> button;
    // Takes the first direct UIButton subview, whatever its title.
    for (const auto& sub : view->subviews())
      if ((button = std::dynamic_pointer_cast<UIButton>(sub))) break;
    ASSERT_TRUE(button) << c.status;
    EXPECT_EQ(button->titleForState(UIControlStateNormal).value_or(""), c.title) << c.status;
    auto picture = button->backgroundImageForState(UIControlStateNormal);
    EXPECT_EQ(picture ? picture->name() : "", c.picture) << c.status;
  }
}

TEST_F(SeminarItemsTest, AFiveLineIntroductionIsCutToThreeLinesInTheRowAndItsHeight) {
  auto s = seminar();
  // Traced: 75 characters give 15 per line (225 ≤ 230), so five lines, 90 points uncut. Cut to
  // three lines this is 54, making the view 112 high and the computed height 132.
  s->info = repeat("研", 15 * 5);  // five lines of 230 points
  auto view = row(s);
  EXPECT_EQ(labelWithText(view, s->info)->frame().size.height, 54);
  EXPECT_EQ(view->frame().size.height, 18 + 54 + 40);
  EXPECT_EQ(UIHomeViewCell::getHeightWithSeminar(s), 48 + 54 + 30);
  // Without heads the title column is 60 points wider.
  NSGlobe::getEngine()->setShowUserHead(false);
  EXPECT_EQ(UIHomeViewCell::getHeightWithSeminar(s), 48 + 54 + 30);
  auto plain = row(s);
  EXPECT_FALSE(plain->imgView());
  // With no head the title starts at 0 and is 213 wide: the 153 from before plus 60.
  EXPECT_EQ(labelWithText(plain, s->theme)->frame(), CGRectMake(0, 0, 213, 18));
}

TEST_F(SeminarItemsTest, TimesThatDoNotReadLeaveTheirPartsEmpty) {
  auto s = seminar();
  // Both an empty pair and times not in the full year-to-seconds form, one missing its seconds and
  // one a word, leave the date parts empty, so the label reads 活动时间:---.
  for (auto [start, end] : {std::pair{"", ""}, std::pair{"2013-06-20 14:00", "tomorrow"}}) {
    s->timeStart = start;
    s->timeEnd = end;
    auto view = row(s);
    EXPECT_TRUE(labelWithText(view, "活动时间:---")) << start;
    // The page header built from the same times must not show "(null)" in any label.
    EXPECT_FALSE(labelWithText(UIHomeViewCell::initWithDetailItem(s, seminarDelegate), "(null)"));
  }
}

// A record that is neither a seminar nor a host gives a view with no subviews from each builder,
// and a fixed height of 128.
TEST_F(SeminarItemsTest, ARecordOfAnotherKindGivesTheEmptyViewAnd128) {
  auto other = std::make_shared<NSObject>();
  EXPECT_TRUE(row(other)->subviews().empty());
  EXPECT_EQ(UIHomeViewCell::getHeightWithSeminar(other), 128);
  EXPECT_TRUE(UIHomeViewCell::initWithDetailItem(other, seminarDelegate)->subviews().empty());
  EXPECT_TRUE(UIHomeViewCell::initWithHost(other, seminarDelegate, NSIndexPath{0, 1}, 1)
                  ->subviews()
                  .empty());
}

TEST_F(SeminarItemsTest, ThePageHeaderHasTheRecommendButtonAndTheCaptions) {
  auto view = UIHomeViewCell::initWithDetailItem(seminar(), seminarDelegate);
  window->addSubview(view);
  auto recommend = buttonTitled(view, "推荐给好友");
  ASSERT_TRUE(recommend);
  EXPECT_EQ(recommend->frame(), CGRectMake(226, 0, 64, 27));
  EXPECT_EQ(recommend->tag(), 1);
  EXPECT_EQ(recommend->backgroundImageForState(UIControlStateNormal)->name(), "attendBtn");
  // "活动时间:" is four characters and a colon: 67.5 points, measured as 68.
  EXPECT_EQ(labelWithText(view, "活动时间:")->frame(), CGRectMake(0, 0, 68, 18));
  // The date label begins where the 68-wide caption ends. The page writes the month without a
  // leading zero and uses ～, unlike the list row's 06月20日 and ---.
  EXPECT_EQ(labelWithText(view, "6月20日 14:00～16:00")->frame().origin, CGPointMake(68, 0));
  // The captions step down 28 points each: 0, 28, 56, and then the host caption at 85.
  EXPECT_EQ(labelWithText(view, "活动主题:")->frame().origin.y, 28);
  EXPECT_EQ(labelWithText(view, "活动介绍:")->frame().origin.y, 56);
  EXPECT_EQ(labelWithText(view, "演讲嘉宾及主持:")->frame(), CGRectMake(0, 85, 136, 18));
  EXPECT_EQ(view->frame().size.height, 84 + 18);
  ASSERT_TRUE(ScreenDriver::tap(recommend));
  EXPECT_EQ(seminarDelegate->calls, std::vector<std::string>{"seminarAction 1"});
}

TEST_F(SeminarItemsTest, HostRowsNameTheirRoleAndOfferTheQuestionUnlessEnded) {
  // The last argument picks whether the ask button appears. With 1 it does; with 3, further down,
  // it does not.
  auto moderator = UIHomeViewCell::initWithHost(host(1), seminarDelegate, NSIndexPath{0, 1}, 1);
  window->addSubview(moderator);
  EXPECT_TRUE(std::dynamic_pointer_cast<NSSHost>(moderator->weiboitem()));
  ASSERT_TRUE(labelWithText(moderator, "主持人"));
  // The role caption sits under the 50-wide head, from 37 and 13 high, so it ends at the head's
  // bottom, 50.
  EXPECT_EQ(labelWithText(moderator, "主持人")->frame(), CGRectMake(0, 37, 50, 13));
  // The name runs from 60 to 226, where the 64-wide ask button starts.
  EXPECT_EQ(labelWithText(moderator, "暖阳母婴连锁")->frame(), CGRectMake(60, 0, 166, 18));
  auto ask = buttonTitled(moderator, "向TA提问");
  ASSERT_TRUE(ask);
  EXPECT_EQ(ask->frame(), CGRectMake(226, 0, 64, 27));
  ASSERT_TRUE(ScreenDriver::tap(ask));
  // Tapping the head reports the index path row, 1, to showSemnarInfo.
  ASSERT_TRUE(ScreenDriver::tap(moderator->imgView()));
  EXPECT_EQ(seminarDelegate->calls,
            (std::vector<std::string>{"seminarAskAction 1", "showSemnarInfo 1"}));

  EXPECT_TRUE(
      labelWithText(UIHomeViewCell::initWithHost(host(2), seminarDelegate, {0, 2}, 1), "嘉宾"));
  auto other = UIHomeViewCell::initWithHost(host(0), seminarDelegate, {0, 2}, 1);
  EXPECT_FALSE(labelWithText(other, "主持人"));
  EXPECT_FALSE(labelWithText(other, "嘉宾"));
  EXPECT_FALSE(
      buttonTitled(UIHomeViewCell::initWithHost(host(1), seminarDelegate, {0, 1}, 3), "向TA提问"));
  // A host without a platform record still gets its row.
  auto bare = host(1);
  bare->c_ziza_usercontent = nullptr;
  EXPECT_TRUE(
      buttonTitled(UIHomeViewCell::initWithHost(bare, seminarDelegate, {0, 1}, 1), "向TA提问"));
}

TEST_F(SeminarItemsTest, PersonRowsAreAtLeast80High) {
  EXPECT_EQ(UIHomeViewCell::getHeightWithHost(host(1)), 80);
  auto talkative = host(1);
  // Traced: 45 characters make three lines of 15 in 230, so 54 points. That gives 18 + 30 + 54 =
  // 102, which is above the 80 minimum.
  talkative->c_user_contactinfo = repeat("联", 15 * 3);  // three lines of 230 points
  EXPECT_EQ(UIHomeViewCell::getHeightWithHost(talkative), 18 + 30 + 54);
  auto user = std::make_shared<User>();
  // An empty user also gets the 80 minimum.
  EXPECT_EQ(UIHomeViewCell::getHeightWithUser(user), 80);
}

// ---- the seminar status item

StatusPtr post(std::string text) {
  auto s = feedtest::status(std::move(text), "童品渠道研究");
  s->createdAt = 1;
  return s;
}

class SeminarStatusItemTest : public SeminarItemsTest {
 protected:
  // Builds a seminar status item for the online-seminar list at row 3. attend selects the follow
  // button, and kind selects the question or answer mark.
  std::shared_ptr<UIHomeViewCell> item(const StatusPtr& s, int attend, int kind = 1) {
    auto view =
        UIHomeViewCell::initWithSeminarItem(s, seminarDelegate, ListKind::OnlineSeminar,
                                            NSIndexPath{0, 3}, false, true, false, attend, kind);
    window->addSubview(view);
    return view;
  }
};

TEST_F(SeminarStatusItemTest, TheFollowButtonFollowsTheStateAndOnlyTwoStatesAct) {
  // Follow state 0 gives no follow button at all.
  EXPECT_FALSE(item(post("问"), 0)->goodBtnView());
  struct Case {
    int state;
    const char* title;
    bool acts;
  } cases[] = {{1, "取消关注", true}, {2, "已关注", false}, {-1, "关注", true}};
  for (const auto& c : cases) {
    seminarDelegate->calls.clear();
    auto view = item(post("问"), c.state);
    auto button = std::dynamic_pointer_cast<UIYBButton>(view->goodBtnView());
    ASSERT_TRUE(button) << c.state;
    // The follow button is 52 wide and ends at 290. Its tag, 3, is the index path row.
    EXPECT_EQ(button->frame(), CGRectMake(238, 0, 52, 21));
    EXPECT_EQ(button->titleForState(UIControlStateNormal), c.title);
    EXPECT_EQ(button->tag(), 3);
    ASSERT_TRUE(ScreenDriver::tap(button));
    // State 2, 已关注, is drawn but does not call the delegate when tapped.
    EXPECT_EQ(seminarDelegate->calls.size(), c.acts ? 1u : 0u) << c.state;
  }
}

TEST_F(SeminarStatusItemTest, TheHeadRowAndTextColumnMoveWithTheHead) {
  auto view = item(post("一个问题"), -1);
  ASSERT_TRUE(view->imgView());
  // With a head of 25, the text column starts 10 later at 35 and is 255 wide. The time ends at
  // 228, 10 before the follow button at 238.
  EXPECT_EQ(view->imgView()->frame(), CGRectMake(0, 0, 25, 25));
  EXPECT_EQ(view->viewWithTag(UIHomeViewCell::kTextTag)->frame(), CGRectMake(35, 30, 255, 18));
  EXPECT_EQ(view->viewWithTag(UIHomeViewCell::kNameTag)->frame().origin.x, 35);
  EXPECT_EQ(CGRectGetMaxX(view->viewWithTag(UIHomeViewCell::kTimeTag)->frame()), 228);
  NSGlobe::getEngine()->setShowUserHead(false);
  auto plain = item(post("一个问题"), 0);
  EXPECT_FALSE(plain->imgView());
  EXPECT_EQ(plain->viewWithTag(UIHomeViewCell::kTextTag)->frame(), CGRectMake(0, 30, 290, 18));
  // Without a head or a follow button, the text spans all 290 and the time ends at 280, 10 short
  // of the edge.
  EXPECT_EQ(CGRectGetMaxX(plain->viewWithTag(UIHomeViewCell::kTimeTag)->frame()), 280);
}

TEST_F(SeminarStatusItemTest, AVerifiedNameThatFitsIsShownWholeWithItsBadgeBehindIt) {
  auto s = post("问");
  s->user->verified = true;
  auto view = item(s, -1);
  auto name = view->viewWithTag(UIHomeViewCell::kNameTag);
  EXPECT_EQ(name->frame().size.width,
            sizeWithFont("童品渠道研究", NSGlobe::getEngine()->nameFont()).width);
  // The badge, tag 42, starts at the name's right edge with the fraction dropped.
  EXPECT_EQ(view->viewWithTag(42)->frame().origin.x, std::trunc(CGRectGetMaxX(name->frame())));
  // A name too long for the row stops 20 points short of its room, for the badge.
  s->user->screenName = std::string(repeat("童", 20));
  auto longer = item(s, -1);
  CGFloat time = longer->viewWithTag(UIHomeViewCell::kTimeTag)->frame().size.width;
  EXPECT_EQ(longer->viewWithTag(UIHomeViewCell::kNameTag)->frame().size.width,
            290 - std::trunc(time + 25 + 62) - 20);
}

// With pictures not shown, a post with a picture shows the picture mark before the time: the
// name (and its badge) give it room, moved left when they would come closer than 20 points to the
// time, whatever the row holds beside.
TEST_F(SeminarStatusItemTest, ThePictureMarkBeforeTheTimeMovesTheNameLeftOfIt) {
  // Pictures are off, so a thumbnail shows only as the mark. The cases cross head, follow state
  // and badge with a long name, plus one two-character name.
  NSGlobe::getEngine()->setShowStatusPicture(false);
  struct Case {
    bool head;
    int attend;
    bool verified;
    int nameLength;
  };
  const Case cases[] = {
      {true, -1, true, 20}, {true, 0, true, 20},   {false, -1, true, 20}, {false, 0, true, 20},
      {true, 0, false, 20}, {false, 0, false, 20}, {true, 0, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.head ? "head" : "no head") + " follow " + std::to_string(c.attend) +
                 (c.verified ? " verified " : " ") + std::to_string(c.nameLength));
    NSGlobe::getEngine()->setShowUserHead(c.head);
    auto s = post("有图的提问");
    s->thumbnailPic = "http://pic.zept.example/thumbnail/q.jpg";
    s->user->verified = c.verified;
    s->user->screenName = repeat("童", c.nameLength);
    auto view = item(s, c.attend);
    auto time = view->viewWithTag(UIHomeViewCell::kTimeTag)->frame();
    auto mark = view->viewWithTag(UIHomeViewCell::kPictureMarkTag);
    ASSERT_TRUE(mark);
    // The 17 by 12 mark sits 20 points left of the time and 5 lower.
    EXPECT_EQ(mark->frame(), CGRectMake(time.origin.x - 20, time.origin.y + 5, 17, 12));
    auto name = view->viewWithTag(UIHomeViewCell::kNameTag)->frame();
    // The row's left part ends at the badge for verified users, and otherwise at the name.
    auto end = c.verified ? view->viewWithTag(UIHomeViewCell::kVerifiedTag)->frame() : name;
    // Not closer than 20 points to the time: left of the mark.
    EXPECT_LE(CGRectGetMaxX(end), mark->frame().origin.x) << view->dump();
    // Moved only as far as that takes, a short name not at all.
    const CGFloat P = c.head ? 35 : 0;
    // A name moved from P ends exactly at the mark, moved no further than needed.
    if (name.origin.x != P) EXPECT_EQ(CGRectGetMaxX(end), mark->frame().origin.x);
    if (c.nameLength == 2) EXPECT_EQ(name.origin.x, P);
    if (c.verified) EXPECT_EQ(end.origin.x, std::trunc(CGRectGetMaxX(name)));
  }
}

TEST_F(SeminarStatusItemTest, CountsAreRightAlignedInEveryList) {
  auto s = post("问");
  s->retweetsCount = 5;
  auto only = item(s, 0);
  auto label = only->viewWithTag(UIHomeViewCell::kRetweetCountTag);
  ASSERT_TRUE(label);
  // A lone retweet count ends at the right edge, 290, is 18 high, and has its icon 22 points to
  // its left.
  EXPECT_EQ(CGRectGetMaxX(label->frame()), 290);
  EXPECT_EQ(label->frame().size.height, 18);
  EXPECT_EQ(only->viewWithTag(UIHomeViewCell::kRetweetIconTag)->frame().origin.x,
            label->frame().origin.x - 22);
  s->commentsCount = 12;
  auto both = item(s, 0);
  auto comments = both->viewWithTag(UIHomeViewCell::kCommentCountTag);
  auto retweets = both->viewWithTag(UIHomeViewCell::kRetweetCountTag);
  EXPECT_EQ(CGRectGetMaxX(comments->frame()), 290);
  // With comments present, the comment count takes the right edge. The retweet count ends 40
  // before the comments' left edge (250 - width, truncated) and shrinks to 15 high.
  EXPECT_EQ(CGRectGetMaxX(retweets->frame()), std::trunc(250 - comments->frame().size.width));
  EXPECT_EQ(retweets->frame().size.height, 15);
  // The height for this row is 90 = 18 + 50 + 22.
  EXPECT_EQ(UIHomeViewCell::getSeminarHeightForCellRowAtIndexPath(
                {0, 0}, s, ListKind::OnlineSeminar, seminarDelegate, true),
            18 + 50 + 22);
}

TEST_F(SeminarStatusItemTest, OnlyAQuotingStatusGetsTheQuestionOrAnswerMark) {
  auto s = post("答");
  // Tag 98 is the mark. A post without a quoted status gets none, and so does one whose quoted
  // status has id 0.
  EXPECT_FALSE(item(s, 0, 1)->viewWithTag(98));
  s->retweetedStatus = post("问");
  s->retweetedStatus->statusId = 0;
  EXPECT_FALSE(item(s, 0, 1)->viewWithTag(98));
  s->retweetedStatus->statusId = 9;
  struct Case {
    int kind;
    const char* mark;
  } cases[] = {{1, "commentSeminar"}, {3, "commentSeminar"}, {2, "reply"}, {0, nullptr}};
  for (const auto& c : cases) {
    auto mark = std::dynamic_pointer_cast<UIImageView>(item(s, 0, c.kind)->viewWithTag(98));
    if (!c.mark) {
      EXPECT_FALSE(mark);
      continue;
    }
    ASSERT_TRUE(mark) << c.kind;
    // The mark sits at -15, -11, reaching past the item's top-left corner.
    EXPECT_EQ(mark->frame(), CGRectMake(-15, -11, 24, 24));
    EXPECT_EQ(mark->image()->name(), c.mark);
  }
}

TEST_F(SeminarStatusItemTest, APostWithoutStatusGivesAnEmptyItem) {
  auto view = UIHomeViewCell::initWithSeminarItem(nullptr, seminarDelegate, ListKind::OnlineSeminar,
                                                  NSIndexPath{0, 0}, false, true, false, -1, 1);
  // A null status gives an empty item and a height of 50. reStartRequest must then do nothing.
  EXPECT_TRUE(view->subviews().empty());
  EXPECT_EQ(UIHomeViewCell::getSeminarHeightForCellRowAtIndexPath(
                {0, 0}, nullptr, ListKind::OnlineSeminar, seminarDelegate, true),
            50);
  view->reStartRequest();  // nothing pending: nothing happens
}

}  // namespace

#include "seminar/SeminarItemsFuzzCheck.h"
#include "support/FuzzCorpus.h"

namespace {

TEST(SeminarItemsCorpusTest, EverySavedInputPassesTheFuzzCheck) {
  // The main loop is installed before each input saved in the seminar_items corpus directory is
  // run through seminarItemsFuzzCheck.
  MainLoop::install();
  testsupport::replayFuzzCorpus(ZEPT_FUZZ_CORPUS "/seminar_items", seminarItemsFuzzCheck);
}

}  // namespace
