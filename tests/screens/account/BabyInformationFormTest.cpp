// The baby information form hosted below a bar at (0, 44, 320, 416), as a host would show it
// (no screen of the app opens it), against the local content server: the two-page
// registration form with its date picker, at most four interests, born or not born, skipping;
// the interest page alone with its host's call-back; the host's base information block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/NSBundle.h"
#include "Foundation/NSDate.h"
#include "QuartzCore/CALayer.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIDatePicker.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "core/NSConfig.h"
#include "core/StoredKeys.h"
#include "core/UIBkImageView.h"
#include "model/NSLoginData.h"
#include "screens/account/ProfileTestSupport.h"
#include "screens/account/UIChannelModifyView.h"
#include "support/ui/GoldenImage.h"
#include "ui/framework/UIYBToolBar.h"
#include "ui/widgets/UISwitchView.h"

namespace {

using zept::server::EndpointScript;

// A host that counts its call-backs.
struct Host : NSObject {
  int called = 0;
  Selector callBack() {
    std::weak_ptr<Host> weak = std::static_pointer_cast<Host>(shared_from_this());
    return freeSelector("saved", [weak](const Value&) {
      if (auto self = weak.lock()) ++self->called;
    });
  }
};

class BabyInformationFormTest : public profiletest::ProfileScreenTest {
 protected:
  void SetUp() override {
    ProfileScreenTest::SetUp();
    bus = BusRecorder::observing({kApplicationDelegate, kNewChannelsAdded, kChannelRefresh});
  }

  // The form below a host's bar.
  std::shared_ptr<UIChannelModifyView> hostForm() {
    showHost();
    form = UIChannelModifyView::initWithFormView(CGRectMake(0, 44, 320, 416));
    root->view()->addSubview(form);
    return form;
  }
  void showHost() {
    root->view()->setBackgroundColor(UIColor::whiteColor());
    auto bar = std::make_shared<UIImageView>(CGRectMake(0, 0, 320, 44));
    bar->setImage(UIImage::imageNamed("topBar"));
    root->view()->addSubview(bar);
  }
  void settle() {
    ScreenDriver::wait(0.4);
    window->layoutIfNeeded();
  }
  bool tapSwitch(std::string_view title) {
    bool tapped = ScreenDriver::tapIdentifier(title);
    settle();
    return tapped;
  }
  static bool on(std::string_view title) {
    auto s = std::dynamic_pointer_cast<UISwitchView>(ScreenDriver::findIdentifier(title));
    return s && s->isSelect();
  }
  static std::string labelText(std::string_view identifier) {
    auto l = std::dynamic_pointer_cast<UILabel>(ScreenDriver::findIdentifier(identifier));
    return l ? l->text() : "(none)";
  }
  // Opens the picker from a date label and picks the day by tapping the wheels' rows, from
  // today (2013-01-01 on the test clock).
  void pick(std::string_view label, int yearsBack, int monthsOn) {
    ASSERT_TRUE(ScreenDriver::tapIdentifier(label));
    settle();
    auto picker = form->datePicker();
    ASSERT_TRUE(picker);
    CGRect r = picker->convertRectToView(picker->bounds(), static_cast<const UIView*>(nullptr));
    CGFloat middle = CGRectGetMidY(r);
    for (int i = 0; i < yearsBack; ++i) {
      ScreenDriver::tap(CGPointMake(60, middle - UIDatePicker::kRowHeight));
      settle();
    }
    for (int i = 0; i < monthsOn; i += 2) {
      int rows = std::min(2, monthsOn - i);
      ScreenDriver::tap(CGPointMake(175, middle + rows * UIDatePicker::kRowHeight));
      settle();
    }
  }
  static std::string cached(std::string_view key) {
    return NSConfig::readCacheValueWithKey(key).description();
  }

