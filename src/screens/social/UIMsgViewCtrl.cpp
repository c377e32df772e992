/*
 * Runs the comment, repost and reply composer. initWithType picks the title and the 140 limit and
 * wires up the emoticon view and both keyboard notifications; loadView builds the bar, text view,
 * count and tool bar; viewDidLoad hooks up the text view and the draft notice and schedules the
 * draft load. Every edit path (typing, topic or @ insert, emoticon delete, clear, switch) sets
 * edited_, refreshes the count through checkText and tells draftNotice_ of the change. rang_ keeps
 * the last caret, so inserts made after visiting a picker land where the reader left off. send
 * checks the text, lets the draft notice keep it while sendMessages posts one or two requests,
 * then closes the screen; cancel closes only when the draft notice allows leaving.
 */
#include "screens/social/UIMsgViewCtrl.h"

#include <algorithm>
#include <cstdlib>

#include "Foundation/NSBundle.h"
#include "Foundation/NSClass.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSThread.h"
#include "UIKit/NSValue+UIGeometry.h"
#include "UIKit/UIAlertView.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UIKeyboard.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UISwipeGestureRecognizer.h"
#include "core/CommentDrafts.h"
#include "core/DayTheme.h"
#include "core/DraftNotice.h"
#include "core/FeedbackPresenter.h"
#include "core/NSConfig.h"
#include "core/NSGlobe.h"
#include "core/NSMsgSend.h"
#include "core/NSObject+UIViewBusy.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/StoredKeys.h"
#include "core/UIBkImageView.h"
#include "model/Comment.h"
#include "model/Status.h"
#include "model/User.h"
#include "screens/social/ComposerText.h"
#include "screens/social/UIFriendListViewCtrl.h"
#include "screens/social/UIInsertTopicViewCtrl.h"
#include "ui/framework/ScreenOpeners.h"

namespace {

// loadView and keyboardWillShow both place the tool bar, the count and the clear button upward
// from the bottom, using this height plus the keyboard's height.
constexpr CGFloat kToolBarHeight = 44;

// The alert of the clear button, answered back to the composer.
class CleanAlert : public UIAlertViewDelegate {
 public:
  std::function<void()> onConfirm;
  void alertViewClickedButtonAtIndex(const std::shared_ptr<UIAlertView>&, long index) override {
    // Index 0 is the cancel button passed to UIAlertView, so 1 is the single other button, the
    // confirm one.
    if (index == 1 && onConfirm) onConfirm();
  }
};

}  // namespace

NS_CLASS_IMPLEMENTATION(UIMsgViewCtrl) {
  c.initializer("initWithType:", &UIMsgViewCtrl::initWithType);
  // The emoticon keyboard's delete key.
  c.answers("delectEmoji", &UIMsgViewCtrl::delectEmoji);
  c.method("send:", &UIMsgViewCtrl::send);
  c.method("cancel:", &UIMsgViewCtrl::cancel);
  c.method("cleanText:", &UIMsgViewCtrl::cleanText);
  c.method("selectAt:", &UIMsgViewCtrl::selectAt);
  c.method("selectExpression:", &UIMsgViewCtrl::selectExpression);
  c.method("checkText", &UIMsgViewCtrl::checkText);
}

// Starts with the opener's default title; initWithType replaces it according to the type.
UIMsgViewCtrl::UIMsgViewCtrl() : title_(OpenMessageComposer::kTitle) {}

UIMsgViewCtrl::~UIMsgViewCtrl() {
  // Removes the two keyboard observers added in initWithType, keyed by the same weak self they
  // were registered with.
  NSNotificationCenter::defaultCenter()->removeObserver(weak_from_this());
}

