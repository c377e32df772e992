// The reading screens' bars on a shown window: the command bars' buttons, the item detail
// bar's pages and pop-up menu with its first-use hints, and the channel and seminar tab bars.
#include "UIKit/NSString+UIKit.h"
#include "UIKit/UIImage.h"
#include "UIKit/UILabel.h"
#include "core/NSConfig.h"
#include "core/NSGlobe.h"
#include "support/ui/GoldenImage.h"
#include "support/ui/ScreenDriver.h"
#include "ui/framework/UIYBButton.h"
#include "ui/widgets/UIImageLabel.h"
#include "ui/widgets/UINaviComView.h"
#include "ui/widgets/UINaviTabView.h"
#include "ui/widgets/WidgetTestSupport.h"

namespace {

using Log = std::vector<std::string>;

// Turns every delegate callback and button press into one line of text, so a test can compare both
// which events happened and their order.
class BarListener : public NSObject, public UINaviComViewDelegate, public UINaviTabViewDelegate {
 public:
  Log log;
  void toolBarAction(const std::shared_ptr<UIButton>& button) override {
    log.push_back("toolBarAction " + std::to_string(button->tag()));
  }
  void popAnimal(const std::shared_ptr<UIButton>& button, bool left) override {
    // " left" is added only when the flag is set. The tests see it each time an open menu closes.
    log.push_back("popAnimal " + std::to_string(button->tag()) + (left ? " left" : ""));
  }
  void swipePage(bool previous) override {
    log.push_back(previous ? "swipePage previous" : "swipePage next");
  }
  void naviTapAction(const Value&) override { log.push_back("naviTapAction"); }
  void willLoadMore(const Value&) override { log.push_back("willLoadMore"); }
  void naviTabSelect(long index) override {
    log.push_back("naviTabSelect " + std::to_string(index));
  }
  void joinTopic() override { log.push_back("joinTopic"); }
  void showTopicDetail() override { log.push_back("showTopicDetail"); }
  // The target of the plain bars' buttons.
  void pressed(const Value& sender) {
    log.push_back("pressed " + std::to_string(sender.object<UIView>()->tag()));
  }
  // Hands back the events so far and empties the log, so each check sees only what happened since
  // the last take. The clear puts the moved-from vector back in a known empty state.
  Log take() {
    Log out = std::move(log);
    log.clear();
    return out;
  }
};

// Gives an empty string for a null button or a state without an image, so a missing image fails
// the comparison instead of dereferencing null.
std::string imageName(const std::shared_ptr<UIButton>& button, UIControlState state) {
  auto image = button ? button->imageForState(state) : nullptr;
  return image ? image->name() : "";
}

class ReadingBarsTest : public widgettest::WindowTest {
 protected:
  // The detail bar at the bottom of the window's content, as the detail view places it.
  std::shared_ptr<UINaviComView> detailBar() {
    // The root view is painted white before the bar goes in, and the golden images taken later
    // include it.
    window->rootViewController()->view()->setBackgroundColor(UIColor::whiteColor());
    // Building a detail bar reads and advances the PopTypeFirst setting. A fresh setting becomes
    // 1, a stored 1 becomes 2, and a stored 2 stays 2.
    auto bar = UINaviComView::initWithNaviBar(true);
    // The 44-high strip at the bottom of the content: 416 + 44 = 460.
    bar->setFrame(CGRectMake(0, 416, 320, 44));
    // With popType 5 the menu has the five entries checked below. The width test shows that 4
    // gives four.
    bar->setPopType(5);
    bar->setNaviDelegate(listener);
    window->addSubview(bar);
    return bar;
  }
  // Null when no view has the tag or the view with it is not a button.
  std::shared_ptr<UIButton> button(const std::shared_ptr<UIView>& bar, long tag) {
    return std::dynamic_pointer_cast<UIButton>(bar->viewWithTag(tag));
  }
  // Binds BarListener::pressed as the target, so the plain bars' buttons log "pressed <tag>".
  Selector pressed() { return selector(listener, &BarListener::pressed, "pressed:"); }

