// A table screen over a model the test steers: what its delegates do with taps on linked items
// and more buttons, with scrolling over content exactly as tall as the table, with section
// headers in plain and grouped tables, and how the screen keeps its scroll position and picks
// its delegate.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Foundation/NSClass.h"
#include "Foundation/NSError.h"
#include "TableTestSupport.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"
#include "support/ui/ScreenDriver.h"
#include "uilib/navigator/ULNavigator.h"
#include "uilib/network/ULURLRequestQueue.h"
#include "uilib/style/ULDefaultStyleSheet.h"
#include "uilib/table/ULTableItem.h"
#include "uilib/table/ULTableItemCell.h"
#include "uilib/table/ULTableViewController.h"
#include "uilib/table/ULTableViewDelegate.h"
#include "uilib/views/ULTableHeaderView.h"

namespace {

// A model the test drives by hand. load records each call as its cache policy plus " more" when
// asked for more, so a call with 7 and more gives "7 more". When startsOnLoad is set, it then
// begins loading.
class StubModel : public ULModel {
 public:
  bool isLoaded() const override { return loaded; }
  bool isLoading() const override { return loading; }
  void load(int cachePolicy, bool more) override {
    loads.push_back(std::to_string(cachePolicy) + (more ? " more" : ""));
    if (startsOnLoad) start();
  }
  // The flag is set before the notice goes out, so whatever reacts to the notice reads the new
  // state.
  void start() {
    loading = true;
    didStartLoad();
  }
  void finish() {
    loading = false;
    loaded = true;
    didFinishLoad();
  }
  // By default the model is loaded and idle, and it starts loading as soon as load is called.
  bool loaded = true, loading = false, startsOnLoad = true;
  std::vector<std::string> loads;
};

Value objectValue(const std::shared_ptr<NSObject>& object) {
  return Value(object);
}

// A list screen over whatever data source the test hands it.
class ListScreen : public ULTableViewController {
  NS_CLASS(ListScreen, ULTableViewController)
 public:
  static inline std::shared_ptr<ULTableViewDataSource> next;
  static inline UITableViewStyle nextStyle = UITableViewStyle::Plain;
  static inline bool networkDelegate = false;
  static inline std::vector<std::string> refusedURLs;

  // The style is read when the screen is constructed, so nextStyle must be set before openList.
  ListScreen() : ULTableViewController(nextStyle) {}
  void createModel() override { setDataSource(next); }
  // With networkDelegate on, the screen gets the network-enabled delegate that the infinite-scroll
  // footer tests rely on; otherwise it gets the controller's own choice.
  std::shared_ptr<UITableViewDelegate> createDelegate() override {
    if (networkDelegate)
      return ULTableViewNetworkEnabledDelegate::create(self<ULTableViewController>(), false, true);
    return ULTableViewController::createDelegate();
  }
  // Answers false for exactly the URLs the test lists, so a tap on such an item does not navigate.
  bool shouldOpenURL(const std::string& url) override {
    return std::find(refusedURLs.begin(), refusedURLs.end(), url) == refusedURLs.end();
  }
};

// The screen item URLs lead to. Only its class is checked, to see which screen ended up on top.
class PlainItemScreen : public ULViewController {
  NS_CLASS(PlainItemScreen, ULViewController)
};

// A list that follows model changes as the test tells it: not at all, by reloading the whole
// table, or row by row.
class FollowingList : public ULListDataSource {
 public:
  enum class Follow { No, WholeTable, Row };
  using ULListDataSource::ULListDataSource;
  std::optional<ChangedPath> tableViewWillUpdateObject(const Table&, const Value&,
                                                       const NSIndexPath& path) override {
    return answer(path);
  }
  std::optional<ChangedPath> tableViewWillInsertObject(const Table&, const Value&,
                                                       const NSIndexPath& path) override {
    return answer(path);
  }
  std::optional<ChangedPath> tableViewWillRemoveObject(const Table&, const Value&,
                                                       const NSIndexPath& path) override {
    return answer(path);
  }
  Follow follow = Follow::No;

