// The article item: its labels with and without the buttons, the read-later button's two
// states, taps reaching the given delegate, and records of another class.
#include "CoreText/FixedMetricsTextMeasurer.h"
#include "UIKit/UIButton.h"
#include "core/UIBkImageView.h"
#include "model/OriginalArticle.h"
#include "support/ui/ScreenDriver.h"
#include "ui/feed/FeedTestSupport.h"

namespace {

// Only the source varies between articles. An empty one lets a test check the item when it has no
// source line; the title "钢价走势" and summary "三季度钢价" are what the dumps expect.
std::shared_ptr<OriginalArticle> article(std::string source) {
  auto a = std::make_shared<OriginalArticle>();
  a->title = "钢价走势";
  a->source = std::move(source);
  a->summary = "三季度钢价";
  return a;
}

// Records each delegate call as a string so one vector comparison checks both which calls came and
// their order. readLater adds the sender's tag, or -1 when the sender holds no view.
class Reader : public UIArticleItemDelegate {
 public:
  std::vector<std::string> taps;
  void readLater(const Value& sender) override {
    auto b = sender.object<UIView>();
    taps.push_back("readLater " + std::to_string(b ? b->tag() : -1));
  }
  void readNow(const Value&) override { taps.push_back("readNow"); }
};

class ArticleItemTest : public feedtest::FeedTest {
 protected:
  void SetUp() override {
    // The fixed-metrics measurer is made current before FeedTest::SetUp, so every text measured
    // from then on uses the fixed widths the dumped frames were worked out from.
    TextMeasurer::setCurrent(std::make_shared<FixedMetricsTextMeasurer>());
    FeedTest::SetUp();
  }
};

TEST_F(ArticleItemTest, WithButtonsTheTextsAreIndentedAndTheButtonsReachTheDelegate) {
  auto reader = std::make_shared<Reader>();
  auto view = UIHomeViewCell::initWithArticle(article("钢铁网"), true, reader);
  // With buttons, the title starts at x 15 and is 230 wide. The source and summary labels start at
  // x 0 but open with eight spaces, so their indent sits in the text and not in the frame.
  EXPECT_EQ(view->dump(),
            "UIHomeViewCell frame=(15 0; 290 120)\n"
            "  UILabel frame=(15 5; 230 20) text=\"钢价走势\"\n"
            "  UILabel frame=(0 30; 250 20) text=\"        来自：钢铁网\"\n"
            "  UIButton frame=(250 0; 40 60) tag=91 image=\"readLater\"\n"
            "  UIButton frame=(265 80; 40 40) image=\"readNow\"\n"
            "  UILabel frame=(0 66; 280 50) text=\"        三季度钢价\"\n");
  window->addSubview(view);
  ASSERT_TRUE(ScreenDriver::tap(view->viewWithTag(UIHomeViewCell::kReadLaterTag)));
  // Index 3 is the read-now button, after the title, the source and the read-later button in the
  // dump's order. Tapping read-later first is what makes the expected order "readLater 91",
  // "readNow".
  ASSERT_TRUE(ScreenDriver::tap(view->subviews()[3]));
  EXPECT_EQ(reader->taps, (std::vector<std::string>{"readLater 91", "readNow"}));
  view->removeFromSuperview();
}

TEST_F(ArticleItemTest, AnArticleAlreadySavedShowsReadAddedAndItsButtonDoesNothing) {
  auto reader = std::make_shared<Reader>();
  // The fourth argument marks the article as already saved. The read-later button then keeps tag
  // 91 but shows "readAdded" and has no targets.
  auto view = UIHomeViewCell::initWithArticle(article("钢铁网"), true, reader, true);
  auto later = std::dynamic_pointer_cast<UIButton>(view->viewWithTag(91));
  ASSERT_TRUE(later);
  EXPECT_TRUE(later->allTargets().empty());
  EXPECT_NE(view->dump().find("tag=91 image=\"readAdded\""), std::string::npos);
  window->addSubview(view);
  // The tap's own result is left unchecked; what the test holds is that no delegate call follows
  // it.
  ScreenDriver::tap(later);
  EXPECT_TRUE(reader->taps.empty());
  view->removeFromSuperview();
}

TEST_F(ArticleItemTest, WithoutButtonsOrSourceTheSummaryStaysAt66) {
  // Without buttons the title spans the full 290. With no source there is no source line, yet the
  // summary still starts at y 66, where it sits when the buttons are there.
  auto view = UIHomeViewCell::initWithArticle(article(""), false, {});
  EXPECT_EQ(view->dump(),
            "UIHomeViewCell frame=(15 0; 290 120)\n"
            "  UILabel frame=(0 5; 290 20) text=\"钢价走势\"\n"
            "  UILabel frame=(0 66; 280 50) text=\"三季度钢价\"\n");
  auto plain = UIHomeViewCell::initWithArticle(article("钢铁网"), false, {});
  // Without buttons the source text carries no leading spaces.
  EXPECT_NE(plain->dump().find("text=\"来自：钢铁网\""), std::string::npos);
}

TEST_F(ArticleItemTest, ARecordOfAnotherClassGivesTheEmptyView) {
  // A status instead of an article gives a view with no subviews but the same frame an article
  // item has.
  auto view = UIHomeViewCell::initWithArticle(feedtest::status("x"), true, {});
  EXPECT_TRUE(view->subviews().empty());
  EXPECT_EQ(view->frame(), CGRectMake(15, 0, 290, 120));
}

TEST_F(ArticleItemTest, NightThemeLabelsTakeTheSettingsFontColour) {
  // With theme 2 set, every label of the item, whatever it shows, is expected to take
  // UIBkImageView's font colour.
  NSGlobe::getEngine()->setThemeNum(2);
  auto view = UIHomeViewCell::initWithArticle(article("钢铁网"), true, {});
  for (auto& v : view->subviews()) {
    if (auto label = std::dynamic_pointer_cast<UILabel>(v)) {
      EXPECT_TRUE(label->textColor()->isEqual(*UIBkImageView::getFontColor()));
    }
  }
}

}  // namespace