  std::shared_ptr<BarListener> listener = std::make_shared<BarListener>();
};

TEST_F(ReadingBarsTest, TheFirstDetailBarOpensItsMenuAfterASecondAndAnEntryReachesTheDelegate) {
  auto bar = detailBar();
  // The return, page-up, page-down and tool buttons stand 50 points apart from x 120. Each one's
  // highlighted image is its normal name plus "S".
  for (auto [tag, x, image] : {std::tuple{10L, 120.0, "returnBtn"},
                               {30L, 170.0, "pageUp"},
                               {40L, 220.0, "pageDown"},
                               {20L, 270.0, "toolBarBtn"}}) {
    auto b = button(bar, tag);
    ASSERT_NE(b, nullptr) << tag;
    EXPECT_EQ(b->frame(), CGRectMake(x, 0, 44, 44));
    EXPECT_EQ(imageName(b, UIControlStateNormal), image);
    EXPECT_EQ(imageName(b, UIControlStateHighlighted), std::string(image) + "S");
    EXPECT_EQ(b->autoresizingMask(), UIViewAutoresizingFlexibleTopMargin);
  }
  EXPECT_NE(std::dynamic_pointer_cast<UIYBButton>(bar->viewWithTag(20)), nullptr);
  // On a fresh setting, the first bar built stores "1".
  EXPECT_EQ(textOf(NSConfig::readValueWithKey("PopTypeFirst")), "1");

  // The first bar opens its menu on its own only after a full second: it is still closed at 0.99
  // s, and open and animating by 1.01 s.
  ScreenDriver::wait(0.99);
  EXPECT_FALSE(bar->isInPop());
  ScreenDriver::wait(0.02);
  EXPECT_TRUE(bar->isInPop());
  EXPECT_TRUE(bar->isInAnimal());
  EXPECT_EQ(listener->take(), Log{"popAnimal 20"});
  // Opening grows the bar upward by 64: it becomes 44 + 64 = 108 high from 416 − 64 = 352. The
  // tool button moves to y 64 to stay on the bottom row.
  EXPECT_EQ(bar->frame(), CGRectMake(0, 352, 320, 108));
  EXPECT_EQ(button(bar, 20)->frame(), CGRectMake(270, 64, 44, 44));  // kept to the bottom
  auto panel = bar->viewWithTag(UINaviComView::kMenuPanelTag);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->frame(), CGRectMake(10, 0, 298, 74));
  // Entries take 59-wide columns: labels start at x 0, 59, 118, …, and each 38-wide button is
  // centred in its column at 13, 72, 131, 190 and 249.
  EXPECT_EQ(panel->dump(),
            "UIImageView frame=(10 0; 298 74) tag=100 image=\"toolBarFrame\"\n"
            "  UIButton frame=(13 6; 38 38) tag=1 image=\"tapRet\"\n"
            "  UILabel frame=(0 38; 59 22) text=\"转发微博\"\n"
            "  UIButton frame=(72 6; 38 38) tag=2 image=\"tapComment\"\n"
            "  UILabel frame=(59 38; 59 22) text=\"发表评论\"\n"
            "  UIButton frame=(131 6; 38 38) tag=3 image=\"tapWrite\"\n"
            "  UILabel frame=(118 38; 59 22) text=\"写微博\"\n"
            "  UIButton frame=(190 6; 38 38) tag=9 image=\"tapLumi\"\n"
            "  UILabel frame=(177 38; 59 22) text=\"路米分享\"\n"
            "  UIButton frame=(249 6; 38 38) tag=8 image=\"tapEmail\"\n"
            "  UILabel frame=(236 38; 59 22) text=\"邮件分享\"\n");
  // After 0.9 s more the opening animation is over, so the golden image shows the settled menu.
  ScreenDriver::wait(0.9);
  EXPECT_FALSE(bar->isInAnimal());
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "detail_bar_menu"));

  // A tap on an entry closes the menu and reports the entry's tag.
  ASSERT_TRUE(ScreenDriver::tap(panel->viewWithTag(2)));
  // The close reports popAnimal with left before the entry's action. The panel jumps to x 320 at
  // once and is removed only when the animation ends.
  EXPECT_EQ(listener->take(), (Log{"popAnimal 20 left", "toolBarAction 2"}));
  EXPECT_FALSE(bar->isInPop());
  EXPECT_EQ(panel->frame().origin.x, 320);
  ScreenDriver::wait(0.9);
  EXPECT_EQ(bar->viewWithTag(UINaviComView::kMenuPanelTag), nullptr);
  // Once closed, the bar and the tool button are back at their first frames.
  EXPECT_EQ(bar->frame(), CGRectMake(0, 416, 320, 44));
  EXPECT_EQ(button(bar, 20)->frame(), CGRectMake(270, 0, 44, 44));
}

