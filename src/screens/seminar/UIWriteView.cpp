/*
 * A seminar composer view whose text is always a fixed prefix followed by what the reader typed:
 * the prefix is defaultString_ plus, once a host is picked, userString_ ("@" and the host's name)
 * and one blank, and inputString_ holds the typed rest. The delegate callbacks put the prefix back
 * whenever an edit or the caret reaches into it, and restoring_ keeps them quiet while the code
 * sets the text itself. The typed part is kept as a draft under kSeminarDraftKeyPrefix plus the
 * event id through draftNotice_, and comes back through setLastStr. Sending posts the whole text
 * as a global request notification. The strip of host avatars and the input area move with the
 * keyboard.
 */
#include "screens/seminar/UIWriteView.h"

#include "Foundation/NSBundle.h"
#include "Foundation/NSClass.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSString.h"
#include "Foundation/NSURL.h"
#include "UIKit/NSValue+UIGeometry.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UIKeyboard.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScreen.h"
#include "core/FeedbackPresenter.h"
#include "core/NSConfig.h"
#include "core/NSGlobe.h"
#include "core/NSMsgSend.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/RequestType.h"
#include "core/SeminarDrafts.h"
#include "core/StoredKeys.h"
#include "core/UIBkImageView.h"
#include "core/UIFilePath.h"
#include "net/api/NSWeiBoNet.h"
#include "net/http/HXDownloadFile.h"
#include "ui/widgets/UIZMTextView.h"

NS_CLASS_IMPLEMENTATION(UIWriteView) {}

namespace {

// Blanks and line breaks both count as empty, so a text of only spaces or newlines is "blank" to
// sendText and checkText.
std::string trimmed(std::string_view text) {
  return stringByTrimmingCharactersInSet(text, NSCharacterSet::whitespaceAndNewlineCharacterSet());
}

// For example, a screen 480 points high gives 480 - 44 - 20 - 256 = 160 points for the text area;
// build lays out the counter, clear button and strip from this height.
CGFloat areaHeight() {
  return UIScreen::mainScreen()->bounds().size.height - 44 - 20 - 256;
}

}  // namespace

std::shared_ptr<UIWriteView> UIWriteView::initWithFrame(CGRect frame) {
  auto view = UIRecordBaseView::initWithFrame<UIWriteView>(frame);
  view->build();
  // Open while on screen.
  std::weak_ptr<UIWriteView> weak = view;
  // The draft is kept through saveStatus under the current event id. A composer already gone
  // reports the keep as done, so nothing waits on it.
  view->draftNotice_.keepWith(
      [weak](bool, NSErrorPtr* refused) {
        auto composer = weak.lock();
        return !composer || composer->saveStatus(composer->eventId(), refused);
      },
      [weak] {
        auto composer = weak.lock();
        // A composer with no window is off screen, and the notice does not treat it as open.
        return composer && composer->window();
      });
  view->draftNotice_.showsDraftOf(
      [weak] {
        auto composer = weak.lock();
        // The draft slot is taken from the same key saveStatus writes. With no composer the slot
        // is an empty string.
        return composer ? AccountDrafts::seminarSlot(std::string(kSeminarDraftKeyPrefix) +
                                                     std::to_string(composer->eventId()))
                        : std::string();
      },
      [weak] {
        // When the draft's owner switches, the shown text is reset to the prefix and that owner's
        // draft is loaded.
        if (auto composer = weak.lock()) composer->showOwnersDraft();
      });
  return view;
}

UIWriteView::~UIWriteView() {
  removeObserver(weak_from_this());
  NSNotificationCenter::defaultCenter()->removeObserver(weak_from_this());
  // std::exchange leaves queue_ empty before the loop, so the loop walks its own list while each
  // download is cancelled.
  for (const auto& download : std::exchange(queue_, {})) download->clearDelegatesAndCancel();
}

