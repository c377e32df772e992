/*
 * Keeps one keyboard state (window, shown view, frame, up flag, generation) and one key state
 * (digit layer, shift) as process-wide statics that a process restart resets.
 * firstResponderChanged picks show or hide. show picks the view to show (the responder's input
 * view, else the current or a new UIKeyboard), puts it in its own window along the bottom of the
 * screen and posts the will-show and did-show notifications; hide does the reverse. A generation
 * counter stops an overtaken slide from posting its did-notification. keyRows and keyFrames
 * rebuild the keys from the key state on each call, so keys(), drawRect and touchesEnded always
 * see the same frames.
 */
#include "UIKit/UIKeyboard.h"

#include "Foundation/NSClass.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/ProcessState.h"
#include "UIKit/NSString+UIKit.h"
#include "UIKit/NSValue+UIGeometry.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIEventDriver.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIResponder.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITextField.h"
#include "UIKit/UITextInput.h"
#include "UIKit/UITextView.h"
#include "UIKit/UITouch.h"
#include "UIKit/UIWindow.h"

namespace {

// Main thread only.
struct KeyboardState {
  // Made on the first show and kept while the keyboard is down, only hidden; reset drops it.
  std::shared_ptr<UIWindow> window;
  std::shared_ptr<UIView> shown;  // the keyboard or the responder's input view
  CGRect frame = CGRectZero;      // on screen while up
  bool up = false;
  // Raised by show, hide and reset; each slide's completion compares the value it captured.
  unsigned generation = 0;  // a slide that is overtaken reports nothing
};

// A restart of the process's state puts the keyboard away.
void armPutAway() {
  // armPutAway runs on every access to either state, so the forgetter is armed again after each
  // use.
  static ProcessState::Forgetter putAway(&UIKeyboard::reset);
  putAway.arm();
}

KeyboardState& state() {
  static KeyboardState s;
  armPutAway();
  return s;
}

// Main thread only.
struct KeyboardKeys {
  bool numbers = false;  // digits and signs in place of the letters
  bool shifted = false;  // the next letter in upper case
};

KeyboardKeys& keysState() {
  static KeyboardKeys k;
  armPutAway();
  return k;
}

// A null responder, or one that is not a UIKeyInput, sends the keyboard down.
bool takesTyping(const std::shared_ptr<UIResponder>& r) {
  return r && dynamic_cast<UIKeyInput*>(r.get());
}

// For example, begin (0,480,320,216) and end (0,264,320,216) give centres (160,588) and (160,372)
// and bounds (0,0,320,216).
Value userInfo(CGRect begin, CGRect end) {
  auto centre = [](CGRect r) { return CGPointMake(CGRectGetMidX(r), CGRectGetMidY(r)); };
  return Value::dictionaryOf(
      {{std::string(UIKeyboardFrameBeginUserInfoKey), valueWithCGRect(begin)},
       {std::string(UIKeyboardFrameEndUserInfoKey), valueWithCGRect(end)},
       {std::string(UIKeyboardAnimationDurationUserInfoKey), Value(UIKeyboard::kAnimationDuration)},
       {std::string(UIKeyboardAnimationCurveUserInfoKey),
        Value(int(UIViewAnimationCurve::EaseInOut))},
       {std::string(UIKeyboardBoundsUserInfoKey),
        valueWithCGRect(CGRectMake(0, 0, end.size.width, end.size.height))},
       {std::string(UIKeyboardCenterBeginUserInfoKey), valueWithCGPoint(centre(begin))},
       {std::string(UIKeyboardCenterEndUserInfoKey), valueWithCGPoint(centre(end))}});
}

void post(std::string_view name, CGRect begin, CGRect end) {
  NSNotificationCenter::defaultCenter()->postNotificationName(name, {}, userInfo(begin, end));
}

// The view to show for the responder and its height.
std::shared_ptr<UIView> viewFor(const std::shared_ptr<UIResponder>& r) {
  CGRect screen = UIScreen::mainScreen()->bounds();
  // An input view wins over the keyboard. The shown UIKeyboard is reused, so its key state and
  // view survive a move between text inputs; otherwise a new one is made, as wide as the screen
  // and kHeight high.
  if (auto input = r ? r->inputView() : nullptr) return input;
  auto& s = state();
  if (auto keyboard = std::dynamic_pointer_cast<UIKeyboard>(s.shown)) return keyboard;
  auto keyboard =
      std::make_shared<UIKeyboard>(CGRectMake(0, 0, screen.size.width, UIKeyboard::kHeight));
  keyboard->setBackgroundColor(UIColor::colorWithRed(0.82, 0.84, 0.87, 1));
  return keyboard;
}

void show(const std::shared_ptr<UIResponder>& to) {
  auto& s = state();
  CGRect screen = UIScreen::mainScreen()->bounds();
  auto view = viewFor(to);
  // The return key is titled for the new responder.
  if (std::dynamic_pointer_cast<UIKeyboard>(view)) view->setNeedsDisplay();
  // The height comes from the view itself, so an input view keeps its own height.
  CGFloat height = view->bounds().size.height;
  CGRect end = CGRectMake(0, screen.size.height - height, screen.size.width, height);
  // Already up with the same view and frame: nothing is posted, as when focus moves between two
  // text inputs.
  if (s.up && s.shown == view && s.frame == end) return;
  // Already up (a change of height), the slide starts from the current frame; otherwise it starts
  // just below the screen. On a 480-point screen with 216 points of keyboard, end y is 264 and
  // begin y is 480.
  CGRect begin = s.up ? s.frame : CGRectOffset(end, 0, height);
  // A keyboard coming up shows its letters.
  if (!s.up) keysState() = KeyboardKeys{};
  if (!s.window) {
    s.window = std::make_shared<UIWindow>(end);
    s.window->setWindowLevel(UIKeyboard::kWindowLevel);
  }
  if (s.shown != view) {
    if (s.shown) s.shown->removeFromSuperview();
    s.shown = view;
    s.window->addSubview(view);
  }
  s.up = true;
  s.frame = end;
  // A later show, hide or reset changes the generation, so this completion then posts nothing.
  unsigned generation = ++s.generation;
  post(UIKeyboardWillShowNotification, begin, end);
  // The animations block is empty, so the window takes its end frame at once; the animation only
  // delays the did-show notification by kAnimationDuration.
  s.window->setFrame(end);
  view->setFrame(CGRectMake(0, 0, end.size.width, height));
  s.window->setHidden(false);
  UIView::animateWithDuration(UIKeyboard::kAnimationDuration, {}, [generation, begin, end](bool) {
    if (state().generation == generation) post(UIKeyboardDidShowNotification, begin, end);
  });
}

void hide() {
  auto& s = state();
  // Hiding a keyboard that is down posts nothing.
  if (!s.up) return;
  CGRect begin = s.frame;
  CGRect end = CGRectOffset(begin, 0, begin.size.height);
  s.up = false;
  // The frame is cleared at once, so isVisible and frameOnScreen report down during the slide,
  // while the window stays shown until the completion hides it.
  s.frame = CGRectZero;
  unsigned generation = ++s.generation;
  post(UIKeyboardWillHideNotification, begin, end);
  UIView::animateWithDuration(UIKeyboard::kAnimationDuration, {}, [generation, begin, end](bool) {
    auto& st = state();
    if (st.generation != generation) return;
    if (st.window) st.window->setHidden(true);
    post(UIKeyboardDidHideNotification, begin, end);
  });
}

}  // namespace

