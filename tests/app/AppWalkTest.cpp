// The app as a reader walks it, against the local servers on a fresh home: started twice as
// the program to its first page, as a newcomer following the README does, then a third time
// here, where the walker taps every tile and every menu-bar button of the home screen and,
// on each screen reached, every kind of button and the first rows, two screens deep, and the
// detail of a news item that links an article further down the list.  Every
// screen must be drawn, lead back, take the taps meant for its controls, show no strings key
// and lie within the screen below the status strip; a memory warning must change nothing a
// reader sees; a server that stops answering must leave the list as it was.  The screens
// reached are printed.  Three more walks, each from a first launch, go the roads that once
// ended in a screen with no way out: the sample request by text message, the seminar's
// calendar reminder and the mail share.  One more waits for a video row's clip to play full
// screen, which the walk meets only when the clip comes quickly, and leaves it by its 完成.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <string>

#include "AppTestSupport.h"
#include "EventKit/EKEventEditViewController.h"
#include "EventKit/EKEventStore.h"
#include "Foundation/Clock.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSFileManager.h"
#include "MessageUI/MFMailComposeViewController.h"
#include "MessageUI/MFMessageComposeViewController.h"
#include "PlatformBeside.h"
#include "ProgramRunner.h"
#include "ScreenWalker.h"
#include "UIKit/UIAlertView.h"
#include "UIKit/UIApplicationDriver.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIKeyboard.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITableViewCell.h"
#include "UIKit/UIWebView.h"
#include "core/StoredKeys.h"
#include "core/UIBkImageView.h"
#include "mail/MailMessageFuzzCheck.h"
#include "model/Status.h"
#include "net/api/NSWeiBoNet.h"
#include "screens/account/UIRegGuideView.h"
#include "screens/reading/ChannelViewController.h"
#include "screens/reading/UIContentView.h"
#include "screens/seminar/NSSampleRequestViewCtrl.h"
#include "screens/seminar/UISActivityView.h"
#include "screens/seminar/UISeminarToolViewCtrl.h"
#include "screens/social/UIMessageViewCtrl.h"
#include "screens/social/UIMsgViewCtrl.h"
#include "screens/social/UITabWriteViewCtrl.h"
#include "support/SourceTree.h"
#include "support/ui/GoldenImage.h"
#include "support/ui/ScreenDriver.h"
#include "ui/feed/UIHomeViewCell.h"
#include "ui/framework/PHProgressHUD.h"
#include "ui/framework/UILeastScreen.h"
#include "ui/framework/UIViewCtrl.h"

using namespace apptest;

