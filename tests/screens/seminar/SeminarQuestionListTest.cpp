// A seminar's post lists against the local content server with a bound account: the guest
// speeches paging to their end, following a hot discussion and unfollowing it from the follow
// list, the long-press sheet, bad replies and files that change nothing, and failed requests that
// read as no empty list.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "Common/JXKit/NSString+JXKitDeserializing.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSURL.h"
#include "Foundation/NSUserDefaults.h"
#include "UIKit/UIActionSheet.h"
#include "UIKit/UIAlertView.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImage.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIPasteboard.h"
#include "UIKit/UITableViewCell.h"
#include "core/NSGlobe.h"
#include "core/NotificationNames.h"
#include "core/UIBkImageView.h"
#include "core/UIFilePath.h"
#include "model/NSDialogPost.h"
#include "net/api/ClientRequest.h"
#include "net/api/NSWeiBoNet.h"
#include "net/api/ServerResult.h"
#include "net/api/WBEngine.h"
#include "net/http/HXHTTPRequest.h"
#include "screens/reading/UIContentView.h"
#include "screens/seminar/SeminarTestSupport.h"
#include "screens/seminar/UIQuestionSendView.h"
#include "screens/seminar/UISQuestionView.h"
#include "support/BusRecorder.h"
#include "support/ContentServerBinding.h"
#include "support/ui/GoldenImage.h"
#include "ui/feed/UIHomeViewCell.h"

namespace {

constexpr const char* kReader = "2010000007";

// The live seminar of the server's demo data, with its tips.
NSSeminarPtr liveSeminar() {
  auto s = seminartest::seminar(kSeminarLive);
  s->seminarId = 1;
  auto tip = [](int index, const char* text) {
    auto t = std::make_shared<NSTextInfo>();
    t->index = index;
    t->c_tip = text;
    return t;
  };
  s->tipList = std::vector<NSTextInfoPtr>{tip(1, "提问请尽量具体，嘉宾会优先回答关注多的问题。"),
                                          tip(2, "研讨结束后可下载嘉宾分享的资料。")};
  return s;
}

class SeminarQuestionListTest : public seminartest::SeminarScreenTest {
 protected:
  bool servesContent() const override { return true; }
  void SetUp() override {
    SeminarScreenTest::SetUp();
    // A client the server knows: a client registering anew forgets the bound account.
    auto defaults = NSUserDefaults::standardUserDefaults();
    key = content.addClient();
    defaults->setObject(Value(key), "registerClientKey");
    defaults->setObject(Value(NSGlobe::getMacAddressOrIdentifier()), "register_key");
    defaults->synchronize();
    bus = BusRecorder::observing({kGlobeRequest});
  }
  // The reader's account, bound in the app and at the server, as the app's binding leaves it.
  void bind() {
    seminartest::bindReader(kReader);
    bindAtContentServer(content, key, kReader);
  }
  std::shared_ptr<UISQuestionView> list() {
    return std::dynamic_pointer_cast<UISQuestionView>(screen->seminarView());
  }
  std::shared_ptr<UISQuestionView> openTab(std::string_view tab, size_t rows) {
    if (!screen) screen = open(liveSeminar());
    EXPECT_TRUE(tapTab(tab));
    auto view = list();
    EXPECT_TRUE(view);
    EXPECT_TRUE(MainLoop::runUntil([&] { return view->mutiArray()->count() >= rows; }))
        << tab << " " << view->mutiArray()->count();
    MainLoop::advance(0.1);
    window->layoutIfNeeded();
    return view;
  }
  std::vector<std::vector<std::string>> sent(RequestType type) const {
    std::vector<std::vector<std::string>> out;
    for (const auto& p : bus->posts)
      if (p.type == toInt(type)) out.push_back(BusRecorder::texts(p.data));
    return out;
  }
  static long rows(const std::shared_ptr<UISQuestionView>& view) {
    return view->tableViewNumberOfRowsInSection(view->ctableView(), 0);
  }
  static std::string rowText(const std::shared_ptr<UISQuestionView>& view, long row) {
    auto cell = view->tableViewCellForRowAtIndexPath(view->ctableView(), NSIndexPath{0, row});
    for (const auto& sub : cell->contentView()->subviews())
      if (auto label = std::dynamic_pointer_cast<UILabel>(sub)) return label->text();
    return "";
  }
  // The follow button of a visible row, found by its title.
  static std::shared_ptr<UIView> followButton(std::string_view title) {
    return ScreenDriver::findText(title);
  }
  static std::string watchFile() { return UIFilePath::getSeminarFilePath(0, int64_t{1}); }

