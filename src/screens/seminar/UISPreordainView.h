// A seminar's registration form, one table row: pre-registration for an upcoming seminar (three
// options to tick), booking the material of a live one, the information of an ended one, or (on
// the "更多" screen, status and tab 0) subscription to future seminars of the kind.  The reader
// registers by e-mail (field 11, button 110) or by the bound platform account (field 12, button
// 120); the choice goes to the server as bus request 56.
//
// What callers rely on:
// - A successful registration is remembered per seminar, status and tab ("email_already_key_…"
//   or "user_already_key_…" in the cache store, the other one cleared) and the form gives way to
//   a confirmation panel whose button shows the form again for one layout.
// - The option boxes and the typed e-mail address are kept per seminar ("UIYBButton_<id>_<tag>",
//   "email_key_…"); a box never stored reads as ticked.
// - Bad input is refused with a prompt and nothing is sent: "邮箱格式错误!" for an address that
//   is not one, "请您至少勾选一个选项!" when no pre-registration option is ticked.
// Main thread only; the head picture arrives on the main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "UIKit/UIGestureRecognizer.h"
#include "UIKit/UITextField.h"
#include "screens/seminar/UISeminarBaseView.h"

class HXDownloadFile;
class UIImageView;

class UISPreordainView : public UISeminarBaseView,
                         public UITextFieldDelegate,
                         public UIGestureRecognizerDelegate {
  NS_CLASS(UISPreordainView, UISeminarBaseView)
 public:
  static constexpr long kEmailTag = 11;
  static constexpr long kAccountTag = 12;
  static constexpr long kHeadTag = 20;
  static constexpr long kTipTag = 100;
  static constexpr int kBindAccount = 164;

  using UISeminarBaseView::UISeminarBaseView;
  ~UISPreordainView() override;

  void initLoadData() override;
  void readSample();
  void saveSample();
  void recordeAction(const Value& button);
  void recordeCallBack(const Value& reply);
  void recordeUserCallBack(const Value& reply);
  void reRecordAction(const Value& button);
  void saveBtn(const Value& box);
  std::optional<std::string> isComUserOrEmail();
  std::optional<std::string> isComUser() const;
  std::optional<std::string> isComEmailWithStr(const std::optional<std::string>& candidate) const;
  bool isSelectRepost(int tag) const;
  std::string getAlreadEmailKey() const;
  std::string getAlreadUserKey() const;
  void removeLastCom();
  static bool isEmailAddress(std::optional<std::string_view> text);
  void loadImageView(const std::shared_ptr<UIImageView>& imageView,
                     const std::shared_ptr<UITextField>& field);
  void requestUserInfoOk(const Value& reply);
  void finish(const Value& request);
  void bindAccountOk(const Value& notification) override;
  void cancelViewCtrl() override;
  void keyboardWillShow(const Value& notification);
  void moveContentOffset(const Value& field);
  void tapAction(const Value& recognizer);

  // ---- text fields and the tap recogniser
  bool textFieldShouldBeginEditing(const std::shared_ptr<UITextField>& field) override;
  bool textFieldShouldReturn(const std::shared_ptr<UITextField>& field) override;
  bool gestureRecognizerShouldBegin(const std::shared_ptr<UIGestureRecognizer>& g) override;

  // ---- table
  long tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>&, long) override {
    return 1;
  }
  CGFloat tableViewHeightForRowAtIndexPath(const std::shared_ptr<UITableView>&,
                                           const NSIndexPath&) override;
  std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(
      const std::shared_ptr<UITableView>& tableView, const NSIndexPath& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(const std::shared_ptr<UITableView>&,
                                        const NSIndexPath&) override {}

  const std::optional<std::string>& recordEmail() const { return recordEmail_; }
  void setRecordEmail(std::optional<std::string> e) { recordEmail_ = std::move(e); }

 private:
  std::string markKey(std::string_view name) const;
  std::string boxKey(int tag) const;
  std::shared_ptr<UITextField> field(long tag) const;
  std::shared_ptr<UIView> box(long tag) const;
  int boxState(long tag) const;
  CGFloat addContactGroups(const std::shared_ptr<UIView>& content, CGFloat y);
  CGFloat addOptions(const std::shared_ptr<UIView>& content, bool confirmation);

  std::shared_ptr<HXDownloadFile> request_;
  std::optional<std::string> recordEmail_;
  bool needReRcorde_ = false;
  std::shared_ptr<UITableViewCell> cell_;
};
