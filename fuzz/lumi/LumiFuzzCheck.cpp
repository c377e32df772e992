/*
 * Holds three checks. The message check puts fuzzed bytes on the two named pasteboards, lets LMApi
 * handle the application's own URL and counts what its delegate receives. The URL check parses the
 * bytes as URL parameters and opens them as a plain URL, an allow URL and a deny URL. The mail
 * check builds a mail body from a status made of the bytes and counts its "<" against a reference.
 * The first two register the same application id first, and both use CountingDelegate's counter as
 * the signal of what was delivered.
 */
#include "lumi/LumiFuzzCheck.h"

#include <algorithm>
#include <vector>

#include "Foundation/NSPropertyList.h"
#include "Foundation/NSString.h"
#include "Foundation/NSURL.h"
#include "UIKit/UIPasteboard.h"
#include "model/Status.h"
#include "model/User.h"
#include "screens/social/UISendMailViewCtrl.h"
#include "screens/social/lumi/AppCommunicateData.h"
#include "screens/social/lumi/LMApi.h"

namespace {

constexpr const char* kFuzzAppId = "lm2718093456";

class CountingDelegate : public LMApiDelegate {
 public:
  int delivered = 0;
  // A null record adds 100 so it stays apart from any count of real ones. For example, one null
  // and one real record give 101, which the >= 100 test catches.
  void onReq(const std::shared_ptr<BaseReq>& r) override { delivered += r ? 1 : 100; }
  void onResp(const std::shared_ptr<BaseResp>& r) override { delivered += r ? 1 : 100; }
};

// Splits at NUL bytes into exactly count strings. Once the last string is reached, further NULs
// stay inside it. For example, "a\0b\0c" with count 2 gives "a" and "b\0c"; with no NUL, the later
// strings stay empty.
std::vector<std::string> parts(const uint8_t* data, size_t size, size_t count) {
  std::vector<std::string> out(count);
  size_t i = 0;
  for (size_t k = 0; k < size; ++k) {
    if (data[k] == 0 && i + 1 < count) {
      ++i;
      continue;
    }
    out[i] += char(data[k]);
  }
  return out;
}

}  // namespace

std::string lumiMessageFuzzCheck(const uint8_t* data, size_t size) {
  LMApi::registerApp(kFuzzAppId);
  auto split = parts(data, size, 2);
  UIPasteboard::pasteboardWithName("lumi_data", true)->setData(split[0], "content");
  UIPasteboard::pasteboardWithName("lumi_file", true)->setData(split[1], "content");
  Value plist = NSPropertyListSerialization::propertyListWithData(split[0]);
  // The message for this application is the entry under its id. Any other plist leaves the entry
  // nil and hasCommand false.
  Value entry = plist.isDictionary() ? plist[kFuzzAppId] : Value();
  bool hasCommand = entry.isDictionary() && !entry["command"].isNil();

  // The internal forms read from the same message hold to the rules they are read by.
  if (entry.isDictionary()) {
    AppCommunicateData message(entry.dictionary());
    message.setFileData(split[1]);
    // Lengths are counted in UTF-16 units, and an absent text never counts as over.
    auto over = [](const LMText& text, size_t limit) { return text && utf16Length(*text) > limit; };
    if (auto media = message.mediaInternalMessage()) {
      if (over(media->title, 512) || over(media->description, 1024) || over(media->extInfo, 2048) ||
          over(media->mediaUrl, 10240) || over(media->mediaLowBandDataUrl, 10240) ||
          (media->thumbData && media->thumbData->size() > 32768))
        return "an internal media message over its limits";
      // A media message needs at least one of a media URL, file data or extra info.
      if (!media->mediaUrl && !media->fileData && !media->extInfo)
        return "an internal media message with nothing to show";
    }
    if (auto auth = message.authRequest();
        auth && (!auth->scope || over(auth->scope, 1024) || over(auth->state, 1024)))
      return "an authorisation request that breaks its rule";
  }

  auto delegate = std::make_shared<CountingDelegate>();
  bool handled =
      LMApi::handleOpenURL(NSURL::URLWithString(std::string(kFuzzAppId) + "://app/"), delegate);
  // A null record is caught first. After that, at most one record may arrive, and only when the
  // entry held a command.
  if (delegate->delivered >= 100) return "a null record was delivered";
  if (delegate->delivered > 1) return "more than one record was delivered";
  if (delegate->delivered == 1 && !hasCommand) return "delivered without a command";
  if (handled && !entry.isDictionary()) return "handled without an entry";
  // When the bytes read as a property list, handling must leave lumi_data empty.
  if (!plist.isNil()) {
    auto left =
        UIPasteboard::pasteboardWithName("lumi_data", true)->dataForPasteboardType("content");
    if (left && !left->empty()) return "lumi_data was not emptied";
  }
  return {};
}

std::string lumiURLFuzzCheck(const uint8_t* data, size_t size) {
  LMApi::registerApp(kFuzzAppId);
  std::string text(reinterpret_cast<const char*>(data), size);
  // parseURLParams must give a dictionary for any text.
  auto params = LMApi::parseURLParams(text);
  if (!params) return "no dictionary for a query";
  auto delegate = std::make_shared<CountingDelegate>();
  // lumi_data is emptied first, so the URLs are handled with no message waiting on the pasteboard.
  UIPasteboard::pasteboardWithName("lumi_data", true)->setData("", "content");
  for (const std::string& url : {text, std::string(kFuzzAppId) + "://timeline/auth/allow?" + text,
                                 std::string(kFuzzAppId) + "://timeline/auth/deny?" + text}) {
    // Strings that do not form a URL are skipped.
    if (auto u = NSURL::URLWithString(url)) LMApi::handleOpenURL(u, delegate);
  }
  if (delegate->delivered >= 100) return "a null record was delivered";
  return {};
}

std::string mailBodyFuzzCheck(const uint8_t* data, size_t size) {
  // The five parts are the status text, author name, picture address, retweet text and retweet
  // author name; missing parts stay empty.
  auto p = parts(data, size, 5);
  auto make = [](const std::vector<std::string>& t) {
    auto s = std::make_shared<Status>();
    s->statusId = 1;
    s->text = RecordText(t[0]);
    s->user = std::make_shared<User>();
    s->user->screenName = t[1];
    s->user->profileImageUrl = RecordText(t[2]);
    s->bmiddlePic = RecordText(t[2]);
    s->retweetedStatus = std::make_shared<Status>();
    s->retweetedStatus->statusId = 2;
    s->retweetedStatus->text = RecordText(t[3]);
    s->retweetedStatus->user = std::make_shared<User>();
    s->retweetedStatus->user->screenName = t[4];
    return s;
  };
  // The same body with texts of no markup and an address of the same kind shows how many "<"
  // the body's own tags make.
  std::vector<std::string> plain = {"t", "n", "", "r", "m"};
  std::string lower = p[2].substr(0, 8);
  std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
  if (lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0) plain[2] = "http://x";
  // The reference has the same structure with markup-free texts, so any extra "<" in the fuzzed
  // body came from the texts.
  std::string body = UISendMailViewCtrl::statusMailBody(*make(p));
  std::string reference = UISendMailViewCtrl::statusMailBody(*make(plain));
  if (std::count(body.begin(), body.end(), '<') !=
      std::count(reference.begin(), reference.end(), '<'))
    return "a \"<\" of the texts stands unescaped in the body";
  return {};
}