  std::string key;
  std::shared_ptr<BusRecorder> bus;
  std::shared_ptr<UISeminarToolViewCtrl> screen;
};

TEST_F(SeminarQuestionListTest, GuestSpeechesPageToTheirEndAndMergeIntoTheFirstPage) {
  bind();
  auto view = openTab("嘉宾发言", 20);
  ASSERT_EQ(sent(RequestType::SeminarPosts),
            (std::vector<std::vector<std::string>>{{"2", "1", "0", "1"}}));
  auto asked = content.requests("/Dialog/GetDialogPost.aspx");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].paramOr("type"), "2");
  EXPECT_EQ(asked[0].paramOr("event_id"), "1");
  ASSERT_EQ(view->mutiArray()->count(), 20u);
  // The reader's follows of this seminar are asked after the first page.
  ASSERT_TRUE(MainLoop::runUntil([&] {
    MainLoop::advance(0.1);
    return content.requests("/Dialog/GetWatchDialogPost.aspx").size() == 1 &&
           feedback->shownBusyBox().empty();
  }));
  window->layoutIfNeeded();

  // The tip first (red, centred), whole on two lines: it is longer than the row is wide; then
  // the posts without follow buttons.
  ASSERT_EQ(rows(view), 21);
  EXPECT_EQ(rowText(view, 0), "提问请尽量具体，嘉宾会优先回答关注多的问题。");
  auto tipCell = view->ctableView()->cellForRowAtIndexPath(NSIndexPath{0, 0});
  ASSERT_TRUE(tipCell);
  auto tip = std::dynamic_pointer_cast<UILabel>(tipCell->contentView()->subviews().at(0));
  ASSERT_TRUE(tip);
  CGFloat line = tip->font()->lineHeight();
  CGSize whole = tip->sizeThatFits(CGSizeMake(tip->bounds().size.width, 1000));
  EXPECT_GT(whole.height, line);
  EXPECT_LE(whole.height, 2 * line + 1);
  EXPECT_LE(whole.height, tip->bounds().size.height);
  EXPECT_EQ(tip->numberOfLines(), 0);
  EXPECT_LE(CGRectGetMaxX(tip->frame()), 320);
  EXPECT_EQ(view->tableViewHeightForRowAtIndexPath(view->ctableView(), NSIndexPath{0, 0}),
            tipCell->frame().size.height);
  std::string dump = screen->view()->dump();
  EXPECT_NE(dump.find("text=\"提问请尽量具体，嘉宾会优先回答关注多的问题。\""), std::string::npos)
      << dump;
  EXPECT_EQ(dump.find("text=\"关注\""), std::string::npos);
  EXPECT_EQ(view->needAttend(), 0);
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "seminar-guest-speeches")) << dump;

  // Page 2: cursor = last id - 1, merged into the first page's cache, its own file deleted.
  int64_t since = view->sinceId();
  view->loadMoreData();
  ASSERT_TRUE(MainLoop::runUntil([&] { return view->mutiArray()->count() == 25; }));
  EXPECT_EQ(sent(RequestType::SeminarPosts).back(),
            (std::vector<std::string>{"2", "2", std::to_string(since), "1"}));
  EXPECT_EQ(rows(view), 26);
  auto first = NSFileManager::defaultManager().contentsAtPath(
      UIFilePath::getSeminarFilePath(1, std::vector<std::string>{"1", "2"}));
  ASSERT_TRUE(first);
  // The merged cache keeps whole pages of 20.
  EXPECT_EQ(objectFromJSONString(*first)["statuses"].count(), 20u);
  EXPECT_FALSE(NSFileManager::defaultManager().fileExistsAtPath(UIFilePath::getSeminarFilePath(
      2, std::vector<std::string>{"2", "2", "1", std::to_string(since)})));

  // An empty page 3 ends the list; another pull-up only says so.
  view->loadMoreData();
  ASSERT_TRUE(MainLoop::runUntil([&] { return view->isEnd(); }));
  EXPECT_EQ(view->page(), 2);
  ASSERT_EQ(rows(view), 27);
  EXPECT_EQ(rowText(view, 26), "已经是最后一页");
  size_t asks = sent(RequestType::SeminarPosts).size();
  view->loadMoreData();
  MainLoop::advance(0.5);
  EXPECT_EQ(feedback->shownPrompt(), "已经是最后一页了");
  EXPECT_EQ(sent(RequestType::SeminarPosts).size(), asks);
}