 private:
  // Choosing not to follow answers nullopt, and the table is left as it was. Row names the changed
  // path, while WholeTable answers an empty ChangedPath, which the test below sees reload the
  // whole table.
  std::optional<ChangedPath> answer(const NSIndexPath& path) const {
    if (follow == Follow::No) return std::nullopt;
    return follow == Follow::Row ? ChangedPath(path) : ChangedPath();
  }
};

// Sections of rows that follow model changes section by section: each change names the whole
// section of its path.
class FollowingSections : public ULTableViewDataSource {
 public:
  explicit FollowingSections(std::vector<std::vector<Value>> sections)
      : sections(std::move(sections)) {}
  long numberOfSectionsInTableView(const Table&) override { return long(sections.size()); }
  long tableViewNumberOfRowsInSection(const Table&, long section) override {
    // A section past the end has no rows, and a path past the end answers a nil Value, so the
    // table never indexes out of range.
    return section < long(sections.size()) ? long(sections[size_t(section)].size()) : 0;
  }
  Value tableViewObjectForRowAtIndexPath(const Table&, const NSIndexPath& path) override {
    if (path.section >= long(sections.size())) return {};
    const auto& rows = sections[size_t(path.section)];
    return path.row < long(rows.size()) ? rows[size_t(path.row)] : Value();
  }
  std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(
      const Table& table, const NSIndexPath& path) override {
    // The path is recorded before the base builds the cell, so the test can tell which sections
    // the table rebuilt.
    asked.push_back(path);
    return ULTableViewDataSource::tableViewCellForRowAtIndexPath(table, path);
  }
  std::optional<ChangedPath> tableViewWillUpdateObject(const Table&, const Value&,
                                                       const NSIndexPath& path) override {
    // Every change names its whole section, so a single notice makes the table redo all the rows
    // of that section.
    return ChangedPath(ULChangedPath::ofSection(path.section));
  }
  std::optional<ChangedPath> tableViewWillInsertObject(const Table&, const Value&,
                                                       const NSIndexPath& path) override {
    return ChangedPath(ULChangedPath::ofSection(path.section));
  }
  std::optional<ChangedPath> tableViewWillRemoveObject(const Table&, const Value&,
                                                       const NSIndexPath& path) override {
    return ChangedPath(ULChangedPath::ofSection(path.section));
  }
  std::vector<std::vector<Value>> sections;
  // The rows whose cells the table asked for.
  std::vector<NSIndexPath> asked;
};

// Told of taps through a selector.
class TapTarget : public NSObject {
 public:
  // Records each item it is sent, in order, so the test can count the sends and check which item
  // was sent.
  void tapped(const Value& item) { taps.push_back(item); }
  std::vector<Value> taps;
};

// The default sheet with a tint for plain section headers.
class TintedSheet : public ULDefaultStyleSheet {
  NS_CLASS(TintedSheet, ULDefaultStyleSheet)
 public:
  std::shared_ptr<UIColor> tint() { return UIColor::redColor(); }
};

}  // namespace

// Registering the classes lets the URL map build the screens from their class objects.
NS_CLASS_IMPLEMENTATION(ListScreen) {}
NS_CLASS_IMPLEMENTATION(PlainItemScreen) {}
NS_CLASS_IMPLEMENTATION(TintedSheet) {
  // The tint is published under the name the style lookup uses. Its presence is what turns on
  // custom headers in plain tables.
  c.property("tableHeaderTintColor", &TintedSheet::tint);
}

namespace {

class TableControllerTest : public TableTest {
 protected:
  // Each test starts from default static settings and a shown key window. Both URLs are mapped to
  // their screen classes on the navigator.
  void SetUp() override {
    TableTest::SetUp();
    ListScreen::next = nullptr;
    ListScreen::nextStyle = UITableViewStyle::Plain;
    ListScreen::networkDelegate = false;
    ListScreen::refusedURLs.clear();
    window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    window->makeKeyAndVisible();
    navigator = ULNavigator::navigator();
    navigator->URLMap().fromToViewController("zept-demo://list", &ListScreen::classObject());
    navigator->URLMap().fromToViewController("zept-demo://item", &PlainItemScreen::classObject());
  }
  void TearDown() override {
    // Cleared so that no data source stays held by the static field after the test.
    ListScreen::next = nullptr;
    TableTest::TearDown();
  }

