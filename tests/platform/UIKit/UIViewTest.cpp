/*
 * Exercises the platform's view tree through gtest cases built on the shared UIKitTest fixture.
 * The cases cover class lookup by name, subview order and parent back pointers, refusal of cycles,
 * tag search, accessibility defaults, the text dump, frame, center, bounds and transform geometry,
 * and when layout passes run. Two helpers make tagged views and read a parent's subview tags in
 * order, so each ordering check compares a plain vector of numbers. CountingView counts
 * layoutSubviews calls. The layout cases take their counts after MainLoop::pump, layoutIfNeeded or
 * dump, since a marked view is only laid out by one of these.
 */
#include <gtest/gtest.h>

#include "Foundation/NSClass.h"
#include "Foundation/ProcessState.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIView.h"
#include "UIKit/UIWindow.h"
#include "UIKitTestSupport.h"
#include "support/MainLoop.h"

namespace {

// Makes a view known by its tag, so ordering checks can compare tag lists; the default 10 by 10
// frame does not matter to any expectation.
std::shared_ptr<UIView> tagged(long tag, CGRect frame = CGRectMake(0, 0, 10, 10)) {
  auto v = std::make_shared<UIView>(frame);
  v->setTag(tag);
  return v;
}

// Lists the subviews' tags in the parent's order, backmost first and frontmost last, as the
// addSubview and bringSubviewToFront results below show.
std::vector<long> tagsOf(const std::shared_ptr<UIView>& parent) {
  std::vector<long> tags;
  for (const auto& v : parent->subviews()) tags.push_back(v->tag());
  return tags;
}

// Its layoutSubviews only counts its calls, so a test can tell exactly how many layout passes
// reached it; the base layoutSubviews is not called.
class CountingView : public UIView {
 public:
  using UIView::UIView;
  void layoutSubviews() override { ++layouts; }
  int layouts = 0;
};

using UIViewTest = UIKitTest;

// Each listed name must resolve through the class registry, report the listed superclass, and make
// an instance that reports the same class name and is a kind of NSObject.
TEST_F(UIViewTest, ThePlatformsClassesAreFoundByNameAndMakeTheirObjects) {
  struct Case {
    const char* name;
    const char* superclass;
  };
  for (const Case& c : std::vector<Case>{{"UIView", "UIResponder"},
                                         {"UILabel", "UIView"},
                                         {"UIImageView", "UIView"},
                                         {"UIButton", "UIControl"},
                                         {"UIWindow", "UIView"},
                                         {"UIViewController", "UIResponder"},
                                         {"UINavigationController", "UIViewController"},
                                         {"CALayer", "NSObject"}}) {
    // Puts the class name into any failure message, so the failing row of the table is known.
    SCOPED_TRACE(c.name);
    const NSClass* cls = NSClassFromString(c.name);
    ASSERT_NE(cls, nullptr);
    // ASSERT ends the whole test on a null superclass, so the next line never calls name() through
    // a null pointer.
    ASSERT_NE(cls->superclass(), nullptr);
    EXPECT_EQ(cls->superclass()->name(), c.superclass);
    auto object = cls->makeInstance();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->className(), c.name);
    EXPECT_TRUE(object->isKindOfClass("NSObject"));
  }
  // The cast checks that makeInstance builds a real UILabel object, not only one that reports the
  // name.
  auto label = std::dynamic_pointer_cast<UILabel>(NSClassFromString("UILabel")->makeInstance());
  ASSERT_NE(label, nullptr);
  // isKindOfClass takes a class object here and a name above; a label's class chain reaches
  // UIView.
  EXPECT_TRUE(label->isKindOfClass(UIView::classObject()));
  EXPECT_EQ(label->layer()->className(), "CALayer");
}

