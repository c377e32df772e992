// The growing text editor: its height for its text, its swap between the one-line field and the
// many-line text view as the text grows and shrinks or Return is typed, and what its delegate
// hears and decides.  Fixed metrics: the 12-point font's library line height is 13 (ascender
// 9.6 + descender 2.4 + 1), its measured line 15; at 6 points a character, an editor 320 wide
// wraps after 48 characters (320 − 31 = 289).
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "CoreText/PangoTextMeasurer.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIScrollView.h"
#include "ViewsTestSupport.h"
#include "support/ui/ImagePixels.h"
#include "support/ui/ScreenDriver.h"
#include "uilib/views/ULTextEditor.h"

namespace {

// ulLineHeight of the 12-point font (not quite a whole number).
const CGFloat kLine = 0.8 * 12 + 0.2 * 12 + 1;
// Added to the lines' height in every expected editor height, so a one-line editor is kLine + 18,
// about 31 points high.
constexpr CGFloat kPadding = 18;

// Builds "1\n2\n…\ncount" with no trailing line feed, so lines(3) is "1\n2\n3", exactly three
// lines; a count of zero or less gives the empty string.
std::string lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += (i > 1 ? "\n" : "") + std::to_string(i);
  return text;
}

// Records each delegate callback in call order as a short string in heard, and answers the return
// and resize questions with the two flags below, which tests set to refuse.
class RecordingDelegate : public ULTextEditorDelegate {
 public:
  std::vector<std::string> heard;
  bool allowsReturn = true;
  bool allowsResize = true;

  void textEditorDidBeginEditing(const std::shared_ptr<ULTextEditor>&) override {
    heard.push_back("begin");
  }
  void textEditorDidEndEditing(const std::shared_ptr<ULTextEditor>&) override {
    heard.push_back("end");
  }
  void textEditorDidChange(const std::shared_ptr<ULTextEditor>& editor) override {
    // The text is read inside the callback, so the record shows what the editor held when it
    // reported the change.
    heard.push_back("change " + editor->text());
  }
  bool textEditorShouldReturn(const std::shared_ptr<ULTextEditor>&) override {
    heard.push_back("return?");
    return allowsReturn;
  }
  bool textEditorShouldResizeBy(const std::shared_ptr<ULTextEditor>&, CGFloat height) override {
    // The height is cut to an int, so growing by one kLine, a little over 13, is recorded as
    // "resize 13".
    heard.push_back("resize " + std::to_string(int(height)));
    return allowsResize;
  }
};

class TextEditorTest : public ViewsTest {
 protected:
  // A height of 0 gives an editor that has never been fitted; the 12-point font and the width of
  // 320 are the ones the wrap metrics in the header assume.
  std::shared_ptr<ULTextEditor> makeEditor(CGFloat height = 0) {
    auto editor = std::make_shared<ULTextEditor>(CGRectMake(0, 0, 320, height));
    editor->setFont(UIFont::systemFontOfSize(12));
    return editor;
  }
  // An editor in a shown window, with the keyboard in it.
  std::shared_ptr<ULTextEditor> editingEditor() {
    window_ = showWindow();
    // Starting one line high gives the editor a frame to grow from; a zero-height editor keeps its
    // frame on its first fit.
    auto editor = makeEditor(kLine + kPadding);
    editor->setDelegate(delegate_);
    window_->addSubview(editor);
    EXPECT_TRUE(editor->becomeFirstResponder());
    // Pumping lets the begin-editing report and the first layout run before the test types
    // anything.
    MainLoop::pump();
    return editor;
  }
  bool showsTextView(const ULTextEditor& editor) {
    // This is false until a text view has been made, and it also needs the field hidden, so a
    // half-finished swap does not count as showing the text view.
    return editor.textView() && !editor.textView()->isHidden() && editor.textField()->isHidden();
  }

  // Held by the fixture so the shown window outlives editingEditor and stays up for the whole
  // test.
  std::shared_ptr<UIWindow> window_;
  std::shared_ptr<RecordingDelegate> delegate_ = std::make_shared<RecordingDelegate>();
};