TEST_F(ReadingBarsTest, EveryDetailBarButtonLiesWholeOnTheScreenWithTheMenuOpenOrClosed) {
  // With 2 stored before the bar is built, no menu opens on a timer and no hint is added. The test
  // opens the menu itself.
  NSConfig::setValue(Value("2"), "PopTypeFirst");
  auto bar = detailBar();
  CGRect screen = window->bounds();
  for (bool open : {false, true}) {
    SCOPED_TRACE(open ? "menu open" : "menu closed");
    if (open) {
      ASSERT_TRUE(ScreenDriver::tap(button(bar, 20)));
      // One second lets the opening finish before frames are measured, and take drops its
      // popAnimal entry.
      ScreenDriver::wait(1);
      listener->take();
    }
    for (long tag : {10L, 30L, 40L, 20L}) {
      auto b = button(bar, tag);
      ASSERT_NE(b, nullptr) << tag;
      // A nullptr target converts the frame into window coordinates, so a button pushed off screen
      // by the grown bar is caught.
      EXPECT_TRUE(CGRectContainsRect(screen, b->convertRectToView(b->bounds(), nullptr))) << tag;
    }
  }
}

TEST_F(ReadingBarsTest, TheSecondDetailBarShowsTheHintImagesAndLaterOnesNothing) {
  // With 1 stored, this bar is the second one built. It stores 2 and puts an animated hint, tag
  // 5000, on the tool button.
  NSConfig::setValue(Value("1"), "PopTypeFirst");
  auto bar = detailBar();
  EXPECT_EQ(textOf(NSConfig::readValueWithKey("PopTypeFirst")), "2");
  auto hint = std::dynamic_pointer_cast<UIImageView>(bar->viewWithTag(20)->viewWithTag(5000));
  ASSERT_NE(hint, nullptr);
  std::vector<std::string> names;
  for (auto& image : hint->animationImages()) names.push_back(image ? image->name() : "");
  EXPECT_EQ(names, (std::vector<std::string>{"toolBarBtn1", "toolBarBtn2", "toolBarBtn3"}));
  // Unlike the first bar, the second does not open its menu on its own.
  ScreenDriver::wait(1.5);
  EXPECT_FALSE(bar->isInPop());

  // With 2 stored, the value stays and the bar gets no hint.
  auto third = UINaviComView::initWithNaviBar(true);
  EXPECT_EQ(textOf(NSConfig::readValueWithKey("PopTypeFirst")), "2");
  EXPECT_EQ(third->viewWithTag(20)->viewWithTag(5000), nullptr);
  // A bar built with false has no subviews at all.
  EXPECT_TRUE(UINaviComView::initWithNaviBar(false)->subviews().empty());
}

