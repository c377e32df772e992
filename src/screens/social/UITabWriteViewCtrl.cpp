/*
 * Drives a writing screen whose kind, set by initWithType, picks the layout: the standard()
 * layout, a topic post, feedback, or feedback with a contact field. It picks the character limit
 * too: 140, or 500 for the feedback kinds. loadViewData lays out the top bar, the kind's frame and
 * the text view, and, unless feedback() holds, the tool bar and the emoticon panel. Text edits,
 * inserted topics and emoticons all work from rang_, the remembered selection, and end in
 * checkText, which updates the remaining count and the send button, and in draftNotice_.changed().
 * draftNotice_ calls saveStatus to keep drafts in user defaults when leaving or sending, and
 * restoreStatus reads them back in viewDidLoad. Both keyboard notifications land in
 * keyboardWillShow, which resizes the text view and moves the tool bar and counters.
 */
#include "screens/social/UITabWriteViewCtrl.h"

#include <algorithm>

#include "Foundation/NSBundle.h"
#include "Foundation/NSClass.h"
#include "Foundation/NSDate.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSString.h"
#include "Foundation/NSUserDefaults.h"
#include "QuartzCore/CALayer.h"
#include "UIKit/NSValue+UIGeometry.h"
#include "UIKit/UIAlertView.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UIKeyboard.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"
#include "core/DayTheme.h"
#include "core/DraftNotice.h"
#include "core/FeedbackPresenter.h"
#include "core/NSGlobe.h"
#include "core/NSMsgSend.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/PendingWrites.h"
#include "core/StoredKeys.h"
#include "core/UIBkImageView.h"
#include "screens/social/ComposerText.h"
#include "screens/social/UIFriendListViewCtrl.h"
#include "screens/social/UIInsertTopicViewCtrl.h"
#include "ui/widgets/UIImageLabel.h"

namespace {

// This request type replaces the post type whenever feedback() holds (see sendStatus).
constexpr int kFeedbackRequest = 59;
// Used only to build the tool bar. keyboardWillShow reads the bar's actual height instead.
constexpr CGFloat kWriteToolBarHeight = 44;

// The day name, or its "_theme1" form in the other themes ("a.png" becomes "a_theme1.png").
std::string themed(const std::string& name) {
  // In a night theme, "topBar" becomes "topBar_theme1" and "a.png" becomes "a_theme1.png". rfind
  // means only the last ".png" gets the suffix.
  if (isDayTheme()) return name;
  size_t dot = name.rfind(".png");
  if (dot == std::string::npos) return name + "_theme1";
  return name.substr(0, dot) + "_theme1" + name.substr(dot);
}

bool blank(std::string_view text) {
  return composer::isBlank(text);
}

// The alert of the clear button, answered back to the composer.
class ClearAlert : public UIAlertViewDelegate {
 public:
  // Set by btnClear. The closure holds this ClearAlert itself, which keeps the answer alive while
  // the alert is up.
  std::function<void()> onConfirm;
  void alertViewClickedButtonAtIndex(const std::shared_ptr<UIAlertView>&, long index) override {
    // Index 0 is the cancel button and does nothing. Index 1 is the single other button.
    if (index == 1 && onConfirm) onConfirm();
  }
};

}  // namespace

UITabWriteViewCtrl::UITabWriteViewCtrl() = default;

UITabWriteViewCtrl::~UITabWriteViewCtrl() {
  // Removes the two keyboard observers added in initWithType.
  NSNotificationCenter::defaultCenter()->removeObserver(weak_from_this());
}

std::shared_ptr<UITabWriteViewCtrl> UITabWriteViewCtrl::initWithType(int type) {
  auto screen = std::make_shared<UITabWriteViewCtrl>();
  screen->type_ = type;
  // The default limit. addWritingFrame raises it to 500 for every kind that is neither standard()
  // nor a topic.
  screen->maxTextNum_ = 140;
  auto center = NSNotificationCenter::defaultCenter();
  std::weak_ptr<UITabWriteViewCtrl> weak = screen;
  // Both notifications go to keyboardWillShow, which tells hiding apart by the notification's
  // name. The closure holds the screen weakly, so a released screen ignores them.
  for (auto name : {UIKeyboardWillShowNotification, UIKeyboardWillHideNotification}) {
    center->addObserver(
        screen->weak_from_this(),
        [weak](const NSNotificationPtr& n) {
          if (auto s = weak.lock())
            s->keyboardWillShow(Value(std::static_pointer_cast<NSObject>(n)));
        },
        name);
  }
  return screen;
}

void UITabWriteViewCtrl::setTitle(std::string title) {
  // title_ is kept so that makeTopBar can use it when the view loads later. Once loaded, the label
  // is found by its tag and updated directly.
  title_ = title;
  UIViewCtrl::setTitle(title);
  if (!isViewLoaded()) return;
  if (auto label = std::dynamic_pointer_cast<UILabel>(view()->viewWithTag(kTitleTag)))
    label->setText(title);
}

// ---- layout ----------------------------------------------------------------------------------

std::shared_ptr<UIButton> UITabWriteViewCtrl::barButton(const std::string& title,
                                                        const std::string& image, CGRect frame) {
  auto b = std::make_shared<UIButton>(frame);
  b->setBackgroundImage(UIImage::imageNamed(themed(image)), UIControlStateNormal);
  b->setTitle(title, UIControlStateNormal);
  b->setTitleColor(UIBkImageView::getFontColor(), UIControlStateNormal);
  b->titleLabel()->setFont(UIFont::systemFontOfSize(14));
  return b;
}