namespace {

// The bundle's strings file, key to text.
std::map<std::string, std::string> stringsFile() {
  std::map<std::string, std::string> out;
  std::string path = NSBundle::mainBundle()->pathForResource("Localizable", "strings");
  auto table = NSBundle::parseStringsFile(dataWithContentsOfFile(path).value_or(""));
  if (!table) return out;
  for (const auto& key : table->allKeys()) {
    Value text = table->objectForKey(key);
    out[key] = text.isString() ? std::string(text.string()) : std::string();
  }
  return out;
}

// The keys the code looks up by their literal text.
std::set<std::string> keysTheCodeLooksUp() {
  std::set<std::string> keys;
  const std::regex lookup(
      R"((?:NSLocalizedString|localizedStringForKey)\(\s*"((?:[^"\\]|\\.)*)\")");
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(testsupport::inSourceTree(ZEPT_APP_SOURCES))) {
    auto ext = entry.path().extension();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    std::ifstream in(entry.path());
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::sregex_iterator it(text.begin(), text.end(), lookup), end; it != end; ++it)
      keys.insert((*it)[1]);
  }
  return keys;
}

class AppWalkTest : public AppTest {
 protected:
  // One start of the app program on this test's home, to the home screen's tiles.
  void runToFirstPage() {
    ProgramResult run = runProgram(
        {appProgram(), "--server-port", std::to_string(port), "--network", "wifi",
         "--exit-after-first-page"},
        {"ZEPT_HOME=" + std::string(std::getenv("ZEPT_HOME")), "ZEPT_RESOURCES=" + resourcesDir()},
        60);
    ASSERT_TRUE(run.ended) << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
  }

  // The list screen in front, when it is one.
  std::shared_ptr<UIChannelBaseViewCtrl> listInFront() const {
    auto nav = app->navigationController();
    if (nav->modalViewController()) return nullptr;
    return std::dynamic_pointer_cast<UIChannelBaseViewCtrl>(nav->topViewController());
  }

  ScreenWalker::Conventions conventions() {
    ScreenWalker::Conventions c;
    c.backTags = {UIViewCtrl::kLeftButtonTag};
    // A video page plays its clip full screen over the window once its first press lands, at a
    // moment of its own: the player's 完成 leaves it, and the page with it.
    c.backTitles = {"返回", "关闭", "取消", "完成"};
    c.backImages = {"returnBtn", "barReturn",      "barReturn_theme1",
                    "leftBtn",   "leftBtn_theme1", "backBtn"};
    c.helpTags = {ChannelViewController::kHelpTag, kChannelHelpViewTag, UIContentView::kHelpTag};
    c.notScreenTags = {PHProgressHUD::kPromptTag, kSplashViewTag};
    // The dimming under an alert covers the whole screen, the registration guide lies from y 10,
    // and a video's full-screen player fills the window (its 完成 sits below the strip): the
    // strip is drawn over all three.  The walk meets the player only when the clip's reply came
    // before the page is checked, so a quick server brings it and a slow one does not.
    c.overStatusStrip = {"UIDimmingView", "UIRegGuideView", "UIWebMoviePlayerView"};
    // A prompt strip slides up out of its view, under the status strip (drawn over it), and
    // hides when it is up; the walk may meet it on the way.
    c.overStatusStripTags = {PHProgressHUD::kBarPromptTag, PHProgressHUD::kNewBarPromptTag};
    // The item detail lies over its list, as a screen of its own.
    c.overlays = [this] {
      std::vector<ScreenWalker::Overlay> out;
      auto list = listInFront();
      auto detail = list ? list->contentView() : nullptr;
      if (detail && detail->window() && detail->alpha() >= 0.01) {
        std::weak_ptr<UIChannelBaseViewCtrl> weak = list;
        // Walked once for each list: the lists show different kinds of item.
        auto channel = std::dynamic_pointer_cast<ChannelViewController>(list);
        std::string of =
            channel && channel->channelItem() ? " of " + channel->channelItem()->name : "";
        out.push_back({"UIContentView (item detail" + of + ")", detail, [weak] {
                         if (auto l = weak.lock()) l->contentAction(1);
                       }});
      }
      return out;
    };
    c.screenName = [](const UIViewController& screen) {
      if (auto list = dynamic_cast<const ChannelViewController*>(&screen);
          list && list->channelItem())
        return "ChannelViewController(" + list->channelItem()->name + ")";
      if (auto least = dynamic_cast<const UILeastScreen*>(&screen);
          least && !least->nibName().empty())
        return "UILeastScreen(" + least->nibName() + ")";
      return screen.className();
    };
    c.strings = stringsFile();
    c.codeKeys = keysTheCodeLooksUp();
    return c;
  }

  // The shown button showing the picture, front first.
  std::shared_ptr<UIButton> buttonShowing(const std::string& image) const {
    return buttonShowingIn(app->window(), image);
  }
  static std::shared_ptr<UIButton> buttonShowingIn(const std::shared_ptr<UIView>& view,
                                                   const std::string& image) {
    if (!view || view->isHidden() || view->alpha() < 0.01) return nullptr;
    auto button = std::dynamic_pointer_cast<UIButton>(view);
    auto shown = button ? button->imageForState(UIControlStateNormal) : nullptr;
    if (shown && shown->name() == image) return button;
    const auto& subviews = view->subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it)
      if (auto found = buttonShowingIn(*it, image)) return found;
    return nullptr;
  }

  // Launch one on a fresh home, to the home screen's tiles, with a walker of its screens.
  std::unique_ptr<ScreenWalker> firstLaunch() {
    storeClientKey();
    launch();
    if (!waitFor([&] { return startedUp(); })) return nullptr;
    advance(3);
    return std::make_unique<ScreenWalker>(app->navigationController(), conventions());
  }

  // The list screen of the tile, opened through the walker, once its first rows are shown and
  // its help tapped away; null when it does not come.
  std::shared_ptr<UIChannelBaseViewCtrl> openList(ScreenWalker& walker, const std::string& tile) {
    if (!walker.open(tileButton(tile), "tile " + tile)) return nullptr;
    auto list = listInFront();
    if (!list || !MainLoop::runUntil(
                     [&] {
                       ScreenWalker::settle(0.25);
                       return list->dataTableView() &&
                              !list->dataTableView()->visibleCells().empty();
                     },
                     10))
      return nullptr;
    tapAwayHelp();
    return list;
  }

  // The list row that shows the text.
  static std::shared_ptr<UIView> rowShowing(std::string_view text) {
    auto view = ScreenDriver::findText(text);
    while (view && !std::dynamic_pointer_cast<UITableViewCell>(view)) view = view->superview();
    return view;
  }

  // A first-time reader's help pictures, tapped away once they show.
  static void tapAwayHelp() {
    for (const char* help : {"listHelp", "detailHelp"})
      if (auto shown = ScreenDriver::findIdentifier(help)) {
        ScreenDriver::tap(shown);
        ScreenWalker::settle(0.5);
      }
  }

  // The screen presented over the navigation or over the screen in front.
  std::shared_ptr<UIViewController> presented() const {
    auto nav = app->navigationController();
    if (auto shown = nav->modalViewController()) return shown;
    auto top = nav->topViewController();
    return top ? top->modalViewController() : nullptr;
  }

  void TearDown() override {
    platform.reset();
    AppTest::TearDown();
  }
  std::unique_ptr<PlatformBeside> platform;

  // The tile button of the channel named so, its page shown.
  std::shared_ptr<UIView> tileButton(const std::string& name) {
    auto launcher = app->homeScreen()->launcherView();
    for (const auto& page : launcher->pages())
      for (const auto& item : page) {
        auto tile = std::dynamic_pointer_cast<CustomerLauncherItem>(item);
        if (!tile || tile->channelItem()->name != name) continue;
        launcher->scrollToItem(item, false);
        app->window()->layoutIfNeeded();
        return launcher->buttonForItem(*item);
      }
    return nullptr;
  }
};

}  // namespace

