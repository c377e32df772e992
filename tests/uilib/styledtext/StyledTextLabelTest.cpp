// The styled-text label on a shown window with the global navigator: a screen opened by URL
// shows bold and italic runs, a picture from the local content server and a link that wraps;
// touching the link highlights both its pieces and the release opens its screen; in a table
// the tap opens the link and selects no row.  Insets, classes without states, copying, the
// table's pinned origin, shadows and reloading with a first responder.
#include <gtest/gtest.h>

#include "StyledTextSupport.h"
#include "UIKit/UIApplicationDriver.h"
#include "UIKit/UIEventDriver.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIPasteboard.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITableViewCell.h"
#include "UIKit/UITextField.h"
#include "UIKit/UIWindow.h"
#include "server/ContentServer.h"
#include "support/ui/GoldenImage.h"
#include "support/ui/ScreenDriver.h"
#include "uilib/navigator/ULBaseViewController.h"
#include "uilib/navigator/ULNavigator.h"
#include "uilib/network/ULURLRequestQueue.h"
#include "uilib/style/ULStyleSheet.h"
#include "uilib/styledtext/ULStyledTextLabel.h"
#include "uilib/styledtext/ULTableView.h"
#include "uilib/views/UIView+ULCategory.h"

namespace {

// Set in SetUp from the content server's address before any StyledScreen is opened, because
// loadView builds its image source from it.
std::string gCoverURL;

// The screen "zept-demo://styled" shows: one styled label at the top.
class StyledScreen : public ULViewController {
  NS_CLASS(StyledScreen, ULViewController)
 public:
  // The base loadView runs first, so view() exists when the label is added to it.
  void loadView() override {
    ULViewController::loadView();
    setTitle("styled");
    label = std::make_shared<ULStyledTextLabel>(CGRectMake(0, 0, 320, 200));
    label->setAccessibilityIdentifier("styled");
    label->setHtml("Plain <b>bold</b> and <i>italic</i> runs, a cover <img src=\"" + gCoverURL +
                   "\" width=\"40\" height=\"40\"/> and a link to <a "
                   "href=\"zept-demo://item/7\">the seventh item of the list of the day's top "
                   "news</a>, then text after it.");
    view()->addSubview(label);
  }
  // Kept public so a test can reach the label after the navigator builds the screen from its URL.
  std::shared_ptr<ULStyledTextLabel> label;
};
NS_CLASS_IMPLEMENTATION(StyledScreen) {}

class ItemScreen : public ULViewController {
  NS_CLASS(ItemScreen, ULViewController)
 public:
  static std::shared_ptr<ItemScreen> initWithId(int itemId, const ValueDictionary&) {
    auto screen = std::make_shared<ItemScreen>();
    screen->setTitle(std::to_string(itemId));
    return screen;
  }
};
NS_CLASS_IMPLEMENTATION(ItemScreen) {
  c.initializer("initWithId:query:", &ItemScreen::initWithId);
}

// Records the URLs the navigator is asked to open and lets none open.
struct AskedURLs : ULNavigatorDelegate {
  bool navigatorShouldOpenURL(ULBaseNavigator&, const NSURL& url) override {
    asked.push_back(url.absoluteString());
    // Returning false stops every open, so the tests count link taps without any screen being
    // pushed.
    return false;
  }
  std::vector<std::string> asked;
};

class StyledTextLabelTest : public StyledTextTest {
 protected:
  void SetUp() override {
    // The server starts before its URL is read for gCoverURL. The window is made key and visible
    // before tests touch or composite it. The URL map entries let ULOpenURLString and link taps
    // find their screens.
    StyledTextTest::SetUp();
    server.start();
    gCoverURL = server.url("/img/sample/cover.png");
    window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    window->makeKeyAndVisible();
    auto& map = ULNavigator::navigator()->URLMap();
    map.fromToViewController("zept-demo://styled", &StyledScreen::classObject());
    map.fromToViewController("zept-demo://item/(initWithId:)", &ItemScreen::classObject());
  }
  // The middle of a frame of the label's text, in window coordinates.
  static CGPoint onScreen(const ULStyledTextLabel& label, const ULStyledFrame& frame) {
    // Frame bounds are in the text's own coordinates, so the label's position on screen and its
    // top and left insets are added to the frame's centre.
    return CGPointMake(
        screenViewX(label) + label.contentInset().left + CGRectGetMidX(frame.bounds()),
        screenViewY(label) + label.contentInset().top + CGRectGetMidY(frame.bounds()));
  }
  static std::shared_ptr<ULStyledImageNode> cover(const ULStyledTextLabel& label) {
    // Walks only the root node and the siblings after it, not their children. Returns null if none
    // of them is an image.
    for (auto node = label.text()->rootNode(); node; node = node->nextSibling()) {
      if (auto image = std::dynamic_pointer_cast<ULStyledImageNode>(node)) return image;
    }
    return nullptr;
  }
  static std::shared_ptr<ULStyledLinkNode> firstLink(const ULStyledText& text) {
    for (auto node = text.rootNode(); node; node = node->nextSibling()) {
      if (auto link = std::dynamic_pointer_cast<ULStyledLinkNode>(node)) return link;
    }
    return nullptr;
  }