std::shared_ptr<UIButton> UITabWriteViewCtrl::toolButton(const std::string& image,
                                                         const std::string& pressed, CGFloat x,
                                                         void (UITabWriteViewCtrl::*action)(),
                                                         const char* name) {
  // A 30-point button at y 7 sits centred in the 44-point tool bar: (44 - 30) / 2 = 7. Its target
  // is held weakly.
  auto b = std::make_shared<UIButton>(CGRectMake(x, 7, 30, 30));
  b->setImage(UIImage::imageNamed(themed(image)), UIControlStateNormal);
  b->setImage(UIImage::imageNamed(themed(pressed)), UIControlStateHighlighted);
  b->addTarget(selector(weakSelf<UITabWriteViewCtrl>(), action, name), UIControlEventTouchUpInside);
  return b;
}

void UITabWriteViewCtrl::loadView() {
  CGRect frame = UIScreen::mainScreen()->applicationFrame();
  // The width is fixed at 320 points, and the height follows the application frame.
  setView(std::make_shared<UIView>(CGRectMake(0, 0, 320, frame.size.height)));
}

void UITabWriteViewCtrl::loadViewData() {
  // K sizes everything below the bar. For example, a 480-point-high screen gives K = 200: a
  // standard() text frame 130 high (K - 70), and a tool bar at y 204 (K + 4).
  const CGFloat K = UIScreen::mainScreen()->bounds().size.height - 280;
  auto root = view();
  root->setBackgroundColor(UIBkImageView::getBkColor());
  // The bar is built first but added last, so it sits above the frame and the text view.
  auto bar = makeTopBar();
  std::string placeholder = NSLocalizedString("InputDefault");
  const CGRect textFrame = addWritingFrame(K, placeholder);
  addBodyTextView(textFrame, placeholder);
  root->addSubview(bar);
  // The composer opens with the keyboard up; a text view not yet in a window takes it once the
  // screen has appeared.
  if (!bodyTextView_->window() || !bodyTextView_->becomeFirstResponder()) keyboardOnAppear_ = true;
  // Feedback kinds get neither the tool bar nor the emoticon panel, so toolBar_, restCountLabel_
  // and photoView_ stay null for them.
  if (feedback()) return;
  addToolBar(K);
  emojiView_ = UIExpressionView::initWithPointY(long(K + 44));
  emojiView_->setEmojiDelegate(std::weak_ptr<EmojiSelectDelegate>(self<UITabWriteViewCtrl>()));
  root->addSubview(emojiView_);
}

// The top bar: back, the title, send.
std::shared_ptr<UIImageView> UITabWriteViewCtrl::makeTopBar() {
  auto bar = std::make_shared<UIImageView>(CGRectMake(0, 0, 320, 44));
  bar->setImage(UIImage::imageNamed(themed("topBar")));
  bar->setBackgroundColor(UIColor::blackColor());
  bar->setTag(kTopBarTag);
  bar->setUserInteractionEnabled(true);
  auto back = barButton("返回", "leftBtn", CGRectMake(10, 6, 56, 32));
  back->addTarget(
      selector(weakSelf<UITabWriteViewCtrl>(), &UITabWriteViewCtrl::cancelSend, "cancelSend"),
      UIControlEventTouchUpInside);
  // Kept in rightBtn_ so that setSendEnabled can enable and colour it later.
  rightBtn_ = barButton("发送", "sendBtn", CGRectMake(262, 6, 56, 32));
  rightBtn_->addTarget(
      selector(weakSelf<UITabWriteViewCtrl>(), &UITabWriteViewCtrl::sendStatus, "sendStatus"),
      UIControlEventTouchUpInside);
  auto title = std::make_shared<UILabel>(CGRectMake(110, 0, 100, 44));
  title->setTag(kTitleTag);
  title->setTextAlignment(UITextAlignmentCenter);
  title->setBackgroundColor(UIColor::clearColor());
  title->setTextColor(UIBkImageView::getFontColor());
  title->setFont(UIFont::boldSystemFontOfSize(18));
  // Falls back to "写微博" when no title was set before the view loaded.
  title->setText(title_.empty() ? std::string("写微博") : title_);
  bar->addSubview(back);
  bar->addSubview(title);
  bar->addSubview(rightBtn_);
  return bar;
}

// What frames the text by kind (nothing for a status; the topic's title; the feedback's frame,
// with a contact field for advice), its placeholder and length; the text's frame.
CGRect UITabWriteViewCtrl::addWritingFrame(CGFloat K, std::string& placeholder) {
  auto root = view();
  // standard() adds no frame view. The text sits at y 46 and is K - 70 high.
  if (standard()) return CGRectMake(0, 46, 320, K - 70);
  if (type_ == kTopic) {
    // For a topic, defaultString_ moves into topicName_ and is cleared. That turns off the prefix
    // handling (keepPrefix, btnClear) and leaves fullText to put the topic in front.
    topicName_ = defaultString_;
    defaultString_.clear();
    auto background = std::make_shared<UIImageView>(CGRectMake(0, 44, 320, K + 44));
    background->setImage(
        UIImage::imageNamed(themed("writeFrameTopic"))->stretchableImageWithLeftCapWidth(10, 100));
    background->setTag(kFrameTag);
    root->addSubview(background);
    auto topicTitle = UIImageLabel::initWithFrame(CGRectMake(10, 54, 300, 20));
    topicTitle->setTag(kTopicTitleTag);
    topicTitle->setMyFont(UIFont::systemFontOfSize(14));
    if (!isDayTheme()) topicTitle->setTextColor(UIBkImageView::getFontColor());
    topicTitle->setRealText(topicName_);
    // setRealText holds the bare name, while the shown text puts a topicImg image on each side of
    // it.
    topicTitle->setText("<img alt=\"img\" src=\"topicImg\"> " + topicName_ +
                        " <img alt=\"img\" src=\"topicImg\">");
    root->addSubview(topicTitle);
    return CGRectMake(0, 88, 320, K - 50);
  }
  maxTextNum_ = 500;
  if (type_ == kFeedback) {
    // Plain feedback gets a frame and a text area of the same height K, starting under the bar.
    placeholder = "请输入反馈内容，如果方便请留下您的联系方式，以便我们更好的沟通。";
    auto background = std::make_shared<UIImageView>(CGRectMake(0, 44, 320, K));
    background->setImage(
        UIImage::imageNamed(themed("feekFrame"))->stretchableImageWithLeftCapWidth(20, 50));
    background->setTag(kFrameTag);
    root->addSubview(background);
    return CGRectMake(0, 46, 320, K);
  }
  // The remaining kind gets an upper image that stretches with the frame's height, and a contact
  // strip 56 points high at the bottom. The text area takes K - 56.
  placeholder = "谢谢您的宝贵意见，我们将以此为动力不断改进";
  auto frameView = std::make_shared<UIView>(CGRectMake(0, 44, 320, K));
  frameView->setTag(kFrameTag);
  auto up = std::make_shared<UIImageView>(CGRectMake(0, 0, 320, K - 56));
  up->setImage(
      UIImage::imageNamed(themed("feekFrameUp"))->stretchableImageWithLeftCapWidth(20, 50));
  up->setAutoresizingMask(UIViewAutoresizingFlexibleHeight);
  frameView->addSubview(up);
  auto contact = std::make_shared<UIImageView>(CGRectMake(0, K - 56, 320, 56));
  contact->setImage(
      UIImage::imageNamed(themed("feekFrameEmail"))->stretchableImageWithLeftCapWidth(20, 50));
  contact->setTag(kContactFrameTag);
  contact->setUserInteractionEnabled(true);
  auto field = std::make_shared<UITextField>(CGRectMake(10, 20, 300, 56));
  // sendStatus finds this field by its tag to put the contact in front of the text.
  field->setTag(kContactFieldTag);
  field->setPlaceholder("手机/QQ/邮箱(您的联系方式,以便我们给您回复)");
  field->setAdjustsFontSizeToFitWidth(true);
  if (!isDayTheme()) field->setTextColor(UIBkImageView::getFontColor());
  contact->addSubview(field);
  frameView->addSubview(contact);
  root->addSubview(frameView);
  return CGRectMake(0, 46, 320, K - 56);
}

