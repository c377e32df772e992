// The status composer opened through the screen openers on a shown window, with the local
// content server, the dispatcher and the platform server behind it: the main road from an empty
// composer through the topic and friend pickers to a post the server holds, the count, what
// each kind sends, the photo and the drafts.
#include <filesystem>
#include <fstream>

#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSUserDefaults.h"
#include "SocialScreenTest.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIKeyboard.h"
#include "UIKit/UISavedPhotosAlbum.h"
#include "core/RequestType.h"
#include "core/StoredKeys.h"
#include "core/UIFilePath.h"
#include "screens/social/SocialScreenOpeners.h"
#include "screens/social/UIFriendListViewCtrl.h"
#include "screens/social/UIInsertTopicViewCtrl.h"
#include "screens/social/UIPhotoDelectViewCtrl.h"
#include "screens/social/UITabWriteViewCtrl.h"
#include "server/ServiceReplies.h"
#include "support/SmallDisk.h"
#include "support/ui/CountBesideClear.h"
#include "support/ui/GoldenImage.h"
#include "ui/framework/ScreenOpeners.h"
#include "ui/framework/UIViewController+Custom.h"

namespace {

using socialtest::SocialScreenTest;
using Strings = std::vector<std::string>;

std::string frameOf(const std::shared_ptr<UIView>& v) {
  CGRect f = v->frame();
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%g, %g, %g, %g)", f.origin.x, f.origin.y, f.size.width,
                f.size.height);
  return buf;
}

// A picture of that size in the album, as a photo the reader took.
void putPictureInAlbum(CGFloat width, CGFloat height) {
  UIGraphicsBeginImageContextWithOptions(CGSizeMake(width, height), true, 1);
  UIColor::colorWithRed(0.2, 0.5, 0.8, 1)->setFill();
  UIRectFill(CGRectMake(0, 0, width, height));
  ASSERT_TRUE(UIImageWriteToSavedPhotosAlbum(UIGraphicsGetImageFromCurrentImageContext()));
  UIGraphicsEndImageContext();
}

class UITabWriteViewCtrlTest : public SocialScreenTest {
 protected:
  void SetUp() override {
    SocialScreenTest::SetUp();
    registerSocialScreenOpeners();
    // As on the home screen, whose screens draw their own bars.
    nav->setNavigationBarHidden(true);
    auto defaults = NSUserDefaults::standardUserDefaults();
    for (auto k : {kWriteTextKey, kWriteImageKey, kWriteTextKeyUserFeedBack})
      defaults->removeObjectForKey(k);
    UIBkImageView::changeCurIntSelect(0, 5);
    std::filesystem::remove_all(UISavedPhotosAlbum::path());
  }
  void TearDown() override {
    std::filesystem::remove_all(UISavedPhotosAlbum::path());
    SocialScreenTest::TearDown();
  }

  std::shared_ptr<UITabWriteViewCtrl> open(OpenStatusComposer request) {
    auto composer =
        std::dynamic_pointer_cast<UITabWriteViewCtrl>(openScreen(this->composer, request));
    MainLoop::advance(1);
    return composer;
  }
  static std::string count(const std::shared_ptr<UITabWriteViewCtrl>& c) {
    return c->restCountLabel()->text();
  }
  // Types into the composer's text at its insertion point, as the keyboard does.
  static void type(const std::shared_ptr<UITabWriteViewCtrl>& c, const std::string& text) {
    if (!c->bodyTextView()->isFirstResponder()) {
      ASSERT_TRUE(ScreenDriver::tap(c->bodyTextView()));
    }
    ASSERT_TRUE(ScreenDriver::typeText(text));
  }
  // Picks the album's one file through the picture button.
  static void pickFromAlbum(const std::shared_ptr<UITabWriteViewCtrl>& c) {
    c->selectPicture();
    MainLoop::advance(1);
    auto picker = std::dynamic_pointer_cast<UIImagePickerController>(c->modalViewController());
    ASSERT_TRUE(picker);
    ASSERT_EQ(picker->files().size(), 1u);
    ASSERT_TRUE(ScreenDriver::tapLabel(lastPathComponent(picker->files()[0])));
    MainLoop::advance(1);
  }
};

