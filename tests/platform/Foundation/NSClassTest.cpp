// Classes known by name: look-up and instances, the superclass chain, methods and initializers
// called by selector with typed arguments, invocations slot by slot, properties by key, class
// methods, responds-to, capability tables, listing by prefix and of every class, and what
// unknown names answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/NSClass.h"
#include "Foundation/NSException.h"
#include "Foundation/NSObject.h"
#include "Foundation/Value.h"

namespace {

// A screen as a URL pattern would make it: "app://photo/(initWithId:)".
class PhotoScreen : public NSObject {
  NS_CLASS(PhotoScreen, NSObject)
 public:
  PhotoScreen() = default;
  // Makes a new screen and sets photoId; registered below as the initializer "initWithId:".
  static std::shared_ptr<PhotoScreen> initWithId(int photoId) {
    auto screen = std::make_shared<PhotoScreen>();
    screen->photoId = photoId;
    return screen;
  }
  // Narrows the long long id to int through initWithId, then stores the query; its parameter types
  // give the codes "q@".
  static std::shared_ptr<PhotoScreen> initWithIdQuery(long long photoId,
                                                      const ValueDictionary& query) {
    auto screen = initWithId(int(photoId));
    screen->query = query;
    return screen;
  }
  static int defaultZoomLevel() { return 3; }

  // std::to_string prints scale with six decimals, so count 3, scale 1.5 and a ZoomingPhotoScreen
  // owner give "3 x 1.500000 of ZoomingPhotoScreen"; a null owner prints "nobody".
  std::string caption(int count, double scale, const std::shared_ptr<NSObject>& owner) const {
    return std::to_string(count) + " x " + std::to_string(scale) + " of " +
           (owner ? owner->className() : std::string("nobody"));
  }
  void touch() { ++touches; }

  const std::string& title() const { return title_; }
  void setTitle(std::string_view title) { title_ = std::string(title); }
  double zoom() const { return zoom_; }
  void setZoom(double zoom) { zoom_ = zoom; }

  int photoId = 0;
  bool visible = false;
  int touches = 0;
  ValueDictionary query;

