// A topic's timeline against the local content server, as a reader scrolls it: flung to its end,
// the list closes with its end row alone (the load-more strip, which offers a page more, does not
// show under it), and its pull strips are drawn in the theme's colours.
#include <gtest/gtest.h>

#include <cstdlib>

#include "AppTestSupport.h"
#include "Foundation/NSBundle.h"
#include "core/UIBkImageView.h"
#include "model/NSTopic.h"
#include "support/ui/GoldenImage.h"
#include "support/ui/TextContrast.h"

using namespace apptest;

namespace {

class TopicTimelineEndTest : public AppTest, public ::testing::WithParamInterface<int> {
 protected:
  // The theme chosen, the app started, the demo topic's timeline open with its first page.
  std::shared_ptr<ChannelViewController> openTopic() {
    UIBkImageView::setThemeBarImage(GetParam());
    launchRegistered();
    auto topic = std::make_shared<NSTopic>();
    topic->topicId = 1;
    topic->name = "奶粉新政";
    topic->c_intro = "配方注册制、标签新规和进口关税调整接连落地。";
    auto screen = ChannelViewController::initWithChannelType(
        33, ListKind::TopicTimeline, Value(std::static_pointer_cast<NSObject>(topic)));
    app->navigationController()->pushViewController(screen, true);
    app->setChannelViewController(screen);
    EXPECT_TRUE(advanceUntil([&] { return screen->statusCount() > 0; }, 0.2));
    advance(2);
    if (auto help = ScreenDriver::findIdentifier("listHelp")) {
      EXPECT_TRUE(ScreenDriver::tap(help));
      advance(0.5);
    }
    return screen;
  }
  // Flings the list upwards and lets it come to rest.
  static void fling() {
    ASSERT_TRUE(ScreenDriver::drag(CGPointMake(160, 420), CGPointMake(160, 120), 0.06));
    advanceUntil([] { return false; }, 0.25, 16);
  }
  static bool shows(const std::shared_ptr<UIView>& view) {
    CGPoint seen;
    return view && ScreenDriver::visiblePoint(view, seen);
  }
  bool night() const { return GetParam() != 1; }
};

// How far the colour "#RRGGBB" stands out from black: 1 for black, 21 for white.
double againstBlack(const std::string& hex) {
  return contrastRatio(uint32_t(std::strtoul(hex.c_str() + 1, nullptr, 16)), 0x000000);
}

TEST_P(TopicTimelineEndTest, FlungToItsEndTheListClosesWithItsEndRowAlone) {
  auto screen = openTopic();
  ASSERT_TRUE(screen);
  auto strip = screen->downRefresh();
  ASSERT_TRUE(strip);
  for (int i = 0; i < 4; ++i) fling();
  ASSERT_TRUE(screen->isEnd()) << "the demo topic's timeline is one page";
  auto table = screen->dataTableView();
  auto endRow = table->cellForRowAtIndexPath(NSIndexPath{0, long(screen->statusCount())});
  ASSERT_TRUE(endRow) << app->window()->dump();
  EXPECT_EQ(endRow->textLabel()->text(), "已经是最后一页");
  EXPECT_TRUE(shows(endRow->textLabel()));
  EXPECT_FALSE(shows(strip->statusLabel())) << strip->statusLabel()->text();
  EXPECT_FALSE(shows(strip->lastUpdatedLabel()));
  // One more fling at the end leaves it so.
  fling();
  EXPECT_FALSE(shows(strip->statusLabel()));
  EXPECT_TRUE(matchesGolden(app->window()->compositeFrame(),
                            night() ? "topic_timeline_end_night" : "topic_timeline_end_day"));
}

// The pull-down strip, held open while the list reloads, lies on the paper by day and on the
// list's dark ground at night, its words readable on either.
TEST_P(TopicTimelineEndTest, ThePullStripIsDrawnInTheThemesColours) {
  auto screen = openTopic();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(ScreenDriver::drag(CGPointMake(160, 150), CGPointMake(160, 400), 0.5));
  const std::string loading = NSBundle::mainBundle()->localizedStringForKey("Loading...");
  ASSERT_EQ(screen->refreshHeaderView()->statusLabel()->text(), loading);
  bool measured = false;
  for (const auto& text : measureShownTexts()) {
    if (text.text != loading) continue;
    measured = true;
    EXPECT_TRUE(text.readable()) << text.describe();
    if (night())
      EXPECT_LT(againstBlack(text.behind), 2.0) << text.describe();
    else
      EXPECT_GT(againstBlack(text.behind), 15.0) << text.describe();
  }
  EXPECT_TRUE(measured);
}

INSTANTIATE_TEST_SUITE_P(Themes, TopicTimelineEndTest, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? "Day" : "Night"; });

}  // namespace
