// The profile wizard hosted below a bar at (0, 44, 320, 416), as a host would show it (no
// screen of the app opens it), against the local content server: the three sections, choosing,
// the own texts of "其它", sending and sliding out; the server turning it off; and list replies
// that cannot be read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/NSBundle.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIPageControl.h"
#include "core/NSConfig.h"
#include "core/StoredKeys.h"
#include "net/api/ServerResult.h"
#include "screens/account/ProfileTestSupport.h"
#include "screens/account/UIChannelModifyView.h"
#include "screens/account/UIInputViewCtrl.h"
#include "support/DeviceNetwork.h"
#include "support/ui/GoldenImage.h"
#include "ui/framework/UIYBButton.h"

namespace {

using zept::server::EndpointScript;

// Fixture for the wizard tests: each test hosts a new wizard under the root screen, records
// application-delegate and new-channel messages on the bus, and counts the app's terminations in
// closes.
class ProfileWizardTest : public profiletest::ProfileScreenTest {
 protected:
  void SetUp() override {
    ProfileScreenTest::SetUp();
    bus = BusRecorder::observing({kApplicationDelegate, kNewChannelsAdded});
    // Each termination the app asks for bumps closes, which
    // AnUnreadableListIsAskedOnceMoreThenTheAppEnds reads to time the end of the app; the hook
    // captures this, so it counts into the running test's fixture.
    UIApplication::setTerminateHook([this](int) { ++closes; });
  }

  // The wizard over the root screen below its bar; then its sections, once the lists came.
  std::shared_ptr<UIChannelModifyView> host(bool waitForSections = true) {
    // The host's own bar above it.
    auto bar = std::make_shared<UIImageView>(CGRectMake(0, 0, 320, 44));
    bar->setImage(UIImage::imageNamed("topBar"));
    root->view()->addSubview(bar);
    // The wizard fills the 416-point-high area under the 44-point bar; tap() and tapStart() rely
    // on that 416 when they work out the deepest scroll offset.
    wizard = UIChannelModifyView::initWithFrame(CGRectMake(0, 44, 320, 416));
    root->view()->addSubview(wizard);
    // The start button exists once the option lists were built, so it marks the sections as ready;
    // tests whose scripted reply disables or breaks the lists pass false so no expectation fails
    // while waiting.
    if (waitForSections) {
      EXPECT_TRUE(MainLoop::runUntil([&] { return bool(wizard->startButton()); }));
      // A tenth of a second more on the main-loop clock, then a layout pass, so the frames the
      // tests compare are the laid-out ones.
      MainLoop::advance(0.1);
      window->layoutIfNeeded();
    }
    return wizard;
  }
  // Only the UIYBButton subviews of a section's scroll view, in subview order; a null section
  // gives an empty list, so button() then finds nothing.
  static std::vector<std::shared_ptr<UIYBButton>> buttons(
      const std::shared_ptr<UIScrollView>& section) {
    std::vector<std::shared_ptr<UIYBButton>> out;
    if (section)
      for (const auto& sub : section->subviews())
        if (auto b = std::dynamic_pointer_cast<UIYBButton>(sub)) out.push_back(b);
    return out;
  }
  // The first button whose normal-state title matches, or nullptr, which tap() turns into false.
  static std::shared_ptr<UIYBButton> button(const std::shared_ptr<UIScrollView>& section,
                                            const std::string& title) {
    for (const auto& b : buttons(section))
      if (b->titleForState(UIControlStateNormal) == title) return b;
    return nullptr;
  }
  // Sector and business buttons show a choice by carrying a subview tagged kCheckTag; job buttons
  // show it by their background image ("workItemS") instead, as the tests check separately.
  static bool checked(const std::shared_ptr<UIYBButton>& b) {
    for (const auto& sub : b->subviews())
      if (sub->tag() == UIChannelModifyView::kCheckTag) return true;
    return false;
  }
  // Scrolls the wizard to the section and the section to the button's page, then taps it.
  bool tap(const std::shared_ptr<UIScrollView>& section, const std::string& title) {
    auto b = button(section, title);
    if (!b) return false;
    // The section's scroll view sits in a container, whose y is the section's top inside the
    // wizard's main scroll view.
    CGFloat top = section->superview()->frame().origin.y;
    // The deepest offset that still fills the 416-point view: with the content height of 587 it is
    // 171, so the jobs container at y 370 is scrolled to 171, not 370.
    CGFloat most = wizard->mainScrollView()->contentSize().height - 416;
    wizard->mainScrollView()->setContentOffset(CGPointMake(0, std::min(top, most)));
    // Sections page by 280 points: a button at x 280 gives page floor(280 / 280) = 1 and offset
    // 280, one at x 72.5 gives offset 0.
    section->setContentOffset(CGPointMake(std::floor(b->frame().origin.x / 280) * 280, 0));
    window->layoutIfNeeded();
    bool tapped = ScreenDriver::tap(b);
    ScreenDriver::wait(0.4);
    return tapped;
  }
  // Scrolls to the bottom so the start button under the sections is on screen: 587 - 416 = 171,
  // and max keeps a shorter content at 0.
  bool tapStart() {
    wizard->mainScrollView()->setContentOffset(
        CGPointMake(0, std::max<CGFloat>(0, wizard->mainScrollView()->contentSize().height - 416)));
    window->layoutIfNeeded();
    return ScreenDriver::tap(wizard->startButton());
  }
  // The description of the cached value, so the tests compare it as text such as "1".
  static std::string cached(std::string_view key) {
    return NSConfig::readCacheValueWithKey(key).description();
  }

