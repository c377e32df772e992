// The comment, repost and reply composer.
//
// What callers rely on:
// - initWithType: 0 comment, 1 repost, 2 reply to a comment, 3 seminar comment, 4 seminar
//   repost.  Then setWeiboId, as needed setSourceComment, setRepostText, setEventId,
//   reSetTitle; push it; fill textV and, to put the insertion point in front, setSelectRang.
// - Sending posts one bus message on "globe_request" (15, 11, 17, 49 or 50 by kind; no sender:
//   the content-server client handles the reply), and a repost (11, or 50 for a seminar post)
//   after it when the same-time switch is on for a comment or a reply; then the screen closes
//   once: msgDelegate hears msgSendOk, "COMMENT_CALLBACK" is posted, it pops.
// - The text is remembered as the draft of that post (CommentDrafts: one per post, put away
//   per account on log-out): on send, and on 返回 once the reader has changed the text
//   (emptied, it forgets this post's draft; untouched, the draft stays); another post's draft
//   is never touched.  Reopened for the same post it comes back half a second after the
//   screen opens; the content-server client forgets it once the server took that text.  A draft the
//   storage will not take (full, or not writable) is said, waits in the store's memory (the
//   composer reopened finds it) and is written as soon as the storage takes it; 返回 then stays the
//   first time.  Open as the app goes to the background or ends, the composer keeps the draft
//   as 返回 would, without a word, and stays as it was.
// - The count is the weighted length (NSGlobe::convertToInt) against 140.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "UIKit/UIButton.h"
#include "UIKit/UILabel.h"
#include "core/DraftNotice.h"
#include "core/RequestType.h"
#include "screens/social/SelectDelegate.h"
#include "ui/framework/UIViewCtrl.h"
#include "ui/widgets/UIExpressionView.h"
#include "ui/widgets/UIZMTextView.h"

struct Comment;

class UIMsgViewCtrlDelegate {
 public:
  virtual ~UIMsgViewCtrlDelegate() = default;
  virtual void msgSendOk() {}
};

class UIMsgViewCtrl : public UIViewCtrl,
                      public UITextViewDelegate,
                      public SelectDelegate,
                      public SelectFriendDelegate,
                      public EmojiSelectDelegate {
  NS_CLASS(UIMsgViewCtrl, UIViewCtrl)
 public:
  static constexpr int kCommentType = 0;
  static constexpr int kRepostType = 1;
  static constexpr int kReplyType = 2;
  static constexpr int kSeminarCommentType = 3;
  static constexpr int kSeminarRepostType = 4;
  static constexpr long kTitleTag = 100, kSametimeLabelTag = 1010, kClearTag = 184,
                        kToolBarTag = 185;

  UIMsgViewCtrl();
  ~UIMsgViewCtrl() override;
  static std::shared_ptr<UIMsgViewCtrl> initWithType(int type);

  int type() const { return type_; }
  void reSetTitle(std::string title);
  const std::string& msgTitle() const { return title_; }
  void setWeiboId(int64_t id) { weiboId_ = id; }
  int64_t weiboId() const { return weiboId_; }
  void setSourceComment(std::shared_ptr<Comment> comment) { sourceComment_ = std::move(comment); }
  const std::shared_ptr<Comment>& sourceComment() const { return sourceComment_; }
  void setRepostText(std::string text) { repostText_ = std::move(text); }
  const std::string& repostText() const { return repostText_; }
  void setEventId(std::string id) { eventId_ = std::move(id); }
  const std::string& eventId() const { return eventId_; }
  int weibotype() const { return weibotype_; }
  void setWeibotype(int type) { weibotype_ = type; }
  void setMsgDelegate(std::weak_ptr<UIMsgViewCtrlDelegate> d) { msgDelegate_ = std::move(d); }
  bool bCommentAndRepost() const { return bCommentAndRepost_; }
  // The text view, made on first use.
  const std::shared_ptr<UIZMTextView>& textV();
  const std::shared_ptr<UILabel>& lable() const { return lable_; }
  const std::shared_ptr<UIButton>& sendButton() const { return sendButton_; }
  const std::shared_ptr<UIButton>& sametimeButton() const { return sametimeButton_; }
  NSRange rang() const { return rang_; }

  void setSelectRang(NSRange range);
  void checkText();
  void selectTopic(const std::string& text) override;
  // The tool bar's topic button: the topic picker.
  void openTopicPicker(const Value& sender);
  void selectAt(const Value& sender);
  void selectText(const std::string& text) override;
  void delectEmoji() override;
  bool respondsToSelector(std::string_view selector) const override {
    return UIViewCtrl::respondsToSelector(selector);
  }
  void selectExpression(const Value& sender);
  int getCurWeiboType() override { return weibotype_; }
  void sametimeChange();
  void cleanText(const Value& sender);
  void send(const Value& sender);
  void cancel(const Value& sender);
  void swipeAction(const Value& sender);
  void loadLocalData();
  // The current owner's draft of the post in place of what is shown (a switch of owner).
  void showOwnersDraft();
  void keyboardWillShow(const Value& notification);

  void textViewDidBeginEditing(const std::shared_ptr<UITextView>&) override;
  void textViewDidEndEditing(const std::shared_ptr<UITextView>&) override;
  void textViewDidChange(const std::shared_ptr<UITextView>&) override;
  void textViewDidChangeSelection(const std::shared_ptr<UITextView>&) override;

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;

 private:
  bool needsText() const {
    return type_ == kCommentType || type_ == kReplyType || type_ == kSeminarCommentType;
  }
  void showSametime();
  void post(RequestType type, std::vector<Value> data);
  // The messages of a send: the comment, reply or repost, and the repost the switch asks for.
  void sendMessages(const std::string& text);
  // Keeps the text and the switch as the post's draft, when the reader changed them or they go
  // out; false, with the refusal, when the storage would not take it.
  bool keepDraft(bool sending, NSErrorPtr* refused);

  int type_ = kCommentType;
  int weibotype_ = 0;
  std::string title_;
  int maxTextNum_ = 140;
  int64_t weiboId_ = 0;
  std::shared_ptr<Comment> sourceComment_;
  std::string repostText_;
  std::string eventId_;
  bool bCommentAndRepost_ = false;
  // The text view takes the keyboard once the screen has appeared (its view was loaded before
  // it was in a window, as when a screen fills in the text before pushing it).
  bool keyboardOnAppear_ = false;
  // Whether the reader changed the draft this visit (typed, inserted, deleted or cleared the
  // text, or turned the switch).
  bool edited_ = false;
  DraftNotice draftNotice_;
  std::weak_ptr<UIMsgViewCtrlDelegate> msgDelegate_;
  NSRange rang_{0, 0};
  std::shared_ptr<UIZMTextView> textV_;
  std::shared_ptr<UILabel> lable_;
  std::shared_ptr<UIExpressionView> emojiView_;
  std::shared_ptr<UIButton> sametimeButton_;
  std::shared_ptr<UIButton> sendButton_;
  std::shared_ptr<UIView> toolBarView_;
};
