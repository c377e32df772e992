// The node tree: chains added at once, serialising, replacing children (the first child taken
// out keeps the others), image URLs against the memory cache, and a chain of 100,000 nodes
// freed without recursion.
#include <gtest/gtest.h>

#include "StyledTextSupport.h"
#include "UIKit/UIGraphics.h"
#include "uilib/styledtext/ULStyledText.h"

namespace {

using Node = std::shared_ptr<ULStyledNode>;

// The optional next node becomes this text node's sibling, so nested calls build a sibling chain
// without any element.
Node text(const char* t, Node next = nullptr) {
  return std::make_shared<ULStyledTextNode>(t, std::move(next));
}

TEST_F(StyledTextTest, AChainAddedAtOnceSetsFirstAndLastChildAndTheParent) {
  auto element = std::make_shared<ULStyledInline>();
  auto third = text("c");
  auto chain = text("a", text("b", third));
  // Adds the whole three-node chain in one call. lastChild must be the chain's end, and even that
  // last node must get the element as its parent.
  element->addChild(chain);
  EXPECT_EQ(element->firstChild(), chain);
  EXPECT_EQ(element->lastChild(), third);
  EXPECT_EQ(third->parentNode(), element);
  element->addText("d");
  EXPECT_EQ(element->outerText(), "abcd");
  // addText appends after the chain's old end, so "d" becomes the next sibling of "c".
  EXPECT_EQ(third->nextSibling(), element->lastChild());
}

TEST_F(StyledTextTest, ElementsSerialiseAsDivsAndTheirTextJoinsTheChildren) {
  auto element = std::make_shared<ULStyledBlock>();
  element->addText("a");
  element->addChild(ULStyledElement::make<ULStyledBoldNode>("b"));
  // Both the block and the bold node serialise as div. An element with no children self-closes, as
  // the "<div/>" below shows.
  EXPECT_EQ(element->outerHTML(), "<div>a<div>b</div></div>");
  EXPECT_EQ(element->outerText(), "ab");
  EXPECT_EQ(std::make_shared<ULStyledBlock>()->outerText(), "");
  EXPECT_EQ(std::make_shared<ULStyledBlock>()->outerHTML(), "<div/>");
  // description marks bold with asterisks, italic with slashes and links with angle brackets
  // around their text.
  EXPECT_EQ(ULStyledElement::make<ULStyledBoldNode>("x")->description(), "*x*");
  EXPECT_EQ(ULStyledElement::make<ULStyledItalicNode>("x")->description(), "/x/");
  EXPECT_EQ(ULStyledLinkNode::make("u", "x")->description(), "<x>");
  EXPECT_EQ(ULStyledImageNode::make("u")->outerHTML(), "<img src=\"u\"/>");
}

TEST_F(StyledTextTest, ReplacingChildrenKeepsTheRestOfTheChain) {
  struct Case {
    const char* name;
    // An index into the nodes vector: 0 to 2 for the three-node chain, or only 0 for a single
    // node.
    int replaced;  // index among a, b, c (or a alone when `only`)
    // When false, replaceChild gets null, which takes the node out without putting anything in its
    // place.
    bool with;     // replaced by x, or taken out
    bool only;
    const char* text;
    // An empty string stands for no last child, matching the "" the check below substitutes when
    // lastChild is not a text node.
    const char* last;  // the last child's text, "" for none
  };
  const Case cases[] = {
      {"first taken out", 0, false, false, "bc", "c"},
      {"first replaced", 0, true, false, "xbc", "c"},
      {"only child taken out", 0, false, true, "", ""},
      {"only child replaced", 0, true, true, "x", "x"},
      {"middle taken out", 1, false, false, "ac", "c"},
      {"last taken out", 2, false, false, "ab", "b"},
      {"last replaced", 2, true, false, "abx", "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto element = std::make_shared<ULStyledBlock>();
    std::vector<Node> nodes = {text("a")};
    if (!c.only) nodes = {text("a"), text("b"), text("c")};
    for (auto& n : nodes) element->addChild(n);
    // The node passed is the same object added above, so replaceChild can find it among the
    // children.
    element->replaceChild(nodes[c.replaced], c.with ? text("x") : nullptr);
    EXPECT_EQ(element->outerText(), c.text);
    auto last = std::dynamic_pointer_cast<ULStyledTextNode>(element->lastChild());
    EXPECT_EQ(last ? last->text() : "", c.last);
    // In every case the node taken out or replaced no longer points at a sibling.
    EXPECT_EQ(nodes[c.replaced]->nextSibling(), nullptr);
  }
  // A node that is not a child changes nothing.
  auto element = std::make_shared<ULStyledBlock>();
  element->addText("a");
  // "z" was never added, so nothing changes and "x" is not inserted either.
  element->replaceChild(text("z"), text("x"));
  EXPECT_EQ(element->outerText(), "a");
}

TEST_F(StyledTextTest, ElementsAreFoundByClassDepthFirst) {
  auto inner = std::make_shared<ULStyledInline>();
  inner->setClassName("k");
  auto outer = std::make_shared<ULStyledBlock>();
  outer->addChild(std::make_shared<ULStyledBlock>());
  // inner sits two levels down, under outer's first child. later is a direct child added after
  // that first child.
  std::static_pointer_cast<ULStyledElement>(outer->firstChild())->addChild(inner);
  auto later = std::make_shared<ULStyledInline>();
  later->setClassName("k");
  outer->addChild(later);
  // The search is depth first, so inner, although deeper, is found before later.
  EXPECT_EQ(outer->getElementByClassName("k"), inner);
  EXPECT_EQ(outer->getElementByClassName("none"), nullptr);
  // inner is not a block, so the nearest block above it is outer's first child.
  EXPECT_EQ(inner->ancestorOrSelfWithClass(ULStyledBlock::classObject()), outer->firstChild());
}

TEST_F(StyledTextTest, AnImageURLTakesTheMemoryCachesPictureOnlyWhenItChanges) {
  UIGraphicsBeginImageContextWithOptions(CGSizeMake(4, 4), true, 1);
  auto picture = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  // Stores the picture in the shared cache under the a.png URL, so a node made with that URL finds
  // it.
  ULURLCache::sharedCache()->storeImage(picture, "http://x/a.png");
  auto node = ULStyledImageNode::make("http://x/a.png");
  EXPECT_EQ(node->image(), picture);
  auto own = picture;
  node->setImage(nullptr);
  // Setting the URL the node already has leaves its null image alone.
  node->setURL("http://x/a.png");
  EXPECT_EQ(node->image(), nullptr) << "the same URL keeps what the node holds";
  // Nothing is cached under b.png, so the image stays null.
  node->setURL("http://x/b.png");
  EXPECT_EQ(node->image(), nullptr);
  // Changing back to a.png is a real change, so the cached picture is taken again.
  node->setURL("http://x/a.png");
  EXPECT_EQ(node->image(), own);
}

TEST_F(StyledTextTest, InsertingPutsTheNodeAtItsIndexOrAtTheEnd) {
  struct Case {
    size_t index;
    const char* text;
  };
  // Index 3 is exactly the end and index 9 is past it; both append.
  for (auto c :
       {Case{0, "xabc"}, Case{1, "axbc"}, Case{2, "abxc"}, Case{3, "abcx"}, Case{9, "abcx"}}) {
    SCOPED_TRACE(c.index);
    ULStyledText styled(text("a", text("b", text("c"))));
    styled.insertChild(text("x"), c.index);
    EXPECT_EQ(styled.description(), c.text);
  }
  ULStyledText empty;
  // With no children, index 5 still inserts, and addText then appends after the inserted node.
  empty.insertChild(text("x"), 5);
  empty.addText("y");
  EXPECT_EQ(empty.description(), "xy");
}

TEST_F(StyledTextTest, AHundredThousandSiblingsAndNestedChildrenAreFreedWithoutRecursion) {
  Node head;
  for (int i = 0; i < 100000; ++i) {
    // Each new bold node takes the previous head as its next sibling, so the chain grows at the
    // front and the first node made ends it.
    auto bold = ULStyledElement::make<ULStyledBoldNode>("x", head);
    head = bold;
  }
  // findLastSibling walks all 100,000 nodes from the head to the first node made.
  EXPECT_EQ(ULStyledNode::findLastSibling(head)->description(), "*x*");
  head.reset();  // would overflow the stack if each node freed the next
  SUCCEED();
}

}  // namespace