TEST_F(AppWalkTest, AReaderReachesEveryScreenFromTheThirdLaunchAndGetsBackFromEach) {
  const double started = steadySeconds();

  // Launches one and two: the program, to its first page.
  runToFirstPage();
  runToFirstPage();
  ASSERT_EQ(NSConfig::readValueWithKey(kRegModeFirstKey), Value("2"));

  // Launch three, walked.
  launch();
  ASSERT_TRUE(waitFor([&] { return startedUp(); }));
  advance(3.5);  // the splash is gone
  ScreenWalker walker(app->navigationController(), conventions());
  // The registration guide is in front.  Each of its answers takes it away, so it is laid on
  // the window again for the next one, where the start-up lays it.
  auto regGuide = [&]() -> std::shared_ptr<UIView> {
    for (const auto& sub : app->window()->subviews())
      if (std::dynamic_pointer_cast<UIRegGuideView>(sub)) return sub;
    return nullptr;
  };
  ASSERT_TRUE(regGuide()) << "the third launch shows the registration guide";
  for (int answer = 0; answer < 3; ++answer) {
    if (!regGuide()) {
      CGFloat height = UIScreen::mainScreen()->bounds().size.height;
      app->window()->addSubview(UIRegGuideView::initWithFrame(CGRectMake(0, 10, 320, height - 20)));
      ScreenWalker::settle(0.5);
    }
    walker.walkFront("launch 3, the registration guide");
  }
  if (auto guide = regGuide()) guide->removeFromSuperview();
  ScreenWalker::settle(0.5);

  // A saved questionnaire step would replace the home grid with the server's channels while the
  // walk goes through its pages: the walk's saves are refused, and the step stays.
  server.script("/Profile/UserGuideSave.aspx",
                zept::server::EndpointScript::replyWith(
                    R"({"ResultBoolean":false,"ResultCode":1,"ResultMsg":"保存失败"})"));
  auto launcher = app->homeScreen()->launcherView();
  const auto pages = launcher->pages();
  for (size_t i = 0; i < pages.size(); ++i) {
    if (pages[i].empty()) continue;
    launcher->scrollToItem(pages[i].front(), false);
    ScreenWalker::settle(0.5);
    walker.walkFront("launch 3, home page " + std::to_string(i + 1));
  }

  // Further down the news, an item that links an article: its detail offers the article.
  if (walker.open(tileButton("要闻"), "tile 要闻")) {
    auto list = listInFront();
    auto table = list ? list->dataTableView() : nullptr;
    std::shared_ptr<UITableViewCell> linking;
    for (long row = 0; table && !linking && row < table->numberOfRowsInSection(0); ++row) {
      table->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0),
                                    UITableViewScrollPosition::Top, false);
      table->layoutIfNeeded();
      auto cell = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
      for (const auto& sub :
           cell ? cell->contentView()->subviews() : decltype(cell->subviews()){}) {
        auto item = std::dynamic_pointer_cast<UIHomeViewCell>(sub);
        auto status = item ? std::dynamic_pointer_cast<Status>(item->weiboitem()) : nullptr;
        if (status && status->text.view().find("http") != std::string_view::npos) linking = cell;
      }
    }
    ScreenWalker::settle(0.5);
    const std::string linked = "tile 要闻 › the first row that links an article";
    if (linking && walker.open(linking, linked)) {
      // Once its article row is there (the article come and the item grown to show it), the
      // detail stays through a memory warning as it was, with the list under it.
      auto list = listInFront();
      auto detail = list ? list->contentView() : nullptr;
      EXPECT_TRUE(detail && MainLoop::runUntil(
                                [&] {
                                  ScreenWalker::settle(0.25);
                                  return detail->article() != nullptr && !detail->isInAnimal() &&
                                         detail->ctableView()->numberOfRowsInSection(0) >= 2;
                                },
                                10))
          << "the detail of an item that links an article shows the article";
      walker.memoryWarning(linked);
      // Its article row opens the full article (the walk of the detail may spend its rows on
      // the comments).
      detail = list ? list->contentView() : nullptr;
      if (detail && detail->article()) {
        auto articleRow = NSIndexPath::indexPathForRow(1, 0);
        detail->ctableView()->scrollToRowAtIndexPath(articleRow, UITableViewScrollPosition::Middle,
                                                     false);
        ScreenWalker::settle(0.25);
        auto row = detail->ctableView()->cellForRowAtIndexPath(articleRow);
        if (row && walker.open(row, linked + " › its article row")) walker.back();
        detail->ctableView()->setContentOffset(CGPointMake(0, 0));
        ScreenWalker::settle(0.25);
      }
      walker.walkFront(linked);
      walker.back();
    }
    walker.back();
  }

  // The night theme, as the reader switches it on in the settings: the news list and an item's
  // detail are drawn on the night background with the night colours (goldens looked at, below
  // the status bar, whose clock shows how long the walk took).
  auto belowStatusBar = [&] {
    auto frame = app->window()->compositeFrame();
    return CGImage::createWithImageInRect(
        frame, CGRectMake(0, 40, CGFloat(frame->width()), CGFloat(frame->height()) - 40));
  };
  UIBkImageView::setThemeBarImage(2);
  if (walker.open(tileButton("要闻"), "tile 要闻 at night")) {
    auto list = listInFront();
    auto table = list ? list->dataTableView() : nullptr;
    ASSERT_TRUE(table);
    EXPECT_TRUE(MainLoop::runUntil(
        [&] {
          ScreenWalker::settle(0.25);
          return thumbnailsOnDisk(table) && thumbnailsShown(table);
        },
        10));
    EXPECT_TRUE(matchesGolden(belowStatusBar(), "night_news_list"));
    auto rows = table->visibleCells();
    if (!rows.empty() && walker.open(rows.front(), "tile 要闻 at night › its first row")) {
      auto detail = list->contentView();
      EXPECT_TRUE(detail && MainLoop::runUntil(
                                [&] {
                                  ScreenWalker::settle(0.25);
                                  return detail->commentArray() && !detail->commentArray()->empty();
                                },
                                10));
      ScreenWalker::settle(1);
      EXPECT_TRUE(matchesGolden(belowStatusBar(), "night_news_detail"));
      walker.back();
    }
    walker.back();
  }
  UIBkImageView::setThemeBarImage(1);

  // The server stops answering: the list pulled for a refresh comes back as it was, with a
  // word for the reader, and every screen still leads back.
  server.script("*", zept::server::EndpointScript::goSilent());
  std::optional<MainLoop::ClockRunsOn> unanswered{std::in_place};
  ClientRequest::engine()->setTimeOutSec(2);
  auto news = tileButton("要闻");
  ASSERT_TRUE(news);
  const std::string silent = "tile 要闻 while the server does not answer";
  if (walker.open(news, silent)) {
    auto list = listInFront();
    auto table = list ? list->dataTableView() : nullptr;
    if (table) {
      auto before = walker.snapshot(silent + ", pulled down to refresh");
      CGPoint p;
      ASSERT_TRUE(ScreenDriver::visiblePoint(table, p));
      ScreenDriver::drag(p, CGPointMake(p.x, p.y + 160), 0.5);
      // The request's two real seconds pass; the virtual clock runs beside them.
      for (int i = 0; i < 12; ++i) {
        MainLoop::runUntil([] { return false; }, 0.25);
        MainLoop::advance(0.25);
      }
      walker.checkFront(silent + ", pulled down to refresh");
      walker.sameAs(before, "silent", "after a refresh the server never answered");
      auto rows = table->visibleCells();
      if (!rows.empty() && walker.open(rows.front(), silent + ", first row")) walker.back();
    }
    walker.back();
  }
  server.clearScripts();
  server.releaseSilent();
  unanswered.reset();

  std::cout << "The walk reached " << walker.reached().size() << " screens in "
            << int(steadySeconds() - started) << " s:\n"
            << walker.reachedList();
  EXPECT_TRUE(walker.failures().empty()) << walker.failures().size() << " failures:\n"
                                         << walker.report();
}