TEST_F(ReadingBarsTest, TheDetailBarPagesReturnsTogglesItsMenuAndPassesPlainTaps) {
  NSConfig::setValue(Value("2"), "PopTypeFirst");
  auto bar = detailBar();
  ASSERT_TRUE(ScreenDriver::tap(button(bar, 10)));
  ASSERT_TRUE(ScreenDriver::tap(button(bar, 30)));
  ASSERT_TRUE(ScreenDriver::tap(button(bar, 40)));
  // The return button reports through toolBarAction with its tag. The page buttons go through
  // swipePage: up as previous and down as next.
  EXPECT_EQ(listener->take(), (Log{"toolBarAction 10", "swipePage previous", "swipePage next"}));
  ScreenDriver::wait(1);

  // The tool button opens the menu and closes it again, even while it opens; closed, it is
  // ignored until the animation ends.
  auto tool = Value(std::static_pointer_cast<NSObject>(button(bar, 20)));
  ASSERT_TRUE(ScreenDriver::tap(button(bar, 20)));
  EXPECT_TRUE(bar->isInPop());
  // A second action while the menu opens closes it (popAnimal left) and leaves it animating. A
  // third action during that close changes nothing and logs nothing.
  bar->toolbarAction(tool);
  EXPECT_FALSE(bar->isInPop());
  EXPECT_TRUE(bar->isInAnimal());
  bar->toolbarAction(tool);
  EXPECT_FALSE(bar->isInPop());
  EXPECT_EQ(listener->take(), (Log{"popAnimal 20", "popAnimal 20 left"}));
  ScreenDriver::wait(1);
  EXPECT_EQ(bar->frame(), CGRectMake(0, 416, 320, 44));

  // A tap on the bar beside its buttons and the menu closes an open menu and is passed on.
  ASSERT_TRUE(ScreenDriver::tap(button(bar, 20)));
  ScreenDriver::wait(1);
  listener->take();
  // x 315 lies just right of the tool button's 270–314 span, and y 400 lies inside the open bar's
  // 352–460.
  ASSERT_TRUE(ScreenDriver::tap(CGPointMake(315, 400)));
  EXPECT_FALSE(bar->isInPop());
  // The menu closes first; only then is the tap passed on as naviTapAction followed by
  // willLoadMore.
  EXPECT_EQ(listener->take(), (Log{"popAnimal 20 left", "naviTapAction", "willLoadMore"}));
}

TEST_F(ReadingBarsTest, TheFourthMenuEntryAndTheMenuWidthFollowTheBarsKind) {
  NSConfig::setValue(Value("2"), "PopTypeFirst");
  struct Case {
    bool third, baoliao;
    long popType;
    CGRect panel;
    std::vector<long> tags;
  };
  // The fourth entry's tag is 9 by default, 5 with baoliao, and 7 with both third and baoliao.
  // popType 4 drops the fifth entry and gives a panel 60 narrower, starting at x 60 instead of 10.
  for (const auto& c : {Case{false, false, 5, CGRectMake(10, 0, 298, 74), {1, 2, 3, 9, 8}},
                        Case{false, true, 5, CGRectMake(10, 0, 298, 74), {1, 2, 3, 5, 8}},
                        Case{true, true, 5, CGRectMake(10, 0, 298, 74), {1, 2, 3, 7, 8}},
                        Case{false, false, 4, CGRectMake(60, 0, 238, 74), {1, 2, 3, 9}}}) {
    auto bar = UINaviComView::initWithNaviBar(true);
    bar->setIsThird(c.third);
    bar->setIsBaoliao(c.baoliao);
    bar->setPopType(c.popType);
    // Called with true, it builds the panel that is read below, with no tap or wait.
    bar->modfiyPopView(true);
    auto panel = bar->viewWithTag(UINaviComView::kMenuPanelTag);
    EXPECT_EQ(panel->frame(), c.panel);
    std::vector<long> tags;
    for (auto& v : panel->subviews())
      if (std::dynamic_pointer_cast<UIButton>(v)) tags.push_back(v->tag());
    EXPECT_EQ(tags, c.tags) << c.third << c.baoliao << c.popType;
  }
}