// The limit is 140 counted units. Both repost types (plain and seminar) get one title, kReplyType
// gets another, and every other type gets the comment title.
std::shared_ptr<UIMsgViewCtrl> UIMsgViewCtrl::initWithType(int type) {
  auto composer = std::make_shared<UIMsgViewCtrl>();
  composer->type_ = type;
  composer->maxTextNum_ = 140;
  composer->title_ = type == kRepostType || type == kSeminarRepostType ? "转发微博"
                     : type == kReplyType                              ? "回复评论"
                                                                       : "评论微博";
  CGFloat height = UIScreen::mainScreen()->bounds().size.height;
  // Placed 238 points above the screen bottom with zero height; viewDidLoad adds it behind the
  // other views and selectExpression brings it forward.
  composer->emojiView_ = UIExpressionView::initWithFrame(CGRectMake(0, height - 238, 320, 0));
  composer->emojiView_->setEmojiDelegate(std::weak_ptr<EmojiSelectDelegate>(composer));
  std::weak_ptr<UIMsgViewCtrl> weak = composer;
  auto center = NSNotificationCenter::defaultCenter();
  // Both show and hide go to keyboardWillShow, which tells them apart by the notification name.
  // The lambda captures only a weak pointer, so the center does not keep a closed composer alive.
  for (auto name : {UIKeyboardWillShowNotification, UIKeyboardWillHideNotification}) {
    center->addObserver(
        composer->weak_from_this(),
        [weak](const NSNotificationPtr& n) {
          if (auto s = weak.lock())
            s->keyboardWillShow(Value(std::static_pointer_cast<NSObject>(n)));
        },
        name);
  }
  return composer;
}

// Can be called before the view loads; viewDidLoad then applies the stored title_.
void UIMsgViewCtrl::reSetTitle(std::string title) {
  title_ = std::move(title);
  setTitle(title_);
  if (!isViewLoaded()) return;
  if (auto label = std::dynamic_pointer_cast<UILabel>(view()->viewWithTag(kTitleTag)))
    label->setText(title_);
}

// Made lazily so callers can fill in the text before the view loads; loadView then reframes this
// same view instead of making a new one.
const std::shared_ptr<UIZMTextView>& UIMsgViewCtrl::textV() {
  if (!textV_) textV_ = UIZMTextView::initWithFrame(CGRectMake(0, 44, 320, 136));
  return textV_;
}

// ---- the nib ---------------------------------------------------------------------------------