  zept::server::ContentServer server;
  std::shared_ptr<UIWindow> window;
};

TEST_F(StyledTextLabelTest, AStyledScreenShowsItsPictureAndItsWrappedLinkOpensTheItem) {
  TextMeasurer::setCurrent(nullptr);  // the bundled font, for a readable picture
  auto screen = std::dynamic_pointer_cast<StyledScreen>(ULOpenURLString("zept-demo://styled"));
  ASSERT_NE(screen, nullptr);
  MainLoop::advance(1);  // the push ends and the request queue goes on
  auto label = screen->label;
  // Composites once before waiting. runUntil then runs the loop until the cover node holds an
  // image and reports false if it never does.
  window->compositeFrame();
  ASSERT_TRUE(MainLoop::runUntil([&] { return cover(*label) && cover(*label)->image(); }));
  MainLoop::pump();
  // Exactly one request for the cover, even though the window is laid out and composited more than
  // once.
  EXPECT_EQ(server.requests("/img/sample/cover.png").size(), 1u);
  std::string dump = window->dump();
  EXPECT_NE(dump.find("ULStyledTextLabel frame=(0 0; 320 200)"), std::string::npos) << dump;
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "styled_label"));

  auto link = firstLink(*label->text());
  ASSERT_NE(link, nullptr);
  auto first = std::dynamic_pointer_cast<ULStyledInlineFrame>(label->text()->getFrameForNode(link));
  ASSERT_NE(first, nullptr);
  auto second = first->inlineNextFrame();
  ASSERT_NE(second, nullptr) << "the link wraps onto a second line";
  // The same selector gives the normal style in state 0 and the pressed style in state 1. The
  // checks below compare the frames' styles with these two.
  auto normal = ULStyleSheet::globalStyleSheet()->styleWithSelector("linkText:", 0);
  auto pressed = ULStyleSheet::globalStyleSheet()->styleWithSelector("linkText:", 1);
  EXPECT_EQ(first->style(), normal);

  // Touches the piece on the second line. Both pieces belong to one link node, so both must switch
  // to pressed.
  CGPoint point = onScreen(*label, *second);
  ASSERT_TRUE(UIEventDriver::touchDown(point));
  EXPECT_EQ(first->style(), pressed);
  EXPECT_EQ(second->style(), pressed);
  EXPECT_EQ(label->highlightedNode(), link);
  // Releasing at the same point returns both pieces to normal. No delegate is set here, so the
  // link's URL opens ItemScreen, whose title "7" the top controller shows.
  ASSERT_TRUE(UIEventDriver::touchUp(point));
  MainLoop::pump();
  EXPECT_EQ(first->style(), normal);
  EXPECT_EQ(second->style(), normal);
  auto top = ULNavigator::navigator()->topViewController();
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->title(), "7");
}