  std::shared_ptr<UIChannelModifyView> form;
  std::shared_ptr<BusRecorder> bus;
};

TEST_F(BabyInformationFormTest, ABornBabysFormSendsTheBirthdayTheGenderAndUpToFourInterests) {
  NSConfig::setCacheArray(
      Value::arrayOf({Value("A"), Value("B"), Value("C"), Value("D"), Value("E")}),
      kZiviInfoStrKey);
  auto before = catalogue();
  hostForm()->loadBaseInfoView();
  settle();
  std::string dump = form->dump();
  EXPECT_NE(dump.find("text=\"基本资料\""), std::string::npos) << dump;
  auto goOn = ScreenDriver::findText("继续注册");
  ASSERT_TRUE(goOn);
  EXPECT_EQ(goOn->frame(), CGRectMake(170, 347, 140, 40));
  EXPECT_EQ(ScreenDriver::findText("跳过注册")->frame(), CGRectMake(10, 347, 140, 40));

  // Incomplete: nothing, then a gender without a birthday.
  ASSERT_TRUE(ScreenDriver::tapText("继续注册"));
  EXPECT_EQ(ShownFeedback::shownPrompt(), "请您填写完整资料!");
  ShownFeedback::dismissPrompt();
  ASSERT_TRUE(tapSwitch("男"));
  ASSERT_TRUE(ScreenDriver::tapText("继续注册"));
  EXPECT_EQ(ShownFeedback::shownPrompt(), "请您填写完整资料!");
  ShownFeedback::dismissPrompt();

  // The birthday from the picker: at the bottom of the screen, 1900 to 2099, today first.
  pick("birthday", 1, 4);
  auto picker = form->datePicker();
  EXPECT_EQ(picker->datePickerMode(), UIDatePickerMode::Date);
  EXPECT_EQ(picker->convertRectToView(picker->bounds(), static_cast<const UIView*>(nullptr)),
            CGRectMake(0, 264, 320, 216));
  NSDateFormatter day;
  day.setDateFormat("yyyy-MM-dd");
  EXPECT_EQ(day.stringFromDate(*picker->minimumDate()), "1900-01-01");
  EXPECT_EQ(day.stringFromDate(*picker->maximumDate()), "2099-01-01");
  EXPECT_EQ(day.stringFromDate(picker->date()), "2012-05-01");
  window->layoutIfNeeded();
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "baby-form-date")) << form->dump();
  // Its bar is the app's tool bar: the theme's tool-bar picture under its buttons.
  auto bar =
      std::dynamic_pointer_cast<UIYBToolBar>(form->viewWithTag(UIChannelModifyView::kDateBarTag));
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(bar->themeLayer());
  EXPECT_EQ(bar->themeLayer()->contents(),
            UIImage::imageNamed(UIBkImageView::tabBarThemeImage())->CGImage());
  // A second tap on the date while the picker shows does nothing.
  ASSERT_TRUE(ScreenDriver::tapIdentifier("birthday"));
  EXPECT_EQ(form->datePicker(), picker);
  ASSERT_TRUE(ScreenDriver::tapText("确定"));
  settle();
  EXPECT_FALSE(form->datePicker());
  EXPECT_EQ(labelText("birthday"), "2012-05-01");

  // Page 2: the interests, at most four.
  ASSERT_TRUE(ScreenDriver::tapText("继续注册"));
  settle();
  EXPECT_TRUE(ScreenDriver::findText("开始体验"));
  for (const char* title : {"A", "B", "C", "D"}) ASSERT_TRUE(tapSwitch(title));
  ASSERT_TRUE(tapSwitch("E"));
  EXPECT_FALSE(on("E"));
  EXPECT_EQ(ShownFeedback::shownPrompt(), "您最多可勾选4个内容!");
  ShownFeedback::dismissPrompt();
  for (const char* title : {"C", "D"}) ASSERT_TRUE(tapSwitch(title));
  EXPECT_EQ(ShownFeedback::shownPrompt(), "");
  EXPECT_TRUE(on("A") && on("B") && !on("C") && !on("D"));
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "baby-form-interests")) << form->dump();

  // Sent; "3" until the answer, whose channels are not applied.
  content.script("/Profile/ProfileRegister.aspx",
                 EndpointScript::delayed(std::chrono::milliseconds(300)));
  ASSERT_TRUE(ScreenDriver::tapText("开始体验"));
  auto sent = requests->of(RequestType::BabyBaseInfo);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(BusRecorder::texts(sent[0].data),
            (std::vector<std::string>{"A,B,", "2012-05-01", "男"}));
  EXPECT_EQ(sent[0].action, "ziviSelectInfoCallBack:");
  EXPECT_EQ(cached(kUserSetupInfoKey), "3");
  EXPECT_EQ(cached(kInterestKey), "A,B,");
  EXPECT_EQ(cached("xingbie"), "男");
  EXPECT_EQ(cached("shengri"), "2012-05-01");
  EXPECT_EQ(NSConfig::readCacheArrarWithKey(kZiviInfoSelectKey),
            Value::arrayOf({Value(true), Value(true), Value(false), Value(false), Value(false)}));
  ASSERT_TRUE(MainLoop::runUntil([&] { return cached(kUserSetupInfoKey) != "3"; }));
  EXPECT_EQ(cached(kUserSetupInfoKey), "1");
  MainLoop::advance(1.1);
  EXPECT_FALSE(form->superview());
  EXPECT_EQ(bus->count(kApplicationDelegate, 86), 1);
  EXPECT_EQ(bus->count(kNewChannelsAdded), 0);
  EXPECT_EQ(catalogue(), before);
}

