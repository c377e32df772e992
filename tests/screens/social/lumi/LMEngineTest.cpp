// The Lumi share as the user meets it, against the stand-in Lumi app: what a status, an article
// or a product turns into on Lumi's side, the thumbnail of a cached picture, the one-time install
// report, the prompt when Lumi is missing and the messages Lumi asks the application to show.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "Foundation/NSBundle.h"
#include "Foundation/NSURL.h"
#include "UIKit/UIAlertView.h"
#include "UIKit/UIApplicationDelegate.h"
#include "core/NSConfig.h"
#include "core/NotificationNames.h"
#include "core/UIFilePath.h"
#include "model/NSProduct.h"
#include "model/Status.h"
#include "model/User.h"
#include "peers/LumiPeer.h"
#include "screens/social/lumi/LMEngine.h"
#include "screens/social/lumi/LumiTestSupport.h"
#include "support/BusRecorder.h"
#include "support/MainLoop.h"
#include "support/ShownFeedback.h"

using namespace lumitest;

namespace {

constexpr const char* kShareServer = "http://share.zept.example";
constexpr const char* kLink = "http://t.ziza.example/Rt3xP9";

// Application delegate that hands every URL the system opens to LMEngine::handleOpenURL together
// with the delegate held in lumi, so Lumi's answers reach whichever delegate the test puts there.
class EngineApp : public UIApplicationDelegate {
 public:
  // Starts as a RecordingDelegate; SetUp swaps in the forwarding delegate before the application
  // is launched, so the launched application passes Lumi's requests on to the engine.
  std::shared_ptr<LMApiDelegate> lumi = std::make_shared<RecordingDelegate>();
  bool applicationOpenURLSourceApplicationAnnotation(UIApplication&,
                                                     const std::shared_ptr<NSURL>& url,
                                                     const std::string&, const Value&) override {
    // What handleOpenURL returns is what the application reports for the opened URL.
    return LMEngine::handleOpenURL(url, lumi);
  }
};

// Forwards Lumi's requests to the engine, as the application delegate does.
class ForwardingDelegate : public LMApiDelegate {
 public:
  // Hands each request to LMEngine::onReq; the show-request alert checked in
  // LumisShowRequestIsShownAsAnAlertAndAPageIsNot arrives by this path.
  void onReq(const std::shared_ptr<BaseReq>& r) override { LMEngine::onReq(r); }
  void onResp(const std::shared_ptr<BaseResp>& r) override { LMEngine::onResp(r); }
};

// Builds a status with the given id, author screen name, text and thumbnail picture URL, with text
// and picture wrapped by RecordText the way the model stores them.
std::shared_ptr<Status> status(int64_t id, std::string name, std::string text,
                               std::string picture = {}) {
  auto s = std::make_shared<Status>();
  s->statusId = id;
  s->user = std::make_shared<User>();
  s->user->screenName = std::move(name);
  s->text = RecordText(std::move(text));
  s->thumbnailPic = RecordText(std::move(picture));
  return s;
}

// A noisy picture, whose JPEG at the first quality tried is larger than a thumbnail may be.
void cachePicture(const std::string& url, int width, int height) {
  // Opaque context at scale 1, so the picture is exactly width by height pixels, e.g. 600 by 450
  // for the thumbnail test.
  UIGraphicsBeginImageContextWithOptions(CGSizeMake(width, height), true, 1);
  auto ctx = UIGraphicsGetCurrentContext();
  // A fixed seed of 7 gives the same noise on every run, so the JPEG size that the thumbnail test
  // depends on stays the same between runs.
  std::mt19937 random(7);
  // Fills 4 by 4 blocks with random colours; this kind of noise compresses badly, which keeps the
  // JPEG large.
  for (int y = 0; y < height; y += 4)
    for (int x = 0; x < width; x += 4) {
      ctx->setFillColorWithColor(UIColor::colorWithRed((random() % 256) / 255.0,
                                                       (random() % 256) / 255.0,
                                                       (random() % 256) / 255.0, 1)
                                     ->CGColor());
      ctx->fillRect(CGRectMake(x, y, 4, 4));
    }
  auto image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  // The JPEG is written where UIFilePath::getImageWithPath places the picture for this URL, and
  // that file is what the thumbnail test expects the engine to find.
  auto path = *UIFilePath::getImageWithPath(url, 0);
  // The stream cannot create missing folders, so they are made first.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // Written at quality 0.9.
  std::ofstream(path, std::ios::binary) << *UIImageJPEGRepresentation(image, 0.9);
}

class LMEngineTest : public ::testing::Test {
 protected:
  // Order matters: the main loop and feedback hooks exist before anything can post, the share
  // server and appId "zept7" are set before launch, and the bus recorder starts last so launch
  // posts are not recorded.
  void SetUp() override {
    MainLoop::install();
    clearLumiPasteboards();
    feedback = ShownFeedback::install();
    NSConfig::engine()->setShareServerURL(kShareServer);
    NSConfig::setValue(Value("zept7"), "appId");
    NSConfig::setCacheValue(Value(""), "lumi");
    app->lumi = forwarding;
    UIApplicationDriver::launch(app);
    // Records only posts named kLogAction; usageEvents reads their types, e.g. 35 for a share and
    // 906 for the install report.
    bus = BusRecorder::observing({kLogAction});
  }

