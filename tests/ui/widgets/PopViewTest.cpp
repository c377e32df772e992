// The pop-up list and text box on the application window: their geometry, the selected row,
// what a tap on a row and a tap elsewhere report, and that the layer leaves the window.
#include "Foundation/NSClass.h"
#include "UIKit/NSString+UIKit.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UILabel.h"
#include "UIKit/UITableView.h"
#include "support/ui/GoldenImage.h"
#include "support/ui/ScreenDriver.h"
#include "ui/widgets/UIPopView.h"
#include "ui/widgets/WidgetTestSupport.h"

// A named item, as the channel records of the pop-up lists answer "name".
class PopItem : public NSObject {
  NS_CLASS(PopItem, NSObject)
 public:
  std::string name;
};

NS_CLASS_IMPLEMENTATION(PopItem) {
  c.property("name", &PopItem::name);
}

namespace {

class Chooser : public UIPopViewDelegate {
 public:
  // Starts at 1, which the pop-up reads through getCurPopSelected, so the row test expects row 1
  // alone to be drawn on black.
  long selected = 1;
  // Every row reported through popViewSelected, in order. The tap tests expect exactly one entry,
  // -1 for a tap outside the panel, and the text-box test expects none.
  std::vector<long> reports;
  long getCurPopSelected() override { return selected; }
  void popViewSelected(long row) override { reports.push_back(row); }
};

// Row i's item is named with the shared prefix plus std::to_string(i), so its expected label text
// is rebuilt the same way. An n of zero gives an empty vector.
std::vector<std::shared_ptr<NSObject>> items(int n) {
  std::vector<std::shared_ptr<NSObject>> out;
  for (int i = 0; i < n; ++i) {
    auto item = std::make_shared<PopItem>();
    item->name = "频道" + std::to_string(i);
    out.push_back(item);
  }
  return out;
}

class PopViewTest : public widgettest::WindowTest {
 protected:
  // Wires the fixture's chooser as delegate and runs the main loop 0.1 s after adding the layer,
  // so layout and the table rows are in place before anything is measured.
  std::shared_ptr<UIPopView> open(int n) {
    auto pop = UIPopView::initPopArray(items(n));
    pop->setPopDelegate(chooser);
    window->addSubview(pop);
    MainLoop::advance(0.1);
    return pop;
  }
  // A new chooser comes with each test's fixture, so its reports start empty, and every open call
  // in one test reports to the same chooser.
  std::shared_ptr<Chooser> chooser = std::make_shared<Chooser>();
};

TEST_F(PopViewTest, TheListSitsUnderItsArrowAndGrowsWithItsItemsUpToEight) {
  struct Case {
    int items;
    CGFloat height;
  } cases[] = {{1, 80}, {2, 80}, {5, 200}, {8, 320}, {12, 320}};
  for (const Case& c : cases) {
    auto pop = open(c.items);
    // The layer's frame does not depend on the item count: it starts at y 20 and takes the
    // remaining 460 of the window's height.
    EXPECT_EQ(pop->frame(), CGRectMake(0, 20, 320, 460));
    auto arrow = std::dynamic_pointer_cast<UIImageView>(pop->subviews()[0]);
    ASSERT_NE(arrow, nullptr);
    // The 13-wide arrow sits near the middle (154 + 6.5 = 160.5 of 320), and its bottom edge at 38
    // + 6 = 44 is where the panel begins.
    EXPECT_EQ(arrow->frame(), CGRectMake(154, 38, 13, 6));
    EXPECT_EQ(arrow->imageName(), "popFrameUp");
    auto panel = pop->subviews()[1];
    EXPECT_EQ(panel->frame(), CGRectMake(60, 44, 200, c.height)) << c.items << " items";
    EXPECT_EQ(pop->popTableView()->frame(), CGRectMake(0, 0, 200, c.height));
    // Each case's layer is removed before the next one opens, so the layers do not pile up on the
    // window.
    pop->removeFromSuperview();
  }
}

TEST_F(PopViewTest, RowsShowTheNamesWithTheSelectedOneOnBlack) {
  auto pop = open(5);
  EXPECT_EQ(pop->dump(),
            "UIPopView frame=(0 20; 320 460)\n"
            "  UIImageView frame=(154 38; 13 6) image=\"popFrameUp\"\n"
            "  UIView frame=(60 44; 200 200)\n"
            "    UITableView frame=(0 0; 200 200) contentSize=(200 200)\n"
            "      UITableViewCell frame=(0 0; 200 40) reuse=\"Cell\"\n"
            "        UITableViewCellContentView frame=(0 0; 200 40)\n"
            "          UILabel frame=(10 5; 180 30) text=\"频道0\"\n"
            "      UITableViewCell frame=(0 40; 200 40) reuse=\"Cell\"\n"
            "        UITableViewCellContentView frame=(0 0; 200 40)\n"
            "          UILabel frame=(10 5; 180 30) text=\"频道1\"\n"
            "      UITableViewCell frame=(0 80; 200 40) reuse=\"Cell\"\n"
            "        UITableViewCellContentView frame=(0 0; 200 40)\n"
            "          UILabel frame=(10 5; 180 30) text=\"频道2\"\n"
            "      UITableViewCell frame=(0 120; 200 40) reuse=\"Cell\"\n"
            "        UITableViewCellContentView frame=(0 0; 200 40)\n"
            "          UILabel frame=(10 5; 180 30) text=\"频道3\"\n"
            "      UITableViewCell frame=(0 160; 200 40) reuse=\"Cell\"\n"
            "        UITableViewCellContentView frame=(0 0; 200 40)\n"
            "          UILabel frame=(10 5; 180 30) text=\"频道4\"\n");
  // Row 1 matches the chooser's selected value, so only its label is on black and the others are
  // clear. Each label is the last subview of its cell's content view.
  for (long row = 0; row < 5; ++row) {
    auto cell = pop->popTableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
    ASSERT_NE(cell, nullptr);
    auto label = std::dynamic_pointer_cast<UILabel>(cell->contentView()->subviews().back());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->frame(), CGRectMake(10, 5, 180, 30));
    EXPECT_EQ(label->text(), "频道" + std::to_string(row));
    EXPECT_EQ(label->backgroundColor(), row == 1 ? UIColor::blackColor() : UIColor::clearColor());
  }
}