TEST_F(UIViewTest, SubviewOrderFollowsEveryInsertion) {
  auto parent = std::make_shared<UIView>();
  auto a = tagged(1), b = tagged(2), c = tagged(3), d = tagged(4), e = tagged(5);
  parent->addSubview(a);
  parent->addSubview(b);
  parent->addSubview(c);
  EXPECT_EQ(tagsOf(parent), (std::vector<long>{1, 2, 3}));

  // Index 1 lands between the first and second views: {1, 2, 3} becomes {1, 4, 2, 3}.
  parent->insertSubview(d, 1);
  EXPECT_EQ(tagsOf(parent), (std::vector<long>{1, 4, 2, 3}));
  parent->insertSubview(e, 99);  // past the end: on top
  EXPECT_EQ(tagsOf(parent), (std::vector<long>{1, 4, 2, 3, 5}));

  parent->insertSubviewAboveSubview(a, c);  // moving within the same parent
  // a is taken out first, leaving {4, 2, 3, 5}, then placed right above c, giving {4, 2, 3, 1, 5}.
  EXPECT_EQ(tagsOf(parent), (std::vector<long>{4, 2, 3, 1, 5}));
  parent->insertSubviewBelowSubview(e, d);
  // e is taken from the front, leaving {4, 2, 3, 1}, then placed below d, which is now first: {5,
  // 4, 2, 3, 1}.
  EXPECT_EQ(tagsOf(parent), (std::vector<long>{5, 4, 2, 3, 1}));

  parent->bringSubviewToFront(d);
  EXPECT_EQ(tagsOf(parent), (std::vector<long>{5, 2, 3, 1, 4}));
  parent->sendSubviewToBack(a);
  // bringSubviewToFront moved d to the end of the list and sendSubviewToBack moves a to its start.
  EXPECT_EQ(tagsOf(parent), (std::vector<long>{1, 5, 2, 3, 4}));
  parent->addSubview(a);  // adding a subview again brings it to the front
  EXPECT_EQ(tagsOf(parent), (std::vector<long>{5, 2, 3, 4, 1}));

  // A view that is not a subview: front/back do nothing, above/below add it on top.
  auto stranger = tagged(9);
  parent->bringSubviewToFront(stranger);
  // The stranger is not moved into the parent: it still has no superview.
  EXPECT_EQ(stranger->superview(), nullptr);
  auto f = tagged(6);
  parent->insertSubviewBelowSubview(f, stranger);
  // f goes on top although its sibling reference is a stranger, and the stranger itself stays out.
  EXPECT_EQ(tagsOf(parent), (std::vector<long>{5, 2, 3, 4, 1, 6}));

  // Views named by a reference into the very list that changes.
  parent->bringSubviewToFront(parent->subviews().front());
  // front() is a reference into the list being reordered; the result shows the method moved the
  // view it was given (tag 5), not whatever later sat in that slot.
  EXPECT_EQ(tagsOf(parent), (std::vector<long>{2, 3, 4, 1, 6, 5}));
  parent->insertSubview(parent->subviews()[0], 3);  // counted among the others
  // The view tagged 2 is taken out first, leaving {3, 4, 1, 6, 5}, and index 3 counts in that
  // shorter list, so it lands before 6.
  EXPECT_EQ(tagsOf(parent), (std::vector<long>{3, 4, 1, 2, 6, 5}));
  auto other = std::make_shared<UIView>();
  other->addSubview(parent->subviews()[0]);
  // Adding the view tagged 3 to another parent removes it from this one.
  EXPECT_EQ(tagsOf(parent), (std::vector<long>{4, 1, 2, 6, 5}));
  EXPECT_EQ(tagsOf(other), (std::vector<long>{3}));
  // Index 4 is the view tagged 5 and index 1 the one tagged 1; 5 is taken out, leaving {4, 1, 2,
  // 6}, then placed below 1.
  parent->insertSubviewBelowSubview(parent->subviews()[4], parent->subviews()[1]);
  EXPECT_EQ(tagsOf(parent), (std::vector<long>{4, 5, 1, 2, 6}));
}

TEST_F(UIViewTest, MovingAndRemovingKeepTheBackPointersRight) {
  auto first = std::make_shared<UIView>(), second = std::make_shared<UIView>();
  auto child = tagged(7);
  first->addSubview(child);
  EXPECT_EQ(child->superview(), first);

  second->addSubview(child);  // taken from its old parent
  EXPECT_TRUE(first->subviews().empty());
  EXPECT_EQ(child->superview(), second);

  std::weak_ptr<UIView> weakChild = child;
  child.reset();
  weakChild.lock()->removeFromSuperview();  // the parent held the last reference
  // The strong pointer from lock() lives until the end of its statement, so the view outlives its
  // own removal; expired() then shows the parent held no other reference.
  EXPECT_TRUE(weakChild.expired());
  EXPECT_TRUE(second->subviews().empty());

  // A child outliving its parent no longer points at it.
  auto orphan = tagged(8);
  {
    auto parent = std::make_shared<UIView>();
    parent->addSubview(orphan);
  }
  // The parent is destroyed at the end of the block, and the child's back pointer then reads null
  // rather than pointing at a freed parent.
  EXPECT_EQ(orphan->superview(), nullptr);
  orphan->removeFromSuperview();  // harmless
}

