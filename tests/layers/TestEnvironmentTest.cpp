// What CTest hands every test program: the zone, the locale and the bundle it reads.  The test
// entry point sets the zone and the locale again, so these read the environment the process was
// started with (/proc/self/environ), not the one it runs with now.  And what the entry point
// gives every test: the device on Wi-Fi, whatever this machine's routes and the test before.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "support/DeviceNetwork.h"

namespace {

std::map<std::string, std::string> startingEnvironment() {
  std::ifstream in("/proc/self/environ", std::ios::binary);
  std::string block((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::map<std::string, std::string> out;
  size_t at = 0;
  while (at < block.size()) {
    size_t end = block.find('\0', at);
    if (end == std::string::npos) end = block.size();
    std::string entry = block.substr(at, end - at);
    if (size_t eq = entry.find('='); eq != std::string::npos)
      out.emplace(entry.substr(0, eq), entry.substr(eq + 1));
    at = end + 1;
  }
  return out;
}

TEST(TestEnvironment, EveryTestStartsWithTheZoneTheLocaleTheBundleAndTheSourceTree) {
  auto env = startingEnvironment();
  EXPECT_EQ(env["TZ"], "Asia/Shanghai");
  EXPECT_EQ(env["LC_ALL"], "C");
  ASSERT_FALSE(env["ZEPT_RESOURCES"].empty()) << "ZEPT_RESOURCES did not reach the test";
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(env["ZEPT_RESOURCES"]) /
                                               "config.plist"))
      << env["ZEPT_RESOURCES"];
  ASSERT_FALSE(env["ZEPT_SOURCE_DIR"].empty()) << "ZEPT_SOURCE_DIR did not reach the test";
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(env["ZEPT_SOURCE_DIR"]) /
                                               "cmake" / "layers.txt"))
      << env["ZEPT_SOURCE_DIR"];
}

// The flags of the zero address, which the app's offline test reads.
SCNetworkReachabilityFlags internetFlags() {
  sockaddr_in any{};
  any.sin_family = AF_INET;
  SCNetworkReachabilityFlags flags = 0;
  EXPECT_TRUE(SCNetworkReachabilityGetFlags(
      SCNetworkReachabilityCreateWithAddress(reinterpret_cast<const sockaddr*>(&any)), &flags));
  return flags;
}

// The two run in this order in one process: the first leaves the device offline.
TEST(TestEnvironment, EveryTestStartsWithTheDeviceOnWiFi) {
  EXPECT_EQ(internetFlags(), testsupport::kWiFiFlags);
  testsupport::forceOffline();
  EXPECT_EQ(internetFlags(), 0u);
}

TEST(TestEnvironment, WhateverNetworkTheTestBeforeLeft) {
  EXPECT_EQ(internetFlags(), testsupport::kWiFiFlags);
}

}  // namespace