void UIWriteView::build() {
  auto globe = NSGlobe::getEngine();
  const CGFloat h = areaHeight();
  bodyTextView_ = UIZMTextView::initWithFrame(CGRectMake(0, 0, 320, h));
  bodyTextView_->setBackgroundColor(UIColor::clearColor());
  bodyTextView_->setFont(UIFont::systemFontOfSize(14));
  // Theme 1 keeps the text view's own colour; every other theme takes the background view's font
  // colour.
  if (globe->getCurThemeSelect() != 1) bodyTextView_->setTextColor(UIBkImageView::getFontColor());
  bodyTextView_->setDelegate(weakSelf<UITextViewDelegate>());
  bodyTextView_->setPlaceholderText(NSLocalizedString("InputDefault"));
  addSubview(bodyTextView_);
  // The view opens with the keyboard up; initBodyText later hides it.
  bodyTextView_->becomeFirstResponder();

  // Right-aligned, the count ends 5 points before the clear button: up to it, its last digit
  // would touch the button's cross.
  restCountLabel_ = std::make_shared<UILabel>(CGRectMake(0, h - 64, 295, 20));
  restCountLabel_->setBackgroundColor(UIColor::clearColor());
  restCountLabel_->setTextAlignment(UITextAlignmentRight);
  restCountLabel_->setFont(UIFont::systemFontOfSize(12));
  restCountLabel_->setText("140");
  // The theme's text colour: black would not read on the night ground.
  restCountLabel_->setTextColor(UIBkImageView::getFontColor());
  addSubview(restCountLabel_);

  auto clear = UIButton::buttonWithType(UIButtonType::Custom);
  clear->setTag(kClearTag);
  clear->setFrame(CGRectMake(300, h - 60, 15, 15));
  clear->setImage(UIImage::imageNamed("repostClose.png"), UIControlStateNormal);
  clear->setAccessibilityLabel("清除");
  clear->addTarget(selector(weakSelf<UIWriteView>(), &UIWriteView::clearAction, "clearAction:"),
                   UIControlEventTouchUpInside);
  addSubview(clear);

  // The strip sits 40 points above the bottom of the text area and holds the background, the
  // caption, the host buttons and the selection frame. setHostList, headImageFinished and
  // selectAction find it by kStripTag.
  auto strip = std::make_shared<UIView>(CGRectMake(0, h - 40, 320, 300));
  strip->setTag(kStripTag);
  auto background = std::make_shared<UIImageView>(CGRectMake(0, 0, 320, 300));
  background->setUserInteractionEnabled(true);
  background->setImage(UIImage::imageNamed(globe->getCurThemeSelect() == 1
                                               ? "writeViewBackground.png"
                                               : "writeViewBackground_theme1.png"));
  strip->addSubview(background);
  addSubview(strip);

  auto self = weakSelf<UIWriteView>();
  // A finished bind resumes a send that stopped for want of a login (see bindAccountOk). A seminar
  // send-data notification resets the input (see updateEditView).
  addObserverWithSelector(weak_from_this(),
                          selector(self, &UIWriteView::bindAccountOk, "bindAccountOk:"),
                          kBindAccountOk);
  addObserverWithSelector(weak_from_this(),
                          selector(self, &UIWriteView::updateEditView, "updateEditView:"),
                          kSeminarSendData);
  // Show and hide both go to keyboardWillShow, which tells them apart by the notification's name.
  for (auto name : {UIKeyboardWillShowNotification, UIKeyboardWillHideNotification})
    NSNotificationCenter::defaultCenter()->addObserver(
        weak_from_this(),
        [self](const NSNotificationPtr& n) {
          if (auto view = self.lock())
            view->keyboardWillShow(Value(std::static_pointer_cast<NSObject>(n)));
        },
        name);
}

// The part the reader may not edit, without the blank that follows a host's name. With no host
// picked it is only the default string.
std::string UIWriteView::fixedPart() const {
  return defaultString_ + userString_.value_or("");
}

void UIWriteView::showText(const std::string& text) {
  // The flag makes the two text-view delegate callbacks return at once, so setting the text here
  // is not taken for a damaged prefix.
  restoring_ = true;
  bodyTextView_->setText(text);
  restoring_ = false;
}

