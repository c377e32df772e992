// What the reader does with one item of the channel screen: the like and its comment panel, the
// long-press sheet and an action that waits for a bound account, the own post's delete, the last
// favourite's removal and the detail's swipe to the neighbouring item.  The list is "要闻" (channel
// "1") from the local content server; what goes out is read from the bus and the server's log.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Common/JXKit/NSDictionary+JXKitSerializing.h"
#include "Common/JXKit/NSString+JXKitDeserializing.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSUserDefaults.h"
#include "UIKit/UIActionSheet.h"
#include "UIKit/UIAlertView.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITableViewCell.h"
#include "UIKit/UIWindow.h"
#include "core/NSGlobe.h"
#include "core/NotificationNames.h"
#include "core/StoredKeys.h"
#include "core/UIFilePath.h"
#include "model/NSTopic.h"
#include "model/Status.h"
#include "model/User.h"
#include "net/api/ApiTestSupport.h"
#include "net/api/NSWeiBoNet.h"
#include "screens/reading/ChannelViewController.h"
#include "support/BusRecorder.h"
#include "support/ContentServerBinding.h"
#include "support/ui/CountBesideClear.h"
#include "support/ui/GoldenImage.h"
#include "support/ui/ScreenDriver.h"
#include "ui/feed/UIHomeViewCell.h"
#include "ui/framework/ScreenOpeners.h"
#include "ui/widgets/UIZMTextView.h"

namespace {

constexpr const char* kActionsChannel = "1";

class Account : public ClientPlatformAccount {
 public:
  std::string uid;
  bool isLoggedIn() override { return !uid.empty(); }
  bool isAuthorizeExpired() override { return false; }
  bool isAccountTimeOut() override { return false; }
  void logIn() override {}
  void logOut() override { uid.clear(); }
  std::string userID() override { return uid; }
};

std::vector<std::string> texts(const Value& data) {
  return BusRecorder::texts(data);
}

std::string repeat(std::string_view part, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += part;
  return out;
}

std::string idText(int64_t id) {
  return std::to_string(id);
}

class ChannelItemActionsTest : public apitest::ServerClientTest {
 protected:
  void SetUp() override {
    ServerClientTest::SetUp();
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(Value(key), "registerClientKey");
    defaults->setBool(true, kShowListHelpKey);
    NSGlobe::getEngine()->setThemeNum(1);
    account = std::make_shared<Account>();
    ClientPlatformAccount::setCurrent(account);
    net = NSWeiBoNet::getNetEngine();
    bus = BusRecorder::observing({kGlobeRequest});
    setScreenOpener<OpenMessageComposer>(
        [this](const std::shared_ptr<UIViewController>&, const OpenMessageComposer& r) {
          composers.push_back(r);
          return std::shared_ptr<UIViewController>();
        });
  }

  std::shared_ptr<ChannelViewController> open(ListKind kind = ListKind::EditorSuggestion,
                                              const char* channelId = kActionsChannel) {
    auto channel = Channel::init();
    channel->setChannelId(channelId);
    channel->setActionType(kind);
    // Made as the home screen makes a channel's screen: it hears of a binding.
    screen = ChannelViewController::initWithChannelItem(nullptr);
    window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    navigation = std::make_shared<UINavigationController>(screen);
    navigation->setNavigationBarHidden(true);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    screen->setCurrentChannel(channel);
    window->layoutIfNeeded();
    return screen;
  }
  bool loaded() {
    return waitFor([&] { return screen->statusCount() >= 5; });
  }
  StatusPtr item(size_t i) { return screen->statuses()->objectAtIndex(i).object<Status>(); }
  // The first listed status that reposts another.
  size_t firstRepost() {
    for (size_t i = 0; i < screen->statusCount(); ++i)
      if (item(i)->retweetedStatus) return i;
    return screen->statusCount();
  }
  std::vector<BusRecorder::Post> requests(RequestType type) const {
    std::vector<BusRecorder::Post> out;
    for (const auto& p : bus->posts)
      if (p.type == toInt(type)) out.push_back(p);
    return out;
  }
  // The like panel's text view, count and frame.
  std::shared_ptr<UIZMTextView> input() {
    for (const auto& sub : screen->goodCommentView()->subviews())
      if (auto text = std::dynamic_pointer_cast<UIZMTextView>(sub)) return text;
    return nullptr;
  }
  std::string count() {
    for (const auto& sub : screen->goodCommentView()->subviews()) {
      auto label = std::dynamic_pointer_cast<UILabel>(sub);
      if (label && label->frame().origin.x == 215) return label->text();
    }
    return "(none)";
  }
  void sendInPanel(const std::string& text) {
    screen->showGoodCommentView();
    input()->setText(text);
    screen->checkText();
    screen->goodSend(Value());
  }

