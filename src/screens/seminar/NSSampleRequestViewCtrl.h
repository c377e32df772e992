// A company channel's product sample request: seven fields (company, contact, product model,
// address, position, e-mail, phone) turned into one line of request sent by SMS or e-mail to the
// sales desk.  The details are kept in the configuration store ("sameples_<tag>") while the save
// box is ticked, so that the next request goes with one tap.  Nothing goes to the content
// server.
//
// What callers rely on:
// - "点击申请新样品" checks the fields in tag order and reports the first failure only (the
//   phone last); "已保存用户信息一键申请" sends the stored details unchecked; "查询已申请样品"
//   does nothing.
// - The mail path leaves the request text on the general pasteboard as well; without in-app
//   texts it is left there and the reader is offered the system's messaging app.
// Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "UIKit/UIActionSheet.h"
#include "UIKit/UIAlertView.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UITextField.h"
#include "ui/framework/SendMailDelegate.h"
#include "ui/framework/UINavibarBaseViewCtrl.h"

class NSSampleRequestViewCtrl : public UINavibarBaseViewCtrl,
                                public UITextFieldDelegate,
                                public UIActionSheetDelegate,
                                public UIAlertViewDelegate,
                                public SendMailDelegate {
  NS_CLASS(NSSampleRequestViewCtrl, UINavibarBaseViewCtrl)
 public:
  static constexpr long kFormTag = 200;
  static constexpr long kFirstField = 11;
  static constexpr long kLastField = 17;
  static constexpr long kEmailField = 16;
  static constexpr long kPhoneField = 17;
  // The sales desk: the SMS composer's recipient and the number the system's messaging app is
  // opened on.
  static constexpr std::string_view kSalesSmsRecipient = "13816600521";
  static constexpr std::string_view kSalesSmsNumber = "13816600520";

  static std::shared_ptr<NSSampleRequestViewCtrl> initWithNibName(std::string nibName);

  // Exactly 11 characters, each a digit.
  static bool isMobilePhone(std::optional<std::string_view> text);
  // A whole-string match of [A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,4}.
  static bool isEmailAddress(std::optional<std::string_view> text);
  // The line sent: company, model, phone and e-mail in the request's sentence.
  static std::string requestText(std::string_view company, std::string_view model,
                                 std::string_view phone, std::string_view email);

  void viewDidLoad() override;
  void sampleBtn(const Value& sender);
  void saveBtn(const Value& sender);
  void readSample();
  void saveSample();
  void tapAction(const Value& sender);
  void cancel() override;

  bool textFieldShouldBeginEditing(const std::shared_ptr<UITextField>& field) override;
  bool textFieldShouldReturn(const std::shared_ptr<UITextField>& field) override;
  void actionSheetDidDismissWithButtonIndex(const std::shared_ptr<UIActionSheet>& sheet,
                                            long buttonIndex) override;
  void alertViewClickedButtonAtIndex(const std::shared_ptr<UIAlertView>& alert,
                                     long buttonIndex) override;
  void sendEmailOver(int result) override;

  bool isSave() const { return isSave_; }
  const std::shared_ptr<UIViewController>& mailVC() const { return mailVC_; }
  std::shared_ptr<UITextField> field(long tag);

 private:
  std::shared_ptr<UIScrollView> form();
  void showChoice();
  void removeGestures();

  bool isSave_ = true;
  std::shared_ptr<UIViewController> mailVC_;
};
