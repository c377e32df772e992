// Bandwidth throttling: the allowance arithmetic, WWAN-only caps that follow reachability, and
// downloads and uploads on loopback that keep to the cap.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "EngineTestSupport.h"
#include "Foundation/Clock.h"
#include "net/http/HXHTTPRequest.h"
#include "net/http/Reachability.h"
#include "support/TestHTTPServer.h"

using enginetest::bodyOr;
using enginetest::Exchange;
using enginetest::runMainLoopUntil;
using testsupport::TestHTTPReply;
using testsupport::TestHTTPRequest;
using testsupport::TestHTTPServer;

namespace {

// Starts a fresh measurement period with nothing used in it.  A period that earlier requests
// of this process opened (every transfer counts its bytes) runs to its end first: measuring
// within it would add to what it used.
void freshPeriod() {
  while (auto end = HXHTTPRequest::bandwidthMeasurementDate()) {
    double left = *end - realClock()->now();
    if (left < 0) break;
    std::this_thread::sleep_for(std::chrono::duration<double>(std::min(left, 0.05) + 0.001));
  }
  HXHTTPRequest::measureBandwidthUsage();
  ASSERT_TRUE(HXHTTPRequest::bandwidthMeasurementDate());
}

// Sleeps until the real clock has passed the moment.
void sleepPast(double moment) {
  while (realClock()->now() <= moment)
    std::this_thread::sleep_for(
        std::chrono::duration<double>(std::min(moment - realClock()->now(), 0.05) + 0.001));
}

}  // namespace

// The history of the last periods' bytes, read through its average.  A measurement that comes
// late closes the period it finds and drops one old entry for every whole second since that
// period's end, so that seconds nobody measured do not count as busy ones.
TEST(HXThrottling, SecondsWithoutAMeasurementDropTheOlderEntriesBeforeTheLastPeriodJoins) {
  freshPeriod();
  HXHTTPRequest::incrementBandwidthUsedInLastSecond(3000);
  sleepPast(*HXHTTPRequest::bandwidthMeasurementDate());
  HXHTTPRequest::measureBandwidthUsage();
  EXPECT_EQ(HXHTTPRequest::averageBandwidthUsedPerSecond(), 3000u);

  // 1000 bytes, then three seconds without traffic or a measurement: the 3000 of the period
  // before are gone when the 1000 join.
  HXHTTPRequest::incrementBandwidthUsedInLastSecond(1000);
  sleepPast(*HXHTTPRequest::bandwidthMeasurementDate() + 2);
  HXHTTPRequest::measureBandwidthUsage();
  EXPECT_EQ(HXHTTPRequest::averageBandwidthUsedPerSecond(), 1000u);

  // A period in which nothing moved empties the history.
  sleepPast(*HXHTTPRequest::bandwidthMeasurementDate());
  HXHTTPRequest::measureBandwidthUsage();
  EXPECT_EQ(HXHTTPRequest::averageBandwidthUsedPerSecond(), 0u);
}

TEST(HXThrottling, AnOverdrawnAllowanceSleepsPastThePeriodInProportionToTheExcess) {
  // No cap: not throttled, but measured.
  EXPECT_FALSE(HXHTTPRequest::isBandwidthThrottled());
  freshPeriod();
  // (An earlier upload of this process may have left its wake-up; this measure sets none.)
  auto wakeUpBefore = HXHTTPRequest::throttleWakeUpTime();
  HXHTTPRequest::incrementBandwidthUsedInLastSecond(1500);
  HXHTTPRequest::measureBandwidthUsage();
  EXPECT_EQ(HXHTTPRequest::throttleWakeUpTime(), wakeUpBefore);

  HXHTTPRequest::setMaxBandwidthPerSecond(1000);
  EXPECT_TRUE(HXHTTPRequest::isBandwidthThrottled());
  HXHTTPRequest::measureBandwidthUsage();
  double periodEnd = *HXHTTPRequest::bandwidthMeasurementDate();
  ASSERT_TRUE(HXHTTPRequest::throttleWakeUpTime());
  EXPECT_DOUBLE_EQ(*HXHTTPRequest::throttleWakeUpTime(), periodEnd + 0.5);
  HXHTTPRequest::setMaxBandwidthPerSecond(0);
}