  std::shared_ptr<Account> account;
  std::shared_ptr<NSWeiBoNet> net;
  std::shared_ptr<BusRecorder> bus;
  std::vector<OpenMessageComposer> composers;
  std::shared_ptr<ChannelViewController> screen;
  std::shared_ptr<UIWindow> window;
  std::shared_ptr<UINavigationController> navigation;
};

// The panel's 👍 is the colour emoji face's picture, not a box for a missing glyph: the input's
// pixels hold the thumb's yellow (goldens looked at).
TEST_F(ChannelItemActionsTest, Golden_ThePanelsThumbsUpIsDrawnFromTheColourEmojiFace) {
  account->uid = "2010000003";
  open();
  ASSERT_TRUE(loaded());
  screen->goodAction(NSIndexPath{0, 0});
  advance(0.1);
  ASSERT_TRUE(waitFor([&] { return screen->goodCommentView() != nullptr; }));
  ASSERT_EQ(input()->text(), "👍");
  window->layoutIfNeeded();
  // The count ends clear of the clear button's cross.
  std::shared_ptr<UILabel> counter;
  std::shared_ptr<UIButton> clear;
  for (const auto& sub : screen->goodCommentView()->subviews()) {
    if (auto label = std::dynamic_pointer_cast<UILabel>(sub);
        label && label->textAlignment() == UITextAlignmentRight)
      counter = label;
    if (auto button = std::dynamic_pointer_cast<UIButton>(sub);
        button && button->currentImage() && button->currentImage()->name() == "repostClose")
      clear = button;
  }
  ASSERT_TRUE(counter && clear) << screen->goodCommentView()->dump();
  EXPECT_GE(roomBeforeCross(counter, clear), 5) << screen->goodCommentView()->dump();
  auto frame = window->compositeFrame();
  // The panel alone: the rows' thumbnails behind it come down at their own pace.
  const CGFloat scale = CGFloat(frame->width()) / window->bounds().size.width;
  CGRect panel =
      screen->goodCommentView()->convertRectToView(screen->goodCommentView()->bounds(), window);
  EXPECT_TRUE(
      matchesGolden(CGImage::createWithImageInRect(
                        frame, CGRectMake(panel.origin.x * scale, panel.origin.y * scale,
                                          panel.size.width * scale, panel.size.height * scale)),
                    "like_panel"));

  CGRect box = input()->convertRectToView(input()->bounds(), window);
  cairo_surface_t* pixels = frame->surface();
  cairo_surface_flush(pixels);
  const unsigned char* data = cairo_image_surface_get_data(pixels);
  const int stride = cairo_image_surface_get_stride(pixels);
  int yellow = 0;
  for (int y = int(box.origin.y * scale); y < int(CGRectGetMaxY(box) * scale); ++y) {
    for (int x = int(box.origin.x * scale); x < int(CGRectGetMaxX(box) * scale); ++x) {
      uint32_t p = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
      int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
      if (r > 200 && g > 140 && b < 90) ++yellow;
    }
  }
  EXPECT_GT(yellow, 50) << "the thumb is not drawn in colour";
}

TEST_F(ChannelItemActionsTest, ALikeCountsInTheRowTheCacheAndOnTheServerThenOpensThePanel) {
  account->uid = "2010000003";
  open();
  ASSERT_TRUE(loaded());
  auto liked = item(0);
  int before = liked->likeCount;
  screen->goodAction(NSIndexPath{0, 0});

  auto sent = requests(RequestType::LikeStatus);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(texts(sent[0].data),
            (std::vector<std::string>{idText(liked->statusId), kActionsChannel}));
  EXPECT_EQ(feedback->shownPrompt(), "赞 +1");
  EXPECT_EQ(liked->likeCount, before + 1);
  EXPECT_TRUE(liked->haveLiked);
  // The cached reply carries the new count for the next opening.
  auto cached = NSFileManager::defaultManager().contentsAtPath(
      UIFilePath::getChannelFilePath(0, kActionsChannel, 1, 0));
  ASSERT_TRUE(cached);
  Value doc = objectFromJSONString(*cached);
  EXPECT_EQ(doc["statuses"].array()->objectAtIndex(0)["likes_count"].longLongValue(), before + 1);
  ASSERT_TRUE(server.waitForRequests("/Operates/Like.aspx", 1));
  EXPECT_EQ(server.requests("/Operates/Like.aspx")[0].paramOr("blog_id"), idText(liked->statusId));

  // Bound: the panel a tenth of a second later, once the server took the like, in the middle
  // of the screen.
  EXPECT_FALSE(screen->goodCommentView());
  advance(0.1);
  ASSERT_TRUE(waitFor([&] { return screen->goodCommentView() != nullptr; }));
  EXPECT_EQ(screen->goodCommentView()->superview(), screen->view());
  CGRect f = screen->goodCommentView()->frame();
  EXPECT_EQ(f.origin.x, 25);
  EXPECT_EQ(f.origin.y, (UIScreen::mainScreen()->bounds().size.height - 20 - 175) / 2);
  EXPECT_EQ(f.size.width, 270);
  EXPECT_EQ(f.size.height, 175);
  EXPECT_EQ(input()->text(), "👍");
  EXPECT_EQ(count(), "139");
  // Back takes the panel and its dimming away.
  screen->goodBack(Value());
  EXPECT_FALSE(screen->goodCommentView()->superview());
  EXPECT_FALSE(screen->emptyView()->superview());
}

// The like's answer says what the server counts: a like taken shows the server's count (here
// one the reader had given before: the server counts one per reader), a like refused puts the
// count back, and a reply that is no answer leaves the count the like showed.  Row, item and
// cached page agree.
TEST_F(ChannelItemActionsTest, TheLikesAnswerSetsTheServersCountInTheRowAndTheCache) {
  open();
  ASSERT_TRUE(loaded());
  const std::string path = UIFilePath::getChannelFilePath(0, kActionsChannel, 1, 0);
  struct Case {
    const char* answer;  // "%d": the count before the like
    int change;          // what the count shows then, over the count before
  } cases[] = {
      {R"({"ResultBoolean":true,"ResultCode":1,"ResultMsg":"已赞","ResultObj":{"likes":%d}})", 0},
      {R"({"ResultBoolean":false,"ResultCode":1,"ResultMsg":"已经赞过了"})", 0},
      {"<html>busy</html>", 1},
  };
  size_t row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    auto liked = item(row);
    const int before = liked->likeCount;
    char answer[256];
    std::snprintf(answer, sizeof answer, c.answer, before);
    server.clearScripts();
    server.script("/Operates/Like.aspx", zept::server::EndpointScript::replyWith(answer));
    const size_t likes = server.requests("/Operates/Like.aspx").size();
    screen->goodAction(NSIndexPath{0, long(row)});
    EXPECT_EQ(liked->likeCount, before + 1);
    ASSERT_TRUE(waitFor([&] {
      auto asked = server.requests("/Operates/Like.aspx");
      return asked.size() == likes + 1 && asked.back().status != 0;
    }));
    waitFor([&] { return liked->likeCount != before + 1; }, 1);
    EXPECT_EQ(liked->likeCount, before + c.change);
    EXPECT_TRUE(liked->haveLiked);
    auto cell = screen->dataTableView()->cellForRowAtIndexPath(NSIndexPath{0, long(row)});
    ASSERT_TRUE(cell);
    auto label =
        std::dynamic_pointer_cast<UILabel>(cell->viewWithTag(UIHomeViewCell::kLikeCountTag));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), std::to_string(before + c.change));
    Value doc = objectFromJSONString(*NSFileManager::defaultManager().contentsAtPath(path));
    EXPECT_EQ(doc["statuses"].array()->objectAtIndex(row)["likes_count"].longLongValue(),
              before + c.change);
    ++row;
  }
}

