#include "peers/LumiPeer.h"

#include "Foundation/NSPropertyList.h"
#include "Foundation/NSString.h"
#include "Foundation/NSURL.h"
#include "UIKit/UIApplicationDriver.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIPasteboard.h"

namespace {

constexpr std::string_view kContent = "content";
constexpr std::string_view kUrlPrefix = "lumiapp://app/";

// Every access re-fetches the named pasteboard and marks it persistent before use.
std::shared_ptr<UIPasteboard> board(std::string_view name) {
  auto b = UIPasteboard::pasteboardWithName(name, true);
  b->setPersistent(true);
  return b;
}

// Pasteboard bytes become a property-list Value; when the pasteboard held nothing, the result is a
// default Value.
Value decode(const std::optional<std::string>& bytes) {
  return bytes ? NSPropertyListSerialization::propertyListWithData(*bytes) : Value();
}

// Faults are collected, not thrown, so one message can carry several. A message that is not a
// dictionary records only "no entry" and stops.
void check(const Value& message, std::vector<std::string>& faults) {
  if (!message.isDictionary()) {
    faults.push_back("no entry");
    return;
  }
  auto dict = message.dictionary();
  dict->enumerate([&](const std::string& key, const Value& value) {
    // thumbData must hold bytes; every other key, known or not, must hold a string.
    if (key == "thumbData" ? !value.isData() : !value.isString())
      faults.push_back(key + " of the wrong kind");
  });
  auto text = [&](std::string_view key) { return std::string(message[key].string()); };
  // Lengths count UTF-16 units, so a character outside the Basic Multilingual Plane counts twice.
  // For example, 300 of them in "title" make 600 units, over the 512 allowed for 1010.
  auto over = [&](std::string_view key, size_t limit) {
    if (utf16Length(message[key].string()) > limit)
      faults.push_back(std::string(key) + " too long");
  };
  if (text("sdkver") != "1.2") faults.push_back("sdkver not 1.2");
  std::string command = text("command");
  // Only 1070, 2020 and 2030 count as responses and need returnFromApp "1". Every other command
  // needs "0" and a result of "1", so a 1010 message with returnFromApp "1" records "returnFromApp
  // wrong". A command that is neither 1020, 1010 nor empty gets only these shared checks.
  bool response = command == "1070" || command == "2020" || command == "2030";
  if (text("returnFromApp") != (response ? "1" : "0")) faults.push_back("returnFromApp wrong");
  if (!response && text("result") != "1") faults.push_back("result not 1");
  if (command == "1020") {
    if (message["title"].string().empty()) faults.push_back("empty text");
    over("title", 10240);
  } else if (command == "1010") {
    over("title", 512);
    over("description", 1024);
    over("extInfo", 2048);
    over("mediaUrl", 10240);
    over("mediaLowBandUrl", 10240);
    over("mediaDataUrl", 10240);
    Value thumb = message["thumbData"];
    if (thumb.isData()) {
      if (thumb.bytes().size() > 32768) faults.push_back("thumbData too large");
      // Both checks can fire for the same bytes: a 40,000-byte blob that is not a picture records
      // both faults.
      if (!UIImage::imageWithData(std::string(thumb.bytes())))
        faults.push_back("thumbData not a picture");
    }
    if (message["objectType"].isNil()) faults.push_back("no objectType");
  } else if (command.empty()) {
    faults.push_back("no command");
  }
}

// A request sets returnFromApp to "0" and a response sets it to "1". For example, common(2020,
// false, 1, "") gives command "2020", returnFromApp "1", result "1" and sdkver "1.2", with no
// account key.
Value common(int command, bool request, int result, std::string_view account) {
  auto dict = makeDictionary({{"command", Value(std::to_string(command))},
                              {"returnFromApp", Value(request ? "0" : "1")},
                              {"result", Value(std::to_string(result))},
                              {"sdkver", Value("1.2")}});
  if (!account.empty()) dict->setObject(Value(std::string(account)), "account");
  return Value(dict);
}

}  // namespace

std::shared_ptr<LumiPeer> LumiPeer::install(bool apiSupport, std::string_view version) {
  auto peer = std::make_shared<LumiPeer>();
  // The handler holds only a weak pointer, so the installed scheme does not keep the peer alive;
  // once the peer is gone, openings are ignored.
  std::weak_ptr<LumiPeer> weak = peer;
  UIApplicationDriver::installApplication("lumiapp", [weak](const std::shared_ptr<NSURL>& url) {
    if (auto p = weak.lock()) p->receive(url->absoluteString());
  });
  if (apiSupport) UIApplicationDriver::installApplication("lumi");
  if (!version.empty()) {
    auto info = NSPropertyListSerialization::dataWithPropertyList(
        Value(makeDictionary({{"version", Value(std::string(version))}})),
        NSPropertyListFormat::Binary);
    board("lumi_sdk_infomation")->setData(*info, kContent);
  }
  return peer;
}

