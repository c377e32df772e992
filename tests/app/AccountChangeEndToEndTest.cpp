// A change of account on the phone: the reader binds, leaves lists, drafts, likes and picks of
// that account behind, logs out in 帐号管理 and binds another account; nothing of the first
// shows to the second, and nothing of it is kept in the app's files but its unsent drafts, which
// wait for it.  The same account bound again shows its likes and favourites as the server holds
// them, and its drafts where it left them.  And a binding resumes only
// the action that waited for it: binding again after an ended token repeats none.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "BoundReaderFixture.h"
#include "Foundation/NSPropertyList.h"
#include "Foundation/NSUserDefaults.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITextField.h"
#include "core/NSConfig.h"
#include "core/StoredKeys.h"
#include "core/UIFilePath.h"
#include "model/Status.h"
#include "net/api/KeychainUtils.h"
#include "net/api/NSWeiBoNet.h"
#include "net/api/ServerResult.h"
#include "net/api/WBEngine.h"
#include "screens/reading/ChannelViewController.h"
#include "screens/seminar/UISTalkView.h"
#include "screens/seminar/UISeminarToolViewCtrl.h"
#include "screens/seminar/UIWriteView.h"
#include "screens/social/UIFriendListViewCtrl.h"
#include "screens/social/UITabWriteViewCtrl.h"
#include "server/DemoData.h"
#include "ui/framework/ScreenOpeners.h"
#include "ui/widgets/UIZMTextView.h"

using namespace apptest;

namespace {

class AccountChangeTest : public BoundReaderTest {
 protected:
  // Waits for the condition and answers the first of the texts that showed meanwhile (empty
  // when none did): a list read from what the app kept shows before the server's answer.
  std::string firstShownWhile(const std::vector<std::string>& texts,
                              const std::function<bool()>& until) {
    std::string seen;
    settleUntil([&] {
      for (const auto& text : texts)
        if (seen.empty() && shows(text)) seen = text;
      return until();
    });
    return seen;
  }

  // 要闻 with its rows shown, the help tapped away.
  std::shared_ptr<ChannelViewController> openNews() {
    if (!tapTile("要闻")) return nullptr;
    auto list = frontAs<ChannelViewController>();
    if (!list || !settleUntil([&] { return list->statusCount() > 0; })) return nullptr;
    tapAwayHelp();
    return list;
  }
  static std::shared_ptr<UIView> identified(const std::shared_ptr<UIView>& view,
                                            const std::string& identifier) {
    if (!view) return nullptr;
    if (view->accessibilityIdentifier() == identifier) return view;
    for (const auto& sub : view->subviews())
      if (auto found = identified(sub, identifier)) return found;
    return nullptr;
  }
  static std::shared_ptr<UITableViewCell> firstRow(
      const std::shared_ptr<ChannelViewController>& list) {
    return list->dataTableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
  }

  // 意见反馈, from the settings' list: its composer, or null.
  std::shared_ptr<UITabWriteViewCtrl> openFeedback() {
    if (!ScreenDriver::tapIdentifier("setup")) return nullptr;
    if (!settleUntil([&] { return shows("清除缓存"); })) return nullptr;
    // The row is below the fold: the list is drawn up first.
    ScreenDriver::drag(CGPointMake(160, 420), CGPointMake(160, 120));
    settle(2);
    if (!ScreenDriver::tapText("意见反馈")) return nullptr;
    return frontAs<UITabWriteViewCtrl>();
  }

  // The upcoming seminar's 我要提问 tab; its composer, or null.
  std::shared_ptr<UIWriteView> openQuestionComposer() {
    if (!tapTile("在线研讨会")) return nullptr;
    auto list = frontAs<ChannelViewController>();
    if (!list || !settleUntil([&] { return list->statusCount() > 0; })) return nullptr;
    tapAwayHelp();
    if (!ScreenDriver::tapText("奶粉新政下的渠道应对")) return nullptr;
    auto seminar = frontAs<UISeminarToolViewCtrl>();
    if (!seminar) return nullptr;
    settle(1);
    if (!ScreenDriver::tapText("我要提问")) return nullptr;
    std::shared_ptr<UIWriteView> write;
    settleUntil([&] {
      auto talk = std::dynamic_pointer_cast<UISTalkView>(seminar->seminarView());
      write = talk ? talk->writeView() : nullptr;
      return write != nullptr;
    });
    return write;
  }

  // 帐号管理 with no account bound: an account signs in from its row and is bound; back home.
  void bindFromTheAccountScreen(const std::string& email, const std::string& password,
                                const std::string& name) {
    ASSERT_NO_FATAL_FAILURE(backHome());
    ASSERT_TRUE(ScreenDriver::tapIdentifier("setup"));
    ASSERT_TRUE(settleUntil([&] { return shows("帐号管理"); })) << shown();
    ASSERT_TRUE(ScreenDriver::tapText("帐号管理"));
    ASSERT_TRUE(settleUntil([&] {
      return front()->className() == "UIAccountViewController" && shows("绑定紫扎微博帐号");
    })) << shown();
    ASSERT_NO_FATAL_FAILURE(bindFromTheAccountRow(email, password, name));
  }
  void logOutAndGoHome() {
    ASSERT_NO_FATAL_FAILURE(logOut());
    ASSERT_NO_FATAL_FAILURE(backHome());
  }
  // Back home, as goHome, tapping again where a message still up (a log-out's) took a tap.
  void backHome() {
    auto nav = app->navigationController();
    for (int i = 0; i < 10 && front() != nav->viewControllers().front(); ++i) {
      auto back = buttonShowing(app->window(), "returnBtn");
      if (back)
        ScreenDriver::tap(back);
      else
        ScreenDriver::tapText("返回");
      settle(1.5);
    }
    ASSERT_EQ(front(), nav->viewControllers().front()) << shown();
  }
  void bindTheReaderAgain() {
    bindFromTheAccountScreen("reader@zept.example", "reader-pass", "阅读者小周");
  }
  void bindTheEditorNow() {
    bindFromTheAccountScreen("editor@zept.example", "editor-pass", "行业编辑部");
  }
  std::shared_ptr<UITabWriteViewCtrl> openPost() {
    openScreen(front(), OpenStatusComposer{.type = UITabWriteViewCtrl::kNewStatus});
    return frontAs<UITabWriteViewCtrl>();
  }
  void typeInto(const std::shared_ptr<UIZMTextView>& text, const std::string& words) {
    ASSERT_TRUE(text) << shown();
    ASSERT_TRUE(ScreenDriver::tap(text));
    text->setSelectedRange(NSMakeRange(text->textLength(), 0));
    ASSERT_TRUE(ScreenDriver::typeText(words));
  }
  // 返回 from a composer; back home.
  void leaveComposer(std::shared_ptr<UITabWriteViewCtrl> composer) {
    // (a message the composer shows takes the taps while it is up)
    for (int tries = 0; tries < 3 && front() == composer; ++tries) {
      ASSERT_TRUE(ScreenDriver::tapText("返回")) << shown();
      settleUntil([&] { return front() != composer; }, 40);
    }
    ASSERT_NE(front(), composer) << shown();
    composer.reset();
    goHome();
  }
  // What the post composer and the feedback composer open with (the text, and whether a
  // picture), each left again.
  struct Shown {
    std::string post, feedback;
  };
  Shown composersShow() {
    Shown seen;
    if (auto post = openPost()) {
      seen.post = post->bodyTextView()->text();
      leaveComposer(post);
    }
    if (auto feedback = openFeedback()) {
      seen.feedback = feedback->bodyTextView()->text();
      leaveComposer(feedback);
    }
    return seen;
  }