 private:
  std::string title_;
  double zoom_ = 1;
};
// Registers two initializers, one class method, two instance methods and five properties: title
// and zoom through getter and setter, photoId and visible through member pointers, and touches
// through a getter alone.
NS_CLASS_IMPLEMENTATION(PhotoScreen) {
  c.initializer("initWithId:", &PhotoScreen::initWithId);
  c.initializer("initWithId:query:", &PhotoScreen::initWithIdQuery);
  c.classMethod("defaultZoomLevel", &PhotoScreen::defaultZoomLevel);
  c.method("caption:scale:owner:", &PhotoScreen::caption);
  c.method("touch", &PhotoScreen::touch);
  c.property("title", &PhotoScreen::title, &PhotoScreen::setTitle);
  c.property("zoom", &PhotoScreen::zoom, &PhotoScreen::setZoom);
  c.property("photoId", &PhotoScreen::photoId);
  c.property("visible", &PhotoScreen::visible);
  // With only a getter, touches is read-only: its attributes end in ",R" and no setTouches: is
  // answered.
  c.property("touches", [](PhotoScreen& s) { return s.touches; });
}

// A subclass that adds nothing by name but its own class.
class ZoomingPhotoScreen : public PhotoScreen {
  // Registers nothing of its own, so its property list is empty and PhotoScreen's initializers are
  // not found on it, while other methods and properties are reached through the superclass.
  NS_CLASS(ZoomingPhotoScreen, PhotoScreen)
};
NS_CLASS_IMPLEMENTATION(ZoomingPhotoScreen) {}

// One method per kind of argument, each answering how it read its argument.
class ArgumentKinds : public NSObject {
  NS_CLASS(ArgumentKinds, NSObject)
 public:
  enum class Mode : unsigned char { Off, On };
  // Every argument is printed with std::to_string in selector order, so char 'a' shows as 97,
  // float 0.5 as 0.500000, and Mode::On as 1.
  std::string all(char c, unsigned char uc, short s, unsigned short us, int i, unsigned u, long l,
                  unsigned long ul, long long ll, bool b, float f, double d, std::string text,
                  Value value, std::shared_ptr<ArgumentKinds> object, Mode mode) {
    return std::to_string(c) + " " + std::to_string(uc) + " " + std::to_string(s) + " " +
           std::to_string(us) + " " + std::to_string(i) + " " + std::to_string(u) + " " +
           std::to_string(l) + " " + std::to_string(ul) + " " + std::to_string(ll) + " " +
           (b ? "YES" : "NO") + " " + std::to_string(f) + " " + std::to_string(d) + " [" + text +
           "] " + value.description() + " " + (object ? "object" : "none") + " " +
           std::to_string(int(mode));
  }
};
NS_CLASS_IMPLEMENTATION(ArgumentKinds) {
  // The selector has sixteen colons, one for each parameter of all.
  c.method("c:uc:s:us:i:u:l:ul:ll:b:f:d:text:value:object:mode:", &ArgumentKinds::all);
  // Takes and returns a float, so both codes are 'f'; an argument of 3 returns 1.5.
  c.method("half:", [](ArgumentKinds&, float x) { return x / 2; });
  // Mode's underlying unsigned char gives its argument code 'C'; the bool result gives 'B'.
  c.method("isOn:", [](ArgumentKinds&, Mode m) { return m == Mode::On; });
  // A char result has code 'c' and comes back as a Char Value that describes as 122.
  c.method("letter", [](ArgumentKinds&) { return 'z'; });
  // Returns the largest unsigned long long, code 'Q', which must come back as UInt without
  // wrapping.
  c.method("big", [](ArgumentKinds&) { return 18446744073709551615ull; });
}

// A loader that finds its add-ons by the prefix of its method names.
class AddOnLoader : public NSObject {
  NS_CLASS(AddOnLoader, NSObject)
};
// Two instance methods share the prefix "loadExtensionNamed", and a class method shares it too, so
// listing by prefix can be checked to keep the instance and class sides apart.
NS_CLASS_IMPLEMENTATION(AddOnLoader) {
  c.method("loadExtensionNamedMaps", [](AddOnLoader&) { return Value("maps"); });
  c.method("loadExtensionNamedCharts", [](AddOnLoader&) { return Value(); });
  c.method("extensionInfoNamedMaps", [](AddOnLoader&) { return Value("info"); });
  c.classMethod("loadExtensionNamedNever", [] { return 0; });
}

// Adds no methods, so listings on it show only what a class registers itself.
class AddOnLoaderSubclass : public AddOnLoader {
  NS_CLASS(AddOnLoaderSubclass, AddOnLoader)
};
NS_CLASS_IMPLEMENTATION(AddOnLoaderSubclass) {}

// A delegate's interface: optional methods its callers send only to a delegate that answers.
class GalleryDelegate {
 public:
  virtual ~GalleryDelegate() = default;
  virtual void photoTapped(int /*photo*/) {}
  virtual void photosShared(int /*count*/, bool /*toAll*/) {}
  // The default answers false for every selector; an implementer overrides it to say which
  // optional methods a caller may send.
  virtual bool respondsToSelector(std::string_view /*selector*/) const { return false; }
};

// A screen that takes one of them, as its capability table says; its subclass takes both.
class GalleryScreen : public NSObject, public GalleryDelegate {
  NS_CLASS(GalleryScreen, NSObject)
 public:
  void photoTapped(int photo) override { tapped = photo; }
  // Forwards to NSObject, whose answer the tests below show follows the class's answers table,
  // including a superclass's entries.
  bool respondsToSelector(std::string_view selector) const override {
    return NSObject::respondsToSelector(selector);
  }
  int tapped = 0;
};
NS_CLASS_IMPLEMENTATION(GalleryScreen) {
  // answers registers photoTapped: for responds-to only; the tests below show it is not described
  // as a method, so no perform reaches it.
  c.answers("photoTapped:", &GalleryScreen::photoTapped);
}

class SharingGalleryScreen : public GalleryScreen {
  NS_CLASS(SharingGalleryScreen, GalleryScreen)
 public:
  void photosShared(int count, bool toAll) override { shared = count; }
  int shared = 0;
};
NS_CLASS_IMPLEMENTATION(SharingGalleryScreen) {
  // Adds the second selector only; photoTapped: is answered through GalleryScreen's table.
  c.answers("photosShared:toAll:", &SharingGalleryScreen::photosShared);
}

// A capability names a method the class declares or overrides itself; one it only inherits (from
// the interface, or from its superclass) does not compile.
static_assert(nsclass_detail::declaredBy<GalleryScreen, decltype(&GalleryScreen::photoTapped)>);
// False because GalleryScreen only inherits photosShared from the delegate interface.
static_assert(!nsclass_detail::declaredBy<GalleryScreen, decltype(&GalleryScreen::photosShared)>);
// False because SharingGalleryScreen inherits photoTapped from GalleryScreen rather than
// overriding it.
static_assert(!nsclass_detail::declaredBy<SharingGalleryScreen,
                                          decltype(&SharingGalleryScreen::photoTapped)>);
static_assert(nsclass_detail::declaredBy<SharingGalleryScreen,
                                         decltype(&SharingGalleryScreen::photosShared)>);
// A pointer to a data member is not a method, so it is refused too.
static_assert(!nsclass_detail::declaredBy<GalleryScreen, decltype(&GalleryScreen::tapped)>);

TEST(NSClassTest, ClassesAreFoundByNameAndMakeObjectsOfTheirOwnClass) {
  // NSObject is listed so the root class is checked to be found and instantiable like the test
  // classes.
  for (std::string name : {"PhotoScreen", "ZoomingPhotoScreen", "NSObject"}) {
    SCOPED_TRACE(name);
    const NSClass* cls = NSClassFromString(name);
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->name(), name);
    EXPECT_EQ(NSStringFromClass(cls), name);
    auto object = cls->makeInstance();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->className(), name);
    // objectClass returns the registered class object itself, compared by address.
    EXPECT_EQ(&object->objectClass(), cls);
  }
  EXPECT_EQ(NSClassFromString("PhotoScreen"), &PhotoScreen::classObject());
  // The cast checks the instance is the C++ subclass, not only that it reports that name.
  EXPECT_NE(std::dynamic_pointer_cast<ZoomingPhotoScreen>(
                ZoomingPhotoScreen::classObject().makeInstance()),
            nullptr);
}

