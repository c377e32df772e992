// Every road that ends a bound account on the phone (注销 in 帐号管理, a token the platform ended,
// a registration anew at a start that finds the client's key unknown to the content server or
// gone) puts what was typed as that account away under its id: the account bound next finds its
// own drafts in the composers and none of the first's, and the first account bound again finds
// its own back, the comment's 同时转发 with it.  A reader with no account keeps what it typed
// through a binding the content server refused.  Walked with two accounts through the
// composers, the stored files read back.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "ComposerOpeners.h"
#include "Foundation/NSPropertyList.h"
#include "Foundation/NSUserDefaults.h"
#include "UIKit/UIAlertView.h"
#include "UIKit/UIApplicationDriver.h"
#include "core/NSConfig.h"
#include "core/StoredKeys.h"
#include "net/api/NSWeiBoNet.h"
#include "ui/widgets/UIZMTextView.h"

using namespace apptest;

namespace {

constexpr const char* kReaderId = "3100000001";

// What an account typed and left: the post, the question to the live seminar's host, the
// comment on the news post, and whether the comment's 同时转发 was on.
struct Typed {
  std::string post;
  std::string question;
  std::string comment;
  bool repostToo = false;
};

const Typed kEditors{"编辑部的稿子", "编辑部的问题", "编辑部的评论", false};
const Typed kReaders{"读者的稿子", "读者的问题", "读者的评论", true};

class AccountDraftRoads : public ComposerOpeners {
 protected:
  // 帐号管理 with no account bound: an account signs in from its row and is bound; back home.
  void bindAs(const std::string& email, const std::string& password, const std::string& name) {
    goHome();
    ASSERT_TRUE(ScreenDriver::tapIdentifier("setup"));
    ASSERT_TRUE(settleUntil([&] { return shows("帐号管理"); })) << shown();
    ASSERT_TRUE(ScreenDriver::tapText("帐号管理"));
    ASSERT_TRUE(settleUntil([&] {
      return front()->className() == "UIAccountViewController" && shows("绑定紫扎微博帐号");
    })) << shown();
    ASSERT_NO_FATAL_FAILURE(bindFromTheAccountRow(email, password, name));
  }
  void bindTheReader() { bindAs("reader@zept.example", "reader-pass", "阅读者小周"); }
  void bindTheEditorAgain() { bindAs("editor@zept.example", "editor-pass", "行业编辑部"); }

  // Leaves the composer as a reader does, with 返回; back home.
  void leave(const std::shared_ptr<UIViewController>& composer) {
    ASSERT_TRUE(ScreenDriver::tapText("返回")) << shown();
    ASSERT_TRUE(settleUntil([&] { return front() != composer; })) << shown();
    goHome();
  }
  static std::shared_ptr<UITextView> textIn(const std::shared_ptr<UIViewController>& composer) {
    if (auto c = std::dynamic_pointer_cast<UITabWriteViewCtrl>(composer)) return c->bodyTextView();
    if (auto c = std::dynamic_pointer_cast<UIMsgViewCtrl>(composer)) return c->textV();
    if (auto c = std::dynamic_pointer_cast<UISeminiarWriteViewCtrl>(composer))
      return c->bodyTextView();
    return nullptr;
  }
  void typeInto(const std::shared_ptr<UIViewController>& composer, const std::string& words) {
    auto text = textIn(composer);
    ASSERT_TRUE(text) << shown();
    ASSERT_TRUE(ScreenDriver::tap(text));
    text->setSelectedRange(NSMakeRange(utf16Length(text->text()), 0));
    ASSERT_TRUE(ScreenDriver::typeText(words));
  }

  // The three drafts typed and each composer left with 返回.
  void type(const Typed& typed) {
    auto post = this->post();
    ASSERT_NO_FATAL_FAILURE(typeInto(post, typed.post));
    ASSERT_NO_FATAL_FAILURE(leave(post));
    auto question = questionToAHost();
    ASSERT_NO_FATAL_FAILURE(typeInto(question, typed.question));
    ASSERT_NO_FATAL_FAILURE(leave(question));
    auto comment = std::dynamic_pointer_cast<UIMsgViewCtrl>(this->comment());
    ASSERT_NO_FATAL_FAILURE(typeInto(comment, typed.comment));
    if (typed.repostToo) ASSERT_TRUE(ScreenDriver::tap(comment->sametimeButton()));
    ASSERT_NO_FATAL_FAILURE(leave(comment));
  }