  // The like count the row shows (the label on its like picture); "" without one.
  static std::string likeCountShown(const std::shared_ptr<UIView>& view) {
    if (!view) return "";
    auto picture = std::dynamic_pointer_cast<UIImageView>(view);
    if (picture && picture->image() && picture->image()->name() == "goodButton") {
      for (const auto& sub : view->subviews())
        if (auto label = std::dynamic_pointer_cast<UILabel>(sub)) return label->text();
    }
    for (const auto& sub : view->subviews())
      if (auto count = likeCountShown(sub); !count.empty()) return count;
    return "";
  }
  // The reader likes the first row of 要闻 from its heart; a bound reader's offer to comment on
  // the like is declined.  Waits for the server's answer.
  void likeTheFirstNewsRow(const std::shared_ptr<ChannelViewController>& news) {
    const size_t likes = server.requests("/Operates/Like.aspx").size();
    ASSERT_TRUE(ScreenDriver::tap(identified(firstRow(news), "likeArea"))) << shown();
    ASSERT_TRUE(settleUntil([&] {
      auto asked = server.requests("/Operates/Like.aspx");
      return asked.size() == likes + 1 && asked.back().status == 200;
    }));
    ASSERT_TRUE(settleUntil([&] { return buttonTitled(app->window(), "返 回") != nullptr; }));
    // (once the prompt that said so, which takes every tap while it shows, has gone)
    ASSERT_TRUE(settleUntil([&] { return !ScreenDriver::findText("赞 +1"); }));
    ASSERT_TRUE(ScreenDriver::tap(buttonTitled(app->window(), "返 回")));
    settle(1);
  }

  // The reader keeps the first item of 要闻 as a favourite from its detail, and the server says
  // yes; back home.
  void favouriteTheFirstNewsItem() {
    auto detail = openFirstNewsItem();
    ASSERT_TRUE(detail) << shown();
    const size_t asked = server.requests("/Operates/FavoritesCreate.aspx").size();
    ASSERT_TRUE(ScreenDriver::tap(actionButton(detail, "conFav"))) << shown();
    ASSERT_TRUE(settleUntil([&] {
      auto sent = server.requests("/Operates/FavoritesCreate.aspx");
      return sent.size() == asked + 1 && sent.back().status == 200 &&
             actionButton(detail, "conFavS") != nullptr;
    })) << shown();
    detail.reset();
    goHome();
  }

  // The cache store's entries, as texts.
  static std::vector<std::pair<std::string, std::string>> cacheStore() {
    std::vector<std::pair<std::string, std::string>> entries;
    Value store =
        propertyListWithContentsOfFile(NSConfig::getCacheConfigPath(kCacheConfigStoreName));
    if (!store.isDictionary()) return entries;
    for (const auto& key : store.dictionary()->allKeys())
      entries.emplace_back(key, store[key].description());
    return entries;
  }