  // Stores the source for createModel to pick up, opens the list by URL, then runs one turn of the
  // main loop and a layout so the cells exist. The result is null if the URL did not produce a
  // ListScreen.
  std::shared_ptr<ListScreen> openList(std::shared_ptr<ULTableViewDataSource> source) {
    ListScreen::next = std::move(source);
    auto screen = std::dynamic_pointer_cast<ListScreen>(ULOpenURLString("zept-demo://list"));
    MainLoop::advance(1);
    window->layoutIfNeeded();
    return screen;
  }

  std::shared_ptr<UIWindow> window;
  std::shared_ptr<ULBaseNavigator> navigator;
};

TEST_F(TableControllerTest, ARefusedURLSendsTheItemsSelectorToItsDelegate) {
  auto target = std::make_shared<TapTarget>();
  auto refused = ULTableTextItem::itemWithText("refused", "zept-demo://item");
  refused->setDelegate(target);
  // Both items send tapped: to the same target, so the count after the second tap shows whether
  // that tap sent anything.
  refused->setSelector(selector(target, &TapTarget::tapped, "tapped:"));
  auto opened = ULTableTextItem::itemWithText("opened", "zept-demo://item");
  opened->setDelegate(target);
  opened->setSelector(selector(target, &TapTarget::tapped, "tapped:"));
  ListScreen::refusedURLs = {"zept-demo://item"};
  auto screen = openList(ULListDataSource::dataSourceWithItems({objectValue(refused)}));
  ASSERT_NE(screen, nullptr);
  auto table = screen->tableView();
  // The screen refuses the item's URL, so the tap sends the item to its delegate instead, and the
  // list stays on top.
  ASSERT_TRUE(ScreenDriver::tap(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0))));
  MainLoop::advance(1);
  ASSERT_EQ(target->taps.size(), 1u);
  EXPECT_EQ(target->taps[0].object(), refused);
  EXPECT_EQ(navigator->topViewController(), screen);

  // Accepted, the URL opens and the selector is not sent.
  ListScreen::refusedURLs.clear();
  // With nothing refused, the second list's tap navigates to the item screen, and the target's
  // count stays at 1.
  auto other = openList(ULListDataSource::dataSourceWithItems({objectValue(opened)}));
  ASSERT_TRUE(ScreenDriver::tap(
      other->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0))));
  MainLoop::advance(1);
  EXPECT_EQ(target->taps.size(), 1u);
  EXPECT_NE(std::dynamic_pointer_cast<PlainItemScreen>(navigator->topViewController()), nullptr);
}

TEST_F(TableControllerTest, AMoreButtonWithoutAModelOfItsOwnLoadsTheControllersModel) {
  auto model = std::make_shared<StubModel>();
  auto more = ULTableSubtitleItem::itemWithTextSubtitle<ULTableMoreButton>("More", "20 of 45");
  auto source = ULListDataSource::dataSourceWithItems(
      {objectValue(ULTableTextItem::itemWithText("first")), objectValue(more)});
  source->setModel(model);
  auto screen = openList(source);
  ASSERT_NE(screen, nullptr);
  auto table = screen->tableView();
  auto path = NSIndexPath::indexPathForRow(1, 0);
  // The more button has no model of its own, so the tap loads the data source's model with "7
  // more". The item and its cell both show that loading has begun.
  ASSERT_TRUE(ScreenDriver::tap(table->cellForRowAtIndexPath(path)));
  EXPECT_EQ(model->loads, (std::vector<std::string>{"7 more"}));
  EXPECT_TRUE(more->isLoading());
  auto cell = std::dynamic_pointer_cast<ULTableMoreButtonCell>(table->cellForRowAtIndexPath(path));
  ASSERT_NE(cell, nullptr);
  EXPECT_TRUE(cell->animating());
  MainLoop::advance(1);
  // After one turn of the main loop the row is no longer selected.
  EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);

  // One with a model of its own loads that one.
  auto own = std::make_shared<StubModel>();
  more->setModel(own);
  // Cleared so the second tap starts from the same idle state as the first.
  more->setIsLoading(false);
  ASSERT_TRUE(ScreenDriver::tap(table->cellForRowAtIndexPath(path)));
  EXPECT_EQ(own->loads, (std::vector<std::string>{"7 more"}));
  // The button's own model takes the load, and the data source's model is not asked again.
  EXPECT_EQ(model->loads.size(), 1u);
}

