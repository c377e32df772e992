// The paper between an item's picture and the 转发/评论 tabs of its detail, as the reader sees it
// once the middle-size picture has come and the item is dragged up: 20 points (10 under the
// picture, 10 of its row), in either theme, whichever list the item was opened from.  At rest
// the tabs stay below the screen's foot rather than under the floating buttons.
#include <gtest/gtest.h>

#include <string>

#include "AppTestSupport.h"
#include "UIKit/UIButton.h"
#include "UIKit/UINavigationController.h"
#include "core/UIBkImageView.h"
#include "screens/reading/UIContentView.h"
#include "screens/reading/UITabContentView.h"
#include "support/ui/GoldenImage.h"
#include "support/ui/TextContrast.h"

using namespace apptest;

namespace {

class DetailPictureGapTest : public AppTest, public ::testing::WithParamInterface<int> {
 protected:
  std::shared_ptr<ChannelViewController> front() const {
    return std::dynamic_pointer_cast<ChannelViewController>(
        app->navigationController()->topViewController());
  }
  void tapAwayHelp() {
    for (const char* help : {"listHelp", "detailHelp"})
      if (auto view = ScreenDriver::findIdentifier(help)) {
        ScreenDriver::tap(view);
        advance(0.5);
      }
  }
  // Opens the listed status whose text begins so, by a tap on its row, and waits for its detail
  // to show its middle-size picture; the detail, or null.
  std::shared_ptr<UIContentView> openDetail(const std::shared_ptr<ChannelViewController>& screen,
                                            const std::string& begins) {
    auto table = screen->dataTableView();
    std::shared_ptr<UITableViewCell> row;
    for (long i = 0; i < table->numberOfRowsInSection(0) && !row; ++i) {
      table->scrollToRowAtIndexPath(NSIndexPath{0, i}, UITableViewScrollPosition::Top, false);
      table->layoutIfNeeded();
      auto cell = table->cellForRowAtIndexPath(NSIndexPath{0, i});
      auto item = itemViewOf(cell);
      auto status = item ? std::dynamic_pointer_cast<Status>(item->weiboitem()) : nullptr;
      if (status && std::string(status->text).rfind(begins, 0) == 0) row = cell;
    }
    EXPECT_TRUE(row) << begins;
    if (!row) return nullptr;
    advanceUntil([&] { return thumbnailsShown(table); }, 0.2);
    EXPECT_TRUE(ScreenDriver::tap(row->convertPointToView(CGPointMake(6, 90), nullptr)));
    advance(1);
    tapAwayHelp();
    auto detail = screen->contentView();
    if (!detail) return nullptr;
    // The middle-size picture comes, and the detail grows to it.
    advanceUntil(
        [&] {
          auto picture = detail->contentCell()->viewWithTag(45);
          return picture && picture->frame().size.width > 100;
        },
        0.2);
    advance(2);
    return detail;
  }
  // From the picture's bottom to the tabs' top, in the detail's table.
  static CGFloat paperUnderPicture(const std::shared_ptr<UIContentView>& detail) {
    auto picture = detail->contentCell()->viewWithTag(45);
    auto table = detail->ctableView();
    if (!picture || !table) return -1;
    table->layoutIfNeeded();
    CGRect p = picture->convertRectToView(picture->bounds(), table);
    return CGRectGetMinY(table->rectForHeaderInSection(1)) - CGRectGetMaxY(p);
  }
  // How much of the comment tab's title shows (none while the table has not made the tabs: it
  // makes them when they first come into sight, which the picture may have kept them from).
  static double commentTitleShown(const std::shared_ptr<UIContentView>& detail) {
    auto tabs = detail->headContentView();
    if (!tabs) return 0;
    auto comments = std::dynamic_pointer_cast<UIButton>(tabs->viewWithTag(3));
    return comments ? shownShareOfText(comments->titleLabel()) : -1;
  }
  // The detail as the reader sees it: at rest, the tabs below the screen's foot (their count never
  // cut by the floating buttons); dragged up, the tabs 20 points under the picture (its 10 and the
  // row's 10), their count whole, and no paper between.
  void expectTabsUnderThePicture(const std::shared_ptr<UIContentView>& detail,
                                 const std::string& golden) {
    auto table = detail->ctableView();
    ASSERT_TRUE(table);
    app->window()->layoutIfNeeded();
    EXPECT_GE(CGRectGetMinY(table->rectForHeaderInSection(1)), table->frame().size.height)
        << detail->dump();
    EXPECT_EQ(commentTitleShown(detail), 0);
    ASSERT_TRUE(ScreenDriver::drag(CGPointMake(60, 190), CGPointMake(60, 90), 1.0));
    advance(1);
    app->window()->layoutIfNeeded();
    EXPECT_EQ(paperUnderPicture(detail), 20) << detail->dump();
    EXPECT_GE(commentTitleShown(detail), 0.99);
    if (!golden.empty()) EXPECT_TRUE(matchesGolden(app->window()->compositeFrame(), golden));
  }
};

// 企业管理 → 产品 → 【童鞋品类迎来功能升级】: a product list's status with a picture.
TEST_P(DetailPictureGapTest, Golden_AProductsDetailHasNoPaperBetweenItsPictureAndItsTabs) {
  UIBkImageView::setThemeBarImage(GetParam());
  ASSERT_NO_FATAL_FAILURE(launchRegistered());
  ASSERT_TRUE(tapTile("企业管理"));
  auto screen = frontWhenStill<ChannelViewController>();
  ASSERT_TRUE(screen);
  advance(2);
  tapAwayHelp();
  ASSERT_TRUE(ScreenDriver::tapText("产品"));
  ASSERT_TRUE(advanceUntil([&] { return screen->statusCount() == 7; }, 0.2));
  auto detail = openDetail(screen, "【童鞋品类迎来功能升级】");
  ASSERT_TRUE(detail) << app->window()->dump();
  expectTabsUnderThePicture(
      detail, std::string("detail-product-picture-") + (GetParam() == 1 ? "day" : "night"));
}

// A news status with many comments and a picture: 【行业信用评价结果公布】.
TEST_P(DetailPictureGapTest, ANewsDetailWithCommentsHasNoPaperBetweenItsPictureAndItsTabs) {
  UIBkImageView::setThemeBarImage(GetParam());
  auto screen = openNewsChannel();
  ASSERT_TRUE(screen);
  auto detail = openDetail(screen, "【行业信用评价结果公布】");
  ASSERT_TRUE(detail) << app->window()->dump();
  ASSERT_TRUE(advanceUntil([&] { return detail->commentArray().has_value(); }, 0.2));
  expectTabsUnderThePicture(detail, "");
}

INSTANTIATE_TEST_SUITE_P(Themes, DetailPictureGapTest, ::testing::Values(1, 2),
                         [](const auto& info) {
                           return std::string(info.param == 1 ? "Day" : "Night");
                         });

}  // namespace
