// One overlay view with three modes, chosen by how it is made:
//
// - The profile wizard (initWithFrame): asks the content server for its lists (bus type 81) and
//   shows three paged sections in a vertical scroll view: industry sectors and business types
//   (several choices each, with "全选"), job titles (one choice); each ends with "其它", which
//   asks for a text of the reader's own through the one-line input.  "开始体验" sends the
//   choice (bus type 82 with [",A,B", job, ",C"], also kept in the cache under "industrySector",
//   "jobtitle", "businesstype"); the answer's channels replace the reader's channels, and the
//   wizard slides out to the left in 1.0 s whatever the answer, then tells the application
//   delegate ("application_delegate", type 86).  An unreadable list reply is asked once more;
//   after the second the app shows "您的联网不成功，请稍后重试！" and ends through the delegate's
//   startClose 3.0 s later.  "enable" false in the reply removes the wizard at once.  A list
//   reply after the sections are built changes nothing.  No screen of the app opens it; a host
//   adds it to its view below its own bar, say at (0, 44, 320, 416).
// - The baby information form (UIChannelModifyView+Baby.cpp): the interest page alone
//   (initWithModifyView), the two-page registration form (initWithFormView, then
//   loadBaseInfoView) and the base information block of a host (initWithFormView, then
//   loadZiviBaseInfoView).  At most four interests; the answers go to the server (bus types 95
//   and 96) and the cache; the server's channel list is not applied.  No screen opens them.
// - The home screen's first-run guide bubble (initWithGuideView): a 156 × 106 picture at
//   (150, 190) (on a 568-point screen 290 points above the bottom) that points the reader at
//   the menu bar.  It alternates the pictures "guideHome1" and "guideHome2" every 1.0 s and goes
//   away by itself 3 s after it was made, or at once on a tap.
//
// The wizard and the form record their showing as a page view.  Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScrollView.h"
#include "core/RequestType.h"
#include "screens/account/UIInputViewCtrl.h"
#include "ui/framework/UIRecordBaseView.h"
#include "ui/widgets/UISwitchView.h"

class NSTimer;
class UIButton;
class UIDatePicker;
class UIToolbar;
class UIYBButton;