void UITabWriteViewCtrl::addBodyTextView(CGRect frame, const std::string& placeholder) {
  bodyTextView_ = UIZMTextView::initWithFrame(frame);
  bodyTextView_->setFont(UIFont::systemFontOfSize(17));
  bodyTextView_->setBackgroundColor(UIColor::clearColor());
  bodyTextView_->setPlaceholderText(placeholder);
  if (!isDayTheme()) bodyTextView_->setTextColor(UIBkImageView::getFontColor());
  auto me = self<UITabWriteViewCtrl>();
  bodyTextView_->setDelegate(std::weak_ptr<UITextViewDelegate>(me));
  bodyTextView_->setTextDelegate(std::weak_ptr<UIZMTextViewDelegate>(me));
  view()->addSubview(bodyTextView_);
}

// The characters left, the clear button, the photo and the tool buttons: under the text for a
// status, in the tool bar for the others.
void UITabWriteViewCtrl::addToolBar(CGFloat K) {
  auto root = view();
  restCountLabel_ = std::make_shared<UILabel>(CGRectZero);
  restCountLabel_->setFont(UIFont::systemFontOfSize(12));
  restCountLabel_->setBackgroundColor(UIColor::clearColor());
  restCountLabel_->setText(std::to_string(maxTextNum_));
  if (!isDayTheme()) restCountLabel_->setTextColor(NSGlobe::getEngine()->getThemeColor());
  auto clear = std::make_shared<UIButton>(CGRectZero);
  // The tag lets keyboardWillShow find and move the clear button.
  clear->setTag(kClearTag);
  clear->setImage(UIImage::imageNamed("repostClose.png"), UIControlStateNormal);
  clear->addTarget(
      selector(weakSelf<UITabWriteViewCtrl>(), &UITabWriteViewCtrl::btnClear, "btnClear:"),
      UIControlEventTouchUpInside);
  photoView_ = std::make_shared<UIButton>(CGRectZero);
  photoView_->layer()->setCornerRadius(5);
  photoView_->setClipsToBounds(true);
  // Stays disabled until attach gives it an image.
  photoView_->setEnabled(false);
  photoView_->addTarget(
      selector(weakSelf<UITabWriteViewCtrl>(), &UITabWriteViewCtrl::openImage, "openImage:"),
      UIControlEventTouchUpInside);

  if (standard()) {
    // Right-aligned, the count ends 5 points before the clear button: up to it, its last digit
    // would touch the button's cross.
    restCountLabel_->setFrame(CGRectMake(0, K - 26, 295, 20));
    restCountLabel_->setTextAlignment(UITextAlignmentRight);
    clear->setFrame(CGRectMake(300, K - 19, 15, 15));
    photoView_->setFrame(CGRectMake(5, K - 56, 30, 30));
    // The standard() bar holds five buttons, 64 points apart, at x = 20, 84, 148, 212 and 276. The
    // count, the clear button and the thumbnail go on the root view instead.
    auto tools = std::make_shared<UIImageView>(CGRectMake(0, K + 4, 320, kWriteToolBarHeight));
    tools->setImage(UIImage::imageNamed(!isDayTheme() ? "buttomBar_theme1.png" : "sendBar"));
    tools->setUserInteractionEnabled(true);
    toolBar_ = tools;
    toolBar_->addSubview(toolButton("piclib", "piclibS.png", 20, &UITabWriteViewCtrl::selectPicture,
                                    "selectPicture"));
    toolBar_->addSubview(toolButton("btn_insert_pic", "picS.png", 84,
                                    &UITabWriteViewCtrl::selectCamera, "selectCamera"));
    toolBar_->addSubview(toolButton("btn_insert_talk", "talkS.png", 148,
                                    &UITabWriteViewCtrl::selectTalk, "selectTalk"));
    toolBar_->addSubview(
        toolButton("btn_insert_at", "atS.png", 212, &UITabWriteViewCtrl::selectAt, "selectAt"));
    toolBar_->addSubview(toolButton("btn_insert_face", "faceS.png", 276,
                                    &UITabWriteViewCtrl::selectFace, "selectFace"));
    root->addSubview(restCountLabel_);
    root->addSubview(clear);
    root->addSubview(photoView_);
  } else {
    // The other kinds get four buttons and no topic button. They are kept in topicButtons_ so
    // placeTopicButtons can shift them when a photo takes the left end of the bar.
    toolBar_ = std::make_shared<UIView>(CGRectMake(0, K + 4, 320, kWriteToolBarHeight));
    photoView_->setFrame(CGRectMake(10, 7, 30, 30));
    restCountLabel_->setFrame(CGRectMake(270, 12, 24, 20));
    clear->setFrame(CGRectMake(296, 12, 20, 20));
    topicButtons_ = {
        toolButton("piclib", "piclibS.png", 20, &UITabWriteViewCtrl::selectPicture,
                   "selectPicture"),
        toolButton("btn_insert_pic", "picS.png", 84, &UITabWriteViewCtrl::selectCamera,
                   "selectCamera"),
        toolButton("btn_insert_at", "atS.png", 148, &UITabWriteViewCtrl::selectAt, "selectAt"),
        toolButton("btn_insert_face", "faceS.png", 212, &UITabWriteViewCtrl::selectFace,
                   "selectFace")};
    for (long i = 0; i < long(topicButtons_.size()); ++i) {
      // Tags run 1 to 4 in button order.
      topicButtons_[size_t(i)]->setTag(i + 1);
      toolBar_->addSubview(topicButtons_[size_t(i)]);
    }
    toolBar_->addSubview(photoView_);
    toolBar_->addSubview(restCountLabel_);
    toolBar_->addSubview(clear);
  }
  toolBar_->setTag(kToolBarTag);
  root->addSubview(toolBar_);
}