TEST_F(ReadingBarsTest, TheCommandBarsPlaceTheirButtons) {
  using Row = std::vector<std::pair<long, CGFloat>>;  // tag, x
  // Tags and x positions are listed in subview order, so a button added later comes last even when
  // it sits further left.
  auto row = [](const std::shared_ptr<UINaviComView>& bar) {
    Row out;
    for (auto& v : bar->subviews()) out.emplace_back(v->tag(), v->frame().origin.x);
    return out;
  };
  // On each command bar the last button is at 270 and each earlier one is 50 further left.
  EXPECT_EQ(row(UINaviComView::initWithAction(pressed())), (Row{{1, 170}, {2, 220}, {3, 270}}));
  EXPECT_EQ(row(UINaviComView::initWithThirdAction(pressed())),
            (Row{{1, 70}, {12, 120}, {13, 170}, {14, 220}, {3, 270}}));
  EXPECT_EQ(row(UINaviComView::initWithComAction(pressed())),
            (Row{{1, 120}, {5, 170}, {6, 220}, {3, 270}}));
  EXPECT_EQ(row(UINaviComView::initWithTopicAction(pressed())), (Row{{1, 220}, {3, 270}}));
  auto online = UINaviComView::initWithOnlineAction(pressed());
  EXPECT_EQ(online->frame(), CGRectMake(270, 0, 44, 44));
  // The online bar is itself one 44-square at x 270, with its single button at the bar's origin.
  EXPECT_EQ(row(online), (Row{{1, 0}}));

  auto channel = UINaviComView::initWithAction(pressed());
  channel->setBaoLiaoBtn(pressed());
  // Adding the tag 4 button at 220 moves buttons 1 and 2 left by 50. Tag 4 is listed last because
  // it is added last.
  EXPECT_EQ(row(channel), (Row{{1, 120}, {2, 170}, {3, 270}, {4, 220}}));
  EXPECT_EQ(imageName(button(channel, 4), UIControlStateNormal), "Baoliao");
  // The bar goes on the window so the taps can reach its buttons.
  window->addSubview(channel);
  ASSERT_TRUE(ScreenDriver::tap(button(channel, 4)));
  ASSERT_TRUE(ScreenDriver::tap(button(channel, 3)));
  EXPECT_EQ(listener->take(), (Log{"pressed 4", "pressed 3"}));

  auto two = UINaviComView::initWithLeftAction(pressed(), pressed());
  EXPECT_EQ(two->leftBtn()->frame(), CGRectMake(10, 10, 44, 44));
  EXPECT_EQ(two->rightBtn()->frame(), CGRectMake(266, 10, 44, 44));
  auto picture = UIImage::imageNamed("pageUp");
  // The first argument goes to the left button and the second to the right. The test sets only the
  // left normal image and the right selected image, and the right normal image stays null.
  two->setLeftImage(picture, nullptr);
  two->setLeftSelectedImage(nullptr, picture);
  EXPECT_EQ(two->leftBtn()->imageForState(UIControlStateNormal), picture);
  EXPECT_EQ(two->rightBtn()->imageForState(UIControlStateNormal), nullptr);
  EXPECT_EQ(two->rightBtn()->imageForState(UIControlStateSelected), picture);

  // The title bar centres its picture 24 high; the title label covers it.
  auto titled = UINaviComView::initWithTitle(UIImage::imageNamed("attendBtn"));
  titled->setTitle("钢铁");
  auto title = titled->viewWithTag(UINaviComView::kTitleImageTag);
  const CGFloat width = 71.0 / 30 * 24;  // the 71 × 30 picture, 24 high
  // With width 56.8, the picture is centred at x (320 − 56.8) / 2 = 131.6.
  EXPECT_EQ(title->frame(), CGRectMake((320 - width) / 2, 0, width, 24));
  ASSERT_EQ(title->subviews().size(), 1u);
  EXPECT_EQ(title->subviews()[0]->frame(), CGRectMake(0, 0, width, 24));
  // Without a picture, the title bar has no subviews.
  EXPECT_TRUE(UINaviComView::initWithTitle(nullptr)->subviews().empty());
}