TEST_F(SeminarQuestionListTest, AFollowedDiscussionIsMarkedAndLeavesTheFollowListWhenUnfollowed) {
  bind();
  std::filesystem::remove(watchFile());
  auto view = openTab("热门讨论", 3);
  ASSERT_TRUE(MainLoop::runUntil([&] { return !sent(RequestType::FollowedSeminarPosts).empty(); }));
  EXPECT_EQ(sent(RequestType::FollowedSeminarPosts)[0], (std::vector<std::string>{"1", kReader}));
  // The watch list's reply is cached in the watch list file: it is in before the follow, which
  // writes that file too.
  ASSERT_TRUE(MainLoop::runUntil([&] { return std::filesystem::exists(watchFile()); }));
  MainLoop::advance(0.5);
  window->layoutIfNeeded();
  auto post = view->mutiArray()->objectAtIndex(0).object<NSDialogPost>();
  ASSERT_TRUE(post);
  EXPECT_EQ(view->checkHaveAttendByItem(*post), -1);
  auto follow = followButton("关注");
  ASSERT_TRUE(follow) << screen->view()->dump();
  feedback->clear();
  ASSERT_TRUE(ScreenDriver::tap(follow));
  ASSERT_FALSE(sent(RequestType::FollowSeminarPost).empty());
  auto followed = sent(RequestType::FollowSeminarPost)[0];
  ASSERT_EQ(followed.size(), 3u);
  EXPECT_EQ(followed[1], kReader);
  EXPECT_EQ(followed[2], "1");
  Value entries;
  ASSERT_TRUE(MainLoop::runUntil([&] {
    auto text = NSFileManager::defaultManager().contentsAtPath(watchFile());
    entries = text ? objectFromJSONString(*text) : Value();
    return entries.isArray() && entries.count() > 0;
  }));
  ASSERT_EQ(entries.count(), 1u);
  EXPECT_EQ(entries[0]["Id"], Value("0"));
  EXPECT_EQ(entries[0]["c_event_id"].longLongValue(), 1);
  EXPECT_EQ(entries[0]["c_ziza_blog_Id"].description(), followed[0]);
  MainLoop::advance(0.1);
  window->layoutIfNeeded();
  EXPECT_TRUE(followButton("已关注")) << screen->view()->dump();
  // The follow sound (beside the sent sound of the request itself).
  auto heard = feedback->sounds();
  EXPECT_EQ(std::count(heard.begin(), heard.end(), "guanzhu.caf"), 1);

  // The follow list shows it with "取消关注"; unfollowing removes the row, the entry and the
  // cached post, and lays the question input over the empty list.
  auto follows = openTab("我的关注", 1);
  EXPECT_EQ(sent(RequestType::FollowedSeminarPostDetails)[0],
            (std::vector<std::string>{"1", kReader, "0", "1"}));
  auto cancel = followButton("取消关注");
  ASSERT_TRUE(cancel) << screen->view()->dump();
  auto shown = follows->mutiArray()->objectAtIndex(0).object<NSDialogPost>();
  ASSERT_TRUE(ScreenDriver::tap(cancel));
  ASSERT_EQ(sent(RequestType::UnfollowSeminarPost),
            (std::vector<std::vector<std::string>>{{std::to_string(shown->c_id)}}));
  ASSERT_TRUE(MainLoop::runUntil([&] { return follows->mutiArray()->count() == 0; }));
  EXPECT_EQ(feedback->shownPrompt(), "已取消关注该问题");
  EXPECT_EQ(follows->watchDialogPostList()->count(), 0u);
  entries = objectFromJSONString(*NSFileManager::defaultManager().contentsAtPath(watchFile()));
  EXPECT_EQ(entries.count(), 0u);
  auto cache = NSFileManager::defaultManager().contentsAtPath(
      UIFilePath::getSeminarFilePath(3, std::vector<std::string>{"0", "1"}));
  ASSERT_TRUE(cache);
  EXPECT_EQ(objectFromJSONString(*cache)["statuses"].count(), 0u);
  ASSERT_TRUE(follows->queSV());
  EXPECT_EQ(follows->queSV()->superview(), follows);
  EXPECT_EQ(rightTitle(screen), "发送");
  // The server agrees: nothing followed any more.
  EXPECT_TRUE(content.requests("/Dialog/UnWatchDialogPost.aspx").size() == 1);
}

