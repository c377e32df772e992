// The detail layout of a status item: the head and name with and without heads, the action
// bar and its third key by item, the whole text as a rich-text label, the middle-size picture
// and the quoted status; a render to look at.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "UIKit/UIButton.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UIScreenCapture.h"
#include "support/SourceTree.h"
#include "support/ui/GoldenImage.h"
#include "ui/feed/FeedTestSupport.h"
#include "ui/feed/UIZMLabel.h"
#include "ui/framework/UIButtonView.h"
#include "ui/widgets/MyLabel.h"

namespace {

using feedtest::FeedTest;
using feedtest::rect;

StatusPtr fixture() {
  auto s = feedtest::status(
      "[哈哈]新品发布会今天下午两点开始，直播地址 http://t.ziza.example/Rt3xP9 欢迎 @张三 一起围观",
      "育儿观察与行业动态一周汇总频道");
  s->likeCount = 12;
  auto quoted =
      feedtest::status("原文：展会现场的第一批照片 http://t.ziza.example/Ab12C", "展会直击");
  quoted->commentsCount = 4;
  quoted->retweetsCount = 9;
  s->retweetedStatus = quoted;
  return s;
}

class DetailLayoutTest : public FeedTest {};

TEST_F(DetailLayoutTest, HeadsOnPutTheHeadWhereTheNameStoodAndTheNameBesideIt) {
  auto s = fixture();
  auto view = build(s, ListKind::EditorSuggestion);
  auto name = view->viewWithTag(UIHomeViewCell::kNameTag);
  ASSERT_TRUE(name);
  CGPoint old = name->frame().origin;
  view->reloadCell();
  ASSERT_TRUE(view->imgView());
  EXPECT_EQ(rect(view->imgView()->frame()), rect(CGRectMake(old.x, old.y, 50, 50)));
  EXPECT_EQ(name->frame().origin.x, 60);
  EXPECT_EQ(name->frame().origin.y, 12);
  EXPECT_LE(name->frame().size.width, 185);
  EXPECT_GT(name->frame().size.width, 100);
  CGFloat y = old.y + 50;
  EXPECT_EQ(rect(view->viewWithTag(UIHomeViewCell::kActionLineTag)->frame()),
            rect(CGRectMake(0, y, 290, 24)));
  std::vector<std::string> keys;
  for (auto& v : view->subviews())
    if (auto b = std::dynamic_pointer_cast<UIButton>(v))
      keys.push_back(std::to_string(b->tag()) + " " + rect(b->frame()));
  EXPECT_EQ(keys, (std::vector<std::string>{"1 " + rect(CGRectMake(121, y - 1, 44, 44)),
                                            "2 " + rect(CGRectMake(178, y - 1, 44, 44)),
                                            "91 " + rect(CGRectMake(235, y - 1, 44, 44))}));
  auto text = std::dynamic_pointer_cast<UIZMLabel>(view->viewWithTag(UIHomeViewCell::kTextTag));
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->needHyperlink());
  EXPECT_EQ(text->frame().origin.y, y + 34 + 10);
  EXPECT_EQ(text->frame().size.width, 290);
  // The detail view finds the link before any frame is drawn.
  EXPECT_EQ(text->getHttpStr(1), std::optional<std::string>("http://t.ziza.example/Rt3xP9"));
  EXPECT_TRUE(
      std::dynamic_pointer_cast<UIZMLabel>(view->viewWithTag(UIHomeViewCell::kRepostTextTag)));
  EXPECT_FALSE(view->viewWithTag(UIHomeViewCell::kCommentCountTag));

  // A second run only moves what is there.
  size_t count = view->subviews().size();
  CGFloat height = view->frame().size.height;
  view->reloadCell();
  EXPECT_EQ(view->subviews().size(), count);
  EXPECT_EQ(view->frame().size.height, height);
}