TEST(NSClassTest, UnknownNamesAnswerNothingAndNeverRaise) {
  EXPECT_EQ(NSClassFromString("NoSuchScreen"), nullptr);
  EXPECT_EQ(NSClassFromString(""), nullptr);
  EXPECT_EQ(NSStringFromClass(nullptr), "");

  const NSClass& cls = PhotoScreen::classObject();
  EXPECT_EQ(cls.instanceMethod("noSuchMethod:"), nullptr);
  EXPECT_EQ(cls.classMethod("noSuchMethod"), nullptr);
  EXPECT_EQ(cls.property("noSuchProperty"), nullptr);
  // On a class object, respondsToSelector answers class methods, so the instance method touch
  // gives false.
  EXPECT_FALSE(cls.respondsToSelector("touch"));  // an instance method, not a class one
  EXPECT_TRUE(cls.performSelector("noSuchMethod").isNil());

  auto screen = PhotoScreen::initWithId(1);
  EXPECT_FALSE(screen->respondsToSelector("noSuchMethod"));
  EXPECT_FALSE(screen->respondsToSelector("touch:"));  // the colon is part of the name
  // Arguments passed to an unknown selector are dropped and nil comes back without an exception.
  EXPECT_TRUE(screen->performSelector("noSuchMethod", {1, 2}).isNil());
  EXPECT_TRUE(screen->valueForKey("noSuchKey").isNil());
  EXPECT_FALSE(screen->setValueForKey(1, "noSuchKey"));
  EXPECT_FALSE(screen->isKindOfClass("NoSuchScreen"));

  // A method of one class called on an object of another does nothing.
  const NSMethod* touch = cls.instanceMethod("touch");
  ASSERT_NE(touch, nullptr);
  NSObject plain;
  // Invoking PhotoScreen's touch on a plain NSObject, or on null, returns nil without calling the
  // method.
  EXPECT_TRUE(touch->invoke(&plain, {}).isNil());
  EXPECT_TRUE(touch->invoke(nullptr, {}).isNil());
}

