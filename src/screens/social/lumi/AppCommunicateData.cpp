/*
 * Converts one Lumi message between request and response records and a property dictionary whose
 * numbers are decimal text. Writing goes through ReqToData or RespToData: each calls
 * initCommonField to start a fresh dictionary, then a Make* method checks the limits below and
 * adds the fields of its kind. Reading starts from the dictionary constructor and goes through
 * DataToReq, DataToResp or the typed readers. File data is never put in the dictionary; it is held
 * in fileData_ on both sides. Every put call needs the dictionary that initCommonField creates,
 * since put writes into dictionaryData_ without checking it.
 */
#include "screens/social/lumi/AppCommunicateData.h"

#include "Foundation/NSString.h"
#include "UIKit/UIImage.h"

namespace {

// Text limits are compared with UTF-16 lengths through longer; the thumbnail and file limits are
// compared with byte sizes.
constexpr size_t kTitleLimit = 512;
constexpr size_t kDescriptionLimit = 1024;
constexpr size_t kThumbLimit = 32768;
constexpr size_t kTextLimit = 10240;
constexpr size_t kExtInfoLimit = 2048;
constexpr size_t kURLLimit = 10240;
constexpr size_t kFileLimit = 10485760;
constexpr size_t kAuthLimit = 1024;

// An absent text is never too long, so optional fields pass; a present title of 513 units fails
// against kTitleLimit 512.
bool longer(const LMText& text, size_t limit) {
  return text && utf16Length(*text) > limit;
}

// An authorisation request needs a scope; scope and state are held to the same limit.
bool validAuth(const LMText& scope, const LMText& state) {
  return scope && !longer(scope, kAuthLimit) && !longer(state, kAuthLimit);
}

}  // namespace

// Without a dictionary or a "command" entry nothing is read and dictionaryData_ stays empty, so
// every later text or data lookup returns nullopt.
AppCommunicateData::AppCommunicateData(const ValueDictionary& propertList) {
  if (!propertList) return;
  Value command = propertList->objectForKey("command");
  if (command.isNil()) return;
  command_ = uint32_t(command.longLongValue());
  Value account = propertList->objectForKey("account");
  if (account.isString()) conversationAccount_ = std::string(account.string());
  Value returned = propertList->objectForKey("returnFromApp");
  // A missing entry counts as true; a present one is true only as the string "1", so "0" or a
  // number gives false.
  returnFromApp_ = returned.isNil() || (returned.isString() && returned.string() == "1");
  Value result = propertList->objectForKey("result");
  // When absent, result_ keeps its default of 1.
  if (!result.isNil()) result_ = result.intValue();
  Value scene = propertList->objectForKey("scene");
  if (!scene.isNil()) scene_ = scene.intValue();
  // The whole dictionary is kept as a mutable copy, so the later text and data reads see every
  // key, not only the ones parsed here.
  dictionaryData_ = propertList->mutableCopy();
}

// Only a string value counts; any other kind under the key reads as absent.
LMText AppCommunicateData::text(std::string_view key) const {
  if (!dictionaryData_) return std::nullopt;
  Value v = dictionaryData_->objectForKey(key);
  if (v.isString()) return std::string(v.string());
  return std::nullopt;
}

// Only a data value counts; its bytes are returned as a string.
LMData AppCommunicateData::data(std::string_view key) const {
  if (!dictionaryData_) return std::nullopt;
  Value v = dictionaryData_->objectForKey(key);
  if (v.isData()) return std::string(v.bytes());
  return std::nullopt;
}

// An absent value adds no key, so a reader later finds nothing rather than an empty string.
void AppCommunicateData::put(std::string_view key, const LMText& value) {
  if (value) dictionaryData_->setObject(Value(*value), key);
}

// Replaces any earlier dictionary, so anything a Make* call wrote before is dropped.
// returnFromApp_, result_ and conversationAccount_ must be set before this call to be written,
// which is why LMApi::sendResp sets them before RespToData.
void AppCommunicateData::initCommonField(uint32_t command) {
  command_ = command;
  dictionaryData_ = makeDictionary();
  // Numbers go out as decimal text, for example command 1020 as "1020" and the default result 1 as
  // "1".
  dictionaryData_->setObject(Value(std::to_string(command)), "command");
  dictionaryData_->setObject(Value(returnFromApp_ ? "1" : "0"), "returnFromApp");
  dictionaryData_->setObject(Value(std::to_string(result_)), "result");
  put("account", conversationAccount_);
  dictionaryData_->setObject(Value("1.2"), "sdkver");
}

