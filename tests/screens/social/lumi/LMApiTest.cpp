// The exchange with the Lumi app, against the stand-in Lumi app on the device: what a request
// writes (and what Lumi's limits refuse, leaving the pasteboards alone), what Lumi's answers
// deliver, the conversation account, registration and the authorisation answers.
#include <gtest/gtest.h>

#include <filesystem>

#include "Foundation/NSString.h"
#include "Foundation/NSURL.h"
#include "UIKit/UIApplicationDelegate.h"
#include "peers/LumiPeer.h"
#include "screens/social/lumi/AppCommunicate.h"
#include "screens/social/lumi/AppCommunicateData.h"
#include "screens/social/lumi/LMApiRegister.h"
#include "screens/social/lumi/LumiTestSupport.h"
#include "support/MainLoop.h"

using namespace lumitest;

namespace {

// An application that hands every URL opened to it to the Lumi exchange.
class LumiApp : public UIApplicationDelegate {
 public:
  std::shared_ptr<RecordingDelegate> lumi = std::make_shared<RecordingDelegate>();
  bool applicationOpenURLSourceApplicationAnnotation(UIApplication&,
                                                     const std::shared_ptr<NSURL>& url,
                                                     const std::string&, const Value&) override {
    return LMApi::handleOpenURL(url, lumi);
  }
};

class LMApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainLoop::install();
    UIApplicationDriver::launch(app);
    ASSERT_TRUE(LMApi::registerApp(kAppId));
    peer = LumiPeer::install();
  }

  // Sends the request and lets Lumi take it.
  static bool sent(const std::shared_ptr<BaseReq>& request) {
    bool result = LMApi::sendReq(request);
    MainLoop::pump();
    return result;
  }

  static std::shared_ptr<SendMessageToLMReq> textRequest(std::string text) {
    auto request = std::make_shared<SendMessageToLMReq>();
    request->bText = true;
    request->text = std::move(text);
    return request;
  }

  static std::shared_ptr<SendMessageToLMReq> pageRequest(LMText url, LMData thumb = std::nullopt) {
    auto message = LMMediaMessage::message();
    message->title = "[分享]";
    message->description = "@someone:\r\ntext";
    message->thumbData = std::move(thumb);
    auto page = LMWebpageObject::object();
    page->webpageUrl = std::move(url);
    message->mediaObject = page;
    auto request = std::make_shared<SendMessageToLMReq>();
    request->message = message;
    return request;
  }

  std::shared_ptr<LumiApp> app = std::make_shared<LumiApp>();
  std::shared_ptr<LumiPeer> peer;
};

}  // namespace

TEST_F(LMApiTest, ATextMessageGoesOutAsCommand1020WithinItsLimits) {
  struct Case {
    size_t length;
    bool sent;
  };
  for (Case c : {Case{10240, true}, Case{1, true}, Case{10241, false}, Case{0, false}}) {
    SCOPED_TRACE(c.length);
    size_t before = peer->received().size();
    // A message sitting unread on the pasteboard shows whether a refusal touched it.
    UIPasteboard::pasteboardWithName("lumi_data", true)->setData("unread", "content");
    std::string text(c.length, 'x');
    EXPECT_EQ(sent(textRequest(text)), c.sent);
    if (!c.sent) {
      EXPECT_EQ(peer->received().size(), before);
      EXPECT_EQ(pasteboardBytes("lumi_data"), "unread");
      continue;
    }
    ASSERT_EQ(peer->received().size(), before + 1);
    const auto& got = peer->received().back();
    EXPECT_EQ(got.appId, kAppId);
    EXPECT_TRUE(got.faults.empty()) << got.faults.front();
    EXPECT_EQ(got.message["command"].string(), "1020");
    EXPECT_EQ(got.message["title"].string(), text);
    EXPECT_EQ(got.message["scene"].string(), "0");
    EXPECT_EQ(pasteboardBytes("lumi_data"), "");
  }
}