  std::shared_ptr<UIChannelModifyView> wizard;
  std::shared_ptr<BusRecorder> bus;
  int closes = 0;
};

TEST_F(ProfileWizardTest, TheListsBecomeThreePagedSectionsAndTheChoiceReplacesTheChannels) {
  host();
  // Hosting sends exactly one options request, and its reply goes to setupCallBack:.
  auto asked = requests->of(RequestType::ProfileOptions);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].action, "setupCallBack:");

  // Sectors: five and "其它" on one page of eight; business types: four a page, "其它" on the
  // second; jobs three by three; the start button under them.
  auto sectors = wizard->sectorsView(), business = wizard->businessView(),
       jobs = wizard->jobsView();
  ASSERT_TRUE(sectors && business && jobs);
  EXPECT_EQ(sectors->superview()->frame(), CGRectMake(10, 40, 300, 190));
  EXPECT_EQ(business->superview()->frame(), CGRectMake(10, 240, 300, 120));
  EXPECT_EQ(jobs->superview()->frame(), CGRectMake(10, 370, 300, 157));
  EXPECT_EQ(sectors->frame(), CGRectMake(10, 35, 280, 150));
  ASSERT_EQ(buttons(sectors).size(), 6u);
  // "其它" comes after the five sectors, so its tag is their count, 5; on the one page of eight it
  // takes the sixth place.
  EXPECT_EQ(button(sectors, "其它")->tag(), 5);
  EXPECT_EQ(button(sectors, "其它")->frame(), CGRectMake(72.5, 72.5, 62, 62));
  EXPECT_EQ(button(sectors, "母婴零售")->backgroundImageForState(0)->name(), "channelItem5");
  ASSERT_EQ(buttons(business).size(), 5u);
  EXPECT_EQ(button(business, "其它")->tag(), 4);
  // Four business types fill the first page, so "其它", index 4, opens the second at x 280; the
  // content width of 560 is two pages of 280.
  EXPECT_EQ(button(business, "其它")->frame(), CGRectMake(280, 0, 62, 62));
  EXPECT_EQ(business->contentSize(), CGSizeMake(560, 80));
  // The pager is found by tag 1006 in the section's container, not in the scroll view.
  auto pager = std::dynamic_pointer_cast<UIPageControl>(business->superview()->viewWithTag(1006));
  ASSERT_TRUE(pager);
  EXPECT_EQ(pager->numberOfPages(), 2);
  ASSERT_EQ(buttons(jobs).size(), 6u);
  EXPECT_EQ(button(jobs, "其它")->frame(), CGRectMake(190, 35, 87, 30));
  EXPECT_EQ(button(jobs, "采购")->backgroundImageForState(0)->name(), "workItem");
  // The start button lies under the jobs container, which ends at 370 + 157 = 527.
  EXPECT_EQ(wizard->startButton()->frame(), CGRectMake(91, 537, 137, 36));
  EXPECT_EQ(wizard->startButton()->currentTitle(), "开始体验");
  EXPECT_EQ(wizard->mainScrollView()->contentSize(), CGSizeMake(320, 587));
  // -1 while no job is chosen; after "采购" it is 2, that button's index.
  EXPECT_EQ(wizard->lastWorkIndex(), -1);
  std::string dump = wizard->dump();
  EXPECT_NE(dump.find("text=\"为了给您更精准的推荐,请选择以下信息:\""), std::string::npos) << dump;
  EXPECT_TRUE(feedback->shownBusyBox().empty());

  // Swiping the business types shows the second page's dot.
  ScreenDriver::swipe(business, UISwipeGestureRecognizerDirectionLeft, 200);
  ScreenDriver::wait(1);
  // A 200-point swipe left settles on whole page 1 (offset 280), and the pager follows the page.
  EXPECT_EQ(business->contentOffset().x, 280);
  EXPECT_EQ(pager->currentPage(), 1);
  ScreenDriver::swipe(business, UISwipeGestureRecognizerDirectionRight, 200);
  ScreenDriver::wait(1);
  EXPECT_EQ(pager->currentPage(), 0);

  // Two sectors, a business type, a job title (the second one taken replaces the first).
  for (const char* title : {"母婴零售", "乳制品"}) ASSERT_TRUE(tap(sectors, title));
  ASSERT_TRUE(tap(business, "品牌商"));
  EXPECT_TRUE(checked(button(sectors, "乳制品")));
  ASSERT_TRUE(tap(jobs, "门店经营"));
  // Jobs take a single choice: "采购" makes "门店经营" plain again (state 0, "workItem"), while sectors
  // keep every tapped button.
  ASSERT_TRUE(tap(jobs, "采购"));
  EXPECT_EQ(button(jobs, "门店经营")->state(), 0u);
  EXPECT_EQ(button(jobs, "门店经营")->backgroundImageForState(0)->name(), "workItem");
  EXPECT_EQ(button(jobs, "采购")->backgroundImageForState(0)->name(), "workItemS");
  EXPECT_EQ(wizard->lastWorkIndex(), 2);
  wizard->mainScrollView()->setContentOffset(CGPointZero);
  window->layoutIfNeeded();
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "profile-wizard")) << wizard->dump();

  // Sent: the choice in the cache and on the bus; a second tap meanwhile sends nothing.
  content.script("/Profile/UserIndustrySectorSaveV2.aspx",
                 EndpointScript::delayed(std::chrono::milliseconds(300)));
  ASSERT_TRUE(tapStart());
  ASSERT_TRUE(tapStart());
  // Sectors and business types are cached with a comma before each title; the one job title has
  // none.
  EXPECT_EQ(cached(kIndustrySectorKey), ",母婴零售,乳制品");
  EXPECT_EQ(cached(kJobTitleKey), "采购");
  EXPECT_EQ(cached(kBusinessTypeKey), ",品牌商");
  auto sent = requests->of(RequestType::SaveIndustryProfile);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(BusRecorder::texts(sent[0].data),
            (std::vector<std::string>{",母婴零售,乳制品", "采购", ",品牌商"}));
  EXPECT_EQ(sent[0].action, "setupInfoCallBack:");
  // isStart holds while the request is out and is false again once the wizard has gone.
  EXPECT_TRUE(wizard->isStart());

  // The answer's channels replace the catalogue; the wizard slides out over a second.
  ASSERT_TRUE(MainLoop::runUntil([&] { return bus->count(kNewChannelsAdded) > 0; }));
  EXPECT_EQ(cached(kUserSetupInfoKey), "1");
  // The server's channels first, the others after them.
  auto shown = serverChannels();
  auto now = catalogue();
  ASSERT_GE(now.size(), shown.size());
  // Only the head of the catalogue is checked: the server's shown channels in its order, with any
  // others following.
  EXPECT_EQ(std::vector<int>(now.begin(), now.begin() + long(shown.size())), shown);
  auto running = UIView::runningAnimations();
  ASSERT_FALSE(running.empty());
  EXPECT_EQ(running.back().animationID, "rawReadAnimation");
  EXPECT_EQ(running.back().duration, 1.0);
  // The slide moves the wizard one full width left over the one-second animation.
  EXPECT_EQ(wizard->frame(), CGRectMake(-320, 44, 320, 416));
  // At 0.9 s the wizard is still attached and nothing went to the application delegate; by 1.1 s
  // it is removed and message 86 went once.
  MainLoop::advance(0.9);
  EXPECT_EQ(wizard->superview(), root->view());
  EXPECT_EQ(bus->count(kApplicationDelegate), 0);
  MainLoop::advance(0.2);
  EXPECT_FALSE(wizard->superview());
  EXPECT_EQ(bus->count(kApplicationDelegate, 86), 1);
  EXPECT_FALSE(wizard->isStart());
}

