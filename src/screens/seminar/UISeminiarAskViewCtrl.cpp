/*
 * Hosts the question/opinion composer of a live seminar: a send button and two image tabs in the
 * bar, over a UIWriteView that does the sending and keeps the draft. The tabs switch the composer
 * between write type 1 with the ask prefix and type 2 with the opinion prefix. setHostList and
 * setLastStr load the view on demand, so they work before or after the screen is pushed. Both back
 * and send leave only when the composer's draft handling allows it.
 */
#include "screens/seminar/UISeminiarAskViewCtrl.h"

#include "Foundation/NSBundle.h"
#include "Foundation/NSClass.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImage.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "core/DayTheme.h"
#include "core/NSGlobe.h"
#include "core/UIBkImageView.h"
#include "screens/seminar/UIWriteView.h"
#include "ui/widgets/UIZMTextView.h"

NS_CLASS_IMPLEMENTATION(UISeminiarAskViewCtrl) {}

namespace {

// Both prefixes wrap the localized SeminarTitle in # signs and differ only in the trailing kind
// word.
std::string askPrefix() {
  return "#" + NSLocalizedString("SeminarTitle") + "# 提问：";
}

std::string opinionPrefix() {
  return "#" + NSLocalizedString("SeminarTitle") + "# 观点：";
}

}  // namespace

void UISeminiarAskViewCtrl::viewDidLoad() {
  UINavibarBaseViewCtrl::viewDidLoad();
  auto send = UIButton::buttonWithType(UIButtonType::Custom);
  send->setTag(kSendTag);
  send->setFrame(CGRectMake(262, 6, 56, 32));
  send->setBackgroundImage(UIImage::imageNamed(isDayTheme() ? "sendBtn" : "sendBtn_theme1"),
                           UIControlStateNormal);
  send->setTitle(std::string("发送"), UIControlStateNormal);
  send->titleLabel()->setFont(UIFont::systemFontOfSize(14));
  send->setTitleColor(UIBkImageView::getFontColor(), UIControlStateNormal);
  send->addTarget(selector(weakSelf<UISeminiarAskViewCtrl>(), &UISeminiarAskViewCtrl::sendAction,
                           "sendAction:"),
                  UIControlEventTouchUpInside);
  view()->addSubview(send);
  setTitle("");

  // Builds one bar tab. Its tag, 0 for ask and 1 for opinion, becomes sendType_ in
  // navigationSelect.
  auto tab = [this](CGRect frame, const std::string& image, long tag, const char* label) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(frame);
    button->setImage(UIImage::imageNamed(image), UIControlStateNormal);
    button->setTag(tag);
    button->setAccessibilityLabel(label);
    button->addTarget(selector(weakSelf<UISeminiarAskViewCtrl>(),
                               &UISeminiarAskViewCtrl::navigationSelect, "navigationSelect:"),
                      UIControlEventTouchUpInside);
    view()->addSubview(button);
    return button;
  };
  // The ask tab starts selected, while opinion shows the theme's normal image.
  askButton_ = tab(CGRectMake(84, 8, 66, 28), "seminarAskSelected", 0, "提问");
  opinionButton_ =
      tab(CGRectMake(170, 8, 66, 28),
          isDayTheme() ? "seminarOpinionNormal" : "seminarOpinionNormal_theme1", 1, "观点");

  CGFloat height = UIScreen::mainScreen()->bounds().size.height;
  // The composer sits under the 44-point bar, and its height is the screen height less 64 (416 on
  // a 480-point screen).
  writeView_ = UIWriteView::initWithFrame(CGRectMake(0, 44, 320, height - 64));
  writeView_->setWriteType(1);
  // eventId_ may already have been set by setEventId before the view loaded.
  writeView_->setEventId(eventId_);
  writeView_->initBodyText(askPrefix());
  view()->addSubview(writeView_);
  // The screen is there to type on: its text takes the keyboard at once (the composer, made for
  // the question tab too, puts the keyboard down as it takes its prefix).
  writeView_->bodyTextView()->becomeFirstResponder();
}

void UISeminiarAskViewCtrl::setEventId(int64_t id) {
  eventId_ = id;
  if (writeView_) writeView_->setEventId(id);
}

void UISeminiarAskViewCtrl::setHostList(const std::vector<NSSHostPtr>& hosts) {
  // Touching view() loads the screen, whose viewDidLoad creates writeView_.
  if (!writeView_) view();
  if (writeView_) writeView_->setHostList(hosts);
}

void UISeminiarAskViewCtrl::setLastStr() {
  if (!writeView_) view();
  if (writeView_) writeView_->setLastStr();
}

void UISeminiarAskViewCtrl::navigationSelect(const Value& sender) {
  auto button = sender.object<UIView>();
  if (!button || !writeView_) return;
  // Any tag other than 0 is treated as the opinion tab.
  sendType_ = int(button->tag());
  if (sendType_ == 0) {
    askButton_->setImage(UIImage::imageNamed("seminarAskSelected"), UIControlStateNormal);
    opinionButton_->setImage(
        UIImage::imageNamed(isDayTheme() ? "seminarOpinionNormal" : "seminarOpinionNormal_theme1"),
        UIControlStateNormal);
    writeView_->setWriteType(1);
    writeView_->setDefaultString(askPrefix());
  } else {
    askButton_->setImage(
        UIImage::imageNamed(isDayTheme() ? "seminarAskNormal" : "seminarAskNormal_theme1"),
        UIControlStateNormal);
    opinionButton_->setImage(UIImage::imageNamed("seminarOpinionSelected"), UIControlStateNormal);
    writeView_->setWriteType(2);
    writeView_->setDefaultString(opinionPrefix());
  }
}

void UISeminiarAskViewCtrl::cancel() {
  // Keeps the screen alive through the leave check and the base cancel, which may drop the last
  // other reference.
  auto keep = shared_from_this();
  // When the draft notice refuses to leave, the screen stays as it is.
  if (writeView_ && !writeView_->draftNotice().leave()) return;
  UINavibarBaseViewCtrl::cancel();
}

void UISeminiarAskViewCtrl::sendAction(const Value&) {
  // A refused text stays to be mended, and an unbound reader's text goes out once bound: the
  // screen leaves only when the post went out.
  if (!writeView_ || !writeView_->keepAndSend()) return;
  // Pops only after keepAndSend reported the post as sent.
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}