namespace {

std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The web view under the view, front first.
std::shared_ptr<UIWebView> webViewIn(const std::shared_ptr<UIView>& view) {
  if (auto web = std::dynamic_pointer_cast<UIWebView>(view)) return web;
  for (const auto& sub : view->subviews())
    if (auto web = webViewIn(sub)) return web;
  return nullptr;
}

// Every picture the page under the view shows has come.
bool picturesCame(const std::shared_ptr<UIView>& view) {
  auto web = webViewIn(view);
  auto page = web ? web->page() : nullptr;
  if (!page || page->pictureURLs().empty()) return false;
  for (const auto& url : page->pictureURLs())
    if (!page->hasPicture(url)) return false;
  return true;
}

std::vector<std::string> outboxTexts(const std::string& directory) {
  std::vector<std::filesystem::path> paths;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(directory, ec))
    paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  std::vector<std::string> out;
  for (const auto& p : paths) out.push_back(fileText(p));
  return out;
}

}  // namespace

// The three roads that were dead ends, walked from a first launch with every screen on them
// checked as the walk checks every screen: a sample request sent by text message (and one
// cancelled), a seminar put into the calendar (and one cancelled), and a news item mailed.

TEST_F(AppWalkTest, ASampleRequestGoesByTextMessageAndOneIsCancelled) {
  auto walker = firstLaunch();
  ASSERT_TRUE(walker);
  ASSERT_TRUE(walker->open(tileButton("合作媒体"), "tile 合作媒体"));
  ASSERT_TRUE(walker->open(buttonShowing("navibuy"), "合作媒体 › the cart button"));
  auto form = std::dynamic_pointer_cast<NSSampleRequestViewCtrl>(
      app->navigationController()->topViewController());
  ASSERT_TRUE(form);
  // The reader fills the form in field by field, Return moving on.
  ASSERT_TRUE(ScreenDriver::tapText("输入公司名称"));
  for (const char* text : {"禾苗乳业", "张三", "HM-200", "上海市长宁路1号", "采购经理",
                           "zhang@hemiao.cn", "13800138000"}) {
    ASSERT_TRUE(ScreenDriver::typeText(text));
    ASSERT_TRUE(ScreenDriver::pressReturn());
    ScreenWalker::settle(0.5);
  }
  EXPECT_FALSE(UIKeyboard::isVisible());
  const std::string request =
      "禾苗乳业,申请HM-200样品,联系电话为13800138000,联系邮箱为zhang@hemiao.cn";

  for (bool send : {true, false}) {
    SCOPED_TRACE(send ? "sent" : "cancelled");
    ASSERT_TRUE(
        walker->open(ScreenDriver::findText("点击申请新样品"), "样品申请 › 点击申请新样品"));
    ASSERT_TRUE(walker->open(ScreenDriver::findText("通过短信申请"), "样品申请 › 通过短信申请"));
    auto composer = std::dynamic_pointer_cast<UIMessageViewCtrl>(presented());
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->body(), request);
    EXPECT_EQ(composer->recipients().size(), 1u);
    if (send) {
      EXPECT_TRUE(matchesGolden(app->window()->compositeFrame(), "walk_sms_composer"));
      ASSERT_TRUE(ScreenDriver::tapText("发送"));
    } else {
      ASSERT_TRUE(ScreenDriver::tapText("取消"));
    }
    ScreenWalker::settle();
    EXPECT_FALSE(presented());
    EXPECT_EQ(app->navigationController()->topViewController(), form);
    auto sent = outboxTexts(MFMessageComposeViewController::outboxDirectory());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find("\n\n" + request), std::string::npos) << sent[0];
  }
  EXPECT_TRUE(walker->failures().empty()) << walker->report();
}