  // What each composer shows: exactly these drafts (none of them when null).
  void expectComposersShow(const Typed* typed, const Typed& notThese) {
    auto post = this->post();
    ASSERT_TRUE(textIn(post)) << shown();
    EXPECT_EQ(textIn(post)->text(), typed ? typed->post : "");
    ASSERT_NO_FATAL_FAILURE(leave(post));
    auto question = questionToAHost();
    ASSERT_TRUE(textIn(question)) << shown();
    const std::string asked = textIn(question)->text();
    EXPECT_EQ(asked.find(notThese.question), std::string::npos) << asked;
    if (typed) EXPECT_TRUE(asked.ends_with(" " + typed->question)) << asked;
    if (!typed) EXPECT_TRUE(asked.ends_with("@童品渠道研究 ")) << asked;
    ASSERT_NO_FATAL_FAILURE(leave(question));
    auto comment = std::dynamic_pointer_cast<UIMsgViewCtrl>(this->comment());
    ASSERT_TRUE(comment) << shown();
    EXPECT_EQ(comment->textV()->text(), typed ? typed->comment : "");
    EXPECT_EQ(comment->bCommentAndRepost(), typed && typed->repostToo);
    EXPECT_FALSE(shows(notThese.comment)) << shown();
    ASSERT_NO_FATAL_FAILURE(leave(comment));
  }