TEST_F(ProfileWizardTest, OtherAsksForTheReadersOwnTextOfEachSection) {
  host();
  struct Case {
    std::shared_ptr<UIScrollView> section;
    int type;
    // How many titles the section holds before "其它"; a typed text becomes the button after "其它",
    // tagged count + 1.
    long count;
  } cases[] = {{wizard->sectorsView(), UIInputViewCtrl::kIndustry, 5},
               {wizard->businessView(), UIInputViewCtrl::kBusiness, 4},
               {wizard->jobsView(), UIInputViewCtrl::kJobTitle, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    ASSERT_TRUE(tap(c.section, "其它"));
    ScreenDriver::wait(0.5);
    // "其它" presents an input screen of the section's own type over the root screen.
    auto input = std::dynamic_pointer_cast<UIInputViewCtrl>(top());
    ASSERT_TRUE(input);
    EXPECT_EQ(input->type(), c.type);
    ASSERT_TRUE(ScreenDriver::typeText("X"));
    ASSERT_TRUE(ScreenDriver::tapText("保存"));
    ScreenDriver::wait(0.5);
    EXPECT_EQ(top(), root);
    auto own = button(c.section, "X");
    ASSERT_TRUE(own);
    EXPECT_EQ(own->tag(), c.count + 1);
    // The typed text arrives already chosen, state 1, with the section's own kind of mark.
    EXPECT_EQ(own->state(), 1u);
    if (c.type == UIInputViewCtrl::kJobTitle)
      EXPECT_EQ(own->backgroundImageForState(0)->name(), "workItemS");
    else
      EXPECT_TRUE(checked(own));
  }
  // Sent as typed.
  ASSERT_TRUE(tapStart());
  // Each typed text is sent in its section's format: commas before sector and business titles, the
  // job title bare.
  EXPECT_EQ(BusRecorder::texts(requests->of(RequestType::SaveIndustryProfile).at(0).data),
            (std::vector<std::string>{",X", "X", ",X"}));
  // The predicate advances the clock itself, since the slide-out only finishes as main-loop time
  // passes.
  ASSERT_TRUE(MainLoop::runUntil([&] {
    MainLoop::advance(0.1);
    return !wizard->superview();
  }));

  // A tap on an own text gives "其它" back; the next tap asks again.
  auto sectors = host()->sectorsView();
  ASSERT_TRUE(tap(sectors, "其它"));
  ScreenDriver::wait(0.5);
  ASSERT_TRUE(ScreenDriver::typeText("X"));
  ASSERT_TRUE(ScreenDriver::tapText("保存"));
  ScreenDriver::wait(0.5);
  // Tapping an own text removes it and brings "其它" back at tag 5, unchosen, without opening an
  // input screen.
  ASSERT_TRUE(tap(sectors, "X"));
  auto other = button(sectors, "其它");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->tag(), 5);
  EXPECT_EQ(other->state(), 0u);
  EXPECT_FALSE(checked(other));
  EXPECT_EQ(top(), root);
}