TEST_F(AppWalkTest, AnUpcomingSeminarGoesIntoTheCalendarAndTheAppAnswersAfter) {
  std::filesystem::remove(EKEventStore::calendarPath());
  auto walker = firstLaunch();
  ASSERT_TRUE(walker);
  ASSERT_TRUE(walker->open(tileButton("在线研讨会"), "tile 在线研讨会"));
  ASSERT_TRUE(MainLoop::runUntil(
      [&] {
        ScreenWalker::settle(0.25);
        return ScreenDriver::findText("奶粉新政下的渠道应对") != nullptr;
      },
      10));
  tapAwayHelp();
  ASSERT_TRUE(
      walker->open(rowShowing("奶粉新政下的渠道应对"), "在线研讨会 › the upcoming seminar"));
  auto page = std::dynamic_pointer_cast<UISeminarToolViewCtrl>(
      app->navigationController()->topViewController());
  ASSERT_TRUE(page);
  ASSERT_TRUE(ScreenDriver::tapText("预先登记"));
  ScreenWalker::settle();

  // Cancelled first: the editor leads back and nothing is written.
  ASSERT_TRUE(walker->open(ScreenDriver::findText("设置日历"), "预先登记 › 设置日历"));
  ASSERT_TRUE(std::dynamic_pointer_cast<EKEventEditViewController>(page->modalViewController()));
  EXPECT_TRUE(walker->back());
  EXPECT_FALSE(page->modalViewController());
  EXPECT_FALSE(std::filesystem::exists(EKEventStore::calendarPath()));

  // Saved: the reminder is in the calendar.
  ASSERT_TRUE(walker->open(ScreenDriver::findText("设置日历"), "预先登记 › 设置日历"));
  EXPECT_TRUE(ScreenDriver::findText("奶粉新政下的渠道应对"));
  EXPECT_TRUE(ScreenDriver::findText("2013年6月27日 14:00"));
  EXPECT_TRUE(ScreenDriver::findText("2013年6月27日 15:30"));
  EXPECT_TRUE(matchesGolden(app->window()->compositeFrame(), "walk_event_editor"));
  ASSERT_TRUE(ScreenDriver::tapText("存储"));
  ScreenWalker::settle();
  EXPECT_FALSE(page->modalViewController());
  std::string calendar = fileText(EKEventStore::calendarPath());
  EXPECT_NE(calendar.find("SUMMARY:奶粉新政下的渠道应对"), std::string::npos) << calendar;
  EXPECT_EQ(EKEventStore().events().size(), 1u);

  // The app answers: the page's tabs change and its way back leads back.
  ASSERT_TRUE(ScreenDriver::tapText("活动介绍"));
  ScreenWalker::settle();
  EXPECT_TRUE(std::dynamic_pointer_cast<UISActivityView>(page->seminarView()));
  ASSERT_TRUE(ScreenDriver::tapText("返回"));
  ScreenWalker::settle();
  EXPECT_NE(app->navigationController()->topViewController(), page);
  EXPECT_TRUE(walker->failures().empty()) << walker->report();
}