TEST(NSClassTest, TheSuperclassChainAnswersIsKindOf) {
  const NSClass& zooming = ZoomingPhotoScreen::classObject();
  ASSERT_NE(zooming.superclass(), nullptr);
  EXPECT_EQ(zooming.superclass(), &PhotoScreen::classObject());
  EXPECT_EQ(zooming.superclass()->superclass(), &NSObject::classObject());
  // NSObject ends the superclass chain.
  EXPECT_EQ(NSObject::classObject().superclass(), nullptr);

  auto object = zooming.makeInstance();
  EXPECT_TRUE(object->isKindOfClass("ZoomingPhotoScreen"));
  EXPECT_TRUE(object->isKindOfClass("PhotoScreen"));
  EXPECT_TRUE(object->isKindOfClass(NSObject::classObject()));
  EXPECT_TRUE(object->isMemberOfClass(zooming));
  // isMemberOfClass demands the exact class, while isKindOfClass above accepts any class up the
  // chain.
  EXPECT_FALSE(object->isMemberOfClass(PhotoScreen::classObject()));

  auto plain = PhotoScreen::initWithId(1);
  EXPECT_FALSE(plain->isKindOfClass("ZoomingPhotoScreen"));
  // The subclass relation holds in one direction only.
  EXPECT_FALSE(PhotoScreen::classObject().isSubclassOfClass(zooming));
}

TEST(NSClassTest, MethodsAreCalledByNameWithIntDoubleAndObjectArguments) {
  auto screen = PhotoScreen::initWithId(7);
  auto owner = ZoomingPhotoScreen::classObject().makeInstance();

  // 3 and 1.5 fill the int and double parameters, and owner travels as an object Value.
  Value caption = screen->performSelector("caption:scale:owner:", {3, 1.5, Value(owner)});
  EXPECT_TRUE(caption.isString());
  EXPECT_EQ(caption.string(), "3 x 1.500000 of ZoomingPhotoScreen");

  // Arguments are read as the platform's number readers read them; missing ones are nil.
  EXPECT_EQ(screen->performSelector("caption:scale:owner:", {"12", "0.25"}).string(),
            "12 x 0.250000 of nobody");
  // With no arguments each parameter gets its zero value: 0, 0.0 and a null owner.
  EXPECT_EQ(screen->performSelector("caption:scale:owner:").string(), "0 x 0.000000 of nobody");

  // A method that gives nothing answers nil, and did its work.
  EXPECT_TRUE(screen->performSelector("touch").isNil());
  // touches reaching 1 shows the void method ran although nil came back.
  EXPECT_EQ(screen->touches, 1);
}

TEST(NSClassTest, EveryArgumentKindTravelsWithThePlatformsTypeCode) {
  const NSMethod* all = ArgumentKinds::classObject().instanceMethod(
      "c:uc:s:us:i:u:l:ul:ll:b:f:d:text:value:object:mode:");
  ASSERT_NE(all, nullptr);
  // One code per declared parameter: long and long long both give 'q', unsigned long 'Q',
  // std::string, Value and the object pointer each '@', and Mode 'C'.
  EXPECT_EQ(all->argumentTypes(), "cCsSiIqQqBfd@@@C");
  EXPECT_EQ(all->returnType(), '@');
  // Eighteen counts the target and selector slots plus the sixteen declared parameters, which is
  // why indexes 0 and 1 read '@' and ':'.
  EXPECT_EQ(all->numberOfArguments(), 18u);
  EXPECT_EQ(all->argumentTypeAtIndex(0), '@');
  EXPECT_EQ(all->argumentTypeAtIndex(1), ':');
  EXPECT_EQ(all->argumentTypeAtIndex(2), 'c');
  EXPECT_EQ(all->argumentTypeAtIndex(17), 'C');
  // An index past the last slot answers '\0' rather than failing.
  EXPECT_EQ(all->argumentTypeAtIndex(18), '\0');

  auto kinds = std::make_shared<ArgumentKinds>();
  // Kinds are mixed to show conversion: the string "65535" becomes an unsigned short, 99 becomes
  // the text "99", and 1 becomes Mode::On.
  std::vector<Value> arguments = {Value::character('a'),
                                  200,
                                  -3,
                                  "65535",
                                  42,
                                  7u,
                                  -9000000000L,
                                  18000000000000000000ull,
                                  12,
                                  true,
                                  0.5,
                                  2.25,
                                  99,
                                  Value::dictionaryOf({{"k", 1}}),
                                  Value(kinds),
                                  1};
  // The dictionary argument is described in its multi-line form, and the text argument appears
  // inside brackets.
  EXPECT_EQ(all->invoke(kinds.get(), arguments).string(),
            "97 200 -3 65535 42 7 -9000000000 18000000000000000000 12 YES 0.500000 2.250000 [99] "
            "{\n    k = 1;\n} object 1");

  // Results keep their kind.
  struct Case {
    const char* selector;
    std::vector<Value> arguments;
    char returnType;
    Value::Kind kind;
    std::string text;
  };
  // Each result keeps its declared kind: float becomes Double, bool Bool, char Char, and unsigned
  // long long UInt.
  for (const Case& c : std::vector<Case>{
           {"half:", {3}, 'f', Value::Kind::Double, "1.5"},
           {"isOn:", {1}, 'B', Value::Kind::Bool, "1"},
           {"letter", {}, 'c', Value::Kind::Char, "122"},
           {"big", {}, 'Q', Value::Kind::UInt, "18446744073709551615"},
       }) {
    SCOPED_TRACE(c.selector);
    const NSMethod* m = ArgumentKinds::classObject().instanceMethod(c.selector);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->returnType(), c.returnType);
    Value result = m->invoke(kinds.get(), c.arguments);
    EXPECT_EQ(result.kind(), c.kind);
    EXPECT_EQ(result.description(), c.text);
  }
  // A void method has return code 'v'.
  EXPECT_EQ(PhotoScreen::classObject().instanceMethod("touch")->returnType(), 'v');
}