TEST_F(UITabWriteViewCtrlTest, TheMainRoadWritesATopicAndAFriendAndPosts) {
  bindReader(platformData());
  UIFilePath::saveAttendArray({});
  auto writer = open({.type = 0});
  ASSERT_TRUE(writer);
  const std::string dump = writer->view()->dump();
  EXPECT_NE(dump.find("text=\"写微博\""), std::string::npos) << dump;
  EXPECT_FALSE(writer->rightBtn()->isEnabled());
  EXPECT_EQ(count(writer), "140");
  // It opens with the keyboard up, the tool bar on the keyboard (460 − 44 − 216 = 200) and the
  // count above the bar.
  EXPECT_TRUE(writer->bodyTextView()->isFirstResponder());
  EXPECT_TRUE(UIKeyboard::isVisible());
  // The count ends clear of the clear button's cross.
  EXPECT_EQ(frameOf(writer->restCountLabel()), "(0, 170, 295, 20)");
  EXPECT_GE(roomBeforeCross(writer->restCountLabel(),
                            std::dynamic_pointer_cast<UIButton>(
                                writer->view()->viewWithTag(UITabWriteViewCtrl::kClearTag))),
            5);
  auto tools = writer->view()->viewWithTag(UITabWriteViewCtrl::kToolBarTag);
  EXPECT_EQ(frameOf(tools), "(0, 200, 320, 44)");
  Strings xs;
  for (const auto& b : tools->subviews()) xs.push_back(std::to_string(int(b->frame().origin.x)));
  EXPECT_EQ(xs, (Strings{"20", "84", "148", "212", "276"}));
  EXPECT_EQ(writer->emojiView()->frame().origin.y, 244);
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "composer_empty"));

  // The topic button: the picker asks for the topics; "#辅食#" comes back.
  bus->posts.clear();
  ASSERT_TRUE(ScreenDriver::tap(tools->subviews()[2]));
  MainLoop::advance(1);
  EXPECT_EQ(requests(toInt(RequestType::DailyTrends)).size(), 1u);
  ASSERT_TRUE(waitFor([&] { return bool(ScreenDriver::findText("#辅食#")); }));
  EXPECT_EQ(server.requests("/Trend/Trends.aspx").size(), 1u);
  ASSERT_TRUE(ScreenDriver::findText("#奶粉新政#"));
  ASSERT_TRUE(ScreenDriver::tapText("#辅食#"));
  MainLoop::advance(1);
  EXPECT_EQ(nav->topViewController(), writer);
  EXPECT_EQ(writer->bodyTextView()->text(), "#辅食# ");

  // The @ button: the friends of the bound reader, 设备厂商 under "S".
  ASSERT_TRUE(ScreenDriver::tap(tools->subviews()[3]));
  MainLoop::advance(1);
  auto friends = requests(toInt(RequestType::PlatformFriends));
  ASSERT_EQ(friends.size(), 1u);
  EXPECT_EQ(BusRecorder::texts(friends[0].data), (Strings{"3100000001", "200", "0"}));
  auto picker = std::dynamic_pointer_cast<UIFriendListViewCtrl>(nav->topViewController());
  ASSERT_TRUE(picker);
  ASSERT_TRUE(waitFor([&] { return bool(ScreenDriver::findText("设备厂商")); }));
  EXPECT_EQ(picker->tableViewTitleForHeaderInSection(picker->DataTable(), 19), "S");
  ASSERT_TRUE(ScreenDriver::tapText("设备厂商"));
  ASSERT_TRUE(ScreenDriver::tapText("确定"));
  MainLoop::advance(1);
  EXPECT_EQ(writer->bodyTextView()->text(), "#辅食#  @设备厂商 ");

  type(writer, "好");
  EXPECT_EQ(count(writer), "130");
  EXPECT_TRUE(writer->rightBtn()->isEnabled());
  const std::string text = "#辅食#  @设备厂商 好";
  EXPECT_EQ(writer->bodyTextView()->text(), text);

  bus->posts.clear();
  ASSERT_TRUE(ScreenDriver::tap(writer->rightBtn()));
  MainLoop::advance(1);
  auto posts = requests(toInt(RequestType::PostStatus));
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(BusRecorder::texts(posts[0].data), Strings{text});
  EXPECT_EQ(nav->topViewController(), composer);
  ASSERT_TRUE(waitFor([&] { return !server.postedStatuses().empty(); }));
  EXPECT_EQ(server.postedStatuses()[0].content, text);
  EXPECT_EQ(server.postedStatuses()[0].uid, "3100000001");
  // The successful reply clears the draft the composer left.
  EXPECT_TRUE(waitFor([&] {
    return !NSUserDefaults::standardUserDefaults()->stringForKey(kWriteTextKey).has_value();
  }));
}