TEST_F(AppWalkTest, ANewsItemIsMailedToARecipientTheReaderTypes) {
  std::filesystem::remove_all(MFMailComposeViewController::outboxDirectory());
  MFMailComposeViewController::setCanSendMail(true);
  auto walker = firstLaunch();
  ASSERT_TRUE(walker);
  auto list = openList(*walker, "要闻");
  ASSERT_TRUE(list);
  ASSERT_TRUE(walker->open(list->dataTableView()->visibleCells().front(), "要闻 › the first row"));
  auto detail = list->contentView();
  ASSERT_TRUE(detail);
  tapAwayHelp();
  // The detail's menu, and its mail share.
  for (int tries = 0; tries < 2 && !buttonShowing("tapEmail"); ++tries) {
    ASSERT_TRUE(ScreenDriver::tap(buttonShowing("toolBarBtn")));
    ScreenWalker::settle();
  }
  ASSERT_TRUE(walker->open(buttonShowing("tapEmail"), "要闻 › the first row › 邮件分享"));
  auto composer = std::dynamic_pointer_cast<MFMailComposeViewController>(presented());
  ASSERT_TRUE(composer);
  EXPECT_TRUE(composer->isHTML());
  EXPECT_FALSE(composer->canSend());
  // The page's pictures come from the server.
  MainLoop::runUntil(
      [&] {
        ScreenWalker::settle(0.25);
        return picturesCame(composer->view());
      },
      10);
  EXPECT_TRUE(matchesGolden(app->window()->compositeFrame(), "walk_mail_composer"));

  // Nothing goes without a recipient; the reader types one and sends.
  ScreenDriver::tapText("发送");
  EXPECT_TRUE(outboxTexts(MFMailComposeViewController::outboxDirectory()).empty());
  EXPECT_EQ(presented(), composer);
  ASSERT_TRUE(ScreenDriver::tapLabel("收件人"));
  ASSERT_TRUE(ScreenDriver::typeText("friend@example.com"));
  ASSERT_TRUE(ScreenDriver::tapText("发送"));
  EXPECT_EQ(feedback->shownPrompt(), "已提交邮件发送");
  ScreenWalker::settle();
  EXPECT_FALSE(presented());
  EXPECT_FALSE(UIKeyboard::isVisible());
  auto sent = outboxTexts(MFMailComposeViewController::outboxDirectory());
  ASSERT_EQ(sent.size(), 1u);
  std::string fault;
  auto mail = readWrittenMail(sent[0], &fault);
  ASSERT_TRUE(mail) << fault;
  EXPECT_EQ(mail->to, std::vector<std::string>{"friend@example.com"});
  EXPECT_EQ(mail->subject, NSLocalizedString("WeiBoSourceSubject"));
  EXPECT_TRUE(walker->failures().empty()) << walker->report();
}

// A video row's page plays its clip full screen once the clip has come (the walk above meets
// the player only when it comes quickly): the player fills the window with the status strip
// drawn over its top, its 完成 lies below the strip, and 完成 leads back to the list, the page
// with it.
TEST_F(AppWalkTest, AVideoRowsClipPlaysFullScreenUnderTheStatusStripAndDoneLeadsBack) {
  auto walker = firstLaunch();
  ASSERT_TRUE(walker);
  auto list = openList(*walker, "视频");
  ASSERT_TRUE(list);
  ASSERT_TRUE(ScreenDriver::tap(list->dataTableView()->visibleCells().front()));
  std::shared_ptr<UIView> player;
  ASSERT_TRUE(MainLoop::runUntil(
      [&] {
        ScreenWalker::settle(0.25);
        for (const auto& sub : app->window()->subviews())
          if (sub->className() == "UIWebMoviePlayerView") player = sub;
        return player != nullptr;
      },
      10))
      << app->window()->dump();
  EXPECT_FALSE(UIApplication::sharedApplication()->isStatusBarHidden());
  EXPECT_EQ(player->frame(), app->window()->bounds());
  walker->checkFront("视频 › the first row, its clip full screen");
  auto done = ScreenDriver::findText("完成");
  ASSERT_TRUE(done && done->isDescendantOfView(player)) << app->window()->dump();
  EXPECT_GE(done->convertRectToView(done->bounds(), app->window()).origin.y,
            UIApplication::sharedApplication()->statusBarFrame().size.height);
  ASSERT_TRUE(ScreenDriver::tap(done));
  ScreenWalker::settle();
  EXPECT_FALSE(player->superview());
  EXPECT_EQ(listInFront(), list);
  EXPECT_TRUE(walker->failures().empty()) << walker->report();
}