TEST_F(UIViewTest, AViewCannotBeAddedBelowItself) {
  auto root = tagged(1), middle = tagged(2), leaf = tagged(3);
  root->addSubview(middle);
  middle->addSubview(leaf);
  // Each of these three calls would make a view its own ancestor and is ignored: root is above
  // leaf, middle would be its own child, and middle is above leaf.
  leaf->addSubview(root);
  middle->addSubview(middle);
  leaf->insertSubview(middle, 0);
  EXPECT_EQ(root->superview(), nullptr);
  EXPECT_EQ(middle->superview(), root);
  EXPECT_TRUE(leaf->subviews().empty());
  // isDescendantOfView follows superviews upwards, so a grandchild counts.
  EXPECT_TRUE(leaf->isDescendantOfView(root));
  EXPECT_FALSE(root->isDescendantOfView(leaf));
}

TEST_F(UIViewTest, ViewWithTagSearchesSelfFirstThenDepthFirstInOrder) {
  auto root = tagged(1);
  auto left = tagged(2), right = tagged(5);
  auto deepInLeft = tagged(5), leftLeaf = tagged(3);
  root->addSubview(left);
  root->addSubview(right);
  left->addSubview(leftLeaf);
  leftLeaf->addSubview(deepInLeft);

  // The search checks the receiver's own tag before any subview.
  EXPECT_EQ(root->viewWithTag(1), root);
  // The deep match of the earlier subtree wins over the shallow one of a later subtree.
  EXPECT_EQ(root->viewWithTag(5), deepInLeft);
  EXPECT_EQ(right->viewWithTag(5), right);
  EXPECT_EQ(root->viewWithTag(3), leftLeaf);
  // A tag found nowhere gives null.
  EXPECT_EQ(root->viewWithTag(42), nullptr);
  EXPECT_EQ(left->viewWithTag(1), nullptr);  // never looks upwards
}

TEST_F(UIViewTest, LabelsAndButtonsReadOutWhatTheyShowUntilToldOtherwise) {
  auto plain = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
  EXPECT_FALSE(plain->isAccessibilityElement());
  // A plain view is no accessibility element and has an empty label until told otherwise.
  EXPECT_EQ(plain->accessibilityLabel(), "");

  auto label = std::make_shared<UILabel>(CGRectMake(0, 0, 100, 20));
  label->setText("头条");
  // Setting text turns a label into an accessibility element whose label reads that text.
  EXPECT_TRUE(label->isAccessibilityElement());
  EXPECT_EQ(label->accessibilityLabel(), "头条");
  label->setText("财经");  // follows the text while no label of its own is set
  EXPECT_EQ(label->accessibilityLabel(), "财经");

  auto button = UIButton::buttonWithType(UIButtonType::Custom);
  button->setTitle("返回", UIControlStateNormal);
  EXPECT_TRUE(button->isAccessibilityElement());
  // A button's title for the normal state serves as its label in the same way.
  EXPECT_EQ(button->accessibilityLabel(), "返回");

  // A label set on purpose wins, even an empty one; the identifier is separate and never
  // taken from the text.
  button->setAccessibilityLabel("");
  // The empty label set on purpose replaces the title.
  EXPECT_EQ(button->accessibilityLabel(), "");
  plain->setIsAccessibilityElement(true);
  plain->setAccessibilityLabel("封面");
  plain->setAccessibilityIdentifier("cover");
  EXPECT_TRUE(plain->isAccessibilityElement());
  EXPECT_EQ(plain->accessibilityLabel(), "封面");
  EXPECT_EQ(plain->accessibilityIdentifier(), "cover");
  // A label's identifier stays empty although it has text.
  EXPECT_EQ(label->accessibilityIdentifier(), "");
  label->setIsAccessibilityElement(false);
  // Turning the element flag off holds even for a label that has text.
  EXPECT_FALSE(label->isAccessibilityElement());
}