void UITabWriteViewCtrl::viewDidLoad() {
  UIViewCtrl::viewDidLoad();
  // The views are built here rather than in loadView, so they exist before restoreStatus fills
  // them.
  loadViewData();
  // Starts disabled. checkText in restoreStatus then enables it if a stored draft has text or a
  // picture.
  setSendEnabled(false);
  needToSave_ = true;
  restoreStatus();
  std::weak_ptr<UITabWriteViewCtrl> weak = self<UITabWriteViewCtrl>();
  // keepWith's first closure saves the draft, and a released composer counts as saved. The second
  // closure reports whether the composer still has a parent.
  draftNotice_.keepWith(
      [weak](bool sending, NSErrorPtr* refused) {
        auto composer = weak.lock();
        return !composer || composer->saveStatus(sending, refused);
      },
      [weak] {
        auto composer = weak.lock();
        return composer && composer->parentViewController();
      });
  // Draft notices exist only for kinds below kPrefilled and for feedback. The slot is chosen each
  // time the notice asks for it.
  if (type_ < kPrefilled || feedback())
    draftNotice_.showsDraftOf(
        [this] {
          return type_ < kPrefilled ? AccountDrafts::postSlot() : AccountDrafts::feedbackSlot();
        },
        [weak] {
          if (auto composer = weak.lock()) composer->showOwnersDraft();
        });
}

void UITabWriteViewCtrl::showOwnersDraft() {
  // Clears the text and the photo before reloading, so the stored draft replaces what is on screen
  // instead of adding to it.
  bodyTextView_->setText("");
  attach(nullptr);
  restoreStatus();
}

void UITabWriteViewCtrl::viewWillAppear(bool animated) {
  UIViewCtrl::viewWillAppear(animated);
  // Turned back on each time the screen appears. presentPicker and openImage turn it off before
  // covering the screen.
  needToSave_ = true;
}

void UITabWriteViewCtrl::viewDidAppear(bool animated) {
  UIViewCtrl::viewDidAppear(animated);
  // The keyboard is raised only once. The flag is cleared so that later appearances leave it as it
  // is.
  if (!keyboardOnAppear_) return;
  keyboardOnAppear_ = false;
  bodyTextView_->becomeFirstResponder();
}

void UITabWriteViewCtrl::viewWillDisappear(bool animated) {
  UIViewCtrl::viewWillDisappear(animated);
  // A modal picker or preview over the composer is no leaving.
  if (!modalViewController()) draftNotice_.keep();
}

void UITabWriteViewCtrl::setSendEnabled(bool enabled) {
  // Nothing to change before makeTopBar has run.
  if (!rightBtn_) return;
  rightBtn_->setEnabled(enabled);
  // Disabled shows gray. Enabled shows the theme's font colour at night and black by day.
  auto colour = !enabled        ? UIColor::grayColor()
                : !isDayTheme() ? UIBkImageView::getFontColor()
                                : UIColor::blackColor();
  rightBtn_->setTitleColor(colour, UIControlStateNormal);
}

// ---- counting --------------------------------------------------------------------------------

std::string UITabWriteViewCtrl::fullText() const {
  std::string text = bodyTextView_ ? bodyTextView_->text() : std::string();
  // For topic "abc" and text "hi", the result is "#abc# hi". That full text is what gets counted
  // and sent.
  if (type_ == kTopic && !topicName_.empty()) return "#" + topicName_ + "# " + text;
  return text;
}

void UITabWriteViewCtrl::checkText() {
  if (!bodyTextView_) return;
  int n = NSGlobe::convertToInt(fullText());
  // Empty means blank text and no photo. The topic prefix does not count.
  bool empty = blank(bodyTextView_->text()) && !postImage_;
  if (restCountLabel_) {
    restCountLabel_->setTextColor(n > maxTextNum_ ? UIColor::redColor()
                                  : !isDayTheme() ? NSGlobe::getEngine()->getThemeColor()
                                                  : UIColor::blackColor());
    // An empty non-topic post shows the full limit. A topic always subtracts its prefix: with a
    // limit of 500 and a prefix counted as 6, an empty topic post shows 494.
    int shown = empty && type_ != kTopic ? maxTextNum_ : maxTextNum_ - n;
    restCountLabel_->setText(std::to_string(shown));
  }
  // Send is enabled even past the limit. sendStatus rejects an over-long text with a prompt.
  setSendEnabled(!empty);
  bodyTextView_->textChanged({});
}