  void installLumi() {
    peer = LumiPeer::install();
    LMEngine::registerEngine();
    bus->posts.clear();
  }

  // Pumps the main loop so that pending deliveries reach the peer. When nothing arrived the test
  // fails through EXPECT_FALSE, and a static empty record is returned so the reference the caller
  // holds stays valid.
  const LumiPeer::Received& lastReceived() {
    MainLoop::pump();
    EXPECT_FALSE(peer->received().empty());
    static LumiPeer::Received none;
    return peer->received().empty() ? none : peer->received().back();
  }

  std::vector<int> usageEvents() const {
    std::vector<int> types;
    for (const auto& post : bus->posts) types.push_back(post.type);
    return types;
  }

  // The share title is the localized string in square brackets; page messages use it as the title,
  // and text messages put it at the head of theirs.
  std::string title() const { return "[" + NSLocalizedString("ShardOdoZu") + "]"; }

  std::shared_ptr<EngineApp> app = std::make_shared<EngineApp>();
  std::shared_ptr<ForwardingDelegate> forwarding = std::make_shared<ForwardingDelegate>();
  std::shared_ptr<ShownFeedback> feedback;
  std::shared_ptr<BusRecorder> bus;
  std::shared_ptr<LumiPeer> peer;
};

}  // namespace

// Registering with Lumi installed posts one event of type 906 whose data is 906 and "1", and
// leaves an entry under kAppId on the lumi_register pasteboard with appID and an appName string.
TEST_F(LMEngineTest, TheFirstLaunchRegistersAndReportsLumiOnce) {
  peer = LumiPeer::install();
  LMEngine::registerEngine();
  ASSERT_EQ(bus->posts.size(), 1u);
  EXPECT_EQ(bus->posts[0].type, 906);
  EXPECT_EQ(bus->posts[0].data[0].longLongValue(), 906);
  EXPECT_EQ(bus->posts[0].data[1].string(), "1");
  Value entry = pasteboardPlist("lumi_register")[kAppId];
  EXPECT_EQ(entry["appID"].string(), kAppId);
  EXPECT_TRUE(entry["appName"].isString());

  // A second launch reports nothing, whatever became of Lumi meanwhile.
  peer->uninstall();
  // The count stays at 1 after Lumi is removed, so the report depends on an earlier registration
  // and not on whether Lumi is present.
  LMEngine::registerEngine();
  EXPECT_EQ(bus->posts.size(), 1u);
}

// Without Lumi a share still counts one 35 event, shows the not-installed prompt and writes
// nothing to lumi_data.
TEST_F(LMEngineTest, WithoutLumiAShareIsCountedAndPromptedAndNothingIsWritten) {
  LMEngine::registerEngine();
  bus->posts.clear();
  LMEngine::sendWeibo(status(1, "n", std::string("see ") + kLink));
  EXPECT_EQ(usageEvents(), std::vector<int>{35});
  EXPECT_EQ(bus->posts[0].data[0].longLongValue(), 35);
  EXPECT_EQ(feedback->shownPrompt(), "未安装路米或者版本不支持！");
  EXPECT_EQ(pasteboardBytes("lumi_data"), std::nullopt);

  // Installed but without API support is as good as missing.
  peer = LumiPeer::install(false);
  // Lumi installed with install(false) receives nothing after a share.
  LMEngine::sendWeibo(status(1, "n", std::string("see ") + kLink));
  MainLoop::pump();
  EXPECT_TRUE(peer->received().empty());
}