TEST_F(ReadingBarsTest, TheTopicHeaderFitsItsTitleAndPlacesOneOrTwoButtonsUnderIt) {
  auto font = NSGlobe::getEngine()->textFont();
  const std::string title = "钢材价格走势";
  // The title is measured with twelve leading spaces at 300 wide. The expected label width and
  // height come from this measurement.
  CGSize size = sizeWithFont("            " + title, font, CGSizeMake(300, 1000));
  CGFloat h = size.height;
  auto header = UINaviComView::initWithNaviBarTitle(title, "detail");
  header->setNaviDelegate(listener);
  // The header is the title height plus 45. The 30-high buttons at h + 10 end at h + 40, and the
  // 1-high rules sit at h + 43 and h + 44.
  EXPECT_EQ(header->frame(), CGRectMake(0, 0, 320, h + 45));
  auto label = std::dynamic_pointer_cast<UIImageLabel>(header->subviews()[0]);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->frame(), CGRectMake(10, 10, size.width, h));
  EXPECT_EQ(label->text(),
            "<img alt=\"img\" src=\"topicImg\"> 钢材价格走势 <img alt=\"img\" src=\"topicImg\">");
  EXPECT_EQ(label->font()->pointSize(), font->pointSize());
  window->addSubview(header);
  auto detail = std::dynamic_pointer_cast<UIButton>(ScreenDriver::findText("查看详情"));
  auto join = std::dynamic_pointer_cast<UIButton>(ScreenDriver::findText("参与话题"));
  ASSERT_NE(detail, nullptr);
  ASSERT_NE(join, nullptr);
  EXPECT_EQ(detail->frame(), CGRectMake(220, h + 10, 71, 30));
  EXPECT_EQ(join->frame(), CGRectMake(140, h + 10, 71, 30));
  EXPECT_EQ(join->backgroundImageForState(UIControlStateNormal)->name(), "attendBtn");
  EXPECT_EQ(header->subviews()[3]->frame(), CGRectMake(15, h + 43, 290, 1));
  EXPECT_EQ(header->subviews()[4]->frame(), CGRectMake(15, h + 44, 290, 1));
  ASSERT_TRUE(ScreenDriver::tap(join));
  ASSERT_TRUE(ScreenDriver::tap(detail));
  EXPECT_EQ(listener->take(), (Log{"joinTopic", "showTopicDetail"}));

  // A missing detail and an empty one both leave out the detail button. The join button then takes
  // its place at x 220.
  for (const auto& none : {std::optional<std::string>(), std::optional<std::string>("")}) {
    auto plain = UINaviComView::initWithNaviBarTitle(title, none);
    ASSERT_EQ(plain->subviews().size(), 4u);  // label, join, two rules
    EXPECT_EQ(plain->subviews()[1]->frame(), CGRectMake(220, h + 10, 71, 30));
  }
}

// ---- the channel and seminar tab bars

std::shared_ptr<UINaviTabView> channelBar(const std::shared_ptr<UIWindow>& window,
                                          std::vector<std::string> titles,
                                          const std::shared_ptr<BarListener>& listener) {
  // Builds the tab bar from the titles as a 44-high strip at y 20, reporting taps to the listener,
  // and shows it on the window.
  auto bar = UINaviTabView::initWithArray(titles);
  bar->setFrame(CGRectMake(0, 20, 320, 44));
  bar->setTapDelegate(listener);
  window->addSubview(bar);
  return bar;
}