// A like that never reached the server (it has stopped) is not kept: the heart and the count go
// back, and the like can be given again.
TEST_F(ChannelItemActionsTest, ALikeThatNeverReachedTheServerIsTakenBackAndCanBeGivenAgain) {
  open();
  ASSERT_TRUE(loaded());
  auto liked = item(0);
  const int before = liked->likeCount;
  const std::string id = idText(liked->statusId);
  auto remembered = [&] {
    const auto& likes = NSWeiBoNet::getNetEngine()->goodList();
    return std::find(likes.begin(), likes.end(), id) != likes.end();
  };
  server.stop();
  screen->goodAction(NSIndexPath{0, 0});
  EXPECT_EQ(liked->likeCount, before + 1);
  EXPECT_TRUE(waitFor([&] { return !liked->haveLiked; }, 5));
  EXPECT_EQ(liked->likeCount, before);
  EXPECT_FALSE(remembered());
  auto cell = screen->dataTableView()->cellForRowAtIndexPath(NSIndexPath{0, 0});
  ASSERT_TRUE(cell);
  auto label = std::dynamic_pointer_cast<UILabel>(cell->viewWithTag(UIHomeViewCell::kLikeCountTag));
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text(), std::to_string(before));
  auto icon =
      std::dynamic_pointer_cast<UIImageView>(cell->viewWithTag(UIHomeViewCell::kLikeIconTag));
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->image()->name(), "goodIcon");
  EXPECT_TRUE(cell->viewWithTag(UIHomeViewCell::kLikeTapTag));
  Value doc = objectFromJSONString(*NSFileManager::defaultManager().contentsAtPath(
      UIFilePath::getChannelFilePath(0, kActionsChannel, 1, 0)));
  EXPECT_EQ(doc["statuses"].array()->objectAtIndex(0)["likes_count"].longLongValue(), before);
}

