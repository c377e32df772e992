// The status composer: a new post with one photo, #topics#, @friends and emoticons; a share or
// a recommendation with a pre-filled text; a topic post; feedback.
//
// What callers rely on:
// - initWithType: 0 new post, 1 share, 3 topic (setDefaultString with the topic name before
//   the push), 10 pre-filled share (no draft), 11 feedback, 13 feedback with a contact field.
//   Then push it; then setTitle, the text view's setText, setDefaultString with a fixed prefix
//   (types 1 and 10), and checkText when the text was filled.
// - The count is the weighted length (NSGlobe::convertToInt) against 140 (500 for feedback).
// - Sending posts one bus message on "globe_request" (12 text, 13 text and JPEG, 59 feedback)
//   and pops at once; the content-server client reports the result and clears the draft.
// - Drafts live in the user defaults: "write_text_key" and "write_image_key" (types below
//   10), "write_text_key_user_feed_back" (11 and 13).  A draft the storage will not take (full,
//   or not writable) waits in the defaults' memory and is written as soon as the storage takes
//   it (PendingWrites), and the reader is told: "返回" then keeps the composer open once, with
//   the text, and a second "返回" leaves.  Open as the app goes to the background or ends, the
//   composer keeps its draft as "返回" would, without a word, and stays as it was.
// - The photo comes from the image picker (the camera is offered only when available) and is
//   scaled and re-encoded by the "upload_image_key" setting.
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "UIKit/UIButton.h"
#include "UIKit/UIImagePickerController.h"
#include "UIKit/UILabel.h"
#include "UIKit/UITextField.h"
#include "core/DraftNotice.h"
#include "screens/social/SelectDelegate.h"
#include "screens/social/UIPhotoDelectViewCtrl.h"
#include "ui/framework/UIViewCtrl.h"
#include "ui/widgets/UIExpressionView.h"
#include "ui/widgets/UIZMTextView.h"

