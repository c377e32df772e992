// What the tests of the questionnaire, the profile wizard and the baby form share: a screen
// test against the local content server with a client key the server knows, the dispatcher,
// the app's feedback views, a record of the bus requests with the actions that take their
// replies, and the channel list the server sends.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Foundation/NSURL.h"
#include "Foundation/NSUserDefaults.h"
#include "core/NSGlobe.h"
#include "core/NSMsgSend.h"
#include "core/NSObject+notification.h"
#include "core/NotificationNames.h"
#include "model/ChannelItem.h"
#include "model/ZizaJsonStatusParser.h"
#include "net/api/NSWeiBoNet.h"
#include "net/http/HXHTTPRequest.h"
#include "support/BusRecorder.h"
#include "support/ShownFeedback.h"
#include "support/ui/ScreenTest.h"

namespace profiletest {

// Every message on "globe_request": its type, data and the name of the action that takes the
// reply ("" without one).
struct RequestRecorder : NSObject {
  struct Request {
    int type;
    Value data;
    std::string action;
  };
  std::vector<Request> requests;

  static std::shared_ptr<RequestRecorder> observing() {
    auto r = std::make_shared<RequestRecorder>();
    std::weak_ptr<RequestRecorder> weak = r;
    addObserverWithSelector(
        r,
        freeSelector("record:",
                     [weak](const Value& note) {
                       auto self = weak.lock();
                       auto msg = NSMsgSend::fromNotification(note);
                       if (self && msg)
                         self->requests.push_back({msg->type, msg->data, msg->action.name()});
                     }),
        kGlobeRequest);
    return r;
  }
  ~RequestRecorder() override { removeObserver(weak_from_this()); }

  std::vector<Request> of(RequestType type) const {
    std::vector<Request> out;
    for (const auto& r : requests)
      if (r.type == toInt(type)) out.push_back(r);
    return out;
  }
};

class ProfileScreenTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    auto defaults = NSUserDefaults::standardUserDefaults();
    key = content.addClient();
    defaults->setObject(Value(key), "registerClientKey");
    defaults->setObject(Value(NSGlobe::getMacAddressOrIdentifier()), "register_key");
    defaults->synchronize();
    NSGlobe::getEngine()->setCurNetStatus(1);
    NSWeiBoNet::getNetEngine();
    feedback = ShownFeedback::install();
    requests = RequestRecorder::observing();
  }

  // The numbers of the channels the server's channel list shows, in its order: what the
  // catalogue holds after it took the list.
  std::vector<int> serverChannels() {
    auto request = HXHTTPRequest::requestWithURL(
        NSURL::URLWithString(content.url("/Channels/ChannelListV2.aspx?std=2.0&keys=" + key)));
    request->startSynchronous();
    auto body = request->responseString();
    std::vector<int> out;
    if (!body) return out;
    for (const auto& item :
         ZizaJsonStatusParser::praseToChannelList(*body).value_or(ChannelItemArray{}))
      if (item->isEnabled && item->isShowByUser) out.push_back(item->type);
    return out;
  }
  static std::vector<int> catalogue() {
    std::vector<int> out;
    for (const auto& item : ChannelItem::channelItemArray().value_or(ChannelItemArray{}))
      out.push_back(item->type);
    return out;
  }

  std::string key;
  std::shared_ptr<ShownFeedback> feedback;
  std::shared_ptr<RequestRecorder> requests;
};

}  // namespace profiletest