// The same in the item's open detail, whose heart the reader taps there: it opens again, and a
// tap on it likes again.
TEST_F(ChannelItemActionsTest, ALikeInTheDetailThatNeverReachedTheServerLeavesAHeartToTapAgain) {
  open();
  ASSERT_TRUE(loaded());
  auto liked = item(0);
  const int before = liked->likeCount;
  ASSERT_TRUE(ScreenDriver::tap(screen->dataTableView()->cellForRowAtIndexPath(NSIndexPath{0, 0})));
  ScreenDriver::wait(2);
  ScreenDriver::tapIdentifier("detailHelp");
  ASSERT_TRUE(screen->contentView());
  auto cell = screen->contentView()->contentCell();
  ASSERT_TRUE(cell);
  auto heart = [&] {
    auto icon =
        std::dynamic_pointer_cast<UIImageView>(cell->viewWithTag(UIHomeViewCell::kLikeIconTag));
    return icon && icon->image() ? icon->image()->name() : std::string("(none)");
  };
  ASSERT_EQ(heart(), "goodIcon");
  server.stop();
  ASSERT_TRUE(ScreenDriver::tapIdentifier("likeArea")) << window->dump();
  EXPECT_EQ(liked->likeCount, before + 1);
  EXPECT_EQ(heart(), "goodAlreadyIcon");
  ASSERT_TRUE(waitFor([&] { return !liked->haveLiked; }, 5));
  ScreenDriver::wait(0.5);
  EXPECT_EQ(liked->likeCount, before);
  EXPECT_EQ(heart(), "goodIcon") << window->dump();
  // (the prompts, which hold the screen's taps while they show, gone)
  for (int i = 0; i < 50 && !ShownFeedback::shownPrompt().empty(); ++i) ScreenDriver::wait(0.1);
  ASSERT_EQ(ShownFeedback::shownPrompt(), "");

  ASSERT_TRUE(ScreenDriver::tapIdentifier("likeArea")) << window->dump();
  EXPECT_TRUE(liked->haveLiked);
  EXPECT_EQ(liked->likeCount, before + 1);
}

// The panel offers to comment on a like that happened: a like the server refused as given
// before, answered with no answer of the service, or never heard of (it has stopped) opens none,
// however long the reader waits.
TEST_F(ChannelItemActionsTest, ALikeThatFailedOpensNoPanel) {
  account->uid = "2010000003";
  open();
  ASSERT_TRUE(loaded());
  auto panelShown = [&] { return window->dump().find("\"同时转发此微博\"") != std::string::npos; };
  struct Case {
    const char* name;
    const char* answer;  // none: the server has stopped
  } cases[] = {
      {"refused as given before",
       R"({"ResultBoolean":false,"ResultCode":1,"ResultMsg":"已经赞过了"})"},
      {"no answer of the service", "<html>busy</html>"},
      {"never reached", nullptr},
  };
  long row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.clearScripts();
    if (c.answer)
      server.script("/Operates/Like.aspx", zept::server::EndpointScript::replyWith(c.answer));
    else
      server.stop();
    const size_t likes = server.requests("/Operates/Like.aspx").size();
    auto liked = item(size_t(row));
    screen->goodAction(NSIndexPath{0, row});
    if (c.answer) {
      ASSERT_TRUE(waitFor([&] {
        auto asked = server.requests("/Operates/Like.aspx");
        return asked.size() == likes + 1 && asked.back().status != 0;
      }));
    } else {
      ASSERT_TRUE(waitFor([&] { return !liked->haveLiked; }, 5));
    }
    advance(1.5);
    EXPECT_FALSE(waitFor(panelShown, 1)) << window->dump();
    EXPECT_FALSE(screen->emptyView() && screen->emptyView()->superview());
    ++row;
  }
}

// A yes that comes after the panel's tenth of a second opens the panel when it arrives.
TEST_F(ChannelItemActionsTest, ALikeTakenAfterThePanelsDelayOpensItWhenTheYesArrives) {
  account->uid = "2010000003";
  open();
  ASSERT_TRUE(loaded());
  auto panelShown = [&] { return window->dump().find("\"同时转发此微博\"") != std::string::npos; };
  // The yes comes in part at once, the rest when the test lets it.
  server.script("/Operates/Like.aspx", zept::server::EndpointScript::paced(2).forRequests(1));
  auto liked = item(2);
  const int before = liked->likeCount;
  const size_t likes = server.requests("/Operates/Like.aspx").size();
  screen->goodAction(NSIndexPath{0, 2});
  {
    MainLoop::ClockRunsOn yesOnItsWay;
    advance(0.1);
  }
  EXPECT_FALSE(panelShown()) << window->dump();
  ASSERT_TRUE(server.waitForRequests("/Operates/Like.aspx", likes + 1));
  server.releaseSilent();
  ASSERT_TRUE(waitFor(panelShown, 10)) << window->dump();
  EXPECT_EQ(liked->likeCount, before + 1);
  EXPECT_EQ(input()->text(), "👍");
  EXPECT_EQ(screen->emptyView()->superview(), screen->view());
}