void UIKeyboard::firstResponderChanged(const std::shared_ptr<UIResponder>&,
                                       const std::shared_ptr<UIResponder>& to) {
  if (takesTyping(to)) {
    show(to);
  } else {
    hide();
  }
}

bool UIKeyboard::isVisible() {
  return state().up;
}

CGRect UIKeyboard::frameOnScreen() {
  return state().frame;
}

std::shared_ptr<UIWindow> UIKeyboard::window() {
  auto& s = state();
  // While down this gives nullptr even though the window still exists.
  return s.up ? s.window : nullptr;
}

void UIKeyboard::reset() {
  auto& s = state();
  // Raising the generation first keeps any pending completion from hiding the window or posting.
  ++s.generation;
  if (s.window) s.window->setHidden(true);
  if (s.shown) s.shown->removeFromSuperview();
  s = KeyboardState{};
  keysState() = KeyboardKeys{};
}

// ---- the keys

namespace {

enum class KeyKind { Character, Shift, Delete, Layer, Space, Return };

struct KeyboardKey {
  KeyKind kind;
  std::string title;
  // For example, 1.5 and 8.5 make a key from 15% to 100% of the width.
  CGFloat unit;   // where it starts, in tenths of the keyboard's width
  CGFloat units;  // how wide it is, in the same tenths
};

std::string returnTitle(UIReturnKeyType type) {
  switch (type) {
    case UIReturnKeyType::Go:
      return "前往";
    case UIReturnKeyType::Google:
    case UIReturnKeyType::Yahoo:
    case UIReturnKeyType::Search:
      return "搜索";
    case UIReturnKeyType::Join:
      return "加入";
    case UIReturnKeyType::Next:
      return "下一项";
    case UIReturnKeyType::Route:
      return "路线";
    case UIReturnKeyType::Send:
      return "发送";
    case UIReturnKeyType::Done:
      return "完成";
    case UIReturnKeyType::EmergencyCall:
      return "紧急";
    case UIReturnKeyType::Default:
      break;
  }
  // Default and any type not listed are titled "换行".
  return "换行";
}

// Only a UITextField or a UITextView carries a return key type; any other responder gets Default.
UIReturnKeyType firstResponderReturnKey() {
  auto responder = UIResponder::firstResponder();
  if (auto field = std::dynamic_pointer_cast<UITextField>(responder)) return field->returnKeyType();
  if (auto text = std::dynamic_pointer_cast<UITextView>(responder)) return text->returnKeyType();
  return UIReturnKeyType::Default;
}

// The four rows, each ten tenths wide at most, so that no key leaves the keyboard.
std::vector<std::vector<KeyboardKey>> keyRows() {
  // Rows are rebuilt on each call, so the layer, the shift and the return key's title are always
  // those of now.
  const auto& k = keysState();
  auto characters = [](std::string_view chars, CGFloat from, CGFloat width = 1) {
    std::vector<KeyboardKey> row;
    for (size_t i = 0; i < chars.size(); ++i)
      row.push_back(
          {KeyKind::Character, std::string(1, chars[i]), from + CGFloat(i) * width, width});
    return row;
  };
  std::vector<std::vector<KeyboardKey>> rows;
  if (k.numbers) {
    rows.push_back(characters("1234567890", 0));
    // The second row spans 0.5 to 9.5. In the third, a 1.5-wide key sits at 0, seven characters
    // run from 1.5 to 8.5, and delete runs from 8.5 to 10.
    rows.push_back(characters("-/:;()$&@", 0.5));
    auto third = characters(".,?!'\"+", 1.5);
    third.insert(third.begin(), {KeyKind::Character, "%", 0, 1.5});
    third.push_back({KeyKind::Delete, "删除", 8.5, 1.5});
    rows.push_back(third);
  } else {
    rows.push_back(characters("qwertyuiop", 0));
    rows.push_back(characters("asdfghjkl", 0.5));
    auto third = characters("zxcvbnm", 1.5);
    third.insert(third.begin(), {KeyKind::Shift, "⇧", 0, 1.5});
    third.push_back({KeyKind::Delete, "删除", 8.5, 1.5});
    rows.push_back(third);
    // Shift upper-cases only a to z in the letter layer; the bottom row, added later, and the
    // digit layer are left as they are.
    if (k.shifted)
      for (auto& row : rows)
        for (auto& key : row)
          if (key.kind == KeyKind::Character && key.title[0] >= 'a' && key.title[0] <= 'z')
            key.title[0] = char(key.title[0] - 'a' + 'A');
  }
  // 2 + 1 + 4 + 1 + 2 tenths fill the row exactly.
  rows.push_back({{KeyKind::Layer, k.numbers ? "ABC" : "123", 0, 2},
                  {KeyKind::Character, "@", 2, 1},
                  {KeyKind::Space, "空格", 3, 4},
                  {KeyKind::Character, ".", 7, 1},
                  {KeyKind::Return, returnTitle(firstResponderReturnKey()), 8, 2}});
  return rows;
}

// Each key with its frame in a keyboard of these bounds.
std::vector<std::pair<KeyboardKey, CGRect>> keyFrames(CGRect b) {
  std::vector<std::pair<KeyboardKey, CGRect>> out;
  // An 8-point top margin and 3-point sides, with each cell inset by 3 on every side. For bounds
  // 320 by 216: rowHeight 52 and unit 31.4, so "q" gets x 6, y 11, width 25.4 and height 42.
  CGFloat rowHeight = (b.size.height - 8) / 4;
  CGFloat unit = (b.size.width - 6) / 10;
  auto rows = keyRows();
  for (size_t r = 0; r < rows.size(); ++r)
    for (const auto& key : rows[r])
      out.emplace_back(key, CGRectMake(3 + key.unit * unit + 3, 8 + CGFloat(r) * rowHeight + 3,
                                       key.units * unit - 6, rowHeight - 10));
  return out;
}

}  // namespace

