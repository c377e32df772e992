// Seminars for the seminar screen tests: a live, an upcoming and an ended one with two hosts and
// tips, and a fixture that shows a seminar's page on a shown window.
#pragma once

#include <memory>
#include <string>

#include "UIKit/UIAlertView.h"
#include "UIKit/UIButton.h"
#include "model/NSSHost.h"
#include "model/NSSeminar.h"
#include "net/api/ClientPlatformAccount.h"
#include "net/api/KeychainUtils.h"
#include "net/api/NSWeiBoNet.h"
#include "net/api/WBEngine.h"
#include "screens/seminar/UISeminarToolViewCtrl.h"
#include "support/ShownFeedback.h"
#include "support/ui/ScreenTest.h"

namespace seminartest {

inline NSSHostPtr host(int64_t id, int type, std::string name) {
  auto h = std::make_shared<NSSHost>();
  h->c_id = id;
  h->c_type = type;
  h->c_ziza_name = name;
  h->c_ziza_usercontent = std::make_shared<User>();
  h->c_ziza_usercontent->screenName = std::move(name);
  return h;
}

inline NSSeminarPtr seminar(int status) {
  auto s = std::make_shared<NSSeminar>();
  s->seminarId = 42;
  s->theme = "母婴门店会员运营实战";
  s->info = "分享会员分层与复购经验";
  s->timeStart = "2013-06-20 14:00:00";
  s->timeEnd = "2013-06-20 16:00:00";
  s->shareText = "一起来提问吧";
  s->status = status;
  s->hostList = std::vector<NSSHostPtr>{host(1, 1, "暖阳母婴连锁"), host(2, 2, "童品渠道研究")};
  auto tip = std::make_shared<NSTextInfo>();
  tip->index = 1;
  tip->c_tip = "提问请尽量具体。";
  s->tipList = std::vector<NSTextInfoPtr>{tip};
  return s;
}

// Binds the reader's platform account as start-up does: the dispatcher's platform client reads
// it from the keychain and becomes the current account.
inline void bindReader(const std::string& userID) {
  auto net = NSWeiBoNet::getNetEngine();
  auto engine = net->weiboEngine();
  ClientPlatformAccount::setCurrent(engine);
  const std::string service = engine->serviceName();
  KeychainUtils::storeUsername(std::string("WeiBoUserID"), userID, service, true);
  KeychainUtils::storeUsername(std::string("WeiBoAccessToken"), "token", service, true);
  KeychainUtils::storeUsername(std::string("WeiBoExpireTime"), "1900000000", service, true);
  engine->readAuthorizeDataFromKeychain();
}

class SeminarScreenTest : public ScreenTest {
 protected:
  bool servesContent() const override { return false; }
  void SetUp() override {
    ScreenTest::SetUp();
    feedback = ShownFeedback::install();
  }

  std::shared_ptr<UISeminarToolViewCtrl> open(const NSSeminarPtr& s) {
    auto screen = UISeminarToolViewCtrl::create();
    screen->setToolBarType(s->status);
    screen->setSeminar(s);
    return show(screen);
  }
  static std::string rightTitle(const std::shared_ptr<UISeminarToolViewCtrl>& screen) {
    auto button = screen->rightButton();
    return button ? button->titleForState(UIControlStateNormal).value_or("") : "(none)";
  }
  // Taps the tab captioned so, as a reader would: the keyboard of a composer (which covers the
  // tab bar) is put away and a prompt box of an earlier reply (which takes touches while it
  // shows) taken away first; the bind prompt that the tabs needing an account (the follow list,
  // the question tab) show to a reader without one is closed after.
  static bool tapTab(std::string_view caption) {
    if (auto responder = UIResponder::firstResponder()) responder->resignFirstResponder();
    MainLoop::advance(0.5);
    ShownFeedback::dismissPrompt();
    bool tapped = ScreenDriver::tapText(caption);
    UIAlertView::removeAllVisibleAlerts();
    MainLoop::advance(0.1);
    return tapped;
  }

  // Lets the shown tab's requests come back (they fail, as no content server runs) and takes
  // their failure prompt away, as a reader waits for the page before swiping: the prompt takes
  // touches while it shows, and a reply landing between two drags would take the second.
  static void letTheTabSettle() {
    ASSERT_TRUE(MainLoop::runUntil(
        [] {
          return ShownFeedback::shownBusyBox().empty() && !ShownFeedback::shownPrompt().empty();
        },
        20));
    ShownFeedback::dismissPrompt();
  }

  std::shared_ptr<ShownFeedback> feedback;
};

}  // namespace seminartest