// A status holding the short link goes as command 1010 with objectType 5. The description is
// "@name:\r\n" plus the text, and mediaUrl is the share server plus /share/<appId>/<statusId>/,
// here kShareServer + "/share/zept7/8801/". There is no thumbData because the status has no
// picture.
TEST_F(LMEngineTest, AStatusWithALinkGoesAsAWebPageToItsSharePage) {
  installLumi();
  LMEngine::sendWeibo(status(8801, "环球", std::string("看这里 ") + kLink + " 好"));
  EXPECT_EQ(usageEvents(), std::vector<int>{35});
  const auto& got = lastReceived();
  EXPECT_TRUE(got.faults.empty()) << got.faults.front();
  EXPECT_EQ(got.message["command"].string(), "1010");
  EXPECT_EQ(got.message["title"].string(), title());
  EXPECT_EQ(got.message["description"].string(), std::string("@环球:\r\n看这里 ") + kLink + " 好");
  EXPECT_EQ(got.message["objectType"].string(), "5");
  EXPECT_EQ(got.message["mediaUrl"].string(), std::string(kShareServer) + "/share/zept7/8801/");
  EXPECT_EQ(got.message["scene"].string(), "0");
  EXPECT_TRUE(got.message["thumbData"].isNil());
}

// A 600 by 450 noisy picture is too large as a first-attempt JPEG, so the engine has to reduce it
// until the thumbnail fits within 32768 bytes. The bytes that arrive must still decode as an
// image.
TEST_F(LMEngineTest, ACachedPictureBecomesAThumbnailWithinLumisLimit) {
  installLumi();
  std::string picture = "http://img.ziza.example/thumb/1.jpg";
  cachePicture(picture, 600, 450);
  LMEngine::sendWeibo(status(9, "n", "no link here", picture));
  const auto& got = lastReceived();
  EXPECT_TRUE(got.faults.empty()) << got.faults.front();
  Value thumb = got.message["thumbData"];
  ASSERT_TRUE(thumb.isData());
  EXPECT_LE(thumb.bytes().size(), 32768u);
  auto decoded = UIImage::imageWithData(std::string(thumb.bytes()));
  ASSERT_NE(decoded, nullptr);
  // Encoding the chosen picture again at 0.6 would grow past the limit and get the share
  // refused: the bytes that passed the test are what goes.
  EXPECT_GT(UIImageJPEGRepresentation(decoded, 0.6)->size(), 32768u);
  // Not cached: no thumbnail, still shared.
  LMEngine::sendWeibo(status(10, "n", "no link", "http://img.ziza.example/missing.jpg"));
  // A picture that is not in the cache leaves thumbData absent, but the share still goes, so the
  // peer holds two messages.
  EXPECT_TRUE(lastReceived().message["thumbData"].isNil());
  EXPECT_EQ(peer->received().size(), 2u);
}

// With neither a link nor a picture the status goes as command 1020. The title, a newline,
// "@name:", a newline and the text form one string, using "\n" and not the "\r\n" of page
// descriptions.
TEST_F(LMEngineTest, AStatusWithNeitherLinkNorPictureGoesAsText) {
  installLumi();
  LMEngine::sendWeibo(status(3, "name", "just words"));
  const auto& got = lastReceived();
  EXPECT_TRUE(got.faults.empty()) << got.faults.front();
  EXPECT_EQ(got.message["command"].string(), "1020");
  EXPECT_EQ(got.message["title"].string(), title() + "\n@name:\njust words");
}

// For a retweet the texts are joined as "@me:\n转发\n//@orig:\n原文". The picture comes from the
// original status, but mediaUrl uses the retweet's own id, 20 and not 21.
TEST_F(LMEngineTest, ARetweetLooksForTheLinkInBothTextsAndThePictureInTheOriginal) {
  installLumi();
  std::string picture = "http://img.ziza.example/thumb/2.jpg";
  cachePicture(picture, 60, 40);
  auto retweet = status(20, "me", "转发");
  retweet->retweetedStatus = status(21, "orig", "原文", picture);
  LMEngine::sendWeibo(retweet);
  const auto& page = lastReceived();
  EXPECT_EQ(page.message["command"].string(), "1010");
  EXPECT_EQ(page.message["description"].string(), "@me:\n转发\n//@orig:\n原文");
  EXPECT_TRUE(page.message["thumbData"].isData());
  EXPECT_EQ(page.message["mediaUrl"].string(), std::string(kShareServer) + "/share/zept7/20/");

  // A link that is only in the original text is still enough to make the share a page (1010).
  auto linked = status(22, "me", "转发");
  linked->retweetedStatus = status(23, "orig", std::string("原文 ") + kLink);
  LMEngine::sendWeibo(linked);
  EXPECT_EQ(lastReceived().message["command"].string(), "1010");

  // With no link in either text and no picture, both texts go together as a 1020 text message.
  auto plain = status(24, "me", "转发");
  plain->retweetedStatus = status(25, "orig", "原文");
  LMEngine::sendWeibo(plain);
  const auto& text = lastReceived();
  EXPECT_EQ(text.message["command"].string(), "1020");
  EXPECT_EQ(text.message["title"].string(), title() + "\n@me:\n转发\n//@orig:\n原文");
}