// The post host keeps its writes on a disk that is full: the post is refused, the composer's
// status bar says why in the server's words, and the draft stays for a later try.
TEST_F(UITabWriteViewCtrlTest, APostTheServersFullDiskRefusedSaysSoAndKeepsItsDraft) {
  testsupport::SmallDisk disk;
  if (disk.ranElsewhere()) return;
  zept::server::ContentServer::Options options;
  options.homeDir = disk.folder() / "server";
  options.clientsFile = disk.folder() / "server" / "clients.json";
  zept::server::ContentServer kept(options);
  kept.start();
  pointConfigurationAt(kept.baseURL());
  const std::string keptKey = kept.addClient();
  NSUserDefaults::standardUserDefaults()->setObject(Value(keptKey), "registerClientKey");
  platform.start(platformData(), "social");
  bindAtContentServer(kept, keptKey, std::to_string(kReader), platform.bind(kReader));
  disk.leaveFree(0);

  auto writer = open({.type = 0});
  ASSERT_TRUE(writer);
  type(writer, "盘满了");
  ASSERT_TRUE(ScreenDriver::tap(writer->rightBtn()));
  const std::string told = std::string("message:") + zept::server::kStorageRefused;
  EXPECT_TRUE(waitFor([&] {
    for (const std::string& bar : ShownFeedback::shownStatusBars())
      if (bar == told) return true;
    return false;
  })) << ::testing::PrintToString(ShownFeedback::shownStatusBars());
  EXPECT_TRUE(kept.postedStatuses().empty());
  EXPECT_EQ(NSUserDefaults::standardUserDefaults()->stringForKey(kWriteTextKey), "盘满了");
  kept.stop();
}

// Feedback sent to a content server that has stopped: the composer leaves as after any send, so
// the status bar says it did not go out, and the feedback stays as its draft.
TEST_F(UITabWriteViewCtrlTest, FeedbackThatNeverReachedTheServerSaysSoAndKeepsItsDraft) {
  auto writer = open({.type = UITabWriteViewCtrl::kFeedbackWithContact});
  ASSERT_TRUE(writer);
  type(writer, "列表太慢");
  server.stop();
  ASSERT_TRUE(ScreenDriver::tap(writer->rightBtn()));
  writer.reset();
  EXPECT_TRUE(waitFor([&] {
    for (const std::string& bar : ShownFeedback::shownStatusBars())
      if (bar == "message:发送失败") return true;
    return false;
  })) << ::testing::PrintToString(ShownFeedback::shownStatusBars());
  EXPECT_EQ(nav->topViewController(), composer);
  EXPECT_EQ(NSUserDefaults::standardUserDefaults()->stringForKey(kWriteTextKeyUserFeedBack),
            "列表太慢");
}

TEST_F(UITabWriteViewCtrlTest, TheCountWeighsCharactersAndTheSendButtonFollowsTheText) {
  auto writer = open({.type = 0});
  struct Case {
    const char* text;
    int n;
  };
  for (const Case& c : std::initializer_list<Case>{{"ab", 1},
                                                   {"abc", 2},
                                                   {"a", 1},
                                                   {"中", 1},
                                                   {"中a", 2},
                                                   {"a\nb", 1},
                                                   {"😀", 1},
                                                   {"中😀", 2}}) {
    SCOPED_TRACE(c.text);
    writer->bodyTextView()->setText(c.text);
    writer->checkText();
    EXPECT_EQ(count(writer), std::to_string(140 - c.n));
    EXPECT_TRUE(writer->rightBtn()->isEnabled());
  }
  // Blank: the full count and no sending.
  writer->bodyTextView()->setText(" \n ");
  writer->checkText();
  EXPECT_EQ(count(writer), "140");
  EXPECT_FALSE(writer->rightBtn()->isEnabled());

  // 140 units go; 141 are refused and the label shows -1 in red.
  writer->bodyTextView()->setText(std::string(280, 'x'));
  writer->checkText();
  EXPECT_EQ(count(writer), "0");
  writer->bodyTextView()->setText(std::string(281, 'x'));
  writer->checkText();
  EXPECT_EQ(count(writer), "-1");
  EXPECT_TRUE(writer->restCountLabel()->textColor()->isEqual(*UIColor::redColor()));
  bus->posts.clear();
  writer->sendStatus();
  EXPECT_EQ(ShownFeedback::shownPrompt(), "内容超过字数限制");
  EXPECT_TRUE(requests(toInt(RequestType::PostStatus)).empty());
  EXPECT_EQ(nav->topViewController(), writer);
}