std::vector<UIKeyboard::Key> UIKeyboard::keys() const {
  std::vector<Key> out;
  // The same frames that drawRect draws and touchesEnded hit-tests.
  for (const auto& [key, frame] : keyFrames(bounds())) out.push_back({key.title, frame});
  return out;
}

void UIKeyboard::drawRect(CGRect) {
  auto ctx = UIGraphicsGetCurrentContext();
  auto letterFont = UIFont::systemFontOfSize(20);
  auto wordFont = UIFont::systemFontOfSize(13);
  for (const auto& [key, frame] : keyFrames(bounds())) {
    const bool character = key.kind == KeyKind::Character || key.kind == KeyKind::Space;
    // Character and space keys are white, and so is shift while shifted; other keys are grey.
    const bool lit = key.kind == KeyKind::Shift && keysState().shifted;
    ctx->setRGBFillColor(0.45, 0.47, 0.5, 1);
    // A darker copy one point lower shows as an edge beneath the key.
    ctx->fillRect(CGRectOffset(frame, 0, 1));
    if (character || lit)
      ctx->setRGBFillColor(1, 1, 1, 1);
    else
      ctx->setRGBFillColor(0.68, 0.71, 0.75, 1);
    ctx->fillRect(frame);
    auto font = key.kind == KeyKind::Character ? letterFont : wordFont;
    CGFloat lineHeight = font->lineHeight();
    ctx->setRGBFillColor(0.1, 0.1, 0.1, 1);
    // The title is centred vertically by the font's line height and clipped to the key's width.
    drawInRect(key.title,
               CGRectMake(frame.origin.x, frame.origin.y + (frame.size.height - lineHeight) / 2,
                          frame.size.width, lineHeight),
               font, UILineBreakModeClip, UITextAlignmentCenter);
  }
}

