/*
 * Composes a seminar post: a question to a guest (sendType_ 1) or a recommendation (sendType_ 0).
 * The text starts with a default prefix the reader cannot edit, and the screen adds a
 * remaining-count label, a clear button and, for readers not known to follow the official account,
 * a ticked follow box. Drafts are kept per seminar, kind and host through draftNotice_, which
 * calls keepDraft to store a draft and showOwnersDraft to redisplay one. setLastStr brings back a
 * stored draft, moving one kept under the older seminar-wide question key to this host's key.
 * Sending posts a SeminarPost request on the global request notification, follows the official
 * account if the box is ticked, and pops the screen. Keyboard notifications move the bar, counter
 * and clear button to sit above the keyboard.
 */
#include "screens/seminar/UISeminiarWriteViewCtrl.h"

#include "Common/JXKit/NSString+JXKitDeserializing.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSClass.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSString.h"
#include "Foundation/NSUserDefaults.h"
#include "UIKit/NSValue+UIGeometry.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UIKeyboard.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationController.h"
#include "core/DayTheme.h"
#include "core/DraftNotice.h"
#include "core/FeedbackPresenter.h"
#include "core/NSConfig.h"
#include "core/NSGlobe.h"
#include "core/NSMsgSend.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/PendingWrites.h"
#include "core/RequestType.h"
#include "core/SeminarDrafts.h"
#include "core/StoredKeys.h"
#include "core/UIBkImageView.h"
#include "core/UIFilePath.h"
#include "model/User.h"
#include "model/ZizaJsonStatusParser.h"
#include "net/api/ClientRequest.h"
#include "net/api/NSWeiBoNet.h"
#include "net/api/ServerResult.h"
#include "net/api/WBEngine.h"
#include "ui/framework/ScreenOpeners.h"
#include "ui/widgets/UIZMTextView.h"

NS_CLASS_IMPLEMENTATION(UISeminiarWriteViewCtrl) {}

namespace {

// Trims whitespace and newlines from both ends, so an all-blank text becomes empty, which every
// emptiness check here relies on.
std::string trimmedPost(std::string_view text) {
  return stringByTrimmingCharactersInSet(text, NSCharacterSet::whitespaceAndNewlineCharacterSet());
}

// Returns an empty id when there is no net engine or no platform engine, and callers then store or
// compare nothing.
std::string writerUserID() {
  auto net = NSWeiBoNet::getNetEngine();
  return net && net->weiboEngine() ? net->weiboEngine()->userID() : std::string();
}

// Wraps the data in an NSMsgSend and broadcasts it under kGlobeRequest. Sender and action default
// to empty for requests whose reply nobody awaits.
void post(RequestType type, std::vector<Value> data, std::weak_ptr<NSObject> sender = {},
          Selector action = {}) {
  auto msg = std::make_shared<NSMsgSend>();
  msg->type = toInt(type);
  msg->data = Value(makeArray(std::move(data)));
  msg->sender = std::move(sender);
  msg->action = std::move(action);
  postNotificationObject(kGlobeRequest, msg);
}

// The platform's refusal of a follow of an account the reader follows already.
constexpr int kAlreadyFollowing = 20506;

// The reader follows the official account: the box is not offered to this reader again.
void rememberFollowing(const std::string& reader) {
  // Without a reader id nothing is stored, so the box is not marked done for an unknown reader.
  if (reader.empty()) return;
  // Only one id is kept, overwriting any earlier reader's; isInAttendList compares it with the
  // current reader.
  NSUserDefaults::standardUserDefaults()->setObject(Value(reader), kAttendUserIdKey);
  PendingWrites::synchronizeDefaults();
}

// The platform's answer to the follow of the official account, asked for by the reader: the
// account followed (or followed already), or anything else (a failure, or no answer at all).
void officialFollowAnswered(const std::string& reader, const Value& reply) {
  const std::string text = textOf(reply);
  auto user = ZizaJsonStatusParser::parseToUser(text);
  // Success means a parsed user with a non-zero id whose screen name equals the localized official
  // account name. Otherwise only the result code kAlreadyFollowing counts, and any other answer,
  // including an unparsable one, is reported as a failure.
  const bool followed =
      user && user->userId != 0 && user->screenName == NSLocalizedString("OfficeSourceSubject");
  if (!followed && ServerResult::resultWithZizaJSONString(text)->resultCode != kAlreadyFollowing) {
    tellFailure(NSLocalizedString("添加关注失败"));
    return;
  }
  rememberFollowing(reader);
}

}  // namespace