TEST_F(UIViewTest, DumpShowsTheTreeWithWhatDiffersFromTheDefaults) {
  auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
  auto splash = std::make_shared<UIImageView>(CGRectMake(0, 20, 320, 460));
  splash->setTag(1013);
  splash->setImage(UIImage::imageNamed("Default"));
  auto panel = std::make_shared<UIView>(CGRectMake(95, 20, 225, 460));
  panel->setHidden(true);
  panel->setAlpha(0.5);
  auto label = std::make_shared<UILabel>(CGRectMake(10.5, 0, 100, 20));
  label->setText("say \"hi\"\nagain");
  window->addSubview(panel);
  panel->addSubview(label);
  window->addSubview(splash);
  // makeKeyAndVisible unhides the window; a window starts hidden, as the last dump shows.
  window->makeKeyAndVisible();
  window->setTransform(CGAffineTransformMakeScale(0.5, 0.5));

  // The scale acts about the center (160, 240) of the 320 by 480 window, giving 160 by 240 at (80,
  // 120). The dump shows that frame, the matrix as a b c d tx ty, and for each view only what
  // differs from the defaults, indented two spaces a level, with quotes and newlines in text
  // escaped.
  EXPECT_EQ(window->dump(),
            "UIWindow frame=(80 120; 160 240) transform=[0.5 0 0 0.5 0 0]\n"
            "  UIView frame=(95 20; 225 460) hidden alpha=0.5\n"
            "    UILabel frame=(10.5 0; 100 20) text=\"say \\\"hi\\\"\\nagain\"\n"
            "  UIImageView frame=(0 20; 320 460) tag=1013 image=\"Default\"\n");
  EXPECT_EQ(panel->dump(),
            "UIView frame=(95 20; 225 460) hidden alpha=0.5\n"
            "  UILabel frame=(10.5 0; 100 20) text=\"say \\\"hi\\\"\\nagain\"\n");
  EXPECT_EQ(std::make_shared<UIWindow>()->dump(), "UIWindow frame=(0 0; 0 0) hidden\n");
}

TEST_F(UIViewTest, FrameCenterBoundsAndTransformStayConsistent) {
  auto v = std::make_shared<UIView>(CGRectMake(10, 20, 100, 50));
  // The center is origin plus half the size: 10 + 50 = 60 and 20 + 25 = 45.
  EXPECT_EQ(v->center(), CGPointMake(60, 45));
  EXPECT_EQ(v->bounds(), CGRectMake(0, 0, 100, 50));

  v->setCenter(CGPointMake(0, 0));
  // Moving the center keeps the size, so the origin becomes (0 - 50, 0 - 25).
  EXPECT_EQ(v->frame(), CGRectMake(-50, -25, 100, 50));

  // The exit animation's shrink: a full-screen window scaled to 0.01 around its center.
  auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
  window->setTransform(CGAffineTransformScale(CGAffineTransformIdentity, 0.01, 0.01));
  CGRect f = window->frame();
  // Scaling by 0.01 about the center (160, 240) gives 3.2 by 4.8, with origin 160 - 1.6 = 158.4
  // and 240 - 2.4 = 237.6; NEAR allows for floating rounding.
  EXPECT_NEAR(f.origin.x, 158.4, 1e-9);
  EXPECT_NEAR(f.origin.y, 237.6, 1e-9);
  EXPECT_NEAR(f.size.width, 3.2, 1e-9);
  EXPECT_NEAR(f.size.height, 4.8, 1e-9);
  // The bounds stay unscaled.
  EXPECT_EQ(window->bounds(), CGRectMake(0, 0, 320, 480));

  // Setting the frame of a scaled view sets the unscaled bounds.
  v->setTransform(CGAffineTransformMakeScale(2, 0.5));
  v->setFrame(CGRectMake(0, 0, 200, 10));
  // A 200 by 10 frame under a (2, 0.5) scale gives bounds of 200 / 2 = 100 by 10 / 0.5 = 20,
  // centered at the frame's middle (100, 5).
  EXPECT_EQ(v->bounds().size, CGSizeMake(100, 20));
  EXPECT_EQ(v->center(), CGPointMake(100, 5));
  v->setTransform(CGAffineTransformIdentity);
  // Without the transform, the 100 by 20 bounds sit around the same center: origin (100 - 50, 5 -
  // 10).
  EXPECT_EQ(v->frame(), CGRectMake(50, -5, 100, 20));

  // A translation moves the frame but not the center.
  v->setTransform(CGAffineTransformMakeTranslation(-320, 0));
  // 50 - 320 = -270; only the frame moves.
  EXPECT_EQ(v->frame(), CGRectMake(-270, -5, 100, 20));
  EXPECT_EQ(v->center(), CGPointMake(100, 5));

  // A quarter turn swaps the frame's sides.
  v->setTransform(CGAffineTransformMakeRotation(M_PI / 2));
  // NEAR, because the rotation's cosine is not exactly zero in floating point.
  EXPECT_NEAR(v->frame().size.width, 20, 1e-9);
  EXPECT_NEAR(v->frame().size.height, 100, 1e-9);

  v->setAlpha(1.5);
  // Alpha is clamped to the range 0 to 1.
  EXPECT_EQ(v->alpha(), 1);
  v->setAlpha(-1);
  EXPECT_EQ(v->alpha(), 0);
}