TEST_F(StyledTextLabelTest, APictureThatFailsOrIsCutShortLeavesTheDefault) {
  UIGraphicsBeginImageContextWithOptions(CGSizeMake(4, 4), true, 1);
  auto fallback = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  for (std::string query : {"/img/sample/nothing.gif", "/img/sample/short.png?length=60"}) {
    SCOPED_TRACE(query);
    // server.requests is looked up by path, so the query is cut off before the "?".
    std::string path = query.substr(0, query.find('?'));
    auto label = std::make_shared<ULStyledTextLabel>(CGRectMake(0, 0, 320, 100));
    window->addSubview(label);
    label->setHtml("x <img src=\"" + server.url(query) + "\" width=\"20\" height=\"20\"/> y");
    auto image =
        std::dynamic_pointer_cast<ULStyledImageNode>(label->text()->rootNode()->nextSibling());
    ASSERT_NE(image, nullptr);
    // The default image is set before layout and before the response arrives.
    image->setDefaultImage(fallback);
    label->layoutIfNeeded();
    label->text()->layoutIfNeeded();
    // Waits until the request reaches the server, then half a second for its response to be
    // handled. The node must end with no image and the same default.
    ASSERT_TRUE(MainLoop::runUntil([&] { return !server.requests(path).empty(); }));
    ScreenDriver::wait(0.5);
    EXPECT_EQ(image->image(), nullptr);
    EXPECT_EQ(image->defaultImage(), fallback);
    window->compositeFrame();  // draws the default without fault
    label->removeFromSuperview();
  }
}

TEST_F(StyledTextLabelTest, InsetsNarrowTheTextAndWidenTheFittingSize) {
  auto label = std::make_shared<ULStyledTextLabel>(CGRectMake(0, 0, 300, 100));
  label->setFont(UIFont::systemFontOfSize(20));
  label->setHtml("aaaa <b>bbbb</b>");
  // Insets of 5 left and right leave 300 − 10 = 290 for the text.
  label->setContentInset(UIEdgeInsetsMake(10, 5, 10, 5));
  window->addSubview(label);
  CGSize fits = label->sizeThatFits(CGSizeZero);
  EXPECT_EQ(label->text()->width(), 290);
  // The fitting size adds the insets back: 10 to the width and 10 + 10 to the height.
  EXPECT_EQ(fits.width, label->text()->width() + 10);
  EXPECT_EQ(fits.height, label->text()->height() + 20);
}

TEST_F(StyledTextLabelTest, OnlyLinksWithAStatefulStyleHighlightAndOpen) {
  auto delegate = std::make_shared<AskedURLs>();
  ULNavigator::navigator()->setDelegate(delegate);
  struct Case {
    const char* markup;
    bool opens;
  };
  const Case cases[] = {
      {"<a href=\"zept-demo://item/1\">link</a> x", true},
      {"<span class=\"plainLink\"><a href=\"zept-demo://item/2\">link</a></span> x", true},
      {"<button href=\"zept-demo://item/3\">button</button> x", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.markup);
    delegate->asked.clear();
    auto label = std::make_shared<ULStyledTextLabel>(CGRectMake(0, 100, 320, 60));
    label->setHtml(c.markup);
    window->addSubview(label);
    label->layoutIfNeeded();
    // The label's top is at 100, so y 108 and x 10 fall on the "link" or "button" word at the
    // start of the first line.
    ASSERT_TRUE(UIEventDriver::touchDown(CGPointMake(10, 108)));
    // A node is highlighted exactly when the case opens. The button case gets no highlight.
    EXPECT_EQ(label->highlightedNode() != nullptr, c.opens);
    ASSERT_TRUE(UIEventDriver::touchUp(CGPointMake(10, 108)));
    // The delegate refuses every open, so a link that opens is counted once and no screen is
    // pushed.
    EXPECT_EQ(delegate->asked.size(), c.opens ? 1u : 0u);
    label->removeFromSuperview();
  }
  // A span whose class takes no state makes its link no target either.
  auto label = std::make_shared<ULStyledTextLabel>(CGRectMake(0, 100, 320, 60));
  auto text = ULStyledText::textFromXHTML("<a href=\"zept-demo://item/4\">link</a> x");
  // In this markup the root node is the link itself, so the bigText class is set on the link. With
  // that class the tap highlights nothing and asks nothing.
  std::static_pointer_cast<ULStyledElement>(text->rootNode())->setClassName("bigText");
  label->setText(text);
  window->addSubview(label);
  delegate->asked.clear();
  ScreenDriver::tap(CGPointMake(10, 108));
  EXPECT_EQ(label->highlightedNode(), nullptr);
  EXPECT_TRUE(delegate->asked.empty());
}