TEST_F(TableControllerTest, ContentExactlyAsTallAsTheTableAsksForMoreOncePerLoad) {
  ListScreen::networkDelegate = true;
  auto model = std::make_shared<StubModel>();
  // Rows of text items without text are 20 high.
  std::vector<Value> rows;
  for (int i = 0; i < 10; ++i) rows.push_back(objectValue(ULTableTextItem::itemWithText("")));
  auto source = ULListDataSource::dataSourceWithItems(rows);
  source->setModel(model);
  auto screen = openList(source);
  ASSERT_NE(screen, nullptr);
  auto table = screen->tableView();
  // Ten empty text rows of 20 give 200, plus another 40 in the content size.
  ASSERT_EQ(table->contentSize().height, 10 * 20 + 40);
  // Taller than its content: at the top nothing is asked.
  table->setContentOffset(CGPointMake(0, 1));
  // The table is taller than its content, so coming back to the top does not count as reaching the
  // end, and nothing loads.
  table->setContentOffset(CGPointMake(0, 0));
  EXPECT_TRUE(model->loads.empty());

  CGRect frame = table->frame();
  // With the frame exactly as tall as the content, the top is also the bottom, so scrolling back
  // to offset 0 reaches the end and asks for more.
  frame.size.height = table->contentSize().height;
  table->setFrame(frame);
  table->setContentOffset(CGPointMake(0, 1));
  table->setContentOffset(CGPointMake(0, 0));
  EXPECT_EQ(model->loads, (std::vector<std::string>{"7 more"}));
  auto footer =
      std::dynamic_pointer_cast<ULTableFooterInfiniteScrollView>(table->tableFooterView());
  ASSERT_NE(footer, nullptr);
  EXPECT_TRUE(footer->loading());
  table->setContentOffset(CGPointMake(0, 1));
  // The model is still loading, so reaching the end again asks for nothing more.
  EXPECT_EQ(model->loads.size(), 1u);
  model->finish();
  EXPECT_FALSE(footer->loading());
  table->setContentOffset(CGPointMake(0, 0));
  // Once the load finishes, the spinner stops and the next arrival at the end loads again, which
  // makes 2.
  EXPECT_EQ(model->loads.size(), 2u);
}

TEST_F(TableControllerTest, SectionHeadersArePlainTablesOnlyAndOnlyWithATint) {
  auto source = ULSectionedDataSource::dataSourceWithItems(
      {{objectValue(ULTableTextItem::itemWithText("a"))},
       {objectValue(ULTableTextItem::itemWithText("b"))}},
      {"First", ""});
  auto screen = openList(source);
  ASSERT_NE(screen, nullptr);
  auto table = screen->tableView();
  auto delegate = table->delegate().lock();
  ASSERT_NE(delegate, nullptr);
  // The default sheet has no tint: no custom headers.
  EXPECT_EQ(delegate->tableViewViewForHeaderInSection(table, 0), nullptr);

  // The delegate reads the global sheet on each call, so swapping the sheet takes effect without
  // reopening the screen.
  ULStyleSheet::setGlobalStyleSheet(std::make_shared<TintedSheet>());
  auto header = std::dynamic_pointer_cast<ULTableHeaderView>(
      delegate->tableViewViewForHeaderInSection(table, 0));
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->label()->text(), "First");
  // The same header view comes back on the next call with its alpha reset to 1. This undoes any
  // fade it was given.
  header->setAlpha(0.2);
  EXPECT_EQ(delegate->tableViewViewForHeaderInSection(table, 0), header);
  EXPECT_EQ(header->alpha(), 1);
  EXPECT_EQ(delegate->tableViewViewForHeaderInSection(table, 1), nullptr);  // untitled

  // The same source in a grouped table gets no custom header, even with the tint.
  ListScreen::nextStyle = UITableViewStyle::Grouped;
  auto grouped = openList(source);
  auto groupedTable = grouped->tableView();
  ASSERT_EQ(groupedTable->style(), UITableViewStyle::Grouped);
  EXPECT_EQ(groupedTable->delegate().lock()->tableViewViewForHeaderInSection(groupedTable, 0),
            nullptr);
}

