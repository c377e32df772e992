/*
 * Drives table views through their data source and delegate, by taps, drags, swipes and direct
 * calls, and checks three things: the order of the questions the table asks, the geometry it lays
 * out, and which cells it makes, keeps and reuses. Rows is both data source and delegate. It
 * answers from a vector of sections of texts and logs each call as a short line such as "cell
 * 0.1". Stage puts a table backed by a Rows into a shown window. Tests that change data edit
 * Rows::sections first and then tell the table, so the counts the table reads afterwards agree
 * with the change.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIEventDriver.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImage.h"
#include "UIKit/UILabel.h"
#include "UIKit/UITableView.h"
#include "UIKitTestSupport.h"
#include "support/ui/ScreenDriver.h"

namespace {

using UITableViewTest = UIKitTest;

// Formats an index path as "section.row", so {1, 0} gives "1.0". Every log line that names a row
// uses this form, which lets expected logs be written as plain strings.
std::string at(const NSIndexPath& ip) {
  return std::to_string(ip.section) + "." + std::to_string(ip.row);
}

// A table's data source and delegate at once: rows of texts in sections, cells of one reuse
// identifier, and a log of what the table asks.
class Rows : public UITableViewDataSource, public UITableViewDelegate {
 public:
  explicit Rows(std::vector<std::vector<std::string>> sections) : sections(std::move(sections)) {}

  // Each answer first logs what was asked through add, so a test can check the order in which the
  // table asks as well as what it asks.
  long numberOfSectionsInTableView(const std::shared_ptr<UITableView>&) override {
    add("sections");
    return long(sections.size());
  }
  long tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>&, long s) override {
    add("rows " + std::to_string(s));
    return long(sections[size_t(s)].size());
  }
  std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(
      const std::shared_ptr<UITableView>& table, const NSIndexPath& ip) override {
    add("cell " + at(ip));
    // With reuse off, every call builds a new cell and counts it in made. The reload tests rely on
    // this so a reloaded row is sure to get a different object from the one it had.
    auto cell = reuse ? table->dequeueReusableCellWithIdentifier("Cell") : nullptr;
    if (!cell) {
      cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "Cell");
      ++made;
    }
    cell->textLabel()->setText(sections[size_t(ip.section)][size_t(ip.row)]);
    return cell;
  }
  std::string tableViewTitleForHeaderInSection(const std::shared_ptr<UITableView>&,
                                               long s) override {
    // Sections beyond the end of titles get an empty title. The load test shows that a section
    // with an empty title gets no header space in a plain table.
    return s < long(titles.size()) ? titles[size_t(s)] : "";
  }
  CGFloat tableViewHeightForRowAtIndexPath(const std::shared_ptr<UITableView>&,
                                           const NSIndexPath& ip) override {
    add("height " + at(ip));
    // Without a heights function the answer is -1. The load test shows the table then lays each
    // row out 44 high.
    return heights ? heights(ip) : -1;
  }
  CGFloat tableViewHeightForHeaderInSection(const std::shared_ptr<UITableView>&, long s) override {
    add("header " + std::to_string(s));
    // -1 here as well. The load test shows a titled section's header is then 22 high in a plain
    // table.
    return -1;
  }
  CGFloat tableViewHeightForFooterInSection(const std::shared_ptr<UITableView>&, long s) override {
    add("footer " + std::to_string(s));
    return -1;
  }
  void tableViewWillDisplayCellForRowAtIndexPath(const std::shared_ptr<UITableView>&,
                                                 const std::shared_ptr<UITableViewCell>&,
                                                 const NSIndexPath& ip) override {
    add("display " + at(ip));
  }
  std::optional<NSIndexPath> tableViewWillSelectRowAtIndexPath(const std::shared_ptr<UITableView>&,
                                                               const NSIndexPath& ip) override {
    add("willSelect " + at(ip));
    // Refuses only the one row set in refuse, by returning nullopt. The tapping test shows the
    // table then selects nothing and keeps the earlier selection.
    if (refuse && *refuse == ip) return std::nullopt;
    return ip;
  }
  void tableViewDidSelectRowAtIndexPath(const std::shared_ptr<UITableView>&,
                                        const NSIndexPath& ip) override {
    add("didSelect " + at(ip));
  }
  std::optional<NSIndexPath> tableViewWillDeselectRowAtIndexPath(
      const std::shared_ptr<UITableView>&, const NSIndexPath& ip) override {
    add("willDeselect " + at(ip));
    // Deselection is always allowed: the same path is returned unchanged.
    return ip;
  }
  void tableViewDidDeselectRowAtIndexPath(const std::shared_ptr<UITableView>&,
                                          const NSIndexPath& ip) override {
    add("didDeselect " + at(ip));
  }
  void tableViewWillBeginEditingRowAtIndexPath(const std::shared_ptr<UITableView>&,
                                               const NSIndexPath& ip) override {
    add("willBeginEditing " + at(ip));
  }
  void tableViewDidEndEditingRowAtIndexPath(const std::shared_ptr<UITableView>&,
                                            const NSIndexPath& ip) override {
    add("didEndEditing " + at(ip));
  }
  void tableViewAccessoryButtonTappedForRowWithIndexPath(const std::shared_ptr<UITableView>&,
                                                         const NSIndexPath& ip) override {
    add("accessory " + at(ip));
  }
  void tableViewCommitEditingStyleForRowAtIndexPath(const std::shared_ptr<UITableView>& table,
                                                    UITableViewCellEditingStyle style,
                                                    const NSIndexPath& ip) override {
    add("commit " + at(ip));
    // Only a delete changes the data. The text is erased from the model before
    // deleteRowsAtIndexPaths, so the row count the table reads afterwards is already one lower.
    if (style != UITableViewCellEditingStyle::Delete) return;
    auto& rows = sections[size_t(ip.section)];
    rows.erase(rows.begin() + ip.row);
    table->deleteRowsAtIndexPaths({ip}, UITableViewRowAnimation::Left);
  }
  void tableViewMoveRowAtIndexPathToIndexPath(const std::shared_ptr<UITableView>&,
                                              const NSIndexPath& from,
                                              const NSIndexPath& to) override {
    add("move " + at(from) + " " + at(to));
    // The text is copied before the erase. Worked case, a move from 0.1 to 0.3 over 行0…行5: the
    // erase leaves 行0 行2 行3 行4 行5, and inserting at 3 gives 行0 行2 行3 行1 行4 行5, as the editing test
    // expects.
    auto text = sections[size_t(from.section)][size_t(from.row)];
    auto& src = sections[size_t(from.section)];
    src.erase(src.begin() + from.row);
    auto& dst = sections[size_t(to.section)];
    dst.insert(dst.begin() + to.row, text);
  }
  // Both editing methods are reported only while editable is set. The delete-button test shows
  // that when neither is reported, a swipe brings no delete button and no editing callbacks.
  bool respondsToSelector(std::string_view name) const override {
    return editable && (name == "tableView:commitEditingStyle:forRowAtIndexPath:" ||
                        name == "tableView:moveRowAtIndexPath:toIndexPath:");
  }
  std::vector<std::string> sectionIndexTitlesForTableView(
      const std::shared_ptr<UITableView>&) override {
    return indexTitles;
  }

  void scrollViewDidScroll(const std::shared_ptr<UIScrollView>&) override {
    // Runs the hook on every scroll without logging anything. The hundred-rows test uses it to
    // sample how many rows and cells exist while the table moves.
    if (onScroll) onScroll();
  }
  void scrollViewDidEndDecelerating(const std::shared_ptr<UIScrollView>&) override {
    add("didEndDecelerating");
  }

  // Drops the line while logging is off. Tests that lay out many rows use this to keep the log
  // empty until the step they check.
  void add(std::string line) {
    if (logging) log.push_back(std::move(line));
  }

  // The model the answers come from. Tests edit it directly, then tell the table of the change.
  std::vector<std::vector<std::string>> sections;
  std::vector<std::string> titles, indexTitles;
  std::function<CGFloat(const NSIndexPath&)> heights;
  std::function<void()> onScroll;
  std::optional<NSIndexPath> refuse;
  bool editable = false;
  bool reuse = true;
  bool logging = true;
  Log log;
  // Counts only the cells built in tableViewCellForRowAtIndexPath, not the ones the table handed
  // back from its reuse queue.
  int made = 0;
};

// Makes n texts of prefix plus index, so numbered(3) gives 行0 行1 行2. Tests find rows on screen by
// these texts, for example with tapText("行1").
std::vector<std::string> numbered(int n, const std::string& prefix = "行") {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back(prefix + std::to_string(i));
  return out;
}

// Builds a table of the given style and frame, 320 by 480 unless told otherwise. One Rows is set
// as both its data source and delegate, and the table is added to a shown window.
struct Stage {
  std::shared_ptr<UIWindow> window = showWindow();
  std::shared_ptr<Rows> rows;
  std::shared_ptr<UITableView> table;
  Stage(std::vector<std::vector<std::string>> data,
        UITableViewStyle style = UITableViewStyle::Plain, CGRect frame = CGRectMake(0, 0, 320, 480))
      : rows(std::make_shared<Rows>(std::move(data))),
        table(std::make_shared<UITableView>(frame, style)) {
    table->setDataSource(rows);
    table->setDelegate(rows);
    window->addSubview(table);
  }
  // The texts of the rows on screen, top to bottom.
  std::vector<std::string> shown() {
    std::vector<std::string> out;
    // Lists the texts in the order visibleCells returns them, which the tests read as top to
    // bottom.
    for (const auto& c : table->visibleCells()) out.push_back(c->textLabel()->text());
    return out;
  }
};

// All counts and heights are asked, section by section (header, footer, rows, then each row's
// height), before the first cell is built. Each cell is then followed at once by its display call.
// The content height is 22 + 3 × 44 = 154, which matches the dump. Row 1.0 starts at 22 + 2 × 44 =
// 110.
TEST_F(UITableViewTest, LoadingAsksCountsAndEveryHeightBeforeTheCellsOnScreen) {
  Stage s({{"一", "二"}, {"三"}});
  s.rows->titles = {"甲", ""};
  s.table->layoutIfNeeded();
  EXPECT_EQ(s.rows->log,
            (Log{"sections", "header 0", "footer 0", "rows 0", "height 0.0", "height 0.1",
                 "header 1", "footer 1", "rows 1", "height 1.0", "cell 0.0", "display 0.0",
                 "cell 0.1", "display 0.1", "cell 1.0", "display 1.0"}));
  // Section 0 has a title: its header is 22 high in a plain table; section 1 has none.
  EXPECT_EQ(s.table->contentSize(), CGSizeMake(320, 22 + 44 * 3));
  // The section 0 header (22) plus its two rows (88) put section 1's only row at 110.
  EXPECT_EQ(s.table->rectForRowAtIndexPath({1, 0}), CGRectMake(0, 22 + 88, 320, 44));
  EXPECT_EQ(s.shown(), (std::vector<std::string>{"一", "二", "三"}));
  // The dump lists the cells before the header view. Each content view is 43 high within its
  // 44-high row.
  EXPECT_EQ(s.table->dump(),
            "UITableView frame=(0 0; 320 480) contentSize=(320 154)\n"
            "  UITableViewCell frame=(0 22; 320 44) reuse=\"Cell\"\n"
            "    UITableViewCellContentView frame=(0 0; 320 43)\n"
            "      UILabel frame=(10 0; 300 43) text=\"一\"\n"
            "  UITableViewCell frame=(0 66; 320 44) reuse=\"Cell\"\n"
            "    UITableViewCellContentView frame=(0 0; 320 43)\n"
            "      UILabel frame=(10 0; 300 43) text=\"二\"\n"
            "  UITableViewCell frame=(0 110; 320 44) reuse=\"Cell\"\n"
            "    UITableViewCellContentView frame=(0 0; 320 43)\n"
            "      UILabel frame=(10 0; 300 43) text=\"三\"\n"
            "  UITableViewHeaderFooterView frame=(0 0; 320 22)\n"
            "    UILabel frame=(12 0; 296 22) text=\"甲\"\n");
}

// A 300-point drag upward in 0.3 seconds leaves the table still moving. The loop then waits in
// steps of 0.1 seconds for at most 10 seconds of main loop time, and at rest nothing more is
// asked.
TEST_F(UITableViewTest, ADragOnAHundredRowsDeceleratesToRestWithFewCells) {
  Stage s({numbered(100)});
  s.rows->logging = false;
  size_t mostShown = 0, mostHeld = 0;
  s.rows->onScroll = [&] {
    mostShown = std::max(mostShown, s.table->indexPathsForVisibleRows().size());
    size_t held = 0;
    for (const auto& v : s.table->subviews())
      held += bool(std::dynamic_pointer_cast<UITableViewCell>(v));
    mostHeld = std::max(mostHeld, held);
  };
  s.table->layoutIfNeeded();
  // 480 / 44 is about 10.9, so eleven rows touch the screen and eleven cells are built.
  EXPECT_EQ(s.rows->made, 11);  // 480 / 44: ten rows and a part
  ScreenDriver::drag(CGPointMake(160, 400), CGPointMake(160, 100), 0.3);
  EXPECT_TRUE(s.table->isDecelerating());
  double start = MainLoop::now();
  while (s.table->isDecelerating() && MainLoop::now() - start < 10) ScreenDriver::wait(0.1);
  EXPECT_FALSE(s.table->isDecelerating());
  s.rows->logging = true;
  ScreenDriver::wait(1);
  EXPECT_TRUE(s.rows->log.empty());  // at rest: nothing more asked
  CGFloat rest = s.table->contentOffset().y;
  EXPECT_GT(rest, 600);
  EXPECT_LT(rest, 900);
  // Never more cells than the rows on screen plus one, in the table or made at all.
  EXPECT_LE(mostShown, 12u);
  EXPECT_LE(mostHeld, mostShown);
  EXPECT_LE(size_t(s.rows->made), mostShown + 1);
  auto first = s.table->indexPathsForVisibleRows().front();
  // The first visible row is the whole number of rows above the offset: a rest at 700 gives 700 /
  // 44 = 15.9, so row 15.
  EXPECT_EQ(first.row, long(rest / 44));
  EXPECT_EQ(s.shown().front(), "行" + std::to_string(first.row));
}

// Heights repeat as 20, 30, 40, so every three rows take 90. Rows 0 to 997 make 333 groups, and
// row 999 (999 % 3 = 0) adds 20, for a content height of 29990. Rows 0 to 2 take 90 and row 3 adds
// 20, so row 4 starts at 110 and is 30 high. A point at y 91 falls in row 3, which spans 90 to
// 110.
TEST_F(UITableViewTest, VariableHeightsAndFindingRows) {
  Stage s({numbered(1000)});
  s.rows->logging = false;
  s.rows->heights = [](const NSIndexPath& ip) {
    return CGFloat(20 + ip.row % 3 * 10);
  };  // 20 30 40
  s.table->layoutIfNeeded();
  EXPECT_EQ(s.table->contentSize().height, 333 * 90 + 20);
  EXPECT_EQ(s.table->rectForRowAtIndexPath({0, 4}), CGRectMake(0, 90 + 20, 320, 30));
  EXPECT_EQ(*s.table->indexPathForRowAtPoint({5, 91}), (NSIndexPath{0, 3}));
  EXPECT_FALSE(s.table->indexPathForRowAtPoint({5, 1e6}));
  s.table->setContentOffset({0, 9000});
  auto rows = s.table->indexPathsForVisibleRows();
  EXPECT_EQ(rows.front(), (NSIndexPath{0, 300}));  // 100 × 90 = 9000
  // From 9000, five groups of 450 end at 9450 with row 314. Row 315 runs to 9470 and row 316 to
  // 9500, so the view's bottom at 9480 falls in row 316.
  EXPECT_EQ(rows.back(), (NSIndexPath{0, 316}));   // 9480 falls in row 316
  // 9000 to 9090 is exactly one group: rows 300, 301 and 302.
  EXPECT_EQ(s.table->indexPathsForRowsInRect(CGRectMake(0, 9000, 320, 90)).size(), 3u);
}

// Heights repeat as 20 to 60 over five rows, 200 per group. A reload asks each of the 10000
// heights once. Scrolling to 200000 asks no height again and builds only the cells on screen, and
// the first of them is row 200000 / 200 × 5 = 5000.
TEST_F(UITableViewTest, TenThousandRowsAskEveryHeightButOnlyTheCellsOnScreen) {
  Stage s({numbered(10000)});
  s.rows->heights = [](const NSIndexPath& ip) { return CGFloat(20 + ip.row % 5 * 10); };
  auto count = [&](const std::string& prefix) {
    return std::count_if(s.rows->log.begin(), s.rows->log.end(),
                         [&](const auto& l) { return l.rfind(prefix, 0) == 0; });
  };
  s.table->reloadData();
  s.table->layoutIfNeeded();
  EXPECT_EQ(count("height "), 10000);
  EXPECT_EQ(count("cell "), long(s.table->indexPathsForVisibleRows().size()));
  s.rows->log.clear();
  s.table->setContentOffset({0, 200000});
  s.table->layoutIfNeeded();
  EXPECT_EQ(count("height "), 0);
  EXPECT_EQ(count("cell "), long(s.table->indexPathsForVisibleRows().size()));
  EXPECT_EQ(s.table->indexPathsForVisibleRows().front().row,
            200000 / 200 * 5);  // five rows: 200 points
}

// Rows are 44 high, so row 20 starts at 880. Middle puts the row's centre (880 + 22) at the view's
// centre (240), giving 662. Bottom puts the row's end at the view's bottom: 924 − 480 = 444. None
// leaves a visible row where it is, scrolls a row below to the bottom and a row above (row 2, at
// 88) to the top. Row 99 would start at 4356, but the offset stops at 4400 − 480 = 3920.
TEST_F(UITableViewTest, ScrollingToARowPlacesItAsAsked) {
  struct Case {
    UITableViewScrollPosition position;
    long row;
    CGFloat from, expected;
  };
  const std::vector<Case> cases = {
      {UITableViewScrollPosition::Top, 20, 0, 880},
      {UITableViewScrollPosition::Middle, 20, 0, 880 + 22 - 240},
      {UITableViewScrollPosition::Bottom, 20, 0, 880 + 44 - 480},
      {UITableViewScrollPosition::None, 5, 0, 0},                // on screen already
      {UITableViewScrollPosition::None, 20, 0, 880 + 44 - 480},  // below: to the bottom
      {UITableViewScrollPosition::None, 2, 1000, 88},            // above: to the top
      {UITableViewScrollPosition::Top, 99, 0, 4400 - 480},       // no further than the end
  };
  for (const auto& c : cases) {
    // Each case starts from reset application state with a new stage, so no case inherits another
    // case's offset or window.
    UIApplicationDriver::reset();
    Stage s({numbered(100)});
    s.table->setContentOffset({0, c.from});
    s.table->scrollToRowAtIndexPath({0, c.row}, c.position, false);
    EXPECT_EQ(s.table->contentOffset().y, c.expected) << int(c.position) << " " << c.row;
  }
  Stage s({numbered(100)});
  // An animated scroll reaches row 50's top, 50 × 44 = 2200, within half a second.
  s.table->scrollToRowAtIndexPath({0, 50}, UITableViewScrollPosition::Top, true);
  ScreenDriver::wait(0.5);
  EXPECT_EQ(s.table->contentOffset().y, 2200);
}

// A tap on a second row asks to select the new row first, then deselects the old one (will and
// did), and only then reports the new selection.
TEST_F(UITableViewTest, TappingRowsSelectsThemInThePlatformsOrder) {
  Stage s({numbered(20)});
  s.table->layoutIfNeeded();
  s.rows->log.clear();
  ASSERT_TRUE(ScreenDriver::tapText("行1"));
  EXPECT_EQ(s.rows->log, (Log{"willSelect 0.1", "didSelect 0.1"}));
  EXPECT_TRUE(s.table->cellForRowAtIndexPath({0, 1})->isSelected());
  EXPECT_EQ(*s.table->indexPathForSelectedRow(), (NSIndexPath{0, 1}));
  s.rows->log.clear();
  ScreenDriver::wait(1);
  ScreenDriver::tapText("行3");
  EXPECT_EQ(s.rows->log,
            (Log{"willSelect 0.3", "willDeselect 0.1", "didDeselect 0.1", "didSelect 0.3"}));
  EXPECT_FALSE(s.table->cellForRowAtIndexPath({0, 1})->isSelected());
  // A row the delegate refuses is not selected; a drag selects nothing.
  s.rows->log.clear();
  s.rows->refuse = NSIndexPath{0, 4};
  ScreenDriver::wait(1);
  ScreenDriver::tapText("行4");
  EXPECT_EQ(s.rows->log, Log{"willSelect 0.4"});
  // The refused tap leaves the earlier selection of row 3 in place.
  EXPECT_EQ(*s.table->indexPathForSelectedRow(), (NSIndexPath{0, 3}));
  s.rows->log.clear();
  ScreenDriver::drag(CGPointMake(160, 300), CGPointMake(160, 250), 0.3);
  // A drag scrolls, so no line containing "Select" may appear.
  for (const auto& line : s.rows->log) EXPECT_EQ(line.find("Select"), std::string::npos) << line;
  // Deselecting by hand tells no one.
  s.rows->log.clear();
  s.table->deselectRowAtIndexPath({0, 3}, true);
  EXPECT_FALSE(s.table->indexPathForSelectedRow());
  EXPECT_TRUE(s.rows->log.empty());
}

// While the finger rests, the cell and its label are lit and the cell has a selected background
// view. Lifting the finger ends the light and leaves the row selected.
TEST_F(UITableViewTest, ATouchedRowLightsUpUntilTheFingerLifts) {
  Stage s({numbered(20)});
  auto cell = s.table->cellForRowAtIndexPath({0, 2});
  CGPoint p;
  ASSERT_TRUE(ScreenDriver::visiblePoint(cell, p));
  UIEventDriver::touchDown(p);
  ScreenDriver::wait(0.2);  // past the scroll view's wait
  EXPECT_TRUE(cell->isHighlighted());
  EXPECT_TRUE(cell->textLabel()->isHighlighted());
  EXPECT_TRUE(cell->selectedBackgroundView());
  UIEventDriver::touchUp(p);
  EXPECT_FALSE(cell->isHighlighted());
  EXPECT_TRUE(cell->isSelected());
  // Once the style is None, the selected cell's label is no longer drawn highlighted.
  cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
  EXPECT_FALSE(cell->textLabel()->isHighlighted());
}

// A view is added at the row's full size so that the touch begins on it. It is then removed and
// released while the finger is down. The row is still selected, so the selection does not depend
// on the view the touch began in still existing.
TEST_F(UITableViewTest, ARowRebuiltUnderAFingerStillTakesTheTap) {
  Stage s({numbered(20)});
  s.table->layoutIfNeeded();
  auto cell = s.table->cellForRowAtIndexPath({0, 2});
  auto touched = std::make_shared<UIView>(CGRectMake(0, 0, 320, 44));
  cell->contentView()->addSubview(touched);
  CGPoint p;
  ASSERT_TRUE(ScreenDriver::visiblePoint(touched, p));
  s.rows->log.clear();
  UIEventDriver::touchDown(p);
  ScreenDriver::wait(0.2);  // past the scroll view's wait
  ASSERT_TRUE(cell->isHighlighted());
  // A picture of the row arrives while the finger is down: the row's content is built again,
  // and the view the finger came down on is gone.
  touched->removeFromSuperview();
  touched.reset();
  cell->contentView()->addSubview(std::make_shared<UIView>(CGRectMake(0, 0, 320, 44)));
  UIEventDriver::touchUp(p);
  ASSERT_FALSE(s.rows->log.empty());
  EXPECT_EQ(s.rows->log.back(), "didSelect 0.2");
  EXPECT_TRUE(cell->isSelected());
}

// A row reloaded while a finger rests on it gets a new cell in the old one's place: the table
// follows the touch by its row, so lifting the finger selects the row, whether the old cell
// fades out or goes at once and whether the table heard of the touch before the reload (the
// finger rested past the scroll view's wait) or only when the finger lifts.  A row deleted
// under the finger takes no tap, and the row that moves up into its place none either.
TEST_F(UITableViewTest, ARowReloadedUnderAFingerStillTakesTheTapAndADeletedOneNone) {
  struct Case {
    const char* name;
    UITableViewRowAnimation animation;
    double rest;  // before the change
    bool deleted;
  } cases[] = {
      {"reloaded, gone at once, quick tap", UITableViewRowAnimation::None, 0.02, false},
      {"reloaded, fading out, quick tap", UITableViewRowAnimation::Fade, 0.02, false},
      {"reloaded, gone at once, resting finger", UITableViewRowAnimation::None, 0.2, false},
      {"reloaded, fading out, resting finger", UITableViewRowAnimation::Fade, 0.2, false},
      {"deleted, gone at once, quick tap", UITableViewRowAnimation::None, 0.02, true},
      {"deleted, fading out, resting finger", UITableViewRowAnimation::Fade, 0.2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stage s({numbered(20)});
    // reuse is turned off so that the reload below yields a different cell object, which the
    // ASSERT_NE after it checks.
    s.rows->reuse = false;  // as a row with a new picture gets a new cell
    s.table->layoutIfNeeded();
    auto old = s.table->cellForRowAtIndexPath({0, 2});
    CGPoint p;
    ASSERT_TRUE(ScreenDriver::visiblePoint(old->textLabel(), p));
    s.rows->log.clear();
    // rest is either 0.02 seconds, under the scroll view's wait, or 0.2 seconds, past it. That
    // decides whether the table has heard of the touch before the change.
    ASSERT_TRUE(ScreenDriver::touchDown(p));
    ScreenDriver::wait(c.rest);
    if (c.deleted) {
      s.rows->sections[0].erase(s.rows->sections[0].begin() + 2);
      s.table->deleteRowsAtIndexPaths({{0, 2}}, c.animation);
    } else {
      s.rows->sections[0][2] = "行2改";
      s.table->reloadRowsAtIndexPaths({{0, 2}}, c.animation);
    }
    // After a delete, path 0.2 holds the former row 3, 行3. That cell too must stay dark and take
    // no selection.
    auto now = s.table->cellForRowAtIndexPath({0, 2});
    ASSERT_NE(now, old);
    // The new cell under the finger lights up as the old one did.
    EXPECT_EQ(now->isHighlighted(), !c.deleted && c.rest > 0.15);
    ScreenDriver::wait(0.05);
    ASSERT_TRUE(ScreenDriver::touchUp(p));
    EXPECT_FALSE(now->isHighlighted());
    if (c.deleted) {
      EXPECT_FALSE(s.table->indexPathForSelectedRow());
      for (const auto& line : s.rows->log) EXPECT_EQ(line.find("Select"), std::string::npos);
    } else {
      ASSERT_FALSE(s.rows->log.empty());
      EXPECT_EQ(s.rows->log.back(), "didSelect 0.2");
      EXPECT_TRUE(now->isSelected());
    }
    ScreenDriver::wait(1);
    // Takes this case's window off the screen before the next case shows its own window and
    // touches the same point.
    s.window->setHidden(true);
  }
}

// The swipe logs only willBeginEditing and does not scroll. The button found on screen by the text
// 删除 is the cell's own delete confirmation button.
TEST_F(UITableViewTest, SwipingLeftOnARowShowsItsDeleteButton) {
  Stage s({numbered(20)});
  s.rows->editable = true;
  s.table->layoutIfNeeded();
  s.rows->log.clear();
  auto cell = s.table->cellForRowAtIndexPath({0, 3});
  ASSERT_TRUE(ScreenDriver::swipe(cell, UISwipeGestureRecognizerDirectionLeft));
  EXPECT_EQ(s.rows->log, Log{"willBeginEditing 0.3"});
  EXPECT_TRUE(cell->showingDeleteConfirmation());
  EXPECT_EQ(*s.table->rowShowingDeleteConfirmation(), (NSIndexPath{0, 3}));
  auto button = ScreenDriver::findText("删除");
  ASSERT_TRUE(button);
  EXPECT_EQ(button, cell->deleteConfirmationButton());
  EXPECT_EQ(s.table->contentOffset().y, 0);  // the swipe did not scroll
  // Tapping the button deletes the row; the cell leaves when its animation ends.
  s.rows->log.clear();
  ScreenDriver::wait(1);
  ASSERT_TRUE(ScreenDriver::tap(button));
  // Rows's commit erases the model row and deletes the table row, so the count drops to 19 and
  // path 0.3 now shows 行4. didEndEditing is the last call.
  EXPECT_EQ(s.rows->log[0], "commit 0.3");
  EXPECT_EQ(s.rows->log.back(), "didEndEditing 0.3");
  EXPECT_EQ(s.table->numberOfRowsInSection(0), 19);
  EXPECT_EQ(s.table->cellForRowAtIndexPath({0, 3})->textLabel()->text(), "行4");
  // The removed cell stays in the table, still animating, until kRowAnimationDuration has passed,
  // and is gone after that.
  EXPECT_EQ(cell->superview(), s.table);  // still sliding away
  EXPECT_FALSE(cell->showingDeleteConfirmation());
  ScreenDriver::wait(UITableView::kRowAnimationDuration);
  EXPECT_EQ(cell->superview(), nullptr);
  EXPECT_EQ(s.shown()[3], "行4");
}

TEST_F(UITableViewTest, AnyOtherTouchTakesTheDeleteButtonAway) {
  Stage s({numbered(20)});
  s.rows->editable = true;
  ScreenDriver::swipe(s.table->cellForRowAtIndexPath({0, 3}),
                      UISwipeGestureRecognizerDirectionLeft);
  s.rows->log.clear();
  ScreenDriver::wait(1);
  ScreenDriver::tapText("行6");
  // The tap on another row only ends the editing of row 3: no willSelect or didSelect follows.
  EXPECT_EQ(s.rows->log, Log{"didEndEditing 0.3"});  // and no selection
  EXPECT_FALSE(s.table->rowShowingDeleteConfirmation());
  EXPECT_FALSE(ScreenDriver::findText("删除"));
  // A data source that does not delete rows gets no delete button.
  s.rows->editable = false;
  s.rows->log.clear();
  ScreenDriver::wait(1);
  ScreenDriver::swipe(s.table->cellForRowAtIndexPath({0, 3}),
                      UISwipeGestureRecognizerDirectionLeft);
  for (const auto& line : s.rows->log) EXPECT_EQ(line.find("Editing"), std::string::npos) << line;
  EXPECT_FALSE(s.table->rowShowingDeleteConfirmation());
}

// Automatic drops the old cell to alpha 0 at its own x, not sliding it sideways, while the new
// cell already shows the new text. The old cell is removed after kRowAnimationDuration.
TEST_F(UITableViewTest, TheAutomaticRowAnimationIsAFade) {
  Stage s({numbered(3)});
  s.table->layoutIfNeeded();
  auto old = s.table->cellForRowAtIndexPath({0, 1});
  s.rows->sections[0][1] = "行1改";
  s.table->reloadRowsAtIndexPaths({{0, 1}}, UITableViewRowAnimation::Automatic);
  EXPECT_EQ(s.shown(), (std::vector<std::string>{"行0", "行1改", "行2"}));
  EXPECT_EQ(old->alpha(), 0);  // fading out in place
  EXPECT_EQ(old->frame().origin.x, 0);
  ScreenDriver::wait(UITableView::kRowAnimationDuration);
  EXPECT_EQ(old->superview(), nullptr);
}

TEST_F(UITableViewTest, ChangesKeepTheCellsOfRowsThatStay) {
  Stage s({numbered(5)});
  s.table->layoutIfNeeded();
  auto keep2 = s.table->cellForRowAtIndexPath({0, 2});
  auto gone1 = s.table->cellForRowAtIndexPath({0, 1});
  auto reloaded3 = s.table->cellForRowAtIndexPath({0, 3});
  // Delete row 1, insert a new row at 0, reload old row 3: numbered before / after.
  auto& data = s.rows->sections[0];
  // Model after the edits: erasing index 1 leaves 行0 行2 行3 行4, 新 goes in front, and index 3 (still
  // 行3) becomes 行3改. The reload names row 3, which held 行3 before the changes.
  data.erase(data.begin() + 1);
  data.insert(data.begin(), "新");
  data[3] = "行3改";
  s.rows->log.clear();
  s.table->beginUpdates();
  s.table->deleteRowsAtIndexPaths({{0, 1}}, UITableViewRowAnimation::Fade);
  s.table->insertRowsAtIndexPaths({{0, 0}}, UITableViewRowAnimation::Fade);
  s.table->reloadRowsAtIndexPaths({{0, 3}}, UITableViewRowAnimation::None);
  // Inside beginUpdates the table asks the data source nothing; every change waits for endUpdates.
  EXPECT_TRUE(s.rows->log.empty());  // nothing happens before endUpdates
  s.table->endUpdates();
  EXPECT_EQ(s.shown(), (std::vector<std::string>{"新", "行0", "行2", "行3改", "行4"}));
  // Old row 2 loses one place to the delete and gains one from the insert, so it stays at 2 and
  // keeps its cell. The reloaded row gets a different cell.
  EXPECT_EQ(s.table->cellForRowAtIndexPath({0, 2}), keep2);
  EXPECT_NE(s.table->cellForRowAtIndexPath({0, 3}), reloaded3);
  EXPECT_EQ(gone1->alpha(), 0);  // fading out
  ScreenDriver::wait(UITableView::kRowAnimationDuration);
  EXPECT_EQ(gone1->superview(), nullptr);
  // Once the faded cell has been removed, its alpha is back to 1.
  EXPECT_EQ(gone1->alpha(), 1);
  // Counts that do not add up reload everything instead of failing.
  data.push_back("多");
  data.push_back("又多");
  // The model gained two rows but the table is told of one: 5 + 1 ≠ 7. The table reloads
  // everything, and all seven rows show.
  s.table->insertRowsAtIndexPaths({{0, 5}}, UITableViewRowAnimation::None);
  EXPECT_EQ(s.shown().size(), 7u);
  // Sections come and go too.
  s.rows->sections.insert(s.rows->sections.begin(), {"甲", "乙"});
  // Inserting section 0 puts 甲 first. Deleting it afterwards brings 新 back to the top.
  s.table->insertSections({0}, UITableViewRowAnimation::Top);
  EXPECT_EQ(s.table->numberOfSections(), 2);
  EXPECT_EQ(s.shown().front(), "甲");
  s.rows->sections.erase(s.rows->sections.begin());
  s.table->deleteSections({0}, UITableViewRowAnimation::Top);
  EXPECT_EQ(s.shown().front(), "新");
}

// Reloading section 0 replaces only its header text. Section 1's header view stays the same
// object, and after section 0 is deleted that same view moves up to y 0.
TEST_F(UITableViewTest, AReloadedSectionAsksForItsHeaderAgainAndTheOthersKeepTheirs) {
  Stage s({numbered(2, "a"), numbered(2, "b")});
  s.rows->titles = {"转发:0", "B"};
  s.table->layoutIfNeeded();
  ASSERT_TRUE(ScreenDriver::findText("转发:0"));
  auto second = ScreenDriver::findText("B")->superview();
  s.rows->titles = {"转发:1", "B"};
  s.table->reloadSections({0}, UITableViewRowAnimation::None);
  s.table->layoutIfNeeded();
  EXPECT_TRUE(ScreenDriver::findText("转发:1"));
  EXPECT_FALSE(ScreenDriver::findText("转发:0"));
  EXPECT_EQ(ScreenDriver::findText("B")->superview(), second);
  // A deleted section's header goes; the one after it moves up with its section.
  s.rows->sections.erase(s.rows->sections.begin());
  s.rows->titles = {"B"};
  s.table->deleteSections({0}, UITableViewRowAnimation::None);
  s.table->layoutIfNeeded();
  EXPECT_FALSE(ScreenDriver::findText("转发:1"));
  ASSERT_TRUE(ScreenDriver::findText("B"));
  EXPECT_EQ(ScreenDriver::findText("B")->superview(), second);
  EXPECT_EQ(second->frame().origin.y, 0);
}

TEST_F(UITableViewTest, InEditingModeRowsShowTheirControlsAndMove) {
  Stage s({numbered(6)});
  s.rows->editable = true;
  // Editing mode without animation gives each row the delete style and a reorder control. The
  // content view is inset by the edit control on the left and the reorder control on the right,
  // within the 43 points it keeps in a 44 row.
  s.table->setEditing(true, false);
  auto cell = s.table->cellForRowAtIndexPath({0, 1});
  EXPECT_TRUE(cell->isEditing());
  EXPECT_EQ(cell->editingStyle(), UITableViewCellEditingStyle::Delete);
  EXPECT_TRUE(cell->showsReorderControl());
  cell->layoutIfNeeded();
  EXPECT_EQ(cell->contentView()->frame(), CGRectMake(UITableViewCell::kEditControlWidth, 0,
                                                     320 - UITableViewCell::kEditControlWidth -
                                                         UITableViewCell::kReorderControlWidth,
                                                     43));
  // Dragging row 1's reorder control down two rows moves it there.
  s.rows->log.clear();
  // x 300 in a 320-wide row lies at the right edge, where the reorder control is. The drag of 88
  // points carries the row down two rows, from 1 to 3.
  CGPoint grip = cell->convertPointToView(CGPointMake(300, 22), nullptr);
  ScreenDriver::drag(grip, CGPointMake(grip.x, grip.y + 88), 0.3);
  EXPECT_EQ(s.rows->log, Log{"move 0.1 0.3"});
  EXPECT_EQ(s.shown(), (std::vector<std::string>{"行0", "行2", "行3", "行1", "行4", "行5"}));
  // The moved row keeps its cell object, now at row 3, 3 × 44 = 132 down.
  EXPECT_EQ(s.table->cellForRowAtIndexPath({0, 3}), cell);
  EXPECT_EQ(cell->frame().origin.y, 3 * 44);
  // The red control at the left brings the delete button.
  s.rows->log.clear();
  auto other = s.table->cellForRowAtIndexPath({0, 0});
  // x 16 at the left of row 0 lands on the edit control. The tap brings that row's delete button
  // and a willBeginEditing call.
  ScreenDriver::tap(other->convertPointToView(CGPointMake(16, 22), nullptr));
  EXPECT_TRUE(other->showingDeleteConfirmation());
  EXPECT_EQ(s.rows->log, Log{"willBeginEditing 0.0"});
  s.table->setEditing(false, false);
  EXPECT_FALSE(other->isEditing());
  EXPECT_FALSE(other->showingDeleteConfirmation());
}

TEST_F(UITableViewTest, CellStylesLayTheirLabelsOut) {
  struct Case {
    UITableViewCellStyle style;
    UITableViewCellAccessoryType accessory;
    CGRect text, detail, content;
  };
  // Expected frames for a 320 by 44 cell. Default: text inset 10 on each side, width 300. A
  // disclosure indicator narrows the content view to 295 and the text to 275. Value2: a text 67
  // wide, then a detail from 83 to 310.
  const std::vector<Case> cases = {
      {UITableViewCellStyle::Default,
       UITableViewCellAccessoryType::None,
       {{10, 0}, {300, 44}},
       CGRectZero,
       {{0, 0}, {320, 44}}},
      {UITableViewCellStyle::Default,
       UITableViewCellAccessoryType::DisclosureIndicator,
       {{10, 0}, {275, 44}},
       CGRectZero,
       {{0, 0}, {295, 44}}},
      {UITableViewCellStyle::Value2,
       UITableViewCellAccessoryType::None,
       {{10, 0}, {67, 44}},
       {{83, 0}, {227, 44}},
       {{0, 0}, {320, 44}}},
  };
  for (const auto& c : cases) {
    auto cell = std::make_shared<UITableViewCell>(c.style);
    cell->setAccessoryType(c.accessory);
    cell->textLabel()->setText("名");
    // Only styles that have a detail label get a detail text; the same check guards the frame test
    // below.
    if (cell->detailTextLabel()) cell->detailTextLabel()->setText("值");
    cell->setFrame(CGRectMake(0, 0, 320, 44));
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->contentView()->frame(), c.content) << int(c.style);
    EXPECT_EQ(cell->textLabel()->frame(), c.text) << int(c.style);
    if (cell->detailTextLabel()) {
      EXPECT_EQ(cell->detailTextLabel()->frame(), c.detail) << int(c.style);
    }
  }
  // Value 1: the detail keeps to the right, as wide as its text.
  auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Value1);
  cell->detailTextLabel()->setText("值");
  cell->layoutIfNeeded();
  // Value1's detail ends 10 from the right edge, at 310, and is only as wide as its one character,
  // under 40.
  CGRect d = cell->detailTextLabel()->frame();
  EXPECT_EQ(CGRectGetMaxX(d), 310);
  EXPECT_LT(d.size.width, 40);
  // Subtitle: the detail under the text.
  auto sub = std::make_shared<UITableViewCell>(UITableViewCellStyle::Subtitle);
  sub->detailTextLabel()->setText("说明");
  sub->layoutIfNeeded();
  // Subtitle's detail starts exactly where the text label ends.
  EXPECT_EQ(sub->detailTextLabel()->frame().origin.y, CGRectGetMaxY(sub->textLabel()->frame()));
}

TEST_F(UITableViewTest, TheDetailButtonTellsTheDelegate) {
  Stage s({numbered(3)});
  s.table->layoutIfNeeded();
  auto cell = s.table->cellForRowAtIndexPath({0, 1});
  cell->setAccessoryType(UITableViewCellAccessoryType::DetailDisclosureButton);
  s.rows->log.clear();
  // Tapping the detail button logs only the accessory call.
  ASSERT_TRUE(ScreenDriver::tap(cell->shownAccessoryView()));
  EXPECT_EQ(s.rows->log, Log{"accessory 0.1"});  // and no selection
}

// Grouped rows are inset 10 on each side, width 300. Section 1's row starts at 46 + 3 × 44 plus
// two 10-point gaps, which is 198.
TEST_F(UITableViewTest, GroupedTablesInsetTheirRowsAndPlainOnesPinTheirHeaders) {
  Stage grouped({{"a", "b", "c"}, {"d"}}, UITableViewStyle::Grouped);
  grouped.rows->titles = {"第一组", ""};
  grouped.table->layoutIfNeeded();
  // Header: 10 of space and 36 for the title; the second section's header is space only.
  EXPECT_EQ(grouped.table->rectForRowAtIndexPath({0, 0}), CGRectMake(10, 46, 300, 44));
  EXPECT_EQ(grouped.table->rectForRowAtIndexPath({1, 0}),
            CGRectMake(10, 46 + 3 * 44 + 10 + 10, 300, 44));
  EXPECT_TRUE(ScreenDriver::findText("第一组"));

  UIApplicationDriver::reset();
  Stage plain({numbered(20, "a"), numbered(20, "b")});
  plain.rows->titles = {"A", "B"};
  // Plain headers stay at the top of the view while their section scrolls: at offset 300, header A
  // sits at y 300.
  plain.table->setContentOffset({0, 300});
  plain.table->layoutIfNeeded();
  auto header = ScreenDriver::findText("A")->superview();
  EXPECT_EQ(header->frame().origin.y, 300);  // pinned to the top of the view
  // Section 0 ends at 22 + 20 × 44 = 902. With the view's top 10 above that, header A stops at 902
  // − 22 = 880, so its bottom meets the end of its section.
  plain.table->setContentOffset({0, 22 + 20 * 44 - 10});
  plain.table->layoutIfNeeded();
  // Pushed up by the end of its section; B's header follows.
  EXPECT_EQ(header->frame().origin.y, 22 + 20 * 44 - 22);
  EXPECT_TRUE(ScreenDriver::findText("B"));
}

// Plain rows take the table's background colour at layout unless given their own. The built-in
// label takes its cell's colour, overriding the white set on it, and turns clear while the cell is
// highlighted.
TEST_F(UITableViewTest, PlainRowsWithoutAColourOfTheirOwnTakeTheTablesBackground) {
  Stage s({{"a", "b"}}, UITableViewStyle::Plain);
  auto dark = UIColor::colorWithRed(0.15, 0.16, 0.18, 1);
  s.table->setBackgroundColor(UIColor::clearColor());
  s.table->layoutIfNeeded();
  auto cells = s.table->visibleCells();
  ASSERT_EQ(cells.size(), 2u);
  // A clear table shows what lies behind it through its rows.
  EXPECT_EQ(cells[0]->backgroundColor(), UIColor::clearColor());
  // A row given a colour keeps it; the others follow the table when it changes.
  cells[1]->setBackgroundColor(UIColor::whiteColor());
  s.table->setBackgroundColor(dark);
  s.table->setNeedsLayout();
  s.table->layoutIfNeeded();
  EXPECT_EQ(cells[0]->backgroundColor(), dark);
  EXPECT_EQ(cells[1]->backgroundColor(), UIColor::whiteColor());
  // The built-in labels are drawn on their cell's colour, and clear while the row is lit.
  cells[0]->textLabel()->setBackgroundColor(UIColor::whiteColor());
  s.table->setNeedsLayout();
  s.table->layoutIfNeeded();
  EXPECT_EQ(cells[0]->textLabel()->backgroundColor(), dark);
  cells[0]->setHighlighted(true);
  EXPECT_EQ(cells[0]->textLabel()->backgroundColor(), UIColor::clearColor());
  cells[0]->setHighlighted(false);
  EXPECT_EQ(cells[0]->textLabel()->backgroundColor(), dark);
  // A cell no table shows is white.
  EXPECT_EQ(UITableViewCell().backgroundColor(), UIColor::whiteColor());
}

TEST_F(UITableViewTest, TheSectionIndexJumpsToItsSection) {
  Stage s({numbered(20, "a"), numbered(20, "b"), numbered(20, "c")});
  s.rows->indexTitles = {"A", "B", "C"};
  s.table->layoutIfNeeded();
  auto index = s.table->sectionIndexView();
  ASSERT_TRUE(index);
  EXPECT_EQ(index->className(), "UITableViewIndex");
  CGRect f = index->convertRectToView(index->bounds(), nullptr);
  // With three titles, 5/6 of the index's height falls inside the third band (from 2/3 to 1), so
  // the tap goes to section 2. The offset becomes that section's top.
  ScreenDriver::tap(CGPointMake(CGRectGetMidX(f), CGRectGetMinY(f) + f.size.height * 5 / 6));
  EXPECT_EQ(s.table->contentOffset().y, s.table->rectForSection(2).origin.y);
}

// After one pump of the main loop, the index is the table's topmost subview and the last header C
// is just under it. setNeedsLayout then makes pump return at most 1.
TEST_F(UITableViewTest, FloatingHeadersAndTheIndexSettleInOneLayoutPass) {
  // Three short sections show three headers at once, over the cells and under the index.
  Stage s({{"a"}, {"b"}, {"c"}});
  s.rows->titles = {"A", "B", "C"};
  s.rows->indexTitles = {"A", "B", "C"};
  s.rows->logging = false;
  s.table->reloadData();
  MainLoop::pump();
  const auto& subs = s.table->subviews();
  ASSERT_GE(subs.size(), 4u);
  EXPECT_EQ(subs.back(), s.table->sectionIndexView());
  EXPECT_EQ(ScreenDriver::findText("C")->superview(), subs[subs.size() - 2]);
  // Laid out, the table asks for no further pass.
  s.table->setNeedsLayout();
  EXPECT_LE(MainLoop::pump(), 1);
}

// A 100-high table with no window and 50 rows alternating between identifiers A and B is scrolled
// from 0 to 1500 in steps of 10, with a layout after each step.
TEST_F(UITableViewTest, ReuseHandsOutCellsOfTheSameIdentifierPrepared) {
  class Tracked : public UITableViewCell {
   public:
    using UITableViewCell::UITableViewCell;
    void prepareForReuse() override {
      ++prepared;
      UITableViewCell::prepareForReuse();
    }
    int prepared = 0;
  };
  auto table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 100));
  // Before any layout the reuse queue is empty, so dequeuing returns null.
  EXPECT_EQ(table->dequeueReusableCellWithIdentifier("A"), nullptr);
  class Source : public UITableViewDataSource {
   public:
    long tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>&, long) override {
      return 50;
    }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(
        const std::shared_ptr<UITableView>& t, const NSIndexPath& ip) override {
      std::string id = ip.row % 2 ? "B" : "A";
      // A dequeued cell must carry the identifier it was asked for. Only when none comes back is a
      // new Tracked cell made.
      auto cell = std::dynamic_pointer_cast<Tracked>(t->dequeueReusableCellWithIdentifier(id));
      if (cell) {
        EXPECT_EQ(cell->reuseIdentifier(), id);
      }
      if (!cell) cell = std::make_shared<Tracked>(UITableViewCellStyle::Default, id);
      cells.insert(cell.get());
      return cell;
    }
    std::set<UITableViewCell*> cells;
  };
  auto source = std::make_shared<Source>();
  table->setDataSource(source);
  for (int y = 0; y <= 1500; y += 10) {
    table->setContentOffset({0, CGFloat(y)});
    table->layoutIfNeeded();
  }
  // About three rows of 44 fit in 100 points, so no more than six distinct cells are ever built
  // across two identifiers.
  EXPECT_LE(source->cells.size(), 6u);  // three rows on screen at a time, two kinds
  int prepared = 0;
  for (auto* c : source->cells) prepared += static_cast<Tracked*>(c)->prepared;
  // More than 25 preparations show that scrolling hands cells back through reuse, and that
  // prepareForReuse runs each time a cell is reused.
  EXPECT_GT(prepared, 25);
}

}  // namespace

namespace {

// A reused row that cleared everything from its content view, as the app's lists do, shows its
// text and picture again once given them: the standard views come back behind the app's own,
// and only those that have something to show.
TEST_F(UITableViewTest, StandardViewsTakenOutOfTheContentViewComeBackWithSomethingToShow) {
  auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Subtitle, "Cell");
  cell->setFrame(CGRectMake(0, 0, 320, 70));
  // The vector is copied first, since removing a subview changes the list being walked.
  for (const auto& sub : std::vector(cell->contentView()->subviews())) sub->removeFromSuperview();
  cell->prepareForReuse();
  // With no text and no image after reuse, layout puts none of the standard views back.
  cell->layoutIfNeeded();
  // Nothing to show: nothing comes back.
  EXPECT_TRUE(cell->contentView()->subviews().empty());

  // Handed out again, emptied and filled.
  cell->prepareForReuse();
  auto own = std::make_shared<UIView>(CGRectMake(0, 0, 320, 1));
  cell->contentView()->addSubview(own);
  cell->textLabel()->setText("市场动态");
  // An empty 60 by 60 image drawn at scale 1 gives the image view something to show.
  UIGraphicsBeginImageContextWithOptions(CGSizeMake(60, 60), false, 1);
  cell->imageView()->setImage(UIGraphicsGetImageFromCurrentImageContext());
  UIGraphicsEndImageContext();
  cell->layoutIfNeeded();
  const auto& shown = cell->contentView()->subviews();
  // The image view and text label come back behind the app's own view, in that order. The text
  // starts at x 80, to the right of the 60-point picture.
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0], cell->imageView());
  EXPECT_EQ(shown[1], cell->textLabel());
  EXPECT_EQ(shown[2], own);
  EXPECT_EQ(cell->textLabel()->frame().origin.x, 80);
  // The detail has no text: it stays out.
  EXPECT_FALSE(cell->detailTextLabel()->superview());
}

}  // namespace