TEST(NSClassTest, AnInvocationFillsItsSlotsThenCalls) {
  const NSClass& cls = PhotoScreen::classObject();
  const NSMethod* caption = cls.instanceMethod("caption:scale:owner:");
  ASSERT_NE(caption, nullptr);
  // The invocation's slots follow the method's indexes: 0 the target, 1 the selector, and 2 onward
  // the arguments.
  NSInvocation invocation(*caption);
  invocation.setTarget(PhotoScreen::initWithId(1));
  // 5 goes to slot 2 (count) and 2.0 to slot 3 (scale); slot 4 (owner) stays unset, so the caption
  // ends "of nobody".
  invocation.setArgument(5, 2);
  invocation.setArgument(2.0, 3);
  invocation.setArgument("ignored", 5);  // past the last argument
  invocation.setArgument("ignored", 1);  // the selector's slot
  // The selector slot still holds the method's name after the write to index 1.
  EXPECT_EQ(invocation.argumentAtIndex(1).string(), "caption:scale:owner:");
  // An argument slot never set reads as nil.
  EXPECT_TRUE(invocation.argumentAtIndex(4).isNil());
  invocation.invoke();
  EXPECT_EQ(invocation.returnValue().string(), "5 x 2.000000 of nobody");

  // An initializer needs no target: it makes the object, as alloc and init do.
  const NSMethod* init = cls.instanceMethod("initWithId:query:");
  ASSERT_NE(init, nullptr);
  EXPECT_EQ(init->kind(), NSMethod::Kind::Initializer);
  // long long and a dictionary give the codes "q@".
  EXPECT_EQ(init->argumentTypes(), "q@");
  NSInvocation make(*init);
  // The string "12" is converted for the long long parameter and stored as photoId 12.
  make.setArgument("12", 2);
  make.setArgument(Value::dictionaryOf({{"x", "1"}}), 3);
  make.invoke();
  auto made = make.returnValue().object<PhotoScreen>();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->photoId, 12);
  // The query must be present before objectForKey is read through it.
  ASSERT_NE(made->query, nullptr);
  EXPECT_EQ(made->query->objectForKey("x").string(), "1");
}