TEST_F(StyledTextLabelTest, CopyPutsThePlainTextOnTheGeneralPasteboard) {
  auto label = std::make_shared<ULStyledTextLabel>(CGRectMake(0, 0, 320, 60));
  label->setHtml("a<b>b</b>c <a href=\"zept-demo://item/1\">d</a>");
  // Copying drops all markup, including the link's, and keeps its text, giving "abc d".
  label->copy();
  EXPECT_EQ(UIPasteboard::generalPasteboard()->dataForPasteboardType("public.utf8-plain-text"),
            "abc d");
  // html() here returns the same plain text, not the markup that was set.
  EXPECT_EQ(label->html(), "abc d");
}

TEST_F(StyledTextLabelTest, LinksAndLinesAreAccessibilityElementsOnScreen) {
  // At 100 wide with the 20-point font, "aaaa bbbb " fills the first line. "cccc " and the link
  // "dd" share the second line.
  auto label = std::make_shared<ULStyledTextLabel>(CGRectMake(10, 50, 100, 100));
  label->setFont(UIFont::systemFontOfSize(20));
  label->setHtml("aaaa bbbb cccc <a href=\"zept-demo://item/1\">dd</a>");
  window->addSubview(label);
  label->layoutIfNeeded();
  // Each line's plain text is one element and the link is a separate one, giving three.
  ASSERT_EQ(label->accessibilityElementCount(), 3);
  auto first = label->accessibilityElementAtIndex(0);
  EXPECT_EQ(first->accessibilityLabel(), "aaaa bbbb ");
  EXPECT_EQ(first->accessibilityTraits(), UIAccessibilityTraitStaticText);
  // The label sits at (10, 50) on the window, so the first line's frame starts there.
  EXPECT_EQ(first->accessibilityFrame().origin.x, 10);
  EXPECT_EQ(first->accessibilityFrame().origin.y, 50);
  EXPECT_EQ(label->accessibilityElementAtIndex(1)->accessibilityLabel(), "cccc ");
  auto link = label->accessibilityElementAtIndex(2);
  EXPECT_EQ(link->accessibilityLabel(), "dd");
  EXPECT_EQ(link->accessibilityTraits(), UIAccessibilityTraitLink);
  EXPECT_GT(link->accessibilityFrame().size.width, 0);
  EXPECT_EQ(label->indexOfAccessibilityElement(link), 2);
}

// ---- in a table

class LinkTable : public UITableViewDataSource, public UITableViewDelegate {
 public:
  // rows starts at 3; a test can lower it before the table asks.
  long tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>&, long) override {
    return rows;
  }
  std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(
      const std::shared_ptr<UITableView>&, const NSIndexPath& ip) override {
    auto cell = std::make_shared<UITableViewCell>();
    auto label = std::make_shared<ULStyledTextLabel>(CGRectMake(0, 0, 320, 44));
    // Every row's label starts with the same link, so a tap near the left of any row lands on
    // "seven".
    label->setHtml("<a href=\"zept-demo://item/7\">seven</a> row " + std::to_string(ip.row));
    cell->contentView()->addSubview(label);
    // Each time row 0's cell is made, a new field is created and stored, replacing the one kept
    // before.
    if (withField && ip.row == 0) {
      field = std::make_shared<UITextField>(CGRectMake(200, 0, 100, 44));
      cell->contentView()->addSubview(field);
    }
    return cell;
  }
  void tableViewDidSelectRowAtIndexPath(const std::shared_ptr<UITableView>&,
                                        const NSIndexPath& ip) override {
    // Records only rows the table selects; a tap on a link must add nothing here.
    selected.push_back(ip.row);
  }
  long rows = 3;
  bool withField = false;
  std::shared_ptr<UITextField> field;
  std::vector<long> selected;
};