TEST_F(BabyInformationFormTest, BornAndNotBornExcludeEachOtherAndAnExpectingFormSaysNotBorn) {
  auto page = hostForm();
  page->loadBaseInfoView();
  // Without cached titles the server's, with "其它" last.
  page->loadZiViInfo();
  ASSERT_TRUE(MainLoop::runUntil([&] { return !page->mArray().empty(); }));
  EXPECT_EQ(page->mArray(),
            (std::vector<std::string>{"孕期保健", "新生儿护理", "辅食营养", "早期教育", "其它"}));
  settle();

  pick("birthday", 0, 0);
  ASSERT_TRUE(ScreenDriver::tapText("确定"));
  ASSERT_TRUE(tapSwitch("女"));
  EXPECT_EQ(labelText("birthday"), "2013-01-01");
  // "备孕中" clears both; a birthday afterwards clears "备孕中".
  ASSERT_TRUE(tapSwitch("备孕中"));
  EXPECT_TRUE(on("备孕中") && !on("女"));
  EXPECT_EQ(labelText("birthday"), "");
  pick("birthday", 1, 0);
  ASSERT_TRUE(ScreenDriver::tapText("确定"));
  settle();
  EXPECT_FALSE(on("备孕中"));
  EXPECT_EQ(labelText("birthday"), "2012-01-01");
  // "取消" leaves the date as it was.
  pick("birthday", 2, 0);
  ASSERT_TRUE(ScreenDriver::tapText("取消"));
  settle();
  EXPECT_FALSE(form->datePicker());
  EXPECT_EQ(labelText("birthday"), "2012-01-01");

  ASSERT_TRUE(tapSwitch("孕期中"));
  ASSERT_TRUE(ScreenDriver::tapText("继续注册"));
  settle();
  // Back to page 1 and on again: the buttons follow.
  ASSERT_TRUE(ScreenDriver::tapText("上一步"));
  settle();
  EXPECT_FALSE(form->interestFrame());
  EXPECT_EQ(ScreenDriver::findText("继续注册")->frame(), CGRectMake(170, 347, 140, 40));
  ASSERT_TRUE(ScreenDriver::tapText("继续注册"));
  settle();
  ASSERT_TRUE(ScreenDriver::tapText("开始体验"));
  EXPECT_EQ(ShownFeedback::shownPrompt(), "请您至少选择1个!");
  ShownFeedback::dismissPrompt();
  for (const char* title : {"新生儿护理", "其它"}) ASSERT_TRUE(tapSwitch(title));
  // Offline (network status 0): the network prompt, nothing sent.
  NSGlobe::getEngine()->setCurNetStatus(0);
  ASSERT_TRUE(ScreenDriver::tapText("开始体验"));
  EXPECT_EQ(ShownFeedback::shownPrompt(), NSLocalizedString("NetworkError"));
  ShownFeedback::dismissPrompt();
  EXPECT_TRUE(requests->of(RequestType::BabyBaseInfo).empty());
  NSGlobe::getEngine()->setCurNetStatus(1);
  content.script("/Profile/ProfileRegister.aspx",
                 EndpointScript::replyWith(R"({"ResultBoolean":false,"ResultCode":1})"));
  ASSERT_TRUE(ScreenDriver::tapText("开始体验"));
  EXPECT_EQ(BusRecorder::texts(requests->of(RequestType::BabyBaseInfo).at(0).data),
            (std::vector<std::string>{"新生儿护理,其它,", "孕期中", "未出生"}));
  // No channels in the answer: "2", and the form still goes.
  ASSERT_TRUE(MainLoop::runUntil([&] { return cached(kUserSetupInfoKey) == "2"; }));
  MainLoop::advance(1.1);
  EXPECT_FALSE(form->superview());
}

TEST_F(BabyInformationFormTest, SkippingIsRecordedAndTheFormGoes) {
  hostForm()->loadBaseInfoView();
  settle();
  ASSERT_TRUE(ScreenDriver::tapText("跳过注册"));
  EXPECT_EQ(NSConfig::readValueWithKey(kUserInfoGoOutKey).description(), "1");
  MainLoop::advance(1.1);
  EXPECT_FALSE(form->superview());
  EXPECT_EQ(bus->count(kApplicationDelegate, 86), 1);
}