TEST_F(TextEditorTest, ItsHeightIsItsLinesBetweenTheLimitsPlusThePadding) {
  struct Case {
    const char* name;
    std::string text;
    int minLines, maxLines;
    bool extraLine;
    CGFloat height;
    bool overflowed;
    int lineCount;
  };
  // maxLines 0 means no limit. For example, ten lines at most six count 10 lines, stop at 6 ×
  // kLine + 18 and overflow. A minimum of three raises the height but leaves the count at 1. At 6
  // points a character, 49 x's need 294 > 289 and wrap onto two lines, while 48 need 288 and fit
  // on one.
  const Case cases[] = {
      {"empty: one line", "", 0, 0, false, kLine + kPadding, false, 1},
      {"empty with the extra line", "", 0, 0, true, 2 * kLine + kPadding, false, 2},
      {"empty, at least three", "", 3, 0, false, 3 * kLine + kPadding, false, 1},
      {"a trailing line feed adds a line", "a\n", 0, 0, false, 2 * kLine + kPadding, false, 2},
      {"ten lines, at most six", lines(10), 0, 6, false, 6 * kLine + kPadding, true, 10},
      {"ten lines without a limit", lines(10), 0, 0, false, 10 * kLine + kPadding, false, 10},
      {"six lines, at most six", lines(6), 0, 6, false, 6 * kLine + kPadding, false, 6},
      {"a wrapped line", std::string(49, 'x'), 0, 0, false, 2 * kLine + kPadding, false, 2},
      {"a full line", std::string(48, 'x'), 0, 0, false, kLine + kPadding, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto editor = makeEditor();
    editor->setMinNumberOfLines(c.minLines);
    editor->setMaxNumberOfLines(c.maxLines);
    editor->setShowsExtraLine(c.extraLine);
    editor->setText(c.text);
    bool overflowed = false;
    // Starting at -1 makes the test fail if heightThatFits never writes the count.
    int count = -1;
    EXPECT_EQ(editor->heightThatFits(&overflowed, &count), c.height);
    EXPECT_EQ(overflowed, c.overflowed);
    EXPECT_EQ(count, c.lineCount);
    // This checks that the fit also stores the overflow on the editor, not only in the
    // out-parameter.
    EXPECT_EQ(editor->overflowed(), c.overflowed);
    // The height passed in (5) is ignored, and the width passed in (100) comes back unchanged.
    EXPECT_EQ(editor->sizeThatFits(CGSizeMake(100, 5)).height, c.height);
    EXPECT_EQ(editor->sizeThatFits(CGSizeMake(100, 5)).width, 100);
  }
}

TEST_F(TextEditorTest, TheFirstFitOfAnEditorWithoutHeightKeepsItsFrameThenItGrowsAndShrinks) {
  auto editor = makeEditor();
  editor->setText(lines(3));
  EXPECT_EQ(editor->frame().size.height, 0);
  EXPECT_TRUE(showsTextView(*editor));

  // An editor already one line high grows to fit three lines on setText, and its origin and width
  // stay the same.
  editor = makeEditor(kLine + kPadding);
  editor->setMaxNumberOfLines(6);
  editor->setText(lines(3));
  EXPECT_TRUE(sameRect(editor->frame(), CGRectMake(0, 0, 320, 3 * kLine + kPadding)));
  EXPECT_TRUE(showsTextView(*editor));
  EXPECT_EQ(editor->text(), lines(3));
  // While all the lines fit, the text view does not scroll on its own.
  EXPECT_FALSE(editor->textView()->isScrollEnabled());

  // Ten lines against a limit of six: the frame stops at six lines, and both the editor and its
  // text view mark the overflow and turn scrolling on.
  editor->setText(lines(10));
  EXPECT_EQ(editor->frame().size.height, 6 * kLine + kPadding);
  EXPECT_TRUE(editor->overflowed());
  EXPECT_TRUE(editor->textView()->overflowed());
  EXPECT_TRUE(editor->textView()->isScrollEnabled());

  // A single line shrinks the editor to one line and swaps back to the field, and the text moves
  // across with it.
  editor->setText("one line");
  EXPECT_EQ(editor->frame().size.height, kLine + kPadding);
  EXPECT_FALSE(showsTextView(*editor));
  EXPECT_FALSE(editor->textField()->isHidden());
  EXPECT_EQ(editor->text(), "one line");
}

TEST_F(TextEditorTest, ADelegateRefusingTheResizeKeepsTheFrameButTheOverflowIsStillKept) {
  auto editor = makeEditor(kLine + kPadding);
  editor->setMaxNumberOfLines(2);
  // The delegate is set after the flag so that the very first resize question is refused.
  delegate_->allowsResize = false;
  editor->setDelegate(delegate_);
  editor->setText(lines(4));
  EXPECT_EQ(editor->frame().size.height, kLine + kPadding);
  // Growing from one line to the two-line limit asks for one kLine, truncated to 13, and it asks
  // only once.
  EXPECT_EQ(delegate_->heard, std::vector<std::string>{"resize 13"});
  EXPECT_TRUE(editor->textView()->overflowed());
  EXPECT_TRUE(editor->textView()->isScrollEnabled());
}

TEST_F(TextEditorTest, ReturnInTheFieldSwapsToTheTextViewInOneEditingPeriodAndBackspaceSwapsBack) {
  auto editor = editingEditor();
  ASSERT_TRUE(ScreenDriver::typeText("hi"));
  MainLoop::pump();
  EXPECT_FALSE(showsTextView(*editor));
  ASSERT_TRUE(ScreenDriver::pressReturn());
  MainLoop::pump();
  EXPECT_TRUE(showsTextView(*editor));
  // The Return stays in the text as a trailing line feed, which makes a second line.
  EXPECT_EQ(editor->text(), "hi\n");
  EXPECT_TRUE(editor->textView()->isFirstResponder());
  EXPECT_TRUE(editor->isFirstResponder());
  EXPECT_TRUE(editor->isEditing());
  // 2 × kLine + 18 matches the "a trailing line feed adds a line" case of the height table.
  EXPECT_EQ(editor->frame().size.height, 2 * kLine + kPadding);

  ASSERT_TRUE(ScreenDriver::typeText("x"));
  EXPECT_EQ(editor->text(), "hi\nx");
  // Two backspaces remove "x" and then the line feed, which leaves one line, so the editor swaps
  // back to the field.
  ASSERT_TRUE(ScreenDriver::deleteBackward(2));
  MainLoop::pump();
  EXPECT_FALSE(showsTextView(*editor));
  EXPECT_EQ(editor->text(), "hi");
  EXPECT_TRUE(editor->textField()->isFirstResponder());
  EXPECT_EQ(editor->frame().size.height, kLine + kPadding);

  // The swaps moved the keyboard without ending the editing the delegate saw.
  EXPECT_EQ(std::count(delegate_->heard.begin(), delegate_->heard.end(), "begin"), 1);
  EXPECT_EQ(std::count(delegate_->heard.begin(), delegate_->heard.end(), "end"), 0);
  EXPECT_TRUE(editor->isEditing());
  // Only this explicit resign ends editing and sends "end".
  editor->resignFirstResponder();
  EXPECT_EQ(delegate_->heard.back(), "end");
  EXPECT_FALSE(editor->isEditing());
}

TEST_F(TextEditorTest, TypingPastTheFieldsWidthSwapsToTheTextViewOnTheNextPass) {
  auto editor = editingEditor();
  // 49 characters measure 294, which is over the 289 a line holds. The field keeps the text until
  // the pump, and then the editor changes to a two-line text view.
  ASSERT_TRUE(ScreenDriver::commitText(std::string(49, 'x')));
  MainLoop::pump();
  EXPECT_TRUE(showsTextView(*editor));
  EXPECT_EQ(editor->text(), std::string(49, 'x'));
  EXPECT_EQ(editor->frame().size.height, 2 * kLine + kPadding);
  // The change report carries the whole committed text, and it comes after the swap.
  EXPECT_EQ(delegate_->heard.back(), "change " + std::string(49, 'x'));
}

TEST_F(TextEditorTest, ADelegateRefusingReturnBlocksItInBothModes) {
  auto editor = editingEditor();
  delegate_->allowsReturn = false;
  ASSERT_TRUE(ScreenDriver::typeText("a"));
  ScreenDriver::pressReturn();
  MainLoop::pump();
  // The refused Return adds no line feed, so the editor stays a one-line field.
  EXPECT_FALSE(showsTextView(*editor));
  EXPECT_EQ(editor->text(), "a");

  // setText with two lines reaches the text view without any typing, so the second Return is tried
  // in the other mode.
  editor->setText(lines(2));
  MainLoop::pump();
  ASSERT_TRUE(showsTextView(*editor));
  ScreenDriver::pressReturn();
  MainLoop::pump();
  EXPECT_EQ(editor->text(), lines(2));
  // The delegate is asked once in each mode, twice in all, and refuses both times.
  EXPECT_EQ(std::count(delegate_->heard.begin(), delegate_->heard.end(), "return?"), 2);
}

TEST_F(TextEditorTest, AnOverflowedTextViewScrollsToItsBottomAndAFittingOneToItsTop) {
  auto editor = makeEditor(kLine + kPadding);
  editor->setMaxNumberOfLines(3);
  editor->setText(lines(10));
  editor->layoutIfNeeded();
  auto view = editor->textView();
  view->layoutIfNeeded();
  // bottom is the content height less the visible height; ten lines in a view three lines high
  // make it positive.
  CGFloat bottom = view->contentSize().height - view->bounds().size.height;
  ASSERT_GT(bottom, 0);
  // While the view is overflowed, any requested offset, animated or not, is moved to the bottom.
  view->setContentOffset(CGPointMake(0, 0), false);
  EXPECT_EQ(view->contentOffset().y, bottom);
  view->setContentOffset(CGPointMake(0, 5));
  EXPECT_EQ(view->contentOffset().y, bottom);

  // Without the overflow the view stays at the top, whatever offset is asked for.
  view->setOverflowed(false);
  view->setContentOffset(CGPointMake(0, 5), false);
  EXPECT_EQ(view->contentOffset().y, 0);

  // Turning autoresizing off passes down to the text view, which then keeps the offset as asked.
  editor->setAutoresizesToText(false);
  EXPECT_FALSE(view->autoresizesToText());
  view->setContentOffset(CGPointMake(0, 5), false);
  EXPECT_EQ(view->contentOffset().y, 5);
}

TEST_F(TextEditorTest, TheControlsAreLaidOutInsideTheEditorAndTheTextViewTakesTheFieldsTraits) {
  // The 60-point frame is replaced by the two-line fit of 2 × 13 + 18, about 44, so both controls
  // are about 30 high.
  auto editor = makeEditor(60);
  editor->setReturnKeyType(UIReturnKeyType::Send);
  editor->setSecureTextEntry(false);
  editor->setKeyboardType(UIKeyboardType::EmailAddress);
  editor->setPlaceholder("Say something");
  editor->setText(lines(2));
  editor->layoutIfNeeded();
  EXPECT_TRUE(
      sameRect(editor->textField()->frame(), CGRectMake(9, 9, 295, 2 * kLine + kPadding - 14)));
  EXPECT_TRUE(
      sameRect(editor->textView()->frame(), CGRectMake(0, 9, 304, 2 * kLine + kPadding - 14)));
  // The traits were set before setText made the text view, so the text view must have copied them
  // from the field when it was made.
  EXPECT_EQ(editor->textView()->returnKeyType(), UIReturnKeyType::Send);
  EXPECT_EQ(editor->textView()->traits().keyboardType, UIKeyboardType::EmailAddress);
  EXPECT_EQ(editor->textView()->font(), editor->font());
  EXPECT_EQ(editor->placeholder(), "Say something");
}

TEST_F(TextEditorTest, AContainerScrollsToTheEndOfTheTextOnlyWhenTheCursorIsThere) {
  auto editor = makeEditor(kLine + kPadding);
  auto container = std::make_shared<UIScrollView>(CGRectMake(0, 0, 320, 100));
  container->setContentSize(CGSizeMake(320, 400));
  // Before any text view exists, the call leaves the container where it was.
  editor->scrollContainerToCursor(container);  // no text view yet
  EXPECT_EQ(container->contentOffset().y, 0);

  editor->setText(lines(3));
  editor->textView()->setSelectedRange(NSMakeRange(0, 0));
  // With the cursor at the start of the text, the container does not move.
  editor->scrollContainerToCursor(container);
  EXPECT_EQ(container->contentOffset().y, 0);
  editor->textView()->setSelectedRange(NSMakeRange(editor->textView()->textLength(), 0));
  editor->scrollContainerToCursor(container);
  // With the cursor at the end, the container goes to its bottom: content 400 less a visible
  // height of 100 gives 300.
  EXPECT_EQ(container->contentOffset().y, 300);

  // Content of 80 is shorter than the 100-point container, so the only offset left is 0.
  container->setContentSize(CGSizeMake(320, 80));
  editor->scrollContainerToCursor(container);
  EXPECT_EQ(container->contentOffset().y, 0);
}

// A long body typed into and taken from, with the app's own text measurer: the editor shows what
// an editor given the same text at once, by a measurer that never saw the texts before it,
// shows, to the pixel, and is as high.
TEST_F(TextEditorTest, ALongBodyTypedIntoShowsWhatTheSameBodySetAtOnceShows) {
  std::string body;
  // size() counts UTF-8 bytes, so the loop repeats the sentence until the body is at least 3000
  // bytes long.
  while (body.size() < 3000)
    body += "邀请连锁品牌运营负责人，分享会员分层 (members, 12.6%) 与复购。";
  // This is what the keystrokes below leave at the end of the body.
  const std::string typedBody = body + "aVx 中，文";
  auto show = [&](const std::string& text, const std::function<void(ULTextEditor&)>& type) {
    // A new measurer for each run means neither run uses measures cached by the other.
    TextMeasurer::setCurrent(std::make_shared<PangoTextMeasurer>());
    auto editor = editingEditor();
    // A set background makes the two composed frames comparable pixel for pixel.
    window_->setBackgroundColor(UIColor::whiteColor());
    editor->setMaxNumberOfLines(6);
    editor->setText(text);
    MainLoop::pump();
    type(*editor);
    MainLoop::pump();
    EXPECT_EQ(editor->text(), typedBody);
    // A body this long always overflows six lines, so the text view scrolls in both runs.
    EXPECT_TRUE(editor->overflowed());
    const CGFloat height = editor->frame().size.height;
    // The frame is captured while the editor is still shown and editing, before it is resigned and
    // removed.
    auto frame = pixelsOf(window_->compositeFrame());
    editor->resignFirstResponder();
    editor->removeFromSuperview();
    return std::pair{height, frame};
  };
  const auto typed = show(body, [](ULTextEditor&) {
    // These eight keys and the edits below leave "aVx 中，文": three backspaces remove "文", "字" and
    // "，", then "，文" is retyped, its "文" deleted and typed again.
    for (const char* key : {"a", "V", "x", " ", "中", "，", "字", "文"}) {
      ASSERT_TRUE(ScreenDriver::typeText(key));
      MainLoop::pump();
    }
    ASSERT_TRUE(ScreenDriver::deleteBackward(3));  // "文", "字", then "，"
    ASSERT_TRUE(ScreenDriver::typeText("，文"));
    ASSERT_TRUE(ScreenDriver::deleteBackward(1));
    ASSERT_TRUE(ScreenDriver::typeText("文"));
  });
  // As typing does after each keystroke, the text view shows the insertion point.
  const auto setAtOnce = show(typedBody, [](ULTextEditor& editor) {
    editor.textView()->scrollRangeToVisible(editor.textView()->selectedRange());
  });
  // Both runs must end at the same height and show the same pixels.
  EXPECT_EQ(typed.first, setAtOnce.first);
  EXPECT_TRUE(typed.second == setAtOnce.second);
}

}  // namespace