TEST(NSClassTest, InitializersMakeTheirOwnClassAndAreNotInherited) {
  const NSClass& photo = PhotoScreen::classObject();
  const NSClass& zooming = ZoomingPhotoScreen::classObject();
  EXPECT_TRUE(photo.instancesRespondToSelector("initWithId:"));
  // Initializers registered on PhotoScreen are not found on ZoomingPhotoScreen.
  EXPECT_FALSE(zooming.instancesRespondToSelector("initWithId:"));
  // Other instance methods are inherited.
  EXPECT_TRUE(zooming.instancesRespondToSelector("caption:scale:owner:"));
  // The subclass still answers init, which is itself an Initializer.
  EXPECT_TRUE(zooming.instancesRespondToSelector("init"));
  EXPECT_EQ(zooming.instanceMethod("init")->kind(), NSMethod::Kind::Initializer);

  // Performing an initializer on the class makes the object; the string "34" is read as the int
  // argument.
  auto byName = photo.performSelector("initWithId:", {"34"}).object<PhotoScreen>();
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(byName->photoId, 34);
  // The same call on the subclass finds no initializer and returns nil.
  EXPECT_TRUE(zooming.performSelector("initWithId:", {34}).isNil());
}

TEST(NSClassTest, PropertiesAreReadAndWrittenByKeyWithTheirTypeCodes) {
  struct Case {
    const char* name;
    const char* attributes;
    Value written;
    std::string read;
  };
  auto screen = ZoomingPhotoScreen::classObject().makeInstance();  // inherited properties
  for (const Case& c : std::vector<Case>{
           {"title", "T@\"NSString\"", "Harbour", "Harbour"},
           {"zoom", "Td", "2.5", "2.5"},
           {"photoId", "Ti", 41, "41"},
           {"visible", "TB", true, "1"},
       }) {
    SCOPED_TRACE(c.name);
    const NSProperty* p = screen->objectClass().property(c.name);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->attributes(), c.attributes);
    // Attributes start with 'T' followed by the type code, so index 1 is the code; for title that
    // is '@'.
    EXPECT_EQ(p->typeCode(), c.attributes[1]);
    EXPECT_FALSE(p->isReadOnly());
    EXPECT_TRUE(screen->setValueForKey(c.written, c.name));
    // Values are compared through description: true written to visible reads back as "1", and the
    // string "2.5" set on zoom reads as 2.5.
    EXPECT_EQ(screen->valueForKey(c.name).description(), c.read);
  }
  auto photo = std::dynamic_pointer_cast<PhotoScreen>(screen);
  EXPECT_EQ(photo->title(), "Harbour");
  EXPECT_EQ(photo->photoId, 41);

  // A property's getter and setter are methods by name too.
  EXPECT_TRUE(screen->respondsToSelector("title"));
  EXPECT_TRUE(screen->respondsToSelector("setTitle:"));
  // photoId, a member-pointer property, also answers a setter named by capitalizing its first
  // letter after "set".
  EXPECT_TRUE(screen->respondsToSelector("setPhotoId:"));
  // The int 4 is converted for the double parameter of setZoom.
  screen->performSelector("setZoom:", {4});
  EXPECT_EQ(photo->zoom(), 4);

  // A read-only property is read and never written.
  const NSProperty* touches = PhotoScreen::classObject().property("touches");
  ASSERT_NE(touches, nullptr);
  EXPECT_EQ(touches->attributes(), "Ti,R");
  // Writing a read-only property reports false.
  EXPECT_FALSE(screen->setValueForKey(9, "touches"));
  EXPECT_FALSE(screen->respondsToSelector("setTouches:"));
  screen->performSelector("touch");
  EXPECT_EQ(screen->valueForKey("touches").intValue(), 1);

  // Names come sorted, and only those the class registered; the subclass lists none, though it
  // read and wrote them above.
  EXPECT_EQ(PhotoScreen::classObject().propertyNames(),
            (std::vector<std::string>{"photoId", "title", "touches", "visible", "zoom"}));
  EXPECT_TRUE(ZoomingPhotoScreen::classObject().propertyNames().empty());
}

TEST(NSClassTest, ClassMethodsAreCalledOnTheClassAndInherited) {
  const NSClass& zooming = ZoomingPhotoScreen::classObject();
  EXPECT_TRUE(PhotoScreen::classObject().respondsToSelector("defaultZoomLevel"));
  EXPECT_TRUE(zooming.respondsToSelector("defaultZoomLevel"));
  // The class method is reached through the subclass and runs PhotoScreen's static function.
  EXPECT_EQ(zooming.performSelector("defaultZoomLevel").intValue(), 3);
  EXPECT_EQ(zooming.classMethod("defaultZoomLevel")->kind(), NSMethod::Kind::Class);
  // Objects answer for instance methods only.
  EXPECT_FALSE(zooming.makeInstance()->respondsToSelector("defaultZoomLevel"));
}