TEST_F(BabyInformationFormTest, TheInterestPageAloneSavesForItsHost) {
  auto host = std::make_shared<Host>();
  // The usual titles without a cached list; the cached choice ticks them again.
  NSConfig::setCacheArray(Value::arrayOf({Value(false), Value(true)}), kZiviInfoSelectKey);
  showHost();
  form = UIChannelModifyView::initWithModifyView(CGRectMake(0, 120, 320, 310));
  root->view()->addSubview(form);
  settle();
  EXPECT_EQ(form->mArray(), UIChannelModifyView::kDefaultInterests);
  EXPECT_EQ(NSConfig::readCacheArrarWithKey(kZiviInfoStrKey).count(), 5u);
  EXPECT_EQ(form->interestFrame()->frame(), CGRectMake(9, 10, 302, 254));
  EXPECT_TRUE(on("婴幼儿护理"));
  EXPECT_FALSE(on("孕期知识"));

  ASSERT_TRUE(tapSwitch("婴幼儿护理"));
  form->startSaveInfo(host, host->callBack());
  EXPECT_EQ(ShownFeedback::shownPrompt(), "请您至少选择1个!");
  ShownFeedback::dismissPrompt();
  EXPECT_TRUE(requests->of(RequestType::SaveBabyInterests).empty());

  for (const char* title : {"孕期知识", "亲子教育"}) ASSERT_TRUE(tapSwitch(title));
  form->startSaveInfo(host, host->callBack());
  auto sent = requests->of(RequestType::SaveBabyInterests);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(BusRecorder::texts(sent[0].data), (std::vector<std::string>{"孕期知识,亲子教育,"}));
  EXPECT_EQ(cached(kInterestKey), "孕期知识,亲子教育,");
  // The server answers with the envelope: no channels, no call-back.
  ASSERT_TRUE(content.waitForRequests("/Profile/UserChannelSave.aspx", 1));
  ASSERT_TRUE(MainLoop::runUntil([&] { return feedback->shownBusyBox().empty(); }));
  MainLoop::advance(0.1);
  EXPECT_EQ(host->called, 0);
  // A channel list: "保存成功！" and the call-back.
  form->ziviSaveInfoCallBack(Value(std::string(R"([{"ID":3,"Name":"育儿"}])")));
  EXPECT_EQ(ShownFeedback::shownPrompt(), "保存成功！");
  EXPECT_EQ(host->called, 1);
}

TEST_F(BabyInformationFormTest, AHostsBlockSendsTheDueDateAsNotBornAndFollowsTheProfileType) {
  auto login = std::make_shared<NSLoginData>();
  login->pType = 2;
  NSConfig::engine()->setConfig(login);
  auto host = std::make_shared<Host>();
  hostForm()->loadZiviBaseInfoView();
  settle();
  form->startZiViSaveInfo(host, host->callBack());
  EXPECT_EQ(ShownFeedback::shownPrompt(), "请您填写完整资料!");
  ShownFeedback::dismissPrompt();

  ASSERT_TRUE(tapSwitch("男"));
  pick("dueDate", 0, 2);
  ASSERT_TRUE(ScreenDriver::tapText("确定"));
  settle();
  EXPECT_EQ(labelText("dueDate"), "2013-03-01");
  EXPECT_FALSE(on("男"));
  content.script("/Profile/ProfileRegister.aspx",
                 EndpointScript::replyWith(R"({"ResultBoolean":true,"ResultCode":0})"));
  form->startZiViSaveInfo(host, host->callBack());
  auto sent = requests->of(RequestType::BabyBaseInfo);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(BusRecorder::texts(sent[0].data),
            (std::vector<std::string>{"", "2013-03-01", "未出生"}));
  EXPECT_EQ(cached("dingyue_yucangqi"), "2013-03-01");
  EXPECT_EQ(cached("dingyue_shengri"), "");
  EXPECT_EQ(cached("dingyue_xingbie"), "");

  // The answer is a profile: its type differs, so the channel pages go.
  ASSERT_TRUE(MainLoop::runUntil([&] { return host->called == 1; }));
  EXPECT_EQ(login->pType, 0);
  EXPECT_EQ(cached(kCurPTypeKey), "0");
  EXPECT_EQ(bus->count(kChannelRefresh, 123), 1);
}

}  // namespace