TEST_F(ReadingBarsTest, FourChannelTabsShareTheBarAndATapMovesTheHighlight) {
  auto bar = channelBar(window, {"推荐", "行情", "资讯", "企业"}, listener);
  auto tabs = bar->tabView();
  for (long i = 1; i <= 4; ++i) {
    auto tab = button(tabs, i);
    ASSERT_NE(tab, nullptr);
    // Tabs are 58 wide from x 44, so tab 4 ends at 44 + 4 × 58 = 276. For tabs 2 to 4, a separator
    // tagged 100 × i sits on the tab's left edge.
    EXPECT_EQ(tab->frame(), CGRectMake(44 + 58 * (i - 1), 0, 58, 44));
    if (i > 1) {
      auto separator = std::dynamic_pointer_cast<UIImageView>(tabs->viewWithTag(100 * i));
      ASSERT_NE(separator, nullptr);
      EXPECT_EQ(separator->frame(), CGRectMake(44 + 58 * (i - 1), 0, 1, 44));
      EXPECT_EQ(separator->image()->name(), "sepBar");
    }
  }
  auto first = button(tabs, 1);
  EXPECT_EQ(first->backgroundImageForState(UIControlStateNormal)->name(), "selectBarItem");
  // Tab 1 starts selected: it has the selection background and a red title.
  EXPECT_TRUE(widgettest::sameColor(first->titleColorForState(UIControlStateNormal), 255, 0, 0));
  // Tag 5 is the 24-square button at the left and flash the 24-square at the right, tagged 6.
  // Views 10 and 11 start hidden.
  EXPECT_EQ(button(tabs, 5)->frame(), CGRectMake(10, 10, 24, 24));
  EXPECT_EQ(bar->flash()->frame(), CGRectMake(286, 10, 24, 24));
  EXPECT_EQ(bar->flash()->tag(), 6);
  EXPECT_TRUE(bar->viewWithTag(10)->isHidden());
  EXPECT_TRUE(bar->viewWithTag(11)->isHidden());
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "channel_tab_bar"));

  // The third title reports index 3, so these tabs count from 1. The old tab loses its background
  // and its title turns black.
  ASSERT_TRUE(ScreenDriver::tapText("资讯"));
  EXPECT_EQ(listener->take(), Log{"naviTabSelect 3"});
  EXPECT_EQ(bar->curSelectIndex(), 3);
  EXPECT_EQ(first->backgroundImageForState(UIControlStateNormal), nullptr);
  EXPECT_TRUE(widgettest::sameColor(first->titleColorForState(UIControlStateNormal), 0, 0, 0));
  EXPECT_NE(button(tabs, 3)->backgroundImageForState(UIControlStateNormal), nullptr);

  // The return and flash buttons report their tags and move no highlight.
  ASSERT_TRUE(ScreenDriver::tap(button(tabs, 5)));
  ASSERT_TRUE(ScreenDriver::tap(bar->flash()));
  EXPECT_EQ(listener->take(), (Log{"naviTabSelect 5", "naviTabSelect 6"}));
  EXPECT_EQ(bar->curSelectIndex(), 3);

  // The button keeps its place but now carries tag 7 and the given image.
  bar->setSubscriptionButton("channelSetting");
  EXPECT_EQ(bar->flash()->tag(), 7);
  EXPECT_EQ(imageName(bar->flash(), UIControlStateNormal), "channelSetting");
  // With theme number 2, changeTheme switches both the flash image and the selected tab's
  // background to the "_theme1" names.
  NSGlobe::getEngine()->setThemeNum(2);
  bar->changeTheme();
  EXPECT_EQ(imageName(bar->flash(), UIControlStateNormal), "setup_theme1");
  EXPECT_EQ(button(tabs, 3)->backgroundImageForState(UIControlStateNormal)->name(),
            "selectBarItem_theme1");
}

TEST_F(ReadingBarsTest, ThreeTitlesGiveWholePointTabsAndNoTitlesNoTabs) {
  auto three = UINaviTabView::initWithArray({"推荐", "行情", "资讯"});
  // Three tabs get 77 each, a whole number, from x 44, so tab 3 starts at 44 + 2 × 77 = 198.
  EXPECT_EQ(button(three->tabView(), 3)->frame(), CGRectMake(198, 0, 77, 44));
  // With no titles there are no tabs, but the flash and tag 5 buttons are still built.
  auto none = UINaviTabView::initWithArray({});
  EXPECT_EQ(none->tabView()->viewWithTag(1), nullptr);
  EXPECT_NE(none->flash(), nullptr);
  EXPECT_NE(none->tabView()->viewWithTag(5), nullptr);
}