TEST_F(LMApiTest, TextLimitsCountUTF16UnitsNotBytes) {
  // 10240 Chinese characters are 30720 bytes but within the limit.
  std::string text;
  for (int i = 0; i < 10240; ++i) text += "中";
  EXPECT_TRUE(sent(textRequest(text)));
  EXPECT_FALSE(sent(textRequest(text + "中")));
}

TEST_F(LMApiTest, AWebPageMessageCarriesItsFieldsAndARefusedOneWritesNothing) {
  std::string thumb = jpegOf(40, 30);
  ASSERT_TRUE(sent(pageRequest("http://share.example/1/", thumb)));
  ASSERT_EQ(peer->received().size(), 1u);
  const auto& got = peer->received().back();
  EXPECT_TRUE(got.faults.empty()) << got.faults.front();
  EXPECT_EQ(got.message["command"].string(), "1010");
  EXPECT_EQ(got.message["returnFromApp"].string(), "0");
  EXPECT_EQ(got.message["result"].string(), "1");
  EXPECT_EQ(got.message["sdkver"].string(), "1.2");
  EXPECT_EQ(got.message["objectType"].string(), "5");
  EXPECT_EQ(got.message["mediaUrl"].string(), "http://share.example/1/");
  EXPECT_EQ(got.message["description"].string(), "@someone:\r\ntext");
  EXPECT_EQ(got.message["thumbData"].bytes(), thumb);
  EXPECT_TRUE(got.message["account"].isNil());

  // An empty address is an address; none at all is nothing to share.
  EXPECT_TRUE(sent(pageRequest("")));
  std::string big = thumb + std::string(32769 - thumb.size(), '\0');
  struct Refused {
    const char* why;
    std::shared_ptr<SendMessageToLMReq> request;
  };
  for (const Refused& r : {Refused{"no address", pageRequest(std::nullopt)},
                           Refused{"thumbnail of 32769 bytes", pageRequest("u", big)},
                           Refused{"thumbnail that is no picture", pageRequest("u", "not a jpeg")},
                           Refused{"no message", std::make_shared<SendMessageToLMReq>()}}) {
    SCOPED_TRACE(r.why);
    size_t before = peer->received().size();
    EXPECT_FALSE(sent(r.request));
    EXPECT_EQ(peer->received().size(), before);
  }
  auto longTitle = pageRequest("u");
  longTitle->message->title = std::string(513, 't');
  EXPECT_FALSE(sent(longTitle));
}

TEST_F(LMApiTest, LumisResponseIsDeliveredAndItsAccountGoesWithTheNextMessageOnly) {
  ASSERT_TRUE(peer->sendResponse(kAppId, 0, "A"));
  ASSERT_EQ(app->lumi->responses.size(), 1u);
  auto response = std::dynamic_pointer_cast<SendMessageToLMResp>(app->lumi->responses[0]);
  ASSERT_NE(response, nullptr);
  EXPECT_EQ(response->errCode, 0);
  EXPECT_EQ(pasteboardBytes("lumi_data"), "");

  ASSERT_TRUE(sent(textRequest("one")));
  ASSERT_TRUE(sent(textRequest("two")));
  ASSERT_EQ(peer->received().size(), 2u);
  EXPECT_EQ(peer->received()[0].message["account"].string(), "A");
  EXPECT_TRUE(peer->received()[1].message["account"].isNil());

  // An older Lumi answers 2010 and is understood the same way.
  ASSERT_TRUE(peer->sendResponse(kAppId, -2, {}, true));
  ASSERT_EQ(app->lumi->responses.size(), 2u);
  auto old = std::dynamic_pointer_cast<SendMessageToLMResp>(app->lumi->responses[1]);
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->errCode, -2);
}