TEST_F(TableControllerTest, GroupedVariableHeightHeadersAre35WithATitleAnd1Without) {
  ListScreen::nextStyle = UITableViewStyle::Grouped;
  auto titled = ULSectionedDataSource::dataSourceWithItems(
      {{objectValue(ULTableTextItem::itemWithText("a"))},
       {objectValue(ULTableTextItem::itemWithText("b"))}},
      {"First", ""});
  auto screen = openList(titled);
  ASSERT_NE(screen, nullptr);
  auto table = screen->tableView();
  ULTableViewGroupedVarHeightDelegate delegate(screen);
  // For this grouped variable-height delegate, a titled section's header is 35 high and an
  // untitled one is 1.
  EXPECT_EQ(delegate.tableViewHeightForHeaderInSection(table, 0), 35);
  EXPECT_EQ(delegate.tableViewHeightForHeaderInSection(table, 1), 1);
  // A data source without titles at all: untitled.
  table->setDataSource(
      ULListDataSource::dataSourceWithItems({objectValue(ULTableTextItem::itemWithText("a"))}));
  // A list source has no section titles at all, so its one section counts as untitled and gets 1.
  EXPECT_EQ(delegate.tableViewHeightForHeaderInSection(table, 0), 1);
}

TEST_F(TableControllerTest, VariableHeightRowsTakeEffectAtTheNextDisplay) {
  auto model = std::make_shared<StubModel>();
  auto source = ULListDataSource::dataSourceWithItems(
      {objectValue(ULTableTextItem::itemWithText(std::string(300, 'x')))});
  source->setModel(model);
  auto screen = openList(source);
  ASSERT_NE(screen, nullptr);
  auto table = screen->tableView();
  const auto& delegate = *screen->tableDelegate();
  // The exact type is checked, since a subclass would not do: the screen starts with the plain
  // delegate and 44-point rows, even for 300 characters of text.
  EXPECT_EQ(typeid(delegate), typeid(ULTableViewDelegate));
  EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)).size.height, 44);

  screen->setVariableHeightRows(true);
  // The new setting takes effect only when the model next finishes loading. Then the delegate is
  // replaced by the variable-height one and the long row grows past 44.
  model->start();
  model->finish();
  EXPECT_NE(std::dynamic_pointer_cast<ULTableViewVarHeightDelegate>(screen->tableDelegate()),
            nullptr);
  EXPECT_GT(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)).size.height, 44);
}

TEST_F(TableControllerTest, TheScrollPositionIsKeptAndRestoredWithinTheContent) {
  std::vector<Value> rows;
  for (int i = 0; i < 30; ++i) rows.push_back(objectValue(ULTableTextItem::itemWithText("row")));
  auto screen = openList(ULListDataSource::dataSourceWithItems(rows));
  ASSERT_NE(screen, nullptr);
  auto table = screen->tableView();
  CGFloat end = table->contentSize().height - table->bounds().size.height;
  ASSERT_GT(end, 100);
  table->setContentOffset(CGPointMake(0, 100));
  auto state = makeDictionary();
  // The scroll offset is saved under "scrollOffsetY".
  EXPECT_TRUE(screen->persistView(state));
  EXPECT_EQ(state->objectForKey("scrollOffsetY").doubleValue(), 100);

  struct Case {
    double saved, from, expected;
  };
  // A restored offset is clamped between 0 and the end. 100 stays at 100 and 1e6 becomes end,
  // while a saved 0 leaves the offset where it was, so scrolling from 50 stays at 50.
  for (auto c : std::vector<Case>{{100, 0, 100}, {1e6, 0, end}, {0, 50, 50}}) {
    table->setContentOffset(CGPointMake(0, c.from));
    screen->restoreView(makeDictionary({{"scrollOffsetY", Value(c.saved)}}));
    EXPECT_EQ(table->contentOffset().y, c.expected) << c.saved;
  }

  // Content shorter than the table stays at its top.
  auto shortList = openList(
      ULListDataSource::dataSourceWithItems({objectValue(ULTableTextItem::itemWithText("one"))}));
  shortList->restoreView(makeDictionary({{"scrollOffsetY", Value(100.0)}}));
  // When the content is shorter than the table, the end is below 0, and the offset stays at the
  // top.
  EXPECT_EQ(shortList->tableView()->contentOffset().y, 0);
}