void UIWriteView::initBodyText(const std::string& text) {
  defaultString_ = text;
  showText(text);
  checkText();
  hideKeyboard();
}

void UIWriteView::setDefaultString(const std::string& text) {
  // Only the old default inside the current text is swapped for the new one, so typed text and the
  // @host part stay. The first default set this way only replaces the stored string.
  if (!defaultString_.empty())
    showText(stringByReplacingOccurrencesOfString(bodyTextView_->text(), defaultString_, text));
  defaultString_ = text;
  checkText();
}

void UIWriteView::setHostList(std::vector<NSSHostPtr> hosts) {
  hostList_ = std::move(hosts);
  // An empty list adds no caption and no buttons.
  if (hostList_.empty()) return;
  auto strip = viewWithTag(kStripTag);
  if (!strip) return;
  auto caption = std::make_shared<UILabel>(CGRectMake(12, 12, 60, 20));
  caption->setFont(UIFont::systemFontOfSize(14));
  caption->setBackgroundColor(UIColor::clearColor());
  caption->setTextColor(UIBkImageView::getFontColor());
  // Write type 1 gets "@给：", type 0 gets "提问给：", and any other type gets an empty caption.
  caption->setText(writeType_ == 1 ? "@给：" : writeType_ == 0 ? "提问给：" : "");
  strip->addSubview(caption);
  long firstGuest = -1;
  for (size_t i = 0; i < hostList_.size(); ++i) {
    const auto& host = hostList_[i];
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    // Host i sits at x = 70 + 50·i, so the third host (i = 2) is at 170. selectAction puts the
    // selection frame at the same spot.
    button->setFrame(CGRectMake(70 + 50 * CGFloat(i), 2, 40, 40));
    button->setTag(long(i));
    button->setAccessibilityLabel(host ? host->c_ziza_name : std::string());
    button->addTarget(
        selector(weakSelf<UIWriteView>(), &UIWriteView::selectAction, "selectAction:"),
        UIControlEventTouchUpInside);
    std::string url = host && host->c_ziza_usercontent
                          ? std::string(host->c_ziza_usercontent->profileImageUrl.str())
                          : std::string();
    // A cached avatar file is shown at once. Otherwise the image is downloaded to that path, and
    // the download's tag is the host's index so headImageFinished can find the button.
    if (auto path = url.empty() ? std::nullopt : UIFilePath::getImageWithPath(url)) {
      if (NSFileManager::defaultManager().fileExistsAtPath(*path)) {
        button->setImage(UIImage::imageWithContentsOfFile(*path), UIControlStateNormal);
      } else if (auto address = NSURL::URLWithString(url)) {
        auto download = HXDownloadFile::requestWithURL(address);
        download->setTag(int(i));
        UIFilePath::makeSureFolderOf(*path);
        download->setDownloadDestinationPath(*path);
        download->setDelegate(weakSelf<NSObject>());
        download->setDidFinishSelector(selector(
            weakSelf<UIWriteView>(), &UIWriteView::headImageFinished, "headImageFinished:"));
        queue_.push_back(download);
        download->startAsynchronous();
      }
    }
    // Only c_type 1 (主持人) and 2 (嘉宾) get a badge along the avatar's bottom 10 points.
    if (host && (host->c_type == 1 || host->c_type == 2)) {
      auto badge = std::make_shared<UILabel>(CGRectMake(0, 30, 40, 10));
      badge->setTextAlignment(UITextAlignmentCenter);
      badge->setFont(UIFont::systemFontOfSize(10));
      badge->setTextColor(UIColor::whiteColor());
      badge->setBackgroundColor(UIColor::colorWithWhite(0, 0.8));
      badge->setText(host->c_type == 1 ? "主持人" : "嘉宾");
      button->addSubview(badge);
    }
    strip->addSubview(button);
    // The first 嘉宾 in list order is picked when the list is set. A list with none leaves no host
    // picked and no @ prefix.
    if (firstGuest < 0 && host && host->c_type == 2) firstGuest = long(i);
  }
  if (firstGuest >= 0)
    if (auto button = strip->viewWithTag(firstGuest))
      selectAction(Value(std::static_pointer_cast<NSObject>(button)));
}