TEST_F(ProfileWizardTest, SelectAllTakesOtherTooAndAMissingSectionIsRefused) {
  host();
  // Nothing chosen, then no job title.
  ASSERT_TRUE(tapStart());
  // The same prompt refuses an empty choice and, below, a choice without a job title.
  EXPECT_EQ(ShownFeedback::shownPrompt(), "请选择关注领域、经营类别和工作信息!");
  ShownFeedback::dismissPrompt();
  wizard->mainScrollView()->setContentOffset(CGPointZero);
  window->layoutIfNeeded();
  std::shared_ptr<UIView> all;
  // "全选" lives in the sectors' container, beside the scroll view rather than inside it.
  for (const auto& sub : wizard->sectorsView()->superview()->subviews())
    if (auto b = std::dynamic_pointer_cast<UIButton>(sub); b && b->currentTitle() == "全选")
      all = b;
  ASSERT_TRUE(all);
  ASSERT_TRUE(ScreenDriver::tap(all));
  ScreenDriver::wait(0.5);
  // Select-all takes every sector, "其它" included.
  for (const auto& b : buttons(wizard->sectorsView())) {
    EXPECT_EQ(b->state(), 1u);
    EXPECT_TRUE(checked(b));
  }
  ASSERT_TRUE(tap(wizard->businessView(), "电商"));
  ASSERT_TRUE(tapStart());
  EXPECT_EQ(ShownFeedback::shownPrompt(), "请选择关注领域、经营类别和工作信息!");
  ShownFeedback::dismissPrompt();
  EXPECT_TRUE(requests->of(RequestType::SaveIndustryProfile).empty());

  // Offline: the network prompt, the choice stays.
  ASSERT_TRUE(tap(wizard->jobsView(), "采购"));
  testsupport::forceOffline();
  ASSERT_TRUE(tapStart());
  EXPECT_EQ(ShownFeedback::shownPrompt(), NSLocalizedString("NetworkError"));
  ShownFeedback::dismissPrompt();
  EXPECT_TRUE(requests->of(RequestType::SaveIndustryProfile).empty());
  // Offline nothing is sent and isStart stays false, so the next start, online, sends the same
  // choice.
  EXPECT_FALSE(wizard->isStart());

  // Online: "其它" goes as its title.
  testsupport::forceOnline();
  ASSERT_TRUE(tapStart());
  EXPECT_EQ(BusRecorder::texts(requests->of(RequestType::SaveIndustryProfile).at(0).data),
            (std::vector<std::string>{",母婴零售,乳制品,婴童用品,早教服务,婴童服饰,其它", "采购",
                                      ",电商"}));
}