// The layout of the nib (one for the day theme, one for the others): the bar with its back and
// send buttons and the title, the text, the count and the clear button above the tool bar, which
// holds the same-time switch and the topic, @ and emoticon buttons.
void UIMsgViewCtrl::loadView() {
  // T is the top of the tool bar while a 216-point keyboard is up. For an application frame 460
  // high, T is 200, the text view spans y 44 to 180, and the count and clear button sit at y 180.
  CGFloat height = UIScreen::mainScreen()->applicationFrame().size.height;
  const CGFloat T = height - (kToolBarHeight + 216);
  auto root = std::make_shared<UIView>(CGRectMake(0, 0, 320, height));
  // Every themed image name gets this suffix, except in the day theme.
  const std::string suffix = !isDayTheme() ? "_theme1" : "";
  auto fontColour = UIBkImageView::getFontColor();

  auto bar = std::make_shared<UIImageView>(CGRectMake(0, 0, 320, 44));
  bar->setImage(UIImage::imageNamed("topBar" + suffix));
  bar->setUserInteractionEnabled(true);
  // Builds a themed bar button wired to the given action; it is used for back (cancel) and for
  // send.
  auto button = [&](const std::string& title, const std::string& image, CGRect frame,
                    void (UIMsgViewCtrl::*action)(const Value&), const char* name) {
    auto b = std::make_shared<UIButton>(frame);
    b->setBackgroundImage(UIImage::imageNamed(image + suffix), UIControlStateNormal);
    b->setTitle(title, UIControlStateNormal);
    b->setTitleColor(fontColour, UIControlStateNormal);
    b->titleLabel()->setFont(UIFont::systemFontOfSize(14));
    b->addTarget(selector(weakSelf<UIMsgViewCtrl>(), action, name), UIControlEventTouchUpInside);
    return b;
  };
  bar->addSubview(
      button("返回", "leftBtn", CGRectMake(10, 6, 56, 32), &UIMsgViewCtrl::cancel, "cancel:"));
  // Kept so that checkText and viewDidLoad can enable, disable and grey it.
  sendButton_ =
      button("发送", "sendBtn", CGRectMake(262, 6, 56, 32), &UIMsgViewCtrl::send, "send:");
  bar->addSubview(sendButton_);
  auto title = std::make_shared<UILabel>(CGRectMake(90, 0, 140, 44));
  // reSetTitle and viewDidLoad find the title label by this tag.
  title->setTag(kTitleTag);
  title->setTextAlignment(UITextAlignmentCenter);
  title->setBackgroundColor(UIColor::clearColor());
  title->setTextColor(fontColour);
  title->setFont(UIFont::boldSystemFontOfSize(18));
  bar->addSubview(title);

  auto text = textV();
  text->setFrame(CGRectMake(0, 44, 320, T - 64));
  text->setFont(UIFont::systemFontOfSize(17));
  text->setBackgroundColor(UIColor::clearColor());
  if (!isDayTheme()) text->setTextColor(UIBkImageView::getFontColor());
  root->addSubview(text);

  // Shows how many units are left; checkText updates it.
  lable_ = std::make_shared<UILabel>(CGRectMake(230, T - 20, 60, 20));
  lable_->setTextAlignment(UITextAlignmentRight);
  lable_->setFont(UIFont::systemFontOfSize(12));
  lable_->setBackgroundColor(UIColor::clearColor());
  root->addSubview(lable_);
  auto clear = std::make_shared<UIButton>(CGRectMake(295, T - 20, 20, 20));
  // keyboardWillShow looks up the clear button by this tag so it moves with the count.
  clear->setTag(kClearTag);
  clear->setImage(UIImage::imageNamed("repostClose.png"), UIControlStateNormal);
  clear->addTarget(selector(weakSelf<UIMsgViewCtrl>(), &UIMsgViewCtrl::cleanText, "cleanText:"),
                   UIControlEventTouchUpInside);
  root->addSubview(clear);

  auto tools = std::make_shared<UIImageView>(CGRectMake(0, T, 320, kToolBarHeight));
  tools->setImage(UIImage::imageNamed(!isDayTheme() ? "buttomBar_theme1.png" : "sendBar"));
  tools->setUserInteractionEnabled(true);
  // keyboardWillShow and viewDidLoad find the tool bar by this tag.
  tools->setTag(kToolBarTag);
  toolBarView_ = tools;
  // showSametime sets its image from bCommentAndRepost_.
  sametimeButton_ = std::make_shared<UIButton>(CGRectMake(10, 12, 20, 20));
  sametimeButton_->addTarget(
      selector(weakSelf<UIMsgViewCtrl>(), &UIMsgViewCtrl::sametimeChange, "sametimeChange"),
      UIControlEventTouchUpInside);
  tools->addSubview(sametimeButton_);
  auto sametime = std::make_shared<UILabel>(CGRectMake(34, 12, 80, 20));
  // viewDidLoad relabels it for the repost types.
  sametime->setTag(kSametimeLabelTag);
  sametime->setBackgroundColor(UIColor::clearColor());
  sametime->setFont(UIFont::systemFontOfSize(14));
  sametime->setTextColor(!isDayTheme() ? UIBkImageView::getFontColor() : UIColor::darkGrayColor());
  sametime->setText("同时转发");
  tools->addSubview(sametime);
  // The tags 10, 11 and 12 matter: viewDidLoad shifts these buttons according to their tag.
  auto tool = [&](long tag, const std::string& image, const std::string& pressed, CGFloat x,
                  void (UIMsgViewCtrl::*action)(const Value&), const char* name) {
    auto b = std::make_shared<UIButton>(CGRectMake(x, 7, 30, 30));
    b->setTag(tag);
    b->setImage(UIImage::imageNamed(image + suffix), UIControlStateNormal);
    b->setImage(UIImage::imageNamed(pressed + suffix), UIControlStateHighlighted);
    b->addTarget(selector(weakSelf<UIMsgViewCtrl>(), action, name), UIControlEventTouchUpInside);
    tools->addSubview(b);
  };
  // The action is openTopicPicker; selectTopic(text) is the separate callback the picker answers
  // through.
  tool(10, "btn_insert_talk", "talkS", 180, &UIMsgViewCtrl::openTopicPicker, "selectTopic:");
  tool(11, "btn_insert_at", "atS", 228, &UIMsgViewCtrl::selectAt, "selectAt:");
  tool(12, "btn_insert_face", "faceS", 276, &UIMsgViewCtrl::selectExpression, "selectExpression:");
  root->addSubview(tools);
  // Added last, so the bar sits above the text view and the tool bar.
  root->addSubview(bar);
  setView(root);
}