UISeminiarWriteViewCtrl::~UISeminiarWriteViewCtrl() {
  NSNotificationCenter::defaultCenter()->removeObserver(weak_from_this());
}

// Loads the view on first use, so callers get the text view even before the screen is shown.
const std::shared_ptr<UIZMTextView>& UISeminiarWriteViewCtrl::bodyTextView() {
  if (!bodyTextView_) view();
  return bodyTextView_;
}

void UISeminiarWriteViewCtrl::viewDidLoad() {
  UINavibarBaseViewCtrl::viewDidLoad();
  auto root = view();
  sendButton_ = UIButton::buttonWithType(UIButtonType::Custom);
  sendButton_->setFrame(CGRectMake(262, 6, 56, 32));
  sendButton_->setBackgroundImage(UIImage::imageNamed(isDayTheme() ? "sendBtn" : "sendBtn_theme1"),
                                  UIControlStateNormal);
  sendButton_->setTitle(std::string("发送"), UIControlStateNormal);
  sendButton_->titleLabel()->setFont(UIFont::systemFontOfSize(14));
  sendButton_->setTitleColor(UIBkImageView::getFontColor(), UIControlStateNormal);
  sendButton_->addTarget(selector(weakSelf<UISeminiarWriteViewCtrl>(),
                                  &UISeminiarWriteViewCtrl::sendAction, "sendAction:"),
                         UIControlEventTouchUpInside);
  root->addSubview(sendButton_);
  // sendType_ must be set before the view loads, because it picks this title, the bar contents
  // below and the draft key.
  setTitle(sendType_ == 1 ? "向TA提问" : "推荐给好友");

  bodyTextView_ = UIZMTextView::initWithFrame(CGRectMake(0, 44, 320, 130));
  bodyTextView_->setBackgroundColor(UIColor::clearColor());
  bodyTextView_->setFont(UIFont::systemFontOfSize(17));
  if (!isDayTheme()) bodyTextView_->setTextColor(UIBkImageView::getFontColor());
  bodyTextView_->setDelegate(weakSelf<UITextViewDelegate>());
  bodyTextView_->setPlaceholderText(NSLocalizedString("InputDefault"));
  root->addSubview(bodyTextView_);
  bodyTextView_->becomeFirstResponder();

  // Right-aligned, the count ends 5 points before the clear button: up to it, its last digit
  // would touch the button's cross.
  restCountLabel_ = std::make_shared<UILabel>(CGRectMake(0, 170, 295, 20));
  restCountLabel_->setBackgroundColor(UIColor::clearColor());
  restCountLabel_->setTextAlignment(UITextAlignmentRight);
  restCountLabel_->setFont(UIFont::systemFontOfSize(12));
  // Starts at the full 140, the same value checkText shows for a blank text.
  restCountLabel_->setText("140");
  // The theme's text colour: black would not read on the night ground.
  restCountLabel_->setTextColor(UIBkImageView::getFontColor());
  root->addSubview(restCountLabel_);

  auto clear = UIButton::buttonWithType(UIButtonType::Custom);
  clear->setFrame(CGRectMake(300, 180, 15, 15));
  clear->setImage(UIImage::imageNamed("repostClose.png"), UIControlStateNormal);
  clear->setTag(kClearTag);
  clear->setAccessibilityLabel("清除");
  clear->addTarget(selector(weakSelf<UISeminiarWriteViewCtrl>(),
                            &UISeminiarWriteViewCtrl::clearAction, "clearAction:"),
                   UIControlEventTouchUpInside);
  root->addSubview(clear);

  // Reflects the stored state when the view loads; dropFollowBox can set it later.
  hasAttended_ = isInAttendList();
  // The bottom bar is built when there is a follow box to show, an @ button for a recommendation,
  // or both. A question from a reader already following gets no bar at all.
  if (!hasAttended_ || sendType_ == 0) {
    auto bar = std::make_shared<UIView>(CGRectMake(0, 204, 320, 44));
    bar->setTag(kBarTag);
    auto background = std::make_shared<UIImageView>(CGRectMake(0, 0, 320, 44));
    background->setImage(UIImage::imageNamed(isDayTheme() ? "sendBar" : "buttomBar_theme1.png"));
    bar->addSubview(background);
    if (!hasAttended_) {
      // The box starts ticked, so a send follows the official account unless the reader unticks
      // it.
      bAttendtion_ = true;
      auto box = UIButton::buttonWithType(UIButtonType::Custom);
      box->setFrame(CGRectMake(12, 12, 21, 21));
      box->setImage(
          UIImage::imageNamed(isDayTheme() ? "checkSelect.png" : "checkSelect_theme1.png"),
          UIControlStateNormal);
      box->setAccessibilityLabel("关注");
      box->addTarget(selector(weakSelf<UISeminiarWriteViewCtrl>(),
                              &UISeminiarWriteViewCtrl::attendtionAction, "attendtionAction:"),
                     UIControlEventTouchUpInside);
      bar->addSubview(box);
      auto label = std::make_shared<UILabel>(CGRectMake(40, 12, 200, 20));
      label->setBackgroundColor(UIColor::clearColor());
      label->setTextAlignment(UITextAlignmentLeft);
      label->setFont(UIFont::systemFontOfSize(16));
      label->setText("关注" + NSLocalizedString("PRODUCTNAME"));
      if (!isDayTheme()) label->setTextColor(UIBkImageView::getFontColor());
      bar->addSubview(label);
      followBox_ = box;
      followLabel_ = label;
      // A binding that just came may be following the account for the reader (同时关注官方微博):
      // the platform is asked once that has ended, or it would say "not yet".
      if (ClientRequest::engine()->isFollowingServiceAccount()) {
        auto self = weakSelf<UISeminiarWriteViewCtrl>();
        NSNotificationCenter::defaultCenter()->addObserver(
            weak_from_this(),
            [self](const NSNotificationPtr&) {
              if (auto screen = self.lock()) screen->officialFollowEnded();
            },
            kOfficialFollowEnded);
      } else {
        askWhetherFollowing();
      }
    }
    if (sendType_ == 0) {
      auto at = UIButton::buttonWithType(UIButtonType::Custom);
      at->setFrame(CGRectMake(212, 9.5, 75, 25));
      at->setImage(UIImage::imageNamed(isDayTheme() ? "atFriend" : "atFriend_theme1"),
                   UIControlStateNormal);
      at->setImage(UIImage::imageNamed("atFriendS.png"), UIControlStateHighlighted);
      at->setAccessibilityLabel("@好友");
      at->addTarget(selector(weakSelf<UISeminiarWriteViewCtrl>(),
                             &UISeminiarWriteViewCtrl::selectAt, "selectAt"),
                    UIControlEventTouchUpInside);
      bar->addSubview(at);
    }
    root->addSubview(bar);
  }

  // Both show and hide notifications go to keyboardWillShow, which tells them apart by name.
  auto self = weakSelf<UISeminiarWriteViewCtrl>();
  for (auto name : {UIKeyboardWillShowNotification, UIKeyboardWillHideNotification})
    NSNotificationCenter::defaultCenter()->addObserver(
        weak_from_this(),
        [self](const NSNotificationPtr& n) {
          if (auto screen = self.lock())
            screen->keyboardWillShow(Value(std::static_pointer_cast<NSObject>(n)));
        },
        name);
  // The keep callback reports success once the screen is gone, so a notice that outlives the
  // screen never blocks. The second callback reports whether the screen still has a parent view
  // controller.
  draftNotice_.keepWith(
      [self](bool, NSErrorPtr* refused) {
        auto composer = self.lock();
        return !composer || composer->keepDraft(refused);
      },
      [self] {
        auto composer = self.lock();
        return composer && composer->parentViewController();
      });
  // The watched slot is computed from draftKey() when it is asked for, so it follows eventId_,
  // sendType_ and hostKey_ as they are then.
  draftNotice_.showsDraftOf([this] { return AccountDrafts::seminarSlot(draftKey()); },
                            [self] {
                              if (auto composer = self.lock()) composer->showOwnersDraft();
                            });
}