// For commands without a body: only the common fields are written, and it always reports true.
bool AppCommunicateData::MakeCommand(uint32_t command) {
  initCommonField(command);
  return true;
}

bool AppCommunicateData::MakeTextMessage(const LMText& text) {
  // An absent or empty text is refused, as is one over kTextLimit; the text goes under "title",
  // which textMessage reads back.
  if (!text || text->empty() || longer(text, kTextLimit)) return false;
  put("title", text);
  return true;
}

bool AppCommunicateData::MakeMediaMessage(const std::shared_ptr<LMMediaMessage>& message) {
  if (!message) return false;
  if (longer(message->title, kTitleLimit) || longer(message->description, kDescriptionLimit))
    return false;
  // A thumbnail must fit in kThumbLimit bytes and decode as an image; one of 32769 bytes is
  // refused before any decoding.
  if (message->thumbData) {
    if (message->thumbData->size() > kThumbLimit) return false;
    if (!UIImage::imageWithData(*message->thumbData)) return false;
  }
  put("title", message->title);
  put("description", message->description);
  if (message->thumbData) dictionaryData_->setObject(Value::data(*message->thumbData), "thumbData");
  // The result rests on the media object; the title, description and thumbnail above stay in the
  // dictionary even when the object is refused.
  return MakeLinkObject(message->mediaObject);
}

// Maps the object's class to a type number and to the shared slots mediaUrl, lowBandUrl, dataUrl,
// extInfo and file; the first matching cast wins.
bool AppCommunicateData::MakeLinkObject(const std::shared_ptr<LMMediaObject>& object) {
  uint32_t objectType = 0;
  LMText mediaUrl, lowBandUrl, dataUrl, extInfo;
  LMData file;
  if (auto image = std::dynamic_pointer_cast<LMImageObject>(object)) {
    objectType = 2;
    mediaUrl = image->imageUrl;
    file = image->imageData;
  } else if (auto music = std::dynamic_pointer_cast<LMMusicObject>(object)) {
    objectType = 3;
    mediaUrl = music->musicUrl;
    dataUrl = music->musicDataUrl;
    lowBandUrl = music->musicLowBandDataUrl;
  } else if (auto video = std::dynamic_pointer_cast<LMVideoObject>(object)) {
    objectType = 4;
    mediaUrl = video->videoUrl;
    lowBandUrl = video->videoLowBandUrl;
  } else if (auto page = std::dynamic_pointer_cast<LMWebpageObject>(object)) {
    objectType = 5;
    mediaUrl = page->webpageUrl;
  } else if (auto extend = std::dynamic_pointer_cast<LMAppExtendObject>(object)) {
    objectType = 7;
    mediaUrl = extend->url;
    extInfo = extend->extInfo;
    file = extend->fileData;
  } else if (auto emoticon = std::dynamic_pointer_cast<LMEmoticonObject>(object)) {
    objectType = 8;
    file = emoticon->emoticonData;
  } else {
    return false;
  }
  // At least one of URL, file or extInfo must be present, so a webpage object without a URL is
  // refused.
  if (!mediaUrl && !file && !extInfo) return false;
  if (longer(extInfo, kExtInfoLimit) || longer(mediaUrl, kURLLimit) ||
      longer(lowBandUrl, kURLLimit) || longer(dataUrl, kURLLimit))
    return false;
  if (file && file->size() > kFileLimit) return false;
  // Nothing of the object is written until every check has passed.
  dictionaryData_->setObject(Value(std::to_string(objectType)), "objectType");
  put("mediaUrl", mediaUrl);
  put("mediaLowBandUrl", lowBandUrl);
  put("mediaDataUrl", dataUrl);
  put("extInfo", extInfo);
  // The file bytes are held in fileData_, apart from the dictionary.
  fileData_ = std::move(file);
  return true;
}

bool AppCommunicateData::MakeAuthRequest(const std::shared_ptr<SendAuthReq>& request) {
  // A missing state passes, but a missing scope fails validAuth.
  if (!request || !validAuth(request->scope, request->state)) return false;
  put("scope", request->scope);
  put("state", request->state);
  return true;
}

bool AppCommunicateData::MakeAuthResp(const std::shared_ptr<SendAuthResp>& response) {
  if (!response || longer(response->state, kAuthLimit)) return false;
  put("state", response->state);
  return true;
}