TEST_F(LMApiTest, AShowRequestIsDeliveredOnlyForAnAppExtensionObject) {
  std::string thumb = jpegOf(10, 10);
  EXPECT_TRUE(peer->showRequest(kAppId, 7, "T", "D", "ext", thumb));
  ASSERT_EQ(app->lumi->requests.size(), 1u);
  auto show = std::dynamic_pointer_cast<ShowMessageFromLMReq>(app->lumi->requests[0]);
  ASSERT_NE(show, nullptr);
  EXPECT_EQ(show->message->title, "T");
  EXPECT_EQ(show->message->thumbData, thumb);
  auto extend = std::dynamic_pointer_cast<LMAppExtendObject>(show->message->mediaObject);
  ASSERT_NE(extend, nullptr);
  EXPECT_EQ(extend->extInfo, "ext");

  EXPECT_FALSE(peer->showRequest(kAppId, 5, "T", "D", "ext"));
  EXPECT_EQ(app->lumi->requests.size(), 1u);

  EXPECT_TRUE(peer->getRequest(kAppId));
  ASSERT_EQ(app->lumi->requests.size(), 2u);
  EXPECT_NE(std::dynamic_pointer_cast<GetMessageFromLMReq>(app->lumi->requests[1]), nullptr);
}

TEST_F(LMApiTest, BadMessagesFromLumiDeliverNothing) {
  // Bytes that are no property list: not handled.
  EXPECT_FALSE(peer->sendRaw(kAppId, "this is no property list"));
  // An entry without a command: handled, nothing delivered.
  EXPECT_TRUE(peer->sendEntries(
      kAppId, Value(makeDictionary({{kAppId, Value(makeDictionary({{"result", Value("0")}}))}}))));
  // No entry for this application: not handled.
  EXPECT_FALSE(peer->sendEntries(
      kAppId,
      Value(makeDictionary({{"other", Value(makeDictionary({{"command", Value("2020")}}))}}))));
  // Not the application's scheme.
  EXPECT_FALSE(LMApi::handleOpenURL(NSURL::URLWithString("other://app/"), app->lumi));
  EXPECT_TRUE(app->lumi->requests.empty());
  EXPECT_TRUE(app->lumi->responses.empty());
}

TEST_F(LMApiTest, ReadingAMessageEmptiesEveryApplicationsEntry) {
  auto entry = [](const char* command) {
    return Value(makeDictionary({{"command", Value(command)}, {"result", Value("0")}}));
  };
  EXPECT_TRUE(peer->sendEntries(
      kAppId, Value(makeDictionary({{kAppId, entry("2020")}, {"other", entry("2020")}})),
      "file bytes"));
  EXPECT_EQ(app->lumi->responses.size(), 1u);
  EXPECT_EQ(pasteboardBytes("lumi_data"), "");
  EXPECT_EQ(pasteboardBytes("lumi_file"), "");
}

TEST_F(LMApiTest, AMessageWithoutReturnFromAppCountsAsReturnedFromLumi) {
  AppCommunicateData data(makeDictionary({{"command", Value("2020")}, {"result", Value("-3")}}));
  EXPECT_TRUE(data.returnFromApp());
  EXPECT_EQ(data.result(), -3);
  AppCommunicateData none(makeDictionary({{"result", Value("-3")}}));
  EXPECT_EQ(none.command(), 0u);
  EXPECT_EQ(none.propertList(), nullptr);
}

TEST_F(LMApiTest, RegistrationWritesTheEntryAndKeepsOtherApplications) {
  auto board = UIPasteboard::pasteboardWithName("lumi_register", true);
  auto other = NSPropertyListSerialization::dataWithPropertyList(
      Value(makeDictionary({{"other", Value(makeDictionary({{"appID", Value("other")}}))}})),
      NSPropertyListFormat::Binary);
  board->setData(*other, "content");
  ASSERT_TRUE(LMApi::registerApp(kAppId));
  NSPropertyListFormat format = NSPropertyListFormat::XML;
  Value all =
      NSPropertyListSerialization::propertyListWithData(*pasteboardBytes("lumi_register"), &format);
  EXPECT_EQ(format, NSPropertyListFormat::Binary);
  EXPECT_EQ(all["other"]["appID"].string(), "other");
  Value mine = all[kAppId];
  EXPECT_EQ(mine["appID"].string(), kAppId);
  EXPECT_TRUE(mine["appName"].isString());
  EXPECT_TRUE(mine["appIdentifier"].isString());
  EXPECT_FALSE(LMApi::registerApp(""));
}