void UISeminiarWriteViewCtrl::showOwnersDraft() {
  // restoring_ stops the change and selection handlers from rewriting text that is being set in
  // code.
  restoring_ = true;
  // Falls back to the text the opener put in, or to the bare prefix when setLastStr has not run
  // yet.
  bodyTextView()->setText(openedWith_.value_or(defaultString_));
  restoring_ = false;
  checkText();
  // A stored draft for the current key then replaces that text.
  setLastStr();
}

std::string UISeminiarWriteViewCtrl::draftKey() const {
  // A recommendation's key is the prefix, the event id and the recommend suffix. A question's key
  // uses the question suffix instead and adds "_" and hostKey_ when a host is set; for example,
  // event 42 with host key h gives the prefix, 42, the question suffix and "_h".
  std::string key = std::string(kSeminarDraftKeyPrefix) + std::to_string(eventId_);
  if (sendType_ != 1) return key + std::string(kSeminarRecommendDraftSuffix);
  key += std::string(kSeminarQuestionDraftSuffix);
  return hostKey_.empty() ? key : key + "_" + hostKey_;
}

// The question key with no host part, used by drafts stored for a whole seminar.
std::string UISeminiarWriteViewCtrl::sharedQuestionKey() const {
  return std::string(kSeminarDraftKeyPrefix) + std::to_string(eventId_) +
         std::string(kSeminarQuestionDraftSuffix);
}