// The common fields are written before the body, because the body's put calls write into the
// dictionary they create.
bool AppCommunicateData::ReqToData(const std::shared_ptr<BaseReq>& request) {
  if (auto send = std::dynamic_pointer_cast<SendMessageToLMReq>(request)) {
    bool accepted;
    if (send->bText) {
      initCommonField(kTextMessage);
      accepted = MakeTextMessage(send->text);
    } else {
      initCommonField(kMediaMessage);
      accepted = MakeMediaMessage(send->message);
    }
    // "scene" is written whether or not the body was accepted; the returned value still reports a
    // refusal.
    dictionaryData_->setObject(Value(std::to_string(send->scene)), "scene");
    return accepted;
  }
  if (auto auth = std::dynamic_pointer_cast<SendAuthReq>(request)) {
    initCommonField(kAuthRequest);
    return MakeAuthRequest(auth);
  }
  if (std::dynamic_pointer_cast<GetMessageFromLMReq>(request))
    return MakeCommand(kGetMessageRequest);
  // Any other request kind is refused without touching the dictionary.
  return false;
}

bool AppCommunicateData::RespToData(const std::shared_ptr<BaseResp>& response) {
  if (auto get = std::dynamic_pointer_cast<GetMessageFromLMResp>(response)) {
    // bText picks the text form over the media form, as in ReqToData.
    if (get->bText) {
      initCommonField(kTextMessage);
      return MakeTextMessage(get->text);
    }
    initCommonField(kMediaMessage);
    return MakeMediaMessage(get->message);
  }
  if (std::dynamic_pointer_cast<ShowMessageFromLMResp>(response))
    return MakeCommand(kShowMessageAnswer);
  if (std::dynamic_pointer_cast<SendMessageToLMResp>(response)) return MakeCommand(kSendResponse);
  if (auto auth = std::dynamic_pointer_cast<SendAuthResp>(response)) {
    initCommonField(kAuthResponse);
    return MakeAuthResp(auth);
  }
  // Any other response kind is refused without touching the dictionary.
  return false;
}

// The reverse of MakeLinkObject: the object is rebuilt from "objectType" and the shared URL keys,
// with file data taken from fileData_ instead of the dictionary.
std::shared_ptr<LMMediaMessage> AppCommunicateData::mediaMessage() const {
  if (command_ != kMediaMessage || !dictionaryData_) return nullptr;
  Value type = dictionaryData_->objectForKey("objectType");
  if (type.isNil()) return nullptr;
  LMText mediaUrl = text("mediaUrl");
  std::shared_ptr<LMMediaObject> object;
  // The case is chosen by the numeric value of the "objectType" entry.
  switch (type.longLongValue()) {
    case 2: {
      auto image = LMImageObject::object();
      image->imageUrl = mediaUrl;
      image->imageData = fileData_;
      object = image;
      break;
    }
    case 3: {
      auto music = LMMusicObject::object();
      music->musicUrl = mediaUrl;
      music->musicDataUrl = text("mediaDataUrl");
      // Both low-band fields of the music object get the single "mediaLowBandUrl" value.
      music->musicLowBandUrl = music->musicLowBandDataUrl = text("mediaLowBandUrl");
      object = music;
      break;
    }
    case 4: {
      auto video = LMVideoObject::object();
      video->videoUrl = mediaUrl;
      video->videoLowBandUrl = text("mediaLowBandUrl");
      object = video;
      break;
    }
    case 5: {
      auto page = LMWebpageObject::object();
      page->webpageUrl = mediaUrl;
      object = page;
      break;
    }
    case 7: {
      auto extend = LMAppExtendObject::object();
      extend->url = mediaUrl;
      extend->extInfo = text("extInfo");
      extend->fileData = fileData_;
      object = extend;
      break;
    }
    case 8: {
      auto emoticon = LMEmoticonObject::object();
      emoticon->emoticonData = fileData_;
      object = emoticon;
      break;
    }
    default:
      return nullptr;
  }
  // No limits are checked on this path.
  auto message = LMMediaMessage::message();
  message->title = text("title");
  message->description = text("description");
  message->thumbData = data("thumbData");
  message->mediaObject = object;
  return message;
}

LMText AppCommunicateData::textMessage() const {
  return text("title");
}