TEST_F(UIViewTest, DefaultsOfTheViewClasses) {
  // Plain views take touches by default; labels and image views do not.
  EXPECT_TRUE(UIView().isUserInteractionEnabled());
  EXPECT_FALSE(UILabel().isUserInteractionEnabled());
  EXPECT_FALSE(UIImageView().isUserInteractionEnabled());
  EXPECT_TRUE(UIWindow().isHidden());
  UIView v;
  EXPECT_EQ(v.alpha(), 1);
  EXPECT_FALSE(v.isHidden());
  EXPECT_FALSE(v.clipsToBounds());
  EXPECT_EQ(v.tag(), 0);
  EXPECT_EQ(v.autoresizingMask(), UIViewAutoresizingNone);
  EXPECT_TRUE(CGAffineTransformIsIdentity(v.transform()));
}

TEST_F(UIViewTest, WindowIsFoundFromAnyDepth) {
  auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
  auto outer = std::make_shared<UIView>(), inner = std::make_shared<UIView>();
  outer->addSubview(inner);
  // With no window anywhere above, window() is null.
  EXPECT_EQ(inner->window(), nullptr);
  window->addSubview(outer);
  EXPECT_EQ(inner->window(), window);
  // A window answers itself.
  EXPECT_EQ(window->window(), window);
  outer->removeFromSuperview();
  // Removing the middle view cuts the chain, so the inner view loses its window too.
  EXPECT_EQ(inner->window(), nullptr);
}

TEST_F(UIViewTest, BringingTheFrontSubviewToTheFrontAsksNoLayout) {
  auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
  auto parent = std::make_shared<CountingView>(CGRectMake(0, 0, 100, 100));
  window->addSubview(parent);
  auto back = tagged(1);
  auto front = tagged(2);
  parent->addSubview(back);
  parent->addSubview(front);
  // The pump runs the pass queued by the additions, so the count taken next is a settled baseline.
  MainLoop::pump();
  int layouts = parent->layouts;
  parent->bringSubviewToFront(front);
  MainLoop::pump();
  // The view already at the front is not moved and queues no pass.
  EXPECT_EQ(parent->layouts, layouts);
  parent->bringSubviewToFront(back);
  MainLoop::pump();
  // Moving the back view to the front changes the order and queues exactly one pass of the parent.
  EXPECT_EQ(parent->layouts, layouts + 1);
  EXPECT_EQ(tagsOf(parent), (std::vector<long>{2, 1}));
}

// A restart empties the main loop's queue, the queued layout pass with it: windows of the next
// start are laid out all the same.
TEST_F(UIViewTest, LayoutStillRunsAfterARestartDroppedTheQueuedPass) {
  auto before = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
  before->addSubview(tagged(1));  // queues a pass
  ProcessState::restart();
  auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
  auto view = std::make_shared<CountingView>(CGRectMake(0, 0, 100, 100));
  window->addSubview(view);
  MainLoop::pump();
  // Exactly one pass for the new view shows that the dropped pass did not leave the next start's
  // windows waiting.
  EXPECT_EQ(view->layouts, 1);
}