// Only the version pasteboard is removed here; "lumi_data", "lumi_file" and "lumi_register" stay
// as they are.
void LumiPeer::uninstall() {
  UIApplicationDriver::uninstallApplication("lumiapp");
  UIApplicationDriver::uninstallApplication("lumi");
  UIPasteboard::removePasteboardWithName("lumi_sdk_infomation");
}

void LumiPeer::receive(const std::string& url) {
  if (url.compare(0, kUrlPrefix.size(), kUrlPrefix) != 0) return;
  std::string appId = url.substr(kUrlPrefix.size());
  if (!appId.empty() && appId.back() == '/') appId.pop_back();
  // Replaced at every accepted opening, even when the pasteboard is empty or holds no dictionary.
  registrations_ = decode(board("lumi_register")->dataForPasteboardType(kContent));

  Received got;
  got.appId = appId;
  auto data = board("lumi_data");
  Value all = decode(data->dataForPasteboardType(kContent));
  if (all.isDictionary()) {
    got.message = all[appId];
    all.dictionary()->enumerate([&](const std::string& id, const Value&) {
      if (id != appId) got.others.push_back(id);
    });
  }
  // Both pasteboards are emptied even when no entry was found for the id, so each message is read
  // once.
  data->setData("", kContent);
  auto file = board("lumi_file");
  got.fileData = file->dataForPasteboardType(kContent).value_or("");
  file->setData("", kContent);
  check(got.message, got.faults);
  received_.push_back(std::move(got));
  // The receiver is handed a reference into received_, which a later push_back may invalidate; it
  // must not be kept past the call.
  if (receiver_) receiver_(received_.back());
}

bool LumiPeer::sendRaw(std::string_view appId, std::string_view dataBytes,
                       std::string_view fileBytes, std::string_view path) {
  // Both pasteboards are written before the URL opens, because the application reads them when it
  // is opened.
  board("lumi_data")->setData(dataBytes, kContent);
  board("lumi_file")->setData(fileBytes, kContent);
  return UIApplicationDriver::openURL(
      NSURL::URLWithString(std::string(appId) + "://" + std::string(path)), "com.lumi");
}

bool LumiPeer::sendEntries(std::string_view appId, const Value& entries,
                           std::string_view fileBytes) {
  auto bytes =
      NSPropertyListSerialization::dataWithPropertyList(entries, NSPropertyListFormat::Binary);
  // If serialization yields nothing, empty bytes are sent rather than skipping the opening.
  return sendRaw(appId, bytes.value_or(""), fileBytes);
}

bool LumiPeer::sendResponse(std::string_view appId, int result, std::string_view account,
                            bool fromOldLumi) {
  Value message = common(fromOldLumi ? 2010 : 2020, false, result, account);
  return sendEntries(appId, Value(makeDictionary({{std::string(appId), message}})));
}

bool LumiPeer::showRequest(std::string_view appId, int objectType, std::string_view title,
                           std::string_view description, std::string_view extInfo,
                           std::string_view thumbData) {
  Value message = common(1010, true, 1, {});
  auto dict = message.dictionary();
  dict->setObject(Value(std::string(title)), "title");
  dict->setObject(Value(std::string(description)), "description");
  dict->setObject(Value(std::to_string(objectType)), "objectType");
  dict->setObject(Value(std::string(extInfo)), "extInfo");
  // The media URL is a fixed string, not one of the arguments.
  dict->setObject(Value("http://lumi.example/m/1"), "mediaUrl");
  if (!thumbData.empty()) dict->setObject(Value::data(thumbData), "thumbData");
  return sendEntries(appId, Value(makeDictionary({{std::string(appId), message}})));
}

bool LumiPeer::getRequest(std::string_view appId) {
  Value message = common(2000, true, 1, {});
  return sendEntries(appId, Value(makeDictionary({{std::string(appId), message}})));
}

bool LumiPeer::authorisation(std::string_view appId, bool allow, std::string_view query) {
  return UIApplicationDriver::openURL(
      NSURL::URLWithString(std::string(appId) + "://timeline/auth/" + (allow ? "allow" : "deny") +
                           "?" + std::string(query)),
      "com.lumi");
}