TEST_F(LMApiTest, QueryPairsTakeEverythingAfterTheFirstEquals) {
  struct Case {
    const char* query;
    const char* key;
    const char* value;
  };
  for (Case c : {Case{"a=b", "a", "b"}, Case{"token=x=y==", "token", "x=y=="},
                 Case{"flag", "flag", ""}, Case{"name=%E8%B7%AF%E7%B1%B3", "name", "路米"},
                 Case{"x=1&state=s%20t", "state", "s t"}, Case{"bad=%zz", "bad", "%zz"}}) {
    SCOPED_TRACE(c.query);
    auto params = LMApi::parseURLParams(c.query);
    EXPECT_EQ(params->objectForKey(c.key).string(), c.value);
  }
}

TEST_F(LMApiTest, AuthorisationAnswersReachTheDelegate) {
  EXPECT_TRUE(
      peer->authorisation(kAppId, true, "access_token=tok=1&username=u&state=s&expires_in=3600"));
  ASSERT_EQ(app->lumi->responses.size(), 1u);
  auto allow = std::dynamic_pointer_cast<SendAuthResp>(app->lumi->responses[0]);
  ASSERT_NE(allow, nullptr);
  EXPECT_EQ(allow->errCode, 0);
  EXPECT_EQ(allow->token, "tok=1");
  EXPECT_EQ(allow->userName, "u");
  EXPECT_EQ(allow->state, "s");
  ASSERT_TRUE(allow->expireDate);

  // A denial is delivered, then read as a message of its own: none waits, so not handled.
  EXPECT_FALSE(peer->authorisation(kAppId, false, "reason=no&state=s"));
  ASSERT_EQ(app->lumi->responses.size(), 2u);
  auto deny = std::dynamic_pointer_cast<SendAuthResp>(app->lumi->responses[1]);
  ASSERT_NE(deny, nullptr);
  EXPECT_EQ(deny->errCode, -4);
  EXPECT_EQ(deny->errStr, "no");
}

TEST(LMMediaMessageTest, ANilThumbnailPictureKeepsTheOneSetBefore) {
  auto message = LMMediaMessage::message();
  message->setThumbImage(UIImage::imageWithData(jpegOf(8, 8)));
  ASSERT_TRUE(message->thumbData);
  std::string before = *message->thumbData;
  message->setThumbImage(nullptr);
  EXPECT_EQ(message->thumbData, before);
  EXPECT_NE(UIImage::imageWithData(before), nullptr);
}

// Every app of the device writes the register board, and this app reads it at each start before
// its first screen: a board within its bound keeps the other apps' entries, one beyond it (here
// three hundred apps with their 4 KB icons) is not read, and this app's entry alone stands in its
// place.
TEST(LMApiRegisterTest, ABoardBeyondItsBoundIsNotReadAndTheEntryStandsInItsPlace) {
  for (int apps : {100, 300}) {
    SCOPED_TRACE(apps);
    auto others = makeDictionary();
    for (int i = 0; i < apps; ++i)
      others->setObject(Value(makeDictionary({{"appID", Value("other" + std::to_string(i))},
                                              {"appIcon", Value::data(std::string(4000, 'i'))}})),
                        "other" + std::to_string(i));
    auto board = NSPropertyListSerialization::dataWithPropertyList(Value(others),
                                                                   NSPropertyListFormat::Binary);
    // The board's file, as another program writes it.
    const std::string file = UIPasteboard::pasteboardDirectory() + "/lumi_5Fregister.pasteboard";
    std::filesystem::create_directories(UIPasteboard::pasteboardDirectory());
    ASSERT_TRUE(writePropertyListToFile(Value::dictionaryOf({{"content", Value::data(*board)}}),
                                        file, true, NSPropertyListFormat::Binary));
    const bool within = std::filesystem::file_size(file) <= LMApiRegister::kMostRegisterBytes;
    EXPECT_EQ(within, apps == 100);

    ASSERT_TRUE(LMApi::registerApp(kAppId));
    Value all = pasteboardPlist(LMApiRegister::getRegisterPasteboardName());
    EXPECT_EQ(all[kAppId]["appID"].string(), kAppId);
    EXPECT_EQ(all.count(), within ? size_t(apps) + 1 : 1u);
    // The next case starts from its file alone.
    UIPasteboard::removePasteboardWithName("lumi_register");
  }
}