// An article goes with title "[好文分享]". Its description is the first argument, "-", then the second
// argument, here "标题-", and the given URL becomes mediaUrl.
TEST_F(LMEngineTest, ArticlesAndProductsGoAsWebPages) {
  installLumi();
  LMEngine::sendWebMessage("标题", "", "http://img/x.jpg", "http://site.example/a");
  const auto& article = lastReceived();
  EXPECT_EQ(article.message["title"].string(), "[好文分享]");
  EXPECT_EQ(article.message["description"].string(), "标题-");
  EXPECT_EQ(article.message["mediaUrl"].string(), "http://site.example/a");

  auto product = std::make_shared<NSProduct>();
  product->productId = 77;
  product->info = "好物";
  // A product goes with its info as description and mediaUrl on the share server under
  // /shopitem/<appId>/<productId>/, here kShareServer + "/shopitem/zept7/77/".
  LMEngine::sendTessamorn(product);
  const auto& fine = lastReceived();
  EXPECT_EQ(fine.message["title"].string(), "[精品推荐]");
  EXPECT_EQ(fine.message["description"].string(), "好物");
  EXPECT_EQ(fine.message["mediaUrl"].string(), std::string(kShareServer) + "/shopitem/zept7/77/");

  // The argument holds a literal backslash-r backslash-n, and the engine turns it into a real CR
  // LF in the description.
  LMEngine::sendXinPinShiYong("一行\\r\\n二行", "");
  const auto& trial = lastReceived();
  EXPECT_EQ(trial.message["title"].string(), "[新品推荐，免费试用]");
  EXPECT_EQ(trial.message["description"].string(), "一行\r\n二行");
  EXPECT_EQ(trial.message["mediaUrl"].string(), "");
  // Each of the three shares counts one 35 event.
  EXPECT_EQ(usageEvents(), (std::vector<int>{35, 35, 35}));
}

TEST_F(LMEngineTest, TheShortLinkIsThePrefixAndTheLettersAndDigitsAfterIt) {
  struct Case {
    const char* text;
    std::optional<std::string> link;
  };
  for (const Case& c :
       {Case{"a http://t.ziza.example/Ab3x9 tail", "http://t.ziza.example/Ab3x9"},
        Case{"end http://t.ziza.example/", "http://t.ziza.example/"},
        Case{"http://t.ziza.example/x_y", "http://t.ziza.example/x"},
        Case{"no link http://other.example/abc", std::nullopt}, Case{"", std::nullopt}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(LMEngine::getLinkByContent(c.text), c.link);
  }
}

// A show request with 7 and a thumbnail raises one alert, "Message from Lumi", whose message
// begins with the title, content, ext info and a Thumb entry. Tapping button 0 dismisses it.
TEST_F(LMEngineTest, LumisShowRequestIsShownAsAnAlertAndAPageIsNot) {
  installLumi();
  EXPECT_TRUE(peer->showRequest(kAppId, 7, "T", "D", "ext", jpegOf(4, 4)));
  auto alerts = UIApplicationDriver::visibleAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0]->title(), "Message from Lumi");
  EXPECT_EQ(alerts[0]->message().rfind("Title:T \nContent:D \nMessage:ext \nThumb:", 0), 0u);
  UIApplicationDriver::tapAlertButton(alerts[0], 0);

  // A request with 5 and no thumbnail is declined and shows nothing.
  EXPECT_FALSE(peer->showRequest(kAppId, 5, "T", "D", "ext"));
  EXPECT_TRUE(UIApplicationDriver::visibleAlerts().empty());

  // A send result is taken silently.
  EXPECT_TRUE(peer->sendResponse(kAppId, 0));
  EXPECT_TRUE(UIApplicationDriver::visibleAlerts().empty());
  EXPECT_EQ(feedback->shownPrompt(), "");
}