// Counters match statuses by the content server's number: a liked status without one takes its
// count by its id, and the cached statuses without one keep theirs.
TEST_F(ChannelItemActionsTest, ALikedStatusWithoutTheServersNumberCountsInTheCacheAlone) {
  open();
  ASSERT_TRUE(loaded());
  std::string path = UIFilePath::getChannelFilePath(0, kActionsChannel, 1, 0);
  auto cached = NSFileManager::defaultManager().contentsAtPath(path);
  ASSERT_TRUE(cached);
  Value doc = objectFromJSONString(*cached);
  ASSERT_TRUE(doc.isDictionary());
  auto page = doc.dictionary()->mutableCopy();
  auto statuses = makeArray();
  for (const Value& status : *doc["statuses"].array()) {
    auto copy = status.dictionary()->mutableCopy();
    copy->removeObjectForKey("eid");
    statuses->addObject(Value(copy));
  }
  page->setObject(Value(statuses), "statuses");
  ASSERT_TRUE(UIFilePath::writeFile(path, JSONString(page).string()));
  auto liked = item(0);
  liked->vorluId = 0;
  int before = liked->likeCount;
  Value other = statuses->objectAtIndex(1);

  screen->goodAction(NSIndexPath{0, 0});

  Value after = objectFromJSONString(*NSFileManager::defaultManager().contentsAtPath(path));
  EXPECT_EQ(after["statuses"].array()->objectAtIndex(0)["likes_count"].longLongValue(), before + 1);
  for (const char* key : {"likes_count", "reposts_count", "comments_count"})
    EXPECT_EQ(after["statuses"].array()->objectAtIndex(1)[key].longLongValue(),
              other[key].longLongValue())
        << key;
}

TEST_F(ChannelItemActionsTest, UnboundALikeOpensNoPanelOfflineItOnlyPrompts) {
  open();
  ASSERT_TRUE(loaded());
  auto liked = item(1);
  int before = liked->likeCount;
  screen->goodAction(NSIndexPath{0, 1});
  advance(1.5);
  EXPECT_EQ(liked->likeCount, before + 1);
  EXPECT_FALSE(screen->goodCommentView());

  apitest::forceOffline();
  bus->posts.clear();
  feedback->clear();
  screen->goodAction(NSIndexPath{0, 1});
  EXPECT_EQ(feedback->shownPrompt(), NSLocalizedString("NetworkError"));
  EXPECT_EQ(liked->likeCount, before + 1);
  EXPECT_TRUE(requests(RequestType::LikeStatus).empty());
}

TEST_F(ChannelItemActionsTest, ThePanelSendsItsCommentAndRepostAndRefusesLongOrBlankText) {
  account->uid = "2010000003";
  open();
  ASSERT_TRUE(loaded());
  size_t row = firstRepost();
  ASSERT_LT(row, screen->statusCount());
  auto repost = item(row);
  screen->setCurPressPath(NSIndexPath{0, long(row)});

  struct Refused {
    std::string text;
    const char* prompt;
  } refused[] = {
      {repeat("好", 141), "字数超出限制"},
      {"   \n ", "请输入评论内容"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.prompt);
    bus->posts.clear();
    ShownFeedback::dismissPrompt();
    sendInPanel(c.text);
    EXPECT_EQ(feedback->shownPrompt(), c.prompt);
    EXPECT_TRUE(bus->posts.empty());
    // The panel stays for a correction.
    EXPECT_TRUE(screen->goodCommentView()->superview());
  }

  // 140 Chinese characters, and 280 letters, are within the limit.
  for (const std::string& text : {std::string(280, 'a'), repeat("好", 140)}) {
    screen->showGoodCommentView();
    input()->setText(text);
    screen->checkText();
    EXPECT_EQ(count(), "0");
  }

  bus->posts.clear();
  screen->showGoodCommentView();
  screen->goodRepostCheck(Value());
  EXPECT_TRUE(screen->goodRepost());
  input()->setText("好👍");
  screen->goodSend(Value());
  EXPECT_FALSE(screen->goodCommentView()->superview());
  std::string id = idText(repost->statusId);
  auto comments = requests(RequestType::CommentStatus);
  ASSERT_EQ(comments.size(), 1u);
  EXPECT_EQ(texts(comments[0].data), (std::vector<std::string>{id, "好[good]"}));
  auto reposts = requests(RequestType::RepostStatus);
  ASSERT_EQ(reposts.size(), 1u);
  std::string chain = "好[good]//@" + repost->user->screenName + ":" + repost->text.str();
  EXPECT_EQ(texts(reposts[0].data), (std::vector<std::string>{id, chain, "0"}));
  ASSERT_TRUE(server.waitForRequests("/Operates/StatusesComment.aspx", 1));
  EXPECT_EQ(server.requests("/Operates/StatusesComment.aspx")[0].paramOr("content"), "好[good]");
  ASSERT_TRUE(server.waitForRequests("/Operates/StatusesRepost.aspx", 1));
  EXPECT_EQ(server.requests("/Operates/StatusesRepost.aspx")[0].paramOr("content"), chain);
}