// ---- editing ---------------------------------------------------------------------------------

void UITabWriteViewCtrl::textViewDidBeginEditing(const std::shared_ptr<UITextView>& textView) {
  // Editing resumes at the saved selection, so inserted topics, friends and emoticons land where
  // the reader left the caret.
  textView->setSelectedRange(rang_);
}

void UITabWriteViewCtrl::textViewDidEndEditing(const std::shared_ptr<UITextView>& textView) {
  rang_ = textView->selectedRange();
}

void UITabWriteViewCtrl::textViewDidChangeSelection(const std::shared_ptr<UITextView>& textView) {
  // Measured in UTF-16 units, so the length matches the units NSRange locations use.
  size_t prefix = utf16Length(defaultString_);
  // A text that lost part of its prefix is mended by the change that follows, not here.
  if (!defaultString_.empty() && textView->selectedRange().location < prefix &&
      textView->text().rfind(defaultString_, 0) == 0) {
    // A caret inside an intact prefix is moved to the prefix's end.
    rang_ = NSMakeRange(prefix, 0);
    textView->setSelectedRange(rang_);
    return;
  }
  rang_ = textView->selectedRange();
}

void UITabWriteViewCtrl::keepPrefix() {
  if (defaultString_.empty()) return;
  std::string text = bodyTextView_->text();
  size_t prefix = utf16Length(defaultString_);
  // An edit at or after the prefix's end leaves the text alone.
  if (bodyTextView_->selectedRange().location >= prefix) return;
  // The prefix lost a character (or more): put it back before what follows it.
  size_t length = utf16Length(text);
  // With the prefix "@ab " (4 units) and the text "@ab x", deleting the "b" leaves "@a x" with the
  // caret at 2. rest is taken from index min(4, 3) = 3, giving "x", and the text becomes "@ab x"
  // again. If more than one unit is gone, rest is empty and only the prefix remains.
  std::string rest =
      length + 1 >= prefix ? substringFromIndex(text, std::min(length, prefix - 1)) : std::string();
  bodyTextView_->setText(defaultString_ + rest);
  bodyTextView_->setSelectedRange(NSMakeRange(prefix, 0));
}

void UITabWriteViewCtrl::textViewDidChange(const std::shared_ptr<UITextView>& textView) {
  // The prefix is mended before rang_ is read, so rang_ holds the caret after the repair.
  keepPrefix();
  rang_ = textView->selectedRange();
  checkText();
  draftNotice_.changed();
}

void UITabWriteViewCtrl::selectTopic(const std::string& text) {
  // A topic chosen in the picker is inserted like any other text.
  selectText(text);
}

void UITabWriteViewCtrl::selectText(const std::string& insert) {
  if (!bodyTextView_) return;
  size_t at = rang_.location;
  // Inserts at rang_.location, the selection saved on the last edit or end of editing.
  bodyTextView_->setText(composer::insertAt(bodyTextView_->text(), insert, at));
  rang_ = NSMakeRange(at, 0);
  bodyTextView_->setSelectedRange(rang_);
  checkText();
  draftNotice_.changed();
}

void UITabWriteViewCtrl::delectEmoji() {
  // With the caret at 0 there is nothing before it to delete.
  if (!bodyTextView_ || rang_.location == 0) return;
  size_t at = rang_.location;
  bodyTextView_->setText(composer::deleteBefore(bodyTextView_->text(), at));
  rang_ = NSMakeRange(at, 0);
  bodyTextView_->setSelectedRange(rang_);
  checkText();
  draftNotice_.changed();
}

void UITabWriteViewCtrl::touchMoved() {
  // Lowers the keyboard if this screen's window is key and the text view holds focus. Otherwise it
  // raises the keyboard.
  auto window = view()->window();
  if (window && window->isKeyWindow() && bodyTextView_->isFirstResponder())
    bodyTextView_->resignFirstResponder();
  else
    bodyTextView_->becomeFirstResponder();
}

void UITabWriteViewCtrl::btnClear(const Value&) {
  std::string text = bodyTextView_->text();
  // Text that is only the prefix, or blank, has nothing to clear, so no alert is shown.
  if (text == defaultString_ || blank(text)) return;
  auto answer = std::make_shared<ClearAlert>();
  std::weak_ptr<UITabWriteViewCtrl> weak = self<UITabWriteViewCtrl>();
  answer->onConfirm = [weak, answer]() {
    auto s = weak.lock();
    if (!s) return;
    // With no prefix, the text empties and the caret goes to 0. Otherwise the text is reset to the
    // prefix, with the caret right after it.
    if (s->defaultString_.empty()) {
      s->bodyTextView_->setText("");
      s->rang_ = NSMakeRange(0, 0);
    } else {
      s->bodyTextView_->setText(s->defaultString_);
      s->rang_ = NSMakeRange(utf16Length(s->defaultString_), 0);
    }
    s->bodyTextView_->textChanged({});
    s->checkText();
    s->draftNotice_.changed();
    answer->onConfirm = nullptr;  // the alert's answer goes with the alert
  };
  // "取消" is button 0 and "确定" is button 1, which is the index ClearAlert acts on.
  auto alert = std::make_shared<UIAlertView>("删除文字", "确定要删除输入框的文字吗？", answer,
                                             "取消", std::vector<std::string>{"确定"});
  alert->show();
}

void UITabWriteViewCtrl::selectFace() {
  if (bodyTextView_->keyboardShowed()) {
    bodyTextView_->resignFirstResponder();
    bodyTextView_->becomeFirstResponder();
    bodyTextView_->resignFirstResponder();
  }
  // The emoticon panel is raised above every other subview of the root view.
  if (emojiView_) view()->bringSubviewToFront(emojiView_);
}