TEST_F(UITabWriteViewCtrlTest, ATopicPostCountsItsTopicAndSendsItInFront) {
  auto writer = open({.type = 3, .title = "参与话题", .defaultText = "T"});
  ASSERT_TRUE(writer);
  EXPECT_EQ(count(writer), "138");
  EXPECT_NE(writer->view()->dump().find("参与话题"), std::string::npos);
  // The topic bar has no topic button; the label sits in it.
  auto tools = writer->view()->viewWithTag(UITabWriteViewCtrl::kToolBarTag);
  EXPECT_EQ(frameOf(writer->restCountLabel()), "(270, 12, 24, 20)");
  EXPECT_EQ(writer->restCountLabel()->superview(), tools);
  type(writer, "hi");
  bus->posts.clear();
  writer->sendStatus();
  auto posts = requests(toInt(RequestType::PostStatus));
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(BusRecorder::texts(posts[0].data), Strings{"#T# hi"});
}

// At night the topic's name above the text is in the night font colour like the text under it,
// not black on the dark frame.
TEST_F(UITabWriteViewCtrlTest, AtNightTheTopicNameIsInTheNightFontColour) {
  for (int theme : {1, 2}) {
    SCOPED_TRACE(theme);
    UIBkImageView::setThemeBarImage(theme);
    auto writer = open({.type = 3, .title = "参与话题", .defaultText = "奶粉新政"});
    ASSERT_TRUE(writer);
    auto name = std::dynamic_pointer_cast<UILabel>(
        writer->view()->viewWithTag(UITabWriteViewCtrl::kTopicTitleTag));
    ASSERT_TRUE(name);
    const auto expected = theme == 1 ? UIColor::blackColor() : UIBkImageView::getFontColor();
    EXPECT_TRUE(name->textColor()->isEqual(*expected));
    writer->cancelSend();
    MainLoop::advance(1);
  }
  UIBkImageView::setThemeBarImage(1);
}

TEST_F(UITabWriteViewCtrlTest, ABlankTextGoesWithAPhotoAndAPhotoIsScaledByTheSetting) {
  bindReader(platformData());
  UIBkImageView::changeCurIntSelect(1, 5);
  putPictureInAlbum(1000, 500);
  auto writer = open({.type = 0});
  pickFromAlbum(writer);
  ASSERT_TRUE(writer->postImage());
  EXPECT_EQ(writer->postImage()->size().width, 384);
  EXPECT_EQ(writer->postImage()->size().height, 192);
  EXPECT_TRUE(writer->photoView()->isEnabled());
  EXPECT_FALSE(writer->modalViewController());

  writer->bodyTextView()->setText("  ");
  writer->checkText();
  EXPECT_TRUE(writer->rightBtn()->isEnabled());
  bus->posts.clear();
  writer->sendStatus();
  auto posts = requests(toInt(RequestType::PostImageStatus));
  ASSERT_EQ(posts.size(), 1u);
  ASSERT_EQ(posts[0].data.count(), 2u);
  EXPECT_EQ(posts[0].data[0].description(), "  ");
  ASSERT_TRUE(posts[0].data[1].isData());
  // The server holds the upload, a JPEG of the scaled size.
  ASSERT_TRUE(waitFor([&] { return !server.postedStatuses().empty(); }));
  auto uploaded = UIImage::imageWithData(server.postedStatuses()[0].pictureBytes());
  ASSERT_TRUE(uploaded);
  EXPECT_EQ(uploaded->size().width, 384);
  EXPECT_EQ(server.postedStatuses()[0].pictureBytes().substr(0, 2), "\xFF\xD8");
}

