// The seminar question composer embedded in the seminar screens: a text area whose text always
// starts with a fixed prefix (the owner's default text, then "@" and the chosen host's name and
// a blank once a host is chosen), a counter of the 140 units left, a clear button, and a strip
// of the seminar's hosts and guests (the first guest is chosen at once).
//
// What callers rely on:
// - sendText posts the whole text as a seminar post (bus request 48, kind "1" for write types 0
//   and 1, "3" for 2) once a platform account is bound; unbound, the bind prompt, and the post
//   goes out when "bind_account_ok" 162 arrives.  A text over 140 units ("StatusTooLong") or
//   with nothing after the prefix ("NoWordError") is refused with a prompt and nothing is sent.
// - "seminar_send_data" 1 (the post succeeded) resets the text to the prefix.
// - saveStatus keeps the text after the prefix under "write_seminar_id_is_<id>"; setLastStr puts
//   it back (its kept leading blank dropped).  A text the storage will not take waits in the
//   store's memory (setLastStr finds it) and is written once the storage takes it; the reader
//   is told, once while the composer lives (draftNotice, which its screen asks before leaving).
//   On screen, it keeps the text so, without a word, a second after the reader stops typing and
//   as the app goes to the background or ends.
// - An edit inside the prefix puts the prefix back, keeping what was typed after it.
// Units: the weighted length every composer counts (NSGlobe::convertToInt).
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "UIKit/UIAlertView.h"
#include "UIKit/UITextView.h"
#include "core/DraftNotice.h"
#include "model/NSSHost.h"
#include "ui/framework/UIRecordBaseView.h"

class HXDownloadFile;
class UIImageView;
class UILabel;
class UIZMTextView;

class UIWriteView : public UIRecordBaseView, public UITextViewDelegate, public UIAlertViewDelegate {
  NS_CLASS(UIWriteView, UIRecordBaseView)
 public:
  static constexpr long kStripTag = 200;
  static constexpr long kClearTag = 202;
  static constexpr int kLimit = 140;
  static constexpr int kBindSend = 162;

  explicit UIWriteView(CGRect frame) : UIRecordBaseView(frame) {}
  ~UIWriteView() override;
  // initWithFrame: the text area, counter, clear button and strip, and the observers.
  static std::shared_ptr<UIWriteView> initWithFrame(CGRect frame);

  void initBodyText(const std::string& text);
  void setDefaultString(const std::string& text);
  void setHostList(std::vector<NSSHostPtr> hosts);
  void selectAction(const Value& button);
  void setLastStr(const Value& ignored = Value());
  // The current owner's draft in place of what is shown (a switch of owner).
  void showOwnersDraft();
  // Keeps the text after the prefix as the seminar's draft; false, and why, when the storage
  // would not take it (it waits in memory).
  bool saveStatus(int64_t eventId, NSErrorPtr* refused = nullptr);
  // How the screens that hold the composer keep its text as the reader leaves them.
  DraftNotice& draftNotice() { return draftNotice_; }
  // True when the post went out.
  bool sendText();
  // Keeps the text as the seminar's draft, then sends it; true when the post went out.  A text
  // the storage would not take waits in memory, and is said only if the post does not go out
  // (the content-server client) or, not sent, as the reader leaves the composer.
  bool keepAndSend();
  void hideKeyboard();
  void checkText();
  void clearAction(const Value& button);

  void bindAccountOk(const Value& notification);
  void updateEditView(const Value& notification);
  void keyboardWillShow(const Value& notification);
  void headImageFinished(const Value& request);

  bool textViewShouldBeginEditing(const std::shared_ptr<UITextView>&) override { return true; }
  bool textViewShouldEndEditing(const std::shared_ptr<UITextView>&) override { return true; }
  void textViewDidChangeSelection(const std::shared_ptr<UITextView>& textView) override;
  void textViewDidChange(const std::shared_ptr<UITextView>& textView) override;
  void alertViewDidDismissWithButtonIndex(const std::shared_ptr<UIAlertView>& alertView,
                                          long buttonIndex) override;
  void touchesBegan(const UITouchSet& touches, UIEvent* event) override;

  const std::string& defaultString() const { return defaultString_; }
  const std::optional<std::string>& userString() const { return userString_; }
  const std::vector<NSSHostPtr>& hostList() const { return hostList_; }
  int writeType() const { return writeType_; }
  void setWriteType(int type) { writeType_ = type; }
  int64_t eventId() const { return eventId_; }
  void setEventId(int64_t id) { eventId_ = id; }
  const std::shared_ptr<UIZMTextView>& bodyTextView() const { return bodyTextView_; }
  const std::shared_ptr<UILabel>& restCountLabel() const { return restCountLabel_; }
  const std::shared_ptr<UIImageView>& selectView() const { return selectView_; }

 private:
  void build();
  // defaultString + userString: the part the reader cannot edit, without its blank.
  std::string fixedPart() const;
  void showText(const std::string& text);

  std::shared_ptr<UIZMTextView> bodyTextView_;
  std::shared_ptr<UILabel> restCountLabel_;
  std::string defaultString_;
  std::optional<std::string> userString_;
  std::string inputString_;
  std::vector<NSSHostPtr> hostList_;
  int writeType_ = 0;
  int64_t eventId_ = 0;
  std::shared_ptr<UIImageView> selectView_;
  std::vector<std::shared_ptr<HXDownloadFile>> queue_;
  bool restoring_ = false;
  DraftNotice draftNotice_;
};
