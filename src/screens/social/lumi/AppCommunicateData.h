// One message of the Lumi exchange, converted between the records of LMMessageRecords.h and the
// message dictionary Lumi reads and writes: "command", "returnFromApp", "result", "account",
// "sdkver" "1.2" and the keys of its kind, every number as decimal text.  Writing applies the
// limits Lumi holds to (texts counted in UTF-16 units, data in bytes) and refuses what breaks
// them; reading takes what it finds.  The internal forms (the internal media message, the
// authorisation request and response read back) go the other way: written as they are, held to the
// limits when read. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Foundation/Value.h"
#include "screens/social/lumi/LMMessageRecords.h"

class AppCommunicateData {
 public:
  static constexpr uint32_t kMediaMessage = 1010;
  static constexpr uint32_t kTextMessage = 1020;
  static constexpr uint32_t kAuthRequest = 1030;
  static constexpr uint32_t kShowMessageAnswer = 1070;
  static constexpr uint32_t kGetMessageRequest = 2000;
  static constexpr uint32_t kSendResponseFromLumi = 2010;
  static constexpr uint32_t kSendResponse = 2020;
  static constexpr uint32_t kAuthResponse = 2030;

  AppCommunicateData() = default;
  // A message read from Lumi; one without "command" stays with command 0 and nothing read.
  explicit AppCommunicateData(const ValueDictionary& propertList);

  // Starts a new dictionary with the common fields of the command.
  void initCommonField(uint32_t command);
  bool MakeCommand(uint32_t command);
  // A request or response to write; false (and a dictionary not to send) when refused.
  bool ReqToData(const std::shared_ptr<BaseReq>& request);
  bool RespToData(const std::shared_ptr<BaseResp>& response);
  // The record Lumi sent; nullptr for a command that maps to no record of that direction.
  std::shared_ptr<BaseReq> DataToReq() const;
  std::shared_ptr<BaseResp> DataToResp() const;

  bool MakeMediaMessage(const std::shared_ptr<LMMediaMessage>& message);
  bool MakeLinkObject(const std::shared_ptr<LMMediaObject>& object);
  bool MakeTextMessage(const LMText& text);
  bool MakeAuthRequest(const std::shared_ptr<SendAuthReq>& request);
  bool MakeAuthResp(const std::shared_ptr<SendAuthResp>& response);
  // The media message of a 1010 message; nullptr otherwise or for an unknown object type.
  std::shared_ptr<LMMediaMessage> mediaMessage() const;
  LMText textMessage() const;
  // The internal form of a media message: starts a new 1010 message (common fields) and writes
  // every field that is present, with no limits; the file data becomes `fileData`.  False for
  // none.
  bool MakeMediaInternalMessage(const std::shared_ptr<LMMediaInternalMessage>& message);
  // Reads it back from a 1010 message; nullptr otherwise, when a field breaks its limit (title
  // 512, description 1024, extInfo 2048, each URL 10240, in UTF-16 units; thumbnail 32768 and
  // file data 10485760 bytes), or when it has no media URL, file data or extInfo.
  std::shared_ptr<LMMediaInternalMessage> mediaInternalMessage() const;
  // The authorisation request of a 1030 message; nullptr otherwise, or when it breaks the
  // rule a request is written by (a scope, scope and state of at most 1024 units).
  std::shared_ptr<LMAuthInternal> authRequest() const;
  // The authorisation response of a 2030 message (the answer to an authorisation request):
  // errCode from "result", state from "state"; nullptr otherwise, or when it breaks the rule a
  // response is written by (a state of at most 1024 units).
  std::shared_ptr<SendAuthResp> authResp() const;

  uint32_t command() const { return command_; }
  const ValueDictionary& propertList() const { return dictionaryData_; }
  int32_t result() const { return result_; }
  void setResult(int32_t result) { result_ = result; }
  bool returnFromApp() const { return returnFromApp_; }
  void setReturnFromApp(bool value) { returnFromApp_ = value; }
  const LMText& conversationAccount() const { return conversationAccount_; }
  void setConversationAccount(LMText account) { conversationAccount_ = std::move(account); }
  const LMData& fileData() const { return fileData_; }
  void setFileData(LMData data) { fileData_ = std::move(data); }
  int32_t scene() const { return scene_; }
  void setScene(int32_t scene) { scene_ = scene; }

 private:
  LMText text(std::string_view key) const;
  LMData data(std::string_view key) const;
  void put(std::string_view key, const LMText& value);

  uint32_t command_ = 0;
  ValueDictionary dictionaryData_;
  LMData fileData_;
  LMText conversationAccount_;
  bool returnFromApp_ = false;
  int32_t result_ = 1;
  int32_t scene_ = 0;
};