// 我的关注 without a bound account: the offer to bind, declined, leaves what an empty follow list
// shows (the question input and the bar's 发送), never a blank page; once the reader binds, the
// posts the account follows show in its place and the bar offers 我要发言 again.
TEST_F(SeminarQuestionListTest,
       AnUnboundReaderWhoDeclinesToBindMeetsTheQuestionInputNotABlankPage) {
  // The account follows a hot discussion at the server, then signs out.
  bind();
  auto discussions = openTab("热门讨论", 3);
  ASSERT_TRUE(MainLoop::runUntil([&] { return std::filesystem::exists(watchFile()); }));
  MainLoop::advance(0.5);
  window->layoutIfNeeded();
  ASSERT_TRUE(ScreenDriver::tap(followButton("关注"))) << screen->view()->dump();
  ASSERT_TRUE(MainLoop::runUntil(
      [&] { return content.requests("/Dialog/WatchDialogPost.aspx").size() == 1; }));
  // The follow's status-bar message comes with the server's answer and goes before the picture.
  ASSERT_TRUE(MainLoop::runUntil([] {
    auto bars = ShownFeedback::shownStatusBars();
    return std::find(bars.begin(), bars.end(), "ok:关注成功") != bars.end();
  }));
  for (int i = 0; i < 20 && !ShownFeedback::shownStatusBars().empty(); ++i) MainLoop::advance(0.5);
  ASSERT_TRUE(ShownFeedback::shownStatusBars().empty())
      << testing::PrintToString(ShownFeedback::shownStatusBars());
  discussions.reset();
  NSWeiBoNet::getNetEngine()->weiboEngine()->logOut();
  ShownFeedback::dismissPrompt();

  ASSERT_TRUE(ScreenDriver::tapText("我的关注"));
  MainLoop::advance(0.1);
  auto alerts = UIAlertView::visibleAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0]->message(), "您还没有绑定微博账号，是否现在绑定？");
  ASSERT_TRUE(alerts[0]->tapButtonAtIndex(alerts[0]->cancelButtonIndex()));
  MainLoop::advance(0.5);
  window->layoutIfNeeded();
  auto follows = list();
  ASSERT_TRUE(follows);
  std::string dump = window->dump();
  EXPECT_NE(dump.find("你还未关注任何内容,如果您需要解答,可以直接发信给我们。"), std::string::npos)
      << dump;
  ASSERT_TRUE(follows->queSV());
  EXPECT_FALSE(follows->queSV()->isHidden());
  EXPECT_EQ(rightTitle(screen), "发送");
  EXPECT_TRUE(sent(RequestType::FollowedSeminarPostDetails).empty());
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "seminar-follows-unbound"));
  // Its 发送 asks to bind again.
  ASSERT_TRUE(ScreenDriver::tap(screen->rightButton()));
  EXPECT_EQ(UIAlertView::visibleAlerts().size(), 1u);
  UIAlertView::removeAllVisibleAlerts();

  // Bound from the offer: the followed discussion shows, the input goes.
  bind();
  auto msg = std::make_shared<NSMsgSend>();
  msg->type = UISQuestionView::kBindFollowList;
  postNotificationObject(kBindAccountOk, msg);
  ASSERT_TRUE(MainLoop::runUntil([&] { return follows->mutiArray()->count() == 1; }));
  MainLoop::advance(0.1);
  window->layoutIfNeeded();
  EXPECT_TRUE(follows->queSV()->isHidden());
  EXPECT_TRUE(followButton("取消关注")) << window->dump();
  EXPECT_FALSE(ScreenDriver::findText("你还未关注任何内容,如果您需要解答,可以直接发信给我们。"));
  EXPECT_EQ(rightTitle(screen), "我要发言");
}