namespace {

// The row views of a list's visible rows.
std::vector<std::shared_ptr<UIHomeViewCell>> visibleItemViews(
    const std::shared_ptr<UITableView>& table) {
  std::vector<std::shared_ptr<UIHomeViewCell>> out;
  table->layoutIfNeeded();
  for (const auto& cell : table->visibleCells()) {
    for (const auto& sub : cell->contentView()->subviews())
      if (auto item = std::dynamic_pointer_cast<UIHomeViewCell>(sub)) out.push_back(item);
  }
  return out;
}

// A reader meets a video and an animated picture in the demo world: the video channel's rows
// carry the play badge over their pictures, and the status wall's newest rows are animated
// pictures with the GIF badge.
TEST_F(AppWalkTest, TheVideoChannelShowsVideoRowsAndTheWallAnAnimatedPicture) {
  storeClientKey();
  launch();
  ASSERT_TRUE(waitFor([&] { return startedUp(); }));
  advance(3.5);
  auto open = [&](const std::string& tile) -> std::shared_ptr<UITableView> {
    app->navigationController()->popToRootViewControllerAnimated(false);
    ScreenWalker::settle(0.5);
    if (!tapTile(tile)) return nullptr;
    auto screen = std::dynamic_pointer_cast<ChannelViewController>(
        app->navigationController()->topViewController());
    if (!screen || !advanceUntil([&] { return screen->statusCount() == 20; }, 0.2)) return nullptr;
    if (auto help = ScreenDriver::findIdentifier("listHelp")) {
      ScreenDriver::tap(help);
      advance(0.5);
    }
    auto table = screen->dataTableView();
    if (!waitFor([&] { return thumbnailsOnDisk(table); })) return nullptr;
    advanceUntil([&] { return thumbnailsShown(table); }, 0.2, 50);
    return table;
  };

  auto videos = open("视频");
  ASSERT_TRUE(videos) << "the video channel opens with a page of rows";
  int badged = 0;
  for (const auto& item : visibleItemViews(videos)) {
    auto badge = item->viewWithTag(UIHomeViewCell::kPlayBadgeTag);
    if (!badge) continue;
    ++badged;
    EXPECT_EQ(badge->superview(), item->viewWithTag(45)) << "over the row's picture";
    auto image = std::dynamic_pointer_cast<UIImageView>(badge);
    ASSERT_TRUE(image && image->image());
    EXPECT_EQ(image->image()->name().rfind("videoPlay", 0), 0u) << image->image()->name();
  }
  EXPECT_GT(badged, 0) << app->window()->dump();

  auto wall = open("微博墙");
  ASSERT_TRUE(wall) << "the status wall opens with a page of rows";
  int animated = 0;
  for (const auto& item : visibleItemViews(wall)) {
    auto status = std::dynamic_pointer_cast<Status>(item->weiboitem());
    if (!status || !status->thumbnailPic.str().ends_with(".gif")) continue;
    ++animated;
    EXPECT_TRUE(item->viewWithTag(UIHomeViewCell::kGifBadgeTag)) << item->dump();
  }
  EXPECT_GT(animated, 0) << app->window()->dump();
}

}  // namespace