TEST(NSClassTest, MethodsAreListedByTheirNamesPrefix) {
  const NSClass& loader = AddOnLoader::classObject();
  // Names are matched by their start and returned in sorted order.
  EXPECT_EQ(loader.instanceMethodNames("loadExtensionNamed"),
            (std::vector<std::string>{"loadExtensionNamedCharts", "loadExtensionNamedMaps"}));
  EXPECT_EQ(loader.instanceMethodNames("extensionInfoNamed"),
            (std::vector<std::string>{"extensionInfoNamedMaps"}));
  // The class-side listing holds only the class method, apart from the instance methods with the
  // same prefix.
  EXPECT_EQ(loader.classMethodNames("loadExtension"),
            (std::vector<std::string>{"loadExtensionNamedNever"}));
  EXPECT_TRUE(loader.instanceMethodNames("unload").empty());
  // Everything, in name order, when no prefix is given.
  EXPECT_EQ(loader.instanceMethodNames(),
            (std::vector<std::string>{"extensionInfoNamedMaps", "init", "loadExtensionNamedCharts",
                                      "loadExtensionNamedMaps"}));
  // A class lists its own methods; it still answers its superclass's.
  const NSClass& subclass = AddOnLoaderSubclass::classObject();
  // The subclass lists nothing for "load", yet a perform on its instance reaches the superclass's
  // method.
  EXPECT_EQ(subclass.instanceMethodNames("load"), std::vector<std::string>{});
  auto object = subclass.makeInstance();
  EXPECT_EQ(object->performSelector("loadExtensionNamedMaps").string(), "maps");
}

TEST(NSClassTest, ObjectsRespondToWhatTheirClassesAnswerForButNoCallByNameReachesIt) {
  auto gallery = std::make_shared<GalleryScreen>();
  auto sharing = std::make_shared<SharingGalleryScreen>();
  // Asked through the delegate's interface, as its callers ask.
  const GalleryDelegate& galleryAsDelegate = *gallery;
  const GalleryDelegate& sharingAsDelegate = *sharing;
  // Asked through the delegate reference, the call dispatches to GalleryScreen's override, so the
  // class's answers table decides.
  EXPECT_TRUE(galleryAsDelegate.respondsToSelector("photoTapped:"));
  EXPECT_FALSE(galleryAsDelegate.respondsToSelector("photosShared:toAll:"));
  EXPECT_TRUE(sharingAsDelegate.respondsToSelector("photoTapped:"));  // its superclass's
  EXPECT_TRUE(sharingAsDelegate.respondsToSelector("photosShared:toAll:"));
  EXPECT_TRUE(SharingGalleryScreen::classObject().instancesRespondToSelector("photoTapped:"));
  // Answers are on the instance side, so the class object itself does not respond.
  EXPECT_FALSE(GalleryScreen::classObject().respondsToSelector("photoTapped:"));  // class side
  // answeredSelectors lists only the class's own entries, not the inherited photoTapped:.
  EXPECT_EQ(SharingGalleryScreen::classObject().answeredSelectors(),
            std::vector<std::string>{"photosShared:toAll:"});
  // Not described for a call by name: a perform does nothing and finds no method.
  EXPECT_TRUE(gallery->performSelector("photoTapped:", {Value(3)}).isNil());
  // tapped staying 0 confirms the method body never ran.
  EXPECT_EQ(gallery->tapped, 0);
  EXPECT_EQ(GalleryScreen::classObject().instanceMethod("photoTapped:"), nullptr);
  EXPECT_TRUE(GalleryScreen::classObject().instanceMethodNames("photo").empty());
}