TEST_F(UITabWriteViewCtrlTest, TheAttachedPhotoShowsFullScreenWhereDeleteTakesItOff) {
  putPictureInAlbum(100, 80);
  auto writer = open({.type = 0});
  type(writer, "有图");
  pickFromAlbum(writer);
  ASSERT_TRUE(writer->postImage());
  ASSERT_TRUE(ScreenDriver::tap(writer->photoView()));
  MainLoop::advance(1);
  auto preview = std::dynamic_pointer_cast<UIPhotoDelectViewCtrl>(writer->modalViewController());
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->image(), writer->postImage());
  const std::string dump = preview->view()->dump();
  EXPECT_NE(dump.find("title=\"关闭\""), std::string::npos) << dump;
  EXPECT_NE(dump.find("title=\"删除\""), std::string::npos) << dump;
  // A tap on the photo hides the bar, another shows it again.
  ASSERT_TRUE(ScreenDriver::tap(CGPointMake(160, 300)));
  MainLoop::advance(1);
  EXPECT_TRUE(preview->naviView()->isHidden());
  ASSERT_TRUE(ScreenDriver::tap(CGPointMake(160, 300)));
  MainLoop::advance(1);
  EXPECT_FALSE(preview->naviView()->isHidden());

  ASSERT_TRUE(ScreenDriver::tapText("删除"));
  MainLoop::advance(1);
  EXPECT_FALSE(writer->modalViewController());
  EXPECT_FALSE(writer->postImage());
  EXPECT_FALSE(writer->photoView()->isEnabled());
  EXPECT_EQ(writer->bodyTextView()->text(), "有图");
}

TEST_F(UITabWriteViewCtrlTest, AFileThatIsNoPictureAttachesNothing) {
  std::filesystem::create_directories(UISavedPhotosAlbum::path());
  std::ofstream(UISavedPhotosAlbum::path() + "/IMG_0001.PNG") << "not a picture";
  auto writer = open({.type = 0});
  type(writer, "有字");
  pickFromAlbum(writer);
  EXPECT_FALSE(writer->postImage());
  EXPECT_FALSE(writer->photoView()->isEnabled());
  EXPECT_EQ(writer->bodyTextView()->text(), "有字");
}

TEST_F(UITabWriteViewCtrlTest, ANewPostKeepsItsDraftAndAPrefilledShareDoesNot) {
  putPictureInAlbum(100, 80);
  {
    auto writer = open({.type = 0});
    type(writer, "草稿");
    pickFromAlbum(writer);
    ASSERT_TRUE(writer->postImage());
    writer->cancelSend();
    MainLoop::advance(1);
  }
  auto again = open({.type = 0});
  EXPECT_EQ(again->bodyTextView()->text(), "草稿");
  ASSERT_TRUE(again->postImage());
  EXPECT_EQ(again->postImage()->size().width, 100);
  EXPECT_TRUE(again->photoView()->isEnabled());
  again->cancelSend();
  MainLoop::advance(1);

  auto share = open({.type = 10, .title = "对话", .text = "@某人 "});
  EXPECT_EQ(share->bodyTextView()->text(), "@某人 ");
  EXPECT_FALSE(share->postImage());
}

TEST_F(UITabWriteViewCtrlTest, AFixedPrefixStaysInFrontAndInsertionCountsUnits) {
  auto writer = open({.type = 10, .text = "转发:", .defaultText = "转发:"});
  ASSERT_EQ(writer->bodyTextView()->text(), "转发:");
  // A backspace into the prefix puts the prefix back, keeping what followed it.
  type(writer, "好");
  writer->bodyTextView()->setSelectedRange(NSMakeRange(3, 0));
  ASSERT_TRUE(ScreenDriver::deleteBackward());
  EXPECT_EQ(writer->bodyTextView()->text(), "转发:好");
  // An insertion point inside the prefix moves to its end.
  writer->bodyTextView()->setSelectedRange(NSMakeRange(1, 0));
  writer->textViewDidChangeSelection(writer->bodyTextView());
  EXPECT_EQ(writer->rang().location, 3u);

  // Emoticons go in at the insertion point; the delete key takes a whole character.
  auto plain = open({.type = 0});
  plain->selectText("😀");
  plain->selectText("[哈哈]");
  EXPECT_EQ(plain->bodyTextView()->text(), "😀[哈哈]");
  EXPECT_EQ(plain->rang().location, 6u);
  for (int i = 0; i < 4; ++i) plain->delectEmoji();
  EXPECT_EQ(plain->bodyTextView()->text(), "😀");
  plain->delectEmoji();
  EXPECT_EQ(plain->bodyTextView()->text(), "");
  EXPECT_EQ(plain->rang().location, 0u);
  plain->delectEmoji();  // nothing before the start
  EXPECT_EQ(plain->bodyTextView()->text(), "");
}

