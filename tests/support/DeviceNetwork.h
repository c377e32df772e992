// The network the device under test sees.  Every test starts with the device on Wi-Fi
// (tests/support/TestMain.cpp), whatever network this machine has: a desk, CI and a network
// namespace with only loopback differ in their routes, and the app's offline test reads the
// default route.  A test of offline or cellular behaviour forces those; a test of the platform's
// reading of the machine itself asks for the machine's network.
//
// Main thread or any: the flags are the reachability stand-in's, under its lock.
#pragma once

#include <optional>

#include "SystemConfiguration/SCNetworkReachability.h"

namespace testsupport {

// As `zept --network wifi` and `--network wwan` give them.
inline constexpr SCNetworkReachabilityFlags kWiFiFlags =
    kSCNetworkReachabilityFlagsReachable | kSCNetworkReachabilityFlagsIsDirect;
inline constexpr SCNetworkReachabilityFlags kWWANFlags =
    kSCNetworkReachabilityFlagsReachable | kSCNetworkReachabilityFlagsIsWWAN;

inline void forceOnline() {
  SCNetworkReachabilitySetTestFlags(kWiFiFlags);
}

inline void forceOffline() {
  SCNetworkReachabilitySetTestFlags(SCNetworkReachabilityFlags(0));
}

// This machine's own interfaces and routes, as the platform reads them.
inline void useMachineNetwork() {
  SCNetworkReachabilitySetTestFlags(std::nullopt);
}

}  // namespace testsupport