TEST(NSClassTest, AnAnswerWhoseColonsAreNotItsMethodsArgumentsIsRefused) {
  // As a description adds to a class (a category does the same).
  NSClassBuilder<SharingGalleryScreen> builder(
      const_cast<NSClass&>(SharingGalleryScreen::classObject()));
  // Each selector has a colon count other than the method's two parameters: one, none and three.
  for (std::string_view selector : {"photosShared:", "photosShared", "photosShared:toAll:now:"}) {
    SCOPED_TRACE(selector);
    try {
      // answers must throw here; FAIL marks a call that returned instead.
      builder.answers(selector, &SharingGalleryScreen::photosShared);
      FAIL() << "answered";
    } catch (const NSException& e) {
      EXPECT_EQ(e.name(), NSInternalInconsistencyException);
    }
  }
  // A refused answer leaves nothing registered.
  EXPECT_FALSE(SharingGalleryScreen::classObject().instancesRespondToSelector("photosShared:"));
}

TEST(NSClassTest, EveryRegisteredClassIsListedInNameOrder) {
  // The list covers every class, including containers like __NSArrayM alongside the test classes.
  auto classes = NSClass::registeredClasses();
  std::vector<std::string> names;
  for (const NSClass* cls : classes) names.push_back(cls->name());
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  for (const char* name : {"NSObject", "PhotoScreen", "SharingGalleryScreen", "__NSArrayM"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  // On sorted names, adjacent_find finding no equal pair shows no name is listed twice.
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}

TEST(NSClassTest, ASecondClassUnderATakenNameIsRefused) {
  try {
    // Declaring a name already taken must throw rather than replace the class.
    NSClass::declare("PhotoScreen", &NSObject::classObject());
    FAIL() << "registered twice";
  } catch (const NSException& e) {
    EXPECT_EQ(e.name(), NSInternalInconsistencyException);
  }
  // The first registration stays in place after the refusal.
  EXPECT_EQ(NSClassFromString("PhotoScreen"), &PhotoScreen::classObject());
}

TEST(NSClassTest, ContainersReportThePlatformsClusterClasses) {
  struct Case {
    std::string name;
    std::string superclass;
  };
  // Each container class name paired with the superclass name it must report.
  for (const Case& c : std::vector<Case>{{"__NSArrayM", "NSMutableArray"},
                                         {"__NSArrayI", "NSArray"},
                                         {"__NSDictionaryM", "NSMutableDictionary"},
                                         {"__NSDictionaryI", "NSDictionary"},
                                         {"NSArray", "NSObject"}}) {
    SCOPED_TRACE(c.name);
    const NSClass* cls = NSClassFromString(c.name);
    ASSERT_NE(cls, nullptr);
    ASSERT_NE(cls->superclass(), nullptr);
    EXPECT_EQ(cls->superclass()->name(), c.superclass);
    EXPECT_EQ(cls->makeInstance(), nullptr);  // containers are made as Values
  }
  // A fresh array reports the mutable class, and its copy the immutable one.
  EXPECT_EQ(makeArray()->className(), "__NSArrayM");
  EXPECT_EQ(makeArray()->copy()->className(), "__NSArrayI");
  // isSubclassOfClass also accepts a class by name.
  EXPECT_TRUE(makeDictionary()->objectClass().isSubclassOfClass("NSDictionary"));
}

}  // namespace

namespace {

// What another file adds to a class described elsewhere.
NS_CLASS_CATEGORY(PhotoScreen, Sharing) {
  // A category method formats the screen's photoId, so photo 7 gives "photo 7".
  c.method("shareTitle", [](PhotoScreen& s) { return "photo " + std::to_string(s.photoId); });
  // Shares the "loadExtension" prefix so it shows up in PhotoScreen's own listing by prefix.
  c.method("loadExtensionNamedShare", [](PhotoScreen&) { return Value(true); });
}

}  // namespace

TEST(NSClassTest, ACategoryAddsMethodsToAClassDescribedElsewhere) {
  auto screen = PhotoScreen::initWithId(7);
  EXPECT_TRUE(screen->respondsToSelector("shareTitle"));
  EXPECT_EQ(screen->performSelector("shareTitle").string(), "photo 7");
  // Its methods are the class's own: listed by prefix, inherited below.
  EXPECT_EQ(PhotoScreen::classObject().instanceMethodNames("loadExtension"),
            std::vector<std::string>{"loadExtensionNamedShare"});
  // The subclass reaches the category method through its superclass.
  EXPECT_TRUE(ZoomingPhotoScreen::classObject().instancesRespondToSelector("shareTitle"));
  // The class's own description is all there still.
  EXPECT_TRUE(PhotoScreen::classObject().instanceMethod("init"));
}