void UIWriteView::headImageFinished(const Value& requestValue) {
  // The finished download is dropped from queue_ before its image is used, so the destructor will
  // not cancel it.
  auto download = std::dynamic_pointer_cast<HXDownloadFile>(requestValue.object());
  if (!download) return;
  std::erase(queue_, download);
  auto image = UIImage::imageWithContentsOfFile(download->downloadDestinationPath());
  if (!image) return;
  auto strip = viewWithTag(kStripTag);
  if (!strip) return;
  // The strip also holds the caption, background and selection frame; only buttons are matched, by
  // the download's tag.
  for (const auto& sub : strip->subviews())
    if (auto button = std::dynamic_pointer_cast<UIButton>(sub);
        button && button->tag() == download->tag())
      button->setImage(image, UIControlStateNormal);
}

void UIWriteView::selectAction(const Value& sender) {
  auto button = sender.object<UIView>();
  // Tags outside the host list, or an empty host slot, change nothing.
  if (!button || button->tag() < 0 || button->tag() >= long(hostList_.size())) return;
  auto host = hostList_[size_t(button->tag())];
  if (!host) return;
  std::string text = bodyTextView_->text();
  size_t fixed = utf16Length(fixedPart());
  // The typed part is what follows the prefix and its blank. For example, with default "ab" and
  // host "@x", "ab@x hello" (10 units, prefix 4) gives "hello"; picking "@yy" then shows "ab@yy
  // hello".
  inputString_ = utf16Length(text) > fixed ? substringFromIndex(text, fixed + 1) : std::string();
  auto strip = viewWithTag(kStripTag);
  if (!selectView_) {
    selectView_ = std::make_shared<UIImageView>(CGRectMake(0, 0, 40, 40));
    selectView_->setImage(UIImage::imageNamed("seminarSelectView"));
  }
  selectView_->setFrame(CGRectMake(70 + 50 * CGFloat(button->tag()), 2, 40, 40));
  if (strip) {
    if (selectView_->superview() != strip) strip->addSubview(selectView_);
    strip->bringSubviewToFront(selectView_);
  }
  // Picking a host replaces the previous @name rather than adding one.
  userString_ = "@" + host->c_ziza_name;
  showText(fixedPart() + " " + inputString_);
  checkText();
}

void UIWriteView::setLastStr(const Value&) {
  std::string text =
      SeminarDrafts::text(std::string(kSeminarDraftKeyPrefix) + std::to_string(eventId_));
  // With no draft for this event, the text stays as it is.
  if (text.empty()) return;
  // The saved text kept the blank after the host's name; the prefix brings its own.
  if (userString_ && text.starts_with(" ")) text.erase(0, 1);
  inputString_ = text;
  showText(userString_ ? fixedPart() + " " + inputString_ : fixedPart() + inputString_);
  checkText();
}

void UIWriteView::showOwnersDraft() {
  inputString_.clear();
  // The box is cut back to the prefix first, so an owner without a draft sees no text left from
  // the previous one.
  showText(userString_ ? fixedPart() + " " : fixedPart());
  checkText();
  setLastStr();
}

bool UIWriteView::saveStatus(int64_t eventId, NSErrorPtr* refused) {
  std::string text = bodyTextView_->text();
  size_t fixed = utf16Length(fixedPart());
  // The kept part starts right after fixedPart, so with a host it begins with the blank;
  // setLastStr drops that blank again. A text shorter than the prefix is kept as empty.
  inputString_ = utf16Length(text) >= fixed ? substringFromIndex(text, fixed) : std::string();
  return SeminarDrafts::keep(std::string(kSeminarDraftKeyPrefix) + std::to_string(eventId),
                             inputString_, refused);
}

bool UIWriteView::keepAndSend() {
  // The draft notice keeps the text before sendText runs. sendText's result says whether the post
  // went out.
  return draftNotice_.keepAndSend([this] { return sendText(); });
}