  // 我的微博's tabs, each with a text the reader's account shows there and the editor's does not.
  struct Tab {
    const char* button;
    const char* readersOwn;
    const char* editorsOwn;
  };
  static constexpr Tab kTabs[] = {
      {"friendsStatusNormal", "新品样机已到，欢迎试用", "午间快讯：原料价格小幅回落"},
      {"atMeNormal", "今日要闻：展会下周开幕，@阅读者小周 记得来看", nullptr},
      {"myCommentNormal", "@阅读者小周 支持", "一定去"},
      {"myStatusNormal", "第一次用客户端发微博", "午间快讯：原料价格小幅回落"},
  };
};

// Every kind of what an account leaves on the phone, made through the app against both servers
// as the reader: the timelines of 我的微博 (with the mentions and the comments to the reader),
// a favourite and 我的收藏, a like, a friend picked in the composer, a draft of a post, a
// seminar question not sent.  After the log-out and the editor's binding none of it shows, and
// none of it is kept but the drafts, which wait for the reader's account out of every
// composer's reach.
TEST_F(AccountChangeTest, NothingTheFirstAccountLeftShowsToTheNextOrIsKept) {
  ASSERT_TRUE(bindFromMyStatuses());
  // (the friends' tab shows first)
  for (const auto& tab : kTabs) {
    if (auto button = buttonShowing(app->window(), tab.button))
      ASSERT_TRUE(ScreenDriver::tap(button));
    ASSERT_TRUE(settleUntil([&] { return shows(tab.readersOwn); })) << tab.button << shown();
  }

  // The composer of 我的微博: a friend picked, the words kept as a draft.
  ASSERT_TRUE(ScreenDriver::tap(buttonShowing(app->window(), "naviwrite"))) << shown();
  auto writer = frontAs<UITabWriteViewCtrl>();
  ASSERT_TRUE(writer) << shown();
  ASSERT_TRUE(ScreenDriver::tap(buttonShowing(app->window(), "btn_insert_at"))) << shown();
  auto picker = frontAs<UIFriendListViewCtrl>();
  ASSERT_TRUE(picker) << shown();
  ASSERT_TRUE(settleUntil([&] { return shows("设备厂商"); })) << shown();
  ASSERT_TRUE(ScreenDriver::tapText("设备厂商"));
  settle(0.5);
  ASSERT_TRUE(ScreenDriver::tap(picker->view()->viewWithTag(UIFriendListViewCtrl::kRightTag)))
      << shown();
  ASSERT_TRUE(settleUntil([&] { return front() == writer; })) << shown();
  ASSERT_NE(writer->bodyTextView()->text().find("@设备厂商"), std::string::npos);
  writer.reset();
  goHome();
  EXPECT_FALSE(NSUserDefaults::standardUserDefaults()->objectForKey(kWriteTextKey).isNil());

  // 要闻's first item: liked on its row, then a favourite from its detail, listed in 我的收藏.
  auto news = openNews();
  ASSERT_TRUE(news) << shown();
  ASSERT_TRUE(ScreenDriver::tap(identified(firstRow(news), "likeArea"))) << shown();
  ASSERT_TRUE(settleUntil([&] { return !server.requests("/Operates/Like.aspx").empty(); }));
  // A bound reader is offered to comment on what they liked: not now.
  ASSERT_TRUE(settleUntil([&] { return buttonTitled(app->window(), "返 回") != nullptr; }));
  // (once the prompt that said so, which takes every tap while it shows, has gone)
  ASSERT_TRUE(settleUntil([&] { return !ScreenDriver::findText("赞 +1"); }));
  ASSERT_TRUE(ScreenDriver::tap(buttonTitled(app->window(), "返 回")));
  settle(1);
  news.reset();
  goHome();
  auto detail = openFirstNewsItem();
  ASSERT_TRUE(detail) << shown();
  const std::string words = firstWords(detail);
  ASSERT_TRUE(ScreenDriver::tap(actionButton(detail, "conFav")));
  ASSERT_TRUE(settleUntil([&] { return actionButton(detail, "conFavS") != nullptr; })) << shown();
  letGo(detail);
  goHome();
  ASSERT_TRUE(tapTile("我的收藏"));
  ASSERT_TRUE(settleUntil([&] { return shows(words); })) << shown();
  tapAwayHelp();
  goHome();

  // A question to the upcoming seminar, typed and left unsent.
  auto question = openQuestionComposer();
  ASSERT_TRUE(question) << shown();
  ASSERT_TRUE(ScreenDriver::tap(question->bodyTextView()));
  ASSERT_TRUE(ScreenDriver::typeText("会后有回放吗"));
  question.reset();
  goHome();

  ASSERT_NO_FATAL_FAILURE(logOut());
  // Nothing of it is kept: the platform's lists (the timelines, the friends, the favourites'
  // ids, the account's record), the likes, the friend picked last and the drafts.
  for (int kind : {0, 2, 3, 4, 5, 6, 7})
    EXPECT_FALSE(std::filesystem::exists(UIFilePath::localPath(kind))) << kind;
  EXPECT_FALSE(std::filesystem::exists(UIFilePath::likeStatusPath()));
  EXPECT_TRUE(NSWeiBoNet::getNetEngine()->goodList().empty());
  auto defaults = NSUserDefaults::standardUserDefaults();
  for (auto key : {kRecentFriendKey, kRecentFriendNameKey, kRecentFriendPhotoKey, kWriteTextKey})
    EXPECT_TRUE(defaults->objectForKey(key).isNil()) << key;
  for (const auto& [key, value] : cacheStore())
    EXPECT_FALSE(key.starts_with(kSeminarDraftKeyPrefix) && value != "") << key << " " << value;

  ASSERT_NO_FATAL_FAILURE(bindTheEditor());

  // 我的微博, tab by tab: the editor's, never the reader's, not even before the platform answers.
  ASSERT_TRUE(tapTile("我的微博"));
  for (const auto& tab : kTabs) {
    if (auto button = buttonShowing(app->window(), tab.button))
      ASSERT_TRUE(ScreenDriver::tap(button));
    auto answered = [&] {
      return tab.editorsOwn ? shows(tab.editorsOwn) : [&] {
        auto asked = platform->server->requests("/2/statuses/mentions.json");
        return !asked.empty() && asked.back().status == 200;
      }();
    };
    EXPECT_EQ(firstShownWhile({tab.readersOwn}, answered), "") << tab.button;
    settle(1);
    EXPECT_FALSE(shows(tab.readersOwn)) << tab.button << shown();
  }
  // Its composer holds none of the reader's words, and the friend picker offers none of the
  // reader's friends.
  ASSERT_TRUE(ScreenDriver::tap(buttonShowing(app->window(), "naviwrite"))) << shown();
  writer = frontAs<UITabWriteViewCtrl>();
  ASSERT_TRUE(writer) << shown();
  EXPECT_EQ(writer->bodyTextView()->text().find("设备厂商"), std::string::npos);
  for (int opened = 1; opened <= 2; ++opened) {
    // (the second time from the friends it kept the first time)
    ASSERT_TRUE(ScreenDriver::tap(buttonShowing(app->window(), "btn_insert_at"))) << shown();
    picker = frontAs<UIFriendListViewCtrl>();
    ASSERT_TRUE(picker) << shown();
    EXPECT_EQ(firstShownWhile({"设备厂商"}, [&] { return shows("阅读者小周"); }), "") << opened;
    EXPECT_FALSE(shows("设备厂商")) << opened << shown();
    ASSERT_TRUE(ScreenDriver::tap(picker->view()->viewWithTag(UIFriendListViewCtrl::kBackTag)));
    ASSERT_TRUE(settleUntil([&] { return front() == writer; })) << shown();
    picker.reset();
  }
  writer.reset();
  goHome();

  // The item the reader liked is no like of the editor's.
  news = openNews();
  ASSERT_TRUE(news) << shown();
  EXPECT_TRUE(identified(firstRow(news), "likeArea")) << shown();
  news.reset();
  goHome();

  // The seminar's question composer starts again from its prefix.
  question = openQuestionComposer();
  ASSERT_TRUE(question) << shown();
  EXPECT_EQ(question->bodyTextView()->text().find("会后有回放吗"), std::string::npos)
      << question->bodyTextView()->text();
  question.reset();
  goHome();
}

// The reader signs in on the platform's page, which remembers the login typed, and signs out in
// 帐号管理: whoever binds next on the phone meets the page with an empty account field.
TEST_F(AccountChangeTest, AfterTheLogOutTheSignInPageOffersNoAccountsLogin) {
  ASSERT_TRUE(bindFromMyStatuses());
  goHome();
  ASSERT_NO_FATAL_FAILURE(logOut());

  ASSERT_TRUE(ScreenDriver::tapText("绑定紫扎微博帐号")) << shown();
  ASSERT_TRUE(settleUntil([&] { return PlatformBeside::dialog() != nullptr; }, 40)) << shown();
  ASSERT_TRUE(PlatformBeside::pageShown(settle));
  auto user = std::dynamic_pointer_cast<UITextField>(
      PlatformBeside::dialog()->webView()->controlView("userId"));
  ASSERT_TRUE(user);
  EXPECT_EQ(user->text(), "");
  EXPECT_FALSE(shows("reader@zept.example")) << shown();

  // The next account signs in as any first one does, and its own login is remembered.
  PlatformBeside::signIn("editor@zept.example", "editor-pass");
  ASSERT_TRUE(settleUntil([&] { return NSWeiBoNet::isLoginedNoPrompt() && shows("行业编辑部"); }))
      << shown();
  EXPECT_EQ(NSWeiBoNet::getNetEngine()->weiboEngine()->readUsernameFromKeychain(),
            "editor@zept.example");
}

// What the reader typed as an account and left unsent (a post, feedback, a seminar question)
// waits for that account across 注销: the account bound next sees none of it, and the reader's
// account bound again finds each where it was left.
TEST_F(AccountChangeTest, TheDraftsOfAnAccountWaitForItAndShowToNoOtherAccount) {
  ASSERT_TRUE(bindFromMyStatuses());
  goHome();
  struct Draft {
    const char* words;
    std::function<std::shared_ptr<UIZMTextView>()> open;  // the composer's text, or null
  };
  std::shared_ptr<UIViewController> composer;
  auto postComposer = [&]() -> std::shared_ptr<UIZMTextView> {
    if (!tapTile("我的微博")) return nullptr;
    // (the list's help comes over it once its rows are there)
    settle(2);
    tapAwayHelp();
    if (!ScreenDriver::tap(buttonShowing(app->window(), "naviwrite"))) return nullptr;
    auto writer = frontAs<UITabWriteViewCtrl>();
    composer = writer;
    return writer ? writer->bodyTextView() : nullptr;
  };
  auto feedbackComposer = [&]() -> std::shared_ptr<UIZMTextView> {
    auto writer = openFeedback();
    composer = writer;
    return writer ? writer->bodyTextView() : nullptr;
  };
  auto questionComposer = [&]() -> std::shared_ptr<UIZMTextView> {
    auto write = openQuestionComposer();
    composer = nullptr;
    return write ? write->bodyTextView() : nullptr;
  };
  const Draft drafts[] = {
      {"展会第一天的见闻", postComposer},
      {"希望增加夜间推送", feedbackComposer},
      {"会后有回放吗", questionComposer},
  };
  // Left as a reader leaves a composer: 返回, or another screen.
  auto leave = [&] {
    if (composer) {
      ASSERT_TRUE(ScreenDriver::tapText("返回")) << shown();
      ASSERT_TRUE(settleUntil([&] { return front() != composer; })) << shown();
      composer.reset();
    }
    goHome();
  };
  for (const Draft& draft : drafts) {
    SCOPED_TRACE(draft.words);
    auto text = draft.open();
    ASSERT_TRUE(text) << shown();
    ASSERT_TRUE(ScreenDriver::tap(text));
    ASSERT_TRUE(ScreenDriver::typeText(draft.words));
    text.reset();
    leave();
  }

  ASSERT_NO_FATAL_FAILURE(logOut());
  // None is where a composer looks.
  auto defaults = NSUserDefaults::standardUserDefaults();
  for (auto key : {kWriteTextKey, kWriteTextKeyUserFeedBack}) {
    EXPECT_TRUE(defaults->objectForKey(key).isNil()) << key;
    EXPECT_TRUE(propertyListWithContentsOfFile(defaults->path())[std::string(key)].isNil()) << key;
  }
  for (const auto& [key, value] : cacheStore())
    EXPECT_FALSE(key.starts_with(kSeminarDraftKeyPrefix) && value != "") << key << " " << value;

  // The editor, bound next, finds none of them.
  ASSERT_NO_FATAL_FAILURE(bindTheEditor());
  for (const Draft& draft : drafts) {
    SCOPED_TRACE(draft.words);
    auto text = draft.open();
    ASSERT_TRUE(text) << shown();
    EXPECT_EQ(text->text().find(draft.words), std::string::npos) << text->text();
    EXPECT_FALSE(shows(draft.words)) << shown();
    text.reset();
    leave();
  }

  // The reader's account bound again: each is back.
  ASSERT_NO_FATAL_FAILURE(logOut("行业编辑部"));
  ASSERT_NO_FATAL_FAILURE(
      bindFromTheAccountRow("reader@zept.example", "reader-pass", "阅读者小周"));
  for (const Draft& draft : drafts) {
    SCOPED_TRACE(draft.words);
    auto text = draft.open();
    ASSERT_TRUE(text) << shown();
    EXPECT_NE(text->text().find(draft.words), std::string::npos) << text->text();
    EXPECT_TRUE(shows(draft.words)) << shown();
    text.reset();
    leave();
  }
}

// A start that registers anew (the content server no longer knew the app's key, which the app
// then forgot) with no account bound keeps the drafts of the reader who has none: the post and
// the feedback typed are still in the files after that start, and their composers open with
// them.  (An account bound at such a start has its drafts put under its own id:
// AccountDraftRoadsTest.)
TEST_F(AccountChangeTest, ARegistrationAnewKeepsTheDraftsOfAReaderWithNoAccount) {
  auto defaults = [] { return NSUserDefaults::standardUserDefaults(); };
  auto typeInto = [&](const std::shared_ptr<UIZMTextView>& text, const std::string& words) {
    ASSERT_TRUE(text) << shown();
    ASSERT_TRUE(ScreenDriver::tap(text));
    text->setSelectedRange(NSMakeRange(text->textLength(), 0));
    ASSERT_TRUE(ScreenDriver::typeText(words));
  };
  auto back = [&](std::shared_ptr<UITabWriteViewCtrl>& composer) {
    ASSERT_TRUE(ScreenDriver::tapText("返回")) << shown();
    ASSERT_TRUE(settleUntil([&] { return front() != composer; })) << shown();
    composer.reset();
    goHome();
  };
  auto openPost = [&] {
    openScreen(front(), OpenStatusComposer{.type = UITabWriteViewCtrl::kNewStatus});
    return frontAs<UITabWriteViewCtrl>();
  };
  auto post = openPost();
  ASSERT_TRUE(post) << shown();
  ASSERT_NO_FATAL_FAILURE(typeInto(post->bodyTextView(), "展会第一天的见闻"));
  ASSERT_NO_FATAL_FAILURE(back(post));
  auto feedback = openFeedback();
  ASSERT_TRUE(feedback) << shown();
  ASSERT_NO_FATAL_FAILURE(typeInto(feedback->bodyTextView(), "希望增加夜间推送"));
  ASSERT_NO_FATAL_FAILURE(back(feedback));
  auto onDisk = [&](std::string_view key) {
    return propertyListWithContentsOfFile(defaults()->path())[std::string(key)];
  };

  const size_t registered = server.requests("/Accounts/Register.aspx").size();
  ASSERT_NO_FATAL_FAILURE(relaunch([&] {
    defaults()->removeObjectForKey(kRegisterClientKey);
    defaults()->synchronize();
  }));
  ASSERT_TRUE(
      settleUntil([&] { return server.requests("/Accounts/Register.aspx").size() > registered; }));
  settle(2);
  ASSERT_FALSE(NSWeiBoNet::isLoginedNoPrompt());
  EXPECT_EQ(onDisk(kWriteTextKey), Value("展会第一天的见闻"));
  EXPECT_EQ(onDisk(kWriteTextKeyUserFeedBack), Value("希望增加夜间推送"));
  post = openPost();
  ASSERT_TRUE(post) << shown();
  EXPECT_EQ(post->bodyTextView()->text(), "展会第一天的见闻");
  ASSERT_NO_FATAL_FAILURE(back(post));
  feedback = openFeedback();
  ASSERT_TRUE(feedback) << shown();
  EXPECT_EQ(feedback->bodyTextView()->text(), "希望增加夜间推送");
}

// The reader likes an item, logs out (the phone forgets the account's likes) and binds the same
// account again: the item offers its like again, and a second like, which the server does not
// count (one like per reader), shows the server's count, in the row and when the list is
// opened again.
TEST_F(AccountChangeTest, ALikeAfterBindingTheSameAccountAgainShowsTheServersCount) {
  ASSERT_TRUE(bindFromMyStatuses());
  goHome();
  auto news = openNews();
  ASSERT_TRUE(news) << shown();
  const int before = std::stoi(likeCountShown(firstRow(news)));
  ASSERT_NO_FATAL_FAILURE(likeTheFirstNewsRow(news));
  const std::string liked = std::to_string(before + 1);
  EXPECT_EQ(likeCountShown(firstRow(news)), liked);
  news.reset();
  goHome();

  ASSERT_NO_FATAL_FAILURE(logOut());
  ASSERT_NO_FATAL_FAILURE(
      bindFromTheAccountRow("reader@zept.example", "reader-pass", "阅读者小周"));
  news = openNews();
  ASSERT_TRUE(news) << shown();
  EXPECT_TRUE(identified(firstRow(news), "likeArea")) << shown();
  ASSERT_NO_FATAL_FAILURE(likeTheFirstNewsRow(news));
  auto status = news->statuses()->objectAtIndex(0).object<Status>();
  ASSERT_TRUE(status);
  const zept::server::DemoStatus* held = server.data().findStatus(status->statusId);
  ASSERT_TRUE(held);
  EXPECT_EQ(held->likes, before + 1);
  EXPECT_EQ(likeCountShown(firstRow(news)), liked) << shown();
  news.reset();
  goHome();
  news = openNews();
  ASSERT_TRUE(news) << shown();
  EXPECT_EQ(likeCountShown(firstRow(news)), liked) << shown();
}

// The reader keeps an item as a favourite, logs out (the phone forgets the account's
// favourites) and binds the same account again: the item's star is filled before any tap, as
// the server holds the favourite, and no favourite is asked for again.
TEST_F(AccountChangeTest, AFavouriteShowsAsTheServerHoldsItAfterBindingTheSameAccountAgain) {
  ASSERT_TRUE(bindFromMyStatuses());
  goHome();
  ASSERT_NO_FATAL_FAILURE(favouriteTheFirstNewsItem());

  ASSERT_NO_FATAL_FAILURE(logOut());
  EXPECT_TRUE(NSWeiBoNet::getNetEngine()->favoriteList().empty());
  ASSERT_NO_FATAL_FAILURE(
      bindFromTheAccountRow("reader@zept.example", "reader-pass", "阅读者小周"));
  auto detail = openFirstNewsItem();
  ASSERT_TRUE(detail) << shown();
  EXPECT_TRUE(actionButton(detail, "conFavS")) << shown();
  EXPECT_FALSE(actionButton(detail, "conFav")) << shown();
  EXPECT_EQ(server.requests("/Operates/FavoritesCreate.aspx").size(), 1u);
}

// After the log-out the reader opens 要闻, whose rows the phone then knows no favourite of, and
// binds the same account again from another item's favourite: the item favourited before shows
// its filled star when it is opened from that same list.
TEST_F(AccountChangeTest, AListShownBeforeTheBindingShowsTheAccountsFavouriteOnceBound) {
  ASSERT_TRUE(bindFromMyStatuses());
  goHome();
  ASSERT_NO_FATAL_FAILURE(favouriteTheFirstNewsItem());
  ASSERT_NO_FATAL_FAILURE(logOut());
  goHome();

  auto news = openNews();
  ASSERT_TRUE(news) << shown();
  auto openRow = [&](size_t row) -> std::shared_ptr<UIContentView> {
    auto opened = [&] {
      return news->contentView() && news->contentView()->contentCell() &&
             news->contentView()->ctableView();
    };
    auto cells = news->dataTableView()->visibleCells();
    if (cells.size() <= row || !ScreenDriver::tap(cells[row])) return nullptr;
    settleUntil(opened);
    tapAwayHelp();
    return news->contentView();
  };
  auto second = openRow(1);
  ASSERT_TRUE(second) << shown();
  // Its favourite asks to bind first: the reader signs in again on the platform's page, and the
  // favourite goes on.
  ASSERT_TRUE(ScreenDriver::tap(actionButton(second, "conFav"))) << shown();
  ASSERT_TRUE(settleUntil([&] { return shows("您还没有绑定微博账号，是否现在绑定？"); }, 20));
  ASSERT_TRUE(ScreenDriver::tapText("绑定"));
  ASSERT_TRUE(settleUntil([&] { return PlatformBeside::dialog() != nullptr; }, 40));
  ASSERT_TRUE(PlatformBeside::pageShown(settle));
  auto user = std::dynamic_pointer_cast<UITextField>(
      PlatformBeside::dialog()->webView()->controlView("userId"));
  ASSERT_TRUE(user);
  user->setText("");
  PlatformBeside::signIn("reader@zept.example", "reader-pass");
  ASSERT_TRUE(settleUntil([&] {
    return server.requests("/Operates/FavoritesCreate.aspx").size() == 2 &&
           actionButton(second, "conFavS") != nullptr;
  })) << shown();
  ASSERT_TRUE(settleUntil([&] { return shown().find("PHProgressHUD") == std::string::npos; }));
  ASSERT_TRUE(ScreenDriver::tap(buttonShowing(app->window(), "returnBtn"))) << shown();
  ASSERT_TRUE(letGo(second)) << shown();
  settle(1);

  auto first = openRow(0);
  ASSERT_TRUE(first) << shown();
  EXPECT_TRUE(actionButton(first, "conFavS")) << shown();
  EXPECT_EQ(server.requests("/Operates/FavoritesCreate.aspx").size(), 2u);
}

// An account with more favourites than one page of the favourites channel holds has every one
// of them back after binding again, the oldest too.
TEST_F(AccountChangeTest, EveryFavouriteOfTheAccountIsKnownAgainAfterBindingItAgain) {
  ASSERT_TRUE(bindFromMyStatuses());
  goHome();
  ASSERT_NO_FATAL_FAILURE(favouriteTheFirstNewsItem());
  // More favourites of the same client and account, written as the app wrote the first.
  const auto first = server.requests("/Operates/FavoritesCreate.aspx").back();
  std::set<std::string> favourites = {first.paramOr("blog_id")};
  httplib::Client client("127.0.0.1", server.port());
  for (const auto* status : server.data().allStatuses()) {
    if (favourites.size() == 25) break;
    const std::string id = std::to_string(status->id);
    if (!favourites.insert(id).second) continue;
    httplib::Params form;
    for (const auto& [name, value] : first.formParams)
      form.emplace(name, name == "blog_id" ? id : value);
    auto answer = client.Post(first.path + "?" + first.query, form);
    ASSERT_TRUE(answer && answer->status == 200) << id;
    auto result = ServerResult::resultWithJSONString(answer->body);
    ASSERT_TRUE(result && result->resultSuccess) << answer->body;
  }
  ASSERT_EQ(favourites.size(), 25u);

  ASSERT_NO_FATAL_FAILURE(logOut());
  ASSERT_NO_FATAL_FAILURE(
      bindFromTheAccountRow("reader@zept.example", "reader-pass", "阅读者小周"));
  auto& known = NSWeiBoNet::getNetEngine()->favoriteList();
  EXPECT_TRUE(settleUntil([&] { return known.size() >= favourites.size(); }));
  EXPECT_EQ(std::set<std::string>(known.begin(), known.end()), favourites);
  // and they are kept for the next start
  auto kept = UIFilePath::readArrayFile();
  ASSERT_TRUE(kept);
  EXPECT_EQ(std::set<std::string>(kept->begin(), kept->end()), favourites);
}

// The favourites channel's answer after a binding is taken only as far as it makes sense: a
// page that never ends is followed no further than the favourites' kept copy holds (50 pages of
// 20), an entry without a number adds nothing, and a refusal naming the platform's token error
// leaves the account bound (the binding has just been taken) and the favourites as they were.
TEST_F(AccountChangeTest, AFavouritesAnswerThatMakesNoSenseAfterABindingIsTakenNoFurther) {
  ASSERT_TRUE(bindFromMyStatuses());
  goHome();
  struct Case {
    const char* answer;
    size_t pagesAsked;
    std::set<std::string> learned;
  };
  std::string crowdedPage = R"({"ResultBoolean":true,"ResultCode":0,"ResultMsg":"","statuses":[)";
  std::set<std::string> firstThousand;
  for (int id = 100000; id < 300000; ++id) {
    crowdedPage += (id == 100000 ? "" : ",") + std::string(R"({"id":)") + std::to_string(id) + "}";
    if (id < 101000) firstThousand.insert(std::to_string(id));
  }
  crowdedPage += R"(],"next_cursor":7,"previous_cursor":0,"total_number":200000})";
  const Case cases[] = {
      {R"({"ResultBoolean":true,"ResultCode":0,"ResultMsg":"","statuses":[{"id":"x"},)"
       R"({"text":"无编号"},{"id":90001,"text":"有编号"}],"next_cursor":7,"previous_cursor":0,)"
       R"("total_number":3})",
       50,
       {"90001"}},
      {R"({"ResultBoolean":false,"ResultCode":21332,"ResultMsg":"token expired"})", 1, {}},
      // A page of 200,000 favourites, each page the same and never the last (3.4 MB, under
      // the bound of a list's page): the phone keeps the first 1,000 and asks no further.
      {crowdedPage.c_str(), 1, firstThousand},
  };
  for (const auto& c : cases) {
    ASSERT_NO_FATAL_FAILURE(logOut());
    server.script("/Channels/Channel.aspx", zept::server::EndpointScript::replyWith(c.answer));
    auto favouritesAsked = [&] {
      size_t n = 0;
      for (const auto& r : server.requests("/Channels/Channel.aspx")) n += r.param("u_id") ? 1 : 0;
      return n;
    };
    const size_t before = favouritesAsked();
    ASSERT_NO_FATAL_FAILURE(
        bindFromTheAccountRow("reader@zept.example", "reader-pass", "阅读者小周"));
    settle(3);
    EXPECT_EQ(favouritesAsked() - before, c.pagesAsked) << c.answer;
    auto& known = NSWeiBoNet::getNetEngine()->favoriteList();
    EXPECT_EQ(std::set<std::string>(known.begin(), known.end()), c.learned) << c.answer;
    EXPECT_TRUE(NSWeiBoNet::isLoginedNoPrompt()) << c.answer;
    server.clearScripts();
  }
}

// The favourite that waited for the first binding went on once; when the token has ended and
// the reader binds again from the prompt that says so, nothing waits: the favourite is not
// done (undone) again.
TEST_F(AccountChangeTest, ABindingAfterAnEndedTokenRepeatsNoActionOfAnEarlierBinding) {
  auto detail = openFirstNewsItem();
  ASSERT_TRUE(detail) << shown();
  favouriteBindingFirst(detail);
  ASSERT_EQ(server.requests("/Operates/FavoritesCreate.aspx").size(), 1u);
  // (the prompt that says so takes every tap while it shows)
  ASSERT_TRUE(settleUntil([&] { return shown().find("PHProgressHUD") == std::string::npos; }));

  // The platform ends the token; the item's reposts, asked of the platform, meet the error.
  EXPECT_EQ(platform->server->expireAllTokens(), 1);
  // The item's tabs come up from below the screen as the reader scrolls the item up.
  auto tab = [&] {
    auto tabs = detail->headContentView();
    return tabs ? tabs->viewWithTag(2) : nullptr;
  };
  auto onScreen = [&] {
    if (!tab() || !tab()->window()) return false;
    CGRect at = tab()->convertRectToView(tab()->bounds(), nullptr);
    return at.origin.y > 150 && CGRectGetMaxY(at) < 400;
  };
  for (int drags = 0; drags < 4 && !onScreen(); ++drags) {
    ASSERT_TRUE(ScreenDriver::drag(detail->ctableView(), CGPointMake(0, -100)));
    settle(1);
  }
  ASSERT_TRUE(onScreen()) << shown();
  // (a tap on a list still sliding only stops it)
  ASSERT_TRUE(settleUntil([&] { return !detail->ctableView()->isDecelerating(); }));
  ASSERT_TRUE(ScreenDriver::tap(tab())) << shown();
  ASSERT_TRUE(settleUntil([&] {
    return !platform->server->requests("/2/statuses/repost_timeline.json").empty();
  })) << shown();

  // Bound again: the favourite stands, and no other request went for it.
  ASSERT_TRUE(bindAgainFromTheEndedTokensPrompt());
  settle(3);
  EXPECT_TRUE(server.requests("/Operates/FavoritesDestroy.aspx").empty());
  EXPECT_EQ(server.requests("/Operates/FavoritesCreate.aspx").size(), 1u);
  EXPECT_TRUE(actionButton(detail, "conFavS")) << shown();
}

// The token ends while the seminar's 我要提问 tab shows the reader's question; its 发送 meets
// the ended token, and the prompt's 绑定 signs the editor in.  The tab shows none of the
// reader's question to the editor, and nothing of it goes out as the editor's; the reader's
// account bound again finds its question in the tab.
TEST_F(AccountChangeTest, AQuestionTypedAsOneAccountNeverShowsToTheAccountBoundFromThePrompt) {
  ASSERT_TRUE(bindFromMyStatuses());
  goHome();
  const std::string words = "会后有回放吗";
  auto question = openQuestionComposer();
  ASSERT_TRUE(question) << shown();
  ASSERT_NO_FATAL_FAILURE(typeInto(question->bodyTextView(), words));

  EXPECT_EQ(platform->server->expireAllTokens(), 1);
  ASSERT_TRUE(ScreenDriver::tapText("发送")) << shown();
  ASSERT_TRUE(settleUntil([&] { return shows("微博授权已失效，请重新绑定"); }, 60)) << shown();
  ASSERT_FALSE(NSWeiBoNet::isLoginedNoPrompt());
  // The prompt is over the tab: its words went with the reader's account.
  EXPECT_EQ(question->bodyTextView()->text().find(words), std::string::npos)
      << question->bodyTextView()->text();

  const size_t binds = server.requests("/Accounts/Bind.aspx").size();
  ASSERT_TRUE(ScreenDriver::tapText("绑定")) << shown();
  ASSERT_TRUE(settleUntil([&] { return PlatformBeside::dialog() != nullptr; }, 40)) << shown();
  ASSERT_TRUE(PlatformBeside::pageShown(settle));
  auto user = std::dynamic_pointer_cast<UITextField>(
      PlatformBeside::dialog()->webView()->controlView("userId"));
  ASSERT_TRUE(user);
  user->setText("");
  PlatformBeside::signIn("editor@zept.example", "editor-pass");
  ASSERT_TRUE(settleUntil([&] {
    return NSWeiBoNet::isLoginedNoPrompt() &&
           server.requests("/Accounts/Bind.aspx").size() == binds + 1;
  })) << shown();
  settle(2);
  EXPECT_EQ(question->bodyTextView()->text().find(words), std::string::npos)
      << question->bodyTextView()->text();
  EXPECT_FALSE(shows(words)) << shown();
  // The editor's 发送 sends nothing of it.
  const size_t posts = server.requests("/Dialog/DialogPost.aspx").size();
  if (ScreenDriver::tapText("发送")) settle(3);
  const auto sent = server.requests("/Dialog/DialogPost.aspx");
  for (size_t i = posts; i < sent.size(); ++i)
    for (const auto& [name, value] : sent[i].formParams)
      EXPECT_EQ(value.find(words), std::string::npos) << name;
  question.reset();
  goHome();

  ASSERT_NO_FATAL_FAILURE(logOut("行业编辑部"));
  ASSERT_NO_FATAL_FAILURE(bindTheReaderAgain());
  question = openQuestionComposer();
  ASSERT_TRUE(question) << shown();
  EXPECT_NE(question->bodyTextView()->text().find(words), std::string::npos)
      << question->bodyTextView()->text();
}

// ✎ with the reader's words open; its @ picker meets the token the platform ended, and the
// reader declines to bind again and leaves the picker and the composer.  The editor bound next
// finds none of the reader's words in ✎; the reader's account bound again finds them.
TEST_F(AccountChangeTest, ComposerWordsLeftAfterAnEndedTokenGoWithTheirAccount) {
  ASSERT_TRUE(bindFromMyStatuses());
  goHome();
  const std::string words = "展会第一天的见闻";
  auto post = openPost();
  ASSERT_TRUE(post) << shown();
  ASSERT_NO_FATAL_FAILURE(typeInto(post->bodyTextView(), words));

  EXPECT_EQ(platform->server->expireAllTokens(), 1);
  ASSERT_TRUE(ScreenDriver::tap(buttonShowing(app->window(), "btn_insert_at"))) << shown();
  ASSERT_TRUE(settleUntil([&] { return shows("微博授权已失效，请重新绑定"); }, 60)) << shown();
  ASSERT_TRUE(ScreenDriver::tapText("取消"));
  settle(1);
  ASSERT_FALSE(NSWeiBoNet::isLoginedNoPrompt());
  // Back from the picker to the composer, and out of it.
  while (front() != post && ScreenDriver::tapText("返回")) settle(1);
  ASSERT_EQ(front(), post) << shown();
  EXPECT_EQ(post->bodyTextView()->text().find(words), std::string::npos)
      << post->bodyTextView()->text();
  ASSERT_NO_FATAL_FAILURE(leaveComposer(post));

  ASSERT_NO_FATAL_FAILURE(bindTheEditorNow());
  EXPECT_EQ(composersShow().post, "");
  ASSERT_NO_FATAL_FAILURE(logOut("行业编辑部"));
  ASSERT_NO_FATAL_FAILURE(bindTheReaderAgain());
  EXPECT_EQ(composersShow().post, words);
}

// An account's drafts meet the drafts of the reader with no account at its binding: the
// account's own come back, the reader's wait for the reader, and the account's next log-out
// loses none of its own.
TEST_F(AccountChangeTest, AnAccountsDraftsOutliveABindingThatFoundTheReadersDrafts) {
  ASSERT_TRUE(bindFromMyStatuses());
  goHome();
  auto feedback = openFeedback();
  ASSERT_TRUE(feedback) << shown();
  ASSERT_NO_FATAL_FAILURE(typeInto(feedback->bodyTextView(), "帐号的意见"));
  ASSERT_NO_FATAL_FAILURE(leaveComposer(feedback));
  ASSERT_NO_FATAL_FAILURE(logOutAndGoHome());

  // With no account: a feedback and a post.
  feedback = openFeedback();
  ASSERT_TRUE(feedback) << shown();
  ASSERT_NO_FATAL_FAILURE(typeInto(feedback->bodyTextView(), "无帐号的意见"));
  ASSERT_NO_FATAL_FAILURE(leaveComposer(feedback));
  auto post = openPost();
  ASSERT_TRUE(post) << shown();
  ASSERT_NO_FATAL_FAILURE(typeInto(post->bodyTextView(), "无帐号的稿子"));
  ASSERT_NO_FATAL_FAILURE(leaveComposer(post));

  // The account binds: its own feedback; the post, which it had none of, taken from the reader.
  ASSERT_NO_FATAL_FAILURE(bindTheReaderAgain());
  Shown seen = composersShow();
  EXPECT_EQ(seen.feedback, "帐号的意见");
  EXPECT_EQ(seen.post, "无帐号的稿子");
  ASSERT_NO_FATAL_FAILURE(logOutAndGoHome());
  seen = composersShow();
  EXPECT_EQ(seen.feedback, "无帐号的意见");
  EXPECT_EQ(seen.post, "");
  ASSERT_NO_FATAL_FAILURE(bindTheReaderAgain());
  seen = composersShow();
  EXPECT_EQ(seen.feedback, "帐号的意见");
  EXPECT_EQ(seen.post, "无帐号的稿子");
}

// The keychain lost the account's token but kept its id; with nothing logging it out, the
// editor signs in and is bound over it.  The editor finds none of the reader's drafts; the
// reader's account bound again finds them.
TEST_F(AccountChangeTest, ABindingOverAnAccountWhoseTokenWasLostTakesNoneOfItsDrafts) {
  ASSERT_TRUE(bindFromMyStatuses());
  goHome();
  auto post = openPost();
  ASSERT_TRUE(post) << shown();
  ASSERT_NO_FATAL_FAILURE(typeInto(post->bodyTextView(), "读者的稿子"));
  ASSERT_NO_FATAL_FAILURE(leaveComposer(post));
  ASSERT_NO_FATAL_FAILURE(relaunch([] {
    KeychainUtils::deleteItemForUsername(
        "WeiBoAccessToken", "WB_" + std::string(WBEngine::kAppKey) + "_WeiBoServiceName");
  }));
  ASSERT_FALSE(NSWeiBoNet::isLoginedNoPrompt());

  ASSERT_NO_FATAL_FAILURE(bindTheEditorNow());
  EXPECT_EQ(composersShow().post, "");
  ASSERT_NO_FATAL_FAILURE(logOut("行业编辑部"));
  ASSERT_NO_FATAL_FAILURE(bindTheReaderAgain());
  EXPECT_EQ(composersShow().post, "读者的稿子");
}

}  // namespace