  // The stored files as the composers find them hold nothing of the words; the account's entry
  // of the drafts put away holds all of them.
  static void expectPutAwayUnder(const std::string& account, const Typed& typed) {
    Value defaults = propertyListWithContentsOfFile(NSUserDefaults::standardUserDefaults()->path());
    EXPECT_TRUE(defaults[std::string(kWriteTextKey)].isNil()) << defaults.description();
    Value comments =
        propertyListWithContentsOfFile(NSConfig::getCacheConfigPath(kCommentDraftsStoreName));
    EXPECT_TRUE(comments["10087"].isNil()) << comments.description();
    Value cache =
        propertyListWithContentsOfFile(NSConfig::getCacheConfigPath(kCacheConfigStoreName));
    EXPECT_EQ(cache.description().find(typed.question), std::string::npos);

    Value entry = propertyListWithContentsOfFile(
        NSConfig::getCacheConfigPath(kAccountDraftsStoreName))[account];
    EXPECT_EQ(entry["defaults"][std::string(kWriteTextKey)], Value(typed.post))
        << entry.description();
    EXPECT_EQ(entry["comment_drafts"]["10087"][std::string(kMsgTextKey)], Value(typed.comment));
    EXPECT_EQ(entry["comment_drafts"]["10087"][std::string(kMsgSelectAllKey)],
              Value(typed.repostToo ? "1" : "0"));
    EXPECT_NE(entry["cache_config"].description().find(typed.question), std::string::npos)
        << entry.description();
  }
};

struct Road {
  const char* name;
  // Ends the reader's account as the road does; the app is home, with no account bound.
  void (*end)(AccountDraftRoads&);
};

class AccountDraftRoadsTest : public AccountDraftRoads, public ::testing::WithParamInterface<Road> {
 public:
  void logOutInTheAccountScreen() {
    ASSERT_NO_FATAL_FAILURE(logOut());
    goHome();
  }
  // The platform ends the token; 我的微博's timeline meets it, and the reader declines to bind
  // again.
  void endTheToken() {
    EXPECT_GE(platform->server->expireAllTokens(), 1);
    ASSERT_TRUE(tapTile("我的微博"));
    ASSERT_TRUE(settleUntil([&] { return shows("微博授权已失效，请重新绑定"); }, 60)) << shown();
    ASSERT_TRUE(ScreenDriver::tapText("取消"));
    settle(1);
    tapAwayHelp();
    goHome();
  }
  // The next start's login meets a content server that no longer knows the client: it
  // registers anew.
  void registerAnewAtTheNextStart() {
    const size_t registered = server.requests("/Accounts/Register.aspx").size();
    server.script("/Accounts/Login.aspx",
                  zept::server::EndpointScript::replyWith(
                      R"({"ResultBoolean":false,"ResultCode":1,"ResultMsg":"客户端未注册"})")
                      .forRequests(1));
    ASSERT_NO_FATAL_FAILURE(relaunch());
    ASSERT_TRUE(settleUntil(
        [&] { return server.requests("/Accounts/Register.aspx").size() > registered; }));
    settle(2);
  }
  // The next start finds no client key (a home an earlier version left, or one restored): it
  // registers anew.
  void loseTheKeyBeforeTheNextStart() {
    ASSERT_NO_FATAL_FAILURE(relaunch([] {
      auto defaults = NSUserDefaults::standardUserDefaults();
      defaults->removeObjectForKey(kRegisterClientKey);
      defaults->synchronize();
    }));
    settle(2);
  }
};

TEST_P(AccountDraftRoadsTest, EachAccountFindsItsOwnDraftsAndNoneOfTheOthers) {
  // The editor's, left at its 注销.
  ASSERT_NO_FATAL_FAILURE(bindTheEditorAgain());
  ASSERT_NO_FATAL_FAILURE(type(kEditors));
  ASSERT_NO_FATAL_FAILURE(logOut("行业编辑部"));
  // The reader: none of the editor's, then its own.
  ASSERT_NO_FATAL_FAILURE(bindTheReader());
  ASSERT_NO_FATAL_FAILURE(expectComposersShow(nullptr, kEditors));
  ASSERT_NO_FATAL_FAILURE(type(kReaders));

  ASSERT_NO_FATAL_FAILURE(GetParam().end(*this));
  ASSERT_FALSE(NSWeiBoNet::isLoginedNoPrompt());
  expectPutAwayUnder(kReaderId, kReaders);

  ASSERT_NO_FATAL_FAILURE(bindTheEditorAgain());
  ASSERT_NO_FATAL_FAILURE(expectComposersShow(&kEditors, kReaders));
  ASSERT_NO_FATAL_FAILURE(logOut("行业编辑部"));
  ASSERT_NO_FATAL_FAILURE(bindTheReader());
  ASSERT_NO_FATAL_FAILURE(expectComposersShow(&kReaders, kEditors));
}

INSTANTIATE_TEST_SUITE_P(
    Roads, AccountDraftRoadsTest,
    ::testing::Values(Road{"LogOut",
                           [](AccountDraftRoads& t) {
                             static_cast<AccountDraftRoadsTest&>(t).logOutInTheAccountScreen();
                           }},
                      Road{"EndedToken",
                           [](AccountDraftRoads& t) {
                             static_cast<AccountDraftRoadsTest&>(t).endTheToken();
                           }},
                      Road{"RegistrationAnew",
                           [](AccountDraftRoads& t) {
                             static_cast<AccountDraftRoadsTest&>(t).registerAnewAtTheNextStart();
                           }},
                      Road{"KeyLost",
                           [](AccountDraftRoads& t) {
                             static_cast<AccountDraftRoadsTest&>(t).loseTheKeyBeforeTheNextStart();
                           }}),
    [](const auto& info) { return std::string(info.param.name); });

// A reader with no account types a post and feedback; a binding the content server refuses signs
// an account in on the platform and out again: the drafts were never that account's, and stay
// the reader's.
TEST_F(AccountDraftRoads, ABindingTheContentServerRefusedLeavesTheReadersDrafts) {
  auto post = this->post();
  ASSERT_NO_FATAL_FAILURE(typeInto(post, "无帐号时写的稿子"));
  ASSERT_NO_FATAL_FAILURE(leave(post));
  auto feedback = this->feedback();
  ASSERT_NO_FATAL_FAILURE(typeInto(feedback, "无帐号时的意见"));
  ASSERT_NO_FATAL_FAILURE(leave(feedback));

  server.script("/Accounts/Bind.aspx",
                zept::server::EndpointScript::replyWith(
                    R"({"ResultBoolean":false,"ResultCode":1,"ResultMsg":"绑定失败"})")
                    .forRequests(1));
  ASSERT_TRUE(ScreenDriver::tapIdentifier("setup"));
  ASSERT_TRUE(settleUntil([&] { return shows("帐号管理"); })) << shown();
  ASSERT_TRUE(ScreenDriver::tapText("帐号管理"));
  ASSERT_TRUE(settleUntil([&] { return shows("绑定紫扎微博帐号"); })) << shown();
  ASSERT_TRUE(ScreenDriver::tapText("绑定紫扎微博帐号"));
  ASSERT_TRUE(settleUntil([&] { return PlatformBeside::dialog() != nullptr; }, 40)) << shown();
  ASSERT_TRUE(PlatformBeside::pageShown(settle));
  PlatformBeside::signIn("reader@zept.example", "reader-pass");
  ASSERT_TRUE(settleUntil([&] { return !server.requests("/Accounts/Bind.aspx").empty(); }));
  // The sign-in is offered again after the refusal: the reader closes it.
  ASSERT_TRUE(settleUntil([&] { return PlatformBeside::dialog() != nullptr; }, 40)) << shown();
  ASSERT_TRUE(ScreenDriver::tapText("取消"));
  settle(2);
  ASSERT_FALSE(NSWeiBoNet::isLoginedNoPrompt());
  goHome();

  Value defaults = propertyListWithContentsOfFile(NSUserDefaults::standardUserDefaults()->path());
  EXPECT_EQ(defaults[std::string(kWriteTextKey)], Value("无帐号时写的稿子"));
  EXPECT_EQ(defaults[std::string(kWriteTextKeyUserFeedBack)], Value("无帐号时的意见"));
  EXPECT_TRUE(NSConfig::readCacheValueWithKey(kReaderId, kAccountDraftsStoreName).isNil());
  post = this->post();
  EXPECT_EQ(textIn(post)->text(), "无帐号时写的稿子");
  ASSERT_NO_FATAL_FAILURE(leave(post));
  feedback = this->feedback();
  EXPECT_EQ(textIn(feedback)->text(), "无帐号时的意见");
}

}  // namespace
