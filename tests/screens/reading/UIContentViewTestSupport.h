// The item detail view on its own, over a shown window, as its tests see it: a feed item view of
// a demo status, a delegate that records what the view hands to its screen, the dispatcher and
// the local content server on loopback, the virtual clock; and the platform on loopback for the
// tabs a bound reader reads from it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CFNetwork/CFNetworkConfiguration.h"
#include "Foundation/NSUserDefaults.h"
#include "UIKit/UIActivityIndicatorView.h"
#include "UIKit/UIAlertView.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITableViewCell.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"
#include "core/NSConfig.h"
#include "core/NSGlobe.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "core/RequestType.h"
#include "core/UIBkImageView.h"
#include "core/UIFilePath.h"
#include "model/NSLoginData.h"
#include "net/api/ApiTestSupport.h"
#include "net/api/ClientPlatformAccount.h"
#include "net/api/KeychainUtils.h"
#include "net/api/NSWeiBoNet.h"
#include "net/api/PlatformOnLoopback.h"
#include "net/api/WBEngine.h"
#include "screens/reading/UIContentView.h"
#include "screens/reading/UITabContentView.h"
#include "server/DemoData.h"
#include "server/PlatformServer.h"
#include "support/BusRecorder.h"
#include "support/ContentServerBinding.h"
#include "support/MainLoop.h"
#include "support/TestHTTPServer.h"
#include "support/ui/GoldenImage.h"
#include "support/ui/ScreenDriver.h"
#include "ui/feed/UIHomeViewCell.h"
#include "ui/widgets/UINaviComView.h"