void UISeminiarWriteViewCtrl::setLastStr() {
  // (what the opener put there comes back where an owner has no draft)
  if (!openedWith_) openedWith_ = bodyTextView()->text();
  std::string text = SeminarDrafts::text(draftKey());
  // The seminar-wide key is consulted only for a question whose own key holds nothing and differs
  // from it, which happens only when hostKey_ is set.
  const bool shared = text.empty() && sendType_ == 1 && draftKey() != sharedQuestionKey();
  if (shared) {
    // A question an earlier version kept for the whole seminar is the host's it names.
    Value kept = NSConfig::readCacheValueWithKey(sharedQuestionKey());
    if (kept.isString()) text = kept.string();
  }
  if (text.empty()) return;
  // A stored text that does not start with the current prefix is ignored, so a draft never shows
  // under another prefix.
  if (!defaultString_.empty() && !text.starts_with(defaultString_)) return;
  if (shared) {
    // Moved under its host: the seminar's single key then holds no other host's question.
    SeminarDrafts::keep(draftKey(), text);
    NSConfig::setCacheValue(Value(""), sharedQuestionKey());
  }
  restoring_ = true;
  bodyTextView()->setText(text);
  restoring_ = false;
  checkText();
}

bool UISeminiarWriteViewCtrl::isInAttendList() const {
  auto stored = NSUserDefaults::standardUserDefaults()->stringForKey(kAttendUserIdKey);
  std::string user = writerUserID();
  // Counts as following when the stored follower id matches this reader. Failing that, any cached
  // attend entry whose second "|~|" field is the official account's localized name also counts;
  // entries with fewer than two fields are skipped.
  if (stored && !user.empty() && *stored == user) return true;
  const std::string official = NSLocalizedString("OfficeSourceSubject");
  if (auto friends = UIFilePath::readAttendArray())
    for (const auto& entry : *friends) {
      auto fields = componentsSeparatedByString(entry, "|~|");
      if (fields.size() >= 2 && fields[1] == official) return true;
    }
  return false;
}