TEST_F(PopViewTest, ATapOutsideThePanelReportsNothingChosenOnceAndCloses) {
  auto pop = open(3);
  // The point (20, 400) lies left of the panel, which spans x 60 to 260.
  ASSERT_TRUE(ScreenDriver::tap(CGPointMake(20, 400)));
  // Half a second lets the close finish before the report and the superview are checked.
  MainLoop::advance(0.5);
  EXPECT_EQ(chooser->reports, std::vector<long>{-1});
  EXPECT_EQ(pop->superview(), nullptr);
}

TEST_F(PopViewTest, ATapOnARowReportsItAndCloses) {
  auto pop = open(3);
  // Row 2 is 80 points down the panel, which starts 44 points below the layer at y 20.
  ASSERT_TRUE(ScreenDriver::tap(CGPointMake(160, 20 + 44 + 80 + 20)));
  MainLoop::advance(0.5);
  EXPECT_EQ(chooser->reports, std::vector<long>{2});
  EXPECT_EQ(pop->superview(), nullptr);
}

TEST_F(PopViewTest, TheTextBoxGrowsWithItsTextAndClosesWithoutAReport) {
  auto shortBox = UIPopView::initPopWithText("一行");
  auto box = shortBox->subviews()[0];
  EXPECT_EQ(shortBox->frame(), CGRectMake(0, 0, 320, 480));
  // The box keeps 10-point margins in the 320 width, so it is 300 wide with a 280-wide label. For
  // one short line the label is 86 high and the box is 86 + 20 = 106.
  EXPECT_EQ(box->frame(), CGRectMake(10, 60, 300, 106));
  EXPECT_EQ(box->subviews()[0]->frame(), CGRectMake(10, 10, 280, 86));

  // The 400 characters get a space at every ninth place (indices 8, 17, 26, …), so the text wraps
  // at word breaks across many lines.
  std::string text(400, 'x');
  for (size_t i = 8; i < text.size(); i += 9) text[i] = ' ';
  auto tall = UIPopView::initPopWithText(text);
  auto label = std::dynamic_pointer_cast<UILabel>(tall->subviews()[0]->subviews()[0]);
  // The expected label height is the text measured at the label's 280 width, with its own font and
  // break mode, plus 10. The box adds 20 more.
  CGFloat h =
      sizeWithFont(text, label->font(), CGSizeMake(280, 1000), label->lineBreakMode()).height + 10;
  // The long text must come out taller than the short box's label, so the growth being checked is
  // real.
  ASSERT_GT(h, 96);
  EXPECT_EQ(label->frame().size.height, h);
  EXPECT_EQ(tall->subviews()[0]->frame().size.height, h + 20);

  tall->setPopDelegate(chooser);
  window->addSubview(tall);
  MainLoop::advance(0.1);
  // The point (160, 400) falls below the box. A text box has no rows, so the delegate hears
  // nothing, yet the layer still leaves the window.
  ASSERT_TRUE(ScreenDriver::tap(CGPointMake(160, 400)));
  MainLoop::advance(0.5);
  EXPECT_TRUE(chooser->reports.empty());
  EXPECT_EQ(tall->superview(), nullptr);
}

// The text box stands over a list's text: none of the text under it shows through (golden
// looked at).
TEST_F(PopViewTest, Golden_TheTextBoxHidesWhatLiesUnderIt) {
  // The list text goes on the root view's content, while the text box is added straight to the
  // window, which puts it above the text.
  auto list = std::make_shared<UILabel>(CGRectMake(10, 30, 300, 400));
  std::string rows;
  for (int i = 0; i < 16; ++i) rows += "第" + std::to_string(i + 1) + "条：话题下的微博正文\n";
  list->setText(rows);
  list->setNumberOfLines(0);
  list->setFont(UIFont::systemFontOfSize(16));
  list->setTextColor(UIColor::blackColor());
  window->rootViewController()->view()->addSubview(list);
  window->addSubview(
      UIPopView::initPopWithText("孕婴童用品安全话题：欢迎分享选购与使用中的经验和问题。"));
  MainLoop::advance(0.1);
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "pop_text_box"));
}

}  // namespace