void UIKeyboard::touchesEnded(const UITouchSet& touches, UIEvent*) {
  auto touch = touches.anyObject();
  if (!touch) return;
  CGPoint at = touch->locationInView(this);
  // Holds this keyboard for the rest of the call, whatever the typing callbacks do to its other
  // owners.
  auto keep = weak_from_this().lock();
  for (const auto& [key, frame] : keyFrames(bounds())) {
    // A tap counts for the key whose cell it lands in, gaps included.
    if (!CGRectContainsPoint(CGRectInset(frame, -3, -5), at)) continue;
    auto& state = keysState();
    switch (key.kind) {
      case KeyKind::Character:
        UIEventDriver::insertText(key.title);
        // Shift lasts for one letter: typing clears it and redraws the letters in lower case.
        if (state.shifted) {
          state.shifted = false;
          setNeedsDisplay();
        }
        break;
      case KeyKind::Space:
        UIEventDriver::insertText(" ");
        break;
      case KeyKind::Delete:
        UIEventDriver::deleteBackward();
        break;
      case KeyKind::Return:
        UIEventDriver::pressReturn();
        break;
      case KeyKind::Shift:
        state.shifted = !state.shifted;
        setNeedsDisplay();
        break;
      case KeyKind::Layer:
        state.numbers = !state.numbers;
        // Switching layers also clears shift, so the letters come back in lower case.
        state.shifted = false;
        setNeedsDisplay();
        break;
    }
    // Only the first cell hit acts; a tap outside every cell does nothing.
    return;
  }
}

NS_CLASS_IMPLEMENTATION(UIKeyboard) {}