TEST_F(ChannelItemActionsTest, ALongPressOpensTheItemSheetAndACommentWaitsForTheBinding) {
  open();
  ASSERT_TRUE(loaded());
  auto table = screen->dataTableView();
  auto cell = table->cellForRowAtIndexPath(NSIndexPath{0, 2});
  ASSERT_TRUE(cell);
  ASSERT_TRUE(ScreenDriver::longPress(cell));
  auto sheets = UIActionSheet::visibleActionSheets();
  ASSERT_EQ(sheets.size(), 1u);
  auto sheet = sheets[0];
  EXPECT_EQ(sheet->tag(), 201);
  EXPECT_EQ(sheet->title(), item(2)->user->screenName);
  std::vector<std::string> titles;
  for (long i = 0; i < sheet->numberOfButtons(); ++i)
    titles.push_back(sheet->buttonTitleAtIndex(i));
  EXPECT_EQ(titles, (std::vector<std::string>{
                        NSLocalizedString("Retweets"), NSLocalizedString("Comment"),
                        NSLocalizedString("ShareLumi"), "邮件分享", NSLocalizedString("CopyWeibo"),
                        NSLocalizedString("CancelButtonTitle")}));

  // Unbound, the comment waits: the sheet and the button are kept.
  ASSERT_TRUE(ScreenDriver::tapText(NSLocalizedString("Comment")));
  EXPECT_TRUE(composers.empty());
  auto kept = screen->evenItem().array();
  ASSERT_TRUE(kept);
  ASSERT_EQ(kept->count(), 2u);
  EXPECT_EQ(kept->objectAtIndex(0).object<UIActionSheet>(), sheet);
  EXPECT_EQ(kept->objectAtIndex(1).longLongValue(), 1);

  account->uid = "2010000003";
  postNotification(kBindAccountOk, Value(), 136);
  ASSERT_EQ(composers.size(), 1u);
  EXPECT_EQ(composers[0].type, OpenMessageComposer::kComment);
  EXPECT_EQ(composers[0].weiboId, item(2)->statusId);
  EXPECT_TRUE(screen->evenItem().isNil());
}

TEST_F(ChannelItemActionsTest, AnOwnPostDeletedLeavesTheListAndTheOwnTimelineCache) {
  open();
  ASSERT_TRUE(loaded());
  auto own = item(3);
  // The reader is the post's author, bound as the app binds.
  account->uid = idText(own->user->userId);
  bindAtContentServer(server, key, account->uid);
  int64_t id = own->statusId;
  size_t before = screen->statusCount();
  // The own timeline's cache holds the post too.
  std::string ownCache = UIFilePath::localPath(4);
  ASSERT_TRUE(UIFilePath::makeSureFolderOf(ownCache));
  ASSERT_TRUE(
      UIFilePath::writeFile(ownCache, R"({"statuses":[{"id":1,"text":"a"},{"id":)" + idText(id) +
                                          R"(,"text":"b"},{"id":2,"text":"c"}],"next_cursor":0})"));

  screen->setCurPressPath(NSIndexPath{0, 3});
  screen->contentAction(8);
  auto alerts = UIAlertView::visibleAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0]->tag(), 321);
  EXPECT_EQ(alerts[0]->message(), "确定删除该微博吗？");
  ASSERT_TRUE(alerts[0]->tapButtonAtIndex(1));
  auto sent = requests(RequestType::DeleteStatus);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(texts(sent[0].data), std::vector<std::string>{idText(id)});
  // A refresh meanwhile moves the rows: the reply still removes the post it was sent for.
  screen->setCurPressPath(NSIndexPath{0, 0});
  ASSERT_TRUE(waitFor([&] { return screen->statusCount() == before - 1; }));
  EXPECT_EQ(feedback->shownPrompt(), "删除成功！");
  for (size_t i = 0; i < screen->statusCount(); ++i) EXPECT_NE(item(i)->statusId, id);
  auto cached = NSFileManager::defaultManager().contentsAtPath(ownCache);
  ASSERT_TRUE(cached);
  EXPECT_EQ(cached->find("\"id\":" + idText(id)), std::string::npos) << *cached;
  EXPECT_NE(cached->find("\"id\":2"), std::string::npos);
}

TEST_F(ChannelItemActionsTest, TheLastFavouriteRemovedEmptiesTheListAndShowsTheGuide) {
  open(ListKind::MyFavorite, "4");
  screen->statuses()->removeAllObjects();
  auto only = std::make_shared<Status>();
  only->statusId = 10019;
  only->favorited = true;
  screen->statuses()->addObject(Value(std::static_pointer_cast<NSObject>(only)));
  screen->dataTableView()->reloadData();
  screen->setCurPressPath(NSIndexPath{0, 0});
  screen->refreshFavoriteStatues(false, only->statusId);
  EXPECT_EQ(screen->statusCount(), 0u);
  EXPECT_EQ(screen->previous_cursor(), 0);
  auto guide = screen->dataTableView()->viewWithTag(ChannelViewController::kGuideTag);
  ASSERT_TRUE(guide);
  CGRect f = guide->frame();
  EXPECT_EQ(f.origin.x, 21);
  EXPECT_EQ(f.origin.y, (UIScreen::mainScreen()->bounds().size.height - 358) / 2);
  EXPECT_EQ(f.size.width, 278);
  EXPECT_EQ(f.size.height, 358);
  EXPECT_TRUE(std::dynamic_pointer_cast<UIImageView>(guide)->image());
}

