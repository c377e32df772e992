// The comment items: the comment-list item with its bubble, the detail comment and repost rows
// under the detail view, and the framed form.  Fixed text metrics, so that frames read from
// the dumps can be checked by hand; every height rule is held against the view it sizes.
#include "CoreText/FixedMetricsTextMeasurer.h"
#include "UIKit/UIButton.h"
#include "core/UIBkImageView.h"
#include "model/Comment.h"
#include "support/ui/ScreenDriver.h"
#include "ui/feed/FeedTestSupport.h"
#include "ui/feed/UIYMLabel.h"

namespace {

std::shared_ptr<User> user(std::string name, bool verified = false) {
  // Fills only the screen name and the verified flag; a verified user is what puts the badge under
  // kVerifiedTag in a row.
  auto u = std::make_shared<User>();
  u->screenName = std::move(name);
  u->verified = verified;
  return u;
}

// A comment made three minutes ago.
CommentPtr comment(std::string text, std::string name = "阿明") {
  auto c = std::make_shared<Comment>();
  c->text = std::move(text);
  c->user = user(std::move(name));
  // 180 seconds before the main loop's clock is what the dumps show as "3分钟前". The status gives a
  // comment-list item something to quote ("回复我的微博：原微博").
  c->createdAt = int64_t(MainLoop::now()) - 180;
  c->status = feedtest::status("原微博");
  return c;
}

StatusPtr repost(std::string text) {
  // A status by "小周", made the same 180 seconds ago as a comment, so both kinds of row show the
  // same time text.
  auto s = feedtest::status(std::move(text), "小周");
  s->createdAt = int64_t(MainLoop::now()) - 180;
  return s;
}

class ReplyRecorder : public feedtest::RecordingDelegate {
 public:
  void replyComment(const std::shared_ptr<NSObject>& item) override { replied.push_back(item); }
  void showHead(const std::shared_ptr<User>& u) override {
    calls.push_back("showHead " + (u ? u->screenName : std::string("nil")));
  }
  // Answers yes for the two selectors this class overrides and leaves every other selector to
  // RecordingDelegate, so a caller that asks before calling finds both.
  bool respondsToSelector(std::string_view s) const override {
    return s == "replyComment:" || s == "showHead:" || RecordingDelegate::respondsToSelector(s);
  }
  std::vector<std::shared_ptr<NSObject>> replied;
};

class CommentItemTest : public feedtest::FeedTest {
 protected:
  void SetUp() override {
    TextMeasurer::setCurrent(std::make_shared<FixedMetricsTextMeasurer>());
    FeedTest::SetUp();
  }
  // The first UIYMLabel among the direct subviews, or null when there is none; detail rows carry
  // their text in one.
  std::shared_ptr<UIYMLabel> textLabel(const std::shared_ptr<UIHomeViewCell>& view) {
    for (auto& v : view->subviews())
      if (auto l = std::dynamic_pointer_cast<UIYMLabel>(v)) return l;
    return nullptr;
  }
};

// The time is dropped for fewer than two characters, counted as characters and not bytes: "刚" is
// one character, though several bytes in UTF-8, and still gives "()", while "ab" is kept.
TEST_F(CommentItemTest, ADetailTimeShorterThanTwoCharactersLeavesTheBracketsEmpty) {
  struct Case {
    const char* time;
    const char* expected;
  } cases[] = {
      {"", "阿明: 好 ()"},
      {"x", "阿明: 好 ()"},
      {"刚", "阿明: 好 ()"},
      {"ab", "阿明: 好 (ab)"},
      {"3分钟前", "阿明: 好 (3分钟前)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(UIHomeViewCell::detailCommentText("阿明", "好", c.time), c.expected) << c.time;
}

TEST_F(CommentItemTest, AOneLineDetailCommentIsCentredInA65PointRowWithAReplyButton) {
  // Small font 15: lines of 18, CJK 15, Latin 7.5; the text is 135 wide, so y = (36 - 18) / 2.
  auto item = comment("好");
  auto view = UIHomeViewCell::initWithItem(item, ListKind::ReadLater, delegate);
  // Head 40 × 40 at x 5, reply button 22 × 22 at x 260, text label from x 55. The label's frame is
  // 28 high for one 18-point line, 10 more than its text.
  EXPECT_EQ(view->dump(),
            "UIHomeViewCell frame=(15 10; 290 37)\n"
            "  UIImageView frame=(5 0; 40 40) image=\"loading.png\"\n"
            "  UIButton frame=(260 8; 22 22) image=\"inCommont\"\n"
            "  UIYMLabel frame=(55 9; 135 28) text=\"阿明: 好 (3分钟前)\"\n");
  EXPECT_EQ(view->weiboitem(), item);
  EXPECT_EQ(view->timeTampe(), item->createdAt);
  // A one-line row takes 65 points, not the view's 37 plus margins.
  EXPECT_EQ(UIHomeViewCell::getHeightWithComment(item, ListKind::ReadLater), 65);
}

TEST_F(CommentItemTest, DetailRowHeightsHoldTheirTextsForCommentsAndReposts) {
  // One CJK character, a long CJK sentence, a long Latin sentence with a link and 300 unbroken
  // letters, each tried as a comment and as a repost, with heads shown and hidden.
  const std::string texts[] = {
      "好",
      "这条消息说得很对，我们工厂上个月也遇到了同样的问题，希望行业协会尽快出台标准",
      "a very long english comment about supply chains, exports and the prices of steel this "
      "year, with http://t.ziza.example/abc in it",
      std::string(300, 'x'),
  };
  for (bool heads : {true, false}) {
    NSGlobe::getEngine()->setShowUserHead(heads);
    for (const auto& text : texts) {
      for (std::shared_ptr<NSObject> item :
           {std::shared_ptr<NSObject>(comment(text)), std::shared_ptr<NSObject>(repost(text))}) {
        SCOPED_TRACE(text + (heads ? " heads" : " no heads"));
        auto view = UIHomeViewCell::initWithItem(item, ListKind::EditorSuggestion, delegate);
        CGFloat row = UIHomeViewCell::getHeightWithComment(item, ListKind::EditorSuggestion);
        auto label = textLabel(view);
        ASSERT_TRUE(label);
        CGRect f = label->frame();
        // The row's 10 points above the view, plus the label's bottom, less the 10 the label's
        // frame runs past its text. For the one-line row above: 10 + 9 + 28 − 10 = 37, within 65.
        CGFloat textBottom = 10 + f.origin.y + f.size.height - 10;
        EXPECT_LE(textBottom, row);
        // A label at y 0 has several lines and sits at the view's top, so the row is the view's
        // height plus 15. A one-line label is centred (y above 0), and with heads shown that row
        // is 65.
        if (f.origin.y == 0) {
          // Several lines: the row is the view with 10 above and 5 below.
          EXPECT_EQ(row, 10 + view->frame().size.height + 5);
        } else if (heads) {
          EXPECT_EQ(row, 65);
        }
        // A repost gives its text the reply button's 30 points.
        bool isComment = bool(std::dynamic_pointer_cast<Comment>(item));
        // Head image only with heads, reply button only for comments, text label always. A comment
        // with heads has 3 subviews; a repost without heads has 1.
        EXPECT_EQ(view->subviews().size(), size_t((heads ? 1 : 0) + (isComment ? 1 : 0) + 1));
      }
    }
  }
}

TEST_F(CommentItemTest, ARepostRowIsThirtyPointsWiderAndHasNoReplyButton) {
  std::string text(80, 'x');
  auto asComment =
      textLabel(UIHomeViewCell::initWithItem(comment(text), ListKind::EditorSuggestion, delegate));
  auto asRepost =
      textLabel(UIHomeViewCell::initWithItem(repost(text), ListKind::EditorSuggestion, delegate));
  // Character wrap at 205 (comment) and 235 (repost).
  EXPECT_LE(asComment->frame().size.width, 205);
  EXPECT_GT(asRepost->frame().size.width, 205);
  EXPECT_LE(asRepost->frame().size.width, 235);
  auto view = UIHomeViewCell::initWithItem(repost(text), ListKind::EditorSuggestion, delegate);
  // A repost row has no button of any kind.
  for (auto& v : view->subviews()) EXPECT_FALSE(std::dynamic_pointer_cast<UIButton>(v));
}

TEST_F(CommentItemTest, TheReplyButtonAndTheHeadReportToTheDelegate) {
  auto recorder = std::make_shared<ReplyRecorder>();
  auto item = comment("好");
  item->user->verified = true;
  auto view = UIHomeViewCell::initWithItem(item, ListKind::EditorSuggestion, recorder);
  window->addSubview(view);
  auto badge = view->viewWithTag(UIHomeViewCell::kVerifiedTag);
  ASSERT_TRUE(badge);
  EXPECT_EQ(badge->frame(), CGRectMake(35, 30, 15, 15));

  std::shared_ptr<UIButton> reply;
  // The last UIButton among the subviews; in a detail comment row it is the only one, the reply
  // button.
  for (auto& v : view->subviews())
    if (auto b = std::dynamic_pointer_cast<UIButton>(v)) reply = b;
  ASSERT_TRUE(reply);
  ASSERT_TRUE(ScreenDriver::tap(reply));
  ASSERT_EQ(recorder->replied.size(), 1u);
  EXPECT_EQ(recorder->replied[0], item);

  // A tap on the head image reports its user by screen name.
  ASSERT_TRUE(ScreenDriver::tap(view->imgView()));
  EXPECT_EQ(recorder->calls, std::vector<std::string>{"showHead 阿明"});
  view->removeFromSuperview();
}

TEST_F(CommentItemTest, ACommentListItemQuotesWhatItAnswersInABubble) {
  // Text font 18: lines of 22.  Each text takes one line.
  auto item = comment("评论");
  // With no delegate passed; the dump's order is name, time, text, bubble, quote, head.
  auto view = UIHomeViewCell::initWithItem(item, ListKind::EditorSuggestion);
  EXPECT_EQ(view->dump(),
            "UIHomeViewCell frame=(5 0; 290 50)\n"
            "  UILabel frame=(50 5; 130 20) text=\"阿明\"\n"
            "  UILabel frame=(200 5; 100 20) text=\"3分钟前\"\n"
            "  UILabel frame=(50 30; 250 22) text=\"评论\"\n"
            "  UIImageView frame=(50 52; 250 42) image=\"pop.png\"\n"
            "  UILabel frame=(60 62; 235 22) text=\"回复我的微博：原微博\"\n"
            "  UIImageView frame=(10 10; 25 25) image=\"loading.png\"\n");
  // 22 + 22 + 60: the bubble ends at 94, ten points above the row's end.
  EXPECT_EQ(UIHomeViewCell::getHeightWithComment(item), 104);

  // An answer to a comment quotes that comment.
  item->replyComment = comment("原评论");
  auto answer = UIHomeViewCell::initWithItem(item, ListKind::EditorSuggestion);
  EXPECT_NE(answer->dump().find("text=\"回复我的评论：原评论\""), std::string::npos);
}

TEST_F(CommentItemTest, CommentListHeightsEndTenPointsBelowTheBubble) {
  const std::string texts[] = {"评论", std::string(120, 'x'),
                               "长评论长评论长评论长评论长评论长评论长评论长评论长评论长评论"};
  for (bool heads : {true, false}) {
    NSGlobe::getEngine()->setShowUserHead(heads);
    for (const auto& text : texts) {
      SCOPED_TRACE(text);
      auto item = comment(text);
      // The quoted status repeats the text twice, so the bubble's quote is longer than the comment
      // and the bubble's height follows it.
      item->status = feedtest::status(text + text);
      auto view = UIHomeViewCell::initWithItem(item, ListKind::EditorSuggestion);
      // The bubble is subview 3 of the list item and the frame is subview 2 of the card. Each
      // height must end 10 below it: 52 + 42 + 10 = 104 for the one-line case.
      auto bubble = view->subviews()[3];
      EXPECT_EQ(UIHomeViewCell::getHeightWithComment(item),
                bubble->frame().origin.y + bubble->frame().size.height + 10);
      auto card = UIHomeViewCell::initWithNewItem(item, ListKind::EditorSuggestion);
      auto frame = card->subviews()[2];
      EXPECT_EQ(UIHomeViewCell::getHeightWithNewComment(item),
                frame->frame().origin.y + frame->frame().size.height + 10);
    }
  }
}

TEST_F(CommentItemTest, NightThemeRowsTakeTheSettingsColoursAndPictures) {
  // Under theme 2 the bubble's picture becomes "pop_theme1.png", and the comment's text label
  // (subview 2) takes the settings' font colour.
  NSGlobe::getEngine()->setThemeNum(2);
  auto row = UIHomeViewCell::initWithItem(comment("评论"), ListKind::EditorSuggestion);
  EXPECT_NE(row->dump().find("image=\"pop_theme1.png\""), std::string::npos);
  auto label = std::dynamic_pointer_cast<UILabel>(row->subviews()[2]);
  ASSERT_TRUE(label);
  EXPECT_TRUE(label->textColor()->isEqual(*UIBkImageView::getFontColor()));
}

}  // namespace
