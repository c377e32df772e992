// The exchange's internal records: the internal media message and the authorisation request
// and response read back through the real pasteboards and property-list coding, with the limits the
// reader holds to, and the registration record through a keyed archive.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <utility>

#include "Foundation/NSKeyedArchiver.h"
#include "screens/social/lumi/AppCommunicate.h"
#include "screens/social/lumi/AppCommunicateData.h"
#include "screens/social/lumi/AppRegisterInfo.h"
#include "screens/social/lumi/LumiTestSupport.h"

using namespace lumitest;

namespace {

// Writes the data to Lumi's pasteboards and reads it back as the other side would.
std::shared_ptr<AppCommunicateData> throughPasteboards(
    const std::shared_ptr<AppCommunicateData>& data) {
  // Cleared first so that a board left over from an earlier call can never be read back by
  // mistake.
  clearLumiPasteboards();
  // Null when the record cannot be written, e.g. it does not form a valid property list.
  if (!AppCommunicate::setAppCommunicateData(data, kAppId)) return nullptr;
  return AppCommunicate::appCommunicateDataForAppID(kAppId);
}

// A message written by hand, as the other side may write what this side would refuse, read
// back through the pasteboards; absent fields are left out.
std::shared_ptr<AppCommunicateData> handWritten(
    const char* command, std::initializer_list<std::pair<const char*, LMText>> fields) {
  // Only command is always present. Every other field is written only when given, so the reader
  // sees a missing key and not an empty value.
  ValueDictionary dict = makeDictionary({{"command", Value(command)}});
  for (const auto& [key, value] : fields)
    if (value) dict->setObject(Value(*value), key);
  return throughPasteboards(std::make_shared<AppCommunicateData>(dict));
}

// Every field is set and stays within the reader's limits. fileData is built with an explicit
// length of 6 so the leading NUL byte is kept; the char-pointer constructor alone would stop at it
// and give an empty string.
std::shared_ptr<LMMediaInternalMessage> fullMessage() {
  auto message = LMMediaInternalMessage::message();
  message->title = "[分享] 行业动态";
  message->description = "@someone:\r\ntext";
  message->thumbData = jpegOf(40, 30);
  message->objectType = 7;
  message->extInfo = "{\"id\":12}";
  message->fileData = std::string("\0\x01\x02zip", 6);
  message->mediaUrl = "http://share.example/1/";
  message->mediaLowBandUrl = "http://share.example/1/low";
  message->mediaDataUrl = "http://share.example/1/data";
  message->mediaLowBandDataUrl = "http://share.example/1/lowdata";
  message->fileExt = "zip";
  return message;
}

std::shared_ptr<LMMediaInternalMessage> readBack(
    const std::shared_ptr<LMMediaInternalMessage>& message) {
  auto data = std::make_shared<AppCommunicateData>();
  // Null when the message cannot be built, as with a null message.
  if (!data->MakeMediaInternalMessage(message)) return nullptr;
  auto back = throughPasteboards(data);
  // Null when the pasteboard round trip fails or the reader refuses the record as a media message.
  return back ? back->mediaInternalMessage() : nullptr;
}

TEST(LumiInternalForms, AnInternalMediaMessageComesBackWithEveryField) {
  auto data = std::make_shared<AppCommunicateData>();
  ASSERT_TRUE(data->MakeMediaInternalMessage(fullMessage()));
  // The property list stores the command and the numeric objectType as strings, "1010" and "7".
  EXPECT_EQ(data->propertList()->objectForKey("command").string(), "1010");
  EXPECT_EQ(data->propertList()->objectForKey("objectType").string(), "7");
  EXPECT_EQ(data->propertList()->objectForKey("fileExt").string(), "zip");

  auto sent = fullMessage();
  auto back = readBack(sent);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->title, sent->title);
  EXPECT_EQ(back->description, sent->description);
  EXPECT_EQ(back->thumbData, sent->thumbData);
  EXPECT_EQ(back->objectType, 7u);
  EXPECT_EQ(back->extInfo, sent->extInfo);
  EXPECT_EQ(back->fileData, sent->fileData);
  EXPECT_EQ(back->mediaUrl, sent->mediaUrl);
  EXPECT_EQ(back->mediaLowBandUrl, sent->mediaLowBandUrl);
  EXPECT_EQ(back->mediaDataUrl, sent->mediaDataUrl);
  EXPECT_EQ(back->mediaLowBandDataUrl, sent->mediaLowBandDataUrl);
  EXPECT_EQ(back->fileExt, sent->fileExt);