void UITabWriteViewCtrl::selectTalk() {
  auto picker = UIInsertTopicViewCtrl::initWithNibName("UIInsertTopicViewCtrl");
  picker->setSelDelegate(std::weak_ptr<SelectDelegate>(self<UITabWriteViewCtrl>()));
  // The picker is pushed only when the composer sits in a navigation controller. Otherwise nothing
  // is shown.
  if (auto navigation = navigationController()) navigation->pushViewController(picker, true);
}

void UITabWriteViewCtrl::selectAt() {
  auto picker = UIFriendListViewCtrl::initWithNibName("UIFriendListViewCtrl");
  picker->setSelDelegate(std::weak_ptr<SelectFriendDelegate>(self<UITabWriteViewCtrl>()));
  if (auto navigation = navigationController()) navigation->pushViewController(picker, true);
}

// ---- keyboard --------------------------------------------------------------------------------

void UITabWriteViewCtrl::keyboardWillShow(const Value& notificationValue) {
  auto note = std::dynamic_pointer_cast<NSNotification>(notificationValue.object());
  // Handles both show and hide. Before the view or the text view exists, there is nothing to lay
  // out.
  if (!note || !isViewLoaded() || !bodyTextView_) return;
  bool hiding = note->name() == UIKeyboardWillHideNotification;
  // The defaults are used when userInfo is missing. On hide the frame is never read, so the layout
  // keeps room for a 216-point keyboard.
  CGRect keyboard = CGRectMake(0, 328, 320, 216);
  double duration = 0.25;
  if (auto info = note->userInfo().dictionary()) {
    if (!hiding) {
      keyboard = CGRectValue(info->objectForKey(UIKeyboardFrameEndUserInfoKey));
      // The end frame comes in window coordinates and is converted into this view's coordinates.
      keyboard = view()->convertRectFromView(keyboard, nullptr);
    }
    duration = info->objectForKey(UIKeyboardAnimationDurationUserInfoKey).doubleValue();
  }
  const CGFloat bar = toolBar_ ? toolBar_->frame().size.height : 0;
  // For example, a view 460 high with a 44-point tool bar and a 216-point keyboard gives T = 200
  // and H = 116: the tool bar moves to y 200 and the text becomes 116 high.
  const CGFloat T = view()->frame().size.height - (bar + keyboard.size.height);
  CGFloat H = T - 84;
  if (!standard()) {
    if (auto frame = view()->viewWithTag(kFrameTag)) {
      CGRect f = frame->frame();
      // The frame view grows to T for a topic and to T - 44 for the other non-standard kinds.
      f.size.height = type_ == kTopic ? T : T - 44;
      frame->setFrame(f);
    }
    if (type_ == kFeedbackWithContact) {
      // With the contact field, the text loses 30 more points and the contact strip sits 10 points
      // below the new text height.
      H -= 30;
      if (auto contact = view()->viewWithTag(kContactFrameTag)) {
        CGRect f = contact->frame();
        f.origin.y = H + 10;
        contact->setFrame(f);
      }
    }
  } else if (restCountLabel_) {
    CGRect label = restCountLabel_->frame();
    // With H = 116, the count moves to y 170, the clear button to 174, and the thumbnail to 165.
    label.origin.y = H + 54;
    restCountLabel_->setFrame(label);
    if (auto clear = view()->viewWithTag(kClearTag)) {
      CGRect f = clear->frame();
      f.origin.y = H + 58;
      clear->setFrame(f);
    }
    CGRect thumb = photoView_->frame();
    thumb.origin.y = label.origin.y - 5;
    photoView_->setFrame(thumb);
  }
  auto text = bodyTextView_;
  auto tools = toolBar_;
  UIView::animateWithDuration(duration, [text, tools, T, H]() {
    if (tools) {
      CGRect f = tools->frame();
      f.origin.y = T;
      tools->setFrame(f);
    }
    CGRect f = text->frame();
    // The height is clamped at 0, so a keyboard taller than the space left gives an empty text
    // view rather than a negative height.
    f.size.height = std::max<CGFloat>(0, H);
    text->setFrame(f);
  });
}

// ---- photo -----------------------------------------------------------------------------------

float UITabWriteViewCtrl::uploadQuality() {
  // The press-image index from UIBkImageView serves directly as the JPEG quality.
  return UIBkImageView::getPressImageIndex();
}

std::shared_ptr<UIImage> UITabWriteViewCtrl::bressImage(const std::shared_ptr<UIImage>& image) {
  if (!image) return nullptr;
  CGSize size = image->size();
  if (size.width <= 0 || size.height <= 0) return nullptr;
  // Quality choice 0 caps the width at 640, choice 1 at 384 and choice 2 at 256. Any other choice
  // keeps the size. For example, 1280×960 with choice 0 becomes 640×480.
  int q = UIBkImageView::getIntCurSelect(5);
  CGFloat W = q == 0 ? 640 : q == 1 ? 384 : q == 2 ? 256 : 0;
  std::shared_ptr<UIImage> scaled = image;
  if (W > 0 && size.width > W) {
    CGSize target = CGSizeMake(W, std::max<CGFloat>(1, std::round(size.height / size.width * W)));
    // Opaque, at scale 1, so the pixel width equals W.
    UIGraphicsBeginImageContextWithOptions(target, true, 1);
    image->drawInRect(CGRectMake(0, 0, target.width, target.height));
    scaled = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
  }
  // The image is encoded and decoded again, so the attached picture matches what upload quality
  // gives. A failed encoding returns nullptr, and nothing is attached.
  auto jpeg = UIImageJPEGRepresentation(scaled, uploadQuality());
  if (!jpeg) return nullptr;
  return UIImage::imageWithData(*jpeg);
}