TEST_F(AppWalkTest, AReaderSignsInThroughThePlatformsFormThenCommentsAndPosts) {
  platform = std::make_unique<PlatformBeside>(server);
  ASSERT_TRUE(platform->trusted);
  auto walker = firstLaunch();
  ASSERT_TRUE(walker);
  auto list = openList(*walker, "要闻");
  ASSERT_TRUE(list);
  ASSERT_TRUE(walker->open(list->dataTableView()->visibleCells().front(), "要闻 › the first row"));
  auto detail = list->contentView();
  ASSERT_TRUE(detail);
  tapAwayHelp();

  // The item's comment button asks to bind; 绑定 opens the platform's page.
  std::shared_ptr<UIView> commentButton;
  for (const auto& v : detail->contentCell()->subviews())
    if (v->tag() == 2 && std::dynamic_pointer_cast<UIButton>(v)) commentButton = v;
  ASSERT_TRUE(ScreenDriver::tap(commentButton));
  ASSERT_TRUE(ScreenDriver::findText("您还没有绑定微博账号，是否现在绑定？"));
  ASSERT_TRUE(ScreenDriver::tapText("绑定"));
  ASSERT_TRUE(PlatformBeside::pageShown(ScreenWalker::settle));
  EXPECT_EQ(PlatformBeside::dialog()->webView()->pageTitle(), "紫扎微博授权");
  PlatformBeside::signIn("reader@zept.example", "reader-pass");

  // The token, the content server's bind, and the comment composer the button asked for.
  auto nav = app->navigationController();
  std::shared_ptr<UIMsgViewCtrl> composer;
  ASSERT_TRUE(MainLoop::runUntil(
      [&] {
        ScreenWalker::settle(0.25);
        composer = std::dynamic_pointer_cast<UIMsgViewCtrl>(nav->topViewController());
        return composer != nullptr && !nav->isMovingScreens();  // a tap would be lost
      },
      30))
      << app->window()->dump();
  EXPECT_TRUE(NSWeiBoNet::isLoginedNoPrompt());
  EXPECT_FALSE(PlatformBeside::dialog());
  EXPECT_EQ(server.requests("/Accounts/Bind.aspx").size(), 1u);

  // The comment goes to the content server and shows at the top of the item's comments, under
  // the name the platform gives the account.
  auto shows = [&](const std::string& text) {
    return app->window()->dump().find(text) != std::string::npos;
  };
  const std::string comment = "绑定以后的第一条评论";
  if (!composer->textV()->isFirstResponder()) {
    ASSERT_TRUE(ScreenDriver::tap(composer->textV()));
  }
  ASSERT_TRUE(ScreenDriver::typeText(comment));
  ASSERT_TRUE(ScreenDriver::tap(composer->sendButton()));
  ASSERT_TRUE(MainLoop::runUntil(
      [&] {
        ScreenWalker::settle(0.25);
        return nav->topViewController() == list && !nav->isMovingScreens();
      },
      30))
      << app->window()->dump();
  // The item's picture takes its comments below the screen: they are looked at further down
  // (scrolled there without a finger, which would put away the menu the item opened by itself
  // for this first-time reader, used below).
  detail->ctableView()->setContentOffset(CGPointMake(0, 200), false);
  ASSERT_TRUE(MainLoop::runUntil(
      [&] {
        ScreenWalker::settle(0.25);
        return shows("阅读者小周: " + comment);
      },
      30))
      << app->window()->dump();
  detail->ctableView()->setContentOffset(CGPointMake(0, 0), false);
  EXPECT_EQ(server.requests("/Operates/StatusesComment.aspx").size(), 1u);

  // A post written from the detail's menu (写微博), with a #topic# and an @friend.
  for (int tries = 0; tries < 2 && !buttonShowing("tapWrite"); ++tries) {
    ASSERT_TRUE(ScreenDriver::tap(buttonShowing("toolBarBtn")));
    ScreenWalker::settle();
  }
  ASSERT_TRUE(ScreenDriver::tap(buttonShowing("tapWrite")));
  std::shared_ptr<UITabWriteViewCtrl> writer;
  ASSERT_TRUE(MainLoop::runUntil(
      [&] {
        ScreenWalker::settle(0.25);
        writer = std::dynamic_pointer_cast<UITabWriteViewCtrl>(nav->topViewController());
        return writer != nullptr && !nav->isMovingScreens();
      },
      10))
      << app->window()->dump();
  const std::string post = "#行业观察# 新品发布会见闻 @行业编辑部 ";
  if (!writer->bodyTextView()->isFirstResponder()) {
    ASSERT_TRUE(ScreenDriver::tap(writer->bodyTextView()));
  }
  ASSERT_TRUE(ScreenDriver::typeText(post));
  ASSERT_TRUE(ScreenDriver::tap(writer->rightBtn()));
  ASSERT_TRUE(MainLoop::runUntil(
      [&] {
        ScreenWalker::settle(0.25);
        return nav->topViewController() == list && !nav->isMovingScreens();
      },
      30))
      << app->window()->dump();
  // The composer closes at once; the post goes on to the server.
  decltype(server.postedStatuses()) posted;
  EXPECT_TRUE(MainLoop::runUntil(
      [&] {
        ScreenWalker::settle(0.25);
        posted = server.postedStatuses();
        return !posted.empty();
      },
      10));
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].content, post);
  EXPECT_EQ(posted[0].uid, "3100000001");

  // Back home, 我的微博 shows it.
  ASSERT_TRUE(walker->back());
  ASSERT_TRUE(walker->back());
  ASSERT_TRUE(walker->open(tileButton("我的微博"), "tile 我的微博"));
  EXPECT_TRUE(MainLoop::runUntil(
      [&] {
        ScreenWalker::settle(0.25);
        return shows("新品发布会见闻");
      },
      20))
      << app->window()->dump();
  EXPECT_TRUE(walker->failures().empty()) << walker->report();
}