TEST_F(ChannelItemActionsTest, ALateWordAboutOneItemChangesNoOtherRowNorTheCachedPage) {
  // A detail's news of the first item (its counts raised from its lists, or the item loaded
  // again) lands once the reader has gone on to the second: the second keeps its counts, in the
  // list and in the cached page that opens the list next time.
  open();
  ASSERT_TRUE(loaded());
  auto first = item(0), second = item(1);
  const int comments = second->commentsCount, reposts = second->retweetsCount;
  auto fresh = std::make_shared<Status>();
  fresh->statusId = first->statusId;
  fresh->vorluId = first->vorluId;
  fresh->commentsCount = first->commentsCount + 20;
  fresh->retweetsCount = first->retweetsCount + 3;
  screen->setCurPressPath(NSIndexPath{0, 1});
  screen->refreshStatues(fresh);
  EXPECT_EQ(second->commentsCount, comments);
  EXPECT_EQ(second->retweetsCount, reposts);
  std::ifstream cached(UIFilePath::getChannelFilePath(0, kActionsChannel, 1, 0));
  auto page = nlohmann::json::parse(cached, nullptr, false);
  ASSERT_TRUE(page.is_object());
  bool found = false;
  for (const auto& s : page["statuses"]) {
    if (s["id"] != second->statusId) continue;
    found = true;
    EXPECT_EQ(s["comments_count"], comments);
    EXPECT_EQ(s["reposts_count"], reposts);
  }
  EXPECT_TRUE(found);
  // Its own row takes it.
  screen->setCurPressPath(NSIndexPath{0, 0});
  screen->refreshStatues(fresh);
  EXPECT_EQ(first->commentsCount, fresh->commentsCount);
}

TEST_F(ChannelItemActionsTest, TheSwipeStepsOverItemsAndStopsAtEitherEndWithAPrompt) {
  open();
  ASSERT_TRUE(loaded());
  size_t last = screen->statusCount() - 1;
  struct Case {
    size_t from;
    bool previous;
    long to;  // -1: no item
    const char* prompt;
  } cases[] = {
      {3, false, 4, ""},
      {3, true, 2, ""},
      {0, true, -1, "已经是第一条了!"},
      {last, false, -1, "已经是最后一条了!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + (c.previous ? " previous" : " next"));
    feedback->clear();
    ShownFeedback::dismissPrompt();
    screen->setCurPressPath(NSIndexPath{0, long(c.from)});
    auto view = screen->getNextPage(c.previous);
    if (c.to < 0) {
      EXPECT_FALSE(view);
      EXPECT_EQ(feedback->shownPrompt(), c.prompt);
      EXPECT_EQ(screen->curPressPath()->row, long(c.from));
      continue;
    }
    ASSERT_TRUE(view);
    EXPECT_EQ(view->weiboitem(), std::static_pointer_cast<NSObject>(item(size_t(c.to))));
    EXPECT_EQ(screen->curPressPath()->row, c.to);
  }
}

}  // namespace

namespace {

TEST_F(ChannelItemActionsTest, RepostAndCommentComposersCarryTheChainOfARepost) {
  open();
  ASSERT_TRUE(loaded());
  size_t row = firstRepost();
  ASSERT_LT(row, screen->statusCount());
  auto repost = item(row);
  std::string chain = "//@" + repost->user->screenName + ":" + repost->text.str();
  screen->setCurPressPath(NSIndexPath{0, long(row)});
  screen->contentAction(2);
  screen->contentAction(3);
  screen->OriginalAction(1);
  screen->OriginalAction(0);
  ASSERT_EQ(composers.size(), 4u);
  struct Expect {
    int type;
    int64_t weiboId;
    std::string text, repostText;
  } expected[] = {
      {OpenMessageComposer::kRepost, repost->statusId, chain, ""},
      {OpenMessageComposer::kComment, repost->statusId, "", chain},
      {OpenMessageComposer::kRepost, repost->retweetedStatus->statusId, chain, ""},
      {OpenMessageComposer::kComment, repost->retweetedStatus->statusId, "", chain},
  };
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(composers[i].type, expected[i].type);
    EXPECT_EQ(composers[i].weiboId, expected[i].weiboId);
    EXPECT_EQ(composers[i].text, expected[i].text);
    EXPECT_EQ(composers[i].repostText, expected[i].repostText);
  }
  // An item that reposts nothing: no chain.
  composers.clear();
  screen->setCurPressPath(NSIndexPath{0, row == 0 ? 1 : 0});
  screen->contentAction(2);
  ASSERT_EQ(composers.size(), 1u);
  EXPECT_EQ(composers[0].text, "");
}

