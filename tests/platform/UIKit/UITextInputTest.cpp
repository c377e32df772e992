/*
 * Tests text fields and text views as a screen uses them, by driving taps and typing through
 * ScreenDriver and UIEventDriver and checking what comes back. Each test builds a Form, a shown
 * window holding one rounded field whose delegate is a Listener. The Listener writes every
 * delegate callback, control-event target and notification it hears into one shared log, so a test
 * can compare the whole order of events at once. caretOnScreen finds the insertion point by its
 * colour in the window's composited frame, so where the bar is drawn is checked in pixels, not
 * taken from the field's own state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "Foundation/NSNotificationCenter.h"
#include "UIKit/NSValue+UIGeometry.h"
#include "UIKit/UIEventDriver.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIKeyboard.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITextCaret.h"
#include "UIKit/UITextField.h"
#include "UIKit/UITextView.h"
#include "UIKitTestSupport.h"
#include "support/ui/GoldenImage.h"
#include "support/ui/ScreenDriver.h"

namespace {

using UITextInputTest = UIKitTest;

// %g drops trailing zeros, so whole values print as in the expected logs, e.g. a keyboard frame
// prints as "(0 480; 320 216)".
std::string rect(CGRect r) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%g %g; %g %g)", r.origin.x, r.origin.y, r.size.width,
                r.size.height);
  return buf;
}

// Prints as "{location,length}"; an insertion point after one character prints as "{1,0}".
std::string range(NSRange r) {
  return "{" + std::to_string(r.location) + "," + std::to_string(r.length) + "}";
}

// Everything a screen hears while text is edited, in one log: the field's delegate, its
// targets, its notifications and the keyboard's.
class Listener : public UITextFieldDelegate, public UITextViewDelegate, public NSObject {
 public:
  // Every callback appends here in the order it fires, and tests compare the whole sequence, so a
  // callback that moves or repeats shows up as a mismatch.
  Log log;
  // Returned by the matching should-callbacks; all start true, and a test sets one false to see
  // the field refuse that step.
  bool allowBegin = true, allowChange = true, allowEnd = true, allowClear = true;

  // One target per editing event, each logging the event's own name. These are added to this field
  // only, so a second field's control events never reach the log.
  void listen(const std::shared_ptr<UITextField>& field) {
    static const std::pair<UIControlEvents, const char*> events[] = {
        {UIControlEventEditingDidBegin, "editingDidBegin"},
        {UIControlEventEditingChanged, "editingChanged"},
        {UIControlEventEditingDidEnd, "editingDidEnd"}};
    for (const auto& [event, name] : events) {
      // Copied into a std::string and captured by value, so each lambda keeps its own name after
      // the loop moves on.
      std::string n = name;
      field->addTarget(freeSelector(n + ":", [this, n](const Value&) { log.push_back(n); }), event);
    }
  }
  // Keyboard notifications are logged with their begin frame, end frame and animation duration;
  // the text notifications are logged by name alone.
  void observe() {
    auto center = NSNotificationCenter::defaultCenter();
    for (auto name : {UIKeyboardWillShowNotification, UIKeyboardDidShowNotification,
                      UIKeyboardWillHideNotification, UIKeyboardDidHideNotification}) {
      center->addObserver(
          weak_from_this(),
          [this](const NSNotificationPtr& n) {
            // A show with the default keyboard logs, e.g., "UIKeyboardWillShowNotification (0 480;
            // 320 216) -> (0 264; 320 216) 0.25".
            auto info = n->userInfo().dictionary();
            log.push_back(
                n->name() + " " +
                rect(CGRectValue(info->objectForKey(UIKeyboardFrameBeginUserInfoKey))) + " -> " +
                rect(CGRectValue(info->objectForKey(UIKeyboardFrameEndUserInfoKey))) + " " +
                info->objectForKey(UIKeyboardAnimationDurationUserInfoKey).description());
          },
          name);
    }
    for (auto name :
         {UITextFieldTextDidBeginEditingNotification, UITextFieldTextDidChangeNotification,
          UITextFieldTextDidEndEditingNotification, UITextViewTextDidChangeNotification}) {
      center->addObserver(
          weak_from_this(), [this](const NSNotificationPtr& n) { log.push_back(n->name()); }, name);
    }
  }

  bool textFieldShouldBeginEditing(const std::shared_ptr<UITextField>&) override {
    log.push_back("shouldBegin");
    return allowBegin;
  }
  void textFieldDidBeginEditing(const std::shared_ptr<UITextField>& f) override {
    log.push_back("didBegin");
    // Also checks an ordering rule: the field is already first responder by the time didBegin is
    // called.
    EXPECT_TRUE(f->isFirstResponder());
  }
  bool textFieldShouldEndEditing(const std::shared_ptr<UITextField>&) override {
    log.push_back("shouldEnd");
    return allowEnd;
  }
  void textFieldDidEndEditing(const std::shared_ptr<UITextField>&) override {
    log.push_back("didEnd");
  }
  bool textFieldShouldChangeCharactersInRangeReplacementString(const std::shared_ptr<UITextField>&,
                                                               NSRange r,
                                                               const std::string& s) override {
    // Typing 好 after one character logs "shouldChange {1,0} "好"": the range is what gets replaced,
    // so an insertion has length 0.
    log.push_back("shouldChange " + range(r) + " \"" + s + "\"");
    return allowChange;
  }
  bool textFieldShouldClear(const std::shared_ptr<UITextField>&) override {
    log.push_back("shouldClear");
    return allowClear;
  }
  bool textFieldShouldReturn(const std::shared_ptr<UITextField>&) override {
    log.push_back("shouldReturn");
    return true;
  }

  bool textViewShouldBeginEditing(const std::shared_ptr<UITextView>&) override {
    log.push_back("view.shouldBegin");
    return allowBegin;
  }
  void textViewDidBeginEditing(const std::shared_ptr<UITextView>&) override {
    log.push_back("view.didBegin");
  }
  void textViewDidEndEditing(const std::shared_ptr<UITextView>&) override {
    log.push_back("view.didEnd");
  }
  bool textViewShouldChangeTextInRangeReplacementText(const std::shared_ptr<UITextView>&, NSRange r,
                                                      const std::string& s) override {
    // A typed newline is logged as the two characters \n, which is how the expected strings write
    // it.
    log.push_back("view.shouldChange " + range(r) + " \"" + (s == "\n" ? "\\n" : s) + "\"");
    return allowChange;
  }
  void textViewDidChange(const std::shared_ptr<UITextView>&) override {
    log.push_back("view.didChange");
  }
  void textViewDidChangeSelection(const std::shared_ptr<UITextView>& v) override {
    // The range is read back from the view, so the log shows the selection after the change, e.g.
    // {1,0} after one character.
    log.push_back("view.didChangeSelection " + range(v->selectedRange()));
  }
};

// The insertion point where the window shows it: the box, in points, of the pixels in the
// platform's insertion-point blue; CGRectNull when none shows.
CGRect caretOnScreen(const std::shared_ptr<UIWindow>& window) {
  // The frame is redrawn into a premultiplied RGBA context with 32-bit big-endian order, so each
  // pixel's bytes run r, g, b, a and can be indexed as row[x * 4 + c].
  CGImageRef frame = window->compositeFrame();
  auto ctx = CGBitmapContext::create(nullptr, frame->width(), frame->height(), 8, 0,
                                     CGColorSpace::createDeviceRGB(),
                                     kCGImageAlphaPremultipliedLast | kCGBitmapByteOrder32Big);
  ctx->drawImage(CGRectMake(0, 0, CGFloat(frame->width()), CGFloat(frame->height())), frame);
  const CGFloat scale = UIScreen::mainScreen()->scale();
  const Pixel blue{66, 107, 242, 255};
  // CGRectNull is the starting value for the union: joining it with a pixel's rect gives that
  // rect, and it stays null when no pixel matches.
  CGRect box = CGRectNull;
  for (size_t y = 0; y < ctx->height(); ++y) {
    // Rows are stepped by bytesPerRow, which the context chose because 0 was passed, so any row
    // padding is skipped.
    const uint8_t* row = static_cast<const uint8_t*>(ctx->data()) + y * ctx->bytesPerRow();
    for (size_t x = 0; x < ctx->width(); ++x) {
      bool near = true;
      // Every channel, alpha included, must be within 12 of the blue for the pixel to count.
      for (int c = 0; c < 4; ++c) near = near && std::abs(row[x * 4 + c] - blue[c]) <= 12;
      if (near)
        box = CGRectUnion(box,
                          CGRectMake(CGFloat(x) / scale, CGFloat(y) / scale, 1 / scale, 1 / scale));
    }
  }
  return box;
}

// Members are initialised in declaration order, so the window, listener and field all exist before
// the body wires them together. The field is added to the window last, after its delegate, targets
// and observers are in place, so nothing it sends once it is on screen goes unlogged.
struct Form {
  std::shared_ptr<UIWindow> window = showWindow();
  std::shared_ptr<Listener> listener = std::make_shared<Listener>();
  std::shared_ptr<UITextField> field = std::make_shared<UITextField>(CGRectMake(10, 40, 300, 31));
  Form() {
    field->setBorderStyle(UITextBorderStyle::RoundedRect);
    // tapText finds the field by this placeholder.
    field->setPlaceholder("说点什么");
    field->setDelegate(listener);
    listener->listen(field);
    listener->observe();
    window->addSubview(field);
  }
};

TEST_F(UITextInputTest, TypingChineseReachesTheDelegateInOrderWithTheKeyboardsFrames) {
  Form f;
  ASSERT_TRUE(ScreenDriver::tapText("说点什么"));
  EXPECT_TRUE(f.field->isEditing());
  EXPECT_TRUE(UIKeyboard::isVisible());
  // Typing only after the show animation has finished puts UIKeyboardDidShowNotification before
  // the first shouldChange in the log.
  ScreenDriver::wait(UIKeyboard::kAnimationDuration);
  ASSERT_TRUE(ScreenDriver::typeText("你好"));
  EXPECT_EQ(f.field->text(), "你好");
  EXPECT_EQ(f.field->selectedRange(), NSMakeRange(2, 0));
  ScreenDriver::pressReturn();
  // Return alone logs shouldReturn but does not end editing here, because this field has no
  // end-on-exit target; the explicit resign drives the end and hide steps.
  f.field->resignFirstResponder();
  // Waiting out the hide animation lets UIKeyboardDidHideNotification reach the log before it is
  // compared.
  ScreenDriver::wait(UIKeyboard::kAnimationDuration);
  EXPECT_EQ(f.listener->log,
            (Log{"shouldBegin", "didBegin", "editingDidBegin",
                 "UITextFieldTextDidBeginEditingNotification",
                 "UIKeyboardWillShowNotification (0 480; 320 216) -> (0 264; 320 216) 0.25",
                 "UIKeyboardDidShowNotification (0 480; 320 216) -> (0 264; 320 216) 0.25",
                 "shouldChange {0,0} \"你\"", "editingChanged",
                 "UITextFieldTextDidChangeNotification", "shouldChange {1,0} \"好\"",
                 "editingChanged", "UITextFieldTextDidChangeNotification", "shouldReturn",
                 "shouldEnd", "didEnd", "editingDidEnd", "UITextFieldTextDidEndEditingNotification",
                 "UIKeyboardWillHideNotification (0 264; 320 216) -> (0 480; 320 216) 0.25",
                 "UIKeyboardDidHideNotification (0 264; 320 216) -> (0 480; 320 216) 0.25"}));
  EXPECT_FALSE(UIKeyboard::isVisible());
  EXPECT_FALSE(UIKeyboard::window());
}

TEST_F(UITextInputTest, TheKeyboardCoversTheBottomOfTheScreenAndTakesItsTouches) {
  Form f;
  auto log = std::make_shared<Log>();
  auto below = std::make_shared<TouchLogView>("below", CGRectMake(0, 200, 320, 280), log);
  f.window->addSubview(below);
  f.field->becomeFirstResponder();
  ASSERT_TRUE(UIKeyboard::window());
  // The 216-point keyboard sits on the bottom of the 480-point screen: 480 - 216 = 264.
  EXPECT_EQ(UIKeyboard::frameOnScreen(), CGRectMake(0, 264, 320, 216));
  EXPECT_EQ(UIKeyboard::window()->dump(),
            "UIWindow frame=(0 264; 320 216)\n  UIKeyboard frame=(0 0; 320 216)\n");
  // A tap on the keys at y 400 is taken by the keyboard's window. The tap at y 230 lies above the
  // keyboard's top edge at 264 and inside "below", so only that second tap is logged.
  ScreenDriver::tap(CGPointMake(160, 400));  // on the keys
  ScreenDriver::tap(CGPointMake(160, 230));  // above them
  EXPECT_EQ(*log, (Log{"below.began", "below.ended"}));
  // A field that leaves the window takes the keyboard down.
  f.field->removeFromSuperview();
  EXPECT_FALSE(UIKeyboard::isVisible());
  // rfind with a start position of 0 only matches at the start, so this checks that the last entry
  // begins with the will-hide name.
  EXPECT_EQ(f.listener->log.back().rfind("UIKeyboardWillHideNotification", 0), 0u);
}

// Typed into, a text longer than its field shows the part where the typing goes: its end while
// the insertion point is there, its start once the insertion point goes back, and its start again
// (cut with an ellipsis) when the field is left (golden looked at).
TEST_F(UITextInputTest, Golden_ALongTextShowsWhereItIsTypedInto) {
  Form f;
  ASSERT_TRUE(ScreenDriver::tap(f.field));
  ScreenDriver::wait(UIKeyboard::kAnimationDuration);
  ASSERT_TRUE(ScreenDriver::commitText("first.reader@example.com, second.reader@example.org"));
  // The field's pixels as shown now.
  auto shown = [&] {
    CGFloat scale = UIScreen::mainScreen()->scale();
    CGRect r = f.field->convertRectToView(f.field->bounds(), nullptr);
    auto part = CGImage::createWithImageInRect(
        f.window->compositeFrame(), CGRectMake(r.origin.x * scale, r.origin.y * scale,
                                               r.size.width * scale, r.size.height * scale));
    return part ? std::string(part->dataProvider()->data()) : std::string();
  };
  const std::string atEnd = shown();
  EXPECT_TRUE(matchesGolden(f.window->compositeFrame(), "text_field_long_text_typed"));
  // The insertion point stands at the right end of the text rectangle (7 points in from the
  // rounded border), whole, after the last character.
  CGRect caret = caretOnScreen(f.window);
  ASSERT_FALSE(CGRectIsNull(caret)) << "no insertion point at the end of a long text";
  // 310 is the field's right edge (10 + 300); the text rectangle ends 7 points inside it.
  EXPECT_NEAR(CGRectGetMaxX(caret), 310 - 7, 1);
  EXPECT_NEAR(caret.size.width, 2, 0.5);
  f.field->setSelectedRange(NSMakeRange(0, 0));
  EXPECT_NEAR(caretOnScreen(f.window).origin.x, 10 + 7, 1);
  const std::string atStart = shown();
  // Moving the insertion point to the start scrolls the text, so the field's pixels must differ
  // from those shown at the end.
  EXPECT_TRUE(atEnd != atStart) << "the start shows with the insertion point there";
  f.field->setSelectedRange(NSMakeRange(f.field->text().size(), 0));
  EXPECT_TRUE(shown() == atEnd);
  f.field->resignFirstResponder();
  ScreenDriver::wait(UIKeyboard::kAnimationDuration);
  EXPECT_TRUE(shown() != atEnd) << "a field left shows its start";
}

TEST_F(UITextInputTest, GoingFromFieldToFieldKeepsTheKeyboardUp) {
  Form f;
  auto second = std::make_shared<UITextField>(CGRectMake(10, 100, 300, 31));
  second->setDelegate(f.listener);
  f.window->addSubview(second);
  f.field->becomeFirstResponder();
  // Waiting brings the keyboard fully up before the log is cleared, so the expected log can hold
  // no keyboard notifications at all.
  ScreenDriver::wait(1);
  f.listener->log.clear();
  ScreenDriver::tap(second);
  EXPECT_TRUE(second->isFirstResponder());
  // The second field's shouldBegin comes before the first's shouldEnd. The second field has no
  // editingDidBegin target because listen() was only called for the first field.
  EXPECT_EQ(f.listener->log, (Log{"shouldBegin", "shouldEnd", "didEnd", "editingDidEnd",
                                  "UITextFieldTextDidEndEditingNotification", "didBegin",
                                  "UITextFieldTextDidBeginEditingNotification"}));
}

TEST_F(UITextInputTest, TheDelegateCanRefuseEachStep) {
  Form f;
  f.listener->allowBegin = false;
  ScreenDriver::tap(f.field);
  EXPECT_FALSE(f.field->isEditing());
  EXPECT_FALSE(UIKeyboard::isVisible());
  // insertText reports false when no responder is editing.
  EXPECT_FALSE(UIEventDriver::insertText("x"));  // nothing takes typing
  f.listener->allowBegin = true;
  ScreenDriver::tap(f.field);
  f.listener->allowChange = false;
  ScreenDriver::typeText("ab");
  EXPECT_EQ(f.field->text(), "");
  f.listener->allowChange = true;
  f.listener->allowEnd = false;
  // With allowEnd false, resigning fails and the field keeps editing; endEditing(true) below ends
  // it anyway.
  EXPECT_FALSE(f.field->resignFirstResponder());
  EXPECT_TRUE(f.field->isEditing());
  EXPECT_TRUE(f.window->endEditing(true));  // forced
  EXPECT_FALSE(f.field->isEditing());
}

TEST_F(UITextInputTest, BackspaceInsertionAndSelectionCountUTF16Units) {
  Form f;
  f.field->becomeFirstResponder();
  // 你好👍a is 5 UTF-16 units (1 + 1 + 2 + 1), which is why the insertion point lands at 5.
  ScreenDriver::commitText("你好");  // an input method commits both at once
  ScreenDriver::typeText("👍a");
  EXPECT_EQ(f.field->text(), "你好👍a");
  EXPECT_EQ(f.field->selectedRange(), NSMakeRange(5, 0));
  // The surrogate pair of the emoji goes in one backspace, leaving 你好 after two presses.
  ScreenDriver::deleteBackward(2);  // "a", then both halves of the thumb
  EXPECT_EQ(f.field->text(), "你好");
  // Moving back one unit puts the insertion point between 你 and 好, at location 1.
  UIEventDriver::moveInsertionPoint(-1);
  ScreenDriver::typeText("们");
  EXPECT_EQ(f.field->text(), "你们好");
  // A non-empty selection is replaced by the typed character: {0,2} covers 你们.
  f.field->setSelectedRange(NSMakeRange(0, 2));
  ScreenDriver::typeText("他");
  EXPECT_EQ(f.field->text(), "他好");
  f.listener->log.clear();
  f.field->setSelectedRange(NSMakeRange(0, 0));
  // At location 0 there is nothing to delete, so not even shouldChange is called and the log stays
  // empty.
  ScreenDriver::deleteBackward();  // nothing before the start
  EXPECT_TRUE(f.listener->log.empty());
}

TEST_F(UITextInputTest, ReturnEndsEditingWhenTheFieldHasAnEndOnExitTarget) {
  Form f;
  int exits = 0;
  f.field->addTarget(freeSelector("done:", [&](const Value&) { ++exits; }),
                     UIControlEventEditingDidEndOnExit);
  f.field->setReturnKeyType(UIReturnKeyType::Done);
  f.field->becomeFirstResponder();
  ScreenDriver::pressReturn();
  // The end-on-exit target fires once for the return key and the field stops being first
  // responder.
  EXPECT_EQ(exits, 1);
  EXPECT_FALSE(f.field->isFirstResponder());
  EXPECT_EQ(f.field->text(), "");  // the return key types nothing into a field
}

TEST_F(UITextInputTest, TheClearButtonEmptiesTheField) {
  Form f;
  f.field->setClearButtonMode(UITextFieldViewMode::WhileEditing);
  f.field->setText("旧的");
  f.field->layoutIfNeeded();
  // In WhileEditing mode the clear button is only laid out while the field is editing.
  EXPECT_EQ(f.field->subviews().size(), 0u);  // not while not editing
  f.field->becomeFirstResponder();
  f.field->layoutIfNeeded();
  ASSERT_EQ(f.field->subviews().size(), 1u);
  auto clear = f.field->subviews().front();
  // x 276 is the field's width 300 less a 5-point margin and the 19-point button; y 6 centres 19
  // in 31.
  EXPECT_EQ(clear->frame(), CGRectMake(300 - 5 - 19, 6, 19, 19));
  f.listener->log.clear();
  ScreenDriver::tap(clear);
  EXPECT_EQ(f.field->text(), "");
  EXPECT_EQ(f.listener->log,
            (Log{"shouldClear", "editingChanged", "UITextFieldTextDidChangeNotification"}));
}

TEST_F(UITextInputTest, DumpsShowTextPlaceholdersAndBulletsForSecrets) {
  Form f;
  // An empty field's dump shows only its placeholder.
  EXPECT_EQ(f.field->dump(), "UITextField frame=(10 40; 300 31) placeholder=\"说点什么\"\n");
  f.field->setSecureTextEntry(true);
  f.field->setText("abc");
  f.field->becomeFirstResponder();
  // A secure field's text dumps as one bullet per character, here three for "abc".
  EXPECT_EQ(f.field->dump(),
            "UITextField frame=(10 40; 300 31) text=\"●●●\" placeholder=\"说点什么\" editing\n");
}

TEST_F(UITextInputTest, AnInputViewTakesTheKeyboardsPlace) {
  Form f;
  auto pad = std::make_shared<UIView>(CGRectMake(0, 0, 320, 180));
  f.field->setInputView(pad);
  f.field->becomeFirstResponder();
  // The input view's own height replaces the keyboard's: 480 - 180 = 300.
  EXPECT_EQ(UIKeyboard::frameOnScreen(), CGRectMake(0, 300, 320, 180));
  EXPECT_EQ(pad->window(), UIKeyboard::window());
  EXPECT_EQ(f.listener->log.back(),
            "UIKeyboardWillShowNotification (0 480; 320 180) -> (0 300; 320 180) 0.25");
}

TEST_F(UITextInputTest, ATextViewTypesLinesAndGrows) {
  Form f;
  auto view = std::make_shared<UITextView>(CGRectMake(10, 100, 300, 60));
  view->setFont(UIFont::systemFontOfSize(14));
  view->setDelegate(f.listener);
  f.window->addSubview(view);
  ScreenDriver::tap(view);
  EXPECT_TRUE(view->isEditing());
  EXPECT_TRUE(UIKeyboard::isVisible());
  f.listener->log.clear();
  ScreenDriver::typeText("好");
  ScreenDriver::pressReturn();
  EXPECT_EQ(f.listener->log,
            (Log{"view.shouldChange {0,0} \"好\"", "view.didChangeSelection {1,0}",
                 "view.didChange", "UITextViewTextDidChangeNotification",
                 "view.shouldChange {1,0} \"\\n\"", "view.didChangeSelection {2,0}",
                 "view.didChange", "UITextViewTextDidChangeNotification"}));
  EXPECT_EQ(view->text(), "好\n");
  CGFloat line = view->font()->lineHeight();
  for (int i = 0; i < 5; ++i) ScreenDriver::typeText("行\n");
  view->layoutIfNeeded();
  // Six lines of text, plus 16 points beyond them.
  EXPECT_GE(view->contentSize().height, 6 * line + 16);
  EXPECT_GT(view->contentOffset().y, 0);  // the insertion point stays in view
  f.listener->log.clear();
  UIEventDriver::moveInsertionPoint(-1);
  // The text is 好\n followed by five 行\n, 12 units in all; one step back gives {11,0}.
  EXPECT_EQ(f.listener->log, Log{"view.didChangeSelection {11,0}"});
  // A read-only view does not edit.
  view->setEditable(false);
  // Making the view read-only also makes it give up first responder.
  EXPECT_FALSE(view->isFirstResponder());
  ScreenDriver::wait(1);
  ScreenDriver::tap(view);
  EXPECT_FALSE(view->isEditing());
}

// While a field is edited a bar in the insertion-point blue, one line high, shows where typing
// goes: at the start of an empty field, after what was typed, where the arrow keys move it, and
// by the field's alignment; nothing shows once editing ends.
TEST_F(UITextInputTest, AFieldBeingEditedShowsItsInsertionPoint) {
  Form f;
  // The rounded border's text rectangle starts 7 points inside the field's left edge at 10.
  const CGFloat left = 10 + 7;  // the rounded border's text rectangle
  const CGFloat line = f.field->font()->lineHeight();
  auto width = [&](const char* text) { return sizeWithFont(text, f.field->font()).width; };
  EXPECT_TRUE(CGRectIsNull(caretOnScreen(f.window)));
  ASSERT_TRUE(ScreenDriver::tap(f.field));
  CGRect caret = caretOnScreen(f.window);
  ASSERT_FALSE(CGRectIsNull(caret)) << "no insertion point in the field being edited";
  EXPECT_NEAR(caret.origin.x, left, 1);
  EXPECT_NEAR(caret.size.width, 2, 0.5);
  EXPECT_NEAR(caret.size.height, line, 0.5);
  // The bar's middle is the field's middle: 40 + 31 / 2 = 55.5.
  EXPECT_NEAR(CGRectGetMidY(caret), 40 + 31.0 / 2, 1);  // the line's middle, the field's

  ASSERT_TRUE(ScreenDriver::typeText("你好"));
  ASSERT_TRUE(ScreenDriver::typeText("ab"));
  EXPECT_NEAR(caretOnScreen(f.window).origin.x, left + width("你好ab"), 1);
  UIEventDriver::moveInsertionPoint(-2);
  EXPECT_NEAR(caretOnScreen(f.window).origin.x, left + width("你好"), 1);
  UIEventDriver::moveInsertionPoint(-1);
  EXPECT_NEAR(caretOnScreen(f.window).origin.x, left + width("你"), 1);
  ScreenDriver::typeText("们");
  EXPECT_EQ(f.field->text(), "你们好ab");
  EXPECT_NEAR(caretOnScreen(f.window).origin.x, left + width("你们"), 1);

  // A centred or right-aligned text carries its insertion point with it.
  f.field->setText("ab");
  f.field->setTextAlignment(UITextAlignmentCenter);
  // Centred in the field, whose middle is 160 (10 + 150), text w wide starts at 160 - w/2, so the
  // bar after it is at 160 + w/2.
  EXPECT_NEAR(caretOnScreen(f.window).origin.x, 160 + width("ab") / 2, 1);
  f.field->setTextAlignment(UITextAlignmentRight);
  // Right-aligned, the text ends at 303, and the 2-point bar after it ends at 305.
  EXPECT_NEAR(CGRectGetMaxX(caretOnScreen(f.window)), 310 - 7 + 2, 1);

  // Bytes that are no text (a page's, say) show as replacement characters, the bar after them.
  f.field->setTextAlignment(UITextAlignmentLeft);
  // Each of the two invalid bytes shows as one U+FFFD, so the bar sits after a and two replacement
  // characters.
  f.field->setText("a\xff\xfe");
  EXPECT_NEAR(caretOnScreen(f.window).origin.x, left + width("a\uFFFD\uFFFD"), 1);
  // A text given with a line break still shows on the field's one line, the bar with it.
  f.field->setText("ab\ncd");
  EXPECT_NEAR(CGRectGetMidY(caretOnScreen(f.window)), 40 + 31.0 / 2, 1);

  f.field->resignFirstResponder();
  EXPECT_TRUE(CGRectIsNull(caretOnScreen(f.window)));
}

// A text view shows its insertion point on the line being typed, after a line break on the new
// line, and back on the line above when the arrows go there.
TEST_F(UITextInputTest, ATextViewShowsItsInsertionPointOnTheLineBeingTyped) {
  Form f;
  auto view = std::make_shared<UITextView>(CGRectMake(10, 100, 300, 80));
  view->setFont(UIFont::systemFontOfSize(14));
  f.window->addSubview(view);
  // The text area starts kInset points inside the view on both axes.
  const CGFloat left = 10 + UITextView::kInset, top = 100 + UITextView::kInset;
  const CGFloat line = view->font()->lineHeight();
  auto width = [&](const char* text) { return sizeWithFont(text, view->font()).width; };
  auto at = [&] {
    CGRect caret = caretOnScreen(f.window);
    return CGRectIsNull(caret) ? CGPointMake(-1, -1) : caret.origin;
  };
  EXPECT_TRUE(CGRectIsNull(caretOnScreen(f.window)));
  ASSERT_TRUE(ScreenDriver::tap(view));
  EXPECT_NEAR(at().x, left, 1);
  EXPECT_NEAR(at().y, top, 1);
  EXPECT_NEAR(caretOnScreen(f.window).size.height, line, 0.5);
  ScreenDriver::typeText("好的");
  EXPECT_NEAR(at().x, left + width("好的"), 1);
  EXPECT_NEAR(at().y, top, 1);
  ScreenDriver::pressReturn();
  EXPECT_NEAR(at().x, left, 1);
  EXPECT_NEAR(at().y, top + line, 1);
  ScreenDriver::typeText("行");
  EXPECT_NEAR(at().x, left + width("行"), 1);
  EXPECT_NEAR(at().y, top + line, 1);
  UIEventDriver::moveInsertionPoint(-2);
  EXPECT_NEAR(at().x, left + width("好的"), 1);
  EXPECT_NEAR(at().y, top, 1);
  // A word that does not fit the line goes to the next one, and the insertion point with it.
  view->setText("");
  std::string words;
  // Words are added while one more "word" still fits the line's inner width, so the final "word"
  // typed has to start a second line.
  while (sizeWithFont(words + "word", view->font()).width <= 300 - 2 * UITextView::kInset)
    words += "word ";
  ScreenDriver::typeText(words + "word");
  EXPECT_NEAR(at().x, left + width("word"), 1);
  EXPECT_NEAR(at().y, top + line, 1);
  view->resignFirstResponder();
  EXPECT_TRUE(CGRectIsNull(caretOnScreen(f.window)));
}

// Typing inside a word that the line cannot hold whole keeps in sight the line the insertion
// point is drawn on (the next, where the word went), not the line the text before it ends on.
TEST_F(UITextInputTest, ATextViewKeepsTheLineItsInsertionPointIsDrawnOnInSight) {
  Form f;
  auto font = UIFont::systemFontOfSize(14);
  const CGFloat line = font->lineHeight();
  // Room for two lines plus 16 points, so a later line must be scrolled to.
  auto view = std::make_shared<UITextView>(CGRectMake(10, 100, 300, 2 * line + 16));
  view->setFont(font);
  f.window->addSubview(view);
  ASSERT_TRUE(ScreenDriver::tap(view));
  const CGFloat width = 300 - 2 * UITextView::kInset;
  // Counts the lines the current measurer lays the text into at the view's inner width, with no
  // height limit.
  auto lines = [&](const std::string& text) {
    return TextMeasurer::current()
        ->layout(text, font->textFont(), {width, 0}, kCTLineBreakByWordWrapping)
        ->lines.size();
  };
  // Lines of words, the last full enough that a long word no longer fits beside them, though
  // its first letters do.
  const std::string word = "abcdefghijklmnopqrstuvwxyz";
  std::string words;
  // Adds words until there are at least six lines and the long word no longer fits beside the last
  // one; stops after at most 200 words.
  for (int i = 0; i < 200 && (lines(words) < 6 || lines(words + word) == lines(words)); ++i)
    words += "word ";
  ASSERT_EQ(lines(words + "az"), lines(words)) << "the word's start fits beside the words";
  ASSERT_EQ(lines(words + word), lines(words) + 1) << "the word goes to a line of its own";
  view->setText(words + word);
  // words is ASCII, so its byte size is also its UTF-16 length, and the + 1 puts the insertion
  // point just after the word's "a".
  view->setSelectedRange({words.size() + 1, 0});
  ASSERT_TRUE(ScreenDriver::typeText("z"));
  view->layoutIfNeeded();
  // Works out where the bar is drawn from the text and selection, independently of the view's
  // scrolling, over a rect whose height is the content height less the 16 extra points.
  const CGRect caret = UITextCaretRect(
      view->text(), view->selectedRange().location,
      CGRectMake(UITextView::kInset, UITextView::kInset, width, view->contentSize().height - 16),
      font, UILineBreakModeWordWrap, UITextAlignmentLeft);
  // The bar is on the line after the words, the one the whole word moved to.
  EXPECT_EQ(caret.origin.y, UITextView::kInset + CGFloat(lines(words)) * line);
  const CGFloat top = view->contentOffset().y;
  // The view must have scrolled so that all of that line, from the bar's top to its bottom, is
  // within the visible bounds.
  EXPECT_LE(top, caret.origin.y);
  EXPECT_LE(CGRectGetMaxY(caret), top + view->bounds().size.height);
}

}  // namespace