TEST_F(StyledTextLabelTest, ATapOnALinkInATableCellOpensItAndSelectsNoRow) {
  auto delegate = std::make_shared<AskedURLs>();
  ULNavigator::navigator()->setDelegate(delegate);
  auto source = std::make_shared<LinkTable>();
  auto table = std::make_shared<ULTableView>(CGRectMake(0, 0, 320, 400));
  table->setDataSource(source);
  table->setDelegate(source);
  window->addSubview(table);
  window->compositeFrame();
  // The label is 44 high and starts each cell, so y 52 is 8 points into row 1, on its link.
  ScreenDriver::tap(CGPointMake(10, 44 + 8));  // on the link, at the top of row 1
  EXPECT_EQ(delegate->asked, std::vector<std::string>{"zept-demo://item/7"});
  EXPECT_TRUE(source->selected.empty());
  EXPECT_FALSE(table->indexPathForSelectedRow());
  // After the tap, the table holds no selected row and no highlighted label.
  EXPECT_EQ(table->highlightedLabel(), nullptr);
  // Beside the link the row is selected as usual.
  ScreenDriver::tap(CGPointMake(250, 44 + 8));
  EXPECT_EQ(source->selected, std::vector<long>{1});
  EXPECT_EQ(delegate->asked.size(), 1u);
}

TEST_F(StyledTextLabelTest, APinnedOriginGrowsShortContentAndGroupedTablesHaveNoShadows) {
  auto source = std::make_shared<LinkTable>();
  source->rows = 1;
  auto table = std::make_shared<ULTableView>(CGRectMake(0, 0, 320, 400));
  // The origin is set before any data is loaded.
  table->setContentOrigin(100);
  table->setDataSource(source);
  window->addSubview(table);
  table->reloadData();
  table->layoutIfNeeded();
  // A single row in a 400-high table still gets a content height of at least 500, matching the 400
  // view height plus the origin of 100.
  EXPECT_GE(table->contentSize().height, 500);

  table->setShowShadows(true);
  // Turning shadows on only takes effect at the next layout, so the layout is marked as needed
  // before it runs.
  table->setNeedsLayout();
  table->layoutIfNeeded();
  EXPECT_NE(table->originShadow(), nullptr);
  EXPECT_NE(table->topShadow(), nullptr);
  EXPECT_NE(table->bottomShadow(), nullptr);

  auto grouped =
      std::make_shared<ULTableView>(CGRectMake(0, 0, 320, 400), UITableViewStyle::Grouped);
  // The grouped table asks for shadows too, but makes none.
  grouped->setShowShadows(true);
  grouped->setDataSource(source);
  window->addSubview(grouped);
  grouped->layoutIfNeeded();
  EXPECT_EQ(grouped->originShadow(), nullptr);
  EXPECT_EQ(grouped->topShadow(), nullptr);
  EXPECT_EQ(grouped->bottomShadow(), nullptr);
}

TEST_F(StyledTextLabelTest, ReloadingKeepsTheFirstResponderInTheTable) {
  auto source = std::make_shared<LinkTable>();
  source->withField = true;
  auto table = std::make_shared<ULTableView>(CGRectMake(0, 0, 320, 400));
  table->setDataSource(source);
  window->addSubview(table);
  table->layoutIfNeeded();
  ASSERT_NE(source->field, nullptr);
  // The field from row 0 becomes first responder before the reload rebuilds the cells.
  ASSERT_TRUE(source->field->becomeFirstResponder());
  auto before = source->field;
  table->reloadData();
  table->layoutIfNeeded();
  // The reload may make row 0 again and replace source->field. The check passes if either the old
  // field or its replacement is still first responder.
  EXPECT_TRUE(before->isFirstResponder() || (source->field && source->field->isFirstResponder()));
}

}  // namespace