TEST_F(DetailLayoutTest, HeadsOffPutTheNameAtTheLeftEdgeAndTheTextUnderTheBar) {
  NSGlobe::getEngine()->setShowUserHead(false);
  auto s = fixture();
  auto view = build(s, ListKind::EditorSuggestion);
  view->reloadCell();
  auto name = view->viewWithTag(UIHomeViewCell::kNameTag);
  EXPECT_EQ(name->frame().origin.x, 0);
  EXPECT_EQ(name->frame().origin.y, 12);
  EXPECT_LE(name->frame().size.width, 245);
  EXPECT_GT(name->frame().size.width, 185);
  CGFloat y = name->frame().origin.y + name->frame().size.height;
  EXPECT_EQ(rect(view->viewWithTag(UIHomeViewCell::kActionLineTag)->frame()),
            rect(CGRectMake(0, y, 290, 24)));
}

TEST_F(DetailLayoutTest, TheThirdKeyDeletesMailsOrFavours) {
  struct Case {
    bool canDelete;
    ListKind kind;
    bool favourite;
    long tag;
    const char* normal;
  } cases[] = {{true, ListKind::FansStatusWall, true, 93, "conDel"},
               {false, ListKind::FansStatusWall, true, 94, "conMail"},
               {false, ListKind::RoDuda, false, 94, "conMail"},
               {false, ListKind::OnlineSeminar, false, 94, "conMail"},
               {false, ListKind::TopicTimeline, false, 94, "conMail"},
               {false, ListKind::EditorSuggestion, true, 92, "conFavS"},
               {false, ListKind::LocalSubscription, false, 91, "conFav"}};
  for (auto& c : cases) {
    auto s = fixture();
    s->favorited = c.favourite;
    auto view = build(s, c.kind);
    view->setCanDelete(c.canDelete);
    view->reloadCell();
    auto key = std::dynamic_pointer_cast<UIButton>(view->viewWithTag(c.tag));
    ASSERT_TRUE(key) << c.tag;
    EXPECT_EQ(key->frame().origin.x, 235);
    auto image = key->imageForState(UIControlStateNormal);
    ASSERT_TRUE(image) << c.normal;
    EXPECT_EQ(image->name(), c.normal);
  }
}

TEST_F(DetailLayoutTest, AMiddlePictureNoWiderThanTheTextKeepsItsSizeAndAWiderOneIsFitted) {
  ASSERT_EQ(UIScreen::mainScreen()->scale(), 2);
  ASSERT_TRUE(NSGlobe::getEngine()->isIphone4());
  struct Case {
    CGSize picture;
    CGSize shown;
  };
  for (const Case& c :
       {Case{{290, 100}, {290, 100}}, Case{{120, 80}, {120, 80}}, Case{{580, 400}, {290, 200}}}) {
    SCOPED_TRACE(rect(CGRectMake(0, 0, c.picture.width, c.picture.height)));
    auto s = feedtest::status("行业动态");
    s->thumbnailPic = "http://api.zept.example/pic/thumbnail/fit.jpg";
    s->bmiddlePic =
        "http://api.zept.example/pic/bmiddle/fit" + std::to_string(int(c.picture.width)) + ".jpg";
    feedtest::putInCache(s->bmiddlePic.str(), feedtest::pngBytes(c.picture, UIColor::redColor()));
    auto view = build(s, ListKind::EditorSuggestion);
    view->reloadCell();
    ASSERT_TRUE(view->picBtn());
    CGRect frame = view->picBtn()->frame();
    EXPECT_EQ(frame.size, c.shown) << rect(frame);
    // Centred over the 290-point text column.
    EXPECT_EQ(frame.origin.x, (290 - c.shown.width) / 2) << rect(frame);
  }
}