namespace contentviewtest {

// The status of "要闻" with 25 comments, and the one that links the demo article.
constexpr int64_t kCommented = 10087;
constexpr int64_t kLinking = 10038;
// The linking status's text: a headline followed by two short links on the example domain.
constexpr const char* kLinkingText =
    "【贝乐宝完成新一轮融资】纸尿裤品牌贝乐宝宣布完成数亿元融资，资金将用于智能工厂建设和线下渠道"
    "拓展。深度解读 http://t.ziza.example/Rt3xP9 相关阅读 http://t.ziza.example/Hc8wN4";

// Being logged in depends only on uid: an empty uid means logged out. logIn only counts the
// attempt and sets no uid, so a test must set uid itself to look signed in. Authorization and
// time-outs never expire.
class FakeAccount : public ClientPlatformAccount {
 public:
  std::string uid;
  int signInsStarted = 0;
  bool isLoggedIn() override { return !uid.empty(); }
  bool isAuthorizeExpired() override { return false; }
  bool isAccountTimeOut() override { return false; }
  void logIn() override { ++signInsStarted; }
  void logOut() override { uid.clear(); }
  std::string userID() override { return uid; }
};

// The screen that opened the view: records the codes and calls it receives.
class Screen : public NSObject, public UIContentViewDelegate, public UIHomeViewCellDelegate {
 public:
  // Each entry names the callback and its arguments as one string, with "nil" for a null pointer,
  // so a test compares plain text.
  std::vector<std::string> calls;
  // The codes from contentAction, kept in the order they arrived.
  std::vector<int> actions;
  void contentAction(int code) override { actions.push_back(code); }
  void commentAction(int code, const CommentPtr& c) override {
    calls.push_back("commentAction " + std::to_string(code) + " " + (c ? c->text : "nil"));
  }
  void openArticleView(const OriginalArticlePtr& a, bool fromChannel) override {
    calls.push_back("openArticleView " + (a ? a->title : "nil") + (fromChannel ? " YES" : " NO"));
  }
  void refreshStatues(const StatusPtr& s) override {
    // A null status is recorded as id 0.
    calls.push_back("refreshStatues " + std::to_string(s ? s->statusId : 0));
  }
  std::string getChannelId() override { return "1"; }
  // Only getChannelId is reported as implemented; every other optional selector is answered no.
  bool respondsToSelector(std::string_view s) const override { return s == "getChannelId"; }
  // The swipe: the item view handed out next (once), and what was asked.
  std::shared_ptr<UIHomeViewCell> next;
  std::vector<bool> pagesAsked;
  // Every call records its direction, and std::exchange leaves next null. The first swipe gets the
  // prepared item view and later ones get null until a test sets next again.
  std::shared_ptr<UIHomeViewCell> getNextPage(bool previous) override {
    pagesAsked.push_back(previous);
    return std::exchange(next, nullptr);
  }
};

// vorluId is set equal to statusId, and every status gets the same author. The reposts argument
// lands in retweetsCount.
inline StatusPtr demoStatus(int64_t id, std::string text, int comments, int reposts) {
  auto s = std::make_shared<Status>();
  s->statusId = id;
  s->vorluId = id;
  s->text = std::move(text);
  s->user = std::make_shared<User>();
  s->user->screenName = "孕婴童观察";
  s->commentsCount = comments;
  s->retweetsCount = reposts;
  return s;
}

// Query parameters are searched before form parameters and the first match wins. An absent name
// gives "(none)", which keeps it apart from an empty value.
inline std::string param(const zept::server::RecordedRequest& r, std::string_view name) {
  for (const auto& [k, v] : r.queryParams)
    if (k == name) return v;
  for (const auto& [k, v] : r.formParams)
    if (k == name) return v;
  return "(none)";
}

// The texts of the labels under a view, depth first.
inline void labelTexts(const std::shared_ptr<UIView>& view, std::vector<std::string>& out) {
  // Pre-order: a label's own text comes before the texts of its subviews.
  if (auto label = std::dynamic_pointer_cast<UILabel>(view)) out.push_back(label->text());
  for (const auto& sub : view->subviews()) labelTexts(sub, out);
}

class UIContentViewTest : public apitest::ServerClientTest {
 protected:
  void SetUp() override {
    ServerClientTest::SetUp();
    // The client key from the base fixture is stored as registered, and the detail help is flagged
    // as shown.
    NSUserDefaults::standardUserDefaults()->setObject(Value(key), "registerClientKey");
    NSUserDefaults::standardUserDefaults()->setBool(true, "showDetailsHelp");
    auto globe = NSGlobe::getEngine();
    globe->setThemeNum(1);
    globe->setCurNetStatus(1);
    // Adverts start off; a test turns them on with setAdverts.
    setAdverts(false);
    account = std::make_shared<FakeAccount>();
    // The fake account is made current before the net engine is first obtained.
    ClientPlatformAccount::setCurrent(account);
    NSWeiBoNet::getNetEngine();
    window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    window->setRootViewController(std::make_shared<UIViewController>());
    window->makeKeyAndVisible();
    screen = std::make_shared<Screen>();
    // Only kGlobeRequest and kLogAction posts are recorded; requests() narrows them further to one
    // request type.
    bus = BusRecorder::observing({kGlobeRequest, kLogAction});
  }
  void TearDown() override {
    // The view's subviews are removed before the fixture drops its reference, then the base
    // fixture tears down.
    if (view) view->removeAllView();
    view.reset();
    ServerClientTest::TearDown();
  }

  static void setAdverts(bool on) {
    auto config = NSConfig::engine()->config();
    // No configuration may exist yet, so a fresh NSLoginData is installed to carry the flag.
    if (!config) {
      config = std::make_shared<NSLoginData>();
      NSConfig::engine()->setConfig(config);
    }
    config->isShowAd = on;
  }

  // Opens the view as the list screens do: the row's frame, then full height and loading.
  void open(const StatusPtr& s, ListKind actionType = ListKind::EditorSuggestion) {
    item = s;
    // The cell holds the screen only weakly; the fixture's screen member keeps it alive for the
    // whole test.
    auto cell = UIHomeViewCell::initWithItem(s, std::weak_ptr<UIHomeViewCellDelegate>(screen),
                                             actionType, NSIndexPath{0, 0}, true, true, false);
    // The view starts at 320 wide and exactly as high as the row, for example the cell's own
    // height, before loading grows it.
    view = UIContentView::initWithContent(cell, CGRectMake(0, 0, 320, cell->frame().size.height));
    view->setActionType(actionType);
    // This delegate is weak too, so calls reach the same Screen that records them.
    view->setConDelegate(std::weak_ptr<UIContentViewDelegate>(screen));
    window->addSubview(view);
    view->checkForHelp();
    view->reloadContent();
    view->startLoadTableView();
  }