// A layout pass walks only where a view was marked since the last: whatever way the mark came
// (deep in the tree, in a subtree before it was added, during the pass behind the walk), the
// view is laid out.
TEST_F(UIViewTest, ALayoutPassFindsEveryViewMarkedWhereverItLies) {
  auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
  auto outer = tagged(1), inner = tagged(2);
  auto deep = std::make_shared<CountingView>(CGRectMake(0, 0, 10, 10));
  window->addSubview(outer);
  outer->addSubview(inner);
  inner->addSubview(deep);
  // layoutIfNeeded runs the pass at once and reaches the view three levels down.
  window->layoutIfNeeded();
  EXPECT_EQ(deep->layouts, 1);
  // Only the deep view is marked; the pass still gets down to it through unmarked ancestors.
  deep->setNeedsLayout();
  window->layoutIfNeeded();
  EXPECT_EQ(deep->layouts, 2);

  // Laid out apart, marked again, then added.
  auto apart = tagged(3);
  auto inApart = std::make_shared<CountingView>(CGRectMake(0, 0, 10, 10));
  apart->addSubview(inApart);
  // A tree outside any window is laid out by layoutIfNeeded on its root.
  apart->layoutIfNeeded();
  EXPECT_EQ(inApart->layouts, 1);
  inApart->setNeedsLayout();
  // The mark made while detached travels with the subtree into the window's tree.
  inner->addSubview(apart);
  window->layoutIfNeeded();
  EXPECT_EQ(inApart->layouts, 2);

  // A view whose layout marks one the walk has passed.
  struct Marking : UIView {
    using UIView::UIView;
    void layoutSubviews() override {
      // Marks the view the test names, from inside its own layout.
      if (auto other = passed.lock()) other->setNeedsLayout();
    }
    std::weak_ptr<UIView> passed;
  };
  auto marking = std::make_shared<Marking>(CGRectMake(0, 0, 10, 10));
  marking->passed = deep;
  // Added last, this view is laid out after the window's walk has passed the deep view.
  window->addSubview(marking);
  window->layoutIfNeeded();
  EXPECT_EQ(deep->layouts, 2);  // behind the walk: not in this pass
  MainLoop::pump();
  // The mark made behind the walk queued another pass, which the pump runs; the view under apart,
  // not marked again, is not laid out.
  EXPECT_EQ(deep->layouts, 3);
  EXPECT_EQ(inApart->layouts, 2);
}

TEST_F(UIViewTest, LayoutRunsOnTheNextPassAfterASizeChangeInAWindow) {
  auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
  auto view = std::make_shared<CountingView>(CGRectMake(0, 0, 100, 100));
  window->addSubview(view);
  MainLoop::pump();
  EXPECT_EQ(view->layouts, 1);  // a new view is laid out once
  MainLoop::pump();
  // With nothing marked, a second pump lays out nothing.
  EXPECT_EQ(view->layouts, 1);

  view->setFrame(CGRectMake(50, 50, 100, 100));  // moved only
  MainLoop::pump();
  EXPECT_EQ(view->layouts, 1);

  view->setFrame(CGRectMake(50, 50, 120, 100));
  view->setBounds(CGRectMake(0, 0, 130, 100));
  EXPECT_EQ(view->layouts, 1);  // not inside the call
  MainLoop::pump();
  EXPECT_EQ(view->layouts, 2);  // once for both changes

  view->setNeedsLayout();
  view->layoutIfNeeded();
  // layoutIfNeeded runs the marked layout at once and clears the mark, so the following pump finds
  // nothing.
  EXPECT_EQ(view->layouts, 3);
  MainLoop::pump();
  EXPECT_EQ(view->layouts, 3);

  // Outside a window only layoutIfNeeded (or a dump) lays out.
  auto loose = std::make_shared<CountingView>(CGRectMake(0, 0, 10, 10));
  loose->setNeedsLayout();
  MainLoop::pump();
  // A view outside any window is not laid out by the main loop's pass.
  EXPECT_EQ(loose->layouts, 0);
  loose->dump();
  // dump lays out the marked view before writing it.
  EXPECT_EQ(loose->layouts, 1);
}

TEST_F(UIViewTest, AddingASubviewLaysOutTheParent) {
  auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
  auto parent = std::make_shared<CountingView>(CGRectMake(0, 0, 100, 100));
  window->addSubview(parent);
  MainLoop::pump();
  ASSERT_EQ(parent->layouts, 1);
  auto child = std::make_shared<UIView>();
  parent->addSubview(child);
  MainLoop::pump();
  // Adding a child marks the parent for layout, and removing it marks the parent again.
  EXPECT_EQ(parent->layouts, 2);
  child->removeFromSuperview();
  MainLoop::pump();
  EXPECT_EQ(parent->layouts, 3);
}

}  // namespace