void UIMsgViewCtrl::viewDidLoad() {
  UIViewCtrl::viewDidLoad();
  stopActivityIndicatorViewAnimation();
  auto title = std::dynamic_pointer_cast<UILabel>(view()->viewWithTag(kTitleTag));
  if (title) title->setText(title_);
  // Both repost types get the other switch label.
  if (type_ == kRepostType || type_ == kSeminarRepostType)
    if (auto label = std::dynamic_pointer_cast<UILabel>(view()->viewWithTag(kSametimeLabelTag)))
      label->setText("同时评论");
  // A reply starts with send disabled and grey; checkText, run 0.1 s later, then sets it from the
  // actual text.
  if (type_ == kReplyType) {
    sendButton_->setEnabled(false);
    sendButton_->setTitleColor(UIColor::grayColor(), UIControlStateNormal);
  }
  auto me = self<UIMsgViewCtrl>();
  textV_->setPlaceholderText(NSLocalizedString("InputDefault"));
  textV_->setDelegate(std::weak_ptr<UITextViewDelegate>(me));
  textV_->setUserInteractionEnabled(true);
  std::weak_ptr<UIMsgViewCtrl> weak = me;
  // The first callback keeps the draft and reports a refusal through refused; once the composer is
  // gone it answers true, so nothing blocks. The second callback says whether the composer is
  // still inside a parent controller.
  draftNotice_.keepWith(
      [weak](bool sending, NSErrorPtr* refused) {
        auto composer = weak.lock();
        return !composer || composer->keepDraft(sending, refused);
      },
      [weak] {
        auto composer = weak.lock();
        return composer && composer->parentViewController();
      });
  // The slot is looked up on each call, so it follows weiboId_ as it is at that moment; the second
  // callback reloads the owner's draft into the screen.
  draftNotice_.showsDraftOf([this] { return AccountDrafts::commentSlot(weiboId_); },
                            [weak] {
                              if (auto composer = weak.lock()) composer->showOwnersDraft();
                            });
  UIViewController::setTitle(title ? title->text() : title_);
  // Added, then sent behind the other views; selectExpression brings it forward.
  view()->addSubview(emojiView_);
  view()->sendSubviewToBack(emojiView_);
  // The composer opens with the keyboard up, over the emoticon keyboard kept behind.
  if (!textV_->window() || !textV_->becomeFirstResponder()) keyboardOnAppear_ = true;
  bCommentAndRepost_ = false;
  showSametime();
  // When the tool bar holds a view tagged 13, the three tool buttons move right by 10*(tag-9): tag
  // 10 by 10 points, tag 11 by 20, tag 12 by 30.
  if (auto tools = view()->viewWithTag(kToolBarTag); tools && tools->viewWithTag(13)) {
    for (long tag : {10, 11, 12}) {
      auto b = tools->viewWithTag(tag);
      CGRect f = b->frame();
      f.origin.x += 10 * (tag - 9);
      b->setFrame(f);
    }
  }
  // An upward or downward swipe over the text dismisses the keyboard.
  auto swipe = std::make_shared<UISwipeGestureRecognizer>(
      selector(weakSelf<UIMsgViewCtrl>(), &UIMsgViewCtrl::swipeAction, "swipeAction:"));
  swipe->setDirection(UISwipeGestureRecognizerDirectionUp | UISwipeGestureRecognizerDirectionDown);
  textV_->addGestureRecognizer(swipe);
  view()->setBackgroundColor(UIBkImageView::getBkColor());
  // The draft loads after half a second, and the count is first computed after a tenth of a
  // second.
  performSelectorAfterDelay(
      selector(weakSelf<UIMsgViewCtrl>(), &UIMsgViewCtrl::loadLocalData, "loadLocalData"), Value(),
      0.5);
  performSelectorAfterDelay(
      selector(weakSelf<UIMsgViewCtrl>(), &UIMsgViewCtrl::checkText, "checkText"), Value(), 0.1);
}