TEST_F(TableControllerTest, TextCellsScrolledOffAreReusedForTheRowsComingOn) {
  std::vector<Value> rows;
  for (int i = 0; i < 40; ++i)
    rows.push_back(objectValue(ULTableTextItem::itemWithText("row " + std::to_string(i))));
  auto screen = openList(ULListDataSource::dataSourceWithItems(rows));
  ASSERT_NE(screen, nullptr);
  auto table = screen->tableView();
  size_t shown = table->visibleCells().size();
  // This scrolls to the very bottom, so the last row must be on screen.
  table->setContentOffset(
      CGPointMake(0, table->contentSize().height - table->bounds().size.height));
  table->layoutIfNeeded();
  auto last = std::dynamic_pointer_cast<ULTableTextItemCell>(
      table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(39, 0)));
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->textLabel()->text(), "row 39");
  // The count of visible cells stays within one of the first screen's count after the scroll.
  EXPECT_LE(table->visibleCells().size(), shown + 1);
}

TEST_F(TableControllerTest, TheFooterKeepsSpinningAfterAFailedLoadAndStopsAfterOneThatFinishes) {
  ListScreen::networkDelegate = true;
  auto model = std::make_shared<StubModel>();
  auto source =
      ULListDataSource::dataSourceWithItems({objectValue(ULTableTextItem::itemWithText(""))});
  source->setModel(model);
  auto screen = openList(source);
  ASSERT_NE(screen, nullptr);
  auto table = screen->tableView();
  auto footer =
      std::dynamic_pointer_cast<ULTableFooterInfiniteScrollView>(table->tableFooterView());
  ASSERT_NE(footer, nullptr);
  CGRect frame = table->frame();
  frame.size.height = table->contentSize().height;
  table->setFrame(frame);
  table->setContentOffset(CGPointMake(0, 1));
  ASSERT_TRUE(footer->loading());
  // The stub only changes its flags in start and finish, so the test clears the loading flag
  // itself before reporting the failure.
  model->loading = false;
  model->didFailLoadWithError(NSError::errorWithDomain("ulkit.network", 1));
  // A failed load leaves the footer spinning. Only a load that finishes stops it.
  EXPECT_TRUE(footer->loading());
  model->start();
  model->finish();
  EXPECT_FALSE(footer->loading());
}