bool UIWriteView::sendText() {
  if (writeType_ == 0) bodyTextView_->resignFirstResponder();
  // Without a login nothing is posted. bindAccountOk sends again once binding with kBindSend
  // finishes.
  if (!NSWeiBoNet::isLogined(kBindSend)) return false;
  std::string text = bodyTextView_->text();
  // Units are counted by NSGlobe::convertToInt, the same count checkText shows, so a text the
  // counter shows as negative is refused here.
  if (NSGlobe::convertToInt(text) > kLimit) {
    showPrompt(NSLocalizedString("StatusTooLong"));
    return false;
  }
  // The prefix alone says nothing.
  std::string fixed = fixedPart();
  // When the text no longer starts with the prefix, the whole text is judged. The blank after a
  // host's name is removed by the trim.
  std::string own = text.starts_with(fixed) ? text.substr(fixed.size()) : text;
  if (trimmed(own).empty()) {
    showPrompt(NSLocalizedString("NoWordError"));
    return false;
  }
  auto msg = std::make_shared<NSMsgSend>();
  msg->type = toInt(RequestType::SeminarPost);
  // The request carries the full text with its prefix, "3" for write type 2 and "1" for any other
  // type, and the event id as a string.
  msg->data = Value(makeArray(
      {Value(text), Value(writeType_ == 2 ? "3" : "1"), Value(std::to_string(eventId_))}));
  // The reply is ignored; a sent text is cleared only by updateEditView.
  msg->action = freeSelector("postDialogCallback:", [](const Value&) {});
  postNotificationObject(kGlobeRequest, msg);
  return true;
}

void UIWriteView::updateEditView(const Value& notification) {
  auto msg = NSMsgSend::fromNotification(notification);
  // Only message type 1 clears the input; the prefix stays.
  if (!msg || msg->type != 1) return;
  inputString_.clear();
  showText(userString_ ? fixedPart() + " " : fixedPart());
  checkText();
}

void UIWriteView::bindAccountOk(const Value& notification) {
  // A bind for any other purpose does not send.
  auto msg = NSMsgSend::fromNotification(notification);
  // A text typed under another account than the one that bound is not that account's to send.
  if (msg && msg->type == kBindSend && draftNotice_.sendMayGoOn()) sendText();
}

void UIWriteView::hideKeyboard() {
  bodyTextView_->resignFirstResponder();
}

void UIWriteView::touchesBegan(const UITouchSet& touches, UIEvent* event) {
  // Any touch on the view outside the text drops the keyboard before the base class handles it.
  hideKeyboard();
  UIRecordBaseView::touchesBegan(touches, event);
}

void UIWriteView::checkText() {
  std::string text = bodyTextView_->text();
  int units = NSGlobe::convertToInt(text);
  restCountLabel_->setTextColor(units <= kLimit ? UIBkImageView::getFontColor()
                                                : UIColor::redColor());
  // A blank text shows the full 140. Otherwise the label shows 140 minus the units; 150 units
  // gives "-10" in red.
  restCountLabel_->setText(trimmed(text).empty() ? std::string("140")
                                                 : std::to_string(kLimit - units));
  bodyTextView_->textChanged(Value());
}

void UIWriteView::clearAction(const Value&) {
  // Text that is just the prefix has nothing to clear, and no alert is shown.
  if (bodyTextView_->text() == (userString_ ? fixedPart() + " " : fixedPart())) return;
  // The cancel button is index 0 and "确定" is index 1, which is the index the dismiss handler acts
  // on.
  auto alert = std::make_shared<UIAlertView>("删除文字", "确定要删除输入框的文字吗？",
                                             weakSelf<UIAlertViewDelegate>(), "取消",
                                             std::vector<std::string>{"确定"});
  alert->show();
}

void UIWriteView::alertViewDidDismissWithButtonIndex(const std::shared_ptr<UIAlertView>&,
                                                     long buttonIndex) {
  // Only "确定" clears; the prefix stays, and the notice learns that the draft changed.
  if (buttonIndex != 1) return;
  inputString_.clear();
  showText(userString_ ? fixedPart() + " " : fixedPart());
  checkText();
  draftNotice_.changed();
}

