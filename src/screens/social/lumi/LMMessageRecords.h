// The records exchanged with the Lumi app: requests and responses, the media message with its
// thumbnail, and one media object per kind of content.  They hold data only; the exchange
// (AppCommunicateData) applies the size limits when it writes them.  An absent text or data
// field is nullopt, which the wire format tells apart from an empty one (a web page with an
// empty address is sent, one with none is refused).
// Records are plain values; share them between threads only read-only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Foundation/NSDate.h"

class UIImage;

using LMText = std::optional<std::string>;
using LMData = std::optional<std::string>;

// ---- media objects

// The common base of the media objects, so that a message can hold any one of them.
struct LMMediaObject {
  virtual ~LMMediaObject() = default;
};

struct LMImageObject : LMMediaObject {
  LMData imageData;
  LMText imageUrl;
  static std::shared_ptr<LMImageObject> object() { return std::make_shared<LMImageObject>(); }
};

struct LMMusicObject : LMMediaObject {
  LMText musicUrl, musicLowBandUrl, musicDataUrl, musicLowBandDataUrl;
  static std::shared_ptr<LMMusicObject> object() { return std::make_shared<LMMusicObject>(); }
};

struct LMVideoObject : LMMediaObject {
  LMText videoUrl, videoLowBandUrl;
  static std::shared_ptr<LMVideoObject> object() { return std::make_shared<LMVideoObject>(); }
};

struct LMWebpageObject : LMMediaObject {
  LMText webpageUrl;
  static std::shared_ptr<LMWebpageObject> object() { return std::make_shared<LMWebpageObject>(); }
};

struct LMAppExtendObject : LMMediaObject {
  LMText extInfo;
  LMData fileData;
  LMText url;
  static std::shared_ptr<LMAppExtendObject> object() {
    return std::make_shared<LMAppExtendObject>();
  }
};

struct LMEmoticonObject : LMMediaObject {
  LMData emoticonData;
  static std::shared_ptr<LMEmoticonObject> object() { return std::make_shared<LMEmoticonObject>(); }
};

// ---- the media message

struct LMMediaMessage {
  LMText title;
  LMText description;
  // JPEG bytes of the thumbnail.
  LMData thumbData;
  std::shared_ptr<LMMediaObject> mediaObject;

  static std::shared_ptr<LMMediaMessage> message() { return std::make_shared<LMMediaMessage>(); }
  // Stores the picture as JPEG at quality 0.6; no picture keeps the thumbnail set before.
  void setThumbImage(const std::shared_ptr<UIImage>& image);
};

// ---- requests and responses

struct BaseReq {
  virtual ~BaseReq() = default;
  int32_t type = 0;
};

struct BaseResp {
  virtual ~BaseResp() = default;
  // 0 unless set; -4 for a denied authorisation.
  int32_t errCode = 0;
  LMText errStr;
  int32_t type = 0;
};

struct SendMessageToLMReq : BaseReq {
  LMText text;
  std::shared_ptr<LMMediaMessage> message;
  // YES sends `text`, NO sends `message`.
  bool bText = false;
  int32_t scene = 0;
};

struct SendMessageToLMResp : BaseResp {};

struct SendAuthReq : BaseReq {
  LMText scope, state;
};

struct SendAuthResp : BaseResp {
  LMText userName, token;
  std::optional<NSDateValue> expireDate;
  LMText state;
};

struct GetMessageFromLMReq : BaseReq {};

struct GetMessageFromLMResp : BaseResp {
  LMText text;
  std::shared_ptr<LMMediaMessage> message;
  bool bText = false;
};

struct ShowMessageFromLMReq : BaseReq {
  std::shared_ptr<LMMediaMessage> message;
};

struct ShowMessageFromLMResp : BaseResp {};

// ---- internal forms of the format, which the application never makes

// A media message with its object already taken apart into the format's fields: what command
// 1010 carries, including "mediaLowBandDataUrl" and "fileExt" that the media objects lack.
struct LMMediaInternalMessage {
  LMText title;
  LMText description;
  LMData thumbData;
  uint32_t objectType = 0;
  LMText extInfo;
  LMData fileData;
  LMText mediaUrl, mediaLowBandUrl, mediaDataUrl, mediaLowBandDataUrl, fileExt;

  static std::shared_ptr<LMMediaInternalMessage> message() {
    return std::make_shared<LMMediaInternalMessage>();
  }
};

// An authorisation request as read back from a 1030 message.
struct LMAuthInternal {
  LMText scope, state;
};
