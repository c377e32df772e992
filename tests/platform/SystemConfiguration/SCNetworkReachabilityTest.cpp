// Reachability flags read from this machine, forced by tests, and change callbacks on a run
// loop.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>

#include "Foundation/NSRunLoop.h"
#include "Foundation/NSThread.h"
#include "SystemConfiguration/SCNetworkReachability.h"
#include "support/DeviceNetwork.h"
#include "support/MainLoop.h"

namespace {

// The exact flag word a loopback address or name gets: reachable, local and direct, with no other
// bit.
constexpr SCNetworkReachabilityFlags kLocal = kSCNetworkReachabilityFlagsReachable |
                                              kSCNetworkReachabilityFlagsIsLocalAddress |
                                              kSCNetworkReachabilityFlagsIsDirect;

// Builds an IPv4 socket address from dotted text, with the port left at zero.
SCNetworkReachabilityRef forAddress(const char* text) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  inet_pton(AF_INET, text, &a.sin_addr);
  return SCNetworkReachabilityCreateWithAddress(reinterpret_cast<sockaddr*>(&a));
}

SCNetworkReachabilityFlags flagsOf(const SCNetworkReachabilityRef& ref) {
  // Starts with every bit set, so a call that fails without writing cannot pass for the 0 that
  // some tests expect.
  SCNetworkReachabilityFlags flags = 0xffffffff;
  EXPECT_TRUE(SCNetworkReachabilityGetFlags(ref, &flags));
  return flags;
}

// Whether this machine has an IPv4 default route through an interface other than "lo".
bool hasIPv4DefaultRoute() {
  // The first line of the route table is its header and is skipped.
  std::ifstream routes("/proc/net/route");
  std::string line;
  std::getline(routes, line);
  while (std::getline(routes, line)) {
    char name[64];
    unsigned destination = 1, flags = 0, mask = 1;
    // The columns read are the interface name, destination, flags and mask, all in hex; the
    // gateway and the three decimal counts are skipped. A default route has destination 0 and mask
    // 0, and flag bit 1 means up: "eth0 00000000 00000000 0003 0 0 100 00000000" scans to 4 fields
    // and returns true.
    if (std::sscanf(line.c_str(), "%63s %x %*x %x %*d %*d %*d %x", name, &destination, &flags,
                    &mask) == 4 &&
        destination == 0 && mask == 0 && (flags & 1) && std::string(name) != "lo")
      return true;
  }
  return false;
}

// What the callback last saw; onMainThread starts true and only ever turns false.
struct Heard {
  int calls = 0;
  SCNetworkReachabilityFlags flags = 0;
  bool onMainThread = true;
  void* info = nullptr;
};

// info is the Heard passed in the context, so the callback can prove it was handed back unchanged.
void record(const SCNetworkReachabilityRef&, SCNetworkReachabilityFlags flags, void* info) {
  auto* heard = static_cast<Heard*>(info);
  heard->calls++;
  heard->flags = flags;
  heard->info = info;
  if (!NSThread::isMainThread()) heard->onMainThread = false;
}

}  // namespace

TEST(SCNetworkReachability, TheMachinesOwnAddressesAreLocalAndTheInternetFollowsTheDefaultRoute) {
  testsupport::useMachineNetwork();
  EXPECT_EQ(flagsOf(forAddress("127.0.0.1")), kLocal);
  EXPECT_EQ(flagsOf(SCNetworkReachabilityCreateWithName("localhost")), kLocal);
  EXPECT_EQ(flagsOf(SCNetworkReachabilityCreateWithName("127.0.0.1")), kLocal);

  SCNetworkReachabilityFlags internet = flagsOf(forAddress("0.0.0.0"));
  if (hasIPv4DefaultRoute()) {
    EXPECT_TRUE(internet & kSCNetworkReachabilityFlagsReachable);
  }
  // Reachable or not, never "local" and never asking for a connection first.
  EXPECT_FALSE(internet & kSCNetworkReachabilityFlagsIsLocalAddress);
  EXPECT_FALSE(internet & kSCNetworkReachabilityFlagsConnectionRequired);

  // An empty or null name, or a null address, gives no reference, and flags cannot be read from
  // none.
  EXPECT_FALSE(SCNetworkReachabilityCreateWithName(""));
  EXPECT_FALSE(SCNetworkReachabilityCreateWithName(nullptr));
  EXPECT_FALSE(SCNetworkReachabilityCreateWithAddress(nullptr));
  SCNetworkReachabilityFlags flags;
  EXPECT_FALSE(SCNetworkReachabilityGetFlags(nullptr, &flags));
}