// ---- count and editing -----------------------------------------------------------------------

void UIMsgViewCtrl::checkText() {
  // Can run before loadView has made the views, in which case it does nothing.
  if (!textV_ || !lable_) return;
  // With the 140 limit, a count of 150 shows -10 in red, and a count of 120 shows 20 in the theme
  // colour.
  int n = NSGlobe::convertToInt(textV_->text());
  lable_->setTextColor(n > maxTextNum_ ? UIColor::redColor()
                       : !isDayTheme() ? UIBkImageView::getFontColor()
                                       : UIColor::blackColor());
  lable_->setText(std::to_string(maxTextNum_ - n));
  // Send is greyed and disabled only for types that need text, and only when the text is blank; an
  // over-long text leaves it enabled and send reports the problem.
  bool refuse = needsText() && composer::isBlank(textV_->text());
  sendButton_->setEnabled(!refuse);
  sendButton_->setTitleColor(refuse          ? UIColor::grayColor()
                             : !isDayTheme() ? UIBkImageView::getFontColor()
                                             : UIColor::blackColor(),
                             UIControlStateNormal);
  textV_->textChanged({});
}

// Keeps rang_ and the text view's selection in step after an insert or delete.
void UIMsgViewCtrl::setSelectRang(NSRange range) {
  rang_ = range;
  textV()->setSelectedRange(range);
}

// Restores the caret saved when editing ended, so coming back from a picker keeps the position.
void UIMsgViewCtrl::textViewDidBeginEditing(const std::shared_ptr<UITextView>& textView) {
  textView->setSelectedRange(rang_);
}

void UIMsgViewCtrl::textViewDidEndEditing(const std::shared_ptr<UITextView>& textView) {
  // Saving here is what lets a topic or @ name picked on another screen go in where the caret was.
  rang_ = textView->selectedRange();
}

void UIMsgViewCtrl::textViewDidChangeSelection(const std::shared_ptr<UITextView>& textView) {
  rang_ = textView->selectedRange();
}

void UIMsgViewCtrl::textViewDidChange(const std::shared_ptr<UITextView>& textView) {
  // Typing marks the text as edited, which is what makes keepDraft write it on leaving.
  edited_ = true;
  rang_ = textView->selectedRange();
  checkText();
  draftNotice_.changed();
}

void UIMsgViewCtrl::selectTopic(const std::string& text) {
  selectText(text);
}

void UIMsgViewCtrl::selectText(const std::string& insert) {
  // Inserts at the saved caret, not at the text view's current selection; the caret is then set to
  // the offset where the insert began.
  size_t at = rang_.location;
  edited_ = true;
  textV()->setText(composer::insertAt(textV_->text(), insert, at));
  setSelectRang(NSMakeRange(at, 0));
  checkText();
  draftNotice_.changed();
}