void UITabWriteViewCtrl::placeTopicButtons() {
  // With a photo, the buttons shift right to clear the 30-point thumbnail at x 10.
  static constexpr CGFloat kBare[] = {20, 84, 148, 212}, kWithPhoto[] = {60, 114, 168, 222};
  for (size_t i = 0; i < topicButtons_.size() && i < 4; ++i) {
    CGRect f = topicButtons_[i]->frame();
    f.origin.x = postImage_ ? kWithPhoto[i] : kBare[i];
    topicButtons_[i]->setFrame(f);
  }
}

void UITabWriteViewCtrl::attach(const std::shared_ptr<UIImage>& image) {
  // postImage_ is set even when there is no photoView_, as for the feedback kinds, so sending and
  // saving still see the image.
  postImage_ = image;
  if (!photoView_) return;
  if (image) {
    CGSize size = photoView_->frame().size;
    // The thumbnail is drawn at the button's size, and scale 0 means the screen's scale.
    UIGraphicsBeginImageContextWithOptions(size, false, 0);
    image->drawInRect(CGRectMake(0, 0, size.width, size.height));
    photoView_->setImage(UIGraphicsGetImageFromCurrentImageContext(), UIControlStateNormal);
    UIGraphicsEndImageContext();
  } else {
    photoView_->setImage(nullptr, UIControlStateNormal);
  }
  // Enabled only with an image, so openImage cannot be tapped on an empty thumbnail.
  photoView_->setEnabled(bool(image));
  placeTopicButtons();
}

void UITabWriteViewCtrl::presentPicker(UIImagePickerControllerSourceType source) {
  // A source the device lacks, such as the camera, opens nothing.
  if (!UIImagePickerController::isSourceTypeAvailable(source)) return;
  // The text is kept and put back after picking. needToSave_ stays false so saveStatus skips
  // writing the draft while the picker covers the screen.
  textString_ = bodyTextView_->text();
  needToSave_ = false;
  // The picker takes the keyboard away; the composer has it back when it shows again, as the
  // reader left it (or keeps the emoticon panel that was up instead).
  keyboardOnAppear_ = bodyTextView_->isFirstResponder();
  auto picker = std::make_shared<UIImagePickerController>();
  picker->setAllowsEditing(false);
  picker->setSourceType(source);
  picker->setPickerDelegate(
      std::weak_ptr<UIImagePickerControllerDelegate>(self<UITabWriteViewCtrl>()));
  presentModalViewController(picker, true);
}

void UITabWriteViewCtrl::selectPicture() {
  presentPicker(UIImagePickerControllerSourceType::PhotoLibrary);
}

void UITabWriteViewCtrl::selectCamera() {
  presentPicker(UIImagePickerControllerSourceType::Camera);
}

void UITabWriteViewCtrl::imagePickerControllerDidFinishPickingMediaWithInfo(
    const std::shared_ptr<UIImagePickerController>&, const Value& info) {
  // Holds a strong reference so this screen outlives the dismissal.
  auto keep = shared_from_this();
  dismissModalViewControllerAnimated(true);
  // A file that is no picture attaches nothing.
  if (auto image =
          bressImage(info[std::string(UIImagePickerControllerOriginalImage)].object<UIImage>()))
    attach(image);
  // Puts back the text kept in presentPicker.
  bodyTextView_->setText(textString_);
  checkText();
  needToSave_ = true;
  draftNotice_.changed();
}

void UITabWriteViewCtrl::imagePickerControllerDidCancel(
    const std::shared_ptr<UIImagePickerController>&) {
  auto keep = shared_from_this();
  // Shows the status bar again before dismissing.
  UIApplication::sharedApplication()->setStatusBarHidden(false);
  dismissModalViewControllerAnimated(true);
  needToSave_ = true;
}

void UITabWriteViewCtrl::openImage(const Value&) {
  // No preview without both an attached photo and its thumbnail.
  if (!postImage_ || !photoView_->imageForState(UIControlStateNormal)) return;
  auto preview = UIPhotoDelectViewCtrl::initWithNibName("UIPhotoDelectViewCtrl");
  preview->setImage(postImage_);
  preview->setDelegate(std::weak_ptr<DeleteDelegate>(self<UITabWriteViewCtrl>()));
  needToSave_ = false;
  presentModalViewController(preview, true);
}

void UITabWriteViewCtrl::imageDidDeleted(const std::shared_ptr<UIImage>&) {
  attach(nullptr);
  // checkText right after sets the button again, with the photo taken into account.
  setSendEnabled(!blank(bodyTextView_->text()));
  needToSave_ = true;
  checkText();
  draftNotice_.changed();
}

// ---- sending and drafts ----------------------------------------------------------------------

void UITabWriteViewCtrl::sendStatus() {
  auto keep = shared_from_this();
  std::string text = fullText();
  bodyTextView_->resignFirstResponder();
  // Over-long text is refused first, then text that is blank with no photo. Both leave the
  // composer open.
  if (NSGlobe::convertToInt(text) > maxTextNum_) {
    showPrompt(NSLocalizedString("StatusTooLong"));
    return;
  }
  if (blank(text) && !postImage_) {
    showPrompt(NSLocalizedString("NoWordError"));
    return;
  }
  if (type_ == kFeedbackWithContact) {
    auto field = std::dynamic_pointer_cast<UITextField>(view()->viewWithTag(kContactFieldTag));
    // The contact goes in front, separated by a space: "qq123 text". A missing field gives a
    // leading space only.
    text = (field ? field->text() : std::string()) + " " + text;
  }
  auto msg = std::make_shared<NSMsgSend>();
  if (postImage_) {
    msg->type = toInt(RequestType::PostImageStatus);
    // The photo is encoded again at upload quality. An encoding that fails sends empty data.
    auto jpeg = UIImageJPEGRepresentation(postImage_, uploadQuality());
    msg->data = Value(makeArray({Value(text), Value::data(jpeg.value_or(""))}));
  } else {
    msg->type = toInt(RequestType::PostStatus);
    msg->data = Value(makeArray({Value(text)}));
  }
  // Feedback keeps its text and image data and changes only the request type.
  if (feedback()) msg->type = kFeedbackRequest;
  // No sender: the reply outlives the composer, and the content-server client knows the post's
  // reply by this name (it clears the draft when the post went out).
  msg->action = freeSelector("postStatusCallback:", [](const Value&) {});
  // The text goes out either way, and its draft is kept until the post went out.  Storage that
  // will not keep the draft puts nothing at risk while the post goes: the post's reply says it
  // only if the post did not go out (ClientPostRequest), and the composer leaves without a word.
  draftNotice_.keepAndSend([&] {
    postNotificationObject(kGlobeRequest, msg);
    return true;
  });
  // Leaving after sending goes through the same draftNotice_.leave check as the back button.
  cancelSend();
}