void UIWriteView::textViewDidChangeSelection(const std::shared_ptr<UITextView>& textView) {
  if (restoring_) return;
  // The first editable position is the prefix's length plus the blank after a host's name.
  size_t p = utf16Length(fixedPart()) + (userString_ ? 1 : 0);
  NSRange caret = textView->selectedRange();
  // A caret inside the prefix is moved to the first editable position, or to the text's end when
  // the text is shorter.
  if (caret.location < p)
    textView->setSelectedRange(NSMakeRange(std::min(p, utf16Length(textView->text())), 0));
}

void UIWriteView::textViewDidChange(const std::shared_ptr<UITextView>& textView) {
  if (restoring_) return;
  std::string prefix = userString_ ? fixedPart() + " " : fixedPart();
  size_t p = utf16Length(prefix);
  std::string text = textView->text();
  // An edit counts as damage when the caret ends up inside the prefix or the prefix no longer
  // starts the text. With no prefix at all, nothing is repaired.
  bool damaged = textView->selectedRange().location < p || !text.starts_with(prefix);
  if (damaged && p > 0) {
    // The prefix comes back whole; what was typed after it stays.
    inputString_ = utf16Length(text) >= p - 1 ? substringFromIndex(text, p - 1) : std::string();
    showText(prefix + inputString_);
    // Setting the caret here would otherwise run textViewDidChangeSelection again.
    restoring_ = true;
    textView->setSelectedRange(NSMakeRange(utf16Length(prefix), 0));
    restoring_ = false;
  }
  checkText();
  draftNotice_.changed();
}

void UIWriteView::keyboardWillShow(const Value& notificationValue) {
  auto note = std::dynamic_pointer_cast<NSNotification>(notificationValue.object());
  if (!note) return;
  // Defaults for a notification without user info. A hide notification keeps 216 as the keyboard's
  // height.
  CGFloat keyboard = 216;
  double duration = 0.25;
  UIViewAnimationOptions curve = UIViewAnimationOptionCurveEaseInOut;
  if (auto info = note->userInfo().dictionary()) {
    if (note->name() != UIKeyboardWillHideNotification)
      keyboard = CGRectValue(info->objectForKey(UIKeyboardFrameEndUserInfoKey)).size.height;
    // The curve value is shifted 16 bits to become a UIViewAnimationOptions curve.
    duration = info->objectForKey(UIKeyboardAnimationDurationUserInfoKey).doubleValue();
    // The keyboard's curve, as an animation option.
    curve =
        UIViewAnimationOptions(info->objectForKey(UIKeyboardAnimationCurveUserInfoKey).intValue())
        << 16;
  }
  // For example, a 460-point frame with a 216-point keyboard gives y = 200, or 244 for write type
  // 0, which does not leave 44 points for the strip.
  CGFloat y = frame().size.height - keyboard - 44;
  if (writeType_ == 0) y += 44;
  auto strip = viewWithTag(kStripTag);
  auto clear = viewWithTag(kClearTag);
  auto body = bodyTextView_;
  auto counter = restCountLabel_;
  // The text view ends, and the counter starts, 25 points above the strip, and the clear button 22
  // points above it. The strip and clear button are looked up by tag and may be missing.
  auto follow = [strip, clear, body, counter, y]() {
    if (strip) {
      CGRect f = strip->frame();
      f.origin.y = y;
      strip->setFrame(f);
    }
    CGRect b = body->frame();
    b.size.height = y - 25;
    body->setFrame(b);
    CGRect c = counter->frame();
    c.origin.y = y - 25;
    counter->setFrame(c);
    if (clear) {
      CGRect f = clear->frame();
      f.origin.y = y - 22;
      clear->setFrame(f);
    }
  };
  // Starting from the current state lets a new keyboard change take over from a move still under
  // way.
  UIView::animateWithDuration(duration, 0, UIViewAnimationOptionBeginFromCurrentState | curve,
                              follow, {});
}