class UIChannelModifyView : public UIRecordBaseView,
                            public UIInputViewCtrlDelegate,
                            public UIScrollViewDelegate,
                            public UISwitchViewDelegate,
                            public UISegCtrlSwitchViewDelegate {
  NS_CLASS(UIChannelModifyView, UIRecordBaseView)
 public:
  // ---- the guide bubble
  static constexpr double kFlipSeconds = 1.0;
  static constexpr double kShownSeconds = 3.0;

  // ---- the wizard
  // The check mark on a chosen sector or business button.
  static constexpr long kCheckTag = 1000;
  // The sections' paged scroll views; their page controls carry the tag + 3.
  static constexpr long kSectorsTag = 1001;
  static constexpr long kJobsTag = 1002;
  static constexpr long kBusinessTag = 1003;
  static constexpr long kPageControlOffset = 3;
  static constexpr double kSlideSeconds = 1.0;
  static constexpr double kCloseDelay = 3.0;
  inline static const std::string kOther = "其它";
  inline static const std::string kMissingChoice = "请选择关注领域、经营类别和工作信息!";
  inline static const std::string kNoConnection = "您的联网不成功，请稍后重试！";

  // ---- the baby form
  static constexpr long kDatePickerTag = 1020;
  static constexpr long kDateBarTag = 1021;
  static constexpr long kBirthdayTag = 1022;
  static constexpr long kInterestFrameTag = 1023;
  static constexpr long kSkipTag = 1024;
  static constexpr long kGoOnTag = 1025;
  static constexpr long kFirstInterestTag = 1026;
  static constexpr long kGenderTag = 1040;
  static constexpr long kPregnancyTag = 1041;
  static constexpr long kDueDateTag = 1042;
  static constexpr int kMaxInterests = 4;
  // Where the form's two buttons stand below page 1.
  static constexpr CGFloat kFormButtonsY = 347;
  inline static const std::vector<std::string> kDefaultInterests = {
      "孕期知识", "婴幼儿护理", "亲子教育", "健康育儿", "营养生活"};
  inline static const std::string kTooManyInterests = "您最多可勾选4个内容!";
  inline static const std::string kIncomplete = "请您填写完整资料!";
  inline static const std::string kNoInterest = "请您至少选择1个!";
  inline static const std::string kOverFourInterests = "请您最多可以选择4个!";

  explicit UIChannelModifyView(CGRect frame = CGRectZero);
  ~UIChannelModifyView() override;

  // ---- making
  // initWithFrame: the wizard; sends its list request.
  static std::shared_ptr<UIChannelModifyView> initWithFrame(CGRect frame);
  // initWithGuideView: the bubble, its picture and its two timers.
  static std::shared_ptr<UIChannelModifyView> initWithGuideView();
  // initWithModifyView: the interest page alone, for a host that saves with startSaveInfo.
  static std::shared_ptr<UIChannelModifyView> initWithModifyView(CGRect frame);
  // An empty form (its scroll view only) for loadBaseInfoView or loadZiviBaseInfoView.
  static std::shared_ptr<UIChannelModifyView> initWithFormView(CGRect frame);

  // ---- the wizard
  void loadSetupInfo();
  void setupCallBack(const Value& reply);
  void addServerNewChannel(const std::vector<std::string>& titles);
  void addNewBusiness(const std::vector<std::string>& titles);
  void addNewServerWork(const std::vector<std::string>& titles);
  void channelSelect(const Value& sender);
  void channelBusiSelect(const Value& sender);
  void workSelect(const Value& sender);
  void selectAllAction(const Value& sender);
  void selectBusiAllAction(const Value& sender);
  void returnInputText(const std::string& text, int type) override;
  void startAction(const Value& sender);
  void setupInfoCallBack(const Value& reply);
  // Slides the view out to the left, then RemoveSelfView.
  void disMissView();
  // Clears isStart, tells the application delegate, leaves the superview.
  void RemoveSelfView();
  void scrollViewDidEndDecelerating(const std::shared_ptr<UIScrollView>& scrollView) override;

  // ---- the baby form
  void loadLocalZiViInfo();
  void loadZiViInfo();
  void ziviInfoCallBack(const Value& reply);
  void loadFavWithArray(const std::vector<std::string>& titles);
  bool changeSwitch(UISwitchView& view) override;
  // Saves the interests for the host, which hears `callBack` after a good answer.
  void startSaveInfo(const std::weak_ptr<NSObject>& host, Selector callBack);
  void ziviSaveInfoCallBack(const Value& reply);
  void loadZiviBaseInfoView();
  void startZiViSaveInfo(const std::weak_ptr<NSObject>& host, Selector callBack);
  void ziviBaseSelectInfoCallBack(const Value& reply);
  void loadBaseInfoView();
  void goOnAction(const Value& sender);
  void loadFavInfoView();
  void lastAction(const Value& sender);
  void goOuntAction(const Value& sender);
  void ziviSelectInfoCallBack(const Value& reply);
  void segCtrlChange(UISegCtrlSwitchView& view) override;
  void tapDateAction(const Value& sender);
  void tapChuShengDateAction(const Value& sender);
  void sureAction(const Value& sender);
  void meiChuShengSureAction(const Value& sender);
  void cancelAction(const Value& sender);

  // ---- the guide bubble
  const std::shared_ptr<UIImageView>& imageView() const { return imageView_; }
  // The picture shown: 1 or 2.
  int picture() const { return picture_; }
  // Stops both timers and leaves the screen.
  void dismiss();
  void touchesEnded(const UITouchSet& touches, UIEvent* event) override;

  // ---- state
  const std::shared_ptr<UIScrollView>& mainScrollView() const { return mainScrollView_; }
  const std::vector<std::string>& mArray() const { return mArray_; }
  bool isStart() const { return isStart_; }
  int loadNum() const { return loadNum_; }
  int lastWorkIndex() const { return lastWorkIndex_; }
  CGFloat mStarty() const { return mStarty_; }
  // The sections' scroll views and the start button (null before the list reply built them).
  std::shared_ptr<UIScrollView> sectorsView() const { return sectors_.lock(); }
  std::shared_ptr<UIScrollView> businessView() const { return business_.lock(); }
  std::shared_ptr<UIScrollView> jobsView() const { return jobs_.lock(); }
  std::shared_ptr<UIButton> startButton() const { return startButton_.lock(); }
  // The interest frame (tag 1023) and the date picker, while they show.
  std::shared_ptr<UIImageView> interestFrame() const { return interestFrame_.lock(); }
  std::shared_ptr<UIDatePicker> datePicker() const { return datePicker_.lock(); }

 private:
  enum class Section { Sectors, Business, Jobs };
  void addSection(Section section, const std::vector<std::string>& titles);
  std::shared_ptr<UIScrollView> sectionView(Section section) const;
  int& countOf(Section section);
  // Toggles a sector or business button, or asks for the text of an unchosen "其它".
  void toggleChoice(Section section, const std::shared_ptr<UIYBButton>& button);
  void openInput(int type);
  static std::vector<std::shared_ptr<UIYBButton>> buttonsOf(const std::shared_ptr<UIView>& view);
  static std::shared_ptr<UIYBButton> buttonWithTag(const std::shared_ptr<UIView>& view, long tag);
  static void addCheck(const std::shared_ptr<UIYBButton>& button);
  static void removeCheck(const std::shared_ptr<UIYBButton>& button);
  static void showJobChoice(const std::shared_ptr<UIYBButton>& button, bool chosen);
  void closeApplication();
  void ask(RequestType type, Value data, void (UIChannelModifyView::*reply)(const Value&),
           const char* name);
  void flip();

  // The baby form's pieces.
  std::shared_ptr<UIImageView> makeInterestFrame(CGFloat top, bool withBack);
  std::vector<std::shared_ptr<UISwitchView>> interestSwitches() const;
  // The chosen titles, each followed by a comma, and every switch's value; nothing when the
  // interest frame is missing.
  std::optional<std::pair<std::string, std::vector<bool>>> collectInterests() const;
  // Shows the prompt and answers false when the count is out of bounds.
  static bool interestCountAllowed(const std::vector<bool>& chosen);
  std::shared_ptr<UILabel> dateLabel(CGRect frame, bool birthday);
  std::shared_ptr<UIButton> formButton(long tag, CGRect frame, const std::string& background,
                                       const std::string& title, bool pink, Selector action);
  void textAction(bool birthday);
  void closeDatePicker();
  std::string pickedDate() const;
  void moveFormButtons(CGFloat y);

  // The wizard's state.
  int lastWorkIndex_ = -1;
  int workCount_ = 0;
  int channelCount_ = 0;
  int busiCount_ = 0;
  CGFloat mStarty_ = 0;
  std::shared_ptr<UIScrollView> mainScrollView_;
  int loadNum_ = 0;
  bool isStart_ = false;
  std::vector<std::string> mArray_;
  std::weak_ptr<NSObject> viewCtrl_;
  Selector callBack_;
  std::weak_ptr<UIScrollView> sectors_, business_, jobs_;
  std::weak_ptr<UIButton> startButton_;

  // The baby form's views.
  std::weak_ptr<UIImageView> interestFrame_;
  std::weak_ptr<UILabel> birthdayLabel_;
  std::weak_ptr<UILabel> dueDateLabel_;
  std::weak_ptr<UISegCtrlSwitchView> genderRow_;
  std::weak_ptr<UISegCtrlSwitchView> pregnancyRow_;
  std::weak_ptr<UIButton> skipButton_;
  std::weak_ptr<UIButton> goOnButton_;
  std::weak_ptr<UIDatePicker> datePicker_;
  std::weak_ptr<UIToolbar> dateBar_;

  // The guide bubble's.
  std::shared_ptr<UIImageView> imageView_;
  std::shared_ptr<NSTimer> flipTimer_;
  std::shared_ptr<NSTimer> endTimer_;
  int picture_ = 1;
  bool isGuide_ = false;
};