  std::vector<BusRecorder::Post> requests(int type) const {
    std::vector<BusRecorder::Post> out;
    for (const auto& p : bus->posts)
      if (p.name == kGlobeRequest && p.type == type) out.push_back(p);
    return out;
  }

  std::shared_ptr<UITabContentView> tabHeader() {
    // Section 1's header holds the tabs; the cast gives null if the header is some other view.
    return std::dynamic_pointer_cast<UITabContentView>(
        view->tableViewViewForHeaderInSection(view->ctableView(), 1));
  }
  static std::string tabTitle(const std::shared_ptr<UITabContentView>& header, long tag) {
    auto b = std::dynamic_pointer_cast<UIButton>(header->viewWithTag(tag));
    // Returns "(none)" when no button carries the tag, and "" when the button has no normal title.
    return b ? b->titleForState(UIControlStateNormal).value_or("") : "(none)";
  }
  CGFloat height(long section, long row) {
    return view->tableViewHeightForRowAtIndexPath(view->ctableView(), NSIndexPath{section, row});
  }
  long rows(long section) {
    return view->tableViewNumberOfRowsInSection(view->ctableView(), section);
  }
  std::vector<std::string> rowTexts(long section, long row) {
    auto cell = view->tableViewCellForRowAtIndexPath(view->ctableView(), NSIndexPath{section, row});
    std::vector<std::string> out;
    labelTexts(cell, out);
    return out;
  }
  bool waitForComments() {
    // The wait ends when commentArray holds a value, even an empty one, and no load is running. It
    // returns false if that never happens before waitFor gives up.
    return waitFor([&] { return view->commentArray().has_value() && !view->isInLoad(); });
  }
  void writeCommentCache(int64_t id, const std::string& json) {
    std::string path = UIFilePath::cacheCommentPath(std::to_string(id));
    // std::ofstream does not create directories, so the cache directory is made first. A failed
    // write goes unreported.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << json;
  }

  std::shared_ptr<FakeAccount> account;
  std::shared_ptr<UIWindow> window;
  std::shared_ptr<Screen> screen;
  std::shared_ptr<BusRecorder> bus;
  std::shared_ptr<UIContentView> view;
  StatusPtr item;
};

// What the row under the tabs says is what the reader would see there.
inline std::vector<std::string> rowUnderTheTabs(const std::shared_ptr<UIContentView>& view) {
  // The table hands out only visible cells, so layout runs first. The result is empty when row 0
  // of section 1 is not on screen.
  view->ctableView()->layoutIfNeeded();
  std::vector<std::string> out;
  if (auto cell = view->ctableView()->cellForRowAtIndexPath(NSIndexPath{1, 0}))
    labelTexts(cell, out);
  return out;
}

// The platform status of the linked news item, and its reposts: the demo data's three and 22
// more, so that the tab has a second page.
constexpr int64_t kPlatformLinked = 3589120000010038;
// The bound reader. The added reposts cycle their authors over kReader, kReader + 1 and kReader +
// 2 through i % 3.
constexpr int64_t kReader = 3100000001;
// 25 = the demo data's 3 reposts + the 22 added in SetUp.
constexpr size_t kReposts = 25;

class UIContentViewRepostTest : public UIContentViewTest {
 protected:
  void SetUp() override {
    UIContentViewTest::SetUp();
    auto data = platformtest::PlatformOnLoopback::demoData();
    // The added ids run from 3700000000000100 to 3700000000000121, their texts are numbered 1 to
    // 22, and each one retweets kPlatformLinked.
    for (int i = 0; i < 22; ++i)
      data["statuses"].push_back({{"id", 3700000000000100 + i},
                                  {"user", kReader + i % 3},
                                  {"created_at", "Tue Jun 04 09:00:00 +0800 2013"},
                                  {"text", "转发第" + std::to_string(i + 1) + "条"},
                                  {"retweeted_status", kPlatformLinked}});
    // The platform starts with the extended data and is then bound to kReader.
    platform.start(data, "reposts");
    platform.bind(kReader);
  }
  void TearDown() override {
    // The view is torn down while the platform still runs; the platform stops afterwards.
    UIContentViewTest::TearDown();
    platform.stop();
  }

  platformtest::PlatformOnLoopback platform;
};

}  // namespace contentviewtest