TEST_F(ProfileWizardTest, ARefusedChoiceStillClosesAndIsKeptForTheNextStart) {
  content.script("/Profile/UserIndustrySectorSaveV2.aspx",
                 EndpointScript::replyWith(R"({"ResultBoolean":false,"ResultCode":1})"));
  host();
  auto before = catalogue();
  ASSERT_TRUE(tap(wizard->sectorsView(), "乳制品"));
  ASSERT_TRUE(tap(wizard->businessView(), "经销商"));
  ASSERT_TRUE(tap(wizard->jobsView(), "采购"));
  ASSERT_TRUE(tapStart());
  // A refused save caches setup state "2", yet the wizard still slides out and posts 86, leaving
  // the catalogue as it was and the chosen sector cached.
  ASSERT_TRUE(MainLoop::runUntil([&] { return cached(kUserSetupInfoKey) == "2"; }));
  MainLoop::advance(1.1);
  EXPECT_FALSE(wizard->superview());
  EXPECT_EQ(bus->count(kApplicationDelegate, 86), 1);
  EXPECT_EQ(catalogue(), before);
  EXPECT_EQ(cached(kIndustrySectorKey), ",乳制品");
}

TEST_F(ProfileWizardTest, TheServerCanTurnTheWizardOff) {
  content.script("/Profile/UserProfileOption.aspx",
                 EndpointScript::replyWith(R"({"enable":false,"jobtitlelist":[{"title":"A"}]})"));
  host(false);
  // With "enable" false the wizard removes itself without building any section, caches "1" and
  // posts 86 once, and no busy box remains.
  ASSERT_TRUE(MainLoop::runUntil([&] { return !wizard->superview(); }));
  EXPECT_EQ(cached(kUserSetupInfoKey), "1");
  EXPECT_EQ(bus->count(kApplicationDelegate, 86), 1);
  EXPECT_FALSE(wizard->jobsView());
  EXPECT_TRUE(feedback->shownBusyBox().empty());
}