TEST_F(TableControllerTest, ANewBannerSlidesInWhileTheOldOneFadesOut) {
  auto screen = openList(
      ULListDataSource::dataSourceWithItems({objectValue(ULTableTextItem::itemWithText("row"))}));
  ASSERT_NE(screen, nullptr);
  auto table = screen->tableView();
  // The banner height comes from the style sheet by selector name, and it must be positive for the
  // checks below to mean anything.
  CGFloat height = CGFloat(
      ULStyleSheet::globalStyleSheet()->performSelector("tableBannerViewHeight").doubleValue());
  ASSERT_GT(height, 0);
  auto first = std::make_shared<UIView>(), second = std::make_shared<UIView>();
  screen->setTableBannerView(first);
  // The table's bottom inset and its scroll indicator inset both grow by the banner height. This
  // keeps the last rows visible above the banner.
  EXPECT_EQ(table->contentInset().bottom, height);
  EXPECT_EQ(table->scrollIndicatorInsets().bottom, height);
  CGRect frame = table->frame();
  // The banner lies along the table's bottom edge, as wide as the table. It is added beside the
  // table, not inside it, and it does not take touches.
  EXPECT_TRUE(CGRectEqualToRect(
      first->frame(),
      CGRectMake(frame.origin.x, CGRectGetMaxY(frame) - height, frame.size.width, height)));
  EXPECT_EQ(first->superview(), table->superview());
  EXPECT_FALSE(first->isUserInteractionEnabled());

  screen->setTableBannerView(second);
  // The old banner fades to alpha 0 but stays in the view tree until the 0.35 seconds of the
  // animation have passed.
  EXPECT_EQ(first->alpha(), 0);
  EXPECT_NE(first->superview(), nullptr);  // still fading
  EXPECT_TRUE(CGRectEqualToRect(second->frame(), screen->rectForBannerView()));
  MainLoop::advance(0.35);
  EXPECT_EQ(first->superview(), nullptr);
  EXPECT_EQ(second->superview(), table->superview());

  // Passing false removes the banner at once, with no fade, and the bottom inset drops back to 0.
  screen->setTableBannerView(nullptr, false);
  EXPECT_EQ(second->superview(), nullptr);
  EXPECT_EQ(table->contentInset().bottom, 0);
}

TEST_F(TableControllerTest, ACellMenuSlidesTheContentAsideUntilTheTableScrolls) {
  std::vector<Value> rows;
  for (int i = 0; i < 30; ++i) rows.push_back(objectValue(ULTableTextItem::itemWithText("row")));
  auto screen = openList(ULListDataSource::dataSourceWithItems(rows));
  ASSERT_NE(screen, nullptr);
  auto table = screen->tableView();
  auto cell = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0));
  ASSERT_NE(cell, nullptr);
  auto content = cell->contentView();
  CGFloat width = content->frame().size.width;
  auto label = cell->textLabel();
  CGFloat x = label->frame().origin.x;
  auto menu = std::make_shared<UIView>(content->bounds());
  // The menu goes in front of the cell's content, and the label slides left by the full content
  // width.
  screen->showMenu(menu, cell, false);
  EXPECT_EQ(screen->menuView(), menu);
  EXPECT_EQ(content->subviews().front(), menu);
  EXPECT_EQ(label->frame().origin.x, x - width);

  // Any scroll closes the menu. The label slides back at once, but the menu view stays until its
  // 0.25-second slide ends.
  table->setContentOffset(CGPointMake(0, 10));
  EXPECT_EQ(screen->menuView(), nullptr);
  EXPECT_EQ(label->frame().origin.x, x);
  EXPECT_EQ(menu->superview(), content);  // sliding back
  MainLoop::advance(0.25);
  EXPECT_EQ(menu->superview(), nullptr);
}

// The texts a section of the table shows, row by row.
std::vector<std::string> rowTexts(const std::shared_ptr<UITableView>& table, long section = 0) {
  std::vector<std::string> out;
  for (long row = 0; row < table->numberOfRowsInSection(section); ++row) {
    auto cell = std::dynamic_pointer_cast<ULTableTextItemCell>(
        table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, section)));
    // "(no cell)" stands for a row with no cell, or one that is not a text item cell, so the count
    // of rows is still kept.
    out.push_back(cell ? cell->textLabel()->text() : "(no cell)");
  }
  return out;
}