void UISeminiarWriteViewCtrl::checkText() {
  if (!bodyTextView_) return;
  std::string text = bodyTextView_->text();
  // The counter shows kLimit minus this count, so it turns red and goes below zero once the text
  // is over the limit.
  int units = NSGlobe::convertToInt(text);
  restCountLabel_->setTextColor(units <= kLimit ? UIBkImageView::getFontColor()
                                                : UIColor::redColor());
  // A blank text disables sending and shows 140 whatever the count.
  if (trimmedPost(text).empty()) {
    sendButton_->setEnabled(false);
    sendButton_->setTitleColor(UIColor::grayColor(), UIControlStateNormal);
    restCountLabel_->setText("140");
  } else {
    sendButton_->setEnabled(true);
    sendButton_->setTitleColor(isDayTheme() ? UIColor::blackColor() : UIBkImageView::getFontColor(),
                               UIControlStateNormal);
    restCountLabel_->setText(std::to_string(kLimit - units));
  }
  // Passes the change on to the text view's own textChanged handler, including for text set in
  // code.
  bodyTextView_->textChanged(Value());
}

void UISeminiarWriteViewCtrl::textViewDidChangeSelection(
    const std::shared_ptr<UITextView>& textView) {
  // Keeps the caret out of the prefix. With a 6-unit prefix, a caret at 2 moves to 6, or to the
  // end of a shorter text. Lengths are in UTF-16 units, as selectedRange uses.
  if (restoring_ || defaultString_.empty()) return;
  size_t length = utf16Length(defaultString_);
  if (textView->selectedRange().location < length)
    textView->setSelectedRange(NSMakeRange(std::min(length, utf16Length(textView->text())), 0));
}

void UISeminiarWriteViewCtrl::textViewDidChange(const std::shared_ptr<UITextView>& textView) {
  if (!restoring_ && !defaultString_.empty()) {
    size_t length = utf16Length(defaultString_);
    std::string text = textView->text();
    // An edit that lands inside the prefix or breaks it rebuilds the text: a fresh prefix followed
    // by everything from index length-1 on. With a 6-unit prefix, deleting its last character
    // leaves 5 prefix units before the typed rest, so taking from index 5 keeps exactly that rest.
    if (textView->selectedRange().location < length || !text.starts_with(defaultString_)) {
      // The default text comes back whole; what was typed after it stays.
      std::string rest = length >= 1 && utf16Length(text) >= length - 1
                             ? substringFromIndex(text, length - 1)
                             : std::string();
      restoring_ = true;
      textView->setText(defaultString_ + rest);
      // The caret goes right after the restored prefix.
      textView->setSelectedRange(NSMakeRange(length, 0));
      restoring_ = false;
    }
  }
  checkText();
  // Every user edit, repaired or not, marks the draft as changed.
  draftNotice_.changed();
}