TEST_F(ProfileWizardTest, AnUnreadableListIsAskedOnceMoreThenTheAppEnds) {
  content.script("/Profile/UserProfileOption.aspx", EndpointScript::replyWith("<html>503</html>"));
  host(false);
  ASSERT_TRUE(MainLoop::runUntil(
      [&] { return content.requests("/Profile/UserProfileOption.aspx").size() >= 2; }));
  ASSERT_TRUE(MainLoop::runUntil(
      [&] { return ShownFeedback::shownPrompt() == "您的联网不成功，请稍后重试！"; }));
  // An unreadable reply is asked once more, two requests in all (loadNum 2), then the network
  // prompt shows and no start button is built.
  EXPECT_EQ(wizard->loadNum(), 2);
  EXPECT_EQ(requests->of(RequestType::ProfileOptions).size(), 2u);
  EXPECT_FALSE(wizard->startButton());
  EXPECT_TRUE(feedback->shownBusyBox().empty());
  // The app's end comes about three seconds after the prompt: none at 2.9 s, one by 3.1 s, with no
  // third request meanwhile.
  MainLoop::advance(2.9);
  EXPECT_EQ(closes, 0);
  MainLoop::advance(0.2);
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(content.requests("/Profile/UserProfileOption.aspx").size(), 2u);
}

TEST_F(ProfileWizardTest, TheRequestLayersFailureLeavesOnlyTheStartButton) {
  // The server keeps this request unanswered, so only the reply handed to setupCallBack below
  // builds the wizard.
  content.script("/Profile/UserProfileOption.aspx", EndpointScript::goSilent());
  MainLoop::ClockRunsOn silent;
  host(false);
  // What the request layer hands over when a request fails.
  wizard->setupCallBack(Value(ServerResult::getErrorJsonString()));
  ASSERT_TRUE(wizard->startButton());
  window->layoutIfNeeded();
  // With no lists only the start button is built, at y 40 where the sectors would begin, and
  // starting is refused.
  EXPECT_EQ(wizard->startButton()->frame(), CGRectMake(91, 40, 137, 36));
  EXPECT_FALSE(wizard->sectorsView());
  ASSERT_TRUE(tapStart());
  EXPECT_EQ(ShownFeedback::shownPrompt(), "请选择关注领域、经营类别和工作信息!");
  // A late readable answer changes nothing now.
  wizard->setupCallBack(Value(std::string(R"({"industrysectorlist":[{"title":"A"}]})")));
  EXPECT_FALSE(wizard->sectorsView());
  EXPECT_EQ(closes, 0);
  content.releaseSilent();
}

}  // namespace