TEST_F(SeminarQuestionListTest, TheLongPressSheetCopiesAndRepostsOnceBound) {
  auto& composers = record<OpenMessageComposer>();
  auto view = openTab("嘉宾发言", 20);
  auto cell = view->ctableView()->cellForRowAtIndexPath(NSIndexPath{0, 1});
  ASSERT_TRUE(cell);
  ASSERT_TRUE(ScreenDriver::longPress(cell));
  auto sheets = UIActionSheet::visibleActionSheets();
  ASSERT_EQ(sheets.size(), 1u);
  auto sheet = sheets[0];
  EXPECT_EQ(sheet->tag(), UISQuestionView::kSheetTag);
  auto post = view->mutiArray()->objectAtIndex(0).object<NSDialogPost>();
  EXPECT_EQ(sheet->title(), post->c_ziza_blogcontent->user->screenName);
  std::vector<std::string> titles;
  for (long i = 0; i < sheet->numberOfButtons(); ++i)
    titles.push_back(sheet->buttonTitleAtIndex(i));
  EXPECT_EQ(titles, (std::vector<std::string>{"转发", "评论", "邮件分享", "复制微博", "取消"}));

  view->actionSheetClickedButtonAtIndex(sheet, 3);
  auto board = UIPasteboard::pasteboardWithName("general", true);
  EXPECT_EQ(board->dataForPasteboardType("public.utf8-plain-text").value_or(""),
            post->c_ziza_blogcontent->getPasteboardString());

  // Repost without an account: the bind prompt; once bound, the composer for that post.
  view->actionSheetClickedButtonAtIndex(sheet, 0);
  EXPECT_EQ(UIAlertView::visibleAlerts().size(), 1u);
  EXPECT_TRUE(composers.empty());
  bind();
  auto msg = std::make_shared<NSMsgSend>();
  msg->type = UISQuestionView::kBindSheet;
  postNotificationObject(kBindAccountOk, msg);
  MainLoop::advance(0.1);
  ASSERT_EQ(composers.size(), 1u);
  EXPECT_EQ(composers[0].type, OpenMessageComposer::kSeminarRepost);
  EXPECT_EQ(composers[0].weiboId, post->c_ziza_blogcontent->statusId);
  EXPECT_EQ(composers[0].eventId, "1");
  UIActionSheet::removeAllVisibleActionSheets();
}

// A medium picture of the open detail's item arrives: the item tells the list, which answers
// for it, and the detail lays the item out again.
TEST_F(SeminarQuestionListTest, AMediumPictureOfTheOpenDetailLaysItsItemOutAgain) {
  auto view = openTab("嘉宾发言", 20);
  view->tableViewDidSelectRowAtIndexPath(view->ctableView(), NSIndexPath{0, 1});
  MainLoop::advance(1);
  ASSERT_TRUE(view->isInDetail());
  auto item = view->contentView() ? view->contentView()->contentCell() : nullptr;
  ASSERT_TRUE(item);
  ASSERT_EQ(item->cellDelegate().get(), static_cast<UIHomeViewCellDelegate*>(view.get()));

  UIGraphicsBeginImageContextWithOptions(CGSizeMake(40, 30), true, 1);
  auto picture = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  const std::string file = NSTemporaryDirectory() + "/medium.png";
  std::ofstream(file, std::ios::binary) << *UIImagePNGRepresentation(picture);
  auto download = HXHTTPRequest::requestWithURL(NSURL::URLWithString("http://127.0.0.1:1/m.png"));
  download->setDownloadDestinationPath(file);
  item->midpicFinish(download);
  auto animations = UIView::runningAnimations();
  EXPECT_TRUE(std::any_of(animations.begin(), animations.end(), [](const auto& animation) {
    return animation.animationID == "reloadContentCell";
  }));
  MainLoop::advance(1);
}