TEST(HXThrottling, AnUploadReadTakesWhatIsLeftOfTheAllowanceAndAtEmptyWaitsForThePeriodEnd) {
  HXHTTPRequest::setMaxBandwidthPerSecond(1000);
  freshPeriod();
  auto wakeUpBefore = HXHTTPRequest::throttleWakeUpTime();  // an earlier test's, if any
  EXPECT_EQ(HXHTTPRequest::maxUploadReadLength(), 250u);    // a quarter
  HXHTTPRequest::incrementBandwidthUsedInLastSecond(900);
  EXPECT_EQ(HXHTTPRequest::maxUploadReadLength(), 100u);
  EXPECT_EQ(HXHTTPRequest::throttleWakeUpTime(), wakeUpBefore);
  HXHTTPRequest::incrementBandwidthUsedInLastSecond(200);
  EXPECT_EQ(HXHTTPRequest::maxUploadReadLength(), 0u);
  EXPECT_EQ(HXHTTPRequest::throttleWakeUpTime(), HXHTTPRequest::bandwidthMeasurementDate());
  HXHTTPRequest::setMaxBandwidthPerSecond(0);
}

TEST(HXThrottling, TheWWANCapFollowsTheLinkAndIsRemovedWithEveryOtherCap) {
  SCNetworkReachabilitySetTestFlags(kSCNetworkReachabilityFlagsReachable);
  HXHTTPRequest::setShouldThrottleBandwidthForWWAN(true);
  EXPECT_EQ(HXHTTPRequest::maxBandwidthPerSecond(), 14800u);
  EXPECT_FALSE(HXHTTPRequest::isBandwidthThrottled());  // on WiFi

  SCNetworkReachabilitySetTestFlags(kSCNetworkReachabilityFlagsReachable |
                                    kSCNetworkReachabilityFlagsIsWWAN);
  SCNetworkReachabilityFireTestChange();
  EXPECT_TRUE(runMainLoopUntil([] { return HXHTTPRequest::isBandwidthThrottled(); }));

  HXHTTPRequest::setShouldThrottleBandwidthForWWAN(false);
  EXPECT_FALSE(HXHTTPRequest::isBandwidthThrottled());
  EXPECT_EQ(HXHTTPRequest::maxBandwidthPerSecond(), 0u);
  SCNetworkReachabilitySetTestFlags(std::nullopt);
}

// A transfer of two and a half seconds' worth at the cap.  The engine's own per-second
// measurement stays within 10 % of the cap, and the transfer as a whole never goes faster
// than the cap allows (it may go slower on a busy machine).
TEST(HXThrottling, ADownloadAndAnUploadKeepToTheCap) {
  constexpr unsigned long kCap = 20000;
  const std::string payload(kCap * 5 / 2, 'z');
  TestHTTPServer server;
  server.on("/big", TestHTTPReply::text(payload));
  server.on("/upload", [](const TestHTTPRequest& r) {
    return TestHTTPReply::text(std::to_string(r.body.size()));
  });
  HXHTTPRequest::setMaxBandwidthPerSecond(kCap);

  for (bool upload : {false, true}) {
    SCOPED_TRACE(upload ? "upload" : "download");
    Exchange e(server.url(upload ? "/upload" : "/big"));
    if (upload) e.request->appendPostData(payload);
    e.request->setTimeOutSeconds(30);
    double started = steadySeconds();
    e.run(60);
    double elapsed = steadySeconds() - started;
    ASSERT_TRUE(e.delegate->finished);
    EXPECT_EQ(bodyOr(e.request->responseString()),
              upload ? std::to_string(payload.size()) : payload);

    unsigned long average = HXHTTPRequest::averageBandwidthUsedPerSecond();
    EXPECT_GE(average, kCap * 9 / 10);
    EXPECT_LE(average, kCap * 11 / 10);
    // The first second's allowance goes at once; the rest waits for the seconds after it.
    EXPECT_GE(elapsed, double(payload.size() - kCap) / kCap / 1.1);
  }
  HXHTTPRequest::setMaxBandwidthPerSecond(0);
}
