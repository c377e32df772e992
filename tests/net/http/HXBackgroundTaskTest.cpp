// A request that should continue in the background holds a background task of the application
// from its start to its end, on a device that runs apps in the background; when the system's
// time for the task is up, the task ends and the request is cancelled.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "HeldHandlers.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIApplicationDriver.h"
#include "UIKit/UIDevice.h"
#include "net/http/HXHTTPRequest.h"
#include "support/TestHTTPServer.h"

using enginetest::Exchange;
using enginetest::HeldHandlers;
using enginetest::runMainLoopUntil;
using testsupport::TestHTTPServer;

namespace {

void runAppsInTheBackground(bool supported) {
  UIDeviceProfile profile = UIDevice::profile();
  profile.multitaskingSupported = supported;
  UIDevice::setProfile(profile);
}

// The request has started when its delegate hears so: by then the main thread has done what
// the request asked of it before its start, a background task among it.
bool startedAndHeld(const Exchange& x, const HeldHandlers& held) {
  return runMainLoopUntil([&] {
    return held.inside() == 1 && !x.delegate->events.empty() && x.delegate->events[0] == "started";
  });
}

}  // namespace

TEST(HXBackgroundTask, ARequestHoldsATaskFromItsStartToItsEndOnlyWhenAskedAndTheDeviceCan) {
  struct Case {
    bool shouldContinue;
    bool deviceRunsAppsInTheBackground;
    size_t tasksWhileRunning;
  } cases[] = {{true, true, 1}, {false, true, 0}, {true, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "continue " << c.shouldContinue << ", device "
                                    << c.deviceRunsAppsInTheBackground);
    runAppsInTheBackground(c.deviceRunsAppsInTheBackground);
    EXPECT_EQ(HXHTTPRequest::isMultitaskingSupported(), c.deviceRunsAppsInTheBackground);
    TestHTTPServer server;
    HeldHandlers held;
    server.on("/held", held.handler());
    Exchange x(server.url("/held"));
    x.request->setShouldContinueWhenAppEntersBackground(c.shouldContinue);
    x.request->startAsynchronous();
    ASSERT_TRUE(startedAndHeld(x, held));
    EXPECT_EQ(UIApplicationDriver::backgroundTaskCount(), c.tasksWhileRunning);

    ASSERT_TRUE(held.letThroughOneAtATime(1, 1));
    ASSERT_TRUE(runMainLoopUntil([&] { return x.delegate->done(); }));
    EXPECT_TRUE(x.delegate->finished);
    EXPECT_EQ(enginetest::bodyOr(x.request->responseString()), "done");
    EXPECT_TRUE(runMainLoopUntil([] { return UIApplicationDriver::backgroundTaskCount() == 0; }));
  }
}

TEST(HXBackgroundTask, WhenTheTasksTimeIsUpTheTaskEndsAndTheRequestIsCancelled) {
  TestHTTPServer server;
  HeldHandlers held;
  server.on("/held", held.handler());
  Exchange x(server.url("/held"));
  x.request->setShouldContinueWhenAppEntersBackground(true);
  x.request->startAsynchronous();
  ASSERT_TRUE(startedAndHeld(x, held));
  ASSERT_EQ(UIApplicationDriver::backgroundTaskCount(), 1u);

  UIApplicationDriver::expireBackgroundTasks();
  ASSERT_TRUE(runMainLoopUntil([&] { return x.delegate->done(); }));
  EXPECT_TRUE(x.delegate->failed);
  ASSERT_TRUE(x.request->error());
  EXPECT_EQ(x.request->error()->code(), HXRequestCancelledErrorType);
  EXPECT_EQ(UIApplicationDriver::backgroundTaskCount(), 0u);
}