void UISeminiarWriteViewCtrl::sendAction(const Value&) {
  std::string text = bodyTextView_ ? bodyTextView_->text() : std::string();
  // The whole text, prefix included, is measured against kLimit.
  if (NSGlobe::convertToInt(text) > kLimit) {
    showPrompt(NSLocalizedString("StatusTooLong"));
    return;
  }
  // The default text alone says nothing.
  std::string own = !defaultString_.empty() && text.starts_with(defaultString_)
                        ? text.substr(defaultString_.size())
                        : text;
  // Only the part after the prefix has to be non-blank.
  if (trimmedPost(own).empty()) {
    showPrompt(NSLocalizedString("NoWordError"));
    return;
  }
  // The text goes out either way.  A draft the storage would not take waits in memory, and is
  // said only if the post does not go out (the content-server client).
  draftNotice_.keepAndSend([&] {
    // Sends kind "3" for sendType_ 0 and "1" otherwise, followed by the event id as text.
    post(RequestType::SeminarPost,
         {Value(text), Value(sendType_ == 0 ? "3" : "1"), Value(std::to_string(eventId_))});
    // The post counts as sent as soon as it has been handed to the request notification.
    return true;
  });
  // The follow goes with the send only while the box is ticked and has not been dropped.
  if (bAttendtion_) followOfficialAccount();
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

bool UISeminiarWriteViewCtrl::keepDraft(NSErrorPtr* refused) {
  // Before the view loads there is nothing to keep, and this counts as a success.
  if (!bodyTextView_) return true;
  std::string text = bodyTextView_->text();
  std::string own = !defaultString_.empty() && text.starts_with(defaultString_)
                        ? text.substr(defaultString_.size())
                        : text;
  // A blank text forgets this draft.
  return SeminarDrafts::keep(draftKey(), trimmedPost(own).empty() ? std::string() : text, refused);
}

void UISeminiarWriteViewCtrl::cancel() {
  // Keeps the screen alive through the leave check and the base cancel.
  auto keep = shared_from_this();
  if (!draftNotice_.leave()) return;
  UINavibarBaseViewCtrl::cancel();
}

void UISeminiarWriteViewCtrl::askWhetherFollowing() {
  // The platform knows whether the reader follows the official account (a binding with
  // 同时关注官方微博 follows it, and so may another device).  Asked on an engine of the screen's
  // own, in the background: the reader's other platform requests go on, and a question that
  // finds no answer says nothing (the box stays, as offered).
  auto platform = NSWeiBoNet::getNetEngine()->weiboEngine();
  if (!NSWeiBoNet::isLoginedNoPrompt() || !platform || platform->userID().empty()) return;
  // The check runs on its own engine, held in followCheck_, which takes over the reader's account
  // from the shared platform engine.
  followCheck_ = WBEngine::create();
  followCheck_->takeAccountOf(*platform);
  followCheck_->setNeedPromptSelf(true);
  followCheck_->setAction(
      selector(weakSelf<UISeminiarWriteViewCtrl>(), &UISeminiarWriteViewCtrl::followingAnswered,
               "followingAnswered:"),
      weakSelf<NSObject>());
  followCheck_->getUserRelationship(Value(NSLocalizedString("OfficeSourceSubject")));
}

void UISeminiarWriteViewCtrl::followingAnswered(const Value& reply) {
  Value relation = objectFromJSONString(textOf(reply));
  // Only a JSON object whose target.followed_by is true counts; anything else, including a parse
  // failure, leaves the box.
  if (!relation.isDictionary() || !relation["target"]["followed_by"].boolValue()) return;
  rememberFollowing(writerUserID());
  dropFollowBox();
}

void UISeminiarWriteViewCtrl::officialFollowEnded() {
  // Ignored when the box is already gone or the reader is already known to follow.
  if (followBox_.expired() || hasAttended_) return;
  // The binding may have stored the follow locally; otherwise the platform is asked.
  if (isInAttendList())
    dropFollowBox();
  else
    askWhetherFollowing();
}

void UISeminiarWriteViewCtrl::dropFollowBox() {
  // Following already: the box goes, and nothing is followed with the send.
  hasAttended_ = true;
  // With the flag cleared, a later send no longer follows the account.
  bAttendtion_ = false;
  if (auto box = followBox_.lock()) box->removeFromSuperview();
  if (auto label = followLabel_.lock()) label->removeFromSuperview();
  // For a question the bar held only the box and label, so it goes too; a recommendation keeps its
  // bar for the @ button.
  if (sendType_ != 0)
    if (auto bar = view()->viewWithTag(kBarTag)) bar->removeFromSuperview();
}

void UISeminiarWriteViewCtrl::followOfficialAccount() {
  // The answer outlives this screen: the dispatcher, which lives as long as the app, takes it.
  // The reader counts as following only once the platform says so; until then the box is
  // offered again.
  std::string reader = writerUserID();
  // The reply is routed to the net engine with a free selector that captures only the reader id,
  // never the screen.
  post(RequestType::PlatformFollowByNameQueued,
       {Value(NSLocalizedString("OfficeSourceSubject")), Value(true)},
       std::weak_ptr<NSObject>(NSWeiBoNet::getNetEngine()),
       freeSelector("attentionCallBack:",
                    [reader](const Value& reply) { officialFollowAnswered(reader, reply); }));
}

void UISeminiarWriteViewCtrl::clearAction(const Value&) {
  std::string text = bodyTextView_->text();
  // When only the prefix or blanks are there, nothing is cleared and no alert is shown.
  if ((!defaultString_.empty() && text == defaultString_) || trimmedPost(text).empty()) return;
  auto alert = std::make_shared<UIAlertView>("删除文字", "确定要删除输入框的文字吗？",
                                             weakSelf<UIAlertViewDelegate>(), "取消",
                                             std::vector<std::string>{"确定"});
  alert->show();
}

void UISeminiarWriteViewCtrl::alertViewDidDismissWithButtonIndex(
    const std::shared_ptr<UIAlertView>&, long buttonIndex) {
  // Button 1 is 确定 and 0 is 取消. Clearing restores the bare prefix, not an empty text.
  if (buttonIndex != 1) return;
  restoring_ = true;
  bodyTextView_->setText(defaultString_);
  restoring_ = false;
  checkText();
  draftNotice_.changed();
}

void UISeminiarWriteViewCtrl::selectAt(const Value&) {
  auto self = weakSelf<UISeminiarWriteViewCtrl>();
  // The picker's callback holds the screen weakly and drops the picked names if the screen is
  // gone.
  openScreen(selfPtr(), OpenFriendPicker{.onSelect = [self](const std::string& names) {
               if (auto screen = self.lock()) screen->selectTopic(names);
             }});
}

void UISeminiarWriteViewCtrl::selectTopic(const std::string& text) {
  restoring_ = true;
  // The names are appended after whatever is there, so the prefix stays intact and needs no
  // repair.
  bodyTextView_->setText(bodyTextView_->text() + text);
  restoring_ = false;
  checkText();
  draftNotice_.changed();
}

void UISeminiarWriteViewCtrl::attendtionAction(const Value& sender) {
  // The flag flips even when there is no sender button; only the image change needs one.
  bAttendtion_ = !bAttendtion_;
  auto box = sender.object<UIButton>();
  if (!box) return;
  const char* image =
      isDayTheme() ? (bAttendtion_ ? "checkSelect.png" : "repostUnselect@2x.png")
                   : (bAttendtion_ ? "checkSelect_theme1.png" : "repostUnselect_theme1@2x.png");
  box->setImage(UIImage::imageNamed(image), UIControlStateNormal);
}

void UISeminiarWriteViewCtrl::keyboardWillShow(const Value& notificationValue) {
  auto note = std::dynamic_pointer_cast<NSNotification>(notificationValue.object());
  if (!note || !isViewLoaded()) return;
  // Used when userInfo is missing: a 216-point keyboard at y 328 and a 0.25-second animation.
  CGRect keyboard = CGRectMake(0, 328, 320, 216);
  double duration = 0.25;
  if (auto info = note->userInfo().dictionary()) {
    // A hide keeps the default frame, so the layout after hiding still reserves 216 points below
    // the bar.
    if (note->name() != UIKeyboardWillHideNotification)
      keyboard = view()->convertRectFromView(
          CGRectValue(info->objectForKey(UIKeyboardFrameEndUserInfoKey)), nullptr);
    duration = info->objectForKey(UIKeyboardAnimationDurationUserInfoKey).doubleValue();
  }
  auto root = view();
  auto bar = root->viewWithTag(kBarTag);
  auto clear = root->viewWithTag(kClearTag);
  auto body = bodyTextView_;
  auto counter = restCountLabel_;
  const CGFloat barHeight = bar ? bar->frame().size.height : 44;
  // y is the bar's top. A 460-point root, a 44-point bar and a 216-point keyboard give 200.
  const CGFloat y = root->frame().size.height - barHeight - keyboard.size.height;
  UIView::animateWithDuration(duration, [bar, clear, body, counter, y]() {
    if (bar) {
      CGRect f = bar->frame();
      f.origin.y = y;
      bar->setFrame(f);
    }
    CGRect b = body->frame();
    // The text view runs from 44 down to 20 above the bar. In that example its height is 136, the
    // counter sits at y 180 and the clear button at 184.
    b.size.height = y - 64;
    body->setFrame(b);
    CGRect c = counter->frame();
    c.origin.y = b.size.height + 44;
    counter->setFrame(c);
    if (clear) {
      CGRect f = clear->frame();
      f.origin.y = b.size.height + 48;
      clear->setFrame(f);
    }
  });
}