// The detail view asks how much taller the picture will be before it re-lays the item out for
// an arrived picture, and makes that room: the answer is what the re-layout then grows the
// picture's button by, and 0 while the file is not there or the picture is not taller.
TEST_F(DetailLayoutTest, TheHeightChangeIsWhatTheReLayoutGrowsThePictureBy) {
  struct Case {
    const char* name;
    bool quoted;  // the picture is the quoted status's
    CGSize middle;
    CGFloat grows;
  } cases[] = {{"taller", false, {120, 200}, 150},
               {"wider than the text, fitted", false, {580, 600}, 250},
               {"not taller", false, {40, 20}, 0},
               {"the quote's, wider than 250", true, {500, 300}, 100},
               {"the quote's, narrow", true, {100, 70}, 20}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = fixture();
    auto pictured = c.quoted ? s->retweetedStatus : s;
    const std::string number = std::to_string(++n);
    pictured->thumbnailPic = "http://api.zept.example/pic/thumbnail/grow" + number + ".jpg";
    pictured->bmiddlePic = "http://api.zept.example/pic/bmiddle/grow" + number + ".jpg";
    auto view = build(s, ListKind::EditorSuggestion);
    view->reloadCell();
    auto button = c.quoted ? view->rePicBtn() : view->picBtn();
    ASSERT_TRUE(button);
    const CGFloat before = button->frame().size.height;
    EXPECT_EQ(before, 50);  // the placeholder, until a picture is there
    EXPECT_EQ(view->reloadCellModifyHeight(), 0);

    feedtest::putInCache(pictured->bmiddlePic.str(),
                         feedtest::pngBytes(c.middle, UIColor::blueColor()));
    const CGFloat answer = view->reloadCellModifyHeight();
    const CGFloat bubbleBefore =
        view->viewWithTag(UIHomeViewCell::kRepostBoxTag)->frame().size.height;
    view->reloadCell();
    EXPECT_EQ(answer, c.grows);
    EXPECT_EQ(answer, std::max<CGFloat>(0, button->frame().size.height - before));
    if (c.quoted) {
      // The bubble holds the picture: it grows with it.
      EXPECT_EQ(view->viewWithTag(UIHomeViewCell::kRepostBoxTag)->frame().size.height,
                bubbleBefore + button->frame().size.height - before);
    }
    // Laid out at its size, the picture will grow no more.
    EXPECT_EQ(view->reloadCellModifyHeight(), 0);
  }
}