void UIMsgViewCtrl::delectEmoji() {
  // Does nothing at the start of the text; otherwise composer::deleteBefore removes what precedes
  // the caret, and the caret is reset to its old offset.
  if (rang_.location == 0) return;
  size_t at = rang_.location;
  edited_ = true;
  textV()->setText(composer::deleteBefore(textV_->text(), at));
  setSelectRang(NSMakeRange(at, 0));
  checkText();
  draftNotice_.changed();
}

void UIMsgViewCtrl::viewDidAppear(bool animated) {
  UIViewCtrl::viewDidAppear(animated);
  // Raises the keyboard here only when viewDidLoad could not, then clears the flag so later
  // appearances leave focus alone.
  if (!keyboardOnAppear_) return;
  keyboardOnAppear_ = false;
  textV_->becomeFirstResponder();
}

void UIMsgViewCtrl::openTopicPicker(const Value&) {
  // The picker answers through selectTopic, which inserts at rang_; nothing is pushed when the
  // composer has no navigation controller.
  auto picker = UIInsertTopicViewCtrl::initWithNibName("UIInsertTopicViewCtrl");
  picker->setSelDelegate(std::weak_ptr<SelectDelegate>(self<UIMsgViewCtrl>()));
  if (auto navigation = navigationController()) navigation->pushViewController(picker, true);
}

void UIMsgViewCtrl::selectAt(const Value&) {
  // weibotype_ is passed on to the friend list; the chosen name comes back through the
  // SelectFriendDelegate callback.
  auto picker = UIFriendListViewCtrl::initWithNibName("UIFriendListViewCtrl");
  picker->setWeiBoType(weibotype_);
  picker->setSelDelegate(std::weak_ptr<SelectFriendDelegate>(self<UIMsgViewCtrl>()));
  if (auto navigation = navigationController()) navigation->pushViewController(picker, true);
}

void UIMsgViewCtrl::selectExpression(const Value&) {
  // With the system keyboard up, the text view drops focus (briefly taking it back in between),
  // and the emoticon view is raised in the keyboard's place.
  if (textV_->keyboardShowed()) {
    textV_->resignFirstResponder();
    textV_->becomeFirstResponder();
    textV_->resignFirstResponder();
  }
  view()->bringSubviewToFront(emojiView_);
}

void UIMsgViewCtrl::swipeAction(const Value&) {
  textV_->resignFirstResponder();
}

void UIMsgViewCtrl::showSametime() {
  // Picks the checked or unchecked image, with the dark-theme suffix outside the day theme.
  std::string name = bCommentAndRepost_ ? "checkSelect" : "repostUnselect";
  if (!isDayTheme()) name += "_theme1";
  sametimeButton_->setImage(UIImage::imageNamed(name), UIControlStateNormal);
}

void UIMsgViewCtrl::sametimeChange() {
  bCommentAndRepost_ = !bCommentAndRepost_;
  showSametime();
  // The switch is the draft's as much as the text.
  edited_ = true;
  draftNotice_.changed();
}

void UIMsgViewCtrl::cleanText(const Value&) {
  // A blank text needs no alert, so nothing happens.
  if (composer::isBlank(textV_->text())) return;
  auto answer = std::make_shared<CleanAlert>();
  std::weak_ptr<UIMsgViewCtrl> weak = self<UIMsgViewCtrl>();
  // The confirm handler holds the composer weakly; it resets the text, caret and count, then
  // reports the change to the draft notice like any other edit.
  answer->onConfirm = [weak, answer]() {
    if (auto s = weak.lock()) {
      s->textV_->setText("");
      s->edited_ = true;
      s->rang_ = NSMakeRange(0, 0);
      s->checkText();
      s->draftNotice_.changed();
    }
    answer->onConfirm = nullptr;  // the alert's answer goes with the alert
  };
  std::make_shared<UIAlertView>("删除文字", "确定要删除输入框的文字吗？", answer, "取消",
                                std::vector<std::string>{"确定"})
      ->show();
}