  // Absent fields are written as no key at all and stay absent.
  auto bare = LMMediaInternalMessage::message();
  bare->mediaUrl = "";
  auto bareBack = readBack(bare);
  ASSERT_TRUE(bareBack);
  EXPECT_EQ(bareBack->mediaUrl, "");
  EXPECT_FALSE(bareBack->title || bareBack->thumbData || bareBack->fileData || bareBack->fileExt);

  // A null message cannot be built.
  EXPECT_FALSE(AppCommunicateData().MakeMediaInternalMessage(nullptr));
}

// For each field, a value exactly at its limit is accepted and one unit more is refused. Texts are
// counted in UTF-16 units and data in bytes: a 512-unit title of "中" is 1536 bytes but passes, and
// fileData may reach 10485760 bytes.
TEST(LumiInternalForms, TheReaderRefusesOnePastEachLimitAndAMessageWithNothingToShow) {
  using Field = std::function<void(LMMediaInternalMessage&, size_t)>;
  struct Case {
    const char* name;
    size_t limit;
    Field set;
  };
  // Texts count UTF-16 units: "中" is three bytes but one unit.
  auto text = [](size_t n) {
    std::string t;
    for (size_t i = 0; i < n; ++i) t += "中";
    return t;
  };
  const Case cases[] = {
      {"title", 512, [&](auto& m, size_t n) { m.title = text(n); }},
      {"description", 1024, [&](auto& m, size_t n) { m.description = text(n); }},
      {"extInfo", 2048, [&](auto& m, size_t n) { m.extInfo = text(n); }},
      {"mediaUrl", 10240, [&](auto& m, size_t n) { m.mediaUrl = std::string(n, 'u'); }},
      {"mediaLowBandUrl", 10240, [&](auto& m, size_t n) { m.mediaLowBandUrl = text(n); }},
      {"mediaDataUrl", 10240, [&](auto& m, size_t n) { m.mediaDataUrl = text(n); }},
      {"mediaLowBandDataUrl", 10240, [&](auto& m, size_t n) { m.mediaLowBandDataUrl = text(n); }},
      {"thumbData", 32768, [&](auto& m, size_t n) { m.thumbData = std::string(n, 't'); }},
      {"fileData", 10485760, [&](auto& m, size_t n) { m.fileData = std::string(n, 'f'); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the full message, so only the field under test changes.
    auto atLimit = fullMessage();
    c.set(*atLimit, c.limit);
    EXPECT_TRUE(readBack(atLimit));
    auto past = fullMessage();
    c.set(*past, c.limit + 1);
    EXPECT_FALSE(readBack(past));
  }

  // Needs a media URL, file data or extInfo; any one of them is enough.
  auto nothing = fullMessage();
  // With mediaUrl, extInfo and fileData all removed, nothing is left for Lumi to show.
  nothing->mediaUrl = nothing->extInfo = std::nullopt;
  nothing->fileData = std::nullopt;
  EXPECT_FALSE(readBack(nothing));
  // Empty file data is what the pasteboard carries for none.
  nothing->fileData = "";
  EXPECT_FALSE(readBack(nothing));
  // A single byte of file data is enough.
  nothing->fileData = "x";
  EXPECT_TRUE(readBack(nothing));

  // Only a media message has one.
  auto text1020 = std::make_shared<AppCommunicateData>();
  // A 1020 text record gives no media message, because only 1010 has one.
  text1020->initCommonField(AppCommunicateData::kTextMessage);
  text1020->MakeTextMessage("hello");
  EXPECT_FALSE(text1020->mediaInternalMessage());
}

// A 1030 record is an authorisation request only when scope is present. State is optional, and
// each of the two may be at most 1024 characters, so 1025 of either is refused.
TEST(LumiInternalForms, AnAuthorisationRequestReadsBackOnlyWhenValid) {
  struct Case {
    LMText scope, state;
    bool valid;
  };
  const Case cases[] = {
      {"snsapi_userinfo", "xyz", true},
      {"snsapi_userinfo", std::nullopt, true},
      {std::string(1024, 's'), std::string(1024, 'x'), true},
      {std::nullopt, "xyz", false},
      {std::string(1025, 's'), "xyz", false},
      {"snsapi_userinfo", std::string(1025, 'x'), false},
  };
  for (const Case& c : cases) {
    // The trace shows the scope length, so a failure tells which case it was.
    SCOPED_TRACE(c.scope.value_or("(none)").size());
    auto back = handWritten("1030", {{"scope", c.scope}, {"state", c.state}});
    ASSERT_TRUE(back);
    auto request = back->authRequest();
    ASSERT_EQ(bool(request), c.valid);
    if (!c.valid) continue;
    EXPECT_EQ(request->scope, c.scope);
    EXPECT_EQ(request->state, c.state);
  }
  // The request this side writes reads back as itself.
  auto sent = std::make_shared<SendAuthReq>();
  sent->scope = "snsapi_userinfo";
  sent->state = "s1";
  auto data = std::make_shared<AppCommunicateData>();
  ASSERT_TRUE(data->ReqToData(sent));
  auto request = throughPasteboards(data)->authRequest();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->scope, "snsapi_userinfo");
  EXPECT_EQ(request->state, "s1");
  // A 1010 record is never read as an authorisation request.
  EXPECT_FALSE(AppCommunicateData(makeDictionary({{"command", Value("1010")}})).authRequest());
}

// A 2030 record written by RespToData reads back as a response with the same errCode and state,
// and nothing else is set.
TEST(LumiInternalForms, TheAnswerToAnAuthorisationRequestReadsBackAsAnAuthResponse) {
  // The answer this side writes to an authorisation request of Lumi comes back as itself.
  auto sent = std::make_shared<SendAuthResp>();
  sent->errCode = -4;
  sent->state = "s1";
  auto data = std::make_shared<AppCommunicateData>();
  // The record is marked as returning from the app, and the result is stored before RespToData
  // adds the response.
  data->setReturnFromApp(true);
  data->setResult(sent->errCode);
  ASSERT_TRUE(data->RespToData(sent));
  auto back = throughPasteboards(data);
  ASSERT_TRUE(back);
  auto response = back->authResp();
  ASSERT_TRUE(response);
  EXPECT_EQ(response->errCode, -4);
  EXPECT_EQ(response->state, "s1");
  EXPECT_FALSE(response->userName || response->token || response->errStr);
  // Only that answer reads as one; the request it answers does not.
  EXPECT_FALSE(back->authRequest());
  auto request = std::make_shared<SendAuthReq>();
  request->scope = "snsapi_userinfo";
  auto asked = std::make_shared<AppCommunicateData>();
  ASSERT_TRUE(asked->ReqToData(request));
  EXPECT_FALSE(throughPasteboards(asked)->authResp());

  auto chinese = [](size_t n) {
    std::string t;
    for (size_t i = 0; i < n; ++i) t += "中";
    return t;
  };
  struct Case {
    LMText result, state;
    bool valid;
    int32_t errCode;
  };
  // Cases: result is optional, and a missing result gives errCode 1. State may be up to 1024
  // UTF-16 units, so 1024 of "中", which is 3072 bytes, passes and 1025 is refused.
  const Case cases[] = {
      {"0", "xyz", true, 0},
      {std::nullopt, std::nullopt, true, 1},  // no "result": the reader's own 1
      {"-4", std::string(1024, 'x'), true, -4},
      {"0", std::string(1025, 'x'), false, 0},
      // Counted in UTF-16 units: 1024 of "中" are 3072 bytes.
      {"0", chinese(1024), true, 0},
      {"0", chinese(1025), false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state.value_or("(none)").size());
    auto read = handWritten("2030", {{"result", c.result}, {"state", c.state}});
    ASSERT_TRUE(read);
    auto answer = read->authResp();
    ASSERT_EQ(bool(answer), c.valid);
    if (!c.valid) continue;
    EXPECT_EQ(answer->errCode, c.errCode);
    EXPECT_EQ(answer->state, c.state);
  }
}

// appInfoVer is 4000000000, above the int32 maximum of 2147483647, so the round trip proves the
// value is kept as unsigned.
TEST(LumiInternalForms, ARegistrationRecordComesBackThroughAKeyedArchive) {
  auto info = std::make_shared<AppRegisterInfo>();
  info->appInfoVer = 4000000000u;
  info->needUpdateInfo = true;
  info->appName = "行业新闻";
  info->appName4ZhTw = "行業新聞";
  info->appName4EnUs = "Industry news";
  info->appID = kAppId;
  info->appIdentifier = "example.zept";
  info->needUpdateWatermark = true;
  info->appAddedByUser = true;
  info->appDescription = "d";
  info->appDescription4ZhTw = "d-tw";
  info->appDescription4EnUs = "d-us";
  info->appInstallUrl = "http://store.example/zept";
  info->appIconUrl = "http://store.example/zept.png";
  info->lastUpdateInfoTime = 1;
  info->lastUpdateWatermarkTime = 2;
  info->lastUpdateIconTime = 3;
  // The description shows only the name and app id, in this exact format.
  EXPECT_EQ(info->description(), std::string("{ name:行业新闻 appid:") + kAppId + "}");

  auto bytes = NSKeyedArchiver::archivedDataWithRootObject(Value(info));
  ASSERT_TRUE(bytes);
  // The keys the format names, read from the archive itself.
  Value objects = NSPropertyListSerialization::propertyListWithData(*bytes)["$objects"];
  Value fields;
  for (size_t i = 0; i < objects.count(); ++i)
    if (!objects[i]["appInfoVer"].isNil()) fields = objects[i];
  // Some archive keys differ from member names: appAddedByUser is "added", appInstallUrl is
  // "appurl", appDescription is "description", appIconUrl is "appiconurl" and needUpdateWatermark
  // is "needUpdateWaterMark". needUpdateIcon is written although it was never set.
  for (const char* key :
       {"added", "appID", "appIdentifier", "appName", "appName4ZhTw", "appName4EnUs", "description",
        "description4ZhTw", "description4EnUs", "appurl", "needUpdateInfo", "needUpdateIcon",
        "needUpdateWaterMark", "appInfoVer", "appiconurl", "lastUpdateInfoTime",
        "lastUpdateWatermarkTime", "lastUpdateIconTime"})
    EXPECT_FALSE(fields[key].isNil()) << key;
  // added is stored as a Bool, not as a number.
  EXPECT_TRUE(fields["added"].kind() == Value::Kind::Bool);
  EXPECT_TRUE(fields["appwatermarkurl"].isNil());  // absent stays absent

  // Flags that were never set come back false, needUpdateIcon for example, and appWatermarkUrl
  // comes back absent.
  auto back = NSKeyedUnarchiver::unarchiveObjectWithData(*bytes).object<AppRegisterInfo>();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->appInfoVer, 4000000000u);
  EXPECT_TRUE(back->needUpdateInfo);
  EXPECT_FALSE(back->needUpdateIcon);
  EXPECT_EQ(back->appName, info->appName);
  EXPECT_EQ(back->appName4ZhTw, info->appName4ZhTw);
  EXPECT_EQ(back->appName4EnUs, info->appName4EnUs);
  EXPECT_EQ(back->appID, info->appID);
  EXPECT_EQ(back->appIdentifier, info->appIdentifier);
  EXPECT_TRUE(back->needUpdateWatermark);
  EXPECT_TRUE(back->appAddedByUser);
  EXPECT_EQ(back->appDescription, info->appDescription);
  EXPECT_EQ(back->appDescription4ZhTw, info->appDescription4ZhTw);
  EXPECT_EQ(back->appDescription4EnUs, info->appDescription4EnUs);
  EXPECT_EQ(back->appInstallUrl, info->appInstallUrl);
  EXPECT_EQ(back->appIconUrl, info->appIconUrl);
  EXPECT_FALSE(back->appWatermarkUrl);
  EXPECT_EQ(back->lastUpdateInfoTime, 1u);
  EXPECT_EQ(back->lastUpdateWatermarkTime, 2u);
  EXPECT_EQ(back->lastUpdateIconTime, 3u);

  // A record with neither name nor id prints "(null)" for each of them.
  EXPECT_EQ(AppRegisterInfo().description(), "{ name:(null) appid:(null)}");
}

}  // namespace