TEST_F(SeminarQuestionListTest, BadRepliesAndFilesChangeNothing) {
  bind();
  // An unreadable watch list is no watch list.
  UIFilePath::makeSureFolderOf(watchFile());
  std::ofstream(watchFile()) << "{\"not\": \"a list\"";
  auto view = openTab("热门讨论", 3);
  EXPECT_EQ(view->watchDialogPostList()->count(), 0u);
  size_t count = view->mutiArray()->count();
  for (const char* reply : {"", "garbage", "{\"statuses\": 3}", "[]", "{\"statuses\": []}"}) {
    view->listCallBack(Value(reply));
    view->attendListCallBack(Value(reply));
    view->watchListCallback(Value(reply));
    EXPECT_EQ(view->mutiArray()->count(), count) << reply;
  }
  // A failed follow changes nothing; a follow reply for a post no longer shown neither.
  auto post = view->mutiArray()->objectAtIndex(0).object<NSDialogPost>();
  view->watchDialogCallback(Value("{\"ResultBoolean\":false,\"ResultCode\":1}"),
                            post->c_ziza_blog_Id);
  view->watchDialogCallback(Value("{\"ResultBoolean\":true,\"ResultCode\":0}"), 999999);
  EXPECT_EQ(view->watchDialogPostList()->count(), 0u);
  // With the sound setting off a follow is not heard, as everywhere else.
  feedback->clear();
  UIBkImageView::changeCurSelect(false, 9);
  view->watchDialogCallback(Value("{\"ResultBoolean\":true,\"ResultCode\":0}"),
                            post->c_ziza_blog_Id);
  EXPECT_EQ(view->watchDialogPostList()->count(), 1u);
  EXPECT_TRUE(feedback->sounds().empty());
  view->unWatchDialogCallback(Value("{\"ResultBoolean\":false,\"ResultCode\":1}"), post->c_id);
  view->unWatchDialogCallback(Value("{\"ResultBoolean\":true,\"ResultCode\":0}"), 999999);
  EXPECT_EQ(view->mutiArray()->count(), count);
}

TEST_F(SeminarQuestionListTest, AFailedRequestIsNoEmptyFollowListAndNoEndOfTheList) {
  bind();
  auto client = ClientRequest::engine();
  // The follow list's first answer is a server error: no question input, the bar as it was.
  content.script("/Dialog/GetWatchDialogPostDetail.aspx",
                 zept::server::EndpointScript::failWith(500).forRequests(1));
  client->setStatusCode(0);
  screen = open(liveSeminar());
  ASSERT_TRUE(tapTab("我的关注"));
  auto follows = list();
  ASSERT_TRUE(follows);
  ASSERT_TRUE(MainLoop::runUntil([&] { return client->statusCode() == 500; }));
  MainLoop::advance(0.1);
  EXPECT_FALSE(follows->queSV());
  EXPECT_EQ(rightTitle(screen), "我要发言");
  // Nor does any other reply without a list: the client's text after a transport failure, an
  // error envelope, an unreadable text.
  for (const std::string& reply :
       {ServerResult::getErrorJsonString(), ServerResult::replyText(false, "请求过于频繁"),
        std::string("{\"ResultBoolean\":true}"), std::string("garbage"), std::string()}) {
    follows->attendListCallBack(Value(reply));
    EXPECT_FALSE(follows->queSV()) << reply;
    EXPECT_EQ(rightTitle(screen), "我要发言") << reply;
  }
  // The reader's empty follow list, asked again, does lay it over the list.
  follows->refresh();
  ASSERT_TRUE(MainLoop::runUntil([&] { return follows->queSV() != nullptr; }));
  EXPECT_EQ(follows->queSV()->superview(), follows);
  EXPECT_EQ(rightTitle(screen), "发送");

  // A later page that fails is no end of the list: the next pull-up asks for it again.
  auto view = openTab("嘉宾发言", 20);
  ASSERT_TRUE(MainLoop::runUntil([&] {
    MainLoop::advance(0.1);
    return content.requests("/Dialog/GetWatchDialogPost.aspx").size() == 1 &&
           feedback->shownBusyBox().empty();
  }));
  content.script("/Dialog/GetDialogPost.aspx",
                 zept::server::EndpointScript::failWith(500).forRequests(1));
  client->setStatusCode(0);
  view->loadMoreData();
  ASSERT_TRUE(MainLoop::runUntil([&] { return client->statusCode() == 500; }));
  EXPECT_FALSE(view->isEnd());
  EXPECT_EQ(view->page(), 1);
  EXPECT_EQ(view->mutiArray()->count(), 20u);
  EXPECT_EQ(rows(view), 21);
  view->loadMoreData();
  ASSERT_TRUE(MainLoop::runUntil([&] { return view->mutiArray()->count() == 25; }));
  EXPECT_EQ(view->page(), 2);
  EXPECT_EQ(content.requests("/Dialog/GetDialogPost.aspx").size(), 3u);
}

}  // namespace

#include "questionlist/QuestionListFuzzCheck.h"
#include "support/FuzzCorpus.h"

namespace {

TEST(QuestionListCorpusTest, EverySavedInputPassesTheFuzzCheck) {
  MainLoop::install();
  testsupport::replayFuzzCorpus(ZEPT_FUZZ_CORPUS "/question_list", questionListFuzzCheck);
}

}  // namespace
