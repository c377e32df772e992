// One seminar post of the reader's own: a recommendation of the seminar to friends (send type 0,
// "推荐给好友", with an @ button for the friend picker) or a question to one host (send type 1,
// "向TA提问").  The text counts 140 units (NSGlobe::convertToInt: a Chinese character 1,
// printable ASCII a half each, line breaks nothing); a fixed default text cannot be edited away.
// "发送" posts the text (bus request 48, kind "3" for a recommendation, "1" for a question) and
// leaves; with the follow box ticked (it starts ticked, shown only to a reader who does not yet
// follow the service's official account; for a bound reader the platform is asked as the screen
// opens, and the box goes when it says the reader follows it) it also follows that account
// (request 25), and once the platform says the reader follows it ("already followed" included),
// remembers the reader's id under "AttendUserIdKey"; a follow that failed is told, and the box
// is offered again.  A text over 140 units
// ("StatusTooLong") or blank after the default text ("NoWordError") is refused with a prompt and
// nothing is sent.
// The text sent is the seminar's draft of its kind until the server takes it (the content-server
// client forgets it then): a send that fails keeps it, and the bar says so.  A question is kept
// per host ("write_seminar_id_is_<id>_ask_<host>", the host's platform id, or its name when it
// has none), so that a question to one host never replaces another's; one kept by an earlier
// version under the seminar's single question key ("..._ask") opens for the host it names and
// moves under that host.  返回 keeps what was typed as the draft too (a blank text forgets this
// host's).  A draft the storage will not take waits in memory, and the reader is told; 返回 then
// stays once, with the text.  Open as the app goes to the background or ends, the screen keeps
// the draft as 返回 would, without a word, and stays as it was.
// After the push the caller sets the host (a question), fills bodyTextView, sets the default
// text, calls checkText and then setLastStr, which puts back the draft.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "UIKit/UIAlertView.h"
#include "UIKit/UITextView.h"
#include "core/DraftNotice.h"
#include "ui/framework/UINavibarBaseViewCtrl.h"

class UIButton;
class UILabel;
class UIZMTextView;
class WBEngine;

class UISeminiarWriteViewCtrl : public UINavibarBaseViewCtrl,
                                public UITextViewDelegate,
                                public UIAlertViewDelegate {
  NS_CLASS(UISeminiarWriteViewCtrl, UINavibarBaseViewCtrl)
 public:
  static constexpr long kClearTag = 184;
  static constexpr long kBarTag = 185;
  static constexpr int kLimit = 140;

  ~UISeminiarWriteViewCtrl() override;
  void viewDidLoad() override;

  int sendType() const { return sendType_; }
  void setSendType(int type) { sendType_ = type; }
  int64_t eventId() const { return eventId_; }
  void setEventId(int64_t id) { eventId_ = id; }
  // Whom a question is asked of: the host's platform id, or its name when it has none.
  const std::string& hostKey() const { return hostKey_; }
  void setHostKey(std::string host) { hostKey_ = std::move(host); }
  // The text input (the view loads for it).
  const std::shared_ptr<UIZMTextView>& bodyTextView();
  const std::string& defaultString() const { return defaultString_; }
  void setDefaultString(std::string text) { defaultString_ = std::move(text); }
  bool hasAttended() const { return hasAttended_; }
  bool bAttendtion() const { return bAttendtion_; }
  const std::shared_ptr<UIButton>& sendButton() const { return sendButton_; }
  const std::shared_ptr<UILabel>& restCountLabel() const { return restCountLabel_; }

  bool isInAttendList() const;
  void setLastStr();
  // The current owner's draft in place of what is shown (a switch of owner).
  void showOwnersDraft();
  void checkText();
  void sendAction(const Value& button);
  void clearAction(const Value& button);
  void selectAt(const Value& button);
  void selectTopic(const std::string& text);
  void attendtionAction(const Value& button);
  void setSelectRang(NSRange) {}
  void keyboardWillShow(const Value& notification);
  // 返回: the text typed is kept as the draft first.
  void cancel() override;
  // Keeps the text as this seminar's draft (a blank text forgets it); false, and why, when the
  // storage would not take it (it waits in memory then).
  bool keepDraft(NSErrorPtr* refused = nullptr);

  bool textViewShouldBeginEditing(const std::shared_ptr<UITextView>&) override { return true; }
  bool textViewShouldEndEditing(const std::shared_ptr<UITextView>&) override { return true; }
  void textViewDidChangeSelection(const std::shared_ptr<UITextView>& textView) override;
  void textViewDidChange(const std::shared_ptr<UITextView>& textView) override;
  void alertViewDidDismissWithButtonIndex(const std::shared_ptr<UIAlertView>& alertView,
                                          long buttonIndex) override;

 private:
  // The draft of this kind (the cache store): the seminar's recommendation, or its question to
  // this host.
  std::string draftKey() const;
  // Where a question was kept before questions were kept per host (the seminar's one).
  std::string sharedQuestionKey() const;
  void followOfficialAccount();
  // Asks the platform whether the reader follows the official account already; the answer takes
  // the follow box away when so.
  void askWhetherFollowing();
  void followingAnswered(const Value& reply);
  // The follow a binding asked of the content server has ended: followed, the box goes;
  // otherwise the platform is asked.
  void officialFollowEnded();
  // The reader follows the official account: no box, and nothing followed with the send.
  void dropFollowBox();

  int sendType_ = 0;
  int64_t eventId_ = 0;
  std::string hostKey_;
  std::shared_ptr<UIZMTextView> bodyTextView_;
  std::shared_ptr<UIButton> sendButton_;
  std::shared_ptr<UILabel> restCountLabel_;
  std::weak_ptr<UIButton> followBox_;
  std::weak_ptr<UILabel> followLabel_;
  // The platform asked whether the reader follows the official account.
  std::shared_ptr<WBEngine> followCheck_;
  bool hasAttended_ = false;
  bool bAttendtion_ = false;
  std::string defaultString_;
  bool restoring_ = false;
  DraftNotice draftNotice_;
  // The text the opener put in, before a draft replaced it.
  std::optional<std::string> openedWith_;
};