class UITabWriteViewCtrl : public UIViewCtrl,
                           public UITextViewDelegate,
                           public UIZMTextViewDelegate,
                           public EmojiSelectDelegate,
                           public SelectDelegate,
                           public SelectFriendDelegate,
                           public UIImagePickerControllerDelegate,
                           public DeleteDelegate {
  NS_CLASS(UITabWriteViewCtrl, UIViewCtrl)
 public:
  static constexpr long kTopBarTag = 189, kTitleTag = 188, kClearTag = 184, kToolBarTag = 185,
                        kFrameTag = 191, kTopicTitleTag = 192, kContactFrameTag = 193,
                        kContactFieldTag = 194;
  static constexpr int kNewStatus = 0, kShare = 1, kTopic = 3, kPrefilled = 10, kFeedback = 11,
                       kFeedbackWithContact = 13;

  UITabWriteViewCtrl();
  ~UITabWriteViewCtrl() override;
  static std::shared_ptr<UITabWriteViewCtrl> initWithType(int type);

  int type() const { return type_; }
  int maxTextNum() const { return maxTextNum_; }
  void setTitle(std::string title) override;
  const std::string& defaultString() const { return defaultString_; }
  void setDefaultString(std::string text) { defaultString_ = std::move(text); }
  const std::shared_ptr<UIZMTextView>& bodyTextView() const { return bodyTextView_; }
  const std::shared_ptr<UIButton>& photoView() const { return photoView_; }
  const std::shared_ptr<UILabel>& restCountLabel() const { return restCountLabel_; }
  const std::shared_ptr<UIButton>& rightBtn() const { return rightBtn_; }
  const std::shared_ptr<UIImage>& postImage() const { return postImage_; }
  const std::shared_ptr<UIExpressionView>& emojiView() const { return emojiView_; }
  NSRange rang() const { return rang_; }

  void checkText();
  void selectTopic(const std::string& text) override;
  void selectText(const std::string& text) override;
  void delectEmoji() override;
  bool respondsToSelector(std::string_view selector) const override {
    return UIViewCtrl::respondsToSelector(selector);
  }
  void touchMoved() override;
  void imageDidDeleted(const std::shared_ptr<UIImage>& image) override;

  // Buttons.
  void cancelSend();
  void sendStatus();
  void btnClear(const Value& sender);
  void openImage(const Value& sender);
  void selectPicture();
  void selectCamera();
  void selectTalk();
  void selectAt();
  void selectFace();

  // The photo as the upload setting wants it: at most 640, 384 or 256 wide, JPEG-encoded at
  // the upload quality and decoded again.  Null for no picture.
  static std::shared_ptr<UIImage> bressImage(const std::shared_ptr<UIImage>& image);
  // The upload quality as a JPEG quality fraction.
  static float uploadQuality();

  void imagePickerControllerDidFinishPickingMediaWithInfo(
      const std::shared_ptr<UIImagePickerController>& picker, const Value& info) override;
  void imagePickerControllerDidCancel(
      const std::shared_ptr<UIImagePickerController>& picker) override;

  void textViewDidBeginEditing(const std::shared_ptr<UITextView>&) override;
  void textViewDidEndEditing(const std::shared_ptr<UITextView>&) override;
  void textViewDidChange(const std::shared_ptr<UITextView>&) override;
  void textViewDidChangeSelection(const std::shared_ptr<UITextView>&) override;

  void keyboardWillShow(const Value& notification);
  // Saves the draft (as it goes out, when sending); false, and why, when the storage would not
  // take it (it waits in memory then).
  bool saveStatus(bool sending = false, NSErrorPtr* refused = nullptr);
  void restoreStatus();
  // The current owner's draft in place of what is shown (a switch of owner).
  void showOwnersDraft();

  void loadView() override;
  void viewDidLoad() override;
  // Back from the photo picker or the photo preview: drafts are written again.
  void viewWillAppear(bool animated) override;
  // The first time: the text view takes the keyboard.
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

 private:
  bool standard() const {
    return type_ != kTopic && type_ != kFeedback && type_ != kFeedbackWithContact;
  }
  bool feedback() const { return type_ == kFeedback || type_ == kFeedbackWithContact; }
  void loadViewData();
  // loadViewData's steps, in their order.
  std::shared_ptr<UIImageView> makeTopBar();
  CGRect addWritingFrame(CGFloat K, std::string& placeholder);
  void addBodyTextView(CGRect frame, const std::string& placeholder);
  void addToolBar(CGFloat K);
  std::shared_ptr<UIButton> barButton(const std::string& title, const std::string& image,
                                      CGRect frame);
  std::shared_ptr<UIButton> toolButton(const std::string& image, const std::string& pressed,
                                       CGFloat x, void (UITabWriteViewCtrl::*action)(),
                                       const char* name);
  std::string fullText() const;
  void attach(const std::shared_ptr<UIImage>& image);
  void placeTopicButtons();
  void presentPicker(UIImagePickerControllerSourceType source);
  void keepPrefix();
  void setSendEnabled(bool enabled);

  std::shared_ptr<UIZMTextView> bodyTextView_;
  std::shared_ptr<UIButton> photoView_;
  std::shared_ptr<UILabel> restCountLabel_;
  std::shared_ptr<UIExpressionView> emojiView_;
  std::shared_ptr<UIImage> postImage_;
  // The picture the saved draft holds and its stored bytes: kept as they are while it stays (a
  // picture encoded again would read as another).
  std::shared_ptr<UIImage> keptImage_;
  std::string keptImageBytes_;
  NSRange rang_{0, 0};
  std::string textString_;
  bool needToSave_ = false;
  DraftNotice draftNotice_;
  std::shared_ptr<UIButton> rightBtn_;
  std::string defaultString_;
  std::string topicName_;
  std::string title_;
  int maxTextNum_ = 140;
  int type_ = kNewStatus;
  std::shared_ptr<UIView> toolBar_;
  std::vector<std::shared_ptr<UIButton>> topicButtons_;
  bool fixingPrefix_ = false;
  bool keyboardOnAppear_ = false;
};
