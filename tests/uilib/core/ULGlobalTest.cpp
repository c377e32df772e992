// The library-wide functions: lists that do not keep their elements, texts, error texts,
// local paths, rectangles, the network activity count and the version.
#include <gtest/gtest.h>

#include "Foundation/NSBundle.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSURLError.h"
#include "UIKit/UIApplication.h"
#include "uilib/core/ULGlobal.h"
#include "uilib/core/ULKit.h"

namespace {

// Two Things with the same n are still different objects, which the identity checks rely on.
struct Thing {
  int n;
};

}  // namespace

TEST(ULGlobal, WeakListsLetTheirElementsGoAndCompareByIdentity) {
  auto list = ULCreateWeakMutableArray<Thing>();
  auto a = std::make_shared<Thing>(Thing{1});
  auto b = std::make_shared<Thing>(Thing{2});
  list.addObject(a);
  list.addObject(b);
  // Adding nullptr is ignored, so the count stays at the two real objects.
  list.addObject(nullptr);
  EXPECT_EQ(list.count(), 2u);
  EXPECT_TRUE(list.containsObject(a));
  // Equal contents are not enough: a new Thing with n 1 is a different element.
  EXPECT_FALSE(list.containsObject(std::make_shared<Thing>(Thing{1})));
  // The same object through another pointer type is the same element.
  EXPECT_TRUE(list.containsObject(std::shared_ptr<void>(a)));
  std::weak_ptr<Thing> gone = b;
  // Dropping the last strong reference to b removes it from count and objects at once.
  // containsOwner still matches the weak_ptr to the object that is gone.
  b.reset();
  EXPECT_EQ(list.count(), 1u);
  EXPECT_EQ(list.objects().size(), 1u);
  EXPECT_TRUE(list.containsOwner(gone));
  list.removeObject(a);
  EXPECT_EQ(list.count(), 0u);

  // The weak-value dictionary returns c while something holds it. Once c is reset, it returns null
  // and lists no keys.
  auto map = ULCreateWeakValueDictionary<Thing>();
  auto c = std::make_shared<Thing>(Thing{3});
  map.setObject(c, "c");
  EXPECT_EQ(map.objectForKey("c"), c);
  c.reset();
  EXPECT_EQ(map.objectForKey("c"), nullptr);
  EXPECT_TRUE(map.allKeys().empty());
}

TEST(ULGlobal, TextsAndErrorTexts) {
  const std::pair<Value, bool> texts[] = {
      {Value("x"), true}, {Value(""), false}, {Value(5), false}, {Value(), false}};
  // Only a non-empty string has text; the empty string, a number and the empty value do not.
  for (auto& [v, has] : texts) EXPECT_EQ(ULStringHasText(v), has) << v.description();

  // The library's texts come from its own bundle's table; a key it lacks is its own text.
  EXPECT_EQ(ULLibraryLocalizedString("Connection Error", "comment"), "连接错误");
  EXPECT_EQ(ULLibraryLocalizedString("No such text", "comment"), "No such text");
  // URL-domain timeouts and lost connections each get their own text. Any other URL code, such as
  // 404, gets the same text as the "Connection Error" key. An error from another domain and a null
  // error share one generic text.
  const std::pair<NSErrorPtr, const char*> errors[] = {
      {NSError::errorWithDomain(NSURLErrorDomain, NSURLErrorTimedOut), "连接超时"},
      {NSError::errorWithDomain(NSURLErrorDomain, NSURLErrorNotConnectedToInternet), "网络不可用"},
      {NSError::errorWithDomain(NSURLErrorDomain, 404), "连接错误"},
      {NSError::errorWithDomain("ulkit.network", NSURLErrorTimedOut), "错误"},
      {nullptr, "错误"},
  };
  for (auto& [error, text] : errors) EXPECT_EQ(ULErrorUserText(error), text);
  // The integer is grouped with a comma every three digits; a short negative number keeps its sign
  // and needs no comma.
  EXPECT_EQ(ULFormatDecimalInteger(1234567), "1,234,567");
  EXPECT_EQ(ULFormatDecimalInteger(-12), "-12");
  EXPECT_EQ(ULUserLanguageLocale(), "en_US");
}

TEST(ULGlobal, LocalSchemesAndRectangles) {
  EXPECT_TRUE(ULHasBundleScheme("bundle://a.png"));
  EXPECT_FALSE(ULHasBundleScheme("documents://a.png"));
  EXPECT_TRUE(ULHasDocumentsScheme("documents://a/b.png"));
  EXPECT_FALSE(ULHasDocumentsScheme("http://documents://"));
  // The relative path is joined to the resource directory with a single '/'.
  EXPECT_EQ(ULBundleResourcePath("a/b.png"), NSBundle::mainBundle()->resourcePath() + "/a/b.png");
  EXPECT_EQ(ULDocumentsResourcePath("x.png"), NSDocumentDirectory() + "/x.png");

  // The insets are top 5, left 10, bottom 5 and right 10. The origin moves by (10, 5), and the
  // size loses 20 in width and 10 in height: 80 by 40.
  EXPECT_EQ(ULRectApplyInsets(CGRectMake(0, 0, 100, 50), UIEdgeInsetsMake(5, 10, 5, 10)),
            CGRectMake(10, 5, 80, 40));
  // ULRectShrink keeps the origin and subtracts from the size: 100 − 10 = 90 and 50 − 20 = 30.
  EXPECT_EQ(ULRectShrink(CGRectMake(3, 4, 100, 50), 10, 20), CGRectMake(3, 4, 90, 30));
}

TEST(ULGlobal, TheActivityIndicatorShowsWhileTransfersRun) {
  auto app = UIApplication::sharedApplication();
  // Begins and ends are counted: after two begins and one end the indicator is still showing.
  ULNetworkActivityBegin();
  ULNetworkActivityBegin();
  ULNetworkActivityEnd();
  EXPECT_TRUE(app->isNetworkActivityIndicatorVisible());
  ULNetworkActivityEnd();
  EXPECT_FALSE(app->isNetworkActivityIndicatorVisible());
  // An end too many leaves the count at nothing: the next begin shows it again.
  ULNetworkActivityEnd();
  EXPECT_FALSE(app->isNetworkActivityIndicatorVisible());
  ULNetworkActivityBegin();
  EXPECT_TRUE(app->isNetworkActivityIndicatorVisible());
  ULNetworkActivityEnd();
  EXPECT_FALSE(app->isNetworkActivityIndicatorVisible());
}

TEST(ULKit, TheVersionAndItsParts) {
  // Each numeric part matches its field of the dotted version string, in order.
  EXPECT_EQ(ULKit::version(), "1.0.6.2");
  EXPECT_EQ(ULKit::majorVersion(), 1);
  EXPECT_EQ(ULKit::minorVersion(), 0);
  EXPECT_EQ(ULKit::bugfixVersion(), 6);
  EXPECT_EQ(ULKit::hotfixVersion(), 2);
}
