// The library's additions to the platform's views, windows, tables and web views: frame
// arithmetic, searches, keyboard-like presentation, the first-responder search, table
// operations and the page geometry of web elements.
#include <gtest/gtest.h>

#include <map>

#include "Foundation/NSNotificationCenter.h"
#include "UIKit/NSValue+UIGeometry.h"
#include "UIKit/UIKeyboard.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UITextField.h"
#include "ViewsTestSupport.h"
#include "support/ui/WebPageSide.h"
#include "uilib/views/UIToolbar+ULCategory.h"
#include "uilib/views/UIView+ULCategory.h"
#include "uilib/views/UIWindow+ULCategory.h"
#include "uilib/views/ULView.h"

namespace {

using PlatformCategoriesTest = ViewsTest;

// A plain view with the given frame, for building small hierarchies.
std::shared_ptr<UIView> view(CGRect frame) {
  return std::make_shared<UIView>(frame);
}

TEST_F(PlatformCategoriesTest, FrameSettersKeepWhatTheirNameDoesNotSay) {
  struct Case {
    const char* what;
    void (*change)(UIView&);
    CGRect expected;
  };
  // Each case starts from (10, 20, 30, 40). Setting right to 100 moves x to 70, setting bottom to
  // 100 moves y to 60, a centre x of 100 gives x = 100 - 15 = 85, and a centre y of 100 gives y =
  // 100 - 20 = 80. The size setters leave the origin alone.
  const Case cases[] = {
      {"left", [](UIView& v) { setLeft(v, 5); }, CGRectMake(5, 20, 30, 40)},
      {"top", [](UIView& v) { setTop(v, 5); }, CGRectMake(10, 5, 30, 40)},
      {"right", [](UIView& v) { setRight(v, 100); }, CGRectMake(70, 20, 30, 40)},
      {"bottom", [](UIView& v) { setBottom(v, 100); }, CGRectMake(10, 60, 30, 40)},
      {"centerX", [](UIView& v) { setCenterX(v, 100); }, CGRectMake(85, 20, 30, 40)},
      {"centerY", [](UIView& v) { setCenterY(v, 100); }, CGRectMake(10, 80, 30, 40)},
      {"width", [](UIView& v) { setWidth(v, 50); }, CGRectMake(10, 20, 50, 40)},
      {"height", [](UIView& v) { setHeight(v, 50); }, CGRectMake(10, 20, 30, 50)},
      {"origin", [](UIView& v) { setOrigin(v, CGPointMake(1, 2)); }, CGRectMake(1, 2, 30, 40)},
      {"size", [](UIView& v) { setSize(v, CGSizeMake(3, 4)); }, CGRectMake(10, 20, 3, 4)},
  };
  for (const auto& c : cases) {
    auto v = view(CGRectMake(10, 20, 30, 40));
    // Right is x + width = 40 and bottom is y + height = 60.
    EXPECT_EQ(right(*v), 40);
    EXPECT_EQ(bottom(*v), 60);
    c.change(*v);
    EXPECT_TRUE(sameRect(v->frame(), c.expected)) << c.what;
  }
}

TEST_F(PlatformCategoriesTest, ScreenPositionsSumTheAncestorsAndScrollOffsets) {
  auto root = view(CGRectMake(5, 10, 320, 480));
  auto scroll = std::make_shared<UIScrollView>(CGRectMake(0, 50, 320, 200));
  scroll->setContentSize(CGSizeMake(320, 1000));
  scroll->setContentOffset(CGPointMake(0, 30));
  auto inner = view(CGRectMake(20, 100, 50, 50));
  root->addSubview(scroll);
  scroll->addSubview(inner);

  // The x sum is 5 + 0 + 20 = 25. The y sum is 10 + 50 + 100 = 160, which ignores the scroll
  // offset.
  EXPECT_EQ(ulScreenX(*inner), 25);
  EXPECT_EQ(ulScreenY(*inner), 160);
  // Subtracting the 30-point scroll offset from 160 gives 130, which is also the y of screenFrame.
  EXPECT_EQ(screenViewY(*inner), 130);
  EXPECT_TRUE(sameRect(screenFrame(*inner), CGRectMake(25, 130, 50, 50)));

  EXPECT_TRUE(CGPointEqualToPoint(offsetFromView(*inner, inner.get()), CGPointZero));
  // Relative to root, only the scroll view's origin and inner's own origin count: (0 + 20, 50 +
  // 100). Root's own (5, 10) and the scroll offset are left out.
  EXPECT_TRUE(CGPointEqualToPoint(offsetFromView(*inner, root.get()), CGPointMake(20, 150)));
  auto stranger = view(CGRectMake(1, 1, 1, 1));
  // A view that is not an ancestor gives the full sum up to the top, (25, 160).
  EXPECT_TRUE(CGPointEqualToPoint(offsetFromView(*inner, stranger.get()), CGPointMake(25, 160)));
}

TEST_F(PlatformCategoriesTest, SearchesFindTheNearestViewOfAClass) {
  auto root = view(CGRectMake(0, 0, 100, 100));
  auto first = view(CGRectZero), deep = view(CGRectZero);
  auto styled = std::make_shared<ULView>();
  auto later = std::make_shared<ULLabel>();
  root->addSubview(first);
  first->addSubview(styled);
  styled->addSubview(deep);
  root->addSubview(later);

  // The styled view is two levels down under first, and it is found before the search reaches
  // later.
  EXPECT_EQ(descendantOrSelfWithClass(root, ULView::classObject()), styled);
  EXPECT_EQ(descendantOrSelfWithClass(root, ULLabel::classObject()), later);
  // deep has no subviews and is not a ULView itself.
  EXPECT_EQ(descendantOrSelfWithClass(deep, ULView::classObject()), nullptr);
  EXPECT_EQ(ancestorOrSelfWithClass(deep, ULView::classObject()), styled);
  EXPECT_EQ(ancestorOrSelfWithClass(styled, ULView::classObject()), styled);
  // first's only ancestor is the plain root view.
  EXPECT_EQ(ancestorOrSelfWithClass(first, ULView::classObject()), nullptr);

  removeAllSubviews(*root);
  EXPECT_TRUE(root->subviews().empty());
}

TEST_F(PlatformCategoriesTest, TheViewControllerIsFoundFromTheSuperviewUp) {
  auto controller = std::make_shared<UIViewController>();
  auto rootView = controller->view();
  auto child = view(CGRectZero);
  rootView->addSubview(child);
  EXPECT_EQ(viewController(*child), controller);
  EXPECT_EQ(viewController(*rootView), nullptr);  // its own controller is not searched
}

TEST_F(PlatformCategoriesTest, TheFirstResponderIsFoundThreeLevelsDownAndNilWithoutOne) {
  auto window = showWindow();
  auto a = view(CGRectMake(0, 0, 320, 200)), b = view(CGRectMake(0, 0, 320, 100));
  auto field = std::make_shared<UITextField>(CGRectMake(10, 10, 200, 30));
  window->addSubview(a);
  a->addSubview(b);
  b->addSubview(field);

  EXPECT_EQ(findFirstResponder(window), nullptr);
  EXPECT_FALSE(ULKeyWindowHasFirstResponder());
  CGRect frame = a->frame();
  // With no keyboard up, subtracting leaves the frame unchanged.
  EXPECT_TRUE(sameRect(frameWithKeyboardSubtracted(*a, 0), frame));

  ASSERT_TRUE(field->becomeFirstResponder());
  EXPECT_EQ(findFirstResponder(window), field);
  EXPECT_TRUE(ULKeyWindowHasFirstResponder());
  // With the keyboard up, a view reaching down to 470 loses what the keyboard (216) and the
  // 20 points above it cover.
  auto tall = view(CGRectMake(0, 100, 320, 370));
  window->addSubview(tall);
  // In the 480-high window the keyboard's top is at 480 - 216 = 264. Taking away 20 more gives a
  // new bottom of 244, so the height is 244 - 100 = 144.
  EXPECT_TRUE(sameRect(frameWithKeyboardSubtracted(*tall, 20), CGRectMake(0, 100, 320, 144)));

  field->resignFirstResponder();
  EXPECT_EQ(findFirstResponder(window), nullptr);
}

TEST_F(PlatformCategoriesTest, AViewComesAndGoesLikeTheKeyboard) {
  auto window = showWindow();
  auto panel = view(CGRectMake(0, 0, 320, 200));
  std::vector<std::string> heard;
  std::vector<Value> infos;
  // The int serves only as the token for removing the observer at the end.
  auto observer = std::make_shared<int>(0);
  for (auto name : {UIKeyboardWillShowNotification, UIKeyboardDidShowNotification,
                    UIKeyboardWillHideNotification, UIKeyboardDidHideNotification})
    NSNotificationCenter::defaultCenter()->addObserver(
        observer,
        [&](const NSNotificationPtr& n) {
          heard.push_back(n->name());
          infos.push_back(n->userInfo());
        },
        name);

  presentAsKeyboardInView(panel, window);
  EXPECT_EQ(panel->superview(), window);
  // The 200-high panel sits on the bottom of the 480 window, at 480 - 200 = 280.
  EXPECT_TRUE(sameRect(panel->frame(), CGRectMake(0, 280, 320, 200)));
  EXPECT_EQ(heard, std::vector<std::string>{std::string(UIKeyboardWillShowNotification)});
  const Value& info = infos.front();
  EXPECT_TRUE(sameRect(
      CGRectValue(info.dictionary()->objectForKey(std::string(UIKeyboardBoundsUserInfoKey))),
      CGRectMake(0, 0, 320, 200)));
  EXPECT_TRUE(CGPointEqualToPoint(
      CGPointValue(info.dictionary()->objectForKey(std::string(UIKeyboardCenterBeginUserInfoKey))),
      CGPointMake(0, 580)));
  EXPECT_TRUE(CGPointEqualToPoint(
      CGPointValue(info.dictionary()->objectForKey(std::string(UIKeyboardCenterEndUserInfoKey))),
      CGPointMake(0, 380)));
  MainLoop::advance(0.3);
  // The did-show notification comes only after the 0.3 s animation.
  EXPECT_EQ(heard.size(), 2u);

  dismissAsKeyboard(panel, false);
  // A dismissal without animation posts both hide notifications at once and detaches the panel.
  EXPECT_EQ(heard, (std::vector<std::string>{std::string(UIKeyboardWillShowNotification),
                                             std::string(UIKeyboardDidShowNotification),
                                             std::string(UIKeyboardWillHideNotification),
                                             std::string(UIKeyboardDidHideNotification)}));
  EXPECT_EQ(panel->superview(), nullptr);
  NSNotificationCenter::defaultCenter()->removeObserver(observer);
}

TEST_F(PlatformCategoriesTest, TablesKnowTheirMarginAndIndex) {
  UITableView plain(CGRectMake(0, 0, 320, 400));
  UITableView grouped(CGRectMake(0, 0, 320, 400), UITableViewStyle::Grouped);
  EXPECT_EQ(tableCellMargin(plain), 0);
  EXPECT_EQ(tableCellMargin(grouped), 10);
  EXPECT_EQ(indexView(plain), nullptr);
}

TEST_F(PlatformCategoriesTest, AnElementsFrameIsReadFromThePagesAnswer) {
  auto web = std::make_shared<UIWebView>(CGRectMake(0, 0, 320, 400));
  WebScriptLog scripts;
  // The script log answers this expression with "x,y,w,h", which frameOfElement parses into a
  // rect.
  scripts.answer("document.getElementById('video')", "12,340,300,225");
  EXPECT_TRUE(sameRect(frameOfElement(*web, "document.getElementById('video')"),
                       CGRectMake(12, 340, 300, 225)));
  auto run = scripts.of(*web);
  ASSERT_EQ(run.size(), 1u);
  // The script run must begin by assigning the expression to target, and it builds its answer from
  // target's offset sizes joined with commas.
  EXPECT_EQ(run[0].rfind("    var target = document.getElementById('video');", 0), 0u);
  EXPECT_NE(run[0].find("target.offsetWidth + ',' + target.offsetHeight; "), std::string::npos);

  // No such element: the page answers nothing and the frame is empty.
  EXPECT_TRUE(sameRect(frameOfElement(*web, "document.body.missing"), CGRectZero));
}

TEST_F(PlatformCategoriesTest, AToolBarItemIsFoundAndReplacedByItsTagAndAnAbsentTagChangesNothing) {
  UIToolbar bar(CGRectMake(0, 0, 320, 44));
  auto item = [](const char* title, long tag) {
    auto made = std::make_shared<UIBarButtonItem>(title, UIBarButtonItemStyle::Plain, Selector());
    made->setTag(tag);
    return made;
  };
  auto back = item("back", 1), refresh = item("refresh", 3), again = item("again", 3);
  bar.setItems({back, refresh, again});
  // Two items carry tag 3. The search returns the first one.
  EXPECT_EQ(itemWithTag(bar, 3), refresh);
  EXPECT_EQ(itemWithTag(bar, 9), nullptr);

  auto stop = item("stop", 3);
  // Only the first match, at index 1, is replaced. again keeps tag 3 and its place.
  replaceItemWithTag(bar, 3, stop);
  ASSERT_EQ(bar.items().size(), 3u);
  EXPECT_EQ(bar.items()[1], stop);
  EXPECT_EQ(bar.items()[2], again);

  // Since no item has tag 9, the list is left as it was.
  replaceItemWithTag(bar, 9, item("none", 9));
  EXPECT_EQ(bar.items(), (std::vector<std::shared_ptr<UIBarButtonItem>>{back, stop, again}));
}

}  // namespace