TEST_F(TableControllerTest, AModelChangeTouchesTheTableOnlyAsTheDataSourceAnswers) {
  using Rows = std::vector<std::string>;
  using Follow = FollowingList::Follow;
  // Each case gives how the source follows changes and what the table must show after "c" is
  // inserted.
  struct Case {
    const char* name;
    Follow follow;
    Rows afterInsert;
  } cases[] = {
      // No answer: the table shows what it showed, the new object is not there.
      {"no answer", Follow::No, {"a", "b"}},
      {"the whole table", Follow::WholeTable, {"a", "b", "c"}},
      {"a row", Follow::Row, {"a", "b", "c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto source = std::make_shared<FollowingList>(
        std::vector<Value>{objectValue(ULTableTextItem::itemWithText("a")),
                           objectValue(ULTableTextItem::itemWithText("b"))});
    source->follow = c.follow;
    auto screen = openList(source);
    ASSERT_NE(screen, nullptr);
    auto table = screen->tableView();
    ASSERT_EQ(rowTexts(table), (Rows{"a", "b"}));

    Value added = objectValue(ULTableTextItem::itemWithText("c"));
    // The item goes straight into the source, and only the notice tells the table. Without an
    // answer the table keeps its count of 2, so "c" never shows.
    source->items().push_back(added);
    source->didInsertObject(added, NSIndexPath::indexPathForRow(2, 0));
    table->layoutIfNeeded();
    EXPECT_EQ(rowTexts(table), c.afterInsert);

    // An object changed in place: the row shows the change only when the data source answers.
    auto first = source->items()[0].object<ULTableTextItem>();
    first->setText("A");
    source->didUpdateObject(source->items()[0], NSIndexPath::indexPathForRow(0, 0));
    table->layoutIfNeeded();
    // The text changed inside the object, yet the row shows "A" only when the source answered the
    // update.
    EXPECT_EQ(rowTexts(table).front(), c.follow == Follow::No ? "a" : "A");
  }
}

// A data source that answers with a whole section: the table inserts, reloads and deletes
// that section, shows each change, and asks for the cells of no other section.
TEST_F(TableControllerTest, AModelChangeOfAWholeSectionChangesThatSection) {
  // Each change in this test names a whole section, so the checks look at which sections the table
  // asked cells for, as well as what it shows.
  auto text = [](const char* t) { return objectValue(ULTableTextItem::itemWithText(t)); };
  auto source = std::make_shared<FollowingSections>(
      std::vector<std::vector<Value>>{{text("a1"), text("a2")}, {text("b1")}});
  auto screen = openList(source);
  ASSERT_NE(screen, nullptr);
  auto table = screen->tableView();
  auto shown = [&] {
    std::vector<std::vector<std::string>> out;
    for (long section = 0; section < table->numberOfSections(); ++section)
      out.push_back(rowTexts(table, section));
    return out;
  };
  using Shown = std::vector<std::vector<std::string>>;
  ASSERT_EQ(shown(), (Shown{{"a1", "a2"}, {"b1"}}));

  // The sections whose cells the table asked for since the last look.
  auto askedSections = [&] {
    std::set<long> out;
    for (const auto& path : source->asked) out.insert(path.section);
    source->asked.clear();
    return out;
  };
  // This drops the requests from the first display, so only those caused by each change are
  // counted.
  askedSections();

  source->sections.push_back({text("c1"), text("c2")});
  // Inserting the first row of new section 2 inserts the whole section, and only its cells are
  // built.
  source->didInsertObject(source->sections[2][0], NSIndexPath::indexPathForRow(0, 2));
  table->layoutIfNeeded();
  EXPECT_EQ(askedSections(), (std::set<long>{2}));
  EXPECT_EQ(shown(), (Shown{{"a1", "a2"}, {"b1"}, {"c1", "c2"}}));

  // Two rows of the first section change; the one change names the section, both show.
  askedSections();
  source->sections[0][0].object<ULTableTextItem>()->setText("A1");
  source->sections[0][1].object<ULTableTextItem>()->setText("A2");
  // One notice for the first row reloads section 0, so the second row's new text shows as well.
  source->didUpdateObject(source->sections[0][0], NSIndexPath::indexPathForRow(0, 0));
  table->layoutIfNeeded();
  EXPECT_EQ(askedSections(), (std::set<long>{0}));
  EXPECT_EQ(shown(), (Shown{{"A1", "A2"}, {"b1"}, {"c1", "c2"}}));

  askedSections();
  Value gone = source->sections[1][0];
  source->sections.erase(source->sections.begin() + 1);
  // Deleting section 1 builds no cells, and the section that was 2 moves up to 1.
  source->didDeleteObject(gone, NSIndexPath::indexPathForRow(0, 1));
  table->layoutIfNeeded();
  EXPECT_EQ(askedSections(), (std::set<long>{}));
  EXPECT_EQ(shown(), (Shown{{"A1", "A2"}, {"c1", "c2"}}));
}

}  // namespace