// Unlike MakeMediaMessage, no field is checked here; it starts its own dictionary through
// initCommonField.
bool AppCommunicateData::MakeMediaInternalMessage(
    const std::shared_ptr<LMMediaInternalMessage>& message) {
  if (!message) return false;
  initCommonField(kMediaMessage);
  put("title", message->title);
  put("description", message->description);
  if (message->thumbData) dictionaryData_->setObject(Value::data(*message->thumbData), "thumbData");
  dictionaryData_->setObject(Value(std::to_string(message->objectType)), "objectType");
  put("mediaUrl", message->mediaUrl);
  put("mediaLowBandUrl", message->mediaLowBandUrl);
  put("mediaDataUrl", message->mediaDataUrl);
  // "mediaLowBandDataUrl" and "fileExt" are written only by this method and read only by
  // mediaInternalMessage.
  put("mediaLowBandDataUrl", message->mediaLowBandDataUrl);
  put("extInfo", message->extInfo);
  put("fileExt", message->fileExt);
  fileData_ = message->fileData;
  return true;
}

std::shared_ptr<LMMediaInternalMessage> AppCommunicateData::mediaInternalMessage() const {
  if (command_ != kMediaMessage || !dictionaryData_) return nullptr;
  auto message = LMMediaInternalMessage::message();
  message->title = text("title");
  message->description = text("description");
  message->thumbData = data("thumbData");
  message->objectType = uint32_t(dictionaryData_->objectForKey("objectType").longLongValue());
  message->mediaUrl = text("mediaUrl");
  message->mediaLowBandUrl = text("mediaLowBandUrl");
  message->mediaDataUrl = text("mediaDataUrl");
  message->mediaLowBandDataUrl = text("mediaLowBandDataUrl");
  message->extInfo = text("extInfo");
  message->fileExt = text("fileExt");
  // Empty file data is how the pasteboard carries none.
  if (fileData_ && !fileData_->empty()) message->fileData = fileData_;
  // The limits are applied only after every field has been read, so a single field that breaks one
  // rejects the whole message.
  if (longer(message->title, kTitleLimit) || longer(message->description, kDescriptionLimit) ||
      longer(message->extInfo, kExtInfoLimit))
    return nullptr;
  for (const LMText* url : {&message->mediaUrl, &message->mediaLowBandUrl, &message->mediaDataUrl,
                            &message->mediaLowBandDataUrl})
    if (longer(*url, kURLLimit)) return nullptr;
  if (message->thumbData && message->thumbData->size() > kThumbLimit) return nullptr;
  if (message->fileData && message->fileData->size() > kFileLimit) return nullptr;
  // The same rule as MakeLinkObject: a URL, file data or extInfo must be present.
  if (!message->mediaUrl && !message->fileData && !message->extInfo) return nullptr;
  return message;
}

std::shared_ptr<LMAuthInternal> AppCommunicateData::authRequest() const {
  // There is no dictionary check here; without one, text returns nullopt and validAuth then
  // refuses for lack of a scope.
  if (command_ != kAuthRequest) return nullptr;
  auto request = std::make_shared<LMAuthInternal>();
  request->scope = text("scope");
  request->state = text("state");
  return validAuth(request->scope, request->state) ? request : nullptr;
}

std::shared_ptr<SendAuthResp> AppCommunicateData::authResp() const {
  if (command_ != kAuthResponse) return nullptr;
  auto response = std::make_shared<SendAuthResp>();
  // result_ is 1 when the message carried no "result".
  response->errCode = result_;
  response->state = text("state");
  return longer(response->state, kAuthLimit) ? nullptr : response;
}

// Only a media message whose object is an app-extend object becomes a request, as a show-message
// request; any other object type gives nullptr.
std::shared_ptr<BaseReq> AppCommunicateData::DataToReq() const {
  switch (command_) {
    case kMediaMessage: {
      auto message = mediaMessage();
      if (!message || !std::dynamic_pointer_cast<LMAppExtendObject>(message->mediaObject))
        return nullptr;
      auto show = std::make_shared<ShowMessageFromLMReq>();
      show->message = message;
      return show;
    }
    case kGetMessageRequest:
      return std::make_shared<GetMessageFromLMReq>();
    default:
      return nullptr;
  }
}

// Both send-response commands give the same response type. Only errCode is filled, so an auth
// response built here carries no state; authResp is the reader that includes it.
std::shared_ptr<BaseResp> AppCommunicateData::DataToResp() const {
  switch (command_) {
    case kSendResponseFromLumi:
    case kSendResponse: {
      auto response = std::make_shared<SendMessageToLMResp>();
      response->errCode = result_;
      return response;
    }
    case kAuthResponse: {
      auto response = std::make_shared<SendAuthResp>();
      response->errCode = result_;
      return response;
    }
    default:
      return nullptr;
  }
}