void UITabWriteViewCtrl::cancelSend() {
  auto keep = shared_from_this();
  // Leaving without a word while what the reader typed could not be kept would lose it: the
  // first time the composer stays, and says why.
  if (!draftNotice_.leave()) return;
  // The screen is popped only when it sits in a navigation controller.
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

bool UITabWriteViewCtrl::saveStatus(bool sending, NSErrorPtr* refused) {
  // Returns true (nothing to save) before the text view exists.
  if (!bodyTextView_) return true;
  auto defaults = NSUserDefaults::standardUserDefaults();
  std::string text = bodyTextView_->text();
  if (type_ < kPrefilled) {
    // While a picker or preview is up, the draft is not written.
    if (!needToSave_) return true;
    // The times are the draft's: when its text was written as it is, and when it went out as
    // it is.  A draft changed since (its text, or its picture) never went out.
    std::optional<std::string> jpeg;
    // An unchanged photo reuses the bytes already stored. Encoding it again could give different
    // bytes and look like a change at the comparison below.
    if (postImage_ && postImage_ == keptImage_)
      jpeg = keptImageBytes_;
    else if (postImage_)
      jpeg = UIImageJPEGRepresentation(postImage_, uploadQuality());
    const Value stored = defaults->objectForKey(kWriteImageKey);
    // Counts as changed when the bytes differ from the stored ones, or when the photo was removed
    // but one is stored.
    bool changed = jpeg ? !stored.isData() || stored.bytes() != *jpeg : !stored.isNil();
    const Value now(NSDate::timeIntervalSince1970(NSDate::date()));
    // Blank text removes the stored text and its time. That counts as a change only if a text was
    // stored.
    if (blank(text)) {
      changed |= defaults->objectForKey(kWriteTextKey).isString();
      for (auto key : {kWriteTextKey, kWriteTextTimeKey}) defaults->removeObjectForKey(key);
    } else if (defaults->stringForKey(kWriteTextKey) != text ||
               !defaults->objectForKey(kWriteTextTimeKey).isNumber()) {
      defaults->setObject(Value(text), kWriteTextKey);
      defaults->setObject(now, kWriteTextTimeKey);
      changed = true;
    }
    // Any change removes the sent time, and a send stamps it now. So a sent time survives only on
    // a draft unchanged since it went out.
    if (changed) defaults->removeObjectForKey(kWriteTextSentTimeKey);
    if (sending) defaults->setObject(now, kWriteTextSentTimeKey);
    if (jpeg) {
      defaults->setObject(Value::data(*jpeg), kWriteImageKey);
      keptImage_ = postImage_;
      keptImageBytes_ = *jpeg;
    } else {
      defaults->removeObjectForKey(kWriteImageKey);
      keptImage_.reset();
      keptImageBytes_.clear();
    }
  } else if (feedback()) {
    // Feedback keeps only its text, with no times and no photo.
    if (blank(text))
      defaults->removeObjectForKey(kWriteTextKeyUserFeedBack);
    else
      defaults->setObject(Value(text), kWriteTextKeyUserFeedBack);
  } else {
    // Other kinds store nothing and report success without syncing.
    return true;
  }
  needToSave_ = true;
  // Returns whether the defaults were written. On failure, refused receives the error.
  return PendingWrites::synchronizeDefaults(refused);
}

void UITabWriteViewCtrl::restoreStatus() {
  auto defaults = NSUserDefaults::standardUserDefaults();
  if (type_ < kPrefilled) {
    std::string text = defaults->stringForKey(kWriteTextKey).value_or("");
    // An empty stored text leaves the view's current text in place.
    if (!text.empty()) bodyTextView_->setText(text);
    Value photo = defaults->objectForKey(kWriteImageKey);
    if (photo.isData())
      if (auto image = UIImage::imageWithData(std::string(photo.bytes()))) {
        attach(image);
        // Recording the kept image lets saveStatus recognize an unchanged photo by pointer and
        // reuse these bytes.
        keptImage_ = image;
        keptImageBytes_ = std::string(photo.bytes());
      }
  } else if (feedback()) {
    std::string text = defaults->stringForKey(kWriteTextKeyUserFeedBack).value_or("");
    if (!text.empty()) bodyTextView_->setText(text);
  }
  // The caret goes to the end of the text, in UTF-16 units.
  rang_ = NSMakeRange(utf16Length(bodyTextView_->text()), 0);
  checkText();
}

NS_CLASS_IMPLEMENTATION(UITabWriteViewCtrl) {
  c.initializer("initWithType:", &UITabWriteViewCtrl::initWithType);
  // The emoticon keyboard's delete key and the text view's drag.
  c.answers("delectEmoji", &UITabWriteViewCtrl::delectEmoji)
      .answers("touchMoved", &UITabWriteViewCtrl::touchMoved);
  // These entries make the methods callable by name, as the tool and bar buttons do through their
  // selectors.
  c.method("checkText", &UITabWriteViewCtrl::checkText);
  c.method("sendStatus", &UITabWriteViewCtrl::sendStatus);
  c.method("cancelSend", &UITabWriteViewCtrl::cancelSend);
  c.method("selectTalk", &UITabWriteViewCtrl::selectTalk);
  c.method("selectAt", &UITabWriteViewCtrl::selectAt);
}