TEST(SCNetworkReachability, TestsForceTheFlagWordOfEveryReference) {
  auto internet = forAddress("0.0.0.0");
  auto host = SCNetworkReachabilityCreateWithName("a.m.r");
  // The forced word replaces what is read, for address and name references alike.
  SCNetworkReachabilitySetTestFlags(kSCNetworkReachabilityFlagsReachable |
                                    kSCNetworkReachabilityFlagsIsWWAN);
  EXPECT_EQ(flagsOf(internet),
            kSCNetworkReachabilityFlagsReachable | kSCNetworkReachabilityFlagsIsWWAN);
  EXPECT_EQ(flagsOf(host), flagsOf(internet));
  // Zero forces even loopback to no flags at all.
  SCNetworkReachabilitySetTestFlags(0);
  EXPECT_EQ(flagsOf(forAddress("127.0.0.1")), 0u);
  // nullopt ends the forcing, and flags are read from the machine again.
  SCNetworkReachabilitySetTestFlags(std::nullopt);
  EXPECT_EQ(flagsOf(forAddress("127.0.0.1")), kLocal);
}

TEST(SCNetworkReachability, AChangeCallsBackScheduledReferencesOnTheirLoopInTheirMode) {
  MainLoop::install();
  auto ref = SCNetworkReachabilityCreateWithName("a.m.r");
  Heard heard;
  SCNetworkReachabilityContext context;
  context.info = &heard;
  ASSERT_TRUE(SCNetworkReachabilitySetCallback(ref, record, &context));
  ASSERT_TRUE(SCNetworkReachabilityScheduleWithRunLoop(ref, NSRunLoop::mainRunLoop(),
                                                       NSDefaultRunLoopMode));
  // A reference serves one loop.
  std::shared_ptr<NSRunLoop> other;
  // A fresh thread's current run loop serves as a loop other than the main one.
  std::thread([&] { other = NSRunLoop::currentRunLoop(); }).join();
  // While scheduled on the main loop, the reference refuses a second loop.
  EXPECT_FALSE(SCNetworkReachabilityScheduleWithRunLoop(ref, other, NSDefaultRunLoopMode));

  SCNetworkReachabilitySetTestFlags(kSCNetworkReachabilityFlagsReachable);
  SCNetworkReachabilityFireTestChange();
  // Firing a change only queues the callback; it runs on a pass of the loop.
  EXPECT_EQ(heard.calls, 0);
  // Not in another mode.
  MainLoop::pump("other mode");
  EXPECT_EQ(heard.calls, 0);
  MainLoop::pump();
  EXPECT_EQ(heard.calls, 1);
  EXPECT_EQ(heard.flags, kSCNetworkReachabilityFlagsReachable);
  // The callback gets context.info exactly as it was given.
  EXPECT_EQ(heard.info, &heard);
  EXPECT_TRUE(heard.onMainThread);

  // Unscheduled, or without a callback, it is quiet.
  ASSERT_TRUE(SCNetworkReachabilityUnscheduleFromRunLoop(ref, NSRunLoop::mainRunLoop(),
                                                         NSDefaultRunLoopMode));
  SCNetworkReachabilityFireTestChange();
  MainLoop::pump();
  EXPECT_EQ(heard.calls, 1);
  ASSERT_TRUE(SCNetworkReachabilityScheduleWithRunLoop(ref, NSRunLoop::mainRunLoop(),
                                                       NSDefaultRunLoopMode));
  // Null callback and context clear the callback, so a change reaches no one even while scheduled.
  SCNetworkReachabilitySetCallback(ref, nullptr, nullptr);
  SCNetworkReachabilityFireTestChange();
  MainLoop::pump();
  EXPECT_EQ(heard.calls, 1);

  // A change already on its way is dropped with the reference.
  SCNetworkReachabilitySetCallback(ref, record, &context);
  SCNetworkReachabilityFireTestChange();
  // Dropping the reference before the pass discards the change it had queued.
  ref.reset();
  MainLoop::pump();
  EXPECT_EQ(heard.calls, 1);
  // The forced flags apply to every reference, so they are cleared for the tests that read the
  // machine.
  SCNetworkReachabilitySetTestFlags(std::nullopt);
}