namespace {

// A "lumi_data" dictionary holding another application's message (its thumbnail of `bytes`)
// and, when given, this application's entry, as binary property list bytes.
std::string dataBoardBytes(size_t bytes, const Value& ownEntry = {}) {
  auto all = makeDictionary(
      {{"other", Value(makeDictionary({{"command", Value("1010")},
                                       {"thumbData", Value::data(std::string(bytes, 't'))}}))}});
  if (!ownEntry.isNil()) all->setObject(ownEntry, kAppId);
  return NSPropertyListSerialization::dataWithPropertyList(Value(all), NSPropertyListFormat::Binary)
      .value_or("");
}

}  // namespace

// Every app of the device writes "lumi_data", and this app reads it whole at each share: a board
// within its bound keeps another app's waiting message beside the share, one beyond it (2 MB,
// whether its file was written by another program or its bytes by a writer of this process) is
// not read, and the share stands alone in its place.
TEST_F(LMApiTest, AShareReadsTheDataBoardOnlyWithinItsBound) {
  struct Case {
    const char* name;
    size_t otherBytes;
    bool fromFile;
    bool kept;
  };
  const Case cases[] = {
      {"a board within its bound, from its file", 20000, true, true},
      {"a board within its bound, in memory", 20000, false, true},
      {"a board beyond its bound, from its file", 2 << 20, true, false},
      {"a board beyond its bound, in memory", 2 << 20, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UIPasteboard::removePasteboardWithName("lumi_data");
    const std::string bytes = dataBoardBytes(c.otherBytes);
    if (c.fromFile) {
      // The board's file, as another program writes it.
      const std::string file = UIPasteboard::pasteboardDirectory() + "/lumi_5Fdata.pasteboard";
      std::filesystem::create_directories(UIPasteboard::pasteboardDirectory());
      ASSERT_TRUE(writePropertyListToFile(Value::dictionaryOf({{"content", Value::data(bytes)}}),
                                          file, true, NSPropertyListFormat::Binary));
      EXPECT_EQ(std::filesystem::file_size(file) <= AppCommunicate::kMostDataBytes, c.kept);
    } else {
      UIPasteboard::pasteboardWithName("lumi_data", true)->setData(bytes, "content");
    }
    const size_t before = peer->received().size();
    ASSERT_TRUE(sent(textRequest("分享一条")));
    ASSERT_EQ(peer->received().size(), before + 1);
    const auto& got = peer->received().back();
    EXPECT_TRUE(got.faults.empty()) << got.faults.front();
    EXPECT_EQ(got.message["command"].string(), "1020");
    EXPECT_EQ(got.message["title"].string(), "分享一条");
    EXPECT_EQ(got.others, c.kept ? std::vector<std::string>{"other"} : std::vector<std::string>{});
  }
}

// Lumi's answer is read from the same board: beside another app's message within the bound it
// is delivered; on a board beyond the bound it is not read, and the board is emptied as a read
// empties it.
TEST_F(LMApiTest, LumisAnswerIsReadOnlyFromADataBoardWithinItsBound) {
  const Value answer(makeDictionary({{"command", Value("2020")}, {"result", Value("0")}}));
  for (size_t otherBytes : {size_t(20000), size_t(2 << 20)}) {
    SCOPED_TRACE(otherBytes);
    const bool within = otherBytes < AppCommunicate::kMostDataBytes;
    const size_t before = app->lumi->responses.size();
    EXPECT_EQ(peer->sendRaw(kAppId, dataBoardBytes(otherBytes, answer)), within);
    EXPECT_EQ(app->lumi->responses.size(), before + (within ? 1 : 0));
    EXPECT_EQ(pasteboardBytes("lumi_data"), "");
  }
}