void UIMsgViewCtrl::cancel(const Value&) {
  // keep holds the composer alive while leave and the pop run, since popping can release its last
  // owner.
  auto keep = shared_from_this();
  // What the reader typed is kept as the post's draft, as a send keeps it.  Leaving without a
  // word while it could not be kept would lose it: the first time the composer stays, and says
  // why.
  if (!draftNotice_.leave()) return;
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// ---- keyboard --------------------------------------------------------------------------------

void UIMsgViewCtrl::keyboardWillShow(const Value& notificationValue) {
  auto note = std::dynamic_pointer_cast<NSNotification>(notificationValue.object());
  // Serves both keyboard notifications, and returns before the view loads, when there is nothing
  // to move.
  if (!note || !isViewLoaded()) return;
  // These defaults apply to a hide notification and to one without userInfo: a 216-point keyboard
  // and 0.25 s, which puts the tool bar where loadView placed it.
  CGRect keyboard = CGRectMake(0, 328, 320, 216);
  double duration = 0.25;
  if (auto info = note->userInfo().dictionary()) {
    if (note->name() != UIKeyboardWillHideNotification)
      keyboard = view()->convertRectFromView(
          CGRectValue(info->objectForKey(UIKeyboardFrameEndUserInfoKey)), nullptr);
    duration = info->objectForKey(UIKeyboardAnimationDurationUserInfoKey).doubleValue();
  }
  auto tools = view()->viewWithTag(kToolBarTag);
  // T is the tool bar's new top: the view height less the tool bar and keyboard heights. The count
  // and clear button sit 20 points above it.
  const CGFloat T = view()->frame().size.height -
                    ((tools ? tools->frame().size.height : 0) + keyboard.size.height);
  auto label = lable_;
  auto clear = view()->viewWithTag(kClearTag);
  UIView::animateWithDuration(duration, [tools, label, clear, T]() {
    for (const auto& [v, y] : {std::pair{tools, T},
                               {std::static_pointer_cast<UIView>(label), T - 20},
                               {clear, T - 20}}) {
      // A view not found by its tag (tool bar or clear button) is skipped.
      if (!v) continue;
      CGRect f = v->frame();
      f.origin.y = y;
      v->setFrame(f);
    }
  });
}

// ---- sending and the draft -------------------------------------------------------------------

void UIMsgViewCtrl::post(RequestType type, std::vector<Value> data) {
  // Wraps the request type and its ordered arguments and posts them under kGlobeRequest; each case
  // below fixes its own argument order.
  auto msg = std::make_shared<NSMsgSend>();
  msg->type = toInt(type);
  msg->data = Value(makeArray(std::move(data)));
  postNotificationObject(kGlobeRequest, msg);
}

void UIMsgViewCtrl::send(const Value&) {
  // keep holds the composer alive through the delegate call, the notification and the pop.
  auto keep = shared_from_this();
  std::string text = textV()->text();
  textV_->resignFirstResponder();
  // When the text is too long, the keyboard has already been dropped and a prompt is shown;
  // nothing is sent or kept.
  if (NSGlobe::convertToInt(text) > maxTextNum_) {
    showPrompt(NSLocalizedString("StatusTooLong"));
    return;
  }
  if (needsText() && composer::isBlank(text)) {
    showPrompt("请输入内容！");
    return;
  }
  // The draft of this post stays until the server takes it.  One the storage will not take waits
  // in the store's memory (reopened for the post, the composer shows it) and is written once the
  // storage takes it; the reader is told if the send does not go out, when the draft is the one
  // copy of the text (the content-server client), and not while it goes.
  draftNotice_.keepAndSend([&] {
    sendMessages(text);
    return true;
  });
  // The delegate and kCommentCallback are told right after the requests are posted, not when the
  // server answers.
  if (auto d = msgDelegate_.lock()) d->msgSendOk();
  postNotification(kCommentCallback);
  stopActivityIndicatorViewAnimation();
  // Closes the composer whichever way it was shown: popped from a navigation stack, or dismissed
  // when it was presented.
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
  if (presentingViewController()) dismissModalViewControllerAnimated(true);
}

void UIMsgViewCtrl::sendMessages(const std::string& text) {
  // id is the target post's id in decimal; on is the same-time switch as "1" or "0".
  const std::string id = std::to_string(weiboId_);
  const std::string on = bCommentAndRepost_ ? "1" : "0";
  switch (type_) {
    case kRepostType:
      post(RequestType::RepostStatus, {Value(id), Value(text), Value(on)});
      break;
    case kReplyType:
      // A reply without a source comment sends comment id 0.
      post(RequestType::ReplyToComment,
           {Value(std::to_string(sourceComment_ ? sourceComment_->commentId : 0)), Value(id),
            Value(text)});
      break;
    case kSeminarCommentType:
      post(RequestType::SeminarComment, {Value(id), Value(text), Value("3"), Value(eventId_)});
      break;
    case kSeminarRepostType:
      post(RequestType::SeminarRepost,
           {Value(id), Value(text), Value("3"), Value(eventId_), Value(on)});
      break;
    default:
      post(RequestType::CommentStatus, {Value(id), Value(text)});
      break;
  }
  // With the switch on and a type that needs text, a second repost follows. For "hi" typed on a
  // comment by a that reads "ok", the repost text is "hi//@a:ok"; when the commented post is
  // itself a repost, its author and text are appended the same way.
  if (bCommentAndRepost_ && needsText()) {
    std::string repost = text;
    if (sourceComment_) {
      repost += "//@" + (sourceComment_->user ? sourceComment_->user->screenName : "") + ":" +
                sourceComment_->text;
      if (const auto& status = sourceComment_->status; status && status->retweetedStatus)
        repost += "//@" + (status->user ? status->user->screenName : "") + ":" + status->text;
    } else if (!repostText_.empty()) {
      repost += repostText_;
    }
    // The extra repost carries "0" as its own switch; a seminar comment is reposted through the
    // seminar request.
    if (type_ == kSeminarCommentType)
      post(RequestType::SeminarRepost,
           {Value(id), Value(repost), Value("3"), Value(eventId_), Value("0")});
    else
      post(RequestType::RepostStatus, {Value(id), Value(repost), Value("0")});
  }
}

bool UIMsgViewCtrl::keepDraft(bool sending, NSErrorPtr* refused) {
  // Untouched, the composer shows what its opener or the draft put there: the draft there is
  // stays.  What goes out is kept whatever it is, until the server takes it.
  if (!textV_ || (!edited_ && !sending)) return true;
  // A blank text with the switch off leaves nothing to keep, and this post's draft goes (one the
  // storage will not forget yet waits in memory, which the composer reads).
  return CommentDrafts::keep(weiboId_, {textV_->text(), bCommentAndRepost_ ? "1" : "0"}, refused,
                             sending);
}

void UIMsgViewCtrl::showOwnersDraft() {
  // Clears the screen to a blank, unedited state before loading, so what shows is the stored draft
  // and not a mix with what was typed.
  textV()->setText("");
  rang_ = NSMakeRange(0, 0);
  edited_ = false;
  bCommentAndRepost_ = false;
  showSametime();
  loadLocalData();
  checkText();
}

void UIMsgViewCtrl::loadLocalData() {
  auto draft = CommentDrafts::of(weiboId_);
  // Without a stored draft for weiboId_, whatever the opener set stays as it is.
  if (!draft) return;
  // A draft's text replaces what the opener put there; one with no text brings its switch back.
  if (!draft->text.empty()) {
    textV()->setText(draft->text);
    // The caret goes to the end, counted in UTF-16 units as NSRange counts, so inserts append.
    rang_ = NSMakeRange(utf16Length(draft->text), 0);
  }
  if (!draft->selectAll.empty()) {
    // Any non-empty value other than "0" turns the switch on; keepDraft writes "1" or "0".
    bCommentAndRepost_ = draft->selectAll != "0";
    showSametime();
  }
  checkText();
}