TEST_F(ChannelItemActionsTest, JoiningATopicOpensTheTopicComposerWithTheTopicAsItsHeader) {
  auto topic = std::make_shared<NSTopic>();
  topic->name = "奶粉新政";
  auto topicScreen =
      ChannelViewController::initWithChannelType(0, ListKind::TopicTimeline, Value(topic));
  std::vector<OpenStatusComposer> opened;
  setScreenOpener<OpenStatusComposer>(
      [&](const std::shared_ptr<UIViewController>&, const OpenStatusComposer& r) {
        opened.push_back(r);
        return std::shared_ptr<UIViewController>();
      });
  topicScreen->contentAction(16);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].type, 3);
  EXPECT_EQ(opened[0].title, "我要参加");
  // The name heads the composer and goes in front of the post as "#奶粉新政#"; the body is the
  // reader's own.
  EXPECT_EQ(opened[0].defaultText, "奶粉新政");
  EXPECT_EQ(opened[0].text, "");
}

}  // namespace

// A double tap on a row opens the item once: the second tap, landing while the detail grows over
// the list, presses none of the detail's buttons (here its comment button, which would ask an
// unbound reader to bind).
TEST_F(ChannelItemActionsTest, ADoubleTapOnARowOpensTheDetailAndPressesNothingInIt) {
  open();
  ASSERT_TRUE(loaded());
  auto table = screen->dataTableView();
  auto first = table->cellForRowAtIndexPath(NSIndexPath{0, 0});
  ASSERT_TRUE(first);
  // Where the open detail shows its comment button; the first detail's help and hint are past.
  ASSERT_TRUE(ScreenDriver::tap(first));
  ScreenDriver::wait(2);
  ASSERT_TRUE(ScreenDriver::tapIdentifier("detailHelp"));
  ASSERT_TRUE(screen->contentView());
  std::shared_ptr<UIView> commentButton;
  for (const auto& sub : screen->contentView()->contentCell()->subviews())
    if (sub->tag() == 2 && std::dynamic_pointer_cast<UIButton>(sub)) commentButton = sub;
  CGPoint comment;
  ASSERT_TRUE(ScreenDriver::visiblePoint(commentButton, comment));
  UIActionSheet::removeAllVisibleActionSheets();
  screen->contentAction(1);
  ScreenDriver::wait(2);
  ASSERT_FALSE(screen->contentView());
  // The same point of the list lies on the first row (a new cell when the row's picture came
  // while the detail was open: the row is drawn again as the detail closes).
  first = table->cellForRowAtIndexPath(NSIndexPath{0, 0});
  auto hit = window->hitTest(window->convertPointFromView(comment, nullptr), nullptr);
  ASSERT_TRUE(first && hit && hit->isDescendantOfView(first)) << window->dump();

  ASSERT_TRUE(ScreenDriver::tap(comment, 2));
  ScreenDriver::wait(2);
  EXPECT_TRUE(screen->contentView());
  EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
  EXPECT_TRUE(composers.empty());
  // Once open, the detail takes its taps.
  ASSERT_TRUE(ScreenDriver::tap(comment));
  EXPECT_EQ(UIAlertView::visibleAlerts().size(), 1u);
}

// A row's picture that arrives while the reader's finger rests on the row draws the row again (a
// new cell takes the old one's place under the finger): lifting the finger still opens the item.
TEST_F(ChannelItemActionsTest, ARowWhosePictureArrivesUnderTheFingerStillOpensOnTheLift) {
  open();
  ASSERT_TRUE(loaded());
  auto table = screen->dataTableView();
  table->layoutIfNeeded();
  // The first row on screen whose status has its own picture.
  std::optional<NSIndexPath> path;
  StatusPtr status;
  for (const auto& cell : table->visibleCells()) {
    auto ip = table->indexPathForCell(cell);
    for (const auto& sub : cell->contentView()->subviews())
      if (auto view = std::dynamic_pointer_cast<UIHomeViewCell>(sub)) {
        auto s = std::dynamic_pointer_cast<Status>(view->weiboitem());
        if (ip && s && !s->thumbnailPic.empty() && !status) {
          path = ip;
          status = s;
        }
      }
  }
  ASSERT_TRUE(status);
  auto picture = UIFilePath::getImageWithPath(status->thumbnailPic, 0);
  ASSERT_TRUE(picture);
  ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(*picture); }));
  ScreenDriver::wait(0.5);
  // The picture has left the cache since: the row, drawn again, downloads it anew.
  std::filesystem::remove(*picture);
  table->reloadRowsAtIndexPaths({*path}, UITableViewRowAnimation::None);
  table->layoutIfNeeded();
  auto touched = table->cellForRowAtIndexPath(*path);
  ASSERT_TRUE(touched);
  // On the row's left margin, beside its item view.
  CGPoint at =
      touched->convertPointToView(CGPointMake(6, touched->bounds().size.height / 2), nullptr);
  ASSERT_TRUE(ScreenDriver::touchDown(at));
  ASSERT_TRUE(waitFor([&] { return table->cellForRowAtIndexPath(*path) != touched; }));
  ASSERT_TRUE(std::filesystem::exists(*picture));
  ScreenDriver::wait(ScreenDriver::kTapDuration);
  ASSERT_TRUE(ScreenDriver::touchUp(at));
  EXPECT_TRUE(screen->contentView());
  ScreenDriver::wait(2);
  ASSERT_TRUE(screen->contentView());
  EXPECT_EQ(screen->contentView()->contentCell()->weiboitem(), status);
}
