/*
 * A label that draws its text wrapped by characters in its current colour and turns touches into
 * delegate calls. touchesBegan greys the text and reports beginLabel. touchesEnded restores the
 * colour and, only when the finger lifts inside the frame, picks the first tap handler the
 * delegate answers for. A long press reports only when it begins. The delegate is held weakly, so
 * every handler locks it first and makes no delegate call once it is gone. setTextFont keeps
 * imgWH_ as the font's whole line height, which getLenByStr takes as the height of one line.
 */
#include "ui/widgets/MyLabel.h"

#include "Foundation/NSClass.h"
#include "Foundation/NSString.h"
#include "UIKit/NSString+UIKit.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIEvent.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UILongPressGestureRecognizer.h"
#include "UIKit/UITouch.h"
#include "core/NSGlobe.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"

MyLabel::MyLabel(CGRect frame) : UILabel(frame) {}

std::shared_ptr<MyLabel> MyLabel::initWithFrame(CGRect frame) {
  auto label = std::make_shared<MyLabel>(frame);
  label->setLineBreakMode(UILineBreakModeTailTruncation);
  label->setTextFont(UIFont::systemFontOfSize(13));
  label->setBackgroundColor(UIColor::clearColor());
  label->setUnselectColor();
  label->setUserInteractionEnabled(true);
  label->setNumberOfLines(0);
  label->addGestureRecognizer(std::make_shared<UILongPressGestureRecognizer>(
      selector(label->weakSelf<MyLabel>(), &MyLabel::longPress, "longPress:")));
  return label;
}

std::shared_ptr<MyLabel> MyLabel::initWithFrame(CGRect frame,
                                                const std::shared_ptr<UIView>& delegateView,
                                                std::weak_ptr<MyLabelDelegate> delegate, long start,
                                                long tags, std::shared_ptr<UIFont> font,
                                                std::string text) {
  // The plain initializer runs first, so its defaults are in place and the font and text given
  // here replace the system font of 13.
  auto label = initWithFrame(frame);
  label->setDelegate(std::move(delegate));
  label->setUpX(start);
  label->setIndex(tags);
  label->setTextFont(std::move(font));
  label->setText(std::move(text));
  // Without a delegate view the label is only made and returned, not added to any view.
  if (delegateView) {
    delegateView->addSubview(label);
    // Sent to the back so the views already in the delegate's view stay above it.
    delegateView->sendSubviewToBack(label);
  }
  return label;
}

void MyLabel::setTextFont(std::shared_ptr<UIFont> font) {
  // The line height is truncated to whole points. A null font gives 0, and getLenByStr then
  // accepts no line height above 0.
  imgWH_ = font ? long(font->lineHeight()) : 0;
  setFont(std::move(font));
}

long MyLabel::getLenByStr(std::string_view text, CGFloat width) const {
  // n counts UTF-16 units, the same unit substringToIndex indexes by below.
  long n = long(utf16Length(text));
  CGFloat w =
      sizeWithFont(text, font(), CGSizeMake(10000, CGFloat(imgWH_)), UILineBreakModeWordWrap).width;
  if (width >= w) return n;
  // A proportional first guess: with width 100, n 30 and a full width of 150, k0 is 20.
  long k0 = long(width * n / w);
  // The head shrinks one unit at a time until it measures no taller than one line. If no head
  // fits, or k0 is below 1, the guess k0 is returned unchecked.
  for (long k = k0; k >= 1; --k) {
    std::string head = substringToIndex(text, size_t(k));
    if (sizeWithFont(head, font(), CGSizeMake(width, 10000), UILineBreakModeWordWrap).height <=
        imgWH_)
      return k;
  }
  return k0;
}

void MyLabel::drawRect(CGRect rect) {
  if (text().empty()) return;
  // The colour is set first because drawInRect paints in the current fill colour.
  if (auto color = textColor()) color->set();
  drawInRect(text(), rect, font(), UILineBreakModeCharacterWrap);
}

void MyLabel::setSelectColor() {
  setTextColor(UIColor::grayColor());
}

void MyLabel::setUnselectColor() {
  auto globe = NSGlobe::getEngine();
  // Theme 1 gets the fixed link colour (30, 129, 199); every other theme takes the engine's theme
  // colour.
  if (globe->getCurThemeSelect() == 1)
    setTextColor(UIColor::colorWithRed(30.0 / 255, 129.0 / 255, 199.0 / 255, 1));
  else
    setTextColor(globe->getThemeColor());
}

void MyLabel::touchesBegan(const UITouchSet&, UIEvent*) {
  setSelectColor();
  if (auto d = delegate_.lock()) d->beginLabel(*this);
}

void MyLabel::touchesEnded(const UITouchSet& touches, UIEvent*) {
  setUnselectColor();
  // Locked once, so the same delegate receives both the tap and endLabel.
  auto d = delegate_.lock();
  auto touch = touches.anyObject();
  if (touch) {
    CGPoint p = touch->locationInView(this);
    CGSize size = frame().size;
    // The bounds are inclusive and in the label's own coordinates. A lift outside is no tap, but
    // endLabel is still sent.
    if (p.x >= 0 && p.x <= size.width && p.y >= 0 && p.y <= size.height) {
      if (d && d->respondsToSelector("clickLabel:")) {
        d->clickLabel(*this);
      } else if (d && d->respondsToSelector("openURL:")) {
        d->openURL(text());
      } else {
        auto msg = std::make_shared<NSMsgSend>();
        msg->data = Value(text());
        postNotificationObject(kWebload, msg);
      }
    }
  }
  // endLabel always comes after the tap handling, including for lifts outside the label.
  if (d) d->endLabel(*this);
}

void MyLabel::touchesCancelled(const UITouchSet&, UIEvent*) {
  // A cancelled touch reports only the end, never a tap.
  if (auto d = delegate_.lock()) d->endLabel(*this);
  setUnselectColor();
}

void MyLabel::longPress(const Value& recognizer) {
  auto r = std::dynamic_pointer_cast<UIGestureRecognizer>(recognizer.object());
  // A long-press recogniser calls again as the press changes and ends. Only Began reports, so one
  // press gives one call.
  if (!r || r->state() != UIGestureRecognizerState::Began) return;
  auto d = delegate_.lock();
  if (d && d->respondsToSelector("longPress:"))
    d->longPress(*this);
  else if (d && d->respondsToSelector("longPressAction:"))
    d->longPressAction(text());
  setUnselectColor();
}

// Registers the two colour setters by name in the class table.
NS_CLASS_IMPLEMENTATION(MyLabel) {
  c.method("setSelectColor", &MyLabel::setSelectColor);
  c.method("setUnselectColor", &MyLabel::setUnselectColor);
}