// The picture button's album stands over the composer: the keyboard goes (it would cover the
// album's lower half and an empty album's "没有照片"), the album is titled with the app's titles,
// and back on the composer the text is as it was (golden looked at).
TEST_F(UITabWriteViewCtrlTest, Golden_TheAlbumOpensTitledAndClearOfTheKeyboard) {
  installCustomTitles();  // as start-up does
  auto writer = open({.type = 0});
  ASSERT_TRUE(writer);
  type(writer, "新品试用");
  ASSERT_TRUE(UIKeyboard::isVisible());
  ASSERT_TRUE(ScreenDriver::tap(
      writer->view()->viewWithTag(UITabWriteViewCtrl::kToolBarTag)->subviews().front()));
  MainLoop::advance(1);
  auto picker = std::dynamic_pointer_cast<UIImagePickerController>(writer->modalViewController());
  ASSERT_TRUE(picker);
  EXPECT_FALSE(UIKeyboard::isVisible());
  auto empty = ScreenDriver::findText("没有照片");
  ASSERT_TRUE(empty) << window->dump();
  CGPoint seen;
  EXPECT_TRUE(ScreenDriver::visiblePoint(empty, seen));
  auto title = ScreenDriver::findText("照片");
  ASSERT_TRUE(title) << window->dump();
  EXPECT_GT(title->frame().size.width, 0);
  EXPECT_TRUE(matchesGolden(window->compositeFrame(), "composer_album_empty"));

  ASSERT_TRUE(ScreenDriver::tapText("取消"));
  MainLoop::advance(1);
  EXPECT_FALSE(writer->modalViewController());
  EXPECT_EQ(writer->bodyTextView()->text(), "新品试用");
}

// Back from the album, whether a photo was picked or the album cancelled, the composer is as the
// reader left it for the album: the keyboard up over the emoticon panel, the tool bar on it.
class BackFromTheAlbum : public UITabWriteViewCtrlTest,
                         public ::testing::WithParamInterface<bool> {};

TEST_P(BackFromTheAlbum, TheKeyboardIsUpAgain) {
  const bool pick = GetParam();
  putPictureInAlbum(100, 80);
  auto writer = open({.type = 0});
  ASSERT_TRUE(writer);
  type(writer, "看图");
  auto tools = writer->view()->viewWithTag(UITabWriteViewCtrl::kToolBarTag);
  ASSERT_TRUE(ScreenDriver::tap(tools->subviews().front()));
  MainLoop::advance(1);
  auto picker = std::dynamic_pointer_cast<UIImagePickerController>(writer->modalViewController());
  ASSERT_TRUE(picker);
  ASSERT_FALSE(UIKeyboard::isVisible());
  if (pick) {
    ASSERT_TRUE(ScreenDriver::tapLabel(lastPathComponent(picker->files().at(0))));
  } else {
    ASSERT_TRUE(ScreenDriver::tapText("取消"));
  }
  MainLoop::advance(1);
  ASSERT_FALSE(writer->modalViewController());
  EXPECT_EQ(bool(writer->postImage()), pick);
  EXPECT_TRUE(writer->bodyTextView()->isFirstResponder());
  EXPECT_TRUE(UIKeyboard::isVisible());
  EXPECT_EQ(frameOf(tools), "(0, 200, 320, 44)");
  // Typing goes on where it stopped.
  ASSERT_TRUE(ScreenDriver::typeText("了"));
  EXPECT_EQ(writer->bodyTextView()->text(), "看图了");
}

INSTANTIATE_TEST_SUITE_P(Composer, BackFromTheAlbum, ::testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "APhotoPicked" : "TheAlbumCancelled");
});

}  // namespace