TEST_F(ReadingBarsTest, TheSortButtonHintsOnceAndTheTabsSlideAwayAndBack) {
  auto bar = channelBar(window, {"推荐", "行情"}, listener);
  auto sort = std::dynamic_pointer_cast<UIYBButton>(bar->viewWithTag(10));
  ASSERT_NE(sort, nullptr);
  // With two tabs the sort button (tag 10) carries the hint (tag 5000), and the sort key is stored
  // as 1. A bar with one tab gets no hint.
  EXPECT_NE(sort->viewWithTag(5000), nullptr);
  EXPECT_EQ(textOf(NSConfig::readValueWithKey("PopTypeFirstSort")), "1");
  EXPECT_EQ(UINaviTabView::initWithArray({"推荐"})->viewWithTag(10)->viewWithTag(5000), nullptr);

  // Hiding moves the tab view to x 320 at once and hides the sort button.
  bar->animationTapBarHidden(true);
  EXPECT_EQ(bar->tabView()->frame().origin.x, 320);
  EXPECT_TRUE(sort->isHidden());
  bar->animationTapBarHidden(false);  // while it slides: nothing
  // Once the slide ends, the sort button and view 11 show.
  ScreenDriver::wait(0.9);
  EXPECT_FALSE(sort->isHidden());
  EXPECT_FALSE(bar->viewWithTag(11)->isHidden());

  // A plain tap on the bar slides the tabs back; the hint stops when they are in.
  ASSERT_TRUE(ScreenDriver::tap(CGPointMake(100, 40)));
  EXPECT_TRUE(sort->isHidden());
  // The tabs are back at x 0 and the sort button is hidden at once. After 0.9 s the hint has been
  // removed and no animation runs.
  EXPECT_EQ(bar->tabView()->frame().origin.x, 0);
  ScreenDriver::wait(0.9);
  EXPECT_EQ(sort->viewWithTag(5000), nullptr);
  EXPECT_FALSE(bar->isInAnimation());
}

TEST_F(ReadingBarsTest, TheSeminarIconBarSelectsATappedItemOnce) {
  auto bar = UINaviTabView::initWithToolBar({"tapRet", "tapComment", "tapWrite"},
                                            {"问答", "观点", "嘉宾"});
  bar->setFrame(CGRectMake(0, 416, 320, 44));
  bar->setTapDelegate(listener);
  window->addSubview(bar);
  auto icon = [&](long item) {
    // Item n's icon is the subview tagged 10 × n inside the item tagged n.
    return std::dynamic_pointer_cast<UIButton>(
        bar->tabView()->viewWithTag(item)->viewWithTag(10 * item));
  };
  CGRect second = bar->tabView()->viewWithTag(2)->frame();
  // Three items split 320 into thirds, which is not a whole number, so the frames are compared
  // within a tolerance.
  EXPECT_NEAR(second.origin.x, 320.0 / 3, 1e-9);
  EXPECT_NEAR(second.size.width, 320.0 / 3, 1e-9);
  // Item 1 starts selected and shows its "S" image.
  EXPECT_EQ(imageName(icon(1), UIControlStateNormal), "tapRetS");
  EXPECT_EQ(imageName(icon(2), UIControlStateNormal), "tapComment");

  ASSERT_TRUE(ScreenDriver::tapText("观点"));
  ASSERT_TRUE(ScreenDriver::tapText("观点"));
  // Tapping the second item twice reports once, with index 1, while curSelectIndex reads 2.
  EXPECT_EQ(listener->take(), Log{"naviTabSelect 1"});
  EXPECT_EQ(bar->curSelectIndex(), 2);
  EXPECT_EQ(imageName(icon(1), UIControlStateNormal), "tapRet");
  // The newly selected icon shows its "S" image as normal and the plain image as highlighted. The
  // old one goes back to plain.
  EXPECT_EQ(imageName(icon(2), UIControlStateNormal), "tapCommentS");
  EXPECT_EQ(imageName(icon(2), UIControlStateHighlighted), "tapComment");
}

TEST_F(ReadingBarsTest, TheTopicDetailBarCaptionsItsThreeButtons) {
  auto bar = UINaviTabView::initWithTopicDetail();
  bar->setTapDelegate(listener);
  window->addSubview(bar);
  // Here flash is a 26-square at (258, 7).
  EXPECT_EQ(bar->flash()->frame(), CGRectMake(258, 7, 26, 26));
  EXPECT_NE(ScreenDriver::findText("我要参加"), nullptr);
  // The button tagged 8 reports its own tag.
  ASSERT_TRUE(ScreenDriver::tap(bar->viewWithTag(8)));
  EXPECT_EQ(listener->take(), Log{"naviTabSelect 8"});
}

}  // namespace