// The quoted status's bubble: its author's name on top, its text, the counts at the bottom
// right.  Without an author the text moves up 17 points and the bubble is 53 points lower; a
// deleted quoted status has no 30-point gap under its text.
TEST_F(DetailLayoutTest, TheQuoteBubbleFollowsItsAuthorItsDeletionAndItsCounts) {
  struct Laid {
    CGRect bubble, text, item;
    std::shared_ptr<UIView> author, comments, commentIcon, reposts, repostIcon;
  };
  auto lay = [&](bool author, bool deleted, int comments, int reposts) {
    auto s = fixture();
    if (!author) s->retweetedStatus->user.reset();
    s->retweetedStatus->delected = deleted;
    s->retweetedStatus->commentsCount = comments;
    s->retweetedStatus->retweetsCount = reposts;
    auto view = build(s, ListKind::EditorSuggestion);
    view->reloadCell();
    auto frameOf = [&](long tag) {
      auto v = view->viewWithTag(tag);
      return v ? v->frame() : CGRectNull;
    };
    return Laid{frameOf(UIHomeViewCell::kRepostBoxTag),
                frameOf(UIHomeViewCell::kRepostTextTag),
                view->frame(),
                view->viewWithTag(UIHomeViewCell::kRepostAuthorTag),
                view->viewWithTag(UIHomeViewCell::kRepostCommentCountTag),
                view->viewWithTag(UIHomeViewCell::kRepostCommentIconTag),
                view->viewWithTag(UIHomeViewCell::kRepostRetweetCountTag),
                view->viewWithTag(UIHomeViewCell::kRepostRetweetIconTag)};
  };

  // With its author, both counts: the bubble is k + 63 high, k the text's room plus 20.
  Laid whole = lay(true, false, 4, 9);
  const CGFloat y0 = whole.bubble.origin.y;
  const CGFloat k = whole.text.size.height + 20;
  EXPECT_EQ(rect(whole.bubble), rect(CGRectMake(0, y0, 290, k + 63)));
  ASSERT_TRUE(whole.author);
  EXPECT_EQ(rect(whole.author->frame()), rect(CGRectMake(20, y0 + 18, 270, 20)));
  EXPECT_EQ(std::dynamic_pointer_cast<MyLabel>(whole.author)->text(), "@展会直击");
  EXPECT_EQ(rect(whole.text), rect(CGRectMake(20, y0 + 38, 250, k - 20)));
  const CGFloat countsRow = y0 + 18 + k + 30 - 10;
  ASSERT_TRUE(whole.comments && whole.commentIcon && whole.reposts && whole.repostIcon);
  EXPECT_EQ(whole.comments->frame().origin.y, countsRow);
  EXPECT_EQ(CGRectGetMaxX(whole.comments->frame()), 280);
  EXPECT_EQ(rect(whole.commentIcon->frame()),
            rect(CGRectMake(whole.comments->frame().origin.x - 20, countsRow + 1, 14, 14)));
  EXPECT_EQ(CGRectGetMaxX(whole.reposts->frame()), whole.commentIcon->frame().origin.x - 15);
  EXPECT_EQ(whole.repostIcon->frame().origin.y, countsRow + 2);
  EXPECT_EQ(whole.item.size.height, countsRow + 28);

  // No author: no name, the text 17 points higher, the bubble from 1 point lower and k + 10 high.
  Laid anonymous = lay(false, false, 4, 9);
  EXPECT_FALSE(anonymous.author);
  EXPECT_EQ(rect(anonymous.bubble), rect(CGRectMake(0, y0 + 1, 290, k + 10)));
  EXPECT_EQ(rect(anonymous.text), rect(CGRectMake(20, y0 + 21, 250, k - 20)));
  EXPECT_EQ(anonymous.comments->frame().origin.y, countsRow - 17);
  EXPECT_EQ(anonymous.item.size.height, whole.item.size.height - 17);

  // Deleted: the counts come 30 points sooner, and so does the item's end.
  Laid deleted = lay(true, true, 4, 9);
  EXPECT_EQ(rect(deleted.bubble), rect(whole.bubble));
  EXPECT_EQ(rect(deleted.text), rect(whole.text));
  EXPECT_EQ(deleted.comments->frame().origin.y, countsRow - 30);
  EXPECT_EQ(deleted.item.size.height, whole.item.size.height - 30);

  // No comments and no reposts: no count views; reposts alone end at x 290.
  Laid quiet = lay(true, false, 0, 0);
  EXPECT_FALSE(quiet.comments || quiet.commentIcon || quiet.reposts || quiet.repostIcon);
  EXPECT_EQ(quiet.item.size.height, whole.item.size.height);
  Laid repostsOnly = lay(true, false, 0, 9);
  EXPECT_FALSE(repostsOnly.comments || repostsOnly.commentIcon);
  ASSERT_TRUE(repostsOnly.reposts && repostsOnly.repostIcon);
  EXPECT_EQ(CGRectGetMaxX(repostsOnly.reposts->frame()), 290);
  EXPECT_EQ(rect(repostsOnly.repostIcon->frame()),
            rect(CGRectMake(repostsOnly.reposts->frame().origin.x - 20, countsRow + 2, 14, 14)));
}

TEST_F(DetailLayoutTest, TheOpenedItemAsTheDetailViewShowsIt) {
  auto s = fixture();
  auto view = build(s, ListKind::EditorSuggestion);
  view->reloadCell();
  window->rootViewController()->view()->setBackgroundColor(UIColor::whiteColor());
  window->rootViewController()->view()->addSubview(view);
  MainLoop::advance(0.5);
  window->compositeFrame();
  MainLoop::advance(0.5);
  std::string dump = view->dump();
  std::filesystem::path dir = testsupport::inSourceTree(ZEPT_SCREENS_DIR) / "richtext";
  std::filesystem::create_directories(dir);
  std::string error;
  EXPECT_TRUE(UIScreenCaptureWritePNG(window, (dir / "detail-layout.png").string(), &error))
      << error;
  std::ofstream(dir / "detail-layout.txt") << dump;
  EXPECT_NE(dump.find("MyLabel"), std::string::npos) << dump;
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "detail-layout"));
}

}  // namespace
